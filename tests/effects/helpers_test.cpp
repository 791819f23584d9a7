// helpers_test.cpp - the library's exported text and format helpers, its
// peak finder, and the control set's metrics, colours, caches and start
// count.
#include "effectsfixture.h"

#include <string>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "controlset.h"

namespace {

// The fixed form takes an integer scaled by a power of ten: -125 with 2 decimals is -1.25. A value
// at the floor becomes "-Inf." without a unit, while a floor of 0 sets no limit, as -5 still
// prints. Decimals stop at nine: 1234 with 12 gives 0.000001234, which is 1234 / 10^9.
TEST(EffectsText, DecibelTexts)
{
    struct Fixed {
        INT32 value, decimals, floor;
        int unit;
        const char* want;
    } fixed[] = {
        {-5, 1, 0, 0, "-0.5"}, {5, 1, 0, 0, "0.5"},     {-600, 1, -600, 1, "-Inf."}, {6, 0, -60, 1, "6 dB"},
        {-125, 2, 0, 1, "-1.25 dB"}, {1234, 12, 0, 0, "0.000001234"}, {-7, 0, 0, 0, "-7"},
    };
    for (const Fixed& f : fixed)
        EXPECT_STREQ(f.want, YqGetdBStringFixed(f.value, f.decimals, f.floor, f.unit)) << f.want;
    // Here the floor comes before the decimals, the other way round from the fixed form, and the
    // unit follows without a space.
    EXPECT_STREQ("2.0dB", YqGetdBStringDouble(2.0, 0, 1, 1));
    // Halves round away from zero: -0.25 becomes -0.3 and, on the next line, -2.5 becomes -3.
    EXPECT_STREQ("-0.3", YqGetdBStringDouble(-0.25, 0, 1, 0));
    EXPECT_STREQ("-3", YqGetdBStringDouble(-2.5, 0, 0, 0));
    EXPECT_STREQ("-Inf.", YqGetdBStringDouble(-70, -60, 1, 1));
}

TEST(EffectsText, NumberTokens)
{
    const char* end = nullptr;
    const char* text = "  12.5 dB";
    // The comparisons are exact, so the parser must reach the very double that the compiler makes
    // of the literal.
    EXPECT_EQ(12.5, YqTextToDoubleToken(text, &end));
    // Two blanks and the four characters of 12.5 are consumed, so end points at the blank before
    // the unit.
    EXPECT_EQ(text + 6, end);
    // Parentheses mean a negative number, as in bookkeeping, and the thousands comma is skipped. A
    // null end pointer is allowed.
    EXPECT_EQ(-1234.5, YqTextToDoubleToken("(1,234.5)", nullptr));
    EXPECT_EQ(-5.0, YqTextToDoubleToken("5-", nullptr));
    EXPECT_EQ(1e-5, YqTextToDoubleToken("1e-5", nullptr));  // the exponent keeps its sign
    EXPECT_EQ(-2e-3, YqTextToDoubleToken("-2e-3", nullptr));
    EXPECT_EQ(0.0, YqTextToDoubleToken("", &end));
    // 500 nines lie far beyond the range of a double (about 1.8e308). Either a finite number or
    // infinity will do; only NaN fails.
    std::string longText(500, '9');
    EXPECT_TRUE(std::isfinite(YqTextToDoubleToken(longText.c_str(), nullptr)) ||
                std::isinf(YqTextToDoubleToken(longText.c_str(), nullptr)));
}

// The sample type is chosen from tag and bits alone, and 0 means no type. Peaks are then found per
// channel, as a fraction of full scale with the frame where they occur.
TEST(EffectsPeaks, SampleTypesAndPeaks)
{
    struct Case {
        WORD tag, bits;
        int type;
    } cases[] = {{1, 8, 16},      {1, 16, 17},     {1, 24, 18},      {1, 32, 19},     {1, 12, 0},
                 {0xFE01, 8, 49}, {3, 32, 32},     {3, 64, 33},      {3, 16, 0},      {0xFE00, 32, 48},
                 {0xFE00, 24, 0}, {0xFE02, 16, 64}, {0xFE02, 24, 65}, {0xFE02, 32, 66}, {2, 16, 0}};
    for (const Case& c : cases) {
        WAVEFORMATEX wfx = {c.tag, 1, 44100, 0, 0, c.bits, 0};
        EXPECT_EQ(c.type, YqAudio_GetSampleType(&wfx)) << c.tag << "/" << c.bits;
    }
    WAVEFORMATEX w24 = {0xFE00, 1, 44100, 0, 4, 24, 0};
    YqCorvFindPeak peaks[2] = {};
    INT32 data[4] = {};
    EXPECT_EQ(E_NOTIMPL, YqAudio_FindPeaks(&w24, 0, data, 4, peaks));
    // A count of zero succeeds even for a format that has no peak finder, so the count is looked
    // at before the format.
    EXPECT_EQ(S_OK, YqAudio_FindPeaks(&w24, 0, data, 0, peaks));
    WAVEFORMATEX w16 = {1, 2, 44100, 176400, 4, 16, 0};
    // Four stereo frames. The first channel is 100, 16384, -32768, 16384, so its peak is 32768 /
    // 32768 = 1.0 in frame 2; the second is -16384, 5, 7, 8, so 0.5 in frame 0. Full scale alone
    // does not count as clipped.
    INT16 s[8] = {100, -16384, 16384, 5, -32768, 7, 16384, 8};
    ASSERT_EQ(S_OK, YqAudio_FindPeaks(&w16, 0, s, 4, peaks));
    EXPECT_EQ(1.0f, peaks[0].peak);
    EXPECT_EQ(2, peaks[0].position);
    EXPECT_EQ(0.5f, peaks[1].peak);
    EXPECT_EQ(0, peaks[1].position);
    EXPECT_EQ(0, peaks[0].clipped);
    WAVEFORMATEX w8 = {1, 1, 44100, 44100, 1, 8, 0};
    // 192 lies 64 above the midpoint of 128, and 64 / 128 is 0.5. The 0 lies further away but
    // below, and would have given 1.0.
    BYTE b[3] = {0, 192, 128};  // only values above the midpoint count for 8 bits
    ASSERT_EQ(S_OK, YqAudio_FindPeaks(&w8, 0, b, 3, peaks));
    EXPECT_EQ(0.5f, peaks[0].peak);
    EXPECT_EQ(YqAudio_GetFindPeaksFunction(&w16) != nullptr, true);
    EXPECT_EQ(nullptr, YqAudio_GetFindPeaksFunction(&w24));
}

TEST(EffectsText, WingdingsFontIsTheFaceOrNothing)
{
    HFONT f = GetWingdingsFont();
    if (f) {
        HDC dc = GetDC(nullptr);
        HGDIOBJ old = SelectObject(dc, f);
        char face[LF_FACESIZE] = {};
        // GDI quietly puts another face in place of a missing one, so the device context is asked
        // which face it really uses.
        GetTextFaceA(dc, LF_FACESIZE, face);
        // A font must not be deleted while it is selected into a device context, so the old one
        // goes back before DeleteObject.
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
        EXPECT_STREQ("Wingdings", face);
        DeleteObject(f);
    }
    // The known text makes any write to the buffer visible; this call must leave it alone.
    char out[8] = "keep";
    BuildPositionStringEx(out, 0, 12345, nullptr, 0);
    EXPECT_STREQ("keep", out);
}

// Cleans up after tests that write to a profile file shared by the whole machine. A null value
// deletes the key, and TearDown also runs after a failed ASSERT, so a broken test does not pass
// its settings on to the next.
class ControlSet : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The ini file is shared by the prefix: remove what the tests wrote.
        WritePrivateProfileStringA("Metrics", "1105", nullptr, "wavrel32.ini");
        WritePrivateProfileStringA("Metrics", "1106", nullptr, "wavrel32.ini");
        WritePrivateProfileStringA("Metrics", "FaderSlowBeginTime", nullptr, "wavrel32.ini");
        WritePrivateProfileStringA("Colors 4.0", "Probe", nullptr, "wavrel32.ini");
    }
};

