// The find dialog as the find pane holds it: a child widget filling host,
// host shown and exposed. The caller deletes the dialog; null when host
// never showed.
#pragma once

#include "jobs/find/ui/FindFileDlg.h"
#include "platform/ui/View.h"

#include <QTest>

inline CFindFileDlg* ShowPaneFindDialog(CView& host, int width, int height)
{
    host.Create(nullptr, 2);
    auto* dialog = new CFindFileDlg;
    dialog->setWindowFlags(Qt::Widget);
    dialog->Create(&host, 0, nullptr);
    host.resize(width, height);
    dialog->setGeometry(host.rect());
    host.show();
    if (!QTest::qWaitForWindowExposed(&host))
    {
        delete dialog;
        return nullptr;
    }
    return dialog;
}
