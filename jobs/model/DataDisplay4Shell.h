// The list data model of every list that shows files: search results, a
// folder listing in a file panel, a results file. Its rows are the results
// of one ResultStructure, which it reads and never owns; position 0 is the
// result set's sentinel and reads as the parent row "..".
//
//   CDataDisplay4Shell model(columns, positions);
//   model.m_nHeadRows = 1;
//   model.SetResultStructure(results);      // identity order, no filter
//   model.GetCellText(model.GetItemIndex(row), 304);   // the Name cell
#pragma once

#include "jobs/model/DataDisplay4Base.h"

#include <cstdint>
#include <string>

class ResultStructure;

// The class of a file for the Class column, from the search project's
// classifier ("*" when no class fits). Installed once at start-up by the
// application, which owns the project; without it the column is empty.
using FileClassQuery = WString (*)(const WString& path);
void SetFileClassQuery(FileClassQuery query);

// The strftime format of stored times ("DATE_FORMATE" of the settings).
void SetResultDateFormat(const std::string& format);
std::string GetResultDateFormat();

class CDataDisplay4Shell : public CDataDisplay4Base
{
public:
    // The column ids of the result columns (string-resource ids).
    enum : int32_t
    {
        COLUMN_NUMBER = 151,
        COLUMN_PATH = 152,
        COLUMN_PATH_FILE_NAME = 153,
        COLUMN_PATH_FILE_NAME_EXT = 154,
        COLUMN_FILE_NAME = 155,
        COLUMN_FILE_NAME_EXT = 156,
        COLUMN_EXT = 157,
        COLUMN_DATE_MODIFIED = 158,
        COLUMN_DATE_CREATED = 159,
        COLUMN_DATE_ACCESSED = 160,
        COLUMN_RELEVANCY = 161,
        COLUMN_CLASS = 162,
        COLUMN_SIZE = 163,
        COLUMN_MD5SUM = 260,
        COLUMN_CRC32 = 261,
        COLUMN_SIZE_IN_BYTES = 291,
        COLUMN_INDEX_NAME = 292,
        COLUMN_NAME = 304,
        COLUMN_TYPE = 305,
        COLUMN_ATTRIBUTES = 307,
        // Duplicate results only: the group of equal files a row belongs to
        // (ResultStructure::GetDuplicateGroup).
        COLUMN_GROUP = 40250,
    };

    CDataDisplay4Shell(const ColumnMap& columns, const ColumnPositionMap& positions);
    // A filter job still running over the rows ends first.
    ~CDataDisplay4Shell() override { HoldRows(true); }

    // New results: reset, bind, identity order over every position.
    void SetResultStructure(ResultStructure* results);
    // The same rows again (order and filter kept), e.g. once the owner
    // hands its result set out.
    void RebindResultStructure(ResultStructure* results);
    // The bound result set grew (rows added while its walk goes on): the
    // new rows are shown after the others; sort and filter stay.
    void ResultGrew();
    ResultStructure* GetResultStructure() const { return m_pResultHolder; }

    bool hasResults() const override { return m_pResultHolder != nullptr; }
    WString GetCellText(uint32_t position, int32_t columnId) override;
    void SortRange(uint32_t& count, uint32_t*& rows) override;
    int GetCellAlignment(uint32_t row, int32_t columnPosition) override;
    void AllocColumnCache() override;
    void FreeColumnCache() override;
    // The parent row is never removed.
    void AdjustRemovalStart(uint32_t& row) override;
    // One column condition over the rows of the result set (the column-
    // filter job's thread): a plain text keeps values that begin with it,
    // ranges compare numbers and times, "/$" keeps runs of equal values.
    bool FilterColumn(uint8_t* stop, int32_t columnId, WString filterText, uint32_t* count,
                      uint32_t** rows, StopFlag* stopEvent, IFilterJobOwner** owner,
                      IOperationProgress* progress, uint32_t start, uint32_t spare) override;

