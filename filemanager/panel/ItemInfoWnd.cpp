/*
 * Draws an information pane for one file system item: its picture, or the reason there is none,
 * beside label and value lines that can partly be edited in place. SetItem only stores the path
 * and raises two pending flags; a timer then starts at most one picture worker and one information
 * worker, so quick selection changes collapse into the last one. Workers fill a shared job object
 * and post it back to the GUI thread, where it is taken only if its path is still the current one.
 * Members of the pane are touched on the GUI thread alone, and the counters the workers share are
 * atomics. Each change of texts or picture ends in LayoutText, whose rectangles serve painting,
 * hit testing and the editors alike.
 */
#include "filemanager/panel/ItemInfoWnd.h"

#include "base/ErrorTexts.h"
#include "base/FilePaths.h"
#include "filemanager/panes/ui/PaneDrawing.h"
#include "filemanager/panes/ui/PaneText.h"
#include "filemanager/shell/ui/ShellImageExtractor.h"
#include "jobs/model/FileTypeText.h"
#include "platform/Utf8.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <thread>

std::atomic<int> CItemInfoWnd::s_nInfoWorkers{0};
std::atomic<int> CItemInfoWnd::s_nPictureWorkers{0};
// The highest count a single kind has reached, not the sum of both: one picture and one
// information worker together leave it at 1.
std::atomic<int> CItemInfoWnd::s_nPeakWorkers{0};

// Carries the path to the worker and the results back. The worker writes it before posting and the
// GUI thread reads it after, so it needs no lock.
struct ItemInfoJob
{
    WString path;
    WString name;
    WString type;
    WString drive;
    std::optional<VolumeFigures> figures;
    std::function<std::optional<VolumeFigures>(const std::string&)> readVolume;
};

struct ItemPictureJob
{
    WString path;
    QImage picture;
    PictureDecodeStatus status = PictureDecodeStatus::NoPicture;
    int error = 0;
};

namespace
{
// Raises the shared peak without a lock. A failed exchange reloads peak, so the loop ends once
// this thread has stored its count or another has stored one at least as high. With a delta of -1
// the loop normally has nothing to store.
void CountWorker(std::atomic<int>& kind, int delta)
{
    const int now = kind.fetch_add(delta) + delta;
    int peak = CItemInfoWnd::s_nPeakWorkers.load();
    while (now > peak && !CItemInfoWnd::s_nPeakWorkers.compare_exchange_weak(peak, now))
    {
    }
}

// The item's name, as the pane shows it beside a refusal.
QString RefusedName(const WString& path)
{
    WString name = path;
    // Trailing slashes go first, otherwise "/a/b/" would give an empty name instead of "b". The
    // size test keeps the root as "/".
    while (name.size() > 1 && name.back() == u'/')
        name.pop_back();
    const size_t slash = name.find_last_of(u'/');
    return QString::fromStdU16String(slash == WString::npos || name == u"/" ? name
                                                                            : name.substr(slash + 1));
}

// Indexed by part number: the context menu uses the same index for the caption, the visibility
// flag and the action's data, so the order must follow the part constants.
const char* const kPartNames[infopane::PartCount] = {"Picture",
                                                     "Name",
                                                     "Type",
                                                     "Available to you on volume",
                                                     "Total size of volume",
                                                     "Free space on volume"};
}  // namespace

CItemInfoWnd::CItemInfoWnd(QWidget* parent) : QWidget(parent), m_visible(255, true)
{
    setObjectName(QStringLiteral("VrkItemInfo"));
    // Without tracking, move events come only while a button is down, and neither the hover frame
    // nor the resize cursor would follow the mouse.
    setMouseTracking(true);
    // Qt no longer clears the background, so paintEvent has to cover the whole pane itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    QFont paneFont(QStringLiteral("Georgia"));
    paneFont.setPixelSize(14);
    setFont(paneFont);
    m_pTimer = new QTimer(this);
    m_pTimer->setInterval(200);
    connect(m_pTimer, &QTimer::timeout, this, [this] { OnTick(); });
    m_pTimer->start();
}

CItemInfoWnd::~CItemInfoWnd() = default;

