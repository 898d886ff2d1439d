// Archive access: the format registry, item properties as the library
// reports them, split sets, and archive passwords (remembered, asked once,
// cancelled, wrong, no prompt installed).
#include "sources/archives/CArchive7z.h"

#include "ArchiveFixtures.h"

#include "base/Strings.h"
#include "sources/archives/CCodecs.h"
#include "sources/archives/PropValue.h"
#include "sources/archives/SevenZipLibrary.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <thread>

namespace c_archive7z_test
{
TEST(CCodecs, ReadsTheLibrarysFormats)
{
    const CCodecs* codecs = GetCodecs();
    ASSERT_TRUE(codecs);
    struct Case
    {
        std::u16string name;
        std::u16string extension;
        bool update;
        bool singleStream;
    };
    const Case cases[] = {
        {u"zip", u"zip", true, false},    {u"7z", u"7z", true, false},
        {u"tar", u"tar", true, false},    {u"gzip", u"tgz", true, true},
        {u"bzip2", u"bz2", true, true},   {u"xz", u"txz", true, true},
        {u"Split", u"001", false, false}, {u"Rar", u"rar", false, false},
    };
    for (const Case& c : cases)
    {
        const int i = codecs->FindFormat(c.name);
        ASSERT_GE(i, 0) << WideToUtf8(c.name);
        const CArcInfo& info = codecs->Formats[size_t(i)];
        EXPECT_TRUE(info.HasExtension(c.extension)) << WideToUtf8(c.name);
        WString upper = c.extension;
        MakeUpper(upper);
        EXPECT_TRUE(info.HasExtension(upper)) << "any case: " << WideToUtf8(upper);
        EXPECT_EQ(info.UpdateEnabled, c.update) << WideToUtf8(c.name);
        EXPECT_EQ(info.IsSingleStream(), c.singleStream) << WideToUtf8(c.name);
        z7::IInArchive* archive = codecs->CreateInArchive(size_t(i));
        ASSERT_TRUE(archive) << WideToUtf8(c.name);
        archive->Release();
    }
    const CArcInfo& zip = codecs->Formats[size_t(codecs->FindFormat(u"zip"))];
    const uint8_t local[] = {'P', 'K', 3, 4, 20, 0};
    const uint8_t text[] = {'h', 'e', 'l', 'l', 'o', 0};
    EXPECT_TRUE(zip.MatchesSignature(local, sizeof local));
    EXPECT_FALSE(zip.MatchesSignature(text, sizeof text));
    EXPECT_FALSE(zip.MatchesSignature(local, 2));
}

// Integers of every width the library uses, as sizes; a size above 4 GiB
// reads whole.
TEST(PropValue, ReadsIntegersOfEveryWidth)
{
    struct Case
    {
        z7::VARTYPE type;
        uint64_t raw;
        bool ok;
        uint64_t value;
    };
    const Case cases[] = {
        {z7::VT_I1, 0xFF, true, ~0ull},
        {z7::VT_UI1, 0xFF, true, 0xFF},
        {z7::VT_I2, 0xFFFE, true, ~1ull},
        {z7::VT_UI2, 0xFFFE, true, 0xFFFE},
        {z7::VT_I4, 0x80000000u, true, 0xFFFFFFFF80000000ull},
        {z7::VT_UI4, 0x80000000u, true, 0x80000000u},
        {z7::VT_UI8, 0x140000000ull, true, 0x140000000ull},
        {z7::VT_I8, 0x140000000ull, true, 0x140000000ull},
        {z7::VT_BOOL, 0xFFFF, false, 0},
        {z7::VT_FILETIME, 5, false, 0},
        {z7::VT_EMPTY, 0, false, 0},
    };
    for (const Case& c : cases)
    {
        PropValue value;
        z7::PROPVARIANT* v = value.Out();
        v->vt = c.type;
        v->uhVal = c.raw;
        uint64_t got = 0;
        EXPECT_EQ(value.GetUInt64(got), c.ok) << c.type;
        if (c.ok)
        {
            EXPECT_EQ(got, c.value) << c.type;
        }
    }
}

TEST(CArchive7z, ItemProperties)
{
    TempTree t;
    t.File("plain.txt", "hello there", 0666);
    ASSERT_TRUE(SevenZip({"a", "-tzip", t.Path("modes.zip"), t.Path("plain.txt")}));
    ASSERT_TRUE(Python("import gzip; open('" + t.Path("noname.gz") +
                       "','wb').write(gzip.compress(b'hello there', mtime=0))"));
    ASSERT_TRUE(Python("import zipfile\n"
                       "with zipfile.ZipFile('" +
                       t.Path("back.zip") +
                       "','w') as z:\n"
                       "    z.writestr('dir\\\\sub\\\\file.txt', 'x')\n"));
    // A 5 GiB file made cheaply: a sparse file in a sparse tar.
    ASSERT_EQ(RunCommand({"truncate", "-s", "5G", t.Path("big.bin")}), 0);
    ASSERT_EQ(
        RunCommand({"tar", "--sparse", "-cf", t.Path("big.tar"), "big.bin"}, nullptr, t.Root()), 0);
    ::unlink(t.Path("big.bin").c_str());

    struct Case
    {
        std::string archive;
        std::string path;
        uint64_t size;
    };
    const Case cases[] = {
        {"noname.gz", "?", 11},
        {"back.zip", "dir/sub/file.txt", 1},
        {"big.tar", "big.bin", 5ull << 30},
        {"modes.zip", "plain.txt", 11},
    };
    for (const Case& c : cases)
    {
        CArchive7z archive;
        ASSERT_EQ(archive.Open(Utf8ToWide(t.Path(c.archive))), 0) << c.archive;
        ASSERT_EQ(archive.m_nItemCount, 1u) << c.archive;
        EXPECT_EQ(WideToUtf8(archive.GetItemPath()), c.path) << c.archive;
        EXPECT_EQ(archive.GetSize(), c.size) << c.archive;
        EXPECT_FALSE(archive.IsDir()) << c.archive;
        // A Unix mode in the high word never reaches the Windows bits (it
        // would read as the stream-item bit).
        EXPECT_EQ(archive.GetAttributes() & 0xFFFF0000u, 0u) << c.archive;
    }
    // Enumerated, the gz's one item is named "?".
    EXPECT_EQ(Names(ListArchive(t.Path("noname.gz"))), std::vector<std::string>{"?"});
}

TEST(CArchive7z, OpenAndCloseAgain)
{
    TempTree t;
    t.File("a.txt", "alpha");
    ASSERT_TRUE(SevenZip({"a", t.Path("a.7z"), t.Path("a.txt")}));
    CArchive7z archive;
    EXPECT_EQ(archive.Open(Utf8ToWide(t.Path("missing.7z"))), 1);
    archive.Close();
    EXPECT_FALSE(archive.GetInArchive());
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_EQ(archive.Open(Utf8ToWide(t.Path("a.7z"))), 0);
        EXPECT_TRUE(archive.GetInArchive());
        EXPECT_EQ(archive.m_nItemCount, 1u);
        archive.Close();
        EXPECT_FALSE(archive.GetInArchive());
    }
}

