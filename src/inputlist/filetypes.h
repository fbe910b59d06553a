#pragma once

#include <QList>
#include <QString>

class QUrl;

namespace sorrelin {

// One kind of file the list takes by drag and drop.
struct FileType
{
    QString Name;
    QString Extensions; // each with its leading full stop, joined by ";"
    QString MacType;
    QString MacCreator;
    QString MIMEType;
    bool Imported = true;
    QString ConformsTo;
    QString UTI;
};

// The named set of file types that is the file list's drop filter.
struct FileTypeSet
{
    FileType Jpeg;
    FileType Png;
    FileType ImageTiff;
    FileType SpecialFolder;
    QList<FileType> all; // in the order they were added

    // "image/jpeg;image/png;image/tiff;special/folder"
    static QString All();
};

// The set, filled on first use.
const FileTypeSet &FileTypes1();

// Whether a dragged item gets through to the list's drop handler: a local file (a "file:"
// address on this machine) that is a folder or whose name ends in a suffix of one of the
// set's types, any letter case. JPEG files also pass as ".jpeg" and ".jfif", and PDF files
// pass too, since the list takes both (the set itself names neither).
bool dropaccepts(const QUrl &url);

} // namespace sorrelin
