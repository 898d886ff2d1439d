#include "viewers/textview/DocumentSearch.h"

#include "base/CharClasses.h"
#include "base/SEHelpExactStrCheck.h"
#include "base/Strings.h"
#include "viewers/textview/SequenceRewrite.h"
#include "viewers/textview/TextDocument.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace
{
constexpr size_t kChunk = kTextReaderChunk;
// The first slice of plain text fed to the matcher; each next one is twice
// as long, up to a whole chunk. A replace-all starts a search after every
// match: a short first slice keeps it from folding the same text again and
// again.
constexpr size_t kFirstSlice = 0x100;
// The window's buffer: a chunk, what a slice's cut may be moved by, and
// room to read the next chunk before the window is moved to the front.
constexpr size_t kWindowCapacity = 5 * kChunk;

struct Match
{
    bool found = false;
    uint64_t start = 0;
    uint64_t end = 0;
};

// The decoded text from a character offset on, read forward through a
// reader. Characters are addressed by their offsets in the document; the
// window holds [Begin(), End()).
class ForwardWindow
{
public:
    ForwardWindow(TextDocument& doc, uint64_t start)
        : m_reader(doc.MakeReader(start)), m_buffer(new WChar[kWindowCapacity]), m_base(start)
    {
    }

    uint64_t Begin() const { return m_base; }
    uint64_t End() const { return m_base + (m_end - m_begin); }
    WChar* At(uint64_t offset) { return m_buffer.get() + m_begin + size_t(offset - m_base); }
    bool Exhausted() const { return m_exhausted; }

    // Reads until the window reaches `until` or the text ends.
    void ReadUpTo(uint64_t until)
    {
        while (End() < until && !m_exhausted)
        {
            size_t want = size_t(std::min<uint64_t>(until - End(), kChunk));
            want = std::max<size_t>(want, 2); // a surrogate pair needs two
            if (m_end + want > kWindowCapacity)
            {
                std::memmove(m_buffer.get(), m_buffer.get() + m_begin,
                             (m_end - m_begin) * sizeof(WChar));
                m_end -= m_begin;
                m_begin = 0;
                want = std::min(want, kWindowCapacity - m_end);
            }
            const size_t got = m_reader.Read(m_buffer.get() + m_end, want);
            if (got == 0)
                m_exhausted = true;
            m_end += got;
        }
    }

    void DropBefore(uint64_t offset)
    {
        const uint64_t n = std::min(offset, End()) - std::min(offset, m_base);
        m_begin += size_t(n);
        m_base += n;
    }

private:
    TextReader m_reader;
    // Not cleared: a search that ends soon touches only what it read.
    std::unique_ptr<WChar[]> m_buffer;
    size_t m_begin = 0, m_end = 0;
    uint64_t m_base; // the offset of m_buffer[m_begin]
    bool m_exhausted = false;
};

// The decoded text before a character offset, read backward in blocks.
class BackwardWindow
{
public:
    BackwardWindow(TextDocument& doc, uint64_t end)
        : m_reader(&doc, doc.CharsToBytes(end)), m_buffer(new WChar[kWindowCapacity]),
          m_begin(kWindowCapacity), m_end(kWindowCapacity), m_base(end)
    {
    }

    uint64_t Begin() const { return m_base; }
    uint64_t End() const { return m_base + (m_end - m_begin); }
    WChar* At(uint64_t offset) { return m_buffer.get() + m_begin + size_t(offset - m_base); }
    // One more block before the window; false at the text's start.
    bool ReadBlock()
    {
        if (m_exhausted)
            return false;
        if (m_begin < kChunk)
        {
            const size_t n = m_end - m_begin;
            std::memmove(m_buffer.get() + kWindowCapacity - n, m_buffer.get() + m_begin,
                         n * sizeof(WChar));
            m_begin = kWindowCapacity - n;
            m_end = kWindowCapacity;
        }
        const size_t got = m_reader.Read(m_buffer.get() + m_begin - kChunk);
        if (got == 0)
        {
            m_exhausted = true;
            return false;
        }
        // The block came out at the front of the room: move it against the
        // window.
        if (got < kChunk)
            std::memmove(m_buffer.get() + m_begin - got, m_buffer.get() + m_begin - kChunk,
                         got * sizeof(WChar));
        m_begin -= got;
        m_base = m_base >= got ? m_base - got : 0;
        return true;
    }

    // Reads blocks until the window begins at or before `until`.
    void ReadDownTo(uint64_t until)
    {
        while (Begin() > until && ReadBlock())
        {
        }
    }

    void DropAfter(uint64_t offset)
    {
        if (offset >= End())
            return;
        m_end -= size_t(End() - std::max(offset, m_base));
    }

private:
    BackwardTextReader m_reader;
    // Not cleared: a search that ends soon touches only what it read.
    std::unique_ptr<WChar[]> m_buffer;
    size_t m_begin, m_end;
    uint64_t m_base;
    bool m_exhausted = false;
};

bool IsPlain(const SEHelpExactStrCheck& matcher)
{
    return matcher.GetMode() == SEHelpExactStrCheck::MODE_PLAIN;
}

Match MatchAt(uint64_t start, size_t length)
{
    return {true, start, start + length};
}

Match SearchForward(ForwardWindow& text, SEHelpExactStrCheck& matcher, bool wholeWord)
{
    matcher.StartForward();
    uint64_t fed = text.Begin();
    if (!IsPlain(matcher))
    {
        // Patterns match within a chunk: the chunks are those of a reader.
        for (;;)
        {
            text.DropBefore(fed);
            text.ReadUpTo(fed + kChunk);
            const size_t n = size_t(text.End() - fed);
            if (n == 0)
                return {};
            const ExactStrResult r = matcher.CheckForward(text.At(fed), n);
            if (r.found)
                return MatchAt(uint64_t(int64_t(fed) + r.offset), r.length);
            fed += n;
        }
    }
    size_t slice = kFirstSlice;
    for (;;)
    {
        text.DropBefore(fed);
        uint64_t cut = fed + slice;
        text.ReadUpTo(cut + 1);
        if (cut >= text.End())
            cut = text.End();
        else if (wholeWord)
        {
            // The matcher cannot look past a slice: a cut inside a word would
            // let a part of it pass as a whole word.
            const uint64_t limit = cut + kChunk;
            while (cut < limit && IsAlnumW(*text.At(cut)))
            {
                ++cut;
                text.ReadUpTo(cut + 1);
                if (cut >= text.End())
                    break;
            }
        }
        const size_t n = size_t(cut - fed);
        if (n == 0)
            return {};
        const ExactStrResult r = matcher.CheckForward(text.At(fed), n);
        if (r.found)
            return MatchAt(uint64_t(int64_t(fed) + r.offset), r.length);
        fed = cut;
        slice = std::min(slice * 2, kChunk);
    }
}

Match SearchBackward(BackwardWindow& text, SEHelpExactStrCheck& matcher, bool wholeWord)
{
    matcher.StartBackward();
    uint64_t fed = text.End();
    if (!IsPlain(matcher))
    {
        for (;;)
        {
            text.DropAfter(fed);
            if (text.Begin() >= fed && !text.ReadBlock())
                return {};
            const uint64_t start = text.Begin();
            const ExactStrResult r = matcher.CheckBackward(text.At(start), size_t(fed - start));
            if (r.found)
            {
                const uint64_t end = uint64_t(int64_t(start) + r.offset + 1);
                return {true, end - r.length, end};
            }
            fed = start;
        }
    }
    size_t slice = kFirstSlice;
    for (;;)
    {
        text.DropAfter(fed);
        uint64_t cut = fed > slice ? fed - slice : 0;
        text.ReadDownTo(cut > 0 ? cut - 1 : 0);
        if (cut <= text.Begin())
            cut = text.Begin();
        if (wholeWord && cut > text.Begin())
        {
            const uint64_t limit = cut > kChunk ? cut - kChunk : 0;
            while (cut > limit && IsAlnumW(*text.At(cut - 1)))
            {
                --cut;
                if (cut == text.Begin())
                {
                    text.ReadDownTo(cut > 0 ? cut - 1 : 0);
                    if (cut == text.Begin())
                        break;
                }
            }
        }
        const size_t n = size_t(fed - cut);
        if (n == 0)
            return {};
        const ExactStrResult r = matcher.CheckBackward(text.At(cut), n);
        if (r.found)
        {
            const uint64_t end = uint64_t(int64_t(cut) + r.offset + 1);
            return {true, end - r.length, end};
        }
        fed = cut;
        slice = std::min(slice * 2, kChunk);
    }
}

// Where a search starts: the request's offset or the caret, at most the
// text's end.
uint64_t StartOf(TextDocument& doc, const FindReplaceRequest& request, const TextSelection& current)
{
    uint64_t start = current.caret;
    if (request.startOffset != -1)
        start = request.startOffset < 0 ? 0 : uint64_t(request.startOffset);
    return std::min(start, doc.CharCount());
}

TextSelection Selected(uint64_t start, uint64_t end, bool backward)
{
    TextSelection s;
    s.anchor = backward ? end : start;
    s.selectionEnd = s.caret = backward ? start : end;
    return s;
}

// Replaces the match by the request's replacement and tells the line
// index.
void ReplaceMatch(TextDocument& doc, const Match& m, const WString& replacement)
{
    doc.ReplaceAt(m.start, replacement.data(), replacement.size(), m.end - m.start);
    doc.UpdateLineIndex(m.start, m.end - m.start, replacement.size(), replacement.data());
}

// Replace All's one edit: the matches, handed in order in characters of
// the text as it was, each replaced by the same text. The text between them
// is walked once, in bytes, and the line index rescans the whole stretch
// once at the end.
class MatchRewrite
{
public:
    MatchRewrite(TextDocument& doc, const WString& replacement)
        : m_doc(doc), m_replacementLength(replacement.size())
    {
        // Encoded as one edit would encode it: in steps, up to the first
        // character the code page refuses.
        TextCodec& codec = doc.GetCodec();
        const WChar* text = replacement.data();
        size_t count = replacement.size();
        uint8_t bytes[256];
        while (count > 0)
        {
            size_t produced = 0;
            const size_t used =
                codec.WideToBytes(text, std::min<size_t>(count, 256), bytes, sizeof bytes, produced);
            if (used == 0)
                break;
            m_bytes.insert(m_bytes.end(), bytes, bytes + produced);
            text += used;
            count -= used;
        }
    }

    bool Replace(const Match& m)
    {
        if (!m_rewrite)
        {
            m_firstChar = m_char = m.start;
            m_byte = m_doc.CharsToBytes(m.start);
            m_rewrite.emplace(m_doc.GetSequence(), m_doc.TextStart() + m_byte);
        }
        const uint64_t gap = m_doc.CountBytes(m_byte, m.start - m_char);
        const uint64_t match = m_doc.CountBytes(m_byte + gap, m.end - m.start);
        if (!m_rewrite->Keep(gap) || !m_rewrite->Drop(match) ||
            !m_rewrite->Add(m_bytes.data(), m_bytes.size()))
            return false;
        m_newChars += (m.start - m_char) + m_replacementLength;
        m_byte += gap + match;
        m_char = m.end;
        return true;
    }

    bool Commit()
    {
        if (!m_rewrite)
            return true;
        if (!m_rewrite->Commit())
            return false;
        m_doc.RewriteDone(m_firstChar, m_char - m_firstChar, m_newChars);
        return true;
    }

private:
    TextDocument& m_doc;
    const uint64_t m_replacementLength;
    std::vector<uint8_t> m_bytes;
    std::optional<SequenceRewrite> m_rewrite;
    uint64_t m_firstChar = 0;
    uint64_t m_char = 0; // where the last match ended
    uint64_t m_byte = 0; // the same in bytes after the header
    uint64_t m_newChars = 0;
};

// Finds the matches as replacing them one by one would (each search starts
// after the previous match, forward, or before it, backward: the text there
// is the same either way) and makes them one edit, one undo step. Answers
// the count and the last match in the text after the edit; 0 when the edit
// could not be made (the text is then unchanged).
uint64_t ReplaceEveryMatch(TextDocument& doc, SEHelpExactStrCheck& matcher,
                           const FindReplaceRequest& request, uint64_t origin, Match& last)
{
    MatchRewrite rewrite(doc, request.replaceText);
    const int64_t replacementLength = int64_t(request.replaceText.size());
    uint64_t count = 0;
    if (!request.searchUp)
    {
        ForwardWindow text(doc, origin);
        int64_t moved = 0; // what the replacements so far moved later text by
        for (;;)
        {
            const Match m = SearchForward(text, matcher, request.wholeWord);
            if (!m.found)
                break;
            if (!rewrite.Replace(m))
                return 0;
            ++count;
            last = {true, uint64_t(int64_t(m.start) + moved), uint64_t(int64_t(m.end) + moved)};
            moved += replacementLength - int64_t(m.end - m.start);
            text.DropBefore(m.end);
            if (m.start == m.end)
            {
                // An empty match would be found again where it was: the
                // search goes on one character further.
                text.ReadUpTo(text.Begin() + 1);
                if (text.End() == text.Begin())
                    break;
                text.DropBefore(text.Begin() + 1);
            }
        }
    }
    else
    {
        // Found from the end back: kept, then handed over from the start.
        std::vector<Match> matches;
        BackwardWindow text(doc, origin);
        for (;;)
        {
            const Match m = SearchBackward(text, matcher, request.wholeWord);
            if (!m.found)
                break;
            matches.push_back(m);
            uint64_t next = m.start;
            if (m.start == m.end)
            {
                if (next == 0)
                    break;
                --next;
            }
            text.DropAfter(next);
        }
        for (auto m = matches.rbegin(); m != matches.rend(); ++m)
            if (!rewrite.Replace(*m))
                return 0;
        count = matches.size();
        if (count > 0)
            last = matches.back(); // nothing before it moved
    }
    return rewrite.Commit() ? count : 0;
}

DocumentSearchResult Replace(TextDocument& doc, FindReplaceRequest& request,
                             const TextSelection& current, bool all)
{
    DocumentSearchResult result;
    SEHelpExactStrCheck matcher;
    if (!SetupExactStrCheck(matcher, request))
        return result;
    const uint64_t start = StartOf(doc, request, current);
    const bool up = request.searchUp;
    const uint64_t replacementLength = request.replaceText.size();
    // Forward from the smallest, backward from the largest of anchor,
    // selection end and start, so that a selected match is replaced.
    const uint64_t origin =
        up ? std::min(std::max({current.anchor, current.selectionEnd, start}), doc.CharCount())
           : std::min({current.anchor, current.selectionEnd, start});
    Match last;
    if (all)
        result.replaced = ReplaceEveryMatch(doc, matcher, request, origin, last);
    else
    {
        if (!up)
        {
            ForwardWindow text(doc, origin);
            last = SearchForward(text, matcher, request.wholeWord);
        }
        else
        {
            BackwardWindow text(doc, origin);
            last = SearchBackward(text, matcher, request.wholeWord);
        }
        if (last.found)
        {
            ReplaceMatch(doc, last, request.replaceText);
            result.replaced = 1;
        }
    }
    if (result.replaced == 0)
        return result;
    result.result = result.found = true;
    result.matchStart = last.start;
    result.matchEnd = last.end;
    if (request.selectMatch)
    {
        result.select = true;
        result.selection = Selected(last.start, last.start + replacementLength, up);
    }
    request.startOffset = int64_t(up ? last.end : last.start);
    return result;
}

void UpperCase(WChar* text, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        text[i] = ToUpperChar(text[i]);
}

size_t LongestTerm(const std::vector<WString>& terms)
{
    size_t longest = 1;
    for (const WString& t : terms)
        longest = std::max(longest, t.size());
    return longest;
}
} // namespace

