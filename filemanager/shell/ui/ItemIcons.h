// The icon a worker named, made on the GUI thread: the theme's icon of the
// type, else its generic one, else the platform's file or folder icon; the
// link overlay drawn over the corner.
#pragma once

#include "filemanager/shell/ui/ShellImageExtractor.h"

#include <QIcon>

QIcon LoadItemIcon(const ItemIcon& icon);
