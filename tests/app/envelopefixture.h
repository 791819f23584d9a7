// envelopefixture.h - an envelope of a track's envelope set made for a
// test or a benchmark: created and added by the track view's operations,
// without points (the caller appends them all), freed with the track's set.
#pragma once
#include "talun/records.h"
#include "talun/envelope.h"
#include "talun/viewservices.h"
#include "talunk/list.h"

inline tENVELOPE* addTrackEnvelope(YQTRACK* t, LONG key)
{
    tENVELOPE* e = nullptr;
    if (FAILED(Envelope_Create(&e, 0, 0x40000000 /* 2.0 */, 0x3F800000 /* 1.0 */, key, 0, nullptr)))
        return nullptr;
    if (Envelope_AddToSet(&t->Envelopes, e, -1) != S_OK) {
        Envelope_Free(e);
        return nullptr;
    }
    YqList_DeleteList(e->points, 0, -1, FALSE);
    return e;
}
