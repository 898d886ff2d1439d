// An array of plain values in large memory (platform/LargeMemory.h): zeroed
// and lazily backed, for the index build's big tables and buffers. Moves,
// never copies; throws std::bad_alloc when the memory is refused, as new
// would.
#pragma once

#include "platform/LargeMemory.h"

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

template <typename T> class LargeArray
{
    static_assert(std::is_trivial_v<T>, "zero bytes must be a valid value");

public:
    LargeArray() = default;
    explicit LargeArray(size_t count) { Allocate(count); }
    ~LargeArray() { Reset(); }
    LargeArray(LargeArray&& other) noexcept
        : m_p(std::exchange(other.m_p, nullptr)), m_n(std::exchange(other.m_n, 0))
    {
    }
    LargeArray& operator=(LargeArray&& other) noexcept
    {
        if (this != &other)
        {
            Reset();
            m_p = std::exchange(other.m_p, nullptr);
            m_n = std::exchange(other.m_n, 0);
        }
        return *this;
    }
    LargeArray(const LargeArray&) = delete;
    LargeArray& operator=(const LargeArray&) = delete;

    // count zeroed values in place of the old ones.
    void Allocate(size_t count)
    {
        Reset();
        if (count == 0)
            return;
        m_p = static_cast<T*>(AllocateLargeMemory(count * sizeof(T)));
        if (!m_p)
            throw std::bad_alloc();
        m_n = count;
    }
    void Reset()
    {
        FreeLargeMemory(m_p, m_n * sizeof(T));
        m_p = nullptr;
        m_n = 0;
    }

    T* get() const { return m_p; }
    size_t size() const { return m_n; }
    T& operator[](size_t i) const { return m_p[i]; }

private:
    T* m_p = nullptr;
    size_t m_n = 0;
};
