// The naming rules of the panel's rename, new-file and new-folder commands,
// and the name history their three dialogs share, without a window.
//
// Local names are bytes in which only "/" separates: "\" and ":" are name
// characters. A new item is made where the panel stands: a folder, the
// stream list of a file (the attribute "user.NAME"), or a folder of an FTP
// server.
#pragma once

#include "base/Types.h"

#include <cstddef>
#include <vector>

// The new path of a rename: the item's folder, "/" and the answer after its
// last "/". Empty when that name is empty, "." or ".." (nothing to rename
// to).
WString MakeRenameTarget(const WString& path, const WString& answer);

enum class NewFileMode
{
    Plain,  // a file in a local folder
    Stream, // a stream of the listed file
    Ftp,    // a file on an FTP server
};

// The panel's location as the create commands use it: trailing "/" removed
// (the root stays "/"), and a stream list's "file:" named by its file.
WString TrimLocation(const WString& location);
// FTP for an "ftp:" location, a stream when the location is an existing
// non-folder (the panel lists its streams), else a plain file.
NewFileMode GetNewFileMode(const WString& location);
// What a new-file or new-folder answer makes.
struct NewItemPaths
{
    // Where the item is made: "folder/name", "file:name", "ftp://…/name".
    WString full;
    // The row the panel focuses afterwards: the location, "/" and the first
    // step of the name (a stream row's form is "file/name").
    WString selectAfter;
};
// False when the name cannot be made there: empty, a stream name holding
// "/" or ":" (an attribute name has no folders), or no location.
bool MakeNewFilePaths(const WString& location, const WString& name, NewFileMode mode,
                      NewItemPaths& out);
// F7: "a/b" makes a chain of folders. On FTP "\" separates as well and is
// turned into "/". False for an empty name or no location.
bool MakeNewFolderPaths(const WString& location, const WString& name, NewItemPaths& out);
// Makes the local folder `full` and the missing ones above it below
// `location` (which exists). When a level cannot be made (a full disk, a
// name too long), the levels this call made are removed again, so nothing
// is left half made. Answers 0 or the errno of the failure.
int MakeNewFolderChain(const WString& location, const WString& full);

// The history of the create and rename dialogs after an OK with the name:
// a name already held (compared exactly) swaps places with the first entry,
// any other goes in front; at most kMaxNameHistory entries stay.
constexpr size_t kMaxNameHistory = 20;
void UpdateNameHistory(std::vector<WString>& history, const WString& name);

// Renames a panel item to newPath without ever replacing an existing item;
// 0 or the error number (EEXIST when the name is taken). A stream row
// ("file/stream", FILE_ATTRIBUTE_STREAM_ITEM) renames its attribute: the
// new one is written first, the old one removed after.
int RenamePanelItem(const WString& path, DWORD attributes, const WString& newPath);

// Makes an empty local file ("folder/name", emptying one that exists) or
// an empty stream ("file:name"); 0 or the error number.
int CreateEmptyLocalFile(const WString& full, NewFileMode mode);

// Whether the item a new-file answer names is there already (a file, or
// for a stream the file's attribute).
bool NewFileExists(const WString& full, NewFileMode mode);
