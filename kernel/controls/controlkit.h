// controlkit.h - what the kernel's value controls share (internal): the
// taper, the default steps, owners and notifications, and drawing helpers.
//
// Threads: every control runs on the thread that owns its windows; the
// module-wide state of the controls (shared DCs, live counts, settings read
// once, the spinner's arrow bitmap) is touched only there and takes no lock.
#pragma once
#include <windows.h>
#include "talunk.h"

namespace talunk {
namespace controls {

// Timer id of every auto-repeat and its period.
constexpr UINT_PTR kRepeatTimer = 42;
constexpr UINT kRepeatPeriod = 250;

// The audio taper table (odd-symmetric, identity above 1000) and its inverse.
int taperForward(int value);
int taperInverse(int value);

// Coefficients that make the taper map the range onto itself: the minimum
// and the maximum map to themselves.
struct TaperScale {
    int offset = 0;
    int divisor = 1;
    void compute(int minimum, int maximum);
    // taper(v) x (max - min) / divisor + offset
    int map(int value, int minimum, int maximum) const;
    // inverse-taper((u - offset) x divisor / (max - min))
    int unmap(int mapped, int minimum, int maximum) const;
};

inline int limit(int v, int lo, int hi)
{
    if (v > hi)
        v = hi;
    if (v < lo)
        v = lo;
    return v;
}
// A fader-style track: values from the minimum to the maximum over `travel`
// pixels inside the track rectangle less its margin, the maximum at the top
// of a vertical track; optionally through the taper.
struct TrackGeometry {
    int minimum, maximum;
    int travel, margin;
    RECT track;
    bool vertical;
    const TaperScale* taper;  // null: linear
};
int trackValueToPixel(const TrackGeometry& g, int value);
int trackPixelToValue(const TrackGeometry& g, int pixel);

// (maximum - minimum + 5) / 10, at least 1.
int defaultPage(int minimum, int maximum);
inline bool ctrlDown() { return GetKeyState(VK_CONTROL) < 0; }
inline bool shiftDown() { return GetKeyState(VK_SHIFT) < 0; }
// Half a pixel movement, rounded away from zero (1 or 2 gives 1, 3 gives 2).
inline int halfAway(int d) { return d >= 0 ? (d + 1) / 2 : -((-d + 1) / 2); }
// minimum + (maximum - minimum) x digit / 10 in 64 bits.
int digitValue(int minimum, int maximum, int digit);
// The digit of a main-keyboard digit key, else -1.
inline int digitKey(WPARAM vk) { return vk >= '0' && vk <= '9' ? (int)(vk - '0') : -1; }
// value x num / den in 64 bits, truncating; 0 for den 0.
inline int mulDivTrunc(LONGLONG value, LONGLONG num, LONGLONG den)
{
    return den ? (int)(value * num / den) : 0;
}

// The scroll code of a navigation key, -1 for other keys: the fader family
// reports Up and Right as 0 (toward the maximum), Left and Down as 1; the
// trackbar and the spinner report Left and Up as 0, Right and Down as 1.
// Page Up 2, Page Down 3, Home 6 and End 7 for all.
int faderKeyCode(WPARAM vk);
int trackbarKeyCode(WPARAM vk);

// The fader family's step (codes 0 and 2 toward the maximum; 6 the top
// value, 0 when the range holds 0 inside and Ctrl is up), limited.
int faderStep(int position, int minimum, int maximum, int code, int lineStep, int pageStep);
// The trackbar's step (codes 0 and 2 toward the minimum; 6 the minimum).
int trackbarStep(int position, int minimum, int maximum, int code, int lineStep, int pageStep);

// A kernel setting, limited, with its default.
LONG kernelSetting(LONG id, LONG lo, LONG hi, LONG def);
// The display shows more than 256 colours.
bool deepDisplay();

// Where the pointer was at the message being handled, in the window's
// client coordinates.
inline POINT messagePoint(HWND window)
{
    const DWORD at = GetMessagePos();
    POINT p{(short)LOWORD(at), (short)HIWORD(at)};
    ScreenToClient(window, &p);
    return p;
}

// The window that receives a control's notifications.
inline HWND ownerOf(HWND window, HWND owner) { return owner ? owner : GetParent(window); }
// The brush the owner gives for WM_CTLCOLORDLG, else button face.
HBRUSH ownerBrush(HWND owner, HDC dc, HWND control);
void notifyKey(HWND owner, HWND from, int id, WPARAM vk, LPARAM keyData);
void notifyKillFocus(HWND owner, HWND from, int id);

// Drawing.
void fillRect(HDC dc, const RECT& r, int sysColour);
void hLine(HDC dc, int x0, int x1, int y, COLORREF c);
void vLine(HDC dc, int x, int y0, int y1, COLORREF c);
// A thumb: face inside the bevel, outline without corners, shadow right
// and bottom, highlight left and top.
void drawBevelThumb(HDC dc, const RECT& r, int bevelX, int bevelY);
// The sum of two colours, each component limited to 255.
COLORREF addColours(COLORREF a, COLORREF b);
// One-pixel lines along the long side, blending across the breadth.
void fillGradientAcross(HDC dc, const RECT& r, COLORREF from, COLORREF to, bool vertical);
// Copies a bitmap, or draws it through its mask (AND mask, then XOR bitmap).
void drawMaskedBitmap(HDC dc, int x, int y, HBITMAP bitmap, HBITMAP mask);
// The same for the part of the bitmap at (srcX, srcY) that fills dest.
void drawMaskedBitmap(HDC dc, const RECT& dest, int srcX, int srcY, HBITMAP bitmap, HBITMAP mask);
// A sunken frame one pixel wide: window frame inside, shadow and highlight.
void drawSunkenFrame(HDC dc, const RECT& r);
// A filled triangle (points into dir: 0 up, 1 down, 2 left, 3 right).
void drawTriangle(HDC dc, const RECT& r, int dir, bool enabled);

// A memory DC with a bitmap of a size, for painting off the screen.
class Offscreen {
public:
    Offscreen(HDC like, int width, int height);
    ~Offscreen();
    Offscreen(const Offscreen&) = delete;
    Offscreen& operator=(const Offscreen&) = delete;
    HDC dc() const { return dc_; }
    bool ok() const { return bitmap_ != nullptr; }
    void copyTo(HDC target, int x, int y) const;

private:
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    int width_ = 0, height_ = 0;
};

// Registers a control class: CS_GLOBALCLASS, double clicks, redraw on
// resize, one pointer of window extra bytes (the control's record), the
// button-face brush, and the arrow cursor unless noCursor.
bool registerControlClass(HINSTANCE instance, const char* name, WNDPROC proc, bool noCursor = false);
// The owner a window is created with: the parent named at creation when it
// is not the window's real parent (null: the parent at the time of sending).
inline HWND creationOwner(const CREATESTRUCTA* cs, HWND window)
{
    return cs->hwndParent != GetParent(window) ? cs->hwndParent : nullptr;
}

// Paints through a bitmap of the size, copied to the target at once (the
// target itself when no bitmap can be made).
template <class Paint>
void paintBuffered(HDC target, int width, int height, Paint paint)
{
    Offscreen off(target, width, height);
    if (off.ok()) {
        paint(off.dc());
        off.copyTo(target, 0, 0);
    } else {
        paint(target);
    }
}

inline void setFlag(DWORD& flags, DWORD bit, bool on)
{
    if (on)
        flags |= bit;
    else
        flags &= ~bit;
}

// A right button pressed while the left one is held belongs to the press:
// the press and its release are swallowed (true), marked by `bit` in flags.
// Any other right button is left to the window (false).
bool rightButtonDuringPress(DWORD& flags, DWORD bit, UINT msg, WPARAM wp);

// The windowless instance exports of a control record with `rc` and `id`:
// the instance moved to a new rectangle (and laid out again), and its id.
template <class C, void (*Layout)(C*)> void moveInstance(void* inst, const RECT* rect)
{
    if (!inst || !rect)
        return;
    C* c = (C*)inst;
    c->rc = *rect;
    Layout(c);
}
template <class C> void setInstanceId(void* inst, int id)
{
    if (inst)
        ((C*)inst)->id = id;
}

// The messages that a value control handles alike as a window and as a
// windowless instance, each routed to the control's own routine.  A null
// routine among the optional ones leaves its messages unhandled.
template <class C> struct ControlMessages {
    void (*focus)(C*, bool on);
    void (*enable)(C*, bool on);
    void (*keyDown)(C*, WPARAM vk, LPARAM data);
    void (*keyUp)(C*, WPARAM vk);
    void (*press)(C*, POINT p, WPARAM keys);
    void (*doubleClick)(C*, POINT p, WPARAM keys);
    void (*move)(C*, POINT p, WPARAM keys);
    // WM_LBUTTONUP (buttonUp) or WM_CANCELMODE.
    void (*release)(C*, POINT p, bool buttonUp);
    LRESULT (*privateMessage)(C*, UINT msg, WPARAM wp, LPARAM lp);
    // Optional.
    void (*timer)(C*, WPARAM id);
    void (*wheel)(C*, WPARAM wp);
    bool (*rightButton)(C*, UINT msg, WPARAM wp);
    void (*captureChanged)(C*);
};

// Handles msg through the table; *handled says whether it was one of them.
template <class C>
LRESULT controlMessage(const ControlMessages<C>& m, C* c, UINT msg, WPARAM wp, LPARAM lp, bool* handled)
{
    *handled = true;
    const POINT p{(short)LOWORD(lp), (short)HIWORD(lp)};
    switch (msg) {
    case WM_SETFOCUS: m.focus(c, true); return 0;
    case WM_KILLFOCUS: m.focus(c, false); return 0;
    case WM_ENABLE: m.enable(c, wp != 0); return 0;
    case WM_CANCELMODE: m.release(c, p, false); return 0;
    case WM_KEYDOWN: m.keyDown(c, wp, lp); return 0;
    case WM_KEYUP: m.keyUp(c, wp); return 0;
    case WM_LBUTTONDOWN: m.press(c, p, wp); return 0;
    case WM_LBUTTONDBLCLK: m.doubleClick(c, p, wp); return 0;
    case WM_MOUSEMOVE: m.move(c, p, wp); return 0;
    case WM_LBUTTONUP: m.release(c, p, true); return 0;
    case WM_TIMER:
        if (!m.timer)
            break;
        m.timer(c, wp);
        return 0;
    case WM_MOUSEWHEEL:
        if (!m.wheel)
            break;
        m.wheel(c, wp);
        return 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_RBUTTONUP:
        if (m.rightButton && m.rightButton(c, msg, wp))
            return 0;
        break;
    case WM_CAPTURECHANGED:
        if (!m.captureChanged)
            break;
        m.captureChanged(c);
        return 0;
    default:
        if (msg >= 0x400 && msg <= 0x7FFF)
            return m.privateMessage(c, msg, wp, lp);
        break;
    }
    *handled = false;
    return 0;
}

// Registration routines of the control families.
bool registerTrackbar(HINSTANCE instance);
void unregisterTrackbar(HINSTANCE instance);
bool registerFader(HINSTANCE instance);
void unregisterFader(HINSTANCE instance);
bool registerFaderMeter(HINSTANCE instance);
void unregisterFaderMeter(HINSTANCE instance);
bool registerPan(HINSTANCE instance);
void unregisterPan(HINSTANCE instance);
bool registerSpinner(HINSTANCE instance);
void unregisterSpinner(HINSTANCE instance);
bool registerMeter(HINSTANCE instance, const char* className);
void unregisterMeter(HINSTANCE instance, const char* className);
// The spreadsheet grid and its in-place editor class.
bool registerSpread(HINSTANCE instance);
void unregisterSpread(HINSTANCE instance);
// The self-drawn button and static, the CD position control, the busy
// overlay and the progress bar.
bool registerBitmapButton(HINSTANCE instance);
void unregisterBitmapButton(HINSTANCE instance);
bool registerStaticText(HINSTANCE instance);
void unregisterStaticText(HINSTANCE instance);
bool registerCdControl(HINSTANCE instance);
void unregisterCdControl(HINSTANCE instance);
bool registerOverlay(HINSTANCE instance);
void unregisterOverlay(HINSTANCE instance);
bool registerDoneBar(HINSTANCE instance);
void unregisterDoneBar(HINSTANCE instance);
// The piano keyboard.
bool registerPianoKeyboard(HINSTANCE instance);
void unregisterPianoKeyboard(HINSTANCE instance);
// The envelope editor control under a class name of the caller's.
bool Envelope_RegisterClass(HINSTANCE instance, const char* className);
void Envelope_UnregisterClass(HINSTANCE instance, const char* className);
bool registerEnvelope(HINSTANCE instance);
void unregisterEnvelope(HINSTANCE instance);

// Registers a class of its own style, extra bytes, background colour index
// (or brush, when hollow) and cursor (null: the arrow).
bool registerClassOf(HINSTANCE instance, const char* name, WNDPROC proc, UINT style, int extraBytes,
                     HBRUSH background, LPCSTR cursor = nullptr);
// An 8 by 8 one-bit checkerboard brush (rows 0x55 and 0xAA), shared by
// the classes that draw disabled bitmaps: made by the first registration,
// deleted by the last unregistration.
void holdChecker(bool on);
// Draws srcWidth columns of a bitmap from srcX into dest: copied when
// enabled, else combined with the checkerboard so that every other pixel of
// the destination shows through.  With background, the colour of the
// bitmap's top-left pixel is first turned into that colour (on a copy).
void drawBitmapLook(HDC dc, const RECT& dest, HBITMAP bitmap, int srcX, int srcWidth, bool enabled,
                    const COLORREF* background = nullptr);
// Grey text (GrayString with a black brush).
void drawGrayText(HDC dc, int x, int y, const char* text, int length);
// The spinner's shared arrow bitmap (null until registered).
HBITMAP spinnerArrows();
void reloadSpinnerArrows();

}  // namespace controls
}  // namespace talunk
