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
 * Each table is written once, as a list of its services: a row gives a
 * service's member, its entry point, its signature and what it answers
 * without a window, and the struct, the entry points and those answers are
 * made from the rows ("How a table is written" below).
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
#define TALUN_STATUSBAR_SERVICES(S)                                                                                    \
    S(ShowProgress, StatusBar_ShowProgress, void, (BOOL on, LPCSTR text), (on, text), {})                              \
    S(SetProgress, StatusBar_SetProgress, void, (int percent, int done, int total), (percent, done, total), {})        \
    /* FALSE without a status bar. */                                                                                  \
    S(IsProgressShown, StatusBar_IsProgressShown, BOOL, (void), (), { return FALSE; })                                 \
    /* Recomputes the status bar's record-time read-out and shows it. */                                               \
    S(UpdateResourceInfo, StatusBar_UpdateResourceInfo, void, (void), (), {})

#define TALUN_TIMEDISPLAY_SERVICES(S)                                                                                  \
    S(Update, TimeDisplay_Update, void, (void), (), {})                                                                \
    /* The display while it has no window of its own: drawn in the box at                                              \
     * the top of the Tracks window's headers, its menu there, and torn off                                            \
     * into a floating window at a screen rectangle.  FALSE without a time                                             \
     * display, or while it has a window of its own. */                                                                \
    S(IsInCorner, TimeDisplay_IsInCorner, BOOL, (void), (), { return FALSE; })                                         \
    S(PaintInCorner, TimeDisplay_PaintInCorner, void, (HDC dc, const RECT* box), (dc, box), {})                        \
    S(ShowCornerMenu, TimeDisplay_ShowCornerMenu, void, (int x, int y), (x, y), {})                                    \
    S(TearOff, TimeDisplay_TearOff, void, (const RECT* screen), (screen), {})

#define TALUN_SPLASH_SERVICES(S)                                                                                       \
    S(Close, Splash_Close, void, (void), (), {})

/* Without an overlay the frame stays as it is while jobs run. */
#define TALUN_BUSYOVERLAY_SERVICES(S)                                                                                  \
    S(Show, MainFrame_ShowBusyOverlay, void, (void), (), {})                                                           \
    S(Hide, MainFrame_HideBusyOverlay, void, (void), (), {})

typedef struct STATUSBARSERVICES {
    TALUN_STATUSBAR_SERVICES(TALUN_SERVICE_MEMBER)
} STATUSBARSERVICES;
typedef struct TIMEDISPLAYSERVICES {
    TALUN_TIMEDISPLAY_SERVICES(TALUN_SERVICE_MEMBER)
} TIMEDISPLAYSERVICES;
typedef struct SPLASHSERVICES {
    TALUN_SPLASH_SERVICES(TALUN_SERVICE_MEMBER)
} SPLASHSERVICES;
typedef struct BUSYOVERLAYSERVICES {
    TALUN_BUSYOVERLAY_SERVICES(TALUN_SERVICE_MEMBER)
} BUSYOVERLAYSERVICES;

const STATUSBARSERVICES*   StatusBar_RegisterServices(const STATUSBARSERVICES* table);
const TIMEDISPLAYSERVICES* TimeDisplay_RegisterServices(const TIMEDISPLAYSERVICES* table);
const SPLASHSERVICES*      Splash_RegisterServices(const SPLASHSERVICES* table);
const BUSYOVERLAYSERVICES* BusyOverlay_RegisterServices(const BUSYOVERLAYSERVICES* table);

TALUN_STATUSBAR_SERVICES(TALUN_SERVICE_DECLARATION)
TALUN_TIMEDISPLAY_SERVICES(TALUN_SERVICE_DECLARATION)
TALUN_SPLASH_SERVICES(TALUN_SERVICE_DECLARATION)
TALUN_BUSYOVERLAY_SERVICES(TALUN_SERVICE_DECLARATION)

/* ===================================================================
 * Track views (each control by its handle) and the Trimmer.
 * =================================================================== */
/* The track views' list has two kinds of rows: S, a service of the view
 * whose handle is the entry point's first argument, and W, a service of
 * the Tracks window's view (MainFrame_GetTracksView), whose entry point
 * has no handle:
 *     W(Member, EntryPoint, ReturnType, (member's parameters), (entry point's parameters), (arguments), { answer })
 * Without a registered table for the handle (no such view) the answer in
 * braces runs. */
