// Learning document classes from sample folders and classifying files with
// them, on a small corpus of English, German and French prose made here.
#include "tests/kestrin/AssertCatcher.h"
#include "tests/kestrin/TempFolder.h"

#include "base/ByteStream.h"
#include "kestrin/classify/ClassProcessor.h"
#include "kestrin/classify/ClassesInfo.h"
#include "kestrin/classify/Classifier.h"
#include "kestrin/filters/FilterHtml.h"
#include "kestrin/filters/FilterNone.h"
#include "kestrin/filters/FiltersManager.h"
#include "kestrin/tree/Index2File.h"
#include "kestrin/walk/ResourceEnumAbstractFactory.h"
#include "kestrin/walk/ResourceEnumFolder.h"
#include "kestrin/walk/WalkRunner.h"
#include "platform/FileAccess.h"
#include "platform/FileFaults.h"
#include "platform/FileHandle.h"
#include "platform/Utf8.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

namespace
{
// Each text becomes one sample file, numbered by its place in the array, so the second German text
// is read again later as "de/1.txt". The probes reuse words of these texts, so a change here can
// move the expected classes.
const char* const kEnglish[] = {
    "The old man walked along the river every morning. He liked to watch the boats and "
    "the birds that lived near the water. When the weather was good, his daughter came "
    "with him and they talked about the town, the market and the people they knew.",
    "In the evening the family sat together in the kitchen. The children told stories "
    "about school, and their father listened while he cooked the dinner. Nobody wanted "
    "to go to bed early, because the house was warm and the night outside was cold.",
};
const char* const kGerman[] = {
    "Der alte Mann ging jeden Morgen am Fluss entlang. Er sah gern den Booten und den "
    "Vögeln zu, die am Wasser lebten. Wenn das Wetter schön war, kam seine Tochter mit, "
    "und sie sprachen über die Stadt, den Markt und die Leute, die sie kannten.",
    "Am Abend saß die Familie zusammen in der Küche. Die Kinder erzählten Geschichten aus "
    "der Schule, und der Vater hörte zu, während er das Essen kochte. Niemand wollte früh "
    "schlafen gehen, denn das Haus war warm und die Nacht draußen war kalt.",
};
const char* const kFrench[] = {
    "Le vieil homme marchait chaque matin le long de la rivière. Il aimait regarder les "
    "bateaux et les oiseaux qui vivaient près de l'eau. Quand il faisait beau, sa fille "
    "venait avec lui et ils parlaient de la ville, du marché et des gens qu'ils "
    "connaissaient.",
    "Le soir, la famille restait ensemble dans la cuisine. Les enfants racontaient des "
    "histoires de l'école, et le père écoutait pendant qu'il préparait le dîner. Personne "
    "ne voulait se coucher tôt, parce que la maison était chaude et la nuit dehors froide.",
};

// Each test gets a folder of its own, in which sample folders, class files and files to classify
// lie side by side. Learn walks only the sample folders it is given, so the class files in the
// root never become samples themselves.
class Classification : public ::testing::Test
{
protected:
    // Also called by hand in the middle of a test, so it has to work a second time on the same
    // fixture object. The runner with its registry and filters lives on, and only the folder is
    // new.
    void SetUp() override
    {
        m_folder = std::make_unique<TempFolder>("kestrin_cls_");
        m_root = m_folder->Root();
        m_registry.RegisterFactory(u"*?folder", &m_folders);
        m_filters.RegisterExtension(u"*", GetFilterBits());
    }
    // Destroying the TempFolder deletes the folder from disk. The one made by the next SetUp has
    // the same path, since it is named after the running test.
    void TearDown() override { m_folder.reset(); }

    WString Path(const std::string& rel) { return m_folder->Path(rel); }
    void Put(const std::string& rel, const std::string& content) { m_folder->Put(rel, content); }
    // N is deduced from the array, so the texts must be passed as a real array and not as a
    // pointer. Two texts for "en" give "en/0.txt" and "en/1.txt".
    template <size_t N> void Samples(const std::string& folder, const char* const (&texts)[N])
    {
        ASSERT_TRUE(MakeFolder(m_root + folder));
        for (size_t i = 0; i < N; ++i)
            Put(folder + "/" + std::to_string(i) + ".txt", texts[i]);
    }

