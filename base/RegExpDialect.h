// The regular-expression dialect users type in find boxes and "/@" filter
// lines, and its translation into PCRE2 syntax.
//
// The dialect:
//   .            any character (line breaks included)
//   [set] [^set] one character in / not in the set; "a-z" ranges; inside a set
//                '\' takes the next character literally ("\t" tab, "\n" line
//                feed, "\r" carriage return)
//   ( )          a group that does not capture
//   { }          a capturing group, numbered from 0 in order of its '{'
//   |            alternatives
//   * + ?        greedy repeats; *? +? ?? lazy ones (no {m,n} counts)
//   !x           x must not follow here (x is the next item with its repeat)
//   ^ $          the beginning / end of a line: the text's start or end, or
//                beside a line break (CR, LF or CR LF, never inside CR LF)
//   < >          the beginning / end of a word: a letter or digit of any
//                script (the whole-word test's characters) with none before
//                / after it; the text's start and end count as non-word
//   \0 .. \9     the text of a capturing group
//   \a [a-zA-Z0-9]  \b [ \t]  \c [a-zA-Z]  \d [0-9]  \h [0-9a-fA-F]
//   \n (\r|(\r?\n))  \q a quoted string  \w [a-zA-Z]+  \z [0-9]+
//   \t           tab; \r carriage return; '\' before any other character
//                stands for that character
//   everything not listed above is an ordinary character
//
// The translation emits every character as a \x{...} escape, so nothing the
// user types reaches PCRE2 as syntax of its own. Without match case, each
// set and each non-ASCII literal is widened by the library's case folding
// (which covers every script, unlike PCRE2's own caseless mode without
// Unicode support); ASCII letters are left to PCRE2's caseless mode.
#pragma once

#include "platform/WinTypes.h"

#include <cstddef>

// Translates an expression of the dialect. False (with the offset of the
// offending character) for an expression the dialect rejects: an unclosed
// '[', '(' or '{', a stray ')', '}' or ']', a repeat with nothing to repeat,
// a trailing '\', a repeated edge ('^', '$', '<', '>'), an empty or reversed
// set, an empty expression, or groups nested deeper than a fixed bound.
bool TranslateRegExpDialect(WStringView expression, bool matchCase, WString& pcrePattern,
                            size_t* errorOffset = nullptr);
