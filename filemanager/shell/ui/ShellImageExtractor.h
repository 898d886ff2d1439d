// The pictures of a file-system item: a thumbnail and a large and a small
// icon. Every place that shows an item's picture gets it here.
//
// Workers make QImages and icon names only; icons and pixmaps are made on the
// GUI thread (ItemIcons.h). An extractor belongs to one thread and is never
// shared.
//
// The thumbnail comes from the freedesktop thumbnail cache when it holds a
// current one (read only: the program never writes it), else from decoding
// the file with QImageReader at the asked size. Only regular files are
// opened: FIFOs, sockets, devices and link loops get no picture. Every decode
// stays within the process's picture budget (PictureCost.h): the header is
// read first, a picture is decoded smaller where that keeps it within, and
// one that no size keeps within is not decoded at all. The icon is
// named by QMimeDatabase from the name alone, so the file is not read for it.
//
// When the item yields nothing, the type name ("." plus the extension, "."
// alone for folders and names without one) is asked instead, so every item
// shows at least the picture of its type. The type pictures of "." and
// ".txt" are made once per process (ItemImageCache).
#pragma once

#include "base/Types.h"
#include "platform/Ids.h"
#include "platform/Threads.h"
#include "platform/WindowMessages.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>
#include <cstdint>
#include <thread>

// Posted to the requesting window when an ItemImageRequest is done.
constexpr UINT WM_ITEM_IMAGES_READY = WM_USER + 4;

// The sizes an icon stands for where no picture was found.
constexpr int kLargeIconSize = 32;
constexpr int kSmallIconSize = 16;

// The overlay of an icon rides in the top 8 bits of its index.
constexpr uint32_t kOverlayShift = 24;
constexpr uint32_t kOverlayLink = 1;

// An icon as a worker knows it: the theme names (the type's own and its
// generic one) and the index, whose top 8 bits are the overlay. The GUI
// thread turns it into the icon.
struct ItemIcon
{
    QString strName;
    QString strGeneric;
    uint32_t nIndex = 0;

    bool IsEmpty() const { return strName.isEmpty() && strGeneric.isEmpty(); }
};

// What became of a file's picture. A file claims to be a picture by its
// name (a picture type by its extension) or by the mark of a JPEG, PNG or
// GIF at its start; of the others only what decodes is a picture.
enum class PictureDecodeStatus
{
    NoPicture,     // no picture, and the file does not claim to be one
    Decoded,
    TooLarge,      // decoding it would take more memory than a picture may
    NotRegular,    // a FIFO, socket or device: never read for a picture
    Damaged,       // it claims a format whose reader finds its data broken
    UnknownFormat, // it claims to be a picture, but no reader knows its data
    Unreadable,    // it claims to be a picture and cannot be opened (errno)
};

// Why a file shows no picture, as the picture views say it beside its name
// ("too large to show", "damaged", the system's reason it cannot be read...);
// empty for the other outcomes. `error` is the errno of Unreadable.
QString PictureRefusalText(PictureDecodeStatus status, int error = 0);

struct ItemImageResult
{
    QImage bitmap;
    PictureDecodeStatus status = PictureDecodeStatus::NoPicture;
    int error = 0; // the errno of Unreadable
    ItemIcon largeIcon;
    int width = 0;
    int height = 0;
};

// A copy of the picture that shares nothing with it; null for null.
QImage CopyBitmap(const QImage& bitmap);

// The type name of an item: "." for a folder, else "." plus the extension of
// its name (the text after the name's last '.', empty when there is none).
WString GetItemTypeName(const WString& path);

class ShellImageExtractor
{
public:
    ShellImageExtractor();
    ~ShellImageExtractor();
    ShellImageExtractor(const ShellImageExtractor&) = delete;
    ShellImageExtractor& operator=(const ShellImageExtractor&) = delete;

    void Clear();

    // size (0, 0) asks for the natural size. Fills only the slots still
    // empty, so a second call at another size adds what the first did not
    // find. False for paths that are refused (addresses, IP ranges), else
    // true, also when nothing was found.
    bool ExtractImages(const WString& path, QSize& size);
    bool ExtractThumbnail(const WString& path, QSize& size);
    bool ExtractLargeIcon(const WString& path, bool typeNameMode);
    bool ExtractSmallIcon(const WString& path, bool typeNameMode);

    // A picture file decoded no bigger than the box, keeping its aspect and
    // never enlarged; formats that can (JPEG) decode at the smaller size
    // directly. Null for refused paths and what is no picture (the status
    // says which). The caches are left alone: the box is the caller's own.
    static QImage DecodeFitted(const WString& path, const QSize& box,
                               PictureDecodeStatus* status = nullptr, int* error = nullptr);

    QImage m_bitmap;
    // What the last decode of a file made of it (and the errno of
    // Unreadable).
    PictureDecodeStatus m_decodeStatus = PictureDecodeStatus::NoPicture;
    int m_nDecodeError = 0;
    ItemIcon m_largeIcon;
    ItemIcon m_smallIcon;

    // Pictures decoded from files by all extractors of the process (a test
    // seam: which rows a worker really loaded).
    static std::atomic<uint64_t> s_nDecodes;
    // While set, every decode waits after it is counted (a test seam: holds
    // a worker in the middle of a row while the list hands it new work).
    static std::atomic<bool> s_bHoldDecodes;

private:
    bool ExtractIcon(const WString& path, bool large);
};

// One request of a window that must not wait: the worker fills the result,
// posts WM_ITEM_IMAGES_READY to the window if it still exists and sets the
// done event. The owner reads the result only after the event.
struct ItemImageRequest
{
    ThreadEvent hEventDone{ThreadEvent::Reset::Auto};
    HWND hWnd = nullptr;
    WString strPath;
    // The box the picture is decoded into (never enlarged); (0, 0) decodes
    // it at its natural size.
    QSize size{0, 0};
    ItemImageResult result;
    std::thread hThread;
};

uint32_t FetchItemImagesThreadProc(ItemImageRequest* pRequest);

// Frees the type pictures and the drive-root pictures (at exit; tests).
void FreeItemImageCache();
