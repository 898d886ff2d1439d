/*
 * Finds the thumbnail cache file that belongs to a path, and opens regular files without getting
 * stuck on special ones. ThumbnailCacheFile escapes the path through ThumbnailFileUri, hashes the
 * URI with MD5 and builds the file name from the digest. A change in the escaping changes the
 * hash, and thumbnails stored by other programs would no longer be found.
 */
#include "filemanager/shell/ThumbnailCache.h"

#include "base/Checksums.h"
#include "platform/SystemFolders.h"

#include <cerrno>
#include <string_view>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string ThumbnailFileUri(const std::string& nativePath)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    uri.reserve(uri.size() + nativePath.size() * 3);
    for (const char ch : nativePath)
    {
        // Where char is signed, a byte such as 0xC3 would be negative and c >> 4 would index kHex
        // out of bounds; as unsigned it gives %C3.
        const auto c = static_cast<unsigned char>(ch);
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || std::string_view("-._~!$&'()*+,;=:@/").find(char(c)) != std::string_view::npos;
        if (kept)
            uri += char(c);
        else
        {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 0x0F];
        }
    }
    return uri;
}

std::string ThumbnailCacheFile(const std::string& nativePath, bool large)
{
    const std::string cache = GetUserCacheFolder();
    if (cache.empty())
        return {};
    const std::string uri = ThumbnailFileUri(nativePath);
    MD5Context context;
    MD5Init(context);
    MD5Update(context, reinterpret_cast<const uint8_t*>(uri.data()), uri.size());
    uint8_t digest[16];
    MD5Final(digest, context);
    static const char kHex[] = "0123456789abcdef";
    std::string name;
    for (const uint8_t b : digest)
    {
        name += kHex[b >> 4];
        name += kHex[b & 0x0F];
    }
    std::string file = cache;
    if (file.back() != '/')
        file += '/';
    file += large ? "thumbnails/large/" : "thumbnails/normal/";
    return file + name + ".png";
}

int OpenRegularFileForReading(const std::string& nativePath, int64_t* mtime)
{
    // stat first: opening a FIFO or a device may wait or act on the device.
    struct stat before{};
    if (nativePath.empty() || ::stat(nativePath.c_str(), &before) != 0 || !S_ISREG(before.st_mode))
        return -1;
    // O_NONBLOCK keeps the open from waiting should a FIFO have taken the name since the stat, and
    // O_NOCTTY keeps a terminal from becoming the controlling one. An open broken off by a signal
    // is tried again.
    int fd;
    do
        fd = ::open(nativePath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    // The name may have been replaced between the two looks.
    struct stat after{};
    // Device and inode together identify a file, so a replacement is refused even when it is a
    // regular file too.
    if (::fstat(fd, &after) != 0 || !S_ISREG(after.st_mode) || after.st_dev != before.st_dev ||
        after.st_ino != before.st_ino)
    {
        ::close(fd);
        return -1;
    }
    // Reads wait as usual from here on.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // Read from the open descriptor, so the time belongs to the file the caller will read. When -1
    // is returned mtime is left as it was.
    if (mtime)
        *mtime = int64_t(after.st_mtim.tv_sec);
    return fd;
}
