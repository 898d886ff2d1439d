/*
 * Turns filters, external commands, window layouts, column sets, viewer positions and table widths
 * into keyed text entries of the settings file and back. Writers join a family prefix, a record
 * index and a field suffix into a key; most readers walk the entries under a prefix, take the
 * index out of the key, grow the target vector to fit and set one field. Indices from the file
 * pass through a SettingsRecordBound before a vector is resized. Window panels are saved as
 * differences from the load defaults and the main column set, so the main columns must be final
 * before window entries are read.
 */
#include "app/core/SettingsRecords.h"

#include "app/core/ResultColumns.h"
#include "base/DateTimeParse.h"
#include "base/LogManager.h"
#include "base/Strings.h"
#include "jobs/model/ReportColumn.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace
{
// Must describe the same day-first layout that DateText prints, since ParseFilterField reads that
// text back with it.
constexpr WChar kDateFormat[] = u"%d/%m/%Y %H:%M:%S";
// Stands in for a date that is not set or cannot be converted, so that the date's key is still
// written.
constexpr WChar kInvalidDate[] = u"Invalid DateTime";

// An offset of -1 is written as its unsigned 64-bit form.
WString OffsetText(int64_t offset)
{
    // The offset -1 goes out as 18446744073709551615; readers get it back with
    // int64_t(StrToUInt64(...)).
    return UInt64ToStr(uint64_t(offset));
}

// Reads every entry under the prefix, in key order.
template <class Handle>
void ForEachPrefixed(CSettingsFileReader& reader, WStringView prefix, Handle handle)
{
    // Both strings are reused for each entry, so a handler has to copy what it wants to keep. The
    // place in the walk is held by the reader: the first call restarts the search and later ones
    // continue it.
    WString key, value;
    for (bool fromStart = true; reader.FindNextByPrefix(prefix, key, value, fromStart);
         fromStart = false)
        handle(key, value);
}

// Filter record fields in their stored order.
enum class FilterField
{
    // The values double as indices into kFilterSuffixes, so the two lists must keep the same
    // order.
    Name,
    Include,
    Mask,
    SizeMin,
    SizeMax,
    DateFirst, // six dates follow
    // With DateFirst at 5 the dates take 5 to 10 and the flags start at 11, running to the end of
    // the suffix table.
    FlagFirst = DateFirst + 6,
};

// Indexed by FilterField. From FlagFirst on, the order here is also the order of m_flags:
// "_EXCLUDE_HIDDEN" is entry 13, so it is m_flags[13 - 11], which is m_flags[2].
const WChar* const kFilterSuffixes[] = {
    u"_FILTER_NAME",           u"_FILE_YES_FILTER_TYPE",  u"_FILE_MASK",
    u"_FILE_SIZE_MIN",         u"_FILE_SIZE_MAX",         u"_FILE_MOD_TIME_FROM",
    u"_FILE_MOD_TIME_TO",      u"_FILE_CREATE_TIME_FROM", u"_FILE_CREATE_TIME_TO",
    u"_FILE_ACCESS_TIME_FROM", u"_FILE_ACCESS_TIME_TO",   u"_EXCLUDE_READ_ONLY",
    u"_EXCLUDE_ARCHIVE",       u"_EXCLUDE_HIDDEN",        u"_EXCLUDE_SYSTEM",
    u"_EXCLUDE_COMPRESSED",    u"_EXCLUDE_ENCRYPTED",     u"_EXCLUDE_NOT_INDEXED",
    u"_EXCLUDE_FILES",         u"_EXCLUDE_FOLDERS",       u"_EXCLUDE_STREAMS",
};

// Numbers the six dates 0 to 5 as from/to pairs in suffix order. Date 3 is windows[1]->m_to, the
// end of the creation window, matching suffix 5 + 3, "_FILE_CREATE_TIME_TO".
const FilterDate& FilterDateAt(const CFileFilterInfo& filter, size_t i)
{
    const FilterDateWindow* windows[] = {&filter.m_lastWrite, &filter.m_creation,
                                         &filter.m_lastAccess};
    return i % 2 == 0 ? windows[i / 2]->m_from : windows[i / 2]->m_to;
}

FilterDate& FilterDateAt(CFileFilterInfo& filter, size_t i)
{
    // as_const selects the const overload; without it this function would call itself forever.
    // Casting const away is allowed because the filter came in as non-const.
    return const_cast<FilterDate&>(FilterDateAt(std::as_const(filter), i));
}

WString DateText(const FilterDate& date)
{
    SYSTEMTIME st{};
    if (!date.m_bValid || !date.ToSystemTime(st))
        return kInvalidDate;
    // Each SYSTEMTIME field is a 16-bit number of at most five digits, so six of them with five
    // separators fit well within 64 bytes.
    char text[64];
    std::snprintf(text, sizeof text, "%02u/%02u/%u %02u:%02u:%02u", unsigned(st.wDay),
                  unsigned(st.wMonth), unsigned(st.wYear), unsigned(st.wHour), unsigned(st.wMinute),
                  unsigned(st.wSecond));
    return AsciiToWide(text);
}

// The order is shared with the value array in WriteExternalCommands and the pointer arrays in
// ReadExternalCommands: four texts, then four flags. The reader looks for these names inside the
// key and takes the first hit, so a later name must not contain an earlier one.
const WChar* const kCommandFields[] = {
    u"TITLE",
    u"COMMAND",
    u"ARGUMENTS",
    u"INITIALDIR",
    u"EXECUTETHROUGHTVARKELBUILDINCONSOLE",
    u"EXECUTETHROUGHTSHELL",
    u"OPENSHELLWND",
    u"CLOSESHELLWND",
};

// The window families and what their indices name.
enum class DocKey
{
    // Keys of Selected, Split and TabsNextPart carry a window index alone. The others carry a
    // window index and then a panel or tab index, and ColumnSet adds a column key after that.
    ColumnSet,
    Folder,
    InfoHeight,
    InfoVisibility,
    InitOffset,
    Selected,
    Split,
    TabName,
    TabsNextPart,
    TabPath,
    TabPermanentName,
    ThumbSize,
    ViewMode,
};

// A key is a prefix followed by indices: "DOCUMENTS2LOAD_2_0" is the folder of panel 0 in window
// 2. Several prefixes end in "DOCUMENTS2LOAD_", which causes no mix-up because keys are compared
// from their start.
const std::pair<const WChar*, DocKey> kDocPrefixes[] = {
    {u"COLUMNSSET_DOCUMENTS2LOAD_", DocKey::ColumnSet},
    {u"DOCUMENTS2LOAD_", DocKey::Folder},
    {u"INFOWNDHEIGHT_DOCUMENTS2LOAD_", DocKey::InfoHeight},
    {u"INFOWNDVISIBILITY_DOCUMENTS2LOAD_", DocKey::InfoVisibility},
    {u"INIT_OFFSET_DOCUMENTS2LOAD_", DocKey::InitOffset},
    {u"SELECTED_DOCUMENTS2LOAD_", DocKey::Selected},
    {u"SPLIT_DOCUMENTS2LOAD_", DocKey::Split},
    {u"TABS_NAME_DOCUMENTS2LOAD_", DocKey::TabName},
    {u"TABS_NEXTPART_DOCUMENTS2LOAD_", DocKey::TabsNextPart},
    {u"TABS_PATH_DOCUMENTS2LOAD_", DocKey::TabPath},
    {u"TABS_PERMANENTNAME_DOCUMENTS2LOAD_", DocKey::TabPermanentName},
    {u"THUMB_SIZE_DOCUMENTS2LOAD_", DocKey::ThumbSize},
    {u"VIEW_MODE_DOCUMENTS2LOAD_", DocKey::ViewMode},
};

// Such a window is saved in a short form of folder, view mode and caret offset, without column or
// layout lines.
bool IsTextViewer(const DocumentToLoad& doc2Load)
{
    return doc2Load.m_vecFolders.size() == 1 && doc2Load.m_vecViewMode.size() == 1 &&
           CompareNoCase(doc2Load.m_vecViewMode[0], u"TextViewer") == 0;
}

// What a load gives a panel it adds.
constexpr int32_t kPanelInfoHeight = 50;
// WriteDocuments leaves out values equal to these three, so changing one also changes how files
// saved earlier load.
constexpr WChar kPanelViewMode[] = u"Report";
constexpr uint32_t kPanelThumbSize = 150;

// Grows the per-panel vectors until the given panel exists and leaves present entries alone, so
// families can be read in any order. Asking for panel 2 of an empty record creates panels 0, 1 and
// 2.
void EnsurePanel(DocumentToLoad& doc2Load, size_t panel, const ColumnMap& mainColumns,
                 const ColumnPositionMap& mainIds)
{
    VARKEL_ASSERT(doc2Load.m_vecMapColumns.size() == doc2Load.m_vecMapColId2StrId.size());
    const size_t count = panel + 1;
    while (doc2Load.m_vecFolders.size() < count)
        doc2Load.m_vecFolders.emplace_back();
    // New panels start as a copy of the main columns, which is why WriteDocuments saves only the
    // column lines that differ from them.
    while (doc2Load.m_vecMapColumns.size() < count)
        doc2Load.m_vecMapColumns.push_back(mainColumns);
    while (doc2Load.m_vecMapColId2StrId.size() < count)
        doc2Load.m_vecMapColId2StrId.push_back(mainIds);
    while (doc2Load.m_vecInfoWndHeight.size() < count)
        doc2Load.m_vecInfoWndHeight.push_back(kPanelInfoHeight);
    while (doc2Load.m_vecInfoWndVisibility.size() < count)
        doc2Load.m_vecInfoWndVisibility.emplace_back();
    while (doc2Load.m_vecViewMode.size() < count)
        doc2Load.m_vecViewMode.push_back(kPanelViewMode);
    while (doc2Load.m_vecThumbSize.size() < count)
        doc2Load.m_vecThumbSize.push_back(kPanelThumbSize);
}

// Fills gaps as EnsurePanel does. The three vectors grow together, and ReadDocumentFamily takes
// the size of m_vecTabPermanentName as the number of tabs present.
void EnsureTab(DocumentToLoad& doc2Load, size_t tab)
{
    const size_t count = tab + 1;
    while (doc2Load.m_vecTabPermanentName.size() < count)
        doc2Load.m_vecTabPermanentName.push_back(false);
    while (doc2Load.m_vecTabName.size() < count)
        doc2Load.m_vecTabName.emplace_back();
    while (doc2Load.m_vecTabPath.size() < count)
        doc2Load.m_vecTabPath.emplace_back();
}

// "1,0,1," for the shown information panes.
WString BitsText(const std::vector<bool>& bits)
{
    WString text;
    for (const bool bit : bits)
        text += bit ? u"1," : u"0,";
    return text;
}

std::vector<bool> ReadBits(const WString& value)
{
    std::vector<bool> bits;
    for (const WString& piece : SplitSettingFields(value))
    {
        // BitsText ends with a comma, so the split yields a last empty piece: "1,0," gives "1",
        // "0" and "". Stopping there keeps it from becoming an extra bit, and makes an empty value
        // an empty vector.
        if (piece.empty())
            break;
        bits.push_back(StrToInt(piece) != 0);
    }
    return bits;
}
} // namespace

