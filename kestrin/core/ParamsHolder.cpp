/*
 * Collects borrowed parameter objects and finds them by asking each for its name, so the holder
 * stores no names of its own.
 */
#include "kestrin/core/ParamsHolder.h"

const WChar* const kParamNameCopyData = u"CopyDataI";
const WChar* const kParamNameAskLogin = u"AskLoginPassword";
const WChar* const kParamNameCacheSize = u"ParamCacheSizeI";

bool ParamsHolder::Add(ParamsI* param)
{
    if (!param)
        return false;
    WString name;
    param->GetName(name);
    // Refusing a name already held keeps Find unambiguous; this relies on a parameter's name not
    // changing after it was added.
    if (Find(name))
        return false;
    m_vecParams.push_back(param);
    return true;
}

void ParamsHolder::GetParams(std::vector<ParamsI*>& params) const
{
    params = m_vecParams;
}

ParamsI* ParamsHolder::Find(const WString& name) const
{
    WString other;
    for (ParamsI* param : m_vecParams)
    {
        param->GetName(other);
        if (other == name)
            return param;
    }
    return nullptr;
}

void ParamCacheSizeI::GetName(WString& name) const
{
    name = kParamNameCacheSize;
}

void AskLoginPasswordI::GetName(WString& name) const
{
    name = kParamNameAskLogin;
}
