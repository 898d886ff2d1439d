/*
 * Checks the Windows-style functions reached through LookupNativeFunction, the LZNT1 decompressor
 * and the privilege queries. The stream and file tests look a function up by module and name, cast
 * the pointer to its PFN type and call it on a TempTree made for that test. The LZNT1 tests feed
 * hand-built chunks, mostly through a helper that gives back the bytes reported as produced and a
 * success flag. The privilege test switches user in a forked child, whose exit code carries the
 * answer back.
 */
#include "platform/NativeFunctions.h"
#include "platform/FileHandle.h"
#include "platform/Lznt1.h"
#include "platform/Privileges.h"
#include "platform/Utf8.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/wait.h>

namespace
{
// The cast checks nothing, so T must match the real signature of the named function; a null answer
// passes through as null.
template <typename T> T Lookup(const char* module, const char* name)
{
    return reinterpret_cast<T>(LookupNativeFunction(module, name));
}

std::vector<uint8_t> Bytes(std::initializer_list<int> list)
{
    std::vector<uint8_t> out;
    for (int b : list)
        out.push_back(uint8_t(b));
    return out;
}

std::string Decompress(const std::vector<uint8_t>& in, size_t outSize, bool& ok)
{
    // The 0xEE fill makes bytes that were counted as produced but not written stand out, also
    // where zeros are expected.
    std::string out(outSize, '\xEE');
    size_t produced = 0;
    ok = Lznt1Decompress(in.data(), in.size(), reinterpret_cast<uint8_t*>(out.data()), outSize,
                         produced);
    out.resize(produced);
    return out;
}
} // namespace

TEST(NativeFunctions, LookupByName)
{
    // Module names match in any case, while function names are case-sensitive and are found only
    // under their own module.
    EXPECT_NE(LookupNativeFunction("Kernel32.dll", "FindFirstStreamW"), nullptr);
    EXPECT_NE(LookupNativeFunction("KERNEL32.DLL", "FindNextStreamW"), nullptr);
    EXPECT_NE(LookupNativeFunction("ntdll.dll", "NtReadFile"), nullptr);
    EXPECT_NE(LookupNativeFunction("NtDll.dll", "RtlDecompressBuffer"), nullptr);
    // Not exported here, like a system that lacks them.
    EXPECT_EQ(LookupNativeFunction("Kernel32.dll", "Wow64DisableWow64FsRedirection"), nullptr);
    EXPECT_EQ(LookupNativeFunction("Kernel32.dll", "NtReadFile"), nullptr);
    EXPECT_EQ(LookupNativeFunction("ntdll.dll", "ntreadfile"), nullptr);
    EXPECT_EQ(LookupNativeFunction(nullptr, "NtReadFile"), nullptr);
}

TEST(NativeFunctions, StreamEnumeration)
{
    TempTree t;
    if (!t.SupportsStreams())
        GTEST_SKIP() << "the temporary file system keeps no user extended attributes";
    t.File("f", "12345");
    t.Stream("f", "alpha", "abc");
    t.Folder("d");
    auto first = Lookup<PFN_FindFirstStreamW>("Kernel32.dll", "FindFirstStreamW");
    auto next = Lookup<PFN_FindNextStreamW>("Kernel32.dll", "FindNextStreamW");

    WIN32_FIND_STREAM_DATA data;
    // The first call already fills data with the unnamed stream; each next call overwrites it, so
    // it is checked in between.
    FindStreamHandle h = first(Utf8ToWide(t.Path("f")).c_str(), FindStreamInfoStandard, &data, 0);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(WString(data.cStreamName), u"::$DATA");
    EXPECT_EQ(data.StreamSize, 5);
    ASSERT_TRUE(next(h, &data));
    EXPECT_EQ(WString(data.cStreamName), u":alpha:$DATA");
    EXPECT_EQ(data.StreamSize, 3);
    EXPECT_FALSE(next(h, &data));
    // ENODATA tells the end of the list from a real failure, since both answer false.
    EXPECT_EQ(errno, ENODATA);
    EXPECT_TRUE(FindStreamClose(h));

    // A folder without streams has none at all, not even the unnamed one.
    EXPECT_EQ(first(Utf8ToWide(t.Path("d")).c_str(), FindStreamInfoStandard, &data, 0), nullptr);
    EXPECT_EQ(first(Utf8ToWide(t.Path("missing")).c_str(), FindStreamInfoStandard, &data, 0),
              nullptr);
    EXPECT_EQ(errno, ENOENT);
}

