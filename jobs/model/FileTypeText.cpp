// The extension table of the file lists: 370 extensions. The texts of
// those whose type names are known here are given; the others (nullptr)
// show the fallback ("ABC File") until a source of their texts fills them.
#include "jobs/model/FileTypeText.h"

#include "base/Strings.h"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <unordered_map>

namespace
{
// One row of the built-in table. Both pointers refer to string literals, so rows are never freed
// and a text can be read from any thread without the lock.
struct TypeRow
{
    const WChar* extension;
    // Null means the same as having no row at all: the lookup goes on to the fallbacks, so "AC3"
    // becomes "AC3 File".
    const WChar* text;
};

// In ascending order of the extension (code unit by code unit).
const TypeRow kTypes[] = {
    {u"3GP", u"MPEG4 file"},
    {u"AC3", nullptr},
    {u"ACCDA", nullptr},
    {u"ACCDE", nullptr},
    {u"ACCDT", nullptr},
    {u"ACCDU", nullptr},
    {u"ACF", nullptr},
    {u"ACL", nullptr},
    {u"ACS", nullptr},
    {u"AD", nullptr},
    {u"ADDIN", nullptr},
    {u"AIF", nullptr},
    {u"AIR", nullptr},
    {u"ANI", nullptr},
    {u"APL", nullptr},
    {u"APPLICATION", nullptr},
    {u"ASAX", nullptr},
    {u"ASCX", nullptr},
    {u"ASF", u"Windows Media file"},
    {u"ASHX", nullptr},
    {u"ASM", u"Assembler Source"},
    {u"ASMX", nullptr},
    {u"ASPX", nullptr},
    {u"ASX", u"Playlist file"},
    {u"AU", nullptr},
    {u"AVI", u"Video file"},
    {u"BAT", u"Windows Batch File"},
    {u"BLG", nullptr},
    {u"BMP", u"Bitmap Image"},
    {u"BSC", nullptr},
    {u"C", u"C Source"},
    {u"CAB", u"Cabinet File"},
    {u"CAMP", nullptr},
    {u"CAT", nullptr},
    {u"CC", u"C++ Source"},
    {u"CD", nullptr},
    {u"CDMP", nullptr},
    {u"CER", u"Security Certificate"},
    {u"CHK", nullptr},
    {u"CHM", u"Compiled HTML Help file"},
    {u"CMD", u"Windows Command Script"},
    {u"COD", nullptr},
    {u"COM", u"MS-DOS Application"},
    {u"COMPOSITEFONT", nullptr},
    {u"CONFIG", nullptr},
    {u"CONTACT", nullptr},
    {u"CPL", nullptr},
    {u"CPP", u"C++ Source"},
    {u"CRL", nullptr},
    {u"CRT", u"Security Certificate"},
    {u"CS", nullptr},
    {u"CSF", nullptr},
    {u"CSPROJ", nullptr},
    {u"CSS", u"Cascading Style Sheet Document"},
    {u"CSV", u"Microsoft Office Excel Comma Separated Values File"},
    {u"CUR", nullptr},
    {u"CXX", u"C++ Source"},
    {u"DATASOURCE", nullptr},
    {u"DB", nullptr},
    {u"DBML", nullptr},
    {u"DBPROJ", nullptr},
    {u"DEF", nullptr},
    {u"DER", u"Security Certificate"},
    {u"DESKLINK", nullptr},
    {u"DESS", nullptr},
    {u"DIB", u"Bitmap Image"},
    {u"DIC", u"Text Document"},
    {u"DISCO", nullptr},
    {u"DIVX", u"Other"},
    {u"DLL", u"Application Extension"},
    {u"DMP", nullptr},
    {u"DOC", u"Microsoft Office Word 97 - 2003 Document"},
    {u"DOCX", u"Microsoft Office Word Document"},
    {u"DOT", nullptr},
    {u"DOTM", nullptr},
    {u"DOTX", nullptr},
    {u"DRV", nullptr},
    {u"DSL", nullptr},
    {u"DSLSETUP", nullptr},
    {u"DSM", nullptr},
    {u"DSP", nullptr},
    {u"DSS", nullptr},
    {u"DSW", nullptr},
    {u"DTD", nullptr},
    {u"DVR-MS", nullptr},
    {u"EDMX", nullptr},
    {u"ELM", nullptr},
    {u"EMF", u"Paintbrush Picture"},
    {u"EML", u"Windows Live Mail E-Mail Message"},
    {u"EXE", u"Application"},
    {u"EXP", nullptr},
    {u"FLV", u"Flash Video file"},
    {u"FON", u"Font File"},
    {u"GENERICTEST", nullptr},
    {u"GIF", u"GIF Image"},
    {u"GMMP", nullptr},
    {u"GRA", nullptr},
    {u"GRP", nullptr},
    {u"GTA", nullptr},
    {u"H", u"C/C++ Header"},
    {u"H1C", nullptr},
    {u"H1D", nullptr},
    {u"H1H", nullptr},
    {u"H1K", nullptr},
    {u"H1Q", nullptr},
    {u"H1S", nullptr},
    {u"H1T", nullptr},
    {u"H1W", nullptr},
    {u"HLP", u"Help File"},
    {u"HOL", nullptr},
    {u"HPP", u"C/C++ Header"},
    {u"HTA", nullptr},
    {u"HTM", u"HTML Document"},
    {u"HTML", u"HTML Document"},
    {u"HXA", nullptr},
    {u"HXC", nullptr},
    {u"HXD", nullptr},
    {u"HXF", nullptr},
    {u"HXH", nullptr},
    {u"HXI", nullptr},
    {u"HXK", nullptr},
    {u"HXQ", nullptr},
    {u"HXR", nullptr},
    {u"HXS", nullptr},
    {u"HXT", nullptr},
    {u"HXW", nullptr},
    {u"HXX", u"C/C++ Header"},
    {u"I", nullptr},
    {u"ICC", nullptr},
    {u"ICL", nullptr},
    {u"ICM", nullptr},
    {u"ICO", u"Icon"},
    {u"ICS", nullptr},
    {u"IDB", nullptr},
    {u"IDL", nullptr},
    {u"IFO", nullptr},
    {u"ILK", nullptr},
    {u"IMG", nullptr},
    {u"INC", nullptr},
    {u"INF", nullptr},
    {u"INI", u"Configuration Settings"},
    {u"INL", nullptr},
    {u"IQY", nullptr},
    {u"JOB", nullptr},
    {u"JPE", u"JPEG Image"},
    {u"JPEG", u"JPEG Image"},
    {u"JPG", u"JPEG Image"},
    {u"JS", u"JScript Script File"},
    {u"JSX", nullptr},
    {u"KEY", u"Registration Entries"},
    {u"LABEL", nullptr},
    {u"LDD", nullptr},
    {u"LEX", nullptr},
    {u"LIB", nullptr},
    {u"LIC", nullptr},
    {u"LNK", u"Shortcut"},
    {u"LOADTEST", nullptr},
    {u"LOG", u"Text Document"},
    {u"LSD", nullptr},
    {u"LST", nullptr},
    {u"LWV", nullptr},
    {u"M2V", u"MPEG Media file"},
    {u"M3U", u"Playlist file"},
    {u"M4A", nullptr},
    {u"MAK", nullptr},
    {u"MAP", nullptr},
    {u"MAPIMAIL", nullptr},
    {u"MAR", nullptr},
    {u"MASTER", nullptr},
    {u"MAT", nullptr},
    {u"MDB", nullptr},
    {u"MDE", nullptr},
    {u"MDMP", nullptr},
    {u"MDP", nullptr},
    {u"MDW", nullptr},
    {u"MHT", nullptr},
    {u"MID", u"MIDI file"},
    {u"MIDI", u"MIDI file"},
    {u"MK", nullptr},
    {u"MKV", u"Matroska Media file"},
    {u"MML", nullptr},
    {u"MMW", nullptr},
    {u"MOD", nullptr},
    {u"MOV", nullptr},
    {u"MP2", u"MPEG Audio file"},
    {u"MP3", u"MP3 Format Sound"},
    {u"MP4", u"MPEG4 file"},
    {u"MPA", u"MPEG Audio file"},
    {u"MPCPL", u"Playlist file"},
    {u"MPE", u"MPEG Media file"},
    {u"MPEG", u"MPEG Media file"},
    {u"MPG", u"MPEG Media file"},
    {u"MSC", nullptr},
    {u"MSG", nullptr},
    {u"MSI", u"Windows Installer Package"},
    {u"MSP", nullptr},
    {u"MSSTYLES", nullptr},
    {u"MSU", nullptr},
    {u"MTX", nullptr},
    {u"MYDOCS", nullptr},
    {u"NCB", nullptr},
    {u"NFO", nullptr},
    {u"NK2", nullptr},
    {u"OBJ", nullptr},
    {u"OCX", nullptr},
    {u"ODC", nullptr},
    {u"ODL", nullptr},
    {u"ODP", nullptr},
    {u"ODS", nullptr},
    {u"ODT", nullptr},
    {u"OFT", nullptr},
    {u"OGG", u"Ogg Vorbis Audio file"},
    {u"ONE", nullptr},
    {u"ONEPKG", nullptr},
    {u"ONETOC2", nullptr},
    {u"OPC", nullptr},
    {u"ORDEREDTEST", nullptr},
    {u"OTF", nullptr},
    {u"PAL", nullptr},
    {u"PBK", nullptr},
    {u"PCH", nullptr},
    {u"PDB", nullptr},
    {u"PDF", u"Adobe Acrobat Document"},
    {u"PFM", nullptr},
    {u"PFPLUGIN", nullptr},
    {u"PFX", nullptr},
    {u"PIF", nullptr},
    {u"PIP", nullptr},
    {u"PKGDEF", nullptr},
    {u"PKGUDDEF", nullptr},
    {u"PKGUNDEF", nullptr},
    {u"PNF", nullptr},
    {u"PNG", u"PNG Image"},
    {u"POT", nullptr},
    {u"POTX", nullptr},
    {u"PPS", nullptr},
    {u"PPT", nullptr},
    {u"PPTX", nullptr},
    {u"PRF", nullptr},
    {u"PSESS", nullptr},
    {u"PUB", nullptr},
    {u"PXF", nullptr},
    {u"RA", nullptr},
    {u"RAM", u"Real Media file"},
    {u"RAT", nullptr},
    {u"RC", u"Resource Script"},
    {u"RC2", u"Resource Script"},
    {u"RCT", nullptr},
    {u"RDLC", nullptr},
    {u"RDP", nullptr},
    {u"REG", u"Registration Entries"},
    {u"RES", nullptr},
    {u"RESX", nullptr},
    {u"RGS", nullptr},
    {u"RLL", u"Application Extension"},
    {u"RM", u"Real Media file"},
    {u"RMI", u"MIDI file"},
    {u"RMVB", u"Other"},
    {u"ROQ", nullptr},
    {u"RPM", u"Real Media file"},
    {u"RSS", u"Windows Live Mail E-Mail Message"},
    {u"RTF", u"Rich Text Format"},
    {u"S", u"Assembler Source"},
    {u"SBR", nullptr},
    {u"SCC", nullptr},
    {u"SCF", nullptr},
    {u"SCP", u"Text Document"},
    {u"SCR", nullptr},
    {u"SCT", nullptr},
    {u"SD", nullptr},
    {u"SDF", nullptr},
    {u"SDL", nullptr},
    {u"SDM", nullptr},
    {u"SDMDOCUMENT", nullptr},
    {u"SEARCH-MS", nullptr},
    {u"SETTINGS", nullptr},
    {u"SHTML", nullptr},
    {u"SITEMAP", nullptr},
    {u"SKIN", nullptr},
    {u"SLN", nullptr},
    {u"SMI", nullptr},
    {u"SNIPPET", nullptr},
    {u"SNK", nullptr},
    {u"SPC", nullptr},
    {u"SPL", nullptr},
    {u"SRF", nullptr},
    {u"SST", nullptr},
    {u"STL", nullptr},
    {u"SUO", nullptr},
    {u"SVC", nullptr},
    {u"SWF", u"Shockwave Flash file"},
    {u"SYNC", nullptr},
    {u"SYS", u"System File"},
    {u"TESTRUNCONFIG", nullptr},
    {u"TGA", nullptr},
    {u"THEME", nullptr},
    {u"THMX", nullptr},
    {u"TIF", u"TIFF Image"},
    {u"TLH", nullptr},
    {u"TLI", nullptr},
    {u"TRX", nullptr},
    {u"TS", u"MPEG Media file"},
    {u"TT", nullptr},
    {u"TTC", nullptr},
    {u"TTF", u"TrueType Font File"},
    {u"TXT", u"Text Document"},
    {u"URL", u"Internet Shortcut"},
    {u"USER", nullptr},
    {u"VB", nullptr},
    {u"VBPROJ", nullptr},
    {u"VBS", u"VBScript Script File"},
    {u"VCP", nullptr},
    {u"VCPROJ", nullptr},
    {u"VCS", nullptr},
    {u"VCW", nullptr},
    {u"VDDPROJ", nullptr},
    {u"VDPROJ", nullptr},
    {u"VOB", nullptr},
    {u"VP6", u"Other"},
    {u"VSD", nullptr},
    {u"VSMACROS", nullptr},
    {u"VSMDI", nullptr},
    {u"VSP", nullptr},
    {u"VSPROPS", nullptr},
    {u"VSPSCC", nullptr},
    {u"VSSETTINGS", nullptr},
    {u"VSSSCC", nullptr},
    {u"VSTEMPLATE", nullptr},
    {u"VSZ", nullptr},
    {u"VTX", nullptr},
    {u"VXD", nullptr},
    {u"WAB", nullptr},
    {u"WAV", u"Audio file"},
    {u"WDQ", nullptr},
    {u"WEBTEST", nullptr},
    {u"WJR", nullptr},
    {u"WMA", nullptr},
    {u"WMDB", nullptr},
    {u"WMF", u"Paintbrush Picture"},
    {u"WMS", nullptr},
    {u"WMV", u"Windows Media file"},
    {u"WMZ", nullptr},
    {u"WPL", nullptr},
    {u"WSC", nullptr},
    {u"WSDL", nullptr},
    {u"WSF", nullptr},
    {u"XAML", nullptr},
    {u"XBAP", nullptr},
    {u"XCB", nullptr},
    {u"XDR", nullptr},
    {u"XHTML", nullptr},
    {u"XLA", u"Microsoft Office Excel Add-In"},
    {u"XLAM", u"Microsoft Office Excel Add-In"},
    {u"XLL", nullptr},
    {u"XLS", u"Microsoft Office Excel 97-2003 Worksheet"},
    {u"XLSX", u"Microsoft Office Excel Worksheet"},
    {u"XLT", u"Microsoft Office Excel Template"},
    {u"XLTX", u"Microsoft Office Excel Template"},
    {u"XML", u"XML Document"},
    {u"XMTA", nullptr},
    {u"XOML", nullptr},
    {u"XRM-MS", nullptr},
    {u"XSD", nullptr},
    {u"XSL", nullptr},
    {u"XSLT", nullptr},
    {u"XSN", nullptr},
    {u"XSS", nullptr},
    {u"XTP", nullptr},
    {u"ZFSENDTOTARGET", u"Compressed (zipped) Folder SendTo Target"},
    {u"ZIP", u"Compressed (zipped) Folder"},
};

// The order that the binary search relies on; kTypes has to be sorted by it, or rows out of place
// can be missed. Code units are compared one by one and a prefix comes first: "H" < "H1C" < "HLP",
// since '1' (0x31) is below 'L' (0x4C).
bool ExtensionBefore(const TypeRow& row, WStringView extension)
{
    return WStringView(row.extension) < extension;
}

// The installed source and the answers it has given so far. They change together under one lock,
// so a remembered name always comes from the source that is set now.
struct SourceState
{
    // Guards both members below and is also held while the source runs.
    std::mutex lock;
    std::function<WString(const WString&)> source;
    // Keyed by the extension as the caller spelled it, not by the lower-case form the source gets.
    // Empty answers are kept too, so an extension unknown to the source is not asked for again.
    std::unordered_map<WString, WString> names;
};

// Being a local static, the state is built on the first call, in a thread-safe way, so it is ready
// even if a source is set during static initialization elsewhere.
SourceState& Source()
{
    static SourceState state;
    return state;
}

// The source's name for the extension; false when no source is set.
bool NameFromSource(const WString& extension, WString& name)
{
    SourceState& state = Source();
    // Held through the call of the source below, so lookups from several threads run one after
    // another and each extension is asked once. The source must not call GetFileTypeText or
    // SetFileTypeTextSource itself: the mutex is not recursive.
    std::lock_guard lock(state.lock);
    // An empty function counts as no source. This is the only case that sends the caller to the
    // built-in table.
    if (!state.source)
        return false;
    const auto known = state.names.find(extension);
    if (known != state.names.end())
    {
        // Copied out while the lock is held, because setting another source clears the map and
        // would destroy the string.
        name = known->second;
        return true;
    }
    // The source expects lower case while callers pass upper case, so a copy is converted and the
    // original stays usable as the key: "CSV" is asked as "csv" but remembered under "CSV".
    WString lower = extension;
    MakeLower(lower);
    name = state.source(lower);
    // Reached only when the source has returned; if it throws, nothing is remembered and the next
    // lookup asks again.
    state.names.emplace(extension, name);
    // True even when the name is empty: it says that a source was asked, not that it knew the
    // extension.
    return true;
}
} // namespace

