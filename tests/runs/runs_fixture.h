#pragma once

#include "inputlist/examine.h"
#include "inputlist/filelistmodel.h"
#include "options/optionset.h"
#include "runs/runcontroller.h"

#include <QStringList>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace sorrelin::testing {

// A folder of inputs, the list the add-files command would build from them, and a run over it.
class RunFixture
{
public:
    RunFixture();

    QString inputPath(const QString &name) const;
    QString outPath(const QString &name = QString()) const;
    // Examines and appends `name` from the input folder, as the add-files command does.
    void add(const QString &name);

    // Starts the run with the current options and ticks it until it ends (false when it hangs).
    bool run();

    struct Trace
    {
        bool ended = false;
        std::vector<std::string> steps; // the hand-overs, recompression's own "replaced" left out
        std::vector<double> pauses;     // every pause asked for, in seconds
    };
    // The same run, recording its hand-overs and pauses.
    Trace tracedrun();

    QTemporaryDir dir;
    FileListModel list;
    OptionSet options;
    RunController controller;
    QString examination;
};

// Output of a program run with an argument list; exit code in `code`.
QString tool(const QString &program, const QStringList &arguments, int *code = nullptr,
             const QByteArray &input = QByteArray());
int pagecount(const QString &pdf);
// The row of `text` in one of the option popups' lists.
int row(const QStringList &rows, const char *text);

} // namespace sorrelin::testing
