// The settings file's key table: every key in the order the file is written,
// with its text form and what a load does when the key is missing or empty
// (keeps the default, resets it, replaces or appends to a list, merges into a
// map). Loading looks the keys up in their sorted order so that every lookup
// continues from the reader's cursor.
#include "app/core/ProgramOptions.h"

#include "app/core/SettingsRecords.h"
#include "base/FileQueries.h"
#include "base/FtpUrl.h"
#include "base/StdioFileEx.h"
#include "base/Strings.h"
#include "jobs/model/ReportColumn.h"
#include "platform/ProtectData.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <type_traits>

namespace
{
using Writer = std::function<void(CProgramOptions&, CSettingsFileWriter&)>;
using FieldReader = std::function<void(CProgramOptions&, CSettingsFileReader&)>;

// The closures receive the options object as an argument instead of holding one, so the one static
// table serves any CProgramOptions instance. A row is never changed once GetKeyTable has built it.
struct KeyEntry
{
    // GetLookupOrder sorts by this field and nothing else here reads it. The closures carry their
    // own copy of the key, so both must name the same one, or the lookup happens at the wrong
    // place in the sorted order.
    WString key; // the key, or the prefix of a family
    Writer write;
    FieldReader read;
};

// Makes a getter that returns a reference, so the same getter serves a writer that reads the
// member and a reader that assigns to it. Without the "-> auto&" the lambda would return a copy
// and loads would be lost. The argument may be a path such as m_pIndexParamsInfo->m_vecFolders;
// the pointer in it is followed at each call, so it must be set before a load or a save.
#define MEMBER(m)                                                                                  \
    [](CProgramOptions & o) -> auto&                                                               \
    {                                                                                              \
        return o.m;                                                                                \
    }

// A missing or empty line turns the option off, whatever ApplyDefaults had set. With keeps the
// default stands instead, which suits an option that is on unless the file says otherwise.
template <class Get> KeyEntry Flag(const WChar* key, Get get, bool keeps = false)
{
    // The closures capture the key pointer, not its characters, and live as long as the static
    // table. The key must therefore be a string literal, as it is for every row; the same holds
    // for the other helpers that take a WChar pointer.
    return {key,
            [=](CProgramOptions& o, CSettingsFileWriter& w)
            { w.Write(key, SettingsFlagText(get(o))); },
            [=](CProgramOptions& o, CSettingsFileReader& r)
            {
                // An absent key and a key without text both arrive as an empty string, so the
                // readers treat the two cases alike.
                const WString value = r.FindValue(key, false);
                if (!value.empty())
                    get(o) = ReadSettingsFlag(value) ? 1 : 0;
                else if (!keeps)
                    get(o) = 0;
            }};
}

// The value goes through uint32_t when written, so a signed member holding -1 would be stored as
// 4294967295. A missing or empty line leaves the member as ApplyDefaults set it.
template <class Get> KeyEntry U32(const WChar* key, Get get)
{
    return {key,
            [=](CProgramOptions& o, CSettingsFileWriter& w)
            { w.Write(key, UIntToStr(uint32_t(get(o)))); },
            [=](CProgramOptions& o, CSettingsFileReader& r)
            {
                const WString value = r.FindValue(key, false);
                // The getter yields a reference type, so the reference is removed first to name
                // the member's own type; the parsed number is then converted to that type, which
                // may be narrower or an enumeration.
                if (!value.empty())
                    get(o) = std::remove_reference_t<decltype(get(o))>(StrToUInt(value));
            }};
}

// With resets the assignment runs even without a value, so the member takes what StrToUInt64 makes
// of empty text and loses its default. Without it a missing or empty line changes nothing.
template <class Get> KeyEntry U64(const WChar* key, Get get, bool resets = false)
{
    return {key,
            [=](CProgramOptions& o, CSettingsFileWriter& w) { w.Write(key, UInt64ToStr(get(o))); },
            [=](CProgramOptions& o, CSettingsFileReader& r)
            {
                const WString value = r.FindValue(key, false);
                if (!value.empty() || resets)
                    get(o) = StrToUInt64(value);
            }};
}

// The writer stores the text even when it is empty. With resets an emptied text therefore comes
// back empty after a save and a load; without it the empty line counts as missing and the default
// returns. Choose resets where empty is a meaningful setting.
template <class Get> KeyEntry Text(const WChar* key, Get get, bool resets = false)
{
    return {key, [=](CProgramOptions& o, CSettingsFileWriter& w) { w.Write(key, get(o)); },
            [=](CProgramOptions& o, CSettingsFileReader& r)
            {
                WString value = r.FindValue(key, false);
                if (!value.empty() || resets)
                    get(o) = std::move(value);
            }};
}

// A text stored sealed for the current user; a missing or empty line keeps
// the default.
template <class Get, class GetRead> KeyEntry Sealed(const WChar* key, Get get, GetRead getRead)
{
    // The second getter reaches a companion member that both directions share: UnsealText gets it
    // on load and SealText gets it on save. Each sealed text needs a companion of its own, as the
    // user name and the password have.
    return {key, [=](CProgramOptions& o, CSettingsFileWriter& w)
            { SealText(w, key, get(o), getRead(o)); },
            [=](CProgramOptions& o, CSettingsFileReader& r)
            {
                // This is still the sealed form, so it is never assigned to the member directly;
                // UnsealText is given the member to fill.
                const WString letters = r.FindValue(key, false);
                if (!letters.empty())
                    UnsealText(key, letters, get(o), getRead(o));
            }};
}

// Writes every item of a list under the key.
template <class Get> Writer WriteItems(const WChar* key, Get get)
{
    // Each item becomes a line of its own with the same key, in list order. An empty list writes
    // no line at all, which the matching readers see as a missing key.
    return [=](CProgramOptions& o, CSettingsFileWriter& w)
    {
        for (const WString& item : get(o))
            w.Write(key, item);
    };
}

// With replaces the first values found push out the defaults; otherwise they are added behind
// them. For a default of a, b and a file holding c, the result is c with replaces and a, b, c
// without.
template <class Get> KeyEntry List(const WChar* key, Get get, bool replaces)
{
    return {key, WriteItems(key, get),
            [=](CProgramOptions& o, CSettingsFileReader& r)
            {
                std::vector<WString> values = ReadSettingValues(r, key);
                auto& list = get(o);
                // The list is cleared only when the file holds at least one value, so a file
                // without the key keeps the default list.
                if (replaces && !values.empty())
                    list.clear();
                list.insert(list.end(), values.begin(), values.end());
            }};
}

// A map entry per line: key,"value"; read back split at quotes and commas.
template <class Get> KeyEntry MapEntries(const WChar* key, Get get)
{
    // The map is not cleared before a load: entries from the file are added to the defaults, and
    // an entry with the same name overwrites the default. When a name occurs twice in the file,
    // the later line wins.
    return {key,
            [=](CProgramOptions& o, CSettingsFileWriter& w)
            {
                for (const auto& [name, value] : get(o))
                    w.Write(key, name + u",\"" + value + u"\"");
            },
            [=](CProgramOptions& o, CSettingsFileReader& r)
            {
                for (const WString& line : ReadSettingValues(r, key))
                {
                    // pos carries the place reached by the first token into the second call, so
                    // the name must be taken before the value. For the line txt,"plain" the tokens
                    // are txt and plain. A comma or quote inside either part would split it, so
                    // names and values must not hold them.
                    size_t pos = 0;
                    WString name = GetNextToken(line, pos, u",\"");
                    WString value = GetNextToken(line, pos, u",\"");
                    // A line that yields no name is skipped, so the map never gains an entry with
                    // an empty name from the file.
                    if (!name.empty())
                        get(o)[std::move(name)] = std::move(value);
                }
            }};
}

// One line: every entry followed by ",".
template <class Get> KeyEntry FolderLine(const WChar* key, Get get)
{
    // The folders a and b are written as "a,b,". An empty list still writes its key, with an empty
    // value, unlike the lists that go through WriteItems.
    return {key,
            [=](CProgramOptions& o, CSettingsFileWriter& w)
            {
                WString line;
                for (const WString& item : get(o))
                    line += item + u",";
                w.Write(key, line);
            },
            [=](CProgramOptions& o, CSettingsFileReader& r)
            {
                // Each line replaces the whole list, so if the key occurs more than once the last
                // line read decides.
                for (const WString& line : ReadSettingValues(r, key))
                {
                    std::vector<WString> items;
                    // The item is a copy because TrimBlanks changes it in place.
                    for (WString item : SplitSettingFields(line))
                    {
                        TrimBlanks(item);
                        // The first blank field ends the list, which also takes care of the comma
                        // after the last entry. Fields behind a blank one are ignored: "a, ,b"
                        // gives only a.
                        if (item.empty())
                            break;
                        items.push_back(std::move(item));
                    }
                    get(o) = std::move(items);
                }
            }};
}

// A history: most recent first, duplicates dropped, at most ten.
template <class Get> KeyEntry History(const WChar* key, Get get, bool ignoreCase)
{
    // The file order is the order of age, so the first of two equal entries is the more recent one
    // and is the one kept. Without any line the member keeps what it had.
    return {key, WriteItems(key, get),
            [=](CProgramOptions& o, CSettingsFileReader& r)
            {
                const std::vector<WString> values = ReadSettingValues(r, key);
                if (values.empty())
                    return;
                std::vector<WString> history;
                for (const WString& value : values)
                {
                    // With ignoreCase the spelling met first stays: the lines A, b, a give A, b.
                    // Without it all three are kept.
                    const bool seen = std::any_of(
                        history.begin(), history.end(),
                        [&](const WString& entry)
                        { return ignoreCase ? CompareNoCase(entry, value) == 0 : entry == value; });
                    // Once ten entries are held the remaining values are passed over, and these
                    // are the oldest ones.
                    if (!seen && history.size() < 10)
                        history.push_back(value);
                }
                get(o) = std::move(history);
            }};
}

// For keys that the other helpers don't cover: families of keys, members behind accessors and
// values that need a check. The closures name the key themselves, so it has to be repeated here
// exactly.
KeyEntry Custom(const WChar* key, Writer write, FieldReader read)
{
    return {key, std::move(write), std::move(read)};
}

// The line holds thirteen numbers, each followed by a comma, and then the face name, so the face
// is field 13 when counted from zero. Only fields present in the line are changed; a missing or
// empty line leaves the whole font as it was.
KeyEntry Font(const WChar* key, LOGFONTW ProgramSettings::*member)
{
    return {key,
            [=](CProgramOptions& o, CSettingsFileWriter& w)
            {
                const LOGFONTW& f = o.*member;
                // This order is the file format. The two pointer arrays in the reader follow it,
                // so a field moved here must move there too, and files already saved would then be
                // read wrongly. The array type widens the BYTE fields so that they are written as
                // numbers.
                const int32_t numbers[] = {f.lfHeight,        f.lfWidth,         f.lfEscapement,
                                           f.lfOrientation,   f.lfWeight,        f.lfItalic,
                                           f.lfUnderline,     f.lfStrikeOut,     f.lfCharSet,
                                           f.lfOutPrecision,  f.lfClipPrecision, f.lfQuality,
                                           f.lfPitchAndFamily};
                WString text;
                for (const int32_t number : numbers)
                    text += IntToStr(number) + u",";
                w.Write(key, text + f.lfFaceName);
            },
            [=](CProgramOptions& o, CSettingsFileReader& r)
            {
                const WString value = r.FindValue(key, false);
                if (value.empty())
                    return;
                const std::vector<WString> fields = SplitSettingFields(value);
                LOGFONTW& f = o.*member;
                // The first five fields of LOGFONTW are LONG and the next eight are BYTE. They
                // need two arrays, because a pointer of the wrong width would overwrite
                // neighbouring fields.
                LONG* longs[] = {&f.lfHeight, &f.lfWidth, &f.lfEscapement, &f.lfOrientation,
                                 &f.lfWeight};
                BYTE* bytes[] = {&f.lfItalic,  &f.lfUnderline,     &f.lfStrikeOut,
                                 &f.lfCharSet, &f.lfOutPrecision,  &f.lfClipPrecision,
                                 &f.lfQuality, &f.lfPitchAndFamily};
                // The bound of 13 stops the loop before the face name and keeps the index inside
                // the arrays. The last number, i = 12, goes to bytes[7], which is
                // lfPitchAndFamily.
                for (size_t i = 0; i < fields.size() && i < 13; ++i)
                {
                    // For the byte fields only the low eight bits survive the cast below, so 256
                    // would be stored as 0.
                    const int32_t number = StrToInt(fields[i]);
                    if (i < 5)
                        *longs[i] = number;
                    else
                        *bytes[i - 5] = BYTE(number);
                }
                // A line with just the numbers, or fewer, leaves the face name untouched.
                if (fields.size() > 13)
                {
                    // The face is cut so the field always ends with a zero.
                    const WString& face = fields[13];
                    // One place is held back for the terminator: with the usual LF_FACESIZE of 32
                    // at most 31 characters are copied.
                    const size_t length = std::min(face.size(), LF_FACESIZE - 1);
                    // The clearing has to come before the copy. copy_n writes no terminator, and a
                    // shorter name would otherwise be followed by the tail of the former one.
                    std::fill(std::begin(f.lfFaceName), std::end(f.lfFaceName), u'\0');
                    std::copy_n(face.begin(), length, f.lfFaceName);
                }
            }};
}

// cx and cy take the place of numbers in the line that are zero or negative. They are not the
// defaults for a missing line, which leaves the member as it was.
KeyEntry Pair(const WChar* key, ComboSize ProgramSettings::*member, int32_t cx, int32_t cy)
{
    return {key,
            [=](CProgramOptions& o, CSettingsFileWriter& w)
            {
                const ComboSize& size = o.*member;
                w.Write(key, UIntToStr(uint32_t(size.cx)) + u", " + UIntToStr(uint32_t(size.cy)));
            },
            [=](CProgramOptions& o, CSettingsFileReader& r)
            {
                const WString value = r.FindValue(key, false);
                if (value.empty())
                    return;
                size_t pos = 0;
                // The first call moves pos past the first number, so the order of these two
                // statements decides which number is which. Blank and comma both separate, which
                // matches the ", " that the writer puts between them.
                const int32_t first = StrToInt(GetNextToken(value, pos, u" ,"));
                const int32_t second = StrToInt(GetNextToken(value, pos, u" ,"));
                // Each number is checked on its own. With 400 and 100 as cx and cy, the line "0,
                // 250" gives 400 and 250.
                o.*member = {first <= 0 ? cx : first, second <= 0 ? cy : second};
            }};
}

// The window placement is one line of ten numbers: flags, show command, two points and the normal
// rectangle. A shorter line changes only the leading fields and leaves the rest at their former
// values.
KeyEntry Placement()
{
    constexpr const WChar* key = u"MAINFRAME_PLACE";
    return {key,
            [=](CProgramOptions& o, CSettingsFileWriter& w)
            {
                const WINDOWPLACEMENT& p = o.m_mainFramePlacement;
                // The rectangle is stored as left, right, top, bottom, which is not the order of
                // the fields in RECT. The reader's pointer array uses the same order; changing
                // only one of them would swap edges.
                const int32_t numbers[] = {int32_t(p.flags),        int32_t(p.showCmd),
                                           p.ptMinPosition.x,       p.ptMinPosition.y,
                                           p.ptMaxPosition.x,       p.ptMaxPosition.y,
                                           p.rcNormalPosition.left, p.rcNormalPosition.right,
                                           p.rcNormalPosition.top,  p.rcNormalPosition.bottom};
                WString text;
                // The comma goes in front of every number but the first, so this line ends without
                // one, unlike the font line.
                for (const int32_t number : numbers)
                    text += (text.empty() ? u"" : u",") + IntToStr(number);
                w.Write(key, text);
            },
            [=](CProgramOptions& o, CSettingsFileReader& r)
            {
                const WString value = r.FindValue(key, false);
                if (value.empty())
                    return;
                WINDOWPLACEMENT& p = o.m_mainFramePlacement;
                const std::vector<WString> fields = SplitSettingFields(value);
                // flags and showCmd are UINT, not LONG, so they have no pointer here. The null
                // entries keep the other indexes equal to the field numbers, and the loop handles
                // 0 and 1 by themselves before it would reach them.
                LONG* numbers[] = {nullptr,
                                   nullptr,
                                   &p.ptMinPosition.x,
                                   &p.ptMinPosition.y,
                                   &p.ptMaxPosition.x,
                                   &p.ptMaxPosition.y,
                                   &p.rcNormalPosition.left,
                                   &p.rcNormalPosition.right,
                                   &p.rcNormalPosition.top,
                                   &p.rcNormalPosition.bottom};
                // Fields beyond the tenth are ignored, which also keeps the index inside the
                // pointer array.
                for (size_t i = 0; i < fields.size() && i < 10; ++i)
                {
                    const int32_t number = StrToInt(fields[i]);
                    if (i == 0)
                        p.flags = UINT(number);
                    else if (i == 1)
                        p.showCmd = UINT(number);
                    else
                        *numbers[i] = number;
                }
            }};
}

// "FTPS_LIST": addresses only, never the login.
KeyEntry FtpList()
{
    // The list is written one address per line, and a load replaces it only when the file has at
    // least one such line.
    constexpr const WChar* key = u"FTPS_LIST";
    return {
        key,
        [=](CProgramOptions& o, CSettingsFileWriter& w)
        {
            for (const FtpAddress& ftp : o.m_vecFtps)
            {
                // The address is taken apart and rebuilt with an empty user and password, because
                // the stored address text may itself carry a login. An address that SplitUrl can't
                // take apart is not written, so its raw text never reaches the file.
                WString scheme, user, password, host, port, path;
                bool active = false;
                if (SplitUrl(ftp.m_strAddress, scheme, user, password, host, port, path, active))
                    w.Write(key, BuildUrl(scheme, u"", u"", host, port, path, false));
            }
        },
        [=](CProgramOptions& o, CSettingsFileReader& r)
        {
            const std::vector<WString> values = ReadSettingValues(r, key);
            if (values.empty())
                return;
            o.m_vecFtps.clear();
            for (const WString& value : values)
            {
                FtpAddress ftp;
                WString scheme, host, port, path;
                // A login or transfer mode found in the line goes straight into the fields of the
                // new entry, while m_strAddress receives the line whole, as it was read.
                if (SplitUrl(value, scheme, ftp.m_strUser, ftp.m_strPassword, host, port, path,
                             ftp.m_bActiveMode))
                    ftp.m_strAddress = value;
                o.m_vecFtps.push_back(std::move(ftp));
            }
        }};
}

// Compares without regard to case. The VIEW_MODE reader uses it to decide between the text in the
// file and Report.
bool IsViewMode(const WString& mode)
{
    for (const WChar* known : {u"Icon", u"SmallIcon", u"List", u"Report"})
        if (CompareNoCase(mode, known) == 0)
            return true;
    return false;
}

// Gives the text stored under PROJECT: the full path, or only the part behind the last slash when
// m_bProjectNameOnly is set. "/data/jobs/a.prj" then becomes "a.prj". LoadIniFile hands the same
// flag to ResolveProjectPath to get a path again.
WString ProjectFileText(const CProgramOptions& o)
{
    if (!o.m_bProjectNameOnly)
        return o.m_strProject;
    const size_t slash = o.m_strProject.rfind(u'/');
    // A project without a slash is already a bare name and is returned whole. The npos test must
    // come first, since slash + 1 would wrap to 0 only by accident of its value.
    return slash == WString::npos ? o.m_strProject : o.m_strProject.substr(slash + 1);
}

// Fills the introduction text from the file named in the settings. The path is stored only after
// the file was opened and read, so with a missing or unreadable file m_strIntroMessage keeps its
// former value.
void ReadIntroduction(CProgramOptions& o, const WString& path)
{
    // Cleared before the checks, so a file that can't be read leaves an empty text and not the
    // previous one.
    o.m_strIntroText.clear();
    CStdioFileEx file;
    if (!PathExists(path) || !file.Open(path, CStdioFile::modeRead | CStdioFile::typeText))
        return;
    // Each line gets a line break behind it, the last one included.
    for (WString line; file.ReadString(line);)
        o.m_strIntroText += line + u"\n";
    file.Close();
    o.m_strIntroMessage = path;
}

// The order of the push_back calls is the order of the lines in a saved file. It has no bearing on
// loading, which uses the sorted view from GetLookupOrder, so a new key can be placed wherever it
// reads best.
std::vector<KeyEntry> BuildKeyTable()
{
    std::vector<KeyEntry> t;
    // The writer for prefixes that are still read but no longer written by a save.
    auto none = [](CProgramOptions&, CSettingsFileWriter&) {};

    // General.
    t.push_back(Custom(
        u"PROJECT",
        [](CProgramOptions& o, CSettingsFileWriter& w) { w.Write(u"PROJECT", ProjectFileText(o)); },
        [](CProgramOptions& o, CSettingsFileReader& r)
        {
            // This may be a bare file name from ProjectFileText. It is stored as it stands, and
            // LoadIniFile resolves it once all keys are read.
            WString value = r.FindValue(u"PROJECT", false);
            if (!value.empty())
                o.m_strProject = std::move(value);
        }));
    t.push_back(Flag(u"AUTOSTART", MEMBER(m_bAutoStart)));
    t.push_back(Flag(u"MINIMIZEINTRAY", MEMBER(m_bMinimizeInTray)));
    // Goes through the accessors and not through a member getter. The reader has no test for an
    // empty value, so SetMemoryCache is called even when the line is missing, with what
    // StrToUInt64 makes of empty text.
    t.push_back(Custom(
        u"MEMORYCACHE",
        [](CProgramOptions& o, CSettingsFileWriter& w)
        { w.Write(u"MEMORYCACHE", UInt64ToStr(o.GetMemoryCache())); },
        [](CProgramOptions& o, CSettingsFileReader& r)
        { o.SetMemoryCache(StrToUInt64(r.FindValue(u"MEMORYCACHE", false))); }));
    // Reset when missing: an empty shortcut is a setting of its own and must not bring back the
    // default.
    t.push_back(Text(u"WINSHORTCUT", MEMBER(m_strWinShortcut), true));
    t.push_back(Flag(u"USEHELLO", MEMBER(m_bUseHello)));
    t.push_back(U64(u"DISPLAYSIZE_INFO", MEMBER(m_nDisplaySizeInfo), true));
    t.push_back(Custom(
        u"INTROMESSAGE",
        [](CProgramOptions& o, CSettingsFileWriter& w)
        { w.Write(u"INTROMESSAGE", o.m_strIntroMessage); },
        [](CProgramOptions& o, CSettingsFileReader& r)
        {
            // The settings file holds only the path of the introduction; the text is read anew
            // from that file at each load.
            const WString value = r.FindValue(u"INTROMESSAGE", false);
            if (!value.empty())
                ReadIntroduction(o, value);
        }));
    t.push_back(Text(u"TEMPORARY_FOLDER", MEMBER(m_strTemporaryFolder)));
    t.push_back(Text(u"INTERFACE_LANGUAGE", MEMBER(m_strInterfaceLanguage)));
    t.push_back(Text(u"DATE_FORMATE", MEMBER(m_strDateFormat)));
    // The last argument is false, so these lines are added to the default list, while the two mask
    // lists below replace theirs.
    t.push_back(List(u"INTERFACE_TRANSLATION", MEMBER(m_vecInterfaceTranslation), false));
    t.push_back(List(u"FILE_MASKS", MEMBER(m_vecFileMasks), true));
    t.push_back(List(u"FILE_SELECT_MASKS", MEMBER(m_vecFileSelectMasks), true));
    t.push_back(U32(u"READ_THREADS", MEMBER(m_nReadThreads)));

    // Tools and lists.
    t.push_back(Custom(
        u"VEC_FILTERS_",
        [](CProgramOptions& o, CSettingsFileWriter& w)
        {
            // The number is part of the key, counted from zero: three filters are written under
            // VEC_FILTERS_0, VEC_FILTERS_1 and VEC_FILTERS_2.
            for (size_t n = 0; n < o.m_vecFilters.size(); ++n)
                WriteFilterRecord(w, u"VEC_FILTERS_" + UInt64ToStr(n), o.m_vecFilters[n]);
        },
        [](CProgramOptions& o, CSettingsFileReader& r) { ReadNamedFilters(r, o.m_vecFilters); }));
    t.push_back(Text(u"EDIT_PROGRAM_PATH", MEMBER(m_strEditProgramPath)));
    t.push_back(Text(u"CONSOLE_PROGRAM_PATH", MEMBER(m_strConsoleProgramPath)));
    t.push_back(Text(u"DIFF_PROGRAM_PATH", MEMBER(m_strDiffProgramPath)));
    t.push_back(Custom(
        u"EXTERNAL_COMMAND",
        [](CProgramOptions& o, CSettingsFileWriter& w)
        { WriteExternalCommands(w, o.m_vecExternalCommands); },
        [](CProgramOptions& o, CSettingsFileReader& r)
        { ReadExternalCommands(r, o.m_vecExternalCommands); }));
    t.push_back(Pair(u"SIZE_COMBO_PROJ", &ProgramSettings::m_sizeComboProj, 400, 100));
    t.push_back(Pair(u"SIZE_COMBO_FIND", &ProgramSettings::m_sizeComboFind, 280, 100));
    // Several prefixes feed the same document list on load, but only one of them is written.
    // Documents found under another prefix therefore move to DOCUMENTS2LOAD_ with the next save,
    // and no document is written twice.
    for (const WString& prefix : GetDocumentKeyPrefixes())
    {
        const bool writes = prefix == u"DOCUMENTS2LOAD_";
        // The reader captures the prefix by value, since the loop's reference is gone by the time
        // a load calls it.
        t.push_back({prefix,
                     writes ? Writer([](CProgramOptions& o, CSettingsFileWriter& w)
                                     { WriteDocuments(w, o.m_vecDocuments2Load, o.m_mapColumns); })
                            : Writer(none),
                     [prefix](CProgramOptions& o, CSettingsFileReader& r) {
                         ReadDocumentFamily(r, prefix, o.m_vecDocuments2Load, o.m_mapColumns,
                                            o.m_mapColId2StrId);
                     }});
    }
    t.push_back(List(u"CREATE_FOLDER_LIST", MEMBER(m_vecCreateFolderList), true));
    t.push_back(List(u"CREATE_FILE_LIST", MEMBER(m_vecCreateFileList), true));
    t.push_back(List(u"HOT_PATHS_LIST", MEMBER(m_vecHotPaths), true));
    t.push_back(FtpList());

    // Appearance.
    t.push_back(Flag(u"SHOW_TOTAL_PROGRESS", MEMBER(m_bShowTotalProgress)));
    t.push_back(Flag(u"SHOW_FLAT_TOOLBAR", MEMBER(m_bShowFlatToolbar)));
    t.push_back(Flag(u"SHOW_GRIPPER", MEMBER(m_bShowGripper)));
    t.push_back(U32(u"PAINT_THEME", MEMBER(m_nPaintTheme)));
    t.push_back(U32(u"DOCKING_PANE_PAINT_THEME", MEMBER(m_nDockingPanePaintTheme)));
    t.push_back(Text(u"PAINT_THEME_RESOURCE_PATH", MEMBER(m_strPaintThemeResourcePath)));
    t.push_back(Text(u"PAINT_THEME_INI_FILE_NAME", MEMBER(m_strPaintThemeIniFileName)));
    t.push_back(U32(u"COLOR_ITEM_INFO_BACKGROUND", MEMBER(m_colorItemInfoBackground)));
    t.push_back(U32(u"COLOR_COMPRESSED_FILES", MEMBER(m_colorCompressedFiles)));
    t.push_back(U32(u"COLOR_SPARSE_FILES", MEMBER(m_colorSparseFiles)));
    t.push_back(U32(u"COLOR_HIDDEN_FILES", MEMBER(m_colorHiddenFiles)));
    t.push_back(U32(u"COLOR_LIST_ITEM_SELECTED", MEMBER(m_colorListItemSelected)));
    t.push_back(U32(u"COLOR_LIST_ITEM_SELECTED_RECT", MEMBER(m_colorListItemSelectedRect)));
    t.push_back(U32(u"COLOR_LIST_ITEM_IN_FOCUS", MEMBER(m_colorListItemInFocus)));
    t.push_back(U32(u"COLOR_CONSOLE_BACKGROUND_COLOR", MEMBER(m_colorConsoleBackground)));
    t.push_back(U32(u"COLOR_VIEW_BACK_ENABLED", MEMBER(m_colorViewBackEnabled)));
    t.push_back(U32(u"COLOR_VIEW_TEXT_ENABLED", MEMBER(m_colorViewTextEnabled)));
    t.push_back(U32(u"COLOR_VIEW_BACK_HILITE_ENABLED", MEMBER(m_colorViewBackHiliteEnabled)));
    t.push_back(U32(u"COLOR_VIEW_TEXT_HILITE_ENABLED", MEMBER(m_colorViewTextHiliteEnabled)));
    t.push_back(U32(u"COLOR_VIEW_RECT_CURR_LINE_HILITE", MEMBER(m_colorViewRectCurrLineHilite)));
    t.push_back(U32(u"COLOR_VIEW_CURR_LINE_HILITE", MEMBER(m_colorViewCurrLineHilite)));
    // The one flag that keeps its default when the line is missing or empty; the other flags are
    // switched off then.
    t.push_back(Flag(u"COLOR_VIEW_HILITE_CURR_LINE", MEMBER(m_bViewHiliteCurrLine), true));
    t.push_back(
        U32(u"COLOR_VIEW_MULTI_SYMBOLS_DISPLAY_MODE", MEMBER(m_nViewMultiSymbolsDisplayMode)));
    t.push_back(Flag(u"VIEWER_SHOW_LINE_NUMBER", MEMBER(m_bViewerShowLineNumber)));
    t.push_back(Flag(u"VIEWER_LINE_WRAP", MEMBER(m_bViewerLineWrap)));
    t.push_back(Font(u"VIEWER_FONT", &ProgramSettings::m_viewerFont));
    t.push_back(Flag(u"VIEW_PANEL_SHOW_LINE_NUMBER", MEMBER(m_bViewPanelShowLineNumber)));
    t.push_back(Flag(u"VIEW_PANEL_LINE_WRAP", MEMBER(m_bViewPanelLineWrap)));
    t.push_back(Flag(u"VIEW_HEX_SHOW_ADDRESS", MEMBER(m_bViewHexShowAddress)));
    t.push_back(Flag(u"VIEW_HEX_SHOW_HEX", MEMBER(m_bViewHexShowHex)));
    t.push_back(Flag(u"VIEW_HEX_SHOW_ASCII", MEMBER(m_bViewHexShowAscii)));
    t.push_back(Font(u"VIEW_PANEL_FONT", &ProgramSettings::m_viewPanelFont));
    t.push_back(U32(u"FIND_FILE_DLG_STYLE", MEMBER(m_nFindFileDlgStyle)));
    t.push_back(Text(u"TABLE_DELIMITERS", MEMBER(m_strTableDelimiters)));

    // E-mail. The login is only ever written sealed.
    t.push_back(Text(u"EMAILS_CONFIG_ADDRESS", MEMBER(m_strEmailsConfigAddress)));
    t.push_back(Text(u"EMAILS_CONFIG_HOST", MEMBER(m_strEmailsConfigHost)));
    t.push_back(Text(u"EMAILS_CONFIG_NAME", MEMBER(m_strEmailsConfigName)));
    t.push_back(U32(u"EMAILS_CONFIG_PORT", MEMBER(m_nEmailsConfigPort)));
    t.push_back(
        U32(u"EMAILS_CONFIG_AUTHENTICATIONMETHOD", MEMBER(m_nEmailsConfigAuthenticationMethod)));
    // The user name and the password each have their own companion member, so the outcome of
    // reading one is not mixed with the other.
    t.push_back(Sealed(u"EMAILS_CONFIG_USERNAME", MEMBER(m_strEmailsConfigUserName),
                       MEMBER(m_emailsConfigUserNameRead)));
    t.push_back(Sealed(u"EMAILS_CONFIG_PASSWORD", MEMBER(m_strEmailsConfigPassword),
                       MEMBER(m_emailsConfigPasswordRead)));
    t.push_back(Flag(u"EMAILS_CONFIG_AUTODIAL", MEMBER(m_bEmailsConfigAutoDial)));
    t.push_back(Text(u"EMAILS_CONFIG_BOUNDIP", MEMBER(m_strEmailsConfigBoundIp)));
    t.push_back(Text(u"EMAILS_CONFIG_ENCODINGFRIENDLY", MEMBER(m_strEmailsConfigEncodingFriendly)));
    t.push_back(Text(u"EMAILS_CONFIG_ENCODINGCHARSET", MEMBER(m_strEmailsConfigEncodingCharset)));
    t.push_back(Flag(u"EMAILS_CONFIG_MIME", MEMBER(m_bEmailsConfigMime)));
    t.push_back(Flag(u"EMAILS_CONFIG_HTML", MEMBER(m_bEmailsConfigHtml)));
    t.push_back(U32(u"EMAILS_CONFIG_PRIORITY", MEMBER(m_nEmailsConfigPriority)));
    t.push_back(U32(u"EMAILS_CONFIG_CONNECTIONTYPE", MEMBER(m_nEmailsConfigConnectionType)));
    t.push_back(Flag(u"EMAILS_CONFIG_DSN", MEMBER(m_bEmailsConfigDsn)));
    t.push_back(Flag(u"EMAILS_CONFIG_DSNSUCCESS", MEMBER(m_bEmailsConfigDsnSuccess)));
    t.push_back(Flag(u"EMAILS_CONFIG_DSNFAILURE", MEMBER(m_bEmailsConfigDsnFailure)));
    t.push_back(Flag(u"EMAILS_CONFIG_DSNDELAY", MEMBER(m_bEmailsConfigDsnDelay)));
    t.push_back(Flag(u"EMAILS_CONFIG_DSNHEADERS", MEMBER(m_bEmailsConfigDsnHeaders)));
    t.push_back(Flag(u"EMAILS_CONFIG_MDN", MEMBER(m_bEmailsConfigMdn)));
    t.push_back(Flag(u"EMAILS_CONFIG_DNS_LOOKUP", MEMBER(m_bEmailsConfigDnsLookup)));
    t.push_back(Flag(u"EMAILS_CONFIG_ALLOW_UNENCRYPTED_LOGON",
                     MEMBER(m_bEmailsConfigAllowUnencryptedLogon)));

    // Search.
    t.push_back(List(u"LANG", MEMBER(m_vecLang), false));
    // Added to the default list, like LANG above, and not a replacement for it.
    t.push_back(List(u"IFILTERS", MEMBER(m_vecIFilters), false));
    t.push_back(U32(u"VALUE_MAX_FOR_TREE_REPORT", MEMBER(m_nValueMaxForTreeReport)));
    t.push_back(Flag(u"USE_TREE_REPORT", MEMBER(m_bUseTreeReport)));
    t.push_back(Flag(u"SEARCH_ADD_FILENAME_TO_SEARCH", MEMBER(m_bSearchAddFileNameToSearch)));
    t.push_back(Flag(u"SEARCH_PHRASE_SEARCH", MEMBER(m_bSearchPhraseSearch)));
    t.push_back(Flag(u"SEARCH_USE_COMMON_EXT_FILTER", MEMBER(m_bSearchUseCommonExtFilter)));
    t.push_back(U64(u"SEARCH_VALUE_FOR_MOD_TIME", MEMBER(m_nSearchValueForModTime)));
    t.push_back(U64(u"SEARCH_VALUE_FOR_CREATE_TIME", MEMBER(m_nSearchValueForCreateTime)));
    t.push_back(U64(u"SEARCH_VALUE_FOR_ACCESS_TIME", MEMBER(m_nSearchValueForAccessTime)));
    t.push_back(U64(u"SEARCH_SIMILAR_LENGTH", MEMBER(m_nSearchSimilarLength)));
    t.push_back(U64(u"SEARCH_SIMILAR_PERCENT", MEMBER(m_nSearchSimilarPercent)));
    // Uses the accessors of the options object; SetSearchEncoding is called only when the file
    // names an encoding, so a missing line keeps the default.
    t.push_back(Custom(
        u"SEARCH_ENCODING",
        [](CProgramOptions& o, CSettingsFileWriter& w)
        { w.Write(u"SEARCH_ENCODING", o.GetSearchEncoding()); },
        [](CProgramOptions& o, CSettingsFileReader& r)
        {
            const WString value = r.FindValue(u"SEARCH_ENCODING", false);
            if (!value.empty())
                o.SetSearchEncoding(value);
        }));
    t.push_back(Custom(
        u"SEARCH_FILTER",
        [](CProgramOptions& o, CSettingsFileWriter& w)
        { WriteFilterRecord(w, u"SEARCH_FILTER", o.m_searchFilter); },
        [](CProgramOptions& o, CSettingsFileReader& r)
        { ReadFilterRecord(r, u"SEARCH_FILTER", o.m_searchFilter); }));
    t.push_back(MapEntries(u"SEARCH_EXT_FILTER", MEMBER(m_mapSearchExtFilter)));
    t.push_back(MapEntries(u"VIEWER_EXT_FILTER", MEMBER(m_mapViewerExtFilter)));
    t.push_back(Text(u"SEARCH_STRING", MEMBER(m_strSearchString)));
    t.push_back(Flag(u"SEARCH_IN_RESULS", MEMBER(m_bSearchInResults)));
    t.push_back(Text(u"SEARCH_STRING_CONTENT_FILTER", MEMBER(m_strSearchStringContentFilter)));
    t.push_back(Text(u"SEARCH_STRING_FILE_NAME", MEMBER(m_strSearchStringFileName)));
    t.push_back(Flag(u"SEARCH_COLLECT_MD5SUM", MEMBER(m_bSearchCollectMD5Sum)));
    t.push_back(Flag(u"SEARCH_COLLECT_CRC32", MEMBER(m_bSearchCollectCRC32)));
    t.push_back(Flag(u"SEARCH_COLLECT_TIMESIZE", MEMBER(m_bSearchCollectTimeSize)));
    t.push_back(Custom(
        u"SEARCH_HISTORY",
        [](CProgramOptions& o, CSettingsFileWriter& w)
        {
            // Only the map's keys are written. The lines come out in the map's own order, so the
            // file tells nothing about when a text was searched.
            for (const auto& [text, unused] : o.m_mapSearchHistory)
                w.Write(u"SEARCH_HISTORY", text);
        },
        [](CProgramOptions& o, CSettingsFileReader& r)
        {
            // The subscript alone inserts the text with a default value and leaves an entry that
            // already exists as it is. Loaded texts are thus merged into the map, and duplicates
            // in the file collapse into one.
            for (WString& value : ReadSettingValues(r, u"SEARCH_HISTORY"))
                o.m_mapSearchHistory[std::move(value)];
        }));
    t.push_back(Custom(
        u"PROJ_HISTORY",
        [](CProgramOptions& o, CSettingsFileWriter& w)
        {
            for (const WString& project : o.GetProjectHistory())
                w.Write(u"PROJ_HISTORY", project);
        },
        [](CProgramOptions& o, CSettingsFileReader& r)
        {
            // The lines are gathered in a local list first, because the member may only be
            // replaced through ResetProjectHistoryTo, which takes the lock and strips passwords.
            std::vector<WString> history;
            // Borrows the reader of History for its order, its limit of ten and its dropping of
            // duplicates without regard to case. The getter ignores its argument and returns the
            // local list by reference, so this entry must not outlive the call; its writer is not
            // used.
            auto collect = History(
                u"PROJ_HISTORY", [&](CProgramOptions&) -> std::vector<WString>& { return history; },
                true);
            collect.read(o, r);
            // Without any line in the file the present history stays.
            if (!history.empty())
                o.ResetProjectHistoryTo(std::move(history));
        }));
    // Compared with case, unlike the project history, so two masks that differ only in case are
    // both kept.
    t.push_back(History(u"MASK_HISTORY", MEMBER(m_vecMaskHistory), false));

    // Job parameters.
    t.push_back(Text(u"INDEX_TYPE", MEMBER(m_pIndexParamsInfo->m_strIndexType)));
    t.push_back(FolderLine(u"INDEX_VEC_FOLDERS", MEMBER(m_pIndexParamsInfo->m_vecFolders)));
    t.push_back(FolderLine(u"INDEX_VEC_OBJECTS", MEMBER(m_pIndexParamsInfo->m_vecObjects)));
    t.push_back(Text(u"INDEX_ENCODING", MEMBER(m_pIndexParamsInfo->m_strEncoding)));
    t.push_back(Flag(u"INDEX_ADD_FILE_NAME_TO", MEMBER(m_pIndexParamsInfo->m_bAddFileNameTo)));
    t.push_back(Flag(u"INDEX_ADD_POSSIBILITY_SEARCH_PHRASE",
                     MEMBER(m_pIndexParamsInfo->m_bAddPhraseSearch)));
    t.push_back(
        Text(u"INDEX_USE_PRIORITY_FIELDS", MEMBER(m_pIndexParamsInfo->m_strPriorityFields)));
    t.push_back(U32(u"INDEX_MEMORY_USE", MEMBER(m_pIndexParamsInfo->m_nMemoryUse)));
    t.push_back(Text(u"INDEX_RESULT_FILE_NAME", MEMBER(m_pIndexParamsInfo->m_strResultFileName)));
    t.push_back(Text(u"INDEX_TEMP_FILE_NAME", MEMBER(m_pIndexParamsInfo->m_strTempFileName)));
    t.push_back(Text(u"INDEX_SAVE_INDEX_FOLDER", MEMBER(m_pIndexParamsInfo->m_strSaveIndexFolder)));
    t.push_back(Custom(
        u"INDEX_FILTER",
        [](CProgramOptions& o, CSettingsFileWriter& w)
        { WriteFilterRecord(w, u"INDEX_FILTER", o.m_pIndexParamsInfo->m_fileFilter); },
        [](CProgramOptions& o, CSettingsFileReader& r)
        { ReadFilterRecord(r, u"INDEX_FILTER", o.m_pIndexParamsInfo->m_fileFilter); }));
    // LoadIniFile overwrites this map with the one from SEARCH_EXT_FILTER when the common filter
    // is switched on, and does the same for CLASS_EXT_FILTER.
    t.push_back(MapEntries(u"INDEX_EXT_FILTER", MEMBER(m_pIndexParamsInfo->m_mapExtFilter)));
    t.push_back(Flag(u"INDEX_COLLECT_MD5SUM", MEMBER(m_pIndexParamsInfo->m_bCollectMD5Sum)));
    t.push_back(Flag(u"INDEX_COLLECT_CRC32", MEMBER(m_pIndexParamsInfo->m_bCollectCRC32)));
    t.push_back(Flag(u"INDEX_COLLECT_TIMESIZE", MEMBER(m_pIndexParamsInfo->m_bCollectTimeSize)));
    t.push_back(Text(u"CLASS_TYPE", MEMBER(m_pClassificatorParamsInfo->m_strClassType)));
    t.push_back(FolderLine(u"CLASS_VEC_FOLDERS", MEMBER(m_pClassificatorParamsInfo->m_vecFolders)));
    t.push_back(FolderLine(u"CLASS_VEC_OBJECTS", MEMBER(m_pClassificatorParamsInfo->m_vecObjects)));
    t.push_back(Text(u"CLASS_ENCODING", MEMBER(m_pClassificatorParamsInfo->m_strEncoding)));
    t.push_back(
        Flag(u"CLASS_ADD_FILE_NAME_TO", MEMBER(m_pClassificatorParamsInfo->m_bAddFileNameTo)));
    t.push_back(U32(u"CLASS_MEMORY_USE", MEMBER(m_pClassificatorParamsInfo->m_nMemoryUse)));
    t.push_back(
        Text(u"CLASS_RESULT_FILE_NAME", MEMBER(m_pClassificatorParamsInfo->m_strResultFileName)));
    t.push_back(
        Text(u"CLASS_TEMP_FILE_NAME", MEMBER(m_pClassificatorParamsInfo->m_strTempFileName)));
    t.push_back(
        Text(u"CLASS_SAVE_INDEX_FOLDER", MEMBER(m_pClassificatorParamsInfo->m_strSaveIndexFolder)));
    t.push_back(Custom(
        u"CLASS_FILTER",
        [](CProgramOptions& o, CSettingsFileWriter& w)
        { WriteFilterRecord(w, u"CLASS_FILTER", o.m_pClassificatorParamsInfo->m_fileFilter); },
        [](CProgramOptions& o, CSettingsFileReader& r)
        { ReadFilterRecord(r, u"CLASS_FILTER", o.m_pClassificatorParamsInfo->m_fileFilter); }));
    t.push_back(
        MapEntries(u"CLASS_EXT_FILTER", MEMBER(m_pClassificatorParamsInfo->m_mapExtFilter)));

    // Layout and pictures.
    t.push_back(Custom(
        u"COLUMN_",
        [](CProgramOptions& o, CSettingsFileWriter& w) { WriteColumnSet(w, u"", o.m_mapColumns); },
        [](CProgramOptions& o, CSettingsFileReader& r) { ReadColumnSet(r, u"", o.m_mapColumns); }));
    // The helpers get only the part in front of COLUMN_, which is empty for the main set above.
    // The row itself needs the full prefix so that it sorts to where the family stands.
    t.push_back(Custom(
        u"FINDFILEDLG_COLUMN_",
        [](CProgramOptions& o, CSettingsFileWriter& w)
        { WriteColumnSet(w, u"FINDFILEDLG_", o.m_mapFindDlgColumns); },
        [](CProgramOptions& o, CSettingsFileReader& r)
        { ReadColumnSet(r, u"FINDFILEDLG_", o.m_mapFindDlgColumns); }));
    t.push_back(Placement());
    t.push_back(Flag(u"SHOW_FILTERBAR", MEMBER(m_bShowFilterBar)));
    t.push_back(Custom(
        u"VIEW_MODE",
        [](CProgramOptions& o, CSettingsFileWriter& w) { w.Write(u"VIEW_MODE", o.m_strViewMode); },
        [](CProgramOptions& o, CSettingsFileReader& r)
        {
            const WString value = r.FindValue(u"VIEW_MODE", false);
            // A known mode is stored in the spelling of the file, so code that uses it has to
            // compare without case. Unknown text becomes Report, while a missing line keeps the
            // default.
            if (!value.empty())
                o.m_strViewMode = IsViewMode(value) ? value : u"Report";
        }));
    t.push_back(U32(u"THUMB_SIZE", MEMBER(m_nThumbSize)));
    t.push_back(U64(u"CACHE_MAX_SIZE", MEMBER(m_nCacheMaxSize)));
    t.push_back(U64(u"SLIDE_SHOW_DELAY_IN_MILLISEC", MEMBER(m_nSlideShowDelayInMillisec)));
    t.push_back(U64(u"PICTURES_VIEW_CACHE_SIZE", MEMBER(m_nPicturesViewCacheSize)));
    t.push_back(U64(u"PICTURES_VIEW_CACHE_TAIL_SIZE", MEMBER(m_nPicturesViewCacheTailSize)));
    t.push_back(Custom(
        u"VIEWER_VIEW_POS",
        [](CProgramOptions& o, CSettingsFileWriter& w)
        { WriteViewerPositions(w, o.m_mapViewerPositions); },
        [](CProgramOptions& o, CSettingsFileReader& r)
        { ReadViewerPositions(r, o.m_mapViewerPositions); }));
    t.push_back(Custom(
        u"TABLE_COLUMNS_WITH",
        [](CProgramOptions& o, CSettingsFileWriter& w)
        { WriteTableWidths(w, o.m_mapTableColumnsWidth); },
        [](CProgramOptions& o, CSettingsFileReader& r)
        { ReadTableWidths(r, o.m_mapTableColumnsWidth); }));
    t.push_back(Custom(
        u"USAGEANALYTICS_",
        [](CProgramOptions& o, CSettingsFileWriter& w)
        {
            // The map's keys are complete setting keys, prefix included, and are written
            // unchanged. A key without the prefix would be written but not found again by the
            // reader.
            for (const auto& [key, value] : o.m_mapUsageAnalytics)
                w.Write(key, value);
        },
        [](CProgramOptions& o, CSettingsFileReader& r)
        {
            WString key, value;
            // The bound is asked once for each key found, after the search has succeeded, and ends
            // the loop when Take returns false.
            SettingsRecordBound bound(r, u"USAGEANALYTICS_");
            // first is true for the opening search only; the later calls continue from the key
            // found before.
            for (bool first = true;
                 r.FindNextByPrefix(u"USAGEANALYTICS_", key, value, first) && bound.Take();
                 first = false)
            {
                // The old entries go only when the first key has been found and accepted, so a
                // file without this family leaves the map alone.
                if (first)
                    o.m_mapUsageAnalytics.clear();
                o.m_mapUsageAnalytics[key] = value;
            }
        }));
    return t;
}

// Built on the first call and shared from then on; the language makes the initialisation of a
// local static happen once even with several threads. The vector must stay unchanged afterwards,
// because GetLookupOrder keeps pointers to its elements.
const std::vector<KeyEntry>& GetKeyTable()
{
    static const std::vector<KeyEntry> table = BuildKeyTable();
    return table;
}

// The table in the order of the loader's lookups.
const std::vector<const KeyEntry*>& GetLookupOrder()
{
    static const std::vector<const KeyEntry*> order = []
    {
        // Pointers avoid copying the closures and leave the table itself in writing order.
        std::vector<const KeyEntry*> entries;
        for (const KeyEntry& entry : GetKeyTable())
            entries.push_back(&entry);
        // The sort must use the same comparison as the reader's own order for the lookups to run
        // forward through the file. Being stable, it leaves rows whose keys compare equal in table
        // order.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const KeyEntry* a, const KeyEntry* b)
                         { return CompareSettingsKeys(a->key, b->key) < 0; });
        return entries;
    }();
    return order;
}
} // namespace

