#include "jobs/find/ui/FindFileDlg.h"

#include "jobs/find/ReplaceStep.h"
#include "jobs/find/ui/ReplaceAllRun.h"
#include "jobs/find/ui/ReplaceStepViewer.h"

#include "app/core/AppStringTable.h"
#include "app/core/ProgramOptions.h"
#include "app/core/SearchProject.h"
#include "app/core/SettingsRecords.h"
#include "app/ui/ProjectSettingsRun.h"
#include "app/ui/SetupDialogs.h"
#include "app/ui/VarkelDocManager.h"
#include "base/FtpUrl.h"
#include "base/LogManager.h"
#include "base/Strings.h"
#include "filemanager/controls/ComboEditing.h"
#include "filemanager/controls/XTPErrComboBox.h"
#include "filemanager/lists/ui/ColumnFilterPrompt.h"
#include "filemanager/lists/ui/HeaderCtrlVrk.h"
#include "filemanager/shell/list/ListCtrl4Shell.h"
#include "jobs/core/JobWindows.h"
#include "jobs/core/ThreadsManager.h"
#include "jobs/find/ContentSelect.h"
#include "jobs/find/FindColumns.h"
#include "jobs/find/FindFileLogic.h"
#include "jobs/find/FindFileStyles.h"
#include "jobs/find/ui/ColumnFilterDlg.h"
#include "jobs/find/ui/ContentSelectButtons.h"
#include "jobs/model/DataDisplay4Shell.h"
#include "jobs/model/ResultTexts.h"
#include "jobs/setup/ui/DefineMask.h"
#include "jobs/ui/DocSearchResults.h"
#include "jobs/ui/PanelInterfaces.h"
#include "jobs/ui/SavePathsDialog.h"
#include "kestrin/filters/FiltersManager.h"
#include "kestrin/results/FoundRows.h"
#include "kestrin/results/ResultStructure.h"
#include "mainframe/ui/UiText.h"
#include "platform/CommandIds.h"
#include "mainframe/config/IndexProgressMonitor.h"
#include "mainframe/ui/ExtentionIconManager.h"
#include "platform/ui/DesktopOpen.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/ProgressAdapters.h"
#include "platform/ui/View.h"
#include "platform/ui/WinApp.h"
#include "viewers/ui/ViewVarkelViewer.h"
#include "platform/ui/PathCompletion.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

using namespace findfile;

IMPLEMENT_DYNCREATE(CFindFileDlg, CDialog)

namespace
{
constexpr WChar kAssertSource[] = u"FindFileDlg";
constexpr UINT kNotifyActiveView = 1154;
constexpr UINT kNotifyHidePane = 1159;
constexpr UINT kNotifyShowFolder = 1127;
constexpr UINT kNotifyRefreshProject = 1126;
constexpr UINT kFindPaneId = 288;
constexpr UINT kShowAsTextCommand = 109;
constexpr UINT kGetDisplayStructure = 1224;
constexpr UINT kSaveColumns = 1225;
constexpr UINT kAddressErrorString = 1007;

WString StringById(uint32_t id, const WString& key, const WString& fallback)
{
    const WString text = CAppStringTable::GetInstance().GetString(id, key);
    return text.empty() ? fallback : text;
}

WString ClearSearchHistoryText()
{
    return StringById(166, u"IDS_CLEARSEARCHHISTORY", u"... Clear search history ...");
}

WString ClearHistoryText()
{
    return StringById(256, u"IDS_CLEARHISTORY", u"Clear history...");
}

QIcon ShellIcon(const WString& path)
{
    const int index = GetFileIconIndex(path);
    if (index < 0)
        return QIcon();
    auto images = ExtentionIconManager::GetInstance().GetImageManager();
    return images ? images->GetIcon(index) : QIcon();
}

void SetObjectId(QWidget* widget, int id)
{
    widget->setObjectName(QString::number(id));
}

bool DefaultOpenWithDesktop(const WString& path)
{
    return OpenWithDesktop(path);
}
} // namespace

std::function<bool(const WString&)> CFindFileDlg::s_openWithDesktop;
std::function<bool(const WString&, const WString&)> CFindFileDlg::s_startProgram;
std::function<bool(QWidget*, WString&)> CFindFileDlg::s_columnFilterDialog;
std::function<WString(QWidget*)> CFindFileDlg::s_askSavePathsFile;

CFindFileDlg::CFindFileDlg()
{
    setObjectName(QStringLiteral("CFindFileDlg"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    BuildControls();
    TranslateTexts();
    FillTypesCombo();
    FillFindCombo();
    FillLookInCombo();

    // The data model over the find dialog's own column set; the parent row
    // keeps its place.
    CProgramOptions& options = CProgramOptions::GetInstance();
    m_pModel = new CDataDisplay4Shell(options.m_mapFindDlgColumns, options.m_mapFindDlgColId2StrId);
    m_pModel->m_nHeadRows = 1;
    m_pModel->LoadColumnTitles(GetAppString);
    m_pList->OnCreateList();
    m_pList->ApplyProgramOptions(options);
    m_pList->ShowFilterBar(false);
    OnDetailsView();
    BuildColumns();
    m_pList->SetShellModel(m_pModel, true);
    m_pFilterRunner = std::make_unique<CColumnFilterRunner>(
        static_cast<CColumnFilterRunner::IHost&>(*this), m_hWnd,
        &IndexProgressMonitor::GetInstance());
    m_pFilterRunner->SetModel(m_pModel);
    m_pFoundTimer = new QTimer(this);
    m_pFoundTimer->setInterval(50);
    connect(m_pFoundTimer, &QTimer::timeout, this, [this] { TakeFoundRows(); });
    SetSearching(false);
    m_pTypes->setFocus();

    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget* old, QWidget* now)
            {
                // Focus coming into the dialog from outside: the window the
                // user worked in last becomes the target.
                if (now && isAncestorOf(now) && !(old && (old == this || isAncestorOf(old))))
                {
                    RaiseKeyFilter();
                    TrackTarget();
                }
            });
}

CFindFileDlg::~CFindFileDlg()
{
    qApp->removeEventFilter(this);
    // A running replace ends after its current file, before the window goes.
    StopReplaceInFiles(m_pReplaceRun);
    if (m_pProgressListener)
        IndexProgressMonitor::GetInstance().RemoveListener(m_pProgressListener.get());
    StoreColumns();
    CThreadsManager& jobs = CThreadsManager::GetInstance();
    if (m_hWnd)
        jobs.RemoveListener(m_hWnd);
    // The registry stops a running job of this publisher and forgets it.
    jobs.ForgetPublisher(this);
    // The filter job and a paths save end before the rows they read.
    EndSavePaths(true);
    if (m_pFilterRunner)
        m_pFilterRunner->StopFilterThread(false);
    m_pFilterRunner.reset();
    if (m_hWnd)
        jobs.SetWindowWorking(m_hWnd, false);
    ReleaseHandle();
    if (m_pList)
        m_pList->SetShellModel(nullptr, true);
    delete m_pList;
    m_pList = nullptr;
    delete m_pModel;
    m_pModel = nullptr;
}

bool CFindFileDlg::Create(CWnd* pParentWnd, UINT nID, CCreateContext* pContext)
{
    if (!CDialog::Create(pParentWnd, nID, pContext))
        return false;
    SetTimer(kFilterTimerId, kFilterTimerPeriod);
    SetTimer(kFirstLayoutTimerId, 1);
    SetWindowText(W(Text(u"IDD_FIND_FILE", u"Find")));
    // Focus that leaves the dialog keeps the record of where it was in it.
    QObject::connect(qApp, &QApplication::focusChanged, this,
                     [this](QWidget*, QWidget* now)
                     {
                         // The list and its buttons (Go to, View, Panel)
                         // are where the user works with the results.
                         if (now && isAncestorOf(now))
                             m_bResultsFocused = m_pResults && m_pResults->isAncestorOf(now);
                     });
    // A dialog of its own keeps its place between runs; the pane's does not.
    if (!IsEmbedded())
        SetPlacementKey(u"IDD_FIND_FILE");
    return true;
}

bool CFindFileDlg::IsEmbedded() const
{
    return parentWidget() != nullptr && !isWindow();
}

// ------------------------------------------------------------ controls

