/*
 * Puts an accelerator table's keys on the frame's command actions and settles, for a key typed in
 * one of the frame's text fields, whether the field or the shortcut gets it. The filter works on
 * ShortcutOverride, which Qt sends to the focused widget before it tries shortcuts: accepted, the
 * key goes to the widget as a normal key press; ignored, it is tried as a shortcut. The filter
 * looks its table up by id at each such key, apart from the shortcuts already installed.
 */
#include "mainframe/ui/AcceleratorShortcuts.h"

#include "mainframe/ui/KeyTranslation.h"
#include "platform/ui/FrameWnd.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <map>

bool InstallAccelerators(CFrameWnd* pFrame, UINT nTableId)
{
    const std::vector<ACCEL>* table = FindAcceleratorTable(nTableId);
    if (!pFrame || !table)
        return false;
    // Gathered by command first, so a command with two keys in the table gets both in one step.
    std::map<UINT, QList<QKeySequence>> keys;
    for (const ACCEL& entry : *table)
    {
        const QKeySequence sequence = AccelToKeySequence(entry);
        if (!sequence.isEmpty())
            keys[entry.cmd].append(sequence);
    }
    for (auto& [nID, sequences] : keys)
    {
        QAction* action = pFrame->GetCommandAction(nID);
        // setShortcuts replaces the whole list, so it starts from the present one; the duplicate
        // check makes a second installation harmless.
        QList<QKeySequence> all = action->shortcuts();
        for (const QKeySequence& sequence : sequences)
            if (!all.contains(sequence))
                all.append(sequence);
        action->setShortcuts(all);
        action->setShortcutContext(Qt::WindowShortcut);
    }
    return true;
}

bool IsTextField(const QWidget* pWidget)
{
    if (!pWidget)
        return false;
    if (const auto* combo = qobject_cast<const QComboBox*>(pWidget))
        return combo->isEditable();
    if (const auto* text = qobject_cast<const QTextEdit*>(pWidget))
        return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(pWidget))
        return !plain->isReadOnly();
    // Unlike the text edits above, these count even when read-only.
    return qobject_cast<const QLineEdit*>(pWidget) || qobject_cast<const QAbstractSpinBox*>(pWidget);
}

CFieldAcceleratorFilter::CFieldAcceleratorFilter(CFrameWnd* pFrame, UINT nTableId)
    : m_pFrame(pFrame), m_nTableId(nTableId)
{
    qApp->installEventFilter(this);
}

CFieldAcceleratorFilter::~CFieldAcceleratorFilter()
{
    // qApp is null once the application object is gone.
    if (qApp)
        qApp->removeEventFilter(this);
}

bool CFieldAcceleratorFilter::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    if (pEvent->type() != QEvent::ShortcutOverride || !pWatched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(pWatched);
    if (!IsTextField(widget) || !m_pFrame || widget->window() != m_pFrame->GetWidget())
        return false;
    const std::vector<ACCEL>* table = FindAcceleratorTable(m_nTableId);
    auto* key = static_cast<QKeyEvent*>(pEvent);
    BYTE modifiers = 0;
    WORD vk = 0;
    if (!table || !QtKeyToVirtualKey(key->key(), key->modifiers(), modifiers, vk))
        return false;
    // Tested before the editing keys, so a key that passes both tests goes to the command.
    // Returning true keeps the field from accepting the event itself.
    if (FindFieldAcceleratorCommand(*table, modifiers, vk))
    {
        // Left unaccepted, the key is tried as a shortcut before the field
        // sees it.
        pEvent->ignore();
        return true;
    }
    // An editing key that is not in the table needs no claim here and takes Qt's usual way.
    if (IsTextEditKey(modifiers, vk) && FindAcceleratorCommand(*table, modifiers, vk))
    {
        pEvent->accept();
        return true;
    }
    return false;
}
