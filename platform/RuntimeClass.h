// Run-time classes: a class's name, its base and (for classes made at run
// time) a factory, so that a template can create "a frame of class X with a
// view of class Y" and code can ask IsKindOf.
//
//   class CViewFoo : public CView { DECLARE_DYNCREATE(CViewFoo) ... };
//   IMPLEMENT_DYNCREATE(CViewFoo, CView)          // in the .cpp
//
//   CObject* p = RUNTIME_CLASS(CViewFoo)->CreateObject();
//   p->IsKindOf(RUNTIME_CLASS(CView))             // true
//
// Every implemented class is also registered by name, so code can name a
// class that is not part of the program yet (CRuntimeClassRef("CViewBar")):
// it resolves to null until the class is linked in.
#pragma once

#include <cstddef>

class CObject;

struct CRuntimeClass
{
    const char* m_lpszClassName;
    CObject* (*m_pfnCreateObject)(); // null for classes not made at run time
    const CRuntimeClass* m_pBaseClass;

    // A new object of the class, or null when it cannot be made at run time.
    CObject* CreateObject() const;
    bool IsDerivedFrom(const CRuntimeClass* pBaseClass) const;
    // The class implemented under that name, or null.
    static const CRuntimeClass* FromName(const char* lpszClassName);
};

// Adds a class to the registry by name (what the IMPLEMENT macros use).
struct CRuntimeClassRegistration
{
    explicit CRuntimeClassRegistration(const CRuntimeClass* pClass);
};

// A class given either directly or by name, resolved when it is needed.
class CRuntimeClassRef
{
public:
    CRuntimeClassRef() = default;
    CRuntimeClassRef(const CRuntimeClass* pClass)
        : m_pClass(pClass) {} // NOLINT: implicit on purpose
    CRuntimeClassRef(const char* lpszClassName) : m_pszName(lpszClassName) {} // NOLINT

    const CRuntimeClass* Resolve() const
    {
        return m_pClass ? m_pClass : (m_pszName ? CRuntimeClass::FromName(m_pszName) : nullptr);
    }
    // The name given or the class's name; empty for no class.
    const char* GetName() const
    {
        return m_pClass ? m_pClass->m_lpszClassName : (m_pszName ? m_pszName : "");
    }
    bool IsEmpty() const { return !m_pClass && !m_pszName; }

private:
    const CRuntimeClass* m_pClass = nullptr;
    const char* m_pszName = nullptr;
};

class CObject
{
public:
    virtual ~CObject() = default;
    virtual const CRuntimeClass* GetRuntimeClass() const;
    bool IsKindOf(const CRuntimeClass* pClass) const;

    static const CRuntimeClass classCObject;
};

// A new object of the class as a T; null, with nothing left behind, when
// the class is missing, not made at run time or not a T.
template <class T> T* CreateObjectAs(const CRuntimeClass* pClass)
{
    CObject* object = pClass ? pClass->CreateObject() : nullptr;
    T* typed = dynamic_cast<T*>(object);
    if (!typed)
        delete object;
    return typed;
}

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

#define DECLARE_DYNAMIC(class_name)                                                                \
public:                                                                                            \
    static const CRuntimeClass class##class_name;                                                  \
    const CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name)                                                              \
    DECLARE_DYNAMIC(class_name)                                                                    \
    static CObject* CreateObject();

#define IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, pfnNew)                                \
    const CRuntimeClass class_name::class##class_name = {#class_name, pfnNew,                      \
                                                         RUNTIME_CLASS(base_class_name)};          \
    const CRuntimeClass* class_name::GetRuntimeClass() const                                       \
    {                                                                                              \
        return RUNTIME_CLASS(class_name);                                                          \
    }                                                                                              \
    static const CRuntimeClassRegistration s_registration##class_name(RUNTIME_CLASS(class_name));

#define IMPLEMENT_DYNAMIC(class_name, base_class_name)                                             \
    IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                                           \
    CObject* class_name::CreateObject()                                                            \
    {                                                                                              \
        return new class_name;                                                                     \
    }                                                                                              \
    IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, class_name::CreateObject)
