// Named parameter objects that a job hands to its spider.
//
// A job builds the parameters it wants the walk to see (the copy hook, the
// login prompt, the cache size), puts them into one ParamsHolder and gives the
// holder to the spider factory. Each parameter is found by its name; the
// holder only borrows them, the job keeps them alive for the spider's life.
#pragma once

#include "base/Types.h"

#include <vector>

class ParamsI
{
public:
    virtual ~ParamsI() = default;
    virtual void GetName(WString& name) const = 0;
};

class ParamsHolder
{
public:
    ParamsHolder() = default;
    ParamsHolder(const ParamsHolder&) = delete;
    ParamsHolder& operator=(const ParamsHolder&) = delete;

    // False, and nothing stored, when a parameter of the same name is held.
    bool Add(ParamsI* param);
    void GetParams(std::vector<ParamsI*>& params) const;
    // The first parameter of that name, or null.
    ParamsI* Find(const WString& name) const;

private:
    // Borrowed, in the order they were added.
    std::vector<ParamsI*> m_vecParams;
};

// The size of the block cache a source may keep, at least 32 MiB.
class ParamCacheSizeI : public ParamsI
{
public:
    static constexpr uint32_t kMinCacheSize = 0x2000000;

    explicit ParamCacheSizeI(uint32_t configured = 0)
        : m_nCacheSize(configured > kMinCacheSize ? configured : kMinCacheSize)
    {
    }
    void GetName(WString& name) const override;
    uint32_t GetCacheSize() const { return m_nCacheSize; }

private:
    uint32_t m_nCacheSize;
};

// Credentials for network and FTP sources, asked on the job's worker thread.
// The UI side implements ShowDialog with a modal login dialog.
class AskLoginPasswordI : public ParamsI
{
public:
    void GetName(WString& name) const override;
    virtual void SetResourceText(const WString& text) = 0;
    virtual void SetUserName(const WString& user) = 0;
    virtual WString GetUserName() const = 0;
    virtual void SetPassword(const WString& password) = 0;
    virtual WString GetPassword() const = 0;
    // True when the user confirmed; the typed values are then stored.
    virtual bool ShowDialog() = 0;
    virtual bool ShowDialog2() = 0;
};

extern const WChar* const kParamNameCopyData;  // "CopyDataI"
extern const WChar* const kParamNameAskLogin;  // "AskLoginPassword"
extern const WChar* const kParamNameCacheSize; // "ParamCacheSizeI"
