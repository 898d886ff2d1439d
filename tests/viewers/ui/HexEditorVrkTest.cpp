// The hex editor window on its own: what it draws (row numbers, the
// selection in the caret's column only, the caret row's frame, a mark's
// image), the keys and the mouse as a user gives them, the scroll bars,
// the clipboard, the context menu, and a huge sparse file.
#include "viewers/hexview/ui/HexEditorVrk.h"
#include "tests/harness/QtTestHarness.h"
#include "tests/harness/WindowAnswerer.h"
#include "tests/viewers/textview/TextFixtures.h"
#include "viewers/textview/ui/TextView.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace
{
constexpr uint32_t kSelectionBack = RGB(0, 200, 0);
constexpr uint32_t kFrame = RGB(200, 0, 200);

// Pixels of exactly this colour in a rectangle of the image.
int CountColor(const QImage& image, const QRect& area, const QColor& color)
{
    int count = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            count += image.pixelColor(x, y).rgb() == color.rgb();
    return count;
}

// Bytes read by the process so far (rchar of /proc/self/io).
uint64_t BytesRead()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return 0;
}

class HexWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_hex = std::make_unique<CHexEditorVrk>();
        m_hex->resize(700, 300);
        m_hex->SetColor(HXC_BACK, RGB(255, 255, 255));
        m_hex->SetColor(HXC_TEXT, 0);
        m_hex->SetColor(HXC_SEL_BACK, kSelectionBack);
        m_hex->SetColor(HXC_SEL_TEXT, RGB(255, 255, 255));
        m_hex->SetColor(HXC_CARET_FRAME, kFrame);
        m_hex->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_hex.get()));
    }

    void Open(const std::string& bytes, bool readOnly = false)
    {
        WriteFileBytes(m_tree.Path("data.bin"), bytes);
        ASSERT_TRUE(m_hex->Open(W(m_tree.Path("data.bin")), readOnly, HexViewCore::kNone,
                                HexViewCore::kNone, 0, 0));
        m_hex->ApplyViewSettings();
    }

    QImage Grab() { return m_hex->viewport()->grab().toImage(); }

    // The middle of a byte's hex digits or character in the viewport.
    QPoint HexPoint(uint64_t offset, bool ascii = false) const
    {
        const uint32_t n = m_hex->GetBytesPerRow();
        const int row = int((offset - m_hex->GetTop()) / n);
        const int column = int(offset % n);
        const int w = m_hex->GetCharWidth();
        const int x = ascii ? m_hex->GetAsciiX() + column * w + w / 2
                            : m_hex->GetHexX() + 3 * column * w + w / 2;
        return QPoint(x, row * m_hex->GetLineHeight() + m_hex->GetLineHeight() / 2);
    }

    TempTree m_tree;
    std::unique_ptr<CHexEditorVrk> m_hex;
};

TEST_F(HexWindowTest, DrawsRowNumbersSelectionFrameAndMark)
{
    Open(PatternBytes(0, 4000));
    m_hex->SetMarkImages(&DefaultMarginImages());
    m_hex->ApplyViewSettings();
    const uint32_t n = m_hex->GetBytesPerRow();
    const int h = m_hex->GetLineHeight();
    // A mark on row 2, a selection of row 1's first bytes, the caret on row 1.
    m_hex->MarkOffset(2 * n + 1);
    m_hex->RebuildRowMarks();
    m_hex->setFocus();
    QTest::mouseClick(m_hex->viewport(), Qt::LeftButton, {}, HexPoint(n));
    // Nibble by nibble: five steps end on the low half of the third byte.
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(m_hex.get(), Qt::Key_Right, Qt::ShiftModifier);
    ASSERT_EQ(m_hex->GetSelectionStart(), n);
    ASSERT_EQ(m_hex->GetSelectionEnd(), n + 3);
    QApplication::processEvents();
    QImage image = Grab();
    SaveTestImage(image, QStringLiteral("hexview-selection-hex"));
    const QColor selection = ColorRefToQColor(kSelectionBack);
    const QRect hexRow1(m_hex->GetHexX(), h, m_hex->GetAsciiX() - m_hex->GetHexX(), h);
    const QRect asciiRow1(m_hex->GetAsciiX(), h, int(n) * m_hex->GetCharWidth(), h);
    EXPECT_GT(CountColor(image, hexRow1, selection), 0);
    EXPECT_EQ(CountColor(image, asciiRow1, selection), 0);
    EXPECT_EQ(CountColor(image, QRect(0, 0, image.width(), h), selection), 0);
    // The caret's row is framed across the client.
    const QColor frame = ColorRefToQColor(kFrame);
    EXPECT_GT(CountColor(image, QRect(0, h, image.width(), 1), frame), image.width() / 2);
    EXPECT_EQ(CountColor(image, QRect(0, 3 * h, image.width(), 1), frame), 0);
    // Row numbers: ink in the number column of the first rows; the mark's
    // flag (blue) beside row 2 only.
    const int numbers = m_hex->GetMarginWidth() - m_hex->GetRowNumberWidth() - 1;
    EXPECT_TRUE(ImageHasContent(image.copy(QRect(numbers, 0, m_hex->GetRowNumberWidth(), h))));
    const QColor flag(30, 110, 220);
    EXPECT_GT(CountColor(image, QRect(0, 2 * h, 20, h), flag), 10);
    EXPECT_EQ(CountColor(image, QRect(0, 0, 20, 2 * h), flag), 0);
    // With the caret in the characters, the selection shows there instead.
    QTest::keyClick(m_hex.get(), Qt::Key_Tab);
    QApplication::processEvents();
    image = Grab();
    SaveTestImage(image, QStringLiteral("hexview-selection-characters"));
    EXPECT_EQ(CountColor(image, hexRow1, selection), 0);
    EXPECT_GT(CountColor(image, asciiRow1, selection), 0);
    EXPECT_EQ(m_hex->accessibleName().left(4), QStringLiteral("0000"));
}

