#include "app/ui/UacCheck.h"

#include "app/core/AppStringTable.h"
#include "tests/harness/QtTestHarness.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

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
        {{true, true, true, 0x3000}, {"True", "True", "True", "High"}},
        {{true, false, false, 0x2000}, {"True", "False", "False", "Medium"}},
        {{false, false, false, 0x2000}, {"False", "False", "False", "Medium"}},
        {{false, false, false, 0}, {"False", "False", "False", "Untrusted"}},
        {{false, false, false, 0x1000}, {"False", "False", "False", "Low"}},
        {{false, true, true, 0x4000}, {"False", "True", "True", "System"}},
        {{false, false, false, 0x1234}, {"False", "False", "False", "Unknown"}},
    };
    for (const Case& c : cases)
    {
        CUacCheck dlg;
        dlg.SetAnswerSource([&] { return c.answers; });
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(Answer(dlg, 1299 + i), QString::fromLatin1(c.shown[i])) << i;
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("UAC Check"));
        if (c.answers.integrityRid == 0x3000)
        {
            const QImage image = dlg.grab().toImage();
            SaveTestImage(image, QStringLiteral("uac-check"));
            EXPECT_TRUE(ImageHasContent(image));
            const QRect answer = dlg.findChild<QLabel*>(QStringLiteral("1302"))->geometry();
            EXPECT_GE(ColoursIn(image, answer).size(), 2u) << "the level is drawn";
        }
        // OK closes it.
        QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
        EXPECT_FALSE(dlg.isVisible());
    }
}

TEST(UacCheckTest, ATranslationChangesTheCaptionAndButton)
{
    CAppStringTable& strings = CAppStringTable::GetInstance();
    QTemporaryDir dir;
    const WString file = dir.filePath(QStringLiteral("ru.lng")).toStdU16String();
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
    strings.ResetToDefaults();
}

} // namespace
