// varkel-bench ftp: one of the file manager's FTP operations on an address
// ("ftp://user:password@host:port/path", "\" allowed for "/"): mkdir makes
// a folder, touch an empty file, delete removes a file, or a folder with
// all it holds. The exit status is 0 when the operation succeeded, 1 when
// it failed, 2 for a wrong command line. The address is never printed with
// its password.
#include "base/FtpUrl.h"
#include "base/Strings.h"
#include "bench/varkel-bench/Commands.h"
#include "platform/Utf8.h"
#include "sources/ftp/FtpConnectionHolder.h"
#include "sources/ftp/FtpFileFind.h"
#include "sources/ftp/FtpLogins.h"
#include "sources/ftp/FtpOperations.h"

#include <cstdio>

namespace
{
// The item's attributes as the server lists it; false when it is not there.
bool LookUpItem(FtpConnectionHolder& holder, const WString& address, DWORD& attributes)
{
    FtpServerKey key;
    WString path;
    if (!FtpKeyFromAddress(address, key, path) || !ConnectFtpHolder(holder, key, nullptr))
        return false;
    CFtpFileFindExt find(holder.GetConnection());
    if (!find.FindFile(path, nullptr))
        return false;
    attributes = find.GetFindData().dwFileAttributes;
    return true;
}
} // namespace

int RunFtp(const std::vector<std::string>& args)
{
    if (args.size() != 2)
    {
        std::fprintf(stderr, "usage: varkel-bench ftp mkdir|touch|delete ADDRESS\n");
        return 2;
    }
    WString address = Utf8ToWide(args[1]);
    ReplaceChar(address, u'\\', u'/');
    const std::string shown = WideToUtf8(StripUrlPassword(address));
    FtpConnectionHolder holder;
    bool ok = false;
    if (args[0] == "mkdir")
        ok = FtpMakeFolder(holder, address);
    else if (args[0] == "touch")
        ok = FtpCreateEmptyFile(holder, address);
    else if (args[0] == "delete")
    {
        DWORD attributes = 0;
        ok = LookUpItem(holder, address, attributes) &&
             FtpDeleteItem(holder, attributes, nullptr, nullptr, nullptr, address);
    }
    else
    {
        std::fprintf(stderr, "varkel-bench ftp: unknown operation '%s'\n", args[0].c_str());
        return 2;
    }
    std::fprintf(stderr, "ftp %s %s: %s\n", args[0].c_str(), shown.c_str(), ok ? "done" : "failed");
    return ok ? 0 : 1;
}
