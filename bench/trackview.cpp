// trackview.cpp - repaint, scroll and zoom times of a 1920 x 1080 track view
// with its ruler, the time-field bar, a selection and the play cursor,
// beside their budgets.
// Run by hand under a display: wine bin/trackview.exe
#include <algorithm>
#include <vector>
#include "benchsupport.h"
#include "talun/trackview.h"

namespace {

const NANOTIME kSecond = 10000000;

// A data pane as the event painters draw one: a background, a row
// pattern and the selection inverted.
void paintData(tTRACKVIEW* v, tTVPANE*, HDC dc, const RECT* r)
{
    FillRect(dc, r, (HBRUSH)GetStockObject(WHITE_BRUSH));
    for (LONG y = v->dataRect.top + 60; y < v->dataRect.bottom; y += 60)
        PatBlt(dc, v->dataRect.left, y, v->dataWidth, 1, BLACKNESS);
    if (v->selPixelWidth > 0)
        PatBlt(dc, v->selPixelX, v->dataRect.top, v->selPixelWidth, v->dataHeight, DSTINVERT);
}

LRESULT dataMessage(tTRACKVIEW* v, tTVPANE*, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(v->hwnd, m, w, l); }

const tTVPANECLASS kData = {nullptr, nullptr, nullptr, dataMessage, paintData, nullptr, nullptr, nullptr, nullptr};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The screen may be smaller than the view: every pass paints into a
// 1920 x 1080 picture of its own through the view's paint pass (with the
// temporary buffer WM_PAINT uses), over what the change left invalid.
struct Canvas {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    Canvas(HWND w, int width, int height)
    {
        HDC screen = GetDC(w);
        dc = CreateCompatibleDC(screen);
        bitmap = CreateCompatibleBitmap(screen, width, height);
        old = SelectObject(dc, bitmap);
        ReleaseDC(w, screen);
    }
    ~Canvas()
    {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
};

// Runs the change, then repaints the view's invalid region; returns the
// median time and the share of the view repainted.
template <class Fn>
double medianMs(int runs, tTRACKVIEW* v, Canvas& canvas, Fn change, double* share = nullptr)
{
    std::vector<double> times;
    double area = 0;
    for (int i = 0; i < runs; ++i) {
        ValidateRect(v->hwnd, nullptr);
        const double start = benchSeconds();
        change();
        // WM_PAINT's pass over each rectangle of the invalid region.
        HRGN update = CreateRectRgn(0, 0, 0, 0);
        GetUpdateRgn(v->hwnd, update, FALSE);
        std::vector<BYTE> bytes(GetRegionData(update, 0, nullptr));
        RGNDATA* data = reinterpret_cast<RGNDATA*>(bytes.data());
        if (!bytes.empty() && GetRegionData(update, (DWORD)bytes.size(), data)) {
            const RECT* r = reinterpret_cast<const RECT*>(data->Buffer);
            for (DWORD k = 0; k < data->rdh.nCount; ++k) {
                TrackView_Paint(v, canvas.dc, &r[k], TRUE);
                area += (double)(r[k].right - r[k].left) * (r[k].bottom - r[k].top) / (1920.0 * 1080.0);
            }
        }
        DeleteObject(update);
        GdiFlush();
        times.push_back((benchSeconds() - start) * 1000);
    }
    if (share)
        *share = area / runs;
    return median(times);
}

}  // namespace

int main()
{
    static tTRACKVIEW view;
    HWND frame = nullptr;
    TrackView_Init(&view, &frame);
    view.dataPane.paneClass = &kData;
    view.panes[TVPANE_TIMEBAR]->paneClass = &TimeBar_PaneClass;
    view.projectLength = 3600 * kSecond;
    TrackView_RegisterClass(GetModuleHandleA(nullptr));
    HWND w = CreateWindowExA(0, TRACKVIEW_CLASSNAME, "", WS_POPUP | WS_VISIBLE, 0, 0, 1920, 1080, nullptr, nullptr,
                             GetModuleHandleA(nullptr), &view);
    if (!w) {
        printf("no window: run under a display\n");
        return 1;
    }
    TrackView_ScrollTo(&view, 600 * kSecond, 60 * kSecond, 1);
    TrackView_SelectRange(&view, 610 * kSecond, 20 * kSecond);
    TrackView_PlayStarted(&view, -1);
    TrackView_ShowPlayPosition(&view, 620 * kSecond);
    UpdateWindow(w);

    Canvas canvas(w, 1920, 1080);
    // The window may be clipped by the screen: the view lays out at full size.
    SendMessageA(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(1920, 1080));
    const double full = medianMs(60, &view, canvas, [&] { InvalidateRect(w, nullptr, FALSE); });
    bool forward = true;
    double pageShare = 0, smallShare = 0, zoomShare = 0;
    const double page = medianMs(60, &view, canvas, [&] {
        TrackView_EnsureTimeVisible(&view, forward ? view.viewSpan : -view.viewSpan, 0);
        forward = !forward;
    }, &pageShare);
    const double small = medianMs(60, &view, canvas, [&] {
        TrackView_EnsureTimeVisible(&view, forward ? view.viewSpan / 100 : -view.viewSpan / 100, 0);
        forward = !forward;
    }, &smallShare);
    bool in = true;
    const double zoom = medianMs(60, &view, canvas, [&] {
        TrackView_ZoomStep(&view, in ? -1 : 1, 0);
        in = !in;
    }, &zoomShare);
    printf("track view 1920 x 1080, ruler, time-field bar, selection, play cursor (median of 60)\n");
    printf("  full repaint        %7.3f ms   budget  4 ms  %s\n", full, full <= 4 ? "ok" : "OVER");
    printf("  scroll by one page  %7.3f ms   budget 16 ms  %s  (%.0f%% of the view repainted)\n", page,
           page <= 16 ? "ok" : "OVER", pageShare * 100);
    printf("  scroll by 1/100     %7.3f ms   budget 16 ms  %s  (%.0f%% repainted, the rest blitted)\n", small,
           small <= 16 ? "ok" : "OVER", smallShare * 100);
    printf("  zoom step           %7.3f ms   budget 16 ms  %s  (%.0f%% repainted)\n", zoom, zoom <= 16 ? "ok" : "OVER",
           zoomShare * 100);
    DestroyWindow(w);
    return 0;
}
