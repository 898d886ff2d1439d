// The NTFS volume spider over real images: the tree it records against
// ntfsls, the bytes it delivers against ntfscat, the order of delivery, the
// start paths it finds or not, the file filter, the stop, a read-only FUSE
// mount of the same image, and damaged images.
#include "sources/ntfs/NtfsVolume.h"

#include "kestrin/filters/FilterI.h"
#include "kestrin/filters/FilterNone.h"
#include "kestrin/tree/Index2File.h"
#include "kestrin/walk/ResourceEnumFile.h"
#include "kestrin/walk/ResourceEnumFolder.h"
#include "kestrin/walk/WalkRunner.h"
#include "platform/Utf8.h"
#include "sources/ntfs/DataStreamNtfs.h"
#include "sources/ntfs/NtfsRecords.h"
#include "tests/kestrin/AssertCatcher.h"
#include "tests/kestrin/RecordingProcessor.h"
#include "tests/sources/ntfs/NtfsTestImages.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

using namespace Ntfs;

namespace
{
// Hands the processor the stream's bytes as they are.
class RawFilter : public FilterI
{
public:
    explicit RawFilter(bool prototype = true) : FilterI(prototype) {}
    void GetName(WString& name) const override { name = u"Raw Test Filter"; }
    FilterI* Clone() const override { return new RawFilter(false); }
    uint32_t Convert(BYTE*, uint32_t length) override { return length; }
};

RawFilter& GetRawFilter()
{
    static RawFilter filter;
    return filter;
}

// What the processor was handed for one resource.
struct Item
{
    std::string path;     // the tree's path below the volume
    std::string fullName; // the stream's full name
    std::string data;
    DWORD attributes = 0;
    bool fromDisk = false; // read in the content phase
    uint64_t lowestLcn = UINT64_MAX;
};

class VolumeRecorder : public RecordingProcessor
{
public:
    bool NeedsContent() override { return m_bContent; }
    bool WritesIndex() override { return m_bWritesIndex; }
    void SetDataStream(DataStreamI* stream) override
    {
        RecordingProcessor::SetDataStream(stream);
        m_full = stream ? WideToUtf8(stream->GetFullName()) : std::string();
        m_lcn = UINT64_MAX;
        m_fromDisk = false;
        if (auto* ntfs = dynamic_cast<DataStreamNtfs*>(stream))
        {
            m_fromDisk = true;
            for (uint32_t r = 0; r < ntfs->m_nRuns; ++r)
                if (ntfs->m_pOffset[r] != kHoleLcn)
                    m_lcn = std::min(m_lcn, ntfs->m_pOffset[r]);
        }
    }
    bool ResourceDone(uint32_t first, uint32_t last, bool before) override
    {
        RecordingProcessor::ResourceDone(first, last, before);
        m_extra.push_back({m_full, m_fromDisk, m_lcn});
        if (m_pStop)
            m_pStop->RequestStop();
        return true;
    }

