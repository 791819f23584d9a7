/*
 * Checks the conversions between times in units of 100 ns and their text, in both directions and
 * for each kind of position format listed in the tables. The tests build a format with fmt(), then
 * go through text() and parse(), thin wrappers over the kernel's converters, and compare with
 * fixed results or with a round trip. The last test calls the numeric conversions to measures and
 * to hours, minutes, seconds and frames directly.
 */
#include <gtest/gtest.h>
#include <limits.h>
#include <string>
#include "talunk.h"

namespace {

// Settings shared by the tests: at 120 beats a minute a beat lasts 5000000 units and a measure of
// four beats 20000000. The remaining fields, the offset among them, stay zero.
_yqposfmt fmt(LONG type)
{
    _yqposfmt f = {};
    f.type = type;
    f.sampleRate = 44100;
    f.frameRate = 30.0;
    f.tempo = 120.0;
    f.beatsPerMeasure = 4;
    f.ticksPerBeat = 960;
    return f;
}

std::string text(const _yqposfmt& f, LONGLONG t, BOOL shortForm = FALSE)
{
    char buf[2048];
    int n = YqNanoTimeToText(buf, &f, t, shortForm);
    // The returned count leaves out the terminating zero.
    EXPECT_EQ(n, (int)strlen(buf));
    return buf;
}

LONGLONG parse(const _yqposfmt& f, const char* s, BOOL shortForm = FALSE)
{
    return YqTextToNanoTimeToken(s, &f, shortForm, nullptr);
}

// These tests need the English separators: ":" for time, "." for decimals,
// "," for thousands, and the default SMPTE and musical separators.  The test
// environment's locale has them, so other separators from the kernel's
// printf are its fault, not a reason to skip.
class TimeText : public ::testing::Test {
protected:
    void SetUp() override
    {
        char probe[64];
        // One probe covers both the thousands and the decimal separator. A failed assertion here
        // keeps the test body from running.
        YqPrintF(probe, "$d$*", 1000);
        ASSERT_EQ(std::string(probe), "1,000.") << "the kernel's printf groups the test locale's thousands wrongly";
    }
};

}  // namespace

TEST_F(TimeText, FormatsOfThePositionCodes)
{
    // Worked cases: 27500000 is 2.75 s or 5.5 beats, that is one measure, one beat and 480 ticks;
    // positions count measures and beats from 1, giving 2.2.480, while a length counts measures
    // from 0, giving 1.1.480 with its beats still from 1. Two seconds are 60 frames: 1+20 at 40
    // frames a foot, 3+12 at 16. Clock time cuts 1.5 ms to .001, but seconds round 1.2345678 to
    // 1.235. Type 40 has no format of its own and shows the plain number.
    struct { LONG type; LONGLONG t; BOOL brief; const char* expect; } cases[] = {
        {YQPOSFMT_SAMPLES, 10000000, FALSE, "44,100"},
        {YQPOSFMT_SAMPLES, -1, FALSE, "-0"},
        {YQPOSFMT_TIME, 37230000000LL, FALSE, "01:02:03.000"},
        {YQPOSFMT_TIME, 37230000000LL, TRUE, "01:02:03"},
        {YQPOSFMT_TIME, 15000, FALSE, "00:00:00.001"},
        {YQPOSFMT_SECONDS, 12345678, FALSE, "1.235"},
        {YQPOSFMT_SECONDS, 12345678, TRUE, "1"},
        {YQPOSFMT_SECONDS, 123456789012345LL, TRUE, "12,345,678"},
        {YQPOSFMT_TIMEFRAMES, 37233333334LL, FALSE, "01:02:03.10"},
        {YQPOSFMT_FRAMES, 10000000, FALSE, "30.000"},
        {YQPOSFMT_MEASURES, 0, FALSE, "1.1.000"},
        {YQPOSFMT_MEASURES, 27500000, FALSE, "2.2.480"},
        {YQPOSFMT_MEASURES, 27500000, TRUE, "2.2"},
        {YQPOSFMT_MEASURELEN, 27500000, FALSE, "1.1.480"},
        {YQPOSFMT_SMPTE30, 36610000000LL, FALSE, "01:01:01.00"},
        {YQPOSFMT_SMPTEDROP, 600600601LL, FALSE, "00:01:00.02"},   // frame 1800
        {YQPOSFMT_SMPTEDROP, 600600000LL, FALSE, "00:00:59.29"},
        {YQPOSFMT_SMPTE25, 400000, FALSE, "00:00:00.01"},
        {YQPOSFMT_SMPTE24, 10000000, FALSE, "00:00:01.00"},
        {YQPOSFMT_NANO, -1234567, FALSE, "-1,234,567"},
        {YQPOSFMT_MICRO, 1234567, FALSE, "123,457"},
        {YQPOSFMT_BEATS, 50000000, FALSE, "10.000"},
        {YQPOSFMT_FEET16MM, 20000000, FALSE, "1+20"},
        {YQPOSFMT_FEET35MM, 20000000, FALSE, "3+12"},
        {40, 77, FALSE, "77"},
    };
    for (auto& c : cases)
        EXPECT_EQ(text(fmt(c.type), c.t, c.brief), c.expect) << "code " << c.type << " time " << c.t;
}

