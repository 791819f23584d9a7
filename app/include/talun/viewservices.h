/* talun/viewservices.h - how the program's subsystems reach its windows.
 *
 * The libraries are layered: viewservices <- envelopes <- project <-
 * playback <- views (trackview, timeline, mixer, video) <- shell <-
 * talun.exe.  A library never calls up into a library above it by name.
 * Everything a lower library asks of a window (the main frame and its
 * panes, a track view, the Trimmer, the Tracks window, the mixer and effect
 * chain windows, video preview and motion editing) goes through the entry
 * points declared here, which dispatch through a typed table of that
 * window's services:
 *
 *   - The owner of a window registers its table when it creates the window
 *     and registers null when the window goes (the registration functions
 *     are in the owner's library: a lower library cannot install one).
 *   - Until a table is registered, after it is withdrawn, and for every
 *     member a table leaves null, the entry point answers as no such window
 *     would: notices go nowhere, queries answer "none", and stored data
 *     that needs the window is refused with a detail line.  A view that does
 *     not exist yet and a view whose window is closed answer the same way.
 *   - Track views are handles: each registers its own table under its
 *     handle; a handle with no table (never made, or destroyed) answers as
 *     no window.
 *
 * The same mechanism carries the one call that would otherwise run
 * upward: the services of the playback library that the document calls
 * (the job system, the transport, the disk reader, the mixer and its
 * stored state, recording) go through the playback table at the end of
 * this header, which the playback library registers when a program starts.
 *
 * A view author (say, the Tracks window) writes its services as functions
 * of its own library, fills a table by member name (never by position,
 * where two neighbours of one type could swap unnoticed) and registers it:
 *     static const TIMELINESERVICES kTimeline = {
 *         .FreeClipboardItems = tracksFreeClipboard,
 *         .RefreshRecordArmed = tracksRefreshArmed, ...
 *     };
 *     ... WM_CREATE:  Timeline_RegisterServices(&kTimeline);
 *     ... WM_DESTROY: Timeline_RegisterServices(nullptr);
 *
 * and the lower libraries keep calling Timeline_RebuildSnapPoints() and its
 * kin.  A table is constant data that outlives the window (a static): the
 * entry points read the registered pointer without a lock, so a call that
 * raced the window's destruction lands in the view's own code, which must
 * then answer as a closed window does.
 *
 * A test author installs a recording table the same way, keeping the one
 * it replaces, and fills only the members it records: the others answer as
 * no window would.
 *
 *     static void noteSnap(void) { ++snaps; }
 *     TIMELINESERVICES t = {};
 *     t.RebuildSnapPoints = noteSnap;
 *     const TIMELINESERVICES* old = Timeline_RegisterServices(&t);
 *     ...
 *     Timeline_RegisterServices(old);
 *
 * Threads: registration runs on the UI thread (or a test's main thread).
 * The entry points run on the threads of their callers (the UI thread,
 * the job thread for the document's stream and undo, the transport
 * wrapper's handlers); the per-handle track-view list is guarded by one
 * lock that is a leaf: nothing is called while it is held.
 */
#ifndef TALUN_VIEWSERVICES_H
#define TALUN_VIEWSERVICES_H

#include <windows.h>
#include "talunk/language.h"
#include "talun/records.h"
#include "talun/job.h"
#include "talun/engine.h"
#include "talun/diskreader.h"
#include "talun/mixerstate.h"
#include "talun/recording.h"

struct YQPROJECT;
struct IYQMixer;
struct IStream;

/* Typed handles of the views. */
typedef struct tTRACKVIEW* HTRACKVIEW;       /* one track-view control */
typedef struct tTRACKSWINDOW* HTRACKSWINDOW; /* the Tracks window */

/* The one timed idle callback of the message loops: called with its
 * argument at most once per period; answering FALSE it may remove itself. */
typedef BOOL (CALLBACK* YQIDLEPROC)(void* argument);
/* The one message filter of the message loops: called with each message
 * (non-zero: swallow it) and with null at idle (non-zero: another idle
 * round without waiting). */
typedef BOOL (CALLBACK* YQMSGFILTER)(MSG* message, void* data);
struct _TBBUTTON;
struct tPANTARGET;
struct tPANOPS;
struct tCHOOSERCOLOR;
struct tSELECTPOPUP;
struct tTVPANECLASS;
struct tTVPANE;

/* ===================================================================
 * How a table is written.  Each table is one list of its services, a
 * row per service in the table's order:
 *
 *     S(Member, EntryPoint, ReturnType, (parameters), (arguments), { answer })
 *
 * The table's struct (a member per row, in the rows' order), the entry
 * points' declarations below and their definitions in app/viewservices are
 * made from the list: an entry point calls the member of the registered
 * table with its arguments, and while no table is registered, or the
 * registered one leaves the member null, it runs the answer in braces (what
 * no window would answer; its helpers are those of app/viewservices).  A
 * new service is one more row, and the owner's member in its table.
 * =================================================================== */
#define TALUN_SERVICE_MEMBER(member, entry, ret, params, args, none) ret (*member) params;
#define TALUN_SERVICE_DECLARATION(member, entry, ret, params, args, none) ret entry params;

/* ===================================================================
 * The main frame and the application state (the shell).
 * =================================================================== */
/* AppFlags bits. */
#define APPF_STARTED      0x0001 /* start-up has finished (post-start message) */
#define APPF_FRAMEACTIVE  0x0002 /* the main frame is the active window */
#define APPF_APPACTIVE    0x0004 /* the application is the active one */
#define APPF_POPUP        0x0008 /* a popup that closes on outside clicks runs */
#define APPF_NOWINDOW     0x0010 /* no-window mode */
#define APPF_EXIT         0x0020 /* close when the command line has run */
#define APPF_BATCH        0x0030 /* either of the two */
#define APPF_SPLASH       0x0040 /* show the splash window */
#define APPF_LOGODECIDED  0x0080 /* the command line decided APPF_SPLASH */
#define APPF_FRAMEDISABLED 0x0100 /* the frame is disabled while a popup runs */
#define APPF_UNDOJOB      0x0200 /* an undo or redo job is queued or running */
#define APPF_PLAYBACK     0x0400 /* owned by the playback side */
#define APPF_MEDIAOPEN    0x0800 /* a media file is being opened */
#define APPF_FAILALLOC    0x1000 /* debug: force allocation failures */

/* The save kinds of ProjectCmd_QueueSave (the project commands that
 * rendering calls, talun/projectcmd.h): */
#define YQSAVE_PROJECT    0
#define YQSAVE_COPYMEDIA  2
#define YQSAVE_EDL        (-1)
/* Added to a project kind: once the file is written the main frame is
 * asked to close (WM_CLOSE). */
#define YQSAVE_CLOSEAFTER 0x100

/* The flags of TrackPopup_Run. */
#define TRACKPOPUP_CHAIN   0
#define TRACKPOPUP_CHOOSER 1

