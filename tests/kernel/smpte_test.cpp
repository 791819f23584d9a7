/*
 * Checks drop-frame and other SMPTE timecode arithmetic against results computed independently
 * here. One helper derives the label of a frame count by its own formula, and the day-long walk
 * compares the library with it on every frame, then sends the label through text and back to a
 * count. The other tests use fixed tables or compare stepping with direct conversion from a count.
 * Most expectations are compared as formatted labels, which carry neither the rate code nor the
 * reserved field, so those need checks of their own.
 */
#include <gtest/gtest.h>
#include <stdio.h>
#include <string>
#include "talunk.h"

namespace {

_smpteval tc(DWORD type, DWORD h, DWORD m, DWORD s, DWORD f)
{
    _smpteval v = {type, h, m, s, f, 0};
    return v;
}

std::string str(const _smpteval& v)
{
    char b[32];
    snprintf(b, sizeof b, "%02u:%02u:%02u:%02u", (unsigned)v.hours, (unsigned)v.minutes,
             (unsigned)v.seconds, (unsigned)v.frames);
    return b;
}

// Drop-frame label of a real frame count, computed the textbook way
// (ten-minute blocks of 17982 frames, 1798 in each minute after the first).
_smpteval dropFrameFields(unsigned frame)
{
    // d counts whole ten-minute blocks, each of which skips 18 labels; m is the rest, where every
    // minute after the first skips 2. Frame 1800 gives d = 0, m = 1800 and one skip, so nominal is
    // 1802, the label 00:01:00:02.
    unsigned d = frame / 17982, m = frame % 17982;
    // The arithmetic is unsigned, so m below 2 needs its own branch: m - 2 would wrap to a huge
    // number.
    unsigned nominal = frame + 18 * d + (m < 2 ? 0 : 2 * ((m - 2) / 1798));
    return tc(YQSMPTE_30DROP, nominal / 108000, nominal / 1800 % 60, nominal / 30 % 60, nominal % 30);
}
std::string dropFrameLabel(unsigned frame) { return str(dropFrameFields(frame)); }

// The label "hh:mm:ss:ff" written into text without the formatting
// functions: the whole-day walk writes millions of them.
void writeLabel(const _smpteval& v, char text[12])
{
    // Each field is cut to two digits. The separator slot of the last field, text[11], takes the
    // terminator, so the twelve bytes are filled exactly.
    const DWORD parts[4] = {v.hours, v.minutes, v.seconds, v.frames};
    for (int i = 0; i < 4; ++i) {
        text[i * 3] = (char)('0' + parts[i] / 10 % 10);
        text[i * 3 + 1] = (char)('0' + parts[i] % 10);
        text[i * 3 + 2] = i < 3 ? ':' : '\0';
    }
}

}  // namespace

