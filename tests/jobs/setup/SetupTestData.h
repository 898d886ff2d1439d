// Small fixtures the set-up tests share: named filters, the settings' named
// filters as "name=mask" texts, and a file's bytes.
#pragma once

#include "app/core/ProgramOptions.h"
#include "kestrin/walk/CFileFilterInfo.h"
#include "platform/Utf8.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

inline CFileFilterInfo Named(const WString& name, const WString& mask)
{
    CFileFilterInfo filter;
    filter.m_strName = name;
    filter.m_strMask = mask;
    return filter;
}

inline std::string NameAndMask(const CFileFilterInfo& filter)
{
    return WideToUtf8(filter.m_strName) + "=" + WideToUtf8(filter.m_strMask);
}

inline std::vector<std::string> Stored(const CProgramOptions& options)
{
    std::vector<std::string> out;
    for (const CFileFilterInfo& f : options.m_vecFilters)
        out.push_back(NameAndMask(f));
    return out;
}

inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}
