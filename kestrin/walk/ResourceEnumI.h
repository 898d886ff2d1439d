// Resource enumerators: the engine's view of one container.
//
// An enumerator lists the items of one container (a folder, a file's streams,
// a list of paths, an archive, a network computer, an FTP folder). For each
// item the walk calls OpenCurrent, which either hands out a nested enumerator
// (the item is itself a container), or prepares the item's content (a filter
// and a data stream, flagged by HasContent), or both. A factory creates the
// enumerators of one kind; ResourceEnumAbstractFactory finds factories by a
// key (a file extension or a mask such as "*?folder").
//
// The walk owns every enumerator it is handed and deletes it after Close.
// The configuration pointers are borrowed and are filled by whoever creates
// the enumerator (its parent's OpenCurrent, a spider, a factory).
#pragma once

#include "base/Types.h"

#include <set>

class DataStreamI;
class FilterI;
class FiltersManager;
class ResourceEnumAbstractFactory;
class ResourceFilterI;
class IOperationProgress;
class IStopEnum;
class AskLoginPasswordI;

class ResourceEnumI
{
public:
    ResourceEnumI() = default;
    virtual ~ResourceEnumI();
    ResourceEnumI(const ResourceEnumI&) = delete;
    ResourceEnumI& operator=(const ResourceEnumI&) = delete;

    // Opens the listing and stands on the first accepted item.
    virtual bool First() = 0;
    // After a First() that gave nothing: true when the listing was read and
    // simply held nothing to give (an empty folder, or one whose files the
    // filter all refused), which a walk of it has done, not failed.
    virtual bool WasListedEmpty() const { return false; }
    // Ends the listing; true when a handle was closed.
    virtual bool Close() = 0;
    virtual void getObjectName(WString& name) = 0;
    // Prepares the current item. Returns true when a nested enumerator was
    // made (already given the filters manager, the registry, its path and its
    // remaining depth); may set the has-content flag. An enumerator told to
    // give bare items (see ResourceEnumFolder::SetBareItems) may also return
    // true with no nested one: the item is recorded and shown as a container
    // item would be, from GetFindData and getObjectName of this enumerator,
    // and nothing lies below it.
    virtual bool OpenCurrent(ResourceEnumI*& nested) = 0;
    virtual bool Next() = 0;
    // The filter chosen by the last OpenCurrent.
    virtual FilterI* GetFilter() = 0;
    virtual WIN32_FIND_DATAW* GetFindData() = 0;
    virtual void SetFindData(const WIN32_FIND_DATAW& data) = 0;
    virtual DataStreamI* GetDataStream();
    virtual void SetPath(const WString& path);

    void ReleaseDataStream();
    // Sets every borrowed pointer at once.
    void SetContext(ResourceFilterI* fileFilter, FiltersManager* filters,
                    ResourceEnumAbstractFactory* registry, IOperationProgress* progress,
                    IStopEnum* stop, AskLoginPasswordI* login);

    const WString& GetPath() const { return m_strPath; }
    bool HasContent() const { return m_bHasContent; }
    uint32_t GetDirIndex() const { return m_nDirIndex; }
    void SetDirIndex(uint32_t index) { m_nDirIndex = index; }
    int32_t GetRemainingDepth() const { return m_nRemainingDepth; }
    void SetRemainingDepth(int32_t depth) { m_nRemainingDepth = depth; }
    // The depth a nested enumerator gets: one less, unlimited (-1) stays.
    int32_t NestedDepth() const { return m_nRemainingDepth < 0 ? -1 : m_nRemainingDepth - 1; }
    // The registry key of a file extension: keys are lower-case, so "A.ZIP"
    // opens like "a.zip".
    static WString RegistryKeyOf(const WString& extension);

    // Borrowed configuration; null where not needed.
    ResourceFilterI* m_pFileFilter = nullptr;
    FiltersManager* m_pFiltersManager = nullptr;
    ResourceEnumAbstractFactory* m_pResourceEnumAbstractFactory = nullptr;
    IOperationProgress* m_pProgress = nullptr;
    IStopEnum* m_pStopEnum = nullptr;
    AskLoginPasswordI* m_pAskLoginPassword = nullptr;

protected:
    // Readies a nested enumerator made for the item at path: the item, the
    // filters manager, the registry, the stop and login interfaces, the path
    // and one level less of depth. Its file filter and progress monitor come
    // from its factory.
    void HandOn(ResourceEnumI* nested, const WIN32_FIND_DATAW& item, const WString& path) const;
    // The filter for an item's content: by extension, "<none>" when there is
    // none or the item is never to be opened (a link, a FIFO, a device).
    // Null (reported) without a filters manager.
    FilterI* ChooseFilter(const WString& extension, bool neverOpen, const char16_t* source) const;
    // Fills the data stream for the current item.
    void PrepareStream(const WString& name, const WString& fullName, uint64_t size,
                       const WIN32_FIND_DATAW& findData);

    WString m_strPath;
    uint32_t m_nDirIndex = cUIMax;
    bool m_bHasContent = false;
    DataStreamI* m_pDataStream = nullptr;
    // -1 unlimited; an enumerator at 0 is not listed at all.
    int32_t m_nRemainingDepth = -1;
};

class ResourceEnumFactoryI
{
public:
    ResourceEnumFactoryI() = default;
    virtual ~ResourceEnumFactoryI() = default;
    ResourceEnumFactoryI(const ResourceEnumFactoryI&) = delete;
    ResourceEnumFactoryI& operator=(const ResourceEnumFactoryI&) = delete;

    // A new enumerator, given the factory's file filter and progress monitor.
    virtual ResourceEnumI* Create() = 0;
    // The registry key, e.g. "*?file_list".
    virtual void GetMask(WString& mask) const = 0;
    virtual void GetName(WString& name) const = 0;

    std::set<WString> m_setExtensions;
    ResourceFilterI* m_pFileFilter = nullptr;
    IOperationProgress* m_pProgress = nullptr;
};

// Closes the enumerator and deletes it.
inline void CloseAndDelete(ResourceEnumI* e)
{
    e->Close();
    delete e;
}
