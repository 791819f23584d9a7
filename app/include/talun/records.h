/* talun/records.h - the program's shared records: the project document,
 * tracks, events, takes, event groups, media and media streams, envelope
 * sets, the background job, and the bits and codes they carry.
 *
 * Every record that crosses the program's subsystems is laid out here once,
 * field by field in the order its stored and shared layouts give.  Pointers and handles are natural
 * size; the blocks that are copied or compared as they stand (the time and
 * audio settings, the fade block, the video extension) keep their byte
 * layouts and are checked below.
 */
#ifndef TALUN_RECORDS_H
#define TALUN_RECORDS_H

#include <windows.h>
#include <objidl.h>
#include <stddef.h>
#include "talunk/list.h"
#include "talunk/queue.h"
#include "talunk/pixeltypes.h"
#include "talunk/summary.h"
#include "talunk/audioformat.h"
#include "talunk/peakfile.h"
#include "yqfileio/filefilter.h"
#include "yqfileio/records.h"
#include "talun/results.h"

/* ------------------------------------------------------------------ */
/* Object tags: the first word of every persistent record, also its kind in
 * the project stream. */
#define YQTAG_MEDIA        7
#define YQTAG_MEDIASTREAM  8
#define YQTAG_TAKE         16
#define YQTAG_TRACK        32
#define YQTAG_TRACKAUDIO   33
#define YQTAG_TRACKVIDEO   34
#define YQTAG_TRACKMIDI    35
#define YQTAG_TRACKTEXT    36
#define YQTAG_EVENT        37
#define YQTAG_EVENTAUDIO   38
#define YQTAG_EVENTVIDEO   39
#define YQTAG_EVENTMIDI    40
#define YQTAG_EVENTTEXT    41
#define YQTAG_GROUP        42
#define YQTAG_FXENTRY      43
#define YQTAG_ENVELOPE     64
#define YQTAG_ENVELOPESET  65
#define YQTAG_PANCROP      66

/* Media types of tracks, events and streams. */
#define YQMT_NONE   0
#define YQMT_AUDIO  2
#define YQMT_VIDEO  3
#define YQMT_MIDI   4
#define YQMT_TEXT   5

/* Times are signed 64-bit counts of 100 ns. */
typedef LONGLONG NANOTIME;
#define YQ_NT_SECOND   10000000LL
#define YQ_NT_ENDLESS  0x1FFFFFFFFFFFFFFFLL /* length of an event that never ends */

/* ------------------------------------------------------------------ */
/* Refresh bits: ORed into the word a document designates. */
#define YQPR_SETTINGS       0x00000001 /* video format, project fields */
#define YQPR_LENGTH         0x00000002 /* ntLength changed */
#define YQPR_TRACKLIST      0x00000004 /* tracks added, deleted, renumbered */
#define YQPR_TRACKSTATE     0x00000008 /* a track's state bits or video switch */
#define YQPR_TRACKNAME      0x00000010
#define YQPR_EVENTLIST      0x00000080 /* an event created, split or removed */
#define YQPR_EVENTPOS       0x00000100 /* an event moved or was resized */
#define YQPR_EVENTSTATE     0x00000200 /* an event's gain or state bits */
#define YQPR_EVENTBODY      0x00000400 /* takes, fades, name or take offsets */
#define YQPR_TAKESGROWN     0x00000800 /* recorded takes grew */
#define YQPR_AUDIBILITY     0x00001000 /* mute, solo, solo media type, a track created */
#define YQPR_VIDEORULER     0x00002000 /* the video thumbnail ruler */
#define YQPR_MARKERS        0x00004000 /* markers, regions or commands: snap points */
#define YQPR_RECORDS        0x00008000 /* a take, media or stream record edited */
#define YQPR_MEDIAPOOL      0x00010000
#define YQPR_PEAKS          0x00020000
#define YQPR_VIDEOFX        0x00040000 /* a video effect's keyframes changed */
#define YQPR_REBUILD        0x00080000 /* a track was flagged for its render segments */
#define YQPR_AUDIOSETTINGS  0x00100000
#define YQPR_TOOLBAR        0x00400000
#define YQPR_TIMESETTINGS   0x00800000
#define YQPR_TITLE          0x01000000
#define YQPR_GROUPS         0x02000000
#define YQPR_DELETEDTRACK   0x04000000
#define YQPR_EVENTORDER     0x10000000