// A set split into volumes opens from its first volume; a walk of the
// folder enters the first volume and takes the others as plain files.
TEST(CArchive7z, SplitSetsOpenFromTheirFirstVolume)
{
    TempTree t;
    t.Folder("t");
    const std::string data = RandomBytes(2500000, 7);
    t.File("big.bin", data);
    for (const std::string type : {"7z", "zip"})
    {
        const std::string name = "t/s." + type;
        ASSERT_TRUE(SevenZip({"a", "-t" + type, "-v1m", "-mx0", t.Path(name), t.Path("big.bin")}));
        const std::vector<Entry> entries = ListArchive(t.Path(name + ".001"), -1, true);
        ASSERT_EQ(entries.size(), 1u) << type;
        EXPECT_EQ(entries[0].name, "big.bin") << type;
        EXPECT_TRUE(entries[0].data == data) << type;
    }
    ArchiveEngine engine;
    std::unique_ptr<Index2FileBase> tree(CreateIndex2File(1));
    RecordingProcessor processor;
    engine.Walk(t.Path("t"), processor, tree.get());
    const std::set<std::string> paths = TreePaths(*tree);
    EXPECT_TRUE(paths.count(t.Path("t/s.7z.001/big.bin")));
    EXPECT_TRUE(paths.count(t.Path("t/s.zip.001/big.bin")));
    EXPECT_TRUE(paths.count(t.Path("t/s.7z.002")));
    EXPECT_FALSE(paths.count(t.Path("t/s.7z.002/big.bin")));
}

namespace
{
class ArchivePasswords : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        s_tree = std::make_unique<TempTree>();
        TempTree& t = *s_tree;
        t.File("secret.txt", "the secret text");
        // Encrypted names: opening asks; encrypted content: reading asks.
        ASSERT_TRUE(
            SevenZip({"a", "-pSECRET", "-mhe=on", t.Path("names.7z"), t.Path("secret.txt")}));
        ASSERT_TRUE(SevenZip({"a", "-pSECRET", t.Path("content.zip"), t.Path("secret.txt")}));
        ASSERT_TRUE(SevenZip({"a", "-pSECRET", t.Path("content.7z"), t.Path("secret.txt")}));
    }
    static void TearDownTestSuite() { s_tree.reset(); }

protected:
    static std::string Path(const std::string& name) { return s_tree->Path(name); }

    static std::unique_ptr<TempTree> s_tree;
};
std::unique_ptr<TempTree> ArchivePasswords::s_tree;

struct PasswordCase
{
    const char* what;
    const char* remembered; // null: nothing remembered
    bool prompt;            // a prompt is installed
    std::deque<std::string> answers;
    bool opens;
    size_t asked;
    std::string storedAfter;
};
} // namespace

