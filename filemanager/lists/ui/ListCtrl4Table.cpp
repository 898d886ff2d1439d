/*
 * Specialises the list for editable tables. Whether cells can be edited is up to the bound model,
 * and cell text is recoded with the list's code page on its way to the screen and back. The
 * right-click menu is registered once under a resource id and built from it at each click; a
 * chosen entry goes to the parent window as WM_COMMAND, so no command is carried out here.
 */
#include "filemanager/lists/ui/ListCtrl4Table.h"

#include "base/LogManager.h"
#include "jobs/model/DataDisplay4Base.h"
#include "mainframe/ui/MenuBuilder.h"
#include "table/TableCodePage.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>

CListCtrl4Table::CListCtrl4Table(QWidget* parent, Clock clock)
    : CListCtrl4Base(parent, std::move(clock))
{
    m_nCurrentColumn = 0;
    GetHeader()->m_bAddColumnMenu = true;
}

MenuTree CListCtrl4Table::BuildTableListMenu()
{
    // The part after \t is the key hint shown beside an entry; no shortcut is bound here.
    return {MenuPopup(
        u"Table",
        {MenuCommand(ID_EDIT_CUT, u"Cu&t\tCtrl+X"), MenuCommand(ID_EDIT_COPY, u"&Copy\tCtrl+C"),
         MenuCommand(ID_EDIT_PASTE, u"&Paste\tCtrl+V"), MenuSeparator(),
         MenuCommand(ID_TOOLS_TABLE_ADD_ROW, u"Add Row\tCtrl+'+'"),
         MenuCommand(ID_TOOLS_TABLE_INSERT_ROW, u"Insert Row\tInsert"),
         MenuCommand(ID_TOOLS_TABLE_EDIT_ROW, u"Edit Row\tEnter"),
         MenuCommand(ID_TOOLS_TABLE_DELETE_SELECTED, u"Delete Selected\tDelete"), MenuSeparator(),
         MenuPopup(u"Extern", {MenuCommand(ID_TABLE_GENERATE_CODE, u"Generate Code"),
                               MenuCommand(ID_TABLE_SEND_EMAIL, u"Send Email")}),
         MenuSeparator(), MenuCommand(ID_TOOLS_TABLE_ROW_DELIMITERS, u"Row Delimiters")})};
}

void CListCtrl4Table::RegisterTableListMenu()
{
    // Repeated calls are harmless: a menu already registered under this id is kept.
    if (!FindMenuResource(IDR_MENU_TABLE_LIST))
        RegisterMenuResource(IDR_MENU_TABLE_LIST, BuildTableListMenu());
}

bool CListCtrl4Table::IsEditable()
{
    CDataDisplay4Base* model = GetDataDisplay();
    // With no model bound the list is read-only, unlike the base, which returns true.
    return model && model->IsEditable();
}

WString CListCtrl4Table::ModelToDisplayText(const WString& text)
{
    return RecodeText(text, GetCodePage());
}

WString CListCtrl4Table::DisplayToModelText(const WString& text)
{
    // Must use the same code page as ModelToDisplayText, or an edited cell would not convert back
    // to the model's encoding.
    return UnrecodeText(text, GetCodePage());
}

void CListCtrl4Table::contextMenuEvent(QContextMenuEvent* e)
{
    // The right click leaves the selection and the focus as they are.
    e->accept();
    if (m_pContextMenu)
        m_pContextMenu->close();
    // popup() returns at once, so an entry can fire much later; this pointer turns null if the
    // list is destroyed first.
    QPointer<QWidget> self(this);
    m_pContextMenu =
        CreatePopupMenu(IDR_MENU_TABLE_LIST, 0, this,
                        [this, self](UINT nID, const WString& text, QMenu* pMenu)
                        {
                            auto* action = new QAction(QString::fromStdU16String(text), pMenu);
                            QObject::connect(action, &QAction::triggered, pMenu,
                                             [this, self, nID]
                                             {
                                                 if (!self)
                                                     return;
                                                 // Sent synchronously; without a parent the choice is
                                                 // dropped.
                                                 if (CWnd* parent = GetParent())
                                                     parent->SendMessage(WM_COMMAND, nID);
                                             });
                            return action;
                        });
    if (!m_pContextMenu)
    {
        ReportAssertion(u"pMenu", u"ListCtrl4Table", __LINE__);
        return;
    }
    m_pContextMenu->setAttribute(Qt::WA_DeleteOnClose);
    m_pContextMenu->popup(e->globalPos());
}
