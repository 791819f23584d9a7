// uifonts.cpp - the kernel's UI fonts by number and their text extents.
//
// Twelve kernel fonts, made on first request from the kernel's settings
// (face and size) and cached until the kernel unloads; the turned fonts are
// copies of their upright ones at 90 degrees.  The stock fonts are handed
// out as they are.
#include <string.h>
#include "talunk.h"
#include "internationals.h"
#include "kernelstate.h"
#include "uiobjects.h"

namespace {

// The enumerator's position indexes baseOf in createKernelFont, so the two must keep the same
// order.
enum class Turn { none, of100, of102, of110, of120 };

// A turned row uses just id, turned and fallback; its other fields stay zero because the
// description is taken from the base font.
struct FontDesc {
    int id;
    Turn turned;       // a turned copy of another font, else none
    int faceSetting;
    const char* face;  // default face (font 110 chooses by its height)
    int sizeSetting;
    int points;        // default size
    int pointsJapanese;
    int weight;
    BYTE pitch;
    BYTE outPrecision;
    int fallback;      // stock object when creation fails
};

// Rows that share setting numbers change together: 100 and 104 take face and size from 1010 and
// 1000 and differ in weight alone. The row index is also the slot index in FontCache.
const FontDesc kFonts[] = {
    {100, Turn::none, 1010, "Helv", 1000, 8, 9, FW_DONTCARE, VARIABLE_PITCH, OUT_DEFAULT_PRECIS, ANSI_VAR_FONT},
    {101, Turn::of100, 0, nullptr, 0, 0, 0, 0, 0, 0, ANSI_VAR_FONT},
    {102, Turn::none, 1011, "Courier New", 1001, 9, 10, FW_DONTCARE, FIXED_PITCH, OUT_DEFAULT_PRECIS, ANSI_FIXED_FONT},
    {103, Turn::of102, 0, nullptr, 0, 0, 0, 0, 0, 0, ANSI_FIXED_FONT},
    {104, Turn::none, 1010, "Helv", 1000, 8, 9, FW_BOLD, VARIABLE_PITCH, OUT_DEFAULT_PRECIS, ANSI_VAR_FONT},
    {110, Turn::none, 1012, nullptr, 1002, 7, 8, FW_DONTCARE, VARIABLE_PITCH, OUT_TT_PRECIS, ANSI_VAR_FONT},
    {111, Turn::of110, 0, nullptr, 0, 0, 0, 0, 0, 0, ANSI_VAR_FONT},
    {112, Turn::none, 1012, nullptr, 1002, 7, 8, FW_BOLD, VARIABLE_PITCH, OUT_TT_PRECIS, ANSI_VAR_FONT},
    {120, Turn::none, 1013, "Courier New", 1003, 8, 9, FW_DONTCARE, FIXED_PITCH, OUT_TT_PRECIS, ANSI_FIXED_FONT},
    {121, Turn::of120, 0, nullptr, 0, 0, 0, 0, 0, 0, ANSI_FIXED_FONT},
    {130, Turn::none, 1014, "Arial", 1004, 12, 12, FW_MEDIUM, VARIABLE_PITCH, OUT_DEFAULT_PRECIS, ANSI_VAR_FONT},
    {134, Turn::none, 1014, "Arial", 1004, 12, 12, FW_BOLD, VARIABLE_PITCH, OUT_DEFAULT_PRECIS, ANSI_VAR_FONT},
};
constexpr int kFontCount = sizeof(kFonts) / sizeof(kFonts[0]);

// "Standard Gothic" in Shift-JIS, the face of every font on Japanese systems.
const char kJapaneseFace[] = "\x95\x57\x8F\x80\x83\x53\x83\x56\x83\x62\x83\x4E";

// The known flags are kept apart from the sizes, so forgetting a size means clearing its flag.
// Stock sizes are indexed by the stock number itself, 0 to 17.
struct FontCache {
    HFONT fonts[kFontCount];
    SIZE stockSizes[18];
    bool stockSizeKnown[18];
    SIZE fontSizes[kFontCount];
    bool fontSizeKnown[kFontCount];
};

FontCache g_fonts;
bool g_japaneseLocaleSeen = false;

using talunk::ScreenDC;

BOOL CALLBACK noteJapaneseLocale(LPSTR text)
{
    // Locale ids arrive as hexadecimal text, such as 00000411. Returning FALSE ends the
    // enumeration once the match is found.
    if (strtoul(text, nullptr, 16) == 0x0411) {
        g_japaneseLocaleSeen = true;
        return FALSE;
    }
    return TRUE;
}

int fontIndex(int id)
{
    for (int i = 0; i < kFontCount; ++i) {
        if (kFonts[i].id == id)
            return i;
    }
    return -1;
}

HFONT stockFont(int object)
{
    return (HFONT)GetStockObject(object);
}

// Makes the LOGFONT of one of the fonts that are not turned copies.
void describeFont(const FontDesc& font, LOGFONTA* lf)
{
    const bool japanese = talunk::japaneseUI();
    int points = YqGetMetricEx(YQ_KERNEL_METRICS, font.sizeSetting, 1, 48,
                               japanese ? font.pointsJapanese : font.points);
    // Used when no screen DC can be had, so the height below is still computed.
    int dpi = 96;
    {
        ScreenDC screen;
        if (screen.get())
            dpi = GetDeviceCaps(screen.get(), LOGPIXELSY);
    }
    memset(lf, 0, sizeof(*lf));
    // Negative asks GDI for character height rather than cell height. At 96 dpi 8 points give
    // 10.67, which MulDiv rounds to 11, so lfHeight is -11.
    lf->lfHeight = -MulDiv(points, dpi, 72);
    lf->lfWeight = font.weight;
    lf->lfCharSet = japanese ? SHIFTJIS_CHARSET : ANSI_CHARSET;
    lf->lfOutPrecision = font.outPrecision;
    lf->lfClipPrecision = CLIP_DEFAULT_PRECIS;
    lf->lfQuality = PROOF_QUALITY;
    lf->lfPitchAndFamily = (BYTE)(font.pitch | FF_SWISS);
    // The face setting is not read in this case; the size setting above still counts.
    if (japanese) {
        strcpy(lf->lfFaceName, kJapaneseFace);
        return;
    }
    // Fonts 110 and 112 have no default face. At 96 dpi 7 points are 9 pixels and get "Small
    // Fonts"; 8 points are 11 pixels and get "Helv".
    const char* fallbackFace = font.face ? font.face : (-lf->lfHeight > 9 ? "Helv" : "Small Fonts");
    char face[128];
    YqGetMetricStringEx(YQ_KERNEL_METRICS, font.faceSetting, face, sizeof(face), fallbackFace, FALSE);
    // Cuts a longer face name to LF_FACESIZE, terminator included, so the LOGFONT field cannot
    // overflow.
    lstrcpynA(lf->lfFaceName, face, LF_FACESIZE);
}

// A turned font asks YqGetUIFont for its base, which may call back here once; the recursion stops
// there because each base row is Turn::none.
HFONT createKernelFont(int index)
{
    const FontDesc& font = kFonts[index];
    LOGFONTA lf;
    if (font.turned == Turn::none) {
        describeFont(font, &lf);
    } else {
        // Entry 0 stands for Turn::none and is not read on this branch.
        static const int baseOf[] = {0, 100, 102, 110, 120};
        HFONT base = YqGetUIFont(baseOf[(int)font.turned]);
        // If the base could not be made, YqGetUIFont has returned its stock fallback, and that
        // font's description is copied instead.
        if (!GetObjectA(base, sizeof(lf), &lf))
            return nullptr;
        // The unit is a tenth of a degree.
        lf.lfOrientation = 900;
    }
    return CreateFontIndirectA(&lf);
}

}  // namespace

