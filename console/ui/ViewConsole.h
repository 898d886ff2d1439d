// CViewConsole: a live shell inside the program. It starts a hidden console
// (ConsoleHandler) when its window is created, keeps a copy of the
// console's screen cells, paints them in the console's colours and font
// with a cursor of its own, keeps the console's size in step with the
// window, and sends keys, the wheel and mouse buttons to the console. The
// console follows the folders the program asks for, and the program
// follows the shell's `cd`.
//
// The monitor thread copies the cells and posts message 5120 (wParam 1:
// the size changed too, 2: a folder may have been published); everything
// else runs on the GUI thread.
#pragma once

#include "app/ui/PaneViewInterfaces.h"
#include "console/ConsoleFolderLogic.h"
#include "console/ConsoleHandler.h"
#include "console/protocol/IViewFileManagerCommands.h"
#include "platform/ui/View.h"

#include <QElapsedTimer>
#include <QFont>
#include <QImage>
#include <QRawFont>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class CCmdUI;
class Cursor;
class QScrollBar;

// The screen changed (posted by the monitor thread).
constexpr UINT WM_CONSOLE_CHANGED = 5120;

class CViewConsole : public CView,
                     public IViewFileManagerCommands,
                     public IConsolePaneView,
                     public IConsoleFolderView,
                     private IConsoleFolderChannel,
                     private IConsoleFolderFrame
{
    DECLARE_DYNCREATE(CViewConsole)
public:
    CViewConsole();
    ~CViewConsole() override;

    WString GetFKeyLabel(int item, uint32_t modifiers) override;

    // The pane's console: it does not announce the folders it is asked to
    // enter.
    void SetPaneConsole(bool bPaneConsole) override;
    void ChooseDrive() override;

    void SetConsoleDirectory(const WString& folders) override;
    void PasteText(const WString& text) override;
    void RefreshNow() override;

    void OnInitialUpdate() override;
    void OnActivateView(bool bActivate, CView* pActivateView, CView* pDeactiveView) override;

    // Where Scroll Lock's state comes from (the X11 keyboard indicator by
    // default; off where the display does not tell).
    using LockStateSource = bool (*)();
    static LockStateSource SetScrollLockSource(LockStateSource source);

    // What the view shows and holds, for those who check it.
    bool IsConsoleStarted() const;
    ConsoleHandler* GetHandler() const { return m_pHandler.get(); }
    ConsoleSettingsSet* GetSettings() const;
    const TabData& GetTabData() const { return m_tab; }
    const QImage& GetComposedPicture() const { return m_composedPicture; }
    int GetCharWidth() const { return m_nCharWidth; }
    int GetCharHeight() const { return m_nCharHeight; }
    const QFont& GetConsoleFont() const { return m_font; }
    QScrollBar* GetVerticalBar() const { return m_pVBar; }
    QScrollBar* GetHorizontalBar() const { return m_pHBar; }
    const Cursor* GetCursor() const { return m_pCursor.get(); }
    const WString& GetConsoleFolder() const { return m_folders.GetConsoleFolder(); }
    bool IsQuiet() const { return m_folders.IsQuiet(); }
    // The cells of the screen the view holds now, as rows of text.
    std::vector<WString> GetScreenRows();

protected:
    int OnCreate(LPCREATESTRUCT lpcs);
    void OnDestroy();
    void OnTimer(UINT_PTR nIDEvent);
    LRESULT OnConsoleChangedMessage(WPARAM wParam, LPARAM lParam);

    void OnLayout();
    void OnUpdateLayout(CCmdUI* pCmdUI);
    void OnFontDialog();
    void OnFontReset();
    void OnUpOneLevel();
    void OnRefresh();
    void OnFromProject();
    void OnHotPath(UINT nID);
    void OnHotPathListEntry(UINT nID);
    void OnExternalCommand(UINT nID);
    void OnStartProgram(UINT nID);
    void OnNewFile();
    void OnSave();
    void OnUpdateSave(CCmdUI* pCmdUI);

    bool event(QEvent* pEvent) override;
    void paintEvent(QPaintEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;
    void showEvent(QShowEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void keyReleaseEvent(QKeyEvent* pEvent) override;
    void inputMethodEvent(QInputMethodEvent* pEvent) override;
    void wheelEvent(QWheelEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* pEvent) override;
    void mouseMoveEvent(QMouseEvent* pEvent) override;
    void focusInEvent(QFocusEvent* pEvent) override;
    void focusOutEvent(QFocusEvent* pEvent) override;
    void dragEnterEvent(QDragEnterEvent* pEvent) override;
    void dropEvent(QDropEvent* pEvent) override;
    bool focusNextPrevChild(bool next) override;
    void changeEvent(QEvent* pEvent) override;

    DECLARE_MESSAGE_MAP()

private:
    // Monitor thread.
    void OnConsoleChanged(bool sizeChanged);
    void OnConsoleEnded();

    // IConsoleFolderChannel
    bool RequestFolder(const WString& folder) override;
    bool TakePublishedFolder(WString& folder) override;
    bool TypeText(const WString& text) override;
    void TypeEnter() override;
    WString GetConsoleTitle() override;
    // IConsoleFolderFrame
    bool RefusesAnnouncements() override;
    void AnnounceFolder(const WString& folder) override;
    WString GetProjectDisplayName() override;
    bool HasDocument() override;
    WString GetDocumentTitle() override;
    void SetDocumentTitle(const WString& title) override;
    void SetFarIcon(bool far) override;

    ConsoleParams* Params() const;
    bool CreateConsoleFont(const QFont& wanted);
    void BuildFont();
    void SetupScrollBars();
    void LayoutScrollBars();
    void BuildDrawingObjects();
    void MakeCursor();
    void DrawTextPicture();
    void ComposePicture();
    QRect CursorCellRect() const;
    void SendSize();
    void Scroll(int columnDelta, int rowDelta);
    void ScrollBarAction(bool vertical, int action);
    void ForwardKey(QKeyEvent* pEvent, bool down);
    void AfterForwarding();
    void SendMouse(QMouseEvent* pEvent, int action);
    DWORD ControlKeyState(Qt::KeyboardModifiers modifiers) const;
    bool ShellInFront();
    bool IsActiveViewOfMainFrame();
    void PasteClipboard();
    bool IsActivatingPress() const;

    ConsoleFolderLogic m_folders{*this, *this};
    std::mutex m_paintLock;
    std::vector<CHAR_INFO> m_cells;
    ConsoleInfo m_info{};
    CursorInfo m_cursorInfo{};
    QImage m_textPicture;
    QImage m_composedPicture;
    QFont m_font;
    // The font's glyphs, drawn at their cells.
    QRawFont m_rawFont;
    bool m_bChosenFont = false;
    int m_nCharWidth = 0;
    int m_nCharHeight = 0;
    std::unique_ptr<Cursor> m_pCursor;
    bool m_bFocused = false;
    QScrollBar* m_pVBar = nullptr;
    QScrollBar* m_pHBar = nullptr;
    bool m_bVBar = false;
    bool m_bHBar = false;
    bool m_bSuspended = true;
    TabData m_tab;
    int m_nInputDelay = 0;
    WString m_strLastTitle;
    // Mouse activation: when the window was last activated by something
    // other than a press of ours, and whether the buttons of a press that
    // only activated the window are still held (their release and drags
    // are the window's too).
    QElapsedTimer m_activated;
    bool m_bActivationAsked = false;
    bool m_bEatingPress = false;
    std::atomic<HWND> m_hSelf{nullptr};
    std::atomic<HWND> m_hFrame{nullptr};
    std::atomic<bool> m_bEnding{false};
    // Last: destroyed first, which stops the monitor thread before anything
    // it touches goes.
    std::unique_ptr<ConsoleHandler> m_pHandler;
};