#define TALUN_TRACKVIEW_SERVICES(S, W)                                                                                 \
    /* The play cursor. */                                                                                             \
    S(OnPlayStarted, TrackView_OnPlayStarted, void, (HTRACKVIEW view, NANOTIME position), (view, position), {})        \
    S(OnPlayStopped, TrackView_OnPlayStopped, void, (HTRACKVIEW view), (view), {})                                     \
    S(SetPlayPosition, TrackView_SetPlayPosition, void, (HTRACKVIEW view, NANOTIME position), (view, position), {})    \
    S(ClearPositionBox, TrackView_ClearPositionBox, void, (HTRACKVIEW view), (view), {})                               \
    S(RefreshVideoRuler, TrackView_RefreshVideoRuler, void, (HTRACKVIEW view, NANOTIME position), (view, position),    \
      {})                                                                                                              \
    /* The cursor; no view, no cursor: 0, the start of the project. */                                                 \
    S(GetCursor, TrackView_GetCursor, NANOTIME, (HTRACKVIEW view), (view), { return 0; })                              \
    /* The time selection (TRUE with its start and length); FALSE with both 0                                          \
     * when the view has no selection (or there is no view). */                                                        \
    S(GetSelection, TrackView_GetSelection, BOOL, (HTRACKVIEW view, NANOTIME* start, NANOTIME* length),                \
      (view, start, length), {                                                                                         \
          if (start)                                                                                                   \
              *start = 0;                                                                                              \
          if (length)                                                                                                  \
              *length = 0;                                                                                             \
          return FALSE;                                                                                                \
      })                                                                                                               \
    /* The Tracks window's view: holds the present picture while the document                                          \
     * changes, lets it paint again, relays it out, and the project length it                                          \
     * was last given (0 without one). */                                                                              \
    W(FreezeDisplay, TrackView_FreezeDisplay, void, (HTRACKVIEW view), (void), (view), {})                             \
    W(UnfreezeDisplay, TrackView_UnfreezeDisplay, void, (HTRACKVIEW view), (void), (view), {})                         \
    W(InvalidateAndRelayout, TrackView_InvalidateAndRelayout, void, (HTRACKVIEW view, int flags), (int flags),         \
      (view, flags), {})                                                                                               \
    W(GetShownProjectLength, TrackView_GetShownProjectLength, NANOTIME, (HTRACKVIEW view), (void), (view),             \
      { return 0; })                                                                                                   \
    /* Makes a time range the view's time selection; nothing without the view. */                                      \
    S(SelectTimeRange, TrackView_SelectTimeRange, void, (HTRACKVIEW view, NANOTIME start, NANOTIME length),            \
      (view, start, length), {})

#define TALUN_TRACKVIEW_MEMBER_W(member, entry, ret, memberParams, params, args, none) ret (*member) memberParams;
#define TALUN_TRACKVIEW_DECLARATION_W(member, entry, ret, memberParams, params, args, none) ret entry params;

typedef struct TRACKVIEWSERVICES {
    TALUN_TRACKVIEW_SERVICES(TALUN_SERVICE_MEMBER, TALUN_TRACKVIEW_MEMBER_W)
} TRACKVIEWSERVICES;

/* Registers the table of one track-view control (null: the control is
 * gone); returns the one it replaces.  E_OUTOFMEMORY when every one of the
 * slots is taken (a handful of controls exist at once). */
HRESULT TrackView_RegisterServices(HTRACKVIEW view, const TRACKVIEWSERVICES* table,
                                   const TRACKVIEWSERVICES** previous);

TALUN_TRACKVIEW_SERVICES(TALUN_SERVICE_DECLARATION, TALUN_TRACKVIEW_DECLARATION_W)

#define TALUN_TRIMMER_SERVICES(S)                                                                                      \
    /* With no media, detaches the Trimmer from the document's media. */                                               \
    S(ShowMediaFile, Trimmer_ShowMediaFile, void, (struct YQPROJECT* doc, void* media), (doc, media), {})              \
    /* Whether a media file may enter the Trimmer's history list (FALSE: no                                            \
     * Trimmer). */                                                                                                    \
    S(HistoryIsEligible, TrimmerHistory_IsEligible, BOOL, (YQMEDIA* media), (media), { return FALSE; })                \
    /* Adds a media path to the history list (the five words are 0); S_FALSE                                           \
     * when there is no list for it to join. */                                                                        \
    S(HistoryAdd, TrimmerHistory_Add, HRESULT,                                                                         \
      (struct YQPROJECT* doc, LPCSTR path, DWORD a, DWORD b, DWORD c, DWORD d, DWORD e), (doc, path, a, b, c, d, e),   \
      { return S_FALSE; })

typedef struct TRIMMERSERVICES {
    TALUN_TRIMMER_SERVICES(TALUN_SERVICE_MEMBER)
} TRIMMERSERVICES;
const TRIMMERSERVICES* Trimmer_RegisterServices(const TRIMMERSERVICES* table);

TALUN_TRIMMER_SERVICES(TALUN_SERVICE_DECLARATION)

/* ===================================================================
 * The Tracks window (timeline editing).
 * =================================================================== */
