// Every setting the program keeps between runs, plus a few values the parts
// of the program share at run time.
//
// One process-wide instance (CProgramOptions::GetInstance) is filled from
// "Varkel.ini" on first use and written back when the main window closes;
// the options dialog edits a second instance made with the default
// constructor and copies it back with CopyFrom. Settings are written on the
// user-interface thread; workers read the few values they need through the
// locked snapshot (GetWorkerSnapshot).
//
//   CProgramOptions& options = CProgramOptions::GetInstance();
//   options.AddMaskToHistory(u"*.txt");
//   options.SaveIniFile(options.m_strSettingsFilePath);
#pragma once

#include "app/core/DirectoryManager.h"
#include "app/core/DocumentToLoad.h"
#include "app/core/ExternalCommand.h"
#include "app/core/FtpAddress.h"
#include "app/core/SealedText.h"
#include "app/core/SettingsFile.h"
#include "jobs/model/ColumnInfo.h"
#include "kestrin/walk/CFileFilterInfo.h"
#include "mainframe/config/ClassificatorParamsInfo.h"
#include "mainframe/config/IndexParamsInfo.h"
#include "platform/LogFont.h"
#include "platform/WindowPlacement.h"
#include "viewers/ViewPosition.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

using COLORREF = uint32_t;
using TextMap = std::map<WString, WString>;

// Two numbers of a toolbar combo box: its width and its drop-down height.
struct ComboSize
{
    int32_t cx = 0;
    int32_t cy = 0;
    bool operator==(const ComboSize&) const = default;
};

// The values of the settings that copy as a whole. Stored members carry
// their key in the comment; "run time" members are never stored.
struct ProgramSettings
{
    // The file the settings come from and go to.
    WString m_strSettingsFilePath;

    // General.
    WString m_strProject;            // "PROJECT"
    uint8_t m_bProjectNameOnly = 0;  // the project was a bare name: stored so
    int32_t m_bAutoStart = 0;        // "AUTOSTART"
    int32_t m_bMinimizeInTray = 0;   // "MINIMIZEINTRAY"
    WString m_strWinShortcut;        // "WINSHORTCUT"
    int32_t m_nWorkerPriority = 0;   // run time: priority of new workers
    int32_t m_bUseHello = 0;         // "USEHELLO"
    uint64_t m_nDisplaySizeInfo = 0; // "DISPLAYSIZE_INFO"
    WString m_strIntroMessage;       // "INTROMESSAGE"
    WString m_strIntroText;          // run time: the text of that file
    WString m_strTemporaryFolder;    // "TEMPORARY_FOLDER": empty for the run's own
    WString m_strInterfaceLanguage;  // "INTERFACE_LANGUAGE"
    WString m_strDateFormat;         // "DATE_FORMATE"
    uint32_t m_nReadThreads = 0;     // "READ_THREADS": threads reading files, 0 every core

    // Lists and tools.
    std::vector<WString> m_vecInterfaceTranslation;     // "INTERFACE_TRANSLATION"
    std::vector<WString> m_vecFileMasks;                // "FILE_MASKS"
    std::vector<WString> m_vecFileSelectMasks;          // "FILE_SELECT_MASKS"
    std::vector<CFileFilterInfo> m_vecFilters;          // "VEC_FILTERS_"
    WString m_strEditProgramPath;                       // "EDIT_PROGRAM_PATH"
    WString m_strConsoleProgramPath;                    // "CONSOLE_PROGRAM_PATH"
    WString m_strDiffProgramPath;                       // "DIFF_PROGRAM_PATH"
    WString m_strFileManagerProgramPath;                // run time
    WString m_strPaintProgramPath;                      // run time
    std::vector<ExternalCommand> m_vecExternalCommands; // "EXTERNAL_COMMAND_"
    std::vector<WString> m_vecDrives;                   // run time: the drive bar
    ComboSize m_sizeComboProj;                          // "SIZE_COMBO_PROJ"
    ComboSize m_sizeComboFind;                          // "SIZE_COMBO_FIND"
    std::vector<DocumentToLoad> m_vecDocuments2Load;    // "DOCUMENTS2LOAD_"
    std::vector<WString> m_vecCreateFolderList;         // "CREATE_FOLDER_LIST"
    std::vector<WString> m_vecCreateFileList;           // "CREATE_FILE_LIST"
    std::vector<WString> m_vecHotPaths;                 // "HOT_PATHS_LIST"
    std::vector<FtpAddress> m_vecFtps;                  // "FTPS_LIST"

