/* talun/trackheaders.h - the track headers of the Tracks window (pane 1 of
 * its track view) and the track commands.
 *
 * The header pane is a column at the left of the view: a header row beside
 * every track row, a corner box above the rows and a transport strip below
 * them with the playback rate sliders.  An audio row carries a number box,
 * minimise and maximise buttons, a scribble strip with the track's name,
 * mute, solo, record-arm, channel and track-FX buttons, a volume fader, an
 * assignable slider (pan, an aux send or an FX send for every row at once)
 * and, while armed, an input level meter.  The faders, sliders and meters
 * are windowless kernel controls drawn into the view's own window.
 *
 * Everything here changes the project through its undo history: one action
 * per command, and repeated drags of one control over the same tracks form
 * one undo step.  Track commands act on every selected track when the
 * clicked track is selected, otherwise on the clicked track alone.
 *
 * Threads: UI thread only.  Envelope sets, the track order and the sends
 * are changed under the project's exclusive lock (the render threads read
 * them under the shared lock); no lock is held while the transport or the
 * mixer is called.
 */
#ifndef TALUN_TRACKHEADERS_H
#define TALUN_TRACKHEADERS_H

#include <windows.h>
#include "talun/trackview.h"
#include "talun/records.h"

struct IYQMixer;

/* ---- Hit codes of the header pane (the view adds 0x10000) ---- */
#define THHIT_SPLITTER      1
#define THHIT_ROWEDGE       2
#define THHIT_CORNER        16
#define THHIT_CORNERTIME    18
#define THHIT_TRANSPORT     32
#define THHIT_SCRUB         34
#define THHIT_NORMALRATE    35
#define THHIT_RATELABEL     36
#define THHIT_ROW           64
#define THHIT_FADER         65
#define THHIT_FADERLABEL    66
#define THHIT_SLIDER        67
#define THHIT_SLIDERLABEL   68
#define THHIT_METER         69
#define THHIT_SCRIBBLE      70
#define THHIT_NUMBER        71
#define THHIT_MINIMISE      193
#define THHIT_MAXIMISE      194
#define THHIT_COLLAPSE      195
#define THHIT_MUTE          197
#define THHIT_SOLO          198
#define THHIT_ARM           199
#define THHIT_CHANNEL       200
#define THHIT_FX            202
#define THHIT_SURROUND      203
#define THHIT_COMPOSITE     205
#define THHIT_MOTION        206
#define THHIT_SLIDERMENU    208

/* ---- Header state flags ---- */
#define THF_LAYOUT          0x1
#define THF_ALLMINIMISED    0x2
#define THF_SAMEHEIGHT      0x4
#define THF_DEFAULTHEIGHT   0x8
#define THF_BUSBUTTON       0x10
#define THF_SURROUND        0x20
#define THF_STEREO          0x40
#define THF_HASFX           0x80
#define THF_HASINPUTS       0x100
#define THF_SCRUBPLAYS      0x200
#define THF_GANG            0x800
#define THF_NORMALDRAG      0x1000
#define THF_RATEDISABLED    0x2000

/* A maximised track is a state of the view, not of the track: the view's
 * TVF_FIXEDROWS (talun/trackview.h) gives every row the visible height.
 * Track state bit 0x20000 is YQTS_SILENCED (talun/docbits.h). */

/* Slider targets. */
#define THT_VOLUME          0
#define THT_RECORD          1
#define THT_PAN             2
#define THT_FRONTBACK       3
#define THT_LFE             4
#define THT_CENTRE          5
#define THT_AUX             256  /* + bus 0..25 */
#define THT_FX              512  /* + effect 0..31 */

/* Input channel modes of a track. */
#define THIN_STEREO         0
#define THIN_LEFT           1
#define THIN_RIGHT          2