/* Track state bits (YQTRACK.fdwState). */
#define YQTS_SOLO           0x00000001
#define YQTS_MUTE           0x00000002
#define YQTS_NOTNUMBERED    0x00000004
#define YQTS_KEPT           0x00000008
#define YQTS_VIDEORULERREF  0x00000200 /* its events' changes also OR YQPR_VIDEORULER */
#define YQTS_SILENCED       0x00020000
#define YQTS_REBUILD        0x00100000
#define YQTS_DELETED        0x00200000

/* Event state bits (YQTRACKEVENT.fdwState). */
#define YQES_SPLITCOPY2     0x00000002
#define YQES_LOCKED         0x00000008 /* locked: left alone by moves, deletes and recording */
#define YQES_SPLITCOPY20    0x00000020
#define YQES_NOFRAMEWRAP    0x00000040
#define YQES_LOOP           0x00000100
#define YQES_NORMALIZE      0x00000200
#define YQES_VIDEORULER     0x00000400
#define YQES_QUICKFADES     0x00010000
#define YQES_KEPT2          0x00100000

/* Fade state bits (YQFADE.fdwState). */
#define YQFS_AUTOXFADE      0x00000001 /* an automatic crossfade replaced the fade-in */
#define YQFS_SAVEDIN        0x00000002 /* the fade-in is saved in ntSavedIn */
#define YQFS_TRANSIENT      0x00000004
#define YQFS_NEWRIGHT       0x00000010
#define YQFS_NEWLEFT        0x00000020

/* Number of render lists, sends and buses. */
#define YQ_BUSES            26
#define YQ_FXCHAINS         32

/* ------------------------------------------------------------------ */
/* Envelopes (the track view's records, embedded in tracks and events). */
typedef struct tENVPOINT {
    LONGLONG time;   /* 100 ns from the owner's start */
    float    value;
    LONG     curve;  /* 1 linear, 2 fast, -2 slow, else linear */
} tENVPOINT;

struct tENVELOPESET;

typedef struct tENVELOPE {
    DWORD                tag;         /* 64 */
    struct tENVELOPESET* set;
    DWORD                envFlags;    /* 0x4 hidden */
    LONG                 key;         /* kind, unique within a set */
    void*                effect;      /* bound video effect */
    DWORD                effectParam;
    DWORD                envType;     /* 7 ordinary, 6 effect parameter */
    float                minValue, maxValue, defaultValue;
    HYQLIST              points;      /* inline tENVPOINT items */
} tENVELOPE;

typedef struct tENVELOPESET {
    DWORD    setTag;          /* 65 */
    LONGLONG startTime;       /* the owner's start on the timeline */
    LONGLONG length;          /* the owner's length; tracks use 2^61 */
    HYQLIST  envelopes;       /* tENVELOPE pointers; null while none was held */
    RECT     laneRect;
    LONGLONG laneStart;
    LONGLONG laneSpan;
    LONG     currentEnvelope;
    LONG     hotEnvelope;
    LONG     selStart;
    DWORD    selCount;
    void*    owner;           /* the owning track or event */
    void*    editContext;
} tENVELOPESET;

/* ------------------------------------------------------------------ */
/* Media pool records. */
struct YQPROJECT;
struct YQMEDIA;
struct YQTRACK;
struct YQTRACKEVENT;
struct YQEVENTGROUP;

typedef struct YQMEDIASTREAM {
    DWORD           dwTag;        /* 8 */
    LONG            eType;        /* 2 audio, 3 video, 4 MIDI, 5 text; 0 without stream information */
    struct YQMEDIA* pMedia;
    IUnknown*       pStream;      /* the file library's stream object; null until opened */
    LONG            cStreamUsers;
    LPSTR           pszName;      /* behind the format block */
    LONG            ixStream;     /* index in the file */
    DWORD           nSerial;
    NANOTIME        ntLength;     /* stream length */
    IUnknown*       pReader;      /* the reader interface for the stream's type */
    union {
        struct {
            struct { WAVEFORMATEX* pwfx; } Format;
            YQAUDIOEXTENSION   aex;         /* the 32-byte audio extension */
            LONG               cReaderUsers;
            LONGLONG           ccLength;    /* sample frames */
            LONG               fNoPeaks;
            void*              pPeakJob;
            IAudioPeak*        pPeaks;
        } Audio;
        struct {
            struct { BITMAPINFOHEADER* pbi; YQVIDEOEXTENSION vex; } Format;
            LONG     cReaderUsers;
            LONGLONG cfStart;
            LONGLONG cfLength;              /* frames */
        } Video;
        struct {
            void*    pFormat;
            LONG     cReaderUsers;
            LONGLONG ctLength;
        } MIDI;
        struct {
            struct { void* pText; } Format;
            LONG cReaderUsers;
        } Text;
    };
} YQMEDIASTREAM;