WString SettingsFlagText(bool flag)
{
    return flag ? u"TRUE" : u"FALSE";
}

// Accepts TRUE in any letter case; all other text, the empty string included, is false.
bool ReadSettingsFlag(const WString& value)
{
    WString upper = value;
    MakeUpper(upper);
    return upper == u"TRUE";
}

// Remembers how many entries the file has as a second limit beside the record limit. Writers
// number records from 0 without gaps and give each at least one entry, so a file of 40 entries has
// no record 40.
SettingsRecordBound::SettingsRecordBound(const CSettingsFileReader& reader, WStringView family,
                                         size_t limit)
    : m_strFamily(family), m_nLimit(limit), m_nEntries(reader.GetCount())
{
}

void SettingsRecordBound::LogOnce()
{
    // The flag belongs to the object, so a family with thousands of surplus records adds one log
    // line per bound and not one per key.
    if (m_bLogged)
        return;
    m_bLogged = true;
    LogLine(u"Settings: more than " + UInt64ToStr(m_nLimit) + u" records of " + m_strFamily +
                u"; the rest are ignored",
            LOG_ERROR);
}

// Refuses silently when the text is not a number or reaches the entry count, and with a log line
// when it reaches the record limit. In the second case index has already been set, so callers may
// use it only after a true result.
bool SettingsRecordBound::ParseIndex(WStringView text, size_t& index)
{
    if (!ParseRecordIndex(text, m_nEntries, index))
        return false;
    if (index < m_nLimit)
        return true;
    LogOnce();
    return false;
}

