// Questions to the disk about paths: existence, attributes, find data,
// sizes, folder contents, the file an archive item lies in, streams, and the
// tidying of a search's start folders. Nothing here changes the disk (the
// operations that do are FileOperations.h).
//
// Paths follow FilePaths.h. Queries look at an item itself and never follow
// a final symlink (a link is an item with the reparse-point attribute), with
// one exception said below. Stream-aware queries take "file:stream" for the
// stream of a file when no item of that full name exists: a real file of
// that name always wins. Items of SMB shares ("smb://host/share/...") are
// asked of their server by the existence, attribute, find-data and size
// queries; other network paths and addresses never reach the file system
// here, and queries on them answer false, empty or 0.
//
// Failures answer false, empty, 0 or INVALID_FILE_ATTRIBUTES and leave errno
// as the failing call set it.
#pragma once

#include "platform/WinFileConstants.h"
#include "platform/WinTypes.h"

#include <cstdint>
#include <string>
#include <vector>

// The native (byte) form of a path: lossless UTF-8.
std::string NativePath(const WString& path);

// False for an empty path; true when the item (a link included, or a
// stream) exists.
bool PathFileExistsLong(const WString& path);
// The attributes of the item, or of the file for "file:stream";
// INVALID_FILE_ATTRIBUTES when there is none.
DWORD GetFileAttributesLong(const WString& path);
bool IsFolder(const WString& path);
// The exceptions to "never follows", for the places that open a link as
// what it names (a start path, a panel going into it): the attributes of a
// symbolic link's target, followed to the end (INVALID_FILE_ATTRIBUTES for
// an item that is no link and for a link to nothing), and whether that
// target is a folder.
DWORD GetLinkTargetAttributes(const WString& path);
bool IsLinkToFolder(const WString& path);

// Opens the item as CreateFileW would (GENERIC_READ/GENERIC_WRITE, the
// creation dispositions, FILE_FLAG_BACKUP_SEMANTICS to open folders,
// FILE_FLAG_OPEN_REPARSE_POINT to open a link itself); share modes and
// security attributes have no Linux meaning and are ignored. Answers a
// descriptor the caller closes, or INVALID_HANDLE_VALUE.
HANDLE CreateFileLongPath(const WString& path, DWORD desiredAccess, DWORD shareMode,
                          const void* securityAttributes, DWORD creationDisposition,
                          DWORD flagsAndAttributes);

// The access rights of an item (its permission bits and access list) as an
// opaque descriptor, and setting them on another item. The owner and the
// set-id bits are never part of it.
bool GetFileSecurityLong(const WString& path, std::vector<uint8_t>& descriptor);
bool SetFileSecurityLong(const WString& path, const std::vector<uint8_t>& descriptor);

bool PathExists(const WString& path);
// Fills the find data of an item, named by its last component (the root
// gives "."). A stream "file:stream" gives the file's data with
// FILE_ATTRIBUTE_STREAM_ITEM added and the stream's size; the name is then
// left as it was.
bool GetFindData(const WString& path, WIN32_FIND_DATAW& data);
// The size of a file or stream; 0 for folders, links and missing items.
// Creates nothing.
uint64_t GetFileSize64(const WString& path);
// Appends "name*" for every entry of the folder; an empty path answers true.
bool GetFolderItemNames(const WString& folder, WString& names);

// Finds the longest leading part of the path that is an existing file (an
// archive holding the rest, say); false when the walk up meets a folder
// first or nothing exists. Here a link is looked through, since a path
// into an archive may well name the archive by a link.
bool FindContainerFile(const WString& path, WString& file);
bool IsPathInsideFile(const WString& path);

// True when the file has a named stream; false without the bound stream
// functions.
bool HasAlternateStreams(const WString& path);

// True for local absolute paths (the root is always a drive) and for FTP
// and HTTP addresses.
bool IsPathOnDriveOrUrl(const WString& path);
// The system's temporary folder, with its trailing '/'.
WString GetTempFolderPath();
// The current folder with a trailing '/'; empty on failure.
WString GetCurrentFolder();
// A local path made absolute against `folder` (an absolute folder, with or
// without a trailing '/'): a path not starting with '/' is taken relative
// to it. Then "." steps, doubled and trailing '/' go and ".." takes away
// the step before it, all by the text alone (".." at the root stays at the
// root), as a shell's `realpath -m -s` does. Nothing is looked up, and the
// name is taken exactly (no white space is trimmed): a name that does not
// exist comes back absolute too. Empty when `path` is empty, or relative
// while `folder` is empty.
WString MakeAbsolutePath(const WString& path, const WString& folder);
// A local path given relative to the current folder (a typed field's) as
// the absolute path of what it names there (MakeAbsolutePath of the trimmed
// text); anything else (an absolute path, an address, a network name, a
// relative name that names nothing here) comes back as it is. Paths are
// made absolute once, where they come in: what the engine takes further on
// starts with '/'.
WString AbsoluteLocalPath(const WString& path);
// Whether a path names a local item: not empty, no address, no share, no NUL
// (which no local name holds).
bool IsLocalPath(const WString& path);

// Accepts a start folder and brings it into the form the walk expects:
// existing folders, folders inside archives, network paths and addresses
// get a trailing separator; an existing file is accepted as it is; "path:"
// (the streams of an existing file) keeps its ':' and gets nothing else.
// False, with the path unchanged, for anything else.
bool NormalizeFolderPath(WString& path);
// The start folders of a search: split at ';' (unless the entries are
// single paths, not lists), made absolute (AbsoluteLocalPath), canonicalised, normalised (rejected
// entries removed, and added to `rejected` when it is given), sorted by code units, and, unless
// nested ones are kept, every entry dropped that equals an earlier one or lies inside an earlier
// folder (compared case-sensitively, by whole components).
void NormalizeStartFolders(std::vector<WString>& paths, bool keepNested, bool lists = true,
                           std::vector<WString>* rejected = nullptr);
