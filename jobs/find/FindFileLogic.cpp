/*
 * Holds the find dialog's decisions apart from its windows: what a Look In text means, which
 * controls are enabled, what the Find button does, and how a found row is opened or its folder
 * reached. Most functions compute a result from their arguments alone. LookInField keeps what the
 * user last typed, so that Accepted can tell it from an inline suggestion. ResolveLookIn changes
 * the project it is given, StopSearchForClose drives the job registry, and
 * StartProgramWithArgument launches a process.
 */
#include "jobs/find/FindFileLogic.h"

#include "app/core/SearchProject.h"
#include "base/FilePaths.h"
#include "base/FileQueries.h"
#include "base/FolderText.h"
#include "base/PathNames.h"
#include "base/Strings.h"
#include "jobs/core/ThreadsManager.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <thread>

// POSIX leaves it to the program to declare this variable; it hands the child our own environment.
extern char** environ;

namespace findfile
{
int SearchDepth(bool includeSubfolders)
{
    return includeSubfolders ? -1 : 1;
}

// Codes are shifted by one so that 0 can mean no syntax: selection 0 gives 1, while an unticked
// box or a selection of -1 gives 0.
int SearchSyntaxCode(bool use, int syntaxSelection)
{
    if (!use || syntaxSelection < 0)
        return 0;
    return syntaxSelection + 1;
}

// Anything outside 0 to 2, such as -1 for no selection, falls back to 0.
int ContentFilterMode(int contentSelection)
{
    return contentSelection >= 0 && contentSelection <= 2 ? contentSelection : 0;
}

// Removes every trailing separator but never the first character: "/a//" gives "/a", "//" gives
// "/", and an empty text stays empty.
WString CutTrailingSeparators(const WString& text)
{
    WString rest = text;
    // The root folder is a lone separator: it stays searchable.
    while (rest.size() > 1 && rest.back() == u'/')
        rest.pop_back();
    return rest;
}

namespace
{
// The folder itself or a path below it (both canonical). No folder holds
// nothing.
bool IsInsideFolder(const WString& path, const WString& folder)
{
    if (folder.empty() || path.compare(0, folder.size(), folder) != 0)
        return false;
    // A shared prefix is not enough: "/home/ann2" starts with "/home/ann" but is no part of it, so
    // the next character must be a separator. The root needs its own case, because in "/etc" the
    // character after "/" is already a name.
    return path.size() == folder.size() || folder == u"/" || path[folder.size()] == u'/';
}
} // namespace

// Returns the local folders of the list that lie outside the home folder, each once. Home and
// entries are made canonical before they are compared, since IsInsideFolder compares plain
// characters and another spelling of a path would mislead it.
std::vector<WString> WideReplaceFolders(const WString& lookIn, const WString& home)
{
    std::vector<WString> wide;
    WString homeFolder = home;
    CanonicalizePath(homeFolder);
    for (WString entry : SplitList(lookIn))
    {
        TrimBlanks(entry);
        if (entry.empty())
            continue;
        entry = AbsoluteLocalPath(entry);
        // Entries that are still no absolute path, and address ranges, are not local folders and
        // are left out.
        if (entry[0] != u'/' || IsIpRangePath(entry))
            continue;
        CanonicalizePath(entry);
        if (!IsInsideFolder(entry, homeFolder) &&
            std::find(wide.begin(), wide.end(), entry) == wide.end())
            wide.push_back(entry);
    }
    return wide;
}

std::vector<WString> ReplaceFoldersToAsk(const WString& lookIn, const std::vector<WString>& files,
                                         const WString& home)
{
    std::vector<WString> ask = WideReplaceFolders(lookIn, home);
    // Remembers how many folders came from the list itself. Only these cover their whole tree; a
    // folder added below for a file does not. With "/srv" listed, "/srv/x" adds nothing, while
    // "/etc/a" adds "/etc" and "/etc/ssl/b" still adds "/etc/ssl".
    const size_t listed = ask.size();
    WString homeFolder = home;
    CanonicalizePath(homeFolder);
    for (const WString& file : files)
    {
        if (file.empty() || file[0] != u'/')
            continue;
        WString path = file;
        CanonicalizePath(path);
        if (IsInsideFolder(path, homeFolder) ||
            std::any_of(ask.begin(), ask.begin() + ptrdiff_t(listed),
                        [&](const WString& folder) { return IsInsideFolder(path, folder); }))
            continue;
        const size_t slash = path.rfind(u'/');
        // A file directly in the root has its only separator at 0, where cutting there would leave
        // an empty folder.
        const WString folder = slash == 0 ? WString(u"/") : path.substr(0, slash);
        if (std::find(ask.begin(), ask.end(), folder) == ask.end())
            ask.push_back(folder);
    }
    return ask;
}

// Blanks alone do not count as typed. The text kept by Edited is not touched here.
void LookInField::Changed(const WString& text)
{
    WString trimmed = text;
    TrimBlanks(trimmed);
    m_bTyped = !trimmed.empty();
}

// Keeps the text exactly as typed, without trimming, because Accepted compares its length with the
// selection's start.
void LookInField::Edited(const WString& text)
{
    m_strEdited = text;
    m_bEditedKnown = true;
}

// Forgets the typed text but leaves the typed flag, so Accepted takes the field as shown until the
// next Edited.
void LookInField::Filled()
{
    m_bEditedKnown = false;
}

// A choice counts as typed unless it is blank, but there is no typed prefix to fall back to, so
// Accepted returns it whole.
void LookInField::Chosen(const WString& text)
{
    Changed(text);
    m_bEditedKnown = false;
}

void LookInField::Cleared()
{
    m_bTyped = false;
    m_bEditedKnown = false;
}

void LookInField::TookWindowFolder()
{
    m_bTyped = false;
    m_bEditedKnown = false;
}

// Drops a closing semicolon only when it is the sole one: "/a;" becomes "/a", while "/a;/b;" is a
// real list and stays as it is.
WString LookInField::ListingFolderText(const WString& searchPaths)
{
    WString location = searchPaths;
    if (location.size() > 1 && location.back() == u';' && location.find(u';') == location.size() - 1)
        location.pop_back();
    return location;
}

WString LookInField::Accepted(const WString& shown, size_t selectionStart,
                              size_t selectionLength) const
{
    // Inline completion adds its suggestion after the typed text, selected
    // to the end: until a key takes it, the folder is the one typed.
    const bool suggested = m_bEditedKnown && selectionLength > 0 &&
                           selectionStart == m_strEdited.size() &&
                           selectionStart + selectionLength == shown.size() &&
                           shown.compare(0, selectionStart, m_strEdited) == 0;
    // With "/ho" typed and "/home" shown, the selection starts at 3 and covers 2 characters up to
    // the end, so "/ho" is returned. If the selection is gone or ends earlier, the shown text
    // counts.
    return suggested ? m_strEdited : shown;
}

// Tries a project file first, then an empty text, then a folder or list. Each path either fills
// the project or clears it, so no sources of an earlier input remain. Only the last path sets
// markError; an empty text or a missing project file is refused without it.
LookInOutcome ResolveLookIn(const WString& input, SearchProject& project)
{
    LookInOutcome outcome;
    WString text = input;
    TrimBlanks(text);
    WString extension = GetFileExtension(text);
    if (CompareNoCase(extension, u"prj") == 0)
    {
        outcome.text = text;
        if (PathExists(text))
        {
            project.SetPath(text);
            project.LoadFromFile(text);
            outcome.valid = true;
        }
        else
            project.Clear();
        return outcome;
    }
    const WString rest = CutTrailingSeparators(text);
    outcome.text = rest;
    if (rest.empty())
    {
        project.Clear();
        return outcome;
    }
    // The network, a server and an address range are scanned, not found on
    // a disk: they exist for the search whatever the disk says.
    const bool scanned = IsIpRangePath(rest) ||
                         (IsNetworkPathName(rest) &&
                          (!IsSmbPath(rest) || rest.find(u'/', 6) == WString::npos));
    if (rest.find(u';') != WString::npos || scanned || PathExists(rest))
    {
        project.SetSingleSource(rest);
        outcome.valid = true;
        return outcome;
    }
    project.Clear();
    outcome.markError = true;
    return outcome;
}

FindAction DecideFind(bool searching, FindTargetKind target)
{
    // A running search comes before the target: the same button then offers to stop, whatever
    // panel is in front.
    if (searching)
        return FindAction::AskStop;
    switch (target)
    {
    case FindTargetKind::Viewer:
        return FindAction::ViewerFind;
    case FindTargetKind::PanelWithResult:
        return FindAction::FileSearch;
    default:
        return FindAction::Nothing;
    }
}

ControlStates ComputeControlStates(const ControlInputs& in)
{
    ControlStates states;
    const bool idle = !in.searching;
    const bool none = in.contentSelection == kContentNone;
    const bool regex = in.syntaxSelection == kSyntaxRegExp;
    // Every state set through this helper is also tied to idle, so a running search disables all
    // these controls at once.
    auto set = [&](int id, bool enabled) { states.enabled[id] = idle && enabled; };
    set(IDC_TYPES, true);
    set(IDC_MASK_SETTINGS, true);
    set(IDC_LOOK_IN, true);
    set(IDC_FIND_TEXT, !none);
    set(IDC_USE, !none);
    set(IDC_SYNTAX, !none && in.use);
    set(IDC_FIND_PIECES, !none && in.use);
    set(IDC_REPLACE_PIECES, !none && in.use && regex);
    set(IDC_PROJECT_SETTINGS, in.style == kStyleFindInFiles || in.style == kStyleReplaceInFiles);
    set(IDC_CONTENT_FILTER, in.style == kStyleFindInFiles);
    set(IDC_GOTO, true);
    set(IDC_VIEW, true);
    set(IDC_PANEL, true);
    // Written past the helper on purpose of staying enabled during a search, when this button is
    // the one that stops it.
    states.enabled[IDC_FIND] = true;
    if (in.searching)
    {
        states.findTextId = 308;
        states.findTextKey = u"IDD_FIND_FILE_DIALOG_BTN_STOP";
        states.findTextDefault = u"Stop";
    }
    else if (in.style == kStyleFindInFiles)
    {
        // The final branch below covers every other style, kStyleReplaceInFiles among them, so
        // only kStyleFindInFiles gets the "Find All" text.
        states.findTextId = 603;
        states.findTextKey = u"IDS_FIND_IN_FILES_BTN_FIND_ALL";
        states.findTextDefault = u"&Find All";
    }
    else
    {
        states.findTextId = 604;
        states.findTextKey = u"IDS_FIND_IN_FILES_BTN_FIND_NEXT";
        states.findTextDefault = u"&Find Next";
    }
    states.progressVisible = in.searching;
    return states;
}

// The numbers are popup positions in menu 168, first for the find pieces and then for the replace
// pieces, and must follow the kPopup constants. The second is 5 throughout; ComputeControlStates
// enables the replace button for regular expressions only.
std::pair<int, int> PiecesModes(int syntaxSelection)
{
    switch (syntaxSelection)
    {
    case kSyntaxRegExp:
        return {4, 5};
    case kSyntaxHex:
        return {7, 5};
    default:
        return {6, 5};
    }
}

// With no job started the registry is not asked at all.
bool IsOwnSearchOver(CThreadsManager& jobs, uint64_t jobId)
{
    return jobId == kNoJob || !jobs.IsThreadRunning(jobId);
}

// False means the stop was not agreed to and the search goes on. True means it is over or was told
// to stop; after five rounds the job may still be running, so the caller must not take true as
// proof that it has ended.
bool StopSearchForClose(CThreadsManager& jobs, uint64_t jobId,
                        const std::function<void(int ms)>& wait)
{
    if (IsOwnSearchOver(jobs, jobId))
        return true;
    if (!jobs.AskStopThread(kSearcherJob, jobId, false))
        return false;
    for (int round = 0; round < 5; ++round)
    {
        // Waits only when nothing could be freed, at most 5 times 500 ms. A freed record may
        // belong to another job, which is why the own job is checked again in each round. Without
        // a wait function the rounds follow one another at once.
        if (jobs.FreeFinishedThreads() == 0 && wait)
            wait(500);
        if (IsOwnSearchOver(jobs, jobId))
            break;
    }
    return true;
}

// A stream row names the stream like a file inside its file: "/a/f.txt/info" becomes
// "/a/f.txt:info". Other rows keep their path.
WString RowActionPath(const WString& path, uint32_t attributes)
{
    if (!(attributes & kAttrStream))
        return path;
    WString named = path;
    const size_t slash = named.rfind(u'/');
    if (slash != WString::npos)
        named[slash] = u':';
    return named;
}

WString GoToFolder(const WString& path)
{
    const size_t slash = path.rfind(u'/');
    if (slash == WString::npos)
        return path;
    const size_t colon = path.rfind(u':');
    size_t cut = slash;
    // A colon behind the last separator marks a stream as RowActionPath writes it, so
    // "/a/f.txt:info" leads to "/a/f.txt". Without one, "/a/f.txt" gives "/a".
    if (colon != WString::npos && colon > slash)
        cut = colon;
    // The root folder's own separator is the folder.
    if (cut == 0)
        return u"/";
    return path.substr(0, cut);
}

WString ParentRowFolder(const WString& rootPath, bool rootIsFolder)
{
    // Needed before GoToFolder, which cuts at the last separator: "/a/b/" would otherwise give
    // "/a/b" itself instead of its parent "/a".
    WString root = CutTrailingSeparators(rootPath);
    if (!rootIsFolder)
        return GoToFolder(root);
    if (root == u"/")
        return root;
    return GoToFolder(root);
}

bool OpensOnActivate(const WString& path, uint32_t attributes, bool ctrlHeld, bool filterJobRunning)
{
    return !path.empty() && !(attributes & kAttrFolder) && !ctrlHeld && !filterJobRunning;
}

// Returns 1 when the desktop opened the file, 2 when the editor was started and 0 when neither
// worked. The editor is tried only after the desktop way failed or was not supplied.
int OpenFoundFile(const WString& path, const WString& editorProgram, const FileOpener& opener)
{
    if (path.empty())
        return 0;
    if (opener.openWithDesktop && opener.openWithDesktop(path))
        return 1;
    if (!editorProgram.empty() && opener.startProgram && opener.startProgram(editorProgram, path))
        return 2;
    return 0;
}

// No shell is involved, so a path with blanks or quotes reaches the program as one argument. A
// program name without a separator is looked up in PATH. True says that the process was started,
// not that the program succeeded.
bool StartProgramWithArgument(const WString& program, const WString& argument)
{
    if (program.empty())
        return false;
    std::string file = WideToUtf8(program);
    std::string arg = WideToUtf8(argument);
    // These pointers refer into file and arg, which must stay alive and unchanged until the spawn
    // call returns; the null ends the list.
    char* args[] = {file.data(), arg.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, file.c_str(), nullptr, nullptr, args, environ) != 0)
        return false;
    // The editor runs on its own; its end is collected so that it leaves no
    // zombie behind.
    std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
    return true;
}

