/*
 * Decodes a picture and shows it in a widget, a GIF of several images being played by a worker
 * thread. Load prepares either a composer or a still image, and Draw then publishes the first
 * picture and, for a composer, starts the worker. The worker composes outside the lock and
 * publishes pixels with a raised serial under it; the timer's TakeFrame copies them when the
 * serial differs from the one last shown. The composer may be replaced or dropped only after Stop
 * has joined the worker, so Load begins with Unload, and Unload with Stop.
 */
#include "filemanager/panes/ui/PictureGifEx.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>

#include <chrono>
#include <cstring>

namespace
{
// Answers a null image on failure. Without a format the reader finds out the type itself. The
// conversion gives 32-bit pixels, which FramePixels relies on when it reads rows as QRgb.
QImage Decode(const QByteArray& data, const char* format = nullptr)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // A picture claiming a huge size is refused before it is allocated.
    reader.setAllocationLimit(256);
    QImage image;
    if (!reader.read(&image))
        return QImage();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// The pixels of the frame's own rectangle: a decoder may give the whole
// logical screen, filled with its background around the frame.
GifFramePixels FramePixels(const QImage& image, const GifFrameSpan& span)
{
    GifFramePixels frame;
    frame.left = span.left;
    frame.top = span.top;
    frame.delay = span.delay;
    frame.disposal = span.disposal;
    // A 20 x 10 frame at (5, 5) decoded as a 100 x 80 screen is cut out at (5, 5); decoded as 20 x
    // 10 it is taken whole from (0, 0). The intersection keeps the row reads inside the image when
    // the frame's rectangle reaches past its edge.
    QRect source(0, 0, image.width(), image.height());
    if (image.width() > span.width || image.height() > span.height)
        source = QRect(span.left, span.top, span.width, span.height).intersected(image.rect());
    frame.width = source.width();
    frame.height = source.height();
    frame.argb.reserve(size_t(frame.width) * size_t(frame.height));
    for (int y = source.top(); y <= source.bottom(); ++y)
    {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        frame.argb.insert(frame.argb.end(), row + source.left(), row + source.left() + frame.width);
    }
    return frame;
}

// A picture of its own (never sharing the pixels' storage).
QImage ToImage(const std::vector<uint32_t>& pixels, int width, int height)
{
    // An unloaded control has a 0 x 0 frame, so CurrentPicture answers a null image then.
    if (width <= 0 || height <= 0 || pixels.size() < size_t(width) * size_t(height))
        return QImage();
    QImage image(width, height, QImage::Format_ARGB32);
    if (image.isNull())
        return image;
    for (int y = 0; y < height; ++y)
        std::memcpy(image.scanLine(y), pixels.data() + size_t(y) * size_t(width), size_t(width) * 4);
    return image;
}

// Packs the rows without gaps, width pixels each, which is the layout ToImage reads back.
std::vector<uint32_t> ToPixels(const QImage& picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    std::vector<uint32_t> pixels;
    pixels.reserve(size_t(image.width()) * size_t(image.height()));
    for (int y = 0; y < image.height(); ++y)
    {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        pixels.insert(pixels.end(), row, row + image.width());
    }
    return pixels;
}
}  // namespace

CPictureGifEx::CPictureGifEx(QWidget* parent) : QWidget(parent), m_background(Qt::white)
{
    // Qt no longer clears the widget before painting, so paintEvent has to fill the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Half the shortest wait a GIF frame gets (50 ms): a frame is shown at
    // most this late.
    m_take.setInterval(25);
    connect(&m_take, &QTimer::timeout, this, [this] { TakeFrame(); });
}

CPictureGifEx::~CPictureGifEx()
{
    // The worker uses this object's members, and destroying a std::thread that is still joinable
    // ends the program.
    Stop();
}

bool CPictureGifEx::LoadFromResource(int id)
{
    QFile file(QStringLiteral(":/gif/%1.gif").arg(id));
    if (!file.open(QIODevice::ReadOnly))
    {
        Unload();
        return false;
    }
    return Load(file.readAll());
}

bool CPictureGifEx::Load(const QByteArray& data)
{
    // The old picture goes first, so a load that fails leaves the control empty rather than
    // showing the previous picture.
    Unload();
    const std::string_view bytes(data.constData(), size_t(data.size()));
    GifCut cut;
    const bool gif = IsGifData(bytes);
    if (gif && !CutGif(bytes, cut))
        return false;
    const QColor face = palette().color(QPalette::Button);
    QImage still;
    if (gif && cut.frames.size() > 1)
    {
        std::vector<GifFramePixels> frames;
        for (const GifFrameSpan& span : cut.frames)
        {
            const std::string alone = MakeStandaloneGif(bytes, cut, span);
            const QImage image =
                Decode(QByteArray(alone.data(), qsizetype(alone.size())), "gif");
            if (!image.isNull())  // a frame that does not decode is skipped
                frames.push_back(FramePixels(image, span));
        }
        if (frames.empty())
            return false;
        m_composer = std::make_unique<GifComposer>(cut.width, cut.height, face.rgba(),
                                                   std::move(frames));
        m_frameCount = m_composer->FrameCount();
        m_size = QSize(cut.width, cut.height);
    }
    else
    {
        still = Decode(data);
        if (still.isNull())
            return false;
        m_size = still.size();
        m_frameCount = 1;
    }
    m_background = face;
    m_shown = QImage(m_size, QImage::Format_ARGB32);
    m_shown.fill(face);
    m_still = still;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_frame.assign(size_t(m_size.width()) * size_t(m_size.height()), face.rgba());
        m_frameWidth = m_size.width();
        m_frameHeight = m_size.height();
        // Both serials move together because m_shown already holds this plain face colour:
        // TakeFrame has nothing to fetch until Draw publishes.
        m_shownSerial = ++m_frameSerial;
    }
    resize(m_size);
    m_loaded = true;
    return true;
}

