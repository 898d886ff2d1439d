/*
 * Shows a list of pictures full screen with OpenGL while a worker decodes neighbouring ones ahead
 * into a ring of textures. OnCreate makes the shared state and the GL widget; the widget's
 * initialization makes the texture names and shaders and then starts the worker, whose context
 * shares textures with the widget's. Step moves the ring and signals the worker, which fills slots
 * and posts a message for each, and Paint draws the current slot or, until it is filled, the last
 * one drawn. Both threads hold ShowShared by shared_ptr, so the view can go without waiting for
 * the worker.
 */
#include "viewers/ui/ViewFullScreen.h"

#include "app/core/AppStringTable.h"
#include "app/core/ProgramOptions.h"
#include "base/LogManager.h"
#include "filemanager/shell/ui/ShellImageExtractor.h"
#include "mainframe/commands/FunctionKeys.h"
#include "platform/CommandIds.h"
#include "platform/FileStatus.h"
#include "platform/Threads.h"
#include "platform/Utf8.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/WinApp.h"
#include "viewers/SlideShowGeometry.h"
#include "viewers/SlideShowRing.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QOpenGLWidget>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <thread>

IMPLEMENT_DYNCREATE(CVfsDoc, CDocument)
IMPLEMENT_DYNCREATE(CViewFullScreen, CView)

BEGIN_MESSAGE_MAP(CViewFullScreen, CView)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_TIMER()
ON_MESSAGE(WM_SHOW_SLOT_READY, &CViewFullScreen::OnSlotReady)
ON_MESSAGE(WM_SHOW_RING_FILLED, &CViewFullScreen::OnRingFilled)
ON_COMMAND(ID_VIEW_GO_TO_FORWARD, &CViewFullScreen::OnForward)
ON_COMMAND(ID_VIEW_GO_TO_BACK, &CViewFullScreen::OnBack)
ON_COMMAND(ID_TOOLS_FILES_MANAGE_COPY_TO, &CViewFullScreen::OnSlideShow)
ON_COMMAND(ID_FKEY_CTRL_F5, &CViewFullScreen::OnSlideShowBack)
ON_COMMAND(ID_TOOLS_FILES_MANAGE_OPEN_ARCHIVE, &CViewFullScreen::OnGreyChange)
ON_COMMAND(ID_TOOLS_FILES_MANAGE_CREATE_ARCHIVE, &CViewFullScreen::OnMirror)
ON_COMMAND(ID_FKEY_CTRL_F10, &CViewFullScreen::OnMirrorBack)
END_MESSAGE_MAP()

namespace
{
constexpr UINT_PTR kRepaintTimer = 1;
constexpr UINT_PTR kPrefetchTimer = 2;
constexpr UINT_PTR kSlideTimer = 3;
// The most pixels one slot's texture may hold; larger pictures are decoded
// smaller (12 MP keeps a 4000x3000 photo whole).
constexpr int64_t kSlotPixelBudget = 12LL * 1000 * 1000;

// Positions are in window units with the origin at the bottom left. Dividing by the window size,
// doubling and subtracting 1 gives clip coordinates: x = 960 in a 1920 wide window becomes 0, the
// middle.
const char kVertexShader[] = R"(
attribute vec2 position;
attribute vec2 texCoord;
uniform vec2 windowSize;
varying vec2 uv;
void main()
{
    uv = texCoord;
    gl_Position = vec4(position / windowSize * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The grey renderings, as GreyValue computes them.
const char kFragmentShader[] = R"(
uniform sampler2D picture;
uniform int greyMode;
varying vec2 uv;
void main()
{
    vec4 c = texture2D(picture, uv);
    float r = c.r, g = c.g, b = c.b, v = r;
    float hi = max(r, max(g, b)), lo = min(r, min(g, b));
    if (greyMode == 1) v = (r + g + b) / 3.0;
    else if (greyMode == 2) v = 0.3 * r + 0.59 * g + 0.11 * b;
    else if (greyMode == 3) v = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    else if (greyMode == 4) v = 0.299 * r + 0.587 * g + 0.114 * b;
    else if (greyMode == 5) v = (hi + lo) / 2.0;
    else if (greyMode == 6) v = hi;
    else if (greyMode == 7) v = lo;
    gl_FragColor = greyMode == 0 ? vec4(r, g, b, c.a) : vec4(v, v, v, c.a);
}
)";
} // namespace

// What the view and its worker own together.
struct ShowShared
{
    // The slot vectors take their length from names, so names must stay declared before them.
    // Atomics can be neither copied nor moved, so the vectors get their full length here and
    // cannot be grown later. At least one slot is made, whatever ring size comes in.
    ShowShared(int ring, int tail) : ring(ring, tail), names(size_t(std::max(ring, 1)), 0),
                                     widths(names.size()), heights(names.size()),
                                     statuses(names.size()), errors(names.size())
    {
        for (auto& w : widths)
            w.store(0);
        for (auto& h : heights)
            h.store(0);
        for (auto& status : statuses)
            status.store(PictureDecodeStatus::NoPicture);
        for (auto& error : errors)
            error.store(0);
    }

