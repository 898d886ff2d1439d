/*
 * Loads one file's picture on a worker thread and paints it fitted or zoomed. A new path, a mode
 * change or a grown window only sets m_bLoadPending; the timer sees the flag and calls StartLoad,
 * the worker fills the shared request and posts the serial, and OnImagesReady moves the result
 * into the members that paintEvent draws. The GUI thread reads the result only after that message,
 * so the request needs no lock. A picture pasted from the clipboard is kept apart from the loaded
 * one and takes precedence in painting, copying and scrolling.
 */
#include "viewers/ui/ViewFilePic.h"

#include "app/core/AppStringTable.h"
#include "filemanager/shell/ui/ItemIcons.h"
#include "filemanager/shell/ui/ShellImageExtractor.h"
#include "platform/Ids.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/Painting.h"
#include "viewers/PictureLayout.h"
#include "viewers/SlideShowGeometry.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include <thread>

IMPLEMENT_DYNCREATE(CViewFilePic, CView)

std::atomic<int> CViewFilePic::s_nRunningLoaders{0};

BEGIN_MESSAGE_MAP(CViewFilePic, CView)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_TIMER()
ON_MESSAGE(WM_ITEM_IMAGES_READY, &CViewFilePic::OnImagesReady)
ON_COMMAND(ID_EDIT_COPY, &CViewFilePic::OnEditCopy)
ON_COMMAND(ID_EDIT_CUT, &CViewFilePic::OnEditCut)
ON_COMMAND(ID_EDIT_PASTE, &CViewFilePic::OnEditPaste)
ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, &CViewFilePic::OnUpdateEditAlways)
ON_UPDATE_COMMAND_UI(ID_EDIT_CUT, &CViewFilePic::OnUpdateEditAlways)
ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE, &CViewFilePic::OnUpdateEditAlways)
END_MESSAGE_MAP()

namespace
{
constexpr UINT_PTR kLoadTimer = 1;
// Changes that come within one tick share a load: stepping quickly over five files may decode just
// the last.
constexpr int kLoadTimerMs = 200;
} // namespace

CViewFilePic::CViewFilePic()
{
    setObjectName(QStringLiteral("CViewFilePic"));
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the background with this attribute, so paintEvent has to fill the whole
    // window before it draws.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_pHScroll = new QScrollBar(Qt::Horizontal, this);
    m_pVScroll = new QScrollBar(Qt::Vertical, this);
    m_pHScroll->hide();
    m_pVScroll->hide();
    connect(m_pHScroll, &QScrollBar::valueChanged, this, [this] { update(); });
    connect(m_pVScroll, &QScrollBar::valueChanged, this, [this] { update(); });
}

CViewFilePic::~CViewFilePic()
{
    ReleaseHandle();
    // The worker keeps its own share of the request and ends on its own;
    // nothing here waits for it.
    m_pRequest.reset();
    delete m_pIcon;
}

int CViewFilePic::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CView::OnCreate(lpcs) == -1)
        return -1;
    SetTimer(kLoadTimer, kLoadTimerMs);
    return 0;
}

void CViewFilePic::OnDestroy()
{
    m_pastedBitmap = QImage();
    KillTimer(kLoadTimer);
    CView::OnDestroy();
}

// A decode already running is not stopped, and its reply still counts until StartLoad raises the
// serial.
void CViewFilePic::SetPicturePath(const WString& path)
{
    m_strPicturePath = path;
    m_bLoadPending = true;
    update();
}

// Turning zoom on reloads only if the last decode was boxed to the window; turning it off reloads
// whenever there is a path. Until the new decode starts, the picture at hand is drawn in the new
// mode.
void CViewFilePic::SetZoomMode(bool on)
{
    if (on == m_bZoomMode)
        return;
    m_dZoomFactor = 1.0;
    m_bZoomMode = on;
    // A picture decoded to fit the window is too small to zoom: decode it
    // whole (and scaled again when fitting).
    if (!m_strPicturePath.empty() && (on ? !m_decodeBox.isEmpty() : true))
        m_bLoadPending = true;
    UpdateScrollBars();
    update();
}

