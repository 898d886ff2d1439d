/*
 * Builds the program's settings, keeps them in range, copies them between objects and maintains
 * the histories, viewer positions and hot paths. Construction has a fixed order: ApplyDefaults
 * sets the defaults, LoadIniFile reads the settings file, and CompleteFirstUse fills the folders,
 * file names and documents that are still empty. m_lock guards the search encoding, the memory
 * cache size and the project history; other members are also written without it, so they must not
 * be changed from several threads at once. The free functions at the end resolve project paths,
 * assign hot paths and convert theme numbers between their stored and kit forms.
 */
#include "app/core/ProgramOptions.h"
#include "app/core/EditorDefault.h"

#include "app/core/AppStringTable.h"
#include "app/core/ResultColumns.h"
#include "base/ErrorPrompt.h"
#include "base/FolderText.h"
#include "base/FtpUrl.h"
#include "base/LogManager.h"
#include "base/PathNames.h"
#include "base/PerfTimer.h"
#include "base/Strings.h"
#include "jobs/model/ExtensionsManager.h"
#include "jobs/model/ReportColumn.h"
#include "kestrin/filters/FilterNone.h"
#include "platform/PrivateTemp.h"
#include "platform/ProgramDir.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <cstdlib>

namespace
{
constexpr size_t kHistoryLimit = 10;
// The results' "COLUMN_PATH": the folder an item lies in.
constexpr int32_t kPathColumnId = 152;
constexpr size_t kViewerPositionLimit = 512;
// Trimming goes well below the limit so that it runs rarely: from 256 entries, 257 new paths must
// come in before the next trim.
constexpr size_t kViewerPositionsKept = 256;

// The picture types of the null filter's default set.
bool IsViewerPictureExtension(const WString& extension)
{
    // The comparison is exact: lower case and no dot, so "JPG" or ".jpg" is not taken for a
    // picture.
    for (const char16_t* picture : {u"jpg", u"jpeg", u"png", u"gif", u"bmp"})
        if (extension == picture)
            return true;
    return false;
}

LOGFONTW MakeDefaultFont()
{
    LOGFONTW font;
    // A negative height asks for a character height of 14 units; a positive one would be the
    // height of the whole cell, leading included.
    font.lfHeight = -14;
    font.lfWeight = 400;
    font.lfOutPrecision = 3;
    font.lfClipPrecision = 2;
    font.lfQuality = 1;
    font.lfPitchAndFamily = 0x31;
    const WString face = u"Courier New";
    std::copy(face.begin(), face.end(), font.lfFaceName);
    return font;
}

WString GetEnvText(const char* name)
{
    const char* value = std::getenv(name);
    // An unset variable and one set to nothing both give an empty text, so callers need only one
    // test.
    return value ? Utf8ToWide(value) : WString();
}

bool EqualNoCase(const WString& a, const WString& b)
{
    return CompareNoCase(a, b) == 0;
}

// The history's form of a project: a normalised folder list, except that a
// project file stays a file path, so that picking it later loads it again
// (a trailing '/' would make it a folder). It is shown in the path bar's
// and the Look in list and stored, so an address keeps no password there:
// the text as typed goes through the stripper before anything else reads
// it.
WString NormalizeProject(const WString& project)
{
    const WString stripped = StripUrlPassword(project);
    WString text = stripped;
    Trim(text);
    // A ';' means a list of folders, so "/a/x.prj" stays as it is while "/a/x.prj;/b" is
    // normalised as a list.
    if (text.find(u';') == WString::npos && CompareNoCase(GetFileExtension(text), u"prj") == 0)
        return text;
    // Starts again from the stripped text, not the trimmed one: Trim served only the project file
    // test, and NormalizeFolderList deals with the blanks itself.
    text = stripped;
    NormalizeFolderList(text);
    return text;
}

// The key of the viewer positions. Storing and looking up must both go through it, or a file's
// position would not be found again under another spelling of its path.
WString NormalizeViewerPath(const WString& path)
{
    WString normal = path;
    PrepareFolderPath(normal);
    TrimTrailingSlashes(normal);
    return normal;
}
} // namespace

