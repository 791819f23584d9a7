// lockedblock.h - movable global memory blocks kept locked for their whole
// life, known by their pointer (internal).
#pragma once
#include <windows.h>

namespace talunk {

// A locked movable block of bytes (zero-filled when asked), or null.
inline void* allocLocked(SIZE_T bytes, bool zeroed = true)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | (zeroed ? GMEM_ZEROINIT : 0), bytes ? bytes : 1);
    if (!h)
        return nullptr;
    void* p = GlobalLock(h);
    if (!p)
        GlobalFree(h);
    return p;
}

// Unlocks and frees a block of allocLocked (null allowed).
inline void freeLocked(void* p)
{
    if (!p)
        return;
    HGLOBAL h = GlobalHandle(p);
    GlobalUnlock(h);
    GlobalFree(h);
}

}  // namespace talunk