// Changes the flag only; the lines stay as they are until they are rebuilt. Parts out of range are
// ignored.
void CItemInfoWnd::SetVisible(int part, bool on)
{
    if (part >= 0 && size_t(part) < m_visible.size())
        m_visible[size_t(part)] = on;
}

void CItemInfoWnd::SetItem(const WString& path, int row)
{
    // An open edit belongs to the old path, so it is dropped before the path changes.
    EndEdit(false);
    m_strPath = path;
    m_nRow = row;
    m_strName.clear();
    m_strType.clear();
    m_figures.reset();
    // The reason was the item before's.
    m_pictureRefusal.clear();
    // The index refers to the old item's line rectangles.
    m_nHovered = -1;
    BuildLines();
    update();
    m_bPicturePending = true;
    m_bInfoPending = true;
}

void CItemInfoWnd::OnTick()
{
    // One worker of each kind: a newer item waits until the running one
    // has reported.
    if (m_bPicturePending && !m_bPictureRunning)
        StartPictureWorker();
    if (m_bInfoPending && !m_bInfoRunning)
        StartInfoWorker();
}

void CItemInfoWnd::StartPictureWorker()
{
    // Cleared before the path is copied: a SetItem during the run raises it again, and the tick
    // after the report starts the newer item.
    m_bPicturePending = false;
    m_bPictureRunning = true;
    m_picture = QImage();
    m_pictureRefusal.clear();
    auto job = std::make_shared<ItemPictureJob>();
    job->path = m_strPath;
    // Half the pane's width and its set height, with at least 1 each so that a pane not yet laid
    // out still gives a valid size.
    const QSize limit(std::max(1, width() / 2), std::max(1, m_nHeight));
    QPointer<CItemInfoWnd> self(this);
    // Counted before the thread exists, so the count cannot miss a worker that has not run yet.
    CountWorker(s_nPictureWorkers, 1);
    std::thread([job, self, limit] {
        // Decoded at what the pane can show: a big JPEG is read at a fraction
        // of its size instead of whole and then shrunk.
        job->picture =
            ShellImageExtractor::DecodeFitted(job->path, limit, &job->status, &job->error);
        CountWorker(s_nPictureWorkers, -1);
        // Posted to the application object because the pane may be destroyed while the worker
        // runs. The worker only carries the guarded pointer; it is tested and used on the GUI
        // thread, where the pane lives.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, job] {
                if (!self)
                    return;  // the pane is gone: the result goes with the job
                // Reset even for an outdated result, otherwise OnTick would never start another
                // picture worker.
                self->m_bPictureRunning = false;
                if (job->path == self->m_strPath)
                {
                    self->m_picture = job->picture;
                    self->m_pictureRefusal = PictureRefusalText(job->status, job->error);
                    self->UpdateAccessibleText();
                    self->LayoutText();
                    self->update();
                    if (self->pictureShown)
                        self->pictureShown(job->path);
                }
            },
            Qt::QueuedConnection);
    }).detach();
}

