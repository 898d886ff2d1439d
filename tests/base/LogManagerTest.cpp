#include "base/LogManager.h"
#include "base/Strings.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

namespace
{
struct Line
{
    WString publisher;
    WString text;
    int level;
};

// Records every line it receives into a shared journal, in arrival order.
class RecordingPublisher : public ILogPublisher
{
public:
    RecordingPublisher(WString name, std::vector<Line>& journal) : m_name(std::move(name)), m_journal(journal) {}
    void Publish(const WString& line, int level) override { m_journal.push_back({m_name, line, level}); }

private:
    WString m_name;
    std::vector<Line>& m_journal;
};

class LogManagerTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (const auto* name : {u"File", u"Output", u"Other"})
            LogManager::GetInstance().RemovePublisher(name);
    }
    std::vector<Line> journal;
};
} // namespace

TEST_F(LogManagerTest, AssertionLineHasExactForm)
{
    RecordingPublisher file(u"File", journal);
    LogManager::GetInstance().AddPublisher(u"File", &file);

    ReportAssertion(u"m_strPath2OnDisc.size() > 0", u"UPath", 259);
    ReportAssertion(u"0", u"DataStreamI", 77);
    ReportAssertion(u"", u"X", 1);

    ASSERT_EQ(journal.size(), 3u);
    EXPECT_EQ(journal[0].text, u"assert ( UPath, 259 ): m_strPath2OnDisc.size() > 0");
    EXPECT_EQ(journal[0].level, 2);
    EXPECT_EQ(journal[1].text, u"assert ( DataStreamI, 77 ): 0");
    EXPECT_EQ(journal[2].text, u"assert ( X, 1 ): ");
}

TEST_F(LogManagerTest, NoPublisherSeesAnAddressesPassword)
{
    RecordingPublisher file(u"File", journal), output(u"Output", journal);
    LogManager::GetInstance().AddPublisher(u"File", &file);
    LogManager::GetInstance().AddPublisher(u"Output", &output);
    LogLine(u"Scan: smb://u:secret@srv/share and ftp://a:b@h/");
    ASSERT_EQ(journal.size(), 2u);
    for (const Line& line : journal)
        EXPECT_EQ(line.text, u"Scan: smb://u@srv/share and ftp://a@h/");
}

TEST_F(LogManagerTest, MacroUsesBaseNameOfSourceFile)
{
    RecordingPublisher file(u"File", journal);
    LogManager::GetInstance().AddPublisher(u"File", &file);
    const int line = __LINE__ + 1;
    VARKEL_ASSERT(1 + 1 == 3);
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].text, u"assert ( LogManagerTest, " + UIntToStr(line) + u" ): 1 + 1 == 3");
}

TEST_F(LogManagerTest, PublishersRunInNameOrderAndCanBeReplacedOrRemoved)
{
    RecordingPublisher output(u"Output", journal), file(u"File", journal), file2(u"File2", journal);
    auto& log = LogManager::GetInstance();
    log.AddPublisher(u"Output", &output); // registered first, still called second
    log.AddPublisher(u"File", &file);
    log.Publish(u"one", 1);
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[0].publisher, u"File");
    EXPECT_EQ(journal[1].publisher, u"Output");

    journal.clear();
    log.AddPublisher(u"File", &file2); // replaces, does not add
    log.RemovePublisher(u"Other");     // unknown name: ignored
    log.Publish(u"two", 0);
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[0].publisher, u"File2");

    journal.clear();
    log.RemovePublisher(u"File");
    log.RemovePublisher(u"Output");
    log.Publish(u"nowhere", 1);
    EXPECT_TRUE(journal.empty());
}

namespace
{
// Appends character by character, yielding between them, so that a missing
// lock would interleave the lines of two threads.
class SlowPublisher : public ILogPublisher
{
public:
    void Publish(const WString& line, int) override
    {
        for (WChar c : line)
        {
            m_text.push_back(c);
            std::this_thread::yield();
        }
        m_text.push_back(u'\n');
    }
    WString m_text;
};

// Logs again from inside a publisher: the lock must be re-entrant.
class ReentrantPublisher : public ILogPublisher
{
public:
    void Publish(const WString& line, int level) override
    {
        if (line == u"outer")
            LogManager::GetInstance().Publish(u"inner", level);
        m_lines.push_back(line);
    }
    std::vector<WString> m_lines;
};
} // namespace

TEST_F(LogManagerTest, TwoThreadsProduceWholeLines)
{
    SlowPublisher slow;
    LogManager::GetInstance().AddPublisher(u"File", &slow);
    const WString a(200, u'a'), b(200, u'b');
    std::thread t1([&] {
        for (int i = 0; i < 50; ++i)
            LogManager::GetInstance().Publish(a, 1);
    });
    std::thread t2([&] {
        for (int i = 0; i < 50; ++i)
            LogManager::GetInstance().Publish(b, 1);
    });
    t1.join();
    t2.join();
    LogManager::GetInstance().RemovePublisher(u"File");

    size_t pos = 0, lines = 0;
    while (pos < slow.m_text.size())
    {
        const size_t end = slow.m_text.find(u'\n', pos);
        ASSERT_NE(end, WString::npos);
        const WString line = slow.m_text.substr(pos, end - pos);
        EXPECT_TRUE(line == a || line == b);
        pos = end + 1;
        ++lines;
    }
    EXPECT_EQ(lines, 100u);
}

TEST_F(LogManagerTest, PublisherMayLogAgainOnTheSameThread)
{
    ReentrantPublisher pub;
    LogManager::GetInstance().AddPublisher(u"File", &pub);
    LogManager::GetInstance().Publish(u"outer", 1);
    EXPECT_EQ(pub.m_lines, (std::vector<WString>{u"inner", u"outer"}));
}
