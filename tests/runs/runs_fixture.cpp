/*
 * Gives the run tests a temporary folder with "in" and "out", a file list, options and a
 * controller, and plays the part of the window's timer by calling tick in a loop. Inputs are
 * written first, then added, then run; a traced run wraps the same loop in two process-wide hooks.
 */
#include "runs_fixture.h"

#include "runs/runstarter.h"
#include "support/pdfchecks.h"
#include "system/pause.h"

#include <QDir>
#include <QElapsedTimer>

#include <chrono>
#include <mutex>
#include <thread>

namespace sorrelin::testing {

RunFixture::RunFixture()
{
    setpausesenabled(false);
    QDir(dir.path()).mkdir(QStringLiteral("in"));
    QDir(dir.path()).mkdir(QStringLiteral("out"));
    options.savein = outPath();
}

QString RunFixture::inputPath(const QString &name) const
{
    return dir.path() + QStringLiteral("/in/") + name;
}

QString RunFixture::outPath(const QString &name) const
{
    return dir.path() + QStringLiteral("/out") + (name.isEmpty() ? QString() : u'/' + name);
}

void RunFixture::add(const QString &name)
{
    examinecandidate(name, dir.path() + QStringLiteral("/in"), Adder::AddFiles, list, examination);
}

bool RunFixture::run()
{
    if (processall(controller, options, list) != StartResult::Started)
        return false;
    QElapsedTimer clock;
    clock.start();
    // A guard against a run that never ends, not a speed check.
    while (clock.elapsed() < 120000) {
        if (controller.tick()) {
            // The flags can end a run while a thread is still finishing its row, so the files are
            // complete only after this wait.
            controller.waitforworkers();
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The threads use members of this fixture, so even a run that hangs is stopped and waited for
    // before the test can fail and destroy them.
    controller.state().requeststop();
    controller.waitforworkers();
    return false;
}

RunFixture::Trace RunFixture::tracedrun()
{
    Trace trace;
    std::mutex lock; // the workers hand over on their own threads
    sethandoverhook([&](std::string_view step) {
        std::lock_guard guard(lock);
        if (step != "replaced") // recompression's own hand-over after a smaller result
            trace.steps.emplace_back(step);
    });
    setpausehook([&](double seconds) {
        std::lock_guard guard(lock);
        trace.pauses.push_back(seconds);
    });
    trace.ended = run();
    // Both hooks refer to locals of this method, so they are cleared before it returns.
    sethandoverhook(nullptr);
    setpausehook(nullptr);
    return trace;
}

QString tool(const QString &program, const QStringList &arguments, int *code, const QByteArray &input)
{
    // The newline is added even to empty input, so a program that reads a line gets an empty one
    // instead of end of file.
    const checks::ToolRun run = checks::runTool(
        program, arguments, {.standardInput = input + '\n', .mergeChannels = true, .timeLimitMs = 60000});
    if (code)
        *code = run.exitCode;
    return run.text();
}

int pagecount(const QString &pdf)
{
    return checks::pageCount(pdf);
}

int row(const QStringList &rows, const char *text)
{
    return int(rows.indexOf(QString::fromUtf8(text)));
}

} // namespace sorrelin::testing
