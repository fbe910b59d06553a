#pragma once

#include "system/result.h"

#include <QList>
#include <QSet>
#include <QString>

#include <mutex>

namespace sorrelin {

// The PDF a split row writes: "<base>.PDF", or the first free "<base>_N.PDF" when that name is
// taken. The name is claimed at once by creating the file empty and exclusively, so the two
// workers never pick the same name and no existing file (an input above all) is overwritten.
struct ClaimedOutput
{
    QString name; // file name only
    QString path; // full path
};
Result<ClaimedOutput> claimpdfoutput(const QString &folder, const QString &baseName);

// The zeros that pad page numbers: one for each digit of the page list's last entry.
QString pagenumbermask(const QList<qint64> &pages);

// "<base> <number padded to the mask><extension>", or "<base><extension>" for one page.
QString pagefilename(const QString &baseName, qint64 page, const QString &mask, qsizetype pageCount,
                     const QString &extension);

// The page folders of one run (JPG and PNG output): each row gets a folder named after its
// input inside its output folder; a second row of the run with the same name and output
// folder gets the first free "<base>_N" instead of writing into the first row's folder.
// Shared by the run's workers.
class PageFolders
{
public:
    // The folder path for a row, created when missing (with its output folder, but no
    // further parents); fails when the name cannot be a folder ("", ".", "..", a name holding
    // "/") or the folder cannot be made. `created` tells whether this claim made the folder.
    Result<QString> claim(const QString &outputFolder, const QString &baseName, bool *created = nullptr);

private:
    std::mutex m_lock;
    QSet<QString> m_claimed;
};

} // namespace sorrelin
