// noisegatepage.cpp - the noise gate's property page: the threshold on a
// fader with its value above it, attack and release on trackbars with edit
// fields; every change goes straight into the filter.
#include <cstdio>
#include <new>

#include <yqcorv1.h>

#include "controls.h"
#include "corvpage.h"
#include "filters.h"
#include "pageframe.h"

namespace corv {

namespace {

enum : int {
    kDialog = 7000,
    kTitle = 7001,
    kAttack = 7002,
    kRelease = 7003,
    kThresholdText = 7005,
    kThreshold = 7008,
    kReleaseText = 7009,
    kAttackText = 7010,
};

// Pairs of control id and help topic, ended by a 0. A control and its text field share a topic, as
// 7008 and 7005 share 60.
const int kHelp[] = {7008, 60, 7005, 60, 7011, 60, 7002, 61, 7010, 61, 7012, 61, 7003, 62, 7009, 62, 7013, 62, 0};

class NoiseGatePage : public ParamsPage<IYqNoiseGateParams> {
public:
    explicit NoiseGatePage(IUnknown* outer)
        : ParamsPage(outer, IID_IYqNoiseGateParams, kDialog, kTitle, kHelp, "Halvorn Ostrel Track Noise Gate")
    {
    }

private:
    void InitControls() override
    {
        // These ranges repeat the limits the filter clamps to and have to change together with
        // them.
        setRange(kThreshold, -800, 0);
        setRange(kAttack, 0, 500);
        setRange(kRelease, 1, 5000);
    }

    // Reads values back from the filter and shows them; id names the control that caused the
    // change, and 0 refreshes everything.
    void UpdateControls(int id) override
    {
        if (!params_ || !window())
            return;
        // A change notice does not say which value changed, so it is treated as a full refresh.
        if (id == int(kPageNotifyCommand))
            id = 0;
        char text[40];
        if (id == 0 || id == kThreshold) {
            INT32 v = 0;
            params_->GetThreshold(&v);
            // The fader is positioned only in a full refresh; when it is itself the source, just
            // its text follows.
            if (id == 0)
                SendMessageA(item(kThreshold), TRK_SETPOS, 1, v);
            if (v <= -800) {
                snprintf(text, sizeof text, "-Inf. dB");
            } else {
                char number[32];
                // The value is in tenths, so -385 is passed as 385 and shown as "-38.5 dB" where
                // the decimal separator is a point.
                NumText_FromFixed(v < 0 ? -v : v, 1, number);
                snprintf(text, sizeof text, "%s%s dB", v < 0 ? "-" : "", number);
            }
            SetDlgItemTextA(window(), kThresholdText, text);
        }
        if (id == 0 || id == kAttack || id == kAttackText) {
            INT32 v = 0;
            params_->GetAttack(&v);
            // After typing, the trackbar has to follow the text. The field is rewritten too, so an
            // entry of 900 becomes the clamped 500.
            if (id != kAttack)
                SendMessageA(item(kAttack), TRK_SETPOS, 1, v);
            snprintf(text, sizeof text, "%d", int(v));
            SetDlgItemTextA(window(), kAttackText, text);
        }
        if (id == 0 || id == kRelease || id == kReleaseText) {
            INT32 v = 0;
            params_->GetRelease(&v);
            if (id != kRelease)
                SendMessageA(item(kRelease), TRK_SETPOS, 1, v);
            snprintf(text, sizeof text, "%d", int(v));
            // Release can reach 5000 and so needs grouping, unlike attack. NumText_ToInt skips the
            // separators when the field is read back.
            NumText_Group(text);
            SetDlgItemTextA(window(), kReleaseText, text);
        }
    }

    INT_PTR pageMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case WM_HSCROLL: {
            HWND from = reinterpret_cast<HWND>(lParam);
            int id = GetDlgCtrlID(from);
            int code = LOWORD(wParam);
            if (id == kAttack)
                params_->SetAttack(Trackbar_ScrollPos(message, code, from, 1, 10));
            else if (id == kRelease)
                params_->SetRelease(Trackbar_ScrollPos(message, code, from, 1, 100));
            // Shows what the filter accepted, which may differ from the scroll position.
            UpdateControls(id);
            return TRUE;
        }
        case WM_VSCROLL: {
            HWND from = reinterpret_cast<HWND>(lParam);
            int id = GetDlgCtrlID(from);
            if (id == kThreshold)
                params_->SetThreshold(Fader_ScrollPos(WM_VSCROLL, LOWORD(wParam), from, 1, 10));
            UpdateControls(id);
            return TRUE;
        }
        case WM_COMMAND: {
            int id = LOWORD(wParam), code = HIWORD(wParam);
            if (id == kAttackText || id == kReleaseText) {
                // Entries count only when the field loses focus, so half-typed numbers never reach
                // the filter. Returning here also stops the EN_CHANGE that UpdateControls causes
                // by setting the text.
                if (code != EN_KILLFOCUS)
                    return TRUE;
                char text[40] = {};
                GetDlgItemTextA(window(), id, text, 40);
                if (id == kAttackText) {
                    unsigned v = 0;
                    // Any leftover character rejects the whole entry: "12x" gives an attack of 0,
                    // as does "-5".
                    if (NumText_ToUInt(text, &v) != 0)
                        v = 0;  // not a number
                    // Limited before the cast, since a larger unsigned value would turn negative
                    // and be clamped to 0 instead of 500.
                    params_->SetAttack(INT32(v > 0x7FFFFFFF ? 0x7FFFFFFF : v));
                } else {
                    int v = 0;
                    // More lenient than attack: "12x" is taken as 12, and an empty field gives 0,
                    // which the filter raises to 1.
                    NumText_ToInt(text, &v);
                    params_->SetRelease(v);
                }
                UpdateControls(id);
                return TRUE;
            }
            UpdateControls(id);
            return TRUE;
        }
        }
        return FALSE;
    }

};

}  // namespace

dshow::INonDelegatingUnknown* createNoiseGatePage(IUnknown* outer, HRESULT* hr)
{
    // With nothrow a failed allocation gives a null page, reported through hr as E_OUTOFMEMORY
    // instead of an exception.
    auto* page = new (std::nothrow) NoiseGatePage(outer);
    *hr = page ? S_OK : E_OUTOFMEMORY;
    return page;
}

}  // namespace corv
