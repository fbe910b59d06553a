/*
 * Builds a PDF with qpdf page by page and puts it on disk as a file that has been read back and
 * checked. Encoded picture data goes to a temporary spool file while pages are added, and qpdf
 * streams it from there when it writes. Documents that pages are copied from are kept alive here,
 * since qpdf may still read their streams at write time. A write either appends the new pages to
 * the file of the last write, or makes a whole temporary file beside the target, syncs, verifies
 * and renames it. An append depends on the facts a whole write leaves in m_written; when they do
 * not fit, the write is whole.
 */
#include "pdfwriter.h"

#include "platform/filesink.h"
#include "platform/pdfappend.h"
#include "platform/pdfdocument.h"
#include "platform/pdfimagestreams.h"
#include "platform/pdfinputsource.h"
#include "platform/qpdfsupport.h"
#include "platform/tempfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <qpdf/Buffer.hh>
#include <qpdf/PDFVersion.hh>
#include <qpdf/Pl_Discard.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/QUtil.hh>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorrelin {

// One temporary folder with one file, holding the encoded picture data. The document and the
// SpoolData objects share it, so it lasts until the last of them is gone. The folder is declared
// before the file so that the file is closed before the folder is removed.
struct PdfOutputDocument::Spool
{
    QTemporaryDir dir{QDir::tempPath() + u'/' + tempfolderprefix() + QStringLiteral("pdf-XXXXXX")}; // mode 0700
    QFile file;
    // Used by the SpoolData objects in turn. They also share the file's position, so two of them
    // must not read at the same time.
    std::vector<char> readBuffer;

    // Can be called again at no cost: the file is truncated at the first successful open only, so
    // data spooled earlier survives. Without Qt's buffer, a full disk shows at the write that hits
    // it and not at some later flush.
    bool open()
    {
        if (file.isOpen())
            return true;
        if (!dir.isValid())
            return false;
        file.setFileName(dir.filePath(QStringLiteral("pictures")));
        return file.open(QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::Unbuffered);
    }
};

namespace {

using Spool = PdfOutputDocument::Spool;

// One switch for the whole process. While it is false, write() skips appendnewpages() and writes
// the whole file.
std::atomic<bool> appendsAllowed{true};

// Appends what it is given to the spool file.
class SpoolPipeline : public Pipeline
{
public:
    // There is no next pipeline: the chain ends in the file.
    explicit SpoolPipeline(QFile &file) : Pipeline("spool", nullptr), m_file(file) {}
    // A short write counts as a failure. It is thrown because a pipeline's write has no return
    // value; the page methods catch it and turn it into a Status.
    void write(unsigned char const *data, size_t len) override
    {
        if (m_file.write(reinterpret_cast<const char *>(data), qint64(len)) != qint64(len))
            throw std::runtime_error("The picture data cannot be stored: " + m_file.errorString().toStdString());
        m_count += qint64(len);
    }
    // Nothing is held back in write(), so there is nothing to flush.
    void finish() override {}
    qint64 count() const { return m_count; }

private:
    QFile &m_file;
    // Bytes that went through this pipeline, not the size of the file. With the offset from
    // spoolend() it gives a picture's range: data that starts at 5000 with a count of 1200 fills
    // bytes 5000 to 6199, and the next picture starts at 6200.
    qint64 m_count = 0;
};

// Gives qpdf one picture's data from the spool file, at every write.
class SpoolData : public QPDFObjectHandle::StreamDataProvider
{
public:
    SpoolData(std::shared_ptr<Spool> spool, qint64 offset, qint64 length)
        : m_spool(std::move(spool)), m_offset(offset), m_length(length)
    {
    }

