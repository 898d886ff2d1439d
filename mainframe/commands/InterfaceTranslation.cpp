/*
 * Supplies the texts of menus, bars and panes and fills the two menu popups made at run time.
 * Texts come from the shared CAppStringTable, looked up by a string key with a numeric id beside
 * it, or by a key made from a menu item's position. TranslateMenu therefore belongs before
 * FillLanguageMenu and FillExternalProgramsMenu, which replace or shift items.
 * ChooseInterfaceLanguage turns a language name into a built-in language or a translation file.
 */
#include "mainframe/commands/InterfaceTranslation.h"

#include "app/core/AppStringTable.h"
#include "base/LogManager.h"
#include "base/Strings.h"
#include "platform/CommandIds.h"
#include "platform/Utf8.h"

#include <sys/stat.h>
#include <unistd.h>

namespace
{
// These are indexes counted from 0 with separators included, so inserting an item before one of
// the popups means changing its number here.
constexpr size_t kViewPopup = 2;
constexpr size_t kLanguagePopup = 12;
constexpr size_t kToolsPopup = 3;
constexpr size_t kStartExternalPopup = 2;
// Items at the end of Start External that survive each refill.
constexpr size_t kStartExternalKept = 2;

// The result points into the caller's tree, so changes through it alter the menu itself. Null
// means that one of the two positions is out of range or holds something other than a popup.
MenuTree* SubPopup(MenuTree& menu, size_t top, size_t inner)
{
    if (top >= menu.size() || menu[top].kind != MenuItem::Popup)
        return nullptr;
    MenuTree& items = menu[top].items;
    if (inner >= items.size() || items[inner].kind != MenuItem::Popup)
        return nullptr;
    return &items[inner].items;
}

bool EqualsNoCase(WString a, WString b)
{
    MakeLower(a);
    MakeLower(b);
    return a == b;
}

// Reads the string table on each call, so the title is the one the table holds at that moment. An
// id without an entry gives an empty text.
WString TitleOf(const std::vector<InterfaceTitle>& titles, UINT nId)
{
    for (const InterfaceTitle& title : titles)
        if (title.nBarOrPaneId == nId)
            return CAppStringTable::GetInstance().GetString(title.nStringId, title.key);
    return {};
}
} // namespace