TEST_F(ArchivePasswords, EncryptedNamesAskOncePerOpen)
{
    const PasswordCase cases[] = {
        {"remembered: nothing asked", "SECRET", true, {}, true, 0, "SECRET"},
        {"none remembered: asked once", nullptr, true, {"SECRET", "SECRET"}, true, 1, "SECRET"},
        {"cancelled: nothing opens, nothing stored", nullptr, true, {""}, false, 1, ""},
        {"a remembered wrong one is used, not asked", "WRONG", true, {"SECRET"}, false, 0, "WRONG"},
        {"no prompt installed", nullptr, false, {}, false, 0, ""},
    };
    const std::string archive = Path("names.7z");
    for (const PasswordCase& c : cases)
    {
        auto* prompt = new ScriptedPrompt(c.answers);
        PromptScope scope(c.prompt ? prompt : nullptr);
        scope.Forget(archive);
        if (!c.prompt)
            delete prompt;
        if (c.remembered)
            CPasswordManagerFor7z::GetInstance().SetPassword(Utf8ToWide(archive),
                                                             Utf8ToWide(c.remembered));
        // Twice: a remembered password (right or wrong) is used again.
        for (int round = 0; round < 2; ++round)
        {
            // On a worker thread, as a walk runs.
            int opened = -1;
            std::thread::id worker;
            std::thread job(
                [&]
                {
                    worker = std::this_thread::get_id();
                    CArchive7z a;
                    opened = a.Open(Utf8ToWide(archive));
                    if (opened == 0)
                    {
                        EXPECT_EQ(a.m_nItemCount, 1u) << c.what;
                        EXPECT_EQ(WideToUtf8(a.GetItemPath()), "secret.txt") << c.what;
                    }
                });
            job.join();
            EXPECT_EQ(opened == 0, c.opens) << c.what << " round " << round;
            if (c.prompt)
            {
                for (std::thread::id id : prompt->Threads())
                    EXPECT_EQ(id, worker) << c.what;
            }
        }
        if (c.prompt)
        {
            // Asked in the first round at most: a password that opened is
            // remembered, a cancelled one asks again.
            const size_t again = c.opens || c.asked == 0 ? 0 : c.asked;
            EXPECT_EQ(prompt->Asked(), c.asked + again) << c.what;
        }
        EXPECT_EQ(WideToUtf8(CPasswordManagerFor7z::GetInstance().GetPassword(Utf8ToWide(archive))),
                  c.storedAfter)
            << c.what;
    }
}

// Names in the clear, content encrypted: the prompt is asked when an item is
// read, on its extraction thread, once per stream; with no prompt the stream
// gives nothing, with a wrong password never the text, and both say it ended
// early.
TEST_F(ArchivePasswords, EncryptedContentAsksWhenRead)
{
    struct Case
    {
        const char* what;
        bool prompt;
        std::deque<std::string> answers;
        std::string data;
        size_t asked;
    };
    const Case cases[] = {
        {"right password", true, {"SECRET", "SECRET"}, "the secret text", 1},
        {"wrong password", true, {"WRONG"}, "", 1},
        {"cancelled", true, {""}, "", 1},
        {"no prompt installed", false, {}, "", 0},
    };
    for (const std::string name : {"content.zip", "content.7z"})
    {
        for (const Case& c : cases)
        {
            auto* prompt = new ScriptedPrompt(c.answers);
            PromptScope scope(c.prompt ? prompt : nullptr);
            scope.Forget(Path(name));
            if (!c.prompt)
                delete prompt;
            ResourceEnum7z e;
            FiltersManager filters;
            filters.RegisterExtension(u"*", GetFilterBits());
            e.m_pFiltersManager = &filters;
            e.SetPath(Utf8ToWide(Path(name)));
            ASSERT_TRUE(e.First()) << name << " " << c.what;
            ResourceEnumI* nested = nullptr;
            EXPECT_FALSE(e.OpenCurrent(nested));
            ASSERT_TRUE(e.HasContent());
            DataStreamI* stream = e.GetDataStream();
            ASSERT_TRUE(stream->Open());
            std::string data;
            while (stream->HasMore())
            {
                uint64_t request = kBlockRequest;
                const uint32_t n = stream->ReadBlock(request, 0);
                data.append(reinterpret_cast<const char*>(stream->GetBufferData()), n);
            }
            EXPECT_EQ(stream->EndedEarly(), c.data.empty()) << name << " " << c.what;
            stream->Close(true);
            e.Close();
            // A wrong key is not always caught before the data flows: the
            // zip header's check byte and a 7z stream that decodes pass one
            // wrong password in about 256, and then the item's check at its
            // end fails. The text itself never comes out.
            if (std::string(c.what) == "wrong password")
                EXPECT_NE(data, "the secret text") << name;
            else
                EXPECT_EQ(data, c.data) << name << " " << c.what;
            if (c.prompt)
            {
                EXPECT_EQ(prompt->Asked(), c.asked) << name << " " << c.what;
                for (std::thread::id id : prompt->Threads())
                    EXPECT_NE(id, std::this_thread::get_id()) << "asked on the extraction thread";
            }
        }
    }
}
} // namespace c_archive7z_test
