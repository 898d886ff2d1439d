#include "base/OperationProgress.h"
#include "kestrin/copy/CopyDataI.h"
#include "kestrin/core/ParamsHolder.h"
#include "kestrin/walk/SpiderProcessor.h"
#include "kestrin/walk/SpiderProcessorFactory.h"

#include <gtest/gtest.h>

namespace
{
class NamedFactory : public SpiderProcessorFactory
{
public:
    NamedFactory(const char16_t* name, int32_t priority, const char16_t* accepts)
        : m_name(name), m_accepts(accepts)
    {
        m_nPriority = priority;
    }
    // Counts the call, then returns a new spider that the caller must delete.
    SpiderProcessor* Create(ParamsHolder* params) override
    {
        ++m_created;
        return new SpiderProcessor(params);
    }
    void GetName(WString& name) const override { name = m_name; }
    // A prefix test: rfind limited to position 0 can match only at the start. With "/data" it
    // takes "/data/x" and also "/database", but not "/home".
    bool Accepts(const WString& path) const override { return path.rfind(m_accepts, 0) == 0; }
    // The copy goes through the constructor, so its m_created starts at 0 again and later counts
    // apart from the original.
    SpiderProcessorFactory* Clone() const override
    {
        return new NamedFactory(m_name.c_str(), m_nPriority, m_accepts.c_str());
    }
    int m_created = 0;

private:
    WString m_name;
    WString m_accepts;
};

class TestCopy : public CopyDataI
{
public:
    bool BeginFolder(const WString&) override { return true; }
    bool CreateTargetFile(const WString&, const WString&, const WIN32_FIND_DATAW&, int) override
    {
        return true;
    }
    bool WriteData(uint32_t&, const BYTE*) override { return true; }
    bool CloseTargetFile() override { return true; }
};

class TestLogin : public AskLoginPasswordI
{
public:
    void SetResourceText(const WString&) override {}
    void SetUserName(const WString&) override {}
    WString GetUserName() const override { return {}; }
    void SetPassword(const WString&) override {}
    WString GetPassword() const override { return {}; }
    bool ShowDialog() override { return false; }
    bool ShowDialog2() override { return false; }
};

// Gives the tests a view of the two pointers that the base constructor picks from the holder.
class SpiderWithParams : public SpiderProcessor
{
public:
    using SpiderProcessor::SpiderProcessor;
    CopyHookI* Copy() const { return m_pCopyData; }
    AskLoginPasswordI* Login() const { return m_pAskLoginPassword; }
};
} // namespace

TEST(SpiderFactory, HighestPriorityThatAccepts)
{
    SpiderProcessorAbstractFactory registry;
    EXPECT_EQ(registry.CreateSpiderProcessor(u"/x", nullptr), nullptr) << "no factories";
    // Passing true below hands the factories to the registry, so the test keeps plain pointers to
    // read the counters and deletes none of them.
    auto* generic = new NamedFactory(u"generic", 1, u"/");
    auto* low = new NamedFactory(u"low", 5, u"/data");
    auto* tie = new NamedFactory(u"tie", 5, u"/data");
    registry.AddFactory(generic, true);
    registry.AddFactory(low, true);
    registry.AddFactory(tie, true);
    // All three factories accept this path, since generic's "/" is a prefix of it too, so the
    // priorities 1, 5 and 5 decide.
    delete registry.CreateSpiderProcessor(u"/data/x", nullptr);
    EXPECT_EQ(low->m_created, 1) << "priority 5 over 1, the first added on a tie";
    EXPECT_EQ(tie->m_created, 0);
    delete registry.CreateSpiderProcessor(u"/home", nullptr);
    EXPECT_EQ(generic->m_created, 1);
    EXPECT_EQ(registry.CreateSpiderProcessor(u"ftp://h/", nullptr), nullptr) << "none accepts";
    // The path is remembered even though no spider came of it.
    EXPECT_EQ(registry.GetLastPath(), u"ftp://h/");

    // Same name: replaced in place (the owned one is deleted).
    auto* low2 = new NamedFactory(u"low", 7, u"/data");
    // The old low pointer is dead from here on and must not be read. The count stays 3, and
    // priority 7 now beats tie's 5.
    registry.AddFactory(low2, true);
    EXPECT_EQ(registry.GetFactoryCount(), 3u);
    delete registry.CreateSpiderProcessor(u"/data/y", nullptr);
    EXPECT_EQ(low2->m_created, 1);

    SpiderProcessorAbstractFactory job;
    job.CloneFrom(registry);
    EXPECT_EQ(job.GetFactoryCount(), 3u);
    SpiderProcessor* s = job.CreateSpiderProcessor(u"/data/z", nullptr);
    // EXPECT is enough here, because deleting a null pointer does nothing.
    EXPECT_NE(s, nullptr);
    delete s;
    EXPECT_EQ(low2->m_created, 1) << "the job works on clones";
}