CProgramOptions& CProgramOptions::GetInstance()
{
    // Records the folder the process started in before anything moves it.
    GetDirectoryManager();
    // Built on the first call; the language makes other threads wait until it is complete. Nothing
    // the constructor runs may call GetInstance, since entering this initialisation again from the
    // same thread is undefined.
    static CProgramOptions instance(GetSettingsFilePath());
    return instance;
}

WString CProgramOptions::GetSettingsFilePath()
{
    // The leading "::" picks the free function; without it the member would call itself without
    // end.
    return ::GetSettingsFilePath();
}

CProgramOptions::CProgramOptions()
    : m_pIndexParamsInfo(std::make_unique<CIndexParamsInfo>()),
      m_pClassificatorParamsInfo(std::make_unique<CClassificatorParamsInfo>())
{
    // ApplyDefaults calls SetDefaults on both parameter objects, so they have to exist by now.
    ApplyDefaults();
}

// Delegating to the default constructor puts every default in place before the file is read.
// CompleteFirstUse comes last because it tests for empty values: run before the load, it could not
// tell what the file leaves open.
CProgramOptions::CProgramOptions(const WString& path) : CProgramOptions()
{
    PerfTimer timer;
    timer.Start();
    LoadIniFile(path);
    timer.Stop();
    LogLine(u"LoadIniFile Time: " + DoubleToStr(timer.GetSeconds()), LOG_INFO);
    CompleteFirstUse(DirectoryManager::GetCurrentDirectory());
}

CProgramOptions::~CProgramOptions() = default;

// Each value is tested by itself, so a file that sets only some of them keeps those and gets the
// rest: with base "/home/u" and only the index folder missing, just "/home/u/Index" is filled in.
// A second call changes nothing, as no tested value is empty any more.
void CProgramOptions::CompleteFirstUse(const WString& base)
{
    CIndexParamsInfo& index = *m_pIndexParamsInfo;
    if (index.m_vecFolders.empty())
        index.m_vecFolders.push_back(base + u"/Corpus");
    if (index.m_strSaveIndexFolder.empty())
        index.m_strSaveIndexFolder = base + u"/Index";
    if (index.m_strResultFileName.empty())
        index.m_strResultFileName = u"Index.idx";
    if (index.m_strTempFileName.empty())
        index.m_strTempFileName = u"Index.tmp";
    CClassificatorParamsInfo& classes = *m_pClassificatorParamsInfo;
    if (classes.m_vecFolders.empty())
        classes.m_vecFolders.push_back(base + u"/Corpus/English");
    if (classes.m_strSaveIndexFolder.empty())
        classes.m_strSaveIndexFolder = base + u"/Class";
    if (classes.m_strResultFileName.empty())
        classes.m_strResultFileName = u"English.cls";
    if (classes.m_strTempFileName.empty())
        classes.m_strTempFileName = u"Class.tmp";
    // The default document copies the column set, so the columns must be final before this point.
    if (m_vecDocuments2Load.empty())
        AddDefaultDocuments();
}

WString CProgramOptions::GetTemporaryFolder() const
{
    // A folder from the settings wins; the private one is asked for only when none is set.
    if (!m_strTemporaryFolder.empty())
        return m_strTemporaryFolder;
    return Utf8ToWide(GetPrivateTempFolder());
}

