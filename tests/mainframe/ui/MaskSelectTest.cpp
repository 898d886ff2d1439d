/*
 * Checks the dialog that asks for a select or unselect mask, together with the mask history it
 * keeps in the program options. One test calls the rebuilding of the history alone; the others
 * show the dialog, work its combo box, list and buttons, and read the options after OK. Captions
 * come from a string table shared by the process, so every test that shows the dialog first puts
 * the defaults back.
 */
#include "mainframe/ui/MaskSelect.h"

#include "app/core/AppStringTable.h"
#include "app/core/ProgramOptions.h"
#include "tests/harness/QtTestHarness.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace
{
// Has to equal the default text of the combo box's last line, because the tests compare that line
// with it.
const WString kClear = u"Clear history...";

QStringList ComboLines(const QComboBox* combo)
{
    QStringList lines;
    for (int i = 0; i < combo->count(); ++i)
        lines.append(combo->itemText(i));
    return lines;
}

void AddNamedFilter(CProgramOptions& options, const WString& name)
{
    CFileFilterInfo filter;
    filter.m_strName = name;
    options.m_vecFilters.push_back(filter);
}

// show() returns at once, unlike a modal exec(), so the test itself can go on to type and click.
void Open(CMaskSelect& dialog)
{
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
}
} // namespace

TEST(MaskSelect, TheHistoryAfterOKIsTrimmedUniqueAndShort)
{
    std::vector<WString> huge(10000);
    for (size_t i = 0; i < huge.size(); ++i)
        huge[i] = u"*." + QString::number(qulonglong(i)).toStdU16String();
    // The clear line must be dropped without using up one of the 20 places. The expected list is
    // therefore entries 0 to 2 and 4 to 20, which is 3 + 17 = 20.
    huge[3] = kClear;
    std::vector<WString> hugeExpected(huge.begin(), huge.begin() + 3);
    hugeExpected.insert(hugeExpected.end(), huge.begin() + 4, huge.begin() + 21);

    struct Case
    {
        const char* what;
        WString mask;
        std::vector<WString> lines;
        std::vector<WString> expected;
    };
    // The trimmed mask comes first, then the old lines in their order, without blanks, repeats or
    // the clear line. For " *.cpp " the result starts with "*.cpp", and both "*.cpp" and "  *.cpp"
    // among the lines fold into it. Case matters when repeats are sought, so "*.H" and "*.h" both
    // stay.
    const Case cases[] = {
        {"nothing typed, nothing kept", u"", {kClear}, {}},
        {"blank mask", u"   ", {u"", u"  ", kClear}, {}},
        {"after clearing", u"*", {u"*", kClear}, {u"*"}},
        {"typed after clearing", u"*.md", {u"*", kClear}, {u"*.md", u"*"}},
        {"same mask, other blanks", u" *.cpp ", {u"*.cpp", u"  *.cpp", u"*.h", kClear},
         {u"*.cpp", u"*.h"}},
        {"repeats are exact", u"*.H", {u"*.h", u"*.H"}, {u"*.H", u"*.h"}},
        {"a named filter", u">Images", {u"*.txt", kClear}, {u">Images", u"*.txt"}},
        {"10,000 entries, one the clear line", u"", huge, hugeExpected},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RebuildSelectMaskHistory(c.mask, c.lines, kClear), c.expected) << c.what;
}

TEST(MaskSelect, AUserTypesAMaskOrPicksANamedFilter)
{
    CAppStringTable::GetInstance().ResetToDefaults();
    CProgramOptions options;
    options.m_vecFileSelectMasks = {u"*.txt", u"*.cpp"};
    AddNamedFilter(options, u"Images");
    AddNamedFilter(options, u"");
    AddNamedFilter(options, u"Docs");

    {
        CMaskSelect dialog(nullptr, true, &options);
        Open(dialog);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Input select mask"));
        EXPECT_EQ(ComboLines(dialog.GetCombo()),
                  QStringList({"*.txt", "*.cpp", QString::fromStdU16String(kClear)}));
        EXPECT_EQ(dialog.GetCombo()->currentText(), QStringLiteral("*.txt"));
        // Three filters give two rows: the one without a name is left out, which makes Docs row 1.
        ASSERT_EQ(dialog.GetList()->count(), 2);
        EXPECT_EQ(dialog.GetList()->item(1)->text(), QStringLiteral("Docs"));
        // The filter dialog is not part of this program.
        EXPECT_FALSE(dialog.GetDefineButton()->isEnabled());

        // The history's first mask is selected: typing replaces it.
        QTest::keyClicks(dialog.GetCombo()->lineEdit(), QStringLiteral("  *.cpp "));
        EXPECT_TRUE(dialog.GetOkButton()->isEnabled());
        const QImage image = dialog.grab().toImage();
        EXPECT_TRUE(ImageHasContent(image));
        EXPECT_FALSE(SaveTestImage(image, QStringLiteral("mask-select")).isEmpty());
        QTest::mouseClick(dialog.GetOkButton(), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), IDOK);
        EXPECT_EQ(dialog.GetMask(), u"*.cpp");
        // The blanks typed around the mask are gone, and "*.cpp", which was second in the history,
        // has moved to the front instead of being listed twice.
        EXPECT_EQ(options.m_vecFileSelectMasks, (std::vector<WString>{u"*.cpp", u"*.txt"}));
    }
    {
        // A click on a named filter makes the mask; a double-click also
        // ends the dialog with it.
        CMaskSelect dialog(nullptr, false, &options);
        Open(dialog);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Input unselect mask"));
        QListWidget* list = dialog.GetList();
        // visualItemRect() answers in the viewport's coordinates, so the clicks go to the viewport
        // and not to the list itself.
        const QPoint images = list->visualItemRect(list->item(0)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, images);
        EXPECT_EQ(dialog.GetCombo()->currentText(), QStringLiteral(">Images"));
        const QPoint docs = list->visualItemRect(list->item(1)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, docs);
        // The plain click before this one has already pressed the row; Qt's item views report a
        // double-click only for the row pressed last.
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, docs);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), IDOK);
        EXPECT_EQ(dialog.GetMask(), u">Docs");
    }
}