void CFindFileDlg::BuildControls()
{
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(6, 6, 6, 6);
    m_pTopLayout = top;
    BuildStyleBar();
    top->addWidget(m_pStyleBar);

    auto makeCombo = [this](int id, int menu)
    {
        auto* combo = new XTPErrComboBox(this);
        SetObjectId(combo, id);
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        combo->m_bForwardKeys = 1;
        combo->m_nForwardCommand = IDC_FIND;
        combo->m_nContextMenu = menu;
        return combo;
    };
    auto makeLabel = [this](int id)
    {
        auto* label = new QLabel(this);
        if (id)
            SetObjectId(label, id);
        return label;
    };

    // Types.
    m_pTypesLabel = makeLabel(1014);
    top->addWidget(m_pTypesLabel);
    auto* typesRow = new QHBoxLayout;
    m_pTypes = makeCombo(IDC_TYPES, 2);
    m_pMaskSettings = new QToolButton(this);
    SetObjectId(m_pMaskSettings, IDC_MASK_SETTINGS);
    m_pMaskSettings->setText(QStringLiteral("..."));
    typesRow->addWidget(m_pTypes);
    typesRow->addWidget(m_pMaskSettings);
    top->addLayout(typesRow);

    // Find what.
    m_pFindLabel = makeLabel(1016);
    top->addWidget(m_pFindLabel);
    auto* findRow = new QHBoxLayout;
    m_pFind = makeCombo(IDC_FIND_TEXT, 0);
    m_pFindPieces = new CExpressionSelectButton(this);
    SetObjectId(m_pFindPieces, IDC_FIND_PIECES);
    m_pFindPieces->SetTarget(this, kPopupWildcards, IDC_FIND_TEXT);
    m_pFindPieces->setMouseTracking(true);
    findRow->addWidget(m_pFind);
    findRow->addWidget(m_pFindPieces);
    top->addLayout(findRow);

    // The replace row belongs to the replace styles; it is made hidden.
    m_pReplaceLabel = makeLabel(1026);
    m_pReplace = makeCombo(IDC_REPLACE_TEXT, 0);
    m_pReplacePieces = new CExpressionSelectButton(this);
    SetObjectId(m_pReplacePieces, IDC_REPLACE_PIECES);
    m_pReplacePieces->SetTarget(this, kPopupReplace, IDC_REPLACE_TEXT);
    m_pReplacePieces->setMouseTracking(true);
    for (QWidget* w : {static_cast<QWidget*>(m_pReplaceLabel), static_cast<QWidget*>(m_pReplace),
                       static_cast<QWidget*>(m_pReplacePieces)})
        w->hide();
    top->addWidget(m_pReplaceLabel);
    auto* replaceRow = new QHBoxLayout;
    replaceRow->addWidget(m_pReplace);
    replaceRow->addWidget(m_pReplacePieces);
    top->addLayout(replaceRow);

    // Look in.
    m_pLookInLabel = makeLabel(1018);
    top->addWidget(m_pLookInLabel);
    auto* lookRow = new QHBoxLayout;
    m_pLookIn = makeCombo(IDC_LOOK_IN, 1);
    m_pProjectSettings = new QToolButton(this);
    SetObjectId(m_pProjectSettings, IDC_PROJECT_SETTINGS);
    m_pProjectSettings->setText(QStringLiteral("..."));
    lookRow->addWidget(m_pLookIn);
    lookRow->addWidget(m_pProjectSettings);
    top->addLayout(lookRow);
    // Folders complete inline as the user types; no suggestion list.
    InstallPathCompletion(m_pLookIn->lineEdit(), PathCompletion::Folders);

    m_pSubfolders = new QCheckBox(this);
    SetObjectId(m_pSubfolders, 1181);
    m_pSubfolders->setChecked(true);
    // Beside it in "Replace in Files" only.
    m_pSaveOnMove = new QCheckBox(this);
    m_pSaveOnMove->setObjectName(QStringLiteral("SaveOnMove"));
    m_pSaveOnMove->setChecked(true);
    m_pSaveOnMove->hide();
    auto* subfoldersRow = new QHBoxLayout;
    subfoldersRow->addWidget(m_pSubfolders);
    subfoldersRow->addWidget(m_pSaveOnMove);
    subfoldersRow->addStretch();
    top->addLayout(subfoldersRow);

    // Options.
    m_pOptions = new QGroupBox(this);
    SetObjectId(m_pOptions, 1177);
    auto* optionsFrame = new QVBoxLayout(m_pOptions);
    optionsFrame->setContentsMargins(6, 2, 6, 6);
    m_pOptionsCaption = MakeGroupCaption(m_pOptions, "OptionsCaption");
    optionsFrame->addWidget(m_pOptionsCaption);
    m_pOptionsBody = new QWidget(m_pOptions);
    optionsFrame->addWidget(m_pOptionsBody);
    auto* options = new QGridLayout(m_pOptionsBody);
    options->setContentsMargins(0, 0, 0, 0);
    m_pMatchCase = new QCheckBox(m_pOptions);
    SetObjectId(m_pMatchCase, 1178);
    m_pWholeWord = new QCheckBox(m_pOptions);
    SetObjectId(m_pWholeWord, 1179);
    m_pSearchUp = new QCheckBox(m_pOptions);
    SetObjectId(m_pSearchUp, 1182);
    m_pSearchUp->hide();
    m_pSearchHidden = new QCheckBox(m_pOptions);
    SetObjectId(m_pSearchHidden, 1183);
    m_pSearchHidden->hide();
    m_pUse = new QCheckBox(m_pOptions);
    SetObjectId(m_pUse, IDC_USE);
    m_pSyntax = new QComboBox(m_pOptions);
    SetObjectId(m_pSyntax, IDC_SYNTAX);
    m_pContentLabel = new QLabel(m_pOptions);
    SetObjectId(m_pContentLabel, 1029);
    m_pContentFilter = new QComboBox(m_pOptions);
    SetObjectId(m_pContentFilter, IDC_CONTENT_FILTER);
    options->addWidget(m_pMatchCase, 0, 0, 1, 2);
    options->addWidget(m_pWholeWord, 1, 0, 1, 2);
    // The direction rows: seen in the quick styles only.
    options->addWidget(m_pSearchUp, 2, 0, 1, 2);
    options->addWidget(m_pSearchHidden, 3, 0, 1, 2);
    options->addWidget(m_pUse, 4, 0);
    options->addWidget(m_pSyntax, 4, 1);
    options->addWidget(m_pContentLabel, 5, 0);
    options->addWidget(m_pContentFilter, 5, 1);
    top->addWidget(m_pOptions);

    // Results.
    m_pResults = new QGroupBox(this);
    SetObjectId(m_pResults, 1184);
    auto* resultsFrame = new QVBoxLayout(m_pResults);
    resultsFrame->setContentsMargins(6, 2, 6, 6);
    m_pResultsCaption = MakeGroupCaption(m_pResults, "ResultsCaption");
    resultsFrame->addWidget(m_pResultsCaption);
    m_pResultsBody = new QWidget(m_pResults);
    resultsFrame->addWidget(m_pResultsBody, 1);
    auto* results = new QVBoxLayout(m_pResultsBody);
    results->setContentsMargins(0, 0, 0, 0);
    auto* viewRow = new QHBoxLayout;
    auto makeTool = [this](int id, const char* text)
    {
        auto* button = new QToolButton(m_pResults);
        SetObjectId(button, id);
        button->setText(QString::fromLatin1(text));
        button->setCheckable(true);
        return button;
    };
    m_pIconView = makeTool(IDC_ICON_VIEW, "Icons");
    m_pDetailsView = makeTool(IDC_DETAILS_VIEW, "Details");
    m_pFilterBar = makeTool(IDC_FILTER_BAR, "Filter");
    viewRow->addWidget(m_pIconView);
    viewRow->addWidget(m_pDetailsView);
    viewRow->addWidget(m_pFilterBar);
    viewRow->addStretch();
    m_pFoundCount = new QLabel(m_pResults);
    m_pFoundCount->setObjectName(QStringLiteral("FoundCount"));
    viewRow->addWidget(m_pFoundCount);
    results->addLayout(viewRow);
    // A line of its own under the buttons: a narrow pane shows it whole.
    m_pUnreadCount = new QLabel(m_pResults);
    m_pUnreadCount->setObjectName(QStringLiteral("UnreadCount"));
    m_pUnreadCount->setWordWrap(true);
    m_pUnreadCount->hide();
    results->addWidget(m_pUnreadCount);
    m_pList = new CListCtrl4Shell(m_pResults);
    m_pList->SetDlgCtrlID(IDC_RESULTS);
    m_pList->setObjectName(QString::number(IDC_RESULTS));
    // Short enough for the whole dialog to fit a pane in a small window.
    m_pList->setMinimumHeight(80);
    results->addWidget(m_pList, 1);
    auto* actions = new QHBoxLayout;
    auto makeButton = [this](QWidget* parent, int id)
    {
        auto* button = new QPushButton(parent);
        SetObjectId(button, id);
        button->setAutoDefault(false);
        return button;
    };
    m_pGoTo = makeButton(m_pResults, IDC_GOTO);
    m_pView = makeButton(m_pResults, IDC_VIEW);
    m_pPanel = makeButton(m_pResults, IDC_PANEL);
    actions->addWidget(m_pGoTo);
    actions->addWidget(m_pView);
    actions->addWidget(m_pPanel);
    actions->addStretch();
    results->addLayout(actions);

    // The Find button's row comes before the results, so that it shows in a
    // pane too short for the whole dialog.
    auto* bottom = new QHBoxLayout;
    m_pBottomLayout = bottom;
    m_pProgress = new QProgressBar(this);
    SetObjectId(m_pProgress, IDC_PROGRESS);
    m_pProgress->setTextVisible(false);
    m_pFindButton = makeButton(this, IDC_FIND);
    m_pFindButton->setDefault(true);
    m_pCancel = makeButton(this, IDCANCEL);
    m_pCancel->hide();
    bottom->addWidget(m_pProgress, 1);
    bottom->addStretch();
    bottom->addWidget(m_pFindButton);
    // The style buttons, right of Find; Cancel is never shown.
    m_pReplaceButton = makeButton(this, IDC_REPLACE);
    m_pReplaceAllButton = makeButton(this, IDC_REPLACE_ALL);
    m_pSkipButton = makeButton(this, IDC_SKIP_OR_BOOKMARK);
    for (QPushButton* button : {m_pReplaceButton, m_pReplaceAllButton, m_pSkipButton})
    {
        button->hide();
        bottom->addWidget(button);
    }
    top->addLayout(bottom);
    top->addWidget(m_pResults, 1);
    // Takes the height the results list leaves when it is not shown.
    top->addStretch(0);
    connect(m_pReplaceButton, &QPushButton::clicked, this, [this] { OnReplace(); });
    connect(m_pReplaceAllButton, &QPushButton::clicked, this, [this] { OnReplaceAll(); });
    connect(m_pSkipButton, &QPushButton::clicked, this,
            [this]
            {
                if (m_nStyle == kStyleReplaceInFiles)
                    StepInFiles(StepKind::SkipFile);
                else
                    OnBookmarkAll();
            });
    connect(m_pOptionsCaption, &QToolButton::clicked, this,
            [this] { ExpandOptions(!m_bOptionsExpanded); });
    connect(m_pResultsCaption, &QToolButton::clicked, this,
            [this] { ExpandResults(!m_bResultsExpanded); });

    connect(m_pFindButton, &QPushButton::clicked, this, [this] { OnFind(); });
    connect(m_pGoTo, &QPushButton::clicked, this, [this] { OnGoTo(); });
    connect(m_pView, &QPushButton::clicked, this, [this] { OnView(); });
    connect(m_pPanel, &QPushButton::clicked, this, [this] { OnPanel(); });
    connect(m_pIconView, &QToolButton::clicked, this, [this] { OnIconView(); });
    connect(m_pDetailsView, &QToolButton::clicked, this, [this] { OnDetailsView(); });
    connect(m_pFilterBar, &QToolButton::clicked, this, [this] { OnToggleFilterBar(); });
    connect(m_pUse, &QCheckBox::toggled, this,
            [this]
            {
                ApplyEnableRules();
                UpdateSearchString();
            });
    connect(m_pSyntax, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this]
            {
                ApplyEnableRules();
                UpdateSearchString();
            });
    connect(m_pContentFilter, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this] { ApplyEnableRules(); });
    connect(m_pTypes, &QComboBox::editTextChanged, this, [this] { UpdateSearchString(); });
    connect(m_pMaskSettings, &QToolButton::clicked, this, [this] { OnMaskSettings(); });
    connect(m_pProjectSettings, &QToolButton::clicked, this, [this] { OnProjectSettings(); });
    connect(m_pFind, &QComboBox::editTextChanged, this, [this] { UpdateSearchString(); });
    connect(m_pFind, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { OnFindSelChange(index); });
    connect(m_pLookIn, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { OnLookInSelChange(index); });
    connect(m_pLookIn, &QComboBox::editTextChanged, this,
            [this](const QString& text)
            {
                m_pLookIn->m_bFlag = 0;
                if (m_bFilling)
                    m_lookInField.Filled();
                else
                    m_lookInField.Changed(text.toStdU16String());
            });
    connect(m_pLookIn->lineEdit(), &QLineEdit::textEdited, this,
            [this](const QString& text) { m_lookInField.Edited(text.toStdU16String()); });
}

