/* talun/fxchain.h - the effect chain window: one shared window (pane 299)
 * that shows one chain of audio plug-ins at a time, a track's insert chain
 * or the effect graph of a bus or an assignable FX, as a row of tabs with
 * the current plug-in's own property pages and presets.  It opens as a
 * popup anchored at the button that opened it, or, kept visible, as a
 * floating window that stays and is re-bound to the next chain opened.
 *
 * Threads: UI thread only.  Nothing here takes a lock.
 */
#ifndef TALUN_FXCHAIN_H
#define TALUN_FXCHAIN_H

#include <windows.h>
#include "talun/records.h"

struct tDOCPANE;

/* Chain kinds. */
#define FXCHAIN_NONE        1
#define FXCHAIN_TRACK       2
#define FXCHAIN_ASSIGNABLE  3
#define FXCHAIN_BUS         4

/* Panes: the shared window, and the own pane of assignable FX i (base + i);
 * a pane's placement is kept in the binary setting pane id + 1800. */
#define FXCHAIN_PANE        299
#define FXCHAIN_FXPANEBASE  200
#define FXCHAIN_PLACEMENT_SETTING(paneId) ((paneId) + 1800)

/* Undo action codes of a track chain's edits. */
#define FXUNDO_TRACK_CHAIN   1100
#define FXUNDO_TRACK_CHANGE  1102
#define FXUNDO_TRACK_PRESET  1103
#define FXUNDO_TRACK_BYPASS  1104

/* Control ids of the window's view. */
#define FXID_PAGESITE       200
#define FXID_PAGETABS       201
#define FXID_TOOLBAR        203
#define FXID_PLUGINTABS     205
#define FXID_PRESETBOX      207
#define FXID_PRESETTOOLBAR  208
/* Commands. */
#define FXCMD_HELP          204
#define FXCMD_MUTE          400
#define FXCMD_SOLO          401
#define FXCMD_EDITCHAIN     403
#define FXCMD_SAVEPRESET    404
#define FXCMD_DELETEPRESET  405
#define FXCMD_PLUGINHELP    406
#define FXCMD_KEEPVISIBLE   407

/* Opens the shared window on a track's chain (label "Track $d"): in popup
 * mode the pane of a popup created or found (the caller runs the popup
 * loop), in keep-visible mode null after showing or re-binding the kept
 * window.  anchorX/anchorY: the popup's top-left corner (screen). */
struct tDOCPANE* FxChainWindow_Open(LONG anchorX, LONG anchorY, void* headerContext, YQTRACK* track,
                                    LONG paneBase, SIZE labelBox, HWND focus, const RECT* anchor,
                                    BOOL openChooser);
/* The same for the graph of a bus (engine node kind 1) or of an assignable
 * FX (kind 4) by index; label: the strip's name (at most 11 characters). */
struct tDOCPANE* FxChainWindow_OpenBus(LONG anchorX, LONG anchorY, HWND stripView, void* strip, LONG bus,
                                       LPCSTR label, SIZE labelBox, HWND focus, const RECT* anchor,
                                       BOOL openChooser);
struct tDOCPANE* FxChainWindow_OpenAssignableFx(LONG anchorX, LONG anchorY, HWND stripView, void* strip, LONG fx,
                                                LPCSTR label, SIZE labelBox, HWND focus, const RECT* anchor,
                                                BOOL openChooser);
/* Opens a track's chain anchored at a button (screen rectangle) and, for
 * a popup, runs the popup loop until it ends; a call while an earlier one
 * runs ends that popup instead.  The track header's FX button calls this. */
void FxChainWindow_ShowTrackChain(void* headerContext, YQTRACK* track, const RECT* anchor, BOOL openChooser);

/* The mixer strips' FX buttons: the same for a bus's or an assignable FX's
 * chain. */
void FxChainWindow_ShowBusChain(HWND stripView, void* strip, LONG bus, LPCSTR label, const RECT* anchor,
                                SIZE labelBox, BOOL openChooser);
void FxChainWindow_ShowAssignableFxChain(HWND stripView, void* strip, LONG fx, LPCSTR label, const RECT* anchor,
                                         SIZE labelBox, BOOL openChooser);