void CViewFilePic::SetZoomFactor(double factor)
{
    if (!IsPictureZoomChange(m_dZoomFactor, factor))
        return;
    // No reload is needed, because paintEvent stretches the bitmap at hand to the new size.
    m_dZoomFactor = factor;
    UpdateScrollBars();
    update();
}

bool CViewFilePic::IsLoading() const
{
    return m_bLoaderRunning;
}

QString CViewFilePic::ShownName() const
{
    const size_t slash = m_strPicturePath.find_last_of(u'/');
    return QString::fromStdU16String(slash == WString::npos ? m_strPicturePath
                                                            : m_strPicturePath.substr(slash + 1));
}

QSize CViewFilePic::ClientSize() const
{
    return size();
}

void CViewFilePic::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != kLoadTimer || !m_bLoadPending)
        return;
    // The pending flag stays set, so a later tick starts the load.
    if (m_bLoaderRunning)
        return; // the running decode ends first
    StartLoad();
}

void CViewFilePic::FreeImages()
{
    m_bitmap = QImage();
    delete m_pIcon;
    m_pIcon = nullptr;
    m_nImageWidth = 0;
    m_nImageHeight = 0;
}

// Drops the old picture and hands a new request to a detached worker. Callers must make sure no
// worker is running, as OnTimer does.
void CViewFilePic::StartLoad()
{
    m_bImageReady = false;
    m_decodeStatus = PictureDecodeStatus::NoPicture;
    m_nDecodeError = 0;
    setAccessibleName(QString());
    FreeImages();
    // Cleared before the worker starts, so a path or mode change during the decode sets it again
    // and leads to another load.
    m_bLoadPending = false;
    auto request = std::make_shared<ItemImageRequest>();
    request->strPath = m_strPicturePath;
    // The worker posts its own reply, tagged, so a late reply of an earlier
    // request is never taken for this one's.
    request->hWnd = nullptr;
    // Size 0 x 0 asks for the whole picture, so a window without area is raised to at least 1 x 1:
    // 0 x 300 becomes 1 x 300 and still means a fitted decode.
    m_decodeBox = m_bZoomMode ? QSize() : ClientSize().expandedTo(QSize(1, 1));
    request->size = m_bZoomMode ? QSize(0, 0) : m_decodeBox;
    m_pRequest = request;
    const uint64_t serial = ++m_nRequestSerial;
    m_bLoaderRunning = true;
    // Taken on the GUI thread. The worker captures the handle and its share of the request but not
    // the view, which may be gone by the time the decode ends.
    HWND hWnd = GetSafeHwnd();
    // Counted before the thread exists, so nobody can see zero between the start and the first
    // work of the worker.
    s_nRunningLoaders.fetch_add(1);
    std::thread([request, serial, hWnd]() mutable {
        FetchItemImagesThreadProc(request.get());
        if (IsWindow(hWnd))
            ::PostMessage(hWnd, WM_ITEM_IMAGES_READY, WPARAM(serial), 0);
        // Released before the count drops, so a count of zero also means the workers hold no
        // requests any more.
        request.reset();
        s_nRunningLoaders.fetch_sub(1);
    }).detach();
    update();
}

LRESULT CViewFilePic::OnImagesReady(WPARAM wParam, LPARAM)
{
    // Drops a reply whose serial is not the newest, or whose request was already taken.
    if (uint64_t(wParam) != m_nRequestSerial || !m_pRequest)
        return 0;
    m_bLoaderRunning = false;
    // The worker posts after its decode has returned and does not touch the result again, so
    // moving out of it is free of races.
    ItemImageResult& result = m_pRequest->result;
    m_bitmap = std::move(result.bitmap);
    if (m_bitmap.format() == QImage::Format_ARGB32)
        PremultiplyBitmapAlpha(m_bitmap);
    m_nImageWidth = result.width;
    m_nImageHeight = result.height;
    m_decodeStatus = result.status;
    m_nDecodeError = result.error;
    const QString refusal = PictureRefusalText(m_decodeStatus, m_nDecodeError);
    setAccessibleName(refusal.isEmpty() ? QString() : ShownName() + QLatin1Char('\n') + refusal);
    // The icon is the fallback for a file that gave no bitmap. It becomes a pixmap here because
    // QPixmap belongs to the GUI thread; sizes below 1 are raised so that the pixmap is not
    // requested empty.
    if (m_bitmap.isNull() && !result.largeIcon.IsEmpty())
    {
        const QIcon icon = LoadItemIcon(result.largeIcon);
        if (!icon.isNull())
            m_pIcon = new QPixmap(icon.pixmap(std::max(m_nImageWidth, 1), std::max(m_nImageHeight, 1)));
    }
    m_pRequest.reset();
    // Set before UpdateScrollBars, which counts a picture as zoomed only when it is ready.
    m_bImageReady = true;
    UpdateScrollBars();
    update();
    return 0;
}

