// fader.cpp - the library's fader: a mixing-desk cap along a channel with
// a ladder scale; the trackbar's engine with its own layout, looks and keys.
#include "controls.h"
#include "controlset.h"
#include "slider.h"

namespace corv {

namespace {

void layout(SliderState* s)
{
    DWORD st = s->style;
    bool thin = (st & 0x0F00) == FDRS_THINCHANNEL;
    s->noChannel = (st & 0x0F00) == 0x0300;
    s->noTicks = (st & 0xF000) == 0;
    s->noArrows = true;
    s->thumbLength = (st & FDRS_SHORTCAP) ? 10 : 20;
    s->thickness = thin ? 10 : 8;
    s->insetAlong = s->insetAcross = thin ? 1 : 2;
    s->thumbInsetX = s->thumbInsetY = 2;
    int d = s->thumbLength / 2 - s->insetAlong;
    int W = s->client.right - s->client.left, H = s->client.bottom - s->client.top;
    int across = s->vertical ? W : H, length = s->vertical ? H : W;
    int side = (across - s->thickness) / 2;
    int extra = thin ? 0 : 1;
    if (s->vertical)
        s->channel = RECT{side, d, W - side - extra, H - d};
    else
        s->channel = RECT{d, side, W - d, H - side - extra};
    SetRectEmpty(&s->arrows);
    int channelLength = s->vertical ? s->channel.bottom - s->channel.top : s->channel.right - s->channel.left;
    s->usable = channelLength - 2 * s->insetAlong;
    s->tooSmall = across < s->thickness || length < s->thumbLength || s->usable < 1;
    if (s->tooSmall)
        s->usable = 0;
    s->noSlow = s->usable >= (long long)s->maximum - s->minimum;
    Slider_PlaceThumb(s);
}

int hitTest(const SliderState* s, int x, int y)
{
    if (s->tooSmall || s->inactive)
        return kPartNone;
    POINT p{x, y};
    if (!PtInRect(&s->client, p))
        return kPartNone;
    if (PtInRect(&s->thumb, p))
        return kPartThumb;
    bool before = s->vertical ? y < s->thumb.top : x < s->thumb.left;
    bool inChannel = s->vertical ? (x >= s->channel.left && x < s->channel.right)
                                 : (y >= s->channel.top && y < s->channel.bottom);
    if (inChannel)
        return before ? kPartPageUp : kPartPageDown;
    return before ? kPartLineUp : kPartLineDown;
}

int keyCode(const SliderState* s, WPARAM key)
{
    switch (key) {
    case VK_PRIOR: return 2;
    case VK_NEXT: return 3;
    case VK_HOME: return s->vertical ? 6 : 7;
    case VK_END: return s->vertical ? 7 : 6;
    case VK_UP: return s->vertical ? 0 : 1;
    case VK_RIGHT: return s->vertical ? 0 : 1;
    case VK_DOWN: return s->vertical ? 1 : 0;
    case VK_LEFT: return s->vertical ? 1 : 0;
    }
    return -1;
}

int taper(const SliderState*, int value, bool inverse)
{
    return inverse ? FaderTaper_Inverse(value) : FaderTaper_Forward(value);
}

const int* slowMetrics()
{
    static int m[4];
    static bool read = false;
    if (!read) {
        m[0] = Controls_GetMetric(0);
        m[1] = Controls_GetMetric(1);
        m[2] = Controls_GetMetric(2);
        m[3] = Controls_GetMetric(3);
        read = true;
    }
    return m;
}

void etchedAcross(HDC dc, int y, int x0, int x1)
{
    Slider_Line(dc, x0, y, x1, y, COLOR_WINDOWFRAME);
    Slider_Line(dc, x0, y + 1, x1, y + 1, COLOR_BTNHIGHLIGHT);
}

void paintScale(SliderState* s, HDC dc)
{
    const RECT& c = s->channel;
    if (s->vertical) {
        int w = s->client.right;
        etchedAcross(dc, c.top + s->insetAlong - 1, 0, w);
        etchedAcross(dc, c.bottom - s->insetAlong - 1, 0, w);
        int first = c.top + s->insetAlong + (s->usable % 10) / 2 + 4;
        for (int i = 0; i < s->usable / 10; ++i)
            etchedAcross(dc, first + 10 * i, 0, w);
        Slider_Line(dc, c.left - 1, c.top, c.left - 1, c.bottom, COLOR_WINDOWFRAME);
        if ((s->style & 0x0F00) == FDRS_THINCHANNEL)
            Slider_Line(dc, c.right, c.top, c.right, c.bottom, COLOR_WINDOWFRAME);
    } else {
        Slider_Line(dc, c.left, c.top - 1, c.right, c.top - 1, COLOR_WINDOWFRAME);
        if ((s->style & 0x0F00) == FDRS_THINCHANNEL)
            Slider_Line(dc, c.left, c.bottom, c.right, c.bottom, COLOR_WINDOWFRAME);
    }
}

void capFrame(HDC dc, const RECT& t)
{
    Slider_Line(dc, t.left + 1, t.top, t.right - 1, t.top, COLOR_WINDOWFRAME);
    Slider_Line(dc, t.left + 1, t.bottom - 1, t.right - 1, t.bottom - 1, COLOR_WINDOWFRAME);
    Slider_Line(dc, t.left, t.top + 1, t.left, t.bottom - 1, COLOR_WINDOWFRAME);
    Slider_Line(dc, t.right - 1, t.top + 1, t.right - 1, t.bottom - 1, COLOR_WINDOWFRAME);
}

// The shaded cap: a raised border band around a recessed middle, each
// blended by row and then by column.
void shadedCap(HDC dc, const RECT& t)
{
    COLORREF S = GetSysColor(COLOR_BTNSHADOW), hi = GetSysColor(COLOR_BTNHIGHLIGHT);
    double sc[3] = {double(GetRValue(S)), double(GetGValue(S)), double(GetBValue(S))};
    double lc[3] = {(GetRValue(hi) + 255) / 2.0, (GetGValue(hi) + 255) / 2.0, (GetBValue(hi) + 255) / 2.0};
    int width = t.right - t.left, n = t.bottom - t.top - 2;
    for (int r = 0; r < n; ++r) {
        double M = 1.0 - double(r) / n;
        for (int j = 1; j <= width - 2; ++j) {
            double O = 1.0 - double(j) / width;
            bool middle = (r >= 3 && r <= n - 4 && j >= 3 && j <= width - 4) ||
                          ((r == 2 || r == n - 3) && j >= 4 && j <= width - 5);
            int out[3];
            for (int k = 0; k < 3; ++k) {
                double Sv = sc[k], L = lc[k], c1, c2;
                if (!middle) {
                    c1 = M * (L - Sv) + Sv;
                    c2 = M * (Sv - Sv / 2) + Sv / 2;
                } else {
                    c1 = M * (Sv / 2 - Sv) + Sv;
                    c2 = M * (Sv - L) + L;
                }
                double v = O * (c1 - c2) + c2;
                out[k] = v < 0 ? 0 : (v > 255 ? 255 : int(v));
            }
            SetPixelV(dc, t.left + j, t.top + 1 + r, RGB(out[0], out[1], out[2]));
        }
    }
}

void paintCap(SliderState* s, HDC dc)
{
    RECT t = s->thumb;
    RECT face{t.left + 1, t.top + 1, t.right - 1, t.bottom - 1};
    Slider_Fill(dc, face, GetSysColor(COLOR_BTNFACE));
    capFrame(dc, t);
    if ((s->style & FDRS_SHADEDCAP) && Slider_TrueColour(dc)) {
        shadedCap(dc, t);
        return;
    }
    Slider_Line(dc, t.left + 1, t.top + 1, t.right - 1, t.top + 1, COLOR_BTNHIGHLIGHT);
    Slider_Line(dc, t.left + 1, t.top + 1, t.left + 1, t.bottom - 1, COLOR_BTNHIGHLIGHT);
    Slider_Line(dc, t.left + 1, t.bottom - 2, t.right - 1, t.bottom - 2, COLOR_BTNSHADOW);
    Slider_Line(dc, t.right - 2, t.top + 1, t.right - 2, t.bottom - 1, COLOR_BTNSHADOW);
    if (s->style & (FDRS_SHORTCAP | FDRS_SHADEDCAP))
        return;
    if (s->vertical) {
        int mid = (t.top + t.bottom) / 2;
        etchedAcross(dc, mid - 4, t.left + 4, t.right - 4);
        etchedAcross(dc, mid, t.left + 5, t.right - 5);
        etchedAcross(dc, mid + 4, t.left + 4, t.right - 4);
    } else {
        int mid = (t.left + t.right) / 2;
        Slider_Line(dc, mid, t.top + 2, mid, t.bottom - 2, COLOR_WINDOWFRAME);
        Slider_Line(dc, mid + 1, t.top + 2, mid + 1, t.bottom - 2, COLOR_BTNHIGHLIGHT);
    }
}

void paint(SliderState* s, HDC dc)
{
    FillRect(dc, &s->client, Slider_Background(s->window, dc));
    if (s->tooSmall)
        return;
    if (!s->noTicks)
        paintScale(s, dc);
    if (!s->noChannel)
        Slider_PaintChannel(s, dc, true);
    if (!s->inactive && IsWindowEnabled(s->window))
        paintCap(s, dc);
}

const SliderKind kFader = {layout, hitTest, paint, keyCode, taper, slowMetrics, true};

LRESULT CALLBACK faderProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    return Slider_WndProc(&kFader, w, msg, wp, lp);
}

const ControlClassEntry kEntry(kFaderClass, Fader_Register, Fader_Unregister);

}  // namespace

const SliderKind* Fader_Kind() { return &kFader; }

int Fader_ScrollPos(UINT message, int code, HWND fader, int lineStep, int pageStep)
{
    return Slider_ScrollPos(message, code, fader, lineStep, pageStep, true);
}

BOOL Fader_Register(HINSTANCE module, const char* className)
{
    return Slider_RegisterClass(module, className, faderProc);
}

void Fader_Unregister(HINSTANCE module, const char* className) { UnregisterClassA(className, module); }

}  // namespace corv
