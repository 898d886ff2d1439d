/*
 * Hands a path and a position to the document manager's viewer or editor call, giving null when
 * there is no manager.
 */
#include "mainframe/frame/DocumentOpeners.h"

#include "app/ui/VarkelDocManager.h"

CDocument* OpenFileInViewer(const WString& path, ViewPosition position)
{
    // Stops before the manager is even looked up.
    if (path.empty())
        return nullptr;
    CVarkelDocManager* manager = GetVarkelDocManager();
    return manager ? manager->OpenInViewer(path, position) : nullptr;
}

CDocument* OpenFileInEditor(const WString& path, ViewPosition position)
{
    CVarkelDocManager* manager = GetVarkelDocManager();
    return manager ? manager->OpenInEditor(path, position) : nullptr;
}
