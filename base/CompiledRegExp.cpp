/*
 * Loads PCRE2 at run time and runs one compiled expression of the users' dialect through it. Parse
 * translates the expression, obtains the table of entry points and builds an Engine, which owns
 * the PCRE2 objects and is kept only when complete. Search and SearchBeforeMore differ only in the
 * options they hand to Run, which turns PCRE2's return code into a Result. Run leaves the capture
 * offsets in the engine's match data, where GetGroup reads them, so ask for groups before the next
 * search overwrites them.
 */
#include "base/CompiledRegExp.h"

#include "base/LogManager.h"
#include "base/RegExpDialect.h"
#include "platform/FirstUseLibrary.h"
#include "platform/Utf8.h"

// Must come before the include: it selects the 16-bit unit width for the header's generic names.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <dlfcn.h>

#include <string>

// One list drives both the members of Pcre2Api and their lookup in LoadPcre2. A PCRE2 function
// that is called through Pcre() has to be added here, with its full name including the _16 suffix.
#define VARKEL_PCRE2_FUNCTIONS(X)                                                                  \
    X(pcre2_code_free_16)                                                                          \
    X(pcre2_compile_16)                                                                            \
    X(pcre2_get_ovector_count_16)                                                                  \
    X(pcre2_get_ovector_pointer_16)                                                                \
    X(pcre2_jit_compile_16)                                                                        \
    X(pcre2_jit_stack_assign_16)                                                                   \
    X(pcre2_jit_stack_create_16)                                                                   \
    X(pcre2_jit_stack_free_16)                                                                     \
    X(pcre2_match_16)                                                                              \
    X(pcre2_match_context_create_16)                                                               \
    X(pcre2_match_context_free_16)                                                                 \
    X(pcre2_match_data_create_from_pattern_16)                                                     \
    X(pcre2_match_data_free_16)                                                                    \
    X(pcre2_set_depth_limit_16)                                                                    \
    X(pcre2_set_heap_limit_16)                                                                     \
    X(pcre2_set_match_limit_16)

