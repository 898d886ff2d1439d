/*
 * Draws a push button as a colour swatch and turns a click into a colour choice. A click asks the
 * shared prompt if one is set, otherwise the colour dialog; a valid answer is stored first and
 * then reported to the nearest CWnd ancestor. SetColor on its own changes the swatch without
 * telling the parent.
 */
#include "viewers/ui/ColorPickerButton.h"

#include "viewers/textview/ui/LineLayout.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QPainter>
#include <QStyleOptionButton>

namespace
{
CColorPickerButton::ColorPrompt& Prompt()
{
    static CColorPickerButton::ColorPrompt prompt;
    return prompt;
}
} // namespace

void CColorPickerButton::SetColorPrompt(ColorPrompt prompt)
{
    Prompt() = std::move(prompt);
}

CColorPickerButton::CColorPickerButton(QWidget* parent) : QPushButton(parent)
{
    setMinimumSize(48, 22);
    connect(this, &QPushButton::clicked, this, [this] { AskForColor(); });
}

CColorPickerButton::~CColorPickerButton()
{
    ReleaseHandle();
}

void CColorPickerButton::SetColor(uint32_t color)
{
    // The top byte is dropped: 0xFF123456 is kept as 0x123456.
    m_color = color & 0xFFFFFF;
    setAccessibleName(ColorRefToQColor(m_color).name());
    update();
}

void CColorPickerButton::ChooseColor(uint32_t color)
{
    SetColor(color);
    CWnd* parent = CWnd::FromWidgetOrAncestor(parentWidget());
    if (!parent)
        return;
    NMPAYLOAD notify = MakeNotify(m_hWnd, UINT_PTR(GetDlgCtrlID()), kColorChosenNotify);
    ::SendMessage(parent->m_hWnd, notify);
}

void CColorPickerButton::AskForColor()
{
    const QColor current = ColorRefToQColor(m_color);
    QColor chosen;
    if (Prompt())
        chosen = Prompt()(current, this);
    else
    {
        QColorDialog dialog(current, this);
        dialog.setCustomColor(0, ColorRefToQColor(m_default));
        if (dialog.exec() == QDialog::Accepted)
            chosen = dialog.selectedColor();
    }
    // After a cancelled dialog the colour is still default-constructed and so invalid; the button
    // keeps its colour and sends nothing.
    if (chosen.isValid())
        ChooseColor(QColorToColorRef(chosen));
}

void CColorPickerButton::paintEvent(QPaintEvent* e)
{
    QPushButton::paintEvent(e);
    // The swatch inside the button's frame.
    QPainter painter(this);
    const QRect swatch = rect().adjusted(6, 5, -6, -5);
    painter.fillRect(swatch, ColorRefToQColor(m_color));
    painter.setPen(palette().color(QPalette::WindowText));
    // A one-pixel outline reaches one pixel past the rectangle's width and height, so it is shrunk
    // to stay on the swatch.
    painter.drawRect(swatch.adjusted(0, 0, -1, -1));
}

CColorPickerButton* AddFontColorButton(QFontDialog& dialog, uint32_t color)
{
    auto* button = new CColorPickerButton(&dialog);
    button->setObjectName(QStringLiteral("colour"));
    button->SetColor(color);
    button->SetDefaultColor(color);
    // rowCount() is one past the last row, so the button gets a new row.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(button, grid->rowCount(), 0);
    else if (dialog.layout())
        dialog.layout()->addWidget(button);
    return button;
}
