// A temporary file that a running writer still holds: the writers make
// their temporary files recorded and locked (CreateRecordedTemporary) and
// hold them for as long as they write them, and a test plays such a writer
// by making the file the same way. A file of that name the test wrote first
// is made anew with the same bytes. Once let go, the file is what a writer
// that died leaves.
#pragma once

#include "platform/PrivateTemp.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

class HeldTemporary
{
public:
    explicit HeldTemporary(const std::string& path)
    {
        std::string bytes;
        {
            std::ifstream in(path, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        ::unlink(path.c_str());
        const size_t slash = path.rfind('/');
        const int folder =
            ::open(path.substr(0, slash).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        m_fd = CreateRecordedTemporary(folder, path.substr(slash + 1), 0600);
        ::close(folder);
        EXPECT_GE(m_fd, 0) << path;
        EXPECT_EQ(::write(m_fd, bytes.data(), bytes.size()), ssize_t(bytes.size())) << path;
    }
    ~HeldTemporary() { ::close(m_fd); }
    HeldTemporary(const HeldTemporary&) = delete;
    HeldTemporary& operator=(const HeldTemporary&) = delete;

private:
    int m_fd = -1;
};

// The names in `folder` that the program gives its temporaries:
// "." + name + "." + six characters + ".tmp".
inline std::vector<std::string> TemporariesIn(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str()))
    {
        while (const dirent* entry = ::readdir(dir))
        {
            const std::string name = entry->d_name;
            if (name.size() > 12 && name[0] == '.' && name.ends_with(".tmp") &&
                name[name.size() - 11] == '.')
                names.push_back(name);
        }
        ::closedir(dir);
    }
    return names;
}
