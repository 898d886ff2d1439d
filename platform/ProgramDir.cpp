#include "platform/ProgramDir.h"

#include "platform/Utf8.h"

#include <climits>
#include <unistd.h>
#include <vector>

WString GetProgramPath()
{
    std::vector<char> buf(PATH_MAX);
    for (;;)
    {
        const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0)
            return WString();
        if (static_cast<size_t>(n) < buf.size())
            return Utf8ToWide(std::string_view(buf.data(), static_cast<size_t>(n)));
        buf.resize(buf.size() * 2);
    }
}

WString GetProgramDir()
{
    WString path = GetProgramPath();
    const size_t slash = path.find_last_of(u'/');
    if (slash == WString::npos)
        return WString();
    path.resize(slash);
    return path;
}