/* Undo actions of the header controls and commands. */
#define THU_TRACKSTATE      22    /* mute, solo, hidden, locked */
#define THU_NAME            20
#define THU_COLOR           21
#define THU_ADDTRACK        30
#define THU_DUPLICATE       32
#define THU_MOVETRACK       34
#define THU_BUS             301
#define THU_FXPREPOST       302
#define THU_AUXPREPOST      303
#define THU_VOLUME          310
#define THU_PAN             311
#define THU_FXSEND          312   /* + effect */
#define THU_AUXSEND         344   /* + bus */
#define THU_ADDENVELOPE     252
#define THU_ADDENVELOPES    253
#define THU_DELENVELOPE     254
#define THU_DELENVELOPES    255

/* Positions of the gain controls, in tenths of a decibel. */
#define TH_GAINFLOOR        (-600)
#define TH_GAINTOP          120
#define TH_RECORDTOP        420

/* The controls of one header row. */
#define THC_CHANNELMENU     0x100
#define THC_FXPRESSED       0x200
#define THC_PANOPEN         0x400
#define THC_SLIDERMENU      0x1000
#define THC_SELECTED        0x2000
#define THC_NOINPUTLEVEL    0x8000
typedef struct tHEADERCONTROLS {
    DWORD flags;
    LONG  mediaType;
    RECT  number, minimise, maximise, collapse, scribble, mute, solo, arm, channel, fx, surround;
    RECT  faderLabel, fader, sliderLabel, slider, meter;
    LONG  gangStart;       /* the position when a ganged drag began */
    LONG  sliderTarget;    /* the copy of the pane's target */
    void* faderInst;       /* windowless kernel controls (null until made) */
    void* sliderInst;
    void* meterInst;
    int   faderKind;       /* 0 volume, 1 record level, 2 none (armed without a level control) */
} tHEADERCONTROLS;

/* One header row: its track, its rectangle and its controls. */
typedef struct tHEADERROW {
    YQTRACK*         track;
    RECT             rect;
    BOOL             visible;
    BOOL             refreshRecordFader;
    tHEADERCONTROLS* controls;
} tHEADERROW;

/* The font and skin measures the layout uses. */
typedef struct tHEADERMETRICS {
    LONG cw, ch;           /* average character width and height of the UI font */
    LONG button;           /* the skin's button size */
    LONG volumeSample;     /* width of "Vol: -00.00 dB" */
    LONG fxSample;         /* width of "FX 2: -00.0 dB" */
    LONG rateSample;       /* width of "Rate:-2.00" */
    LONG sliderThumb;      /* the slider thumb's height (14 without a skin) */
    LONG scrubThumbW, scrubThumbH, normalThumbW, normalThumbH;
    LONG grooveInset;
} tHEADERMETRICS;

/* What one row's layout depends on beside the metrics. */
typedef struct tHEADERROWINPUT {
    LONG  left, right, top, height;
    DWORD paneFlags;        /* THF_ bits */
    BOOL  armed;
    LONG  inputPort;        /* the armed input's number */
    LONG  sliderTargets;    /* TrackHeader_CountSliderTargets */
    LONG  columnWidth;
} tHEADERROWINPUT;

struct tTRACKHEADERS;
typedef struct tTRACKHEADERS tTRACKHEADERS;

/* ---- The pane ---- */
extern const tTVPANECLASS TrackHeader_PaneClass;
BOOL     TrackHeader_CreatePane(tTRACKVIEW* view, tTVPANE* pane, int destroy);
void     TrackHeader_Layout(tTRACKVIEW* view, tTVPANE* pane, RECT* area);
void     TrackHeader_Paint(tTRACKVIEW* view, tTVPANE* pane, HDC dc, const RECT* clip);
void     TrackHeader_SetColumnRect(tTRACKVIEW* view, const RECT* paneRect);
void     TrackHeader_LayoutRows(tTRACKVIEW* view);
/* Lays the rows out again when anything they are made from changed since
 * the last layout (the vertical scroll and span, the areas, the tracks,
 * their heights and states); TRUE when it did.  The paint and the hit
 * test run it first, so that a header always stands beside its row. */
