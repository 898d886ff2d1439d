// The texts of an e-mail window from the program's translation: the window
// title under the key of id 0, each control's text under its own key (the
// built-in text stays where the translation has none).
#pragma once

#include "platform/WinTypes.h"

#include <map>

class QWidget;

void TranslateControls(QWidget& window, const std::map<int, WString>& keys,
                       const std::map<int, QWidget*>& controls);
