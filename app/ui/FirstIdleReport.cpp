/*
 * Sends the start-up report once per process, even when there is no primary screen to measure.
 */
#include "app/ui/FirstIdleReport.h"

#include "app/core/UsageReport.h"

#include <QGuiApplication>
#include <QScreen>

void SendFirstIdleUsageReport()
{
    static bool sent = false;
    if (sent)
        return;
    sent = true;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
    {
        // Qt sizes are device-independent: 1280x720 at ratio 1.5 is reported as 1920x1080.
        const QSize size = screen->size() * screen->devicePixelRatio();
        SetUsageReportScreen(uint32_t(size.width()), uint32_t(size.height()),
                             uint32_t(screen->depth()));
    }
    SendStartupUsageReport();
}
