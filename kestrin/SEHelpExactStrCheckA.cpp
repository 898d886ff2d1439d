/*
 * Searches a byte stream for a pattern as plain bytes and, unless the mode is MODE_PLAIN, as wide
 * text too. SetPattern prepares the searches, Reset starts a new stream, and Check takes its
 * blocks in order until m_bFound is set.
 */
#include "kestrin/SEHelpExactStrCheckA.h"

SEHelpExactStrCheckA::SEHelpExactStrCheckA() = default;

SEHelpExactStrCheckA::~SEHelpExactStrCheckA() = default;

bool SEHelpExactStrCheckA::SetPattern(const std::string& text, bool matchCase, bool wholeWord,
                                      uint32_t mode)
{
    m_pWide.reset();
    m_bFound = false;
    if (!m_plain.SetPattern(text.data(), text.size(), matchCase, wholeWord, mode))
        return false;
    if (mode != SEHelpExactStrCheck::MODE_PLAIN)
    {
        const WString wide = AnsiToWide(text);
        m_pWide = std::make_unique<SEHelpExactStrCheck>();
        // A rejected wide pattern is no failure; the plain search goes on alone.
        if (!m_pWide->SetPattern(wide.data(), wide.size(), matchCase, wholeWord, mode))
            m_pWide.reset();
    }
    return true;
}

void SEHelpExactStrCheckA::Reset()
{
    m_bFound = false;
    m_plain.StartForward();
    if (m_pWide)
        m_pWide->StartForward();
}

void SEHelpExactStrCheckA::Check(BYTE* block, uint32_t length)
{
    if (m_bFound || !block || length == 0)
        return;
    char* bytes = reinterpret_cast<char*>(block);
    // The plain scan lower-cases the block first in every mode.
    m_bFound = m_plain.CheckForward(bytes, length).found;
    if (m_bFound || !m_pWide)
        return;
    m_wideBlock.resize(length);
    // Widens the block after the plain scan has changed it in place, one character per byte, so
    // length holds for both.
    for (uint32_t i = 0; i < length; ++i)
        m_wideBlock[i] = AnsiByteToWide(block[i]);
    m_bFound = m_pWide->CheckForward(m_wideBlock.data(), length).found;
}
