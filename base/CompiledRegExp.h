// CompiledRegExp holds one expression of the users' dialect (RegExpDialect.h)
// compiled for PCRE2 over UTF-16 code units, with JIT when the machine has it.
//
// Every search runs under fixed bounds (backtracking steps, memory, JIT
// stack), so a pathological expression such as "(a*)*b" ends quickly. A search
// stopped by a bound reports no match, and the first such stop of an
// expression writes one line to the log.
//
// One object is used by one thread at a time; its match buffers are made at
// compile time, so searching allocates nothing.
#pragma once

#include "platform/WinTypes.h"

#include <cstddef>
#include <memory>
#include <string>

class CompiledRegExp
{
public:
    enum class Result
    {
        Match,
        NoMatch,
        Limit,  // stopped by a bound: treated as no match
        Partial // SearchBeforeMore: a match may begin here, decided by what follows
    };

    CompiledRegExp();
    ~CompiledRegExp();
    CompiledRegExp(const CompiledRegExp&) = delete;
    CompiledRegExp& operator=(const CompiledRegExp&) = delete;

    // False (and nothing compiled) when the dialect or the engine rejects it.
    bool Parse(WStringView expression, bool caseSensitive);
    bool IsCompiled() const;
    const WString& GetExpression() const { return m_expression; }
    bool IsCaseSensitive() const { return m_caseSensitive; }

    // The leftmost match that starts at or after start; the edges ('^', '$',
    // '<', '>') look at the characters before start too, and take the
    // text's own start and end as line and word edges.
    Result Search(const WChar* text, size_t len, size_t start, size_t& matchStart,
                  size_t& matchEnd);
    // As Search, in a text that more text follows: Partial (with matchStart
    // where the earliest such match begins) when the search reached the
    // text's end with a match under way, or a match found might change with
    // the text that follows (an edge or a repeat at the end); a Match never
    // does. The first call compiles the engine's code for it.
    Result SearchBeforeMore(const WChar* text, size_t len, size_t start, size_t& matchStart,
                            size_t& matchEnd);
    // The text of the dialect's capturing group ('{ }', numbered from 0) in
    // the last match Search found; false for a group that took no part in it
    // or that the expression lacks.
    bool GetGroup(size_t group, size_t& groupStart, size_t& groupEnd) const;
    // Whether the expression matches anywhere in the text.
    bool Matches(const WChar* text, size_t len);
    bool HasHitLimit() const { return m_limitLogged; }

private:
    Result Run(const WChar* text, size_t len, size_t start, uint32_t options, size_t& matchStart,
               size_t& matchEnd);

    struct Engine;
    std::unique_ptr<Engine> m_engine;
    WString m_expression;
    bool m_caseSensitive = false;
    bool m_limitLogged = false;
};

// The folder the engine's library is loaded from (empty: found the usual
// way), loaded when the first expression is compiled; without it no
// expression compiles and the log says why once. A test may name another
// folder before the first use; false once the library was asked for.
bool SetRegExpLibraryFolder(const std::string& folder);