    struct Extra
    {
        std::string fullName;
        bool fromDisk;
        uint64_t lcn;
    };
    bool m_bContent = true;
    bool m_bWritesIndex = false;
    IStopEnum* m_pStop = nullptr;
    std::vector<Extra> m_extra;

private:
    std::string m_full;
    bool m_fromDisk = false;
    uint64_t m_lcn = UINT64_MAX;
};

struct WalkResult
{
    bool ok = false;
    std::vector<Item> items;
    // Processing numbers the spider gave.
    uint32_t numbers = 0;
    uint64_t mftRecords = 0;
    std::vector<std::string> reports;
    bool remapPending = false;
};

struct WalkOptions
{
    int32_t depth = -1;
    bool content = true;
    bool stopAtFirst = false;
    bool writesIndex = false;
    std::string mask; // file criteria: the name mask, when given
};

// Runs the NTFS spider over the paths (below `volume`) as a job would.
WalkResult WalkVolume(const std::string& volume, const std::vector<std::string>& paths,
                      const WalkOptions& options = WalkOptions())
{
    WalkRunner runner;
    runner.m_filters.RegisterExtension(u"*", &GetRawFilter());
    runner.m_filters.AddFilter(GetFilterNone()->Clone());
    if (!options.mask.empty())
    {
        CFileFilterInfo criteria;
        criteria.m_strMask = Utf8ToWide(options.mask);
        runner.SetFileCriteria(criteria);
    }
    std::vector<WString> starts;
    for (const std::string& p : paths)
        starts.push_back(Utf8ToWide(p));
    NtfsVolume spider(&runner.m_params);
    spider.SetStartPaths(starts);
    std::unique_ptr<Index2FileBase> tree(CreateIndex2File(1));
    VolumeRecorder recorder;
    recorder.m_bContent = options.content;
    recorder.m_bWritesIndex = options.writesIndex;
    if (options.stopAtFirst)
        recorder.m_pStop = runner.GetStopEnum();
    AssertCatcher asserts;
    WalkResult result;
    result.ok = runner.RunSpider(spider, recorder, tree.get(), 0, options.depth);
    result.numbers = spider.m_nProcessNum - spider.m_nProcessNumStart;
    result.mftRecords = spider.m_mft.GetRecordCount();
    result.reports = asserts.m_lines;
    result.remapPending = tree->HasRemap();
    for (size_t i = 0; i < recorder.m_done.size(); ++i)
    {
        const auto& done = recorder.m_done[i];
        Item item;
        const std::string path = WideToUtf8(tree->GetResourcePath(done.record));
        item.path = path.compare(0, volume.size(), volume) == 0 ? path.substr(volume.size()) : path;
        item.fullName = recorder.m_extra[i].fullName;
        item.data = done.data;
        item.attributes = done.attributes;
        item.fromDisk = recorder.m_extra[i].fromDisk;
        item.lowestLcn = recorder.m_extra[i].lcn;
        result.items.push_back(std::move(item));
    }
    return result;
}

std::multiset<std::string> PathsOf(const WalkResult& r, bool streams)
{
    std::multiset<std::string> paths;
    for (const Item& item : r.items)
        if (((item.attributes & FILE_ATTRIBUTE_STREAM_ITEM) != 0) == streams)
            paths.insert(item.path);
    return paths;
}

// Every path below the root that `ntfsls -R -a` lists ("." and ".." left
// out), as "/dir/name".
std::multiset<std::string> NtfsLsPaths(const std::string& image)
{
    std::string text;
    EXPECT_EQ(RunProgram({"ntfsls", "-R", "-a", image}, std::string(), &text), 0);
    std::multiset<std::string> paths;
    std::istringstream lines(text);
    std::string line, folder = "/";
    while (std::getline(lines, line))
    {
        if (line.empty())
            continue;
        if (line[0] == '/' && line.back() == ':')
        {
            folder = line.substr(0, line.size() - 1);
            continue;
        }
        if (line == "." || line == "..")
            continue;
        paths.insert((folder == "/" ? std::string() : folder) + "/" + line);
    }
    return paths;
}

const Item* Find(const WalkResult& r, const std::string& path)
{
    for (const Item& item : r.items)
        if (item.path == path)
            return &item;
    return nullptr;
}

size_t Count(const WalkResult& r, const std::string& path)
{
    return size_t(std::count_if(r.items.begin(), r.items.end(),
                                [&](const Item& item) { return item.path == path; }));
}

// The streams the standard image holds; their bytes are checked against
// ntfscat (the 320 small files and the empty $MFT breakers are left out).
struct ContentCase
{
    const char* path;
    const char* stream;
};
const ContentCase kContents[] = {
    {"/docs/a.txt", ""},
    {"/docs/a.txt", "alt"},
    {"/docs/a.txt", "tiny"},
    {"/docs/small.txt", ""},
    {"/docs/sub/deep.bin", ""},
    {"/sparse.bin", ""},
    {"/i1", ""},
    {"/i2", ""},
    {"/frag.bin", ""},
    {"/longfrag.bin", ""},
    {"/holefirst.bin", ""},
    {"/comp.txt", ""},
    {"/holes.txt", ""},
    {"/empty", ""},
    {"/big/f00007", ""},
};

std::string ItemPath(const ContentCase& c)
{
    return std::string(c.path) + (*c.stream ? std::string("/") + c.stream : std::string());
}

TEST(NtfsVolumeTest, RecordsTheTreeNtfslsListsInBothModes)
{
    for (const NtfsVariant& v : NtfsVariants())
    {
        SCOPED_TRACE(v.Name());
        const std::string& image = StandardNtfsImage(v);
        ASSERT_FALSE(image.empty());
        const auto expected = NtfsLsPaths(image);
        ASSERT_GT(expected.size(), 340u);
        const std::multiset<std::string> streams = {"/docs/a.txt/alt", "/docs/a.txt/tiny"};
        for (int32_t depth : {-1, 1000})
        {
            SCOPED_TRACE(depth == -1 ? "whole volume" : "folders");
            WalkOptions options;
            options.depth = depth;
            options.content = false;
            const WalkResult r = WalkVolume(image, {image}, options);
            EXPECT_TRUE(r.ok);
            EXPECT_EQ(PathsOf(r, false), expected);
            EXPECT_EQ(PathsOf(r, true), streams);
            EXPECT_TRUE(r.reports.empty()) << r.reports[0];
            const Item* alt = Find(r, "/docs/a.txt/alt");
            ASSERT_TRUE(alt);
            EXPECT_EQ(alt->fullName, image + "/docs/a.txt:alt");
            // Every record takes one number, and so does each stream.
            if (depth == -1)
            {
                EXPECT_EQ(r.numbers, r.mftRecords + streams.size());
            }
        }
    }
}

TEST(NtfsVolumeTest, DeliversNtfscatBytesResidentFirstThenInDiskOrder)
{
    for (const NtfsVariant& v : NtfsVariants())
    {
        SCOPED_TRACE(v.Name());
        const std::string& image = StandardNtfsImage(v);
        ASSERT_FALSE(image.empty());
        for (int32_t depth : {-1, 1000})
        {
            SCOPED_TRACE(depth == -1 ? "whole volume" : "folders");
            WalkOptions options;
            options.depth = depth;
            const WalkResult r = WalkVolume(image, {image}, options);
            ASSERT_TRUE(r.ok);
            // With 4 KiB records /longfrag.bin's runs fit in one record: a
            // run list that long is reported, and read.
            for (const std::string& line : r.reports)
                EXPECT_NE(line.find("pSerList - pSerListSave <= 1024"), std::string::npos) << line;
            for (const ContentCase& c : kContents)
            {
                if (!v.HasCompression() && std::string(c.path).find("/comp") == 0)
                    continue;
                if (!v.HasCompression() && std::string(c.path) == "/holes.txt")
                    continue;
                const std::string path = ItemPath(c);
                SCOPED_TRACE(path);
                // Each stream once, a file continued in extension records
                // included.
                ASSERT_EQ(Count(r, path), 1u);
                const Item& item = *Find(r, path);
                EXPECT_TRUE(item.data == NtfsCat(image, c.path, c.stream)) << item.data.size();
                EXPECT_EQ((item.attributes & FILE_ATTRIBUTE_STREAM_ITEM) != 0, *c.stream != 0);
                EXPECT_EQ(item.fullName, image + c.path + (*c.stream ? ":" : "") + c.stream);
            }
            // The walk's deliveries (folders, names, resident data) come
            // first, then the content phase in the order of the lowest LCN.
            size_t firstFromDisk = r.items.size();
            for (size_t i = 0; i < r.items.size(); ++i)
                if (r.items[i].fromDisk)
                {
                    firstFromDisk = i;
                    break;
                }
            ASSERT_LT(firstFromDisk, r.items.size());
            for (size_t i = firstFromDisk; i < r.items.size(); ++i)
            {
                EXPECT_TRUE(r.items[i].fromDisk) << r.items[i].path;
                if (i > firstFromDisk)
                {
                    EXPECT_LE(r.items[i - 1].lowestLcn, r.items[i].lowestLcn) << r.items[i].path;
                }
            }
            EXPECT_FALSE(Find(r, "/docs/small.txt")->fromDisk);
            EXPECT_TRUE(Find(r, "/docs/sub/deep.bin")->fromDisk);
        }
    }
}

// An image with a file that has a DOS name beside its long one, and
// folders and files below $Extend.
const std::string& NamesImage()
{
    static const std::string image = []
    {
        const std::string path = ::testing::TempDir() + "names.img";
        const bool ok = MakeNtfsImage(path, NtfsVariant(),
                                      "dir /docs\n"
                                      "file /docs/LongFileName.text 3000 1\n"
                                      "dosname /docs/LongFileName.text LONGFI~1.TEX\n"
                                      "file /docs/note.txt 30 2\n"
                                      "dir /$Extend/inext\n"
                                      "file /$Extend/inext/x.txt 10 2\n"
                                      "file /$Extend/y.txt 10 3\n",
                                      uint64_t(16) << 20);
        EXPECT_TRUE(ok);
        return ok ? path : std::string();
    }();
    return image;
}

TEST(NtfsVolumeTest, NamesAndSystemFolders)
{
    const std::string& image = NamesImage();
    ASSERT_FALSE(image.empty());
    // Whole volume: one entry under the long name; a folder below $Extend
    // appears under the root with its files; a file right below $Extend
    // takes a number and is not delivered.
    WalkResult r = WalkVolume(image, {image});
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(PathsOf(r, false),
              (std::multiset<std::string>{"/docs", "/docs/LongFileName.text", "/docs/note.txt",
                                          "/inext", "/inext/x.txt"}));
    EXPECT_EQ(r.numbers, r.mftRecords);
    EXPECT_TRUE(r.reports.empty()) << r.reports[0];
    // Folders: the root's "." and the volume's own files are no children.
    WalkOptions folders;
    folders.depth = 1;
    r = WalkVolume(image, {image}, folders);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(PathsOf(r, false), (std::multiset<std::string>{"/docs"}));
    EXPECT_TRUE(r.reports.empty()) << r.reports[0];
    folders.depth = 0;
    r = WalkVolume(image, {image}, folders);
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.items.empty());
    EXPECT_EQ(r.numbers, 1u);
    // A start path of either case finds the folder, the long name the file.
    r = WalkVolume(image, {image + "/DOCS/"});
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(PathsOf(r, false),
              (std::multiset<std::string>{"/DOCS/LongFileName.text", "/DOCS/note.txt"}));
}

