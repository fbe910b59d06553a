// qf [--unchanged-exit] [--password-stdin] <input.pdf> <filter description> <output.pdf>
//
// Applies a filter description to a PDF: images above the filter's resolution are downsampled,
// and with JPEG compression recompressed when that makes them smaller. The output is written
// whole (a temporary file beside it, then a rename) or not at all. With --unchanged-exit a
// filter that changes no image writes nothing and exits 5, so a caller that keeps only a
// smaller result need not read a rewrite of its own file. With --password-stdin an input that
// does not open without a password is opened with the first line of standard input that opens
// it, and its output is written without encryption (the caller protects what it keeps); the
// passwords never appear on the command line.
#include "filtersettings.h"
#include "recompress.h"

#include "platform/pdfinputsource.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFLogger.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum ExitCode { Done = 0, Failed = 1, Usage = 2, BadFilter = 3, BadInput = 4, Unchanged = 5 };

int fail(ExitCode code, const QString &message)
{
    std::cerr << "qf: " << message.toLocal8Bit().constData() << std::endl;
    return code;
}

struct Flags
{
    bool unchangedExit = false;
    bool passwordStdin = false;
};

// The passwords on standard input, one a line.
std::vector<std::string> readpasswords()
{
    std::vector<std::string> passwords;
    for (std::string line; std::getline(std::cin, line);)
        passwords.push_back(line);
    return passwords;
}

int run(const QString &inputPath, const QString &filterPath, const QString &outputPath, const Flags &flags)
{
    QFile filterFile(filterPath);
    if (!filterFile.open(QIODevice::ReadOnly))
        return fail(BadFilter, QStringLiteral("cannot read %1: %2").arg(filterPath, filterFile.errorString()));
    QString filterError;
    const auto filter = sorrelin::qf::parsefiltersettings(filterFile.readAll(), &filterError);
    if (!filter)
        return fail(BadFilter, QStringLiteral("%1 is no filter description: %2").arg(filterPath, filterError));

    const QFileInfo input(inputPath);
    const QFileInfo output(outputPath);
    if (input.exists() && output.exists() && input.canonicalFilePath() == output.canonicalFilePath())
        return fail(Usage, QStringLiteral("the output must not be the input"));

    // A QPDF that failed to open is not used again: every attempt gets a fresh one.
    const QByteArray inputName = QFile::encodeName(inputPath);
    const auto open = [&](const char *password) {
        auto pdf = std::make_unique<QPDF>();
        pdf->setSuppressWarnings(true);
        auto logger = QPDFLogger::create();
        logger->setInfo(logger->discard());
        logger->setWarn(logger->discard());
        logger->setError(logger->discard());
        pdf->setLogger(logger);
        sorrelin::processpdffile(*pdf, inputName.toStdString(), password);
        return pdf;
    };
    const std::vector<std::string> passwords = flags.passwordStdin ? readpasswords() : std::vector<std::string>();
    std::unique_ptr<QPDF> opened;
    bool unlocked = false; // opened with a password
    try {
        opened = open(nullptr);
    } catch (const QPDFExc &e) {
        if (e.getErrorCode() != qpdf_e_password || passwords.empty())
            return fail(BadInput, QStringLiteral("cannot open %1: %2").arg(inputPath, QString::fromStdString(e.getMessageDetail())));
        for (const std::string &password : passwords) {
            try {
                opened = open(password.c_str());
                unlocked = true;
                break;
            } catch (const QPDFExc &) {
            }
        }
        if (!unlocked)
            return fail(BadInput, QStringLiteral("no password given opens %1").arg(inputPath));
    }
    QPDF &pdf = *opened;

    const auto counts = sorrelin::qf::recompressimages(pdf, *filter);
    if (flags.unchangedExit && counts.recompressed == 0)
        return Unchanged;

    QTemporaryFile temporary(output.absolutePath() + QStringLiteral("/.") + output.fileName() + QStringLiteral(".XXXXXX"));
    if (!temporary.open())
        return fail(Failed, QStringLiteral("cannot write beside %1: %2").arg(outputPath, temporary.errorString()));
    FILE *file = fdopen(dup(temporary.handle()), "wb");
    if (!file)
        return fail(Failed, QStringLiteral("cannot write beside %1").arg(outputPath));
    {
        QPDFWriter writer(pdf);
        writer.setOutputFile("qf output", file, true);
        // QPDFWriter's defaults: encryption of the input (one that opened without a password) is
        // kept, and streams without a filter, or with LZW or ASCII ones, come out Flate-compressed.
        // Setting the decode level explicitly would count as prefiltering and drop the encryption.
        writer.setObjectStreamMode(qpdf_o_preserve);
        if (unlocked)
            writer.setPreserveEncryption(false);
        writer.write();
    }
    // No fsync: the caller copies the output it keeps and syncs that copy (qpdf's writer flushes
    // and closes the file, and fails on a full disk).
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(temporary.handle(), 0666 & ~mask);
    temporary.close();
    if (std::rename(QFile::encodeName(temporary.fileName()).constData(), QFile::encodeName(outputPath).constData()) != 0)
        return fail(Failed, QStringLiteral("cannot write %1").arg(outputPath));
    temporary.setAutoRemove(false);
    return Done;
}

} // namespace

int main(int argc, char **argv)
{
    // qpdf buffers every stream it writes, a few megabytes for a scanned page. By default glibc
    // maps each such buffer afresh and hands freed memory back at once, so every stream costs
    // page faults and zeroing again: that was half of qf's time on a long scan.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    Flags flags;
    int first = 1;
    for (; first < argc && std::string_view(argv[first]).starts_with("--"); ++first) {
        const std::string_view option(argv[first]);
        if (option == "--unchanged-exit" && !flags.unchangedExit)
            flags.unchangedExit = true;
        else if (option == "--password-stdin" && !flags.passwordStdin)
            flags.passwordStdin = true;
        else
            break;
    }
    if (argc - first != 3) {
        std::cerr << "usage: qf [--unchanged-exit] [--password-stdin] <input.pdf> <filter description> <output.pdf>"
                  << std::endl;
        return Usage;
    }
    char **args = argv + first;
    try {
        return run(QFile::decodeName(args[0]), QFile::decodeName(args[1]), QFile::decodeName(args[2]), flags);
    } catch (const std::exception &e) {
        return fail(Failed, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        return fail(Failed, QStringLiteral("unexpected failure"));
    }
}
