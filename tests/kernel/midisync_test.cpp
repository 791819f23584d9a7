// The sync devices' arithmetic and decoding, built into the test program
// from their sources: MIDI bytes into whole messages, quarter frames and
// full frames into time code, the MIDI clock generator's tempo map, and the
// time code helpers.
#include <windows.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../kernel/engine/midibytes.cpp"
#include "../../kernel/engine/mtcdecoder.cpp"
#include "../../kernel/engine/syncdevice.cpp"
#include "../../kernel/engine/midiclock.cpp"
#include "../../kernel/engine/mtcgenerator.cpp"

namespace talunk::engine {
// The generators reach the transport through these two; there is none here.
LONGLONG transportPlayPosition(Transport*) { return 0; }
void transportSetClock(Transport*, IClock*, BOOL) {}
}  // namespace talunk::engine

using namespace talunk::engine;

namespace {

// ---- Bytes into messages ----------------------------------------------------------------------

struct Collect : MidiByteParser::Sink {
    std::vector<std::vector<BYTE>> messages;
    void onShort(BYTE s, BYTE a, BYTE b) override
    {
        DWORD n = s >= 0xF8 ? 0 : MidiByteParserLength(s);
        std::vector<BYTE> m = {s};
        if (n >= 1)
            m.push_back(a);
        if (n >= 2)
            m.push_back(b);
        messages.push_back(m);
    }
    void onSysex(const BYTE* d, DWORD n) override { messages.push_back(std::vector<BYTE>(d, d + n)); }
    static DWORD MidiByteParserLength(BYTE s)
    {
        if (s < 0xF0)
            return (s & 0xF0) == 0xC0 || (s & 0xF0) == 0xD0 ? 1 : 2;
        return s == 0xF2 ? 2 : (s == 0xF1 || s == 0xF3) ? 1 : 0;
    }
};

typedef std::vector<std::vector<BYTE>> Messages;

TEST(MidiByteParser, StreamsBecomeWholeMessages)
{
    struct Case {
        const char* what;
        std::vector<BYTE> in;
        Messages out;
    } cases[] = {
        {"running status", {0x90, 0x3C, 0x40, 0x3E, 0x41}, {{0x90, 0x3C, 0x40}, {0x90, 0x3E, 0x41}}},
        {"real time inside a message", {0x90, 0x3C, 0xF8, 0x40}, {{0xF8}, {0x90, 0x3C, 0x40}}},
        {"cut short by a new status", {0x90, 0x3C, 0xF1, 0x23}, {{0xF1, 0x23}}},
        {"data without status", {0x12, 0x34, 0xF1, 0x05}, {{0xF1, 0x05}}},
        {"common ends running status", {0x90, 0x3C, 0x40, 0xF1, 0x10, 0x3C, 0x40}, {{0x90, 0x3C, 0x40}, {0xF1, 0x10}}},
        {"one data byte kinds", {0xC0, 0x05, 0x06}, {{0xC0, 0x05}, {0xC0, 0x06}}},
        {"song position", {0xF2, 0x14, 0x00}, {{0xF2, 0x14, 0x00}}},
        {"full frame", {0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x21, 0x02, 0x03, 0x04, 0xF7},
         {{0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x21, 0x02, 0x03, 0x04, 0xF7}}},
        {"exclusive without an end", {0xF0, 0x7F, 0x01, 0xF1, 0x22}, {{0xF1, 0x22}}},
        {"real time inside exclusive", {0xF0, 0x01, 0xFE, 0x02, 0xF7}, {{0xFE}, {0xF0, 0x01, 0x02, 0xF7}}},
        {"lone end of exclusive", {0xF7, 0xF1, 0x01}, {{0xF1, 0x01}}},
    };
    for (const Case& c : cases) {
        MidiByteParser p;
        Collect got;
        p.feed(c.in.data(), (DWORD)c.in.size(), got);
        EXPECT_EQ(got.messages, c.out) << c.what;
    }
}

TEST(MidiByteParser, OverlongExclusiveIsDroppedAndParsingGoesOn)
{
    std::vector<BYTE> in = {0xF0};
    in.insert(in.end(), 1000, 0x11);
    in.push_back(0xF7);
    in.insert(in.end(), {0xF1, 0x33});
    MidiByteParser p;
    Collect got;
    p.feed(in.data(), (DWORD)in.size(), got);
    EXPECT_EQ(got.messages, (Messages{{0xF1, 0x33}}));
}

// Packed short messages take only the bytes their first byte needs.
TEST(MidiByteParser, PackedShortMessagesTakeTheirOwnBytes)
{
    struct Case {
        std::vector<DWORD> packed;
        Messages out;
    } cases[] = {
        {{0x0000F8, 0x0022F1}, {{0xF8}, {0xF1, 0x22}}},
        {{0x403C90, 0x00413E}, {{0x90, 0x3C, 0x40}, {0x90, 0x3E, 0x41}}},  // the driver passed running status
        {{0xF1F1F1}, {}},                                                  // no data byte follows
        {{0x001234}, {}},
    };
    for (const Case& c : cases) {
        MidiByteParser p;
        Collect got;
        for (DWORD m : c.packed)
            p.feedShort(m, got);
        EXPECT_EQ(got.messages, c.out);
    }
}

// ---- Time code ---------------------------------------------------------------------------------

std::vector<BYTE> quarterFrames(DWORD h, DWORD m, DWORD s, DWORD f, DWORD rateBits)
{
    return {(BYTE)(0x00 | (f & 0xF)), (BYTE)(0x10 | (f >> 4)), (BYTE)(0x20 | (s & 0xF)), (BYTE)(0x30 | (s >> 4)),
            (BYTE)(0x40 | (m & 0xF)), (BYTE)(0x50 | (m >> 4)), (BYTE)(0x60 | (h & 0xF)),
            (BYTE)(0x70 | ((h >> 4) & 1) | (rateBits << 1))};
}

MtcStep feed(MtcDecoder& d, const std::vector<BYTE>& qf)
{
    MtcStep last;
    for (BYTE b : qf)
        last = d.quarterFrame(b, true);
    return last;
}

TEST(MtcDecoder, EightQuarterFramesGiveTheTimeCodeTwoFramesOn)
{
    MtcDecoder d;
    d.setRate(YQSMPTE_25);
    MtcStep s = feed(d, quarterFrames(1, 2, 3, 4, 1));
    ASSERT_TRUE(s.complete);
    EXPECT_TRUE(s.rateMatches);
    const _smpteval& t = d.timecode();
    EXPECT_EQ(t.type, (DWORD)YQSMPTE_25);
    EXPECT_EQ(t.hours, 1u);
    EXPECT_EQ(t.minutes, 2u);
    EXPECT_EQ(t.seconds, 3u);
    EXPECT_EQ(t.frames, 6u);
    EXPECT_TRUE(d.valid());
    EXPECT_EQ(d.position(), ((1 * 3600 + 2 * 60 + 3) * 25 + 6) * 400000LL);
}

TEST(MtcDecoder, RateBitsAndTheConfiguredRate)
{
    struct Case {
        DWORD bits, configured, received;
        bool matches;
    } cases[] = {
        {0, YQSMPTE_24, YQSMPTE_24, true},   {1, YQSMPTE_25, YQSMPTE_25, true},
        {2, YQSMPTE_30DROP, YQSMPTE_30DROP, true}, {3, YQSMPTE_30, YQSMPTE_30, true},
        {3, YQSMPTE_2997, YQSMPTE_2997, true}, {1, YQSMPTE_30, YQSMPTE_25, false},
    };
    for (const Case& c : cases) {
        MtcDecoder d;
        d.setRate(c.configured);
        MtcStep s = feed(d, quarterFrames(0, 0, 10, 0, c.bits));
        EXPECT_TRUE(s.complete);
        EXPECT_EQ(s.rateMatches, c.matches) << c.bits;
        EXPECT_EQ(d.receivedRate(), c.received) << c.bits;
        EXPECT_EQ(d.valid(), c.matches);
        EXPECT_EQ(d.otherRate(), !c.matches);
        if (!c.matches) {
            EXPECT_EQ(d.position(), 0);
        }
    }
}

// A quarter frame out of order is ignored: with type 2 lost, types 3 to 7
// are ignored too and only the next type 0 starts again.
TEST(MtcDecoder, OutOfOrderQuarterFramesAreIgnored)
{
    MtcDecoder d;
    d.setRate(YQSMPTE_25);
    std::vector<BYTE> qf = quarterFrames(0, 0, 20, 0, 1);
    qf.erase(qf.begin() + 2);
    MtcStep s = feed(d, qf);
    EXPECT_FALSE(s.complete);
    EXPECT_FALSE(s.taken);
    EXPECT_FALSE(d.valid());
    s = feed(d, quarterFrames(0, 0, 21, 0, 1));
    EXPECT_TRUE(s.complete);
    EXPECT_EQ(d.timecode().seconds, 21u);
}

// Between whole time codes the position moves a quarter frame at a time,
// a whole frame at the fourth.
TEST(MtcDecoder, PositionMovesByQuarterFrames)
{
    MtcDecoder d;
    d.setRate(YQSMPTE_25);
    feed(d, quarterFrames(0, 0, 10, 0, 1));
    const LONGLONG base = 10 * 10000000LL + 2 * 400000;  // 00:00:10:02
    ASSERT_EQ(d.position(), base);
    std::vector<BYTE> next = quarterFrames(0, 0, 10, 2, 1);
    const LONGLONG expected[] = {base + 100000, base + 200000, base + 300000, base + 400000,
                                 base + 500000, base + 600000, base + 700000};
    for (int i = 0; i < 7; ++i) {
        d.quarterFrame(next[i], true);
        EXPECT_EQ(d.position(), expected[i]) << "quarter frame " << i;
    }
    d.quarterFrame(next[7], true);
    EXPECT_EQ(d.position(), base + 800000);  // 00:00:10:04
    // Unstamped (queued) messages move the time code, not the position.
    std::vector<BYTE> more = quarterFrames(0, 0, 10, 4, 1);
    d.quarterFrame(more[0], false);
    EXPECT_EQ(d.position(), base + 800000);
}

TEST(MtcDecoder, TimeCodeThatIsNoTimeOfDayIsNotTaken)
{
    struct Case {
        DWORD h, m, s, f;
    } cases[] = {{24, 0, 0, 0}, {31, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 63, 0}, {0, 0, 0, 25}, {0, 0, 0, 31}};
    for (const Case& c : cases) {
        MtcDecoder d;
        d.setRate(YQSMPTE_25);
        MtcStep s = feed(d, quarterFrames(c.h, c.m, c.s, c.f, 1));
        EXPECT_FALSE(s.complete) << c.h << ":" << c.m << ":" << c.s << ":" << c.f;
        EXPECT_FALSE(d.valid());
        EXPECT_EQ(d.position(), 0);
        // A good sequence after it is taken.
        EXPECT_TRUE(feed(d, quarterFrames(1, 0, 0, 0, 1)).complete);
    }
}

TEST(MtcDecoder, FullFrameSetsTheTimeCodeAtOnce)
{
    MtcDecoder d;
    d.setRate(YQSMPTE_25);
    const BYTE ff[] = {0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x20 | 1, 2, 3, 4, 0xF7};
    MtcStep s = d.fullFrame(ff, sizeof ff, true);
    EXPECT_TRUE(s.complete);
    EXPECT_TRUE(s.rateMatches);
    EXPECT_EQ(d.position(), ((3600 + 2 * 60 + 3) * 25 + 4) * 400000LL);
    // Another message, a short one, or a hostile hour is not a full frame.
    const BYTE other[] = {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0, 0, 0, 0, 0xF7};
    const BYTE bad[] = {0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x20 | 30, 0, 0, 0, 0xF7};
    EXPECT_FALSE(d.fullFrame(other, sizeof other, true).taken);
    EXPECT_FALSE(d.fullFrame(ff, 9, true).taken);
    EXPECT_FALSE(d.fullFrame(bad, sizeof bad, true).taken);
    // Time code that goes backwards is reported so.
    const BYTE earlier[] = {0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x20 | 1, 2, 3, 0, 0xF7};
    EXPECT_TRUE(d.fullFrame(earlier, sizeof earlier, true).backwards);
}

TEST(MtcDecoder, OffsetIsTakenFromWholeTimeCodes)
{
    MtcDecoder d;
    d.setRate(YQSMPTE_25);
    d.setOffset(10 * 10000000LL);
    feed(d, quarterFrames(0, 0, 12, 0, 1));
    EXPECT_EQ(d.position(), 2 * 10000000LL + 2 * 400000);
    d.quarterFrame(0x02, true);  // the next sequence's first quarter frame
    EXPECT_EQ(d.position(), 2 * 10000000LL + 2 * 400000 + 100000);
}

// ---- The MIDI clock generator's tempo map ------------------------------------------------------

TEST(MidiClockTempoMap, TimeAndTicksAtOneTempo)
{
    MidiClockGenerator g(nullptr);
    EXPECT_EQ(g.timeToTicks(5000000, 24), 24u);      // 0.5 s at 120 bpm
    EXPECT_EQ(g.timeToTicks(5000001, 24), 24u);
    EXPECT_EQ(g.timeToTicks(25000000, 24), 120u);    // 2.5 s: 20 sixteenths of song position
    EXPECT_EQ(g.timeToTicks(25000000, 240), 1200u);
    EXPECT_EQ(g.ticksToTime(1200, 240), 25000000);
    EXPECT_EQ(g.ticksToTime(0, 240), 0);
    EXPECT_EQ(g.snap(25100000), 25208333);  // the next clock of the 24-a-quarter grid
}

TEST(MidiClockTempoMap, TempoChangesAlongTheMap)
{
    MidiClockGenerator g(nullptr);
    EXPECT_EQ(g.setTempo(0, -1, FALSE), S_FALSE);  // no tempo of 0
    EXPECT_EQ(g.setTempo(500000, 0, TRUE), S_FALSE);
    EXPECT_EQ(g.setTempo(1000000, 20000000, FALSE), S_FALSE);  // 60 bpm from 2 s
    EXPECT_EQ(g.setTempo(0, 30000000, FALSE), E_INVALIDARG);
    // 2 s at 120 bpm and 1 s at 60 bpm: 5 quarter notes.
    EXPECT_EQ(g.timeToTicks(30000000, 24), 120u);
    EXPECT_EQ(g.ticksToTime(120, 24), 30000000);
    EXPECT_EQ(g.ticksToTime(96, 24), 20000000);
    EXPECT_EQ(g.ticksToTime(132, 24), 35000000);
    // The same tempo again at a later position adds no node: the time to
    // ticks stays the same.
    g.setTempo(1000000, 40000000, FALSE);
    EXPECT_EQ(g.timeToTicks(50000000, 24), 96u + 72u);
}

TEST(MidiClockTempoMap, TimecodeOffsetIsNeverPositive)
{
    MidiClockGenerator g(nullptr);
    EXPECT_EQ(g.setTimecodeOffset(10000000), S_FALSE);
    EXPECT_EQ(g.setTimecodeOffset(-10000000), S_OK);
    EXPECT_EQ(g.arm(0), YQ_S_NOTCONFIGURED);  // no device
    EXPECT_EQ(g.start(0, TRUE), S_FALSE);
    EXPECT_EQ(g.stop(), YQ_S_NOTHINGDONE);
}

// ---- Time code helpers -------------------------------------------------------------------------

TEST(TimecodeHelpers, FrameCountsAsTimeCodeBytes)
{
    struct Case {
        DWORD frames, code;
        BYTE h, m, s, f, fps;
    } cases[] = {
        {1800, YQSMPTE_30DROP, 0, 1, 0, 2, 29},
        {25 * 61 + 3, YQSMPTE_25, 0, 1, 1, 3, 25},
        {24 * 3600, YQSMPTE_24, 1, 0, 0, 0, 24},
        {30, YQSMPTE_30, 0, 0, 1, 0, 30},
    };
    for (const Case& c : cases) {
        MMTIME t;
        ASSERT_EQ(frameCountToTimecodeBytes(c.frames, &t, c.code), S_OK);
        EXPECT_EQ(t.u.smpte.hour, c.h);
        EXPECT_EQ(t.u.smpte.min, c.m);
        EXPECT_EQ(t.u.smpte.sec, c.s);
        EXPECT_EQ(t.u.smpte.frame, c.f) << c.frames;
        EXPECT_EQ(t.u.smpte.fps, c.fps);
        EXPECT_EQ(t.u.smpte.dummy, 0);
    }
    EXPECT_EQ(frameCountToTime(25 * 61 + 3, YQSMPTE_25), 610000000LL + 1200000);
}

TEST(TimecodeGeneratorOffset, PositiveOffsetCountsBackFromADay)
{
    TimecodeGenerator g(nullptr);
    // Without a device: not configured, nothing armed or started.
    EXPECT_EQ(g.arm(0), YQ_S_NOTCONFIGURED);
    EXPECT_EQ(g.start(0), S_FALSE);
    EXPECT_EQ(g.setTimecodeOffset(-10000000), E_NOTIMPL);
    EXPECT_EQ(g.offset(), 10000000);
    // At the default 30 frames a second.
    EXPECT_EQ(g.setTimecodeOffset(10000000), E_NOTIMPL);
    EXPECT_EQ(g.offset(), 863990000000LL);
}

}  // namespace