    SlideShowRing ring;
    std::vector<unsigned> names; // texture names, made once by the view
    std::vector<std::atomic<int>> widths;
    std::vector<std::atomic<int>> heights;
    // What the slot's file gave: Decoded, or why it shows no picture (and
    // the errno of an unreadable one).
    std::vector<std::atomic<PictureDecodeStatus>> statuses;
    std::vector<std::atomic<int>> errors;
    // Manual reset, so once set it is seen by each later check: inside a pass, after it and at the
    // head of the loop.
    ThreadEvent stop{ThreadEvent::Reset::Manual};
    // The two direction events stay set until the worker starts its next pass, so a step made in
    // the middle of a decode is still seen afterwards.
    ThreadEvent forward{ThreadEvent::Reset::Manual};
    ThreadEvent backward{ThreadEvent::Reset::Manual};
    // Auto reset: one wait uses it up. Set while the worker is busy, it makes the next wait return
    // at once.
    ThreadEvent wake{ThreadEvent::Reset::Auto};
    // Null once the view is stopping; the worker loads it afresh before each message.
    std::atomic<HWND> view{nullptr};
    std::atomic<bool> started{false};
    QOpenGLContext* shareContext = nullptr; // the view's, read once at start
    QOffscreenSurface* surface = nullptr;    // made on the GUI thread
    // Written before the worker starts and only read after that, so it needs no atomic.
    int maxTextureSize = 2048;
};

namespace
{
// The worker: prepares the ring's pictures as textures on its own context.
void PrepareTexturesThread(std::shared_ptr<ShowShared> shared)
{
    auto context = std::make_unique<QOpenGLContext>();
    context->setShareContext(shared->shareContext);
    context->setFormat(shared->shareContext->format());
    // When the context cannot be made current the fill loop is skipped, but the surface is still
    // handed back for deletion below.
    const bool ready = context->create() && context->makeCurrent(shared->surface);
    // Decodes a file into the slot's texture. True means the slot has something to show, either a
    // picture or the reason for its absence; false means there is neither.
    auto load = [&](int slot, int, const WString& path) {
        ShellImageExtractor extractor;
        int side = shared->maxTextureSize;
        QSize box(side, side);
        extractor.ExtractThumbnail(path, box);
        QImage picture = std::move(extractor.m_bitmap);
        if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0)
        {
            // A picture that cannot be shown fills its slot with the reason.
            const PictureDecodeStatus status = extractor.m_decodeStatus;
            // These two statuses give no reason that could be displayed, so the slot is not
            // reported as filled.
            if (status == PictureDecodeStatus::NoPicture || status == PictureDecodeStatus::Decoded)
                return false;
            shared->widths[size_t(slot)].store(0);
            shared->heights[size_t(slot)].store(0);
            shared->errors[size_t(slot)].store(extractor.m_nDecodeError);
            // Stored after the error number, because the view looks at the status first and then
            // reads the error that goes with it.
            shared->statuses[size_t(slot)].store(status);
            return true;
        }
        const int64_t pixels = int64_t(picture.width()) * picture.height();
        if (pixels > kSlotPixelBudget)
        {
            // Both sides shrink by the square root of the ratio, so the area meets the budget.
            // 6000 x 4000 is 24 million pixels, the factor is about 0.707, and the result is 4242
            // x 2828, just under 12 million. The lower limit of 1 keeps a very thin strip from
            // vanishing.
            const double f = std::sqrt(double(kSlotPixelBudget) / double(pixels));
            picture = picture.scaled(std::max(1, int(picture.width() * f)),
                                     std::max(1, int(picture.height() * f)), Qt::KeepAspectRatio,
                                     Qt::SmoothTransformation);
        }
        // Every depth becomes 32-bit, premultiplied as blending wants it.
        picture = picture.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
        QOpenGLFunctions* gl = context->functions();
        // The name was made in the view's context; it is valid here because the two contexts share
        // their objects.
        gl->glBindTexture(GL_TEXTURE_2D, shared->names[size_t(slot)]);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Rows of 4-byte pixels are multiples of 4 at any width, so the upload needs no row
        // padding.
        gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, picture.width(), picture.height(), 0, GL_RGBA,
                         GL_UNSIGNED_BYTE, picture.constBits());
        gl->glBindTexture(GL_TEXTURE_2D, 0);
        // Waits until the upload is complete. Without it the view's context could draw the texture
        // on the other thread before its contents have arrived.
        gl->glFinish();
        shared->widths[size_t(slot)].store(picture.width());
        shared->heights[size_t(slot)].store(picture.height());
        // Published last, after the texture and its size, since DrawSlot tests the status before
        // it reads the size.
        shared->statuses[size_t(slot)].store(PictureDecodeStatus::Decoded);
        return true;
    };
    if (ready)
    {
        // A pass is broken off by a stop or by a step the other way. Steps in its own direction
        // let it go on, as it is already loading what they need.
        auto interrupted = [&](int f) {
            return shared->stop.IsSet() || (f > 0 ? shared->backward.IsSet() : shared->forward.IsSet());
        };
        int direction = 1;
        while (!shared->stop.IsSet())
        {
            // Both are cleared as the pass begins, so one found set later stands for a step made
            // since then.
            shared->forward.ResetEvent();
            shared->backward.ResetEvent();
            const int f = direction;
            const bool through = shared->ring.RunFillPass(
                f,
                [&](int slot, int index, const WString& path) {
                    if (!load(slot, index, path))
                        return false;
                    // Recorded before the report, so the view finds it.
                    shared->ring.FillSlot(slot, index, shared->ring.Generation());
                    if (HWND view = shared->view.load(); IsWindow(view))
                        PostMessage(view, WM_SHOW_SLOT_READY, WPARAM(slot), 0);
                    return true;
                },
                [&] { return interrupted(f); });
            if (through)
                if (HWND view = shared->view.load(); IsWindow(view))
                    PostMessage(view, WM_SHOW_RING_FILLED, 0, 0);
            if (shared->stop.IsSet())
                break;
            // Waits only if no step came in during the pass. The wait ends after half a second at
            // the latest, so the ring is looked over again even without a signal.
            if (!shared->forward.IsSet() && !shared->backward.IsSet())
                shared->wake.WaitFor(std::chrono::milliseconds(500));
            // Backward wins if both are set; with neither, the last direction goes on.
            direction = shared->backward.IsSet() ? -1 : shared->forward.IsSet() ? 1 : direction;
        }
        context->doneCurrent();
    }
    // The context goes first, on the thread that used it, and the surface it was current on is
    // deleted after it.
    context.reset();
    // The surface belongs to the GUI thread.
    QOffscreenSurface* surface = shared->surface;
    shared->surface = nullptr;
    PostToGuiThread([surface] { delete surface; });
}
} // namespace

