// The FTP helpers of the file manager's operations: connect from an
// address, delete an item or a whole folder tree, create a folder or an
// empty file.
//
// Addresses may be written with '\' for '/'. Every helper first makes the
// caller's holder hold a connection for the address's server and login
// (reusing the holder's own when it is for the same one) and leaves it
// there for the next request; nothing is ever sent to another server than
// the address names. The delete helpers report each item's path to the
// report object just before it goes and poll the stop interface; both may
// be null.
#pragma once

#include "base/Types.h"

class FtpConnectionHolder;
class IOperationProgress;
class IStopEnum;

// Splits the address (out: its parts) and connects; false when it does not
// split or no connection can be had.
bool FtpConnectFromAddress(FtpConnectionHolder& holder, const WString& address, WString& scheme,
                           WString& user, WString& password, WString& host, WString& port,
                           WString& path, bool& active);
// Deletes everything below a folder of the holder's server (server path):
// files and links first, then each sub-folder after its contents. False
// when a stop came (the folders not finished stay) or the folder cannot be
// listed.
bool FtpDeleteTree(FtpConnectionHolder& holder, IOperationProgress* report, IStopEnum* stop,
                   const WString& folderPath);
// Deletes one item (attributes bit 0x10: a folder, with all it holds). A
// refusal asks the error prompt (Abort, Retry, Ignore) with the address,
// "FtpDeleteFile" or "FtpRemoveDirectory" and the server's reply code.
// True when the item is gone.
bool FtpDeleteItem(FtpConnectionHolder& holder, DWORD attributes, HWND parent,
                   IOperationProgress* report, IStopEnum* stop, const WString& address);
// True when the server made the folder.
bool FtpMakeFolder(FtpConnectionHolder& holder, const WString& address);
// True when the server stored the empty file.
bool FtpCreateEmptyFile(FtpConnectionHolder& holder, const WString& address);
// The network providers need no waking here: returns at once.
void WakeNetworkProviders();
