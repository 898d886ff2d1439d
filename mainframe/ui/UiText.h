// Texts between the engine's UTF-16 strings and Qt's widgets: the two
// conversions, a dialog's text from the string table (the translation's
// text for its key, else the English one the code gives), and the text of
// a combo box. Every window's file uses these instead of helpers of its own,
// so that two files of one unity batch never define the same name.
#pragma once

#include "app/core/AppStringTable.h"
#include "base/Types.h"

#include <QComboBox>
#include <QString>

inline QString Q(const WString& text)
{
    return QString::fromStdU16String(text);
}

inline WString W(const QString& text)
{
    return text.toStdU16String();
}

// The string table's text for key; fallback when the table has none.
inline QString Text(const WString& key, const WString& fallback)
{
    return Q(CAppStringTable::GetInstance().GetStringDef(key, fallback));
}

inline QString Text(const WString& key, const QString& fallback)
{
    return Text(key, W(fallback));
}

// What the combo box's edit field (or its current item) shows.
inline WString ComboText(const QComboBox* combo)
{
    return W(combo->currentText());
}