typedef struct YQMEDIA {
    DWORD     dwTag;          /* 7 */
    HYQFILE   hFile;          /* null while no reader uses it */
    LONG      cFileUsers;
    LONG      cUses;
    DWORD     dwReserved1;
    char      szFilePath[MAX_PATH];
    DWORD     dwReserved2;
    NANOTIME  ntEdit;         /* the time edited in the Edit Details list */
    FILETIME  ftLastWrite;
    LPSTR     pszAltText;
    HYQLIST   hStreams;       /* YQMEDIASTREAM pointers */
    LONG      nSaveNumber;
    DWORD     fdwMedia;       /* 0x1 held, 0x2 reported missing */
} YQMEDIA;

/* ------------------------------------------------------------------ */
/* A take: one stream of a media file and the offset the event starts at. */
typedef struct YQREGION {
    DWORD                dwTag;          /* 16 */
    struct YQTRACKEVENT* pEvent;
    NANOTIME             ntStrmStart;    /* offset into the stream at the event's start, event time */
    NANOTIME             ntStrmLength;   /* usable length from that offset, event time */
    struct YQMEDIA*      pMedia;
    LONG                 ixStream;       /* ordinal among the media's streams of the event's type */
    LPSTR                pszName;        /* own heap block, or directly behind the record */
    DWORD                dwCarried[2];   /* carried along with the template */
} YQREGION;

/* The fade block of an event: 56 bytes, set and compared whole. */
#pragma pack(push, 4)
typedef struct YQFADE {
    DWORD    fdwState;
    DWORD    dwReserved;
    float    dGain;           /* event volume */
    float    flNormalizeGain; /* applies with event state YQES_NORMALIZE */
    LONG     iCurveIn;
    LONG     iCurveOut;
    LONG     iCurveCrossIn;
    LONG     iCurveCrossOut;
    NANOTIME ntIn;
    NANOTIME ntOut;
    NANOTIME ntSavedIn;
} YQFADE;
#pragma pack(pop)

/* A video track's or event's pan/crop block (owned by the video subsystem). */
typedef struct YQPANCROP {
    DWORD dwTag;              /* 66 */
    BYTE  abData[156];
} YQPANCROP;

/* Owner callback in the first word of a track's or event's extension. */
typedef void (CALLBACK* YQOWNERCALLBACK)(void* record);

typedef struct YQTRACKEVENT {
    DWORD                dwTag;          /* 37 */
    LONG                 eMediaType;
    struct YQTRACK*      pTrack;         /* null while detached */
    LPSTR                pszName;        /* at most 259 characters */
    DWORD                fdwState;
    NANOTIME             ntStart;
    NANOTIME             ntLength;
    double               dRate;          /* 0.25 .. 4 */
    struct YQEVENTGROUP* pGroup;
    NANOTIME             ntSnapOffset;
    LONG                 ixLayer;
    LONG                 iColor;         /* the EDL "Color" word; -1 at creation */
    YQREGION*            pActiveTake;
    HYQLIST              hTakes;         /* YQREGION pointers, or null */
    /* Fade.fdwState .. Fade.ntSavedIn */
    YQFADE               Fade;
    tENVELOPESET         Envelopes;
    DWORD                dwKindTag;      /* 38 audio, 39 video, 40 MIDI, 41 text */
    HANDLE               hVideoStream;
    struct {
        DWORD        fdwVideo;
        double       dZoomX, dZoomY;
        YQRGBAFLOAT  aColors[5];          /* kinds 1 .. 5 */
        HYQLIST      hEffects;            /* tYQVIDEOFILTERCACHE records */
        YQPANCROP    PanCrop;
    } Video;
    void*                pExtension;     /* the 184-byte extension behind the record */
} YQTRACKEVENT;

#define YQ_EVENT_EXTENSION  184
#define YQ_EVENT_NAME_MAX   259

/* One send of an audio track: a flags word and a level. */
typedef struct YQSEND {
    DWORD fdwSend;  /* bit 2 post-fader */
    float flLevel;
} YQSEND;

#define YQSEND_POSTFADER 0x4

/* What the track render thread keeps of an audio track: the positions up
 * to which each of the 58 render lists will need its sound, and its two
 * resampler slots.  Valid only while nGeneration is the render thread's
 * current playback generation; a record of another generation counts as
 * all positions unset and no resamplers. */