BOOL     TrackHeader_EnsureLayout(tTRACKVIEW* view);
void     TrackHeader_LoadSkin(tTRACKVIEW* view);
void     TrackHeader_DrawTrackLabel(tTRACKVIEW* view, YQTRACK* track, HDC dc, const RECT* rect);
/* The time display in the corner box above the rows, while it has no
 * window of its own (null dc: into the view's window at once). */
void     TrackHeader_DrawTimeDisplay(tTRACKVIEW* view, HDC dc);
/* The header state of a Tracks view (null for another view, or before the pane exists). */
tTRACKHEADERS* TrackHeader_State(tTRACKVIEW* view);
DWORD    TrackHeader_GetFlags(tTRACKVIEW* view);
const RECT* TrackHeader_GetColumnRect(tTRACKVIEW* view);
/* The rows as the last layout left them (count; null row outside). */
tHEADERROW* TrackHeader_Row(tTRACKVIEW* view, LONG index);
tHEADERCONTROLS* TrackHeader_GetControls(tTRACKVIEW* view, YQTRACK* track);
/* Lays out one audio row's controls. */
void     TrackHeader_LayoutAudioRow(const tHEADERMETRICS* m, const tHEADERROWINPUT* in, tHEADERCONTROLS* c);
/* The pane's width from a stored header width and the area width. */
LONG     TrackHeader_PaneWidth(LONG storedWidth, LONG areaWidth);
void     TrackHeader_SetPaneWidth(tTRACKVIEW* view, LONG width, BOOL dragging);
/* Keeps a header width (2..16384) in the settings for the views of later
 * runs (TLSET_HEADERWIDTH); the end of a splitter drag calls it. */
void     TrackHeader_StoreWidth(LONG width);
void     TrackHeader_SetTrackHeight(tTRACKVIEW* view, YQTRACK* track, double factor, LONG height, BOOL dragging);

/* ---- Hit test, mouse and keys ---- */
DWORD    TrackHeader_HitTest(tTRACKVIEW* view, tTVPANE* pane, int x, int y);
LRESULT  TrackHeader_OnMouse(tTRACKVIEW* view, tTVPANE* pane, UINT message, WPARAM wParam, LPARAM lParam);
UINT     TrackHeader_GetCursor(tTRACKVIEW* view, tTVPANE* pane, DWORD code);
LRESULT  TrackHeader_OnKey(tTRACKVIEW* view, tTVPANE* pane, UINT message, WPARAM wParam, LPARAM lParam);
void     TrackHeader_Help(tTRACKVIEW* view, tTVPANE* pane, int x, int y);
DWORD    TrackHeader_HelpTopic(DWORD code);
/* Moves the selected tracks before the row index (count: the end), as a
 * drop of dragged headers does; action 34.  Returns 1 when nothing moved. */
HRESULT  TrackHeader_MoveSelectedTracks(tTRACKVIEW* view, LONG target);

/* ---- Controls: values, positions and texts ---- */
LONG     TrackHeader_GainToPosition(double gain);
double   TrackHeader_PositionToGain(LONG position);
BOOL     TrackHeader_SetControlValue(YQTRACK* track, LONG code, LONG position);
LONG     TrackHeader_GetControlValue(YQTRACK* track, LONG code);
void     TrackHeader_FormatControlLabel(YQTRACK* track, LONG code, LPSTR buffer, int size);
void     TrackHeader_FormatControlValue(YQTRACK* track, LONG code, LPSTR buffer, int size);
LONG     TrackHeader_CountSliderTargets(BOOL withPan);
LONG     TrackHeader_GetSliderTarget(tTRACKVIEW* view);
void     TrackHeader_SetSliderTarget(tTRACKVIEW* view, LONG code);
void     TrackHeader_ShowSliderForEnvelope(tTRACKVIEW* view, YQTRACK* track, LONG kind);
void     TrackHeader_ApplySliderTarget(tTRACKVIEW* view, YQTRACK* track);
void     TrackHeader_ResetBusSlider(tTRACKVIEW* view, LONG buses);
/* The mixer lost bus `bus` (now `newCount` buses): tracks routed to it go
 * to the last bus left, their sends to it and its send envelopes are
 * cleared.  The mixer lost assignable effect `first` of `count`: the sends
 * and send envelopes of the later effects move down by one.  Both inside
 * the caller's undo action; the slider follows. */
