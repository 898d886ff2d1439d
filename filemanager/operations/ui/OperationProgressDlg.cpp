#include "filemanager/operations/ui/OperationProgressDlg.h"

#include "filemanager/panes/ui/PictureGifEx.h"
#include "mainframe/config/IndexProgressMonitor.h"
#include "mainframe/ui/UiText.h"
#include "platform/WindowMessages.h"
#include "platform/ui/GuiThread.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{
uint64_t SteadyNowMs()
{
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

uint64_t NowMs()
{
    return COperationProgressDlg::s_now ? COperationProgressDlg::s_now() : SteadyNowMs();
}

// The picture's width, the window's own when there is room for it.
constexpr int kPictureWidth = 400;

int PreferredWidth(const QWidget* window)
{
    const QMargins margins = window->layout()->contentsMargins();
    return kPictureWidth + margins.left() + margins.right();
}

const char* ClassName(ProgressWindowKind kind)
{
    switch (kind)
    {
    case ProgressWindowKind::Archive:
        return "COperationProgressArchiveDlg";
    case ProgressWindowKind::Delete:
        return "COperationProgressDeleteDlg";
    default:
        return "COperationProgressCopyDlg";
    }
}
} // namespace

std::function<uint64_t()> COperationProgressDlg::s_now;

COperationProgressDlg::COperationProgressDlg(ProgressWindowKind kind,
                                             std::shared_ptr<OperationProgressLink> link,
                                             QWidget* parent)
    : QDialog(parent), m_kind(kind), m_link(std::move(link)), m_startMs(NowMs())
{
    setObjectName(QString::fromLatin1(ClassName(kind)));
    setWindowIcon(QApplication::windowIcon());
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    m_pPicture = new CPictureGifEx(this);
    m_pPicture->setObjectName(QStringLiteral("1143"));
    // The picture and the texts ask for no width of their own: a panel
    // narrower than the picture still shows the whole window, Cancel
    // included, with the texts cut at its right edge.
    m_pPicture->setFixedHeight(40);
    m_pPicture->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_pPicture->LoadFromResource(kind == ProgressWindowKind::Copy   ? 338
                                 : kind == ProgressWindowKind::Move ? 340
                                                                    : 339);
    m_pPicture->Draw();
    layout->addWidget(m_pPicture);
    m_pInstruction = new QLabel(this);
    m_pInstruction->setObjectName(QStringLiteral("instruction"));
    QFont bigger = m_pInstruction->font();
    bigger.setPointSizeF(bigger.pointSizeF() * 1.25);
    m_pInstruction->setFont(bigger);
    m_pInstruction->setTextFormat(Qt::PlainText);
    m_pInstruction->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(m_pInstruction);
    m_pBar = new QProgressBar(this);
    m_pBar->setRange(0, 65535);
    m_pBar->setTextVisible(false);
    layout->addWidget(m_pBar);
    m_pContent = new QLabel(this);
    m_pContent->setObjectName(QStringLiteral("content"));
    m_pContent->setTextFormat(Qt::PlainText);
    m_pContent->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(m_pContent);
    auto* row = new QHBoxLayout;
    m_pToggle = new QToolButton(this);
    m_pToggle->setObjectName(QStringLiteral("details"));
    m_pToggle->setCheckable(true);
    m_pToggle->setArrowType(Qt::DownArrow);
    m_pToggle->setText(QStringLiteral("Details"));
    m_pToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    row->addWidget(m_pToggle);
    row->addStretch(1);
    m_pCancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_pCancel->setObjectName(QStringLiteral("2"));
    m_pCancel->setDefault(true);
    row->addWidget(m_pCancel);
    layout->addLayout(row);

    QObject::connect(m_pCancel, &QPushButton::clicked, this, [this] { reject(); });
    QObject::connect(m_pToggle, &QToolButton::toggled, this,
                     [this](bool on)
                     {
                         m_bExpanded = on;
                         m_pToggle->setArrowType(on ? Qt::UpArrow : Qt::DownArrow);
                         Tick();
                         resize(width(), sizeHint().height());
                     });
    m_pTimer = new QTimer(this);
    m_pTimer->setInterval(1000);
    QObject::connect(m_pTimer, &QTimer::timeout, this, [this] { Tick(); });
    m_pTimer->start();
    Tick();
    // Once more as soon as the starter has told the job's folders: a job
    // shorter than a tick would otherwise show only what was known before.
    QTimer::singleShot(0, this, [this] { Tick(); });
}

COperationProgressDlg::~COperationProgressDlg() = default;

void COperationProgressDlg::ResetStartTime()
{
    m_startMs = NowMs();
}

void COperationProgressDlg::Tick()
{
    ProgressSnapshot s;
    s.kind = m_kind;
    {
        std::lock_guard lock(m_link->lock);
        IFileOperationProgress* p = m_link->progress;
        if (!p)
            return;
        s.start = p->GetStart();
        s.end = p->GetEnd();
        s.done = p->GetCurrent();
        s.totalItems = p->GetTotalItems();
        s.doneItems = p->GetDoneItems();
        s.totalSize = p->GetTotalSize();
        s.current = p->GetCurrentItem();
        s.source = s.current;
        s.target = p->GetTarget();
    }
    const uint64_t now = NowMs();
    s.elapsedMs = now > m_startMs ? now - m_startMs : 0;
    m_texts = MakeProgressTexts(s);
    setWindowTitle(Q(m_texts.title));
    if (m_pInstruction->text() != Q(m_texts.instruction))
        m_pInstruction->setText(Q(m_texts.instruction));
    // The copy and move window writes its instruction over the animation too.
    if (m_kind == ProgressWindowKind::Copy || m_kind == ProgressWindowKind::Move)
        m_pPicture->SetText(Q(m_texts.instruction));
    // An empty range is the toolkit's busy bar.
    if (m_texts.marquee)
        m_pBar->setRange(0, 0);
    else
    {
        m_pBar->setRange(0, 65535);
        m_pBar->setValue(m_texts.barPosition);
    }
    ShowContent();
}

