// The rows a user chose, remembered by what they hold, so that they can be
// found again after the rows changed under them: a folder listed anew
// after a move or a delete, or after another program changed the folder.
//
// Row numbers alone would carry a selection onto whatever row slid into
// the place of a removed one; a command that then works on the selection
// (F8) would act on items nobody chose. The memo keeps each chosen row's
// key (CDataDisplay4Base::GetRowKey, a file's path) and gives back only the
// rows that still hold one of those keys.
//
//   CRowsMemo memo;
//   memo.Remember(model, blocks, focused);
//   ... the model's rows are replaced ...
//   SelectedBlocks kept;
//   int32_t focus = -1;
//   memo.Find(model, kept, focus);
#pragma once

#include "base/Types.h"
#include "filemanager/lists/SelectionBlocks.h"

#include <cstdint>
#include <utility>
#include <vector>

class CDataDisplay4Base;

class CRowsMemo
{
public:
    // Takes the keys of the rows in the blocks (rows at or past the model's
    // count are left out) and of the focused row (-1: none).
    void Remember(CDataDisplay4Base& model, const SelectedBlocks& blocks, int32_t focused);
    // The remembered rows that lie in the blocks (rows as they were
    // remembered), without the focus.
    CRowsMemo Within(const SelectedBlocks& blocks) const;
    // Forgets everything.
    void Clear();
    bool IsEmpty() const { return m_vecRows.empty() && m_nFocused < 0; }

    // The rows of the model that hold a remembered key, as sorted blocks; a
    // remembered row whose key is gone is dropped. The focus goes to the row
    // that holds the focused row's key; when that one is gone, to the row
    // now at its old place (the last row when the rows got fewer), -1
    // without rows. A model without keys keeps the rows below its count.
    void Find(CDataDisplay4Base& model, SelectedBlocks& blocks, int32_t& focused) const;

private:
    // The remembered rows, ascending, with their keys.
    std::vector<std::pair<uint32_t, WString>> m_vecRows;
    int32_t m_nFocused = -1;
    WString m_strFocusedKey;
    // Whether the model gave keys when the rows were remembered.
    bool m_bKeyed = false;
};
