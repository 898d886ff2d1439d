// The panels' mask prompt with the filter dialog in the program: "Define..."
// opens it on the current filter and a filter named there joins the list.
#include "app/core/AppStringTable.h"
#include "app/core/ProgramOptions.h"
#include "jobs/setup/ui/DefineMask.h"
#include "mainframe/ui/MaskSelect.h"
#include "tests/jobs/setup/ui/SetupUiSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

// Two modal dialogs nest here. RunDialog's script runs inside the mask prompt's modal loop, and
// the click on the Define button does not return until the filter dialog it opens has closed.
TEST(MaskSelectDefine, DefineOpensOnTheCurrentFilterAndANewNameJoinsTheList)
{
    CAppStringTable::GetInstance().ResetToDefaults();
    CProgramOptions options;
    // With the list emptied first, Docs is its sole entry, so the counts 1 and 2 below mean Docs
    // alone, then Docs and Logs.
    options.m_vecFilters.clear();
    CFileFilterInfo docs;
    docs.m_strName = u"Docs";
    docs.m_strMask = u"*.odt";
    options.m_vecFilters.push_back(docs);
    options.m_searchFilter.m_strMask = u"*.log";

    CMaskSelect dialog(nullptr, true, &options);
    const int result = RunDialog(
        dialog,
        [&]
        {
            ASSERT_TRUE(dialog.GetDefineButton()->isEnabled());
            // A chosen named filter becomes the mask before the filter dialog opens.
            QListWidget* list = dialog.GetList();
            ASSERT_EQ(list->count(), 1);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualItemRect(list->item(0)).center());
            bool sawDefine = false;
            // The timer has to be set before the click: it fires in the filter dialog's own event
            // loop, so the dialog can be driven while the click is still waiting.
            QTimer::singleShot(
                0,
                [&]
                {
                    auto* define = dynamic_cast<CDefineMask*>(QApplication::activeModalWidget());
                    ASSERT_NE(define, nullptr);
                    ASSERT_TRUE(QTest::qWaitForWindowExposed(define));
                    sawDefine = true;
                    // The filter dialog opens on the mask of m_searchFilter, "*.log", although
                    // ">Docs" has just been chosen in the prompt.
                    EXPECT_EQ(define->GetFilter().m_strMask, u"*.log");
                    QLineEdit* name = define->GetNameCombo()->lineEdit();
                    name->setFocus();
                    QTest::keyClicks(name, QStringLiteral("Logs"));
                    QTest::mouseClick(define->GetOkButton(), Qt::LeftButton);
                });
            QTest::mouseClick(dialog.GetDefineButton(), Qt::LeftButton);
            EXPECT_TRUE(sawDefine);
            // Naming Logs adds a row but leaves the prompt on ">Docs", the chosen name behind a
            // ">".
            EXPECT_EQ(dialog.GetCombo()->currentText(), QStringLiteral(">Docs"));
            ASSERT_EQ(list->count(), 2);
            EXPECT_EQ(list->item(1)->text(), QStringLiteral("Logs"));
            QTest::mouseClick(dialog.GetOkButton(), Qt::LeftButton);
        });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.GetMask(), u">Docs");
}
