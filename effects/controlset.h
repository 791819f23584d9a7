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
// class under a name (nonzero on success).  Controls add themselves with a
// ControlClassEntry at namespace scope; the set registers every entry.
struct ControlClassEntry {
    ControlClassEntry(ControlClass index, BOOL (*registerClass)(const char* name, HINSTANCE instance));
    ControlClass index;
    BOOL (*registerClass)(const char* name, HINSTANCE instance);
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

// Hue, saturation and lightness on the 0..240 scale: (L << 16) | (S << 8) | H.
DWORD RgbToHsl(COLORREF color);
COLORREF HslToRgb(DWORD hsl);

}  // namespace corv
