#include "examine.h"

#include "imaging/tiffreader.h"
#include "pdf/pdfdocument.h"
#include "statustext.h"
#include "system/inputfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>

namespace sorrelin {

InputKind inputkind(const QString &name)
{
    auto endsWith = [&name](QStringView suffix) { return name.endsWith(suffix, Qt::CaseInsensitive); };
    if (endsWith(u".tif") || endsWith(u".tiff"))
        return InputKind::Tiff;
    if (endsWith(u".pdf"))
        return InputKind::Pdf;
    if (endsWith(u".jpg") || endsWith(u".jpeg") || endsWith(u".jfif") || endsWith(u".png"))
        return InputKind::Image;
    return InputKind::Refused;
}

QStringList notutf8names(const QString &folder)
{
    QStringList names;
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray raw(entry->d_name);
        const QString name = QFile::decodeName(raw);
        // A decoded name that names a file after all is that file's, and listed already.
        if (QFile::encodeName(name) != raw && !QFileInfo::exists(QDir(folder).filePath(name)))
            names << name;
    }
    ::closedir(dir);
    names.sort();
    return names;
}

QString initialrange(qint64 pageCount)
{
    return pageCount == 1 ? QStringLiteral("1") : QStringLiteral("1-") + QString::number(pageCount);
}

Examination examine(const QString &name, const QString &folder, Adder adder)
{
    Examination result;
    const InputKind kind = inputkind(name);
    if (kind == InputKind::Refused)
        return result;

    // The folder cell always ends in "/", like the Save In text.
    const QString folderCell = folder.endsWith(u'/') ? folder : folder + u'/';
    const QString path = QDir(folder).filePath(name);
    // A name that is not valid UTF-8 arrives here with replacement characters in place of
    // its bad bytes, and so names no file: it could never be opened, nor found again.
    if (path.contains(QChar::ReplacementCharacter) && !QFileInfo::exists(path)) {
        result.outcome = Examination::NotUtf8;
        result.statusLine = name.contains(QChar::ReplacementCharacter)
                                ? name + QStringLiteral(" cannot be added: its name is not valid UTF-8;"
                                                        " rename the file and add it again")
                                : name + QStringLiteral(" cannot be added: the name of its folder is not valid UTF-8;"
                                                        " rename the folder and add it again");
        return result;
    }
    if (isthereandnotregular(path)) {
        result.outcome = Examination::NotRegular;
        result.statusLine = name + QStringLiteral(" cannot be added: it is not a regular file");
        return result;
    }
    qint64 pages = 1;
    QString tag = kTagNotTiled.toString();

    if (kind == InputKind::Tiff) {
        // Whether the open succeeded is not consulted: a file libtiff cannot read has no images.
        TiffReader reader;
        reader.open(path);
        pages = reader.imageCount();
        if (reader.isTiled()) {
            pages = 1;
            tag = kTagTiled.toString();
        }
        if (pages == 0 && adder == Adder::AddFiles) {
            result.outcome = Examination::Skipped;
            return result;
        }
    } else if (kind == InputKind::Pdf) {
        const Result<std::shared_ptr<PdfDocument>> opened = PdfDocument::open(path);
        if (opened.kind() == FailureKind::Locked) {
            result.outcome = Examination::Locked;
            result.statusLine = name + QStringLiteral(" is a Password Locked PDF Document");
            return result;
        }
        // A file qpdf cannot read at all counts as a document without pages.
        pages = opened.ok() ? opened.value()->pageCount() : 0;
    }

    result.outcome = Examination::Added;
    result.row = ListRow{name, QString::number(pages), initialrange(pages), folderCell, tag};
    return result;
}

void applyexamination(const Examination &result, FileListModel &list,
                      const std::function<void(const QString &line)> &statusline)
{
    if (hasstatusline(result.outcome)) {
        if (statusline)
            statusline(result.statusLine);
    } else if (result.outcome == Examination::Added) {
        const ListRow &r = result.row;
        const int index = list.appendRow(r.name, r.pageCount, r.range, r.folder);
        list.setTag(index, r.tag);
    }
}

Examination::Outcome examinecandidate(const QString &name, const QString &folder, Adder adder, FileListModel &list,
                                      QString &statustext)
{
    const Examination result = examine(name, folder, adder);
    applyexamination(result, list, [&statustext](const QString &line) { prependline(statustext, line); });
    return result.outcome;
}

} // namespace sorrelin