    // Appearance (colours are 0x00BBGGRR).
    int32_t m_bShowTotalProgress = 0;            // "SHOW_TOTAL_PROGRESS"
    int32_t m_bShowFlatToolbar = 0;              // "SHOW_FLAT_TOOLBAR"
    int32_t m_bShowGripper = 0;                  // "SHOW_GRIPPER"
    uint32_t m_nPaintTheme = 0;                  // "PAINT_THEME"
    uint32_t m_nDockingPanePaintTheme = 0;       // "DOCKING_PANE_PAINT_THEME"
    WString m_strPaintThemeResourcePath;         // "PAINT_THEME_RESOURCE_PATH"
    WString m_strPaintThemeIniFileName;          // "PAINT_THEME_INI_FILE_NAME"
    COLORREF m_colorItemInfoBackground = 0;      // "COLOR_ITEM_INFO_BACKGROUND"
    COLORREF m_colorCompressedFiles = 0;         // "COLOR_COMPRESSED_FILES"
    COLORREF m_colorSparseFiles = 0;             // "COLOR_SPARSE_FILES"
    COLORREF m_colorHiddenFiles = 0;             // "COLOR_HIDDEN_FILES"
    COLORREF m_colorListItemSelected = 0;        // "COLOR_LIST_ITEM_SELECTED"
    COLORREF m_colorListItemSelectedRect = 0;    // "COLOR_LIST_ITEM_SELECTED_RECT"
    COLORREF m_colorListItemInFocus = 0;         // "COLOR_LIST_ITEM_IN_FOCUS"
    COLORREF m_colorConsoleBackground = 0;       // "COLOR_CONSOLE_BACKGROUND_COLOR"
    COLORREF m_colorViewBackEnabled = 0;         // "COLOR_VIEW_BACK_ENABLED"
    COLORREF m_colorViewTextEnabled = 0;         // "COLOR_VIEW_TEXT_ENABLED"
    COLORREF m_colorViewBackHiliteEnabled = 0;   // "COLOR_VIEW_BACK_HILITE_ENABLED"
    COLORREF m_colorViewTextHiliteEnabled = 0;   // "COLOR_VIEW_TEXT_HILITE_ENABLED"
    COLORREF m_colorViewRectCurrLineHilite = 0;  // "COLOR_VIEW_RECT_CURR_LINE_HILITE"
    COLORREF m_colorViewCurrLineHilite = 0;      // "COLOR_VIEW_CURR_LINE_HILITE"
    int32_t m_bViewHiliteCurrLine = 0;           // "COLOR_VIEW_HILITE_CURR_LINE"
    uint32_t m_nViewMultiSymbolsDisplayMode = 0; // "COLOR_VIEW_MULTI_SYMBOLS_DISPLAY_MODE"
    int32_t m_bViewerShowLineNumber = 0;         // "VIEWER_SHOW_LINE_NUMBER"
    int32_t m_bViewerLineWrap = 0;               // "VIEWER_LINE_WRAP"
    LOGFONTW m_viewerFont;                       // "VIEWER_FONT"
    int32_t m_bViewPanelShowLineNumber = 0;      // "VIEW_PANEL_SHOW_LINE_NUMBER"
    int32_t m_bViewPanelLineWrap = 0;            // "VIEW_PANEL_LINE_WRAP"
    LOGFONTW m_viewPanelFont;                    // "VIEW_PANEL_FONT"
    int32_t m_bViewHexShowAddress = 0;           // "VIEW_HEX_SHOW_ADDRESS"
    int32_t m_bViewHexShowHex = 0;               // "VIEW_HEX_SHOW_HEX"
    int32_t m_bViewHexShowAscii = 0;             // "VIEW_HEX_SHOW_ASCII"
    uint32_t m_nFindFileDlgStyle = 0;            // "FIND_FILE_DLG_STYLE"
    WString m_strTableDelimiters;                // "TABLE_DELIMITERS"

