#include "app/dialogs/ProjectSettingsDlg.h"

#include "app/core/AppStringTable.h"
#include "app/core/SearchProject.h"
#include "base/FileQueries.h"
#include "base/PathNames.h"
#include "jobs/setup/ui/HolderListBox.h"
#include "jobs/setup/ui/SetupFileDialogs.h"
#include "mainframe/ui/UiText.h"
#include "platform/ui/WinApp.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

IMPLEMENT_DYNCREATE(CProjectSettingsDlg, CDialog)

namespace
{
struct ListInfo
{
    int controlId;
    uint32_t captionId;
    const WChar* captionKey;
    uint32_t tabId;
    const WChar* tabKey;
    uint32_t filterId; // 0: folders
    const WChar* filterKey;
};

const ListInfo kListInfo[kProjectListCount] = {
    {1011, 139, u"IDS_INDEXFILES", 136, u"IDS_INDEXES", 140, u"IDS_INDEXFILESMASK"},
    {1012, 141, u"IDS_SEARCHFOLDERS", 137, u"IDS_FOLDERS", 0, nullptr},
    {1013, 142, u"IDS_CLASSIFICATORFILES", 138, u"IDS_CLASSES", 143,
     u"IDS_CLASSIFICATORFILESMASK"},
};

// The tabs' order.
const ProjectListKind kTabOrder[] = {kProjectFolders, kProjectIndexFiles,
                                     kProjectClassificatorFiles};

struct ButtonInfo
{
    int id;
    const char* text;
    const WChar* key;
};

const ButtonInfo kButtons[] = {
    {1, "OK", u"IDD_PROJECT_SETTINGS_DIALOG_BTN_OK"},
    {2, "Cancel", u"IDD_PROJECT_SETTINGS_DIALOG_BTN_CANCEL"},
    {1007, "Load", u"IDD_PROJECT_SETTINGS_DIALOG_BTN_LOAD"},
    {1005, "Save", u"IDD_PROJECT_SETTINGS_DIALOG_BTN_SAVE"},
    {1006, "Save As...", u"IDD_PROJECT_SETTINGS_DIALOG_BTN_SAVEAS"},
};
} // namespace

CProjectSettingsDlg::CProjectSettingsDlg(QWidget* pParent) : CDialog(pParent)
{
    setObjectName(QStringLiteral("CProjectSettingsDlg"));
    SetPlacementKey(u"IDD_PROJECT_SETTINGS");
    setWindowTitle(QStringLiteral("Project Settings"));
    setSizeGripEnabled(true);
    auto* layout = new QHBoxLayout(this);
    m_pArea = new QWidget(this);
    auto* area = new QVBoxLayout(m_pArea);
    area->setContentsMargins(0, 0, 0, 0);
    m_pTabs = new QTabWidget(m_pArea);
    m_pTabs->setObjectName(QStringLiteral("1004"));
    area->addWidget(m_pTabs);
    layout->addWidget(m_pArea, 1);
    auto* buttons = new QVBoxLayout;
    for (const ButtonInfo& info : kButtons)
    {
        auto* button = new QPushButton(QString::fromLatin1(info.text), this);
        button->setObjectName(QString::number(info.id));
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);
    GetButton(IDOK)->setDefault(true);
    connect(GetButton(IDOK), &QPushButton::clicked, this, [this] { accept(); });
    connect(GetButton(IDCANCEL), &QPushButton::clicked, this, [this] { reject(); });
    connect(GetButton(1007), &QPushButton::clicked, this, [this] { OnLoad(); });
    connect(GetButton(1005), &QPushButton::clicked, this, [this] { OnSave(); });
    connect(GetButton(1006), &QPushButton::clicked, this, [this] { OnSaveAs(); });
    resize(560, 360);
}

CProjectSettingsDlg::~CProjectSettingsDlg() = default;

QPushButton* CProjectSettingsDlg::GetButton(UINT nID) const
{
    return findChild<QPushButton*>(QString::number(nID), Qt::FindDirectChildrenOnly);
}

void CProjectSettingsDlg::SetIndexFiles(const std::vector<WString>& list)
{
    m_lists[kProjectIndexFiles] = list;
}

void CProjectSettingsDlg::SetFolders(const std::vector<WString>& list)
{
    m_lists[kProjectFolders] = list;
}

void CProjectSettingsDlg::SetClassificatorFiles(const std::vector<WString>& list)
{
    m_lists[kProjectClassificatorFiles] = list;
}

void CProjectSettingsDlg::SetProjectPath(const WString& path)
{
    m_strProjectPath = path;
    setWindowTitle(Q(GetAppString(135, u"IDS_PROJECTSETTINGS") + u" - " + ExtractFileName(path)));
}

