/*
 * Runs each retrying file call against a failure and checks both the question put to the user and
 * what comes of the answer. FailFirst makes one kind of operation fail a set number of times, a
 * scripted prompt answers in place of a user, and the tests then read back the requests that
 * prompt recorded. Two further tests use real conditions instead: a missing file, and a file
 * shorter than the read wants. Faults and prompts are installed by scoped objects, which must be
 * alive while the call runs.
 */
#include "viewers/textview/RetryFileCalls.h"
#include "base/ErrorPrompt.h"
#include "platform/FileFaults.h"
#include "platform/FileHandle.h"
#include "platform/Utf8.h"
#include "tests/viewers/textview/TextFixtures.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>

namespace
{
// Fails the first `failures` calls of one kind with the errno given.
class FailFirst
{
public:
    // The callback copies op and error but reaches the counter through this object, so the object
    // has to stay alive for as long as the fault is installed.
    FailFirst(FileOp op, int error, int failures)
        : m_fault(
              [=, this](FileOp o, std::string_view)
              {
                  // A 0 lets the real operation run. With `failures` at 1, the first matching call
                  // gets the errno and the call made on Retry goes through.
                  if (o != op || m_left == 0)
                      return 0;
                  --m_left;
                  return error;
              }),
          m_left(failures)
    {
    }

private:
    ScopedFileFault m_fault;
    // Matching calls still to fail. The test for 0 comes before the decrement, so the counter
    // rests at 0.
    int m_left;
};
} // namespace

// Every wrapper names its call in the box, offers its buttons with the error
// icon, runs the call again on Retry, and stops on Cancel (Abort for the
// attribute change, whose Ignore counts as done).
TEST(RetryFileCalls, EachWrapperAsksWithItsCallNameAndRetries)
{
    TempTree t;
    const std::string file = t.Path("f.txt");
    // Target of the write case, victim of the delete case and source of the move case.
    const std::string other = t.Path("g.txt");
    struct Case
    {
        const char* call;
        FileOp op;
        int error;
        // Buttons and icon together, compared as one value with what the prompt receives.
        UINT type;
        int stop; // the answer that gives up
        // Makes the call and also checks its effect on the disk, so true means more than the
        // wrapper's own word.
        std::function<bool()> run;
        WString shownPath;
    };
    HANDLE fd = INVALID_HANDLE_VALUE;
    const Case cases[] = {
        {"CreateFile", FileOp::Open, EACCES, MB_RETRYCANCEL | MB_ICONERROR, IDCANCEL,
         [&]
         {
             fd = RetryCreateFile(W(file), nullptr, GENERIC_READ, 0, OPEN_EXISTING, 0);
             // Closes the handle when the lambda returns; the comparison below needs only its
             // value.
             FileHandle owned(fd);
             return fd != INVALID_HANDLE_VALUE;
         },
         W(file)},
        {"ReadFile", FileOp::Read, EIO, MB_RETRYCANCEL | MB_ICONERROR, IDCANCEL,
         [&]
         {
             // The fault matches FileOp::Read alone, so this open succeeds without a question and
             // the count of one request holds.
             FileHandle h(RetryCreateFile(W(file), nullptr, GENERIC_READ, 0, OPEN_EXISTING, 0));
             char buffer[5];
             size_t read = 0;
             return RetryReadFile(W(file), h.Get(), nullptr, buffer, 5, &read) && read == 5 &&
                    std::string(buffer, 5) == "hello";
         },
         W(file)},
        {"WriteFile", FileOp::Write, ENOSPC, MB_RETRYCANCEL | MB_ICONERROR, IDCANCEL,
         [&]
         {
             FileHandle h(RetryCreateFile(W(other), nullptr, GENERIC_WRITE, 0, CREATE_ALWAYS, 0));
             return RetryWriteFile(W(other), h.Get(), nullptr, "abc", 3) &&
                    ReadFileBytes(other) == "abc";
         },
         W(other)},
        {"FlushFileBuffers", FileOp::Write, EIO, MB_RETRYCANCEL | MB_ICONERROR, IDCANCEL,
         [&]
         {
             FileHandle h(::open(file.c_str(), O_RDWR | O_CLOEXEC));
             // The flush is failed through FileOp::Write, the kind the write case uses too.
             // Nothing is written here, so the single fault falls on the flush itself.
             return RetryFlushFileBuffers(W(file), h.Get(), nullptr);
         },
         W(file)},
        {"DeleteFile", FileOp::RemoveFile, EBUSY, MB_RETRYCANCEL | MB_ICONERROR, IDCANCEL,
         [&]
         {
             // Written anew on each run, since a run that succeeds removes it.
             WriteFileBytes(other, "x");
             return RetryDeleteFile(W(other), nullptr) == RETRY_DONE && !t.Exists("g.txt");
         },
         W(other)},
        {"SetFileAttributes", FileOp::SetAttributes, EPERM, MB_ABORTRETRYIGNORE | MB_ICONERROR,
         IDABORT,
         [&]
         {
             ::chmod(file.c_str(), 0444);
             // The wrapper gives the owner write permission back, turning 0444 into 0644; the mask
             // keeps the permission bits only.
             return RetrySetFileAttributes(W(file), nullptr) == RETRY_DONE &&
                    (t.Mode("f.txt") & 0777) == 0644;
         },
         W(file)},
        {"MoveFileEx", FileOp::Rename, EACCES, MB_RETRYCANCEL | MB_ICONERROR, IDCANCEL,
         [&]
         {
             WriteFileBytes(other, "moved");
             // The target comes first and the source second. The box names the source, which is
             // why shownPath is `other` here.
             return RetryMoveFileEx(W(file), W(other), nullptr) && ReadFileBytes(file) == "moved" &&
                    !t.Exists("g.txt");
         },
         W(other)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.call);
        for (int answer : {IDRETRY, c.stop})
        {
            WriteFileBytes(file, "hello");
            ScriptedErrorPrompt prompt{answer};
            ScopedErrorPrompt installed(&prompt);
            bool done;
            {
                // One failure is enough for both answers: Retry meets a working call, and giving
                // up never makes a second one.
                FailFirst fault(c.op, c.error, 1);
                done = c.run();
            }
            EXPECT_EQ(done, answer == IDRETRY);
            ASSERT_EQ(prompt.GetRequestCount(), 1u);
            const ErrorPromptRequest request = prompt.GetRequests()[0];
            EXPECT_EQ(request.operation, W(c.call));
            // The box says what failed in words and the system's reason.
            EXPECT_EQ(request.caption.rfind(u"Cannot ", 0), 0u) << WideToUtf8(request.caption);
            EXPECT_EQ(request.code, c.error);
            EXPECT_EQ(request.type, c.type);
            EXPECT_EQ(request.path, c.shownPath);
            // The text starts with the caption and the quoted path and ends with a colon and the
            // strerror text.
            EXPECT_EQ(request.text.rfind(request.caption + u" '" + c.shownPath + u"'", 0), 0u)
                << WideToUtf8(request.text);
            EXPECT_TRUE(request.text.ends_with(u": " + W(std::strerror(c.error))))
                << WideToUtf8(request.text);
            EXPECT_EQ(request.text.find(u"failed with error"), WString::npos);
        }
    }
    // Ignore lets the attribute change count as done.
    ScriptedErrorPrompt prompt{IDIGNORE};
    ScopedErrorPrompt installed(&prompt);
    FailFirst fault(FileOp::SetAttributes, EPERM, 1);
    EXPECT_EQ(RetrySetFileAttributes(W(file), nullptr), RETRY_DONE);
}

