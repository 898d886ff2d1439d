#include "jobs/setup/ui/SetupIcons.h"

#include <QApplication>
#include <QStyle>

namespace
{
struct SetupIconEntry
{
    UINT strip;
    int index;
    const char* themeName;
    QStyle::StandardPixmap fallback;
};

// clang-format off
const SetupIconEntry kIcons[] = {
    // The mask dialog's toolbar: use for search, index, classificator; load
    // for search, index, classificator; load the default.
    {IDB_MASK_TOOLBAR, 1, "system-search", QStyle::SP_FileDialogContentsView},
    {IDB_MASK_TOOLBAR, 2, "document-save", QStyle::SP_DialogSaveButton},
    {IDB_MASK_TOOLBAR, 3, "document-properties", QStyle::SP_FileDialogDetailedView},
    {IDB_MASK_TOOLBAR, 4, "edit-find", QStyle::SP_FileDialogContentsView},
    {IDB_MASK_TOOLBAR, 5, "document-open", QStyle::SP_DialogOpenButton},
    {IDB_MASK_TOOLBAR, 6, "view-list", QStyle::SP_FileDialogListView},
    {IDB_MASK_TOOLBAR, 7, "edit-clear", QStyle::SP_DialogResetButton},
    // The extension grids: "<none>", "Bytes Filter", the first filter.
    {IDB_GRID_FILTER_COMMANDS, 0, "list-remove", QStyle::SP_DialogNoButton},
    {IDB_GRID_FILTER_COMMANDS, 1, "insert-object", QStyle::SP_FileIcon},
    {IDB_GRID_FILTER_COMMANDS, 2, "insert-text", QStyle::SP_FileDialogDetailedView},
    // The page tree: the shown page, another page, a closed and an open branch.
    {IDB_PROPERTY_TREE, 0, "go-next", QStyle::SP_ArrowRight},
    {IDB_PROPERTY_TREE, 1, "text-x-generic", QStyle::SP_FileIcon},
    {IDB_PROPERTY_TREE, 2, "folder", QStyle::SP_DirClosedIcon},
    {IDB_PROPERTY_TREE, 3, "folder-open", QStyle::SP_DirOpenIcon},
    // The grid's own buttons.
    {IDB_GRID_TOOLBAR, 0, "view-list", QStyle::SP_FileDialogListView},
    {IDB_GRID_TOOLBAR, 1, "view-sort-ascending", QStyle::SP_FileDialogDetailedView},
    // The edit list's own buttons.
    {IDB_EDIT_LIST_TOOLBAR, 0, "list-add", QStyle::SP_FileDialogNewFolder},
    {IDB_EDIT_LIST_TOOLBAR, 1, "list-remove", QStyle::SP_TrashIcon},
    {IDB_EDIT_LIST_TOOLBAR, 2, "go-up", QStyle::SP_ArrowUp},
    {IDB_EDIT_LIST_TOOLBAR, 3, "go-down", QStyle::SP_ArrowDown},
};
// clang-format on
} // namespace

QIcon GetSetupIcon(UINT strip, int index)
{
    for (const SetupIconEntry& entry : kIcons)
        if (entry.strip == strip && entry.index == index)
        {
            const QIcon themed = QIcon::fromTheme(QString::fromLatin1(entry.themeName));
            if (!themed.isNull())
                return themed;
            return QApplication::style()->standardIcon(entry.fallback);
        }
    return QIcon();
}
