// uiresources.cpp - the kernel's UI objects by number: fonts, cursors,
// icons, the UI colour table with its brushes and pens, pattern brushes,
// RGB/HSL conversion and 16-colour UI bitmaps.
//
// The caches are plain process-wide slots meant for the UI thread.
#include <string.h>
#include "talunk.h"
#include "internationals.h"
#include "kernelstate.h"
#include "uiobjects.h"

namespace {

constexpr int kFirstColor = 100;
constexpr int kLastColor = 153;
constexpr int kColorCount = kLastColor - kFirstColor + 1;
// Turns an id into its setting number: 100 becomes 500 and 153 becomes 553. Loading and storing
// both depend on it.
constexpr int kColorSettingOffset = 400;
constexpr int kSystemColorCount = 25;  // system colours 0-24 have brushes and pens
constexpr int kPatternCount = 15;      // brushes 10001-10015
// This id is the brush made from a bitmap resource; the pattern brushes are counted from it, so
// 10001 is pattern 0.
constexpr int kDitherBrush = 10000;

// Indexed by id minus kFirstColor, with red in the lowest byte: entry 10, 0x000064, is a dark red.
// The top bytes are zero, which marks plain RGB for YqGetUIColorAbsolute.
const COLORREF kDefaultColors[kColorCount] = {
    0x640000, 0xC80000, 0x640000, 0xC80000, 0xFFFFFF, 0x000000, 0xF00000, 0xC0C0C0, 0x008080, 0xFF00FF,
    0x000064, 0x0000C8, 0x000064, 0x0000C8, 0xFFFFFF, 0x000000, 0xF00000, 0xC0C0C0, 0x008080, 0xFF00FF,
    0x004800, 0x00C100, 0x004800, 0x00C100, 0xFFFFFF, 0x000000, 0xF00000, 0xC0C0C0, 0x008080, 0xFF00FF,
    0x0000FF, 0xFFFFFF, 0x808000, 0x008000, 0x008000, 0x808000, 0x0000FF, 0xFF0000, 0x808000, 0xFFFF00,
    0x5C5C5C, 0x0000FF, 0xFF0000, 0xFF8000, 0xFFFFFF, 0xC0C0C0, 0x0000FF, 0x00C000, 0xC00000, 0x008000,
    0x008080, 0x800000, 0x00DCDC, 0xFF6121,
};

// Rows of the pattern brushes 10001-10015, top to bottom, leftmost pixel in
// the most significant bit.
const BYTE kPatterns[kPatternCount][8] = {
    {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55},
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00},
    {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00},
    {0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0x00},
    {0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},
    {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00},
    {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA},
    {0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC},
    {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE},
    {0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88},
    {0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0},
    {0xCC, 0xCC, 0x33, 0x33, 0xCC, 0xCC, 0x33, 0x33},
    {0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F},
};

// ---- kernel fonts ---------------------------------------------------------------

enum class Turn { none, of100, of102, of110, of120 };

// For a turned row just id, turned and fallback matter; createKernelFont copies everything else
// from the base font.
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

// The row index doubles as the index into fonts, fontSizes and fontSizeKnown. Pairs such as 110
// and 112 read the same settings, so one stored face or size affects both.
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

// ---- cursors and icons ---------------------------------------------------------

struct CursorSpec {
    // The number callers use, which need not equal the resource number: id 150 loads resource 116.
    int id;
    int resource;
};

const CursorSpec kKernelCursors[] = {
    {101, 101}, {103, 103}, {105, 105}, {106, 106}, {107, 107}, {108, 108}, {109, 109}, {110, 110},
    {111, 111}, {112, 112}, {113, 113}, {114, 114}, {115, 115}, {116, 170}, {117, 171}, {118, 172},
    {119, 173}, {150, 116}, {151, 117}, {152, 118}, {153, 159}, {154, 160}, {175, 119}, {176, 120},
    {177, 121}, {178, 122}, {179, 308}, {180, 309}, {200, 123}, {201, 124}, {202, 125}, {203, 127},
    {204, 126}, {205, 128}, {206, 129}, {207, 130}, {208, 131}, {209, 132}, {210, 133}, {211, 134},
    {212, 135}, {213, 136}, {214, 137}, {215, 138}, {216, 139}, {217, 140}, {218, 141}, {219, 142},
    {220, 143}, {221, 144}, {222, 145}, {223, 146}, {224, 147}, {225, 148}, {230, 310}, {231, 311},
    {232, 375}, {233, 404}, {234, 376},
};
constexpr int kKernelCursorCount = sizeof(kKernelCursors) / sizeof(kKernelCursors[0]);