void     Timeline_RemoveFxSendFromTracks(tTRACKVIEW* view, LONG first, LONG count);
void     TrackHeader_ResetFxSlider(tTRACKVIEW* view, LONG effects);
/* One gesture of a fader (or with slider TRUE, the slider) of a track: the
 * scroll code and, for a move, the new position. */
void     TrackHeader_ControlGesture(tTRACKVIEW* view, YQTRACK* track, BOOL slider, int code, LONG position);
/* A typed volume text: the gain it stores (action 310); S_FALSE when it
 * changes nothing. */
HRESULT  TrackHeader_ApplyTypedVolume(tTRACKVIEW* view, YQTRACK* track, LPCSTR text);
void     TrackHeader_TypeVolume(tTRACKVIEW* view, YQTRACK* track);
/* The Left and Right keys on the focused track (Shift: the slider). */
void     TrackHeader_KeyAdjust(tTRACKVIEW* view, int direction, BOOL slider);
void     TrackHeader_SyncAllFaders(tTRACKVIEW* view);
/* The send of the slider target (an aux or FX send) before or after the
 * volume, on the track and, when it is selected, every selected track: one
 * action (302 FX, 303 aux); S_FALSE when nothing changes or the target is
 * no send.  The menu of the two choices at a screen point runs it. */
HRESULT  TrackHeader_SetSendPost(tTRACKVIEW* view, YQTRACK* track, BOOL post);
void     TrackHeader_RunSendMenu(tTRACKVIEW* view, YQTRACK* track, POINT screen);

/* ---- Commands and menus ---- */
LRESULT  TrackHeader_OnCommand(tTRACKVIEW* view, tTVPANE* pane, UINT id, DWORD menuState, YQTRACK* track);
void     TrackHeader_InitTrackMenu(tTRACKVIEW* view, tTVPANE* pane, HMENU menu, DWORD* outState, YQTRACK* track);
void     TrackHeader_CheckAudioEnvelopeMenu(tTRACKVIEW* view, YQTRACK* track, HMENU menu, BOOL withSuffix);
void     TrackHeader_CheckVideoEnvelopeMenu(tTRACKVIEW* view, YQTRACK* track, HMENU menu);
/* The track colour menu: one owner-drawn item per swatch of the colour
 * strip (ids 7027 + i, item data i), the track's colour checked.
 * TrackHeader_OnColorMenuItem answers WM_MEASUREITEM and WM_DRAWITEM of its
 * items (TRUE) and leaves every other item to its owner (FALSE). */
#define THCOLOR_FIRSTID 7027
#define THCOLOR_LASTID  7282
HMENU    TrackHeader_BuildColorMenu(tTRACKVIEW* view, YQTRACK* track);
BOOL     TrackHeader_OnColorMenuItem(tTRACKVIEW* view, UINT message, WPARAM wParam, LPARAM lParam);
/* The swatch strip: its swatch count (at least 1); a swatch of index i
 * (modulo the count) stretched over a rectangle. */
