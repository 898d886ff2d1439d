/*
 * Passes the caption now shown as the default for its key, so a text without a translation is set
 * to itself.
 */
#include "email/ui/TranslateControls.h"

#include "app/core/AppStringTable.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>

void TranslateControls(QWidget& window, const std::map<int, WString>& keys,
                       const std::map<int, QWidget*>& controls)
{
    CAppStringTable& strings = CAppStringTable::GetInstance();
    auto text = [&](const WString& key, const QString& builtIn)
    { return QString::fromStdU16String(strings.GetStringDef(key, builtIn.toStdU16String())); };
    for (const auto& [id, key] : keys)
    {
        if (id == 0)
        {
            window.setWindowTitle(text(key, window.windowTitle()));
            continue;
        }
        // An id without a control is passed over, so the key map may name more ids than the form
        // has.
        const auto it = controls.find(id);
        if (it == controls.end())
            continue;
        // These three classes don't derive from one another, so the order of the casts is free; a
        // widget of another class, such as a line edit, keeps its text.
        if (auto* box = qobject_cast<QGroupBox*>(it->second))
            box->setTitle(text(key, box->title()));
        else if (auto* label = qobject_cast<QLabel*>(it->second))
            label->setText(text(key, label->text()));
        else if (auto* button = qobject_cast<QAbstractButton*>(it->second))
            button->setText(text(key, button->text()));
    }
}