void CProgramOptions::ApplyDefaults()
{
    m_strSettingsFilePath = GetSettingsFilePath();

    // General.
    m_strProject = u"def.prj";
    // The bare name becomes a path in the settings folder, and m_bProjectNameOnly is set to 1 to
    // remember that only a name was given.
    ResolveProjectPath(m_strProject, m_bProjectNameOnly);
    m_bAutoStart = 0;
    m_bMinimizeInTray = 0;
    // 32 MiB (32 * 1024 * 1024). The setter takes m_lock itself, so this must not be moved into a
    // block that already holds it.
    SetMemoryCache(33554432);
    m_strWinShortcut = u"Win + F";
    m_bUseHello = 0;
    m_nDisplaySizeInfo = 10485760;
    m_strIntroMessage = u"intro_en.txt";
    // Empty: each run makes a private folder of its own (GetTemporaryFolder);
    // a fixed default would be shared by every user of the machine.
    m_strTemporaryFolder.clear();
    m_strInterfaceLanguage = u"English *";
    m_strDateFormat = u"%Y/%m/%d %H:%M:%S";

    // Lists and tools.
    m_vecInterfaceTranslation.clear();
    m_vecFileMasks = {u"*.avi;*.mpg;*.mpeg;*.mov;*.mkv;*.wmv;*.vob;*.mp4",
                      u"*.doc;*.txt;*.htm;*.html;*.djv;*.djvu;*.pdf;*.rtf;*.mht;*.xls;*.ppt",
                      u"*.mp3;*.wma;*.wav", u"*.jpg;*.jpeg;*.bmp;*.gif;*.png;*.psd",
                      u"*.zip;*.rar;*.bz2;*.tar;*.gz;*.cab"};
    m_vecFileSelectMasks = {u"*"};
    m_nReadThreads = 0;
    m_vecFilters.clear();
    {
        const EditorDefault editor = ChooseEditorDefault();
        m_strEditProgramPath = editor.program;
        if (!editor.passedOver.empty())
            LogLine(u"Editor program: not taken from " + editor.passedOver, LOG_INFO);
    }
    m_strConsoleProgramPath = GetEnvText("SHELL");
    if (m_strConsoleProgramPath.empty())
        m_strConsoleProgramPath = u"/bin/sh";
    // There are no program-files folders to look in: no comparison program,
    // no file manager and no paint program is found, so no default commands.
    m_strDiffProgramPath.clear();
    m_strFileManagerProgramPath.clear();
    m_strPaintProgramPath.clear();
    m_vecExternalCommands.clear();
    m_sizeComboProj = {400, 100};
    m_sizeComboFind = {280, 100};
    m_vecDocuments2Load.clear();
    m_vecCreateFolderList.clear();
    m_vecCreateFileList.clear();
    m_vecHotPaths.clear();
    m_vecFtps.clear();

    // Appearance.
    m_bShowTotalProgress = 1;
    m_bShowFlatToolbar = 1;
    m_bShowGripper = 1;
    m_nPaintTheme = 0;
    // The member holds the stored number, not the kit's, so the kit's theme 3 goes through the
    // conversion; it happens to be 3 in both.
    m_nDockingPanePaintTheme = uint32_t(FromDockingPaneTheme(3));
    m_strPaintThemeResourcePath.clear();
    m_strPaintThemeIniFileName.clear();
    m_colorItemInfoBackground = 0xf8f0df;
    m_colorCompressedFiles = 0xff0000;
    m_colorSparseFiles = 0xff00;
    m_colorHiddenFiles = 0x808080;
    m_colorListItemSelected = 0xf8f0df;
    m_colorListItemSelectedRect = 0xf9d996;
    m_colorListItemInFocus = 0xdcffff;
    m_colorConsoleBackground = 0;
    // The kit's window, window text, highlight and highlight text colours,
    // fixed so that core code never asks the toolkit.
    m_colorViewBackEnabled = 0xFFFFFF;
    m_colorViewTextEnabled = 0x000000;
    m_colorViewBackHiliteEnabled = 0xFF9933;
    m_colorViewTextHiliteEnabled = 0xFFFFFF;
    m_colorViewRectCurrLineHilite = 0;
    m_colorViewCurrLineHilite = 0xfff0e6;
    m_bViewHiliteCurrLine = 1;
    m_nViewMultiSymbolsDisplayMode = 0;
    m_bViewerShowLineNumber = 1;
    m_bViewerLineWrap = 1;
    m_viewerFont = MakeDefaultFont();
    m_bViewPanelShowLineNumber = 0;
    m_bViewPanelLineWrap = 1;
    m_viewPanelFont = MakeDefaultFont();
    m_bViewHexShowAddress = 1;
    m_bViewHexShowHex = 1;
    m_bViewHexShowAscii = 1;
    m_nFindFileDlgStyle = 0;
    m_strTableDelimiters = u";: ,";

    // E-mail.
    m_strEmailsConfigAddress.clear();
    m_strEmailsConfigHost.clear();
    m_strEmailsConfigName.clear();
    // A new configuration sends over STARTTLS to the submission port.
    m_nEmailsConfigPort = 587;
    m_nEmailsConfigAuthenticationMethod = 0;
    m_strEmailsConfigUserName.clear();
    m_strEmailsConfigPassword.clear();
    m_emailsConfigUserNameRead = {};
    m_emailsConfigPasswordRead = {};
    m_bEmailsConfigAutoDial = 0;
    m_strEmailsConfigBoundIp.clear();
    m_strEmailsConfigEncodingFriendly = u"Western European (ISO)";
    m_strEmailsConfigEncodingCharset = u"iso-8859-1";
    m_bEmailsConfigMime = 0;
    m_bEmailsConfigHtml = 0;
    m_nEmailsConfigPriority = 0;
    m_nEmailsConfigConnectionType = 2;
    m_bEmailsConfigDsn = 0;
    m_bEmailsConfigDsnSuccess = 0;
    m_bEmailsConfigDsnFailure = 0;
    m_bEmailsConfigDsnDelay = 0;
    m_bEmailsConfigDsnHeaders = 1;
    m_bEmailsConfigMdn = 0;
    m_bEmailsConfigDnsLookup = 0;
    m_bEmailsConfigAllowUnencryptedLogon = 0;

    // Job parameters.
    m_pIndexParamsInfo->SetDefaults();
    m_pClassificatorParamsInfo->SetDefaults();
    m_vecLang.clear();
    m_vecIFilters.clear();
    m_nValueMaxForTreeReport = 10000;
    m_bUseTreeReport = 0;

    // Search (the encoding, the filter and the viewer positions stay).
    m_bSearchAddFileNameToSearch = 0;
    m_bSearchPhraseSearch = 0;
    m_bSearchUseCommonExtFilter = 0;
    m_mapSearchExtFilter.clear();
    ExtensionsManager::GetInstance().FillDefaultFilterNames(m_mapSearchExtFilter);
    m_mapViewerExtFilter.clear();
    ExtensionsManager::GetInstance().FillDefaultFilterNames(m_mapViewerExtFilter);
    // The filled maps name the null filter for every common type, text and
    // PDF files included: searches through the types' own filters, and the
    // viewer, would read nothing of them. Those entries are left out, and
    // the search library's set-up gives each type the filter that reads it
    // (the bytes filter for plain text, the PDF filter for PDF files).
    // The viewer's map keeps the null filter for pictures alone: it is what
    // sends a picture to the picture view rather than showing its bytes.
    std::erase_if(m_mapSearchExtFilter,
                  [](const auto& entry) { return entry.second == FilterNone::Name(); });
    // The picture test is applied only to entries that name the null filter; an extension with any
    // other filter stays, picture or not.
    std::erase_if(m_mapViewerExtFilter, [](const auto& entry)
                  { return entry.second == FilterNone::Name() && !IsViewerPictureExtension(entry.first); });
    m_nSearchValueForModTime = 0;
    m_nSearchValueForCreateTime = 0;
    m_nSearchValueForAccessTime = 0;
    m_nSearchSimilarLength = 50;
    m_nSearchSimilarPercent = 90;
    m_strSearchString.clear();
    m_bSearchInResults = 0;
    m_strSearchStringContentFilter = FilterNone::Name();
    m_strSearchStringFileName.clear();
    m_bSearchCollectMD5Sum = 0;
    m_bSearchCollectCRC32 = 0;
    m_bSearchCollectTimeSize = 1;
    m_mapSearchHistory.clear();
    {
        std::lock_guard lock(m_lock);
        m_vecProjHistory.clear();
    }
    m_vecMaskHistory.clear();

    // Main window and pictures.
    m_mainFramePlacement = WINDOWPLACEMENT();
    m_mainFramePlacement.flags = 3;
    m_mainFramePlacement.showCmd = 9;
    m_mainFramePlacement.ptMinPosition = {0, 0};
    m_mainFramePlacement.ptMaxPosition = {800, 600};
    m_mainFramePlacement.rcNormalPosition = {0, 0, 800, 600};
    m_bShowFilterBar = 0;
    m_strViewMode = u"Report";
    m_nThumbSize = 150;
    m_nCacheMaxSize = 800;
    m_nSlideShowDelayInMillisec = 2000;
    m_nPicturesViewCacheSize = 30;
    m_nPicturesViewCacheTailSize = 5;

    // Column sets.
    FillDefaultColumns(m_mapColumns);
    // Copied before the path column is made visible, so the change reaches the find dialog's list
    // alone and m_mapColumns keeps its default.
    m_mapFindDlgColumns = m_mapColumns;
    // Found files come from many folders: their list shows where each lies.
    if (auto path = m_mapFindDlgColumns.find(kPathColumnId); path != m_mapFindDlgColumns.end())
        path->second.m_bVisible = 1;
    // The id maps are derived from the column maps and have to be rebuilt whenever those are
    // replaced, as CopyFrom does too.
    ReportColumn::UpdateColId2StrIdMap(m_mapColumns, m_mapColId2StrId);
    ReportColumn::UpdateColId2StrIdMap(m_mapFindDlgColumns, m_mapFindDlgColId2StrId);
    m_vecColumnIds = GetDefaultColumnIds();

    m_mapUsageAnalytics.clear();
    m_mapComments.clear();
    m_mapTableColumnsWidth.clear();
}