// No second number is needed here, because the id is itself the resource number given to
// LoadCursorA.
const int kSystemCursors[] = {32512, 32513, 32514, 32515, 32516, 32640, 32641,
                              32642, 32643, 32644, 32645, 32648, 32650, 32651};
constexpr int kSystemCursorCount = sizeof(kSystemCursors) / sizeof(kSystemCursors[0]);

constexpr int kKernelIcons[2] = {153, 154};  // ids 100 and 101
constexpr int kFirstSystemIcon = 32512;
constexpr int kSystemIconCount = 6;

// ---- the caches ----------------------------------------------------------------

struct UiCache {
    // Raw values as stored, with the kind in the top byte. They are resolved on each read, so a
    // system colour is looked up at that time.
    DWORD colors[kColorCount];
    HFONT fonts[kFontCount];
    // Slot i belongs to row i of kKernelCursors. These are destroyed at shutdown, unlike
    // systemCursors, which hold shared handles.
    HCURSOR kernelCursors[kKernelCursorCount];
    HCURSOR systemCursors[kSystemCursorCount];
    HICON kernelIcons[2];
    HICON systemIcons[kSystemIconCount];
    HBRUSH systemBrushes[kSystemColorCount];
    HBRUSH colorBrushes[kColorCount];
    HBRUSH ditherBrush;
    // Kept apart from the brush, so a failed brush creation does not cost another bitmap load.
    HBITMAP ditherBitmap;
    HBRUSH patternBrushes[kPatternCount];
    // The second index is the pen style: 0 solid, 1 dotted.
    HPEN systemPens[kSystemColorCount][2];
    HPEN colorPens[kColorCount][2];
    // Indexed by stock object number, 0 to 17, where DEFAULT_GUI_FONT is the last.
    SIZE stockSizes[18];
    bool stockSizeKnown[18];
    SIZE fontSizes[kFontCount];
    bool fontSizeKnown[kFontCount];
    // False until uiColorsOn has run once. uiColorsOff leaves it set, so the colour table survives
    // the deletion of its brushes and pens.
    bool colorsLoaded;
};

UiCache g_ui;
bool g_japaneseLocaleSeen = false;

HYQLANG kernelLanguage()
{
    return talunk::kernelState().language;
}

// Takes an HGDIOBJ reference, so callers holding an HBRUSH or HBITMAP pass a copy and clear their
// own slot afterwards.
void deleteObject(HGDIOBJ& object)
{
    if (object)
        DeleteObject(object);
    object = nullptr;
}

template <typename T>
void deleteAll(T* objects, int count)
{
    for (int i = 0; i < count; ++i) {
        HGDIOBJ o = objects[i];
        deleteObject(o);
        // deleteObject has cleared just the local copy; without this line the array would keep a
        // deleted handle and later requests would return it.
        objects[i] = nullptr;
    }
}

// A screen DC for the length of a scope.
class ScreenDC {
public:
    // GetDC may return null, so users test get() before drawing or measuring.
    ScreenDC() : dc_(GetDC(nullptr)) {}
    ~ScreenDC()
    {
        if (dc_)
            ReleaseDC(nullptr, dc_);
    }
    // A copy would release the same DC a second time.
    ScreenDC(const ScreenDC&) = delete;
    ScreenDC& operator=(const ScreenDC&) = delete;
    HDC get() const { return dc_; }
private:
    HDC dc_;
};

int screenBitsPerPixel()
{
    ScreenDC screen;
    if (!screen.get())
        return 0;
    // A bitmap compatible with the screen takes the screen's own format, so its planes times bits
    // per pixel give the depth, 32 on a true-colour display.
    HBITMAP probe = CreateCompatibleBitmap(screen.get(), 1, 1);
    if (!probe)
        return 0;
    BITMAP bm = {};
    GetObjectA(probe, sizeof(bm), &bm);
    DeleteObject(probe);
    return bm.bmPlanes * bm.bmBitsPixel;
}

