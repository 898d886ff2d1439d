// The main window's texts in the interface language: the string keys the
// window records, the keys of its menu items (built from positions, so a
// translation survives a changed English text), the titles of its bars and
// panes, the two sub-menus filled at run time (View > Language and Tools >
// Start External) and the choice of language from the setting.
//
// All of it edits a menu tree taken from the menu table; the window makes
// its menu bar from the edited tree (mainframe/ui/MenuBuilder.h).
#pragma once

#include "mainframe/commands/GeneratedBars.h"
#include "mainframe/commands/MenuResource.h"

#include <cstdint>
#include <vector>

// A text of the string table: its key and the id of its built-in text.
struct InterfaceStringKey
{
    const WChar* key;
    UINT nStringId;
};

// The window's own keys, in the order they are recorded.
const std::vector<InterfaceStringKey>& GetInterfaceStringKeys();
// Asks the string table for every key once so that a saved translation
// file lists them all.
void RegisterInterfaceStringKeys();

// Title texts of the command bars and of the docking panes.
struct InterfaceTitle
{
    UINT nBarOrPaneId; // 0: the menu bar
    const WChar* key;
    UINT nStringId;
};
// In the order the full pass re-titles them: the menu bar first.
const std::vector<InterfaceTitle>& GetBarTitles();
const std::vector<InterfaceTitle>& GetPaneTitles();
// The string table's text of that bar or pane, or empty when it has none.
WString GetBarTitle(UINT nBarId);
WString GetPaneTitle(UINT nPaneId);

// Translates every text of the menu from the string table under keys made
// of the prefix and the positions ("MENU_1_0": first item of the second
// popup); separators count as positions but have no text. The current text
// is the default, so a key the table lacks keeps it and is recorded.
void TranslateMenu(MenuTree& menu, const WString& prefix);

// The Language popup (View, position 2; Language, position 12): Russian,
// English, then translation file i with 35000 + i (at most 51 files). A
// missing popup is reported and the tree left as it is (false).
bool FillLanguageMenu(MenuTree& menu, const std::vector<WString>& translations);

// The Start External popup (Tools, position 3; Start External, position 2):
// everything but its last two items (a separator and "Add item into
// externals") is replaced by the entries, in order. A missing popup is
// reported and the tree left as it is (false).
bool FillExternalProgramsMenu(MenuTree& menu, const std::vector<LaunchEntry>& entries);

// The Start External candidates with the string table's texts.
std::vector<LaunchCandidate> MakeMenuLaunchCandidates(const WString& consolePath,
                                                      const WString& editorPath,
                                                      const WString& comparePath,
                                                      const std::vector<ExternalCommand>& commands);

// The setting's value names a built-in language (either spelling, without
// regard to case); any other value is a translation file's path.
bool IsInterfaceRussian(const WString& language);
bool IsInterfaceEnglish(const WString& language);

enum class InterfaceLanguageKind
{
    File,      // load the file; its locale keys give the language
    Russian,   // 1049, "Russian"
    English,   // 1033, "English_United States.1252"
    Unchanged, // nothing to do
};
struct InterfaceLanguageChoice
{
    InterfaceLanguageKind kind = InterfaceLanguageKind::Unchanged;
    uint32_t nLangId = 0;
    WString localeName;
};
// What a language switch does with the setting: a readable regular file
// (isFile) is loaded; otherwise Russian, English, or, when reloading, any
// other value falls back to English.
InterfaceLanguageChoice ChooseInterfaceLanguage(const WString& language, bool reload,
                                                bool isFile);
// Whether the path is a translation file that can be loaded: a readable
// regular file (only stat()ed; a FIFO or a device is never opened).
bool IsTranslationFile(const WString& path);
// The LANGID of a loaded translation: sub-language << 10 | language.
uint32_t MakeLangId(uint32_t language, uint32_t subLanguage);
