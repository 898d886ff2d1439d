/*
 * Finds a copy of the hook library that may be loaded, or makes one from the bytes appended to the
 * program file. Both directions work on the two folders in ConsoleFolders, but in opposite order:
 * the search tries the program's folder first, the writing tries the temporary folder first. The
 * search only looks at file status, while the writing creates its file under a free name, copies
 * the image into it and removes it again if a step fails. Nothing is kept between calls, so a
 * caller that has written a library searches again to get its path.
 */
#include "console/HookLibraryFile.h"

#include "app/core/ProgramOptions.h"
#include "base/FileQueries.h"
#include "platform/ElfImage.h"
#include "platform/FileStatus.h"
#include "platform/ProgramDir.h"
#include "platform/SharedLibrary.h"
#include "platform/Utf8.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
// A lone "/" survives, so the root stays a valid path: "/tmp//" gives "/tmp", "/" stays "/". The
// size test also keeps back() off an empty string.
WString WithoutSlash(WString folder)
{
    while (folder.size() > 1 && folder.back() == u'/')
        folder.pop_back();
    return folder;
}

// A file's own mode is not enough: whoever may write to its folder can rename another file over
// it. Callers therefore ask twice, once for the file and once for its folder.
bool IsTrustedPath(const WString& path, bool folder)
{
    FileStatus status;
    return GetFileStatus(NativePath(path), status, false) && !status.IsLink() &&
           (folder ? status.IsFolder() : status.IsRegular()) && IsTrustedForCode(status);
}

// Makes the missing folders of the path, each for its owner alone.
void MakeFolders(const std::string& folder)
{
    // Starting at 1 skips the root's slash: "/a/b" makes "/a", then "/a/b" when no slash is left.
    // Results are ignored because an existing folder fails too; a folder that is really missing
    // shows when the file is created.
    for (size_t slash = folder.find('/', 1); ; slash = folder.find('/', slash + 1))
    {
        ::mkdir(folder.substr(0, slash).c_str(), 0700);
        if (slash == std::string::npos)
            return;
    }
}

// A new file, or -1; `exists` says whether the name was taken.
int CreateNew(const WString& path, bool& exists)
{
    const int fd = ::open(NativePath(path).c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // Tells a taken name from a folder that cannot be written, since only the latter lets
    // WriteHookLibrary try its second folder.
    exists = fd < 0 && errno == EEXIST;
    return fd;
}

bool CopyImage(int from, uint64_t offset, uint64_t size, int to)
{
    std::vector<char> buffer(1 << 16);
    while (size > 0)
    {
        const size_t want = size < buffer.size() ? size_t(size) : buffer.size();
        const ssize_t got = ::pread(from, buffer.data(), want, off_t(offset));
        // Zero means the source ended before `size` bytes were read, which counts as a failure and
        // not as a shorter library.
        if (got <= 0)
            return false;
        for (ssize_t done = 0; done < got;)
        {
            const ssize_t n = ::write(to, buffer.data() + done, size_t(got - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += n;
        }
        offset += uint64_t(got);
        size -= uint64_t(got);
    }
    return true;
}
} // namespace

ConsoleFolders GetDefaultConsoleFolders()
{
    // The host and its library: beside the program in the build tree, in the
    // helpers' folder of an installed program.
    return ConsoleFolders{GetProgramPath(), GetHelperDir(),
                          WithoutSlash(CProgramOptions::GetInstance().m_strTemporaryFolder)};
}

WString GetProgramFolder()
{
    return GetProgramDir();
}

WString GetProgramFolderSlash()
{
    const WString folder = GetProgramDir();
    // An empty folder stays empty; adding the slash would turn it into the root.
    return folder.empty() || folder.back() == u'/' ? folder : folder + u"/";
}

bool FindHookLibrary(const ConsoleFolders& folders, WString& path, WString* passedOver)
{
    const WString programFolder = WithoutSlash(folders.programFolder);
    const WString beside = programFolder + u"/" + kHookLibraryName;
    FileStatus status;
    if (GetFileStatus(NativePath(beside), status, false))
    {
        if (IsTrustedPath(beside, false) && IsTrustedPath(programFolder, true))
        {
            path = beside;
            return true;
        }
        // Set only when something beside the program was refused. The search still goes on, so the
        // reason can be filled in although the result is true.
        if (passedOver)
            *passedOver =
                beside + (status.IsLink() ? u" is a link"
                          : !status.IsRegular()
                              ? u" is no regular file"
                              : u" or its folder may be changed by others than its owner");
    }
    const WString temporary = WithoutSlash(folders.temporaryFolder);
    // An empty folder would make the candidate a file in the root.
    if (temporary.empty())
        return false;
    const WString candidate = temporary + u"/" + kHookLibraryName;
    if (!IsTrustedPath(candidate, false) || !IsTrustedPath(temporary, true))
        return false;
    path = candidate;
    return true;
}

bool WriteHookLibrary(const ConsoleFolders& folders)
{
    const int source = ::open(NativePath(folders.programFile).c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0)
        return false;
    const WString temporary = WithoutSlash(folders.temporaryFolder);
    WString target;
    bool exists = false;
    int fd = -1;
    if (!temporary.empty())
    {
        MakeFolders(NativePath(temporary));
        target = temporary + u"/" + kHookLibraryName;
        fd = CreateNew(target, exists);
    }
    if (fd < 0 && !exists)
    {
        target = WithoutSlash(folders.programFolder) + u"/" + kHookLibraryName;
        fd = CreateNew(target, exists);
    }
    if (fd < 0)
    {
        ::close(source);
        return false;
    }

    bool written = false;
    struct stat st;
    uint64_t end = 0;
    // What lies past the program's own image is the library: a file of 500,000 bytes whose image
    // ends at 400,000 carries 100,000. With nothing past the end there is nothing to write.
    if (::fstat(source, &st) == 0 && GetElfImageEnd(source, uint64_t(st.st_size), end) &&
        uint64_t(st.st_size) > end)
    {
        unsigned char header[64];
        const uint64_t size = uint64_t(st.st_size) - end;
        if (::pread(source, header, sizeof header, off_t(end)) == ssize_t(sizeof header) &&
            IsSharedLibraryHeader(header, sizeof header, GetElfMachine(source)))
            written = CopyImage(source, end, size, fd);
    }
    ::close(source);
    // Some file systems report a failed write only at close, so the result counts.
    if (::close(fd) != 0)
        written = false;
    // A partial file left here would block the next CreateNew, and FindHookLibrary could pick it
    // up.
    if (!written)
        ::unlink(NativePath(target).c_str());
    return written;
}
