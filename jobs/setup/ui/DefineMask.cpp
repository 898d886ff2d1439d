/*
 * Edits one file filter, m_filter, in a property grid below a name box and a toolbar. Chosen
 * names, toolbar commands and OK go to the CDefineMaskRules object that Rules() makes on first
 * use, and its answers decide when the grid is rebuilt and which buttons are enabled. The settings
 * must therefore be set before anything calls Rules(). EditMaskField runs the dialog for a single
 * mask field, and a static initializer at the end registers a preset hook with CMaskSelect.
 */
#include "jobs/setup/ui/DefineMask.h"

#include "app/core/AppStringTable.h"
#include "app/core/ProgramOptions.h"
#include "base/StringResources.h"
#include "jobs/setup/ui/DialogButtons.h"
#include "jobs/setup/ui/FileFilterPage.h"
#include "jobs/setup/ui/PropertyGridEx.h"
#include "jobs/setup/ui/SetupIcons.h"
#include "mainframe/ui/MaskSelect.h"
#include "mainframe/ui/UiText.h"
#include "platform/Ids.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

IMPLEMENT_DYNCREATE(CDefineMask, CDialog)

namespace
{
// The toolbar's pictures (in the strip of resource 186) and tooltips.
struct MaskButton
{
    UINT command;
    int image;
    UINT tooltip;
};
// The order here does not matter: CreateToolbar takes the order from kToolbarCommands and looks
// each command up in this table. A command with no row here gets no button.
const MaskButton kButtons[] = {
    {ID_LOAD_DEFAULT_FILTER, 7, 312}, {ID_LOAD_SEARCH_FILTER, 4, 313},
    {ID_LOAD_INDEX_FILTER, 5, 314},   {ID_LOAD_CLASS_FILTER, 6, 315},
    {ID_USE_FOR_SEARCH, 1, 316},      {ID_USE_FOR_INDEX, 2, 317},
    {ID_USE_FOR_CLASS, 3, 318},
};
} // namespace

// The ranges depend on the numeric values of the ids. ID_LOAD_INDEX_FILTER, for one, has no entry
// of its own and reaches OnToolbarCommand only while its value lies between ID_LOAD_SEARCH_FILTER
// and ID_LOAD_CLASS_FILTER, so take care when renumbering.
BEGIN_MESSAGE_MAP(CDefineMask, CDialog)
    ON_COMMAND_RANGE(ID_LOAD_DEFAULT_FILTER, ID_LOAD_DEFAULT_FILTER, &CDefineMask::OnToolbarCommand)
    ON_COMMAND_RANGE(ID_LOAD_SEARCH_FILTER, ID_LOAD_CLASS_FILTER, &CDefineMask::OnToolbarCommand)
    ON_COMMAND_RANGE(ID_USE_FOR_SEARCH, ID_USE_FOR_INDEX, &CDefineMask::OnToolbarCommand)
    ON_COMMAND_RANGE(ID_USE_FOR_CLASS, ID_USE_FOR_CLASS, &CDefineMask::OnToolbarCommand)
    ON_COMMAND(ID_MASK_IGNORED, &CDefineMask::OnIgnoredCommand)
    ON_UPDATE_COMMAND_UI(ID_MASK_IGNORED, &CDefineMask::OnUpdateIgnoredCommand)
    ON_MESSAGE(WM_PROPERTYGRID_NOTIFY, &CDefineMask::OnGridNotify)
END_MESSAGE_MAP()