TEST_F(ControlSet, MetricsTakeTheirDefaultsAndTheFile)
{
    EXPECT_EQ(6, corv::Controls_GetMetric(0));
    EXPECT_EQ(700, corv::Controls_GetMetric(12));
    EXPECT_EQ(50, corv::Controls_GetMetric(13));
    EXPECT_EQ(0, corv::Controls_GetMetric(20));
    EXPECT_EQ(0, corv::Controls_GetMetric(1234));
    // The arguments are id, lowest, highest and default: metric 50 has no value, so the 9 comes
    // back. Further down the file's 77 for metric 2 is cut to the highest, 60.
    EXPECT_EQ(9, corv::Controls_GetMetricEx(50, 0, 100, 9));
    EXPECT_EQ(0, corv::Controls_SetMetric(5, 1));  // named metrics are not written
    WritePrivateProfileStringA("Metrics", "FaderSlowBeginTime", "77", "wavrel32.ini");
    // The new value is seen without a restart of the control set, unlike the colour scheme, which
    // is read at a start.
    EXPECT_EQ(77, corv::Controls_GetMetric(2));
    EXPECT_EQ(60, corv::Controls_GetMetricEx(2, 0, 60, 30));
    EXPECT_EQ(1, corv::Controls_SetMetric(1106, -1));
    EXPECT_EQ(-1, corv::Controls_GetMetric(1106));
    WritePrivateProfileStringA("Colors 4.0", "Probe", "10, 20,30", "wavrel32.ini");
    EXPECT_EQ(RGB(10, 20, 30), corv::Controls_GetNamedColor("Probe", 0));
    EXPECT_EQ(RGB(1, 2, 3), corv::Controls_GetNamedColor("Missing", RGB(1, 2, 3)));
}