    // The classifier job: one ClassProcessor over the sample folders.
    bool Learn(const std::vector<std::string>& folders, const std::string& clsFile, uint32_t kind)
    {
        // A new processor for every call, so that no counts carry over from one class to the next.
        // The kind, folder and file name are all set before the walk begins.
        ClassProcessor processor;
        processor.SetIndexKind(kind);
        processor.SetFolder(Utf8ToWide(m_root));
        processor.SetFileName(Utf8ToWide(clsFile));
        // The processor itself says what block size the tree needs, so it is asked only after it
        // has been set up.
        std::unique_ptr<Index2FileBase> tree(CreateIndex2File(uint8_t(processor.GetBlockSize())));
        std::vector<WString> paths;
        for (const auto& f : folders)
            paths.push_back(Path(f));
        m_runner.Walk(paths, processor, tree.get());
        // Success is judged by whether the class file was written, not by the walk. The tests with
        // injected write faults depend on this answer being false.
        return processor.IsWritten();
    }

    // Makes one class file per language from that language's folder alone. A failed ASSERT leaves
    // only this helper, as it does in any function that is not the test body.
    void LearnLanguages(uint32_t kind)
    {
        Samples("en", kEnglish);
        Samples("de", kGerman);
        Samples("fr", kFrench);
        ASSERT_TRUE(Learn({"en"}, "english.cls", kind));
        ASSERT_TRUE(Learn({"de"}, "german.cls", kind));
        ASSERT_TRUE(Learn({"fr"}, "french.cls", kind));
    }

    // Answers the name of the winning class, or "*" when no class fits. The name has the form
    // under which the class was loaded, either a title or a whole path.
    std::string Classify(Classifier& c, const std::string& rel)
    {
        WString name;
        c.Classify(name, Path(rel));
        return WideToUtf8(name);
    }

    // Held by pointer so that TearDown can delete the folder and SetUp can make a new one within
    // one test.
    std::unique_ptr<TempFolder> m_folder;
    std::string m_root;
    // The registry is given this object's address. Declared before m_runner, it is destroyed after
    // it, and the pointer stays valid for the runner's whole life.
    ResourceEnumFolderFactory m_folders;
    WalkRunner m_runner;
    // Shorthands for parts of m_runner, which has to be declared above them because members are
    // initialised in order of declaration.
    ResourceEnumAbstractFactory& m_registry = m_runner.m_registry;
    FiltersManager& m_filters = m_runner.m_filters;
};

// New sentences made of the samples' words.
struct Probe
{
    const char* text;
    // The class file's title without ".cls", which is the name AddClassFile gives a class.
    const char* expected;
};
// Other tests pick probes by index: 0 must stay an English sentence and 2 a German one.
const Probe kProbes[] = {
    {"The children walked along the river with their father.", "english"},
    {"He liked the water and the boats every morning.", "english"},
    {"Die Kinder sprachen über die Stadt und den Markt.", "german"},
    {"Der Vater ging jeden Morgen am Wasser entlang.", "german"},
    {"Le père marchait le long de la rivière chaque matin.", "french"},
    {"Les enfants racontaient des histoires de la ville.", "french"},
};
} // namespace

TEST_F(Classification, LearnThenClassifyRoundTrip)
{
    for (uint32_t kind : {2u, 3u})
    {
        SCOPED_TRACE(kind);
        LearnLanguages(kind);
        for (size_t i = 0; i < std::size(kProbes); ++i)
            Put("probe" + std::to_string(i) + ".txt", kProbes[i].text);
        Put("empty.txt", "");
        Put("strange.txt", "Xqzvkj wxqpfz");

        Classifier classifier;
        // No class loaded: every file is "*".
        EXPECT_EQ(Classify(classifier, "probe0.txt"), "*");
        for (const char* cls : {"english.cls", "german.cls", "french.cls"})
            ASSERT_TRUE(classifier.GetClassesInfo().AddClassFile(Path(cls)));
        // Nothing told the classifier the kind; it comes out of the class file.
        EXPECT_EQ(classifier.GetClassesInfo().m_vecClassType[0], kind);
        for (size_t i = 0; i < std::size(kProbes); ++i)
            EXPECT_EQ(Classify(classifier, "probe" + std::to_string(i) + ".txt"),
                      kProbes[i].expected)
                << kProbes[i].text;
        // A sample classifies as its own class, also when asked again.
        EXPECT_EQ(Classify(classifier, "de/1.txt"), "german");
        EXPECT_EQ(Classify(classifier, "de/1.txt"), "german");
        // No n-gram at all, n-grams no class has, a file that is not there.
        EXPECT_EQ(Classify(classifier, "empty.txt"), "*");
        EXPECT_EQ(Classify(classifier, "strange.txt"), "*");
        EXPECT_EQ(Classify(classifier, "missing.txt"), "*");
        // Empties the folder between the two kinds, so the second round cannot pick up class files
        // of the first. The calls stay paired, because the framework's own TearDown follows the
        // last SetUp.
        TearDown();
        SetUp();
    }
}

