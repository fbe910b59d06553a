/*
 * Builds the fixed table of file types and tests dragged items against it. makeset fills one
 * FileTypeSet, FileTypes1 holds it until the program ends, and dropaccepts narrows a URL down step
 * by step: scheme, host, local path, folder, then suffix. File contents are not read, so for
 * anything but a folder the name decides.
 */
#include "inputlist/filetypes.h"

#include <QFileInfo>
#include <QUrl>

namespace sorrelin {

namespace {

FileType imagetype(const char *name, const char *extensions, const char *macType, const char *macCreator,
                   const char *uti)
{
    FileType type;
    type.Name = QLatin1String(name);
    type.Extensions = QLatin1String(extensions);
    type.MacType = QLatin1String(macType);
    type.MacCreator = QLatin1String(macCreator);
    type.UTI = QLatin1String(uti);
    return type;
}

FileTypeSet makeset()
{
    FileTypeSet set;
    set.Jpeg = imagetype("image/jpeg", ".jpg", "JPEG", "prvw", "public.jpeg");
    // The list stores a copy, so a type must be complete before it is appended.
    set.all << set.Jpeg;
    set.Png = imagetype("image/png", ".png", "PNGf", "ogle", "public.png");
    set.all << set.Png;
    set.ImageTiff = imagetype("image/tiff", ".tif;.tiff", "TIFF", "????", "public.tiff");
    set.all << set.ImageTiff;
    // With no extensions, this entry matches no name in dropaccepts; folders get through by the
    // isDir test there.
    set.SpecialFolder = imagetype("special/folder", "", "fold", "MACS", "");
    set.all << set.SpecialFolder;
    return set;
}

// Suffixes the drop handler takes that the set does not spell out: the JPEG type's other
// names, and PDF documents.
const QStringList kAlsoAccepted = {QStringLiteral(".jpeg"), QStringLiteral(".jfif"), QStringLiteral(".pdf")};

bool endsinsuffix(const QString &name, const QStringList &suffixes)
{
    for (const QString &suffix : suffixes)
        if (!suffix.isEmpty() && name.endsWith(suffix, Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace

QString FileTypeSet::All()
{
    return QStringLiteral("image/jpeg;image/png;image/tiff;special/folder");
}

const FileTypeSet &FileTypes1()
{
    static const FileTypeSet set = makeset();
    return set;
}

bool dropaccepts(const QUrl &url)
{
    // Only a file of this machine: no other scheme, no file on another host.
    if (!url.isValid() || url.scheme() != u"file")
        return false;
    if (!url.host().isEmpty() && url.host().compare(u"localhost", Qt::CaseInsensitive) != 0)
        return false;
    const QString path = url.toLocalFile();
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    if (info.isDir())
        return true;
    const QString name = info.fileName();
    // ".tif;.tiff" is split into two suffixes, so "Scan.TIFF" fails the first and matches the
    // second.
    for (const FileType &type : FileTypes1().all)
        if (endsinsuffix(name, type.Extensions.split(u';', Qt::SkipEmptyParts)))
            return true;
    return endsinsuffix(name, kAlsoAccepted);
}

} // namespace sorrelin
