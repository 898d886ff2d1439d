/*
 * Converts an edit's number between two bases, with the button's caption as the only record of
 * which one applies. A toggle therefore reads the value under the old caption before it changes
 * caption, input rules and text, in that order.
 */
#include "filemanager/controls/NumberEdit.h"

#include "base/Strings.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace
{
const QString kDecimal = QStringLiteral("(dec.)");
const QString kHexadecimal = QStringLiteral("(hexadec.)");
// 16 required hex digits; '0' fills the places not typed yet.
const QString kHexMask = QStringLiteral("HHHHHHHHHHHHHHHH;0");

bool IsHex(const QAbstractButton* button)
{
    // A null button or any other caption counts as decimal.
    return button && button->text() == kHexadecimal;
}

void SetBase(QLineEdit* edit, bool hex)
{
    if (hex)
    {
        // The digits validator would refuse A to F, so it is taken off for hexadecimal.
        edit->setValidator(nullptr);
        edit->setInputMask(kHexMask);
        return;
    }
    edit->setInputMask(QString());
    // Digits only, as a number-only edit takes them.
    auto* digits = edit->findChild<QRegularExpressionValidator*>(QStringLiteral("digits"));
    // The validator is a named child of the edit, so repeated toggles find and reuse a single one.
    if (!digits)
    {
        digits =
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit);
        digits->setObjectName(QStringLiteral("digits"));
    }
    edit->setValidator(digits);
}

QString FormatValue(uint64_t value, bool hex)
{
    if (!hex)
        return QString::fromStdU16String(UInt64ToStr(value));
    QString digits = QString::fromStdU16String(UInt64ToHexStr(value));
    // The mask fills from the left, so 255 needs fourteen zeros before its two digits; unpadded,
    // they would land in the highest places.
    return digits.rightJustified(16, u'0');
}

uint64_t ParseValue(const QLineEdit* edit, bool hex)
{
    // The hex edit's text with its unfilled places, as it shows them.
    const WString text = (hex ? edit->displayText() : edit->text()).toStdU16String();
    // A lone 1 typed in the first hex place reads as 1 and fifteen zeros, which is 2^60.
    return hex ? HexStrToUInt64(text) : StrToUInt64(text);
}
} // namespace

void ToggleNumberEditBase(QLineEdit* pEdit, QAbstractButton* pButton)
{
    if (!pEdit || !pButton)
        return;
    const bool wasHex = IsHex(pButton);
    const uint64_t value = ParseValue(pEdit, wasHex);
    pButton->setText(wasHex ? kDecimal : kHexadecimal);
    // The hex mask must be gone before decimal text is set, or the mask would reshape it.
    SetBase(pEdit, !wasHex);
    pEdit->setText(FormatValue(value, !wasHex));
    pEdit->setFocus();
    pEdit->selectAll();
}

void SetNumberEditValue(QLineEdit* pEdit, QAbstractButton* pButton, uint64_t value)
{
    if (!pEdit)
        return;
    const bool hex = IsHex(pButton);
    SetBase(pEdit, hex);
    pEdit->setText(FormatValue(value, hex));
}

uint64_t GetNumberEditValue(QLineEdit* pEdit, QAbstractButton* pButton)
{
    return pEdit ? ParseValue(pEdit, IsHex(pButton)) : 0;
}
