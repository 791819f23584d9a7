// timeformat.cpp - nano time to text and back in the seventeen position
// formats (samples, clock time, seconds, frames, musical time, SMPTE,
// raw units, feet and frames).
//
// The text goes through the token printf, whose "$" conversions insert the
// user's separators; the parsers read typed text field by field, the last
// field being always the smallest unit.
#include <limits.h>
#include <math.h>
#include <string.h>
#include "talunk.h"
#include "timefields.h"

namespace {

// Converts positions between 100 ns units and text, with the format number in the position record
// choosing the path. Towards text, the offset is subtracted, the sign is written separately, and
// printTime turns the magnitude into the arguments its format string expects. Towards time,
// YqTextToNanoTimeToken strips the sign, hands the rest to the parser for the format, then
// restores the sign and adds the offset back. Conversions saturate at the 64-bit limits in both
// directions rather than wrap.
const double kNanoPerSecond = 1e7;
const double kNanoPerBeatMinute = 600000000.0;   // 60 s in 100 ns units
// Parsed positions stay within -2^62 .. 2^61 in nano time.
const double kMinSeconds = -461168601842.7388;
const double kMaxSeconds = 230584300921.3694;

struct Format {
    const char* full;
    const char* brief;
};

// Indexed by the format number. Each string must agree with the argument types printTime passes
// for that number: LONGLONG for $I64d, double for $.3f, DWORD fields for the rest. A brief string
// may use fewer arguments than are passed, which is how milliseconds or ticks drop out.
const Format kFormats[17] = {
    {"$I64d", "$I64d"},
    {"%02u$:%02u$:%02u$*%03u", "%02u$:%02u$:%02u"},
    {"$.3f", "$.0f"},
    {"%02u$:%02u$:%02u$*%02u", "%02u$:%02u$:%02u"},
    {"$.3f", "$.0f"},
    {"$u$&:%u$&.%03u", "$u$&:%u"},
    {"%02u$!:%02u$!:%02u$!.%02u", "%02u$!:%02u$!:%02u$!.%02u"},
    {"%02u$!:%02u$!:%02u$!.%02u", "%02u$!:%02u$!:%02u$!.%02u"},
    {"%02u$!:%02u$!:%02u$!.%02u", "%02u$!:%02u$!:%02u$!.%02u"},
    {"%02u$!:%02u$!:%02u$!.%02u", "%02u$!:%02u$!:%02u$!.%02u"},
    {"%02u$!:%02u$!:%02u$!.%02u", "%02u$!:%02u$!:%02u$!.%02u"},
    {"$I64d", "$I64d"},
    {"$I64d", "$I64d"},
    {"$u$&:%u$&.%03u", "$u$&:%u"},
    {"$.3f", "$.0f"},
    {"$I64d+$I64d", "$I64d+$I64d"},
    {"$I64d+$I64d", "$I64d+$I64d"},
};

// SMPTE rate codes of the formats 6 to 10.
const DWORD kSmpteCode[5] = {YQSMPTE_2997, YQSMPTE_30, YQSMPTE_30DROP, YQSMPTE_25, YQSMPTE_24};

// Converting an out-of-range double to an integer is undefined in C++, so the limits are tested
// before the cast. NaN is the one value unequal to itself and becomes 0.
LONGLONG saturate(double v)
{
    if (!(v == v))
        return 0;
    if (v >= 9.2233720368547758e18)
        return LLONG_MAX;
    if (v <= -9.2233720368547758e18)
        return LLONG_MIN;
    return (LONGLONG)v;
}

LONGLONG addSaturated(LONGLONG a, LONGLONG b)
{
    LONGLONG r;
    // A sum can overflow only when both operands have the same sign, so the sign of b alone tells
    // which limit was passed.
    if (__builtin_add_overflow(a, b, &r))
        return b > 0 ? LLONG_MAX : LLONG_MIN;
    return r;
}

// NaN fails both comparisons and passes through unchanged; saturate then makes it 0.
double clampd(double v, double lo, double hi) { return v < lo ? lo : v > hi ? hi : v; }

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Field values of typed text, largest unit first; each as a 32-bit count.
void readFields(LPCSTR text, int count, unsigned long long* units)
{
    talunk::TimeFields f = talunk::splitTimeFields(text, count, false);
    talunk::assignFromSmallest(f, units, count);
    // The cap also keeps later sums in range: with every field at 2147483647, the millisecond
    // total in YqTextToTimeToken is about 7.9e15 and fits 64 bits.
    for (int i = 0; i < count; ++i)
        if (units[i] > LONG_MAX)
            units[i] = LONG_MAX;
}

int printTime(LPSTR text, LPCSTR fmt, int code, unsigned long long t, const _yqposfmt* pf)
{
    switch (code) {
    case 0: {
        // Rounds to the nearest sample by doubling the product and adding half the divisor. At
        // 44100 Hz, 227 units are 1.001 samples and print as 1. The product can exceed 64 bits,
        // hence the 128-bit type.
        unsigned __int128 s = ((unsigned __int128)t * pf->sampleRate * 2 + 10000000) / 20000000;
        return YqPrintF(text, fmt, (LONGLONG)(s > (unsigned __int128)LLONG_MAX ? LLONG_MAX : (LONGLONG)s));
    }
    case 1:
    case 3: {
        _smpteval v = {0, 0, 0, 0, 0, 0};
        // Format 1 passes a rate of 1000, so its frames field holds milliseconds.
        YqNanoTimeToHMSF((LONGLONG)t, &v, code == 1 ? 1000.0 : pf->frameRate);
        return YqPrintF(text, fmt, v.hours, v.minutes, v.seconds, v.frames);
    }
    case 2:
    case 14: {
        double x = code == 2 ? (double)t / kNanoPerSecond : (double)t * pf->tempo / kNanoPerBeatMinute;
        // The short form cuts the fraction instead of rounding it: 1.9 prints as 1, so a unit does
        // not show before it is complete.
        if (strcmp(fmt, "$.0f") == 0)
            return YqPrintF(text, "$I64d", saturate(x));
        return YqPrintF(text, fmt, x);
    }
    case 4: {
        // The small addend lifts a frame count that floating point left just under a whole number,
        // which floor would otherwise show as the frame before.
        double frames = (double)t / kNanoPerSecond * pf->frameRate + 0.00001;
        if (strcmp(fmt, "$.0f") == 0)
            return YqPrintF(text, "$I64d", saturate(floor(frames)));
        return YqPrintF(text, fmt, frames);
    }
    case 5:
    case 13: {
        DWORD m = 0, b = 0, k = 0;
        YqNanoTimeToMeasures((LONGLONG)t, pf, &m, &b, &k);
        // Format 5 counts measures and beats from 1, format 13 from 0; ticks start at 0 in both.
        if (code == 5) { ++m; ++b; }
        return YqPrintF(text, fmt, m, b, k);
    }
    case 6: case 7: case 8: case 9: case 10: {
        _smpteval v = {kSmpteCode[code - 6], 0, 0, 0, 0, 0};
        YqNanoTimeToHMSF((LONGLONG)t, &v, 0);
        return YqPrintF(text, fmt, v.hours, v.minutes, v.seconds, v.frames);
    }
    case 11:
        return YqPrintF(text, fmt, (LONGLONG)t);
    case 12:
        // Rounds 100 ns units to microseconds: 14 gives 1 and 15 gives 2.
        return YqPrintF(text, fmt, (LONGLONG)((t + 5) / 10));
    case 15:
    case 16: {
        LONGLONG perFoot = code == 15 ? 40 : 16;
        LONGLONG frames = saturate((double)t / kNanoPerSecond * pf->frameRate + 0.00001);
        // At 16 frames per foot, 100 frames print as 6+4.
        return YqPrintF(text, fmt, frames / perFoot, frames % perFoot);
    }
    default:
        return YqPrintF(text, fmt, (LONGLONG)t);
    }
}

}  // namespace

