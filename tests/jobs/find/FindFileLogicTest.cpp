// The find dialog's rules: look-in text, search codes, control states, what
// a press of Find does, the end of the dialog's own job, closing while
// searching, the row actions' paths, opening a found file and the history
// combos.
#include "jobs/find/FindFileLogic.h"

#include "app/core/SearchProject.h"
#include "platform/Utf8.h"
#include "tests/jobs/core/JobFakes.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

using namespace findfile;

namespace
{
// Temporary paths and the texts in the tables are UTF-8 strings, while the code under test takes
// wide ones.
WString W(const std::string& s)
{
    return Utf8ToWide(s);
}

TEST(FindCodes, DepthSyntaxAndContentMode)
{
    // Including subfolders gives -1, and leaving them out gives a depth of 1.
    EXPECT_EQ(SearchDepth(true), -1);
    EXPECT_EQ(SearchDepth(false), 1);
    // With Use off the code is 0 whatever syntax is chosen, so {false, 2} gives 0. With Use on it
    // is the syntax index plus one, so {true, 2} gives 3.
    struct
    {
        bool use;
        int syntax;
        int code;
    } syntaxCases[] = {{false, 0, 0}, {false, 2, 0}, {true, 0, 1}, {true, 1, 2}, {true, 2, 3}};
    for (const auto& c : syntaxCases)
        EXPECT_EQ(SearchSyntaxCode(c.use, c.syntax), c.code) << c.use << " " << c.syntax;
    // Modes 1 and 2 pass through unchanged. The other values tried, among them -1 and 7, fall back
    // to 0.
    const int modes[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {-1, 0}, {7, 0}};
    for (const auto& m : modes)
        EXPECT_EQ(ContentFilterMode(m[0]), m[1]) << m[0];
}

// Gives each test its own temporary tree with two real folders and one file, and an empty project.
// Names such as "gone" and "missing" are deliberately not created, so the tests can tell existing
// paths from absent ones.
class LookIn : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_tree.Folder("a");
        m_tree.Folder("b");
        m_tree.File("a/x.txt");
        m_project.Clear();
    }
    TempTree m_tree;
    SearchProject m_project;
};

TEST_F(LookIn, PathsListsAndInvalidTexts)
{
    const std::string a = m_tree.Path("a");
    const std::string b = m_tree.Path("b");
    // shown is the text expected back for the field, which can differ from what was typed:
    // surrounding blanks and trailing slashes go, but a lone "/" stays. error is separate from
    // valid, because an empty text is invalid without being marked. folders is what the project
    // must hold afterwards.
    struct Case
    {
        std::string text;
        bool valid;
        std::string shown;
        bool error;
        std::vector<std::string> folders;
    } cases[] = {
        {"  " + a + "  ", true, a, false, {a}},
        {a + "/", true, a, false, {a}},
        {a + "///", true, a, false, {a}},
        // Two folders are one source, split later by the job.
        {a + ";" + b, true, a + ";" + b, false, {a + ";" + b}},
        {a + ";" + m_tree.Path("gone"),
         true,
         a + ";" + m_tree.Path("gone"),
         false,
         {a + ";" + m_tree.Path("gone")}},
        // The root folder stays searchable.
        {"/", true, "/", false, {"/"}},
        {"///", true, "/", false, {"/"}},
        {"", false, "", false, {}},
        {"   ", false, "", false, {}},
        {m_tree.Path("missing") + "/", false, m_tree.Path("missing"), true, {}},
        // A backslash is part of a Linux name, never a separator.
        {a + "\\", false, a + "\\", true, {}},
        // The network, a server and an address range are scanned by the job;
        // a folder of a share that is not there is not.
        {"Network", true, "Network", false, {"Network"}},
        {"smb://127.0.0.1:1", true, "smb://127.0.0.1:1", false, {"smb://127.0.0.1:1"}},
        {"\\\\[10.0.0.1-10.0.0.9]", true, "\\\\[10.0.0.1-10.0.0.9]", false,
         {"\\\\[10.0.0.1-10.0.0.9]"}},
        {"smb://127.0.0.1:1/share/gone", false, "smb://127.0.0.1:1/share/gone", true, {}},
    };
    for (const Case& c : cases)
    {
        // Puts an old source in the project before each row. The rows that expect no folders then
        // prove that ResolveLookIn emptied the project, not merely that it added nothing.
        m_project.SetSingleSource(u"/stale");
        const LookInOutcome outcome = ResolveLookIn(W(c.text), m_project);
        EXPECT_EQ(outcome.valid, c.valid) << c.text;
        EXPECT_EQ(WideToUtf8(outcome.text), c.shown) << c.text;
        EXPECT_EQ(outcome.markError, c.error) << c.text;
        std::vector<std::string> folders;
        for (const WString& f : m_project.GetFolders())
            folders.push_back(WideToUtf8(f));
        EXPECT_EQ(folders, c.folders) << c.text;
    }
}

