#include "base/FtpUrl.h"
#include "base/FilePaths.h"
#include "base/FileQueries.h"
#include "base/PathNames.h"
#include "platform/Utf8.h"

#include <gtest/gtest.h>

TEST(FtpUrl, SplitAddresses)
{
    struct Case
    {
        const char16_t* address;
        bool ok;
        const char16_t *scheme, *user, *password, *host, *port, *path;
        bool active;
    };
    const Case cases[] = {
        {u"FTP://user:pass@host:21!/pub/dir/", true, u"ftp://", u"user", u"pass", u"host", u"21",
         u"pub/dir", true},
        {u"ftp://host!", true, u"ftp://", u"", u"", u"host", u"", u"", true},
        {u"ftp://host:", true, u"ftp://", u"", u"", u"host", u"", u"", false},
        {u"ftp://user@host", true, u"ftp://", u"user", u"", u"host", u"", u"", false},
        {u"ftp://host/pub", true, u"ftp://", u"", u"", u"host", u"", u"pub", false},
        {u"Http://h/a/b", true, u"http://", u"", u"", u"h", u"", u"a/b", false},
        // Credentials only before the first '/', up to the last '@' there.
        {u"ftp://u:p@ss@host/pub", true, u"ftp://", u"u", u"p@ss", u"host", u"", u"pub", false},
        {u"ftp://host/a@b", true, u"ftp://", u"", u"", u"host", u"", u"a@b", false},
        {u"ftp://u:p@host:2121/x@y:z", true, u"ftp://", u"u", u"p", u"host", u"2121", u"x@y:z",
         false},
        // A ':' in the path is no port.
        {u"ftp://host/dir:x", true, u"ftp://", u"", u"", u"host", u"", u"dir:x", false},
        {u"ftp://host:/dir", true, u"ftp://", u"", u"", u"host", u"", u"dir", false},
        {u"ftp://[::1]:2121/pub", true, u"ftp://", u"", u"", u"[::1]", u"2121", u"pub", false},
        {u"ftp://[::1]", true, u"ftp://", u"", u"", u"[::1]", u"", u"", false},
        {u"ftp://", true, u"ftp://", u"", u"", u"", u"", u"", false},
    };
    for (const auto& c : cases)
    {
        WString scheme, user = u"x", password = u"x", host = u"x", port = u"x", path = u"x";
        bool active = false;
        ASSERT_EQ(SplitUrl(c.address, scheme, user, password, host, port, path, active), c.ok);
        EXPECT_EQ(scheme, c.scheme);
        EXPECT_EQ(user, c.user);
        EXPECT_EQ(password, c.password);
        EXPECT_EQ(host, c.host);
        EXPECT_EQ(port, c.port);
        EXPECT_EQ(path, c.path);
        EXPECT_EQ(active, c.active);
    }
}

TEST(FtpUrl, RefusedAndEmptyAddresses)
{
    WString scheme = u"s", user = u"u", password = u"p", host = u"h", port = u"1", path = u"d";
    bool active = true;
    for (const char16_t* bad : {u"\\\\srv\\share", u"/local/path", u"smb://srv/share", u"ftp:host",
                                u"x ftp://host"})
    {
        EXPECT_FALSE(SplitUrl(bad, scheme, user, password, host, port, path, active));
        EXPECT_EQ(scheme + user + password + host + port + path, u"suph1d"); // nothing changed
        EXPECT_TRUE(active);
    }
    EXPECT_TRUE(SplitUrl(u"", scheme, user, password, host, port, path, active));
    EXPECT_EQ(scheme, u"s"); // the scheme and the flag are left alone
    EXPECT_EQ(user + password + host + port + path, u"");
    EXPECT_TRUE(active);
    // The flag is only ever set here.
    EXPECT_TRUE(SplitUrl(u"ftp://h", scheme, user, password, host, port, path, active));
    EXPECT_TRUE(active);
}

