// The text-filter plug-ins the filter registry file declares: which
// extensions have a handler, and each filter class's name and library.
//
// The tables are read once (from the file "Filters.reg" of the settings
// folder, by the accessor of the job code) and only read afterwards. They
// answer the key paths of the system's class registry: an extension's
// persistent handler, directly or through the extension's class, the
// handler's filter add-in, and the filter class's name and library.
#pragma once

#include "base/Types.h"

#include <map>

class RegistryFile;

class TextFilterImplementations
{
public:
    struct Handler
    {
        WString m_strName;
        WString m_strPath;
    };

    TextFilterImplementations() = default;
    // Reads the registry file when it is there and trusted.
    explicit TextFilterImplementations(const WString& registryFile);
    virtual ~TextFilterImplementations() = default;
    TextFilterImplementations(const TextFilterImplementations&) = default;
    TextFilterImplementations& operator=(const TextFilterImplementations&) = default;

    void ReadRegistry(const RegistryFile& classes);
    void AddExtension(const RegistryFile& classes, const WString& key, const WString& handler);
    void AddFilter(const WString& clsid, const WString& name, const WString& library);

    // Extension without the dot, in its registered case -> the class id of
    // its filter, as written (empty when it has none).
    std::map<WString, WString> m_mapExtensions;
    // Filter class id -> its name and the path of its library.
    std::map<WString, Handler> m_mapHandlers;
};

// The interface id of the filter add-in under a persistent handler.
inline constexpr char16_t kIFilterAddinKey[] = u"{89BCB740-6119-101A-BCB7-00DD010655AF}";
// The file name of the filter registry in the settings folder.
inline constexpr char16_t kFilterRegistryFileName[] = u"Filters.reg";
