/* talun/segments.h - the render segments of audio tracks: a gapless list
 * in time order in which at most two events sound at once, one (A) alone or
 * fading in while a second (B) fades out, and the automatic crossfades the
 * build decides.  The track render thread walks the list under the shared
 * lock; the build runs under the exclusive lock.
 */
#ifndef TALUN_SEGMENTS_H
#define TALUN_SEGMENTS_H

#include "talun/records.h"

/* Settings the build reads. */
#define YQPREF_AUTOCROSSFADE  10025 /* automatic crossfades (default on) */
#define YQPREF_QUICKFADES     10249 /* quick fades (default on) */
#define YQPREF_QUICKFADELEN   10250 /* quick fade length (100 ns units) */

/* Flags of a segment's side, from the event's state. */
#define YQSEG_LOOP      0x1 /* event state 0x100: the take loops */
#define YQSEG_NOREAD    0x2 /* event state 0x2 */
#define YQSEG_SILENT    0x4 /* event state 0x100000 */

/* Ramp curve codes of segments: 0 a steady level, 1 linear, 2 fast, -2 slow. */
#define YQSEG_CURVE_STEADY 0

/* The start of the closing entry. */
#define YQ_SEGMENT_END  0x3FFFFFFFFFFFFFFFLL

/* One event's part in a segment. */
typedef struct YQSEGSIDE {
    YQTRACKEVENT*  pEvent;        /* null: no event (A in a gap, B when A plays alone) */
    NANOTIME       ntPosition;    /* stream position at the segment start: take start + (segment start - event start), event time */
    YQMEDIASTREAM* pStream;       /* the take's audio stream, null without take */
    LONG           iCurve;        /* the ramp's curve code */
    float          flEndLevel;    /* gain at the segment's end */
    float          flStartLevel;  /* gain at the segment's start */
    NANOTIME       ntRampOffset;  /* 0 */
    NANOTIME       ntRampLength;  /* A: the segment length; B: that, or B's remaining length when B ends inside */
    double         dRate;
    DWORD          fdwFlags;      /* YQSEG_* */
} YQSEGSIDE;

typedef struct YQRENDERSEGMENT {
    NANOTIME  ntStart;            /* on the timeline */
    NANOTIME  ntLength;
    YQSEGSIDE A;                  /* fades in or plays */
    YQSEGSIDE B;                  /* fades out under A */
} YQRENDERSEGMENT;

/* Audio tracks get their segments, video tracks their end; clears the
 * track's rebuild bit in every case.  The build's result. */
HRESULT Track_RebuildSegments(YQTRACK* track);
HRESULT Track_BuildAudioSegments(YQTRACK* track);
HRESULT Track_BuildVideoEnd(YQTRACK* track);

/* The segment at index (null outside the list). */
YQRENDERSEGMENT* Track_GetSegment(YQTRACK* track, LONG index);
LONG             Track_GetSegmentCount(YQTRACK* track);

#endif
