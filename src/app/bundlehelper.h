#pragma once

#include <QString>

namespace sorrelin {

class Dialogs;

// The key of the bundle's version in its property list.
inline const QString pappversion = QStringLiteral("CFBundleVersion");

// The folder of the program's resources (system/resources.h) and the property list in it.
QString bundlefolder();
void setbundlefolder(const QString &folder); // empty: the resources folder
QString bundleplist();

// The value after the line "<key>KEY</key>" (trimmed, any letter case) of the property list:
// the next line, trimmed, without its first 8 and last 9 characters (the lengths of "<string>"
// and "</string>", which are not checked); "Not Found" when the file or the key is missing or
// the value line is shorter than the two tags.
QString getplistinfo(const QString &key);
QString getbundleid();
// The maker's web page (the property list's "SorrelinWebPage"); empty when it has none.
QString makerwebpage();

// A question with "Yes" and "No"; true for "Yes".
bool messagedlg(Dialogs &dialogs, const QString &message);

} // namespace sorrelin