void CFindFileDlg::TranslateTexts()
{
    m_pTypesLabel->setText(Text(u"IDD_FIND_FILE_DIALOG_STC_FILE_MASK",
                                u"Look at these file &types (or define complex criteria):"));
    m_pFindLabel->setText(Text(u"IDD_FIND_FILE_DIALOG_STC_FILE_CONTENT", u"Fi&nd what:"));
    m_pReplaceLabel->setText(Text(u"IDD_FIND_FILE_DIALOG_STC_REPLACE_WITH", u"&Replace with:"));
    m_pLookInLabel->setText(Text(u"IDD_FIND_FILE_DIALOG_STC_FILE_LOCATION", u"&Look in:"));
    m_pSubfolders->setText(
        Text(u"IDD_FIND_FILE_DIALOG_CHK_INCLUDE_SUBFOLDERS", u"Include sub-folders"));
    m_pSaveOnMove->setText(
        Text(u"IDD_FIND_FILE_DIALOG_CHK_SAVE_ON_MOVE", u"Save each file when moving on"));
    // The groups' captions have no keys of their own.
    m_strOptionsCaption = u"Find options <<";
    m_pMatchCase->setText(Text(u"IDD_FIND_FILE_DIALOG_CHK_MATCH_CASE", u"Match case"));
    m_pWholeWord->setText(Text(u"IDD_FIND_FILE_DIALOG_CHK_MATCH_WHOLE_WORD", u"Match whole word"));
    m_pSearchUp->setText(Text(u"IDD_FIND_FILE_DIALOG_CHK_SEARCH_UP", u"Search up"));
    m_pSearchHidden->setText(
        Text(u"IDD_FIND_FILE_DIALOG_CHK_SEARCH_HIDDEN_TEXT", u"Search hidden text"));
    m_pUse->setText(Text(u"IDD_FIND_FILE_DIALOG_CHK_USE", u"Use:"));
    m_pContentLabel->setText(
        Text(u"IDD_FIND_FILE_DIALOG_STC_USE_CONTENT_FILTER", u"Use c&ontent filter:"));
    m_strResultsCaption = u"Search res&ults <<";
    m_pReplaceButton->setText(Text(u"IDD_FIND_FILE_DIALOG_BTN_REPLACE", u"R&eplace"));
    m_pReplaceAllButton->setText(Text(u"IDD_FIND_FILE_DIALOG_BTN_REPLACE_ALL", u"Replace &All"));
    m_pSkipButton->setText(Text(u"IDD_FIND_FILE_DIALOG_BTN_SKIP_FILE", u"&Skip File"));
    UpdateGroupCaptions();
    // The labels' marked letters move the focus to their fields.
    m_pTypesLabel->setBuddy(m_pTypes);
    m_pFindLabel->setBuddy(m_pFind);
    m_pReplaceLabel->setBuddy(m_pReplace);
    m_pLookInLabel->setBuddy(m_pLookIn);
    m_pContentLabel->setBuddy(m_pContentFilter);
    m_pGoTo->setText(QStringLiteral("&Go to"));
    m_pView->setText(QStringLiteral("&View"));
    m_pPanel->setText(QStringLiteral("&Panel"));
    m_pCancel->setText(Text(u"IDD_FIND_FILE_DIALOG_BTN_CANCEL", u"&Cancel"));
    m_pMaskSettings->setToolTip(Text(u"IDD_FIND_FILE_DIALOG_BTN_FILEMASK_SETTINGS", u""));
    m_pProjectSettings->setToolTip(Text(u"IDD_FIND_FILE_DIALOG_BTN_PROJECT_SETTINGS", u""));
    // Fetched once so that their keys exist in the table.
    for (uint32_t id : {1027u, 1028u, 1029u})
        CAppStringTable::GetInstance().GetString(id, WString());

    m_bFilling = true;
    m_pSyntax->clear();
    m_pSyntax->addItem(QString::fromStdU16String(
        StringById(1024, u"IDS_IDD_FIND_FILE_DIALOG_STR_REG_EXP", u"Regular expressions")));
    m_pSyntax->addItem(QString::fromStdU16String(
        StringById(1025, u"IDS_IDD_FIND_FILE_DIALOG_STR_WILDCARDS", u"Wildcards")));
    m_pSyntax->addItem(QString::fromStdU16String(
        StringById(1026, u"IDS_IDD_FIND_FILE_DIALOG_STR_HEX_SEQUENCE", u"Hex sequence")));
    m_pSyntax->setCurrentIndex(kSyntaxWildcards);
    m_pContentFilter->clear();
    m_pContentFilter->addItem(QString::fromStdU16String(
        StringById(268, u"IDS_USE_ORIGINAL_FILTER", u"<Use original filter>")));
    m_pContentFilter->addItem(QStringLiteral("<none>"));
    m_pContentFilter->addItem(QStringLiteral("Bytes Filter"));
    m_pContentFilter->setCurrentIndex(kContentBytes);
    m_bFilling = false;
    ApplyEnableRules();
}

