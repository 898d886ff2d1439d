/*
 * Turns the item the archive's enumerator stands on into a block stream fed by an ItemExtraction
 * thread. Open sizes the buffer, starts the thread on it and, with a copy hook attached, has the
 * target made. From then on HasMore tells whether to call ReadBlock again, and EndedEarly tells a
 * failed extraction from a complete one. Ask EndedEarly before Close, because Close drops the
 * extraction together with its result.
 */
#include "sources/archives/DataStream7z.h"

#include "base/LogManager.h"
#include "base/PathNames.h"
#include "kestrin/copy/CopyDataI.h"
#include "platform/SystemInfo.h"
#include "sources/archives/CArchive7z.h"
#include "sources/archives/ItemExtraction.h"

namespace
{
constexpr const WChar* kStream7zSource = u"DataStream7z";

void ReportUnsupported()
{
    ReportAssertion(u"false", kStream7zSource, __LINE__);
}
} // namespace

DataStream7z::DataStream7z(CArchive7z* archive, const WString& innerPath, const WString& sourcePath)
    : m_pArchive(archive), m_strInnerPath(innerPath), m_strSourcePath(sourcePath)
{
    // Without its trailing slashes "/d/a.zip/" becomes "/d/a.zip", from which Open can cut the
    // archive's name. A lone "/" stays as it is.
    while (m_strSourcePath.size() > 1 && m_strSourcePath.back() == u'/')
        m_strSourcePath.pop_back();
}

DataStream7z::~DataStream7z()
{
    if (m_pExtractThread)
        m_pExtractThread->Stop();
}

int64_t DataStream7z::Tell()
{
    ReportUnsupported();
    return 0;
}

size_t DataStream7z::Read(void*, size_t, size_t)
{
    ReportUnsupported();
    return 0;
}

// The character reads answer "no character" rather than a NUL byte, so that a
// reader looping until the end never loops forever.
int DataStream7z::GetChar()
{
    ReportUnsupported();
    return -1;
}

int DataStream7z::ReadChar()
{
    ReportUnsupported();
    return -1;
}

size_t DataStream7z::Write(const void*, size_t, size_t)
{
    ReportUnsupported();
    return 0;
}

int DataStream7z::StepBack(int)
{
    ReportUnsupported();
    return -1;
}

// A refused seek fails, so that no reader takes it for a move.
int DataStream7z::Seek(int64_t, int)
{
    ReportUnsupported();
    return -1;
}

bool DataStream7z::Open()
{
    m_nBuffOut = 0;
    m_nBuffRead = 0;
    m_nPosition = 0;
    if (!m_pArchive)
        return false;

    // With pages of 4096 bytes this is 4 MiB, and a smaller buffer grows to 8 MiB. A buffer that
    // is large enough is kept.
    const uint32_t needed = GetCachedSystemInfo().dwPageSize * 1024;
    if (m_pBuff->GetSize() < needed)
        m_pBuff->Reserve(needed * 2);
    if (m_pBuff->GetSize() < needed)
        ReportAssertion(u"nOnceRead <= nSize", kStream7zSource, __LINE__);
    // Too small a buffer is only reported above; a missing one ends Open. The thread is given the
    // buffer's real size, so it stays within it.
    if (!m_pBuff->GetData())
        return false;

    if (m_pExtractThread)
    {
        ReportAssertion(u"m_pExtractThread == 0", kStream7zSource, __LINE__);
        return false;
    }
    auto thread = std::make_unique<ItemExtraction>();
    // The extraction becomes a member only once it runs, so after a failed start HasMore answers
    // false and Open may be called again.
    if (!thread->Start(m_pArchive->GetInArchive(), m_pArchive->m_nCurrentItem,
                       m_pArchive->m_strPassword, m_pBuff->GetData(), m_pBuff->GetSize()))
        return false;
    m_pExtractThread = std::move(thread);

    if (m_pCopyData)
    {
        WString fullName = m_strFullName;
        while (fullName.size() > 1 && fullName.back() == u'/')
            fullName.pop_back();
        // The items of a.zip land below a folder a.zip of the target.
        WString target = m_strName.empty() ? ExtractFileName(fullName) : m_strName;
        const WString source = ExtractFileName(m_strSourcePath);
        // For "x.txt" in "/d/a.zip" the path does not end with the target, so the target becomes
        // "a.zip/x.txt". An item "a.zip" in that same archive keeps its plain name.
        const bool endsWithTarget = m_strSourcePath.size() >= target.size() &&
                                    m_strSourcePath.compare(m_strSourcePath.size() - target.size(),
                                                            target.size(), target) == 0;
        if (!endsWithTarget)
            target = source + u'/' + target;
        m_pCopyData->CreateTargetFile(fullName, target, m_findData, -1);
    }
    return true;
}

bool DataStream7z::Close(bool)
{
    // Dropping the joined extraction is what allows another Open, and another buffer in SetBuffer.
    if (m_pExtractThread)
    {
        m_pExtractThread->Stop();
        m_pExtractThread.reset();
    }
    if (m_pCopyData)
        return m_pCopyData->CloseTargetFile();
    return true;
}

bool DataStream7z::HasMore()
{
    return m_pExtractThread && m_pExtractThread->MoreComing();
}

bool DataStream7z::EndedEarly()
{
    return m_pExtractThread && m_pExtractThread->Failed();
}

uint32_t DataStream7z::ReadBlock(uint64_t&, int)
{
    m_nBuffOut = 0;
    m_nBuffRead = 0;
    if (!m_pExtractThread)
        return 0;
    // The count is that of the bytes at the start of the buffer, 0 at the end. They stay untouched
    // until the next call, which lets the thread write over them.
    return DeliverBlock(m_pExtractThread->TakeBlock());
}

void DataStream7z::SetBuffer(LockedBuffer* buffer)
{
    // The extraction thread writes into the buffer it was started with.
    if (m_pExtractThread && buffer != m_pBuff)
    {
        ReportAssertion(u"m_pExtractThread == 0", kStream7zSource, __LINE__);
        return;
    }
    DataStreamI::SetBuffer(buffer);
}
