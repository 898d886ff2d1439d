/*
 * Keeps one QSystemTrayIcon for the main window, created by the first Show and destroyed by
 * Remove. Its signals are turned into Event values and passed to the handler given in the latest
 * Show.
 */
#include "mainframe/frame/TrayIconHost.h"

#include <QMenu>
#include <QSystemTrayIcon>

namespace
{
class CSystemTrayIconHost : public ITrayIconHost
{
public:
    bool IsAvailable() const override { return QSystemTrayIcon::isSystemTrayAvailable(); }

    void Show(const QIcon& icon, const QString& toolTip, QMenu* pMenu,
              std::function<void(Event)> onEvent) override
    {
        // Later calls reuse the icon, so the signals are connected once and one click is reported
        // once.
        if (!m_icon)
        {
            m_icon = std::make_unique<QSystemTrayIcon>();
            QObject::connect(m_icon.get(), &QSystemTrayIcon::activated, m_icon.get(),
                             [this](QSystemTrayIcon::ActivationReason reason)
                             {
                                 if (!m_onEvent)
                                     return;
                                 // Other reasons, such as a double or middle click, arrive as
                                 // Other.
                                 if (reason == QSystemTrayIcon::Context)
                                     m_onEvent(Event::ContextMenu);
                                 else if (reason == QSystemTrayIcon::Trigger)
                                     m_onEvent(Event::Click);
                                 else
                                     m_onEvent(Event::Other);
                             });
            QObject::connect(m_icon.get(), &QSystemTrayIcon::messageClicked, m_icon.get(),
                             [this]
                             {
                                 if (m_onEvent)
                                     m_onEvent(Event::BalloonClick);
                             });
        }
        // The lambdas read m_onEvent when a signal comes, so replacing it here redirects the
        // existing connections.
        m_onEvent = std::move(onEvent);
        m_icon->setIcon(icon);
        m_icon->setToolTip(toolTip);
        // The icon does not take ownership of the menu: the caller must keep it alive while the
        // icon can open it.
        m_icon->setContextMenu(pMenu);
        m_icon->show();
    }

    void Remove() override
    {
        // A later Show starts again with a new icon and new connections.
        m_onEvent = nullptr;
        m_icon.reset();
    }

    bool IsShown() const override { return m_icon && m_icon->isVisible(); }

private:
    std::unique_ptr<QSystemTrayIcon> m_icon;
    std::function<void(Event)> m_onEvent;
};
} // namespace

std::unique_ptr<ITrayIconHost> CreateSystemTrayIconHost()
{
    return std::make_unique<CSystemTrayIconHost>();
}
