/*
 * darvix.h - public interface of the DirectShow media reader (darvix.dll).
 *
 * Reads media files that DirectShow understands and writes files through
 * DirectShow writers behind flat stdcall functions.  Every call works on one
 * DARVIX_INFO record that the caller zero-fills and owns; the library fills
 * it with the filter graph of one file and the state of one stream.  COM
 * must be initialised on the calling thread; the library never does it.
 *
 * Format blocks (pWaveFormat, pVideoHeader, pCallerBlock) are zero-filled
 * movable global memory, locked once, freed by unlocking and freeing the
 * handle of the pointer: the library, the file library and their callers may
 * free each other's blocks.
 */
#ifndef DARVIX_H
#define DARVIX_H

#include "talunk/base.h"
#include "talunk/list.h"
#include <mmreg.h>
#include <strmif.h>
#include <control.h>
#include "talunk/pixeltypes.h"
#include "talunk/video.h"

#ifdef __cplusplus
struct YQFILEINFO;
#else
typedef struct YQFILEINFO YQFILEINFO;
#endif

/* Stream kinds of the reader (streamKind, formatKinds, kind lists). */
#define DARVIX_KIND_AUDIO 1
#define DARVIX_KIND_VIDEO 2
#define DARVIX_KIND_MIDI  4
#define DARVIX_KIND_TEXT  8
#define DARVIX_KIND_DV    128

/* DarvixOpen flags. */
#define DARVIX_OPEN_READ  0x80000000u /* load the file through the filter's file-source interface */
#define DARVIX_OPEN_WRITE 0x40000000u /* name the file through the filter's file-sink interface */

/* One file's graph and one stream's state: the reader's record.  The
 * playing build (pravex.dll, DARVIX_PRAVEX defined by its callers) has a
 * record of its own, so that neither library takes the other's. */
#ifndef DARVIX_PRAVEX
typedef struct DARVIX_INFO {
    GUID              clsid;            /* the filter that reads or writes the file; set by the caller */
    IBaseFilter*      pFilter;
    IGraphBuilder*    pGraph;
    IMediaControl*    pMediaControl;
    IMediaPosition*   pMediaPosition;
    IMediaSeeking*    pMediaSeeking;
    IPin*             pStreamPin;       /* the open stream's pin on the file's side */
    IBaseFilter*      pEndFilter;       /* the reader's renderer or push source of the open stream */
    void*             pSource;          /* the push source object, taken from pEndFilter */
    void*             pRenderer;        /* the renderer object, taken from pEndFilter */
    DWORD             streamCount;
    LONG              inputPinCount;
    LONG              outputPinCount;
    DWORD             isReader;
    DWORD             isRaw;            /* a graph built step by step */
    IBaseFilter*      pLastFilter;      /* end of a step-by-step chain */
    GUID              timeFormat;       /* time format in force for the stream; zero when none */
    DWORD             streamKind;       /* DARVIX_KIND_* */
    WAVEFORMATEX*     pWaveFormat;      /* audio format (global block); may be preset */
    BITMAPINFOHEADER* pVideoHeader;     /* video header with colours or masks (global block); may be preset */
    double            framesPerSecond;
    LONGLONG          position;         /* sample frames or frames */
    DWORD             callerWord1;
    DWORD             callerWord2;
    void*             pCallerBlock;     /* a global block of the caller's, freed by DarvixFreeStruct */
    DWORD             formatKinds[5];
    DWORD             formatKindCount;  /* also marks that DarvixGetFormatInfo ran */
    WCHAR             filterName[128];
} DARVIX_INFO;
#else
typedef struct DARVIX_INFO {
    GUID              clsid;
    IBaseFilter*      pFilter;
    IGraphBuilder*    pGraph;
    IMediaControl*    pMediaControl;
    IMediaPosition*   pMediaPosition;
    IMediaSeeking*    pMediaSeeking;
    IPin*             pStreamPin;
    IBaseFilter*      pEndFilter;       /* always the renderer */
    void*             pRenderer;
    DWORD             reserved[2];
    DWORD             streamCount;
    LONG              inputPinCount;
    LONG              outputPinCount;
    DWORD             isReader;
    DWORD             isRaw;
    IBaseFilter*      pLastFilter;
    GUID              timeFormat;
    DWORD             hasVideoWindow;   /* the graph's video window is parented to a caller window */
    DWORD             streamKind;
    WAVEFORMATEX*     pWaveFormat;
    BITMAPINFOHEADER* pVideoHeader;
    double            framesPerSecond;
    LONGLONG          position;         /* after a seek or a timed frame: stream time in 100 ns */
    DWORD             callerWord1;
    DWORD             callerWord2;
    void*             pCallerBlock;
    DWORD             formatKinds[5];
    DWORD             formatKindCount;
    WCHAR             filterName[128];
    DWORD             reserved2;
} DARVIX_INFO;

