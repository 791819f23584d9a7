// Token printf: conversions with the user's locale, grouping, tokens,
// literal numbers, the scaled-integer and separator conversions, and the
// bound of the output.
#include <gtest/gtest.h>
#include <windows.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>
#include "talunk.h"
#include "test_paths.h"

namespace {

// The tests' Wine prefix runs the English (United States) locale; the
// expected texts below are written for it.
void requireEnglishLocale()
{
    // A failed ASSERT returns from this helper only; the calling test runs on, so its own
    // mismatches may follow the message about the locale.
    char thousand[8] = {}, decimal[8] = {}, list[8] = {};
    GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, thousand, sizeof(thousand));
    GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, decimal, sizeof(decimal));
    GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SLIST, list, sizeof(list));
    ASSERT_STREQ(thousand, ",") << "these tests expect an English locale";
    ASSERT_STREQ(decimal, ".");
    ASSERT_STREQ(list, ",");
}

// The arguments go on to a variadic function unchecked, so their types must match the format
// exactly: a 64-bit conversion needs an LL value, for instance.
template <class... A>
std::string fmt(const char* format, A... args)
{
    // 2048 is the size YqPrintF assumes for its output, so a smaller buffer could be overrun. The
    // 0x7f filling means the terminator must come from the call itself.
    std::vector<char> buf(2048, '\x7f');
    int n = YqPrintF(buf.data(), format, args...);
    EXPECT_EQ(n, (int)strlen(buf.data())) << "returned length of " << format;
    return std::string(buf.data());
}

}  // namespace

TEST(TokenPrintF, ExamplesOfTheKernelFormats)
{
    requireEnglishLocale();
    // "$d" groups the digits and "$," writes the list separator, while "%d" leaves 16 plain.
    EXPECT_EQ(fmt("$d Hz$, %d-bit", 44100, 16), "44,100 Hz, 16-bit");
    EXPECT_EQ(fmt("$d Hz$, %d-bit$, %s", 44100, 16, "Stereo"), "44,100 Hz, 16-bit, Stereo");
    // The precision of "z" says how many digits of the integer lie behind the decimal separator:
    // 1234 with one digit is 123.4.
    EXPECT_EQ(fmt("$.1z Megabytes", 1234), "123.4 Megabytes");
    // With two digits, -5 has to be padded to -0.05 without losing its sign.
    EXPECT_EQ(fmt("%.2z", -5), "-0.05");
}

