#include "loadinputs.h"

#include <QDir>
#include <QFileInfo>

namespace sorrelin {

namespace {

class Load
{
public:
    Load(Adder adder, FileListModel &list, const LoadProgress &progress)
        : m_adder(adder), m_list(list), m_progress(progress)
    {
    }

    void report(LoadStep step) const
    {
        if (m_progress.step)
            m_progress.step(step);
    }

    // Examines a candidate that passed the name test; true when it got a row.
    bool examined(const QString &name, const QString &folder) const
    {
        try {
            const Examination result = examine(name, folder, m_adder);
            applyexamination(result, m_list, m_progress.statusline);
            return result.outcome == Examination::Added;
        } catch (...) {
            return false; // an unreadable candidate is skipped without a message
        }
    }

    // The candidate numbered `n` passed the name test. A drop leaves the count to its caller.
    void candidate(int n, const QString &name, const QString &folder) const
    {
        if (!examined(name, folder))
            return;
        if (n % 30 == 0)
            report(LoadStep::EveryThirtieth);
        if (m_adder != Adder::Drop)
            report(LoadStep::Counted);
    }

private:
    Adder m_adder;
    FileListModel &m_list;
    const LoadProgress &m_progress;
};

bool refused(const QString &name)
{
    return inputkind(name) == InputKind::Refused;
}

} // namespace

LoadResult loadinputs(Adder adder, const QStringList &paths, FileListModel &list, const LoadProgress &progress)
{
    const Load load(adder, list, progress);
    const int before = list.count();
    LoadResult result;
    int n = 0;
    if (adder == Adder::AddFolder) {
        for (const QString &path : paths) {
            const QString folder = QDir(path).absolutePath();
            const QFileInfoList items = QDir(folder).entryInfoList(
                QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
            for (const QFileInfo &item : items) {
                ++n;
                // A link stands for what it points to, with that item's own name and folder.
                const QFileInfo target = item.isSymLink() ? QFileInfo(item.canonicalFilePath()) : item;
                if (n % 20 == 0)
                    load.report(LoadStep::EveryTwentieth);
                if (!target.exists() || target.isDir() || refused(target.fileName())) {
                    load.report(LoadStep::Counted);
                    continue;
                }
                load.candidate(n, target.fileName(), target.absolutePath());
            }
            // The listing above leaves out names that are not UTF-8: each gets its line instead.
            for (const QString &name : notutf8names(folder))
                if (!refused(name))
                    load.examined(name, folder);
        }
    } else {
        for (const QString &path : paths) {
            ++n;
            const QFileInfo info(path);
            const QString name = info.fileName();
            if (adder == Adder::Drop) {
                if (refused(name) || info.isDir())
                    continue;
            } else if (refused(name)) {
                load.report(LoadStep::Counted);
                continue;
            } else {
                result.lastfolder = info.absolutePath();
            }
            load.candidate(n, name, info.absolutePath());
        }
    }
    result.added = list.count() - before;
    return result;
}

QStringList droppedfiles(const QList<QUrl> &urls)
{
    QStringList files;
    for (const QUrl &url : urls) {
        if (!url.isLocalFile())
            break; // an item that carries no file ends the walk
        files << url.toLocalFile();
    }
    return files;
}

} // namespace sorrelin
