// MaskProcessor decides whether one text (a file name, or a value shown in a
// list column) passes a filter condition that the user typed as one line.
//
// By default the line is a ';'-separated list of file masks with '*' (any
// run) and '?' (any one character, only in masks that contain a '*'),
// matched without case. Prefixes, each at most once and only in this order:
//   "/${n}" or "/$"  a repeat count n (2 to 1,000,000) for the list filters
//   "/!"             exclude what matches instead of keeping it
//   "/-"             match case
//   "/@"             the rest is a regular expression (RegExpDialect.h); one
//                    the dialect rejects is read as plain masks
//   "/%"             the rest is a wildcard pattern (WildcardsProcessor.h)
//                    that must match from the first character
//   "/[a-b]"         a range: numbers, or, when either bound holds a '/',
//                    texts compared by collation and dates for file times
//
// The engine's file-selection criteria keep one to test names; the results
// and table views build one per column filter and also use the range tests
// directly.
#pragma once

#include "base/CompiledRegExp.h"
#include "base/WildcardsProcessor.h"
#include "platform/WinTypes.h"

#include <memory>
#include <vector>

class MaskProcessor
{
public:
    MaskProcessor();
    virtual ~MaskProcessor();
    MaskProcessor(const MaskProcessor&) = delete;
    MaskProcessor& operator=(const MaskProcessor&) = delete;

    // Parses the line; true when it yields at least one mask. Everything but
    // the count flag is rebuilt.
    bool SetMask(const WString& line);
    // Copies the filter (not the count flag and count) and builds its own
    // matchers from the copied mask text.
    void CopyFrom(const MaskProcessor& other);

    // The filter's verdict for one text.
    bool Match(WString text);
    bool MatchMasks(WString text) const;
    // The same on a caller's buffer, which it lower-cases when the masks
    // ignore case (no copy: for passes over many values).
    bool MatchMasksInPlace(WString& text) const;
    bool MatchRegExp(WString text);
    bool MatchWildcards(WString text);
    // Inside the range (both bounds included) gives the include flag.
    bool MatchNumber(uint64_t value) const;
    bool MatchFileTime(uint64_t fileTime) const;

    // True when the other accepts no more than this one, so rows that passed
    // this filter may be narrowed by the other alone.
    bool IsSubsetOf(const MaskProcessor& other) const;

    bool IsCountGiven() const { return m_countGiven; }
    uint32_t GetCount() const { return m_count; }
    bool IsInclude() const { return m_include; }
    bool IsCaseSensitive() const { return m_caseSensitive; }
    bool IsRegExpMode() const { return m_regExpMode; }
    bool IsWildcardMode() const { return m_wildcardMode; }
    bool IsNumericRange() const { return m_numericRange; }
    bool IsTextRange() const { return m_textRange; }
    uint64_t GetLowNumber() const { return m_lowNumber; }
    uint64_t GetHighNumber() const { return m_highNumber; }
    const WString& GetLowText() const { return m_lowText; }
    const WString& GetHighText() const { return m_highText; }
    uint64_t GetLowTime() const { return m_lowTime; }
    uint64_t GetHighTime() const { return m_highTime; }
    const WString& GetMaskText() const { return m_maskText; }
    // The single masks, sorted by code units.
    const std::vector<WString>& GetMasks() const { return m_masks; }
    // Per mask in line order: its parts between '*' characters.
    const std::vector<std::vector<WString>>& GetFileMasks() const { return m_vecFileMasks; }

private:
    bool MatchParts(const std::vector<WString>& parts, const WString& text) const;
    void ParseRange(const WString& rest);

    bool m_countGiven = false;
    uint32_t m_count = 2;
    bool m_include = true;
    bool m_caseSensitive = false;
    bool m_regExpMode = false;
    std::unique_ptr<CompiledRegExp> m_pRegex;
    bool m_wildcardMode = false;
    std::unique_ptr<WildcardsProcessor> m_pWildcardsProcessor;
    bool m_numericRange = false;
    uint64_t m_lowNumber = 0;
    uint64_t m_highNumber = ~uint64_t(0);
    bool m_textRange = false;
    WString m_lowText;
    WString m_highText;
    uint64_t m_lowTime = 0;
    uint64_t m_highTime = ~uint64_t(0);
    WString m_maskText;
    std::vector<WString> m_masks;
    std::vector<std::vector<WString>> m_vecFileMasks;
};
