/*
 * Opens the about box through its runtime class name, as a dialog held by its base type, and
 * checks its caption, texts, drawn picture and stored placement. The caption goes through the
 * string table and the placement through the profile store, both shared by the whole process, so
 * the fixture empties them around each test. The boxes are shown for real, since pixels are read
 * from a grab and the geometry is compared on an open window.
 */
#include "mainframe/frame/AboutDlg.h"

#include "app/core/AppStringTable.h"
#include "app/core/ProgramVersion.h"
#include "app/ui/PngImage.h"
#include "base/ProfileStore.h"
#include "platform/RuntimeClass.h"
#include "platform/WindowPlacement.h"
#include "tests/harness/QtTestHarness.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace
{
// Gives null when no class is registered under the name; otherwise the caller owns the dialog.
std::unique_ptr<CDialog> MakeByName()
{
    const CRuntimeClass* rtc = CRuntimeClass::FromName("CAboutDlg");
    return std::unique_ptr<CDialog>(rtc ? CreateObjectAs<CDialog>(rtc) : nullptr);
}

class AboutDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GetProfileStore().Clear();
        CAppStringTable::GetInstance().ResetToDefaults();
    }
    void TearDown() override
    {
        GetProfileStore().Clear();
        CAppStringTable::GetInstance().ResetToDefaults();
    }
};
} // namespace

TEST_F(AboutDlgTest, MadeByNameItShowsPictureTextAndTranslatedCaption)
{
    CAppStringTable& strings = CAppStringTable::GetInstance();
    struct Case
    {
        const char16_t* caption; // null: no translation loaded
        QString shown;
    };
    const Case cases[] = {{nullptr, QStringLiteral("About Varkel")},
                          {u"О программе", QString::fromUtf8("О программе")}};
    for (const Case& c : cases)
    {
        if (c.caption)
        {
            QTemporaryDir dir;
            const WString file = dir.filePath(QStringLiteral("ru.lng")).toStdU16String();
            // The caption takes the way of a real translation: stored, saved to a file, wiped by
            // the reset and read back. Without the reset the text could still be the one stored by
            // hand, and the load would prove nothing.
            strings.SetStoredString(u"IDD_ABOUTBOX", c.caption);
            ASSERT_TRUE(strings.SaveToFile(file));
            strings.ResetToDefaults();
            ASSERT_TRUE(strings.LoadFromFile(file));
        }
        std::unique_ptr<CDialog> dialog = MakeByName();
        ASSERT_NE(dialog, nullptr);
        ASSERT_NE(dynamic_cast<CAboutDlg*>(dialog.get()), nullptr);
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        EXPECT_EQ(dialog->windowTitle(), c.shown);
        // Without a translation the caption is recorded under its key.
        EXPECT_EQ(QString::fromStdU16String(strings.GetStoredString(u"IDD_ABOUTBOX")), c.shown);

        // The controls are found by object name, which is the control's number written as text.
        auto* description = dialog->findChild<QPlainTextEdit*>(QStringLiteral("1011"));
        ASSERT_NE(description, nullptr);
        EXPECT_TRUE(description->isReadOnly());
        const QString text = description->toPlainText();
        // The version and the commit lead, then the description.
        EXPECT_TRUE(text.startsWith(QString::fromStdString(GetVersionLine()) +
                                    QStringLiteral("\n\nVarkel is the application created to easy and quickly \n"
                           "search information in disc files and databases.\n")))
            << text.toStdString();
        EXPECT_FALSE(text.contains(QLatin1Char('\r')));
        auto* notice = dialog->findChild<QLabel*>(QStringLiteral("1012"));
        ASSERT_NE(notice, nullptr);
        EXPECT_FALSE(notice->text().isEmpty());
        EXPECT_FALSE(dialog->windowIcon().isNull());

        auto* picture = dialog->findChild<CStaticTransparentBmp*>(QStringLiteral("1128"));
        ASSERT_NE(picture, nullptr);
        const QImage image = dialog->grab().toImage();
        if (!c.caption)
        {
            EXPECT_FALSE(SaveTestImage(image, QStringLiteral("about-box")).isEmpty());
        }
        const QRect pictureRect = picture->geometry();
        const std::set<QRgb> pictureColours = ColoursIn(image, pictureRect);
        // A plain ground and one more colour would make two; three ask for a real picture.
        EXPECT_GE(pictureColours.size(), 3u) << "the picture is drawn";
        EXPECT_EQ(pictureColours.count(qRgb(255, 0, 255)), 0u) << "magenta is see-through";
        // Four pixels come off each side, so the edit's border cannot count as the second colour:
        // a box 200 wide is judged on its inner 192.
        const QRect textRect = description->geometry().adjusted(4, 4, -4, -4);
        EXPECT_GE(ColoursIn(image, textRect).size(), 2u) << "the description is drawn";
        EXPECT_GE(ColoursIn(image, notice->geometry()).size(), 2u) << "the notice is drawn";

        // Button 1 is the one that ends the box with IDOK.
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), IDOK);
        // The box records its caption under the key, so the table is emptied here and no pass
        // starts with the caption of the one before.
        strings.ResetToDefaults();
    }
}

TEST_F(AboutDlgTest, EscStoresThePlacementAndTheNextBoxOpensThere)
{
    const QRect where(130, 90, 520, 330);
    {
        std::unique_ptr<CDialog> dialog = MakeByName();
        ASSERT_NE(dialog, nullptr);
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        dialog->setGeometry(where);
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), IDCANCEL);
    }
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(GetProfileStore().GetProfileBinary(u"IDD_ABOUTBOX", u"WindowPlacement", bytes));
    // The full entry is 44 bytes; the last part of the test hands over the same bytes but passes
    // 43 as the length.
    EXPECT_EQ(bytes.size(), 44u);
    {
        std::unique_ptr<CDialog> again = MakeByName();
        again->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(again.get()));
        EXPECT_EQ(again->geometry(), where);
        // Closed before the short entry is written, because closing the box by Esc stores a
        // placement under that same key.
        again->reject();
    }
    // A stored entry one byte short is not a placement: the box keeps its
    // own size.
    GetProfileStore().WriteProfileBinary(u"IDD_ABOUTBOX", u"WindowPlacement", bytes.data(), 43);
    std::unique_ptr<CDialog> fresh = MakeByName();
    // Read before the box is shown, to be compared with the size it has once open.
    const QSize ownSize = fresh->size();
    fresh->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fresh.get()));
    EXPECT_EQ(fresh->size(), ownSize);
    EXPECT_NE(fresh->geometry(), where);
    fresh->reject();
}
