// What the FTP tests share: a walk set up as a job sets it up, an
// enumerator walked by hand, and short limits for misbehaving servers.
#pragma once

#include "kestrin/filters/FilterNone.h"
#include "kestrin/walk/ResourceEnumI.h"
#include "kestrin/walk/WalkRunner.h"
#include "platform/Utf8.h"
#include "sources/ftp/FtpConnection.h"
#include "sources/ftp/FtpLogins.h"
#include "sources/ftp/FtpSpiderProcessor.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

// A run with the FTP spiders and every file read as bytes.
class FtpWalkRunner : public WalkRunner
{
public:
    FtpWalkRunner()
    {
        m_filters.RegisterExtension(u"*", GetFilterBits());
        m_filters.AddFilter(GetFilterNone());
        m_spiders.AddFactory(MakeFtpFactory(), true);
        m_spiders.AddFactory(new ResultsFactory, true);
    }

private:
    // As start-up's factory of the name "SearchFtpResults".
    class ResultsFactory : public SpiderProcessorFactory
    {
    public:
        ResultsFactory() { m_nPriority = 10; }
        SpiderProcessor* Create(ParamsHolder* params) override
        {
            return MakeSearchInFtpResults(params);
        }
        void GetName(WString& name) const override { name = u"SearchInFtpResultsFactory"; }
        bool Accepts(const WString& path) const override { return path == u"SearchFtpResults"; }
        SpiderProcessorFactory* Clone() const override { return new ResultsFactory; }
    };
};

// Walks an enumerator by hand, depth first: every item's path (relative to
// the first enumerator's path) with "/" after folders, and the attributes
// it came with. Takes the enumerator.
inline void CollectItems(ResourceEnumI* e, const std::string& prefix,
                         std::map<std::string, DWORD>& items)
{
    std::unique_ptr<ResourceEnumI> owned(e);
    if (!e->First())
    {
        e->Close();
        return;
    }
    do
    {
        WString name;
        e->getObjectName(name);
        ResourceEnumI* nested = nullptr;
        const bool folder = e->OpenCurrent(nested);
        const DWORD attributes = e->GetFindData()->dwFileAttributes;
        const std::string path = prefix + WideToUtf8(name) + (folder ? "/" : "");
        items[path] = attributes;
        if (nested)
            CollectItems(nested, path, items);
    } while (e->Next());
    e->Close();
}

// Short time-outs and caps for the misbehaving servers, for one test.
class ScopedFtpLimits
{
public:
    explicit ScopedFtpLimits(const FtpLimits& limits) : m_old(GetFtpLimits())
    {
        SetFtpLimits(limits);
    }
    ~ScopedFtpLimits() { SetFtpLimits(m_old); }

private:
    FtpLimits m_old;
};

// Each test starts without remembered passwords.
class FtpTest : public ::testing::Test
{
protected:
    void SetUp() override { ForgetFtpPasswords(); }
    void TearDown() override { ForgetFtpPasswords(); }
};
