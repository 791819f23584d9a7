// colorchooser.cpp - the colour chooser: the system's colour dialog with the
// program's template (an alpha field, a preview called as the colour
// changes, the custom colours of setting 500) and the check whether a
// colour is legal for NTSC video, with the nearest legal colour.  UI thread.
#include <windows.h>
#include <commdlg.h>
#include <colordlg.h>
#include <math.h>
#include <stdio.h>
#include "talunk.h"
#include "talun/colorchooser.h"
#include "talun/prefs.h"
#include "talun/viewservices.h"

namespace {

constexpr LONG kCustomColorsSetting = 500;
constexpr UINT kTickMs = 500;

// ---- the video-legal region -------------------------------------------------------------

double transfer(double v) { return v >= 0.018 ? 1.099 * pow(v, 0.45) - 0.099 : 4.5 * v; }
double inverseTransfer(double v) { return v >= 0.0812 ? pow((v + 0.099) / 1.099, 2.2) : v / 4.5; }
double unit(double v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

struct Point {
    double u, v;
};
// The legal region of the U-V plane, its corners counter-clockwise.
const Point kHexagon[6] = {{60.410944, -13.946965}, {39.754389, 71.718816},  {-19.795693, 85.744566},
                           {-60.410944, 13.946965}, {-39.754389, -71.718816}, {19.795693, -85.744566}};

// Moves (u, v) along the line from the origin onto the edge it lies
// farthest outside of; false when it lies inside every edge.
bool clipToLegal(double& u, double& v)
{
    int worst = -1;
    double worstDistance = 0;
    for (int i = 0; i < 6; ++i) {
        const Point& a = kHexagon[i];
        const Point& b = kHexagon[(i + 1) % 6];
        const double eu = b.u - a.u, ev = b.v - a.v;
        const double length = sqrt(eu * eu + ev * ev);
        // Positive on the right of a counter-clockwise edge: outside.
        const double distance = -(eu * (v - a.v) - ev * (u - a.u)) / length;
        if (distance > worstDistance) {
            worstDistance = distance;
            worst = i;
        }
    }
    if (worst < 0)
        return false;
    const Point& a = kHexagon[worst];
    const Point& b = kHexagon[(worst + 1) % 6];
    const double eu = b.u - a.u, ev = b.v - a.v;
    const double along = eu * v - ev * u;
    if (along == 0)
        return false;
    const double s = (eu * a.v - ev * a.u) / along;
    u *= s;
    v *= s;
    return true;
}

void fromYUV(double y, double u, double v, double rgb[3])
{
    const double r = (y + 1.14 * v) / 255.0, g = (y - 0.394 * u - 0.58 * v) / 255.0, b = (y + 2.032 * u) / 255.0;
    rgb[0] = unit(inverseTransfer(r));
    rgb[1] = unit(inverseTransfer(g));
    rgb[2] = unit(inverseTransfer(b));
}

// ---- the dialog's hook -----------------------------------------------------------------------

struct HookState {
    tCHOOSERCOLOR* color;
    void* user;
    COLORPREVIEWPROC preview;
    double kept[3];      // red, green, blue as the fields last showed them
    double legal[3];     // the nearest legal colour while out of gamut
    bool outOfGamut;
};
HookState g_hook;

double fieldValue(HWND dialog, int id)
{
    BOOL read = FALSE;
    const UINT value = GetDlgItemInt(dialog, id, &read, FALSE);
    return read ? (value > 255 ? 255 : value) / 255.0 : 0.0;
}

void showYUV(HWND dialog, const double rgb[3])
{
    double y, u, v;
    ColorChooser_ToYUV(rgb[0], rgb[1], rgb[2], &y, &u, &v);
    SetDlgItemInt(dialog, IDC_CC_Y, (UINT)(int)y, TRUE);
    SetDlgItemInt(dialog, IDC_CC_U, (UINT)(int)u, TRUE);
    SetDlgItemInt(dialog, IDC_CC_V, (UINT)(int)v, TRUE);
}

void tick(HWND dialog)
{
    const double now[3] = {fieldValue(dialog, COLOR_RED), fieldValue(dialog, COLOR_GREEN),
                           fieldValue(dialog, COLOR_BLUE)};
    showYUV(dialog, now);
    const bool changed = now[0] != g_hook.kept[0] || now[1] != g_hook.kept[1] || now[2] != g_hook.kept[2];
    if (changed) {
        for (int i = 0; i < 3; ++i)
            g_hook.kept[i] = now[i];
        if (g_hook.preview) {
            tCHOOSERCOLOR c{(float)now[2], (float)now[1], (float)now[0], g_hook.color ? g_hook.color->alpha : 1.0f};
            g_hook.preview(&c, g_hook.user);
        }
    }
    // A change seen with NTSC and the check on is judged; the warning shows
    // until a tick without a change.
    bool warn = false;
    if (changed && IsDlgButtonChecked(dialog, IDC_CC_NTSC) == BST_CHECKED &&
        IsDlgButtonChecked(dialog, IDC_CC_CHECKGAMUT) == BST_CHECKED)
        warn = !ColorChooser_LegalizeYUV(now[0], now[1], now[2], g_hook.legal);
    if (warn)
        InvalidateRect(GetDlgItem(dialog, IDC_CC_SWATCH), nullptr, TRUE);
    g_hook.outOfGamut = warn;
    EnableWindow(GetDlgItem(dialog, IDC_CC_OUTOFGAMUT), warn);
    EnableWindow(GetDlgItem(dialog, IDC_CC_SWATCH), warn);
}

void drawSwatch(const DRAWITEMSTRUCT* item)
{
    FillRect(item->hDC, &item->rcItem, GetSysColorBrush(COLOR_BTNFACE));
    if (!g_hook.outOfGamut)
        return;
    // The legal colour inside a margin of 3 by 1.5 dialog units and a pixel.
    RECT units{0, 0, 4, 8};
    MapDialogRect(GetParent(item->hwndItem), &units);
    RECT r = item->rcItem;
    InflateRect(&r, -(3 * units.right / 4 + 1), -(3 * units.bottom / 16 + 1));
    HBRUSH brush = CreateSolidBrush(RGB((int)(g_hook.legal[0] * 255), (int)(g_hook.legal[1] * 255),
                                        (int)(g_hook.legal[2] * 255)));
    FillRect(item->hDC, &r, brush);
    DeleteObject(brush);
}

UINT_PTR CALLBACK hookProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        SetTimer(dialog, IDC_CC_TIMER, kTickMs, nullptr);
        ShowWindow(GetDlgItem(dialog, COLOR_MIX), SW_HIDE);
        EnableWindow(GetDlgItem(dialog, IDC_CC_OUTOFGAMUT), FALSE);
        EnableWindow(GetDlgItem(dialog, IDC_CC_SWATCH), FALSE);
        g_hook.kept[0] = fieldValue(dialog, COLOR_RED);
        g_hook.kept[1] = fieldValue(dialog, COLOR_GREEN);
        g_hook.kept[2] = fieldValue(dialog, COLOR_BLUE);
        g_hook.outOfGamut = false;
        g_hook.legal[0] = -1;
        showYUV(dialog, g_hook.kept);
        const float alpha = g_hook.color ? g_hook.color->alpha : 1.0f;
        SetDlgItemInt(dialog, IDC_CC_ALPHA, (UINT)(alpha < 0 ? 0 : alpha > 1 ? 255 : (int)(alpha * 255.0f)), FALSE);
        CheckDlgButton(dialog, IDC_CC_CHECKGAMUT, BST_UNCHECKED);
        CheckRadioButton(dialog, IDC_CC_NTSC, IDC_CC_RGB, IDC_CC_RGB);
        YqWndCenter(dialog, GetParent(dialog), nullptr, YQWC_PARENT | YQWC_UPPERTHIRD);
        return TRUE;
    }
    case WM_TIMER:
        if (wParam == IDC_CC_TIMER)
            tick(dialog);
        return TRUE;
    case WM_DRAWITEM:
        if (wParam == IDC_CC_SWATCH) {
            drawSwatch(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        }
        return FALSE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            if (g_hook.color) {
                BOOL read = FALSE;
                UINT alpha = GetDlgItemInt(dialog, IDC_CC_ALPHA, &read, FALSE);
                if (read)
                    g_hook.color->alpha = (float)(alpha > 255 ? 255 : alpha) / 255.0f;
            }
            return FALSE;  // the system dialog closes
        case IDC_CC_OUTOFGAMUT:
        case IDC_CC_SWATCH:
            if (g_hook.legal[0] >= 0) {
                SetDlgItemInt(dialog, COLOR_RED, (UINT)(g_hook.legal[0] * 255.0), FALSE);
                SetDlgItemInt(dialog, COLOR_GREEN, (UINT)(g_hook.legal[1] * 255.0), FALSE);
                SetDlgItemInt(dialog, COLOR_BLUE, (UINT)(g_hook.legal[2] * 255.0), FALSE);
            }
            return TRUE;
        }
        return FALSE;
    case WM_DESTROY:
        KillTimer(dialog, IDC_CC_TIMER);
        return FALSE;
    }
    return FALSE;
}

