// gateturn.h - one turn at a gate: a mutex that serialises a family of
// operations of one engine object (the transport's run operations, the
// mixer's stages and node-list changes).  The thread that holds the gate may
// take it again (a notice may call the next operation on its own thread);
// another thread waits for it at most the given time.
#pragma once
#include <windows.h>

namespace talunk::engine {

class GateTurn {
public:
    GateTurn(HANDLE gate, DWORD waitMs) : gate_(gate)
    {
        const DWORD w = gate ? WaitForSingleObject(gate, waitMs) : WAIT_FAILED;
        held_ = w == WAIT_OBJECT_0 || w == WAIT_ABANDONED;
    }
    ~GateTurn()
    {
        if (held_)
            ReleaseMutex(gate_);
    }
    GateTurn(const GateTurn&) = delete;
    GateTurn& operator=(const GateTurn&) = delete;
    bool held() const { return held_; }

private:
    HANDLE gate_;
    bool held_;
};

}  // namespace talunk::engine
