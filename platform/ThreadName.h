// The name of a thread as the system shows it (at most 15 bytes; longer
// names are cut): what a debugger, top -H and the tests see.
#pragma once

#include <thread>

void SetThreadName(std::thread& thread, const char* name);