#define TALUN_TIMELINE_SERVICES(S)                                                                                     \
    /* Frees the program's own clipboard items (they may point into a                                                  \
     * document). */                                                                                                   \
    S(FreeClipboardItems, Timeline_FreeClipboardItems, void, (HTRACKSWINDOW tracksWindow), (tracksWindow), {})         \
    /* Refreshes the headers of the record-armed tracks of the view. */                                                \
    S(RefreshRecordArmed, TrackHeader_RefreshRecordArmed, void, (HTRACKVIEW view), (view), {})                         \
    /* Feeds the armed tracks' input meters of the view from the mixer. */                                             \
    S(UpdateInputMeters, TrackHeader_UpdateInputMeters, void, (HTRACKVIEW view, struct IYQMixer* mixer),               \
      (view, mixer), {})                                                                                               \
    /* The event selection of the Tracks window changed (events came or                                                \
     * went). */                                                                                                       \
    S(OnEventSelectionChanged, Timeline_OnEventSelectionChanged, void, (void), (), {})                                 \
    /* Rebuilds the snap points from the markers, regions and commands. */                                             \
    S(RebuildSnapPoints, Timeline_RebuildSnapPoints, void, (void), (), {})                                             \
    /* Sets the track headers' faders from their tracks' audio settings. */                                            \
    S(SyncFaders, TrackHeader_SyncFaders, void, (void), (), {})                                                        \
    /* A click's time snapped to the markers or the grid, and a selection                                              \
     * edge's time snapped as the snap settings say; without the Tracks window                                         \
     * (no markers, no grid) the time as it is. */                                                                     \
    S(SnapTimeToMarkersOrGrid, Timeline_SnapTimeToMarkersOrGrid, NANOTIME, (HTRACKVIEW view, NANOTIME time),           \
      (view, time), { return time; })                                                                                  \
    S(SnapSelectionTime, Timeline_SnapSelectionTime, NANOTIME, (HTRACKVIEW view, NANOTIME time), (view, time),         \
      { return time; })                                                                                                \
    /* The nearest marker or region time at or before (direction < 0) or at                                            \
     * or after (direction > 0) a time; FALSE when there is none. */                                                   \
    S(FindNearestMarkerTime, Marker_FindNearestTime, BOOL,                                                             \
      (HTRACKVIEW view, NANOTIME time, int direction, NANOTIME* found), (view, time, direction, found),                \
      { return FALSE; })                                                                                               \
    /* The row at a content offset: moves *offset back to the row's top and                                            \
     * gives its height; without rows the offset stays, the height is 0 and                                            \
     * the row 0. */                                                                                                   \
    S(TrackAtY, Timeline_TrackAtY, LONG, (HTRACKVIEW view, LONG* offset, LONG* rowHeight),                             \
      (view, offset, rowHeight), {                                                                                     \
          if (rowHeight)                                                                                               \
              *rowHeight = 0;                                                                                          \
          return 0;                                                                                                    \
      })                                                                                                               \
    /* The height of all the view's rows; -1 without the Tracks window (the                                            \
     * view keeps the height it was given). */                                                                         \
    S(ComputeContentHeight, Timeline_ComputeContentHeight, LONG, (HTRACKVIEW view), (view), { return -1; })            \
    /* A row's top and height in content units (row -1: the last row); FALSE                                           \
     * when there is no such row. */                                                                                   \
    S(GetTrackExtent, Timeline_GetTrackExtent, BOOL, (HTRACKVIEW view, LONG row, LONG* top, LONG* height),             \
      (view, row, top, height), { return FALSE; })                                                                     \
    /* Draws the loop region and the markers' lines into a strip of the view                                           \
     * (a ruler); nothing without the Tracks window. */                                                                \
    S(DrawMarkerLines, Marker_DrawLines, void, (HTRACKVIEW view, HDC dc, const RECT* rect), (view, dc, rect), {})      \
    /* Whether every track header is minimised (TRUE without headers), and                                             \
     * minimising or restoring them all. */                                                                            \
    S(HeadersAllMinimized, TrackHeader_AllMinimized, BOOL, (HTRACKVIEW view), (view), { return TRUE; })                \
    S(ToggleMinimizeAllHeaders, TrackHeader_ToggleMinimizeAll, void, (HTRACKVIEW view), (view), {})                    \
    /* The time snapped to event edges, the cursor, markers or the grid when                                           \
     * snapping is on; without the Tracks window the time unchanged. */                                                \
    S(SnapTime, Timeline_SnapTime, NANOTIME, (HTRACKVIEW view, NANOTIME time), (view, time), { return time; })         \
    /* "Snap offset" and the time as a status text: its length; without the                                            \
     * Tracks window 0 and an empty text. */                                                                           \
    S(FormatSnapOffsetText, Timeline_FormatSnapOffsetText, int, (LPSTR buffer, int size, NANOTIME offset),             \
      (buffer, size, offset), {                                                                                        \
          if (buffer && size > 0)                                                                                      \
              buffer[0] = '\0';                                                                                        \
          return 0;                                                                                                    \
      })                                                                                                               \
    /* The other event of the crossfade segment the event is in, or null                                               \
     * (also without the Tracks window). */                                                                            \
    S(GetEventMediaInfo, Timeline_GetEventMediaInfo, YQTRACKEVENT*, (HTRACKVIEW view, YQTRACKEVENT* event),            \
      (view, event), { return nullptr; })                                                                              \
    /* The marker bars as another view (the Trimmer) shows them.  The markers                                          \
     * bar's pane class (pane 4 of a view that shows markers and regions with                                          \
     * its loop band), or null without the Tracks window: such a view then                                             \
     * has no markers bar. */                                                                                          \
    S(GetMarkersBarClass, MarkerBar_GetMarkersClass, const struct tTVPANECLASS*, (void), (), { return nullptr; })      \
    /* Gives a view's markers bar a list of markers and regions that its                                               \
     * owner keeps (borrowed: the bar edits it in place and never frees it);                                           \
     * FALSE without the Tracks window. */                                                                             \
    S(SetViewMarkerList, MarkerBar_SetViewList, BOOL, (HTRACKVIEW view, HYQLIST list), (view, list),                   \
      { return FALSE; })                                                                                               \
    /* A marker command (Marker, Region, go to a numbered marker, ...) on a                                            \
     * view's markers bar at its cursor or selection: FALSE when it did not                                            \
     * run (no Tracks window, or the view has no markers bar). */                                                      \
    S(MarkerCommand, MarkerBar_RunCommand, BOOL, (HTRACKVIEW view, UINT command), (view, command), { return FALSE; })  \
    /* The Trimmer's Copy: puts an audio take and a video take (either may be                                          \
     * null) on the clipboard as clip items of the Tracks window, which a                                              \
     * paste there places as events: S_OK, 1 when both are null, E_FAIL                                                \
     * without the Tracks window (nothing is put on the clipboard). */                                                 \
    S(PutClipboard, Timeline_PutClipboard, HRESULT, (const YQREGION* audioTake, const YQREGION* videoTake),            \
      (audioTake, videoTake), { return audioTake || videoTake ? E_FAIL : 1; })                                         \
    /* The list of the events selected in the Tracks window (the window's                                              \
     * own: not to be kept or changed); null without the Tracks window. */                                             \
    S(SelectedEvents, Timeline_GetSelectedEventList, HYQLIST, (void), (), { return nullptr; })

