// Answers the next message box as a keyboard user would: waits for it to
// show, records what it shows, keeps a picture of it and presses Space on
// the named button. Build it before the box is shown, on the GUI thread.
#pragma once

#include "tests/harness/QtTestHarness.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <utility>

class BoxAnswerer
{
public:
    BoxAnswerer(QMessageBox::StandardButton button, QString picture)
        : m_button(button), m_picture(std::move(picture))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start(10);
    }

    QString text;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;

private:
    void Poll()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        m_timer.stop();
        text = box->text();
        title = box->windowTitle();
        icon = box->icon();
        for (QAbstractButton* b : box->buttons())
            buttons << b->text();
        if (!m_picture.isEmpty())
            SaveTestImage(box->grab().toImage(), m_picture);
        QAbstractButton* target = box->button(m_button);
        ASSERT_NE(target, nullptr);
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Space);
    }

    QMessageBox::StandardButton m_button;
    QString m_picture;
    QTimer m_timer;
};
