// The background line index of a large file: its first part at once, the
// notification, the hand-over, a stop before the end, edits made meanwhile,
// and a file that shrinks or goes away under the worker. The worker runs on
// its own thread: these tests also run under ThreadSanitizer.
#include "tests/viewers/textview/LineIndexFixtures.h"
#include "tests/viewers/textview/TextFixtures.h"
#include "viewers/textview/TextDocument.h"

#include "base/ErrorPrompt.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace
{
using namespace std::chrono_literals;
// Only a guard against a hang: the worker runs at the lowest priority, and
// on a machine busy with other work (or under ThreadSanitizer) it may wait
// minutes for a processor.
constexpr auto kDeadline = 600s;

// What the window is told, from the worker's thread. Optionally holds the
// worker in its first progress call until a condition holds.
class RecordingWindow : public ITextDocumentWindow
{
public:
    void PostLineIndexFinished() override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_finished;
        m_changed.notify_all();
    }

    void PostLineIndexProgress(uint32_t counter) override
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_progress.push_back(counter);
        if (!m_holdUntil || m_held)
            return;
        m_held = true;
        m_changed.notify_all();
        // The condition may be one no one announces: look again now and then.
        const auto until = std::chrono::steady_clock::now() + kDeadline;
        while (!m_holdUntil() && std::chrono::steady_clock::now() < until)
            m_changed.wait_for(lock, 1ms);
    }

    // Holds the worker at its first progress call until `release` is true.
    void HoldFirstProgress(std::function<bool()> release)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_holdUntil = std::move(release);
    }
    bool WaitHeld()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, kDeadline, [&] { return m_held; });
    }
    void Notify() { m_changed.notify_all(); }

    bool WaitFinished(int count)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, kDeadline, [&] { return m_finished >= count; });
    }
    int Finished()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_finished;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_finished = 0;
    std::vector<uint32_t> m_progress;
    std::function<bool()> m_holdUntil;
    bool m_held = false;
};

// A progress sink the worker may call while the test reads it.
class RecordingMonitor : public ProgressCounter
{
public:
    void SetText(const WString& text) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_texts.push_back(text);
    }
    std::vector<WString> Texts()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_texts;
    }

private:
    std::mutex m_lock;
    std::vector<WString> m_texts;
};

// Lines of 64 bytes: "line 000123 ..." in UTF-8 with one Cyrillic letter.
std::string LogText(size_t bytes, bool cyrillic)
{
    std::string text;
    for (size_t i = 0; text.size() < bytes; ++i)
    {
        std::string line = "line " + std::to_string(100000 + i) + (cyrillic ? " \xD0\xB1 " : " x ");
        line += std::string(63 - line.size(), '.') + "\n";
        text += line;
    }
    text.resize(bytes);
    return text;
}
} // namespace

TEST(TextDocumentWorker, ConcurrentFirstPartAtOnceThenAllLines)
{
    for (bool cyrillic : {false, true})
    {
        TempTree t;
        const std::string path = t.Path("big.log");
        ASSERT_TRUE(WriteFileBytes(path, LogText(3 << 20, cyrillic)));
        RecordingWindow window;
        RecordingMonitor monitor;
        TextDocument doc(true);
        doc.SetProgressMonitor(&monitor);
        ASSERT_TRUE(doc.OpenDocumentFile(&window, W(path), true));
        EXPECT_EQ(doc.GetFormat(), cyrillic ? NCP_UTF8 : NCP_ASCII);
        // Only the first part is indexed so far.
        constexpr uint64_t first = TextDocument::kFirstIndexed;
        EXPECT_TRUE(doc.IsLineIndexPartial());
        EXPECT_LE(doc.LineCount(), first / 63 + 1);
        EXPECT_GE(doc.LineCount(), first / 64);
        ASSERT_TRUE(window.WaitFinished(1));
        ASSERT_TRUE(doc.SwapLineIndex());
        EXPECT_FALSE(doc.IsLineIndexPartial());
        EXPECT_EQ(doc.LineCount(), (3u << 20) / 64 + 1); // the last line after the final LF
        EXPECT_TRUE(ReadArrays(*doc.GetLinesInfo()) == FreshBuild(*doc.GetLinesInfo()));
        LineSpan last;
        ASSERT_TRUE(doc.LineFromNumber(doc.LineCount() - 1, last));
        EXPECT_EQ(last.byteStart + last.byteLength, uint64_t(3) << 20);
        // A second notice (a stale one) takes nothing.
        EXPECT_FALSE(doc.SwapLineIndex());
        EXPECT_EQ(monitor.Texts().empty(), !cyrillic); // "Mbs: " comes from the general scan
        EXPECT_TRUE(doc.StopLineIndexWorker());
        EXPECT_FALSE(doc.StopLineIndexWorker());
    }
}

