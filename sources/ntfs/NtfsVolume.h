// The NTFS volume spider: walks an NTFS volume by reading its MFT and folder
// indexes itself instead of listing folders through the operating system,
// and hands the file contents to the filters after the walk, in the order
// they lie on the disk.
//
// A volume is an image file or block device whose boot sector says NTFS, or
// the file system mounted at a mount point (read through the mount's
// source). Paths below a volume continue its path: "/data/v.img/dir/f.txt"
// inside an image, the real path under the mount point of a mounted volume.
// A named stream's path is the file's path, ':' and the stream's name.
//
// Two walk modes:
// - a lone bare volume (the image or device path, or the mount point) with
//   unlimited depth reads every MFT record in record order;
// - otherwise each start path is followed to its record and the folder tree
//   below it is walked, children in record-number order.
// Both only build the resource tree, apply the file filter, deliver folders
// and names (and resident data, a few hundred bytes inside the record) and
// collect the runs of the streams whose content is wanted; the content phase
// reads those afterwards sorted by disk position.
//
//   NtfsVolumeFactory factory;
//   if (factory.Accepts(path)) spider = factory.Create(params);
//
// A spider lives for one run on the job's worker thread.
#pragma once

#include "base/LockedBuffer.h"
#include "kestrin/core/MftFileInfo.h"
#include "kestrin/walk/SpiderProcessor.h"
#include "kestrin/walk/SpiderProcessorFactory.h"
#include "sources/ntfs/CacheSequentialFilesSet.h"
#include "sources/ntfs/MFTNtfsFileHandler.h"
#include "sources/ntfs/NtfsRecords.h"

#include <map>
#include <set>
#include <vector>

class FilterI;
class NtfsFilesSetHandler;

// A path taken apart into its volume and the names below the volume's root.
struct NtfsPathParts
{
    // What the MFT reader opens: the image, the device or the mount point.
    WString volume;
    // What the root folder (record 5) is named by: the mount point of a
    // mounted volume, the image or device path otherwise.
    WString driveName;
    // The names below the root, in order (none for a bare volume).
    std::vector<WString> components;
};

// False when the path lies on no NTFS volume: it neither is nor begins with
// an image or device with an NTFS boot sector, nor lies on a mounted NTFS
// file system.
bool SplitNtfsPath(const WString& path, NtfsPathParts& parts);

// What "administrator rights" mean for the reader here: the volume under
// the path opens for reading.
bool CanReadNtfsVolume(const WString& path);

class NtfsVolumeFactory : public SpiderProcessorFactory
{
public:
    NtfsVolumeFactory() { m_nPriority = 10; }

    SpiderProcessor* Create(ParamsHolder* params) override;
    void GetName(WString& name) const override;
    // Any path on an NTFS volume (see SplitNtfsPath).
    bool Accepts(const WString& path) const override;
    SpiderProcessorFactory* Clone() const override;
};

// The search worker's rule for its own factory: priority 10 when the walk
// has unlimited depth and the first path's volume can be read, else 0 so
// that the generic spider serves the paths. When the paths lie on an NTFS
// volume that cannot be read, says so in the log.
void SetWorkerNtfsPriority(NtfsVolumeFactory& factory, int32_t depth,
                           const std::vector<WString>& paths);

class NtfsVolume : public SpiderProcessor
{
public:
    using ChildMap = std::map<uint64_t, MftFileInfo>;

    explicit NtfsVolume(ParamsHolder* params);
    ~NtfsVolume() override;

    bool Run(int32_t depth) override;
    // The item counter, then increments it.
    virtual uint32_t NextItemNumber();

    // The steps of a run, with the volume open.
    bool ScanWholeVolume(const WString& driveName);
    // Walks the folder whose record is current, below tree record
    // `folderIndex`; `depth` is what remains for its children's listing.
    bool WalkDirectory(uint32_t folderIndex, uint32_t depth);
    // The children of the folder whose record is current; false on a stop.
    bool ListDirectory(ChildMap& children);
    // The entries of the INDEX_ROOT and INDEX_ALLOCATION of the current
    // record into the map; false when a damaged index ended the listing.
    bool ReadIndexRoot(ChildMap& children);
    // Makes the path's record current; false when it is not found.
    bool LocatePath(const WString& path);
    // The record of a name in the current folder record's index.
    bool FindNameInDirectory(const WString& name, uint64_t& record);
    // The best FILE_NAME of the current record, its times from the
    // STANDARD_INFORMATION; false when the record has no resident FILE_NAME.
    bool GetBestFileInfo(MftFileInfo& info);

