#pragma once

#include "version.h"

#include <QString>

namespace sorrelin {

// The option set a run works with, captured from the stored options when the run starts and
// only read while it goes on.
struct RunOptions
{
    QString pauthor;
    QString psubject;
    QString ptitle;
    QString mdotsperinch;
    QString metitle = QString::fromLatin1(kProductName);
    QString ppquality;
    QString mpagesize;
    QString mresizeby;
    QString mresizeto;
    QString imageformat = QStringLiteral("PDF");
    bool mallowcopy = false;
    bool mallowprinting = false;
    QString mpdffullpassword;
    QString mpdfpassword;
    QString mpdfcompressionlevel;
    int mpdfversionnumber = 4;
    QString msavein;     // split road: the output folder text, untrimmed
    QString tfilename;   // merge road: the merged file's folder
    QString newfilename; // merge road: the merged file's name
};

} // namespace sorrelin
