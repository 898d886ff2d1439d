/*
 * Builds the pages of an options dialog over its own set of settings and gathers the edits when OK
 * is pressed. The working options and the search-only choice must be set before OnInitDialog runs,
 * because the pages are built from both there. Rows made by AddChecks and AddNumbers are given the
 * address of the field they edit, so those fields must stay in place while the dialog lives.
 * Changes to column and type rows arrive through WindowProc and are applied by OnItemChanged. The
 * two file lists, the memory cache and the hot key wait for OnOK.
 */
#include "app/dialogs/ToolsOptions.h"

#include "app/core/AppStringTable.h"
#include "app/core/EditorDefault.h"
#include "app/core/HotKeyState.h"
#include "app/core/ProgramOptions.h"
#include "base/LogManager.h"
#include "jobs/find/ui/EditExternalCmds.h"
#include "jobs/model/ReportColumn.h"
#include "jobs/model/TextFilterImplementations.h"
#include "jobs/setup/ui/FileFilterPage.h"
#include "jobs/setup/ui/HolderListBox.h"
#include "jobs/setup/ui/PropertyGridCustomItem.h"
#include "jobs/setup/ui/PropertyGridEx.h"
#include "jobs/setup/ui/PropertyTree.h"
#include "mainframe/ui/ExtentionIconManager.h"
#include "mainframe/ui/UiText.h"
#include "platform/Ids.h"

#include <QApplication>
#include <QPushButton>

#include <algorithm>

IMPLEMENT_DYNCREATE(CToolsOptions, CParamsPagesDlg)

