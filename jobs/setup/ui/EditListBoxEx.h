// CEditListBoxEx: the program's editable list of strings. A caption and an
// item toolbar (new, delete, move up, move down) sit above the list; an
// item is edited in place (CEditListItem) after a double-click or the new
// button, with a browse button for lists of folders or files. The list
// holds at most m_nMaxItems entries (all ones: no limit): at the maximum a
// new entry is refused while an existing one can still be edited. Up on
// the first entry selects the last and Down on the last the first; Home,
// End and the page keys move nothing. Every selection the user makes (a
// click or an arrow) reaches the list's owner as WM_COMMAND with the list's
// id and LBN_SELCHANGE, lParam the list's handle.
//
// A list is used inside its holder (CHolderListBox), which makes the
// holder's parent the owner:
//
//   auto* holder = new CHolderListBox(dialog);
//   holder->Initialize(u"Folders: ");
//   CEditListBoxEx& list = holder->GetEditListBox();
//   list.SetListEditStyle(u"Folders: ", LBS_XT_CHOOSEDIR);
//   list.AddString(u"/home");
#pragma once

#include "platform/ui/Wnd.h"

#include <QPointer>
#include <QWidget>

#include <vector>

class CEditListBoxEx;
class QLabel;
class QLineEdit;
class QListWidget;
class QToolButton;

// Editing styles: plain text, a folder chosen with a browse button, a file
// chosen with one (the browse text is then the file dialog's filter); and a
// list without its toolbar.
constexpr UINT LBS_XT_DEFAULT = 0x0000;
constexpr UINT LBS_XT_CHOOSEDIR = 0x0001;
constexpr UINT LBS_XT_CHOOSEFILE = 0x0002;
constexpr UINT LBS_XT_NOTOOLBAR = 0x0008;

// The editor of one entry, over the entry's row. Enter or leaving it keeps
// the text; Escape drops it (and a new entry with it).
class CEditListItem : public QWidget
{
public:
    CEditListItem(CEditListBoxEx* pList, int row, bool bNewItem, UINT style,
                  const WString& browseTitle, const WString& browseFilter);
    ~CEditListItem() override;

    QLineEdit* GetEdit() const { return m_pEdit; }
    QToolButton* GetBrowseButton() const { return m_pBrowse; }
    int GetRow() const { return m_nRow; }
    bool IsNewItem() const { return m_bNewItem; }
    bool IsBrowsing() const { return m_bBrowsing; }

    // The browse button: the program's folder dialog ("Select Your
    // Directory", starting at the text when there is one) or file dialog.
    void ChooseDirectory();
    void ChooseFile();
    void Commit();
    void Cancel();

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    void Browse(int kind, const WString& title, const WString& filter);

    CEditListBoxEx* m_pList;
    int m_nRow;
    bool m_bNewItem;
    UINT m_nStyle;
    WString m_strTitle;
    WString m_strFilter;
    QLineEdit* m_pEdit = nullptr;
    QToolButton* m_pBrowse = nullptr;
    bool m_bBrowsing = false;
    bool m_bDone = false;
};

class CEditListBoxEx : public QWidget, public CWnd
{
    DECLARE_DYNAMIC(CEditListBoxEx)
public:
    explicit CEditListBoxEx(QWidget* pParent = nullptr);
    ~CEditListBoxEx() override;

    // The set-up: the owner becomes the parent window, and unless the list
    // has LBS_XT_NOTOOLBAR the toolbar shows the caption.
    void Initialize();
    void SetListEditStyle(const WString& browseTitle, UINT style);
    UINT GetListEditStyle() const { return m_nStyle; }
    // The file dialog's filter of a LBS_XT_CHOOSEFILE list.
    void SetBrowseFilter(const WString& filter) { m_strBrowseFilter = filter; }
    void EnableEditing(bool bEnable) { m_bEditEnabled = bEnable; }
    void SetOwner(CWnd* pOwner) { m_pOwner = pOwner; }
    CWnd* GetOwner() const { return m_pOwner; }

    // The entries.
    int GetCount() const;
    WString GetText(int row) const;
    std::vector<WString> GetStrings() const;
    int AddString(const WString& text);
    // Appends all of them at once (what a long list loads with).
    void AddStrings(const std::vector<WString>& texts);
    void SetText(int row, const WString& text);
    void DeleteString(int row);
    void ResetContent();
    int GetCurSel() const;
    void SetCurSel(int row);

    // Edits the selected entry, or a new one (which is refused at the
    // maximum; with no entry selected one is added when there is room).
    void EditItem(bool bNewItem);
    CEditListItem* GetEditor() const { return m_pEditor; }
    void MoveItem(int delta);
    void DeleteSelected();

    QListWidget* GetList() const { return m_pList; }
    QWidget* GetToolBar() const { return m_pToolBar; }

    WString m_strCaption = u"Images: ";
    UINT m_nMaxItems = 0xFFFFFFFF;

private:
    friend class CEditListItem;
    void NotifySelChange();
    void OnEditEnded(CEditListItem* pEditor, bool bKeep);

    QWidget* m_pToolBar = nullptr;
    QLabel* m_pCaption = nullptr;
    QListWidget* m_pList = nullptr;
    QPointer<CEditListItem> m_pEditor;
    CWnd* m_pOwner = nullptr;
    UINT m_nStyle = LBS_XT_DEFAULT;
    WString m_strBrowseTitle;
    WString m_strBrowseFilter;
    bool m_bEditEnabled = true;
};