/* An output of DarvixLastFilterOutputs with bit 0 of its flags: a locked
 * moveable global block; format is a copy of the pin's format block (a
 * global block too), null when the type has none. */
typedef struct DARVIX_OUTPUT_ITEM {
    DWORD kind;
    void* format;
} DARVIX_OUTPUT_ITEM;
#endif

/* What DarvixGetFastInfo tells. */
typedef struct YQFASTFILE_INFO {
    GUID     fileType;                  /* DARVIX_FILETYPE_MPEG or DARVIX_FILETYPE_QUICKTIME */
    LONGLONG duration;                  /* 100 ns */
    HYQLIST  streamKinds;               /* set by the caller or null: 32-bit kinds of the splitter's outputs */
} YQFASTFILE_INFO;

/* {E2E04712-3885-11D3-8A37-00C04F8EF356} */
YQ_EXTERN_C const GUID DARVIX_FILETYPE_MPEG;
/* {E2E04713-3885-11D3-8A37-00C04F8EF356} */
YQ_EXTERN_C const GUID DARVIX_FILETYPE_QUICKTIME;

/* Reading and the record. */
YQEXPORT HRESULT YQAPI DarvixOpen(LPCWSTR path, DARVIX_INFO* info, DWORD flags);
YQEXPORT HRESULT YQAPI DarvixClose(DARVIX_INFO* info);
YQEXPORT HRESULT YQAPI DarvixGetFormatInfo(DARVIX_INFO* info, DWORD* kindCount);
YQEXPORT HRESULT YQAPI DarvixGetNumSamples(DARVIX_INFO* info, LARGE_INTEGER* count);
YQEXPORT HRESULT YQAPI DarvixGetStreamLength(DARVIX_INFO* info, double* seconds);
YQEXPORT HRESULT YQAPI DarvixOpenStream(DARVIX_INFO* info, DWORD n);
YQEXPORT HRESULT YQAPI DarvixCloseStream(DARVIX_INFO* info);
#ifndef DARVIX_PRAVEX
YQEXPORT HRESULT YQAPI DarvixSeekStream(DARVIX_INFO* info, LARGE_INTEGER position);
#else
/* actual (may be null) receives the sample frame or frame reached; bit 0 of
 * flags seeks to the nearest key frame. */
YQEXPORT HRESULT YQAPI DarvixSeekStream(DARVIX_INFO* info, LONGLONG position, LONGLONG* actual, DWORD flags);
#endif
YQEXPORT HRESULT YQAPI DarvixReadAudioSamples(DARVIX_INFO* info, void* buffer, DWORD frames, DWORD* framesRead);
/* The next video frame; size (may be null) receives its byte count.  The
 * bits stay valid until the next call on the record or until the stream
 * stops. */
YQEXPORT HRESULT YQAPI DarvixGetFrameBits(DARVIX_INFO* info, const void** bits, LONG* size);
YQEXPORT void YQAPI DarvixFreeStruct(DARVIX_INFO* info);
#ifdef DARVIX_PRAVEX
/* Playback through DirectShow's own renderers (pravex.dll).  Positions are
 * in the graph's time format (100 ns unless set otherwise). */
