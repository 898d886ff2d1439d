// SIndexB_O: the resource processor of an index build. It counts every
// resource's text with the counter object of its index kind, turns the
// counts into postings (SymbolsFilesInfoQ_O2) and at the end of the walk
// writes the index file:
//
//   offset  size  field
//   0       1     index kind (1-5)
//   1, 2    1+1   reserved, 0
//   3       4     symbol-table size
//   7       4     level-1 buffer size
//   11      4     nBits of the posting lists
//   15      4     level-2 buffer size
//   19      4     directory pos   (where the posting lists end)
//   23      4     tree pos        (where the directory ends)
//   27      4     term-dictionary pos (where the tree ends)
//   31      ...   posting lists; directory (16 bytes a symbol); u32 n, the
//                 tree's words per record (0 without a tree), and the tree;
//                 the term dictionary (kind 5 only); u32 nFullCollect, the
//                 segment mode the text was counted in (the mapper context)
//
// All integers are unsigned 32-bit little-endian. Without an index file
// name the same content goes to separate files instead: the postings and
// the directory into the work folder ("TestAddSymbolOpt", "InfoSymbol" as
// the job names them), the tree and the term dictionary into the index
// folder ("Index2File.txt", "TermDictionary.txt"), without header, n or
// segment mode.
//
// Every output is written beside its target and renamed over it only when
// complete, so a failed build keeps the old index. SetIndexPath already
// starts the first output, which refuses an unwritable folder before the
// walk; a failure during the walk asks the job to stop. GetError then names
// the failed operation ("index.SetSaveDir", "index.Write", "index.Read"),
// the system's error code and the path.
//
// A walk that reads on several threads counts each resource on a reading
// thread through a worker (CreateWorker) with a counter object of its own;
// the worker's ResourceDone, called on the walking thread in walk order,
// hands what it counted on to a posting thread (PostingAdder), which adds it
// to the store in that order, as the writer adds its own counts. The
// records' totals are set when the walk ends. So the files are the same
// bytes whatever the number of threads. The word kind gives no workers: its
// process-wide dictionary numbers words in the order they are first met,
// which only one counting thread keeps.
//
// Memory stays bounded on binary content (a block with a NUL byte, as
// search tools tell binary files): such a resource is counted only up to
// its first kBinaryCodes codes from that block on, and binary resources
// add at most the store's binary symbol limit of new symbols over the
// whole build; their postings of other symbols are left out. Text is
// indexed whole, as before, and so is binary content within the limits.
#pragma once

#include "kestrin/core/ResourceProcessorImpl.h"
#include "kestrin/index/IndexFiles.h"
#include "kestrin/index/SymbolsFilesInfoQ_O2.h"
#include "kestrin/tree/RecordBlocks.h"

#include <atomic>
#include <memory>
#include <vector>

class IStopEnum;
class PostingAdder;

// What an index build is made with: the index kind, the sizes of the
// posting store, the names of its files and the folder they go to. The
// defaults are those of the index job's small size.
struct IndexBuildOptions
{
    uint8_t kind = 3;
    // Slots of the posting store's symbol table.
    uint32_t tableSize = 201403;
    // Bytes of the level-1 posting buffer.
    uint32_t level1Size = 10000000;
    // Bits of a posting's count kept beside its delta.
    uint32_t nBits = 3;
    WString runFile = u"Index.tmp";
    WString postingsFile = u"TestAddSymbolOpt";
    WString blockFile = u"Index.tmp.II";
    WString directoryFile = u"InfoSymbol";
    WString tempFolder;
};

class SIndexB : public ResourceProcessorImpl
{
public:
    const WString& GetIndexFolder() const { return m_strIndexFolder; }
    void SetIndex2FileName(const WString& name) { m_strIndex2FileName = name; }

protected:
    // Ends with '/' once set.
    WString m_strIndexFolder;
    WString m_strIndex2FileName;
};

class SIndexB_O : public SIndexB
{
public:
    SIndexB_O();
    ~SIndexB_O() override;

