/*
 * Builds the controls for editing an external command and moves its values between them and an
 * ExternalCommand. The row functions work on whatever widget owns the controls and find them by
 * object name, which is the control's number in decimal. The dialog adds the rows under its own
 * title field in the constructor, translates and fills them in OnInitDialog, and reads them back
 * into m_command in OnOK. The rows must therefore be added to an owner before they are translated,
 * shown or read.
 */
#include "jobs/find/ui/AddExternalCmdDlg.h"

#include "app/core/AppStringTable.h"
#include "base/PathNames.h"
#include "jobs/find/ContentSelect.h"
#include "jobs/find/ui/ContentSelectButtons.h"
#include "mainframe/ui/UiText.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <utility>
#include <vector>

IMPLEMENT_DYNCREATE(CAddExternalCmdDlg, CDialog)

namespace
{
// One labelled edit with its browse button. The numbers become the object names; text is shown
// until the rows are translated and is then passed along with key to the lookup.
// ShowExternalCmdRows and ReadExternalCmdRows repeat the edit numbers, so a change here must be
// made there too.
struct Row
{
    int label;
    int edit;
    int button;
    const char16_t* key;
    const char16_t* text;
    int popup;
};
const Row kRows[] = {
    {1080, 1083, 1089, u"IDD_ADD_EXTERNAL_CMD_DLG_STC_COMMAND", u"Command:", findfile::kPopupDir},
    {1081, 1084, 1090, u"IDD_ADD_EXTERNAL_CMD_DLG_STC_ARGUMENTS", u"Arguments:",
     findfile::kPopupArg},
    {1082, 1085, 1091, u"IDD_ADD_EXTERNAL_CMD_DLG_STC_INITIAL_DIR", u"Initial directory:",
     findfile::kPopupInit},
};

struct Check
{
    int id;
    const char16_t* key;
    const char16_t* text;
};
// The boxes appear in this order, which is not that of their numbers.
const Check kChecks[] = {
    {1094, u"IDD_ADD_EXTERNAL_CMD_DLG_CHK_EXECUTE_THROUGH_VARKEL_BUILDIN_CONSOLE",
     u"Execute through Varkel built-in console"},
    {1086, u"IDD_ADD_EXTERNAL_CMD_DLG_CHK_EXECUTE_THROUGH_SHELL", u"Execute through shell"},
    {1087, u"IDD_ADD_EXTERNAL_CMD_DLG_CHK_OPEN_SHELL_WINDOW", u"Open shell window"},
    {1088, u"IDD_ADD_EXTERNAL_CMD_DLG_CHK_CLOSE_SHELL_WINDOW", u"Close shell window"},
};
} // namespace

// Reorders the filter so that the pair for every file comes first and the others keep their order:
// "Programs|*.exe|All|*||" becomes "All|*|Programs|*.exe||". A filter that yields no pair is
// returned as it is.
WString ExternalProgramFilter()
{
    const WString filter = CAppStringTable::GetInstance().GetStringDef(
        u"IDS_EXECUTABLES", u"All Files (*)|*||");
    // Pairs of description and pattern; the one for every file goes first.
    std::vector<std::pair<WString, WString>> pairs;
    size_t begin = 0;
    std::vector<WString> parts;
    // Text after the last bar is dropped. The closing double bar leaves an empty part at the end,
    // which the loop below does not take for a pair.
    for (size_t end; (end = filter.find(u'|', begin)) != WString::npos; begin = end + 1)
        parts.push_back(filter.substr(begin, end - begin));
    for (size_t i = 0; i + 1 < parts.size(); i += 2)
    {
        if (parts[i].empty())
            break;
        pairs.emplace_back(parts[i], parts[i + 1]);
    }
    std::stable_partition(pairs.begin(), pairs.end(),
                          [](const auto& p) { return p.second == u"*.*" || p.second == u"*"; });
    WString out;
    for (const auto& [description, pattern] : pairs)
        out += description + u"|" + pattern + u"|";
    return out.empty() ? filter : out + u"|";
}

// Returns the first free grid line. An edit row takes two lines, the label above the edit and its
// button, and a check box takes one, so starting at 2 gives 2 + 3 * 2 + 4 = 12. The controls
// become children of pOwner, which deletes them and lets the other functions find them.
int AddExternalCmdRows(QWidget* pOwner, QGridLayout* pGrid, int line)
{
    const WString filter = ExternalProgramFilter();
    for (const Row& row : kRows)
    {
        auto* label = new QLabel(QString::fromStdU16String(row.text), pOwner);
        label->setObjectName(QString::number(row.label));
        auto* edit = new QLineEdit(pOwner);
        edit->setObjectName(QString::number(row.edit));
        label->setBuddy(edit);
        auto* button = new CDirSelectButton(pOwner);
        button->setObjectName(QString::number(row.button));
        // The program is a file; the start folder a folder.
        button->SetTarget(edit, 4, findfile::kContentSelectMenu, row.popup,
                          row.popup == findfile::kPopupDir, filter);
        pGrid->addWidget(label, line++, 0, 1, 2);
        pGrid->addWidget(edit, line, 0);
        pGrid->addWidget(button, line++, 1);
    }
    for (const Check& check : kChecks)
    {
        auto* box = new QCheckBox(QString::fromStdU16String(check.text), pOwner);
        box->setObjectName(QString::number(check.id));
        pGrid->addWidget(box, line++, 0, 1, 2);
    }
    return line;
}