// Entries equal to the clear item are left out first, so it appears exactly once and last.
std::vector<WString> FindComboItems(const std::vector<WString>& history, const WString& clearItem)
{
    std::vector<WString> items;
    for (const WString& entry : history)
        if (entry != clearItem)
            items.push_back(entry);
    items.push_back(clearItem);
    return items;
}

// Shows the first history entry that names the current project as its sources and selects it.
// Later matches stay as they are, since selection is no longer negative. An empty path or name is
// not compared, or it would match an empty entry.
LookInItems LookInComboItems(const std::vector<WString>& history, const WString& projectPath,
                             const WString& projectName, const WString& sourcesString,
                             const WString& clearItem)
{
    LookInItems out;
    for (const WString& entry : history)
    {
        if (out.selection < 0 && ((!projectPath.empty() && entry == projectPath) ||
                                  (!projectName.empty() && entry == projectName)))
        {
            // Taken before the item is added, when the size is still the new item's index.
            out.selection = int(out.items.size());
            out.items.push_back(sourcesString);
            out.text = sourcesString;
        }
        else
            out.items.push_back(entry);
    }
    out.items.push_back(clearItem);
    return out;
}

// Gives the index of the new item, always 0 as it goes to the front, or -1 when the list already
// has the text, upper and lower case being treated alike. An item found this way keeps its place.
int AddLookInItem(std::vector<WString>& items, const WString& text)
{
    for (const WString& item : items)
        if (CompareNoCase(item, text) == 0)
            return -1;
    items.insert(items.begin(), text);
    return 0;
}

} // namespace findfile
