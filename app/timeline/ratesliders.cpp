// ratesliders.cpp - the playback rate controls under the track headers: the
// scrub slider (plays forwards or backwards at the dragged rate, starting
// playback when nothing plays and stopping it when released), the
// normal-rate slider (the rate of ordinary playback) and the rate label,
// which a double-click edits.  Slider positions map to rates through the
// bits of a 32-bit float: 256 positions an octave, 1.0 at 1280.
#include <stdio.h>
#include <string.h>
#include "trackheaderinternal.h"

using namespace timeline;

namespace {

// The scrub slider ends at 1536 on both sides, one octave beyond the 1280 of rate 1.0, so a drag
// covers rates from -2.0 to 2.0.
constexpr LONG kScrubRange = 1536;

// Sets the rate in the tracks window behind the view and does nothing when there is none. The rate
// shown in the header and the rate of the transport are separate values that callers update
// themselves.
void setWindowRate(tTRACKVIEW* v, double rate)
{
    if (tTRACKSWINDOW* w = Timeline_FromView(v))
        w->playRate = rate;
}

void setTransportRate(double rate) { TransportCtl_SetPlayRate(rate, 0); }

void invalidate(tTRACKVIEW* v, const RECT& r)
{
    // The window test matters because InvalidateRect with a null handle repaints every window on
    // the desktop.
    if (v->hwnd && !isEmpty(r))
        InvalidateRect(v->hwnd, &r, FALSE);
}

// Scroll callback of the scrub slider. The word is the view pointer that makeSlider passed at
// creation. The end of a scroll carries no position, so 0 goes along and RateSlider_Scrub ignores
// it for that code.
void WINAPI scrubScroll(void* inst, int, LONG_PTR word, int code, int)
{
    tTRACKVIEW* v = reinterpret_cast<tTRACKVIEW*>(word);
    RateSlider_Scrub(v, code, code == YQSB_ENDSCROLL ? 0 : TrackbarInst_DefScrollProc(inst, (WPARAM)code, 0, 1, 4));
}

void WINAPI normalScroll(void* inst, int, LONG_PTR word, int code, int)
{
    tTRACKVIEW* v = reinterpret_cast<tTRACKVIEW*>(word);
    RateSlider_NormalRate(v, code, code == YQSB_ENDSCROLL ? 0 : TrackbarInst_DefScrollProc(inst, (WPARAM)code, 0, 1, 1));
}

// Creates a windowless slider in zeroed memory of the size the control asks for, with the view as
// its callback word. The caller owns the block, and freeRateSliders gives it back with free. A
// null result means that no slider exists, a state the rest of the code tests for.
void* makeSlider(tTRACKVIEW* v, const RECT& r, tTRACKBARPROC proc, LONG lo, LONG hi, LONG position)
{
    void* inst = calloc(1, (size_t)TrackbarInst_GetSize());
    if (!inst || !TrackbarInst_Init(inst, 0x160C, &r, v->hwnd, 0, proc, reinterpret_cast<LONG_PTR>(v))) {
        // This path also serves a failed calloc, since free accepts null.
        free(inst);
        return nullptr;
    }
    // The range goes in before the position, so that the position is set against the final limits.
    TrackbarInst_Message(inst, YQCM_SETMIN, 0, lo);
    TrackbarInst_Message(inst, YQCM_SETMAX, 0, hi);
    TrackbarInst_Message(inst, YQCM_SETPOS, 0, position);
    return inst;
}

void moveSlider(void* inst, LONG position)
{
    if (inst)
        TrackbarInst_Message(inst, YQCM_SETPOS, 1, position);
}

// The rate in hundredths, through the program's format of a text number.
int format(LPSTR buffer, int size, UINT textId, double rate)
{
    if (size <= 0)
        return 0;
    char text[2048];
    // The cast cuts towards zero instead of rounding: a rate of 0.758 is passed on as 75, and
    // -0.758 as -75.
    YqPrintF(text, headerText(textId), (int)(LONG)(rate * 100.0));
    // lstrcpynA counts the terminator in size, so a long text is cut to size - 1 characters. The
    // result is the length of what was copied, not of the full text.
    lstrcpynA(buffer, text, size);
    return lstrlenA(buffer);
}

}  // namespace

