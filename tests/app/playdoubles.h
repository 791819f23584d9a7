// playdoubles.h - test doubles of the play engine that the engine
// connection and the transport wrapper call (the mixer's callbacks, the
// track render's stop, the take files), and the one log of calls the
// engine tests read in order.
#pragma once
#include <mutex>
#include <string>
#include <vector>
#include <windows.h>
#include "talun/records.h"

namespace playdoubles {

struct Play {
    std::mutex lock;
    std::vector<std::string> calls;     // every call, in order (test transport and mixer too)
    std::vector<DWORD> mixNotices;      // mix callback codes other than render requests
    volatile LONG renderRequests = 0;
    volatile LONGLONG framesRendered = 0;
    HRESULT openAllResult = S_OK;       // what RecordTrack_OpenAll answers
    BOOL recordFailed = FALSE;
    BOOL takesGrown = FALSE;
};
Play& play();
void reset();
void note(const std::string& call);
std::vector<std::string> takeCalls();

}  // namespace playdoubles