YQEXPORT HRESULT YQAPI DarvixGetFrameBitsTime(DARVIX_INFO* info, const void** bits, LONG* reserved, LONGLONG* start,
                                              LONGLONG* stop);
YQEXPORT HRESULT YQAPI DarvixGetStreamType(DARVIX_INFO* info, DWORD n, DWORD* kind);
YQEXPORT HRESULT YQAPI DarvixDefaultRender(DARVIX_INFO* info, HWND window, RECT* rect);
YQEXPORT HRESULT YQAPI DarvixSetVideoWindow(DARVIX_INFO* info, HWND window, RECT* rect);
YQEXPORT HRESULT YQAPI DarvixStartPlay(DARVIX_INFO* info, LONGLONG position);
YQEXPORT HRESULT YQAPI DarvixPausePlay(DARVIX_INFO* info, LONGLONG position);
YQEXPORT HRESULT YQAPI DarvixGetPlayPos(DARVIX_INFO* info, LONGLONG* position);
#endif
YQEXPORT BOOL YQAPI DarvixIsType(LPCWSTR path, GUID type);

/* Graphs built step by step, and writing. */
YQEXPORT HRESULT YQAPI DarvixOpenRaw(LPCWSTR path, DARVIX_INFO* info, DWORD flags);
YQEXPORT HRESULT YQAPI DarvixCreateRaw(LPCWSTR path, DARVIX_INFO* info, DWORD flags);
YQEXPORT HRESULT YQAPI DarvixAddFilter(DARVIX_INFO* info, GUID clsid, DWORD reserved);
#ifndef DARVIX_PRAVEX
YQEXPORT HRESULT YQAPI DarvixLastFilterOutputs(DARVIX_INFO* info, HYQLIST kinds);
#else
/* flags bit 0: DARVIX_OUTPUT_ITEM pointers instead of kinds. */
YQEXPORT HRESULT YQAPI DarvixLastFilterOutputs(DARVIX_INFO* info, HYQLIST items, DWORD flags);
#endif
YQEXPORT HRESULT YQAPI DarvixDelLastFilter(DARVIX_INFO* info);
YQEXPORT HRESULT YQAPI DarvixCreateStream(DARVIX_INFO* info, LPCWSTR compressor, LONG typeIndex);
YQEXPORT HRESULT YQAPI DarvixStartRaw(DARVIX_INFO* info);
YQEXPORT HRESULT YQAPI DarvixStopRaw(DARVIX_INFO* info);
YQEXPORT HRESULT YQAPI DarvixWriteData(DARVIX_INFO* info, BYTE* buffer, DWORD bytes);
/* The compressor's output formats for an input format: copies of the
 * format blocks, zero-filled blocks of the process heap appended to a
 * pointer list; the list's owner frees them with HeapFree on that heap.
 * The compressor is an "@device:" name of the audio or video compressor
 * category. */
YQEXPORT HRESULT YQAPI DarvixGetMediaFormat(LPCWSTR compressor, DWORD kind, void* inputFormat, HYQLIST formats);

/* Quick file information (MPEG and QuickTime files). */
YQEXPORT HRESULT YQAPI DarvixInitFastGraph(void);
YQEXPORT HRESULT YQAPI DarvixFreeFastGraph(void);
YQEXPORT HRESULT YQAPI DarvixGetFastInfo(LPCWSTR path, YQFASTFILE_INFO* info);

/* Filter settings and their property pages. */
YQEXPORT BOOL YQAPI DarvixIsMoreFileInfo(GUID clsid);
YQEXPORT HRESULT YQAPI DarvixGetMoreFileInfo(HWND parent, GUID clsid, YQFILEINFO* info, DWORD flags);
YQEXPORT HRESULT YQAPI DarvixSetFileInfo(DARVIX_INFO* info, void* data, DWORD size);