// ---- The scale -----------------------------------------------------------------------------

LONG RateSlider_RateToPosition(float rate)
{
    // Zero needs its own case because its bits are all zero and would come out as -0x7A00, far off
    // the slider.
    if (rate == 0.0f)
        return 0;
    const float magnitude = rate < 0 ? -rate : rate;
    DWORD bits = 0;
    memcpy(&bits, &magnitude, sizeof bits);
    // The shift keeps the exponent and the top eight mantissa bits, which gives 256 steps an
    // octave. For 1.0 the bits 0x3F800000 become 0x7F00, and less 0x7A00 that is 0x500, or 1280.
    // For 0.5 the result is 1024 and for 2.0 it is 1536.
    const LONG p = (LONG)(bits >> 15) - 0x7A00;
    return rate < 0 ? -p : p;
}

// Inverse of RateSlider_RateToPosition, except that positions near the common rates snap to them.
// A typed rate must therefore not be sent through both functions: 1.2 gives position 1331, which
// comes back as 1.0.
float RateSlider_PositionToRate(LONG position)
{
    if (position == 0)
        return 0.0f;
    LONG b = position < 0 ? -position : position;
    // Snapping works on the magnitude, so it is the same in both directions. Positions 1153 to
    // 1344 give 1.0, 1345 to 1472 give 1.5 and 1473 to 1536 give 2.0. Position 1152 is not caught
    // and gives 0.75.
    if (b >= 1473 && b <= 1536)
        b = 1536;
    else if (b >= 1345 && b <= 1472)
        b = 1408;
    else if (b >= 1153 && b <= 1344)
        b = 1280;
    // Rebuilds the exponent field of the float. For 1280, 511 / -256 cuts to -1, less 128 is -129,
    // and the remainder steps bring that to 127, the exponent of 1.0. For 1024 the quotient is -2
    // and the result 126, which is 0.5. Adding 256 before the last remainder is needed because %
    // keeps the sign of a negative operand.
    const LONG exponent = ((((1791 - b) / -256) - 128) % 256 + 256) % 256;
    const DWORD bits = ((DWORD)exponent << 23) | ((DWORD)(b % 256) << 15) | (position < 0 ? 0x80000000u : 0);
    float rate = 0;
    memcpy(&rate, &bits, sizeof rate);
    return rate;
}

// ---- State ---------------------------------------------------------------------------------

double RateSlider_GetCurrentRate(tTRACKVIEW* view)
{
    tTRACKHEADERS* h = TrackHeader_State(view);
    return h ? h->rate : 0.0;
}

// Without header state the normal rate reads as 1.0, while the current rate reads as 0.0, meaning
// stopped.
double RateSlider_GetNormalRate(tTRACKVIEW* view)
{
    tTRACKHEADERS* h = TrackHeader_State(view);
    return h ? h->normalRate : 1.0;
}

int RateSlider_FormatRate(tTRACKVIEW* view, LPSTR buffer, int size)
{
    return format(buffer, size, kTxtRate, RateSlider_GetCurrentRate(view));
}

int RateSlider_FormatNormalRate(tTRACKVIEW* view, LPSTR buffer, int size)
{
    return format(buffer, size, kTxtNormalRate, RateSlider_GetNormalRate(view));
}

void TrackHeader_UpdateRateDisplay(tTRACKVIEW* view, double rate)
{
    tTRACKHEADERS* h = TrackHeader_State(view);
    if (!h)
        return;
    // While recording, the rate passed in is dropped and the controls are locked. The flag set
    // here is what makes the slider handlers and the label editor return early, and the next call
    // after recording clears it.
    if (TransportCtl_IsRecording()) {
        h->flags |= THF_RATEDISABLED;
    } else {
        h->flags &= ~THF_RATEDISABLED;
        // TVF_OWNERBIT marks playback that the scrub slider started. The dragged rate then stays
        // in h->rate, whatever rate is reported, and the slider is put back to it below.
        if (!(view->flags & TVF_OWNERBIT))
            h->rate = rate;
        moveSlider(h->scrubInst, RateSlider_RateToPosition((float)h->rate));
    }
    invalidate(view, h->rateLabel);
    invalidate(view, h->scrub);
}

