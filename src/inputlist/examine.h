#pragma once

#include "filelistmodel.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace sorrelin {

// Which command brings the candidate: a TIFF file without images is skipped by the
// add-files command only.
enum class Adder { AddFiles, AddFolder, Drop };

enum class InputKind { Refused, Tiff, Pdf, Image };

// The kind of a candidate, by the end of its name alone, in any letter case.
InputKind inputkind(const QString &name);

struct Examination
{
    enum Outcome { RefusedByName, Skipped, Locked, NotUtf8, NotRegular, Added };
    Outcome outcome = RefusedByName;
    ListRow row;        // the row to append (Added)
    QString statusLine; // the line for the top of the status text (Locked, NotUtf8, NotRegular)
};

// Examines the candidate `name` in the folder `folder` (a POSIX path; the row's folder cell
// gets it with a trailing "/"): its kind, page count, initial page range and row tag. TIFF and PDF files are opened;
// JPEG and PNG files are not. A FIFO, a device or a folder is refused with its line, and never opened.
Examination examine(const QString &name, const QString &folder, Adder adder);

// Applies an examination's outcome: appends the tagged row to `list` (Added), or hands the
// message of a refused file to `statusline` (Locked, NotUtf8, NotRegular).
void applyexamination(const Examination &result, FileListModel &list,
                      const std::function<void(const QString &line)> &statusline);

// Examines the candidate and applies the outcome: appends the tagged row to `list`, or puts
// the message of a refused file on top of `statustext`.
Examination::Outcome examinecandidate(const QString &name, const QString &folder, Adder adder, FileListModel &list,
                                      QString &statustext);

// The entries of `folder` whose names are not valid UTF-8, decoded with replacement characters,
// in name order. A folder listing leaves them out; the add-folder command examines them too,
// so that each gets its line rather than vanishing.
QStringList notutf8names(const QString &folder);

// Whether the outcome put a line on top of the status text.
inline bool hasstatusline(Examination::Outcome outcome)
{
    return outcome == Examination::Locked || outcome == Examination::NotUtf8 || outcome == Examination::NotRegular;
}

// The range text of a new row: "1" for one page, else "1-" and the count.
QString initialrange(qint64 pageCount);

} // namespace sorrelin
