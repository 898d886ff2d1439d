/*
 * Walks one level of the neighbourhood and opens its entries as nested enumerators. First derives
 * the level from the path, lists it whole into m_vecEntries and lets Next step onto the first
 * entry; OpenCurrent then works on the entry Next stands on. A nested container is another
 * NetworkScaner whose path is extended by the entry's remote name, and its own First reads the
 * level back from that path. Listing a level and probing a share both run through
 * OpenWithCredentials, which repeats the call after each login.
 */
#include "sources/network/NetworkScaner.h"

#include "base/FilePaths.h"
#include "base/LogManager.h"
#include "base/Strings.h"
#include "kestrin/core/ParamsHolder.h"
#include "kestrin/walk/ResourceEnumAbstractFactory.h"
#include "platform/SecretText.h"

#include <algorithm>

namespace
{
// A remote name must fit the find-data record with its terminator.
constexpr size_t kMaxRemoteName = MAX_PATH - 1;

bool IsRootName(const WString& component)
{
    if (component.empty())
        return true;
    WString lower = component;
    // The comparison uses a lower-cased copy, so "NETWORK" and "Net" count as root names too.
    MakeLower(lower);
    return lower == u"network" || lower == u"net" || lower == u"сеть";
}

void Fill(NETRESOURCEW& r, DWORD type, DWORD displayType, DWORD usage, const WString& remote,
          const WString& provider)
{
    r = NETRESOURCEW();
    r.dwScope = RESOURCE_GLOBALNET;
    r.dwType = type;
    r.dwDisplayType = displayType;
    r.dwUsage = usage;
    r.lpRemoteName = remote;
    r.lpProvider = provider;
}
} // namespace

WString GetNetworkPathComponent(const WString& path)
{
    WString text = path;
    while (!text.empty() && text.back() == u'/')
        text.pop_back();
    const size_t last = text.rfind(u'/');
    if (last == WString::npos)
        return text;
    size_t run = last;
    while (run > 0 && text[run - 1] == u'/')
        --run;
    // "smb://host": the run of two separators after the scheme belongs to
    // the address, which is kept whole.
    if (last - run == 1 && run >= 4 && IsSmbPath(text.substr(run - 4)))
        return text.substr(run - 4);
    return text.substr(last + 1);
}

NetworkScaner::NetworkScaner() = default;

NetworkScaner::NetworkScaner(const NETRESOURCEW& entry)
    : m_pNetResource(std::make_unique<NETRESOURCEW>(entry))
{
}

NetworkScaner::~NetworkScaner()
{
    Close();
}

void NetworkScaner::SetNetResourceFromPath()
{
    const WString component = GetNetworkPathComponent(m_strPath);
    // A root name leaves m_pNetResource as it is: null at the top, which lists the provider, or
    // the entry a nested level was built from.
    if (IsRootName(component))
        return;
    if (!m_pNetResource)
        m_pNetResource = std::make_unique<NETRESOURCEW>();
    NETRESOURCEW& r = *m_pNetResource;
    constexpr DWORD kProviderUsage = RESOURCEUSAGE_RESERVED | RESOURCEUSAGE_CONTAINER;
    // The address test comes first, so a server is not taken for a workgroup. Providers are
    // matched anywhere in the component, but the record gets the bare provider name, which
    // GetNetResourceAddress compares exactly. Whatever matches nothing is taken as a domain or
    // workgroup name.
    if (IsSmbPath(component))
        Fill(r, RESOURCETYPE_DISK, RESOURCEDISPLAYTYPE_SERVER, RESOURCEUSAGE_CONTAINER, component,
             kWindowsNetworkProvider);
    else if (component.find(kWebClientProvider) != WString::npos)
        Fill(r, RESOURCETYPE_ANY, RESOURCEDISPLAYTYPE_NETWORK, kProviderUsage, kWebClientProvider,
             kWebClientProvider);
    else if (component.find(kTerminalProvider) != WString::npos)
        Fill(r, RESOURCETYPE_ANY, RESOURCEDISPLAYTYPE_NETWORK, kProviderUsage, kTerminalProvider,
             kTerminalProvider);
    else if (component.find(kWindowsNetworkProvider) != WString::npos)
        Fill(r, RESOURCETYPE_ANY, RESOURCEDISPLAYTYPE_NETWORK, kProviderUsage,
             kWindowsNetworkProvider, kWindowsNetworkProvider);
    else
        Fill(r, RESOURCETYPE_ANY, RESOURCEDISPLAYTYPE_DOMAIN, RESOURCEUSAGE_CONTAINER, component,
             kWindowsNetworkProvider);
}

