// numtext.cpp - number texts with the user's separators: fixed-point values
// written with thousands groups, typed texts read back as integers and
// decimals.
#include <cstdio>
#include <cstring>

#include "controls.h"
#include "controlset.h"

namespace corv {

namespace {

char decimalSep() { return Controls_Separator(0); }
char thousandsSep() { return Controls_Separator(1); }
bool blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

// Writes value / 10^decimals: 1234567 with 2 decimals becomes "12,345.67" with comma and point as
// separators. The caller must provide room for the sign, the separators and the terminator, as no
// size is passed.
void NumText_FromFixed(int value, int decimals, char* out)
{
    if (!out)
        return;
    if (decimals <= 0) {
        sprintf(out, "%d", value);
        NumText_Group(out);
        return;
    }
    if (decimals > 9)
        decimals = 9;
    // Widened so that negating the smallest int does not overflow.
    long long v = value;
    const char* sign = "";
    if (v < 0) {
        // The sign is kept apart because the whole part may be 0: -5 with one decimal has to give
        // "-0.5".
        sign = "-";
        v = -v;
    }
    long long unit = 1;
    for (int i = 0; i < decimals; ++i)
        unit *= 10;
    char whole[32];
    sprintf(whole, "%lld", v / unit);
    NumText_Group(whole);
    char format[16];
    // Builds the format at run time; for 2 decimals it ends in %02lld, so 1205 becomes 12.05 and
    // not 12.5.
    sprintf(format, "%%s%%s%%c%%0%dlld", decimals);
    sprintf(out, format, sign, whole, decimalSep(), v % unit);
}

// Groups the digits in place and returns the new length. The buffer needs space for one more
// character per separator; blank text becomes "0".
int NumText_Group(char* text)
{
    if (!text)
        return 0;
    size_t n = strlen(text);
    while (n > 0 && blank(text[n - 1]))
        text[--n] = 0;
    if (n == 0) {
        strcpy(text, "0");
        return 1;
    }
    size_t start = 0;
    while (start < n && (blank(text[start]) || text[start] == '-'))
        ++start;
    // Leading zeros are not counted as digits, but they stay in the text.
    while (start < n && text[start] == '0')
        ++start;
    const char* dec = strchr(text + start, decimalSep());
    size_t end = dec ? size_t(dec - text) : n;
    size_t digits = end > start ? end - start : 0;
    if (digits <= 3)
        return int(n);
    // The -1 avoids a separator in front of a full group: 6 digits need one, 7 need two.
    size_t separators = (digits - 1) / 3;
    // Moves the tail and the digits right, inserting a separator before
    // each group of three from the right.
    memmove(text + end + separators, text + end, n - end + 1);
    size_t to = end + separators, from = end, count = 0;
    while (from > start) {
        text[--to] = text[--from];
        // The test against start leaves out a separator before the first digit. "1234567" is
        // filled from the right to "1,234,567".
        if (++count % 3 == 0 && from > start)
            text[--to] = thousandsSep();
    }
    return int(n + separators);
}

// Returns the character that stopped the reading, or 0 if the whole text was used: "1,234 ms"
// stores 1234 and returns 'm'. The value is stored in either case.
char NumText_ToInt(const char* text, int* value)
{
    long long v = 0;
    char stop = 0;
    bool negative = false;
    if (text) {
        const char* p = text;
        while (blank(*p))
            ++p;
        if (*p == '-') {
            negative = true;
            ++p;
        }
        for (; *p; ++p) {
            if (*p >= '0' && *p <= '9') {
                // Digits beyond the limit are dropped, so v cannot overflow however long the text
                // is; the excess of the last step is cut off below.
                if (v < 0x7FFFFFFFLL)
                    v = v * 10 + (*p - '0');
            } else if (*p != thousandsSep()) {
                break;
            }
        }
        while (blank(*p))
            ++p;
        stop = *p;
    }
    if (v > 0x7FFFFFFFLL)
        v = 0x7FFFFFFFLL;
    if (value)
        *value = int(negative ? -v : v);
    return stop;
}

// Accepts no sign: "-5" stores 0 and returns '-'.
char NumText_ToUInt(const char* text, unsigned* value)
{
    unsigned long long v = 0;
    char stop = 0;
    if (text) {
        const char* p = text;
        while (blank(*p))
            ++p;
        for (; *p; ++p) {
            if (*p >= '0' && *p <= '9') {
                if (v < 0xFFFFFFFFULL)
                    v = v * 10 + unsigned(*p - '0');
            } else if (*p != thousandsSep()) {
                break;
            }
        }
        while (blank(*p))
            ++p;
        stop = *p;
    }
    if (value)
        *value = unsigned(v > 0xFFFFFFFFULL ? 0xFFFFFFFFULL : v);
    return stop;
}

// Trims trailing blanks in the caller's buffer, so text must be writable. Unlike the integer
// readers, it leaves the value at 0 when it meets a foreign character.
char NumText_ToDouble(char* text, double* value)
{
    if (value)
        *value = 0;
    if (!text)
        return 0;
    char* p = text;
    while (blank(*p))
        ++p;
    size_t n = strlen(p);
    while (n > 0 && blank(p[n - 1]))
        p[--n] = 0;
    if (n == 0)
        return 0;
    const char dec = decimalSep(), th = thousandsSep();
    // Only the last decimal separator starts the fraction; earlier ones are skipped, so "1.234.5"
    // reads as 1234.5 with a point.
    const char* lastDec = strrchr(p, dec);
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
    }
    double whole = 0, fraction = 0, scale = 1;
    bool inFraction = false;
    for (; *p; ++p) {
        char c = *p;
        if (c >= '0' && c <= '9') {
            if (inFraction) {
                scale /= 10;
                fraction += (c - '0') * scale;
            } else {
                whole = whole * 10 + (c - '0');
            }
        } else if (c == dec && p == lastDec) {
            inFraction = true;
        } else if (c == th || c == dec || blank(c)) {
            continue;
        } else {
            return c;
        }
    }
    double v = whole + fraction;
    // Nudges the result away from zero, so that a sum of decimal fractions landing just below its
    // true value does not lose a step when a caller truncates it.
    v = negative ? -v - 5e-12 : v + 5e-12;
    if (value)
        *value = v;
    return 0;
}

void NumText_MapSeparators(char* out, size_t size, const char* text, char decimal, char thousands)
{
    if (!out || size == 0)
        return;
    size_t i = 0;
    for (; text && text[i] && i + 1 < size; ++i) {
        char c = text[i];
        // Both replacements happen in one pass, so swapping point and comma works: "1,234.5" can
        // become "1.234,5". Overlong text is cut to fit and still terminated.
        out[i] = c == decimal ? decimalSep() : (c == thousands ? thousandsSep() : c);
    }
    out[i] = 0;
}

}  // namespace corv