bool SettingsRecordBound::Take(size_t count)
{
    // Written as a subtraction so that a huge count cannot wrap round as m_nTaken + count could. A
    // refused count takes nothing, so a smaller one may still fit later.
    if (count <= m_nLimit - m_nTaken)
    {
        m_nTaken += count;
        return true;
    }
    LogOnce();
    return false;
}

// Collects the values of a key that occurs repeatedly, up to the record limit.
std::vector<WString> ReadSettingValues(CSettingsFileReader& reader, WStringView key)
{
    SettingsRecordBound bound(reader, key);
    std::vector<WString> values;
    for (bool fromStart = true;; fromStart = false)
    {
        WString value = reader.FindValue(key, fromStart);
        // An empty result ends the list, so a repeated key must not be written with an empty
        // value. The value test comes first so that the end of the list does not use up a record.
        if (value.empty() || !bound.Take())
            return values;
        values.push_back(std::move(value));
    }
}

// Keeps empty fields and returns at least one: "a,,b" gives three fields, "1," gives "1" and "",
// and an empty value gives one empty field.
std::vector<WString> SplitSettingFields(const WString& value)
{
    std::vector<WString> fields;
    size_t start = 0;
    for (;;)
    {
        const size_t end = value.find(u',', start);
        fields.push_back(value.substr(start, end == WString::npos ? WString::npos : end - start));
        if (end == WString::npos)
            return fields;
        start = end + 1;
    }
}

// Takes plain decimal digits only, with no sign or space, and leaves index alone on failure.
// Leading zeros are accepted, so "007" is 7.
bool ParseRecordIndex(WStringView text, size_t limit, size_t& index)
{
    // Ten digits reach 9999999999 at most, which cannot overflow the 64-bit sum below.
    if (text.empty() || text.size() > 10)
        return false;
    uint64_t value = 0;
    for (const WChar c : text)
    {
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + uint64_t(c - u'0');
    }
    // The limit is exclusive. It is a size_t, so a value below it survives the cast in the next
    // step.
    if (value >= limit)
        return false;
    index = size_t(value);
    return true;
}

// Writes a line for every suffix, defaults included, so reading the record over an older filter
// replaces its earlier fields.
void WriteFilterRecord(CSettingsFileWriter& writer, const WString& prefix,
                       const CFileFilterInfo& filter)
{
    const CFileFilterInfo& f = filter;
    for (size_t i = 0; i < std::size(kFilterSuffixes); ++i)
    {
        WString value;
        // Both differences are unsigned and wrap to huge numbers for the fields before them. They
        // are used only in the default case, on the side where they are in range: i = 8 gives date
        // 3, i = 13 gives flag 2.
        const size_t date = i - size_t(FilterField::DateFirst);
        const size_t flag = i - size_t(FilterField::FlagFirst);
        switch (FilterField(i))
        {
        case FilterField::Name:
            value = f.m_strName;
            break;
        case FilterField::Include:
            value = SettingsFlagText(f.m_nInclude != 0);
            break;
        case FilterField::Mask:
            value = f.m_strMask;
            break;
        case FilterField::SizeMin:
            value = UInt64ToStr(f.m_nMinSize);
            break;
        case FilterField::SizeMax:
            value = UInt64ToStr(f.m_nMaxSize);
            break;
        default:
            value = i < size_t(FilterField::FlagFirst) ? DateText(FilterDateAt(f, date))
                                                       : SettingsFlagText(f.m_flags[flag] != 0);
        }
        writer.Write(prefix + kFilterSuffixes[i], value);
    }
}

