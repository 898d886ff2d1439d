// Without the 7-Zip library (its path pointed at nothing, in a fresh process
// of its own): no format registry, no archive opens, and a walk takes an
// archive for a plain file. A library whose interfaces are laid out unlike
// ours is refused the same way.
#include "ArchiveFixtures.h"

#include "tests/kestrin/AssertCatcher.h"

#include "sources/archives/CArchive7z.h"
#include "sources/archives/CCodecs.h"
#include "sources/archives/SevenZipLibrary.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

namespace
{
// Each check prints what failed; the process exits with the failure count.
int Checks(const TempTree& t)
{
    int failures = 0;
    auto check = [&](bool ok, const char* what)
    {
        if (!ok)
        {
            std::fprintf(stderr, "failed: %s\n", what);
            ++failures;
        }
    };
    check(SetSevenZipLibraryPath(t.Path("no-such-7z.so")), "path set before first use");
    check(GetCodecs() == nullptr, "no registry");
    check(GetCodecs() == nullptr, "not tried again");
    check(!SetSevenZipLibraryPath("/usr/lib/p7zip/7z.so"), "too late to change the path");
    CArchive7z archive;
    check(archive.Open(Utf8ToWide(t.Path("t/a.zip"))) == 1, "no archive opens");

    // Even with its extensions bound to the archive factory, the walk reads
    // the archive as a file and finds nothing inside.
    ArchiveEngine engine;
    std::unique_ptr<Index2FileBase> tree(CreateIndex2File(1));
    RecordingProcessor processor;
    engine.Walk(t.Path("t"), processor, tree.get());
    const std::set<std::string> paths = TreePaths(*tree);
    check(paths.count(t.Path("t/a.zip")) == 1, "the archive is walked");
    check(paths.count(t.Path("t/a.zip/a.txt")) == 0, "nothing inside it");
    bool contentRead = false;
    for (const auto& done : processor.m_done)
        contentRead = contentRead || done.data.rfind("PK", 0) == 0;
    check(contentRead, "its bytes are read as a plain file's");
    return failures;
}
} // namespace

TEST(NoLibraryDeathTest, ArchivesAreWalkedAsPlainFiles)
{
    // A fresh process: the library is asked for once per process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempTree t;
    t.Folder("t");
    t.File("a.txt", "alpha");
    ASSERT_TRUE(SevenZip({"a", t.Path("t/a.zip"), t.Path("a.txt")}));
    auto run = [&]
    {
        const int failures = Checks(t);
        // The child's own folder: its test body made one too.
        std::filesystem::remove_all(t.Root());
        std::_Exit(failures);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

TEST(NoLibraryDeathTest, ALibraryOfAnotherLayoutIsRefused)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto run = []
    {
        AssertCatcher log;
        const bool set = SetSevenZipLibraryPath(WRONG_LAYOUT_7Z_PATH);
        const bool refused = GetCodecs() == nullptr && SevenZipLibrary::Get() == nullptr;
        std::_Exit(set && refused &&
                           log.Saw("7-Zip library not used: its IInArchive slots differ from ours")
                       ? 0
                       : 1);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}
