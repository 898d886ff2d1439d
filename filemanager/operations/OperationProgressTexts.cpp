/*
 * Turns one snapshot of a job's counters into the strings and the bar position that a progress
 * window draws. MakeProgressTexts drives it: it picks the string set for the window kind, works
 * out the range, and passes the numbers through the time, speed and bar helpers. A range whose end
 * equals its start counts as unknown, and the texts then speak of time spent instead of time
 * remaining. A delete's range counts items while the other kinds count bytes, so several branches
 * only keep the two units apart.
 */
#include "filemanager/operations/OperationProgressTexts.h"

#include "app/core/AppStringTable.h"
#include "base/Strings.h"
#include "filemanager/operations/PathsListProcessor.h"

namespace
{
using u128 = unsigned __int128;

// Puts the arguments in place of the "%s" of a format, in order.
WString Fill(const WString& format, std::initializer_list<WString> args)
{
    // Inserted text is not scanned again, so a path that itself contains "%s" comes out unchanged.
    // A "%s" beyond the last argument vanishes, and surplus arguments are ignored.
    WString out;
    auto arg = args.begin();
    for (size_t i = 0; i < format.size(); ++i)
    {
        if (format[i] == u'%' && i + 1 < format.size() && format[i + 1] == u's')
        {
            if (arg != args.end())
                out += *arg++;
            ++i;
            continue;
        }
        out += format[i];
    }
    return out;
}

WString Dec(uint64_t value)
{
    return UInt64ToStr(value);
}

// a × b / c without wrapping; saturates at the largest value.
uint64_t MulDiv(uint64_t a, uint64_t b, uint64_t c)
{
    if (c == 0)
        return 0;
    const u128 r = u128(a) * b / c;
    return r > ~uint64_t(0) ? ~uint64_t(0) : uint64_t(r);
}

uint64_t Remaining(uint64_t total, uint64_t done)
{
    // A file that grew while it was copied leaves done past the total.
    return total > done ? total - done : 0;
}

// The strings of one window kind.
struct KindStrings
{
    // The tables below fill these by position: fifteen numbers, then the fifteen keys in the same
    // order. A field added or moved here must move in each table too, or a number is paired with
    // another string's key.
    uint32_t title, verb, one, more, remainTitle, spendTitle, line1, remainLine2, spendLine2,
        remainTimeLabel, spendTimeLabel, timeValue, remainItemsLabel, spendItemsLabel, speed;
    const WChar *titleKey, *verbKey, *oneKey, *moreKey, *remainTitleKey, *spendTitleKey, *line1Key,
        *remainLine2Key, *spendLine2Key, *remainTimeLabelKey, *spendTimeLabelKey, *timeValueKey,
        *remainItemsLabelKey, *spendItemsLabelKey, *speedKey;
};

const KindStrings kCopy = {342, 477, 347, 348, 341, 470, 351, 352, 476, 355, 471, 358, 356, 472, 357,
    u"IDS_PROGRESSCOPY_TITLE_COPY", u"IDS_PROGRESSCOPY_MAIN_INSTRUCTION_COPY",
    u"IDS_PROGRESSCOPY_MAIN_INSTRUCTION_COPY_ONE", u"IDS_PROGRESSCOPY_MAIN_INSTRUCTION_COPY_MORE",
    u"IDS_PROGRESSCOPY_REMAIN_TIME", u"IDS_PROGRESSCOPY_SPEND_TIME",
    u"IDS_PROGRESSCOPY_SHORT_FROM_TO_LABEL", u"IDS_PROGRESSCOPY_SHORT_TIME_LABEL",
    u"IDS_PROGRESSCOPY_SHORT_SPEND_TIME_LABEL", u"IDS_PROGRESSCOPY_REMAIN_TIME_LABEL",
    u"IDS_PROGRESSCOPY_SPEND_TIME_LABEL", u"IDS_PROGRESSCOPY_REMAIN_TIME_VALUE",
    u"IDS_PROGRESSCOPY_REMAIN_ITEMS_LABEL", u"IDS_PROGRESSCOPY_SPEND_ITEMS_LABEL",
    u"IDS_PROGRESSCOPY_SPEED"};

KindStrings MoveStrings()
{
    // A move shares the copy's strings except its title and main instructions. Replace a number
    // and its key together, since the string table is asked with both.
    KindStrings s = kCopy;
    s.title = 346;
    s.titleKey = u"IDS_PROGRESSCOPY_TITLE_MOVE";
    s.verb = 478;
    s.verbKey = u"IDS_PROGRESSCOPY_MAIN_INSTRUCTION_MOVE";
    s.one = 349;
    s.oneKey = u"IDS_PROGRESSCOPY_MAIN_INSTRUCTION_MOVE_ONE";
    s.more = 350;
    s.moreKey = u"IDS_PROGRESSCOPY_MAIN_INSTRUCTION_MOVE_MORE";
    return s;
}

const KindStrings kArchive = {482, 483, 484, 485, 488, 487, 489, 491, 490, 496, 493, 494, 497, 495,
    498, u"IDS_PROGRESSARCHIVE_TITLE", u"IDS_PROGRESSARCHIVE_MAIN_INSTRUCTION",
    u"IDS_PROGRESSARCHIVE_MAIN_INSTRUCTION_ONE", u"IDS_PROGRESSARCHIVE_MAIN_INSTRUCTION_MORE",
    u"IDS_PROGRESSARCHIVE_REMAIN_TIME", u"IDS_PROGRESSARCHIVE_SPEND_TIME",
    u"IDS_PROGRESSARCHIVE_SHORT_ARCHIVE_LABEL", u"IDS_PROGRESSARCHIVE_SHORT_TIME_LABEL",
    u"IDS_PROGRESSARCHIVE_SHORT_SPEND_TIME_LABEL", u"IDS_PROGRESSARCHIVE_REMAIN_TIME_LABEL",
    u"IDS_PROGRESSARCHIVE_SPEND_TIME_LABEL", u"IDS_PROGRESSARCHIVE_REMAIN_TIME_VALUE",
    u"IDS_PROGRESSARCHIVE_REMAIN_ITEMS_LABEL", u"IDS_PROGRESSARCHIVE_SPEND_ITEMS_LABEL",
    u"IDS_PROGRESSARCHIVE_SPEED"};

const KindStrings kDelete = {359, 479, 360, 361, 370, 473, 363, 364, 480, 366, 474, 367, 368, 475,
    369, u"IDS_PROGRESSDELETE_TITLE", u"IDS_PROGRESSDELETE_MAIN_INSTRUCTION",
    u"IDS_PROGRESSDELETE_MAIN_INSTRUCTION_ONE", u"IDS_PROGRESSDELETE_MAIN_INSTRUCTION_MORE",
    u"IDS_PROGRESSDELETE_REMAIN_TIME", u"IDS_PROGRESSDELETE_SPEND_TIME",
    u"IDS_PROGRESSDELETE_SHORT_DELETE_LABEL", u"IDS_PROGRESSDELETE_SHORT_TIME_LABEL",
    u"IDS_PROGRESSDELETE_SHORT_SPEND_TIME_LABEL", u"IDS_PROGRESSDELETE_REMAIN_TIME_LABEL",
    u"IDS_PROGRESSDELETE_SPEND_TIME_LABEL", u"IDS_PROGRESSDELETE_REMAIN_TIME_VALUE",
    u"IDS_PROGRESSDELETE_REMAIN_ITEMS_LABEL", u"IDS_PROGRESSDELETE_SPEND_ITEMS_LABEL",
    u"IDS_PROGRESSDELETE_SPEED"};
} // namespace