void COperationProgressDlg::ShowContent()
{
    if (!m_bExpanded)
    {
        m_pContent->setText(Q(m_texts.line1 + u"\n" + m_texts.line2));
        return;
    }
    // Labels padded with blanks to the widest label's width in this font.
    const QFontMetrics metrics(m_pContent->font());
    int widest = 0;
    for (const auto& [label, value] : m_texts.details)
        widest = std::max(widest, metrics.horizontalAdvance(Q(label)));
    QString text;
    for (const auto& [label, value] : m_texts.details)
    {
        QString padded = Q(label);
        while (metrics.horizontalAdvance(padded) < widest)
            padded += QLatin1Char(' ');
        text += padded + QLatin1Char(' ') + Q(value) + QLatin1Char('\n');
    }
    m_pContent->setText(text.trimmed());
}

void COperationProgressDlg::reject()
{
    {
        std::lock_guard lock(m_link->lock);
        if (m_link->stop)
            m_link->stop->RequestStop();
    }
    m_pTimer->stop();
    QDialog::reject();
}

namespace
{
// The list of items the panel shows. Its column header strip is an item
// view too, and so are the views of the other display modes, kept hidden: a
// window placed over one of those would be cut to the strip's height or put
// where the hidden view happens to lie, unseen and out of reach of the mouse.
QAbstractItemView* PanelList(QWidget* panel)
{
    if (!panel)
        return nullptr;
    QAbstractItemView* hidden = nullptr;
    for (QAbstractItemView* view : panel->findChildren<QAbstractItemView*>())
    {
        if (qobject_cast<QHeaderView*>(view))
            continue;
        if (view->isVisible())
            return view;
        if (!hidden)
            hidden = view;
    }
    return hidden;
}

// Centred over the area when it fits, else at the area's edge; never wider
// than the area, as long as the buttons still fit.
void CentreIn(QWidget* window, const QRect& area)
{
    const int width =
        std::max(window->minimumSizeHint().width(), std::min(PreferredWidth(window), area.width()));
    window->resize(width, window->sizeHint().height());
    const QSize size = window->size();
    window->move(area.x() + std::max(0, (area.width() - size.width()) / 2),
                 area.y() + std::max(0, (area.height() - size.height()) / 2));
}

// Keeps a panel's window over the panel's list while the panel is laid out
// and resized (a new panel gets its final size after the job has started).
class CentreOverList : public QObject
{
public:
    CentreOverList(QWidget* window, QWidget* list) : QObject(window), m_window(window), m_list(list)
    {
        list->installEventFilter(this);
        CentreIn(m_window, list->geometry());
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_list && m_list &&
            (event->type() == QEvent::Resize || event->type() == QEvent::Move))
            CentreIn(m_window, m_list->geometry());
        return false;
    }

private:
    QWidget* m_window;
    QPointer<QWidget> m_list;
};
} // namespace

COperationProgress::COperationProgress(ProgressWindowKind kind, IStopEnum* stop, QWidget* parent,
                                       QWidget* panel)
    : m_link(std::make_shared<OperationProgressLink>())
{
    // Made on the GUI thread: the window's end is later posted to it.
    EnsureGuiMessageQueue();
    m_link->progress = this;
    m_link->stop = stop;
    // The main window's progress sums every running job's; the child leaves
    // it when the job is freed.
    IndexProgressMonitor::GetInstance().AddChild(this);
    // Over a panel the window is a child of the widget holding its list,
    // laid over the list, so it moves and hides with the panel; otherwise a
    // window of its own over the main window.
    QAbstractItemView* list = PanelList(panel);
    QWidget* over = list && list->parentWidget() ? list->parentWidget() : parent;
    m_pFocusBefore = QApplication::focusWidget();
    if (!m_pFocusBefore && over)
        m_pFocusBefore = over->window()->focusWidget();
    m_pWindow = new COperationProgressDlg(kind, m_link, over);
    if (list && list->parentWidget())
        m_pWindow->setWindowFlags(Qt::Widget);
    m_pWindow->resize(PreferredWidth(m_pWindow), m_pWindow->sizeHint().height());
    if (list && list->parentWidget())
        new CentreOverList(m_pWindow, list);
    else if (over)
        CentreIn(m_pWindow, over->geometry());
    m_pWindow->show();
    m_pWindow->raise();
}

COperationProgress::~COperationProgress()
{
    {
        std::lock_guard lock(m_link->lock);
        m_link->progress = nullptr;
        m_link->stop = nullptr;
    }
    // The job may be freed on its worker: the window is looked at and
    // deleted on the GUI thread only, handed over through the queue whose
    // lock the worker shares.
    const QPointer<COperationProgressDlg> window = m_pWindow;
    if (window.isNull())
        return;
    const QPointer<QWidget> before = m_pFocusBefore;
    PostToGuiThread(
        [window, before]
        {
            if (!window)
                return;
            QWidget* main = window->window() == window ? window->parentWidget() : window->window();
            // The keys the window took go back where they were, unless the
            // user has taken them elsewhere meanwhile.
            QWidget* focus = main ? main->window()->focusWidget() : nullptr;
            const bool hadKeys = !focus || focus == window || window->isAncestorOf(focus);
            delete window.data();
            if (main)
                main->activateWindow();
            if (hadKeys && before && before->isVisible() && before->isEnabled())
                before->setFocus(Qt::OtherFocusReason);
        });
}
