#include "app/core/ProgramOptions.h"

#include "app/core/SettingsRecords.h"
#include "base/Strings.h"
#include "platform/ProtectData.h"
#include "platform/Utf8.h"

#include "tests/app/core/FakeSettingsTail.h"
#include "tests/support/LogCollector.h"
#include "tests/support/OtherUser.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

class ProgramOptionsFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = fs::path(::testing::TempDir()) /
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(m_dir);
        SetSettingsFileTail(&m_tail);
        // A fixed environment for the defaults that come from it.
        for (auto& [name, value, saved] : m_environment)
        {
            const char* old = std::getenv(name);
            saved = old ? std::optional<std::string>(old) : std::nullopt;
            ::setenv(name, value, 1);
        }
    }
    void TearDown() override
    {
        for (const auto& [name, value, saved] : m_environment)
            saved ? ::setenv(name, saved->c_str(), 1) : ::unsetenv(name);
        SetSettingsFileTail(nullptr);
        fs::remove_all(m_dir);
    }

    WString Path(const char* name) const { return Utf8ToWide((m_dir / name).string()); }
    static std::string Read(const WString& path)
    {
        std::ifstream in(WideToUtf8(path), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // An 8-bit file: the reader takes a file without FF FE as such.
    static void WriteText(const WString& path, const std::string& text)
    {
        std::ofstream(WideToUtf8(path), std::ios::binary) << text;
    }
    // The saved file as UTF-8 with LF line ends, after checking its form.
    static std::string Decode(const std::string& bytes)
    {
        EXPECT_GE(bytes.size(), 2u);
        EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
        WString text;
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            text += WChar(uint8_t(bytes[i]) | (uint8_t(bytes[i + 1]) << 8));
        std::string out;
        for (size_t i = 0; i < text.size(); ++i)
        {
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            {
                out += '\n';
                ++i;
                continue;
            }
            EXPECT_TRUE(text[i] != u'\r' && text[i] != u'\n') << "a line end without CR LF";
            out += WideToUtf8(WStringView(&text[i], 1));
        }
        return out;
    }
    // The first line that differs between two saved files.
    static std::string FirstDifference(const WString& a, const WString& b)
    {
        const std::string x = Decode(Read(a)), y = Decode(Read(b));
        size_t at = 0;
        while (at < x.size() && at < y.size() && x[at] == y[at])
            ++at;
        const size_t start = x.rfind('\n', at == 0 ? 0 : at - 1);
        const size_t from = start == std::string::npos ? 0 : start + 1;
        return x.substr(from, x.find('\n', at) - from) + " | " +
               y.substr(from, y.find('\n', at) - from);
    }
    // Loads a file made of the lines (8-bit, LF) into fresh options.
    void LoadText(CProgramOptions& o, const std::string& text)
    {
        const WString path = Path("in.ini");
        WriteText(path, text);
        ASSERT_TRUE(o.LoadIniFile(path));
    }

    fs::path m_dir;
    FakeSettingsTail m_tail;
    // The editor default follows $VISUAL: a program every machine has.
    std::tuple<const char*, const char*, std::optional<std::string>> m_environment[3] = {
        {"SHELL", "/bin/bash", std::nullopt},
        {"XDG_CACHE_HOME", "/cache", std::nullopt},
        {"VISUAL", "/bin/sh", std::nullopt}};
};

// A fixed key and nonce, so that sealed lines come out the same every time.
class FixedProtectSource : public IProtectDataSource
{
public:
    bool GetKey(const WString&, bool, ProtectKey& key) override
    {
        for (size_t i = 0; i < key.size(); ++i)
            key[i] = uint8_t(i * 7 + 1);
        return true;
    }
    bool GetNonce(ProtectNonce& nonce) override
    {
        for (size_t i = 0; i < nonce.size(); ++i)
            nonce[i] = uint8_t(0xA0 + i);
        return true;
    }
};

TEST_F(ProgramOptionsFile, DefaultsAreWrittenAsTheGoldenFile)
{
    FixedProtectSource fixed;
    SetProtectDataSource(&fixed);
    struct Restore
    {
        ~Restore() { SetProtectDataSource(nullptr); }
    } restore;
    CProgramOptions o;
    // The extension table is part of the fixed environment.
    const ExtFilterMap extensions = {{u"*", u"Bytes Filter"}, {u"txt", u"<none>"}};
    o.m_mapSearchExtFilter = o.m_mapViewerExtFilter = extensions;
    o.m_pIndexParamsInfo->m_mapExtFilter = extensions;
    o.m_pClassificatorParamsInfo->m_mapExtFilter = extensions;
    const WString path = Path("Varkel.ini");
    ASSERT_TRUE(o.SaveIniFile(path));
    const std::string saved = Decode(Read(path));
    std::ifstream in(std::string(VARKEL_TEST_DATA_DIR) + "/defaults.ini", std::ios::binary);
    const std::string golden(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(saved, golden);
    if (saved != golden)
    {
        // What was written, to review and take as the new golden file.
        fs::create_directories(VARKEL_TEST_ARTIFACTS_DIR);
        std::ofstream(std::string(VARKEL_TEST_ARTIFACTS_DIR) + "/defaults.ini") << saved;
    }
}

TEST_F(ProgramOptionsFile, LoadSaveLoadSaveIsByteIdenticalWithTheTail)
{
    CProgramOptions o;
    o.m_bAutoStart = 1;
    o.SetMemoryCache(12345);
    o.SetSearchEncoding(u"koi8-r");
    o.m_vecFilters.resize(2);
    o.m_vecFilters[1].m_strName = u"Docs";
    o.m_vecFilters[1].m_strMask = u"*.doc;*.odt";
    o.m_vecFilters[1].m_flags[CFileFilterInfo::ExcludeHidden] = 1;
    ExternalCommand command;
    command.m_strTitle = u"Edit";
    command.m_strCommand = u"/usr/bin/vi";
    command.m_strArguments = u"${FullPath}";
    command.m_bRunInConsole = 1;
    o.m_vecExternalCommands.push_back(command);
    o.AddDefaultDocuments();
    DocumentToLoad viewer;
    viewer.m_vecFolders = {u"/tmp/a,b\"c.txt"};
    viewer.m_vecMapColumns.resize(1);
    viewer.m_vecMapColId2StrId.resize(1);
    viewer.m_vecInfoWndHeight = {50};
    viewer.m_vecInfoWndVisibility.resize(1);
    viewer.m_vecViewMode = {u"TextViewer"};
    viewer.m_vecThumbSize = {150};
    viewer.m_viewPosition.caretOffset = 4096;
    o.m_vecDocuments2Load.push_back(viewer);
    o.m_vecHotPaths = {u"/home", u"<empty>"};
    FtpAddress ftp;
    ftp.m_strAddress = u"ftp://user:secret@host:21/pub";
    o.m_vecFtps.push_back(ftp);
    o.m_mapSearchHistory[u"needle"];
    o.AddProjectToHistory(u"/data/a", 0);
    o.AddMaskToHistory(u"*.txt");
    ViewPosition position;
    position.caretOffset = 10;
    position.stamp = 77;
    o.SetViewerPosition(u"/x/with,comma \"and\" quote", position);
    o.m_mapTableColumnsWidth[u"/t/table.csv"] = u"120,80,200";
    o.m_mapUsageAnalytics[u"USAGEANALYTICS_RUNS"] = u"3";
    o.m_mapUsageAnalytics[u"USAGEANALYTICS_EMPTY"] = u"";
    o.m_mapComments[u"AUTOSTART"] = u"# starts with the desktop";
    o.m_strEmailsConfigPassword = u"mail secret";
    o.m_mapColumns.at(163).m_bVisible = 0;
    m_tail.saved = u"[Profile]\r\nkey=1\r\n";

    const WString first = Path("first.ini");
    const WString second = Path("second.ini");
    ASSERT_TRUE(o.SaveIniFile(first));
    CProgramOptions loaded;
    ASSERT_TRUE(loaded.LoadIniFile(first));
    EXPECT_EQ(m_tail.loaded, u"[Profile]\r\nkey=1\r\n");
    ASSERT_TRUE(loaded.SaveIniFile(second));
    // The load put the current project first in the history; from there on
    // load and save are stable.
    const WString third = Path("third.ini");
    CProgramOptions again;
    ASSERT_TRUE(again.LoadIniFile(second));
    ASSERT_TRUE(again.SaveIniFile(third));
    EXPECT_TRUE(Read(second) == Read(third)) << FirstDifference(second, third);

    const std::string text = Decode(Read(first));
    EXPECT_NE(text.find("# starts with the desktop\nAUTOSTART=TRUE\n"), std::string::npos);
    EXPECT_NE(text.find("FTPS_LIST=ftp://host:21/pub\n"), std::string::npos);
    EXPECT_EQ(text.find("secret"), std::string::npos) << "an FTP password in the file";
    EXPECT_EQ(text.find("mail secret"), std::string::npos) << "a mail password in the file";
    // Sealed: the version byte 1 leads the letters.
    EXPECT_NE(text.find("EMAILS_CONFIG_PASSWORD=BA"), std::string::npos);
    EXPECT_NE(text.find("\n[]=\n[Profile]\nkey=1\n"), std::string::npos);

    EXPECT_EQ(loaded.m_vecFilters[1].m_strName, u"Docs");
    EXPECT_EQ(loaded.m_vecFilters[1].m_flags[CFileFilterInfo::ExcludeHidden], 1);
    EXPECT_EQ(loaded.m_vecExternalCommands[0].m_strArguments, u"${FullPath}");
    ASSERT_EQ(loaded.m_vecDocuments2Load.size(), 2u);
    EXPECT_EQ(loaded.m_vecDocuments2Load[1].m_vecFolders[0], u"/tmp/a,b\"c.txt");
    EXPECT_EQ(loaded.m_vecDocuments2Load[1].m_viewPosition.caretOffset, 4096);
    ViewPosition back;
    loaded.GetViewerPosition(u"/x/with,comma \"and\" quote", back);
    EXPECT_EQ(back.caretOffset, 10);
    EXPECT_EQ(back.stamp, 77);
    EXPECT_EQ(loaded.m_mapTableColumnsWidth.at(u"/t/table.csv"), u"120,80,200");
    EXPECT_EQ(loaded.m_mapUsageAnalytics.size(), 2u);
    EXPECT_EQ(loaded.GetSearchEncoding(), u"koi8-r");
    EXPECT_EQ(loaded.GetMemoryCache(), 12345u);
    EXPECT_EQ(loaded.m_mapColumns.at(163).m_bVisible, 0u);
    EXPECT_EQ(loaded.m_vecMaskHistory, std::vector<WString>{u"*.txt"});
    EXPECT_EQ(loaded.m_strEmailsConfigPassword, u"mail secret");
}

// Addresses typed with a password (or read from an older file that kept
// them) are saved without it, in every record that holds one, and the file
// is its owner's alone whatever the umask.
TEST_F(ProgramOptionsFile, AddressesAreSavedWithoutTheirPasswords)
{
    CProgramOptions o;
    LoadText(o, "DOCUMENTS2LOAD_0_0=smb://u:pw1@h/share/\n"
                "DOCUMENTS2LOAD_0_1=ftp://u:pw2@h:2121/x\n"
                "TABS_PERMANENTNAME_DOCUMENTS2LOAD_0_0=FALSE\n"
                "TABS_NAME_DOCUMENTS2LOAD_0_0=share\n"
                "TABS_PATH_DOCUMENTS2LOAD_0_0=smb://u:pw3@h/share/\n"
                "PROJ_HISTORY=ftp://u:pw4@h/\n"
                "HOT_PATHS_LIST=smb://DOM;u:pw5@h/s\n");
    ASSERT_EQ(o.m_vecDocuments2Load.size(), 1u);
    o.m_strProject = u"smb://u:pw6@h/share";
    // Typed this run: a domain's ';' and a '/' in a password. The history
    // never holds the password, not even in memory (the path bar shows it).
    ASSERT_TRUE(o.AddProjectToHistory(u"smb://DOM;bob:pw7@host/share;ftp://carol:pw8/x@h/", 0));
    EXPECT_EQ(o.GetProjectHistory().front(), u"smb://DOM;bob@host/share/;ftp://carol@h/");
    const mode_t umask = ::umask(0);
    const WString path = Path("Varkel.ini");
    const bool saved = o.SaveIniFile(path);
    ::umask(umask);
    ASSERT_TRUE(saved);
    const std::string text = Decode(Read(path));
    EXPECT_EQ(text.find("pw"), std::string::npos) << text;
    for (const char* line : {"DOCUMENTS2LOAD_0_0=smb://u@h/share/", "DOCUMENTS2LOAD_0_1=ftp://u@h:2121/x",
                             "TABS_PATH_DOCUMENTS2LOAD_0_0=smb://u@h/share/",
                             "PROJ_HISTORY=ftp://u@h/", "HOT_PATHS_LIST=smb://DOM;u@h/s",
                             "PROJ_HISTORY=smb://DOM;bob@host/share/;ftp://carol@h/"})
        EXPECT_NE(text.find(std::string(line) + "\n"), std::string::npos) << line;
    EXPECT_EQ(fs::status(WideToUtf8(path)).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(ProgramOptionsFile, ReadThreadsRoundTripsAndAnOldFileGetsTheDefault)
{
    // The file's own form of a line: UTF-16LE, CR LF.
    const auto line = [](const std::string& text)
    {
        std::string bytes;
        for (char c : text + "\r\n")
            bytes += c, bytes += '\0';
        return bytes;
    };
    CProgramOptions o;
    o.m_nReadThreads = 6;
    o.m_bAutoStart = 1;
    o.m_mapComments[u"READ_THREADS"] = u"# the reading threads";
    m_tail.saved = u"[Profile]\r\nkey=1\r\n";
    const WString first = Path("first.ini"), second = Path("second.ini");
    ASSERT_TRUE(o.SaveIniFile(first));
    // The last of the general keys.
    EXPECT_NE(Decode(Read(first))
                  .find("FILE_SELECT_MASKS=*\n# the reading threads\nREAD_THREADS=6\n"
                        "EDIT_PROGRAM_PATH="),
              std::string::npos);
    CProgramOptions loaded;
    ASSERT_TRUE(loaded.LoadIniFile(first));
    EXPECT_EQ(loaded.m_nReadThreads, 6u);
    ASSERT_TRUE(loaded.SaveIniFile(second));

    // The same file as written before the key existed.
    const std::string saved = Read(second);
    const std::string key = line("# the reading threads") + line("READ_THREADS=6");
    const size_t at = saved.find(key);
    ASSERT_NE(at, std::string::npos);
    std::string old = saved;
    old.erase(at, key.size());
    const WString oldPath = Path("old.ini"), third = Path("third.ini");
    WriteText(oldPath, old);
    CProgramOptions fromOld;
    fromOld.m_nReadThreads = 3;
    ASSERT_TRUE(fromOld.LoadIniFile(oldPath));
    EXPECT_EQ(fromOld.m_nReadThreads, 0u) << "every core";
    EXPECT_EQ(fromOld.m_bAutoStart, 1);
    // Saved again, it gains the key with its default and nothing else changes.
    ASSERT_TRUE(fromOld.SaveIniFile(third));
    std::string expected = old;
    expected.insert(at, line("READ_THREADS=0"));
    EXPECT_TRUE(Read(third) == expected) << FirstDifference(second, third);
}

using Check = std::function<bool(const CProgramOptions&)>;

TEST_F(ProgramOptionsFile, AbsentKeysFollowTheirRule)
{
    // A file of nothing but junk and empty values: every key is absent.
    CProgramOptions o;
    LoadText(o, "WINSHORTCUT=\nFILE_MASKS=\nFILE_MASKS=*.x\nUNKNOWN=1\n[]=\n");
    const struct
    {
        const char* key;
        const char* rule;
        Check check;
    } cases[] = {
        {"SHOW_GRIPPER", "resets", [](auto& x) { return x.m_bShowGripper == 0; }},
        {"SHOW_TOTAL_PROGRESS", "resets", [](auto& x) { return x.m_bShowTotalProgress == 0; }},
        {"COLOR_VIEW_HILITE_CURR_LINE", "keeps",
         [](auto& x) { return x.m_bViewHiliteCurrLine == 1; }},
        {"MEMORYCACHE", "resets", [](auto& x) { return x.GetMemoryCache() == 0u; }},
        {"WINSHORTCUT", "resets", [](auto& x) { return x.m_strWinShortcut.empty(); }},
        {"DISPLAYSIZE_INFO", "resets", [](auto& x) { return x.m_nDisplaySizeInfo == 0u; }},
        {"VIEWER_LINE_WRAP", "resets", [](auto& x) { return x.m_bViewerLineWrap == 0; }},
        {"EMAILS_CONFIG_DSNHEADERS", "resets",
         [](auto& x) { return x.m_bEmailsConfigDsnHeaders == 0; }},
        {"SEARCH_COLLECT_TIMESIZE", "resets",
         [](auto& x) { return x.m_bSearchCollectTimeSize == 0; }},
        {"INDEX_COLLECT_MD5SUM", "resets",
         [](auto& x) { return x.m_pIndexParamsInfo->m_bCollectMD5Sum == 0; }},
        {"DATE_FORMATE", "keeps",
         [](auto& x) { return x.m_strDateFormat == u"%Y/%m/%d %H:%M:%S"; }},
        {"READ_THREADS", "keeps", [](auto& x) { return x.m_nReadThreads == 0u; }},
        {"EMAILS_CONFIG_PORT", "keeps", [](auto& x) { return x.m_nEmailsConfigPort == 587u; }},
        {"CACHE_MAX_SIZE", "keeps", [](auto& x) { return x.m_nCacheMaxSize == 800u; }},
        {"VIEWER_FONT", "keeps",
         [](auto& x) { return WString(x.m_viewerFont.lfFaceName) == u"Courier New"; }},
        {"FILE_MASKS", "replaces (an empty first value ends the list)",
         [](auto& x) { return x.m_vecFileMasks.size() == 5; }},
        {"FILE_SELECT_MASKS", "replaces",
         [](auto& x) { return x.m_vecFileSelectMasks == std::vector<WString>{u"*"}; }},
        {"SEARCH_EXT_FILTER", "merges", [](auto& x) { return !x.m_mapSearchExtFilter.empty(); }},
        {"COLUMN_", "keeps", [](auto& x) { return x.m_mapColumns.at(163).m_nWidth == 100; }},
        {"MAINFRAME_PLACE", "keeps",
         [](auto& x) { return x.m_mainFramePlacement.rcNormalPosition.right == 800; }},
        {"PROJ_HISTORY", "replaces",
         [](auto& x) { return x.GetProjectHistory() == std::vector<WString>{x.m_strProject}; }},
        {"DOCUMENTS2LOAD_", "appends", [](auto& x) { return x.m_vecDocuments2Load.empty(); }},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(c.check(o)) << c.key << " " << c.rule;
}

TEST_F(ProgramOptionsFile, ListsReplaceAppendAndMapsMerge)
{
    CProgramOptions o;
    LoadText(o, "FILE_MASKS=*.a\nFILE_MASKS=*.b\nLANG=ru.txt\nSEARCH_EXT_FILTER=zzz,\"Bytes "
                "Filter\"\nSEARCH_EXT_FILTER=\"txt\",\"<none>\"\nINTERFACE_TRANSLATION=t1\n[]=\n");
    EXPECT_EQ(o.m_vecFileMasks, (std::vector<WString>{u"*.a", u"*.b"}));
    EXPECT_EQ(o.m_vecLang, std::vector<WString>{u"ru.txt"});
    EXPECT_EQ(o.m_vecInterfaceTranslation, std::vector<WString>{u"t1"});
    EXPECT_EQ(o.m_mapSearchExtFilter.at(u"zzz"), u"Bytes Filter");
    EXPECT_EQ(o.m_mapSearchExtFilter.at(u"txt"), u"<none>");
}

TEST_F(ProgramOptionsFile, ClampsPairsAndFailureValues)
{
    const struct
    {
        const char* line;
        Check check;
    } cases[] = {
        {"PICTURES_VIEW_CACHE_TAIL_SIZE=20",
         [](auto& x) { return x.m_nPicturesViewCacheTailSize == 15u; }},
        {"PICTURES_VIEW_CACHE_TAIL_SIZE=2",
         [](auto& x) { return x.m_nPicturesViewCacheTailSize == 3u; }},
        {"PICTURES_VIEW_CACHE_SIZE=5", [](auto& x) { return x.m_nPicturesViewCacheSize == 10u; }},
        {"SLIDE_SHOW_DELAY_IN_MILLISEC=0",
         [](auto& x) { return x.m_nSlideShowDelayInMillisec == 1u; }},
        {"SLIDE_SHOW_DELAY_IN_MILLISEC=junk",
         [](auto& x) { return x.m_nSlideShowDelayInMillisec == 1u; }},
        {"CACHE_MAX_SIZE=5000", [](auto& x) { return x.m_nCacheMaxSize == 1000u; }},
        {"SEARCH_SIMILAR_PERCENT=0", [](auto& x) { return x.m_nSearchSimilarPercent == 1u; }},
        {"SIZE_COMBO_FIND=0, 0",
         [](auto& x) {
             return x.m_sizeComboFind == ComboSize{280, 100};
         }},
        {"SIZE_COMBO_PROJ=-3 77",
         [](auto& x) {
             return x.m_sizeComboProj == ComboSize{400, 77};
         }},
        {"THUMB_SIZE=junk", [](auto& x) { return x.m_nThumbSize == 4294967295u; }},
        {"VIEW_MODE=smallicon", [](auto& x) { return x.m_strViewMode == u"smallicon"; }},
        {"VIEW_MODE=Tiles", [](auto& x) { return x.m_strViewMode == u"Report"; }},
        {"SEARCH_STRING = a=b=c ", [](auto& x) { return x.m_strSearchString == u"a=b=c"; }},
        {"VIEWER_FONT=-12,0,0,0,700,1,0,0,0,3,2,1,49,A face name longer than thirty-one chars",
         [](auto& x)
         {
             return x.m_viewerFont.lfHeight == -12 && x.m_viewerFont.lfItalic == 1 &&
                    WString(x.m_viewerFont.lfFaceName) == u"A face name longer than thirty-" &&
                    x.m_viewerFont.lfFaceName[31] == 0;
         }},
        {"MAINFRAME_PLACE=0,1,2,3,4,5,6,7,8,9",
         [](auto& x)
         {
             const WINDOWPLACEMENT& p = x.m_mainFramePlacement;
             return p.flags == 0 && p.showCmd == 1 && p.ptMinPosition.x == 2 &&
                    p.ptMaxPosition.y == 5 && p.rcNormalPosition.left == 6 &&
                    p.rcNormalPosition.right == 7 && p.rcNormalPosition.top == 8 &&
                    p.rcNormalPosition.bottom == 9;
         }},
        {"INDEX_VEC_FOLDERS= /a , /b ,,/c,",
         [](auto& x) {
             return x.m_pIndexParamsInfo->m_vecFolders == std::vector<WString>{u"/a", u"/b"};
         }},
        // Letters that do not unseal leave the login empty and are kept.
        {"EMAILS_CONFIG_USERNAME=sealed-as-read",
         [](auto& x)
         {
             return x.m_emailsConfigUserNameRead.m_strLetters == u"sealed-as-read" &&
                    x.m_strEmailsConfigUserName.empty();
         }},
    };
    for (const auto& c : cases)
    {
        CProgramOptions o;
        LoadText(o, std::string(c.line) + "\nPICTURES_VIEW_CACHE_SIZE=30\n[]=\n");
        if (std::string(c.line).starts_with("PICTURES_VIEW_CACHE_SIZE"))
            LoadText(o, std::string(c.line) + "\n[]=\n");
        EXPECT_TRUE(c.check(o)) << c.line;
    }
}

TEST_F(ProgramOptionsFile, CommentsAboveKeysStayAndAboveTheEndLineGo)
{
    CProgramOptions o;
    LoadText(o, "\n# mine\n#  second\nAUTOSTART=TRUE\n# lost\n[]=\n");
    const WString out = Path("out.ini");
    ASSERT_TRUE(o.SaveIniFile(out));
    const std::string text = Decode(Read(out));
    EXPECT_NE(text.find("# mine\n#  second\nAUTOSTART=TRUE\n"), std::string::npos);
    EXPECT_EQ(text.find("# lost"), std::string::npos);
}

TEST_F(ProgramOptionsFile, AMissingFileKeepsTheDefaultsAndTheProjectLeadsTheHistory)
{
    CProgramOptions o;
    EXPECT_FALSE(o.LoadIniFile(Path("missing.ini")));
    EXPECT_EQ(o.m_vecFileMasks.size(), 5u);

    LoadText(o, "PROJECT=/data/p.prj\nPROJ_HISTORY=/a\nPROJ_HISTORY=/DATA/P.PRJ\nPROJ_HISTORY=/A\n"
                "PROJECT=ignored\n[]=\n");
    EXPECT_EQ(o.m_strProject, u"/data/p.prj");
    EXPECT_EQ(o.m_bProjectNameOnly, 0);
    EXPECT_EQ(o.GetProjectHistory(), (std::vector<WString>{u"/data/p.prj", u"/a"}));
}

TEST_F(ProgramOptionsFile, RecordFamiliesReadTheirEdgeCases)
{
    CProgramOptions o;
    LoadText(o, "VEC_FILTERS_3_FILTER_NAME=Fourth\n"
                "VEC_FILTERS_999999999_FILTER_NAME=Far away\n"
                "VEC_FILTERS_x_FILTER_NAME=Not a number\n"
                "VEC_FILTERS_0_FILE_MOD_TIME_FROM=02/03/2021 04:05:06\n"
                "VEC_FILTERS_0_FILE_MOD_TIME_TO=02/03/2021\n"
                "EXTERNAL_COMMAND_1_TITLE=Second\n"
                "EXTERNAL_COMMAND_0_CLOSESHELLWND=true\n"
                "EXTERNAL_COMMAND_77777777_TITLE=Far away\n"
                "THUMB_SIZE_DOCUMENTS2LOAD_2_1=99\n"
                "COLUMN_SIZE=FALSE\n"
                "FINDFILEDLG_COLUMN_NAME=true,200\n"
                "COLUMN_TYPE=TRUE,130,0,32961,7,7\n"
                "VIEWER_VIEW_POS=/v/a,1,2,3,4,5\n"
                "VIEWER_VIEW_POS=/v/b,1,2\n"
                "TABLE_COLUMNS_WITH=...skipped\n"
                "TABLE_COLUMNS_WITH=/t/x...y.csv...1,2\n"
                "[]=\n");
    ASSERT_EQ(o.m_vecFilters.size(), 4u);
    EXPECT_EQ(o.m_vecFilters[3].m_strName, u"Fourth");
    EXPECT_EQ(o.m_vecFilters[1].m_strMask, u"*");
    SYSTEMTIME st{};
    ASSERT_TRUE(o.m_vecFilters[0].m_lastWrite.m_from.ToSystemTime(st));
    EXPECT_EQ(st.wYear, 2021);
    EXPECT_EQ(st.wMonth, 3);
    EXPECT_EQ(st.wSecond, 6);
    ASSERT_TRUE(o.m_vecFilters[0].m_lastWrite.m_to.ToSystemTime(st));
    EXPECT_EQ(st.wYear, 9999) << "a date without its time leaves the bound";

    ASSERT_EQ(o.m_vecExternalCommands.size(), 2u);
    EXPECT_EQ(o.m_vecExternalCommands[1].m_strTitle, u"Second");
    EXPECT_EQ(o.m_vecExternalCommands[0].m_bCloseShellWindow, 1);

    ASSERT_EQ(o.m_vecDocuments2Load.size(), 3u);
    const DocumentToLoad& third = o.m_vecDocuments2Load[2];
    EXPECT_EQ(third.m_vecThumbSize, (std::vector<uint32_t>{150, 99}));
    EXPECT_EQ(third.m_vecViewMode[0], u"Report");
    EXPECT_EQ(third.m_vecMapColumns.size(), 2u);
    EXPECT_TRUE(o.m_vecDocuments2Load[0].m_vecFolders.empty());

    const ColumnInfo& size = o.m_mapColumns.at(163);
    EXPECT_EQ(size.m_bVisible, 0u);
    EXPECT_EQ(size.m_nWidth, 100);
    EXPECT_EQ(size.m_nFormat, 2u);
    EXPECT_EQ(size.m_nPosition, 3);
    const ColumnInfo& name = o.m_mapFindDlgColumns.at(304);
    EXPECT_EQ(name.m_bVisible, 1u);
    EXPECT_EQ(name.m_nWidth, 200);
    EXPECT_EQ(o.m_mapColumns.at(304).m_nWidth, 120) << "the main set untouched";
    // Position 7 was taken by another column: the id map was repaired.
    EXPECT_EQ(o.m_mapColId2StrId.size(), 20u);
    EXPECT_EQ(o.m_mapColumns.at(305).m_nDefaultPosition, 7);

    ASSERT_EQ(o.m_mapViewerPositions.count(u"/v/a"), 1u);
    EXPECT_EQ(o.m_mapViewerPositions.at(u"/v/a").stamp, 5);
    EXPECT_EQ(o.m_mapViewerPositions.count(u"/v/b"), 0u);
    EXPECT_EQ(o.m_mapTableColumnsWidth.size(), 1u);
    EXPECT_EQ(o.m_mapTableColumnsWidth.at(u"/t/x...y.csv"), u"1,2");
}

TEST_F(ProgramOptionsFile, SixHundredViewerPositionsStayUntilTheNextStore)
{
    std::string text;
    for (int i = 0; i < 600; ++i)
        text += "VIEWER_VIEW_POS=/f" + std::to_string(i) + ",1,2,3,4," + std::to_string(i) + "\n";
    CProgramOptions o;
    LoadText(o, text + "[]=\n");
    EXPECT_EQ(o.m_mapViewerPositions.size(), 600u);
    o.SetViewerPosition(u"/new", ViewPosition());
    EXPECT_LE(o.m_mapViewerPositions.size(), 512u);
    EXPECT_EQ(o.m_mapViewerPositions.count(u"/new"), 1u);
}

TEST_F(ProgramOptionsFile, DamagedLinesLoadAndSaveWithoutHarm)
{
    const std::string lines[] = {
        std::string("AUTOSTART=TR\0UE", 15),
        "SEARCH_STRING=" + std::string(1 << 20, 'x'),
        "VEC_FILTERS_=x",
        "VEC_FILTERS__FILTER_NAME=x",
        "EXTERNAL_COMMAND_=x",
        "EXTERNAL_COMMANDX=x",
        "DOCUMENTS2LOAD_0=x",
        "COLUMNSSET_DOCUMENTS2LOAD_0_=x",
        "COLUMNSSET_DOCUMENTS2LOAD_0_0=x",
        "COLUMNSSET_DOCUMENTS2LOAD_0_0_COLUMN_NOPE=x",
        "TABS_NAME_DOCUMENTS2LOAD__=x",
        "SPLIT_DOCUMENTS2LOAD_0=nan",
        "INFOWNDVISIBILITY_DOCUMENTS2LOAD_0_0=,,,",
        "VIEWER_VIEW_POS=,,,,,",
        "VIEWER_FONT=,",
        "MAINFRAME_PLACE=x",
        "SIZE_COMBO_PROJ=,",
        "SEARCH_EXT_FILTER=\"\"\"",
        "USAGEANALYTICS_=",
        "=value without key",
        "[",
    };
    for (const std::string& line : lines)
    {
        CProgramOptions o;
        LoadText(o, line + "\n[]=\n");
        const WString out = Path("out.ini");
        ASSERT_TRUE(o.SaveIniFile(out)) << line.substr(0, 60);
        CProgramOptions again;
        EXPECT_TRUE(again.LoadIniFile(out)) << line.substr(0, 60);
    }
}

TEST(SettingsRecords, SplitSearchStringFillsTheFilter)
{
    std::vector<CFileFilterInfo> named(1);
    named[0].m_strName = u"Docs";
    named[0].m_strMask = u"*.doc";
    const struct
    {
        WString text, rest, mask, name;
        size_t namedCount;
    } cases[] = {
        {u">docs:/word", u"word", u"*.doc", u"Docs", 1},
        {u">New one:/w", u"w", u"*", u"New one", 2},
        {u"*.txt", u"", u"*.txt", u"", 1},
        {u"*.c:/a:/b", u"a:/b", u"*.c", u"", 1},
        {u"", u"", u"*.keep", u"", 1},
    };
    for (const auto& c : cases)
    {
        std::vector<CFileFilterInfo> list = named;
        CFileFilterInfo filter;
        filter.m_strMask = u"*.keep";
        filter.m_strName = u"old";
        WString text = c.text;
        SplitSearchString(text, filter, list);
        EXPECT_EQ(text, c.rest) << WideToUtf8(c.text);
        EXPECT_EQ(filter.m_strMask, c.mask) << WideToUtf8(c.text);
        EXPECT_EQ(filter.m_strName, c.name) << WideToUtf8(c.text);
        EXPECT_EQ(list.size(), c.namedCount) << WideToUtf8(c.text);
    }
}

TEST(SettingsRecords, IndicesMustBeDecimalAndBelowTheEntryCount)
{
    const struct
    {
        WString text;
        size_t limit;
        bool ok;
    } cases[] = {
        {u"0", 1, true},
        {u"3", 4, true},
        {u"4", 4, false},
        {u"", 9, false},
        {u"-1", 9, false},
        {u"1x", 9, false},
        {u"99999999999", ~size_t(0), false},
    };
    for (const auto& c : cases)
    {
        size_t index = 0;
        EXPECT_EQ(ParseRecordIndex(c.text, c.limit, index), c.ok) << WideToUtf8(c.text);
    }
}
} // namespace

// A settings file somebody else could have written, or that is no settings
// file at all, is not read: the defaults hold, one log line says why, and
// nothing waits on it.
TEST_F(ProgramOptionsFile, ASettingsFileThatMayNotBeReadKeepsTheDefaults)
{
    const std::string planted = "AUTOSTART=TRUE\n[]=\n";
    // A folder anybody may write, and what another user writes there.
    TempTree shared;
    ::chmod(shared.Root().c_str(), 0755);
    shared.Folder("open", 0777);
    const std::string open = shared.Path("open");
    auto theirs = [&](const std::string& name)
    {
        return RunAsOtherUser(
                   [&]
                   {
                       const std::string path = open + "/" + name;
                       const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
                       const bool written =
                           fd >= 0 &&
                           ::write(fd, planted.data(), planted.size()) == ssize_t(planted.size());
                       return fd >= 0 && ::close(fd) == 0 && written ? 0 : 1;
                   }) == 0;
    };
    struct Case
    {
        const char* what;
        std::function<WString()> make; // the file to read
        const char* reason;            // null: read
        bool needsRoot;
    };
    const Case cases[] = {
        {"the user's own",
         [&]
         {
             WriteText(Path("own.ini"), planted);
             fs::permissions(WideToUtf8(Path("own.ini")),
                             fs::perms::owner_read | fs::perms::owner_write);
             return Path("own.ini");
         },
         nullptr, false},
        {"writable by everybody",
         [&]
         {
             WriteText(Path("all.ini"), planted);
             fs::permissions(WideToUtf8(Path("all.ini")), fs::perms::all);
             return Path("all.ini");
         },
         "others may write it (mode 0777)", false},
        {"writable by the group",
         [&]
         {
             WriteText(Path("group.ini"), planted);
             fs::permissions(WideToUtf8(Path("group.ini")), fs::perms::owner_read |
                                                                fs::perms::owner_write |
                                                                fs::perms::group_write);
             return Path("group.ini");
         },
         "others may write it (mode 0620)", false},
        {"a FIFO",
         [&]
         {
             ::mkfifo(WideToUtf8(Path("fifo.ini")).c_str(), 0600);
             return Path("fifo.ini");
         },
         "not a regular file", false},
        {"a folder",
         [&]
         {
             fs::create_directories(WideToUtf8(Path("folder.ini")));
             return Path("folder.ini");
         },
         "not a regular file", false},
        {"100 MB",
         [&]
         {
             WriteText(Path("big.ini"), planted);
             fs::resize_file(WideToUtf8(Path("big.ini")), uint64_t(100) << 20);
             return Path("big.ini");
         },
         "104857600 bytes, more than the 16 MiB a settings file may have", false},
        {"another user's",
         [&] { return theirs("theirs.ini") ? Utf8ToWide(open + "/theirs.ini") : WString(); },
         "owned by user id 65534", true},
        {"a link to another user's",
         [&]
         {
             if (!theirs("linked.ini"))
                 return WString();
             fs::create_symlink(open + "/linked.ini", WideToUtf8(Path("link.ini")));
             return Path("link.ini");
         },
         "owned by user id 65534", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && !CanActAsOtherUser())
            continue;
        const WString path = c.make();
        ASSERT_FALSE(path.empty());
        LogCollector log;
        CProgramOptions o;
        EXPECT_EQ(o.LoadIniFile(path), c.reason == nullptr);
        EXPECT_EQ(o.m_bAutoStart != 0, c.reason == nullptr);
        if (!c.reason)
        {
            EXPECT_TRUE(log.lines.empty()) << ::testing::PrintToString(log.lines);
            continue;
        }
        const std::string line = "Settings file " + WideToUtf8(path) + " not read (" + c.reason +
                                 "): the defaults are used";
        EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), line), 1)
            << ::testing::PrintToString(log.lines);
    }
}
