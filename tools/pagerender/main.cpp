// pagerender --page INDEX --pages COUNT --resolution XDPI YDPI --size WIDTH HEIGHT
//            --memory BYTES --output FILE [--] INPUT
// pagerender --serve --memory BYTES --output FILE
//
// Renders one page of a PDF through poppler on white paper into FILE, for a program that
// must not be hurt by what a damaged or hostile page does to the renderer. INPUT "-" reads the
// PDF from stdin (a page the caller decrypted: no password ever reaches this tool). COUNT is
// the page count the caller sees; poppler must see as many. The picture is WIDTH x HEIGHT pixels, the top-left slice of
// the page at the resolution given (white where the page is smaller), written as the header of pagerenderformat.h
// followed by its rows of RGB bytes.
//
// With --serve it draws one page for each request line on stdin (pagerenderformat.h: the page,
// its size, and the document, whose name comes in hexadecimal), into FILE, answering "done" on
// stdout after each. A document stays open while the requests name it, and gives way to the
// next one named. A page that fails, or a document that does not open, ends the tool with the
// exit code a single page would have given, so the caller starts a fresh one for the next page;
// the end of stdin ends it with Done.
#include "pdf/pagerenderformat.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QStringList>

#include <poppler/qt6/poppler-qt6.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <malloc.h>
#include <memory>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

using sorrelin::pagerender::ExitCode;

struct Arguments
{
    QString input;
    QString output;
    int page = -1;
    int pages = -1;
    double xdpi = 0, ydpi = 0;
    int width = 0, height = 0;
    long long memory = 0;
    bool serve = false;
};

bool validpage(const Arguments &a)
{
    return a.page >= 0 && a.page < a.pages && a.width >= 1 && a.height >= 1 && a.xdpi > 0 && a.ydpi > 0 &&
           qint64(a.width) * a.height <= sorrelin::pagerender::kMaxPixels;
}

bool parse(const QStringList &args, Arguments &out)
{
    const auto whole = [](const QString &text, auto &value, long long low) {
        bool ok = false;
        const long long v = text.toLongLong(&ok);
        using T = std::decay_t<decltype(value)>;
        if (!ok || v < low || v > std::numeric_limits<T>::max())
            return false;
        value = T(v);
        return true;
    };
    const auto real = [](const QString &text, double &value) {
        bool ok = false;
        value = text.toDouble(&ok);
        return ok && std::isfinite(value) && value > 0;
    };
    bool options = true;
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        if (!options || a == QLatin1String("-") || !a.startsWith(QLatin1Char('-'))) {
            if (!out.input.isEmpty())
                return false;
            out.input = a;
            continue;
        }
        const auto has = [&](int count) { return i + count < args.size(); };
        if (a == QLatin1String("--page") && has(1)) {
            if (!whole(args[++i], out.page, 0))
                return false;
        } else if (a == QLatin1String("--pages") && has(1)) {
            if (!whole(args[++i], out.pages, 1))
                return false;
        } else if (a == QLatin1String("--resolution") && has(2)) {
            if (!real(args[++i], out.xdpi) || !real(args[++i], out.ydpi))
                return false;
        } else if (a == QLatin1String("--size") && has(2)) {
            if (!whole(args[++i], out.width, 1) || !whole(args[++i], out.height, 1))
                return false;
        } else if (a == QLatin1String("--memory") && has(1)) {
            if (!whole(args[++i], out.memory, 1))
                return false;
        } else if (a == QLatin1String("--serve")) {
            out.serve = true;
        } else if (a == QLatin1String("--output") && has(1)) {
            out.output = args[++i];
        } else if (a == QLatin1String("--")) {
            options = false;
        } else {
            return false;
        }
    }
    if (out.output.isEmpty())
        return false;
    // Serving, the requests name the pages and their documents.
    if (out.serve)
        return out.input.isEmpty() && out.pages < 0 && out.page < 0 && out.width == 0 && out.xdpi == 0;
    if (out.input.isEmpty() || out.pages < 1)
        return false;
    return validpage(out);
}