    // Seeks on each call, because other pictures or new spool data have moved the shared position
    // since. Errors are thrown, which makes the running qpdf operation fail.
    void provideStreamData(QPDFObjGen const &, Pipeline *pipeline) override
    {
        QFile &file = m_spool->file;
        if (!file.seek(m_offset))
            throw std::runtime_error("The picture data cannot be read back");
        // One buffer for the whole document, not a fresh block for every megabyte.
        std::vector<char> &chunk = m_spool->readBuffer;
        // Chunks of 1 MiB: a picture of 2,500,000 bytes is read as 1,048,576, 1,048,576 and
        // 402,848 bytes. The buffer keeps its size, so later calls allocate nothing.
        chunk.resize(1 << 20);
        qint64 left = m_length;
        while (left > 0) {
            const qint64 got = file.read(chunk.data(), qMin<qint64>(left, qint64(chunk.size())));
            // Zero means the file ended before the range did. It has to stop here too, since the
            // loop would otherwise never bring the rest down to 0.
            if (got <= 0)
                throw std::runtime_error("The picture data cannot be read back");
            pipeline->write(reinterpret_cast<unsigned char const *>(chunk.data()), size_t(got));
            left -= got;
        }
        // qpdf requires a provider to finish the pipeline once its data is complete.
        pipeline->finish();
    }

private:
    std::shared_ptr<Spool> m_spool;
    qint64 m_offset;
    qint64 m_length;
};

// The spool, made on first use, put at its end for more picture data: where that data starts.
Result<qint64> spoolend(std::shared_ptr<Spool> &spool)
{
    if (!spool)
        spool = std::make_shared<Spool>();
    if (!spool->open())
        return Result<qint64>::failure(QStringLiteral("No temporary file for the picture data: ")
                                       + spool->file.errorString());
    // A read by SpoolData may have left the position in the middle of older pictures, and writing
    // there would overwrite them. Bytes of a page that failed halfway stay in the file unused; the
    // next picture starts after them.
    if (!spool->file.seek(spool->file.size()))
        return Result<qint64>::failure(QStringLiteral("The picture data cannot be stored"));
    return Result<qint64>::success(spool->file.pos());
}

// A file created beside the target, removed unless it was renamed into place.
class TemporaryBeside
{
public:
    // Cleans up on whichever path write() leaves by. closefile() sets the descriptor to -1 and
    // renameto() empties the name, so neither is touched again once it has been dealt with.
    ~TemporaryBeside()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_name.isEmpty())
            ::unlink(m_name.constData());
    }

    // The file has to be in the target's own folder, because a rename replaces a file in one step
    // only within one file system.
    bool create(const QString &target)
    {
        const QFileInfo info(target);
        removestalebeside(target);
        // A name is 64 random bits in hexadecimal. Only a name already taken leads to another
        // attempt; other errors, such as a missing folder or no permission, would just repeat and
        // end the loop at once.
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QString name = info.absoluteDir().filePath(
                besideprefix(target) + QString::number(QRandomGenerator::global()->generate64(), 16)
                + QStringLiteral(".tmp"));
            const QByteArray encoded = QFile::encodeName(name);
            // O_EXCL makes the open fail on a name that exists, even as a symbolic link, so no
            // other file is ever opened here. Mode 0666 is narrowed by the umask, as for an
            // ordinary new file.
            m_fd = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (m_fd >= 0) {
                m_name = encoded;
                return true;
            }
            if (errno != EEXIST) {
                m_error = QString::fromLocal8Bit(std::strerror(errno));
                return false;
            }
        }
        m_error = QStringLiteral("no free temporary name");
        return false;
    }

    // Needs an open descriptor. The data is synced before the rename, or a crash could leave the
    // target's name on a file whose contents never reached the disk. The descriptor counts as gone
    // even when close reports an error, so that the destructor does not close its number a second
    // time.
    bool closefile()
    {
        const bool synced = ::fdatasync(m_fd) == 0;
        const bool closed = ::close(m_fd) == 0;
        m_fd = -1;
        if (!synced || !closed)
            m_error = QString::fromLocal8Bit(std::strerror(errno));
        return synced && closed;
    }

    // On success the name is forgotten, or the destructor would try to unlink it. On failure it is
    // kept, so the temporary file is removed and the old target stays.
    bool renameto(const QString &target)
    {
        if (::rename(m_name.constData(), QFile::encodeName(target).constData()) != 0) {
            m_error = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        m_name.clear();
        return true;
    }

    int fd() const { return m_fd; }
    const char *name() const { return m_name.constData(); }
    const QString &error() const { return m_error; }

private:
    int m_fd = -1;
    QByteArray m_name;
    QString m_error;
};

