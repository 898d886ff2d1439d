// TextReplacer replaces every match of the find dialog's pattern in one
// text, left to right, as Replace All does in a viewer: plain text,
// wildcards or a regular expression of the users' dialect, with match case
// and whole word.
//
// With a regular expression, "\0" to "\9" in the replacement stand for the
// text of the capturing groups "{ }" (numbered from 0, as in the expression
// itself) and "\\" for one backslash; any other backslash is kept as typed.
// In the other kinds the replacement is taken literally.
//
// An expression that can match the empty string matches at each position
// at most once, and not right where a non-empty match ended (as sed does),
// so a replace never loops.
//
//   TextReplacer r;
//   if (r.Prepare(request)) count = r.Replace(text, replaced);
#pragma once

#include "base/CompiledRegExp.h"
#include "base/FindReplaceRequest.h"
#include "base/SEHelpExactStrCheck.h"

#include <cstdint>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

class TextReplacer
{
public:
    // False for an empty find text or an expression the dialect rejects.
    bool Prepare(const FindReplaceRequest& request);
    // The number of matches; out gets the text with them replaced (left
    // alone when there are none). A result longer than maxChars stops the
    // replace: Overflowed() tells.
    uint64_t Replace(WStringView text, WString& out, size_t maxChars = SIZE_MAX);
    bool Overflowed() const { return m_overflowed; }
    // The next match at or after from; false when there is none.
    bool NextMatch(WStringView text, size_t from, size_t& start, size_t& end);
    // The replacement of the match NextMatch found last.
    void AppendReplacement(WStringView text, WString& out) const;
    // False only when the bytes of a file in UTF-8 or an 8-bit code page
    // (every such page keeps ASCII as it is) cannot hold a match: a plain
    // ASCII pattern is looked for in the bytes themselves, so most files of
    // a tree are passed over without being decoded.
    bool MayMatchBytes(std::string_view bytes) const;
    // The replace over the bytes of valid UTF-8 text without decoding it,
    // where that gives exactly what Replace gives in the decoded text: a
    // plain ASCII pattern (matching case, or a text without the two letters
    // that fold to ASCII). The text with its matches replaced is appended
    // to out; count gets the matches; past maxBytes in out the replace
    // stops and Overflowed() tells. False (out untouched) where only the
    // decoded text can tell.
    bool ReplaceUtf8(std::string_view text, std::string& out, uint64_t& count,
                     size_t maxBytes = SIZE_MAX);
    // How many bytes a match may take in such a file (at least 1): bytes
    // looked at in pieces are passed over when each piece, beginning with
    // this many bytes less one of the piece before, cannot hold a match.
    size_t BytesAMatchSpans() const;

private:
    bool WholeWordAt(WStringView text, size_t start, size_t end) const;
    bool WholeWordAtUtf8(std::string_view text, size_t start, size_t end) const;
    size_t FindAscii(std::string_view bytes, size_t from) const;
    void ReleaseFolded();

    FindReplaceRequest m_request;
    WString m_pattern; // lower-cased unless matching case
    std::string m_asciiPattern; // the same in bytes, when it is all ASCII
    std::string m_utf8Replacement; // empty unless ReplaceUtf8 may be used
    bool m_utf8Replaces = false;
    std::unique_ptr<CompiledRegExp> m_regExp;
    std::unique_ptr<SEHelpExactStrCheck> m_wildcards;
    // Lower-cased copy of the text being searched (unless matching case).
    WString m_folded;
    WStringView m_foldedOf;
    size_t m_lastEnd = 0;
    bool m_lastNonEmpty = false;
    bool m_overflowed = false;
};
