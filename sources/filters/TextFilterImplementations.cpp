/*
 * Builds, from the filter registry file, a map from extension to filter class and one from filter
 * class to its name and library. For each subkey ReadRegistry finds a persistent handler, and
 * AddExtension follows that handler to the filter class and its library. All of this happens in
 * the constructor; if the file does not load, nothing is added.
 */
#include "sources/filters/TextFilterImplementations.h"

#include "base/LogManager.h"
#include "sources/filters/RegistryFile.h"

namespace
{
// A registry string the system reads into a buffer of 0x3FFF bytes:
// longer values do not read.
constexpr size_t kMaxValueBytes = 0x3FFF;

// The key's default value when it is a usable string: non-empty and small
// enough.
const WString* UsableValue(const RegistryFile& classes, const WString& key)
{
    const WString* value = classes.GetDefault(key);
    // Counts two bytes per character plus a terminator: 8,190 characters take 16,382 bytes and
    // pass, 8,191 take 16,384 and do not.
    if (!value || value->empty() || (value->size() + 1) * 2 > kMaxValueBytes)
        return nullptr;
    return value;
}

bool IsExtensionKey(const WString& key)
{
    return key.size() > 1 && key[0] == u'.';
}
} // namespace

TextFilterImplementations::TextFilterImplementations(const WString& registryFile)
{
    RegistryFile classes;
    if (classes.Load(registryFile))
        ReadRegistry(classes);
}

void TextFilterImplementations::ReadRegistry(const RegistryFile& classes)
{
    for (const WString& key : classes.GetSubKeys())
    {
        // Records the extension with an empty class first; it stays that way if no filter is
        // found.
        if (IsExtensionKey(key))
            m_mapExtensions.insert_or_assign(key.substr(1), WString());
        const WString* handler = nullptr;
        // The key's mere presence decides: with an unusable value there is no fallback to CLSID.
        if (classes.HasKey(key + u"\\PersistentHandler"))
            handler = UsableValue(classes, key + u"\\PersistentHandler");
        else if (const WString* clsid = UsableValue(classes, key + u"\\CLSID"))
            handler = UsableValue(classes, u"CLSID\\" + *clsid + u"\\PersistentHandler");
        if (handler)
            AddExtension(classes, key, *handler);
    }
}

void TextFilterImplementations::AddExtension(const RegistryFile& classes, const WString& key,
                                             const WString& handler)
{
    const WString* filter = UsableValue(
        classes, u"CLSID\\" + handler + u"\\PersistentAddinsRegistered\\" + kIFilterAddinKey);
    if (!filter)
        return;
    const WString clsid = *filter;
    // Extensions can share a filter, so its name and library are read only the first time.
    if (m_mapHandlers.find(clsid) == m_mapHandlers.end())
    {
        // A class key without a name still serves; an empty name stays empty.
        const WString* named = classes.GetDefault(u"CLSID\\" + clsid);
        const WString name =
            named && (named->size() + 1) * 2 <= kMaxValueBytes ? *named : WString(u"(No Name)");
        const WString* library = UsableValue(classes, u"CLSID\\" + clsid + u"\\InProcServer32");
        // Leaves before the extension is linked, so no extension points to a class without a
        // library.
        if (!library)
            return;
        AddFilter(clsid, name, *library);
    }
    // Other subkeys may still register a filter, but have no extension to link.
    if (IsExtensionKey(key))
        m_mapExtensions.insert_or_assign(key.substr(1), clsid);
}

void TextFilterImplementations::AddFilter(const WString& clsid, const WString& name,
                                          const WString& library)
{
    m_mapHandlers[clsid] = Handler{name, library};
    LogLine(clsid + u" " + name + u" " + library, LOG_INFO);
}