// Compares device and inode, so hard links and symbolic links to one file count as the same file.
// A path that cannot be looked up matches nothing.
bool samefile(const struct stat &a, const QString &path)
{
    struct stat b;
    return ::stat(QFile::encodeName(path).constData(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Resolves links in the folder part but leaves the last component alone, so it also works for a
// file that does not exist yet. With /a/link pointing to /b, the path /a/link/x.pdf becomes
// /b/x.pdf. If the folder does not exist, the plain absolute path is used. A last component that
// is itself a link is left to samefile().
QString cleanpath(const QString &path)
{
    const QFileInfo info(path);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return QDir::cleanPath((folder.isEmpty() ? info.absolutePath() : folder) + u'/' + info.fileName());
}

// 6 words of 32 bits from the system's generator are 24 bytes, which make 32 Base64 characters
// with no padding.
QString randompassword()
{
    quint32 words[6];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(words), sizeof words).toBase64());
}

// For a qpdf error only the detail is taken; what() would also carry the file name and position,
// and the name may be that of a temporary file.
QString failuretext(const std::exception &e)
{
    if (const auto *qpdf = dynamic_cast<const QPDFExc *>(&e))
        return QString::fromStdString(qpdf->getMessageDetail());
    return QString::fromUtf8(e.what());
}

// Reads the written file back: it opens, holds every page, and is encrypted exactly when it
// must be, with the asked permissions and no way in without the user password. After an
// append (`sameEncryption`) the passwords and permissions are not tried again: they are those
// of the encryption dictionary and /ID checked at the whole write, which the update refers to
// unchanged.
Status verifywritten(const char *name, int pages, const QString &user, const QString &owner, const PdfSecurity &security,
                     bool sameEncryption = false)
{
    // The owner password alone tells whether encryption is expected. That holds because write()
    // makes one up whenever there is a user password without an owner password.
    const bool encrypted = !owner.isEmpty();
    try {
        auto check = qpdfsupport::quietqpdf();
        processpdffile(*check, name, encrypted ? owner.toUtf8().constData() : nullptr);
        if (check->isEncrypted() != encrypted)
            return Status::failure(encrypted ? QStringLiteral("The written file is not encrypted")
                                             : QStringLiteral("The written file is encrypted"));
        if (int(check->getAllPages().size()) != pages)
            return Status::failure(QStringLiteral("The written file does not hold every page"));
        if (!encrypted)
            return Status::success();
        if (!check->ownerPasswordMatched())
            return Status::failure(QStringLiteral("The written file does not take its owner password"));
        if (sameEncryption)
            return Status::success();

        // A second, fresh object, because the first was opened with the owner password and cannot
        // tell what the user password gives.
        auto asUser = qpdfsupport::quietqpdf();
        try {
            processpdffile(*asUser, name, user.isEmpty() ? nullptr : user.toUtf8().constData());
        } catch (const QPDFExc &) {
            return Status::failure(QStringLiteral("The written file does not open with its user password"));
        }
        // If both passwords are the same text, full rights are what was asked for, so that case
        // passes.
        if (asUser->ownerPasswordMatched() && user != owner)
            return Status::failure(QStringLiteral("The written file opens with full rights"));
        if (asUser->allowExtractAll() != security.allowCopy || asUser->allowPrintHighRes() != security.allowPrint)
            return Status::failure(QStringLiteral("The written file does not carry the asked permissions"));
        // Without a user password the file is meant to open for anyone, so this is tried only when
        // there is one. The wanted outcome is a password error; another error means the file is
        // damaged, and goes to the outer handler.
        if (!user.isEmpty()) {
            auto anyone = qpdfsupport::quietqpdf();
            try {
                processpdffile(*anyone, name, nullptr);
                return Status::failure(QStringLiteral("The written file opens without a password"));
            } catch (const QPDFExc &e) {
                if (e.getErrorCode() != qpdf_e_password)
                    throw;
            }
        }
        return Status::success();
    } catch (const std::exception &e) {
        return Status::failure(QStringLiteral("The written file cannot be read back: ") + failuretext(e));
    }
}

// Reads the raw data of every stream a page of another document draws with (contents,
// resources, annotation appearances), so that a page whose data cannot be read fails as a
// page, not every later write of the document. Other pages it links to are not followed.
bool pagestreamsreadable(QPDFObjectHandle page, QPDF &owner, std::set<std::pair<const QPDF *, QPDFObjGen>> &known)
{
    // qpdf reports some damage as a warning while the read itself succeeds. The page passes only
    // if the count is the same at the end.
    const size_t warningsBefore = owner.numWarnings();
    // Stops the walk on objects that refer back to each other. Direct objects need no entry, as
    // they cannot form a loop.
    std::set<QPDFObjGen> seen;
    std::vector<QPDFObjectHandle> todo{page};
    Pl_Discard discard;
    while (!todo.empty()) {
        QPDFObjectHandle object = todo.back();
        todo.pop_back();
        if (object.isIndirect() && !seen.insert(object.getObjGen()).second)
            continue;
        if (object.isStream()) {
            const auto key = std::make_pair(static_cast<const QPDF *>(&owner), object.getObjGen());
            // Remembered across pages, so a font shared by 500 pages is read once. The document is
            // part of the key because object numbers are unique only within one document. A stream
            // is entered only after its data was read in full.
            if (!known.count(key)) {
                bool filtered = false;
                // With no encoding flags and no decoding the stored bytes are merely read and
                // thrown away. What matters is whether that succeeds.
                if (!object.pipeStreamData(&discard, &filtered, 0, qpdf_dl_none, true))
                    return false;
                known.insert(key);
            }
            // The walk goes on into the stream's dictionary, where a form, for example, has its
            // own resources.
            object = object.getDict();
        }
        if (object.isDictionary()) {
            // Links and annotations can point to other pages. /Parent is left out below for the
            // same reason: it leads up into the page tree and from there to the whole document.
            if (object.isDictionaryOfType("/Page") && object.getObjGen() != page.getObjGen())
                continue;
            for (const auto &name : object.getKeys())
                if (name != "/Parent")
                    todo.push_back(object.getKey(name));
        } else if (object.isArray()) {
            for (const auto &item : object.aitems())
                todo.push_back(item);
        }
    }
    return owner.numWarnings() == warningsBefore;
}

// Whether the numbers the writer gave the document's objects are those the written file has
// for its catalog, page tree and pages, as read back.
bool numberedasread(QPDF &pdf, const pdfappend::WrittenFile &facts)
{
    // Maps an object in memory to its number in the file. 0 stands for an object that was not
    // written, as no object in a PDF has that number. The map in the facts must be filled before
    // this is called.
    const auto numberof = [&](QPDFObjectHandle object) {
        const auto found = facts.numbers.find(object.getObjGen());
        return found == facts.numbers.end() ? 0 : found->second;
    };
    try {
        QPDFObjectHandle root = pdf.getRoot();
        if (numberof(root) != facts.root.getObj() || numberof(root.getKey("/Pages")) != facts.pagesNode.getObj())
            return false;
        const auto pages = pdf.getAllPages();
        if (pages.size() != facts.kids.size())
            return false;
        // Compared position by position: the same pages in another order do not pass.
        for (size_t i = 0; i < pages.size(); ++i)
            if (numberof(pages[i]) != facts.kids[i])
                return false;
        return true;
    } catch (const std::exception &) {
        // A doubt here costs only the chance to append; the written file itself has already been
        // checked.
        return false;
    }
}

} // namespace