TEST_F(ControlSet, ColoursResolveTheSchemeAndItsDefaults)
{
    WritePrivateProfileStringA("Metrics", "1105", "255", "wavrel32.ini");  // red
    WritePrivateProfileStringA("Metrics", "1106", "-1", "wavrel32.ini");   // the default
    // The start has to follow the writes, because it reads the scheme. Colour 105 is kept under
    // key 1105, that is 1000 plus the id; 255 is red because red is the low byte of a COLORREF.
    corv::Controls_Init("YqCorv1Test");
    EXPECT_EQ(RGB(255, 0, 0), corv::Controls_GetColorAbsolute(105));
    // The negative id gives the built-in default, black, although the file says red.
    EXPECT_EQ(RGB(0, 0, 0), corv::Controls_GetColorAbsolute(-105));
    EXPECT_EQ(RGB(0, 0, 240), corv::Controls_GetColorAbsolute(106));
    EXPECT_EQ(COLORREF(0xFFFFFFFF), corv::Controls_GetColorAbsolute(150));
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), corv::Controls_GetColorAbsolute(COLOR_WINDOW));
    EXPECT_EQ(RGB(92, 92, 92), corv::Controls_GetColorAbsolute(140));
    // Cached objects are shared; unknown ids give the stock objects.
    EXPECT_EQ(corv::Controls_GetBrush(105), corv::Controls_GetBrush(105));
    EXPECT_EQ(GetStockObject(BLACK_BRUSH), corv::Controls_GetBrush(99));
    EXPECT_EQ(GetStockObject(BLACK_PEN), corv::Controls_GetPen(5000));
    EXPECT_NE(nullptr, corv::Controls_GetBrush(10001));
    EXPECT_NE(nullptr, corv::Controls_GetFont(100));
    EXPECT_EQ(GetStockObject(SYSTEM_FONT), corv::Controls_GetFont(7));
    EXPECT_EQ(LoadCursor(nullptr, IDC_ARROW), corv::Controls_GetCursor(105));
    EXPECT_EQ(LoadCursor(nullptr, IDC_IBEAM), corv::Controls_GetCursor(32513));
    EXPECT_EQ(LoadCursor(nullptr, IDC_ARROW), corv::Controls_GetCursor(1));
    EXPECT_EQ(0, corv::Controls_SetColor(99, 0));
    EXPECT_STREQ("YqCorv1Test_Trackbar_Class", corv::Controls_ClassName(corv::kTrackbarClass));
    EXPECT_STREQ("YqCorv1Test_Logo_Class", corv::Controls_ClassName(corv::kLogoClass));
    // The checks above are EXPECTs, so a failed one still reaches this stop and the start count
    // stays balanced.
    corv::Controls_Term();
}

