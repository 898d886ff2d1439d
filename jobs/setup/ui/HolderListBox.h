// The holders of the editable lists: a plain child window that holds one
// CEditListBoxEx (id 1001) filling it, caption and toolbar on top. The
// list's owner, which hears its LBN_SELCHANGE, is the holder's parent.
// CHolderListBoxEx is the same holder on the button-face background the
// parameter dialogs' pages have (Qt paints double-buffered already).
//
//   auto* holder = new CHolderListBoxEx(page);
//   if (holder->Initialize(u"Folders: ") == 0)
//       holder->GetEditListBox().AddString(u"/srv");
#pragma once

#include "jobs/setup/ui/EditListBoxEx.h"

class CHolderListBox : public QWidget, public CWnd
{
    DECLARE_DYNAMIC(CHolderListBox)
public:
    explicit CHolderListBox(QWidget* pParent = nullptr);
    ~CHolderListBox() override;

    // Sets the list up under the caption; 0, or -1 when it cannot be made.
    int Initialize(const WString& caption);
    CEditListBoxEx& GetEditListBox() { return *m_pList; }

private:
    CEditListBoxEx* m_pList;
};

class CHolderListBoxEx : public CHolderListBox
{
    DECLARE_DYNAMIC(CHolderListBoxEx)
public:
    explicit CHolderListBoxEx(QWidget* pParent = nullptr);
};