// The numeric ids are not unique: 142 stands beside both IDD_SEARCHRESULTS_OPTIONS and
// IDS_CLASSIFICATORFILES. Tell entries apart by key, not by number.
const std::vector<InterfaceStringKey>& GetInterfaceStringKeys()
{
    static const std::vector<InterfaceStringKey> keys = {
        {u"IDD_ABOUTBOX", 100},
        {u"IDR_MAINFRAME", 128},
        {u"IDR_VarkelTYPE", 129},
        {u"IDR_PANE_OPTIONS", 129},
        {u"IDD_SEARCH_DIALOG_OPTIONS", 130},
        {u"IDR_PANE_PROPERTIES", 130},
        {u"IDB_BITMAP1", 131},
        {u"IDB_BITMAP_ICONS", 131},
        {u"ID_WINDOWS_OUTPUT", 131},
        {u"ID_WINDOWS_SEARCH", 132},
        {u"IDD_INDEX_OPTIONS", 133},
        {u"IDS_EXISTREPLACE", 133},
        {u"IDB_OPTIONS", 134},
        {u"IDS_PROJECTFILESMASK", 134},
        {u"IDD_PROJECT_SETTINGS_DIALOG", 135},
        {u"IDS_PROJECTSETTINGS", 135},
        {u"IDS_INDEXES", 136},
        {u"IDS_FOLDERS", 137},
        {u"IDR_SLIDERBAR", 138},
        {u"IDS_CLASSES", 138},
        {u"IDS_INDEXFILES", 139},
        {u"IDR_DRIVE_SELECT", 353},
        {u"IDR_PREV_NEXT", 354},
        {u"IDR_PROJECTBAR", 32877},
        {u"IDR_EXPLORERBAR", 174},
        {u"IDR_FILE_MANAGER", 220},
        {u"IDR_FILE_EDITOR", 351},
        {u"IDR_INDEXBAR", 140},
        {u"IDR_MAINFRAME_HANDLE", 199},
        {u"IDR_CLIPBOARD", 196},
        {u"IDS_INDEXFILESMASK", 140},
        {u"IDS_SEARCHFOLDERS", 141},
        {u"IDD_SEARCHRESULTS_OPTIONS", 142},
        {u"IDS_CLASSIFICATORFILES", 142},
        {u"IDB_VARKEL", 143},
        {u"IDS_CLASSIFICATORFILESMASK", 143},
        {u"IDS_MENUBAR", 144},
        {u"IDR_PANE_DOCUMENT", 144},
        {u"IDS_STANDARD", 145},
        {u"IDS_DRIVE_SELECT", 597},
        {u"IDS_PREV_NEXT", 598},
        {u"IDS_PROJECTBAR", 255},
        {u"IDS_EXPLORERBAR", 303},
        {u"IDS_FUNCTION_KEYS", 337},
        {u"IDS_FILE_EDITOR", 596},
        {u"IDS_INDEXBAR", 146},
        {u"IDS_MAINFRAME_HANDLE", 310},
        {u"IDS_CLIPBOARD", 309},
        {u"IDS_SLIDERBAR", 147},
        {u"IDS_REPORT_NOGROUPBY", 148},
        {u"IDS_REPORT_NOITEMS", 149},
        {u"IDS_REPORT_NOFIELDSAVAILABLE", 150},
        {u"IDS_COLUMN_NAME", 304},
        {u"IDS_COLUMN_DATE_MODIFIED", 158},
        {u"IDS_COLUMN_TYPE", 305},
        {u"IDS_COLUMN_SIZE", 163},
        {u"IDS_COLUMN_NUMBER", 151},
        {u"IDS_COLUMN_PATH", 152},
        {u"IDS_COLUMN_PATH_FILE_NAME", 153},
        {u"IDS_COLUMN_PATH_FILE_NAME_EXT", 154},
        {u"IDS_COLUMN_FILE_NAME", 155},
        {u"IDS_COLUMN_FILE_NAME_EXT", 156},
        {u"IDS_COLUMN_EXT", 157},
        {u"IDS_COLUMN_DATE_CREATED", 159},
        {u"IDS_COLUMN_DATE_ACCESSED", 160},
        {u"IDS_COLUMN_ATTRIBUTES", 307},
        {u"IDS_COLUMN_RELEVANCY", 161},
        {u"IDS_COLUMN_INDEX_NAME", 292},
        {u"IDS_COLUMN_CLASS", 162},
        {u"IDS_COLUMN_SIZE_IN_BYTES", 291},
        {u"ID_WINDOWS_DOCUMENT", 164},
        {u"ID_WINDOWS_FILEFILTER", 265},
        {u"ID_WINDOWS_RESULTFILTER", 277},
        {u"ID_WINDOWS_EXPLORERTREE", 302},
        {u"ID_WINDOWS_SIMPLESEARCH", 288},
        {u"IDS_ALLFILESMASK", 165},
        {u"IDS_CLEARSEARCHHISTORY", 166},
        {u"IDS_SEARCH_COMBO_CAPTION", 167},
        {u"IDS_CONFIGFILESMASK", 168},
        {u"IDS_TRANSLATIONFILESMASK", 169},
        {u"IDS_NOTFILEIGNOREIT", 170},
        {u"ID_FILE_MOUNT", 32772},
        {u"ID_PROJECT_SETTINGS", ID_TOOLS_SEARCH_PROJECT_SETTINGS},
        {u"ID_EDIT_FIND_EX", ID_SEARCH_COMBO},
        {u"ID_BUTTON32777", 32777},
        {u"ID_PROJECT_START", 32778},
        {u"ID_PROJECT_STOP", 32779},
        {u"ID_PROJECT_PAUSE", 32780},
        {u"ID_EDIT_NEXT_PAGE", ID_VIEW_GO_TO_FORWARD},
        {u"ID_EDIT_PREV_PAGE", ID_VIEW_GO_TO_BACK},
        {u"ID_TOOLS_OPTIONS", ID_TOOLS_OPTIONS},
        {u"ID_INDEX_START", ID_TOOLS_SEARCH_PROJECT_INDEX_START},
        {u"ID_INDEX_STOP", ID_TOOLS_SEARCH_PROJECT_INDEX_STOP},
        {u"ID_INDEX_PAUSE", ID_TOOLS_SEARCH_PROJECT_INDEX_PAUSE},
        {u"ID_PROJECT_OPEN", 32794},
        {u"ID_PROJECT_LOAD", ID_TOOLS_SEARCH_PROJECT_LOAD},
        {u"ID_PROJECT_SAVE", ID_TOOLS_SEARCH_PROJECT_SAVE},
        {u"ID_PROJECT_SAVEAS", ID_TOOLS_SEARCH_PROJECT_SAVE_AS},
        {u"ID_PROJECT_CREATENEWINDEX", ID_TOOLS_SEARCH_PROJECT_NEW_INDEX_PARAMETERS},
        {u"ID_PROJECT_INDEXMOUNT", ID_TOOLS_SEARCH_PROJECT_INDEX_MOUNT},
        {u"ID_PROJECT_EXIT", 32800},
        {u"ID_FILE_EXIT", 32801},
        {u"IDS_DEVELOPERINFO1", 32802},
        {u"IDS_DEVELOPERINFO2", 32803},
        {u"ID_PROJECT_CREATENEWINDEX32804", 32804},
        {u"ID_HELP_VARKELWEB", ID_HELP_VARKEL_WEB_SITE},
        {u"ID_HELP_DOCUMENTATION", 32806},
        {u"ID_HELP_TIPOFTHEDAY", ID_HELP_TIP_OF_THE_DAY},
        {u"ID_HELP_CONTACTSUPPORTTEAM", 32808},
        {u"ID_VIEW_DISPLAYCOLUMNS", 32809},
        {u"ID_DISPLAYCOLUMNS_NUMBER", ID_VIEW_DISPLAY_COLUMNS_NUMBER},
        {u"ID_DISPLAYCOLUMNS_PATH", ID_VIEW_DISPLAY_COLUMNS_PATH},
        {u"ID_DISPLAYCOLUMNS_PATHFILENAME", ID_VIEW_DISPLAY_COLUMNS_PATH_FILE_NAME},
        {u"ID_DISPLAYCOLUMNS_PATHFILENAMEEXTENTION",
         ID_VIEW_DISPLAY_COLUMNS_PATH_FILE_NAME_EXTENSION},
        {u"ID_DISPLAYCOLUMNS_FILENAME", ID_VIEW_DISPLAY_COLUMNS_FILE_NAME},
        {u"ID_DISPLAYCOLUMNS_FILENAMEEXTENTION", ID_VIEW_DISPLAY_COLUMNS_FILE_NAME_EXTENSION},
        {u"ID_DISPLAYCOLUMNS_EXTENTION", ID_VIEW_DISPLAY_COLUMNS_EXTENSION},
        {u"ID_DISPLAYCOLUMNS_MODIFICATIONTIME", ID_VIEW_DISPLAY_COLUMNS_DATE_MODIFIED},
        {u"ID_DISPLAYCOLUMNS_CREATETIME", ID_VIEW_DISPLAY_COLUMNS_DATE_CREATED},
        {u"ID_DISPLAYCOLUMNS_ACCESSTIME", ID_VIEW_DISPLAY_COLUMNS_DATE_ACCESSED},
        {u"ID_DISPLAYCOLUMNS_RELEVANCY", ID_VIEW_DISPLAY_COLUMNS_RELEVANCY},
        {u"ID_VIEW_DISPLAYDOCUMENTTEXT", ID_VIEW_DISPLAY_PANEL_DOCUMENT},
        {u"ID_EDIT_COPY", ID_EDIT_COPY},
        {u"ID_EDIT_PASTE", ID_EDIT_PASTE},
        {u"ID_EDIT_SELECT_ALL", ID_EDIT_SELECT_ALL},
        {u"ID_VIEW_LANGUAGE", 32825},
        {u"ID_LANGUAGE_RUSSIAN", ID_VIEW_LANGUAGE_RUSSIAN},
        {u"ID_LANGUAGE_ENGLISH", ID_VIEW_LANGUAGE_ENGLISH},
        {u"ID_CONTACTSUPPORTTEAM_ASKQUESTION", ID_HELP_CONTACT_SUPPORT_TEAM_ASK_QUESTION},
        {u"ID_DISPLAYCOLUMNS_CLASS", ID_VIEW_DISPLAY_COLUMNS_CLASS},
        {u"ID_PROJECT_NEWCLASSIFICATORPARAMETERS", ID_NEW_CLASSIFICATOR_PARAMS},
        {u"ID_PROJECT_CLASSIFICATORMOUNT", ID_TOOLS_SEARCH_PROJECT_CLASSIFICATOR_MOUNT},
        {u"ID_EDIT_FINDSIMILARTOFILE", ID_EDIT_FIND_AND_REPLACE_FIND_SIMILAR_TO_FILE},
        {u"ID_LANGAUGE_NOFOUND", ID_EDIT_FIND_AND_REPLACE_FIND_SIMILAR_TO_FILE},
        {u"ID_BTN_DOC_PREV_WORD", ID_VIEWER_PREVIOUS_SEARCH_WORD},
        {u"ID_BTN_DOC_NEXT_WORD", ID_VIEWER_NEXT_SEARCH_WORD},
        {u"ID_VIEW_DISPLAYOUTPUT", ID_VIEW_DISPLAY_PANEL_OUTPUT},
        {u"ID_VIEW_DISPLAYCONSOLE", ID_VIEW_DISPLAY_PANEL_CONSOLE},
        {u"ID_VIEW_DISPLAYSEARCHTEXT", 32839},
        {u"ID_BTN_DOC_HIGHLIGHTWORDS", ID_VIEWER_HIGHLIGHT_WORDS},
        {u"ID_BTN_DOC_FONTWIDTH", ID_VIEWER_SAME_SIZE_FONT},
        {u"ID_BTN_DOC_FONTSIZE_PLUS", ID_VIEWER_FONT_PLUS},
        {u"ID_BTN_DOC_FONTSIZE_MINUS", ID_VIEWER_FONT_MINUS},
        {u"ID_BTN_DOC_USETEXTFILTER", ID_VIEWER_COMPACT_FILTER_TEXT},
        {u"ID_EDIT_STOPSEARCH", ID_JOB_STOP},
        {u"ID_BTN_DOC_SEARCH_SIMILAR", 32847},
        {u"ID_BTN_DOC_EDIT_FIND", ID_VIEWER_FIND_TOOL},
        {u"ID_RESULTS_LOAD", ID_FILE_RESULTS_LOAD},
        {u"ID_RESULTS_SAVEAS", ID_FILE_RESULTS_SAVE_AS},
        {u"ID_FILE_CONFIG", 32856},
        {u"ID_CONFIG_LOAD", ID_FILE_CONFIG_LOAD},
        {u"ID_CONFIG_SAVEAS", ID_FILE_CONFIG_SAVE_AS},
        {u"ID_FILE_GUITRANSLATION", 32862},
        {u"ID_GUITRANSLATION_LOAD", ID_FILE_GUI_TRANSLATION_LOAD},
        {u"ID_GUITRANSLATION_SAVEAS", ID_FILE_GUI_TRANSLATION_SAVE_AS},
        {u"ID_INDICATOR_ANIM", 59142},
        {u"ID_INDICATOR_ICON", 59143},
        {u"ID_INDICATOR_PROG", ID_INDICATOR_JOB_PROGRESS},
    };
    return keys;
}

