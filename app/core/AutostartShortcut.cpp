#include "app/core/AutostartShortcut.h"

#include "base/LogManager.h"
#include "platform/FileAccess.h"
#include "platform/FileCopy.h"
#include "platform/FileHandle.h"
#include "platform/ProgramDir.h"
#include "platform/SystemFolders.h"
#include "platform/Utf8.h"

#include <cerrno>
#include <cstring>

const char* const kAutostartFileName = "varkel.desktop";
const char* const kOldAutostartFileName = "Varkel - Desktop search tool.desktop";

namespace
{

const char* const kDescription = "Varkel - Desktop search tool";

// A value of type string: the four escapes of the desktop-entry format.
std::string EscapeString(const std::string& text)
{
    std::string out;
    for (const char c : text)
    {
        switch (c)
        {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

// One argument of the Exec key: always quoted, with the characters that
// are special inside quotes escaped, and '%' doubled so that no field code
// is seen. The whole key is then a string value, escaped once more.
std::string QuoteExecArgument(const std::string& argument)
{
    std::string out = "\"";
    for (const char c : argument)
    {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            out += '\\';
        if (c == '%')
            out += '%';
        out += c;
    }
    out += '"';
    return out;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

void LogFailure(const std::string& what, const std::string& path, int error)
{
    LogLine(Utf8ToWide("Autostart: " + what + " \"" + path + "\": " + std::strerror(error)),
            LOG_ERROR);
}

// The entry an earlier version wrote under the old name goes when it is
// still exactly what this program writes, so the program does not start
// twice at login; one the user changed is left alone.
void RemoveOldEntry(const std::string& folder, const std::string& programPath)
{
    const std::string expected = ComposeAutostartEntry(programPath);
    const FileHandle folderFd(OpenFolder(folder));
    if (expected.empty() || !folderFd.IsValid())
        return;
    const FileHandle file(OpenFolderEntryForRead(folderFd.Get(), kOldAutostartFileName,
                                                 [&]
                                                 { return folder + "/" + kOldAutostartFileName; }));
    if (!file.IsValid())
        return;
    std::string text(expected.size() + 1, '\0');
    const int64_t read = ReadAt(file.Get(), text.data(), text.size(), 0);
    if (read != int64_t(expected.size()) || text.compare(0, expected.size(), expected) != 0)
        return;
    const std::string path = folder + "/" + kOldAutostartFileName;
    if (!RemoveFile(path) && errno != ENOENT)
        LogFailure("cannot remove", path, errno);
}
} // namespace

std::string ComposeAutostartEntry(const std::string& programPath)
{
    if (programPath.empty() || programPath.find_first_of("\n\r") != std::string::npos ||
        programPath.find('\0') != std::string::npos)
        return std::string();
    std::string entry = "[Desktop Entry]\n";
    entry += "Type=Application\n";
    entry += std::string("Name=") + kDescription + "\n";
    // The quoting of Exec is escaped once more as a string value: a
    // backslash in the path ends up as four.
    entry += "Exec=" + EscapeString(QuoteExecArgument(programPath) + " -auto") + "\n";
    entry += "Path=" + EscapeString(FolderOf(programPath)) + "\n";
    entry += "Terminal=false\n";
    return entry;
}

int CreateAutostartShortcutFor(const std::string& configFolder, const std::string& programPath)
{
    if (configFolder.empty())
        return 1;
    const std::string folder = configFolder + "/autostart";
    const std::string entry = ComposeAutostartEntry(programPath);
    if (entry.empty())
    {
        LogLine(
            Utf8ToWide("Autostart: the program path cannot be written into a desktop entry: \"" +
                       programPath + "\""),
            LOG_ERROR);
        return 1;
    }
    if (!MakeFolder(configFolder, 0700) && errno != EEXIST)
    {
        LogFailure("cannot make the folder", configFolder, errno);
        return 1;
    }
    if (!MakeFolder(folder, 0755) && errno != EEXIST)
    {
        LogFailure("cannot make the folder", folder, errno);
        return 1;
    }
    const FileHandle folderFd(OpenFolder(folder));
    if (!folderFd.IsValid())
    {
        LogFailure("cannot open the folder", folder, errno);
        return 1;
    }
    // Written under a temporary name and renamed: a link at the name is
    // replaced, never written through, and a reader never sees half an entry.
    if (!ReplaceFileInFolder(folderFd.Get(), kAutostartFileName, 0644, entry))
        LogFailure("cannot write", folder + "/" + kAutostartFileName, errno);
    else
        RemoveOldEntry(folder, programPath);
    return 1;
}

int DeleteAutostartShortcutIn(const std::string& configFolder, const std::string& programPath)
{
    if (configFolder.empty())
        return 1;
    const std::string path = configFolder + "/autostart/" + kAutostartFileName;
    if (!RemoveFile(path) && errno != ENOENT)
        LogFailure("cannot remove", path, errno);
    if (!programPath.empty())
        RemoveOldEntry(configFolder + "/autostart", programPath);
    return 1;
}

int CreateAutostartShortcut()
{
    return CreateAutostartShortcutFor(GetUserConfigFolder(), WideToUtf8(GetProgramPath()));
}

int DeleteAutostartShortcut()
{
    return DeleteAutostartShortcutIn(GetUserConfigFolder(), WideToUtf8(GetProgramPath()));
}