// A window being laid out indexes anew at each width, stopping the worker
// each time: one whole index comes of it, at the last width.
TEST(TextDocumentWorker, ConcurrentReindexesInARowLeaveOneWholeIndex)
{
    TempTree t;
    const std::string path = t.Path("big.log");
    ASSERT_TRUE(WriteFileBytes(path, LogText(3 << 20, true)));
    RecordingWindow window;
    TextDocument doc(true);
    doc.SetWordWrap(true);
    ASSERT_TRUE(doc.OpenDocumentFile(&window, W(path), true));
    for (uint32_t width : {120u, 40u, 50u})
    {
        doc.SetLineLengthMax(width);
        ASSERT_TRUE(doc.Reindex());
        EXPECT_TRUE(doc.IsLineIndexPartial());
    }
    ASSERT_TRUE(window.WaitFinished(1));
    ASSERT_TRUE(doc.SwapLineIndex());
    EXPECT_FALSE(doc.IsLineIndexPartial());
    EXPECT_EQ(doc.GetLinesInfo()->GetLineLengthMax(), 50u);
    EXPECT_TRUE(ReadArrays(*doc.GetLinesInfo()) == FreshBuild(*doc.GetLinesInfo()));
    EXPECT_EQ(window.Finished(), 1);
    // Lines cut at 50 columns: more of them than lines of 64 bytes.
    EXPECT_GT(doc.LineCount(), (3u << 20) / 64 + 1);
}

TEST(TextDocumentWorker, ConcurrentStopBeforeTheEndPostsNothing)
{
    TempTree t;
    const std::string path = t.Path("big.log");
    ASSERT_TRUE(WriteFileBytes(path, LogText(3 << 20, false)));
    RecordingWindow window;
    TextDocument doc(true);
    window.HoldFirstProgress([&] { return doc.IsLineIndexWorkerStopping(); });
    ASSERT_TRUE(doc.OpenDocumentFile(&window, W(path), true));
    ASSERT_TRUE(window.WaitHeld());
    EXPECT_TRUE(doc.StopLineIndexWorker());
    EXPECT_EQ(window.Finished(), 0);
    EXPECT_FALSE(doc.SwapLineIndex());
    EXPECT_TRUE(doc.IsLineIndexPartial());
}