// The pasted picture is tested before the ready flag, so it can be copied even while a file is
// loading.
QImage CViewFilePic::GetShownPicture() const
{
    if (!m_pastedBitmap.isNull())
        return m_pastedBitmap;
    if (!m_bImageReady)
        return {};
    if (!m_bitmap.isNull())
        return m_bitmap;
    if (m_pIcon)
        return m_pIcon->toImage();
    return {};
}

void CViewFilePic::OnEditCopy()
{
    // The picture shown, never a grab of the screen: other windows stay
    // out of the clipboard.
    const QImage picture = GetShownPicture();
    if (!picture.isNull())
        QApplication::clipboard()->setImage(picture);
}

void CViewFilePic::OnEditCut()
{
}

void CViewFilePic::OnEditPaste()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (data && data->hasImage())
    {
        QImage image = qvariant_cast<QImage>(data->imageData());
        if (!image.isNull())
        {
            // Brings clipboard images of any format to 32 bits with alpha before the colours are
            // multiplied by it. A clipboard without an image leaves an earlier paste in place.
            image = image.convertToFormat(QImage::Format_ARGB32);
            PremultiplyBitmapAlpha(image);
            m_pastedBitmap = image;
        }
    }
    UpdateScrollBars();
    update();
}

void CViewFilePic::OnUpdateEditAlways(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(true);
}

WString CViewFilePic::GetFKeyLabel(int item, uint32_t modifiers)
{
    const ViewerLabelChoice choice = ChoosePictureFKeyLabel(item, modifiers);
    if (choice.id == 0)
        return WString();
    return CAppStringTable::GetInstance().GetString(choice.id, choice.key);
}

void CViewFilePic::OnActivateView(bool bActivate, CView* pActivateView, CView* pDeactiveView)
{
    if (bActivate)
        if (auto* owner = dynamic_cast<CView*>(CWnd::FromWidget(parentWidget())))
            if (CFrameWnd* frame = GetParentFrame())
            {
                // False asks, as in MFC, for no activation notice to the owner. Returning here
                // skips the base class, which would treat this child as the active view.
                frame->SetActiveView(owner, false);
                return;
            }
    CView::OnActivateView(bActivate, pActivateView, pDeactiveView);
}

void CViewFilePic::UpdateScrollBars()
{
    const int w = m_pastedBitmap.isNull() ? m_nImageWidth : m_pastedBitmap.width();
    const int h = m_pastedBitmap.isNull() ? m_nImageHeight : m_pastedBitmap.height();
    const PictureRect scroll = GetPictureScrollSize(w, h, m_bZoomMode && m_bImageReady, m_dZoomFactor);
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    bool needH = scroll.width > width();
    bool needV = scroll.height > height();
    // A bar takes room from the other direction and can make the second bar necessary. With a 500
    // x 400 window, bars of 15 and a picture of 490 x 600, the height needs a bar, 490 no longer
    // fits into 485, and both bars show with ranges 0..5 and 0..215. One pass is enough, as the
    // second test already sees the result of the first.
    needH = needH || (needV && scroll.width > width() - bar);
    needV = needV || (needH && scroll.height > height() - bar);
    const int viewW = width() - (needV ? bar : 0);
    const int viewH = height() - (needH ? bar : 0);
    m_pHScroll->setVisible(needH);
    m_pVScroll->setVisible(needV);
    m_pHScroll->setRange(0, std::max(0, scroll.width - viewW));
    m_pHScroll->setPageStep(std::max(1, viewW));
    m_pVScroll->setRange(0, std::max(0, scroll.height - viewH));
    m_pVScroll->setPageStep(std::max(1, viewH));
    m_pHScroll->setGeometry(0, height() - bar, viewW, bar);
    m_pVScroll->setGeometry(width() - bar, 0, bar, viewH);
}

