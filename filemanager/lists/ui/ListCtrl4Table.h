// CListCtrl4Table: the list of the table editor's view. Its model is a
// CDataDisplay4Table, its rows are the table's rows, and it works by cells
// (a current column is always set) that are edited in place. Insert adds a
// row instead of marking one, and the right button opens the row menu
// (menu 383), whose commands go to the list's parent, the table view.
//
// Cell texts are stored as the ANSI characters of the file's bytes; the
// list shows them read in its own code page and stores typed text back the
// same way, so an 8-bit file keeps its bytes through an edit.
#pragma once

#include "filemanager/lists/ui/ListCtrl4Base.h"
#include "platform/CommandIds.h"
#include "mainframe/commands/MenuResource.h"

#include <QPointer>

class QMenu;

constexpr UINT IDR_MENU_TABLE_LIST = 383;

class CListCtrl4Table : public CListCtrl4Base
{
public:
    explicit CListCtrl4Table(QWidget* parent = nullptr, Clock clock = Clock());

    // The row menu as data; registered under IDR_MENU_TABLE_LIST by
    // RegisterTableListMenu (once, at start-up or before the first list).
    static MenuTree BuildTableListMenu();
    static void RegisterTableListMenu();

    // The row menu while open.
    QMenu* GetContextMenu() const { return m_pContextMenu; }

    WString ModelToDisplayText(const WString& text) override;
    WString DisplayToModelText(const WString& text) override;
    uint32_t GetDeleteCommandId() override { return ID_EDIT_DELETE; }
    uint32_t GetInsertCommandId() override { return ID_TOOLS_TABLE_INSERT_ROW; }
    // Cells take edits only while the model does (not while the rest of
    // its file is still being read, nor after that read failed).
    bool IsEditable() override;

protected:
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    QPointer<QMenu> m_pContextMenu;
};
