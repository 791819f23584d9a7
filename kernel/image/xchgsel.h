// xchgsel.h - handler selection shared by the files of the pixel exchange.
#pragma once
#include "talunk/pixelxchg.h"

namespace talunk::image {

struct FetchSlots {
    PFNYQXCHG fetch, bilinear, area, vertical, quad, fetch4;
};
struct StoreSlots {
    PFNYQXCHG store, store4;
};
struct ComposeSlots {
    PFNYQXCHG compose;
    PFNYQXCHG2 compose4;
    PFNYQXCHG keyMask, keySample;
};

// 16-bit path (every type 16..32); precise = mode bit 0x20.
void select16(int type, bool precise, FetchSlots& f, StoreSlots& s);
// 8-bit path (types 24, 27, 28, 29); false for other types.
bool select8(int type, bool precise, FetchSlots& f, StoreSlots& s);
// Composite operator slots; false when the operator has no routine.
bool selectCompose(int op, DWORD mode, ComposeSlots& c);

// Bilinear weights w00, w10, w01, w11 of the 16-bit path (sum 16384).
void bilinearWeights16(LONG x, LONG y, unsigned w[4]);

inline tYQPIXEL64* slots(tYQDIBXCHGPARAMS* r) { return &r->pixA; }
inline BYTE* bytes(tYQPIXEL64& p) { return (BYTE*)&p; }

}  // namespace talunk::image
