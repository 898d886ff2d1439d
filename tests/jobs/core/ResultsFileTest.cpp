// The ".rslt" reader and writer on real files: round trips, the flag byte
// alone, a table of damaged files that must leave the caller's result
// alone, and saves that fail without touching what was there.
#include "jobs/core/ResultsFile.h"

#include "base/ByteStream.h"
#include "kestrin/index/IndexFiles.h"
#include "kestrin/results/ResultStructure.h"
#include "kestrin/tree/Index2File.h"
#include "platform/Utf8.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace
{
std::unique_ptr<ResultStructure> MakeResult()
{
    auto rs = std::make_unique<ResultStructure>();
    Index2FileBase* tree = CreateIndex2File(1);
    tree->AllocateBlock(u"TimeSize", 9);
    const uint32_t root = tree->AddResource(u"/data", cUIMax);
    tree->AddResource(u"a.txt", root);
    tree->AddResource(u"b \u00e9.txt", root);
    rs->AddIndex2File(tree);
    rs->Reserve(2, false, false);
    rs->Add(0, 1, false);
    rs->Add(0, 2, false);
    rs->SetSearchPaths(u"/data");
    return rs;
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

size_t EntryCount(const std::string& folder)
{
    return size_t(std::distance(std::filesystem::directory_iterator(folder), {}));
}
} // namespace

TEST(ResultsFile, SaveLoadSaveIsByteIdenticalWithEitherFlag)
{
    TempTree tree;
    for (bool flat : {false, true})
    {
        const std::string first = tree.Path("first.rslt"), second = tree.Path("second.rslt");
        auto result = MakeResult();
        ResultsFileError error;
        ASSERT_TRUE(WriteResultsFile(Utf8ToWide(first), flat, result.get(), error));
        const std::string bytes = ReadBytes(first);
        ASSERT_GT(bytes.size(), 1u);
        EXPECT_EQ(bytes[0], flat ? 1 : 0);
        MemoryOutStream block;
        ASSERT_TRUE(result->Save(block));
        EXPECT_EQ(bytes.substr(1), std::string(block.GetData().begin(), block.GetData().end()));

        std::unique_ptr<ResultStructure> loaded;
        bool loadedFlat = !flat;
        ASSERT_TRUE(ReadResultsFile(Utf8ToWide(first), loadedFlat, loaded));
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loadedFlat, flat);
        EXPECT_EQ(loaded->GetResult(), 3u);
        EXPECT_EQ(loaded->GetSearchPaths(), u"/data");
        ASSERT_TRUE(WriteResultsFile(Utf8ToWide(second), loadedFlat, loaded.get(), error));
        EXPECT_EQ(ReadBytes(second), bytes);
    }
}

TEST(ResultsFile, ADocumentWithoutAResultWritesTheFlagAloneAndReadsBackEmpty)
{
    TempTree tree;
    const std::string path = tree.Path("none.rslt");
    ResultsFileError error;
    ASSERT_TRUE(WriteResultsFile(Utf8ToWide(path), true, nullptr, error));
    EXPECT_EQ(ReadBytes(path), std::string(1, '\1'));
    std::unique_ptr<ResultStructure> loaded;
    bool flat = false;
    ASSERT_TRUE(ReadResultsFile(Utf8ToWide(path), flat, loaded));
    EXPECT_TRUE(flat);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetResult(), 1u);
}

TEST(ResultsFile, DamagedFilesAreRefusedAndLeaveTheCallersResult)
{
    TempTree tree;
    const std::string goodPath = tree.Path("good.rslt");
    auto result = MakeResult();
    ResultsFileError error;
    ASSERT_TRUE(WriteResultsFile(Utf8ToWide(goodPath), false, result.get(), error));
    const std::string good = ReadBytes(goodPath);

    std::string huge = good;
    for (size_t i = 1; i < huge.size() && i < 5; ++i)
        huge[i] = '\xff';
    struct Case
    {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"flag byte 7", std::string(1, '\7') + good.substr(1)},
        {"truncated block", good.substr(0, good.size() / 2)},
        {"one byte short", good.substr(0, good.size() - 1)},
        {"huge counts", huge},
        {"trailing bytes", good + "x"},
    };
    for (const Case& c : cases)
    {
        const std::string path = tree.Path("bad.rslt");
        WriteBytes(path, c.bytes);
        auto previous = std::make_unique<ResultStructure>();
        ResultStructure* kept = previous.get();
        bool flat = true;
        EXPECT_FALSE(ReadResultsFile(Utf8ToWide(path), flat, previous)) << c.name;
        EXPECT_EQ(previous.get(), kept) << c.name;
        EXPECT_TRUE(flat) << c.name;
    }

    tree.Folder("x.rslt");
    std::unique_ptr<ResultStructure> none;
    bool flat = false;
    EXPECT_FALSE(ReadResultsFile(Utf8ToWide(tree.Path("x.rslt")), flat, none));
    EXPECT_FALSE(ReadResultsFile(Utf8ToWide(tree.Path("missing.rslt")), flat, none));
    EXPECT_EQ(none, nullptr);
}