    // E-mail. The user name and password are plain text in memory only; the
    // file holds them sealed for the current user (app/core/SealedText.h).
    WString m_strEmailsConfigAddress;                 // "EMAILS_CONFIG_ADDRESS"
    WString m_strEmailsConfigHost;                    // "EMAILS_CONFIG_HOST"
    WString m_strEmailsConfigName;                    // "EMAILS_CONFIG_NAME"
    uint32_t m_nEmailsConfigPort = 0;                 // "EMAILS_CONFIG_PORT"
    uint32_t m_nEmailsConfigAuthenticationMethod = 0; // "EMAILS_CONFIG_AUTHENTICATIONMETHOD"
    WString m_strEmailsConfigUserName;                // "EMAILS_CONFIG_USERNAME", sealed
    WString m_strEmailsConfigPassword;                // "EMAILS_CONFIG_PASSWORD", sealed
    SealedValueRead m_emailsConfigUserNameRead;       // run time: what the file held
    SealedValueRead m_emailsConfigPasswordRead;       // run time: what the file held
    int32_t m_bEmailsConfigAutoDial = 0;              // "EMAILS_CONFIG_AUTODIAL"
    WString m_strEmailsConfigBoundIp;                 // "EMAILS_CONFIG_BOUNDIP"
    WString m_strEmailsConfigEncodingFriendly;        // "EMAILS_CONFIG_ENCODINGFRIENDLY"
    WString m_strEmailsConfigEncodingCharset;         // "EMAILS_CONFIG_ENCODINGCHARSET"
    int32_t m_bEmailsConfigMime = 0;                  // "EMAILS_CONFIG_MIME"
    int32_t m_bEmailsConfigHtml = 0;                  // "EMAILS_CONFIG_HTML"
    uint32_t m_nEmailsConfigPriority = 0;             // "EMAILS_CONFIG_PRIORITY"
    uint32_t m_nEmailsConfigConnectionType = 0;       // "EMAILS_CONFIG_CONNECTIONTYPE"
    int32_t m_bEmailsConfigDsn = 0;                   // "EMAILS_CONFIG_DSN"
    int32_t m_bEmailsConfigDsnSuccess = 0;            // "EMAILS_CONFIG_DSNSUCCESS"
    int32_t m_bEmailsConfigDsnFailure = 0;            // "EMAILS_CONFIG_DSNFAILURE"
    int32_t m_bEmailsConfigDsnDelay = 0;              // "EMAILS_CONFIG_DSNDELAY"
    int32_t m_bEmailsConfigDsnHeaders = 0;            // "EMAILS_CONFIG_DSNHEADERS"
    int32_t m_bEmailsConfigMdn = 0;                   // "EMAILS_CONFIG_MDN"
    int32_t m_bEmailsConfigDnsLookup = 0;             // "EMAILS_CONFIG_DNS_LOOKUP"
    // A logon over a connection without TLS only when the user allowed it.
    int32_t m_bEmailsConfigAllowUnencryptedLogon = 0; // "EMAILS_CONFIG_ALLOW_UNENCRYPTED_LOGON"

    // Job parameters (the two records themselves are CProgramOptions').
    std::vector<WString> m_vecLang;        // "LANG"
    std::vector<WString> m_vecIFilters;    // "IFILTERS"
    uint32_t m_nValueMaxForTreeReport = 0; // "VALUE_MAX_FOR_TREE_REPORT"
    int32_t m_bUseTreeReport = 0;          // "USE_TREE_REPORT"

