#include "filemanager/shell/ui/ShellImageExtractor.h"

#include "app/core/AppStringTable.h"
#include "base/FilePaths.h"
#include "base/FileQueries.h"
#include "filemanager/shell/PictureCost.h"
#include "filemanager/shell/ThumbnailCache.h"
#include "filemanager/shell/ui/ItemImageCache.h"
#include "platform/FileAccess.h"
#include "platform/FileStatus.h"
#include "platform/MountTable.h"
#include "platform/SystemErrors.h"

#include <QFile>
#include <QImageReader>
#include <QMimeDatabase>
#include <QPainter>

#include <chrono>
#include <climits>
#include <cstring>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

std::atomic<uint64_t> ShellImageExtractor::s_nDecodes{0};
std::atomic<bool> ShellImageExtractor::s_bHoldDecodes{false};

namespace
{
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

// The size of the picture fitted into the asked box, never enlarged.
QSize FittedSize(const QSize& picture, const QSize& asked)
{
    uint32_t w = 0, h = 0;
    FitPictureSize(uint64_t(std::max(picture.width(), 0)), uint64_t(std::max(picture.height(), 0)),
                   uint64_t(std::max(asked.width(), 0)), uint64_t(std::max(asked.height(), 0)), w,
                   h);
    return QSize(int(w), int(h));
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

PictureReadAt ReadAtOf(int fd, uint64_t base = 0)
{
    return [fd, base](uint64_t offset, void* buffer, size_t count) -> size_t
    {
        const int64_t n = ReadAt(fd, buffer, count, base + offset);
        return n > 0 ? size_t(n) : 0;
    };
}

// The probe of a format the header walk does not know, from what its reader
// reports. An icon whose first image is a PNG is that PNG's probe: the
// icon reader hands it to the PNG decoder.
PictureProbe ProbeByReader(QImageReader& reader, int fd, uint64_t fileSize)
{
    const QByteArray format = reader.format().toLower();
    // A format the walk knows under a looser test of the reader: not what
    // its header says it is.
    if (format.isEmpty() || format == "jpeg" || format == "jpg" || format == "png" ||
        format == "gif" || format == "bmp")
        return {};
    if (format == "ico" || format == "cur")
    {
        uint8_t entry[16] = {};
        if (ReadAt(fd, entry, sizeof entry, 6) == int64_t(sizeof entry))
        {
            const uint64_t bytes = uint64_t(entry[8]) | uint64_t(entry[9]) << 8 |
                                   uint64_t(entry[10]) << 16 | uint64_t(entry[11]) << 24;
            const uint64_t at = uint64_t(entry[12]) | uint64_t(entry[13]) << 8 |
                                uint64_t(entry[14]) << 16 | uint64_t(entry[15]) << 24;
            uint8_t magic[8] = {};
            if (at < fileSize && ReadAt(fd, magic, 8, at) == 8 &&
                std::memcmp(magic, "\x89PNG", 4) == 0)
                return ProbePicture(ReadAtOf(fd, at), std::min(bytes, fileSize - at));
        }
    }
    const QSize natural = reader.size();
    if (!natural.isValid() || natural.isEmpty())
        return {};
    PictureProbe probe = ProbeOtherPicture(uint32_t(natural.width()), uint32_t(natural.height()));
    // Text formats are read whole before they are parsed.
    probe.fixedBytes += 2 * fileSize;
    return probe;
}

const char* ReaderFormat(PictureFormat format)
{
    switch (format)
    {
    case PictureFormat::Jpeg: return "jpeg";
    case PictureFormat::Png: return "png";
    case PictureFormat::Gif: return "gif";
    case PictureFormat::Bmp: return "bmp";
    case PictureFormat::Unknown: break;
    }
    return nullptr;
}

// Whether the file's first bytes are the mark of a format that cannot be
// mistaken for another (a BMP's "BM" can begin any text).
bool HasPictureMark(PictureFormat format)
{
    return format == PictureFormat::Jpeg || format == PictureFormat::Png ||
           format == PictureFormat::Gif;
}

// The picture read from an open file into the box ((0, 0): its natural
// size), within the process's picture budget; the size becomes the size
// decoded. The plan counts the copy on black the callers make. A file that
// does not decode is Damaged when it claims a format (`named`: its name
// says picture) and a reader knows it, UnknownFormat when it claims to be
// a picture no reader knows, else NoPicture.
QImage ReadBounded(QFile& file, const QByteArray& forcedFormat, QSize& size,
                   PictureDecodeStatus& status, bool named = false)
{
    status = PictureDecodeStatus::NoPicture;
    const int fd = file.handle();
    FileStatus st;
    if (fd < 0 || !GetOpenFileStatus(fd, st))
        return {};
    const uint64_t fileSize = st.size;
    PictureProbe probe = ProbePicture(ReadAtOf(fd), fileSize);
    const char* known = ReaderFormat(probe.format);
    const bool claimed = named || HasPictureMark(probe.format);
    QImageReader reader(&file, known ? QByteArray(known) : forcedFormat);
    if (!known)
        probe = ProbeByReader(reader, fd, fileSize);
    const auto refused = [&]
    {
        if (claimed)
            status = known || !reader.format().isEmpty() ? PictureDecodeStatus::Damaged
                                                         : PictureDecodeStatus::UnknownFormat;
        return QImage();
    };
    // A header that declares more than the file holds is damaged, never a
    // reason to allocate.
    if (probe.damaged)
    {
        status = PictureDecodeStatus::Damaged;
        return {};
    }
    if (!probe.valid)
        return refused();
    const bool whole = size.width() == 0 && size.height() == 0;
    const PictureDecodePlan plan =
        PlanPictureDecode(probe, whole ? 0 : uint32_t(std::max(size.width(), 1)),
                          whole ? 0 : uint32_t(std::max(size.height(), 1)), kPictureDecodeBudget);
    if (!plan.fits)
    {
        status = PictureDecodeStatus::TooLarge;
        return {};
    }
    PictureBudgetLease lease(plan.peakBytes);
    if (!lease.IsHeld())
    {
        status = PictureDecodeStatus::TooLarge;
        return {};
    }
    // No pixel buffer beyond the plan is made, whatever the decoder finds
    // further on in the file.
    reader.setAllocationLimit(int(std::min<uint64_t>(plan.peakBytes >> 20, INT_MAX - 1)) + 1);
    const QSize wanted(int(plan.width), int(plan.height));
    if (wanted != QSize(int(probe.width), int(probe.height)))
        reader.setScaledSize(wanted);
    QImage picture;
    if (!reader.read(&picture) || picture.isNull() || picture.size().isEmpty())
        return refused();
    if (picture.size() != wanted && !wanted.isEmpty())
        picture = picture.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    size = picture.size();
    status = PictureDecodeStatus::Decoded;
    return picture;
}

// Whether the file's name says it is a picture (a picture type by its
// extension).
bool IsNamedAsPicture(const std::string& native)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(
        QFile::decodeName(QByteArray::fromStdString(native)), QMimeDatabase::MatchExtension);
    return type.isValid() && type.name().startsWith(QLatin1String("image/"));
}

// The file decoded: at its natural size for (0, 0), else fitted into the
// size; the size becomes the size decoded. A picture that cannot be opened
// leaves the errno in `error`.
QImage DecodePicture(const std::string& native, QSize& size, PictureDecodeStatus& status,
                     int& error)
{
    status = PictureDecodeStatus::NoPicture;
    error = 0;
    QFile file;
    if (!OpenForReader(native, file))
    {
        const int why = errno;
        struct stat st{};
        const bool found = ::stat(native.c_str(), &st) == 0;
        if (found && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
            status = PictureDecodeStatus::NotRegular;
        else if ((!found || S_ISREG(st.st_mode)) && why != 0 && IsNamedAsPicture(native))
        {
            status = PictureDecodeStatus::Unreadable;
            error = why;
        }
        return {};
    }
    ShellImageExtractor::s_nDecodes.fetch_add(1, std::memory_order_relaxed);
    while (ShellImageExtractor::s_bHoldDecodes.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const QImage picture = ReadBounded(file, QByteArray(), size, status, IsNamedAsPicture(native));
    return picture.isNull() ? picture : OnBlack(picture);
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
        // Thumbnails are small, but the cache is written by any program:
        // the file is read as any picture is. The reader's own text()
        // splits keys at ':', so the key is read from the decoded picture.
        QSize natural(0, 0);
        PictureDecodeStatus status;
        QImage picture = ReadBounded(file, "png", natural, status);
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

QString PictureRefusalText(PictureDecodeStatus status, int error)
{
    auto& strings = CAppStringTable::GetInstance();
    auto text = [&](uint32_t id, const WChar* key)
    { return QString::fromStdU16String(strings.GetString(id, key)); };
    switch (status)
    {
    case PictureDecodeStatus::TooLarge: return text(40300, u"IDS_PICTURE_TOO_LARGE_TO_SHOW");
    case PictureDecodeStatus::NotRegular: return text(40301, u"IDS_PICTURE_NOT_A_REGULAR_FILE");
    case PictureDecodeStatus::Damaged: return text(40302, u"IDS_PICTURE_DAMAGED");
    case PictureDecodeStatus::UnknownFormat: return text(40303, u"IDS_PICTURE_UNKNOWN_FORMAT");
    case PictureDecodeStatus::Unreadable:
        return error ? QString::fromStdString(GetErrnoText(error))
                     : text(40304, u"IDS_PICTURE_UNREADABLE");
    case PictureDecodeStatus::NoPicture:
    case PictureDecodeStatus::Decoded: break;
    }
    return QString();
}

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
    m_decodeStatus = PictureDecodeStatus::NoPicture;
    m_nDecodeError = 0;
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

QImage ShellImageExtractor::DecodeFitted(const WString& pathIn, const QSize& box,
                                         PictureDecodeStatus* status, int* error)
{
    PictureDecodeStatus made = PictureDecodeStatus::NoPicture;
    int why = 0;
    if (status)
        *status = made;
    if (error)
        *error = why;
    WString path = pathIn;
    if (IsRefusedPath(path) || IsTypeName(path) || !NormalizeFolderPath(path) || box.isEmpty())
        return {};
    QSize size = box;
    QImage picture = DecodePicture(NativeItemPath(path), size, made, why);
    if (status)
        *status = made;
    if (error)
        *error = why;
    return picture;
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
            m_bitmap = DecodePicture(native, size, m_decodeStatus, m_nDecodeError);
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
        pRequest->result.status = pRequest->result.bitmap.isNull() ? extractor.m_decodeStatus
                                                                   : PictureDecodeStatus::Decoded;
        pRequest->result.error = pRequest->result.bitmap.isNull() ? extractor.m_nDecodeError : 0;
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