// The drawing surface and input target of the show. It passes GL callbacks, keys, mouse and wheel
// on to the view and owns the shader program, which has to be created and destroyed with this
// widget's context current.
class ShowGlWidget : public QOpenGLWidget
{
public:
    explicit ShowGlWidget(CViewFullScreen* view) : QOpenGLWidget(view), m_pView(view)
    {
        setFocusPolicy(Qt::StrongFocus);
        // Move events then arrive only while a button is held, which is when the view can use
        // them.
        setMouseTracking(false);
    }
    ~ShowGlWidget() override
    {
        // Deleting the shader program needs its own context current, so it is dropped here and not
        // left to the member's destructor.
        makeCurrent();
        m_program.reset();
        doneCurrent();
    }

    // Null until Qt has made the context, so callers that may run earlier test it.
    QOpenGLFunctions* Gl() { return context() ? context()->functions() : nullptr; }
    std::unique_ptr<QOpenGLShaderProgram> m_program;
    // True once names, shaders and worker start have gone through; Paint draws no slots and
    // OnDestroy deletes no textures without it.
    bool m_bInitialized = false;

protected:
    bool event(QEvent* e) override
    {
        // The show's keys belong to it, before any window-wide key of the
        // same name (Esc, the arrows, F5, F9, F10).
        if (e->type() == QEvent::ShortcutOverride)
        {
            switch (static_cast<QKeyEvent*>(e)->key())
            {
            case Qt::Key_Escape:
            case Qt::Key_Space:
            case Qt::Key_Left:
            case Qt::Key_Right:
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
            case Qt::Key_F5:
            case Qt::Key_F9:
            case Qt::Key_F10:
                // Accepting the override makes Qt deliver the key as an ordinary press to
                // keyPressEvent instead of firing a shortcut. Keys outside this list keep their
                // shortcuts.
                e->accept();
                return true;
            default:
                break;
            }
        }
        return QOpenGLWidget::event(e);
    }
    void initializeGL() override { m_bInitialized = m_pView->InitializeGl(); }
    void paintGL() override { m_pView->Paint(); }
    void resizeGL(int w, int h) override { m_pView->Resize(w, h); }
    void keyPressEvent(QKeyEvent* e) override { m_pView->HandleKey(e); }
    void mousePressEvent(QMouseEvent* e) override { m_pView->HandleMouse(e); }
    void mouseMoveEvent(QMouseEvent* e) override { m_pView->HandleMouse(e); }
    void mouseReleaseEvent(QMouseEvent* e) override { m_pView->HandleMouse(e); }
    void wheelEvent(QWheelEvent* e) override { m_pView->HandleWheel(e); }
    void focusOutEvent(QFocusEvent* e) override
    {
        // Null stands for a lost focus and ends a drag whose release may never arrive here.
        m_pView->HandleMouse(nullptr);
        QOpenGLWidget::focusOutEvent(e);
    }

private:
    CViewFullScreen* m_pView;
};

