// Number and text conversion: numbers to locale text, the token parsers,
// FOURCC and byte-size texts, and the small text helpers.
#include <gtest/gtest.h>
#include <windows.h>
#include <math.h>
#include <string.h>
#include <string>
#include "talunk.h"

namespace {

// The conversions take their separators from the user's locale, and the expected texts are written
// with English ones. A failed check returns from this helper alone: the calling test is marked as
// failed but runs on.
void requireEnglishLocale()
{
    // The buffers start empty, so a failing locale query shows up as a mismatch.
    char thousand[8] = {}, decimal[8] = {};
    GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, thousand, sizeof(thousand));
    GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, decimal, sizeof(decimal));
    ASSERT_STREQ(thousand, ",") << "these tests expect an English locale";
    ASSERT_STREQ(decimal, ".");
}

}  // namespace

TEST(NumberText, IntegersToText)
{
    requireEnglishLocale();
    char t[64];
    // The last argument switches grouping on. The result is the text's length without the
    // terminator: seven digits, two commas and the sign make 10.
    EXPECT_EQ(YqLongToText(-1234567, t, 1), 10);
    EXPECT_STREQ(t, "-1,234,567");
    EXPECT_EQ(YqLongToText(-1234567, t, 0), 8);
    EXPECT_STREQ(t, "-1234567");
    EXPECT_EQ(YqLongToText(0, t, 1), 1);
    EXPECT_STREQ(t, "0");
    // The smallest value has no positive counterpart in 32 bits, so it catches code that negates
    // first and converts afterwards.
    YqLongToText(-2147483647 - 1, t, 1);
    EXPECT_STREQ(t, "-2,147,483,648");
    YqDWordToText(4294967295u, t, 1);
    EXPECT_STREQ(t, "4,294,967,295");
    YqDWordToText(999, t, 1);
    EXPECT_STREQ(t, "999");
    YqLongLongToText(-9223372036854775807LL - 1, t, 1);
    EXPECT_STREQ(t, "-9,223,372,036,854,775,808");
    YqLongLongToText(4000000000LL, t, 1);  // high half 0: the unsigned 32-bit path
    EXPECT_STREQ(t, "4,000,000,000");
    YqLongLongToText(-1, t, 0);
    EXPECT_STREQ(t, "-1");
    // The largest value has 20 digits. With its six commas it takes 26 characters, which is what a
    // caller's buffer has to hold besides the terminator.
    EXPECT_EQ(YqDWordLongToText(18446744073709551615ULL, t, 0), 20);
    EXPECT_STREQ(t, "18446744073709551615");
    YqDWordLongToText(18446744073709551615ULL, t, 1);
    EXPECT_STREQ(t, "18,446,744,073,709,551,615");
}

TEST(NumberText, DoubleToText)
{
    requireEnglishLocale();
    struct Case {
        double value;
        int decimals;
        BOOL group;
        const char* expected;
    } cases[] = {
        {-0.004, 2, 0, "0.00"},  // rounds to zero: no sign
        {2.5, 0, 0, "3"},
        {1.25, 1, 0, "1.3"},
        {1.005, 2, 0, "1.00"},  // single-precision increment
        {-1.5, 1, 0, "-1.5"},
        {1234567.891, 2, 1, "1,234,567.89"},
        {-1234567.891, 2, 1, "-1,234,567.89"},
        {0.5, 12, 0, "0.500000000"},  // decimals capped at 9
        {0.999, 2, 0, "1.00"},
        {7, -3, 0, "7"},
    };
    // The rows pin half-up rounding done by adding half a unit of the last place and cutting. For
    // 1.005 the half unit is 0.005 in single precision, a little too small, so the sum stays below
    // 1.01 and gives 1.00.
    for (const Case& c : cases) {
        char t[64];
        int n = YqDoubleToText(t, c.value, c.decimals, c.group);
        EXPECT_STREQ(t, c.expected) << c.value << " with " << c.decimals;
        EXPECT_EQ(n, (int)strlen(t));
    }
    char t[64];
    YqDoubleToText(t, NAN, 2, 0);
    EXPECT_STREQ(t, "0.00");
    YqDoubleToText(t, 1e30, 0, 0);
    // Values too large for 64 bits stop at the largest double below 2 to the power of 64, which is
    // 2048 less than that power.
    EXPECT_STREQ(t, "18446744073709549568");
}

