// playdoubles.cpp - the play engine's doubles (see playdoubles.h): the mix
// callback renders silence and counts what it rendered.
#include <string.h>
#include <stdio.h>
#include "playdoubles.h"
#include "talun/playengine.h"

namespace playdoubles {

Play& play()
{
    static Play p;
    return p;
}

void reset()
{
    Play& p = play();
    std::lock_guard<std::mutex> l(p.lock);
    p.calls.clear();
    p.mixNotices.clear();
    p.renderRequests = 0;
    p.framesRendered = 0;
    p.openAllResult = S_OK;
    p.recordFailed = FALSE;
    p.takesGrown = FALSE;
}

void note(const std::string& call)
{
    Play& p = play();
    std::lock_guard<std::mutex> l(p.lock);
    p.calls.push_back(call);
}

std::vector<std::string> takeCalls()
{
    Play& p = play();
    std::lock_guard<std::mutex> l(p.lock);
    std::vector<std::string> c;
    c.swap(p.calls);
    return c;
}

}  // namespace playdoubles

using playdoubles::play;

LONG CALLBACK PlayEngine_MixCallback(IUnknown*, DWORD code, DWORD_PTR, const WAVEFORMATEX* format, void* buffer,
                                     LONG, DWORD, double, LONGLONG, LONG frames, void*, LONG)
{
    if (code >= 16 && code <= 19) {
        InterlockedIncrement(&play().renderRequests);
        if (!buffer || !format || frames <= 0)
            return -2;
        memset(buffer, 0, (size_t)frames * format->nBlockAlign);
        InterlockedExchangeAdd64(&play().framesRendered, frames);
        return frames;
    }
    std::lock_guard<std::mutex> l(play().lock);
    play().mixNotices.push_back(code);
    return 0;
}

LONG CALLBACK PlayEngine_RecordCallback(IUnknown*, DWORD, DWORD_PTR, const WAVEFORMATEX*, void*, LONG, DWORD,
                                        LONGLONG, LONG)
{
    return 0;
}

void TrackRender_Stop(void) { playdoubles::note("TrackRender_Stop"); }
BOOL PlayEngine_IsRecordFailed(void) { return play().recordFailed; }

HRESULT RecordTrack_OpenAll(YQPROJECT*, NANOTIME start, NANOTIME end, DWORD)
{
    char text[80];
    snprintf(text, sizeof(text), "RecordTrack_OpenAll %lld %lld", (long long)start, (long long)end);
    playdoubles::note(text);
    return play().openAllResult;
}

HRESULT RecordTrack_CloseAll(YQPROJECT*, BOOL, DWORD notice)
{
    playdoubles::note("RecordTrack_CloseAll " + std::to_string(notice));
    return S_OK;
}

BOOL RecordFile_TakeGrownFlag(void)
{
    BOOL was = play().takesGrown;
    play().takesGrown = FALSE;
    return was;
}
