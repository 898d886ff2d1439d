// The find dialog's four styles as a user sees them: the rows, groups,
// direction rows and buttons of each, the toolbar's pressed button and its
// drop-down, the groups that fold, the style kept across a restart and the
// tip over a disabled expression button.
#include "tests/jobs/find/ui/FindDialogFixture.h"

#include "app/core/ProgramOptions.h"
#include "jobs/find/FindFileLogic.h"
#include "jobs/find/FindFileStyles.h"
#include "tests/harness/QtTestHarness.h"
#include "tests/harness/WindowAnswerer.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

using namespace findfile;

namespace
{
class FindDialogStyle : public FindDialogTest
{
protected:
    bool Shown(int id)
    {
        QWidget* w = m_pDialog->findChild<QWidget*>(QString::number(id));
        return w && w->isVisible();
    }
    QToolButton* StyleButton(uint32_t command) { return Control<QToolButton>(int(command)); }
    QToolButton* Caption(const char* name)
    {
        return m_pDialog->findChild<QToolButton*>(QString::fromLatin1(name));
    }
    void Settle()
    {
        QCoreApplication::processEvents();
        QTest::qWait(10);
    }
    // Lets the dialog's style timers (1 ms, each may set the next) fire:
    // a timer of the same period set after them fires after them.
    static void LetStyleTimersFire()
    {
        for (int round = 0; round < 2; ++round)
        {
            bool fired = false;
            QTimer later;
            later.setSingleShot(true);
            QObject::connect(&later, &QTimer::timeout, [&fired] { fired = true; });
            later.start(1);
            ASSERT_TRUE(QTest::qWaitFor([&fired] { return fired; }, 30000));
        }
    }
};

TEST_F(FindDialogStyle, EachStyleShowsItsRowsButtonsAndPressedFamily)
{
    struct
    {
        int style;
        std::vector<int> shown;
        std::vector<int> hidden;
        QString findText;
        QString button8;
        uint32_t pressed;
        QString findButton, replaceButton;
    } cases[] = {
        {0,
         {1013, 1015, 1017, 1181, 1177, 1184, 1006},
         {1027, 1182, 1183, 5, 7, 8},
         "&Find All",
         "",
         ID_FIND_STYLE_FIND_IN_FILES,
         "Find In Files",
         "Replace in Files"},
        {1,
         {1013, 1015, 1027, 1017, 1181, 1177, 1006, 5, 7, 8},
         {1184, 1182, 1183},
         "&Find Next",
         "&Skip File",
         ID_FIND_STYLE_REPLACE_IN_FILES,
         "Find In Files",
         "Replace in Files"},
        {2,
         {1015, 1017, 1177, 1182, 1183, 1006, 8},
         {1013, 1027, 1181, 1184, 5, 7},
         "&Find Next",
         "&Bookmark All",
         ID_FIND_STYLE_FIND_IN_FILES,
         "Quick Find",
         "Replace in Files"},
        {3,
         {1015, 1027, 1017, 1177, 1182, 1183, 1006, 5, 7},
         {1013, 1181, 1184, 8},
         "&Find Next",
         "",
         ID_FIND_STYLE_REPLACE_IN_FILES,
         "Quick Find",
         "Quick Replace"},
    };
    for (const auto& c : cases)
    {
        m_pDialog->ExpandOptions(true);
        m_pDialog->SetDlgStyle(c.style);
        Settle();
        EXPECT_EQ(m_pDialog->GetDlgStyle(), c.style);
        EXPECT_EQ(CProgramOptions::GetInstance().m_nFindFileDlgStyle, uint32_t(c.style));
        for (int id : c.shown)
            EXPECT_TRUE(Shown(id)) << "style " << c.style << " hides " << id;
        for (int id : c.hidden)
            EXPECT_FALSE(Shown(id)) << "style " << c.style << " shows " << id;
        EXPECT_FALSE(Shown(2)) << "Cancel is never shown";
        // "Save each file when moving on" belongs to Replace in Files (ticked
        // at first).
        const auto* saveOnMove = m_pDialog->findChild<QCheckBox*>(QStringLiteral("SaveOnMove"));
        ASSERT_NE(saveOnMove, nullptr);
        EXPECT_EQ(saveOnMove->isVisible(), c.style == kStyleReplaceInFiles) << c.style;
        EXPECT_TRUE(saveOnMove->isChecked());
        EXPECT_EQ(Control<QPushButton>(1006)->text(), c.findText);
        if (!c.button8.isEmpty())
        {
            EXPECT_EQ(Control<QPushButton>(8)->text(), c.button8);
        }
        EXPECT_TRUE(StyleButton(c.pressed)->isChecked()) << c.style;
        const uint32_t other = c.pressed == ID_FIND_STYLE_FIND_IN_FILES
                                   ? ID_FIND_STYLE_REPLACE_IN_FILES
                                   : ID_FIND_STYLE_FIND_IN_FILES;
        EXPECT_FALSE(StyleButton(other)->isChecked()) << c.style;
        EXPECT_EQ(StyleButton(ID_FIND_STYLE_FIND_IN_FILES)->text(), c.findButton) << c.style;
        EXPECT_EQ(StyleButton(ID_FIND_STYLE_REPLACE_IN_FILES)->text(), c.replaceButton) << c.style;
        // The visible buttons fit: the dialog is never narrower than them.
        int right = 0;
        for (int id : {1006, 5, 7, 8})
        {
            if (Shown(id))
                right = std::max(right, Control<QPushButton>(id)->geometry().right());
        }
        EXPECT_LE(right, m_pDialog->width()) << c.style;
        EXPECT_GT(m_pDialog->minimumWidth(), Control<QPushButton>(1006)->width());
        if (c.style == 3)
        {
            const QImage picture = m_pDialog->grab().toImage();
            SaveTestImage(picture, QStringLiteral("find-dialog-quick-replace"));
            for (int id : {1027, 1182, 1183})
            {
                QWidget* w = Control<QWidget>(id);
                const QRect rect(w->mapTo(m_pDialog, QPoint(0, 0)), w->size());
                EXPECT_GE(ColoursIn(picture, rect).size(), 2u) << id;
            }
        }
    }
}

TEST_F(FindDialogStyle, QuickFindBackToFindInFilesMovesTheControlsUp)
{
    auto top = [this](int id) { return Control<QWidget>(id)->mapTo(m_pDialog, QPoint(0, 0)).y(); };
    m_pDialog->ExpandOptions(true);
    m_pDialog->SetDlgStyle(kStyleQuickFind);
    Settle();
    // From "Search up" to "Use:": the height of the direction rows.
    const int directionRows = top(1180) - top(1182);
    ASSERT_GT(directionRows, Control<QWidget>(1183)->height());
    const int useBelowMatchCaseQuick = top(1180) - top(1178);
    const int findBelowUseQuick = top(1006) - top(1180);

    m_pDialog->SetDlgStyle(kStyleFindInFiles);
    Settle();
    for (int id : {1013, 1181, 1184})
        EXPECT_TRUE(Shown(id)) << id;
    EXPECT_FALSE(Shown(1182));
    EXPECT_FALSE(Shown(1183));
    // The controls below the direction rows moved up by their height.
    // (within the pixel the grid's rounding gives).
    EXPECT_NEAR(top(1180) - top(1178), useBelowMatchCaseQuick - directionRows, 1);
    // The Find button row followed the options group: it sits above the
    // results, so that a short pane still shows it.
    EXPECT_GT(top(1006) - top(1180), 0);
    EXPECT_EQ(top(1006) - top(1180), findBelowUseQuick);
    EXPECT_LT(top(1006), top(1184));
}

TEST_F(FindDialogStyle, NothingChangesWhileSearchingAndTheToolbarIsDisabled)
{
    g_holdSearch = true;
    m_pDialog->SetTargetWindow(m_pPanel->m_hWnd);
    TypeInto(1015, "needle");
    TypeInto(1017, m_tree.Path("docs"));
    m_pDialog->OnFind();
    ASSERT_TRUE(m_pDialog->IsSearching());
    EXPECT_FALSE(StyleButton(ID_FIND_STYLE_REPLACE_IN_FILES)->isEnabled());
    m_pDialog->SetDlgStyle(kStyleQuickReplace);
    m_pDialog->OnStyleMenuCommand(ID_FIND_STYLE_QUICK_FIND);
    EXPECT_EQ(m_pDialog->GetDlgStyle(), kStyleFindInFiles);
    EXPECT_FALSE(Shown(1027));
    g_holdSearch = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_pDialog->IsSearching(); }, 30000));
    EXPECT_TRUE(StyleButton(ID_FIND_STYLE_REPLACE_IN_FILES)->isEnabled());
}

