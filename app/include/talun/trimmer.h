/* talun/trimmer.h - the Trimmer: a pane of the frame (id DPID_TRIMMER) that
 * shows one media file of the current project on its own track view.  The
 * user looks at and plays the file's audio, selects a range, sets markers
 * and regions and saves them into the file, and opens the file in the
 * sound editor.  A combo box above the view lists the media files shown
 * recently (the history, one list per project, its order kept in the
 * program's settings across runs).
 *
 * The view's data pane is the waveform pane (peaks of the file's audio
 * stream, the selection highlighted); its time ruler, scroll bar and
 * time-field bar are the track view's own.
 *
 * Threads: everything runs on the UI thread, except that the history is
 * searched from the job thread (when media join a project while it loads):
 * the history's list has its own critical section, a leaf lock taken for
 * the search, the insertion and the deletion only (app/threads.md).
 */
#ifndef TALUN_TRIMMER_H
#define TALUN_TRIMMER_H

#include <windows.h>
#include "talun/records.h"
#include "talun/trackview.h"
#include "talunk/metrics.h"

struct tDOCPANE;
struct tDOCPANECLASS;
class IAudioPeak;

/* Child ids and commands of the window. */
#define TRIMMER_ID_VIEW       1007
#define TRIMMER_ID_HISTORY    1076
#define TRIMMER_ID_TOOLBAR    1081
#define TRIMMER_CMD_SAVEMARKERS 40103
#define TRIMMER_CMD_PLAY      40301
#define TRIMMER_CMD_STOP      40302
#define TRIMMER_CMD_PAUSE     40303
#define TRIMMER_CMD_SKIPBACK  40304
#define TRIMMER_CMD_GOSTART   40305
#define TRIMMER_CMD_GOEND     40306
#define TRIMMER_CMD_SKIPFWD   40307
#define TRIMMER_CMD_PLAYSTART 40308
#define TRIMMER_CMD_PLAYLOOP  40309
#define TRIMMER_CMD_LOOP      40314
#define TRIMMER_CMD_MARKER    41304
#define TRIMMER_CMD_REGION    41307
#define TRIMMER_CMD_EDITOR    42872
#define TRIMMER_CMD_COPY      40204
#define TRIMMER_CMD_ZOOMSEL   40404
#define TRIMMER_CMD_THUMBREADY 42923 /* a video thumbnail is ready */

/* Settings. */
#define TRIMMER_PREF_SMOOTHSCROLL 10238 /* "Smooth Scroll Trimmer" */
#define TRIMMER_PREF_MARKERLINES  10191 /* marker lines over the waveform */
#define TRIMMER_PREF_EDITOR       10074 /* the sound editor's path */
/* The history's order across runs: one string per entry, newest first. */
#define TRIMMER_PREF_HISTORY      1300
#define TRIMMER_HISTORY_MAX       16    /* entries kept in a list and in the settings */

#define TRIMMER_SIGNATURE 0x4D495254u /* "TRIM" */

/* The Trimmer's record: the tail of its pane record. */
typedef struct tTRIMMER {
    HWND            frameWindow;   /* first word: the view's owner window */
    DWORD           signature;
    struct tDOCPANE* pane;
    tTRACKVIEW      view;
    HWND            viewWindow;    /* class HalvornOstrel_TrackView, id 1007 */
    HWND            historyCombo;  /* id 1076 */
    HWND            toolbar;       /* id 1081 */
    HWND            toolbarTips;
    /* What is shown. */
    HYQLIST         markerList;    /* _yqmarker pointers: the file's markers and regions */
    YQMEDIA*        trimMedia;     /* null: nothing shown */
    YQREGION        trimTake;      /* tag 16, start 0, the audio stream's length, media, stream index */
    LONGLONG        trimSampleCount; /* sample frames of the audio stream (0: no audio) */
    WAVEFORMATEX    trimFormat;
    IAudioPeak*     trimPeaks;     /* borrowed from the stream */
    COLORREF        trimWaveColor, trimBackColor;
    LONG            markersChanged; /* markers were added since the file was read */
    /* The hidden video track made in the project for the file's video,
     * kept out of its track list (null when none), and that project. */
    YQTRACK*        trimVideoTrack;
    struct YQPROJECT* trimVideoDoc;
    /* A drag of the selection out of the Trimmer: its one open request and
     * the pane it is over. */
    HYQLIST         trimDragList;
    struct tDOCPANE* dragOver;
    /* The waveform pane's fetched columns: per column, per channel, a
     * 16-bit minimum and maximum. */
    short*          sampleBuffer;
    LONG            sampleCapacity; /* shorts */
    LONG            fetchedColumns, fetchedChannels;
    double          framesPerColumn;
    LONGLONG        fetchedStart;
    /* The cached drawing: the waveform drawn once into a monochrome bitmap
     * of the data area, coloured when it is copied to the screen.  Columns
     * [cacheValidFrom, cacheValidTo) are current while the view's left
     * time, time per pixel, channel count and vertical zoom are those
     * below and the fetched peaks did not change (cacheStale 0). */
    HBITMAP         cacheBitmap;
    LONG            cacheWidth, cacheHeight;
    LONG            cacheValidFrom, cacheValidTo;
    LONG            cacheStale;
    NANOTIME        cacheLeftTime;
    double          cacheTimePerPixel;
    LONG            cacheChannels, cacheVZoom;
    LONGLONG        cacheColumnsDrawn; /* columns drawn into the bitmap so far */
} tTRIMMER;

/* Setting: the waveform is drawn through the cache bitmap (on by default). */
#define TRIMMER_PREF_CACHEDDRAW 10096

