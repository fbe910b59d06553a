#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QVector>

namespace sorrelin {

inline constexpr QStringView kTagTiled = u"tiled~yes";
inline constexpr QStringView kTagNotTiled = u"tiled~no";

// One input file: four text cells and the row tag.
struct ListRow
{
    QString name;      // cell 0: the file's name
    QString pageCount; // cell 1: decimal page count
    QString range;     // cell 2: page range text
    QString folder;    // cell 3: POSIX path of the folder holding the file, ending in "/" (not shown)
    QString tag;       // "tiled~yes" or "tiled~no"

    QString cell(int column) const;
    // The file the row names: `name` inside `folder`.
    QString filePath() const;
    bool operator==(const ListRow &) const = default;
};

// The rows of the file list, in list order. The window's list control shows it; the
// conversion core reads it only through the job table's snapshot.
class FileListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { NameColumn = 0, PagesColumn = 1, RangeColumn = 2, FolderColumn = 3 };
    static constexpr int kColumnCount = 4;
    static constexpr int TagRole = Qt::UserRole + 1;

    explicit FileListModel(QObject *parent = nullptr);

    // Appends a row with an empty tag; returns its index.
    int appendRow(const QString &name, const QString &pageCount, const QString &range, const QString &folder);
    int count() const { return int(m_rows.size()); }
    const ListRow &row(int index) const { return m_rows.at(index); }
    const QVector<ListRow> &rows() const { return m_rows; }

    QString cell(int row, int column) const;
    void setCell(int row, int column, const QString &text);
    QString tag(int row) const;
    void setTag(int row, const QString &tag);
    void removeAt(int row);
    void clear();

    // The file-name column sorts by the number each name starts with (`leadingnumber`), the
    // others by their text. A stable sort: rows that compare equal keep their list order in either direction.
    // Persistent indexes (a view's selection among them) follow their rows.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    bool valid(int row, int column) const;

    QVector<ListRow> m_rows;
};

} // namespace sorrelin
