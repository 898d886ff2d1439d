/*
 * Extracts, tests, lists and creates archives for callers that work with plain paths. The reading
 * functions find the archive file within a path, open it with CArchive7z and address items by
 * their path inside it. Both creating functions turn their sources into ArchiveSourceItem records
 * and pass them to WriteArchive, which compresses into temporary output and gives it the final
 * name only after the library has finished and the output is closed. Passwords that worked for
 * extraction are remembered per archive path.
 */
#include "sources/archives/ArchiveOperations.h"

#include "base/FilePaths.h"
#include "base/FileQueries.h"
#include "base/Strings.h"
#include "base/OperationProgress.h"
#include "platform/FileAccess.h"
#include "platform/FileCopy.h"
#include "platform/FileStatus.h"
#include "platform/StaleTemporaries.h"
#include "platform/Utf8.h"
#include "platform/WinFileConstants.h"
#include "sources/archives/ArchiveExtractCallback.h"
#include "sources/archives/ArchiveUpdateCallback.h"
#include "sources/archives/CArchive7z.h"
#include "sources/archives/CCodecs.h"
#include "sources/archives/OutFileStream.h"
#include "sources/archives/PasswordManager.h"
#include "sources/archives/SevenZipLibrary.h"

#include <cerrno>
#include <map>

namespace
{

// The index of the item with that path, searched from the current item on;
// the current item moves to it, or past the end when there is none. A path
// equal in case wins over one equal without regard to case.
bool FindItemForward(CArchive7z& archive, const WString& inner, uint32_t& index)
{
    const uint32_t start = archive.m_nCurrentItem;
    // The exact pass runs to the end before the pass without case begins: with "readme" at 0 and
    // "README" at 1, a request for "README" gives 1. The found item stays current, so asking for
    // the same path again finds it again.
    for (int pass = 0; pass < 2; ++pass)
        for (uint32_t i = start; i < archive.m_nItemCount; ++i)
        {
            const WString path = archive.GetItemPath(i);
            if (pass == 0 ? path == inner : CompareNoCase(path, inner) == 0)
            {
                archive.m_nCurrentItem = index = i;
                return true;
            }
        }
    archive.m_nCurrentItem = archive.m_nItemCount;
    return false;
}

// Every item gets its own callback and its own Extract call, so a failed item does not stop the
// ones after it. The result is true when at least one item was extracted.
bool ExtractOneArchive(const WString& archivePath, const std::vector<WString>& items,
                       const WString& destination)
{
    CArchive7z archive;
    if (archive.Open(archivePath) != 0 || !archive.GetInArchive())
        return false;
    bool any = false;
    CPasswordManagerFor7z& passwords = CPasswordManagerFor7z::GetInstance();
    for (const WString& item : items)
    {
        uint32_t index = 0;
        // An item path is the archive path, a separator and the inner path: for "/d/a.zip/x/y" the
        // archive takes 8 characters, and the inner path "x/y" starts at 9. A path equal to the
        // archive's own has no inner part and counts as not found.
        const bool found = item.size() > archivePath.size() &&
                           FindItemForward(archive, item.substr(archivePath.size() + 1), index);
        ComPtr<CArchiveExtractCallback> callback(
            new CArchiveExtractCallback(archive.GetInArchive(), destination));
        WString remembered = passwords.GetPassword(archivePath);
        callback->SetPassword(remembered);
        // The callback has been given the password, so this local copy is wiped at once.
        WipeString(remembered);
        bool extracted = false;
        if (found)
        {
            const z7::HRESULT hr = archive.GetInArchive()->Extract(&index, 1, 0, callback.Get());
            // S_OK alone does not prove success, because failures of single items are counted in
            // the callback; the extracted count also rules out a run that wrote nothing.
            extracted = hr == z7::S_OK && callback->GetErrorCount() == 0 &&
                        callback->GetExtractedCount() > 0;
        }
        if (extracted)
        {
            // A password is remembered only after it has extracted an item. After a failure the
            // remembered one is replaced by an empty string, so the next item does not start from
            // it.
            if (callback->HasPassword())
                passwords.SetPassword(archivePath, callback->Password());
            any = true;
        }
        else if (callback->HasPassword())
            passwords.SetPassword(archivePath, WString());
    }
    archive.Close();
    return any;
}

// What the disk says of a source item; false when it is not there.
bool ReadSourceItem(const WString& path, const WString& name, ArchiveSourceItem& item)
{
    FileStatus status;
    if (!GetFileStatus(NativePath(path), status, true))
        return false;
    item.Size = status.IsFolder() ? 0 : status.size;
    item.CreationTime = status.creationTime;
    item.LastAccessTime = status.accessTime;
    item.LastWriteTime = status.writeTime;
    item.Name = name;
    item.FullPath = path;
    WString last = path;
    // Without this a folder given as "/a/b/" would have an empty last component. When no separator
    // is left, rfind gives npos, and adding 1 wraps to 0, which keeps the whole string.
    RemoveTrailingSeparators(last);
    last = last.substr(last.rfind(u'/') + 1);
    // The low half holds the Windows attributes and the high half the Unix mode, with
    // kUnixExtension marking that the mode is there: mode 0100644 (0x81A4) contributes 0x81A40000.
    item.Attributes =
        (GetWindowsAttributes(status, WideToUtf8(last)) & ~DWORD(FILE_ATTRIBUTE_REPARSE_POINT)) |
        z7::kUnixExtension | ((status.mode & 0xFFFFu) << 16);
    return true;
}

// Hands "x" (the level) and, when asked, "he" = "on" to the writer.
bool SetWriterProperties(z7::IOutArchive* writer, uint32_t level, bool encryptHeaders)
{
    ComPtr<z7::IOutArchive> holder(writer);
    ComPtr<z7::ISetProperties> setter = holder.As<z7::ISetProperties>(z7::IID_ISetProperties);
    if (!setter)
        return false;
    // "he" stands last so that a count of 1 hides it: a writer is not given the property unless
    // header encryption was asked for.
    const wchar_t* names[2] = {L"x", L"he"};
    z7::PROPVARIANT values[2] = {};
    values[0].vt = z7::VT_UI4;
    values[0].ulVal = level;
    values[1].vt = z7::VT_BSTR;
    values[1].bstrVal = AllocLibraryString(u"on");
    if (!values[1].bstrVal)
        return false;
    const z7::HRESULT hr = setter->SetProperties(names, values, encryptHeaders ? 2 : 1);
    // The string still belongs to this function after the call, so it is freed whether or not the
    // properties were accepted.
    SevenZipLibrary::Get()->SysFreeString(values[1].bstrVal);
    return hr == z7::S_OK;
}
} // namespace

