// Plug-ins: shared libraries under the plug-in folder that export one of
// the two entry points. A library runs code as the program the moment it is
// loaded, so only files that nobody but root or the user running the
// program can change are loaded, from folders nobody else can change, and
// never through a symlink.
#include "base/FileQueries.h"
#include "base/LogManager.h"
#include "kestrin/filters/FiltersManager.h"
#include "kestrin/walk/ResourceEnumAbstractFactory.h"
#include "kestrin/walk/ResourceEnumFolder.h"
#include "mainframe/config/KestrinConfig.h"
#include "mainframe/config/KestrinFactories.h"
#include "platform/ProgramDir.h"
#include "platform/SharedLibrary.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <memory>

namespace
{
using PluginEntry = void* (*)(void*);

// Whether the item may be loaded from (a file) or walked for plug-ins (a
// folder); a refusal costs one log line.
bool IsTrustedItem(const WString& path, bool folder)
{
    FileStatus status;
    const char* refusal = nullptr;
    if (!GetFileStatus(NativePath(path), status, false))
        refusal = "cannot be read";
    else if (status.IsLink())
        refusal = "is a symbolic link";
    else if (folder ? !status.IsFolder() : !status.IsRegular())
        refusal = folder ? "is no folder" : "is no regular file";
    else if (!IsTrustedForCode(status))
        refusal = "may be changed by another user";
    if (!refusal)
        return true;
    LogLine(u"Plug-in " + WString(folder ? u"folder " : u"") + path + u" skipped: it " +
                Utf8ToWide(refusal),
            LOG_ERROR);
    return false;
}
} // namespace

WString KestrinConfig::GetPluginFolder() const
{
    return m_strPluginFolder.empty() ? GetProgramDir() + u"/Plugins/" : m_strPluginFolder;
}

void KestrinConfig::LoadPlugins()
{
    WString folder = GetPluginFolder();
    while (folder.size() > 1 && folder.back() == u'/')
        folder.pop_back();
    // A missing folder is the usual case and loads nothing, silently.
    if (GetFileAttributesLong(folder) == INVALID_FILE_ATTRIBUTES || !IsTrustedItem(folder, true))
        return;
    DllFilter filter;
    ResourceEnumFolder walk;
    walk.SetContext(&filter, GetFiltersManager(), GetResourceEnumAbstractFactory(), nullptr,
                    nullptr, nullptr);
    walk.SetPath(folder);
    LoadPluginsIn(walk);
}

void KestrinConfig::LoadPluginsIn(ResourceEnumI& walk)
{
    if (!walk.First())
        return;
    do
    {
        const WIN32_FIND_DATAW& item = *walk.GetFindData();
        const WString path = walk.GetPath() + item.cFileName;
        if (item.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        {
            // The nested enumerator knows the folders above it, so a folder
            // mounted inside itself is not walked again.
            ResourceEnumI* nested = nullptr;
            walk.OpenCurrent(nested);
            const std::unique_ptr<ResourceEnumI> sub(nested);
            if (sub && IsTrustedItem(path, true))
                LoadPluginsIn(*sub);
        }
        else if (IsTrustedItem(path, false))
            LoadPlugin(path);
    } while (walk.Next());
    walk.Close();
}

void KestrinConfig::LoadPlugin(const WString& path)
{
    std::string error;
    void* library = LoadSharedLibrary(NativePath(path), error);
    if (!library)
    {
        LogLine(u"Plug-in " + path + u" not loaded: " + Utf8ToWide(error), LOG_ERROR);
        return;
    }
    auto filterEntry = reinterpret_cast<PluginEntry>(GetSharedLibrarySymbol(library, kFilterEntry));
    auto factoryEntry =
        reinterpret_cast<PluginEntry>(GetSharedLibrarySymbol(library, kFactoryEntry));
    const bool known = std::any_of(m_plugins.begin(), m_plugins.end(),
                                   [library](const Plugin& p) { return p.handle == library; });
    if ((!filterEntry && !factoryEntry) || known)
    {
        // A library met twice (a hard link) was loaded and called already.
        UnloadSharedLibrary(library);
        return;
    }
    m_plugins.push_back({library, path});
    (filterEntry ? filterEntry : factoryEntry)(nullptr);
}

void KestrinConfig::UnloadPlugins()
{
    for (const Plugin& plugin : m_plugins)
        UnloadSharedLibrary(plugin.handle);
    m_plugins.clear();
}
