// numtext.cpp - numbers to text with the user's locale, the token parsers
// that read numbers back from typed text, and small text helpers.
//
// Texts are ANSI in the process code page; character walks step with
// CharNextA/CharPrevA so that double-byte characters stay whole.
#include <windows.h>
#include <mbstring.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include "talunk/language.h"
#include "talunk/numtext.h"
#include "talunk/printf.h"
#include "kernelstate.h"
#include "localeseparators.h"
#include "printfn.h"

namespace talunk {
namespace {

// ---------------------------------------------------------------- helpers

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The character at p as the multibyte classification functions take it.
unsigned mbCharAt(const char* p)
{
    unsigned char c = (unsigned char)p[0];
    if (IsDBCSLeadByte(c) && p[1])
        return (c << 8) | (unsigned char)p[1];
    return c;
}

bool isSpaceAt(const char* p) { return *p && _ismbcspace(mbCharAt(p)); }

const char* skipSpace(const char* p)
{
    while (isSpaceAt(p))
        p = CharNextA(p);
    return p;
}

// True when the non-empty separator sep starts at p, within [p, limit).
bool startsWith(const char* p, const char* limit, const char* sep, size_t& len)
{
    len = strlen(sep);
    if (len == 0 || (size_t)(limit - p) < len)
        return false;
    return memcmp(p, sep, len) == 0;
}

// Appends text to dst (dst[n] is its terminator, capacity count bytes),
// cutting at a character boundary when it does not fit.
int appendBounded(char* dst, int n, int count, const char* text, size_t len)
{
    const char* p = text;
    const char* e = text + len;
    while (p < e && *p) {
        const char* q = CharNextA(p);
        if (q > e)
            q = e;
        if (n + (q - p) > count - 1)
            break;
        memcpy(dst + n, p, q - p);
        n += (int)(q - p);
        p = q;
    }
    dst[n] = 0;
    return n;
}

// The system formatter refuses numbers of 100 characters and more (a huge
// double, a wide field); those are formatted here the same way: rounded
// half up to the decimals, grouped, with the given separators.
std::string formatPlainNumber(const std::string& number, const NUMBERFMTA& fmt)
{
    size_t i = 0;
    bool negative = i < number.size() && number[i] == '-';
    if (negative)
        ++i;
    std::string whole, fraction;
    while (i < number.size() && isDigit(number[i]))
        whole += number[i++];
    if (i < number.size() && number[i] == '.')
        ++i;
    while (i < number.size() && isDigit(number[i]))
        fraction += number[i++];

    size_t decimals = fmt.NumDigits;
    bool roundUp = fraction.size() > decimals && fraction[decimals] >= '5';
    fraction.resize(decimals, '0');
    if (roundUp) {
        std::string digits = whole + fraction;
        size_t k = digits.size();
        while (k > 0 && digits[k - 1] == '9')
            digits[--k] = '0';
        if (k == 0)
            digits.insert(0, 1, '1');
        else
            ++digits[k - 1];
        whole = digits.substr(0, digits.size() - decimals);
        fraction = digits.substr(digits.size() - decimals);
    }
    size_t first = whole.find_first_not_of('0');
    whole = first == std::string::npos ? std::string() : whole.substr(first);
    if (whole.empty() && (fmt.LeadingZero || decimals == 0))
        whole = "0";
    std::string grouped;
    size_t group = fmt.Grouping;
    for (size_t k = 0; k < whole.size(); ++k) {
        if (group && k > 0 && (whole.size() - k) % group == 0)
            grouped += fmt.lpThousandSep;
        grouped += whole[k];
    }
    std::string out = negative ? "-" : "";
    out += grouped;
    if (decimals > 0) {
        out += fmt.lpDecimalSep;
        out += fraction;
    }
    return out;
}

// Locale formatting shared by the three YqFormat* calls.
enum class Style { Group, Decimal, GroupDecimal };

int formatLocale(LPCSTR src, LPSTR dst, int count, Style style, int decimals)
{
    if (!dst || count <= 0)
        return 0;
    dst[0] = 0;
    if (!src)
        return 0;

    // 1. The prefix is kept as typed: everything before the first "-", ".",
    // digit 1-9 or a "0" directly followed by ".".
    const char* p = src;
    const char* prefixEnd = src;
    while (*prefixEnd) {
        char c = *prefixEnd;
        if (c == '-' || c == '.' || (c >= '1' && c <= '9') || (c == '0' && prefixEnd[1] == '.'))
            break;
        prefixEnd = CharNextA(prefixEnd);
    }
    int n = appendBounded(dst, 0, count, p, prefixEnd - p);
    p = prefixEnd;
    if (!*p)
        return n;

    // The plain number: an optional "-", digits, an optional "." and digits.
    std::string number;
    const char* q = p;
    if (*q == '-')
        number += *q++;
    size_t digits = 0;
    while (isDigit(*q)) {
        number += *q++;
        ++digits;
    }
    int srcDecimals = 0;
    if (*q == '.') {
        number += *q++;
        while (isDigit(*q)) {
            number += *q++;
            ++srcDecimals;
        }
    }
    if (digits == 0 && srcDecimals == 0)  // no number: the rest stays as it is
        return appendBounded(dst, n, count, p, strlen(p));

    // 2. The system number formatter with the record's separators.
    char decimalSep[8];
    char thousandSep[8];
    lstrcpynA(decimalSep, style == Style::Group ? "" : intlDecimalSeparator(), sizeof(decimalSep));
    lstrcpynA(thousandSep, intlThousandSeparator(), sizeof(thousandSep));
    NUMBERFMTA fmt = {};
    switch (style) {
    case Style::Group: fmt.NumDigits = 0; break;
    case Style::Decimal: fmt.NumDigits = (UINT)srcDecimals; break;
    case Style::GroupDecimal: fmt.NumDigits = (UINT)(decimals < 0 ? srcDecimals : decimals); break;
    }
    fmt.LeadingZero = intlLeadingZero() ? 1 : 0;
    fmt.Grouping = style == Style::Decimal ? 0 : (UINT)intlGrouping();
    fmt.lpDecimalSep = decimalSep;
    fmt.lpThousandSep = thousandSep;
    fmt.NegativeOrder = 1;
    // Room for a separator of up to 7 characters after every digit and for
    // the added decimals.
    std::string out(number.size() * 8 + fmt.NumDigits * 8 + 32, '\0');
    if (GetNumberFormatA(LOCALE_USER_DEFAULT, 0, number.c_str(), &fmt, &out[0], (int)out.size()) > 0)
        out.resize(strlen(out.c_str()));
    else
        out = formatPlainNumber(number, fmt);

    // 3. A negative sign of the locale other than "-" becomes a single "-".
    const char* neg = intlNegativeSign();
    size_t negLen = strlen(neg);
    if (negLen && strcmp(neg, "-") != 0 && out.compare(0, negLen, neg) == 0)
        out.replace(0, negLen, "-");

    n = appendBounded(dst, n, count, out.c_str(), out.size());
    // Whatever follows the number (padding of a left-aligned field, an
    // exponent) is kept as it stands.
    return appendBounded(dst, n, count, q, strlen(q));
}

int copyOut(LPSTR text, const char* s)
{
    size_t n = strlen(s);
    memcpy(text, s, n + 1);
    return (int)n;
}

// ---------------------------------------------------------------- parsers

// A null text reads nothing; end becomes null.
bool nullText(LPCSTR text, LPSTR* end)
{
    if (text)
        return false;
    if (end)
        *end = nullptr;
    return true;
}

template <class T>
T textToUnsignedToken(LPCSTR text, LPSTR* end)
{
    if (nullText(text, end))
        return 0;
    const char* p = skipSpace(text);
    const char* sep = intlThousandSeparator();
    T value = 0;
    bool any = false;
    for (;;) {
        if (isDigit(*p)) {
            value = (T)(value * 10 + (T)(*p - '0'));
            any = true;
            ++p;
            continue;
        }
        size_t len;
        if (any && startsWith(p, p + strlen(p), sep, len) && isDigit(p[len])) {
            p += len;
            continue;
        }
        break;
    }
    if (end)
        *end = (LPSTR)p;
    return value;
}

const char* tokenEnd(const char* p)
{
    while (*p && !isSpaceAt(p))
        p = CharNextA(p);
    return p;
}

// Normalises the first 63 characters of the token [b, e) into out (room
// for 66 bytes): "(" and "-" anywhere make it negative, ")" and the
// thousands separator are dropped, the decimal separator becomes ".".
void normaliseToken(const char* b, const char* e, char* out)
{
    const char* limit = b + (e - b > 63 ? 63 : e - b);
    const char* thousand = intlThousandSeparator();
    const char* decimal = intlDecimalSeparator();
    bool negative = false;
    char body[66];
    int n = 0;
    const char* p = b;
    while (p < limit) {
        size_t len;
        if (*p == '(') {
            negative = true;
            ++p;
        } else if (*p == ')') {
            ++p;
        } else if (startsWith(p, limit, thousand, len)) {
            p += len;
        } else if (startsWith(p, limit, decimal, len)) {
            body[n++] = '.';
            p += len;
        } else if (*p == '-') {
            negative = true;
            ++p;
        } else {
            body[n++] = *p++;
        }
    }
    body[n] = 0;
    int o = 0;
    if (negative)
        out[o++] = '-';
    memcpy(out + o, body, n + 1);
}

template <class T, class Convert>
T textToSignedToken(LPCSTR text, LPSTR* end, Convert convert)
{
    if (nullText(text, end))
        return 0;
    const char* b = skipSpace(text);
    const char* e = tokenEnd(b);
    char buf[72];
    normaliseToken(b, e, buf);
    if (end)
        *end = (LPSTR)e;
    return convert(buf);
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

template <class T>
T hexToToken(LPCSTR text, LPSTR* end)
{
    if (nullText(text, end))
        return 0;
    const char* p = skipSpace(text);
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
        p += 2;
    T value = 0;
    int d;
    while ((d = hexDigit(*p)) >= 0) {
        value = (T)(value * 16 + (T)d);
        ++p;
    }
    if (end)
        *end = (LPSTR)p;
    return value;
}

// True when nothing could be read: the value is 0 and reading stopped at a
// character other than the terminator or white space.
bool nothingRead(const char* end)
{
    return !end || (*end && !isSpaceAt(end));
}

template <class T, class Parse>
T tokenEx(Parse parse, LPCSTR text, T def, T min, T max, LPSTR* end)
{
    LPSTR e = nullptr;
    T value = parse(text, &e);
    if (value == 0 && nothingRead(e))
        value = def;
    if (end)
        *end = e;
    if (value < min)
        value = min;
    if (value > max)
        value = max;
    return value;
}

}  // namespace
}  // namespace talunk

using namespace talunk;

// ------------------------------------------------------------ number to text

YQEXPORT int YQAPI YqLongToText(LONG value, LPSTR text, BOOL group)
{
    if (!text)
        return 0;
    char tmp[32];
    snprintf(tmp, sizeof(tmp), "%ld", (long)value);
    return group ? YqFormatNumber(tmp, text, 64) : copyOut(text, tmp);
}

YQEXPORT int YQAPI YqDWordToText(DWORD value, LPSTR text, BOOL group)
{
    if (!text)
        return 0;
    char tmp[32];
    snprintf(tmp, sizeof(tmp), "%lu", (unsigned long)value);
    return group ? YqFormatNumber(tmp, text, 64) : copyOut(text, tmp);
}

YQEXPORT int YQAPI YqLongLongToText(LONGLONG value, LPSTR text, BOOL group)
{
    if (!text)
        return 0;
    if (((ULONGLONG)value >> 32) == 0)
        return YqDWordToText((DWORD)value, text, group);
    char tmp[32];
    snprintf(tmp, sizeof(tmp), "%lld", (long long)value);
    return group ? YqFormatNumber(tmp, text, 64) : copyOut(text, tmp);
}

YQEXPORT int YQAPI YqDWordLongToText(DWORDLONG value, LPSTR text, BOOL group)
{
    if (!text)
        return 0;
    char tmp[32];
    snprintf(tmp, sizeof(tmp), "%llu", (unsigned long long)value);
    return group ? YqFormatNumber(tmp, text, 64) : copyOut(text, tmp);
}

YQEXPORT int YQAPI YqDoubleToText(LPSTR text, double value, int decimals, BOOL group)
{
    static const double kPow10[10] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    if (!text)
        return 0;
    if (decimals > 9)
        decimals = 9;
    if (decimals < 0)
        decimals = 0;
    // The rounding increment is held in single precision, as the kernel has
    // always done it: 1.005 with 2 decimals stays 1.00.
    float increment = (float)(0.5 / kPow10[decimals]);
    double r = fabs(value) + (double)increment;
    if (!(r < 18446744073709551616.0))  // NaN and values past 2^64
        r = isnan(r) ? 0.0 : 18446744073709549568.0;
    unsigned long long whole = (unsigned long long)r;
    unsigned long long fraction = 0;
    if (decimals > 0) {
        double f = (r - (double)whole) * kPow10[decimals];
        fraction = f > 0 ? (unsigned long long)f : 0;
        if (fraction >= (unsigned long long)kPow10[decimals])
            fraction = (unsigned long long)kPow10[decimals] - 1;
    }
    bool negative = value < 0 && (whole != 0 || fraction != 0);
    char tmp[48];
    if (decimals > 0)
        snprintf(tmp, sizeof(tmp), "%s%llu.%0*llu", negative ? "-" : "", whole, decimals, fraction);
    else
        snprintf(tmp, sizeof(tmp), "%s%llu", negative ? "-" : "", whole);
    return group ? YqFormatGroupDecimalNumber(tmp, text, 64, decimals) : copyOut(text, tmp);
}

// ---------------------------------------------------- locale number formatting

YQEXPORT int YQAPI YqFormatNumber(LPCSTR src, LPSTR dst, int count)
{
    return formatLocale(src, dst, count, Style::Group, 0);
}

YQEXPORT int YQAPI YqFormatDecimalNumber(LPCSTR src, LPSTR dst, int count)
{
    return formatLocale(src, dst, count, Style::Decimal, -1);
}

YQEXPORT int YQAPI YqFormatGroupDecimalNumber(LPCSTR src, LPSTR dst, int count, int decimals)
{
    return formatLocale(src, dst, count, Style::GroupDecimal, decimals);
}

// ------------------------------------------------------------- text to number

YQEXPORT DWORD YQAPI YqTextToDWordToken(LPCSTR text, LPSTR* end)
{
    return textToUnsignedToken<DWORD>(text, end);
}

YQEXPORT DWORDLONG YQAPI YqTextToDWordLongToken(LPCSTR text, LPSTR* end)
{
    return textToUnsignedToken<DWORDLONG>(text, end);
}

YQEXPORT LONG YQAPI YqTextToLongToken(LPCSTR text, LPSTR* end)
{
    return textToSignedToken<LONG>(text, end, [](const char* s) { return (LONG)strtol(s, nullptr, 10); });
}

YQEXPORT LONGLONG YQAPI YqTextToLongLongToken(LPCSTR text, LPSTR* end)
{
    return textToSignedToken<LONGLONG>(text, end,
                                       [](const char* s) { return (LONGLONG)strtoll(s, nullptr, 10); });
}

YQEXPORT double YQAPI YqTextToDoubleToken(LPCSTR text, LPSTR* end)
{
    if (nullText(text, end))
        return 0.0;
    const char* b = skipSpace(text);
    const char* e = tokenEnd(b);
    char buf[72];
    normaliseToken(b, e, buf);
    char* stop = nullptr;
    double value = strtod(buf, &stop);
    if (end)
        *end = (LPSTR)(stop != buf ? e : b);
    return value;
}

YQEXPORT DWORD YQAPI YqHexToDWordToken(LPCSTR text, LPSTR* end)
{
    return hexToToken<DWORD>(text, end);
}

YQEXPORT DWORDLONG YQAPI YqHexToDWordLongToken(LPCSTR text, LPSTR* end)
{
    return hexToToken<DWORDLONG>(text, end);
}

YQEXPORT DWORD YQAPI YqTextToDWordTokenEx(LPCSTR text, DWORD def, DWORD min, DWORD max, LPSTR* end)
{
    return tokenEx<DWORD>(YqTextToDWordToken, text, def, min, max, end);
}

YQEXPORT LONG YQAPI YqTextToLongTokenEx(LPCSTR text, LONG def, LONG min, LONG max, LPSTR* end)
{
    return tokenEx<LONG>(YqTextToLongToken, text, def, min, max, end);
}

YQEXPORT DWORD YQAPI YqHexToDWordTokenEx(LPCSTR text, DWORD def, DWORD min, DWORD max, LPSTR* end)
{
    return tokenEx<DWORD>(YqHexToDWordToken, text, def, min, max, end);
}

YQEXPORT DWORDLONG YQAPI YqTextToDWordLongTokenEx(LPCSTR text, DWORDLONG def, DWORDLONG min,
                                                 DWORDLONG max, LPSTR* end)
{
    return tokenEx<DWORDLONG>(YqTextToDWordLongToken, text, def, min, max, end);
}

YQEXPORT LONGLONG YQAPI YqTextToLongLongTokenEx(LPCSTR text, LONGLONG def, LONGLONG min,
                                               LONGLONG max, LPSTR* end)
{
    return tokenEx<LONGLONG>(YqTextToLongLongToken, text, def, min, max, end);
}

YQEXPORT DWORDLONG YQAPI YqHexToDWordLongTokenEx(LPCSTR text, DWORDLONG def, DWORDLONG min,
                                                DWORDLONG max, LPSTR* end)
{
    return tokenEx<DWORDLONG>(YqHexToDWordLongToken, text, def, min, max, end);
}

YQEXPORT double YQAPI YqTextToDoubleTokenEx(LPCSTR text, double def, double min, double max, LPSTR* end)
{
    LPSTR e = nullptr;
    double value = YqTextToDoubleToken(text, &e);
    if (value == 0 && nothingRead(e))
        value = def;
    if (end)
        *end = e;
    if (!(value >= min))  // NaN too
        value = min;
    if (value > max)
        value = max;
    return value;
}

// ---------------------------------------------------------------- other texts

YQEXPORT LPSTR YQAPI YqFourCCToString(DWORD fourcc, LPSTR text)
{
    if (!text)
        return nullptr;
    for (int i = 0; i < 4; ++i) {
        unsigned char b = (unsigned char)(fourcc >> (8 * i));
        text[i] = (b >= 32 && b <= 126) ? (char)b : '.';
    }
    text[4] = 0;
    return text;
}

namespace {

// Kernel texts of the decibel displays.
constexpr UINT kTextMinusInfinity = 33;  // "-Inf."
constexpr UINT kTextError = 34;          // "Err."
constexpr UINT kTextDecibelUnit = 40;    // " dB"

LPCSTR kernelText(UINT id)
{
    LPCSTR text = YqGetString(kernelState().language, id);
    return text ? text : "";
}

// A 24-byte slot of the kernel's rotating text buffer holding the number
// text and, with unit, " dB"; "Err." when there is no slot or the text
// would not fit the slot.
LPCSTR dBText(const char* format, bool isDouble, LONG whole, double real, BOOL unit)
{
    constexpr size_t kSlot = 24;
    char* slot = YqGetStringBuffer(kernelState().language, (DWORD)kSlot);
    if (!slot)
        return kernelText(kTextError);
    char number[512];
    int n = isDouble ? YqPrintFn(number, sizeof(number), format, real)
                     : YqPrintFn(number, sizeof(number), format, (int)whole);
    const char* suffix = unit ? kernelText(kTextDecibelUnit) : "";
    size_t total = (size_t)n + strlen(suffix);
    if (total >= kSlot)
        return kernelText(kTextError);
    memcpy(slot, number, n);
    memcpy(slot + n, suffix, strlen(suffix) + 1);
    return slot;
}

}  // namespace

YQEXPORT LPCSTR YQAPI YqGetdBStringFixed(LONG value, int decimals, LONG floor, BOOL unit)
{
    if (floor != 0 && value <= floor)
        return kernelText(kTextMinusInfinity);
    if (decimals > 9)
        decimals = 9;
    if (decimals < 0)
        decimals = 0;
    char format[8];
    if (decimals == 0)
        lstrcpyA(format, "$d");
    else
        snprintf(format, sizeof(format), "$.%dz", decimals);
    return dBText(format, false, value, 0.0, unit);
}

YQEXPORT LPCSTR YQAPI YqGetdBStringFloat(float value, int decimals, float floor, BOOL unit)
{
    if (floor != 0 && value <= floor)
        return kernelText(kTextMinusInfinity);
    if (decimals <= 0) {
        // Truncated to an integer; NaN and values past the 32-bit range are
        // clamped first, the conversion of those is not defined.
        LONG whole;
        if (isnan(value))
            whole = 0;
        else if (value >= 2147483647.0f)
            whole = 2147483647;
        else if (value <= -2147483648.0f)
            whole = (LONG)0x80000000u;
        else
            whole = (LONG)value;
        return dBText("$d", false, whole, 0.0, unit);
    }
    if (decimals > 9)
        decimals = 9;
    char format[8];
    snprintf(format, sizeof(format), "$.%df", decimals);
    return dBText(format, true, 0, (double)value, unit);
}

YQEXPORT int YQAPI YqGetByteSizeText(LONGLONG bytes, LPSTR text)
{
    if (!text)
        return 0;
    constexpr size_t kText = 64;
    if (bytes < 1024)
        return YqPrintFn(text, kText, "%d", (int)(DWORD)(ULONGLONG)bytes);
    if (bytes < 1024000)
        return YqPrintFn(text, kText, "$.2fKB", (double)bytes / 1024.0);
    if (bytes < 1024000000)
        return YqPrintFn(text, kText, "$.2fMB", (double)bytes / 1024000.0);
    return YqPrintFn(text, kText, "$.2fGB", (double)bytes / 1024000000.0);
}

YQEXPORT BOOL YQAPI YqCalcStringEllipsis(HDC dc, LPSTR text, int size, int width)
{
    if (!dc || !text || size <= 0)
        return FALSE;
    int len = (int)strnlen(text, (size_t)size);
    if (len >= size)  // not terminated inside its buffer
        return FALSE;
    const int room = width - 2;
    SIZE extent;
    if (!GetTextExtentPoint32A(dc, text, len, &extent))
        return FALSE;
    if (extent.cx <= room)
        return TRUE;
    SIZE dots;
    if (!GetTextExtentPoint32A(dc, "...", 3, &dots))
        return FALSE;
    // Characters come off the end one at a time until the rest and "..."
    // fit; at least one character must remain.
    const char* cut = text + len;
    while (cut > text) {
        cut = CharPrevA(text, cut);
        int keep = (int)(cut - text);
        if (keep == 0)
            break;
        if (!GetTextExtentPoint32A(dc, text, keep, &extent))
            return FALSE;
        if (extent.cx + dots.cx <= room && keep + 4 <= size) {
            memcpy(text + keep, "...", 4);
            return TRUE;
        }
    }
    return FALSE;
}

YQEXPORT int YQAPI YqStringReplaceChars(LPSTR text, char from, char to)
{
    if (!text)
        return 0;
    char* p = text;
    while (*p) {
        char* next = CharNextA(p);
        if (next - p == 1 && *p == from)
            *p = to;
        p = next;
    }
    return (int)(p - text);
}

YQEXPORT int YQAPI YqStripWhiteSpace(LPSTR text)
{
    if (!text)
        return 0;
    const char* start = skipSpace(text);
    const char* last = start;  // end of the last non-space character
    for (const char* p = start; *p;) {
        const char* next = CharNextA(p);
        if (!isSpaceAt(p))
            last = next;
        p = next;
    }
    size_t n = (size_t)(last - start);
    memmove(text, start, n);
    text[n] = 0;
    return (int)n;
}

YQEXPORT LPSTR YQAPI YqPrepareName(LPCSTR source, LPSTR buffer, int size)
{
    if (!source || !buffer || size <= 0)
        return nullptr;
    const char* p = source;
    while (*p) {
        const char* next = CharNextA(p);
        if (next - source > size - 1)
            break;
        p = next;
    }
    size_t n = (size_t)(p - source);
    memmove(buffer, source, n);
    buffer[n] = 0;
    return YqStripWhiteSpace(buffer) ? buffer : nullptr;
}
