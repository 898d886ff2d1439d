// The raw extended-attribute calls that the stream functions and the copy
// functions share: listing every attribute name of an item and reading one
// value whole, retried while the value grows between the size query and the
// read. Links are never followed. There is no fault-injection seam here:
// the public functions that use these check it first.
#pragma once

#include <string>
#include <vector>

// A file system without attributes answers true with no names (and sets
// *unsupported when given).
bool ListAttributeNames(const std::string& path, std::vector<std::string>& names,
                        bool* unsupported = nullptr);
// Whether the kernel lists the attributes of an entry of an open folder in
// one call on the folder (Linux 6.13 on), with no walk of a path.
bool AttributeListingInFolders();
// ListAttributeNames for the entry `name` of an open folder (never through a
// link); only where AttributeListingInFolders() holds.
bool ListAttributeNamesAt(int folderFd, const std::string& name, std::vector<std::string>& names,
                          bool* unsupported = nullptr);
bool ReadAttributeValue(const std::string& path, const std::string& name, std::string& value);
// ListAttributeNames for an open file, through its descriptor.
bool ListOpenAttributeNames(int fd, std::vector<std::string>& names, bool* unsupported);
bool ReadOpenAttributeValue(int fd, const std::string& name, std::string& value);
