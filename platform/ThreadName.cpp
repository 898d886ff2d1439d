/*
 * Names a thread, cutting first because pthread_setname_np rejects names over 15 bytes.
 */
#include "platform/ThreadName.h"

#include <algorithm>
#include <cstring>
#include <pthread.h>
#include <string>

void SetThreadName(std::thread& thread, const char* name)
{
    const std::string cut(name, std::min<size_t>(std::strlen(name), 15));
    ::pthread_setname_np(thread.native_handle(), cut.c_str());
}
