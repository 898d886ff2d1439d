/*
 * Turns a path or an extension into the index of a small icon in a shared registry. A request
 * passes three stages: GetSystemIconIndex checks that the text may have an icon, a lookup (the
 * replaceable one or the desktop's MIME matching) turns it into an icon name, and IconImageManager
 * turns the name into an index. Extension results are cached in front of this chain, suffix names
 * and icon indexes inside it. The cached indexes have meaning only for the current image manager,
 * so both are dropped together.
 */
#include "mainframe/ui/ExtentionIconManager.h"

#include "base/FilePaths.h"
#include "base/FileQueries.h"
#include "base/PathNames.h"
#include "base/Strings.h"

#include <QApplication>
#include <QDir>
#include <QMimeDatabase>
#include <QStyle>

namespace
{
// SHGFI_USEFILEATTRIBUTES is the one difference from kPathFlags: with it "." is an empty
// extension, without it a folder.
constexpr UINT kExtensionFlags =
    SHGFI_SYSICONINDEX | SHGFI_ICON | SHGFI_USEFILEATTRIBUTES | SHGFI_OPENICON | SHGFI_SMALLICON;
constexpr UINT kPathFlags = SHGFI_SYSICONINDEX | SHGFI_ICON | SHGFI_OPENICON | SHGFI_SMALLICON;

const QString kFolderIcon = QStringLiteral("folder");

// Without a desktop that names an icon theme, the installed Adwaita theme.
void ChooseIconTheme()
{
    const QString current = QIcon::themeName();
    // "hicolor" is the fallback theme of the icon theme standard, so it counts as no choice, like
    // an empty name.
    if (!current.isEmpty() && current != QLatin1String("hicolor"))
        return;
    // The first search path that holds the theme decides; when none does, the theme name stays as
    // it was.
    for (const QString& root : QIcon::themeSearchPaths())
        if (QDir(root + QStringLiteral("/Adwaita")).exists())
        {
            QIcon::setThemeName(QStringLiteral("Adwaita"));
            return;
        }
}

bool IsBlank(WChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == u'\v';
}

// The attributes of an absolute local item that exists, else
// INVALID_FILE_ATTRIBUTES. NormalizeFolderPath accepts every such item, so
// one probe settles it; the rest (items inside archives, streams, network
// paths, text it would trim) goes through the full test.
DWORD ProbeExistingItem(const WString& text)
{
    // text[0] and back() need a text that is not empty, which GetSystemIconIndex has checked
    // before the call.
    if (text[0] != u'/' || IsBlank(text.back()))
        return INVALID_FILE_ATTRIBUTES;
    return GetFileAttributesLong(text);
}

const QMimeDatabase& GetMimeDatabase()
{
    static const QMimeDatabase database;
    return database;
}

QString MimeIconName(const QMimeType& type)
{
    // The empty name of an invalid type becomes index -1 in GetIndexForName.
    if (!type.isValid())
        return {};
    const QString specific = type.iconName();
    if (QIcon::hasThemeIcon(specific))
        return specific;
    // The generic name is returned without asking the theme for it; if the theme lacks it,
    // GetIndexForName still falls back to the style's file icon.
    return type.genericIconName();
}
} // namespace

int IconImageManager::GetIndexForName(const QString& iconName)
{
    if (iconName.isEmpty())
        return -1;
    auto it = m_byName.find(iconName);
    // A stored -1 is returned here as well, so a name that failed once is not tried again by this
    // manager.
    if (it != m_byName.end())
        return it->second;
    QIcon icon = QIcon::fromTheme(iconName);
    // Style icons exist only in a widgets application; under any other application object a name
    // missing from the theme stays without an icon.
    auto* widgets = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (icon.isNull() && widgets)
    {
        const bool folder =
            iconName == kFolderIcon || iconName.startsWith(QLatin1String("folder-"));
        icon =
            QApplication::style()->standardIcon(folder ? QStyle::SP_DirIcon : QStyle::SP_FileIcon);
    }
    int index = -1;
    if (!icon.isNull())
    {
        // The index is the size before the push. Icons are only ever appended, which keeps indexes
        // already given out valid. Two names that fall back to the same style icon still get an
        // index each.
        index = int(m_icons.size());
        m_icons.push_back(icon);
    }
    m_byName.emplace(iconName, index);
    return index;
}

QIcon IconImageManager::GetIcon(int nIndex) const
{
    return nIndex >= 0 && size_t(nIndex) < m_icons.size() ? m_icons[size_t(nIndex)] : QIcon();
}

ExtentionIconManager& ExtentionIconManager::GetInstance()
{
    static ExtentionIconManager instance;
    return instance;
}

// The theme is settled here, before the instance can look up its first icon name.
ExtentionIconManager::ExtentionIconManager() : m_pImageManager(std::make_shared<IconImageManager>())
{
    ChooseIconTheme();
}

ExtentionIconManager::~ExtentionIconManager() = default;

