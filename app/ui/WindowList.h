// CWindowList: the "Arrange Windows" dialog of the main window (F12). It
// lists the visible windows of the main window's tabs with their icons and
// titles, in the collation of the interface language, and lets the user
// activate one, save or close several, or cascade, tile or minimise them.
//
// The tabbed view keeps its windows maximised: Cascade, the two Tile
// buttons and Minimize switch the main window's area to separate windows
// first. Save and Close skip windows that closed meanwhile.
//
//   CWindowList dlg(mainFrame);
//   dlg.DoModal();
#pragma once

#include "platform/WinTypes.h"
#include "platform/ui/Dialog.h"

#include <QPointer>

#include <vector>

class CMDIChildWnd;
class CMDIFrameWnd;
class QListWidget;
class QListWidgetItem;
class QMdiArea;
class QPushButton;

class CWindowList : public CDialog
{
    DECLARE_DYNAMIC(CWindowList)
public:
    explicit CWindowList(CMDIFrameWnd* pFrame, QWidget* pParent = nullptr);

    enum
    {
        IDC_LIST = 1021,
        IDC_ACTIVATE = 1022,
        IDC_SAVE = 1023,
        IDC_CLOSE = 1024,
        IDC_CASCADE = 1025,
        IDC_TILE_HORZ = 1026,
        IDC_TILE_VERT = 1027,
        IDC_MINIMIZE = 1028,
    };

    QListWidget* GetList() const { return m_pList; }
    QPushButton* GetButton(int id) const;

    // A window's title: its caption, else its document's title.
    virtual WString GetWindowTitle(CMDIChildWnd* pChild);
    virtual void AddWindow(CMDIChildWnd* pChild);
    virtual void UpdateButtons();
    virtual void FillList();
    virtual void SelectActiveWindow();

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    CMDIChildWnd* ChildOf(const QListWidgetItem* item) const;
    std::vector<CMDIChildWnd*> SelectedWindows() const;
    std::vector<CMDIChildWnd*> ListedWindows() const;
    // The listed (or only the selected) windows that are still open, in
    // list order.
    std::vector<CMDIChildWnd*> LiveWindows(bool selectedOnly) const;
    // Takes out the rows of windows closed meanwhile.
    void DropGoneRows();
    void ActivateCaretWindow(bool close);
    void OnSave();
    void OnCloseWindows();
    // 0 cascade, 1 one above the other, 2 side by side.
    void Arrange(int how);
    void OnMinimize();
    void Refill();

    QPointer<CMDIFrameWnd> m_pFrame;
    QListWidget* m_pList = nullptr;
};

// Lays the area's windows that are not minimised out: one above the other
// (`horizontal`) or side by side, in the order given.
void TileMdiWindows(QMdiArea* area, const std::vector<CMDIChildWnd*>& order, bool horizontal);
// Lays the area's windows that are not minimised out in a cascade, in the
// order given, each large enough to work in.
void CascadeMdiWindows(QMdiArea* area, const std::vector<CMDIChildWnd*>& order);
