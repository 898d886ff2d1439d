#include "base/UnreadTally.h"

namespace
{
thread_local UnreadTally* t_tally = nullptr;
} // namespace

UnreadTally* GetUnreadTally()
{
    return t_tally;
}

void NoteUnreadFile()
{
    if (t_tally)
        t_tally->NoteFile();
}

void NoteUnreadFolder()
{
    if (t_tally)
        t_tally->NoteFolder();
}

ScopedUnreadTally::ScopedUnreadTally(UnreadTally* tally) : m_previous(t_tally)
{
    t_tally = tally;
}

ScopedUnreadTally::~ScopedUnreadTally()
{
    t_tally = m_previous;
}
