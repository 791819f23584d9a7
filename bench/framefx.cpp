// framefx.cpp - the cost of the effects in the frame path: a 720 x 480
// picture through a chain of one and of three test inverts (the frame
// renderer's effect run, as each frame of the preview and of a render goes),
// and the scaled copy of a pan/crop box, beside a plain copy of the same picture measured in the same run and the
// 40 ms a frame may take at 25 fps.  Needs videotestfx.dll beside it.
#include <stdio.h>
#include <string.h>
#include "benchsupport.h"
#include "talun/framerender.h"
#include "talun/videofx.h"
#include "talunk.h"
#include "videotestfx.h"
#include "vfxsetup.h"

int main()
{
    if (!testVideoPluginsReady()) {
        printf("the test video plug-ins (videotestfx.dll) could not be registered\n");
        return 1;
    }
    const LONG w = 720, h = 480;
    BITMAPINFOHEADER *picture = nullptr, *copy = nullptr;
    YqDibAlloc(&picture, YQPIXEL_RGB24, w, h, nullptr, 0, 1);
    YqDibAlloc(&copy, YQPIXEL_RGB24, w, h, nullptr, 0, 1);
    if (!picture || !copy)
        return 1;
    BYTE* bits = (BYTE*)(picture + 1);
    for (DWORD i = 0; i < picture->biSizeImage; ++i)
        bits[i] = (BYTE)(i * 7);
    const size_t bytes = picture->biSizeImage;
    const double copyRate = benchRate(bytes, [&] {
        YqDibCopy(copy, copy + 1, nullptr, nullptr, picture, bits, nullptr, nullptr, 3);
    });
    const double copyMs = bytes / copyRate / 1e3;
    printf("%-34s %8.3f ms a frame\n", "plain copy (peer)", copyMs);
    // A pan/crop box of three quarters of the picture scaled to the whole
    // frame: the copy the frame path makes for a cropped event.
    const RECT box{0, h / 8, w * 3 / 4, h / 8 + h * 3 / 4};
    const double cropRate = benchRate(bytes, [&] {
        YqDibCopy(copy, copy + 1, nullptr, nullptr, picture, bits, &box, nullptr, 3);
    });
    const double cropMs = bytes / cropRate / 1e3;
    printf("%-34s %8.3f ms a frame   %6.1f x the copy   %5.1f %% of the 40 ms budget\n", "pan/crop box scaled",
           cropMs, cropMs / copyMs, cropMs / 40.0 * 100.0);
    const tYQVIDEOPLUGINENTRY invert = testPluginEntry(CLSID_TalunTestInvert, 1);
    for (int effects : {1, 3}) {
        HYQLIST chain = nullptr;
        for (int i = 0; i < effects; ++i)
            VideoFxChain_AddEffect(&chain, &invert);
        HRESULT hr = S_OK;
        const double rate = benchRate(bytes, [&] {
            hr = VideoRender_ApplyEventEffects(nullptr, 0, nullptr, chain, 0, picture, bits, nullptr, 0, nullptr,
                                               nullptr, nullptr, 3);
        });
        const double ms = bytes / rate / 1e3;
        char what[64];
        snprintf(what, sizeof what, "chain of %d invert%s", effects, effects > 1 ? "s" : "");
        printf("%-34s %8.3f ms a frame   %6.1f x the copy   %5.1f %% of the 40 ms budget%s\n", what, ms, ms / copyMs,
               ms / 40.0 * 100.0, SUCCEEDED(hr) ? "" : "   (the effect failed)");
        YqVideoPlugin_DestroyCacheList(chain);
    }
    YqDibFree(picture, 0);
    YqDibFree(copy, 0);
    return 0;
}
