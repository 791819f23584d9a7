// assignablefxrecord.cpp - freeing the stored record of an assignable
// effect chain (talun/mixerstate.h): the document frees the records it
// keeps without the mixer, whose own code fills them.
#include "talun/mixerstate.h"

void AssignableFx_FreeRecord(tASSIGNABLEFXRECORD* record)
{
    if (!record)
        return;
    if (record->hGraphImage)
        GlobalFree(record->hGraphImage);
    if (record->hNodeBlock)
        GlobalFree(record->hNodeBlock);
    record->hGraphImage = record->hNodeBlock = nullptr;
    record->cbGraphImage = record->cbNodeBlock = 0;
}