// Sets the one field the suffix names. The result says whether the suffix is known, not whether
// the value could be read: a date that fails to parse still returns true.
bool ParseFilterField(WStringView suffix, const WString& value, CFileFilterInfo& filter)
{
    size_t i = 0;
    // An unknown suffix leaves i at the table size, which matches no case below and is turned away
    // before i is used as an index.
    while (i < std::size(kFilterSuffixes) && suffix != kFilterSuffixes[i])
        ++i;
    switch (FilterField(i))
    {
    case FilterField::Name:
        filter.m_strName = value;
        return true;
    case FilterField::Include:
        filter.m_nInclude = ReadSettingsFlag(value) ? 1 : 0;
        return true;
    case FilterField::Mask:
        filter.m_strMask = value;
        // PrepareMask has to follow a change of the mask; SplitSearchString keeps the same order.
        filter.PrepareMask();
        return true;
    case FilterField::SizeMin:
        filter.m_nMinSize = StrToUInt64(value);
        return true;
    case FilterField::SizeMax:
        filter.m_nMaxSize = StrToUInt64(value);
        return true;
    default:
        break;
    }
    if (i >= std::size(kFilterSuffixes))
        return false;
    if (i >= size_t(FilterField::FlagFirst))
    {
        filter.m_flags[i - size_t(FilterField::FlagFirst)] = ReadSettingsFlag(value) ? 1 : 0;
        return true;
    }
    SYSTEMTIME st{};
    FilterDate& date = FilterDateAt(filter, i - size_t(FilterField::DateFirst));
    // The three results differ in effect: unread text keeps the date already in the filter, an
    // invalid date clears it, and a valid one replaces it.
    switch (ParseDateTime(value, kDateFormat, st))
    {
    case DateTimeScan::Unread:
        break;
    case DateTimeScan::Invalid:
        date = FilterDate();
        break;
    case DateTimeScan::Valid:
        date = FilterDate::FromSystemTime(st);
        break;
    }
    return true;
}

// Replaces the list only if the file has entries for it; otherwise the filters passed in stay as
// they are.
void ReadNamedFilters(CSettingsFileReader& reader, std::vector<CFileFilterInfo>& filters)
{
    constexpr WStringView prefix = u"VEC_FILTERS_";
    SettingsRecordBound bound(reader, prefix);
    bool first = true;
    ForEachPrefixed(reader, prefix,
                    [&](const WString& key, const WString& value)
                    {
                        // Cleared on the first entry found, before its index is checked, so old
                        // and loaded filters are not mixed.
                        if (first)
                            filters.clear();
                        first = false;
                        const WStringView rest = WStringView(key).substr(prefix.size());
                        // For "VEC_FILTERS_12_FILE_MASK" the rest is "12_FILE_MASK": the digits
                        // before the first underscore give filter 12, and the suffix "_FILE_MASK"
                        // keeps its underscore because the table entries have one.
                        const size_t cut = rest.find(u'_');
                        size_t n = 0;
                        if (cut == WStringView::npos || !bound.ParseIndex(rest.substr(0, cut), n))
                            return;
                        // Indices may come with gaps or out of order. The vector only grows, and
                        // records that no entry names stay default-constructed.
                        if (filters.size() < n + 1)
                            filters.resize(n + 1);
                        ParseFilterField(rest.substr(cut), value, filters[n]);
                    });
}

// Reads a single filter without an index. Fields with no entry keep their values, and unknown
// suffixes are passed over.
void ReadFilterRecord(CSettingsFileReader& reader, const WString& prefix, CFileFilterInfo& filter)
{
    ForEachPrefixed(reader, prefix,
                    [&](const WString& key, const WString& value)
                    { ParseFilterField(WStringView(key).substr(prefix.size()), value, filter); });
}

// Splits typed text of the form mask:/text. "*.cpp:/main" leaves "main" in searchText and puts
// "*.cpp" in the filter; ">Sources:/main" picks the named filter "Sources" instead of a mask.
void SplitSearchString(WString& searchText, CFileFilterInfo& filter,
                       std::vector<CFileFilterInfo>& namedFilters)
{
    // Taken as a copy because filter is reset before the mask is put back. It is what remains in
    // use when the search text is empty.
    WString filterPart = filter.m_strMask;
    if (!searchText.empty())
    {
        // The first ":/" splits, so later ones stay part of the searched text. Without one, the
        // whole text is the filter part and searchText ends up empty.
        const size_t split = searchText.find(u":/");
        if (split != WString::npos)
        {
            filterPart = searchText.substr(0, split);
            searchText.erase(0, split + 2);
        }
        else
        {
            filterPart = std::move(searchText);
            // A moved-from string has no specified content, so it is emptied explicitly for the
            // caller.
            searchText.clear();
        }
    }
    if (filterPart.empty() || filterPart[0] != u'>')
    {
        filter.Reset();
        filter.m_strMask = filterPart;
        filter.PrepareMask();
        return;
    }
    const WString name = filterPart.substr(1);
    // Names match regardless of case, and the first match is copied whole, replacing all fields of
    // filter.
    for (const CFileFilterInfo& named : namedFilters)
        if (CompareNoCase(named.m_strName, name) == 0)
        {
            filter = named;
            return;
        }
    // An unknown name becomes a new filter that holds just the name. Adding it to the list lets
    // the next search with that name find it.
    filter.Reset();
    filter.m_strName = name;
    namedFilters.push_back(filter);
}

void WriteExternalCommands(CSettingsFileWriter& writer,
                           const std::vector<ExternalCommand>& commands)
{
    if (!commands.empty())
        writer.WriteComment(u"EXTERNAL_COMMAND");
    for (size_t n = 0; n < commands.size(); ++n)
    {
        const ExternalCommand& c = commands[n];
        const WString prefix = u"EXTERNAL_COMMAND_" + UInt64ToStr(n) + u"_";
        // Must stay in the order of kCommandFields, as the loop below pairs the two by position.
        const WString values[] = {c.m_strTitle,
                                  c.m_strCommand,
                                  c.m_strArguments,
                                  c.m_strStartFolder,
                                  SettingsFlagText(c.m_bRunInConsole),
                                  SettingsFlagText(c.m_bRunThroughShell),
                                  SettingsFlagText(c.m_bKeepShellWindow),
                                  SettingsFlagText(c.m_bCloseShellWindow)};
        for (size_t i = 0; i < std::size(kCommandFields); ++i)
            writer.WriteLine(prefix + kCommandFields[i], values[i]);
    }
}

