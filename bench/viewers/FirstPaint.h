#pragma once

// The moment a watched widget first paints, on the benchmark's clock:
// install it as an event filter before the work that ends in a paint.
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>

class FirstPaint : public QObject
{
public:
    explicit FirstPaint(QElapsedTimer& clock) : m_clock(clock) {}
    qint64 at = -1; // nanoseconds on the clock; -1 until the first paint

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && at < 0)
            at = m_clock.nsecsElapsed();
        return QObject::eventFilter(watched, e);
    }

private:
    QElapsedTimer& m_clock;
};