// Grouping the items by archive lets each archive be opened once for all its items. Paths with no
// container file in them are skipped, and the result is true when any item of any archive was
// extracted.
bool ExtractArchiveItems(const std::vector<WString>& itemPaths, const WString& destination)
{
    // Archive path -> its items, in the order given.
    std::map<WString, std::vector<WString>> byArchive;
    for (const WString& item : itemPaths)
    {
        WString archive;
        if (FindContainerFile(item, archive))
            byArchive[archive].push_back(item);
    }
    bool any = false;
    // The call stands left of the || so that it runs even when an earlier archive has already set
    // the result to true.
    for (const auto& [archive, items] : byArchive)
        any = ExtractOneArchive(archive, items, destination) || any;
    return any;
}

// Answers 0 when the archive opens and 1 for everything else. The container path that was found
// stays in archivePath even when opening it fails, so a caller can tell which file was tried.
int TryOpenArchiveOfPath(const WString& path, WString& archivePath)
{
    archivePath.clear();
    if (!FindContainerFile(path, archivePath))
        return 1;
    CArchive7z archive;
    const int result = archive.Open(archivePath);
    archive.Close();
    return result == 0 ? 0 : 1;
}

int TryOpenArchive(const WString& path)
{
    WString archivePath;
    return TryOpenArchiveOfPath(path, archivePath);
}

bool ListArchiveItems(const WString& archivePath, WString& list, WString prefix)
{
    size_t lead = 0;
    while (lead < prefix.size() && (prefix[lead] == u'/' || prefix[lead] == u'\\'))
        ++lead;
    prefix.erase(0, lead);
    list.clear();
    if (archivePath.empty())
        return true;
    WString path = archivePath;
    ToLongPath(path);
    RemoveTrailingSeparators(path);
    CArchive7z archive;
    if (archive.Open(path) != 0 || !archive.GetInArchive())
        return false;
    for (uint32_t i = 0; i < archive.m_nItemCount; ++i)
    {
        const WString item = archive.GetItemPath(i);
        // An item belongs to the folder when it is the folder or continues
        // it with a separator: "subway/x" is not below "sub".
        const bool below =
            prefix.empty() || (item.compare(0, prefix.size(), prefix) == 0 &&
                               (item.size() == prefix.size() || prefix.back() == u'/' ||
                                item[prefix.size()] == u'/'));
        if (below)
        {
            list += item.substr(prefix.size());
            list += u'*';
        }
    }
    archive.Close();
    return true;
}