BOOL CALLBACK noteJapaneseLocale(LPSTR text)
{
    // The text is a hexadecimal locale id, hence base 16. The callback's FALSE stops the
    // enumeration, and the flag carries the result to japaneseUI.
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
    // 1 and 48 are passed as the limits of the point size, with the default depending on the
    // language.
    int points = YqGetMetricEx(YQ_KERNEL_METRICS, font.sizeSetting, 1, 48,
                               japanese ? font.pointsJapanese : font.points);
    int dpi = 96;
    {
        ScreenDC screen;
        if (screen.get())
            dpi = GetDeviceCaps(screen.get(), LOGPIXELSY);
    }
    // Leaves width, escapement, orientation, italic, underline and strike-out at zero before the
    // fields that matter are set.
    memset(lf, 0, sizeof(*lf));
    // The minus sign selects character height without internal leading. 9 points at 96 dpi make
    // exactly 12, so lfHeight is -12.
    lf->lfHeight = -MulDiv(points, dpi, 72);
    lf->lfWeight = font.weight;
    lf->lfCharSet = japanese ? SHIFTJIS_CHARSET : ANSI_CHARSET;
    lf->lfOutPrecision = font.outPrecision;
    lf->lfClipPrecision = CLIP_DEFAULT_PRECIS;
    lf->lfQuality = PROOF_QUALITY;
    lf->lfPitchAndFamily = (BYTE)(font.pitch | FF_SWISS);
    if (japanese) {
        strcpy(lf->lfFaceName, kJapaneseFace);
        return;
    }
    // Small text gets a face drawn for it: up to 9 pixels "Small Fonts", above that "Helv". A
    // stored face setting overrides either choice.
    const char* fallbackFace = font.face ? font.face : (-lf->lfHeight > 9 ? "Helv" : "Small Fonts");
    char face[128];
    YqGetMetricStringEx(YQ_KERNEL_METRICS, font.faceSetting, face, sizeof(face), fallbackFace, FALSE);
    lstrcpynA(lf->lfFaceName, face, LF_FACESIZE);
}

HFONT createKernelFont(int index)
{
    const FontDesc& font = kFonts[index];
    LOGFONTA lf;
    if (font.turned == Turn::none) {
        describeFont(font, &lf);
    } else {
        static const int baseOf[] = {0, 100, 102, 110, 120};
        // Going through YqGetUIFont caches the base as well and ensures a usable handle even if
        // the base could not be created.
        HFONT base = YqGetUIFont(baseOf[(int)font.turned]);
        // Zero means no description was copied, so lf is still uninitialised and must not be used.
        if (!GetObjectA(base, sizeof(lf), &lf))
            return nullptr;
        lf.lfOrientation = 900;
    }
    return CreateFontIndirectA(&lf);
}

int cursorIndex(const int* ids, int count, int id)
{
    for (int i = 0; i < count; ++i) {
        if (ids[i] == id)
            return i;
    }
    return -1;
}

HBRUSH blackBrush()
{
    return (HBRUSH)GetStockObject(BLACK_BRUSH);
}

HPEN blackPen()
{
    return (HPEN)GetStockObject(BLACK_PEN);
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
    // Enumeration runs again on each call until a match is found; after that the flag answers at
    // once.
    if (!g_japaneseLocaleSeen)
        EnumSystemLocalesA(noteJapaneseLocale, LCID_INSTALLED);
    return g_japaneseLocaleSeen;
}

void uiColorsOn()
{
    for (int i = 0; i < kColorCount; ++i) {
        // -1 marks a setting that holds no colour. Stored values with the top bit clear, among
        // them all plain RGB colours, pass through unchanged.
        LONG v = YqGetMetricEx(YQ_KERNEL_METRICS, kFirstColor + i + kColorSettingOffset, -1, 0x7FFFFFFF, -1);
        g_ui.colors[i] = v == -1 ? kDefaultColors[i] : (DWORD)v;
    }
    g_ui.colorsLoaded = true;
}

// Deletes what depends on colours and clears the measured sizes, but leaves fonts, cursors and the
// colour table. Handles callers got earlier from YqGetUIBrush or YqGetUIPenWithStyle are dead
// after this, apart from the stock black ones.
void uiColorsOff()
{
    deleteAll(g_ui.systemBrushes, kSystemColorCount);
    deleteAll(g_ui.colorBrushes, kColorCount);
    HGDIOBJ o = g_ui.ditherBrush;
    deleteObject(o);
    g_ui.ditherBrush = nullptr;
    o = g_ui.ditherBitmap;
    deleteObject(o);
    g_ui.ditherBitmap = nullptr;
    deleteAll(g_ui.patternBrushes, kPatternCount);
    // The two-dimensional array is walked as one run of 50 slots, solid and dotted pens
    // alternating.
    deleteAll(&g_ui.systemPens[0][0], kSystemColorCount * 2);
    deleteAll(&g_ui.colorPens[0][0], kColorCount * 2);
    memset(g_ui.stockSizeKnown, 0, sizeof(g_ui.stockSizeKnown));
    memset(g_ui.fontSizeKnown, 0, sizeof(g_ui.fontSizeKnown));
}

void uiSystemColorsChanged()
{
    // Old objects go first: a brush left in its slot would be returned with the old colour, since
    // the slots are filled only when empty.
    uiColorsOff();
    uiColorsOn();
}