#define TALUN_FRAME_SERVICES(S)                                                                                        \
    /* The current document (the one the main frame shows), or null. */                                                \
    S(GetCurrentProject, App_GetCurrentProject, struct YQPROJECT*, (void), (), { return nullptr; })                    \
    /* The main frame window, or null while there is none. */                                                          \
    S(GetWindow, MainFrame_GetWindow, HWND, (void), (), { return nullptr; })                                           \
    /* Takes the pending refresh bits (exchanged with 0) and applies them to                                           \
     * every view.  Without a frame the bits of the frame's word are dropped. */                                       \
    S(FlushPendingRefresh, MainFrame_FlushPendingRefresh, void, (void), (),                                            \
      { InterlockedExchange(noFrameRefreshWord(), 0); })                                                               \
    /* The main frame's pending-refresh word, which the current document                                               \
     * designates; any thread ORs bits into it with InterlockedOr (never |=),                                          \
     * only the UI loops take it (InterlockedExchange with 0).  Without a                                              \
     * frame, a word of its own that nobody shows. */                                                                  \
    S(GetPendingRefreshWord, MainFrame_GetPendingRefreshWord, DWORD*, (void), (),                                      \
      { return reinterpret_cast<DWORD*>(noFrameRefreshWord()); })                                                      \
    /* The program's language resources: its texts are loaded from them by                                             \
     * number.  Without a frame, the program module's own resources. */                                                \
    S(GetLanguage, App_GetLanguage, HYQLANG, (void), (), { return moduleLanguage(); })                                 \
    /* Copies the value of the preference with that setting number (its field                                          \
     * of the preferences record, size bytes at most); the bytes copied, 0 when                                        \
     * the program has no preference of that number (and without a frame). */                                          \
    S(PrefsRead, Prefs_Read, DWORD, (LONG setting, void* out, DWORD size), (setting, out, size), { return 0; })        \
    /* Sets a number preference in the live record and the settings store;                                             \
     * FALSE when there is no such preference or no frame. */                                                          \
    S(PrefsWriteLong, Prefs_WriteLong, BOOL, (LONG setting, LONG value), (setting, value), { return FALSE; })          \
    /* The program's record path, and the path it shows as the current                                                 \
     * project's (empty: untitled). */                                                                                 \
    S(SetRecordPath, App_SetRecordPath, void, (LPCSTR path), (path), {})                                               \
    S(SetTitlePath, App_SetTitlePath, void, (LPCSTR path), (path), {})                                                 \
    /* Whether the program runs without a window (/NOWINDOW): no one is there                                          \
     * to answer a message box.  TRUE without a frame. */                                                              \
    S(IsNoWindow, App_IsNoWindow, BOOL, (void), (), { return TRUE; })                                                  \
    /* The id of the UI thread, kept by start-up; 0 without a frame. */                                                \
    S(GetUIThreadId, App_GetUIThreadId, DWORD, (void), (), { return 0; })                                              \
    S(SetTimedIdleCallback, App_SetTimedIdleCallback, void, (YQIDLEPROC callback, DWORD periodMs, void* argument),     \
      (callback, periodMs, argument), {})                                                                              \
    /* The installed timed idle callback, or null. */                                                                  \
    S(GetTimedIdleCallback, App_GetTimedIdleCallback, YQIDLEPROC, (void), (), { return nullptr; })                     \
    /* The kernel's error box (YqErrorHandler_MsgBox) owned by the main frame;                                         \
     * without a frame the text goes to the debug output and IDOK is answered. */                                      \
    S(ErrorBox, MainFrame_ErrorBox, int, (UINT flags, int context, HRESULT hr, LPCSTR detail),                         \
      (flags, context, hr, detail), { return noFrameErrorBox(context, hr, detail); })                                  \
    /* The Tracks window's track view, or null while there is none. */                                                 \
    S(GetTracksView, MainFrame_GetTracksView, HTRACKVIEW, (void), (), { return nullptr; })                             \
    /* The program's state flags. */                                                                                   \
    S(GetFlags, App_GetFlags, DWORD, (void), (), { return 0; })                                                        \
    S(ChangeFlags, App_ChangeFlags, void, (DWORD clear, DWORD set), (clear, set), {})                                  \
    /* The frame's popup loop running a dialog of the language resources;                                              \
     * -1 when it cannot run (another popup runs, or there is no frame). */                                            \
    S(RunDialog, ModalLoop_RunDialog, int,                                                                             \
      (UINT dialogId, DLGPROC proc, LPARAM init, BOOL closeOnOutside, const RECT* anchor, BOOL* clickedInSafeRect),    \
      (dialogId, proc, init, closeOnOutside, anchor, clickedInSafeRect), { return -1; })                               \
    S(EndDialog, ModalLoop_EndDialog, void, (HWND window, int result), (window, result), {})                           \
    /* Makes the dialog the one whose messages the loop passes through                                                 \
     * IsDialogMessage (null: none). */                                                                                \
    S(SetModelessDialog, ModalLoop_SetModelessDialog, BOOL, (HWND dialog), (dialog), { return FALSE; })                \
    /* Tracks a popup menu and destroys it: the command chosen, 0 for none. */                                         \
    S(TrackPopupAndDestroy, Menu_TrackPopupAndDestroy, UINT, (HWND owner, HMENU menu, const POINT* point, UINT flags), \
      (owner, menu, point, flags), {                                                                                   \
          if (menu)                                                                                                    \
              DestroyMenu(menu);                                                                                       \
          return 0;                                                                                                    \
      })                                                                                                               \
    /* The project commands that rendering calls (talun/projectcmd.h; the                                              \
     * save kinds YQSAVE_*); E_UNEXPECTED without a frame. */                                                          \
    S(SaveProjectAs, ProjectCmd_SaveAs, HRESULT, (HWND frame, BOOL saveAs), (frame, saveAs), { return E_UNEXPECTED; }) \
    S(QueueProjectSave, ProjectCmd_QueueSave, HRESULT, (struct YQPROJECT* project, LPCSTR path, LONG saveKind),        \
      (project, path, saveKind), { return E_UNEXPECTED; })                                                             \
    /* Installs the loops' one message filter (TRUE), FALSE when another one                                           \
     * is installed or there is no frame; a null filter removes it. */                                                 \
    S(SetMessageFilter, Frame_SetMessageFilter, BOOL, (YQMSGFILTER filter, void* data), (filter, data),                \
      { return filter == nullptr; })                                                                                   \
    /* Edits a text in place over a rectangle of a window, in a local loop:                                            \
     * S_OK accepted (the buffer holds the text), S_FALSE cancelled (and                                               \
     * without a frame), E_OUTOFMEMORY. */                                                                             \
    S(InplaceEdit, Frame_InplaceEdit, HRESULT,                                                                         \
      (HWND parent, UINT controlId, const RECT* rect, int uiFont, LPSTR text, int size),                               \
      (parent, controlId, rect, uiFont, text, size), { return S_FALSE; })                                              \
    /* The buttons of a toolbar kind's layout (at most max); 0 without a                                               \
     * frame or a layout of that kind. */                                                                              \
    S(BuildToolbarButtons, Frame_BuildToolbarButtons, int, (LONG kind, struct _TBBUTTON* buttons, int max),            \
      (kind, buttons, max), { return 0; })                                                                             \
    /* The skin's font of the event handle marks (owned by the skin: not to                                            \
     * be deleted or kept across a skin reload), or null. */                                                           \
    S(GetHandleFont, Frame_GetHandleFont, HFONT, (void), (), { return nullptr; })                                      \
    /* Sets a preference of any kind in the live record and the settings                                               \
     * store: size is the field's width (a text: at most the field, cut and                                            \
     * ended with a zero); FALSE when there is no such preference, the size                                            \
     * does not fit it, or there is no frame. */                                                                       \
    S(PrefsWrite, Prefs_Write, BOOL, (LONG setting, const void* value, DWORD size), (setting, value, size),            \
      { return FALSE; })                                                                                               \
    /* The program's skin (talun/skin.h: its images, device bitmaps and glyph                                          \
     * lists, owned by the skin and valid until it is reloaded), or null. */                                           \
    S(GetSkin, Frame_GetSkin, const struct tSKIN*, (void), (), { return nullptr; })                                    \
    /* The tooltip text of a command that can sit on a toolbar ("" when it                                             \
     * has none, and without a frame). */                                                                              \
    S(GetCommandTip, Frame_GetCommandTip, LPCSTR, (UINT command), (command), { return ""; })                           \
    /* The shell's small windows that the views open at their buttons.  A                                              \
     * track's effect chain (flag TRACKPOPUP_CHAIN) or the plug-in chooser on                                          \
     * it (TRACKPOPUP_CHOOSER) as a popup at a button (screen rectangle), run                                          \
     * until it closes; a call while one runs ends that popup instead.  size                                           \
     * is the label box the chain window shows the track's label in (0 by 0:                                           \
     * its own measure).  Nothing opens without a frame. */                                                            \
    S(RunTrackPopup, TrackPopup_Run, void,                                                                             \
      (HTRACKVIEW view, YQTRACK* track, const RECT* anchor, SIZE size, LONG flag), (view, track, anchor, size, flag),  \
      {})                                                                                                              \
    /* The surround pan window (talun/panwnd.h): E_FAIL without a frame. */                                            \
    S(OpenPanWindow, PanWnd_Open, HRESULT,                                                                             \
      (const struct tPANTARGET* target, const struct tPANOPS* ops, LPCSTR title, DWORD reserved, const RECT* anchor,   \
       HWND focus),                                                                                                    \
      (target, ops, title, reserved, anchor, focus), { return E_FAIL; })                                               \
    /* The colour chooser (talun/colorchooser.h): without a frame the colour                                           \
     * stays as it was (S_FALSE). */                                                                                   \
    S(RunColorChooser, ColorChooser_Run, HRESULT,                                                                      \
      (HWND owner, struct tCHOOSERCOLOR* color, void* user,                                                            \
       void (*preview)(const struct tCHOOSERCOLOR* color, void* user)),                                                \
      (owner, color, user, preview), { return S_FALSE; })                                                              \
    /* The "Select one:" popup (talun/selectpopup.h): without a frame 0, as a                                          \
     * cancelled one answers. */                                                                                       \
    S(OpenSelectPopup, SelectPopup_Open, int, (struct tSELECTPOPUP* request), (request), { return 0; })                \
    /* Hands a list of open requests (dropped files on a pane that places                                              \
     * nothing itself) to the program's file-open path, which opens each as                                            \
     * its kind says; E_FAIL without a frame (nothing opens). */                                                       \
    S(SubmitFileList, Frame_SubmitFileList, HRESULT, (HYQLIST requests, BOOL projectFirst), (requests, projectFirst),  \
      { return E_FAIL; })                                                                                              \
    /* The Event Properties dialog on an event (the shell's eventprops.h):                                             \
     * without a frame nothing changes (1, as when cancelled). */                                                      \
    S(OpenEventProperties, EventProps_Open, HRESULT, (HWND owner, struct YQTRACKEVENT* event), (owner, event),         \
      { return 1; })                                                                                                   \
    /* Classifies the requests of a list by their files' bytes as the                                                  \
     * file-open path does (FileOpen_ClassifyList: unknown files leave the                                             \
     * list) and gives the set of their kinds (audio, video, project,                                                  \
     * plug-in); E_FAIL with an empty set without a frame (nothing is                                                  \
     * classified). */                                                                                                 \
    S(ClassifyFileList, Frame_ClassifyFileList, HRESULT, (HYQLIST requests, BOOL projectFirst, DWORD* kindSet),        \
      (requests, projectFirst, kindSet), {                                                                             \
          if (kindSet)                                                                                                 \
              *kindSet = 0;                                                                                            \
          return E_FAIL;                                                                                               \
      })                                                                                                               \
    /* A toolbar of the program's kind under parent, with the buttons and the                                          \
     * images of bitmapId (84 to 91: the skin's lists), each button                                                    \
     * buttonWidth wide; null when it cannot be made or without a frame.                                               \
     * Before it is destroyed its images are released: the skin keeps its own                                          \
     * lists, the toolbar's own ones are freed. */                                                                     \
    S(CreateToolbar, Frame_CreateToolbar, HWND,                                                                        \
      (HWND parent, UINT controlId, UINT bitmapId, int buttonWidth, const struct _TBBUTTON* buttons, int count),       \
      (parent, controlId, bitmapId, buttonWidth, buttons, count), { return nullptr; })                                 \
    S(ReleaseToolbarImages, Frame_ReleaseToolbarImages, void, (HWND toolbar), (toolbar), {})                           \
    /* The program's palette for drawing pictures on displays of 256 colours:                                          \
     * the video preview's own when it has one, else the halftone palette of                                           \
     * start-up (owned by the program: not to be deleted); null without a                                              \
     * frame (pictures are drawn without one). */                                                                      \
    S(GetPalette, Frame_GetPalette, HPALETTE, (void), (), { return nullptr; })                                         \
    /* A window's WM_QUERYNEWPALETTE, WM_PALETTEISCHANGING and                                                         \
     * WM_PALETTECHANGED: the program's palette is handed to the video preview                                         \
     * and realised on the window, which is repainted when entries changed;                                            \
     * the number of entries realised, 0 without a frame. */                                                           \
    S(HandlePaletteMessage, Frame_HandlePaletteMessage, LRESULT,                                                       \
      (HWND window, UINT message, WPARAM wParam, LPARAM lParam), (window, message, wParam, lParam), { return 0; })     \
    /* Makes changed preferences live in the running program (the shell's                                              \
     * Prefs_ApplyChanges: the pages that other subsystems add to the                                                  \
     * Preferences sheet apply through it); returns what the shell's apply                                             \
     * returns.  Without a frame the changed record simply becomes the live                                            \
     * one. */                                                                                                         \
    S(ApplyPreferences, Frame_ApplyPreferences, int, (struct tPREFS* changed, struct tPREFS* live), (changed, live), { \
        if (changed && live && changed != live)                                                                        \
            *live = *changed;                                                                                          \
        return 0;                                                                                                      \
    })

