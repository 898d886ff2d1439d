#include "mainframe/frame/ViewFindFile.h"

#include "app/ui/PaneViewInterfaces.h"
#include "platform/CommandIds.h"
#include "platform/ui/WinApp.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStyle>

IMPLEMENT_DYNCREATE(CViewFindFile, CView)

BEGIN_MESSAGE_MAP(CViewFindFile, CView)
ON_WM_CREATE()
ON_COMMAND(ID_TOOLS_FILES_MANAGE_VIEW, &CViewFindFile::OnFind)
ON_UPDATE_COMMAND_UI(ID_TOOLS_FILES_MANAGE_VIEW, &CViewFindFile::OnUpdateFind)
ON_COMMAND_EX(ID_FILE_RESULTS_SAVE_PATHS_AS, &CViewFindFile::OnSavePaths)
ON_UPDATE_COMMAND_UI(ID_FILE_RESULTS_SAVE_PATHS_AS, &CViewFindFile::OnUpdateSavePaths)
END_MESSAGE_MAP()

const char* CViewFindFile::s_pszDialogClass = "CFindFileDlg";

CViewFindFile::CViewFindFile()
{
    setObjectName(QStringLiteral("CViewFindFile"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_pScroll = new QScrollArea(this);
    m_pScroll->setFrameShape(QFrame::NoFrame);
    m_pScroll->setWidgetResizable(true);
    m_pScroll->setFocusPolicy(Qt::NoFocus);
    m_pScroll->viewport()->setAutoFillBackground(false);
    m_pScroll->setStyleSheet(QStringLiteral("QScrollArea { background: black; }"));
}

CViewFindFile::~CViewFindFile()
{
    qApp->removeEventFilter(this);
    ReleaseHandle();
}

CWnd* CViewFindFile::GetDialog() const
{
    return m_pDialogWidget ? m_pDialog : nullptr;
}

int CViewFindFile::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CView::OnCreate(lpcs) == -1)
        return -1;
    const CRuntimeClass* dialogClass = CRuntimeClass::FromName(s_pszDialogClass);
    CWnd* dialog = CreateObjectAs<CWnd>(dialogClass);
    if (dialog)
    {
        QWidget* widget = dialog->GetWidget();
        // The dialog lives inside the view as an ordinary child.
        widget->setWindowFlags(Qt::Widget);
        if (dialog->Create(this, 0, nullptr))
        {
            m_pScroll->setWidget(widget);
            widget->show();
            m_pDialog = dialog;
            m_pDialogWidget = widget;
        }
    }
    qApp->installEventFilter(this);
    LayoutDialog();
    return 0;
}

void CViewFindFile::OnInitialUpdate()
{
    CView::OnInitialUpdate();
    LayoutDialog();
}

void CViewFindFile::LayoutDialog()
{
    // The scroll area keeps the dialog at least at its minimum size and
    // scrolls it when the view is smaller.
    m_pScroll->setGeometry(rect());
    if (m_pDialogWidget)
    {
        const QSize minimum =
            m_pDialogWidget->minimumSize().expandedTo(m_pDialogWidget->minimumSizeHint());
        m_pDialogWidget->setMinimumSize(minimum);
    }
}

QSize CViewFindFile::sizeHint() const
{
    if (!m_pDialogWidget)
        return CView::sizeHint();
    const QSize dialog = m_pDialogWidget->minimumSize().expandedTo(m_pDialogWidget->minimumSizeHint());
    // The dialog may still scroll up and down: room for that scroll bar.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    return QSize(dialog.width() + bar + 2 * m_pScroll->frameWidth(), dialog.height());
}

void CViewFindFile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
}

void CViewFindFile::resizeEvent(QResizeEvent* pEvent)
{
    CView::resizeEvent(pEvent);
    LayoutDialog();
}

void CViewFindFile::focusInEvent(QFocusEvent* pEvent)
{
    CView::focusInEvent(pEvent);
    if (m_pDialogWidget)
        m_pDialogWidget->setFocus(pEvent->reason());
}

bool CViewFindFile::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    // Esc typed anywhere in the view hands the focus back to the main
    // window, before the window's own Esc key (Stop) and before the dialog
    // would take it as Cancel.
    const QEvent::Type type = pEvent->type();
    if ((type == QEvent::KeyPress || type == QEvent::ShortcutOverride) &&
        pWatched->isWidgetType() && static_cast<QKeyEvent*>(pEvent)->key() == Qt::Key_Escape &&
        static_cast<QKeyEvent*>(pEvent)->modifiers() == Qt::NoModifier)
    {
        auto* widget = static_cast<QWidget*>(pWatched);
        if (widget == this || isAncestorOf(widget))
        {
            if (type == QEvent::ShortcutOverride)
            {
                pEvent->accept();
                return true;
            }
            if (CWnd* main = AfxGetMainWnd())
                main->SetFocus();
            return true;
        }
    }
    return CView::eventFilter(pWatched, pEvent);
}

void CViewFindFile::OnFind()
{
    if (auto* dialog = dynamic_cast<IFindFileDialog*>(GetDialog()))
        dialog->OnFind();
}

void CViewFindFile::OnUpdateFind(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(GetDialog() != nullptr);
}

IPaneResultsPaths* CViewFindFile::FocusedResults() const
{
    auto* results = dynamic_cast<IPaneResultsPaths*>(GetDialog());
    return results && results->ResultsHaveFocus() ? results : nullptr;
}

bool CViewFindFile::OnSavePaths(UINT)
{
    // Another field of the pane has the focus: the command goes on to the
    // window behind (a panel saves its own rows).
    IPaneResultsPaths* results = FocusedResults();
    if (!results)
        return false;
    if (results->CanSavePaths())
        results->SavePaths();
    return true;
}

void CViewFindFile::OnUpdateSavePaths(CCmdUI* pCmdUI)
{
    if (IPaneResultsPaths* results = FocusedResults())
        pCmdUI->Enable(results->CanSavePaths());
    else
        pCmdUI->ContinueRouting();
}
