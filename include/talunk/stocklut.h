/* talunk/stocklut.h - the shared stock look-up tables of the image library.
 *
 * Eight kinds of table (1 black, 2 identity, 3 white, 4 inverse,
 * 5 threshold, 6 inverted threshold, 7 square curve, 8 inverse-square
 * curve) for channels of 1 to 16 bits; a table has 2^bits entries of one
 * byte (1-8 bits) or one unsigned 16-bit word (9-16 bits). */
#ifndef TALUNK_STOCKLUT_H
#define TALUNK_STOCKLUT_H

#include "base.h"

YQEXPORT HRESULT YQAPI DibClearStockLUTs(void);                 /* 0; empties the registry (start-up) */
YQEXPORT void*   YQAPI YqDibGetStockLUT(int kind, int bits);    /* the shared table, or null */
YQEXPORT HRESULT YQAPI YqDibReleaseStockLUT(int kind, int bits); /* S_OK, or E_INVALIDARG */

#endif
