/*
 * Shows the screen of a console and passes keys, mouse, wheel, pasted and dropped text to it.
 * OnConsoleChanged copies cells, window rectangle and cursor under m_paintLock and posts
 * WM_CONSOLE_CHANGED; its handler draws the cells into m_textPicture and copies that, plus the
 * cursor, into m_composedPicture, which paintEvent shows. Sizes travel the other way: the measured
 * character cell turns window pixels into rows and columns, which SendSize requests. Until
 * BuildFont has measured a cell, no size can be sent and no cursor made. Folder changes are posted
 * too and end in m_folders.
 */
#include "console/ui/ViewConsole.h"

#include "app/core/AppStringTable.h"
#include "app/core/ConsoleStartFolder.h"
#include "app/core/ExternalCommand.h"
#include "app/core/ProgramOptions.h"
#include "app/core/SearchProject.h"
#include "app/ui/VarkelDocManager.h"
#include "base/FileQueries.h"
#include "base/LogManager.h"
#include "base/Strings.h"
#include "console/ConsoleViewLogic.h"
#include "console/protocol/ConsolePalette.h"
#include "console/ui/ConsoleCursors.h"
#include "console/ui/ConsoleLayoutDlg.h"
#include "console/ui/KeyboardLocks.h"
#include "filemanager/operations/PanelOpenRules.h"
#include "filemanager/panes/ui/DrivesMenu.h"
#include "platform/CommandIds.h"
#include "mainframe/commands/FunctionKeys.h"
#include "mainframe/ui/KeyTranslation.h"
#include "platform/DetachedProcess.h"
#include "platform/Utf8.h"
#include "platform/VirtualKeys.h"
#include "platform/ui/DocManager.h"
#include "platform/ui/Document.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/WinApp.h"
#include "viewers/ViewerCommandRules.h"
#include "viewers/ui/ColorPickerButton.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QRawFont>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyleHints>
#include <QUrl>
#include <QWheelEvent>


#include <algorithm>
#include <poll.h>
#include <chrono>
#include <cstring>
#include <thread>

IMPLEMENT_DYNCREATE(CViewConsole, CView)

namespace
{
// How long after the window's activation a press still counts as the one
// that activated it.
constexpr qint64 kActivationPressMs = 250;
constexpr UINT kCmdShowAsBytes = 109;
// These three codes go to the main window: AnnounceFolder sends the first two,
// RefusesAnnouncements asks with the third.
constexpr UINT kNotifyFolderChanged = 1126;
constexpr UINT kNotifySetProject = 1127;
constexpr UINT kNotifyMayAnnounce = 1170;
// The wParam of WM_CONSOLE_CHANGED: 0 means new content, 1 a new size as well, and this value a
// folder waiting to be read.
constexpr WPARAM kChangedFolder = 2;
// The text a drop types is sent in pieces the console's arena holds.
constexpr size_t kDropPieceChars = 2048;

// A COLORREF keeps red in its lowest byte: 0x00FF8000 becomes red 0, green 128, blue 255.
QColor ToQColor(COLORREF c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// Shared by all console views and asked anew for each key, wheel or mouse message.
// SetScrollLockSource keeps it from becoming null.
CViewConsole::LockStateSource g_scrollLockSource = &IsScrollLockLit;

// The font's glyphs as drawText would draw them: fitted to the pixels.
QRawFont MakeRawFont(const QFont& font)
{
    QFont hinted = font;
    hinted.setHintingPreference(QFont::PreferFullHinting);
    return QRawFont::fromFont(hinted);
}

// Qt's flash time covers a whole cycle, shown and hidden, so the cursor changes state after half
// of it: 1000 ms gives 500.
int BlinkTime()
{
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    return EffectiveBlinkTime(flash / 2);
}
} // namespace

// Some general commands get another meaning here: New Folder opens the layout dialog, the
// file-management Delete opens the font dialog, and the drive id range picks entries from the hot
// path list.
BEGIN_MESSAGE_MAP(CViewConsole, CView)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_TIMER()
ON_MESSAGE(WM_CONSOLE_CHANGED, &CViewConsole::OnConsoleChangedMessage)
ON_COMMAND(ID_FILE_NEW_FOLDER, &CViewConsole::OnLayout)
ON_COMMAND(ID_CONSOLE_LAYOUT, &CViewConsole::OnLayout)
ON_UPDATE_COMMAND_UI(ID_FILE_NEW_FOLDER, &CViewConsole::OnUpdateLayout)
ON_UPDATE_COMMAND_UI(ID_CONSOLE_LAYOUT, &CViewConsole::OnUpdateLayout)
ON_COMMAND(ID_TOOLS_FILES_MANAGE_DELETE, &CViewConsole::OnFontDialog)
ON_COMMAND(ID_CONSOLE_FONT, &CViewConsole::OnFontDialog)
ON_COMMAND(ID_FKEY_CTRL_F8, &CViewConsole::OnFontReset)
ON_COMMAND(ID_VIEW_GO_TO_UP_ONE_LEVEL, &CViewConsole::OnUpOneLevel)
ON_COMMAND(ID_VIEW_REFRESH, &CViewConsole::OnRefresh)
ON_COMMAND(ID_VIEW_REFRESH_FROM_PROJECT, &CViewConsole::OnFromProject)
ON_COMMAND_RANGE(ID_HOT_PATH_FIRST, ID_HOT_PATH_LAST, &CViewConsole::OnHotPath)
ON_COMMAND_RANGE(ID_DRIVE_FIRST, ID_DRIVE_LAST, &CViewConsole::OnHotPathListEntry)
ON_COMMAND_RANGE(ID_EXTERNAL_FIRST, ID_EXTERNAL_LAST, &CViewConsole::OnExternalCommand)
ON_COMMAND_RANGE(ID_TOOLS_START_EXTERNAL_CONSOLE, ID_TOOLS_START_EXTERNAL_COMPARE,
                 &CViewConsole::OnStartProgram)
ON_COMMAND(ID_FILE_NEW_FILE, &CViewConsole::OnNewFile)
ON_COMMAND(ID_FILE_SAVE, &CViewConsole::OnSave)
ON_UPDATE_COMMAND_UI(ID_FILE_SAVE, &CViewConsole::OnUpdateSave)
END_MESSAGE_MAP()

CViewConsole::CViewConsole() : m_pHandler(std::make_unique<ConsoleHandler>())
{
    setObjectName(QStringLiteral("CViewConsole"));
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    // Qt then leaves the background alone, so paintEvent must cover every pixel of the area it is
    // asked to paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without this attribute Qt delivers no input method events, and composed text would not reach
    // inputMethodEvent.
    setAttribute(Qt::WA_InputMethodEnabled);
    m_tab = MakeConsoleTabData(m_pHandler->Settings(),
                               CProgramOptions::GetInstance().m_colorConsoleBackground);
    m_pVBar = new QScrollBar(Qt::Vertical, this);
    m_pVBar->setObjectName(QStringLiteral("consoleVScroll"));
    m_pHBar = new QScrollBar(Qt::Horizontal, this);
    m_pHBar->setObjectName(QStringLiteral("consoleHScroll"));
    for (QScrollBar* bar : {m_pVBar, m_pHBar})
    {
        // A click on a bar leaves the focus, and with it the keys, with the console.
        bar->setFocusPolicy(Qt::NoFocus);
        bar->hide();
    }
    // Qt emits actionTriggered for the user's own actions and not for setValue, so a bar that
    // merely follows the console sends no scroll request back.
    connect(m_pVBar, &QScrollBar::actionTriggered, this,
            [this](int action) { ScrollBarAction(true, action); });
    connect(m_pHBar, &QScrollBar::actionTriggered, this,
            [this](int action) { ScrollBarAction(false, action); });
}

// The flag and the cleared handle come before the handler's end, so a callback that still runs
// while the handler is being destroyed finds them and returns without posting.
CViewConsole::~CViewConsole()
{
    m_bEnding = true;
    m_hSelf = nullptr;
    m_pHandler.reset();
    m_pCursor.reset();
}

// Hands back the previous source so that the caller can restore it; null selects the X11 query
// again.
CViewConsole::LockStateSource CViewConsole::SetScrollLockSource(LockStateSource source)
{
    const LockStateSource before = g_scrollLockSource;
    g_scrollLockSource = source ? source : &IsScrollLockLit;
    return before;
}

bool CViewConsole::IsConsoleStarted() const
{
    return m_pHandler && m_pHandler->IsStarted();
}

ConsoleSettingsSet* CViewConsole::GetSettings() const
{
    return m_pHandler ? &m_pHandler->Settings() : nullptr;
}

// Null while the parameter block has no view, so callers must test it. The record is shared with
// the console's side, which is why its fields go through LoadShared and StoreShared.
ConsoleParams* CViewConsole::Params() const
{
    if (!m_pHandler || !m_pHandler->Block(kBlockParams).HasView())
        return nullptr;
    return m_pHandler->Block(kBlockParams).RecordAt<ConsoleParams>();
}

// Starts the console, then its monitor thread, then shows the first screen. Only a failure of the
// base class returns -1; a console that cannot be started is logged, and the view stays open
// without a monitor thread.
int CViewConsole::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CView::OnCreate(lpcs) == -1)
        return -1;
    // The callbacks use this copy of the handle, which OnDestroy clears, to learn whether there is
    // still a window to post to.
    m_hSelf = m_hWnd;
    // Only a frame other than the main window is remembered. OnConsoleEnded closes m_hFrame, so a
    // console inside the main window must leave it null or its end would close the whole program.
    if (CFrameWnd* frame = GetParentFrame(); frame && frame->m_hWnd != GetMainWindowHandle())
        m_hFrame = frame->m_hWnd;
    // Both callbacks are in place before the monitor thread starts, so its first change already
    // has somewhere to go.
    m_pHandler->SetCallbacks([this](bool sizeChanged) { OnConsoleChanged(sizeChanged); },
                             [this] { OnConsoleEnded(); });
    m_pHandler->SetFolderCallback(
        [this]
        {
            if (!m_bEnding)
                ::PostMessage(m_hSelf.load(), WM_CONSOLE_CHANGED, kChangedFolder, 0);
        });

    // An external command's launch brings its own shell, parameters and
    // first line.
    const ExternalLaunchPlan* launch = GetPendingConsoleLaunch();
    WString folder = launch ? launch->folder : WString();
    Trim(folder);
    // Else the active panel's folder, else ours.
    if (folder.empty())
    {
        folder = GetConsoleStartFolder();
        Trim(folder);
    }
    if (folder.empty())
    {
        folder = GetCurrentFolder();
        Trim(folder);
    }
    bool started = false;
    if (launch)
    {
        // The program comes first in argv and its arguments follow; the console line is handed
        // over separately as typeFirst.
        ShellCommand command;
        command.argv.push_back(NativePath(launch->program));
        for (const WString& arg : launch->args)
            command.argv.push_back(NativePath(arg));
        command.typeFirst = NativePath(launch->consoleLine);
        // 25 rows and 80 columns are just the starting size; SendSize later asks for what fits the
        // window.
        started = m_pHandler->StartCommand(command, folder, WString(), 25, 80);
    }
    else
        started = m_pHandler->Start(WString(), folder, WString(), WString(), 25, 80);
    if (!started)
    {
        LogLine(u"Console: the console could not be started", LOG_ERROR);
        return 0;
    }
    // OnConsoleChangedMessage ignores everything while this is set, so it must be cleared before
    // the first screen is handled below.
    m_bSuspended = false;
    SetupScrollBars();
    BuildDrawingObjects();
    m_pHandler->StartMonitorThread();
    // The first screen is normally there within 2 s; the wait ends as soon
    // as it is.
    for (int i = 0; i < 10 && !m_pHandler->ChangeEvent().WaitFor(std::chrono::milliseconds(200));
         ++i)
    {
    }
    if (CDocument* doc = GetDocument())
        doc->SetPathName(folder, false);
    // The folder logic gets the folder with a closing slash: "/home/a" becomes "/home/a/", while
    // "/" and an empty folder stay as they are.
    WString withSlash = folder;
    if (!withSlash.empty() && withSlash.back() != u'/')
        withSlash.push_back(u'/');
    m_folders.SetFolderText(withSlash);
    // The first screen, without waiting for the posted message.
    OnConsoleChangedMessage(1, 0);
    return 0;
}

