// Reference counting for the 7-Zip library's interfaces: a holder that
// releases what it holds, and the pieces our own implementations of those
// interfaces share.
//
// Our objects count their references atomically (an extraction thread and
// the reading thread may both hold one) and delete themselves at zero. The
// library's IUnknown has no virtual destructor, so an implementation class
// declares its own virtual destructor and is deleted only through itself.
#pragma once

#include "third_party/sevenzip/SevenZipInterfaces.h"

#include <atomic>
#include <utility>

template <class T> class ComPtr
{
public:
    ComPtr() = default;
    // Takes a new reference.
    explicit ComPtr(T* p) : m_p(p)
    {
        if (m_p)
            m_p->AddRef();
    }
    ComPtr(const ComPtr& other) : ComPtr(other.m_p) {}
    ComPtr(ComPtr&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    ~ComPtr() { Reset(); }
    ComPtr& operator=(ComPtr other) noexcept
    {
        std::swap(m_p, other.m_p);
        return *this;
    }

    // Adopts a reference the caller already owns (an out parameter's).
    void Attach(T* p)
    {
        Reset();
        m_p = p;
    }
    T* Detach() { return std::exchange(m_p, nullptr); }
    void Reset()
    {
        if (T* p = std::exchange(m_p, nullptr))
            p->Release();
    }
    // For out parameters: releases what is held first.
    T** Out()
    {
        Reset();
        return &m_p;
    }

    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

    // Asks the object for another of its interfaces; an empty holder when it
    // has none.
    template <class U> ComPtr<U> As(const z7::GUID& iid) const
    {
        ComPtr<U> other;
        if (m_p && m_p->QueryInterface(iid, reinterpret_cast<void**>(other.Out())) != z7::S_OK)
            other.Reset();
        return other;
    }

private:
    T* m_p = nullptr;
};

// The reference count of one of our own objects.
class ComRefCount
{
public:
    ComRefCount() = default;
    ComRefCount(const ComRefCount&) = delete;
    ComRefCount& operator=(const ComRefCount&) = delete;

protected:
    virtual ~ComRefCount() = default;
    z7::ULONG AddRefImpl() { return ++m_nRefs; }
    z7::ULONG ReleaseImpl()
    {
        const z7::ULONG left = --m_nRefs;
        if (left == 0)
            delete this;
        return left;
    }

private:
    std::atomic<z7::ULONG> m_nRefs{0};
};

// The AddRef and Release of a class deriving from ComRefCount.
#define VARKEL_COM_REFCOUNT                                                                        \
    z7::ULONG AddRef() override                                                                    \
    {                                                                                              \
        return AddRefImpl();                                                                       \
    }                                                                                              \
    z7::ULONG Release() override                                                                   \
    {                                                                                              \
        return ReleaseImpl();                                                                      \
    }

// Answers a QueryInterface with `iface` (already cast to the asked
// interface) and a new reference, or E_NOINTERFACE for null.
inline z7::HRESULT ComAnswer(z7::IUnknown* iface, void** object)
{
    if (!object)
        return z7::E_INVALIDARG;
    *object = iface;
    if (!iface)
        return z7::E_NOINTERFACE;
    iface->AddRef();
    return z7::S_OK;
}
