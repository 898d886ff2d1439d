// The operations that change the disk: creating a folder with its missing
// parents, deleting files, folders with all their contents and streams,
// removing empty subfolders, and setting attributes and times on one item
// or a whole tree.
//
// When a system call fails the user is asked through the error box
// (ErrorTexts.h) with the name of the failed call ("SetFileAttributes",
// "RemoveDirectory", "DeleteFile", "CreateFile", "SetFileTime",
// "GetFileAttributes", "FindFirstFile" for a folder that cannot be listed):
// Abort stops the whole operation, Retry repeats the call, Ignore (or OK)
// goes on with the next step. Operations that do not report errors pass
// failures over as if Ignore had been answered. Abort leaves done what was
// done.
//
// Trees are walked with folder descriptors (openat, unlinkat, fchmodat,
// utimensat relative to the open folder), so any depth is reached. A walk
// never goes through a symlink: a link is removed itself, attribute changes
// leave it alone, and times are set on the link itself. Mount points inside
// a tree are entered like folders, and a folder already on the way down (a
// bind-mount loop) is not entered again.
//
// Linux has one attribute of the settable set 0x6B27: read-only (the write
// bits). Setting it clears every write bit; clearing it gives the owner the
// write bit back. The other bits and the creation time are ignored without
// a prompt. A folder's own read-only bit is cleared before its contents are
// deleted, since Linux, unlike Windows, would otherwise refuse to remove
// them; a file's mode does not stop its removal and is left as it is.
#pragma once

#include "base/ErrorPrompt.h"
#include "base/OperationProgress.h"
#include "platform/WinTypes.h"

// The attributes the recursive change may set: read-only, hidden, system,
// archive, temporary, sparse, compressed, not content-indexed, encrypted.
constexpr DWORD kSettableAttributeMask = 0x6B27;

// States of the failure protocol.
constexpr int kOperationGoOn = 0;
constexpr int kOperationRetrying = 1;
constexpr int kOperationStopped = 2;

// Makes the folder and every missing parent; true when the folder exists
// afterwards (also when it existed, written with or without a trailing
// '/'). False when the path or a parent is an existing non-folder. Reports
// nothing.
bool CreateFolderPath(const WString& path);

// Removes every subfolder of the folder, deepest first; files stay, so a
// subfolder that still holds files cannot be removed (shown with OK only).
// True unless the operation was stopped.
bool RemoveSubfolders(const WString& folder, bool reportErrors, HWND parent,
                      IOperationProgress* progress, IStopEnum* stop);
// Deletes everything inside the folder; the folder itself stays. Each
// deleted file is counted with a progress step.
bool RemoveFolderContents(const WString& folder, bool reportErrors, HWND parent,
                          IOperationProgress* progress, IStopEnum* stop);
// Deletes one item of the kind its attributes say: a stream item
// (FILE_ATTRIBUTE_STREAM_ITEM, listed as "file/stream"), a folder with all
// its contents, or a file (a link is always removed as itself). Errors are
// always reported. True when the item is gone.
bool DeleteItem(const WString& path, DWORD attributes, HWND parent, IOperationProgress* progress,
                IStopEnum* stop);

// Sets (current AND NOT mask) OR attributes on one item (current 0: read
// from the disk; an item whose attributes cannot be read is reported and
// skipped), then its times (a zero time is left as it is). `state` ends at
// kOperationGoOn or kOperationStopped; true unless stopped.
bool SetItemAttributesAndTimes(const WString& path, DWORD currentAttributes, DWORD attributes,
                               DWORD mask, const FILETIME& lastWriteTime,
                               const FILETIME& creationTime, const FILETIME& lastAccessTime,
                               int& state, bool reportErrors, HWND parent);
// The same for an item and, when it is a folder, everything inside it, with
// the mask 0x6B27 and errors reported. True unless stopped or a folder could
// not be listed.
bool SetAttributesAndTimes(const WString& path, DWORD attributes, const FILETIME& lastWriteTime,
                           const FILETIME& creationTime, const FILETIME& lastAccessTime,
                           HWND parent);
