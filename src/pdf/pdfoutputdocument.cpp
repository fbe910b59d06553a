// Building a PdfOutputDocument: picture pages from the spool, pages copied from other documents,
// its information; pdfoutputwrite.cpp writes it.
#include "pdf/pdfoutputdocument.h"

#include "imaging/orientation.h"
#include "imaging/pdfimagestreams.h"
#include "pdf/pdfappend.h"
#include "pdf/pdfdocument.h"
#include "pdf/qpdfsupport.h"
#include "system/tempfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <qpdf/Buffer.hh>
#include <qpdf/Pl_Discard.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QUtil.hh>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace sorrelin {

// Builds the output document through qpdf while the picture data goes to one spool file on disk.
// An appended picture is encoded through SpoolPipeline to the end of that file, and its image
// stream gets a SpoolData provider that remembers offset and length and reads the bytes back when
// qpdf asks for them. Pages of other documents pass through addForeignPage, which reads their
// streams before the copy; their source is then held in m_sources or m_owners. The providers share
// ownership of the Spool, so folder and file live as long as a stream that needs them.
struct PdfOutputDocument::Spool
{
    QTemporaryDir dir{QDir::tempPath() + u'/' + tempfolderprefix() + QStringLiteral("pdf-XXXXXX")}; // mode 0700
    QFile file;
    std::vector<char> readBuffer;

