// PathRef names one file-system item for the *at family of calls: a folder
// descriptor and a name relative to it.
//
// A path shorter than PATH_MAX is handed to the kernel whole (the folder is
// AT_FDCWD). A longer path is walked: leading runs of components short enough
// for one call are opened one after the other as folders (following links
// inside the path, as the kernel would), so the remaining name always fits.
// A path that cannot be walked, or that holds a NUL, keeps the errno in
// Error() and every call made with it fails with that errno.
//
// A PathRef built from an open folder borrows the descriptor; one built from
// a path owns the folders it opened.
#pragma once

#include "platform/FileHandle.h"

#include <string>
#include <string_view>

class PathRef
{
public:
    // Implicit on purpose: every file function takes a PathRef, and a plain
    // path converts.
    PathRef(const std::string& path); // NOLINT(google-explicit-constructor)
    PathRef(const char* path);        // NOLINT(google-explicit-constructor)
    // A name inside an open folder (borrowed, must outlive the PathRef).
    PathRef(int folderFd, std::string_view name);

    PathRef(PathRef&&) = default;
    PathRef& operator=(PathRef&&) = default;

    int Error() const { return m_error; }
    int Dir() const { return m_dir; }
    const char* Name() const { return m_name.c_str(); }
    const std::string& NameText() const { return m_name; }

    // A path for the calls that have no *at form (the xattr family): the
    // name itself, or "/proc/self/fd/N/name" through the open folder.
    std::string PathForCall() const;

private:
    void Resolve(std::string_view path);

    FileHandle m_owned;
    int m_dir;
    std::string m_name;
    int m_error = 0;
};