// A file that is missing: the open asks for as long as the user retries.
TEST(RetryFileCalls, OpenOfAMissingFileAsksUntilCancel)
{
    TempTree t;
    ScriptedErrorPrompt prompt{IDRETRY, IDRETRY, IDCANCEL};
    ScopedErrorPrompt installed(&prompt);
    // No fault is injected: OPEN_EXISTING creates nothing, so each of the three attempts fails by
    // itself and asks once.
    EXPECT_EQ(RetryCreateFile(W(t.Path("none")), nullptr, GENERIC_READ, 0, OPEN_EXISTING, 0),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(prompt.GetRequestCount(), 3u);
    EXPECT_EQ(prompt.GetRequests()[2].code, ENOENT);
}

// A short read asks; Retry reads the same bytes again, which the file now
// has.
TEST(RetryFileCalls, RetryAfterAShortReadReadsTheSameBytesAgain)
{
    TempTree t;
    const std::string file = t.Path("grow.txt");
    WriteFileBytes(file, "abc");
    class GrowOnAsk : public IErrorPrompt
    {
    public:
        explicit GrowOnAsk(std::string path) : m_path(std::move(path)) {}
        // Lengthens the file from 3 to 6 bytes before answering, so the repeated read finds all it
        // wants.
        int Ask(const ErrorPromptRequest& request) override
        {
            m_asked.push_back(request.operation);
            WriteFileBytes(m_path, "abcdef");
            return IDRETRY;
        }
        std::vector<WString> m_asked;

    private:
        std::string m_path;
    } prompt(file);
    // Declared after the prompt, so it is destroyed first and does not outlive the object it
    // points to.
    ScopedErrorPrompt installed(&prompt);
    FileHandle h(RetryCreateFile(W(file), nullptr, GENERIC_READ, 0, OPEN_EXISTING, 0));
    ASSERT_TRUE(h.IsValid());
    char buffer[6];
    size_t read = 0;
    // The first attempt gets 3 of 6 bytes. The second has to start at "a" again: going on from
    // byte 3 would find only "def".
    EXPECT_TRUE(RetryReadFile(W(file), h.Get(), nullptr, buffer, 6, &read));
    EXPECT_EQ(read, 6u);
    EXPECT_EQ(std::string(buffer, 6), "abcdef");
    ASSERT_EQ(prompt.m_asked.size(), 1u);
    // A short read has no system error behind it, and its operation name differs from the plain
    // "ReadFile" of a failed read.
    EXPECT_EQ(prompt.m_asked[0], u"ReadFile unexpected read bytes");
}