int NetworkScaner::OpenWithCredentials(const NETRESOURCEW* resource,
                                       const std::function<int()>& open)
{
    // The first try already uses whatever the walk's session holds for the
    // server, which is what connecting without credentials would give.
    int error = open();
    // There is no limit on tries: each refused login asks again until the call opens, fails for
    // another reason or the user cancels, which returns the refusal. The whole network has no
    // resource and never asks.
    while (NeedsCredentials(error) && resource && m_pAskLoginPassword)
    {
        AskLoginPasswordI* login = m_pAskLoginPassword;
        login->SetResourceText(resource->lpRemoteName);
        login->SetUserName(WString());
        login->SetPassword(WString());
        if (!login->ShowDialog())
            break;
        WString user = login->GetUserName();
        WString password = login->GetPassword();
        // An empty user name is sent as null, meaning no name. A failure to set the credentials
        // replaces the refusal and ends the loop, since opening again would meet the same session.
        const int connected = AddNetConnection(*resource, user.empty() ? nullptr : &user, password);
        WipeSecret(password);
        WipeSecret(user);
        if (connected != 0)
        {
            error = connected;
            break;
        }
        error = open();
    }
    return error;
}

bool NetworkScaner::First()
{
    if (m_hEnum)
    {
        ReportAssertion(u"m_hEnum == 0", u"NetworkScaner", __LINE__);
        Close();
    }
    // Both counters at -1 tell Next that the level has not been counted yet.
    m_nCurrentEntry = -1;
    m_nEntries = -1;
    SetNetResourceFromPath();
    // Taken only after SetNetResourceFromPath, which may create the record.
    const NETRESOURCEW* level = m_pNetResource.get();
    const int error =
        OpenWithCredentials(level, [&] { return EnumNetResources(level, m_vecEntries); });
    if (error != 0)
    {
        m_vecEntries.clear();
        return false;
    }
    m_hEnum = true;
    return Next();
}

bool NetworkScaner::Next()
{
    // The first call after First counts the entries and stands on entry 0; later calls advance.
    // With two entries the calls give true, true, false, and the index then stays at 2, so further
    // calls remain false.
    if (m_nEntries != -1)
    {
        if (m_nCurrentEntry < m_nEntries)
            ++m_nCurrentEntry;
        return m_nCurrentEntry < m_nEntries;
    }
    if (m_nCurrentEntry != -1)
        ReportAssertion(u"m_nEntries == -1 && m_nCurrentEntry == -1", u"NetworkScaner", __LINE__);
    // The whole level was read when it was opened: every entry is kept.
    m_nEntries = m_hEnum ? int32_t(std::min<size_t>(m_vecEntries.size(), INT32_MAX)) : 0;
    m_nCurrentEntry = 0;
    return m_nEntries > 0;
}

bool NetworkScaner::Close()
{
    m_vecEntries.clear();
    m_vecEntries.shrink_to_fit();
    m_hEnum = false;
    return true;
}

void NetworkScaner::getObjectName(WString& name)
{
    // Close empties the entries but leaves the counters, so the size is checked as well. Off any
    // entry, the name is that of the level itself.
    if (m_nCurrentEntry >= 0 && m_nCurrentEntry < m_nEntries &&
        size_t(m_nCurrentEntry) < m_vecEntries.size())
        name = m_vecEntries[size_t(m_nCurrentEntry)].lpRemoteName;
    else if (m_pNetResource)
        name = m_pNetResource->lpRemoteName;
    else
        name.clear();
}

