/*
 * Joins four line edits into one IPv4 field. Typed text goes through OnPartEdited, which clamps a
 * part and moves on after a third digit; keys pass eventFilter first, which handles moves between
 * parts and pasting. Both move through FocusPart, and m_bAdvanced tells the next key press that
 * the move was already made. Values set by code bypass the typing path, so SetAddressText and
 * GetAddress clamp for themselves.
 */
#include "mainframe/ui/IPAddressCtrl.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTimer>

#include <utility>

namespace
{
constexpr int kMaxPart = 255;
} // namespace

CIPAddressCtrl::CIPAddressCtrl(QWidget* pParent) : QFrame(pParent)
{
    // One field to the eye: the parts and their dots inside a single frame.
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);
    // One validator serves all four parts, so it belongs to the control and not to a part.
    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), this);
    const int width = fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 8;
    for (int i = 0; i < 4; ++i)
    {
        if (i > 0)
        {
            auto* dot = new QLabel(QStringLiteral("."), this);
            dot->setAlignment(Qt::AlignCenter);
            layout->addWidget(dot);
        }
        auto* part = new QLineEdit(this);
        part->setObjectName(QStringLiteral("Part%1").arg(i));
        part->setValidator(digits);
        part->setMaxLength(3);
        part->setAlignment(Qt::AlignCenter);
        part->setFrame(false);
        part->setMinimumWidth(width);
        part->installEventFilter(this);
        // textEdited reports the user's edits only. The setText calls in SetAddress and in the
        // clamping therefore do not come back here or move the focus.
        QObject::connect(part, &QLineEdit::textEdited, this, [this, i] { OnPartEdited(i); });
        layout->addWidget(part, 1);
        m_parts[size_t(i)] = part;
    }
    // Focus given to the control as a whole, for example by a label's buddy, lands in the first
    // part.
    setFocusProxy(m_parts[0]);
}

void CIPAddressCtrl::SetAddress(uint32_t address)
{
    // The shifts are 24, 16, 8 and 0: 0xC0A80001 fills the parts with 192, 168, 0 and 1.
    for (int i = 0; i < 4; ++i)
        m_parts[size_t(i)]->setText(QString::number((address >> (24 - 8 * i)) & 0xFF));
}

int CIPAddressCtrl::GetAddress(uint32_t& address) const
{
    address = 0;
    int filled = 0;
    for (int i = 0; i < 4; ++i)
    {
        const QString text = m_parts[size_t(i)]->text();
        // Without the clamp, a part of 300 (0x12C) would spill a bit into the byte of the part
        // before it.
        const uint32_t value = text.isEmpty() ? 0 : uint32_t(std::min(text.toInt(), kMaxPart));
        // The count lets a caller tell a blank part from a typed 0, as both add 0 to the address.
        filled += text.isEmpty() ? 0 : 1;
        address |= value << (24 - 8 * i);
    }
    return filled;
}

void CIPAddressCtrl::ClearAddress()
{
    for (QLineEdit* part : m_parts)
        part->clear();
}

bool CIPAddressCtrl::SetAddressText(const QString& text)
{
    // An empty text splits into one empty part, so it is accepted and blanks all four.
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (parts.size() > 4)
        return false;
    static const QRegularExpression number(QStringLiteral("^[0-9]{0,3}$"));
    // All parts are checked before the first is written, so a refused text leaves the control as
    // it was.
    for (const QString& part : parts)
        if (!number.match(part).hasMatch())
            return false;
    for (int i = 0; i < 4; ++i)
    {
        // "10.300" gives 10, 255 and two blank parts; leading zeros go, so "007" shows as 7.
        const QString part = i < parts.size() ? parts[i] : QString();
        m_parts[size_t(i)]->setText(part.isEmpty() ? part
                                                   : QString::number(std::min(part.toInt(), kMaxPart)));
    }
    return true;
}

void CIPAddressCtrl::OnPartEdited(int index)
{
    QLineEdit* part = m_parts[size_t(index)];
    const QString text = part->text();
    // A typed "999" becomes "255". setText leaves the cursor at the end, so the move below still
    // follows.
    if (!text.isEmpty() && text.toInt() > kMaxPart)
        part->setText(QString::number(kMaxPart));
    // The cursor must stand behind the third digit: correcting a digit further left does not throw
    // the user into the next part.
    if (part->text().size() == 3 && part->cursorPosition() == 3 && index < 3)
    {
        FocusPart(index + 1, true);
        // "192.168..." typed in full: the dot after three digits is the
        // move already made.
        m_bAdvanced = true;
    }
}

void CIPAddressCtrl::FocusPart(int index, bool selectAll)
{
    QLineEdit* part = m_parts[size_t(index)];
    // The reason matters: eventFilter selects the whole part for every other reason, which would
    // undo the cursor placed at the end below.
    part->setFocus(Qt::OtherFocusReason);
    if (selectAll)
        part->selectAll();
    else
        part->end(false);
}

bool CIPAddressCtrl::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    int index = -1;
    for (int i = 0; i < 4; ++i)
        if (pWatched == m_parts[size_t(i)])
            index = i;
    if (index < 0)
        return QFrame::eventFilter(pWatched, pEvent);
    QLineEdit* part = m_parts[size_t(index)];
    if (pEvent->type() == QEvent::FocusIn)
    {
        // A click or Tab into a part selects it, so the typed number
        // replaces it; moving between parts places the cursor itself.
        if (static_cast<QFocusEvent*>(pEvent)->reason() != Qt::OtherFocusReason)
            QTimer::singleShot(0, part, [part] { part->selectAll(); });
        // The event is only watched; the edit must still receive it to take the focus.
        return false;
    }
    if (pEvent->type() != QEvent::KeyPress)
        return QFrame::eventFilter(pWatched, pEvent);
    auto* key = static_cast<QKeyEvent*>(pEvent);
    // Any key press in a part clears the flag, so it affects just the next one. After "192" has
    // moved on, the first '.' does nothing and a second one moves again.
    const bool advanced = std::exchange(m_bAdvanced, false);
    if (key->matches(QKeySequence::Paste))
    {
        // Pasting is taken over whole because a part's own validator refuses dots. A refused text
        // only beeps.
        if (!SetAddressText(QApplication::clipboard()->text()))
            QApplication::beep();
        return true;
    }
    switch (key->key())
    {
    case Qt::Key_Period:
    case Qt::Key_Space:
        if (index < 3 && !advanced)
            FocusPart(index + 1, true);
        // The key is consumed even when no move follows, as in the last part.
        return true;
    case Qt::Key_Backspace:
        // The test is the cursor at the start without a selection, so it holds in a filled part
        // too. The key only moves to the end of the part before; it deletes nothing there.
        if (index > 0 && part->cursorPosition() == 0 && !part->hasSelectedText())
        {
            FocusPart(index - 1, false);
            return true;
        }
        break;
    case Qt::Key_Left:
        if (index > 0 && part->cursorPosition() == 0 && !part->hasSelectedText())
        {
            FocusPart(index - 1, false);
            return true;
        }
        break;
    case Qt::Key_Right:
        // Moving right selects the next part, while moving left puts the cursor at the end of the
        // one before.
        if (index < 3 && part->cursorPosition() == part->text().size() && !part->hasSelectedText())
        {
            FocusPart(index + 1, true);
            return true;
        }
        break;
    default:
        break;
    }
    return QFrame::eventFilter(pWatched, pEvent);
}
