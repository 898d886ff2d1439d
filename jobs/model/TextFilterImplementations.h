// The process-wide tables of the text-filter plug-ins, read from the filter
// registry file of the settings folder on first use; the extension lists of
// the job code read them. Tests fill them by hand.
#pragma once

#include "sources/filters/TextFilterImplementations.h"

// The process-wide tables, built on first use.
TextFilterImplementations* GetTextFilterImplementations();