LONG     TrackHeader_SwatchCount(tTRACKVIEW* view);
void     TrackHeader_DrawSwatch(tTRACKVIEW* view, HDC dc, LONG index, const RECT* rect);
HMENU    TrackHeader_BuildChannelMenu(tTRACKVIEW* view, YQTRACK* track);
HMENU    TrackHeader_BuildSliderMenu(tTRACKVIEW* view, YQTRACK* track, BOOL withPan);
HRESULT  TrackHeader_RenameTrack(tTRACKVIEW* view, YQTRACK* track);
/* A new name for a track (action 20); S_FALSE when nothing changes. */
HRESULT  TrackHeader_ApplyTrackName(tTRACKVIEW* view, YQTRACK* track, LPCSTR text);
void     TrackHeader_SetTrackHeightMode(tTRACKVIEW* view, YQTRACK* track, int mode);
void     TrackHeader_ToggleMinimizeAllTracks(tTRACKVIEW* view, BOOL toggle);
BOOL     TrackHeader_AreAllMinimized(tTRACKVIEW* view);
void     TrackHeader_StepAllTrackHeights(tTRACKVIEW* view, int direction);
HRESULT  TrackHeader_InsertAudioTrack(tTRACKVIEW* view, YQTRACK* at);
HRESULT  TrackHeader_SetOutputBus(tTRACKVIEW* view, YQTRACK* track, LONG bus);
HRESULT  TrackHeader_SetTrackColor(tTRACKVIEW* view, YQTRACK* track, LONG color);

/* ---- The windows the header buttons open ---- */
/* The track's effect chain (TRACKPOPUP_CHAIN) or the plug-in chooser on it
 * (TRACKPOPUP_CHOOSER) as a popup at its FX button, which shows pressed
 * until the popup ends; nothing while the button is pressed already. */
void     TrackHeader_RunChainPopup(tTRACKVIEW* view, YQTRACK* track, LONG flag);
/* The surround pan window for the track at its pan button; S_FALSE when it
 * is open already or the track is no audio track. */
HRESULT  TrackHeader_RunSurroundPan(tTRACKVIEW* view, YQTRACK* track);
/* The colour chooser on a video track's colour of a kind (1 background,
 * 2 foreground, 3 fade top, 4 fade bottom, 5 error fill): each colour
 * tried is stored at once, the chosen one at OK, and Cancel puts back the
 * colour the track had.  S_OK when the colour changed, S_FALSE when not. */
HRESULT  TrackHeader_ChooseVideoColor(tTRACKVIEW* view, YQTRACK* track, int kind);
/* The FX button's menu at a screen point: Bypass All, Enable All and
 * Delete All (greyed for an empty chain) and the plug-in chooser.  Each
 * command of it is one undo action (1104 for the bypass switches, 1100
 * for Delete All); S_FALSE when nothing changes. */
void     TrackHeader_RunChainMenu(tTRACKVIEW* view, YQTRACK* track, POINT screen);
HRESULT  TrackHeader_RunChainCommand(tTRACKVIEW* view, YQTRACK* track, UINT id);
/* What the chain window asks of a track's header: event 1 runs the FX
 * button's command, event 2 the surround pan button's. */
void     TrackHeader_OnChainEvent(tTRACKVIEW* view, YQTRACK* track, int event);
/* Whether the track's row lies wholly within the view's vertical range. */
BOOL     TrackHeader_IsTrackVisible(tTRACKVIEW* view, YQTRACK* track);

/* ---- The Tracks window's commands and context menus ---- */
LRESULT  Timeline_OnCommand(tTRACKVIEW* view, const struct tTIMELINEHIT* hit, UINT id);
void     Timeline_PrepareEventMenu(tTRACKVIEW* view, const struct tTIMELINEHIT* hit, HMENU menu, DWORD* flags,
                                   int kind);
BOOL     Timeline_GetSelectedEventFlags(tTRACKVIEW* view, DWORD* orFlags, DWORD* andFlags);
/* The popup of menu 125 at a position (0 "Event" ... 9 "Track Time
 * Selection"), loaded fresh; the caller destroys the menu it returns in
 * *root. */
HMENU    Timeline_LoadContextMenu(int kind, HMENU* root);
/* The event area's context menu at a screen point: its command runs. */
void     Timeline_ShowEventMenu(tTRACKVIEW* view, int screenX, int screenY);
/* Which popup of menu 125 the event area's context menu shows, and the hit
 * its command gets: from the mouse (the view's menu flag 1) what lies at
 * the client point (0 "Event", 3 "Video Event", 4 "Video Track", 8 "Track
 * Non-data", 9 over a track with a time selection, 2 "NonData" outside the
 * tracks); from the keyboard 2 without tracks, 0 when events are selected
 * (the first of them hit), else 8 on the focused track. */
