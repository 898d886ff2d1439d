// COle reads the compound files (the OLE2 container) of DOC, XLS and PPT
// documents; OleEntry is one stream of it, opened for reading.
//
// Open reads the header, the sector allocation table (BBD) through its
// master table (MSAT), the short-sector table (SBD) and the directory; it
// refuses what it cannot trust with a note on standard error ("Can't read
// BBD!" and the like) and the caller then extracts nothing. ReadDir hands
// out the directory entries in order, each with the list of its sectors
// built once, so reads and seeks inside an entry are lookups.
//
// Every chain is followed only while its links stay inside the tables and
// the file, and ends at the first sector it has already visited: a damaged
// or hostile file can make a list short, never endless. A sector link of 0
// ends an entry's chain and an SBD start of 0 means no SBD, as the files of
// the writers in use never link to sector 0.
//
// A COle reads through the extraction's StreamInput and belongs to that one
// extraction.
#pragma once

#include "sources/filters/DocInput.h"

#include <memory>
#include <string>
#include <vector>

class COle;

class OleEntry : public DocInputI
{
public:
    enum Type : uint8_t
    {
        Storage = 1,
        Stream = 2,
        LockBytes = 3,
        Root = 5,
    };

    // Position 0, the file position taken from the stream; 0.
    int Open();
    size_t Read(void* buffer, size_t size, size_t count) override;
    bool IsEOF() override { return m_nPos >= m_nLength; }
    int Seek(int64_t offset, int origin) override;
    int64_t Tell() override { return int64_t(m_nPos); }
    bool Skip(uint64_t count) override;
    void Free() {}

    // The low bytes of the name's UTF-16 units (at most 31 of them).
    const std::string& GetName() const { return m_strName; }
    uint8_t GetType() const { return m_nType; }
    // In bytes, never more than its sectors hold.
    uint32_t GetLength() const { return m_nLength; }
    bool IsBig() const { return m_bBig; }
    const std::vector<uint32_t>& GetSectors() const { return m_sectors; }

private:
    friend class COle;
    explicit OleEntry(COle& ole) : m_ole(ole) {}
    uint32_t BlockSize() const;
    // The file offset of block n of the entry; false when it has none.
    bool BlockOffset(size_t n, uint64_t& offset) const;

    COle& m_ole;
    std::string m_strName;
    uint8_t m_nType = 0;
    uint32_t m_nLength = 0;
    bool m_bBig = false;
    std::vector<uint32_t> m_sectors;
    uint32_t m_nPos = 0;
};

class COle
{
public:
    // The header's fields that the reader trusts within these bounds.
    static constexpr uint32_t kHeaderBytes = 512;
    static constexpr uint32_t kMinSectorShift = 7;
    static constexpr uint32_t kMaxSectorShift = 16;
    static constexpr uint32_t kBigEntryLength = 4096;

    explicit COle(StreamInput& stream) : m_stream(stream) {}
    virtual ~COle();
    COle(const COle&) = delete;
    COle& operator=(const COle&) = delete;

    // Opens the compound file on the stream (closing what was open); the
    // root entry, or null. The bytes already read are not needed: the
    // header is read again from the start.
    OleEntry* Open(const BYTE* firstBytes = nullptr, size_t count = 0);
    // The next entry of the directory; null at the end, at the first entry
    // whose type is not 1, 2, 3 or 5, or when nothing is open.
    std::unique_ptr<OleEntry> ReadDir();
    void Close();
    bool IsOpen() const { return m_pRoot != nullptr; }

    uint32_t GetSectorSize() const { return m_nSectorSize; }
    uint32_t GetShortSectorSize() const { return m_nShortSectorSize; }
    uint32_t GetEntryCount() const { return m_nEntries; }

private:
    friend class OleEntry;

    uint64_t SectorOffset(uint32_t sector) const
    {
        return m_nHeaderSize + uint64_t(sector) * m_nSectorSize;
    }
    // Reads one whole sector; false when it is not all there.
    bool ReadSector(uint32_t sector, BYTE* out);
    bool ReadMsat(const std::vector<BYTE>& header, std::vector<uint32_t>& msat);
    // Follows a chain of sectors through the BBD from start, appending each
    // sector's bytes to out, until a negative link, a link past the file or
    // the table, a sector met before or one that does not read.
    void ReadChain(uint32_t start, std::vector<BYTE>& out);
    std::unique_ptr<OleEntry> MakeEntry(const BYTE* record, uint32_t remaining);
    void BuildSectorList(OleEntry& entry, uint32_t start);

    StreamInput& m_stream;
    std::vector<uint32_t> m_bbd;
    std::vector<uint32_t> m_sbd;
    std::vector<BYTE> m_dir;
    uint32_t m_nEntries = 0;
    uint32_t m_nNextEntry = 0;
    uint64_t m_nFileLength = 0;
    uint32_t m_nSectorSize = 0;
    uint32_t m_nShortSectorSize = 0;
    uint32_t m_nHeaderSize = kHeaderBytes;
    // File length / sector size: the bound of every big-sector number.
    uint64_t m_nFileSectors = 0;
    std::unique_ptr<OleEntry> m_pRoot;
    // Marks of the sectors a chain has visited, cleared after each chain.
    std::vector<bool> m_visited;
};