TEST(NativeFunctions, CreateReadWriteStatuses)
{
    TempTree t;
    auto create = Lookup<PFN_NtCreateFile>("ntdll.dll", "NtCreateFile");
    auto read = Lookup<PFN_NtReadFile>("ntdll.dll", "NtReadFile");
    auto write = Lookup<PFN_NtWriteFile>("ntdll.dll", "NtWriteFile");
    const WString path = Utf8ToWide(t.Path("n.bin"));

    int fd = -1;
    IO_STATUS_BLOCK io;
    // A failed call answers the negated errno as its status, which NtStatusToErrno turns back.
    EXPECT_EQ(create(&fd, path.c_str(), GENERIC_READ, FILE_OPEN, 0, &io), -ENOENT);
    EXPECT_EQ(NtStatusToErrno(-ENOENT), ENOENT);
    ASSERT_EQ(create(&fd, path.c_str(), GENERIC_WRITE, FILE_CREATE, 0, &io), STATUS_SUCCESS);
    FileHandle w(fd);
    // Writing 4 bytes at offset 4 of an empty file makes it 8 bytes long, hence the 8 bytes read
    // below and the end of file at offset 8.
    const uint64_t at = 4;
    ASSERT_EQ(write(w.Get(), &io, "data", 4, &at), STATUS_SUCCESS);
    EXPECT_EQ(io.Information, 4u);
    EXPECT_EQ(create(&fd, path.c_str(), GENERIC_WRITE, FILE_CREATE, 0, &io), -EEXIST);

    ASSERT_EQ(create(&fd, path.c_str(), GENERIC_READ, FILE_OPEN, 0, &io), STATUS_SUCCESS);
    FileHandle r(fd);
    char buf[16];
    const uint64_t zero = 0, end = 8;
    // Asking for 16 bytes where 8 exist is a success with a short count; only a read that starts
    // at the end gives STATUS_END_OF_FILE.
    ASSERT_EQ(read(r.Get(), &io, buf, sizeof(buf), &zero), STATUS_SUCCESS);
    EXPECT_EQ(io.Information, 8u);
    EXPECT_EQ(std::string(buf + 4, 4), "data");
    EXPECT_EQ(read(r.Get(), &io, buf, sizeof(buf), &end), STATUS_END_OF_FILE);
    EXPECT_EQ(io.Information, 0u);
    EXPECT_FALSE(NT_SUCCESS(io.Status));
}

TEST(Lznt1, DecompressesRawLiteralAndBackReferenceChunks)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> in;
        std::string out;
    };
    std::string raw(4096, 'r');
    // Header 0x3FFF, low byte first: the clear top bit means raw, and the low 12 bits hold the
    // size less one, so 4096 bytes follow.
    std::vector<uint8_t> rawChunk = Bytes({0xFF, 0x3F});
    rawChunk.insert(rawChunk.end(), raw.begin(), raw.end());
    std::string seventeen = "ABCDEFGHIJKLMNOPQ";
    // Header 0xB015 announces 22 bytes: three flag bytes, 17 literals and a two-byte token. The
    // token's offset is (0x8000 >> 11) + 1 = 17 and its length 0 + 3, which copies "ABC"; a split
    // still at 4 offset bits would reach back 9 and give "IJK".
    std::vector<uint8_t> far = Bytes({0x15, 0xB0, 0x00});
    far.insert(far.end(), seventeen.begin(), seventeen.begin() + 8);
    far.push_back(0x00);
    far.insert(far.end(), seventeen.begin() + 8, seventeen.begin() + 16);
    far.push_back(0x02);
    far.push_back('Q');
    far.push_back(0x00); // token 0x8000: at 17 bytes in, 5 offset bits and 11 length bits
    far.push_back(0x80);
    // In "repeat", flag byte 0x08 marks the fourth item as a token. 0x2006 at 3 bytes in has 4
    // offset bits: back 2 + 1 = 3, length 6 + 3 = 9, so the copy overlaps its own output and makes
    // 12 bytes. A zero header ends the data, so "xyz" after it must not appear.
    const Case cases[] = {
        {"literals", Bytes({0x03, 0xB0, 0x00, 'a', 'b', 'c'}), "abc"},
        {"repeat", Bytes({0x05, 0xB0, 0x08, 'a', 'b', 'c', 0x06, 0x20}), "abcabcabcabc"},
        {"far split", far, seventeen + "ABC"},
        {"raw chunk", rawChunk, raw},
        {"end marker",
         Bytes({0x03, 0xB0, 0x00, 'a', 'b', 'c', 0x00, 0x00, 0x03, 0xB0, 0x00, 'x', 'y', 'z'}),
         "abc"},
        {"empty", {}, ""},
    };
    for (const auto& c : cases)
    {
        // Starts as the opposite of the expected answer, so the call itself has to set it.
        bool ok = false;
        EXPECT_EQ(Decompress(c.in, 8192, ok), c.out) << c.what;
        EXPECT_TRUE(ok) << c.what;
    }
}