    // Every DATA attribute of the current record: delivered at once (names,
    // resident data), collected for the content phase, or counted only.
    void ProcessRecordData(NtfsFilesSetHandler& set, MftFileInfo& file,
                           std::map<WString, uint32_t>& streamIds, std::set<uint32_t>& processed,
                           uint32_t parentIndex);
    void DeliverResident(uint32_t id, const WString& name, const BYTE* bytes, uint64_t size,
                         uint64_t creation, uint64_t modification, uint64_t lastAccess,
                         uint32_t attributes);
    // The content phase; false on a stop.
    bool ProcessCollectedFiles(NtfsFilesSetHandler& set);

    static constexpr uint32_t kReadBufferSize = 0x1000000;
    // Records below this number are the volume's own files.
    static constexpr uint64_t kFirstUserRecord = 24;
    static constexpr uint64_t kRootRecord = 5;

    // The state below is the spider's own; tests look at it.
    HANDLE m_hVolume = INVALID_HANDLE_VALUE;
    BYTE* m_pCurrentRecord = nullptr;
    uint32_t m_nReadBufferSize = kReadBufferSize;
    LockedBuffer m_readBuffer;
    CacheSequentialFilesSet m_cache;
    MFTNtfsFileHandler m_mft;
    uint32_t m_nItemCounter = 0;
    uint32_t m_nStreamId = 0;
    uint32_t m_nCacheSize = 0x2000000;
    MftFileInfo m_scratchInfo;

private:
    // A file record (the current one) and the records its ATTRIBUTE_LIST
    // names for DATA.
    void ProcessFileRecord(NtfsFilesSetHandler& set, MftFileInfo& file, uint32_t parentIndex,
                           uint64_t record);
    // Gives a stream its tree record (or id) the first time it is used.
    uint32_t AssignIds(MftFileInfo& file, bool named, const WString& streamName, uint32_t& baseId,
                       uint32_t parentIndex, std::map<WString, uint32_t>& streamIds);
    void DeliverFolder(const MftFileInfo& info, uint32_t index, uint32_t processNum);
    bool MatchFile(const MftFileInfo& info) const;
    bool MatchFolder(const MftFileInfo& info) const;
    // The path of a delivered stream: the tree's, with the ':' of a named
    // stream.
    WString DeliveryPath(uint32_t id, const WString& name, uint32_t attributes);
    FilterI* FilterFor(const WString& name);
    // Entries of an index node [begin, end) handed to `take` (key, key
    // length, record); false when a damaged entry ends the node.
    template <class Take> bool ReadIndexEntries(const BYTE* begin, const BYTE* end, Take take);
    // Every index block of the runs of an INDEX_ALLOCATION extent (from
    // cluster `startVcn` of the allocation), each handed to
    // ReadIndexEntries; false when a damaged block or a short read ended it.
    template <class Take>
    bool ReadIndexAllocation(const std::vector<NtfsRun>& runs, uint64_t startVcn, uint64_t dataSize,
                             const std::vector<BYTE>& bitmap, Take take);
    template <class Take> bool ReadIndexOfRecord(Take take);
    // The records holding the current folder record's index (its own, or
    // those its ATTRIBUTE_LIST names); false when the list is damaged.
    bool IndexRecords(std::vector<uint64_t>& records);
    bool ReadCurrentRecord(uint64_t record, bool batched);
    // Makes a record of the whole-volume scan current (through the
    // read-ahead): -1 on a read error (published), 0 when it is no named
    // base record in use, 1 with its best name in `info`.
    int ReadScannedRecord(uint64_t record, MftFileInfo& info);
    // The best FILE_NAME among the extension records the current record's
    // ATTRIBUTE_LIST names.
    bool FindFileNameInExtensions(MftFileInfo& info);
    void PublishReadError();
    uint32_t IndexBlockSizeOfBoot() const;

    // The index block size of the folder being listed (its INDEX_ROOT's).
    uint32_t m_nIndexBlockSize = 0;
    // The block buffer every stream of the content phase reads into, one
    // after the other (a buffer per stream would be mapped, faulted in and
    // unmapped for each file).
    LockedBuffer m_contentBuffer;
    // The run's files set, while a run lasts.
    NtfsFilesSetHandler* m_pFilesSet = nullptr;
};
