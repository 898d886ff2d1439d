// Writes the seed corpus of the .idx loader's fuzz target: small sound
// index images of every kind, with lists that the fuzz target's queries
// reach, into the folder given as the only argument.
#include "tests/kestrin/IdxImage.h"

#include "kestrin/counting/NgramCodes.h"
#include "kestrin/counting/SymbolsMapperFactory.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace
{
// Builds each image as an IdxContents that MakeIdxImage turns into bytes and Write stores.
// Characters pass through Symbol first, both for the n-gram codes of kinds 1 to 4 and for the
// terms of kind 5, so the lists are keyed by mapped symbols and not by raw text. Codes may repeat
// a code, and main filters the repeats before it adds a list.
unsigned char Symbol(char c)
{
    static SymbolsMapperFactory mappers;
    return mappers.Get(WString())->GetSymbol(static_cast<unsigned char>(c));
}

// The codes of a word for a kind, as the counters make them.
std::vector<uint32_t> Codes(uint8_t kind, const std::string& word)
{
    std::vector<unsigned char> s;
    for (char c : word)
        s.push_back(Symbol(c));
    std::vector<uint32_t> codes;
    auto add = [&](uint32_t code) { codes.push_back(code); };
    const auto n = uint32_t(s.size());
    // The run length is a template argument, so the kind known only at run time has to be matched
    // case by case.
    switch (kind)
    {
    case 1:
        ForEachRunCode<1>(s.data(), n, add);
        break;
    case 2:
        ForEachRunCode<2>(s.data(), n, add);
        break;
    case 3:
        ForEachRunCode<3>(s.data(), n, add);
        break;
    default:
        ForEachRunCode<4>(s.data(), n, add);
        break;
    }
    return codes;
}

void Write(const std::string& folder, const std::string& name, const IdxBytes& bytes)
{
    std::ofstream(folder + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: idx_fuzz_seeds FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    const char* const words[] = {"needle", "haystack", "abcd"};
    for (uint8_t kind = 1; kind <= 4; ++kind)
    {
        IdxContents contents;
        contents.m_nKind = kind;
        contents.m_nBits = kind == 4 ? 2 : 3;
        contents.m_nMode = 0;
        contents.m_names = {u"one.txt", u"two.txt", u"three.txt"};
        // Records are numbered from 1, so three names need four totals, with entry 0 left at zero.
        contents.m_totals = {0, 40, 300, 9};
        std::vector<uint32_t> seen;
        uint32_t r = 0;
        for (const char* w : words)
        {
            for (uint32_t code : Codes(kind, w))
            {
                bool known = false;
                for (uint32_t s : seen)
                    known = known || s == code;
                // A code met again, in the same word or a later one, gets no second list and does
                // not advance r.
                if (known)
                    continue;
                seen.push_back(code);
                // Every word in record 1, some in the others too, some
                // counts past the bits.
                IdxList list{code, {{1, 1 + r % 11}}};
                // With r = 3 the list becomes {1, 4}, {2, 4}, {3, 203}; with r = 0 it is {1, 1},
                // {3, 200}. Records stay in ascending order.
                if (r % 2 == 1)
                    list.m_postings.push_back({2, 1 + r % 5});
                if (r % 3 == 0)
                    list.m_postings.push_back({3, 200 + r});
                contents.m_lists.push_back(list);
                ++r;
            }
        }
        Write(folder, "kind" + std::to_string(kind) + ".idx", MakeIdxImage(contents));
    }
    IdxContents words5;
    words5.m_nKind = 5;
    words5.m_names = {u"a.txt", u"b.txt"};
    words5.m_totals = {0, 3, 2};
    for (const char* w : {"needle", "in", "the", "haystack"})
    {
        std::string mapped;
        for (char c : std::string(w))
            mapped += char(Symbol(c));
        words5.m_terms.push_back(mapped);
    }
    // One list for each of the four terms, numbered from 0. Record 1 is in all four, record 2 only
    // in the last two.
    words5.m_lists = {{0, {{1, 1}}}, {1, {{1, 1}}}, {2, {{1, 1}, {2, 1}}}, {3, {{1, 2}, {2, 4}}}};
    Write(folder, "kind5.idx", MakeIdxImage(words5));
    IdxContents empty;
    Write(folder, "empty.idx", MakeIdxImage(empty));
    return 0;
}
