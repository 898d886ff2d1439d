#pragma once

// What the viewer benchmarks share: a viewer in a 1000x700 host as the
// program makes one (viewer filters read from an empty plug-in folder), and
// a clock stop at a widget's first paint.
#include "app/core/ProgramOptions.h"
#include "mainframe/config/KestrinConfig.h"
#include "viewers/ui/ViewVarkelViewer.h"
#include "viewers/ui/ViewerFiltersManager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QWidget>

// The viewer filters as the program sets them up, once.
inline void PrepareBenchViewerFilters()
{
    static const bool once = []
    {
        static KestrinConfig config;
        config.SetPluginFolder(u"/nonexistent/");
        ExtFilterMap map;
        config.Initialize(map);
        CProgramOptions::GetInstance().m_mapViewerExtFilter = map;
        GetViewerFiltersManager();
        return true;
    }();
    (void)once;
}

// Shown in host, with the events of its showing handled.
inline CViewVarkelViewer* MakeBenchViewer(QWidget& host)
{
    PrepareBenchViewerFilters();
    host.resize(1000, 700);
    auto* view = CreateObjectAs<CViewVarkelViewer>(RUNTIME_CLASS(CViewVarkelViewer));
    view->setParent(&host);
    view->Create(nullptr, AFX_IDW_PANE_FIRST);
    view->resize(1000, 700);
    host.show();
    QApplication::processEvents();
    return view;
}

// The moment a watched widget first paints, on the benchmark's clock:
// install it as an event filter before the work that ends in a paint.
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