// Cuts the callbacks off before the window goes, so nothing more is posted to it. The handler
// itself lives on until the destructor.
void CViewConsole::OnDestroy()
{
    m_bEnding = true;
    m_hSelf = nullptr;
    m_pCursor.reset();
    CView::OnDestroy();
}

// Does no drawing, so it can run on the handler's monitor thread: it copies the shared screen into
// the view's own members and posts a message, and the window's thread does the rest.
void CViewConsole::OnConsoleChanged(bool sizeChanged)
{
    // Loaded once, so that the test and the post at the end use the same handle even if OnDestroy
    // clears m_hSelf in between.
    const HWND self = m_hSelf.load();
    if (!self || !IsWindow(self) || m_bEnding)
        return;
    ConsoleInfo info;
    std::vector<CHAR_INFO> cells;
    // The handler copies no more cells than the shared block holds,
    // whatever the other process says the size is.
    if (!m_pHandler->ReadScreen(info, cells))
        return;
    CursorInfo cursor{};
    {
        // The cursor record is copied under the lock of the screen buffer block, not under one of
        // its own.
        SharedBlock& screen = m_pHandler->Block(kBlockConsoleBuffer);
        SharedBlock::Lock lock(screen);
        std::memcpy(&cursor, m_pHandler->Block(kBlockCursorInfo).View(), sizeof cursor);
    }
    {
        // Cells, window rectangle and cursor change under one lock. Readers work out the row count
        // from the number of cells and the window's width, so a mix of old and new would put text
        // in the wrong rows.
        std::lock_guard<std::mutex> lock(m_paintLock);
        if (m_cells.size() != cells.size())
        {
            if (cells.size() > m_cells.capacity())
                m_cells.reserve(std::max<size_t>(65536, cells.size() + 4096));
            m_cells = std::move(cells);
        }
        else
        {
            // With the same number of cells the buffer stays where it is and only the cells that
            // differ are written.
            for (size_t i = 0; i < cells.size(); ++i)
                if (std::memcmp(&m_cells[i], &cells[i], sizeof(CHAR_INFO)) != 0)
                    m_cells[i] = cells[i];
        }
        m_info = info;
        m_cursorInfo = cursor;
    }
    ::PostMessage(self, WM_CONSOLE_CHANGED, sizeChanged ? 1 : 0, 0);
}

// Posts WM_CLOSE instead of closing the frame itself, so the calling thread does not wait for the
// window. Once our own teardown has begun it does nothing.
void CViewConsole::OnConsoleEnded()
{
    if (m_bEnding)
        return;
    // The pane's console has no window of its own to close.
    const HWND frame = m_hFrame.load();
    if (frame && m_hSelf.load())
        ::PostMessage(frame, WM_CLOSE, 0, 0);
}

// Brings the visible parts up to date on the window's thread. A folder message only reads the
// folder. A size message first sets up the bars and rebuilds the pictures, because the cell counts
// may differ; then title, bar positions and pictures follow as for any change.
LRESULT CViewConsole::OnConsoleChangedMessage(WPARAM wParam, LPARAM /*lParam*/)
{
    if (m_bSuspended || !m_pHandler)
        return 0;
    if (wParam == kChangedFolder)
    {
        m_folders.ReadPublishedFolder();
        return 0;
    }
    if (wParam == 1)
    {
        SetupScrollBars();
        BuildDrawingObjects();
    }
    if (GetSettings()->appearanceSettings.windowSettings.bUseConsoleTitle)
    {
        const WString title = m_pHandler->GetTitle();
        // This runs for each screen change, so the window's text is set only when the title really
        // differs.
        if (title != m_strLastTitle)
        {
            m_strLastTitle = title;
            SetWindowText(title);
        }
    }
    // Copied out so that m_paintLock is free again while the bars move; DrawTextPicture takes the
    // same lock further down.
    ConsoleInfo info;
    {
        std::lock_guard<std::mutex> lock(m_paintLock);
        info = m_info;
    }
    if (m_bVBar)
    {
        const QSignalBlocker block(m_pVBar);
        m_pVBar->setValue(info.srWindow.Top);
    }
    if (m_bHBar)
    {
        const QSignalBlocker block(m_pHBar);
        m_pHBar->setValue(info.srWindow.Left);
    }
    // The order matters: ComposePicture copies the text picture, and the repaint that update
    // queues shows the composed one.
    DrawTextPicture();
    ComposePicture();
    update();
    return 0;
}

// Measures the font again and redraws everything at once. It works from the cells last copied and
// does not ask the console for new ones.
void CViewConsole::RefreshNow()
{
    if (!m_pHandler || !m_pHandler->IsStarted())
        return;
    // BuildFont returns early while a width is known, so zero forces a new measurement. It also
    // keeps the SendSize inside SetupScrollBars from sending a size based on the old cell.
    m_nCharWidth = 0;
    SetupScrollBars();
    BuildDrawingObjects();
    DrawTextPicture();
    ComposePicture();
    repaint();
}