// A reload is due when the window outgrows the decode box and the picture reached that box in some
// direction. With a box of 800 x 600 and a picture of 800 x 533, growing to 1000 x 700 decodes
// again; a 256 x 256 picture did not fill the box and is left alone. Shrinking never reloads, as
// the larger decode is simply drawn smaller.
void CViewFilePic::resizeEvent(QResizeEvent* e)
{
    CView::resizeEvent(e);
    // A fitted decode smaller than the new window would be drawn too small.
    if (!m_bZoomMode && !m_decodeBox.isEmpty() && !m_strPicturePath.empty() &&
        (width() > m_decodeBox.width() || height() > m_decodeBox.height()) &&
        (m_nImageWidth >= m_decodeBox.width() || m_nImageHeight >= m_decodeBox.height()))
        m_bLoadPending = true;
    UpdateScrollBars();
}

void CViewFilePic::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor background = palette().color(QPalette::Base);
    painter.fillRect(rect(), background);
    // A pasted picture needs no file, so it is drawn even while a load is under way.
    if (!m_bImageReady && m_pastedBitmap.isNull())
    {
        painter.setPen(palette().color(QPalette::Text));
        const QString text = QString::fromStdU16String(CAppStringTable::GetInstance().GetString(
            1053, u"IDS_VIEW_FILE_PIC_LOADING_PLEASE_WAIT"));
        painter.drawText(QRect(0, 0, width(), fontMetrics().height()), Qt::AlignLeft | Qt::AlignTop,
                         text);
        return;
    }
    const bool pasted = !m_pastedBitmap.isNull();
    const QString refusal = PictureRefusalText(m_decodeStatus, m_nDecodeError);
    if (!pasted && m_bitmap.isNull() && !refusal.isEmpty())
    {
        // The name and why its picture is not shown, in place of the
        // picture of its type.
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                         ShownName() + QLatin1Char('\n') + refusal);
        return;
    }
    const int w = pasted ? m_pastedBitmap.width() : m_nImageWidth;
    const int h = pasted ? m_pastedBitmap.height() : m_nImageHeight;
    if (w <= 0 || h <= 0 || (!pasted && m_bitmap.isNull() && !m_pIcon))
        return;
    const PictureRect r = GetPictureRect(w, h, width(), height(), m_bZoomMode, m_dZoomFactor);
    // Scroll positions count in zoom mode alone; a bar at 120 shifts the picture 120 pixels to the
    // left.
    const QPoint offset = m_bZoomMode ? QPoint(m_pHScroll->value(), m_pVScroll->value()) : QPoint();
    const QRect target(r.x - offset.x(), r.y - offset.y(), r.width, r.height);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (pasted)
        painter.drawImage(target, m_pastedBitmap);
    else if (!m_bitmap.isNull())
        painter.drawImage(target, m_bitmap);
    else
        painter.drawPixmap(target, *m_pIcon);
}

void CViewFilePic::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        ++m_nDragCount;
    update();
    CView::mousePressEvent(e);
}

void CViewFilePic::mouseReleaseEvent(QMouseEvent* e)
{
    // The test keeps the count from going below zero on a release whose press this view never got.
    if (e->button() == Qt::LeftButton && m_nDragCount > 0)
        --m_nDragCount;
    update();
    CView::mouseReleaseEvent(e);
}

void CViewFilePic::mouseMoveEvent(QMouseEvent* e)
{
    if (m_nDragCount > 0)
        update();
    CView::mouseMoveEvent(e);
}

void CViewFilePic::wheelEvent(QWheelEvent* e)
{
    // With no vertical bar there is nothing to scroll, so the wheel goes the base class's way.
    if (m_pVScroll->isVisible())
        QApplication::sendEvent(m_pVScroll, e);
    else
        CView::wheelEvent(e);
}
