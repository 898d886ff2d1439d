// The search box and the project box of the command bars: the search
// history with each text's document, and the search scopes chosen, typed,
// remembered and walked.
#include "mainframe/frame/MainFrame.h"

#include "app/core/AppStringTable.h"
#include "app/core/ConsoleStartFolder.h"
#include "app/core/ProgramOptions.h"
#include "app/core/SearchProject.h"
#include "app/ui/PaneViewInterfaces.h"
#include "app/ui/VarkelDocManager.h"
#include "base/FilePaths.h"
#include "base/FileQueries.h"
#include "base/FolderText.h"
#include "base/FtpUrl.h"
#include "base/PathNames.h"
#include "base/Strings.h"
#include "kestrin/filters/FilterNone.h"
#include "kestrin/filters/FiltersManager.h"
#include "platform/CommandIds.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/UiHelpers.h"
#include "platform/ui/View.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/FileDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>

namespace
{
// Limits the rows of the search box, the clear command included. The history map itself is not cut
// by it.
constexpr int kMaxComboEntries = 50;

// When set, this function answers in place of the file dialog; null means that the dialog is
// shown.
WString (*g_openFileChooser)(const WString& filter) = nullptr;

WString StringOf(UINT id, const WChar* key)
{
    return CAppStringTable::GetInstance().GetString(id, key);
}

WString Trimmed(WString text)
{
    Trim(text);
    return text;
}

// A null filter gives an empty name.
WString FilterName(FilterI* filter)
{
    WString name;
    if (filter)
        filter->GetName(name);
    return name;
}

// Trailing separators go, except for the root itself.
WString WithoutTrailingSlashes(WString path)
{
    // Has to be noted before trimming, since a path made only of separators is empty afterwards.
    // "/data/" becomes "/data", while "///" becomes empty and is turned back into "/".
    const bool rooted = !path.empty() && (path[0] == u'/' || path[0] == u'\\');
    TrimTrailingSlashes(path);
    if (path.empty() && rooted)
        path = u"/";
    return path;
}

bool IsValidSingleScope(WString entry)
{
    // Drops one closing colon, so "host:" is tested as "host". The length check keeps a
    // two-character entry such as "C:" whole.
    if (entry.size() > 2 && entry.back() == u':')
        entry.pop_back();
    entry = WithoutTrailingSlashes(entry);
    // Addresses first: asking a server whether a share exists would hold
    // the window up for as long as the network takes.
    return IsNetworkPath(entry) || entry.starts_with(u"ftp://") || entry.starts_with(u"smb://") ||
           PathExists(entry);
}

// Returns an empty string when the user cancels or nothing is selected.
WString ChooseOpenFile(const WString& filter)
{
    if (g_openFileChooser)
        return g_openFileChooser(filter);
    CWnd* main = AfxGetMainWnd();
    CFileDialog dialog(main ? main->GetWidget() : nullptr);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(ToQtNameFilters(filter).split(QStringLiteral(";;")));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front().toStdU16String();
}
} // namespace

void CMainFrame::SetOpenFileChooser(WString (*chooser)(const WString& filter))
{
    g_openFileChooser = chooser;
}

// ------------------------------------------------------------ search box

bool CMainFrame::SetCurrentSearchText(const WString& text)
{
    CProgramOptions& options = CProgramOptions::GetInstance();
    // The result tells whether the stored search changed, not whether the text was accepted.
    if (options.m_strSearchString == text)
        return false;
    options.m_strSearchString = text;
    return true;
}

