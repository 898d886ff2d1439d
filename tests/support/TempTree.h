// A private temporary folder for one test, removed with everything in it when
// the test ends, and small helpers that build fixtures inside it with plain
// system calls (so that the code under test is not used to make its own
// fixtures).
#pragma once

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

class TempTree
{
public:
    TempTree()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern =
            std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/varkel-test-XXXXXX";
        if (::mkdtemp(pattern.data()))
            m_root = pattern;
    }
    ~TempTree()
    {
        if (m_root.empty())
            return;
        RemoveAll(m_root);
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::string& Root() const { return m_root; }
    std::string Path(const std::string& rel) const { return m_root + "/" + rel; }

    void File(const std::string& rel, const std::string& content = "x", mode_t mode = 0644) const
    {
        const int fd = ::open(Path(rel).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
        if (fd >= 0)
        {
            (void)!::write(fd, content.data(), content.size());
            ::close(fd);
        }
        ::chmod(Path(rel).c_str(), mode);
    }
    void Folder(const std::string& rel, mode_t mode = 0755) const
    {
        std::filesystem::create_directories(Path(rel));
        ::chmod(Path(rel).c_str(), mode);
    }
    void Link(const std::string& rel, const std::string& target) const
    {
        (void)!::symlink(target.c_str(), Path(rel).c_str());
    }
    bool Stream(const std::string& rel, const std::string& name, const std::string& value) const
    {
        const std::string attr = "user." + name;
        return ::lsetxattr(Path(rel).c_str(), attr.c_str(), value.data(), value.size(), 0) == 0;
    }
    bool Exists(const std::string& rel) const
    {
        struct stat st;
        return ::lstat(Path(rel).c_str(), &st) == 0;
    }
    mode_t Mode(const std::string& rel) const
    {
        struct stat st;
        return ::lstat(Path(rel).c_str(), &st) == 0 ? st.st_mode : 0;
    }
    bool HasStream(const std::string& rel, const std::string& name) const
    {
        const std::string attr = "user." + name;
        return ::lgetxattr(Path(rel).c_str(), attr.c_str(), nullptr, 0) >= 0;
    }

    // Whether the file system under the folder keeps user attributes.
    bool SupportsStreams() const
    {
        File(".probe");
        const bool ok = Stream(".probe", "probe", "1");
        ::unlink(Path(".probe").c_str());
        return ok;
    }

    // Makes nested folders below `rel` until the path is longer than
    // `length` bytes, walking with openat so no single call sees the whole
    // path. Answers the relative path made.
    std::string DeepFolder(const std::string& rel, size_t length) const
    {
        Folder(rel);
        std::string path = rel;
        const std::string name(200, 'd');
        int fd = ::open(Path(rel).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        while (fd >= 0 && Path(path).size() <= length)
        {
            ::mkdirat(fd, name.c_str(), 0755);
            const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(fd);
            fd = next;
            path += "/" + name;
        }
        if (fd >= 0)
            ::close(fd);
        return path;
    }

    // Writes a file inside a folder of any depth, opening the folders one by
    // one relative to each other.
    bool DeepFile(const std::string& relFolder, const std::string& name,
                  const std::string& content) const
    {
        int dir = ::open(m_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        size_t pos = 0;
        while (dir >= 0 && pos < relFolder.size())
        {
            size_t slash = relFolder.find('/', pos);
            if (slash == std::string::npos)
                slash = relFolder.size();
            const std::string part = relFolder.substr(pos, slash - pos);
            const int next = ::openat(dir, part.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(dir);
            dir = next;
            pos = slash + 1;
        }
        if (dir < 0)
            return false;
        const int f = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ::close(dir);
        if (f < 0)
            return false;
        const bool ok = ::write(f, content.data(), content.size()) == ssize_t(content.size());
        ::close(f);
        return ok;
    }

private:
    // Removes a tree of any depth (remove_all cannot go past PATH_MAX).
    static void RemoveAll(const std::string& path)
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0)
        {
            RemoveInside(fd);
            ::close(fd);
        }
        ::rmdir(path.c_str());
        ::unlink(path.c_str());
    }
    static void RemoveInside(int dirFd)
    {
        std::error_code ec;
        const std::string self = "/proc/self/fd/" + std::to_string(dirFd);
        std::vector<std::string> names;
        for (auto it = std::filesystem::directory_iterator(self, ec);
             !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
            names.push_back(it->path().filename().string());
        for (const auto& name : names)
        {
            const int sub =
                ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0)
            {
                ::fchmod(sub, 0700);
                RemoveInside(sub);
                ::close(sub);
                ::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR);
            }
            else
                ::unlinkat(dirFd, name.c_str(), 0);
        }
    }

    std::string m_root;
};

// The whole of a file's bytes ("" when it cannot be read).
inline std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
