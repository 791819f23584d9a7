// The pages' helpers: number texts with the user's separators, window
// placement kept on the screen, and the small text helpers.
#include <cstring>

#include "controlset.h"
#include "gallery.h"

using namespace corv;

namespace {

// The separators are read at the control set's first start ("." and ","
// without a WIN.INI of other choices).
class CorvNumText : public ::testing::Test {
protected:
    // Every CorvNumText case starts with the separators loaded, and Controls_Term in TearDown
    // pairs each start, so no case depends on another having run first.
    void SetUp() override { Controls_Init("CorvNumTextTest"); }
    void TearDown() override { Controls_Term(); }
};

// The value is an integer scaled by ten to the power of decimals: 5 with 3 decimals reads "0.005",
// and -5 with 1 reads "-0.5".
std::string fixed(int value, int decimals)
{
    char out[32];
    NumText_FromFixed(value, decimals, out);
    return out;
}

std::string grouped(const char* text)
{
    // Grouping works in place and can lengthen the text, so the buffer needs room beyond the
    // input: "-12345.678" grows from 10 to 11 characters, and an empty text becomes "0".
    char buffer[64];
    strcpy(buffer, text);
    int n = NumText_Group(buffer);
    EXPECT_EQ(int(strlen(buffer)), n) << text;
    return buffer;
}

}  // namespace

TEST_F(CorvNumText, FixedPointTextsAreGrouped)
{
    // The expected texts below spell out "." and ",", so a machine with other separators stops
    // here instead of failing line after line.
    ASSERT_EQ('.', Controls_Separator(0));
    ASSERT_EQ(',', Controls_Separator(1));
    EXPECT_EQ("-1,234.56", fixed(-123456, 2));
    EXPECT_EQ("0.005", fixed(5, 3));
    EXPECT_EQ("1,234,567", fixed(1234567, 0));
    EXPECT_EQ("-0.5", fixed(-5, 1));
    // This spells the smallest int, whose magnitude does not fit in an int, so a plain negation of
    // the value would overflow.
    EXPECT_EQ("-2,147,483.648", fixed(-2147483647 - 1, 3));
    EXPECT_EQ("0", grouped(""));
    EXPECT_EQ("999", grouped("999"));
    EXPECT_EQ("-12,345.678", grouped("-12345.678"));
    // Leading zeros count as digits and trailing blanks are dropped; a leading blank, as in the
    // next case, stays and is not counted.
    EXPECT_EQ("001,234", grouped("001234  \t"));
    EXPECT_EQ(" 1,000", grouped(" 1000"));
}

TEST_F(CorvNumText, TypedTextsReadBack)
{
    struct IntCase {
        const char* text;
        int value;
        // The character that ended the reading, or 0 when the whole text was used. In "7 8" the
        // blank is skipped and the 8 is reported.
        char stop;
    } ints[] = {{"1,234", 1234, 0}, {"  -56 ", -56, 0}, {"12a", 12, 'a'}, {"", 0, 0}, {"7 8", 7, '8'}};
    for (const IntCase& c : ints) {
        // Starting from -1 shows that an empty text really stores 0 and does not just leave the
        // variable alone.
        int v = -1;
        EXPECT_EQ(c.stop, NumText_ToInt(c.text, &v)) << c.text;
        EXPECT_EQ(c.value, v) << c.text;
    }
    int v = -1;
    EXPECT_EQ(0, NumText_ToInt(nullptr, &v));
    EXPECT_EQ(0, v);
    unsigned u = 0;
    EXPECT_EQ('-', NumText_ToUInt("-5", &u));
    EXPECT_EQ(0, NumText_ToUInt("4,294,967,295", &u));
    EXPECT_EQ(4294967295u, u);
    struct DoubleCase {
        const char* text;
        double value;
        char stop;
    } doubles[] = {{"1,234.5", 1234.5, 0}, {"1/2", 1.0, '/'}, {"   ", 0.0, 0}, {"-0.25", -0.25, 0},
                   {" 12 ", 12.0, 0},      {"3.5x", 3.5, 'x'}};
    for (const DoubleCase& c : doubles) {
        char buffer[32];
        strcpy(buffer, c.text);
        double d = -99;
        EXPECT_EQ(c.stop, NumText_ToDouble(buffer, &d)) << c.text;
        if (c.stop == 0) {
            EXPECT_NEAR(c.value, d, 1e-9) << c.text;
        }
    }
    char buffer[16] = "1,234.5";
    double d = 0;
    NumText_ToDouble(buffer, &d);
    // The result lies just above 1234.5, so a test for equality would fail; doubles of this size
    // are about 2.3e-13 apart, which makes the upper bound some 44 steps.
    EXPECT_GT(d, 1234.5) << "moved away from zero";
    EXPECT_LT(d, 1234.5 + 1e-11);
    char mapped[16];
    NumText_MapSeparators(mapped, sizeof mapped, "1 234,5", ',', ' ');
    EXPECT_STREQ("1,234.5", mapped);
}

