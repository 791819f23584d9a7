// previewlayout.cpp - the Video Preview's picture size and place, and its
// output profiles.  UI thread.
#include "talun/previewlayout.h"

namespace {

// The order matters: PreviewLayout_Profile hands out entries by position, and the last one also
// answers for larger indexes.
const tPREVIEWPROFILE kProfiles[PREVIEW_PROFILE_COUNT] = {
    {PREVIEW_PROGRESSIVE, 160, 120, 1.0},
    {PREVIEW_PROGRESSIVE, 180, 135, 1.0},
    {PREVIEW_PROGRESSIVE, 240, 180, 1.0},
    {PREVIEW_PROGRESSIVE, 320, 180, 1.0},
    {PREVIEW_PROGRESSIVE, 320, 240, 1.0},
    {PREVIEW_PROGRESSIVE, 352, 240, 10.0 / 11.0},
    {PREVIEW_PROGRESSIVE, 360, 138, 1.0},
    {PREVIEW_PROGRESSIVE, 640, 360, 1.0},
    {PREVIEW_PROGRESSIVE, 640, 480, 1.0},
    {PREVIEW_LOWERFIRST, 720, 480, 8.0 / 9.0},
    {PREVIEW_UPPERFIRST, 720, 486, 8.0 / 9.0},
    {PREVIEW_LOWERFIRST, 720, 576, 8.0 / 9.0},
    {PREVIEW_UPPERFIRST, 720, 576, 8.0 / 9.0},
    {PREVIEW_PROGRESSIVE, 1280, 720, 1.0},
    {PREVIEW_PROGRESSIVE, 160, 120, 2.0},
    {PREVIEW_PROGRESSIVE, 160, 120, 0.5},
};

// Truncates, so 135 by 2 gives 67. A divided side never falls below 4, while a divisor of 1 or
// less returns the side as it is, even a smaller one.
LONG divide(LONG side, LONG divisor)
{
    if (divisor <= 1)
        return side;
    side /= divisor;
    return side <= 4 ? 4 : side;
}

}  // namespace

const tPREVIEWPROFILE* PreviewLayout_Profile(LONG index)
{
    if (index < 0)
        return nullptr;
    return &kProfiles[index < PREVIEW_PROFILE_COUNT ? index : PREVIEW_PROFILE_COUNT - 1];
}

SIZE PreviewLayout_DivideSize(SIZE frame, LONG hDivisor, LONG vDivisor)
{
    return SIZE{divide(frame.cx, hDivisor), divide(frame.cy, vDivisor)};
}

SIZE PreviewLayout_FitOutput(LONG mode, SIZE frame, SIZE area)
{
    // 64-bit copies keep the products below from overflowing a LONG.
    const LONGLONG w = frame.cx, h = frame.cy, aw = area.cx, ah = area.cy;
    // A format reset leaves no frame size: there is nothing to show.
    if (w <= 0 || h <= 0 || aw <= 0 || ah <= 0)
        return SIZE{0, 0};
    switch (mode) {
    case PREVIEW_STRETCH_WINDOW:
        return area;
    case PREVIEW_STRETCH_ASPECT: {
        // Rounds to nearest and tries the full height first. A 720x480 frame in 400x300 would be
        // 450 wide, too much, so the width becomes 400 and the height 267.
        LONGLONG oh = ah, ow = (w * ah + h / 2) / h;
        if (ow > aw) {
            ow = aw;
            oh = (h * aw + w / 2) / w;
        }
        return SIZE{(LONG)ow, (LONG)oh};
    }
    default:
        break;
    }
    // Shrinks by the smallest whole divisor that fits both ways: 720x480 in 300x300 fails at 2
    // (360 wide) and gives 240x160 at 3.
    if (w > aw || h > ah) {
        LONGLONG k = 2;
        while (w / k > aw || h / k > ah)
            ++k;
        return SIZE{(LONG)(w / k), (LONG)(h / k)};
    }
    LONGLONG k = 1;
    if (2 * w <= aw && 2 * h <= ah) {
        k = 2;
        // Doubling may fill the area exactly, but larger factors must stay below it on both sides:
        // 320x240 in 960x720 stays at 2.
        while ((k + 1) * w < aw && (k + 1) * h < ah)
            ++k;
    }
    return SIZE{(LONG)(k * w), (LONG)(k * h)};
}

RECT PreviewLayout_PlaceOutput(SIZE output, LONG areaWidth, LONG stripHeight, LONG paneHeight)
{
    // With a strip of 30, a pane of 330 and an output 200 high, top is 80, which leaves 50 above
    // and 50 below.
    const LONG left = (areaWidth - output.cx) / 2;
    const LONG top = (stripHeight + paneHeight - output.cy) / 2;
    return RECT{left, top, left + output.cx, top + output.cy};
}