CViewFullScreen::CViewFullScreen()
{
    setObjectName(QStringLiteral("CViewFullScreen"));
    setFocusPolicy(Qt::StrongFocus);
}

CViewFullScreen::~CViewFullScreen()
{
    StopWorker();
    ReleaseHandle();
}

QWidget* CViewFullScreen::GetGlWidget() const
{
    return m_pGl;
}

// Returning -1 makes the creation fail, as in MFC. The checks for OpenGL come first, so a refused
// view has no shared state, no widget and no timers to undo.
int CViewFullScreen::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CView::OnCreate(lpcs) == -1)
        return -1;
    // Without a display that draws with OpenGL there is no show.
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
    {
        LogLine(u"Full-screen pictures: OpenGL is not available on this display");
        return -1;
    }
    // Made only to learn whether a context can be created; it is gone when the function returns.
    QOpenGLContext probe;
    if (!probe.create())
    {
        LogLine(u"Full-screen pictures: OpenGL is not available on this display");
        return -1;
    }
    const auto& options = CProgramOptions::GetInstance();
    int ring = int(std::clamp<uint64_t>(options.m_nPicturesViewCacheSize, 10, 1000));
    int tail = int(std::clamp<uint64_t>(options.m_nPicturesViewCacheTailSize, 3, 1000));
    // Holds the tail to half the ring at most: a ring of 10 with a tail of 7 gets a tail of 5.
    if (tail * 2 >= ring)
        tail = ring / 2;
    m_pShared = std::make_shared<ShowShared>(ring, tail);
    m_pShared->view.store(GetSafeHwnd());
    m_pGl = new ShowGlWidget(this);
    m_pGl->setGeometry(rect());
    // Focus given to the view goes on to the widget, where the key handlers are.
    setFocusProxy(m_pGl);
    SetTimer(kRepaintTimer, kShowRepaintTimerMs);
    SetTimer(kPrefetchTimer, kShowPrefetchTimerMs);
    // A stored delay of 0 becomes 1 ms, and the longest is 1,000,000 ms.
    SetTimer(kSlideTimer, UINT(std::clamp<uint64_t>(options.m_nSlideShowDelayInMillisec, 1, 1000000)));
    return 0;
}

void CViewFullScreen::OnDestroy()
{
    StopWorker();
    KillTimer(kRepaintTimer);
    KillTimer(kPrefetchTimer);
    KillTimer(kSlideTimer);
    if (m_pShared)
        m_pShared->ring.MarkAllEmpty();
    if (m_pGl && m_pGl->m_bInitialized && m_pShared)
    {
        // Texture names are deleted in the current context, so the widget's has to be current for
        // the call.
        m_pGl->makeCurrent();
        if (QOpenGLFunctions* gl = m_pGl->Gl())
            gl->glDeleteTextures(GLsizei(m_pShared->names.size()), m_pShared->names.data());
        m_pGl->doneCurrent();
    }
    CView::OnDestroy();
}

// Runs from the widget's initializeGL with its context current. Size limit, texture names and
// shaders come before StartWorker, because the worker reads the first two without a lock, and a
// shader failure leaves before any worker exists.
bool CViewFullScreen::InitializeGl()
{
    QOpenGLFunctions* gl = m_pGl->Gl();
    if (!gl || !m_pShared)
        return false;
    gl->initializeOpenGLFunctions();
    gl->glClearColor(0, 0, 0, 1);
    GLint maxSize = 0;
    gl->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // Used by the worker as the side of its decode box: a driver that reports 32768 is held to
    // 16384, and a tiny answer is raised to 64.
    m_pShared->maxTextureSize = std::clamp(int(maxSize), 64, 16384);
    gl->glGenTextures(GLsizei(m_pShared->names.size()), m_pShared->names.data());
    m_pGl->m_program = std::make_unique<QOpenGLShaderProgram>();
    if (!m_pGl->m_program->addShaderFromSourceCode(QOpenGLShader::Vertex, kVertexShader) ||
        !m_pGl->m_program->addShaderFromSourceCode(QOpenGLShader::Fragment, kFragmentShader) ||
        !m_pGl->m_program->link())
    {
        LogLine(u"Full-screen pictures: the shaders did not build");
        return false;
    }
    StartWorker();
    return true;
}

