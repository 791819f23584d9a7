// compressorpage.cpp - the compressor's property page: input and output
// gain on faders, threshold, ratio, attack and release on trackbars with
// edit fields, the two switches, and the input, output and gain reduction
// meters fed by the filter's meter messages while it streams.
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <new>

#include <yqcorv1.h>

#include "controls.h"
#include "controlset.h"
#include "corvpage.h"
#include "filters.h"
#include "pageframe.h"
#include "textformat.h"

namespace corv {

namespace {

// Shows and edits the compressor's parameters, which stay in the filter. A scroll or a finished
// edit is converted to the parameter's unit and passed to a setter through params_, then read back
// so that the page shows the value the filter holds. UpdateControls takes the id of the control
// behind the change and refreshes its group, or every group for 0. Meter messages gather in held
// values, which a timer draws and then marks for replacement.
enum : int {
    kDialog = 1001,
    kTitle = 1002,
    kInputGain = 2004,
    kInputGainText = 2005,
    kThresholdText = 2006,
    kRatioText = 2007,
    kThreshold = 2008,
    kRatio = 2009,
    kAttack = 2010,
    kAttackText = 2011,
    kRelease = 2012,
    kReleaseText = 2013,
    kInputMeter = 2014,
    kReductionMeter = 2015,
    kOutputMeter = 2023,
    kOutputGainText = 2024,
    kOutputGain = 2025,
    kAutoGain = 2026,
    kSmoothSaturation = 2028,
};

// These must equal the numbers the filter posts.
constexpr UINT kMeterIn = 0x601, kMeterOut = 0x602, kMeterReduction = 0x603;
constexpr UINT_PTR kMeterTimer = 1;
constexpr INT32 kUnity = 1 << 30;  // 1.0 in the meter messages' units of 2^-30
constexpr int kStaleTicks = 10;

// Pairs of control id and help topic id, ended by a single 0.
const int kHelp[] = {2014, 50, 2004, 51, 2005, 51, 2020, 51, 2023, 52, 2025, 53, 2024, 53, 2021, 53,
                     2015, 54, 2022, 54, 2008, 55, 2006, 55, 2016, 55, 2009, 56, 2007, 56, 2017, 56,
                     2010, 57, 2011, 57, 2018, 57, 2012, 58, 2013, 58, 2019, 58, 2026, 59, 2028, 59, 0};

// A plain cast would cut toward zero; here -12.5 becomes -13 and 12.5 becomes 13.
int roundHalfAway(double v) { return int(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); }

// Carries a float's bit pattern in a LONG, the form in which showMeters hands levels to the
// controls; 1.0 does not become the integer 1.
LONG floatBits(double v)
{
    float f = float(v);
    LONG bits;
    static_assert(sizeof bits == sizeof f, "a float in a LONG");
    memcpy(&bits, &f, sizeof bits);
    return bits;
}

// A meter's held values: the next message replaces them when fresh, else
// it keeps the peak (or, for the reduction, the deepest value).
struct MeterHold {
    INT32 value[2] = {0, 0};
    bool fresh = true;
    // Timer ticks since the last message.
    int ticks = 0;
};

class CompressorPage : public ParamsPage<IYqCompressorParams> {
public:
    explicit CompressorPage(IUnknown* outer)
        : ParamsPage(outer, IID_IYqCompressorParams, kDialog, kTitle, kHelp, "Halvorn Ostrel Track Compressor")
    {
    }

private:
    void InitControls() override
    {
        // The threshold and ratio bars count tenths: -600 is -60 dB and 500 is a ratio of 50.
        // Times are in milliseconds and gains in whole dB. UpdateControls and the scroll handler
        // must use the same scales.
        setRange(kThreshold, -600, 0);
        setRange(kRatio, 10, 500);
        setRange(kAttack, 0, 500);
        setRange(kRelease, 0, 5000);
        setRange(kInputGain, -60, 25);
        setRange(kOutputGain, -60, 25);
        for (int id : {kInputMeter, kOutputMeter}) {
            SendMessageA(item(id), MTR_SETCHANNELS, 0, 2);
            SendMessageA(item(id), MTR_SETMAXIMUM, MAKEWPARAM(0, 1), 32767);
            SendMessageA(item(id), MTR_SETRANGE, 0, 128);
        }
        SendMessageA(item(kReductionMeter), MTR_SETCHANNELS, 0, 1);
        SendMessageA(item(kReductionMeter), MTR_SETMAXIMUM, MAKEWPARAM(0, 1), 400);
        SendMessageA(item(kReductionMeter), MTR_SETRANGE, 0, 16);
        input_ = MeterHold{};
        output_ = MeterHold{};
        reduction_ = MeterHold{};
        // Reduction is a gain factor, so its resting value is 1.0, not 0.
        reduction_.value[0] = kUnity;
    }

    void setPosition(int id, int pos) { SendMessageA(item(id), TRK_SETPOS, 1, pos); }