PdfOutputDocument::PdfOutputDocument() : m_pdf(qpdfsupport::quietqpdf())
{
    // Gives the document a catalog and an empty page tree, which adding pages needs.
    m_pdf->emptyPDF();
}

PdfOutputDocument::~PdfOutputDocument() = default;

void PdfOutputDocument::setInfo(const PdfDocumentInfo &info)
{
    try {
        auto dictionary = QPDFObjectHandle::newDictionary();
        // An empty text leaves its key out altogether.
        const auto add = [&](const char *key, const QString &text) {
            if (!text.isEmpty())
                dictionary.replaceKey(key, QPDFObjectHandle::newUnicodeString(text.toStdString()));
        };
        add("/Title", info.title);
        add("/Subject", info.subject);
        add("/Author", info.author);
        add("/Creator", info.creator);
        add("/Producer", info.producer);
        const std::string now = QUtil::qpdf_time_to_pdf_time(QUtil::get_current_qpdf_time());
        dictionary.replaceKey("/CreationDate", QPDFObjectHandle::newString(now));
        dictionary.replaceKey("/ModDate", QPDFObjectHandle::newString(now));
        m_pdf->getTrailer().replaceKey("/Info", m_pdf->makeIndirectObject(dictionary));
    } catch (const std::exception &) {
        // Only memory can fail here; the document simply goes without information.
    }
}