void ReadExternalCommands(CSettingsFileReader& reader, std::vector<ExternalCommand>& commands)
{
    constexpr WStringView name = u"EXTERNAL_COMMAND_";
    SettingsRecordBound bound(reader, name);
    ForEachPrefixed(reader, u"EXTERNAL_COMMAND",
                    [&](const WString& key, const WString& value)
                    {
                        // The search prefix lacks the final underscore that name has, so the full
                        // name is checked before its length is cut from the key.
                        if (!key.starts_with(name))
                        {
                            VARKEL_ASSERT(0 == key.find(name));
                            return;
                        }
                        const WStringView rest = WStringView(key).substr(name.size());
                        const size_t cut = rest.find(u'_');
                        size_t n = 0;
                        if (cut == WStringView::npos || !bound.ParseIndex(rest.substr(0, cut), n))
                            return;
                        if (commands.size() < n + 1)
                            commands.resize(n + 1);
                        ExternalCommand& c = commands[n];
                        const WStringView field = rest.substr(cut);
                        // Together these arrays cover kCommandFields: entries 0 to 3 go to texts,
                        // 4 to 7 to flags. OPENSHELLWND is entry 6, so it sets flags[2],
                        // m_bKeepShellWindow.
                        WString* texts[] = {&c.m_strTitle, &c.m_strCommand, &c.m_strArguments,
                                            &c.m_strStartFolder};
                        uint8_t* flags[] = {&c.m_bRunInConsole, &c.m_bRunThroughShell,
                                            &c.m_bKeepShellWindow, &c.m_bCloseShellWindow};
                        for (size_t i = 0; i < std::size(kCommandFields); ++i)
                        {
                            if (field.find(kCommandFields[i]) == WStringView::npos)
                                continue;
                            if (i < 4)
                                *texts[i] = value;
                            else
                                *flags[i - 4] = CompareNoCase(value, u"true") == 0 ? 1 : 0;
                            return;
                        }
                    });
}

void WriteDocuments(CSettingsFileWriter& writer, const std::vector<DocumentToLoad>& documents,
                    const ColumnMap& mainColumns)
{
    // What a load gives each new panel and window (EnsurePanel, a new
    // record): values equal to these need no line.
    const DocumentToLoad fresh;
    // The main columns as text, built once, so each panel's lines can be compared with them row by
    // row.
    const std::vector<WString> mainLines = ColumnSetLines(mainColumns);
    for (size_t n = 0; n < documents.size(); ++n)
    {
        const DocumentToLoad& doc2Load = documents[n];
        const WString num = UInt64ToStr(n);
        const size_t nItems = doc2Load.m_vecFolders.size();
        VARKEL_ASSERT(nItems > 0);
        VARKEL_ASSERT(nItems == doc2Load.m_vecMapColumns.size());
        VARKEL_ASSERT(nItems == doc2Load.m_vecMapColId2StrId.size());
        VARKEL_ASSERT(nItems == doc2Load.m_vecInfoWndHeight.size());
        VARKEL_ASSERT(nItems == doc2Load.m_vecInfoWndVisibility.size());
        VARKEL_ASSERT(nItems == doc2Load.m_vecViewMode.size());
        VARKEL_ASSERT(nItems == doc2Load.m_vecThumbSize.size());
        VARKEL_ASSERT(doc2Load.m_vecInitialLeftSplit.size() > 0);
        // The view mode has to be written here because a new panel would load as kPanelViewMode.
        // Index 0 is valid in both vectors, as IsTextViewer requires exactly one folder and one
        // mode.
        if (IsTextViewer(doc2Load))
        {
            writer.Write(u"DOCUMENTS2LOAD_" + num + u"_0", doc2Load.m_vecFolders[0]);
            writer.Write(u"VIEW_MODE_DOCUMENTS2LOAD_" + num + u"_0", doc2Load.m_vecViewMode[0]);
            writer.Write(u"INIT_OFFSET_DOCUMENTS2LOAD_" + num + u"_0",
                         OffsetText(doc2Load.m_viewPosition.caretOffset));
        }
        else
        {
            // The shortest vector sets the count, so a record with uneven vectors loses its
            // surplus panels instead of being read past an end.
            const size_t panels = std::min(
                {nItems, doc2Load.m_vecMapColumns.size(), doc2Load.m_vecInfoWndHeight.size(),
                 doc2Load.m_vecInfoWndVisibility.size(), doc2Load.m_vecViewMode.size(),
                 doc2Load.m_vecThumbSize.size()});
            for (size_t i = 0; i < panels; ++i)
            {
                const WString at = num + u"_" + UInt64ToStr(i);
                // The folder line makes the panel; the rest only what differs.
                writer.Write(u"DOCUMENTS2LOAD_" + at, doc2Load.m_vecFolders[i]);
                if (doc2Load.m_vecInfoWndHeight[i] != kPanelInfoHeight)
                    writer.Write(u"INFOWNDHEIGHT_DOCUMENTS2LOAD_" + at,
                                 IntToStr(doc2Load.m_vecInfoWndHeight[i]));
                if (!doc2Load.m_vecInfoWndVisibility[i].empty())
                    writer.Write(u"INFOWNDVISIBILITY_DOCUMENTS2LOAD_" + at,
                                 BitsText(doc2Load.m_vecInfoWndVisibility[i]));
                if (doc2Load.m_vecViewMode[i] != kPanelViewMode)
                    writer.Write(u"VIEW_MODE_DOCUMENTS2LOAD_" + at, doc2Load.m_vecViewMode[i]);
                if (doc2Load.m_vecThumbSize[i] != kPanelThumbSize)
                    writer.Write(u"THUMB_SIZE_DOCUMENTS2LOAD_" + at,
                                 UIntToStr(doc2Load.m_vecThumbSize[i]));
                // A copy, because WriteColumnSet adds missing columns to the map it is given and
                // the documents are const here.
                ColumnMap columns = doc2Load.m_vecMapColumns[i];
                WriteColumnSet(writer, u"COLUMNSSET_DOCUMENTS2LOAD_" + at + u"_", columns,
                               &mainLines);
            }
        }
        if (!doc2Load.m_vecInitialLeftSplit.empty() &&
            doc2Load.m_vecInitialLeftSplit[0] != fresh.m_vecInitialLeftSplit[0])
        {
            char split[64];
            // The text has six digits after the point, so a split of one third comes back as
            // 0.333333.
            std::snprintf(split, sizeof split, "%lf", doc2Load.m_vecInitialLeftSplit[0]);
            writer.Write(u"SPLIT_DOCUMENTS2LOAD_" + num, AsciiToWide(split));
        }
        if (doc2Load.m_bSelected != fresh.m_bSelected)
            writer.Write(u"SELECTED_DOCUMENTS2LOAD_" + num, SettingsFlagText(doc2Load.m_bSelected));
        if (doc2Load.m_nTabsNextPart != fresh.m_nTabsNextPart)
            writer.Write(u"TABS_NEXTPART_DOCUMENTS2LOAD_" + num,
                         UIntToStr(doc2Load.m_nTabsNextPart));
        const size_t nTabs = doc2Load.m_vecTabPermanentName.size();
        VARKEL_ASSERT(nTabs == doc2Load.m_vecTabName.size());
        VARKEL_ASSERT(nTabs == doc2Load.m_vecTabPath.size());
        // Tabs are limited to the shortest vector like panels, but each is written in full,
        // default values included.
        const size_t tabs =
            std::min({nTabs, doc2Load.m_vecTabName.size(), doc2Load.m_vecTabPath.size()});
        for (size_t t = 0; t < tabs; ++t)
        {
            const WString at = num + u"_" + UInt64ToStr(t);
            writer.Write(u"TABS_PERMANENTNAME_DOCUMENTS2LOAD_" + at,
                         SettingsFlagText(doc2Load.m_vecTabPermanentName[t]));
            writer.Write(u"TABS_NAME_DOCUMENTS2LOAD_" + at, doc2Load.m_vecTabName[t]);
            writer.Write(u"TABS_PATH_DOCUMENTS2LOAD_" + at, doc2Load.m_vecTabPath[t]);
        }
    }
}