namespace
{
// A translation may still offer "Executable files (*.exe)", which names
// nothing here: the filter's "All Files" pair goes first, so it is the one
// the file dialog starts with.
WString AllFilesFirst(const WString& filter)
{
    // Splits at each bar and drops whatever follows the last one, so the filter has to end with a
    // bar for its last pattern to be kept. "A|*.exe|B|*.*||" gives the five parts A, *.exe, B, *.*
    // and an empty one.
    std::vector<WString> parts;
    size_t start = 0;
    for (size_t bar = filter.find(u'|'); bar != WString::npos; bar = filter.find(u'|', start))
    {
        parts.push_back(filter.substr(start, bar - start));
        start = bar + 1;
    }
    // Parts are taken two at a time as caption and pattern. The empty fifth part of the example
    // has no partner, so the loop stops before it; a pair with an empty caption is dropped.
    std::vector<std::pair<WString, WString>> pairs;
    for (size_t i = 0; i + 1 < parts.size(); i += 2)
        if (!parts[i].empty())
            pairs.emplace_back(parts[i], parts[i + 1]);
    // A stable partition keeps the translation's own order within both groups: only the pairs
    // matching every file move to the front.
    std::stable_partition(pairs.begin(), pairs.end(),
                          [](const auto& pair) { return pair.second == u"*.*" || pair.second == u"*"; });
    // Each pair is written back with a bar after both halves, and one more bar ends the filter:
    // the example becomes "B|*.*|A|*.exe||". Text that yields no pair is returned untouched.
    WString result;
    for (const auto& [caption, pattern] : pairs)
        result += caption + u"|" + pattern + u"|";
    return pairs.empty() ? filter : result + u"|";
}

// The grid is made as a child of pParent, and Qt deletes children with their parent, so the page
// pointers kept by the class need no delete.
CPropertyGridEx* NewGrid(QWidget* pParent, const char* name)
{
    auto* grid = new CPropertyGridEx(pParent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->SetPropertySort(CPropertyGrid::SortCategorized);
    return grid;
}

// One yes/no row: the string id and key of its caption, and the flag it edits. The flag is an
// int32_t, where any value but 0 shows as checked.
struct Check
{
    uint32_t id;
    const WChar* key;
    int32_t* field;
};

struct Number
{
    uint32_t id;
    const WChar* key;
    uint64_t* field;
};

// Rows appear in the order of the list. Each item gets both the present value to show and the
// address of the field, so the field has to outlive the grid; the callers pass members of the
// working options.
void AddChecks(CPropertyGridItem* category, std::initializer_list<Check> checks)
{
    for (const Check& check : checks)
        category->AddChildItem(new CPropertyGridItemBool(GetAppString(check.id, check.key),
                                                         *check.field != 0, check.field));
}

// The counterpart of AddChecks for uint64_t fields. Pages alternate calls to the two helpers where
// checks and numbers are mixed, since the order of the calls is the order of the rows.
void AddNumbers(CPropertyGridItem* category, std::initializer_list<Number> numbers)
{
    for (const Number& number : numbers)
        category->AddChildItem(new CPropertyGridItemNumber(GetAppString(number.id, number.key),
                                                           *number.field, number.field));
}

// Why the editor program is empty when the environment named one that could
// not be taken ($VISUAL=vim with no terminal to run it): the built-in
// editor opens files, and the page says why instead of the log alone.
WString EditorNote(const WString& editor)
{
    if (!editor.empty())
        return WString();
    // The choice is asked for only when no editor is set. If nothing was passed over either, the
    // row gets no note, as an empty path then needs no explanation.
    const EditorDefault choice = ChooseEditorDefault();
    if (choice.passedOver.empty())
        return WString();
    return u"Empty: files open in the built-in editor. Not taken from " + choice.passedOver + u".";
}
} // namespace

// The title set here is only a fallback: OnInitDialog replaces it when the string table has an
// entry for it. No page is made yet, so the working options can still be filled in after
// construction.
CToolsOptions::CToolsOptions(QWidget* pParent)
    : CParamsPagesDlg(pParent), m_pOptions(std::make_unique<CProgramOptions>())
{
    setObjectName(QStringLiteral("CToolsOptions"));
    setWindowTitle(QStringLiteral("Program Options"));
    SetPlacementKey(u"IDD_SEARCHRESULTS_OPTIONS");
    // The options have no "create" button.
    GetCreateButton()->hide();
    resize(700, 420);
}

// Defined here, where CProgramOptions is a complete type, because unique_ptr needs the full type
// to delete the options.
CToolsOptions::~CToolsOptions() = default;

// Makes the pages in tree order, then selects the first one. ShowPage and setCurrentItem must name
// the same page, so the page shown has to be the first one created under its heading.
bool CToolsOptions::OnInitDialog()
{
    setWindowIcon(QApplication::windowIcon());
    // Must come before CreateGeneralPage, which reads this member for the value its row shows.
    m_nMemoryCache = m_pOptions->GetMemoryCache();
    CPropertyTree* tree = GetPageTree();
    // Only the search page is made here; the other page pointers stay null, which OnOK and
    // OnItemChanged rely on to leave those settings alone.
    if (m_bSearchOnly)
    {
        QTreeWidgetItem* search = tree->InsertItem(GetAppString(225, u"IDS_SEARCH_SETTINGS"));
        CreateSearchPage(search);
        search->setExpanded(true);
        tree->ShowPage(m_pSearch);
        tree->setCurrentItem(search->child(0));
    }
    else
    {
        QTreeWidgetItem* general = tree->InsertItem(GetAppString(171, u"IDS_GENERAL_SETTINGS"));
        CreateGeneralPage(general);
        CreatePicturesPage(general);
        CreateTypesPage(general);
        CreateTranslationsPage(general);
        CreateExternalCommandsPage(general);
        general->setExpanded(true);

        QTreeWidgetItem* search = tree->InsertItem(GetAppString(225, u"IDS_SEARCH_SETTINGS"));
        CreateSearchPage(search);
        CreateLanguagesPage(search);
        search->setExpanded(true);

        QTreeWidgetItem* columns = tree->InsertItem(GetAppString(172, u"IDS_DISPLAY_COLUMNS"));
        CreateColumnsPage(columns);
        columns->setExpanded(true);

        QTreeWidgetItem* system = tree->InsertItem(GetAppString(295, u"IDS_VIEW_SYSTEM_SETTINGS"));
        CreateFilterViewPage(system);
        system->setExpanded(true);

        tree->ShowPage(m_pGeneral);
        tree->setCurrentItem(general->child(0));
    }
    // The texts already on the window and its buttons serve as defaults, so a key without a
    // translation leaves them as they are.
    setWindowTitle(
        Q(GetAppStringDef(u"IDD_SEARCHRESULTS_OPTIONS", windowTitle().toStdU16String())));
    GetOkButton()->setText(Q(GetAppStringDef(u"IDD_SEARCHRESULTS_OPTIONS_BTN_OK",
                                             GetOkButton()->text().toStdU16String())));
    GetCancelButton()->setText(Q(GetAppStringDef(u"IDD_SEARCHRESULTS_OPTIONS_BTN_CANCEL",
                                                 GetCancelButton()->text().toStdU16String())));
    return true;
}

// Rows are added in display order, which is why checks and numbers come in several short calls.
// The hot key and the memory cache are bound to members of the dialog instead of the options, and
// OnOK carries them over.
void CToolsOptions::CreateGeneralPage(QTreeWidgetItem* pParent)
{
    CProgramOptions& options = *m_pOptions;
    m_pGeneral = NewGrid(GetPageArea(), "GeneralPage");
    CPropertyGridItem* category =
        m_pGeneral->AddCategory(GetAppString(174, u"IDS_GENERAL_OPTIONS"));
    AddChecks(category, {{285, u"IDS_AUTOSTART", &options.m_bAutoStart},
                         {286, u"IDS_MINIMIZE_IN_TRAY", &options.m_bMinimizeInTray},
                         {469, u"IDS_SHOW_TOTAL_PROGRESS", &options.m_bShowTotalProgress}});
    AddNumbers(category, {{287, u"IDS_MEMORYCACHE", &m_nMemoryCache},
                          {330, u"IDS_PICTURES_CACHEMAXSIZE", &options.m_nCacheMaxSize}});
    // Converted to its shown form before the row is made, as the row takes both its first value
    // and its address from this member.
    m_strShortcutShown = HotKeyShortcutShown(options.m_strWinShortcut);
    CPropertyGridItem* shortcut = category->AddChildItem(new CPropertyGridItem(
        GetAppString(289, u"IDS_WIN_SHORTCUT"), m_strShortcutShown, &m_strShortcutShown));
    shortcut->GetConstraints() = {u"Super+F", u"Super+S"};
    shortcut->SetFlags(PGI_HAS_COMBO_BUTTON);
    AddNumbers(category,
               {{290, u"IDS_DISPLAYWARNINGSIZEMSG", &options.m_nDisplaySizeInfo}});
    auto* temporary = new CPropertyGridCustomItem(
        CPropertyGridCustomItem::kFolder, GetAppString(178, u"IDS_TEMPORARY_FOLDER"),
        options.m_strTemporaryFolder, &options.m_strTemporaryFolder);
    category->AddChildItem(temporary);
    temporary->SetFlags(PGI_HAS_EDIT | PGI_HAS_BROWSE_BUTTON);
    CPropertyGridItem* language = category->AddChildItem(
        new CPropertyGridItem(GetAppString(179, u"IDS_GUI_LANGUAGE"),
                              options.m_strInterfaceLanguage, &options.m_strInterfaceLanguage));
    // The two built-in languages come first, then the translation files of the program's current
    // settings. The list is built once, so lines edited on the translations page do not show up
    // here while the dialog is open.
    std::vector<WString> languages = {GetAppString(180, u"IDS_GUI_LANGUAGE_ENGLISH"),
                                      GetAppString(181, u"IDS_GUI_LANGUAGE_RUSSIAN")};
    for (const WString& file : CProgramOptions::GetInstance().m_vecInterfaceTranslation)
        languages.push_back(file);
    language->GetConstraints() = std::move(languages);
    // Free text is allowed, so a stored language that is not among the choices can still be kept
    // or typed.
    language->SetConstraintEdit(true);
    language->SetFlags(PGI_HAS_EDIT | PGI_HAS_COMBO_BUTTON);
    AddChecks(category, {{249, u"IDS_USE_COMMON_EXT2FILTER",
                          &options.m_bSearchUseCommonExtFilter}});
    // Prepared once, as the three program rows share the same browse filter.
    const WString programs = AllFilesFirst(GetAppString(276, u"IDS_EXEFILESMASK"));
    struct Program
    {
        uint32_t id;
        const WChar* key;
        WString* field;
    };
    for (const Program& program :
         {Program{323, u"IDS_EDIT_PROGRAM_PATH", &options.m_strEditProgramPath},
          Program{324, u"IDS_CONSOLE_PROGRAM_PATH", &options.m_strConsoleProgramPath},
          Program{275, u"IDS_DIFF_PROGRAM_PATH", &options.m_strDiffProgramPath}})
    {
        auto* item = new CPropertyGridCustomItem(CPropertyGridCustomItem::kFileOpen,
                                                 GetAppString(program.id, program.key),
                                                 *program.field, program.field);
        item->m_strFilter = programs;
        category->AddChildItem(item);
        item->SetFlags(PGI_HAS_EDIT | PGI_HAS_BROWSE_BUTTON);
        // The row is recognised by the address of its field, so only the editor row gets the note;
        // the note reflects the path as it was when the page was built.
        if (program.field == &options.m_strEditProgramPath)
            item->SetDescription(EditorNote(*program.field));
    }
    category->Expand();
    AddPage(GetAppString(197, u"IDS_GENERAL"), pParent, m_pGeneral, true);
}

void CToolsOptions::CreatePicturesPage(QTreeWidgetItem* pParent)
{
    CProgramOptions& options = *m_pOptions;
    m_pPictures = NewGrid(GetPageArea(), "PicturesPage");
    CPropertyGridItem* category =
        m_pPictures->AddCategory(GetAppString(1011, u"IDS_PICTURES_VIEW_OPTIONS"));
    AddNumbers(category,
               {{1012, u"IDS_SLIDE_SHOW_DELAY_IN_MILLISEC", &options.m_nSlideShowDelayInMillisec},
                {1013, u"IDS_PICTURES_VIEW_CACHE_SIZE", &options.m_nPicturesViewCacheSize},
                {1014, u"IDS_PICTURES_VIEW_CACHE_TAIL_SIZE",
                 &options.m_nPicturesViewCacheTailSize}});
    category->Expand();
    AddPage(GetAppString(1010, u"IDS_PICTURES_VIEW"), pParent, m_pPictures, false);
}

// Builds one grid over the extension filter map and records which rows edit the same string.
// OnItemChanged uses that record to keep those rows alike.
void CToolsOptions::CreateTypesPage(QTreeWidgetItem* pParent)
{
    TypeFilterRowRules rules;
    rules.sharedKey = u"*";
    rules.servedFilterFallback = false;
    rules.keepUnmatchedName = true;
    m_pTypes = CreateTypeFilterGrid(
        *this, m_pOptions->m_mapSearchExtFilter, rules, true,
        ExtentionIconManager::GetInstance().GetImageManager(),
        [this](const TypeFilterRow& row, CPropertyGridItem* item)
        {
            // The sort compares code units, so choices starting with a capital come before those
            // starting with a small letter: "Zip" precedes "archive".
            std::vector<WString>& choices = item->GetConstraints();
            std::sort(choices.begin(), choices.end());
            // A name no handler has stays as stored: the list takes any text.
            item->SetConstraintEdit(true);
            item->SetFlags(PGI_HAS_EDIT | PGI_HAS_COMBO_BUTTON);
            // Rows are grouped by the address of the string they edit, so two rows with the same
            // pValue land in one vector. The strings must not move while the dialog is open, or
            // the keys would point to nothing.
            m_rowsOfEntry[row.pValue].push_back(item);
        });
    m_pTypes->ShowToolBar();
    m_pTypes->SetToolbarImages();
    m_pTypes->ShowHelp(false);
    AddPage(GetAppString(220, u"IDS_FILTER_FOR_TYPES"), pParent, m_pTypes, false);
}

// Makes an editable list of file names for the translations and languages pages. Unlike a grid
// row, the list is given the lines and not the address of the setting, so OnOK has to read them
// back. Returns null on failure, and callers must then add no page.
CHolderListBoxEx* CToolsOptions::CreateListPage(const char* name, uint32_t captionId,
                                                const WChar* captionKey, uint32_t titleId,
                                                const WChar* titleKey, uint32_t filterId,
                                                const WChar* filterKey,
                                                const std::vector<WString>& lines)
{
    auto* holder = new CHolderListBoxEx(GetPageArea());
    holder->SetDlgCtrlID(1000);
    holder->setObjectName(QString::fromLatin1(name));
    // Any result but 0 means failure.
    if (holder->Initialize(GetAppString(captionId, captionKey)) != 0)
    {
        // A list that cannot be made stays out of the tree.
        delete holder;
        return nullptr;
    }
    CEditListBoxEx& list = holder->GetEditListBox();
    list.SetOwner(this);
    list.SetListEditStyle(GetAppString(titleId, titleKey), LBS_XT_CHOOSEFILE);
    list.SetBrowseFilter(GetAppString(filterId, filterKey));
    list.AddStrings(lines);
    return holder;
}

// The member is set even when the list could not be made: OnOK tests it for null to decide whether
// there are lines to read back.
void CToolsOptions::CreateTranslationsPage(QTreeWidgetItem* pParent)
{
    m_pTranslations = CreateListPage(
        "TranslationsPage", 226, u"IDS_FILES_PARTICULAR_TRANSLATION_DESCRIPTION", 227,
        u"IDS_FILES_TRANSLATION_DESCRIPTION", 228, u"IDS_FILES_TRANSLATION_DESCRIPTION_MASK",
        m_pOptions->m_vecInterfaceTranslation);
    if (m_pTranslations)
        AddPage(GetAppString(229, u"IDS_TRANSLATION_DESCRIPTORS"), pParent, m_pTranslations, false);
}

void CToolsOptions::CreateExternalCommandsPage(QTreeWidgetItem* pParent)
{
    m_pExternal = new CEditExternalCmds(GetPageArea());
    m_pExternal->setObjectName(QStringLiteral("ExternalCommandsPage"));
    // The page receives the address of the vector in the working options, which is why OnOK has no
    // step for the commands.
    m_pExternal->SetCommands(&m_pOptions->m_vecExternalCommands);
    AddPage(GetAppString(331, u"IDS_EXTERNAL_COMMANDS"), pParent, m_pExternal, false);
}

// Used by both forms of the dialog, so it may not depend on a page that search-only leaves out.
void CToolsOptions::CreateSearchPage(QTreeWidgetItem* pParent)
{
    CProgramOptions& options = *m_pOptions;
    m_pSearch = NewGrid(GetPageArea(), "SearchPage");
    CPropertyGridItem* general = m_pSearch->AddCategory(GetAppString(174, u"IDS_GENERAL_OPTIONS"));
    AddChecks(general,
              {{248, u"IDS_ADD_FILE_NAME_SEARCH", &options.m_bSearchAddFileNameToSearch},
               {214, u"IDS_ADD_SEARCH_PHRASE", &options.m_bSearchPhraseSearch}});
    AddNumbers(general,
               {{258, u"IDS_SEARCH_SIMILAR_LENGTH", &options.m_nSearchSimilarLength},
                {259, u"IDS_SEARCH_SIMILAR_PERCENT", &options.m_nSearchSimilarPercent}});
    AddChecks(general, {{271, u"IDS_COLLECT_MD5SUM", &options.m_bSearchCollectMD5Sum},
                        {272, u"IDS_COLLECT_CRC32", &options.m_bSearchCollectCRC32},
                        {273, u"IDS_COLLECT_TIMESIZE", &options.m_bSearchCollectTimeSize}});
    AddNumbers(general,
               {{230, u"IDS_USE_MOD_TIME_AS_ORDER", &options.m_nSearchValueForModTime},
                {231, u"IDS_USE_CREATE_TIME_AS_ORDER", &options.m_nSearchValueForCreateTime},
                {232, u"IDS_USE_ACCESS_TIME_AS_ORDER", &options.m_nSearchValueForAccessTime}});
    general->Expand();
    CPropertyGridItem* filter =
        m_pSearch->AddCategory(GetAppString(182, u"IDS_FILTER_SEARCH_RESULT_FILES"));
    // The filter being edited belongs to the working options, while the file masks come from the
    // program's current settings.
    BuildFileFilterPage(filter, options.m_searchFilter,
                        CProgramOptions::GetInstance().m_vecFileMasks);
    AddPage(GetAppString(197, u"IDS_GENERAL"), pParent, m_pSearch, true);
}

void CToolsOptions::CreateLanguagesPage(QTreeWidgetItem* pParent)
{
    m_pLanguages = CreateListPage(
        "LanguagesPage", 198, u"IDS_FILES_PARTICULAR_LANGUAGE_DESCRIPTION", 199,
        u"IDS_FILES_LANGUAGE_DESCRIPTION", 200, u"IDS_FILES_LANGUAGE_DESCRIPTION_MASK",
        m_pOptions->m_vecLang);
    if (m_pLanguages)
        AddPage(GetAppString(201, u"IDS_LANGUAGE_DESCRIPTORS"), pParent, m_pLanguages, false);
}

// Makes one check row for each column known to both maps. The rows carry a column id instead of a
// field address, and OnItemChanged uses it to store the new state.
void CToolsOptions::CreateColumnsPage(QTreeWidgetItem* pParent)
{
    m_pColumns = NewGrid(GetPageArea(), "ColumnsPage");
    CPropertyGridItem* category =
        m_pColumns->AddCategory(GetAppString(172, u"IDS_DISPLAY_COLUMNS"));
    const ColumnTitleSource titles = [](uint32_t id, const WString& key)
    { return CAppStringTable::GetInstance().GetString(id, key); };
    // In the set's order: by position.
    for (const auto& [position, id] : m_pOptions->m_mapColId2StrId)
    {
        // A position whose id has no column is skipped, so the page can show fewer rows than the
        // position map has entries.
        auto column = m_pOptions->m_mapColumns.find(id);
        if (column == m_pOptions->m_mapColumns.end())
            continue;
        // The title has to be loaded first, since the row's caption is taken from it on the next
        // line.
        ReportColumn::LoadName(column->second, titles);
        CPropertyGridItem* item = category->AddChildItem(
            new CPropertyGridItemBool(column->second.m_strTitle, column->second.m_bVisible != 0));
        // The id goes through uint32_t so that a negative one is not widened with its sign: -1 is
        // kept as 4294967295, and OnItemChanged casts it back to -1.
        item->SetItemData(uintptr_t(uint32_t(id)));
    }
    category->Expand();
    AddPage(GetAppString(172, u"IDS_DISPLAY_COLUMNS"), pParent, m_pColumns, true);
}

// Lists the registered extensions with the handler each one uses. Without a registry the page is
// still added, with an empty category.
void CToolsOptions::CreateFilterViewPage(QTreeWidgetItem* pParent)
{
    m_pFilterView = NewGrid(GetPageArea(), "FilterViewPage");
    m_pFilterView->ShowHelp(false);
    CPropertyGridItem* category = m_pFilterView->AddCategory(u"None");
    std::shared_ptr<IconImageManager> images =
        ExtentionIconManager::GetInstance().GetImageManager();
    IconImageManager* pImageManager = images.get();
    VARKEL_ASSERT(pImageManager != 0);
    m_pFilterView->SetImageManager(images);
    if (TextFilterImplementations* registry = GetTextFilterImplementations())
        for (const auto& [extension, clsid] : registry->m_mapExtensions)
        {
            WString value;
            if (!clsid.empty())
            {
                // The handler's name is preferred, and its class id stands in when the handler is
                // unknown or unnamed. A handler named "Text" shows as "Text *"; an extension with
                // no class id shows an empty value.
                auto handler = registry->m_mapHandlers.find(clsid);
                value = (handler != registry->m_mapHandlers.end() && !handler->second.m_strName.empty()
                             ? handler->second.m_strName
                             : clsid) +
                        u" *";
            }
            CPropertyGridItem* item =
                category->AddChildItem(new CPropertyGridItem(extension, value));
            item->SetReadOnly(true);
            if (pImageManager)
                item->SetIconIndex(
                    ExtentionIconManager::GetInstance().GetIconIndexForExtension(extension));
        }
    category->Expand();
    AddPage(GetAppString(294, u"IDS_ALL_SYSTEM_EXTENTIONS_2_IFILTER_VIEW"), pParent, m_pFilterView,
            true);
}

// The notification carries the changed item in lParam. The message goes on to the base class in
// every case, so its own handling still takes place.
LRESULT CToolsOptions::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PROPERTYGRID_NOTIFY && wParam == PGN_ITEMVALUE_CHANGED)
        OnItemChanged(reinterpret_cast<CPropertyGridItem*>(lParam));
    return CParamsPagesDlg::WindowProc(message, wParam, lParam);
}

