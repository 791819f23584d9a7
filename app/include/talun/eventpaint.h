/* talun/eventpaint.h - the events of a track view as the user sees them:
 * the paint list built from the project before every paint (one item per
 * visible track lane and per visible piece of an event), the event area
 * painted from it layer by layer, the waveforms of audio events, their
 * fade curves and gain lines, and the handles that drag them.
 *
 * Every event carries a view block (tEVENTVIEWSTATE) in its extension and
 * every track a row block (tTRACKROWSTATE) in its own: the painters write
 * them, hit tests read them.
 *
 * Threads: UI thread only.  The painters read the project without its lock
 * (the UI thread is the only one that changes it); the one module-wide
 * record is the handle drag state, so one handle drag runs at a time.
 */
#ifndef TALUN_EVENTPAINT_H
#define TALUN_EVENTPAINT_H

#include <stddef.h>
#include "talun/trackview.h"
#include "talun/records.h"
#include "talun/segments.h"
#include "talun/mediapool.h"

/* Settings the painters read. */
#define EVPREF_WAVEFORMS        10021 /* waveforms in audio events (on) */
#define EVPREF_TAKENAMES        10022 /* take names (off) */
#define EVPREF_EVENTENVELOPES   10023 /* "Show Event Envelopes" (on) */
#define EVPREF_EMPTYTRACKCOLOR  10044 /* "Empty Track color" (COLOR_BTNFACE) */
#define EVPREF_MINENVHEIGHT     10052 /* "Min Track Height for Envelopes" (30) */
#define EVPREF_DRAWEVENTDATA    10053 /* "Draw Event Data" (on) */
#define EVPREF_TRACKENVELOPES   10097 /* "Show Track Envelopes" (on) */
#define EVPREF_SNAPMARKS        10098 /* "Show Snap Marks" (on) */
#define EVPREF_NORMALIZEDWAVES  10139 /* "Draw Normalized Waves" (on) */
#define EVPREF_CACHEPEAKS       10152 /* "Cache Peaks On Events" (on) */
#define EVPREF_OUTLINECOLOR     10189 /* "Event Ouline color" (0x404040) */
#define EVPREF_XFADEMODE        10227 /* "Show XFade Mode" (2) */

/* A colour setting that names a system colour: its index in the low bits. */
#define EV_SYSCOLOR             0x04000000

/* Texts. */
#define IDS_WAVE_BUILDINGPEAKS  20016 /* "Building Peaks" */
#define IDS_WAVE_NOPEAKS        20017 /* "Peaks Not Available" */

/* Item flags: lane items. */
#define EPI_LANE          0x1
#define EPI_SILENCED      0x4
#define EPI_REDGLYPHS     0x10
/* Item flags: event items. */
#define EPI_LOCKED        0x2
#define EPI_MUTED         0x4
#define EPI_FADE          0x8
#define EPI_SELECTED      0x20
#define EPI_INSEL         0x40
#define EPI_PARTSEL       0x80
#define EPI_SELECTED2     0x100
#define EPI_INSEL2        0x200
#define EPI_CUTLEFT       0x400
#define EPI_CUTRIGHT      0x800
#define EPI_STARTS        0x1000
#define EPI_ENDS          0x2000
#define EPI_FIRSTPIECE    0x4000

/* List flags. */
#define EPL_AUDIO         0x1
#define EPL_VIDEO         0x2
#define EPL_SILENCEDLANE  0x20
#define EPL_REDLANE       0x40
#define EPL_GREYSELECTED  0x80

/* View block paint flags. */
#define EVS_MET           0x1
#define EVS_NAMEDRAWN     0x2

/* Peak cache flags and kind. */
#define EVS_CACHE_PEAKS   2
#define EVS_CACHE_REFILL  0x1
#define EVS_CACHE_LOOPED  0x2

/* Track and event state bits the painters read beyond talun/records.h. */
#define TRKS_HIDDEN       0x4
#define TRKS_REDGLYPHS    0x80
#define TRKS_MINIMISED    0x10000
#define TRKS_LAYERS       0x40000
#define EVTS_MUTED        0x2
#define EVTS_HIDDEN       0x4
#define EVTS_SELECTED     0x10

/* View flags the painters read. */
#define TVF_GREYSELECTED  0x800000
#define TVF_TRUESTARTNAME 0x400

/* Colours. */
#define EV_TRACKCOLORS    12

/* The view block of an event: its extension, whose head is the event's
 * owner callback (the routine that frees what a painter cached) and the
 * flags of talun/mediapool.h. */
