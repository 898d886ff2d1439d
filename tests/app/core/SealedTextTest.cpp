/*
 * Checks that the mail login is stored in the settings file as sealed letters and comes back on
 * loading. The fixture saves and loads real files in a temporary folder, reads them back as raw
 * UTF-16 and can write copies with other login lines. A key file beside the settings ties the
 * letters to their folder, so moving a file elsewhere, changing its letters or loosening the key's
 * mode must cost the login and nothing else. The last test pins the letter coding itself, byte by
 * byte.
 */
#include "app/core/ProgramOptions.h"
#include "app/core/SealedText.h"

#include "platform/ProtectData.h"
#include "platform/Utf8.h"
#include "tests/app/core/FakeSettingsTail.h"
#include "tests/support/SmallDisks.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace
{
// The login lines of a saved settings file, and the file as text.
struct Saved
{
    // One char for each UTF-16 unit of the file; units above 0xFF appear as '?'.
    std::string text;
    std::string user;
    std::string password;
};

class SealedLogin : public ::testing::Test
{
protected:
    void SetUp() override { SetSettingsFileTail(&m_tail); }
    // The hook holds a pointer to a member of the fixture, so it has to be cleared before the
    // fixture goes.
    void TearDown() override { SetSettingsFileTail(nullptr); }

    WString Path(const std::string& rel) const { return Utf8ToWide(m_tmp.Path(rel)); }
    static std::string Raw(const WString& path)
    {
        std::ifstream in(WideToUtf8(path), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static Saved Read(const WString& path)
    {
        const std::string raw = Raw(path);
        Saved saved;
        // Starts at 2 to step over the byte order mark, then takes low byte first. The bound i + 1
        // keeps a lone last byte from being read as half a unit.
        for (size_t i = 2; i + 1 < raw.size(); i += 2)
            saved.text += raw[i + 1] ? '?' : raw[i];
        // Matches the key only at the start of a line, after a CR LF. The 3 added to the key's
        // length covers that CR LF and the '='. A missing key gives a text in brackets, which the
        // letters check in the first test rejects.
        auto value = [&](const std::string& key)
        {
            const size_t at = saved.text.find("\r\n" + key + "=");
            if (at == std::string::npos)
                return std::string("(missing)");
            const size_t from = at + key.size() + 3;
            return saved.text.substr(from, saved.text.find("\r\n", from) - from);
        };
        saved.user = value("EMAILS_CONFIG_USERNAME");
        saved.password = value("EMAILS_CONFIG_PASSWORD");
        return saved;
    }
    // An 8-bit copy of a saved file with the login lines replaced.
    static void Rewrite(const WString& from, const WString& to, const std::string& user,
                        const std::string& password)
    {
        // Both login lines have to be in the source file, as their positions are used directly.
        // The mark was dropped by Read, so the copy goes through the loader's one-byte form.
        std::string text = Read(from).text;
        for (const auto& [key, value] : {std::pair{std::string("EMAILS_CONFIG_USERNAME"), user},
                                         std::pair{std::string("EMAILS_CONFIG_PASSWORD"), password}})
        {
            const size_t at = text.find("\r\n" + key + "=") + key.size() + 3;
            text.replace(at, text.find("\r\n", at) - at, value);
        }
        std::ofstream(WideToUtf8(to), std::ios::binary) << text;
    }

    TempTree m_tmp;
    FakeSettingsTail m_tail;
};

TEST_F(SealedLogin, RoundTripsAndNothingIsInTheClear)
{
    CProgramOptions o;
    o.m_strEmailsConfigUserName = u"ann.lee";
    // Twenty characters, so the sealed form expected below is 2 * (1 + 12 + 42 + 16) = 142
    // letters.
    o.m_strEmailsConfigPassword = u"Pässwörd with spaces";
    o.m_strEmailsConfigHost = u"smtp.example.org";
    const WString path = Path("Varkel.ini");
    ASSERT_TRUE(o.SaveIniFile(path));

    const Saved saved = Read(path);
    // Sixteen letters, A to P, one for each value of half a byte. An empty text fails too, so a
    // login that was not written cannot pass.
    auto letters = [](const std::string& text)
    { return !text.empty() && text.find_first_not_of("ABCDEFGHIJKLMNOP") == std::string::npos; };
    EXPECT_TRUE(letters(saved.user)) << saved.user;
    EXPECT_TRUE(letters(saved.password)) << saved.password;
    // Version, nonce, the text and its zero in UTF-16, the tag: two letters a byte.
    EXPECT_EQ(saved.password.size(), 2 * (1 + 12 + 2 * (20 + 1) + 16));
    const std::string raw = Raw(path);
    // Both probes are plain ASCII, so the search does not depend on how the umlauts are encoded.
    // Each is looked for as UTF-16 and as single bytes.
    for (const std::string clear : {"ann.lee", "with spaces"})
    {
        std::string wide;
        for (const char c : clear)
            wide += c, wide += '\0';
        EXPECT_EQ(raw.find(wide), std::string::npos) << "in the clear: " << clear;
        EXPECT_EQ(raw.find(clear), std::string::npos) << "in the clear: " << clear;
    }
    // The key sits beside the settings, private to the user.
    struct stat st{};
    ASSERT_EQ(::stat(m_tmp.Path("Varkel.key").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    CProgramOptions loaded;
    ASSERT_TRUE(loaded.LoadIniFile(path));
    EXPECT_EQ(loaded.m_strEmailsConfigUserName, u"ann.lee");
    EXPECT_EQ(loaded.m_strEmailsConfigPassword, u"Pässwörd with spaces");
}

// A save that fails on a full disk says why (errno) and leaves nothing: no
// settings file, no temporary file and no key that was made for it; a key
// that was there before stays as it was.
TEST_F(SealedLogin, AFailedSaveLeavesNoKeyItMade)
{
    // Two small disks separate the cases: "full" starts without a key, so the save has to make one
    // and take it away again, while "kept" has a key before the save and must not lose it.
    m_tmp.Folder("full");
    m_tmp.Folder("kept");
    SmallDisks disks;
    // Not every machine allows the mounts, and then the test is skipped instead of failing.
    if (!disks.Enter())
        GTEST_SKIP() << disks.Why();
    ASSERT_TRUE(disks.Mount(m_tmp.Path("full"), 8 << 10));
    ASSERT_TRUE(disks.Mount(m_tmp.Path("kept"), 8 << 10));
    ProtectKey key{};
    // The folder is still empty, so the true lets the key be made here; the bytes read next are
    // what the failed save must leave alone.
    ASSERT_TRUE(GetProtectKeyFromFile(Path("kept"), true, key));
    const std::string before = Raw(Path("kept/Varkel.key"));
    ASSERT_EQ(before.size(), kProtectKeySize);

    CProgramOptions o;
    o.m_strEmailsConfigUserName = u"ann.lee";
    o.m_strEmailsConfigPassword = u"secret";
    for (const char* folder : {"full", "kept"})
    {
        SCOPED_TRACE(folder);
        // Successful calls do not reset errno, so it is cleared to make sure that the ENOSPC comes
        // from this save.
        errno = 0;
        EXPECT_FALSE(o.SaveIniFile(Path(std::string(folder) + "/Varkel.ini")));
        EXPECT_EQ(errno, ENOSPC);
    }
    EXPECT_TRUE(std::filesystem::is_empty(m_tmp.Path("full")));
    std::vector<std::string> kept;
    for (const auto& entry : std::filesystem::directory_iterator(m_tmp.Path("kept")))
        kept.push_back(entry.path().filename().string());
    EXPECT_EQ(kept, std::vector<std::string>{"Varkel.key"});
    EXPECT_EQ(Raw(Path("kept/Varkel.key")), before);
}

// A sealed text carries a nonce, so sealing the same value again would be expected to give other
// letters. Equal letters in two files therefore show that the loaded ones were written back,
// separately for name and password.
TEST_F(SealedLogin, UnchangedValuesKeepTheirLettersAndChangedOnesAreSealedAnew)
{
    CProgramOptions o;
    o.m_strEmailsConfigUserName = u"user";
    o.m_strEmailsConfigPassword = u"first";
    const WString first = Path("first.ini"), second = Path("second.ini"),
                  third = Path("third.ini");
    ASSERT_TRUE(o.SaveIniFile(first));
    CProgramOptions loaded;
    ASSERT_TRUE(loaded.LoadIniFile(first));
    ASSERT_TRUE(loaded.SaveIniFile(second));
    EXPECT_EQ(Read(first).user, Read(second).user);
    EXPECT_EQ(Read(first).password, Read(second).password);

    loaded.m_strEmailsConfigPassword = u"second";
    ASSERT_TRUE(loaded.SaveIniFile(third));
    EXPECT_EQ(Read(third).user, Read(first).user);
    EXPECT_NE(Read(third).password, Read(first).password);
    CProgramOptions again;
    ASSERT_TRUE(again.LoadIniFile(third));
    EXPECT_EQ(again.m_strEmailsConfigPassword, u"second");
    // Back to the loaded value: its letters again.
    again.m_strEmailsConfigPassword = u"second";
    // Overwrites second.ini, which held the letters of "first" until now, so a match with
    // third.ini can only come from this save.
    ASSERT_TRUE(again.SaveIniFile(second));
    EXPECT_EQ(Read(second).password, Read(third).password);
}

TEST_F(SealedLogin, AnEmptyLoginIsSealedTooAndComesBackEmpty)
{
    CProgramOptions o;
    const WString path = Path("Varkel.ini");
    ASSERT_TRUE(o.SaveIniFile(path));
    const Saved saved = Read(path);
    EXPECT_GE(saved.user.size(), 4u);
    EXPECT_GE(saved.password.size(), 4u);
    CProgramOptions loaded;
    // A value already in the object must be replaced by the empty one from the file, not left as
    // it was.
    loaded.m_strEmailsConfigPassword = u"stale";
    ASSERT_TRUE(loaded.LoadIniFile(path));
    EXPECT_TRUE(loaded.m_strEmailsConfigUserName.empty());
    EXPECT_TRUE(loaded.m_strEmailsConfigPassword.empty());
}

TEST_F(SealedLogin, DamagedLettersOrAnotherKeyGiveAnEmptyLoginAndKeepTheRest)
{
    CProgramOptions o;
    o.m_strEmailsConfigUserName = u"user";
    o.m_strEmailsConfigPassword = u"secret";
    o.m_strEmailsConfigHost = u"mail.example.org";
    o.m_nEmailsConfigPort = 587;
    o.m_bAutoStart = 1;
    const WString good = Path("Varkel.ini");
    ASSERT_TRUE(o.SaveIniFile(good));
    const std::string password = Read(good).password;
    std::string changed = password, lower = password;
    // The new letter is still within A to P, so the text decodes as before and the change can be
    // noticed only when the seal is opened.
    changed[password.size() / 2] = changed[password.size() / 2] == 'A' ? 'B' : 'A';
    for (char& c : lower)
        c = char(std::tolower(uint8_t(c)));

    m_tmp.Folder("other");
    m_tmp.Folder("open");
    {
        // Another account: its own key in its own settings folder.
        CProgramOptions other;
        // Saving here is what makes the second key. The loop below then replaces this settings
        // file and leaves the key beside it.
        ASSERT_TRUE(other.SaveIniFile(Path("other/Varkel.ini")));
    }
    struct Case
    {
        const char* what;
        std::string file; // relative to the test folder
        std::string password;
        // Runs before the settings file is written and may be null. The last case uses it to place
        // the right key with mode 0644, so that only the mode differs from a good one.
        void (*prepare)(const TempTree&);
    } const cases[] = {
        {"one letter changed", "changed.ini", changed, nullptr},
        {"lower case", "lower.ini", lower, nullptr},
        {"odd length", "odd.ini", password.substr(1), nullptr},
        {"letters outside A-P", "junk.ini", std::string(password.size(), 'Z'), nullptr},
        {"another user's key", "other/Varkel.ini", password, nullptr},
        {"a key others can read", "open/Varkel.ini", password,
         [](const TempTree& t)
         {
             std::ifstream in(t.Path("Varkel.key"), std::ios::binary);
             t.File("open/Varkel.key", std::string(std::istreambuf_iterator<char>(in), {}),
                    0644);
         }},
    };
    for (const Case& c : cases)
    {
        if (c.prepare)
            c.prepare(m_tmp);
        const WString path = Path(c.file);
        // The user name keeps its good letters in each case, which shows whether one damaged value
        // affects the other.
        Rewrite(good, path, Read(good).user, c.password);
        CProgramOptions loaded;
        ASSERT_TRUE(loaded.LoadIniFile(path)) << c.what;
        EXPECT_TRUE(loaded.m_strEmailsConfigPassword.empty()) << c.what;
        EXPECT_EQ(loaded.m_strEmailsConfigHost, u"mail.example.org") << c.what;
        EXPECT_EQ(loaded.m_nEmailsConfigPort, 587u) << c.what;
        EXPECT_EQ(loaded.m_bAutoStart, 1) << c.what;
        // A slash in the name means another folder and so another key file. There neither value
        // opens; beside the original key only the damaged password is lost and "user" still loads.
        const bool sameKey = std::string(c.file).find('/') == std::string::npos;
        EXPECT_EQ(loaded.m_strEmailsConfigUserName, sameKey ? u"user" : u"") << c.what;
    }
}

TEST(SealedLetters, TwoLettersPerByteLowHalfFirst)
{
    // Each byte gives its low half, then its high half, counted from 'A': 0x3C has low half 12,
    // 'M', and high half 3, 'D', hence "MD". The explicit length 4 is needed because the blob
    // starts with a zero byte.
    EXPECT_EQ(BlobToLetters(std::string("\x00\x01\xF0\x3C", 4)), u"AABAAPMD");
    std::string blob;
    ASSERT_TRUE(LettersToBlob(u"AABAAPMD", blob));
    EXPECT_EQ(blob, std::string("\x00\x01\xF0\x3C", 4));
    EXPECT_FALSE(LettersToBlob(u"ABC", blob));
    // Letters outside A-P still give a byte: (c1 - 'A') + 16 * (c2 - 'A').
    ASSERT_TRUE(LettersToBlob(u"aa", blob));
    // 'a' lies 32 above 'A', so the sum is 32 + 512 = 544, which is cut to the byte 0x20.
    EXPECT_EQ(uint8_t(blob[0]), uint8_t((32 + 16 * 32) & 0xFF));
}
} // namespace
