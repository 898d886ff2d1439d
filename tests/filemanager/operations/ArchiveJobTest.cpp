// The create-archive command's rules and the archive job run by the real
// worker through a job registry, over folders listed by a real listing job;
// the archives are read back with the 7z tool.
#include "filemanager/operations/ArchiveJob.h"
#include "tests/filemanager/operations/OperationsFixture.h"
#include "tests/support/Command.h"

#include "base/Strings.h"
#include "sources/archives/CCodecs.h"

#include <random>
#include <set>
#include <sys/stat.h>

namespace archive_job_test
{
namespace
{
// Records what the job reports; can stop the job once bytes were written.
struct RecordingProgress : IFileOperationProgress
{
    // Zero is passed over, so a report made before any data was handled neither sets sawBytes nor
    // stops the job. The count always goes on to the base class, whose answer is returned to the
    // caller.
    bool SetDone(uint64_t done) override
    {
        if (done > 0)
        {
            sawBytes = true;
            if (stopAtFirstBytes && stop)
                stop->RequestStop();
        }
        return IFileOperationProgress::SetDone(done);
    }
    std::atomic<bool> sawBytes{false};
    bool stopAtFirstBytes = false;
    EnumProcessStoper* stop = nullptr;
};

// Lists an archive with the 7z tool and returns the paths of its entries. An archive the tool
// cannot list gives an empty set, the same as one without entries, and the encrypted-names test
// relies on that.
std::set<std::string> ArchiveNames(const std::string& archive, const std::string& password = {})
{
    std::vector<std::string> args = {"7z", "l", "-slt", "-p" + password, archive};
    std::string out;
    std::set<std::string> names;
    if (RunCommand(args, &out) != 0)
        return names;
    size_t at = 0;
    // Entries follow the "----------" line; the archive's own "Path = "
    // comes before it.
    const size_t entries = out.find("----------");
    // Without the separator line the search starts at the end of the text and finds nothing, so
    // the archive's own path is not taken for an entry.
    at = entries == std::string::npos ? out.size() : entries;
    while ((at = out.find("\nPath = ", at)) != std::string::npos)
    {
        at += 8;
        // The line break is not consumed, because the next search needs it in front of its own
        // Path.
        const size_t end = out.find('\n', at);
        names.insert(out.substr(at, end - at));
    }
    return names;
}

bool ArchiveTests(const std::string& archive, const std::string& password = {})
{
    return RunCommand({"7z", "t", "-p" + password, archive}) == 0;
}

// Runs archive jobs through the registry with the real ArchiveMain. Progress and message boxes go
// to objects the fixture can reach, so a test calls Archive, which returns only after waiting for
// the job, and then looks at the messages, the progress and the files.
class ArchiveJob : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!GetCodecs())
            GTEST_SKIP() << "no 7-Zip library";
        m_jobs.jobs.SetWorkerMain(threadArchive, ArchiveMain);
        FileOperationSeams seams;
        // The caller owns the progress object; m_progress only points to it, for the test to read
        // after the job has ended. The stop flag is copied when the job asks for its progress, so
        // a test must set m_stopAtFirstBytes before it calls Archive.
        seams.createProgress = [this](FileOperationKind kind, EnumProcessStoper* stop, HWND)
        {
            EXPECT_EQ(kind, FileOperationKind::Archive);
            auto progress = std::make_unique<RecordingProgress>();
            progress->stop = stop;
            progress->stopAtFirstBytes = m_stopAtFirstBytes;
            m_progress = progress.get();
            return std::unique_ptr<IFileOperationProgress>(std::move(progress));
        };
        seams.messageBox = [this](const WString& text, const WString&, unsigned)
        {
            std::lock_guard lock(m_lock);
            m_messages.push_back(WideToUtf8(text));
            return IDOK;
        };
        m_seams = std::make_unique<ScopedSeams>(seams);
    }

    // Starts the job and waits for it, so callers may read files and messages at once. The
    // returned start info is looked up by job id, and the tests that use it check it for null
    // first.
    CArchiveInfo* Archive(ListedFolder& listed, const SelectedBlocks& blocks,
                          const ArchiveOptions& options)
    {
        const uint64_t id = StartArchive(m_jobs.jobs, listed.model, blocks, options, nullptr);
        EXPECT_TRUE(m_jobs.Wait(id));
        return m_jobs.StartInfo<CArchiveInfo>(id);
    }

    std::vector<std::string> Messages()
    {
        std::lock_guard lock(m_lock);
        return m_messages;
    }

    TempTree m_tree;
    OperationJobs m_jobs;
    RecordingProgress* m_progress = nullptr;
    bool m_stopAtFirstBytes = false;
    std::unique_ptr<ScopedSeams> m_seams;
    std::mutex m_lock;
    std::vector<std::string> m_messages;
};
} // namespace

