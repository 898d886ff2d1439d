// Listing one level of the folder tree, bounded.
//
// A level is a local folder, the network neighbourhood or one of its levels
// (provider, workgroup, server), or a folder inside a share. A lister opens a
// level as an enumerator of entries; FillFolderItems reads it under the
// bounds that keep a huge or slow folder from holding the tree: it stops once
// more than 5,000 entries were read, and every 500 entries it checks the time
// since it started and stops past 10 seconds. Entries that are not folders are
// counted but kept only when files are shown.
//
// The clock is injected so that the bounds can be proved without waiting.
#pragma once

#include "sources/network/NetResource.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// What one listing returned for one child.
struct TreeEntry
{
    std::string name;     // the name as listed (bytes for local names)
    bool folder = false;  // a folder, a link to one, or a network container or share
    bool link = false;    // a symbolic link (to a folder when `folder`)
    bool network = false; // a level or item of the network neighbourhood
    NETRESOURCEW net;     // the record of a network level
};

// Where a listing reads.
struct TreeLevel
{
    enum class Kind
    {
        Local,      // path: a local folder (a link to one lists its target)
        Network,    // the whole network: its providers
        NetLevel,   // net: a provider, workgroup or server
        ShareFolder // path: an smb:// folder inside a share
    };
    Kind kind = Kind::Local;
    std::string path;
    NETRESOURCEW net;
};

class ITreeEnumerator
{
public:
    virtual ~ITreeEnumerator() = default;
    // False at the end of the level (or when reading it failed).
    virtual bool Next(TreeEntry& entry) = 0;
};

class ITreeLister
{
public:
    virtual ~ITreeLister() = default;
    // The level's entries, or null with the errno in `error`.
    virtual std::unique_ptr<ITreeEnumerator> Open(const TreeLevel& level, int& error) = 0;
};

// Seconds on a steady clock.
using TreeClock = std::function<double()>;
TreeClock SteadyTreeClock();

struct TreeFillLimits
{
    size_t maxChildren = 5000; // more than this many read stops the fill
    size_t timeCheckEvery = 500;
    double maxSeconds = 10.0;
};

struct TreeFillResult
{
    bool opened = false; // false: the level could not be listed (error)
    int error = 0;
    std::vector<TreeEntry> entries; // those inserted, in listing order
    size_t read = 0;                // every entry read, inserted or not
    bool stoppedByCount = false;
    bool stoppedByTime = false;
    bool cancelled = false;
};

// Reads the enumerator under the limits. `cancel`, when given, is looked at
// between entries.
TreeFillResult FillFolderItems(ITreeEnumerator& enumerator, bool showFiles, const TreeClock& clock,
                               const std::atomic<bool>* cancel = nullptr,
                               const TreeFillLimits& limits = {});

// Local folders through platform/, network levels through the network
// neighbourhood, folders in shares through the SMB layer.
std::shared_ptr<ITreeLister> MakeSystemTreeLister();
