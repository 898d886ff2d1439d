// RPContentDigest: what the two checksum processors (RPCRC32, RPMD5Sum)
// share — the calls of the walk turned into start, update and finish of a
// checksum, and the judgement whether the content was seen whole.
//
// A checksum is only worth keeping when it covers the resource's bytes from
// first to last. The walk still reports a resource whose stream did not
// open (unreadable, vanished between listing and reading), whose reading
// ended early (a stop, a read error answered with Cancel, a file that
// shrank), and items that have no content of their own (folders, symbolic
// links, FIFOs and devices, which are never opened). Their checksum would be
// zero or the leftover of the previous file, and would make unrelated files
// look equal. IsComplete holds only when:
// - BeginResource came for this resource (the stream opened or the item was
//   shown), and
// - the item is not a folder, link or device by its find data, and
// - the stream had nothing more to give after the last block, and not
//   because it gave up early, or, when no block came, the item's known
//   size is 0.
// Each processor records either its checksum or its "no checksum" value.
#pragma once

#include "kestrin/core/ResourceProcessorImpl.h"
#include "kestrin/streams/DataStreamI.h"

class RPContentDigest : public ResourceProcessorImpl
{
public:
    void Clear() override {}
    bool ModifiesData() override { return false; }
    // False (the flag is set by nothing), as for every processor of the walk
    // that does not change data; the walk gives content to all the same.
    bool NeedsContent() override { return m_bNeedsContent; }
    void BeginResource() override;
    void SetResourceSize(uint64_t) override {}
    bool ProcessData(BYTE* bytes, uint32_t length) override;
    bool ProcessName(BYTE*, uint32_t) override { return true; }
    void SetDataStream(DataStreamI* stream) override;
    void EndResource() override { Finish(); }
    void DetachDataStream() override { m_pStream = nullptr; }
    void BeginWalk(uint32_t) override {}
    // Records the checksum, or the "no checksum" value when the content was
    // not seen whole; false without a tree or when a word cannot be written.
    bool ResourceDone(uint32_t first, uint32_t last, bool recordedBefore) override;
    void EndWalk() override {}

    // Whether the current resource's content was seen whole.
    bool IsComplete() const;

    // Folders (also as the NTFS name-record flag), links and devices.
    static constexpr DWORD kNoContentAttributes = FILE_ATTRIBUTE_DIRECTORY | 0x10000000 |
                                                  FILE_ATTRIBUTE_REPARSE_POINT |
                                                  FILE_ATTRIBUTE_DEVICE;

protected:
    virtual void Start() = 0;
    virtual void Update(const BYTE* bytes, uint32_t length) = 0;
    virtual void Finish() = 0;
    virtual bool Record(uint32_t record, bool complete) = 0;

    bool m_bContentSeen = false;
    bool m_bNeedsContent = false;

private:
    bool m_bBegun = false;
    bool m_bSpecial = false;
    bool m_bAtEnd = false;
    uint64_t m_nKnownSize = kUnknownStreamSize;
    DataStreamI* m_pStream = nullptr;
};