void RateSlider_Scrub(tTRACKVIEW* view, int code, LONG position)
{
    tTRACKHEADERS* h = TrackHeader_State(view);
    if (!h || (h->flags & THF_RATEDISABLED))
        return;
    if (code == YQSB_ENDSCROLL) {
        // The drag started this playback, so the release stops it. The flag is cleared after the
        // stop, so a display update arriving during the stop still cannot replace h->rate.
        if (view->flags & TVF_OWNERBIT) {
            Timeline_HostStop(view, 1);
            view->flags &= ~TVF_OWNERBIT;
            h->rate = TransportCtl_IsPlaying() ? h->normalRate : 0.0;
            moveSlider(h->scrubInst, RateSlider_RateToPosition((float)h->rate));
            invalidate(view, h->rateLabel);
            return;
        }
        // Playback was not started by this drag, so it returns to the normal rate, or to 0 when
        // nothing plays. The display update stores the rate in h->rate, which the next line hands
        // to the transport.
        TrackHeader_UpdateRateDisplay(view, TransportCtl_IsPlaying() ? h->normalRate : 0.0);
        setTransportRate(h->rate);
        return;
    }
    h->rate = RateSlider_PositionToRate(position);
    // Playback starts on the press alone, not on later moves of the same drag, and not for a
    // missing or empty project.
    if (code == YQSB_PRESS && (h->flags & THF_SCRUBPLAYS) && !TransportCtl_IsPlaying() && view->project &&
        Project_GetLength(view->project) != 0) {
        // The flag and scrubRate are set before the start, so that a display update made during
        // Timeline_HostPlay does not overwrite the dragged rate.
        view->flags |= TVF_OWNERBIT;
        if (tTRACKSWINDOW* w = Timeline_FromView(view))
            w->scrubRate = h->rate;
        Timeline_HostPlay(view, 0);
    }
    setTransportRate(h->rate);
    invalidate(view, h->rateLabel);
}

// Handles the slider of the ordinary playback rate. During a drag the new rate goes into the
// window at every step, but the transport follows only while it plays. When stopped, the rate
// waits for the next start.
void RateSlider_NormalRate(tTRACKVIEW* view, int code, LONG position)
{
    tTRACKHEADERS* h = TrackHeader_State(view);
    if (!h || (h->flags & THF_RATEDISABLED))
        return;
    if (code == YQSB_ENDSCROLL) {
        h->flags &= ~THF_NORMALDRAG;
        // Position 0 maps to rate 0, at which playback would stand still. Such a value becomes 1.0
        // on release, and the slider goes to 10 because 10 * 128 is 1280.
        if (h->normalRate > -0.01 && h->normalRate < 0.01) {
            h->normalRate = 1.0;
            moveSlider(h->normalInst, 10);
        }
        setWindowRate(view, h->normalRate);
        TrackHeader_UpdateRateDisplay(view, TransportCtl_IsPlaying() ? h->normalRate : 0.0);
    } else {
        h->flags |= THF_NORMALDRAG;
        // The position as a 24-bit signed number, in steps of half an octave.
        LONG p = position & 0xFFFFFF;
        if (p & 0x800000)
            p -= 0x1000000;
        // One step is 128 positions: 8 gives 1024 and rate 0.5, 9 gives 0.75, 10 gives 1.0, 11
        // gives 1.5 and 12 gives 2.0.
        h->normalRate = RateSlider_PositionToRate(p * 128);
        setWindowRate(view, h->normalRate);
        if (TransportCtl_IsPlaying()) {
            TrackHeader_UpdateRateDisplay(view, h->normalRate);
            // Sends h->rate and not normalRate, because the display update keeps the scrub rate
            // there while TVF_OWNERBIT is set.
            setTransportRate(h->rate);
        }
    }
    invalidate(view, h->normalLabel);
}