Status PdfOutputDocument::appendPicturePage(const Picture &picture, double widthPoints, double heightPoints)
{
    if (picture.isNull())
        return Status::failure(QStringLiteral("The page has no picture"));
    // The finite test is needed besides the comparisons: NaN <= 0 is false, so NaN would pass
    // them.
    if (!std::isfinite(widthPoints) || !std::isfinite(heightPoints) || widthPoints <= 0 || heightPoints <= 0)
        return Status::failure(QStringLiteral("The page size %1 x %2 is not usable").arg(widthPoints).arg(heightPoints));
    try {
        // Must come before the encoder runs: this is where the picture's data will start, and it
        // puts the file's position there.
        const Result<qint64> offset = spoolend(m_spool);
        if (!offset.ok())
            return offset.status();
        SpoolPipeline spooled(m_spool->file);
        const auto encoding = pdfimagestreams::encodeimage(picture, spooled);

        auto image = QPDFObjectHandle::newStream(m_pdf.get());
        auto dict = image.getDict();
        dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
        dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
        dict.replaceKey("/Width", QPDFObjectHandle::newInteger(picture.width()));
        dict.replaceKey("/Height", QPDFObjectHandle::newInteger(picture.height()));
        dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName(encoding.colourSpace));
        dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(encoding.bitsPerComponent));
        // The stream gets a provider instead of the bytes, so the picture does not stay in memory.
        // The data is already encoded; the filter and its parameters only describe it.
        image.replaceStreamData(std::make_shared<SpoolData>(m_spool, offset.value(), spooled.count()),
                                QPDFObjectHandle::newName(encoding.filter),
                                encoding.decodeParms.isInitialized() ? encoding.decodeParms
                                                                     : QPDFObjectHandle::newNull());

        // An image fills a square of 1 x 1, which the matrix scales to the page: at 595 x 842 the
        // corner (1, 1) lands on (595, 842). The same two texts go into the media box, so picture
        // and page cannot differ by rounding.
        const std::string w = qpdfsupport::pdfnumber(widthPoints);
        const std::string h = qpdfsupport::pdfnumber(heightPoints);
        auto content = QPDFObjectHandle::newStream(m_pdf.get(), "q\n" + w + " 0 0 " + h + " 0 0 cm\n/Im0 Do\nQ\n");

        auto xobjects = QPDFObjectHandle::newDictionary();
        xobjects.replaceKey("/Im0", image);
        auto resources = QPDFObjectHandle::newDictionary();
        resources.replaceKey("/XObject", xobjects);
        auto mediaBox = QPDFObjectHandle::newArray();
        mediaBox.appendItem(QPDFObjectHandle::newInteger(0));
        mediaBox.appendItem(QPDFObjectHandle::newInteger(0));
        mediaBox.appendItem(QPDFObjectHandle::parse(w));
        mediaBox.appendItem(QPDFObjectHandle::parse(h));

        auto page = QPDFObjectHandle::newDictionary();
        page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
        page.replaceKey("/MediaBox", mediaBox);
        page.replaceKey("/Contents", content);
        page.replaceKey("/Resources", resources);
        page = m_pdf->makeIndirectObject(page);
        // The false puts the page at the end. appendnewpages() depends on this: it takes the pages
        // after the recorded count to be the new ones.
        QPDFPageDocumentHelper(*m_pdf).addPage(QPDFPageObjectHelper(page), false);
        return Status::success();
    } catch (const std::exception &e) {
        return Status::failure(QStringLiteral("The page cannot be made: ") + failuretext(e));
    }
}

// Lets the callback rework the last page, then moves the data of the streams it returns from
// memory to the spool. An empty result means there is nothing to move. The visited set is kept in
// the document and handed to each call.
Status PdfOutputDocument::changelastpage(const PageChange &change)
{
    try {
        const auto pages = QPDFPageDocumentHelper(*m_pdf).getAllPages();
        if (pages.empty())
            return Status::failure(QStringLiteral("The document has no page"));
        const std::vector<QPDFObjectHandle> replaced = change(pages.back(), m_changeVisited);
        if (replaced.empty())
            return Status::success();
        for (QPDFObjectHandle stream : replaced) {
            // Read before spoolend() is called, because a stream may already be backed by the
            // spool, and reading it would move the file's position away from the end.
            const std::shared_ptr<Buffer> data = stream.getRawStreamData();
            const Result<qint64> offset = spoolend(m_spool);
            if (!offset.ok())
                return offset.status();
            SpoolPipeline spooled(m_spool->file);
            spooled.write(data->getBuffer(), data->getSize());
            // Uninitialised handles keep the stream's /Filter and /DecodeParms.
            stream.replaceStreamData(std::make_shared<SpoolData>(m_spool, offset.value(), spooled.count()),
                                     QPDFObjectHandle(), QPDFObjectHandle());
        }
        return Status::success();
    } catch (const std::exception &e) {
        // Whatever was not moved stays in memory, as valid as before.
        return Status::failure(QStringLiteral("The page's pictures cannot be reworked: ") + failuretext(e));
    }
}