YQEXPORT void YQAPI YqNanoTimeToMeasures(LONGLONG time, const _yqposfmt* f, DWORD* measures,
                                        DWORD* beats, DWORD* ticks)
{
    DWORD m = 0, b = 0, k = 0;
    if (f && f->beatsPerMeasure) {
        // Position in measures, nudged up so that exact beats do not fall just short. With tempo
        // 120 and 4 beats per measure, 25000000 units are 1.25 measures: measure 1, beat 1, tick
        // 0, all counted from 0.
        double x = (double)time * f->tempo / f->beatsPerMeasure / kNanoPerBeatMinute + 0.00005;
        double whole = trunc(x);
        m = (DWORD)saturate(whole);
        x = (x - whole) * f->beatsPerMeasure;
        double wb = trunc(x);
        b = (DWORD)wb;
        k = (DWORD)((x - wb) * f->ticksPerBeat);
    }
    // Each output pointer may be null, and a missing record or zero beats per measure yields
    // zeros.
    if (measures) *measures = m;
    if (beats) *beats = b;
    if (ticks) *ticks = k;
}

YQEXPORT _smpteval* YQAPI YqNanoTimeToHMSF(LONGLONG time, _smpteval* s, double rate)
{
    if (!s)
        return s;
    // The type field is an input even though the other fields are results, so the caller must set
    // it before the call. A type in the SMPTE range ignores rate.
    if (s->type >= YQSMPTE_30 && s->type <= YQSMPTE_2997)
        return YQSMPTE_NanoToSMPTE(time, s);
    if (!(rate > 0)) {
        s->hours = s->minutes = s->seconds = s->frames = 0;
        return s;
    }
    // Adds a tenth of a frame against rounding loss. At 25 frames per second, 1200000 units are
    // 0.12 s; with the addend that gives 3.1 and so frame 3.
    double d = (double)time / kNanoPerSecond + 0.1 / rate;
    double h = trunc(d / 3600);
    // Only the displayed hour wraps at 24. The full hour count is subtracted below, so the minutes
    // stay right for longer times.
    s->hours = (DWORD)(saturate(h) % 24);
    d -= h * 3600;
    double m = trunc(d / 60);
    s->minutes = (DWORD)m;
    d -= m * 60;
    double sec = trunc(d);
    s->seconds = (DWORD)sec;
    s->frames = (DWORD)trunc((d - sec) * rate);
    return s;
}