typedef struct tEVENTVIEWSTATE {
    YQOWNERCALLBACK release;
    DWORD           extFlags;
    NANOTIME        mediaOffset;
    NANOTIME        visibleStart, visibleLength;
    RECT            visibleRect;
    LONG            visibleWidth, visibleHeight;
    LONG            startX, endX;
    DWORD           paintFlags;
    /* The peak cache of the waveform painter. */
    DWORD           cacheKind;
    DWORD           cacheFlags;
    DWORD           cacheCapacity;   /* 32-bit words: channels x columns */
    DWORD           cachedColumns;
    short*          cacheBuffer;     /* (minimum, maximum) pairs, channel after channel */
    NANOTIME        cacheStart;
    NANOTIME        cacheSpan;
    YQTRACKEVENT*   cacheOwner;      /* a copied event carries its source's block: not its cache */
} tEVENTVIEWSTATE;

/* The row block of a track, behind the head word of its extension. */
typedef struct tTRACKROWSTATE {
    NANOTIME leftTime;
    NANOTIME span;
    RECT     rect;
} tTRACKROWSTATE;

#ifdef __cplusplus
static_assert(offsetof(tEVENTVIEWSTATE, release) == offsetof(YQEVENTEXTHEAD, pfnOwner),
              "the view block starts with the event's owner callback");
static_assert(offsetof(tEVENTVIEWSTATE, extFlags) == offsetof(YQEVENTEXTHEAD, fdwFlags),
              "the extension's flags keep their place");
static_assert(sizeof(tEVENTVIEWSTATE) <= YQ_EVENT_EXTENSION, "the view block fits the event's extension");
static_assert(sizeof(void*) + sizeof(tTRACKROWSTATE) <= YQ_TRACK_EXTENSION, "the row block fits the track's");
#endif

struct tEVENTPAINTITEM;
struct tEVENTPAINTLIST;
typedef void (*EVENTBODYPROC)(HDC dc, const RECT* clip, struct tEVENTPAINTITEM* item, struct tEVENTPAINTLIST* list);

typedef struct tEVENTPAINTITEM {
    void*            object;        /* the event, or the track of a lane */
    YQMEDIASTREAM*   media;
    NANOTIME         offset;        /* visible start after the segment's start */
    NANOTIME         visibleStart;
    NANOTIME         visibleLength;
    RECT             rect;
    LONG             colorIndex;
    LONG             selLeft, selRight;
    tEVENTVIEWSTATE* viewState;
    YQRENDERSEGMENT* segment;
    DWORD            flags;
    EVENTBODYPROC    body;
} tEVENTPAINTITEM;

typedef struct tEVENTPAINTLIST {
    HDC       dc;
    HANDLE    drawDib;
    HPEN      fadePen;
    HPEN      fadePenSelected;
    LONG      lastRowBottom;
    LONG      waveScale;
    double    timePerPixel;
    DWORD     fixedFlag;
    NANOTIME  leftTime;
    NANOTIME  viewSpan;
    LONG      scaleWidth;
    LONG      dataLeft, dataTop;
    NANOTIME  cursorTime;
    DWORD     listFlags;
    LONG      count;
    LONG      capacity;
    tEVENTPAINTITEM items[1];
} tEVENTPAINTLIST;

/* The track colour table: dark, medium and bright COLORREFs. */
extern const COLORREF g_TrackColors[EV_TRACKCOLORS][3];

/* ---- The paint list ---- */
tEVENTVIEWSTATE* EventView_Get(YQTRACKEVENT* event);
tTRACKROWSTATE*  TrackRow_Get(YQTRACK* track);
/* x of a time in the list's mapping (nearest, half away from zero), and the
 * x an end time takes (ceiling); both clamped to -0x4000 .. 0x3FFF, -1
 * without a span. */
LONG     TrackPaint_TimeToX(const tEVENTPAINTLIST* list, NANOTIME time);
LONG     TrackPaint_EndToX(const tEVENTPAINTLIST* list, NANOTIME time);
tEVENTPAINTLIST* TrackPaint_BuildList(tTRACKVIEW* view, HDC dc, const RECT* clip, tEVENTPAINTLIST* old);
void     TrackPaint_FreeList(tEVENTPAINTLIST* list);
void     TrackPaint_SetEventClip(tEVENTPAINTLIST* list, YQTRACKEVENT* event, NANOTIME from, NANOTIME to,
                                 const RECT* rowRect);
/* The settings' number of colours the view's items use. */
LONG     TrackPaint_ColorCount(const tTRACKVIEW* view);