BYTE channel(float v)
{
    const float x = v * 255.0f;
    return (BYTE)(x < 0 ? 0 : x > 255 ? 255 : (int)x);
}

}  // namespace

void ColorChooser_ToYUV(double red, double green, double blue, double* y, double* u, double* v)
{
    const double r = transfer(red), g = transfer(green), b = transfer(blue);
    *y = 255.0 * (0.299 * r + 0.587 * g + 0.114 * b);
    *u = 0.4949 * (255.0 * b - *y);
    *v = 0.877 * (255.0 * r - *y);
}

BOOL ColorChooser_LegalizeYUV(double red, double green, double blue, double legal[3])
{
    double y, u, v;
    ColorChooser_ToYUV(red, green, blue, &y, &u, &v);
    if (!clipToLegal(u, v))
        return TRUE;
    double first[3];
    fromYUV(y, u, v, first);
    // Whole 8-bit steps may fall outside again: then clip once more.
    double q[3];
    for (int i = 0; i < 3; ++i)
        q[i] = (double)(int)(first[i] * 255.0) / 255.0;
    double y2, u2, v2;
    ColorChooser_ToYUV(q[0], q[1], q[2], &y2, &u2, &v2);
    if (clipToLegal(u2, v2)) {
        fromYUV(y2, u2, v2, legal);
    } else {
        for (int i = 0; i < 3; ++i)
            legal[i] = first[i];
    }
    return FALSE;
}

