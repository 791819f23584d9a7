/* talunk/random.h - the kernel's R250 shift-register random generator. */
#ifndef TALUNK_RANDOM_H
#define TALUNK_RANDOM_H

#include "talunk/base.h"

#define YQRAND_WORDS 250
#define YQRAND_LAG   103

/* The generator's state; the dither steps it directly (YqRandStep). */
typedef struct tYQRAND {
    LONG  j;                    /* index of the next word to replace; 0 after seeding */
    LONG  k;                    /* index of the lagged word; 103 after seeding */
    BYTE  next[YQRAND_WORDS];   /* next[i] = i + 1, next[249] = 0 */
    DWORD words[YQRAND_WORDS];  /* the generator's table */
} tYQRAND;
typedef tYQRAND* HYQRAND;

/* A new generator seeded with seed, or null when memory is short. */
YQEXPORT HYQRAND YQAPI YqRandCreate(DWORD seed);
/* Re-seeds the generator from the C runtime's srand/rand. */
YQEXPORT void YQAPI YqRandSeed(HYQRAND generator, DWORD seed);
/* Frees the generator (null is accepted). */
YQEXPORT void YQAPI YqRandFree(HYQRAND generator);

/* One step: words[j] ^= words[k], returned; j and k advance. */
static __inline DWORD YqRandStep(HYQRAND r)
{
    DWORD w = r->words[r->j] ^ r->words[r->k];
    r->words[r->j] = w;
    r->j = r->next[r->j];
    r->k = r->next[r->k];
    return w;
}

#endif
