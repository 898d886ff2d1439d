// Reading SMB shares through libsmbclient: the listing of the network, a
// workgroup, a server or a folder of a share; the status of one item of a
// share; the bytes of one file. Reading only.
//
// Addresses are the native form of "smb://" paths (UTF-8 bytes, as
// NativePath makes them): "smb://" lists the workgroups of the network,
// "smb://WORKGROUP" its servers, "smb://host[:port]" the shares of a server,
// and "smb://host[:port]/share/dir/" a folder. Names are handed over as the
// bytes libsmbclient gives, so the lossless UTF-8 conversion brings them back
// to the same address.
//
// Every call goes through the calling thread's session (SmbSession.h) and
// passes the fault seam of the file layer first (ListFolder, Stat, Open,
// Read, with the address). Failures answer false or -1 with errno: EACCES or
// EPERM when the server wants other credentials (a logon failure or access
// denied), ENOENT for a missing item, and the socket errors of a server that
// cannot be reached or went away. libsmbclient keeps a session's connections
// by host name alone: one session should not reach two servers that share a
// host at different ports.
#pragma once

#include "platform/WinTypes.h"

#include <memory>
#include <string>
#include <vector>

struct _SMBCFILE;
class SmbSession;

enum class SmbEntryKind
{
    Workgroup,
    Server,
    FileShare,
    PrinterShare,
    CommsShare,
    IpcShare,
    Folder,
    File,
    Link,
};

struct SmbEntry
{
    SmbEntryKind kind = SmbEntryKind::File;
    std::string name;
    std::string comment; // of a workgroup, server or share
    // Folders, files and links only.
    DWORD attributes = 0; // the Windows attribute bits the server keeps
    uint64_t size = 0;
    uint64_t creationTime = 0; // Windows file times
    uint64_t accessTime = 0;
    uint64_t writeTime = 0;
    uint64_t changeTime = 0;
    uint64_t device = 0; // the item's identity on the server
    uint64_t inode = 0;
};

// The find data of a folder, file or link entry.
void FillSmbFindData(const SmbEntry& entry, WIN32_FIND_DATAW& data);

// The address as libsmbclient reads it: '%' and '?' inside names escaped
// ("%XX" is decoded and '?' starts options there).
std::string SmbUrlForCall(const std::string& address);

// True for an address naming a folder or file of a share; false for the
// network, a workgroup or a server.
bool IsSmbShareAddress(const std::string& address);

// The whole listing at once, in the server's order, "." and ".." left out.
// `self`, when given, receives the folder's own entry where the server lists
// one ("."), else is left as it was.
bool ListSmbFolder(const std::string& address, std::vector<SmbEntry>& entries,
                   SmbEntry* self = nullptr);

// The status of one item of a share (its root included), named by its last
// component.
bool GetSmbItem(const std::string& address, SmbEntry& item);

// One file of a share opened for reading. It keeps the session it was opened
// in and must be used on that session's thread.
class SmbFile
{
public:
    SmbFile() = default;
    ~SmbFile() { Close(); }
    SmbFile(const SmbFile&) = delete;
    SmbFile& operator=(const SmbFile&) = delete;

    bool Open(const std::string& address);
    void Close();
    bool IsOpen() const { return m_file != nullptr; }
    // Bytes of [offset, offset + size): fewer only at the end of the file;
    // -1 with errno on a failure.
    int64_t ReadAt(void* buffer, size_t size, uint64_t offset);
    // The open file's status.
    bool GetItem(SmbEntry& item);

private:
    std::shared_ptr<SmbSession> m_session;
    _SMBCFILE* m_file = nullptr;
    uint64_t m_position = 0;
    std::string m_address;
};

// Changes inside a share. Each answers false with errno on a failure (EEXIST
// for a folder or file that is there already, ENOTEMPTY for a folder that
// still holds items).
bool MakeSmbFolder(const std::string& address);
bool RemoveSmbFile(const std::string& address);
bool RemoveSmbFolder(const std::string& address);
// Renames within one share; an item of the new name is replaced.
bool RenameSmbItem(const std::string& from, const std::string& to);
// Windows file times; the server keeps them to the second.
bool SetSmbTimes(const std::string& address, uint64_t accessTime, uint64_t writeTime);

// One file of a share opened for writing, on the session's thread like
// SmbFile. A write hands every byte over or fails; Close answers whether the
// server took the file whole (a failed close loses what it still held).
class SmbWriteFile
{
public:
    SmbWriteFile() = default;
    ~SmbWriteFile() { Close(); }
    SmbWriteFile(const SmbWriteFile&) = delete;
    SmbWriteFile& operator=(const SmbWriteFile&) = delete;

    // A new file: fails with EEXIST when an item of that name is there.
    bool Create(const std::string& address);
    // An existing file, written from its end; `size` receives that end.
    bool OpenForAppend(const std::string& address, uint64_t& size);
    bool IsOpen() const { return m_file != nullptr; }
    bool Write(const void* bytes, size_t size);
    // Cuts the file back to `size` bytes.
    bool Truncate(uint64_t size);
    bool Close();

private:
    bool OpenWith(const std::string& address, int flags);

    std::shared_ptr<SmbSession> m_session;
    _SMBCFILE* m_file = nullptr;
    std::string m_address;
};

// Listings a test serves itself: NetBIOS browsing (the network, workgroups)
// does not exist on a loopback interface, so tests script those levels
// behind the same calls.
class SmbBrowseLayer
{
public:
    virtual ~SmbBrowseLayer() = default;
    // True when the layer serves the address: entries filled, or error set to
    // the errno the listing fails with. False lets the call reach the network.
    virtual bool List(const std::string& address, std::vector<SmbEntry>& entries, int& error) = 0;
};

// Installs the process-wide layer (not owned); null removes it.
void SetSmbBrowseLayer(SmbBrowseLayer* layer);