// Brings a search into the history and selects it in the box. A new text goes to the top; a known
// one keeps its stored document unless bReplace is set. It returns false only when either text is
// empty, and it works on the history even without a box.
bool CMainFrame::ShowSearchText(const WString& search, const WString& document, bool bReplace)
{
    if (search.empty() || document.empty())
        return false;
    CProgramOptions& options = CProgramOptions::GetInstance();
    СXTComboBoxExError* combo = m_wndSearchCombo;
    auto found = options.m_mapSearchHistory.find(search);
    const QString text = QString::fromStdU16String(search);
    if (found == options.m_mapSearchHistory.end())
    {
        if (combo)
        {
            // The last row is the clear command, so the row above it is dropped. With 50 rows, row
            // 48 goes, 49 remain, and the insertion below brings the box back to 50.
            while (combo->count() >= kMaxComboEntries)
                combo->removeItem(combo->count() - 2);
            combo->insertItem(0, text);
            combo->setCurrentIndex(0);
        }
        m_nSearchHistoryIndex = 0;
        options.m_mapSearchHistory[search] = document;
        return true;
    }
    if (bReplace)
        found->second = document;
    if (!combo)
        return true;
    int index = -1;
    // The search starts one row above the remembered one, which finds the nearby copy first if a
    // text occurs twice. A remembered 7 starts at row 6, and -1 starts at row 0.
    for (int i = std::max(0, m_nSearchHistoryIndex - 1); i < combo->count() && index < 0; ++i)
        if (combo->itemText(i) == text)
            index = i;
    // Rows above the starting point were not looked at, so the whole box is searched now. If the
    // text has no row at all, the index stays -1 and nothing is selected.
    if (index < 0)
        index = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    m_nSearchHistoryIndex = index;
    combo->setCurrentIndex(index);
    return true;
}

// Turns the box's text and the mode in m_nUseDocumentPane into the stored search, its history
// entry and the filter mode. The mode serves for one call and each exit leaves it at 0.
void CMainFrame::ApplySearchBarText()
{
    const int mode = m_nUseDocumentPane;
    CProgramOptions& options = CProgramOptions::GetInstance();
    WString search =
        m_wndSearchCombo ? Trimmed(m_wndSearchCombo->currentText().toStdU16String()) : WString();
    if (search.empty() && mode == 0)
        return;
    WString document = search;
    // Modes 0 and 4 leave the document already stored for a known search; the others overwrite it.
    const bool replace = mode != 0 && mode != 4;
    if (mode == 2)
    {
        CView* view = GetDocumentPaneViewer();
        if (auto* viewer = dynamic_cast<IDocumentFileViewer*>(view))
        {
            // Mode 2 searches with the text of the Document pane and falls back to the box's text
            // when the pane has none.
            document = Trimmed(viewer->GetDocumentText());
            if (document.empty())
                document = search;
        }
    }
    if (document.empty())
    {
        // Only mode 3 can go on without a document, because it takes its text from the stored file
        // name further down.
        if (mode != 3)
        {
            m_nUseDocumentPane = 0;
            return;
        }
    }
    // With an empty box the document text also serves as the search, so the history gets a key.
    if (search.empty())
        search = document;
    FiltersManager* filters = FiltersManager::ConstructSingleton();
    // The default is set first; modes 3 and 4 may replace it below when the chosen content filter
    // bears the name of one of the two special filters.
    filters->m_nMode = FiltersManager::ModeByExtension;
    options.m_bFileNameSearchRequest = 0;
    if (mode == 3 || mode == 4)
    {
        const WString& chosen = options.m_strSearchStringContentFilter;
        if (0 == CompareNoCase(chosen, FilterName(GetFilterNone())))
            filters->m_nMode = FiltersManager::ModeNone;
        else if (0 == CompareNoCase(chosen, FilterName(GetFilterBits())))
            filters->m_nMode = FiltersManager::ModeBytes;
        if (mode == 3)
        {
            document = Trimmed(options.m_strSearchStringFileName);
            // Without a file name the search text is still stored, but no history entry is made
            // and the filter mode ends as ModeNone.
            if (document.empty())
            {
                filters->m_nMode = FiltersManager::ModeNone;
                SetCurrentSearchText(search);
                m_nUseDocumentPane = 0;
                return;
            }
            // The file name becomes both the history key and its document, and the flag marks the
            // request as one by file name.
            search = document;
            options.m_bFileNameSearchRequest = 1;
        }
    }
    ShowSearchText(search, document, replace);
    if (document.empty())
        filters->m_nMode = FiltersManager::ModeNone;
    SetCurrentSearchText(search);
    m_nUseDocumentPane = 0;
}

