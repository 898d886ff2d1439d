/*
 * Shows a vector of external commands as an editable list of titles, with the fields of the
 * selected line below. Each list line carries a key into m_contents, which holds what belongs to
 * that line. Changes in the list lead to Sync, which rebuilds the vector from the lines; changes
 * in the fields go through WriteFields into both the vector and m_contents. m_bFilling marks the
 * page's own updates, so that the signals they raise are not taken for the user's edits.
 */
#include "jobs/find/ui/EditExternalCmds.h"

#include "app/core/AppStringTable.h"
#include "jobs/find/ui/AddExternalCmdDlg.h"
#include "jobs/find/ui/ContentSelectButtons.h"
#include "jobs/setup/ui/HolderListBox.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>

IMPLEMENT_DYNAMIC(CEditExternalCmds, CWnd)

namespace
{
const int kEdits[] = {1083, 1084, 1085};
const int kButtons[] = {1089, 1090, 1091};
const int kCheckIds[] = {1094, 1086, 1087, 1088};
constexpr int kKeyRole = Qt::UserRole + 1;
} // namespace

CEditExternalCmds::CEditExternalCmds(QWidget* pParent) : QWidget(pParent)
{
    setObjectName(QStringLiteral("CEditExternalCmds"));
    auto* grid = new QGridLayout(this);
    m_pHolder = new CHolderListBox(this);
    m_pHolder->setObjectName(QString::number(1092));
    grid->addWidget(m_pHolder, 0, 0, 1, 2);
    grid->setRowStretch(0, 1);
    grid->setColumnStretch(0, 1);
    AddExternalCmdRows(this, grid, 1);
    TranslateExternalCmdRows(this);

    WString caption = CAppStringTable::GetInstance().GetString(331, u"IDS_EXTERNAL_COMMANDS");
    if (caption.empty())
        caption = u"External commands";
    m_pHolder->Initialize(caption + u":");

    QListWidget* list = GetList().GetList();
    list->installEventFilter(this);
    QAbstractItemModel* model = list->model();
    connect(model, &QAbstractItemModel::rowsInserted, this, [this] { ScheduleSync(); });
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { ScheduleSync(); });
    connect(model, &QAbstractItemModel::dataChanged, this, [this] { ScheduleSync(); });
    for (int id : kEdits)
        connect(GetEdit(id), &QLineEdit::textChanged, this, [this] { WriteFields(); });
    for (int id : kCheckIds)
        connect(GetCheck(id), &QCheckBox::toggled, this, [this] { WriteFields(); });
    Reload();
}

CEditExternalCmds::~CEditExternalCmds()
{
    ReleaseHandle();
}

CEditListBoxEx& CEditExternalCmds::GetList() const
{
    return m_pHolder->GetEditListBox();
}

