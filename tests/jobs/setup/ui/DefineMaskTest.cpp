// The mask dialog over real settings, driven through its name combo, its
// toolbar and its grid as a user would.
#include "app/core/ProgramOptions.h"
#include "base/ProfileStore.h"
#include "jobs/setup/ui/DefineMask.h"
#include "jobs/setup/ui/PropertyGridEx.h"
#include "platform/WindowPlacement.h"
#include "tests/jobs/setup/SetupTestData.h"
#include "tests/jobs/setup/ui/SetupUiSupport.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QTreeWidget>

namespace define_mask_test
{
namespace
{
// What a user does in the dialog.
void ChooseName(CDefineMask& dialog, int index)
{
    // Entries are numbered as in the list: the named filters from 0, then the clear item, so with
    // two filters index 2 clears. The choice goes through the popup because QComboBox reports a
    // user's choice by a signal that setCurrentIndex does not send.
    QComboBox* combo = dialog.GetNameCombo();
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    view->setCurrentIndex(combo->model()->index(index, 0));
    QTest::keyClick(view, Qt::Key_Return);
}

// Ctrl+A selects the old name so that typing replaces it. An empty name types no keys and would
// leave the old text standing, hence the Delete.
void TypeName(CDefineMask& dialog, const QString& name)
{
    QLineEdit* edit = dialog.GetNameCombo()->lineEdit();
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    if (name.isEmpty())
        QTest::keyClick(edit, Qt::Key_Delete);
    else
        QTest::keyClicks(edit, name);
}

// Returns void because the ASSERT macros need it; a failure ends this helper, and the caller
// carries on.
void TypeMask(CDefineMask& dialog, const QString& mask)
{
    CPropertyGridEx* grid = dialog.GetGrid();
    CPropertyGridItem* item = grid->FindItem(u"File Mask");
    ASSERT_NE(item, nullptr);
    // Column 1 holds the value. The click opens its editor, which then has the focus.
    QTest::mouseClick(grid->GetView()->viewport(), Qt::LeftButton, {},
                      grid->GetItemRect(item, 1).center());
    QWidget* editor = FocusWidget();
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, mask);
    // Return commits the text to the dialog's filter; until then it is just text in the editor.
    QTest::keyClick(editor, Qt::Key_Return);
}

// Commands are found by the id kept in the action's data, not by position or caption. An id that
// is not on the toolbar gives null.
QAction* Button(CDefineMask& dialog, UINT id)
{
    for (QAction* action : dialog.GetToolBar()->actions())
        if (action->data().toUInt() == id)
            return action;
    return nullptr;
}

// A real click on the button's widget, so a disabled command does nothing, as for a user.
void Press(CDefineMask& dialog, UINT id)
{
    QAction* action = Button(dialog, id);
    ASSERT_NE(action, nullptr);
    QTest::mouseClick(dialog.GetToolBar()->widgetForAction(action), Qt::LeftButton);
}

// "1" for each enabled button of the seven, left to right.
std::string Enables(CDefineMask& dialog)
{
    std::string bits;
    // An action without an id reads as 0 and is skipped, which keeps separators out of the string
    // and its positions tied to the buttons.
    for (QAction* action : dialog.GetToolBar()->actions())
        if (action->data().toUInt())
            bits += action->isEnabled() ? '1' : '0';
    return bits;
}

// Each case plays a list of user steps and ends with OK or Cancel. It then compares the stored
// filters and the search filter, both written as "name=mask".
TEST(DefineMask, AsTheUserChoosesTypesAndConfirms)
{
    // One struct serves all kinds of step: Choose reads index, Name and Mask read text, Command
    // reads id, and the fields a kind does not use stay at their defaults.
    struct Step
    {
        enum Kind
        {
            Choose,
            Name,
            Mask,
            Command,
            Ok,
            Cancel
        } kind;
        int index = 0;
        QString text;
        UINT id = 0;
    };
    using S = Step;
    auto choose = [](int index) { return Step{S::Choose, index, QString(), 0}; };
    auto name = [](const char* text) { return Step{S::Name, 0, QString::fromUtf8(text), 0}; };
    auto mask = [](const char* text) { return Step{S::Mask, 0, QString::fromUtf8(text), 0}; };
    auto command = [](UINT id) { return Step{S::Command, 0, QString(), id}; };
    const Step ok{S::Ok, 0, QString(), 0};
    const Step cancel{S::Cancel, 0, QString(), 0};
    // The last step must be ok or cancel, since it closes the dialog and also tells which result
    // is expected. A search of "=*" means a filter without a name and with mask "*", which is what
    // untouched settings hold.
    struct Case
    {
        const char* what;
        std::vector<CFileFilterInfo> named;
        std::vector<Step> steps;
        std::vector<std::string> stored;
        std::string search;
    };
    // Names are matched without regard to case: storing "DOCS" over "Docs" leaves one entry with
    // the new spelling and mask. The clear item is known by its position and not by its text, so a
    // filter that happens to be called "Clear history..." loads at index 0, while index 2 in the
    // two-filter list really clears. Clearing acts on the settings at once, which is why Cancel
    // does not undo it.
    const Case cases[] = {
        {"a name in other case replaces the entry, with the new case",
         {Named(u"Docs", u"*.doc")},
         {mask("*.odt"), name("DOCS"), ok},
         {"DOCS=*.odt"},
         "DOCS=*.odt"},
        {"a loaded entry under a new name is a further entry",
         {Named(u"Docs", u"*.doc")},
         {choose(0), name("Docs2"), ok},
         {"Docs=*.doc", "Docs2=*.doc"},
         "Docs2=*.doc"},
        {"choosing an entry drops what the grid showed",
         {Named(u"Docs", u"*.doc")},
         {mask("*.zzz"), choose(0), ok},
         {"Docs=*.doc"},
         "Docs=*.doc"},
        {"the default filter under a new name",
         {Named(u"Docs", u"*.doc")},
         {choose(0), command(ID_LOAD_DEFAULT_FILTER), name("All"), ok},
         {"Docs=*.doc", "All=*"},
         "All=*"},
        {"the clear item empties the list, and Cancel does not bring it back",
         {Named(u"Docs", u"*.doc"), Named(u"Pics", u"*.png")},
         {choose(2), cancel},
         {},
         "=*"},
        {"a filter called like the clear item is loaded",
         {Named(u"Clear history...", u"*.log"), Named(u"Pics", u"*.png")},
         {choose(0), name("Logs"), ok},
         {"Clear history...=*.log", "Pics=*.png", "Logs=*.log"},
         "Logs=*.log"},
        {"Cancel stores nothing",
         {Named(u"Docs", u"*.doc")},
         {mask("*.x"), name("New"), cancel},
         {"Docs=*.doc"},
         "=*"},
    };
    for (const Case& c : cases)
    {
        // New settings for each case, because OK and the clear item both write into them.
        CProgramOptions options;
        options.m_vecFilters = c.named;
        options.m_vecFileMasks = {u"*.txt", u"*"};
        CDefineMask dialog;
        dialog.SetOptions(&options);
        int result = RunDialog(dialog,
                               [&]
                               {
                                   // Steps run in order inside the open dialog, and a later one
                                   // sees what the earlier ones left: in the third case the typed
                                   // "*.zzz" is overwritten by choosing entry 0, so OK stores
                                   // "*.doc".
                                   for (const Step& step : c.steps)
                                       switch (step.kind)
                                       {
                                       case S::Choose:
                                           ChooseName(dialog, step.index);
                                           break;
                                       case S::Name:
                                           TypeName(dialog, step.text);
                                           break;
                                       case S::Mask:
                                           TypeMask(dialog, step.text);
                                           break;
                                       case S::Command:
                                           Press(dialog, step.id);
                                           break;
                                       case S::Ok:
                                           QTest::mouseClick(dialog.GetOkButton(), Qt::LeftButton);
                                           break;
                                       case S::Cancel:
                                           // Escape stands for Cancel here, so the keyboard way
                                           // out is the one tested.
                                           QTest::keyClick(&dialog, Qt::Key_Escape);
                                           break;
                                       }
                               });
        // Compares two booleans: the dialog ended with IDOK exactly when the last step was Ok.
        EXPECT_EQ(result == IDOK, c.steps.back().kind == S::Ok) << c.what;
        EXPECT_EQ(Stored(options), c.stored) << c.what;
        EXPECT_EQ(NameAndMask(options.m_searchFilter),
                  c.search)
            << c.what;
    }
}

// Follows the enabled state through a chain of commands. The second and fifth buttons are on while
// the dialog's filter differs from the search filter, the other five while it differs from the
// default one.
TEST(DefineMask, ToolbarFollowsEveryCommandAndTheOkButtonTheName)
{
    CProgramOptions options;
    // A mask other than the default "*", so that the search filter and the dialog's starting
    // filter differ from the first moment.
    options.m_searchFilter = Named(u"", u"*.txt");
    CDefineMask dialog;
    dialog.SetOptions(&options);
    RunDialog(dialog,
              [&]
              {
                  // Nothing stored: only the clear item; no name, no OK.
                  EXPECT_EQ(dialog.GetNameCombo()->count(), 1);
                  EXPECT_EQ(dialog.GetNameCombo()->currentText(), QString());
                  EXPECT_FALSE(dialog.GetOkButton()->isEnabled());
                  // Only the search filter differs from the default one.
                  EXPECT_EQ(Enables(dialog), "0100100");
                  // Now the dialog's filter equals the search filter but not the default one, so
                  // the string flips from "0100100" to its opposite, "1011011".
                  Press(dialog, ID_LOAD_SEARCH_FILTER);
                  EXPECT_EQ(Enables(dialog), "1011011");
                  EXPECT_EQ(dialog.GetFilter().m_strMask, u"*.txt");
                  EXPECT_EQ(dialog.GetGrid()->FindItem(u"File Mask")->GetValue(), u"*.txt");
                  // "*.md" differs from both "*.txt" and "*", which turns on all seven buttons.
                  TypeMask(dialog, QStringLiteral("*.md"));
                  EXPECT_EQ(Enables(dialog), "1111111");
                  // Makes the dialog's filter the search filter, so the second and fifth buttons
                  // go off again. The settings change at once, without waiting for OK.
                  Press(dialog, ID_USE_FOR_SEARCH);
                  EXPECT_EQ(Enables(dialog), "1011011");
                  EXPECT_EQ(options.m_searchFilter.m_strMask, u"*.md");
                  // Two spaces count as no name, so OK stays disabled just as for an empty one.
                  TypeName(dialog, QStringLiteral("  "));
                  EXPECT_FALSE(dialog.GetOkButton()->isEnabled());
                  TypeName(dialog, QStringLiteral("Markdown"));
                  EXPECT_TRUE(dialog.GetOkButton()->isEnabled());
              });
}

// A saved placement is used when it has the full 44 bytes of a WINDOWPLACEMENT. A 40-byte one is
// ignored, and closing the dialog replaces it with a whole one.
TEST(DefineMask, PlacementComesBackOnlyFromFortyFourBytes)
{
    CProfileStore& profile = GetProfileStore();
    WINDOWPLACEMENT wp;
    // Left, top, right and bottom, so the sums make the window 520 wide and 610 high, the size
    // looked for below.
    wp.rcNormalPosition = {40, 50, 40 + 520, 50 + 610};
    const WindowPlacementBytes bytes = WindowPlacementToBytes(wp);
    struct Case
    {
        size_t size;
        bool restored;
    };
    for (const Case c : {Case{44, true}, Case{40, false}})
    {
        // Clears the dialog's section, so that the placement saved by the previous round's closing
        // does not leak into this one.
        profile.WriteProfileString(u"IDD_MASK_DEFINE", nullptr, nullptr);
        // The buffer is whole in both cases; the length passed here is what cuts the second one
        // short.
        profile.WriteProfileBinary(u"IDD_MASK_DEFINE", u"WindowPlacement", bytes.data(),
                                   UINT(c.size));
        CProgramOptions options;
        CDefineMask dialog;
        dialog.SetOptions(&options);
        QSize shown;
        // Taken while the dialog is up, as the restored size is what matters, not what is left
        // after closing.
        RunDialog(dialog, [&] { shown = dialog.size(); });
        // For 40 bytes the size must be something other than 520 by 610, whatever the dialog's own
        // size is.
        EXPECT_EQ(shown == QSize(520, 610), c.restored) << c.size;
        // Closing saved a whole placement again.
        std::vector<BYTE> saved;
        ASSERT_TRUE(profile.GetProfileBinary(u"IDD_MASK_DEFINE", u"WindowPlacement", saved));
        EXPECT_EQ(saved.size(), 44u);
    }
    // The profile store is shared by the process, so the section is removed again for the tests
    // that follow.
    profile.WriteProfileString(u"IDD_MASK_DEFINE", nullptr, nullptr);
}

TEST(DefineMask, PictureShowsBothHeadingsAndTheToolbar)
{
    CProgramOptions options;
    options.m_vecFilters = {Named(u"Reports", u"*.rep")};
    CDefineMask dialog;
    dialog.SetOptions(&options);
    // Given before the dialog runs, so that the name combo opens with "Reports" already in it.
    dialog.GetFilter() = options.m_vecFilters[0];
    RunDialog(dialog,
              [&]
              {
                  const QImage picture = dialog.grab().toImage();
                  SaveTestImage(picture, QStringLiteral("mask-dialog"));
                  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Define file mask"));
                  EXPECT_EQ(dialog.GetNameCombo()->currentText(), QStringLiteral("Reports"));
                  QTreeWidget* view = dialog.GetGrid()->GetView();
                  // Guards the two topLevelItem calls below, which would give null for a missing
                  // heading.
                  ASSERT_GE(view->topLevelItemCount(), 2);
                  EXPECT_EQ(view->topLevelItem(0)->text(0),
                            QStringLiteral("File mask search (temporary settings)"));
                  EXPECT_EQ(view->topLevelItem(1)->text(0),
                            QStringLiteral("Filter for Search Result Files"));
                  // Pins the number of properties under the second heading; adding or removing one
                  // there means changing this number.
                  EXPECT_EQ(view->topLevelItem(1)->childCount(), 20);
                  for (int i = 0; i < 2; ++i)
                  {
                      const QRect row = view->visualItemRect(view->topLevelItem(i));
                      // The row's rectangle is in viewport coordinates but the picture covers the
                      // whole dialog, so the corner is mapped before cutting out. The size needs
                      // no mapping.
                      const QRect inDialog(view->viewport()->mapTo(&dialog, row.topLeft()),
                                           row.size());
                      EXPECT_TRUE(ImageHasContent(picture.copy(inDialog))) << i;
                  }
                  EXPECT_TRUE(RegionHasContent(picture, &dialog, dialog.GetToolBar()));
                  EXPECT_EQ(Button(dialog, ID_USE_FOR_SEARCH)->toolTip(),
                            QStringLiteral("Use this filter for search"));
                  EXPECT_EQ(Button(dialog, ID_LOAD_DEFAULT_FILTER)->toolTip(),
                            QStringLiteral("Load default filter"));
              });
}

// A field starting with ">" refers to a stored filter by name; other text is a plain mask.
// EditMaskField opens the dialog for the field and, after OK, writes the chosen name back in the
// ">" form.
TEST(DefineMask, MaskFieldOpensItsFilterAndTakesTheName)
{
    struct Case
    {
        const char16_t* field;
        bool ok;
        const char16_t* name; // typed before OK; null types nothing
        const char16_t* shownMask;
        const char16_t* after;
    };
    // ">REPORTS" finds "Reports" in spite of the case, and OK writes back the stored spelling. A
    // plain "*.txt" opens with mask "*", not with its own text, and becomes ">Texts" once a name
    // is typed. Cancel leaves the field as it was, and OK with an empty name leaves it empty.
    const Case cases[] = {
        {u">REPORTS", true, nullptr, u"*.rep", u">Reports"},
        {u"*.txt", true, u"Texts", u"*", u">Texts"},
        {u">Reports", false, nullptr, u"*.rep", u">Reports"},
        {u"*.c", true, u"", u"*", u""},
    };
    for (const Case& c : cases)
    {
        // OK makes the dialog's filter the search filter: each case starts
        // from the same settings.
        CProgramOptions options;
        options.m_vecFilters = {Named(u"Reports", u"*.rep")};
        // A copy, because the call edits the field in place and the case table is constant.
        WString field = c.field;
        // Queued first, since EditMaskField blocks until the dialog closes; the timer fires inside
        // its modal loop.
        QTimer::singleShot(0,
                           [&]
                           {
                               auto* dialog =
                                   dynamic_cast<CDefineMask*>(QApplication::activeModalWidget());
                               if (!dialog)
                               {
                                   ADD_FAILURE() << "no mask dialog";
                                   return;
                               }
                               EXPECT_EQ(dialog->GetFilter().m_strMask, c.shownMask);
                               if (c.name)
                                   TypeName(*dialog, QString::fromStdU16String(c.name));
                               // Calls accept directly because the OK button is disabled while
                               // there is no name, and the last case has to get through with an
                               // empty one.
                               if (c.ok)
                                   dialog->accept();
                               else
                                   dialog->reject();
                           });
        EXPECT_EQ(EditMaskField(nullptr, field, &options), c.ok);
        EXPECT_EQ(field, c.after);
    }
}
} // namespace

