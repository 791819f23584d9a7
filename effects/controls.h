// controls.h - the library's own controls: trackbar, fader, level meter,
// tab strip, static picture, logo, spinner and envelope editor, their
// messages in the library's numbering (from WM_USER + 0x200), the owners'
// scroll helpers, and the number texts and placement helpers of the pages.
//
// Threads: every control runs on the thread of its window; the helpers
// here are called on that thread.  The only lock they take is the control
// set's (controlset.h), through its caches.
#pragma once
#include <windows.h>

namespace corv {

// ---- Trackbar and fader --------------------------------------------------

enum : UINT {
    TRK_GETPOS = 0x600,
    TRK_GETMIN = 0x601,
    TRK_GETMAX = 0x602,
    TRK_SETRANGE = 0x603,  // wParam redraw, lParam MAKELONG(min, max) (signed 16-bit)
    TRK_SETMIN = 0x604,    // wParam redraw, lParam minimum
    TRK_SETMAX = 0x605,    // wParam redraw, lParam maximum
    TRK_SETPOS = 0x606,    // wParam redraw, lParam position -> the new position
    TRK_GETTRACK = 0x607,  // trackbar only: MAKELONG(channel length, channel left)
};

// Trackbar styles.
enum : DWORD {
    TRKS_VERTICAL = 0x0001,
    TRKS_SHORTTHUMB = 0x0010,
    TRKS_SHADEDTHUMB = 0x0020,
    TRKS_OCTAVE = 0x0040,
    TRKS_TAPER = 0x0080,
    TRKS_THINCHANNEL = 0x0100,
    TRKS_SHADEDCHANNEL = 0x0200,
    TRKS_NOARROWS = 0x0400,
    TRKS_TICKS = 0x1000,
};

// Fader styles.
enum : DWORD {
    FDRS_VERTICAL = 0x0001,
    FDRS_SHORTCAP = 0x0010,
    FDRS_SHADEDCAP = 0x0020,
    FDRS_TAPER = 0x0080,
    FDRS_THINCHANNEL = 0x0100,
    FDRS_SHADEDCHANNEL = 0x0200,
    FDRS_SCALE = 0x1000,
};

// The new position for a scroll message from a trackbar (or a fader), set
// on the control with redraw and returned.
int Trackbar_ScrollPos(UINT message, int code, HWND trackbar, int lineStep, int pageStep);
int Fader_ScrollPos(UINT message, int code, HWND fader, int lineStep, int pageStep);
BOOL Trackbar_Register(HINSTANCE module, const char* className);
void Trackbar_Unregister(HINSTANCE module, const char* className);
BOOL Fader_Register(HINSTANCE module, const char* className);
void Fader_Unregister(HINSTANCE module, const char* className);

// ---- Tapers ----------------------------------------------------------------

// The audio taper (trackbar, fader, spinner) and the trackbar's octave
// taper: piecewise linear over their points, the sign kept, identity
// beyond the last point.
int Taper_Audio(int value);
int Taper_AudioInverse(int value);
int Taper_Octave(int value);
int Taper_OctaveInverse(int value);
int FaderTaper_Forward(int value);
int FaderTaper_Inverse(int value);

// ---- Level meter -------------------------------------------------------------

enum : UINT {
    MTR_GETLEVELS = 0x600,     // HIWORD(wParam) count, lParam array
    MTR_GETMAXIMUM = 0x601,
    MTR_SETLEVELS = 0x602,     // LOWORD(wParam) update, HIWORD(wParam) count, lParam level or array
    MTR_SETMAXIMUM = 0x603,    // LOWORD(wParam) update, HIWORD bit 0 float mode, lParam maximum
    MTR_GETRANGE = 0x604,
    MTR_SETRANGE = 0x605,
    MTR_GETSTYLE = 0x606,
    MTR_SETSTYLEBITS = 0x607,  // wParam bits, lParam set (nonzero) or clear
    MTR_GETCHANNELS = 0x608,
    MTR_SETCHANNELS = 0x609,
    MTR_GETLABELFORMAT = 0x60A,
    MTR_SETLABELFORMAT = 0x60B,
    MTR_GETCLIPS = 0x60C,
    MTR_SETCLIPS = 0x60D,
    MTR_RESETCLIPS = 0x60E,
    MTR_RESETPEAKS = 0x60F,
    MTR_PREFERREDWIDTH = 0x610,
};

enum : DWORD {
    MTRS_VERTICAL = 0x0001,
    MTRS_REDUCTION = 0x0002,
    MTRS_MOUSE = 0x0004,
    MTRS_VALUETEXT = 0x0008,
    MTRS_VALUEBOX = 0x0010,
    MTRS_ONEFACE = 0x0020,
    MTRS_WIDESEPARATORS = 0x0040,
    MTRS_SEPARATORS = 0x0080,
    MTRS_OTHERSIDE = 0x0100,
    MTRS_HOLDVALLEYS = 0x0400,
    MTRS_HOLDPEAKS = 0x0800,
    MTRS_LABELS = 0x1000,
    MTRS_DB = 0x2000,
    MTRS_GRADIENT = 0x4000,
    MTRS_BYSHAPE = 0x8000,
    MTRS_TRANSPARENTTEXT = 0x10000,
    MTRS_TALLBOX = 0x20000,
    MTRS_SUNKEN = 0x800000,
};

struct MeterChannel {
    LONG level;
    LONG peak;
    LONG valley;
    LONG clipHold;
    DWORD peakTime;
    DWORD valleyTime;
    int levelPixel;
    int peakPixel;
    int valleyPixel;
};

struct MeterState {
    DWORD style;
    DWORD state;
    HWND window;
    int id;
    HWND owner;
    HFONT font;
    RECT rect;
    int width, height;
    int faceWidth, faceHeight;
    int boxWidth, boxHeight;
    int digitWidth, digitHeight;
    int unlitX, unlitY;
    HBITMAP faceBitmap;
    COLORREF background;
    int gap;
    int barLength;
    LONG maximum;
    LONG rangeDivisor;
    LONG clipLevel;
    double scale;
    double floorDecades;
    char labelFormat[16];
    int channels;
    int maxChannels;
    MeterChannel channel[2];
};

int Meter_DbToPixel(const MeterState* m, double level);
int Meter_BarLength(MeterState* m, DWORD style);
size_t MeterInst_GetSize();
int MeterInst_Init(MeterState* m, DWORD style, const RECT* rect, HWND host, int id);
void MeterInst_Deinit(MeterState* m);
MeterState* MeterInst_SetOwnerHwnd(MeterState* m, HWND window);
// The draw callback is called with the memory DC and a value box's rectangle
// before the box is drawn.
typedef void (*MeterDrawCallback)(HDC dc, const RECT* box, LPARAM user);
void MeterInst_Draw(MeterState* m, HDC dc, MeterDrawCallback callback, LPARAM user);
void MeterInst_Move(MeterState* m, const RECT* rect);
LRESULT MeterInst_Message(MeterState* m, UINT message, WPARAM wParam, LPARAM lParam);
// The context menu's items for the meter's state, and a command of it.
void Meter_PrepareMenu(MeterState* m, HMENU popup);
void Meter_MenuCommand(MeterState* m, UINT command);
// Milliseconds a peak or valley marker stays.
DWORD Meter_HoldTime();
BOOL Meter_Register(HINSTANCE module, const char* className);
void Meter_Unregister(HINSTANCE module, const char* className);

// ---- Tab strip -----------------------------------------------------------------

extern const char kTabControl2Class[];  // "YqTabControl2"

enum : UINT {
    TCM2_GETSEL = 0x601,
    TCM2_SETSEL = 0x602,
    TCM2_GETITEMTEXT = 0x603,
    TCM2_SETITEMTEXT = 0x604,
    TCM2_GETITEMCODE = 0x605,
    TCM2_SETITEMCODE = 0x606,
    TCM2_GETTABS = 0x607,
    TCM2_SETTABS = 0x608,
    TCM2_SETNOREDRAW = 0x609,
    TCM2_SETSTYLE = 0x60A,
    TCM2_HITTEST = 0x60B,
    TCM2_GAPHITTEST = 0x60C,
    TCM2_SETINSERTMARK = 0x60D,
    TCM2_HIDEINSERTMARK = 0x60E,
    TCM2_SETREORDER = 0x60F,
};

enum : DWORD {
    TCS2_BOTTOM = 0x01,
    TCS2_FOCUSRECT = 0x20,
    TCS2_FOCUSONCLICK = 0x40,
    TCS2_FLAT = 0x80,
};

enum : UINT {
    TCN2_RCLICK = 0x1000,
    TCN2_MOVED = 0x1001,
    TCN2_CHECKCLICK = 0x1002,
    TCN2_ERASEBKGND = 0x1003,
};

// The tab set record as it lies in memory: 12 bytes of header and 40 bytes
// per item.
#pragma pack(push, 4)
struct TabSetItem {
    char text[32];
    DWORD code;
    DWORD checkState;
};
struct TabSet {
    DWORD size;   // 12 + 40 * items
    DWORD count;
    DWORD flags;  // bit 0 reorder allowed, bit 1 check boxes
    TabSetItem items[1];
};
#pragma pack(pop)
static_assert(sizeof(TabSetItem) == 40, "a tab set item is 40 bytes");
static_assert(offsetof(TabSet, items) == 12, "the tab set header is 12 bytes");

struct NMTAB2INDEX {
    NMHDR hdr;
    int index;
};
struct NMTAB2MOVED {
    NMHDR hdr;
    int oldIndex;
    int newIndex;
};
struct NMTAB2CHECK {
    NMHDR hdr;
    int index;
    int checkState;
};
struct NMTAB2ERASE {
    NMHDR hdr;
    HDC dc;
    RECT* rect;
    int x;
    int y;
};

BOOL TabControl2_Register(HINSTANCE module);
void TabControl2_Unregister(HINSTANCE module);

// ---- Static picture and logo ------------------------------------------------

enum : UINT {
    STC_LOADBITMAP = 0x600,  // wParam module or null, lParam bitmap name
    STC_SETBITMAP = 0x601,   // lParam HBITMAP, taken over
    STC_SETDIB = 0x602,      // lParam packed DIB, copied
};
enum : DWORD {
    STCS_CENTER = 0x1,
    STCS_RIGHT = 0x2,
    STCS_LEFTNOWRAP = 0xC,
    STCS_NOPREFIX = 0x80,
    STCS_ENLARGE = 0x1000,
    STCS_KEEPBACKGROUND = 0x2000,
    STCS_SHRINKTOFIT = 0x4000,
    STCS_FITWIDTH = 0x8000,
};
// The place a DIB of W x H takes in a content area of w x h under a style.
RECT Static_FitDib(DWORD style, int w, int h, int imageWidth, int imageHeight);
BOOL Static_Register(HINSTANCE module, const char* className);
void Static_Unregister(HINSTANCE module, const char* className);

enum : UINT { LOGO_CLICKED = 0x614 };  // posted to the parent
// The logo's colour ramp of the 3-D colours: entry i for grey level i.
void Logo_Ramp(COLORREF shadow, COLORREF face, BYTE ramp[3][256]);
BOOL Logo_Register(HINSTANCE module, const char* className);
void Logo_Unregister(HINSTANCE module, const char* className);

// ---- Spinner -------------------------------------------------------------------

enum : UINT {
    SPN_GETPOS = 0x600,
    SPN_GETMIN = 0x601,
    SPN_GETMAX = 0x602,
    SPN_SETRANGE = 0x603,
    SPN_SETMIN = 0x604,
    SPN_SETMAX = 0x605,
    SPN_SETPOS = 0x606,
    SPN_GETTRAVEL = 0x607,
    SPN_SETTRAVEL = 0x608,
    SPN_GETOWNER = 0x609,
    SPN_SETOWNER = 0x60A,
    SPN_SETSTYLE = 0x60B,
    SPN_GETBUDDY = 0x60C,
    SPN_SETBUDDY = 0x60D,
};
enum : DWORD {
    SPNS_VERTICAL = 0x0001,
    SPNS_ADJUST = 0x0002,
    SPNS_THUMB = 0x0010,
    SPNS_THUMB2 = 0x0020,
    SPNS_TAPER = 0x0080,
    SPNS_NOFOCUS = 0x4000,
    SPNS_BITMAPARROWS = 0x8000,
};
int Spinner_Curve(int x);
int Spinner_CurveInverse(int y);
int Spinner_DefScrollProc(UINT message, int code, HWND spinner, int lineStep, int pageStep, int position);
BOOL Spinner_Register(HINSTANCE module, const char* className);
void Spinner_Unregister(HINSTANCE module, const char* className);

// ---- Envelope editor --------------------------------------------------------------

enum : UINT {
    ENV_RESET = 0x600,
    ENV_SETCAPACITY = 0x601,
    ENV_GETCAPACITY = 0x602,
    ENV_GETPOINTS = 0x603,
    ENV_SETPOINTS = 0x604,
    ENV_GETYMIN = 0x606,
    ENV_SETYMIN = 0x607,
    ENV_GETYMAX = 0x608,
    ENV_SETYMAX = 0x609,
    ENV_GETXMIN = 0x60A,
    ENV_SETXMIN = 0x60B,
    ENV_GETXMAX = 0x60C,
    ENV_SETXMAX = 0x60D,
    ENV_SETBACKGROUND = 0x60E,
    ENV_SETMINPOINTS = 0x60F,
    ENV_GETMINPOINTS = 0x610,
    ENV_LOCK = 0x611,
    ENV_SETNOTIFY = 0x612,      // also the notification posted to the notify window
    ENV_SETYLIMITMIN = 0x613,
    ENV_SETYLIMITMAX = 0x614,
    ENV_SETXLIMITMIN = 0x615,
    ENV_SETXLIMITMAX = 0x616,
    ENV_REMOVELIMIT = 0x617,
    ENV_SETPOSITIONWINDOW = 0x618,  // also the position notification
    ENV_SETDIAGONAL = 0x619,
    ENV_SETGRIDCOLOR = 0x61A,
    ENV_SETBACKCOLOR = 0x61B,
    ENV_SETXDIVISIONS = 0x61C,
    ENV_SETYDIVISIONS = 0x61D,
    ENV_SETXNEEDSCTRL = 0x61E,
    ENV_SETREADONLY = 0x61F,
    ENV_NORMALISE = 0x620,
    ENV_SETMARKERMODE = 0x621,
    ENV_SETMARKER = 0x622,
    ENV_SETMARKERWINDOW = 0x623,  // also the marker notification
    ENV_GETMARKER = 0x624,
};
struct EnvelopePoint {
    LONG x;
    LONG y;
};
BOOL Envelope_Register(HINSTANCE module, const char* className);
void Envelope_Unregister(HINSTANCE module, const char* className);

// ---- Placement, number texts and small text helpers ------------------------------

enum : UINT {
    WNDC_TOPTHIRD = 1,
    WNDC_MOUSE = 2,
    WNDC_POINT = 3,
    WNDC_CLIENT = 0x1000,
    WNDC_PARENT = 0x8000,
};
void WndCenter(HWND window, HWND reference, const POINT* point, UINT flags);
// value / 10^decimals with the user's separators; the output holds 32.
void NumText_FromFixed(int value, int decimals, char* out);
int NumText_Group(char* text);
char NumText_ToInt(const char* text, int* value);
char NumText_ToUInt(const char* text, unsigned* value);
char NumText_ToDouble(char* text, double* value);
// Copies text replacing `decimal` by the decimal separator and `thousands`
// by the thousands separator.
void NumText_MapSeparators(char* out, size_t size, const char* text, char decimal, char thousands);
const char* Text_CopyField(char* out, size_t size, const char* text);
int Path_Folder(char* out, size_t size, const char* path);
int MultiSel_Count(const char* result, char* folder, size_t size);
bool MultiSel_Path(const char* result, int n, char* out, size_t size);
int SpaceSel_Path(const char* result, int n, char* out, size_t size);

// ---- Hover picture --------------------------------------------------------------

// A picture a dialog shows in place of a placeholder control: in the shades
// of the 3-D colours, swapped for its hover picture while the pointer is
// over it, sunken while pressed, calling back when clicked.
struct HoverPicture {
    HWND dialog;
    HWND placeholder;
    RECT place;             // in the dialog's client coordinates
    HGLOBAL normal, hover;  // packed DIBs, recoloured
    UINT_PTR timer;
    bool over;
    bool pressed;
    void (*clicked)(HWND dialog);
};
// E_NOTIMPL on a screen of 7 bits per pixel or fewer; E_FAIL without the
// placeholder or a picture of a 40-byte header.
HRESULT HoverPicture_Init(HoverPicture* h, HWND dialog, int placeholderId, HINSTANCE module, const char* normal,
                          const char* hover, UINT_PTR timerId, void (*clicked)(HWND dialog));
void HoverPicture_Release(HoverPicture* h);
// Draws the current picture at its place in a DC of the dialog's client area.
void HoverPicture_Paint(HoverPicture* h, HDC dc);
// The dialog's messages for the picture (its timer, the cursor, presses):
// TRUE when the message was the picture's.
BOOL HoverPicture_Message(HoverPicture* h, UINT message, WPARAM wParam, LPARAM lParam);
// The grey ramp of the pictures: entry i for grey level i.
void HoverPicture_Ramp(COLORREF shadow, COLORREF face, BYTE ramp[3][256]);

}  // namespace corv