TEST_F(Classification, ClassesOfTwoKindsCountTheFileOncePerKind)
{
    Samples("en", kEnglish);
    Samples("de", kGerman);
    ASSERT_TRUE(Learn({"en"}, "english.cls", 2));
    ASSERT_TRUE(Learn({"de"}, "german.cls", 3));
    Put("probe.txt", kProbes[2].text);
    Classifier classifier;
    // LoadClassFiles names classes by their whole path, unlike AddClassFile, so the winner below
    // is expected as the root plus "german.cls".
    classifier.GetClassesInfo().LoadClassFiles({Path("english.cls"), Path("german.cls")});
    WString name;
    classifier.Classify(name, Path("probe.txt"));
    EXPECT_EQ(WideToUtf8(name), m_root + "german.cls");
    // Both kinds are cached, each counted once for this classification.
    ResourceIdxInfoI* pairs = classifier.CountFile(Path("probe.txt"), 2);
    ResourceIdxInfoI* triples = classifier.CountFile(Path("probe.txt"), 3);
    ASSERT_NE(pairs, nullptr);
    ASSERT_NE(triples, nullptr);
    EXPECT_NE(pairs, triples);
    EXPECT_GT(pairs->GetCounter()->GetSymbols(), 0u);
    // A cached kind is not counted again until the next classification.
    EXPECT_EQ(classifier.CountFile(Path("empty-or-not.txt"), 2), pairs);
    EXPECT_GT(pairs->GetCounter()->GetSymbols(), 0u);
}

TEST_F(Classification, ClassNamesIdsAndTheClassTable)
{
    LearnLanguages(3);
    ClassesInfo info;
    // Names are the paths; the unreadable second file leaves a gap in the ids.
    info.LoadClassFiles({Path("english.cls"), Path("nothing.cls"), Path("french.cls")});
    ASSERT_EQ(info.GetClassCount(), 2u);
    EXPECT_EQ(info.m_vecClass[1], Path("french.cls"));
    // An id is the position in the list that was passed in, not the index in m_vecClass. English
    // has 0, the unreadable file uses up 1, and French has id 2 though it stands at index 1.
    EXPECT_EQ(info.m_mapClass.at(Path("french.cls")), 2u);
    EXPECT_EQ(info.m_mapClass.at(Path("english.cls")), 0u);

    // Saved, every id names a class of the table; loaded, the set is the same.
    MemoryOutStream out;
    ASSERT_TRUE(info.Save(out));
    ClassesInfo loaded;
    MemoryInStream in(out.GetData());
    ASSERT_TRUE(loaded.Load(in));
    EXPECT_EQ(loaded.m_vecClass, info.m_vecClass);
    EXPECT_EQ(loaded.m_vecClassType, info.m_vecClassType);
    EXPECT_EQ(loaded.m_mapClass.at(Path("english.cls")), 0u);
    // Loading numbers the classes without gaps, so French goes from id 2 to id 1.
    EXPECT_EQ(loaded.m_mapClass.at(Path("french.cls")), 1u);
    for (size_t i = 0; i < 2; ++i)
    {
        SCounterI* a = info.m_vecClassInfo[i]->GetCounter();
        SCounterI* b = loaded.m_vecClassInfo[i]->GetCounter();
        EXPECT_EQ(a->GetSymbols(), b->GetSymbols());
        // The loop below visits only the symbols of the first counter. Equal numbers of entries
        // rule out that the second one holds extra symbols the loop would miss.
        EXPECT_EQ(a->GetNonZeros(), b->GetNonZeros());
        for (SCounterIteratorI* it = a->GetIterator(); it->IsValid(); it->Next())
            ASSERT_EQ(b->GetCount(it->GetSymbol()), it->GetCount());
    }
    MemoryOutStream again;
    // The ids differ between the two sets by now, yet the bytes must be equal, so the gap may
    // leave no trace in a saved table.
    ASSERT_TRUE(loaded.Save(again));
    EXPECT_EQ(again.GetData(), out.GetData());

    // AddClassFile names a class by the file's title.
    ClassesInfo titled;
    ASSERT_TRUE(titled.AddClassFile(Path("german.cls")));
    ASSERT_TRUE(titled.AddClassFile(Path("english.cls")));
    EXPECT_EQ(titled.m_vecClass[0], u"german");
    EXPECT_EQ(titled.m_mapClass.at(u"english"), 1u);
    // A refused file must also leave the set as it was, with the two classes added before it.
    EXPECT_FALSE(titled.AddClassFile(Path("nothing.cls")));
    EXPECT_EQ(titled.GetClassCount(), 2u);
}

