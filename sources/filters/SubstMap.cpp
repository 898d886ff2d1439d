/*
 * Fills and empties a two-level table that leads from a character code to a short replacement
 * text. Add splits the code into a page number and a slot, creating the page on first use, and
 * AddReplacements feeds the built-in list through it. The map stores bare pointers and frees only
 * its pages, never the texts. The built-in list needs just four pages: 0x00, 0x04, 0x20 and 0x21.
 */
#include "sources/filters/SubstMap.h"

namespace
{
// One row of the built-in table. Its text is a literal, so the pointer the map keeps stays valid
// for the whole run.
struct Replacement
{
    // 16 bits are enough, as the largest code listed is 8482.
    uint16_t code;
    const char* text;
};

// The built-in table, in the order it is built: the Latin-1 supplement,
// the Cyrillic letters, then punctuation.
const Replacement kReplacements[] = {
    {160, " "},
    {161, "!"},
    {162, "c"},
    {163, "F"},
    {164, "r"},
    {165, "Y"},
    {166, "|"},
    {167, " "},
    {169, "(c)"},
    {171, "\""},
    {172, "~"},
    {173, ""},
    {174, "(R)"},
    {177, "+-"},
    {187, "\""},
    {188, "1/4"},
    {189, "1/2"},
    {190, "3/4"},
    {191, "?"},
    {192, "A"},
    {193, "A"},
    {194, "A"},
    {195, "A"},
    {196, "Ae"},
    {197, "A"},
    {198, "AE"},
    {199, "C"},
    {200, "E"},
    {201, "E"},
    {202, "E"},
    {203, "E"},
    {204, "I"},
    {205, "I"},
    {206, "I"},
    {207, "I"},
    {209, "N"},
    {210, "O"},
    {211, "O"},
    {212, "O"},
    {213, "O"},
    {214, "Oe"},
    {215, "*"},
    {216, "O"},
    {217, "U"},
    {218, "U"},
    {219, "U"},
    {220, "Ue"},
    {221, "Y"},
    {222, "TH"},
    {223, "ss"},
    {224, "a"},
    {225, "a"},
    {226, "a"},
    {227, "a"},
    {228, "ae"},
    {229, "a"},
    {230, "ae"},
    {231, "c"},
    {232, "e"},
    {233, "e"},
    {234, "e"},
    {235, "e"},
    {236, "i"},
    {237, "i"},
    {238, "i"},
    {239, "i"},
    {241, "n"},
    {242, "o"},
    {243, "o"},
    {244, "o"},
    {245, "o"},
    {246, "oe"},
    {247, "/"},
    {248, "o"},
    {249, "u"},
    {250, "u"},
    {251, "u"},
    {252, "ue"},
    {253, "y"},
    {254, "th"},
    {255, "y"},
    // Cyrillic capitals, small letters, then YO and yo.
    {1040, "A"},
    {1041, "B"},
    {1042, "W"},
    {1043, "G"},
    {1044, "D"},
    {1045, "E"},
    {1046, "ZH"},
    {1047, "Z"},
    {1048, "I"},
    {1049, "J"},
    {1050, "K"},
    {1051, "L"},
    {1052, "M"},
    {1053, "N"},
    {1054, "O"},
    {1055, "P"},
    {1056, "R"},
    {1057, "S"},
    {1058, "T"},
    {1059, "U"},
    {1060, "F"},
    {1061, "KH"},
    {1062, "TZ"},
    {1063, "CH"},
    {1064, "SH"},
    {1065, "SCH"},
    {1066, "'"},
    {1067, "Y"},
    {1068, "'"},
    {1069, "E"},
    {1070, "YU"},
    {1071, "YA"},
    {1072, "a"},
    {1073, "b"},
    {1074, "w"},
    {1075, "g"},
    {1076, "d"},
    {1077, "e"},
    {1078, "zh"},
    {1079, "z"},
    {1080, "i"},
    {1081, "j"},
    {1082, "k"},
    {1083, "l"},
    {1084, "m"},
    {1085, "n"},
    {1086, "o"},
    {1087, "p"},
    {1088, "r"},
    {1089, "s"},
    {1090, "t"},
    {1091, "u"},
    {1092, "f"},
    {1093, "kh"},
    {1094, "tz"},
    {1095, "ch"},
    {1096, "sh"},
    {1097, "sch"},
    {1098, "'"},
    {1099, "y"},
    {1100, "'"},
    {1101, "e"},
    {1102, "yu"},
    {1103, "ya"},
    {1025, "YO"},
    {1105, "yo"},
    {8211, "-"},
    {8212, " - "},
    {8216, "`"},
    {8217, "'"},
    {8218, "'"},
    {8220, "``"},
    {8221, "''"},
    {8222, "''"},
    {8226, "*"},
    {8230, "..."},
    {8240, "o/oo"},
    {8249, "\""},
    {8250, "\""},
    {8470, "No"},
    {8482, "tm"},
};
} // namespace

// A second Add for the same code replaces the first text, and a null or empty text leaves the code
// without a replacement.
void SubstMap::Add(uint32_t code, const char* text)
{
    // Code 8470 is 0x2116, so its text goes to page 0x21, slot 0x16. Bits above the low 16 are
    // masked off: 0x10410 shares the slot of 0x0410.
    const uint32_t high = (code >> 8) & 0xFF;
    if (!m_map[high])
    {
        m_map[high] = std::make_unique<Page>();
        // A null slot means no text, so a new page has to start with all of its slots null.
        m_map[high]->fill(nullptr);
    }
    (*m_map[high])[code & 0xFF] = text;
}

const char* SubstMap::Find(uint32_t code) const
{
    const Page* page = m_map[(code >> 8) & 0xFF].get();
    if (!page)
        return nullptr;
    const char* text = (*page)[code & 0xFF];
    return text && text[0] ? text : nullptr;
}

// Overwrites texts added earlier for the same codes, so a caller with its own choices must add
// them afterwards. The entry for 173 has an empty text and takes a slot without counting as a
// replacement.
void SubstMap::AddReplacements()
{
    for (const Replacement& r : kReplacements)
        Add(r.code, r.text);
}

void SubstMap::Clear()
{
    // Frees the pages but not the texts, so a text pointer obtained earlier stays usable for as
    // long as its owner keeps it.
    for (auto& page : m_map)
        page.reset();
}

// Scans the 256 slots of each existing page instead of keeping a running count, so replaced texts
// need no bookkeeping. A map that holds just the built-in table gives 161: 162 rows less the empty
// one.
size_t SubstMap::GetCount() const
{
    size_t n = 0;
    for (const auto& page : m_map)
        if (page)
            for (const char* text : *page)
                n += text && text[0] ? 1 : 0;
    return n;
}
