/*
 * Holds the rules for run-time buttons, with program lookups and label sources passed in as
 * callbacks. For launch buttons, MakeLaunchCandidates lists the programs and ResolveLaunchList
 * drops those that a lookup such as SystemProgramLookup cannot find. For function keys,
 * NeedsFKeyRelabel decides whether to relabel and PlanFKeyLabels what each control gets.
 */
#include "mainframe/commands/GeneratedBars.h"

#include "platform/Utf8.h"

#include <sys/stat.h>

#include <cstdlib>

uint32_t MakeFKeyModifierMask(bool alt, bool altGr, bool ctrl, bool shift)
{
    return (alt ? kFKeyMaskAlt : 0) | (altGr ? kFKeyMaskAltGr : 0) | (ctrl ? kFKeyMaskCtrl : 0) |
           (shift ? kFKeyMaskShift : 0);
}

uint32_t MakeFKeyStickyMask(bool alt, bool ctrl, bool shift)
{
    // The sticky flags have no AltGr, so that bit stays clear.
    return MakeFKeyModifierMask(alt, false, ctrl, shift);
}

bool NeedsFKeyRelabel(const FKeyPollState& remembered, const FKeyPollState& now, bool forced,
                      const std::function<bool()>& sourceChanged)
{
    if (forced || !(remembered == now))
        return true;
    // sourceChanged runs only when the states match and the tick is not forced, so it must not be
    // counted on to run at every tick.
    return now.source && sourceChanged && sourceChanged();
}

FKeyLabel SplitFKeyLabel(const WString& label)
{
    const size_t pos = label.find(u'\n');
    if (pos == WString::npos)
        return {label, label};
    // Only the first line break splits; later ones stay in the description.
    return {label.substr(0, pos), label.substr(pos + 1)};
}

std::vector<std::optional<FKeyLabel>> PlanFKeyLabels(size_t controlCount,
                                                     const FKeyLabelSource& source)
{
    // Entries start as nullopt, so with 20 controls 0 to 11 get labels, 12 to 14 get empty texts
    // and 15 to 19 stay as they are.
    std::vector<std::optional<FKeyLabel>> plan(controlCount);
    for (size_t i = 0; i < controlCount && i < 12; ++i)
        plan[i] = source ? SplitFKeyLabel(source(int(i))) : FKeyLabel{};
    if (controlCount > 12)
        for (size_t i = 12; i < controlCount && i < 15; ++i)
            plan[i] = FKeyLabel{};
    return plan;
}

std::vector<LaunchCandidate> MakeLaunchCandidates(const WString& consoleText,
                                                  const WString& consolePath,
                                                  const WString& editorText,
                                                  const WString& editorPath,
                                                  const WString& compareText,
                                                  const WString& comparePath,
                                                  const std::vector<ExternalCommand>& commands)
{
    std::vector<LaunchCandidate> list{
        {ID_TOOLS_START_EXTERNAL_CONSOLE, consoleText, consolePath, -1},
        {ID_TOOLS_START_EXTERNAL_EDITOR, editorText, editorPath, -1},
        {ID_TOOLS_START_EXTERNAL_COMPARE, compareText, comparePath, -1}};
    // The index i serves both as id offset and as externalIndex, which ResolveLaunchList uses to
    // report positions.
    for (size_t i = 0; i < commands.size() && i < kRunTimeIdBlock; ++i)
        list.push_back({UINT(ID_EXTERNAL_FIRST + i), commands[i].m_strTitle,
                        commands[i].m_strCommand, int(i)});
    return list;
}

namespace
{
bool IsExecutableFile(const std::string& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
}
} // namespace

std::optional<WString> FindProgram(const WString& program, const std::string& pathList)
{
    if (program.empty())
        return std::nullopt;
    const std::string name = WideToUtf8(program);
    // c_str() ends at the first NUL, so such a name would make stat test a different, shorter
    // path.
    if (name.find('\0') != std::string::npos)
        return std::nullopt;
    if (name.find('/') != std::string::npos)
    {
        if (IsExecutableFile(name))
            return program;
        return std::nullopt;
    }
    size_t start = 0;
    // The <= lets a trailing colon count: "/bin:" has length 5, and the pass with start 5 tries
    // the current folder.
    while (start <= pathList.size())
    {
        size_t end = pathList.find(':', start);
        if (end == std::string::npos)
            end = pathList.size();
        // An empty entry is the current folder, as the shell reads $PATH.
        std::string candidate =
            end > start ? pathList.substr(start, end - start) : std::string(1, '.');
        candidate += '/';
        candidate += name;
        if (IsExecutableFile(candidate))
            return Utf8ToWide(candidate);
        start = end + 1;
    }
    return std::nullopt;
}

ProgramLookup SystemProgramLookup()
{
    return [](const WString& program)
    {
        // PATH is read at each lookup, not when the lookup is made. Only an unset PATH gets the
        // default list; an empty one is passed on.
        const char* path = std::getenv("PATH");
        return FindProgram(program, path ? path : "/usr/local/bin:/usr/bin:/bin");
    };
}

std::vector<LaunchEntry> ResolveLaunchList(const std::vector<LaunchCandidate>& candidates,
                                           const ProgramLookup& lookup, size_t externalCount,
                                           std::vector<int>* positions)
{
    std::vector<LaunchEntry> kept;
    if (positions)
        positions->assign(externalCount, -1);
    for (const LaunchCandidate& candidate : candidates)
    {
        std::optional<WString> found = lookup ? lookup(candidate.program) : std::nullopt;
        if (!found)
            continue;
        // The size before push_back is the index this entry will get: if only the editor and
        // command 0 are found, command 0 has position 1.
        if (positions && candidate.externalIndex >= 0 &&
            size_t(candidate.externalIndex) < positions->size())
            (*positions)[size_t(candidate.externalIndex)] = int(kept.size());
        kept.push_back({candidate.nID, candidate.text, *found, candidate.externalIndex});
    }
    return kept;
}

UINT GetDriveButtonId(size_t index)
{
    return index < kRunTimeIdBlock ? UINT(ID_DRIVE_FIRST + index) : 0;
}
