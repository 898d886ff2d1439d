/*
 * Keeps one process-wide map from class name to descriptor. Registration objects fill it as they
 * are constructed, and lookups by name read it under the same mutex. Kinship tests need no map:
 * they follow base pointers from an object's descriptor up to the root, whose base is null.
 */
#include "platform/RuntimeClass.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace
{
struct Registry
{
    std::mutex lock;
    std::map<std::string, const CRuntimeClass*> classes;
};

Registry& GetRegistry()
{
    // Built on first call, because registrations in other source files may run before this file's
    // statics are initialized.
    static Registry registry;
    return registry;
}
} // namespace

const CRuntimeClass CObject::classCObject = {"CObject", nullptr, nullptr};
static const CRuntimeClassRegistration s_registrationCObject(&CObject::classCObject);

const CRuntimeClass* CObject::GetRuntimeClass() const
{
    return &classCObject;
}

bool CObject::IsKindOf(const CRuntimeClass* pClass) const
{
    return GetRuntimeClass()->IsDerivedFrom(pClass);
}

CObject* CRuntimeClass::CreateObject() const
{
    return m_pfnCreateObject ? m_pfnCreateObject() : nullptr;
}

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const
{
    // Starts at the class itself, so a class counts as derived from itself; descriptors are
    // compared by address.
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
        if (c == pBaseClass)
            return true;
    return false;
}

const CRuntimeClass* CRuntimeClass::FromName(const char* lpszClassName)
{
    if (!lpszClassName)
        return nullptr;
    Registry& r = GetRegistry();
    std::lock_guard<std::mutex> lk(r.lock);
    const auto it = r.classes.find(lpszClassName);
    return it == r.classes.end() ? nullptr : it->second;
}

CRuntimeClassRegistration::CRuntimeClassRegistration(const CRuntimeClass* pClass)
{
    Registry& r = GetRegistry();
    std::lock_guard<std::mutex> lk(r.lock);
    // emplace keeps the existing entry when a name is registered twice.
    r.classes.emplace(pClass->m_lpszClassName, pClass);
}
