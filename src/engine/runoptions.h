#pragma once

#include "version.h"

#include <QSize>
#include <QString>

#include <optional>

namespace sorrelin {

// The output file format of a run; `Other` (a format text that names none) writes no file.
enum class OutputFormat { Pdf, Jpg, Png, Other };

// The resize modes of a run.
enum class ResizeMode { None, Percentage, PageSize };

// The option set a run works with, captured from the stored options when the run starts and
// only read while it goes on. The popup texts that every page or write would compare (format,
// resize mode, page size, percentage, quality, compression level, dots per inch) become values once, at capture.
struct RunOptions
{
    QString pauthor;
    QString psubject;
    QString ptitle;
    QString mdotsperinch;              // the text, as the JPEG stamp gives it
    std::optional<qint64> mresolution; // the same as a positive whole number, or nothing
    QString metitle = QString::fromLatin1(kProductName);
    int ppquality = 0;              // the JPEG quality
    std::optional<QSize> mpagesize; // the named page size; nothing for "As Is"
    ResizeMode mresizeby = ResizeMode::None;
    double mresizeto = 0; // the percentage
    OutputFormat imageformat = OutputFormat::Pdf;
    bool mallowcopy = false;
    bool mallowprinting = false;
    QString mpdffullpassword;
    QString mpdfpassword;
    int mpdfcompressionlevel = 2; // 1 .. 9
    int mpdfversionnumber = 4;
    QString msavein;     // split road: the output folder text, untrimmed
    QString tfilename;   // merge road: the merged file's folder
    QString newfilename; // merge road: the merged file's name
};

} // namespace sorrelin