TEST_F(HexWindowTest, KeysTypeAndTheMouseSelects)
{
    Open(std::string("\x7F\x10\x20\x30", 4));
    m_hex->setFocus();
    QTest::mouseClick(m_hex->viewport(), Qt::LeftButton, {}, HexPoint(0));
    QTest::keyClicks(m_hex.get(), QStringLiteral("41"));
    EXPECT_EQ(m_hex->GetCaret(), 1u);
    QTest::keyClick(m_hex.get(), Qt::Key_Insert);
    QTest::keyClicks(m_hex.get(), QStringLiteral("ff"));
    // Tab to the characters and type there.
    QTest::keyClick(m_hex.get(), Qt::Key_Tab);
    QTest::keyClicks(m_hex.get(), QStringLiteral("Z"));
    std::string bytes(size_t(m_hex->GetSize()), '\0');
    m_hex->GetDocument().ReadBytes(0, bytes.data(), bytes.size());
    EXPECT_EQ(bytes, std::string("\x41\xFFZ\x10\x20\x30", 6));
    // Undo goes back over the typing.
    QTest::keyClick(m_hex.get(), Qt::Key_Z, Qt::ControlModifier);
    bytes.resize(size_t(m_hex->GetSize()));
    m_hex->GetDocument().ReadBytes(0, bytes.data(), bytes.size());
    EXPECT_EQ(bytes.find('Z'), std::string::npos);
    // A drag with Alt selects a block.
    const QPoint from = HexPoint(1), to = HexPoint(3);
    QTest::mousePress(m_hex->viewport(), Qt::LeftButton, Qt::AltModifier, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), m_hex->viewport()->mapToGlobal(QPointF(to)),
                     Qt::NoButton, Qt::LeftButton, Qt::AltModifier);
    QApplication::sendEvent(m_hex->viewport(), &move);
    QTest::mouseRelease(m_hex->viewport(), Qt::LeftButton, Qt::AltModifier, to);
    EXPECT_EQ(m_hex->GetSelectionKind(), 2u);
    EXPECT_EQ(m_hex->GetSelectionStart(), 1u);
    EXPECT_EQ(m_hex->GetSelectionEnd(), 4u);
    // Ctrl+Right stays in the control (not a window's key).
    QTest::keyClick(m_hex.get(), Qt::Key_Right, Qt::ControlModifier);
    EXPECT_FALSE(m_hex->HasSelection());
}

TEST_F(HexWindowTest, ClipboardCarriesRawBytesBesideText)
{
    Open(std::string("\x0A\x1B\xC0", 3));
    m_hex->setFocus();
    m_hex->SetSelection(0, 2);
    QTest::keyClick(m_hex.get(), Qt::Key_C, Qt::ControlModifier);
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    EXPECT_EQ(mime->text(), QStringLiteral("0A1B"));
    EXPECT_EQ(mime->data(QString::fromLatin1(kBinaryDataFormat)), QByteArray("\x0A\x1B", 2));
    // A second editor pastes the bytes, not the text.
    CHexEditorVrk other;
    WriteFileBytes(m_tree.Path("other.bin"), "");
    ASSERT_TRUE(other.Open(W(m_tree.Path("other.bin")), false, HexViewCore::kNone,
                           HexViewCore::kNone, 0, 0));
    other.SendMessage(WM_COMMAND, kHexCmdPaste);
    std::string pasted(size_t(other.GetSize()), '\0');
    other.GetDocument().ReadBytes(0, pasted.data(), pasted.size());
    EXPECT_EQ(pasted, std::string("\x0A\x1B", 2));
    // Plain text from elsewhere is pasted in the code page.
    QGuiApplication::clipboard()->setText(QStringLiteral("\u00E9!"));
    other.SendMessage(WM_COMMAND, kHexCmdPaste);
    pasted.resize(size_t(other.GetSize()));
    other.GetDocument().ReadBytes(0, pasted.data(), pasted.size());
    EXPECT_EQ(pasted, std::string("\x0A\x1B\xE9!", 4));
}