// Replaces the built-in English texts. The controls are used without a null test, so
// AddExternalCmdRows must have run on the same owner.
void TranslateExternalCmdRows(QWidget* pOwner)
{
    for (const Row& row : kRows)
        pOwner->findChild<QLabel*>(QString::number(row.label), Qt::FindDirectChildrenOnly)
            ->setText(Text(row.key, row.text));
    for (const Check& check : kChecks)
        pOwner->findChild<QCheckBox*>(QString::number(check.id), Qt::FindDirectChildrenOnly)
            ->setText(Text(check.key, check.text));
}

void ShowExternalCmdRows(QWidget* pOwner, const ExternalCommand& command)
{
    auto edit = [pOwner](int id)
    { return pOwner->findChild<QLineEdit*>(QString::number(id), Qt::FindDirectChildrenOnly); };
    auto check = [pOwner](int id)
    { return pOwner->findChild<QCheckBox*>(QString::number(id), Qt::FindDirectChildrenOnly); };
    edit(1083)->setText(QString::fromStdU16String(command.m_strCommand));
    edit(1084)->setText(QString::fromStdU16String(command.m_strArguments));
    edit(1085)->setText(QString::fromStdU16String(command.m_strStartFolder));
    check(1094)->setChecked(command.m_bRunInConsole != 0);
    check(1086)->setChecked(command.m_bRunThroughShell != 0);
    check(1087)->setChecked(command.m_bKeepShellWindow != 0);
    check(1088)->setChecked(command.m_bCloseShellWindow != 0);
}

// Overwrites the three texts, untrimmed, and the four flags, each as 0 or 1. The title is not
// among the rows and is left to the caller.
void ReadExternalCmdRows(const QWidget* pOwner, ExternalCommand& command)
{
    auto edit = [pOwner](int id)
    {
        return pOwner->findChild<QLineEdit*>(QString::number(id), Qt::FindDirectChildrenOnly)
            ->text()
            .toStdU16String();
    };
    auto check = [pOwner](int id) -> uint8_t
    {
        return pOwner->findChild<QCheckBox*>(QString::number(id), Qt::FindDirectChildrenOnly)
            ->isChecked();
    };
    command.m_strCommand = edit(1083);
    command.m_strArguments = edit(1084);
    command.m_strStartFolder = edit(1085);
    command.m_bRunInConsole = check(1094);
    command.m_bRunThroughShell = check(1086);
    command.m_bKeepShellWindow = check(1087);
    command.m_bCloseShellWindow = check(1088);
}

CAddExternalCmdDlg::CAddExternalCmdDlg(QWidget* pParent) : CDialog(pParent)
{
    setObjectName(QStringLiteral("CAddExternalCmdDlg"));
    setWindowTitle(QStringLiteral("Add external command"));
    setSizeGripEnabled(true);
    SetPlacementKey(u"IDD_ADD_EXTERNAL_CMD_DLG");
    auto* grid = new QGridLayout(this);
    auto* titleLabel = new QLabel(QStringLiteral("Title:"), this);
    titleLabel->setObjectName(QString::number(1092));
    auto* title = new QLineEdit(this);
    title->setObjectName(QString::number(1093));
    titleLabel->setBuddy(title);
    grid->addWidget(titleLabel, 0, 0, 1, 2);
    grid->addWidget(title, 1, 0, 1, 2);
    const int line = AddExternalCmdRows(this, grid, 2);
    // The edits take up extra width, while the browse buttons in column 1 keep theirs.
    grid->setColumnStretch(0, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QString::number(IDOK));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QString::number(IDCANCEL));
    // Without this Cancel would become the default button when it gets the focus, and Enter there
    // would no longer mean OK.
    cancel->setAutoDefault(false);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, line, 0, 1, 2);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
}

// Looks at direct children only, so a widget of the same name deeper down is not taken. Null when
// no line edit has this number.
QLineEdit* CAddExternalCmdDlg::GetEdit(int id) const
{
    return findChild<QLineEdit*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

QCheckBox* CAddExternalCmdDlg::GetCheck(int id) const
{
    return findChild<QCheckBox*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

CDirSelectButton* CAddExternalCmdDlg::GetButton(int id) const
{
    return findChild<CDirSelectButton*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

// m_command must hold the values to edit before this runs, as they are copied into the controls
// here.
bool CAddExternalCmdDlg::OnInitDialog()
{
    setWindowTitle(Text(u"IDD_ADD_EXTERNAL_CMD_DLG", u"Add external command"));
    findChild<QPushButton*>(QString::number(IDOK))
        ->setText(Text(u"IDD_ADD_EXTERNAL_CMD_DLG_BTN_OK", u"OK"));
    findChild<QPushButton*>(QString::number(IDCANCEL))
        ->setText(Text(u"IDD_ADD_EXTERNAL_CMD_DLG_BTN_CANCEL", u"Cancel"));
    findChild<QLabel*>(QString::number(1092))
        ->setText(Text(u"IDD_ADD_EXTERNAL_CMD_DLG_STC_TITLE", u"Title:"));
    TranslateExternalCmdRows(this);

    GetEdit(1093)->setText(QString::fromStdU16String(m_command.m_strTitle));
    ShowExternalCmdRows(this, m_command);
    GetEdit(1093)->setFocus(Qt::OtherFocusReason);
    // False, as in MFC, because the focus has been set here, on the title.
    return false;
}

void CAddExternalCmdDlg::OnOK()
{
    m_command.m_strTitle = GetEdit(1093)->text().toStdU16String();
    // Has to come before the title is set below, which is made from the command read here.
    ReadExternalCmdRows(this, m_command);
    // Whatever was typed, the title names the program.
    m_command.m_strTitle = ExtractFileTitle(m_command.m_strCommand);
    CDialog::OnOK();
}
