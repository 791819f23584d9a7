/* talunk/memfill.h - filling memory with a 32-bit value. */
#ifndef TALUNK_MEMFILL_H
#define TALUNK_MEMFILL_H

#include "talunk/base.h"

/* Stores value into count consecutive 32-bit words at dest. */
YQEXPORT void YQAPI YqSetMemoryDWords(void* dest, DWORD value, SIZE_T count);

#endif