CDefineMask::CDefineMask(QWidget* pParent) : CDialog(pParent)
{
    setObjectName(QStringLiteral("CDefineMask"));
    SetPlacementKey(u"IDD_MASK_DEFINE");
    setWindowTitle(QStringLiteral("Define file mask"));
    setWindowIcon(QApplication::windowIcon());
    setSizeGripEnabled(true);

    auto* layout = new QVBoxLayout(this);
    auto* nameRow = new QHBoxLayout;
    m_pNameLabel = new QLabel(QStringLiteral("File Mask Name:"), this);
    m_pNameLabel->setObjectName(QStringLiteral("1035"));
    m_pName = new QComboBox(this);
    m_pName->setObjectName(QStringLiteral("1034"));
    m_pName->setEditable(true);
    // Enter in the edit field must not add the typed text as an entry: OnNameSelected passes the
    // index and the count to the rules, so the list has to hold just the entries they supplied.
    m_pName->setInsertPolicy(QComboBox::NoInsert);
    // The name is what the user types: no completion from the stored ones.
    m_pName->setCompleter(nullptr);
    m_pName->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_pNameLabel->setBuddy(m_pName);
    nameRow->addWidget(m_pNameLabel);
    nameRow->addWidget(m_pName, 1);
    layout->addLayout(nameRow);

    m_pToolBar = new QToolBar(this);
    m_pToolBar->setObjectName(QStringLiteral("1033"));
    m_pToolBar->setIconSize(QSize(16, 16));
    layout->addWidget(m_pToolBar);

    m_pGridArea = new QVBoxLayout;
    layout->addLayout(m_pGridArea, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    AddOkCancelButtons(this, buttons, m_pOk, m_pCancel);
    layout->addLayout(buttons);
    // The two signals differ on purpose. editTextChanged follows every change of the text,
    // including those made by code, while activated comes only from a choice by the user, so
    // filling the list in OnInitDialog loads no filter.
    QObject::connect(m_pName, &QComboBox::editTextChanged, this, [this] { OnNameEdited(); });
    QObject::connect(m_pName, qOverload<int>(&QComboBox::activated), this,
                     [this](int index) { OnNameSelected(index); });
    resize(430, 560);
}

CDefineMask::~CDefineMask() = default;

// Makes the rules on the first call and keeps them. They are built on the settings known at that
// moment, so a later SetOptions does not reach them. The clear entry's text is fetched first
// because the constructor takes it, and OnNameSelected shows it again later.
CDefineMaskRules& CDefineMask::Rules()
{
    if (!m_pRules)
    {
        if (!m_pOptions)
            m_pOptions = &CProgramOptions::GetInstance();
        m_strClearItem = CAppStringTable::GetInstance().GetString(256, u"IDS_CLEARHISTORY");
        m_pRules = std::make_unique<CDefineMaskRules>(*m_pOptions, m_filter, m_strClearItem);
    }
    return *m_pRules;
}

bool CDefineMask::OnInitDialog()
{
    CDefineMaskRules& rules = Rules();
    m_pName->clear();
    for (const WString& item : rules.GetNameItems())
        m_pName->addItem(Q(item));
    // Adding entries to an empty combo box makes the first one current; -1 undoes that before the
    // filter's own name is put in the field.
    m_pName->setCurrentIndex(-1);
    m_pName->setEditText(Q(m_filter.m_strName));

    setWindowTitle(Text(u"IDD_MASK_DEFINE", u"Define file mask"));
    m_pOk->setText(Text(u"IDD_MASK_DEFINE_DIALOG_BTN_OK", u"OK"));
    m_pCancel->setText(Text(u"IDD_MASK_DEFINE_DIALOG_BTN_CANCEL", u"Cancel"));
    m_pNameLabel->setText(
        Text(u"IDD_MASK_DEFINE_DIALOG_STC_FILE_MASK_NAME", u"File Mask Name:"));

    CreateToolbar();
    BuildFilterGrid();
    // Called directly because editTextChanged stays silent when the text does not change, as with
    // an empty list and an unnamed filter; OK would then keep its initial state.
    OnNameEdited();
    UpdateToolbar();
    return true;
}

void CDefineMask::CreateToolbar()
{
    m_pToolBar->clear();
    for (UINT command : CDefineMaskRules::kToolbarCommands)
    {
        // A zero in kToolbarCommands stands for a separator.
        if (command == 0)
        {
            m_pToolBar->addSeparator();
            continue;
        }
        for (const MaskButton& button : kButtons)
            if (button.command == command)
            {
                QAction* action =
                    m_pToolBar->addAction(GetSetupIcon(IDB_MASK_TOOLBAR, button.image), QString());
                // The id kept here is what UpdateToolbar reads back to find the action's command.
                action->setData(command);
                action->setToolTip(Q(LoadStringResource(button.tooltip)));
                // A click is sent to the dialog as WM_COMMAND, so it takes the path through the
                // message map to OnToolbarCommand.
                QObject::connect(action, &QAction::triggered, this,
                                 [this, command]
                                 { ::SendMessage(m_hWnd, WM_COMMAND, WPARAM(command), 0); });
            }
    }
}

void CDefineMask::BuildFilterGrid()
{
    // The grid is made once and only emptied afterwards, so pointers from GetGrid and its place in
    // the layout stay good across rebuilds.
    if (!m_pGrid)
    {
        m_pGrid = new CPropertyGridEx(this);
        m_pGrid->setObjectName(QStringLiteral("1001"));
        m_pGrid->SetDlgCtrlID(1001);
        m_pGridArea->addWidget(m_pGrid);
    }
    else
        m_pGrid->ResetContent();
    CAppStringTable& strings = CAppStringTable::GetInstance();
    m_pGrid->AddCategory(strings.GetString(269, u"IDS_FILE_MASK_SEARCH_TMP"));
    CPropertyGridItem* filter =
        m_pGrid->AddCategory(strings.GetString(182, u"IDS_FILTER_SEARCH_RESULT_FILES"));
    // Repeated from Rules() because this method is public and may run before the rules exist.
    if (!m_pOptions)
        m_pOptions = &CProgramOptions::GetInstance();
    BuildFileFilterPage(filter, m_filter, m_pOptions->m_vecFileMasks);
}

void CDefineMask::RebuildGrid()
{
    BuildFilterGrid();
}

void CDefineMask::UpdateToolbar()
{
    CDefineMaskRules& rules = Rules();
    // Separators carry no data, so their id reads as 0 and they are passed over.
    for (QAction* action : m_pToolBar->actions())
        if (const UINT id = action->data().toUInt())
            action->setEnabled(rules.IsCommandEnabled(id));
}

void CDefineMask::SaveNamedFilter()
{
    Rules().SaveNamedFilter(m_pName->currentText().toStdU16String());
}

void CDefineMask::OnNameEdited()
{
    m_pOk->setEnabled(CDefineMaskRules::IsOkEnabled(m_pName->currentText().toStdU16String()));
}

void CDefineMask::OnNameSelected(int index)
{
    if (index < 0)
        return;
    const WString text = m_pName->itemText(index).toStdU16String();
    switch (Rules().OnNameSelected(size_t(index), size_t(m_pName->count()), text))
    {
    // The loaded filter replaces what the grid shows, so its rows are built anew and the buttons
    // judged again.
    case CDefineMaskRules::Selection::Loaded:
        RebuildGrid();
        UpdateToolbar();
        break;
    // Only the clear entry goes back into the box. Index -1 and the empty text keep it from
    // appearing as the filter's name, and emptying the text also brings OnNameEdited to judge OK
    // again.
    case CDefineMaskRules::Selection::Cleared:
        m_pName->clear();
        m_pName->addItem(Q(m_strClearItem));
        m_pName->setCurrentIndex(-1);
        m_pName->setEditText(QString());
        break;
    case CDefineMaskRules::Selection::Nothing:
        break;
    }
}

void CDefineMask::OnToolbarCommand(UINT nID)
{
    // The grid is rebuilt only when the rules answer true, but the buttons are refreshed after any
    // command.
    if (Rules().OnCommand(nID))
        RebuildGrid();
    UpdateToolbar();
}

LRESULT CDefineMask::OnGridNotify(WPARAM, LPARAM)
{
    // Only the buttons follow an edit in the grid; rebuilding here would throw away the rows the
    // user is working in.
    UpdateToolbar();
    return 0;
}

void CDefineMask::OnOK()
{
    Rules().OnOK(m_pName->currentText().toStdU16String());
    EndDialog(IDOK);
}

void CDefineMask::OnCancel()
{
    EndDialog(IDCANCEL);
}

bool EditMaskField(QWidget* pParent, WString& fieldText, CProgramOptions* pOptions)
{
    CProgramOptions& options = pOptions ? *pOptions : CProgramOptions::GetInstance();
    CDefineMask dialog(pParent);
    dialog.SetOptions(&options);
    // Must come before DoModal, since OnInitDialog takes the name and the grid's rows from this
    // filter.
    dialog.GetFilter() = PresetFilterForMaskField(options, fieldText);
    if (dialog.DoModal() != IDOK)
        return false;
    fieldText = MaskFieldAfterOK(dialog.GetFilter());
    return true;
}

namespace
{
// The panels' mask prompt sits below this library and makes the dialog by
// name; this is how it gives the dialog its settings and the current filter.
const bool s_maskSelectPresetSet = []
{
    // Runs during static initialization; the constant exists only to give the lambda a reason to
    // run. A dialog of another class fails the dynamic_cast and is left as it is.
    CMaskSelect::s_presetDefineMask = [](CDialog& dialog, CProgramOptions& options)
    {
        if (auto* mask = dynamic_cast<CDefineMask*>(&dialog))
        {
            mask->SetOptions(&options);
            mask->GetFilter() = options.m_searchFilter;
        }
    };
    return true;
}();
} // namespace
