// ditherpage.cpp - the dither's property page: quantisation depth, dither
// depth and noise shape on trackbars with an edit field beside each;
// every change goes straight into the filter.
#include <cstdio>
#include <new>

#include <yqcorv1.h>

#include "controls.h"
#include "corvpage.h"
#include "filters.h"
#include "pageframe.h"

namespace corv {

namespace {

// Shows the dither's three parameters as trackbars with text fields and writes each change
// straight to the filter. A scroll sends the slider's step to the matching setter, and a typed
// number is first mapped to a step when its field loses the focus. Both then read the value back
// through UpdateControls, so the page shows what the filter holds. Notifications from the filter
// take the same path with a full refresh.
enum : int {
    kDialog = 6000,
    kTitle = 6001,
    kDepth = 6008,
    kDither = 6009,
    kShape = 6010,
    kDepthText = 6011,
    kDitherText = 6012,
    kShapeText = 6013,
};

// Pairs of control id and help number, closed by a 0. The controls of one parameter share a
// number, as 6008, 6011 and 6014 share 10.
const int kHelp[] = {6008, 10, 6011, 10, 6014, 10, 6009, 11, 6012, 11, 6015, 11, 6010, 12, 6013, 12, 6016, 12, 0};

const char* depthText(INT32 index)
{
    static const char* const texts[7] = {"8 bit", "12 bit", "16 bit", "18 bit", "20 bit", "24 bit", "32 bit"};
    return index >= 0 && index < 7 ? texts[index] : "?? bit";
}

const char* ditherText(INT32 depth) { return depth == 0 ? "Off" : depth == 1 ? "1/2 bit" : "1 bit"; }

// A typed value to the stored steps.  The number texts come back nudged
// away from zero by a few parts in 10^12: a typed 16 is 16 bits.
constexpr double kTyped = 1e-9;
// Takes the smallest depth that holds the typed number: 17 gives index 3 (18 bits), and anything
// above 24 gives index 6 (32 bits). The tolerance keeps a 16 that came back slightly larger at
// index 2.
INT32 depthOf(double d)
{
    const double tops[6] = {8, 12, 16, 18, 20, 24};
    for (int i = 0; i < 6; ++i)
        if (d <= tops[i] + kTyped)
            return i;
    return 6;
}
INT32 ditherOf(double d) { return d >= 0.75 - kTyped ? 2 : (d > 0.25 + kTyped ? 1 : 0); }
INT32 shapeOf(double d) { return d >= 1.5 - kTyped ? 2 : (d > 0.5 + kTyped ? 1 : 0); }

class DitherPage : public ParamsPage<IYqDitherParams> {
public:
    explicit DitherPage(IUnknown* outer)
        : ParamsPage(outer, IID_IYqDitherParams, kDialog, kTitle, kHelp, "Halvorn Ostrel Dither")
    {
    }

private:
    void InitControls() override
    {
        // CorvPage calls this before UpdateControls(0), so the ranges are in place when the
        // positions are set.
        setRange(kDepth, 0, 6);
        setRange(kDither, 0, 2);
        setRange(kShape, 0, 2);
    }

    void UpdateControls(int id) override
    {
        if (!params_ || !window())
            return;
        // The filter's notification names no parameter, so it refreshes everything.
        if (id == int(kPageNotifyCommand))
            id = 0;
        INT32 v = 0;
        if (id == 0 || id == kDepth || id == kDepthText) {
            params_->GetQuantizeDepth(&v);
            // The slider is moved only in a full refresh. After a scroll just the text changes,
            // and the thumb stays under the user's hand.
            if (id == 0)
                SendMessageA(item(kDepth), TRK_SETPOS, 1, v);
            SetDlgItemTextA(window(), kDepthText, depthText(v));
        }
        if (id == 0 || id == kDither || id == kDitherText) {
            params_->GetDitherDepth(&v);
            if (id == 0)
                SendMessageA(item(kDither), TRK_SETPOS, 1, v);
            SetDlgItemTextA(window(), kDitherText, ditherText(v));
        }
        params_->GetNoiseShape(&v);
        if (id == 0)
            SendMessageA(item(kShape), TRK_SETPOS, 1, v);
        char text[16];
        snprintf(text, sizeof text, v == 0 ? "Off" : "%d", int(v));
        SetDlgItemTextA(window(), kShapeText, text);
    }

    INT_PTR pageMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_HSCROLL) {
            HWND from = reinterpret_cast<HWND>(lParam);
            int id = GetDlgCtrlID(from);
            if (id != kDepth && id != kDither && id != kShape)
                return FALSE;
            INT32 v = Trackbar_ScrollPos(message, LOWORD(wParam), from, 1, 1);
            if (id == kDepth)
                params_->SetQuantizeDepth(v);
            else if (id == kDither)
                params_->SetDitherDepth(v);
            else
                params_->SetNoiseShape(v);
            UpdateControls(id);
            return TRUE;
        }
        if (message != WM_COMMAND)
            return FALSE;
        int id = LOWORD(wParam);
        if (id == kDepthText || id == kDitherText || id == kShapeText) {
            // Other notifications of the field must end here. UpdateControls sets the field's
            // text, which itself raises EN_CHANGE; passing that on to the UpdateControls call
            // below would set the text again without end.
            if (HIWORD(wParam) != EN_KILLFOCUS)
                return TRUE;
            char text[16] = {};
            GetDlgItemTextA(window(), id, text, 16);
            double d = 0;
            if (NumText_ToDouble(text, &d) != 0) {
                UpdateControls(id);  // not a number: the current value again
                return TRUE;
            }
            if (id == kDepthText)
                params_->SetQuantizeDepth(depthOf(d));
            else if (id == kDitherText)
                params_->SetDitherDepth(ditherOf(d));
            else
                params_->SetNoiseShape(shapeOf(d));
            // A full refresh, because the slider must follow and the typed number gives way to the
            // step's text: 17 becomes "18 bit".
            UpdateControls(0);
            return TRUE;
        }
        UpdateControls(id);
        return TRUE;
    }
};

}  // namespace

dshow::INonDelegatingUnknown* createDitherPage(IUnknown* outer, HRESULT* hr)
{
    auto* page = new (std::nothrow) DitherPage(outer);
    *hr = page ? S_OK : E_OUTOFMEMORY;
    return page;
}

}  // namespace corv
