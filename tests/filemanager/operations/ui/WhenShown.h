// Runs a script on a modal dialog of the given class once it shows, while
// the seam's call that opened it waits in it; a script that leaves it open
// gets it cancelled.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>

#include <functional>

template <class Dialog> void WhenShown(const std::function<void(Dialog&)>& script)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout,
                     [timer, script]
                     {
                         auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                         auto* shown = dynamic_cast<Dialog*>(dialog);
                         if (!shown || !QTest::qWaitForWindowExposed(shown))
                             return;
                         timer->stop();
                         timer->deleteLater();
                         script(*shown);
                         if (shown->isVisible())
                             shown->reject();
                     });
    timer->start();
}
