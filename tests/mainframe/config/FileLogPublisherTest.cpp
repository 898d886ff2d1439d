/*
 * Checks the log file publisher, by itself and as the shared one registered with the log manager.
 * Open empties the file and writes a UTF-16 byte-order mark, each Publish adds one line ending in
 * CR LF, and the tests compare the raw bytes on disk. OpenFileLog opens the shared publisher,
 * after which LogLine reaches the file, so a test using it has to unregister and close that
 * publisher again.
 */
#include "mainframe/config/FileLogPublisher.h"

#include "platform/FileFaults.h"
#include "platform/Utf8.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace file_log_publisher_test
{
namespace
{
// The raw bytes of the units without a mark, so that each expectation spells out the single FF FE
// at the start of the file.
std::string Utf16(const std::u16string& text)
{
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}
} // namespace

TEST(FileLog, MarkThenOneUtf16LinePerPublish)
{
    TempTree tree;
    tree.File("Varkel.log", "an older run's log");
    const std::string path = tree.Path("Varkel.log");
    CFileLogPublisher log;
    // The older text has to vanish here. The level passed to Publish leaves no trace in the line,
    // and an empty message still gives a bare CR LF.
    ASSERT_TRUE(log.Open(Utf8ToWide(path)));
    log.Publish(u"Start Time 0: 0", LOG_INFO);
    log.Publish(u"assert ( \u0444\u0430\u0439\u043b, 7 ): x", LOG_ERROR);
    log.Publish(u"", LOG_TRACE);
    EXPECT_EQ(ReadBytes(path), "\xFF\xFE" + Utf16(u"Start Time 0: 0\r\n"
                                                  u"assert ( \u0444\u0430\u0439\u043b, 7 ): x\r\n"
                                                  u"\r\n"));
}

// A second instance empties the file and writes its own lines; the first
// one's next line follows them instead of landing past a hole of zeros.
TEST(FileLog, SecondInstanceTruncatesWithoutAHole)
{
    TempTree tree;
    const std::string path = tree.Path("Varkel.log");
    CFileLogPublisher first, second;
    ASSERT_TRUE(first.Open(Utf8ToWide(path)));
    first.Publish(u"first instance, a long line before the second starts", LOG_INFO);
    ASSERT_TRUE(second.Open(Utf8ToWide(path)));
    second.Publish(u"second", LOG_INFO);
    // The first publisher is still open on the same file. It writes no second mark, and its long
    // first line stays lost.
    first.Publish(u"first again", LOG_INFO);
    EXPECT_EQ(ReadBytes(path), "\xFF\xFE" + Utf16(u"second\r\nfirst again\r\n"));
}

// The log is its owner's alone whatever the umask, also when an older run
// left it readable by others.
TEST(FileLog, TheFileIsItsOwnersAlone)
{
    TempTree tree;
    tree.File("old.log", "x", 0644);
    const mode_t umask = ::umask(0);
    for (const char* name : {"new.log", "old.log"})
    {
        CFileLogPublisher log;
        // EXPECT and not ASSERT, so that a failure still reaches the line that restores the umask
        // for the whole process.
        EXPECT_TRUE(log.Open(Utf8ToWide(tree.Path(name)))) << name;
        EXPECT_EQ(tree.Mode(name) & 07777, 0600u) << name;
    }
    ::umask(umask);
}

TEST(FileLog, UnopenableFileRegistersNothing)
{
    TempTree tree;
    ASSERT_FALSE(GetFileLogPublisher().IsOpen());
    {
        // A read-only folder, as root cannot be refused by the mode bits.
        ScopedFileFault readOnly([](FileOp op, std::string_view name)
                                 { return op == FileOp::Open ? EROFS : 0; });
        EXPECT_FALSE(OpenFileLog(Utf8ToWide(tree.Path("Varkel.log"))));
    }
    EXPECT_FALSE(OpenFileLog(Utf8ToWide(tree.Path("missing/Varkel.log"))));
    EXPECT_FALSE(OpenFileLog(Utf8ToWide(tree.Root())));
    EXPECT_FALSE(GetFileLogPublisher().IsOpen());
    LogLine(u"goes to the other publishers only");
    EXPECT_FALSE(tree.Exists("Varkel.log"));

    // The earlier failures must not prevent a later success, and the line logged while no file was
    // open does not turn up in it.
    ASSERT_TRUE(OpenFileLog(Utf8ToWide(tree.Path("Varkel.log"))));
    LogLine(u"now in the file");
    // Unregistered before it is closed, so the manager never holds a closed publisher. Both steps
    // return the shared object to the closed state this test asserts at its start.
    LogManager::GetInstance().RemovePublisher(u"File");
    GetFileLogPublisher().Close();
    EXPECT_EQ(ReadBytes(tree.Path("Varkel.log")), "\xFF\xFE" + Utf16(u"now in the file\r\n"));
}
} // namespace file_log_publisher_test
