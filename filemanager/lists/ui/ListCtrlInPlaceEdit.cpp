/*
 * Runs the two cell editors from their first text to the single report of their result. Keys and
 * focus changes lead to End, which picks the text and calls the list's callback once, however many
 * of them arrive. Escape has to set m_bCancelled before the focus moves, because the focus-out
 * handler may already call End while setFocus is running. The line edit also filters typed and
 * pasted characters and can be moved along its row by Tab without ending.
 */
#include "filemanager/lists/ui/ListCtrlInPlaceEdit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QKeyEvent>

#include <algorithm>
#include <climits>

namespace
{
constexpr WChar kCtrlC = 3;
constexpr WChar kBackspace = 8;
constexpr WChar kCtrlV = 22;
constexpr WChar kCtrlX = 24;
} // namespace

// ---------------------------------------------------------------------------
// CListCtrlInPlaceEdit

CListCtrlInPlaceEdit::CListCtrlInPlaceEdit(QWidget* parent, int32_t row, int32_t column,
                                           WString allowedChars, const WString& text, EndFn end,
                                           MoveFn move)
    : QLineEdit(parent), m_nRow(row), m_nColumn(column), m_strAllowedChars(std::move(allowedChars)),
      m_strStartText(text), m_end(std::move(end)), m_move(std::move(move))
{
    // QLineEdit cuts text at 32767 characters by default. The limit must be raised before setText,
    // or a longer cell would be shortened just by being opened and closed.
    setMaxLength(INT_MAX);
    if (parent)
        setFont(parent->font());
    setText(QString::fromStdU16String(text));
    selectAll();
}

bool CListCtrlInPlaceEdit::IsCharAllowed(const WString& allowed, WChar c)
{
    if (allowed.empty())
        return true;
    // These codes pass even though a set such as "0123456789" does not contain them.
    // IsPasteAllowed has no such exception.
    if (c == kCtrlC || c == kBackspace || c == kCtrlV || c == kCtrlX)
        return true;
    return allowed.find(c) != WString::npos;
}

bool CListCtrlInPlaceEdit::IsPasteAllowed(const WString& allowed, const WString& text)
{
    if (allowed.empty())
        return true;
    // One refused character refuses the whole text: with "0123456789" allowed, "12a" fails instead
    // of being reduced to "12". An empty text passes.
    return std::all_of(text.begin(), text.end(),
                       [&](WChar c) { return allowed.find(c) != WString::npos; });
}

void CListCtrlInPlaceEdit::MoveToCell(int32_t column, const WString& text, const QRect& cell)
{
    // Column and starting text change together: End reports m_nColumn, and a later Escape must
    // give back the new cell's text, not that of the cell just left. The row and the ended flag
    // stay as they are.
    m_nColumn = column;
    m_strStartText = text;
    setText(QString::fromStdU16String(text));
    selectAll();
    setGeometry(cell);
}

bool CListCtrlInPlaceEdit::event(QEvent* e)
{
    // Tab reaches the edit before Qt moves the focus on with it.
    if (e->type() == QEvent::KeyPress)
    {
        auto* key = static_cast<QKeyEvent*>(e);
        // Without a move callback Tab takes QLineEdit's normal path. Shift is tested as well as
        // Backtab, so either form of the key moves backwards.
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && m_move)
        {
            m_move(key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier));
            return true;
        }
    }
    return QLineEdit::event(e);
}

void CListCtrlInPlaceEdit::keyPressEvent(QKeyEvent* e)
{
    switch (e->key())
    {
    case Qt::Key_Escape:
        m_bCancelled = true;
        [[fallthrough]];
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (QWidget* list = parentWidget())
            list->setFocus(Qt::OtherFocusReason);
        // Without a window that has the focus to give, the edit ends here.
        End();
        return;
    default:
        break;
    }
    // Caught before QLineEdit sees it, since its own paste would not apply the allowed characters.
    if (e->matches(QKeySequence::Paste))
    {
        insertFromClipboard();
        return;
    }
    const QString typed = e->text();
    if (!m_strAllowedChars.empty() && typed.size() == 1 && !(e->modifiers() & Qt::ControlModifier))
    {
        const WChar c = typed.at(0).unicode();
        // Codes below 0x20, such as the Backspace character, go on to QLineEdit as editing keys;
        // only printable characters are tested here.
        if (c >= 0x20 && !IsCharAllowed(m_strAllowedChars, c))
        {
            QApplication::beep();
            return;
        }
    }
    QLineEdit::keyPressEvent(e);
}

void CListCtrlInPlaceEdit::insertFromClipboard()
{
    const WString text = QApplication::clipboard()->text().toStdU16String();
    if (!IsPasteAllowed(m_strAllowedChars, text))
        return;
    paste();
}

void CListCtrlInPlaceEdit::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    // A context menu of the edit takes the focus only for a moment.
    if (e->reason() != Qt::PopupFocusReason)
        End();
}

void CListCtrlInPlaceEdit::End()
{
    if (m_bEnded)
        return;
    // Set before the callback runs, so that a focus change caused by the callback cannot report
    // the edit a second time.
    m_bEnded = true;
    const WString text = m_bCancelled ? m_strStartText : this->text().toStdU16String();
    if (m_end)
        m_end(m_nRow, m_nColumn, text, m_bCancelled);
}

// ---------------------------------------------------------------------------
// CListCtrlInPlaceCombo

CListCtrlInPlaceCombo::CListCtrlInPlaceCombo(QWidget* parent, int32_t row, int32_t column,
                                             const std::vector<WString>& choices,
                                             const WString& text, EndFn end)
    : QComboBox(parent), m_nRow(row), m_nColumn(column), m_strStartText(text), m_end(std::move(end))
{
    if (parent)
        setFont(parent->font());
    // Keeps the count between 1 and the maximum: no choices give 1, 4 give 4, 25 give 10.
    setMaxVisibleItems(int(std::clamp<size_t>(choices.size(), 1, kInPlaceComboMaxVisible)));
    for (const WString& choice : choices)
        addItem(QString::fromStdU16String(choice));
    // findText gives -1 for a text that is not among the choices. The combo then shows no
    // selection, and End falls back on the starting text.
    setCurrentIndex(findText(QString::fromStdU16String(text), Qt::MatchExactly));
}

void CListCtrlInPlaceCombo::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
    {
        // Recorded before the focus is given away, for the same reason as in the line edit.
        m_bCancelled = e->key() == Qt::Key_Escape;
        if (QWidget* list = parentWidget())
            list->setFocus(Qt::OtherFocusReason);
        End();
        return;
    }
    QComboBox::keyPressEvent(e);
}

void CListCtrlInPlaceCombo::hidePopup()
{
    QComboBox::hidePopup();
    // A choice picked (or the drop-down dismissed) ends the edit.
    if (QWidget* list = parentWidget())
        list->setFocus(Qt::OtherFocusReason);
    End();
}

void CListCtrlInPlaceCombo::focusOutEvent(QFocusEvent* e)
{
    QComboBox::focusOutEvent(e);
    if (e->reason() != Qt::PopupFocusReason)
        End();
}

void CListCtrlInPlaceCombo::End()
{
    if (m_bEnded)
        return;
    m_bEnded = true;
    // Without a choice picked the cell keeps its text.
    const bool keep = m_bCancelled || currentIndex() < 0;
    // With no choice selected the starting text is reported, yet the cancelled argument stays
    // false unless Escape was pressed.
    const WString text = keep ? m_strStartText : currentText().toStdU16String();
    if (m_end)
        m_end(m_nRow, m_nColumn, text, m_bCancelled);
}
