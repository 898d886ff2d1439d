#include "kestrin/filters/FilterI.h"

#include "base/AnsiCodePage.h"
#include "base/LockedBuffer.h"
#include "base/OperationProgress.h"
#include "kestrin/core/IResourceProcessor.h"
#include "kestrin/streams/DataStreamI.h"

#include <cstring>

namespace
{
// A stream that keeps claiming more data but gives none ends after this many
// empty blocks.
constexpr int kMaxEmptyReads = 100;

// The last component of a stream's name. Only '/' separates: a backslash is
// an ordinary character of a Linux name.
WString FileNamePart(const WString& name)
{
    const size_t slash = name.rfind(u'/');
    return slash == WString::npos ? name : name.substr(slash + 1);
}
} // namespace

void FilterI::CopyFrom(const FilterI& other)
{
    m_strWork = other.m_strWork;
    m_strCharset = other.m_strCharset;
    m_strDefaultCharset = other.m_strDefaultCharset;
    m_bProcessFileNames = other.m_bProcessFileNames;
    m_pStopEnum = other.m_pStopEnum;
    m_setExtensions = other.m_setExtensions;
}

bool FilterI::IsStopRequested() const
{
    return m_pStopEnum && m_pStopEnum->IsStopRequested();
}

bool FilterI::ProcessFileName(IResourceProcessor* processor, DataStreamI* stream)
{
    m_strWork = WideToAnsi(FileNamePart(stream->GetName()));
    return processor->ProcessName(reinterpret_cast<BYTE*>(m_strWork.data()),
                                  uint32_t(m_strWork.size()));
}

bool FilterI::Process(IResourceProcessor* processor, DataStreamI* stream)
{
    ResetCharset();
    if (!stream)
        return false;
    if (!processor)
        return true;
    if (!stream->Open())
        return false;

    bool goOn = true;
    bool stop = false;
    int emptyReads = 0;
    Begin();
    processor->BeginResource();
    processor->SetResourceSize(stream->GetSize());
    processor->SetDataStream(stream);
    const bool converts = NeedsConversion();
    // A copy that nobody reads along with goes from file to file directly
    // (the copy always gets the bytes as stored: conversion is for the
    // processor's eyes only).
    bool direct = !processor->NeedsContent();
    // The conversion's held-back output, taken as soon as the last block is
    // converted, so that the processor knows which block ends the resource.
    BYTE* tail = nullptr;
    uint32_t tailLength = 0;
    bool tailTaken = false;
    const bool endKnown = stream->KnowsItsEnd();
    while (stream->HasMore() && !stop)
    {
        if (direct)
        {
            if (stream->PassBlockToCopy() > 0)
            {
                stop = IsStopRequested();
                continue;
            }
            direct = false;
        }
        uint64_t request = kBlockRequest;
        uint32_t n = stream->ReadBlock(request, 0);
        if (n == 0)
        {
            if (++emptyReads > kMaxEmptyReads)
            {
                goOn = false;
                break;
            }
            continue;
        }
        BYTE* data = stream->GetBufferData();
        if (converts)
            n = Convert(data, n);
        emptyReads = 0;
        processor->SetCharset(m_strCharset);
        const bool more = !endKnown || stream->HasMore();
        if (!more && converts)
        {
            tailLength = ConvertTail(tail);
            tailTaken = true;
        }
        processor->SetLastBlock(!more && tailLength == 0);
        // Streams that know their end fill their buffer here and now (none
        // has a thread writing into it), so a block at its start may be
        // taken by a processor instead of copied.
        LockedBuffer* own = endKnown ? stream->GetBuffer() : nullptr;
        processor->SetBlockBuffer(own && own->GetData() == data ? own : nullptr);
        goOn = processor->ProcessData(data, n);
        stop = IsStopRequested();
        if (!goOn)
            break;
    }
    if (goOn && !stop && converts)
    {
        if (!tailTaken)
            tailLength = ConvertTail(tail);
        const uint32_t n = tailLength;
        if (n > 0)
        {
            processor->SetCharset(m_strCharset);
            processor->SetLastBlock(true);
            processor->SetBlockBuffer(nullptr);
            goOn = processor->ProcessData(tail, n);
        }
    }
    stream->Close(goOn);
    if (!stop && m_bProcessFileNames && goOn)
        goOn = ProcessFileName(processor, stream);
    processor->EndResource();
    return goOn;
}

bool FilterI::ReadText(BYTE* buffer, uint32_t& size, DataStreamI* stream)
{
    if (!buffer || size == 0)
    {
        size = 0;
        if (!stream)
            return true;
        WIN32_FIND_DATAW data;
        uint64_t known = stream->GetSize();
        if (known == kUnknownStreamSize && stream->FetchFindData(data) == 0)
            known = FindDataSize(data);
        size = uint32_t(known & 0xFFFFFFFFu);
        return true;
    }
    const uint32_t room = size;
    size = 0;
    ResetCharset();
    if (!stream || !stream->Open())
        return false;
    Begin();
    uint32_t written = 0;
    auto append = [&](const BYTE* data, uint32_t n)
    {
        if (n > room - written)
            return false;
        std::memcpy(buffer + written, data, n);
        written += n;
        return true;
    };
    while (stream->HasMore() && !IsStopRequested())
    {
        uint64_t request = kBlockRequest;
        uint32_t n = stream->ReadBlock(request, 0);
        // An empty read ends the text: a stream that has nothing to give
        // would otherwise be asked forever.
        if (n == 0)
            break;
        BYTE* data = stream->GetBufferData();
        n = Convert(data, n);
        if (!append(data, n))
        {
            stream->Close(false);
            return false;
        }
    }
    BYTE* tail = nullptr;
    const uint32_t n = ConvertTail(tail);
    if (n > 0 && !append(tail, n))
    {
        stream->Close(false);
        return false;
    }
    size = written;
    stream->Close(true);
    return true;
}