typedef struct TIMELINESERVICES {
    TALUN_TIMELINE_SERVICES(TALUN_SERVICE_MEMBER)
} TIMELINESERVICES;
const TIMELINESERVICES* Timeline_RegisterServices(const TIMELINESERVICES* table);

TALUN_TIMELINE_SERVICES(TALUN_SERVICE_DECLARATION)

/* ===================================================================
 * The mixer window and the effect chain windows.
 * =================================================================== */
#define TALUN_MIXERWINDOW_SERVICES(S)                                                                                  \
    /* Feeds the strips' meters while the mixer window is shown. */                                                    \
    S(UpdateMeters, MixerWindow_UpdateMeters, void, (NANOTIME playPosition, NANOTIME previewPosition),                 \
      (playPosition, previewPosition), {})                                                                             \
    /* Closes the effect window of the assignable effect chain (-1: of all of                                          \
     * them). */                                                                                                       \
    S(CloseAssignable, FxChainWindow_CloseAssignable, void, (LONG index), (index), {})                                 \
    /* Records the open effect window's pending effect change as an undoable                                           \
     * action; with no effect window open there is no pending change to                                                \
     * record: the pending refreshes are applied now. */                                                               \
    S(RecordUndo, FxChainWindow_RecordUndo, void, (void), (), { MainFrame_FlushPendingRefresh(); })                    \
    /* The open effect window takes its chain's state as the one later                                                 \
     * changes are recorded against (after a change made elsewhere); nothing                                           \
     * without one. */                                                                                                 \
    S(RefreshSnapshot, FxChainWindow_RefreshSnapshot, void, (void), (), {})

typedef struct MIXERWINDOWSERVICES {
    TALUN_MIXERWINDOW_SERVICES(TALUN_SERVICE_MEMBER)
} MIXERWINDOWSERVICES;
const MIXERWINDOWSERVICES* MixerWindow_RegisterServices(const MIXERWINDOWSERVICES* table);

TALUN_MIXERWINDOW_SERVICES(TALUN_SERVICE_DECLARATION)

/* ===================================================================
 * The frame's pane framework (talun/docpane.h) as the views reach it:
 * the shell registers its table at start-up.  Without it no pane opens
 * (null), nothing is found, placements are neither saved nor read (1),
 * and a popup loop cannot run (-1).
 * =================================================================== */
struct tDOCPANE;
struct tDOCPANECLASS;
/* The pane calls of talun/docpane.h by their names after "Panes_"
 * (Panes_CreateFloating is DocPane_CreateFloating, Panes_RunPopup
 * ModalLoop_RunPopup). */
#define TALUN_PANE_SERVICES(S)                                                                                         \
    S(CreateFloating, Panes_CreateFloating, struct tDOCPANE*,                                                          \
      (const struct tDOCPANECLASS* cls, LONG id, LPCSTR title, const WINDOWPLACEMENT* placement, LONG extra,           \
       BOOL toolWindow, LPARAM createParam),                                                                           \
      (cls, id, title, placement, extra, toolWindow, createParam), { return nullptr; })                                \
    /* The open pane of an id, or null. */                                                                             \
    S(Find, Panes_Find, struct tDOCPANE*, (LONG id), (id), { return nullptr; })                                        \
    S(SavePlacement, Panes_SavePlacement, HRESULT, (struct tDOCPANE* pane, LONG setting), (pane, setting),             \
      { return E_UNEXPECTED; })                                                                                        \
    S(LoadPlacement, Panes_LoadPlacement, LONG, (struct tDOCPANE* pane, LONG setting, WINDOWPLACEMENT* placement),     \
      (pane, setting, placement), { return 1; })                                                                       \
    S(SetDockState, Panes_SetDockState, LONG, (struct tDOCPANE* pane, DWORD toggles, DWORD position, BOOL drag),       \
      (pane, toggles, position, drag), { return 0; })                                                                  \
    S(ResizeFloatingToClient, Panes_ResizeFloatingToClient, void, (struct tDOCPANE* pane, LONG width, LONG height),    \
      (pane, width, height), {})                                                                                       \
    S(RunPopup, Panes_RunPopup, int,                                                                                   \
      (HWND popup, BOOL closeOnOutside, BOOL privateProtocol, const RECT* safeRect, BOOL* clickedInSafeRect,           \
       HWND focusAfter),                                                                                               \
      (popup, closeOnOutside, privateProtocol, safeRect, clickedInSafeRect, focusAfter), { return -1; })               \
    /* A docked pane becomes the visible tab of its docker slot, a floating                                            \
     * one the top window; nothing without the shell. */                                                               \
    S(BringToFront, Panes_BringToFront, void, (struct tDOCPANE* pane), (pane), {})                                     \
    /* The popup the frame's popup loop runs (Panes_RunPopup), or null                                                 \
     * (always without the shell). */                                                                                  \
    S(GetPopup, Panes_GetPopup, HWND, (void), (), { return nullptr; })                                                 \
    /* DocPane_CreateDialogPane: the pane runs modally as a dialog owned by                                            \
     * the owner; the dialog's result, -1 when it could not run (always                                                \
     * without the shell). */                                                                                          \
    S(RunDialog, Panes_RunDialog, INT_PTR,                                                                             \
      (HWND owner, DWORD dock, LPARAM ownerData, const struct tDOCPANECLASS* cls, LPCSTR title,                        \
       const WINDOWPLACEMENT* placement, LONG id, LPARAM reserved, LONG extra, LPARAM createParam),                    \
      (owner, dock, ownerData, cls, title, placement, id, reserved, extra, createParam), { return -1; })

