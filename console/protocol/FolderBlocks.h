// Blocks 10 and 11, the folder text and its length, held together: every
// side takes block 10's lock before block 11's and lets go in the reverse
// order, so the two never deadlock.
//
//   FolderBlocks folder(blocks[kBlockDirectoryText], blocks[kBlockDirectoryLength]);
//   if (folder.Held() && folder.Text().pText != 0) ...
#pragma once

#include "console/protocol/ConsoleRecords.h"
#include "console/protocol/SharedBlock.h"

#include <optional>

class FolderBlocks
{
public:
    FolderBlocks(SharedBlock& text, SharedBlock& length) : m_text(text), m_length(length)
    {
        if (!text.HasView() || !length.HasView())
            return;
        m_textLock.emplace(text);
        m_lengthLock.emplace(length);
    }

    // Both blocks are there and locked.
    bool Held() const { return m_lengthLock && m_textLock->Locked() && m_lengthLock->Locked(); }
    // A lock was taken over from a holder that died: the records may be
    // half-written.
    bool Recovered() const
    {
        return (m_textLock && m_textLock->Recovered()) || (m_lengthLock && m_lengthLock->Recovered());
    }
    CurrentDirectoryText& Text() { return *m_text.RecordAt<CurrentDirectoryText>(); }
    CurrentDirectoryLength& Length() { return *m_length.RecordAt<CurrentDirectoryLength>(); }

private:
    SharedBlock& m_text;
    SharedBlock& m_length;
    // Declared in locking order: destroyed (unlocked) in the reverse one.
    std::optional<SharedBlock::Lock> m_textLock;
    std::optional<SharedBlock::Lock> m_lengthLock;
};
