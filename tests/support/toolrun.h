#pragma once

// The tests' one way to run an outside program: an argument list (never a shell), optional
// standard input and a time limit.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace sorrelin::checks {

struct ToolOptions
{
    QByteArray standardInput;   // written, then the channel is closed
    bool mergeChannels = false; // standard error into `out`, in the order written
    int timeLimitMs = 300000;   // then the program is killed
};

struct ToolRun
{
    int exitCode = -1; // -1: did not start, crashed or overran its time limit
    QByteArray out;
    QByteArray err;
    QString text() const { return QString::fromUtf8(out); }
};

ToolRun runTool(const QString &program, const QStringList &arguments, const ToolOptions &options = ToolOptions());

} // namespace sorrelin::checks
