// The file viewer's path value: which form a path has (local, "smb://",
// "ftp://", "http://"; '/' separates in all of them), and a path on the
// local disk for it. An item inside an archive (nested archives included) is
// extracted into a new time-named folder below the viewer's temporary
// folder; a stream item, written "file/stream", becomes "file:stream".
//
// The temporary folder is the caller's and private: it is made 0700 when
// missing, and used only when it is a folder of this user and no link. The
// object owns the time-named folders it made and deletes them (never
// following a link) when the path changes or the object goes.
#pragma once

#include "base/Types.h"

#include <vector>

class UPath
{
public:
    explicit UPath(const WString& tempFolder);
    UPath(const WString& path, const WString& tempFolder);
    virtual ~UPath();
    UPath(const UPath&) = delete;
    UPath& operator=(const UPath&) = delete;

    void SetPath(const WString& path);
    // A path that can be opened on the local disk; extracts at most once per
    // path set.
    WString GetPathOnDisc();
    void DeleteTempItems();

    WString m_strPath;
    std::vector<WString> m_vecExtracted;
    WString m_strPath2OnDisc;
    WString m_strPrefix;
    WString m_strSeparator = u"/";
    WString m_strNormalPath;
    const WString m_strTempFolder;
    // 0, or FILE_ATTRIBUTE_STREAM_ITEM when the path on disk names a stream.
    DWORD m_dwAttributes = 0;

private:
    // A new, empty, time-named folder below the temporary folder; empty when
    // none can be made.
    WString MakeTimeNamedFolder();
    // The item of the archive to extract for the inner path: the inner path
    // itself, or the longest item it continues (an archive inside).
    static WString ItemToExtract(const WString& archive, const WString& inner);
};
