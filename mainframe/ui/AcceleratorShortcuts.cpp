#include "mainframe/ui/AcceleratorShortcuts.h"

#include "mainframe/ui/KeyTranslation.h"
#include "platform/ui/FrameWnd.h"

#include <QAction>

#include <map>

bool InstallAccelerators(CFrameWnd* pFrame, UINT nTableId)
{
    const std::vector<ACCEL>* table = FindAcceleratorTable(nTableId);
    if (!pFrame || !table)
        return false;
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
        QList<QKeySequence> all = action->shortcuts();
        for (const QKeySequence& sequence : sequences)
            if (!all.contains(sequence))
                all.append(sequence);
        action->setShortcuts(all);
        action->setShortcutContext(Qt::WindowShortcut);
    }
    return true;
}
