// The viewer's own text-filter registry: a private copy of the search
// engine's filters, always choosing by extension, with the extension
// bindings the user picked in viewers (the VIEWER_EXT_FILTER setting). Made
// on first use, destroyed at exit; used on the GUI thread.
#pragma once

class FiltersManager;

FiltersManager& GetViewerFiltersManager();