// Class files of every counter kind load, join a class table and come back
// from it; the 4-gram kind keeps no counts, so its file is the kind alone
// and a file classified against it alone is "*".
TEST_F(Classification, ClassFilesOfEveryKindLoadAndSave)
{
    Samples("en", kEnglish);
    Put("probe.txt", kProbes[0].text);
    // These are all the accepted kinds; 0 and 6, just outside the range, are refused in the test
    // of damaged class files.
    for (uint8_t kind = 1; kind <= 5; ++kind)
    {
        SCOPED_TRACE(int(kind));
        const std::string file = "kind" + std::to_string(kind) + ".cls";
        ASSERT_TRUE(Learn({"en"}, file, kind));
        Classifier classifier;
        ClassesInfo& info = classifier.GetClassesInfo();
        ASSERT_TRUE(info.AddClassFile(Path(file)));
        // The same file was added just before. A count of 1 afterwards shows that LoadClassFiles
        // replaces the set instead of adding to it.
        info.LoadClassFiles({Path(file)});
        ASSERT_EQ(info.GetClassCount(), 1u);
        EXPECT_EQ(info.m_vecClassType[0], kind);
        MemoryOutStream out;
        ASSERT_TRUE(info.Save(out));
        ClassesInfo loaded;
        MemoryInStream in(out.GetData());
        ASSERT_TRUE(loaded.Load(in));
        EXPECT_EQ(loaded.m_vecClassType, info.m_vecClassType);
        MemoryOutStream again;
        ASSERT_TRUE(loaded.Save(again));
        EXPECT_EQ(again.GetData(), out.GetData());
        if (kind == 4)
        {
            EXPECT_EQ(Classify(classifier, "probe.txt"), "*");
            EXPECT_EQ(std::filesystem::file_size(m_root + file), 1u);
        }
    }
}