// Takes the list by value so that it can be edited and then moved into place. It locks m_lock
// itself, so a caller must not already hold that lock.
void CProgramOptions::ResetProjectHistoryTo(std::vector<WString> history)
{
    // The passwords are removed before the lock is taken; the lock then covers just the move, and
    // other threads never see an entry with its password.
    for (WString& entry : history)
        entry = StripUrlPassword(entry);
    std::lock_guard lock(m_lock);
    m_vecProjHistory = std::move(history);
}

// Replaces the settings with defaults overlaid by the file. Returns false when the file can't be
// loaded, and the settings then stay at their defaults, not at their former values.
bool CProgramOptions::LoadIniFile(const WString& path)
{
    // Must run before the readers, since most of them leave a member alone when its line is
    // missing and rely on the default being there.
    ApplyDefaults();
    // Has to exist before the readers run, as the sealed texts are opened while the table is
    // walked.
    const CSealKeyFolderScope sealing(path);
    CSettingsFileReader reader;
    if (!reader.Load(path, m_mapComments))
        return false;
    // Walks the sorted view, not the table, so the reader can go on from where the last lookup
    // ended.
    for (const KeyEntry* entry : GetLookupOrder())
        entry->read(*this, reader);
    reader.Clear();

    // Runs after all keys are read, so that values from the file are limited too and not only the
    // defaults.
    ApplyClamps();
    // These maps are derived from the column maps and not from the file alone, so they are
    // refreshed once the columns are final.
    ReportColumn::UpdateColId2StrIdMap(m_mapColumns, m_mapColId2StrId);
    ReportColumn::UpdateColId2StrIdMap(m_mapFindDlgColumns, m_mapFindDlgColId2StrId);
    // The two vectors of a document run in parallel, one id map for each column map. The loop
    // stops at the shorter one, so a difference in length can't lead past the end of either.
    for (DocumentToLoad& doc2Load : m_vecDocuments2Load)
        for (size_t i = 0;
             i < doc2Load.m_vecMapColumns.size() && i < doc2Load.m_vecMapColId2StrId.size(); ++i)
            ReportColumn::UpdateColId2StrIdMap(doc2Load.m_vecMapColumns[i],
                                               doc2Load.m_vecMapColId2StrId[i]);
    // Done after the reading, because the lines INDEX_EXT_FILTER and CLASS_EXT_FILTER would
    // otherwise fill these maps again. Both jobs then get their own copy of the search map.
    if (m_bSearchUseCommonExtFilter)
    {
        m_pIndexParamsInfo->m_mapExtFilter = m_mapSearchExtFilter;
        m_pClassificatorParamsInfo->m_mapExtFilter = m_mapSearchExtFilter;
    }
    // The current project stands first in the history.
    ResolveProjectPath(m_strProject, m_bProjectNameOnly);
    // Taken only now: the PROJ_HISTORY reader ran ResetProjectHistoryTo, which locks for itself.
    // From here to the return the history is changed as one step for other threads.
    std::lock_guard lock(m_lock);
    // Removing the project before inserting it keeps it from appearing twice. With the history A,
    // B, C and the current project b, the result is b, A, C.
    std::erase_if(m_vecProjHistory,
                  [&](const WString& entry) { return CompareNoCase(entry, m_strProject) == 0; });
    m_vecProjHistory.insert(m_vecProjHistory.begin(), m_strProject);
    // The insertion can make eleven entries out of ten; the one cut off is the last, which is the
    // oldest.
    if (m_vecProjHistory.size() > 10)
        m_vecProjHistory.resize(10);
    return true;
}

// Collects the lines of every row in table order and stores them in one go. Returns whether the
// file was saved; after a failure errno holds the reason.
bool CProgramOptions::SaveIniFile(const WString& path)
{
    bool saved = false;
    int error = 0;
    {
        // Opened before the rows are written, since the sealed texts are made during that loop.
        // The block around it ends the scope, and with it the cleanup, before errno is set again.
        const CSealKeyFolderScope sealing(path);
        // A key made for this save goes again when the save fails: nothing
        // sealed with it was stored.
        ProtectKeysMade keys;
        // Gets the comment map that LoadIniFile filled, so that comments read from the file are
        // available to the save.
        CSettingsFileWriter writer(m_mapComments);
        // The writer is told the path only in Save, so this loop does not touch the settings file.
        for (const KeyEntry& entry : GetKeyTable())
            entry.write(*this, writer);
        saved = writer.Save(path);
        // Must follow Save directly: Forget and the destructors at the end of the block may make
        // calls that change errno.
        error = errno;
        if (!saved)
            keys.Forget();
    }
    // The reason of a failure outlives the cleanup, for the caller to say.
    errno = error;
    return saved;
}