TEST(ArchiveNames, DefaultNameOfTheCommand)
{
    // Row 0 is the parent row; the panel lists /home/u/photos.
    const std::vector<WString> rows = {u"..", u"/home/u/photos/a.txt", u"/home/u/photos/b.jpg",
                                       u"/home/u/photos/trip/"};
    auto rowPath = [&rows](uint32_t row) { return row < rows.size() ? rows[row] : WString(); };
    // A block is a half-open range of rows: 2, 3 is b.jpg alone, and 0, 3 covers the parent row,
    // a.txt and b.jpg. The first row other than the parent row gives the name, without a trailing
    // separator. The parent row alone gives the last part of the location. An empty selection, the
    // root and an empty location give x.
    const struct
    {
        SelectedBlocks blocks;
        WString location;
        const char* name;
    } cases[] = {
        {{{2, 3}}, u"/home/u/photos", "b.jpg"},
        {{{3, 4}}, u"/home/u/photos", "trip"},
        {{{0, 1}}, u"/home/u/photos", "photos"},
        {{{0, 1}}, u"/home/u/photos/", "photos"},
        {{{0, 3}}, u"/home/u/photos", "a.txt"},
        {{{0, 1}, {3, 4}}, u"/home/u/photos", "trip"},
        {{{1, 3}}, u"/home/u/photos", "a.txt"},
        {{}, u"/home/u/photos", "x"},
        {{{0, 1}}, u"/", "x"},
        {{{0, 1}}, u"", "x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WideToUtf8(MakeDefaultArchiveName(c.blocks, rowPath, c.location)), c.name)
            << WideToUtf8(c.location) << " blocks " << c.blocks.size();
}

TEST(ArchiveNames, ProposedNameFollowsTheArchiver)
{
    // An extension is replaced by that of the archiver: notes.txt becomes notes.zip. If it already
    // is the archiver's own, compared without regard to case, the new one is added instead, so
    // old.7Z gives old.7Z.7z and the proposal differs from the name it came from.
    const struct
    {
        WString name;
        WString format;
        const char* proposed;
    } cases[] = {
        {u"photos", u"7z", "photos.7z"},
        {u"old.7z", u"7z", "old.7z.7z"},
        {u"old.7Z", u"7z", "old.7Z.7z"},
        {u"notes.txt", u"7z", "notes.7z"},
        {u"notes.txt", u"zip", "notes.zip"},
        {u"x", u"tar", "x.tar"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WideToUtf8(ProposeArchiveName(c.name, c.format)), c.proposed);
    // Another archiver takes the current text's title.
    EXPECT_EQ(WideToUtf8(SwitchArchiveName(u"photos.7z", u"zip")), "photos.zip");
    // Only the last extension is cut: photos.7z.7z loses one .7z.
    EXPECT_EQ(WideToUtf8(SwitchArchiveName(u"photos.7z.7z", u"tar")), "photos.7z.tar");
}

TEST(ArchiveNames, VolumeText)
{
    // Units are powers of 1024 and a label such as "- CD" is ignored: 700M is 700 * 1048576 =
    // 734003200. Blank text is accepted and gives -1. 65536 is taken but 65535 is refused, and so
    // are numbers that do not fit the signed 64-bit result, such as 9223372036854775808, one more
    // than its largest value.
    const struct
    {
        WString text;
        bool accepted;
        int64_t size;
    } cases[] = {
        {u"700M - CD", true, 734003200},
        {u"650M - CD", true, 681574400},
        {u"4480M - DVD", true, 4697620480},
        {u"1G", true, 1073741824},
        {u"1g", true, 1073741824},
        {u"", true, -1},
        {u"   ", true, -1},
        {u"65536", true, 65536},
        // Parsed, but a typing slip that would make a million files.
        {u" 10K ", false, 0},
        {u"65535", false, 0},
        {u"junk", false, 0},
        {u"12Q", false, 0},
        {u"-5M", false, 0},
        {u"99999999999G", false, 0},
        {u"9223372036854775808", false, 0},
        {u"123456789012345678901234567890", false, 0},
    };
    for (const auto& c : cases)
    {
        int64_t size = 0;
        EXPECT_EQ(ParseVolumeText(c.text, size), c.accepted) << WideToUtf8(c.text);
        if (c.accepted)
        {
            EXPECT_EQ(size, c.size) << WideToUtf8(c.text);
        }
    }
    uint64_t parsed = 0;
    int64_t size = 0;
    // The third argument receives the size that was read even though it is refused as too small:
    // 10 * 1024 = 10240.
    ParseVolumeText(u" 10K ", size, &parsed);
    EXPECT_EQ(parsed, 10240u);
}

TEST(ArchiveNames, WritableFormatsSortedWithTheirAbilities)
{
    if (!GetCodecs())
        GTEST_SKIP() << "no 7-Zip library";
    const std::vector<WString> formats = GetWritableArchiveFormats();
    ASSERT_FALSE(formats.empty());
    EXPECT_TRUE(std::is_sorted(formats.begin(), formats.end(), [](const WString& a, const WString& b)
                               { return CompareNoCase(a, b) < 0; }));
    std::set<std::string> names;
    for (const WString& f : formats)
        names.insert(WideToUtf8(f));
    for (const char* expected : {"7z", "zip", "tar", "gzip", "bzip2", "xz"})
        EXPECT_TRUE(names.count(expected)) << expected;
    EXPECT_EQ(WideToUtf8(formats.front()), "7z");
    EXPECT_TRUE(ArchiveFormatEncrypts(u"zip") && ArchiveFormatEncrypts(u"7z"));
    EXPECT_FALSE(ArchiveFormatEncrypts(u"tar"));
    EXPECT_TRUE(ArchiveFormatEncryptsNames(u"7z"));
    EXPECT_FALSE(ArchiveFormatEncryptsNames(u"zip"));
    EXPECT_TRUE(ArchiveFormatIsSingleStream(u"gzip") && ArchiveFormatIsSingleStream(u"xz"));
    EXPECT_FALSE(ArchiveFormatIsSingleStream(u"7z"));
}

TEST(ArchiveNames, NamesInsideNeverClimbOut)
{
    // The base is cut off only at a whole path part: /data/xy/a is not below /data/x although the
    // text matches. Paths outside the base lose their leading separators, both of them in
    // //other/a. An item that is the base itself keeps its last part, x, and the root gives an
    // empty name.
    const struct
    {
        WString path;
        WString base;
        const char* name;
    } cases[] = {
        {u"/data/x/a.txt", u"/data/x", "a.txt"},
        {u"/data/x/sub/", u"/data/x/", "sub"},
        {u"/data/x", u"/data/x", "x"},
        {u"/data/xy/a", u"/data/x", "data/xy/a"},
        {u"/other/a", u"/data/x", "other/a"},
        {u"//other/a", u"", "other/a"},
        {u"/", u"/", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WideToUtf8(MakeArchiveItemName(c.path, c.base)), c.name) << WideToUtf8(c.path);
}

TEST(ArchiveNames, ArchivePathRules)
{
    TempTree tree;
    tree.File("have.7z");
    tree.File("vol.7z.001");
    tree.Folder("folder.7z");
    const WString root = Utf8ToWide(tree.Root());
    // Surrounding spaces are dropped, and sub/../new.7z resolves although no folder sub exists
    // here. A typed absolute path ignores the base. With volumes on, vol.7z is refused because
    // vol.7z.001 is there, though vol.7z itself is not. The name ".." leads to an existing folder
    // and is refused like folder.7z.
    const struct
    {
        WString typed;
        WString base;
        WString first;
        bool volumes;
        WString path; // empty: refused
    } cases[] = {
        {u"new.7z", root, u"", false, root + u"/new.7z"},
        {u" sub/../new.7z ", root, u"", false, root + u"/new.7z"},
        {root + u"/abs.zip", u"/elsewhere", u"", false, root + u"/abs.zip"},
        // Results without a listed folder: beside the first item.
        {u"new.7z", u"", root + u"/some/file.txt", false, root + u"/some/new.7z"},
        {u"new.7z", u"", u"", false, u""},
        {u"have.7z", root, u"", false, u""},
        {u"folder.7z", root, u"", false, u""},
        {u"..", root, u"", false, u""},
        {u"vol.7z", root, u"", true, u""},
        {u"ftp://host/a.7z", root, u"", false, u""},
        {u"", root, u"", false, u""},
    };
    for (const auto& c : cases)
    {
        WString path;
        const WString message = ResolveArchivePath(c.typed, c.base, c.first, c.volumes, path);
        EXPECT_EQ(WideToUtf8(path), WideToUtf8(c.path)) << WideToUtf8(c.typed);
        EXPECT_EQ(message.empty(), !c.path.empty()) << WideToUtf8(c.typed);
    }
}

TEST_F(ArchiveJob, PacksExactlyTheSelectedRowsOfASortedFilteredPanel)
{
    m_tree.Folder("p/sub/deep");
    for (const char* name : {"a.txt", "b.txt", "c.txt", "z.txt"})
        m_tree.File(std::string("p/") + name, std::string(name) + " data");
    m_tree.Folder("p/sub/deep");
    m_tree.File("p/sub/d.txt", "dddd");
    m_tree.File("p/sub/deep/e.txt", "eeeee");
    m_jobs.CountFirst(true);
    ListedFolder listed(m_tree.Path("p"));
    listed.model.Sort(false, CDataDisplay4Shell::COLUMN_NAME);
    // Rows picked by name after the sort: their places differ from the
    // result's order.
    const SelectedBlocks blocks = listed.Blocks({"z.txt", "sub", "b.txt"});
    ArchiveOptions options;
    options.archive = u"out.7z";
    options.format = u"7z";
    CArchiveInfo* info = Archive(listed, blocks, options);
    ASSERT_NE(info, nullptr);
    // The failure text is evaluated only when the check fails, so front is not called on an empty
    // list.
    EXPECT_TRUE(Messages().empty()) << Messages().front();
    const std::string archive = m_tree.Path("p/out.7z");
    EXPECT_EQ(WideToUtf8(info->m_strMade), archive);
    EXPECT_EQ(ArchiveNames(archive), (std::set<std::string>{"b.txt", "z.txt", "sub", "sub/d.txt",
                                                             "sub/deep", "sub/deep/e.txt"}));
    EXPECT_TRUE(ArchiveTests(archive));
    // The window got bytes, the current item and the finished items.
    ASSERT_NE(m_progress, nullptr);
    EXPECT_TRUE(m_progress->sawBytes.load());
    // Folders count as items too: three selected rows, plus d.txt, deep and e.txt below sub, make
    // 6.
    EXPECT_EQ(m_progress->GetTotalItems(), 6u);
    EXPECT_EQ(m_progress->GetDoneItems(), 6u);
    EXPECT_FALSE(m_progress->GetCurrentItem().empty());
    // Bytes come from files alone: two texts of 10, then 4 and 5, which is 29.
    EXPECT_EQ(m_progress->GetEnd(), std::string("b.txt data").size() * 2 + 4 + 5);
}

TEST_F(ArchiveJob, ParentRowPacksTheLocationUnderItsOwnName)
{
    m_tree.Folder("photos");
    m_tree.File("photos/one.jpg", "1");
    m_tree.File("photos/two.jpg", "22");
    ListedFolder listed(m_tree.Path("photos"));
    // The command's name for the parent row alone is the folder's.
    EXPECT_EQ(WideToUtf8(MakeDefaultArchiveName(listed.Blocks({".."}), listed.model)), "photos");
    ArchiveOptions options;
    options.archive = ProposeArchiveName(u"photos", u"7z");
    options.format = u"7z";
    // The archive is created inside the very folder it packs, yet the expected names below do not
    // include photos.7z itself.
    Archive(listed, listed.Blocks({".."}), options);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(ArchiveNames(m_tree.Path("photos/photos.7z")),
              (std::set<std::string>{"photos", "photos/one.jpg", "photos/two.jpg"}));
}

TEST_F(ArchiveJob, PasswordWithEncryptedNames)
{
    m_tree.Folder("p");
    m_tree.File("p/secret-name.txt", "hidden");
    ListedFolder listed(m_tree.Path("p"));
    ArchiveOptions options;
    options.archive = Utf8ToWide(m_tree.Path("locked.7z"));
    options.format = u"7z";
    options.password = u"pa55 wörd";
    options.encryptNames = true;
    CArchiveInfo* info = Archive(listed, listed.Blocks({"secret-name.txt"}), options);
    ASSERT_NE(info, nullptr);
    // The password does not stay in memory after the job.
    EXPECT_TRUE(info->m_strPassword.empty());
    const std::string archive = m_tree.Path("locked.7z");
    // The tool fails to list the archive without the password, which ArchiveNames turns into an
    // empty set. The next check, with the password, shows that the entry is there.
    EXPECT_TRUE(ArchiveNames(archive).empty());
    EXPECT_EQ(ArchiveNames(archive, "pa55 wörd"), (std::set<std::string>{"secret-name.txt"}));
    EXPECT_TRUE(ArchiveTests(archive, "pa55 wörd"));
    EXPECT_FALSE(ArchiveTests(archive, "wrong"));
}

TEST_F(ArchiveJob, VolumesOfRandomData)
{
    // Random bytes do not shrink and level 0 stores them as they are, so the number of volumes can
    // be worked out: 700K is 716800, two volumes hold 1433600 of the 2097152 bytes, and the
    // remaining 663552 with the archive's own headers fit in a third. The fixed seed gives the
    // same data on each run.
    std::string data(2 << 20, '\0');
    std::mt19937 random(7);
    for (char& c : data)
        c = char(random());
    m_tree.Folder("p");
    m_tree.File("p/random.bin", data);
    ListedFolder listed(m_tree.Path("p"));
    int64_t volume = 0;
    ASSERT_TRUE(ParseVolumeText(u"700K", volume));
    ArchiveOptions options;
    options.archive = u"split.7z";
    options.format = u"7z";
    options.level = 0;
    options.volumeSize = volume;
    Archive(listed, listed.Blocks({"random.bin"}), options);
    EXPECT_TRUE(Messages().empty());
    for (const char* part : {"p/split.7z.001", "p/split.7z.002", "p/split.7z.003"})
        EXPECT_TRUE(m_tree.Exists(part)) << part;
    EXPECT_FALSE(m_tree.Exists("p/split.7z.004"));
    EXPECT_FALSE(m_tree.Exists("p/split.7z"));
    EXPECT_TRUE(ArchiveTests(m_tree.Path("p/split.7z.001")));
}

TEST_F(ArchiveJob, CancelLeavesNoArchive)
{
    std::string data(1 << 20, 'q');
    m_tree.Folder("p");
    m_tree.File("p/big.bin", data);
    ListedFolder listed(m_tree.Path("p"));
    m_stopAtFirstBytes = true;
    ArchiveOptions options;
    options.archive = u"stopped.7z";
    options.format = u"7z";
    options.level = 0;
    CArchiveInfo* info = Archive(listed, listed.Blocks({"big.bin"}), options);
    ASSERT_NE(info, nullptr);
    EXPECT_FALSE(m_tree.Exists("p/stopped.7z"));
    // m_strMade holds the path of a finished archive, as the packing test above checks, so after a
    // stop it must be empty.
    EXPECT_TRUE(info->m_strMade.empty());
    // A stop asked for by the user is not an error to report.
    EXPECT_TRUE(Messages().empty());
}

TEST_F(ArchiveJob, JobsThatMakeNoArchiveSaySo)
{
    m_tree.Folder("p");
    m_tree.File("p/a.txt", "a");
    m_tree.File("p/b.txt", "b");
    m_tree.File("p/exists.7z", "not mine");
    ListedFolder listed(m_tree.Path("p"));
    // Each row is refused for a reason of its own. gzip holds a single stream, so two files do not
    // fit, and tar cannot encrypt, so a password has to be refused rather than dropped without
    // notice.
    const struct
    {
        const char* what;
        WString archive;
        WString format;
        WString password;
        std::vector<std::string> rows;
    } cases[] = {
        {"unknown format", u"u.xyz", u"xyz", u"", {"a.txt"}},
        {"existing archive", u"exists.7z", u"7z", u"", {"a.txt"}},
        {"two files in gzip", u"two.gz", u"gzip", u"", {"a.txt", "b.txt"}},
        {"password on tar", u"p.tar", u"tar", u"secret", {"a.txt"}},
        {"address", u"ftp://127.0.0.1/x.7z", u"7z", u"", {"a.txt"}},
    };
    for (const auto& c : cases)
    {
        m_messages.clear();
        ArchiveOptions options;
        options.archive = c.archive;
        options.format = c.format;
        options.password = c.password;
        SelectedBlocks blocks;
        for (const std::string& row : c.rows)
        {
            const SelectedBlocks one = listed.Blocks({row});
            blocks.insert(blocks.end(), one.begin(), one.end());
        }
        Archive(listed, blocks, options);
        EXPECT_EQ(Messages().size(), 1u) << c.what;
    }
    EXPECT_EQ(ReadAll(m_tree.Path("p/exists.7z")), "not mine");
    for (const char* never : {"p/u.xyz", "p/two.gz", "p/p.tar"})
        EXPECT_FALSE(m_tree.Exists(never)) << never;
}

TEST_F(ArchiveJob, HostileNamesAndSpecialFiles)
{
    const std::string longName(255, 'L');
    // Each of these files holds its own name as content, so one extracted under a wrong name is
    // noticed. 255 bytes is the longest name common Linux file systems allow.
    const std::vector<std::string> names = {"new\nline.txt", "-rf", "bad\xff\xfe.txt", longName};
    m_tree.Folder("p/tree");
    for (const std::string& name : names)
        m_tree.File("p/tree/" + name, name);
    // Opening a fifo for reading waits for a writer, and none comes here, so a job that opened it
    // would hang. The link loop points to itself and cannot be resolved, null leads to a device,
    // and to-a leads to the regular file -rf, so it is packed.
    ASSERT_EQ(::mkfifo(m_tree.Path("p/tree/fifo").c_str(), 0644), 0);
    m_tree.Link("p/tree/loop", "loop");
    m_tree.Link("p/tree/null", "/dev/null");
    m_tree.Link("p/tree/to-a", "-rf");
    ListedFolder listed(m_tree.Path("p"));
    ArchiveOptions options;
    options.archive = u"hostile.7z";
    options.format = u"7z";
    Archive(listed, listed.Blocks({"tree"}), options);
    // The special files were never opened: a message names them, the rest
    // is archived.
    const std::vector<std::string> messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    for (const char* skipped : {"fifo", "loop", "null"})
        EXPECT_NE(messages[0].find(std::string("tree/") + skipped), std::string::npos) << skipped;
    const std::string archive = m_tree.Path("p/hostile.7z");
    EXPECT_TRUE(ArchiveTests(archive));
    // Extracted by the tool, each name comes back byte for byte.
    m_tree.Folder("out");
    // ArchiveNames would not do here: it reads the listing line by line and would cut the name
    // that contains a line break.
    ASSERT_EQ(RunCommand({"7z", "x", "-y", "-o" + m_tree.Path("out"), archive}), 0);
    for (const std::string& name : names)
        if (name.find('\xff') == std::string::npos)
        {
            EXPECT_EQ(ReadAll(m_tree.Path("out/tree/" + name)), name) << name;
        }
    EXPECT_EQ(ReadAll(m_tree.Path("out/tree/to-a")), "-rf");
    // Names that are not UTF-8 are stored as the bytes they are.
    WString list;
    ASSERT_TRUE(ListArchiveItems(Utf8ToWide(archive), list, u""));
    // The * at the end of the searched text follows the name in the list, so a longer name with
    // the same start does not match.
    EXPECT_NE(list.find(Utf8ToWide("tree/bad\xff\xfe.txt*")), WString::npos);
}

TEST_F(ArchiveJob, OutsideItemsLoseTheirLeadingSeparator)
{
    m_tree.Folder("elsewhere");
    m_tree.File("elsewhere/f.txt", "f");
    m_tree.Folder("p");
    std::vector<ArchiveSource> sources;
    std::vector<WString> skipped;
    uint64_t bytes = 0;
    // Collecting and packing are called directly, without a job. The item lies beside the base
    // folder p, not below it; the folder and its file make two sources.
    ASSERT_TRUE(CollectArchiveSources({Utf8ToWide(m_tree.Path("elsewhere"))},
                                      Utf8ToWide(m_tree.Path("p")), sources, skipped, bytes,
                                      nullptr));
    ASSERT_EQ(sources.size(), 2u);
    const std::string archive = m_tree.Path("p/out.zip");
    ASSERT_TRUE(CreateArchiveFromSources(u"zip", u"", Utf8ToWide(archive), sources, 5, false, 0,
                                         nullptr, nullptr));
    // The expected name is the full path without its first character, the separator.
    const std::string rel = m_tree.Path("elsewhere").substr(1);
    EXPECT_EQ(ArchiveNames(archive), (std::set<std::string>{rel, rel + "/f.txt"}));
}
} // namespace archive_job_test