typedef struct PANESERVICES {
    TALUN_PANE_SERVICES(TALUN_SERVICE_MEMBER)
} PANESERVICES;
const PANESERVICES* Panes_RegisterServices(const PANESERVICES* table);

TALUN_PANE_SERVICES(TALUN_SERVICE_DECLARATION)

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
#define TALUN_DOCK_SERVICES(S)                                                                                         \
    /* The main frame's record (MainFrame_GetRecord), or null. */                                                      \
    S(GetFrame, Dock_GetFrame, struct tMAINFRAME*, (void), (), { return nullptr; })                                    \
    /* The docker's calls (Docker_ActivatePane, Docker_UpdatePane,                                                     \
     * Docker_RemovePane, Docker_Layout, Docker_DockRectForPoint) and the                                              \
     * frame's band layout (MainFrame_LayoutBand) by their names after                                                 \
     * "Docker_" or "MainFrame_"; the dock rectangle is Dock_RectForPoint. */                                          \
    S(ActivatePane, Dock_ActivatePane, void, (struct tDOCPANE* docker, LONG id), (docker, id), {})                     \
    S(UpdatePane, Dock_UpdatePane, void, (struct tDOCPANE* docker, struct tDOCPANE* pane, WINDOWPLACEMENT* placement), \
      (docker, pane, placement), {})                                                                                   \
    S(RemovePane, Dock_RemovePane, void, (struct tDOCPANE* docker, struct tDOCPANE* pane), (docker, pane), {})         \
    S(Layout, Dock_Layout, void, (struct tDOCPANE* docker, struct tDOCPANE* pane, WINDOWPLACEMENT* placement),         \
      (docker, pane, placement), {})                                                                                   \
    S(RectForPoint, Dock_RectForPoint, void,                                                                           \
      (struct tDOCPANE* docker, struct tDOCPANE* pane, RECT* rect, DWORD* position, BOOL fresh),                       \
      (docker, pane, rect, position, fresh), {})                                                                       \
    S(LayoutBand, Dock_LayoutBand, void, (struct tMAINFRAME* frame, struct tDOCPANE* pane, RECT* proposed),            \
      (frame, pane, proposed), {})                                                                                     \
    /* The window that shows a hot item (App_GetHoverWindow), null without                                             \
     * the shell; setting it does nothing without the shell. */                                                        \
    S(GetHoverWindow, Dock_GetHoverWindow, HWND, (void), (), { return nullptr; })                                      \
    S(SetHoverWindow, Dock_SetHoverWindow, void, (HWND window), (window), {})

typedef struct DOCKSERVICES {
    TALUN_DOCK_SERVICES(TALUN_SERVICE_MEMBER)
} DOCKSERVICES;
const DOCKSERVICES* Dock_RegisterServices(const DOCKSERVICES* table);

TALUN_DOCK_SERVICES(TALUN_SERVICE_DECLARATION)

/* ===================================================================
 * Video preview and motion editing.
 * =================================================================== */
