// CPropertyGridEx: the property grid of the set-up and option dialogs. With
// SetToolbarImages its toolbar gains three buttons that give every row the
// view lists at that moment one kind of document filter: "<none>"
// (ID_FILTER_NONE_FOR_ALL), "Bytes Filter" (ID_FILTER_BYTES_FOR_ALL) or the
// first filter of the row's extension (ID_FILTER_FIRST_FOR_ALL). Headings
// are listed rows too and get a value, which means nothing; the items of
// collapsed headings are left alone. Each value is written through to the
// field its item is bound to.
//
//   auto* grid = new CPropertyGridEx(page);
//   grid->ShowToolBar();
//   grid->SetToolbarImages();
#pragma once

#include "jobs/setup/ui/PropertyGrid.h"

class ExtensionsManager;

class CPropertyGridEx : public CPropertyGrid
{
    DECLARE_DYNAMIC(CPropertyGridEx)
public:
    explicit CPropertyGridEx(QWidget* pParent = nullptr);
    ~CPropertyGridEx() override;

    // Adds a separator and the three filter buttons to the toolbar.
    void SetToolbarImages();
    // The extension table the "first filter" button asks (the process-wide
    // one unless set).
    void SetExtensionsManager(ExtensionsManager* pExtensions) { m_pExtensions = pExtensions; }

protected:
    void OnFilterForAll(UINT nID);

    DECLARE_MESSAGE_MAP()

private:
    ExtensionsManager* m_pExtensions = nullptr;
};
