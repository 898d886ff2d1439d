// The path rules of a results document that need no window: which paths
// it opens (and through which test), when a path is a results file, and
// where "Up One Level" stops.
//
// A folder listing stops at the root: "/" is the one top of every local
// path, whatever is mounted below it (a drive selection offers the mounts).
#pragma once

#include "base/Types.h"

// The tests a path given to a results document is tried with, in their
// order; the first that holds names the kind.
enum class OpenPathKind
{
    None,          // nothing to open: the path is ignored
    InsideFile,    // below an existing file (inside an archive)
    Existing,      // an existing item
    NetworkShare,  // an "smb://" address
    NetworkPath,   // a path on a network file system
    Url,           // an FTP or HTTP address
    PathList,      // a ';'-separated list of paths
};
OpenPathKind ClassifyOpenPath(const WString& path);

// Whether the extension (from the last '.' of the last component) is
// ".rslt", in any case.
bool IsResultsFilePath(const WString& path);

// Where "Up One Level" stops: "/" for local paths, the address's own drive
// (none) for network paths and addresses. No trailing separators.
WString GetListingTop(const WString& path);

// Up One Level's choice after the main window moved the project to the
// parent: list the new folder unless the panel already shows the top or
// nothing changed. title is the panel's title, oldPath and newPath the
// single sources before and after (empty when there was not exactly one).
bool ShouldListParent(const WString& title, const WString& oldPath, const WString& newPath);
