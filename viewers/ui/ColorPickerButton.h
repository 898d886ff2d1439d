// A colour button of the settings dialogs: it shows its colour as a swatch
// and, when clicked, offers the colour dialog; a colour chosen there becomes
// the button's and its parent hears of it with WM_NOTIFY code 0x272C (the
// button's control id as idFrom).
//
//   auto* back = new CColorPickerButton(dialog);
//   back->SetDlgCtrlID(1011);
//   back->SetColor(RGB(255, 255, 255));
#pragma once

#include "platform/ui/Wnd.h"

#include <QColor>
#include <QPushButton>

#include <cstdint>
#include <functional>

class QFontDialog;

// The notification a colour choice sends its parent.
constexpr UINT kColorChosenNotify = 0x272C;

class CColorPickerButton : public QPushButton, public CWnd
{
public:
    // What asks the user for a colour: the current one in, the chosen one
    // out (an invalid colour for none). Tests put a script in its place.
    using ColorPrompt = std::function<QColor(const QColor& current, QWidget* parent)>;
    static void SetColorPrompt(ColorPrompt prompt);

    explicit CColorPickerButton(QWidget* parent = nullptr);
    ~CColorPickerButton() override;

    // Colours as 0x00BBGGRR.
    void SetColor(uint32_t color);
    uint32_t GetColor() const { return m_color; }
    // The colour the dialog offers as the default one.
    void SetDefaultColor(uint32_t color) { m_default = color; }
    uint32_t GetDefaultColor() const { return m_default; }
    // As if the user chose the colour: it is set and the parent told.
    void ChooseColor(uint32_t color);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void AskForColor();

    uint32_t m_color = 0;
    uint32_t m_default = 0;
};

// A font dialog's colour: a button named "colour" under the dialog's own
// boxes, showing the colour and offering it as the default. The dialog owns
// it; its colour after OK is the chosen one.
CColorPickerButton* AddFontColorButton(QFontDialog& dialog, uint32_t color);