#define YQ_RENDERLISTS      58
typedef struct YQTRACKRENDERSLOT {
    void*          pResampler;   /* HYQRESAMPLEINSTANCE */
    YQMEDIASTREAM* pStream;
    double         dRatio;
    void*          pEvent;
} YQTRACKRENDERSLOT;
typedef struct YQTRACKRENDER {
    volatile LONG     nGeneration;
    volatile LONGLONG allConsumer[YQ_RENDERLISTS];
    LONGLONG          llNextSchedule;
    LONGLONG          llLargestConsumer;
    YQTRACKRENDERSLOT aSlots[2];
} YQTRACKRENDER;

/* The audio part of a track: the 488 bytes from ixOut up to the last mix word
 * are copied as they stand. */
typedef struct YQTRACKAUDIO {
    DWORD   dwKindTag;     /* 33 */
    LONG    ixIn;          /* input port */
    LONG    lSecond;
    LONG    ixOut;         /* output bus 0 .. 25 */
    float   flLevel;       /* fader level */
    DWORD   adwMix[4];     /* mix settings words; the fourth keeps the pan zone */
    YQSEND  aFxSends[YQ_FXCHAINS];
    YQSEND  aBusSends[YQ_BUSES];
    LONG    lMixLast;      /* the last mix settings word; -1 at creation */
    HYQLIST hChain;        /* the effect chain */
    void*   pRecordState;  /* the recording's state of the track */
    HYQLIST hRenderRequests; /* owned by the track render thread */
    CRITICAL_SECTION csRenderRequests;
    BOOL    fRenderCsInit;
    YQTRACKRENDER Render;  /* the track render thread's state, under csRenderRequests */
} YQTRACKAUDIO;

typedef struct YQTRACKVIDEO {
    DWORD       dwKindTag;  /* 34 */
    LONG        ixIn;
    LONG        ixOut;
    DWORD       fdwVideo;   /* switch bits */
    YQRGBAFLOAT aColors[5]; /* kinds 1 .. 5 */
    HYQLIST     hEffects[2];
    YQPANCROP   PanCrop;
} YQTRACKVIDEO;

typedef struct YQTRACKPORTS {
    DWORD dwKindTag;        /* 35 MIDI, 36 text */
    LONG  ixIn;
    LONG  ixOut;
} YQTRACKPORTS;

typedef struct YQTRACK {
    DWORD            dwTag;       /* 32 */
    LONG             eMediaType;  /* 0 until the first event or an explicit type */
    struct YQPROJECT* pProject;
    LPSTR            pszName;     /* at most 127 characters */
    DWORD            fdwState;
    LONG             nNumber;     /* from 1; -2 not numbered; 0x80000000 video ruler */
    LONG             ixTrack;
    HYQLIST          hEvents;     /* YQTRACKEVENT pointers, sorted */
    HYQLIST          hSegments;   /* audio render segments */
    NANOTIME         ntEnd;
    union {
        DWORD        dwKindTag;
        YQTRACKAUDIO Audio;
        YQTRACKVIDEO Video;
        YQTRACKPORTS MIDI;
        YQTRACKPORTS Text;
    };
    tENVELOPESET     Envelopes;
    LONG             ixColor;
    LONG             cvSize;      /* height; 100 at creation */
    void*            pExtension;  /* the 64-byte extension behind the record */
} YQTRACK;

/* Whether the Tracks window shows a track without a row (state bit 0x4,
 * which the track commands call hidden).  A video track carries the bit
 * from its creation as its mark of having no number and keeps its row,
 * header and events: only a track of another media type is hidden. */
static inline BOOL Track_IsHidden(const YQTRACK* track)
{
    return track && (track->fdwState & YQTS_NOTNUMBERED) && track->eMediaType != YQMT_VIDEO;
}

#define YQ_TRACK_EXTENSION  64
#define YQ_TRACK_NAME_MAX   127
#define YQ_TRACK_RULER      ((LONG)0x80000000)

typedef struct YQEVENTGROUP {
    DWORD   dwTag;     /* 42 */
    LPSTR   pszName;   /* at most 127 characters */
    HYQLIST hMembers;  /* YQTRACKEVENT pointers in the order added */
} YQEVENTGROUP;

/* ------------------------------------------------------------------ */
/* The project document. */