bool CPictureGifEx::Draw()
{
    if (!m_loaded)
        return false;
    if (m_composer)
    {
        // A joinable thread means the animation is already playing, and a second Draw changes
        // nothing. After Stop the thread is no longer joinable, so Draw starts a new worker from
        // the composer's current frame.
        if (!m_thread.joinable())
        {
            // The first frame is shown at once; the worker owns the composer
            // from its first wait on.
            const int frame = m_composer->Current();
            const int waitMs = m_composer->ShowCurrent();
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_frame = m_composer->Pixels();
                ++m_frameSerial;
            }
            TakeFrame();
            m_thread = std::thread([this, frame, waitMs] { Run(frame, waitMs); });
            m_take.start();
        }
        return true;
    }
    {
        // The still is drawn over the face colour Load filled in, which shows through its
        // transparent parts. The block ends the painter before ToPixels reads m_shown.
        QPainter painter(&m_shown);
        painter.drawImage(QPoint(0, 0), m_still);
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_frame = ToPixels(m_shown);
        m_shownSerial = ++m_frameSerial;
    }
    update();
    return true;
}

// The first frame was composed by Draw, so the loop reports and waits before it advances. The
// mutex is held except while the observer runs or the composer works, so the control's thread is
// not held up by composing.
void CPictureGifEx::Run(int frame, int waitMs)
{
    GifComposer& composer = *m_composer;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;)
    {
        if (m_observer)
        {
            // Called on a copy and without the lock, so the observer may itself call
            // CurrentPicture or SetFrameObserver, which take the same mutex. A replaced observer
            // can therefore still be finishing a call after SetFrameObserver returns.
            auto observer = m_observer;
            lock.unlock();
            observer(frame, waitMs);
            lock.lock();
        }
        // The condition is tested before sleeping too, so an exit set while the lock was released
        // is not missed.
        if (m_wake.wait_for(lock, std::chrono::milliseconds(waitMs), [this] { return m_exit; }))
            break;
        lock.unlock();
        composer.Advance();
        frame = composer.Current();
        waitMs = composer.ShowCurrent();
        lock.lock();
        m_frame = composer.Pixels();
        ++m_frameSerial;
    }
}

// When several frames were published since the last tick, only the newest is taken; with none, no
// repaint is asked for.
void CPictureGifEx::TakeFrame()
{
    QImage picture;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_frameSerial == m_shownSerial)
            return;
        m_shownSerial = m_frameSerial;
        picture = ToImage(m_frame, m_frameWidth, m_frameHeight);
    }
    m_shown = picture;
    update();
}

// Must not be called from the frame observer, since the worker cannot join itself. The last
// TakeFrame shows a frame published after the final tick. m_exit is cleared only after the join:
// earlier, the worker could miss it; left set, the next worker would quit at its first wait.
void CPictureGifEx::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_exit = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    m_take.stop();
    TakeFrame();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_exit = false;
}

void CPictureGifEx::Unload()
{
    Stop();
    m_composer.reset();
    m_shown = QImage();
    m_still = QImage();
    m_size = QSize();
    m_frameCount = 0;
    m_loaded = false;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_frame.clear();
    m_frameWidth = 0;
    m_frameHeight = 0;
    // The serial keeps rising across loads instead of restarting at 0, and being equal here it
    // keeps TakeFrame idle.
    m_shownSerial = ++m_frameSerial;
}

void CPictureGifEx::SetText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    update();
}

// Reads the handed-over pixels, not m_shown, so it can be ahead of what is painted until the next
// tick.
QImage CPictureGifEx::CurrentPicture() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return ToImage(m_frame, m_frameWidth, m_frameHeight);
}

void CPictureGifEx::SetFrameObserver(std::function<void(int, int)> observer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_observer = std::move(observer);
}

void CPictureGifEx::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    if (!m_shown.isNull())
        painter.drawImage(QPoint(0, 0), m_shown);
    if (!m_text.isEmpty())
    {
        painter.setPen(Qt::black);
        const QRect textRect = rect().adjusted(10, 0, 0, 0);
        painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                         painter.fontMetrics().elidedText(m_text, Qt::ElideRight, textRect.width()));
    }
}
