/*
 * Turns registry-export text into two maps that answer key lookups. Load checks and reads the
 * file, Parse decodes the bytes to wide text, and ParseText walks the lines, creating keys through
 * AddKey and storing default values under the current section. Stored paths and looked-up paths
 * both go through Fold, which is what makes them match. Parse adds to what the maps already hold,
 * so a second call merges with the first.
 */
#include "sources/filters/RegistryFile.h"

#include "base/LogManager.h"
#include "base/Strings.h"
#include "platform/Utf8.h"
#include "sources/filters/PluginTrust.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Compared with folded text, so it must stay in lower case.
constexpr WStringView kClassesRoot = u"hkey_local_machine\\software\\classes";

WString Fold(WStringView text)
{
    WString folded(text);
    MakeLower(folded);
    return folded;
}

WStringView TrimRight(WStringView text)
{
    while (!text.empty() && (text.back() == u' ' || text.back() == u'\t' || text.back() == u'\r'))
        text.remove_suffix(1);
    return text;
}

WStringView TrimLeft(WStringView text)
{
    while (!text.empty() && (text.front() == u' ' || text.front() == u'\t'))
        text.remove_prefix(1);
    return text;
}

// The text of a quoted string value ("..." with \\ and \" escapes) that
// makes up the whole of `value`; false for anything else.
bool ParseString(WStringView value, WString& out)
{
    // Without the length test a lone quote would count as both the opening and the closing one.
    if (value.size() < 2 || value.front() != u'"' || value.back() != u'"')
        return false;
    out.clear();
    for (size_t i = 1; i + 1 < value.size(); ++i)
    {
        WChar c = value[i];
        if (c == u'\\')
        {
            // In "a\" the backslash at index 2 would take the closing quote as its escaped
            // character: 2 + 2 reaches the size of 4, so the value is refused.
            if (i + 2 >= value.size())
                return false;
            c = value[++i];
        }
        else if (c == u'"')
            return false;
        out.push_back(c);
    }
    return true;
}
} // namespace

void RegistryFile::Parse(std::string_view bytes)
{
    if (bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFE)
    {
        // The division drops an odd last byte: 7 bytes give 2 units after the mark.
        WString text((bytes.size() - 2) / 2, u'\0');
        for (size_t i = 0; i < text.size(); ++i)
            text[i] = WChar(uint8_t(bytes[2 + 2 * i]) | (uint8_t(bytes[3 + 2 * i]) << 8));
        ParseText(text);
        return;
    }
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    ParseText(Utf8ToWide(bytes));
}

bool RegistryFile::Load(const WString& path)
{
    const std::string name = WideToUtf8(path);
    // A missing file returns without a log line; the refusals below are logged.
    if (::access(name.c_str(), F_OK) != 0)
        return false;
    std::string real;
    std::string why = UntrustedPath(name, ::geteuid(), real);
    const int fd =
        why.empty() ? ::open(real.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK) : -1;
    if (why.empty() && fd < 0)
        why = "cannot be opened";
    // The path may name another file since UntrustedPath looked at it, so the descriptor that is
    // actually read is judged again.
    if (why.empty())
        why = UntrustedOpenFile(fd, real, ::geteuid());
    struct stat st
    {
    };
    if (why.empty() && (::fstat(fd, &st) != 0 || uint64_t(st.st_size) > kMaxRegistryFileSize))
        why = "too large";
    std::string bytes;
    if (why.empty())
    {
        bytes.resize(size_t(st.st_size));
        size_t done = 0;
        // One read may return fewer bytes than asked, so reading goes on from where it stopped.
        while (done < bytes.size())
        {
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0)
                break;
            done += size_t(n);
        }
        // Cuts the unfilled tail when reading stopped short of the size fstat gave.
        bytes.resize(done);
    }
    if (fd >= 0)
        ::close(fd);
    if (!why.empty())
    {
        LogLine(path + u" skipped: " + Utf8ToWide(why), LOG_ERROR);
        return false;
    }
    Parse(bytes);
    return true;
}

// Walks the path one name at a time: ".a\B" adds ".a", then ".a\b" in folded form. An empty name
// stops the walk before the full path is added, which is how ParseText learns that the path was
// malformed.
void RegistryFile::AddKey(const WString& path)
{
    // Every key above a section exists too.
    size_t start = 0;
    while (start <= path.size())
    {
        size_t end = path.find(u'\\', start);
        if (end == WString::npos)
            end = path.size();
        if (end == start)
            return; // an empty name component: no such key
        // Only the first name is a direct subkey; emplace keeps the spelling that came first.
        if (start == 0)
            m_subKeys.emplace(Fold(WStringView(path).substr(0, end)), path.substr(0, end));
        // emplace leaves an existing key alone, so a section for a child does not wipe its
        // parent's value.
        m_keys.emplace(Fold(WStringView(path).substr(0, end)), Key());
        start = end + 1;
    }
}

void RegistryFile::ParseText(WStringView text)
{
    // The folded path of the section the lines belong to; empty outside any
    // section of the classes key.
    WString current;
    size_t pos = 0;
    while (pos < text.size())
    {
        size_t end = text.find(u'\n', pos);
        if (end == WStringView::npos)
            end = text.size();
        const WStringView line = TrimLeft(TrimRight(text.substr(pos, end - pos)));
        pos = end + 1;
        if (line.empty())
            continue;
        if (line.front() == u'[')
        {
            // A bracket line ends the previous section even when its own header is not accepted;
            // otherwise the values below it would go to the wrong key.
            current.clear();
            if (line.back() != u']')
                continue;
            const WStringView inner = line.substr(1, line.size() - 2);
            const WString folded = Fold(inner);
            if (folded.size() <= kClassesRoot.size() + 1 ||
                WStringView(folded).substr(0, kClassesRoot.size()) != kClassesRoot ||
                folded[kClassesRoot.size()] != u'\\')
                continue; // another hive, a key being removed, or the root itself
            // Cut from the unfolded text so that AddKey can record the name as written. The offset
            // was tested on the folded copy, so folding has to keep the length.
            const WString path(inner.substr(kClassesRoot.size() + 1));
            AddKey(path);
            current = Fold(path);
            if (m_keys.find(current) == m_keys.end())
                current.clear();
            continue;
        }
        if (current.empty() || line.size() < 2 || line[0] != u'@')
            continue;
        const WStringView value = TrimLeft(line.substr(1));
        if (value.empty() || value.front() != u'=')
            continue;
        Key& key = m_keys[current];
        // A later default value that is not a string also replaces an earlier string, leaving the
        // key without one.
        key.hasString = ParseString(TrimLeft(value.substr(1)), key.value);
        if (!key.hasString)
            key.value.clear();
    }
}

bool RegistryFile::HasKey(const WString& key) const
{
    return m_keys.find(Fold(key)) != m_keys.end();
}

// The pointer leads into the map, so a later Parse may change the text behind it. An empty string
// value gives a pointer to an empty string, not null.
const WString* RegistryFile::GetDefault(const WString& key) const
{
    const auto it = m_keys.find(Fold(key));
    return it != m_keys.end() && it->second.hasString ? &it->second.value : nullptr;
}

std::vector<WString> RegistryFile::GetSubKeys() const
{
    std::vector<WString> names;
    names.reserve(m_subKeys.size());
    // The map is keyed by folded name, so ".B" comes after ".a" whatever the case written.
    for (const auto& entry : m_subKeys)
        names.push_back(entry.second);
    return names;
}
