/*
 * Passes a plug-in's reads, seeks and size queries on to the borrowed data stream; writing,
 * copying, locking and cloning answer E_NOTIMPL. The read position belongs to that stream, so
 * whoever else uses it shares the position. The reference count is only bookkeeping and starts at
 * 1 for the owner.
 */
#include "sources/filters/StreamDSI.h"

#include "base/LogManager.h"
#include "kestrin/streams/DataStreamI.h"

using namespace ifl;

HRESULT StreamDSI::QueryInterface(const IID& iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IStream || iid == IID_ISequentialStream)
    {
        *object = this;
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG StreamDSI::AddRef()
{
    return ++m_nRef;
}

ULONG StreamDSI::Release()
{
    return --m_nRef;
}

HRESULT StreamDSI::Read(void* buffer, ULONG count, ULONG* read)
{
    // A null buffer or a zero count leaves the stream untouched and reports 0 bytes.
    const size_t n = buffer && count > 0 ? m_pStream->Read(buffer, 1, count) : 0;
    if (read)
        *read = ULONG(n);
    // A short read returns S_OK too; only the count tells the caller how much arrived.
    return S_OK;
}

HRESULT StreamDSI::Write(const void*, ULONG, ULONG*)
{
    return E_NOTIMPL;
}

HRESULT StreamDSI::Seek(LARGE_INTEGER dlibMove, DWORD origin, ULARGE_INTEGER* newPosition)
{
    if (origin > 2)
        return STG_E_INVALIDFUNCTION;
    // Serves only the check below: a move of 0x100000001 narrows to 1 and is reported, while -10
    // survives unchanged.
    const int32_t offset = int32_t(dlibMove.QuadPart);
    if (dlibMove.QuadPart != int64_t(offset))
        ReportAssertionA("dlibMove.QuadPart == (ULONGLONG)offset", __FILE__, __LINE__);
    // Our streams seek 64-bit: the whole move is made, not its low half.
    if (m_pStream->Seek(dlibMove.QuadPart, int(origin)) != 0)
        return S_FALSE;
    // Reached only after a successful seek, so a failed one leaves the caller's variable
    // unwritten.
    if (newPosition)
        newPosition->QuadPart = uint64_t(m_pStream->Tell());
    return S_OK;
}

HRESULT StreamDSI::SetSize(ULARGE_INTEGER)
{
    return E_NOTIMPL;
}

HRESULT StreamDSI::CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*)
{
    return E_NOTIMPL;
}

HRESULT StreamDSI::Commit(DWORD)
{
    return E_NOTIMPL;
}

HRESULT StreamDSI::Revert()
{
    return E_NOTIMPL;
}

HRESULT StreamDSI::LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD)
{
    return E_NOTIMPL;
}

HRESULT StreamDSI::UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD)
{
    return E_NOTIMPL;
}

HRESULT StreamDSI::Stat(STATSTG* stat, DWORD)
{
    if (!stat)
        return E_POINTER;
    // Only the size is filled in; the other fields keep what the caller put there.
    stat->cbSize.QuadPart = m_pStream->GetSize();
    return S_OK;
}

HRESULT StreamDSI::Clone(IStream**)
{
    return E_NOTIMPL;
}