TEST(NtfsVolumeTest, StartPaths)
{
    const std::string& image = StandardNtfsImage(NtfsVariant());
    ASSERT_FALSE(image.empty());
    struct Case
    {
        std::vector<std::string> paths;
        bool ok;
        size_t items;
        uint32_t numbers;
    } cases[] = {
        // Through a file: not found.
        {{image + "/docs/a.txt/x"}, false, 0, 0},
        // Ending in a file: a record and a number, nothing delivered.
        {{image + "/docs/a.txt"}, true, 0, 1},
        // The first of two is missing: nothing is walked.
        {{image + "/nothere", image + "/docs"}, false, 0, 0},
        // Two folders.
        {{image + "/docs/sub", image + "/big"}, true, 321, 323},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.paths[0]);
        const WalkResult r = WalkVolume(image, c.paths);
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(r.items.size(), c.items);
        EXPECT_EQ(r.numbers, c.numbers);
    }
}

TEST(NtfsVolumeTest, FilterNoContentAndStop)
{
    const std::string& image = StandardNtfsImage(NtfsVariant());
    ASSERT_FALSE(image.empty());
    // Rejected files (and streams) take a number and reach no processor.
    WalkOptions txt;
    txt.mask = "*.txt";
    WalkResult r = WalkVolume(image, {image}, txt);
    EXPECT_TRUE(r.ok);
    for (const Item& item : r.items)
        EXPECT_TRUE((item.attributes & 0x10000000) ||
                    item.path.compare(item.path.size() - 4, 4, ".txt") == 0)
            << item.path;
    EXPECT_TRUE(Find(r, "/docs/a.txt") && !Find(r, "/docs/a.txt/alt") && !Find(r, "/frag.bin"));
    EXPECT_EQ(r.numbers, r.mftRecords);

    // Names only: nothing is read from the disk, the walk delivers all.
    WalkOptions names;
    names.content = false;
    r = WalkVolume(image, {image}, names);
    EXPECT_TRUE(r.ok);
    for (const Item& item : r.items)
    {
        EXPECT_FALSE(item.fromDisk) << item.path;
        EXPECT_TRUE(item.data.empty()) << item.path;
    }
    EXPECT_GT(r.items.size(), 340u);

    // A stop ends the run: false, no content phase, no remap.
    for (int32_t depth : {-1, 1000})
    {
        WalkOptions stop;
        stop.depth = depth;
        stop.stopAtFirst = true;
        stop.writesIndex = true;
        r = WalkVolume(image, {image}, stop);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.items.size(), 1u);
        EXPECT_TRUE(r.remapPending);
    }
    // Without the stop the remap is applied.
    WalkOptions index;
    index.writesIndex = true;
    r = WalkVolume(image, {image}, index);
    EXPECT_TRUE(r.ok);
    EXPECT_FALSE(r.remapPending);
}

