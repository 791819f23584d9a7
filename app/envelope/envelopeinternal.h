// envelopeinternal.h - what the envelope operations share: typed views of an
// envelope's points and of a set's envelopes, and the segment shapes.
//
// Threads and locks (the program's thread map is app/threads.md): none of
// their own.  Envelopes belong to a track or an
// event of a project document; whoever changes them holds that document's
// lock, and the render threads read them under it.
#pragma once
#include "talun/records.h"
#include "talunk/list.h"

namespace envelope {

// The envelope kinds and types the operations tell apart.
const DWORD kOrdinaryType = 7;
const DWORD kEffectType = 6;
const DWORD kHidden = 0x4;

inline LONG pointCount(const tENVELOPE* e) { return e && e->points ? e->points->count : 0; }
inline tENVPOINT* points(const tENVELOPE* e) { return reinterpret_cast<tENVPOINT*>(e->points->storage); }

inline LONG envelopeCount(const tENVELOPESET* set) { return set && set->envelopes ? set->envelopes->count : 0; }
inline tENVELOPE* envelopeAt(const tENVELOPESET* set, LONG i)
{
    return reinterpret_cast<tENVELOPE**>(set->envelopes->storage)[i];
}

// An effect-parameter envelope bound to a video effect: its points stand for
// the effect's keyframes.
inline bool boundToEffect(const tENVELOPE* e) { return e->envType == kEffectType && e->effect; }

// The value at m into a segment of length d from a to b with the shape of
// the curve word.  A zero divisor is never formed: callers pass d > 0 or
// replace the squared length as the operation asks.
long double shapeValue(LONG curve, long double a, long double b, long double m, long double d,
                       long double dd);

}  // namespace envelope