DocumentSearchResult DocumentFind(TextDocument& doc, FindReplaceRequest& request,
                                  const TextSelection& current)
{
    DocumentSearchResult result;
    SEHelpExactStrCheck matcher;
    if (!SetupExactStrCheck(matcher, request))
        return result;
    const uint64_t start = StartOf(doc, request, current);
    Match m;
    if (request.searchUp)
    {
        BackwardWindow text(doc, start);
        m = SearchBackward(text, matcher, request.wholeWord);
    }
    else
    {
        ForwardWindow text(doc, start);
        m = SearchForward(text, matcher, request.wholeWord);
    }
    if (!m.found)
        return result;
    result.result = result.found = true;
    result.matchStart = m.start;
    result.matchEnd = m.end;
    if (request.selectMatch)
    {
        result.select = true;
        result.selection = Selected(m.start, m.end, request.searchUp);
    }
    request.startOffset = int64_t(request.searchUp ? m.end : m.start);
    return result;
}

DocumentSearchResult DocumentReplaceNext(TextDocument& doc, FindReplaceRequest& request,
                                         const TextSelection& current)
{
    return Replace(doc, request, current, false);
}

DocumentSearchResult DocumentReplaceAll(TextDocument& doc, FindReplaceRequest& request,
                                        const TextSelection& current)
{
    return Replace(doc, request, current, true);
}