void CViewFullScreen::StartWorker()
{
    // The started flag is never cleared, so a second initialization cannot start another worker on
    // the same shared state.
    if (!m_pShared || m_pShared->started.load() || !m_pGl || !m_pGl->context())
        return;
    // The worker's context draws to nothing; its surface is made here,
    // on the GUI thread, as the platform wants.
    m_pShared->surface = new QOffscreenSurface;
    // The worker's context takes the same format, so it can be made current on this surface.
    m_pShared->surface->setFormat(m_pGl->context()->format());
    m_pShared->surface->create();
    m_pShared->shareContext = m_pGl->context();
    m_pShared->started.store(true);
    // The thread gets its own shared_ptr, which keeps the ring, events and name list alive after
    // the view is gone.
    std::thread(PrepareTexturesThread, m_pShared).detach();
}

// Called from Close, OnDestroy and the destructor; setting the events again changes nothing.
void CViewFullScreen::StopWorker()
{
    if (!m_pShared)
        return;
    // The worker sees the stop at its next slot or wait; nobody waits here.
    m_pShared->view.store(nullptr);
    // Set before the other events, so a worker woken by them finds the stop already there. The
    // wake event cuts short its wait of up to half a second.
    m_pShared->stop.Set();
    m_pShared->forward.Set();
    m_pShared->backward.Set();
    m_pShared->wake.Set();
}

// Reads the pictures from the source list window into the ring. Returns false when there is no
// shared state or when the row count is unchanged and the caller did not insist; otherwise true,
// even if the list came out empty. A list window that no longer exists gives an empty list.
bool CViewFullScreen::RefreshList(bool always)
{
    auto* doc = dynamic_cast<CVfsDoc*>(GetDocument());
    HWND list = doc ? doc->GetSourceWindow() : nullptr;
    if (!m_pShared)
        return false;
    std::vector<WString> paths;
    std::vector<int> rows;
    int focused = -1;
    if (IsWindow(list))
    {
        NMPAYLOAD count = MakeNotify(list, 0, kNotifyListItemCount);
        const LRESULT n = ::SendMessage(list, count);
        // Skipped rows are added back before comparing: 9 pictures and 3 folders match a list of
        // 12 rows. An equal count keeps the paths already held.
        if (!always && int(n) == int(m_rowOfIndex.size()) + m_nSkippedRows)
            return false;
        NMPAYLOAD focus = MakeNotify(list, 0, kNotifyListFocusedItem);
        const int focusedRow = int(::SendMessage(list, focus));
        m_nSkippedRows = 0;
        for (int row = 0; row < int(n); ++row)
        {
            WString path;
            WString* out = &path;
            NMPAYLOAD ask = MakeNotify(list, UINT_PTR(row), kNotifyListItemPath, out);
            ::SendMessage(list, ask);
            // Folders (and the parent row, which names the folder) are not
            // pictures.
            FileStatus st;
            // A file whose status cannot be read stays in the list, since only an empty path or a
            // known folder is dropped.
            if (path.empty() || (GetFileStatus(WideToUtf8(path), st) && st.IsFolder()))
            {
                ++m_nSkippedRows;
                continue;
            }
            // Turns the list row into a picture index. With two folders ahead of the pictures,
            // focused row 3 becomes index 1; a focused folder leaves -1.
            if (row == focusedRow)
                focused = int(paths.size());
            paths.push_back(std::move(path));
            rows.push_back(row);
        }
    }
    m_rowOfIndex = rows;
    m_pShared->ring.RefreshList(std::move(paths), focused);
    return true;
}

void CViewFullScreen::SetTitleFromCurrent()
{
    CDocument* doc = GetDocument();
    if (!doc || !m_pShared)
        return;
    const WString path = m_pShared->ring.PathOf(m_pShared->ring.CurrentIndex());
    if (!path.empty())
        doc->SetPathName(path, true);
}

void CViewFullScreen::OnInitialUpdate()
{
    CView::OnInitialUpdate();
    if (!m_pShared)
        return;
    RefreshList(true);
    SetTitleFromCurrent();
    // The worker starts separately and may already be waiting on an empty ring, so it is told that
    // there are paths now.
    m_pShared->wake.Set();
    if (m_pGl)
        m_pGl->setFocus();
}

int CViewFullScreen::GetCurrentIndex() const
{
    return m_pShared ? m_pShared->ring.CurrentIndex() : -1;
}

// The slot number alone is not enough, because slots are reused: the last drawn slot must be the
// current one and still hold the current index. The slide timer relies on this.
bool CViewFullScreen::IsCurrentShown() const
{
    return m_pShared && m_nLastDrawn >= 0 && m_nLastDrawn == m_pShared->ring.CurrentSlot() &&
           m_pShared->ring.SlotIndex(m_nLastDrawn) == m_pShared->ring.CurrentIndex();
}