// A bar is shown only where the console's window is smaller than its buffer. With 25 rows on a
// buffer of 300 the range is 0 to 275 and the page step 25, so the bar's value is the buffer row
// at the top of the window.
void CViewConsole::SetupScrollBars()
{
    const ConsoleParams* params = Params();
    if (!params)
        return;
    const bool show = GetSettings()->appearanceSettings.controlsSettings.bShowScrollbars;
    const DWORD rows = LoadShared(params->dwRows);
    const DWORD columns = LoadShared(params->dwColumns);
    const DWORD bufferRows = LoadShared(params->dwBufferRows);
    const DWORD bufferColumns = LoadShared(params->dwBufferColumns);
    // The former state is kept to see at the end whether a bar appeared or vanished.
    const bool vBar = m_bVBar;
    const bool hBar = m_bHBar;
    m_bVBar = show && rows < bufferRows;
    m_bHBar = show && columns < bufferColumns;
    const QSignalBlocker blockV(m_pVBar);
    const QSignalBlocker blockH(m_pHBar);
    if (m_bVBar)
    {
        m_pVBar->setRange(0, int(bufferRows - rows));
        m_pVBar->setPageStep(int(rows));
    }
    if (m_bHBar)
    {
        m_pHBar->setRange(0, int(bufferColumns - columns));
        m_pHBar->setPageStep(int(columns));
    }
    m_pVBar->setVisible(m_bVBar);
    m_pHBar->setVisible(m_bHBar);
    LayoutScrollBars();
    // A bar that came or went changed the room for the cells.
    if (vBar != m_bVBar || hBar != m_bHBar)
        SendSize();
}

// Each bar stops short of the corner when the other is shown. In an 800 by 600 view with bars 16
// pixels thick, the vertical one is 584 high at x 784 and the horizontal one 784 wide at y 584.
void CViewConsole::LayoutScrollBars()
{
    const int vWidth = m_pVBar->sizeHint().width();
    const int hHeight = m_pHBar->sizeHint().height();
    m_pVBar->setGeometry(width() - vWidth, 0, vWidth, height() - (m_bHBar ? hHeight : 0));
    m_pHBar->setGeometry(0, height() - hHeight, width() - (m_bVBar ? vWidth : 0), hHeight);
}

// QFontInfo describes the font that was really matched, not the one requested, so a substituted
// proportional face is refused as well. On false the font and cell size are unchanged. Both cell
// sizes are at least 1, since other code divides by them.
bool CViewConsole::CreateConsoleFont(const QFont& wanted)
{
    const QFontInfo info(wanted);
    if (!info.fixedPitch())
        return false;
    m_font = wanted;
    m_rawFont = MakeRawFont(m_font);
    const QFontMetrics metrics(m_font);
    m_nCharWidth = std::max(1, metrics.averageCharWidth());
    m_nCharHeight = std::max(1, metrics.height());
    return true;
}

// Tries the font picked in the dialog, or else the one from the settings, then Courier New, then
// the desktop's fixed font. The last is taken even if it fails the pitch test, so a cell size is
// known on return.
void CViewConsole::BuildFont()
{
    if (m_nCharWidth > 0)
        return;
    const FontSettings& settings = GetSettings()->appearanceSettings.fontSettings;
    QFont font = m_font;
    if (!m_bChosenFont)
    {
        font = QFont(QString::fromStdU16String(settings.strName));
        // The size is held to 1..512 points: 0 becomes 1 and 1000 becomes 512. Qt does not accept
        // a point size of 0.
        font.setPointSize(int(std::max<DWORD>(1, std::min<DWORD>(settings.dwSize, 512))));
        font.setBold(settings.bBold);
        font.setItalic(settings.bItalic);
        font.setStyleStrategy(settings.dwSmoothing == 1   ? QFont::NoAntialias
                              : settings.dwSmoothing == 2 ? QFont::PreferAntialias
                                                          : QFont::PreferDefault);
    }
    if (CreateConsoleFont(font))
        return;
    QFont fallback(QStringLiteral("Courier New"));
    // Qt reports a point size of -1 for a font set in pixels; 10 points are used then.
    fallback.setPointSize(font.pointSize() > 0 ? font.pointSize() : 10);
    // Qt quietly substitutes a family that is not installed, so the list is checked before the
    // font is tried by name.
    if (QFontDatabase::families().contains(QStringLiteral("Courier New")) &&
        CreateConsoleFont(fallback))
        return;
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSize(fallback.pointSize());
    if (!CreateConsoleFont(fixed))
    {
        // Whatever the desktop calls fixed is used as it is.
        m_font = fixed;
        m_rawFont = MakeRawFont(m_font);
        const QFontMetrics metrics(m_font);
        m_nCharWidth = std::max(1, metrics.averageCharWidth());
        m_nCharHeight = std::max(1, metrics.height());
    }
}

// Measures the font, lowers the shared size limits, and sizes the pictures and the cursor. Both
// pictures come out filled with plain background, so callers must follow with DrawTextPicture and
// ComposePicture.
void CViewConsole::BuildDrawingObjects()
{
    BuildFont();
    ConsoleParams* params = Params();
    if (!params)
        return;
    const int border = int(GetSettings()->appearanceSettings.stylesSettings.dwInsideBorder);
    if (!m_bSuspended)
    {
        // The largest console the screen can show; the hook keeps every
        // later size within it.
        QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        if (screen)
        {
            // The limits are only lowered here. On 1920 pixels with 8-pixel cells and a border of
            // 2, a limit above 239 columns becomes (1920 - 4) / 8 = 239. The 64-bit product keeps
            // a very large shared value from overflowing the comparison.
            const QRect desktop = screen->availableGeometry();
            if (int64_t(LoadShared(params->dwMaxColumns)) * m_nCharWidth + 2 * border >
                desktop.width())
                StoreShared(params->dwMaxColumns,
                            DWORD(std::max(1, (desktop.width() - 2 * border) / m_nCharWidth)));
            if (int64_t(LoadShared(params->dwMaxRows)) * m_nCharHeight + 2 * border >
                desktop.height())
                StoreShared(params->dwMaxRows,
                            DWORD(std::max(1, (desktop.height() - 2 * border) / m_nCharHeight)));
        }
    }
    // The size of the last copied screen is preferred, since that is what DrawTextPicture will
    // draw.
    DWORD rows, columns;
    {
        std::lock_guard<std::mutex> lock(m_paintLock);
        columns = DWORD(std::max(0, m_info.srWindow.Right - m_info.srWindow.Left + 1));
        rows = DWORD(std::max(0, m_info.srWindow.Bottom - m_info.srWindow.Top + 1));
    }
    // A rectangle whose Right is one less than its Left counts as 0 columns, and likewise for
    // rows; the shared sizes are used then.
    if (rows == 0 || columns == 0)
    {
        rows = LoadShared(params->dwRows);
        columns = LoadShared(params->dwColumns);
    }
    // At most 4096 cells each way, so that a wildly large count cannot demand an enormous picture.
    // 80 by 25 cells of 8 by 16 pixels with a border of 2 give 644 by 404.
    const QSize size(int(std::min<DWORD>(columns, 4096)) * m_nCharWidth + 2 * border,
                     int(std::min<DWORD>(rows, 4096)) * m_nCharHeight + 2 * border);
    if (m_textPicture.size() != size)
    {
        m_textPicture = QImage(size, QImage::Format_RGB32);
        m_composedPicture = QImage(size, QImage::Format_RGB32);
    }
    m_textPicture.fill(ToQColor(m_tab.crBackgroundColor));
    m_composedPicture.fill(ToQColor(m_tab.crBackgroundColor));
    MakeCursor();
}

// Remakes the cursor from the present cell size, colour and focus, so it has to run again after
// any of them changes. The font's own colour wins over the tab's cursor colour when it is switched
// on.
void CViewConsole::MakeCursor()
{
    if (m_bEnding || m_nCharWidth <= 0 || m_nCharHeight <= 0)
        return;
    const FontSettings& font = GetSettings()->appearanceSettings.fontSettings;
    const COLORREF colour = font.bUseColor ? font.crFontColor : m_tab.crCursorColor;
    const int kind = m_bFocused ? 10 : int(m_tab.dwCursorStyle);
    CreateCursor(this, true, kind, QRect(0, 0, m_nCharWidth, m_nCharHeight), ToQColor(colour),
                 BlinkTime(), m_pCursor);
}

