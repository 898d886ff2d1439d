/*
 * Reads an NTFS volume record by record, from an image, a block device or a mount, and hands its
 * files, streams and folders to a processor. SplitNtfsPath turns a path into a volume and name
 * components, and Run then either scans the MFT in record order or locates each start path and
 * walks the folder indexes below it. Both ways lead to ProcessFileRecord, which delivers resident
 * data at once and puts the runs of wanted non-resident data into the files set.
 * ProcessCollectedFiles reads that set last, in LCN order. The methods share m_pCurrentRecord, the
 * record number in m_mft and m_readBuffer, which later reads replace, so the order of reads
 * matters.
 */
#include "sources/ntfs/NtfsVolume.h"

#include "base/FilePaths.h"
#include "base/LogManager.h"
#include "base/PathNames.h"
#include "base/Strings.h"
#include "base/TypedSorts.h"
#include "kestrin/core/IResourceProcessor.h"
#include "kestrin/core/ParamsHolder.h"
#include "kestrin/core/ResourceFilterI.h"
#include "kestrin/filters/FilterI.h"
#include "kestrin/filters/FiltersManager.h"
#include "kestrin/streams/CopyHookI.h"
#include "kestrin/streams/DataStreamMem.h"
#include "kestrin/tree/Index2FileBase.h"
#include "platform/FileStatus.h"
#include "platform/MountTable.h"
#include "platform/Utf8.h"
#include "sources/ntfs/DataStreamNtfs.h"
#include "sources/ntfs/NtfsFilesSetHandler.h"
#include "sources/ntfs/NtfsRecords.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

using namespace Ntfs;