void uiObjectsShutdown()
{
    uiColorsOff();
    // Replaces the current cursor, which may be one of those destroyed in the next loop.
    SetCursor(LoadCursorA(nullptr, (LPCSTR)IDC_ARROW));
    for (HCURSOR& c : g_ui.kernelCursors) {
        if (c)
            DestroyCursor(c);
        c = nullptr;
    }
    // These icons were loaded without LR_SHARED, so they are owned here. The system icons are
    // shared and are left alone.
    for (HICON& i : g_ui.kernelIcons) {
        if (i)
            DestroyIcon(i);
        i = nullptr;
    }
    deleteAll(g_ui.fonts, kFontCount);
}

}  // namespace talunk

// ---- fonts ------------------------------------------------------------------------

YQEXPORT HFONT YQAPI YqGetUIFont(int id)
{
    // Stock fonts bypass the cache; GDI owns them and they need no deletion.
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
    if (!g_ui.fonts[index])
        g_ui.fonts[index] = createKernelFont(index);
    // Fonts returned from a slot belong to the cache and must not be deleted by the caller. A
    // stock fallback is not stored, so the next request tries creation again.
    return g_ui.fonts[index] ? g_ui.fonts[index] : stockFont(kFonts[index].fallback);
}

YQEXPORT void YQAPI YqGetTextExtent(HFONT font, LPCSTR text, int length, SIZE* out)
{
    if (!out)
        return;
    // Done before anything can fail, so the caller can tell failure by a 0 x 0 result.
    out->cx = out->cy = 0;
    if (!text)
        return;
    // 0 and negative lengths both mean up to the terminator; a positive length need not reach it.
    if (length <= 0)
        length = (int)strlen(text);
    ScreenDC screen;
    if (!screen.get())
        return;
    HGDIOBJ old = SelectObject(screen.get(), font);
    GetTextExtentPoint32A(screen.get(), text, length, out);
    // Puts the former font back while the DC is still held; ScreenDC releases it when the function
    // returns.
    SelectObject(screen.get(), old);
}

YQEXPORT void YQAPI YqGetFontSize(HFONT font, SIZE* out)
{
    // The digit zero stands for the whole font: its advance width and the line height are the
    // font's size.
    YqGetTextExtent(font, "0", 1, out);
}

YQEXPORT const SIZE* YQAPI YqGetUIFontSize(int id)
{
    SIZE* slot;
    bool* known;
    // The range covers non-font stock numbers too. For those YqGetUIFont returns the system font,
    // whose size lands in their slot.
    if (id >= 0 && id <= 17) {
        slot = &g_ui.stockSizes[id];
        known = &g_ui.stockSizeKnown[id];
    } else {
        int index = fontIndex(id);
        if (index < 0)
            return nullptr;
        slot = &g_ui.fontSizes[index];
        known = &g_ui.fontSizeKnown[index];
    }
    if (!*known) {
        HFONT font = YqGetUIFont(id);
        if (!font)
            return nullptr;
        YqGetFontSize(font, slot);
        // Leaves the flag unset after a failed measurement, so 0 x 0 is not cached as a real size.
        if (slot->cx == 0 && slot->cy == 0)
            return nullptr;
        *known = true;
    }
    return slot;
}

// ---- cursors and icons --------------------------------------------------------------

YQEXPORT HCURSOR YQAPI YqGetUICursor(int id)
{
    for (int i = 0; i < kKernelCursorCount; ++i) {
        if (kKernelCursors[i].id != id)
            continue;
        if (!g_ui.kernelCursors[i])
            g_ui.kernelCursors[i] = YqLoadCursor(kernelLanguage(), MAKEINTRESOURCEA(kKernelCursors[i].resource));
        if (g_ui.kernelCursors[i])
            return g_ui.kernelCursors[i];
        // Ids are unique in the table, so searching on is pointless. After a failed load the
        // request ends at the arrow below.
        break;
    }
    int s = cursorIndex(kSystemCursors, kSystemCursorCount, id);
    if (s >= 0) {
        // Shared system handles are kept to spare the repeated lookup, not because they need
        // releasing.
        if (!g_ui.systemCursors[s])
            g_ui.systemCursors[s] = LoadCursorA(nullptr, MAKEINTRESOURCEA(id));
        if (g_ui.systemCursors[s])
            return g_ui.systemCursors[s];
    }
    return LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
}

