// The plug-in stream interface over the engine's data stream: a filter
// plug-in reads the resource through it. It lives on the stack of one
// extraction; Release never deletes it.
#pragma once

#include "third_party/ifilter/FilterInterfaces.h"

#include <atomic>

class DataStreamI;

class StreamDSI final : public ifl::IStream
{
public:
    // The stream is borrowed.
    explicit StreamDSI(DataStreamI* stream) : m_pStream(stream) {}
    StreamDSI(const StreamDSI&) = delete;
    StreamDSI& operator=(const StreamDSI&) = delete;

    ifl::HRESULT QueryInterface(const ifl::IID& iid, void** object) override;
    ifl::ULONG AddRef() override;
    ifl::ULONG Release() override;
    ifl::HRESULT Read(void* buffer, ifl::ULONG count, ifl::ULONG* read) override;
    ifl::HRESULT Write(const void* buffer, ifl::ULONG count, ifl::ULONG* written) override;
    ifl::HRESULT Seek(ifl::LARGE_INTEGER dlibMove, ifl::DWORD origin,
                      ifl::ULARGE_INTEGER* newPosition) override;
    ifl::HRESULT SetSize(ifl::ULARGE_INTEGER size) override;
    ifl::HRESULT CopyTo(ifl::IStream* target, ifl::ULARGE_INTEGER count, ifl::ULARGE_INTEGER* read,
                        ifl::ULARGE_INTEGER* written) override;
    ifl::HRESULT Commit(ifl::DWORD flags) override;
    ifl::HRESULT Revert() override;
    ifl::HRESULT LockRegion(ifl::ULARGE_INTEGER offset, ifl::ULARGE_INTEGER count,
                            ifl::DWORD type) override;
    ifl::HRESULT UnlockRegion(ifl::ULARGE_INTEGER offset, ifl::ULARGE_INTEGER count,
                              ifl::DWORD type) override;
    ifl::HRESULT Stat(ifl::STATSTG* stat, ifl::DWORD flags) override;
    ifl::HRESULT Clone(ifl::IStream** copy) override;

    ifl::ULONG GetRefCount() const { return m_nRef.load(); }

private:
    std::atomic<ifl::ULONG> m_nRef{1};
    DataStreamI* m_pStream;
};