// Brings numbers that may come from a file or another object into the ranges the program works
// with. The maximum cache size has only an upper bound, so 0 stays 0.
void CProgramOptions::ApplyClamps()
{
    m_nSearchSimilarPercent = std::clamp<uint64_t>(m_nSearchSimilarPercent, 1, 100);
    m_nCacheMaxSize = std::min<uint64_t>(m_nCacheMaxSize, 1000);
    m_nSlideShowDelayInMillisec = std::clamp<uint64_t>(m_nSlideShowDelayInMillisec, 1, 1000000);
    m_nPicturesViewCacheSize = std::clamp<uint64_t>(m_nPicturesViewCacheSize, 10, 1000);
    m_nPicturesViewCacheTailSize = std::clamp<uint64_t>(m_nPicturesViewCacheTailSize, 3, 1000);
    // Two tails must stay below the whole cache, or at most fill it. With size 10 and tail 8, 16
    // >= 10 cuts the tail to 5; the defaults 30 and 5 pass unchanged. The size is clamped to at
    // least 10 first, so the tail never drops to 0 here.
    if (m_nPicturesViewCacheTailSize * 2 >= m_nPicturesViewCacheSize)
        m_nPicturesViewCacheTailSize = m_nPicturesViewCacheSize / 2;
}

void CProgramOptions::CopyFrom(const CProgramOptions& other)
{
    // Must come first: with the same object on both sides, the moves below would empty the very
    // values to be copied, and the same lock would be asked for twice.
    if (&other == this)
        return;
    // What the copy leaves alone, put back after the whole copy.
    WString searchString = std::move(m_strSearchString);
    const int32_t searchInResults = m_bSearchInResults;
    WString contentFilter = std::move(m_strSearchStringContentFilter);
    WString fileName = std::move(m_strSearchStringFileName);
    TextMap searchHistory = std::move(m_mapSearchHistory);
    // Taken through the getter, which holds m_lock for the copy, and therefore before the
    // scoped_lock below takes the same lock.
    std::vector<WString> projHistory = GetProjectHistory();
    std::vector<WString> maskHistory = std::move(m_vecMaskHistory);
    SettingsComments comments = std::move(m_mapComments);
    TextMap tableWidths = std::move(m_mapTableColumnsWidth);
    const int32_t workerPriority = m_nWorkerPriority;
    WString fileManager = std::move(m_strFileManagerProgramPath);
    WString paint = std::move(m_strPaintProgramPath);
    std::vector<WString> drives = std::move(m_vecDrives);
    const int32_t fileNameRequest = m_bFileNameSearchRequest;

    {
        // Takes both locks without risk of deadlock, even when two threads copy the same two
        // objects in opposite directions.
        std::scoped_lock lock(m_lock, other.m_lock);
        // Assigns only the ProgramSettings part. It overwrites the members saved above, which is
        // why they are moved out first and put back afterwards; a new member that should survive a
        // copy needs both steps.
        static_cast<ProgramSettings&>(*this) = other;
        m_strSearchEncoding = other.m_strSearchEncoding;
        m_nMemoryCache = other.m_nMemoryCache;
        m_vecProjHistory = std::move(projHistory);
    }
    m_strSearchString = std::move(searchString);
    m_bSearchInResults = searchInResults;
    m_strSearchStringContentFilter = std::move(contentFilter);
    m_strSearchStringFileName = std::move(fileName);
    m_mapSearchHistory = std::move(searchHistory);
    m_vecMaskHistory = std::move(maskHistory);
    m_mapComments = std::move(comments);
    m_mapTableColumnsWidth = std::move(tableWidths);
    m_nWorkerPriority = workerPriority;
    m_strFileManagerProgramPath = std::move(fileManager);
    m_strPaintProgramPath = std::move(paint);
    m_vecDrives = std::move(drives);
    m_bFileNameSearchRequest = fileNameRequest;

    // The find dialog's columns follow the copied m_mapColumns, not the other object's dialog set.
    // Both id maps are rebuilt once the column maps are final.
    m_mapFindDlgColumns = m_mapColumns;
    ReportColumn::UpdateColId2StrIdMap(m_mapColumns, m_mapColId2StrId);
    ReportColumn::UpdateColId2StrIdMap(m_mapFindDlgColumns, m_mapFindDlgColId2StrId);
    // Last, because the copied numbers may lie outside the ranges.
    ApplyClamps();
}

