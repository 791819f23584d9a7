// envelopefixture.h - an envelope of a track's envelope set made for a
// test or a benchmark: the record and its point list, freed with the
// track's envelope set.
#pragma once
#include <stdlib.h>
#include "talun/records.h"
#include "talunk/list.h"

inline tENVELOPE* addTrackEnvelope(YQTRACK* t, LONG key)
{
    tENVELOPESET& set = t->Envelopes;
    if (!set.envelopes)
        YqList_CreateExZ(&set.envelopes, sizeof(void*), 0, 4, 0, nullptr, nullptr, nullptr);
    tENVELOPE* e = static_cast<tENVELOPE*>(calloc(1, sizeof(tENVELOPE)));
    e->tag = YQTAG_ENVELOPE;
    e->set = &set;
    e->key = key;
    e->envType = 7;
    YqList_CreateExZ(&e->points, sizeof(tENVPOINT), 0, 8, YQLIST_OPT_FIXEDSIZE, nullptr, nullptr, nullptr);
    YqList_InsertList(set.envelopes, -1, &e, 1);
    return e;
}
