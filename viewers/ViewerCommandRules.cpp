/*
 * Works out what viewer commands should do from the arguments alone and keeps no state between
 * calls. Answers come back as values, such as a height, an index, a string id or a start plan, and
 * showing or starting anything is left to the caller. The copy check asks the file system and the
 * shell lookup reads a file, so their answers hold only for the moment of the call.
 */
#include "viewers/ViewerCommandRules.h"

#include "base/CodePages.h"
#include "base/FilePaths.h"
#include "base/FileQueries.h"
#include "base/PathNames.h"
#include "platform/CommandIds.h"

#include <algorithm>
#include <fstream>
#include <iterator>

int32_t FontHeightPlus(int32_t height)
{
    // The step goes by magnitude and keeps the sign: -31 becomes -32, while 0, 32 and -32 come
    // back unchanged.
    if (height >= -31 && height <= -1)
        return height - 1;
    if (height >= 1 && height <= 31)
        return height + 1;
    return height;
}

int32_t FontHeightMinus(int32_t height)
{
    // Shrinking moves towards zero and stops at 8: 9 gives 8, -9 gives -8, and -8 stays.
    if (height > 8)
        return height - 1;
    if (height < -8)
        return height + 1;
    return height;
}

bool CanFontPlus(int32_t height)
{
    return height != 32 && height != -32;
}

bool CanFontMinus(int32_t height)
{
    return height != 8 && height != -8;
}

bool CanZoomPlus(bool zoomMode, double zoom)
{
    return zoomMode && zoom < 2.00001;
}

bool CanZoomMinus(bool zoomMode, double zoom)
{
    return zoomMode && zoom > 0.10001;
}

std::optional<int> NextFilterIndex(int index, int count)
{
    if (count <= 0)
        return std::nullopt;
    // An index outside the list starts again at the first filter, as the last one does: with 3
    // filters, both 2 and -1 give 0.
    if (index < 0 || index + 1 >= count)
        return 0;
    return index + 1;
}

std::optional<int> PreviousFilterIndex(int index, int count)
{
    if (count <= 0)
        return std::nullopt;
    if (index <= 0 || index > count)
        return count - 1;
    return index - 1;
}

bool CanCopySelection(int64_t length)
{
    return length >= 1 && length <= 0x63FFFFF;
}

HexLineSpan GetHexLineSpan(int64_t caret, int64_t length, int bytesPerRow)
{
    // The default span, row 1 of 1, also avoids a division by zero.
    if (bytesPerRow <= 0)
        return {};
    // With 16 bytes per row, caret 35 of 100 bytes is row 3 of 7. A length of 32 gives 3 rows, the
    // third being where a caret at the very end stands.
    return {caret / bytesPerRow + 1, length / bytesPerRow + 1};
}

int64_t GetHexLineOffset(int64_t line, int bytesPerRow)
{
    if (line < 1)
        line = 1;
    // The way back from a row to its first byte: row 3 of 16 bytes gives 32. The last row is not
    // known here, so a line beyond it is not held back.
    return (line - 1) * (bytesPerRow > 0 ? bytesPerRow : 0);
}

uint32_t CheckContentCopyPaths(const WString& first, const WString& second,
                               const WString& result)
{
    if (!first.empty() && IsFolder(first))
        return 613;
    if (!second.empty() && IsFolder(second))
        return 614;
    if (!result.empty() && IsFolder(result))
        return 615;
    // Comes after the folder test, so that an existing folder is reported as 615 and not as 616.
    if (!result.empty() && PathExists(result))
        return 616;
    return 0;
}

uint32_t DisplayModeWordOfIndex(int index)
{
    if (index < 0 || index > 4)
        return kDisplayModeWords[0];
    return kDisplayModeWords[index];
}

int DisplayModeIndexOfValue(uint32_t value)
{
    // Words are tried before indexes. The two cannot clash, as the smallest word is 16 and the
    // largest index 4: 64 gives 2, 3 gives 3, and 7 gives 0.
    for (int i = 0; i < 5; ++i)
    {
        if (kDisplayModeWords[i] == value)
            return i;
    }
    // An index outside the list would leave the combo box showing nothing;
    // it stands for the first mode, as its word does.
    return value <= 4 ? static_cast<int>(value) : 0;
}

