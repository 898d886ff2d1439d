/*
 * Converts keys between Qt codes and virtual keys by three routes: function keys, digits and
 * letters by their offset within a range, the keypad's plus and minus by the keypad modifier, and
 * the rest through one table that serves both directions. The modifier flags are packed in a
 * single helper, used for a key passed in and for the live keyboard state alike.
 */
#include "mainframe/ui/KeyTranslation.h"

#include "mainframe/commands/FunctionKeys.h"

#include <QGuiApplication>

namespace
{
struct KeyPair
{
    WORD vk;
    int qtKey;
};
// Searched in both directions, so a key added here works both ways. No virtual key and no Qt key
// may appear twice, or the two directions would stop agreeing.
constexpr KeyPair kKeys[] = {
    {VK_BACK, Qt::Key_Backspace}, {VK_TAB, Qt::Key_Tab},       {VK_RETURN, Qt::Key_Return},
    {VK_ESCAPE, Qt::Key_Escape},  {VK_SPACE, Qt::Key_Space},   {VK_PRIOR, Qt::Key_PageUp},
    {VK_NEXT, Qt::Key_PageDown},  {VK_END, Qt::Key_End},       {VK_HOME, Qt::Key_Home},
    {VK_LEFT, Qt::Key_Left},      {VK_UP, Qt::Key_Up},         {VK_RIGHT, Qt::Key_Right},
    {VK_DOWN, Qt::Key_Down},      {VK_INSERT, Qt::Key_Insert}, {VK_DELETE, Qt::Key_Delete},
};

BYTE ModifierFlags(Qt::KeyboardModifiers qtModifiers)
{
    return BYTE(((qtModifiers & Qt::AltModifier) ? FALT : 0) |
                ((qtModifiers & Qt::ControlModifier) ? FCONTROL : 0) |
                ((qtModifiers & Qt::ShiftModifier) ? FSHIFT : 0));
}

// Asks for the keys held at the moment of the call, not those of the last event handled.
BYTE KeyboardModifiers()
{
    return ModifierFlags(QGuiApplication::queryKeyboardModifiers());
}
} // namespace

bool QtKeyToVirtualKey(int qtKey, Qt::KeyboardModifiers qtModifiers, BYTE& modifiers, WORD& vk)
{
    // Set before the key is looked up, so a false result still changes modifiers but leaves vk as
    // it was.
    modifiers = ModifierFlags(qtModifiers);
    // Plus and minus off the keypad find no table entry either, and give false.
    const bool keypad = qtModifiers & Qt::KeypadModifier;
    // Key_F5 lies four past Key_F1 and so becomes VK_F1 + 4, which is VK_F5.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        vk = WORD(VK_F1 + (qtKey - Qt::Key_F1));
    else if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        vk = WORD('0' + (qtKey - Qt::Key_0));
    else if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        vk = WORD('A' + (qtKey - Qt::Key_A));
    else if (keypad && qtKey == Qt::Key_Plus)
        vk = VK_ADD;
    else if (keypad && qtKey == Qt::Key_Minus)
        vk = VK_SUBTRACT;
    else if (qtKey == Qt::Key_Enter)
        vk = VK_RETURN;
    else
    {
        for (const KeyPair& pair : kKeys)
            if (pair.qtKey == qtKey)
            {
                vk = pair.vk;
                return true;
            }
        return false;
    }
    return true;
}

QKeySequence AccelToKeySequence(const ACCEL& entry)
{
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    if (entry.fVirt & FALT)
        modifiers |= Qt::AltModifier;
    if (entry.fVirt & FCONTROL)
        modifiers |= Qt::ControlModifier;
    if (entry.fVirt & FSHIFT)
        modifiers |= Qt::ShiftModifier;
    if (entry.key >= VK_F1 && entry.key < VK_F1 + 24)
        key = Qt::Key_F1 + (entry.key - VK_F1);
    else if ((entry.key >= '0' && entry.key <= '9') || (entry.key >= 'A' && entry.key <= 'Z'))
        key = entry.key; // Qt's codes for digits and letters are their ASCII codes
    else if (entry.key == VK_ADD || entry.key == VK_SUBTRACT)
    {
        key = entry.key == VK_ADD ? Qt::Key_Plus : Qt::Key_Minus;
        modifiers |= Qt::KeypadModifier;
    }
    else
    {
        for (const KeyPair& pair : kKeys)
            if (pair.vk == entry.key)
                key = pair.qtKey;
    }
    // Without a key the modifiers are dropped too, so no sequence is made of modifiers alone.
    if (!key)
        return {};
    return QKeySequence(QKeyCombination(modifiers, Qt::Key(key)));
}

void InstallKeyboardModifierSource()
{
    SetModifierSource(&KeyboardModifiers);
}
