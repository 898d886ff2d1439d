// Small helpers of the table tests: files written and read with plain
// system calls, and a table's cells as a grid of texts.
#pragma once

#include "platform/Utf8.h"
#include "table/TableStructure.h"

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace table_test
{
// A null cell shows as this, so that it differs from an empty text.
inline const std::u16string kNull = u"<null>";

using Grid = std::vector<std::vector<std::u16string>>;

inline Grid Cells(const ITableStructureBase& table)
{
    Grid grid;
    for (uint64_t r = 0; r < table.GetRows(); ++r)
    {
        std::vector<std::u16string> row;
        for (uint64_t c = 0; c < table.getCols(); ++c)
        {
            const WChar* cell = table.GetCell(r, c);
            row.push_back(cell ? std::u16string(cell) : kNull);
        }
        grid.push_back(std::move(row));
    }
    return grid;
}

inline bool WriteBytes(const std::string& path, const std::string& bytes, mode_t mode = 0644)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += size_t(n);
    }
    ::close(fd);
    return done == bytes.size();
}

inline std::string ReadBytes(const std::string& path)
{
    std::string bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return bytes;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, size_t(n));
    ::close(fd);
    return bytes;
}

// UTF-16 bytes of a text (little-endian unless asked), with the mark
// (FF FE, FE FF) first when asked.
inline std::string Utf16Bytes(const std::u16string& text, bool mark = true, bool bigEndian = false)
{
    std::string bytes =
        !mark ? std::string() : bigEndian ? std::string("\xFE\xFF") : std::string("\xFF\xFE");
    for (const char16_t c : text)
    {
        const char low = char(c & 0xFF);
        const char high = char(c >> 8);
        bytes.push_back(bigEndian ? high : low);
        bytes.push_back(bigEndian ? low : high);
    }
    return bytes;
}

inline WString W(const std::string& utf8)
{
    return Utf8ToWide(utf8);
}

// Runs the check in a child process (after prepare, which may limit it);
// true when the child ended normally and the check answered true.
template <class Prepare, class Check> bool InChild(Prepare prepare, Check check)
{
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0)
        ::_exit(prepare() && check() ? 0 : 1);
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The child's side of a test of permissions: root reads and writes anything,
// so a test run as root goes on as nobody.
inline bool BecomeNobody()
{
    return ::geteuid() != 0 || (::setgid(65534) == 0 && ::setuid(65534) == 0);
}
} // namespace table_test