TEST(TokenPrintF, IntegerConversions)
{
    requireEnglishLocale();
    // The field width is applied before the grouping. "$8d" pads 1234567 to 8 characters, and the
    // two commas then make it 10; "$-9d" pads 1234 to 9 and one comma makes it 10 as well.
    // Hexadecimal digits are not grouped, even with "$".
    struct Case {
        const char* format;
        int value;
        const char* expected;
    } cases[] = {
        {"%d", -1234567, "-1234567"},
        {"$d", -1234567, "-1,234,567"},
        {"$i", 999, "999"},
        {"$d", 0, "0"},
        {"%u", -1, "4294967295"},
        {"$u", -1, "4,294,967,295"},
        {"[%5d]", 42, "[   42]"},
        {"[%-5d]", 42, "[42   ]"},
        {"[%05d]", 42, "[00042]"},
        {"[%+d]", 42, "[+42]"},
        {"[$8d]", 1234567, "[ 1,234,567]"},
        {"[$-9d]", 1234, "[1,234     ]"},
        {"[%ld]", 77, "[77]"},
        {"%x", 255, "ff"},
        {"%X", 0xBEEF, "BEEF"},
        {"%08x", 255, "000000ff"},
        {"$x", 0x123456, "123456"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fmt(c.format, c.value), c.expected) << c.format;
}

TEST(TokenPrintF, SixtyFourBitIntegers)
{
    requireEnglishLocale();
    // The value needs more than 32 bits, so reading only half of the argument would show at once.
    EXPECT_EQ(fmt("%I64d", 1234567890123LL), "1234567890123");
    EXPECT_EQ(fmt("$I64d", -1234567890123LL), "-1,234,567,890,123");
    // The largest unsigned value, 2^64 - 1: treated as signed it would print as -1.
    EXPECT_EQ(fmt("$I64u", 0xFFFFFFFFFFFFFFFFULL), "18,446,744,073,709,551,615");
    EXPECT_EQ(fmt("%I64X", 0xABCDEF0123ULL), "ABCDEF0123");
    EXPECT_EQ(fmt("$I64x", 0x1234567ULL), "1234567");
    // A 64-bit value followed by a 32-bit one: the arguments stay in step.
    EXPECT_EQ(fmt("%I64d/%d", 5000000000LL, 7), "5000000000/7");
}

TEST(TokenPrintF, RealConversions)
{
    requireEnglishLocale();
    EXPECT_EQ(fmt("%.2f", 3.14159), "3.14");
    // Rounds to two places and groups the whole part only.
    EXPECT_EQ(fmt("$.2f", 1234567.891), "1,234,567.89");
    // Without a precision there are six decimals, and they stay ungrouped.
    EXPECT_EQ(fmt("$f", 1234.5), "1,234.500000");
    EXPECT_EQ(fmt("%f", 1234.5), "1234.500000");
    EXPECT_EQ(fmt("%.3e", 12345.678), "1.235e+04");
    EXPECT_EQ(fmt("%g", 0.5), "0.5");
    EXPECT_EQ(fmt("%G", 1e-10), "1E-10");
    EXPECT_EQ(fmt("[%8.2f]", -3.14159), "[   -3.14]");
    // 0.125 is exact in binary, so the twelve decimals contain no rounding noise.
    EXPECT_EQ(fmt("%.12f", 0.125), "0.125000000000");
    EXPECT_EQ(fmt("%lf", 2.5), "2.500000");
}

TEST(TokenPrintF, HugeRealsArePrintedWhole)
{
    requireEnglishLocale();
    // 1e300 takes 301 digits, a point and six decimals, 308 characters in all, so the reference
    // text fits.
    char plain[512];
    // The C library supplies the expected digits, because 1e300 is not exact as a double and its
    // tail is not all zeros.
    snprintf(plain, sizeof(plain), "%f", 1e300);
    EXPECT_EQ(fmt("%f", 1e300), plain);
    snprintf(plain, sizeof(plain), "%.0f", -1e120);
    // Checked in two halves: without its commas the text must equal the plain one, and the commas
    // must then stand in the right places.
    std::string grouped = fmt("$.0f", -1e120);
    std::string digits;
    for (char c : grouped)
        if (c != ',')
            digits += c;
    EXPECT_EQ(digits, plain);
    // Groups of three digits after the first group.
    size_t comma = grouped.find(',');
    // Must be an ASSERT, since the loop below starts at this position.
    ASSERT_NE(comma, std::string::npos);
    EXPECT_LE(comma, 4u);  // "-" and 1 to 3 digits
    // Three digits and a comma make a step of four. A last group of the wrong length would put a
    // digit where a comma is expected.
    for (size_t i = comma; i < grouped.size(); i += 4)
        EXPECT_EQ(grouped[i], ',') << grouped;
}

TEST(TokenPrintF, ScaledIntegers)
{
    requireEnglishLocale();
    // The smallest int is written as a difference because 2147483648 does not fit an int; it
    // checks that the sign is handled without overflow. With twelve places, 42 is filled up with
    // ten zeros behind the separator. Grouping touches only the whole part.
    struct Case {
        const char* format;
        int value;
        const char* expected;
    } cases[] = {
        {"%.1z", 1234, "123.4"},
        {"%.3z", 5, "0.005"},
        {"%.3z", -5, "-0.005"},
        {"$.2z", 123456789, "1,234,567.89"},
        {"%.2z", 123456789, "1234567.89"},
        {"%.2z", 0, "0.00"},
        {"%.9z", -2147483647 - 1, "-2.147483648"},
        {"%.12z", 42, "0.000000000042"},
        // Without a precision of at least 1 it is a "d" conversion.
        {"$z", 1234567, "1,234,567"},
        {"%z", -42, "-42"},
        {"[%5z]", 42, "[   42]"},
        {"%.0z", 7, "7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fmt(c.format, c.value), c.expected) << c.format;
}

TEST(TokenPrintF, TextConversions)
{
    // Width pads on the left, "-" moves the padding to the right, and a precision cuts the text,
    // here "abcdef" to "ab".
    EXPECT_EQ(fmt("%s|%5s|%-5s|%.2s|", "ab", "ab", "ab", "abcdef"), "ab|   ab|ab   |ab|");
    EXPECT_EQ(fmt("%c%c", 'o', 'k'), "ok");
    EXPECT_EQ(fmt("%ls/%lc", L"wide", L'w'), "wide/w");
    // The cast gives the argument the type "%s" expects; a null text prints a placeholder instead
    // of being read.
    EXPECT_EQ(fmt("%s", (const char*)nullptr), "(null)");
    // A text longer than the system formatter's 1024 characters is whole.
    std::string longText(1500, 'q');
    EXPECT_EQ(fmt("%s", longText.c_str()), longText);
}

TEST(TokenPrintF, OutsideTextAsArgumentIsNeverInterpreted)
{
    // The token has to exist first: if the argument were scanned again, its reference would turn
    // into "expanded" and the comparison would fail.
    ASSERT_TRUE(YqPrintF_AddToken("PrintFTest.Secret", "expanded"));
    const char* hostile = "%d %s %n $(PrintFTest.Secret) $d %%";
    EXPECT_EQ(fmt("[%s]", hostile), std::string("[") + hostile + "]");
    // Tokens belong to the process, not to a test, so each test removes what it added.
    EXPECT_TRUE(YqPrintF_DeleteToken("PrintFTest.Secret"));
}

TEST(TokenPrintF, EscapesAndUnfinishedConversions)
{
    // Either character can introduce or escape the other. An unfinished conversion comes out as
    // text, and its introducer is then written as "%" even where the format had "$": "50$" gives
    // "50%".
    struct Case {
        const char* format;
        const char* expected;
    } cases[] = {
        {"$$", "$"},
        {"%%", "%"},
        {"$%", "%"},
        {"100%% $$5 $%", "100% $5 %"},
        {"50%", "50%"},
        {"50$", "50%"},
        {"$5", "%5"},
        {"%-08", "%-08"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fmt(c.format), c.expected) << c.format;

    // A conversion that reaches 260 characters is written as it stands.
    std::string longSpec = "%" + std::string(300, '5') + "d";
    // The conversion is 302 characters long, over the limit, so it comes back unchanged and the
    // argument is not printed.
    EXPECT_EQ(fmt(longSpec.c_str(), 1), longSpec);
}

TEST(TokenPrintF, LetterOIsNoConversion)
{
    // "%o" collects on to the next conversion character; 8 never comes out
    // in octal, and later arguments stay in step.
    EXPECT_EQ(fmt("[%o]", 8), "[%o]");
    // The conversion that starts at "%o" runs on to the first "d", takes the 8 and leaves no text.
    // The second "%d" therefore gets the 9, and "[|9" remains.
    std::string s = fmt("[%o] %d|%d", 8, 9);
    // 8 in octal is 10, so finding it would mean "o" had been passed on as a conversion.
    EXPECT_EQ(s.find("10"), std::string::npos) << s;
    EXPECT_EQ(s, "[|9");
}

TEST(TokenPrintF, SeparatorConversions)
{
    requireEnglishLocale();
    // A separator conversion takes no argument, so it can stand in the middle of literal digits.
    EXPECT_EQ(fmt("1%*5"), "1.5");
    EXPECT_EQ(fmt("a%,b"), "a,b");
    EXPECT_EQ(fmt("12%:30"), "12:30");
    EXPECT_EQ(fmt("$,"), ",");
    // Default SMPTE and music-time separators of the kernel's settings.
    EXPECT_EQ(fmt("01%!:02%!.03%!,04"), "01:02.03,04");
    // Both music-time forms give "." by default, although the formats differ.
    EXPECT_EQ(fmt("1%&:2%&.3"), "1.2.3");
    // Followed by anything else: nothing, and the character stays.
    EXPECT_EQ(fmt("a%!xb"), "axb");
    // "%&" has no comma form, unlike "%!", so the conversion vanishes and the comma is kept as
    // ordinary text.
    EXPECT_EQ(fmt("a%&,b"), "a,b");
    // At the end of the format there is no character to choose a separator by; the conversion
    // yields nothing and must not read past the terminator.
    EXPECT_EQ(fmt("a%!"), "a");
}

TEST(TokenPrintF, LiteralNumbers)
{
    requireEnglishLocale();
    // A number between the parentheses is read and written anew with grouping, so ".5" gains its
    // zero and commas already present are accepted without being doubled. Without the closing
    // parenthesis the text stays as it is.
    struct Case {
        const char* format;
        const char* expected;
    } cases[] = {
        {"$(1234567.5)", "1,234,567.5"},
        {"$(1234)", "1,234"},
        {"$(-1234567)", "-1,234,567"},
        {"$(.5)", "0.5"},
        {"$(1,234,567)", "1,234,567"},
        {"<$(12 >", "<$(12 >"},
        {"<$(12", "<$(12"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fmt(c.format), c.expected) << c.format;
}

TEST(TokenPrintF, NamedTokens)
{
    ASSERT_TRUE(YqPrintF_AddToken("PrintFTest.App", "Talun"));
    // Both spellings find the same token, because names are compared without regard to case.
    EXPECT_EQ(fmt("$(PrintFTest.App) $(printftest.APP)!"), "Talun Talun!");
    // Replaced by a token of the same name, ignoring case.
    ASSERT_TRUE(YqPrintF_AddToken("PRINTFTEST.app", "Other"));
    EXPECT_EQ(fmt("$(PrintFTest.App)"), "Other");
    // A token's text is inserted as it stands, never formatted.
    ASSERT_TRUE(YqPrintF_AddToken("PrintFTest.Pct", "%d %s $(PrintFTest.App)"));
    // No arguments are passed, so formatting the inserted text would read values that are not
    // there.
    EXPECT_EQ(fmt("[$(PrintFTest.Pct)]"), "[%d %s $(PrintFTest.App)]");

    EXPECT_TRUE(YqPrintF_DeleteToken("printftest.app"));
    // The name was added twice but one delete was enough: the second add replaced the entry
    // instead of making another.
    EXPECT_FALSE(YqPrintF_DeleteToken("PrintFTest.App"));
    EXPECT_TRUE(YqPrintF_DeleteToken("PrintFTest.Pct"));

    // Undefined names and unclosed references stay as written.
    EXPECT_EQ(fmt("$(PrintFTest.App) x"), "$(PrintFTest.App) x");
    EXPECT_EQ(fmt("x $(PrintFTest.App"), "x $(PrintFTest.App");
    // An empty name is neither a number nor a token, so it is left as written too.
    EXPECT_EQ(fmt("$()"), "$()");

    // A null name or text is refused with FALSE instead of being stored.
    EXPECT_FALSE(YqPrintF_AddToken("PrintFTest.Null", nullptr));
    EXPECT_FALSE(YqPrintF_AddToken(nullptr, "x"));
    EXPECT_FALSE(YqPrintF_DeleteToken(nullptr));
}

TEST(TokenPrintF, ManyTokensStaySorted)
{
    // Names added in a scrambled order are all found afterwards.
    const int n = 97;
    for (int i = 0; i < n; ++i) {
        // 97 is prime, so multiplying by 37 visits each number once in mixed order: 0, 37, 74, 14,
        // 51 and so on.
        int k = (i * 37) % n;
        char name[32], text[32];
        // wsprintfA builds the names and expected texts, which keeps the function under test out
        // of its own check.
        wsprintfA(name, "PrintFTest.Many%03d", k);
        wsprintfA(text, "v%d", k);
        ASSERT_TRUE(YqPrintF_AddToken(name, text));
    }
    for (int k = 0; k < n; ++k) {
        char format[40], expected[32];
        // Looked up in lower case, so the search must order names the same caseless way as the
        // insertion did.
        wsprintfA(format, "$(printftest.many%03d)", k);
        wsprintfA(expected, "v%d", k);
        EXPECT_EQ(fmt(format), expected) << format;
    }
    // Deletes in ascending order, so each removal takes the first of the remaining names.
    for (int k = 0; k < n; ++k) {
        char name[32];
        wsprintfA(name, "PrintFTest.Many%03d", k);
        EXPECT_TRUE(YqPrintF_DeleteToken(name)) << name;
    }
    EXPECT_EQ(fmt("$(PrintFTest.Many000)"), "$(PrintFTest.Many000)");
}

namespace {

struct ThreadArgs {
    int id;
    // One counter shared by all workers, so they change it only with InterlockedIncrement; the
    // test reads it after they have ended.
    volatile LONG* failures;
};

// Mixes two kinds of token: one that only this thread changes, whose text must be exactly the
// latest, and one that all threads overwrite, whose text can only be checked for its form.
DWORD WINAPI tokenWorker(LPVOID p)
{
    ThreadArgs* a = static_cast<ThreadArgs*>(p);
    // out must have the full 2048 bytes, even though the texts here are short.
    char name[32], text[32], format[48], expected[48], out[2048];
    wsprintfA(name, "PrintFTest.Thread%d", a->id);
    for (int i = 0; i < 300; ++i) {
        wsprintfA(text, "t%d-%d", a->id, i);
        if (!YqPrintF_AddToken(name, text))
            InterlockedIncrement(a->failures);
        wsprintfA(format, "<$(%s)>", name);
        wsprintfA(expected, "<%s>", text);
        YqPrintF(out, format);
        // No other thread uses this name, so any difference means that their changes disturbed
        // this entry.
        if (strcmp(out, expected) != 0)
            InterlockedIncrement(a->failures);
        // A shared token that others replace all the time.
        YqPrintF_AddToken("PrintFTest.Shared", text);
        YqPrintF(out, "$(PrintFTest.Shared)");
        // Every thread's text begins with "t", while an undefined token would leave the reference
        // itself, beginning with "$". The shared token is never deleted while the workers run.
        if (out[0] != 't')
            InterlockedIncrement(a->failures);
    }
    if (!YqPrintF_DeleteToken(name))
        InterlockedIncrement(a->failures);
    return 0;
}

}  // namespace

TEST(TokenPrintF, TokensFromSeveralThreads)
{
    volatile LONG failures = 0;
    const int n = 6;
    ThreadArgs args[n];
    HANDLE threads[n];
    for (int i = 0; i < n; ++i) {
        // The threads get pointers into this array and to the counter on the stack, so both must
        // outlive them.
        args[i] = {i, &failures};
        threads[i] = CreateThread(nullptr, 0, tokenWorker, &args[i], 0, nullptr);
        ASSERT_NE(threads[i], nullptr);
    }
    // Waits for all six before the counter is read and before the stack data goes away.
    WaitForMultipleObjects(n, threads, TRUE, INFINITE);
    for (HANDLE t : threads)
        CloseHandle(t);
    EXPECT_EQ(failures, 0);
    EXPECT_TRUE(YqPrintF_DeleteToken("PrintFTest.Shared"));
}

TEST(TokenPrintF, OutputIsCutAtTheBufferSize)
{
    // The guard bytes lie behind the size YqPrintF may use, so an overrun lands in memory the test
    // owns and can inspect.
    const size_t size = 2048, guard = 64;
    std::vector<char> buf(size + guard, '\x5a');
    std::string longText(5000, 'w');
    int n = YqPrintF(buf.data(), "%s and more", longText.c_str());
    // 2047 characters and the terminator fill the buffer exactly; the return value is the length
    // actually written, not the 5009 characters of the full text.
    EXPECT_EQ(n, (int)size - 1);
    EXPECT_EQ(buf[size - 1], '\0');
    EXPECT_EQ(strlen(buf.data()), size - 1);
    for (size_t i = size; i < size + guard; ++i)
        ASSERT_EQ(buf[i], '\x5a') << "written past the buffer at " << i;

    // A long token and a wide field are cut the same way.
    std::string tokenText(3000, 't');
    ASSERT_TRUE(YqPrintF_AddToken("PrintFTest.Long", tokenText.c_str()));
    // Restores the filling, so the earlier output cannot be taken for the result of this call.
    std::fill(buf.begin(), buf.end(), '\x5a');
    n = YqPrintF(buf.data(), "$(PrintFTest.Long)$(PrintFTest.Long)");
    EXPECT_EQ(n, (int)size - 1);
    for (size_t i = size; i < size + guard; ++i)
        ASSERT_EQ(buf[i], '\x5a');
    EXPECT_TRUE(YqPrintF_DeleteToken("PrintFTest.Long"));

    std::fill(buf.begin(), buf.end(), '\x5a');
    // Three fields of 1000 characters make 3000, so the cut falls inside the third.
    n = YqPrintF(buf.data(), "%1000d%1000d%1000d", 1, 2, 3);
    EXPECT_EQ(n, (int)size - 1);
    for (size_t i = size; i < size + guard; ++i)
        ASSERT_EQ(buf[i], '\x5a');
}

TEST(TokenPrintF, ArbitraryFormatsStayInsideTheBuffer)
{
    // Formats made of conversion characters, flags, lengths and token
    // syntax in any order; every argument slot holds a pointer to a
    // zero-padded text, so whatever a conversion takes is readable.  No
    // format may write past the buffer or leave it unterminated.
    static const char alphabet[] = "%%%$$$()..--0123456789lhwI64dsxXzfeEgGuic!&*,:onp Lq";
    // The zeros behind the four letters also end the text when a conversion reads it as wide
    // characters.
    static char text[256] = "text";
    const size_t size = 2048, guard = 32;
    std::vector<char> buf(size + guard);
    // A fixed seed gives the same 3000 formats in each run, so a failing format shown in a message
    // can be reproduced.
    unsigned seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        // Drops the low bits, which follow short cycles in a generator of this kind, and keeps a
        // value from 0 to 32767.
        return (seed >> 16) & 0x7FFF;
    };
    for (int round = 0; round < 3000; ++round) {
        char format[64];
        // 1 to 40 characters, so the format and its terminator fit in 64. A longer limit would
        // also need more arguments below, since two characters are enough for a conversion.
        int n = 1 + next() % 40;
        // The terminator of the alphabet is left out of the choice, as it would end a format
        // early.
        for (int i = 0; i < n; ++i)
            format[i] = alphabet[next() % (sizeof(alphabet) - 1)];
        format[n] = 0;
        std::fill(buf.begin(), buf.end(), '\x5a');
        const char* t = text;
        int len = YqPrintF(buf.data(), format, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t,
                           t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t);
        // The range of len is checked first, because it is used as an index right after.
        ASSERT_GE(len, 0) << format;
        ASSERT_LT((size_t)len, size) << format;
        ASSERT_EQ(buf[(size_t)len], '\0') << format;
        ASSERT_EQ(strlen(buf.data()), (size_t)len) << format;
        for (size_t i = size; i < size + guard; ++i)
            ASSERT_EQ(buf[i], '\x5a') << format;
    }
}

namespace {
// Turns a plain call into the argument-list form. The list is valid only between va_start and
// va_end, so the result is held until the list is closed.
int callV(char* out, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = YqVPrintF(out, format, args);
    va_end(args);
    return n;
}
}  // namespace

TEST(TokenPrintF, ArgumentListForm)
{
    requireEnglishLocale();
    char out[2048];
    // The text has 9 + 1 + 1 + 1 + 3 = 15 characters.
    EXPECT_EQ(callV(out, "$d/%s/%.1z", 1234567, "x", 15), 15);
    EXPECT_STREQ(out, "1,234,567/x/1.5");
}

// The Windows half of interop/printf_locale_test.py: runs in a Wine prefix
// of its own whose user locale groups with "." and has "," as the decimal
// and ";" as the list separator, and whose kernel settings make "-" the
// SMPTE whole separator.  Writes what it formatted to TALUN_OUT for the
// script to compare with python's own number formatting.
TEST(DISABLED_TokenPrintFGerman, FormatsWithTheLocaleSeparators)
{
    char thousand[8] = {}, decimal[8] = {};
    // The separators are checked first, so a run under another locale stops here instead of
    // failing line by line.
    GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, thousand, sizeof(thousand));
    GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, decimal, sizeof(decimal));
    ASSERT_STREQ(thousand, ".") << "the script sets the German separators";
    ASSERT_STREQ(decimal, ",");

    EXPECT_EQ(fmt("$d Hz$, %d-bit", 44100, 16), "44.100 Hz; 16-bit");
    // "%" also takes the decimal separator from the locale; it differs from "$" only in leaving
    // out the grouping.
    EXPECT_EQ(fmt("%.2f|$.2f", 3.14159, 1234567.891), "3,14|1.234.567,89");
    // A literal number in a format is written with "." as its decimal point under any locale; only
    // the output changes.
    EXPECT_EQ(fmt("$(1234567.5)"), "1.234.567,5");
    EXPECT_EQ(fmt("$.1z Megabytes", 1234), "123,4 Megabytes");
    EXPECT_EQ(fmt("%.2z", -5), "-0,05");
    EXPECT_EQ(fmt("1%*5"), "1,5");
    // Only the ":" form follows the changed setting; the "." form keeps its default.
    EXPECT_EQ(fmt("01%!:02%!.03"), "01-02.03");

    char t[64];
    // The last argument switches the grouping and, as the next call shows, the decimal separator
    // with it.
    YqDoubleToText(t, 1234.5, 2, 1);
    EXPECT_STREQ(t, "1.234,50");
    YqDoubleToText(t, 1234.5, 2, 0);  // ungrouped texts keep "."
    EXPECT_STREQ(t, "1234.50");
    // 1048576 / 1024 = 1024, and 1024 / 1000 = 1.024, hence 1,02; dividing by 1024 twice would
    // give 1,00.
    YqGetByteSizeText(1048576, t);
    EXPECT_STREQ(t, "1,02MB");
    // The value counts tenths of a decibel, so -600 is -60,0.
    EXPECT_STREQ(YqGetdBStringFixed(-600, 1, -1000, 1), "-60,0 dB");
    EXPECT_EQ(YqTextToDWordToken("1.234.567", nullptr), 1234567u);
    // Parentheses mean a negative number, and the fraction is dropped, not rounded: 1.234,9
    // becomes -1234.
    EXPECT_EQ(YqTextToLongToken("(1.234,9)", nullptr), -1234);
    EXPECT_DOUBLE_EQ(YqTextToDoubleToken("-1.234,5", nullptr), -1234.5);

    std::string dir = interopOutDir();
    ASSERT_FALSE(dir.empty());
    std::string path = dir + "\\printf_german.txt";
    // Binary mode keeps each line end a single "\n".
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // Includes an exact tie at two decimals (-0.125), a value just short of rounding up to 1000
    // (999.994) and a fraction behind a large whole part.
    const double reals[] = {0.0, 0.5, -0.125, 999.994, 1000.0, 1234567.891, -9876543.21, 1e12 + 0.25};
    // 17 significant digits reproduce a double exactly, so the reader of the file can format the
    // very same value. Each line holds the conversion letter, the input and the formatted text.
    for (double v : reals)
        fprintf(f, "f %.17g %s\n", v, fmt("$.2f", v).c_str());
    const int ints[] = {0, 7, -999, 1000, -1000, 44100, 1234567, 2147483647, -2147483647 - 1};
    for (int v : ints)
        fprintf(f, "d %d %s\n", v, fmt("$d", v).c_str());
    // The same integers again, now with three digits behind the separator, so 7 becomes 0,007.
    for (int v : ints)
        fprintf(f, "z %d %s\n", v, fmt("$.3z", v).c_str());
    fclose(f);
}
