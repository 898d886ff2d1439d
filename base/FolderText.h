// Folder texts as users type them and as titles show them: the ';'-separated
// folder lists of the search settings, trailing separators put on or taken
// away, the text shown for a path, and a folder list turned into short names
// for tabs and captions.
//
// '/' is the only separator (backslash is a name character), and there is
// no long-path prefix to strip. A lone "/" is the root: it survives every
// function here and is never trimmed to an empty text and dropped, so the
// root can be a project folder, a panel title and a start path. "Trim"
// below removes white space (space, tab, line breaks, form and vertical
// feed) at both ends; a text of white space alone becomes empty.
#pragma once

#include "platform/WinTypes.h"

#include <vector>

// The pieces of a ';'-separated list, as they stand (not trimmed), empty
// ones skipped; a ';' inside an address's login ("smb://DOM;user@host/")
// splits nothing.
std::vector<WString> SplitList(const WString& list);

// Removes every trailing '/'; a text of separators alone becomes "/".
void TrimTrailingSlashes(WString& text);
// Removes every leading '/'; a text of separators alone becomes "/".
void TrimLeadingSlashes(WString& text);
// Leaves the text as it is: there is no long-path prefix.
void RemoveLongPathPrefix(WString& text);
// A copy with RemoveLongPathPrefix and TrimTrailingSlashes applied.
WString MakeDisplayPath(const WString& text);
// TrimTrailingSlashes, then one '/' appended; an empty text becomes "/",
// and the root stays "/".
void SetTrailingSlash(WString& text);
// RemoveLongPathPrefix; then, unless the text has three or more characters
// and ends with ':' (a start path asking for a file's streams, kept as it
// is), TrimTrailingSlashes and one '/' appended when anything is left. So
// "/data//" gives "/data/", "ftp://host" gives "ftp://host/" and "/" stays
// "/".
void PrepareFolderPath(WString& text);
// Trims the list, splits it at ';' (empty pieces skipped; a ';' inside an
// address's login, "smb://DOM;user@host/", splits nothing), passes each piece
// through PrepareFolderPath, drops pieces that came out empty and joins the
// rest with ';' (no trailing ';'). Pieces are not trimmed one by one.
void NormalizeFolderList(WString& list);
// Trims the list, splits it at ';' (empty pieces skipped) and replaces it by
// the names of its pieces joined with ';': each piece through
// PrepareFolderPath and TrimTrailingSlashes, then the text after its last
// '/' (the whole piece without one; "/" for the root). Pieces without a
// name are left out.
void FolderListToNames(WString& list);
// Whether the text, without trailing separators, is a drive letter and ':'.
// There are no drive letters here: always false, letter untouched.
bool GetDriveLetterOfRoot(WString text, char& letter);