typedef struct FRAMESERVICES {
    TALUN_FRAME_SERVICES(TALUN_SERVICE_MEMBER)
} FRAMESERVICES;

/* Registers the frame's table (null: no frame); returns the one it replaces. */
const FRAMESERVICES* Frame_RegisterServices(const FRAMESERVICES* table);

TALUN_FRAME_SERVICES(TALUN_SERVICE_DECLARATION)

/* The value of the preference with that setting number as a T when its
 * field is as wide as T, else the fallback (no such preference, a field of
 * another width, no frame).  The typed readers below are the usual ones:
 * 32-bit words, 100 ns times and reals. */
template <typename T> inline T Prefs_Value(LONG setting, T fallback)
{
    T value{};
    return Prefs_Read(setting, &value, sizeof(value)) == sizeof(value) ? value : fallback;
}
inline LONG     Prefs_Long(LONG setting, LONG fallback) { return Prefs_Value<LONG>(setting, fallback); }
inline DWORD    Prefs_Dword(LONG setting, DWORD fallback) { return Prefs_Value<DWORD>(setting, fallback); }
inline LONGLONG Prefs_Time(LONG setting, LONGLONG fallback) { return Prefs_Value<LONGLONG>(setting, fallback); }
inline double   Prefs_Double(LONG setting, double fallback) { return Prefs_Value<double>(setting, fallback); }
inline float    Prefs_Float(LONG setting, float fallback) { return Prefs_Value<float>(setting, fallback); }

/* ===================================================================
 * The frame's panes: status bar, time display, splash, busy overlay.
 * =================================================================== */