void CItemInfoWnd::StartInfoWorker()
{
    m_bInfoPending = false;
    m_bInfoRunning = true;
    auto job = std::make_shared<ItemInfoJob>();
    job->path = m_strPath;
    // The function is copied into the job and called on the worker, so a replacement set in
    // readVolume must not touch widgets.
    job->readVolume = readVolume ? readVolume : ReadVolumeFigures;
    QPointer<CItemInfoWnd> self(this);
    CountWorker(s_nInfoWorkers, 1);
    std::thread([job, self] {
        const std::string bytes = WideToUtf8(job->path);
        // Any path that does not start with a slash leaves the results empty, but the job is still
        // reported so that the running flag is reset.
        if (!job->path.empty() && job->path[0] == u'/')
        {
            WString name = job->path;
            while (name.size() > 1 && name.back() == u'/')
                name.pop_back();
            const size_t slash = name.find_last_of(u'/');
            job->name = slash == WString::npos || name == u"/" ? name : name.substr(slash + 1);
            // The words of the list's Type column.
            struct stat st = {};
            // lstat does not follow a final link, so a link to a folder is typed as a link. If it
            // fails, the type comes from the extension alone.
            const bool known = ::lstat(bytes.c_str(), &st) == 0;
            const size_t dot = job->name.find_last_of(u'.');
            // Only the last dot counts: "a.tar.gz" gives "gz", then "GZ" after the ASCII-only
            // upper casing below. A name without a dot gives an empty extension.
            WString extension = dot == WString::npos ? WString() : job->name.substr(dot + 1);
            for (char16_t& c : extension)
                if (c >= u'a' && c <= u'z')
                    c = char16_t(c - u'a' + u'A');
            if (known && S_ISLNK(st.st_mode))
                job->type = u"Link";
            else if (known && S_ISDIR(st.st_mode))
                job->type = u"File Folder";
            else
                job->type = GetFileTypeText(extension, 0);
            // A stalled mount blocks here, on the worker, never the window.
            job->figures = job->readVolume(bytes);
            job->drive = GetDriveName(job->path);
        }
        CountWorker(s_nInfoWorkers, -1);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, job] {
                if (!self)
                    return;
                // Reset before the path test, so an outdated result still frees the way for the
                // pending item.
                self->m_bInfoRunning = false;
                if (job->path != self->m_strPath)
                    return;
                self->m_strName = job->name;
                self->m_strType = job->type;
                self->m_strDrive = job->drive;
                self->m_figures = job->figures;
                self->BuildLines();
                self->update();
            },
            Qt::QueuedConnection);
    }).detach();
}

// The lines must be built before LayoutText, which measures them and makes one rectangle for each.
void CItemInfoWnd::BuildLines()
{
    m_lines = BuildItemInfoLines(m_visible, m_strDrive, m_figures, m_strName, m_strType);
    UpdateAccessibleText();
    LayoutText();
}

void CItemInfoWnd::UpdateAccessibleText()
{
    // Told to the accessibility tools as what the pane shows: why the
    // picture is not shown, else the item's name and type.
    QString text;
    if (!m_pictureRefusal.isEmpty())
        text = RefusedName(m_strPath) + QLatin1Char('\n') + m_pictureRefusal;
    else if (!m_strName.empty())
        text = QString::fromStdU16String(m_strName) + QStringLiteral(" | ") +
               QString::fromStdU16String(m_strType);
    if (accessibleName() != text)
        setAccessibleName(text);
}

// The width of this rectangle is also where the text lines begin, so an empty one moves them to
// the left edge.
QRect CItemInfoWnd::PictureRect() const
{
    if (!m_visible[infopane::Picture])
        return QRect();
    if (m_picture.isNull() && !m_pictureRefusal.isEmpty())
    {
        // The name and the refusal take the picture's place, half the
        // pane's width at most.
        const QFontMetrics metrics(font());
        // The 12 extra pixels cover the 4 pixel inset paintEvent takes on each side, with 4 to
        // spare. In a pane 600 wide, a text of 188 gets 200, while one of 400 would need 412 and
        // is held to 300, where it wraps.
        const int wide = std::max(metrics.horizontalAdvance(RefusedName(m_strPath)),
                                  metrics.horizontalAdvance(m_pictureRefusal)) + 12;
        return QRect(0, 0, std::min(wide, std::max(1, width() / 2)), height());
    }
    if (m_picture.isNull())
        return QRect();
    QSize size = m_picture.size();
    // Pictures are shrunk but not enlarged: 400 by 200 in a pane 800 by 100 becomes 200 by 100.
    if (size.width() > width() || size.height() > height())
        size.scale(std::max(1, width()), std::max(1, height()), Qt::KeepAspectRatio);
    return QRect(QPoint(0, 0), size);
}

void CItemInfoWnd::LayoutText()
{
    const QFontMetrics metrics(font());
    std::vector<PaneSize> sizes;
    for (const WString& text : m_lines.texts)
    {
        const QString shown = PaneQString(text);
        sizes.push_back(PaneSize{metrics.horizontalAdvance(shown), metrics.height()});
    }
    const std::vector<PanePoint> points = LayoutItemInfoLines(sizes, height());
    m_nTextLeft = PictureRect().width();
    m_lineRects.clear();
    // Rectangles keep the index of their text. The minimum width of 40 leaves an empty or very
    // short value wide enough to point at and click.
    for (size_t i = 0; i < sizes.size(); ++i)
        m_lineRects.emplace_back(m_nTextLeft + points[i].x, points[i].y, std::max(sizes[i].cx, 40),
                                 sizes[i].cy);
    PlaceEditors();
}

void CItemInfoWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    DrawHorizontalGradient(painter, rect(), HasImage() ? QColor(0xF0, 0xFA, 0xFF) : QColor(0xD2, 0xE6, 0xF5),
                           QColor(0xBE, 0xDC, 0xF0), 100);
    const QRect picture = PictureRect();
    painter.setFont(font());
    if (!picture.isEmpty() && !m_picture.isNull())
        painter.drawImage(picture, m_picture);
    else if (!picture.isEmpty())
    {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(picture.adjusted(4, 2, -4, -2), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                         RefusedName(m_strPath) + QLatin1Char('\n') + m_pictureRefusal);
    }
    for (size_t i = 0; i < m_lines.texts.size() && i < m_lineRects.size(); ++i)
    {
        // Even lines are labels, drawn grey, and odd lines are their values; mousePressEvent
        // relies on the same parity.
        painter.setPen(i % 2 == 0 ? QColor(0x80, 0x80, 0x80) : palette().color(QPalette::WindowText));
        painter.drawText(m_lineRects[i], Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         PaneQString(m_lines.texts[i]));
    }
    if (m_nHovered >= 0 && size_t(m_nHovered) < m_lineRects.size())
    {
        painter.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
        // A one pixel pen draws the right and bottom edges just outside the rectangle, so it is
        // reduced by one to keep the frame within the line.
        painter.drawRect(m_lineRects[size_t(m_nHovered)].adjusted(0, 0, -1, -1));
    }
}

void CItemInfoWnd::resizeEvent(QResizeEvent*)
{
    LayoutText();
}

int CItemInfoWnd::HitTestLine(const QPoint& point) const
{
    for (size_t i = 0; i < m_lineRects.size(); ++i)
        if (m_lineRects[i].contains(point))
            return int(i);
    return -1;
}

void CItemInfoWnd::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_bDragging)
        return;
    const QPoint point = event->position().toPoint();
    // The top three pixels, 0 to 2, are the grip for changing the pane's height.
    if (point.y() < 3)
    {
        EndEdit(false);
        m_bDragging = true;
        // Global coordinates, because the pane itself can move under the mouse while its height
        // changes.
        m_nPressY = int(event->globalPosition().y());
        return;
    }
    const int line = HitTestLine(point);
    // BeginEdit is tried only for odd lines. A click on a label, on empty space or on a value that
    // cannot be edited discards the open edit instead.
    if (line < 0 || line % 2 == 0 || !BeginEdit(line))
        EndEdit(false);
}

void CItemInfoWnd::mouseMoveEvent(QMouseEvent* event)
{
    if (m_bDragging)
    {
        const int y = int(event->globalPosition().y());
        m_nHeight = infopane::DraggedHeight(m_nHeight, m_nPressY, y);
        // Each move is measured from the one before, so the start has to advance with the height
        // or the same distance would be added again.
        m_nPressY = y;
        if (relayoutParent)
            relayoutParent();
        return;
    }
    setCursor(event->position().y() < 3 ? Qt::SizeVerCursor : Qt::ArrowCursor);
    const int hovered = HitTestLine(event->position().toPoint());
    if (hovered != m_nHovered)
    {
        m_nHovered = hovered;
        update();
    }
}

void CItemInfoWnd::mouseReleaseEvent(QMouseEvent*)
{
    m_bDragging = false;
}

void CItemInfoWnd::contextMenuEvent(QContextMenuEvent* event)
{
    EndEdit(false);
    QMenu menu(this);
    for (int part = 0; part < infopane::PartCount; ++part)
    {
        QAction* action = menu.addAction(QString::fromLatin1(kPartNames[part]));
        action->setCheckable(true);
        action->setChecked(m_visible[size_t(part)]);
        action->setData(part);
    }
    if (QAction* chosen = menu.exec(event->globalPos()))
    {
        // A checkable action has already toggled when exec returns, so isChecked is the new state.
        SetVisible(chosen->data().toInt(), chosen->isChecked());
        Refresh();
    }
}

