/*
 * Asks the user through Qt's message boxes and file dialogs and returns the answers as plain
 * values. Each method builds its dialog on the stack and blocks in exec until it is closed; the
 * choosers return nullopt when the user cancels. namefilter writes the filter text for the dialogs
 * that pick files, and chooseSaveFile uses askYesNo when it has changed the name itself.
 */
#include "mainwindow/dialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace sorrelin {

QString namefilter(const QString &label, const QStringList &types)
{
    QStringList patterns;
    // The type "pdf" with the label "Documents" gives "Documents (*.pdf *.PDF)".
    for (const QString &type : types)
        patterns << QStringLiteral("*.") + type.toLower() << QStringLiteral("*.") + type.toUpper();
    return label + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

void QtDialogs::showMessage(const QString &text)
{
    // m_parent is a QPointer, so if the parent has been destroyed it reads as null and the box
    // opens without one.
    QMessageBox box(m_parent);
    box.setTextFormat(Qt::PlainText); // texts from files and servers are never markup
    box.setText(text);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

bool QtDialogs::askYesNo(const QString &message)
{
    QMessageBox box(m_parent);
    box.setIcon(QMessageBox::Question);
    box.setTextFormat(Qt::PlainText);
    box.setText(message.trimmed());
    QPushButton *yes = box.addButton(QStringLiteral("Yes"), QMessageBox::AcceptRole);
    QPushButton *no = box.addButton(QStringLiteral("No"), QMessageBox::RejectRole);
    box.setDefaultButton(yes);
    // Escape or closing the box counts as "No", so the comparison below gives false.
    box.setEscapeButton(no);
    box.exec();
    // For buttons with custom texts the return value of exec is opaque, so the clicked button is
    // compared instead.
    return box.clickedButton() == yes;
}

std::optional<QStringList> QtDialogs::chooseFiles(const FilesRequest &request)
{
    QFileDialog dialog(m_parent, request.title, request.startFolder);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilter(namefilter(QStringLiteral("Documents"), request.fileTypes));
    dialog.setLabelText(QFileDialog::Accept, request.prompt);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.selectedFiles();
}

std::optional<QString> QtDialogs::chooseFolder(const FolderRequest &request)
{
    QFileDialog dialog(m_parent, request.prompt, request.startFolder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    // The check for an empty list protects constFirst below, which needs at least one element.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

std::optional<QString> QtDialogs::chooseSaveFile(const SaveDialogRequest &request)
{
    QFileDialog dialog(m_parent, request.title, request.startFolder);
    // The message label further down goes into the grid layout of Qt's own dialog, which a native
    // dialog would not offer.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(namefilter(request.fileType.toUpper(), {request.fileType}));
    dialog.setDefaultSuffix(request.fileType);
    dialog.selectFile(request.proposedName);
    if (!request.message.isEmpty()) {
        if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout())) {
            auto *label = new QLabel(request.message, &dialog);
            label->setWordWrap(true);
            // Adds a new last row and spans all columns. If the layout is not a grid, this step is
            // skipped and the dialog appears without the message.
            grid->addWidget(label, grid->rowCount(), 0, 1, grid->columnCount());
        }
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    QString path = dialog.selectedFiles().constFirst();
    const QString suffix = QStringLiteral(".") + request.fileType;
    // Qt adds the default suffix only to a name that has none. With type "pdf", "report.v2" comes
    // back unchanged and becomes "report.v2.pdf" here. Answering "No" to the question below ends
    // like a cancel.
    if (!path.endsWith(suffix, Qt::CaseInsensitive)) {
        path += suffix;
        // The dialog asked about the name as typed; ask again for the name with the suffix.
        if (QFileInfo::exists(path) &&
            !askYesNo(QStringLiteral("%1 already exists. Do you want to replace it?").arg(QFileInfo(path).fileName())))
            return std::nullopt;
    }
    return path;
}

std::optional<QString> QtDialogs::chooseOpenFile(const OpenDialogRequest &request)
{
    QFileDialog dialog(m_parent, request.title, request.startFolder);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(namefilter(request.fileType.toUpper(), {request.fileType}));
    if (!request.prompt.isEmpty())
        dialog.setLabelText(QFileDialog::Accept, request.prompt);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString path = dialog.selectedFiles().constFirst();
    // A folder or a path that does not exist is treated like a cancel, so a returned path named an
    // existing file at the time of this check.
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    return path;
}

} // namespace sorrelin
