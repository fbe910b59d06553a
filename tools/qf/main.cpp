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

#include "pdf/pdfinputsource.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFLogger.hh>
#include <qpdf/QPDFWriter.hh>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <malloc.h>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Plain C++ and POSIX, no Qt: qf starts on every write step, and Qt Core alone would load a
// dozen libraries (ICU, GLib, PCRE) for the few file operations it needs.
namespace {

enum ExitCode { Done = 0, Failed = 1, Usage = 2, BadFilter = 3, BadInput = 4, Unchanged = 5 };

int fail(ExitCode code, const std::string &message)
{
    std::cerr << "qf: " << message << std::endl;
    return code;
}

std::string systemerror()
{
    return std::strerror(errno);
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

// A file created beside the output, removed unless it was renamed into place.
class Temporary
{
public:
    ~Temporary()
    {
        if (fd >= 0)
            ::close(fd);
        if (!name.empty())
            ::unlink(name.c_str());
    }
    int fd = -1;
    std::string name;
};

int run(const std::string &inputPath, const std::string &filterPath, const std::string &outputPath, const Flags &flags)
{
    std::ifstream filterFile(filterPath, std::ios::binary);
    if (!filterFile)
        return fail(BadFilter, "cannot read " + filterPath + ": " + systemerror());
    const std::string description{std::istreambuf_iterator<char>(filterFile), std::istreambuf_iterator<char>()};
    if (filterFile.bad())
        return fail(BadFilter, "cannot read " + filterPath);
    std::string filterError;
    const auto filter = sorrelin::qf::parsefiltersettings(description, &filterError);
    if (!filter)
        return fail(BadFilter, filterPath + " is no filter description: " + filterError);

    struct stat input, output;
    if (::stat(inputPath.c_str(), &input) == 0 && ::stat(outputPath.c_str(), &output) == 0 &&
        input.st_dev == output.st_dev && input.st_ino == output.st_ino)
        return fail(Usage, "the output must not be the input");

    // A QPDF that failed to open is not used again: every attempt gets a fresh one.
    const auto open = [&](const char *password) {
        auto pdf = std::make_unique<QPDF>();
        pdf->setSuppressWarnings(true);
        auto logger = QPDFLogger::create();
        logger->setInfo(logger->discard());
        logger->setWarn(logger->discard());
        logger->setError(logger->discard());
        pdf->setLogger(logger);
        sorrelin::processpdffile(*pdf, inputPath, password);
        return pdf;
    };
    const std::vector<std::string> passwords = flags.passwordStdin ? readpasswords() : std::vector<std::string>();
    std::unique_ptr<QPDF> opened;
    bool unlocked = false; // opened with a password
    try {
        opened = open(nullptr);
    } catch (const QPDFExc &e) {
        if (e.getErrorCode() != qpdf_e_password || passwords.empty())
            return fail(BadInput, "cannot open " + inputPath + ": " + e.getMessageDetail());
        for (const std::string &password : passwords) {
            try {
                opened = open(password.c_str());
                unlocked = true;
                break;
            } catch (const QPDFExc &) {
            }
        }
        if (!unlocked)
            return fail(BadInput, "no password given opens " + inputPath);
    }
    QPDF &pdf = *opened;

    const auto counts = sorrelin::qf::recompressimages(pdf, *filter);
    if (flags.unchangedExit && counts.recompressed == 0)
        return Unchanged;

    const std::filesystem::path target(outputPath);
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    Temporary temporary;
    std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    temporary.fd = ::mkstemp(pattern.data()); // 0600, as the caller's private folder wants
    if (temporary.fd < 0)
        return fail(Failed, "cannot write beside " + outputPath + ": " + systemerror());
    temporary.name = pattern;
    FILE *file = fdopen(dup(temporary.fd), "wb");
    if (!file)
        return fail(Failed, "cannot write beside " + outputPath);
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
    fchmod(temporary.fd, 0666 & ~mask);
    if (std::rename(temporary.name.c_str(), outputPath.c_str()) != 0)
        return fail(Failed, "cannot write " + outputPath);
    temporary.name.clear();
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
        return run(args[0], args[1], args[2], flags);
    } catch (const std::exception &e) {
        return fail(Failed, e.what());
    } catch (...) {
        return fail(Failed, "unexpected failure");
    }
}
