// controlset.h - the start-up of the library's control set: class names
// formed from a prefix, the controls' metrics and colour scheme from the
// private profile "wavrel32.ini", the intl separators of WIN.INI, and the
// process-wide caches of brushes, pens, fonts and cursors.
//
// Threads: filters are created and destroyed on any host thread (graph
// building, render jobs, the UI).  Locks: one critical section (the control
// set lock) guards the start count, the class names, the colour scheme and
// every cache; it is innermost: nothing is called out under it but GDI and
// USER object creation.
#pragma once
#include <windows.h>

namespace corv {

// The seven class names, in registration order.
enum ControlClass {
    kTrackbarClass, kEnvelopeClass, kFaderClass, kSpinnerClass, kStaticClass, kMeterClass, kLogoClass,
    kControlClassCount
};

// A control of the set: its class index and how it registers its window
// class under a name (nonzero on success), and, when it keeps resources of
// its class, how it unregisters it (else the set unregisters the name).
// Controls add themselves with a ControlClassEntry at namespace scope; the
// set registers every entry.
struct ControlClassEntry {
    ControlClassEntry(ControlClass index, BOOL (*registerClass)(HINSTANCE instance, const char* name),
                      void (*unregisterClass)(HINSTANCE instance, const char* name) = nullptr);
    ControlClass index;
    BOOL (*registerClass)(HINSTANCE instance, const char* name);
    void (*unregisterClass)(HINSTANCE instance, const char* name);
    ControlClassEntry* next;
};

int Controls_Init(const char* prefix);
int Controls_Term();
// The class name of a control of the set (empty before the first start).
const char* Controls_ClassName(ControlClass index);
// Start count, for the library's own checks.
LONG Controls_StartCount();

int Controls_GetMetric(int id);
int Controls_GetMetricEx(int id, int minimum, int maximum, int defaultValue);
int Controls_SetMetric(int id, int value);
COLORREF Controls_GetColorAbsolute(int id);
COLORREF Controls_GetColor(int id);
int Controls_SetColor(int id, COLORREF color);
HBRUSH Controls_GetBrush(int id);
HPEN Controls_GetPen(int id);
HFONT Controls_GetFont(int id);
HCURSOR Controls_GetCursor(int id);
COLORREF Controls_GetNamedColor(const char* key, COLORREF defaultColor);
HBITMAP Controls_LoadBitmapRemapped(HINSTANCE module, const char* name, const COLORREF colors[6]);
void Controls_FillRect(HDC dc, int left, int top, int width, int height);
// The intl separators read at the first start: 0 decimal, 1 thousands, 2 list.
char Controls_Separator(int which);

// Registers a control class with double clicks, the arrow cursor, a class
// brush of a system colour (-1 none) and a number of pointer-sized window
// slots.
BOOL Controls_RegisterClass(HINSTANCE module, const char* name, WNDPROC proc, int slots, int brushColour,
                            UINT extraStyle = 0);
// Replaces each colour-table entry, channel by channel, by a ramp's entry at
// the entry's grey level (red + green + blue) / 3.
void Controls_RecolourByGrey(RGBQUAD* table, int entries, const BYTE ramp[3][256]);
// Puts the pointer at a client point of a window unless it stands there;
// true when it moved it (the move message that follows is the control's own).
bool Controls_PutPointer(HWND window, POINT client);

// WM_PAINT and WM_PRINTCLIENT through one paint of a device context, so
// that a control prints itself as it shows.
template <class Paint>
LRESULT Controls_PaintMessage(HWND w, UINT msg, WPARAM wp, Paint paint)
{
    if (msg == WM_PRINTCLIENT) {
        paint(reinterpret_cast<HDC>(wp), true);
        return 0;
    }
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    paint(dc, ps.fErase != FALSE);
    EndPaint(w, &ps);
    return 0;
}

// Hue, saturation and lightness on the 0..240 scale: (L << 16) | (S << 8) | H.
DWORD RgbToHsl(COLORREF color);
COLORREF HslToRgb(DWORD hsl);

}  // namespace corv