typedef struct STATUSBARSERVICES {
    void (*ShowProgress)(BOOL on, LPCSTR text);
    void (*SetProgress)(int percent, int done, int total);
    BOOL (*IsProgressShown)(void);
    void (*UpdateResourceInfo)(void);
} STATUSBARSERVICES;
typedef struct TIMEDISPLAYSERVICES {
    void (*Update)(void);
    /* The display while it has no window of its own: drawn in the box at
     * the top of the Tracks window's headers, its menu there, and torn
     * off into a floating window at a screen rectangle. */
    BOOL (*IsInCorner)(void);
    void (*PaintInCorner)(HDC dc, const RECT* box);
    void (*ShowCornerMenu)(int x, int y);
    void (*TearOff)(const RECT* screen);
} TIMEDISPLAYSERVICES;
typedef struct SPLASHSERVICES {
    void (*Close)(void);
} SPLASHSERVICES;
typedef struct BUSYOVERLAYSERVICES {
    void (*Show)(void);
    void (*Hide)(void);
} BUSYOVERLAYSERVICES;

const STATUSBARSERVICES*   StatusBar_RegisterServices(const STATUSBARSERVICES* table);
const TIMEDISPLAYSERVICES* TimeDisplay_RegisterServices(const TIMEDISPLAYSERVICES* table);
const SPLASHSERVICES*      Splash_RegisterServices(const SPLASHSERVICES* table);
const BUSYOVERLAYSERVICES* BusyOverlay_RegisterServices(const BUSYOVERLAYSERVICES* table);

void    StatusBar_ShowProgress(BOOL on, LPCSTR text);
void    StatusBar_SetProgress(int percent, int done, int total);
/* FALSE without a status bar. */
BOOL    StatusBar_IsProgressShown(void);
/* Recomputes the status bar's record-time read-out and shows it. */
void    StatusBar_UpdateResourceInfo(void);
void    TimeDisplay_Update(void);
/* FALSE without a time display, or while it has a window of its own. */
BOOL    TimeDisplay_IsInCorner(void);
void    TimeDisplay_PaintInCorner(HDC dc, const RECT* box);
void    TimeDisplay_ShowCornerMenu(int x, int y);
void    TimeDisplay_TearOff(const RECT* screen);
void    Splash_Close(void);
/* Without an overlay the frame stays as it is while jobs run. */
void    MainFrame_ShowBusyOverlay(void);
void    MainFrame_HideBusyOverlay(void);

/* ===================================================================
 * Track views (each control by its handle) and the Trimmer.
 * =================================================================== */
typedef struct TRACKVIEWSERVICES {
    /* The play cursor. */
    void (*OnPlayStarted)(HTRACKVIEW view, NANOTIME position);
    void (*OnPlayStopped)(HTRACKVIEW view);
    void (*SetPlayPosition)(HTRACKVIEW view, NANOTIME position);
    void (*ClearPositionBox)(HTRACKVIEW view);
    void (*RefreshVideoRuler)(HTRACKVIEW view, NANOTIME position);
    /* The cursor, and the time selection (TRUE with its start and length). */
    NANOTIME (*GetCursor)(HTRACKVIEW view);
    BOOL (*GetSelection)(HTRACKVIEW view, NANOTIME* start, NANOTIME* length);
    /* Holds the present picture while the document changes; lets it paint again. */
    void (*FreezeDisplay)(HTRACKVIEW view);
    void (*UnfreezeDisplay)(HTRACKVIEW view);
    void (*InvalidateAndRelayout)(HTRACKVIEW view, int flags);
    /* The project length the view was last given. */
    NANOTIME (*GetShownProjectLength)(HTRACKVIEW view);
    /* Makes a time range the view's selection. */
    void (*SelectTimeRange)(HTRACKVIEW view, NANOTIME start, NANOTIME length);
} TRACKVIEWSERVICES;

/* Registers the table of one track-view control (null: the control is
 * gone); returns the one it replaces.  E_OUTOFMEMORY when every one of the
 * slots is taken (a handful of controls exist at once). */
HRESULT TrackView_RegisterServices(HTRACKVIEW view, const TRACKVIEWSERVICES* table,
                                   const TRACKVIEWSERVICES** previous);

void     TrackView_OnPlayStarted(HTRACKVIEW view, NANOTIME position);
void     TrackView_OnPlayStopped(HTRACKVIEW view);
void     TrackView_SetPlayPosition(HTRACKVIEW view, NANOTIME position);
void     TrackView_ClearPositionBox(HTRACKVIEW view);
void     TrackView_RefreshVideoRuler(HTRACKVIEW view, NANOTIME position);
/* No view, no cursor: 0, the start of the project. */
NANOTIME TrackView_GetCursor(HTRACKVIEW view);
/* FALSE with both 0 when the view has no selection (or there is no view). */
BOOL     TrackView_GetSelection(HTRACKVIEW view, NANOTIME* start, NANOTIME* length);
/* The Tracks window's view (MainFrame_GetTracksView): freeze, unfreeze,
 * relayout, and the project length it was last given (0 without one). */
void     TrackView_FreezeDisplay(void);
void     TrackView_UnfreezeDisplay(void);
void     TrackView_InvalidateAndRelayout(int flags);
NANOTIME TrackView_GetShownProjectLength(void);
/* Makes a time range the view's time selection; nothing without the view. */
void     TrackView_SelectTimeRange(HTRACKVIEW view, NANOTIME start, NANOTIME length);

typedef struct TRIMMERSERVICES {
    void (*ShowMediaFile)(struct YQPROJECT* doc, void* media);
    BOOL (*HistoryIsEligible)(YQMEDIA* media);
    HRESULT (*HistoryAdd)(struct YQPROJECT* doc, LPCSTR path, DWORD a, DWORD b, DWORD c, DWORD d, DWORD e);
} TRIMMERSERVICES;
const TRIMMERSERVICES* Trimmer_RegisterServices(const TRIMMERSERVICES* table);

/* With no media, detaches the Trimmer from the document's media. */
void    Trimmer_ShowMediaFile(struct YQPROJECT* doc, void* media);
/* Whether a media file may enter the Trimmer's history list (FALSE: no Trimmer). */
BOOL    TrimmerHistory_IsEligible(YQMEDIA* media);
/* Adds a media path to the history list (the five words are 0); S_FALSE
 * when there is no list for it to join. */
HRESULT TrimmerHistory_Add(struct YQPROJECT* doc, LPCSTR path, DWORD a, DWORD b, DWORD c, DWORD d, DWORD e);

/* ===================================================================
 * The Tracks window (timeline editing).
 * =================================================================== */