// Moves by delta pictures, refreshing the list first. The ring changes before the worker is
// signalled, so that it fills for the new position, and the repaint then shows the new slot or
// keeps the last picture until it is ready.
void CViewFullScreen::Step(int delta)
{
    if (!m_pShared || m_pShared->ring.ListCount() == 0)
        return;
    SlideShowRing& ring = m_pShared->ring;
    // The list as it stands: the count is asked each step, the paths only
    // when it changed.
    std::vector<WString> paths;
    const int before = ring.ListCount();
    RefreshList(false);
    // Checked again, as the refresh may have emptied the list; the repaint then happens without a
    // step.
    if (ring.ListCount() == 0)
    {
        update();
        return;
    }
    for (int i = 0; i < ring.ListCount(); ++i)
        paths.push_back(ring.PathOf(i));
    (void)before;
    ring.Step(delta, std::move(paths), -1);
    SetTitleFromCurrent();
    m_pShared->wake.Set();
    (delta > 0 ? m_pShared->forward : m_pShared->backward).Set();
    if (m_pGl)
        m_pGl->update();
}

// A running show stops whatever the direction asked for. Starting with 1 or -1 turns the ring that
// way if needed, and 0, sent by the space bar, keeps the direction it has.
void CViewFullScreen::ToggleSlideShow(int direction)
{
    if (!m_pShared)
        return;
    if (m_bSlideShow)
    {
        m_bSlideShow = false;
        return;
    }
    SlideShowRing& ring = m_pShared->ring;
    if (direction > 0 && ring.Direction() < 0)
        ring.SetDirection(1);
    if (direction < 0 && ring.Direction() >= 0)
        ring.SetDirection(-1);
    m_bSlideShow = true;
}

void CViewFullScreen::OnForward()
{
    Step(1);
}
void CViewFullScreen::OnBack()
{
    Step(-1);
}
void CViewFullScreen::OnSlideShow()
{
    ToggleSlideShow(1);
}
void CViewFullScreen::OnSlideShowBack()
{
    ToggleSlideShow(-1);
}
void CViewFullScreen::OnGreyChange()
{
    // Wraps round to 0, which the shader draws in the picture's own colours.
    m_nGreyMode = (m_nGreyMode + 1) % kGreyModeCount;
    if (m_pGl)
        m_pGl->update();
}
void CViewFullScreen::OnMirror()
{
    m_nOrientation = (m_nOrientation + 1) & 3;
    if (m_pGl)
        m_pGl->update();
}
void CViewFullScreen::OnMirrorBack()
{
    // Adding 3 and keeping two bits is one step back without going negative: 0 becomes 3, and 1
    // becomes 0.
    m_nOrientation = (m_nOrientation + 3) & 3;
    if (m_pGl)
        m_pGl->update();
}

void CViewFullScreen::OnTimer(UINT_PTR nIDEvent)
{
    if (!m_pShared)
        return;
    if (nIDEvent == kRepaintTimer && m_bTextureReady)
    {
        // One more repaint after a finished slot, on top of the one OnSlotReady asked for.
        m_bTextureReady = false;
        if (m_pGl)
            m_pGl->update();
    }
    else if (nIDEvent == kPrefetchTimer && m_bPrefetch)
    {
        // Switched off while the branch runs, so a prefetch tick arriving in between does nothing.
        m_bPrefetch = false;
        m_pShared->ring.MarkStale(m_pShared->ring.Direction());
        m_pShared->wake.Set();
        m_bPrefetch = true;
    }
    else if (nIDEvent == kSlideTimer && m_bSlideShow && IsCurrentShown())
    {
        // Reached only when the current picture has been drawn, so a slow decode holds the show
        // back instead of skipping pictures. With the flag down, another slide tick during Step is
        // ignored.
        m_bSlideShow = false;
        Step(m_pShared->ring.Direction() < 0 ? -1 : 1);
        m_bSlideShow = true;
    }
}

// Slots filled ahead need no repaint; only the one on screen does.
LRESULT CViewFullScreen::OnSlotReady(WPARAM wParam, LPARAM)
{
    if (m_pShared && int(wParam) == m_pShared->ring.CurrentSlot())
    {
        m_bTextureReady = true;
        if (m_pGl)
            m_pGl->update();
    }
    return 0;
}

LRESULT CViewFullScreen::OnRingFilled(WPARAM, LPARAM)
{
    return 0;
}

void CViewFullScreen::Close()
{
    StopWorker();
    if (CWnd* main = AfxGetMainWnd())
    {
        NMPAYLOAD ask = MakeNotify(main->GetSafeHwnd(), 0, 1171);
        if (::SendMessage(main->GetSafeHwnd(), ask) != 0)
            main->SendMessage(WM_COMMAND, ID_VIEW_FULL_SCREEN);
    }
    if (CFrameWnd* frame = GetParentFrame())
        frame->PostMessage(WM_CLOSE);
}