TEST(NumberText, LocaleFormattingOfNumberTexts)
{
    requireEnglishLocale();
    char d[64];
    // Text in front of the number is kept, and here so are the leading zeros: 6 characters and
    // "001,234" make 13.
    EXPECT_EQ(YqFormatNumber("Total 001234", d, 64), 13);
    EXPECT_STREQ(d, "Total 001,234");
    YqFormatNumber("-1234567", d, 64);
    EXPECT_STREQ(d, "-1,234,567");
    YqFormatNumber("1234.7", d, 64);  // no decimals
    EXPECT_STREQ(d, "1,235");
    YqFormatNumber("0", d, 64);
    EXPECT_STREQ(d, "0");
    YqFormatNumber("  42", d, 64);
    EXPECT_STREQ(d, "  42");
    YqFormatNumber("abc", d, 64);
    EXPECT_STREQ(d, "abc");
    // This form keeps the decimals but does not group, unlike the two others.
    YqFormatDecimalNumber("1234567.125", d, 64);
    EXPECT_STREQ(d, "1234567.125");
    YqFormatDecimalNumber("-0.05", d, 64);
    EXPECT_STREQ(d, "-0.05");
    YqFormatDecimalNumber(".5", d, 64);  // the locale's leading zero
    EXPECT_STREQ(d, "0.5");
    YqFormatDecimalNumber("1.5e+03", d, 64);  // the exponent stays
    EXPECT_STREQ(d, "1.5e+03");
    // The last argument is the number of decimals: 2 pads 1234.5 to .50, 1 shortens .21 to .2, and
    // -1 keeps as many as the text has.
    YqFormatGroupDecimalNumber("1234.5", d, 64, 2);
    EXPECT_STREQ(d, "1,234.50");
    YqFormatGroupDecimalNumber("1234.5678", d, 64, -1);
    EXPECT_STREQ(d, "1,234.5678");
    YqFormatGroupDecimalNumber("x = 9876543.21", d, 64, 1);
    EXPECT_STREQ(d, "x = 9,876,543.2");
    // Numbers longer than the system formatter takes: rounded half up and
    // grouped the same way.
    std::string nines = std::string(120, '9') + ".995";
    char big[256];
    int n = YqFormatGroupDecimalNumber(nines.c_str(), big, sizeof(big), 2);
    // Rounding .995 to two decimals carries through all 120 nines. The result is a 1 with 120
    // zeros, that is, 40 groups of three.
    std::string expected = "1";
    for (int g = 0; g < 40; ++g)
        expected += ",000";
    expected += ".00";
    EXPECT_EQ(std::string(big), expected);
    EXPECT_EQ(n, (int)expected.size());
    // On the path for long numbers the leading zeros are dropped and the sign is kept. The 110
    // digits stay ungrouped, as this form demands.
    std::string longer = "-000" + std::string(110, '1') + ".25";
    YqFormatDecimalNumber(longer.c_str(), big, sizeof(big));
    EXPECT_EQ(std::string(big), "-" + std::string(110, '1') + ".25");
    // The destination's size is kept.
    memset(d, 'z', sizeof(d));
    // A size of 6 leaves five characters and the terminator, so the formatted text is cut after
    // "1,234".
    EXPECT_EQ(YqFormatNumber("1234567", d, 6), 5);
    EXPECT_STREQ(d, "1,234");
    // The first byte behind the given size must be untouched.
    EXPECT_EQ(d[6], 'z');
    EXPECT_EQ(YqFormatNumber("1234567", d, 0), 0);
}

