// The find dialog's rules, free of windows: the look-in text resolved into
// the search project, the codes a file search is started with, the state of
// every control, what a press of Find does for the window the dialog works
// for, when a finished job is the dialog's own, closing while searching,
// the paths of the row actions and the upkeep of the three history combos.
//
// The dialog (jobs/find/ui) asks these and does what they answer; the rules
// are here so that every case can be checked without a window.
#pragma once

#include "base/Types.h"

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

class CThreadsManager;
class SearchProject;

namespace findfile
{
// Control ids of the dialog.
enum ControlId : int
{
    IDC_GOTO = 3,
    IDC_PANEL = 4,
    IDC_VIEW = 6,
    IDC_TYPES = 1013,
    IDC_FIND_TEXT = 1015,
    IDC_FIND_PIECES = 1020,
    IDC_MASK_SETTINGS = 1021,
    IDC_LOOK_IN = 1017,
    IDC_PROJECT_SETTINGS = 1019,
    IDC_REPLACE_TEXT = 1027,
    IDC_REPLACE_PIECES = 1028,
    IDC_CONTENT_FILTER = 1030,
    IDC_USE = 1180,
    IDC_SYNTAX = 1185,
    IDC_FIND = 1006,
    IDC_PROGRESS = 1041,
    IDC_RESULTS = 1040,
    IDC_ICON_VIEW = 1023,
    IDC_DETAILS_VIEW = 1024,
    IDC_FILTER_BAR = 1025,
};

// Dialog styles.
constexpr int kStyleFindInFiles = 0;
constexpr int kStyleReplaceInFiles = 1;

// Content-filter choices and syntax choices as the drop-down lists order
// them.
constexpr int kContentOriginal = 0;
constexpr int kContentNone = 1;
constexpr int kContentBytes = 2;
constexpr int kSyntaxRegExp = 0;
constexpr int kSyntaxWildcards = 1;
constexpr int kSyntaxHex = 2;

// The searcher's job type.
constexpr int kSearcherJob = 3;
// The id that stands for no job.
constexpr uint64_t kNoJob = ~uint64_t(0);

// ---------------------------------------------------------- search codes

// -1 all levels, 1 the folder itself.
int SearchDepth(bool includeSubfolders);
// 0 plain text; with Use checked the syntax choice + 1.
int SearchSyntaxCode(bool use, int syntaxSelection);
// The filters-manager mode of the content-filter choice (0, 1 or 2; any
// other choice 0).
int ContentFilterMode(int contentSelection);

// ------------------------------------------------------- look-in text

struct LookInOutcome
{
    bool valid = false;
    // The text as it goes into the combo (the trimmed text, or what is left
    // after trailing separators were cut).
    WString text;
    // The combo shows the text as erroneous (and drops its selection).
    bool markError = false;
};

// Makes the search project look where the text says: a ".prj" file is
// loaded, a path or a ';' list becomes its only source; anything else
// empties it.
LookInOutcome ResolveLookIn(const WString& text, SearchProject& project);
// Cuts trailing '/' characters, never the root folder's own.
WString CutTrailingSeparators(const WString& text);
// The folders of a "Look in" text (';'-separated) that a Replace All asks
// about before it rewrites files there: every folder outside the user's
// home (home: an absolute path; none, and every folder is outside). Local
// folders only, a relative one taken from the current folder; each named
// once, as an absolute path without a trailing '/'.
std::vector<WString> WideReplaceFolders(const WString& lookIn, const WString& home);
// What a Replace All over the files a search found asks about, however the
// search's folders were chosen: the look-in's folders outside the home, and
// the folder of each file outside the home that none of those holds.
std::vector<WString> ReplaceFoldersToAsk(const WString& lookIn, const std::vector<WString>& files,
                                         const WString& home);

// Whose text the "Look in" field holds, and which of it the user accepted.
// Text the user typed or picked is theirs: focus coming back to the dialog
// (Esc, a summary's OK, a style switch, the pane reopened) does not put the
// window's folder over it; only the main window may (a search started from
// it). Inline completion shows a folder after the typed text, selected; it
// is a suggestion until a key takes it, never the folder a search or a
// Replace All walks.
class LookInField
{
public:
    // The text changed by any means but the dialog's own filling.
    void Changed(const WString& text);
    // The user edited the text (as typed, before completion adds to it).
    void Edited(const WString& text);
    // The dialog set the text itself.
    void Filled();
    // An item of the history or a project the user chose.
    void Chosen(const WString& text);
    // The history was cleared: the field is empty and nobody's.
    void Cleared();
    // The window's folder was put in the field.
    void TookWindowFolder();

