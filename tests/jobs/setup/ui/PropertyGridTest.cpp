// The property grid driven as a user drives it: clicks on values, keys in
// the in-place editors, checks flipped, browse buttons pressed. Every edit
// must reach the bound field at once and be told to the parent window.
#include "jobs/setup/ui/PropertyGrid.h"
#include "jobs/setup/ui/PropertyGridCustomItem.h"
#include "tests/jobs/setup/ui/SetupUiSupport.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>

namespace
{
// Builds a date from plain numbers. The zeroed SYSTEMTIME leaves the milliseconds at 0, so two
// dates made from the same numbers compare equal. The parts are cast to WORD unchecked, so callers
// must pass values that fit.
FilterDate Date(int y, int mo, int d, int h, int mi, int s)
{
    SYSTEMTIME st{};
    st.wYear = WORD(y);
    st.wMonth = WORD(mo);
    st.wDay = WORD(d);
    st.wHour = WORD(h);
    st.wMinute = WORD(mi);
    st.wSecond = WORD(s);
    return FilterDate::FromSystemTime(st);
}

// The fields a record would have, one per item kind.
struct Fields
{
    WString text = u"start";
    WString limited = u"Small";
    WString editable = u"*.txt";
    WString readOnly = u"cl.tmp";
    uint64_t number = 5;
    // The two dates are the ends of the range the date items take: the tests below expect year 99
    // and year 10000 to be refused.
    FilterDate from = Date(100, 1, 1, 0, 0, 0);
    FilterDate to = Date(9999, 12, 31, 23, 59, 59);
    int32_t check = 0;
};

// Each test gets a fresh window with one open category of eight items, every item bound to its own
// member of m_fields. Tests act through ClickValue and TypeAndEnter, then compare the field, the
// item's text and the notifications the host recorded.
class PropertyGridTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        m_host = std::make_unique<RecordingHost>();
        m_grid = new CPropertyGrid(m_host.get());
        m_grid->resize(m_host->size());
        CPropertyGridItem* cat = m_grid->AddCategory(u"Values");
        Fields& f = m_fields;
        // The text is passed for display and the address for writing back, so an edit shows up in
        // m_fields without any further call.
        text = cat->AddChildItem(new CPropertyGridItem(u"Text", f.text, &f.text));
        limited = cat->AddChildItem(new CPropertyGridItem(u"Limited", f.limited, &f.limited));
        limited->GetConstraints() = {u"Small", u"Big"};
        // Limited and Editable both have a list of choices; this flag gives a list that takes
        // nothing else, while SetConstraintEdit below also lets text be typed.
        limited->SetFlags(PGI_HAS_COMBO_BUTTON);
        editable = cat->AddChildItem(new CPropertyGridItem(u"Editable", f.editable, &f.editable));
        editable->GetConstraints() = {u"*.txt", u"*.doc"};
        editable->SetConstraintEdit(true);
        readOnly = cat->AddChildItem(new CPropertyGridItem(u"ReadOnly", f.readOnly, &f.readOnly));
        readOnly->SetReadOnly(true);
        number = cat->AddChildItem(new CPropertyGridItemNumber(u"Number", f.number, &f.number));
        from = cat->AddChildItem(new CPropertyGridItemDate(u"From", f.from, &f.from));
        to = cat->AddChildItem(new CPropertyGridItemDate(u"To", f.to, &f.to));
        check = cat->AddChildItem(new CPropertyGridItemBool(u"Check", false, &f.check));
        // Items of a folded category are not listed, and ClickValue needs a rectangle to click.
        cat->Expand();
        m_host->show();
        // Clicks and focus need a window that is on screen. A fatal failure here makes the
        // framework skip the test body.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_host.get()));
    }

    // A click on the item's value, as the user opens its editor.
    QWidget* ClickValue(CPropertyGridItem* item)
    {
        // Column 1 is the value, column 0 the caption. An empty rectangle means that the item is
        // not listed, and the click would miss it.
        const QRect rect = m_grid->GetItemRect(item, 1);
        EXPECT_FALSE(rect.isEmpty()) << U8(QString::fromStdU16String(item->GetCaption()));
        // The click goes to the viewport, where an item view takes its mouse events. What is
        // returned is whatever has the focus afterwards, which need not be an editor, so callers
        // check its type.
        QTest::mouseClick(m_grid->GetView()->viewport(), Qt::LeftButton, {}, rect.center());
        return FocusWidget();
    }

    // Replaces an editor's text by typing and presses Enter.
    void TypeAndEnter(QWidget* editor, const QString& keys)
    {
        ASSERT_NE(editor, nullptr);
        // Selecting everything first makes the first typed key replace the old text instead of
        // adding to it.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, keys);
        QTest::keyClick(editor, Qt::Key_Return);
    }

    // Counts the value changes told for one item since the window was made. The host's record is
    // not cleared between edits, so a test that edits an item repeatedly must compare the counts
    // before and after.
    size_t ValueChanges(CPropertyGridItem* item) const
    {
        size_t n = 0;
        for (const auto& [code, lParam] : m_host->gridNotes)
            n += code == PGN_ITEMVALUE_CHANGED && lParam == LPARAM(item);
        return n;
    }

    // Declared ahead of the host so that it is destroyed after it: the grid's items hold pointers
    // into these fields.
    Fields m_fields;
    std::unique_ptr<RecordingHost> m_host;
    CPropertyGrid* m_grid = nullptr;
    CPropertyGridItem *text = nullptr, *limited = nullptr, *editable = nullptr,
                      *readOnly = nullptr, *number = nullptr, *from = nullptr, *to = nullptr,
                      *check = nullptr;
};

