// One program per user: the first start holds the lock and takes the paths
// later starts hand over; what arrives is one absolute path or nothing.
#include "app/shell/RunningProgram.h"

#include "tests/harness/QtTestHarness.h"

#include <QCoreApplication>
#include <QLocalSocket>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Hands the path over beside the event loop the first program needs to
// answer; the answer once the path was opened (or the wait ended).
bool HandOverBeside(const std::string& path, std::vector<std::string>& opened, size_t expected)
{
    std::atomic<int> result{-1};
    std::thread start([&] { result = CRunningProgram::HandOver(path, 30000) ? 1 : 0; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return result.load() >= 0 && opened.size() >= expected; }, 30000));
    start.join();
    return result == 1;
}
} // namespace

TEST(RunningProgram, TheFirstProgramOpensWhatLaterStartsHandOver)
{
    std::vector<std::string> opened;
    {
        CRunningProgram first;
        ASSERT_TRUE(first.TakeLock());
        ASSERT_TRUE(first.Listen([&](const std::string& path) { opened.push_back(path); }));
        CRunningProgram later;
        EXPECT_FALSE(later.TakeLock()) << "a second program took the user's lock";

        // Any bytes of a name, a line break too, arrive as they were.
        const std::string odd = "/srv/a folder\nwith a line break";
        EXPECT_TRUE(HandOverBeside(odd, opened, 1));
        EXPECT_EQ(opened, std::vector<std::string>{odd});

        // No absolute path is handed over at all.
        EXPECT_FALSE(CRunningProgram::HandOver("relative/folder", 2000));
        EXPECT_FALSE(CRunningProgram::HandOver("", 2000));

        // Whatever another client of the user sends that is not one
        // absolute path opens nothing: the first program ends the talk.
        const struct
        {
            const char* what;
            QByteArray bytes;
        } refused[] = {
            {"relative", QByteArray("folder", 7)},
            {"too long", QByteArray(int(CRunningProgram::kMaxRequestBytes) + 10, '/')},
        };
        for (const auto& c : refused)
        {
            QLocalSocket raw;
            raw.connectToServer(QString::fromStdString(CRunningProgram::ChannelPath()));
            ASSERT_TRUE(raw.waitForConnected(10000)) << c.what;
            raw.write(c.bytes);
            raw.flush();
            EXPECT_TRUE(QTest::qWaitFor([&] { return raw.state() == QLocalSocket::UnconnectedState; }, 30000))
                << c.what;
            EXPECT_EQ(raw.bytesAvailable(), 0) << c.what;
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(opened.size(), 1u);
    }
    // The first program gone, the next start is the first again, and the
    // channel it left is taken over.
    CRunningProgram next;
    ASSERT_TRUE(next.TakeLock());
    ASSERT_TRUE(next.Listen([&](const std::string& path) { opened.push_back(path); }));
    EXPECT_TRUE(HandOverBeside("/home/u/docs", opened, 2));
    EXPECT_EQ(opened.back(), "/home/u/docs");
}
