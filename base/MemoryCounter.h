// The interface of the library's containers that report the memory they hold,
// so that owners (result sets, record stores, registries) can sum and show it.
#pragma once

#include <cstddef>

class IMemoryCounter
{
public:
    // What the object holds plus the few bytes of the counter itself.
    virtual size_t GetMemoryUsage() const { return GetDataMemoryUsage() + 4; }
    // The bytes of data the object holds; each container answers for itself.
    virtual size_t GetDataMemoryUsage() const = 0;
    virtual ~IMemoryCounter() = default;
};