TEST(NtfsVolumeTest, FactoryAcceptsPathsOnNtfsVolumes)
{
    const std::string& image = StandardNtfsImage(NtfsVariant());
    ASSERT_FALSE(image.empty());
    NtfsVolumeFactory factory;
    WString name;
    factory.GetName(name);
    EXPECT_EQ(name, u"NtfsVolumeFactory");
    EXPECT_EQ(factory.m_nPriority, 10);
    EXPECT_TRUE(factory.Accepts(Utf8ToWide(image)));
    EXPECT_TRUE(factory.Accepts(Utf8ToWide(image + "/docs/a.txt")));
    EXPECT_TRUE(factory.Accepts(Utf8ToWide(image + "/no/such/path")));
    EXPECT_FALSE(factory.Accepts(Utf8ToWide(::testing::TempDir())));
    EXPECT_FALSE(factory.Accepts(u"relative/v.img"));
    const std::string plain = ::testing::TempDir() + "plain.bin";
    std::ofstream(plain) << std::string(4096, 'x');
    EXPECT_FALSE(factory.Accepts(Utf8ToWide(plain + "/x")));

    NtfsPathParts parts;
    ASSERT_TRUE(SplitNtfsPath(Utf8ToWide(image + "/docs//sub/"), parts));
    EXPECT_EQ(parts.volume, Utf8ToWide(image));
    EXPECT_EQ(parts.driveName, Utf8ToWide(image));
    EXPECT_EQ(parts.components, (std::vector<WString>{u"docs", u"sub"}));

    factory.m_nPriority = 7;
    std::unique_ptr<SpiderProcessorFactory> clone(factory.Clone());
    EXPECT_EQ(clone->m_nPriority, 7);
    std::unique_ptr<SpiderProcessor> spider(factory.Create(nullptr));
    EXPECT_TRUE(dynamic_cast<NtfsVolume*>(spider.get()));

    // The worker's rule: the reader only for unlimited walks of a volume it
    // can read.
    SetWorkerNtfsPriority(factory, -1, {Utf8ToWide(image)});
    EXPECT_EQ(factory.m_nPriority, 10);
    SetWorkerNtfsPriority(factory, 3, {Utf8ToWide(image)});
    EXPECT_EQ(factory.m_nPriority, 0);
    EXPECT_TRUE(CanReadNtfsVolume(Utf8ToWide(image + "/docs")));
}

