// SEHelpExactStrCheckA: the byte checker of the search without an index.
// It tells whether a resource's text, fed block by block in the ANSI code
// page, contains the query, and nothing else (the match's place is not
// needed).
//
// Plain text (mode 0) is the 8-bit instance of the exact-string matcher
// template: rolling sums over the byte's signed value, a tail of the last m
// bytes so a match split across blocks is found, bytes compared only when
// both sums agree. Whole words are bounded by letters and digits of the ANSI
// code page (so "caf" is not a whole word inside "café").
//
// Regular expressions (mode 1) are searched through the wide matcher over
// the block's UTF-16 form, after the text an earlier block left undecided: a
// match may begin there and go on into the next block. What is carried is
// the text from where the earliest match still under way begins (bounded by
// kMaxCarry characters; a match under way for longer is decided within the
// text at hand, as a block on its own would be), or, after a block passed
// over for lacking the text every match begins with, that block's last
// characters, and a few characters before either for the edges and the
// whole-word test to look back at. A match whose end, word edge or repeat
// the next block could change waits for that block, or for Finish: the
// answer is that of the whole text read at once. Wildcard patterns (mode 2)
// are searched in each block on its own.
//
// Unless matching case, a block checked is lower-cased in place, whatever
// the mode, with one exception: a block of plain text is scanned through
// the lower-case table instead and left as it came but for its first and
// last m bytes (LeftUnfolded says so, for the counting that reads it
// afterwards through the same table).
//
// A whole-word search of plain text tests each place of a block that holds
// the text for its word edges where it stands, found by the same scan that
// finds the text, and the places begun in the earlier blocks against the
// scan's tail: the answer is the scan's, without its step per byte.
#pragma once

#include "base/AnsiCodePage.h"
#include "base/ByteSearch.h"
#include "base/RegExpProcessor.h"
#include "base/SEHelpExactStrCheck.h"

#include <memory>
#include <string>

struct AnsiExactStrRule
{
    static constexpr const WChar* kSourceName = u"SEHelpExactStrCheckA";
    // The byte's signed value: 0x80 to 0xFF count as -128 to -1.
    static uint64_t SumValue(char c) { return uint64_t(int64_t(static_cast<signed char>(c))); }
    static bool IsWordChar(char c)
    {
        return IsAlnumW(AnsiByteToWide(static_cast<unsigned char>(c)));
    }
    static void LowerBuffer(char* p, size_t n) { MakeLowerBufferA(p, n); }
};

class SEHelpExactStrCheckA
{
public:
    // Characters kept before the carried text: more than any look back of
    // an expression (line and word edges look at one character).
    static constexpr size_t kCarryContext = 8;
    // Characters of a match under way carried at most.
    static constexpr size_t kMaxCarry = size_t(1) << 20;

    SEHelpExactStrCheckA();
    virtual ~SEHelpExactStrCheckA();
    SEHelpExactStrCheckA(const SEHelpExactStrCheckA&) = delete;
    SEHelpExactStrCheckA& operator=(const SEHelpExactStrCheckA&) = delete;

    // False for an empty text or an unknown mode.
    bool SetPattern(const std::string& text, bool matchCase, bool wholeWord, uint32_t mode);
    // Starts a new resource.
    void Reset();
    // The next block of the resource; nothing once found. `last`: no text
    // follows it (else Finish says so).
    void Check(BYTE* block, uint32_t length, bool last);
    // The resource ended: a match held back for the text that might have
    // followed is decided now.
    void Finish();

    bool IsFound() const { return m_bFound; }
    // Whether the last block checked was left (mostly) as it came rather
    // than lower-cased, and the table that folds it: folding it through the
    // table gives what lower-casing it would have given.
    bool LeftUnfolded() const { return m_bLeftUnfolded; }
    const unsigned char* GetFoldTable() const { return m_pFoldedFor; }
    uint32_t GetMode() const { return m_plain.GetMode(); }
    bool IsMatchCase() const { return m_plain.IsMatchCase(); }

private:
    // Makes the scan of blocks left unfolded for the current lower-case
    // table; false when that table cannot serve it.
    bool PrepareFolded();
    // Whether the block may hold a match of the expression: it holds the
    // text every match begins with (when the expression has one), found
    // before the block is lower-cased and turned into UTF-16.
    bool MayMatch(const char* block, size_t length);
    // Where the first such text begins in the block: npos when nowhere, 0
    // when not known.
    size_t FirstLiteral(const char* block, size_t length);
    // A whole-word search of a block of plain text that holds the text at
    // `first` (as folded through `fold`, when given): each place that holds
    // it, those begun before the block included, is tested for word edges
    // where it stands, as the scan would test it, without the scan's step
    // per byte. The block is left as it came.
    void CheckWholeWords(const char* bytes, size_t length, const char* first,
                         const unsigned char* fold);
    // A regular expression's search of the block after the carried text.
    void CheckExpression(char* bytes, uint32_t length, bool last);
    // Appends the block's UTF-16 form to `wide`, folded as the wide matcher
    // folds text (after the block was lower-cased, unless `lowered`).
    void AppendWide(WString& wide, const char* bytes, size_t length, bool lowered) const;
    void ForgetCarry();

    SEHelpExactStrCheckT<char, AnsiExactStrRule> m_plain;
    // Mode 2.
    std::unique_ptr<SEHelpExactStrCheck> m_pWide;
    // Mode 1.
    std::unique_ptr<RegExpProcessor> m_pRegExp;
    WString m_wideBlock;
    // The text carried from earlier blocks in UTF-16, folded; the search
    // resumes at m_nCarryFrom (its size: nothing is under way, the text is
    // there for looking back). m_carryBytes: the carried characters of a
    // block passed over, as they came, for the text every match begins
    // with across the edge.
    WString m_carry;
    size_t m_nCarryFrom = 0;
    std::string m_carryBytes;
    bool m_bFound = false;
    // The scan of blocks left unfolded, made for the lower-case table
    // m_pFoldedFor; usable when m_bFoldedReady.
    FoldedByteSearch m_folded;
    const unsigned char* m_pFoldedFor = nullptr;
    bool m_bFoldedReady = false;
    bool m_bLeftUnfolded = false;
    // The literal text that begins every match of an expression or a
    // wildcard pattern (empty: none known), and its scan without regard to
    // case (ready for m_pLiteralFold).
    std::string m_literal;
    FoldedByteSearch m_literalFolded;
    const unsigned char* m_pLiteralFold = nullptr;
    bool m_bLiteralFolded = false;
};

// The literal text that every match of the pattern begins with, for a
// regular expression (mode 1) or a wildcard pattern (mode 2): the run of
// plain ASCII characters at its start, less a last one a quantifier makes
// optional. Empty when there is none of at least two characters, or when
// the pattern has alternatives ('|') or options of its own.
std::string LeadingLiteral(const std::string& pattern, uint32_t mode);
