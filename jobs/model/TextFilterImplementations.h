// The text-filter handlers the system registers (IFilter components): which
// extensions have a handler, and each handler's name and library.
//
// The tables start empty: the reader of the filter registry fills them on
// first use when it is built; until then the extension tables of the
// program see no system extensions. Tests fill them by hand.
#pragma once

#include "base/Types.h"

#include <map>

struct TextFilterImplementations
{
    struct Handler
    {
        WString m_strName;
        WString m_strPath;
    };

    // Extension without the dot, in its registered case -> the class id of
    // its handler (empty when it has none).
    std::map<WString, WString> m_mapExtensions;
    // Handler class id -> its name and the path of its library.
    std::map<WString, Handler> m_mapHandlers;
};

// The process-wide tables, built on first use.
TextFilterImplementations* GetTextFilterImplementations();