#define TALUN_VIDEO_SERVICES(S)                                                                                        \
    /* Opens the video stream of a video event's media; negative on failure                                            \
     * (refused with a detail line while there is no video subsystem). */                                              \
    S(EventOpenStream, VideoEvent_OpenStream, HRESULT, (YQTRACKEVENT* event), (event),                                 \
      { return noOpenStream(event); })                                                                                 \
    /* Closes a video event's open video stream and clears the handle. */                                              \
    S(EventCloseStream, VideoEvent_CloseStream, void, (YQTRACKEVENT* event), (event), {                                \
        if (event)                                                                                                     \
            event->hVideoStream = nullptr;                                                                             \
    })                                                                                                                 \
    /* Lists the engine's video output and input devices; frees the lists. */                                          \
    S(DevicesEnumerate, VideoDevices_Enumerate, HRESULT, (void), (), { return S_OK; })                                 \
    S(DevicesFree, VideoDevices_Free, void, (void), (), {})                                                            \
    /* The number of video output (0) or input (1) devices. */                                                         \
    S(DevicesGetCount, VideoDevices_GetCount, LONG, (int kind), (kind), { return 0; })                                 \
    /* Attaches the video preview window to the project. */                                                            \
    S(PreviewAttachProject, VideoPreview_AttachProject, void, (struct YQPROJECT* project), (project), {})              \
    /* Redraws an area of the preview. */                                                                              \
    S(PreviewInvalidate, VideoPreview_Invalidate, void, (int area, DWORD flags), (area, flags), {})                    \
    /* The preview's frame rate (returned), pixel type, extension and preview                                          \
     * size; 0 with nothing set when there is no preview. */                                                           \
    S(PreviewGetFrameFormat, VideoPreview_GetFrameFormat, double,                                                      \
      (struct YQPROJECT* doc, LONG index, LONG* ept, YQVIDEOEXTENSION* vex, SIZE* size, DWORD flags),                  \
      (doc, index, ept, vex, size, flags), { return 0.0; })                                                            \
    /* A track's or event's pan/crop block (tag 66) with its keyframes,                                                \
     * written to and read from a stream; YQ_E_READ (0x8004E008) on a short                                            \
     * read.  Without the video subsystem an empty block is written and read                                           \
     * back as one, and a block with keyframes is refused, never dropped. */                                           \
    S(MotionWrite, VideoMotion_Write, HRESULT, (YQPANCROP* block, struct IStream* stream, BOOL fDeep),                 \
      (block, stream, fDeep), { return noMotionWrite(block, stream); })                                                \
    S(MotionRead, VideoMotion_Read, HRESULT, (struct IStream* stream, BOOL fDeep, YQPANCROP* block, void* owner),      \
      (stream, fDeep, block, owner), { return noMotionRead(stream, block); })                                          \
    /* Nothing fills a record without the video subsystem, so an empty one is                                          \
     * all a document holds. */                                                                                        \
    S(MotionHasKeyframes, VideoMotion_HasKeyframes, BOOL, (const YQPANCROP* block), (block),                           \
      { return block && !isEmptyMotion(block); })                                                                      \
    /* Frees an event's or a track's pan/crop record and its keyframe lists. */                                        \
    S(MotionFreeData, VideoMotion_FreeData, void, (YQPANCROP* block, DWORD flags), (block, flags), {                   \
        if (block)                                                                                                     \
            memset(block, 0, sizeof(*block));                                                                          \
    })                                                                                                                 \
    /* Destroys a list of video effect records (without the video subsystem                                            \
     * no list ever receives an effect: the list alone is freed). */                                                   \
    S(FxDestroyList, VideoFx_DestroyList, void, (HYQLIST list), (list), {                                              \
        if (list)                                                                                                      \
            YqList_Destroy(list);                                                                                      \
    })                                                                                                                 \
    /* One video effect record of a list written to a stream, and one read                                             \
     * from a stream and appended to the list (created when null); refused                                             \
     * without the video subsystem. */                                                                                 \
    S(FxPersist, VideoFx_Persist, HRESULT, (void* effect, struct IStream* stream, BOOL fDeep),                         \
      (effect, stream, fDeep), { return refuse(kIdsVideoEffects); })                                                   \
    S(FxCreate, VideoFx_Create, HRESULT, (struct IStream* stream, BOOL fDeep, HYQLIST* list), (stream, fDeep, list),   \
      { return refuse(kIdsVideoEffects); })                                                                            \
    /* Rebuilds the keyframe lane of a loaded video effect in the owner's                                              \
     * envelope set: lane kind 1 an event's effect, 2 a track's first list, 3                                          \
     * its second list. */                                                                                             \
    S(FxRestoreKeyframeLane, VideoFx_RestoreKeyframeLane, HRESULT,                                                     \
      (tENVELOPESET* set, void* effect, void* owner, int laneKind, NANOTIME laneLength),                               \
      (set, effect, owner, laneKind, laneLength), { return refuse(kIdsVideoEffects); })                                \
    /* The keyframes of a video effect, which its effect-parameter envelope                                            \
     * mirrors point for point.  Insert (or with findOnly only find) the                                               \
     * keyframe at a time: its index or a failure; addPoint also puts a point                                          \
     * into the effect's envelope of the set.  Delete the keyframe at a time                                           \
     * (never the first); removeLane removes the envelope when there is none.                                          \
     * Changed: one keyframe (index -1: all) copied into the envelope's                                                \
     * points.  notify posts the effect window's keyframe notice; redraw                                               \
     * repaints the lane.  Without the video subsystem no effect exists:                                               \
     * inserting is refused, the others do nothing and the count is 0. */                                              \
    S(FxInsertKeyframe, VideoFx_InsertKeyframe, LONG,                                                                  \
      (NANOTIME time, void* effect, tENVELOPESET* set, BOOL addPoint, BOOL notify, BOOL redraw, BOOL findOnly),        \
      (time, effect, set, addPoint, notify, redraw, findOnly), { return refuse(kIdsVideoEffects); })                   \
    S(FxDeleteKeyframe, VideoFx_DeleteKeyframe, void,                                                                  \
      (NANOTIME time, void* effect, tENVELOPESET* set, BOOL removeLane, BOOL notify, BOOL redraw),                     \
      (time, effect, set, removeLane, notify, redraw), {})                                                             \
    S(FxKeyframeChanged, VideoFx_KeyframeChanged, void,                                                                \
      (LONG index, void* effect, tENVELOPESET* set, BOOL notify, BOOL redraw), (index, effect, set, notify, redraw),   \
      {})                                                                                                              \
    S(FxGetKeyframeCount, VideoFx_GetKeyframeCount, LONG, (void* effect), (effect), { return 0; })                     \
    S(FxSetKeyframeTime, VideoFx_SetKeyframeTime, void, (void* effect, LONG index, NANOTIME time),                     \
      (effect, index, time), {})                                                                                       \
    /* Frame number frame at a rate of the project's video track track,                                                \
     * placed in a bitmap of the given format as the preview places it (a                                              \
     * render to a file); E_NOTIMPL while there is no video subsystem. */                                              \
    S(RenderStreamFrame, VideoRender_StreamFrame, HRESULT,                                                             \
      (struct YQPROJECT* doc, LONG track, LONGLONG frame, double rate, const BITMAPINFOHEADER* format, void* bits),    \
      (doc, track, frame, rate, format, bits), { return E_NOTIMPL; })                                                  \
    /* The body of a video event in the Tracks window: its thumbnail strip in                                          \
     * the visible rectangle (startX and endX the event's own ends), or the                                            \
     * box of a transition; the thumbnails come from the event's frame cache,                                          \
     * and notify is repainted when new ones arrive; the thumbnail under the                                           \
     * cursor (a project time, negative none) shows the cursor's frame.                                                \
     * Without the video subsystem a plain bar. */                                                                     \
    S(ThumbDrawEvent, VideoThumb_DrawEvent, void,                                                                      \
      (HDC dc, const RECT* clip, YQTRACKEVENT* event, const RECT* visible, LONG startX, LONG endX,                     \
       double timePerPixel, HWND notify, NANOTIME cursorTime),                                                         \
      (dc, clip, event, visible, startX, endX, timePerPixel, notify, cursorTime), { noThumbDraw(dc, visible); })       \
    /* The video side's fade ramps (talun/faderamps.h) for an effect's                                                 \
     * keyframe segments: columns [256 x start, 256 x end) of the shape's ramp                                         \
     * stretched over dest (the rising set with a null selector, the falling                                           \
     * one with another), and the round keyframe handle.  Without the video                                            \
     * subsystem nothing is drawn. */                                                                                  \
    S(RampDraw, VideoRamp_Draw, void,                                                                                  \
      (HDC dc, const RECT* dest, double start, double end, int shape, const void* selector),                           \
      (dc, dest, start, end, shape, selector), {})                                                                     \
    S(RampDrawHandle, VideoRamp_DrawHandle, void, (HDC dc, int x, int y, int width, int height, BOOL dark),            \
      (dc, x, y, width, height, dark), {})                                                                             \
    /* Opens the pan/crop window for a video event (kind 1) or the video                                               \
     * track (kind 2), or re-targets the open one: 1 when shown; 0 without the                                         \
     * video subsystem or for an owner without pictures. */                                                            \
    S(MotionOpenWindow, VideoMotion_OpenWindowFor, int, (LONG kind, void* owner), (kind, owner), { return 0; })        \
    /* The Tracks window's video ruler lane (pane 5 of its track view): the                                            \
     * ruler track's event with its thumbnails, selected and trimmed with the                                          \
     * mouse; null without the video subsystem (the pane stays empty). */                                              \
    S(RulerPaneClass, VideoRuler_PaneClass, const struct tTVPANECLASS*, (void), (), { return nullptr; })               \
    /* Opens the video effect-chain window on an event's chain (kind 1,                                                \
     * object the event, key its chain's key), a video track's effects (kind                                           \
     * 2) or its compositing (kind 3, object the track): 1 when shown; 0                                               \
     * without the video subsystem. */                                                                                 \
    S(FxOpenChainWindow, VideoFx_OpenChainWindowFor, int, (LONG kind, void* object, LONG key), (kind, object, key),    \
      { return 0; })                                                                                                   \
    /* Binds the video ruler lane of another view (the Trimmer's pane 5) to a                                          \
     * track whose first event it shows instead of the project's Video Ruler                                           \
     * (null: none, the lane is empty); the bound lane only shows.  Nothing                                            \
     * without the video subsystem. */                                                                                 \
    S(RulerSetTrack, VideoRuler_SetTrack, void, (HTRACKVIEW view, struct tTVPANE* pane, YQTRACK* track),               \
      (view, pane, track), {})                                                                                         \
    /* Hands the entries of the program's palette (Frame_GetPalette) to the                                            \
     * preview's connected player; nothing without one or without the video                                            \
     * subsystem. */                                                                                                   \
    S(PreviewSetPalette, VideoPreview_SetPalette, void, (void), (), {})                                                \
    /* The preview's own palette: none (null), the program's palette is                                                \
     * used. */                                                                                                        \
    S(PreviewGetPalette, VideoPreview_GetPalette, HPALETTE, (void), (), { return nullptr; })                           \
    /* Takes all of a video event's effects away with their keyframe lanes                                             \
     * (the effect-chain window showing them lets go first) as one undoable                                            \
     * action: S_OK, or S_FALSE when the event has none (no action; always so                                          \
     * without the video subsystem, where no event holds effects). */                                                  \
    S(FxDeleteEventEffects, VideoFx_DeleteEventEffects, HRESULT, (YQTRACKEVENT* event), (event), { return S_FALSE; })  \
    /* Appends an item per effect of a video effect chain to a menu, its                                               \
     * command the first id plus the effect's cookie (ids past the last are                                            \
     * left out, effects without automation greyed); nothing without the                                               \
     * video subsystem. */                                                                                             \
    S(FxAppendEffectsToMenu, VideoFx_AppendEffectsToMenuFor, void,                                                     \
      (HMENU menu, HYQLIST chain, UINT firstId, UINT lastId), (menu, chain, firstId, lastId), {})                      \
    /* The project's video format follows the video ruler's event (its frame                                           \
     * size, pixel type and, unless overridden, its rate) and the preview                                              \
     * connects to it; null returns to the default format.  Nothing without                                            \
     * the video subsystem. */                                                                                         \
    S(PreviewAdoptEventFormat, VideoPreview_AdoptEventFormat, void, (struct YQPROJECT* project, YQTRACKEVENT* event),  \
      (project, event), {})                                                                                            \
    /* Video plug-ins of a chooser list (an HYQLIST of tYQVIDEOPLUGINENTRY                                             \
     * pointers) added to a video track's chains at a time, to one video                                               \
     * event's chain, or to the chain of every event selected in the Tracks                                            \
     * window (talun/videofx.h).  E_NOTIMPL, nothing added, without the video                                          \
     * subsystem (no chain takes a video plug-in). */                                                                  \
    S(FxAddTrackEffects, VideoFx_AddTrackEffectsFor, HRESULT,                                                          \
      (YQTRACK* track, HYQLIST items, NANOTIME time, BOOL lock), (track, items, time, lock), { return E_NOTIMPL; })    \
    S(FxAddEventEffects, VideoFx_AddEventEffectsFor, HRESULT,                                                          \
      (YQTRACKEVENT* event, HYQLIST items, NANOTIME time, BOOL lock), (event, items, time, lock),                      \
      { return E_NOTIMPL; })                                                                                           \
    S(FxAddEffectsToEventList, VideoFx_AddEffectsToEventListFor, HRESULT, (HYQLIST items, NANOTIME time, BOOL lock),   \
      (items, time, lock), { return E_NOTIMPL; })

