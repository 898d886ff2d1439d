// The share side of CopyDataI: targets named by "smb://" addresses.
#include "kestrin/copy/CopyDataI.h"

#include "base/FilePaths.h"
#include "base/LogManager.h"
#include "base/Strings.h"
#include "kestrin/copy/CopyDataParts.h"
#include "platform/FileCopy.h"
#include "platform/SmbClient.h"

#include <algorithm>
#include <cerrno>
#include <random>
#include <sys/stat.h>

using namespace CopyParts;

namespace
{
std::string TempNameFor(const std::string& name)
{
    static thread_local std::mt19937 random{std::random_device{}()};
    constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string suffix(6, '0');
    for (char& c : suffix)
        c = kDigits[random() % 36];
    // "." + name + "." + six characters + ".tmp" stays within 255 bytes.
    return "." + name.substr(0, 255 - 12) + "." + suffix + ".tmp";
}
} // namespace

bool CopyDataI::BeginSmbFolder(const WString& sourceFolder, const WString& targetFolder,
                               bool moved)
{
    // A folder copied into itself on the same share.
    WString rel;
    if (targetFolder == sourceFolder || RelativeBelow(targetFolder, sourceFolder, rel))
    {
        OnError(u"CreateDirectoryEx", targetFolder, EINVAL, kBoxOk);
        m_vecRefused.push_back(sourceFolder);
        return false;
    }
    const Outcome made = MakeSmbFolders(targetFolder);
    if (made == Outcome::GaveUp)
        m_vecRefused.push_back(sourceFolder);
    if (made != Outcome::Done)
        return false;
    if (moved)
        m_vecSourceFolders.push_back(sourceFolder);
    return true;
}

// Makes each missing folder of the address below its share.
CopyDataI::Outcome CopyDataI::MakeSmbFolders(const WString& folder)
{
    const size_t root = ShareRootLength(folder);
    for (size_t end = folder.find(u'/', root + 1);; end = folder.find(u'/', end + 1))
    {
        const WString part = folder.substr(0, end);
        if (part.size() > root && !m_setSmbFolders.count(part))
        {
            const Outcome made =
                Attempt(u"CreateDirectoryEx", part, kBoxAbortRetryIgnore,
                        [&]
                        {
                            if (WithSmbLogin(part, [&] { return MakeSmbFolder(Native(part)); }))
                                return true;
                            if (errno != EEXIST)
                                return false;
                            // Only a folder of that name will do.
                            SmbEntry item;
                            if (GetSmbItem(Native(part), item) &&
                                item.kind == SmbEntryKind::Folder)
                                return true;
                            errno = ENOTDIR;
                            return false;
                        });
            if (made != Outcome::Done)
                return made;
            m_setSmbFolders.insert(part);
        }
        if (end == WString::npos)
            break;
    }
    return Outcome::Done;
}

void CopyDataI::LookAtSmbTarget()
{
    Target& t = *m_cur;
    SmbEntry item;
    t.targetExists = GetSmbItem(Native(t.file), item);
    t.targetStatus = FileStatus();
    if (t.targetExists)
    {
        t.targetStatus.size = item.size;
        t.targetStatus.inode = item.inode;
        t.targetStatus.device = item.device;
        t.targetStatus.mode = item.kind == SmbEntryKind::Folder ? S_IFDIR : S_IFREG;
    }
}

// False when the target must not be written: a stream (shares keep none),
// the source itself, or a file this job already wrote.
bool CopyDataI::RefuseSmbTarget()
{
    Target& t = *m_cur;
    if (!t.stream.empty())
    {
        LogLine(u"Stream " + m_strFilePathTo + u" skipped: network shares keep no streams",
                LOG_ERROR);
        return false;
    }
    if (!t.targetExists)
        return true;
    if (t.file == t.sourceFile)
    {
        OnError(u"CreateFile", m_strFilePathTo, EINVAL, kBoxOk);
        return false;
    }
    if (m_setSmbWritten.count(t.file))
    {
        OnError(u"CreateFile", m_strFilePathTo, EEXIST, kBoxOk);
        return false;
    }
    return true;
}

CopyDataI::Outcome CopyDataI::OpenSmbTarget()
{
    Target& t = *m_cur;
    if (t.targetExists && !t.mayReplace)
        return Outcome::GaveUp;
    const std::string folder = Native(t.folder);
    bool appeared = false;
    const Outcome opened = Attempt(
        u"CreateFile", m_strFilePathTo, kBoxAbortRetryIgnore,
        [&]
        {
            if (t.targetExists && t.targetStatus.IsFolder())
            {
                errno = EISDIR;
                return false;
            }
            if (t.targetExists && t.append)
            {
                t.kind = Target::Kind::SmbAppend;
                return WithSmbLogin(t.file, [&]
                                    { return t.smbFile.OpenForAppend(Native(t.file), t.start); });
            }
            if (t.targetExists)
            {
                t.kind = Target::Kind::SmbTemp;
                for (int attempt = 0; attempt < 100; ++attempt)
                {
                    t.tempName = TempNameFor(t.name);
                    const std::string temp = folder + "/" + t.tempName;
                    if (WithSmbLogin(t.file, [&] { return t.smbFile.Create(temp); }) ||
                        errno != EEXIST)
                        break;
                }
                return t.smbFile.IsOpen();
            }
            t.kind = Target::Kind::SmbNew;
            if (WithSmbLogin(t.file, [&] { return t.smbFile.Create(Native(t.file)); }))
            {
                SmbEntry made;
                if (GetSmbItem(Native(t.file), made))
                    t.smbInode = made.inode;
                return true;
            }
            // Made by someone else since it was looked at: nobody was asked
            // whether it may be replaced, so it is kept.
            appeared = errno == EEXIST;
            return appeared;
        });
    if (opened != Outcome::Done || appeared)
    {
        if (appeared)
            LogLine(m_strFilePathTo + u" appeared while it was copied to and was kept", LOG_ERROR);
        t.kind = Target::Kind::None;
        return appeared ? Outcome::GaveUp : opened;
    }
    m_nWritten = t.start;
    return Outcome::Done;
}