/* The video preview object (IYqAXVideoPreview of talunk/video.h).
 *
 * Open takes a YQVIDEOPLAYEROPEN read as: frameFormat the pictures' header
 * with its colours or masks; host a block of 16 DWORDs handed to the frame
 * callback (may be null); frameRate; renderFrame the frame callback
 * (YQPREVIEWFRAMEPROC); fetchFrame and releaseFrame not used; outputSlot
 * the callback's user value; clock (may be null): the frame shown is the
 * clock's time when one is given.  Every frame is produced by the callback
 * on the graph's streaming thread for the frame number of "now"; without a
 * callback frames are solid blue.
 *
 * The slots in the object's terms: Open initialises; Play/Stop/Pause/Seek
 * drive the picture stream; Cue shows the frame at a time even when paused;
 * OpenFile (path, unused, const YQPREVIEWPLACEMENT*) builds a second graph
 * that plays a media file, PlayPreview/StopPreview/PausePreview drive it
 * and SeekPreview takes its position in milliseconds; SetFileRect,
 * SetFileOwner and SetFileObject place it; SetFormat (header, const DWORD*
 * values) changes the pictures' format; SetDestRect and SetOwner place the
 * picture stream's video window; GetFrameRate gives the nominal and the
 * measured rate; SetOverlay draws a grid (YQPREVIEW_OVERLAY_GRID,
 * YQPREVIEWGRID), safe areas (YQPREVIEWSAFEAREAS) or one channel (a DWORD
 * value) into every frame; ShowVideo (FALSE) pauses and hides.
 */

/* The frame callback: fills bits (laid out as header) with the picture of
 * frame; *lastFrame is the frame the callback produced last (-1 after a
 * reset: produce it afresh), the callback may update it.  Negative on
 * failure: the frame is then shown black. */
typedef HRESULT (YQAPI* YQPREVIEWFRAMEPROC)(LONGLONG frame, void* user, const BITMAPINFOHEADER* header,
                                            const DWORD* values, void* bits, LONG* lastFrame, DWORD_PTR zero);

/* SetOverlay kinds. */
#define YQPREVIEW_OVERLAY_GRID     1 /* YQPREVIEWGRID */
#define YQPREVIEW_OVERLAY_SAFE     2 /* YQPREVIEWSAFEAREAS */
#define YQPREVIEW_OVERLAY_RED      3 /* DWORD value; the channel views */
#define YQPREVIEW_OVERLAY_GREEN    4
#define YQPREVIEW_OVERLAY_BLUE     5
#define YQPREVIEW_OVERLAY_ALPHA    6

typedef struct YQPREVIEWGRID {
    LONG        lineHeight;  /* thickness of the horizontal lines */
    LONG        lineWidth;   /* width of the vertical lines */
    LONG        columns;
    LONG        rows;
    YQRGBAFLOAT color;
} YQPREVIEWGRID;

typedef struct YQPREVIEWSAFEAREAS {
    double      inset1;      /* fraction of width and height */
    double      inset2;
    LONG        barHeight;
    LONG        barWidth;
    YQRGBAFLOAT color1;
    YQRGBAFLOAT color2;
} YQPREVIEWSAFEAREAS;

/* OpenFile's placement: the file's video window owner (null: the preview
 * window) and its rectangle in the owner. */
typedef struct YQPREVIEWPLACEMENT {
    HWND owner;
    LONG left, top, right, bottom;
} YQPREVIEWPLACEMENT;

#ifdef __cplusplus
static_assert(sizeof(YQPREVIEWGRID) == 32, "the grid record is 32 bytes");
static_assert(sizeof(YQPREVIEWSAFEAREAS) == 56, "the safe-area record is 56 bytes");
#endif

#ifndef __cplusplus
typedef struct IYqAXVideoPreview IYqAXVideoPreview;
#endif
/* A new preview object with one reference; E_OUTOFMEMORY with null. */
YQEXPORT HRESULT YQAPI YqDarvix_GetVideoPreviewClass(IYqAXVideoPreview** out);

#endif
