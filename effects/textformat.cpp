// textformat.cpp - the library's number and decibel text helpers, the
// symbol font and the position-text entry.
#include <yqcorv1.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "textformat.h"

namespace corv {

// The sign is only noted during the scan and written at the end, so its place does not matter:
// "(1,234.5)" gives "-1234.5" and "5-" gives "-5", while "1e-3" keeps its exponent. Input beyond
// 127 kept characters is cut.
void YqNormalizeNumberText(const char* text, char* out, size_t size)
{
    if (!out || size == 0)
        return;
    bool negative = false;
    size_t n = 0;
    char body[128];
    for (const char* p = text ? text : ""; *p && n + 1 < sizeof body; ++p) {
        char c = *p;
        if (c == '(') {
            negative = true;
        } else if (c == ')' || c == ',') {
        } else if (c == '-') {
            // A sign right after an exponent mark belongs to the exponent.
            if (n > 0 && (body[n - 1] == 'e' || body[n - 1] == 'E'))
                body[n++] = c;
            else
                negative = true;
        } else {
            body[n++] = c;
        }
    }
    body[n] = 0;
    snprintf(out, size, "%s%s", negative ? "-" : "", body);
}

// A floor of 0 means no floor. Null text parses as 0, and a NaN fails the comparison and so
// becomes the floor.
double YqParseDbDouble(const char* text, double floor)
{
    if (text && _strnicmp(text, "-Inf", 4) == 0)
        return floor;
    double v = YqTextToDoubleToken(text, nullptr);
    return (floor == 0.0 || v >= floor) ? v : floor;
}

namespace {

// Nine decimals keep the power of ten at 10^9, far inside a long long.
int limitDecimals(int decimals) { return decimals > 9 ? 9 : decimals; }

long long pow10i(int decimals)
{
    long long d = 1;
    for (int i = 0; i < decimals; ++i)
        d *= 10;
    return d;
}

// The text of value / 10^decimals with exactly decimals digits.
void fixedText(char* out, size_t size, long long value, int decimals)
{
    long long d = pow10i(decimals);
    long long whole = value / d;
    long long frac = value < 0 ? -(value % d) : value % d;
    // A whole part of 0 cannot carry the sign, so it is added by hand: -5 with one decimal is
    // "-0.5". For -1234 with two, the whole part -12 brings its own.
    snprintf(out, size, "%s%lld.%0*lld", (whole == 0 && value < 0) ? "-" : "", whole, decimals, frac);
}

// Halves move away from zero: 2.5 gives 3 and -2.5 gives -3. Converting a NaN or an out-of-range
// double to an integer is undefined, so NaN becomes 0 and huge values are clamped first.
long long roundHalfAway(double v)
{
    double r = v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5);
    if (!(r == r))
        return 0;
    if (r > 9.2e18)
        return 9200000000000000000LL;
    if (r < -9.2e18)
        return -9200000000000000000LL;
    return (long long)r;
}

}  // namespace

}  // namespace corv

using namespace corv;

// Parses one whitespace-delimited token and sets end just past it, so calls can be chained. Only
// the first 63 characters are converted, but end still skips the whole token. Trailing letters
// stop the conversion: "3.5dB" gives 3.5.
extern "C" double WINAPI YqTextToDoubleToken(const char* text, const char** end)
{
    const char* p = text ? text : "";
    // isspace needs an unsigned char value, and CharNextA steps over a double-byte character as a
    // whole.
    while (*p && isspace(static_cast<unsigned char>(*p)))
        p = CharNextA(p);
    const char* start = p;
    while (*p && !isspace(static_cast<unsigned char>(*p)))
        p = CharNextA(p);
    if (end)
        *end = p;
    char token[64];
    size_t len = size_t(p - start);
    if (len > 63)
        len = 63;
    memcpy(token, start, len);
    token[len] = 0;
    char normal[130];
    YqNormalizeNumberText(token, normal, sizeof normal);
    return strtod(normal, nullptr);
}

// The value counts units of the last decimal: -125 with one decimal and the unit gives "-12.5 dB".
// The result lives in a static buffer that the next call overwrites, so copy it to keep it.
extern "C" const char* WINAPI YqGetdBStringFixed(INT32 value, INT32 decimals, INT32 floor, int addUnit)
{
    static char text[64];
    if (floor != 0 && floor >= value) {
        strcpy(text, "-Inf.");
        return text;
    }
    if (decimals <= 0)
        snprintf(text, sizeof text, "%d", value);
    else
        fixedText(text, sizeof text, value, limitDecimals(decimals));
    if (addUnit)
        strcat(text, " dB");
    return text;
}

// Scales, rounds and then formats as an integer: -3.14159 with two decimals becomes -314, then
// "-3.14". Rounding first also turns -0.004 into "0.00" without a sign. The static buffer is
// separate from that of the fixed variant.
extern "C" const char* WINAPI YqGetdBStringDouble(double value, double floor, INT32 decimals, int addUnit)
{
    static char text[64];
    if (floor != 0.0 && value <= floor) {
        strcpy(text, "-Inf.");
        return text;
    }
    if (decimals <= 0) {
        snprintf(text, sizeof text, "%lld", roundHalfAway(value));
    } else {
        int dec = limitDecimals(decimals);
        fixedText(text, sizeof text, roundHalfAway(value * double(pow10i(dec))), dec);
    }
    if (addUnit)
        strcat(text, "dB");
    return text;
}

// The caller owns the returned font and must delete it.
extern "C" HFONT WINAPI GetWingdingsFont(void)
{
    HDC dc = GetDC(nullptr);
    if (!dc)
        return nullptr;
    // A negative height asks for character height without internal leading: 12 points are -16 at
    // 96 dpi.
    int height = -MulDiv(12, GetDeviceCaps(dc, LOGPIXELSY), 72);
    HFONT font = CreateFontA(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, SYMBOL_CHARSET, OUT_TT_PRECIS,
                             CLIP_DEFAULT_PRECIS, PROOF_QUALITY, DEFAULT_PITCH, "Wingdings");
    // CreateFontA succeeds with a substitute when the face is missing, so the name actually
    // selected is read back. The old font must be reselected before DeleteObject, which cannot
    // delete a selected font.
    if (font) {
        HGDIOBJ old = SelectObject(dc, font);
        char face[LF_FACESIZE] = {};
        GetTextFaceA(dc, LF_FACESIZE, face);
        SelectObject(dc, old);
        if (strcmp(face, "Wingdings") != 0) {
            DeleteObject(font);
            font = nullptr;
        }
    }
    ReleaseDC(nullptr, dc);
    return font;
}

extern "C" void WINAPI BuildPositionStringEx(char*, int, LONGLONG, char*, int) {}