TEST(NumberText, UnsignedTokens)
{
    requireEnglishLocale();
    LPSTR end = nullptr;
    const char* t = "1,234,567";
    EXPECT_EQ(YqTextToDWordToken(t, &end), 1234567u);
    EXPECT_EQ(end, t + strlen(t));
    t = "12ab";
    EXPECT_EQ(YqTextToDWordToken(t, &end), 12u);
    EXPECT_EQ(end, t + 2);
    t = "   xyz";
    EXPECT_EQ(YqTextToDWordToken(t, &end), 0u);
    EXPECT_EQ(end, t + 3);
    // Separators are skipped wherever they stand, without regard to groups of three, so "12,5"
    // reads as 125. The end is the blank after the token, not the end of the text.
    t = " 12,5 ";
    EXPECT_EQ(YqTextToDWordToken(t, &end), 125u);
    EXPECT_EQ(end, t + 5);
    EXPECT_EQ(YqTextToDWordToken("4294967296", nullptr), 0u);  // wraps
    EXPECT_EQ(YqTextToDWordLongToken("18,446,744,073,709,551,615", nullptr), 18446744073709551615ULL);
    EXPECT_EQ(YqTextToDWordLongToken("5000000000", nullptr), 5000000000ULL);
    // The end pointer still holds a value from an earlier call, so this shows that a null text
    // resets it.
    EXPECT_EQ(YqTextToDWordToken(nullptr, &end), 0u);
    EXPECT_EQ(end, nullptr);
}

TEST(NumberText, SignedAndRealTokens)
{
    requireEnglishLocale();
    LPSTR end = nullptr;
    // Parentheses mean a negative number, and the integer forms drop the fraction instead of
    // rounding it. The token with both parentheses is 9 characters long.
    const char* t = "(1,234.9) rest";
    EXPECT_EQ(YqTextToLongToken(t, &end), -1234);
    EXPECT_EQ(end, t + 9);
    EXPECT_EQ(YqTextToLongToken("5-", nullptr), -5);
    EXPECT_EQ(YqTextToLongToken("  -42", nullptr), -42);
    t = "abc def";
    EXPECT_EQ(YqTextToLongToken(t, &end), 0);
    EXPECT_EQ(end, t + 3);  // the end of the token in any case
    EXPECT_EQ(YqTextToLongLongToken("-9,000,000,000", nullptr), -9000000000LL);
    EXPECT_EQ(YqTextToLongLongToken("(12)", nullptr), -12);

    t = " (1,234.5) x";
    EXPECT_DOUBLE_EQ(YqTextToDoubleToken(t, &end), -1234.5);
    EXPECT_EQ(end, t + 10);
    // The real parser differs from the integer one here: when nothing converts, it reports where
    // the token starts, which is how the form with a default can tell.
    t = "  abc";
    EXPECT_EQ(YqTextToDoubleToken(t, &end), 0.0);
    EXPECT_EQ(end, t + 2);  // nothing read: the token's start
    EXPECT_DOUBLE_EQ(YqTextToDoubleToken("2.5e3", nullptr), 2500.0);

    // Only the first 63 characters of a token count.
    std::string longToken = std::string(62, '0') + "12";
    // The 63 characters are the 62 zeros and the "1"; the "2" is cut off, so the result is 1 and
    // not 12.
    EXPECT_EQ(YqTextToLongToken(longToken.c_str(), nullptr), 1);
}

TEST(NumberText, HexadecimalTokens)
{
    LPSTR end = nullptr;
    const char* t = "0X1fZ";
    EXPECT_EQ(YqHexToDWordToken(t, &end), 31u);
    EXPECT_EQ(end, t + 4);
    EXPECT_EQ(YqHexToDWordToken("  deadBEEF", nullptr), 0xDEADBEEFu);
    EXPECT_EQ(YqHexToDWordToken("123456789", nullptr), 0x23456789u);  // wraps
    EXPECT_EQ(YqHexToDWordLongToken("0x123456789abcdef0", nullptr), 0x123456789ABCDEF0ULL);
    // With no hexadecimal digit at the start, the end pointer stays on the token. The form with a
    // default relies on this to see that nothing was read.
    t = "g1";
    EXPECT_EQ(YqHexToDWordToken(t, &end), 0u);
    EXPECT_EQ(end, t);
}