TEST(FtpUrl, BuildWritesTheNormalisedForm)
{
    EXPECT_EQ(BuildUrl(u"ftp://", u"user", u"pass", u"host", u"21", u"pub/dir", true),
              u"ftp://user:pass@host:21!/pub/dir");
    EXPECT_EQ(BuildUrl(u"ftp://", u"user", u"", u"host", u"", u"", false), u"ftp://user:@host");
    EXPECT_EQ(BuildUrl(u"ftp://", u"", u"pw", u"host", u"", u"", false), u"ftp://:pw@host");
    EXPECT_EQ(BuildUrl(u"http://", u"", u"", u"h", u"", u"", false), u"http://h");

    // Split then build gives the same address, scheme in lower case, no
    // trailing '/'.
    const char16_t* addresses[] = {u"FTP://user:pass@host:21!/pub/dir/", u"ftp://u:p@ss@h/a@b:c",
                                   u"ftp://[::1]:21/x", u"ftp://host!/d"};
    const char16_t* normal[] = {u"ftp://user:pass@host:21!/pub/dir", u"ftp://u:p@ss@h/a@b:c",
                                u"ftp://[::1]:21/x", u"ftp://host!/d"};
    for (size_t i = 0; i < std::size(addresses); ++i)
    {
        WString s, u, p, h, po, pa;
        bool a = false;
        ASSERT_TRUE(SplitUrl(addresses[i], s, u, p, h, po, pa, a));
        EXPECT_EQ(BuildUrl(s, u, p, h, po, pa, a), normal[i]);
    }
}

TEST(FtpUrl, LoginInfo)
{
    FtpLoginInfo info;
    ASSERT_TRUE(info.ParseUrl(u"FTP://bob:secret@host:2121/pub/"));
    EXPECT_EQ(info.m_strAddress, u"ftp://bob:secret@host:2121/pub");
    EXPECT_EQ(info.m_strUser, u"bob");
    EXPECT_EQ(info.m_strPassword, u"secret");
    EXPECT_FALSE(info.m_bActiveMode);
    EXPECT_EQ(info.GetDisplayAddress(), u"ftp://bob:***@host:2121/pub");

    info.m_strUser = u"alice";
    info.m_strPassword = u"other";
    info.m_bActiveMode = true;
    EXPECT_EQ(info.ApplyToUrl(false, false, false), u"ftp://bob:secret@host:2121/pub");
    EXPECT_EQ(info.ApplyToUrl(true, false, false), u"ftp://alice:secret@host:2121/pub");
    EXPECT_EQ(info.ApplyToUrl(true, true, true), u"ftp://alice:other@host:2121!/pub");

    ASSERT_TRUE(info.ParseUrl(u"ftp://h!"));
    EXPECT_TRUE(info.m_bActiveMode);
    EXPECT_EQ(info.m_strAddress, u"ftp://h!");

    EXPECT_FALSE(info.ParseUrl(u"\\\\srv\\share"));
    EXPECT_EQ(info.m_strAddress, u"");
    EXPECT_EQ(info.m_strUser, u"");
    EXPECT_FALSE(info.m_bActiveMode);

    info.m_strAddress = u"not an address";
    EXPECT_EQ(info.ApplyToUrl(true, true, true), u"not an address");
}

