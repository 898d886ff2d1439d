// The option grids' own items. CPropertyGridCommonItem is a text item whose
// value setter hands the value on unchanged; CPropertyGridCustomItem holds a
// path and shows a browse button that asks for it with a file-open, a
// file-save or a folder dialog (SetupFileDialogs.h). The process's current
// folder is the same after the dialog as before it, whatever the dialog did.
//
//   auto* folder = new CPropertyGridCustomItem(CPropertyGridCustomItem::kFolder,
//                                              u"Save Class Folder", record.m_strSaveIndexFolder,
//                                              &record.m_strSaveIndexFolder);
//   category->AddChildItem(folder);
//   folder->SetFlags(PGI_HAS_EDIT | PGI_HAS_BROWSE_BUTTON);   // typing allowed too
#pragma once

#include "jobs/setup/ui/PropertyGridItem.h"

class CPropertyGridCommonItem : public CPropertyGridItem
{
public:
    CPropertyGridCommonItem(const WString& caption, const WString& value, WString* pBind = nullptr);
    void SetValue(const WString& value) override;
};

class CPropertyGridCustomItem : public CPropertyGridCommonItem
{
public:
    // The dialog the browse button opens; other kinds open none.
    static constexpr int kFileOpen = 0;
    static constexpr int kFileSave = 1;
    static constexpr int kFolder = 2;

    // The flags start as the browse button alone.
    CPropertyGridCustomItem(int kind, const WString& caption, const WString& value,
                            WString* pBind = nullptr);
    ~CPropertyGridCustomItem() override;

    void OnInplaceButtonDown() override { OnBrowseButton(); }
    virtual void OnBrowseButton();

    int m_nKind;
    WString m_strDefExt;   // of the file dialogs
    WString m_strFileName; // the file dialogs' initial name
    WString m_strFilter;   // "Text|*.txt|All Files (*.*)|*.*||"
};