// ---------------------------------------------------- history combos

void CFindFileDlg::FillTypesCombo()
{
    m_bFilling = true;
    CProgramOptions& options = CProgramOptions::GetInstance();
    m_pTypes->clear();
    FillComboBoxFromList(m_pTypes, options.m_vecFileMasks);
    WString search = options.m_strSearchString;
    SplitSearchString(search, options.m_searchFilter, options.m_vecFilters);
    m_pTypes->setEditText(QString::fromStdU16String(options.m_searchFilter.m_strMask));
    m_bFilling = false;
}

void CFindFileDlg::FillFindCombo()
{
    m_bFilling = true;
    CProgramOptions& options = CProgramOptions::GetInstance();
    std::vector<WString> history;
    for (const auto& entry : options.m_mapSearchHistory)
        history.push_back(entry.first);
    m_pFind->clear();
    for (const WString& item : FindComboItems(history, ClearSearchHistoryText()))
        m_pFind->addItem(QString::fromStdU16String(item));
    WString search = options.m_strSearchString;
    m_strKeptSearch = search;
    CFileFilterInfo filter;
    std::vector<CFileFilterInfo> named = options.m_vecFilters;
    SplitSearchString(search, filter, named);
    m_pFind->setEditText(QString::fromStdU16String(search));
    m_bFilling = false;
}

void CFindFileDlg::FillLookInCombo()
{
    m_bFilling = true;
    SearchProject& project = GetSearchProject();
    const LookInItems items =
        LookInComboItems(CProgramOptions::GetInstance().GetProjectHistory(), project.GetPath(),
                         project.GetDisplayName(), project.GetSourcesString(), ClearHistoryText());
    m_pLookIn->clear();
    for (size_t i = 0; i + 1 < items.items.size(); ++i)
    {
        const WString shown = StripUrlPassword(items.items[i]);
        m_pLookIn->addItem(ShellIcon(shown), QString::fromStdU16String(shown));
    }
    m_pLookIn->addItem(QString::fromStdU16String(items.items.back()));
    m_pLookIn->setCurrentIndex(items.selection);
    m_pLookIn->setEditText(QString::fromStdU16String(StripUrlPassword(items.text)));
    m_bFilling = false;
}

void CFindFileDlg::AddLookInToCombo(const WString& location)
{
    // An address is shown without its password.
    const WString text = StripUrlPassword(location);
    std::vector<WString> items;
    for (int i = 0; i < m_pLookIn->count(); ++i)
        items.push_back(m_pLookIn->itemText(i).toStdU16String());
    if (AddLookInItem(items, text) < 0)
        return;
    m_bFilling = true;
    m_pLookIn->insertItem(0, ShellIcon(text), QString::fromStdU16String(text));
    m_pLookIn->setCurrentIndex(0);
    m_pLookIn->setEditText(QString::fromStdU16String(text));
    m_bFilling = false;
}

void CFindFileDlg::UpdateSearchString()
{
    if (m_bFilling)
        return;
    CProgramOptions& options = CProgramOptions::GetInstance();
    // A hex sequence is bytes to find in a file, no text for the search
    // box or its history: the stored search keeps the text it had.
    if (SearchSyntaxCode(m_pUse->isChecked(), m_pSyntax->currentIndex()) == kSyntaxHex + 1)
    {
        const size_t split = m_strKeptSearch.find(u":/");
        options.SetSearchString(ComboText(m_pTypes), split == WString::npos
                                                         ? WString()
                                                         : m_strKeptSearch.substr(split + 2));
        return;
    }
    options.SetSearchString(ComboText(m_pTypes), ComboText(m_pFind));
}

void CFindFileDlg::OnMaskSettings()
{
    WString field = ComboText(m_pTypes);
    if (EditMaskField(this, field))
        m_pTypes->setEditText(QString::fromStdU16String(field));
}

void CFindFileDlg::OnProjectSettings()
{
    if (RunProjectSettingsDialog(this))
    {
        FillLookInCombo();
        // The user's own choice, as if typed.
        m_lookInField.Chosen(ComboText(m_pLookIn));
    }
}

void CFindFileDlg::OnFindSelChange(int index)
{
    const WString clear = ClearSearchHistoryText();
    if (index >= 0 && m_pFind->itemText(index).toStdU16String() == clear)
    {
        m_bFilling = true;
        m_pFind->clear();
        m_pFind->addItem(QString::fromStdU16String(clear));
        m_pFind->setCurrentIndex(-1);
        m_pFind->setEditText(QString());
        m_bFilling = false;
        CProgramOptions::GetInstance().m_mapSearchHistory.clear();
    }
    UpdateSearchString();
}

void CFindFileDlg::OnLookInSelChange(int index)
{
    m_pLookIn->m_bFlag = 0;
    if (index >= 0 && m_pLookIn->itemText(index).toStdU16String() == ClearHistoryText())
    {
        // Only the combo forgets; the stored history stays.
        m_bFilling = true;
        m_pLookIn->clear();
        m_pLookIn->addItem(QString::fromStdU16String(ClearHistoryText()));
        m_pLookIn->setCurrentIndex(0);
        m_pLookIn->setEditText(QString());
        m_bFilling = false;
        m_lookInField.Cleared();
    }
    else if (index >= 0)
        m_lookInField.Chosen(m_pLookIn->itemText(index).toStdU16String());
}

void CFindFileDlg::ApplyEnableRules()
{
    if (m_bFilling)
        return;
    SetSearching(m_bSearching);
}

// ------------------------------------------------------------ searching

void CFindFileDlg::SetSearching(bool searching)
{
    m_bSearching = searching;
    ControlInputs in;
    in.searching = searching;
    in.style = m_nStyle;
    in.contentSelection = m_pContentFilter->currentIndex();
    in.use = m_pUse->isChecked();
    in.syntaxSelection = m_pSyntax->currentIndex();
    const ControlStates states = ComputeControlStates(in);
    for (const auto& [id, enabled] : states.enabled)
    {
        // The set-up buttons wait for their dialogs.
        if (id == IDC_MASK_SETTINGS || id == IDC_PROJECT_SETTINGS)
            continue;
        if (QWidget* control = findChild<QWidget*>(QString::number(id)))
            control->setEnabled(enabled);
    }
    m_pFindButton->setText(QString::fromStdU16String(
        StringById(states.findTextId, states.findTextKey, states.findTextDefault)));
    m_pProgress->setVisible(states.progressVisible);
    // A style is chosen only while idle.
    if (m_pStyleBar)
        m_pStyleBar->setEnabled(!searching);
    const auto [findMode, replaceMode] = PiecesModes(in.syntaxSelection);
    m_pFindPieces->SetSubmenu(findMode);
    m_pReplacePieces->SetSubmenu(replaceMode);
    if (!searching)
    {
        m_nJobId = kNoJob;
        m_pFoundFeed.reset();
    }
    if (m_pFoundTimer && searching && m_pFoundFeed)
        m_pFoundTimer->start();
    else if (m_pFoundTimer)
        m_pFoundTimer->stop();
}

void CFindFileDlg::TakeFoundRows()
{
    if (!m_pFoundFeed)
        return;
    const std::vector<FoundRow> rows = m_pFoundFeed->Take();
    if (rows.empty())
        return;
    if (!m_pFoundRows)
    {
        // Never mixed with a result handed over.
        if (m_pResult)
            return;
        auto* found = new ResultStructure;
        found->SetSearchPaths(ComboText(m_pLookIn));
        // Known as the rows found before it is set: any other result ends
        // the feed, and with it every row after this first batch.
        m_pFoundResult = found;
        SetResult(found);
        m_pFoundRows = std::make_unique<FoundRows>(*found);
    }
    m_pFoundRows->Add(rows);
    m_pModel->ResultGrew();
    m_pList->SetResultDisplayStructure(m_pModel, false);
    ShowFoundCount();
}

