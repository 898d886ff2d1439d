/*
 * Makes NTFS image files for tests by running mkntfs and the fixture tool as child processes, and
 * supplies the expected values to check a reader against. External programs go through RunProgram,
 * which feeds and captures them through files in the temporary folder. MakeNtfsImage formats and
 * then fills an image, and StandardNtfsImage keeps one per variant for the whole process, so a
 * test that changes an image must copy it first. Expected content comes from SeededBytes, expected
 * names and fields from the output of the ntfs-3g tools, while raw reads and writes address the
 * image file by byte offset.
 */
#include "tests/sources/ntfs/NtfsTestImages.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
// The splitmix64 step, modulo 2^64. Without the addition 0 would map to 0; with it the consecutive
// block numbers of SeededBytes give unrelated words.
uint64_t Mix(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

std::string TempPath(const std::string& name)
{
    return ::testing::TempDir() + name;
}

// A missing or empty file gives an empty string, so RunProgram can read its output file even when
// the program never started.
std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
} // namespace

std::string NtfsVariant::Name() const
{
    return "s" + std::to_string(sectorSize) + "c" + std::to_string(clusterSize);
}

const std::vector<NtfsVariant>& NtfsVariants()
{
    static const std::vector<NtfsVariant> variants = {
        {512, 512}, {512, 1024}, {512, 4096}, {512, 65536}, {4096, 4096}, {4096, 65536},
    };
    return variants;
}

int RunProgram(const std::vector<std::string>& argv, const std::string& input, std::string* output)
{
    static int serial = 0;
    const std::string stem =
        TempPath("run-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
    const std::string inPath = stem + ".in";
    const std::string outPath = stem + ".out";
    const std::string errPath = stem + ".err";
    {
        // The inner scope closes the file, so the buffered input is written out before the child
        // opens it.
        std::ofstream in(inPath, std::ios::binary);
        in << input;
    }
    // With files instead of pipes the child can write any amount while the parent only waits for
    // it.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output ? outPath.c_str() : "/dev/null",
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // This start value does not count as a normal exit, so a waitpid that fails for a reason other
    // than EINTR ends as -1 below.
    int status = -1;
    if (spawned == 0)
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR)
        {
        }
    if (output)
        *output = ReadWholeFile(outPath);
    // posix_spawnp returns its error instead of setting errno. A child ended by a signal has no
    // exit status and also gives -1.
    const int result = spawned != 0 ? -1 : WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // The tools' chatter is shown only when they fail.
    if (result != 0)
        std::fprintf(stderr, "%s: exit %d\n%s", argv[0].c_str(), result,
                     ReadWholeFile(errPath).c_str());
    std::remove(inPath.c_str());
    std::remove(outPath.c_str());
    std::remove(errPath.c_str());
    return result;
}

bool MakeNtfsImage(const std::string& path, const NtfsVariant& variant, const std::string& script,
                   uint64_t size)
{
    // Starting from a new file that is only extended makes the whole image read as zeros, with
    // nothing left of an earlier image at this path.
    std::remove(path.c_str());
    {
        std::ofstream create(path, std::ios::binary);
    }
    std::error_code ec;
    std::filesystem::resize_file(path, size, ec);
    if (ec)
        return false;
    std::string ignored;
    // -F makes mkntfs accept a regular file instead of a block device, and the quick format does
    // not write the free clusters, which keeps the file sparse.
    if (RunProgram({"mkntfs", "-F", "-f", "-Q", "-q", "-s", std::to_string(variant.sectorSize),
                    "-c", std::to_string(variant.clusterSize), path},
                   std::string(), &ignored) != 0)
        return false;
    return RunProgram({NTFS_FIXTURE_TOOL, path}, script) == 0;
}

std::string StandardNtfsScript(const NtfsVariant& variant)
{
    std::string script = "dir /docs\n"
                         "file /docs/a.txt 5000 1\n"
                         "file /docs/small.txt 100 2\n"
                         "stream /docs/a.txt alt 3000 3\n"
                         "stream /docs/a.txt tiny 20 4\n"
                         "dir /docs/sub\n"
                         "file /docs/sub/deep.bin 70000 5\n"
                         "dir /big\n"
                         "many /big 320 10\n"
                         "sparse /sparse.bin 1000000 6 0:4096 500000:10000\n"
                         "interleave /i1 /i2 50000 8192 8\n"
                         "fragmented /frag.bin 100000 4096 10\n"
                         "file /empty 0 0\n";
    if (variant.HasCompression())
        script += "compressed /comp.txt 300000 7 mixed\n";
    // With 1 KiB records the $MFT's runs move on into a second extent, which
    // then takes a few more.
    script += variant.HasMftAttributeList() ? "mftfrag 0\nmftfrag 6\n" : "mftfrag 8\n";
    return script;
}

const std::string& StandardNtfsImage(const NtfsVariant& variant)
{
    // A failed build is stored as an empty path, so it is tried only once. References into a
    // std::map stay valid when other variants are added, which lets the function return one.
    static std::map<std::string, std::string> made;
    auto it = made.find(variant.Name());
    if (it == made.end())
    {
        const std::string path = TempPath("standard-" + variant.Name() + ".img");
        const bool ok = MakeNtfsImage(path, variant, StandardNtfsScript(variant));
        EXPECT_TRUE(ok) << "could not make " << path;
        it = made.emplace(variant.Name(), ok ? path : std::string()).first;
    }
    return it->second;
}

