// Clicks a tree's item as a user would: its group opened, the item scrolled
// into sight, a left click on its row, and the events the click starts run.
#pragma once

#include <QApplication>
#include <QTest>
#include <QTreeWidget>

// False when there is no item to click.
inline bool ClickTreeItem(QTreeWidget* tree, QTreeWidgetItem* item)
{
    if (!tree || !item)
        return false;
    if (item->parent())
        item->parent()->setExpanded(true);
    tree->scrollToItem(item);
    QApplication::processEvents();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    return true;
}
