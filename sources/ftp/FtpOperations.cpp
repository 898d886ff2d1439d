/*
 * Carries out the file manager's changes on a server: connecting, deleting, making folders and
 * creating empty files. Each operation on an address first derives a key, then has
 * ConnectFtpHolder reuse or replace the holder's connection, and then sends its command over it.
 * FtpDeleteTree differs in that it takes a server path and needs a holder already connected. It
 * empties a folder but leaves the folder itself to its caller, either its own recursion or
 * FtpDeleteItem.
 */
#include "sources/ftp/FtpOperations.h"

#include "base/ErrorTexts.h"
#include "base/FtpUrl.h"
#include "base/OperationProgress.h"
#include "base/Strings.h"
#include "platform/Utf8.h"
#include "sources/ftp/FtpConnectionHolder.h"
#include "sources/ftp/FtpFileFind.h"
#include "sources/ftp/FtpLogins.h"

#include <vector>

namespace
{
// The 2xx replies report a completed command, such as 250 for DELE or 257 for MKD; 350 waits for a
// further command and 550 is a refusal.
bool IsPositive(int reply)
{
    return reply >= 200 && reply < 300;
}

// Asks what to do about a refused delete; true to try again.
bool RetryAfterRefusal(const char16_t* operation, int reply, const WString& address, HWND parent)
{
    // The password is stripped because the address is shown on screen. Only Retry gives true;
    // Abort and Ignore both end the operation.
    return ShowApiErrorBox(operation, reply, StripUrlPassword(address), parent,
                           MB_ABORTRETRYIGNORE | MB_ICONERROR) == IDRETRY;
}

WString WithSlash(const WString& path)
{
    if (path.empty() || path.back() == u'/')
        return path;
    return path + u'/';
}
} // namespace

bool FtpConnectFromAddress(FtpConnectionHolder& holder, const WString& address, WString& scheme,
                           WString& user, WString& password, WString& host, WString& port,
                           WString& path, bool& active)
{
    WString normalised = address;
    ReplaceChar(normalised, u'\\', u'/');
    if (!SplitUrl(normalised, scheme, user, password, host, port, path, active))
        return false;
    // The key is built separately from the parts returned to the caller, so it may carry a
    // remembered password while the password parameter stays empty.
    FtpServerKey key;
    WString serverPath;
    return FtpKeyFromAddress(normalised, key, serverPath) && ConnectFtpHolder(holder, key, nullptr);
}

bool FtpDeleteTree(FtpConnectionHolder& holder, IOperationProgress* report, IStopEnum* stop,
                   const WString& folderPath)
{
    if (IsStopRequested(stop))
        return false;
    // This pointer holds through the recursion because neither this function nor its nested calls
    // reassign the holder.
    FtpConnection* connection = holder.GetConnection();
    if (!connection)
        return false;
    const WString folder = WithSlash(folderPath);
    CFtpFileFindExt find(connection);
    // FindFile is also false for an empty folder, which counts as emptied here. A stop or a cut
    // listing does not.
    if (!find.FindFile(folder + u"*", stop))
        return !IsStopRequested(stop) && !find.WasTruncated();
    // The listing is read whole before the first delete goes out.
    std::vector<WString> files, folders;
    do
    {
        (find.IsDirectory() ? folders : files).push_back(find.GetFileName());
    } while (find.FindNextFile());

    for (const WString& name : files)
    {
        if (IsStopRequested(stop))
            return false;
        const WString path = folder + name;
        if (report)
            report->SetText(path);
        // A link goes as itself: DELE never follows it.
        connection->Command("DELE", WideToUtf8(path), stop);
    }
    // Children go first. For "pub/a" holding a folder "b", the nested call empties "pub/a/b", RMD
    // then removes it, and "pub/a" is left for the caller.
    for (const WString& name : folders)
    {
        if (IsStopRequested(stop))
            return false;
        const WString path = folder + name;
        if (!FtpDeleteTree(holder, report, stop, path))
            return false;
        if (report)
            report->SetText(path);
        // The replies to these nested commands are not examined. If an item stays behind, a server
        // that refuses to remove a non-empty folder answers the RMD in FtpDeleteItem with a
        // refusal, and the user sees it there.
        connection->Command("RMD", WideToUtf8(path), stop);
    }
    return !IsStopRequested(stop);
}

bool FtpDeleteItem(FtpConnectionHolder& holder, DWORD attributes, HWND parent,
                   IOperationProgress* report, IStopEnum* stop, const WString& address)
{
    if (IsStopRequested(stop))
        return false;
    FtpServerKey key;
    WString path;
    WString normalised = address;
    ReplaceChar(normalised, u'\\', u'/');
    if (!FtpKeyFromAddress(normalised, key, path) || !ConnectFtpHolder(holder, key, stop))
        return false;
    FtpConnection* connection = holder.GetConnection();
    const std::string serverPath = WideToUtf8(path);
    // A link from a listing has only the reparse-point attribute, so it takes this branch and is
    // deleted without its target being listed.
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
    {
        if (report)
            report->SetText(path);
        for (;;)
        {
            const int reply = connection->Command("DELE", serverPath, stop);
            if (IsPositive(reply))
                return true;
            // The stop is tested before the box, so a user who has cancelled is not asked about
            // the failure.
            if (IsStopRequested(stop) ||
                !RetryAfterRefusal(u"FtpDeleteFile", reply, address, parent))
                return false;
        }
    }
    // False means a stop or a listing that was cut; the folder is then left in place, without a
    // prompt.
    if (!FtpDeleteTree(holder, report, stop, path))
        return false;
    if (report)
        report->SetText(path);
    for (;;)
    {
        // A retry repeats the RMD alone; the tree below is not walked again.
        const int reply = connection->Command("RMD", serverPath, stop);
        if (IsPositive(reply))
            return true;
        if (!RetryAfterRefusal(u"FtpRemoveDirectory", reply, address, parent))
            return false;
    }
}

bool FtpMakeFolder(FtpConnectionHolder& holder, const WString& address)
{
    FtpServerKey key;
    WString path;
    if (!FtpKeyFromAddress(address, key, path) || !ConnectFtpHolder(holder, key, nullptr))
        return false;
    // The null stop means this command cannot be cancelled by the caller, and a refusal comes back
    // as false without a box.
    return IsPositive(holder.GetConnection()->Command("MKD", WideToUtf8(path), nullptr));
}

bool FtpCreateEmptyFile(FtpConnectionHolder& holder, const WString& address)
{
    FtpServerKey key;
    WString path;
    if (!FtpKeyFromAddress(address, key, path) || !ConnectFtpHolder(holder, key, nullptr))
        return false;
    // StoreEmpty reports success itself, so there is no reply code to test here.
    return holder.GetConnection()->StoreEmpty(WideToUtf8(path), nullptr);
}

void WakeNetworkProviders() {}
