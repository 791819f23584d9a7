/* talunk/timeformat.h - time formats, time text and SMPTE arithmetic.
 *
 * Every position and length is a signed 64-bit count of 100 ns units
 * ("nano time").  These calls convert it to and from samples, clock time,
 * seconds, frames, musical time, SMPTE time code and film feet.
 */
#ifndef TALUNK_TIMEFORMAT_H
#define TALUNK_TIMEFORMAT_H

#include "base.h"

/* SMPTE rate codes. */
#define YQSMPTE_NONE      0 /* plain hours, minutes, seconds, frames */
#define YQSMPTE_30        1 /* non-drop 30 */
#define YQSMPTE_30DROP    2 /* drop frame 29.97 */
#define YQSMPTE_25        3 /* EBU 25 */
#define YQSMPTE_24        4 /* film 24 */
#define YQSMPTE_2997      5 /* non-drop 29.97 */

/* A time code: 24 bytes, copied whole by callers. */
typedef struct _smpteval {
    DWORD type;      /* rate code, or 0 for plain HMSF */
    DWORD hours;     /* 0-23 */
    DWORD minutes;   /* 0-59 */
    DWORD seconds;   /* 0-59 */
    DWORD frames;    /* 0 to rate - 1 */
    DWORD reserved;  /* zeroed by the text parser, otherwise carried along */
} _smpteval;

/* Position format codes. */
#define YQPOSFMT_SAMPLES     0
#define YQPOSFMT_TIME        1
#define YQPOSFMT_SECONDS     2
#define YQPOSFMT_TIMEFRAMES  3
#define YQPOSFMT_FRAMES      4
#define YQPOSFMT_MEASURES    5
#define YQPOSFMT_SMPTE2997   6
#define YQPOSFMT_SMPTE30     7
#define YQPOSFMT_SMPTEDROP   8
#define YQPOSFMT_SMPTE25     9
#define YQPOSFMT_SMPTE24     10
#define YQPOSFMT_NANO        11
#define YQPOSFMT_MICRO       12
#define YQPOSFMT_MEASURELEN  13
#define YQPOSFMT_BEATS       14
#define YQPOSFMT_FEET16MM    15
#define YQPOSFMT_FEET35MM    16

/* A position format: 40 bytes, filled by the caller. */
typedef struct _yqposfmt {
    LONG      type;            /* format code 0-16 */
    DWORD     sampleRate;      /* samples per second (samples) */
    double    frameRate;       /* frames per second (frame formats) */
    double    tempo;           /* beats per minute (musical formats) */
    LONGLONG  offset;          /* nano time shown as zero */
    WORD      reserved;
    WORD      beatsPerMeasure; /* musical formats */
    DWORD     ticksPerBeat;    /* measures, beats and ticks */
} _yqposfmt;

#ifdef __cplusplus
static_assert(sizeof(_smpteval) == 24, "time code record is 24 bytes");
static_assert(sizeof(_yqposfmt) == 40, "position format record is 40 bytes");
#endif

/* SMPTE arithmetic: records are modified in place and returned. */
YQEXPORT _smpteval* YQAPI YQSMPTE_FrameCountToSMPTE(_smpteval* smpte, DWORD count); /* fields from a frame count at smpte's rate */
YQEXPORT DWORD      YQAPI YQSMPTE_SMPTEToFrameCount(const _smpteval* smpte);        /* frame count; 0 for an unknown rate */
YQEXPORT _smpteval* YQAPI YQSMPTE_AddSMPTE(_smpteval* a, const _smpteval* b);       /* a + b modulo a day, at a's rate */
YQEXPORT _smpteval* YQAPI YQSMPTE_SubtractSMPTE(_smpteval* a, const _smpteval* b);  /* a - b, wrapping backwards */
YQEXPORT _smpteval* YQAPI YQSMPTE_NanoToSMPTE(LONGLONG time, _smpteval* smpte);     /* time code of a nano time */
YQEXPORT ULONGLONG  YQAPI YQSMPTE_SMPTEToNanos(const _smpteval* smpte);             /* nano time of a time code */
YQEXPORT ULONGLONG  YQAPI YQSMPTE_SmpteLikeToNanos(double rate, const _smpteval* smpte); /* nano time at any frame rate */
YQEXPORT int        YQAPI YQSMPTE_SMPTECompare(const _smpteval* a, const _smpteval* b);  /* 1 later, -1 earlier, 0 equal */
YQEXPORT _smpteval* YQAPI YQSMPTE_IncrementByFrame(_smpteval* smpte, DWORD reserved);  /* one frame label forward */
YQEXPORT _smpteval* YQAPI YQSMPTE_DeccrementByFrame(_smpteval* smpte, DWORD reserved); /* one frame label back */
YQEXPORT int        YQAPI YQSMPTE_TextToSMPTE(LPCSTR text, _smpteval* smpte);       /* 0 when all text was used, else the first unused character */

/* Conversions. */
YQEXPORT void       YQAPI YqNanoTimeToMeasures(LONGLONG time, const _yqposfmt* format,
                                               DWORD* measures, DWORD* beats, DWORD* ticks); /* all from 0 */
YQEXPORT _smpteval* YQAPI YqNanoTimeToHMSF(LONGLONG time, _smpteval* smpte, double rate); /* SMPTE for types 1-5 */
YQEXPORT LONGLONG   YQAPI YqHMSFToNanoTime(const _smpteval* smpte, double rate);
/* Time text: each returns the number of characters written. */
YQEXPORT int YQAPI YqNanoTimeToTextEx(LPSTR text, const _yqposfmt* format, LONGLONG time, LPCSTR formatString);
YQEXPORT int YQAPI YqNanoTimeToText(LPSTR text, const _yqposfmt* format, LONGLONG time, BOOL shortForm);

/* Parsers: each returns nano time (YqTextToTimeToken: milliseconds). */
YQEXPORT LONGLONG YQAPI YqTextToNanoTimeToken(LPCSTR text, const _yqposfmt* format, BOOL shortForm, LPSTR* end);
YQEXPORT LONGLONG YQAPI YqTextToNanoTimeTokenEx(LPCSTR text, const _yqposfmt* format, BOOL shortForm,
                                                LONGLONG def, LONGLONG min, LONGLONG max, LPSTR* end);
YQEXPORT LONGLONG YQAPI YqTextToTimeToken(LPCSTR text, const _yqposfmt* format, BOOL shortForm, LPSTR* end);
YQEXPORT LONGLONG YQAPI YqTextToHMSFToken(LPCSTR text, const _yqposfmt* format, BOOL shortForm, LPSTR* end);
YQEXPORT LONGLONG YQAPI YqTextToMusicTimeToken(LPCSTR text, const _yqposfmt* format, BOOL shortForm, LPSTR* end);
YQEXPORT LONGLONG YQAPI YqTextToFeetAndFramesToken(LPCSTR text, const _yqposfmt* format, BOOL is16mm);

#endif