int ProgressBarPosition(uint64_t start, uint64_t end, uint64_t done)
{
    if (end <= start)
        return 0;
    const uint64_t span = end - start;
    // Clamped at both ends: a done below start gives 0 and one past the end fills the bar. With
    // start 100, end 300 and done 150, part is 50 of 200 and the result is 50 × 65535 / 200 =
    // 16383, rounded down.
    const uint64_t part = std::min(done > start ? done - start : 0, span);
    return int(MulDiv(part, 65535, span));
}

uint64_t EstimateProgressTime(const ProgressSnapshot& s)
{
    const uint64_t elapsed = s.elapsedMs;
    // Without progress there is no rate to extrapolate from, so the elapsed time itself is
    // returned. The test also keeps the subtraction below from wrapping or giving a zero divisor.
    if (s.done <= s.start || s.end == s.start)
        return elapsed;
    // Assumes the rest goes at the average rate so far: 100 of 400 bytes in 10,000 ms leaves
    // 10,000 × 300 / 100 = 30,000 ms.
    const uint64_t bytes = MulDiv(elapsed, Remaining(s.end, s.done), s.done - s.start);
    // A delete's range already counts items, so the second estimate is for the other kinds, once
    // an item is done.
    const bool byItems = s.kind != ProgressWindowKind::Delete && s.doneItems > 0;
    if (!byItems)
        return bytes;
    const uint64_t items = MulDiv(elapsed, Remaining(s.totalItems, s.doneItems), s.doneItems);
    // The mean of both estimates: if 5 of 10 items took those 10,000 ms, items is 10,000 and the
    // result 20,000 ms. The sum is made in 128 bits because either estimate can be saturated.
    return uint64_t((u128(bytes) + items) / 2);
}

