// mixermeters.cpp - the strips' level meters: fed with the peaks the
// engine's nodes report for the play and preview positions, drawn straight
// into the window, and sharing one floor and one style that persist.
#include <initializer_list>
#include <string.h>
#include "mixerview.h"
#include "talun/mixerwindow.h"
#include "talun/viewservices.h"

namespace mixer {

namespace {

// Paint gives the meters of strips scrolled out of sight a rectangle without width, and this test
// keeps them from being drawn.
bool hasWidth(const RECT& r) { return r.right > r.left; }

// The background under a meter's labels continues the strip's.
void WINAPI meterBackground(void*, HDC dc, const RECT* band, int, LPARAM)
{
    if (dc && band)
        FillRect(dc, band, GetSysColorBrush(COLOR_BTNFACE));
}

// Hands over a left and right pair. The array lives just for this call, so the meter must take the
// values before the message returns.
void feed(void* meter, float left, float right)
{
    float peaks[2] = {left, right};
    MeterInst_Message(meter, YQMM_SETLEVELS, 0x20000, (LPARAM)peaks);
}

}  // namespace

void CMixerView::DrawMeter(HDC dc, tMIXERSTRIP* s, bool input)
{
    void* m = input ? s->inputMeter : s->meter;
    if (m)
        MeterInst_Draw(m, dc, meterBackground, reinterpret_cast<LPARAM>(this));
}

// Reads new peaks from the nodes and draws the meters at once, without invalidating the window.
// Preview strips are read at the preview position, the others at the play position.
void CMixerView::UpdateMeters(NANOTIME play, NANOTIME preview)
{
    if (StripCount() == 0)
        return;
    // Without a window the meters are still fed; just the drawing is left out.
    HDC dc = hwnd ? GetDC(hwnd) : nullptr;
    for (LONG i = 0; i < StripCount(); ++i) {
        tMIXERSTRIP* s = StripAt(i);
        if (!s->node)
            continue;
        if (s->meter) {
            float peaks[8] = {0};
            DWORD clips[8] = {0};
            HRESULT hr;
            if (s->kind == kPreview)
                hr = s->node->ReadMeter(preview, peaks, clips);
            else if (s->kind == kDry)
                hr = s->node->ReadMeterB(play, peaks, clips);
            else
                hr = s->node->ReadMeter(play, peaks, clips);
            // A failed read leaves the meter at its last level.
            if (SUCCEEDED(hr)) {
                feed(s->meter, peaks[0], peaks[1]);
                if (dc && hasWidth(s->rcMeter))
                    DrawMeter(dc, s, false);
            }
        }
        if (s->kind == kAssignable && s->inputMeter) {
            float peaks[8] = {0};
            DWORD clips[8] = {0};
            if (SUCCEEDED(s->node->ReadMeterB(play, peaks, clips))) {
                feed(s->inputMeter, peaks[0], peaks[1]);
                if (dc && hasWidth(s->rcInputMeter))
                    DrawMeter(dc, s, true);
            }
        }
    }
    if (dc)
        ReleaseDC(hwnd, dc);
}

// Feeds -1 to both channels in place of a peak and draws at once. The nodes are not asked, so this
// works for strips whatever their node reports.
void CMixerView::ClearMeters()
{
    HDC dc = hwnd ? GetDC(hwnd) : nullptr;
    for (LONG i = 0; i < StripCount(); ++i) {
        tMIXERSTRIP* s = StripAt(i);
        if (s->meter) {
            feed(s->meter, -1.0f, -1.0f);
            if (dc && hasWidth(s->rcMeter))
                DrawMeter(dc, s, false);
        }
        if (s->inputMeter) {
            feed(s->inputMeter, -1.0f, -1.0f);
            if (dc && hasWidth(s->rcInputMeter))
                DrawMeter(dc, s, true);
        }
    }
    if (dc)
        ReleaseDC(hwnd, dc);
}

void CMixerView::ApplyMeterFloor(LONG floor)
{
    // Kept in the view as well as in the settings, because strips built later give meterFloor to
    // their new meters.
    meterFloor = floor;
    Prefs_WriteLong(kSetMeterFloor, floor);
    for (LONG i = 0; i < StripCount(); ++i) {
        tMIXERSTRIP* s = StripAt(i);
        if (s->meter)
            MeterInst_Message(s->meter, YQMM_SETFLOOR, 0, floor);
        if (s->inputMeter)
            MeterInst_Message(s->inputMeter, YQMM_SETFLOOR, 0, floor);
    }
    if (hwnd)
        InvalidateRect(hwnd, nullptr, FALSE);
}

void CMixerView::ApplyMeterStyle(DWORD oldStyle, DWORD newStyle)
{
    // Just the bits in 0x1C00 can be changed here. From 0x1800 to 0x0C00 the differing bits are
    // 0x1400: 0x0400 is set and 0x1000 is cleared, while bits that agree are not sent.
    const DWORD b = newStyle & 0x1C00;
    Prefs_WriteLong(kSetMeterStyle, (LONG)b);
    const DWORD c = b ^ (oldStyle & 0x1C00);
    for (LONG i = 0; i < StripCount(); ++i) {
        tMIXERSTRIP* s = StripAt(i);
        for (void* m : {s->meter, s->inputMeter})
            if (m) {
                MeterInst_Message(m, YQMM_SETSTYLE, c & b, 1);
                MeterInst_Message(m, YQMM_SETSTYLE, c & ~b, 0);
            }
    }
    if (hwnd)
        InvalidateRect(hwnd, nullptr, FALSE);
}

}  // namespace mixer

using namespace mixer;

// Null when there is no view, no strip at the position, or no such meter; the two queries below
// turn that into -1.
static void* meterAt(LONG position, BOOL input)
{
    CMixerView* v = CurrentView();
    tMIXERSTRIP* s = v ? v->StripAt(position) : nullptr;
    return s ? (input ? s->inputMeter : s->meter) : nullptr;
}

LONG MixerWindow_MeterFloorOf(LONG position, BOOL input)
{
    void* m = meterAt(position, input);
    return m ? (LONG)MeterInst_Message(m, YQMM_GETFLOOR, 0, 0) : -1;
}

double MixerWindow_MeterPeak(LONG position, BOOL input)
{
    void* m = meterAt(position, input);
    if (!m)
        return -1.0;
    // The message fills LONG cells that hold the bits of floats, so the first is copied bit by bit
    // and not converted as a number.
    LONG levels[2] = {0, 0};
    MeterInst_Message(m, YQMM_GETLEVELS, 0x20000, (LPARAM)levels);
    float f = 0.0f;
    memcpy(&f, &levels[0], sizeof(f));
    return f;
}
