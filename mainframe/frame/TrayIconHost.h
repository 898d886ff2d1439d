// Where the main window's tray icon lives: the desktop's notification area
// through QSystemTrayIcon. The frame talks to it through this interface so
// a test can stand in for a desktop that has a tray.
#pragma once

#include <QIcon>
#include <QString>

#include <functional>
#include <memory>

class QMenu;

class ITrayIconHost
{
public:
    enum class Event
    {
        ContextMenu,
        Click,
        BalloonClick,
        Other,
    };

    virtual ~ITrayIconHost() = default;
    // Whether the desktop has a notification area at all.
    virtual bool IsAvailable() const = 0;
    // Shows the icon with its tool tip and popup; events go to the handler.
    virtual void Show(const QIcon& icon, const QString& toolTip, QMenu* pMenu,
                      std::function<void(Event)> onEvent) = 0;
    virtual void Remove() = 0;
    virtual bool IsShown() const = 0;
};

// The desktop's tray.
std::unique_ptr<ITrayIconHost> CreateSystemTrayIconHost();