std::string CopyNtfsImage(const std::string& image, const std::string& name)
{
    // An existing file of that name is overwritten, so damage cases can reuse one name and start
    // from sound bytes each time.
    const std::string path = TempPath(name);
    std::error_code ec;
    std::filesystem::copy_file(image, path, std::filesystem::copy_options::overwrite_existing, ec);
    EXPECT_FALSE(ec) << ec.message();
    return path;
}

std::string SeededBytes(uint64_t seed, uint64_t offset, size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
    {
        const uint64_t at = offset + i;
        // Each block of 8 bytes is one mixed word, lowest byte first, so a window needs none of
        // the bytes before it. File offset 13 is byte 5 of block 1: that word shifted right by 40
        // bits.
        bytes[i] = char(Mix(seed * 0x100000001B3ull + at / 8) >> (8 * (at % 8)));
    }
    return bytes;
}

std::set<std::pair<uint64_t, std::string>> NtfsLsNames(const std::string& image, bool system)
{
    std::vector<std::string> argv = {"ntfsls", "-R", "-a", "-i"};
    if (system)
        argv.push_back("-s");
    argv.push_back(image);
    std::string text;
    EXPECT_EQ(RunProgram(argv, std::string(), &text), 0);
    std::set<std::pair<uint64_t, std::string>> names;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
    {
        // "     64 name": the record number right-aligned, one space, the name.
        size_t pos = line.find_first_not_of(' ');
        // Folder headings and blank lines do not start with a digit. The cast is needed because
        // isdigit is undefined for negative values, which UTF-8 bytes have where char is signed.
        if (pos == std::string::npos || !std::isdigit(static_cast<unsigned char>(line[pos])))
            continue;
        const size_t space = line.find(' ', pos);
        if (space == std::string::npos)
            continue;
        const uint64_t record = std::stoull(line.substr(pos, space - pos));
        const std::string name = line.substr(space + 1);
        // Record 5 is the root folder. Any other folder lists itself as "." too, which would give
        // its record a second name.
        if ((name == "." && record != 5) || name == "..")
            continue;
        names.emplace(record, name);
    }
    return names;
}

std::string NtfsCat(const std::string& image, const std::string& path, const std::string& stream)
{
    std::vector<std::string> argv = {"ntfscat"};
    if (!stream.empty())
        argv.insert(argv.end(), {"-a", "DATA", "-n", stream});
    argv.insert(argv.end(), {image, path});
    std::string bytes;
    EXPECT_EQ(RunProgram(argv, std::string(), &bytes), 0) << path;
    return bytes;
}

std::string NtfsInfoField(const std::string& image, const std::string& field)
{
    std::string text;
    EXPECT_EQ(RunProgram({"ntfsinfo", "-m", image}, std::string(), &text), 0);
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
    {
        // The first line containing the label wins, also where the label is the tail of a longer
        // one. "Cluster Size: 4096" gives "4096"; a label with nothing behind it gives an empty
        // string, as a missing field does.
        const size_t pos = line.find(field + ":");
        if (pos != std::string::npos)
        {
            const size_t value = line.find_first_not_of(" \t", pos + field.size() + 1);
            return value == std::string::npos ? std::string() : line.substr(value);
        }
    }
    return std::string();
}

std::vector<uint8_t> ReadImageBytes(const std::string& image, uint64_t offset, size_t size)
{
    std::vector<uint8_t> bytes(size);
    std::ifstream in(image, std::ios::binary);
    in.seekg(std::streamoff(offset));
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size));
    // A read past the end returns fewer bytes than asked, and a file that did not open returns
    // none, so callers can check the size.
    bytes.resize(size_t(in.gcount()));
    return bytes;
}

bool WriteImageBytes(const std::string& image, uint64_t offset, const std::vector<uint8_t>& bytes)
{
    // Opening with both in and out neither creates nor truncates the file; out alone would empty
    // the image.
    std::fstream out(image, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(std::streamoff(offset));
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

uint64_t MftRecordOffset(const std::string& image, uint64_t n)
{
    const std::vector<uint8_t> boot = ReadImageBytes(image, 0, 512);
    if (boot.size() < 512)
        return 0;
    auto le = [&](size_t at, int bytes)
    {
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= uint64_t(boot[at + i]) << (8 * i);
        return v;
    };
    const uint64_t cluster = le(11, 2) * le(13, 1);
    const int8_t perRecord = int8_t(boot[64]);
    // A negative value is a power of two in bytes, a positive one a count of clusters: -10 gives
    // 1024. With 4 KiB clusters and the $MFT at cluster 4, record 5 lies at 4 * 4096 + 5 * 1024 =
    // 21504.
    const uint64_t record = perRecord < 0 ? uint64_t(1) << -perRecord : perRecord * cluster;
    return le(48, 8) * cluster + n * record;
}