namespace
{
constexpr uint32_t AT_BITMAP = 0xB0;
// The name NTFS gives a folder's index of file names. Index attributes with other names are passed
// over.
constexpr WChar kIndexName[] = u"$I30";
constexpr uint32_t kIndexRootValueSize = 32;
// The bytes of an index entry in front of its key; a shorter entry is damaged.
constexpr uint32_t kEntryHeaderSize = 16;

// The caller passes an attribute that NextAttribute returned, so the name is known to lie inside
// it. Units are read through Le16, whatever their alignment in the record.
WString AttributeName(const BYTE* attr)
{
    const BYTE* p = AttrName(attr);
    WString name(AttrNameLength(attr), u'\0');
    for (size_t i = 0; i < name.size(); ++i)
        name[i] = WChar(Le16(p + 2 * i));
    return name;
}

bool IsIndexNamed(const BYTE* attr)
{
    return AttributeName(attr) == kIndexName;
}

// A name the tree can hold: not empty, no separator or NUL, not a step of
// a path ("." or "..").
bool IsRecordableName(const WString& name)
{
    // The view is given its length of 2, because a plain literal would end at the NUL and the
    // search would miss names that contain one.
    return !name.empty() && name != u"." && name != u".." &&
           name.find_first_of(WStringView(u"/\0", 2)) == WString::npos;
}

// A FILE_NAME value (or index key) of at least kFileNameName bytes whose
// name lies inside `length`.
void ReadFileName(const BYTE* value, MftFileInfo& info)
{
    // `record` holds the parent folder's number at this point, not the file's own. Callers take
    // the parent from it first and then overwrite it.
    info.record = RecordOfReference(Le64(value + kFileNameParent));
    info.creation = Le64(value + kFileNameCreation);
    info.modification = Le64(value + kFileNameModification);
    info.lastAccess = Le64(value + kFileNameLastAccess);
    info.allocatedSize = Le64(value + kFileNameAllocatedSize);
    info.realSize = Le64(value + kFileNameRealSize);
    info.attributes = Le32(value + kFileNameFlags);
    info.nameSpace = value[kFileNameNamespace];
    info.name.resize(value[kFileNameLength]);
    for (size_t i = 0; i < info.name.size(); ++i)
        info.name[i] = WChar(Le16(value + kFileNameName + 2 * i));
}

WIN32_FIND_DATAW FindData(uint32_t attributes, uint64_t creation, uint64_t modification,
                          uint64_t lastAccess, uint64_t size)
{
    WIN32_FIND_DATAW data;
    data.dwFileAttributes = attributes;
    data.ftCreationTime = U64ToFileTime(creation);
    data.ftLastAccessTime = U64ToFileTime(lastAccess);
    data.ftLastWriteTime = U64ToFileTime(modification);
    SetFindDataSize(data, size);
    return data;
}

std::vector<WString> SplitComponents(WStringView text)
{
    std::vector<WString> parts;
    size_t pos = 0;
    while (pos < text.size())
    {
        // At the last component the search gives npos, which the minimum turns into the end of the
        // text. Empty parts are dropped, so "/a//b/" gives "a" and "b".
        const size_t end = std::min(text.find(u'/', pos), text.size());
        if (end > pos)
            parts.emplace_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return parts;
}

// The image or device the path is or begins with: the first existing
// prefix, walking up, when it is a regular file or a block device.
bool FindVolumeFile(const std::string& path, std::string& file)
{
    // For "/img/disk.ntfs/dir/a" the loop tries the whole path and "/img/disk.ntfs/dir", finds
    // neither, and stops at "/img/disk.ntfs" when that is a regular file.
    std::string work = path;
    while (work.size() > 1 && work.back() == '/')
        work.pop_back();
    while (!work.empty() && work != "/")
    {
        FileStatus st;
        if (GetFileStatus(work, st, true))
        {
            // The nearest existing prefix decides. If it is a folder, the path lies in a mounted
            // file system and not inside an image.
            if (!st.IsRegular() && !S_ISBLK(st.mode))
                return false;
            file = work;
            return true;
        }
        const size_t slash = work.find_last_of('/');
        if (slash == std::string::npos || slash == 0)
            return false;
        work.resize(slash);
    }
    return false;
}
} // namespace

// An image or block device is tried first, and then the mount that holds the path. In the mount
// case `volume` is the mount point, and the components are the path from the volume's own root.
bool SplitNtfsPath(const WString& path, NtfsPathParts& parts)
{
    parts = NtfsPathParts();
    if (path.empty() || path[0] != u'/')
        return false;
    const std::string bytes = WideToUtf8(path);
    std::string file;
    if (FindVolumeFile(bytes, file))
    {
        if (!HasNtfsBootSector(file))
            return false;
        parts.volume = parts.driveName = Utf8ToWide(file);
        // The prefix is cut by the length of the wide string, not of `file`: one character may
        // take several UTF-8 bytes but a single wide unit.
        parts.components = SplitComponents(WStringView(path).substr(parts.volume.size()));
        return true;
    }
    const auto table = GetCurrentMountTable();
    if (!table)
        return false;
    const MountEntry* mount = FindMountOfPath(*table, bytes);
    // The source has to be an absolute path, as a device is; a mount with another kind of source
    // is refused.
    if (!mount || GetMountFileSystemName(*mount) != "ntfs" || mount->source.empty() ||
        mount->source[0] != '/')
        return false;
    parts.volume = parts.driveName = Utf8ToWide(mount->mountPoint);
    // A bind mount of a folder of the volume starts below its root.
    parts.components = SplitComponents(Utf8ToWide(mount->root));
    // With "/Users" of the volume bind-mounted at "/mnt/d", the path "/mnt/d/bob" gives the
    // components "Users" and "bob". For a mount at "/" nothing is cut off, since the split drops
    // the leading slash anyway.
    const std::string rest = mount->mountPoint == "/"
                                 ? bytes
                                 : bytes.substr(std::min(mount->mountPoint.size(), bytes.size()));
    for (WString& name : SplitComponents(Utf8ToWide(rest)))
        parts.components.push_back(std::move(name));
    return true;
}

// Finds out by opening the volume, so it costs more than Accepts, which looks no further than the
// path and, for an image, the boot sector.
bool CanReadNtfsVolume(const WString& path)
{
    NtfsPathParts parts;
    if (!SplitNtfsPath(path, parts))
        return false;
    VolumeHolder holder;
    return holder.GetVolumeHandle(parts.volume) != INVALID_HANDLE_VALUE;
}

SpiderProcessor* NtfsVolumeFactory::Create(ParamsHolder* params)
{
    return new NtfsVolume(params);
}

void NtfsVolumeFactory::GetName(WString& name) const
{
    name = u"NtfsVolumeFactory";
}

bool NtfsVolumeFactory::Accepts(const WString& path) const
{
    NtfsPathParts parts;
    return SplitNtfsPath(path, parts);
}

SpiderProcessorFactory* NtfsVolumeFactory::Clone() const
{
    auto* clone = new NtfsVolumeFactory;
    clone->m_nPriority = m_nPriority;
    return clone;
}

// A priority of 10 needs both unlimited depth and a volume that opens; otherwise it is 0. The
// first path alone is tried, as Run opens the volume of that one. With no paths, or a first path
// that is not on NTFS, `readable` stays true and nothing is published.
void SetWorkerNtfsPriority(NtfsVolumeFactory& factory, int32_t depth,
                           const std::vector<WString>& paths)
{
    bool readable = true;
    if (!paths.empty() && factory.Accepts(paths[0]))
        readable = CanReadNtfsVolume(paths[0]);
    factory.m_nPriority = depth == -1 && readable ? 10 : 0;
    if (depth == -1 && !readable)
        LogManager::GetInstance().Publish(
            u"No admin privilege. This could be a reason of serious performance drawback.", 1);
}

NtfsVolume::NtfsVolume(ParamsHolder* params) : SpiderProcessor(params), m_mft(m_cache)
{
    if (params)
    {
        std::vector<ParamsI*> all;
        params->GetParams(all);
        WString name;
        for (ParamsI* p : all)
        {
            p->GetName(name);
            if (name == kParamNameCacheSize)
                if (auto* size = dynamic_cast<ParamCacheSizeI*>(p))
                {
                    m_nCacheSize = size->GetCacheSize();
                    break;
                }
        }
    }
    // Comes after the parameters are searched, so that a size given there replaces the default.
    m_cache.SetCacheSize(m_nCacheSize);
    BYTE* buffer = m_readBuffer.Reserve(m_nReadBufferSize);
    // Without a buffer the size becomes 0 as well. List reads then find no room and fail their
    // check instead of writing through a null pointer.
    if (!VARKEL_CHECK(buffer != nullptr))
        m_nReadBufferSize = 0;
    m_mft.SetReadBuffer(buffer, m_nReadBufferSize);
}

NtfsVolume::~NtfsVolume()
{
    // The buffer belongs to m_readBuffer and is merely lent to m_mft, so the loan ends before the
    // members are destroyed.
    m_mft.SetReadBuffer(nullptr, 0);
}

uint32_t NtfsVolume::NextItemNumber()
{
    return m_nItemCounter++;
}

void NtfsVolume::PublishReadError()
{
    LogManager::GetInstance().Publish(u"Unexpected read error: 0xFFFF", 2);
}

// The pointer is cleared first: after a failure it is null, not the record read before.
bool NtfsVolume::ReadCurrentRecord(uint64_t record, bool batched)
{
    m_pCurrentRecord = nullptr;
    if (!m_mft.SetRecordNumber(record))
        return false;
    m_pCurrentRecord = batched ? m_mft.ReadRecordBatched(false) : m_mft.ReadRecord();
    return m_pCurrentRecord != nullptr;
}

uint32_t NtfsVolume::IndexBlockSizeOfBoot() const
{
    // The byte holds clusters per index block, or, negative, the power of
    // two of its bytes.
    const int8_t value = int8_t(m_mft.m_bootNtfs.clusters_per_INDX_block & 0xFF);
    // A value of 1 with 4096-byte clusters gives 4096. The byte F4 is -12 and gives 1 << 12, also
    // 4096. Values below -31 would shift past 32 bits and give 0, as the value 0 does.
    if (value > 0)
        return uint32_t(value) * m_mft.m_nClusterSize;
    if (value < 0 && value >= -31)
        return uint32_t(1) << -value;
    return 0;
}

bool NtfsVolume::Run(int32_t depth)
{
    if (m_vecStartPaths.empty())
        return false;
    NtfsPathParts first;
    if (!SplitNtfsPath(m_vecStartPaths[0], first))
        return false;
    // The volume of the first path is the one opened, and LocatePath looks up the other start
    // paths on it too, so they are expected to share it.
    m_hVolume = m_mft.OpenVolume(first.volume);
    if (m_hVolume == INVALID_HANDLE_VALUE)
        return false;
    // Numbering goes on after what the tree already holds, so several runs can fill one tree. The
    // start value is kept because the scan derives its tree indexes from it and the remap begins
    // there.
    m_nProcessNumStart = m_nProcessNum = m_pIndex2File ? m_pIndex2File->GetSize() : m_nProcessNum;
    m_nIndexBlockSize = IndexBlockSizeOfBoot();

    const bool remap = m_pProcessor && m_pProcessor->WritesIndex() && m_pIndex2File;
    if (remap)
        m_pIndex2File->PrepareRemap();
    NtfsFilesSetHandler set(m_mft.m_nClusterSize, &m_cache);
    // Points to a local object. It has to be cleared before Run returns, so no return may be put
    // between here and that line.
    m_pFilesSet = &set;

    bool ok = true;
    // The MFT scan needs a single start path that is the volume's root, with unlimited depth. A
    // folder, several paths or a limited depth go through the indexes.
    if (m_vecStartPaths.size() == 1 && first.components.empty() && depth == -1)
        ok = ScanWholeVolume(first.driveName);
    else
    {
        for (const WString& path : m_vecStartPaths)
        {
            const bool found = LocatePath(path);
            // The path is entered in the tree even when it was not found; the loop then ends with
            // a failure.
            const uint32_t index =
                m_pIndex2File ? m_pIndex2File->AddResource(path, cUIMax) : m_nStreamId++;
            if (!found)
            {
                ok = false;
                break;
            }
            // LocatePath has left the located record in m_pCurrentRecord, and WalkDirectory starts
            // from that same record.
            const bool folder = (RecordFlags(m_pCurrentRecord) & MFT_RECORD_IS_DIRECTORY) != 0;
            if (folder && m_pCopyData && m_pIndex2File)
                m_pCopyData->BeginFolder(path);
            NextProcessNum(index);
            // A depth of -1 turns into the largest unsigned value, which the walk treats as
            // unlimited. A depth of 0 stops at the start path itself.
            if (depth != 0 && !WalkDirectory(index, uint32_t(depth)))
            {
                ok = false;
                break;
            }
        }
    }
    const bool stopped = StopRequested();
    // Content is read after the walk is complete, as the files can be put in disk order only when
    // their runs are known. A failed or stopped walk delivers none of the collected files.
    if (ok && !stopped)
        ProcessCollectedFiles(set);
    if (ok && !stopped && remap)
        m_pIndex2File->ApplyRemap(m_nProcessNumStart);
    m_cache.Reset();
    m_pFilesSet = nullptr;
    return ok && !StopRequested();
}

// Each MFT record gets a tree slot in advance, at base + record number. A file can therefore be
// put under its parent before the parent itself is read: with a base of 0, record 40 with parent
// 36 goes to slot 40 under slot 36.
bool NtfsVolume::ScanWholeVolume(const WString& driveName)
{
    m_mft.PrepareMftReadAhead();
    const uint64_t total64 = m_mft.GetRecordCount();
    const uint32_t base = m_nProcessNumStart;
    // The upper bound keeps base + record number, and the stream ids that follow, below cUIMax,
    // which stands for "no index".
    if (!VARKEL_CHECK(total64 > kRootRecord && total64 < cUIMax - 1 - base))
        return false;
    const uint32_t total = uint32_t(total64);
    // The reserved slots must begin at `base`, or base + r would name another item.
    if (m_pIndex2File && m_pIndex2File->AddRecords(total) != base)
        return false;
    SetMainProgressRange(total);
    // Ids handed out without a tree start behind the record slots, so that they cannot meet a
    // file's own index.
    m_nStreamId = total + base;
    const uint32_t step = std::max<uint32_t>(total / 100, 1000);
    // The root is entered by hand under the drive's name; the loop below passes over its record.
    if (m_pIndex2File)
        m_pIndex2File->SetResourceAt(driveName, base + uint32_t(kRootRecord), cUIMax);

    MftFileInfo info;
    // The volume's own files are named in the tree, so that paths through them resolve, but they
    // are not matched or delivered.
    for (uint32_t r = 0; r < kFirstUserRecord && r < total; ++r)
    {
        if (StopRequested())
            return false;
        if (r % step == 0)
            SetMainProgressDone(r);
        NextProcessNum(base + r);
        if (r == kRootRecord)
            continue;
        const int read = ReadScannedRecord(r, info);
        if (read < 0)
            return false;
        if (read == 0)
            continue;
        // A parent among the first records is replaced by the root.
        const uint64_t parent = info.record < kFirstUserRecord ? kRootRecord : info.record;
        if (m_pIndex2File && parent < total)
            m_pIndex2File->SetResourceAt(info.name, base + r, base + uint32_t(parent));
    }

    if (!VARKEL_CHECK(m_pFiltersManager != 0))
        return false;
    m_pFiltersManager->GetNoneFilter();

    for (uint32_t r = uint32_t(kFirstUserRecord); r < total; ++r)
    {
        if (r % step == 0)
            SetMainProgressDone(r);
        if (StopRequested())
            return false;
        const int read = ReadScannedRecord(r, info);
        if (read < 0)
            return false;
        if (read == 0)
        {
            // A record that is free, an extension or without a usable name still takes a process
            // number, as its slot is reserved.
            NextProcessNum(base + r);
            continue;
        }
        uint64_t parent = info.record;
        // A damaged record may name itself or a record past the MFT as its
        // parent, or a parent that is itself damaged: it is put under the
        // root instead.
        if (parent < kFirstUserRecord || parent >= total || parent == r ||
            m_mft.IsDamaged(parent))
            parent = kRootRecord;
        // Worked out from the parent as read from the record, before `info.record` is overwritten;
        // `parent` has already been turned into the root and would no longer tell. Files in such a
        // folder take a number but are not delivered.
        const bool inSystemFolder = info.record < kFirstUserRecord && info.record != kRootRecord;
        info.record = r;
        info.treeIndex = base + r;
        const uint32_t parentIndex = base + uint32_t(parent);
        // The flags are still those of the base record: GetBestFileInfo puts m_pCurrentRecord back
        // when it had to read extension records.
        if (RecordFlags(m_pCurrentRecord) & MFT_RECORD_IS_DIRECTORY)
        {
            if (m_pIndex2File)
                m_pIndex2File->SetResourceAt(info.name, info.treeIndex, parentIndex);
            const uint32_t number = NextProcessNum(info.treeIndex);
            if (MatchFolder(info))
                DeliverFolder(info, info.treeIndex, number);
        }
        else if (!inSystemFolder)
            ProcessFileRecord(*m_pFilesSet, info, parentIndex, r);
        else
            NextProcessNum(info.treeIndex);
    }
    SetMainProgressDone(total);
    return true;
}

// Gives 1 for a record to handle, 0 for one to skip and -1 for a read error, which ends the scan.
// On 1, `info.record` is the parent's number.
int NtfsVolume::ReadScannedRecord(uint64_t record, MftFileInfo& info)
{
    if (!m_mft.SetRecordNumber(record))
        return 0;
    m_pCurrentRecord = m_mft.ReadRecordBatched(true);
    if (!m_pCurrentRecord)
    {
        PublishReadError();
        return -1;
    }
    // Extension records are skipped here, because ProcessFileRecord reaches them through their
    // base record. The in-use test comes first, as the attributes of a free record mean nothing.
    return IsRecordInUse(m_pCurrentRecord) && RecordBaseReference(m_pCurrentRecord) == 0 &&
                   GetBestFileInfo(info) && IsRecordableName(info.name)
               ? 1
               : 0;
}

// Handles the base record and then each extension record once. The maps outlive the single record:
// `streamIds` gives a later part of a named stream the id of its first part, and `processed` holds
// the ids that are settled. m_pCurrentRecord must be the base record on entry, and may be another
// one on return.
void NtfsVolume::ProcessFileRecord(NtfsFilesSetHandler& set, MftFileInfo& file,
                                   uint32_t parentIndex, uint64_t record)
{
    std::map<WString, uint32_t> streamIds;
    std::set<uint32_t> processed;
    const BYTE* base = m_pCurrentRecord;
    std::vector<AttrListEntry> entries;
    AttributeListRuns list;
    const bool hasList =
        CollectAttributeListEntries(base, m_mft.m_nRecordSize, AT_DATA, entries, list);
    // If the list cannot be read, the entries are dropped and the DATA attributes of the base
    // record are still processed.
    if (hasList && !list.runs.empty() &&
        !ReadAttributeListEntries(m_mft.m_nClusterSize, m_cache, m_readBuffer.GetData(),
                                  m_nReadBufferSize, AT_DATA, entries, list))
        entries.clear();
    ProcessRecordData(set, file, streamIds, processed, parentIndex);
    if (!hasList)
        return;
    // The entries are all of type DATA, so this puts them in VCN order: the part at VCN 0, which
    // carries the sizes, is reached before later ones.
    std::sort(entries.begin(), entries.end(), CompareListEntries);
    std::set<uint64_t> done{record};
    for (const AttrListEntry& entry : entries)
    {
        // A record that holds several parts is named by several entries. One pass takes all its
        // DATA attributes, and the base record has been done already.
        if (!done.insert(entry.record).second)
            continue;
        if (!VARKEL_CHECK(m_mft.SetRecordNumber(entry.record)))
            continue;
        // A record in the current batch is taken from there, which spares a separate read.
        m_pCurrentRecord =
            m_mft.IsInBatch(entry.record) ? m_mft.ReadRecordBatched(false) : m_mft.ReadRecord();
        // Only the file's own extension records count.
        if (!m_pCurrentRecord || !IsRecordInUse(m_pCurrentRecord) ||
            !VARKEL_CHECK(RecordOfReference(RecordBaseReference(m_pCurrentRecord)) == record))
            continue;
        ProcessRecordData(set, file, streamIds, processed, parentIndex);
    }
}

bool NtfsVolume::MatchFile(const MftFileInfo& info) const
{
    return !m_pFileFilter || m_pFileFilter->MatchNtfsFile(info);
}

bool NtfsVolume::MatchFolder(const MftFileInfo& info) const
{
    return !m_pFileFilter || m_pFileFilter->MatchNtfsFolder(info);
}

void NtfsVolume::DeliverFolder(const MftFileInfo& info, uint32_t index, uint32_t processNum)
{
    if (!m_pProcessor)
        return;
    DataStreamMem stream;
    // A folder has no content, so the stream carries the attributes and times with a size of 0.
    stream.SetFindData(
        FindData(info.attributes, info.creation, info.modification, info.lastAccess, 0));
    m_pProcessor->BeginResource();
    m_pProcessor->SetDataStream(&stream);
    m_pProcessor->EndResource();
    m_pProcessor->ResourceDone(index, processNum, false);
    // The stream lives in this function, so the processor has to let go of it before the function
    // returns.
    m_pProcessor->DetachDataStream();
}

// Instead of going down folder by folder, it keeps the items still to visit in a map ordered by
// record number and sweeps upwards through it, so that MFT reads mostly move forward. If the
// folder in record 500 lists 300 and 700, then 700 is met in this sweep and 300 after the wrap. On
// entry the start folder must be the current record.
bool NtfsVolume::WalkDirectory(uint32_t folderIndex, uint32_t depth)
{
    struct Pending
    {
        MftFileInfo info;
        uint32_t parentIndex;
        uint32_t depth; // what remains for the listing of a folder's children
    };
    std::map<uint64_t, Pending> pending;
    // A damaged index may list a folder again (one of its ancestors, or
    // itself): a folder is walked once.
    std::set<uint64_t> walked{m_mft.m_nMFTRecNumber};
    // A depth of 1 gives the children 0, so a folder among them is delivered but not listed. The
    // unlimited value is not counted down.
    const auto nextDepth = [](uint32_t d) { return d == cUIMax ? d : d - 1; };
    {
        ChildMap children;
        if (!ListDirectory(children))
            return false;
        for (auto& [record, info] : children)
            pending.emplace(record, Pending{std::move(info), folderIndex, nextDepth(depth)});
    }
    uint64_t range = pending.size();
    SetMainProgressRange(range);
    SetMainProgressDone(0);
    const uint64_t step = std::max<uint64_t>(range / 100, 1000);
    if (!VARKEL_CHECK(m_pFiltersManager != 0))
        return false;

    uint64_t handled = 0;
    auto it = pending.begin();
    while (!pending.empty())
    {
        if (StopRequested())
            return false;
        // The sweep has reached the highest record; what was added below the position is taken
        // from the start again.
        if (it == pending.end())
            it = pending.begin();
        if (++handled % step == 0)
            SetMainProgressDone(handled);
        const uint64_t record = it->first;
        // Moved out before the erase, which destroys the map's entry.
        Pending entry = std::move(it->second);
        it = pending.erase(it);
        // The volume's own files ($MFT, $Extend, ...) are listed in the root's
        // index; as in the whole-volume scan they are not the user's files.
        if (record < kFirstUserRecord || !m_mft.SetRecordNumber(record))
            continue;
        m_pCurrentRecord = m_mft.ReadRecordBatched(false);
        if (!m_pCurrentRecord)
        {
            PublishReadError();
            return false;
        }
        // An index entry that points at a free record, or at an extension
        // record, names no file.
        if (!IsRecordInUse(m_pCurrentRecord) || RecordBaseReference(m_pCurrentRecord) != 0)
            continue;
        // The name and attributes come from the folder's index entry, not from the record. Until
        // the next line `record` is the parent's number.
        MftFileInfo& info = entry.info;
        info.record = record;
        if (RecordFlags(m_pCurrentRecord) & MFT_RECORD_IS_DIRECTORY)
        {
            // Kept apart from `pending`, from which a folder is erased once it is visited: a
            // second listing could otherwise add it anew and the walk might not end.
            if (!walked.insert(record).second)
            {
                ReportAssertion(u"a folder is walked once", u"NtfsVolume", __LINE__);
                continue;
            }
            uint32_t index;
            if (m_pIndex2File)
            {
                // The folder enters the tree before its children are listed, because they need its
                // index as their parent.
                index = m_pIndex2File->AddResourceName(info.name, entry.parentIndex);
                if (m_pCopyData)
                    m_pCopyData->BeginFolder(GetResourcePath(index));
            }
            else
                index = m_nStreamId++;
            info.treeIndex = index;
            const uint32_t number = NextProcessNum(index);
            if (MatchFolder(info))
                DeliverFolder(info, index, number);
            if (entry.depth != 0)
            {
                ChildMap children;
                // Listing may replace m_pCurrentRecord, so it comes after the flags are read and
                // the folder is delivered.
                if (!ListDirectory(children))
                    return false;
                // A child that is already pending, such as a file with a hard link in another
                // folder, keeps its first entry and does not raise the progress range.
                for (auto& [child, childInfo] : children)
                    if (pending
                            .emplace(child,
                                     Pending{std::move(childInfo), index, nextDepth(entry.depth)})
                            .second)
                        ++range;
                SetMainProgressRange(range);
                // The insertions may precede the position: go on from the
                // next larger record.
                it = pending.upper_bound(record);
            }
        }
        else
        {
            // The file has no tree entry yet. AssignIds adds it once one of its streams is
            // accepted, so a file the filter rejects leaves no trace.
            info.treeIndex = cUIMax;
            ProcessFileRecord(*m_pFilesSet, info, entry.parentIndex, record);
        }
    }
    return true;
}

// Finds the records that hold the current folder's index: the folder's own when there is no
// attribute list, else those the list names, in ascending order. False means that a non-resident
// list could not be read.
bool NtfsVolume::IndexRecords(std::vector<uint64_t>& records)
{
    records.clear();
    std::set<uint64_t> found;
    AttributeListRuns list;
    if (!CollectIndexRecords(m_pCurrentRecord, m_mft.m_nRecordSize, found, list))
    {
        records.push_back(m_mft.m_nMFTRecNumber);
        return true;
    }
    if (!list.runs.empty() &&
        !ReadIndexRecordsFromList(m_mft.m_nClusterSize, m_cache, m_readBuffer.GetData(),
                                  m_nReadBufferSize, found, list))
        return false;
    records.assign(found.begin(), found.end());
    return true;
}

// Fills `children` from the current folder. False is returned for a requested stop alone: a list
// or record that cannot be read makes the listing shorter but does not end the walk.
bool NtfsVolume::ListDirectory(ChildMap& children)
{
    children.clear();
    const uint64_t saved = m_mft.m_nMFTRecNumber;
    std::vector<uint64_t> records;
    if (!IndexRecords(records))
        return true;
    // The usual case: the index lies in the folder's own record, which is already current, so
    // nothing is read again.
    if (records.size() == 1 && records[0] == saved)
    {
        ReadIndexRoot(children);
        return true;
    }
    for (uint64_t record : records)
    {
        if (StopRequested())
            return false;
        if (!ReadCurrentRecord(record, false))
        {
            PublishReadError();
            continue;
        }
        if (!IsRecordInUse(m_pCurrentRecord))
            continue;
        ReadIndexRoot(children);
    }
    // The record number goes back to the folder, but m_pCurrentRecord still points to the last
    // record read. Callers must not take it for the folder.
    m_mft.SetRecordNumber(saved);
    return true;
}

// Hands the key and record number of each entry in one index node to `take`. False means damage.
// When `take` returns false the node ends early with true, and the caller goes on to its next
// index block.
template <class Take>
bool NtfsVolume::ReadIndexEntries(const BYTE* begin, const BYTE* end, Take take)
{
    const BYTE* p = begin;
    while (p < end && size_t(end - p) >= kEntryHeaderSize)
    {
        const uint16_t length = Le16(p + kEntryLength);
        const uint16_t keyLength = Le16(p + kEntryKeyLength);
        const uint8_t flags = p[kEntryFlags];
        // A length of 0 would keep the loop on the same entry.
        if (length == 0)
            return true;
        if (!VARKEL_CHECK(length >= kEntryHeaderSize && length <= size_t(end - p)) ||
            !VARKEL_CHECK(keyLength <= length - kEntryHeaderSize))
            return false;
        // The end entry may come without a key, so the key is handled before the end flag is
        // tested and an empty one is passed over.
        if (keyLength > 0)
        {
            const BYTE* key = p + kEntryKey;
            // ReadFileName, which `take` calls, copies the name without checking it against the
            // key's length.
            if (!VARKEL_CHECK(keyLength >= kFileNameName &&
                              kFileNameName + 2u * key[kFileNameLength] <= keyLength))
                return false;
            if (!take(key, RecordOfReference(Le64(p + kEntryReference))))
                return true;
        }
        if (flags & INDEX_ENTRY_END)
            return true;
        p += length;
    }
    return true;
}

// Reads the index blocks of the runs in portions and hands their entries to `take`. A block may
// span two runs or portions, so blocks are cut from the stream of bytes in the buffer and not from
// single reads. The runs must be in stream order, and the buffer is overwritten.
template <class Take>
bool NtfsVolume::ReadIndexAllocation(const std::vector<NtfsRun>& runs, uint64_t startVcn,
                                     uint64_t dataSize, const std::vector<BYTE>& bitmap, Take take)
{
    const uint32_t blockSize = m_nIndexBlockSize;
    const uint64_t cluster = m_mft.m_nClusterSize;
    BYTE* buffer = m_readBuffer.GetData();
    if (!buffer || blockSize < kFixupStride || blockSize % kFixupStride != 0 ||
        blockSize > m_nReadBufferSize)
        return VARKEL_CHECK(0);
    // The buffer holds whole index blocks and whole clusters of a portion.
    const uint64_t portionMax = m_nReadBufferSize / std::max<uint64_t>(cluster, blockSize) *
                                std::max<uint64_t>(cluster, blockSize);
    // Keeps the product with the cluster size, needed for the block number and the stream offset,
    // inside 64 bits.
    if (!VARKEL_CHECK(startVcn < UINT64_MAX / cluster))
        return false;
    uint64_t filled = 0; // bytes in the buffer not yet handed out as blocks
    // The number of the buffer's first block: an extent that starts past
    // the first cluster starts past the first block.
    uint64_t block = startVcn * cluster / blockSize;
    // Takes the whole blocks from the front of the buffer and moves the rest there for the next
    // read to complete. With 4096-byte blocks and 6144 bytes filled, one block is handed out and
    // 2048 bytes stay.
    const auto handBlocks = [&]() -> int
    {
        uint64_t at = 0;
        while (filled - at >= blockSize)
        {
            BYTE* b = buffer + at;
            // The bitmap has one bit for each block: block 10 is bit 2 of byte 1. Without a bitmap
            // a block is judged by its signature; a block past the bitmap's end counts as unused.
            const bool used = bitmap.empty() ||
                              (block / 8 < bitmap.size() && (bitmap[block / 8] >> (block % 8)) & 1);
            // Both counters advance before the skips below, so that a passed-over block still
            // keeps the numbering in step with the bitmap.
            at += blockSize;
            ++block;
            // A block never written holds no "INDX": it is not in use.
            if (!used || std::memcmp(b, "INDX", 4) != 0)
                continue;
            // Comes after the signature test, as a block that was not written has no update
            // sequence to match. The entries are read afterwards, since they may cross the
            // replaced words.
            if (!VARKEL_CHECK(ApplyFixups(b, blockSize)))
                return -1;
            const uint32_t header = kIndexBlockHeader;
            // The offsets in the index header count from that header, not from the block: a header
            // at 24 with an entry offset of 40 puts the first entry at byte 64. The end is cut to
            // the block's size.
            const uint64_t first = header + uint64_t(Le32(b + header));
            const uint64_t last =
                std::min<uint64_t>(header + uint64_t(Le32(b + header + 4)), blockSize);
            if (first < last && !ReadIndexEntries(b + first, b + last, take))
                return -1;
        }
        filled -= at;
        // The rest may overlap its new place, hence memmove.
        std::memmove(buffer, buffer + at, filled);
        return 0;
    };
    uint64_t runStart = startVcn * cluster; // stream offset of the run
    for (const NtfsRun& run : runs)
    {
        // Runs may reach past the stream's data; the clusters behind it hold no blocks.
        if (runStart >= dataSize)
            break;
        // The largest value stands in for a product that would overflow; the next line cuts it to
        // the data size.
        const uint64_t length =
            run.length > UINT64_MAX / cluster ? UINT64_MAX : run.length * cluster;
        const uint64_t runBytes = std::min(length, dataSize - runStart);
        for (uint64_t done = 0; done < runBytes;)
        {
            // A stop is not damage, so the result is true and callers ask StopRequested
            // themselves.
            if (StopRequested())
                return true;
            // What is left of an unfinished block takes up space, so the room is rounded down to
            // whole clusters again.
            const uint64_t room = (portionMax - filled) / cluster * cluster;
            const uint64_t portion = std::min(room, runBytes - done);
            // A portion of 0 would make no progress and the loop would not end.
            if (portion == 0)
                return VARKEL_CHECK(0);
            const uint64_t offset = run.lcn * cluster + done;
            const uint32_t got = m_cache.ReadDirect(buffer + filled, uint32_t(portion), offset);
            if (got == 0)
                return VARKEL_CHECK(0);
            if (!VARKEL_CHECK(got == portion))
                return false;
            filled += got;
            done += got;
            if (handBlocks() < 0)
                return false;
        }
        runStart += runBytes;
    }
    return true;
}

// Feeds `take` from the current record: first the entries of the INDEX_ROOT, then those of the
// index blocks. The blocks wait until the loop is over, because the BITMAP that tells which are in
// use has a higher type and follows the INDEX_ALLOCATION. Runs and bitmap are copied out, so the
// record is no longer needed when the block reads fill m_readBuffer.
template <class Take> bool NtfsVolume::ReadIndexOfRecord(Take take)
{
    const BYTE* record = m_pCurrentRecord;
    const uint32_t size = m_mft.m_nRecordSize;
    std::vector<NtfsRun> runs;
    uint64_t dataSize = 0;
    uint64_t startVcn = 0;
    // Stays empty when the record has no bitmap or a non-resident one; blocks are then told apart
    // by their signature.
    std::vector<BYTE> bitmap;
    bool haveAllocation = false;
    bool ok = true;
    for (const BYTE* attr = NextAttribute(record, size); attr;
         attr = NextAttribute(record, size, attr))
    {
        const uint32_t type = AttrType(attr);
        if ((type != AT_INDEX_ROOT && type != AT_INDEX_ALLOCATION && type != AT_BITMAP) ||
            !IsIndexNamed(attr))
            continue;
        if (type == AT_INDEX_ROOT)
        {
            if (AttrIsNonResident(attr) || AttrValueLength(attr) < kIndexRootValueSize)
            {
                ReportAssertion(u"0", u"NtfsVolume", __LINE__);
                continue;
            }
            const BYTE* value = AttrValue(attr);
            const uint32_t blockSize = Le32(value + kIndexRootBlockSize);
            // The index blocks are walked by the size the root gives; the
            // boot sector should say the same.
            if (!VARKEL_CHECK(blockSize == IndexBlockSizeOfBoot()) && blockSize == 0)
                continue;
            // Kept in the member, so that a record holding a later part of the INDEX_ALLOCATION
            // without a root is read with the size found before.
            m_nIndexBlockSize = blockSize;
            const uint64_t header = kIndexRootHeader;
            const uint64_t end =
                std::min<uint64_t>(header + Le32(value + header + 4), AttrValueLength(attr));
            // As in index blocks, offsets count from the index header, and the end is cut to the
            // length of the value.
            const uint64_t begin = header + Le32(value + header);
            if (begin < end && !ReadIndexEntries(value + begin, value + end, take))
                ok = false;
        }
        else if (type == AT_INDEX_ALLOCATION)
        {
            if (!AttrIsNonResident(attr))
            {
                ReportAssertion(u"0", u"NtfsVolume", __LINE__);
                continue;
            }
            // DecodeRuns appends, so the runs of an earlier attribute have to go first.
            runs.clear();
            if (!DecodeRuns(attr, runs))
                ok = false;
            // Only the first extent carries the size; a later one (its
            // record named by an ATTRIBUTE_LIST) ends with its runs.
            startVcn = AttrStartVcn(attr);
            dataSize = startVcn == 0 ? AttrDataSize(attr) : UINT64_MAX;
            haveAllocation = true;
        }
        else if (!AttrIsNonResident(attr))
        {
            const BYTE* value = AttrValue(attr);
            bitmap.assign(value, value + AttrValueLength(attr));
        }
    }
    if (ok && haveAllocation && !runs.empty())
        ok = ReadIndexAllocation(runs, startVcn, dataSize, bitmap, take);
    return ok;
}

// Adds the current record's index entries to `children`, one for each file. It adds and does not
// clear, so that ListDirectory can call it for several records of one folder.
bool NtfsVolume::ReadIndexRoot(ChildMap& children)
{
    return ReadIndexOfRecord(
        [&](const BYTE* key, uint64_t record)
        {
            const uint8_t nameSpace = key[kFileNameNamespace];
            auto found = children.find(record);
            if (found != children.end())
            {
                // Another name of the same file: the better namespace wins.
                if (nameSpace < found->second.nameSpace)
                {
                    MftFileInfo info;
                    ReadFileName(key, info);
                    if (IsRecordableName(info.name))
                        found->second = std::move(info);
                }
                return true;
            }
            ReadFileName(key, m_scratchInfo);
            // The map gets a copy; the scratch object is filled again for the next entry.
            if (IsRecordableName(m_scratchInfo.name))
                children.emplace(record, m_scratchInfo);
            return true;
        });
}

// Looks in the current folder and replaces m_pCurrentRecord when the index is spread over several
// records. Keys of every namespace are compared, so a short DOS name is found as well.
bool NtfsVolume::FindNameInDirectory(const WString& name, uint64_t& record)
{
    // Linux names are case-sensitive: an exact match wins, else the first
    // that differs only in case (as NTFS's own lookups match).
    uint64_t folded = UINT64_MAX;
    bool exact = false;
    const auto take = [&](const BYTE* key, uint64_t entryRecord)
    {
        ReadFileName(key, m_scratchInfo);
        if (m_scratchInfo.name == name)
        {
            record = entryRecord;
            exact = true;
            return false;
        }
        // Remembered but not final, as an exact match may still follow: a search for "README"
        // passes "readme" and takes "README" when the folder has both.
        if (folded == UINT64_MAX && CompareNoCase(m_scratchInfo.name, name) == 0)
            folded = entryRecord;
        return true;
    };
    const uint64_t saved = m_mft.m_nMFTRecNumber;
    std::vector<uint64_t> records;
    if (!IndexRecords(records))
        return false;
    if (records.size() == 1 && records[0] == saved)
        ReadIndexOfRecord(take);
    else
        for (uint64_t r : records)
        {
            if (exact)
                break;
            if (!ReadCurrentRecord(r, false))
            {
                PublishReadError();
                continue;
            }
            if (IsRecordInUse(m_pCurrentRecord))
                ReadIndexOfRecord(take);
        }
    if (exact)
        return true;
    // Reached without an exact match. If nothing matched, `record` is set to the largest value and
    // the result is false.
    record = folded;
    return folded != UINT64_MAX;
}

// On success the located record is both m_pCurrentRecord and the record number in m_mft, which is
// what Run and WalkDirectory start from. A path without components gives the root.
bool NtfsVolume::LocatePath(const WString& path)
{
    NtfsPathParts parts;
    if (!SplitNtfsPath(path, parts))
        return false;
    if (!ReadCurrentRecord(kRootRecord, false))
    {
        PublishReadError();
        return false;
    }
    if (!VARKEL_CHECK(RecordFlags(m_pCurrentRecord) & MFT_RECORD_IS_DIRECTORY))
        return false;
    for (size_t i = 0; i < parts.components.size(); ++i)
    {
        uint64_t record = 0;
        if (!FindNameInDirectory(parts.components[i], record))
            return false;
        if (!ReadCurrentRecord(record, false))
        {
            PublishReadError();
            return false;
        }
        // An index entry may be out of date and name a record that is free or serves as an
        // extension.
        if (!IsRecordInUse(m_pCurrentRecord) || RecordBaseReference(m_pCurrentRecord) != 0)
            return false;
        // Components before the last must be folders, as the next name is looked up in their
        // index. The last may be a file.
        if (i + 1 < parts.components.size() &&
            !(RecordFlags(m_pCurrentRecord) & MFT_RECORD_IS_DIRECTORY))
            return false;
    }
    return true;
}

bool NtfsVolume::GetBestFileInfo(MftFileInfo& info)
{
    const BYTE* record = m_pCurrentRecord;
    const uint32_t size = m_mft.m_nRecordSize;
    info = MftFileInfo();
    const BYTE* name = FindBestFileName(record, size);
    // The record's own FILE_NAME is preferred; extension records are read when it has none.
    if (name)
        ReadFileName(AttrValue(name), info);
    else if (!FindFileNameInExtensions(info))
        return false;
    info.treeIndex = 0;
    // The times here replace those of the FILE_NAME, a copy that NTFS does not refresh at each
    // change.
    if (const BYTE* std = FindAttribute(record, size, AT_STANDARD_INFORMATION))
    {
        if (AttrIsNonResident(std) || AttrValueLength(std) < kStdInfoLastAccess + 8)
            ReportAssertion(u"0", u"NtfsVolume", __LINE__);
        else
        {
            const BYTE* value = AttrValue(std);
            info.creation = Le64(value + kStdInfoCreation);
            info.modification = Le64(value + kStdInfoModification);
            info.lastAccess = Le64(value + kStdInfoLastAccess);
        }
    }
    return true;
}

// Picks the name with the lowest namespace value among the extension records, then restores the
// record number, the buffer and m_pCurrentRecord, since the callers go on reading the base record.
bool NtfsVolume::FindFileNameInExtensions(MftFileInfo& info)
{
    // A record full of attributes moves its FILE_NAME into an extension
    // record that its ATTRIBUTE_LIST names.
    std::vector<AttrListEntry> entries;
    AttributeListRuns list;
    const uint32_t size = m_mft.m_nRecordSize;
    if (!CollectAttributeListEntries(m_pCurrentRecord, size, AT_FILE_NAME, entries, list))
        return false;
    if (!list.runs.empty() &&
        !ReadAttributeListEntries(m_mft.m_nClusterSize, m_cache, m_readBuffer.GetData(),
                                  m_nReadBufferSize, AT_FILE_NAME, entries, list))
        return false;
    const uint64_t base = m_mft.m_nMFTRecNumber;
    BYTE* const current = m_pCurrentRecord;
    // The record buffer is reused by the reads below: the base record is
    // put back afterwards.
    std::vector<BYTE> saved;
    // The copy is made when the base record lies in the buffer that single reads fill; a record
    // elsewhere is not copied.
    if (current == m_mft.m_pMFTRec)
        saved.assign(current, current + size);
    bool found = false;
    for (const AttrListEntry& entry : entries)
    {
        // The base record was searched before this call.
        if (entry.record == base || !m_mft.SetRecordNumber(entry.record))
            continue;
        const BYTE* extension =
            m_mft.IsInBatch(entry.record) ? m_mft.ReadRecordBatched(false) : m_mft.ReadRecord();
        // An extension must point back to this base record, or the name would be that of another
        // file.
        if (!extension || !IsRecordInUse(extension) ||
            RecordOfReference(RecordBaseReference(extension)) != base)
            continue;
        const BYTE* name = FindBestFileName(extension, size);
        if (!name)
            continue;
        const BYTE* value = AttrValue(name);
        if (!found || value[kFileNameNamespace] < info.nameSpace)
            ReadFileName(value, info);
        found = true;
    }
    m_mft.SetRecordNumber(base);
    if (!saved.empty())
        std::copy(saved.begin(), saved.end(), current);
    m_pCurrentRecord = current;
    return found;
}

// Falls back to the "none" filter for an extension without one of its own.
FilterI* NtfsVolume::FilterFor(const WString& name)
{
    if (!VARKEL_CHECK(m_pFiltersManager != 0))
        return nullptr;
    FilterI* filter = m_pFiltersManager->GetFilter(GetFileExtension(name));
    return filter ? filter : m_pFiltersManager->GetNoneFilter();
}

// Gives a stream its id when the first accepted part of it turns up. For a named stream `baseId`
// is the file's index, under which the stream becomes a child; for the unnamed one it is the
// parent folder. It is a reference, as adding the file here changes it for the caller too.
uint32_t NtfsVolume::AssignIds(MftFileInfo& file, bool named, const WString& streamName,
                               uint32_t& baseId, uint32_t parentIndex,
                               std::map<WString, uint32_t>& streamIds)
{
    uint32_t used;
    if (m_pIndex2File)
    {
        if (baseId == cUIMax)
        {
            // A named stream of a file not yet in the tree: the file first.
            VARKEL_ASSERT(parentIndex != cUIMax);
            VARKEL_ASSERT(file.treeIndex == cUIMax);
            file.treeIndex = m_pIndex2File->AddResourceName(file.name, parentIndex);
            baseId = file.treeIndex;
        }
        else if (named && !m_pIndex2File->HasName(baseId))
        {
            // A record reserved by the whole-volume scan.
            VARKEL_ASSERT(file.treeIndex == baseId);
            m_pIndex2File->SetResourceAt(file.name, baseId, parentIndex);
        }
        used = m_pIndex2File->AddResourceName(named ? streamName : file.name, baseId);
    }
    else
    {
        // Without a tree the ids come from a counter, the file before its stream: at 50, a named
        // stream of a new file gives the file 50 and the stream 51.
        if (file.treeIndex == cUIMax && parentIndex != cUIMax)
            file.treeIndex = m_nStreamId++;
        used = named ? m_nStreamId++ : file.treeIndex;
        if (named)
            baseId = file.treeIndex;
    }
    if (named)
    {
        // ProcessRecordData has already made this entry with cUIMax. With the id stored, parts of
        // the stream in later records join the same item.
        uint32_t& entry = streamIds[streamName];
        VARKEL_ASSERT(entry == cUIMax);
        entry = used;
    }
    else if (file.treeIndex == cUIMax)
        file.treeIndex = used;
    else
        VARKEL_ASSERT(file.treeIndex == used);
    return used;
}

// Goes through the DATA attributes of the current record. Resident data and data whose content is
// not wanted are delivered here; other data goes to the set. `file` is updated along the way, so
// that later records of the same file start from the sizes and flags found so far.
void NtfsVolume::ProcessRecordData(NtfsFilesSetHandler& set, MftFileInfo& file,
                                   std::map<WString, uint32_t>& streamIds,
                                   std::set<uint32_t>& processed, uint32_t parentIndex)
{
    const BYTE* record = m_pCurrentRecord;
    const uint32_t recordSize = m_mft.m_nRecordSize;
    const BYTE* attr = FindAttribute(record, recordSize, AT_DATA);
    if (!attr)
        return;
    if (!VARKEL_CHECK(m_pFiltersManager != 0))
        return;
    const bool wantContent = m_pProcessor && m_pProcessor->NeedsContent();
    FilterI* none = m_pFiltersManager->GetNoneFilter();
    FilterI* fileFilter = m_pFiltersManager->GetFilter(GetFileExtension(file.name));

    for (; attr; attr = FindAttribute(record, recordSize, AT_DATA, attr))
    {
        const bool named = AttrNameLength(attr) > 0;
        MftFileInfo stream;
        uint32_t usedId;
        uint32_t baseId;
        FilterI* filter;
        if (named)
        {
            stream.name = AttributeName(attr);
            if (!IsRecordableName(stream.name))
                continue;
            // Gives the id from an earlier part of this stream, or cUIMax when it has none yet.
            usedId = streamIds.try_emplace(stream.name, cUIMax).first->second;
            baseId = file.treeIndex;
            filter = m_pFiltersManager->GetFilter(GetFileExtension(stream.name));
            stream.creation = file.creation;
            stream.modification = file.modification;
            stream.lastAccess = file.lastAccess;
            stream.attributes = file.attributes | FILE_ATTRIBUTE_STREAM_ITEM;
        }
        else
        {
            // Starts from what is known of the file, so that a later part, which carries no sizes,
            // keeps those of the first.
            stream = file;
            usedId = file.treeIndex;
            baseId = parentIndex;
            filter = fileFilter;
        }
        // Content is read when the processor asks for it and the extension has a filter other than
        // "none".
        const bool content = wantContent && filter && filter != none;
        if (stream.packFlags == 0)
            stream.packFlags = AttrFlags(attr);
        if (named)
            stream.packFlags |= kNtfsPackStream;
        else
            VARKEL_ASSERT(0x0000 == (0x2000 & stream.packFlags));
        // The stream has been delivered or rejected, so its further parts have nothing to add.
        if (usedId != cUIMax && processed.count(usedId))
            continue;

        if (AttrIsNonResident(attr))
        {
            // The sizes of the FILE_NAME are a copy that may lag behind: the
            // first extent of the data attribute is the one that holds them.
            if (AttrStartVcn(attr) == 0)
            {
                stream.allocatedSize = AttrAllocatedSize(attr);
                stream.realSize = AttrDataSize(attr);
                if (!named)
                {
                    file.allocatedSize = stream.allocatedSize;
                    file.realSize = stream.realSize;
                }
            }
            // The filter sees the id, or cUIMax for a stream that is not in the tree yet.
            stream.treeIndex = usedId;
            const bool accepted = MatchFile(stream);
            // The runs below are stored under the id, so it has to exist before they are added.
            if (accepted && content && usedId == cUIMax)
                usedId = AssignIds(file, named, stream.name, baseId, parentIndex, streamIds);
            const uint16_t unit = AttrCompressionUnit(attr);
            if (stream.compressionUnit != 0 && unit != 0 && unit != stream.compressionUnit)
                ReportAssertion(u"compression_unit_size == pAttributeN->compression_unit_size",
                                u"NtfsVolume", __LINE__);
            // A part with a unit of 0 leaves the one known so far.
            if (unit != 0)
                stream.compressionUnit = unit;
            if (accepted && content)
            {
                std::vector<NtfsRun> runs;
                const bool sound = DecodeRunsWithHoles(attr, runs);
                VARKEL_ASSERT(usedId != cUIMax);
                if (sound && set.ReserveRuns(uint32_t(runs.size())))
                {
                    // Each part begins at its own VCN and holes count, so the parts of a stream
                    // fit together in the set: a part at 16 with runs of 8 and 4 adds VCNs 16 and
                    // 24.
                    uint64_t vcn = AttrStartVcn(attr);
                    for (const NtfsRun& run : runs)
                    {
                        set.AddRun(run.lcn, run.length, vcn, usedId);
                        vcn += run.length;
                    }
                }
            }
            if (accepted)
            {
                // Still without an id when no content is wanted, as the earlier assignment was for
                // runs.
                if (usedId == cUIMax)
                    usedId = AssignIds(file, named, stream.name, baseId, parentIndex, streamIds);
                else if (m_pIndex2File)
                    m_pIndex2File->SetResourceAt(named ? stream.name : file.name, usedId, baseId);
                // With content the delivery waits for ProcessCollectedFiles, and the id stays out
                // of `processed` so that later parts can still add their runs. Without content the
                // item is delivered now, without bytes, and marked so that a later part does not
                // deliver it again.
                if (content)
                    set.AddFileInfo(usedId, stream.realSize, stream.compressionUnit,
                                    stream.packFlags, file.creation, file.modification,
                                    file.lastAccess, stream.attributes);
                else
                {
                    processed.insert(usedId);
                    DeliverResident(usedId, stream.name, nullptr, stream.realSize, file.creation,
                                    file.modification, file.lastAccess, stream.attributes);
                }
            }
            else if (usedId != cUIMax)
            {
                // A rejected stream that has an index still takes its process number; one without
                // an index was never entered and needs none.
                processed.insert(usedId);
                NextProcessNum(usedId);
            }
        }
        else
        {
            // A resident value is the whole data: its length is the size.
            stream.realSize = AttrValueLength(attr);
            if (named)
                stream.allocatedSize = 0;
            else
                file.realSize = stream.realSize;
            stream.treeIndex = usedId;
            if (MatchFile(stream))
            {
                if (usedId == cUIMax)
                    usedId = AssignIds(file, named, stream.name, baseId, parentIndex, streamIds);
                else if (m_pIndex2File)
                    m_pIndex2File->SetResourceAt(named ? stream.name : file.name, usedId, baseId);
                VARKEL_ASSERT(usedId != cUIMax);
                processed.insert(usedId);
                // Null bytes tell DeliverResident to pass on the size, times and attributes alone.
                DeliverResident(usedId, stream.name, content ? AttrValue(attr) : nullptr,
                                stream.realSize, file.creation, file.modification, file.lastAccess,
                                stream.attributes);
            }
            else if (usedId != cUIMax)
            {
                processed.insert(usedId);
                NextProcessNum(usedId);
            }
            if (named)
                continue;
        }
        if (!named)
        {
            // Kept for the parts of the unnamed stream in later records, which start from a copy
            // of `file`.
            file.compressionUnit = stream.compressionUnit;
            file.packFlags = stream.packFlags;
        }
    }
}

// In the tree a named stream is a child of its file, so its path comes out as "/d/a.txt/meta". The
// separator in front of the name is turned into a colon: "/d/a.txt:meta".
WString NtfsVolume::DeliveryPath(uint32_t id, const WString& name, uint32_t attributes)
{
    WString path = GetResourcePath(id);
    if ((attributes & FILE_ATTRIBUTE_STREAM_ITEM) && path.size() > name.size())
    {
        WChar& separator = path[path.size() - name.size() - 1];
        if (separator == u'/' || separator == u'\\')
            separator = u':';
    }
    return path;
}

// Delivers one item through the filter for its name. `bytes` may be null, and the stream then
// carries the name, size and times but no memory.
void NtfsVolume::DeliverResident(uint32_t id, const WString& name, const BYTE* bytes, uint64_t size,
                                 uint64_t creation, uint64_t modification, uint64_t lastAccess,
                                 uint32_t attributes)
{
    FilterI* filter = FilterFor(name);
    if (!m_pProcessor || !filter)
    {
        // The process number is taken even when nothing can be delivered.
        NextProcessNum(id);
        return;
    }
    // A processor may change the bytes it is given: it gets a copy, not the
    // record buffer.
    std::vector<BYTE> copy;
    DataStreamMem stream;
    stream.SetCopyData(m_pCopyData);
    if (bytes)
    {
        copy.assign(bytes, bytes + size);
        stream.SetMemory(copy.data(), uint32_t(copy.size()));
    }
    stream.SetName(name);
    stream.SetFullName(DeliveryPath(id, name, attributes));
    stream.SetFindData(FindData(attributes, creation, modification, lastAccess, size));
    // Lets go of an earlier stream before the filter runs. The second detach at the end is needed
    // because `stream` and `copy` are local.
    m_pProcessor->DetachDataStream();
    filter->Process(m_pProcessor, &stream);
    const uint32_t number = NextProcessNum(id);
    m_pProcessor->ResourceDone(id, number, false);
    m_pProcessor->DetachDataStream();
}

// Delivers the files whose runs were collected, in order of their place on the volume. An empty
// set is a success. False means that a stop was requested.
bool NtfsVolume::ProcessCollectedFiles(NtfsFilesSetHandler& set)
{
    if (!set.SortRuns() || !set.IndexFiles() || set.m_nFiles == 0)
        return true;
    // Sorts the files by LCN and carries the index of their first run along: with LCNs 900 and
    // 100, the second file is read first. RegroupRuns and PlanReadAhead come after this, as they
    // work on the new order.
    CoSortUInt64Asc(set.m_pFileLcn.get(), set.m_pFileFirstRun.get(), set.m_nFiles);
    if (!set.RegroupRuns())
        return true;
    set.PlanReadAhead();
    const uint32_t files = set.m_nFiles;
    SetMainProgressRange(files);
    const uint32_t step = std::max<uint32_t>(100, files / 100);
    for (uint32_t f = 0; f < files; ++f)
    {
        // The position of the file's first run in the parallel arrays of the set; the id, offsets,
        // lengths and VCNs are all read from there.
        const uint32_t first = set.m_pFileFirstRun[f];
        const uint32_t id = set.m_pId[first];
        const NtfsStreamInfo& info = set.GetFileInfo(id);
        // Without a tree no name is known, so the filter is chosen for an empty one.
        const WString name = m_pIndex2File ? m_pIndex2File->GetResourceNameText(id) : WString();
        FilterI* filter = FilterFor(name);
        if (filter && m_pProcessor)
        {
            DataStreamNtfs stream(&m_cache, m_pCopyData);
            stream.SetBuffer(&m_contentBuffer);
            stream.SetRuns(m_mft.m_nClusterSize, set.FileRunCount(f), set.m_pOffset.get() + first,
                           set.m_pLength.get() + first, set.m_pVCNNum.get() + first, info);
            stream.SetName(name);
            stream.SetFullName(DeliveryPath(id, name, info.access_flags));
            stream.SetFindData(FindData(info.access_flags, info.creation, info.modification,
                                        info.last_access, info.m_nRealSize));
            m_pProcessor->DetachDataStream();
            filter->Process(m_pProcessor, &stream);
            const uint32_t number = NextProcessNum(id);
            m_pProcessor->ResourceDone(id, number, false);
            m_pProcessor->DetachDataStream();
            // Closed after the processor has been detached, so that it no longer holds the stream.
            stream.Close(false);
        }
        else
            NextProcessNum(id);
        // Asked after the file has its number and its ResourceDone, so a stop falls between two
        // files.
        if (StopRequested())
            return false;
        if ((f + 1) % step == 0)
            SetMainProgressDone(f + 1);
    }
    SetMainProgressDone(files);
    return true;
}
