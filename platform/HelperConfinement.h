// What a helper process that parses untrusted files does to itself before
// it reads any: limits it cannot raise again and a confinement, so that
// whatever a hostile file makes the parser do stays inside the helper.
//
// Limits: the address space (fixed for the helper's life) and the CPU time
// (set again before each file, as what the helper has used so far plus the
// file's share: the kernel ends the helper with SIGXCPU past it).
//
// Confinement: no core files, no file may grow (RLIMIT_FSIZE 0), none of
// root's capabilities, no new privileges, and then two layers:
// - a system-call filter that allows only what a parser needs to read the
//   descriptors it is given, answer on them and run threads, and refuses
//   everything else with EPERM: no socket, no program run, no file opened
//   for writing, nothing changed in the file system, no other process
//   traced, signalled or read (ptrace, process_vm_*, pidfd_*, kill of any
//   process but itself), no io_uring, no extended attributes;
// - where the kernel has Landlock, no view of the file system beyond the
//   readable folders (or files) given, read only, and no TCP: every other
//   path is refused even for reading, and signals and abstract sockets end
//   at the helper's own bounds. Where the kernel lacks it, the filter still
//   holds and the report says what is missing.
// Descriptors the helper holds or receives stay usable.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Closes every descriptor from `first` up.
void CloseDescriptorsFrom(int first);
// The address-space limit, in bytes; false when the system refused it.
bool LimitAddressSpace(uint64_t bytes);
// The CPU time the process has used, in microseconds (user and system).
uint64_t CpuTimeUsedMicroseconds();
// Lets the process use `seconds` more CPU seconds from now; false when the
// system refused.
bool LimitCpuTimeFromNow(uint32_t seconds);

// What of the confinement is in force.
struct HelperConfinementReport
{
    // The limits, no new privileges and the system-call filter.
    bool filtered = false;
    // The file system cut down to the readable folders, and no TCP.
    bool viewCut = false;
    // What the system refused, for a log line; empty when everything holds.
    std::string refused;
};

// Everything of the confinement above. A step the system refuses leaves
// the steps before it in force; the filter is put in place last, over
// every thread of the process.
HelperConfinementReport ConfineHelper(const std::vector<std::string>& readableFolders);