std::vector<EncodingTreeGroup> BuildEncodingTree()
{
    const CodePages pages;
    const auto& entries = pages.GetEntries();
    auto leafOf = [](const Descr4CP& d) {
        return EncodingTreeLeaf{d.m_nCodePage, d.m_strTitle, IsCodePageSupported(d.m_nCodePage)};
    };
    std::vector<EncodingTreeGroup> tree;
    for (const auto& [name, members] : pages.GetGroups())
    {
        EncodingTreeGroup group;
        group.text = name;
        if (!group.text.empty() && group.text.back() == u')')
            group.text.pop_back();
        for (uint32_t i : members)
        {
            // A group index past the page table is dropped; its group stays in the tree, even if
            // left without leaves.
            if (i < entries.size())
                group.leaves.push_back(leafOf(entries[i]));
        }
        tree.push_back(std::move(group));
    }
    // Filled from the page table itself, so a page that no group names can still be picked.
    EncodingTreeGroup all;
    all.text = u"_All";
    for (const auto& d : entries)
        all.leaves.push_back(leafOf(d));
    tree.push_back(std::move(all));
    return tree;
}

std::optional<ViewerExternalStart> PlanViewerExternalStart(UINT command, const WString& program,
                                                           const WString& filePath,
                                                           bool programIsShell,
                                                           const WString& terminal)
{
    if (program.empty())
        return std::nullopt;
    ViewerExternalStart start;
    start.program = program;
    if (command != ID_TOOLS_START_EXTERNAL_CONSOLE)
    {
        start.args.push_back(filePath);
        return start;
    }
    start.folder = GetPathFolder(filePath);
    if (programIsShell && !terminal.empty())
    {
        start.program = terminal;
        // The terminal takes the program's place and the shell becomes the argument of its -e; the
        // folder set above stays.
        start.args = {u"-e", program};
    }
    return start;
}

bool IsListedShell(const WString& program, const std::string& shellsFile)
{
    if (program.empty())
        return false;
    const std::string native = NativePath(program);
    const bool bare = native.find('/') == std::string::npos;
    // A file that cannot be opened yields no lines, so no program counts as a shell.
    std::ifstream in(shellsFile);
    std::string line;
    while (std::getline(in, line))
    {
        if (line.empty() || line[0] != '/')
            continue; // comments and blank lines
        if (line == native)
            return true;
        // A bare "bash" matches "/bin/bash" by its last part, while a program given with a folder
        // must match the whole line. The rfind always succeeds, since the line starts with a
        // slash.
        if (bare && line.substr(line.rfind('/') + 1) == native)
            return true;
    }
    return false;
}

LOGFONTW MakeViewerLogFont(const LOGFONTW& base, const WString& face, int pixelSize, int weight,
                           bool italic, bool underline, bool strikeOut)
{
    LOGFONTW font = base;
    // A height of 0 would ask for the default size, so anything below 1 pixel becomes 1.
    font.lfHeight = -LONG(pixelSize > 0 ? pixelSize : 1);
    // Zero lets the width follow from the new height; the old width could distort the new face.
    font.lfWidth = 0;
    font.lfWeight = weight;
    font.lfItalic = italic ? 1 : 0;
    font.lfUnderline = underline ? 1 : 0;
    font.lfStrikeOut = strikeOut ? 1 : 0;
    size_t length = std::min(face.size(), LF_FACESIZE - 1);
    if (length > 0 && length < face.size() && face[length - 1] >= 0xD800 &&
        face[length - 1] <= 0xDBFF)
        --length; // a high surrogate whose low half did not fit
    // Clears the whole field, so no tail of a longer old name remains and the copied name ends in
    // a null.
    std::fill(std::begin(font.lfFaceName), std::end(font.lfFaceName), WChar(0));
    std::copy(face.begin(), face.begin() + std::ptrdiff_t(length), font.lfFaceName);
    return font;
}

WString OverwritePaneText(int editMode)
{
    switch (editMode)
    {
    case 0:
        return u"READ";
    case 1:
        return u"INS";
    default:
        return u"OVR";
    }
}