// Takes a typed rate as the new normal rate. It returns S_FALSE and changes nothing when the text
// holds no number or one outside the range above 0 up to 2. If nothing plays, a valid rate also
// starts playback.
HRESULT RateSlider_ApplyTypedRate(tTRACKVIEW* view, LPCSTR text)
{
    tTRACKHEADERS* h = TrackHeader_State(view);
    if (!h || !text)
        return S_FALSE;
    LPSTR end = nullptr;
    const double value = YqTextToDoubleToken(text, &end);
    // The comparison is written as a negation so that a NaN is refused too.
    if (end == text || !(value > 0.0 && value <= 2.0))
        return S_FALSE;
    h->normalRate = value;
    setWindowRate(view, value);
    // The division cuts to a whole slider step, while normalRate keeps the typed value. For 1.2
    // the position is 1331 and the slider stands at 10, the same place as 1.0.
    moveSlider(h->normalInst, RateSlider_RateToPosition((float)value) / 128);
    TrackHeader_UpdateRateDisplay(view, value);
    if (TransportCtl_IsPlaying())
        setTransportRate(h->rate);
    else
        Timeline_HostPlay(view, 0);
    return S_OK;
}

// Opens an edit box over the right end of the label, four character widths wide. It is filled with
// the current rate, which is 0.00 when stopped, but the accepted text becomes the normal rate.
void RateSlider_EditRate(tTRACKVIEW* view)
{
    tTRACKHEADERS* h = TrackHeader_State(view);
    if (!h || isEmpty(h->rateLabel) || !view->hwnd || (h->flags & THF_RATEDISABLED))
        return;
    RECT r = h->rateLabel;
    r.left = r.right - 4 * h->metrics.cw;
    char text[80];
    const LONG hundredths = (LONG)(h->rate * 100.0);
    // The sign is printed apart because the whole part can lose it: -50 hundredths divides to 0,
    // and the text must still read -0.50.
    snprintf(text, sizeof text, "%s%ld.%02ld", hundredths < 0 ? "-" : "", labs(hundredths / 100), labs(hundredths % 100));
    if (Frame_InplaceEdit(view->hwnd, 36, &r, 100, text, sizeof text) == S_OK)
        RateSlider_ApplyTypedRate(view, text);
}

// ---- Layout and painting -------------------------------------------------------------------

