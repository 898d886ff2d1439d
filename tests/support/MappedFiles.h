// What a process has mapped, for tests that a library is loaded only when it
// is first needed (run in a death test's child: a fresh process).
#pragma once

#include <cstdio>
#include <fstream>
#include <string>

// Whether a file whose path holds the text is mapped into this process.
inline bool IsMapped(const std::string& text)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

// A failed check of a death test's child: said on standard error, counted
// in the child's exit code.
inline int ChildFailure(const char* what)
{
    std::fprintf(stderr, "failed: %s\n", what);
    return 1;
}
