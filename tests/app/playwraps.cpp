// playwraps.cpp - the notes of the track render's stop requests and of the
// mixer's notices to the mix callback (see playdoubles.h), in the test
// programs that link with --wrap for both.
#include "playdoubles.h"
#include "talun/playengine.h"

using playdoubles::play;

// The transport wrapper's stop requests and the mixer's
// notices are noted in the call log, then reach the real play engine.
extern "C" {
void __real_TrackRender_Stop(void);
void __wrap_TrackRender_Stop(void)
{
    playdoubles::note("TrackRender_Stop");
    __real_TrackRender_Stop();
}

LONG CALLBACK __real_PlayEngine_MixCallback(IUnknown* mixer, DWORD code, DWORD_PTR user,
                                            const WAVEFORMATEX* format, void* buffer, LONG index, DWORD flags,
                                            double rate, LONGLONG position, LONG frames, void* scratch, LONG value);
LONG CALLBACK __wrap_PlayEngine_MixCallback(IUnknown* mixer, DWORD code, DWORD_PTR user,
                                            const WAVEFORMATEX* format, void* buffer, LONG index, DWORD flags,
                                            double rate, LONGLONG position, LONG frames, void* scratch, LONG value)
{
    if (code >= 16 && code <= 19) {
        InterlockedIncrement(&play().renderRequests);
        LONGLONG total = play().framesRequested;
        if (frames > 0)
            total = InterlockedExchangeAdd64(&play().framesRequested, frames) + frames;
        if (play().renderHook)
            play().renderHook(total);
    } else {
        std::lock_guard<std::mutex> l(play().lock);
        play().mixNotices.push_back(code);
    }
    return __real_PlayEngine_MixCallback(mixer, code, user, format, buffer, index, flags, rate, position, frames,
                                         scratch, value);
}
}
