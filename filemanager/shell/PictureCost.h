// What decoding a picture file takes in memory, told from its header before
// any decoder runs, and the process-wide budget every decode of the item
// pane, the picture view and the thumbnails draws from.
//
// The image libraries under the toolkit keep buffers that no allocation
// limit of the toolkit sees: libjpeg holds every coefficient of a
// progressive or multi-scan JPEG at full size whatever size is asked for,
// and libpng allocates a chunk's declared length before it reads a byte of
// it (the toolkit lifts libpng's own limit). A header of a few bytes can
// declare gigabytes of either. The probe walks the headers of the formats
// whose decoders it knows (JPEG, PNG, GIF, BMP) far enough to see those
// costs, and the plan says at what size a decode stays within a budget, or
// that none does.
//
//   PictureProbe probe = ProbePicture(readAt, fileSize);
//   PictureDecodePlan plan = PlanPictureDecode(probe, 400, 300, kPictureDecodeBudget);
//   if (!plan.fits) ...                      // too large to show
//   PictureBudgetLease lease(plan.peakBytes); // waits for other decodes
//   ... decode at plan.width x plan.height ...
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>

// What all decodes of the process together may take at their peak, as
// estimated (the estimate leaves room below the 256 MB a decode may take
// over the process's baseline).
constexpr uint64_t kPictureDecodeBudget = uint64_t(200) << 20;

enum class PictureFormat
{
    Unknown, // none of the four below: the toolkit's reader decides
    Jpeg,
    Png,
    Gif,
    Bmp,
};

struct PictureProbe
{
    PictureFormat format = PictureFormat::Unknown;
    // The header was read through and declares a picture.
    bool valid = false;
    // The header declares more than the file holds (a chunk or segment
    // running past the end): the decoder would allocate for it first.
    bool damaged = false;
    // The size the decoder gives at its natural scale.
    uint32_t width = 0;
    uint32_t height = 0;
    // Bytes a pixel of the decoder's picture takes.
    uint32_t bytesPerPixel = 4;
    // Memory the decoder holds whatever size is asked for: coefficient
    // arrays, kept chunks and markers, row buffers.
    uint64_t fixedBytes = 0;
    // The decoder makes the picture at its natural size and scales it
    // afterwards (no scaling inside the decoder).
    bool decodesWhole = true;
    // JPEG: the decoder scales by eighths (libjpeg's M/8).
    bool scalesByEighths = false;
};

// Reads up to count bytes at offset into buffer; answers how many it read.
using PictureReadAt = std::function<size_t(uint64_t offset, void* buffer, size_t count)>;

// Walks the header of a JPEG, PNG, GIF or BMP file of fileSize bytes. Any
// other file answers format Unknown (not valid).
PictureProbe ProbePicture(const PictureReadAt& read, uint64_t fileSize);

// The probe of a file of another format, from the size its reader reports
// (0 x 0 when it reports none): decoded whole, 4 bytes a pixel.
PictureProbe ProbeOtherPicture(uint32_t width, uint32_t height);

struct PictureDecodePlan
{
    bool fits = false;
    // The size to ask the decoder for: the natural size fitted into the box
    // (never enlarged), made smaller where that alone keeps the decode
    // within the budget.
    uint32_t width = 0;
    uint32_t height = 0;
    // The estimated peak of the decode, the copies made after it included.
    uint64_t peakBytes = 0;
};

// The estimated peak of decoding to width x height.
uint64_t EstimatePictureDecode(const PictureProbe& probe, uint32_t width, uint32_t height);

// The decode of a probed picture into a box (0 x 0: the natural size) within
// the budget; fits is false for a damaged or invalid probe and for a picture
// whose decoder needs more than the budget at any size.
PictureDecodePlan PlanPictureDecode(const PictureProbe& probe, uint32_t boxWidth,
                                    uint32_t boxHeight, uint64_t budget);

// The natural size fitted into the box, never enlarged: each side times the
// smaller ratio, truncated, but never below 1 (a side of 0 counts as
// ratio 1).
void FitPictureSize(uint64_t width, uint64_t height, uint64_t boxWidth, uint64_t boxHeight,
                    uint32_t& fittedWidth, uint32_t& fittedHeight);

// The estimated bytes the decodes now running hold together. Each decode
// takes a lease for its estimate first and waits while the others leave too
// little; a lease larger than the whole budget is never granted (the plan
// refuses such a decode before).
class PictureMemoryBudget
{
public:
    explicit PictureMemoryBudget(uint64_t total) : m_total(total) {}

    // Waits until bytes fit beside the leases held; false (at once) for more
    // than the total.
    bool Acquire(uint64_t bytes);
    void Release(uint64_t bytes);
    uint64_t InUse() const;
    uint64_t GetTotal() const { return m_total; }

    // The budget of this process's picture decodes (kPictureDecodeBudget).
    static PictureMemoryBudget& Process();

private:
    const uint64_t m_total;
    mutable std::mutex m_mutex;
    std::condition_variable m_freed;
    uint64_t m_inUse = 0;
};

class PictureBudgetLease
{
public:
    PictureBudgetLease(uint64_t bytes, PictureMemoryBudget& budget = PictureMemoryBudget::Process())
        : m_budget(budget), m_bytes(bytes), m_held(budget.Acquire(bytes))
    {
    }
    ~PictureBudgetLease()
    {
        if (m_held)
            m_budget.Release(m_bytes);
    }
    PictureBudgetLease(const PictureBudgetLease&) = delete;
    PictureBudgetLease& operator=(const PictureBudgetLease&) = delete;

    bool IsHeld() const { return m_held; }

private:
    PictureMemoryBudget& m_budget;
    uint64_t m_bytes;
    bool m_held;
};
