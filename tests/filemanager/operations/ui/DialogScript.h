// Driving the operations' modal dialogs from a test: a script run on the
// dialog once it shows (while the code that opened it waits in it), typing
// into a combo's edit as a user would, and whether a part of a picture is
// drawn.
#pragma once

#include "tests/harness/QtTestHarness.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <functional>

// Runs script on the first modal window of that class once it shows; a
// script that leaves it open gets it cancelled.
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

inline void TypeInto(QComboBox* combo, const QString& text)
{
    QLineEdit* edit = combo->lineEdit();
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// The part of the top window's picture that the widget covers shows more
// than one colour.
inline bool RegionDrawn(const QImage& picture, const QWidget* top, const QWidget* part)
{
    const QRect rect(part->mapTo(top, QPoint(0, 0)), part->size());
    return ColoursIn(picture, rect).size() >= 2;
}