    // Whether the window's folder may go into the field; force: the main
    // window asks for it.
    bool MayTakeWindowFolder(bool force) const { return force || !m_bTyped; }
    bool IsTyped() const { return m_bTyped; }
    // The text as the user accepted it: shown less a completion still
    // selected after what was typed.
    WString Accepted(const WString& shown, size_t selectionStart, size_t selectionLength) const;

    // The look-in text of a window's listing: its search paths, one folder
    // without the list's closing ';'.
    static WString ListingFolderText(const WString& searchPaths);

private:
    bool m_bTyped = false;
    WString m_strEdited;
    bool m_bEditedKnown = false;
};

// --------------------------------------------------- what Find does

enum class FindTargetKind
{
    None,
    // A text or table viewer: it finds in its own text.
    Viewer,
    // A file panel whose results document holds a result.
    PanelWithResult,
    // A panel without a result, or any other window.
    Other,
};

enum class FindAction
{
    AskStop,
    ViewerFind,
    FileSearch,
    Nothing,
};

FindAction DecideFind(bool searching, FindTargetKind target);

// ------------------------------------------------- control states

struct ControlStates
{
    // Enabled flag by control id (the Find button is always enabled).
    std::map<int, bool> enabled;
    // The Find button's text: string id and key.
    uint32_t findTextId = 0;
    WString findTextKey;
    WString findTextDefault;
    bool progressVisible = false;
};

struct ControlInputs
{
    bool searching = false;
    int style = kStyleFindInFiles;
    int contentSelection = kContentBytes;
    bool use = false;
    int syntaxSelection = kSyntaxWildcards;
};

ControlStates ComputeControlStates(const ControlInputs& in);

// The pieces-menu modes of the two expression buttons for a syntax choice:
// {find button, replace button}.
std::pair<int, int> PiecesModes(int syntaxSelection);

// ------------------------------------------------------- jobs ending

// Whether a "jobs updated" notification ends the dialog's own search: the
// job no longer runs (the no-job id counts as not running).
bool IsOwnSearchOver(CThreadsManager& jobs, uint64_t jobId);

// Closing while the dialog's job runs: asks the stop question; true when the
// dialog may close. After a yes, finished jobs are freed up to five times,
// waiting 500 ms after each round that freed nothing.
bool StopSearchForClose(CThreadsManager& jobs, uint64_t jobId,
                        const std::function<void(int ms)>& wait);

// ------------------------------------------------------ row actions

// Result-row attribute bits.
constexpr uint32_t kAttrFolder = 0x10;
constexpr uint32_t kAttrStream = 0x20000;

// A stream row's path names the stream: its last '/' becomes ':'.
WString RowActionPath(const WString& path, uint32_t attributes);
// The folder Go to shows: up to the later of the last '/' and the last ':';
// the whole path without a '/'.
WString GoToFolder(const WString& path);
// The folder the parent row ".." stands for.
WString ParentRowFolder(const WString& rootPath, bool rootIsFolder);
// A double click opens the row: a path, not a folder, no Ctrl, no filter job.
bool OpensOnActivate(const WString& path, uint32_t attributes, bool ctrlHeld,
                     bool filterJobRunning);

// How a found file is opened: the desktop's handler first; when it fails,
// the editor program is started directly with the path as its only
// argument (never through a shell). Both steps are seams for the tests.
struct FileOpener
{
    std::function<bool(const WString& path)> openWithDesktop;
    std::function<bool(const WString& program, const WString& argument)> startProgram;
};
// Which step opened it: 1 the desktop, 2 the editor, 0 neither.
int OpenFoundFile(const WString& path, const WString& editorProgram, const FileOpener& opener);
// Starts the program with one argument, no shell; false when it cannot start.
bool StartProgramWithArgument(const WString& program, const WString& argument);

// ----------------------------------------------------- history combos

// The find combo's items: the history in order without the clear item's
// text, then the clear item.
std::vector<WString> FindComboItems(const std::vector<WString>& history, const WString& clearItem);

struct LookInItems
{
    std::vector<WString> items;
    int selection = -1;
    WString text;
};
// The look-in items: the project history, the first entry that is the
// project's path or name shown as its sources string and selected, then the
// clear item.
LookInItems LookInComboItems(const std::vector<WString>& history, const WString& projectPath,
                             const WString& projectName, const WString& sourcesString,
                             const WString& clearItem);
// Index where the text was inserted (0), or -1 when an item equals it
// ignoring case.
int AddLookInItem(std::vector<WString>& items, const WString& text);

} // namespace findfile