TEST_F(PropertyGridTest, EachKindOfItemWritesItsFieldAsTheUserEdits)
{
    struct Case
    {
        const char* what;
        // A pointer to member lets the table name an item; this->* turns it into the current
        // fixture's item when the row runs.
        CPropertyGridItem* PropertyGridTest::*item;
        QString keys;
        std::function<bool(const Fields&)> holds;
        bool changed;
    };
    // The number editor drops keys that are not digits, so "12ab3" gives 123 and "-1" gives 1. The
    // long number is 2^64, one more than a uint64_t holds, and ends as 2^64-1.
    const Case cases[] = {
        {"free text", &PropertyGridTest::text, QStringLiteral("a new text"),
         [](const Fields& f) { return f.text == u"a new text"; }, true},
        {"letters are no digits", &PropertyGridTest::number, QStringLiteral("12ab3"),
         [](const Fields& f) { return f.number == 123; }, true},
        {"no minus sign", &PropertyGridTest::number, QStringLiteral("-1"),
         [](const Fields& f) { return f.number == 1; }, true},
        {"above 2^64-1 saturates", &PropertyGridTest::number,
         QStringLiteral("18446744073709551616"),
         [](const Fields& f) { return f.number == ~uint64_t(0); }, true},
        {"an editable drop-down takes typed text", &PropertyGridTest::editable,
         QStringLiteral("*.odt"), [](const Fields& f) { return f.editable == u"*.odt"; }, true},
        {"a limited drop-down refuses typed text", &PropertyGridTest::limited,
         QStringLiteral("Huge"), [](const Fields& f) { return f.limited == u"Small"; }, false},
    };
    for (const Case& c : cases)
    {
        CPropertyGridItem* item = this->*c.item;
        // Number is edited in three rows, so its count is already above zero when the later ones
        // start.
        const size_t before = ValueChanges(item);
        QWidget* editor = ClickValue(item);
        TypeAndEnter(editor, c.keys);
        EXPECT_TRUE(c.holds(m_fields)) << c.what;
        // Asks whether there was a notification, not how many: a refused text must send none, an
        // accepted one at least one.
        EXPECT_EQ(ValueChanges(item) > before, c.changed) << c.what;
        // The click made the item's row the current one, so its column 1 must show the same text
        // as the item.
        EXPECT_EQ(QString::fromStdU16String(item->GetValue()),
                  m_grid->GetView()->currentItem()->text(1))
            << c.what;
    }
    // The limited list moves between its choices only.
    QWidget* editor = ClickValue(limited);
    auto* combo = qobject_cast<QComboBox*>(editor);
    ASSERT_NE(combo, nullptr);
    EXPECT_FALSE(combo->isEditable());
    // The refused "Huge" left the field at "Small", the first choice, so one step down reaches
    // "Big" and Return writes it.
    QTest::keyClick(combo, Qt::Key_Down);
    QTest::keyClick(combo, Qt::Key_Return);
    EXPECT_EQ(m_fields.limited, u"Big");
}

