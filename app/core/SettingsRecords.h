// The record families of the settings file: blocks of keys per record that
// the settings model writes and reads through the file's writer and reader.
//
// Filter records take 21 keys under a prefix ("VEC_FILTERS_<n>",
// "SEARCH_FILTER", "INDEX_FILTER", "CLASS_FILTER"); external commands 8
// keys each; a window to reopen a block of panel, window and tab keys; a
// column set one key per result column; viewer positions and table column
// widths one line each under one key.
//
// Indices read from a file are bounded by the number of entries in it, so a
// key naming record 999999999 is ignored instead of growing a list to it,
// and each family takes at most kMaxSettingsRecords records (a window two
// panels): what lies past that is ignored, with one log line per family.
// Windows are written without the values a load gives a panel or a window
// by itself, so a file saves to about the size it loaded from.
#pragma once

#include "app/core/DocumentToLoad.h"
#include "app/core/ExternalCommand.h"
#include "app/core/SettingsFile.h"
#include "jobs/model/ColumnInfo.h"
#include "kestrin/walk/CFileFilterInfo.h"
#include "viewers/ViewPosition.h"

#include <map>
#include <vector>

// The most records a load takes of one family whose format sets no limit.
constexpr size_t kMaxSettingsRecords = 10000;
// A window to reopen has its two panels (a text viewer one).
constexpr size_t kMaxWindowPanels = 2;

// The records a load takes of one family: indices below the file's entry
// count and below the family's limit. The first entry past the limit is
// logged, once per family and load; entries past it are ignored.
class SettingsRecordBound
{
public:
    SettingsRecordBound(const CSettingsFileReader& reader, WStringView family,
                        size_t limit = kMaxSettingsRecords);

    // An index below the bound (ParseRecordIndex's rules).
    bool ParseIndex(WStringView text, size_t& index);
    // Whether count more records fit under the limit; taken when they do.
    bool Take(size_t count = 1);

private:
    void LogOnce();

    WString m_strFamily;
    size_t m_nLimit;
    size_t m_nEntries;
    size_t m_nTaken = 0;
    bool m_bLogged = false;
};

// The flag form: "TRUE"/"FALSE"; read as TRUE exactly when the value,
// upper-cased, is "TRUE".
WString SettingsFlagText(bool flag);
bool ReadSettingsFlag(const WString& value);
// Every value of a key in file order, up to the first empty one and at most
// kMaxSettingsRecords of them.
std::vector<WString> ReadSettingValues(CSettingsFileReader& reader, WStringView key);
// The value's pieces between commas (an empty value is one empty piece).
std::vector<WString> SplitSettingFields(const WString& value);

// A decimal index without sign or blanks, below the limit.
bool ParseRecordIndex(WStringView text, size_t limit, size_t& index);

// Filter records.
void WriteFilterRecord(CSettingsFileWriter& writer, const WString& prefix,
                       const CFileFilterInfo& filter);
// Sets the field the suffix names; false for an unknown suffix.
bool ParseFilterField(WStringView suffix, const WString& value, CFileFilterInfo& filter);
// Every "VEC_FILTERS_<n>_..." entry; the first empties the list.
void ReadNamedFilters(CSettingsFileReader& reader, std::vector<CFileFilterInfo>& filters);
// Every entry under the prefix, into one record.
void ReadFilterRecord(CSettingsFileReader& reader, const WString& prefix, CFileFilterInfo& filter);

// Splits "filter:/text": the search text keeps the text, the record takes the
// mask of the filter part, or the named filter ">name" (made and added when
// missing).
void SplitSearchString(WString& searchText, CFileFilterInfo& filter,
                       std::vector<CFileFilterInfo>& namedFilters);

// External commands.
void WriteExternalCommands(CSettingsFileWriter& writer,
                           const std::vector<ExternalCommand>& commands);
// Fields read overwrite the commands already in the list.
void ReadExternalCommands(CSettingsFileReader& reader, std::vector<ExternalCommand>& commands);

// Windows to reopen. A panel's values that a load gives every new panel (its
// height, panes, view mode and thumbnail size, and the columns of the main
// set) and a window's that a new window has are not written.
void WriteDocuments(CSettingsFileWriter& writer, const std::vector<DocumentToLoad>& documents,
                    const ColumnMap& mainColumns);
// The key prefixes of the window families, for the loader's ordered lookups.
const std::vector<WString>& GetDocumentKeyPrefixes();
// Reads one family (one of the prefixes above); new panels take copies of
// the main column set and its position map.
void ReadDocumentFamily(CSettingsFileReader& reader, const WString& prefix,
                        std::vector<DocumentToLoad>& documents, const ColumnMap& mainColumns,
                        const ColumnPositionMap& mainIds);

// Column sets. A column the set lacks is added with its defaults first; a
// column whose line equals the one given for it (ColumnSetLines of another
// set) is left out.
void WriteColumnSet(CSettingsFileWriter& writer, const WString& prefix, ColumnMap& columns,
                    const std::vector<WString>* sameAs = nullptr);
// The values of a set's column lines in the table's order (a column the set
// lacks with its defaults).
std::vector<WString> ColumnSetLines(const ColumnMap& columns);
// True when the key is prefix + one of the column keys (the column updated).
bool ParseColumnEntry(const WString& key, const WString& value, const WString& prefix,
                      ColumnMap& columns);
// Every entry whose key is prefix + "COLUMN_..." ("" for the main set).
void ReadColumnSet(CSettingsFileReader& reader, const WString& prefix, ColumnMap& columns);

// Viewer positions and table column widths.
void WriteViewerPositions(CSettingsFileWriter& writer,
                          const std::map<WString, ViewPosition>& positions);
// One "VIEWER_VIEW_POS" value: the path, then five numbers read from the end.
bool ParseViewerPosition(const WString& value, WString& path, ViewPosition& position);
void ReadViewerPositions(CSettingsFileReader& reader, std::map<WString, ViewPosition>& positions);
void WriteTableWidths(CSettingsFileWriter& writer, const std::map<WString, WString>& widths);
void ReadTableWidths(CSettingsFileReader& reader, std::map<WString, WString>& widths);
