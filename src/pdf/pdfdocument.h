#pragma once

#include "system/result.h"

#include <QMap>
#include <QString>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <memory>
#include <optional>

namespace sorrelin {

// A PDF document opened through qpdf.
class PdfDocument
{
public:
    // Opens `path`; `password` may be the user or the owner password. Never throws. A failure
    // is Locked when the file needs an open (user) password and none or the wrong one was
    // given; any other failure means it is not readable as a PDF (missing, damaged beyond
    // repair, not a PDF). qpdf's own warnings are kept, never printed.
    static Result<std::shared_ptr<PdfDocument>> open(const QString &path, const QString &password = QString());

    // Whether the file is encrypted at all (also when it opened without a password).
    bool isEncrypted() const;
    // Whether opening this file needs a password: false for files that open with the empty
    // user password, even when an owner password restricts them.
    bool needsPassword() const { return m_needsPassword; }

    // Number of pages; 0 when the page tree cannot be read.
    int pageCount() const;
    // The page at `index` (from 0), or nothing when out of range or unreadable (an entry of
    // the page tree that is no dictionary). usablepdfpage also checks its media box.
    std::optional<QPDFPageObjectHelper> page(int index) const;

    // The document information dictionary as text (keys without the leading slash).
    QMap<QString, QString> info() const;

    const QString &path() const { return m_path; }
    // Warnings qpdf collected while reading (a repaired cross-reference table, for example);
    // taking them clears the list.
    QStringList takeWarnings();

    // The qpdf document, for the tools that write or copy pages. It stays valid while this
    // object or any copy of the pointer lives; pages copied from it read it lazily.
    const std::shared_ptr<QPDF> &qpdf() const { return m_qpdf; }

private:
    PdfDocument() = default;

    QString m_path;
    std::shared_ptr<QPDF> m_qpdf;
    bool m_needsPassword = false;
};

} // namespace sorrelin
