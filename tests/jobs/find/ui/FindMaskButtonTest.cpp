// The "..." beside the find dialog's file types: the mask dialog opens on
// the filter the types name, and its OK names that filter in the types.
#include "tests/jobs/find/ui/FindDialogFixture.h"

#include "app/core/ProgramOptions.h"
#include "jobs/setup/ui/DefineMask.h"
#include "platform/Utf8.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace
{
using FindMaskButtonTest = FindDialogTest;

// Each case types a text, presses the button and answers the mask dialog from a queued call, then
// compares the types field with what the case expects.
TEST_F(FindMaskButtonTest, NamedFilterInOtherCaseOpensAndOkNamesIt)
{
    CProgramOptions& options = CProgramOptions::GetInstance();
    // Copies, not references: the options object is shared by the whole process and the list is
    // overwritten below.
    const std::vector<CFileFilterInfo> saved = options.m_vecFilters;
    const CFileFilterInfo savedSearch = options.m_searchFilter;
    CFileFilterInfo reports;
    reports.m_strName = u"Reports";
    reports.m_strMask = u"*.rep";
    options.m_vecFilters = {reports};
    struct Case
    {
        const char* typed;
        bool ok;
        const char* shownName;
        const char* shownMask;
        const char* after;
    };
    // A cancelled dialog leaves the typed text alone, so ">rePORTS" keeps its case. OK writes the
    // filter's stored name, giving ">Reports", and does so even when a plain "*.txt" was typed.
    const Case cases[] = {
        {">rePORTS", false, "Reports", "*.rep", ">rePORTS"},
        {">rePORTS", true, "Reports", "*.rep", ">Reports"},
        {"*.txt", true, "Reports", "*.rep", ">Reports"},
    };
    auto* button = Control<QToolButton>(1021);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());
    for (const Case& c : cases)
    {
        TypeInto(1013, c.typed);
        bool seen = false;
        // Queued before the click because the dialog is modal: the click returns only after it
        // closes, so the answer has to run from the dialog's own event loop.
        QTimer::singleShot(0,
                           [&]
                           {
                               auto* dialog =
                                   dynamic_cast<CDefineMask*>(QApplication::activeModalWidget());
                               // With no mask dialog up, seen stays false and the check after the
                               // click reports it.
                               if (!dialog)
                                   return;
                               seen = true;
                               EXPECT_EQ(dialog->GetNameCombo()->currentText().toStdString(),
                                         c.shownName);
                               EXPECT_EQ(dialog->GetFilter().m_strMask,
                                         Utf8ToWide(c.shownMask));
                               // The buttons are found by object name, "1" for OK and "2" for
                               // Cancel.
                               QTest::mouseClick(dialog->findChild<QPushButton*>(
                                                     QString::fromLatin1(c.ok ? "1" : "2")),
                                                 Qt::LeftButton);
                           });
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(seen) << c.typed;
        EXPECT_EQ(Combo(1013)->currentText().toStdString(), c.after) << c.typed;
    }
    options.m_vecFilters = saved;
    options.m_searchFilter = savedSearch;
}
} // namespace
