#pragma once

#include "imaging/picture.h"
#include "system/result.h"

#include <QString>
#include <QStringList>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace sorrelin {

class PdfDocument;
namespace pdfappend {
struct WrittenFile;
}

struct PdfDocumentInfo
{
    QString title, subject, author, creator, producer;
};

struct PdfSecurity
{
    QString userPassword, ownerPassword;
    bool allowCopy = false;
    bool allowPrint = false;
};

// `security` with a random owner password where it has a user password and no owner password:
// an empty owner password would open the file with full rights.
PdfSecurity withownerpassword(PdfSecurity security);

// A PDF being built page by page through qpdf, and written after every step (again, or its
// new pages appended to the file). Picture data is compressed once, when its page is
// added, and kept in a private temporary file, so a long document costs little memory however
// often it is written. Pages of other documents are read from them lazily at every write:
// their sources are kept alive here. One per worker.
class PdfOutputDocument
{
public:
    PdfOutputDocument();
    ~PdfOutputDocument();
    PdfOutputDocument(const PdfOutputDocument &) = delete;
    PdfOutputDocument &operator=(const PdfOutputDocument &) = delete;

    // The document information written with the file; empty texts are left out.
    void setInfo(const PdfDocumentInfo &info);

    // A page of widthPoints x heightPoints showing the whole picture upright, stretched to fill
    // it. The picture goes in as it is stored, in its own kind: Mono as 1 bit per pixel (CCITT
    // G4, or Flate when that is smaller), Grey as DeviceGray and Rgb as DeviceRGB, 8 bits, Flate;
    // a picture carrying JPEG data of the same pixels embeds that data unchanged (DCTDecode).
    // Its orientation turns the page (/Rotate 90, 180 or 270; the media box then holds the
    // stored picture's sides) and mirrors it in the placement matrix.
    Status appendPicturePage(const Picture &picture, double widthPoints, double heightPoints);
    // Page `index` (from 0) of `source`, as it stands.
    Status appendPage(const std::shared_ptr<PdfDocument> &source, int index);
    // A page of another QPDF, which `owner` must be.
    Status appendPage(const QPDFPageObjectHelper &page, const std::shared_ptr<QPDF> &owner);
    int pageCount() const;
    // Lets `change` rework the images of the page added last. It gives back the streams whose
    // data it replaced in memory; that data moves to the spool. `visited` is kept with the
    // document, for `change` to know the images it met with earlier pages.
    using PageChange =
        std::function<std::vector<QPDFObjectHandle>(QPDFPageObjectHelper page, std::set<QPDFObjGen> &visited)>;
    Status changeLastPage(const PageChange &change);

    // Writes the whole document to `path` through a temporary file beside it, renamed over
    // `path` only once the written file has been read back and found complete. Refuses a
    // path that is, or names the same file as, one of `protectedPaths` or a document pages
    // were taken from. With either password set the file is encrypted with AES-256 (R6):
    // allowCopy -> extract, allowPrint -> print, the other permissions allowed; a user
    // password without an owner password gets a random owner password, so opening the file
    // never lifts its restrictions. On failure `path` is left as it was.
    // With `mayAppend`, when the file at `path` is still the one this document last wrote, with
    // the same protection and header version, and only pages were added since, those pages
    // (with whatever they use that the file lacks) are appended to it as an incremental update
    // instead, checked the same way; anything else writes it whole.
    Status write(const QString &path, const PdfSecurity &security, const QStringList &protectedPaths,
                 bool mayAppend = false);
    // Whether the file last written holds appended pages (a whole write would compact it).
    bool appendedOnDisk() const;
    // The document's pages; the pages the last write put in the file: all of them after a
    // whole write, the appended ones after an append, none before a write succeeded. Both
    // throw what qpdf throws.
    std::vector<QPDFPageObjectHelper> allPages() const;
    std::vector<QPDFPageObjectHelper> lastWrittenPages() const;
    // Whether a finishing pass over the file on disk failed and left its work undone: noted
    // by the write step, for its next pass to take up. A whole write starts afresh.
    bool passOwed() const { return m_passOwed; }
    void setPassOwed(bool owed) { m_passOwed = owed; }
    // Tests compare the appending road with whole writes: false makes every write whole.
    static void setAppendsForTests(bool allowed);

    struct Spool; // compressed picture data waiting to be written

private:
    // An input's place and identity, as first seen: a run's inputs are looked up once, not at
    // every write (a merge of n files would otherwise resolve n paths n times).
    struct InputIdentity
    {
        QString clean; // its folder resolved, its own name kept
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
    };
    const InputIdentity &inputIdentity(const QString &input) const;
    Status refusedPath(const QString &path, const QStringList &protectedPaths) const;
    Status addForeignPage(QPDFPageObjectHelper page, QPDF &owner);
    Status appendNewPages(const QString &path, const PdfSecurity &security);
    std::string wantedVersion() const;
    size_t warningCount() const;

    std::shared_ptr<QPDF> m_pdf;
    std::shared_ptr<Spool> m_spool;
    std::vector<std::shared_ptr<PdfDocument>> m_sources;
    std::vector<std::shared_ptr<QPDF>> m_owners;
    std::set<std::pair<const QPDF *, QPDFObjGen>> m_readStreams; // streams of copied pages known readable
    std::set<QPDFObjGen> m_changeVisited;
    int m_lastWrittenFrom = -1; // the first page the last write put in the file
    bool m_passOwed = false;
    std::unique_ptr<pdfappend::WrittenFile> m_written; // the file on disk, when pages can be appended to it
    mutable std::unordered_map<QString, InputIdentity> m_inputs;
};

} // namespace sorrelin