// Without the profile file a start takes the scheme's defaults; a start
// after the file has come reads it again.
TEST_F(ControlSet, EachStartReadsTheSchemeOfTheProfileAsItIsThen)
{
    // Profile functions look for a bare file name in the Windows folder, so the file to delete has
    // to be addressed there.
    char folder[MAX_PATH];
    ASSERT_GT(GetWindowsDirectoryA(folder, MAX_PATH), 0u);
    const std::string path = std::string(folder) + "\\wavrel32.ini";
    DeleteFileA(path.c_str());
    ASSERT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(path.c_str()));
    // With no start outstanding, each Init below is a first start and each Term a full stop.
    ASSERT_EQ(0, corv::Controls_StartCount());
    corv::Controls_Init("YqCorv1Test");
    EXPECT_EQ(RGB(0, 0, 0), corv::Controls_GetColorAbsolute(105));
    EXPECT_EQ(RGB(0, 0, 240), corv::Controls_GetColorAbsolute(106));
    corv::Controls_Term();
    WritePrivateProfileStringA("Metrics", "1105", "255", "wavrel32.ini");
    // 65280 is 0x00FF00, pure green in a COLORREF.
    WritePrivateProfileStringA("Metrics", "1106", "65280", "wavrel32.ini");
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(path.c_str()));
    corv::Controls_Init("YqCorv1Test");
    EXPECT_EQ(RGB(255, 0, 0), corv::Controls_GetColorAbsolute(105));
    EXPECT_EQ(RGB(0, 255, 0), corv::Controls_GetColorAbsolute(106));
    corv::Controls_Term();
    DeleteFileA(path.c_str());
    corv::Controls_Init("YqCorv1Test");
    // Black again: the red of the previous start must not survive once the file is gone.
    EXPECT_EQ(RGB(0, 0, 0), corv::Controls_GetColorAbsolute(105));
    corv::Controls_Term();
}

// Filters are made and destroyed on many host threads: the start count
// and the caches stay consistent.
TEST_F(ControlSet, StartCountHoldsAcrossThreads)
{
    // Eight threads make 200 matched start and stop pairs each, 1600 in all, and ask for cached
    // objects in between. The count must end where it began; a lost update would shift it.
    LONG before = corv::Controls_StartCount();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 200; ++i) {
                corv::Controls_Init("YqCorv1Test");
                corv::Controls_GetBrush(100 + i % 42);
                corv::Controls_GetPen(i % 25);
                corv::Controls_Term();
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(before, corv::Controls_StartCount());
    // Starting twice and stopping once keeps the set started.
    corv::Controls_Init("YqCorv1Test");
    corv::Controls_Init("YqCorv1Test");
    corv::Controls_Term();
    EXPECT_EQ(before + 1, corv::Controls_StartCount());
    corv::Controls_Term();
    EXPECT_EQ(before, corv::Controls_StartCount());
    // This expects before to be 0: with another start outstanding, the extra stop would take that
    // one away.
    EXPECT_EQ(1, corv::Controls_Term());  // an unmatched stop is harmless
    EXPECT_EQ(before, corv::Controls_StartCount());
}

// HslToRgb undoes RgbToHsl up to rounding. Hue lies in the low byte and saturation in the next;
// grey has no hue of its own and gets 160 with saturation 0.
TEST(EffectsColour, HslRoundTripsAndGrey)
{
    EXPECT_EQ(160u, corv::RgbToHsl(RGB(128, 128, 128)) & 0xFF);
    EXPECT_EQ(0u, (corv::RgbToHsl(RGB(128, 128, 128)) >> 8) & 0xFF);
    for (COLORREF c : {RGB(255, 0, 0), RGB(0, 128, 255), RGB(10, 200, 30), RGB(250, 250, 5)}) {
        COLORREF back = corv::HslToRgb(corv::RgbToHsl(c));
        // Each part is squeezed into a small integer on the way, so the trip back may miss by a
        // few steps.
        EXPECT_NEAR(GetRValue(c), GetRValue(back), 3);
        EXPECT_NEAR(GetGValue(c), GetGValue(back), 3);
        EXPECT_NEAR(GetBValue(c), GetBValue(back), 3);
    }
}

}  // namespace
