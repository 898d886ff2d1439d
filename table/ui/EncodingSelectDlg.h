// The modeless "Select Encoding" dialog: a tree of code pages by group, with
// "_All" last. Choosing a page re-decodes the target view at once; OK keeps
// the page, Cancel puts back the page the view had when the dialog was
// shown (or last confirmed), whether or not the tree lists it.
//
//   auto* dialog = new CEncodingSelectDlg(view);   // view: an IViewEncodingHandle
//   dialog->SetCurrentCodePage(viewPage);
//   dialog->show();
#pragma once

#include "mainframe/ui/NonModalDlgState.h"
#include "platform/ui/Dialog.h"
#include "viewers/ViewerCommandRules.h"

#include <cstdint>

class CPropertyTree;
class QPushButton;
class QTreeWidgetItem;

class CEncodingSelectDlg : public CDialog, public CNonModalDlgState
{
    DECLARE_DYNAMIC(CEncodingSelectDlg)
public:
    explicit CEncodingSelectDlg(QWidget* pParent = nullptr);

    // The view's page: selects its first item in the tree (opening its
    // group) and becomes the page Cancel goes back to.
    void SetCurrentCodePage(uint32_t codePage);
    uint32_t GetCurrentCodePage() const { return m_choice.GetCurrent(); }
    uint32_t GetRestoreCodePage() const { return m_choice.GetRestore(); }

    CPropertyTree* GetTree() const { return m_pTree; }
    // The first leaf of the page under the group (null: any group).
    QTreeWidgetItem* FindPageItem(uint32_t codePage, const WString& group = {}) const;
    // The page of a leaf (0 for a group).
    static uint32_t GetItemCodePage(const QTreeWidgetItem* pItem);

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void focusInEvent(QFocusEvent* pEvent) override;

private:
    void OnItemChosen(QTreeWidgetItem* pItem);
    void SelectPage(uint32_t codePage);
    void ApplyToTarget(uint32_t codePage);

    EncodingChoice m_choice;
    CPropertyTree* m_pTree = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
    bool m_bSelecting = false;
};