namespace
{
// Returns true only when the archive is finished and no source was left out. After a finished
// archive that lacks unreadable sources it returns false with writeFailed false, so a caller needs
// the report to tell that case from a failed write.
bool WriteArchive(const WString& formatName, const WString& password, const WString& archivePath,
                  const std::vector<ArchiveSourceItem>& items, uint32_t level, bool encryptHeaders,
                  uint64_t volumeSize, IOperationProgress* progress, IStopEnum* stop,
                  ArchiveWriteReport* report)
{
    const CCodecs* codecs = GetCodecs();
    if (!codecs || items.empty())
        return false;
    ComPtr<z7::IOutArchive> writer;
    for (size_t i = 0; i < codecs->Formats.size() && !writer; ++i)
        if (codecs->Formats[i].UpdateEnabled &&
            CompareNoCase(codecs->Formats[i].Name, formatName) == 0)
            writer.Attach(codecs->CreateOutArchive(i));
    if (!writer || !SetWriterProperties(writer.Get(), level, encryptHeaders))
        return false;

    // The output: one new file, or volumes made as they fill, each under a
    // temporary name until the archive is whole.
    const bool split = volumeSize != 0 && volumeSize != UINT64_MAX;
    // An error of 0 becomes EIO, so a report of a failed write always carries an error code.
    const auto fail = [report](int error)
    {
        if (report)
        {
            report->writeFailed = true;
            report->error = error != 0 ? error : EIO;
        }
        return false;
    };
    // A split archive has no file under its plain name, so the first volume, such as "a.7z.001",
    // stands for it in the check for an existing file.
    const std::string native = NativePath(split ? archivePath + u".001" : archivePath);
    const size_t slash = native.rfind('/');
    const std::string name = native.substr(slash == std::string::npos ? 0 : slash + 1);
    // Three cases: "a.7z" has no slash and uses ".", "/a.7z" has it at 0 and must keep "/", and
    // "/d/a.7z" uses "/d".
    FileHandle folder(OpenFolder(slash == std::string::npos ? std::string(".")
                                 : slash == 0              ? std::string("/")
                                                           : native.substr(0, slash)));
    if (!folder.IsValid())
        return fail(errno);
    FileStatus existing;
    // A taken name ends the call here, before anything is compressed or a temporary file is made.
    if (GetFileStatus(PathRef(folder.Get(), name), existing, false))
        return fail(EEXIST);
    ComPtr<COutFileStream> single;
    ComPtr<COutMultiVolStream> volumes;
    std::string tempName;
    z7::ISequentialOutStream* out = nullptr;
    if (split)
    {
        volumes =
            ComPtr<COutMultiVolStream>(new COutMultiVolStream(archivePath + u".", {volumeSize}));
        out = volumes.Get();
    }
    else
    {
        // What a run that died left of this archive goes first.
        RemoveStaleTemporariesOf(folder.Get(), name);
        // The temporary file lies in the destination folder itself, so giving it the final name is
        // a rename within one folder and copies no data.
        FileHandle fd(CreateTempFileInFolder(folder.Get(), name, 0666, tempName));
        if (!fd.IsValid())
            return fail(errno);
        single = ComPtr<COutFileStream>(new COutFileStream(std::move(fd)));
        out = single.Get();
    }

    // The callback gets the address of items, so the list has to stay alive and unchanged until
    // the callback is released below.
    ComPtr<CArchiveUpdateCallback2> callback(new CArchiveUpdateCallback2(&items, progress, stop));
    if (split)
        callback->VolumesSizes.push_back(volumeSize);
    callback->SetPassword(password);
    if (report)
    {
        callback->OnItemStarted = report->onItemStarted;
        callback->OnItemFinished = report->onItemFinished;
    }
    const z7::HRESULT hr = writer->UpdateItems(out, uint32_t(items.size()), callback.Get());
    // Sources that could not be read were left out of a complete archive.
    const bool allSources = callback->FailedFiles.empty();
    if (report)
    {
        // Copied now because the callback is released before the output is finished.
        report->failedFiles = callback->FailedFiles;
        // Folders carry no data, so the library reports no result for
        // them: a finished archive has finished every item.
        if (hr == z7::S_OK && report->onItemFinished)
            report->onItemFinished(items.size());
    }
    // The writer and the callback are let go before the output is closed and renamed; single and
    // volumes keep the streams alive for that.
    writer.Reset();
    callback.Reset();

    // An archive whose writing failed or was stopped would read as a damaged
    // one: it never takes its name, and its files go.
    int error = 0;
    if (split)
    {
        error = volumes->WriteError();
        // The volumes are closed first and committed only if that worked. errno is read straight
        // after the failing call, before anything else can change it.
        if (hr == z7::S_OK && (!volumes->Close() || !volumes->Commit()))
            error = errno;
        else if (hr != z7::S_OK)
            volumes->Discard();
    }
    else
    {
        error = single->WriteError();
        // Close can bring up a write error that was not seen before, so the rename waits for its
        // success. When the library failed, Close is not reached here and follows in the clean-up
        // below.
        bool written = hr == z7::S_OK && single->Close();
        if (hr == z7::S_OK && !written)
            error = errno;
        written = written && RenameInFolder(folder.Get(), tempName, name, false);
        // The check for 0 keeps an earlier write or close error from being replaced by a later
        // errno.
        if (hr == z7::S_OK && !written && error == 0)
            error = errno;
        // The file is closed before its temporary name is removed, whichever step failed.
        if (!written)
        {
            single->Close();
            RemoveFile(PathRef(folder.Get(), tempName));
        }
    }
    const bool written = hr == z7::S_OK && error == 0;
    // A recorded output error comes first; without one, a requested stop is reported as ECANCELED
    // and any other failure as EIO.
    if (!written)
        return fail(error != 0 ? error : (IsStopRequested(stop) ? ECANCELED : EIO));
    if (report)
        report->writeFailed = false;
    return allSources;
}
} // namespace

