// Reading text files line by line: CStdioFileEx on a 100 MB UTF-16 file and a
// 100 MB UTF-8 file against a plain std::getline loop over the same bytes,
// and single-line files of growing size (time must grow linearly).
#include "base/StdioFileEx.h"
#include "platform/Utf8.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace
{
// Decimal megabytes, so 100 * kMB is 100,000,000 bytes.
constexpr size_t kMB = 1000 * 1000;

// A private folder for the generated files, removed at exit.
class Fixtures
{
public:
    // The folder is made on first use. The benchmarks fetch their file through here before the
    // timed loop starts, so writing it is not measured.
    static Fixtures& Get()
    {
        static Fixtures fixtures;
        return fixtures;
    }
    ~Fixtures() { fs::remove_all(m_dir); }

    // Lines of 20..140 characters, a quarter of them Cyrillic, up to size bytes.
    const fs::path& Lines(bool utf16, size_t size)
    {
        const fs::path path = m_dir / ((utf16 ? "lines16-" : "lines8-") + std::to_string(size));
        // The name carries encoding and size, and the folder is new in each run. A file found here
        // was thus made earlier in this run, and both readers of an encoding get the same bytes.
        if (!fs::exists(path))
        {
            std::ofstream out(path, std::ios::binary);
            std::string bytes = utf16 ? std::string("\xFF\xFE") : std::string("\xEF\xBB\xBF");
            uint32_t seed = 1;
            while (bytes.size() < size)
            {
                seed = seed * 1103515245u + 12345u;
                // The seed fixes length and content. The first step gives 1103527590, whose upper
                // half is 16838, and 16838 % 120 + 20 makes a line of 58 characters. The seed
                // leaves 2 when divided by 4, so positions 2, 6, 10 and so on are Cyrillic, and
                // the line starts with "abвd".
                WString line((seed >> 16) % 120 + 20, u'x');
                for (size_t i = 0; i < line.size(); ++i)
                    line[i] = (i + seed) % 4 == 0 ? WChar(u'а' + i % 32) : WChar(u'a' + i % 26);
                line += u"\r\n";
                if (utf16)
                    bytes.append(reinterpret_cast<const char*>(line.data()), line.size() * 2);
                else
                    bytes += WideToUtf8(line);
            }
            out << bytes;
        }
        m_paths.push_back(path);
        // The reference holds only until the next call of Lines or SingleLine, as push_back may
        // move the vector's elements. Callers use it within one benchmark and ask for no second
        // path meanwhile.
        return m_paths.back();
    }

    const fs::path& SingleLine(size_t size)
    {
        const fs::path path = m_dir / ("single-" + std::to_string(size));
        if (!fs::exists(path))
        {
            std::ofstream out(path, std::ios::binary);
            std::string chunk;
            for (int i = 0; i < 1000; ++i)
                chunk += "word \xD1\x81\xD0\xBB\xD0\xBE\xD0\xB2\xD0\xBE ";
            // The chunk is 1000 * 16 = 16,000 bytes, and only whole chunks are written. 12 MB
            // takes exactly 750 of them, while 25 MB takes 1563 and ends at 25,008,000 bytes. No
            // line end is written, so the whole file is one line.
            for (size_t written = 0; written < size; written += chunk.size())
                out << chunk;
        }
        m_paths.push_back(path);
        return m_paths.back();
    }

private:
    Fixtures()
    {
        std::string pattern = (fs::temp_directory_path() / "varkel-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        m_dir = pattern;
    }
    fs::path m_dir;
    std::vector<fs::path> m_paths;
};

void ReadWithStdioFileEx(benchmark::State& state, const fs::path& path, int codePage)
{
    // The real size is taken from the file, since the generated files can run a little past the
    // size asked for.
    const size_t bytes = fs::file_size(path);
    for (auto _ : state)
    {
        // A new object for every pass, so opening the file and growing the line buffer are part of
        // the time.
        CStdioFileEx file;
        file.SetCodePage(codePage);
        if (!file.Open(Utf8ToWide(path.string()), CStdioFile::modeRead | CStdioFile::typeText))
        {
            state.SkipWithError("open failed");
            // SkipWithError does not leave the loop by itself, so the return is needed.
            return;
        }
        WString line;
        size_t lines = 0, chars = 0;
        while (file.ReadString(line))
        {
            ++lines;
            chars += line.size();
        }
        benchmark::DoNotOptimize(chars);
        state.counters["lines"] = double(lines);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void ReadWithGetline(benchmark::State& state, const fs::path& path)
{
    const size_t bytes = fs::file_size(path);
    for (auto _ : state)
    {
        std::ifstream in(path, std::ios::binary);
        std::string line;
        size_t lines = 0, chars = 0;
        // This splits at the byte 0x0A and decodes nothing, so chars counts bytes here. In the
        // UTF-16 file that byte is the first half of the line feed: its zero byte starts the next
        // line, and the one after the last line feed counts as a line of its own.
        while (std::getline(in, line))
        {
            ++lines;
            chars += line.size();
        }
        benchmark::DoNotOptimize(chars);
        state.counters["lines"] = double(lines);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void BM_StdioFileEx_Utf16_100MB(benchmark::State& state)
{
    ReadWithStdioFileEx(state, Fixtures::Get().Lines(true, 100 * kMB), -1);
}
void BM_Getline_Utf16Bytes_100MB(benchmark::State& state)
{
    ReadWithGetline(state, Fixtures::Get().Lines(true, 100 * kMB));
}
void BM_StdioFileEx_Utf8_100MB(benchmark::State& state)
{
    // For the same size this file has about 1.6 times the lines of the UTF-16 one, as a character
    // takes 1.25 bytes on average instead of 2. Compare the readers within one encoding.
    ReadWithStdioFileEx(state, Fixtures::Get().Lines(false, 100 * kMB), 65001);
}
void BM_Getline_Utf8Bytes_100MB(benchmark::State& state)
{
    ReadWithGetline(state, Fixtures::Get().Lines(false, 100 * kMB));
}
void BM_StdioFileEx_SingleLineUtf8(benchmark::State& state)
{
    ReadWithStdioFileEx(state, Fixtures::Get().SingleLine(size_t(state.range(0)) * kMB), 65001);
}
} // namespace

BENCHMARK(BM_StdioFileEx_Utf16_100MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Getline_Utf16Bytes_100MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdioFileEx_Utf8_100MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Getline_Utf8Bytes_100MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdioFileEx_SingleLineUtf8)
    ->Arg(12)
    ->Arg(25)
    ->Arg(50)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond);