typedef struct VIDEOSERVICES {
    TALUN_VIDEO_SERVICES(TALUN_SERVICE_MEMBER)
} VIDEOSERVICES;
const VIDEOSERVICES* Video_RegisterServices(const VIDEOSERVICES* table);

TALUN_VIDEO_SERVICES(TALUN_SERVICE_DECLARATION)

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
/* The entry points the document calls: each is the playback function of
 * the name after "Playback_" (Playback_DiskReaderCancelFor is
 * DiskReader_CancelFor, and so on; talun/engine.h, talun/diskreader.h and
 * talun/recording.h say what they do).  Without playback: */
#define TALUN_PLAYBACK_SERVICES(S)                                                                                     \
    /* S_FALSE: nothing ran. */                                                                                        \
    S(TransportStopAll, Playback_TransportCtlStopAll, HRESULT, (BOOL fRefreshArmed), (fRefreshArmed),                  \
      { return S_FALSE; })                                                                                             \
    S(TransportSuspendAll, Playback_TransportCtlSuspendAll, HRESULT, (void), (), { return S_FALSE; })                  \
    S(TransportResumeAll, Playback_TransportCtlResumeAll, HRESULT, (BOOL fAbandon), (fAbandon), { return S_FALSE; })   \
    S(DiskReaderCancelAll, Playback_DiskReaderCancelAll, void, (void), (), {})                                         \
    S(DiskReaderCancelFor, Playback_DiskReaderCancelFor, void, (YQMEDIASTREAM* stream), (stream), {})                  \
    /* Recording: nothing records, so there is no take to release, adopt (-1)                                          \
     * or free. */                                                                                                     \
    S(RecordTrackReleaseEvents, Playback_RecordTrackReleaseEvents, void, (YQTRACK* track), (track), {})                \
    S(RecordTrackAdoptRecordingEvent, Playback_RecordTrackAdoptRecordingEvent, NANOTIME,                               \
      (YQTRACK* track, YQTRACKEVENT* event), (track, event), { return -1; })                                           \
    S(RecordTrackFreeState, Playback_RecordTrackFreeState, void, (YQTRACK* track), (track), {})                        \
    /* The project's audio format at the input ports of the tracks that                                                \
     * record: E_UNEXPECTED without playback. */                                                                       \
    S(EngineSetInputFormats, Playback_EngineSetInputFormats, HRESULT,                                                  \
      (struct YQPROJECT* project, WAVEFORMATEX* format), (project, format), { return E_UNEXPECTED; })