    // Search.
    CFileFilterInfo m_searchFilter;                       // "SEARCH_FILTER"
    int32_t m_bSearchAddFileNameToSearch = 0;             // "SEARCH_ADD_FILENAME_TO_SEARCH"
    int32_t m_bSearchPhraseSearch = 0;                    // "SEARCH_PHRASE_SEARCH"
    int32_t m_bSearchUseCommonExtFilter = 0;              // "SEARCH_USE_COMMON_EXT_FILTER"
    ExtFilterMap m_mapSearchExtFilter;                    // "SEARCH_EXT_FILTER"
    ExtFilterMap m_mapViewerExtFilter;                    // "VIEWER_EXT_FILTER"
    uint64_t m_nSearchValueForModTime = 0;                // "SEARCH_VALUE_FOR_MOD_TIME"
    uint64_t m_nSearchValueForCreateTime = 0;             // "SEARCH_VALUE_FOR_CREATE_TIME"
    uint64_t m_nSearchValueForAccessTime = 0;             // "SEARCH_VALUE_FOR_ACCESS_TIME"
    uint64_t m_nSearchSimilarLength = 0;                  // "SEARCH_SIMILAR_LENGTH"
    uint64_t m_nSearchSimilarPercent = 0;                 // "SEARCH_SIMILAR_PERCENT", 1..100
    WString m_strSearchString;                            // "SEARCH_STRING"
    int32_t m_bSearchInResults = 0;                       // "SEARCH_IN_RESULS"
    int32_t m_bFileNameSearchRequest = 0;                 // run time: the search bar asks
    WString m_strSearchStringContentFilter;               // "SEARCH_STRING_CONTENT_FILTER"
    WString m_strSearchStringFileName;                    // "SEARCH_STRING_FILE_NAME"
    int32_t m_bSearchCollectMD5Sum = 0;                   // "SEARCH_COLLECT_MD5SUM"
    int32_t m_bSearchCollectCRC32 = 0;                    // "SEARCH_COLLECT_CRC32"
    int32_t m_bSearchCollectTimeSize = 0;                 // "SEARCH_COLLECT_TIMESIZE"
    TextMap m_mapSearchHistory;                           // "SEARCH_HISTORY" (values empty)
    std::vector<WString> m_vecProjHistory;                // "PROJ_HISTORY", most recent first
    std::map<WString, ViewPosition> m_mapViewerPositions; // "VIEWER_VIEW_POS"
    std::vector<WString> m_vecMaskHistory;                // "MASK_HISTORY", most recent first

    // Main window and pictures.
    WINDOWPLACEMENT m_mainFramePlacement;      // "MAINFRAME_PLACE"
    int32_t m_bShowFilterBar = 0;              // "SHOW_FILTERBAR"
    WString m_strViewMode;                     // "VIEW_MODE"
    uint32_t m_nThumbSize = 0;                 // "THUMB_SIZE"
    uint64_t m_nCacheMaxSize = 0;              // "CACHE_MAX_SIZE", at most 1000
    uint64_t m_nSlideShowDelayInMillisec = 0;  // "SLIDE_SHOW_DELAY_IN_MILLISEC"
    uint64_t m_nPicturesViewCacheSize = 0;     // "PICTURES_VIEW_CACHE_SIZE"
    uint64_t m_nPicturesViewCacheTailSize = 0; // "PICTURES_VIEW_CACHE_TAIL_SIZE"

    // Column sets and their position maps.
    ColumnMap m_mapColumns;        // "COLUMN_"
    ColumnMap m_mapFindDlgColumns; // "FINDFILEDLG_COLUMN_"
    ColumnPositionMap m_mapColId2StrId;
    ColumnPositionMap m_mapFindDlgColId2StrId;
    std::vector<int32_t> m_vecColumnIds; // run time: the default order

    // Kept as read.
    TextMap m_mapUsageAnalytics;    // "USAGEANALYTICS_..."
    SettingsComments m_mapComments; // comment lines above each key
    TextMap m_mapTableColumnsWidth; // "TABLE_COLUMNS_WITH"
};

// What a worker reads of the settings, copied under the options lock.
struct WorkerSettingsSnapshot
{
    WString strSearchEncoding;
    uint64_t nMemoryCache = 0;
};

class CProgramOptions : public ProgramSettings
{
public:
    // The process-wide instance: built and loaded from the settings file on
    // the first call, with the start-up completions.
    static CProgramOptions& GetInstance();
    // The settings folder + "/Varkel.ini".
    static WString GetSettingsFilePath();

    // Defaults only, no file: the options dialog's working copy.
    CProgramOptions();
    // Defaults, then the file, then the start-up completions.
    explicit CProgramOptions(const WString& path);
    virtual ~CProgramOptions();
    CProgramOptions(const CProgramOptions&) = delete;
    CProgramOptions& operator=(const CProgramOptions&) = delete;

