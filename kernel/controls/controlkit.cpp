// controlkit.cpp - taper, default steps, notifications and drawing helpers
// shared by the kernel's value controls.
#include "controlkit.h"
#include "valuecontrol.h"

namespace talunk {
namespace controls {

namespace {
// (input magnitude, output magnitude) of the audio taper.
const int kTaperIn[] = {0, 30, 60, 120, 250, 400, 700, 1000};
const int kTaperOut[] = {0, 250, 400, 500, 600, 800, 950, 1000};

int interpolate(int value, const int* xs, const int* ys)
{
    const LONGLONG m = value < 0 ? -(LONGLONG)value : value;
    if (m > 1000)
        return value;
    int i = 1;
    while (i < 7 && xs[i] < m)
        ++i;
    const LONGLONG out = ys[i - 1] + (m - xs[i - 1]) * (ys[i] - ys[i - 1]) / (xs[i] - xs[i - 1]);
    return (int)(value < 0 ? -out : out);
}
}  // namespace

int taperForward(int value) { return interpolate(value, kTaperIn, kTaperOut); }
int taperInverse(int value) { return interpolate(value, kTaperOut, kTaperIn); }

void TaperScale::compute(int minimum, int maximum)
{
    const LONGLONG d = (LONGLONG)taperForward(maximum) - taperForward(minimum);
    divisor = d > 0 && d <= 0x7FFFFFFF ? (int)d : 1;
    offset = (int)(maximum - (LONGLONG)taperForward(maximum) * ((LONGLONG)maximum - minimum) / divisor);
}

int TaperScale::map(int value, int minimum, int maximum) const
{
    return (int)((LONGLONG)taperForward(value) * ((LONGLONG)maximum - minimum) / divisor + offset);
}

int TaperScale::unmap(int mapped, int minimum, int maximum) const
{
    const LONGLONG range = (LONGLONG)maximum - minimum;
    if (range == 0)
        return minimum;
    return taperInverse((int)(((LONGLONG)mapped - offset) * divisor / range));
}

int trackValueToPixel(const TrackGeometry& g, int value)
{
    const LONGLONG range = (LONGLONG)g.maximum - g.minimum;
    const int v = g.taper ? g.taper->map(value, g.minimum, g.maximum) : value;
    const int d = range ? (int)(((LONGLONG)v - g.minimum) * g.travel / range) : 0;
    return g.vertical ? g.track.bottom - g.margin - d : g.track.left + g.margin + d;
}

int trackPixelToValue(const TrackGeometry& g, int p)
{
    if (g.travel < 2)
        return g.minimum;
    LONGLONG u;
    if (g.vertical) {
        if (p < g.track.top + g.margin)
            return g.maximum;
        if (p > g.track.bottom - g.margin)
            return g.minimum;
        u = (LONGLONG)g.track.top + g.margin + g.travel - p;
    } else {
        if (p < g.track.left + g.margin)
            return g.minimum;
        if (p > g.track.right - g.margin)
            return g.maximum;
        u = (LONGLONG)p - (g.track.left + g.margin);
    }
    const int v = (int)(u * ((LONGLONG)g.maximum - g.minimum) / g.travel + g.minimum);
    return g.taper ? g.taper->unmap(v, g.minimum, g.maximum) : v;
}

int defaultPage(int minimum, int maximum)
{
    const LONGLONG page = ((LONGLONG)maximum - minimum + 5) / 10;
    return page > 0 ? (int)page : 1;
}

int digitValue(int minimum, int maximum, int digit)
{
    return (int)(minimum + ((LONGLONG)maximum - minimum) * digit / 10);
}

namespace {
struct Steps {
    LONGLONG line, page;
};
Steps steps(int minimum, int maximum, int lineStep, int pageStep)
{
    Steps s{lineStep, pageStep ? pageStep : defaultPage(minimum, maximum)};
    if (ctrlDown())
        s.page *= 10;
    return s;
}
int limited(LONGLONG v, int minimum, int maximum)
{
    if (v > maximum)
        v = maximum;
    if (v < minimum)
        v = minimum;
    return (int)v;
}
}  // namespace

namespace {
int pageKeyCode(WPARAM vk)
{
    switch (vk) {
    case VK_PRIOR: return 2;
    case VK_NEXT: return 3;
    case VK_END: return 7;
    case VK_HOME: return 6;
    default: return -1;
    }
}
}  // namespace

int faderKeyCode(WPARAM vk)
{
    if (vk == VK_UP || vk == VK_RIGHT)
        return 0;
    if (vk == VK_LEFT || vk == VK_DOWN)
        return 1;
    return pageKeyCode(vk);
}

int trackbarKeyCode(WPARAM vk)
{
    if (vk == VK_LEFT || vk == VK_UP)
        return 0;
    if (vk == VK_RIGHT || vk == VK_DOWN)
        return 1;
    return pageKeyCode(vk);
}

int faderStep(int position, int minimum, int maximum, int code, int lineStep, int pageStep)
{
    const Steps s = steps(minimum, maximum, lineStep, pageStep);
    LONGLONG p = position;
    switch (code) {
    case 0: p += s.line; break;
    case 1: p -= s.line; break;
    case 2: p += s.page; break;
    case 3: p -= s.page; break;
    case 6: p = (minimum < 0 && maximum > 0 && !ctrlDown()) ? 0 : maximum; break;
    case 7: p = minimum; break;
    default: break;
    }
    return limited(p, minimum, maximum);
}

int trackbarStep(int position, int minimum, int maximum, int code, int lineStep, int pageStep)
{
    const Steps s = steps(minimum, maximum, lineStep, pageStep);
    LONGLONG p = position;
    switch (code) {
    case 0: p -= s.line; break;
    case 1: p += s.line; break;
    case 2: p -= s.page; break;
    case 3: p += s.page; break;
    case 6: p = minimum; break;
    case 7: p = maximum; break;
    default: break;
    }
    return limited(p, minimum, maximum);
}

LONG kernelSetting(LONG id, LONG lo, LONG hi, LONG def)
{
    return YqGetMetricEx(YQ_KERNEL_METRICS, id, lo, hi, def);
}

bool deepDisplay()
{
    HDC screen = GetDC(nullptr);
    const int colours = screen ? GetDeviceCaps(screen, NUMCOLORS) : 0;
    if (screen)
        ReleaseDC(nullptr, screen);
    return colours == -1;
}

HBRUSH ownerBrush(HWND owner, HDC dc, HWND control)
{
    HBRUSH b = owner ? (HBRUSH)SendMessageA(owner, WM_CTLCOLORDLG, (WPARAM)dc, (LPARAM)control) : nullptr;
    return b ? b : YqGetUIBrush(COLOR_BTNFACE);
}

void notifyKey(HWND owner, HWND from, int id, WPARAM vk, LPARAM keyData)
{
    if (!owner)
        return;
    YQCTLKEYNOTIFY n{};
    n.hdr.hwndFrom = from;
    n.hdr.idFrom = (UINT_PTR)id;
    n.hdr.code = (UINT)YQCN_KEY;
    n.virtualKey = (int)vk;
    n.repeatCount = (short)LOWORD(keyData);
    n.keyFlags = HIWORD(keyData);
    SendMessageA(owner, WM_NOTIFY, (WPARAM)id, (LPARAM)&n);
}

void notifyKillFocus(HWND owner, HWND from, int id)
{
    if (!owner)
        return;
    NMHDR n{from, (UINT_PTR)id, (UINT)YQCN_KILLFOCUS};
    SendMessageA(owner, WM_NOTIFY, (WPARAM)id, (LPARAM)&n);
}

void fillRect(HDC dc, const RECT& r, int sysColour)
{
    FillRect(dc, &r, YqGetUIBrush(sysColour));
}

void hLine(HDC dc, int x0, int x1, int y, COLORREF c)
{
    if (x1 <= x0)
        return;
    RECT r{x0, y, x1, y + 1};
    SetBkColor(dc, c);
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
}

void vLine(HDC dc, int x, int y0, int y1, COLORREF c)
{
    if (y1 <= y0)
        return;
    RECT r{x, y0, x + 1, y1};
    SetBkColor(dc, c);
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
}

void drawBevelThumb(HDC dc, const RECT& r, int bevelX, int bevelY)
{
    if (r.right - r.left < 3 || r.bottom - r.top < 3)
        return;
    const COLORREF oldBk = GetBkColor(dc);
    RECT face{r.left + bevelX, r.top + bevelY, r.right - bevelX, r.bottom - bevelY};
    fillRect(dc, face, COLOR_BTNFACE);
    const COLORREF frame = GetSysColor(COLOR_WINDOWFRAME), shadow = GetSysColor(COLOR_BTNSHADOW),
                   light = GetSysColor(COLOR_BTNHIGHLIGHT);
    hLine(dc, r.left + 1, r.right - 1, r.top, frame);
    hLine(dc, r.left + 1, r.right - 1, r.bottom - 1, frame);
    vLine(dc, r.left, r.top + 1, r.bottom - 1, frame);
    vLine(dc, r.right - 1, r.top + 1, r.bottom - 1, frame);
    hLine(dc, r.left + 1, r.right - 1, r.top + 1, light);
    vLine(dc, r.left + 1, r.top + 1, r.bottom - 1, light);
    hLine(dc, r.left + 1, r.right - 1, r.bottom - 2, shadow);
    vLine(dc, r.right - 2, r.top + 1, r.bottom - 1, shadow);
    SetBkColor(dc, oldBk);
}

COLORREF addColours(COLORREF a, COLORREF b)
{
    const int r = GetRValue(a) + GetRValue(b), g = GetGValue(a) + GetGValue(b), bl = GetBValue(a) + GetBValue(b);
    return RGB(r > 255 ? 255 : r, g > 255 ? 255 : g, bl > 255 ? 255 : bl);
}

void fillGradientAcross(HDC dc, const RECT& r, COLORREF from, COLORREF to, bool vertical)
{
    const int n = vertical ? r.right - r.left : r.bottom - r.top;
    if (n <= 0)
        return;
    const COLORREF oldBk = GetBkColor(dc);
    const int steps = n > 1 ? n - 1 : 1;
    for (int i = 0; i < n; ++i) {
        // 16.16 fixed point per component.
        auto mix = [&](int a, int b) { return (a * 65536 + (b - a) * 65536 / steps * i) >> 16; };
        const COLORREF c = RGB(mix(GetRValue(from), GetRValue(to)), mix(GetGValue(from), GetGValue(to)),
                               mix(GetBValue(from), GetBValue(to)));
        if (vertical)
            vLine(dc, r.left + i, r.top, r.bottom, c);
        else
            hLine(dc, r.left, r.right, r.top + i, c);
    }
    SetBkColor(dc, oldBk);
}

void drawMaskedBitmap(HDC dc, int x, int y, HBITMAP bitmap, HBITMAP mask)
{
    if (!bitmap)
        return;
    BITMAP bm{};
    GetObjectA(bitmap, sizeof(bm), &bm);
    drawMaskedBitmap(dc, RECT{x, y, x + bm.bmWidth, y + bm.bmHeight}, 0, 0, bitmap, mask);
}

void drawMaskedBitmap(HDC dc, const RECT& dest, int srcX, int srcY, HBITMAP bitmap, HBITMAP mask)
{
    if (!bitmap)
        return;
    HDC mem = CreateCompatibleDC(dc);
    if (!mem)
        return;
    const int w = dest.right - dest.left, h = dest.bottom - dest.top;
    const COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0)), oldBk = SetBkColor(dc, RGB(255, 255, 255));
    HGDIOBJ old;
    if (mask) {
        old = SelectObject(mem, mask);
        BitBlt(dc, dest.left, dest.top, w, h, mem, srcX, srcY, SRCAND);
        SelectObject(mem, bitmap);
        BitBlt(dc, dest.left, dest.top, w, h, mem, srcX, srcY, SRCINVERT);
    } else {
        old = SelectObject(mem, bitmap);
        BitBlt(dc, dest.left, dest.top, w, h, mem, srcX, srcY, SRCCOPY);
    }
    SelectObject(mem, old);
    DeleteDC(mem);
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBk);
}