/* ---- The event area ---- */
void     TrackPaint_PaintEventPane(tTRACKVIEW* view, tTVPANE* pane, HDC dc, const RECT* clip);
void     TrackPaint_DrawEventArea(tTRACKVIEW* view, HDC dc, const RECT* clip, tEVENTPAINTLIST* list);
void     TrackPaint_FillBackgrounds(tTRACKVIEW* view, HDC dc, const RECT* clip, tEVENTPAINTLIST* list);
void     TrackPaint_DimSilencedLanes(tTRACKVIEW* view, HDC dc, const RECT* clip, tEVENTPAINTLIST* list);
/* The layers over the events: snap-offset handles and the envelopes of
 * events other than audio ones, on items at least minHeight tall and more
 * than 11 pixels wide, and the envelopes of tracks over their lanes. */
void     TrackPaint_DrawSnapMarks(tTRACKVIEW* view, HDC dc, const RECT* clip, tEVENTPAINTLIST* list, LONG minHeight);
void     TrackPaint_DrawEventEnvelopes(tTRACKVIEW* view, HDC dc, const RECT* clip, tEVENTPAINTLIST* list,
                                       LONG minHeight);
void     TrackPaint_DrawTrackEnvelopes(tTRACKVIEW* view, HDC dc, const RECT* clip, tEVENTPAINTLIST* list);
void     TrackPaint_DimRect(HDC dc, const RECT* rect);
void     TrackPaint_DrawLogo(HDC dc, const RECT* rect);
void     TrackPaint_FrameRect(HDC dc, const RECT* rect, int thickX, int thickY, DWORD rop);
void     TrackPaint_FillOutside(HDC dc, const RECT* outer, const RECT* inner);
void     TrackPaint_FillBands(HDC dc, const RECT* rect, int size, COLORREF colour);
/* A data pane that paints the event area and frees the paint list when it goes. */
extern const tTVPANECLASS TrackPaint_EventPaneClass;
/* A colour setting, with a system colour index resolved. */
COLORREF TrackPaint_Color(LONG setting, DWORD fallback);

/* ---- Waveforms ---- */
void     WavePaint_DrawSegmentA(HDC dc, const RECT* clip, tEVENTPAINTITEM* item, tEVENTPAINTLIST* list);
void     WavePaint_DrawSegmentB(HDC dc, const RECT* clip, tEVENTPAINTITEM* item, tEVENTPAINTLIST* list);
void     WavePaint_DrawCrossfade(HDC dc, const RECT* clip, tEVENTPAINTITEM* item, tEVENTPAINTLIST* list);
void     WavePaint_DrawEventWave(HDC dc, tEVENTPAINTITEM* item, tEVENTPAINTLIST* list, int which, LONG colorIndex,
                                 BOOL selected, BOOL inSelection);
short*   WavePaint_GetCachedPeaks(YQTRACKEVENT* event, YQMEDIASTREAM* stream, short* out, BOOL needsCopy, LONG x,
                                  LONG width);
void     WavePaint_ApplyFadeToPeaks(short* buffer, LONG columns, LONG channels, const tEVENTPAINTITEM* item,
                                    int which);
void     WavePaint_DrawPeakBars(HDC dc, const RECT* rect, LONG channels, const short* buffer, LONG scale,
                                COLORREF colour);
void     WavePaint_DrawSampleLines(HDC dc, const RECT* rect, LONG lastSample, LONG channels, const short* buffer,
                                   LONG scale, COLORREF colour, LONG x0, LONG pixelSpan);
void CALLBACK WavePaint_FreePeakCache(void* event);

/* ---- Fade curves, gain line and handles ---- */
#define EFH_NONE      0
#define EFH_XFADEIN   1
#define EFH_XFADEIN2  2
#define EFH_XFADEOUT  3
#define EFH_FADEIN    4
#define EFH_FADEOUT   5
#define EFH_GAIN      8

void     EventFade_DrawCurves(HDC dc, const RECT* clip, tEVENTPAINTITEM* item, tEVENTPAINTLIST* list);
void     EventFade_CurveTo(HDC dc, const RECT* points, LONG curve);
LONG     EventFade_GainToY(YQTRACKEVENT* event, double gain);
double   EventFade_YToGain(YQTRACKEVENT* event, LONG y);
NANOTIME EventFade_XToTime(YQTRACKEVENT* event, LONG x);
LONG     EventFade_TimeToX(YQTRACKEVENT* event, NANOTIME time);
NANOTIME EventFade_PixelsToTime(YQTRACKEVENT* event, LONG pixels);
DWORD    EventFade_HitTestHandles(tTRACKVIEW* view, const YQRENDERSEGMENT* segment, DWORD unused, LONG y,
                                  NANOTIME time);
UINT     EventFade_CursorForHandle(DWORD code);
LRESULT  EventFade_DragMessage(tTRACKVIEW* view, UINT message, WPARAM wParam, LPARAM lParam);

#endif
