#pragma once

#include "options/profilecommands.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace sorrelin {

struct FilesRequest
{
    QString title;
    QString prompt;
    QString startFolder;
    QStringList fileTypes; // allowed suffixes without the dot, lower case
};

struct FolderRequest
{
    QString prompt;
    QString startFolder;
};

// Every modal box and file or folder dialog of the window goes through this: the program
// uses QtDialogs, tests a scripted double, so nothing blocks offscreen.
class Dialogs : public ProfileDialogs
{
public:
    // A question with "Yes" (the default) and "No"; true for "Yes".
    virtual bool askYesNo(const QString &message) = 0;
    // Several existing files, in the dialog's order; nothing when the user cancelled.
    virtual std::optional<QStringList> chooseFiles(const FilesRequest &request) = 0;
    // One folder; nothing when the user cancelled.
    virtual std::optional<QString> chooseFolder(const FolderRequest &request) = 0;
};

// The name filter of a file dialog for `types`: each suffix in lower and upper case, since the
// dialog compares case-sensitively on Linux.
QString namefilter(const QString &label, const QStringList &types);

class QtDialogs final : public Dialogs
{
public:
    explicit QtDialogs(QWidget *parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget *parent) { m_parent = parent; }

    void showMessage(const QString &text) override;
    bool askYesNo(const QString &message) override;
    std::optional<QStringList> chooseFiles(const FilesRequest &request) override;
    std::optional<QString> chooseFolder(const FolderRequest &request) override;
    std::optional<QString> chooseSaveFile(const SaveDialogRequest &request) override;
    std::optional<QString> chooseOpenFile(const OpenDialogRequest &request) override;

private:
    QPointer<QWidget> m_parent;
};

} // namespace sorrelin
