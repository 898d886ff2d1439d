#include "app/ui/MimeTypeNames.h"
#include "jobs/model/FileTypeText.h"

#include <gtest/gtest.h>

#include <QString>

TEST(MimeTypeNames, FileListsNameTypesAsTheDesktopDoes)
{
    UseMimeTypeNames();
    struct Case
    {
        const char16_t* extension; // as the lists give it: upper case
        const char16_t* shown;
    };
    const Case cases[] = {
        {u"CSV", u"CSV document"},
        {u"TXT", u"plain text document"},
        {u"PNG", u"PNG image"},
        // Unknown to the database: the list's own fallback.
        {u"ZZQQ", u"ZZQQ File"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QString::fromStdU16String(GetFileTypeText(c.extension, 0)),
                  QString::fromStdU16String(c.shown));
    SetFileTypeTextSource({});
    // Without the database's names the built-in table answers again.
    EXPECT_NE(GetFileTypeText(u"CSV", 0), WString(u"CSV document"));
}
