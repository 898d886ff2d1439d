/*
 * Lets worker threads drive a progress bar, a status bar or a label without touching the widgets
 * themselves. A setter changes a shared state under its lock and posts Show() to the GUI thread;
 * changes made before that runs only update the state, so the widget gets the latest values and a
 * fast job does not flood the queue. The posted calls share ownership of the state, which
 * therefore outlives the adapter while one is waiting.
 */
#include "platform/ui/ProgressAdapters.h"

#include "platform/WindowMessages.h"
#include "platform/ui/GuiThread.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QStatusBar>

#include <algorithm>
#include <atomic>
#include <mutex>

struct CProgressBarListener::State
{
    QPointer<QProgressBar> bar; // read on the GUI thread only
    std::atomic<bool> alive{true};
    std::mutex lock;
    int32_t low = 0;
    int32_t high = 100;
    int32_t pos = 0;
    int32_t step = kDefaultStep;
    bool posted = false;

    // Under the lock: shows the state on the GUI thread soon.
    void Post(const std::shared_ptr<State>& self)
    {
        if (posted || !alive.load())
            return;
        // Show() needs the same lock, so it cannot clear the flag before it is set here. A failed
        // post leaves it false, and the next change tries again.
        posted = PostToGuiThread([self] { self->Show(); });
    }

    void Show()
    {
        int32_t l, h, p;
        {
            std::lock_guard<std::mutex> guard(lock);
            // Cleared together with the copying, so a later change posts again and is not lost.
            // The bar is updated after the lock is released, so setters never wait for it.
            posted = false;
            l = low;
            h = high;
            p = pos;
        }
        if (QProgressBar* b = bar.data())
        {
            b->setRange(l, h);
            b->setValue(p);
        }
    }
};

CProgressBarListener::CProgressBarListener(QProgressBar* bar) : m_state(std::make_shared<State>())
{
    EnsureGuiMessageQueue();
    m_state->bar = bar;
    if (!bar)
    {
        m_state->alive = false;
        return;
    }
    m_state->low = bar->minimum();
    m_state->high = bar->maximum();
    // A bar that was reset holds minimum - 1, for example -1 in a range from 0.
    m_state->pos = bar->value() < bar->minimum() ? bar->minimum() : bar->value();
    // A weak pointer, so the connection does not keep the state alive as long as the bar.
    std::weak_ptr<State> weak = m_state;
    QObject::connect(bar, &QObject::destroyed, bar,
                     [weak]
                     {
                         if (auto state = weak.lock())
                             state->alive = false;
                     });
}

CProgressBarListener::~CProgressBarListener() = default;

bool CProgressBarListener::IsLive() const
{
    return m_state->alive.load();
}

void CProgressBarListener::SetBarRange(int32_t low, int32_t high)
{
    std::lock_guard<std::mutex> guard(m_state->lock);
    m_state->low = low;
    // std::clamp needs low <= high; a reversed range such as 10 to 5 becomes 10 to 10.
    m_state->high = high < low ? low : high;
    m_state->pos = std::clamp(m_state->pos, m_state->low, m_state->high);
    m_state->Post(m_state);
}

void CProgressBarListener::SetBarPos(int32_t pos)
{
    std::lock_guard<std::mutex> guard(m_state->lock);
    m_state->pos = std::clamp(pos, m_state->low, m_state->high);
    m_state->Post(m_state);
}

void CProgressBarListener::StepBar()
{
    std::lock_guard<std::mutex> guard(m_state->lock);
    // A job that cannot say how far it is steps the bar: each step covers
    // a share of what is left, so the bar only moves forward and nears the
    // end without starting over (a bar that jumps back says the work went
    // back).
    const int64_t left = int64_t(m_state->high) - m_state->pos;
    // In 0 to 100 with step 10, position 0 goes to 10, then to 19 (90 * 10 / 100 = 9). The share
    // is at least 1, so the end is reached, and std::min stops the bar there.
    const int64_t share = std::max<int64_t>(1, left * std::max(1, m_state->step) / 100);
    m_state->pos = int32_t(int64_t(m_state->pos) + std::min(left, share));
    m_state->Post(m_state);
}

void CProgressBarListener::SetStep(int32_t step)
{
    std::lock_guard<std::mutex> guard(m_state->lock);
    m_state->step = step;
}

struct CProgressTextTarget::State
{
    QPointer<QStatusBar> statusBar; // read on the GUI thread only
    QPointer<QLabel> label;
    std::mutex lock;
    WString text;
    bool posted = false;

    void Show()
    {
        QString shown;
        {
            std::lock_guard<std::mutex> guard(lock);
            posted = false;
            shown = QString::fromStdU16String(text);
        }
        if (QStatusBar* s = statusBar.data())
            s->showMessage(shown);
        if (QLabel* l = label.data())
            l->setText(shown);
    }
};

CProgressTextTarget::CProgressTextTarget(QStatusBar* statusBar) : m_state(std::make_shared<State>())
{
    EnsureGuiMessageQueue();
    m_state->statusBar = statusBar;
}

CProgressTextTarget::CProgressTextTarget(QLabel* label) : m_state(std::make_shared<State>())
{
    EnsureGuiMessageQueue();
    m_state->label = label;
}

CProgressTextTarget::~CProgressTextTarget() = default;

void CProgressTextTarget::SetProgressText(const WString& text)
{
    std::lock_guard<std::mutex> guard(m_state->lock);
    // Stored before the check, so a Show() already waiting picks up the newer text.
    m_state->text = text;
    if (m_state->posted)
        return;
    std::shared_ptr<State> state = m_state;
    m_state->posted = PostToGuiThread([state] { state->Show(); });
}
