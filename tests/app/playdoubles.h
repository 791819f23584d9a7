// playdoubles.h - the notes of the take files' calls from the play engine
// and the transport wrapper, of the track render's stop requests and of the
// mixer's notices to the mix callback, and the one log of calls the engine
// tests read in order.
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
    volatile LONGLONG framesRequested = 0;  // frames the render requests asked for
    // Called on the engine's render thread after each render request is counted.
    void (*renderHook)(LONGLONG framesRequested) = nullptr;
    // The longest wait of a render request for the document lock, and the
    // longest render request, in microseconds.
    volatile LONGLONG maxMixLockWaitUs = 0;
    volatile LONGLONG maxMixCallUs = 0;
};
Play& play();
void reset();
void note(const std::string& call);
std::vector<std::string> takeCalls();

}  // namespace playdoubles
