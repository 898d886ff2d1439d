/*
 * Finds a file's MIME type from its kind and name, and derives the icon, the type description and
 * the type name from that one result. MimeTypeOf is the shared step, so the three agree on what a
 * path is. The provider overrides both the icon and the type lookups, which keeps Qt's
 * content-based guess out of them.
 */
#include "platform/ui/SafeFileIcons.h"

#include "platform/FileStatus.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

#include <sys/stat.h>

namespace
{
QMimeType MimeTypeOf(const QString& path)
{
    const QMimeDatabase database;
    FileStatus status;
    // When the status can't be read, as for a missing path, the name alone decides.
    if (!GetFileStatus(PathRef(QFile::encodeName(path).toStdString()), status, false))
        return database.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    const mode_t mode = status.mode;
    const char* kind = S_ISDIR(mode)    ? "inode/directory"
                       : S_ISLNK(mode)  ? "inode/symlink"
                       : S_ISFIFO(mode) ? "inode/fifo"
                       : S_ISSOCK(mode) ? "inode/socket"
                       : S_ISCHR(mode)  ? "inode/chardevice"
                       : S_ISBLK(mode)  ? "inode/blockdevice"
                                        : nullptr;
    if (kind)
        return database.mimeTypeForName(QString::fromLatin1(kind));
    // A regular file: by its name alone, never by what it holds.
    return database.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
}
} // namespace

QIcon CSafeFileIconProvider::icon(IconType type) const
{
    return QFileIconProvider::icon(type);
}

QIcon CSafeFileIconProvider::icon(const QFileInfo& info) const
{
    const QMimeType type = MimeTypeOf(info.absoluteFilePath());
    if (type.name() == QLatin1String("inode/directory"))
        return QFileIconProvider::icon(Folder);
    // Tries the theme's exact icon, then the type's generic one, then the plain file icon, so a
    // theme lacking both still yields Qt's default.
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(type.genericIconName());
    return icon.isNull() ? QFileIconProvider::icon(File) : icon;
}

QString CSafeFileIconProvider::type(const QFileInfo& info) const
{
    return MimeTypeOf(info.absoluteFilePath()).comment();
}

CSafeFileIconProvider& GetSafeFileIconProvider()
{
    static CSafeFileIconProvider provider;
    return provider;
}

QString SafeMimeTypeNameOf(const QString& path)
{
    return MimeTypeOf(path).name();
}
