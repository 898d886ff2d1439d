// What both sides of the console agree on: the names and sizes of the
// blocks, the record layouts, and the shared block itself.
#include "console/protocol/ConsoleBlocks.h"
#include "console/protocol/ConsoleRecords.h"
#include "console/protocol/SharedBlock.h"
#include "platform/NamedFifo.h"
#include "platform/Utf8.h"
#include "tests/support/DyingHolder.h"
#include "tests/support/OtherUser.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstddef>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// A process id no test run shares: names are made from it.
DWORD TestPid(DWORD salt)
{
    // The salt fills the low four bits, so it must stay below 16 or it would run into the shifted
    // process id. Process id 0x1234 with salt 2 gives 0x40012342. Linux process ids end at 2^22,
    // so even shifted by four they stay clear of bit 30, and the result lies above any real
    // process id. Two tests that ran with the same salt would make the same object names.
    return 0x40000000u | (DWORD(::getpid()) << 4) | salt;
}

TEST(ConsoleBlocks, TheElevenBlocksOfAConsole)
{
    struct Case
    {
        ConsoleBlock block;
        const char16_t* name;
        uint32_t size;
        uint32_t count;
        bool response;
    };
    // The expected values are written out as literals, so a change to the shared headers fails
    // here instead of changing both sides of the comparison. The sizes agree with the offsets
    // further down: the last field of ConsoleInfo starts at 18 and takes 4 bytes, which gives 22,
    // and the last one of ConsoleParams starts at 44, which gives 48.
    const Case cases[] = {
        {kBlockParams, u"Termlet2_params_1a2c", 48, 1, false},
        {kBlockConsoleInfo, u"Termlet2_consoleInfo_1a2c", 22, 1, false},
        {kBlockCursorInfo, u"Termlet2_cursorInfo_1a2c", 8, 1, false},
        {kBlockConsoleBuffer, u"Termlet2_consoleBuffer_1a2c", 4, 40000, false},
        {kBlockCopyInfo, u"Termlet2_consoleCopyInfo_1a2c", 16, 1, true},
        {kBlockPasteInfo, u"Termlet2_consolePasteInfo_1a2c", 4, 1, true},
        {kBlockMouseEvent, u"Termlet2_formatMouseEvent_1a2c", 16, 1, true},
        {kBlockNewSize, u"Termlet2_newConsoleSize_1a2c", 12, 1, false},
        {kBlockScrollPos, u"Termlet2_newScrollPos_1a2c", 8, 1, false},
        {kBlockDirectoryText, u"Termlet2_setCurrentDirectory_1a2c", 4, 1, true},
        {kBlockDirectoryLength, u"Termlet2_setCurrentDirectoryLen_1a2c", 4, 1, true},
    };
    // Without this check a block added to the enumeration but not to the table above would go
    // untested.
    ASSERT_EQ(std::size(cases), size_t(kConsoleBlockCount));
    for (const Case& c : cases)
    {
        // The enumerator is the index into kConsoleBlocks, so the order of the enumeration and the
        // order of that table have to match. The rows above may stand in any order.
        const ConsoleBlockLayout& block = kConsoleBlocks[c.block];
        SCOPED_TRACE(WideToUtf8(c.name));
        EXPECT_EQ(ConsoleObjectName(block.prefix, 0x1A2C), c.name);
        EXPECT_EQ(block.recordSize, c.size);
        EXPECT_EQ(block.count, c.count);
        // Every block has a request event, so there is no column for it. The response flag
        // differs: it is set for the copy, paste, mouse and two directory blocks.
        EXPECT_TRUE(block.hasRequest);
        EXPECT_EQ(block.hasResponse, c.response);
    }
    // The suffixes go behind the full object name, process id included, so the mutex of the first
    // block is called Termlet2_params_1a2c_mutex.
    EXPECT_EQ(WString(kMutexSuffix), u"_mutex");
    EXPECT_EQ(WString(kRequestSuffix), u"_req_event");
    EXPECT_EQ(WString(kResponseSuffix), u"_resp_event");
    // The window, title, arena and clipboard objects have layouts of their own outside
    // kConsoleBlocks, so the loop above does not reach them. Here their names alone are pinned.
    EXPECT_EQ(ConsoleObjectName(kConsoleWindowPrefix, 0x1A2C), u"Termlet2_consoleWindow_1a2c");
    EXPECT_EQ(ConsoleObjectName(kTitleBlock.prefix, 0x1A2C), u"Termlet2_consoleTitle_1a2c");
    EXPECT_EQ(ConsoleObjectName(kArenaBlock.prefix, 0x1A2C), u"Termlet2_textArena_1a2c");
    EXPECT_EQ(ConsoleObjectName(kClipboardBlock.prefix, 0x1A2C), u"Termlet2_consoleClipboard_1a2c");

    // Every field where the other side reads it.
    struct Field
    {
        const char* name;
        size_t offset;
        size_t want;
    };
    // The gaps carry meaning. hwndConsole at 40 is followed by a field at 44, so the handle takes
    // 4 bytes. The two flags of ConsoleCopyInfo sit at 8 and 9, and two bytes of padding bring
    // dwNewlineKind to 12. srWindow starts at 10 and its four 16-bit edges end at 18. A wider type
    // or another packing would move the fields behind it.
    const Field fields[] = {
        {"ConsoleParams.dwConsoleThreadId", offsetof(ConsoleParams, dwConsoleThreadId), 0},
        {"ConsoleParams.dwOwnerProcessId", offsetof(ConsoleParams, dwOwnerProcessId), 4},
        {"ConsoleParams.dwOutputDelay", offsetof(ConsoleParams, dwOutputDelay), 8},
        {"ConsoleParams.dwRefreshInterval", offsetof(ConsoleParams, dwRefreshInterval), 12},
        {"ConsoleParams.dwRows", offsetof(ConsoleParams, dwRows), 16},
        {"ConsoleParams.dwColumns", offsetof(ConsoleParams, dwColumns), 20},
        {"ConsoleParams.dwBufferRows", offsetof(ConsoleParams, dwBufferRows), 24},
        {"ConsoleParams.dwBufferColumns", offsetof(ConsoleParams, dwBufferColumns), 28},
        {"ConsoleParams.dwMaxRows", offsetof(ConsoleParams, dwMaxRows), 32},
        {"ConsoleParams.dwMaxColumns", offsetof(ConsoleParams, dwMaxColumns), 36},
        {"ConsoleParams.hwndConsole", offsetof(ConsoleParams, hwndConsole), 40},
        {"ConsoleParams.dwHookThreadId", offsetof(ConsoleParams, dwHookThreadId), 44},
        {"ConsoleInfo.dwSize", offsetof(ConsoleInfo, dwSize), 0},
        {"ConsoleInfo.dwCursorPosition", offsetof(ConsoleInfo, dwCursorPosition), 4},
        {"ConsoleInfo.wAttributes", offsetof(ConsoleInfo, wAttributes), 8},
        {"ConsoleInfo.srWindow", offsetof(ConsoleInfo, srWindow), 10},
        {"ConsoleInfo.dwMaximumWindowSize", offsetof(ConsoleInfo, dwMaximumWindowSize), 18},
        {"CursorInfo.dwSize", offsetof(CursorInfo, dwSize), 0},
        {"CursorInfo.bVisible", offsetof(CursorInfo, bVisible), 4},
        {"CHAR_INFO.Attributes", offsetof(CHAR_INFO, Attributes), 2},
        {"ConsoleCopyInfo.coordStart", offsetof(ConsoleCopyInfo, coordStart), 0},
        {"ConsoleCopyInfo.coordEnd", offsetof(ConsoleCopyInfo, coordEnd), 4},
        {"ConsoleCopyInfo.bNoWrap", offsetof(ConsoleCopyInfo, bNoWrap), 8},
        {"ConsoleCopyInfo.bTrimSpaces", offsetof(ConsoleCopyInfo, bTrimSpaces), 9},
        {"ConsoleCopyInfo.dwNewlineKind", offsetof(ConsoleCopyInfo, dwNewlineKind), 12},
        {"ConsolePasteInfo.pText", offsetof(ConsolePasteInfo, pText), 0},
        {"ConsoleMouseEvent.dwMousePosition", offsetof(ConsoleMouseEvent, dwMousePosition), 0},
        {"ConsoleMouseEvent.dwButtonState", offsetof(ConsoleMouseEvent, dwButtonState), 4},
        {"ConsoleMouseEvent.dwControlKeyState", offsetof(ConsoleMouseEvent, dwControlKeyState), 8},
        {"ConsoleMouseEvent.dwEventFlags", offsetof(ConsoleMouseEvent, dwEventFlags), 12},
        {"NewConsoleSize.dwRows", offsetof(NewConsoleSize, dwRows), 0},
        {"NewConsoleSize.dwColumns", offsetof(NewConsoleSize, dwColumns), 4},
        {"NewConsoleSize.dwEdge", offsetof(NewConsoleSize, dwEdge), 8},
        {"NewScrollPos.nColumnDelta", offsetof(NewScrollPos, nColumnDelta), 0},
        {"NewScrollPos.nRowDelta", offsetof(NewScrollPos, nRowDelta), 4},
        {"CurrentDirectoryText.pText", offsetof(CurrentDirectoryText, pText), 0},
        {"CurrentDirectoryLength.dwLength", offsetof(CurrentDirectoryLength, dwLength), 0},
    };
    for (const Field& f : fields)
        EXPECT_EQ(f.offset, f.want) << f.name;
}

