// The program's ids: window messages, notification codes, commands,
// controls, dialogs and resources, with the values the program has always
// used (saved layouts, translation files and plug-ins rely on them). Every
// id lives here; a subsystem adds its own block.
//
// A window message is the number a window's WindowProc receives (see
// platform/WindowMessages.h); commands arrive as WM_COMMAND with the id in
// the low word of wParam.
#pragma once

#include "platform/WindowMessages.h"

// Window messages of the window framework.
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_CLOSE = 0x0010;
// WM_NOTIFY = 0x004E comes with platform/WindowMessages.h.
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_IDLEUPDATECMDUI = 0x0363;
constexpr UINT WM_INITIALUPDATE = 0x0364;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

// Command notification codes: the code part of a routed command.
constexpr int CN_COMMAND = 0;
constexpr int CN_UPDATE_COMMAND_UI = -1;

// Commands the framework itself handles or sends.
constexpr UINT ID_FILE_NEW = 57600;
constexpr UINT ID_FILE_OPEN = 57601;
constexpr UINT ID_FILE_CLOSE = 57602;
constexpr UINT ID_FILE_SAVE = 57603;
constexpr UINT ID_FILE_SAVE_AS = 57604;
constexpr UINT ID_FILE_PRINT = 57607;
constexpr UINT ID_APP_ABOUT = 57664;
constexpr UINT ID_APP_EXIT = 57665;
constexpr UINT ID_WINDOW_NEW = 57648;
constexpr UINT ID_WINDOW_ARRANGE = 57649;
constexpr UINT ID_WINDOW_CASCADE = 57650;
constexpr UINT ID_WINDOW_TILE_HORZ = 57651;
constexpr UINT ID_WINDOW_TILE_VERT = 57652;
constexpr UINT ID_WINDOW_SPLIT = 57653;
constexpr UINT ID_VIEW_TOOLBAR = 59392;
constexpr UINT ID_VIEW_STATUS_BAR = 59393;

// The id of the first (and usually only) view of a frame.
constexpr UINT AFX_IDW_PANE_FIRST = 0xE900;

// The main window's resources: its menu and accelerator table (both 128)
// and the tool bars of its command bars, by resource id.
constexpr UINT IDR_MAINFRAME = 128;
constexpr UINT IDR_TOOLBAR_FILE_EDIT = 351;
constexpr UINT IDR_TOOLBAR_STANDARD = 128;
constexpr UINT IDR_TOOLBAR_EXPLORER = 174;
constexpr UINT IDR_TOOLBAR_LAYOUT = 199;
constexpr UINT IDR_BAR_QUICK_LAUNCH = 328;
constexpr UINT IDR_TOOLBAR_BOOKMARKS = 359;
constexpr UINT IDR_TOOLBAR_ADVANCED = 361;
constexpr UINT IDR_TOOLBAR_DRIVE_SELECT = 353;
constexpr UINT IDR_TOOLBAR_PREV_NEXT = 354;
constexpr UINT IDR_TOOLBAR_PROJECT = 32877;
constexpr UINT IDR_BAR_QUICK_DRIVES = 372;
constexpr UINT IDR_TOOLBAR_INDEX = 140;
constexpr UINT IDR_TOOLBAR_CLIPBOARD = 196;
constexpr UINT IDR_TOOLBAR_FUNCTION_KEYS = 220;
constexpr UINT IDR_TOOLBAR_PRIORITY = 138;
// The edit context menu of the input combo boxes (three popups).
constexpr UINT IDR_MENU_COMBO_EDIT = 397;

// Edit commands.
constexpr UINT ID_EDIT_CLEAR = 57632;
constexpr UINT ID_EDIT_COPY = 57634;
constexpr UINT ID_EDIT_CUT = 57635;
constexpr UINT ID_EDIT_PASTE = 57637;
constexpr UINT ID_EDIT_SELECT_ALL = 57642;
constexpr UINT ID_EDIT_UNDO = 57643;
constexpr UINT ID_EDIT_REDO = 57644;
constexpr UINT ID_EDIT_DELETE = 33507;
// The hex editor: its context menu (popup 1, "RClickHexEdit") and the
// viewer's hex commands (view in hex, the F4 toggle, go to offset, the
// editor settings).
constexpr UINT IDR_MENU_HEX_EDIT = 9317;
constexpr UINT ID_VIEW_IN_HEX = 115;
constexpr UINT ID_VIEWER_TOGGLE_HEX = 33551;
constexpr UINT ID_VIEWER_GOTO_OFFSET = 33568;
constexpr UINT ID_VIEWER_SETTINGS = 33592;
constexpr UINT ID_VIEWER_SETTINGS_MENU = 33646;
// Quick fills of the combo boxes' context menu.
constexpr UINT ID_INSERT_ALL_FIXED_DRIVES = 33751;
constexpr UINT ID_INSERT_IMAGE_EXTENSIONS = 33752;
constexpr UINT ID_INSERT_VIDEO_EXTENSIONS = 33753;
constexpr UINT ID_INSERT_MUSIC_EXTENSIONS = 33754;

