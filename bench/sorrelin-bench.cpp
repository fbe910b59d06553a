// sorrelin-bench --profile FILE.wbx --out DIR [--source-folder] [--no-pauses] [--passwords FILE]
//                [--timeout SECONDS] INPUT...
//
// Runs the program's own run road headless: loads the inputs as the add-files command does
// (a folder as the add-folder command does), takes the options from the settings profile,
// checks and starts the run as Start does and ticks it until it ends, then prints the status
// text, the error list and the wall time. Exits 0 when the run ended and every input was
// converted, 3 when it ended but an input failed (in the error list, or not added: a locked
// PDF, a name that is not UTF-8, a file that is not a regular file), 1 when the run did not
// start or did not end, 2 on usage.
//
// sorrelin-bench --make-profile FILE.wbx [KEY=VALUE...] writes a settings profile for such runs:
// KEY is an option key, VALUE a popup's row text ("JPG"), "true"/"false" or a text.

#include "engine/runtexts.h"
#include "inputlist/filelistmodel.h"
#include "inputlist/loadinputs.h"
#include "inputlist/statustext.h"
#include "options/optionset.h"
#include "options/popuplists.h"
#include "options/settingsprofile.h"
#include "runs/runcontroller.h"
#include "runs/runstarter.h"
#include "runs/startcheck.h"
#include "system/memorytuning.h"
#include "system/pause.h"
#include "system/result.h"
#include "system/tempfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <chrono>
#include <cstdio>
#include <thread>

using namespace sorrelin;

namespace {

int usage(const QString &message)
{
    QTextStream err(stderr);
    if (!message.isEmpty())
        err << "sorrelin-bench: " << message << "\n";
    err << "usage: sorrelin-bench --profile FILE.wbx --out DIR [--source-folder] [--no-pauses]\n"
           "                      [--passwords FILE] [--timeout SECONDS] INPUT...\n"
           "       sorrelin-bench --make-profile FILE.wbx [KEY=VALUE...]\n"
           "  --passwords FILE  two lines: the user (open) password, then the owner password\n";
    return 2;
}

Status readpasswords(const QString &path, OptionSet &options)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return Status::failure(QStringLiteral("cannot read the passwords file %1").arg(path));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    options.pdfpassword = lines.value(0);
    options.pdffullpassword = lines.value(1);
    return Status::success();
}

// The exit code of a run that ended with failed inputs; like qpdf's exit code for warnings, it
// is neither success nor a hard error.
constexpr int kExitInputsFailed = 3;