WorkerSettingsSnapshot CProgramOptions::GetWorkerSnapshot() const
{
    // Both values are read under one lock, so they belong together; two separate getter calls
    // could have a CopyFrom between them and mix old with new.
    std::lock_guard lock(m_lock);
    return {m_strSearchEncoding, m_nMemoryCache};
}

WString CProgramOptions::GetSearchEncoding() const
{
    std::lock_guard lock(m_lock);
    return m_strSearchEncoding;
}

void CProgramOptions::SetSearchEncoding(const WString& encoding)
{
    std::lock_guard lock(m_lock);
    m_strSearchEncoding = encoding;
}

uint64_t CProgramOptions::GetMemoryCache() const
{
    std::lock_guard lock(m_lock);
    return m_nMemoryCache;
}

void CProgramOptions::SetMemoryCache(uint64_t bytes)
{
    std::lock_guard lock(m_lock);
    m_nMemoryCache = bytes;
}

std::vector<WString> CProgramOptions::GetProjectHistory() const
{
    std::lock_guard lock(m_lock);
    return m_vecProjHistory;
}

// Puts the project at `position`, 0 being the front, and removes any older entry that differs only
// in case, so the newest spelling stays. False only when nothing is left of the text after
// normalising.
bool CProgramOptions::AddProjectToHistory(const WString& project, size_t position)
{
    const WString text = NormalizeProject(project);
    if (text.empty())
        return false;
    std::lock_guard lock(m_lock);
    std::erase_if(m_vecProjHistory, [&](const WString& entry) { return EqualNoCase(entry, text); });
    // Clamped after the erase, which may have shortened the list: position 5 in a list of 3
    // appends at the end.
    const size_t at = std::min(position, m_vecProjHistory.size());
    m_vecProjHistory.insert(m_vecProjHistory.begin() + ptrdiff_t(at), text);
    // Adding an eleventh entry at the front drops the last one. A position of 10 or more does not
    // cut the list, since the cut would remove the entry just appended.
    if (m_vecProjHistory.size() > kHistoryLimit && position < kHistoryLimit)
        m_vecProjHistory.resize(kHistoryLimit);
    return true;
}

