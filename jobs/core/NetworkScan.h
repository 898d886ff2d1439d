// The network start paths of a search: which scanning workers begin the
// scan, and the scan itself, run on the job's worker, which waits for every
// worker the scan makes.
#pragma once

#include "base/Types.h"

#include <vector>

class CEnumHandler;
class IResourceProcessor;
class Index2FileBase;
class WalkRunner;

// True for a path that names the whole network ("Network", "Net", "Сеть",
// alone or with more behind a separator, or "Microsoft Windows Network").
bool NamesWholeNetwork(const WString& path);

// Starts the first workers on the handler, each with `depth` (0xFFFFFFFF:
// no limit) and no parent record. The first path that names the whole
// network or is an address range decides: one worker per domain or
// workgroup of the network, or one over the range, and the other paths are
// not scanned. Otherwise one share worker per path (a server's address).
// A range whose addresses do not parse is logged and not scanned.
void StartNetworkWorkers(CEnumHandler& handler, const std::vector<WString>& paths,
                         uint32_t depth);

// Runs the scan: starts the workers and waits until all have ended.
void RunNetworkScan(CEnumHandler& handler, const std::vector<WString>& paths, uint32_t depth);

// The scan as one part of the runner's walk, as WalkRunner::RunPart runs a
// spider: at most kNetworkScanThreads workers on threads at once report
// into the processor (may be null) and the tree, and walk the shares they
// find through the runner, whose stop they poll. The caller begins and
// ends the processor.
constexpr uint32_t kNetworkScanThreads = 50;
void RunNetworkScan(WalkRunner& runner, const std::vector<WString>& paths,
                    IResourceProcessor* processor, Index2FileBase* tree, uint32_t depth);
