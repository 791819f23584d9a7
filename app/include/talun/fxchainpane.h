/* talun/fxchainpane.h - the video effect-chain pane: one chain at a time
 * (an event's effects or its transition, the video track's effects or its
 * compositor, or the project's output effects), a tab per effect, the selected effect's property page, and
 * "Delete Effect" (one undoable action), and the selected effect's keyframe
 * strip (adding, moving, deleting a keyframe: one undoable action each).  At most one pane is open; it
 * pops up at the object it was opened for.  UI thread.
 */
#ifndef TALUN_FXCHAINPANE_H
#define TALUN_FXCHAINPANE_H

#include <windows.h>
#include "talun/videomotion.h"

#define FXPANE_CLASSNAME   "Talun.VFxViewParent"
#define FXPANE_SITECLASS   "vfx.PropPageSite"
#define FXPANE_PANE_ID     400

/* Child controls. */
#define FXPANEID_TABS      1000
#define FXPANEID_PRESETBOX 1001
#define FXPANEID_PRESETBAR 1002
#define FXPANEID_EFFECTBAR 1003
#define FXPANEID_STRIP     1009 /* the keyframe strip */
#define FXPANEID_SITE      1039
#define FXPANEID_PAGE      1040 /* + the effect's index */

/* Commands of the button rows. */
#define FXPANECMD_SAVEPRESET   1200
#define FXPANECMD_DELETEPRESET 1201
#define FXPANECMD_HELP         1202
#define FXPANECMD_DELETEEFFECT 1205
#define FXPANECMD_EDITCHAIN    1206
#define FXPANECMD_PIN          1218

/* The bars' pictures (bitmap resources, 84 x 18, magenta transparent): the
   preset bar's three 28-pixel pictures (save, delete, help) and the effect
   bar's four 21-pixel ones (delete, edit chain, the pin out, the pin in). */
#define FXPANE_ART_PRESETBAR   1230
#define FXPANE_ART_EFFECTBAR   1231

/* Messages to the pane. */
#define FXPANE_SHOWEVENT   1641 /* lParam: the event */
#define FXPANE_SHOWTRACK   1642 /* lParam: the track; wParam 1 its effects, 0 its compositor */
#define FXPANE_OWNERGONE   1643 /* lParam: an owner losing its chain; 1 when it was shown */
#define FXPANE_CHAINCHANGED 1644 /* lParam: an owner whose chain changed; 1 the output's */
#define FXPANE_SHOWOUTPUT  1645 /* lParam: the project, whose output effects are shown */
#define FXPANE_KEYCHANGED  1647 /* posted: a keyframe of the shown effect changed
                                 * (wParam index x 32 + 1 changed, 2 inserted, 4 deleted) */

/* Keyframe target kinds of the chain shown. */
#define FXPANE_KIND_EVENT      1
#define FXPANE_KIND_TRACK      2
#define FXPANE_KIND_COMPOSITOR 3
#define FXPANE_KIND_OUTPUT     4 /* owner: the project */

BOOL    FxChainPane_Register(HINSTANCE instance);
void    FxChainPane_Unregister(HINSTANCE instance);
/* The pane's body, for a frame's pane or a test's own window. */
HWND    FxChainPane_Create(HWND parent, DWORD style, const RECT* rect);
/* Shows the target's chain (kind 1 event, 2 track effects, 3 compositor,
 * 4 output effects);
 * FALSE for an unknown kind or no owner. */
BOOL    FxChainPane_SetTarget(HWND pane, const tKEYFRAMETARGET* target);
/* The target shown (source 400); kind 0 without one. */
tKEYFRAMETARGET FxChainPane_GetTarget(HWND pane);
/* Plug-ins dragged onto the pane (a list of open requests, code DPDROP_*):
 * the first must be a video plug-in that fits the chain shown (only a
 * compositor for the compositor, only a transition for a transition
 * carrier, neither elsewhere).  Over: cursor 201, or 32648 (no entry);
 * query: 1 when accepted; drop: the fitting ones added to the chain (one
 * undoable action for an event's or a track's), 1 when any was. */
LONG    FxChainPane_Drop(HWND pane, HYQLIST requests, int code);
/* The open pane's body, or null. */
HWND    VideoFxPane_GetWindow(void);
/* Opens the pane on the target, or re-targets the open one: 1 when shown. */
int     VideoFxPane_Open(const tKEYFRAMETARGET* target);

#endif
