// Filter + map + count throughput of the counter kinds over a plain-text
// corpus and an HTML corpus of 200 MB each, on one core.
//
// The corpora are made on first use in $TMPDIR (default /tmp) from a fixed
// seed: words drawn with a Zipf-like skew from an English vocabulary with
// some UTF-8 Cyrillic and accented words, in lines and paragraphs; the HTML
// corpus wraps the same kind of text in tags. They are read into memory
// once and served as resources of 512 KiB (small enough for the 4-gram
// counter's array mode, as most files are), so the figures leave disk
// reading out.
#include "base/AnsiCodePage.h"
#include "kestrin/core/ResourceProcessorImpl.h"
#include "kestrin/filters/FilterHtml.h"
#include "kestrin/filters/FilterNone.h"
#include "kestrin/streams/DataStreamI.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr size_t kCorpusBytes = 200u << 20;
constexpr uint32_t kBlock = 0x400000;
constexpr size_t kResourceBytes = 512u << 10;

std::string TempPath(const char* name)
{
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/" + name;
}

std::vector<std::string> Vocabulary()
{
    static const char* const base[] = {
        "the",
        "of",
        "and",
        "to",
        "in",
        "is",
        "that",
        "for",
        "it",
        "as",
        "with",
        "was",
        "on",
        "be",
        "by",
        "search",
        "index",
        "file",
        "folder",
        "engine",
        "resource",
        "symbol",
        "counter",
        "walk",
        "filter",
        "processor",
        "stream",
        "block",
        "query",
        "result",
        "document",
        "archive",
        "network",
        "volume",
        "record",
        "letter",
        "number",
        "system",
        "\xD0\xBF\xD0\xBE\xD0\xB8\xD1\x81\xD0\xBA", // поиск
        "\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB",         // файл
        "\xD1\x91\xD0\xBB\xD0\xBA\xD0\xB0",         // ёлка
        "caf\xC3\xA9",
        "na\xC3\xAFve",
        "r\xC3\xA9sum\xC3\xA9",
        "2024",
        "42",
        "x86_64",
    };
    std::vector<std::string> words(std::begin(base), std::end(base));
    std::mt19937 rng(5);
    // A long tail of made-up words so that pairs, triples and words vary.
    for (int i = 0; i < 20000; ++i)
    {
        std::string w;
        const int length = 3 + int(rng() % 9);
        for (int k = 0; k < length; ++k)
            w += char('a' + rng() % 26);
        words.push_back(w);
    }
    return words;
}

std::string MakeText(size_t bytes, bool html)
{
    const std::vector<std::string> words = Vocabulary();
    std::mt19937 rng(html ? 17 : 13);
    std::string out;
    out.reserve(bytes + 4096);
    if (html)
        out += "<html><head><meta charset=\"utf-8\"><title>corpus</title></head><body>\n";
    size_t inLine = 0;
    while (out.size() < bytes)
    {
        if (html && rng() % 40 == 0)
            out += rng() % 2 ? "<p class=\"text\">" : "</p>\n<a href=\"/doc/page.html\">";
        // Skewed choice: small indexes (common words) far more often.
        const double u = std::uniform_real_distribution<double>(0.0, 1.0)(rng);
        const size_t index = size_t(double(words.size()) * u * u * u);
        out += words[std::min(index, words.size() - 1)];
        if (++inLine == 12)
        {
            out += ".\n";
            inLine = 0;
        }
        else
            out += ' ';
    }
    if (html)
        out += "</body></html>\n";
    return out;
}

const std::string& Corpus(bool html)
{
    static std::string corpora[2];
    std::string& text = corpora[html ? 1 : 0];
    if (!text.empty())
        return text;
    const std::string path = TempPath(html ? "varkel-corpus.html" : "varkel-corpus.txt");
    std::ifstream in(path, std::ios::binary);
    if (in)
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (text.size() < kCorpusBytes)
    {
        text = MakeText(kCorpusBytes, html);
        std::ofstream(path, std::ios::binary).write(text.data(), std::streamsize(text.size()));
    }
    return text;
}

// Serves one slice of a corpus as a resource, in blocks of up to 4 MiB.
class CorpusStream : public DataStreamI
{
public:
    explicit CorpusStream(const std::string& text) : m_text(text)
    {
        m_strName = u"corpus.txt";
        m_pBuff->Reserve(kBlock);
    }
    void SetSlice(size_t begin, size_t end)
    {
        m_begin = begin;
        m_end = end;
        m_nSize = end - begin;
    }
    bool Open() override
    {
        ResetBuffer();
        m_pos = m_begin;
        return true;
    }
    bool Close(bool) override { return true; }
    bool HasMore() override { return m_pos < m_end; }
    uint32_t ReadBlock(uint64_t&, int) override
    {
        const size_t n = std::min<size_t>(kBlock, m_end - m_pos);
        std::memcpy(m_pBuff->m_pData, m_text.data() + m_pos, n);
        m_pos += n;
        return uint32_t(n);
    }

private:
    const std::string& m_text;
    size_t m_begin = 0, m_end = 0, m_pos = 0;
};

void Count(benchmark::State& state, bool html)
{
    const uint8_t kind = uint8_t(state.range(0));
    const std::string& text = Corpus(html);
    SetAnsiCodePage(1251);
    FilterBits bits;
    FilterHtml tags;
    FilterI& filter = html ? static_cast<FilterI&>(tags) : bits;
    RPDefault processor(CreateResourceIdxInfo(kind), false);
    processor.BeginWalk(kind == 4 ? 1000619 : 0);
    CorpusStream stream(text);
    for (auto _ : state)
    {
        for (size_t at = 0; at < text.size(); at += kResourceBytes)
        {
            stream.SetSlice(at, std::min(text.size(), at + kResourceBytes));
            processor.DetachDataStream();
            benchmark::DoNotOptimize(filter.Process(&processor, &stream));
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_CountPlainText(benchmark::State& state)
{
    Count(state, false);
}
void BM_CountHtml(benchmark::State& state)
{
    Count(state, true);
}
} // namespace

BENCHMARK(BM_CountPlainText)->DenseRange(1, 5)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CountHtml)->DenseRange(1, 5)->Unit(benchmark::kMillisecond)->MinTime(2.0);