TEST(NumberText, TokensWithDefaultAndRange)
{
    // The calls use a default of 7 and a range of 0 to 100. The default stands in for a token that
    // does not convert, such as "abc" or a bare "0x"; empty or blank text gives 0 instead. 500 is
    // cut to the maximum.
    struct Case {
        const char* text;
        DWORD expected;
    } cases[] = {{"abc", 7}, {"", 0}, {"500", 100}, {"42", 42}, {"  ", 0}, {"0", 0}, {"0x", 7}};
    for (const Case& c : cases)
        EXPECT_EQ(YqTextToDWordTokenEx(c.text, 7, 0, 100, nullptr), c.expected) << c.text;
    LPSTR end = nullptr;
    const char* t = "zz";
    EXPECT_EQ(YqTextToDWordTokenEx(t, 7, 10, 100, &end), 10u);  // the default is raised to min too
    EXPECT_EQ(end, t);
    // Unsigned comparison for the DWord and hexadecimal forms.
    EXPECT_EQ(YqTextToDWordTokenEx("3000000000", 0, 0, 0xFFFFFFFF, nullptr), 3000000000u);
    // As a signed number this would be -1 and lie below the minimum; compared unsigned it is cut
    // to the maximum.
    EXPECT_EQ(YqHexToDWordTokenEx("ffffffff", 0, 0, 0x7FFFFFFF, nullptr), 0x7FFFFFFFu);
    EXPECT_EQ(YqHexToDWordTokenEx("q", 0x10, 0, 0xFF, nullptr), 0x10u);
    // Signed comparison for the Long forms; the signed token parser always
    // reports the token's end, so its default never applies.
    EXPECT_EQ(YqTextToLongTokenEx("-50", 0, -10, 10, nullptr), -10);
    EXPECT_EQ(YqTextToLongTokenEx("abc", 5, -10, 10, nullptr), 0);
    EXPECT_EQ(YqTextToLongLongTokenEx("-9000000000", 0, -10000000000LL, 0, nullptr), -9000000000LL);
    EXPECT_EQ(YqTextToDWordLongTokenEx("x", 99, 0, 1000, nullptr), 99u);
    EXPECT_EQ(YqHexToDWordLongTokenEx("ffffffffff", 0, 0, 0xFFFFFFFFULL, nullptr), 0xFFFFFFFFULL);
    // The double form: default when nothing converts, NaN becomes min.
    EXPECT_EQ(YqTextToDoubleTokenEx("abc", 1.5, 0.0, 10.0, nullptr), 1.5);
    EXPECT_EQ(YqTextToDoubleTokenEx("20", 1.5, 0.0, 10.0, nullptr), 10.0);
    // "nan" does convert, so the default of 1.5 is not used and the range check decides.
    EXPECT_EQ(YqTextToDoubleTokenEx("nan", 1.5, -1.0, 10.0, nullptr), -1.0);
}

TEST(NumberText, FourCCToString)
{
    char t[5];
    // The lowest byte comes first, and a byte that cannot be printed becomes a dot, here the zero
    // in the top byte.
    EXPECT_STREQ(YqFourCCToString(0x00746164u, t), "dat.");
    EXPECT_STREQ(YqFourCCToString(0x20746D66u, t), "fmt ");
    // The four bytes lie on both sides of the printable range: 0x20 and 0x7E are shown as they
    // are, 0x1F and 0x7F become dots.
    EXPECT_STREQ(YqFourCCToString(0x7F1F7E20, t), " ~..");
}