void CViewFullScreen::HandleKey(QKeyEvent* e)
{
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    switch (e->key())
    {
    case Qt::Key_Escape:
        Close();
        return;
    case Qt::Key_Space:
        // 0 starts the show in the direction the ring already has.
        ToggleSlideShow(0);
        return;
    case Qt::Key_PageUp:
    case Qt::Key_Left:
    case Qt::Key_Up:
        Step(-1);
        return;
    case Qt::Key_PageDown:
    case Qt::Key_Right:
    case Qt::Key_Down:
        Step(1);
        return;
    // The show's function keys, for a frame without the program's keys.
    case Qt::Key_F5:
        ToggleSlideShow(ctrl ? -1 : 1);
        return;
    case Qt::Key_F9:
        OnGreyChange();
        return;
    case Qt::Key_F10:
        ctrl ? OnMirrorBack() : OnMirror();
        return;
    default:
        // An ignored key travels on to the parent widget.
        e->ignore();
    }
}

// Holding the left button shows the natural size and dragging moves it; the release brings back
// the earlier size. The middle button switches between fitted and natural size for good, and the
// right button returns to fitted. A null event means the focus was lost.
void CViewFullScreen::HandleMouse(QMouseEvent* e)
{
    if (!e)
    {
        // The focus left: the drag ends.
        m_bDragging = false;
        return;
    }
    const QPointF p = e->position();
    if (e->type() == QEvent::MouseButtonPress)
    {
        if (e->button() == Qt::LeftButton)
        {
            // Press and mouse point start equal, so a drag begins with no shift.
            m_pressX = m_mouseX = p.x();
            m_pressY = m_mouseY = p.y();
            // Remembered for the release: after a middle click has chosen natural size, a left
            // click and release leaves it natural.
            m_bSavedNatural = m_bNatural;
            m_bNatural = true;
            m_bDragging = true;
            m_pGl->setFocus();
        }
        else if (e->button() == Qt::MiddleButton)
        {
            m_pressX = m_mouseX = p.x();
            m_pressY = m_mouseY = p.y();
            m_bSavedNatural = m_bNatural;
            m_bNatural = !m_bNatural;
        }
        else if (e->button() == Qt::RightButton)
            m_bNatural = m_bSavedNatural = false;
    }
    else if (e->type() == QEvent::MouseMove && m_bDragging)
    {
        m_mouseX = p.x();
        m_mouseY = p.y();
    }
    else if (e->type() == QEvent::MouseButtonRelease && e->button() == Qt::LeftButton)
    {
        m_bNatural = m_bSavedNatural;
        m_bDragging = false;
    }
    m_pGl->update();
}

void CViewFullScreen::HandleWheel(QWheelEvent* e)
{
    // Each wheel event is one step, however large its angle; a purely horizontal turn has 0 here
    // and does nothing.
    const int delta = e->angleDelta().y();
    if (delta < 0)
        Step(1);
    else if (delta > 0)
        Step(-1);
}

void CViewFullScreen::resizeEvent(QResizeEvent* e)
{
    CView::resizeEvent(e);
    if (m_pGl)
        m_pGl->setGeometry(rect());
}

void CViewFullScreen::Resize(int w, int h)
{
    m_nWidth = w;
    // The shader divides by the window size, so a height of 0 is raised to 1.
    m_nHeight = std::max(h, 1);
}