Status PdfOutputDocument::addforeignpage(QPDFPageObjectHelper page, QPDF &owner)
{
    try {
        // Where qpdf copies a page it first moves inherited attributes onto it; done here
        // first, so the check below sees the page's resources.
        owner.pushInheritedAttributesToPage();
        // Checked before the page is added, so a page that cannot be read leaves the document as
        // it was.
        if (!pagestreamsreadable(page.getObjectHandle(), owner, m_readStreams))
            return Status::failure(QStringLiteral("The page's contents cannot be read"));
        QPDFPageDocumentHelper(*m_pdf).addPage(page, false);
        return Status::success();
    } catch (const std::exception &e) {
        return Status::failure(QStringLiteral("The page cannot be copied: ") + failuretext(e));
    }
}

Status PdfOutputDocument::appendPage(const std::shared_ptr<PdfDocument> &source, int index)
{
    if (!source)
        return Status::failure(QStringLiteral("No document to take the page from"));
    const auto page = source->page(index);
    // The index counts from 0 and the message from 1: index 4 is reported as page 5.
    if (!page)
        return Status::failure(QStringLiteral("The document has no page %1").arg(index + 1));
    const Status added = addforeignpage(*page, *source->qpdf());
    if (!added.ok())
        return added;
    // A source is kept once, however many pages come from it, and only after a page was taken. The
    // list also feeds refusedpath(), wantedversion() and warningcount().
    if (std::find(m_sources.begin(), m_sources.end(), source) == m_sources.end())
        m_sources.push_back(source);
    return Status::success();
}

Status PdfOutputDocument::appendPage(const QPDFPageObjectHelper &page, const std::shared_ptr<QPDF> &owner)
{
    try {
        QPDFPageObjectHelper copy = page; // the helper's accessors are not const
        // Asks the page itself where it belongs. The owner is kept alive and its warnings are
        // counted, which would be pointless with the wrong document.
        QPDF *actual = copy.getObjectHandle().getOwningQPDF();
        if (!owner || actual != owner.get())
            return Status::failure(QStringLiteral("The page does not belong to the document given with it"));
        if (actual == m_pdf.get())
            return Status::failure(QStringLiteral("The page is already part of this document"));
        const Status added = addforeignpage(copy, *owner);
        if (!added.ok())
            return added;
    } catch (const std::exception &e) {
        return Status::failure(QStringLiteral("The page cannot be copied: ") + failuretext(e));
    }
    // Unlike m_sources, these owners give refusedpath() no path. A caller that wants their files
    // guarded has to name them in protectedPaths.
    if (std::find(m_owners.begin(), m_owners.end(), owner) == m_owners.end())
        m_owners.push_back(owner);
    return Status::success();
}

int PdfOutputDocument::pageCount() const
{
    try {
        return int(m_pdf->getAllPages().size());
    } catch (const std::exception &) {
        return 0;
    }
}

Status PdfOutputDocument::refusedpath(const QString &path, const QStringList &protectedPaths) const
{
    QStringList inputs = protectedPaths;
    for (const auto &source : m_sources)
        inputs << source->path();

    const QString target = cleanpath(path);
    // The comparison by name comes first and needs no file to exist, so it also catches an input
    // that has been deleted since it was opened.
    for (const QString &input : inputs)
        if (!input.isEmpty() && cleanpath(input) == target)
            return Status::failure(QStringLiteral("The output would replace the input %1").arg(input));

    struct stat existing;
    if (::stat(QFile::encodeName(path).constData(), &existing) != 0)
        return Status::success(); // nothing there to lose
    if (S_ISDIR(existing.st_mode))
        return Status::failure(QStringLiteral("The output path %1 is a folder").arg(path));
    // A rename would put an ordinary file in place of a device or a pipe.
    if (!S_ISREG(existing.st_mode))
        return Status::failure(QStringLiteral("The output path %1 is not a plain file").arg(path));
    // Catches what names cannot show: an output path that is a hard link or a symbolic link to an
    // input.
    for (const QString &input : inputs)
        if (!input.isEmpty() && samefile(existing, input))
            return Status::failure(QStringLiteral("The output would replace the input %1").arg(input));
    return Status::success();
}