void RegisterInterfaceStringKeys()
{
    CAppStringTable& table = CAppStringTable::GetInstance();
    // The returned texts are dropped; the calls matter only for what the table does with a key it
    // is asked for.
    for (const InterfaceStringKey& key : GetInterfaceStringKeys())
        table.GetString(key.nStringId, key.key);
}

// The first number is the bar's id and the last the id of its title text; they can differ, as for
// bar 140 with text 146. Bar 0 is a real entry, so GetBarTitle(0) looks up IDS_MENUBAR instead of
// giving an empty text.
const std::vector<InterfaceTitle>& GetBarTitles()
{
    static const std::vector<InterfaceTitle> titles = {
        {0, u"IDS_MENUBAR", 144},
        {128, u"IDS_STANDARD", 145},
        {353, u"IDS_DRIVE_SELECT", 597},
        {354, u"IDS_PREV_NEXT", 598},
        {32877, u"IDS_PROJECTBAR", 255},
        {372, u"IDS_QUICK_DRIVE_SELECT", 372},
        {140, u"IDS_INDEXBAR", 146},
        {174, u"IDS_EXPLORERBAR", 303},
        {351, u"IDS_FILE_EDITOR", 596},
        {199, u"IDS_MAINFRAME_HANDLE", 310},
        {196, u"IDS_CLIPBOARD", 309},
        {138, u"IDS_SLIDERBAR", 147},
        {220, u"IDS_FUNCTION_KEYS", 337},
        {328, u"IDS_QUICK_LAUNCH", 328},
    };
    return titles;
}

