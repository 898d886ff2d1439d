/*
 * Builds the viewers' filter registry in one pass: engine filters first, then the mode, then the
 * user's extension bindings on top.
 */
#include "viewers/ui/ViewerFiltersManager.h"

#include "app/core/ProgramOptions.h"
#include "kestrin/filters/FiltersManager.h"
#include "kestrin/walk/ResourceEnumAbstractFactory.h"
#include "mainframe/config/KestrinConfig.h"

#include <memory>

FiltersManager& GetViewerFiltersManager()
{
    // The lambda runs only on the first call, so later changes to the option map are not re-read
    // here.
    static const std::unique_ptr<FiltersManager> manager = []
    {
        auto filters = std::make_unique<FiltersManager>();
        // With no engine manager, the bindings go onto a default-constructed registry.
        if (FiltersManager* engine = GetFiltersManager())
            filters->CopyFrom(*engine);
        // Whatever mode the find dialog left in the engine's registry, the
        // viewer picks by extension.
        filters->m_nMode = FiltersManager::ModeByExtension;
        // Lives only until the lambda returns.
        ResourceEnumAbstractFactory scratch;
        ApplyExtFilterMapTo(CProgramOptions::GetInstance().m_mapViewerExtFilter, *filters, scratch);
        return filters;
    }();
    return *manager;
}