bool registerControlClass(HINSTANCE instance, const char* name, WNDPROC proc, bool noCursor)
{
    WNDCLASSA wc{};
    wc.style = CS_GLOBALCLASS | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hInstance = instance;
    wc.hCursor = noCursor ? nullptr : YqLoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    wc.lpszClassName = name;
    return RegisterClassA(&wc) != 0;
}

void drawSunkenFrame(HDC dc, const RECT& r)
{
    const COLORREF oldBk = GetBkColor(dc);
    const COLORREF frame = GetSysColor(COLOR_WINDOWFRAME), shadow = GetSysColor(COLOR_BTNSHADOW),
                   light = GetSysColor(COLOR_BTNHIGHLIGHT);
    hLine(dc, r.left, r.right, r.top, shadow);
    vLine(dc, r.left, r.top, r.bottom, shadow);
    hLine(dc, r.left, r.right, r.bottom - 1, light);
    vLine(dc, r.right - 1, r.top, r.bottom, light);
    hLine(dc, r.left + 1, r.right - 1, r.top + 1, frame);
    vLine(dc, r.left + 1, r.top + 1, r.bottom - 1, frame);
    SetBkColor(dc, oldBk);
}

void drawTriangle(HDC dc, const RECT& r, int dir, bool enabled)
{
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (w < 2 || h < 2)
        return;
    POINT p[3];
    const int cx = r.left + w / 2, cy = r.top + h / 2;
    const int half = (dir < 2 ? (w < 2 * h ? w : 2 * h) : (h < 2 * w ? h : 2 * w)) / 2;
    const int depth = half > 0 ? half : 1;
    switch (dir) {
    case 0: p[0] = {cx, cy - depth / 2}; p[1] = {cx - half, cy - depth / 2 + depth}; p[2] = {cx + half, cy - depth / 2 + depth}; break;
    case 1: p[0] = {cx, cy + depth / 2}; p[1] = {cx - half, cy + depth / 2 - depth}; p[2] = {cx + half, cy + depth / 2 - depth}; break;
    case 2: p[0] = {cx - depth / 2, cy}; p[1] = {cx - depth / 2 + depth, cy - half}; p[2] = {cx - depth / 2 + depth, cy + half}; break;
    default: p[0] = {cx + depth / 2, cy}; p[1] = {cx + depth / 2 - depth, cy - half}; p[2] = {cx + depth / 2 - depth, cy + half}; break;
    }
    HGDIOBJ oldPen, oldBrush;
    if (enabled) {
        oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
        oldBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
        Polygon(dc, p, 3);
    } else {
        oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        POINT q[3] = {{p[0].x + 1, p[0].y + 1}, {p[1].x + 1, p[1].y + 1}, {p[2].x + 1, p[2].y + 1}};
        oldPen = SelectObject(dc, YqGetUIPenWithStyle(COLOR_BTNHIGHLIGHT, 0));
        Polygon(dc, q, 3);
        SelectObject(dc, YqGetUIPenWithStyle(COLOR_BTNSHADOW, 0));
        Polygon(dc, p, 3);
    }
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
}