// Redraws the whole text picture from m_cells. BuildRowRuns splits each row into runs that share
// their colours; a run gets its background first, then its glyphs. m_paintLock is held until the
// last row, so OnConsoleChanged cannot swap the cells midway.
void CViewConsole::DrawTextPicture()
{
    if (m_textPicture.isNull())
        return;
    const ConsoleSettingsSet& settings = *GetSettings();
    const int border = int(settings.appearanceSettings.stylesSettings.dwInsideBorder);
    m_textPicture.fill(ToQColor(m_tab.crBackgroundColor));
    QPainter painter(&m_textPicture);
    painter.setFont(m_font);
    const int ascent = QFontMetrics(m_font).ascent();
    std::vector<quint32> glyphs;
    std::vector<QPointF> positions;
    QGlyphRun glyphRun;
    glyphRun.setRawFont(m_rawFont);
    std::lock_guard<std::mutex> lock(m_paintLock);
    const int columns = std::max(0, m_info.srWindow.Right - m_info.srWindow.Left + 1);
    // Zero columns would divide by zero in the row count below.
    if (columns == 0)
        return;
    // The number of rows follows from the cells: 2000 cells at 80 columns are 25 rows. An
    // incomplete last row is left out.
    const int rows = int(m_cells.size()) / columns;
    for (int row = 0; row < rows; ++row)
    {
        const int y = border + row * m_nCharHeight;
        // The cells may already belong to a larger screen whose size message has not been handled
        // yet; rows below the picture are skipped until it is rebuilt.
        if (y >= m_textPicture.height())
            break;
        const CHAR_INFO* rowCells = &m_cells[size_t(row) * size_t(columns)];
        for (const CellRun& run : BuildRowRuns(rowCells, columns, settings))
        {
            const int x = border + run.column * m_nCharWidth;
            if (x >= m_textPicture.width())
                break;
            // A transparent run keeps the background colour the picture was filled with.
            if (!run.colors.transparent)
                painter.fillRect(QRect(x, y, run.cells * m_nCharWidth, m_nCharHeight),
                                 ToQColor(run.colors.background));
            // A run of spaces is complete once its background is painted.
            if (run.text.find_first_not_of(u' ') == WString::npos)
                continue;
            painter.setPen(ToQColor(run.colors.text));
            // The glyphs at their cells, without shaping the text again;
            // a run with a character the font lacks (or a surrogate pair)
            // is drawn as text, so the desktop's fallback fonts show it.
            const int n = int(run.text.size());
            glyphs.resize(size_t(n));
            int count = n;
            // A surrogate pair yields one glyph for two characters, so count ends up below n.
            // Glyph 0 means that the font lacks the character, which is of no matter for a space.
            bool direct = m_rawFont.isValid() &&
                          m_rawFont.glyphIndexesForChars(
                              reinterpret_cast<const QChar*>(run.text.data()), n, glyphs.data(),
                              &count) &&
                          count == n;
            for (int i = 0; direct && i < n; ++i)
                direct = glyphs[size_t(i)] != 0 || run.text[size_t(i)] == u' ';
            if (!direct)
            {
                painter.drawText(QPoint(x, y + ascent), QString::fromStdU16String(run.text));
                continue;
            }
            // One position for each character, not for each cell: a wide character covers two
            // cells, the second marked as trailing. "A", a wide character and "B" in 8-pixel cells
            // are placed at 0, 8 and 24.
            positions.resize(size_t(n));
            size_t at = 0;
            for (int cell = run.column; cell < run.column + run.cells && at < size_t(n); ++cell)
                if (!(rowCells[cell].Attributes & COMMON_LVB_TRAILING_BYTE))
                    positions[at++] = QPointF((cell - run.column) * m_nCharWidth, 0);
            // setRawData keeps pointers and copies nothing, so both vectors must stay unchanged
            // until the run is drawn.
            glyphRun.setRawData(glyphs.data(), positions.data(), n);
            painter.drawGlyphRun(QPointF(x, y + ascent), glyphRun);
        }
    }
}

// Reads m_info without locking; the caller must hold m_paintLock, and locking here again would
// hang on the non-recursive mutex. A cursor in buffer row 110 with the window's top at 100,
// 16-pixel cells and a border of 2 has its y at 2 + 10 * 16 = 162.
QRect CViewConsole::CursorCellRect() const
{
    const int border = int(GetSettings()->appearanceSettings.stylesSettings.dwInsideBorder);
    const COORD at = m_info.dwCursorPosition;
    return QRect(border + (at.X - m_info.srWindow.Left) * m_nCharWidth,
                 border + (at.Y - m_info.srWindow.Top) * m_nCharHeight, m_nCharWidth,
                 m_nCharHeight);
}

// Puts the cursor on a fresh copy of the text picture. A blink or a focus change therefore needs
// no new text drawing, and the old cursor needs no erasing.
void CViewConsole::ComposePicture()
{
    if (m_composedPicture.isNull())
        return;
    // Same size: the bits are copied into the picture there is.
    if (m_composedPicture.size() == m_textPicture.size() &&
        m_composedPicture.format() == m_textPicture.format())
        std::memcpy(m_composedPicture.bits(), m_textPicture.constBits(),
                    size_t(m_textPicture.sizeInBytes()));
    else
        m_composedPicture = m_textPicture.copy();
    if (!m_pCursor)
        return;
    std::lock_guard<std::mutex> lock(m_paintLock);
    const COORD at = m_info.dwCursorPosition;
    const SMALL_RECT& window = m_info.srWindow;
    // The cursor's position counts in the buffer, so it can lie outside the part now scrolled into
    // view; no cursor is drawn then.
    if (!m_cursorInfo.bVisible || at.X < window.Left || at.X > window.Right || at.Y < window.Top ||
        at.Y > window.Bottom)
        return;
    const QRect cell = CursorCellRect();
    QPainter painter(&m_composedPicture);
    m_pCursor->DrawAt(painter, cell.x(), cell.y());
}

// Uses only the finished picture, which belongs to the window's thread, and so needs no lock. The
// fill covers what the picture does not reach, such as a leftover strip narrower than one cell.
void CViewConsole::paintEvent(QPaintEvent* pEvent)
{
    QPainter painter(this);
    painter.fillRect(pEvent->rect(), ToQColor(m_tab.crBackgroundColor));
    if (!m_composedPicture.isNull())
        painter.drawImage(0, 0, m_composedPicture);
}

// One blink step: the cursor advances, the composed picture is remade, and just the cursor's cell
// is repainted. ComposePicture takes m_paintLock itself, so it has to run before the lock below.
void CViewConsole::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != kCursorTimerId || !m_pCursor)
        return;
    m_pCursor->Tick();
    m_pCursor->Render(true);
    ComposePicture();
    QRect cell;
    {
        std::lock_guard<std::mutex> lock(m_paintLock);
        cell = CursorCellRect();
    }
    update(cell);
}

// Asks for as many cells as fit the view without its visible bars. This is only a request: the
// pictures keep their size until the console reports the change. Before the start, or without a
// measured cell, nothing is sent.
void CViewConsole::SendSize()
{
    if (!m_pHandler || !m_pHandler->IsStarted() || m_nCharWidth <= 0)
        return;
    const int border = int(GetSettings()->appearanceSettings.stylesSettings.dwInsideBorder);
    const int w = width() - (m_bVBar ? m_pVBar->sizeHint().width() : 0);
    const int h = height() - (m_bHBar ? m_pHBar->sizeHint().height() : 0);
    const ConsoleSize size =
        ConsoleSizeFromPixels(w, h, ConsoleGeometry{border, m_nCharWidth, m_nCharHeight});
    m_pHandler->RequestResize(size.rows, size.columns, WMSZ_BOTTOMRIGHT);
}

void CViewConsole::resizeEvent(QResizeEvent* pEvent)
{
    CView::resizeEvent(pEvent);
    LayoutScrollBars();
    SendSize();
}

// The pictures are drawn again from the last copied cells, so the view does not have to wait for
// the console's next change.
void CViewConsole::showEvent(QShowEvent* pEvent)
{
    CView::showEvent(pEvent);
    SendSize();
    if (!m_bSuspended)
    {
        DrawTextPicture();
        ComposePicture();
        update();
    }
}

// Only asks the console to scroll; picture and bars follow once the change comes back through
// OnConsoleChanged.
void CViewConsole::Scroll(int columnDelta, int rowDelta)
{
    if ((columnDelta != 0 || rowDelta != 0) && m_pHandler)
        m_pHandler->RequestScroll(columnDelta, rowDelta);
}

