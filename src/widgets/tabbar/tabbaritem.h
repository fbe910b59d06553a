#pragma once

#include <QPixmap>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

namespace sorrelin {

class TabBar;

// One tab of a tab strip. Rectangles are in buffer coordinates and are set by the renderer.
class TabBarItem
{
public:
    // Throws InvalidArgumentException when owner is null.
    TabBarItem(TabBar *owner, const QString &caption, const QPixmap &icon, const QVariant &tag, bool closable,
               bool enabled);
    virtual ~TabBarItem() = default;

    // The owning bar, or null once it is gone; held weakly.
    TabBar *Owner() const { return m_owner.data(); }
    void SetOwner(TabBar *owner) { m_owner = owner; }

    std::optional<QRectF> Bounds;
    QString Caption;
    bool Closable = true;
    std::optional<QRectF> CloseIconBounds;
    bool Enabled = true;
    QPixmap Icon; // a null pixmap is no icon
    QVariant Tag;

private:
    QPointer<TabBar> m_owner;
};

using TabBarItemPtr = std::shared_ptr<TabBarItem>;

} // namespace sorrelin