TEST(NumberText, ByteSizeText)
{
    requireEnglishLocale();
    // The first step divides by 1024 and the further ones by 1000, so 1048576 is 1024 KB and then
    // 1.02 MB. The unit is chosen before rounding, which is why 1023999 gives 1,000.00KB and not
    // 1.00MB. Values below 1024, negative ones included, are plain numbers.
    struct Case {
        LONGLONG bytes;
        const char* expected;
    } cases[] = {
        {1023, "1023"},
        {1024, "1.00KB"},
        {1048576, "1.02MB"},
        {1023999, "1,000.00KB"},
        {1024000, "1.00MB"},
        {5000000000LL, "4.88GB"},
        {3000000000000LL, "2,929.69GB"},
        {-5, "-5"},
        {0, "0"},
    };
    for (const Case& c : cases) {
        char t[64];
        int n = YqGetByteSizeText(c.bytes, t);
        EXPECT_STREQ(t, c.expected) << c.bytes;
        EXPECT_EQ(n, (int)strlen(t));
    }
}

TEST(NumberText, StringHelpers)
{
    char t[64];
    strcpy(t, "a,b,,c");
    // The result is the length of the text, 6, not the 3 characters replaced.
    EXPECT_EQ(YqStringReplaceChars(t, ',', ';'), 6);
    EXPECT_STREQ(t, "a;b;;c");

    struct Case {
        const char* in;
        const char* out;
    } strips[] = {{"  hello world \t\r\n", "hello world"}, {"   ", ""}, {"x", "x"}, {"", ""}, {"\tab c", "ab c"}};
    for (const Case& c : strips) {
        // Stripping works in place, so each case is first copied into the writable buffer.
        strcpy(t, c.in);
        EXPECT_EQ(YqStripWhiteSpace(t), (int)strlen(c.out));
        EXPECT_STREQ(t, c.out);
    }

    char b[8];
    // A missing name and a blank one both give null, so callers need a single test; otherwise the
    // result is the caller's own buffer.
    EXPECT_EQ(YqPrepareName(nullptr, b, sizeof(b)), nullptr);
    EXPECT_EQ(YqPrepareName("   ", b, sizeof(b)), nullptr);
    EXPECT_EQ(YqPrepareName("  Name  ", b, sizeof(b)), b);
    EXPECT_STREQ(b, "Name");
    memset(b, 'z', sizeof(b));
    EXPECT_EQ(YqPrepareName("abcdefghijk", b, 5), b);  // at most size - 1
    EXPECT_STREQ(b, "abcd");
    EXPECT_EQ(b[5], 'z');
}

namespace {

// A memory DC with the stock GUI font.
class EllipsisDC {
public:
    EllipsisDC() : dc_(CreateCompatibleDC(nullptr))
    {
        // Creation can fail where there is no display, and the test then skips. The font is a
        // stock object, so nobody has to delete it.
        if (dc_)
            SelectObject(dc_, GetStockObject(DEFAULT_GUI_FONT));
    }
    ~EllipsisDC()
    {
        if (dc_)
            DeleteDC(dc_);
    }
    HDC get() const { return dc_; }
    // Measures with the same DC and font that the function under test gets, so the widths can be
    // compared directly.
    int extent(const char* s, int n) const
    {
        SIZE sz = {};
        GetTextExtentPoint32A(dc_, s, n, &sz);
        return sz.cx;
    }

private:
    HDC dc_;
};

}  // namespace