TEST(ConsoleBlocks, ProcessIdsAreLowerCaseHexadecimal)
{
    struct Case
    {
        DWORD pid;
        const char16_t* text;
    };
    // Zero must give one digit and not an empty text, and small ids get no leading zeros. The
    // largest value has its top bit set and must still come out as eight digits without a sign.
    for (const Case& c : {Case{0, u"0"}, Case{10, u"a"}, Case{0x1A2C, u"1a2c"},
                          Case{0x100000, u"100000"}, Case{0xFFFFFFFF, u"ffffffff"}})
        EXPECT_EQ(FormatProcessId(c.pid), c.text);
}

// Two SharedBlock objects in one process play the two sides. They meet through the names made from
// the same pid, so Create has to come before Open.
TEST(SharedBlock, BothSidesSeeOneRecordAndItsEvents)
{
    const DWORD pid = TestPid(1);
    SharedBlock made;
    ASSERT_TRUE(made.Create(kConsoleBlocks[kBlockCopyInfo], pid));
    SharedBlock opened;
    ASSERT_TRUE(opened.Open(kConsoleBlocks[kBlockCopyInfo], pid));
    ASSERT_TRUE(opened.HasMutex());
    {
        // The guard holds the block's mutex until the closing brace. The record is written before
        // the request is signalled, so a side woken by the event finds the new value there.
        SharedBlock::Lock lock(made);
        ASSERT_TRUE(lock.Locked());
        // Recovered tells of a holder that died with the lock. On a fresh block there was none, so
        // a plain lock must not claim it.
        EXPECT_FALSE(lock.Recovered());
        made.RecordAt<ConsoleCopyInfo>()->dwNewlineKind = 1;
        made.SignalRequest();
    }
    ASSERT_TRUE(opened.RequestEvent().Wait(1000));
    // Read without the lock: the writer released it at the brace above and nothing writes the
    // record after that.
    EXPECT_EQ(opened.RecordAt<ConsoleCopyInfo>()->dwNewlineKind, 1u);
    opened.SignalResponse();
    EXPECT_TRUE(made.ResponseEvent().Wait(1000));

    // A block opened with the wrong size is refused whole.
    SharedBlock wrong;
    // The block was created with records of 16 bytes and is asked for here with 8. The name is
    // right, so the size alone must lead to the refusal.
    EXPECT_FALSE(wrong.Open(ConsoleObjectName(kConsoleBlocks[kBlockCopyInfo].prefix, pid), 8, 1,
                            true, true));
    EXPECT_FALSE(wrong.HasView());
    EXPECT_FALSE(wrong.HasMutex());
    // Sync objects without a view are never opened; nothing is signalled.
    EXPECT_FALSE(wrong.SignalRequest());
    // Unlink removes the names while both earlier objects still exist. A newcomer goes by name and
    // finds nothing any more.
    made.Unlink();
    SharedBlock late;
    EXPECT_FALSE(late.Open(kConsoleBlocks[kBlockCopyInfo], pid));
}