TEST(CorvText, FieldsFoldersAndSelections)
{
    char out[64];
    const char* rest = Text_CopyField(out, sizeof out, "Gain\t-3.0\tdB");
    EXPECT_STREQ("Gain", out);
    EXPECT_STREQ("-3.0\tdB", rest);
    rest = Text_CopyField(out, sizeof out, "last");
    EXPECT_STREQ("last", out);
    EXPECT_STREQ("", rest);
    EXPECT_EQ(9, Path_Folder(out, sizeof out, "C:\\Audio\\take.wav"));
    EXPECT_STREQ("C:\\Audio\\", out);
    EXPECT_EQ(0, Path_Folder(out, sizeof out, "take.wav"));
    EXPECT_EQ(0, Path_Folder(out, 4, "C:\\Audio\\take.wav")) << "a folder that does not fit";
    // The list is the folder, then the names, each ended by a zero; the literal's own terminator
    // supplies the second zero that closes it.
    const char multi[] = "C:\\Audio\0one.wav\0two.wav\0";
    EXPECT_EQ(2, MultiSel_Count(multi, out, sizeof out));
    EXPECT_STREQ("C:\\Audio", out);
    // Names count from 0, so 1 is "two.wav" and 2 is past the end. The joining backslash is added,
    // as the folder here has none.
    EXPECT_TRUE(MultiSel_Path(multi, 1, out, sizeof out));
    EXPECT_STREQ("C:\\Audio\\two.wav", out);
    EXPECT_FALSE(MultiSel_Path(multi, 2, out, sizeof out));
    EXPECT_FALSE(MultiSel_Path(multi, 0, out, 8)) << "a path that does not fit";
    // Index -1 asks for the number of names; an index from 0 up builds that path and returns its
    // length.
    EXPECT_EQ(3, SpaceSel_Path("C:\\Audio a.wav b.wav c.wav", -1, out, sizeof out));
    EXPECT_EQ(int(strlen("C:\\Audio\\b.wav")), SpaceSel_Path("C:\\Audio a.wav b.wav c.wav", 1, out, sizeof out));
    EXPECT_STREQ("C:\\Audio\\b.wav", out);
}

// A window is placed as asked and never partly off the screen's top-left.
TEST(CorvPlacement, WindowsStayOnTheScreen)
{
    NEED_DISPLAY();
    HWND parent = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 100, 100, 600, 300, nullptr, nullptr,
                                  nullptr, nullptr);
    HWND box = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 90, parent, nullptr, nullptr,
                               nullptr);
    RECT r;
    WndCenter(box, nullptr, nullptr, WNDC_PARENT | WNDC_TOPTHIRD);
    GetWindowRect(box, &r);
    // The parent spans 100 to 700 across, so its middle is 400 and half the box's 200 comes off.
    // Down, a third of 300 is added to the top and a third of 90 taken away, giving 170.
    EXPECT_EQ(400 - 100, r.left);
    EXPECT_EQ(100 + 100 - 30, r.top);
    POINT at{-500, -500};
    WndCenter(box, nullptr, &at, WNDC_POINT);
    GetWindowRect(box, &r);
    EXPECT_EQ(0, r.left);
    EXPECT_EQ(0, r.top);
    at = POINT{100000, 100000};
    WndCenter(box, nullptr, &at, WNDC_POINT);
    GetWindowRect(box, &r);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), r.right);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), r.bottom);
    WndCenter(box, parent, nullptr, 0);
    GetWindowRect(box, &r);
    // Without flags the box is centred both ways: (600 - 200) / 2 = 200 and (300 - 90) / 2 = 105
    // from the parent's corner.
    EXPECT_EQ(100 + 200, r.left);
    EXPECT_EQ(100 + 105, r.top);
    // The box goes first, because destroying its owner would destroy it too and leave a dead
    // handle here.
    DestroyWindow(box);
    DestroyWindow(parent);
}
