// The subject and body of the mails the table view sends to the addresses of
// its selected rows, from "message.txt", a text file the user prepares in the
// current folder (UTF-16 with FF FE, else 8-bit text):
//
//   # a comment line
//   Subject: Quarterly figures
//   Dear customer,
//   ...
//
// The first "subject:" line (any case) with text after it gives the subject;
// every other line that is not a comment goes to the body, the lines joined
// with CR LF. Without the file, or without text for one of them, the subject
// is "subject" and the body "message".
#pragma once

#include "platform/WinTypes.h"

class CEmailMessageFromFile
{
public:
    // Reads the file at once; the name alone is looked for in the process's
    // current folder at that moment.
    explicit CEmailMessageFromFile(const WString& fileName = u"message.txt");
    virtual ~CEmailMessageFromFile() = default;

    const WString& GetSubject() const { return m_strSubject; }
    const WString& GetBody() const { return m_strBody; }

private:
    WString m_strSubject;
    WString m_strBody;
};
