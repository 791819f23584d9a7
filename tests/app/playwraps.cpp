// playwraps.cpp - the notes of the track render's stop requests, of the
// mixer's notices to the mix callback and of the calls that reach the take
// files (see playdoubles.h), in the test programs that link with --wrap for
// them.
#include <stdio.h>
#include "playdoubles.h"
#include "talun/playengine.h"

using playdoubles::play;

namespace {

// Whether this thread is inside a render request of the mix callback.
thread_local bool t_inMix = false;

LONGLONG nowUs()
{
    static const LONGLONG perSecond = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f.QuadPart;
    }();
    LARGE_INTEGER c;
    QueryPerformanceCounter(&c);
    return c.QuadPart * 1000000 / perSecond;
}

void raiseTo(volatile LONGLONG* most, LONGLONG value)
{
    LONGLONG seen = *most;
    while (value > seen) {
        const LONGLONG was = InterlockedCompareExchange64(most, value, seen);
        if (was == seen)
            break;
        seen = was;
    }
}

}  // namespace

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
        t_inMix = true;
        const LONGLONG start = nowUs();
        const LONG result = __real_PlayEngine_MixCallback(mixer, code, user, format, buffer, index, flags, rate,
                                                          position, frames, scratch, value);
        raiseTo(&play().maxMixCallUs, nowUs() - start);
        t_inMix = false;
        return result;
    } else {
        std::lock_guard<std::mutex> l(play().lock);
        play().mixNotices.push_back(code);
    }
    return __real_PlayEngine_MixCallback(mixer, code, user, format, buffer, index, flags, rate, position, frames,
                                         scratch, value);
}

// The document lock: the shared acquisitions of the mix callback's render
// requests are timed.
HRESULT __real__Z12Project_LockP9YQPROJECTi(YQPROJECT* doc, BOOL exclusive);
HRESULT __wrap__Z12Project_LockP9YQPROJECTi(YQPROJECT* doc, BOOL exclusive)
{
    if (exclusive || !t_inMix)
        return __real__Z12Project_LockP9YQPROJECTi(doc, exclusive);
    const LONGLONG start = nowUs();
    const HRESULT hr = __real__Z12Project_LockP9YQPROJECTi(doc, exclusive);
    raiseTo(&play().maxMixLockWaitUs, nowUs() - start);
    return hr;
}

// The take files' calls are noted, then reach the real take files.
void __real_RecordTrack_Flush(LONG port);
void __wrap_RecordTrack_Flush(LONG port)
{
    playdoubles::note("RecordTrack_Flush " + std::to_string(port));
    __real_RecordTrack_Flush(port);
}

void __real_RecordTrack_SetFormat(LONG port, const WAVEFORMATEX* format);
void __wrap_RecordTrack_SetFormat(LONG port, const WAVEFORMATEX* format)
{
    playdoubles::note("RecordTrack_SetFormat " + std::to_string(port) + " " +
                      std::to_string(format ? format->nSamplesPerSec : 0));
    __real_RecordTrack_SetFormat(port, format);
}

void __real_RecordTrack_Append(LONG port, const void* buffer, DWORD bytes, LONGLONG position);
void __wrap_RecordTrack_Append(LONG port, const void* buffer, DWORD bytes, LONGLONG position)
{
    playdoubles::note("RecordTrack_Append " + std::to_string(port) + " " + std::to_string(bytes) + " " +
                      std::to_string(position));
    __real_RecordTrack_Append(port, buffer, bytes, position);
}

HRESULT __real_RecordTrack_OpenAll(YQPROJECT* project, NANOTIME start, NANOTIME end, DWORD value);
HRESULT __wrap_RecordTrack_OpenAll(YQPROJECT* project, NANOTIME start, NANOTIME end, DWORD value)
{
    char text[80];
    snprintf(text, sizeof(text), "RecordTrack_OpenAll %lld %lld", (long long)start, (long long)end);
    playdoubles::note(text);
    return __real_RecordTrack_OpenAll(project, start, end, value);
}

HRESULT __real_RecordTrack_CloseAll(YQPROJECT* project, BOOL fReopen, DWORD notice);
HRESULT __wrap_RecordTrack_CloseAll(YQPROJECT* project, BOOL fReopen, DWORD notice)
{
    playdoubles::note("RecordTrack_CloseAll " + std::to_string(notice));
    return __real_RecordTrack_CloseAll(project, fReopen, notice);
}
}
