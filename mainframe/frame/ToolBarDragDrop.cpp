/*
 * Lets a tool bar take two kinds of drop: plain text, which becomes the bar's title, and files,
 * which become one new external command. Entering and moving drags are accepted by the same tests
 * that the drop uses. A file drop is parsed into local paths, filtered, made into a command and
 * inserted into the program options' shared list at the place the pointer's x gives. Buttons and
 * list are tied by command id, ID_EXTERNAL_FIRST plus the index. The main window is notified last,
 * once the list has changed.
 */
#include "mainframe/frame/ToolBarDragDrop.h"

#include "app/core/ProgramOptions.h"
#include "app/core/QuickLaunchDrop.h"
#include "base/LogManager.h"
#include "filemanager/operations/PanelClipboard.h"
#include "platform/CommandIds.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/DropTextTarget.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

IMPLEMENT_DYNCREATE(CToolBarDragDrop, CWnd)

namespace
{
bool CarriesFiles(const QMimeData* pData)
{
    return pData && pData->hasFormat(QStringLiteral("text/uri-list"));
}

// Plain text without files or addresses: what retitles the bar. An empty
// text (also what a source that went away before the drop gives) would
// leave the bar without a name in the bars' menu: it is not taken.
bool CarriesText(const QMimeData* pData, WString* pText = nullptr)
{
    WString text;
    // Files are ruled out first, because a source often offers their names as plain text too, and
    // a dropped file would then rename the bar.
    if (CarriesFiles(pData) || !GetDropText(pData, text) || text.empty())
        return false;
    // Written only on success, so the caller's text stays as it was when false is returned.
    if (pText)
        *pText = std::move(text);
    return true;
}

// A name for the log: line breaks shown, not written.
WString Printable(WString path)
{
    for (WChar& c : path)
        if (c == u'\r' || c == u'\n')
            c = u'?';
    return path;
}
} // namespace

CToolBarDragDrop::CToolBarDragDrop(QWidget* pParent) : QToolBar(pParent)
{
    setAcceptDrops(true);
}

CToolBarDragDrop::~CToolBarDragDrop()
{
    ReleaseHandle();
}

void CToolBarDragDrop::dragEnterEvent(QDragEnterEvent* pEvent)
{
    if (CarriesFiles(pEvent->mimeData()) || CarriesText(pEvent->mimeData()))
        pEvent->acceptProposedAction();
    else
        QToolBar::dragEnterEvent(pEvent);
}

void CToolBarDragDrop::dragMoveEvent(QDragMoveEvent* pEvent)
{
    if (CarriesFiles(pEvent->mimeData()) || CarriesText(pEvent->mimeData()))
        pEvent->acceptProposedAction();
    else
        QToolBar::dragMoveEvent(pEvent);
}

void CToolBarDragDrop::dropEvent(QDropEvent* pEvent)
{
    const QMimeData* data = pEvent->mimeData();
    if (WString text; CarriesText(data, &text))
    {
        pEvent->acceptProposedAction();
        OnDropText(text);
        return;
    }
    if (!CarriesFiles(data))
    {
        QToolBar::dropEvent(pEvent);
        return;
    }
    // Kept in a variable because the string_view passed to the parser points into its bytes.
    const QByteArray block = data->data(QStringLiteral("text/uri-list"));
    // Only local files: other schemes and hosts are left out by the parser.
    const std::vector<WString> paths =
        ParseUriList(std::string_view(block.constData(), size_t(block.size())));
    pEvent->acceptProposedAction();
    // The x is in the bar's own coordinates, the same as the button positions it is compared with.
    OnDropFiles(paths, pEvent->position().toPoint().x(),
                (pEvent->modifiers() & Qt::ControlModifier) != 0);
}

void CToolBarDragDrop::OnDropText(const WString& text)
{
    setWindowTitle(QString::fromStdU16String(text));
}

bool CToolBarDragDrop::OnDropFiles(const std::vector<WString>& paths, int x, bool bCtrl)
{
    std::vector<WString> taken;
    taken.reserve(paths.size());
    for (const WString& path : paths)
    {
        // One refused name does not stop the others; empty names are skipped without a log line.
        if (IsStorableDroppedPath(path))
            taken.push_back(path);
        else if (!path.empty())
            LogLine(u"Quick Launch: a dropped name holding a line break is not taken: " +
                        Printable(path),
                    LOG_ERROR);
    }
    std::optional<ExternalCommand> command = MakeDroppedCommand(taken, bCtrl);
    if (!command)
        return false;

    CProgramOptions& options = CProgramOptions::GetInstance();
    std::vector<ExternalCommand>& commands = options.m_vecExternalCommands;
    std::vector<QuickLaunchButton> buttons;
    for (QAction* action : actions())
    {
        QWidget* button = widgetForAction(action);
        if (!button || !action->isVisible())
            continue;
        const UINT nID = GetActionCommandId(action);
        QuickLaunchButton place;
        place.left = button->x();
        place.width = button->width();
        // The lower bound is tested first, since the unsigned subtraction would wrap for smaller
        // ids. With five commands, ID_EXTERNAL_FIRST + 2 gives index 2; a button of another
        // command is still listed for its position.
        if (nID >= ID_EXTERNAL_FIRST && nID - ID_EXTERNAL_FIRST < commands.size())
            place.commandIndex = int(nID - ID_EXTERNAL_FIRST);
        buttons.push_back(place);
    }
    const size_t index = QuickLaunchDropIndex(buttons, x, commands.size());
    // Inserting at 1 in a list of three moves old commands 1 and 2 to 2 and 3, while the present
    // buttons still carry ids for the old indexes.
    commands.insert(commands.begin() + ptrdiff_t(index), *command);

    // Without a main window the command is still added and the result is still true.
    if (const HWND main = GetMainWindowHandle())
    {
        NMPAYLOAD notify = MakeNotify(m_hWnd, 0, 1144);
        ::SendMessage(main, notify);
    }
    return true;
}