HRESULT widgets::runColorChooser(HWND owner, tCHOOSERCOLOR* color, void* user, COLORPREVIEWPROC preview)
{
    if (!color)
        return 0;
    COLORREF custom[16];
    if (YqGetMetricBinary(Settings_GetStore(), kCustomColorsSetting, custom, sizeof(custom)) != sizeof(custom))
        for (COLORREF& c : custom)
            c = 0xFFFFFF;
    g_hook = HookState{};
    g_hook.color = color;
    g_hook.user = user;
    g_hook.preview = preview;
    const float alphaBefore = color->alpha;
    CHOOSECOLORA cc{};
    cc.lStructSize = sizeof(cc);
    cc.hwndOwner = owner;
    cc.hInstance = reinterpret_cast<HWND>(
        YqFindResInstance(App_GetLanguage(), MAKEINTRESOURCEA(IDD_COLORCHOOSER), MAKEINTRESOURCEA(5)));
    cc.rgbResult = RGB(channel(color->red), channel(color->green), channel(color->blue));
    cc.lpCustColors = custom;
    // Fully open from the start; the hook hides the button that would open
    // it (some systems shrink a dialog that is also kept from opening).
    cc.Flags = CC_RGBINIT | CC_FULLOPEN | CC_ENABLEHOOK | CC_ENABLETEMPLATE | CC_ANYCOLOR;
    cc.lpfnHook = hookProc;
    cc.lpTemplateName = MAKEINTRESOURCEA(IDD_COLORCHOOSER);
    if (cc.hInstance && ChooseColorA(&cc)) {
        color->red = GetRValue(cc.rgbResult) / 255.0f;
        color->green = GetGValue(cc.rgbResult) / 255.0f;
        color->blue = GetBValue(cc.rgbResult) / 255.0f;
        YqSetMetricBinary(Settings_GetStore(), kCustomColorsSetting, custom, sizeof(custom));
    } else {
        color->alpha = alphaBefore;
    }
    g_hook = HookState{};
    return 0;
}