    // The posting store and the counter object of the kind (a kind without
    // one is reported and leaves the writer without counter).
    void Init(const IndexBuildOptions& options);
    // Empty: write the separate files.
    void SetIndexFileName(const WString& name) { m_strIndexFileName = name; }
    // Makes the index folder, the work folder and the temporary files, and
    // starts the first output; false (GetError) when any of them fails.
    bool SetIndexPath(const WString& folder);
    // The job's stop request: the counter object polls it, and a failed
    // write asks for a stop so that the walk does not go on for nothing.
    void SetStopRequest(IStopEnum* stop);

    void SetMapperContext(const uint32_t& context) override;
    void BeginWalk(uint32_t sizeHint) override;
    // Adds the counted symbols as postings of postingResource and stores
    // their total in the resource's record.
    bool ResourceDone(uint32_t resource, uint32_t postingResource, bool recordedBefore) override;
    void EndWalk() override;
    // Null for the word kind, without a counter object or after a failure.
    std::unique_ptr<IResourceProcessor> CreateWorker() override;
    void GetName(WString& name) override { name = kBlockIndexTotals; }
    uint32_t GetBlockSize() override { return 1; }
    bool WritesIndex() override { return true; }

    // After EndWalk: whether every output was written and put in place.
    bool Succeeded() const { return m_bWritten; }
    const IndexBuildError& GetError() const;
    SymbolsFilesInfoQ_O2* GetPostingStore() const { return m_pStore.get(); }
    uint8_t GetKind() const { return m_nKind; }
    // The largest position the files may record; tests lower it.
    void SetPositionLimit(uint64_t limit);
    // The codes a binary resource is counted with at most, and the new
    // symbols binary resources may add (SymbolsFilesInfoQ_O2); tests lower
    // them. Before the walk.
    static constexpr uint32_t kBinaryCodes = 1u << 18;
    void SetBinaryLimits(uint32_t codes, uint32_t symbols);
    // After the walk: the binary resources cut at their codes.
    uint32_t GetBinaryResourcesCut() const { return m_nBinaryCut; }

private:
    friend class SIndexWorker;
    // One resource's counted symbols and their counts as postings of
    // postingResource, their total into the record of resource (through the
    // posting thread while there is one). The lists may be taken.
    bool AddCounted(uint32_t resource, uint32_t postingResource, std::vector<uint32_t>& symbols,
                    std::vector<uint32_t>& counts, uint32_t total, bool binary);
    // Counts a binary resource the counter cut at its codes (any thread).
    void NoteBinaryCut(ResourceIdxInfoI& counter, bool binary);
    // Waits for the posting thread and sets the totals of what it took.
    void FinishAdder();
    bool WriteIndexFile(uint32_t resourceTotal);
    bool WriteSeparateFiles(uint32_t resourceTotal);
    bool WriteTermDictionary(ByteOutStream& out);
    bool Fail(const WString& operation, int code, const WString& path);
    // The output SetIndexPath starts: the index file, or the tree file.
    WString FirstOutputPath() const;

    std::unique_ptr<SymbolsFilesInfoQ_O2> m_pStore;
    WString m_strIndexFileName;
    // "TermDictionary.txt" for kind 5, else empty.
    WString m_strTermDictionaryName;
    WString m_strTempFolder;
    uint8_t m_nKind = 0;
    uint8_t m_nReserved1 = 0;
    uint8_t m_nReserved2 = 0;
    uint32_t m_nTableSize = 0;
    uint32_t m_nLevel1Size = 0;
    uint32_t m_nBits = 0;
    uint32_t m_nLevel2Size = 0;

    // One resource's symbols and counts, handed to the store together.
    std::vector<uint32_t> m_vecSymbols;
    std::vector<uint32_t> m_vecCounts;
    IStopEnum* m_pStop = nullptr;
    // The walk's size hint, which workers' counters are made with.
    uint32_t m_nSizeHint = 0;
    std::unique_ptr<IndexOutFile> m_pOut;
    // The posting thread, while workers count.
    std::unique_ptr<PostingAdder> m_pAdder;
    IndexBuildError m_error;
    bool m_bWritten = false;
    uint64_t m_nLimit = kMaxIndexPosition;
    uint32_t m_nBinaryCodes = kBinaryCodes;
    std::atomic<uint32_t> m_nBinaryCut{0};
};
