#include "viewers/ui/ViewOutput.h"

#include "platform/Ids.h"
#include "platform/WindowMessages.h"

#include <QEvent>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>

#include <deque>
#include <mutex>

IMPLEMENT_DYNCREATE(CViewOutput, CView)

BEGIN_MESSAGE_MAP(CViewOutput, CView)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_COMMAND(ID_EDIT_COPY, &CViewOutput::OnEditCopy)
ON_COMMAND(ID_EDIT_CUT, &CViewOutput::OnEditCut)
ON_COMMAND(ID_EDIT_PASTE, &CViewOutput::OnEditPaste)
ON_COMMAND(ID_EDIT_CLEAR, &CViewOutput::OnEditClear)
ON_COMMAND(ID_EDIT_SELECT_ALL, &CViewOutput::OnEditSelectAll)
ON_COMMAND(ID_EDIT_UNDO, &CViewOutput::OnEditUndo)
ON_COMMAND(ID_EDIT_REDO, &CViewOutput::OnEditRedo)
END_MESSAGE_MAP()

// What the window shares with the threads that log: the lines waiting for
// the window's thread and whether a flush is on its way. A posted flush
// holds its own share, so it finds the window gone rather than freed.
struct CViewOutput::Shared
{
    std::mutex lock;
    std::deque<WString> pending;
    bool flushPosted = false;
    bool enabled = true;
    CViewOutput* view = nullptr; // read and cleared on the window's thread only

    // Takes the waiting lines as one text, oldest first.
    QString Take()
    {
        std::lock_guard<std::mutex> guard(lock);
        QString text;
        for (const WString& line : pending)
            text += QString::fromStdU16String(line) + QLatin1Char('\n');
        pending.clear();
        flushPosted = false;
        return text;
    }
};

CViewOutput::CViewOutput() : m_pShared(std::make_shared<Shared>())
{
    setObjectName(QStringLiteral("CViewOutput"));
    m_ownerThread = std::this_thread::get_id();
    m_pShared->view = this;
    m_pEdit = new QPlainTextEdit(this);
    m_pEdit->setObjectName(QStringLiteral("outputText"));
    m_pEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Appended lines are not edits to undo, and the window stays bounded.
    m_pEdit->setUndoRedoEnabled(false);
    m_pEdit->setMaximumBlockCount(kMaxOutputLines);
    m_pEdit->setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    m_pEdit->viewport()->installEventFilter(this);
    setFocusProxy(m_pEdit);
}

CViewOutput::~CViewOutput()
{
    LogManager::GetInstance().RemovePublisher(u"Output");
    m_pShared->view = nullptr;
    ReleaseHandle();
}

int CViewOutput::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CView::OnCreate(lpcs) == -1)
        return -1;
    m_ownerThread = std::this_thread::get_id();
    LogManager::GetInstance().AddPublisher(u"Output", this);
    return 0;
}

void CViewOutput::OnDestroy()
{
    // After this no log line reaches the window: the log manager hands out
    // lines under the same lock it removes publishers with.
    LogManager::GetInstance().RemovePublisher(u"Output");
    m_pShared->view = nullptr;
    CView::OnDestroy();
}

void CViewOutput::SetPublishing(bool bOn)
{
    std::lock_guard<std::mutex> guard(m_pShared->lock);
    m_pShared->enabled = bOn;
    if (!bOn)
        m_pShared->pending.clear();
}

void CViewOutput::Publish(const WString& line, int)
{
    if (std::this_thread::get_id() == m_ownerThread)
    {
        if (!m_pShared->view)
            return;
        {
            std::lock_guard<std::mutex> guard(m_pShared->lock);
            if (!m_pShared->enabled)
                return;
        }
        QString text = m_pShared->Take();
        if (!line.empty())
            text += QString::fromStdU16String(line) + QLatin1Char('\n');
        Append(text);
        return;
    }
    std::shared_ptr<Shared> shared = m_pShared;
    bool post = false;
    {
        std::lock_guard<std::mutex> guard(shared->lock);
        if (!shared->enabled || line.empty())
            return;
        shared->pending.push_back(line);
        // A flood from workers keeps only the newest lines, as the window
        // itself would.
        while (shared->pending.size() > size_t(kMaxOutputLines))
            shared->pending.pop_front();
        post = !shared->flushPosted;
        shared->flushPosted = post || shared->flushPosted;
    }
    if (post)
        PostToGuiThread([shared] {
            if (CViewOutput* view = shared->view)
                view->Append(shared->Take());
            else
                shared->Take();
        });
}

void CViewOutput::Append(const QString& text)
{
    if (text.isEmpty())
        return;
    QString body = text;
    if (body.endsWith(QLatin1Char('\n')))
        body.chop(1);
    QTextCursor cursor(m_pEdit->document());
    cursor.movePosition(QTextCursor::End);
    // Each line is a block of its own; the first continues an empty window.
    if (!m_pEdit->document()->isEmpty())
        cursor.insertBlock();
    cursor.insertText(body);
    m_pEdit->verticalScrollBar()->setValue(m_pEdit->verticalScrollBar()->maximum());
}

void CViewOutput::ClearAll()
{
    {
        std::lock_guard<std::mutex> guard(m_pShared->lock);
        if (!m_pShared->enabled)
            return;
        m_pShared->pending.clear();
    }
    m_pEdit->clear();
}

bool CViewOutput::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pEdit->viewport() && event->type() == QEvent::MouseButtonDblClick)
    {
        ClearAll();
        return true;
    }
    return CView::eventFilter(watched, event);
}

void CViewOutput::resizeEvent(QResizeEvent* e)
{
    CView::resizeEvent(e);
    m_pEdit->setGeometry(rect());
}

void CViewOutput::OnEditCopy()
{
    m_pEdit->copy();
}
void CViewOutput::OnEditCut()
{
    m_pEdit->cut();
}
void CViewOutput::OnEditPaste()
{
    m_pEdit->paste();
}
void CViewOutput::OnEditClear()
{
    m_pEdit->textCursor().removeSelectedText();
}
void CViewOutput::OnEditSelectAll()
{
    m_pEdit->selectAll();
}
void CViewOutput::OnEditUndo()
{
    m_pEdit->undo();
}
void CViewOutput::OnEditRedo()
{
    m_pEdit->redo();
}