DocumentSearchResult DocumentNextTerm(TextDocument& doc, const TextSelection& current)
{
    DocumentSearchResult result;
    const std::vector<WString>& terms = doc.GetHighlightTerms();
    if (terms.empty())
        return result;
    result.result = true;
    const size_t carry = LongestTerm(terms) - 1;
    ForwardWindow text(doc, current.caret);
    for (;;)
    {
        const uint64_t chunkStart = text.End();
        text.ReadUpTo(chunkStart + kChunk);
        if (text.End() == chunkStart)
            return result;
        UpperCase(text.At(chunkStart), size_t(text.End() - chunkStart));
        // Occurrences may begin in the end of the chunk before.
        const uint64_t from = std::max(text.Begin(), chunkStart > carry ? chunkStart - carry : 0);
        const WStringView region(text.At(from), size_t(text.End() - from));
        uint64_t best = ~uint64_t(0);
        size_t bestTerm = 0;
        for (size_t k = 0; k < terms.size(); ++k)
        {
            if (terms[k].empty())
                continue;
            const size_t at = region.find(terms[k]);
            if (at != WStringView::npos && from + at < best)
            {
                best = from + at;
                bestTerm = k;
            }
        }
        if (best != ~uint64_t(0))
        {
            result.found = result.select = true;
            result.matchStart = best;
            result.matchEnd = best + terms[bestTerm].size();
            result.selection = Selected(result.matchStart, result.matchEnd, false);
            return result;
        }
        text.DropBefore(text.End() > carry ? text.End() - carry : 0);
    }
}