TEST(SpiderFactory, GenericFactoryRefusesUrls)
{
    SpiderProcessorFactory f;
    WString name;
    f.GetName(name);
    EXPECT_EQ(name, u"SpiderProcessorFactory");
    EXPECT_EQ(f.m_nPriority, 1);
    // The refusal of ftp holds in either letter case, while smb and relative paths count as
    // acceptable.
    const std::pair<const char16_t*, bool> cases[] = {
        {u"/home/u/", true},     {u"smb://srv/share/", true}, {u"ftp://host/", false},
        {u"FTP://host/", false}, {u"http://host/x", false},   {u"relative/dir", true},
    };
    for (const auto& [path, accepted] : cases)
        EXPECT_EQ(f.Accepts(path), accepted);
    std::unique_ptr<SpiderProcessorFactory> clone(f.Clone());
    EXPECT_EQ(clone->m_nPriority, 1);
}

TEST(ParamsHolder, NamesAreUniqueAndSpidersPickTheirs)
{
    TestCopy copy1, copy2;
    TestLogin login;
    // 100 is raised to 0x2000000, whereas the larger 0x3000000 below is kept as it is.
    ParamCacheSizeI cache(100);
    EXPECT_EQ(cache.GetCacheSize(), 0x2000000u);
    EXPECT_EQ(ParamCacheSizeI(0x3000000).GetCacheSize(), 0x3000000u);

    ParamsHolder holder;
    EXPECT_TRUE(holder.Add(&cache));
    EXPECT_TRUE(holder.Add(&copy1));
    EXPECT_FALSE(holder.Add(&copy2)) << "a second \"CopyDataI\"";
    EXPECT_TRUE(holder.Add(&login));
    std::vector<ParamsI*> params;
    holder.GetParams(params);
    // The refused copy2 leaves copy1 in place, and the list keeps the order of adding.
    EXPECT_EQ(params, (std::vector<ParamsI*>{&cache, &copy1, &login}));

    SpiderWithParams spider(&holder);
    EXPECT_EQ(spider.Copy(), &copy1);
    EXPECT_EQ(spider.Login(), &login);
    // A null holder is allowed and leaves both pointers null.
    SpiderWithParams bare(nullptr);
    EXPECT_EQ(bare.Copy(), nullptr);
    EXPECT_EQ(bare.Login(), nullptr);
}

TEST(SpiderProcessor, MainProgressForwards)
{
    SpiderProcessor::SetMainProgressDone(5); // nothing installed: nothing happens
    ProgressCounter main;
    SpiderProcessor::SetMainProgressMonitor(&main);
    SpiderProcessor::SetMainProgressRange(200);
    SpiderProcessor::SetMainProgressDone(40);
    // The monitor is static state that outlasts this test, so it is taken out before the local
    // counter goes out of scope.
    SpiderProcessor::SetMainProgressMonitor(nullptr);
    EXPECT_EQ(main.GetStart(), 0u);
    EXPECT_EQ(main.GetEnd(), 200u);
    EXPECT_EQ(main.GetCurrent(), 40u);
}
