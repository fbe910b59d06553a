/*
 * Opens a PDF through qpdf and answers questions about it, keeping qpdf's exceptions from the
 * caller. open() turns them into a failure result; on success the document holds one QPDF that the
 * other methods query. When such a query throws, they return false, zero, nothing or what they had
 * gathered so far. Pages are looked up afresh on each call, so changes made through the shared
 * QPDF show.
 */
#include "pdf/pdfdocument.h"

#include "pdf/qpdfsupport.h"
#include "system/inputfile.h"

#include <QFile>
#include <QStringList>

#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFLogger.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <stdexcept>

namespace sorrelin {

namespace {

// Reports failure by throwing, for open() to sort out. The `true` passed to qpdf hands it the
// stream to close; the name serves for its messages.
bool processFile(QPDF &qpdf, const QString &path, const QString &password)
{
    const QByteArray name = QFile::encodeName(path);
    const QByteArray pw = password.toUtf8();
    const Result<std::FILE *> file = openinputstream(path);
    if (!file.ok())
        throw std::runtime_error(QStringLiteral("The file cannot be read: %1").arg(file.error()).toStdString());
    qpdf.processFile(name.constData(), file.value(), true, password.isEmpty() ? nullptr : pw.constData());
    return true;
}

} // namespace

Result<std::shared_ptr<PdfDocument>> PdfDocument::open(const QString &path, const QString &password)
{
    using Opened = Result<std::shared_ptr<PdfDocument>>;
    if (!QFile::exists(path))
        return Opened::failure(QStringLiteral("The file does not exist"));
    auto qpdf = qpdfsupport::quietqpdf();
    try {
        processFile(*qpdf, path, password);
    } catch (const QPDFExc &e) {
        // This must be told apart from other qpdf errors, as the caller can then ask for a
        // password and try again.
        if (e.getErrorCode() == qpdf_e_password)
            return Opened::failure(QStringLiteral("The document needs a password"), FailureKind::Locked);
        return Opened::failure(QString::fromStdString(e.getMessageDetail()));
    } catch (const std::exception &e) {
        return Opened::failure(QString::fromUtf8(e.what()));
    }

    // The constructor is private, so std::make_shared cannot be used here.
    std::shared_ptr<PdfDocument> doc(new PdfDocument);
    doc->m_path = path;
    doc->m_qpdf = std::move(qpdf);
    try {
        // A file that opens with the empty user password needs none, whatever its owner password.
        doc->m_needsPassword = doc->m_qpdf->isEncrypted() && !password.isEmpty() && [&] {
            auto probe = qpdfsupport::quietqpdf();
            try {
                processFile(*probe, path, QString());
                return false;
            } catch (const QPDFExc &e) {
                return e.getErrorCode() == qpdf_e_password;
            }
        }();
    } catch (const std::exception &) {
        doc->m_needsPassword = true;
    }
    return Opened::success(std::move(doc));
}

bool PdfDocument::isEncrypted() const
{
    try {
        return m_qpdf->isEncrypted();
    } catch (const std::exception &) {
        return false;
    }
}

int PdfDocument::pageCount() const
{
    try {
        return static_cast<int>(m_qpdf->getAllPages().size());
    } catch (const std::exception &) {
        return 0;
    }
}

std::optional<QPDFPageObjectHelper> PdfDocument::page(int index) const
{
    try {
        const auto &pages = m_qpdf->getAllPages();
        if (index < 0 || static_cast<size_t>(index) >= pages.size())
            return std::nullopt;
        QPDFObjectHandle page = pages[static_cast<size_t>(index)];
        // qpdf lists every entry of /Kids, also one that is no dictionary (damaged, missing).
        if (!page.isDictionary())
            return std::nullopt;
        return QPDFPageObjectHelper(page);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

QMap<QString, QString> PdfDocument::info() const
{
    QMap<QString, QString> out;
    try {
        QPDFObjectHandle info = m_qpdf->getTrailer().getKey("/Info");
        if (!info.isDictionary())
            return out;
        for (const auto &key : info.getKeys()) {
            QPDFObjectHandle value = info.getKey(key);
            // Values that are not strings, such as the name in /Trapped, are left out. substr(1)
            // drops the slash, so "/Title" becomes "Title".
            if (value.isString())
                out.insert(QString::fromStdString(key.substr(1)), QString::fromStdString(value.getUTF8Value()));
        }
    } catch (const std::exception &) {
    }
    return out;
}

QStringList PdfDocument::takeWarnings()
{
    QStringList out;
    try {
        for (const auto &w : m_qpdf->getWarnings())
            out << QString::fromStdString(w.what());
    } catch (const std::exception &) {
    }
    return out;
}

} // namespace sorrelin
