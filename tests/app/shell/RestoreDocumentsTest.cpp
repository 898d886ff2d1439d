// The windows of one run come back at the next: the real application, in a
// process of its own per start (the probe), over one private settings file.

#include "app/core/ProgramOptions.h"
#include "tests/app/shell/ProbeStarts.h"
#include "tests/harness/QtTestHarness.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using Report = ProbeReport;

class RestoreDocuments : public ProbeStartTest
{
protected:
    void SetUp() override
    {
        ProbeStartTest::SetUp();
        for (const char* sub : {"a", "b", "c"})
            ASSERT_TRUE(QDir(m_root.path()).mkpath(sub));
        // 1,000 lines of 10 bytes: line 500 starts at 4,990.
        QByteArray text;
        for (int i = 1; i <= 1000; ++i)
            text += QString("line %1\n").arg(i, 4, 10, QChar('0')).toUtf8();
        for (const char* name : {"a/view.txt", "a/edit.txt"})
        {
            QFile file(Path(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(text);
        }
    }

    Report Record()
    {
        return Start("record", {},
                     {"PROBE_DIRS=" + Path("a") + ";" + Path("b") + ";" + Path("c"),
                      "PROBE_VIEW=" + Path("a/view.txt"), "PROBE_CARET=4990",
                      "PROBE_EDIT=" + Path("a/edit.txt")});
    }
};

TEST_F(RestoreDocuments, TheWindowsComeBackInOrderWithTheViewerAtItsPlaceAndSelected)
{
    const Report first = Record();
    // Neither kind of window recorded yet: one results window over "/".
    EXPECT_EQ(first.at("firstWindows"), "pair:/");
    EXPECT_EQ(first.at("listed"), "1");
    EXPECT_EQ(first.at("active"), "2") << first.at("windows").toStdString();

    const Report second = Start("restored", {}, {"PROBE_WINDOWS=4"});
    const QString expected = "pair:/|pair:" + Path("a") + "|viewer:" + Path("a/view.txt") +
                             "|viewer:" + Path("a/edit.txt");
    EXPECT_EQ(second.at("windows").toStdString(), expected.toStdString());
    EXPECT_EQ(second.at("tabs1"), "3");
    EXPECT_EQ(second.at("caret2"), "4990");
    EXPECT_EQ(second.at("active"), "2");
}

TEST_F(RestoreDocuments, AFileOpenedFromTheCommandLineFirstKeepsTheRightWindowSelected)
{
    Record();
    // A file named on the command line opens a window first; the viewer
    // recorded as selected is still the one selected.
    const Report second = Start("restored", {Path("a/view.txt")}, {"PROBE_WINDOWS=5"});
    const QStringList windows = second.at("windows").split('|');
    ASSERT_GE(windows.size(), 4);
    const int active = second.at("active").toInt();
    ASSERT_LT(active, windows.size());
    EXPECT_EQ(windows[active], "viewer:" + Path("a/view.txt"))
        << second.at("windows").toStdString();
}

TEST_F(RestoreDocuments, HandEditedRecordsAreReportedAndNeverCrashTheStart)
{
    ASSERT_EQ(::mkfifo(Path("a/pipe").toLocal8Bit().constData(), 0600), 0);
    {
        CProgramOptions options;
        DocumentToLoad broken;
        broken.m_vecFolders = {Path("gone").toStdU16String(), Path("b").toStdU16String()};
        broken.m_vecViewMode = {u"Report", u"Report"};
        broken.m_vecMapColumns.resize(2);
        broken.m_vecMapColId2StrId.resize(2);
        broken.m_vecInfoWndHeight = {100, 100};
        broken.m_vecInfoWndVisibility.resize(2);
        broken.m_vecThumbSize = {96, 96};
        broken.m_vecTabName = {u"x", u"y"};
        broken.m_vecTabPath = {Path("gone").toStdU16String(), Path("b").toStdU16String()};
        broken.m_vecTabPermanentName = {false, true};
        broken.m_nTabsNextPart = 4294967295u;
        DocumentToLoad pipe;
        pipe.m_vecFolders = {Path("a/pipe").toStdU16String()};
        pipe.m_vecViewMode = {u"TextViewer"};
        pipe.m_bSelected = true;
        // A lone surrogate: text no file name can hold.
        DocumentToLoad odd;
        odd.m_vecFolders = {Path("a/").toStdU16String() + u"\xd800x.txt"};
        odd.m_vecViewMode = {u"TextViewer"};
        options.m_vecDocuments2Load = {broken, pipe, odd};
        ASSERT_TRUE(options.SaveIniFile(SettingsFile().toStdU16String()));
    }
    const Report report = Start("restored", {}, {"PROBE_WINDOWS=1"});
    EXPECT_EQ(report.at("init"), "1");
    EXPECT_EQ(report.at("ended"), "1");
    // The two-panel window opens over what is there; the pipe never opens.
    EXPECT_NE(report.at("windows").indexOf("pair:"), -1) << report.at("windows").toStdString();
    EXPECT_EQ(report.at("windows").indexOf("pipe"), -1) << report.at("windows").toStdString();
    const QStringList log = LogLines();
    for (const char* line :
         {"assert ( Varkel, 1116 ): n <= nS", "assert ( Varkel, 1143 ): n <= nS"})
        EXPECT_GE(log.indexOf(QString::fromLatin1(line)), 0) << line;
}

} // namespace
