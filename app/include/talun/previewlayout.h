/* talun/previewlayout.h - where the Video Preview puts its picture: the
 * preview size of a frame under the preview divisors, the output window's
 * size in the pane's output area by stretch mode and its centred place,
 * and the table of output profiles.  Plain arithmetic, UI thread.
 */
#ifndef TALUN_PREVIEWLAYOUT_H
#define TALUN_PREVIEWLAYOUT_H

#include <windows.h>

/* Stretch modes (setting 10089). */
#define PREVIEW_STRETCH_INTEGRAL 0
#define PREVIEW_STRETCH_WINDOW   1
#define PREVIEW_STRETCH_ASPECT   2

/* Field orders of a profile. */
#define PREVIEW_PROGRESSIVE 0
#define PREVIEW_UPPERFIRST  1
#define PREVIEW_LOWERFIRST  2

typedef struct tPREVIEWPROFILE {
    LONG   fieldOrder;
    LONG   width, height;
    double pixelAspect;
} tPREVIEWPROFILE;

#define PREVIEW_PROFILE_COUNT 16
/* Profile min(index, 15); null for a negative index. */
const tPREVIEWPROFILE* PreviewLayout_Profile(LONG index);

/* A frame size under the horizontal and vertical divisors: a divisor above
 * 1 divides its side, and a side of 4 or less becomes 4. */
SIZE PreviewLayout_DivideSize(SIZE frame, LONG hDivisor, LONG vDivisor);
/* The output window's size for a frame in an area by stretch mode; 0 x 0
 * for a frame or an area without size. */
SIZE PreviewLayout_FitOutput(LONG mode, SIZE frame, SIZE area);
/* The output window's rectangle in the pane: centred in the area below a
 * transport strip of stripHeight in a pane of paneHeight. */
RECT PreviewLayout_PlaceOutput(SIZE output, LONG areaWidth, LONG stripHeight, LONG paneHeight);

#endif
