// The folder-size job's start information. A file panel asks for the total
// size of some folders it shows (CThreadsManager::StartDetectFolderSize):
// the worker walks them with the size processor and sums every file's size
// into its ancestor folders; the result goes to this record's own
// publisher. When the registry frees the finished job on the user-interface
// thread, the record's destructor writes each folder's total into the
// panel's list model and redraws the rows that show.
//
// Rows move while the job runs (a sort, a filter, a new listing): each
// folder keeps the data position its row showed at the start, and gets its
// size only while that position still holds the folder. A panel or
// document that goes away first is forgotten (CThreadsManager::
// ForgetFolderSizeList, ForgetPublisher) and gets nothing.
#pragma once

#include "jobs/core/ThreadStartInfo.h"

#include <cstdint>
#include <utility>
#include <vector>

class CDataDisplay4Shell;

// The panel's list: what the write-back asks of it. The shell list
// implements it (and tells the registry when it goes away).
class IFolderSizeList
{
public:
    // The first and last shown rows in view (-1 when none).
    virtual int32_t GetFirstRowInView() = 0;
    virtual int32_t GetLastRowInView() = 0;
    // Drops the cached picture of a shown row.
    virtual void DropRowImage(uint32_t row) = 0;
    virtual void RedrawRow(uint32_t row) = 0;
    // The list works out its rows in view again.
    virtual void RefreshRowsInView() = 0;

protected:
    ~IFolderSizeList() = default;
};

// A document whose list model shows the folders (the results document).
class IListModelSource
{
public:
    virtual CDataDisplay4Shell* GetDisplayStructure() const = 0;

protected:
    ~IListModelSource() = default;
};

// Holds the walk's result until the write-back; tells nobody when it comes.
class CPublisherCountSize : public IRPublisher
{
public:
    void OnResultsReady() override {}
    void ClearResult() override {}

    // The folders of the job, as asked.
    std::vector<WString> m_vecFolders;
};

class CDetectFolderSizeUpdate : public IThreadStartInfo
{
public:
    // A folder asked for: its path, the shown row it was asked from and the
    // data position that row showed then.
    struct FolderRow
    {
        WString strFolder;
        int32_t nRow = -1;
        uint32_t nPosition = 0;
    };

    // Writes the sizes back (user-interface thread).
    ~CDetectFolderSizeUpdate() override;

    IRPublisher* GetPublisher() override { return &m_publisher; }

    // The registry forgets a document or a list that goes away.
    bool RefersTo(const IRPublisher* document) const { return m_pDocument == document; }
    bool RefersTo(const IFolderSizeList* list) const { return m_pList == list; }
    void Forget(const IRPublisher* document);
    void Forget(const IFolderSizeList* list);

    CPublisherCountSize m_publisher;
    IRPublisher* m_pDocument = nullptr;
    IFolderSizeList* m_pList = nullptr;
    std::vector<FolderRow> m_vecFolderRows;

private:
    void WriteBack();
};
