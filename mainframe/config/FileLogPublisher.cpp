#include "mainframe/config/FileLogPublisher.h"

#include "base/FileQueries.h"
#include "platform/FileAccess.h"
#include "platform/FileCopy.h"
#include "platform/FileStatus.h"

#include <bit>

static_assert(std::endian::native == std::endian::little, "UTF-16LE is written as it is in memory");

namespace
{
const unsigned char kUtf16Bom[2] = {0xFF, 0xFE};
} // namespace

bool CFileLogPublisher::Open(const WString& path)
{
    FileHandle file(OpenFileForAppend(NativePath(path), true, 0600));
    if (!file.IsValid() || AppendToFile(file.Get(), kUtf16Bom, sizeof kUtf16Bom) < 0)
        return false;
    // The log is the user's alone, also when an older run left it readable
    // by others.
    FileStatus status;
    if (GetOpenFileStatus(file.Get(), status) && (status.mode & 077) != 0)
        SetOpenItemPermissions(file.Get(), status.mode & 0700, std::string());
    std::lock_guard lock(m_lock);
    m_file = std::move(file);
    return true;
}

void CFileLogPublisher::Close()
{
    std::lock_guard lock(m_lock);
    m_file.Reset();
}

bool CFileLogPublisher::IsOpen() const
{
    std::lock_guard lock(m_lock);
    return m_file.IsValid();
}

void CFileLogPublisher::Publish(const WString& line, int)
{
    const WString text = line + u"\r\n";
    std::lock_guard lock(m_lock);
    if (m_file.IsValid())
        AppendToFile(m_file.Get(), text.data(), text.size() * sizeof(WChar));
}

CFileLogPublisher& GetFileLogPublisher()
{
    // Kept to the end of the process, as the log manager is: a thread still
    // logging while the statics go never meets a destroyed publisher.
    static auto* publisher = new CFileLogPublisher;
    return *publisher;
}

bool OpenFileLog(const WString& path)
{
    if (!GetFileLogPublisher().Open(path))
        return false;
    LogManager::GetInstance().AddPublisher(u"File", &GetFileLogPublisher());
    return true;
}