const std::vector<WString>& GetDocumentKeyPrefixes()
{
    // Built on the first call and kept for the life of the program, so callers may hold the
    // reference.
    static const std::vector<WString> prefixes = []
    {
        std::vector<WString> list;
        for (const auto& [prefix, kind] : kDocPrefixes)
            list.push_back(prefix);
        return list;
    }();
    return prefixes;
}

// Reads one key family into the shared window list. Each family creates the windows, panels or
// tabs it needs, so families can be read in any order into the same vector.
void ReadDocumentFamily(CSettingsFileReader& reader, const WString& prefix,
                        std::vector<DocumentToLoad>& documents, const ColumnMap& mainColumns,
                        const ColumnPositionMap& mainIds)
{
    // The prefix should be one from GetDocumentKeyPrefixes; another would be handled as the folder
    // family.
    DocKey kind = DocKey::Folder;
    for (const auto& [text, which] : kDocPrefixes)
        if (prefix == text)
            kind = which;
    // Three separate limits: windows in the list, panels within one window, and tabs, which are
    // checked by index here and by total through Take.
    SettingsRecordBound windows(reader, prefix);
    SettingsRecordBound panels(reader, prefix + u" panels", kMaxWindowPanels);
    SettingsRecordBound tabs(reader, prefix + u" tabs");
    ForEachPrefixed(
        reader, prefix,
        [&](const WString& key, const WString& value)
        {
            if (!key.starts_with(prefix))
            {
                VARKEL_ASSERT(0 == key.find(prefix));
                return;
            }
            const WStringView rest = WStringView(key).substr(prefix.size());
            const bool perWindow =
                kind == DocKey::Selected || kind == DocKey::Split || kind == DocKey::TabsNextPart;
            const bool perTab = kind == DocKey::TabName || kind == DocKey::TabPath ||
                                kind == DocKey::TabPermanentName;
            size_t n = 0, i = 0;
            WStringView columnPart;
            if (perWindow)
            {
                // The whole rest must be the index, so "3" is accepted and "3_0" is refused.
                if (!windows.ParseIndex(rest, n))
                    return;
            }
            else
            {
                const size_t cut = rest.find(u'_');
                if (cut == WStringView::npos || !windows.ParseIndex(rest.substr(0, cut), n))
                    return;
                WStringView second = rest.substr(cut + 1);
                if (kind == DocKey::ColumnSet)
                {
                    // For a rest of "1_0_COLUMN_X", second is "0_COLUMN_X": the part before its
                    // first underscore is panel 0, and everything after it, further underscores
                    // included, is the column key.
                    const size_t end = second.find(u'_');
                    if (end == WStringView::npos)
                        return;
                    columnPart = second.substr(end + 1);
                    second = second.substr(0, end);
                }
                if (!(perTab ? tabs : panels).ParseIndex(second, i))
                    return;
                // Tabs are counted over all windows of the family together.
                const size_t have =
                    n < documents.size() ? documents[n].m_vecTabPermanentName.size() : 0;
                // Charges only the tabs this entry would add. With 2 tabs present, index 4 takes 5
                // - 2 = 3; an entry for a tab that exists takes none.
                if (perTab && i >= have && !tabs.Take(i + 1 - have))
                    return;
            }
            // Nothing has been changed before this point, so a refused key leaves the list as it
            // was. The reference below is taken after the resize, which may move the records.
            if (documents.size() < n + 1)
                documents.resize(n + 1);
            DocumentToLoad& doc2Load = documents[n];
            if (perTab)
                EnsureTab(doc2Load, i);
            else if (!perWindow)
                EnsurePanel(doc2Load, i, mainColumns, mainIds);
            switch (kind)
            {
            case DocKey::ColumnSet:
                // The prefix passed on is the key without its column part, such as
                // "COLUMNSSET_DOCUMENTS2LOAD_1_0_", so that what remains is the bare column key.
                ParseColumnEntry(
                    key, value, WString(WStringView(key).substr(0, key.size() - columnPart.size())),
                    doc2Load.m_vecMapColumns[i]);
                break;
            case DocKey::Folder:
                doc2Load.m_vecFolders[i] = value;
                break;
            case DocKey::InfoHeight:
                doc2Load.m_vecInfoWndHeight[i] = StrToInt(value);
                break;
            case DocKey::InfoVisibility:
                doc2Load.m_vecInfoWndVisibility[i] = ReadBits(value);
                break;
            case DocKey::InitOffset:
                // Reverses OffsetText, so the largest unsigned value becomes -1 again. The
                // position belongs to the window; the panel index in the key only makes sure that
                // panel exists.
                doc2Load.m_viewPosition.caretOffset = int64_t(StrToUInt64(value));
                break;
            case DocKey::Selected:
                doc2Load.m_bSelected = ReadSettingsFlag(value);
                break;
            case DocKey::Split:
                // Relies on a new DocumentToLoad coming with at least one split, as WriteDocuments
                // does when it compares with a fresh record.
                doc2Load.m_vecInitialLeftSplit[0] = StrToDouble(value);
                break;
            case DocKey::TabName:
                doc2Load.m_vecTabName[i] = value;
                break;
            case DocKey::TabsNextPart:
                doc2Load.m_nTabsNextPart = StrToUInt(value);
                break;
            case DocKey::TabPath:
                doc2Load.m_vecTabPath[i] = value;
                break;
            case DocKey::TabPermanentName:
                doc2Load.m_vecTabPermanentName[i] = ReadSettingsFlag(value);
                break;
            case DocKey::ThumbSize:
                doc2Load.m_vecThumbSize[i] = StrToUInt(value);
                break;
            case DocKey::ViewMode:
                doc2Load.m_vecViewMode[i] = value;
                break;
            }
        });
}

