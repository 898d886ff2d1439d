/*
 * Turns a neighbourhood record into an SMB address, and turns what is listed there back into
 * records. Listing a record, connecting to it and probing it all begin with GetNetResourceAddress,
 * and a record it rejects fails before the SMB layer is called. AddEntry writes remote names in
 * the form GetNetResourceAddress reads, so a caller can descend by passing a listed entry back in.
 * Results are errno values, with 0 for success.
 */
#include "sources/network/NetResource.h"

#include "base/FilePaths.h"
#include "platform/SecretText.h"
#include "platform/SmbClient.h"
#include "platform/SmbSession.h"
#include "platform/Utf8.h"

#include <cerrno>

const WChar* const kWindowsNetworkProvider = u"Microsoft Windows Network";
const WChar* const kWebClientProvider = u"Web Client Network";
const WChar* const kTerminalProvider = u"Microsoft Terminal Services";

namespace
{
NETRESOURCEW MakeEntry(DWORD type, DWORD displayType, DWORD usage, const WString& remote,
                       const std::string& comment)
{
    NETRESOURCEW r;
    r.dwScope = RESOURCE_GLOBALNET;
    r.dwType = type;
    r.dwDisplayType = displayType;
    r.dwUsage = usage;
    r.lpRemoteName = remote;
    r.lpComment = Utf8ToWide(comment);
    r.lpProvider = kWindowsNetworkProvider;
    return r;
}

// The address of a share or server entry listed at a server or workgroup.
std::string Below(std::string level, const std::string& name)
{
    while (level.size() > 6 && level.back() == '/')
        level.pop_back();
    return level + "/" + name;
}

// The usage set here decides what NetworkScaner::OpenCurrent does with an entry: a container
// becomes a nested level, a connectable disk share becomes a folder, and usage 0 is listed but
// refused.
void AddEntry(const std::string& level, const SmbEntry& e, std::vector<NETRESOURCEW>& entries)
{
    switch (e.kind)
    {
    case SmbEntryKind::Workgroup:
        entries.push_back(MakeEntry(RESOURCETYPE_ANY, RESOURCEDISPLAYTYPE_DOMAIN,
                                    RESOURCEUSAGE_CONTAINER, Utf8ToWide(e.name), e.comment));
        break;
    case SmbEntryKind::Server:
        entries.push_back(MakeEntry(RESOURCETYPE_DISK, RESOURCEDISPLAYTYPE_SERVER,
                                    RESOURCEUSAGE_CONTAINER, Utf8ToWide("smb://" + e.name),
                                    e.comment));
        break;
    case SmbEntryKind::FileShare:
        entries.push_back(MakeEntry(RESOURCETYPE_DISK, RESOURCEDISPLAYTYPE_SHARE,
                                    RESOURCEUSAGE_CONNECTABLE, Utf8ToWide(Below(level, e.name)),
                                    e.comment));
        break;
    case SmbEntryKind::PrinterShare:
        entries.push_back(MakeEntry(RESOURCETYPE_PRINT, RESOURCEDISPLAYTYPE_SHARE, 0,
                                    Utf8ToWide(Below(level, e.name)), e.comment));
        break;
    case SmbEntryKind::IpcShare:
    case SmbEntryKind::CommsShare:
        entries.push_back(MakeEntry(RESOURCETYPE_ANY, RESOURCEDISPLAYTYPE_SHARE, 0,
                                    Utf8ToWide(Below(level, e.name)), e.comment));
        break;
    default:
        // Folders and files belong to shares, which are read as folders.
        break;
    }
}
} // namespace

bool GetNetResourceAddress(const NETRESOURCEW& level, std::string& address)
{
    address.clear();
    switch (level.dwDisplayType)
    {
    case RESOURCEDISPLAYTYPE_NETWORK:
        // Only the exact provider name passes, so a record for the web client or terminal provider
        // ends as ENOENT in EnumNetResources.
        if (level.lpRemoteName != kWindowsNetworkProvider)
            return false;
        address = "smb://";
        return true;
    case RESOURCEDISPLAYTYPE_DOMAIN:
        if (level.lpRemoteName.empty() || level.lpRemoteName.find(u'/') != WString::npos)
            return false;
        address = "smb://" + WideToUtf8(level.lpRemoteName);
        return true;
    default:
        if (!IsSmbPath(level.lpRemoteName))
            return false;
        address = WideToUtf8(level.lpRemoteName);
        return true;
    }
}

int EnumNetResources(const NETRESOURCEW* level, std::vector<NETRESOURCEW>& entries)
{
    entries.clear();
    // The top level is made up locally, without any network call, so it cannot fail.
    if (!level)
    {
        NETRESOURCEW provider;
        provider.dwScope = RESOURCE_GLOBALNET;
        provider.dwType = RESOURCETYPE_ANY;
        provider.dwDisplayType = RESOURCEDISPLAYTYPE_NETWORK;
        provider.dwUsage = RESOURCEUSAGE_RESERVED | RESOURCEUSAGE_CONTAINER;
        provider.lpRemoteName = kWindowsNetworkProvider;
        provider.lpProvider = kWindowsNetworkProvider;
        entries.push_back(provider);
        return 0;
    }
    std::string address;
    if (!GetNetResourceAddress(*level, address))
        return ENOENT;
    std::vector<SmbEntry> listed;
    // Zero means success to the callers, so a failure that left errno at 0 is reported as EIO. The
    // entries stay empty on failure, because the listing goes into a local vector first.
    if (!ListSmbFolder(address, listed))
        return errno != 0 ? errno : EIO;
    entries.reserve(listed.size());
    for (const SmbEntry& e : listed)
        AddEntry(address, e, entries);
    return 0;
}

bool NeedsCredentials(int error)
{
    return error == EACCES || error == EPERM;
}

int AddNetConnection(const NETRESOURCEW& resource, const WString* user, const WString& password)
{
    std::string address;
    if (!GetNetResourceAddress(resource, address) || SmbServerOfUrl(address).empty())
        return EINVAL;
    std::string name = user ? WideToUtf8(*user) : std::string();
    std::string secret = WideToUtf8(password);
    // A null user is passed on as null and not as an empty name. The UTF-8 copies are wiped
    // whether or not the call succeeds; the caller's wide strings remain its own to wipe.
    const bool ok = SetSmbCredentials(address, user ? &name : nullptr, secret);
    WipeSecret(secret);
    WipeSecret(name);
    return ok ? 0 : EINVAL;
}

int ProbeNetShare(const NETRESOURCEW& share)
{
    std::string address;
    if (!GetNetResourceAddress(share, address))
        return ENOENT;
    SmbEntry root;
    // The share's remote name has no trailing separator, so one is added to ask for the root
    // folder. Only the outcome counts; the item read is dropped.
    if (!GetSmbItem(address + "/", root))
        return errno != 0 ? errno : EIO;
    return 0;
}