TEST(FtpUrl, Redaction)
{
    struct Case
    {
        const char16_t* in;
        const char16_t* out;
    };
    const Case cases[] = {
        {u"ftp://u:p@h/x", u"ftp://u:***@h/x"},
        {u"FTP://u:p@ss@h", u"FTP://u:***@h"},
        {u"ftp://u:@h", u"ftp://u:***@h"},
        {u"ftp://u@h/x", u"ftp://u@h/x"},     // no password
        {u"ftp://h/a:b@c", u"ftp://h/a:b@c"}, // '@' in the path
        {u"smb://u:p@srv/share", u"smb://u:***@srv/share"},
        {u"/local/a:b@c", u"/local/a:b@c"},
        {u"", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RedactUrlPassword(c.in), c.out);
}

// Every form in which a parser may read a login, and text around
// addresses: the password goes, whatever the parser would make of it, and
// nothing else changes.
TEST(FtpUrl, StrippingThePasswordOfEveryAddressForm)
{
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"ftp://u:p@h:2121!/x/", u"ftp://u@h:2121!/x/"},
        {u"FTP://u:p@ss@h", u"FTP://u@h"},
        {u"ftp://u:@h", u"ftp://u@h"},
        {u"ftp://:pw@h/", u"ftp://@h/"},
        {u"ftp://u@h/x", u"ftp://u@h/x"},
        {u"ftp://h/a:b@c", u"ftp://h/a:b@c"},
        {u"ftp://h:21/a:b@c", u"ftp://h:21/a:b@c"},
        {u"/local/a:b@c", u"/local/a:b@c"},
        // A domain, with and without a password.
        {u"smb://DOM;bob:pw@host/share/", u"smb://DOM;bob@host/share/"},
        {u"smb://DOM;bob@host/share/", u"smb://DOM;bob@host/share/"},
        {u"smb://u:two words@srv", u"smb://u@srv"},
        // Escaped '@' and ':' in the user and the password.
        {u"ftp://bob%40corp:p%3Ass%40x@host/", u"ftp://bob%40corp@host/"},
        {u"smb://u%3Ax:pw@h/s", u"smb://u%3Ax@h/s"},
        // '/' and '@' in the password.
        {u"ftp://carol:pa/ss@host/", u"ftp://carol@host/"},
        {u"ftp://carol:pa/ss@host/dir/a@b", u"ftp://carol@host/dir/a@b"},
        {u"ftp://carol:p@ss w/d@host:21/", u"ftp://carol@host:21/"},
        // A first part that ends in a host is the authority, as every
        // parser reads it: an '@' further on is the path's.
        {u"ftp://u:p@host/img/logo@2x.png", u"ftp://u@host/img/logo@2x.png"},
        {u"ftp://u:a b/c@h!/x", u"ftp://u@h!/x"},
        // IPv6 hosts.
        {u"ftp://alice:S3cret@[::1]:2121/pub", u"ftp://alice@[::1]:2121/pub"},
        {u"ftp://alice:p/w@[fe80::1%eth0]/", u"ftp://alice@[fe80::1%eth0]/"},
        {u"ftp://[::1]:21/a:b@c", u"ftp://[::1]:21/a:b@c"},
        // Every address of a text: log lines, lists of sources.
        {u"Scan: smb://u:p@srv/share", u"Scan: smb://u@srv/share"},
        {u"ftp://a:1@h1;smb://b:2@h2/s and http://c:3@h3/",
         u"ftp://a@h1;smb://b@h2/s and http://c@h3/"},
        {u"smb://D;a:1@h1/s;ftp://b:p/2@h2/", u"smb://D;a@h1/s;ftp://b@h2/"},
        {u"\"ftp://a:p@h/x\" -> \"ftp://h/y\"", u"\"ftp://a@h/x\" -> \"ftp://h/y\""},
        {u"Cannot find 'ftp://alice:S3cret@h/missing'.", u"Cannot find 'ftp://alice@h/missing'."},
        // A "://" inside the password.
        {u"ftp://u:a://b@host/", u"ftp://u@host/"},
        // No scheme before "://": no address.
        {u"://u:p@h", u"://u:p@h"},
        {u"1://u:p@h", u"1://u:p@h"},
    };
    for (const auto& [in, out] : cases)
    {
        EXPECT_EQ(StripUrlPassword(in), out) << WideToUtf8(in);
        // Redaction hides the same span.
        const WString redacted = RedactUrlPassword(in);
        EXPECT_EQ(redacted == in, WString(in) == out) << WideToUtf8(in);
    }
    EXPECT_EQ(RedactUrlPassword(u"Login failed: ftp://u:p@h/ and smb://v:q@s/"),
              u"Login failed: ftp://u:***@h/ and smb://v:***@s/");
    EXPECT_EQ(RedactUrlPassword(u"smb://DOM;bob:pw@host/share/"), u"smb://DOM;bob:***@host/share/");

    // Many '@': the credentials end at the last one before the host.
    WString many = u"ftp://u:p";
    for (int n = 0; n < 300; ++n)
        many += u"@x";
    EXPECT_EQ(StripUrlPassword(many + u"@host/d"), u"ftp://u@host/d");
    EXPECT_EQ(StripUrlPassword(u"ftp://" + WString(300, u'@')), u"ftp://" + WString(300, u'@'));
    EXPECT_EQ(StripUrlPassword(u"ftp://u:" + WString(300, u'@') + u"h"), u"ftp://u@h");
}

TEST(FtpUrl, ListsPartOnlyBetweenAddresses)
{
    const std::pair<const char16_t*, std::vector<size_t>> cases[] = {
        {u"/a;/b", {2}},
        {u"smb://DOM;bob:pw@host/share/;/tmp", {28}},
        {u"smb://DOM;bob@host/s;smb://D2;x@h2/", {20}},
        {u"smb://host/a;b", {12}}, // past the host a ';' is a separator again
        {u";", {0}},
    };
    for (const auto& [list, separators] : cases)
        EXPECT_EQ(FindListSeparators(list), separators) << WideToUtf8(list);
}

