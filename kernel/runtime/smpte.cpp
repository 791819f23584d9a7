// smpte.cpp - SMPTE time code arithmetic.
//
// Time codes count frame labels at one of five rates.  Drop-frame time
// code (29.97) skips labels 0 and 1 at the start of every minute except
// each tenth, 108 labels an hour, so that its labels keep step with clock
// time; all conversions below go through frame counts.
#include "talunk.h"
#include "timefields.h"

namespace {

// 24 hours of 108000 labels less 108 skipped ones: 24 * 107892.
const DWORD kDropFramesPerDay = 2589408;   // real frames of a drop-frame day
const DWORD kNominalPerMinute = 1800;

// Nominal labels per second of a rate code (30 for the 29.97 codes).
DWORD nominalFps(DWORD code)
{
    switch (code) {
    case YQSMPTE_25: return 25;
    case YQSMPTE_24: return 24;
    default: return 30;
    }
}

// Tests a range, not a list, so a value numbered between the two codes passes.
bool validCode(DWORD code) { return code >= YQSMPTE_30 && code <= YQSMPTE_2997; }

// Frames in a day at a rate code; codes without a rate use the drop-frame
// day, as the frame count conversion does.
DWORD framesPerDay(DWORD code)
{
    // Nominal rate times 86400 seconds, such as 25 * 86400 = 2160000. YQSMPTE_2997 skips no
    // labels, so its day is as long as that of YQSMPTE_30.
    switch (code) {
    case YQSMPTE_30:
    case YQSMPTE_2997: return 2592000;
    case YQSMPTE_25: return 2160000;
    case YQSMPTE_24: return 2073600;
    default: return kDropFramesPerDay;
    }
}

// Frames per second of clock time, for conversions to and from time units. The default serves both
// 29.97 codes, whose labels still count to 30.
double realRate(DWORD code)
{
    switch (code) {
    case YQSMPTE_30: return 30.0;
    case YQSMPTE_25: return 25.0;
    case YQSMPTE_24: return 24.0;
    default: return 29.97;
    }
}

// Hours are not wrapped here; callers reduce the count to less than a day first.
void splitNominal(_smpteval* s, DWORD count, DWORD fps)
{
    s->hours = count / (3600 * fps);
    count %= 3600 * fps;
    s->minutes = count / (60 * fps);
    count %= 60 * fps;
    s->seconds = count / fps;
    s->frames = count % fps;
}

bool isDroppedLabel(const _smpteval* s)
{
    return s->seconds == 0 && s->frames < 2 && s->minutes % 10 != 0;
}

DWORD lastFrame(DWORD code) { return nominalFps(code) - 1; }

}  // namespace

// The type must be set before the call, as it selects the rate; it is left unchanged. Types
// without a rate take the drop-frame path.
YQEXPORT _smpteval* YQAPI YQSMPTE_FrameCountToSMPTE(_smpteval* smpte, DWORD count)
{
    if (!smpte)
        return smpte;
    DWORD code = smpte->type;
    if (code == YQSMPTE_30 || code == YQSMPTE_25 || code == YQSMPTE_24 || code == YQSMPTE_2997) {
        splitNominal(smpte, count % framesPerDay(code), nominalFps(code));
        return smpte;
    }
    // Drop frame: add back the skipped labels until the count settles.
    DWORD real = count % kDropFramesPerDay;
    DWORD dropped = 0;
    // The number of skipped labels depends on the label being sought, so it is refined until
    // stable. Count 1800: nominal 1800 lies in minute 1, so 2 labels are dropped; nominal 1802
    // gives 2 again, and the result is 00:01:00:02.
    for (int pass = 0; pass < 8; ++pass) {
        DWORD nominal = real + dropped;
        DWORD m = (nominal % 108000) / kNominalPerMinute;
        DWORD next = 108 * (nominal / 108000) + 2 * (m - m / 10);
        if (next == dropped)
            break;
        dropped = next;
    }
    splitNominal(smpte, real + dropped, 30);
    if (isDroppedLabel(smpte))
        smpte->frames = 2;
    return smpte;
}