YQEXPORT HICON YQAPI YqGetUIIcon(int id)
{
    if (id == 100 || id == 101) {
        // Bound by reference so that loading writes to the cache; the subtraction serves both this
        // array and kKernelIcons.
        HICON& slot = g_ui.kernelIcons[id - 100];
        if (!slot) {
            // At the picture's own size: 32 x 32 for 100, 16 x 16 for 101.
            HYQLANG lang = kernelLanguage();
            LPCSTR name = MAKEINTRESOURCEA(kKernelIcons[id - 100]);
            slot = lang ? (HICON)YqLoadImage(lang, name, IMAGE_ICON, 0, 0, 0)
                        : (HICON)LoadImageA(talunk::kernelState().instance, name, IMAGE_ICON, 0, 0, 0);
        }
        if (slot)
            return slot;
    } else if (id >= kFirstSystemIcon && id < kFirstSystemIcon + kSystemIconCount) {
        HICON& slot = g_ui.systemIcons[id - kFirstSystemIcon];
        if (!slot)
            slot = LoadIconA(nullptr, MAKEINTRESOURCEA(id));
        if (slot)
            return slot;
    }
    // Answers unknown ids as well as failed loads, and leaves the slot empty.
    return LoadIconA(nullptr, (LPCSTR)IDI_APPLICATION);
}

// ---- colours --------------------------------------------------------------------------

YQEXPORT COLORREF YQAPI YqGetUIColorAbsolute(int id)
{
    // The sign picks the source. -130 returns the built-in 0x0000FF, red, even if 130 has been set
    // otherwise, while -5 is simply system colour 5.
    const bool defaults = id < 0;
    int n = defaults ? -id : id;
    if (n < kFirstColor)
        return GetSysColor(n);
    // Not a valid RGB value, so it can be told apart from white, 0x00FFFFFF.
    if (n > kLastColor)
        return 0xFFFFFFFF;
    if (!defaults && !g_ui.colorsLoaded)
        talunk::uiColorsOn();
    DWORD v = defaults ? kDefaultColors[n - kFirstColor] : g_ui.colors[n - kFirstColor];
    // The top byte holds the kind. For the two system kinds the low 24 bits are a system colour
    // index, not RGB; an unlisted kind is returned untouched.
    switch (v & 0xFF000000) {
    case 0x00000000:
        return v;
    case YQUICOLOR_SYSTEM:
        return GetSysColor((int)(v & 0x00FFFFFF));
    case YQUICOLOR_DEEPENED: {
        COLORREF c = GetSysColor((int)(v & 0x00FFFFFF));
        // At 256 colours or fewer the system colour is used as it is. A failed depth probe returns
        // 0 and ends here too.
        if (screenBitsPerPixel() <= 8)
            return c;
        DWORD hsl = YqRGBtoHSL(c);
        DWORD h = hsl & 0xFF, s = (hsl >> 8) & 0xFF, l = (hsl >> 16) & 0xFF;
        // The limits are exclusive: s 20, l 90 or l 150 leave the colour alone. Grey 0x808080
        // converts to l 120 and is darkened to 90, while l 121 is lightened to 150.
        if (s < 20 && l > 90 && l < 150)
            return YqHSLtoRGB(((l > 120 ? 150u : 90u) << 16) | (h << 8) | h);
        return c;
    }
    default:
        return v;
    }
}

YQEXPORT COLORREF YQAPI YqGetUIColor(int id)
{
    COLORREF c = YqGetUIColorAbsolute(id);
    ScreenDC screen;
    if (!screen.get())
        return c;
    // Gives the colour the screen can really show, which matters on palette displays; if the query
    // fails the exact colour is returned.
    COLORREF nearest = GetNearestColor(screen.get(), c);
    return nearest == CLR_INVALID ? c : nearest;
}

YQEXPORT BOOL YQAPI YqSetUIColor(int id, DWORD value)
{
    if (id < kFirstColor || id > kLastColor)
        return 0;
    // Fills the other 53 entries first. Otherwise the flag would stay false and the next read
    // would reload the table over the new value.
    if (!g_ui.colorsLoaded)
        talunk::uiColorsOn();
    g_ui.colors[id - kFirstColor] = value;
    YqSetMetric(YQ_KERNEL_METRICS, id + kColorSettingOffset, value);
    return 1;
}

// ---- brushes and pens ---------------------------------------------------------------