typedef struct TIMELINESERVICES {
    void (*FreeClipboardItems)(HTRACKSWINDOW tracksWindow);
    void (*RefreshRecordArmed)(HTRACKVIEW view);
    void (*UpdateInputMeters)(HTRACKVIEW view, struct IYQMixer* mixer);
    void (*OnEventSelectionChanged)(void);
    void (*RebuildSnapPoints)(void);
    void (*SyncFaders)(void);
    NANOTIME (*SnapTimeToMarkersOrGrid)(HTRACKVIEW view, NANOTIME time);
    NANOTIME (*SnapSelectionTime)(HTRACKVIEW view, NANOTIME time);
    BOOL (*FindNearestMarkerTime)(HTRACKVIEW view, NANOTIME time, int direction, NANOTIME* found);
    LONG (*TrackAtY)(HTRACKVIEW view, LONG* offset, LONG* rowHeight);
    LONG (*ComputeContentHeight)(HTRACKVIEW view);
    BOOL (*GetTrackExtent)(HTRACKVIEW view, LONG row, LONG* top, LONG* height);
    void (*DrawMarkerLines)(HTRACKVIEW view, HDC dc, const RECT* rect);
    BOOL (*HeadersAllMinimized)(HTRACKVIEW view);
    void (*ToggleMinimizeAllHeaders)(HTRACKVIEW view);
    NANOTIME (*SnapTime)(HTRACKVIEW view, NANOTIME time);
    int (*FormatSnapOffsetText)(LPSTR buffer, int size, NANOTIME offset);
    YQTRACKEVENT* (*GetEventMediaInfo)(HTRACKVIEW view, YQTRACKEVENT* event);
    /* The marker bars as another view (the Trimmer) shows them. */
    const struct tTVPANECLASS* (*GetMarkersBarClass)(void);
    BOOL (*SetViewMarkerList)(HTRACKVIEW view, HYQLIST list);
    BOOL (*MarkerCommand)(HTRACKVIEW view, UINT command);
    /* The Trimmer's Copy: takes as clip items of the Tracks window. */
    HRESULT (*PutClipboard)(const YQREGION* audioTake, const YQREGION* videoTake);
    /* The events selected in the Tracks window. */
    HYQLIST (*SelectedEvents)(void);
} TIMELINESERVICES;
const TIMELINESERVICES* Timeline_RegisterServices(const TIMELINESERVICES* table);

/* Frees the program's own clipboard items (they may point into a document). */
void Timeline_FreeClipboardItems(HTRACKSWINDOW tracksWindow);
/* Refreshes the headers of the record-armed tracks of the view. */
void TrackHeader_RefreshRecordArmed(HTRACKVIEW view);
/* Feeds the armed tracks' input meters of the view from the mixer. */
void TrackHeader_UpdateInputMeters(HTRACKVIEW view, struct IYQMixer* mixer);
/* The event selection of the Tracks window changed (events came or went). */
void Timeline_OnEventSelectionChanged(void);
/* Rebuilds the snap points from the markers, regions and commands. */
void Timeline_RebuildSnapPoints(void);
/* Sets the track headers' faders from their tracks' audio settings. */
void TrackHeader_SyncFaders(void);
/* A click's time snapped to the markers or the grid, and a selection
 * edge's time snapped as the snap settings say; without the Tracks window
 * the time as it is. */
NANOTIME Timeline_SnapTimeToMarkersOrGrid(HTRACKVIEW view, NANOTIME time);
NANOTIME Timeline_SnapSelectionTime(HTRACKVIEW view, NANOTIME time);
/* The nearest marker or region time at or before (direction < 0) or at or
 * after (direction > 0) a time; FALSE when there is none. */
BOOL     Marker_FindNearestTime(HTRACKVIEW view, NANOTIME time, int direction, NANOTIME* found);
/* The row at a content offset: moves *offset back to the row's top and
 * gives its height; without rows the offset stays, the height is 0 and the
 * row 0. */
LONG     Timeline_TrackAtY(HTRACKVIEW view, LONG* offset, LONG* rowHeight);
/* The height of all the view's rows; -1 without the Tracks window (the view
 * keeps the height it was given). */
LONG     Timeline_ComputeContentHeight(HTRACKVIEW view);
/* A row's top and height in content units (row -1: the last row); FALSE
 * when there is no such row. */
BOOL     Timeline_GetTrackExtent(HTRACKVIEW view, LONG row, LONG* top, LONG* height);
/* Draws the loop region and the markers' lines into a strip of the view
 * (a ruler); nothing without the Tracks window. */
void     Marker_DrawLines(HTRACKVIEW view, HDC dc, const RECT* rect);
/* Whether every track header is minimised (TRUE without headers), and
 * minimising or restoring them all. */
BOOL     TrackHeader_AllMinimized(HTRACKVIEW view);
void     TrackHeader_ToggleMinimizeAll(HTRACKVIEW view);
/* The time snapped to event edges, the cursor, markers or the grid when
 * snapping is on; without the Tracks window the time unchanged. */
NANOTIME Timeline_SnapTime(HTRACKVIEW view, NANOTIME time);
/* "Snap offset" and the time as a status text: its length; without the
 * Tracks window 0 and an empty text. */
int Timeline_FormatSnapOffsetText(LPSTR buffer, int size, NANOTIME offset);
/* The other event of the crossfade segment the event is in, or null (also
 * without the Tracks window). */
YQTRACKEVENT* Timeline_GetEventMediaInfo(HTRACKVIEW view, YQTRACKEVENT* event);
/* The markers bar's pane class (pane 4 of a view that shows markers and
 * regions with its loop band), or null without the Tracks window: such a
 * view then has no markers bar. */
const struct tTVPANECLASS* MarkerBar_GetMarkersClass(void);
/* Gives a view's markers bar a list of markers and regions that its owner
 * keeps (borrowed: the bar edits it in place and never frees it); FALSE
 * without the Tracks window. */
BOOL     MarkerBar_SetViewList(HTRACKVIEW view, HYQLIST list);
/* A marker command (Marker, Region, go to a numbered marker, ...) on a
 * view's markers bar at its cursor or selection: FALSE when it did not run
 * (no Tracks window, or the view has no markers bar). */
BOOL     MarkerBar_RunCommand(HTRACKVIEW view, UINT command);
/* Puts an audio take and a video take (either may be null) on the
 * clipboard as clip items of the Tracks window, which a paste there places
 * as events: S_OK, 1 when both are null, E_FAIL without the Tracks window
 * (nothing is put on the clipboard). */
HRESULT  Timeline_PutClipboard(const YQREGION* audioTake, const YQREGION* videoTake);
/* The list of the events selected in the Tracks window (the window's own:
 * not to be kept or changed); null without the Tracks window. */
HYQLIST  Timeline_GetSelectedEventList(void);

/* ===================================================================
 * The mixer window and the effect chain windows.
 * =================================================================== */
typedef struct MIXERWINDOWSERVICES {
    void (*UpdateMeters)(NANOTIME playPosition, NANOTIME previewPosition);
    void (*CloseAssignable)(LONG index);
    void (*RecordUndo)(void);
    void (*RefreshSnapshot)(void);
} MIXERWINDOWSERVICES;
const MIXERWINDOWSERVICES* MixerWindow_RegisterServices(const MIXERWINDOWSERVICES* table);

/* Feeds the strips' meters while the mixer window is shown. */
void MixerWindow_UpdateMeters(NANOTIME playPosition, NANOTIME previewPosition);
/* Closes the effect window of the assignable effect chain (-1: of all of them). */
void FxChainWindow_CloseAssignable(LONG index);
/* Records the open effect window's pending effect change as an undoable
 * action; with no effect window open, applies the pending refreshes. */
void FxChainWindow_RecordUndo(void);
/* The open effect window takes its chain's state as the one later changes
 * are recorded against (after a change made elsewhere); nothing without
 * one. */
void FxChainWindow_RefreshSnapshot(void);

/* ===================================================================
 * The frame's pane framework (talun/docpane.h) as the views reach it:
 * the shell registers its table at start-up.  Without it no pane opens
 * (null), nothing is found, placements are neither saved nor read (1),
 * and a popup loop cannot run (-1).
 * =================================================================== */