YQEXPORT LONGLONG YQAPI YqHMSFToNanoTime(const _smpteval* s, double rate)
{
    if (!s)
        return 0;
    if (s->type >= YQSMPTE_30 && s->type <= YQSMPTE_2997)
        return (LONGLONG)YQSMPTE_SMPTEToNanos(s);
    if (!(rate > 0))
        return 0;
    // Fields are summed without range checks, so 90 minutes count as an hour and a half.
    double secs = (double)s->hours * 3600 + (double)s->minutes * 60 + s->seconds + s->frames / rate;
    return saturate(secs * kNanoPerSecond + 0.5);
}

YQEXPORT int YQAPI YqNanoTimeToTextEx(LPSTR text, const _yqposfmt* f, LONGLONG time, LPCSTR fmt)
{
    if (!text)
        return 0;
    *text = 0;
    if (!f || !fmt)
        return 0;
    // Work with the magnitude so that the most negative time has one too.
    LONGLONG t = addSaturated(time, f->offset == LLONG_MIN ? LLONG_MAX : -f->offset);
    int n = 0;
    unsigned long long mag = (unsigned long long)t;
    if (t < 0) {
        text[n++] = '-';
        // Negating in unsigned arithmetic is defined even for LLONG_MIN, where the result is one
        // above LLONG_MAX and gets capped.
        mag = 0ULL - (unsigned long long)t;
        if (mag > (unsigned long long)LLONG_MAX)
            mag = LLONG_MAX;   // the one time without a positive counterpart
    }
    return n + printTime(text + n, fmt, f->type, mag, f);
}

