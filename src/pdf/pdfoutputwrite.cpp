// Writing a PdfOutputDocument to its file: a whole write beside the target, renamed into place
// once read back, or new pages appended to the file it wrote last (pdfappend.h).
#include "pdf/pdfoutputdocument.h"

#include "pdf/pdfappend.h"
#include "pdf/pdfdocument.h"
#include "pdf/pdfinputsource.h"
#include "pdf/pdfupdatecheck.h"
#include "pdf/qpdfsupport.h"
#include "system/filesink.h"
#include "system/savefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <atomic>

#include <sys/stat.h>
#include <unistd.h>

namespace sorrelin {

namespace {

// Turns the built document into a file and checks the result before reporting success. write first
// refuses targets that are inputs, then tries appendNewPages if that is allowed; otherwise, or if
// that fails, it writes everything to a temporary file beside the target, reads it back with
// verifywritten and commits it. The facts in m_written, such as object numbers, page count,
// protection and version, are what a later append relies on, and they are dropped before a whole
// write starts. This flag is shared by all documents of the process, hence atomic.
std::atomic<bool> appendsAllowed{true};

// Resolves links in the folder but keeps the file's own name, so it also works for a file that
// does not exist yet. If /data/link points to /data/real, "/data/link/a.pdf" becomes
// "/data/real/a.pdf". A missing folder has no canonical path, and the absolute one is used.
QString cleanpath(const QString &path)
{
    const QFileInfo info(path);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return QDir::cleanPath((folder.isEmpty() ? info.absolutePath() : folder) + u'/' + info.fileName());
}

// Reads the whole written file back: it opens, holds every page, and is encrypted exactly when
// it must be, with the asked permissions and no way in without the user password.
Status verifywritten(const char *name, int pages, const QString &user, const QString &owner,
                     const PdfSecurity &security)
{
    // `owner` is the password after withownerpassword, which is non-empty whenever either password
    // was asked for, so it alone tells whether the file must be encrypted.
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

        // A second opening, as a reader with the user password would do it: the first used the
        // owner password, which is not bound by the permissions. An empty user password means
        // opening with none.
        auto asUser = qpdfsupport::quietqpdf();
        try {
            processpdffile(*asUser, name, user.isEmpty() ? nullptr : user.toUtf8().constData());
        } catch (const QPDFExc &) {
            return Status::failure(QStringLiteral("The written file does not open with its user password"));
        }
        // When both passwords are the same, the user password rightly matches as owner password
        // too, so that case is let through.
        if (asUser->ownerPasswordMatched() && user != owner)
            return Status::failure(QStringLiteral("The written file opens with full rights"));
        if (asUser->allowExtractAll() != security.allowCopy || asUser->allowPrintHighRes() != security.allowPrint)
            return Status::failure(QStringLiteral("The written file does not carry the asked permissions"));
        if (!user.isEmpty()) {
            auto anyone = qpdfsupport::quietqpdf();
            try {
                processpdffile(*anyone, name, nullptr);
                return Status::failure(QStringLiteral("The written file opens without a password"));
            } catch (const QPDFExc &e) {
                // Being asked for a password is the expected outcome. Another error is thrown on
                // to the outer handler, which reports that the file cannot be read back.
                if (e.getErrorCode() != qpdf_e_password)
                    throw;
            }
        }
        return Status::success();
    } catch (const std::exception &e) {
        return Status::failure(QStringLiteral("The written file cannot be read back: ") + qpdfsupport::failuretext(e));
    }
}

// Whether the numbers the writer gave the document's objects are those the written file has
// for its catalog, page tree and pages, as read back.
bool numberedasread(QPDF &pdf, const pdfappend::WrittenFile &facts)
{
    const auto numberof = [&](QPDFObjectHandle object) {
        const auto found = facts.numbers.find(object.getObjGen());
        // 0 stands for an object without a recorded number; write() records positive numbers only.
        return found == facts.numbers.end() ? 0 : found->second;
    };
    try {
        QPDFObjectHandle root = pdf.getRoot();
        if (numberof(root) != facts.root.getObj() || numberof(root.getKey("/Pages")) != facts.pagesNode.getObj())
            return false;
        const auto pages = pdf.getAllPages();
        if (pages.size() != facts.kids.size())
            return false;
        for (size_t i = 0; i < pages.size(); ++i)
            if (numberof(pages[i]) != facts.kids[i])
                return false;
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace

// Looks an input up at its first use and answers from m_inputs afterwards, so an input that did
// not exist then stays marked as missing. The returned reference stays valid when more entries are
// added, as unordered_map does not move its elements.
const PdfOutputDocument::InputIdentity &PdfOutputDocument::inputIdentity(const QString &input) const
{
    const auto known = m_inputs.find(input);
    if (known != m_inputs.end())
        return known->second;
    InputIdentity identity;
    identity.clean = cleanpath(input);
    struct stat found;
    if (::stat(QFile::encodeName(input).constData(), &found) == 0) {
        identity.exists = true;
        identity.device = found.st_dev;
        identity.inode = found.st_ino;
    }
    return m_inputs.emplace(input, identity).first->second;
}

// Compares in two ways. Names catch an input even when nothing exists at the path; device and
// inode catch the same file under another name, such as a hard link, or a symbolic link, which
// stat follows.
Status PdfOutputDocument::refusedPath(const QString &path, const QStringList &protectedPaths) const
{
    QStringList inputs = protectedPaths;
    for (const auto &source : m_sources)
        inputs << source->path();

    const QString target = cleanpath(path);
    for (const QString &input : inputs)
        if (!input.isEmpty() && inputIdentity(input).clean == target)
            return Status::failure(QStringLiteral("The output would replace the input %1").arg(input));

    struct stat existing;
    if (::stat(QFile::encodeName(path).constData(), &existing) != 0)
        return Status::success(); // nothing there to lose
    if (S_ISDIR(existing.st_mode))
        return Status::failure(QStringLiteral("The output path %1 is a folder").arg(path));
    // Renaming over a device or a pipe would replace it with a plain file.
    if (!S_ISREG(existing.st_mode))
        return Status::failure(QStringLiteral("The output path %1 is not a plain file").arg(path));
    for (const QString &input : inputs) {
        if (input.isEmpty())
            continue;
        const InputIdentity &identity = inputIdentity(input);
        if (identity.exists && identity.device == existing.st_dev && identity.inode == existing.st_ino)
            return Status::failure(QStringLiteral("The output would replace the input %1").arg(input));
    }
    return Status::success();
}

void PdfOutputDocument::setAppendsForTests(bool allowed)
{
    appendsAllowed = allowed;
}

bool PdfOutputDocument::appendedOnDisk() const
{
    // Needs both a recorded append and a file that is still the recorded one; after someone else
    // has changed it, the answer is false.
    return m_written && m_written->updates > 0 && pdfappend::unchangedondisk(*m_written);
}

std::vector<QPDFPageObjectHelper> PdfOutputDocument::allPages() const
{
    return QPDFPageDocumentHelper(*m_pdf).getAllPages();
}

std::vector<QPDFPageObjectHelper> PdfOutputDocument::lastWrittenPages() const
{
    if (m_lastWrittenFrom < 0)
        return {};
    std::vector<QPDFPageObjectHelper> pages = allPages();
    // Drops the pages before the last write's first one: with 5 pages and m_lastWrittenFrom 3, the
    // fourth and fifth remain. The limit keeps the erase within the list if it has become shorter.
    pages.erase(pages.begin(), pages.begin() + std::min<size_t>(size_t(m_lastWrittenFrom), pages.size()));
    return pages;
}

// The lowest version the whole document may be written with: that of any document it took pages from.
std::string PdfOutputDocument::wantedVersion() const
{
    std::string version = m_pdf->getPDFVersion();
    // Versions are compared as text, which puts "1.4" before "1.7" and "1.7" before "2.0".
    for (const auto &source : m_sources)
        version = std::max(version, source->qpdf()->getPDFVersion());
    for (const auto &other : m_owners)
        version = std::max(version, other->getPDFVersion());
    return version;
}

// qpdf reports some read failures of copied pages as warnings and writes on; a write fails on
// them instead, since the file would lack what could not be read.
size_t PdfOutputDocument::warningCount() const
{
    // The total means little by itself; callers compare it before and after a step, and a
    // difference shows that reading some source went wrong meanwhile.
    size_t count = m_pdf->numWarnings();
    for (const auto &source : m_sources)
        count += source->qpdf()->numWarnings();
    for (const auto &other : m_owners)
        count += other->numWarnings();
    return count;
}

// A failure here is no error for the user: write() discards the status and makes a whole write
// instead.
Status PdfOutputDocument::appendNewPages(const QString &path, const PdfSecurity &security)
{
    pdfappend::WrittenFile &facts = *m_written;
    // Appended pages share the protection of the existing file, so a changed password or
    // permission needs a whole write, as does a file that is no longer the one recorded.
    if (facts.path != path || facts.userPassword != security.userPassword ||
        facts.requestedOwner != security.ownerPassword || facts.allowCopy != security.allowCopy ||
        facts.allowPrint != security.allowPrint || !pdfappend::unchangedondisk(facts))
        return Status::failure(QStringLiteral("The file on disk is not the one written"));
    std::vector<QPDFPageObjectHelper> added;
    try {
        // The check comes before anything is appended, as a page from a source of higher version
        // raises the version wanted for the whole file.
        if (wantedVersion() != facts.version)
            return Status::failure(QStringLiteral("The document needs another version"));
        const auto pages = QPDFPageDocumentHelper(*m_pdf).getAllPages();
        if (int(pages.size()) <= facts.pages)
            return Status::failure(QStringLiteral("No pages to append"));
        // facts.pages counts the pages already in the file: with 3 there and 5 in the document,
        // the fourth and fifth are added.
        added.assign(pages.begin() + facts.pages, pages.end());
    } catch (const std::exception &e) {
        return Status::failure(qpdfsupport::failuretext(e));
    }
    const size_t warningsBefore = warningCount();
    // Copied before appendpages gets `facts` to work with: the check needs the old state to tell
    // the update apart, and the truncation below needs the old size.
    const pdfappend::BeforeUpdate before{facts.size, facts.startxref, facts.objectCount};
    const Status appended = pdfappend::appendpages(added, facts);
    if (!appended.ok())
        return appended;
    // The update alone is read back: the file before it was checked when it was written whole.
    Status verified = pdfappend::checkupdate(facts, before);
    if (verified.ok() && warningCount() != warningsBefore)
        verified = Status::failure(QStringLiteral("The pages' data cannot be read in full"));
    // Cutting the file back to its old size takes the update off again and leaves the earlier
    // file.
    if (!verified.ok() && ::truncate(QFile::encodeName(path).constData(), off_t(before.size)) != 0)
        m_written.reset(); // the next write is whole, over whatever is there
    return verified;
}

Status PdfOutputDocument::write(const QString &path, const PdfSecurity &security, const QStringList &protectedPaths,
                                bool mayAppend)
{
    if (path.isEmpty())
        return Status::failure(QStringLiteral("No output path"));
    // Comes before both ways of writing, so an input is refused as target whether pages are
    // appended or the file is replaced.
    const Status allowed = refusedPath(path, protectedPaths);
    if (!allowed.ok())
        return allowed;

    if (mayAppend && appendsAllowed && m_written) {
        // Read before the append, so that lastWrittenPages starts at the first page added.
        const int from = m_written->pages;
        if (appendNewPages(path, security).ok()) {
            m_lastWrittenFrom = from;
            return Status::success();
        }
    }
    // Anything else is a whole write, which takes the recorded file's place.
    m_written.reset();
    m_lastWrittenFrom = -1;
    m_passOwed = false;

    // From here on `user` and `owner` are the passwords really used, while `security` keeps what
    // was asked for.
    const PdfSecurity protection = withownerpassword(security);
    const QString &user = protection.userPassword;
    const QString &owner = protection.ownerPassword;
    const bool encrypt = !owner.isEmpty();

    BesideFile temporary(path);
    const Status opened = temporary.open();
    if (!opened.ok())
        return Status::failure(QStringLiteral("The file %1 cannot be created: %2").arg(path, opened.error()));

    // Copied streams are read while the writer runs, so the count is taken before it and compared
    // after it.
    const size_t warningsBefore = warningCount();
    const std::string version = wantedVersion();
    std::map<QPDFObjGen, int> numbers;
    int writeError = 0;
    try {
        QPDFWriter writer(*m_pdf);
        FileSink out(temporary.fd());
        writer.setOutputPipeline(&out);
        // Streams go out as they are: picture data is compressed once, when its page is made.
        writer.setDecodeLevel(qpdf_dl_none);
        writer.setCompressStreams(true);
        writer.setMinimumPDFVersion(version);
        if (encrypt) {
            // Of the permissions, just extraction and printing follow `security`; the others are
            // passed as allowed. The last argument has the metadata encrypted too.
            writer.setR6EncryptionParameters(user.toUtf8().constData(), owner.toUtf8().constData(), true,
                                             security.allowCopy, true, true, true, true,
                                             security.allowPrint ? qpdf_r3p_full : qpdf_r3p_none, true);
        }
        writer.write();
        out.finish(); // in case qpdf did not finish the pipeline
        writeError = out.error();
        // Where each object went, for pages appended later to refer to.
        for (QPDFObjectHandle object : m_pdf->getAllObjects()) {
            // The writer gives objects new numbers, and these are known once write() has run. An
            // object it left out has no positive number and is not recorded.
            const int number = writer.getRenumberedObjGen(object.getObjGen()).getObj();
            if (number > 0)
                numbers.emplace(object.getObjGen(), number);
        }
    } catch (const std::exception &e) {
        return Status::failure(
            QStringLiteral("The file %1 cannot be written: %2").arg(path, qpdfsupport::failuretext(e)));
    }
    // The sink keeps its error code instead of relying on an exception, so a write that ended
    // without one must still be asked.
    if (writeError != 0)
        return Status::failure(
            QStringLiteral("The file %1 cannot be written: %2").arg(path, temporary.fail(writeError).error()));
    if (warningCount() != warningsBefore)
        return Status::failure(
            QStringLiteral("The file %1 cannot be written: the pages to copy cannot be read in full").arg(path));
    const Status finished = temporary.finish();
    if (!finished.ok())
        return Status::failure(QStringLiteral("The file %1 cannot be written: %2").arg(path, finished.error()));

    const char *written = temporary.temporarypath().constData();
    // Checked under its temporary name, before commit, so a file that fails leaves the target
    // alone.
    const Status verified = verifywritten(written, pageCount(), user, owner, security);
    if (!verified.ok())
        return verified;
    auto facts = std::make_unique<pdfappend::WrittenFile>();
    const bool appendable = pdfappend::readwritten(written, owner, *facts);
    const Status replaced = temporary.commit();
    if (!replaced.ok())
        return Status::failure(QStringLiteral("The file %1 cannot be replaced: %2").arg(path, replaced.error()));
    facts->path = path;
    facts->userPassword = user;
    facts->ownerPassword = owner;
    // The password as asked for, possibly empty, not the random one: appendNewPages compares it
    // with the next request, and a random one would never match.
    facts->requestedOwner = security.ownerPassword;
    facts->allowCopy = security.allowCopy;
    facts->allowPrint = security.allowPrint;
    facts->pages = pageCount();
    facts->version = version;
    facts->numbers = std::move(numbers);
    m_lastWrittenFrom = 0;
    // Not being able to append later is no failure: the file is complete, m_written stays empty
    // and the next write is whole.
    if (appendable && numberedasread(*m_pdf, *facts) && pdfappend::recordfile(*facts))
        m_written = std::move(facts);
    return Status::success();
}

PdfSecurity withownerpassword(PdfSecurity security)
{
    if (security.ownerPassword.isEmpty() && !security.userPassword.isEmpty()) {
        // Six words of 32 bits are 24 bytes, which Base64 turns into 32 characters without
        // padding. The system generator is used because the password must not be predictable.
        quint32 words[6];
        QRandomGenerator::system()->fillRange(words);
        security.ownerPassword =
            QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(words), sizeof words).toBase64());
    }
    return security;
}

} // namespace sorrelin
