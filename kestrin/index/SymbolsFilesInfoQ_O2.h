// The posting store of the index build: every resource adds one posting
// (resource number, count) per distinct symbol it contains, far more than
// memory holds, and the index file wants them grouped by symbol.
//
// Postings go to level 1 (SymbolsBuffers.h). When level 1 is nearly full,
// each symbol's chain is written as one run into the run file and the run's
// position and length are recorded on level 2; when level 2 is nearly
// full, each symbol's level-2 entries are written as one block into the
// block file (the run file's name + ".II"), a symbol's blocks forming a
// list linked forwards in that file. At the end both levels are flushed
// and the merge follows each symbol's blocks, copies its runs in order into
// the output and records where its posting list starts; the directory
// follows (16 bytes per symbol in first-seen order: symbol, resource
// count, list bytes, list position, cUIMax and 0 bytes for a symbol found
// in more resources than the ratio limit allows).
//
// A list's bytes do not depend on when the flushes happened: deltas carry
// on across runs, so any buffer sizes give the same lists.
//
// The run and block files live in a private folder made inside the work
// folder and are removed when the store finishes or goes away. Positions
// that the formats record are unsigned 32-bit; a build that would need a
// larger one fails with EFBIG instead of wrapping. After any failure the
// store refuses further postings and its error tells what failed.
#pragma once

#include "kestrin/counting/HTableOAT.h"
#include "kestrin/index/IndexFiles.h"
#include "kestrin/index/SymbolsBuffers.h"

class SymbolsFilesInfoQBaseO2
{
public:
    SymbolsFilesInfoQBaseO2();
    virtual ~SymbolsFilesInfoQBaseO2() = default;
    SymbolsFilesInfoQBaseO2(const SymbolsFilesInfoQBaseO2&) = delete;
    SymbolsFilesInfoQBaseO2& operator=(const SymbolsFilesInfoQBaseO2&) = delete;

    // tableSize slots for the states; level-1 and level-2 capacities in
    // bytes with their bit counts; the names of the run file, the postings
    // file, the block file and the directory file.
    virtual void Init(uint32_t tableSize, uint32_t ignored, uint32_t level1Size,
                      uint32_t level1Bits, uint32_t level2Size, uint32_t level2Bits,
                      const WString& runFile, const WString& postingsFile, const WString& blockFile,
                      const WString& directoryFile) = 0;
    // Keeps the folder (with a trailing '/'), made with its parents when
    // missing; false when it neither exists nor can be made.
    virtual bool SetWorkFolder(const WString& folder);
    virtual void DeleteTempFiles() {}
    virtual bool WriteDirectoryFile() = 0;
    virtual bool WriteDirectory(ByteOutStream& out) = 0;
    // Posting lists into work folder + postings name, directory into work
    // folder + directory name.
    virtual bool FinishToFiles(uint32_t resourceTotal) = 0;
    // Posting lists and directory into out; directoryPos receives where the
    // directory starts.
    virtual bool FinishToStream(IndexOutFile& out, uint32_t resourceTotal,
                                uint32_t& directoryPos) = 0;
    // Symbol 0 is ignored (true). False when the symbol finds no room in
    // the table or the store has failed.
    virtual bool AddPosting(uint32_t symbol, uint32_t value, uint32_t resource) = 0;

    const WString& GetWorkFolder() const { return m_strWorkFolder; }
    const IndexBuildError& GetError() const { return m_error; }
    bool Failed() const { return m_error.IsSet(); }

protected:
    WString m_strWorkFolder;
    // The output buffer (runs of a level-1 flush, lists of the merge) and
    // the block buffer (blocks of a level-2 flush); both grow to fit the
    // largest run or block.
    uint32_t m_nMax = 3000000;
    std::unique_ptr<unsigned char[]> m_pBuffer;
    uint32_t m_nMaxII = 100000;
    std::unique_ptr<unsigned char[]> m_pBufferII;
    // A symbol in more than this share of the resources is left out.
    double m_dRatio = 1.0;
    IndexBuildError m_error;
};

class SymbolsFilesInfoQ_O2 : public SymbolsFilesInfoQBaseO2
{
public:
    // The symbol table's first size and level 1's largest (their memory is
    // touched as they fill).
    static constexpr uint32_t kFirstTableSlots = 2000003;
    static constexpr uint32_t kMostLevel1Bytes = 64u << 20;

    SymbolsFilesInfoQ_O2() = default;
    ~SymbolsFilesInfoQ_O2() override;

