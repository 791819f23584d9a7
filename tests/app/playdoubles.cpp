// playdoubles.cpp - the one call log of the engine tests (see playdoubles.h).
#include "playdoubles.h"

namespace playdoubles {

// Keeps one Play for the whole process, made on first use; the functions below take its lock, so
// threads can note calls while a test reads them.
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
    p.renderHook = nullptr;
    p.maxMixLockWaitUs = 0;
    p.maxMixCallUs = 0;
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
    // Swapping under the lock empties the log without losing calls noted meanwhile.
    c.swap(p.calls);
    return c;
}

}  // namespace playdoubles