bool CViewFullScreen::DrawSlot(int slot, bool skipCheck)
{
    SlideShowRing& ring = m_pShared->ring;
    if (slot < 0 || slot >= ring.RingSize())
        return false;
    if (!skipCheck && !ring.CheckSlotCurrent(slot))
    {
        const int d = ring.Direction();
        m_pShared->wake.Set();
        if (d > 0)
            m_pShared->forward.Set();
        else if (d < 0)
            m_pShared->backward.Set();
        return false;
    }
    if (skipCheck && ring.SlotIndex(slot) < 0)
        return false;
    if (m_pShared->statuses[size_t(slot)].load() != PictureDecodeStatus::Decoded)
    {
        // A reason is said for its own picture only, never behind the next.
        if (skipCheck)
            return false;
        DrawRefusal(slot);
        m_nLastDrawn = slot;
        return true;
    }
    const int w = m_pShared->widths[size_t(slot)].load();
    const int h = m_pShared->heights[size_t(slot)].load();
    if (w <= 0 || h <= 0)
        return false;
    ShowGeometryInput in;
    in.windowWidth = m_nWidth;
    in.windowHeight = m_nHeight;
    in.pictureWidth = w;
    in.pictureHeight = h;
    in.pressX = m_pressX;
    in.pressY = m_pressY;
    in.mouseX = m_mouseX;
    in.mouseY = m_mouseY;
    in.naturalSize = m_bNatural;
    in.savedNaturalSize = m_bSavedNatural;
    // The quad comes back in window units with its y axis pointing up, matching the vertex shader.
    const ShowQuad q = GetShowQuad(in);
    const auto tex = GetShowTexCoords(m_nOrientation);
    // Texture rows run top to bottom; the quad's v runs bottom to top.
    const GLfloat positions[8] = {GLfloat(q.x), GLfloat(q.y), GLfloat(q.x + q.width), GLfloat(q.y),
                                  GLfloat(q.x + q.width), GLfloat(q.y + q.height), GLfloat(q.x),
                                  GLfloat(q.y + q.height)};
    GLfloat coords[8];
    for (int i = 0; i < 4; ++i)
    {
        coords[i * 2] = tex[size_t(i)][0];
        // Turns the row direction over: a v of 0 becomes 1, the last row of the upload.
        coords[i * 2 + 1] = 1.0f - tex[size_t(i)][1];
    }
    QOpenGLFunctions* gl = m_pGl->Gl();
    QOpenGLShaderProgram* program = m_pGl->m_program.get();
    program->bind();
    // Given in the same units as the quad; the viewport alone deals with device pixels.
    program->setUniformValue("windowSize", QVector2D(float(m_nWidth), float(m_nHeight)));
    program->setUniformValue("greyMode", m_nGreyMode);
    program->setUniformValue("picture", 0);
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glBindTexture(GL_TEXTURE_2D, m_pShared->names[size_t(slot)]);
    program->enableAttributeArray("position");
    program->enableAttributeArray("texCoord");
    // These arrays live in client memory and are read at the draw call, so the local variables
    // must stay in scope until then.
    program->setAttributeArray("position", positions, 2);
    program->setAttributeArray("texCoord", coords, 2);
    // The four corners run round the quad from the bottom left, so a fan makes it from two
    // triangles.
    gl->glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    program->disableAttributeArray("position");
    program->disableAttributeArray("texCoord");
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    program->release();
    if (!skipCheck)
        m_nLastDrawn = slot;
    return true;
}

void CViewFullScreen::DrawRefusal(int slot)
{
    const PictureDecodeStatus status = m_pShared->statuses[size_t(slot)].load();
    const WString path = m_pShared->ring.PathOf(m_pShared->ring.SlotIndex(slot));
    const size_t slash = path.rfind(u'/');
    const WString name = slash == WString::npos ? path : path.substr(slash + 1);
    const QString text = QString::fromStdU16String(name) + QLatin1Char('\n') +
                         PictureRefusalText(status, m_pShared->errors[size_t(slot)].load());
    // Told to the accessibility tools as what the view shows.
    if (accessibleName() != text)
        setAccessibleName(text);
    QPainter painter(m_pGl);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPointSizeF(font.pointSizeF() * 1.5);
    painter.setFont(font);
    painter.drawText(m_pGl->rect().adjusted(24, 24, -24, -24),
                     Qt::AlignCenter | Qt::TextWordWrap, text);
}

void CViewFullScreen::Paint()
{
    QOpenGLFunctions* gl = m_pGl ? m_pGl->Gl() : nullptr;
    if (!gl)
        return;
    const qreal dpr = m_pGl->devicePixelRatioF();
    // Sizes are in logical pixels while GL wants device pixels: 1280 x 720 at a ratio of 1.5 gives
    // 1920 x 1080.
    gl->glViewport(0, 0, int(m_nWidth * dpr), int(m_nHeight * dpr));
    gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!m_pShared || !m_pGl->m_bInitialized)
        return;
    const int current = m_pShared->ring.CurrentSlot();
    // While the current slot is being loaded the last picture stays up, so a step does not flash
    // black. Before the first picture the last slot is negative and DrawSlot turns it down.
    if (!DrawSlot(current, false))
        DrawSlot(m_nLastDrawn, true);
    const bool refused =
        m_nLastDrawn == current &&
        m_pShared->statuses[size_t(current)].load() != PictureDecodeStatus::Decoded;
    // Removes the refusal text once something else is shown, so accessibility tools do not go on
    // reading it.
    if (!refused && !accessibleName().isEmpty())
        setAccessibleName(QString());
}

WString CViewFullScreen::GetFKeyLabel(int item, uint32_t modifiers)
{
    // The sticky modifiers are passed along with those held down, so the label can follow either.
    const ViewerLabelChoice choice =
        ChooseSlideShowFKeyLabel(item, modifiers, StickyModifiers::GetAlt(),
                                 StickyModifiers::GetCtrl(), StickyModifiers::GetShift());
    if (choice.id == 0)
        return WString();
    return CAppStringTable::GetInstance().GetString(choice.id, choice.key);
}