TEST(SmpteDropFrame, EveryFrameOfTheDayMatchesTheStandardLabelAndRoundTrips)
{
    int mismatches = 0;
    // A drop-frame day has 144 ten-minute blocks of 17982 frames, 2589408 in all.
    for (unsigned n = 0; n < 2589408; ++n) {
        _smpteval v = tc(YQSMPTE_30DROP, 0, 0, 0, 0);
        YQSMPTE_FrameCountToSMPTE(&v, n);
        const _smpteval want = dropFrameFields(n);
        const bool labelOk = v.hours == want.hours && v.minutes == want.minutes && v.seconds == want.seconds &&
                             v.frames == want.frames && v.hours < 100;
        // The label typed back as text reads as the same frame.
        char text[12];
        writeLabel(v, text);
        // The text holds no rate, so the type has to be set before parsing.
        _smpteval back = {YQSMPTE_30DROP, 0, 0, 0, 0, 0};
        bool textOk = YQSMPTE_TextToSMPTE(text, &back) == 0 && YQSMPTE_SMPTEToFrameCount(&back) == n;
        if (!labelOk || YQSMPTE_SMPTEToFrameCount(&v) != n || !textOk) {
            // Every mismatch is counted, but only the first four are printed, which keeps a broken
            // conversion from flooding the log.
            if (++mismatches < 5)
                ADD_FAILURE() << "frame " << n << " gave " << str(v) << " expected " << dropFrameLabel(n);
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(SmpteDropFrame, TimeTextOfFramesAcrossTheDayReadsBack)
{
    // Through the position format: nano time of a frame, its text, and back.
    _yqposfmt f = {};
    f.type = YQPOSFMT_SMPTEDROP;
    int bad = 0;
    // The step 97 shares no factor with 30 or 60, so the samples fall on changing frame and second
    // numbers instead of repeating one position.
    for (unsigned n = 0; n < 2589408; n += 97) {
        _smpteval v = {YQSMPTE_30DROP, 0, 0, 0, 0, 0};
        YQSMPTE_FrameCountToSMPTE(&v, n);
        LONGLONG t = (LONGLONG)YQSMPTE_SMPTEToNanos(&v);
        char text[64];
        YqNanoTimeToText(text, &f, t, FALSE);
        LONGLONG back = YqTextToNanoTimeToken(text, &f, FALSE, nullptr);
        _smpteval w = {YQSMPTE_30DROP, 0, 0, 0, 0, 0};
        YQSMPTE_NanoToSMPTE(back, &w);
        if (YQSMPTE_SMPTEToFrameCount(&w) != n && ++bad < 5)
            ADD_FAILURE() << "frame " << n << " text " << text;
    }
    EXPECT_EQ(bad, 0);
}

TEST(SmpteDropFrame, KnownLabels)
{
    // The table sits on the edges: 1800 skips labels :00 and :01, 17982 starts a tenth minute and
    // skips none, and 2589408 is one past the day and wraps to zero.
    struct { unsigned count; const char* label; } cases[] = {
        {0, "00:00:00:00"}, {1799, "00:00:59:29"}, {1800, "00:01:00:02"},
        {17982, "00:10:00:00"}, {107892, "01:00:00:00"}, {2589407, "23:59:59:29"},
        {2589408, "00:00:00:00"},
    };
    for (auto& c : cases) {
        _smpteval v = tc(YQSMPTE_30DROP, 0, 0, 0, 0);
        EXPECT_EQ(str(*YQSMPTE_FrameCountToSMPTE(&v, c.count)), c.label) << c.count;
    }
    _smpteval last = tc(YQSMPTE_30DROP, 23, 59, 59, 29), one = tc(YQSMPTE_30DROP, 0, 0, 0, 1);
    EXPECT_EQ(str(*YQSMPTE_AddSMPTE(&last, &one)), "00:00:00:00");
}

TEST(SmpteStep, IncrementAndDecrementFollowTheFrameCountAtEveryRate)
{
    for (DWORD code = YQSMPTE_30; code <= YQSMPTE_2997; ++code) {
        _smpteval a = tc(code, 0, 0, 0, 0);
        YQSMPTE_FrameCountToSMPTE(&a, 0);
        // Frames per day are the rate times 86400: 25 gives 2160000, 24 gives 2073600 and 30 gives
        // 2592000. Drop frame has 2589408; non-drop 29.97 counts 30 labels a second and so shares
        // the 30 figure.
        DWORD perDay = code == 3 ? 2160000 : code == 4 ? 2073600 : code == 2 ? 2589408 : 2592000;
        int bad = 0;
        // Walk the first hour and the last minute of the day, then wrap.
        for (DWORD n = 0; n < 40000; ++n) {
            _smpteval next = a, expect = tc(code, 0, 0, 0, 0);
            YQSMPTE_IncrementByFrame(&next, 0);
            YQSMPTE_FrameCountToSMPTE(&expect, (n + 1) % perDay);
            if (YQSMPTE_SMPTECompare(&next, &expect) != 0) ++bad;
            _smpteval back = next;
            YQSMPTE_DeccrementByFrame(&back, 0);
            if (YQSMPTE_SMPTECompare(&back, &a) != 0) ++bad;
            a = next;
        }
        _smpteval end = tc(code, 0, 0, 0, 0);
        // The last frame of the day must step forward to zero, and zero must step back to perDay -
        // 1.
        YQSMPTE_FrameCountToSMPTE(&end, perDay - 1);
        YQSMPTE_IncrementByFrame(&end, 0);
        EXPECT_EQ(str(end), "00:00:00:00") << code;
        YQSMPTE_DeccrementByFrame(&end, 0);
        EXPECT_EQ(YQSMPTE_SMPTEToFrameCount(&end), perDay - 1) << code;
        EXPECT_EQ(bad, 0) << "rate code " << code;
    }
    _smpteval d = tc(YQSMPTE_30DROP, 0, 0, 59, 29);
    EXPECT_EQ(str(*YQSMPTE_IncrementByFrame(&d, 0)), "00:01:00:02");
    EXPECT_EQ(str(*YQSMPTE_DeccrementByFrame(&d, 0)), "00:00:59:29");
    // The same start label at non-drop 29.97 runs on to :00, where drop frame above went to :02.
    _smpteval n = tc(YQSMPTE_2997, 0, 0, 59, 29);
    EXPECT_EQ(str(*YQSMPTE_IncrementByFrame(&n, 0)), "00:01:00:00");
}

TEST(SmpteArithmetic, AddSubtractAndCompare)
{
    _smpteval a = tc(YQSMPTE_25, 1, 0, 0, 0), b = tc(YQSMPTE_25, 0, 0, 0, 1);
    EXPECT_EQ(str(*YQSMPTE_SubtractSMPTE(&a, &b)), "00:59:59:24");
    _smpteval z = tc(YQSMPTE_25, 0, 0, 0, 0);
    EXPECT_EQ(str(*YQSMPTE_SubtractSMPTE(&z, &b)), "23:59:59:24");   // wraps backwards
    _smpteval x = tc(YQSMPTE_24, 23, 0, 0, 0), y = tc(YQSMPTE_24, 2, 0, 0, 0);
    EXPECT_EQ(str(*YQSMPTE_AddSMPTE(&x, &y)), "01:00:00:00");
    // Mixed rates: each count at its own code.
    _smpteval p = tc(YQSMPTE_30, 0, 0, 0, 0), q = tc(YQSMPTE_25, 0, 0, 1, 0);
    // One second at 25 is 25 frames; added to zero and written at 30 per second, that stays below
    // a full second.
    EXPECT_EQ(str(*YQSMPTE_AddSMPTE(&p, &q)), "00:00:00:25");
    _smpteval bad = tc(9, 1, 2, 3, 4);
    EXPECT_EQ(str(*YQSMPTE_SubtractSMPTE(&bad, &q)), "00:00:00:00");
    EXPECT_EQ(YQSMPTE_SMPTEToFrameCount(&bad), 0u);

    _smpteval e = tc(YQSMPTE_30, 1, 2, 3, 4), l = tc(YQSMPTE_25, 1, 2, 3, 5);
    EXPECT_EQ(YQSMPTE_SMPTECompare(&e, &l), -1);
    EXPECT_EQ(YQSMPTE_SMPTECompare(&l, &e), 1);
    _smpteval e2 = tc(YQSMPTE_24, 1, 2, 3, 4);
    EXPECT_EQ(YQSMPTE_SMPTECompare(&e, &e2), 0);   // the types are not compared
}

TEST(SmpteNano, ConversionsAtEachRate)
{
    // One hour of nano time at each rate.
    const LONGLONG hour = 36000000000LL;
    // An hour at 30000/1001 frames a second holds 107892 frames. Drop frame labels that
    // 01:00:00:00; without skipped labels it is 108 frames, or 3 seconds 18 frames, short of the
    // hour.
    struct { DWORD code; const char* label; } cases[] = {
        {YQSMPTE_30, "01:00:00:00"}, {YQSMPTE_25, "01:00:00:00"}, {YQSMPTE_24, "01:00:00:00"},
        {YQSMPTE_30DROP, "01:00:00:00"},   // drop frame keeps step with the clock
        {YQSMPTE_2997, "00:59:56:12"},     // non-drop 29.97 falls behind by 108 frames
    };
    for (auto& c : cases) {
        _smpteval v = tc(c.code, 0, 0, 0, 0);
        EXPECT_EQ(str(*YQSMPTE_NanoToSMPTE(hour, &v)), c.label) << c.code;
        // And back: the time of a label is never before the label's start.
        ULONGLONG t = YQSMPTE_SMPTEToNanos(&v);
        _smpteval w = tc(c.code, 0, 0, 0, 0);
        YQSMPTE_NanoToSMPTE((LONGLONG)t, &w);
        EXPECT_EQ(YQSMPTE_SMPTECompare(&v, &w), 0) << c.code;
    }
    _smpteval f = tc(0, 0, 0, 2, 12);
    EXPECT_EQ(YQSMPTE_SmpteLikeToNanos(24.0, &f), 25000000ULL);   // 2.5 s, rounded up by .999 only when fractional
}

TEST(SmpteText, ParsesFieldsPairsAndCarries)
{
    // Overflow carries upward at 30 frames a second. 99:99:99:99 gives 99 = 3 s + 9 frames, 102 s
    // = 1 min 42, 100 min = 1 h 40, and 100 h wraps by days to 4. Text left over after four fields
    // makes the result its first character.
    struct { const char* text; const char* label; int result; } cases[] = {
        {"1:2:3:4", "01:02:03:04", 0},
        {"12345678", "12:34:58:18", 0},   // 78 frames carry two seconds
        {"5:", "00:00:05:00", 0},         // a trailing separator adds a zero field
        {"5", "00:00:00:05", 0},
        {"  10 20 ", "00:00:10:20", 0},
        {"1:2:3:4:5", "01:02:03:04", '5'},
        {"", "00:00:00:00", 0},
        {"99:99:99:99", "04:40:42:09", 0},
    };
    for (auto& c : cases) {
        // The sevens and the nine are leftovers that parsing has to overwrite; only the type must
        // survive.
        _smpteval v = tc(YQSMPTE_30, 7, 7, 7, 7);
        v.reserved = 9;
        EXPECT_EQ(YQSMPTE_TextToSMPTE(c.text, &v), c.result) << c.text;
        EXPECT_EQ(str(v), c.label) << c.text;
        EXPECT_EQ(v.type, (DWORD)YQSMPTE_30);
        EXPECT_EQ(v.reserved, 0u);
    }
}