// Translates Qt's slider actions into Windows scroll codes and requests the resulting distance.
// The vertical names serve both bars, because SB_LINEUP and its relatives have the same values as
// the horizontal codes.
void CViewConsole::ScrollBarAction(bool vertical, int action)
{
    const ConsoleParams* params = Params();
    if (!params)
        return;
    int code = -1;
    switch (action)
    {
    case QAbstractSlider::SliderSingleStepSub:
        code = SB_LINEUP;
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        code = SB_LINEDOWN;
        break;
    case QAbstractSlider::SliderPageStepSub:
        code = SB_PAGEUP;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        code = SB_PAGEDOWN;
        break;
    case QAbstractSlider::SliderMove:
        code = SB_THUMBTRACK;
        break;
    // Jumps to either end of the bar arrive here and ask for nothing.
    default:
        return;
    }
    QScrollBar* bar = vertical ? m_pVBar : m_pHBar;
    int current;
    {
        std::lock_guard<std::mutex> lock(m_paintLock);
        current = vertical ? m_info.srWindow.Top : m_info.srWindow.Left;
    }
    const int page = ScrollPage(*GetSettings(), vertical ? LoadShared(params->dwRows)
                                                         : LoadShared(params->dwColumns));
    // When actionTriggered is emitted, sliderPosition already holds the new place while value()
    // still has the old one. The current place comes from m_info, which is what the console last
    // reported.
    const int delta = ScrollDelta(code, bar->sliderPosition(), current, page);
    if (vertical)
        Scroll(0, delta);
    else
        Scroll(delta, 0);
}

// Qt's modifiers do not tell left from right, so Ctrl and Alt are reported as the left keys.
// Scroll Lock is no Qt modifier at all and is asked of its source.
DWORD CViewConsole::ControlKeyState(Qt::KeyboardModifiers modifiers) const
{
    DWORD state = 0;
    if (modifiers & Qt::ShiftModifier)
        state |= SHIFT_PRESSED;
    if (modifiers & Qt::ControlModifier)
        state |= LEFT_CTRL_PRESSED;
    if (modifiers & Qt::AltModifier)
        state |= LEFT_ALT_PRESSED;
    if (g_scrollLockSource && g_scrollLockSource())
        state |= kScrollLockOn;
    return state;
}

// The shell counts as being in front while the console still has its start title; once a program
// sets another title, this turns false.
bool CViewConsole::ShellInFront()
{
    return m_pHandler && m_pHandler->GetTitle() == ConsoleHandler::kStartTitle;
}

// Checks the main frame's own active view first, then that of its active child frame. Without a
// main frame the answer is true, so Escape stays with the console.
bool CViewConsole::IsActiveViewOfMainFrame()
{
    CWnd* main = CWnd::FromHandle(GetMainWindowHandle());
    auto* frame = dynamic_cast<CFrameWnd*>(main);
    if (!frame)
        return true;
    if (frame->GetActiveView() == this)
        return true;
    CFrameWnd* child = frame->GetActiveFrame();
    return child && child->GetActiveView() == this;
}

void CViewConsole::PasteClipboard()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (data && data->hasText())
        PasteText(data->text().toStdU16String());
}

// Qt sends ShortcutOverride before it looks for a matching shortcut. Accepting it makes the key
// arrive as an ordinary key press in keyPressEvent.
bool CViewConsole::event(QEvent* pEvent)
{
    if (pEvent->type() == QEvent::ShortcutOverride)
    {
        // A terminal's own keys reach the shell before any accelerator:
        // Ctrl with a letter, the clipboard and caret keys. Function keys
        // and Alt combinations stay the window's.
        auto* key = static_cast<QKeyEvent*>(pEvent);
        BYTE modifiers = 0;
        WORD vk = 0;
        if (QtKeyToVirtualKey(key->key(), key->modifiers(), modifiers, vk))
        {
            const BYTE mods = modifiers & (FALT | FCONTROL | FSHIFT);
            const bool letter = vk >= 'A' && vk <= 'Z';
            // Ctrl+C is claimed here, while Ctrl+E and Ctrl+M stay with the window unless
            // IsTextEditKey takes them. Without modifiers every named key but F1 to F12 is
            // claimed, Escape included.
            if ((mods == FCONTROL && letter && vk != 'E' && vk != 'M') ||
                IsTextEditKey(modifiers, vk) || (mods == 0 && (vk < VK_F1 || vk > VK_F12)))
            {
                pEvent->accept();
                return true;
            }
        }
    }
    return CView::event(pEvent);
}

// Qt asks this before it moves the focus for Tab or Shift+Tab; false lets the key go on to
// keyPressEvent.
bool CViewConsole::focusNextPrevChild(bool /*next*/)
{
    // Tab is the shell's.
    return false;
}

// Packs a Qt key event into a Windows-style key message for the console, with the text it
// produced. A key that has neither a virtual key code nor text is dropped.
void CViewConsole::ForwardKey(QKeyEvent* pEvent, bool down)
{
    if (!m_pHandler || !m_pHandler->IsStarted())
        return;
    BYTE modifiers = 0;
    WORD vk = 0;
    const QString text = pEvent->text();
    if (!QtKeyToVirtualKey(pEvent->key(), pEvent->modifiers(), modifiers, vk))
    {
        // Keys the tables do not name still carry their text.
        if (text.isEmpty())
            return;
        vk = 0;
    }
    ConsoleWindowMessage message;
    // A press with Alt held goes out as a system key, as Windows does it; a release is sent as a
    // plain key up either way.
    const bool alt = pEvent->modifiers() & Qt::AltModifier;
    message.message = down ? (alt ? kConsoleMsgSysKeyDown : kConsoleMsgKeyDown)
                           : kConsoleMsgKeyUp;
    message.wParam = vk;
    // As in a Windows key message, the low word is a repeat count of 1, and bit 30 says that the
    // key was already down, which holds for auto-repeat.
    message.lParam = DWORD(pEvent->isAutoRepeat() ? 0x40000000 : 0) | 1;
    message.dwControlKeyState = ControlKeyState(pEvent->modifiers());
    std::u16string utf16 = text.toStdU16String();
    // Ctrl with a letter types its control character, whatever text the
    // keyboard layer made for it.
    const Qt::KeyboardModifiers mods = pEvent->modifiers();
    // Ctrl+C gives 'C' - 'A' + 1 = 3. Ctrl together with Alt is left out, because many layouts
    // report AltGr that way and its text must be kept.
    if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier) && vk >= 'A' && vk <= 'Z')
        utf16 = std::u16string(1, char16_t(vk - 'A' + 1));
    // Text longer than the message's array is cut, so the copy stays within it.
    message.wTextLength = WORD(std::min(utf16.size(), kConsoleMessageTextChars));
    std::copy_n(utf16.begin(), message.wTextLength, message.text);
    m_pHandler->PostWindowMessage(message);
    AfterForwarding();
}

// Runs after input has been sent, to pick up a folder the shell may have published. The wait, at
// most 1000 ms, blocks the window's thread; with a delay of 0 there is none, and TypeEnter sets
// one just for its own key.
void CViewConsole::AfterForwarding()
{
    if (m_nInputDelay != 0)
    {
        m_nInputDelay = std::min(m_nInputDelay, 1000);
        std::this_thread::sleep_for(std::chrono::milliseconds(m_nInputDelay));
    }
    m_folders.ReadPublishedFolder();
}

// Escape is looked at first, then FilterConsoleKey decides whether a key scrolls, pastes, is
// dropped or goes on. Keys without a virtual key code skip the filter and are forwarded for their
// text.
void CViewConsole::keyPressEvent(QKeyEvent* pEvent)
{
    if (!m_pHandler || !m_pHandler->IsStarted())
        return;
    // In a console that is not the main frame's active view, Escape gives the focus back to the
    // main window and the shell does not see it.
    if (pEvent->key() == Qt::Key_Escape && !IsActiveViewOfMainFrame())
    {
        if (CWnd* main = CWnd::FromHandle(GetMainWindowHandle()))
            main->SetFocus();
        return;
    }
    BYTE modifiers = 0;
    WORD vk = 0;
    if (QtKeyToVirtualKey(pEvent->key(), pEvent->modifiers(), modifiers, vk))
    {
        ConsoleKeyState keys;
        keys.shift = modifiers & FSHIFT;
        keys.ctrl = modifiers & FCONTROL;
        keys.alt = modifiers & FALT;
        keys.scrollLock = g_scrollLockSource && g_scrollLockSource();
        // The title is compared only when Shift or Ctrl is down, since whether the shell is in
        // front matters just for clipboard keys.
        const bool clipboardKey = keys.shift || keys.ctrl;
        const ConsoleParams* params = Params();
        const ConsoleKeyDecision decision = FilterConsoleKey(
            vk, keys, *GetSettings(), clipboardKey && ShellInFront(),
            params ? LoadShared(params->dwRows) : 25, params ? LoadShared(params->dwColumns) : 80);
        switch (decision.action)
        {
        case ConsoleKeyAction::Forward:
            break;
        case ConsoleKeyAction::Scroll:
            Scroll(decision.columnDelta, decision.rowDelta);
            return;
        case ConsoleKeyAction::Paste:
            PasteClipboard();
            return;
        case ConsoleKeyAction::Copy:
        case ConsoleKeyAction::Drop:
            // No selection can be made here: nothing to copy.
            return;
        }
    }
    ForwardKey(pEvent, true);
}