typedef struct PLAYBACKSERVICES {
    TALUN_PLAYBACK_SERVICES(TALUN_SERVICE_MEMBER)
} PLAYBACKSERVICES;
/* Both in the playback library: registers a table (null: no playback) and
 * returns the one it replaces; registers playback's own table and gives the
 * engine connection the play engine's callbacks (Engine_SetCallbacks). */
const PLAYBACKSERVICES* Playback_RegisterServices(const PLAYBACKSERVICES* table);
void    Playback_RegisterOwnServices(void);

TALUN_PLAYBACK_SERVICES(TALUN_SERVICE_DECLARATION)

/* ===================================================================
 * The plug-in chooser, as the libraries below the views reach it: the
 * mixer library registers its table at start-up.  Without it a stored
 * package cannot be deleted from the chooser's tree (E_NOTIMPL).
 * =================================================================== */
#define TALUN_PLUGINCHOOSER_SERVICES(S)                                                                                \
    /* Deletes a dragged package (its kind-9 drag record) and its tree                                                 \
     * nodes. */                                                                                                       \
    S(DeletePackage, PlugInChooser_DeletePackage, HRESULT, (const void* packageRecord), (packageRecord),               \
      { return E_NOTIMPL; })

typedef struct PLUGINCHOOSERSERVICES {
    TALUN_PLUGINCHOOSER_SERVICES(TALUN_SERVICE_MEMBER)
} PLUGINCHOOSERSERVICES;
const PLUGINCHOOSERSERVICES* PlugInChooser_RegisterServices(const PLUGINCHOOSERSERVICES* table);

TALUN_PLUGINCHOOSER_SERVICES(TALUN_SERVICE_DECLARATION)

/* The tracks' sends to the assignable effects, as the Tracks window keeps
 * them: the timeline registers its table with the window.  Without it
 * nothing changes. */
#define TALUN_FXSEND_SERVICES(S)                                                                                       \
    /* Every track's send to assignable effect `index` of `count` goes, and                                            \
     * the later ones move down by one (under the current undo action). */                                             \
    S(RemoveFxSend, Tracks_RemoveFxSend, void, (LONG index, LONG count), (index, count), {})

typedef struct FXSENDSERVICES {
    TALUN_FXSEND_SERVICES(TALUN_SERVICE_MEMBER)
} FXSENDSERVICES;
const FXSENDSERVICES* FxSends_RegisterServices(const FXSENDSERVICES* table);

TALUN_FXSEND_SERVICES(TALUN_SERVICE_DECLARATION)

#endif