namespace timeline {

void layoutRateStrip(tTRACKVIEW* v, tTRACKHEADERS* h, HDC)
{
    const tHEADERMETRICS& m = h->metrics;
    const RECT& s = h->transport;
    const LONG labelWidth = m.cw + m.rateSample + 2;
    // The strip is laid out from the bottom up: the normal-rate slider takes the lowest part, and
    // the label and the scrub slider share the row above it.
    LONG bottom = s.bottom - (m.normalThumbH + 2);
    LONG top = bottom - (m.ch + 5);
    if (top < s.top + 2)
        top = s.top + 2;
    h->rateLabel = RECT{s.left + 2, top, s.left + 2 + labelWidth, bottom};
    const LONG mid = (h->rateLabel.top + h->rateLabel.bottom) / 2;
    const LONG inset = m.grooveInset + 1;
    // The height is added to the top instead of halving it twice, so an odd thumb height is kept:
    // 15 runs from mid - 7 to mid + 8.
    h->scrub = RECT{h->rateLabel.right + inset, mid - m.scrubThumbH / 2, s.right - inset, mid - m.scrubThumbH / 2 + m.scrubThumbH};
    // Half the difference in thumb width is taken off so that the thumb centres of both sliders
    // line up at their right ends, where both mean rate 2.0.
    const LONG right = h->scrub.right - (m.scrubThumbW - m.normalThumbW) / 2;
    const LONG travel = h->scrub.right - h->scrub.left - m.scrubThumbW;
    h->normalRight = right;
    // The scrub range holds 24 steps of 128 positions and the normal range, 2 to 12, holds 10.
    // With 10/24 of the travel, equal rates lie under each other: a travel of 240 pixels gives 10
    // pixels a step on both.
    h->normal = RECT{right - m.normalThumbW - travel * 10 / 24, h->scrub.bottom, right, h->scrub.bottom + m.normalThumbH};
    h->normalLabel = RECT{s.left + 2, s.bottom - 2 - (m.ch + 4), h->normal.left - m.cw, s.bottom - 2};
    // An emptied rectangle is the sign for no room. Creation, moving and painting all test for it,
    // and an existing slider instance is kept for a later, larger layout.
    if (h->scrub.right <= h->scrub.left)
        SetRectEmpty(&h->scrub);
    if (h->normal.right <= h->normal.left || h->normal.bottom > s.bottom)
        SetRectEmpty(&h->normal);
    // Sliders are created at the first layout that has room for them. A failed creation leaves the
    // pointer null, so the next layout tries again.
    if (!h->scrubInst && !isEmpty(h->scrub))
        h->scrubInst = makeSlider(v, h->scrub, scrubScroll, -kScrubRange, kScrubRange,
                                  RateSlider_RateToPosition((float)h->rate));
    if (!h->normalInst && !isEmpty(h->normal)) {
        h->normalInst = makeSlider(v, h->normal, normalScroll, 2, 12, RateSlider_RateToPosition((float)h->normalRate) / 128);
        if (h->normalInst)
            TrackbarInst_Message(h->normalInst, YQCM_SETDEFAULT, 0, 10);
    }
    if (h->scrubInst && !isEmpty(h->scrub))
        TrackbarInst_Move(h->scrubInst, &h->scrub);
    if (h->normalInst && !isEmpty(h->normal))
        TrackbarInst_Move(h->normalInst, &h->normal);
}

void paintRateStrip(tTRACKVIEW* v, tTRACKHEADERS* h, HDC dc)
{
    char text[48];
    HGDIOBJ old = SelectObject(dc, YqGetUIFont(100));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor((h->flags & THF_RATEDISABLED) ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
    if (!isEmpty(h->rateLabel)) {
        RateSlider_FormatRate(v, text, sizeof text);
        RECT r = h->rateLabel;
        DrawTextA(dc, text, -1, &r, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    // The normal rate shows while its slider is dragged, and for as long
    // as it is not 1: ordinary playback then runs at another speed.
    const bool otherRate = h->normalRate < 0.995 || h->normalRate > 1.005;
    if (((h->flags & THF_NORMALDRAG) || otherRate) && !isEmpty(h->normalLabel)) {
        RateSlider_FormatNormalRate(v, text, sizeof text);
        RECT r = h->normalLabel;
        DrawTextA(dc, text, -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    // The old font is selected back before the sliders draw into the same device context.
    SelectObject(dc, old);
    if (h->scrubInst && !isEmpty(h->scrub)) {
        // A disabled slider is drawn without its thumb, which shows that it cannot be dragged.
        if (h->flags & THF_RATEDISABLED)
            TrackbarInst_Draw(h->scrubInst, dc);
        else {
            TrackbarInst_Draw(h->scrubInst, dc);
            TrackbarInst_DrawThumb(h->scrubInst, dc);
        }
    }
    if (h->normalInst && !isEmpty(h->normal)) {
        TrackbarInst_Draw(h->normalInst, dc);
        if (!(h->flags & THF_RATEDISABLED))
            TrackbarInst_DrawThumb(h->normalInst, dc);
    }
}

void freeRateSliders(tTRACKHEADERS* h)
{
    free(h->scrubInst);
    free(h->normalInst);
    // Clearing the pointers lets a later layoutRateStrip create the sliders again and keeps a
    // second call harmless.
    h->scrubInst = h->normalInst = nullptr;
}

}  // namespace timeline