// A password typed this run stays in memory for the address shown without
// it, and only for that server and user.
TEST(FtpUrl, TypedPasswordsAreRecalledForTheSameLogin)
{
    ForgetUrlPasswords();
    EXPECT_EQ(RecallUrlPasswords(u"ftp://alice@h/pub"), u"ftp://alice@h/pub");
    EXPECT_EQ(RecallUrlPasswords(u"ftp://alice:S3cret@H:21/;smb://DOM;bob:p/w@srv/s/"),
              u"ftp://alice:S3cret@H:21/;smb://DOM;bob:p/w@srv/s/");
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"ftp://alice@h:21/pub", u"ftp://alice:S3cret@h:21/pub"},
        {u"FTP://alice@H:21!/pub", u"FTP://alice:S3cret@H:21!/pub"},
        {u"ftp://alice@h/pub", u"ftp://alice@h/pub"},    // another port
        {u"ftp://bob@h:21/pub", u"ftp://bob@h:21/pub"},  // another user
        {u"ftp://h:21/pub", u"ftp://h:21/pub"},          // no user: anonymous
        {u"http://alice@h:21/", u"http://alice@h:21/"},  // another scheme
        {u"ftp://alice:other@h:21/", u"ftp://alice:other@h:21/"},
        {u"/x;smb://DOM;bob@srv/s/d", u"/x;smb://DOM;bob:p/w@srv/s/d"},
    };
    for (const auto& [shown, connected] : cases)
        EXPECT_EQ(RecallUrlPasswords(shown), connected) << WideToUtf8(shown);
    // The last one typed counts.
    EXPECT_EQ(RecallUrlPasswords(u"ftp://alice@h:21/"), u"ftp://alice:other@h:21/");
    ForgetUrlPasswords();
    EXPECT_EQ(RecallUrlPasswords(u"ftp://alice@h:21/"), u"ftp://alice@h:21/");
}

// Every way an address may be written, as the parser, the normaliser, the
// stripper and every display read it: what the normaliser and the parser
// take for a login, the stripper takes away, so the password is in no
// stripped, redacted or shown form.
TEST(FtpUrl, EveryAddressFormLosesItsPasswordWhereverItIsRead)
{
    struct Case
    {
        const char16_t* address;
        const char16_t* password; // as the parser reads it
        const char16_t* normalised; // empty: the normaliser leaves no FTP login
    };
    const Case cases[] = {
        {u"ftp://alice:Pw9@127.0.0.1:2121/", u"Pw9", u"ftp://alice:Pw9@127.0.0.1:2121/"},
        {u"ftp:/alice:Pw9@h/", u"Pw9", u"ftp://alice:Pw9@h/"},
        {u"ftp:///alice:Pw9@127.0.0.1:2121/", u"Pw9", u"ftp://alice:Pw9@127.0.0.1:2121/"},
        {u"FTP:////alice:Pw9@h/dir", u"Pw9", u"ftp://alice:Pw9@h/dir/"},
        {u"ftp:\\\\alice:Pw9@h\\dir\\sub", u"Pw9", u"ftp://alice:Pw9@h/dir/sub/"},
        {u"ftp://alice:a://Pw9@h/", u"a://Pw9", u"ftp://alice:a://Pw9@h/"},
        {u"ftp://alice:pa/Pw9@h/d", u"pa/Pw9", u"ftp://alice:pa/Pw9@h/d/"},
        {u"ftp://alice:p%40Pw9@h/", u"p%40Pw9", u"ftp://alice:p%40Pw9@h/"},
        {u"ftp://alice:p@Pw9@[::1]:21/", u"p@Pw9", u"ftp://alice:p@Pw9@[::1]:21/"},
        {u"ftp:///alice:Pw9@[fe80::1%eth0]:21/x", u"Pw9", u"ftp://alice:Pw9@[fe80::1%eth0]:21/x/"},
        {u"ftp://DOM;alice:Pw9;x@h/", u"Pw9;x", u"ftp://DOM;alice:Pw9;x@h/"},
        {u"HTTP:///alice:Pw9@h/", u"Pw9", u""},
        {u"smb://DOM;alice:Pw9@h/share", u"Pw9", u""},
        {u"Smb:\\\\alice:Pw9@h\\s", u"Pw9", u""},
        {u"//alice:Pw9@h/share", u"Pw9", u""},
        {u"\\\\alice:Pw9@h\\share", u"Pw9", u""},
    };
    const WString secret = u"Pw9";
    const auto hidden = [&](const WString& text) { return text.find(secret) == WString::npos; };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(WideToUtf8(c.address));
        const WString normalised = NormalizeFtpUrl(c.address);
        if (*c.normalised)
        {
            EXPECT_EQ(normalised, c.normalised);
            WString scheme, user, password, host, port, path;
            bool active = false;
            ASSERT_TRUE(SplitUrl(c.address, scheme, user, password, host, port, path, active));
            EXPECT_EQ(password, c.password);
            EXPECT_EQ(user.substr(user.size() - 5), u"alice");
            FtpLoginInfo login;
            ASSERT_TRUE(login.ParseUrl(normalised));
            EXPECT_EQ(login.m_strPassword, c.password);
            EXPECT_TRUE(hidden(login.GetDisplayAddress()));
        }
        // Stored, logged and shown: every form the text passes through.
        WString canonical = c.address;
        CanonicalizePath(canonical);
        for (const WString& form : {WString(c.address), normalised, canonical})
        {
            EXPECT_TRUE(hidden(StripUrlPassword(form))) << WideToUtf8(form);
            EXPECT_TRUE(hidden(RedactUrlPassword(form))) << WideToUtf8(form);
            EXPECT_TRUE(hidden(StripUrlPassword(u"Cannot open \"" + form + u"\".")));
            const WString stripped = StripUrlPassword(form);
            EXPECT_EQ(stripped.find(u"alice"), form.find(u"alice")) << WideToUtf8(stripped);
        }
        EXPECT_TRUE(hidden(GetHostFromPath(c.address)));
    }
}

