// The views of CListCtrl4Base: the table of the details view and the item
// view of the list, icon and tile views, both handing their keys, mouse,
// wheel and scrolling to the list, and the delegate that draws their cells
// through the list.
#pragma once

#include "filemanager/lists/ListCtrlCore.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QListView>
#include <QStyledItemDelegate>
#include <QTableView>

class CListCtrl4Base;

// What the list asks of either view: where the view's own handling of a key
// would move the focus from a row.
class IListView
{
public:
    // -1 when the key is no move or the view did not move.
    virtual int ViewMove(ListKey key, Qt::KeyboardModifiers modifiers, int fromRow,
                         int logicalColumn) = 0;

protected:
    ~IListView() = default;
};

template <class Base> class CListViewT : public Base, public IListView
{
public:
    explicit CListViewT(CListCtrl4Base* list);

    int ViewMove(ListKey key, Qt::KeyboardModifiers modifiers, int fromRow,
                 int logicalColumn) override;

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    bool focusNextPrevChild(bool next) override { return false; }

    CListCtrl4Base* m_pList;
};

class CListTableView : public CListViewT<QTableView>
{
public:
    using CListViewT::CListViewT;
};

class CListItemView : public CListViewT<QListView>
{
public:
    using CListViewT::CListViewT;
};

class CListDelegate : public QStyledItemDelegate
{
public:
    explicit CListDelegate(CListCtrl4Base* list);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    CListCtrl4Base* m_pList;
};
