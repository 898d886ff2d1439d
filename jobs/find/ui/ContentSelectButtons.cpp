/*
 * Lets small buttons put menu pieces and browsed paths into a neighbouring text field. A click
 * takes the class's busy flag, runs a popup through RunContentSelectMenu or a file dialog through
 * Browse, and writes the result into the edit found from the target. Both steps can be replaced
 * through the static functions of CDirSelectButton, which serve the other two classes as well.
 * SetTarget has to come first, as without a target a click changes nothing.
 */
#include "jobs/find/ui/ContentSelectButtons.h"

#include "base/LogManager.h"
#include "jobs/find/ContentSelect.h"
#include "platform/CommandIds.h"
#include "mainframe/ui/MenuBuilder.h"
#include "platform/ui/FileDialog.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>

bool CDirSelectButton::s_bBusy = false;
// A separate flag that hides the base class's one, so an open directory menu does not block the
// file buttons.
bool CFileSelectButton::s_bBusy = false;
bool CExpressionSelectButton::s_bBusy = false;

std::function<uint32_t(QMenu& menu, const QPoint& at)> CDirSelectButton::s_execMenu;
std::function<WString(QWidget*, bool, const WString&, const WString&)> CDirSelectButton::s_browse;

namespace
{
// Clears a class's busy flag and releases the button however the click ends.
class BusyScope
{
public:
    // Menus and file dialogs run their own event loop, in which further clicks can arrive; the
    // flag turns those away.
    BusyScope(bool& flag, QToolButton* button) : m_flag(flag), m_button(button)
    {
        m_flag = true;
        m_button->setDown(true);
    }
    ~BusyScope()
    {
        // The button may be destroyed while that loop runs, and the QPointer is then null. The
        // flag is static and outlives it.
        if (m_button)
            m_button->setDown(false);
        m_flag = false;
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& m_flag;
    QPointer<QToolButton> m_button;
};

// Answers null for a combo box that is not editable. Any other widget is searched for a line edit
// among its children.
QLineEdit* EditOf(QWidget* target)
{
    if (!target)
        return nullptr;
    if (auto* combo = qobject_cast<QComboBox*>(target))
        return combo->lineEdit();
    if (auto* edit = qobject_cast<QLineEdit*>(target))
        return edit;
    return target->findChild<QLineEdit*>();
}

QString ToFilterList(const WString& filter)
{
    // "Text|*.txt|All|*.*||" into Qt's "Text (*.txt);;All (*.*)".
    QStringList parts = QString::fromStdU16String(filter).split(u'|');
    QStringList out;
    // Takes the parts in pairs of text and pattern. The example splits into six parts, and the
    // last pair, from the closing bars, is empty and skipped. Semicolons become spaces:
    // "*.cpp;*.h" gives "(*.cpp *.h)".
    for (int i = 0; i + 1 < parts.size(); i += 2)
        if (!parts[i].isEmpty())
            out << parts[i] + QStringLiteral(" (") + parts[i + 1].replace(u';', u' ') +
                       QStringLiteral(")");
    return out.join(QStringLiteral(";;"));
}

// An empty answer means cancelled. The filter matters only when a file is browsed.
WString DefaultBrowse(QWidget* parent, bool file, const WString& filter, const WString& start)
{
    CFileDialog dialog(parent, QString(), QString::fromStdU16String(start));
    if (file)
    {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        const QString filters = ToFilterList(filter);
        if (!filters.isEmpty())
            dialog.setNameFilter(filters);
    }
    else
    {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return WString();
    return dialog.selectedFiles().front().toStdU16String();
}

WString Browse(QWidget* parent, bool file, const WString& filter, const WString& start)
{
    return CDirSelectButton::s_browse ? CDirSelectButton::s_browse(parent, file, filter, start)
                                      : DefaultBrowse(parent, file, filter, start);
}
} // namespace

uint32_t RunContentSelectMenu(QToolButton* button, int submenu)
{
    findfile::RegisterContentSelectMenu();
    QMenu* popup = CreatePopupMenu(findfile::kContentSelectMenu, size_t(submenu), button,
                                   [](UINT nID, const WString& text, QMenu* menu)
                                   {
                                       auto* action =
                                           menu->addAction(QString::fromStdU16String(text));
                                       // The command id travels with the action, so the chosen
                                       // action can be turned back into a command below.
                                       action->setData(uint(nID));
                                       return action;
                                   });
    // Answers 0, the same as a dismissed menu, so callers need no separate case.
    if (!popup)
    {
        ReportAssertion(u"pPopup != NULL", u"ContentSelectButton", 0);
        return 0;
    }
    // Deletes the popup on both return paths; otherwise each click would leave one behind as a
    // child of the button.
    std::unique_ptr<QMenu> owner(popup);
    const QPoint at = button->mapToGlobal(button->rect().topRight());
    if (CDirSelectButton::s_execMenu)
        return CDirSelectButton::s_execMenu(*popup, at);
    QAction* chosen = popup->exec(at);
    return chosen ? chosen->data().toUInt() : 0;
}

// ---------------------------------------------------------------- dir

CDirSelectButton::CDirSelectButton(QWidget* parent) : QToolButton(parent)
{
    setText(QStringLiteral("..."));
    // The call is virtual, so this connection also serves CFileSelectButton. Connecting again in a
    // derived class would run its handler twice per click.
    connect(this, &QToolButton::clicked, this, [this] { OnClicked(); });
}

void CDirSelectButton::SetTarget(QWidget* target, int style, uint32_t menuId, int submenu,
                                 bool fileDialog, const WString& filter)
{
    m_pTarget = target;
    m_nStyle = style;
    m_nMenuId = menuId;
    m_nSubmenu = submenu;
    m_bFileDialog = fileDialog;
    m_strFilter = filter;
}

QLineEdit* CDirSelectButton::GetTargetEdit() const
{
    return EditOf(m_pTarget);
}

void CDirSelectButton::InsertText(const WString& text)
{
    // insert works at the cursor and replaces a selection, leaving the rest of the field in place.
    if (QLineEdit* edit = GetTargetEdit())
        edit->insert(QString::fromStdU16String(text));
}

void CDirSelectButton::OnClicked()
{
    if (s_bBusy || !GetTargetEdit())
        return;
    BusyScope busy(s_bBusy, this);
    const uint32_t command = RunContentSelectMenu(this, m_nSubmenu);
    if (command == ID_CONTENT_SELECT_BROWSE)
    {
        // Browsing starts from the path now in the field.
        const WString chosen =
            Browse(this, m_bFileDialog, m_strFilter, GetTargetEdit()->text().toStdU16String());
        if (!chosen.empty())
            InsertText(chosen);
        return;
    }
    // A dismissed menu arrives here too, as command 0; an empty macro text inserts nothing.
    const WString macro = findfile::DirMacroText(command);
    if (!macro.empty())
        InsertText(macro);
}

// --------------------------------------------------------------- file

CFileSelectButton::CFileSelectButton(QWidget* parent) : CDirSelectButton(parent)
{
    m_nStyle = 2;
    m_bFileDialog = true;
}

// Goes straight to the file dialog without a menu, and starts in m_initialFolder instead of the
// field's text.
void CFileSelectButton::OnClicked()
{
    if (s_bBusy || !GetTargetEdit())
        return;
    BusyScope busy(s_bBusy, this);
    const WString chosen = Browse(this, true, m_strFilter, m_initialFolder);
    if (!chosen.empty())
        InsertText(chosen);
}

// --------------------------------------------------------- expression

CExpressionSelectButton::CExpressionSelectButton(QWidget* parent) : QToolButton(parent)
{
    setText(QStringLiteral(">"));
    connect(this, &QToolButton::clicked, this, [this] { OnClicked(); });
}

void CExpressionSelectButton::SetTarget(QWidget* dialog, int submenu, int comboId)
{
    m_pDialog = dialog;
    m_nSubmenu = submenu;
    m_nComboId = comboId;
}

QLineEdit* CExpressionSelectButton::GetTargetEdit() const
{
    if (!m_pDialog || !m_nComboId)
        return nullptr;
    // Looked up by object name at each click, so the combo may be created after SetTarget is
    // called.
    auto* combo = m_pDialog->findChild<QComboBox*>(QString::number(m_nComboId));
    return combo ? combo->lineEdit() : nullptr;
}

void CExpressionSelectButton::OnClicked()
{
    if (s_bBusy)
        return;
    BusyScope busy(s_bBusy, this);
    const uint32_t command = RunContentSelectMenu(this, m_nSubmenu);
    QLineEdit* edit = GetTargetEdit();
    if (!command || !edit)
        return;
    const WString field = edit->text().toStdU16String();
    // Without a selection both ends are the cursor position. With "cd" selected in "abcdef" the
    // range is 2 to 4, the end being exclusive.
    size_t start = size_t(edit->cursorPosition());
    size_t end = start;
    if (edit->hasSelectedText())
    {
        start = size_t(edit->selectionStart());
        end = start + size_t(edit->selectedText().size());
    }
    findfile::Insertion out;
    // On false the field, its selection and its undo history stay untouched.
    if (!findfile::InsertExpressionPiece(field, start, end, command, out))
        return;
    edit->setFocus();
    // One edit step, so that undo takes the whole piece back.
    edit->setSelection(0, int(field.size()));
    // out.text is the whole new field and not just the piece, so it replaces the full selection
    // made above. The caret is set afterwards because insert moves it to the end.
    edit->insert(QString::fromStdU16String(out.text));
    edit->setCursorPosition(int(out.caret));
}