uint32_t CFindFileDlg::ListedFiles() const
{
    // The rows under the parent row are the files.
    const uint32_t rows = m_pModel->GetItemCount();
    const uint32_t head = m_pModel->m_nHeadRows;
    return rows > head ? rows - head : 0;
}

QString CFindFileDlg::CountText(uint32_t files) const
{
    switch (m_countKind)
    {
    case CountKind::Walked:
        return Text(u"IDS_FILES_WALKED", u"Files looked at: %1").arg(files);
    case CountKind::Changed:
        return Text(u"IDS_FILES_CHANGED", u"Files changed: %1").arg(files);
    case CountKind::Found: break;
    }
    return Text(u"IDS_FILES_FOUND", u"Files found: %1").arg(files);
}

void CFindFileDlg::ShowFoundCount()
{
    m_pFoundCount->setText(CountText(ListedFiles()));
    SayFoundInStatusBar();
}

IFindTarget* CFindFileDlg::GetFindTarget() const
{
    if (!m_hTarget || !::IsWindow(m_hTarget))
        return nullptr;
    return dynamic_cast<IFindTarget*>(CWnd::FromHandle(m_hTarget));
}

CDocSearchResults* CFindFileDlg::GetTargetDocument() const
{
    IFindTarget* target = GetFindTarget();
    return target && !target->FindsTextItself() ? target->GetFindResultsDocument() : nullptr;
}

void CFindFileDlg::OnFind()
{
    if (!m_bSearching && StepsThroughFiles())
    {
        StepInFiles(StepKind::FindNext);
        return;
    }
    CThreadsManager& jobs = CThreadsManager::GetInstance();
    IFindTarget* target = GetFindTarget();
    FindTargetKind kind = FindTargetKind::None;
    if (target)
    {
        CDocSearchResults* doc =
            target->FindsTextItself() ? nullptr : target->GetFindResultsDocument();
        kind = target->FindsTextItself() ? FindTargetKind::Viewer
               : (doc && doc->m_pResult) ? FindTargetKind::PanelWithResult
                                         : FindTargetKind::Other;
    }
    switch (DecideFind(m_bSearching, kind))
    {
    case FindAction::AskStop:
        m_bSearchStopAsked = true;
        jobs.AskStopThread(kSearcherJob, m_nJobId, false);
        return;
    case FindAction::ViewerFind:
        target->FindText(
            ComboText(m_pFind), m_pMatchCase->isChecked(), m_pWholeWord->isChecked(),
            m_pSearchUp->isChecked(), m_pSearchHidden->isChecked(),
            uint32_t(SearchSyntaxCode(m_pUse->isChecked(), m_pSyntax->currentIndex())));
        return;
    case FindAction::FileSearch:
        EndStepping();
        StartFileSearch();
        return;
    case FindAction::Nothing:
        return;
    }
}

void CFindFileDlg::StartFileSearch(bool withoutText)
{
    CThreadsManager& jobs = CThreadsManager::GetInstance();
    // A search of files shows what it finds as a list: a quick style (kept
    // from a viewer) gives way to "Find in Files", whatever started the
    // search (the main window's search box). "Replace in Files" lists the
    // files for its own replace.
    if (IsQuickStyle(m_nStyle))
        SetDlgStyle(kStyleFindInFiles);
    // The list shows what is found.
    if (IsEmbedded() && m_pResults->isVisibleTo(this) && !m_bResultsExpanded)
        ExpandResults(true);
    if (!m_pProgressListener)
    {
        m_pProgressListener = std::make_unique<CProgressBarListener>(m_pProgress);
        IndexProgressMonitor::GetInstance().AddListener(m_pProgressListener.get());
    }
    // A search starts at the start of the bar, not where the last one left
    // it: the bar at once, what the job steps from too.
    m_pProgress->setValue(m_pProgress->minimum());
    m_pProgressListener->SetBarPos(m_pProgress->minimum());
    jobs.RemoveListener(m_hWnd);
    jobs.AddListener(m_hWnd);

    m_pLookIn->m_bFlag = 0;
    AcceptLookIn();
    // An address the field shows without its password gets back the one
    // typed this run; the field shows none.
    const LookInOutcome lookIn =
        ResolveLookIn(RecallUrlPasswords(ComboText(m_pLookIn)), GetSearchProject());
    // The field keeps showing what it showed (trimmed): whose text it is
    // does not change.
    m_bFilling = true;
    if (lookIn.markError)
    {
        m_pLookIn->setCurrentIndex(-1);
        m_pLookIn->m_bFlag = 1;
    }
    m_pLookIn->setEditText(QString::fromStdU16String(StripUrlPassword(lookIn.text)));
    m_bFilling = false;
    if (!lookIn.text.empty())
        AddLookInToCombo(lookIn.text);
    if (lookIn.markError)
        m_pLookIn->m_bFlag = 1;

    const WString findText = withoutText ? WString() : ComboText(m_pFind);
    CProgramOptions& options = CProgramOptions::GetInstance();
    const WString types = ComboText(m_pTypes);
    options.SetSearchString(types, findText);
    const bool hexSequence =
        SearchSyntaxCode(m_pUse->isChecked(), m_pSyntax->currentIndex()) == kSyntaxHex + 1;
    if (!hexSequence)
        m_strKeptSearch = options.m_strSearchString;
    // The job's file filter is the types field as it stands: a mask list, a
    // named filter, or, empty, every file. The separator is always there,
    // so an empty field never leaves the filter of an earlier search (or of
    // the stored settings) in place.
    WString search = types + u":/" + findText;
    SplitSearchString(search, options.m_searchFilter, options.m_vecFilters);
    GetFiltersManager()->m_nMode = ContentFilterMode(m_pContentFilter->currentIndex());
    m_pFindButton->setFocus();

    // Each search its own feed: rows of an earlier one never come in, and
    // its count starts from nothing. The files a Replace All lists are
    // those it will look at, not files found to hold the text.
    m_countKind = withoutText ? CountKind::Walked : CountKind::Found;
    m_strSearchedLookIn = lookIn.text;
    m_pFoundCount->setText(CountText(0));
    m_pUnreadCount->hide();
    m_pFoundFeed = std::make_shared<FoundFeed>();
    m_params.m_pFoundFeed = m_pFoundFeed;
    // The files listed for Replace in Files are read by the replace itself.
    m_params.m_bNamesOnly = withoutText;
    m_nJobId = jobs.StartSearcher(this, SearchDepth(m_pSubfolders->isChecked()),
                                  m_pMatchCase->isChecked(), m_pWholeWord->isChecked(),
                                  SearchSyntaxCode(m_pUse->isChecked(), m_pSyntax->currentIndex()));
    // The job has taken its bytes to find; the stored search keeps its text.
    if (hexSequence)
        UpdateSearchString();
    if (!m_bSearching && m_nJobId != kNoJob && jobs.IsThreadRunning(m_nJobId))
        SetSearching(true);
    // The main window's status bar counts this search too, from nothing,
    // not the files of the one before.
    SayFoundInStatusBar();

    if (!lookIn.valid)
    {
        WString message = StringById(kAddressErrorString, u"IDS_ADDRESS_ERROR",
                                     u"Cannot find '%s'. Check the spelling and try again.");
        ReplaceAll(message, u"%s", StripUrlPassword(ComboText(m_pLookIn)));
        AfxMessageBox(message, MB_OK | MB_ICONERROR);
        // The combo is disabled while the (empty) search runs: it gets the
        // focus as soon as it can take it.
        if (m_pLookIn->isEnabled())
            m_pLookIn->setFocus();
        else
            m_bFocusLookInWhenIdle = true;
    }
}

// ---------------------------------------------------------- publisher

void CFindFileDlg::SetResult(ResultStructure* result)
{
    // No filter job may write rows that are about to go, nor a save read
    // them.
    EndSavePaths(true);
    if (m_pFilterRunner)
        m_pFilterRunner->StopFilterThread(false);
    // The rows shown as they were found give way to any other result; once
    // the search's own result is here, nothing more is taken.
    if (result != m_pFoundResult)
    {
        // Rows handed over are files found, whatever the list showed.
        m_countKind = CountKind::Found;
        m_pFoundRows.reset();
        m_pFoundResult = nullptr;
        if (result)
            m_pFoundFeed.reset();
    }
    IRPublisher::SetResult(result);
    if (m_pModel)
        m_pModel->SetResultStructure(m_pResult);
}

ResultStructure* CFindFileDlg::GetResult()
{
    if (m_pModel && m_pModel->GetResultStructure() != m_pResult)
        ReportAssertion(u"res == m_pDisplayStructure->getResultStructure()", kAssertSource, 0);
    return m_pResult;
}