void PdfOutputDocument::setappendsfortests(bool allowed)
{
    appendsAllowed = allowed;
}

bool PdfOutputDocument::appendedOnDisk() const
{
    // Looks at the disk on each call, so the answer can change when something else touches the
    // file.
    return m_written && m_written->updates > 0 && pdfappend::unchangedondisk(*m_written);
}

// The lowest version the whole document may be written with: that of any document it took pages from.
std::string PdfOutputDocument::wantedversion() const
{
    // Versions are compared as text, which orders them rightly while both parts have one digit:
    // "1.4" < "1.7" < "2.0".
    std::string version = m_pdf->getPDFVersion();
    for (const auto &source : m_sources)
        version = std::max(version, source->qpdf()->getPDFVersion());
    for (const auto &other : m_owners)
        version = std::max(version, other->getPDFVersion());
    return version;
}

// qpdf reports some read failures of copied pages as warnings and writes on; a write fails on
// them instead, since the file would lack what could not be read.
size_t PdfOutputDocument::warningcount() const
{
    // Callers compare two of these sums, so warnings from before the write do no harm.
    size_t count = m_pdf->numWarnings();
    for (const auto &source : m_sources)
        count += source->qpdf()->numWarnings();
    for (const auto &other : m_owners)
        count += other->numWarnings();
    return count;
}

// Needs m_written to be set, which write() checks. A failure here is not shown to the user:
// write() answers it with a whole write.
Status PdfOutputDocument::appendnewpages(const QString &path, const PdfSecurity &security)
{
    pdfappend::WrittenFile &facts = *m_written;
    // The owner password is compared as requested, not as used. With user password "u" and no
    // owner password, a random one went into the file; comparing that with the empty request would
    // never match, and no append would take place.
    if (facts.path != path || facts.userPassword != security.userPassword
        || facts.requestedOwner != security.ownerPassword || facts.allowCopy != security.allowCopy
        || facts.allowPrint != security.allowPrint || !pdfappend::unchangedondisk(facts))
        return Status::failure(QStringLiteral("The file on disk is not the one written"));
    std::vector<QPDFPageObjectHelper> added;
    try {
        // A page from a document with a higher version raises the wanted version, say from 1.4 to
        // 1.7, and the file is then written whole.
        if (wantedversion() != facts.version)
            return Status::failure(QStringLiteral("The document needs another version"));
        const auto pages = QPDFPageDocumentHelper(*m_pdf).getAllPages();
        if (int(pages.size()) <= facts.pages)
            return Status::failure(QStringLiteral("No pages to append"));
        // With 10 pages recorded and 12 now, the pages at index 10 and 11 are appended. An
        // unchanged count has already been turned away above.
        added.assign(pages.begin() + facts.pages, pages.end());
    } catch (const std::exception &e) {
        return Status::failure(failuretext(e));
    }
    const size_t warningsBefore = warningcount();
    // The length to cut back to if the update turns out bad. Read now, because appendpages() is
    // given the facts themselves and not a copy.
    const qint64 before = facts.size;
    const Status appended = pdfappend::appendpages(added, facts);
    if (!appended.ok())
        return appended;
    Status verified = verifywritten(QFile::encodeName(path).constData(), pageCount(), facts.userPassword,
                                    facts.ownerPassword, security, true);
    if (verified.ok() && warningcount() != warningsBefore)
        verified = Status::failure(QStringLiteral("The pages' data cannot be read in full"));
    // Cutting the update off leaves the file as it was before the append. After the reset, facts
    // refers to nothing and must not be used.
    if (!verified.ok() && ::truncate(QFile::encodeName(path).constData(), off_t(before)) != 0)
        m_written.reset(); // the next write is whole, over whatever is there
    return verified;
}