void CViewConsole::keyReleaseEvent(QKeyEvent* pEvent)
{
    if (!m_pHandler || !m_pHandler->IsStarted())
        return;
    m_folders.UpdateTitleAndIcon();
    // The release of Alt+Enter is not passed on; its press goes through the filter in
    // keyPressEvent.
    if ((pEvent->modifiers() & Qt::AltModifier) &&
        (pEvent->key() == Qt::Key_Return || pEvent->key() == Qt::Key_Enter))
        return;
    ForwardKey(pEvent, false);
}

void CViewConsole::inputMethodEvent(QInputMethodEvent* pEvent)
{
    // What an input method commits is typed as the keyboard's text.
    const std::u16string text = pEvent->commitString().toStdU16String();
    if (!m_pHandler || !m_pHandler->IsStarted() || text.empty())
        return;
    // Each UTF-16 unit is its own character message, so a character outside the basic plane takes
    // two. The folder is read once, after the last of them.
    for (char16_t c : text)
    {
        ConsoleWindowMessage message;
        message.message = kConsoleMsgChar;
        message.wParam = c;
        message.lParam = 1;
        m_pHandler->PostWindowMessage(message);
    }
    AfterForwarding();
    pEvent->accept();
}

// Sends the wheel in the layout of WM_MOUSEWHEEL: distance in the high word of wParam, position in
// lParam, with cells in place of pixels.
void CViewConsole::wheelEvent(QWheelEvent* pEvent)
{
    if (!m_pHandler || !m_pHandler->IsStarted())
        return;
    const QPoint at = pEvent->position().toPoint();
    const int border = int(GetSettings()->appearanceSettings.stylesSettings.dwInsideBorder);
    ConsoleInfo info;
    {
        std::lock_guard<std::mutex> lock(m_paintLock);
        info = m_info;
    }
    const ConsoleParams* params = Params();
    COORD cell = ClientToCell(at.x(), at.y(), info, params ? LoadShared(params->dwBufferColumns) : 0,
                              params ? LoadShared(params->dwColumns) : 80,
                              ConsoleGeometry{border, m_nCharWidth, m_nCharHeight});
    ConsoleWindowMessage message;
    message.message = kConsoleMsgMouseWheel;
    // The casts keep the sign within 16 bits: -120 becomes 0xFF88 and wParam 0xFF880000.
    message.wParam = DWORD(uint16_t(int16_t(pEvent->angleDelta().y()))) << 16;
    // ClientToCell answers in buffer cells, and the message wants them relative to the visible
    // window. Buffer row 110 and column 5 with the window's top at 100 and left at 0 give
    // 0x000A0005.
    message.lParam = (DWORD(uint16_t(cell.Y - info.srWindow.Top)) << 16) |
                     DWORD(uint16_t(cell.X - info.srWindow.Left));
    message.dwControlKeyState = ControlKeyState(pEvent->modifiers());
    m_pHandler->PostWindowMessage(message);
    AfterForwarding();
}

namespace
{
// Maps to the button bits of a Windows console mouse record; 8 and 16 are its third and fourth
// buttons from the left. Any other button, or none during a move, gives 0.
DWORD ButtonBit(Qt::MouseButton button)
{
    switch (button)
    {
    case Qt::LeftButton:
        return FROM_LEFT_1ST_BUTTON_PRESSED;
    case Qt::RightButton:
        return RIGHTMOST_BUTTON_PRESSED;
    case Qt::MiddleButton:
        return FROM_LEFT_2ND_BUTTON_PRESSED;
    case Qt::XButton1:
        return 8;
    case Qt::XButton2:
        return 16;
    default:
        return 0;
    }
}

// Adds up the buttons held down: left and right together give 1 | 2 = 3.
DWORD ButtonBits(Qt::MouseButtons buttons)
{
    DWORD bits = 0;
    for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton, Qt::XButton1,
                              Qt::XButton2})
        if (buttons & b)
            bits |= ButtonBit(b);
    return bits;
}
} // namespace

// Sends one mouse record, with action being a ConsoleMouseAction passed as int. The cell stays in
// buffer coordinates, unlike the wheel's, which is relative to the window.
void CViewConsole::SendMouse(QMouseEvent* pEvent, int action)
{
    if (!m_pHandler || !m_pHandler->IsStarted() || m_nCharWidth <= 0)
        return;
    const QPoint at = pEvent->position().toPoint();
    const int border = int(GetSettings()->appearanceSettings.stylesSettings.dwInsideBorder);
    ConsoleInfo info;
    {
        std::lock_guard<std::mutex> lock(m_paintLock);
        info = m_info;
    }
    const ConsoleParams* params = Params();
    const COORD cell =
        ClientToCell(at.x(), at.y(), info, params ? LoadShared(params->dwBufferColumns) : 0,
                     params ? LoadShared(params->dwColumns) : 80,
                     ConsoleGeometry{border, m_nCharWidth, m_nCharHeight});
    // button() is the one that changed and buttons() are those held after the change, so on a
    // release the released button appears only in the first.
    const ConsoleMouseRecord record = MakeConsoleMouseRecord(
        ConsoleMouseAction(action), ButtonBit(pEvent->button()), ButtonBits(pEvent->buttons()));
    m_pHandler->SendMouseEvent(cell, record.buttonState, ControlKeyState(pEvent->modifiers()),
                               record.eventFlags);
}

// Says whether a press merely brings the program forward. The loop climbs from the active window
// through its parents; if it does not meet this view's window, that window was not active.
// Otherwise the time since activation decides: 100 ms counts as the activating press, 300 ms does
// not.
bool CViewConsole::IsActivatingPress() const
{
    // A window owned by the main window counts as the main window.
    const QWidget* active = QApplication::activeWindow();
    while (active && active != window())
        active = active->parentWidget();
    if (!active)
        return true;
    // The window system may tell of an activation just before the press
    // that made it.
    return m_activated.isValid() && m_activated.elapsed() < kActivationPressMs;
}

// Times activations that come from outside. One that mousePressEvent asked for is not timed, since
// its press is already being swallowed and a quick second click must reach the console.
void CViewConsole::changeEvent(QEvent* pEvent)
{
    CView::changeEvent(pEvent);
    if (pEvent->type() != QEvent::ActivationChange)
        return;
    if (isActiveWindow() && !m_bActivationAsked)
        m_activated.start();
    else
        m_activated.invalidate();
    m_bActivationAsked = false;
}

void CViewConsole::mousePressEvent(QMouseEvent* pEvent)
{
    setFocus(Qt::MouseFocusReason);
    // A click that brings the program to the front only activates it: the
    // program in the console never sees it, nor its release.
    if (m_bEatingPress || IsActivatingPress())
    {
        // Stays set until mouseReleaseEvent finds no button down, so further presses, moves and
        // releases of the same click are swallowed too.
        m_bEatingPress = true;
        m_activated.invalidate();
        if (!isActiveWindow())
        {
            // Set before the request, because changeEvent reads the flag when the activation
            // arrives.
            m_bActivationAsked = true;
            activateWindow();
        }
        return;
    }
    // A right press is also sent to the console before the menu opens.
    SendMouse(pEvent, int(ConsoleMouseAction::Press));
    m_folders.UpdateTitleAndIcon();
    if (pEvent->button() == Qt::RightButton)
    {
        QMenu menu(this);
        menu.setObjectName(QStringLiteral("393"));
        QAction* font = menu.addAction(QStringLiteral("Font"));
        font->setData(ID_CONSOLE_FONT);
        QAction* layout = menu.addAction(QStringLiteral("Layout"));
        layout->setData(ID_CONSOLE_LAYOUT);
        // exec returns null when the menu is dismissed. A chosen id goes out as WM_COMMAND, so the
        // menu ends in the same handlers as the message map's other commands.
        if (QAction* chosen = menu.exec(pEvent->globalPosition().toPoint()))
            SendMessage(WM_COMMAND, MAKEWPARAM(WORD(chosen->data().toUInt()), 0), 0);
    }
}

void CViewConsole::mouseReleaseEvent(QMouseEvent* pEvent)
{
    if (m_bEatingPress)
    {
        // With two buttons down, letting go of one leaves the other in buttons(), and the
        // swallowing goes on until that one is up as well.
        m_bEatingPress = pEvent->buttons() != Qt::NoButton;
        return;
    }
    SendMouse(pEvent, int(ConsoleMouseAction::Release));
    m_folders.UpdateTitleAndIcon();
}