int      Timeline_ContextMenuKind(tTRACKVIEW* view, POINT client, struct tTIMELINEHIT* hit);
/* The "Select one:" popups over an event's takes: the chosen takes are
 * deleted as one action (96), take 0 then active; the chosen row of the
 * chooser ("(None)" first) becomes the active take (action 94).  S_FALSE
 * when the popup was cancelled or nothing changed. */
HRESULT  Timeline_DeleteTakes(tTRACKVIEW* view, YQTRACKEVENT* event);
HRESULT  Timeline_ChooseActiveTake(tTRACKVIEW* view, YQTRACKEVENT* event);
/* Whether a command is one of those carried out while recording. */
BOOL     Timeline_AllowedWhileRecording(UINT id);

/* ---- Track envelopes by kind ---- */
BOOL     TrackEnvelope_KindInfo(LONG kind, LONG* mediaType, float* lower, float* upper, float* defaultValue);
BOOL     TrackEnvelope_IsKindVisible(LONG kind);
void     TrackEnvelope_SetKindVisible(LONG kind, BOOL visible);
BOOL     TrackEnvelope_AllHave(struct YQPROJECT* project, YQTRACK* track, LONG kind);
HRESULT  TrackEnvelope_Insert(struct YQPROJECT* project, YQTRACK* track, LONG kind);
HRESULT  TrackEnvelope_Remove(struct YQPROJECT* project, YQTRACK* track, LONG kind);
HRESULT  TrackEnvelope_AddToTrack(struct YQPROJECT* project, YQTRACK* track, LONG kind);
HRESULT  TrackEnvelope_Toggle(struct YQPROJECT* project, YQTRACK* track, LONG kind);

/* ---- Playback rate ---- */
LONG     RateSlider_RateToPosition(float rate);
float    RateSlider_PositionToRate(LONG position);
void     TrackHeader_UpdateRateDisplay(tTRACKVIEW* view, double rate);
/* The scrub and normal-rate sliders' scroll gestures (code, position). */
void     RateSlider_Scrub(tTRACKVIEW* view, int code, LONG position);
void     RateSlider_NormalRate(tTRACKVIEW* view, int code, LONG position);
/* A typed rate: above 0 and at most 2 becomes the normal rate and plays;
 * S_FALSE for any other text. */
HRESULT  RateSlider_ApplyTypedRate(tTRACKVIEW* view, LPCSTR text);
void     RateSlider_EditRate(tTRACKVIEW* view);
double   RateSlider_GetCurrentRate(tTRACKVIEW* view);
double   RateSlider_GetNormalRate(tTRACKVIEW* view);
int      RateSlider_FormatRate(tTRACKVIEW* view, LPSTR buffer, int size);
int      RateSlider_FormatNormalRate(tTRACKVIEW* view, LPSTR buffer, int size);

/* ---- Record arm, inputs and meters ---- */
HRESULT  TrackHeader_SetRecordArm(tTRACKVIEW* view, YQTRACK* track, BOOL arm);
HRESULT  TrackHeader_ArmTrack(YQTRACK* track, BOOL arm);
/* A record target for the Record command: 0 when an audio track is armed,
 * else a new audio track at the end (one "Add Track" action) marked armed;
 * the recording then opens its input and take file. */
HRESULT  TrackHeader_EnsureArmedTrack(tTRACKVIEW* view);
HRESULT  TrackHeader_SetInputPort(tTRACKVIEW* view, YQTRACK* track, LONG port);
HRESULT  TrackHeader_SetInputChannels(tTRACKVIEW* view, YQTRACK* track, LONG mode);
void     TrackHeader_RefreshRecordFader(tTRACKVIEW* view, YQTRACK* track);
void     TrackHeader_UpdateMeters(tTRACKVIEW* view, struct IYQMixer* mixer);
void     TrackHeader_ClearInputMeters(tTRACKVIEW* view);

#endif