Status PdfOutputDocument::write(const QString &path, const PdfSecurity &security, const QStringList &protectedPaths,
                                bool mayAppend)
{
    if (path.isEmpty())
        return Status::failure(QStringLiteral("No output path"));
    // Comes before both ways of writing, so no file is touched at a refused path.
    const Status allowed = refusedpath(path, protectedPaths);
    if (!allowed.ok())
        return allowed;

    if (mayAppend && appendsAllowed && m_written && appendnewpages(path, security).ok())
        return Status::success();
    // Anything else is a whole write, which takes the recorded file's place.
    m_written.reset();

    const QString user = security.userPassword;
    // With neither password the file is not encrypted. With only an owner password it is
    // encrypted, but opens without a password under the asked permissions.
    QString owner = security.ownerPassword;
    if (owner.isEmpty() && !user.isEmpty())
        owner = randompassword(); // an empty owner password would open the file with full rights
    const bool encrypt = !owner.isEmpty();

    TemporaryBeside temporary;
    if (!temporary.create(path))
        return Status::failure(QStringLiteral("The file %1 cannot be created: %2").arg(path, temporary.error()));
    // The rename brings in a new file, so the old one's permissions are carried over first. The
    // mask drops the file type: 0100640 becomes 0640.
    struct stat existing;
    if (::stat(QFile::encodeName(path).constData(), &existing) == 0)
        ::fchmod(temporary.fd(), existing.st_mode & 07777);

    // Taken before the writer runs, since writing is what reads the streams of copied pages.
    const size_t warningsBefore = warningcount();
    const std::string version = wantedversion();
    std::map<QPDFObjGen, int> numbers;
    int writeError = 0;
    try {
        QPDFWriter writer(*m_pdf);
        FileSink out(temporary.fd());
        writer.setOutputPipeline(&out);
        // Streams go out as they are: picture data is compressed once, when its page is made.
        writer.setDecodeLevel(qpdf_dl_none);
        // Streams that have no filter, such as the content streams of picture pages, are still
        // compressed.
        writer.setCompressStreams(true);
        writer.setMinimumPDFVersion(version);
        if (encrypt) {
            // Only copying and printing follow the request. Accessibility, assembling, annotating,
            // form filling and other changes stay allowed, and the metadata is encrypted too.
            writer.setR6EncryptionParameters(user.toUtf8().constData(), owner.toUtf8().constData(), true,
                                             security.allowCopy, true, true, true, true,
                                             security.allowPrint ? qpdf_r3p_full : qpdf_r3p_none, true);
        }
        writer.write();
        out.finish(); // in case qpdf did not finish the pipeline
        // Copied out because the sink ends with this block. It is read after finish(), so that an
        // error at the very end counts as well.
        writeError = out.error();
        // Where each object went, for pages appended later to refer to.
        for (QPDFObjectHandle object : m_pdf->getAllObjects()) {
            // The writer knows the new numbers only after write(), and only while it exists.
            // Objects that did not go into the file get 0 and are left out.
            const int number = writer.getRenumberedObjGen(object.getObjGen()).getObj();
            if (number > 0)
                numbers.emplace(object.getObjGen(), number);
        }
    } catch (const std::exception &e) {
        return Status::failure(QStringLiteral("The file %1 cannot be written: %2").arg(path, failuretext(e)));
    }
    if (writeError != 0)
        return Status::failure(QStringLiteral("The file %1 cannot be written: %2")
                                   .arg(path, QString::fromLocal8Bit(std::strerror(writeError))));
    if (warningcount() != warningsBefore)
        return Status::failure(QStringLiteral("The file %1 cannot be written: the pages to copy cannot be read in full")
                                   .arg(path));
    if (!temporary.closefile())
        return Status::failure(QStringLiteral("The file %1 cannot be written: %2").arg(path, temporary.error()));

    // Done under the temporary name, so a file that fails the check never takes the target's
    // place.
    const Status verified = verifywritten(temporary.name(), pageCount(), user, owner, security);
    if (!verified.ok())
        return verified;
    auto facts = std::make_unique<pdfappend::WrittenFile>();
    // Read before the rename, while the temporary name is still valid. A false result does not
    // fail the write; it only rules out appending later.
    const bool appendable = pdfappend::readwritten(temporary.name(), owner, *facts);
    if (!temporary.renameto(path))
        return Status::failure(QStringLiteral("The file %1 cannot be replaced: %2").arg(path, temporary.error()));
    facts->path = path;
    facts->userPassword = user;
    facts->ownerPassword = owner;
    facts->requestedOwner = security.ownerPassword;
    facts->allowCopy = security.allowCopy;
    facts->allowPrint = security.allowPrint;
    facts->pages = pageCount();
    facts->version = version;
    facts->numbers = std::move(numbers);
    // The order matters: the numbers must be in the facts before they are compared, and the file
    // is recorded last, when it has its final name. If one of these fails, m_written stays empty
    // and the next write is whole, while this one still succeeds.
    if (appendable && numberedasread(*m_pdf, *facts) && pdfappend::recordfile(*facts))
        m_written = std::move(facts);
    return Status::success();
}

} // namespace sorrelin
