/*
 * Gathers one class's n-gram counts in a single counter and writes them out when the walk ends.
 * SetIndexKind has to come first, since it creates the counter; without one, EndWalk returns with
 * nothing written.
 */
#include "kestrin/classify/ClassProcessor.h"

#include "base/ByteStream.h"
#include "base/LogManager.h"
#include "kestrin/classify/BinaryFile.h"

void ClassProcessor::SetIndexKind(uint32_t kind)
{
    m_nKind = kind;
    // A kind set again replaces the counter without the base's report.
    ResourceProcessorImpl::Clear();
    // A kind above 255 gets no counter, since the cast would turn it into another kind (258 into
    // 2).
    ResourceIdxInfoI* counter = kind <= 0xFF ? CreateResourceIdxInfo(uint8_t(kind)) : nullptr;
    SetResourceIdxInfo(counter);
    if (!GetResourceIdxInfo())
    {
        ReportAssertion(u"0 != GetResourceIdxInfoI()", u"ClassProcessor", __LINE__);
        return;
    }
    counter->Init(0);
}

WString ClassProcessor::GetFilePath() const
{
    if (m_strFolder.empty() || m_strFolder.back() == u'/')
        return m_strFolder + m_strFileName;
    return m_strFolder + u'/' + m_strFileName;
}

void ClassProcessor::EndWalk()
{
    // Reset first, so an early return does not show an earlier walk's success.
    m_bWritten = false;
    ResourceIdxInfoI* counter = GetResourceIdxInfo();
    if (!counter)
        return;
    counter->Collect();
    MemoryOutStream out;
    if (!out.WriteUInt8(uint8_t(m_nKind)) || !counter->Save(out))
    {
        LogLine(u"The class statistics cannot be saved: " + GetFilePath(), LOG_ERROR);
        return;
    }
    m_bWritten = WriteBinaryFile(GetFilePath(), out.GetData());
    if (!m_bWritten)
        LogLine(u"The class file cannot be written: " + GetFilePath(), LOG_ERROR);
}