YQEXPORT int YQAPI YqNanoTimeToText(LPSTR text, const _yqposfmt* f, LONGLONG time, BOOL shortForm)
{
    if (!f) {
        if (text) *text = 0;
        return 0;
    }
    // Checked before the table is indexed; an unknown format prints the raw number.
    if (f->type < 0 || f->type > 16)
        return YqNanoTimeToTextEx(text, f, time, "$I64d");
    const Format& d = kFormats[f->type];
    return YqNanoTimeToTextEx(text, f, time, shortForm ? d.brief : d.full);
}

YQEXPORT LONGLONG YQAPI YqTextToTimeToken(LPCSTR text, const _yqposfmt*, BOOL shortForm, LPSTR* end)
{
    // The end pointer is set to the start of the text and is not moved by the fields read.
    if (end) *end = const_cast<LPSTR>(text);
    if (!text)
        return 0;
    unsigned long long u[4] = {0, 0, 0, 0};
    // The number of fields decides what the last one means. "1:02:03" is 1 min 2 s 3 ms in the
    // long form, 62003, but 1 h 2 min 3 s in the short form, 3723000.
    readFields(text, shortForm ? 3 : 4, u);
    unsigned long long ms = shortForm ? 0 : u[3];
    return (LONGLONG)(((u[0] * 60 + u[1]) * 60 + u[2]) * 1000 + ms);
}

YQEXPORT LONGLONG YQAPI YqTextToHMSFToken(LPCSTR text, const _yqposfmt* f, BOOL shortForm, LPSTR* end)
{
    if (end) *end = const_cast<LPSTR>(text);
    if (!text || !f)
        return 0;
    unsigned long long u[4] = {0, 0, 0, 0};
    readFields(text, shortForm ? 3 : 4, u);
    if (!(f->frameRate > 0))
        return 0;
    double secs = (double)u[0] * 3600 + (double)u[1] * 60 + (double)u[2] +
                  (shortForm ? 0.0 : (double)u[3] / f->frameRate);
    return saturate(secs * kNanoPerSecond + 0.5);
}

YQEXPORT LONGLONG YQAPI YqTextToMusicTimeToken(LPCSTR text, const _yqposfmt* f, BOOL shortForm, LPSTR*)
{
    if (!text || !f || !(f->tempo > 0))
        return 0;
    unsigned long long u[3] = {0, 0, 0};
    readFields(text, shortForm ? 2 : 3, u);
    double measures = (double)u[0], beats = (double)u[1];
    double ticks = shortForm ? 0.0 : (double)u[2];
    // Undoes the counting from 1, while a typed 0 stays 0. "2:1:0" becomes measure 1, beat 0; with
    // 4 beats per measure and tempo 120 that is 4 beats, or 20000000 units.
    if (f->type == YQPOSFMT_MEASURES) {
        if (measures > 0) measures -= 1;
        if (beats > 0) beats -= 1;
    }
    double total = measures * f->beatsPerMeasure + beats + (f->ticksPerBeat ? ticks / f->ticksPerBeat : 0.0);
    return saturate(trunc(total / f->tempo * kNanoPerBeatMinute));
}

YQEXPORT LONGLONG YQAPI YqTextToFeetAndFramesToken(LPCSTR text, const _yqposfmt* f, BOOL is16mm)
{
    if (!text || !f || !(f->frameRate > 0))
        return 0;
    unsigned long long u[2] = {0, 0};
    readFields(text, 2, u);
    // "6+4" at 16 frames per foot is 100 frames, which at 25 frames per second is 40000000 units.
    double total = (double)u[0] * (is16mm ? 40 : 16) + (double)u[1];
    return saturate(total / f->frameRate * kNanoPerSecond + 0.5);
}

