// The text control's whole-document searches over a TextDocument: find,
// replace the next match, replace all, and the jumps to the next and the
// previous highlight term. Each takes the control's caret and selection and
// answers the match and the selection to show; the control applies them,
// scrolls and repaints. Positions are characters.
//
// The text is read in blocks through the document's readers and fed to the
// streaming matcher, so a match that straddles two blocks is found. Plain
// text is fed in growing slices (a find near the caret reads little), cut
// only where a whole-word test cannot be fooled by the cut; regular
// expressions and wildcard patterns see blocks of 65,536 characters and
// match within one block.
//
//   FindReplaceRequest request(u"needle", u"", false, false, false, false,
//                              FIND_PLAIN_TEXT, true, -1);
//   DocumentSearchResult found = DocumentFind(doc, request, selection);
//   if (found.select) selection = found.selection;
#pragma once

#include "base/FindReplaceRequest.h"

#include <cstdint>

class TextDocument;

struct TextSelection
{
    uint64_t anchor = 0;
    uint64_t selectionEnd = 0;
    uint64_t caret = 0;
};

struct DocumentSearchResult
{
    bool result = false; // the command's answer
    bool found = false;
    // The match (the last one replaced, in the text before its replacement).
    uint64_t matchStart = 0;
    uint64_t matchEnd = 0;
    bool select = false; // the control takes this selection and caret
    TextSelection selection;
    uint64_t replaced = 0;
};

// Find from request.startOffset (-1: the caret), forward or (searchUp)
// backward. On a match the request's start offset becomes the match's start
// (forward) or end (backward); with selectMatch the match is to be selected.
DocumentSearchResult DocumentFind(TextDocument& doc, FindReplaceRequest& request,
                                  const TextSelection& current);
// Replaces the first match from the origin (forward the smallest, backward
// the largest of anchor, selection end and start, so a selected match is the
// one replaced). The line index is told of the edit. The caller refuses in
// read-only mode.
DocumentSearchResult DocumentReplaceNext(TextDocument& doc, FindReplaceRequest& request,
                                         const TextSelection& current);
// Replaces every match from the origin on, each search starting after the
// previous replacement (forward) or before its match (backward).
DocumentSearchResult DocumentReplaceAll(TextDocument& doc, FindReplaceRequest& request,
                                        const TextSelection& current);
// The nearest occurrence of a highlight term after (before) the caret; of
// occurrences at one place the term earlier (later) in the list. The result
// is true whenever the document has terms.
DocumentSearchResult DocumentNextTerm(TextDocument& doc, const TextSelection& current);
DocumentSearchResult DocumentPreviousTerm(TextDocument& doc, const TextSelection& current);