YQEXPORT DWORD YQAPI YQSMPTE_SMPTEToFrameCount(const _smpteval* smpte)
{
    if (!smpte || !validCode(smpte->type))
        return 0;
    DWORD fps = nominalFps(smpte->type);
    DWORD frames = smpte->frames;
    // A skipped label counts as the first real one of its minute: 00:01:00:00 and 00:01:00:02 both
    // give 1800.
    if (smpte->type == YQSMPTE_30DROP && isDroppedLabel(smpte))
        frames = 2;
    DWORD count = fps * (smpte->seconds + 60 * smpte->minutes + 3600 * smpte->hours) + frames;
    // Takes off 108 labels an hour and 2 for each minute not divisible by ten: 01:00:00:00 gives
    // 108000 - 108 = 107892.
    if (smpte->type == YQSMPTE_30DROP)
        count -= 108 * smpte->hours + 2 * (smpte->minutes - smpte->minutes / 10);
    return count;
}

YQEXPORT _smpteval* YQAPI YQSMPTE_AddSMPTE(_smpteval* a, const _smpteval* b)
{
    if (!a || !b)
        return a;
    // Each operand is counted at its own rate and the counts are added as frames, not as time. The
    // 64-bit sum can't overflow before it is reduced to a day of a's type.
    unsigned long long sum = (unsigned long long)YQSMPTE_SMPTEToFrameCount(a) + YQSMPTE_SMPTEToFrameCount(b);
    return YQSMPTE_FrameCountToSMPTE(a, (DWORD)(sum % framesPerDay(a->type)));
}

YQEXPORT _smpteval* YQAPI YQSMPTE_SubtractSMPTE(_smpteval* a, const _smpteval* b)
{
    if (!a || !b)
        return a;
    // An unknown type on either side makes the result zero, whereas YQSMPTE_AddSMPTE counts such
    // an operand as 0 frames.
    if (!validCode(a->type) || !validCode(b->type)) {
        a->hours = a->minutes = a->seconds = a->frames = 0;
        return a;
    }
    long long diff = (long long)YQSMPTE_SMPTEToFrameCount(a) - (long long)YQSMPTE_SMPTEToFrameCount(b);
    long long day = framesPerDay(a->type);
    // A negative difference wraps to the previous day: at 25 frames a second, 0 - 1 gives 2159999,
    // or 23:59:59:24. The outer modulo turns a difference of exactly whole days into 0 instead of
    // a full day.
    long long count = diff >= 0 ? diff % day : (day - (-diff) % day) % day;
    return YQSMPTE_FrameCountToSMPTE(a, (DWORD)count);
}

YQEXPORT _smpteval* YQAPI YQSMPTE_NanoToSMPTE(LONGLONG time, _smpteval* smpte)
{
    if (!smpte)
        return smpte;
    // Time is in units of 100 ns, 1e7 to the second. The small addition keeps a whole frame from
    // being truncated to the one before when the product comes out just under it.
    double frames = realRate(smpte->type) * (double)time / 1e7 + 0.000005;
    long long day = framesPerDay(smpte->type);
    long long count;
    if (frames >= 0) {
        // A count beyond a day only matters modulo a day.
        count = frames < 9.2e18 ? (long long)frames : 0;
        count %= day;
    } else {
        // Negative times count back from the end of the day. The limit keeps the cast within the
        // range of a 64-bit integer.
        long long back = frames > -9.2e18 ? (long long)(-frames) : 0;
        count = (day - back % day) % day;
    }
    return YQSMPTE_FrameCountToSMPTE(smpte, (DWORD)count);
}

YQEXPORT ULONGLONG YQAPI YQSMPTE_SMPTEToNanos(const _smpteval* smpte)
{
    if (!smpte)
        return 0;
    // Adding 0.999 rounds fractions up: one frame at 30 is 333333.33 units and gives 333334.
    return (ULONGLONG)((double)YQSMPTE_SMPTEToFrameCount(smpte) / realRate(smpte->type) * 1e7 + 0.999);
}

YQEXPORT ULONGLONG YQAPI YQSMPTE_SmpteLikeToNanos(double rate, const _smpteval* smpte)
{
    // Written as a negation so that a NaN rate is refused too.
    if (!smpte || !(rate > 0))
        return 0;
    // The fields are taken as plain labels at the given rate; the type is not consulted and no
    // skipped labels are allowed for.
    double secs = (double)smpte->seconds + 60.0 * smpte->minutes + 3600.0 * smpte->hours;
    double v = (secs * rate + (double)smpte->frames) / rate * 1e7 + 0.999;
    // Checked before the cast, because converting a double beyond the 64-bit range is undefined;
    // 1.8e19 lies just under that limit.
    return v > 0 && v < 1.8e19 ? (ULONGLONG)v : 0;
}

