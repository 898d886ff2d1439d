// The top-level fields of a mail message as the reader hands them out.
#pragma once

#include "platform/WinTypes.h"

#include <cstdint>
#include <vector>

class MailHeader
{
public:
    virtual ~MailHeader() = default;

    virtual const WString& GetMessageId() const { return m_strMessageId; }
    virtual const std::vector<WString>& GetTo() const { return m_vecTo; }
    virtual const std::vector<WString>& GetCc() const { return m_vecCc; }
    virtual const std::vector<WString>& GetBcc() const { return m_vecBcc; }
    virtual const WString& GetFrom() const { return m_strFrom; }
    virtual const WString& GetSubject() const { return m_strSubject; }
    // Seconds since 1 January 1970 UTC; 0 when there was no readable date.
    virtual int64_t GetDate() const { return m_nDate; }
    // The X-Priority number; 3 when the message has none.
    virtual int GetPriority() const { return m_nPriority; }
    // Every field back to its default.
    virtual void Reset()
    {
        m_strMessageId.clear();
        m_vecTo.clear();
        m_vecCc.clear();
        m_vecBcc.clear();
        m_strFrom.clear();
        m_strSubject.clear();
        m_nDate = 0;
        m_nPriority = 3;
    }

protected:
    WString m_strMessageId;
    std::vector<WString> m_vecTo;
    std::vector<WString> m_vecCc;
    std::vector<WString> m_vecBcc;
    WString m_strFrom;
    WString m_strSubject;
    int64_t m_nDate = 0;
    int m_nPriority = 3;
};