bool CreateArchive(const WString& formatName, const WString& password, const WString& archivePath,
                   const WString& baseFolder, const std::vector<WString>& itemNames, uint32_t level,
                   bool encryptHeaders, uint64_t volumeSize, IOperationProgress* progress,
                   IStopEnum* stop, ArchiveWriteReport* report)
{
    if (!GetCodecs() || itemNames.empty())
        return false;
    WString base = baseFolder;
    AddBackslashIfMissing(base);
    std::vector<ArchiveSourceItem> items;
    for (const WString& name : itemNames)
    {
        ArchiveSourceItem item;
        // Each name is looked up below the base folder first and then as a path of its own; either
        // way the archive stores it under the name as given. ReadSourceItem fills the item only
        // after it has found the file, so the second attempt starts from an untouched one.
        if (ReadSourceItem(base + name, name, item) || ReadSourceItem(name, name, item))
            items.push_back(std::move(item));
    }
    return WriteArchive(formatName, password, archivePath, items, level, encryptHeaders,
                        volumeSize, progress, stop, report);
}

// Here each source carries its disk path and its archive name separately, so a file can be stored
// under a name unrelated to where it lies. If none of the sources can be read, the list is empty
// and WriteArchive answers false.
bool CreateArchiveFromSources(const WString& formatName, const WString& password,
                              const WString& archivePath, const std::vector<ArchiveSource>& sources,
                              uint32_t level, bool encryptHeaders, uint64_t volumeSize,
                              IOperationProgress* progress, IStopEnum* stop,
                              ArchiveWriteReport* report)
{
    std::vector<ArchiveSourceItem> items;
    items.reserve(sources.size());
    for (const ArchiveSource& source : sources)
    {
        ArchiveSourceItem item;
        if (ReadSourceItem(source.path, source.name, item))
            items.push_back(std::move(item));
    }
    return WriteArchive(formatName, password, archivePath, items, level, encryptHeaders,
                        volumeSize, progress, stop, report);
}

WString FindArchiveFormatForName(const WString& archivePath)
{
    const CCodecs* codecs = GetCodecs();
    if (!codecs)
        return WString();
    // The longest extension that names a writable format ("a.tar.gz" is a
    // gzip stream, "a.zip" a zip).
    const WString name = archivePath.substr(archivePath.rfind(u'/') + 1);
    WString best;
    size_t bestLength = 0;
    for (const CArcInfo& info : codecs->Formats)
    {
        if (!info.UpdateEnabled)
            continue;
        for (const WString& extension : info.Extensions)
        {
            // The length includes the dot: for "a.tar.gz" and "gz" it is 3, so name[5] has to be
            // '.' and the last two characters have to match. A name that is nothing but dot and
            // extension, like ".zip", is passed over, which also keeps the index below from
            // wrapping. Between extensions of equal length the first format found stays.
            const size_t length = extension.size() + 1;
            if (extension.empty() || length >= name.size() || length <= bestLength)
                continue;
            if (name[name.size() - length] == u'.' &&
                CompareNoCase(name.substr(name.size() - extension.size()), extension) == 0)
            {
                best = info.Name;
                bestLength = length;
            }
        }
    }
    return best;
}
