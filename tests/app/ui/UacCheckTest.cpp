/*
 * Tests the dialog that tells the user which privileges the process has. Most tests put a fixed
 * answer source in before showing the dialog, then read the labels back by their numeric object
 * names; one leaves the real source in place and compares it with the process's own user id. The
 * translation test goes through the shared string table, which it has to reset afterwards.
 */
#include "app/ui/UacCheck.h"

#include "app/core/AppStringTable.h"
#include "tests/harness/QtTestHarness.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <unistd.h>

namespace
{

// A missing label gives a text of its own, so a wrong id shows up as a failed comparison and not
// as a null pointer.
QString Answer(CUacCheck& dlg, int id)
{
    auto* label = dlg.findChild<QLabel*>(QString::number(id));
    return label ? label->text() : QStringLiteral("<missing>");
}

TEST(UacCheckTest, ShowsTheProbesAnswers)
{
    struct Case
    {
        UacAnswers answers;
        const char* shown[4];
    };
    const Case cases[] = {
        {{true, true, u"root (uid 0)", u"root"}, {"Yes", "Yes", "root (uid 0)", "root"}},
        {{false, true, u"ann (uid 1000)", u"ann, sudo, disk"},
         {"No", "Yes", "ann (uid 1000)", "ann, sudo, disk"}},
        {{false, false, u"uid 4242", u"4242"}, {"No", "No", "uid 4242", "4242"}},
    };
    for (const Case& c : cases)
    {
        CUacCheck dlg;
        // Set before show, so the first showing already uses these answers. The lambda refers to
        // the loop's case, which outlives the dialog.
        dlg.SetAnswerSource([&] { return c.answers; });
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        // The four rows have consecutive ids, 1299 to 1302, in the order of the shown array.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(Answer(dlg, 1299 + i), QString::fromUtf8(c.shown[i])) << i;
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Privileges"));
        // True for the second case alone, so the picture is saved once.
        if (c.answers.canAdminister && !c.answers.rawVolumes)
        {
            const QImage image = dlg.grab().toImage();
            SaveTestImage(image, QStringLiteral("privileges"));
            EXPECT_TRUE(ImageHasContent(image));
            const QRect groups = dlg.findChild<QLabel*>(QStringLiteral("1302"))->geometry();
            // One colour would be bare background; a second one means that text was drawn.
            EXPECT_GE(ColoursIn(image, groups).size(), 2u) << "the groups are drawn";
        }
        // OK closes it.
        QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
        EXPECT_FALSE(dlg.isVisible());
    }
}

TEST(UacCheckTest, TheSystemsAnswersNameThisProcess)
{
    CUacCheck dlg;
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    // The user row carries the process's own uid; the groups are never empty.
    EXPECT_TRUE(Answer(dlg, 1301).contains(QStringLiteral("uid %1").arg(::geteuid())))
        << Answer(dlg, 1301).toStdString();
    EXPECT_FALSE(Answer(dlg, 1302).isEmpty());
    EXPECT_TRUE(Answer(dlg, 1299) == QStringLiteral("Yes") || Answer(dlg, 1299) == QStringLiteral("No"));
}

TEST(UacCheckTest, ATranslationChangesTheCaptionAndButton)
{
    CAppStringTable& strings = CAppStringTable::GetInstance();
    QTemporaryDir dir;
    const WString file = dir.filePath(QStringLiteral("ru.lng")).toStdU16String();
    // The strings are set, saved, reset and loaded again, so the translation seen by the dialog
    // can only have come from the file.
    strings.SetStoredString(u"IDD_UAC_CHECK", u"Проверка UAC");
    strings.SetStoredString(u"IDD_UAC_CHECK_BTN_OK", u"Хорошо");
    ASSERT_TRUE(strings.SaveToFile(file));
    strings.ResetToDefaults();
    ASSERT_TRUE(strings.LoadFromFile(file));
    {
        CUacCheck dlg;
        dlg.SetAnswerSource([] { return UacAnswers{}; });
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("Проверка UAC"));
        EXPECT_EQ(dlg.findChild<QPushButton*>(QStringLiteral("1"))->text(),
                  QString::fromUtf8("Хорошо"));
    }
    // The table is a singleton, so the translated strings would otherwise leak into later tests.
    strings.ResetToDefaults();
}

} // namespace