bool CProgramOptions::RemoveProjectFromHistory(const WString& project)
{
    const WString text = NormalizeProject(project);
    if (text.empty())
        return false;
    std::lock_guard lock(m_lock);
    std::erase_if(m_vecProjHistory, [&](const WString& entry) { return EqualNoCase(entry, text); });
    // True means that the text was usable, not that an entry was found; removing an unknown
    // project is no error.
    return true;
}

bool CProgramOptions::ResetProjectHistory(const WString& project)
{
    const WString text = NormalizeProject(project);
    if (text.empty())
        return false;
    std::lock_guard lock(m_lock);
    m_vecProjHistory.assign(1, text);
    return true;
}

bool CProgramOptions::AddMaskToHistory(const WString& mask)
{
    WString text = mask;
    TrimBlanks(text);
    if (text.empty())
        return false;
    // Unlike projects, masks are compared exactly, so "*.TXT" and "*.txt" are two entries. Erasing
    // before inserting moves a known mask to the front instead of doubling it.
    std::erase(m_vecMaskHistory, text);
    m_vecMaskHistory.insert(m_vecMaskHistory.begin(), text);
    if (m_vecMaskHistory.size() > kHistoryLimit)
        m_vecMaskHistory.resize(kHistoryLimit);
    return true;
}

