#include "jobs/model/SavePathsJob.h"

#include "base/LogManager.h"
#include "base/OperationProgress.h"
#include "base/StdioFileEx.h"
#include "base/Strings.h"
#include "jobs/model/DataDisplay4Shell.h"
#include "kestrin/results/ResultStructure.h"
#include "base/ErrorTexts.h"
#include "platform/Utf8.h"

namespace
{
constexpr WChar kLineEnd[] = u"\r\n";

// A path for the log with its line breaks visible.
WString Escaped(const WString& path)
{
    WString text;
    for (WChar c : path)
    {
        if (c == u'\r')
            text += u"\\r";
        else if (c == u'\n')
            text += u"\\n";
        else if (c == u'\\')
            text += u"\\\\";
        else
            text += c;
    }
    return text;
}

// The path as text other programs read: a name's byte that is no UTF-8 is
// held as a lone surrogate, which no UTF-16 reader takes, so each such byte
// goes out as the four characters "\xNN" (NN its value in upper-case hex).
void EscapeStrayBytes(WString& path)
{
    const auto isHigh = [](WChar c) { return c >= 0xD800 && c <= 0xDBFF; };
    const auto isLow = [](WChar c) { return c >= 0xDC00 && c <= 0xDFFF; };
    WString out;
    bool escaped = false;
    for (size_t i = 0; i < path.size(); ++i)
    {
        const WChar c = path[i];
        if (isHigh(c) && i + 1 < path.size() && isLow(path[i + 1]))
        {
            if (escaped)
                out.append(path, i, 2);
            ++i;
            continue;
        }
        if (!isHigh(c) && !isLow(c))
        {
            if (escaped)
                out += c;
            continue;
        }
        if (!escaped)
            out.assign(path, 0, i);
        escaped = true;
        static constexpr char kHex[] = "0123456789ABCDEF";
        for (const char byte : WideToUtf8(WStringView(&path[i], 1)))
        {
            const auto value = uint8_t(byte);
            out += u"\\x";
            out += WChar(kHex[value >> 4]);
            out += WChar(kHex[value & 15]);
        }
    }
    if (escaped)
        path = std::move(out);
}
} // namespace

unsigned SavePathsThreadProc(SavePathsJob* job)
{
    if (!job)
        return 0;
    bool ok = false;
    if (auto* shell = dynamic_cast<CDataDisplay4Shell*>(job->pModel))
        ok = shell->SavePaths(job->strPath, job->pStop, job->pProgress);
    if (job->pDone)
        job->pDone->store(true, std::memory_order_release);
    if (job->hOwner)
        ::SendNotifyMessage(job->hOwner, WM_SAVE_PATHS_DONE, ok ? 1 : 0, 0);
    return 0;
}

bool CDataDisplay4Shell::SavePaths(const WString& path, StopFlag* stopEvent,
                                   IOperationProgress* progress)
{
    CStdioFileEx file;
    CFileException error;
    if (!file.Open(path,
                   CStdioFile::modeCreate | CStdioFile::modeWrite | CStdioFile::typeText |
                       CStdioFileEx::modeWriteUnicode,
                   &error))
    {
        LogLine(u"Save paths: cannot write " + path + u": " + GetSystemErrorText(error.m_lOsError),
                LOG_ERROR);
        return false;
    }
    const uint32_t n = GetItemCount();
    const uint32_t* rows = IsFilterActive() ? GetFilteredIndexes() : GetIndexOrder();
    // The parent row ("..") leads the rows and is no item: the header
    // counts the paths that follow it.
    bool result =
        file.WriteString((u"Item(s): " + UIntToStr(n > 0 ? n - 1 : 0) + kLineEnd).c_str());
    if (progress)
        progress->SetRange(0, n);
    bool written = result;
    WString line;
    for (uint32_t i = 1; i < n && written && rows;)
    {
        line.clear();
        if (m_pResultHolder)
            m_pResultHolder->GetResourcePath(line, rows[i]);
        if (line.find_first_of(u"\r\n") != WString::npos)
        {
            LogLine(u"Save paths: a path with a line break left out: " + Escaped(line), LOG_ERROR);
            result = false;
        }
        else
        {
            EscapeStrayBytes(line);
            line += kLineEnd;
            written = file.Write(line.data(), uint32_t(line.size() * sizeof(WChar)));
        }
        if (progress && i % 1000 == 0)
            progress->SetDone(i);
        ++i;
        if (stopEvent && stopEvent->IsStopRequested())
        {
            stopEvent->Reset();
            result = result && i >= n;
            break;
        }
    }
    // Bytes still buffered go out at the close: a full disk shows there.
    const bool closed = file.Close();
    if (!written || !closed || file.HasWriteFailed())
    {
        LogLine(u"Save paths: writing " + path + u" failed: " + GetSystemErrorText(file.GetLastError()),
                LOG_ERROR);
        return false;
    }
    return result;
}
