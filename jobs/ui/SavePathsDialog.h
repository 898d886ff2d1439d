// The file a results list's paths are saved to (File > Results > Save Paths
// As...), asked the same way from a file panel and from the find results.
#pragma once

#include "base/Types.h"

class QWidget;

// Empty when the user cancelled.
WString AskSavePathsFile(QWidget* parent);