// Joins the two parts with ":/": "name" and "abc" give "name:/abc". An empty text leaves the
// filter part alone, without the separator.
void CProgramOptions::SetSearchString(const WString& filterPart, const WString& text)
{
    if (text.empty())
        m_strSearchString = filterPart;
    else
        m_strSearchString = filterPart + u":/" + text;
}

void CProgramOptions::GetSimilarLengthDelta(int32_t& delta, uint64_t length)
{
    // Below the minimum length `delta` is left as it was, so the caller has to give it a value
    // beforehand.
    if (length < m_nSearchSimilarLength)
        return;
    // Clamped again at the point of use, as the member may have been set since ApplyClamps ran:
    // above 100 the unsigned subtraction below would wrap to a huge number.
    m_nSearchSimilarPercent = std::clamp<uint64_t>(m_nSearchSimilarPercent, 1, 100);
    // At 90 percent a length of 1000 allows 100 either way of similarity arithmetic (1000 * 10 /
    // 100); 55 gives 5, as the division rounds down.
    delta = int32_t(uint32_t(length * (100 - m_nSearchSimilarPercent) / 100));
}

void CProgramOptions::SetViewerPosition(const WString& path, const ViewPosition& position)
{
    m_mapViewerPositions[NormalizeViewerPath(path)] = position;
    if (m_mapViewerPositions.size() <= kViewerPositionLimit)
        return;
    std::vector<int32_t> stamps;
    stamps.reserve(m_mapViewerPositions.size());
    for (const auto& [name, stored] : m_mapViewerPositions)
        stamps.push_back(stored.stamp);
    std::sort(stamps.begin(), stamps.end());
    // With 513 entries this is the sorted stamp at index 257, so the 257 lower ones go and 256
    // stay. Entries that share the threshold's stamp all stay, so more than 256 can remain. The
    // entry just stored has no special protection: with an old stamp it goes too.
    const int32_t threshold = stamps[stamps.size() - kViewerPositionsKept];
    std::erase_if(m_mapViewerPositions,
                  [threshold](const auto& entry) { return entry.second.stamp < threshold; });
}

void CProgramOptions::GetViewerPosition(const WString& path, ViewPosition& position) const
{
    // Reset first, so that an unknown path gives the default position and not what the caller's
    // variable held before.
    position = ViewPosition();
    const auto it = m_mapViewerPositions.find(NormalizeViewerPath(path));
    if (it != m_mapViewerPositions.end())
        position = it->second;
}

// Fills the list up to and including `index` with the "empty" text, so that m_vecHotPaths[index]
// may be used afterwards: index 3 on an empty list makes four slots. Existing entries are not
// touched.
void CProgramOptions::EnsureHotPathSlots(size_t index)
{
    while (m_vecHotPaths.size() < index + 1)
        m_vecHotPaths.push_back(CAppStringTable::GetInstance().GetString(909, u"IDS_EMPTY_HP"));
}

// Not const, because asking for a slot past the end creates it. An unused slot answers the
// placeholder text, not an empty string, so callers test the result with IsEmptyHotPath. Only the
// returned copy is trimmed.
WString CProgramOptions::GetHotPath(size_t index)
{
    EnsureHotPathSlots(index);
    WString path = m_vecHotPaths[index];
    TrimBlanks(path);
    return path;
}