// Waits for a source call in progress on another thread. Once this returns, the previous function
// is no longer running and is not called again, so what it refers to may then be released.
void SetFileTypeTextSource(std::function<WString(const WString& extension)> source)
{
    SourceState& state = Source();
    std::lock_guard lock(state.lock);
    state.source = std::move(source);
    // The remembered names came from the previous source. Without this, extensions already looked
    // up would keep their old texts, and the new source would never be asked about them.
    state.names.clear();
}

// Tries the source or the table first, then the system attribute, then a text made from the
// extension. The attribute counts only when no name was found: with the built-in table, a system
// file with the extension "TXT" is still a "Text Document".
WString GetFileTypeText(const WString& extension, uint32_t attributes)
{
    WString name;
    if (NameFromSource(extension, name))
    {
        // An empty answer skips the built-in table and goes straight to the fallbacks: if the
        // source knows nothing of "TXT", the text is "TXT File", not "Text Document".
        if (!name.empty())
            return name;
    }
    else
    {
        const auto end = std::end(kTypes);
        // Finds the first row not below the extension, which need not be equal to it: "ABC" lands
        // on the "AC3" row.
        const auto row =
            std::lower_bound(std::begin(kTypes), end, WStringView(extension), ExtensionBefore);
        // The end check has to come first, as an extension above "ZIP" gives no row to read. The
        // comparison is exact, so a lower-case "txt" finds nothing here and falls through.
        if (row != end && WStringView(row->extension) == extension && row->text)
            return row->text;
    }
    if (attributes & FILE_ATTRIBUTE_SYSTEM)
        return u"System File";
    // An extension with a space in it is left out of the text altogether, so "MY EXT" gives just
    // "File". The test comes before the length checks, so it holds for long extensions too.
    if (extension.find(u' ') != WString::npos)
        return u"File";
    // The 5 is the length of " File". The suffix is added only while the whole text stays within
    // 79 code units: an extension of 74 gives 79, one of 75 goes on without the suffix.
    if (extension.size() + 5 < 80)
        return extension + u" File";
    // Cuts longer extensions to the same limit of 79. Texts from the source or the table are
    // returned above at their full length.
    if (extension.size() > 79)
        return extension.substr(0, 79);
    // Only lengths of 75 to 79 get here: too long for the suffix, short enough to show whole.
    return extension;
}
