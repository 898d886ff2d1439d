// A picture control that plays GIF animations: a GIF with several images is
// cut into one GIF per image (each decoded on its own), and a worker draws
// them in turn into the composed picture with the delays and disposal
// methods of the file. Other pictures (and a GIF with one image) are shown
// still. The control's text is drawn over the picture.
//
// The worker and the painter share the composed picture under a lock; Stop
// always waits for the worker, which a stop cuts out of any frame's wait.
#pragma once

#include "filemanager/panes/GifCutter.h"

#include <QImage>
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
    bool IsLoaded() const { return m_loaded; }
    bool IsAnimated() const { return m_composer != nullptr; }
    int FrameCount() const { return m_composer ? m_composer->FrameCount() : 0; }
    QSize PictureSize() const { return m_size; }
    // A copy of what is shown now.
    QImage CurrentPicture() const;

    // Told, on the worker, of each frame drawn and how long it stays.
    void SetFrameObserver(std::function<void(int frame, int waitMs)> observer);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Run();

    QSize m_size;
    QColor m_background;
    bool m_loaded = false;
    QString m_text;
    std::unique_ptr<GifComposer> m_composer;

    mutable std::mutex m_mutex;  // the picture and the stop flag
    std::condition_variable m_wake;
    bool m_exit = false;
    QImage m_picture;
    QImage m_stillPending;  // a still picture, drawn by Draw
    std::thread m_thread;
    std::function<void(int, int)> m_observer;
};
