// The full-screen slide show over the pictures of a file panel.
//
// CVfsDoc carries the panel's window; CViewFullScreen draws the current
// picture with OpenGL, fitted (a small picture is enlarged to two edges) or
// at its natural size around the pressed point and dragged, mirrored or
// turned, in colour or one of seven grey renderings (a fragment shader).
// Keys and the wheel step at once through textures that CPrepareTexturesThread
// prepares ahead on a second, shared context over an offscreen surface; the
// worker reports each prepared slot with a posted message and never waits
// for the window, and the window never waits for it: both own the ring and
// the textures' names together.
//
// Without OpenGL (the offscreen platform) the view's creation fails and
// the frame closes; nothing else happens.
#pragma once

#include "app/ui/VarkelDocManager.h"
#include "console/protocol/IViewFileManagerCommands.h"
#include "platform/CommandIds.h"
#include "platform/ui/Document.h"
#include "platform/ui/View.h"

#include <memory>

class ShowGlWidget;
struct ShowShared;

// What the panel answers (its window's WM_NOTIFY codes).
constexpr UINT kNotifyListItemCount = 1226;
constexpr UINT kNotifyListItemPath = 1227;
constexpr UINT kNotifyListFocusedItem = 1228;

// The worker's reports.
constexpr UINT WM_SHOW_SLOT_READY = WM_USER + 50;
constexpr UINT WM_SHOW_RING_FILLED = WM_USER + 51;

class CVfsDoc : public CDocument, public IVfsSourceDocument
{
    DECLARE_DYNCREATE(CVfsDoc)
public:
    void SetSourceWindow(HWND window) override { m_hSourceWindow = window; }
    HWND GetSourceWindow() const { return m_hSourceWindow; }

private:
    HWND m_hSourceWindow = nullptr;
};

class CViewFullScreen : public CView, public IViewFileManagerCommands
{
    DECLARE_DYNCREATE(CViewFullScreen)
public:
    CViewFullScreen();
    ~CViewFullScreen() override;

    void OnInitialUpdate() override;
    WString GetFKeyLabel(int item, uint32_t modifiers) override;

    // Steps and state, as the keys reach them (tests drive them too).
    void Step(int delta);
    void ToggleSlideShow(int direction);
    bool IsSlideShowRunning() const { return m_bSlideShow; }
    int GetOrientation() const { return m_nOrientation; }
    int GetGreyMode() const { return m_nGreyMode; }
    int GetCurrentIndex() const;
    // The slot drawn last: the picture on screen is current.
    bool IsCurrentShown() const;
    QWidget* GetGlWidget() const;
    void Close();

    // Called by the GL widget.
    void HandleKey(QKeyEvent* e);
    void HandleMouse(QMouseEvent* e);
    void HandleWheel(QWheelEvent* e);
    void Paint();
    void Resize(int w, int h);
    bool InitializeGl();

protected:
    int OnCreate(LPCREATESTRUCT lpcs);
    void OnDestroy();
    void OnTimer(UINT_PTR nIDEvent);
    LRESULT OnSlotReady(WPARAM wParam, LPARAM lParam);
    LRESULT OnRingFilled(WPARAM wParam, LPARAM lParam);
    void OnForward();
    void OnBack();
    void OnSlideShow();
    void OnSlideShowBack();
    void OnGreyChange();
    void OnMirror();
    void OnMirrorBack();
    void resizeEvent(QResizeEvent* e) override;

    DECLARE_MESSAGE_MAP()

private:
    bool RefreshList(bool always);
    void SetTitleFromCurrent();
    void StartWorker();
    void StopWorker();
    bool DrawSlot(int slot, bool skipCheck);
    // The name of the slot's file and why it shows no picture, in the
    // middle of the view.
    void DrawRefusal(int slot);

    ShowGlWidget* m_pGl = nullptr;
    std::shared_ptr<ShowShared> m_pShared;
    std::vector<int> m_rowOfIndex; // the panel's row of each picture
    int m_nSkippedRows = 0;        // rows that are no pictures (folders)
    bool m_bSlideShow = false;
    bool m_bTextureReady = false;
    bool m_bPrefetch = true;
    int m_nLastDrawn = -1;
    int m_nOrientation = 0;
    int m_nGreyMode = 0;
    bool m_bNatural = false;
    bool m_bSavedNatural = false;
    bool m_bDragging = false;
    double m_pressX = 0, m_pressY = 0, m_mouseX = 0, m_mouseY = 0;
    int m_nWidth = 0, m_nHeight = 0;
};
