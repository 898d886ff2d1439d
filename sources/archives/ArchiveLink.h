// Our own archive opening over the format registry: the chain of nested
// archives that one open produces, innermost last.
//
// A file is tried with the formats whose extensions hold its extension
// first, then with the other formats whose signature lies at its offset in
// the file's first bytes. Opening goes one level deep, with two exceptions:
// the single stream of a compressor (gzip, bzip2, xz, ...) that is a tar is
// opened as that tar, so a .tar.gz walks as its tar; and the joined stream
// of a split set (opened from its first volume, name.001) is opened as the
// archive it holds.
#pragma once

#include "base/Types.h"
#include "sources/archives/ComPtr.h"

#include <vector>

class CArchiveOpenCallback;
class CCodecs;

class CArchiveLink
{
public:
    CArchiveLink() = default;
    ~CArchiveLink();
    CArchiveLink(const CArchiveLink&) = delete;
    CArchiveLink& operator=(const CArchiveLink&) = delete;

    // True when some format opened the file.
    bool Open(const CCodecs& codecs, const WString& path, CArchiveOpenCallback* callback);
    // Closes the archives from the innermost out.
    void Close();

    // The innermost archive, null while closed.
    z7::IInArchive* GetArchive() const;
    // The registry index of the innermost archive's format, or -1.
    int GetFormatIndex() const;

private:
    struct Arc
    {
        ComPtr<z7::IInArchive> archive;
        ComPtr<z7::IInStream> stream;
        int format = -1;
    };

    // Tries the formats in order on the stream; appends the first that opens.
    // Stops early when the password prompt gave up.
    bool OpenWith(const CCodecs& codecs, const std::vector<int>& formats,
                  const ComPtr<z7::IInStream>& stream, CArchiveOpenCallback* callback);
    // Opens what the single item of the innermost archive holds, when it is
    // a compressor's tar or a split set's archive.
    void OpenInner(const CCodecs& codecs, CArchiveOpenCallback* callback);

    std::vector<Arc> m_arcs;
};