YQEXPORT HBRUSH YQAPI YqGetUIBrush(int id)
{
    // Each branch points slot at its cache entry and fills it if empty. The colour is read only
    // then, so a brush keeps it until uiColorsOff, even if YqSetUIColor changes the table
    // meanwhile.
    HBRUSH* slot = nullptr;
    if (id >= 0 && id < kSystemColorCount) {
        slot = &g_ui.systemBrushes[id];
        if (!*slot)
            *slot = CreateSolidBrush(GetSysColor(id));
    } else if (id >= kFirstColor && id <= kLastColor) {
        slot = &g_ui.colorBrushes[id - kFirstColor];
        if (!*slot)
            *slot = CreateSolidBrush(YqGetUIColor(id));
    } else if (id == kDitherBrush) {
        slot = &g_ui.ditherBrush;
        if (!*slot) {
            if (!g_ui.ditherBitmap) {
                HYQLANG lang = kernelLanguage();
                g_ui.ditherBitmap = lang ? YqLoadBitmap(lang, MAKEINTRESOURCEA(101))
                                         : LoadBitmapA(talunk::kernelState().instance, MAKEINTRESOURCEA(101));
            }
            if (g_ui.ditherBitmap)
                *slot = CreatePatternBrush(g_ui.ditherBitmap);
        }
    } else if (id > kDitherBrush && id <= kDitherBrush + kPatternCount) {
        // Ids count from 1 and slots from 0: 10001 uses slot 0 and 10015 slot 14.
        slot = &g_ui.patternBrushes[id - kDitherBrush - 1];
        if (!*slot) {
            // 16 x 8 pixels, each row the pattern byte twice (word-aligned rows).
            const BYTE* rows = kPatterns[id - kDitherBrush - 1];
            // Eight rows of two bytes. Pattern 10013 has 0xF0 in each row, so its bits are F0 F0
            // throughout.
            BYTE bits[16];
            for (int r = 0; r < 8; ++r)
                bits[2 * r] = bits[2 * r + 1] = rows[r];
            HBITMAP bm = CreateBitmap(16, 8, 1, 1, bits);
            if (bm) {
                *slot = CreatePatternBrush(bm);
                DeleteObject(bm);  // the brush keeps its own copy of the pattern
            }
        }
    }
    // slot is null for an unknown id, and *slot is null when creation failed. Both give the stock
    // black brush; cached brushes are not the caller's to delete.
    return slot && *slot ? *slot : blackBrush();
}

YQEXPORT HPEN YQAPI YqGetUIPenWithStyle(int id, int style)
{
    // Must come first, because style is used as an array index below.
    if (style != 0 && style != 1)
        return blackPen();
    HPEN* slot;
    COLORREF colour;
    if (id >= 0 && id < kSystemColorCount) {
        slot = &g_ui.systemPens[id][style];
        colour = GetSysColor(id);
    } else if (id >= kFirstColor && id <= kLastColor) {
        slot = &g_ui.colorPens[id - kFirstColor][style];
        colour = YqGetUIColor(id);
    } else {
        return blackPen();
    }
    // The colour was worked out above in any case, but it counts only when the slot is empty. An
    // existing pen keeps its first colour until uiColorsOff.
    if (!*slot)
        *slot = CreatePen(style == 0 ? PS_SOLID : PS_DOT, 1, colour);
    return *slot ? *slot : blackPen();
}

// ---- window classes -------------------------------------------------------------------

YQEXPORT ATOM YQAPI YqRegisterClass(const WNDCLASSA* windowClass)
{
    // 0 is also what RegisterClassA returns on failure, so a null pointer looks like any other
    // failed registration.
    return windowClass ? RegisterClassA(windowClass) : 0;
}

YQEXPORT BOOL YQAPI YqUnregisterClass(LPCSTR className, HINSTANCE instance)
{
    if (!className)
        return 0;
    WNDCLASSA wc;
    // Asks whether the class exists for this instance before trying to remove it; the details
    // filled into wc are not used.
    if (!GetClassInfoA(instance, className, &wc))
        return 0;
    return UnregisterClassA(className, instance);
}

// ---- RGB and HSL --------------------------------------------------------------------------

YQEXPORT DWORD YQAPI YqRGBtoHSL(COLORREF colour)
{
    // Packs hue in the low byte, saturation in the next and lightness in the third, each on a
    // scale of 240. Integer arithmetic with half the divisor added rounds to nearest.
    const int r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
    const int mx = r > g ? (r > b ? r : b) : (g > b ? g : b);
    const int mn = r < g ? (r < b ? r : b) : (g < b ? g : b);
    // Half the sum scaled from 256 to 240, rounded. Pure red has mx + mn = 255, so l is 61456 >> 9
    // = 120; white reaches 239.
    const int l = ((mx + mn) * 240 + 256) >> 9;
    // Greys have no hue; 160 is given with saturation 0. This return also keeps d, the divisor
    // below, from being zero.
    if (mx == mn)
        return ((DWORD)l << 16) | 160;
    const int d = mx - mn;
    // The largest spread possible at this lightness. Taking 512 for the light half keeps the
    // divisor above zero and s at 240 or less.
    const int sum = l <= 120 ? mx + mn : 512 - (mx + mn);
    const int s = (d * 240 + sum / 2) / sum;
    // Distance of each channel from the largest, in steps of 40, a sixth of the hue circle. The
    // largest channel gets 0 and the smallest 40.
    const int rd = ((mx - r) * 40 + d / 2) / d;
    const int gd = ((mx - g) * 40 + d / 2) / d;
    const int bd = ((mx - b) * 40 + d / 2) / d;
    int h;
    // Red is centred on 0, green on 80, blue on 160, and the two other distances shift the hue by
    // up to 40. On a tie red wins over green and green over blue.
    if (r == mx)
        h = bd - gd;
    else if (g == mx)
        h = 80 + rd - bd;
    else
        h = 160 + gd - rd;
    // Magenta has r and b at 255: bd is 0 and gd 40, so h is -40 and wraps to 200.
    if (h < 0)
        h += 240;
    if (h > 240)
        h -= 240;
    return ((DWORD)l << 16) | ((DWORD)s << 8) | (DWORD)h;
}