int makeprofile(const QString &path, const QStringList &settings)
{
    OptionSet options;
    for (const QString &setting : settings) {
        const qsizetype eq = setting.indexOf(u'=');
        const QString key = setting.left(eq), value = eq < 0 ? QString() : setting.mid(eq + 1);
        const OptionField *found = nullptr;
        for (const OptionField &field : optionFields())
            if (field.key == key)
                found = &field;
        if (!found || eq < 0)
            return usage(QStringLiteral("not an option setting: %1").arg(setting));
        switch (found->kind) {
        case OptionKind::Popup: {
            const int row = int(popupRows(found->key).indexOf(value));
            if (row < 0)
                return usage(QStringLiteral("%1 has no row \"%2\"").arg(key, value));
            options.*found->popup = row;
            break;
        }
        case OptionKind::CheckBox:
            options.*found->checkBox = value == u"true";
            break;
        case OptionKind::Text:
            options.*found->text = value;
            break;
        }
    }
    const Status written = writeProfileFile(path, options);
    if (!written.ok())
        return usage(QStringLiteral("cannot write %1: %2").arg(path, written.error()));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    keepfreedmemory();
    QCoreApplication app(argc, argv);
    removestaletempfolders();
    QStringList args = app.arguments().mid(1);
    if (args.value(0) == u"--make-profile") {
        if (args.size() < 2)
            return usage(QStringLiteral("--make-profile needs a file"));
        return makeprofile(args[1], args.mid(2));
    }
    QString profile, out, passwords;
    bool sourceFolder = false;
    double timeout = 3600;
    QStringList inputs;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        auto value = [&](QString &target) {
            if (i + 1 >= args.size())
                return false;
            target = args[++i];
            return true;
        };
        if (a == u"--profile") {
            if (!value(profile))
                return usage(QStringLiteral("--profile needs a file"));
        } else if (a == u"--out") {
            if (!value(out))
                return usage(QStringLiteral("--out needs a folder"));
        } else if (a == u"--passwords") {
            if (!value(passwords))
                return usage(QStringLiteral("--passwords needs a file"));
        } else if (a == u"--timeout") {
            QString text;
            bool ok = false;
            if (value(text))
                timeout = text.toDouble(&ok);
            if (!ok || timeout <= 0)
                return usage(QStringLiteral("--timeout needs a number of seconds"));
        } else if (a == u"--source-folder") {
            sourceFolder = true;
        } else if (a == u"--no-pauses") {
            setpausesenabled(false);
        } else if (a.startsWith(u"--")) {
            return usage(QStringLiteral("unknown option %1").arg(a));
        } else {
            inputs << a;
        }
    }
    if (profile.isEmpty() || (out.isEmpty() && !sourceFolder) || inputs.isEmpty())
        return usage(QString());

    OptionSet options;
    const Status read = readProfileFile(profile, options);
    if (!read.ok())
        return usage(QStringLiteral("cannot read the settings profile %1: %2").arg(profile, read.error()));
    if (!passwords.isEmpty()) {
        const Status passwordsRead = readpasswords(passwords, options);
        if (!passwordsRead.ok())
            return usage(passwordsRead.error());
    }
    if (sourceFolder) {
        options.savein = kSourceFolder.toString();
    } else {
        // A folder that cannot be made is refused by the start check, as Start refuses it.
        QDir().mkpath(out);
        options.savein = QFileInfo(out).absoluteFilePath();
    }

    FileListModel list;
    QString statustext;
    // The inputs the examination turned away with a line (locked, not UTF-8, not a regular file).
    int turnedaway = 0;
    LoadProgress progress;
    progress.statusline = [&](const QString &line) {
        prependline(statustext, line);
        ++turnedaway;
    };
    for (const QString &input : inputs)
        loadinputs(QFileInfo(input).isDir() ? Adder::AddFolder : Adder::AddFiles, {input}, list, progress);
    const StartCheck check = checkstart(list, options);
    if (!check.ready()) {
        QTextStream(stderr) << "sorrelin-bench: " << check.message << "\n" << statustext << "\n";
        return 1;
    }

    RunController run;
    QElapsedTimer clock;
    clock.start();
    if (processall(run, options, list) != StartResult::Started)
        return usage(QStringLiteral("the run did not start"));
    bool ended = false;
    while (!ended && clock.elapsed() < qint64(timeout * 1000)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(pausesenabled() ? 100 : 5));
        ended = run.tick();
    }
    const double seconds = clock.elapsed() / 1000.0;

    QTextStream outStream(stdout);
    outStream << run.display().statustext << "\n";
    if (!statustext.isEmpty())
        outStream << "examination:\n" << statustext << "\n";
    const QString errors = run.state().snapshot().errorlist.trimmed();
    outStream << "errors: " << (errors.isEmpty() ? QStringLiteral("none") : errors) << "\n";
    outStream << "rows: " << list.count() << "\n";
    outStream << "wall seconds: " << QString::number(seconds, 'f', 3) << "\n";
    outStream.flush();
    if (!ended) {
        run.state().requeststop();
        run.waitforworkers();
        QTextStream(stderr) << "sorrelin-bench: the run did not end within " << timeout << " s\n";
        return 1;
    }
    run.waitforworkers();
    QStringList failedinputs = errors.split(kLineSeparator, Qt::SkipEmptyParts);
    failedinputs.removeDuplicates(); // an input can fail at more than one step
    const int failed = int(failedinputs.size()) + turnedaway;
    if (failed > 0) {
        QTextStream(stderr) << "sorrelin-bench: the run ended, but " << failed << (failed == 1 ? " input" : " inputs")
                            << " could not be converted\n";
        return kExitInputsFailed;
    }
    return 0;
}
