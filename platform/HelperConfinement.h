// What a helper process that parses untrusted files does to itself before
// it reads any: limits it cannot raise again and a system-call filter, so
// that whatever a hostile file makes the parser do stays inside the helper.
//
// Limits: the address space (fixed for the helper's life) and the CPU time
// (set again before each file, as what the helper has used so far plus the
// file's share: the kernel ends the helper with SIGXCPU past it).
//
// Confinement: no core files, no file may grow (RLIMIT_FSIZE 0), no new
// privileges, and a seccomp filter that refuses with EACCES every call that
// would create a socket, run a program, open a file for writing or change
// the file system (create, remove, rename, link, change modes and owners).
// Reading files, the descriptors the helper holds and threads stay allowed.
#pragma once

#include <cstdint>

// Closes every descriptor from `first` up.
void CloseDescriptorsFrom(int first);
// The address-space limit, in bytes; false when the system refused it.
bool LimitAddressSpace(uint64_t bytes);
// The CPU time the process has used, in microseconds (user and system).
uint64_t CpuTimeUsedMicroseconds();
// Lets the process use `seconds` more CPU seconds from now; false when the
// system refused.
bool LimitCpuTimeFromNow(uint32_t seconds);
// Everything of the confinement above; false when a step failed (the steps
// before it stay in force).
bool ConfineHelper();