TEST(SharedBlock, TheLockOfAHolderThatDiedIsRecoveredAndSaysSo)
{
    const DWORD pid = TestPid(2);
    SharedBlock block;
    ASSERT_TRUE(block.Create(kConsoleBlocks[kBlockConsoleBuffer], pid));
    // The callback returns true once it holds the lock, and its holder then ends without
    // unlocking. It opens the block by name through the copied pid and does not use the block
    // object of this test.
    ASSERT_TRUE(DieHolding(
        [pid]
        {
            // Kept mapped: the kernel marks a dead holder's lock only where
            // the lock still lies in its memory.
            auto* other = new SharedBlock;
            // LockBlock is called directly because a Lock guard would release the mutex when the
            // callback returns, and then nothing would be left to recover.
            return other->Open(kConsoleBlocks[kBlockConsoleBuffer], pid) &&
                   other->LockBlock() == SharedBlock::LockResult::Locked;
        },
        true));
    {
        // A recovered lock is a held lock, so both answers are true. The braces release it before
        // the next attempt, which would otherwise ask for a mutex this same thread still holds.
        SharedBlock::Lock lock(block);
        EXPECT_TRUE(lock.Locked());
        EXPECT_TRUE(lock.Recovered());
    }
    SharedBlock::Lock again(block);
    // Recovery is reported once, to the first one that locks after the death. If it were reported
    // again, a caller would take sound contents for half-written ones.
    EXPECT_FALSE(again.Recovered());
    block.Unlink();
}

