// The in-place editors the list opens over a cell: a line edit and a combo
// box. Either ends when it loses the focus, and tells the list then which
// text the cell should keep: the starting text when the edit was cancelled
// (Escape), else what it holds. Enter and Escape only give the focus back to
// the list, so every way out of an edit ends in that one place.
//
// Each edit is its own widget, made when the edit starts and deleted after
// it ends (Qt needs no shared window kept between edits).
#pragma once

#include "base/Types.h"

#include <QComboBox>
#include <QLineEdit>

#include <functional>

class QRect;

// The most choices the open combo shows at once.
constexpr int kInPlaceComboMaxVisible = 10;

class CListCtrlInPlaceEdit : public QLineEdit
{
public:
    // The edit's end: (row, column, text to store, cancelled).
    using EndFn = std::function<void(int32_t, int32_t, const WString&, bool)>;
    // Tab: (backwards); the list commits and moves the edit on.
    using MoveFn = std::function<void(bool)>;

    CListCtrlInPlaceEdit(QWidget* parent, int32_t row, int32_t column, WString allowedChars,
                         const WString& text, EndFn end, MoveFn move);

    int32_t GetRow() const { return m_nRow; }
    int32_t GetColumn() const { return m_nColumn; }
    bool IsCancelled() const { return m_bCancelled; }
    void SetEnd(EndFn end) { m_end = std::move(end); }
    // The edit takes another cell of the same row: its text becomes the
    // starting and shown text, wholly selected, over the cell's rectangle.
    void MoveToCell(int32_t column, const WString& text, const QRect& cell);

    // Whether a typed character passes the allowed characters: every one
    // when none are set; the clipboard keys (Ctrl+C, Ctrl+V, Ctrl+X) and
    // Backspace always.
    static bool IsCharAllowed(const WString& allowed, WChar c);
    // Whether a pasted text passes: every character of it allowed.
    static bool IsPasteAllowed(const WString& allowed, const WString& text);

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void insertFromClipboard();

private:
    void End();

    int32_t m_nRow;
    int32_t m_nColumn;
    bool m_bCancelled = false;
    bool m_bEnded = false;
    WString m_strAllowedChars;
    WString m_strStartText;
    EndFn m_end;
    MoveFn m_move;
};

class CListCtrlInPlaceCombo : public QComboBox
{
public:
    using EndFn = CListCtrlInPlaceEdit::EndFn;

    CListCtrlInPlaceCombo(QWidget* parent, int32_t row, int32_t column,
                          const std::vector<WString>& choices, const WString& text, EndFn end);

    int32_t GetRow() const { return m_nRow; }
    int32_t GetColumn() const { return m_nColumn; }
    bool IsCancelled() const { return m_bCancelled; }
    void SetEnd(EndFn end) { m_end = std::move(end); }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void hidePopup() override;

private:
    void End();

    int32_t m_nRow;
    int32_t m_nColumn;
    bool m_bCancelled = false;
    bool m_bEnded = false;
    WString m_strStartText;
    EndFn m_end;
};
