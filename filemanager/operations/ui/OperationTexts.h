// What the operations' windows share: table texts with their English
// defaults and controls named by their ids.
#pragma once

#include "app/core/AppStringTable.h"

#include <QString>
#include <QWidget>

namespace operations_ui
{
inline QString Q(const WString& text)
{
    return QString::fromStdU16String(text);
}

inline QString Text(const WString& key, const WString& english)
{
    return Q(CAppStringTable::GetInstance().GetStringDef(key, english));
}

template <class W> W* WithId(W* widget, int id)
{
    widget->setObjectName(QString::number(id));
    return widget;
}
} // namespace operations_ui