TEST(ResultsFile, AFailedSaveKeepsWhatWasThereAndLeavesNoTemporaryFile)
{
    TempTree tree;
    auto result = MakeResult();
    ResultsFileError error;

    // A folder in the way: the rename over it fails, the folder stays.
    tree.Folder("out/taken.rslt");
    tree.File("out/taken.rslt/inside", "keep");
    EXPECT_FALSE(WriteResultsFile(Utf8ToWide(tree.Path("out/taken.rslt")), false, result.get(),
                                  error));
    EXPECT_EQ(error.m_strOperation, u"WriteFile");
    EXPECT_NE(error.m_nCode, 0);
    EXPECT_EQ(ReadBytes(tree.Path("out/taken.rslt/inside")), "keep");
    EXPECT_EQ(EntryCount(tree.Path("out")), 1u);

    // No folder to write into.
    error = {};
    EXPECT_FALSE(WriteResultsFile(Utf8ToWide(tree.Path("nowhere/found.rslt")), false,
                                  result.get(), error));
    EXPECT_EQ(error.m_strOperation, u"CreateFile");
    EXPECT_EQ(error.m_nCode, ENOENT);

    // An old file is replaced whole by a save that works.
    tree.File("old.rslt", "old contents");
    EXPECT_TRUE(WriteResultsFile(Utf8ToWide(tree.Path("old.rslt")), true, result.get(), error));
    EXPECT_EQ(ReadBytes(tree.Path("old.rslt"))[0], '\1');
}

// A results file and an index, and the temporary files they are written
// under, are their owner's alone whatever the umask.
TEST(ResultsFile, TheFileAndItsTemporaryAreTheOwnersAlone)
{
    TempTree tree;
    tree.Folder("out");
    const mode_t umask = ::umask(0);
    IndexOutFile index;
    ASSERT_TRUE(index.Create(Utf8ToWide(tree.Path("out/found.idx"))));
    ASSERT_EQ(EntryCount(tree.Path("out")), 1u);
    for (const auto& entry : std::filesystem::directory_iterator(tree.Path("out")))
        EXPECT_EQ(tree.Mode("out/" + entry.path().filename().string()) & 07777, 0600u);
    ASSERT_TRUE(index.WriteUInt8(1) && index.Commit());
    auto result = MakeResult();
    ResultsFileError error;
    const bool written =
        WriteResultsFile(Utf8ToWide(tree.Path("out/found.rslt")), false, result.get(), error);
    ::umask(umask);
    ASSERT_TRUE(written);
    for (const char* name : {"out/found.idx", "out/found.rslt"})
        EXPECT_EQ(tree.Mode(name) & 07777, 0600u) << name;
}

// A search of a share typed with its password: the results in memory keep
// it (opening a hit needs it), the file does not.
TEST(ResultsFile, AnAddressIsSavedWithoutItsPassword)
{
    TempTree tree;
    auto rs = std::make_unique<ResultStructure>();
    Index2FileBase* names = CreateIndex2File(1);
    const uint32_t share = names->AddResource(u"smb://u:Pw-2@srv/share", cUIMax);
    names->AddResource(u"hit.txt", share);
    rs->AddIndex2File(names);
    rs->Reserve(1, false, false);
    rs->Add(0, 1, false);
    rs->SetSearchPaths(u"smb://u:Pw-2@srv/share");
    ResultsFileError error;
    const std::string path = tree.Path("share.rslt");
    ASSERT_TRUE(WriteResultsFile(Utf8ToWide(path), false, rs.get(), error));
    const std::u16string password = u"Pw-2";
    EXPECT_EQ(ReadBytes(path).find(std::string(reinterpret_cast<const char*>(password.data()), 8)),
              std::string::npos);
    EXPECT_EQ(rs->GetSearchPaths(), u"smb://u:Pw-2@srv/share");

    bool flat = true;
    std::unique_ptr<ResultStructure> loaded;
    ASSERT_TRUE(ReadResultsFile(Utf8ToWide(path), flat, loaded));
    EXPECT_EQ(loaded->GetSearchPaths(), u"smb://u@srv/share");
}