CView* CMainFrame::GetSearchBarTarget()
{
    // A pane's view (the find pane's own, the viewer of the Document pane)
    // searches no folder: the active window's view is the one.
    CMDIChildWnd* child = MDIGetActive();
    CView* view = child ? child->GetActiveView() : nullptr;
    auto* target = dynamic_cast<IFindTarget*>(view);
    // The view must be a find target, must not search text itself and must have a results
    // document. With no active child window the cast yields null, and so does the function.
    return target && !target->FindsTextItself() && target->GetFindResultsDocument() ? view
                                                                                     : nullptr;
}

void CMainFrame::RunSearchBarSearch(const WString& text, CView* pPanel)
{
    // Nothing else gives the search box's text to a search: its Enter
    // alone shows the find pane. Here the text is kept in the history, as
    // a search taken from the box is (ApplySearchBarText), and the file
    // search of the find pane runs with it, as 1161 runs it for a viewer.
    if (text.empty())
        return;
    // Passing false keeps a document that an earlier search stored under the same text.
    ShowSearchText(text, text, false);
    IFindDialogControl* dialog = GetFindDialogControl();
    if (!dialog)
        return;
    dialog->SetFindText(text);
    if (!pPanel || !pPanel->GetSafeHwnd())
        return;
    // TakeTargetLocation has no argument, so the target window must be set before it, and both
    // must come before OnFind.
    dialog->SetTargetWindow(pPanel->m_hWnd);
    dialog->TakeTargetLocation();
    if (auto* find = dynamic_cast<IFindFileDialog*>(dialog))
        find->OnFind();
}

void CMainFrame::OnSearchComboSelChange()
{

    СXTComboBoxExError* combo = m_wndSearchCombo;
    if (!combo)
        return;
    const int selected = combo->currentIndex();
    // Copying the row into the edit field lets the code below read one place, whether the text was
    // picked or typed.
    if (selected >= 0)
        combo->setEditText(combo->itemText(selected));
    const WString text = Trimmed(combo->currentText().toStdU16String());
    if (text.empty())
        return;
    // The clear command is recognised by its text. It empties the box, the history map and the
    // stored search, and then stands alone in the box with nothing selected.
    if (text == StringOf(166, u"IDS_CLEARSEARCHHISTORY"))
    {
        m_nSearchHistoryIndex = -1;
        combo->clear();
        combo->addItem(QString::fromStdU16String(text));
        combo->setCurrentIndex(-1);
        combo->setEditText(QString());
        CProgramOptions::GetInstance().m_mapSearchHistory.clear();
        SetCurrentSearchText(u"");
        return;
    }
    // Set before ShowSearchText, which begins looking for the row near this index.
    m_nSearchHistoryIndex = selected;
    ShowSearchText(text, text, true);
    SetCurrentSearchText(text);
}

void CMainFrame::OnFindSimilarToFile()
{
    const WString path = ChooseOpenFile(StringOf(165, u"IDS_ALLFILESMASK"));
    if (path.empty())
        return;
    const WString link = u"\"file://" + path + u"\"";
    ShowSearchText(link, link, true);
}

void CMainFrame::OnUpdateNoJob(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(!IsJobRunning());
}

void CMainFrame::OnSearchInResults()
{
    int32_t& flag = CProgramOptions::GetInstance().m_bSearchInResults;
    // Any nonzero value counts as on and goes to 0, so the flag holds just 0 or 1 after the first
    // toggle.
    flag = flag ? 0 : 1;
}

void CMainFrame::OnUpdateSearchInResults(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(true);
    pCmdUI->SetCheck(CProgramOptions::GetInstance().m_bSearchInResults ? 1 : 0);
}

// ----------------------------------------------------------- project box