TEST_F(PropertyGridTest, DatesKeepTheirLimitsAndChecksFlip)
{
    // Both limits of the range go through the editor unchanged.
    for (CPropertyGridItem* item : {from, to})
    {
        // QDateTimeEdit starts at the year 1752 by default, so the year 100 comes through just if
        // the grid widens the editor's range.
        auto* editor = qobject_cast<QDateTimeEdit*>(ClickValue(item));
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, Qt::Key_Return);
    }
    EXPECT_EQ(m_fields.from, Date(100, 1, 1, 0, 0, 0));
    EXPECT_EQ(m_fields.to, Date(9999, 12, 31, 23, 59, 59));
    // The year is padded to four digits: 100 reads as "0100".
    EXPECT_EQ(from->GetValue(), u"0100-01-01 00:00:00");
    // Beyond the last year the editor stays at it; a year down is taken.
    auto* editor = qobject_cast<QDateTimeEdit*>(ClickValue(to));
    ASSERT_NE(editor, nullptr);
    // Up and Down step the selected section, so the year has to be selected for them to move the
    // date by a whole year.
    editor->setSelectedSection(QDateTimeEdit::YearSection);
    QTest::keyClick(editor, Qt::Key_Up);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(m_fields.to, Date(9999, 12, 31, 23, 59, 59));
    editor = qobject_cast<QDateTimeEdit*>(ClickValue(to));
    ASSERT_NE(editor, nullptr);
    editor->setSelectedSection(QDateTimeEdit::YearSection);
    QTest::keyClick(editor, Qt::Key_Down);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(m_fields.to, Date(9998, 12, 31, 23, 59, 59));

    // A click on the check flips it, Space flips it back.
    ClickValue(check);
    // A check has no editor to confirm: the click alone writes the field, and as the first change
    // in this test it sends exactly one notification.
    EXPECT_EQ(m_fields.check, 1);
    EXPECT_EQ(ValueChanges(check), 1u);
    // The key goes to the view itself, where the click has left the check's row current.
    QTest::keyClick(m_grid->GetView(), Qt::Key_Space);
    EXPECT_EQ(m_fields.check, 0);
    EXPECT_EQ(check->GetValue(), u"False");

    // A read-only value opens no editor.
    ClickValue(readOnly);
    EXPECT_FALSE(qobject_cast<QLineEdit*>(FocusWidget()));
    // A key press can also open an editor in an item view, so typing is tried as well as clicking.
    QTest::keyClicks(m_grid->GetView(), QStringLiteral("x"));
    EXPECT_EQ(m_fields.readOnly, u"cl.tmp");
}

// SetValue is called directly here, without the editors and their filtering of keys. That is why
// "-1" is refused as a whole and keeps 42, while the same keys typed into the editor give 1.
TEST_F(PropertyGridTest, TypedTextsOfTheItemsAndTheirLimits)
{
    struct Case
    {
        CPropertyGridItem* PropertyGridTest::*item;
        const char16_t* text;
        const char16_t* value;
    };
    // The rows depend on their order, since a refused text leaves the value of the row before.
    // 2024-02-29 is taken, with midnight for the absent time; 2023 has no such day, 0099-12-31
    // 23:59:59 is one second below the lower limit and 10000-01-01 lies above the upper one, so
    // all three keep it.
    const Case cases[] = {
        {&PropertyGridTest::number, u"42", u"42"},
        {&PropertyGridTest::number, u"-1", u"42"},
        {&PropertyGridTest::number, u"18446744073709551616", u"18446744073709551615"},
        {&PropertyGridTest::number, u"", u"18446744073709551615"},
        {&PropertyGridTest::from, u"2024-02-29", u"2024-02-29 00:00:00"},
        {&PropertyGridTest::from, u"2023-02-29 00:00:00", u"2024-02-29 00:00:00"},
        {&PropertyGridTest::from, u"0099-12-31 23:59:59", u"2024-02-29 00:00:00"},
        {&PropertyGridTest::from, u"10000-01-01", u"2024-02-29 00:00:00"},
        {&PropertyGridTest::check, u"true", u"True"},
        {&PropertyGridTest::check, u"yes", u"True"},
    };
    for (const Case& c : cases)
    {
        CPropertyGridItem* item = this->*c.item;
        item->SetValue(c.text);
        EXPECT_EQ(item->GetValue(), c.value) << U8(QString::fromStdU16String(c.text));
    }
    EXPECT_EQ(m_fields.number, ~uint64_t(0));
    EXPECT_EQ(m_fields.check, 1);
}