// Unlike the bars, each pane uses the same number for itself and for its title text.
const std::vector<InterfaceTitle>& GetPaneTitles()
{
    static const std::vector<InterfaceTitle> titles = {
        {131, u"ID_WINDOWS_OUTPUT", 131},
        {371, u"ID_WINDOWS_CONSOLE", 371},
        {164, u"ID_WINDOWS_DOCUMENT", 164},
        {302, u"ID_WINDOWS_EXPLORERTREE", 302},
        {288, u"ID_WINDOWS_SIMPLESEARCH", 288},
    };
    return titles;
}

WString GetBarTitle(UINT nBarId)
{
    return TitleOf(GetBarTitles(), nBarId);
}

WString GetPaneTitle(UINT nPaneId)
{
    return TitleOf(GetPaneTitles(), nPaneId);
}

// A key is the prefix plus the item's position at every level: with the prefix M, the item at 12
// in the popup at 2 has the key M_2_12. Inserting an item therefore gives those behind it other
// keys.
void TranslateMenu(MenuTree& menu, const WString& prefix)
{
    CAppStringTable& table = CAppStringTable::GetInstance();
    for (size_t i = 0; i < menu.size(); ++i)
    {
        MenuItem& item = menu[i];
        // Skipped items still use up an index, so the keys of the items behind them do not close
        // up. A popup without text is skipped with its whole content.
        if (item.kind == MenuItem::Separator || item.text.empty())
            continue;
        const WString key = prefix + u"_" + IntToStr(int(i));
        // The present text is passed as the default; in a tree translated before, that is the
        // earlier translation.
        item.text = table.GetStringDef(key, item.text);
        if (item.kind == MenuItem::Popup)
            TranslateMenu(item.items, key);
    }
}