bool CMainFrame::SetProjectFromText(const WString& shown, int nIndex)
{
    // The bar shows addresses without their passwords: a typed one is
    // remembered, and one the bar showed gets it back.
    const WString text = RecallUrlPasswords(shown);
    // Cleared at the start and set again only when the address is refused below. The return value
    // is true on every path, so this flag is what tells a refused text apart.
    m_bProjectTextPending = 0;
    SearchProject& project = GetSearchProject();
    // An existing .prj file is loaded as a project instead of being taken as a place to search,
    // unless the path points inside a file.
    if (!IsPathInsideFile(text) && 0 == CompareNoCase(GetFileExtension(text), u"prj") &&
        PathExists(text))
    {
        {
            // The lock covers only the change of path and is released before LoadProject runs.
            std::lock_guard lock(project.GetLock());
            project.SetPath(text);
        }
        LoadProject(text, nIndex);
        return true;
    }
    WString list = text;
    NormalizeFolderList(list);
    if (list.empty())
        return true;
    // A list with a semicolon and a path inside a file are accepted without looking at the disk;
    // only a single entry goes through IsValidSingleScope.
    const bool valid =
        list.find(u';') != WString::npos || IsPathInsideFile(text) || IsValidSingleScope(list);
    if (m_wndProjectCombo)
        m_wndProjectCombo->setCurrentIndex(-1);
    if (valid)
    {
        WString sources;
        {
            std::lock_guard lock(project.GetLock());
            project.SetSingleSource(list);
            // Read back under the same lock, so the history gets exactly the sources that this
            // call has just set, in the project's own form.
            sources = project.GetSourcesString();
        }
        // A negative index, as a box without a selection reports it, becomes the top place.
        const int index = std::max(0, nIndex);
        CProgramOptions::GetInstance().AddProjectToHistory(sources, size_t(index));
        FillPathHistoryCombo(index);
        return true;
    }
    m_bProjectTextPending = 1;
    // The refused address goes back into the box for correction. Both the box and the message show
    // it without its password, and the project keeps its former sources.
    const WString shownList = StripUrlPassword(list);
    if (m_wndProjectCombo)
        m_wndProjectCombo->setEditText(QString::fromStdU16String(shownList));
    WString message = StringOf(1007, u"IDS_ADDRESS_ERROR");
    ReplaceAll(message, u"%s", shownList);
    AfxMessageBox(message, MB_OK | MB_ICONERROR);
    return true;
}

// Makes a folder the project's only source and shows it in the bar. The folder is not checked and
// nothing is added to the history, unlike in SetProjectFromText.
void CMainFrame::ShowFolderAsProject(const WString& folder)
{
    СXTComboBoxExError* combo = m_wndProjectCombo;
    if (!combo)
        return;
    // The project keeps the password the panel connected with; the bar
    // shows the address without it (and can give it back, RecallUrlPasswords).
    RecallUrlPasswords(folder);
    const QString shown = QString::fromStdU16String(StripUrlPassword(folder));
    combo->setEditText(shown);
    {
        SearchProject& project = GetSearchProject();
        std::lock_guard lock(project.GetLock());
        project.SetSingleSource(folder);
    }
    // Both sides are compared without trailing separators, so "/data/" finds the row "/data".
    const WString wanted = WithoutTrailingSlashes(Trimmed(shown.toStdU16String()));
    for (int i = 0; i < combo->count(); ++i)
        if (WithoutTrailingSlashes(Trimmed(combo->itemText(i).toStdU16String())) == wanted)
        {
            combo->setCurrentIndex(i);
            // Selecting the row writes the row's own text into the edit field, so the address is
            // put back as it was given.
            combo->setEditText(shown);
            break;
        }
    // A console opened later starts where the panel is.
    SetConsoleStartFolder(folder);
    if (auto* console = dynamic_cast<IConsoleFolderView*>(GetConsolePaneView()))
        console->SetConsoleDirectory(folder);
}

// Fills the project box and, when the project has no sources and its own file heads the history,
// takes the next different entry as its scope.
void CMainFrame::ShowLastScope()
{
    WString projectPath;
    bool empty = false;
    {
        SearchProject& project = GetSearchProject();
        std::lock_guard lock(project.GetLock());
        projectPath = project.GetPath();
        empty = project.GetSourcesString().empty();
    }
    const std::vector<WString> history = CProgramOptions::GetInstance().GetProjectHistory();
    int index = 0;
    // For a project "/p/a.prj" and the history "/p/a.prj", "/p/a.prj", "/data", the loop passes
    // the repeated path and stops at index 2.
    if (empty && !history.empty() && 0 == CompareNoCase(history.front(), projectPath))
        for (size_t i = 1; i < history.size(); ++i)
            if (0 != CompareNoCase(history[i], projectPath) &&
                history[i] != StringOf(256, u"IDS_CLEARHISTORY"))
            {
                index = int(i);
                break;
            }
    FillPathHistoryCombo(index);
    // Index 0 means that no substitute was needed or found, so the project is left as it is.
    if (index == 0)
        return;
    SearchProject& project = GetSearchProject();
    std::lock_guard lock(project.GetLock());
    project.SetSingleSource(history[size_t(index)]);
}

