// The data streams of one file: its named streams (extended attributes in
// the "user." namespace) and, for a file given as a start path, its own
// content (the unnamed stream, listed first with the empty name).
//
// Made by ResourceEnumFileFactory ("*?file"): for every file of a folder
// (which handles the file's content itself, so only the named streams are
// listed) and for a start path that is not a folder. A stream is listed as
// a child of its file and opened as "file:stream".
#pragma once

#include "kestrin/walk/ResourceEnumI.h"
#include "platform/XattrStreams.h"

#include <memory>
#include <string>
#include <vector>

// The text after the last ':' (the whole text without one), and before it.
WString GetTextAfterLastColon(const WString& name);
WString GetTextBeforeLastColon(const WString& name);

class ResourceEnumFile : public ResourceEnumI
{
public:
    ResourceEnumFile() = default;
    ~ResourceEnumFile() override = default;

    bool First() override;
    bool Close() override;
    void getObjectName(WString& name) override;
    bool OpenCurrent(ResourceEnumI*& nested) override;
    bool Next() override;
    FilterI* GetFilter() override { return m_pCurrentFilter; }
    WIN32_FIND_DATAW* GetFindData() override { return &m_fileData; }
    // The file's record: only its named streams will be listed.
    void SetFindData(const WIN32_FIND_DATAW& data) override;
    DataStreamI* GetDataStream() override;
    // A file whose record is not known yet is looked up, and its own content
    // is listed too.
    void SetPath(const WString& path) override;
    // The path's native form, when the creator has it at hand.
    void SetNativePath(std::string path) { m_nativePath = std::move(path); }

private:
    bool Settle();
    // The current stream as an item: the file's record with the stream's
    // size and name, marked as a stream item when it is a named one.
    void MakeStreamRecord();

    std::string m_nativePath;
    WIN32_FIND_DATAW m_fileData;
    // Made when there is a stream to list: a walk keeps one enumerator per
    // file waiting, so the waiting ones stay small.
    std::unique_ptr<WIN32_FIND_DATAW> m_streamData;
    std::vector<StreamInfo> m_streams; // [0] is the unnamed stream
    size_t m_index = 0;
    bool m_bListed = false;
    FilterI* m_pCurrentFilter = nullptr;
    bool m_bFindDataKnown = false;
    bool m_bIncludeUnnamed = false;
};

class ResourceEnumFileFactory : public ResourceEnumFactoryI
{
public:
    ResourceEnumI* Create() override;
    void GetMask(WString& mask) const override { mask = GetDefaultKey(); }
    void GetName(WString& name) const override { name = u"file"; }

    // "*?file", the key the factory is registered under and the one walks
    // ask for when a file's extension has no enumerator of its own.
    static const WString& GetDefaultKey();
};