    // Writes the full paths of the shown rows after the parent row, in shown
    // order, to a UTF-16 text file headed "Item(s): " and the shown row
    // count; true when every row was written and the file closed whole. A
    // stop after the last row still counts as success.
    bool SavePaths(const WString& path, StopFlag* stopEvent, IOperationProgress* progress);

    // Accessors by position; neutral values outside the result set.
    WString GetItemPath(uint32_t position);
    WString GetItemName(uint32_t position);
    void SetItemName(uint32_t position, const WString& name);
    // Shows the row under the new path's name (its folder is refreshed by
    // the panel's watcher).
    void SetItemPath(uint32_t position, const WString& path) override;
    // The row's path (".." for the parent row).
    WString GetRowKey(uint32_t row) override { return GetItemPath(GetItemIndex(row)); }
    WString GetItemIndexTitle(uint32_t position);
    WString GetItemMD5Text(uint32_t position);
    WString GetItemCRC32Text(uint32_t position);
    // The parent row's size is the sum over every position.
    uint64_t GetItemSize(uint32_t position);
    void SetItemSize(uint32_t position, uint64_t size);
    // Whether the row has a size of its own (stored with the listing or
    // given later, as a folder's total is); the parent row has none.
    bool GetItemSizeSet(uint32_t position, uint64_t& size);
    uint64_t GetItemCreationTime(uint32_t position);
    uint64_t GetItemLastWriteTime(uint32_t position);
    uint64_t GetItemLastAccessTime(uint32_t position);
    void SetItemCreationTime(uint32_t position, uint64_t time);
    void SetItemLastWriteTime(uint32_t position, uint64_t time);
    void SetItemLastAccessTime(uint32_t position, uint64_t time);
    WString GetItemCreationTimeText(uint32_t position);
    WString GetItemLastWriteTimeText(uint32_t position);
    WString GetItemLastAccessTimeText(uint32_t position);
    uint32_t GetItemAttributes(uint32_t position);
    void SetItemAttributes(uint32_t position, uint32_t attributes);
    WString GetItemAttributesText(uint32_t position);

    struct SelectionSums
    {
        uint64_t rows = 0, files = 0, folders = 0, streams = 0;
        uint64_t fileBytes = 0, folderBytes = 0, streamBytes = 0;
    };
    // Counts and bytes of the selected blocks of shown rows; answers the
    // total bytes.
    uint64_t SumSelection(const std::vector<RowBlock>& blocks, SelectionSums& sums);

private:
    enum class TimeKind
    {
        Creation,
        LastWrite,
        LastAccess,
    };
    bool InRange(uint32_t position) const;
    bool IsParent(uint32_t position) const;
    uint64_t GetItemTime(uint32_t position, TimeKind kind);
    void SetItemTime(uint32_t position, TimeKind kind, uint64_t time);
    WString TimeCell(uint32_t position, TimeKind kind);
    WString SizeCell(uint32_t position, bool inKilobytes);
    WString TypeCell(uint32_t position, bool readDisk);
    WString AttributesCell(uint32_t position);
    // The folder the result set lists, for the parent row's disk fallbacks.
    WString ParentFolderPath() const;
    uint64_t SumOfAllSizes();
    // One step of a duplicates pass: a row that passed joins the current
    // run of equal keys (equal) or starts a new one, dropping the finished
    // run when it is shorter than the minimum.
    void DuplicateGroupStep(uint32_t& groupSize, uint32_t minimum, bool equal, uint32_t& out,
                            uint32_t row);
    // The value a column condition tests as text (never read from the disk).
    void FilterValueText(uint32_t position, int32_t columnId, WString& value);

    ResultStructure* m_pResultHolder = nullptr;
    // The parent row's size, summed once per bound result set and dropped by
    // SetItemSize.
    bool m_bParentSizeKnown = false;
    uint64_t m_nParentSize = 0;
};
