#include "filemanager/panes/ui/PictureGifEx.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>

#include <chrono>
#include <cstring>

namespace
{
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

QImage ToImage(const GifComposer& composer)
{
    QImage image(composer.Width(), composer.Height(), QImage::Format_ARGB32);
    if (image.isNull())
        return image;
    const std::vector<uint32_t>& pixels = composer.Pixels();
    for (int y = 0; y < composer.Height(); ++y)
        std::memcpy(image.scanLine(y), pixels.data() + size_t(y) * size_t(composer.Width()),
                    size_t(composer.Width()) * 4);
    return image;
}
}  // namespace

CPictureGifEx::CPictureGifEx(QWidget* parent) : QWidget(parent), m_background(Qt::white)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CPictureGifEx::~CPictureGifEx()
{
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
        m_size = QSize(cut.width, cut.height);
    }
    else
    {
        still = Decode(data);
        if (still.isNull())
            return false;
        m_size = still.size();
    }
    m_background = face;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_picture = QImage(m_size, QImage::Format_ARGB32);
        m_picture.fill(face);
        if (!still.isNull())
            m_stillPending = still;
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
        if (!m_thread.joinable())
            m_thread = std::thread([this] { Run(); });
        return true;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        QPainter painter(&m_picture);
        painter.drawImage(QPoint(0, 0), m_stillPending);
    }
    update();
    return true;
}

void CPictureGifEx::Run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_exit)
    {
        const int frame = m_composer->Current();
        const int waitMs = m_composer->ShowCurrent();
        m_picture = ToImage(*m_composer);
        QMetaObject::invokeMethod(this, qOverload<>(&QWidget::update), Qt::QueuedConnection);
        if (m_observer)
        {
            auto observer = m_observer;
            lock.unlock();
            observer(frame, waitMs);
            lock.lock();
        }
        if (m_wake.wait_for(lock, std::chrono::milliseconds(waitMs), [this] { return m_exit; }))
            break;
        m_composer->Advance();
    }
}

void CPictureGifEx::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_exit = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_exit = false;
}

void CPictureGifEx::Unload()
{
    Stop();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_composer.reset();
    m_picture = QImage();
    m_stillPending = QImage();
    m_size = QSize();
    m_loaded = false;
}

void CPictureGifEx::SetText(const QString& text)
{
    m_text = text;
    update();
}

QImage CPictureGifEx::CurrentPicture() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_picture.copy();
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
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_picture.isNull())
            painter.drawImage(QPoint(0, 0), m_picture);
    }
    if (!m_text.isEmpty())
    {
        painter.setPen(Qt::black);
        const QRect textRect = rect().adjusted(10, 0, 0, 0);
        painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                         painter.fontMetrics().elidedText(m_text, Qt::ElideRight, textRect.width()));
    }
}
