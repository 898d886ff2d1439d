// Starts of the real application object, each in a process of its own (the
// probe) run from a private program folder with a private HOME and XDG
// folders: the settings file and the log are written where a user's would
// be, and a second start finds what the first one left.

#include "app/core/ProgramOptions.h"
#include "tests/app/shell/ProbeStarts.h"
#include "tests/harness/QtTestHarness.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <unistd.h>

namespace app_startup_test
{
namespace
{
using Report = ProbeReport;

// Adds nothing to the fixture. Each test gets its own m_root, so a log or settings file seen by
// one test cannot come from another.
class AppStartup : public ProbeStartTest
{
};

TEST_F(AppStartup, TheLogHoldsEveryStartTimeInOrderThenTheExitLines)
{
    // Start hands the last list to the probe as environment variables. The report's keys are read
    // with at(), which throws on a missing key, so a probe that wrote no report fails the test
    // here.
    const Report report = Start("close", {}, {"PROBE_NON_ADMIN=1"});
    EXPECT_EQ(report.at("init"), "1");
    EXPECT_EQ(report.at("ended"), "1");

    const QStringList log = LogLines();
    ASSERT_FALSE(log.isEmpty());
    // The labels stand in the order the log must have them. Colon and blank belong to each one, so
    // the prefix "Start Time 2: " cannot match the line "Start Time 2 +: ".
    const char* labels[] = {"Start Time 0: ",     "Start Time 1: ",     "Start Time 2: ",
                            "Start Time 2 +: ",   "Start Time 2.1 +: ", "Start Time 2.2 +: ",
                            "Start Time 2.3 +: ", "Start Time 2.4 +: ", "Start Time 3: ",
                            "Start Time 4: ",     "Start Time 5: ",     "Start Time 6: ",
                            "Start Time 7: ",     "Start Time 8: "};
    // A start time is whole seconds and exactly six decimals with nothing behind: "0.012345"
    // passes, "0.5" does not.
    const QRegularExpression seconds("^\\d+\\.\\d{6}$");
    int at = 0;
    for (const char* label : labels)
    {
        // The search begins behind the previous hit, so a label that comes too early in the log
        // counts as not found. The ASSERT also keeps log[found] from being read at -1.
        const int found = IndexOf(log, label, at);
        ASSERT_GE(found, 0) << label << " missing or out of order";
        EXPECT_TRUE(seconds.match(log[found].mid(int(strlen(label)))).hasMatch())
            << log[found].toStdString();
        at = found + 1;
    }
    // The system line must lie between two start times. If it were missing, its -1 would fail the
    // first comparison, as the loop has already proved that "Start Time 7: " is there.
    const int version = IndexOf(log, "System: Linux ");
    EXPECT_GT(version, IndexOf(log, "Start Time 7: "));
    EXPECT_LT(version, IndexOf(log, "Start Time 8: "));
    EXPECT_GE(IndexOf(log, "Qt version is: 6."), 0);
    EXPECT_GE(IndexOf(log, "No admin privilege. This could be a reason of serious performance"),
              0);

    // Shut-down: the window closes (saving the settings), then the
    // application ends.
    const int exit0 = IndexOf(log, "Exit Time 0: ");
    const int exit1 = IndexOf(log, "Exit Time 1: ");
    // No separate check for -1 is needed: a missing exit line gives -1, which is not greater than
    // the place of a line already found.
    EXPECT_GT(exit0, IndexOf(log, "Start Time 8: "));
    EXPECT_GT(exit1, exit0);
    // Below 0 means that no line starts with this text, so the save at closing reported no
    // failure.
    EXPECT_LT(IndexOf(log, "The settings could not be written"), 0);
}

TEST_F(AppStartup, TheLogGoesBesideTheSettingsAndNeverThroughALinkPlantedThere)
{
    // A start from another folder leaves nothing in it.
    Start("close");
    // Start sets the working directory to home while the probe lies in program. A log in home
    // would mean that its path was taken from the current folder.
    EXPECT_FALSE(QFile::exists(Path("home/Varkel.log")));
    EXPECT_FALSE(LogLines().isEmpty());

    QFile victim(Path("victim.txt"));
    ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
    victim.write("keep me");
    victim.close();
    // The first start left a real log here, and QFile::link fails when the name is already taken.
    QFile::remove(Path("program/Varkel.log"));
    ASSERT_TRUE(QFile::link(Path("victim.txt"), Path("program/Varkel.log")));
    const Report report = Start("close");
    EXPECT_EQ(report.at("init"), "1"); // the start goes on without its log file
    // The unchanged text shows that the log was not written through the link, neither by
    // truncating the target nor by appending to it.
    ASSERT_TRUE(victim.open(QIODevice::ReadOnly));
    EXPECT_EQ(victim.readAll(), QByteArray("keep me"));
}

TEST_F(AppStartup, ClosingWithAltF4WritesTheSettingsWithTheWindowsProfileAfterTheEndLine)
{
    const Report report = Start("close");
    EXPECT_EQ(report.at("visible"), "1");
    EXPECT_EQ(report.at("closedByKey"), "1");
    EXPECT_EQ(report.at("startingUp"), "0");

    const QStringList lines = SettingsLines();
    const int place = IndexOf(lines, "MAINFRAME_PLACE=");
    // QStringList::indexOf wants the whole line, while the fixture's IndexOf takes a prefix. The
    // end line and the section header are known in full; the placement and MainWindow lines carry
    // values behind their "=".
    const int end = lines.indexOf("[]=");
    ASSERT_GE(end, 0);
    EXPECT_GE(place, 0);
    EXPECT_LT(place, end);
    const int profile = lines.indexOf("[CommandBarsState]");
    EXPECT_GT(profile, end);
    // Searched from the section header on, so a MainWindow line among the options above would not
    // count.
    EXPECT_GE(IndexOf(lines, "MainWindow=", profile), 0);
}

TEST_F(AppStartup, APreparedPlacementGivesTheWindowAndASecondStartReadsWhatTheFirstWrote)
{
    {
        CProgramOptions options;
        // The rectangle is left, top, right, bottom: 40,50 to 640,530 is a window 600 wide and 480
        // high.
        options.m_mainFramePlacement.showCmd = SW_SHOWNORMAL;
        options.m_mainFramePlacement.rcNormalPosition = {40, 50, 640, 530};
        ASSERT_TRUE(options.SaveIniFile(SettingsFile().toStdU16String()));
    }
    // The file decides where the window opens, and PROBE_PLACE gives the place that has to be
    // saved at closing. As the two differ, the second start can report 70,60,570,460 only from
    // what the first one wrote. The reports are not const because operator[] is used: a missing
    // key then gives an empty string and a failed comparison instead of an exception.
    Report first = Start("close", {}, {"PROBE_PLACE=70,60,570,460"});
    EXPECT_EQ(first["place"], "40,50,640,530");
    EXPECT_EQ(first["visible"], "1");
    EXPECT_EQ(first.count("minimisedOnTheWay"), 0u);

    Report second = Start("close");
    EXPECT_EQ(second["place"], "70,60,570,460");
}

TEST_F(AppStartup, ARefusedPlacementShowsTheWindowNormallyUnlessTheStartIsHidden)
{
    // Each start saves a good placement as it closes: the bad one is
    // written before each.
    auto prepare = [this] {
        CProgramOptions options;
        // Left equals right and top equals bottom, so width and height are both 0.
        options.m_mainFramePlacement.rcNormalPosition = {300, 200, 300, 200}; // no area
        return options.SaveIniFile(SettingsFile().toStdU16String());
    };
    ASSERT_TRUE(prepare());
    const Report shown = Start("close");
    EXPECT_EQ(shown.at("visible"), "1");
    EXPECT_EQ(shown.count("minimisedOnTheWay"), 0u);
    ASSERT_TRUE(prepare());
    // The same bad placement with -auto: the fallback to a normal window must not override the
    // hidden start.
    const Report hidden = Start("close", {"-auto"});
    EXPECT_EQ(hidden.at("visible"), "0");
    EXPECT_EQ(hidden.at("inTray"), "1");
}

TEST_F(AppStartup, AutoInAnyFormStartsHiddenInTheTray)
{
    // The two forms differ in the switch character and in the case of the letters.
    for (const char* arg : {"-auto", "/AUTO"})
    {
        const Report report = Start("close", {arg});
        EXPECT_EQ(report.at("init"), "1") << arg;
        EXPECT_EQ(report.at("hidden"), "1") << arg;
        EXPECT_EQ(report.at("visible"), "0") << arg;
        EXPECT_EQ(report.at("inTray"), "1") << arg;
        EXPECT_EQ(report.at("ended"), "1") << arg;
    }
    // The counterpart without a switch, so that a probe that always reported a hidden start would
    // not pass.
    const Report plain = Start("close");
    EXPECT_EQ(plain.at("hidden"), "0");
    EXPECT_EQ(plain.at("inTray"), "0");
}

TEST_F(AppStartup, TheSplashShowsWhileStartingAndIsGoneAfterUnlessTheStartIsHidden)
{
    struct Case
    {
        QStringList args;
        bool shown;
    };
    const Case cases[] = {{{}, true}, {{"-auto"}, false}};
    for (const Case& c : cases)
    {
        const Report report = Start("close", c.args);
        const QString what = c.args.join(' ');
        EXPECT_EQ(report.at("init"), "1") << what.toStdString();
        // The probe's splashShown key is tested by its presence, not its value. The size, frame
        // and centring are read only when a splash is due, as at() would throw if they were
        // missing.
        EXPECT_EQ(report.count("splashShown") == 1, c.shown) << what.toStdString();
        if (c.shown)
        {
            EXPECT_EQ(report.at("splashSize"), "450x280");
            EXPECT_EQ(report.at("splashFrameless"), "1");
            EXPECT_EQ(report.at("splashCentred"), "1");
        }
        EXPECT_EQ(report.at("splashVisibleAfter"), "0") << what.toStdString();
        EXPECT_EQ(report.at("splashLeft"), "0") << what.toStdString();
        // The main window shows the program's icon.
        EXPECT_EQ(report.at("windowIcon"), "1") << what.toStdString();
    }
}

TEST_F(AppStartup, EscapeAnswersNoToAYesNoQuestionAndTheEditCommandsReachTheFocus)
{
    const Report report = Start("keys");
    EXPECT_EQ(report.at("boxTitle"), "Probe question");
    EXPECT_EQ(report.at("boxText"), "Keep the files?");
    // 7 is the value of IDNO, so Escape gave the answer No though the box offers no Cancel.
    EXPECT_EQ(report.at("answer"), "7");
    EXPECT_EQ(report.at("clipboard"), "text for the clipboard");
}

TEST_F(AppStartup, TheMainWindowShowsItsMenuBar)
{
    // The picture goes to the artifacts folder and not below m_root, which QTemporaryDir deletes
    // at the end of the test.
    const Report report =
        Start("close", {}, {"PROBE_SHOT=" + GetTestArtifactsDir() + "/varkel-main-window.png"});
    EXPECT_EQ(report.at("title"), "Varkel");
    EXPECT_FALSE(report.at("menu0").isEmpty());
    EXPECT_EQ(report.at("menuBarDrawn"), "1");
    const QImage shot(report.at("shot"));
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(ImageHasContent(shot));
    // The top 24 rows are checked by themselves, because content further down would let the check
    // of the whole picture pass with an empty menu bar.
    EXPECT_TRUE(ImageHasContent(shot.copy(0, 0, shot.width(), 24)));
}
} // namespace
} // namespace app_startup_test
