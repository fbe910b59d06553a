#include "outputnames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace sorrelin {

Result<ClaimedOutput> claimpdfoutput(const QString &folder, const QString &baseName)
{
    const QDir dir(folder);
    if (!dir.exists())
        return Result<ClaimedOutput>::failure(QStringLiteral("The folder %1 does not exist").arg(folder));
    for (int n = 0; n < 100000; ++n) {
        const QString name = baseName + (n == 0 ? QString() : QStringLiteral("_%1").arg(n)) + QStringLiteral(".PDF");
        const QString path = dir.filePath(name);
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
            continue;
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return Result<ClaimedOutput>::success({name, path});
        if (QFileInfo::exists(path))
            continue; // the other worker took it in between
        return Result<ClaimedOutput>::failure(file.errorString());
    }
    return Result<ClaimedOutput>::failure(QStringLiteral("No free output name for %1").arg(baseName));
}

QString pagenumbermask(const QList<qint64> &pages)
{
    if (pages.isEmpty())
        return QString();
    // Only the last entry sets the width: a list ending in 120 gives "000", one ending in 9 gives
    // "0".
    const qint64 last = pages.back();
    return QString(QString::number(last < 0 ? -last : last).size(), u'0');
}

QString pagefilename(const QString &baseName, qint64 page, const QString &mask, qsizetype pageCount,
                     const QString &extension)
{
    if (pageCount <= 1)
        return baseName + extension;
    QString number = QString::number(page);
    // With the mask "000", page 7 becomes "007"; a number longer than the mask is kept whole.
    if (number.size() < mask.size())
        number.prepend(QString(mask.size() - number.size(), u'0'));
    return baseName + u' ' + number + extension;
}

Result<QString> PageFolders::claim(const QString &outputFolder, const QString &baseName, bool *created)
{
    if (created)
        *created = false;
    auto fail = [](const QString &why) { return Result<QString>::failure(why); };
    if (baseName.isEmpty() || baseName == u"." || baseName == u".." || baseName.contains(u'/'))
        return fail(QStringLiteral("\"%1\" cannot name a page folder").arg(baseName));

    QDir out(outputFolder);
    if (!out.exists() && !QDir().mkdir(outputFolder))
        return fail(QStringLiteral("The folder %1 cannot be created").arg(outputFolder));

    std::lock_guard guard(m_lock);
    for (int n = 0; n < 100000; ++n) {
        const QString name = n == 0 ? baseName : QStringLiteral("%1_%2").arg(baseName).arg(n);
        const QString path = QDir::cleanPath(out.absoluteFilePath(name));
        if (m_claimed.contains(path))
            continue;
        // The first row of a run may reuse a folder left by an earlier run; later rows of the
        // same name need one that does not exist yet.
        const bool exists = QFileInfo(path).isDir();
        if (n > 0 && QFileInfo::exists(path))
            continue;
        if (!exists && !out.mkdir(name)) {
            if (QFileInfo::exists(path))
                continue;
            return fail(QStringLiteral("The folder %1 cannot be created").arg(path));
        }
        if (!QFileInfo(path).isDir())
            continue;
        if (created)
            *created = !exists;
        m_claimed.insert(path);
        return Result<QString>::success(path + u'/');
    }
    return fail(QStringLiteral("No free page folder for %1").arg(baseName));
}

} // namespace sorrelin