struct tDOCPANE;
struct tDOCPANECLASS;
typedef struct PANESERVICES {
    struct tDOCPANE* (*CreateFloating)(const struct tDOCPANECLASS* cls, LONG id, LPCSTR title,
                                       const WINDOWPLACEMENT* placement, LONG extra, BOOL toolWindow,
                                       LPARAM createParam);
    struct tDOCPANE* (*Find)(LONG id);
    HRESULT (*SavePlacement)(struct tDOCPANE* pane, LONG setting);
    LONG (*LoadPlacement)(struct tDOCPANE* pane, LONG setting, WINDOWPLACEMENT* placement);
    LONG (*SetDockState)(struct tDOCPANE* pane, DWORD toggles, DWORD position, BOOL drag);
    void (*ResizeFloatingToClient)(struct tDOCPANE* pane, LONG width, LONG height);
    int (*RunPopup)(HWND popup, BOOL closeOnOutside, BOOL privateProtocol, const RECT* safeRect,
                    BOOL* clickedInSafeRect, HWND focusAfter);
    void (*BringToFront)(struct tDOCPANE* pane);
    HWND (*GetPopup)(void);
    INT_PTR (*RunDialog)(HWND owner, DWORD dock, LPARAM ownerData, const struct tDOCPANECLASS* cls, LPCSTR title,
                         const WINDOWPLACEMENT* placement, LONG id, LPARAM reserved, LONG extra,
                         LPARAM createParam);
} PANESERVICES;
const PANESERVICES* Panes_RegisterServices(const PANESERVICES* table);

/* The pane calls of talun/docpane.h by their names after "Panes_"
 * (Panes_CreateFloating is DocPane_CreateFloating, Panes_RunPopup
 * ModalLoop_RunPopup); Panes_Find gives the open pane of an id, or null. */
struct tDOCPANE* Panes_CreateFloating(const struct tDOCPANECLASS* cls, LONG id, LPCSTR title,
                                      const WINDOWPLACEMENT* placement, LONG extra, BOOL toolWindow,
                                      LPARAM createParam);
struct tDOCPANE* Panes_Find(LONG id);
HRESULT Panes_SavePlacement(struct tDOCPANE* pane, LONG setting);
LONG    Panes_LoadPlacement(struct tDOCPANE* pane, LONG setting, WINDOWPLACEMENT* placement);
LONG    Panes_SetDockState(struct tDOCPANE* pane, DWORD toggles, DWORD position, BOOL drag);
void    Panes_ResizeFloatingToClient(struct tDOCPANE* pane, LONG width, LONG height);
int     Panes_RunPopup(HWND popup, BOOL closeOnOutside, BOOL privateProtocol, const RECT* safeRect,
                       BOOL* clickedInSafeRect, HWND focusAfter);
/* A docked pane becomes the visible tab of its docker slot, a floating one
 * the top window; nothing without the shell. */
void    Panes_BringToFront(struct tDOCPANE* pane);
/* The popup the frame's popup loop runs (Panes_RunPopup), or null (always
 * without the shell). */
HWND    Panes_GetPopup(void);
/* DocPane_CreateDialogPane: the pane runs modally as a dialog owned by the
 * owner; the dialog's result, -1 when it could not run (always without the
 * shell). */
INT_PTR Panes_RunDialog(HWND owner, DWORD dock, LPARAM ownerData, const struct tDOCPANECLASS* cls, LPCSTR title,
                        const WINDOWPLACEMENT* placement, LONG id, LPARAM reserved, LONG extra, LPARAM createParam);

/* ===================================================================
 * The frame's side of the pane record (talun/docpane.h): the record keeps
 * the frame's two pane lists itself and asks the shell, through this
 * table, for the frame record and to lay out the docker's slots and the
 * frame's band around a pane that was made, re-created, docked or torn
 * off, and for the message loop's hover window.  The shell registers it at
 * start-up.  Without it there is no frame (null): nothing is laid out, a
 * dock rectangle stays as it was, and no window shows a hot item.
 * =================================================================== */
struct tMAINFRAME;
typedef struct DOCKSERVICES {
    struct tMAINFRAME* (*GetFrame)(void);
    void (*ActivatePane)(struct tDOCPANE* docker, LONG id);
    void (*UpdatePane)(struct tDOCPANE* docker, struct tDOCPANE* pane, WINDOWPLACEMENT* placement);
    void (*RemovePane)(struct tDOCPANE* docker, struct tDOCPANE* pane);
    void (*Layout)(struct tDOCPANE* docker, struct tDOCPANE* pane, WINDOWPLACEMENT* placement);
    void (*RectForPoint)(struct tDOCPANE* docker, struct tDOCPANE* pane, RECT* rect, DWORD* position, BOOL fresh);
    void (*LayoutBand)(struct tMAINFRAME* frame, struct tDOCPANE* pane, RECT* proposed);
    HWND (*GetHoverWindow)(void);
    void (*SetHoverWindow)(HWND window);
} DOCKSERVICES;
const DOCKSERVICES* Dock_RegisterServices(const DOCKSERVICES* table);

/* The main frame's record (MainFrame_GetRecord), or null. */
struct tMAINFRAME* Dock_GetFrame(void);
/* The docker's calls (Docker_ActivatePane, Docker_UpdatePane,
 * Docker_RemovePane, Docker_Layout, Docker_DockRectForPoint) and the
 * frame's band layout (MainFrame_LayoutBand) by their names after
 * "Docker_" or "MainFrame_"; the dock rectangle is Dock_RectForPoint. */
void    Dock_ActivatePane(struct tDOCPANE* docker, LONG id);
void    Dock_UpdatePane(struct tDOCPANE* docker, struct tDOCPANE* pane, WINDOWPLACEMENT* placement);
void    Dock_RemovePane(struct tDOCPANE* docker, struct tDOCPANE* pane);
void    Dock_Layout(struct tDOCPANE* docker, struct tDOCPANE* pane, WINDOWPLACEMENT* placement);
void    Dock_RectForPoint(struct tDOCPANE* docker, struct tDOCPANE* pane, RECT* rect, DWORD* position, BOOL fresh);
void    Dock_LayoutBand(struct tMAINFRAME* frame, struct tDOCPANE* pane, RECT* proposed);
/* The window that shows a hot item (App_GetHoverWindow), null without the
 * shell; setting it does nothing without the shell. */
HWND    Dock_GetHoverWindow(void);
void    Dock_SetHoverWindow(HWND window);

/* ===================================================================
 * Video preview and motion editing.
 * =================================================================== */
