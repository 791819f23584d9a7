// memfill.cpp - filling memory with a 32-bit value.
#include "talunk.h"

#include <string.h>

YQEXPORT void YQAPI YqSetMemoryDWords(void* dest, DWORD value, SIZE_T count)
{
    if (!dest)
        return;
    BYTE* p = static_cast<BYTE*>(dest);
    // Byte copies keep the fill safe for destinations of any alignment;
    // the compiler turns the loop into wide stores.
    for (SIZE_T i = 0; i < count; ++i)
        memcpy(p + i * sizeof(DWORD), &value, sizeof(DWORD));
}
