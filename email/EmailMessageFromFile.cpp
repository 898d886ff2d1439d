#include "email/EmailMessageFromFile.h"

#include "base/StdioFileEx.h"
#include "base/Strings.h"

CEmailMessageFromFile::CEmailMessageFromFile(const WString& fileName)
    : m_strSubject(u"subject"), m_strBody(u"message")
{
    CStdioFileEx file;
    if (!file.Open(fileName, CStdioFile::modeRead | CStdioFile::typeText))
        return;
    WString subject, body;
    bool firstBodyLine = true;
    for (WString line; file.ReadString(line);)
    {
        if (!line.empty() && line[0] == u'#')
            continue;
        if (subject.empty() && line.size() >= 8)
        {
            WString head = line.substr(0, 8);
            MakeLower(head);
            if (head == u"subject:")
            {
                // An empty subject line leaves the search open for a later one.
                subject = line.substr(8);
                TrimBlanks(subject);
                continue;
            }
        }
        // Lines keep their breaks: joined end to end they ran together.
        if (!firstBodyLine)
            body += u"\r\n";
        body += line;
        firstBodyLine = false;
    }
    file.Close();
    if (!subject.empty())
        m_strSubject = std::move(subject);
    if (!body.empty())
        m_strBody = std::move(body);
}