TEST_F(LookIn, ProjectFilesLoadAnyCaseAndMissingOnesEmptyTheProject)
{
    // The upper-case extension is the point: the file must still be read as a project and not be
    // taken for a folder.
    const WString prj = W(m_tree.Path("search.PRJ"));
    ASSERT_TRUE(WriteProjectFile(prj, {}, {W(m_tree.Path("a")), W(m_tree.Path("b"))}, {}));
    LookInOutcome outcome = ResolveLookIn(prj, m_project);
    EXPECT_TRUE(outcome.valid);
    EXPECT_EQ(m_project.GetPath(), prj);
    EXPECT_EQ(m_project.GetFolders().size(), 2u);

    // This runs on the project loaded just above with two folders, so the empty list at the end
    // shows they were dropped. A missing project file is invalid but not marked as an error,
    // unlike a missing folder.
    outcome = ResolveLookIn(W(m_tree.Path("nothing.prj")), m_project);
    EXPECT_FALSE(outcome.valid);
    EXPECT_FALSE(outcome.markError);
    EXPECT_TRUE(m_project.GetFolders().empty());
}

// A Replace All asks first over every folder outside the home: each such
// folder of the look-in named once, whatever form it was typed in.
TEST(FindReplace, WideFoldersOfTheLookIn)
{
    // The home is "/home/u" for all rows. Folders above it are wide, and "/home/u/docs/../.."
    // counts as "/home" once resolved. "/home/user" begins with the same letters but is not inside
    // the home, so whole path parts must be compared. In the five-part list the second "/" and the
    // folder inside the home drop out, and the rest keep their order.
    const struct
    {
        WString lookIn;
        std::vector<WString> wide;
    } cases[] = {
        {u"/", {u"/"}},
        {u" / ", {u"/"}},
        {u"//", {u"/"}},
        {u"/home", {u"/home"}},
        {u"/home/", {u"/home"}},
        {u"/home/u", {}},
        {u"/home/u/", {}},
        {u"/home/u/docs", {}},
        {u"/home/u/docs/../..", {u"/home"}},
        {u"/home/user", {u"/home/user"}},
        {u"/hom", {u"/hom"}},
        {u"/bin", {u"/bin"}},
        {u"/srv;/;/home;/;/home/u/a", {u"/srv", u"/", u"/home"}},
        {u"ftp://host/", {}},
        {u"smb://srv/share", {}},
        {u"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WideReplaceFolders(c.lookIn, u"/home/u"), c.wide) << WideToUtf8(c.lookIn);
    // With no home, every folder is outside it.
    EXPECT_EQ(WideReplaceFolders(u"/home", u""), std::vector<WString>{u"/home"});
    EXPECT_EQ(WideReplaceFolders(u"/", u""), std::vector<WString>{u"/"});
}

// The question before rewriting goes by the files about to change: one
// found outside the home under a look-in inside it (a link followed, a
// look-in changed after the search) names its folder.
TEST(FindReplace, FoldersToAskGoByTheFilesToRewrite)
{
    // A file outside the home is named by its look-in folder when that folder holds it, so
    // "/srv/x/b.txt" asks about "/srv" and not "/srv/x". Otherwise its own parent is named, and
    // once only: the two files in "/etc/x" give one entry.
    const struct
    {
        const char* what;
        WString lookIn;
        std::vector<WString> files;
        std::vector<WString> ask;
    } cases[] = {
        {"all inside", u"/home/u/docs", {u"/home/u/docs/a.txt", u"/home/u/docs/s/b.txt"}, {}},
        {"look-in outside", u"/srv", {u"/srv/a.txt", u"/srv/x/b.txt"}, {u"/srv"}},
        {"a file outside", u"/home/u/docs", {u"/home/u/docs/a.txt", u"/etc/x/b.conf", u"/etc/x/c.conf"},
         {u"/etc/x"}},
        {"at the root", u"/home/u", {u"/top.txt"}, {u"/"}},
        {"held by the look-in", u"/;/home/u", {u"/etc/a", u"/home/u/b"}, {u"/"}},
        {"no files", u"/home/u", {}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReplaceFoldersToAsk(c.lookIn, c.files, u"/home/u"), c.ask) << c.what;
}

// "Look in" is the user's once typed or chosen: focus coming back does not
// put the window's folder over it, the main window still may, and a cleared
// field is nobody's. An inline completion still selected is not accepted.
TEST(FindLookIn, OwnerAndAcceptedText)
{
    // One field goes through the whole sequence, so every expectation rests on the calls before
    // it. The argument tells who asks: false for focus coming back, true for the main window,
    // which may replace even the user's own text.
    LookInField field;
    EXPECT_TRUE(field.MayTakeWindowFolder(false));
    field.Edited(u"/srv");
    field.Changed(u"/srv");
    EXPECT_FALSE(field.MayTakeWindowFolder(false));
    EXPECT_TRUE(field.MayTakeWindowFolder(true));
    // Once the window's folder is in the field, the text no longer counts as the user's, and a
    // later focus may replace it again.
    field.TookWindowFolder();
    EXPECT_TRUE(field.MayTakeWindowFolder(false));
    // Blank text does not claim the field, so it stays open to the window's folder.
    field.Changed(u"  ");
    EXPECT_TRUE(field.MayTakeWindowFolder(false));
    // Choosing an entry claims the field without any typing, until Cleared gives it up.
    field.Chosen(u"/data");
    EXPECT_FALSE(field.MayTakeWindowFolder(false));
    field.Cleared();
    EXPECT_TRUE(field.MayTakeWindowFolder(false));

    // start and length are the selection within shown. The typed text is accepted only if the
    // selection runs to the end and what stands before it equals typed. For "/bin/" with 1 and 4
    // the selection ends at 5, the full length, and leaves "/", so "/" is accepted. With 1 and 2
    // it ends at 3, so the whole text is.
    const struct
    {
        const char* what;
        WString typed; // empty: the dialog filled the field
        WString shown;
        size_t start;
        size_t length;
        WString accepted;
    } cases[] = {
        {"completion selected", u"/", u"/bin/", 1, 4, u"/"},
        {"completion of a longer text", u"/home/u/do", u"/home/u/docs", 10, 2, u"/home/u/do"},
        {"completion taken", u"/", u"/bin/", 0, 0, u"/bin/"},
        {"typed, nothing added", u"/srv", u"/srv", 0, 0, u"/srv"},
        {"the user selected the end", u"/srv/data", u"/srv/data", 5, 4, u"/srv/data"},
        {"the user selected all", u"/srv", u"/srv", 0, 4, u"/srv"},
        {"selection not at the end", u"/", u"/bin/", 1, 2, u"/bin/"},
        {"text changed since", u"/x", u"/bin/", 2, 3, u"/bin/"},
        {"filled by the dialog", u"", u"/bin/", 1, 4, u"/bin/"},
    };
    // A window's listing names its one folder without the list's ';'.
    EXPECT_EQ(LookInField::ListingFolderText(u"/srv/data;"), u"/srv/data");
    // The closing ';' goes only when exactly one folder is left. A list of two keeps it, and a
    // lone ';' stays as it is.
    EXPECT_EQ(LookInField::ListingFolderText(u"/a;/b;"), u"/a;/b;");
    EXPECT_EQ(LookInField::ListingFolderText(u";"), u";");
    EXPECT_EQ(LookInField::ListingFolderText(u"/srv"), u"/srv");

    for (const auto& c : cases)
    {
        LookInField f;
        if (!c.typed.empty())
            f.Edited(c.typed);
        else
        {
            // Typing "/" first makes this row the same as the first one except for Filled. That
            // call must forget the typed text, or the result would be "/" again instead of
            // "/bin/".
            f.Edited(u"/");
            f.Filled();
        }
        // Comes after Edited, as in the sequence above: the typed text is noted first, then the
        // text the field ends up showing.
        f.Changed(c.shown);
        EXPECT_EQ(f.Accepted(c.shown, c.start, c.length), c.accepted) << c.what;
    }
}

TEST(FindDecision, SearchingAsksToStopOtherwiseTheTargetDecides)
{
    // A running search wins over any target, so the first three rows give the same answer for
    // three different targets. The target matters only when nothing is running, and a kind that
    // cannot be searched leads to no action.
    struct
    {
        bool searching;
        FindTargetKind target;
        FindAction action;
    } cases[] = {
        {true, FindTargetKind::Viewer, FindAction::AskStop},
        {true, FindTargetKind::PanelWithResult, FindAction::AskStop},
        {true, FindTargetKind::None, FindAction::AskStop},
        {false, FindTargetKind::Viewer, FindAction::ViewerFind},
        {false, FindTargetKind::PanelWithResult, FindAction::FileSearch},
        {false, FindTargetKind::Other, FindAction::Nothing},
        {false, FindTargetKind::None, FindAction::Nothing},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecideFind(c.searching, c.target), c.action) << int(c.target);
}

TEST(FindControls, EnableTableAndFindButtonText)
{
    // The two lists name only the controls a row is about. A control in neither list is not
    // checked, so a new rule needs its control added to the rows it affects.
    struct Case
    {
        // Filled by position: searching, dialog style, content mode, Use, syntax. The first row
        // therefore reads as idle, style 0, bytes filter, Use off, wildcards.
        ControlInputs in;
        std::vector<int> enabled;
        std::vector<int> disabled;
        const char16_t* findText;
        bool progress;
    } cases[] = {
        // Idle, "Bytes Filter", Use off.
        {{false, 0, kContentBytes, false, kSyntaxWildcards},
         {IDC_TYPES, IDC_MASK_SETTINGS, IDC_LOOK_IN, IDC_FIND_TEXT, IDC_USE, IDC_PROJECT_SETTINGS,
          IDC_CONTENT_FILTER, IDC_GOTO, IDC_VIEW, IDC_PANEL, IDC_FIND},
         {IDC_SYNTAX, IDC_FIND_PIECES, IDC_REPLACE_PIECES},
         u"&Find All",
         false},
        // "<none>": no text to find.
        {{false, 0, kContentNone, true, kSyntaxRegExp},
         {IDC_TYPES, IDC_LOOK_IN, IDC_FIND},
         {IDC_FIND_TEXT, IDC_USE, IDC_SYNTAX, IDC_FIND_PIECES, IDC_REPLACE_PIECES},
         u"&Find All",
         false},
        // Wildcards keep the replacement's pieces off even with Use.
        {{false, 0, kContentOriginal, true, kSyntaxWildcards},
         {IDC_SYNTAX, IDC_FIND_PIECES},
         {IDC_REPLACE_PIECES},
         u"&Find All",
         false},
        {{false, 0, kContentOriginal, true, kSyntaxRegExp},
         {IDC_SYNTAX, IDC_FIND_PIECES, IDC_REPLACE_PIECES},
         {},
         u"&Find All",
         false},
        // Other styles.
        {{false, 1, kContentBytes, false, 1},
         {IDC_PROJECT_SETTINGS},
         {IDC_CONTENT_FILTER},
         u"&Find Next",
         false},
        {{false, 2, kContentBytes, false, 1},
         {},
         {IDC_PROJECT_SETTINGS, IDC_CONTENT_FILTER},
         u"&Find Next",
         false},
        // Searching: everything but Find is off.
        {{true, 0, kContentBytes, true, kSyntaxRegExp},
         {IDC_FIND},
         {IDC_TYPES, IDC_LOOK_IN, IDC_FIND_TEXT, IDC_USE, IDC_SYNTAX, IDC_GOTO, IDC_VIEW, IDC_PANEL,
          IDC_CONTENT_FILTER},
         u"Stop",
         true},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const ControlStates states = ComputeControlStates(cases[i].in);
        // at() throws for an id that the states do not hold, so a control left out of the table
        // fails the test instead of passing as disabled.
        for (int id : cases[i].enabled)
            EXPECT_TRUE(states.enabled.at(id)) << "case " << i << " control " << id;
        for (int id : cases[i].disabled)
            EXPECT_FALSE(states.enabled.at(id)) << "case " << i << " control " << id;
        EXPECT_EQ(states.findTextDefault, cases[i].findText) << "case " << i;
        EXPECT_EQ(states.progressVisible, cases[i].progress) << "case " << i;
    }
    // Only the first number follows the syntax, as 4, 6 or 7. The second is 5 for all three.
    EXPECT_EQ(PiecesModes(kSyntaxRegExp), std::make_pair(4, 5));
    EXPECT_EQ(PiecesModes(kSyntaxWildcards), std::make_pair(6, 5));
    EXPECT_EQ(PiecesModes(kSyntaxHex), std::make_pair(7, 5));
}

// Runs real jobs whose workers are replaced by GatedWorker, so a test decides through the shared
// gate when a job may end. Both job kinds used here are replaced, and questions go to a fake whose
// answer each test sets.
class OwnJob : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The gate and the counter are shared by all tests, not held by the fixture. Both are
        // reset before a job starts, or an open gate or an old count from an earlier test would
        // upset the waits.
        WorkerGate::Gate().ResetEvent();
        WorkerGate::Started() = 0;
        m_windows.SetMain(m_windows.AddWindow(1));
        m_jobs.SetWorkerMain(threadSearcher, GatedWorker);
        m_jobs.SetWorkerMain(threadIndexer, GatedWorker);
        m_jobs.SetQuestion(&m_question);
    }
    // Opens the gate first, since a worker still held there, for example after a failed assertion,
    // would keep the wait from succeeding. Finished jobs are freed inside the poll because they
    // count as jobs until then.
    void TearDown() override
    {
        WorkerGate::Gate().Set();
        WaitUntil(
            [&]
            {
                m_jobs.FreeFinishedThreads();
                return m_jobs.GetJobCount() == 0;
            });
    }
    FakeJobWindows m_windows;
    FakeQuestion m_question;
    TestPublisher m_publisher;
    // Declared last so that it is destroyed first, while the windows, the question and the
    // publisher it was given still exist.
    CThreadsManager m_jobs{&m_windows};
};

// A "jobs updated" notification also comes when other jobs end: only the
// end of the dialog's own job ends its searching state.
TEST_F(OwnJob, ConcurrentOnlyTheDialogsOwnJobEndingCounts)
{
    // With no job of its own the dialog has nothing to wait for, so the search counts as over.
    EXPECT_TRUE(IsOwnSearchOver(m_jobs, kNoJob));
    const uint64_t own = m_jobs.StartSearcher(&m_publisher, -1, false, false, 0);
    const uint64_t other = m_jobs.StartIndexer();
    // Both workers must really be running before the checks below, or they would say nothing about
    // jobs that overlap.
    ASSERT_TRUE(WaitUntil([] { return WorkerGate::Started() == 2; }));
    EXPECT_FALSE(IsOwnSearchOver(m_jobs, own));
    // The gate is still closed, so the indexer ends by this request alone while the searcher stays
    // held.
    ASSERT_TRUE(m_jobs.AskStopThread(threadIndexer, other, true));
    ASSERT_TRUE(m_jobs.FindJob(other)->WaitFinished(std::chrono::seconds(10)));
    m_jobs.FreeFinishedThreads();
    EXPECT_FALSE(IsOwnSearchOver(m_jobs, own));
    WorkerGate::Gate().Set();
    // The wait comes before the freeing below, which would leave no job to find and wait for.
    ASSERT_TRUE(m_jobs.FindJob(own)->WaitFinished(std::chrono::seconds(10)));
    // The registry frees it before it tells the listeners.
    m_jobs.FreeFinishedThreads();
    EXPECT_TRUE(IsOwnSearchOver(m_jobs, own));
}

// Refusing the question must leave the job running and the dialog open. Accepting it asks the job
// to stop and waits in short rounds, which the test supplies itself to see how long each was meant
// to be.
TEST_F(OwnJob, ConcurrentClosingWhileSearchingAsksAndStopsOnYes)
{
    const uint64_t own = m_jobs.StartSearcher(&m_publisher, -1, false, false, 0);
    ASSERT_TRUE(WaitUntil([] { return WorkerGate::Started() == 1; }));
    std::vector<int> waits;
    auto wait = [&](int ms) { waits.push_back(ms); };
    m_question.answer = [](const ErrorPromptRequest&) { return IDCANCEL; };
    EXPECT_FALSE(StopSearchForClose(m_jobs, own, wait));
    EXPECT_EQ(m_question.requests.size(), 1u);
    EXPECT_TRUE(m_jobs.IsThreadRunning(own));

    m_question.answer = [](const ErrorPromptRequest&) { return IDOK; };
    // The result is true even if the job has not quite ended when the rounds run out. The test
    // sleeps 5 ms in place of each 500 ms round, so five rounds cost about 25 ms instead of 2.5
    // seconds.
    EXPECT_TRUE(StopSearchForClose(m_jobs, own,
                                   [&](int ms)
                                   {
                                       waits.push_back(ms);
                                       std::this_thread::sleep_for(std::chrono::milliseconds(5));
                                   }));
    EXPECT_EQ(m_question.requests.size(), 2u);
    // An upper limit and not an exact count, because the worker may end after fewer rounds.
    EXPECT_LE(waits.size(), 5u);
    for (int ms : waits)
        EXPECT_EQ(ms, 500);
    // Nothing to ask once the job is over. On a busy machine it may end
    // after the rounds above, which then had nothing to free: the window's
    // next turn frees it.
    EXPECT_TRUE(WaitUntil(
        [&]
        {
            m_jobs.FreeFinishedThreads();
            return !m_jobs.IsThreadRunning(own);
        }));
    // The count of questions stays at 2, which shows that a finished job closes without asking.
    EXPECT_TRUE(StopSearchForClose(m_jobs, own, wait));
    EXPECT_EQ(m_question.requests.size(), 2u);
}

TEST(FindRows, ActionPathsOnLinux)
{
    // For a stream row the last '/' turns into ':', so "/d/f.txt/meta" becomes "/d/f.txt:meta",
    // and Go to then cuts at that ':'. A name without '/' has nothing to turn or cut and comes
    // back whole from both steps.
    struct
    {
        const char16_t* path;
        uint32_t attributes;
        const char16_t* action;
        const char16_t* folder;
    } cases[] = {
        {u"/d/f.txt", 0x20, u"/d/f.txt", u"/d"},
        // A stream row names file:stream; Go to shows the file as the folder.
        {u"/d/f.txt/meta", kAttrStream, u"/d/f.txt:meta", u"/d/f.txt"},
        {u"/f.txt", 0, u"/f.txt", u"/"},
        {u"name", 0, u"name", u"name"},
        {u"name", kAttrStream, u"name", u"name"},
        // A ':' in a name before the last '/' is not a stream mark.
        {u"/a:b/c", 0, u"/a:b/c", u"/a:b"},
    };
    for (const auto& c : cases)
    {
        // Go to works on the action path and not on the raw row path, so the two calls are chained
        // here.
        const WString action = RowActionPath(c.path, c.attributes);
        EXPECT_EQ(action, c.action);
        EXPECT_EQ(GoToFolder(action), c.folder) << WideToUtf8(action);
    }
    // A trailing slash is not a level of its own: "/home/u/docs/" goes up to "/home/u". The root
    // has no parent and gives itself.
    EXPECT_EQ(ParentRowFolder(u"/home/u/docs/", true), u"/home/u");
    EXPECT_EQ(ParentRowFolder(u"/home/u/list.idx", false), u"/home/u");
    EXPECT_EQ(ParentRowFolder(u"/", true), u"/");

    // Opening needs a path, a row that is not a folder, no Ctrl and no filtering. Each of the last
    // four rows breaks just one of these, so a failure points to its condition.
    struct
    {
        const char16_t* path;
        uint32_t attributes;
        bool ctrl;
        bool filtering;
        bool opens;
    } activations[] = {
        {u"/d/f", 0, false, false, true}, {u"/d/f", kAttrStream, false, false, true},
        {u"", 0, false, false, false},    {u"/d", kAttrFolder, false, false, false},
        {u"/d/f", 0, true, false, false}, {u"/d/f", 0, false, true, false},
    };
    for (const auto& a : activations)
        EXPECT_EQ(OpensOnActivate(a.path, a.attributes, a.ctrl, a.filtering), a.opens)
            << WideToUtf8(a.path) << a.attributes << a.ctrl << a.filtering;
}

TEST(FindRows, OpeningFallsBackToTheEditorProgramWithoutAShell)
{
    // Both ways of opening are replaced by recorders. The desktop one turns down only
    // "/no/handler", which forces the fallback for that path.
    std::vector<WString> desktop;
    std::vector<std::pair<WString, WString>> started;
    FileOpener opener{[&](const WString& p)
                      {
                          desktop.push_back(p);
                          return p != u"/no/handler";
                      },
                      [&](const WString& program, const WString& arg)
                      {
                          started.emplace_back(program, arg);
                          return true;
                      }};
    // 1 means the desktop took the file, 2 that the editor program was started with it, and 0 that
    // nothing was opened.
    EXPECT_EQ(OpenFoundFile(u"/d/f.txt", u"/usr/bin/ed", opener), 1);
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(OpenFoundFile(u"/no/handler", u"/usr/bin/ed", opener), 2);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].second, u"/no/handler");
    // Without an editor program there is nothing to fall back to, and an empty path is not opened
    // even when an editor is set.
    EXPECT_EQ(OpenFoundFile(u"/no/handler", u"", opener), 0);
    EXPECT_EQ(OpenFoundFile(u"", u"/usr/bin/ed", opener), 0);

    // The real start: a name full of shell syntax reaches the program as one
    // argument, and nothing in it runs.
    TempTree tree;
    const std::string out = tree.Path("args.txt");
    const std::string script = tree.Path("editor.sh");
    // The script stands in for the editor: it writes the number of its arguments, a '|' and the
    // first argument. Mode 0755 is needed for it to be started as a program.
    tree.File("editor.sh", "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" + out + "'\n", 0755);
    // A blank, a ';', backquotes and "$(id)" would each be acted on if a shell read this name, and
    // the touch would leave a file called "pwned". The path is only passed along, so no such file
    // has to exist.
    const std::string nasty = tree.Path("a b;touch " + tree.Path("pwned") + "`x`$(id).txt");
    ASSERT_TRUE(StartProgramWithArgument(W(script), W(nasty)));
    // The shell creates the output file before printf fills it, so waiting for the file alone
    // could read it empty. The peek waits for the first byte.
    ASSERT_TRUE(
        WaitUntil([&] { return tree.Exists("args.txt") && std::ifstream(out).peek() != EOF; }));
    std::stringstream content;
    content << std::ifstream(out).rdbuf();
    EXPECT_EQ(content.str(), "1|" + nasty);
    EXPECT_FALSE(tree.Exists("pwned"));
    // A program that cannot be started must be reported to the caller, not just fail later in a
    // child process.
    EXPECT_FALSE(StartProgramWithArgument(W(tree.Path("no-such-editor")), u"x"));
}