TEST_F(HexWindowTest, ContextMenuStatesFollowSelectionAndClipboard)
{
    Open("abcdef");
    QGuiApplication::clipboard()->clear();
    struct Case
    {
        const char* name;
        bool selection;
        bool clipboard;
    } const cases[] = {
        {"nothing", false, false},
        {"a selection", true, false},
        {"the clipboard", false, true},
    };
    for (const Case& c : cases)
    {
        if (c.selection)
            m_hex->SetSelection(1, 3);
        else
            m_hex->SetSelection(HexViewCore::kNone, HexViewCore::kNone);
        if (c.clipboard)
            QGuiApplication::clipboard()->setText(QStringLiteral("x"));
        std::unique_ptr<QMenu> menu(m_hex->MakeContextMenu());
        ASSERT_NE(menu, nullptr);
        std::map<uint32_t, bool> enabled;
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                enabled[action->data().toUInt()] = action->isEnabled();
        ASSERT_EQ(enabled.size(), 6u) << c.name;
        EXPECT_FALSE(enabled[kHexCmdUndo]) << c.name;
        EXPECT_EQ(enabled[kHexCmdCut], c.selection) << c.name;
        EXPECT_EQ(enabled[kHexCmdCopy], c.selection) << c.name;
        EXPECT_EQ(enabled[kHexCmdClear], c.selection) << c.name;
        EXPECT_EQ(enabled[kHexCmdPaste], c.clipboard) << c.name;
        EXPECT_TRUE(enabled[kHexCmdSelectAll]) << c.name;
    }
    // Chosen from the keyboard's menu, Select All acts on this control.
    MenuAnswerer choose(
        [](QMenu& menu)
        {
            for (QAction* action : menu.actions())
                if (action->data().toUInt() == kHexCmdSelectAll)
                    menu.setActiveAction(action);
            QTest::keyClick(&menu, Qt::Key_Return);
        });
    m_hex->setFocus();
    QTest::keyClick(m_hex.get(), Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_TRUE(choose.Shown());
    EXPECT_EQ(m_hex->GetSelectionStart(), 0u);
    EXPECT_EQ(m_hex->GetSelectionEnd(), 6u);
}

TEST_F(HexWindowTest, HugeSparseFileOpensAtOnceAndScrollsReadingLittle)
{
    // 4 GiB and one byte, holes but for a marker near the end and in the
    // middle.
    const std::string path = m_tree.Path("huge.bin");
    WriteFileBytes(path, "");
    const uint64_t size = (uint64_t(1) << 32) + 1;
    ASSERT_EQ(::truncate(path.c_str(), off_t(size)), 0);
    {
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(std::streamoff(size - 1));
        file.put('E');
        file.seekp(std::streamoff(size / 2));
        file.put('M');
    }
    const uint64_t before = BytesRead();
    ASSERT_TRUE(m_hex->Open(W(path), true, HexViewCore::kNone, HexViewCore::kNone, 0, 0));
    m_hex->ApplyViewSettings();
    m_hex->repaint();
    EXPECT_EQ(m_hex->GetRowEntry(0).address, u"000000000");
    EXPECT_FALSE(m_hex->GetDocument().IsLineIndexWorkerRunning());
    m_hex->setFocus();
    QTest::keyClick(m_hex.get(), Qt::Key_End, Qt::ControlModifier);
    m_hex->repaint();
    EXPECT_EQ(m_hex->GetCaret(), size);
    const int rows = m_hex->PreparePaint();
    ASSERT_GT(rows, 0);
    const uint32_t n = m_hex->GetBytesPerRow();
    EXPECT_EQ(m_hex->GetRowEntry(rows - 1).row, size / n);
    const uint64_t lastByteRow = (size - 1) / n;
    const HexRowEntry& last = m_hex->GetRowEntry(int(lastByteRow - m_hex->GetTop() / n));
    EXPECT_EQ(last.ascii[size_t((size - 1) % n)], u'E');
    SaveTestImage(Grab(), QStringLiteral("hexview-huge-end"));
    // The thumb dragged to the middle shows the middle.
    const uint64_t middleRow = (size / 2) / n;
    ASSERT_LT(middleRow * 2, uint64_t(INT32_MAX)); // rows the bar counts one by one
    m_hex->verticalScrollBar()->setSliderPosition(int(middleRow - 1));
    m_hex->repaint();
    const uint64_t top = m_hex->GetTop() / n;
    EXPECT_LE(top, middleRow);
    EXPECT_GT(top + uint64_t(m_hex->GetVisibleRows()), middleRow);
    const HexRowEntry& middle = m_hex->GetRowEntry(int(middleRow - top));
    EXPECT_EQ(middle.ascii[size_t((size / 2) % n)], u'M');
    EXPECT_LT(BytesRead() - before, uint64_t(32) << 20);
}
} // namespace