TEST_F(Classification, DamagedClassFilesAreSkippedWithAMessage)
{
    Samples("en", kEnglish);
    ASSERT_TRUE(Learn({"en"}, "english.cls", 2));
    std::vector<uint8_t> good;
    {
        FileHandle fd(OpenFileForRead(m_root + "english.cls"));
        // Room for 1 MiB, cut down afterwards to the number of bytes really read.
        good.resize(1 << 20);
        good.resize(size_t(ReadAt(fd.Get(), good.data(), good.size(), 0)));
    }
    // The changes below need this length: resize(12) has to shorten the file, not pad it with
    // zeros, and bytes 1 to 4 must exist.
    ASSERT_GT(good.size(), 12u);
    // Works on a copy of the good file, so each case carries exactly one kind of damage. The
    // result is a string because that is what Put takes.
    auto variant = [&](auto change)
    {
        std::vector<uint8_t> bytes = good;
        change(bytes);
        return std::string(bytes.begin(), bytes.end());
    };
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    // Byte 0 is the kind, and bytes 1 to 4 are the number of entries, here raised to 0xFFFFFFFF.
    // Setting the top bit of the last byte marks its varint as continued, so the reader wants
    // another byte where the file ends.
    const Case cases[] = {
        {"empty file", ""},
        {"kind 0", variant([](auto& b) { b[0] = 0; })},
        {"kind 6", variant([](auto& b) { b[0] = 6; })},
        {"cut in the symbols", variant([](auto& b) { b.resize(12); })},
        {"cut in the counts", variant([](auto& b) { b.pop_back(); })},
        {"entries past the end", variant([](auto& b) { b[1] = b[2] = b[3] = b[4] = 0xFF; })},
        {"a varint that never ends", variant([](auto& b) { b.back() |= 0x80; })},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Put("bad.cls", c.bytes);
        // Has to exist before the files are loaded, since the messages looked through below are
        // those it collected.
        AssertCatcher log;
        ClassesInfo info;
        info.LoadClassFiles({Path("bad.cls"), Path("english.cls")});
        EXPECT_EQ(info.GetClassCount(), 1u);
        EXPECT_EQ(info.m_mapClass.count(Path("bad.cls")), 0u);
        // The damaged file stands first and uses up id 0, so the good one after it still loads and
        // gets id 1.
        EXPECT_EQ(info.m_mapClass.at(Path("english.cls")), 1u);
        EXPECT_FALSE(info.AddClassFile(Path("bad.cls")));
        bool told = false;
        for (const auto& line : log.m_lines)
            told = told || line.find("bad.cls") != std::string::npos;
        EXPECT_TRUE(told);
    }
}

TEST_F(Classification, DamagedClassTablesAreRefused)
{
    LearnLanguages(2);
    ClassesInfo info;
    info.LoadClassFiles({Path("english.cls"), Path("german.cls")});
    MemoryOutStream out;
    ASSERT_TRUE(info.Save(out));
    const std::vector<uint8_t>& table = out.GetData();

    // Every cut is refused cleanly and leaves an empty set.
    for (size_t cut = 0; cut < table.size(); cut += (cut < 200 ? 1 : 97))
    {
        // The first 200 lengths are tried one by one, where the count, name and kind of the first
        // class lie; after that every 97th is enough, as in 200, 297, 394. The full length is left
        // out because it loads.
        ClassesInfo loaded;
        MemoryInStream in(table.data(), cut);
        ASSERT_FALSE(loaded.Load(in)) << cut;
        EXPECT_EQ(loaded.GetClassCount(), 0u);
        EXPECT_EQ(loaded.m_vecClassInfo.size(), 0u);
    }

    struct Case
    {
        const char* name;
        size_t offset;
        std::vector<uint8_t> bytes;
    };
    const size_t firstName = 4;
    // The table starts with a class count of 4 bytes. Each name is a length of 4 bytes followed by
    // 2 bytes per character, and the kind comes next. A path of 30 characters puts the first kind
    // at 4 + 4 + 60 = 68.
    const size_t firstKind = firstName + 4 + 2 * info.m_vecClass[0].size();
    // Numbers are stored with the low byte first: FF FF FF 7F is 2147483647 classes, and 00 00 01
    // 00 is a length of 65536.
    const Case cases[] = {
        {"huge class count", 0, {0xFF, 0xFF, 0xFF, 0x7F}},
        {"name of 65536 characters", firstName, {0x00, 0x00, 0x01, 0x00}},
        {"kind 9", firstKind, {9}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = table;
        // Overwrites in place and keeps the table's size, so the load must fail because of the
        // value and not because of missing bytes.
        std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + long(c.offset));
        ClassesInfo loaded;
        MemoryInStream in(bytes);
        EXPECT_FALSE(loaded.Load(in));
        EXPECT_EQ(loaded.GetClassCount(), 0u);
    }
}