void CToolsOptions::OnItemChanged(CPropertyGridItem* pItem)
{
    if (!pItem)
        return;
    // Category rows must be kept out: the cast below is valid only because every other row of this
    // grid was made as a CPropertyGridItemBool.
    if (m_pColumns && pItem->GetGrid() == m_pColumns && !pItem->IsCategory())
    {
        auto column = m_pOptions->m_mapColumns.find(int32_t(uint32_t(pItem->GetItemData())));
        if (column != m_pOptions->m_mapColumns.end())
            column->second.m_bVisible =
                static_cast<CPropertyGridItemBool*>(pItem)->GetBool() ? 1 : 0;
        return;
    }
    // The new value is written to the shared string first and then copied to the other rows. With
    // rows A and B on one entry, setting A to "X" stores "X" and changes B; a row already showing
    // "X" is not set again. An item found in no group changes nothing.
    if (m_pTypes && pItem->GetGrid() == m_pTypes)
        // Every row of a shared entry shows what it now holds.
        for (auto& [entry, rows] : m_rowsOfEntry)
            if (std::find(rows.begin(), rows.end(), pItem) != rows.end())
            {
                *entry = pItem->GetValue();
                for (CPropertyGridItem* row : rows)
                    if (row != pItem && row->GetValue() != *entry)
                        row->SetValue(*entry);
                return;
            }
}

// Completes the working options with what the pages did not write themselves, then closes the
// dialog with IDOK. The reads must come before EndDialog, as the caller takes the options once the
// dialog has ended.
void CToolsOptions::OnOK()
{
    // Lines are kept trimmed, empty ones included; a list that was never
    // made leaves its setting as it was.
    if (m_pTranslations)
        m_pOptions->m_vecInterfaceTranslation = ReadParamsList(m_pTranslations);
    if (m_pLanguages)
        m_pOptions->m_vecLang = ReadParamsList(m_pLanguages);
    // Search-only never fills m_strShortcutShown, so without this test the stored hot key would be
    // compared with an empty text and could be overwritten.
    if (!m_bSearchOnly)
    {
        m_pOptions->SetMemoryCache(m_nMemoryCache);
        // An unchanged key keeps the stored text as it was written.
        if (HotKeyShortcutShown(m_pOptions->m_strWinShortcut) != m_strShortcutShown)
            m_pOptions->m_strWinShortcut = HotKeyShortcutStored(m_strShortcutShown);
    }
    EndDialog(IDOK);
}
