/* talun/envelope.h - the envelope sets of tracks and events: their
 * envelopes, points and values along time, copied, cut and shifted with
 * their owners.  They are document data (the project library stores them);
 * the track view draws and edits them.  Built from app/trackview/envelope*.cpp
 * as the library talun_envelope, beneath the project library. */
#ifndef TALUN_ENVELOPE_H
#define TALUN_ENVELOPE_H

#include "talun/records.h"

/* Frees all envelopes of a set and its list. */
void    EnvelopeSet_DestroyAll(tENVELOPESET* set);
/* Copies the envelopes of the source set (all for key -1), shifted by the offset. */
HRESULT EnvelopeSet_Copy(tENVELOPESET* dest, const tENVELOPESET* source, void* owner, NANOTIME offset, LONG key);
/* Ends every envelope at the time with an interpolated point there. */
HRESULT EnvelopeSet_TruncateAt(tENVELOPESET* set, NANOTIME time);
/* Shifts the points of one or all (-1) envelopes by the offset, keeping a point at 0. */
HRESULT EnvelopeSet_ShiftPoints(tENVELOPESET* set, NANOTIME offset, LONG key);
/* A new envelope (tag 64, type 7, flags 0) with the three words after its
 * type, its key and its points; E_OUTOFMEMORY. */
HRESULT Envelope_Create(tENVELOPE** out, DWORD word1, DWORD word2, DWORD word3, LONG key, LONG count,
                        const tENVPOINT* points);
/* Inserts the envelope into the set's list (creating it) at the index (-1
 * appends): 1 without inserting when the set holds an envelope of that key. */
HRESULT Envelope_AddToSet(tENVELOPESET* set, tENVELOPE* envelope, LONG index);
/* Frees an envelope that is in no set. */
void    Envelope_Free(tENVELOPE* envelope);
/* Stores the owner, start time and length in the set (also when nothing is
 * added), creates an envelope of the key and appends it as the current one:
 * 0, 1 when the set holds that key already, or the failure. */
HRESULT EnvelopeSet_AddEnvelope(tENVELOPESET* set, void* owner, NANOTIME start, NANOTIME length, float minValue,
                                float maxValue, float defaultValue, LONG key, LONG count, const tENVPOINT* points);
/* The first envelope of the key, or null. */
tENVELOPE* EnvelopeSet_Find(const tENVELOPESET* set, LONG key);
/* Frees and removes the first envelope of the key: 1 when one was removed, else 0. */
LONG    EnvelopeSet_Remove(tENVELOPESET* set, LONG key);
/* Effect-parameter envelopes of a set: all removed, all hidden, the first shown. */
void    EnvelopeSet_RemoveEffectEnvelopes(tENVELOPESET* set);
void    EnvelopeSet_HideEffectEnvelopes(tENVELOPESET* set);
tENVELOPE* EnvelopeSet_FindVisibleEffectEnvelope(const tENVELOPESET* set);
/* The value at the time, the segment ending no later than the limit (-1:
 * none); not clamped.  The default value without points. */
float   Envelope_ValueAt(const tENVELOPE* envelope, NANOTIME time, NANOTIME limit);
/* The value at the time of the segment that starts at the point, clamped to
 * the envelope's range. */
float   Envelope_ValueInSegment(const tENVELOPE* envelope, LONG index, NANOTIME time);
/* Replaces the points by one point {0, default value, linear}. */
HRESULT Envelope_Reset(tENVELOPE* envelope);
/* Binds the envelope to a video effect's parameter (type 6); returns it. */
tENVELOPE* Envelope_BindEffect(tENVELOPE* envelope, void* effect, DWORD param, DWORD type);
/* The bound effect's keyframes: one inserted at the point's time (the
 * point's value and curve become 0; the keyframe's index or a failure), those
 * at the times of a range of points deleted (count -1: to the end), one
 * changed, and every keyframe's time set from the points when the counts
 * agree. */
LONG    Envelope_InsertEffectKeyframe(tENVELOPE* envelope, tENVPOINT* point);
void    Envelope_DeleteEffectKeyframes(tENVELOPE* envelope, LONG first, LONG count);
void    Envelope_EffectKeyframeChanged(tENVELOPE* envelope, LONG index);
void    Envelope_SyncEffectKeyframes(tENVELOPE* envelope);

#endif