TEST_F(Classification, AFailedRelearnKeepsTheOldClassFile)
{
    Samples("en", kEnglish);
    Samples("de", kGerman);
    ASSERT_TRUE(Learn({"en"}, "lang.cls", 3));
    const auto read = [&]
    {
        std::ifstream in(m_root + "lang.cls", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string before = read();
    ASSERT_FALSE(before.empty());
    // One fault strikes while the new content is written, the other when the finished file is to
    // take the old one's name. The old file has to survive both.
    for (FileOp op : {FileOp::Write, FileOp::Rename})
    {
        SCOPED_TRACE(FileOpName(op));
        // Only the operation under test gets an error. The fault is set after the samples are on
        // disk, because it would hit their writing too, and it ends with each round of the loop.
        ScopedFileFault fault([op](FileOp o, std::string_view) { return o == op ? ENOSPC : 0; });
        EXPECT_FALSE(Learn({"de"}, "lang.cls", 3));
    }
    EXPECT_EQ(read(), before);
    // Nothing but the samples and the class file is left in the folder.
    std::set<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(m_root))
        names.insert(item.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"de", "en", "lang.cls"}));
}

TEST_F(Classification, ReadsFilesThroughTheSharedFilters)
{
    // The process-wide registry as start-up fills it; the find dialog may
    // have left it in "<none>" mode, which must not make files unreadable.
    FiltersManager* shared = GetFiltersManager();
    shared->RegisterExtension(u"*", GetFilterBits());
    shared->RegisterExtension(u"html", GetFilterHtml());
    shared->AddFilter(GetFilterNone());
    shared->m_nMode = FiltersManager::ModeNone;

    Samples("en", kEnglish);
    ASSERT_TRUE(Learn({"en"}, "english.cls", 3));
    // Tag names full of triples no class has: read as text, only the words
    // between the tags count.
    Put("page.html", "<xqzvw><jkqzx class=\"qqq\">The children walked along the river "
                     "with their father.</jkqzx></xqzvw>");
    // A ".txt" file falls under "*", so its tags are read as text. Their triples are unknown to
    // the only class, and the answer is "*" despite the English words between them.
    Put("page.txt", "<xqzvw>The children walked along the river.</xqzvw>");
    Classifier classifier;
    ASSERT_TRUE(classifier.GetClassesInfo().AddClassFile(Path("english.cls")));
    EXPECT_EQ(Classify(classifier, "page.html"), "english");
    EXPECT_EQ(Classify(classifier, "page.txt"), "*");
    std::vector<FilterI*> held;
    classifier.GetFiltersManager().GetFilters(held);
    EXPECT_EQ(held.size(), 3u);
    EXPECT_EQ(shared->m_nMode, FiltersManager::ModeNone);
}

// A class is scored with the search's arithmetic: a class whose total is
// below the file's count of an n-gram (or equal to it) has a base at or
// below 0, which makes its score 0, the best there is, and reports the lost
// precision. The competitor's small positive score ((4 / 3 - 1) to the 4th)
// would win over any positive score the base could have given.
TEST_F(Classification, ABaseAtOrBelowZeroScoresZero)
{
    struct Case
    {
        const char* what;
        const char* sample; // pairs "ab": the class total and count of the n-gram
    };
    // The probe holds the pair 3 times. A class total of 2 gives the base 2 / 3 - 1 = -1/3, and a
    // total of 3 gives 3 / 3 - 1 = 0. The competitor's total of 4 gives 1/3, hence its score of
    // 1/81, about 0.012.
    const Case cases[] = {{"negative base", "ab ab"}, {"zero base", "ab ab ab"}};
    const char* const competitor[] = {"ab ab ab ab"};
    Samples("close", competitor);
    ASSERT_TRUE(Learn({"close"}, "close.cls", 2));
    Put("probe.txt", "ab ab ab");
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].what);
        const std::string folder = "low" + std::to_string(i);
        // Samples takes an array, so the single text is wrapped in one.
        const char* const sample[] = {cases[i].sample};
        Samples(folder, sample);
        ASSERT_TRUE(Learn({folder}, folder + ".cls", 2));
        Classifier classifier;
        ASSERT_TRUE(classifier.GetClassesInfo().AddClassFile(Path("close.cls")));
        ASSERT_TRUE(classifier.GetClassesInfo().AddClassFile(Path(folder + ".cls")));
        // Created after both classes are loaded, so what it sees comes from the classification
        // alone.
        AssertCatcher asserts;
        EXPECT_EQ(Classify(classifier, "probe.txt"), folder);
        EXPECT_TRUE(asserts.Saw("cdNegLBound >= dTmp || dTmp >= cdLBound"));
    }
}
