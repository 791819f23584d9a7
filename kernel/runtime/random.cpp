// random.cpp - the R250 shift-register generator (Kirkpatrick and Stoll).
//
// The table is filled from the C runtime's rand, then 32 words along a
// diagonal are forced so that the table's bit columns are independent:
// word 3 + 7b gets bit 31 - b set and every higher bit cleared.
#include "talunk.h"

#include <stdlib.h>

YQEXPORT void YQAPI YqRandSeed(HYQRAND r, DWORD seed)
{
    if (!r)
        return;
    srand(seed);
    for (int n = YQRAND_WORDS - 1; n >= 0; --n) {
        r->next[n] = static_cast<BYTE>(n == YQRAND_WORDS - 1 ? 0 : n + 1);
        DWORD r1 = static_cast<DWORD>(rand());
        DWORD r2 = static_cast<DWORD>(rand());
        DWORD r3 = static_cast<DWORD>(rand());
        r->words[n] = (r1 << 17) + (r2 << 2) + r3;
    }
    for (int b = 0; b < 32; ++b) {
        DWORD& w = r->words[3 + 7 * b];
        w = (w & (0xFFFFFFFFu >> b)) | (0x80000000u >> b);
    }
    r->j = 0;
    r->k = YQRAND_LAG;
}

YQEXPORT HYQRAND YQAPI YqRandCreate(DWORD seed)
{
    HYQRAND r = static_cast<HYQRAND>(calloc(1, sizeof(tYQRAND)));
    if (r)
        YqRandSeed(r, seed);
    return r;
}

YQEXPORT void YQAPI YqRandFree(HYQRAND r)
{
    free(r);
}