// Returns false, leaving any open edit as it was, when the line does not exist or is not editable.
// The editor and its buttons are created on first use and then only hidden and shown again.
bool CItemInfoWnd::BeginEdit(int line)
{
    if (line < 0 || size_t(line) >= m_lines.texts.size() || !m_lines.editable[size_t(line)])
        return false;
    m_nEdited = line;
    if (!m_pEdit)
    {
        m_pEdit = new QLineEdit(this);
        m_pEdit->setMaxLength(10240);
        m_pEdit->installEventFilter(this);
        m_pSave = new QPushButton(QStringLiteral("Save"), this);
        m_pCancel = new QPushButton(QStringLiteral("Cancel"), this);
        connect(m_pSave, &QPushButton::clicked, this, [this] { EndEdit(true); });
        connect(m_pCancel, &QPushButton::clicked, this, [this] { EndEdit(false); });
    }
    m_pEdit->setText(PaneQString(m_lines.texts[size_t(line)]));
    m_pEdit->show();
    m_pSave->show();
    m_pCancel->show();
    PlaceEditors();
    m_pEdit->setFocus();
    return true;
}

void CItemInfoWnd::PlaceEditors()
{
    // LayoutText calls this every time, so it has to do nothing while no line is being edited.
    if (!m_pEdit || m_nEdited < 0 || size_t(m_nEdited) >= m_lineRects.size())
        return;
    const QRect line = m_lineRects[size_t(m_nEdited)];
    m_pEdit->setGeometry(line.left(), line.top(), std::max(line.width(), 120), line.height() + 4);
    // Both buttons sit 8 pixels above the bottom edge, with 8 between them and 8 at the right: in
    // a pane 500 wide, Save spans 364 to 424 and Cancel 432 to 492.
    m_pSave->setGeometry(width() - 136, height() - 28, 60, 20);
    m_pCancel->setGeometry(width() - 68, height() - 28, 60, 20);
}

// Does nothing without an open edit, so callers need not check first. With commit, the name line
// renames the item on disk, while another line only changes the shown text, which lasts until the
// lines are next built.
void CItemInfoWnd::EndEdit(bool commit)
{
    if (m_nEdited < 0)
        return;
    const int line = m_nEdited;
    if (commit && m_pEdit)
    {
        const WString text = PaneWString(m_pEdit->text());
        if (line == m_lines.nameLine)
        {
            // Goes round again only when the rename failed and the user chose to retry; the old
            // texts and path stay unless it succeeds.
            for (;;)
            {
                WString newPath;
                const PaneRenameResult result = RenameItemInPane(m_strPath, text, newPath);
                if (result == PaneRenameResult::Renamed)
                {
                    m_lines.texts[size_t(line)] = text;
                    m_strName = text;
                    // From here on, results of workers started with the old path no longer match
                    // and are dropped. It is set before the callback so that the callback finds
                    // the pane on the new path.
                    m_strPath = newPath;
                    if (itemRenamed)
                        itemRenamed(m_nRow, newPath);
                    break;
                }
                if (result != PaneRenameResult::Failed)
                    break;  // nothing to do, or a name that is refused
                // Read at once, before another call can overwrite errno.
                const int code = errno;
                const bool retry = askRetry ? askRetry(code, m_strPath)
                                            : ShowApiErrorBox(u"MoveFile", code, m_strPath, nullptr,
                                                              MB_RETRYCANCEL | MB_ICONERROR) == IDRETRY;
                if (!retry)
                    break;
            }
        }
        else
            m_lines.texts[size_t(line)] = text;
    }
    // Cleared before LayoutText, so that PlaceEditors leaves the hidden controls alone.
    m_nEdited = -1;
    if (m_pEdit)
    {
        m_pEdit->hide();
        m_pSave->hide();
        m_pCancel->hide();
    }
    LayoutText();
    update();
}

bool CItemInfoWnd::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pEdit && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
    {
        EndEdit(false);
        // The key is consumed here, so Escape ends the edit without also reaching the editor or a
        // parent window.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