TEST(MaskSelect, ClearHistoryLeavesOnlyTheStar)
{
    CAppStringTable::GetInstance().ResetToDefaults();
    struct Case
    {
        const char* what;
        QString typed; // after clearing; empty: nothing typed
        std::vector<WString> expected;
    };
    const Case cases[] = {
        {"kept as it is", QString(), {u"*"}},
        {"a mask typed after", QStringLiteral("*.md"), {u"*.md", u"*"}},
    };
    for (const Case& c : cases)
    {
        CProgramOptions options;
        options.m_vecFileSelectMasks = {u"*.txt", kClear, u"*.cpp"};
        CMaskSelect dialog(nullptr, true, &options);
        Open(dialog);
        QComboBox* combo = dialog.GetCombo();
        ASSERT_EQ(combo->count(), 4);
        // A history entry that reads like the command is only a mask.
        combo->setCurrentIndex(0);
        QTest::keyClick(combo, Qt::Key_Down);
        EXPECT_EQ(combo->count(), 4) << c.what;
        QTest::keyClick(combo, Qt::Key_Down);
        QTest::keyClick(combo, Qt::Key_Down);
        EXPECT_EQ(ComboLines(combo), QStringList({"*", QString::fromStdU16String(kClear)}))
            << c.what;
        EXPECT_EQ(combo->currentText(), QStringLiteral("*")) << c.what;
        if (!c.typed.isEmpty())
        {
            // Selecting everything first makes the typed mask replace the star instead of being
            // added to it.
            combo->lineEdit()->selectAll();
            QTest::keyClicks(combo->lineEdit(), c.typed);
        }
        QTest::mouseClick(dialog.GetOkButton(), Qt::LeftButton);
        // The star left by clearing is a mask like others: it is stored on OK, behind a newly
        // typed one, while the command line is not stored.
        EXPECT_EQ(options.m_vecFileSelectMasks, c.expected) << c.what;
    }
}

TEST(MaskSelect, AnEmptyHistoryStaysEmptyAndALongOneIsCut)
{
    CAppStringTable::GetInstance().ResetToDefaults();
    {
        CProgramOptions options;
        // Cleared by hand so that the test does not depend on the masks a new options object may
        // start with.
        options.m_vecFileSelectMasks.clear();
        CMaskSelect dialog(nullptr, true, &options);
        Open(dialog);
        EXPECT_EQ(dialog.GetCombo()->currentText(), QString());
        QTest::mouseClick(dialog.GetOkButton(), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), IDOK);
        EXPECT_TRUE(options.m_vecFileSelectMasks.empty());
        EXPECT_EQ(dialog.GetMask(), WString());
    }
    {
        CProgramOptions options;
        options.m_vecFileSelectMasks.clear();
        for (int i = 0; i < 10000; ++i)
            options.m_vecFileSelectMasks.push_back(u"*." +
                                                   QString::number(i).toStdU16String());
        CMaskSelect dialog(nullptr, true, &options);
        Open(dialog);
        // The dialog lists the whole history, 10,000 masks and the clear line; the cut to 20 comes
        // with OK.
        EXPECT_EQ(dialog.GetCombo()->count(), 10001);
        QTest::mouseClick(dialog.GetOkButton(), Qt::LeftButton);
        ASSERT_EQ(options.m_vecFileSelectMasks.size(), 20u);
        // The first mask is the current text, so it leads the new history and is not repeated:
        // "*.0" to "*.19" are the 20 kept.
        EXPECT_EQ(options.m_vecFileSelectMasks.front(), u"*.0");
        EXPECT_EQ(options.m_vecFileSelectMasks.back(), u"*.19");
    }
}

TEST(MaskSelect, TheUnselectCaptionIsTranslatedUnderItsOwnKey)
{
    CAppStringTable& strings = CAppStringTable::GetInstance();
    strings.ResetToDefaults();
    QTemporaryDir dir;
    const WString file = dir.filePath(QStringLiteral("de.lng")).toStdU16String();
    strings.SetStoredString(u"IDD_MASK_UNSELECT", u"Maske abwählen");
    ASSERT_TRUE(strings.SaveToFile(file));
    // The reset wipes the text from memory, so the caption checked below can only have come back
    // through the file.
    strings.ResetToDefaults();
    ASSERT_TRUE(strings.LoadFromFile(file));
    CProgramOptions options;
    CMaskSelect dialog(nullptr, false, &options);
    Open(dialog);
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Maske abwählen"));
    dialog.reject();
    // The table outlives this test, so the translated caption must not stay in it.
    strings.ResetToDefaults();
}