void CFindFileDlg::OnResultsReady()
{
    if (m_bSearching)
        return;
    m_pList->SetResultDisplayStructure(m_pModel, false);
    GetResult();
    m_pList->SizeHeaderFilters();
    // No result, no count.
    m_pFoundCount->setText(m_pModel->GetItemCount() == 0 ? QString() : CountText(ListedFiles()));
    // The log names each file and folder the search could not read; the
    // pane says how many there were.
    m_pUnreadCount->setText(QString::fromStdU16String(UnreadText(m_unread)));
    m_pUnreadCount->setVisible(m_unread.Any());
    // An embedded dialog opens its folded results group to show them.
    if (IsEmbedded() && m_pResults->isVisibleTo(this) && !m_bResultsExpanded)
        ExpandResults(true);
    // In a pane too short for the whole dialog, the found files come into
    // view.
    for (QWidget* up = parentWidget(); up; up = up->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(up))
        {
            area->ensureWidgetVisible(m_pList, 0, 0);
            break;
        }
}

void CFindFileDlg::SayFoundInStatusBar()
{
    WString text = m_pFoundCount->text().toStdU16String();
    if (text.empty())
        text = CountText(0).toStdU16String();
    if (m_unread.Any())
        text += u". " + UnreadText(m_unread);
    if (auto* frame = dynamic_cast<CFrameWnd*>(CWnd::FromHandle(GetMainWindowHandle())))
        frame->SetMessageText(text);
}

void CFindFileDlg::ClearResult()
{
    SetResult(nullptr);
    // The list forgets the old rows at once, on this (the GUI) thread.
    m_pList->FillListCtrl();
    OnResultsReady();
}

bool CFindFileDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    NMHDR* header = reinterpret_cast<NMHDR*>(lParam);
    if (!header)
        return CDialog::OnNotify(wParam, lParam, pResult);
    switch (header->code)
    {
    case kJobStartingNotify:
        SetSearching(true);
        return true;
    case kJobsUpdatedNotify:
    {
        // Other jobs ending come here too: only the end of this dialog's own
        // job ends its search.
        CThreadsManager& jobs = CThreadsManager::GetInstance();
        if (!m_bSearching || !IsOwnSearchOver(jobs, m_nJobId))
            return true;
        jobs.RemoveListener(m_hWnd);
        // A stopped search hands over no result: what it found is shown.
        TakeFoundRows();
        SetSearching(false);
        OnResultsReady();
        SayFoundInStatusBar();
        const bool stopAsked = std::exchange(m_bSearchStopAsked, false);
        if (std::exchange(m_bReplaceAfterSearch, false) && !stopAsked)
        {
            RunReplaceInFiles();
            return true;
        }
        if (std::exchange(m_bStepAfterSearch, false) && !stopAsked)
        {
            // Editors open and messages show once the registry's
            // notification is over.
            QMetaObject::invokeMethod(this, [this] { RunStepsOverResults(); }, Qt::QueuedConnection);
            return true;
        }
        if (std::exchange(m_bFocusLookInWhenIdle, false))
            m_pLookIn->setFocus();
        else
        {
            m_pPanel->setFocus();
            // What was found is what the user now looks at: Save Paths As
            // writes it, not the rows of the panel behind the pane.
            m_bResultsFocused = true;
        }
        return true;
    }
    case kGetDisplayStructure:
        if (pResult)
            *pResult = LRESULT(m_pModel);
        return true;
    case kSaveColumns:
        SyncColumnsFromHeader();
        if (pResult)
            *pResult = 0;
        return true;
    case HDN_FILTERCHANGE:
        if (header->idFrom != IDC_RESULTS)
            break;
        OnFilterChange();
        return true;
    case HDN_FILTERBTNCLICK:
        if (header->idFrom != IDC_RESULTS)
            break;
        if (const int* item = GetNotifyPayload<int>(header))
            OnFilterButton(*item);
        return true;
    default:
        break;
    }
    if (header->code >= 1124 && header->code <= 1136 && header->idFrom == 0)
        return true;
    return CDialog::OnNotify(wParam, lParam, pResult);
}

bool CFindFileDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    if (id == IDC_FIND)
    {
        OnFind();
        return true;
    }
    if (id == ID_FIND_STYLE_FIND_IN_FILES || id == ID_FIND_STYLE_REPLACE_IN_FILES)
    {
        OnStyleButton(id);
        return true;
    }
    if (ColumnOfCommand(id))
    {
        OnColumnCommand(id);
        return true;
    }
    if (id == ID_UPDATE_VIEWS_COLUMNS)
    {
        OnRebuildColumns();
        return true;
    }
    if (id == ID_SAVE_VIEW_COLUMNS)
    {
        SyncColumnsFromHeader();
        return true;
    }
    return CDialog::OnCommand(wParam, lParam);
}

LRESULT CFindFileDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_LIST_OPEN_ITEM:
        OnItemActivated(int32_t(wParam));
        return 0;
    case CFilterJobWindow::kDoneMessage:
        m_pFilterRunner->OnFilterDone();
        return 0;
    case CFilterJobWindow::kProgressMessage:
        OnFilterProgress(uint32_t(wParam));
        return 0;
    case WM_SAVE_PATHS_DONE:
        LogLine(wParam ? u"Save paths -> success" : u"Save paths -> interrupted", LOG_INFO);
        // The job's last message: its thread ends right after.
        EndSavePaths(false);
        return 0;
    case WM_TIMER:
        if (wParam != kFilterTimerId && wParam != kFirstLayoutTimerId && wParam != kStyleTimerId)
            break;
        OnTimer(UINT_PTR(wParam));
        return 0;
    default:
        break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

// ------------------------------------------------------------ columns

void CFindFileDlg::BuildColumns()
{
    if (!m_pModel || !m_pList)
        return;
    m_pModel->LoadColumnTitles(GetAppString);
    std::vector<int32_t> ids;
    std::vector<int> widths;
    for (const HeaderColumn& column :
         BuildHeaderColumns(m_pModel->GetColumns(), m_pModel->GetPositions()))
    {
        ids.push_back(column.id);
        widths.push_back(column.width);
        m_pList->SetColumnState(column.id, column.state);
    }
    m_pList->SetColumns(ids, widths);
    m_pList->LayoutHeader(0, false);
}

void CFindFileDlg::SyncColumnsFromHeader()
{
    if (!m_pModel || !m_pList || !m_pList->GetHeader())
        return;
    CHeaderCtrlVrk* header = m_pList->GetHeader();
    std::vector<HeaderItemState> items;
    for (int logical = 0; logical < header->count(); ++logical)
        items.push_back({header->GetColumnId(logical), header->sectionSize(logical),
                         header->visualIndex(logical)});
    findfile::SyncColumnsFromHeader(m_pModel->GetColumnMap(), m_pModel->GetPositionMap(), items);
}

void CFindFileDlg::RebuildColumns()
{
    setUpdatesEnabled(false);
    m_pList->SetColumns({}, {});
    BuildColumns();
    setUpdatesEnabled(true);
    m_pList->update();
}

void CFindFileDlg::OnColumnCommand(UINT nID)
{
    if (ToggleColumn(m_pModel->GetColumnMap(), ColumnOfCommand(nID)))
        RebuildColumns();
}

void CFindFileDlg::OnRebuildColumns()
{
    SyncColumnsFromHeader();
    RebuildColumns();
}

void CFindFileDlg::StoreColumns()
{
    if (!m_pModel || m_bColumnsStored)
        return;
    SyncColumnsFromHeader();
    CProgramOptions& options = CProgramOptions::GetInstance();
    options.m_mapFindDlgColumns = m_pModel->GetColumns();
    options.m_mapFindDlgColId2StrId = m_pModel->GetPositions();
    m_bColumnsStored = true;
}

void CFindFileDlg::OnIconView()
{
    m_pIconView->setChecked(true);
    m_pDetailsView->setChecked(false);
    if (m_pList->GetViewKind() == ListViewKind::Icon)
        return;
    SyncColumnsFromHeader();
    m_pList->SetViewMode(ListViewKind::Icon);
    BuildColumns();
    m_pList->EnsureFocusedItemVisible(false);
}

void CFindFileDlg::OnDetailsView()
{
    m_pIconView->setChecked(false);
    m_pDetailsView->setChecked(true);
    if (m_pList->GetViewKind() == ListViewKind::Details && m_pList->GetHeader()->count())
        return;
    SyncColumnsFromHeader();
    m_pList->SetViewMode(ListViewKind::Details);
    BuildColumns();
    m_pList->EnsureFocusedItemVisible(false);
}

// -------------------------------------------------------- row actions