namespace
{
// The select-by-mask dialog makes it by name and knows only its interface.
TEST(DefineMask, MadeByClassNameItEditsTheFilterItIsGiven)
{
    // The object made from the class name belongs to the caller, so it goes straight into a
    // unique_ptr.
    std::unique_ptr<CDialog> dialog(
        CreateObjectAs<CDialog>(CRuntimeClass::FromName("CDefineMask")));
    ASSERT_NE(dialog, nullptr);
    // The interface is a separate base from CDialog, so reaching it from a CDialog pointer takes a
    // cast checked at run time. Null would mean that the class does not implement it.
    auto* mask = dynamic_cast<IDefineMaskDialog*>(dialog.get());
    ASSERT_NE(mask, nullptr);
    CProgramOptions options;
    static_cast<CDefineMask*>(dialog.get())->SetOptions(&options);
    // GetFilter gives a reference to the dialog's own filter, so this sets what the dialog opens
    // with, and the same call reads the result after OK.
    mask->GetFilter() = Named(u"Logs", u"*.log");
    const int result = RunDialog(*dialog,
                                 [&]
                                 {
                                     auto* self = static_cast<CDefineMask*>(dialog.get());
                                     EXPECT_EQ(self->GetNameCombo()->currentText(),
                                               QStringLiteral("Logs"));
                                     QTest::mouseClick(self->GetOkButton(), Qt::LeftButton);
                                 });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(NameAndMask(mask->GetFilter()), "Logs=*.log");
    // The settings started without filters, so confirming the given one adds it as a new entry.
    EXPECT_EQ(Stored(options), std::vector<std::string>{"Logs=*.log"});
}
} // namespace
} // namespace define_mask_test