namespace {

// One channel's level at hue h: it rises from m1 to m2 over 0-39, holds m2 to 119, falls until 159
// and stays at m1 for the rest. With m1 0 and m2 240, h 20 gives 4820 / 40 = 120.
int hslStep(int m1, int m2, int h)
{
    // Callers shift the hue by 80 either way, so it may arrive below 0 or above 239.
    while (h < 0)
        h += 240;
    while (h > 239)
        h -= 240;
    if (h < 40)
        return m1 + ((m2 - m1) * h + 20) / 40;
    if (h < 120)
        return m2;
    if (h < 160)
        return m1 + ((m2 - m1) * (160 - h) + 20) / 40;
    return m1;
}

}  // namespace

YQEXPORT COLORREF YQAPI YqHSLtoRGB(DWORD hsl)
{
    const int h = (int)(hsl & 0xFF), s = (int)((hsl >> 8) & 0xFF), l = (int)((hsl >> 16) & 0xFF);
    // Without saturation the hue has no effect. The division cuts off, so l 120 becomes 127 and a
    // grey of 128 does not survive the round trip exactly.
    if (s == 0) {
        const int v = l * 255 / 240;
        return RGB(v, v, v);
    }
    // m2 is the highest channel level and m1 the lowest, placed evenly about l. For l 60 and s
    // 240, m2 is 28920 / 240 = 120 and m1 is 0.
    const int m2 = l <= 120 ? (l * (240 + s) + 120) / 240 : l + s - (l * s + 120) / 240;
    const int m1 = 2 * l - m2;
    // Red, green and blue read the same curve a third of the circle apart. Pure red, h 0, s 240, l
    // 120, has m2 240 and m1 0; red is read at 80, giving 255, and the others give 0.
    const int r = (hslStep(m1, m2, h + 80) * 255 + 120) / 240;
    const int g = (hslStep(m1, m2, h) * 255 + 120) / 240;
    const int b = (hslStep(m1, m2, h - 80) * 255 + 120) / 240;
    return RGB(r, g, b);
}

// ---- UI bitmaps --------------------------------------------------------------------------

namespace {

// Needed because the byte orders differ: COLORREF has red lowest, while RGBQUAD stores blue first.
RGBQUAD quadOf(COLORREF c)
{
    RGBQUAD q;
    q.rgbRed = GetRValue(c);
    q.rgbGreen = GetGValue(c);
    q.rgbBlue = GetBValue(c);
    q.rgbReserved = 0;
    return q;
}

}  // namespace