namespace talunk {

bool japaneseUI()
{
    if (GetSystemDefaultLangID() == 0x0411)
        return true;
    const tYQINTERNATIONALS& intl = internationals();
    if (_stricmp(intl.languageCode, "JPN") != 0)
        return false;
    // A found locale is remembered for the life of the process; a miss is not, so the next call
    // enumerates again.
    if (!g_japaneseLocaleSeen)
        EnumSystemLocalesA(noteJapaneseLocale, LCID_INSTALLED);
    return g_japaneseLocaleSeen;
}

void uiFontSizesForget()
{
    memset(g_fonts.stockSizeKnown, 0, sizeof(g_fonts.stockSizeKnown));
    memset(g_fonts.fontSizeKnown, 0, sizeof(g_fonts.fontSizeKnown));
}

void uiFontsDelete()
{
    // Also clears the slots, so a request after this makes the font anew.
    deleteAll(g_fonts.fonts, kFontCount);
}

}  // namespace talunk

YQEXPORT HFONT YQAPI YqGetUIFont(int id)
{
    // Stock numbers must be sorted out before the table lookup, which knows only ids from 100 up
    // and would turn them all into SYSTEM_FONT.
    switch (id) {
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case ANSI_VAR_FONT:
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT:
    case SYSTEM_FIXED_FONT:
    case DEFAULT_GUI_FONT:
        return stockFont(id);
    default:
        break;
    }
    int index = fontIndex(id);
    if (index < 0)
        return stockFont(SYSTEM_FONT);
    if (!g_fonts.fonts[index])
        g_fonts.fonts[index] = createKernelFont(index);
    // The fallback is not put in the slot, so creation is tried again on the next request, and
    // uiFontsDelete does not meet a stock font.
    return g_fonts.fonts[index] ? g_fonts.fonts[index] : stockFont(kFonts[index].fallback);
}

