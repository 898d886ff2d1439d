// What a folder tree control shows, read the way a user reads it: the texts
// of the rows under a row, and the row of a text.
#pragma once

#include "filemanager/tree/ui/ShellTreeCtrl.h"

#include <QStringList>
#include <QTest>

#include <functional>

inline bool WaitFor(const std::function<bool()>& condition, int ms = 5000)
{
    return QTest::qWaitFor(condition, ms);
}

inline QStringList Rows(const CShellTreeCtrl& ctrl, const QModelIndex& parent)
{
    QStringList rows;
    for (int i = 0; i < ctrl.model()->rowCount(parent); ++i)
        rows << ctrl.model()->index(i, 0, parent).data().toString();
    return rows;
}

inline QModelIndex Child(const CShellTreeCtrl& ctrl, const QModelIndex& parent, const QString& text)
{
    for (int i = 0; i < ctrl.model()->rowCount(parent); ++i)
    {
        const QModelIndex at = ctrl.model()->index(i, 0, parent);
        if (at.data().toString() == text)
            return at;
    }
    return {};
}