/* The shared window's pane, or null (also while it closes). */
struct tDOCPANE* FxChainWindow_GetPane(void);
/* Records the shown plug-in's pending page change as one undo action
 * (result 0 when one was recorded) and applies the pending refreshes. */
HRESULT FxChainWindow_RecordPendingChange(void);
/* The mixer's strips changed their mute, solo or silent states: the shared
 * window's Mute and Solo buttons and its "Chain is Muted" cover follow. */
void FxChainWindow_StripStatesChanged(void);
/* After the engine removed assignable effect `index` (-1: all of them):
 * its own window closes and the own windows of the later effects reopen
 * under their new numbers (a closed one's saved placement moves down); the
 * shared window closes while it shows that effect's chain, and a shared
 * window on a later effect follows its renumbering down by one. */
void FxChainWindow_CloseAssignableChain(LONG index);
/* The mixer changed (effects removed or renumbered, strips gone, chains
 * edited): the own windows of the assignable effects and the shared
 * window show their chains as they now are; a shared window whose chain
 * is gone closes when it is a popup and shows no chain when it is kept.
 * The Mixer window calls it when it closes. */
void FxChainWindow_OnMixerChanged(void);
/* The frame applies pending refresh bits: the mixer's, the track list's
 * and the chains' (0x100000, 0x200000, 0x4, 0x8) keep the windows in step,
 * and 0x200000 also their "Chain is Muted" covers. */
void FxChainWindow_OnNotify(DWORD bits);
/* Another project became current: the shared window shows no chain (a
 * popup closes, a kept window is bound to the current project). */
void FxChainWindow_SetProject(YQPROJECT* project);
/* ---- Assignable FX commands (the main menu and the Mixer window) ---- */
/* "Insert Assignable FX..." (command 40599): a new assignable FX whose
 * chain the plug-in chooser fills; the Mixer window comes up for it.  1
 * when one with plug-ins was made ("Add Assignable FX"), else 0 and the
 * node is gone again.  open: the new effect's chain window then opens
 * from its strip, at the plug-in the chooser ended on. */
LONG AssignableFx_InsertCommand(BOOL open);
/* "Remove Assignable FX..." (command 40598): the user picks effects from
 * a list; they go as one "Delete Assignable FX", the tracks' sends to them
 * with them and the later sends moving down.  The list's result (1 OK). */
LONG AssignableFx_RemoveCommand(HWND owner);
/* ":  " and the display names of the effect's plug-ins, ", " between them
 * ("(Unregistered)" for a class the catalogue lacks), cut to capacity. */
void AssignableFx_FormatPluginList(LONG index, LPSTR text, int capacity);
/* Grays "Remove Assignable FX..." in a menu while there is no assignable FX. */
void FxChainWindow_UpdateMenu(HMENU menu);
/* The own window of assignable FX `index` (pane 200 + index, placement in
 * setting 2000 + index): with close, an open one closes; otherwise an open
 * one comes forward or a new one opens.  1 when one was found or made. */
LONG FxChainWindow_OpenFxPane(BOOL close, LONG index);

/* Registers the effect chain windows' entries of the mixer services table
 * (talun/viewservices.h): recording a pending page change before another
 * undoable action, and closing the window of a deleted assignable effect.
 * The shell calls it at start-up; the Mixer window adds its meters. */
void FxChainWindow_RegisterServices(void);
/* Takes a new snapshot of the shown plug-in after a chain was changed
 * from outside the window. */
void FxChainWindow_SnapshotState(void);
/* The folder in which a property page's help file is looked for: the class's
 * "HelpDir" key, else the folder of its in-process server, else empty.
 * Returns the length (wide characters). */
LONG Plugin_GetHelpDir(REFCLSID clsid, LPWSTR out, LONG capacity);

/* The call that opens a help file (kind 1 HTML Help, 0 WinHelp); the
 * kernel's YqHelp_ContextHelp unless a caller replaced it (returns the
 * previous one). */
typedef LONG_PTR (*FXCHAINHELPPROC)(int kind, HWND window, DWORD_PTR data, UINT command, LPCSTR path);

#endif