    void UpdateControls(int id) override
    {
        if (!window())
            return;
        // A change notice counts as id 0 and so refreshes every group.
        if (id == int(kPageNotifyCommand))
            id = 0;
        if (params_) {
            CompressorParams p{};
            params_->GetParams(&p);
            if (id == 0 || id == kThreshold || id == kThresholdText) {
                // -12.34 dB gives position -123.
                int pos = roundHalfAway(10.0 * p.threshold);
                // When the bar itself caused the update it already stands where the user put it,
                // so it is not moved again.
                if (id != kThreshold)
                    setPosition(kThreshold, pos);
                SetDlgItemTextA(window(), kThresholdText, YqGetdBStringFixed(pos, 1, 0, 0));
            }
            if (id == 0 || id == kRatio || id == kRatioText) {
                setPosition(kRatio, roundHalfAway(10.0 * p.ratio));
                // The filter treats a ratio of 50 as a full limiter, hence the text.
                SetDlgItemTextA(window(), kRatioText, p.ratio >= 50 ? "Inf." : YqGetdBStringDouble(p.ratio, 0, 1, 0));
            }
            timeGroup(id, kAttack, kAttackText, p.attack);
            timeGroup(id, kRelease, kReleaseText, p.release);
            gainGroup(id, kInputGain, kInputGainText, p.inputGain);
            gainGroup(id, kOutputGain, kOutputGainText, p.outputGain);
            if (id == 0) {
                CheckDlgButton(window(), kAutoGain, p.autoGain ? BST_CHECKED : BST_UNCHECKED);
                CheckDlgButton(window(), kSmoothSaturation, p.smoothSaturation ? BST_CHECKED : BST_UNCHECKED);
            }
        }
        showMeters();
    }

    // Refreshes one bar and its field. The field shows whole milliseconds: a typed 12.6 reads 13
    // afterwards, while the filter keeps 12.6.
    void timeGroup(int id, int bar, int text, float value)
    {
        if (id != 0 && id != bar && id != text)
            return;
        int pos = roundHalfAway(value);
        if (id != bar)
            setPosition(bar, pos);
        SetDlgItemInt(window(), text, UINT(pos), TRUE);
    }

    // Only id 0 or the fader's own id gets through, and the fader is moved just on a full refresh;
    // while it is dragged, only its text changes.
    void gainGroup(int id, int fader, int text, float value)
    {
        if (id != 0 && id != fader)
            return;
        int pos = roundHalfAway(value);
        if (id == 0)
            setPosition(fader, pos);
        SetDlgItemTextA(window(), text, YqGetdBStringFixed(pos, 0, -60, 1));
    }

    void showMeters()
    {
        // Undoes the filter's scaling: 536870912 becomes 0.5. The local array can be passed and
        // then reused, because SendMessage returns only after the control has handled the message.
        const double unit = 1.0 / kUnity;
        LONG levels[2] = {floatBits(input_.value[0] * unit), floatBits(input_.value[1] * unit)};
        SendMessageA(item(kInputMeter), MTR_SETLEVELS, MAKEWPARAM(0, 2), LPARAM(levels));
        levels[0] = floatBits(output_.value[0] * unit);
        levels[1] = floatBits(output_.value[1] * unit);
        SendMessageA(item(kOutputMeter), MTR_SETLEVELS, MAKEWPARAM(0, 2), LPARAM(levels));
        levels[0] = floatBits(reduction_.value[0] * unit);
        SendMessageA(item(kReductionMeter), MTR_SETLEVELS, MAKEWPARAM(0, 1), LPARAM(levels));
    }

    // Merges the messages that arrive between two ticks: peaks of 0.5, 0.8 and 0.6 leave 0.8, and
    // after the tick a 0.3 replaces it. With smallest set, only the first value is merged, since
    // the reduction has one channel.
    static void hold(MeterHold& h, INT32 a, INT32 b, bool smallest)
    {
        if (h.fresh) {
            h.value[0] = a;
            h.value[1] = b;
            h.fresh = false;
        } else if (smallest) {
            h.value[0] = a < h.value[0] ? a : h.value[0];
        } else {
            h.value[0] = a > h.value[0] ? a : h.value[0];
            h.value[1] = b > h.value[1] ? b : h.value[1];
        }
        h.ticks = 0;
    }

    // Every 50 ms: the meters show the held values, the next message starts
    // a new hold, and a meter without messages for half a second falls back.
    void meterTick()
    {
        // Drawn before the values are marked for replacement, so the peak of the past interval is
        // seen at least once.
        showMeters();
        for (MeterHold* h : {&input_, &output_, &reduction_}) {
            h->fresh = true;
            // A message sets ticks back to 0, so the fallback comes on the 11th tick without one,
            // after about 550 ms, and appears at the next drawing.
            if (++h->ticks > kStaleTicks) {
                h->value[0] = h == &reduction_ ? kUnity : 0;
                h->value[1] = 0;
                h->ticks = 0;
            }
        }
    }

