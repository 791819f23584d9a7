// playdoubles.cpp - the doubles of recording's take files that the play
// engine and the transport wrapper call (see playdoubles.h).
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
    p.framesRequested = 0;
    p.openAllResult = S_OK;
    p.usedPort = -100;
    p.takesGrown = FALSE;
    p.renderHook = nullptr;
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

void RecordTrack_Flush(LONG port) { playdoubles::note("RecordTrack_Flush " + std::to_string(port)); }
BOOL RecordTrack_IsPortUsed(YQPROJECT*, LONG port) { return port == play().usedPort; }
void RecordTrack_SetFormat(LONG port, const WAVEFORMATEX* format)
{
    playdoubles::note("RecordTrack_SetFormat " + std::to_string(port) + " " +
                      std::to_string(format ? format->nSamplesPerSec : 0));
}
void RecordTrack_Append(LONG port, const void*, DWORD bytes, LONGLONG position)
{
    playdoubles::note("RecordTrack_Append " + std::to_string(port) + " " + std::to_string(bytes) + " " +
                      std::to_string(position));
}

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