YQEXPORT int YQAPI YQSMPTE_SMPTECompare(const _smpteval* a, const _smpteval* b)
{
    // Compares labels from the largest unit down without looking at the types, so the order is
    // meaningful for codes of one rate. Both pointers must be valid.
    const DWORD av[4] = {a->hours, a->minutes, a->seconds, a->frames};
    const DWORD bv[4] = {b->hours, b->minutes, b->seconds, b->frames};
    for (int i = 0; i < 4; ++i) {
        if (av[i] > bv[i]) return 1;
        if (av[i] < bv[i]) return -1;
    }
    return 0;
}

// Steps the label itself with carries, without going through a frame count. The second argument is
// ignored, and the step is one frame.
YQEXPORT _smpteval* YQAPI YQSMPTE_IncrementByFrame(_smpteval* s, DWORD)
{
    if (!s)
        return s;
    if (s->frames < lastFrame(s->type)) {
        ++s->frames;
        return s;
    }
    s->frames = 0;
    if (++s->seconds >= 60) {
        s->seconds = 0;
        if (++s->minutes >= 60) {
            s->minutes = 0;
            s->hours = s->hours >= 23 ? 0 : s->hours + 1;
        }
    }
    // The carry may land on a skipped label: drop-frame 00:00:59:29 is followed by 00:01:00:02.
    if (s->type == YQSMPTE_30DROP && isDroppedLabel(s))
        s->frames = 2;
    return s;
}

YQEXPORT _smpteval* YQAPI YQSMPTE_DeccrementByFrame(_smpteval* s, DWORD)
{
    if (!s)
        return s;
    // Frame 2 is the first label of such a minute, so stepping back must borrow: 00:01:00:02 goes
    // to 00:00:59:29, not to a skipped label.
    bool dropMinuteStart = s->type == YQSMPTE_30DROP && s->seconds == 0 && s->frames <= 2 &&
                           s->minutes % 10 != 0;
    if (s->frames > 0 && !dropMinuteStart) {
        --s->frames;
        return s;
    }
    s->frames = lastFrame(s->type);
    if (s->seconds > 0) {
        --s->seconds;
        return s;
    }
    s->seconds = 59;
    if (s->minutes > 0) {
        --s->minutes;
        return s;
    }
    s->minutes = 59;
    // Midnight steps back to the last frame of hour 23.
    s->hours = s->hours == 0 ? 23 : s->hours - 1;
    return s;
}

YQEXPORT int YQAPI YQSMPTE_TextToSMPTE(LPCSTR text, _smpteval* smpte)
{
    // Without a target nothing is parsed, and the first character is returned as the one left
    // over.
    if (!smpte)
        return text && *text ? (unsigned char)*text : 0;
    // The type is kept, since the caller's rate decides how frames carry below.
    smpte->hours = smpte->minutes = smpte->seconds = smpte->frames = smpte->reserved = 0;
    if (!text)
        return 0;
    talunk::TimeFields f = talunk::splitTimeFields(text, 4, true);
    unsigned long long u[4];
    talunk::assignFromSmallest(f, u, 4);  // pairs: every value is below 100
    DWORD h = (DWORD)u[0], m = (DWORD)u[1], s = (DWORD)u[2], fr = (DWORD)u[3];
    // Excess frames carry into seconds: 45 frames at 30 become 1 second and 15 frames. Without a
    // known rate they stay as read.
    if (validCode(smpte->type)) {
        DWORD fps = nominalFps(smpte->type);
        s += fr / fps;
        fr %= fps;
    }
    m += s / 60;
    s %= 60;
    h += m / 60;
    m %= 60;
    // Hours wrap within a day, so 25 becomes 1.
    h %= 24;
    smpte->hours = h;
    smpte->minutes = m;
    smpte->seconds = s;
    smpte->frames = fr;
    // Zero means that the whole text was used; otherwise the first unused character is returned.
    return f.firstUnused < 0 ? 0 : (unsigned char)text[f.firstUnused];
}
