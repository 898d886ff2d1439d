/*
 * Builds the size, position and count texts of the file list and picks a row's text colour. The
 * functions keep no state of their own: they work on their arguments, the string table and the
 * program options. For the status line, PluralFormIndex picks a form, Word fetches its text
 * through a PluralWords table, and WithSeparators writes the byte totals.
 */
#include "filemanager/shell/ShellListTexts.h"

#include "app/core/AppStringTable.h"
#include "app/core/ProgramOptions.h"
#include "base/Strings.h"

namespace
{
WString WithSeparators(uint64_t value)
{
    WString text = UInt64ToStr(value);
    InsertThousandsSeparators(text);
    return text;
}

// The entries stand in the order of PluralFormIndex: one, 2 to 4, and the rest. The id and the key
// at the same place belong to one word, so both arrays must change together.
struct PluralWords
{
    uint32_t ids[3];
    const char16_t* keys[3];
};

const PluralWords kSelectedWords{{1039, 1038, 1048},
                                 {u"IDS_STATUS_BAR_MSG_ITEM_SELECTED",
                                  u"IDS_STATUS_BAR_MSG_ITEMS_SELECTED",
                                  u"IDS_STATUS_BAR_MSG_ITEMS_SELECTED_MANY"}};
const PluralWords kFileWords{
    {1041, 1040, 1049},
    {u"IDS_STATUS_BAR_MSG_FILE", u"IDS_STATUS_BAR_MSG_FILES", u"IDS_STATUS_BAR_MSG_FILES_MANY"}};
const PluralWords kFolderWords{{1043, 1042, 1050},
                               {u"IDS_STATUS_BAR_MSG_FOLDER", u"IDS_STATUS_BAR_MSG_FOLDERS",
                                u"IDS_STATUS_BAR_MSG_FOLDERS_MANY"}};
const PluralWords kStreamWords{{1045, 1044, 1051},
                               {u"IDS_STATUS_BAR_MSG_STREAM", u"IDS_STATUS_BAR_MSG_STREAMS",
                                u"IDS_STATUS_BAR_MSG_STREAMS_MANY"}};
const PluralWords kItemWords{
    {1047, 1046, 1052},
    {u"IDS_STATUS_BAR_MSG_ITEM", u"IDS_STATUS_BAR_MSG_ITEMS", u"IDS_STATUS_BAR_MSG_ITEMS_MANY"}};

WString Word(const PluralWords& words, uint64_t count)
{
    const int form = PluralFormIndex(count);
    return CAppStringTable::GetInstance().GetString(words.ids[form], words.keys[form]);
}
} // namespace

WString FormatThumbSizeText(uint64_t size, bool isFolder)
{
    // kNoSize is the largest uint64_t, so without this test it would print as a huge number of
    // megabytes.
    if (size == kNoSize || (isFolder && size == 0))
        return {};
    if (size < 1024)
        return WithSeparators(size);
    // The division truncates: 1536 bytes give 1 KB, and 1048575, the last value before megabytes,
    // gives 1023 KB.
    if (size < (uint64_t(1) << 20))
        return WithSeparators(size / 1024) + u" KB";
    return WithSeparators(size >> 20) + u" MB";
}

WString FormatThumbTopText(const WString& sizeText, uint32_t index, uint32_t count,
                           bool showPosition, bool showSize)
{
    const WString position = UIntToStr(index) + u"/" + UIntToStr(count);
    if (showPosition && showSize && !sizeText.empty())
        return sizeText + u", " + position;
    if (showPosition)
        return position;
    return showSize ? sizeText : WString();
}

WString FormatSizeCellText(int32_t columnId, uint64_t size, bool isFolder)
{
    if (isFolder)
        return {};
    // 1023 stays a byte count without a unit and 1024 becomes 1 KB; unlike the thumbnail text
    // there is no step to megabytes.
    if (columnId == CDataDisplay4Shell::COLUMN_SIZE)
        return size >= 1024 ? WithSeparators(size / 1024) + u" KB" : WithSeparators(size);
    if (columnId == CDataDisplay4Shell::COLUMN_SIZE_IN_BYTES)
        return WithSeparators(size);
    return {};
}

int PluralFormIndex(uint64_t count)
{
    if (count == 1)
        return 0;
    if (count >= 2 && count <= 4)
        return 1;
    return 2;
}

WString FormatSelectionStatus(const CDataDisplay4Shell::SelectionSums& sums, uint64_t rowCount)
{
    if (sums.rows == 0)
    {
        if (rowCount == 0)
            return {};
        return UInt64ToStr(rowCount) + u" " + Word(kItemWords, rowCount);
    }
    WString text = UInt64ToStr(sums.rows) + u" " + Word(kSelectedWords, sums.rows) + u" ( ";
    bool first = true;
    // Adds one kind to the text, with a comma before it unless it is the first shown. With 1 file
    // and 5 folders the head counts 6 rows, the file takes form 0, the folders take form 2, and
    // streams are left out.
    const auto kind = [&](uint64_t count, uint64_t bytes, const PluralWords& words) {
        if (count == 0)
            return;
        if (!first)
            text += u", ";
        first = false;
        text += UInt64ToStr(count) + u" " + Word(words, count) + u" [" + WithSeparators(bytes) +
                u"]";
    };
    kind(sums.files, sums.fileBytes, kFileWords);
    kind(sums.folders, sums.folderBytes, kFolderWords);
    kind(sums.streams, sums.streamBytes, kStreamWords);
    return text + u" )";
}

COLORREF GetItemTextColorFor(uint32_t attributes, COLORREF defaultColor)
{
    const CProgramOptions& options = CProgramOptions::GetInstance();
    // The first matching attribute wins, so a file both compressed and hidden takes the compressed
    // colour.
    if (attributes & FILE_ATTRIBUTE_COMPRESSED)
        return options.m_colorCompressedFiles;
    if (attributes & FILE_ATTRIBUTE_SPARSE_FILE)
        return options.m_colorSparseFiles;
    if (attributes & FILE_ATTRIBUTE_HIDDEN)
        return options.m_colorHiddenFiles;
    return defaultColor;
}