typedef struct VIDEOSERVICES {
    HRESULT (*EventOpenStream)(YQTRACKEVENT* event);
    void (*EventCloseStream)(YQTRACKEVENT* event);
    HRESULT (*DevicesEnumerate)(void);
    void (*DevicesFree)(void);
    LONG (*DevicesGetCount)(int kind);
    void (*PreviewAttachProject)(struct YQPROJECT* project);
    void (*PreviewInvalidate)(int area, DWORD flags);
    double (*PreviewGetFrameFormat)(struct YQPROJECT* doc, LONG index, LONG* ept, YQVIDEOEXTENSION* vex,
                                    SIZE* size, DWORD flags);
    HRESULT (*MotionWrite)(YQPANCROP* block, struct IStream* stream, BOOL fDeep);
    HRESULT (*MotionRead)(struct IStream* stream, BOOL fDeep, YQPANCROP* block, void* owner);
    BOOL (*MotionHasKeyframes)(const YQPANCROP* block);
    void (*MotionFreeData)(YQPANCROP* block, DWORD flags);
    void (*FxDestroyList)(HYQLIST list);
    HRESULT (*FxPersist)(void* effect, struct IStream* stream, BOOL fDeep);
    HRESULT (*FxCreate)(struct IStream* stream, BOOL fDeep, HYQLIST* list);
    HRESULT (*FxRestoreKeyframeLane)(tENVELOPESET* set, void* effect, void* owner, int laneKind,
                                     NANOTIME laneLength);
    LONG (*FxInsertKeyframe)(NANOTIME time, void* effect, tENVELOPESET* set, BOOL addPoint, BOOL notify,
                             BOOL redraw, BOOL findOnly);
    void (*FxDeleteKeyframe)(NANOTIME time, void* effect, tENVELOPESET* set, BOOL removeLane, BOOL notify,
                             BOOL redraw);
    void (*FxKeyframeChanged)(LONG index, void* effect, tENVELOPESET* set, BOOL notify, BOOL redraw);
    LONG (*FxGetKeyframeCount)(void* effect);
    void (*FxSetKeyframeTime)(void* effect, LONG index, NANOTIME time);
    HRESULT (*RenderStreamFrame)(struct YQPROJECT* doc, LONG track, LONGLONG frame, double rate,
                                 const BITMAPINFOHEADER* format, void* bits);
    void (*ThumbDrawEvent)(HDC dc, const RECT* clip, YQTRACKEVENT* event, const RECT* visible, LONG startX,
                           LONG endX, double timePerPixel, HWND notify, NANOTIME cursorTime);
    void (*RampDraw)(HDC dc, const RECT* dest, double start, double end, int shape, const void* selector);
    void (*RampDrawHandle)(HDC dc, int x, int y, int width, int height, BOOL dark);
    int (*MotionOpenWindow)(LONG kind, void* owner);
    const struct tTVPANECLASS* (*RulerPaneClass)(void);
    int (*FxOpenChainWindow)(LONG kind, void* object, LONG key);
    void (*RulerSetTrack)(HTRACKVIEW view, struct tTVPANE* pane, YQTRACK* track);
    void (*PreviewSetPalette)(void);
    HPALETTE (*PreviewGetPalette)(void);
    HRESULT (*FxDeleteEventEffects)(YQTRACKEVENT* event);
    void (*FxAppendEffectsToMenu)(HMENU menu, HYQLIST chain, UINT firstId, UINT lastId);
    void (*PreviewAdoptEventFormat)(struct YQPROJECT* project, YQTRACKEVENT* event);
    HRESULT (*FxAddTrackEffects)(YQTRACK* track, HYQLIST items, NANOTIME time, BOOL lock);
    HRESULT (*FxAddEventEffects)(YQTRACKEVENT* event, HYQLIST items, NANOTIME time, BOOL lock);
    HRESULT (*FxAddEffectsToEventList)(HYQLIST items, NANOTIME time, BOOL lock);
} VIDEOSERVICES;
const VIDEOSERVICES* Video_RegisterServices(const VIDEOSERVICES* table);

/* Opens the video stream of a video event's media; negative on failure
 * (refused with a detail line while there is no video subsystem). */
HRESULT VideoEvent_OpenStream(YQTRACKEVENT* event);
/* Closes a video event's open video stream and clears the handle. */
void    VideoEvent_CloseStream(YQTRACKEVENT* event);
/* Lists the engine's video output and input devices; frees the lists. */
HRESULT VideoDevices_Enumerate(void);
void    VideoDevices_Free(void);
/* The number of video output (0) or input (1) devices. */
LONG    VideoDevices_GetCount(int kind);
/* Attaches the video preview window to the project; redraws an area of it. */
void    VideoPreview_AttachProject(struct YQPROJECT* project);
/* The project's video format follows the video ruler's event (its frame
 * size, pixel type and, unless overridden, its rate) and the preview
 * connects to it; null returns to the default format.  Nothing without
 * the video subsystem. */
void    VideoPreview_AdoptEventFormat(struct YQPROJECT* project, YQTRACKEVENT* event);
void    VideoPreview_Invalidate(int area, DWORD flags);
/* The preview's frame rate (returned), pixel type, extension and preview
 * size; 0 with nothing set when there is no preview. */
double  VideoPreview_GetFrameFormat(struct YQPROJECT* doc, LONG index, LONG* ept, YQVIDEOEXTENSION* vex,
                                    SIZE* size, DWORD flags);
/* A track's or event's pan/crop block (tag 66) with its keyframes, written
 * to and read from a stream; YQ_E_READ (0x8004E008) on a short read.
 * Without the video subsystem an empty block is written and read back as
 * one, and a block with keyframes is refused, never dropped. */
HRESULT VideoMotion_Write(YQPANCROP* block, struct IStream* stream, BOOL fDeep);
HRESULT VideoMotion_Read(struct IStream* stream, BOOL fDeep, YQPANCROP* block, void* owner);
BOOL    VideoMotion_HasKeyframes(const YQPANCROP* block);
/* Frees an event's or a track's pan/crop record and its keyframe lists. */
void    VideoMotion_FreeData(YQPANCROP* block, DWORD flags);
/* Video plug-ins of a chooser list (an HYQLIST of tYQVIDEOPLUGINENTRY
 * pointers) added to a video track's chains at a time, to one video
 * event's chain, or to the chain of every event selected in the Tracks
 * window (talun/videofx.h).  E_NOTIMPL, nothing added, without the video
 * subsystem. */
HRESULT VideoFx_AddTrackEffectsFor(YQTRACK* track, HYQLIST items, NANOTIME time, BOOL lock);
HRESULT VideoFx_AddEventEffectsFor(YQTRACKEVENT* event, HYQLIST items, NANOTIME time, BOOL lock);
HRESULT VideoFx_AddEffectsToEventListFor(HYQLIST items, NANOTIME time, BOOL lock);
/* Destroys a list of video effect records. */
void    VideoFx_DestroyList(HYQLIST list);
/* One video effect record of a list written to a stream, and one read from
 * a stream and appended to the list (created when null); refused without
 * the video subsystem. */
HRESULT VideoFx_Persist(void* effect, struct IStream* stream, BOOL fDeep);
HRESULT VideoFx_Create(struct IStream* stream, BOOL fDeep, HYQLIST* list);
/* Rebuilds the keyframe lane of a loaded video effect in the owner's
 * envelope set: lane kind 1 an event's effect, 2 a track's first list, 3 its
 * second list. */
HRESULT VideoFx_RestoreKeyframeLane(tENVELOPESET* set, void* effect, void* owner, int laneKind,
                                    NANOTIME laneLength);
/* The keyframes of a video effect, which its effect-parameter envelope
 * mirrors point for point.  Insert (or with findOnly only find) the keyframe
 * at a time: its index or a failure; addPoint also puts a point into the
 * effect's envelope of the set.  Delete the keyframe at a time (never the
 * first); removeLane removes the envelope when there is none.  Changed: one
 * keyframe (index -1: all) copied into the envelope's points.  notify posts
 * the effect window's keyframe notice; redraw repaints the lane.  Without
 * the video subsystem no effect exists: inserting is refused, the others do
 * nothing and the count is 0. */
LONG    VideoFx_InsertKeyframe(NANOTIME time, void* effect, tENVELOPESET* set, BOOL addPoint, BOOL notify,
                               BOOL redraw, BOOL findOnly);
void    VideoFx_DeleteKeyframe(NANOTIME time, void* effect, tENVELOPESET* set, BOOL removeLane, BOOL notify,
                               BOOL redraw);
void    VideoFx_KeyframeChanged(LONG index, void* effect, tENVELOPESET* set, BOOL notify, BOOL redraw);
LONG    VideoFx_GetKeyframeCount(void* effect);
void    VideoFx_SetKeyframeTime(void* effect, LONG index, NANOTIME time);
/* Frame number frame at a rate of the project's video track track, placed
 * in a bitmap of the given format as the preview places it (a render to a
 * file); E_NOTIMPL while there is no video subsystem. */