YQEXPORT LONGLONG YQAPI YqTextToNanoTimeToken(LPCSTR text, const _yqposfmt* f, BOOL shortForm, LPSTR* end)
{
    if (!text || !f) {
        if (end) *end = const_cast<LPSTR>(text);
        return 0;
    }
    LPCSTR p = text;
    while (isSpace(*p))
        ++p;
    // The sign has to be taken here because the field parsers treat '-' as a mere separator and
    // would lose it.
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
    }
    LPSTR localEnd = const_cast<LPSTR>(p);
    // The parsers below receive a valid end pointer even when the caller passed none.
    LPSTR* e = end ? end : &localEnd;
    *e = const_cast<LPSTR>(p);

    LONGLONG v = 0;
    switch (f->type) {
    case 0: {
        LONGLONG samples = YqTextToLongLongToken(p, e);
        double rate = f->sampleRate;
        if (rate <= 0)
            break;
        // The sample counts that match 2^61 and -2^62 time units, the same range as kMinSeconds
        // and kMaxSeconds.
        double hi = floor(rate * 2305843009213693952.0 / 1e7 + 0.5);
        double lo = -floor(rate * 4611686018427387904.0 / 1e7 + 0.5);
        double s = clampd((double)samples, lo, hi);
        // One sample at 44100 Hz is 226.76 units and rounds to 227, which printTime shows as
        // sample 1 again.
        v = saturate(s / rate * kNanoPerSecond + 0.5);
        break;
    }
    case 1: {
        LONGLONG ms = YqTextToTimeToken(p, f, shortForm, e);
        // Large field values can exceed 64 bits once scaled to 100 ns units, so the product is
        // tested first.
        v = ms > LLONG_MAX / 10000 ? LLONG_MAX : ms * 10000;
        break;
    }
    case 2: {
        double s = YqTextToDoubleToken(p, e);
        v = saturate(clampd(s, kMinSeconds, kMaxSeconds) * kNanoPerSecond);
        break;
    }
    case 3:
        v = YqTextToHMSFToken(p, f, shortForm, e);
        break;
    case 4: {
        double frames = YqTextToDoubleToken(p, e);
        if (!(f->frameRate > 0))
            break;
        frames = clampd(frames, kMinSeconds * f->frameRate, kMaxSeconds * f->frameRate);
        v = saturate(frames / f->frameRate * kNanoPerSecond + 0.5);
        break;
    }
    case 5:
    case 13:
        v = YqTextToMusicTimeToken(p, f, shortForm, e);
        break;
    case 6: case 7: case 8: case 9: case 10: {
        _smpteval s = {kSmpteCode[f->type - 6], 0, 0, 0, 0, 0};
        YQSMPTE_TextToSMPTE(p, &s);
        v = (LONGLONG)YQSMPTE_SMPTEToNanos(&s);
        break;
    }
    case 11:
        v = YqTextToLongLongToken(p, e);
        break;
    case 12: {
        LONGLONG us = YqTextToLongLongToken(p, e);
        v = us > LLONG_MAX / 10 ? LLONG_MAX : us < LLONG_MIN / 10 ? LLONG_MIN : us * 10;
        break;
    }
    case 15:
    case 16:
        v = YqTextToFeetAndFramesToken(p, f, f->type == 15);
        break;
    default:
        v = 0;
        break;
    }
    if (negative)
        v = v == LLONG_MIN ? LLONG_MAX : -v;
    // Mirrors the subtraction in YqNanoTimeToTextEx, so printed text reads back to the same
    // origin. It also applies when parsing gave 0.
    return addSaturated(v, f->offset);
}

YQEXPORT LONGLONG YQAPI YqTextToNanoTimeTokenEx(LPCSTR text, const _yqposfmt* f, BOOL shortForm,
                                               LONGLONG def, LONGLONG min, LONGLONG max, LPSTR* end)
{
    LPSTR stop = const_cast<LPSTR>(text);
    LONGLONG v = YqTextToNanoTimeToken(text, f, shortForm, &stop);
    if (v == 0 && stop && *stop && !isSpace(*stop))
        v = def;
    if (end)
        *end = stop;
    // The limits apply to the default value as well, and max wins if the two cross.
    if (v < min) v = min;
    if (v > max) v = max;
    return v;
}