YQEXPORT void YQAPI YqGetTextExtent(HFONT font, LPCSTR text, int length, SIZE* out)
{
    if (!out)
        return;
    // Cleared before the other checks, so each later failure leaves 0 x 0, which YqGetUIFontSize
    // reads as failure.
    out->cx = out->cy = 0;
    if (!text)
        return;
    // Zero or a negative length means the whole string, so a caller cannot ask for the extent of
    // no characters in a non-empty text.
    if (length <= 0)
        length = (int)strlen(text);
    ScreenDC screen;
    if (!screen.get())
        return;
    HGDIOBJ old = SelectObject(screen.get(), font);
    GetTextExtentPoint32A(screen.get(), text, length, out);
    // The caller's font must be out of the DC before the DC is released and before the caller may
    // delete the font.
    SelectObject(screen.get(), old);
}

YQEXPORT void YQAPI YqGetFontSize(HFONT font, SIZE* out)
{
    YqGetTextExtent(font, "0", 1, out);
}

// The result points into the cache and must not be freed. Its contents can change when the size is
// measured again after uiFontSizesForget.
YQEXPORT const SIZE* YQAPI YqGetUIFontSize(int id)
{
    SIZE* slot;
    bool* known;
    // Numbers here that are not fonts are accepted too: id 5 measures the system font, because
    // YqGetUIFont falls back to it.
    if (id >= 0 && id <= 17) {
        slot = &g_fonts.stockSizes[id];
        known = &g_fonts.stockSizeKnown[id];
    } else {
        int index = fontIndex(id);
        if (index < 0)
            return nullptr;
        slot = &g_fonts.fontSizes[index];
        known = &g_fonts.fontSizeKnown[index];
    }
    if (!*known) {
        HFONT font = YqGetUIFont(id);
        if (!font)
            return nullptr;
        YqGetFontSize(font, slot);
        // A zero size is not marked known, so the measurement is repeated on the next call.
        if (slot->cx == 0 && slot->cy == 0)
            return nullptr;
        *known = true;
    }
    return slot;
}
