// The text control: a scroll area that shows a TextDocument line by line
// with its margin (marks, line numbers), the current line, long-line
// shading, highlight terms, control characters as labelled boxes and the
// selection, and answers the control's message protocol (TextViewCore).
//
// Messages reach it through its window handle (SendMessage, PostMessage) or
// as a TextViewMessageEvent of type WM_USER + n sent or posted to the
// widget. WM_SETFONT and WM_USER+3 take a `const QFont*` as the font
// handle; WM_USER+9 a `const MarginImageList*`.
//
//   TextView view(parent);
//   view.SetProgressMonitor(GetProgressMonitor());
//   view.SendMessage(TVM_OPEN, 1, LPARAM(u"/var/log/syslog"));
#pragma once

#include "platform/ui/Wnd.h"
#include "viewers/textview/TextViewCore.h"
#include "viewers/textview/ui/LineLayout.h"

#include <QAbstractScrollArea>
#include <QCursor>
#include <QEvent>
#include <QImage>
#include <QTimer>

#include <array>
#include <memory>
#include <vector>

// The class name under which a host makes the control by name.
constexpr const char16_t* kTextViewClassName = u"RICHEDIT50WMD";
// Qt has no window classes: there is nothing to register, and it succeeds.
bool registerTextViewClass();

// The images drawn in the margin for line marks (index = mark value).
struct MarginImageList
{
    std::vector<QImage> images;
    int width = 16;
};
// The program's own mark images: numbered bookmark flags, 16 x 16.
const MarginImageList& DefaultMarginImages();
// The margin cursor: the arrow mirrored to point up and right.
QCursor MakeMarginCursor();
// The virtual key of a Qt navigation key (arrows, pages, Home, End); 0
// for any other.
WORD VirtualKeyOfQtKey(int key);

// A message as an event: type WM_USER + n, the two parameters, and the
// result filled in when it was sent.
class TextViewMessageEvent : public QEvent
{
public:
    TextViewMessageEvent(UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
        : QEvent(QEvent::Type(message)), wParam(wParam), lParam(lParam)
    {
    }
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result = 0;
};

class TextView : public QAbstractScrollArea, public CWnd, public TextViewCore
{
public:
    explicit TextView(QWidget* parent = nullptr);
    ~TextView() override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Benchmarks compare drawing with the layout cache on and off.
    void SetLayoutCacheEnabled(bool on) { m_cacheEnabled = on; }
    const TextViewFont& GetFont(uint32_t index = 0) const { return m_fonts[index]; }
    // The layout of a line (through the cache); null past the line count.
    const LineLayout* GetLineLayout(uint64_t line);
    int GetLineNumberWidth() const { return m_lineNumberWidth; }
    bool IsCaretShown() const { return m_caretOn; }
    // The automatic-scroll timer runs while a drag is outside the text.
    bool IsAutoScrolling() const { return m_autoScroll.isActive(); }
    // The menu a right press shows (the resource named with WM_USER+71);
    // false when there is none.
    bool ShowResourceMenu(const QPoint& globalPos);
    // What a screen reader is told the control shows (its accessible value
    // and text): the lines on the screen, one "\n" after each but the last
    // (at most maxChars characters), with the part of the selection and the
    // caret that lie on them as offsets into that text (-1: none shown).
    struct Shown
    {
        QString text;
        int selectionStart = -1;
        int selectionEnd = -1;
        int caret = -1;
    };
    Shown ShownText(int maxChars = 4096);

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

    // TextViewCore's hooks.
    void PostToSelf(UINT message, WPARAM wParam) override;
    void Redraw() override;
    void ScrollWindow(int64_t columns, int64_t lines) override;
    void UpdateScrollBars() override;
    void PlaceCaret() override;
    void RecreateCaret() override;
    bool HasFocus() const override;
    bool IsShown() const override;
    void GetClientSize(int& width, int& height) const override;
    int MeasureText(const WString& text) const override;
    int XOfLineCharacter(uint64_t line, uint64_t index, bool trailing) override;
    int LineWidth(uint64_t line) override;
    int IconWidth() const override;
    void SetFontHandle(uint32_t index, WPARAM font) override;
    void Notify(UINT code) override;
    void HitLineX(uint64_t line, int x, uint64_t& index, bool& trailing) override;
    bool DeleteKeyShift() const override;
    bool SetClipboardText(const WString& text) override;
    bool GetClipboardText(WString& text) override;
    bool ClipboardHasText() override;
    void ShowContextMenu(int x, int y) override;
    void StartAutoScroll() override { m_autoScroll.start(); }
    void StopAutoScroll() override { m_autoScroll.stop(); }

private:
    void ReadPalette();
    void DrawLine(QPainter& painter, uint64_t line, const QRect& update);
    void DrawMargin(QPainter& painter, uint64_t line);
    QRect CaretRect() const;

    std::array<TextViewFont, kMaxFonts> m_fonts;
    std::array<LineLayout, LayoutCacheSlots::kEntries> m_layouts;
    std::array<uint64_t, LayoutCacheSlots::kEntries> m_layoutStart{};
    LineLayout m_scratch; // the layout drawn while the cache is off
    bool m_cacheEnabled = true;
    QImage m_strip;
    QImage m_checker;
    QCursor m_marginCursor;
    QTimer m_blink;
    QTimer m_autoScroll;
    bool m_caretOn = false;
    bool m_updatingBars = false;
};
