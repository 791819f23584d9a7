// slider.h - what the trackbar and the fader share: their state record,
// the value <-> pixel maps with the taper, the drag with its slow mode,
// the repeat timer, keys, focus caret and the control messages.  Each
// control gives its own layout, hit test, painting and key map.
//
// Threads: the thread of the control's window only.
#pragma once
#include <windows.h>

namespace corv {

struct SliderState;

// What differs between the two controls.
struct SliderKind {
    void (*layout)(SliderState* s);
    int (*hitTest)(const SliderState* s, int x, int y);
    void (*paint)(SliderState* s, HDC dc);
    // The scroll code of a navigation key, -1 for others.
    int (*keyCode)(const SliderState* s, WPARAM key);
    // The taper's forward and inverse maps, and whether the style asks for it.
    int (*taper)(const SliderState* s, int value, bool inverse);
    // Slow drag tuning: begin size, release size, begin time, release time.
    const int* (*slowMetrics)();
    bool fader;
};

struct SliderState {
    const SliderKind* kind;
    DWORD style;
    bool vertical, noTicks, noChannel, inactive, noArrows;
    bool pressed[2];
    HWND window;
    int minimum, maximum, position;
    int taperOffset, taperDivisor;
    int dragStartPos;
    int grabX, grabY;
    int lastX, lastY;
    bool warping;
    DWORD lastTime;
    bool noSlow, forcedSlow, slow;
    int lastReported;
    bool timer;
    int captured;  // the part the press took, -1 none
    RECT client;
    int tickLength;
    RECT channel;
    int thickness;
    int usable;
    int insetAlong, insetAcross;
    RECT thumb;
    int thumbLength;
    int thumbInsetX, thumbInsetY;
    RECT arrows;
    bool tooSmall;
    bool focused;
};

enum : int {
    kPartLineUp = 0,
    kPartLineDown = 1,
    kPartPageUp = 2,
    kPartPageDown = 3,
    kPartThumb = 5,
    kPartNone = -1,
};
constexpr UINT_PTR kSliderTimer = 42;

// The two kinds.
const SliderKind* Trackbar_Kind();
const SliderKind* Fader_Kind();

// The window procedure body shared by both controls.
LRESULT Slider_WndProc(const SliderKind* kind, HWND w, UINT msg, WPARAM wp, LPARAM lp);

// The taper constants and the no-slow flag after a range change.
void Slider_RangeChanged(SliderState* s);
int Slider_ValueToPixel(const SliderState* s, int value);
int Slider_PixelToValue(const SliderState* s, int pixel);
// Places the thumb rectangle at the current position.
void Slider_PlaceThumb(SliderState* s);
// A clean state for a control of a kind, style and client size (no window).
void Slider_Init(SliderState* s, const SliderKind* kind, DWORD style, int width, int height);

// The scroll-position rule the owners share: the new position for a code.
int Slider_ScrollPos(UINT message, int code, HWND control, int lineStep, int pageStep, bool fader);

// Registers a class of the pair: double clicks, the arrow, the button face
// and one pointer of window bytes for the state.
BOOL Slider_RegisterClass(HINSTANCE module, const char* className, WNDPROC proc);

// The background brush the parent gives for WM_CTLCOLORDLG.
HBRUSH Slider_Background(HWND w, HDC dc);
// 3-D colour helpers.
void Slider_Line(HDC dc, int x0, int y0, int x1, int y1, int colorIndex);
COLORREF Slider_Mix(COLORREF a, COLORREF b, double f);
bool Slider_TrueColour(HDC dc);
void Slider_Fill(HDC dc, const RECT& r, COLORREF c);
// The channel in its look (thin line, shaded, sunken); the shaded look runs
// by rows or by columns.
void Slider_PaintChannel(SliderState* s, HDC dc, bool byRows);

}  // namespace corv