TEST_F(PropertyGridTest, CategoriesFoldOrderAndDescribe)
{
    CPropertyGridItem* cat = m_grid->GetCategories().front().get();
    // Nine rows are the heading and its eight items.
    EXPECT_EQ(m_grid->GetVisibleRows().size(), 9u);
    // Double-clicking the heading folds its items away.
    const QRect heading = m_grid->GetItemRect(cat, 0);
    QTest::mouseDClick(m_grid->GetView()->viewport(), Qt::LeftButton, {}, heading.center());
    EXPECT_FALSE(cat->IsExpanded());
    // Folding hides the items but keeps the heading, so that it can be opened again.
    EXPECT_EQ(m_grid->GetVisibleRows(), std::vector<CPropertyGridItem*>{cat});
    cat->Expand();

    // The toolbar's alphabetical order lists the items without headings.
    m_grid->ShowToolBar();
    QToolBar* bar = m_grid->GetToolBar();
    QAction* alphabetical = nullptr;
    for (QAction* action : bar->actions())
        if (action->data().toUInt() == ID_GRID_SORT_ALPHABETICAL)
            alphabetical = action;
    // Stops here if the button was not found, as the next line needs its action.
    ASSERT_NE(alphabetical, nullptr);
    QTest::mouseClick(bar->widgetForAction(alphabetical), Qt::LeftButton);
    std::vector<WString> captions;
    for (CPropertyGridItem* row : m_grid->GetVisibleRows())
        captions.push_back(row->GetCaption());
    // The same eight items sorted by caption; the heading "Values" is gone from the rows.
    EXPECT_EQ(captions, (std::vector<WString>{u"Check", u"Editable", u"From", u"Limited",
                                              u"Number", u"ReadOnly", u"Text", u"To"}));
    // Editing still writes through in that order.
    TypeAndEnter(ClickValue(text), QStringLiteral("sorted"));
    EXPECT_EQ(m_fields.text, u"sorted");

    // The help pane names the selected item.
    number->SetDescription(u"Bytes at least");
    // The description is set before the item is selected, so the pane has it at hand when it fills
    // in.
    m_grid->SelectItem(number);
    auto* help = m_grid->findChild<QLabel*>(QStringLiteral("PropertyGridHelp"));
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->text().contains(QStringLiteral("Number")));
    EXPECT_TRUE(help->text().contains(QStringLiteral("Bytes at least")));
    m_grid->ShowHelp(false);
    EXPECT_FALSE(m_grid->IsHelpVisible());
}