// A read-only ntfs-3g mount of an image, unmounted when it goes.
class FuseMount
{
public:
    explicit FuseMount(const std::string& image)
    {
        if (access("/dev/fuse", R_OK | W_OK) != 0)
        {
            m_why = "/dev/fuse cannot be used here";
            return;
        }
        m_point = ::testing::TempDir() + "mnt-" + std::to_string(getpid());
        std::filesystem::create_directories(m_point);
        if (RunProgram({"ntfs-3g", "-o", "ro", image, m_point}) != 0)
        {
            m_why = "ntfs-3g could not mount the image";
            m_point.clear();
        }
    }
    ~FuseMount()
    {
        if (!m_point.empty())
        {
            RunProgram({"umount", m_point});
            std::error_code ec;
            std::filesystem::remove(m_point, ec);
        }
    }
    const std::string& Point() const { return m_point; }
    const std::string& Why() const { return m_why; }

private:
    std::string m_point;
    std::string m_why;
};

TEST(NtfsVolumeTest, FuseMountWalksLikeTheImageAndTheGenericWalk)
{
    const std::string& image = StandardNtfsImage(NtfsVariant());
    ASSERT_FALSE(image.empty());
    // The oracles first: ntfs-3g's tools do not open a mounted image.
    const auto expected = NtfsLsPaths(image);
    const std::string deepBytes = NtfsCat(image, "/docs/sub/deep.bin");
    FuseMount mount(image);
    if (mount.Point().empty())
        GTEST_SKIP() << mount.Why();
    const std::string& point = mount.Point();
    const std::multiset<std::string> streams = {"/docs/a.txt/alt", "/docs/a.txt/tiny"};
    for (int32_t depth : {-1, 1000})
    {
        WalkOptions options;
        options.depth = depth;
        const WalkResult r = WalkVolume(point, {point}, options);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(PathsOf(r, false), expected);
        EXPECT_EQ(PathsOf(r, true), streams);
        const Item* deep = Find(r, "/docs/sub/deep.bin");
        ASSERT_TRUE(deep);
        EXPECT_TRUE(deep->data == deepBytes);
        EXPECT_EQ(deep->fullName, point + "/docs/sub/deep.bin");
    }
    // A folder of the mount.
    const WalkResult sub = WalkVolume(point, {point + "/docs/sub"});
    EXPECT_EQ(PathsOf(sub, false), (std::multiset<std::string>{"/docs/sub/deep.bin"}));

    // The generic walk of the mount lists the same.
    WalkRunner runner;
    ResourceEnumFolderFactory folders;
    ResourceEnumFileFactory files;
    runner.m_registry.RegisterFactory(u"*?folder", &folders);
    runner.m_registry.RegisterFactory(u"*?file", &files);
    runner.m_filters.RegisterExtension(u"*", &GetRawFilter());
    runner.m_filters.AddFilter(GetFilterNone()->Clone());
    std::unique_ptr<Index2FileBase> tree(CreateIndex2File(1));
    RecordingProcessor generic;
    EXPECT_TRUE(runner.Walk({Utf8ToWide(point)}, generic, tree.get()));
    std::multiset<std::string> listed;
    for (const WString& p : generic.Paths())
    {
        const std::string path = WideToUtf8(p);
        if (path.size() > point.size())
            listed.insert(path.substr(point.size()));
    }
    std::multiset<std::string> all = expected;
    all.insert(streams.begin(), streams.end());
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()),
              std::set<std::string>(all.begin(), all.end()));
}
} // namespace