// Qt sends this in place of the second press, so the console learns of that press only from here.
void CViewConsole::mouseDoubleClickEvent(QMouseEvent* pEvent)
{
    if (m_bEatingPress)
        return;
    SendMouse(pEvent, int(ConsoleMouseAction::DoubleClick));
    m_folders.UpdateTitleAndIcon();
}

void CViewConsole::mouseMoveEvent(QMouseEvent* pEvent)
{
    // Movement is reported only while a button is held; plain hovering sends nothing.
    if (pEvent->buttons() != Qt::NoButton && !m_bEatingPress)
        SendMouse(pEvent, int(ConsoleMouseAction::Move));
}

void CViewConsole::focusInEvent(QFocusEvent* pEvent)
{
    CView::focusInEvent(pEvent);
    // MakeCursor picks the cursor's style by this flag, so it has to change first. The text is
    // untouched, which is why composing again is enough.
    m_bFocused = true;
    MakeCursor();
    ComposePicture();
    update();
}

void CViewConsole::focusOutEvent(QFocusEvent* pEvent)
{
    CView::focusOutEvent(pEvent);
    m_bFocused = false;
    MakeCursor();
    ComposePicture();
    update();
}

void CViewConsole::dragEnterEvent(QDragEnterEvent* pEvent)
{
    if (pEvent->mimeData()->hasUrls())
        pEvent->acceptProposedAction();
}

void CViewConsole::dropEvent(QDropEvent* pEvent)
{
    std::vector<WString> paths;
    // URLs that are not local files are skipped. The names pass through the file system's encoding
    // before they become wide text.
    for (const QUrl& url : pEvent->mimeData()->urls())
        if (url.isLocalFile())
            paths.push_back(Utf8ToWide(QFile::encodeName(url.toLocalFile()).toStdString()));
    pEvent->acceptProposedAction();
    for (const WString& piece : BuildDroppedPathsText(paths, kDropPieceChars))
        PasteText(piece);
}

WString CViewConsole::GetFKeyLabel(int item, uint32_t modifiers)
{
    // The sticky modifiers are passed along with those held down; a choice with id 0 means that
    // the key has no label here.
    const ConsoleLabelChoice choice =
        ChooseConsoleFKeyLabel(item, modifiers, StickyModifiers::GetAlt(),
                               StickyModifiers::GetCtrl(), StickyModifiers::GetShift());
    if (choice.id == 0)
        return WString();
    return CAppStringTable::GetInstance().GetString(choice.id, choice.key);
}

void CViewConsole::SetPaneConsole(bool bPaneConsole)
{
    m_folders.SetQuiet(bPaneConsole);
}

void CViewConsole::ChooseDrive()
{
    int marker = -1;
    std::vector<WString> roots;
    DrivesMenuOptions options;
    const int chosen = TrackDrivesMenu(this, marker, m_folders.GetConsoleFolder(), roots, options);
    // The menu's answer counts from 1, so 2 means roots[1]; 0 or less is no choice. The list is
    // filled by the menu, and an empty root is ignored.
    if (chosen > 0 && size_t(chosen) <= roots.size() && !roots[size_t(chosen) - 1].empty())
        m_folders.GoToFolder(roots[size_t(chosen) - 1]);
}

// "/a;/b" gives "/a". Without a semicolon find returns npos, and substr then takes the whole text.
void CViewConsole::SetConsoleDirectory(const WString& folders)
{
    // A list of folders names the first.
    const WString folder = folders.substr(0, folders.find(u';'));
    m_folders.SetConsoleDirectory(folder);
}

void CViewConsole::PasteText(const WString& text)
{
    if (text.empty() || !m_pHandler || !m_pHandler->IsStarted())
        return;
    // Nothing is sent once the console has ended.
    pollfd ended{m_pHandler->ProcessFd(), POLLIN, 0};
    // The descriptor becomes readable when the process ends; the zero timeout only looks and does
    // not wait. A negative descriptor is tested separately because poll ignores it and would
    // return 0, as for a running console. An error from poll also stops the paste.
    if (ended.fd < 0 || ::poll(&ended, 1, 0) != 0)
        return;
    m_pHandler->PasteText(text);
}

void CViewConsole::OnInitialUpdate()
{
    CView::OnInitialUpdate();
    if (CDocument* doc = GetDocument())
        m_folders.SetConsoleDirectory(doc->GetPathName());
}

void CViewConsole::OnActivateView(bool bActivate, CView* pActivateView, CView* pDeactiveView)
{
    CView::OnActivateView(bActivate, pActivateView, pDeactiveView);
    // Only this view's own activation counts, and only with a running console; title, icon and the
    // announced folder then match the console in front.
    if (bActivate && pActivateView == this && IsConsoleStarted())
    {
        m_folders.UpdateTitleAndIcon();
        m_folders.NotifyFolderChanged();
    }
}

// The console's side of the folder logic.
bool CViewConsole::RequestFolder(const WString& folder)
{
    // False covers both a console that is not running and a request the handler turned down, so
    // one test is enough for the caller.
    return m_pHandler && m_pHandler->IsStarted() && m_pHandler->RequestFolder(folder);
}

bool CViewConsole::TakePublishedFolder(WString& folder)
{
    return m_pHandler && m_pHandler->IsStarted() && m_pHandler->TakePublishedFolder(folder);
}

bool CViewConsole::TypeText(const WString& text)
{
    return m_pHandler && m_pHandler->IsStarted() && m_pHandler->PasteText(text);
}

// Types Enter to run a line that was typed before. The delay of 100 ms gives the shell time to act
// before AfterForwarding reads the published folder, and it is cleared again so that ordinary keys
// do not wait.
void CViewConsole::TypeEnter()
{
    if (!m_pHandler || !m_pHandler->IsStarted())
        return;
    ConsoleWindowMessage message;
    message.message = kConsoleMsgKeyDown;
    message.wParam = VK_RETURN;
    message.lParam = 0x00010001;
    message.wTextLength = 1;
    message.text[0] = u'\r';
    m_nInputDelay = 100;
    m_pHandler->PostWindowMessage(message);
    AfterForwarding();
    m_nInputDelay = 0;
}

WString CViewConsole::GetConsoleTitle()
{
    return m_pHandler ? m_pHandler->GetTitle() : WString();
}

// The window's side.
bool CViewConsole::RefusesAnnouncements()
{
    // Without a main window there is nobody to tell, which counts as a refusal; otherwise any
    // answer but 0 refuses.
    const HWND main = GetMainWindowHandle();
    if (!main)
        return true;
    NMPAYLOAD ask = MakeNotify(main, 0, kNotifyMayAnnounce, WPARAM(0));
    return ::SendMessage(main, ask) != 0;
}

void CViewConsole::AnnounceFolder(const WString& folder)
{
    const HWND main = GetMainWindowHandle();
    if (!main)
        return;
    // The first message carries the folder itself and the second only reports a change, so they
    // have to go in this order.
    NMPAYLOAD text = MakeNotify(m_hWnd, 0, kNotifySetProject, folder);
    ::SendMessage(main, text);
    NMPAYLOAD changed = MakeNotify(m_hWnd, 0, kNotifyFolderChanged, WPARAM(1));
    ::SendMessage(main, changed);
}

WString CViewConsole::GetProjectDisplayName()
{
    return GetSearchProject().GetDisplayName();
}

bool CViewConsole::HasDocument()
{
    return GetDocument() != nullptr;
}

WString CViewConsole::GetDocumentTitle()
{
    return GetDocument() ? GetDocument()->GetTitle() : WString();
}

void CViewConsole::SetDocumentTitle(const WString& title)
{
    if (CDocument* doc = GetDocument())
        doc->SetTitle(title);
}

void CViewConsole::SetFarIcon(bool far)
{
    // Applies only to the console's own frame. In the main window m_hFrame is null, so the
    // program's icon is left alone.
    if (CFrameWnd* frame = GetParentFrame(); frame && frame->m_hWnd == m_hFrame.load())
        frame->GetWidget()->setWindowIcon(
            QIcon::fromTheme(far ? QStringLiteral("system-file-manager")
                                 : QStringLiteral("utilities-terminal")));
}