// Function-key commands: F1..F12 are twelve consecutive ids, and every
// modifier combination has its own block of twelve.
constexpr UINT ID_FKEY_FIRST = 33548;     // F1, no modifier
constexpr UINT ID_FKEY_LAST = 33559;      // F12, no modifier
constexpr UINT ID_FKEY_ALT = 33560;       // Alt+F1
constexpr UINT ID_FKEY_SHIFT = 33572;     // Shift+F1
constexpr UINT ID_FKEY_CTRL = 33584;      // Ctrl+F1
constexpr UINT ID_FKEY_ALT_SHIFT = 33596; // Alt+Shift+F1
constexpr UINT ID_FKEY_ALT_CTRL = 33608;  // Alt+Ctrl+F1
constexpr UINT ID_FKEY_CTRL_SHIFT = 33620;
constexpr UINT ID_FKEY_ALL = 33632;  // Alt+Ctrl+Shift+F1
constexpr UINT ID_FKEY_BLOCK_END = 33644; // one past Alt+Ctrl+Shift+F12
// The sticky modifier buttons of the function-key bar.
constexpr UINT ID_STICKY_ALT = 33674;
constexpr UINT ID_STICKY_CTRL = 33676;
constexpr UINT ID_STICKY_SHIFT = 33678;

// Notifications to the main window (WM_NOTIFY codes, control id 0).
constexpr UINT NM_FOLDER_CHANGED = 1126;  // wParam 1: the new folder is set
constexpr UINT NM_SET_PROJECT_PATH = 1127; // the ';' folder list as payload
constexpr UINT NM_SEARCH_TEXT = 1141;      // the search text as payload

// The set-up dialogs: the mask dialog, the classificator parameters
// dialog, the list dialog and the controls they share.
constexpr UINT IDD_CLASSIFICATOR_PARAMS = 133;
constexpr UINT IDD_MASK_DEFINE = 185;
constexpr UINT IDD_EDIT_LIST_OF = 214;
// The mask dialog's toolbar: load a filter into the dialog, make the
// dialog's filter the job's.
constexpr UINT ID_LOAD_DEFAULT_FILTER = 32931;
constexpr UINT ID_LOAD_SEARCH_FILTER = 32916;
constexpr UINT ID_LOAD_INDEX_FILTER = 32917;
constexpr UINT ID_LOAD_CLASS_FILTER = 32918;
constexpr UINT ID_USE_FOR_SEARCH = 32904;
constexpr UINT ID_USE_FOR_INDEX = 32905;
constexpr UINT ID_USE_FOR_CLASS = 32908;
constexpr UINT ID_MASK_IGNORED = 32929;
// The extension grids' toolbar: one filter for every listed row.
constexpr UINT ID_FILTER_NONE_FOR_ALL = 33308;
constexpr UINT ID_FILTER_BYTES_FOR_ALL = 33309;
constexpr UINT ID_FILTER_FIRST_FOR_ALL = 33310;
// The property grid's own toolbar: categorized and alphabetical order.
constexpr UINT ID_GRID_SORT_CATEGORIZED = 33900;
constexpr UINT ID_GRID_SORT_ALPHABETICAL = 33901;
// "Hot Paths": the list dialog over the hot paths.
constexpr UINT ID_EDIT_HOT_PATHS = 33313;
// "New Classificator Parameters".
constexpr UINT ID_NEW_CLASSIFICATOR_PARAMS = 32831;
// What a property grid tells its parent (wParam: one of the codes below,
// lParam: the item).
constexpr UINT WM_PROPERTYGRID_NOTIFY = 0x2ADF;
constexpr WPARAM PGN_SELECTION_CHANGED = 2;
constexpr WPARAM PGN_ITEMVALUE_CHANGED = 3;
constexpr WPARAM PGN_INPLACEBUTTONDOWN = 5;
// A list box's selection changed (the code part of its WM_COMMAND).
constexpr WORD LBN_SELCHANGE = 1;
