// The enumerator over one archive, or over a folder inside one: the walk
// enters an archive like a folder and reads each archived file through a
// DataStream7z without unpacking it to disk.
//
// Its path is the archive file's path, optionally continued by a path
// inside the archive ("/x/a.zip", "/x/a.zip/sub/"). First opens the archive
// and lists the folders below that inner path first (one entry per folder
// with the summed size of the files below it, each handed out as a
// ResourceEnumEmpty), then every file below it at any depth in one flat
// sequence, named by its path relative to the inner path ("sub/b.txt"; empty
// when the inner path names the file itself). Folders inside the archive are
// never offered as files. A file's content is offered when it lies within
// the remaining depth; its filter is chosen by its extension.
//
// Created by the archive enumerator factory with no arguments; the registry
// or the walk then sets its path (SetPath) and borrowed members.
#pragma once

#include "kestrin/walk/ResourceEnumI.h"

#include <map>
#include <memory>

class CArchive7z;

class ResourceEnum7z : public ResourceEnumI
{
public:
    ResourceEnum7z();
    ~ResourceEnum7z() override;

    bool First() override;
    // Stops a stream's extraction, then closes the archive.
    bool Close() override;
    void getObjectName(WString& name) override;
    bool OpenCurrent(ResourceEnumI*& nested) override;
    bool Next() override;
    FilterI* GetFilter() override { return m_pCurrentFilter; }
    WIN32_FIND_DATAW* GetFindData() override { return &m_findData; }
    void SetFindData(const WIN32_FIND_DATAW& data) override { m_findData = data; }
    DataStreamI* GetDataStream() override;
    void SetPath(const WString& path) override;

private:
    void MakeFolderEntry();
    void MakeFileEntry();
    // From the current item on: the first file below the inner path.
    bool FindFileEntry();
    // The archive path, "/", the inner path and "/" when there is one.
    WString EntryBase() const;

    std::unique_ptr<CArchive7z> m_pArchive;
    WString m_strPrefix;
    WString m_strInnerPath;
    uint32_t m_nInnerDepth = 0;
    std::map<WString, uint64_t> m_mapFolderSizes;
    std::map<WString, uint64_t>::iterator m_folderCursor;
    // The file entries have begun: every further Next moves on first.
    bool m_bFilesStarted = false;
    WString m_strArchivePath;
    WString m_strCurrentName;
    WIN32_FIND_DATAW m_findData;
    FilterI* m_pCurrentFilter = nullptr;
};
