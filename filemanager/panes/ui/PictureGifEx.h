// A picture control that plays GIF animations: a GIF with several images is
// cut into one GIF per image (each decoded on its own), and a worker draws
// them in turn into the composed picture with the delays and disposal
// methods of the file. Other pictures (and a GIF with one image) are shown
// still. The control's text is drawn over the picture.
//
// The worker alone owns the composer while it runs and never calls into the
// toolkit (no posted events: the toolkit's queue is guarded by locks the race
// detector cannot see). Each composed frame is handed over by value under a
// lock, and a timer of the control's thread takes it into the picture it
// paints, which no other thread touches: painting, hiding or destroying the
// control never meets a buffer the worker is writing. Stop always waits for
// the worker, which a stop cuts out of any frame's wait.
#pragma once

#include "filemanager/panes/GifCutter.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class CPictureGifEx : public QWidget
{
public:
    explicit CPictureGifEx(QWidget* parent = nullptr);
    ~CPictureGifEx() override;

    // The animation of the progress windows by its number (338, 339, 340).
    bool LoadFromResource(int id);
    // Any picture the image readers know; false for what cannot be decoded
    // or a GIF without an image. The control takes the picture's size.
    bool Load(const QByteArray& data);
    // Starts the animation, or draws the still picture.
    bool Draw();
    void Stop();
    void Unload();

    void SetText(const QString& text);
    QString Text() const { return m_text; }
    bool IsLoaded() const { return m_loaded; }
    bool IsAnimated() const { return m_frameCount > 1; }
    int FrameCount() const { return m_frameCount; }
    QSize PictureSize() const { return m_size; }
    // A copy of the latest composed picture; any thread may ask.
    QImage CurrentPicture() const;

    // Told, on the worker, of each frame drawn and how long it stays.
    void SetFrameObserver(std::function<void(int frame, int waitMs)> observer);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Plays on from the frame Draw showed.
    void Run(int frame, int waitMs);
    // Takes the latest handed-over frame into the painted picture.
    void TakeFrame();

    // The control's thread only.
    QSize m_size;
    QColor m_background;
    bool m_loaded = false;
    int m_frameCount = 0;
    QString m_text;
    QImage m_shown;
    QImage m_still;  // a still picture, drawn by Draw
    uint64_t m_shownSerial = 0;
    QTimer m_take;  // runs while the worker does
    // Touched by the worker only while it runs, by the control otherwise.
    std::unique_ptr<GifComposer> m_composer;
    std::thread m_thread;

    mutable std::mutex m_mutex;  // everything below
    std::condition_variable m_wake;
    bool m_exit = false;
    std::vector<uint32_t> m_frame;  // m_frameWidth x m_frameHeight, ARGB
    int m_frameWidth = 0;
    int m_frameHeight = 0;
    uint64_t m_frameSerial = 0;
    std::function<void(int, int)> m_observer;
};
