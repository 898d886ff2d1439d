/*
 * Holds the table that ties a command's name to its help text and to the function that runs it.
 * Nothing is measured here: building the table only takes the addresses of the Run functions,
 * which Commands.h declares and the benchmark sources define, and a benchmark starts when a caller
 * calls through its row. The rows share no state, and their order is simply the order in which a
 * caller walking the table meets them. A new benchmark therefore needs its function declared in
 * the header and a row here.
 */
#include "bench/varkel-ui-bench/Commands.h"

// Names must be compared whole, because some begin with another: "panel" starts "panellist", and
// "infopane" starts "infopane-peak". The name is also independent of the function's: "selkeep"
// runs RunSelectionKeep and "console" runs RunConsoleView, so renaming one does not carry over to
// the other. The help texts must be printed as arguments and never used as a format string, since
// the one for "quickreplace" contains "%s", which printf would take as a request for a further
// argument.
const std::vector<UiBenchCommand>& GetUiBenchCommands()
{
    // Built on the first call and kept until the program ends. Each row gives name, help and
    // function in that order, and the help starts with the arguments, optional ones in square
    // brackets, followed by a colon and what is measured. Adjacent literals join with nothing
    // between them, so a piece broken between words needs its own space at the end. Sizes and
    // goals in the texts are copies that nothing checks: the 10^5 files of "attributes" are the
    // 100 folders of 1000 files its FillTree makes, and the 20 windows of "closewin" match the
    // default in RunCloseWindow. Change both sides together.
    static const std::vector<UiBenchCommand> commands = {
        {"composer",
         "[--rounds R] [WORK_DIR]: a 30 MB .eml opened in a composer until painted, then Save "
         "As, against Python's e-mail package reading and writing it",
         RunComposer},
        {"messages",
         "[--sends N] [--posts N] [--rounds R]: SendMessage and PostMessage against Qt's "
         "blocking queued call and postEvent",
         RunMessages},
        {"icons",
         "[--paths N] [--exts E] [--files F]: GetFileIconIndex, cold per extension and on the "
         "warm cache",
         RunIcons},
        {"startup",
         "[--rounds R]: the main window from its constructor to its first paint, with an empty "
         "and a populated settings file, and the resident memory after",
         RunStartup},
        {"panellist",
         "DIR [--rounds R]: a file panel's document lists a folder (job, hand-over, bind) "
         "against find -maxdepth 1",
         RunPanelList},
        {"list",
         "[--rows N] [--presses P] [--paints K]: the owner-data list over a synthetic model: "
         "first paint, Page Down, invert, type-ahead miss, painting under many blocks, memory",
         RunList},
        {"thumbs",
         "[--files N] [--screen S] [--dir D]: thumbnails of 4000x3000 JPEGs at 256 px, the "
         "first screen against djpeg -scale 1/8, then a full pass; then through the file list: "
         "its first screen against djpeg, a full scroll and a second pass from its cache",
         RunThumbs},
        {"relay",
         "[--reports N]: a worker's Step and SetDone through the main window's progress "
         "monitor to the status bar, time to the last value and the longest UI pause",
         RunRelay},
        {"panel",
         "[--files N] [--dir D] [--rounds R]: a file panel goes to a folder of N empty files: "
         "first paint and whole listing bound against find -maxdepth 1, peak memory per file",
         RunPanel},
        {"finddialog",
         "TEXT DIR [--rounds R]: the find dialog from Find to the last row shown, against the "
         "same search job without a window and rg -F -i -l -j1",
         RunFindDialog},
        {"explorer",
         "[--files N] [--rounds R]: Ctrl+E in a two-panel window over two folders of N files, "
         "to both panels of the new window painted",
         RunExplorer},
        {"hexview",
         "FILE [--steps N]: the view-in-hex command on FILE: first paint, Ctrl+End, a thumb "
         "drag to the middle and N Page Down steps, against hexedit and vim -b",
         RunHexView},
        {"viewernav",
         "DIR [--steps N]: the viewer stepping Alt+Right through DIR's files: the listing against "
         "ls -U and the time of each step to the next file's paint",
         RunViewerNav},
        {"codepage",
         "FILE [--picks N]: a code page picked in the viewer's encoding dialog to the text "
         "painted in it, against iconv -f CP1251 -t UTF-8 FILE",
         RunCodePage},
        {"setupdialogs",
         "[--rounds R]: the mask dialog's and the classificator dialog's first paint, a "
         "100,000-line list file loaded into the list dialog, a page of a 5,000-item grid "
         "repainted",
         RunSetupDialogs},
        {"indexparams",
         "[--rounds R]: the index parameters dialog over the whole extension table, from its "
         "constructor to its first paint, and each page switch to the page painted",
         RunIndexParams},
        {"prompt",
         "[--asks N]: a worker's login question to the dialog painted, and OK to the answer "
         "back on the worker",
         RunPrompt},
        {"tree",
         "[DIR] [--make N] [--rounds R]: the folder tree expands DIR (or a new folder of N "
         "subfolders on tmpfs) to the level inserted and painted, against find -maxdepth 1 | "
         "sort; a 30-level tunnel; the longest pause of the event loop while the level fills",
         RunTree},
        {"quickreplace",
         "FILE WORD TEXT [--rounds R]: Quick Replace's Replace All from the find dialog into an "
         "editor on a copy of FILE, then saved, against vim -es '%s/WORD/TEXT/g' on another copy; "
         "the two outputs must be identical",
         RunQuickReplace},
        {"findstyles",
         "[--switches N] [--opens N]: the find dialog switching round its four styles against a "
         "repaint alone, and the 51-drive popup from opening to its first paint against a plain "
         "QMenu of the same items",
         RunFindStyles},
        {"fkeys",
         "[--rounds R]: the main window's poll timer idle and relabelling the twelve "
         "function keys (no peer: absolute times)",
         RunFKeys},
        {"retranslate",
         "[--rounds R]: the full and light translation passes with a file of every key, and a "
         "language command until the window is repainted (no peer: absolute times)",
         RunRetranslate},
        {"fullscreen",
         "[--rounds R]: the main window with its bars and panes shown entering and leaving full "
         "screen, each until it has painted",
         RunFullScreen},
        {"bookmarkjump",
         "FILE OFFSET [--rounds R]: Ctrl+Shift+F2 in the main window to the viewer painted at a "
         "bookmark at OFFSET of FILE, against less +OFFSETP FILE in tmux until the line shows",
         RunBookmarkJump},
        {"splash",
         "[--rounds R]: the start-up picture made by name to its first paint, against a "
         "frameless QLabel given the same picture",
         RunSplash},
        {"navbar",
         "[--rounds R]: a 500-part path cut and painted by the breadcrumb bar against a QLabel "
         "painting it, and 100 folder tabs rebuilt against a QTabBar given the same titles",
         RunNavBar},
        {"stalledreport",
         "[--rounds R] [--span MS]: the usage report sent to a loopback server that never "
         "answers: a 50 ms timer's longest lateness against the same timer idle, and the abort "
         "at exit",
         RunStalledReport},
        {"hotkey",
         "[--presses N]: on X11 (xvfb-run, QT_QPA_PLATFORM=xcb) an XTest Super+F press to the "
         "main window's tray toggle handled, against a bare Xlib grab reading the same press",
         RunHotKey},
        {"restore",
         "[--windows W] [--files F] [--mb M]: W two-panel windows over folders of F files and W "
         "viewers of M MB files recorded as at close, closed, and reopened from the records "
         "until every window stands (no peer: absolute times)",
         RunRestore},
        {"foldersize",
         "[DIR...] [--rounds R]: F3 on folders of one panel until their sizes show, against du "
         "-sb over the same folders (three folders of 100,000 files in all when none are "
         "given), then F3 on 15 files with an editor program to its tenth start",
         RunFolderSize},
        {"attributes",
         "DIR [--rounds R]: Alt+A on the tree DIR (filled with 10^5 files when empty) with "
         "Read only, a modified time and Include subdirectories, OK until written, against "
         "chmod -R a-w and find -exec touch on a copy",
         RunAttributes},
        {"clipboard",
         "DIR [--rounds R]: Ctrl+C of 1000 rows of a panel and the Ctrl+V in another folder up "
         "to the copy job's start (goal: under 20 ms)",
         RunClipboard},
        {"options",
         "[--rounds R]: the options dialog over the whole extension table and search-only, each "
         "from its constructor to its first paint, and a drop of 100 files on the quick-launch "
         "bar to the command stored and 1144 sent (no peer: absolute times)",
         RunOptions},
        {"projectsettings",
         "[--folders N] [--rounds R]: the project settings dialog with N folders (10,000) from its "
         "constructor to its first paint (no peer: absolute times)",
         RunProjectSettings},
        {"frameconfig",
         "[--rounds R]: the main window's Options OK with a language change (OK click to the "
         "end), Config Load of 10,000 entries with the language reapplied and Project Load of "
         "100,000 folders (no peer: absolute times)",
         RunFrameConfig},
        {"dupes",
         "[A B] [--files N] [--pairs P] [--rounds R]: \"Dublicates in Opposite Panel\" between "
         "two panels over A and B (made: N files a side and P pairs of equal name and size, half "
         "identical), from the command to the selection shown, against jdupes -r A B",
         RunDupes},
        {"table",
         "FILE: a CSV opened in the table window: open to first paint, a header-click sort of "
         "the second (text) and third (unsigned) columns and a prefix filter typed into the "
         "second, against LC_ALL=C sort -s and awk in the same run",
         RunTable},
        {"console",
         "[--lines N]: the console view opened until its prompt is painted; seq 1 N typed into "
         "it until its last number is painted, against a detached tmux session; a full repaint "
         "of a 200 x 60 screen of changing colours",
         RunConsoleView},
        {"pictures",
         "DIR: the picture view's fitted load and first paint at 1920x1080 and the slide "
         "show's texture preparation over 50 JPEGs of 4000x3000 made in DIR, against convert "
         "-resize per file and feh showing the folder once under xvfb-run",
         RunPictures},
        {"infopane",
         "DIR [--count N] [--rows R] [--repeat-ms MS]: the item-information pane from a focus "
         "change to its picture painted over N JPEGs of 24 MP made in DIR (200), against djpeg "
         "-scale 1/8 per file, alternating; then Down held over R rows (1000), one every MS ms "
         "(33): the last picture's delay",
         RunInfoPane},
        {"infopane-peak",
         "FILE...: the item-information pane told of each file until its decode reports, and "
         "the process's peak resident memory over what it held before (goal: at most 256 MB "
         "for any picture)",
         RunInfoPanePeak},
        {"columnfilter",
         "[--rounds R]: the column filter dialog over a grouped text and a full mask history, "
         "from its constructor to its first paint (goal: under 100 ms; no peer)",
         RunColumnFilter},
        {"fileop",
         "DIR [--files F] [--kb K] [--rounds R]: a copy job of F files of K KiB with the "
         "progress window shown, the same job headless, and cp -a of the folder, in turn",
         RunFileOp},
        {"selkeep",
         "[--rows N] [--removed K] [--every E] [--rounds R] [--dir D]: a panel of N files with "
         "every E-th selected refreshed after K others went: the time keeping the selection "
         "adds (goal: under 50 ms for 10,000 of 100,000; no peer)",
         RunSelectionKeep},
        {"closewin",
         "[--windows N] [--rounds R]: the active one of N tabbed windows closed until the next "
         "one is painted maximised (goal: under 100 ms for 20; no peer)",
         RunCloseWindow},
    };
    // A reference to the one shared table, so callers can loop over it without copying and keep
    // pointers to its rows for as long as the program runs; being const, it cannot be added to
    // from outside.
    return commands;
}