std::shared_ptr<IconImageManager> ExtentionIconManager::GetImageManager()
{
    if (!m_pImageManager)
        m_pImageManager = std::make_shared<IconImageManager>();
    return m_pImageManager;
}

void ExtentionIconManager::SetIconLookup(IconLookup lookup)
{
    // The caches are left alone: an extension already cached keeps its index until ResetCache,
    // even under a new lookup.
    m_lookup = std::move(lookup);
}

void ExtentionIconManager::ResetCache()
{
    // The extension indexes point into the manager replaced below and would name wrong icons in
    // the new one. A caller still holding the old manager keeps it alive, with its own indexes.
    // The lookup set by SetIconLookup stays.
    m_extensions.clear();
    m_suffixIcons.clear();
    m_pImageManager = std::make_shared<IconImageManager>();
}

QString ExtentionIconManager::LookupSuffixIconName(const WString& suffix)
{
    WString key = suffix;
    // Lower case lets "GZ" and "gz" share one entry.
    MakeLower(key);
    auto it = m_suffixIcons.find(key);
    if (it != m_suffixIcons.end())
        return it->second;
    // The made-up name "x." + suffix is matched by its name alone, so no file is opened: "tar.gz"
    // is asked as "x.tar.gz".
    const QString name = MimeIconName(GetMimeDatabase().mimeTypeForFile(
        QStringLiteral("x.") + QString::fromStdU16String(key), QMimeDatabase::MatchExtension));
    m_suffixIcons.emplace(std::move(key), name);
    return name;
}

QString ExtentionIconManager::LookupDesktopIconName(const WString& text, UINT flags)
{
    return LookupDesktopIconName(text, flags, INVALID_FILE_ATTRIBUTES);
}

QString ExtentionIconManager::LookupDesktopIconName(const WString& text, UINT flags,
                                                    DWORD attributes)
{
    // This must come before the leading-dot test below, which would take "." for an empty suffix
    // and ".." for the suffix ".".
    if (!(flags & SHGFI_USEFILEATTRIBUTES) && (text == u"." || text == u".."))
        return kFolderIcon;
    if (!text.empty() && text[0] == u'.')
        return LookupSuffixIconName(text.substr(1));
    // Attributes found by the caller save a second look at the disk; IsFolder is asked only when
    // they are unknown.
    const bool folder = attributes != INVALID_FILE_ATTRIBUTES
                            ? (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                            : IsFolder(text);
    if (folder)
        return kFolderIcon;
    const WString name = ExtractFileName(text);
    // "/d/a.tar.gz" gives "tar.gz". ".profile" has no dot from position 1 on, and "a." has nothing
    // after its dot, so both are matched whole below.
    const size_t dot = name.find(u'.', 1); // a leading dot marks a hidden name
    if (dot != WString::npos && dot + 1 < name.size())
        return LookupSuffixIconName(name.substr(dot + 1));
    return MimeIconName(GetMimeDatabase().mimeTypeForFile(QString::fromStdU16String(name),
                                                          QMimeDatabase::MatchExtension));
}

int ExtentionIconManager::GetSystemIconIndex(const WString& text, UINT flags)
{
    if (text.empty() || !m_pImageManager || IsIpRangePath(text))
        return -1;
    DWORD attributes = INVALID_FILE_ATTRIBUTES;
    // A text that starts with a dot is taken as an extension and needs no existing item.
    if (text[0] != u'.')
    {
        attributes = ProbeExistingItem(text);
        WString path = text;
        if (attributes == INVALID_FILE_ATTRIBUTES && !NormalizeFolderPath(path))
            return -1;
    }
    // The text as given: NormalizeFolderPath only had to accept it.
    const QString name =
        m_lookup ? m_lookup(text, flags) : LookupDesktopIconName(text, flags, attributes);
    // An empty name from either lookup ends as -1.
    return m_pImageManager->GetIndexForName(name);
}

int ExtentionIconManager::GetIconIndexForExtension(const WString& extension)
{
    if (!m_pImageManager)
        return -1;
    WString key = extension;
    MakeLower(key);
    const size_t first = key.find_first_not_of(u"\\/");
    const size_t last = key.find_last_not_of(u"\\/");
    // "/TXT/" has become "/txt/" and is cut to "txt"; a text of slashes only becomes the empty
    // key, asked as ".".
    key = first == WString::npos ? WString() : key.substr(first, last - first + 1);
    auto it = m_extensions.find(key);
    if (it != m_extensions.end())
        return it->second;
    const int index = GetSystemIconIndex(u"." + key, kExtensionFlags);
    m_extensions.emplace(key, index);
    return index;
}

int GetFileIconIndex(const WString& path)
{
    ExtentionIconManager& manager = ExtentionIconManager::GetInstance();
    // A path that fails the check, such as a missing file, gives -1 and goes on to the two
    // fallbacks below.
    const int index = manager.GetSystemIconIndex(path, kPathFlags);
    if (index != -1)
        return index;
    if (IsFolder(path))
        return manager.GetSystemIconIndex(u".", kPathFlags);
    return manager.GetIconIndexForExtension(GetFileExtension(path));
}