namespace
{
// PCRE2 is loaded when the first expression is compiled, not when the
// program starts: most runs never search by regular expression.
struct Pcre2Api
{
// The type comes from the header's declaration, so a call with wrong arguments fails to compile
// although the function is found only at run time.
#define VARKEL_PCRE2_MEMBER(name) decltype(&::name) name = nullptr;
    VARKEL_PCRE2_FUNCTIONS(VARKEL_PCRE2_MEMBER)
#undef VARKEL_PCRE2_MEMBER
};

FirstUseLibrary g_pcre2Library;

const Pcre2Api* LoadPcre2()
{
    // Compiled expressions live until exit.
    std::string why;
    void* library = g_pcre2Library.Open("libpcre2-16.so.0", why);
    if (!library)
    {
        LogLine(u"Regular expression library not loaded: " + Utf8ToWide(why), LOG_ERROR);
        return nullptr;
    }
    // Static, because callers keep the returned pointer long after this function ends.
    static Pcre2Api api;
    bool complete = true;
// #name gives dlsym the exact exported name. The lookup goes on after a miss, and one missing
// function rejects the whole table, so a caller never holds a table with a null entry.
#define VARKEL_PCRE2_RESOLVE(name)                                                                 \
    api.name = reinterpret_cast<decltype(&::name)>(::dlsym(library, #name));                       \
    complete = complete && api.name != nullptr;
    VARKEL_PCRE2_FUNCTIONS(VARKEL_PCRE2_RESOLVE)
#undef VARKEL_PCRE2_RESOLVE
    if (!complete)
    {
        LogLine(u"Regular expression library not used: it lacks a function we call", LOG_ERROR);
        return nullptr;
    }
    return &api;
}

const Pcre2Api* LoadPcre2Api()
{
    return g_pcre2Library.Get<Pcre2Api>(LoadPcre2);
}

// Engines exist only once the library was loaded (Parse makes sure of it),
// so everything that works on one may take the entry points as there.
const Pcre2Api& Pcre()
{
    return *LoadPcre2Api();
}

// Bounds of one search. The step bound admits ordinary expressions over a
// 64 K chunk many times over and stops exponential backtracking within a
// fraction of a second.
constexpr uint32_t kMatchLimit = 5000000;
constexpr uint32_t kDepthLimit = 100000;
// PCRE2 takes this limit in KiB, so 64 * 1024 is 64 MiB; the JIT stack sizes below are in bytes,
// 32 KiB growing to at most 1 MiB.
constexpr uint32_t kHeapLimitKiB = 64 * 1024;
constexpr size_t kJitStackStart = 32 * 1024;
constexpr size_t kJitStackMax = 1024 * 1024;

// Stands in for a null text of length 0, so that PCRE2 gets a real pointer.
const WChar kEmptyText[1] = {0};

PCRE2_SPTR16 Units(const WChar* p)
{
    return reinterpret_cast<PCRE2_SPTR16>(p);
}
} // namespace

struct CompiledRegExp::Engine
{
    pcre2_code_16* code = nullptr;
    pcre2_match_data_16* matchData = nullptr;
    pcre2_match_context_16* matchContext = nullptr;
    pcre2_jit_stack_16* jitStack = nullptr;
    bool partialCompiled = false;

    // Also runs for an engine that Parse gives up halfway, with some pointers still null; PCRE2's
    // free functions accept null.
    ~Engine()
    {
        Pcre().pcre2_jit_stack_free_16(jitStack);
        Pcre().pcre2_match_context_free_16(matchContext);
        Pcre().pcre2_match_data_free_16(matchData);
        Pcre().pcre2_code_free_16(code);
    }
};

CompiledRegExp::CompiledRegExp() = default;
CompiledRegExp::~CompiledRegExp() = default;

bool SetRegExpLibraryFolder(const std::string& folder)
{
    return g_pcre2Library.SetFolder(folder);
}

bool CompiledRegExp::IsCompiled() const
{
    return m_engine != nullptr;
}

bool CompiledRegExp::Parse(WStringView expression, bool caseSensitive)
{
    // The old engine goes first, so after any failure below IsCompiled is false and searches find
    // nothing. The new expression and its case flag are stored even then. Clearing m_limitLogged
    // gives the new expression its own log line.
    m_engine.reset();
    m_limitLogged = false;
    m_expression.assign(expression.data(), expression.size());
    m_caseSensitive = caseSensitive;

    WString pattern;
    if (!TranslateRegExpDialect(expression, caseSensitive, pattern))
        return false;

    if (!LoadPcre2Api())
        return false;
    auto engine = std::make_unique<Engine>();
    // Code units, not UTF-16: lone surrogates in file names stay matchable,
    // and '.' takes one unit as the dialect defines it.
    uint32_t options = PCRE2_DOTALL | PCRE2_NEVER_UTF | PCRE2_NEVER_UCP | PCRE2_NEVER_BACKSLASH_C;
    if (!caseSensitive)
        options |= PCRE2_CASELESS; // back-references; literals are widened already
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    // The length is passed explicitly, so the pattern needs no terminator. The error code and
    // offset are required by the call but go no further: the caller learns only that the
    // expression was refused.
    engine->code = Pcre().pcre2_compile_16(Units(pattern.data()), pattern.size(), options,
                                           &errorCode, &errorOffset, nullptr);
    if (!engine->code)
        return false;
    // Without JIT the interpreter runs under the same bounds.
    Pcre().pcre2_jit_compile_16(engine->code, PCRE2_JIT_COMPLETE);
    // Sized from the pattern: one offset pair for the whole match and one for each capture.
    // GetGroup relies on that count for its range check.
    engine->matchData = Pcre().pcre2_match_data_create_from_pattern_16(engine->code, nullptr);
    engine->matchContext = Pcre().pcre2_match_context_create_16(nullptr);
    if (!engine->matchData || !engine->matchContext)
        return false;
    Pcre().pcre2_set_match_limit_16(engine->matchContext, kMatchLimit);
    Pcre().pcre2_set_depth_limit_16(engine->matchContext, kDepthLimit);
    Pcre().pcre2_set_heap_limit_16(engine->matchContext, kHeapLimitKiB);
    // May be null, for instance without JIT support; the engine is then still usable. With a null
    // callback, the last argument of the assign call is taken as the stack itself, so the stack
    // has to live as long as the context does, which Engine ensures.
    engine->jitStack = Pcre().pcre2_jit_stack_create_16(kJitStackStart, kJitStackMax, nullptr);
    if (engine->jitStack)
        Pcre().pcre2_jit_stack_assign_16(engine->matchContext, nullptr, engine->jitStack);
    // Handed over last: a non-null m_engine therefore means that code, matchData and matchContext
    // all exist, and the other methods test nothing more.
    m_engine = std::move(engine);
    return true;
}

CompiledRegExp::Result CompiledRegExp::Search(const WChar* text, size_t len, size_t start,
                                              size_t& matchStart, size_t& matchEnd)
{
    return Run(text, len, start, 0, matchStart, matchEnd);
}

CompiledRegExp::Result CompiledRegExp::SearchBeforeMore(const WChar* text, size_t len,
                                                        size_t start, size_t& matchStart,
                                                        size_t& matchEnd)
{
    // The flag is set whatever the JIT compile returns, so it is tried once per engine. If it
    // fails, pcre2_match still handles partial matching with the interpreter.
    if (m_engine && !m_engine->partialCompiled)
    {
        // Most expressions never meet a text that goes on: compiled for it
        // only when one does.
        m_engine->partialCompiled = true;
        Pcre().pcre2_jit_compile_16(m_engine->code, PCRE2_JIT_PARTIAL_HARD);
    }
    return Run(text, len, start, PCRE2_PARTIAL_HARD, matchStart, matchEnd);
}

CompiledRegExp::Result CompiledRegExp::Run(const WChar* text, size_t len, size_t start,
                                           uint32_t options, size_t& matchStart, size_t& matchEnd)
{
    matchStart = matchEnd = 0;
    // A start equal to len is allowed, since an empty match can lie at the very end of the text.
    if (!m_engine || start > len)
        return Result::NoMatch;
    if (!text)
    {
        if (len != 0)
            return Result::NoMatch;
        text = kEmptyText;
    }
    // The start goes in as an offset instead of advancing the text pointer; otherwise the edges
    // could not see the characters before it. The offsets that come back count from the beginning
    // of the text for the same reason.
    const int rc = Pcre().pcre2_match_16(m_engine->code, Units(text), len, start, options,
                                         m_engine->matchData, m_engine->matchContext);
    if (rc >= 0 || rc == PCRE2_ERROR_PARTIAL)
    {
        const PCRE2_SIZE* ov = Pcre().pcre2_get_ovector_pointer_16(m_engine->matchData);
        matchStart = ov[0];
        // An end before the start becomes an empty match: offsets 7 and 5 give 7 and 7, so a
        // caller's end minus start cannot wrap around.
        matchEnd = ov[1] < ov[0] ? ov[0] : ov[1];
        return rc >= 0 ? Result::Match : Result::Partial;
    }
    if (rc == PCRE2_ERROR_NOMATCH)
        return Result::NoMatch;
    // Every other negative code arrives here, the step, depth, heap and JIT stack limits among
    // them. Only the first is logged until the next Parse, because a search over many texts could
    // repeat it for each one.
    if (!m_limitLogged)
    {
        m_limitLogged = true;
        // Keeps the log line short: an expression of 250 units is written as its first 200 and
        // three dots.
        WString expr =
            m_expression.size() > 200 ? m_expression.substr(0, 200) + u"..." : m_expression;
        LogLine(u"Regular expression search stopped at the engine's limit and found nothing: " +
                    expr,
                LOG_ERROR);
    }
    return Result::Limit;
}

bool CompiledRegExp::GetGroup(size_t group, size_t& groupStart, size_t& groupEnd) const
{
    groupStart = groupEnd = 0;
    // The count includes the pair of the whole match. With two captures it is 3, so groups 0 and 1
    // pass and group 2 is refused.
    if (!m_engine || group + 1 >= Pcre().pcre2_get_ovector_count_16(m_engine->matchData))
        return false;
    // Group 0 of the dialect is the engine's first capture.
    const PCRE2_SIZE* ov = Pcre().pcre2_get_ovector_pointer_16(m_engine->matchData);
    // Each pair takes two slots and pair 0 is the whole match, so group 1 is read from ov[4] and
    // ov[5].
    const PCRE2_SIZE s = ov[2 * (group + 1)], e = ov[2 * (group + 1) + 1];
    // PCRE2_UNSET marks a capture that took no part, such as one in the alternative that was not
    // chosen.
    if (s == PCRE2_UNSET || e == PCRE2_UNSET || e < s)
        return false;
    groupStart = s;
    groupEnd = e;
    return true;
}

// A search stopped by a limit counts as false here. It uses the same match data as Search, so
// GetGroup afterwards refers to this text.
bool CompiledRegExp::Matches(const WChar* text, size_t len)
{
    size_t s = 0, e = 0;
    return Search(text, len, 0, s, e) == Result::Match;
}
