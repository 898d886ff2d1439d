// The records of the network neighbourhood and the calls that list and
// connect them, over the SMB layer.
//
// A NETRESOURCEW names one level or item of the neighbourhood. Each level is
// listed at an SMB address:
//
//   no record                 the whole network: one provider,
//                             "Microsoft Windows Network" (made here)
//   a provider                "smb://": its workgroups
//   a domain or workgroup     "smb://" + its name: its servers
//   a server                  its remote name "smb://host[:port]": its shares
//
// Workgroups and servers are containers; a file share is connectable and is
// read as a folder, "smb://host[:port]/share/"; printer, IPC and
// communication shares are listed but not connectable. Other providers do not
// exist here: their levels cannot be opened. A level is listed whole.
//
// AddNetConnection is the connection with credentials: it authenticates the
// calling thread's walk session (ScopedSmbSession) for the server the
// resource lies on.
#pragma once

#include "platform/WinTypes.h"

#include <string>
#include <vector>

constexpr DWORD RESOURCE_GLOBALNET = 2;

constexpr DWORD RESOURCETYPE_ANY = 0;
constexpr DWORD RESOURCETYPE_DISK = 1;
constexpr DWORD RESOURCETYPE_PRINT = 2;

constexpr DWORD RESOURCEDISPLAYTYPE_GENERIC = 0;
constexpr DWORD RESOURCEDISPLAYTYPE_DOMAIN = 1;
constexpr DWORD RESOURCEDISPLAYTYPE_SERVER = 2;
constexpr DWORD RESOURCEDISPLAYTYPE_SHARE = 3;
constexpr DWORD RESOURCEDISPLAYTYPE_NETWORK = 6;

constexpr DWORD RESOURCEUSAGE_CONNECTABLE = 1;
constexpr DWORD RESOURCEUSAGE_CONTAINER = 2;
constexpr DWORD RESOURCEUSAGE_RESERVED = 0x80000000;

// The provider names the levels know.
extern const WChar* const kWindowsNetworkProvider; // "Microsoft Windows Network"
extern const WChar* const kWebClientProvider;      // "Web Client Network"
extern const WChar* const kTerminalProvider;       // "Microsoft Terminal Services"

// One resource. Empty strings stand for the null strings of the Windows
// record.
struct NETRESOURCEW
{
    DWORD dwScope = 0;
    DWORD dwType = 0;
    DWORD dwDisplayType = 0;
    DWORD dwUsage = 0;
    WString lpLocalName;
    WString lpRemoteName;
    WString lpComment;
    WString lpProvider;
};

// The SMB address a level is listed at; false for a level that does not
// exist here (and for the whole network, which is not listed at an address).
bool GetNetResourceAddress(const NETRESOURCEW& level, std::string& address);

// Lists a level whole (null: the whole network) into entries: 0, or the
// errno of the failure.
int EnumNetResources(const NETRESOURCEW* level, std::vector<NETRESOURCEW>& entries);

// Whether a failure is a server asking for other credentials: its logon
// failure or access-denied answer.
bool NeedsCredentials(int error);

// Authenticates the calling thread's walk session for the server of the
// resource with the user name (null: none) and password: 0, or EINVAL when
// the resource names no server or no walk session is open.
int AddNetConnection(const NETRESOURCEW& resource, const WString* user, const WString& password);

// Whether the walk may read a connectable share: 0, or the errno of opening
// it.
int ProbeNetShare(const NETRESOURCEW& share);