namespace
{
// The value of a column's line; the table's default for a column the set
// lacks.
WString ColumnLine(const ColumnMap& columns, const ResultColumnDef* defs, size_t row)
{
    const auto it = columns.find(defs[row].id);
    const ColumnInfo c = it == columns.end() ? MakeDefaultColumn(row) : it->second;
    // The command is printed unsigned, so -1 appears as 4294967295, and ParseColumnEntry casts it
    // back. That function reads the first five of these six fields.
    return SettingsFlagText(c.m_bVisible != 0) + u"," + IntToStr(c.m_nWidth) + u"," +
           IntToStr(int32_t(c.m_nFormat)) + u"," + UIntToStr(uint32_t(c.m_nCommand)) + u"," +
           IntToStr(c.m_nPosition) + u"," + IntToStr(c.m_nPosition);
}
} // namespace

// Returns one line per row of the column table, in table order, so two sets can be compared by
// index.
std::vector<WString> ColumnSetLines(const ColumnMap& columns)
{
    size_t count = 0;
    const ResultColumnDef* defs = GetResultColumns(count);
    std::vector<WString> lines;
    for (size_t row = 0; row < count; ++row)
        lines.push_back(ColumnLine(columns, defs, row));
    return lines;
}

// Writes the set in table order. With sameAs null every column gets a line; otherwise only the
// rows whose text differs.
void WriteColumnSet(CSettingsFileWriter& writer, const WString& prefix, ColumnMap& columns,
                    const std::vector<WString>* sameAs)
{
    size_t count = 0;
    const ResultColumnDef* defs = GetResultColumns(count);
    for (size_t row = 0; row < count; ++row)
    {
        // Adds missing columns to the caller's map, so after the call it holds every column of the
        // table.
        if (columns.find(defs[row].id) == columns.end())
            columns.emplace(defs[row].id, MakeDefaultColumn(row));
        const WString value = ColumnLine(columns, defs, row);
        // A load copies the other set into this one before it reads these
        // lines: a line that would give the same is not needed.
        if (sameAs && row < sameAs->size() && value == (*sameAs)[row])
            continue;
        writer.Write(prefix + defs[row].key, value);
    }
}