bool CFindFileDlg::FocusedRow(WString& path, uint32_t& attributes)
{
    const int32_t row = m_pList->GetFocusedItem();
    if (!m_pModel || !m_pModel->hasResults() || row < 0 ||
        uint32_t(row) >= m_pModel->GetItemCount())
        return false;
    const uint32_t position = m_pModel->GetItemIndex(uint32_t(row));
    attributes = m_pModel->GetItemAttributes(position);
    path = RowActionPath(m_pModel->GetItemPath(position), attributes);
    return !path.empty();
}

void CFindFileDlg::OnGoTo()
{
    WString path;
    uint32_t attributes = 0;
    if (FocusedRow(path, attributes) && GetTargetDocument())
    {
        if (auto* panel = dynamic_cast<IPanelView*>(CWnd::FromHandle(m_hTarget)))
            panel->SetPathToFocus(path);
        SendNotifyToMain(kNotifyShowFolder, GoToFolder(path));
        SendNotifyToMain(kNotifyRefreshProject, WPARAM(1));
        ClearResult();
    }
    OnOK();
}

void CFindFileDlg::OnView()
{
    WString path;
    uint32_t attributes = 0;
    if (!FocusedRow(path, attributes))
        return;
    if (CVarkelDocManager* manager = GetVarkelDocManager())
        if (CDocument* doc = manager->OpenInEditor(path, ViewPosition()))
            SendCommandToDocViews(doc, kShowAsTextCommand);
}

void CFindFileDlg::OnPanel()
{
    CDocSearchResults* doc = GetTargetDocument();
    if (doc && m_pResult)
    {
        ResultStructure* result = DetachResult();
        // The dialog's model lets go first: the document now owns the rows.
        m_pModel->SetResultStructure(nullptr);
        doc->SetResult(result);
        if (auto* panel = dynamic_cast<IPanelView*>(CWnd::FromHandle(m_hTarget)))
            panel->RecreateViewColumns();
        doc->OnResultsReady();
        ClearResult();
    }
    OnOK();
}

void CFindFileDlg::OnItemActivated(int32_t row)
{
    if (!m_pModel || !m_pModel->hasResults() || row < 0 ||
        uint32_t(row) >= m_pModel->GetItemCount())
        return;
    const uint32_t position = m_pModel->GetItemIndex(uint32_t(row));
    WString path = m_pModel->GetItemPath(position);
    uint32_t attributes = m_pModel->GetItemAttributes(position);
    if (row < int32_t(m_pModel->m_nHeadRows) && position == 0)
    {
        // The parent row stands for the folder above the result's root.
        path = ParentRowFolder(m_pModel->m_strSource, true);
        attributes = kAttrFolder;
    }
    const bool ctrl = QGuiApplication::keyboardModifiers() & Qt::ControlModifier;
    if (!OpensOnActivate(path, attributes, ctrl, IsFilterJobRecorded()))
        return;
    path = RowActionPath(path, attributes);
    FileOpener opener{s_openWithDesktop ? s_openWithDesktop : DefaultOpenWithDesktop,
                      s_startProgram ? s_startProgram : StartProgramWithArgument};
    OpenFoundFile(path, CProgramOptions::GetInstance().m_strEditProgramPath, opener);
}

// ------------------------------------------------------- column filters

void CFindFileDlg::OnToggleFilterBar()
{
    const bool show = !m_pList->IsFilterBarShown();
    // A filter the bar no longer shows would hide found files with nothing
    // to say so: it goes with the bar.
    if (!show)
        m_pList->GetHeader()->ClearAllFilters();
    ShowFilterBar(show);
}

void CFindFileDlg::ShowFilterBar(bool show)
{
    if (m_pList->IsFilterBarShown() != show)
    {
        m_pList->ShowFilterBar(show);
        m_pList->SizeHeaderFilters();
        if (show)
            m_pList->GetHeader()->EditFilter(0);
        else
            m_pList->ActivateList();
    }
    m_pFilterBar->setChecked(m_pList->IsFilterBarShown());
}

void CFindFileDlg::EditColumnFilter(int n)
{
    ShowFilterBar(true);
    CHeaderCtrlVrk* header = m_pList->GetHeader();
    if (n >= header->count())
        n = 0;
    if (CFilterEdit* edit = header->GetFilterEdit(n))
        edit->setFocus(Qt::TabFocusReason);
}

void CFindFileDlg::OnFilterChange()
{
    // The filter rewrites the rows a save would read.
    EndSavePaths(true);
    FilterMap filters;
    m_pList->GetFilterTexts(filters);
    m_pFilterRunner->SetWindow(m_hWnd);
    m_pFilterRunner->OnFilterChange(filters);
}

void CFindFileDlg::OnFilterButton(int headerItem)
{
    EditHeaderFilter(m_pList->GetHeader(), headerItem, this,
                     s_columnFilterDialog ? s_columnFilterDialog : RunColumnFilterDlg);
}

void CFindFileDlg::OnFilterProgress(uint32_t)
{
    // The job has published the rows found so far in the model.
    m_pList->FillListCtrl();
    m_pList->update();
}

void CFindFileDlg::OnTimer(UINT_PTR id)
{
    if (id == kFilterTimerId)
        m_pFilterRunner->OnTimer();
    else if (id == kFirstLayoutTimerId || id == kStyleTimerId)
        OnStyleTimer(id);
}

void CFindFileDlg::SetWorking(bool working)
{
    if (m_hWnd)
        CThreadsManager::GetInstance().SetWindowWorking(m_hWnd, working);
}

bool CFindFileDlg::IsWorking()
{
    return m_hWnd && CThreadsManager::GetInstance().IsWindowWorking(m_hWnd);
}

void CFindFileDlg::NotifyStarting()
{
    CThreadsManager::GetInstance().NotifyThreadStarting(true);
}

void CFindFileDlg::NotifyUpdated(bool flag)
{
    CThreadsManager::GetInstance().NotifyThreadsUpdated(flag);
}

void CFindFileDlg::Repaint(bool)
{
    update();
}

void CFindFileDlg::Rebind()
{
    if (m_pList->GetDataDisplay() != m_pModel)
        ReportAssertion(u"m_pLstResults->GetResultDisplayStructure() == GetDisplayStructure()",
                        kAssertSource, __LINE__);
    m_pList->SetResultDisplayStructure(m_pModel, false);
    update();
}

// ---------------------------------------------------------- save paths

bool CFindFileDlg::ResultsHaveFocus() const
{
    return m_bResultsFocused;
}

bool CFindFileDlg::CanSavePaths() const
{
    return m_pModel && m_pResult && !m_bSearching && !m_pSavePathsThread &&
           !m_pFilterRunner->IsJobRecorded();
}

void CFindFileDlg::SavePaths()
{
    if (!CanSavePaths())
        return;
    const WString path = s_askSavePathsFile ? s_askSavePathsFile(this) : AskSavePathsFile(this);
    // The dialog may have let a search or a filter start meanwhile.
    if (path.empty() || !CanSavePaths())
        return;
    m_bSavePathsDone = false;
    m_savePathsStop.Reset();
    m_savePathsJob.strPath = path;
    m_savePathsJob.pModel = m_pModel;
    m_savePathsJob.pProgress = &IndexProgressMonitor::GetInstance();
    m_savePathsJob.pDone = &m_bSavePathsDone;
    m_savePathsJob.pStop = &m_savePathsStop;
    m_savePathsJob.hOwner = m_hWnd;
    SavePathsJob* job = &m_savePathsJob;
    m_pSavePathsThread = StartJobThread([job] { SavePathsThreadProc(job); }, u"Save paths");
    if (m_pSavePathsThread)
        LogLine(u"Start save paths...", LOG_INFO);
}

void CFindFileDlg::EndSavePaths(bool stop)
{
    if (!m_pSavePathsThread)
        return;
    if (stop && !m_bSavePathsDone.load())
        m_savePathsStop.RequestStop();
    m_pSavePathsThread->join();
    m_pSavePathsThread.reset();
}

// ------------------------------------------------------------- closing

void CFindFileDlg::SendNotifyToMain(UINT code, std::any payload)
{
    const HWND main = GetMainWindowHandle();
    if (!main)
        return;
    NMPAYLOAD nm = MakeNotify(m_hWnd, 0, code, std::move(payload));
    ::SendMessage(main, nm);
}

void CFindFileDlg::SendCommandToMain(UINT id)
{
    if (const HWND main = GetMainWindowHandle())
        ::SendMessage(main, WM_COMMAND, MAKEWPARAM(WORD(id), 0), LPARAM(m_hWnd));
}

void CFindFileDlg::OnOK()
{
    if (IsEmbedded())
        SendCommandToMain(ID_VIEW_DISPLAY_PANEL_SIMPLE_FILTER);
    else
        CDialog::OnOK();
}

