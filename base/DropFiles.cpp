/*
 * Turns collected paths into a block of percent-escaped URIs and picks the effect of a drop. Build
 * starts the block afresh and passes each path through PathToUri, where an empty result means the
 * path is refused. Local paths and addresses share one escaping routine but differ in prefix and
 * in the characters left plain.
 */
#include "base/DropFiles.h"

#include "base/FilePaths.h"
#include "base/LogManager.h"
#include "platform/Utf8.h"

namespace
{

bool IsPlainUriByte(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~' || c == '/';
}

void AppendEscaped(std::string& out, std::string_view bytes, std::string_view alsoPlain)
{
    static const char hex[] = "0123456789ABCDEF";
    for (char ch : bytes)
    {
        // A plain char may be negative, which would make the hex index below wrong.
        const auto c = static_cast<unsigned char>(ch);
        if (IsPlainUriByte(c) || alsoPlain.find(ch) != std::string_view::npos)
        {
            out += ch;
            continue;
        }
        out += '%';
        out += hex[c >> 4];
        out += hex[c & 15];
    }
}

bool IsAddress(const WString& path)
{
    return IsSmbPath(path) || IsUrlPath(path);
}

} // namespace

std::string DropFilesBuilder::PathToUri(const WString& path)
{
    if (path.empty() || path.find(u'\0') != WString::npos)
        return {};
    // The escapes of undecodable bytes turn back into those bytes here, so
    // the URI names the file the disk holds, not a re-encoding of it.
    const std::string bytes = WideToUtf8(path);
    std::string uri;
    uri.reserve(bytes.size() + 16);
    if (IsAddress(path))
    {
        const size_t schemeEnd = bytes.find("://");
        uri.append(bytes, 0, schemeEnd + 3);
        // The authority keeps its user, password and port separators.
        AppendEscaped(uri, std::string_view(bytes).substr(schemeEnd + 3), ":@");
        return uri;
    }
    if (path[0] != u'/')
        return {};
    uri = "file://";
    AppendEscaped(uri, bytes, {});
    return uri;
}

void DropFilesBuilder::Build()
{
    m_block.clear();
    for (const WString& path : m_paths)
    {
        const std::string uri = PathToUri(path);
        if (uri.empty())
        {
            ReportAssertion(u"test == 0", u"DropFiles", 55);
            continue;
        }
        m_block += uri;
        m_block += "\r\n";
    }
}

uint32_t ChooseDropEffect(uint32_t keyState, uint32_t allowed)
{
    const bool copy = (allowed & DROPEFFECT_COPY) != 0;
    const bool move = (allowed & DROPEFFECT_MOVE) != 0;
    // Ctrl is tested first, so it wins over Shift when both are held. Shift without move allowed
    // falls through to the last line and gives copy, if allowed. A source offering only link gets
    // no effect.
    if (keyState & MK_CONTROL)
        return copy ? DROPEFFECT_COPY : move ? DROPEFFECT_MOVE : DROPEFFECT_NONE;
    if ((keyState & MK_SHIFT) && move)
        return DROPEFFECT_MOVE;
    return move ? DROPEFFECT_MOVE : copy ? DROPEFFECT_COPY : DROPEFFECT_NONE;
}