TEST(SharedBlock, ANameTakenAlreadyFailsTheCreationAndStaysItsOwners)
{
    const DWORD pid = TestPid(3);
    const WString name = ConsoleObjectName(kConsoleBlocks[kBlockMouseEvent].prefix, pid);
    // Somebody made the response event's name first.
    NamedEvent squatter;
    // One taken name out of the four that belong to this block is enough: Create must give up as a
    // whole and take back whatever it had made until then.
    ASSERT_TRUE(squatter.Create(WideToUtf8(name + kResponseSuffix)));
    SharedBlock block;
    EXPECT_FALSE(block.Create(kConsoleBlocks[kBlockMouseEvent], pid));
    EXPECT_FALSE(block.HasView());
    // What the creation made is gone again; the squatter's name is not.
    EXPECT_FALSE(SharedMemory::Exists(WideToUtf8(name)));
    EXPECT_FALSE(SharedMemory::Exists(WideToUtf8(name + kMutexSuffix)));
    EXPECT_FALSE(NamedFifo::Exists(WideToUtf8(name + kRequestSuffix)));
    // The clean-up must not go by name alone. Removing every name of the block would also take
    // away the event that somebody else owns, and the Set below shows that this event still works.
    EXPECT_TRUE(NamedFifo::Exists(WideToUtf8(name + kResponseSuffix)));
    EXPECT_TRUE(squatter.Set());
    // The test made this name itself, and a named object outlives the process, so it has to be
    // removed here.
    NamedEvent::Unlink(WideToUtf8(name + kResponseSuffix));
}

TEST(SharedBlock, AnotherUserOpensNoPartOfABlock)
{
    if (!CanActAsOtherUser())
        GTEST_SKIP() << "needs root to become another user";
    const DWORD pid = TestPid(4);
    SharedBlock block;
    ASSERT_TRUE(block.Create(kConsoleBlocks[kBlockPasteInfo], pid));
    // Names and paths are worked out before the change of user, so the callback has them ready
    // even if SharedBlock refuses it.
    const WString name = block.Name();
    const std::string request = NamedFifo::PathOf(WideToUtf8(name + kRequestSuffix));
    const std::string response = NamedFifo::PathOf(WideToUtf8(name + kResponseSuffix));
    // Opening an empty path fails for anybody, so the checks below would pass without having
    // tested a thing.
    ASSERT_FALSE(request.empty());
    const int opened = RunAsOtherUser(
        [&]
        {
            // Each way in sets a bit of its own, so the number in a failure tells which one was
            // open: 10 would mean the memory (2) and the request event (8).
            int got = 0;
            // Through the class, as the hook would, and by the plain calls.
            SharedBlock other;
            if (other.Open(kConsoleBlocks[kBlockPasteInfo], pid))
                got |= 1;
            // The plain call asks for read access alone, the least there is to ask for, and even
            // that has to be refused. POSIX shared memory names begin with a slash, which is put
            // in front of the object name here.
            const int shm = ::shm_open(("/" + WideToUtf8(name)).c_str(), O_RDONLY, 0);
            const int mutex = ::shm_open(("/" + WideToUtf8(name + kMutexSuffix)).c_str(), O_RDONLY, 0);
            if (shm >= 0)
                got |= 2;
            if (mutex >= 0)
                got |= 4;
            // Opened for reading and writing without blocking, a FIFO does not wait for a partner
            // on Linux. A missing partner can therefore neither hang the test nor look like a
            // refusal.
            if (::open(request.c_str(), O_RDWR | O_NONBLOCK) >= 0)
                got |= 8;
            if (::open(response.c_str(), O_RDWR | O_NONBLOCK) >= 0)
                got |= 16;
            return got;
        });
    EXPECT_EQ(opened, 0);
    block.Unlink();
}
} // namespace
