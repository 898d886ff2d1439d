// The names of the program's commands. The menu part is written by
// scripts/name-command-ids.py from the command table (the menus in
// mainframe/commands/BuiltinMenus.cpp), each with its menu path; the commands
// of the standard edit and file items keep the names platform/Ids.h gives
// them. The numbers are the ones the settings, the keyboard table and the
// translation files store: a name never changes a number. Add a menu
// command to the table and re-run the script; name a command that no menu
// holds below the marker line, by hand.
#pragma once

#include "platform/Ids.h"

// File > New > File
constexpr UINT ID_FILE_NEW_FILE = 33107;
// File > New > Folder
constexpr UINT ID_FILE_NEW_FOLDER = 33554;
// File > New > Stream
constexpr UINT ID_FILE_NEW_STREAM = 33109;
// File > Save All
constexpr UINT ID_FILE_SAVE_ALL = 33500;
// File > Results > Load
constexpr UINT ID_FILE_RESULTS_LOAD = 32886;
// File > Results > Save As...
constexpr UINT ID_FILE_RESULTS_SAVE_AS = 32887;
// File > Results > Save Paths As...
constexpr UINT ID_FILE_RESULTS_SAVE_PATHS_AS = 33200;
// File > Config > Load
constexpr UINT ID_FILE_CONFIG_LOAD = 32858;
// File > Config > Save As...
constexpr UINT ID_FILE_CONFIG_SAVE_AS = 32859;
// File > GUI Translation > Load
constexpr UINT ID_FILE_GUI_TRANSLATION_LOAD = 32863;
// File > GUI Translation > Save As...
constexpr UINT ID_FILE_GUI_TRANSLATION_SAVE_AS = 32864;
// Edit > Paste Shortcut
constexpr UINT ID_EDIT_PASTE_SHORTCUT = 57638;
// Edit > Copy path(s)
constexpr UINT ID_EDIT_COPY_PATH = 33366;
// Edit > Find and Replace > Quick Find
constexpr UINT ID_EDIT_FIND_AND_REPLACE_QUICK_FIND = 57636;
// Edit > Find and Replace > Find similar to file...
constexpr UINT ID_EDIT_FIND_AND_REPLACE_FIND_SIMILAR_TO_FILE = 32833;
// Edit > Find and Replace > Search duplicate...
constexpr UINT ID_EDIT_FIND_AND_REPLACE_SEARCH_DUPLICATE = 32938;
// Edit > Find and Replace > Search in results
constexpr UINT ID_EDIT_FIND_AND_REPLACE_SEARCH_IN_RESULTS = 32901;
// Edit > Go To...
constexpr UINT ID_EDIT_GO_TO = 33425;
// Edit > Advanced > Insert File As Text...
constexpr UINT ID_EDIT_ADVANCED_INSERT_FILE_AS_TEXT = 33512;
// Edit > Advanced > Tabify Selected Lines
constexpr UINT ID_EDIT_ADVANCED_TABIFY_SELECTED_LINES = 33510;
// Edit > Advanced > Untabify Selected Lines
constexpr UINT ID_EDIT_ADVANCED_UNTABIFY_SELECTED_LINES = 33540;
// Edit > Advanced > Make Uppercase
constexpr UINT ID_EDIT_ADVANCED_MAKE_UPPERCASE = 33513;
// Edit > Advanced > Make Lowercase
constexpr UINT ID_EDIT_ADVANCED_MAKE_LOWERCASE = 33537;
// Edit > Advanced > View White Space
constexpr UINT ID_EDIT_ADVANCED_VIEW_WHITE_SPACE = 33514;
// Edit > Advanced > Word Wrap
constexpr UINT ID_EDIT_ADVANCED_WORD_WRAP = 33515;
// Edit > Advanced > Incremental Search
constexpr UINT ID_EDIT_ADVANCED_INCREMENTAL_SEARCH = 33516;
// Edit > Bookmarks > Toggle Bookmark
constexpr UINT ID_EDIT_BOOKMARKS_TOGGLE_BOOKMARK = 33585;
// Edit > Bookmarks > Disable All Bookmarks
constexpr UINT ID_EDIT_BOOKMARKS_DISABLE_ALL_BOOKMARKS = 33519;
// Edit > Bookmarks > Enable Bookmark
constexpr UINT ID_EDIT_BOOKMARKS_ENABLE_BOOKMARK = 33520;
// Edit > Bookmarks > Previous Bookmark
constexpr UINT ID_EDIT_BOOKMARKS_PREVIOUS_BOOKMARK = 33573;
// Edit > Bookmarks > Next Bookmark
constexpr UINT ID_EDIT_BOOKMARKS_NEXT_BOOKMARK = 33621;
// Edit > Bookmarks > Clear Bookmarks
constexpr UINT ID_EDIT_BOOKMARKS_CLEAR_BOOKMARKS = 33522;
// Edit > Bookmarks > Previous Bookmark In Folder
constexpr UINT ID_EDIT_BOOKMARKS_PREVIOUS_BOOKMARK_IN_FOLDER = 33523;
// Edit > Bookmarks > Next Bookmark In Folder
constexpr UINT ID_EDIT_BOOKMARKS_NEXT_BOOKMARK_IN_FOLDER = 33524;
// Edit > Bookmarks > Previous Bookmark In Document
constexpr UINT ID_EDIT_BOOKMARKS_PREVIOUS_BOOKMARK_IN_DOCUMENT = 33525;
// Edit > Bookmarks > Next Bookmark In Document
constexpr UINT ID_EDIT_BOOKMARKS_NEXT_BOOKMARK_IN_DOCUMENT = 33526;
// Edit > Bookmarks > Clear All Bookmarks In Document
constexpr UINT ID_EDIT_BOOKMARKS_CLEAR_ALL_BOOKMARKS_IN_DOCUMENT = 33527;
// Edit > Encoding
constexpr UINT ID_EDIT_ENCODING = 33645;
// Edit > Copy To Folder...
constexpr UINT ID_EDIT_COPY_TO_FOLDER = 32978;
// Edit > Move To Folder...
constexpr UINT ID_EDIT_MOVE_TO_FOLDER = 32979;
// Edit > Invert Selection
constexpr UINT ID_EDIT_INVERT_SELECTION = 32981;
// Edit > Select Group...
constexpr UINT ID_EDIT_SELECT_GROUP = 33095;
// Edit > Unselect Group...
constexpr UINT ID_EDIT_UNSELECT_GROUP = 33100;
// Edit > Select Ext > Files with Streams
constexpr UINT ID_EDIT_SELECT_EXT_FILES_WITH_STREAMS = 33731;
// Edit > Select Ext > Duplicates in Opposite Panel
constexpr UINT ID_EDIT_SELECT_EXT_DUPLICATES_IN_OPPOSITE_PANEL = 33732;
// Edit > Insert IP Range
constexpr UINT ID_EDIT_INSERT_IP_RANGE = 33391;
// View > Files Explorer
constexpr UINT ID_VIEW_FILES_EXPLORER = 32955;
// View > Viewer
constexpr UINT ID_VIEW_VIEWER = 33052;
// View > Editor
constexpr UINT ID_VIEW_EDITOR = 33053;
// View > Console
constexpr UINT ID_VIEW_CONSOLE = 33396;
// View > Folders Tree
constexpr UINT ID_VIEW_FOLDERS_TREE = 32956;
// View > Display Panel > Document
constexpr UINT ID_VIEW_DISPLAY_PANEL_DOCUMENT = 32821;
// View > Display Panel > Find Files
constexpr UINT ID_VIEW_DISPLAY_PANEL_SIMPLE_FILTER = 32928;
// View > Display Panel > Folders Tree
constexpr UINT ID_VIEW_DISPLAY_PANEL_FOLDERS_TREE = 32944;
// View > Display Panel > Output
constexpr UINT ID_VIEW_DISPLAY_PANEL_OUTPUT = 32838;
// View > Display Panel > Console
constexpr UINT ID_VIEW_DISPLAY_PANEL_CONSOLE = 33392;
// View > Full Screen
constexpr UINT ID_VIEW_FULL_SCREEN = 33750;
// View > Language > Russian *
constexpr UINT ID_VIEW_LANGUAGE_RUSSIAN = 32826;
// View > Language > English *
constexpr UINT ID_VIEW_LANGUAGE_ENGLISH = 32827;
// View > Files Explorer View > Large Icon
constexpr UINT ID_VIEW_FILES_EXPLORER_VIEW_LARGE_ICON = 59409;
// View > Files Explorer View > Small Icon
constexpr UINT ID_VIEW_FILES_EXPLORER_VIEW_SMALL_ICON = 59408;
// View > Files Explorer View > List
constexpr UINT ID_VIEW_FILES_EXPLORER_VIEW_LIST = 59410;
// View > Files Explorer View > Details
constexpr UINT ID_VIEW_FILES_EXPLORER_VIEW_DETAILS = 59411;
// View > Files Explorer View > Images
constexpr UINT ID_VIEW_FILES_EXPLORER_VIEW_IMAGES = 33758;
// View > Files Explorer View > Set Image Dimension (Ctrl+MsScroll)
constexpr UINT ID_VIEW_FILES_EXPLORER_VIEW_SET_IMAGE_DIMENSION = 33362;
// View > Files Explorer View > Force ImageCache Selected Items CleanUp
constexpr UINT ID_VIEW_FILES_EXPLORER_VIEW_FORCE_IMAGECACHE_SELECTED_ITEMS_CLEANUP = 33757;
// View > Display Columns > Name
constexpr UINT ID_VIEW_DISPLAY_COLUMNS_NAME = 32960;
// View > Display Columns > Date modified
constexpr UINT ID_VIEW_DISPLAY_COLUMNS_DATE_MODIFIED = 32817;
// View > Display Columns > Type
constexpr UINT ID_VIEW_DISPLAY_COLUMNS_TYPE = 32961;
// View > Display Columns > Size
constexpr UINT ID_VIEW_DISPLAY_COLUMNS_SIZE = 32866;
// View > Display Columns > Number
constexpr UINT ID_VIEW_DISPLAY_COLUMNS_NUMBER = 32810;
// View > Display Columns > Path
constexpr UINT ID_VIEW_DISPLAY_COLUMNS_PATH = 32811;
// View > Display Columns > Path  File Name
constexpr UINT ID_VIEW_DISPLAY_COLUMNS_PATH_FILE_NAME = 32812;
// View > Display Columns > Path  File Name  Extension
constexpr UINT ID_VIEW_DISPLAY_COLUMNS_PATH_FILE_NAME_EXTENSION = 32813;
// View > Display Columns > File Name
constexpr UINT ID_VIEW_DISPLAY_COLUMNS_FILE_NAME = 32814;
// View > Display Columns > File Name  Extension
constexpr UINT ID_VIEW_DISPLAY_COLUMNS_FILE_NAME_EXTENSION = 32815;
// View > Display Columns > Extension
constexpr UINT ID_VIEW_DISPLAY_COLUMNS_EXTENSION = 32816;
// View > Display Columns > Date created
constexpr UINT ID_VIEW_DISPLAY_COLUMNS_DATE_CREATED = 32818;
// View > Display Columns > Date accessed
constexpr UINT ID_VIEW_DISPLAY_COLUMNS_DATE_ACCESSED = 32819;
// View > Display Columns > Attributes
constexpr UINT ID_VIEW_DISPLAY_COLUMNS_ATTRIBUTES = 33106;
// View > Display Columns > Relevancy
constexpr UINT ID_VIEW_DISPLAY_COLUMNS_RELEVANCY = 32820;
// View > Display Columns > Index name
constexpr UINT ID_VIEW_DISPLAY_COLUMNS_INDEX_NAME = 32937;
// View > Display Columns > Class
constexpr UINT ID_VIEW_DISPLAY_COLUMNS_CLASS = 32830;
// View > Display Columns > Size (in bytes)
constexpr UINT ID_VIEW_DISPLAY_COLUMNS_SIZE_32936 = 32936;
// View > Display Columns > MD5SUM
constexpr UINT ID_VIEW_DISPLAY_COLUMNS_MD5SUM = 32898;
// View > Display Columns > CRC32
constexpr UINT ID_VIEW_DISPLAY_COLUMNS_CRC32 = 32900;
// View > Display Information > Picture
constexpr UINT ID_VIEW_DISPLAY_INFORMATION_PICTURE = 33331;
// View > Display Information > Name
constexpr UINT ID_VIEW_DISPLAY_INFORMATION_NAME = 33332;
// View > Display Information > Type
constexpr UINT ID_VIEW_DISPLAY_INFORMATION_TYPE = 33333;
// View > Display Information > Available to you on volume
constexpr UINT ID_VIEW_DISPLAY_INFORMATION_PER_USER_QUOTAS_ON_VOLUME = 33339;
// View > Display Information > Total size of volume
constexpr UINT ID_VIEW_DISPLAY_INFORMATION_TOTAL_SIZE_OF_VOLUME = 33335;
// View > Display Information > Free space on volume
constexpr UINT ID_VIEW_DISPLAY_INFORMATION_FREE_SPACE_ON_VOLUME = 33336;
// View > Folder Tabs > New folder tab
constexpr UINT ID_VIEW_FOLDER_TABS_NEW_FOLDER_TAB = 33742;
// View > Folder Tabs > Rename tab
constexpr UINT ID_VIEW_FOLDER_TABS_RENAME_TAB = 33738;
// View > Folder Tabs > Close focus tab
constexpr UINT ID_VIEW_FOLDER_TABS_CLOSE_FOCUS_TAB = 33739;
// View > Folder Tabs > Close all tabs
constexpr UINT ID_VIEW_FOLDER_TABS_CLOSE_ALL_TABS = 33740;
// View > Flat Mode
constexpr UINT ID_VIEW_FLAT_MODE = 33033;
// View > Filterbar
constexpr UINT ID_VIEW_FILTERBAR = 33078;
// View > Clear filter
constexpr UINT ID_VIEW_CLEAR_FILTER = 33022;
// View > Go To > Drive Select
constexpr UINT ID_VIEW_GO_TO_DRIVE_SELECT = 33398;
// View > Go To > Back
constexpr UINT ID_VIEW_GO_TO_BACK = 32784;
// View > Go To > Forward
constexpr UINT ID_VIEW_GO_TO_FORWARD = 32783;
// View > Go To > Up One Level
constexpr UINT ID_VIEW_GO_TO_UP_ONE_LEVEL = 32970;
// View > Refresh
constexpr UINT ID_VIEW_REFRESH = 32971;
// View > Refresh from project
constexpr UINT ID_VIEW_REFRESH_FROM_PROJECT = 33314;
// Tools > Files Manage > Rename
constexpr UINT ID_TOOLS_FILES_MANAGE_RENAME = 33549;
// Tools > Files Manage > View
constexpr UINT ID_TOOLS_FILES_MANAGE_VIEW = 33550;
// Tools > Files Manage > Copy To
constexpr UINT ID_TOOLS_FILES_MANAGE_COPY_TO = 33552;
// Tools > Files Manage > Move To
constexpr UINT ID_TOOLS_FILES_MANAGE_MOVE_TO = 33553;
// Tools > Files Manage > Delete
constexpr UINT ID_TOOLS_FILES_MANAGE_DELETE = 33555;
// Tools > Files Manage > Open Archive
constexpr UINT ID_TOOLS_FILES_MANAGE_OPEN_ARCHIVE = 33556;
// Tools > Files Manage > Create Archive
constexpr UINT ID_TOOLS_FILES_MANAGE_CREATE_ARCHIVE = 33557;
// Tools > Files Manage > Max/Min window
constexpr UINT ID_TOOLS_FILES_MANAGE_MAX_MIN_WINDOW = 33558;
// Tools > Files Manage > Volumes for Right Panel...
constexpr UINT ID_TOOLS_FILES_MANAGE_DRIVE_R = 33561;
// Tools > Files Manage > Find file
constexpr UINT ID_TOOLS_FILES_MANAGE_FIND_FILE = 33566;
// Tools > Files Manage > Change Attributes...
constexpr UINT ID_TOOLS_FILES_MANAGE_CHANGE_ATTRIBUTES = 33315;
// Tools > Files Manage > Show properties
constexpr UINT ID_TOOLS_FILES_MANAGE_SHOW_PROPERTIES = 33386;
// Tools > Files Manage > Edit New File
constexpr UINT ID_TOOLS_FILES_MANAGE_EDIT_NEW_FILE = 33575;
// Tools > Files Manage > Copy
constexpr UINT ID_TOOLS_FILES_MANAGE_COPY = 33576;
// Tools > Files Manage > Move
constexpr UINT ID_TOOLS_FILES_MANAGE_MOVE = 33577;
// Tools > Files Manage > Delete Focused
constexpr UINT ID_TOOLS_FILES_MANAGE_DELETE_FOCUSED = 33579;
// Tools > Files Manage > Step into
constexpr UINT ID_TOOLS_FILES_MANAGE_STEP_INTO = 33363;
// Tools > Files Manage > Put selected name in console
constexpr UINT ID_TOOLS_FILES_MANAGE_PUT_SELECTED_NAME_IN_CONSOLE = 33394;
// Tools > Search Project > New Index Parameters
constexpr UINT ID_TOOLS_SEARCH_PROJECT_NEW_INDEX_PARAMETERS = 32798;
// Tools > Search Project > Index Mount...
constexpr UINT ID_TOOLS_SEARCH_PROJECT_INDEX_MOUNT = 32799;
// Tools > Search Project > Index > Start
constexpr UINT ID_TOOLS_SEARCH_PROJECT_INDEX_START = 32791;
// Tools > Search Project > Index > Stop
constexpr UINT ID_TOOLS_SEARCH_PROJECT_INDEX_STOP = 32792;
// Tools > Search Project > Index > Pause
constexpr UINT ID_TOOLS_SEARCH_PROJECT_INDEX_PAUSE = 32793;
// Tools > Search Project > Classificator Mount...
constexpr UINT ID_TOOLS_SEARCH_PROJECT_CLASSIFICATOR_MOUNT = 32832;
// Tools > Search Project > Classificator > Start
constexpr UINT ID_TOOLS_SEARCH_PROJECT_CLASSIFICATOR_START = 32870;
// Tools > Search Project > Classificator > Stop
constexpr UINT ID_TOOLS_SEARCH_PROJECT_CLASSIFICATOR_STOP = 32871;
// Tools > Search Project > Classificator > Pause
constexpr UINT ID_TOOLS_SEARCH_PROJECT_CLASSIFICATOR_PAUSE = 32872;
// Tools > Search Project > Load
constexpr UINT ID_TOOLS_SEARCH_PROJECT_LOAD = 32795;
// Tools > Search Project > Save
constexpr UINT ID_TOOLS_SEARCH_PROJECT_SAVE = 32796;
// Tools > Search Project > Save As...
constexpr UINT ID_TOOLS_SEARCH_PROJECT_SAVE_AS = 32797;
// Tools > Search Project > Settings
constexpr UINT ID_TOOLS_SEARCH_PROJECT_SETTINGS = 32773;
// Tools > Start External > <stub>
constexpr UINT ID_TOOLS_START_EXTERNAL_STUB = 33345;
// Tools > Start External > Console
constexpr UINT ID_TOOLS_START_EXTERNAL_CONSOLE = 33240;
// Tools > Start External > Editor
constexpr UINT ID_TOOLS_START_EXTERNAL_EDITOR = 33241;
// Tools > Start External > Compare
constexpr UINT ID_TOOLS_START_EXTERNAL_COMPARE = 33242;
// Tools > Start External > Add item into externals
constexpr UINT ID_TOOLS_START_EXTERNAL_ADD_ITEM_INTO_EXTERNALS = 33631;
// Tools > Table > New Table
constexpr UINT ID_TOOLS_TABLE_NEW_TABLE = 33661;
// Tools > Table > Open
constexpr UINT ID_TOOLS_TABLE_OPEN = 33660;
// Tools > Table > Add Row
constexpr UINT ID_TOOLS_TABLE_ADD_ROW = 33662;
// Tools > Table > Insert Row
constexpr UINT ID_TOOLS_TABLE_INSERT_ROW = 33671;
// Tools > Table > Edit Row
constexpr UINT ID_TOOLS_TABLE_EDIT_ROW = 33663;
// Tools > Table > Delete Selected
constexpr UINT ID_TOOLS_TABLE_DELETE_SELECTED = 33664;
// Tools > Table > Row Special > Insert and Shift Left
constexpr UINT ID_TOOLS_TABLE_ROW_SPECIAL_INSERT_AND_SHIFT_LEFT = 33698;
// Tools > Table > Row Special > Insert and Shift Right
constexpr UINT ID_TOOLS_TABLE_ROW_SPECIAL_INSERT_AND_SHIFT_RIGHT = 33699;
// Tools > Table > Row Special > Delete and Shift Left
constexpr UINT ID_TOOLS_TABLE_ROW_SPECIAL_DELETE_AND_SHIFT_LEFT = 33700;
// Tools > Table > Row Special > Delete and Shift Right
constexpr UINT ID_TOOLS_TABLE_ROW_SPECIAL_DELETE_AND_SHIFT_RIGHT = 33701;
// Tools > Table > Row Special > Rotate Left
constexpr UINT ID_TOOLS_TABLE_ROW_SPECIAL_ROTATE_LEFT = 33708;
// Tools > Table > Row Special > Rotate Right
constexpr UINT ID_TOOLS_TABLE_ROW_SPECIAL_ROTATE_RIGHT = 33709;
// Tools > Table > Row Special > Delete Duplicate Rows
constexpr UINT ID_TOOLS_TABLE_ROW_SPECIAL_DELETE_DUPLICATE_ROWS = 33703;
// Tools > Table > Add Column
constexpr UINT ID_TOOLS_TABLE_ADD_COLUMN = 33666;
// Tools > Table > Add N Columns
constexpr UINT ID_TOOLS_TABLE_ADD_N_COLUMNS = 33711;
// Tools > Table > Column Special > Convert Date
constexpr UINT ID_TOOLS_TABLE_COLUMN_SPECIAL_CONVERT_DATE = 33685;
// Tools > Table > Column Special > Split
constexpr UINT ID_TOOLS_TABLE_COLUMN_SPECIAL_SPLIT = 33684;
// Tools > Table > Column Special > Combine
constexpr UINT ID_TOOLS_TABLE_COLUMN_SPECIAL_COMBINE = 33686;
// Tools > Table > Column Special > Insert and Shift Up
constexpr UINT ID_TOOLS_TABLE_COLUMN_SPECIAL_INSERT_AND_SHIFT_UP = 33694;
// Tools > Table > Column Special > Insert and Shift Down
constexpr UINT ID_TOOLS_TABLE_COLUMN_SPECIAL_INSERT_AND_SHIFT_DOWN = 33695;
// Tools > Table > Column Special > Delete and Shift Up
constexpr UINT ID_TOOLS_TABLE_COLUMN_SPECIAL_DELETE_AND_SHIFT_UP = 33696;
// Tools > Table > Column Special > Delete and Shift Down
constexpr UINT ID_TOOLS_TABLE_COLUMN_SPECIAL_DELETE_AND_SHIFT_DOWN = 33697;
// Tools > Table > Column Special > Rotate Up
constexpr UINT ID_TOOLS_TABLE_COLUMN_SPECIAL_ROTATE_UP = 33706;
// Tools > Table > Column Special > Rotate Down
constexpr UINT ID_TOOLS_TABLE_COLUMN_SPECIAL_ROTATE_DOWN = 33707;
// Tools > Table > Column Special > Add Column Copy
constexpr UINT ID_TOOLS_TABLE_COLUMN_SPECIAL_ADD_COLUMN_COPY = 33689;
// Tools > Table > Column Special > Add Column Order
constexpr UINT ID_TOOLS_TABLE_COLUMN_SPECIAL_ADD_COLUMN_ORDER = 33693;
// Tools > Table > Column Special > Add Currency-Map Columns
constexpr UINT ID_TOOLS_TABLE_COLUMN_SPECIAL_ADD_CURRENCY_MAP_COLUMNS = 33717;
// Tools > Table > Column Special > Add Square Metre Price Column
constexpr UINT ID_TOOLS_TABLE_COLUMN_SPECIAL_ADD_SQUARE_METRE_PRICE_COLUMN = 33721;
// Tools > Table > Column Special > Add Square Metre Pure Column
constexpr UINT ID_TOOLS_TABLE_COLUMN_SPECIAL_ADD_SQUARE_METRE_PURE_COLUMN = 33722;
// Tools > Table > Column Special > Fill Date-Currency Map
constexpr UINT ID_TOOLS_TABLE_COLUMN_SPECIAL_FILL_DATE_CURRENCY_MAP = 33715;
// Tools > Table > Set Column Names > Letters
constexpr UINT ID_TOOLS_TABLE_SET_COLUMN_NAMES_LETTERS = 33723;
// Tools > Table > Set Column Names > Numbers
constexpr UINT ID_TOOLS_TABLE_SET_COLUMN_NAMES_NUMBERS = 33724;
// Tools > Table > Set Column Names > First Row
constexpr UINT ID_TOOLS_TABLE_SET_COLUMN_NAMES_FIRST_ROW = 33728;
// Tools > Table > Change Column Settings
constexpr UINT ID_TOOLS_TABLE_CHANGE_COLUMN_SETTINGS = 33726;
// Tools > Table > Trim All Cells
constexpr UINT ID_TOOLS_TABLE_TRIM_ALL_CELLS = 33712;
// Tools > Table > Row Delimiters
constexpr UINT ID_TOOLS_TABLE_ROW_DELIMITERS = 33665;
// Tools > Emails > New Email
constexpr UINT ID_TOOLS_EMAILS_NEW_EMAIL = 33654;
// Tools > Emails > Open
constexpr UINT ID_TOOLS_EMAILS_OPEN = 33658;
// Tools > Emails > Send
constexpr UINT ID_TOOLS_EMAILS_SEND = 33653;
// Tools > Emails > Load
constexpr UINT ID_TOOLS_EMAILS_LOAD = 33656;
// Tools > Emails > Save As...
constexpr UINT ID_TOOLS_EMAILS_SAVE_AS = 33657;
// Tools > Emails > Configure
constexpr UINT ID_TOOLS_EMAILS_CONFIGURE = 33655;
// Tools > Privileges
constexpr UINT ID_TOOLS_PRIVILEGES = 33756;
// Tools > Customize Interface...
constexpr UINT ID_TOOLS_CUSTOMIZE_INTERFACE = 33427;
// Tools > Options...
constexpr UINT ID_TOOLS_OPTIONS = 32790;
// Window > Close All
constexpr UINT ID_WINDOW_CLOSE_ALL = 32962;
// Window > Handle > Maximize Main Window
constexpr UINT ID_WINDOW_HANDLE_MAXIMIZE_MAIN_WINDOW = 33131;
// Window > Handle > Maximize Child Window
constexpr UINT ID_WINDOW_HANDLE_MAXIMIZE_CHILD_WINDOW = 33570;
// Window > Handle > Move Left
constexpr UINT ID_WINDOW_HANDLE_MOVE_LEFT = 33155;
// Window > Handle > Move Right
constexpr UINT ID_WINDOW_HANDLE_MOVE_RIGHT = 33156;
// Window > Handle > Move Up
constexpr UINT ID_WINDOW_HANDLE_MOVE_UP = 33157;
// Window > Handle > Move Down
constexpr UINT ID_WINDOW_HANDLE_MOVE_DOWN = 33158;
// Window > Handle > Resize Left
constexpr UINT ID_WINDOW_HANDLE_RESIZE_LEFT = 33167;
// Window > Handle > Resize Right
constexpr UINT ID_WINDOW_HANDLE_RESIZE_RIGHT = 33168;
// Window > Handle > Resize Up
constexpr UINT ID_WINDOW_HANDLE_RESIZE_UP = 33169;
// Window > Handle > Resize Down
constexpr UINT ID_WINDOW_HANDLE_RESIZE_DOWN = 33170;
// Window > Handle > Move Splitter Left
constexpr UINT ID_WINDOW_HANDLE_MOVE_SPLITTER_LEFT = 33208;
// Window > Handle > Move Splitter Right
constexpr UINT ID_WINDOW_HANDLE_MOVE_SPLITTER_RIGHT = 33209;
// Help > Varkel Web-site
constexpr UINT ID_HELP_VARKEL_WEB_SITE = 32805;
// Help > Tip of the Day
constexpr UINT ID_HELP_TIP_OF_THE_DAY = 32807;
// Help > Contact Support Team > Ask Question
constexpr UINT ID_HELP_CONTACT_SUPPORT_TEAM_ASK_QUESTION = 32829;
// Find Style > Quick Find
constexpr UINT ID_FIND_STYLE_QUICK_FIND = 33436;
// Find Style > Find In Files
constexpr UINT ID_FIND_STYLE_FIND_IN_FILES = 33434;
// Find Style > Quick Replace
constexpr UINT ID_FIND_STYLE_QUICK_REPLACE = 33433;
// Find Style > Replace in Files
constexpr UINT ID_FIND_STYLE_REPLACE_IN_FILES = 33435;