WString FormatProgressTime(uint64_t ms)
{
    if (ms < 1000)
        return {};
    // 3,725,000 ms is 3,725 s: h is 1, the 125 s past the hour give m = 2, and sec is 5.
    const uint64_t h = ms / 3600000;
    const uint64_t m = (ms / 1000 % 3600) / 60;
    const uint64_t sec = ms / 1000 % 60;
    if (h > 0)
        return Fill(GetAppString(338, u"IDS_TIME_HMS"), {Dec(h), Dec(m), Dec(sec)});
    if (m > 0)
        return Fill(GetAppString(339, u"IDS_TIME_MS"), {Dec(m), Dec(sec)});
    return Fill(GetAppString(340, u"IDS_TIME_S"), {Dec(sec)});
}

WString FormatByteSpeed(uint64_t v)
{
    // The shifts drop the fraction: 1,536 shows as 1 KB and 1,048,575 as 1,023 KB.
    if (v >= (uint64_t(1) << 20))
        return Fill(GetAppString(345, u"IDS_COPY_SPEED_MB"), {Dec(v >> 20)});
    if (v < 1024)
        return Fill(GetAppString(343, u"IDS_COPY_SPEED_BYTES"), {Dec(v)});
    return Fill(GetAppString(344, u"IDS_COPY_SPEED_KB"), {Dec(v >> 10)});
}