TEST_F(TimeText, OffsetIsShownAsZero)
{
    _yqposfmt f = fmt(YQPOSFMT_TIME);
    // The offset is the time that reads as zero: text subtracts it and the parser adds it, so one
    // second read back becomes 10000000 + 10000000.
    f.offset = 10000000;
    EXPECT_EQ(text(f, 10000000), "00:00:00.000");
    EXPECT_EQ(text(f, 0), "-00:00:01.000");
    EXPECT_EQ(parse(f, "00:00:01.000"), 20000000);
}

TEST_F(TimeText, EveryFormatRoundTripsThroughItsParser)
{
    // Times on each format's own grid read back as themselves.
    struct { LONG type; LONGLONG step; } cases[] = {
        {YQPOSFMT_SAMPLES, 0}, {YQPOSFMT_TIME, 10000}, {YQPOSFMT_SECONDS, 10000},
        {YQPOSFMT_MEASURES, 0}, {YQPOSFMT_MEASURELEN, 0}, {YQPOSFMT_NANO, 1},
        {YQPOSFMT_MICRO, 10},
    };
    for (auto& c : cases) {
        _yqposfmt f = fmt(c.type);
        // Within a day (clock time wraps at 24 hours) and below a thousand
        // measures (grouped measure numbers do not read back).
        for (LONGLONG k : {0LL, 1LL, 7LL, 999LL, 8639999LL, 1234567LL}) {
            // A step of 0 in the table marks types whose grid is worked out here. Sample 1, for
            // instance, lies at 226.76 units and is rounded to 227.
            LONGLONG t;
            if (c.type == YQPOSFMT_SAMPLES)
                t = (LONGLONG)((double)k / 44100 * 1e7 + 0.5);      // the time of sample k
            else if (c.type == YQPOSFMT_MEASURES || c.type == YQPOSFMT_MEASURELEN)
                t = (k % 1000) * 3125000LL;                        // 600 ticks at 120 bpm
            else
                t = k * c.step;
            std::string s = text(f, t);
            LONGLONG back = parse(f, s.c_str());
            // One tick is 5000000 / 960, about 5208 units, so measures may be off by a single
            // tick; the other types must come back exactly.
            EXPECT_NEAR((double)back, (double)t, c.type == YQPOSFMT_MEASURES || c.type == YQPOSFMT_MEASURELEN ? 5300.0 : 0.0)
                << "code " << c.type << " text " << s;
        }
    }
    // Frame-based formats: whole frames at each rate come back to the frame.
    for (LONG type : {YQPOSFMT_TIMEFRAMES, YQPOSFMT_FRAMES, YQPOSFMT_FEET16MM, YQPOSFMT_FEET35MM,
                      YQPOSFMT_SMPTE2997, YQPOSFMT_SMPTE30, YQPOSFMT_SMPTEDROP, YQPOSFMT_SMPTE25, YQPOSFMT_SMPTE24}) {
        _yqposfmt f = fmt(type);
        // Must agree with the rate the converter uses for the type; types without a rate of their
        // own take the 30 from fmt().
        double rate = type == YQPOSFMT_SMPTE25 ? 25 : type == YQPOSFMT_SMPTE24 ? 24
                    : (type == YQPOSFMT_SMPTE2997 || type == YQPOSFMT_SMPTEDROP) ? 29.97 : 30;
        bool feet = type == YQPOSFMT_FEET16MM || type == YQPOSFMT_FEET35MM;
        // The frames sit at edges: 1800 is the first whose drop-frame label skips two numbers,
        // 17982 is ten minutes of drop-frame count and 107891 the last frame of its first hour.
        for (LONGLONG frame : {0LL, 1LL, 29LL, 1799LL, 1800LL, 15999LL, 17982LL, 107891LL, 2000000LL}) {
            // 16000 frames are a thousand feet at 16 a foot; the same limit serves 16 mm, which
            // would get there only at 40000.
            if (feet && frame >= 16000)
                continue;   // a thousand feet and more are shown grouped
            // Rounds up, so that the time does not fall into the frame before: frame 1 at 30 a
            // second is 333333.33 and becomes 333334.
            LONGLONG t = (LONGLONG)(frame / rate * 1e7 + 0.999);
            std::string s = text(f, t);
            LONGLONG back = parse(f, s.c_str());
            std::string again = text(f, back);
            // Equal text proves the same frame, while the times themselves may differ by up to one
            // frame.
            EXPECT_EQ(again, s) << "code " << type << " frame " << frame;
            EXPECT_NEAR((double)back, (double)t, 1e7 / rate) << "code " << type << " text " << s;
        }
    }
}

