/*
 * Finds the program's resources folder and reads single values from its property list, line by
 * line as text rather than as parsed XML. Each lookup opens the file again, so a folder set
 * through setbundlefolder takes effect at the next call.
 */
#include "app/bundlehelper.h"

#include "mainwindow/bookmark.h"
#include "mainwindow/dialogs.h"
#include "system/resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

namespace sorrelin {

namespace {

QString g_bundleFolder;

} // namespace

QString bundlefolder()
{
    if (!g_bundleFolder.isEmpty())
        return g_bundleFolder;
    return resourcesfolder();
}

void setbundlefolder(const QString &folder)
{
    g_bundleFolder = folder;
}

QString bundleplist()
{
    return QDir(bundlefolder()).filePath(QStringLiteral("Info.plist"));
}

QString getplistinfo(const QString &key)
{
    QFile file(bundleplist());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return kNotFound;
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    const QString wanted = QStringLiteral("<key>") + key.trimmed() + QStringLiteral("</key>");
    QString line;
    while (in.readLineInto(&line)) {
        // The key must fill its line apart from outer spaces; a value on the same line prevents a
        // match. The first match decides the result.
        if (line.trimmed().compare(wanted, Qt::CaseInsensitive) != 0)
            continue;
        QString value;
        if (!in.readLineInto(&value))
            return kNotFound;
        value = value.trimmed();
        // The value sits between "<string>" and "</string>"; the tags are cut by their
        // lengths, not looked for. A line too short to hold both is no value.
        constexpr qsizetype open = 8;
        constexpr qsizetype close = 9;
        if (value.size() < open + close)
            return kNotFound;
        // "<string>4.4.5</string>" has 22 characters, so 22 - 8 - 9 = 5 are kept from position 8:
        // "4.4.5". A line of exactly 17 gives an empty value, not kNotFound.
        return value.mid(open, value.size() - open - close);
    }
    return kNotFound;
}

QString getbundleid()
{
    return getplistinfo(QStringLiteral("CFBundleIdentifier"));
}

QString makerwebpage()
{
    const QString page = getplistinfo(QStringLiteral("SorrelinWebPage"));
    // kNotFound is ordinary text, so it is turned into an empty string before a caller could take
    // it for an address.
    return page == kNotFound ? QString() : page;
}

bool messagedlg(Dialogs &dialogs, const QString &message)
{
    return dialogs.askYesNo(message.trimmed());
}

} // namespace sorrelin
