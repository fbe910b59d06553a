/*
 * Builds a tab for a given bar, rejecting a null owner before any field is assigned; Bounds and
 * CloseIconBounds stay empty until a renderer sets them.
 */
#include "widgets/tabbar/tabbaritem.h"

#include "widgets/tabbar/tabbar.h"
#include "widgets/tabbar/tabbarexceptions.h"

namespace sorrelin {

TabBarItem::TabBarItem(TabBar *owner, const QString &caption, const QPixmap &icon, const QVariant &tag, bool closable,
                       bool enabled)
{
    if (!owner)
        throw InvalidArgumentException(QStringLiteral("Tab bar items must have a non-Nil owner."));
    SetOwner(owner);
    Caption = caption;
    Icon = icon;
    Tag = tag;
    Closable = closable;
    Enabled = enabled;
}

} // namespace sorrelin