bool CProjectSettingsDlg::OnInitDialog()
{
    setWindowIcon(QApplication::windowIcon());
    size_t shown = 0;
    for (size_t i = 0; i < kProjectListCount; ++i)
    {
        if (!m_bShow[i])
            continue;
        const ListInfo& info = kListInfo[i];
        auto* holder = new CHolderListBox(m_pArea);
        holder->setObjectName(QString::number(info.controlId));
        holder->SetDlgCtrlID(info.controlId);
        const WString caption = GetAppString(info.captionId, info.captionKey);
        if (holder->Initialize(caption) != 0)
        {
            // The lists after one that cannot be made are left out too.
            delete holder;
            break;
        }
        CEditListBoxEx& list = holder->GetEditListBox();
        if (info.filterId)
        {
            list.SetListEditStyle(caption, LBS_XT_CHOOSEFILE);
            list.SetBrowseFilter(GetAppString(info.filterId, info.filterKey));
        }
        else
            list.SetListEditStyle(caption, LBS_XT_CHOOSEDIR);
        m_holders[i] = holder;
        ++shown;
    }
    for (ProjectListKind kind : kTabOrder)
        if (CHolderListBox* holder = m_holders[kind])
        {
            if (shown > 1)
                m_pTabs->addTab(holder,
                                Q(GetAppString(kListInfo[kind].tabId, kListInfo[kind].tabKey)));
            else
                m_pArea->layout()->addWidget(holder);
        }
    if (shown > 1)
        m_pTabs->setCurrentIndex(0);
    // One list needs no tabs: it fills the area alone.
    m_pTabs->setVisible(shown > 1);
    for (CHolderListBox* holder : m_holders)
        if (holder)
        {
            if (shown <= 1)
                holder->show();
        }
    for (size_t i = 0; i < kProjectListCount; ++i)
        if (m_holders[i])
            m_holders[i]->GetEditListBox().AddStrings(m_lists[i]);

    SetProjectPath(m_strProjectPath);
    CAppStringTable& strings = CAppStringTable::GetInstance();
    setWindowTitle(
        Q(strings.GetStringDef(u"IDD_PROJECT_SETTINGS_DIALOG", windowTitle().toStdU16String())));
    for (const ButtonInfo& info : kButtons)
        if (QPushButton* button = GetButton(UINT(info.id)))
            button->setText(Q(strings.GetStringDef(info.key, button->text().toStdU16String())));
    return true;
}

void CProjectSettingsDlg::showEvent(QShowEvent* pEvent)
{
    CDialog::showEvent(pEvent);
    if (QPushButton* ok = GetButton(IDOK))
        ok->setFocus();
}

bool CProjectSettingsDlg::ReadBackLists(ProjectLists& lists)
{
    ProjectLists boxes;
    for (size_t i = 0; i < kProjectListCount; ++i)
        if (m_holders[i])
            boxes[i] = m_holders[i]->GetEditListBox().GetStrings();
    std::array<bool, kProjectListCount> shown = {};
    for (size_t i = 0; i < kProjectListCount; ++i)
        shown[i] = m_holders[i] != nullptr;
    lists = ReadBackProjectLists(m_lists, shown, boxes);
    if (const WString* bad = FindUnstorableProjectEntry(lists))
    {
        AfxMessageBox(CAppStringTable::GetInstance().GetStringDef(
                          u"IDS_PROJECT_ENTRY_WITH_LINE_BREAK",
                          u"A name holding a line break cannot be kept in a project: ") +
                          *bad,
                      MB_OK | MB_ICONERROR);
        return false;
    }
    return true;
}

bool CProjectSettingsDlg::WriteTo(const WString& path)
{
    ProjectLists lists;
    if (!ReadBackLists(lists))
        return false;
    WriteProjectFile(path, lists[kProjectIndexFiles], lists[kProjectFolders],
                     lists[kProjectClassificatorFiles]);
    return true;
}

void CProjectSettingsDlg::OnOK()
{
    ProjectLists lists;
    if (!ReadBackLists(lists))
        return;
    m_lists = std::move(lists);
    EndDialog(IDOK);
}

void CProjectSettingsDlg::OnLoad()
{
    FileDialogRequest request;
    request.kind = FileDialogRequest::Open;
    request.parent = this;
    request.filter = GetAppString(134, u"IDS_PROJECTFILESMASK");
    WString chosen;
    if (!GetSetupFileDialogs().Ask(request, chosen))
        return;
    ProjectLists read;
    // A file that cannot be read (a FIFO or a device among them: it is
    // never waited on) leaves the lists empty.
    ReadProjectFile(chosen, read[kProjectIndexFiles], read[kProjectFolders],
                    read[kProjectClassificatorFiles], false);
    for (size_t i = 0; i < kProjectListCount; ++i)
        if (m_holders[i])
        {
            CEditListBoxEx& list = m_holders[i]->GetEditListBox();
            list.ResetContent();
            list.AddStrings(read[i]);
        }
    SetProjectPath(chosen);
}

void CProjectSettingsDlg::OnSave()
{
    // A project never saved (no path, or a folder's) is saved under a name
    // asked for first.
    const DWORD attributes = m_strProjectPath.empty()
                                 ? INVALID_FILE_ATTRIBUTES
                                 : GetFileAttributesLong(m_strProjectPath);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
    {
        OnSaveAs();
        return;
    }
    WriteTo(m_strProjectPath);
}

void CProjectSettingsDlg::OnSaveAs()
{
    FileDialogRequest request;
    request.kind = FileDialogRequest::Save;
    request.parent = this;
    request.filter = GetAppString(134, u"IDS_PROJECTFILESMASK");
    WString chosen;
    if (!GetSetupFileDialogs().Ask(request, chosen))
        return;
    if (WriteTo(chosen))
        SetProjectPath(chosen);
}
