/*
 * Runs one outside program to its end and gathers its exit code and output; a program that fails
 * to start or overruns its time gives the untouched default result, with exit code -1 and no
 * output.
 */
#include "toolrun.h"

#include <QProcess>

namespace sorrelin::checks {

ToolRun runTool(const QString &program, const QStringList &arguments, const ToolOptions &options)
{
    QProcess process;
    if (options.mergeChannels)
        process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    ToolRun run;
    if (!process.waitForStarted(30000))
        return run;
    if (!options.standardInput.isEmpty())
        process.write(options.standardInput);
    // Closed even when nothing was written: a program that reads its input to the end would
    // otherwise wait until the time limit.
    process.closeWriteChannel();
    if (!process.waitForFinished(options.timeLimitMs)) {
        process.kill();
        process.waitForFinished(5000);
        return run;
    }
    run.out = process.readAllStandardOutput();
    if (!options.mergeChannels)
        run.err = process.readAllStandardError();
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}

} // namespace sorrelin::checks
