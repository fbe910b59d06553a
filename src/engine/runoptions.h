#pragma once

#include "version.h"

#include <QString>

namespace sorrelin {

// The output file format of a run; `Other` (a format text that names none) writes no file.
enum class OutputFormat { Pdf, Jpg, Png, Other };

// The resize modes of a run.
enum class ResizeMode { None, Percentage, PageSize };

// The option set a run works with, captured from the stored options when the run starts and
// only read while it goes on. The popup texts that every page or write would compare (format,
// resize mode, compression level) become values once, at capture.
struct RunOptions
{
    QString pauthor;
    QString psubject;
    QString ptitle;
    QString mdotsperinch;
    QString metitle = QString::fromLatin1(kProductName);
    QString ppquality;
    QString mpagesize;
    ResizeMode mresizeby = ResizeMode::None;
    QString mresizeto;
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