// Commands that no menu holds (named by hand; the script keeps them).
// Shift+Tab in a panel's list: the next folder tab.
constexpr UINT ID_NEXT_TAB = 114;
// The project box's popup: add a folder to the search project.
constexpr UINT ID_PROJECT_FOLDER_MOUNT = 282;
// The Standard bar's search box and project box, controls on a bar rather
// than buttons; the viewer's filter box has the search box's id.
constexpr UINT ID_SEARCH_COMBO = 32775;
constexpr UINT ID_PROJECT_COMBO = 32882;
// The job bar's priority slider and the Standard bar's stop.
constexpr UINT ID_PRIORITY_SLIDER = 32785;
constexpr UINT ID_JOB_STOP = 32845;
// The viewer's own commands: font size, the search words, the filter bar.
constexpr UINT ID_VIEWER_PREVIOUS_SEARCH_WORD = 32836;
constexpr UINT ID_VIEWER_NEXT_SEARCH_WORD = 32837;
constexpr UINT ID_VIEWER_HIGHLIGHT_WORDS = 32840;
constexpr UINT ID_VIEWER_SAME_SIZE_FONT = 32841;
constexpr UINT ID_VIEWER_FONT_PLUS = 32842;
constexpr UINT ID_VIEWER_FONT_MINUS = 32843;
constexpr UINT ID_VIEWER_COMPACT_FILTER_TEXT = 32844;
constexpr UINT ID_VIEWER_FIND_TOOL = 32855;
// The placeholders of the control popups (projects, hot paths, drives),
// filled with the real items when the popup opens.
constexpr UINT ID_PROJ_PLACEHOLDER = 32925;
// The tray icon and the global hot key show and hide the main window.
constexpr UINT ID_TRAY_TOGGLE = 32927;
// The file list and the folder tree of a window (the panel shows its
// pictures on ID_SHOW_FILE_LIST); the two-panel window ignores
// ID_SHOW_FILE_LIST_PANE.
constexpr UINT ID_SHOW_FILE_LIST = 32948;
constexpr UINT ID_SHOW_FILE_LIST_PANE = 32957;
constexpr UINT ID_SHOW_FOLDER_TREE = 32958;
// Ctrl+M and Ctrl+U: a new two-panel window, a new console.
constexpr UINT ID_NEW_FILE_MANAGER = 32954;
constexpr UINT ID_NEW_CONSOLE = 33125;
// The folder pane's buttons.
constexpr UINT ID_TREE_COLLAPSE_ALL = 33019;
constexpr UINT ID_TREE_SYNCHRONIZE = 33020;
constexpr UINT ID_TREE_SHOW_ALL_FILES = 33079;
// The pane context menu: float, dock, auto-hide or hide a pane.
constexpr UINT ID_PANE_FLOATING = 33087;
constexpr UINT ID_PANE_DOCKABLE = 33088;
constexpr UINT ID_PANE_AUTO_HIDE = 33089;
constexpr UINT ID_PANE_HIDE = 33090;
// What a list's document tells its views about their columns.
constexpr UINT ID_UPDATE_VIEWS_COLUMNS = 33066;
constexpr UINT ID_RELOAD_COLUMN_TITLES = 33067;
constexpr UINT ID_SAVE_VIEW_COLUMNS = 33068;
constexpr UINT ID_SET_DATA_DISPLAY = 33069;
// The options' columns applied to the lists.
constexpr UINT ID_APPLY_COLUMN_SETTINGS = 33201;
// Ctrl+1 .. Ctrl+0: the column filter of a display column.
constexpr UINT ID_COLUMN_FILTER_FIRST = 33216;
constexpr UINT ID_COLUMN_FILTER_LAST = 33225;
// What the documents tell their views: the bookmarks changed.
constexpr UINT ID_BOOKMARKS_CHANGED = 33239;
// Tab: the other panel.
constexpr UINT ID_SWITCH_PANEL = 33243;
// Sent once by the main window after it is shown: the windows of the last
// run reopen.
constexpr UINT ID_RESTORE_DOCUMENTS = 33245;
// Ctrl+Page Down and Alt+Down: open the focused item.
constexpr UINT ID_OPEN_FOCUSED = 33247;
constexpr UINT ID_OPEN_FOCUSED_ALT = 33250;
// Backspace in a results window: up one level.
constexpr UINT ID_UP_ONE_LEVEL_KEY = 33248;
// The text field's popup of the find dialog: browse for a file, the
// field to hex bytes and back, a "*" at the caret.
constexpr UINT ID_CONTENT_SELECT_BROWSE = 33272;
constexpr UINT ID_CONTENT_SELECT_WILDCARD_STAR = 33496;
constexpr UINT ID_CONTENT_SELECT_HEX = 33650;
constexpr UINT ID_CONTENT_SELECT_SIMPLE = 33651;
// Ctrl+Shift+0 .. Ctrl+Shift+9: sort by a display column (0 the tenth).
constexpr UINT ID_SORT_ORDER_FIRST = 33251;
constexpr UINT ID_SORT_ORDER_LAST = 33260;
// The drive selection popup of a list.
constexpr UINT ID_LIST_BACKGROUND_MENU = 33340;
// Ctrl+Alt+1 .. Ctrl+Alt+0: the hot paths.
constexpr UINT ID_HOT_PATH_FIRST = 33351;
constexpr UINT ID_HOT_PATH_LAST = 33360;
constexpr UINT ID_HOT_PATHS_PLACEHOLDER = 33344;
// The last step of every job: the worker's command to the main window.
constexpr UINT ID_JOB_FINISHED = 33387;
constexpr UINT ID_DRIVE_PLACEHOLDER = 33399;
// Function keys under modifiers with a meaning of their own (the blocks
// are ID_FKEY_FIRST .. ID_FKEY_BLOCK_END in platform/Ids.h).
// Alt+F4 and Alt+Shift+F4 quit. Alt+F8 goes to a line in the viewer and
// to a row in the table; Ctrl+F8 is the viewer's font dialog and the
// console's font reset.
constexpr UINT ID_FKEY_ALT_F4 = 33563;
constexpr UINT ID_FKEY_ALT_F8 = 33567;
constexpr UINT ID_FKEY_CTRL_F8 = 33591;
constexpr UINT ID_FKEY_ALT_SHIFT_F4 = 33599;
constexpr UINT ID_FKEY_SHIFT_F3 = 33574;
constexpr UINT ID_FKEY_SHIFT_F7 = 33578;
constexpr UINT ID_FKEY_CTRL_F3 = 33586;
constexpr UINT ID_FKEY_CTRL_F5 = 33588;
constexpr UINT ID_FKEY_CTRL_F6 = 33589;
constexpr UINT ID_FKEY_CTRL_F7 = 33590;
constexpr UINT ID_FKEY_CTRL_F10 = 33593;
constexpr UINT ID_FKEY_CTRL_F11 = 33594;
constexpr UINT ID_FKEY_CTRL_F12 = 33595;
constexpr UINT ID_FKEY_CTRL_SHIFT_F3 = 33622;
constexpr UINT ID_FKEY_CTRL_SHIFT_F4 = 33623;
constexpr UINT ID_FKEY_CTRL_SHIFT_F7 = 33626;
constexpr UINT ID_FKEY_ALL_F12 = 33643;
// The table list's popup: send the table by e-mail, generate code; the
// table view's second key for editing a row.
constexpr UINT ID_TABLE_EDIT_ROW_ALT = 33669;
constexpr UINT ID_TABLE_SEND_EMAIL = 33680;
constexpr UINT ID_TABLE_GENERATE_CODE = 33681;
// Ctrl+Alt+F1 .. Ctrl+Alt+F12: sort by a column of the key's.
constexpr UINT ID_SORT_KEY_FIRST = 33608;
constexpr UINT ID_SORT_KEY_LAST = 33619;
// The console's popup: its font and its layout.
constexpr UINT ID_CONSOLE_FONT = 33743;
constexpr UINT ID_CONSOLE_LAYOUT = 33744;
// Ctrl+gray -: unselect the files with streams.
constexpr UINT ID_UNSELECT_WITH_STREAMS = 33733;
// View > Language: the translation files found, English first.
constexpr UINT ID_TRANSLATION_FIRST = 35000;
constexpr UINT ID_TRANSLATION_LAST = 35050;
// Quick Launch: the external commands of the options.
constexpr UINT ID_EXTERNAL_FIRST = 35051;
constexpr UINT ID_EXTERNAL_LAST = 35101;
// The quick drive bar's buttons.
constexpr UINT ID_DRIVE_FIRST = 35151;
constexpr UINT ID_DRIVE_LAST = 35201;
// A results document tells its views to read the result again.
constexpr UINT ID_FILE_UPDATE = 57610;
// Ctrl+H: the replace panel.
constexpr UINT ID_EDIT_REPLACE = 57641;
// The status bar's indicators: CAP, NUM, SCRL and OVR.
constexpr UINT ID_INDICATOR_CAPS = 59137;
constexpr UINT ID_INDICATOR_NUM = 59138;
constexpr UINT ID_INDICATOR_SCRL = 59139;
constexpr UINT ID_INDICATOR_OVR = 59140;
// The status bar's pane of a running job's progress.
constexpr UINT ID_INDICATOR_JOB_PROGRESS = 59144;