DocumentSearchResult DocumentPreviousTerm(TextDocument& doc, const TextSelection& current)
{
    DocumentSearchResult result;
    const std::vector<WString>& terms = doc.GetHighlightTerms();
    if (terms.empty())
        return result;
    result.result = true;
    const size_t carry = LongestTerm(terms) - 1;
    BackwardWindow text(doc, std::min(current.caret, doc.CharCount()));
    for (;;)
    {
        const uint64_t blockEnd = text.Begin();
        if (!text.ReadBlock())
            return result;
        const uint64_t blockStart = text.Begin();
        UpperCase(text.At(blockStart), size_t(blockEnd - blockStart));
        // Occurrences begin in this block and may end in the one after it.
        const uint64_t to = std::min(text.End(), blockEnd + carry);
        const WStringView region(text.At(blockStart), size_t(to - blockStart));
        const size_t lastStart = size_t(blockEnd - blockStart) - 1;
        uint64_t best = 0;
        bool found = false;
        size_t bestTerm = 0;
        for (size_t k = 0; k < terms.size(); ++k)
        {
            if (terms[k].empty())
                continue;
            const size_t at = region.rfind(terms[k], lastStart);
            if (at != WStringView::npos && (!found || blockStart + at >= best))
            {
                best = blockStart + at;
                bestTerm = k;
                found = true;
            }
        }
        if (found)
        {
            result.found = result.select = true;
            result.matchStart = best;
            result.matchEnd = best + terms[bestTerm].size();
            result.selection = Selected(result.matchStart, result.matchEnd, true);
            return result;
        }
        text.DropAfter(std::min(text.End(), blockStart + carry));
    }
}
