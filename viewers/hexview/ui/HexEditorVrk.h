// The hex editor on Qt: a scroll area that draws HexViewCore's rows (margin
// with marks and row numbers, address, hex and characters), its selection
// in the column that holds the caret, the caret's row frame and the caret,
// and hands the mouse, the keys, the scroll bars and the clipboard to the
// core. The clipboard carries the raw bytes as "BinaryData" beside the text.
//
// The viewer drives it through the core's operations, and through the
// standard edit commands as WM_COMMAND (57632 .. 57644) and the Delete key
// as WM_KEYDOWN, as it drives the text control by messages.
//
//   auto* hex = new CHexEditorVrk(viewer);
//   hex->SetDlgCtrlID(100);
//   hex->Open(u"/var/log/wtmp", true, HexViewCore::kNone, HexViewCore::kNone, 0, 0);
#pragma once

#include "platform/ui/Wnd.h"
#include "viewers/hexview/HexViewCore.h"

#include <QAbstractScrollArea>
#include <QCursor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QTimer>

class QMenu;
struct MarginImageList;

// The clipboard format of the raw bytes.
extern const char* const kBinaryDataFormat;

// The context menu's resource (popup 1) as the control shows it.
void RegisterHexEditMenu();

class CHexEditorVrk : public QAbstractScrollArea, public CWnd, public HexViewCore
{
public:
    explicit CHexEditorVrk(QWidget* parent = nullptr);
    ~CHexEditorVrk() override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The font's attributes with a fixed-pitch family; measures again.
    void SetFont(const QFont& font);
    const QFont& GetFont() const { return m_font; }
    // The images the margin draws for marks (null: none).
    void SetMarkImages(const MarginImageList* images);
    bool IsCaretShown() const { return m_caretOn; }
    // The context menu with each item's state now; the chosen command runs
    // on this control.
    QMenu* MakeContextMenu();

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void changeEvent(QEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    bool focusNextPrevChild(bool next) override;

    // HexViewCore's hooks.
    void Redraw() override;
    void UpdateScrollBars() override;
    void PlaceCaret() override;
    void RecreateCaret() override;
    bool HasFocus() const override;
    bool HasWindow() const override { return true; }
    void GetClientSize(int& width, int& height) const override;
    int MeasureText(const WString& text) const override;
    void Beep() override;
    bool SetClipboard(const HexClipboardData& data) override;
    bool GetClipboard(HexClipboardData& data) override;
    bool FocusSibling(bool forward) override;
    void NotifyChange() override;
    void Notify(uint32_t code) override;
    void PostRefresh() override;

private:
    void ReadPalette();
    void OnBarAction(bool vertical, int action);
    void DrawRow(QPainter& painter, int index, int ascent);
    void DrawMargins(QPainter& painter, int rows, int ascent);
    void UpdateAccessibleText(int rows);
    bool ClipboardHasData() const;

    QFont m_font;
    const MarginImageList* m_images = nullptr;
    QImage m_checker;
    QCursor m_marginCursor;
    QTimer m_blink;
    bool m_caretOn = false;
    bool m_updatingBars = false;
    QPoint m_pressPos;
    bool m_dragging = false;
    bool m_leftDown = false;
    QString m_shownText;
};