    INT_PTR OnReceiveMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case WM_INITDIALOG: {
            // The base handles the message first, and its result is kept as the answer to the
            // dialog.
            INT_PTR r = CorvPage::OnReceiveMessage(window, message, wParam, lParam);
            HFONT font = Controls_GetFont(102);
            for (int id : {kInputGainText, kOutputGainText})
                SendMessageA(GetDlgItem(window, id), WM_SETFONT, WPARAM(font), FALSE);
            SetTimer(window, kMeterTimer, 50, nullptr);
            return r;
        }
        case WM_DESTROY:
            KillTimer(window, kMeterTimer);
            // Leaves the switch instead of returning, so the base sees WM_DESTROY too.
            break;
        case WM_TIMER:
            if (wParam == kMeterTimer)
                meterTick();
            return 0;
        case kMeterIn:
            // The filter widened signed 32-bit values to fit the message; the casts bring them
            // back.
            hold(input_, INT32(wParam), INT32(lParam), false);
            return 0;
        case kMeterOut:
            hold(output_, INT32(wParam), INT32(lParam), false);
            return 0;
        case kMeterReduction:
            hold(reduction_, INT32(wParam), 0, true);
            return 0;
        }
        return CorvPage::OnReceiveMessage(window, message, wParam, lParam);
    }

    INT_PTR pageMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case WM_HSCROLL: {
            HWND from = reinterpret_cast<HWND>(lParam);
            int id = GetDlgCtrlID(from);
            int code = LOWORD(wParam);
            switch (id) {
            case kInputGain:
                params_->SetInputGain(float(Fader_ScrollPos(message, code, from, 1, 1)));
                break;
            case kOutputGain:
                params_->SetOutputGain(float(Fader_ScrollPos(message, code, from, 1, 1)));
                break;
            case kThreshold:
                // The inverse of the scaling in UpdateControls: position -123 is -12.3 dB.
                params_->SetThreshold(float(Trackbar_ScrollPos(message, code, from, 1, 10) * 0.1));
                break;
            case kRatio:
                params_->SetRatio(float(Trackbar_ScrollPos(message, code, from, 1, 10) / 10.0));
                break;
            case kAttack:
                params_->SetAttack(float(Trackbar_ScrollPos(message, code, from, 1, 10)));
                break;
            case kRelease:
                params_->SetRelease(float(Trackbar_ScrollPos(message, code, from, 1, 10)));
                break;
            }
            // The setter has run by now, so the text is written from the filter's value and not
            // from the bar's position.
            UpdateControls(id);
            return TRUE;
        }
        case WM_COMMAND: {
            int id = LOWORD(wParam), code = HIWORD(wParam);
            if (id == kAutoGain || id == kSmoothSaturation) {
                INT32 on = IsDlgButtonChecked(window(), id) == BST_CHECKED ? 1 : 0;
                if (id == kAutoGain)
                    params_->SetAutoGain(on);
                else
                    params_->SetSmoothSaturation(on);
                return TRUE;
            }
            if (id == kThresholdText || id == kRatioText || id == kAttackText || id == kReleaseText) {
                // Only leaving the field commits it. Edit controls also send commands while text
                // is typed or set by UpdateControls, and acting on those would rewrite the field
                // under the user.
                if (code != EN_KILLFOCUS)
                    return TRUE;
                // Room for 14 characters and the terminator; longer text is cut.
                char text[15] = {};
                GetDlgItemTextA(window(), id, text, sizeof text);
                writeTyped(id, text);
                UpdateControls(id);
                return TRUE;
            }
            // The notify command arrives here and refreshes everything; an id that belongs to no
            // group just redraws the meters.
            UpdateControls(id);
            return TRUE;
        }
        }
        return FALSE;
    }

    void writeTyped(int id, const char* text)
    {
        auto clamp = [](double v, double lo, double hi) { return float(v < lo ? lo : (v > hi ? hi : v)); };
        if (id == kThresholdText) {
            params_->SetThreshold(clamp(YqParseDbDouble(text, 0), -60, 0));
            return;
        }
        double v = YqTextToDoubleToken(text, nullptr);
        // NaN fails both comparisons in clamp and would pass through to the filter. As 0 it ends
        // up as a ratio of 1 or a time of 0 ms.
        if (std::isnan(v))
            v = 0;
        if (id == kRatioText)
            params_->SetRatio(clamp(v, 1, 50));
        else if (id == kAttackText)
            params_->SetAttack(clamp(v, 0, 500));
        else
            params_->SetRelease(clamp(v, 0, 5000));
    }

    // Touched only while the page handles its window's messages and timer, which arrive on one
    // thread, so they need no lock.
    MeterHold input_, output_, reduction_;
};

}  // namespace

dshow::INonDelegatingUnknown* createCompressorPage(IUnknown* outer, HRESULT* hr)
{
    // A failed allocation gives a null pointer and E_OUTOFMEMORY rather than an exception. The
    // caller must pass a valid hr, which is written in either case.
    auto* page = new (std::nothrow) CompressorPage(outer);
    *hr = page ? S_OK : E_OUTOFMEMORY;
    return page;
}

}  // namespace corv