TEST_F(TimeText, ParsersReadFieldsFromTheSmallestUnit)
{
    _yqposfmt t = fmt(YQPOSFMT_TIME);
    EXPECT_EQ(parse(t, "00:00:01.5"), 10050000);          // the last field counts milliseconds
    EXPECT_EQ(parse(t, "5"), 50000);
    EXPECT_EQ(parse(t, "1:"), 10000000);                   // a trailing separator adds a zero field
    // Leading blanks are skipped and the minus applies to the whole time, here 3723.004 s.
    EXPECT_EQ(parse(t, " -1:02:03.004"), -37230040000LL);
    _yqposfmt m = fmt(YQPOSFMT_MEASURES);
    EXPECT_EQ(parse(m, "1.1.000"), 0);
    // Measure 2 starts after four beats of half a second.
    EXPECT_EQ(parse(m, "2.1.000"), 20000000);
    _yqposfmt s = fmt(YQPOSFMT_SECONDS);
    // Seconds too large for the range are held at a limit, and the limits differ between the two
    // signs.
    EXPECT_EQ(parse(s, "1e300"), parse(s, "230584300921.3694"));
    EXPECT_EQ(parse(s, "-1e300"), parse(s, "-461168601842.7388"));
    _yqposfmt smp = fmt(YQPOSFMT_SAMPLES);
    EXPECT_EQ(parse(smp, "44100"), 10000000);
    EXPECT_EQ(parse(smp, "99999999999999999999"), parse(smp, "9223372036854775807"));
    smp.sampleRate = 0;
    // A sample rate of 0 gives time 0 instead of a division by zero.
    EXPECT_EQ(parse(smp, "44100"), 0);
    _yqposfmt n = fmt(YQPOSFMT_NANO);
    n.offset = LLONG_MAX;
    EXPECT_EQ(parse(n, "5"), LLONG_MAX);                   // no overflow near the ends of the range
    EXPECT_EQ(text(fmt(YQPOSFMT_NANO), LLONG_MIN), "-9,223,372,036,854,775,807");   // the magnitude saturates
    _yqposfmt mu = fmt(YQPOSFMT_MICRO);
    // A microsecond is ten units, so this product would overflow and is held at the largest value.
    EXPECT_EQ(parse(mu, "9223372036854775807"), LLONG_MAX);
}

TEST_F(TimeText, DefaultsWhenNothingCouldBeRead)
{
    // 7 is the fallback handed to the call below, chosen so that it can be told from a time of 0
    // that was really read.
    struct { LONG type; const char* s; LONGLONG expect; } cases[] = {
        {YQPOSFMT_NANO, "abc", 0},             // the integer parser used the whole token
        {YQPOSFMT_SECONDS, "abc", 7},          // nothing could be read
        {YQPOSFMT_SECONDS, "", 0},
        {YQPOSFMT_SMPTE30, "", 0},
        {YQPOSFMT_SMPTE30, "00:00:00:00", 7},  // the SMPTE parser leaves its end at the start
        {YQPOSFMT_SMPTE30, "00:00:01:00", 10000000},
        {YQPOSFMT_BEATS, "12", 7},
    };
    for (auto& c : cases) {
        _yqposfmt f = fmt(c.type);
        EXPECT_EQ(YqTextToNanoTimeTokenEx(c.s, &f, FALSE, 7, LLONG_MIN, LLONG_MAX, nullptr), c.expect)
            << c.type << " '" << c.s << "'";
    }
    _yqposfmt f = fmt(YQPOSFMT_NANO);
    // The two numbers after the fallback are the limits of the result: 500 is held at 100 and -500
    // at 0.
    EXPECT_EQ(YqTextToNanoTimeTokenEx("500", &f, FALSE, 7, 0, 100, nullptr), 100);
    EXPECT_EQ(YqTextToNanoTimeTokenEx("-500", &f, FALSE, 7, 0, 100, nullptr), 0);
}

TEST(TimeConversions, MeasuresHmsfAndNanoTime)
{
    _yqposfmt f = fmt(YQPOSFMT_MEASURES);
    DWORD m, b, k;
    // Here measure and beat count from 0, unlike the text, which shows this time as 2.2.480.
    YqNanoTimeToMeasures(27500000, &f, &m, &b, &k);   // 2.75 s at 120 bpm = 5.5 beats
    EXPECT_EQ(m, 1u);
    EXPECT_EQ(b, 1u);
    EXPECT_EQ(k, 480u);
    _smpteval v = {0, 0, 0, 0, 0, 0};
    // Hours wrap at 24, so 25 becomes 1, and the half second is 5 frames at 10 a second.
    YqNanoTimeToHMSF(900610000000LL + 5000000, &v, 10.0);  // 25 h 1 min 1.5 s
    EXPECT_EQ(v.hours, 1u);
    EXPECT_EQ(v.minutes, 1u);
    EXPECT_EQ(v.seconds, 1u);
    EXPECT_EQ(v.frames, 5u);
    _smpteval w = {0, 1, 2, 3, 15, 0};
    // 3723 s plus 15 of 30 frames make 3723.5 s.
    EXPECT_EQ(YqHMSFToNanoTime(&w, 30.0), 37235000000LL);
    _smpteval d = {YQSMPTE_30DROP, 0, 10, 0, 0, 0};
    // The drop-frame type brings its own rate, so the 0 passed as rate plays no part.
    EXPECT_EQ(YqHMSFToNanoTime(&d, 0), (LONGLONG)YQSMPTE_SMPTEToNanos(&d));
}
