// What the operations' windows share: table texts with their English
// defaults (mainframe/ui/UiText.h) and controls named by their ids.
#pragma once

#include "mainframe/ui/UiText.h"

#include <QString>
#include <QWidget>

namespace operations_ui
{
template <class W> W* WithId(W* widget, int id)
{
    widget->setObjectName(QString::number(id));
    return widget;
}
} // namespace operations_ui
