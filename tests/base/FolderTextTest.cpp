// The folder-text functions over the texts users type and titles show,
// including the root, which no function may trim away.
#include "base/FolderText.h"

#include "platform/Utf8.h"

#include <gtest/gtest.h>

namespace
{
using Edit = void (*)(WString&);

struct Case
{
    const char* function;
    Edit edit;
    const char16_t* in;
    const char16_t* out;
};

void DisplayInPlace(WString& text)
{
    text = MakeDisplayPath(text);
}

const Case kCases[] = {
    {"TrimTrailingSlashes", TrimTrailingSlashes, u"/home/u//", u"/home/u"},
    {"TrimTrailingSlashes", TrimTrailingSlashes, u"/", u"/"},
    {"TrimTrailingSlashes", TrimTrailingSlashes, u"///", u"/"},
    {"TrimTrailingSlashes", TrimTrailingSlashes, u"dir\\", u"dir\\"}, // a name character
    {"TrimTrailingSlashes", TrimTrailingSlashes, u"", u""},
    {"TrimLeadingSlashes", TrimLeadingSlashes, u"//a/b/", u"a/b/"},
    {"TrimLeadingSlashes", TrimLeadingSlashes, u"/", u"/"},
    {"TrimLeadingSlashes", TrimLeadingSlashes, u"a", u"a"},
    {"RemoveLongPathPrefix", RemoveLongPathPrefix, u"/dir/f", u"/dir/f"},
    {"RemoveLongPathPrefix", RemoveLongPathPrefix, u"\\\\?\\C:\\dir", u"\\\\?\\C:\\dir"},
    {"MakeDisplayPath", DisplayInPlace, u"/home/u/", u"/home/u"},
    {"MakeDisplayPath", DisplayInPlace, u"/", u"/"},
    {"SetTrailingSlash", SetTrailingSlash, u"", u"/"},
    {"SetTrailingSlash", SetTrailingSlash, u"/data//", u"/data/"},
    {"SetTrailingSlash", SetTrailingSlash, u"/", u"/"},
    {"SetTrailingSlash", SetTrailingSlash, u"ftp://host", u"ftp://host/"},
    {"PrepareFolderPath", PrepareFolderPath, u"/dir", u"/dir/"},
    {"PrepareFolderPath", PrepareFolderPath, u"/data//", u"/data/"},
    {"PrepareFolderPath", PrepareFolderPath, u"ftp://srv/dir/", u"ftp://srv/dir/"},
    {"PrepareFolderPath", PrepareFolderPath, u"ftp://host", u"ftp://host/"},
    {"PrepareFolderPath", PrepareFolderPath, u"abc:", u"abc:"},           // a file's streams
    {"PrepareFolderPath", PrepareFolderPath, u"/x/f.txt:", u"/x/f.txt:"}, // the same
    {"PrepareFolderPath", PrepareFolderPath, u"C:", u"C:/"},              // a name, no drive
    {"PrepareFolderPath", PrepareFolderPath, u"/", u"/"},
    {"PrepareFolderPath", PrepareFolderPath, u"///", u"/"},
    {"PrepareFolderPath", PrepareFolderPath, u"", u""},
    {"NormalizeFolderList", NormalizeFolderList, u"  /a;;/b ;", u"/a/;/b /"},
    {"NormalizeFolderList", NormalizeFolderList, u"/;/home//;", u"/;/home/"},
    {"NormalizeFolderList", NormalizeFolderList, u" \t ", u""},
    {"NormalizeFolderList", NormalizeFolderList, u";;", u""},
    // A domain's ';' is part of the address's login, not of the list.
    {"NormalizeFolderList", NormalizeFolderList, u"smb://DOM;bob@host/share;/tmp",
     u"smb://DOM;bob@host/share/;/tmp/"},
    {"FolderListToNames", FolderListToNames, u" /home/u/docs;/;/tmp/ ", u"docs;/;tmp"},
    {"FolderListToNames", FolderListToNames, u"ftp://host/pub/;name;/x/f.txt:", u"pub;name;f.txt:"},
    {"FolderListToNames", FolderListToNames, u";;", u""},
};
} // namespace

TEST(FolderText, TableOfCases)
{
    for (const Case& c : kCases)
    {
        WString text = c.in;
        c.edit(text);
        EXPECT_EQ(text, c.out) << c.function << "(\"" << WideToUtf8(c.in) << "\")";
    }
}

// There are no drive letters: every text answers false, the letter is left.
TEST(FolderText, NoDriveLetters)
{
    for (const char16_t* text : {u"d:\\\\", u"d:/", u"1:", u"C:\\x", u"/", u""})
    {
        char letter = '?';
        EXPECT_FALSE(GetDriveLetterOfRoot(text, letter)) << WideToUtf8(text);
        EXPECT_EQ(letter, '?');
    }
}