TEST(Lznt1, ShortChunkStandsForAWholeOne)
{
    bool ok = false;
    const std::string out = Decompress(
        Bytes({0x03, 0xB0, 0x00, 'a', 'b', 'c', 0x03, 0xB0, 0x00, 'x', 'y', 'z'}), 8192, ok);
    ASSERT_TRUE(ok);
    // A chunk followed by another is filled with zeros to 4096 bytes, so "xyz" starts at 4096; the
    // last chunk is not filled, which leaves 4099.
    ASSERT_EQ(out.size(), 4096u + 3);
    EXPECT_EQ(out.substr(0, 3), "abc");
    EXPECT_EQ(out.substr(3, 4093), std::string(4093, '\0'));
    EXPECT_EQ(out.substr(4096), "xyz");
}

TEST(Lznt1, DamagedInputIsRefused)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> in;
    };
    // In "reference too far back", token 0x3000 asks for offset 3 + 1 = 4 when only one byte is
    // out. The last three cases announce 17, 3 and 4096 bytes but hold just 2 each.
    const Case cases[] = {
        {"reference before the chunk", Bytes({0x02, 0xB0, 0x01, 0x00, 0x00})},
        {"reference too far back", Bytes({0x03, 0xB0, 0x02, 'a', 0x00, 0x30})},
        {"chunk past the input", Bytes({0x10, 0xB0, 0x00, 'a'})},
        {"token cut short", Bytes({0x02, 0xB0, 0x01, 0x05})},
        {"raw chunk cut short", Bytes({0xFF, 0x3F, 'a', 'b'})},
    };
    for (const auto& c : cases)
    {
        bool ok = true;
        Decompress(c.in, 8192, ok);
        EXPECT_FALSE(ok) << c.what;
    }
    // The bound form answers the Windows statuses.
    auto rtl = reinterpret_cast<PFN_RtlDecompressBuffer>(
        LookupNativeFunction("ntdll.dll", "RtlDecompressBuffer"));
    uint8_t out[16];
    uint32_t final = 99;
    const auto bad = Bytes({0x02, 0xB0, 0x01, 0x00, 0x00});
    EXPECT_EQ(
        rtl(COMPRESSION_FORMAT_LZNT1, out, sizeof(out), bad.data(), uint32_t(bad.size()), &final),
        STATUS_BAD_COMPRESSION_BUFFER);
    // The same damaged buffer gets a different status here, so an unsupported format has to be
    // reported ahead of bad data.
    EXPECT_EQ(rtl(3, out, sizeof(out), bad.data(), uint32_t(bad.size()), &final),
              STATUS_UNSUPPORTED_COMPRESSION);
}

TEST(Lznt1, OutputIsCutAtTheBufferEnd)
{
    bool ok = false;
    // The whole output would be 12 bytes; the copy stops inside the back reference, and a full
    // buffer still counts as success.
    EXPECT_EQ(Decompress(Bytes({0x05, 0xB0, 0x08, 'a', 'b', 'c', 0x06, 0x20}), 5, ok), "abcab");
    EXPECT_TRUE(ok);
}

TEST(Privileges, DroppingToNobodyLosesRawDeviceAccess)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to switch to an ordinary user";
    EXPECT_TRUE(CanReadRawDevices());
    EXPECT_TRUE(UserCanAdminister());
    // Giving up all three user ids cannot be undone, so a child does it and the test process stays
    // root.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
    {
        // The user id goes last, because changing the groups needs the root rights it gives up.
        // Exit code 2 means this set-up failed, 1 that raw devices are still readable.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
            ::setresuid(65534, 65534, 65534) != 0)
            ::_exit(2);
        ::_exit(CanReadRawDevices() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // The exit code has a meaning only when the child ended by itself and not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
