// CViewFindFile: the view of the "Find Files" pane. It hosts the
// find dialog (run-time class "CFindFileDlg") as its child, at least as
// large as the dialog's minimum size and scrolled when the pane is smaller.
// F3 presses the dialog's Find button; Esc gives the main window the focus.
// File > Results > Save Paths As saves the found files' paths while the
// results list has the focus.
// Without the dialog class the view stays empty (black).
#pragma once

#include "platform/CommandIds.h"
#include "platform/ui/View.h"

#include <QPointer>

class IPaneResultsPaths;
class QScrollArea;

class CViewFindFile : public CView
{
    DECLARE_DYNCREATE(CViewFindFile)
public:
    CViewFindFile();
    ~CViewFindFile() override;

    // The hosted dialog's window, or null.
    CWnd* GetDialog() const;
    QScrollArea* GetScrollArea() const { return m_pScroll; }

    void OnInitialUpdate() override;
    // Wide enough for the dialog without scrolling sideways (a pane opens
    // at this width unless the user made it another).
    QSize sizeHint() const override;

    // The run-time class the view hosts; tests name one of their own.
    static const char* s_pszDialogClass;

protected:
    int OnCreate(LPCREATESTRUCT lpcs);
    void OnFind();
    void OnUpdateFind(CCmdUI* pCmdUI);
    // Handled only while the dialog's results list has the focus.
    bool OnSavePaths(UINT nID);
    void OnUpdateSavePaths(CCmdUI* pCmdUI);
    IPaneResultsPaths* FocusedResults() const;

    void paintEvent(QPaintEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;
    void focusInEvent(QFocusEvent* pEvent) override;
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

    DECLARE_MESSAGE_MAP()

private:
    void LayoutDialog();

    QScrollArea* m_pScroll = nullptr;
    CWnd* m_pDialog = nullptr;
    QPointer<QWidget> m_pDialogWidget;
};