// Edits made before the hand-over are never lost: the finished index is of
// the text as opened, so it is dropped and the edited text indexed again.
TEST(TextDocumentWorker, ConcurrentEditsBeforeTheSwapSurvive)
{
    TempTree t;
    const std::string path = t.Path("big.log");
    const std::string original = LogText(3 << 20, true);
    ASSERT_TRUE(WriteFileBytes(path, original));
    RecordingWindow window;
    TextDocument doc(true);
    ASSERT_TRUE(doc.OpenDocumentFile(&window, W(path), false));
    const std::u16string insert = u"\u0416\r\nnew line\n";
    doc.InsertText(doc.CharsToBytes(130), insert.data(), insert.size());
    doc.UpdateLineIndex(130, 0, insert.size(), insert.data());
    ASSERT_TRUE(window.WaitFinished(1));
    EXPECT_FALSE(doc.SwapLineIndex()); // a new worker reads the edited text
    ASSERT_TRUE(window.WaitFinished(2));
    ASSERT_TRUE(doc.SwapLineIndex());
    EXPECT_FALSE(doc.IsLineIndexPartial());
    EXPECT_EQ(doc.LineCount(), (3u << 20) / 64 + 3);
    EXPECT_TRUE(ReadArrays(*doc.GetLinesInfo()) == FreshBuild(*doc.GetLinesInfo()));
    // The document kept its own sequence: the edit and its undo.
    // Lines are 63 characters of 64 bytes: character 130 is byte 132.
    std::string expected = original;
    expected.insert(132, "\xD0\x96\r\nnew line\n");
    EXPECT_TRUE(Contents(doc.GetSequence()) == expected);
    EXPECT_TRUE(doc.IsModified());
    uint64_t start = 0, end = 0;
    EXPECT_TRUE(doc.Undo(start, end));
    EXPECT_TRUE(Contents(doc.GetSequence()) == original);
}

// The worker never asks anyone (the window's thread may be waiting for it):
// a file that shrinks or goes away makes it end, without a box.
TEST(TextDocumentWorker, ConcurrentFileShrinksOrVanishes)
{
    struct Case
    {
        const char* name;
        bool cyrillic;
        bool vanish;
    } cases[] = {{"format 0 shrinks", false, false}, {"utf-8 vanishes", true, true}};
    for (const Case& c : cases)
    {
        TempTree t;
        const std::string path = t.Path("big.log");
        // Larger than one window of the file buffer, so reads go on after
        // the worker was held.
        ASSERT_TRUE(WriteFileBytes(path, LogText(24 << 20, c.cyrillic)));
        ScriptedErrorPrompt prompt;
        ScopedErrorPrompt scoped(&prompt);
        RecordingWindow window;
        std::atomic<bool> released{false};
        window.HoldFirstProgress([&] { return released.load(); });
        TextDocument doc(true);
        ASSERT_TRUE(doc.OpenDocumentFile(&window, W(path), true)) << c.name;
        ASSERT_TRUE(window.WaitHeld()) << c.name;
        if (c.vanish)
            ASSERT_EQ(::unlink(path.c_str()), 0);
        else
            ASSERT_EQ(::truncate(path.c_str(), 5 << 20), 0);
        released = true;
        window.Notify();
        const auto until = std::chrono::steady_clock::now() + kDeadline;
        while (doc.IsLineIndexWorkerRunning() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(1ms);
        EXPECT_FALSE(doc.IsLineIndexWorkerRunning()) << c.name;
        EXPECT_EQ(prompt.GetRequestCount(), 0u) << c.name;
        // A shrunk file fails the build; a vanished one reads as zeros.
        EXPECT_EQ(window.Finished(), c.vanish ? 1 : 0) << c.name;
        EXPECT_TRUE(doc.StopLineIndexWorker()) << c.name;
        // Whatever the worker made of it, the document still answers.
        LineSpan span;
        EXPECT_TRUE(doc.LineFromNumber(0, span)) << c.name;
    }
}

TEST(TextDocumentWorker, ConcurrentSmallFileAfterALargeOneIsIndexedWhole)
{
    TempTree t;
    const std::string big = t.Path("big.log"), small = t.Path("small.log");
    ASSERT_TRUE(WriteFileBytes(big, LogText(3 << 20, false)));
    ASSERT_TRUE(WriteFileBytes(small, LogText(2 << 20, false)));
    RecordingWindow window;
    TextDocument doc(true);
    ASSERT_TRUE(doc.OpenDocumentFile(&window, W(big), true));
    ASSERT_TRUE(doc.OpenDocumentFile(&window, W(small), true));
    EXPECT_FALSE(doc.IsLineIndexPartial());
    EXPECT_EQ(doc.LineCount(), (2u << 20) / 64 + 1);
}