    // Returns at once when the file is already open, so spoolend can call it before every
    // addition. NewOnly makes the open fail if the name exists instead of reusing that file, and
    // Unbuffered passes the bytes on without a buffer of QFile's own, so a refused write shows at
    // the write itself.
    bool open()
    {
        if (file.isOpen())
            return true;
        if (!dir.isValid())
            return false;
        file.setFileName(dir.filePath(QStringLiteral("pictures")));
        return file.open(QIODevice::ReadWrite | QIODevice::NewOnly | QIODevice::Unbuffered,
                         QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
};

namespace {

using Spool = PdfOutputDocument::Spool;

// Appends what it is given to the spool file.
class SpoolPipeline : public Pipeline
{
public:
    explicit SpoolPipeline(QFile &file) : Pipeline("spool", nullptr), m_file(file) {}
    void write(unsigned char const *data, size_t len) override
    {
        // A short write counts as a failure: the stream's recorded length comes from m_count, and
        // missing bytes would make the reader run into the next picture's data.
        if (m_file.write(reinterpret_cast<const char *>(data), qint64(len)) != qint64(len))
            throw std::runtime_error("The picture data cannot be stored: " + m_file.errorString().toStdString());
        m_count += qint64(len);
    }
    // There is no next pipeline, and the file stays open for later pictures, so nothing is flushed
    // or closed.
    void finish() override {}
    qint64 count() const { return m_count; }

private:
    QFile &m_file;
    // Bytes written through this object, not the size of the file: a new SpoolPipeline for each
    // piece of data makes count() the length of that piece.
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

    // Copies m_length bytes from m_offset on in pieces of up to 1 MiB: a length of 2,621,440 takes
    // at least three reads, at best 1,048,576, 1,048,576 and 524,288. This moves the file position
    // shared by the whole spool, so it seeks first, and spoolend seeks to the end before anything
    // is added.
    void provideStreamData(QPDFObjGen const &, Pipeline *pipeline) override
    {
        QFile &file = m_spool->file;
        if (!file.seek(m_offset))
            throw std::runtime_error("The picture data cannot be read back");
        // One buffer for the whole document, not a fresh block for every megabyte.
        std::vector<char> &chunk = m_spool->readBuffer;
        chunk.resize(1 << 20);
        qint64 left = m_length;
        while (left > 0) {
            const qint64 got = file.read(chunk.data(), qMin<qint64>(left, qint64(chunk.size())));
            // A read of 0 bytes means the file ends before the recorded length; without this test
            // the loop would never finish.
            if (got <= 0)
                throw std::runtime_error("The picture data cannot be read back");
            pipeline->write(reinterpret_cast<unsigned char const *>(chunk.data()), size_t(got));
            left -= got;
        }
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
        return Result<qint64>::failure(QStringLiteral("No temporary file for the picture data: ") +
                                       spool->file.errorString());
    // New data goes after everything present, because existing SpoolData objects hold fixed
    // offsets. Bytes left by a page that failed halfway simply stay unused, and the next offset
    // starts behind them.
    if (!spool->file.seek(spool->file.size()))
        return Result<qint64>::failure(QStringLiteral("The picture data cannot be stored"));
    return Result<qint64>::success(spool->file.pos());
}

// Reads the raw data of every stream a page of another document draws with (contents,
// resources, annotation appearances), so that a page whose data cannot be read fails as a
// page, not every later write of the document. Other pages it links to are not followed.
bool pagestreamsreadable(QPDFObjectHandle page, QPDF &owner, std::set<std::pair<const QPDF *, QPDFObjGen>> &known)
{
    // qpdf can repair or replace a damaged object with no more than a warning, so a count that has
    // grown by the end also makes the page unreadable.
    const size_t warningsBefore = owner.numWarnings();
    std::set<QPDFObjGen> seen;
    std::vector<QPDFObjectHandle> todo{page};
    Pl_Discard discard;
    while (!todo.empty()) {
        QPDFObjectHandle object = todo.back();
        todo.pop_back();
        // Indirect objects are visited once, which ends cycles and avoids repeated work on shared
        // resources. Direct objects have no number to remember and are walked wherever they occur.
        if (object.isIndirect() && !seen.insert(object.getObjGen()).second)
            continue;
        if (object.isStream()) {
            // The owner is part of the key because object numbers are unique within one document
            // only: two sources may both have an object 5 0.
            const auto key = std::make_pair(static_cast<const QPDF *>(&owner), object.getObjGen());
            if (!known.count(key)) {
                bool filtered = false;
                // With qpdf_dl_none the data is read but not decoded, so this proves that the
                // bytes can be fetched, not that the filters can decode them.
                if (!object.pipeStreamData(&discard, &filtered, 0, qpdf_dl_none, true))
                    return false;
                known.insert(key);
            }
            // The walk goes on into the stream's dictionary, since a form's resources or an
            // image's soft mask are streams of their own.
            object = object.getDict();
        }
        if (object.isDictionary()) {
            if (object.isDictionaryOfType("/Page") && object.getObjGen() != page.getObjGen())
                continue;
            // /Parent leads up into the page tree and from there to the other pages, so it is left
            // out.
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

} // namespace

PdfOutputDocument::PdfOutputDocument() : m_pdf(qpdfsupport::quietqpdf())
{
    // Gives the document a catalog and an empty page tree, which the append methods need.
    m_pdf->emptyPDF();
}

// Defined here, where Spool and pdfappend::WrittenFile are complete types; the header only
// declares them, and the unique_ptr member needs the full type to delete it.
PdfOutputDocument::~PdfOutputDocument() = default;

// May be called again: the new dictionary replaces the former /Info as a whole, so a text that is
// empty this time does not survive from an earlier call.
void PdfOutputDocument::setInfo(const PdfDocumentInfo &info)
{
    try {
        auto dictionary = QPDFObjectHandle::newDictionary();
        const auto add = [&](const char *key, const QString &text) {
            if (!text.isEmpty())
                dictionary.replaceKey(key, QPDFObjectHandle::newUnicodeString(text.toStdString()));
        };
        add("/Title", info.title);
        add("/Subject", info.subject);
        add("/Author", info.author);
        add("/Creator", info.creator);
        add("/Producer", info.producer);
        // One time is taken for both entries, so creation and modification dates agree to the
        // second.
        const std::string now = QUtil::qpdf_time_to_pdf_time(QUtil::get_current_qpdf_time());
        dictionary.replaceKey("/CreationDate", QPDFObjectHandle::newString(now));
        dictionary.replaceKey("/ModDate", QPDFObjectHandle::newString(now));
        m_pdf->getTrailer().replaceKey("/Info", m_pdf->makeIndirectObject(dictionary));
    } catch (const std::exception &) {
        // Only memory can fail here; the document simply goes without information.
    }
}

// The data is spooled first and the page joins the page tree in the last step, so a failure before
// that leaves the page count as it was.
Status PdfOutputDocument::appendPicturePage(const Picture &picture, double widthPoints, double heightPoints)
{
    if (picture.isNull())
        return Status::failure(QStringLiteral("The page has no picture"));
    // The finite test is needed beside the comparisons because NaN <= 0 is false.
    if (!std::isfinite(widthPoints) || !std::isfinite(heightPoints) || widthPoints <= 0 || heightPoints <= 0)
        return Status::failure(
            QStringLiteral("The page size %1 x %2 is not usable").arg(widthPoints).arg(heightPoints));
    try {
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
        // The stream holds just the place of its data: offset.value() was taken before encoding,
        // and count() is what encoding added. The data is already compressed, so the filter name
        // must be the one encodeimage reports; a null handle stands for no decode parameters.
        image.replaceStreamData(std::make_shared<SpoolData>(m_spool, offset.value(), spooled.count()),
                                QPDFObjectHandle::newName(encoding.filter),
                                encoding.decodeParms.isInitialized() ? encoding.decodeParms
                                                                     : QPDFObjectHandle::newNull());

        // The page holds the picture as stored, its sides those of the stored picture; /Rotate
        // turns it upright and a mirror goes into the placement matrix, so the data stays as it is.
        const OrientationSteps steps = orientationsteps(picture.orientation());
        // Turned by 90 or 270 degrees, the page has its sides exchanged before /Rotate applies. A
        // page asked for as 595 x 842 gets the media box 842 x 595, which a viewer shows as 595 x
        // 842.
        const bool swapped = steps.clockwise % 180 != 0;
        const std::string w = qpdfsupport::pdfnumber(swapped ? heightPoints : widthPoints);
        const std::string h = qpdfsupport::pdfnumber(swapped ? widthPoints : heightPoints);
        // An image fills the unit square, so the matrix scales it to the page, and a mirror also
        // shifts it back into view. With w 200 and h 100, left-right gives "-200 0 0 100 200 0": x
        // = 0 lands at 200 and x = 1 at 0.
        const std::string matrix = steps.mirrorLeftRight   ? "-" + w + " 0 0 " + h + " " + w + " 0"
                                   : steps.mirrorTopBottom ? w + " 0 0 -" + h + " 0 " + h
                                                           : w + " 0 0 " + h + " 0 0";
        auto content = QPDFObjectHandle::newStream(m_pdf.get(), "q\n" + matrix + " cm\n/Im0 Do\nQ\n");

        auto xobjects = QPDFObjectHandle::newDictionary();
        xobjects.replaceKey("/Im0", image);
        auto resources = QPDFObjectHandle::newDictionary();
        resources.replaceKey("/XObject", xobjects);
        auto mediaBox = QPDFObjectHandle::newArray();
        mediaBox.appendItem(QPDFObjectHandle::newInteger(0));
        mediaBox.appendItem(QPDFObjectHandle::newInteger(0));
        // Parsed from the same text the matrix uses, so the box and the picture have exactly equal
        // sides, without a second rounding.
        mediaBox.appendItem(QPDFObjectHandle::parse(w));
        mediaBox.appendItem(QPDFObjectHandle::parse(h));

        auto page = QPDFObjectHandle::newDictionary();
        page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
        page.replaceKey("/MediaBox", mediaBox);
        page.replaceKey("/Contents", content);
        page.replaceKey("/Resources", resources);
        // No /Rotate entry means no rotation, so an upright picture needs none.
        if (steps.clockwise != 0)
            page.replaceKey("/Rotate", QPDFObjectHandle::newInteger(steps.clockwise));
        page = m_pdf->makeIndirectObject(page);
        QPDFPageDocumentHelper(*m_pdf).addPage(QPDFPageObjectHelper(page), false);
        return Status::success();
    } catch (const std::exception &e) {
        return Status::failure(QStringLiteral("The page cannot be made: ") + qpdfsupport::failuretext(e));
    }
}

// Hands the last page to `change`, then moves the stream data it reports from memory to the spool.
// An empty result is a success with nothing to move.
Status PdfOutputDocument::changeLastPage(const PageChange &change)
{
    try {
        const auto pages = QPDFPageDocumentHelper(*m_pdf).getAllPages();
        if (pages.empty())
            return Status::failure(QStringLiteral("The document has no page"));
        const std::vector<QPDFObjectHandle> replaced = change(pages.back(), m_changeVisited);
        if (replaced.empty())
            return Status::success();
        for (QPDFObjectHandle stream : replaced) {
            // The raw bytes are fetched before replaceStreamData below puts the provider in their
            // place; the shared buffer keeps them valid until they are in the spool.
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
        return Status::failure(QStringLiteral("The page's pictures cannot be reworked: ") +
                               qpdfsupport::failuretext(e));
    }
}

Status PdfOutputDocument::addForeignPage(QPDFPageObjectHelper page, QPDF &owner)
{
    try {
        // Where qpdf copies a page it first moves inherited attributes onto it; done here
        // first, so the check below sees the page's resources.
        owner.pushInheritedAttributesToPage();
        // An entry of a damaged page tree that is no dictionary would be a null page here.
        if (!page.getObjectHandle().isDictionary())
            return Status::failure(QStringLiteral("The page cannot be read"));
        // Checked before the copy, because a page already in the tree would take part in every
        // later write.
        if (!pagestreamsreadable(page.getObjectHandle(), owner, m_readStreams))
            return Status::failure(QStringLiteral("The page's contents cannot be read"));
        QPDFPageDocumentHelper(*m_pdf).addPage(page, false);
        return Status::success();
    } catch (const std::exception &e) {
        return Status::failure(QStringLiteral("The page cannot be copied: ") + qpdfsupport::failuretext(e));
    }
}

Status PdfOutputDocument::appendPage(const std::shared_ptr<PdfDocument> &source, int index)
{
    if (!source)
        return Status::failure(QStringLiteral("No document to take the page from"));
    const auto page = source->page(index);
    // `index` counts from 0 and the message from 1, so index 0 is reported as page 1.
    if (!page)
        return Status::failure(QStringLiteral("The document has no page %1").arg(index + 1));
    const Status added = addForeignPage(*page, *source->qpdf());
    if (!added.ok())
        return added;
    // Recorded after success and once per document, however many pages it gives. The list keeps
    // the source alive for later writes and also feeds the version, the warning count and the
    // refused output paths.
    if (std::find(m_sources.begin(), m_sources.end(), source) == m_sources.end())
        m_sources.push_back(source);
    return Status::success();
}

Status PdfOutputDocument::appendPage(const QPDFPageObjectHelper &page, const std::shared_ptr<QPDF> &owner)
{
    try {
        QPDFPageObjectHelper copy = page; // the helper's accessors are not const
        // Keeping the wrong owner alive would let the real one go while copied streams still read
        // from it, so the page's own QPDF must be the one passed in.
        QPDF *actual = copy.getObjectHandle().getOwningQPDF();
        if (!owner || actual != owner.get())
            return Status::failure(QStringLiteral("The page does not belong to the document given with it"));
        // addForeignPage is meant for another document's pages; a page of this one is refused
        // rather than added a second time.
        if (actual == m_pdf.get())
            return Status::failure(QStringLiteral("The page is already part of this document"));
        const Status added = addForeignPage(copy, *owner);
        if (!added.ok())
            return added;
    } catch (const std::exception &e) {
        return Status::failure(QStringLiteral("The page cannot be copied: ") + qpdfsupport::failuretext(e));
    }
    if (std::find(m_owners.begin(), m_owners.end(), owner) == m_owners.end())
        m_owners.push_back(owner);
    return Status::success();
}

// A page tree that qpdf cannot walk counts as 0 pages, so callers get no exception.
int PdfOutputDocument::pageCount() const
{
    try {
        return int(m_pdf->getAllPages().size());
    } catch (const std::exception &) {
        return 0;
    }
}

} // namespace sorrelin