    void Init(uint32_t tableSize, uint32_t ignored, uint32_t level1Size, uint32_t level1Bits,
              uint32_t level2Size, uint32_t level2Bits, const WString& runFile,
              const WString& postingsFile, const WString& blockFile,
              const WString& directoryFile) override;
    // Also makes the private folder and creates both temporary files.
    bool SetWorkFolder(const WString& folder) override;
    void DeleteTempFiles() override;
    bool WriteDirectoryFile() override;
    bool WriteDirectory(ByteOutStream& out) override;
    bool FinishToFiles(uint32_t resourceTotal) override;
    bool FinishToStream(IndexOutFile& out, uint32_t resourceTotal, uint32_t& directoryPos) override;
    bool AddPosting(uint32_t symbol, uint32_t value, uint32_t resource) override;
    // AddPosting for each symbol of one resource in turn, up to the first
    // refusal; answers how many were taken. Knowing the symbols ahead, it
    // fetches their states early, which a walk over millions of symbols
    // otherwise spends most of its time waiting for. A binary resource's
    // symbols that the table does not hold yet are added only while the
    // build's binary resources have added fewer than the binary symbol
    // limit; the postings of the others are left out (and count as taken).
    uint32_t AddPostings(const uint32_t* symbols, const uint32_t* values, uint32_t count,
                         uint32_t resource, bool binary = false);

    // The new symbols binary resources may add over a whole build: random
    // bytes hold millions of distinct codes, text a few hundred thousand,
    // and each symbol costs its state in memory until the end. Tests lower
    // it.
    static constexpr uint32_t kMostBinarySymbols = 1u << 18;
    void SetBinarySymbolLimit(uint32_t limit) { m_nBinaryLimit = limit; }
    uint32_t GetBinarySymbols() const { return m_nBinarySymbols; }
    uint64_t GetBinaryPostingsLeftOut() const { return m_nBinaryLeftOut; }

    // The largest position the files may record; tests lower it to reach
    // the limit with small files.
    void SetPositionLimit(uint64_t limit) { m_nLimit = limit; }

    // The states in first-seen order.
    uint32_t GetSymbolCount() const { return m_table.GetCount(); }
    uint32_t GetSymbolAt(uint32_t i) const { return m_table.GetKey(i); }
    uint8_t GetBits() const { return m_level1.GetBits(); }
    uint32_t GetLevel1Flushes() const { return uint32_t(m_vecRunRegions.size()); }
    uint32_t GetLevel2Flushes() const { return uint32_t(m_vecBlockRegions.size()); }
    // The private folder of the temporary files (empty when none).
    const WString& GetTempFolder() const { return m_strTempFolder; }
    const WString& GetRunFilePath() const { return m_runFile.GetPath(); }
    const WString& GetBlockFilePath() const { return m_blockFile.GetPath(); }

private:
    // AddPosting; without newSymbol a symbol the table does not hold yet is
    // left out (true: nothing failed).
    bool Add(uint32_t symbol, uint32_t value, uint32_t resource, bool newSymbol);
    bool FlushLevel1();
    bool FlushLevel2();
    bool Merge(IndexOutFile& out, uint32_t resourceTotal);
    bool CopyRun(IndexOutFile& out, RegionReader& runs, uint64_t pos, uint32_t length, uint32_t& n);
    // Both levels out, the level buffers released.
    bool FlushAll();
    bool Fail(const WString& operation, int code, const WString& path);
    bool TooLarge(const WString& path);
    bool WriteTemp(IndexTempFile& file, uint64_t pos, const void* data, size_t size);
    static void GrowBuffer(std::unique_ptr<unsigned char[]>& buffer, uint32_t& capacity,
                           uint32_t need, uint32_t used);

    HTableOAT<SymbolQueueSL> m_table;
    SymbolsBufferO m_level1;
    SymbolsBuffer m_level2;
    WString m_strRunName;
    WString m_strPostingsName;
    WString m_strBlockName;
    WString m_strDirectoryName;
    WString m_strTempFolder;
    IndexTempFile m_runFile;
    IndexTempFile m_blockFile;
    // Where each level-1 and level-2 flush began writing.
    std::vector<uint64_t> m_vecRunRegions;
    std::vector<uint64_t> m_vecBlockRegions;
    uint64_t m_nRunEnd = 0;
    uint64_t m_nBlockEnd = 0;
    uint64_t m_nLimit = kMaxIndexPosition;
    uint32_t m_nBinaryLimit = kMostBinarySymbols;
    uint32_t m_nBinarySymbols = 0;
    uint64_t m_nBinaryLeftOut = 0;
};