/* Time display settings: 40 bytes copied whole. */
#pragma pack(push, 4)
typedef struct YQTIMESETTINGS {
    LONG     eFormat;
    DWORD    nSampleRate;
    double   dFrameRate;
    double   dTempo;          /* beats per minute */
    NANOTIME ntRulerOffset;
    DWORD    dwTimeSignature; /* two 16-bit numbers, 0x00040004 = 4/4 */
    DWORD    dwReserved;
} YQTIMESETTINGS;
#pragma pack(pop)

/* Audio settings: six 32-bit words read and written whole. */
typedef struct YQAUDIOSETTINGS {
    DWORD dwMixerConfig;   /* bus layout key */
    DWORD cBuses;
    DWORD cFxChains;
    DWORD dwReserved;
    DWORD nSampleRate;
    DWORD nBitsPerSample;
} YQAUDIOSETTINGS;

/* The clean (saved) state compared by the modified test. */
typedef struct tCLEANSTATE {
    LONG   cTracks;  DWORD* pTracks;
    LONG   cBuses;   DWORD* pBuses;
    LONG   cFx;      DWORD* pFx;
} tCLEANSTATE;

typedef struct YQPROJECTLOCKSLOT {
    DWORD idThread;   /* 0: a free slot */
    LONG  cCount;     /* recursion count */
} YQPROJECTLOCKSLOT;

#define YQ_LOCK_SLOTS 16

/* The output format record of a video output slot. */
typedef struct YQVIDEOOUTFORMAT {
    LONG             ept;
    LONG             cxFrame, cyFrame;
    YQVIDEOEXTENSION vex;
    LONG             cxPreview, cyPreview;
    LONG             lTwo;           /* 2 */
    DWORD            adwZero[4];
    double           dFrameRate;
    DWORD            fdwOptions;     /* low five bits 14 */
    DWORD            fdwFlags;       /* bit 0 cleared */
    DWORD            aeQuality[5];
    DWORD            aeCopyQuality[2];
    YQRGBAFLOAT      aColors[6];
} YQVIDEOOUTFORMAT;

typedef struct YQVIDEOOUTPUT {
    LONG              alState[3];    /* -1 when opened */
    YQVIDEOOUTFORMAT  Format;
    struct YQPROJECT* pProject;
    LONG              ixSlot;
    LONG              fOpened;
    void*             apFrames[5];   /* packed DIBs */
    LONG_PTR          aFrameInfo[2][5];
    struct {
        BITMAPINFO    bmi;
        void*         pBits;
        HDC           hdc;
        HBITMAP       hbmp;
        HGDIOBJ       hbmpOld;
        HGDIOBJ       hfontOld;
        LONG          cyText;
    } Overlay;
    HYQLIST           hVideoFilterCache;
} YQVIDEOOUTPUT;

typedef struct YQPROJECT {
    DWORD*            pfdwRefresh;
    DWORD             fdwRefresh;
    DWORD             idLockFreeThread;
    LONG              cLockRetries;
    LONG              msLockSleep;
    CRITICAL_SECTION  csLock;
    volatile LONG     cSharedHolders;
    YQPROJECTLOCKSLOT aSharedSlots[YQ_LOCK_SLOTS];
    volatile DWORD    idExclusiveOwner;
    volatile LONG     cExclusive;
    char              szFilePath[MAX_PATH];
    _summarylisttag   Summary;
    LONG              fCartInfo;
    HGLOBAL           pCartInfo;     /* 424-byte cart record, movable global memory */
    LONG              fUntitled;
    NANOTIME          ntLength;
    YQTRACK*          pVideoRuler;
    HYQLIST           hTracks;
    HYQLIST           hDeletedTracks;
    HYQLIST           hMediaPool;
    void*             pTrimmerState;
    HYQLIST           hGroups;
    HYQLIST           hMarkers;
    HYQLIST           hCommands;
    HYQLIST           hKeyFrames;
    struct {
        LONG          cEdits;
        void*         pHistory;
        LONG          fChanged;
        HYQLIST       hNotedTracks;
        HYQLIST       hNotedEvents;
        LONG          fProjectNoted;
        tCLEANSTATE   Clean;
        IStream*      pstmFxSnapshot;
        LONG          fFxFromSnapshot;
        LONG          fForceModified;
    } Undo;
    YQTIMESETTINGS    Time;
    char              szRecordFolder[MAX_PATH];
    YQAUDIOSETTINGS   Audio;
    LONG              cRecordFiles;
    void*             pRecordFiles;
    LONG              fVideoOption;
    HYQLIST           hVideoOutputs;  /* YQVIDEOOUTPUT pointers */
    struct {
        DWORD            eQualityBlend, eQualityTrans, eQualityEffect, eQualityCopy, eQualityFill;
        LONG             cxRender, cyRender;
        LONG             eptRender;
        YQVIDEOEXTENSION vex;
        LONG             cxPreviewFactor, cyPreviewFactor;
        BOOL             fSubPixelSrc, fSubPixelDst, fSubPixelComposite, fConservativeAlpha;
        /* the six video colours, kinds 0 to 5 */
        YQRGBAFLOAT      pxlSurface, pxlBackground, pxlForeground, pxlFadeTop, pxlFadeBottom, pxlErrFill;
    } Video;
    LONG              idVideoInput;   /* selected video slot for input use; -1 none */
    LONG              idVideoOutput;  /* selected video slot for output; -1 none */
    DWORD             fdwVideoPreview;
    HYQLIST           hVideoFilterCache;
    LONG              fOverrideFrameRate;
    double            dOverrideFrameRate;
} YQPROJECT;

