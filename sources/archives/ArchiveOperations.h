// The archive operations the user interface calls directly: extracting
// named items to a folder, testing whether a path lies in an archive that
// opens, listing the items below a folder of an archive, and making a new
// archive (any format the library can write, with level, password,
// encrypted headers and volumes).
//
// An archived item is named by the archive file's path, '/', and its path
// inside the archive. Every operation opens and closes its archive itself;
// only the passwords that opened archives are remembered between calls.
#pragma once

#include "base/OperationProgress.h"
#include "base/Types.h"

#include <functional>
#include <vector>

// Extracts each item below the destination with its path inside the
// archive. Items are grouped by archive; within one archive they are found
// in one forward pass, so they must be given in the archive's order (an item
// that lies before the previous one is not found). Nothing is ever written
// outside the destination (see CArchiveExtractCallback). True when at least
// one item was extracted. A failed item of an archive opened with a password
// makes the password store forget that password.
bool ExtractArchiveItems(const std::vector<WString>& itemPaths, const WString& destination);

// 0 when the path lies in (or is) an archive file that opens, 1 otherwise;
// the archive file's path goes to `archivePath`.
int TryOpenArchiveOfPath(const WString& path, WString& archivePath);
int TryOpenArchive(const WString& path);

// Appends, for every item at or below the folder `prefix` of the archive
// (leading separators ignored; empty: every item), the item's path after the
// prefix and "*". False only when the archive cannot be opened.
bool ListArchiveItems(const WString& archivePath, WString& list, WString prefix);

// Makes a new archive of the format (a writable format's name, any case)
// from the items, each looked up as base folder + name, else as the name
// alone; the name is kept inside the archive. Level goes to the writer as
// "x", encrypted headers as "he". A volume size other than 0 and the largest
// value splits the archive into archivePath.001, .002... The archive file (or
// the first volume) must not exist yet. The archive (every volume) is
// written under a temporary name beside it and takes its name only when it
// is whole, so a failed, stopped or killed run leaves nothing that looks
// like an archive; a temporary file a run that died left is removed. False
// on any failure, a stop request or a source file that could not be read.
struct ArchiveWriteReport;
bool CreateArchive(const WString& formatName, const WString& password, const WString& archivePath,
                   const WString& baseFolder, const std::vector<WString>& itemNames, uint32_t level,
                   bool encryptHeaders, uint64_t volumeSize, IOperationProgress* progress,
                   IStopEnum* stop, ArchiveWriteReport* report = nullptr);
// The writable format whose extension the archive's name ends in (the
// longest such: "a.tar.gz" is gzip); empty when none, or without the library.
WString FindArchiveFormatForName(const WString& archivePath);

// One source of a new archive: where it is on disk and its name inside.
struct ArchiveSource
{
    WString path;
    WString name;
};

// What a caller learns of a new archive's writing beyond the bytes the
// progress counter gets: each item taken up, the items finished, and the
// sources that could not be read (left out of the archive).
struct ArchiveWriteReport
{
    std::function<void(const WString& path)> onItemStarted;
    std::function<void(uint64_t finishedItems)> onItemFinished;
    std::vector<WString> failedFiles;
    // The writer itself failed or was stopped (nothing is left on disk),
    // and the system's reason (EEXIST: the archive is there already).
    bool writeFailed = false;
    int error = 0;
};

// CreateArchive over sources named by the caller: each is read from its path
// only, so no name can pick up a file of the same name elsewhere. Sources
// that are not there are skipped; false when none is left.
bool CreateArchiveFromSources(const WString& formatName, const WString& password,
                              const WString& archivePath, const std::vector<ArchiveSource>& sources,
                              uint32_t level, bool encryptHeaders, uint64_t volumeSize,
                              IOperationProgress* progress, IStopEnum* stop,
                              ArchiveWriteReport* report = nullptr);
