// RegExpProcessor finds a regular expression of the users' dialect
// (RegExpDialect.h) in a run of wide characters, forward or backward,
// optionally as a whole word. The viewers' and the table's "regular
// expression" kind of find uses it through the exact-string matcher.
//
// Four shortcuts of its own are expanded before the expression is compiled,
// in this order, unless escaped by an odd number of '\':
//   ":i" an identifier   [a-zA-Z_]+[a-zA-Z_0-9]*
//   ":q" a quoted string "[^"]*")|('[^']*'   (balanced only inside "( )")
//   ":b" a blank         [ \t]
//   ":z" an integer      [0-9]+
//
// Results: forward, the offset of the first character of the first match that
// counts; backward, the offset of the last character of the last one (matches
// are taken left to right, each search resuming at the end of the previous
// match); -1 when none counts. The match length goes to the out value. An
// empty match ending at offset 0 reads as none backward.
#pragma once

#include "base/CompiledRegExp.h"
#include "platform/WinTypes.h"

#include <memory>

class RegExpProcessor
{
public:
    RegExpProcessor();
    virtual ~RegExpProcessor();
    RegExpProcessor(const RegExpProcessor&) = delete;
    RegExpProcessor& operator=(const RegExpProcessor&) = delete;

    // Expands the shortcuts and compiles. On success stores the expanded text
    // and the flags and turns forward; on failure nothing stays compiled and
    // the previous text and flags are kept.
    bool Compile(const WString& expression, bool matchCase, bool wholeWord);
    // Makes this processor equal to the other (its expanded expression, flags
    // and direction), compiled on its own.
    bool CopyFrom(const RegExpProcessor& other);

    int64_t Find(const WChar* text, size_t len, size_t& matchLen);
    // A forward search from `start` (the characters before it are seen by
    // the edges and the whole-word test only) in a text that, when `more`,
    // goes on past len. Returns the first match that counts, as Find does,
    // and one found before more text is one that text cannot undo. Else -1,
    // and `pending` is where the earliest match that what follows may still
    // make begins (len: none can).
    int64_t FindBeforeMore(const WChar* text, size_t len, size_t start, bool more,
                           size_t& matchLen, size_t& pending);

    void SetBackward(bool backward) { m_backward = backward; }
    bool IsBackward() const { return m_backward; }
    bool IsCompiled() const { return m_compiled && m_compiled->IsCompiled(); }
    const WString& GetExpression() const { return m_expression; }
    bool IsMatchCase() const { return m_matchCase; }
    bool IsWholeWord() const { return m_wholeWord; }

private:
    bool Counts(const WChar* text, size_t len, size_t start, size_t end) const;

    WString m_expression; // expanded
    std::unique_ptr<CompiledRegExp> m_compiled;
    bool m_matchCase = false;
    bool m_wholeWord = false;
    bool m_backward = false;
};

// Replaces, left to right, every occurrence of from that is not preceded by
// an odd number of consecutive '\'; the search resumes behind the inserted
// text. Returns the number of replacements.
size_t ReplaceUnescaped(WString& text, const WString& from, const WString& to);

// The expression with the four shortcuts expanded.
WString ExpandRegExpShortcuts(const WString& expression);
