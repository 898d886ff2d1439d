// Path texts: taking them apart, their forms, canonical form, addresses,
// network names, IP ranges and attribute letters.
//
// The path model (binding for every function here): '/' is the only
// separator; a local absolute path starts with '/'; backslash and ':' are
// ordinary name characters. Network paths are "smb://host/share/...", FTP
// and HTTP addresses keep their "ftp://" and "http://" forms, and an item
// inside an archive continues the archive's path ("/x/a.zip/dir/f.txt").
// A stream item is listed as "file/stream" and opened as "file:stream".
// Long-path prefixes do not exist: the long forms of a path are the path.
//
// A "drive" is the mount point of the file system a path lies on ("/",
// "/home", "/media/usb"); the functions that answer drives read the mount
// table (cached, re-read when the kernel reports a change) but touch no file.
#pragma once

#include "platform/WinTypes.h"

#include <vector>

// Long forms: kept so that code written for them reads the same; both leave
// the path unchanged.
void ToLongPath(WString& path);
void StripLongPathPrefix(WString& path);

// Separators.
void RemoveTrailingSeparators(WString& path);
void AddTrailingSeparator(WString& path);
// Appends '/' when the last character is not one; true when it appended.
// An empty path is left empty (false).
bool AddBackslashIfMissing(WString& path);
void TrimLeadingSeparators(WString& path);

// Taking paths apart (no disk access).
// The text before the last '/'; the whole path when it has none; "/" when
// the root's is the last ("/x" gives "/", as the root of a drive would).
WString GetPathFolder(const WString& path);
// The text before the separator that precedes the last one; "/" when that
// separator, or the only one, is the root's ("/x/" and "/x" give "/"); the
// whole path when it has one separator that is not the first character.
WString GetParentFolderPath(const WString& path);
// The mount point of the drive the path lies on; empty for relative paths,
// network paths and addresses.
WString GetDriveOfPath(const WString& path);
// The same as GetDriveOfPath: a drive's name is its mount point.
WString GetDriveName(const WString& path);
// True when the path, without trailing separators, is its drive's mount
// point ("/", "/home/", a mounted "/media/usb").
bool IsDriveRootPath(const WString& path);
// The path below its drive, starting with '/'; empty when nothing follows
// the drive. A path on no drive counts its first component as the drive.
WString GetVolumeRelativePath(const WString& path);
// The second component when the first equals `name` without regard to case.
WString GetComponentAfter(const WString& name, const WString& path);

// Addresses (schemes without regard to case).
bool IsFtpPath(const WString& path);
bool IsHttpPath(const WString& path);
bool IsUrlPath(const WString& path);
bool IsSmbPath(const WString& path);
// "ftp:" + components gives "ftp://" followed by each further component and
// '/' (ftp://host/dir gives ftp://host/dir/); other texts come back unchanged.
WString NormalizeFtpUrl(const WString& text);
WString NormalizeHttpUrl(const WString& text);

// Removes "." steps and resolves ".." lexically. The root ("/", or
// "scheme://host" for addresses) is never climbed above: a ".." there ends
// the walk and what follows is dropped. A relative path keeps its first
// component the same way. The result has no trailing separator.
void CanonicalizePath(WString& path);

// Each entry holding several ';'-separated parts keeps its first part; the
// further parts are appended at the end, in order (empty parts skipped). A
// ';' inside an address's login ("smb://DOM;user@host/share") parts nothing.
void SplitFolderListEntries(std::vector<WString>& paths);

// Network names: "smb://" paths and the names of the whole network
// ("network", "net", "сеть", "microsoft windows network", and "network/",
// "net/", "сеть/" followed by more), without regard to case.
bool IsNetworkPathName(const WString& path);
// IsNetworkPathName, or a local path on a network file system mount.
bool IsNetworkPath(const WString& path);
// "\\[from-to]" or "//[from-to]", optionally followed by '\': the IP-range
// text keeps the form users type.
bool IsIpRangePath(const WString& path);
bool ParseIpRangePath(const WString& path, WString& from, WString& to);

// 17 letters, '_' where the bit is clear; empty for 0.
WString FormatFileAttributes(DWORD attributes);