// Rebuilds the language popup from nothing, so repeated calls do not pile up entries. File i gets
// the id ID_TRANSLATION_FIRST + i, so a command leads back to its file only through the same list
// in the same order. If the popup is not at its expected place, the menu stays untouched and the
// answer is false.
bool FillLanguageMenu(MenuTree& menu, const std::vector<WString>& translations)
{
    MenuTree* language = SubPopup(menu, kViewPopup, kLanguagePopup);
    if (!language)
    {
        ReportAssertion(u"pMenu", u"MainFrm", __LINE__);
        return false;
    }
    CAppStringTable& table = CAppStringTable::GetInstance();
    language->clear();
    language->push_back(
        MenuCommand(ID_VIEW_LANGUAGE_RUSSIAN, table.GetString(181, u"IDS_GUI_LANGUAGE_RUSSIAN")));
    language->push_back(
        MenuCommand(ID_VIEW_LANGUAGE_ENGLISH, table.GetString(180, u"IDS_GUI_LANGUAGE_ENGLISH")));
    // A 52nd file would take the first external command's id.
    for (size_t i = 0; i < translations.size() && i < kRunTimeIdBlock; ++i)
        language->push_back(MenuCommand(UINT(ID_TRANSLATION_FIRST + i), translations[i]));
    return true;
}