bool CopyDataI::WriteSmb(uint32_t& size, const BYTE* bytes)
{
    Target& t = *m_cur;
    if (t.failed)
    {
        size = 0;
        return true;
    }
    // The share file is written from where it stands, in order.
    return WriteInPortions(size, bytes,
                           [&t](const BYTE* part, uint32_t length, uint64_t)
                           { return t.smbFile.Write(part, length); });
}

// A whole copy is closed (the server then holds every byte), put in place
// and given the source's times; only then may a move's source go.
bool CopyDataI::FinishSmbFile()
{
    Target& t = *m_cur;
    if (!t.smbFile.Close())
    {
        OnError(u"CloseHandle", m_strFilePathTo, errno, kBoxOk);
        DiscardSmbTarget();
        return false;
    }
    const std::string file = Native(t.file);
    if (t.kind == Target::Kind::SmbTemp)
    {
        const std::string temp = Native(t.folder) + "/" + t.tempName;
        if (Attempt(u"MoveFileEx", m_strFilePathTo, kBoxAbortRetryIgnore,
                    [&] { return RenameSmbItem(temp, file); }) != Outcome::Done)
        {
            DiscardSmbTarget();
            return false;
        }
    }
    const uint64_t access = FileTimeToU64(m_findData.ftLastAccessTime);
    const uint64_t write = FileTimeToU64(m_findData.ftLastWriteTime);
    const Outcome times = Attempt(u"SetFileTime", m_strFilePathTo, kBoxRetryCancel,
                                  [&] { return SetSmbTimes(file, access, write); });
    t.errorLeft |= times != Outcome::Done;
    if (times == Outcome::Aborted)
        return false;
    // The share keeps none of the source's streams: a move leaves a source
    // that has some where it is.
    ItemExtras extras;
    if (!m_bKeepSource && t.sourceKnown && t.sourceStream.empty() &&
        TakeSourceExtras(extras) && !extras.streams.empty())
    {
        LogLine(u"Moved " + t.sourceFile +
                    u" stays where it is: its streams cannot go to a network share",
                LOG_ERROR);
        t.errorLeft = true;
    }
    t.kind = Target::Kind::None;
    m_setSmbWritten.insert(t.file);
    FileDone();
    if (!m_bKeepSource && !t.errorLeft)
        QueueSourceRemoval();
    return true;
}

// Removes what an incomplete copy left on the share: a new file or a
// temporary file goes, an append is cut back to the old size.
void CopyDataI::DiscardSmbTarget()
{
    Target& t = *m_cur;
    const std::string file = Native(t.file);
    switch (t.kind)
    {
    case Target::Kind::SmbAppend:
    {
        // A failed close closed it all the same: it is opened again to cut.
        uint64_t size = 0;
        if (!t.smbFile.IsOpen())
            t.smbFile.OpenForAppend(file, size);
        if (!t.smbFile.IsOpen() || !t.smbFile.Truncate(t.start))
            LogLine(u"Could not cut " + m_strFilePathTo + u" back to its old size", LOG_ERROR);
        t.smbFile.Close();
        break;
    }
    case Target::Kind::SmbTemp:
        t.smbFile.Close();
        RemoveSmbFile(Native(t.folder) + "/" + t.tempName);
        break;
    case Target::Kind::SmbNew:
    {
        t.smbFile.Close();
        // Only the file this copy made, should another have taken the name.
        SmbEntry now;
        if (GetSmbItem(file, now) && (t.smbInode == 0 || now.inode == t.smbInode))
            RemoveSmbFile(file);
        break;
    }
    default:
        t.smbFile.Close();
        break;
    }
    t.kind = Target::Kind::None;
}

// A share's file as the walk opened it: what its removal after a move
// compares against, since the server may change it while it is copied.
void CopyDataI::LookAtSmbSource()
{
    Target& t = *m_cur;
    SmbEntry item;
    if (!GetSmbItem(Native(t.sourceFile), item) || item.kind != SmbEntryKind::File)
        return;
    t.smbSource = true;
    t.source.device = item.device;
    t.source.inode = item.inode;
    t.source.size = item.size;
    t.source.writeTime = item.writeTime;
}

bool CopyDataI::RemoveSmbSource(const Removal& removal)
{
    const std::string file = Native(removal.file);
    SmbEntry now;
    const bool same = GetSmbItem(file, now) && now.kind == SmbEntryKind::File &&
                      now.inode == removal.status.inode && now.size == removal.status.size &&
                      now.writeTime == removal.status.writeTime;
    if (!same)
    {
        LogLine(removal.file + u" changed while it was moved and stays where it is", LOG_ERROR);
        return true;
    }
    return Attempt(u"DeleteFile", removal.file, kBoxAbortRetryIgnore,
                   [&] { return WithSmbLogin(removal.file, [&] { return RemoveSmbFile(file); }); }) !=
           Outcome::Aborted;
}

// A moved folder goes once it is empty; one still holding what the move
// skipped or kept stays, silently.
void CopyDataI::RemoveSmbSourceFolder(const WString& folder)
{
    WString bare = folder;
    while (bare.size() > 1 && bare.back() == u'/')
        bare.pop_back();
    std::vector<SmbEntry> entries;
    if (ListSmbFolder(Native(bare), entries) && entries.empty())
        RemoveSmbFolder(Native(bare));
}