// One request line of --serve: "INDEX XDPI YDPI WIDTH HEIGHT PAGES FILE". stdin carries the
// requests, so the PDF must be a file.
bool parsejob(const QByteArray &line, Arguments &job)
{
    const QList<QByteArray> fields = line.trimmed().split(' ');
    if (fields.size() != 7)
        return false;
    std::string name;
    if (!sorrelin::pagerender::fromhexname(std::string_view(fields[6].constData(), size_t(fields[6].size())), name))
        return false;
    const QString input = QFile::decodeName(QByteArray::fromStdString(name));
    if (input == QLatin1String("-"))
        return false;
    QStringList args{QString(),
                     QStringLiteral("--page"),
                     QString::fromLatin1(fields[0]),
                     QStringLiteral("--resolution"),
                     QString::fromLatin1(fields[1]),
                     QString::fromLatin1(fields[2]),
                     QStringLiteral("--size"),
                     QString::fromLatin1(fields[3]),
                     QString::fromLatin1(fields[4]),
                     QStringLiteral("--output"),
                     job.output,
                     QStringLiteral("--pages"),
                     QString::fromLatin1(fields[5]),
                     QStringLiteral("--"),
                     input};
    Arguments parsed;
    if (!parse(args, parsed))
        return false;
    job.input = parsed.input;
    job.pages = parsed.pages;
    job.page = parsed.page;
    job.xdpi = parsed.xdpi;
    job.ydpi = parsed.ydpi;
    job.width = parsed.width;
    job.height = parsed.height;
    return true;
}

// The parent set these limits before it started us; set again in case we were started otherwise.
void limitself(long long memory)
{
    if (memory > 0) {
        rlimit as{rlim_t(memory), rlim_t(memory)};
        rlimit current{};
        if (getrlimit(RLIMIT_AS, &current) == 0 && current.rlim_cur != RLIM_INFINITY && current.rlim_cur < as.rlim_cur)
            as = current;
        setrlimit(RLIMIT_AS, &as);
    }
    rlimit core{0, 0};
    setrlimit(RLIMIT_CORE, &core);
}

QByteArray readstdin()
{
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return {};
    return in.readAll();
}