ProgressTexts MakeProgressTexts(const ProgressSnapshot& s)
{
    const bool isDelete = s.kind == ProgressWindowKind::Delete;
    const bool isArchive = s.kind == ProgressWindowKind::Archive;
    const KindStrings k = s.kind == ProgressWindowKind::Move ? MoveStrings()
                          : isArchive                        ? kArchive
                          : isDelete                         ? kDelete
                                                             : kCopy;
    ProgressTexts t;
    const bool unknown = s.end == s.start;
    // The min keeps a range whose end lies below its start from wrapping; its span is then 0.
    const uint64_t span = s.end - std::min(s.start, s.end);
    t.marquee = unknown;
    t.barPosition = ProgressBarPosition(s.start, s.end, s.done);

    // An archive states its counts as soon as the number of items is known, even if the byte range
    // is not; the other kinds wait for the range.
    const bool plain = isArchive ? s.totalItems == 0 : unknown;
    if (plain)
        t.instruction = GetAppString(k.verb, k.verbKey);
    else
    {
        // The texts take the item count first and the byte size second. A delete has its items in
        // the range and its bytes in totalSize; the other kinds have items in totalItems and bytes
        // in the range.
        const uint64_t count = isDelete ? span : s.totalItems;
        const uint64_t size = isDelete ? s.totalSize : span;
        t.instruction =
            Fill(count == 1 ? GetAppString(k.one, k.oneKey) : GetAppString(k.more, k.moreKey),
                 {Dec(count), FormatByteSize(size)});
    }

    const WString time = FormatProgressTime(EstimateProgressTime(s));
    t.title = GetAppString(k.title, k.titleKey);
    if (!time.empty())
        t.title = unknown ? Fill(GetAppString(k.spendTitle, k.spendTitleKey), {time})
                          : Fill(GetAppString(k.remainTitle, k.remainTitleKey), {time});

    const WString sourceCaption = MakeFolderCaption(s.source);
    const WString targetCaption = MakeFolderCaption(s.target);
    const WString itemCaption = MakePathCaption(s.current);
    if (isDelete || isArchive)
        t.line1 = Fill(GetAppString(k.line1, k.line1Key), {itemCaption});
    else
        t.line1 = Fill(GetAppString(k.line1, k.line1Key), {sourceCaption, targetCaption});
    // Under a second the title keeps its plain text; the lines say so.
    const WString shownTime = time.empty() ? Fill(GetAppString(340, u"IDS_TIME_S"), {u"<1"}) : time;
    t.line2 = unknown ? Fill(GetAppString(k.spendLine2, k.spendLine2Key), {shownTime})
                      : Fill(GetAppString(k.remainLine2, k.remainLine2Key), {shownTime});

    if (isDelete || isArchive)
        t.details.emplace_back(isDelete ? GetAppString(365, u"IDS_PROGRESSDELETE_DELETE_LABEL")
                                        : GetAppString(492, u"IDS_PROGRESSARCHIVE_ARCHIVE_LABEL"),
                               itemCaption);
    else
    {
        t.details.emplace_back(GetAppString(353, u"IDS_PROGRESSCOPY_COPY_FROM_LABEL"),
                               sourceCaption);
        t.details.emplace_back(GetAppString(354, u"IDS_PROGRESSCOPY_COPY_TO_LABEL"), targetCaption);
    }
    t.details.emplace_back(unknown ? GetAppString(k.spendTimeLabel, k.spendTimeLabelKey)
                                   : GetAppString(k.remainTimeLabel, k.remainTimeLabelKey),
                           Fill(GetAppString(k.timeValue, k.timeValueKey), {shownTime}));
    WString items;
    if (isDelete)
        items = Dec(Remaining(s.end, s.done));
    else
    {
        const uint64_t leftItems = Remaining(s.totalItems, s.doneItems);
        const uint64_t leftBytes = Remaining(s.end, s.done);
        items = Dec(leftItems) + u" (" + FormatByteSize(leftBytes) + u")";
    }
    t.details.emplace_back(unknown ? GetAppString(k.spendItemsLabel, k.spendItemsLabelKey)
                                   : GetAppString(k.remainItemsLabel, k.remainItemsLabelKey),
                           items);
    // No time passed yet: no speed rather than a division by zero.
    const uint64_t doneSpan = s.done > s.start ? s.done - s.start : 0;
    // The average since the start, not the current rate: 3,000 done in 1,500 ms gives 2,000 a
    // second. The unit is that of the range, hence the separate item format for a delete.
    const uint64_t perSecond = MulDiv(doneSpan, 1000, s.elapsedMs);
    t.details.emplace_back(
        GetAppString(k.speed, k.speedKey),
        isDelete ? Fill(GetAppString(362, u"IDS_DELETE_SPEED_IN_ITEMS"), {Dec(perSecond)})
                 : FormatByteSpeed(perSecond));
    return t;
}