/* ---- The window ---- */
const struct tDOCPANECLASS* Trimmer_PaneClass(void);
LONG     Trimmer_TailSize(void);
/* The open Trimmer, or null. */
tTRIMMER* Trimmer_Get(void);
/* Opens the Trimmer (or brings it to the front, or closes it with close
 * set); 0 while there is no main frame. */
LONG     Trimmer_Open(LPARAM ignored, BOOL close);
tTRACKVIEW* Trimmer_GetTrackView(void);
/* Shows a media of the current project (null: nothing); keep leaves the
 * markers and the selection as they are. */
HRESULT  Trimmer_ShowMedia(tTRIMMER* trimmer, YQMEDIA* media, LONG audioStream, LONG videoStream, BOOL keep);
/* Adds a file to the current project's media pool and shows it. */
HRESULT  Trimmer_ShowFile(tTRIMMER* trimmer, LPCSTR path);
/* Shows the media of a take (null: the event's active take) in the open
 * Trimmer with the take's range selected and in view; S_FALSE when the
 * Trimmer is closed or there is no take with media. */
HRESULT  Trimmer_ShowEventMedia(YQREGION* take, YQTRACKEVENT* event);
void     Trimmer_Reload(void);
/* The program's look changed: the toolbar takes the frame's button images
 * again and the view its colours. */
void     Trimmer_ApplyTimeFieldColors(void);
/* The project goes away: the Trimmer shows nothing (remembering the shown
 * file's path) and the project's history is freed. */
void     Trimmer_DetachProject(YQPROJECT* doc);
/* The current project changed: the outgoing one's history is cleared, the
 * incoming one's rebuilt, and a remembered file is shown again in it. */
void     Trimmer_OnCurrentProjectChanged(YQPROJECT* outgoing, YQPROJECT* incoming);
BOOL     Trimmer_IsShowingFile(LPCSTR path);
void     Trimmer_UpdateTitle(tTRIMMER* trimmer);
/* Registers the Trimmer's services (the history) with the lower layers. */
void     Trimmer_RegisterWindowServices(void);
/* The settings the history keeps its order in (null: none). */
void     Trimmer_SetSettingsStore(HYQMETRIC store);

/* ---- The history ---- */
BOOL     TrimmerHistory_IsEligibleMedia(YQMEDIA* media);
HRESULT  TrimmerHistory_AddPath(YQPROJECT* doc, LPCSTR path, LONG* index);
LONG     TrimmerHistory_FillCombo(YQPROJECT* doc, HWND combo, LONG row);
void     TrimmerHistory_Clear(YQPROJECT* doc);
HRESULT  TrimmerHistory_Rebuild(YQPROJECT* doc);
/* Entry n's path (null past the end). */
HRESULT  TrimmerHistory_GetPath(YQPROJECT* doc, LONG index, LPSTR path, int size);
/* The stored order: reads at most TRIMMER_HISTORY_MAX paths (newest first)
 * from the settings, skipping empty, over-long, relative and repeated
 * ones.  The count read.  A path that joins a history goes to the front
 * of the stored order. */
LONG     TrimmerHistory_LoadStored(char (*paths)[MAX_PATH], LONG max);
/* Creates the combo box under a parent (keeps the selected row). */
HWND     Trimmer_CreateHistoryCombo(tTRIMMER* trimmer, HWND parent);

/* ---- The waveform pane ---- */
extern const tTVPANECLASS TrimmerWave_PaneClass;
/* The waveform pane's context menu, its items enabled as the shown file
 * and the selection allow (the caller tracks and destroys it). */
HMENU    Trimmer_BuildContextMenu(tTRIMMER* trimmer);
/* The vertical full scale shown in half a band at a zoom level. */
LONG     TrimmerWave_FullScale(LONG vZoomLevel);

/* ---- Commands and playback ---- */
extern const tTVHOSTCALLBACKS Trimmer_HostCallbacks;
extern const tTVOWNEROPS Trimmer_OwnerOps;
LRESULT  Trimmer_OnCommand(tTRIMMER* trimmer, UINT command, UINT code);
/* The range Play plays from a start: TRUE with it when there is audio. */
BOOL     Trimmer_PlayRange(tTRIMMER* trimmer, BOOL fromStart, NANOTIME* start, NANOTIME* end);
void     Trimmer_Play(tTRACKVIEW* view, int fromStart);
BOOL     Trimmer_Stop(tTRACKVIEW* view, int park);
/* Adds a marker at the cursor or a region over the selection to the shown
 * file's markers. */
HRESULT  Trimmer_AddMarker(tTRIMMER* trimmer, BOOL region);
HRESULT  Trimmer_SaveMarkers(tTRIMMER* trimmer);
/* Puts the selection of the shown file on the clipboard as a clip of the
 * Tracks window, named after the region it is exactly or else after the
 * file: S_FALSE without a selection or audio, E_FAIL without the Tracks
 * window. */
HRESULT  Trimmer_Copy(tTRIMMER* trimmer);
/* Starts the sound editor on the shown file with the selection (frames). */
HRESULT  Trimmer_OpenInEditor(tTRIMMER* trimmer);
/* Builds the editor's command line: the quoted file path and, for a
 * positive length, "/Region:start,length,value". */
void     SoundEditor_FormatArguments(LPSTR out, int size, LPCSTR path, LONGLONG start, LONGLONG length, DWORD value);
/* Starts the editor (an existing .exe) on a file: S_OK, or a failure with
 * the message shown. */
HRESULT  SoundEditor_OpenFile(LPCSTR path, LONGLONG start, LONGLONG length, DWORD value);
/* The kind of editor a program path names by its file name: 1 the full
 * editor, 2 its light edition, 0 another or none. */
int      SoundEditor_KindOfPath(LPCSTR path);

#endif