bool writeall(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Rows of RGB bytes from poppler's 32-bit picture; the paper is opaque, so alpha carries nothing.
// poppler's bitmap is the crop box rounded; the slice asked for is the caller's truncated media
// box, so a missing edge row or column can only be white paper.
bool writepicture(const QString &path, const QImage &rendered, int width, int height)
{
    const QByteArray name = QFile::encodeName(path);
    // The parent made the file (mode 0600, in its private folder); never create or follow one.
    // Written over from its start and then cut to size, never emptied first: ext4 writes a file
    // that was cut to nothing out to disk when it is closed, which would cost a flush a page.
    const int fd = ::open(name.constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const sorrelin::pagerender::Header header = sorrelin::pagerender::makeheader(width, height);
    bool ok = writeall(fd, reinterpret_cast<const char *>(&header), sizeof header);
    std::vector<unsigned char> row(size_t(width) * 3);
    for (int y = 0; ok && y < height; ++y) {
        std::memset(row.data(), 0xff, row.size());
        if (y < rendered.height()) {
            const QRgb *pixels = reinterpret_cast<const QRgb *>(rendered.constScanLine(y));
            const int count = std::min(width, rendered.width());
            for (int x = 0; x < count; ++x) {
                row[size_t(x) * 3] = qRed(pixels[x]);
                row[size_t(x) * 3 + 1] = qGreen(pixels[x]);
                row[size_t(x) * 3 + 2] = qBlue(pixels[x]);
            }
        }
        ok = writeall(fd, reinterpret_cast<const char *>(row.data()), row.size());
    }
    ok = ok && ::ftruncate(fd, off_t(sizeof header) + off_t(row.size()) * height) == 0;
    return ::close(fd) == 0 && ok;
}

// poppler gives up an allocation that fails at our memory limit with "Out of memory" on stderr
// and goes on drawing without it, so the page would come out blank or in part. Its stderr goes
// into a file of our own, read when the page is drawn.
class AllocationWatch
{
public:
    AllocationWatch() : m_fd(memfd_create("pagerender-stderr", MFD_CLOEXEC))
    {
        if (m_fd >= 0)
            dup2(m_fd, STDERR_FILENO);
    }
    ~AllocationWatch()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // From here on, failed() tells of the next page only.
    void nextpage()
    {
        if (m_fd >= 0)
            m_from = std::max<off_t>(lseek(m_fd, 0, SEEK_END), 0);
    }
    // Whether an allocation failed, or it cannot be told.
    bool failed() const
    {
        if (m_fd < 0)
            return true;
        static const std::string_view kMessage = "Out of memory";
        std::vector<char> chunk(1 << 16);
        std::string carried; // the end of the chunk before, for a message split between two
        for (off_t at = m_from;;) {
            const ssize_t n = pread(m_fd, chunk.data(), chunk.size(), at);
            if (n < 0)
                return true;
            if (n == 0)
                return false;
            const std::string text = carried + std::string(chunk.data(), size_t(n));
            if (text.find(kMessage) != std::string::npos)
                return true;
            carried = text.substr(text.size() - std::min(text.size(), kMessage.size() - 1));
            at += n;
        }
    }

private:
    int m_fd;
    off_t m_from = 0;
};

std::unique_ptr<Poppler::Document> opendocument(const Arguments &args)
{
    std::unique_ptr<Poppler::Document> document;
    if (args.input == QLatin1String("-")) {
        document = Poppler::Document::loadFromData(readstdin());
    } else {
        document = Poppler::Document::load(args.input);
    }
    // A file that needs a password, or one poppler reads differently from the caller.
    if (!document || document->isLocked() || document->numPages() != args.pages)
        return nullptr;
    document->setRenderBackend(Poppler::Document::SplashBackend);
    document->setPaperColor(Qt::white);
    document->setRenderHint(Poppler::Document::Antialiasing, true);
    document->setRenderHint(Poppler::Document::TextAntialiasing, true);
    return document;
}

int renderpage(Poppler::Document &document, const Arguments &args, const AllocationWatch &allocations)
{
    const std::unique_ptr<Poppler::Page> page = document.page(args.page);
    if (!page)
        return ExitCode::Unrendered;
    QImage image = page->renderToImage(args.xdpi, args.ydpi, 0, 0, args.width, args.height);
    if (image.isNull() || allocations.failed())
        return ExitCode::Unrendered;
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32 &&
        image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_RGB32);
    if (image.isNull())
        return ExitCode::Unrendered;
    return writepicture(args.output, image, args.width, args.height) ? ExitCode::Done : ExitCode::Unwritten;
}

// The request lines on stdin, one after the other. The answers go out on a copy of stdout, and
// stdout itself to the null device, so nothing a library prints can pass for an answer.
int serve(Arguments args, AllocationWatch &allocations)
{
    // Page after page allocates and frees the same few megabytes (the bitmap, its copy, the
    // scaled images). Kept in the heap between pages rather than returned to the system, they
    // are not faulted in anew for every page: half the tool's system time. Still within the
    // address-space bound, which counts them either way.
    mallopt(M_MMAP_THRESHOLD, 8 << 20);
    mallopt(M_TRIM_THRESHOLD, 16 << 20);
    const int answers = dup(STDOUT_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (answers < 0 || null < 0 || dup2(null, STDOUT_FILENO) < 0)
        return ExitCode::Unwritten;
    ::close(null);
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return ExitCode::Usage;
    std::unique_ptr<Poppler::Document> document;
    QString openInput;
    int openPages = 0;
    for (;;) {
        const QByteArray line = in.readLine(qint64(sorrelin::pagerender::kMaxRequestBytes));
        if (line.isEmpty())
            return ExitCode::Done;
        if (!line.endsWith('\n') || !parsejob(line, args))
            return ExitCode::Usage;
        allocations.nextpage();
        if (!document || args.input != openInput || args.pages != openPages) {
            document.reset(); // the last document's memory goes before the next one opens
            document = opendocument(args);
            if (!document)
                return ExitCode::Unreadable;
            openInput = args.input;
            openPages = args.pages;
        }
        const int code = renderpage(*document, args, allocations);
        if (code != ExitCode::Done)
            return code;
        if (!writeall(answers, "done\n", 5))
            return ExitCode::Unwritten;
    }
}

int run(const Arguments &args)
{
    AllocationWatch allocations;
    // poppler prints its complaints about damaged files; the parent only needs the outcome.
    Poppler::setDebugErrorFunction([](const QString &, const QVariant &) {}, QVariant());

    if (args.serve)
        return serve(args, allocations);
    const std::unique_ptr<Poppler::Document> document = opendocument(args);
    if (!document)
        return ExitCode::Unreadable;
    return renderpage(*document, args, allocations);
}

} // namespace

int main(int argc, char **argv)
{
    Arguments args;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--memory") == 0)
            limitself(std::atoll(argv[i + 1]));
    QStringList list;
    for (int i = 0; i < argc; ++i)
        list << QFile::decodeName(argv[i]);
    if (!parse(list, args)) {
        std::fputs("usage: pagerender --page INDEX --pages COUNT --resolution XDPI YDPI --size WIDTH HEIGHT "
                   "--memory BYTES --output FILE [--] INPUT|-\n"
                   "       pagerender --serve --memory BYTES --output FILE\n",
                   stderr);
        return ExitCode::Usage;
    }
    try {
        return run(args);
    } catch (...) {
        // An allocation beyond our limit outside poppler's own allocator, or poppler's failure.
        return ExitCode::Unrendered;
    }
}