HRESULT VideoRender_StreamFrame(struct YQPROJECT* doc, LONG track, LONGLONG frame, double rate,
                                const BITMAPINFOHEADER* format, void* bits);
/* The body of a video event in the Tracks window: its thumbnail strip in
 * the visible rectangle (startX and endX the event's own ends), or the box
 * of a transition; the thumbnails come from the event's frame cache, and
 * notify is repainted when new ones arrive; the thumbnail under the cursor
 * (a project time, negative none) shows the cursor's frame.  Without the
 * video subsystem a plain bar. */
void    VideoThumb_DrawEvent(HDC dc, const RECT* clip, YQTRACKEVENT* event, const RECT* visible, LONG startX,
                             LONG endX, double timePerPixel, HWND notify, NANOTIME cursorTime);
/* The video side's fade ramps (talun/faderamps.h) for an effect's keyframe
 * segments: columns [256 x start, 256 x end) of the shape's ramp stretched
 * over dest (the rising set with a null selector, the falling one with
 * another), and the round keyframe handle.  Without the video subsystem
 * nothing is drawn. */
void    VideoRamp_Draw(HDC dc, const RECT* dest, double start, double end, int shape, const void* selector);
void    VideoRamp_DrawHandle(HDC dc, int x, int y, int width, int height, BOOL dark);
/* Opens the pan/crop window for a video event (kind 1) or the video track
 * (kind 2), or re-targets the open one: 1 when shown; 0 without the video
 * subsystem or for an owner without pictures. */
int     VideoMotion_OpenWindowFor(LONG kind, void* owner);
/* The Tracks window's video ruler lane (pane 5 of its track view): the
 * ruler track's event with its thumbnails, selected and trimmed with the
 * mouse; null without the video subsystem (the pane stays empty). */
const struct tTVPANECLASS* VideoRuler_PaneClass(void);
/* Binds the video ruler lane of another view (the Trimmer's pane 5) to a
 * track whose first event it shows instead of the project's Video Ruler
 * (null: none, the lane is empty); the bound lane only shows.  Nothing
 * without the video subsystem. */
void    VideoRuler_SetTrack(HTRACKVIEW view, struct tTVPANE* pane, YQTRACK* track);
/* Opens the video effect-chain window on an event's chain (kind 1, object
 * the event, key its chain's key), a video track's effects (kind 2) or its
 * compositing (kind 3, object the track): 1 when shown; 0 without the video
 * subsystem. */
int     VideoFx_OpenChainWindowFor(LONG kind, void* object, LONG key);
/* Hands the entries of the program's palette (Frame_GetPalette) to the
 * preview's connected player; nothing without one or without the video
 * subsystem. */
void    VideoPreview_SetPalette(void);
/* The preview's own palette: none (null), the program's palette is used. */
HPALETTE VideoPreview_GetPalette(void);
/* Takes all of a video event's effects away with their keyframe lanes (the
 * effect-chain window showing them lets go first) as one undoable action:
 * S_OK, or S_FALSE when the event has none (no action; always so without
 * the video subsystem, where no event holds effects). */
HRESULT VideoFx_DeleteEventEffects(YQTRACKEVENT* event);
/* Appends an item per effect of a video effect chain to a menu, its
 * command the first id plus the effect's cookie (ids past the last are
 * left out, effects without automation greyed); nothing without the video
 * subsystem. */
void    VideoFx_AppendEffectsToMenuFor(HMENU menu, HYQLIST chain, UINT firstId, UINT lastId);

/* ===================================================================
 * Playback: what the document announces to the play engine above it (a
 * stream closing, a track going, a take an undo step releases or adopts,
 * the input format of the tracks that record) and the transport wrapper's
 * stop, suspend and resume.  The document calls these; the
 * playback library registers its table when the program (or a test
 * program) starts (Playback_RegisterOwnServices) and its
 * own code calls its functions by their names.  Without the table
 * there is no playback: nothing plays or records, no disk reader runs,
 * so nothing is stopped or cancelled and there is no take.
 * =================================================================== */
typedef struct PLAYBACKSERVICES {
    HRESULT (*TransportStopAll)(BOOL fRefreshArmed);
    HRESULT (*TransportSuspendAll)(void);
    HRESULT (*TransportResumeAll)(BOOL fAbandon);
    void (*DiskReaderCancelAll)(void);
    void (*DiskReaderCancelFor)(YQMEDIASTREAM* stream);
    void (*RecordTrackReleaseEvents)(YQTRACK* track);
    NANOTIME (*RecordTrackAdoptRecordingEvent)(YQTRACK* track, YQTRACKEVENT* event);
    void (*RecordTrackFreeState)(YQTRACK* track);
    HRESULT (*EngineSetInputFormats)(struct YQPROJECT* project, WAVEFORMATEX* format);
} PLAYBACKSERVICES;
/* Both in the playback library: registers a table (null: no playback) and
 * returns the one it replaces; registers playback's own table and gives the
 * engine connection the play engine's callbacks (Engine_SetCallbacks). */
const PLAYBACKSERVICES* Playback_RegisterServices(const PLAYBACKSERVICES* table);
void    Playback_RegisterOwnServices(void);

/* The entry points the document calls: each is the playback function of
 * the name after "Playback_" (Playback_DiskReaderCancelFor is
 * DiskReader_CancelFor, and so on; talun/engine.h, talun/diskreader.h and
 * talun/recording.h say what they do).  Without playback: */
HRESULT Playback_TransportCtlStopAll(BOOL fRefreshArmed);    /* S_FALSE: nothing ran */
HRESULT Playback_TransportCtlSuspendAll(void);               /* S_FALSE */
HRESULT Playback_TransportCtlResumeAll(BOOL fAbandon);       /* S_FALSE */
void    Playback_DiskReaderCancelAll(void);
void    Playback_DiskReaderCancelFor(YQMEDIASTREAM* stream);
/* Recording: nothing records, so there is no take to release, adopt (-1)
 * or free. */
void    Playback_RecordTrackReleaseEvents(YQTRACK* track);
NANOTIME Playback_RecordTrackAdoptRecordingEvent(YQTRACK* track, YQTRACKEVENT* event);
void    Playback_RecordTrackFreeState(YQTRACK* track);
/* The project's audio format at the input ports of the tracks that
 * record: E_UNEXPECTED without playback. */
HRESULT Playback_EngineSetInputFormats(struct YQPROJECT* project, WAVEFORMATEX* format);

/* ===================================================================
 * The plug-in chooser, as the libraries below the views reach it: the
 * mixer library registers its table at start-up.  Without it a stored
 * package cannot be deleted from the chooser's tree (E_NOTIMPL).
 * =================================================================== */
typedef struct PLUGINCHOOSERSERVICES {
    HRESULT (*DeletePackage)(const void* packageRecord);
} PLUGINCHOOSERSERVICES;
const PLUGINCHOOSERSERVICES* PlugInChooser_RegisterServices(const PLUGINCHOOSERSERVICES* table);
/* Deletes a dragged package (its kind-9 drag record) and its tree nodes. */
HRESULT PlugInChooser_DeletePackage(const void* packageRecord);

/* The tracks' sends to the assignable effects, as the Tracks window keeps
 * them: the timeline registers its table with the window.  Without it
 * nothing changes. */
typedef struct FXSENDSERVICES {
    void (*RemoveFxSend)(LONG index, LONG count);
} FXSENDSERVICES;
const FXSENDSERVICES* FxSends_RegisterServices(const FXSENDSERVICES* table);
/* Every track's send to assignable effect `index` of `count` goes, and the
 * later ones move down by one (under the current undo action). */
void Tracks_RemoveFxSend(LONG index, LONG count);

#endif