TEST_F(FindDialogStyle, GroupsFoldAndTheArrowMenuChoosesQuickReplace)
{
    QToolButton* options = Caption("OptionsCaption");
    QToolButton* results = Caption("ResultsCaption");
    ASSERT_TRUE(options && results);
    // Embedded: the options open, the results folded.
    EXPECT_EQ(options->text(), QStringLiteral("Find options <<"));
    EXPECT_EQ(results->text(), QStringLiteral("Search res&ults >>"));
    EXPECT_FALSE(Shown(1040));
    QTest::mouseClick(results, Qt::LeftButton);
    EXPECT_TRUE(Shown(1040));
    EXPECT_FALSE(Shown(1178));
    EXPECT_EQ(options->text(), QStringLiteral("Find options >>"));
    EXPECT_EQ(results->text(), QStringLiteral("Search res&ults <<"));
    QTest::mouseClick(options, Qt::LeftButton);
    EXPECT_TRUE(Shown(1178));
    EXPECT_FALSE(Shown(1040));
    EXPECT_EQ(results->text(), QStringLiteral("Search res&ults >>"));

    // The replace button's arrow: its menu offers the replace family.
    QToolButton* replace = StyleButton(ID_FIND_STYLE_REPLACE_IN_FILES);
    QMenu* menu = replace->menu();
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << action->text();
    EXPECT_EQ(texts, (QStringList{"Quick Replace", "Replace in Files"}));
    MenuAnswerer choose(
        [](QMenu& shown)
        {
            QAction* quick = shown.actions().front();
            QTest::mouseClick(&shown, Qt::LeftButton, {}, shown.actionGeometry(quick).center());
        });
    replace->showMenu();
    EXPECT_TRUE(choose.Shown());
    Settle();
    EXPECT_EQ(m_pDialog->GetDlgStyle(), kStyleQuickReplace);
    EXPECT_EQ(replace->text(), QStringLiteral("Quick Replace"));
    EXPECT_TRUE(replace->isChecked());
    // A press of the find button goes back to the find family's last style.
    QTest::mouseClick(StyleButton(ID_FIND_STYLE_FIND_IN_FILES), Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_EQ(m_pDialog->GetDlgStyle(), kStyleFindInFiles);
}

TEST_F(FindDialogStyle, TheStoredStyleReturnsAfterARestart)
{
    m_pDialog->SetDlgStyle(kStyleQuickReplace);
    DestroyDialog();
    MakeDialog();
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_pDialog->GetDlgStyle() == kStyleQuickReplace; }, 30000));
    EXPECT_TRUE(Shown(1027));
    EXPECT_FALSE(Shown(1013));
    // A style out of range applies the first.
    CProgramOptions::GetInstance().m_nFindFileDlgStyle = 7;
    DestroyDialog();
    MakeDialog();
    LetStyleTimersFire();
    EXPECT_EQ(m_pDialog->GetDlgStyle(), kStyleFindInFiles);
    // A style the main window asks for comes on the style timer.
    m_pDialog->RequestLayoutStyle(kStyleQuickFind);
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_pDialog->GetDlgStyle() == kStyleQuickFind; }, 30000));
}

TEST_F(FindDialogStyle, HoveringADisabledExpressionButtonShowsItsTip)
{
    auto* use = Control<QCheckBox>(1180);
    use->setChecked(false);
    QWidget* pieces = Control<QWidget>(1020);
    ASSERT_FALSE(pieces->isEnabled());
    QApplication::setActiveWindow(m_pHost);
    QTest::mouseMove(pieces, pieces->rect().center());
    EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 30000));
    EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("Check 'Use' to select")))
        << QToolTip::text().toStdString();
    EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("Find options")));
}
} // namespace
