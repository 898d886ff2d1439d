// varkel-bench mft VOLUME
//
// Reads every MFT record of an NTFS volume (a device, an image file or a
// path on a mounted NTFS file system) through the read-ahead of the whole
// MFT, as the whole-volume scan does, and prints "record<TAB>name" for each
// base record in use that has a FILE_NAME: the name of the lowest namespace
// (a long name rather than its DOS alias), also when it lives in an
// extension record. Timings go to standard error.
#include "base/LockedBuffer.h"
#include "base/LogManager.h"
#include "bench/varkel-bench/Commands.h"
#include "platform/Utf8.h"
#include "sources/ntfs/CacheSequentialFilesSet.h"
#include "sources/ntfs/MFTNtfsFileHandler.h"
#include "sources/ntfs/NtfsRecords.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <vector>

using namespace Ntfs;

namespace
{
// The reader's log lines (checks of damaged structures) on standard error.
class StderrLog : public ILogPublisher
{
public:
    StderrLog() { LogManager::GetInstance().AddPublisher(u"stderr", this); }
    ~StderrLog() { LogManager::GetInstance().RemovePublisher(u"stderr"); }
    void Publish(const WString& line, int) override
    {
        std::fprintf(stderr, "%s\n", WideToUtf8(line).c_str());
    }
};

struct BestName
{
    uint8_t space = 0xFF;
    WString name;

    void Consider(const BYTE* fileNameAttr)
    {
        const BYTE* value = AttrValue(fileNameAttr);
        if (value[kFileNameNamespace] >= space)
            return;
        space = value[kFileNameNamespace];
        name.resize(value[kFileNameLength]);
        for (size_t i = 0; i < name.size(); ++i)
            name[i] = WChar(Le16(value + kFileNameName + 2 * i));
    }
};

// The FILE_NAMEs an attribute list places in extension records.
void ConsiderExtensions(MFTNtfsFileHandler& mft, ICacheFileReader& cache, uint64_t base,
                        const BYTE* record, BestName& best)
{
    std::vector<AttrListEntry> entries;
    AttributeListRuns list;
    if (!CollectAttributeListEntries(record, mft.m_nRecordSize, AT_FILE_NAME, entries, list))
        return;
    if (!list.runs.empty())
    {
        // A list never passes 256 KiB.
        static LockedBuffer buffer;
        if (!buffer.Reserve(0x40000) ||
            !ReadAttributeListEntries(mft.m_nClusterSize, cache, buffer.GetData(), buffer.GetSize(),
                                      AT_FILE_NAME, entries, list))
            return;
    }
    for (const AttrListEntry& e : entries)
    {
        if (e.record == base || !mft.SetRecordNumber(e.record))
            continue;
        // Batched records are already fixed up; others are read alone,
        // leaving the batch as it is.
        const BYTE* ext = mft.IsInBatch(e.record) ? mft.ReadRecordBatched(true) : mft.ReadRecord();
        if (ext && IsRecordInUse(ext))
            if (const BYTE* attr = FindBestFileName(ext, mft.m_nRecordSize))
                best.Consider(attr);
    }
    mft.SetRecordNumber(base);
}
} // namespace

int RunMft(const std::vector<std::string>& args)
{
    if (args.size() != 1)
    {
        std::fprintf(stderr, "usage: varkel-bench mft VOLUME\n");
        return 2;
    }
    StderrLog log;
    const auto start = std::chrono::steady_clock::now();
    CacheSequentialFilesSet cache;
    MFTNtfsFileHandler mft(cache);
    if (mft.OpenVolume(Utf8ToWide(args[0])) == INVALID_HANDLE_VALUE)
    {
        std::fprintf(stderr, "varkel-bench: %s is not an NTFS volume that can be read\n",
                     args[0].c_str());
        return 1;
    }
    const auto opened = std::chrono::steady_clock::now();
    mft.PrepareMftReadAhead();
    const uint64_t count = mft.GetRecordCount();
    static char outBuffer[1 << 16];
    std::setvbuf(stdout, outBuffer, _IOFBF, sizeof(outBuffer));
    uint64_t named = 0;
    for (uint64_t r = 0; r < count; ++r)
    {
        if (!mft.SetRecordNumber(r))
            continue;
        const BYTE* record = mft.ReadRecordBatched(true);
        if (!record)
        {
            std::fprintf(stderr, "varkel-bench: unexpected read error at record %" PRIu64 "\n", r);
            return 1;
        }
        if (!IsRecordInUse(record) || RecordBaseReference(record) != 0)
            continue;
        BestName best;
        if (const BYTE* attr = FindBestFileName(record, mft.m_nRecordSize))
            best.Consider(attr);
        ConsiderExtensions(mft, cache, r, record, best);
        if (best.space == 0xFF)
            continue;
        ++named;
        std::printf("%" PRIu64 "\t%s\n", r, WideToUtf8(best.name).c_str());
    }
    std::fflush(stdout);
    const auto end = std::chrono::steady_clock::now();
    const auto ms = [](auto a, auto b)
    { return std::chrono::duration<double, std::milli>(b - a).count(); };
    std::fprintf(stderr,
                 "records %" PRIu64 " named %" PRIu64 " record size %u cluster size %u\n"
                 "open %.1f ms, scan %.1f ms, total %.1f ms\n",
                 count, named, mft.m_nRecordSize, mft.m_nClusterSize, ms(start, opened),
                 ms(opened, end), ms(start, end));
    return 0;
}
