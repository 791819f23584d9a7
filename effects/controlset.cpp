// controlset.cpp - start and stop of the control set, metrics, colour
// scheme and the drawing-object caches.
#include "controlset.h"

#include <classfactory.h>
#include <common/lock.h>
#include <cstdio>
#include <cstring>

namespace corv {

namespace {

const char kIni[] = "wavrel32.ini";
const char kMetrics[] = "Metrics";

// Indexed by ControlClass, so the order here must match that enum. The prefix replaces %s: "Abc"
// with index 0 gives "Abc_Trackbar_Class".
const char* const kClassFormats[kControlClassCount] = {
    "%s_Trackbar_Class", "%s_Envelope_Class", "%s_Fader_Class", "%s_Spinner_Class",
    "%s_Static_Class",   "%s_Meter_Class",    "%s_Logo_Class",
};

struct NamedMetric {
    const char* key;
    int defaultValue;
};
// The position in this table is the metric's id, so entries may not be reordered: id 12 reads
// "MeterPeakHoldMillisec" and falls back to 700. The bound 14 is repeated as a literal in
// metricKey and in the metric getters, which must change with the table.
const NamedMetric kNamedMetrics[14] = {
    {"FaderSlowBeginSize", 6},     {"FaderSlowReleaseSize", 8},     {"FaderSlowBeginTime", 30},
    {"FaderSlowReleaseTime", 10},  {"TrackbarSlowBeginSize", 6},    {"TrackbarSlowReleaseSize", 8},
    {"TrackbarSlowBeginTime", 30}, {"TrackbarSlowReleaseTime", 10}, {"SpinnerSlowBeginSize", 6},
    {"SpinnerSlowReleaseSize", 8}, {"SpinnerSlowBeginTime", 30},    {"SpinnerSlowReleaseTime", 10},
    {"MeterPeakHoldMillisec", 700}, {"PlayMeterMaxRefresh", 50},
};

constexpr int kSchemeFirst = 100;
constexpr int kSchemeCount = 42;
// Entry i belongs to colour id 100 + i, which makes 100 to 141 the valid ids: entry 30, id 130, is
// RGB(255, 0, 0). A plain RGB value has a zero top byte, which resolveEntry passes through
// unchanged.
const COLORREF kDefaultScheme[kSchemeCount] = {
    RGB(0, 0, 100),     RGB(0, 0, 200),   RGB(0, 0, 100),     RGB(0, 0, 200),   RGB(255, 255, 255),
    RGB(0, 0, 0),       RGB(0, 0, 240),   RGB(192, 192, 192), RGB(128, 128, 0), RGB(255, 0, 255),
    RGB(100, 0, 0),     RGB(200, 0, 0),   RGB(100, 0, 0),     RGB(200, 0, 0),   RGB(255, 255, 255),
    RGB(0, 0, 0),       RGB(0, 0, 240),   RGB(192, 192, 192), RGB(128, 128, 0), RGB(255, 0, 255),
    RGB(0, 72, 0),      RGB(0, 193, 0),   RGB(0, 72, 0),      RGB(0, 193, 0),   RGB(255, 255, 255),
    RGB(0, 0, 0),       RGB(0, 0, 240),   RGB(192, 192, 192), RGB(128, 128, 0), RGB(255, 0, 255),
    RGB(255, 0, 0),     RGB(255, 255, 255), RGB(0, 128, 128), RGB(0, 128, 0),   RGB(0, 128, 0),
    RGB(0, 128, 128),   RGB(255, 0, 0),   RGB(0, 0, 255),     RGB(0, 128, 128), RGB(0, 255, 255),
    RGB(92, 92, 92),    RGB(255, 0, 0),
};

constexpr int kSystemColors = 25;
// Ids below 32512 are resources of the library's module, the rest are system cursors. The position
// here is also the slot in ControlSetState's two cursor arrays.
constexpr int kCursorIds[] = {102, 103, 104, 105, 106, 107, 110, 112, 32512, 32513, 32514, 32515, 32516,
                              32640, 32641, 32642, 32643, 32644, 32645};
constexpr int kCursorCount = sizeof kCursorIds / sizeof kCursorIds[0];

// A null brush, pen or font slot means "not made yet"; the getters fill it on first use and the
// last Controls_Term empties it again. The scheme arrays run in parallel, so colour id 130 has its
// entry, brush and pen at index 30. The separators hold usable values even before the first start.
struct ControlSetState {
    talun::CriticalSection lock;
    LONG startCount = 0;
    char classNames[kControlClassCount][256] = {};
    COLORREF scheme[kSchemeCount] = {};
    char separators[3] = {'.', ',', ','};
    HBRUSH systemBrushes[kSystemColors] = {};
    HBRUSH schemeBrushes[kSchemeCount] = {};
    HBRUSH patternBrushes[2] = {};
    HPEN systemPens[kSystemColors] = {};
    HPEN schemePens[kSchemeCount] = {};
    HFONT fonts[4] = {};
    HCURSOR cursors[kCursorCount] = {};
    // Kept apart from the handle so that a cursor that failed to load is not looked up again on
    // each request.
    bool cursorLoaded[kCursorCount] = {};
};

ControlSetState& state()
{
    // Built on the first call, so it can be used whatever the initialisation order of the other
    // source files.
    static ControlSetState s;
    return s;
}

// Head of the list of controls. The constant initialiser takes effect before any constructor at
// namespace scope runs, so entries in other source files can link themselves in, in any order.
ControlClassEntry* g_entries = nullptr;

HINSTANCE instance() { return dshow::moduleInstance(); }

// Maps a metric id to its profile key: 0 to 13 by name, 100 and up as the decimal number (1130
// becomes "1130"). Ids 14 to 99 and negative ones have no key and give false, with the buffer left
// untouched.
bool metricKey(int id, char* key, size_t size)
{
    if (id >= 0 && id < 14) {
        snprintf(key, size, "%s", kNamedMetrics[id].key);
        return true;
    }
    if (id >= 100) {
        snprintf(key, size, "%d", id);
        return true;
    }
    return false;
}

// Whether the private profile is there: the profile calls look for a bare
// name in the Windows folder.  Without it every entry of the scheme has its
// default, and a start is spared the scheme's lookups of a missing file
// (each one a search of that folder: a project of many tracks starts the
// set once for each track's effects).  A folder that cannot be named is
// taken as holding it, so that the lookups decide as before.
bool profileExists()
{
    char folder[MAX_PATH];
    const UINT length = GetWindowsDirectoryA(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return true;
    // The 16 extra bytes hold a backslash, the 12 characters of the file name and the terminator.
    // A folder that is a drive root already ends in a backslash and gets no second one.
    char path[MAX_PATH + 16];
    snprintf(path, sizeof path, "%s%s%s", folder, folder[length - 1] == '\\' ? "" : "\\", kIni);
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

// The metric's text, false when the key is missing or empty.
bool readMetric(int id, int* value)
{
    char key[32];
    if (!metricKey(id, key, sizeof key))
        return false;
    char text[32] = {};
    GetPrivateProfileStringA(kMetrics, key, "", text, sizeof text, kIni);
    // The caller's value is left alone on failure; Controls_GetMetricEx relies on this to keep its
    // default.
    if (!text[0])
        return false;
    *value = atoi(text);
    return true;
}

// Turns a stored scheme entry into a colour. The top byte selects the kind: 4 means the system
// colour whose index is in the low bits, 5 the same but moved away from middle grey, anything else
// a literal RGB. For example 0x0400000F gives GetSysColor(15).
COLORREF resolveEntry(COLORREF entry)
{
    DWORD kind = entry & 0xFF000000;
    int index = int(entry & 0xFFFFFF);
    if (kind == 0x04000000)
        return GetSysColor(index);
    if (kind == 0x05000000) {
        COLORREF c = GetSysColor(index);
        HDC dc = GetDC(nullptr);
        int bits = dc ? GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES) : 24;
        if (dc)
            ReleaseDC(nullptr, dc);
        // On palette screens the colour stays as the system has it; without a screen DC 24 bits
        // are assumed.
        if (bits <= 8)
            return c;
        DWORD hsl = RgbToHsl(c);
        int s = (hsl >> 8) & 0xFF, l = (hsl >> 16) & 0xFF;
        // Only weakly saturated colours of middle lightness are moved: lightness 100 becomes 90
        // and 130 becomes 150, while 90 and 150 themselves stay. Hue and saturation are kept from
        // the low 16 bits.
        if (s < 20 && l > 90 && l < 150) {
            l = l > 120 ? 150 : 90;
            c = HslToRgb((DWORD(l) << 16) | (hsl & 0xFFFF));
        }
        return c;
    }
    return entry & 0x00FFFFFF;
}

// Only the first character of each setting is kept. The default covers both a missing key and one
// that is present but empty.
void readSeparators(ControlSetState& s)
{
    const char* keys[3] = {"sDecimal", "sThousand", "sList"};
    const char defaults[3] = {'.', ',', ','};
    for (int i = 0; i < 3; ++i) {
        char text[8] = {};
        char def[2] = {defaults[i], 0};
        GetProfileStringA("intl", keys[i], def, text, sizeof text);
        s.separators[i] = text[0] ? text[0] : defaults[i];
    }
}

// Taking the array by reference lets the compiler supply its length. Slots are set to null so that
// a later start makes the objects afresh instead of using dead handles.
template <class T, size_t N>
void deleteAll(T (&objects)[N])
{
    for (T& o : objects) {
        if (o)
            DeleteObject(o);
        o = nullptr;
    }
}

// Takes ids 100 to 103 only; the id indexes the table without a check, so Controls_GetFont filters
// it first.
HFONT createFont(int id)
{
    struct Spec {
        const char* face;
        int points;
        BYTE pitch;
        BYTE precision;
        int fallback;
    };
    static const Spec specs[4] = {
        {"Small Fonts", 7, VARIABLE_PITCH, OUT_TT_PRECIS, ANSI_VAR_FONT},
        {"Small Fonts", 7, FIXED_PITCH, OUT_TT_PRECIS, ANSI_FIXED_FONT},
        {"Helv", 8, VARIABLE_PITCH, OUT_DEFAULT_PRECIS, ANSI_VAR_FONT},
        {"Helv", 8, FIXED_PITCH, OUT_DEFAULT_PRECIS, ANSI_FIXED_FONT},
    };
    const Spec& sp = specs[id - 100];
    HDC dc = GetDC(nullptr);
    int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dc)
        ReleaseDC(nullptr, dc);
    // A negative height asks for character height rather than cell height: 8 points at 96 dpi is
    // MulDiv(8, 96, 72) = 11, passed as -11.
    HFONT f = CreateFontA(-MulDiv(sp.points, dpi, 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, sp.precision,
                          CLIP_DEFAULT_PRECIS, PROOF_QUALITY, sp.pitch | FF_SWISS, sp.face);
    return f;
}

}  // namespace

// Links itself at the head of the list and is never unlinked, so an entry must live as long as the
// set is used.
ControlClassEntry::ControlClassEntry(ControlClass i, BOOL (*reg)(HINSTANCE, const char*),
                                     void (*unreg)(HINSTANCE, const char*))
    : index(i), registerClass(reg), unregisterClass(unreg), next(g_entries)
{
    g_entries = this;
}

// Starts are counted, and only the one that takes the count from 0 to 1 does any work; the prefix
// of a later call is ignored. The result is 1 in every case, even when a class fails to register.
int Controls_Init(const char* prefix)
{
    ControlSetState& s = state();
    talun::Lock l(s.lock);
    if (s.startCount++ > 0)
        return 1;
    for (int i = 0; i < kControlClassCount; ++i)
        snprintf(s.classNames[i], sizeof s.classNames[i], kClassFormats[i], prefix ? prefix : "");
    // Registration in the set's order: trackbar, envelope, fader, spinner,
    // static, meter, logo.
    for (int i = 0; i < kControlClassCount; ++i)
        for (ControlClassEntry* e = g_entries; e; e = e->next)
            if (e->index == i)
                e->registerClass(instance(), s.classNames[i]);
    const bool profile = profileExists();
    for (int i = 0; i < kSchemeCount; ++i) {
        // -1 marks a missing entry. The lower bound of -1 also turns any other negative number
        // into it, so a stored -5 gives the default colour. Key 1130 belongs to entry 30.
        int v = profile ? Controls_GetMetricEx(1000 + kSchemeFirst + i, -1, 2147483647, -1) : -1;
        s.scheme[i] = v == -1 ? kDefaultScheme[i] : COLORREF(v);
    }
    readSeparators(s);
    return 1;
}

// Undoes Controls_Init when the last start is given back. A surplus call leaves the count at 0 and
// does nothing. Every brush, pen and font handed out by the getters is dead after the last stop.
int Controls_Term()
{
    ControlSetState& s = state();
    talun::Lock l(s.lock);
    if (s.startCount <= 0)
        return 1;
    if (--s.startCount > 0)
        return 1;
    for (int i = 0; i < kControlClassCount; ++i) {
        if (!s.classNames[i][0])
            continue;
        // A control without its own unregister function, or without an entry at all, has its class
        // name unregistered here.
        bool done = false;
        for (ControlClassEntry* e = g_entries; e; e = e->next)
            if (e->index == i && e->unregisterClass) {
                e->unregisterClass(instance(), s.classNames[i]);
                done = true;
            }
        if (!done)
            UnregisterClassA(s.classNames[i], instance());
    }
    deleteAll(s.systemBrushes);
    deleteAll(s.schemeBrushes);
    deleteAll(s.patternBrushes);
    deleteAll(s.systemPens);
    deleteAll(s.schemePens);
    deleteAll(s.fonts);
    // The cursor on screen may be one of those destroyed below, and a cursor must not be destroyed
    // while in use, so the arrow is set first.
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    for (int i = 0; i < kCursorCount; ++i) {
        // The library's own cursors are destroyed; shared system cursors are not.
        if (s.cursors[i] && (kCursorIds[i] == 105 || kCursorIds[i] == 106 || kCursorIds[i] == 107))
            DestroyCursor(s.cursors[i]);
        s.cursors[i] = nullptr;
        s.cursorLoaded[i] = false;
    }
    return 1;
}

// The pointer stays valid for the life of the state, but the text behind it is written again when
// the set starts anew from a count of 0, perhaps with another prefix.
const char* Controls_ClassName(ControlClass index)
{
    if (index < 0 || index >= kControlClassCount)
        return "";
    return state().classNames[index];
}

LONG Controls_StartCount()
{
    talun::Lock l(state().lock);
    return state().startCount;
}

// Reads the profile on each call, with no cache in the state, so an edited value counts from the
// next call. An id without a key gives 0.
int Controls_GetMetric(int id)
{
    int v = 0;
    if (readMetric(id, &v))
        return v;
    return (id >= 0 && id < 14) ? kNamedMetrics[id].defaultValue : 0;
}

// Unlike Controls_GetMetric it ignores the built-in defaults of the named metrics and uses the
// caller's. The default is clamped as well: a default of 5 with a minimum of 10 gives 10.
int Controls_GetMetricEx(int id, int minimum, int maximum, int defaultValue)
{
    int v = defaultValue;
    if (!(id >= 14 && id < 100))
        readMetric(id, &v);
    if (v < minimum)
        v = minimum;
    if (v > maximum)
        v = maximum;
    return v;
}

// Only numbered metrics can be written; the named ones, 0 to 13, are refused with 0.
int Controls_SetMetric(int id, int value)
{
    if (id < 100)
        return 0;
    char key[16], text[16];
    snprintf(key, sizeof key, "%d", id);
    snprintf(text, sizeof text, "%d", value);
    return WritePrivateProfileStringA(kMetrics, key, text, kIni) ? 1 : 0;
}

// Ids within -99 to 99 are system colours with the sign dropped; 100 to 141 read the current
// scheme. 0xFFFFFFFF means an unknown id and cannot be a colour, whose top byte is zero.
COLORREF Controls_GetColorAbsolute(int id)
{
    if (id > -100 && id < 100)
        return GetSysColor(id < 0 ? -id : id);
    if (id >= kSchemeFirst && id < kSchemeFirst + kSchemeCount) {
        talun::Lock l(state().lock);
        return resolveEntry(state().scheme[id - kSchemeFirst]);
    }
    // A negated scheme id asks for the built-in default: -130 gives red even when the profile or
    // Controls_SetColor has changed 130.
    if (id <= -kSchemeFirst && id > -(kSchemeFirst + kSchemeCount))
        return resolveEntry(kDefaultScheme[-id - kSchemeFirst]);
    return 0xFFFFFFFF;
}

// Gives the nearest colour the screen can show, or the exact one when no DC is to be had. The
// unknown-id value must leave before GetNearestColor sees it.
COLORREF Controls_GetColor(int id)
{
    COLORREF c = Controls_GetColorAbsolute(id);
    if (c == 0xFFFFFFFF)
        return c;
    HDC dc = GetDC(nullptr);
    if (dc) {
        COLORREF n = GetNearestColor(dc, c);
        ReleaseDC(nullptr, dc);
        if (n != CLR_INVALID)
            c = n;
    }
    return c;
}

// Changes the scheme in memory first and then stores it, so the new colour holds for this process
// even if the profile write fails and 0 is returned. Brush and pen handles fetched earlier for
// this id are no longer valid.
int Controls_SetColor(int id, COLORREF color)
{
    if (id < kSchemeFirst || id >= kSchemeFirst + kSchemeCount)
        return 0;
    {
        talun::Lock l(state().lock);
        state().scheme[id - kSchemeFirst] = color;
        HBRUSH& b = state().schemeBrushes[id - kSchemeFirst];
        HPEN& p = state().schemePens[id - kSchemeFirst];
        // Objects of the old colour are made again on their next use.
        if (b)
            DeleteObject(b);
        if (p)
            DeleteObject(p);
        b = nullptr;
        p = nullptr;
    }
    // Uses the key Controls_Init reads back: id 130 is stored as 1130. The lock has already been
    // released, so no file is written under it.
    return Controls_SetMetric(1000 + id, int(color));
}

// The cache owns the brush, so callers must not delete it. For a scheme id Controls_GetColor takes
// the lock again on the same thread, so the lock has to be re-entrant. An unknown id, or a brush
// that cannot be made, gives the stock black brush; a failure is not cached and the next call
// tries again.
HBRUSH Controls_GetBrush(int id)
{
    ControlSetState& s = state();
    talun::Lock l(s.lock);
    HBRUSH* slot = nullptr;
    if (id >= 0 && id < kSystemColors)
        slot = &s.systemBrushes[id];
    else if (id >= kSchemeFirst && id < kSchemeFirst + kSchemeCount)
        slot = &s.schemeBrushes[id - kSchemeFirst];
    else if (id == 10000 || id == 10001)
        slot = &s.patternBrushes[id - 10000];
    if (!slot)
        return static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    if (!*slot) {
        if (id == 10000 || id == 10001) {
            // Each WORD is one row of 16 pixels at one bit each. Neighbouring rows are shifted by
            // one pixel, which makes a checkerboard.
            static const WORD checker[8] = {0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555};
            HBITMAP bmp = id == 10000 ? LoadBitmapA(instance(), MAKEINTRESOURCEA(101))
                                      : CreateBitmap(16, 8, 1, 1, checker);
            if (bmp) {
                *slot = CreatePatternBrush(bmp);
                // The pattern brush keeps its own copy of the pixels, so the bitmap can go at
                // once.
                DeleteObject(bmp);
            }
        } else {
            *slot = CreateSolidBrush(Controls_GetColor(id));
        }
    }
    return *slot ? *slot : static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
}

// Same ownership, locking and fallback as Controls_GetBrush, but without the two pattern ids.
HPEN Controls_GetPen(int id)
{
    ControlSetState& s = state();
    talun::Lock l(s.lock);
    HPEN* slot = nullptr;
    if (id >= 0 && id < kSystemColors)
        slot = &s.systemPens[id];
    else if (id >= kSchemeFirst && id < kSchemeFirst + kSchemeCount)
        slot = &s.schemePens[id - kSchemeFirst];
    if (!slot)
        return static_cast<HPEN>(GetStockObject(BLACK_PEN));
    if (!*slot)
        *slot = CreatePen(PS_SOLID, 1, Controls_GetColor(id));
    return *slot ? *slot : static_cast<HPEN>(GetStockObject(BLACK_PEN));
}

// Ids 10 to 16 go straight to GetStockObject and 100 to 103 are made once and cached; any other id
// gives the system font. The caller must not delete the result.
HFONT Controls_GetFont(int id)
{
    if (id >= 10 && id <= 16)
        return static_cast<HFONT>(GetStockObject(id));
    if (id < 100 || id > 103)
        return static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    ControlSetState& s = state();
    talun::Lock l(s.lock);
    HFONT& f = s.fonts[id - 100];
    if (!f)
        f = createFont(id);
    if (f)
        return f;
    // Keeps the pitch when the font could not be made: 100 and 102 are the variable-pitch ones.
    return static_cast<HFONT>(GetStockObject((id == 100 || id == 102) ? ANSI_VAR_FONT : ANSI_FIXED_FONT));
}

// An id outside kCursorIds, or one whose load failed, gives the arrow, so callers need not test
// for a missing library cursor.
HCURSOR Controls_GetCursor(int id)
{
    ControlSetState& s = state();
    talun::Lock l(s.lock);
    for (int i = 0; i < kCursorCount; ++i) {
        if (kCursorIds[i] != id)
            continue;
        if (!s.cursorLoaded[i]) {
            s.cursors[i] = id >= 32512 ? LoadCursor(nullptr, MAKEINTRESOURCE(id))
                                       : LoadCursorA(instance(), MAKEINTRESOURCEA(id));
            s.cursorLoaded[i] = true;
        }
        if (s.cursors[i])
            return s.cursors[i];
        break;
    }
    return LoadCursor(nullptr, IDC_ARROW);
}

COLORREF Controls_GetNamedColor(const char* key, COLORREF defaultColor)
{
    if (!key)
        return defaultColor;
    char text[64] = {};
    GetPrivateProfileStringA("Colors 4.0", key, "", text, sizeof text, kIni);
    int r, g, b;
    // A blank in the format matches any amount of white space, including none, so "255,128,0" and
    // "255 , 128 , 0" read alike. Fewer than three numbers give the default.
    if (!text[0] || sscanf(text, "%d , %d , %d", &r, &g, &b) != 3)
        return defaultColor;
    // Components wrap rather than clamp: 300 becomes 44.
    return RGB(r & 0xFF, g & 0xFF, b & 0xFF);
}

// Accepts only an uncompressed-header style resource of 4 bits per pixel with a 40-byte header;
// anything else gives null. The caller owns the bitmap and deletes it.
HBITMAP Controls_LoadBitmapRemapped(HINSTANCE module, const char* name, const COLORREF colors[6])
{
    HRSRC res = FindResourceA(module, name, MAKEINTRESOURCEA(2) /* RT_BITMAP */);
    if (!res || !colors)
        return nullptr;
    DWORD size = SizeofResource(module, res);
    HGLOBAL mem = LoadResource(module, res);
    const BYTE* bits = mem ? static_cast<const BYTE*>(LockResource(mem)) : nullptr;
    if (!bits || size < sizeof(BITMAPINFOHEADER))
        return nullptr;
    const auto* hdr = reinterpret_cast<const BITMAPINFOHEADER*>(bits);
    if (hdr->biSize != sizeof(BITMAPINFOHEADER) || hdr->biBitCount != 4)
        return nullptr;
    // The pixels are taken to follow a full table of 16 entries, at byte 40 + 64 = 104, so the
    // picture must carry all 16.
    size_t table = 16 * sizeof(RGBQUAD);
    if (size < sizeof(BITMAPINFOHEADER) + table)
        return nullptr;
    // A private copy: the resource itself is read-only.
    BYTE* copy = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), 0, size));
    if (!copy)
        return nullptr;
    memcpy(copy, bits, size);
    auto* quads = reinterpret_cast<RGBQUAD*>(copy + sizeof(BITMAPINFOHEADER));
    // Fixes the meaning of the caller's array: colors[0] replaces entry 0, colors[1] entry 7,
    // colors[4] entry 11. The other ten entries keep their own colours.
    const int entries[6] = {0, 7, 8, 15, 11, 10};
    for (int i = 0; i < 6; ++i) {
        quads[entries[i]].rgbRed = GetRValue(colors[i]);
        quads[entries[i]].rgbGreen = GetGValue(colors[i]);
        quads[entries[i]].rgbBlue = GetBValue(colors[i]);
        quads[entries[i]].rgbReserved = 0;
    }
    HBITMAP bmp = nullptr;
    HDC dc = GetDC(nullptr);
    if (dc) {
        bmp = CreateDIBitmap(dc, reinterpret_cast<BITMAPINFOHEADER*>(copy), CBM_INIT,
                             copy + sizeof(BITMAPINFOHEADER) + table, reinterpret_cast<BITMAPINFO*>(copy),
                             DIB_RGB_COLORS);
        ReleaseDC(nullptr, dc);
    }
    // CreateDIBitmap has copied the pixels by now, so the buffer is no longer needed.
    HeapFree(GetProcessHeap(), 0, copy);
    return bmp;
}

