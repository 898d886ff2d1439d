// Extracting, listing and creating archives with the real 7-Zip library,
// checked against the 7z tool.
#include "sources/archives/ArchiveOperations.h"
#include "base/Strings.h"
#include "platform/FileFaults.h"
#include "sources/archives/CCodecs.h"
#include "platform/Utf8.h"
#include "sources/archives/PasswordManager.h"
#include "tests/sources/archives/ArchiveFixtures.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace archive_operations_test
{
namespace
{
// Every item below the folder, relative, folders with a trailing '/'.
std::set<std::string> FilesBelow(const std::string& folder)
{
    std::set<std::string> names;
    // With an error code passed in, a missing folder gives the end iterator and so an empty set,
    // where the other overload would throw.
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    {
        const std::string rel = it->path().lexically_relative(folder).string();
        // is_directory() follows links, so a link to a folder needs the second test to be listed
        // without the '/', as the plain item it is.
        names.insert(it->is_directory() && !it->is_symlink() ? rel + "/" : rel);
    }
    return names;
}

std::vector<WString> Wide(const std::vector<std::string>& texts)
{
    std::vector<WString> out;
    for (const std::string& t : texts)
        out.push_back(Utf8ToWide(t));
    return out;
}

std::string List(const std::string& archive, const std::string& prefix, bool* ok = nullptr)
{
    // The text set here must be gone after the call even when the archive does not open; the tests
    // expect an empty list then.
    WString list = u"stale";
    const bool opened = ListArchiveItems(Utf8ToWide(archive), list, Utf8ToWide(prefix));
    if (ok)
        *ok = opened;
    return WideToUtf8(list);
}

bool Create(const std::string& format, const std::string& archive, const std::string& base,
            const std::vector<std::string>& items, uint64_t volume = 0,
            const std::string& password = std::string(), bool he = false,
            IOperationProgress* progress = nullptr, IStopEnum* stop = nullptr)
{
    // The defaults give a single file without password, progress or stop; a volume of 0 means that
    // the archive is not split.
    return CreateArchive(Utf8ToWide(format), Utf8ToWide(password), Utf8ToWide(archive),
                         Utf8ToWide(base), Wide(items), 5, he, volume, progress, stop);
}

// `7z l -slt`: path -> {size, modified}, folders marked by a trailing '/'.
std::map<std::string, std::pair<std::string, std::string>> SltListing(const std::string& archive)
{
    std::string out;
    RunCommand({"7z", "l", "-slt", archive}, &out);
    std::map<std::string, std::pair<std::string, std::string>> items;
    // Skips the part about the archive itself, which has a "Path = " line too. If the dashes are
    // missing, find() gives npos, min() turns it into the size, and the result is an empty map.
    std::istringstream lines(out.substr(std::min(out.size(), out.find("----------"))));
    std::string line, path, size, modified;
    bool folder = false;
    // Stores the item collected so far and resets the fields, so that a value missing for the next
    // item stays empty and is not taken over from this one. The empty path guards the first call,
    // when nothing has been collected yet.
    auto flush = [&]
    {
        if (!path.empty())
            items[folder ? path + "/" : path] = {size, modified};
        path.clear();
        size.clear();
        modified.clear();
        folder = false;
    };
    // The fields of an item follow its "Path = " line, so each such line closes the item before
    // it. rfind(text, 0) == 0 tests for a prefix, and substr() then skips its length: 7 for "Path
    // = ", 11 for "Modified = ", whose 19 characters keep "2011-12-13 14:15:16" and drop
    // fractions.
    while (std::getline(lines, line))
    {
        if (line.rfind("Path = ", 0) == 0)
        {
            flush();
            path = line.substr(7);
        }
        else if (line.rfind("Size = ", 0) == 0)
            size = line.substr(7);
        else if (line.rfind("Modified = ", 0) == 0)
            modified = line.substr(11, 19); // to the second
        else if (line.rfind("Folder = +", 0) == 0 || line.rfind("Attributes = D", 0) == 0)
            folder = true;
    }
    // The last item has no further "Path = " line to close it.
    flush();
    return items;
}
} // namespace

TEST(ExtractArchiveItems, PartsOfArchivesToAFolder)
{
    TempTree t;
    t.Folder("src/dir");
    t.File("src/dir/readme.txt", "read me");
    t.File("src/dir/z.txt", "last");
    t.File("src/a.txt", "first");
    ASSERT_TRUE(SevenZip({"a", "-tzip", t.Path("a.zip"), "a.txt", "dir"}, t.Path("src")));
    t.File("single", "no name inside");
    // Reading from standard input with -n leaves no file name in the gzip header, which is what
    // the case with "plain.gz/?" needs.
    ASSERT_EQ(RunCommand({"sh", "-c", "gzip -n -c < single > plain.gz"}, nullptr, t.Root()), 0);
    std::string order;
    RunCommand({"7z", "l", "-slt", t.Path("a.zip")}, &order);
    // The cases about order rest on this: readme.txt has to stand before z.txt in the archive.
    ASSERT_LT(order.find("Path = dir/readme.txt"), order.find("Path = dir/z.txt"));

    struct Case
    {
        const char* what;
        std::vector<std::string> items; // relative to the tree
        bool result;
        std::set<std::string> written; // below the destination
    };
    // Items are found only in the order the archive holds them: after z.txt the earlier readme.txt
    // is no longer found, and a missing item uses up the rest of the archive. The result is true
    // as soon as something was extracted, even if other items were not. Names match without regard
    // to case but are written as the archive spells them, and a folder item brings the folder
    // without its contents.
    const Case cases[] = {
        {"an item with its path", {"a.zip/dir/readme.txt"}, true, {"dir/", "dir/readme.txt"}},
        {"in the archive's order",
         {"a.zip/dir/readme.txt", "a.zip/dir/z.txt"},
         true,
         {"dir/", "dir/readme.txt", "dir/z.txt"}},
        {"against the archive's order: the first only",
         {"a.zip/dir/z.txt", "a.zip/dir/readme.txt"},
         true,
         {"dir/", "dir/z.txt"}},
        {"after a missing item nothing is found", {"a.zip/nothing", "a.zip/dir/z.txt"}, false, {}},
        {"names differing in case", {"a.zip/DIR/README.TXT"}, true, {"dir/", "dir/readme.txt"}},
        {"a folder item", {"a.zip/dir"}, true, {"dir/"}},
        {"a gz without a stored name", {"plain.gz/?"}, true, {"[Content]"}},
        {"no archive", {"src/a.txt/x", "missing.zip/x"}, false, {}},
        {"the archive itself", {"a.zip"}, false, {}},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        // Each case gets its own folder, so files of an earlier case cannot pass for results of
        // this one.
        const std::string dest = "out" + std::to_string(n++);
        t.Folder(dest);
        std::vector<std::string> items;
        for (const std::string& item : c.items)
            items.push_back(t.Path(item));
        EXPECT_EQ(ExtractArchiveItems(Wide(items), Utf8ToWide(t.Path(dest))), c.result) << c.what;
        EXPECT_EQ(FilesBelow(t.Path(dest)), c.written) << c.what;
    }
    // The numbers are positions in the table: out0 belongs to the first case and out6 to the gz
    // case, so a case inserted before them shifts these names.
    EXPECT_EQ(ReadWholeFile(t.Path("out0/dir/readme.txt")), "read me");
    EXPECT_EQ(ReadWholeFile(t.Path("out6/[Content]")), "no name inside");
    // A destination that is not there yet is made.
    EXPECT_TRUE(
        ExtractArchiveItems({Utf8ToWide(t.Path("a.zip/a.txt"))}, Utf8ToWide(t.Path("new/folder"))));
    EXPECT_EQ(ReadWholeFile(t.Path("new/folder/a.txt")), "first");

    // An existing read-only file is replaced; the destination without a
    // trailing separator works as well.
    t.File("out0/dir/readme.txt", "old", 0444);
    ASSERT_TRUE(ExtractArchiveItems({Utf8ToWide(t.Path("a.zip/dir/readme.txt"))},
                                    Utf8ToWide(t.Path("out0/"))));
    EXPECT_EQ(ReadWholeFile(t.Path("out0/dir/readme.txt")), "read me");
    // The replaced file must be the only one there, with no temporary copy beside it.
    EXPECT_EQ(FilesBelow(t.Path("out0")), (std::set<std::string>{"dir/", "dir/readme.txt"}));
}

TEST(ExtractArchiveItems, TimesAndTheReadOnlyBitFromTheArchive)
{
    TempTree t;
    t.Folder("src");
    t.File("src/ro.txt", "fixed", 0444);
    // The time has to be set before the archive is made, since tar stores the time it finds then.
    ASSERT_EQ(::system(("touch -d '2001-02-03 04:05:06' " + t.Path("src/ro.txt")).c_str()), 0);
    ASSERT_TRUE(SevenZip({"a", "-ttar", t.Path("a.tar"), "ro.txt"}, t.Path("src")));
    t.Folder("out");
    ASSERT_TRUE(
        ExtractArchiveItems({Utf8ToWide(t.Path("a.tar/ro.txt"))}, Utf8ToWide(t.Path("out"))));
    struct stat st
    {
    };
    ASSERT_EQ(::stat(t.Path("out/ro.txt").c_str(), &st), 0);
    struct stat src
    {
    };
    ASSERT_EQ(::stat(t.Path("src/ro.txt").c_str(), &src), 0);
    // Both sides are read from disk, so the result does not depend on the time zone in which touch
    // read its text.
    EXPECT_EQ(st.st_mtime, src.st_mtime);
    // 0222 covers the write bits of owner, group and others; a file with mode 0444 has none of
    // them.
    EXPECT_EQ(st.st_mode & 0222, 0u);
}

TEST(ExtractArchiveItems, AFailedPasswordIsForgottenAndAskedAgain)
{
    TempTree t;
    t.File("secret.txt", "hidden words");
    ASSERT_TRUE(SevenZip({"a", "-pPASS", t.Path("s.7z"), "secret.txt"}, t.Root()));
    const WString archive = Utf8ToWide(t.Path("s.7z"));
    const std::vector<WString> item = {Utf8ToWide(t.Path("s.7z/secret.txt"))};
    t.Folder("out");
    const WString dest = Utf8ToWide(t.Path("out"));

    auto* prompt = new ScriptedPrompt({"PASS"});
    PromptScope scope(prompt);
    scope.Forget(t.Path("s.7z"));
    // A password already in the store is tried without a question, so the prompt is still at 0
    // after the failure. The failure also empties the entry, and that is why the second run asks,
    // gets "PASS" and keeps it.
    CPasswordManagerFor7z::GetInstance().SetPassword(archive, u"WRONG");
    EXPECT_FALSE(ExtractArchiveItems(item, dest));
    EXPECT_EQ(prompt->Asked(), 0u);
    EXPECT_TRUE(CPasswordManagerFor7z::GetInstance().GetPassword(archive).empty());
    EXPECT_EQ(FilesBelow(t.Path("out")), std::set<std::string>{}) << "no partial file";

    EXPECT_TRUE(ExtractArchiveItems(item, dest));
    EXPECT_EQ(prompt->Asked(), 1u);
    EXPECT_EQ(ReadWholeFile(t.Path("out/secret.txt")), "hidden words");
    EXPECT_EQ(WideToUtf8(CPasswordManagerFor7z::GetInstance().GetPassword(archive)), "PASS");
}

TEST(TryOpenArchive, PathsInArchivesThatOpen)
{
    TempTree t;
    t.File("a.txt", "text");
    ASSERT_TRUE(SevenZip({"a", t.Path("a.7z"), "a.txt"}, t.Root()));
    t.File("fake.zip", "not an archive");
    struct Case
    {
        const char* path;
        int result;
        const char* archive;
    };
    // Result 0 needs only an archive that opens; the item inside may be missing. A file that
    // exists but is no archive gives 1 and is still named, while a path without such a file gives
    // 1 and an empty name.
    const Case cases[] = {
        {"a.7z/a.txt", 0, "a.7z"}, {"a.7z/no/such/item", 0, "a.7z"},
        {"a.7z", 0, "a.7z"},       {"fake.zip/x", 1, "fake.zip"},
        {"nothing/x", 1, ""},      {"", 1, ""},
    };
    for (const Case& c : cases)
    {
        // Starts with old text to show that the call overwrites it, also when it finds no archive.
        WString archive = u"stale";
        EXPECT_EQ(TryOpenArchiveOfPath(Utf8ToWide(t.Path(c.path)), archive), c.result) << c.path;
        // An empty expected name is compared as it is, since t.Path() would turn it into a path in
        // the tree.
        EXPECT_EQ(WideToUtf8(archive), *c.archive ? t.Path(c.archive) : "") << c.path;
        EXPECT_EQ(TryOpenArchive(Utf8ToWide(t.Path(c.path))), c.result) << c.path;
    }
}

TEST(ListArchiveItems, ItemsBelowAFolderOfTheArchive)
{
    TempTree t;
    // The zip holds 'sub' as a file and as the folder part of other names, which a folder on disk
    // could not, and 'subway' to catch a prefix compared by letters alone.
    ASSERT_TRUE(Python("import zipfile\n"
                       "z = zipfile.ZipFile('" +
                       t.Path("s.zip") +
                       "', 'w')\n"
                       "for n in ['sub/a.txt', 'sub/d/b.txt', 'subway/x', 'top.txt', 'sub']:\n"
                       "    z.writestr(n, 'x')\n"));
    t.File("junk.zip", "junk");
    struct Case
    {
        const char* prefix;
        const char* list;
    };
    // Each match gives what is left of its name after the prefix, closed by '*'. For "sub" that is
    // "/a.txt*", "/d/b.txt*" and a lone "*" for the file 'sub' itself; 'subway/x' is left out
    // because the prefix has to end where a part of the path ends. With "sub/" the separator
    // belongs to the prefix, so the rests lose it and the file 'sub' drops out. Leading separators
    // are ignored, and unlike in extraction, case counts.
    const Case cases[] = {
        {"sub", "/a.txt*/d/b.txt**"},
        {"/sub", "/a.txt*/d/b.txt**"},
        {"sub/", "a.txt*d/b.txt*"},
        {"", "sub/a.txt*sub/d/b.txt*subway/x*top.txt*sub*"},
        {"//", "sub/a.txt*sub/d/b.txt*subway/x*top.txt*sub*"},
        {"sub/d", "/b.txt*"},
        {"top.txt", "*"},
        {"Sub", ""},
        {"su", ""},
    };
    for (const Case& c : cases)
    {
        bool ok = false;
        EXPECT_EQ(List(t.Path("s.zip"), c.prefix, &ok), c.list) << c.prefix;
        // A prefix that matches nothing still counts as success, because the flag only tells
        // whether the archive opened.
        EXPECT_TRUE(ok);
    }
    // Starts as true, so that the false expected below must come from the call.
    bool ok = true;
    EXPECT_EQ(List(t.Path("junk.zip"), "", &ok), "");
    EXPECT_FALSE(ok);
    EXPECT_EQ(List(t.Path("missing.zip"), "", &ok), "");
    EXPECT_FALSE(ok);
    // An empty archive path is no failure: the list is empty and the flag turns from false to
    // true.
    EXPECT_EQ(List("", "", &ok), "");
    EXPECT_TRUE(ok);
    EXPECT_EQ(List(t.Path("s.zip/"), "sub/d", &ok), "/b.txt*") << "trailing separators";
}

TEST(CreateArchive, RoundTripEveryWritableFormat)
{
    TempTree t;
    t.Folder("src/docs");
    t.File("src/docs/a.txt", std::string(5000, 'a'));
    t.File("src/b.bin", RandomBytes(70000, 3));
    t.File("src/empty", "");
    ASSERT_EQ(::system(("touch -d '2011-12-13 14:15:16' " + t.Path("src/docs/a.txt")).c_str()), 0);
    const std::vector<std::string> tree = {"docs", "docs/a.txt", "b.bin", "empty"};

    struct Case
    {
        const char* format;
        std::vector<std::string> items;
    };
    // gzip, bzip2 and xz hold a single stream and so get one file. "ZIP" shows that the format's
    // name is taken in either case; its archive out.ZIP does not collide with out.zip on a
    // case-sensitive file system.
    const Case cases[] = {
        {"7z", tree},        {"zip", tree},        {"tar", tree},     {"wim", tree},
        {"gzip", {"b.bin"}}, {"bzip2", {"b.bin"}}, {"xz", {"b.bin"}}, {"ZIP", {"empty"}},
    };
    for (const Case& c : cases)
    {
        const std::string archive = t.Path(std::string("out.") + c.format);
        ASSERT_TRUE(Create(c.format, archive, t.Path("src"), c.items)) << c.format;
        EXPECT_EQ(RunCommand({"7z", "t", "-bso0", "-bsp0", archive}), 0) << c.format;
        // The "ZIP" case has one item as well but makes a real archive with a listing, so it has
        // to go through the checks further down.
        const bool single = c.items.size() == 1 && std::string(c.format) != "ZIP";
        if (single)
        {
            // A compressor keeps the data (gzip its name as well).
            std::string data;
            RunCommand({"7z", "x", "-so", archive}, &data);
            // Compared inside EXPECT_TRUE so that a failure does not print 70000 random bytes.
            EXPECT_TRUE(data == ReadWholeFile(t.Path("src/b.bin"))) << c.format;
            std::string listing;
            RunCommand({"7z", "l", "-slt", archive}, &listing);
            if (std::string(c.format) == "gzip")
            {
                EXPECT_NE(listing.find("Path = b.bin"), std::string::npos);
            }
            continue;
        }
        const auto listed = SltListing(archive);
        std::set<std::string> names;
        for (const auto& [name, info] : listed)
            names.insert(name);
        std::set<std::string> expected;
        // SltListing() marks folders with a trailing '/', so the expected name needs it too.
        for (const std::string& item : c.items)
            expected.insert(item == "docs" ? "docs/" : item);
        EXPECT_EQ(names, expected) << c.format;
        for (const std::string& item : c.items)
        {
            if (item == "docs")
                continue;
            const auto& info = listed.at(item);
            struct stat st
            {
            };
            ASSERT_EQ(::stat(t.Path("src/" + item).c_str(), &st), 0);
            EXPECT_EQ(info.first, std::to_string(st.st_size)) << c.format << " " << item;
            EXPECT_TRUE(SevenZipExtract(archive, item) == ReadWholeFile(t.Path("src/" + item)))
                << c.format << " " << item;
        }
        // The "ZIP" case holds only the empty file and has no such entry.
        if (listed.count("docs/a.txt"))
        {
            EXPECT_EQ(listed.at("docs/a.txt").second, "2011-12-13 14:15:16") << c.format;
        }
    }
    // out.7z is left from the loop above, and an existing archive is neither replaced nor added
    // to.
    EXPECT_FALSE(Create("7z", t.Path("out.7z"), t.Path("src"), {"b.bin"})) << "exists";
    EXPECT_FALSE(Create("rar", t.Path("x.rar"), t.Path("src"), {"b.bin"})) << "cannot write";
    EXPECT_FALSE(Create("nosuch", t.Path("x.ns"), t.Path("src"), {"b.bin"}));
    // An empty list and a list with nothing but missing files both fail, and neither may leave an
    // archive behind.
    EXPECT_FALSE(Create("7z", t.Path("none.7z"), t.Path("src"), {}));
    EXPECT_FALSE(Create("7z", t.Path("none.7z"), t.Path("src"), {"missing"}));
    EXPECT_FALSE(t.Exists("none.7z"));
    // An absolute item name is found when base + name is not.
    ASSERT_TRUE(Create("zip", t.Path("abs.zip"), t.Path("elsewhere"), {t.Path("src/empty")}));
    EXPECT_EQ(RunCommand({"7z", "t", "-bso0", "-bsp0", t.Path("abs.zip")}), 0);
}

TEST(CreateArchive, PasswordsAndEncryptedHeaders)
{
    TempTree t;
    t.File("secret.txt", "the secret");
    ASSERT_TRUE(Create("7z", t.Path("p.7z"), t.Root(), {"secret.txt"}, 0, "PASS"));
    EXPECT_EQ(RunCommand({"7z", "t", "-bso0", "-bsp0", "-pPASS", t.Path("p.7z")}), 0);
    // The wrong password has to fail as well; otherwise an archive that was never encrypted would
    // pass the test above.
    EXPECT_NE(RunCommand({"7z", "t", "-bso0", "-bsp0", "-pWRONG", t.Path("p.7z")}), 0);
    // Names in the clear without "he".
    EXPECT_EQ(List(t.Path("p.7z"), ""), "secret.txt*");

    // With encrypted headers even the names need the password, so listing this archive has to ask
    // for it.
    ASSERT_TRUE(Create("7z", t.Path("he.7z"), t.Root(), {"secret.txt"}, 0, "PASS", true));
    auto* prompt = new ScriptedPrompt({"PASS"});
    PromptScope scope(prompt);
    scope.Forget(t.Path("he.7z"));
    EXPECT_EQ(List(t.Path("he.7z"), ""), "secret.txt*");
    EXPECT_EQ(prompt->Asked(), 1u) << "asked before anything is listed";
    // Formats without header encryption refuse "he".
    EXPECT_FALSE(Create("zip", t.Path("he.zip"), t.Root(), {"secret.txt"}, 0, "PASS", true));
    EXPECT_FALSE(t.Exists("he.zip"));
}

TEST(CreateArchive, Volumes)
{
    TempTree t;
    // Random bytes do not shrink, so the archive stays at about 2.5 MiB and its number of volumes
    // is known.
    t.File("data.bin", RandomBytes(2560 * 1024, 9));
    ASSERT_TRUE(Create("7z", t.Path("one.7z"), t.Root(), {"data.bin"}, 0));
    EXPECT_TRUE(t.Exists("one.7z"));
    EXPECT_FALSE(t.Exists("one.7z.001"));
    EXPECT_FALSE(Create("7z", t.Path("one.7z"), t.Root(), {"data.bin"}, 0)) << "exists";
    // The largest volume size acts like 0: one file under the plain name, without ".001".
    ASSERT_TRUE(Create("7z", t.Path("all.7z"), t.Root(), {"data.bin"}, UINT64_MAX));
    EXPECT_TRUE(t.Exists("all.7z"));

    // 2.5 MiB in pieces of 1 MiB gives two full volumes and a third with the rest, so a fourth
    // must not appear.
    ASSERT_TRUE(Create("7z", t.Path("v.7z"), t.Root(), {"data.bin"}, 1024 * 1024));
    EXPECT_FALSE(t.Exists("v.7z"));
    for (const char* volume : {"v.7z.001", "v.7z.002"})
        EXPECT_EQ(ReadWholeFile(t.Path(volume)).size(), 1024u * 1024u) << volume;
    EXPECT_GT(ReadWholeFile(t.Path("v.7z.003")).size(), 0u);
    EXPECT_FALSE(t.Exists("v.7z.004"));
    EXPECT_EQ(RunCommand({"7z", "t", "-bso0", "-bsp0", t.Path("v.7z.001")}), 0);
    EXPECT_TRUE(SevenZipExtract(t.Path("v.7z.001"), "data.bin") == ReadWholeFile(t.Path("data.bin")));
    // A first volume that exists stops the new archive.
    EXPECT_FALSE(Create("7z", t.Path("v.7z"), t.Root(), {"data.bin"}, 1024 * 1024));
    EXPECT_FALSE(t.Exists("v.7z.004"));
}

TEST(CreateArchive, UnreadableSourcesAndStops)
{
    TempTree t;
    t.File("a.txt", "aaa");
    t.File("locked.txt", "bbb");
    t.File("c.txt", "ccc");
    {
        const std::string locked = t.Path("locked.txt");
        // The fault makes opening fail for this one path, also for a root user, whom permission
        // bits would not stop. It ends with the block, before the archive is checked.
        ScopedFileFault fault([&](FileOp op, std::string_view name)
                              { return op == FileOp::Open && name == locked ? EACCES : 0; });
        // The result is false because one file was left out, yet the archive is kept and holds the
        // files before and after it.
        EXPECT_FALSE(Create("zip", t.Path("part.zip"), t.Root(), {"a.txt", "locked.txt", "c.txt"}));
    }
    EXPECT_EQ(RunCommand({"7z", "t", "-bso0", "-bsp0", t.Path("part.zip")}), 0);
    EXPECT_EQ(SevenZipExtract(t.Path("part.zip"), "a.txt"), "aaa");
    EXPECT_EQ(SevenZipExtract(t.Path("part.zip"), "c.txt"), "ccc");

    // A stop ends the update at its next progress report; nothing is left.
    t.File("big.bin", RandomBytes(4 << 20, 5));
    StopFlag stop;
    // Requested before the start, so the first report already finds it, however fast the machine
    // is.
    stop.RequestStop();
    ProgressCounter progress;
    EXPECT_FALSE(
        Create("7z", t.Path("stopped.7z"), t.Root(), {"big.bin"}, 0, "", false, &progress, &stop));
    EXPECT_FALSE(t.Exists("stopped.7z"));
    StopFlag go;
    ProgressCounter counted;
    counted.SetRange(0, 4 << 20);
    ASSERT_TRUE(Create("7z", t.Path("go.7z"), t.Root(), {"big.bin"}, 0, "", false, &counted, &go));
    // The same file with a stop that is never requested succeeds, and the counter shows that
    // progress was reported on the way.
    EXPECT_GT(counted.GetCurrent(), 0u);
}

// An archive's format follows its name; a write that fails midway leaves
// nothing that looks like an archive and says why, and so does an archive
// that is there already; the next run succeeds.
TEST(CreateArchive, TheFormatFollowsTheNameAndFailuresSayWhy)
{
    if (!GetCodecs())
        GTEST_SKIP() << "no 7-Zip library";
    // The last extension decides, so "a.tar.gz" is gzip and not tar. "zip" without a dot and
    // ".zip" with nothing before the dot give no format.
    const struct
    {
        const char* name;
        const char* format;
    } names[] = {
        {"/x/a.zip", "zip"}, {"/x/a.ZIP", "zip"},   {"/x/a.7z", "7z"},  {"/x/a.tar", "tar"},
        {"/x/a.tar.gz", "gzip"}, {"/x/a.txt", ""},  {"/x/zip", ""},     {"/x/.zip", ""},
    };
    // Case is ignored because only the format matters here, not how its name is spelled.
    for (const auto& n : names)
        EXPECT_EQ(CompareNoCase(FindArchiveFormatForName(Utf8ToWide(n.name)), Utf8ToWide(n.format)),
                  0)
            << n.name;

    TempTree t;
    t.File("data.bin", RandomBytes(3 << 20, 7));
    const auto create = [&](const char* archive, ArchiveWriteReport& report)
    {
        return CreateArchive(u"zip", u"", Utf8ToWide(t.Path(archive)), Utf8ToWide(t.Root()),
                             {u"data.bin"}, 0, false, 0, nullptr, nullptr, &report);
    };
    {
        std::atomic<int> writes{0};
        // Only writes are counted, as && stops at other operations. The first two succeed and the
        // third reports a full disk, so the archive has been begun when it fails.
        ScopedFileFault fault([&](FileOp op, std::string_view)
                              { return op == FileOp::Write && ++writes == 3 ? ENOSPC : 0; });
        ArchiveWriteReport report;
        EXPECT_FALSE(create("a.zip", report));
        EXPECT_TRUE(report.writeFailed);
        EXPECT_EQ(report.error, ENOSPC);
    }
    // The whole folder is listed, not just a.zip looked for, so a temporary file under another
    // name is found too.
    std::vector<std::string> names2;
    for (const auto& entry : std::filesystem::directory_iterator(t.Root()))
        names2.push_back(entry.path().filename().string());
    EXPECT_EQ(names2, std::vector<std::string>{"data.bin"}) << "something was left behind";
    ArchiveWriteReport ok;
    // The fault is gone and the failed run left no file in the way, so the same name works now.
    ASSERT_TRUE(create("a.zip", ok));
    EXPECT_EQ(RunCommand({"7z", "t", "-bso0", "-bsp0", t.Path("a.zip")}), 0);
    ArchiveWriteReport exists;
    EXPECT_FALSE(create("a.zip", exists));
    // An archive that is already there counts as a failed write too, with EEXIST to tell it from a
    // full disk.
    EXPECT_TRUE(exists.writeFailed);
    EXPECT_EQ(exists.error, EEXIST);
}
} // namespace archive_operations_test
