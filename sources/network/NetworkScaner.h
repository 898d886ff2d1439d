// One level of the network neighbourhood as an enumerator: the whole
// network, a provider, a workgroup or a server (NetResource.h says how each
// is listed).
//
// The level comes from the path when First runs (SetNetResourceFromPath):
// the path's last component names it, "Network", "Net" and the empty
// component keep the level the enumerator already has (none for the whole
// network). A nested level's path is its parent's path, the entry's remote
// name and '/', so a server under a workgroup ends in ".../WORKGROUP/smb://host/"
// and its component is the whole address "smb://host".
//
// Containers open as nested NetworkScaners, file shares as folder
// enumerators ("*?folder") on "smb://host/share/"; network items carry no
// content. When a level or a share answers that it wants credentials, the
// login parameter is asked (its resource text is the remote name), the walk's
// session is authenticated with what was typed and the level is opened again,
// until it opens or the user cancels.
//
// ResourceEnumNetworkScanFactory ("*?network", "network") makes the top
// level; GetNetworkScanFactory is the process-wide one.
#pragma once

#include "kestrin/walk/ResourceEnumI.h"
#include "sources/network/NetResource.h"

#include <functional>
#include <memory>
#include <vector>

class NetworkScaner : public ResourceEnumI
{
public:
    NetworkScaner();
    // A nested level: a copy of the entry that names it.
    explicit NetworkScaner(const NETRESOURCEW& entry);
    ~NetworkScaner() override;

    bool First() override;
    bool Close() override;
    void getObjectName(WString& name) override;
    bool OpenCurrent(ResourceEnumI*& nested) override;
    bool Next() override;
    FilterI* GetFilter() override { return nullptr; }
    WIN32_FIND_DATAW* GetFindData() override { return &m_findData; }
    void SetFindData(const WIN32_FIND_DATAW& data) override { m_findData = data; }

    // Derives the level from the path's last component.
    void SetNetResourceFromPath();
    // The level; null for the whole network.
    const NETRESOURCEW* GetNetResource() const { return m_pNetResource.get(); }

private:
    // Runs open until it succeeds or stops failing for credentials, asking
    // the login parameter for them between tries; the last errno (0 when it
    // opened).
    int OpenWithCredentials(const NETRESOURCEW* resource, const std::function<int()>& open);

    std::unique_ptr<NETRESOURCEW> m_pNetResource;
    // The level has been listed and is waiting to be read by Next.
    bool m_hEnum = false;
    std::vector<NETRESOURCEW> m_vecEntries;
    int32_t m_nCurrentEntry = -1;
    int32_t m_nEntries = -1;
    WIN32_FIND_DATAW m_findData;
};

// The last component of a network path, as the level derivation reads it:
// the text after the last '/', except that a trailing address
// "smb://host[:port]" is kept whole. Trailing separators are ignored.
WString GetNetworkPathComponent(const WString& path);

class ResourceEnumNetworkScanFactory : public ResourceEnumFactoryI
{
public:
    ResourceEnumI* Create() override;
    void GetMask(WString& mask) const override { mask = u"*?network"; }
    void GetName(WString& name) const override { name = u"network"; }
};

// The process-wide network-scan factory, with no file filter and no progress
// target; start-up registers it under "*?network".
ResourceEnumNetworkScanFactory* GetNetworkScanFactory();