TEST(FindHistory, ComboItemsAndClearItems)
{
    const WString clear = u"... Clear search history ...";
    // The clear entry may already be among the stored texts, as here in the middle. It is taken
    // out and put back once, at the end, and an empty history still offers it.
    EXPECT_EQ(FindComboItems({u"alpha", clear, u"beta"}, clear),
              (std::vector<WString>{u"alpha", u"beta", clear}));
    EXPECT_EQ(FindComboItems({}, clear), std::vector<WString>{clear});

    const WString clearLookIn = u"Clear history...";
    // The doubled project path is kept once. Since it is the current project, its look-in text
    // "/a;/b" goes in just before it, at index 1, and becomes both the selection and the field's
    // text.
    LookInItems items = LookInComboItems({u"/x", u"/proj/p.prj", u"/proj/p.prj"}, u"/proj/p.prj",
                                         u"p", u"/a;/b", clearLookIn);
    EXPECT_EQ(items.items, (std::vector<WString>{u"/x", u"/a;/b", u"/proj/p.prj", clearLookIn}));
    EXPECT_EQ(items.selection, 1);
    EXPECT_EQ(items.text, u"/a;/b");
    // The current project is not among the entries, so nothing is selected and the text stays
    // empty; "/a" is not used.
    items = LookInComboItems({u"/x"}, u"/P/p.prj", u"p", u"/a", clearLookIn);
    EXPECT_EQ(items.selection, -1);
    EXPECT_TRUE(items.text.empty());
    // Case-sensitive match against the project, by its name too.
    items = LookInComboItems({u"P", u"p"}, u"", u"p", u"/src", clearLookIn);
    // A match that ignored case would have stopped at "P" and given 0.
    EXPECT_EQ(items.selection, 1);

    // Here case is ignored, unlike the project match above: "/home/docs" is taken as present and
    // gives -1 with the list unchanged. A new folder goes to the front at index 0, so the clear
    // entry stays last.
    std::vector<WString> list{u"/Home/Docs", clearLookIn};
    EXPECT_EQ(AddLookInItem(list, u"/home/docs"), -1);
    EXPECT_EQ(AddLookInItem(list, u"/tmp"), 0);
    EXPECT_EQ(list, (std::vector<WString>{u"/tmp", u"/Home/Docs", clearLookIn}));
}
} // namespace