TEST(NumberText, StringEllipsis)
{
    EllipsisDC dc;
    if (!dc.get())
        GTEST_SKIP() << "no memory DC";
    const char* text = "A rather long file name.wav";
    int full = dc.extent(text, (int)strlen(text));
    int dots = dc.extent("...", 3);
    ASSERT_GT(full, 0);

    char t[64];
    strcpy(t, text);
    // The function keeps a margin of 2 pixels, so full + 2 is the narrowest width at which the
    // whole text still fits.
    EXPECT_EQ(YqCalcStringEllipsis(dc.get(), t, sizeof(t), full + 2), 1);
    EXPECT_STREQ(t, text);  // fits with the margin: unchanged

    int width = full / 2;
    EXPECT_EQ(YqCalcStringEllipsis(dc.get(), t, sizeof(t), width), 1);
    size_t n = strlen(t);
    // A fatal check, because n is unsigned and n - 3 below would wrap for a shorter text.
    ASSERT_GT(n, 3u);
    EXPECT_STREQ(t + n - 3, "...");
    EXPECT_EQ(strncmp(t, text, n - 3), 0);
    EXPECT_LE(dc.extent(t, (int)n), width - 2);
    // The longest prefix that fits: one more character would not.
    EXPECT_GT(dc.extent(text, (int)(n - 3 + 1)) + dots, width - 2);

    // Narrower than "..." and one character: unchanged, 0.
    strcpy(t, text);
    // This width holds the dots alone. At least one character of the text has to stay in front of
    // them, so the function gives up.
    EXPECT_EQ(YqCalcStringEllipsis(dc.get(), t, sizeof(t), dots + 2), 0);
    EXPECT_STREQ(t, text);
    // The shortened text must fit the buffer as well.
    char small[4] = "abc";
    // The width is the text's own extent, so the margin already forces shortening. The shortest
    // result, "a...", needs 5 bytes with its terminator and the buffer has 4.
    EXPECT_EQ(YqCalcStringEllipsis(dc.get(), small, sizeof(small), dc.extent("abc", 3)), 0);
    EXPECT_STREQ(small, "abc");
}

TEST(NumberText, DecibelTexts)
{
    requireEnglishLocale();
    // The arguments are the value as a whole number, the decimals it contains, the floor and
    // whether to add the unit: -600 with one decimal is -60.0. A value at or below the floor gives
    // "-Inf." without a unit.
    EXPECT_STREQ(YqGetdBStringFixed(-600, 1, -1000, 1), "-60.0 dB");
    EXPECT_STREQ(YqGetdBStringFixed(-1000, 1, -1000, 1), "-Inf.");
    EXPECT_STREQ(YqGetdBStringFixed(-1001, 1, -1000, 0), "-Inf.");
    EXPECT_STREQ(YqGetdBStringFixed(-1000, 1, 0, 0), "-100.0");  // floor 0: no floor
    EXPECT_STREQ(YqGetdBStringFixed(123456, 0, 0, 1), "123,456 dB");
    EXPECT_STREQ(YqGetdBStringFixed(-5, 2, 0, 0), "-0.05");
    EXPECT_STREQ(YqGetdBStringFixed(5, 12, 0, 0), "0.000000005");  // 10 or more: 9
    EXPECT_STREQ(YqGetdBStringFixed(-3, -1, 0, 0), "-3");          // negative: 0

    EXPECT_STREQ(YqGetdBStringFloat(-6.02f, 2, -100.0f, 1), "-6.02 dB");
    EXPECT_STREQ(YqGetdBStringFloat(-150.0f, 2, -100.0f, 1), "-Inf.");
    EXPECT_STREQ(YqGetdBStringFloat(3.7f, 0, 0.0f, 0), "3");  // truncated
    EXPECT_STREQ(YqGetdBStringFloat(-3.7f, -2, 0.0f, 1), "-3 dB");
    EXPECT_STREQ(YqGetdBStringFloat(1234.5f, 1, 0.0f, 0), "1,234.5");
    EXPECT_STREQ(YqGetdBStringFloat(NAN, 0, 0.0f, 0), "0");
    // Without decimals the value goes through a 32-bit integer, so larger ones stop at its
    // maximum.
    EXPECT_STREQ(YqGetdBStringFloat(1e30f, 0, 0.0f, 0), "2,147,483,647");
    // A text that cannot fit its 24-byte slot gives the error text.
    EXPECT_STREQ(YqGetdBStringFloat(1e30f, 9, 0.0f, 1), "Err.");

    // Texts stay valid while later ones are handed out.
    LPCSTR a = YqGetdBStringFixed(-600, 1, 0, 1);
    LPCSTR b = YqGetdBStringFixed(-300, 1, 0, 1);
    EXPECT_NE(a, b);
    // Checked after the second call: had both shared one slot, this text would now read "-30.0
    // dB".
    EXPECT_STREQ(a, "-60.0 dB");
    EXPECT_STREQ(b, "-30.0 dB");
}
