/*
 * Fills one property grid heading with the rows that edit a CFileFilterInfo. Small lambdas pair a
 * translated caption with a row of the right kind, and each row gets both the field's present
 * value and its address, so no step here reads the page back. The filter therefore has to outlive
 * the rows.
 */
#include "jobs/setup/ui/FileFilterPage.h"

#include "app/core/AppStringTable.h"
#include "jobs/setup/ui/PropertyGridItem.h"
#include "kestrin/walk/CFileFilterInfo.h"

void BuildFileFilterPage(CPropertyGridItem* pCategory, CFileFilterInfo& filter,
                         const std::vector<WString>& masks)
{
    CAppStringTable& strings = CAppStringTable::GetInstance();
    auto text = [&](uint32_t id, const WChar* key) { return strings.GetString(id, key); };
    // field is a reference into the filter, so &field stays valid after the lambda is gone. Any
    // non-zero flag, not just 1, shows as checked.
    auto check = [&](uint32_t id, const WChar* key, int32_t& field)
    { pCategory->AddChildItem(new CPropertyGridItemBool(text(id, key), field != 0, &field)); };
    auto number = [&](uint32_t id, const WChar* key, uint64_t& field)
    { pCategory->AddChildItem(new CPropertyGridItemNumber(text(id, key), field, &field)); };
    auto date = [&](uint32_t id, const WChar* key, FilterDate& field)
    { pCategory->AddChildItem(new CPropertyGridItemDate(text(id, key), field, &field)); };

    check(266, u"IDS_YES_FILTER_TYPE", filter.m_nInclude);
    CPropertyGridItem* mask = pCategory->AddChildItem(
        new CPropertyGridItem(text(183, u"IDS_FILE_MASK"), filter.m_strMask, &filter.m_strMask));
    // The masks are suggestions: the edit flag next to the combo button lets the user type one
    // that is not among them.
    mask->GetConstraints() = masks;
    mask->SetConstraintEdit(true);
    mask->SetFlags(PGI_HAS_EDIT | PGI_HAS_COMBO_BUTTON);
    number(223, u"IDS_FILE_SIZE_MIN", filter.m_nMinSize);
    // Built without the number helper, which returns nothing, because the row is needed again for
    // its no-limit text.
    auto* maxSize = new CPropertyGridItemNumber(text(224, u"IDS_FILE_SIZE_MAX"), filter.m_nMaxSize,
                                                &filter.m_nMaxSize);
    pCategory->AddChildItem(maxSize);
    maxSize->SetNoLimitText(text(40452, u"IDS_FILE_SIZE_NO_LIMIT"));
    date(184, u"IDS_FILE_MODIFY_TIME_FROM", filter.m_lastWrite.m_from);
    date(185, u"IDS_FILE_MODIFY_TIME_TO", filter.m_lastWrite.m_to);
    date(186, u"IDS_FILE_CREATE_TIME_FROM", filter.m_creation.m_from);
    date(187, u"IDS_FILE_CREATE_TIME_TO", filter.m_creation.m_to);
    date(188, u"IDS_FILE_ACCESS_TIME_FROM", filter.m_lastAccess.m_from);
    date(189, u"IDS_FILE_ACCESS_TIME_TO", filter.m_lastAccess.m_to);
    int32_t* flags = filter.m_flags;
    // The flags are picked by enum name, so the row order here is free to differ from the array
    // order; the NTFS streams row uses the ExtraFlag slot.
    check(190, u"IDS_EXCLUDE_READONLY", flags[CFileFilterInfo::ExcludeReadOnly]);
    check(191, u"IDS_EXCLUDE_ARCHIVE", flags[CFileFilterInfo::ExcludeArchive]);
    check(192, u"IDS_EXCLUDE_HIDDEN", flags[CFileFilterInfo::ExcludeHidden]);
    check(193, u"IDS_EXCLUDE_SYSTEM", flags[CFileFilterInfo::ExcludeSystem]);
    check(194, u"IDS_EXCLUDE_COMPRESSED", flags[CFileFilterInfo::ExcludeCompressed]);
    check(195, u"IDS_EXCLUDE_ENCRYPTED", flags[CFileFilterInfo::ExcludeEncrypted]);
    check(196, u"IDS_EXCLUDE_NOTINDEXED", flags[CFileFilterInfo::ExcludeNotIndexed]);
    check(279, u"IDS_EXCLUDE_FILES", flags[CFileFilterInfo::ExcludeFiles]);
    check(278, u"IDS_EXCLUDE_FOLDERS", flags[CFileFilterInfo::ExcludeFolders]);
    check(284, u"IDS_EXCLUDE_NTFS_STREAMS", flags[CFileFilterInfo::ExtraFlag]);
    pCategory->Expand();
}
