// CFrame2Columns: the frame of the two-panel file manager and of two-panel
// result windows. A splitter holds one file panel per column, over the
// left and right documents of the window's two-panel document, and the
// keyboard drives it: Ctrl+Left/Right move the splitter in accelerating
// steps, Ctrl+F1/Ctrl+F2 show one panel across the window and back, Tab
// switches panels, Alt+F1/Alt+F2/Ctrl+Space open a panel's drive menu and
// Ctrl+F12 opens the focused item's folder in the other panel.
//
// The program makes it by run-time class name (document templates 0 and
// 1); the two-panel document reaches its column shares through
// IFrame2Columns.
#pragma once

#include "jobs/ui/PanelInterfaces.h"
#include "mainframe/children/SplitterSteps.h"
#include "platform/ui/MDIWnd.h"

#include <QPointer>
#include <QSplitter>

#include <functional>

class CDocSearchResults2In1;
class CView;
class CViewPicturesList;

// The splitter of the two columns. Each column keeps a weight: moving the
// splitter (by hand or by key) makes the weights follow the columns'
// proportions, and every layout, a resize of the window included,
// distributes the width by them, so a window made narrow and wide again
// keeps its proportions.
class CSplitterWndEx : public QSplitter
{
public:
    explicit CSplitterWndEx(QWidget* parent);

    // Adds a column that the widget fills (a column may be 0 wide whatever
    // the widget's own minimum).
    void AddColumn(QWidget* widget);
    // The column's widget becomes this one, in the same place and size;
    // the old one is handed back, out of the splitter (null: no column).
    QWidget* ReplaceColumn(int column, QWidget* widget);
    int GetColumnCount() const { return count(); }
    // 0 for a column that is not there.
    int GetColumnWidth(int column) const;
    // The columns take these widths and the weights follow them.
    void SetColumnWidths(int left, int right);
    // The width the columns share (the splitter's less its bar).
    int GetColumnsWidth() const;
    int GetBarWidth() const { return handleWidth(); }

    double* GetWeights() { return m_weights; }
    // Distributes the width by the weights.
    void LayoutByWeights();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void FollowProportions();

    double m_weights[2] = {0.5, 0.5};
};

class CFrame2Columns : public CMDIChildWnd, public IFrame2Columns
{
    DECLARE_DYNCREATE(CFrame2Columns)
public:
    CFrame2Columns();
    ~CFrame2Columns() override;

    // Executed commands pass through the function-key translation first;
    // update queries keep their id.
    bool OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    // IFrame2Columns: the splitter's weights (null before the client is
    // made) and a layout by them.
    double* GetPaneShares() override;
    void RelayoutSplitter() override;

    CSplitterWndEx* GetSplitter() const { return m_wndSplitter; }
    CDocSearchResults2In1* GetTwoPanelDocument() const { return m_pDoc2In1; }
    // The view of a column (0 left, 1 right), or null.
    CView* GetPane(int column) const;
    CViewPicturesList* GetPanel(int column) const;
    bool IsClientCreated() const { return m_bClientCreated; }
    // Whether a layout by the weights is running.
    bool IsInLayout() const { return m_bInLayout; }
    const double* GetSavedColumnWeights() const { return m_dSavedColumnWeight; }
    const CSplitterSteps& GetSteps() const { return m_steps; }

    // The clock the splitter steps read (milliseconds); frames made from
    // now on take it. Null restores the steady clock.
    static void SetStepClock(CSplitterSteps::Clock clock);
    // What opens a panel's drive menu: the panel it targets, the panel view
    // that had the focus (or null) and the no-preselect flag. Null restores
    // the default, the target panel's own drive-menu seam.
    using DrivesMenuHandler = std::function<void(CViewPicturesList* target,
                                                 CViewPicturesList* focused, bool noPreselect)>;
    static void SetDrivesMenuHandler(DrivesMenuHandler handler);

    // Commands (public for the tests and the main window).
    void OnMoveSplitterLeft();
    void OnMoveSplitterRight();
    void OnSwitchPanel();
    void OnToggleRightPanelOnly();
    void OnToggleLeftPanelOnly();
    void OnDrivesMenu();
    void OnDrivesMenuLeft();
    void OnDrivesMenuRight();
    void OnOpenFocusedFolderInOtherPanel();
    // The column of the active view shows the folder tree, or a file
    // panel again, over the same document.
    void OnShowFolderTree();
    void OnShowFileList();
    void OnUpdateShowFolderTree(CCmdUI* pCmdUI);
    void OnUpdateShowFileList(CCmdUI* pCmdUI);
    // Window > Split: the two panels share the window's width equally
    // (also after one of them was shown across the window).
    void OnWindowSplit();

protected:
    // Keys typed into a console belong to the console: no shortcut of the
    // window takes them.
    bool event(QEvent* pEvent) override;

protected:
    bool OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;
    void OnClose();
    void OnDestroy();
    void OnIgnoredCommand(UINT nID);

    DECLARE_MESSAGE_MAP()

private:
    void MoveSplitter(bool left);
    void TogglePanelOnly(int column);
    void ShowDrivesMenuFor(CView* preferred, CView* fallback);
    // The view becomes the active one and gets the focus.
    void Activate(CView* view);
    int PanelClientWidth(CView* view) const;
    // The active view's column gets a new view of the class; false when
    // the active view holds no column or the view could not be made.
    bool ReplaceActiveColumnView(const CRuntimeClass* viewClass);

    QPointer<CSplitterWndEx> m_wndSplitter;
    CDocSearchResults2In1* m_pDoc2In1 = nullptr;
    bool m_bClientCreated = false;
    bool m_bInLayout = false;
    CSplitterSteps m_steps;
    double m_dSavedColumnWeight[2] = {0.5, 0.5};
    QPointer<CView> m_pPanes[2];
};