// The object name is the id in decimal: 1083 finds the direct child named 1083. findChild gives
// null when there is none, so the rows must exist before the constructor connects to them.
QLineEdit* CEditExternalCmds::GetEdit(int id) const
{
    return findChild<QLineEdit*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

QCheckBox* CEditExternalCmds::GetCheck(int id) const
{
    return findChild<QCheckBox*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

CDirSelectButton* CEditExternalCmds::GetButton(int id) const
{
    return findChild<CDirSelectButton*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

void CEditExternalCmds::SetCommands(std::vector<ExternalCommand>* pCommands)
{
    // Null falls back to the page's own list, so m_pCommands always points somewhere. Only the
    // pointer is kept: the caller's vector must outlive its use here.
    m_pCommands = pCommands ? pCommands : &m_ownCommands;
    Reload();
}

void CEditExternalCmds::Reload()
{
    m_bFilling = true;
    CEditListBoxEx& list = GetList();
    list.ResetContent();
    m_contents.clear();
    for (const ExternalCommand& command : *m_pCommands)
    {
        // Keys count on across reloads, so a new line never gets the key of an earlier fill.
        const int key = m_nNextKey++;
        m_contents[key] = command;
        const int row = list.AddString(command.m_strTitle);
        list.GetList()->item(row)->setData(kKeyRole, key);
    }
    list.SetCurSel(-1);
    // Drops a sync still queued: its timer finds the flag down and returns.
    m_bSyncPending = false;
    m_bFilling = false;
    ShowSelected();
}

void CEditExternalCmds::ScheduleSync()
{
    if (m_bFilling || m_bSyncPending)
        return;
    // A move is a removal and an insertion of the same line: the list is
    // read once both are done.
    m_bSyncPending = true;
    QTimer::singleShot(0, this,
                       [this]
                       {
                           // WriteFields, OnCommand or the event filter may have synced already,
                           // or Reload refilled the list.
                           if (!m_bSyncPending)
                               return;
                           Sync();
                           ShowSelected();
                       });
}

// Copies titles and contents into the vector by position. With lines A, B, C at ids 1, 2, 3,
// moving C to the top leaves ids 1, 2, 3 holding C, A, B; removing A instead leaves ids 1, 2
// holding B, C.
void CEditExternalCmds::Sync()
{
    m_bSyncPending = false;
    QListWidget* list = GetList().GetList();
    const int count = list->count();
    std::vector<ExternalCommand> lines(size_t(count > 0 ? count : 0));
    m_bFilling = true;
    for (int row = 0; row < count; ++row)
    {
        QListWidgetItem* item = list->item(row);
        const QVariant stored = item->data(kKeyRole);
        int key;
        if (stored.isValid())
            key = stored.toInt();
        else
        {
            key = m_nNextKey++;
            item->setData(kKeyRole, key);
        }
        // A new key creates an empty entry. Entries of removed lines stay until Reload, so a line
        // put back with its key finds its contents again.
        ExternalCommand& contents = m_contents[key];
        contents.m_strTitle = item->text().toStdU16String();
        lines[size_t(row)] = contents;
    }
    m_bFilling = false;

    // Assignment keeps the target's id: ids stay with the positions.
    std::vector<ExternalCommand>& commands = *m_pCommands;
    if (commands.size() > lines.size())
        commands.erase(commands.begin() + std::ptrdiff_t(lines.size()), commands.end());
    for (size_t i = 0; i < lines.size(); ++i)
    {
        if (i < commands.size())
            commands[i] = lines[i];
        else
        {
            // By the same assignment rule, added keeps the id it was constructed with, not the one
            // in lines[i].
            ExternalCommand added;
            added = lines[i];
            commands.push_back(added);
        }
    }
}

int CEditExternalCmds::SelectedCommand() const
{
    const int row = GetList().GetCurSel();
    // The list can be ahead of the vector: with three commands, a fourth line just added (row 3)
    // gives -1 until Sync runs.
    return row >= 0 && size_t(row) < m_pCommands->size() ? row : -1;
}

void CEditExternalCmds::ShowSelected()
{
    const int selected = SelectedCommand();
    const bool enable = selected >= 0;
    // Without the flag, the first field filled would make WriteFields read the half-filled rows
    // back into the command.
    m_bFilling = true;
    ShowExternalCmdRows(this, enable ? (*m_pCommands)[size_t(selected)] : ExternalCommand());
    m_bFilling = false;
    for (int id : kEdits)
        GetEdit(id)->setEnabled(enable);
    for (int id : kButtons)
        GetButton(id)->setEnabled(enable);
    for (int id : kCheckIds)
        GetCheck(id)->setEnabled(enable);
}

void CEditExternalCmds::WriteFields()
{
    if (m_bFilling)
        return;
    // After a move or removal the row numbers no longer match the vector; writing first would
    // change another line's command.
    if (m_bSyncPending)
        Sync();
    const int selected = SelectedCommand();
    if (selected < 0)
        return;
    ExternalCommand& command = (*m_pCommands)[size_t(selected)];
    ReadExternalCmdRows(this, command);
    const QVariant key = GetList().GetList()->item(selected)->data(kKeyRole);
    // Sync rebuilds the vector from m_contents, so an edit missing here would be undone by the
    // next one.
    if (key.isValid())
        m_contents[key.toInt()] = command;
}

bool CEditExternalCmds::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == 1001 && HIWORD(wParam) == LBN_SELCHANGE)
    {
        // The selection can change before the queued sync has run, and ShowSelected looks the
        // command up by row.
        Sync();
        ShowSelected();
        return true;
    }
    return CWnd::OnCommand(wParam, lParam);
}

bool CEditExternalCmds::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    if (pWatched == GetList().GetList() &&
        (pEvent->type() == QEvent::FocusIn || pEvent->type() == QEvent::FocusOut) &&
        !m_bFilling)
    {
        // Leaving the list brings the vector up to date at once, without waiting for the timer;
        // only entering it refills the fields too.
        Sync();
        if (pEvent->type() == QEvent::FocusIn)
            ShowSelected();
    }
    return QWidget::eventFilter(pWatched, pEvent);
}
