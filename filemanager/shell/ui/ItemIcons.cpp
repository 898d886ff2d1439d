/*
 * Turns the icon names and overlay bits a worker left in an ItemIcon into a QIcon, trying each
 * source only while the one before gave a null icon.
 */
#include "filemanager/shell/ui/ItemIcons.h"

#include <QFileIconProvider>
#include <QPainter>
#include <QPixmap>

QIcon LoadItemIcon(const ItemIcon& icon)
{
    QIcon base;
    if (!icon.strName.isEmpty())
        base = QIcon::fromTheme(icon.strName);
    if (base.isNull() && !icon.strGeneric.isEmpty())
        base = QIcon::fromTheme(icon.strGeneric);
    if (base.isNull())
    {
        QFileIconProvider provider;
        base = provider.icon(icon.strGeneric == QLatin1String("folder") ? QFileIconProvider::Folder
                                                                         : QFileIconProvider::File);
    }
    // The overlay number sits in nIndex from bit kOverlayShift up; with any value but kOverlayLink
    // the base icon goes back unchanged.
    if ((icon.nIndex >> kOverlayShift) != kOverlayLink)
        return base;
    QIcon linked;
    for (const int side : {kSmallIconSize, kLargeIconSize})
    {
        QPixmap pixmap = base.pixmap(side, side);
        if (pixmap.isNull())
            continue;
        const QIcon arrow = QIcon::fromTheme(QStringLiteral("emblem-symbolic-link"));
        if (!arrow.isNull())
        {
            QPainter painter(&pixmap);
            const int corner = side / 2;
            // A side of 32 gives a corner of 16, drawn at (0, 16): the lower left quarter.
            painter.drawPixmap(0, side - corner, arrow.pixmap(corner, corner));
        }
        linked.addPixmap(pixmap);
    }
    return linked.isNull() ? base : linked;
}