bool NetworkScaner::OpenCurrent(ResourceEnumI*& nested)
{
    nested = nullptr;
    m_bHasContent = false;
    if (m_nCurrentEntry < 0 || m_nCurrentEntry >= m_nEntries ||
        size_t(m_nCurrentEntry) >= m_vecEntries.size())
    {
        ReportAssertion(u"m_nCurrentEntry < m_nEntries", u"NetworkScaner", __LINE__);
        return false;
    }
    const NETRESOURCEW& entry = m_vecEntries[size_t(m_nCurrentEntry)];
    if (entry.dwUsage & RESOURCEUSAGE_CONTAINER)
    {
        auto* level = new NetworkScaner(entry);
        // The login parameter goes down too, so that a server or share below
        // the top level can ask for credentials.
        level->SetContext(m_pFileFilter, m_pFiltersManager, m_pResourceEnumAbstractFactory,
                          m_pProgress, nullptr, m_pAskLoginPassword);
        // The nested First takes its level from the last component of this path, so the closing
        // separator and the one at the end of m_strPath both matter: "net/" and "WG" give
        // "net/WG/".
        level->SetPath(m_strPath + entry.lpRemoteName + u'/');
        nested = level;
    }
    else if ((entry.dwUsage & RESOURCEUSAGE_CONNECTABLE) && (entry.dwType & RESOURCETYPE_DISK))
    {
        // A share the walk may not read yet asks for credentials here; its
        // folder enumerator is made either way and lists what it can.
        if (m_pAskLoginPassword)
            OpenWithCredentials(&entry, [&] { return ProbeNetShare(entry); });
        if (m_pResourceEnumAbstractFactory)
            nested = m_pResourceEnumAbstractFactory->CreateEnumerator(u"*?folder");
        if (!nested)
        {
            ReportAssertion(u"0 != enumI", u"NetworkScaner", __LINE__);
            return false;
        }
        // The folder enumerator gets no login parameter; the probe above is where a share asks for
        // credentials.
        nested->SetContext(m_pFileFilter, m_pFiltersManager, m_pResourceEnumAbstractFactory,
                           m_pProgress, nullptr, nullptr);
        nested->SetPath(entry.lpRemoteName + u'/');
    }
    else
        return false;

    // Printer, IPC and communication shares have already returned false with nested null. From
    // here on nested is set, and on success the caller receives it as a raw pointer.
    nested->SetRemainingDepth(NestedDepth());
    if (entry.lpRemoteName.size() > kMaxRemoteName)
    {
        ReportAssertion(u"false", u"NetworkScaner", __LINE__);
        // This method still holds the only result, so it deletes the enumerator and resets the
        // pointer before reporting failure.
        delete nested;
        nested = nullptr;
        return false;
    }
    WIN32_FIND_DATAW item;
    item.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
    std::copy(entry.lpRemoteName.begin(), entry.lpRemoteName.end(), item.cFileName);
    // The copy does not write a terminator. The length check above leaves room for it: the longest
    // accepted name has MAX_PATH - 1 characters.
    item.cFileName[entry.lpRemoteName.size()] = 0;
    nested->SetFindData(item);
    return true;
}

ResourceEnumI* ResourceEnumNetworkScanFactory::Create()
{
    // Only the filter and the progress target are handed over. OpenCurrent also needs
    // m_pResourceEnumAbstractFactory to open shares and refuses them while it is null.
    auto* e = new NetworkScaner;
    e->m_pFileFilter = m_pFileFilter;
    e->m_pProgress = m_pProgress;
    return e;
}

ResourceEnumNetworkScanFactory* GetNetworkScanFactory()
{
    static ResourceEnumNetworkScanFactory factory;
    return &factory;
}