void CFindFileDlg::OnCancel()
{
    if (m_bSearching)
    {
        const bool close =
            StopSearchForClose(CThreadsManager::GetInstance(), m_nJobId,
                               [](int ms) { WaitServingGuiCalls([] { return false; }, ms); });
        if (!close)
            return;
    }
    if (IsEmbedded())
        SendNotifyToMain(kNotifyHidePane, WPARAM(kFindPaneId));
    else
        CDialog::OnCancel();
}

namespace
{
// A field the user types into: a line edit, or an editable combo box (or
// the line edit inside one).
bool IsTypingField(const QWidget* widget)
{
    if (qobject_cast<const QLineEdit*>(widget))
        return true;
    const auto* combo = qobject_cast<const QComboBox*>(widget);
    return combo && combo->isEditable();
}

Qt::KeyboardModifiers Modifiers(const QKeyEvent* key)
{
    return key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
}

// Alt+F7, Ctrl+F7, Ctrl+F and Ctrl+H toggle the find pane from anywhere in
// the dialog.
bool IsPaneToggleKey(const QKeyEvent* key)
{
    const Qt::KeyboardModifiers mods = Modifiers(key);
    if (key->key() == Qt::Key_F7)
        return mods == Qt::AltModifier || mods == Qt::ControlModifier;
    return mods == Qt::ControlModifier && (key->key() == Qt::Key_F || key->key() == Qt::Key_H);
}

// Ctrl+Q and Ctrl+F2 show or hide the filter bar: -2. Ctrl+1 .. Ctrl+9 and
// Ctrl+0 edit a column's filter: 0 .. 9. Other keys: -1.
int FilterBarKey(const QKeyEvent* key)
{
    if (Modifiers(key) != Qt::ControlModifier)
        return -1;
    if (key->key() == Qt::Key_Q || key->key() == Qt::Key_F2)
        return -2;
    if (key->key() >= Qt::Key_1 && key->key() <= Qt::Key_9)
        return key->key() - Qt::Key_1;
    if (key->key() == Qt::Key_0)
        return 9;
    return -1;
}
} // namespace

void CFindFileDlg::RaiseKeyFilter()
{
    // The last filter installed sees the keys first: the dialog's own keys
    // come before those of the view that hosts it and of the main window.
    qApp->removeEventFilter(this);
    qApp->installEventFilter(this);
}

bool CFindFileDlg::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    const QEvent::Type type = pEvent->type();
    if (type == QEvent::MouseMove && m_pTipTimer &&
        (pWatched == m_pFindPieces || pWatched == m_pReplacePieces))
    {
        // Qt shows no tip over a disabled widget: the dialog shows its own.
        auto* move = static_cast<QMouseEvent*>(pEvent);
        if (move->buttons() == Qt::NoButton && !static_cast<QWidget*>(pWatched)->isEnabled())
        {
            m_tipPos = move->globalPosition().toPoint();
            m_pTipTimer->start();
        }
    }
    else if (type == QEvent::Leave && m_pTipTimer &&
             (pWatched == m_pFindPieces || pWatched == m_pReplacePieces))
        m_pTipTimer->stop();
    if ((type == QEvent::KeyPress || type == QEvent::ShortcutOverride) && pWatched->isWidgetType())
    {
        auto* widget = static_cast<QWidget*>(pWatched);
        auto* key = static_cast<QKeyEvent*>(pEvent);
        const bool escape = key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier;
        const int filterKey = FilterBarKey(key);
        if ((widget == this || isAncestorOf(widget)) &&
            (escape || IsPaneToggleKey(key) || filterKey != -1))
        {
            if (type == QEvent::ShortcutOverride)
            {
                // No shortcut of another window takes the key from the dialog.
                pEvent->accept();
                return true;
            }
            if (escape && IsTypingField(widget))
                return true; // Esc while typing leaves the field (and the pane) as they are
            if (escape)
                OnEscape();
            else if (filterKey == -2)
                OnToggleFilterBar();
            else if (filterKey >= 0)
                EditColumnFilter(filterKey);
            else
                SendCommandToMain(ID_VIEW_DISPLAY_PANEL_SIMPLE_FILTER);
            return true;
        }
    }
    // Before the field drops its selection on leaving: a completion still
    // selected goes with it. The combo box has the focus and passes its
    // leaving to the field itself.
    if (type == QEvent::FocusOut && (pWatched == m_pLookIn || pWatched == m_pLookIn->lineEdit()))
        AcceptLookIn();
    return CDialog::eventFilter(pWatched, pEvent);
}

void CFindFileDlg::AcceptLookIn()
{
    QLineEdit* edit = m_pLookIn->lineEdit();
    if (!edit)
        return;
    const WString shown = edit->text().toStdU16String();
    const int start = edit->selectionStart();
    const WString accepted = m_lookInField.Accepted(
        shown, start < 0 ? 0 : size_t(start), size_t(std::max(0, edit->selectionLength())));
    if (accepted != shown)
        edit->setText(QString::fromStdU16String(accepted));
}

void CFindFileDlg::OnEscape()
{
    OnCancel();
    // An Esc the dialog did not take (a search the user keeps running)
    // leaves the dialog where it is; one that closed it leaves the main
    // window with the focus.
    if (!isVisible() || !IsEmbedded())
        return;
    QWidget* focus = QApplication::focusWidget();
    if (!m_bSearching && focus && (focus == this || isAncestorOf(focus)))
        if (CWnd* main = AfxGetMainWnd())
            main->SetFocus();
}

void CFindFileDlg::keyPressEvent(QKeyEvent* pEvent)
{
    if (pEvent->key() == Qt::Key_Escape && pEvent->modifiers() == Qt::NoModifier)
    {
        OnEscape();
        return;
    }
    if (pEvent->key() == Qt::Key_Return || pEvent->key() == Qt::Key_Enter)
    {
        OnFind();
        return;
    }
    CDialog::keyPressEvent(pEvent);
}

void CFindFileDlg::showEvent(QShowEvent* pEvent)
{
    CDialog::showEvent(pEvent);
    RaiseKeyFilter();
    m_pTypes->setFocus();
}

// ------------------------------------------------------ main window side

void CFindFileDlg::TrackTarget()
{
    const HWND main = GetMainWindowHandle();
    if (!main)
        return;
    NMPAYLOAD nm = MakeNotify(m_hWnd, 0, kNotifyActiveView);
    const LRESULT answer = ::SendMessage(main, nm);
    auto* view = reinterpret_cast<CView*>(answer);
    if (!view)
        return;
    m_hTarget = view->m_hWnd;
    TakeTargetLocation(false);
}

void CFindFileDlg::TakeTargetLocation(bool force)
{
    // Focus coming back (Esc, a summary's OK, the pane opened again, a
    // style switch) is no reason to put the window's folder over what the
    // user typed: a Replace All would then run over another tree.
    if (!m_lookInField.MayTakeWindowFolder(force))
        return;
    CWnd* view = m_hTarget && ::IsWindow(m_hTarget) ? CWnd::FromHandle(m_hTarget) : nullptr;
    if (!view)
        return;
    // The file the steps through files show is no place to look in: the
    // look-in stays what they walk.
    if (m_pStepViewer && m_pStepViewer->IsSessionWindow(m_hTarget))
        return;
    WString location;
    if (auto* viewer = dynamic_cast<CViewVarkelViewer*>(view))
        location = viewer->GetFilePath();
    else if (CDocSearchResults* doc = GetTargetDocument())
    {
        if (ResultStructure* result = doc->m_pResult)
            location = LookInField::ListingFolderText(result->GetSearchPaths());
    }
    if (location.empty())
        return;
    AddLookInToCombo(location);
    m_bFilling = true;
    m_pLookIn->setEditText(QString::fromStdU16String(StripUrlPassword(location)));
    m_bFilling = false;
    m_lookInField.TookWindowFolder();
    m_strCurrentLocation = location;
}

void CFindFileDlg::RequestLayoutStyle(int style)
{
    // Applied on the style timer, once the dialog is shown.
    if (style < 0 || style > 3)
        return;
    m_nPendingStyle = style;
    SetTimer(kStyleTimerId, 1);
}

void CFindFileDlg::RestoreFocus()
{
    setFocus();
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !focus->isVisible() || !(focus == this || isAncestorOf(focus)))
        m_pFind->setFocus();
}

void CFindFileDlg::SetFindText(const WString& text)
{
    m_pFind->setEditText(QString::fromStdU16String(text));
}

bool CFindFileDlg::GetSearchUp() const
{
    return m_pSearchUp->isChecked();
}

void CFindFileDlg::SetSearchUp(bool up)
{
    m_pSearchUp->setChecked(up);
}