// Texts made of the pieces addresses are written with, a fixed draw so a
// failure comes back the same: whatever the normalisers make of a text, a
// password that form logs in with never shows once the text, or any form
// of it, is stripped. Rewriting may not move where credentials end (a "//"
// joined into "/"), nor turn a local "./ftp:x" into an address.
TEST(FtpUrl, NoNormalisedFormLogsInWithAPasswordTheStripperShows)
{
    const char16_t* pieces[] = {u"ftp:", u"FTP:", u"http:", u"smb:", u"sftp:", u"/", u"//", u"\\",
                                u"\\\\", u"u", u":", u"Pw9", u"@", u"h", u"://", u";", u"%40",
                                u"[::1]", u":21", u"!", u".", u"..", u" ", u"@h", u"./"};
    uint32_t state = 20261218;
    const auto next = [&](uint32_t n)
    {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % n;
    };
    size_t logins = 0;
    for (int draw = 0; draw < 300000; ++draw)
    {
        WString text;
        for (uint32_t k = 2 + next(9); k > 0; --k)
            text += pieces[next(std::size(pieces))];
        const size_t first = text.find(u"Pw9");
        if (first == WString::npos || text.find(u"Pw9", first + 1) != WString::npos)
            continue;
        WString canonical = text;
        CanonicalizePath(canonical);
        WString folder = canonical;
        NormalizeFolderPath(folder);
        WString folderFirst = text;
        NormalizeFolderPath(folderFirst);
        CanonicalizePath(folderFirst);
        for (const WString& form : {text, canonical, folder, NormalizeFtpUrl(text), folderFirst})
        {
            WString scheme, user, password, host, port, path;
            bool active = false;
            if (!SplitUrl(form, scheme, user, password, host, port, path, active) ||
                password.find(u"Pw9") == WString::npos)
                continue;
            ++logins;
            for (const WString& shown : {StripUrlPassword(text), StripUrlPassword(canonical),
                                         StripUrlPassword(folder), StripUrlPassword(form),
                                         RedactUrlPassword(text)})
                ASSERT_EQ(shown.find(u"Pw9"), WString::npos)
                    << WideToUtf8(text) << " logs in as " << WideToUtf8(form);
        }
    }
    // The draw reaches the logins it means to check.
    EXPECT_GT(logins, 100u);
    // The forms that once parted the readings.
    for (const char16_t* kept : {u"ftp:alice:Pw9@h/d", u"./ftp:alice:Pw9@h", u"ftp:!x:.h;//Pw9@"})
    {
        WString canonical = kept;
        CanonicalizePath(canonical);
        EXPECT_EQ(canonical, kept);
    }
}
