// Free functions over wide (UTF-16) and narrow strings: numbers to text and
// back, case folding, comparison, trimming, tokens and fields, replacement,
// joining, byte-size display and hexadecimal text.
//
// Conversions never fail: a text that does not convert gives a fixed value
// (see each function). Number formats are those of the "C" locale whatever
// the user's locale.
#pragma once

#include "platform/WinTypes.h"

#include <string>
#include <vector>

// Number to text.
WString IntToStr(int32_t v);
WString UIntToStr(uint32_t v);
WString UInt64ToStr(uint64_t v);
WString UInt64ToHexStr(uint64_t v); // lower-case digits, no prefix, no padding
WString DoubleToStr(double v);      // six decimals: 2.5 gives 2.500000

// Text to number. Leading white space is skipped, then an optional sign.
// StrToInt: 0x7FFFFFFF when no digit follows. StrToUInt: 0xFFFFFFFF when no
// digit follows. Both take the decimal value modulo 2^32 (a minus gives the
// two's complement), so an out-of-range number gives its low 32 bits.
int32_t StrToInt(const WString& s);
uint32_t StrToUInt(const WString& s);
// 0 when nothing converts; values past the range give 0xFFFFFFFFFFFFFFFF.
// A minus negates the value modulo 2^64; "0x" may precede hex digits.
uint64_t StrToUInt64(const WString& s);
uint64_t HexStrToUInt64(const WString& s);
double StrToDouble(const WString& s); // 0.0 when nothing converts

// Case: one folding for every matcher, a 64 K table built once from Unicode
// data; folding never changes the length.
void MakeUpper(WString& s);
void MakeLower(WString& s);
void MakeLowerBuffer(WChar* p, size_t len);
WChar ToLowerChar(WChar c);
WChar ToUpperChar(WChar c);
// The narrow twins fold the letters of the process's ANSI code page.
void MakeLowerBufferA(char* p, size_t len);
void MakeLowerA(std::string& s);
// The 256-entry table MakeLowerBufferA folds through.
const unsigned char* GetAnsiLowerTable();

// Collation of the interface language (ICU), case-sensitive and not.
int CompareCollate(const WString& a, const WString& b);
int CompareNoCase(const WString& a, const WString& b);
// Either may be null: null sorts before any string, two nulls are equal.
int CompareNoCasePtr(const WChar* a, const WChar* b);
// Appends the text's key under CompareNoCasePtr's collation, ending in a 0
// byte: strcmp of two keys orders as CompareNoCasePtr orders their texts.
// Returns where the key starts.
size_t AppendNoCaseSortKey(const WChar* text, std::vector<uint8_t>& keys);
// The keys of texts sorted together, starts[i] where texts[i]'s begins (a
// null text gets none): strcmp of two orders as CompareNoCasePtr orders
// their texts. They compare only with keys of the same call: when every
// text is of printable ASCII and the language is English, they come from a
// built-in table of ICU's order, and a folder of such names sorts without
// loading ICU.
void AppendNoCaseSortKeys(const WChar* const* texts, size_t count, std::vector<uint8_t>& keys,
                          size_t* starts);
// Chooses the collation language ("en", "ru"), opened when a comparison
// first needs it. A sort running while it changes may come out unsorted,
// never out of bounds: the sorts stay inside their range whatever the
// comparisons answer.
void SetCollationLanguage(const char* language);
// The collation of a Windows language id (1033, 1049, ...); an id the
// library does not know gives English.
void SetCollationLcid(uint32_t lcid);

// Trim, replace, split, join.
void Trim(WString& s);
// Trim, except that a text of blanks alone becomes empty.
void TrimBlanks(WString& s);
size_t ReplaceChar(WString& s, WChar from, WChar to);
// An empty find text changes nothing and answers 0.
size_t ReplaceAll(WString& s, const WString& find, const WString& replacement);
size_t ReplaceAllA(std::string& s, const std::string& find, const std::string& replacement);
WString GetNextToken(const WString& text, size_t& pos, const WString& delims);
WString GetNextField(const WString& text, size_t& pos, const WString& delims);
void SplitByWhitespace(const WString& text, std::vector<WString>& out);
WString JoinWithSemicolons(const std::vector<WString>& items);
WString JoinTwoWithSemicolons(const std::vector<WString>& first,
                              const std::vector<WString>& second);

// Sizes.
void InsertThousandsSeparators(WString& s);
WString FormatByteSize(uint64_t v);
uint64_t ParseSizeWithUnit(const WString& s);

// Hexadecimal. ToHexString writes two upper-case digits per character's low
// byte; HexValue is a digit's value, -1 for any other character.
int HexValue(WChar c);
// The white space that the C run time's formatted scan skips: space, tab,
// line feed, vertical tab, form feed, carriage return.
bool IsScanSpace(WChar c);
inline int HexValue(char c)
{
    return HexValue(WChar(uint8_t(c)));
}
void ToHexString(WString& s);
void FromHexString(WString& s);
void NormalizeHexDigit(WChar& c);
bool HexStrToBytes(const WString& hex, uint16_t* buffer, size_t& size);

// ASCII-only helpers for the narrow edges of formats and protocols.
WString AsciiToWide(std::string_view s);