// The path item's browse button, for each kind of dialog: OK sets the
// value, Cancel keeps it, and the current folder is back either way.
TEST(PropertyGridCustomItem, BrowseButtonAsksByKindAndKeepsTheCurrentFolder)
{
    RecordingHost host;
    auto* grid = new CPropertyGrid(&host);
    grid->resize(host.size());
    // With its slash the folder is 301 characters long, past the 260 of the classic Windows path
    // limit, so a value cut to a buffer of that size would be noticed.
    const WString longFolder = u"/" + WString(300, u'd');
    WString values[4] = {u"/old/open.txt", u"/old/save.txt", longFolder, u"/old/none"};
    // The last kind, 7, is none of the three named ones and stands for a kind without a dialog.
    const int kinds[4] = {CPropertyGridCustomItem::kFileOpen, CPropertyGridCustomItem::kFileSave,
                          CPropertyGridCustomItem::kFolder, 7};
    CPropertyGridItem* cat = grid->AddCategory(u"Paths");
    CPropertyGridCustomItem* items[4];
    for (int i = 0; i < 4; ++i)
    {
        items[i] = new CPropertyGridCustomItem(kinds[i], u"Path " + Utf8ToWide(std::to_string(i)),
                                               values[i], &values[i]);
        items[i]->m_strFilter = u"Text|*.txt||";
        items[i]->m_strDefExt = u"txt";
        items[i]->m_strFileName = u"name.txt";
        cat->AddChildItem(items[i]);
    }
    cat->Expand();
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    // Taken before the first dialog, because the scripted dialogs change the current folder to "/"
    // each time they are asked.
    const std::string startFolder = GetWorkingFolder();
    ScriptedFileDialogs dialogs;

    // The value is clicked first because the browse button belongs to the open editor. Buttons of
    // earlier editors may still be children of the viewport, hence the test for a visible one.
    // Escape then closes the editor, so that the next press starts afresh.
    auto pressBrowse = [&](CPropertyGridItem* item)
    {
        QTest::mouseClick(grid->GetView()->viewport(), Qt::LeftButton, {},
                          grid->GetItemRect(item, 1).center());
        QToolButton* button = nullptr;
        for (QToolButton* b : grid->GetView()->viewport()->findChildren<QToolButton*>(
                 QStringLiteral("BrowseButton")))
            if (b->isVisible())
                button = b;
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::keyClick(FocusWidget(), Qt::Key_Escape);
    };
    struct Case
    {
        int item;
        const char16_t* answer; // empty: Cancel
        FileDialogRequest::Kind kind;
    };
    // Each row starts from what the one before left: cancelling on item 0 must keep
    // "/new/open.txt", not the old path. For the folder Cancel comes first, so both of its rows
    // open the dialog on the long value.
    const Case cases[] = {
        {0, u"/new/open.txt", FileDialogRequest::Open},
        {0, u"", FileDialogRequest::Open},
        {1, u"/new/save.txt", FileDialogRequest::Save},
        {1, u"", FileDialogRequest::Save},
        {2, u"", FileDialogRequest::Folder},
        {2, u"/new/folder", FileDialogRequest::Folder},
    };
    for (const Case& c : cases)
    {
        const WString before = values[c.item];
        dialogs.Answer(c.answer);
        const size_t asked = dialogs.requests.size();
        pressBrowse(items[c.item]);
        // One press must ask exactly once, and the last request may be read just when there is
        // one.
        ASSERT_EQ(dialogs.requests.size(), asked + 1);
        const FileDialogRequest& request = dialogs.requests.back();
        EXPECT_EQ(request.kind, c.kind);
        // An empty answer starts with the terminating zero, so *c.answer is false and the earlier
        // value is expected.
        EXPECT_EQ(values[c.item], *c.answer ? WString(c.answer) : before);
        EXPECT_EQ(items[c.item]->GetValue(), values[c.item]);
        EXPECT_EQ(GetWorkingFolder(), startFolder);
        if (c.kind == FileDialogRequest::Folder)
        {
            EXPECT_EQ(request.title, u"Select Your Directory");
            // The folder dialog starts at the whole value, however long.
            EXPECT_EQ(request.initial, before);
        }
        else
        {
            EXPECT_EQ(request.filter, u"Text|*.txt||");
            EXPECT_EQ(request.defaultExtension, u"txt");
            // The file dialogs start from m_strFileName, not from the item's value as the folder
            // dialog does.
            EXPECT_EQ(request.initial, u"name.txt");
        }
    }
    // Another kind shows the button and asks nothing.
    pressBrowse(items[3]);
    // Six requests for the six rows above, so the press on the fourth item added none.
    EXPECT_EQ(dialogs.requests.size(), 6u);
    EXPECT_EQ(values[3], u"/old/none");
    EXPECT_EQ(GetWorkingFolder(), startFolder);
    // The start-up folder stays the first saved one.
    EXPECT_EQ(GetDirectoryManager().GetDirectories().size(), 1u);
}
} // namespace

// The item is used without a grid: SetValue and GetValue work on the bound field alone. The field
// is declared first, so it outlives the item that points to it.
TEST(PropertyGridItemNumber, TheLargestValueReadsAsNoLimit)
{
    uint64_t field = ~uint64_t(0);
    CPropertyGridItemNumber item(u"File Size Max", field, &field);
    EXPECT_EQ(item.GetValue(), u"18446744073709551615");
    item.SetNoLimitText(u"No limit");
    // The text replaces the digits for display; the field itself still holds 2^64-1.
    EXPECT_EQ(item.GetValue(), u"No limit");
    struct Case
    {
        const char16_t* typed;
        uint64_t value;
        const char16_t* shown;
    } const cases[] = {
        {u"1024", 1024, u"1024"},
        {u"No limit", ~uint64_t(0), u"No limit"},
        {u"5", 5, u"5"},
        {u"", ~uint64_t(0), u"No limit"},
        {u"lots", ~uint64_t(0), u"No limit"},
        {u"18446744073709551615", ~uint64_t(0), u"No limit"},
    };
    for (const Case& c : cases)
    {
        // The value 5 comes before the empty text, so the change from 5 to the largest value can
        // be seen. The largest number typed in digits reads back as "No limit" too.
        item.SetValue(c.typed);
        // The difference of the pointers is the row's index for the message; it works because c
        // refers to the array element and is not a copy.
        EXPECT_EQ(field, c.value) << (&c - cases);
        EXPECT_EQ(item.GetValue(), WString(c.shown)) << (&c - cases);
    }
}