void CProgramOptions::AddDefaultDocuments()
{
    DocumentToLoad document;
    // The vectors run in parallel: entry 0 of each belongs to the first panel and entry 1 to the
    // second. A vector added here needs one entry for each pass, or the indexes no longer match.
    for (int panel = 0; panel < 2; ++panel)
    {
        document.m_vecFolders.push_back(u"/");
        document.m_vecMapColumns.push_back(m_mapColumns);
        document.m_vecMapColId2StrId.push_back(m_mapColId2StrId);
        document.m_vecInfoWndHeight.push_back(50);
        document.m_vecInfoWndVisibility.push_back(std::vector<bool>(6, true));
        document.m_vecViewMode.push_back(u"Report");
        document.m_vecThumbSize.push_back(150);
        document.m_vecTabPermanentName.push_back(false);
        document.m_vecTabName.push_back(u"/");
        document.m_vecTabPath.push_back(u"/");
    }
    document.m_vecInitialLeftSplit.assign(1, 50.0);
    document.m_nTabsNextPart = 1;
    document.m_bSelected = true;
    m_vecDocuments2Load.push_back(std::move(document));
}

// "def.prj" becomes a path in the settings folder with nameOnly 1; "./def.prj" has a slash and
// stays, with nameOnly 0. Call it once for each value: a second call finds the slash added by the
// first and clears the flag.
void ResolveProjectPath(WString& path, uint8_t& nameOnly)
{
    if (path.find(u'/') == WString::npos)
    {
        path = GetSettingsFolder() + u"/" + path;
        nameOnly = 1;
    }
    else
        nameOnly = 0;
}

// A slot counts as empty with no text or with the placeholder that EnsureHotPathSlots writes.
// Blanks are not trimmed here, as GetHotPath has done that already.
bool IsEmptyHotPath(const WString& text)
{
    return text.empty() ||
           EqualNoCase(text, CAppStringTable::GetInstance().GetString(909, u"IDS_EMPTY_HP"));
}

bool AskAssignHotPath(CProgramOptions& options, size_t index, const WString& path)
{
    WString question =
        CAppStringTable::GetInstance().GetString(910, u"IDS_HOT_PATH_ASSIGN_QUESTION");
    // The question names the key the user presses: hot path 0 is Ctrl+Alt+1
    // and the tenth is Ctrl+Alt+0.
    ReplaceAll(question, u"%s", UInt64ToStr(index < 10 ? (index + 1) % 10 : index + 1));
    // The number is filled in before the path is joined on, so a "%s" within the path itself is
    // shown as it stands.
    ErrorPromptRequest request;
    request.text = path + u"\n\n" + question;
    request.caption = u"Varkel";
    request.type = MB_YESNO | MB_ICONQUESTION;
    // Any answer but Yes leaves the list as it was, not even lengthened; the slot is created only
    // after the question.
    if (GetErrorPrompt().Ask(request) != IDYES)
        return false;
    options.EnsureHotPathSlots(index);
    options.m_vecHotPaths[index] = path;
    return true;
}

bool AskAssignHotPath(size_t index, const WString& path)
{
    return AskAssignHotPath(CProgramOptions::GetInstance(), index, path);
}

// Stored 0 to 7 are the theme numbers themselves, and 8 stands for 10. Anything else, negative
// numbers included, falls back to 3.
int32_t ToPaintTheme(int32_t stored)
{
    if (stored >= 0 && stored <= 7)
        return stored;
    return stored == 8 ? 10 : 3;
}

int32_t ToDockingPaneTheme(int32_t stored)
{
    if (stored >= 0 && stored <= 12)
        return stored;
    if (stored == 13)
        return 21;
    // The stored numbers put the kit's 21 in at 13, so those after it are one too high: stored 14
    // is the kit's 13, and 19 is its 18.
    if (stored >= 14 && stored <= 19)
        return stored - 1;
    return 3;
}

int32_t FromDockingPaneTheme(int32_t kit)
{
    if (kit >= 1 && kit <= 12)
        return kit;
    if (kit >= 13 && kit <= 18)
        return kit + 1;
    return kit == 21 ? 13 : 3;
}
