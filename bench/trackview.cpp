// trackview.cpp - repaint, scroll and zoom times of a 1920 x 1080 track view
// with its ruler, a selection and the play cursor, beside their budgets.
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

template <class Fn>
double medianMs(int runs, HWND w, Fn change)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const double start = benchSeconds();
        change();
        UpdateWindow(w);
        GdiFlush();
        times.push_back((benchSeconds() - start) * 1000);
    }
    return median(times);
}

}  // namespace

int main()
{
    static tTRACKVIEW view;
    HWND frame = nullptr;
    TrackView_Init(&view, &frame);
    view.dataPane.paneClass = &kData;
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

    const double full = medianMs(60, w, [&] { InvalidateRect(w, nullptr, FALSE); });
    bool forward = true;
    const double page = medianMs(60, w, [&] {
        TrackView_EnsureTimeVisible(&view, forward ? view.viewSpan : -view.viewSpan, 0);
        forward = !forward;
    });
    const double small = medianMs(60, w, [&] {
        TrackView_EnsureTimeVisible(&view, forward ? view.viewSpan / 100 : -view.viewSpan / 100, 0);
        forward = !forward;
    });
    bool in = true;
    const double zoom = medianMs(60, w, [&] {
        TrackView_ZoomStep(&view, in ? -1 : 1, 0);
        in = !in;
    });
    printf("track view 1920 x 1080, ruler, selection, play cursor (median of 60)\n");
    printf("  full repaint        %7.3f ms   budget  4 ms  %s\n", full, full <= 4 ? "ok" : "OVER");
    printf("  scroll by one page  %7.3f ms   budget 16 ms  %s\n", page, page <= 16 ? "ok" : "OVER");
    printf("  scroll by 1/100     %7.3f ms   (blit and strip)\n", small);
    printf("  zoom step           %7.3f ms   budget 16 ms  %s\n", zoom, zoom <= 16 ? "ok" : "OVER");
    DestroyWindow(w);
    return 0;
}