Offscreen::Offscreen(HDC like, int width, int height) : width_(width), height_(height)
{
    if (width <= 0 || height <= 0)
        return;
    dc_ = CreateCompatibleDC(like);
    bitmap_ = dc_ ? CreateCompatibleBitmap(like, width, height) : nullptr;
    if (bitmap_)
        old_ = SelectObject(dc_, bitmap_);
}

Offscreen::~Offscreen()
{
    if (old_)
        SelectObject(dc_, old_);
    if (bitmap_)
        DeleteObject(bitmap_);
    if (dc_)
        DeleteDC(dc_);
}

void Offscreen::copyTo(HDC target, int x, int y) const
{
    if (bitmap_)
        BitBlt(target, x, y, width_, height_, dc_, 0, 0, SRCCOPY);
}

bool rightButtonDuringPress(DWORD& flags, DWORD bit, UINT msg, WPARAM wp)
{
    if (msg == WM_RBUTTONUP) {
        if (!(flags & bit))
            return false;
        flags &= ~bit;
        return true;
    }
    if (!(wp & MK_LBUTTON))
        return false;
    flags |= bit;
    return true;
}

void sendScrollNotify(HWND to, HWND from, int id, LONG_PTR callerWord, DWORD channels, int code,
                      const LONG* values, DWORD mask)
{
    tCTLSCROLLNOTIFY n{};
    n.hdr.hwndFrom = from;
    n.hdr.idFrom = (UINT_PTR)id;
    n.hdr.code = (UINT)YQCN_SCROLL;
    n.callerWord = callerWord;
    n.channels = channels;
    n.activeMask = mask;
    n.code = code;
    n.values = values;
    SendMessageA(to, WM_NOTIFY, (WPARAM)id, (LPARAM)&n);
}

void DragSettings::read()
{
    wasRead = true;
    box = kernelSetting(0, 0, 1000, 6);
    fineBox = kernelSetting(1, 0, 1000, 8);
    time = kernelSetting(2, 0, 1000, 30);
    fineTime = kernelSetting(3, 0, 1000, 10);
    wheelMiddle = kernelSetting(600, 1, 1000, 10);
    wheelPlain = kernelSetting(601, 1, 100, 1);
}

int windowDefaultScroll(HWND control, WPARAM code, int lineStep, int pageStep, StepRule step, UINT setMessage,
                        WPARAM setWParam)
{
    const int minimum = (int)SendMessageA(control, YQCM_GETMIN, 0, 0);
    const int maximum = (int)SendMessageA(control, YQCM_GETMAX, 0, 0);
    const int position = (int)SendMessageA(control, YQCM_GETPOS, 0, 0);
    const int next = step(position, minimum, maximum, LOWORD(code), lineStep, pageStep);
    const int stored = (int)SendMessageA(control, setMessage, setWParam, next);
    YqGroup_Drag(control, stored);
    return stored;
}

}  // namespace controls
}  // namespace talunk