// Commands.
void CViewConsole::OnLayout()
{
    ConsoleParams* params = Params();
    if (!params)
        return;
    CConsoleLayoutDlg dialog(this);
    dialog.m_nWidth = LoadShared(params->dwBufferColumns);
    dialog.m_bWidth = dialog.m_nWidth != 0;
    dialog.m_nHeight = LoadShared(params->dwBufferRows);
    dialog.m_bHeight = dialog.m_nHeight != 0;
    if (dialog.DoModal() != IDOK)
        return;
    // The dialog runs its own event loop, in which the console may have ended.
    if (!m_pHandler || !m_pHandler->IsStarted())
        return;
    // Width comes before height here, whereas RequestResize takes rows before columns.
    m_pHandler->ReapplyLayout(dialog.GetWidth(), dialog.GetHeight());
    RefreshNow();
}

void CViewConsole::OnUpdateLayout(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(Params() != nullptr);
}

// Lets the user pick font and text colour and stores both in the settings. CreateConsoleFont
// decides whether the face is acceptable, and only then is anything stored. Either way the focus
// returns to the console.
void CViewConsole::OnFontDialog()
{
    FontSettings& settings = GetSettings()->appearanceSettings.fontSettings;
    const COLORREF colour =
        settings.bUseColor ? settings.crFontColor : kConsolePalette[7];
    QFontDialog dialog(m_font, this);
    dialog.setObjectName(QStringLiteral("CConsoleFontDlg"));
    // Qt's own dialog is a widget dialog, which the colour button can be added to.
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    dialog.setOption(QFontDialog::MonospacedFonts);
    CColorPickerButton* colourButton = AddFontColorButton(dialog, colour);
    if (dialog.exec() == QDialog::Accepted)
    {
        const QFont chosen = dialog.selectedFont();
        const QFont before = m_font;
        const int width = m_nCharWidth, height = m_nCharHeight;
        if (CreateConsoleFont(chosen))
        {
            // From now on BuildFont starts from m_font instead of building a font from the
            // settings.
            m_bChosenFont = true;
            settings.strName = chosen.family().toStdU16String();
            settings.dwSize = DWORD(std::max(1, chosen.pointSize()));
            settings.bBold = chosen.weight() >= QFont::Bold;
            settings.bItalic = chosen.italic();
            settings.bUseColor = true;
            settings.crFontColor = colourButton->GetColor();
            m_tab.crCursorColor = settings.crFontColor;
            // Zero keeps the SendSize inside SetupScrollBars quiet for now. The second
            // CreateConsoleFont sets the cell size again, BuildFont then leaves it as it is, and
            // one size request follows at the end.
            m_nCharWidth = 0;
            SetupScrollBars();
            m_font = chosen;
            CreateConsoleFont(chosen);
            BuildDrawingObjects();
            DrawTextPicture();
            ComposePicture();
            repaint();
            SendSize();
        }
        else
        {
            // A proportional face is refused: the console keeps its font.
            m_font = before;
            m_nCharWidth = width;
            m_nCharHeight = height;
        }
    }
    setFocus(Qt::OtherFocusReason);
}

void CViewConsole::OnFontReset()
{
    FontSettings& settings = GetSettings()->appearanceSettings.fontSettings;
    settings.bUseColor = false;
    m_tab.crCursorColor = kConsolePalette[7];
    // BuildFont, reached through RefreshNow, now takes name, size and style from the settings
    // instead of m_font.
    m_bChosenFont = false;
    RefreshNow();
    // The cell may have another size now, so the row and column counts that fit are requested
    // after the measurement.
    SendSize();
}

void CViewConsole::OnUpOneLevel()
{
    // There is no parent of the root, so the drives menu is offered instead.
    if (m_folders.IsAtRoot())
    {
        ChooseDrive();
        return;
    }
    // Enter follows only if the text was accepted; otherwise it would run whatever already stands
    // on the shell's line.
    if (TypeText(u"cd .."))
        TypeEnter();
}

void CViewConsole::OnRefresh()
{
    RefreshNow();
}

void CViewConsole::OnFromProject()
{
    // Ignored while the view is announcing a folder itself, so that its own announcement cannot
    // send it off again.
    if (m_folders.IsAnnouncing())
        return;
    m_folders.GoToFolder(GetSearchProject().GetDisplayName());
}

void CViewConsole::OnHotPath(UINT nID)
{
    // The command id gives the slot. An empty slot offers to store the console's present folder, a
    // filled one goes to its folder.
    const size_t index = nID - ID_HOT_PATH_FIRST;
    auto& options = CProgramOptions::GetInstance();
    const WString hot = options.GetHotPath(index);
    if (IsEmptyHotPath(hot))
    {
        AskAssignHotPath(options, index, m_folders.GetConsoleFolder());
        return;
    }
    m_folders.GoToFolder(hot);
}

void CViewConsole::OnHotPathListEntry(UINT nID)
{
    const auto& list = CProgramOptions::GetInstance().m_vecHotPaths;
    const size_t index = nID - ID_DRIVE_FIRST;
    // The id range can be longer than the list, hence the bounds check. Unlike in OnHotPath, an
    // empty entry does nothing.
    if (index < list.size() && !IsEmptyHotPath(list[index]))
        m_folders.GoToFolder(list[index]);
}

void CViewConsole::OnExternalCommand(UINT nID)
{
    const auto& commands = CProgramOptions::GetInstance().m_vecExternalCommands;
    const size_t index = nID - ID_EXTERNAL_FIRST;
    if (index < commands.size())
        commands[index].Execute(m_folders.GetConsoleFolder());
}

// Starts the external console, editor or compare program from the settings; any id that is neither
// console nor editor means compare. An unset program is ignored, and a failed start is logged.
void CViewConsole::OnStartProgram(UINT nID)
{
    const auto& options = CProgramOptions::GetInstance();
    const WString& setting = nID == ID_TOOLS_START_EXTERNAL_CONSOLE
                                 ? options.m_strConsoleProgramPath
                             : nID == ID_TOOLS_START_EXTERNAL_EDITOR ? options.m_strEditProgramPath
                                                                     : options.m_strDiffProgramPath;
    if (setting.empty())
        return;
    DetachedStart start;
    if (nID == ID_TOOLS_START_EXTERNAL_CONSOLE)
    {
        // The panels' rule: a login shell runs inside a terminal.
        ConsoleInput input;
        input.path = m_folders.GetConsoleFolder();
        input.pathIsFolder = true;
        const WString resolved = ResolveProgramSetting(setting);
        // A setting that cannot be resolved is used as it was written, so a failure shows up at
        // the start.
        input.console = resolved.empty() ? setting : resolved;
        input.consoleIsShell = IsListedShell(setting);
        if (input.consoleIsShell)
            input.terminal = Utf8ToWide(ResolveProgram("x-terminal-emulator"));
        const ConsoleStart plan = PlanConsoleStart(input);
        if (!plan.problem.empty())
        {
            LogLine(plan.problem, LOG_ERROR);
            return;
        }
        start.program = NativePath(plan.program);
        for (const WString& arg : plan.args)
            start.args.push_back(NativePath(arg));
    }
    else
        start.program = NativePath(setting);
    // The program starts in the console's folder; ours never changes.
    start.folder = NativePath(m_folders.GetConsoleFolder());
    start.requireFolder = false;
    start.nullStdin = true;
    if (!StartDetached(start))
        LogLine(u"Cannot start: " + setting, LOG_ERROR);
}

void CViewConsole::OnNewFile()
{
    CVarkelDocManager* docs = GetVarkelDocManager();
    if (!docs)
        return;
    CDocument* doc = docs->OpenInEditor(WString(), ViewPosition());
    // The new file shows as bytes, whether or not a view takes it.
    SendCommandToDocViews(doc, kCmdShowAsBytes);
}

// The empty handler takes the command, and OnUpdateSave keeps it disabled: a console has nothing
// to save.
void CViewConsole::OnSave() {}

void CViewConsole::OnUpdateSave(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(false);
}

// Gives the copied screen as text, one string for each row. Trailing halves of wide characters are
// skipped, so a string can have fewer characters than the row has cells. Zero columns give an
// empty list.
std::vector<WString> CViewConsole::GetScreenRows()
{
    std::vector<WString> rows;
    std::lock_guard<std::mutex> lock(m_paintLock);
    const int columns = std::max(0, m_info.srWindow.Right - m_info.srWindow.Left + 1);
    for (size_t at = 0; columns > 0 && at + size_t(columns) <= m_cells.size(); at += size_t(columns))
    {
        WString row;
        for (size_t i = at; i < at + size_t(columns); ++i)
            if (!(m_cells[i].Attributes & COMMON_LVB_TRAILING_BYTE))
                row.push_back(m_cells[i].UnicodeChar);
        // Drops the spaces at the end: "dir   " becomes "dir". In a blank row find_last_not_of
        // gives npos, and npos + 1 is 0, so the whole row is erased but still counts as an empty
        // line.
        row.erase(row.find_last_not_of(u' ') + 1);
        rows.push_back(std::move(row));
    }
    return rows;
}
