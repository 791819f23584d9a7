// envlaneinternal.h - what the envelope lane's drawing and editing share:
// the selection and the hot envelope of a set, and the hit test of one
// envelope.
//
// Threads and locks: the UI thread that owns the lane's window; no lock of
// their own (the set belongs to a project document whose edits the undo
// bracket encloses).
#pragma once
#include "talun/envlane.h"
#include "../envelope/envelopeinternal.h"
#include "talunk/timeformat.h"

namespace trackview {

// Point i of the current envelope is in the selection.
bool isSelected(const tENVELOPESET* s, LONG i);
bool isVisible(const tENVELOPE* e);
// The hot envelope when it exists and is shown, else null.
tENVELOPE* hotEnvelope(const tENVELOPESET* s);
// The hit code of the envelope at that index.
DWORD hitTestEnvelope(tENVELOPESET* s, LONG index, int x, int y);

// The text of a gain in tenths of a dB: "is -6.0 dB", "is -Inf. dB".
void gainText(float value, char* out, int size);
// The time format of the Tracks window's view (a default one without it).
const _yqposfmt* tracksTimeFormat();

// An effect-parameter envelope: its points stand for keyframes drawn as
// ramps above the line, so its hits lie 5 pixels lower.
inline bool boundToEffectLane(const tENVELOPE* e) { return e->envType == envelope::kEffectType; }

}  // namespace trackview
