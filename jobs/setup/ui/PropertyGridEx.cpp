/*
 * Adds three filter buttons to the grid's toolbar and carries out their commands. Each button
 * keeps its command id as its action's data; the message map takes the ids as one range, and the
 * id then decides which filter name each listed row receives.
 */
#include "jobs/setup/ui/PropertyGridEx.h"

#include "jobs/model/ExtensionsManager.h"
#include "jobs/setup/TypeFilterRows.h"
#include "jobs/setup/ui/SetupIcons.h"
#include "platform/Ids.h"

#include <QAction>
#include <QToolBar>

IMPLEMENT_DYNAMIC(CPropertyGridEx, CPropertyGrid)

BEGIN_MESSAGE_MAP(CPropertyGridEx, CPropertyGrid)
    ON_COMMAND_RANGE(ID_FILTER_NONE_FOR_ALL, ID_FILTER_FIRST_FOR_ALL, &CPropertyGridEx::OnFilterForAll)
END_MESSAGE_MAP()

CPropertyGridEx::CPropertyGridEx(QWidget* pParent) : CPropertyGrid(pParent) {}

CPropertyGridEx::~CPropertyGridEx() = default;

void CPropertyGridEx::SetToolbarImages()
{
    QToolBar* toolBar = GetToolBar();
    toolBar->addSeparator();
    // The order matters: a command's index here is also the picture index passed to GetSetupIcon.
    const UINT commands[] = {ID_FILTER_NONE_FOR_ALL, ID_FILTER_BYTES_FOR_ALL,
                             ID_FILTER_FIRST_FOR_ALL};
    for (int i = 0; i < 3; ++i)
    {
        QAction* action = toolBar->addAction(GetSetupIcon(IDB_GRID_FILTER_COMMANDS, i), QString());
        action->setData(commands[i]);
        action->setEnabled(true);
    }
}

void CPropertyGridEx::OnFilterForAll(UINT nID)
{
    ExtensionsManager& extensions =
        m_pExtensions ? *m_pExtensions : ExtensionsManager::GetInstance();
    // GetVisibleRows returns its own vector, so redraws set off by SetValue cannot alter the list
    // being walked.
    for (CPropertyGridItem* row : GetVisibleRows())
        row->SetValue(FilterNameForCommand(nID, row->GetCaption(), extensions));
}
