#include "filemanager/shell/ui/ShellImageExtractor.h"

#include "base/FilePaths.h"
#include "base/FileQueries.h"
#include "filemanager/shell/ThumbnailCache.h"
#include "filemanager/shell/ui/ItemImageCache.h"
#include "platform/MountTable.h"

#include <QFile>
#include <QImageReader>
#include <QMimeDatabase>
#include <QPainter>

#include <chrono>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

std::atomic<uint64_t> ShellImageExtractor::s_nDecodes{0};
std::atomic<bool> ShellImageExtractor::s_bHoldDecodes{false};

namespace
{
// Above this a picture is not decoded (a header may declare any size).
constexpr int kAllocationLimitMB = 256;

bool IsRefusedPath(const WString& path)
{
    return IsUrlPath(path) || IsIpRangePath(path);
}

bool IsTypeName(const WString& path)
{
    return !path.empty() && path[0] == u'.';
}

// The native path without the trailing separator a folder was given.
std::string NativeItemPath(const WString& path)
{
    std::string native = NativePath(path);
    while (native.size() > 1 && native.back() == '/')
        native.pop_back();
    return native;
}

bool IsMountPoint(const std::string& native, std::string& mountPoint)
{
    const auto table = GetCurrentMountTable();
    if (!table)
        return false;
    const MountEntry* entry = FindMountOfPath(*table, native);
    if (!entry || entry->mountPoint != native)
        return false;
    mountPoint = entry->mountPoint;
    return true;
}

// The picture as drawn on opaque black.
QImage OnBlack(const QImage& picture)
{
    if (!picture.hasAlphaChannel())
        return picture.convertToFormat(QImage::Format_RGB32);
    QImage out(picture.size(), QImage::Format_RGB32);
    out.fill(Qt::black);
    QPainter painter(&out);
    painter.drawImage(0, 0, picture);
    painter.end();
    return out;
}

// The size of the picture fitted into the asked box, never enlarged: each
// side times the smaller ratio, truncated (a side of 0 counts as ratio 1).
QSize FittedSize(const QSize& picture, const QSize& asked)
{
    const int64_t pw = picture.width(), ph = picture.height();
    const int64_t aw = asked.width(), ah = asked.height();
    // Ratios as fractions num/den; the smaller one wins, capped at 1.
    int64_t num = 1, den = 1;
    if (pw > 0 && aw * den < num * pw)
        num = aw, den = pw;
    if (ph > 0 && ah * den < num * ph)
        num = ah, den = ph;
    return QSize(int(pw * num / den), int(ph * num / den));
}

bool OpenForReader(const std::string& native, QFile& file)
{
    const int fd = OpenRegularFileForReading(native);
    if (fd < 0)
        return false;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
    {
        ::close(fd);
        return false;
    }
    return true;
}

// The file decoded: at its natural size for (0, 0), which is written back,
// else fitted into the size, which becomes the fitted size.
QImage DecodePicture(const std::string& native, QSize& size)
{
    QFile file;
    if (!OpenForReader(native, file))
        return {};
    QImageReader reader(&file);
    reader.setAllocationLimit(kAllocationLimitMB);
    ShellImageExtractor::s_nDecodes.fetch_add(1, std::memory_order_relaxed);
    while (ShellImageExtractor::s_bHoldDecodes.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    QSize natural = reader.size();
    const bool whole = size.width() == 0 && size.height() == 0;
    QImage picture;
    if (!natural.isValid() || natural.isEmpty())
    {
        // The format tells its size only by decoding.
        picture = reader.read();
        natural = picture.size();
    }
    if (natural.isEmpty())
        return {};
    if (whole)
    {
        if (picture.isNull())
            picture = reader.read();
        if (picture.isNull() || picture.size().isEmpty())
            return {};
        size = picture.size();
        return OnBlack(picture);
    }
    const QSize fitted = FittedSize(natural, size);
    size = fitted;
    if (fitted.isEmpty())
        return {};
    if (picture.isNull())
    {
        if (fitted != natural)
            reader.setScaledSize(fitted);
        picture = reader.read();
        if (picture.isNull())
            return {};
    }
    if (picture.size() != fitted)
        picture = picture.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return OnBlack(picture);
}

// A current picture of the file from the desktop's thumbnail cache, fitted
// into the size; null when there is none.
QImage ReadCachedThumbnail(const std::string& native, const QSize& size)
{
    struct stat st{};
    if (::stat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    const QString mtime = QString::number(qlonglong(st.st_mtim.tv_sec));
    const bool preferLarge = std::max(size.width(), size.height()) > kThumbnailNormalSize;
    for (const bool large : {preferLarge, !preferLarge})
    {
        const std::string cached = ThumbnailCacheFile(native, large);
        QFile file;
        if (cached.empty() || !OpenForReader(cached, file))
            continue;
        QImageReader reader(&file, "png");
        reader.setAllocationLimit(kAllocationLimitMB);
        // The reader's own text() splits keys at ':', so the key is read
        // from the decoded picture (thumbnails are small).
        QImage picture = reader.read();
        if (picture.isNull() || picture.size().isEmpty() ||
            picture.text(QStringLiteral("Thumb::MTime")) != mtime)
            continue;
        const QSize fitted = FittedSize(picture.size(), size);
        if (fitted.isEmpty())
            continue;
        if (fitted != picture.size())
            picture = picture.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return OnBlack(picture);
    }
    return {};
}

QMimeType MimeTypeOf(const WString& path, bool typeName)
{
    QMimeDatabase db;
    if (typeName)
    {
        if (path == u".")
            return db.mimeTypeForName(QStringLiteral("inode/directory"));
        return db.mimeTypeForFile(QStringLiteral("x") + QString::fromStdU16String(path),
                                  QMimeDatabase::MatchExtension);
    }
    if (IsFolder(path))
        return db.mimeTypeForName(QStringLiteral("inode/directory"));
    return db.mimeTypeForFile(QFile::decodeName(QByteArray::fromStdString(NativeItemPath(path))),
                              QMimeDatabase::MatchExtension);
}
} // namespace

QImage CopyBitmap(const QImage& bitmap)
{
    if (bitmap.isNull())
        return {};
    return bitmap.copy();
}

WString GetItemTypeName(const WString& path)
{
    if (IsFolder(path))
        return u".";
    size_t nameStart = path.find_last_of(u'/');
    nameStart = nameStart == WString::npos ? 0 : nameStart + 1;
    const size_t dot = path.find_last_of(u'.');
    if (dot == WString::npos || dot < nameStart)
        return u".";
    return u"." + path.substr(dot + 1);
}

ShellImageExtractor::ShellImageExtractor() = default;

ShellImageExtractor::~ShellImageExtractor()
{
    Clear();
}

void ShellImageExtractor::Clear()
{
    m_bitmap = QImage();
    m_largeIcon = ItemIcon();
    m_smallIcon = ItemIcon();
}

bool ShellImageExtractor::ExtractImages(const WString& path, QSize& size)
{
    if (IsRefusedPath(path))
        return false;
    WString typeName;
    bool haveTypeName = false;
    const auto type = [&]() -> const WString& {
        if (!haveTypeName)
        {
            typeName = IsTypeName(path) ? path : GetItemTypeName(path);
            haveTypeName = true;
        }
        return typeName;
    };
    ExtractThumbnail(path, size);
    if (m_bitmap.isNull())
        ExtractThumbnail(type(), size);
    ExtractLargeIcon(path, false);
    if (m_largeIcon.IsEmpty())
        ExtractLargeIcon(type(), true);
    ExtractSmallIcon(path, false);
    if (m_smallIcon.IsEmpty())
        ExtractSmallIcon(type(), true);
    return true;
}

QImage ShellImageExtractor::DecodeFitted(const WString& pathIn, const QSize& box)
{
    WString path = pathIn;
    if (IsRefusedPath(path) || IsTypeName(path) || !NormalizeFolderPath(path) || box.isEmpty())
        return {};
    QSize size = box;
    return DecodePicture(NativeItemPath(path), size);
}

bool ShellImageExtractor::ExtractThumbnail(const WString& pathIn, QSize& size)
{
    if (IsRefusedPath(pathIn))
        return false;
    WString path = pathIn;
    const bool typeName = IsTypeName(path);
    if (!typeName && !NormalizeFolderPath(path))
        return false;
    if (!m_bitmap.isNull())
        return true;

    enum class Store
    {
        None,
        Drive,
        Cache,
    } store = Store::None;
    const bool sized = size.width() != 0 && size.height() != 0;
    const std::string native = typeName ? std::string() : NativeItemPath(path);
    std::string mountPoint;
    if (sized)
    {
        if (!typeName && size == QSize(kSmallIconSize, kSmallIconSize) &&
            IsMountPoint(native, mountPoint))
        {
            if (!ItemImageCache::GetDriveBitmap(mountPoint, m_bitmap))
                store = Store::Drive;
        }
        else if (ItemImageCache::IsCacheable(path))
        {
            if (!ItemImageCache::GetBitmap(path, m_bitmap))
                store = Store::Cache;
        }
    }
    if (m_bitmap.isNull() && !typeName)
    {
        if (sized)
            m_bitmap = ReadCachedThumbnail(native, size);
        if (m_bitmap.isNull())
            m_bitmap = DecodePicture(native, size);
    }
    if (store == Store::Drive)
        ItemImageCache::SetDriveBitmap(mountPoint, m_bitmap);
    else if (store == Store::Cache)
        ItemImageCache::SetBitmap(path, m_bitmap);
    return true;
}

bool ShellImageExtractor::ExtractLargeIcon(const WString& path, bool)
{
    return ExtractIcon(path, true);
}

bool ShellImageExtractor::ExtractSmallIcon(const WString& path, bool)
{
    return ExtractIcon(path, false);
}

bool ShellImageExtractor::ExtractIcon(const WString& pathIn, bool large)
{
    if (IsRefusedPath(pathIn))
        return false;
    WString path = pathIn;
    const bool typeName = IsTypeName(path);
    if (!typeName && !NormalizeFolderPath(path))
        return false;
    ItemIcon& slot = large ? m_largeIcon : m_smallIcon;
    const bool cacheable = ItemImageCache::IsCacheable(path);
    bool store = false;
    if (slot.IsEmpty() && cacheable && !ItemImageCache::GetIcon(path, large, slot))
        store = true;
    if (slot.nIndex == 0 && cacheable)
        slot.nIndex = ItemImageCache::GetIconIndex(path, large);
    if (slot.IsEmpty())
    {
        const QMimeType type = MimeTypeOf(path, typeName);
        if (type.isValid())
        {
            // Copied whole: the mime database shares its texts among all
            // threads, and their counts change inside Qt, where the thread
            // checker cannot follow them.
            const QString name = type.iconName();
            const QString generic = type.genericIconName();
            slot.strName = QString(name.constData(), name.size());
            slot.strGeneric = QString(generic.constData(), generic.size());
        }
        if (!typeName)
        {
            struct stat st{};
            if (::lstat(NativeItemPath(path).c_str(), &st) == 0 && S_ISLNK(st.st_mode))
                slot.nIndex |= kOverlayLink << kOverlayShift;
        }
    }
    if (store)
        ItemImageCache::SetIcon(path, large, slot);
    return true;
}

uint32_t FetchItemImagesThreadProc(ItemImageRequest* pRequest)
{
    {
        ShellImageExtractor extractor;
        QSize size = pRequest->size;
        extractor.ExtractImages(pRequest->strPath, size);
        pRequest->result.width = size.width();
        pRequest->result.height = size.height();
        // No image-context object exists here, so the second pass always runs.
        size = QSize(256, 256);
        extractor.ExtractImages(pRequest->strPath, size);
        if (pRequest->result.bitmap.isNull())
        {
            pRequest->result.bitmap = std::move(extractor.m_bitmap);
            extractor.m_bitmap = QImage();
            if (!pRequest->result.bitmap.isNull())
            {
                pRequest->result.width = pRequest->result.bitmap.width();
                pRequest->result.height = pRequest->result.bitmap.height();
            }
        }
        if (pRequest->result.bitmap.isNull() && pRequest->result.largeIcon.IsEmpty())
        {
            pRequest->result.largeIcon = extractor.m_largeIcon;
            pRequest->result.width = kLargeIconSize;
            pRequest->result.height = kLargeIconSize;
        }
        if (IsWindow(pRequest->hWnd))
            PostMessage(pRequest->hWnd, WM_ITEM_IMAGES_READY, 0, 0);
    }
    pRequest->hEventDone.Set();
    return 0;
}

void FreeItemImageCache()
{
    ItemImageCache::Free();
}