/* ------------------------------------------------------------------ */
/* The background job record. */
struct tJOB;
typedef HRESULT (CALLBACK* YQJOBPROC)(struct tJOB* job, int mode);           /* 0 work, 1 complete */
typedef void (CALLBACK* YQJOBSTATUSPROC)(struct tJOB* job, LPSTR buffer, int size);

#define YQJOB_CANCEL        0x01 /* cancel requested */
#define YQJOB_BUSYOVERLAY   0x02 /* show the busy overlay while queued or running */
#define YQJOB_SUPERSEDE     0x04 /* cancel this job when another one is submitted while it runs */
#define YQJOB_NEWBATCH      0x08
#define YQJOB_SYNC          0x10 /* complete on the UI thread synchronously */
#define YQJOB_HASPATH       0x20 /* szFilePath is shown by status and error texts */
#define YQJOB_COMMITTED     0x40 /* the work is in place: a cancel that comes later does not undo its success */

#define YQJOB_KIND_DROP     0
#define YQJOB_KIND_NORMAL   1
#define YQJOB_KIND_END      (-1)

#define YQ_JOB_STATUS_SIZE  340

typedef struct tJOB {
    tYQQELM         Links;       /* owned by the kernel queue */
    DWORD           cbSize;      /* the whole record */
    LONG            eKind;
    LONG            nBatch;
    HRESULT         hrResult;
    DWORD           fdwFlags;
    YQJOBPROC       pfnRoutine;
    UINT            idsStatus;
    YQJOBSTATUSPROC pfnStatus;
    int             iErrorContext;
    char            szFilePath[MAX_PATH];
    /* the submitter's own data follows */
} tJOB;

/* Thread states of the job system. */
#define YQJOBTHREAD_IDLE    1
#define YQJOBTHREAD_WORKING 2
#define YQJOBTHREAD_ENDED   4

typedef struct tJOBSYSTEM {
    tYQQHEAD    Work;          /* its critical section is the job lock */
    tYQQHEAD    Deferred;
    LONG        cSubmitted;
    LONG        cDone;
    DWORD       msTotal;
    LONG        cModal;
    LONG        cBusyOverlay;
    LONG        fCancel;
    LONG        fFailed;
    LONG        cDeferred;
    LONG        nFailedOrdinal;
    tJOB*       pRunning;
    LONG        nProgress;
    LONG        cLastDone;
    DWORD       msLastTotal;
    HRESULT     hrLast;
    HANDLE      hThread;
    DWORD       idThread;
    LONG        eThreadState;
    UINT_PTR    idProgressTimer;
    LONG        nBatchCounter;
} tJOBSYSTEM;

#ifdef __cplusplus
static_assert(sizeof(YQFADE) == 56, "the fade block is 56 bytes");
static_assert(offsetof(YQFADE, ntIn) == 32, "fade lengths follow the curve codes");
static_assert(sizeof(YQTIMESETTINGS) == 40, "the time block is 40 bytes");
static_assert(sizeof(YQAUDIOSETTINGS) == 24, "the audio block is 24 bytes");
static_assert(offsetof(YQTRACKAUDIO, lMixLast) - offsetof(YQTRACKAUDIO, ixOut) == 488,
              "the audio part from ixOut up to the last mix word is 488 bytes");
static_assert(sizeof(YQPANCROP) == 160, "the pan/crop block is 160 bytes");
static_assert(sizeof(tENVPOINT) == 16, "an envelope point is 16 bytes");
#endif

#endif