// An opaque text call with no characters just fills the rectangle with the DC's background colour.
// No brush is involved; the caller sets the colour with SetBkColor beforehand.
void Controls_FillRect(HDC dc, int left, int top, int width, int height)
{
    RECT rc = {left, top, left + width, top + height};
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &rc, nullptr, 0, nullptr);
}

BOOL Controls_RegisterClass(HINSTANCE module, const char* name, WNDPROC proc, int slots, int brushColour,
                            UINT extraStyle)
{
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW | extraStyle;
    wc.lpfnWndProc = proc;
    // Slots are pointer-sized, so 3 slots take 12 bytes in a 32-bit process and 24 in a 64-bit
    // one; slot n lies at offset n * sizeof(LONG_PTR).
    wc.cbWndExtra = slots * int(sizeof(LONG_PTR));
    wc.hInstance = module;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // Windows takes a system colour index plus one in place of a brush handle, which keeps index 0
    // distinct from no brush.
    wc.hbrBackground = brushColour >= 0 ? reinterpret_cast<HBRUSH>(INT_PTR(brushColour + 1)) : nullptr;
    wc.lpszClassName = name;
    return RegisterClassA(&wc) != 0;
}

void Controls_RecolourByGrey(RGBQUAD* table, int entries, const BYTE ramp[3][256])
{
    for (int i = 0; i < entries; ++i) {
        // The average cannot pass 765 / 3 = 255, so it always fits the ramp. An entry of (30, 60,
        // 90) takes all three channels from ramp position 60.
        int grey = (table[i].rgbRed + table[i].rgbGreen + table[i].rgbBlue) / 3;
        table[i].rgbRed = ramp[0][grey];
        table[i].rgbGreen = ramp[1][grey];
        table[i].rgbBlue = ramp[2][grey];
    }
}

// The comparison is made in screen coordinates, since GetCursorPos reports those.
bool Controls_PutPointer(HWND window, POINT client)
{
    POINT to = client, now{};
    ClientToScreen(window, &to);
    GetCursorPos(&now);
    if (to.x == now.x && to.y == now.y)
        return false;
    SetCursorPos(to.x, to.y);
    return true;
}

// An index outside 0 to 2 gives a null character. Before the first start the answers are the
// built-in '.', ',' and ','.
char Controls_Separator(int which)
{
    if (which < 0 || which > 2)
        return 0;
    talun::Lock l(state().lock);
    return state().separators[which];
}

}  // namespace corv
