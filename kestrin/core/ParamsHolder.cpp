#include "kestrin/core/ParamsHolder.h"

const WChar* const kParamNameCopyData = u"CopyDataI";
const WChar* const kParamNameAskLogin = u"AskLoginPassword";
const WChar* const kParamNameCacheSize = u"ParamCacheSizeI";

ParamsHolder::~ParamsHolder()
{
    for (auto& [owned, param] : m_vecParams)
        if (owned)
            delete param;
}

bool ParamsHolder::Add(ParamsI* param)
{
    if (!param)
        return false;
    WString name;
    param->GetName(name);
    if (Find(name))
        return false;
    m_vecParams.emplace_back(false, param);
    return true;
}

void ParamsHolder::GetParams(std::vector<ParamsI*>& params) const
{
    params.clear();
    for (const auto& entry : m_vecParams)
        params.push_back(entry.second);
}

ParamsI* ParamsHolder::Find(const WString& name) const
{
    WString other;
    for (const auto& entry : m_vecParams)
    {
        entry.second->GetName(other);
        if (other == name)
            return entry.second;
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