// Applies one line to its column. Returns false, with the map unchanged, if the key lacks the
// prefix or names no column in the table.
bool ParseColumnEntry(const WString& key, const WString& value, const WString& prefix,
                      ColumnMap& columns)
{
    if (!key.starts_with(prefix))
        return false;
    const WStringView columnKey = WStringView(key).substr(prefix.size());
    size_t count = 0;
    const ResultColumnDef* defs = GetResultColumns(count);
    size_t row = 0;
    while (row < count && columnKey != defs[row].key)
        ++row;
    if (row == count)
        return false;
    auto it = columns.find(defs[row].id);
    // A column new to the map starts from its defaults, so fields left empty in the line still
    // have a sensible value.
    if (it == columns.end())
        it = columns.emplace(defs[row].id, MakeDefaultColumn(row)).first;
    ColumnInfo& c = it->second;
    WString upper = value;
    MakeUpper(upper);
    size_t pos = 0;
    WString fields[5];
    for (WString& field : fields)
        field = GetNextToken(upper, pos, u",");
    // Anything but FALSE shows the column, an empty field included. The other fields work
    // differently: when empty, they leave the current value alone.
    c.m_bVisible = fields[0] == u"FALSE" ? 0 : 1;
    if (!fields[1].empty())
        c.m_nWidth = StrToInt(fields[1]);
    if (!fields[2].empty())
        c.m_nFormat = uint32_t(StrToInt(fields[2]));
    if (!fields[3].empty())
        c.m_nCommand = int32_t(StrToUInt(fields[3]));
    // The default position is set as well, so the loaded place also becomes the column's default.
    if (!fields[4].empty())
        c.m_nPosition = c.m_nDefaultPosition = StrToInt(fields[4]);
    return true;
}

void ReadColumnSet(CSettingsFileReader& reader, const WString& prefix, ColumnMap& columns)
{
    // The search is narrowed to "COLUMN_" keys, but the handler gets the shorter prefix because
    // the keys in the column table include that part. Columns without an entry keep their values.
    ForEachPrefixed(reader, prefix + u"COLUMN_",
                    [&](const WString& key, const WString& value)
                    { ParseColumnEntry(key, value, prefix, columns); });
}

void WriteViewerPositions(CSettingsFileWriter& writer,
                          const std::map<WString, ViewPosition>& positions)
{
    // All positions share one key, so the path travels inside the value, in front of the five
    // numbers.
    for (const auto& [path, p] : positions)
        writer.Write(u"VIEWER_VIEW_POS",
                     path + u"," + OffsetText(p.caretOffset) + u"," +
                         OffsetText(p.firstVisibleOffset) + u"," + OffsetText(p.hexCaretOffset) +
                         u"," + OffsetText(p.hexFirstVisibleOffset) + u"," + IntToStr(p.stamp));
}

// For "a,b.txt,10,0,5,0,7" the last five commas are the cuts: the path is "a,b.txt", the caret
// offset 10 and the stamp 7. With fewer than five commas it returns false and leaves path and
// position untouched.
bool ParseViewerPosition(const WString& value, WString& path, ViewPosition& position)
{
    // The numbers are the last five fields, so commas and quotes in the path
    // come back whole.
    size_t cuts[5];
    size_t end = value.size();
    size_t found = 0;
    for (; found < 5; ++found)
    {
        // At 0 there is nothing left to search, and end - 1 would wrap to the largest value and
        // make rfind start again from the end of the text.
        if (end == 0)
            break;
        const size_t comma = value.rfind(u',', end - 1);
        if (comma == WString::npos)
            break;
        // Commas are found from the back but stored from the front, so cuts[0] ends the path and
        // cuts[4] precedes the last field.
        cuts[4 - found] = comma;
        end = comma;
    }
    if (found < 5)
        return false;
    path = value.substr(0, cuts[0]);
    WString fields[5];
    for (size_t i = 0; i < 5; ++i)
    {
        const size_t from = cuts[i] + 1;
        // A field ends at the next cut; the last one has none and runs to the end of the value.
        const size_t to = i + 1 < 5 ? cuts[i + 1] : value.size();
        fields[i] = value.substr(from, to - from);
    }
    position = ViewPosition();
    position.caretOffset = int64_t(StrToUInt64(fields[0]));
    position.firstVisibleOffset = int64_t(StrToUInt64(fields[1]));
    position.hexCaretOffset = int64_t(StrToUInt64(fields[2]));
    position.hexFirstVisibleOffset = int64_t(StrToUInt64(fields[3]));
    position.stamp = StrToInt(fields[4]);
    return true;
}

void ReadViewerPositions(CSettingsFileReader& reader, std::map<WString, ViewPosition>& positions)
{
    for (const WString& value : ReadSettingValues(reader, u"VIEWER_VIEW_POS"))
    {
        WString path;
        ViewPosition position;
        // Malformed values are skipped. When a path occurs twice, the later entry replaces the
        // earlier one.
        if (ParseViewerPosition(value, path, position))
            positions[path] = position;
    }
}

void WriteTableWidths(CSettingsFileWriter& writer, const std::map<WString, WString>& widths)
{
    // Each table becomes one value of the form name...widths, under a key shared by all tables.
    for (const auto& [name, text] : widths)
    {
        writer.WriteComment(u"TABLE_COLUMNS_WITH", true);
        writer.WriteLine(u"TABLE_COLUMNS_WITH", name + u"..." + text);
    }
}

void ReadTableWidths(CSettingsFileReader& reader, std::map<WString, WString>& widths)
{
    for (const WString& value : ReadSettingValues(reader, u"TABLE_COLUMNS_WITH"))
    {
        // The widths never hold "...", a table's path may.
        const size_t split = value.rfind(u"...");
        // Splitting at the last "..." turns "a...b...10,20" into the name "a...b" and the widths
        // "10,20". An entry with no name before the dots is dropped.
        if (split != WString::npos && split != 0)
            widths[value.substr(0, split)] = value.substr(split + 3);
    }
}