// Replaces the program entries at the front of Start External. Whatever is in entries is shown
// without another check, so programs that cannot be found must be filtered out before.
bool FillExternalProgramsMenu(MenuTree& menu, const std::vector<LaunchEntry>& entries)
{
    MenuTree* external = SubPopup(menu, kToolsPopup, kStartExternalPopup);
    if (!external)
    {
        ReportAssertion(u"pMenu", u"MainFrm", __LINE__);
        return false;
    }
    // With 5 items the first 3 go and the last 2 stay. The size is tested first because the
    // subtraction is unsigned and would wrap for 0 or 1 items.
    const size_t drop = external->size() > kStartExternalKept ? external->size() - kStartExternalKept : 0;
    external->erase(external->begin(), external->begin() + std::ptrdiff_t(drop));
    // The new entries are collected first and inserted as one block, which keeps their order;
    // inserting each at begin() would reverse it.
    MenuTree items;
    for (const LaunchEntry& entry : entries)
        items.push_back(MenuCommand(entry.nID, entry.text));
    external->insert(external->begin(), items.begin(), items.end());
    return true;
}

// The three program names are read from the string table now, so the list has to be made again
// when the table's texts change. Programs that cannot be found are still in it; ResolveLaunchList
// drops them.
std::vector<LaunchCandidate> MakeMenuLaunchCandidates(const WString& consolePath,
                                                      const WString& editorPath,
                                                      const WString& comparePath,
                                                      const std::vector<ExternalCommand>& commands)
{
    CAppStringTable& table = CAppStringTable::GetInstance();
    return MakeLaunchCandidates(table.GetString(325, u"IDS_PROGRAM_CONSOLE"), consolePath,
                                table.GetString(326, u"IDS_PROGRAM_EDITOR"), editorPath,
                                table.GetString(327, u"IDS_PROGRAM_COMPARE"), comparePath,
                                commands);
}

// The whole name must match, apart from case. The star is an ordinary character here, not a
// wildcard, so the plain name without it does not match.
bool IsInterfaceRussian(const WString& language)
{
    return EqualsNoCase(language, u"Russian *") || EqualsNoCase(language, u"Русский *");
}

// Follows the rule of IsInterfaceRussian: "english *" matches, "English" does not.
bool IsInterfaceEnglish(const WString& language)
{
    return EqualsNoCase(language, u"English *") || EqualsNoCase(language, u"Английский *");
}

// The order of the tests decides: a built-in name wins over a file, and a file over the reload
// fallback. A name that is neither gives English when reload is set, otherwise a default-made
// choice.
InterfaceLanguageChoice ChooseInterfaceLanguage(const WString& language, bool reload, bool isFile)
{
    if (isFile && !IsInterfaceRussian(language) && !IsInterfaceEnglish(language))
        return {InterfaceLanguageKind::File, 0, {}};
    if (IsInterfaceRussian(language))
        return {InterfaceLanguageKind::Russian, 1049, u"Russian"};
    if (IsInterfaceEnglish(language) || reload)
        return {InterfaceLanguageKind::English, 1033, u"English_United States.1252"};
    return {};
}

// The lower ten bits hold the language and the bits above them the sublanguage: MakeLangId(25, 1)
// is 1024 | 25 = 1049, the Russian id used above, and MakeLangId(9, 1) is 1033. language must stay
// below 1024 or it would run into the sublanguage bits.
uint32_t MakeLangId(uint32_t language, uint32_t subLanguage)
{
    return (subLanguage << 10) | language;
}

// Checks only that the path leads to a regular file the process can read; the content is not
// looked at. stat follows links, so a link to such a file passes.
bool IsTranslationFile(const WString& path)
{
    if (path.empty())
        return false;
    const std::string name = WideToUtf8(path);
    struct stat st{};
    // The NUL test runs first because c_str() would cut the name there, and st is read only after
    // stat has filled it.
    return name.find('\0') == std::string::npos && ::stat(name.c_str(), &st) == 0 &&
           S_ISREG(st.st_mode) && ::access(name.c_str(), R_OK) == 0;
}