    // Sets every setting to its default. The search encoding, the search
    // filter, the viewer positions and the run-time members keep theirs.
    void ApplyDefaults();
    // Copies the stored settings of another instance (not the search bar's
    // texts, the histories, comments, table widths, job records or run-time
    // members), then the column sets and clamps.
    void CopyFrom(const CProgramOptions& other);
    // The clamps of the picture, slide-show and similarity numbers.
    void ApplyClamps();
    // Where temporary files go: TEMPORARY_FOLDER when it is set, else the
    // run's private folder (made on first use, for this user only).
    WString GetTemporaryFolder() const;

    // Reads the file into the model, after the defaults; a file that cannot
    // be opened leaves the defaults (false).
    bool LoadIniFile(const WString& path);
    // Writes the model, the end line and the tail through a temporary file
    // renamed over the old one; false (the old file kept) on failure.
    bool SaveIniFile(const WString& path);

    // The values workers read, and their setters; all take the options lock.
    WorkerSettingsSnapshot GetWorkerSnapshot() const;
    WString GetSearchEncoding() const;
    void SetSearchEncoding(const WString& encoding);
    uint64_t GetMemoryCache() const;
    void SetMemoryCache(uint64_t bytes);

    // Histories.
    std::vector<WString> GetProjectHistory() const;
    bool AddProjectToHistory(const WString& project, size_t position);
    bool RemoveProjectFromHistory(const WString& project);
    bool ResetProjectHistory(const WString& project);
    bool AddMaskToHistory(const WString& mask);
    // The project history as read from a file.
    void ResetProjectHistoryTo(std::vector<WString> history);

    // "filter:/text", the filter part alone, ":/text" or empty.
    void SetSearchString(const WString& filterPart, const WString& text);
    // Below SEARCH_SIMILAR_LENGTH the delta is left as it is; otherwise the
    // percentage is clamped in place and delta = length * (100 - percent) / 100.
    void GetSimilarLengthDelta(int32_t& delta, uint64_t length);

    // Viewer positions by path (trailing separators removed, case kept); at
    // most 512 after a store, the newest kept.
    void SetViewerPosition(const WString& path, const ViewPosition& position);
    void GetViewerPosition(const WString& path, ViewPosition& position) const;

    // Hot paths: the Ctrl+Alt+digit folders.
    void EnsureHotPathSlots(size_t index);
    WString GetHotPath(size_t index);

    // The default window: two panels on "/", two tabs, selected.
    void AddDefaultDocuments();

    CIndexParamsInfo& GetIndexParams() { return *m_pIndexParamsInfo; }
    CClassificatorParamsInfo& GetClassificatorParams() { return *m_pClassificatorParamsInfo; }

    std::unique_ptr<CIndexParamsInfo> m_pIndexParamsInfo;
    std::unique_ptr<CClassificatorParamsInfo> m_pClassificatorParamsInfo;

private:
    // Index and classificator folders, files and the default window, made
    // from the current folder at start-up.
    void CompleteFirstUse(const WString& base);

    // Guards the project history and the worker's values.
    mutable std::mutex m_lock;
    WString m_strSearchEncoding; // "SEARCH_ENCODING"
    uint64_t m_nMemoryCache = 0; // "MEMORYCACHE"
};

// A bare name (no '/') is placed in the settings folder and the flag set to
// 1; any other path stays and the flag is 0.
void ResolveProjectPath(WString& path, uint8_t& nameOnly);

// Empty, or the "<empty>" text of an unused hot path (any case).
bool IsEmptyHotPath(const WString& text);
// Asks whether the path should become hot path index (a Yes/No question of
// the process's prompt); on Yes it is stored.
bool AskAssignHotPath(CProgramOptions& options, size_t index, const WString& path);
bool AskAssignHotPath(size_t index, const WString& path);

// Stored theme numbers and the numbers of the window kit.
int32_t ToPaintTheme(int32_t stored);
int32_t ToDockingPaneTheme(int32_t stored);
int32_t FromDockingPaneTheme(int32_t kit);