void CMainFrame::OnProjectComboSelChange()
{
    СXTComboBoxExError* combo = m_wndProjectCombo;
    if (!combo)
        return;
    CWaitCursor wait;
    m_bProjectTextPending = 0;
    const int selected = combo->currentIndex();
    if (selected >= 0)
        combo->setEditText(combo->itemText(selected));
    const WString text = Trimmed(combo->currentText().toStdU16String());
    if (text.empty())
        return;
    if (text == StringOf(256, u"IDS_CLEARHISTORY"))
    {
        // The current sources are copied under the lock and handed to the reset, and afterwards
        // they are shown again, since refilling the box replaces its text.
        WString sources;
        {
            SearchProject& project = GetSearchProject();
            std::lock_guard lock(project.GetLock());
            sources = project.GetSourcesString();
        }
        CProgramOptions::GetInstance().ResetProjectHistory(sources);
        FillPathHistoryCombo(0);
        combo->setEditText(QString::fromStdU16String(StripUrlPassword(sources)));
        return;
    }
    SetProjectFromText(text, 0);
    if (auto* doc = dynamic_cast<IResultsFoldersDocument*>(GetActiveResultsDocument()))
        doc->SetFlatMode(false);
    // Sent, not posted: the refresh is over before the console is brought to the new folder. Flat
    // mode is switched off ahead of it.
    SendMessage(WM_COMMAND, MAKEWPARAM(WORD(ID_VIEW_REFRESH_FROM_PROJECT), 0), 0);
    SyncConsoleFolder();
}

void CMainFrame::ProjectHistoryForward()
{
    СXTComboBoxExError* combo = m_wndProjectCombo;
    if (!combo)
        return;
    const int current = combo->currentIndex();
    // The last row is the clear command, so count - 2 is the last real entry. With 4 rows, walking
    // stops at row 2.
    if (current >= combo->count() - 2)
        return;
    combo->setCurrentIndex(current + 1);
    // The row's own index is passed along, so the entry is handed to the history at the place
    // walked to and not at the top.
    SetProjectFromText(combo->itemText(current + 1).toStdU16String(), current + 1);
    FillPathHistoryCombo(current + 1);
}

void CMainFrame::ProjectHistoryBack()
{
    СXTComboBoxExError* combo = m_wndProjectCombo;
    if (!combo)
        return;
    const int current = combo->currentIndex();
    // Stops at the top row and also when nothing is selected, which is -1.
    if (current < 1)
        return;
    combo->setCurrentIndex(current - 1);
    SetProjectFromText(combo->itemText(current - 1).toStdU16String(), current - 1);
    FillPathHistoryCombo(current - 1);
}

void CMainFrame::ProjectUpOneLevel()
{
    if (!m_wndProjectCombo)
        return;
    const WString text = Trimmed(m_wndProjectCombo->currentText().toStdU16String());
    // "/data/sub" -> "/data"; "/data" and "/data/" -> "/"; "/" stays.
    const WString current = WithoutTrailingSlashes(text);
    if (current.empty())
        return;
    // The root is its own parent. A relative name without a folder part gives an empty parent, and
    // the function then leaves the project alone.
    WString parent = current == u"/" ? current : WithoutTrailingSlashes(GetPathFolder(current));
    if (parent.empty() && !current.empty() && current[0] == u'/')
        parent = u"/";
    if (parent.empty())
        return;
    SetProjectFromText(parent, 0);
    FillPathHistoryCombo(0);
}

void CMainFrame::OnUpdateForward(CCmdUI* pCmdUI)
{
    const QComboBox* combo = m_wndProjectCombo;
    // The same bound as in ProjectHistoryForward; the two must change together, or the button
    // would be enabled for a step that does nothing.
    pCmdUI->Enable(combo && combo->currentIndex() < combo->count() - 2);
}

void CMainFrame::OnUpdateBack(CCmdUI* pCmdUI)
{
    const QComboBox* combo = m_wndProjectCombo;
    pCmdUI->Enable(combo && combo->currentIndex() > 0);
}