// Replaces six entries of a 16-colour bitmap's palette and makes a screen bitmap that the caller
// must delete. The parameters are named for their entries but do not run in order: c11 comes
// before c10.
YQEXPORT HBITMAP YQAPI YqLoadUIBitmapEx(HYQLANG lang, int bitmapId, COLORREF c0, COLORREF c7, COLORREF c8,
                                       COLORREF c15, COLORREF c11, COLORREF c10)
{
    if (!lang)
        lang = kernelLanguage();
    HRSRC found = YqFindResource(lang, MAKEINTRESOURCEA(bitmapId), (LPCSTR)RT_BITMAP);
    if (!found)
        return nullptr;
    HGLOBAL res = YqLoadResource(lang, found);
    DWORD size = YqSizeofResource(lang, found);
    const BYTE* data = res ? (const BYTE*)LockResource(res) : nullptr;
    if (!data || size < sizeof(BITMAPINFOHEADER))
        return nullptr;
    BITMAPINFOHEADER header;
    // Copied to a local, so the checks read the header without relying on the alignment of the
    // resource data.
    memcpy(&header, data, sizeof(header));
    // Admits uncompressed 4-bit bitmaps with the 40-byte header, because the palette position and
    // the stride sums below hold for that layout. A negative height is allowed and means rows
    // stored top to bottom.
    if (header.biSize != sizeof(BITMAPINFOHEADER) || header.biBitCount != 4 || header.biPlanes != 1 ||
        header.biWidth <= 0 || header.biHeight == 0 || header.biCompression != BI_RGB || header.biClrUsed > 16)
        return nullptr;
    // The colour table and the pixels must lie inside the resource.
    const DWORD colours = header.biClrUsed ? header.biClrUsed : 16;
    // Widened before negating, since the lowest 32-bit height has no positive counterpart. The
    // sums below stay in 64 bits so that large sizes cannot wrap past the size check.
    const ULONGLONG height = header.biHeight < 0 ? -(LONGLONG)header.biHeight : header.biHeight;
    // Rows are padded to four bytes: 10 pixels take 40 bits, which become 8 bytes.
    const ULONGLONG stride = (((ULONGLONG)header.biWidth * 4 + 31) / 32) * 4;
    const ULONGLONG tableEnd = sizeof(header) + (ULONGLONG)colours * sizeof(RGBQUAD);
    // With 16 colours tableEnd is 40 + 64 = 104. A shorter palette is refused, because entry 15 is
    // written below and would land in the pixels.
    if (tableEnd + stride * height > size || colours < 16)
        return nullptr;
    // The palette is changed in a copy; resource memory is shared and normally read-only.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!block)
        return nullptr;
    BYTE* copy = (BYTE*)GlobalLock(block);
    if (!copy) {
        GlobalFree(block);
        return nullptr;
    }
    memcpy(copy, data, size);
    BITMAPINFO* info = (BITMAPINFO*)copy;
    info->bmiColors[0] = quadOf(c0);
    info->bmiColors[7] = quadOf(c7);
    info->bmiColors[8] = quadOf(c8);
    info->bmiColors[15] = quadOf(c15);
    info->bmiColors[11] = quadOf(c11);
    info->bmiColors[10] = quadOf(c10);
    HBITMAP bitmap = nullptr;
    {
        ScreenDC screen;
        // Without a DC the bitmap stays null, and the block is still unlocked and freed below.
        if (screen.get())
            bitmap = CreateDIBitmap(screen.get(), &info->bmiHeader, CBM_INIT, copy + tableEnd, info,
                                    DIB_RGB_COLORS);
    }
    GlobalUnlock(block);
    GlobalFree(block);
    return bitmap;
}

// Recolours the pixels that match the top-left one, working in place through dc. The bitmap to
// change must already be selected there; the BITMAP argument supplies just its size and depth.
YQEXPORT BOOL YQAPI YqBitmapColorTranslate(HDC dc, const BITMAP* bitmap, COLORREF colour)
{
    if (!dc || !bitmap)
        return 0;
    // A monochrome bitmap is left unchanged and reported as success.
    if (bitmap->bmPlanes == 1 && bitmap->bmBitsPixel == 1)
        return 1;
    const COLORREF key = GetPixel(dc, 0, 0);
    if (key == colour)
        return 1;
    const int w = bitmap->bmWidth, h = bitmap->bmHeight;
    // A mask of one bit per pixel, marking where the key colour stands.
    HBITMAP mask = CreateBitmap(w, h, 1, 1, nullptr);
    if (!mask)
        return 0;
    HDC maskDC = CreateCompatibleDC(dc);
    if (!maskDC) {
        DeleteObject(mask);
        return 0;
    }
    HGDIOBJ oldMask = SelectObject(maskDC, mask);
    // Copying colour to monochrome: pixels of the background colour become 1.
    COLORREF oldBack = SetBkColor(dc, key);
    BitBlt(maskDC, 0, 0, w, h, dc, 0, 0, SRCCOPY);
    // Going from monochrome to colour, 1 bits take the background colour and 0 bits the text
    // colour. White and black turn them into all ones and all zeros, which the raster operation
    // needs to choose cleanly.
    SetBkColor(dc, RGB(255, 255, 255));
    COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
    HBRUSH brush = CreateSolidBrush(colour);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    // Brush where the mask is 1, destination elsewhere.
    BitBlt(dc, 0, 0, w, h, maskDC, 0, 0, 0xE20746);
    // The brush has to leave the DC before it is deleted, and likewise the mask must leave maskDC
    // below.
    SelectObject(dc, oldBrush);
    DeleteObject(brush);
    // Restores the value saved before the first SetBkColor, so the caller's DC keeps its own
    // colours.
    SetBkColor(dc, oldBack);
    SetTextColor(dc, oldText);
    SelectObject(maskDC, oldMask);
    DeleteDC(maskDC);
    DeleteObject(mask);
    return 1;
}
