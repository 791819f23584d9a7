/* talunk/controls.h - the kernel's control classes: registration, the
 * private message block shared by the value controls, scroll codes, the
 * scroll notification and the control groups.
 *
 * Every control lives on the thread that owns its windows.  A value control
 * reports each user action by a scroll code to its owner: the window set as
 * owner, else its parent at the time of sending.  Windowless instances are
 * records held by the caller (GetSize bytes, zero-filled) and drawn into and
 * driven through a host window; their operations are in the control's own
 * header. */
#ifndef TALUNK_CONTROLS_H
#define TALUNK_CONTROLS_H
#include "base.h"
#include <commctrl.h>

/* Class names, created by name from any module of the process. */
#define YQKRN_TRACKBAR_CLASS   "YqKrn_Trackbar_Class"
#define YQKRN_FADER_CLASS      "YqKrn_Fader_Class"
#define YQKRN_FADERMETER_CLASS "YqKrn_FaderMeter_Class"
#define YQKRN_PAN_CLASS        "YqKrn_Pan_Class"
#define YQKRN_SPINNER_CLASS    "YqKrn_Spinner_Class"
#define YQKRN_METER_CLASS      "YqKrn_Meter_Class"
#define YQCTLLIB_METER_CLASS   "YqCtlLib_Meter_Class"
#define YQKRN_BUTTON_CLASS     "YqKrn_Button_Class"
#define YQKRN_STATIC_CLASS     "YqKrn_Static_Class"
#define YQKRN_CDCONTROL_CLASS  "YqKrn_CDControl_Class"
#define YQKRN_PLEXIGLAS_CLASS  "YqKrn_Plexiglas_Class"
#define YQKRN_DONEBAR_CLASS    "YqKrn_DoneBar_Class"
#define YQKRN_KEYBOARD_CLASS   "YqKrn_Keyboard_Class"

/* The self-drawn button (window text "#name", "&c#name", "@Ptext#name" with
 * P one of L R T B, or a plain text; style bits 0x0100-0x8000 read from the
 * creation style).  A click posts WM_COMMAND (id, BN_CLICKED) to the parent. */
#define YQBTN_LOADBITMAP 0x600 /* wParam: module (0 the button's), lParam: name; 1 when loaded */
#define YQBTN_SETBITMAP  0x601 /* wParam nonzero: repaint; lParam: bitmap; the kept previous one (0x0400) */

/* The self-drawn static. */
#define YQST_SETOWNERBK  0x601 /* lParam: owner-painted background flag; wParam nonzero: repaint */
#define YQST_GETOWNERBK  0x602
#define YQST_LOADBITMAP  0x60A /* wParam: module (0 the control's), lParam: name; 1 when loaded */
#define YQST_SETBITMAP   0x60B /* lParam: bitmap (the control owns it); 1 when one is set */
#define YQSTN_CLICK      (-105) /* WM_NOTIFY of a link static clicked */

/* The CD position control: positions are CD frames 0..351000. */
#define YQCD_LASTFRAME   351000
#define YQCD_SETPOS      0x60A /* wParam nonzero: repaint; lParam: position, limited; returns it */
#define YQCD_GETPOS      0x60B
#define YQCD_RESET       0x610 /* the empty disc, highlight track colour, position 0 */
#define YQCD_SETCOLOR    0x611 /* lParam: track COLORREF; returns the previous one */
#define YQCD_GETCOLOR    0x612
#define YQCD_DRAWTO      0x613 /* wParam: end; the track from the position to it */
#define YQCD_DRAWRANGE   0x614 /* wParam: end, lParam: start */

/* The progress bar. */
#define YQDB_GETDONE     0x60A
#define YQDB_GETTOTAL    0x60B
#define YQDB_SETDONE     0x60C /* wParam nonzero: repaint; lParam: done (at least 0) */
#define YQDB_SETTOTAL    0x60D /* wParam nonzero: repaint; lParam: total (at least 1) */

/* The piano keyboard (style 0x0001: vertical).  It reports to its parent
 * by WM_HSCROLL (WM_VSCROLL when vertical), lParam the control, the MIDI key
 * number in the high word of wParam: YQSB_THUMBTRACK with the key as a
 * press starts or moves onto it (0xFFFF: off the keys, or cancelled by Esc
 * or released left of the control), YQSB_THUMBPOSITION with the key when
 * the press ends on it.  Key states: one 32-bit word per MIDI key, bit 0
 * lit. */
#define YQKB_SETKEYSTATES  0x60B /* wParam nonzero: repaint the changed keys; lParam: 128 words */
#define YQKB_GETKEYSTATES  0x60C /* lParam: room for 128 words */
#define YQKB_SETCHORD      0x60D /* wParam: chord kind (above 10: 10); the previous kind */
#define YQKB_GETCHORD      0x60E
#define YQKB_SETRANGE      0x60F /* lParam: MAKELONG(first, last), kept within 0..127 in order; the previous range */
#define YQKB_GETRANGE      0x610
#define YQKB_GETSTATE      0x611 /* the control's state record */
#define YQKB_SETOCTAVEBASE 0x612 /* wParam: octave base of the C labels (base + key / 12 - 5); the previous */

/* The six semitone offsets from a pressed key of a chord kind (0 the key
 * alone, 1 major, 2 minor, 3 major seventh, 4 minor seventh, 5
 * half-diminished, 6 diminished seventh, 7 dominant seventh, 8 major ninth,
 * 9 minor ninth, 10 octave); the row ends at its first negative entry.
 * Kinds above 10 give kind 0. */
YQEXPORT const int* YQAPI GetChordKeys(UINT kind);
/* 1 when the key number is a black key (modulo 12: 1, 3, 6, 8, 10), else 0. */
YQEXPORT int YQAPI IsAccidental(UINT key);

/* Scroll codes: 0-8 as the Windows scroll bar, 9 a press began. */
#define YQSB_LINEUP        0
#define YQSB_LINEDOWN      1
#define YQSB_PAGEUP        2
#define YQSB_PAGEDOWN      3
#define YQSB_THUMBPOSITION 4
#define YQSB_THUMBTRACK    5
#define YQSB_TOP           6
#define YQSB_BOTTOM        7
#define YQSB_ENDSCROLL     8
#define YQSB_PRESS         9

/* Private messages shared by the value controls (wParam nonzero: redraw). */
#define YQCM_SETOWNERDRAWBK 0x601 /* lParam bit 0: owner-painted background */
#define YQCM_GETOWNERDRAWBK 0x602 /* -1 when set, 0 when clear */
#define YQCM_GETPOS         0x60A
#define YQCM_GETMIN         0x60B
#define YQCM_GETMAX         0x60C
#define YQCM_SETRANGE       0x60D /* lParam: MAKELONG(minimum, maximum), 16-bit signed */
#define YQCM_SETMIN         0x60E
#define YQCM_SETMAX         0x60F
#define YQCM_SETPOS         0x610 /* returns the stored position */
#define YQCM_SETTINT        0x627
#define YQCM_GETTINT        0x628
#define YQCM_SETCALLERWORD  0x629
#define YQCM_GETCALLERWORD  0x62A
#define YQCM_SETDEFAULT     0x631 /* limited to the range; returns the stored value */

/* WM_NOTIFY codes of the controls. */
#define YQCN_KILLFOCUS  (-8)   /* NM_KILLFOCUS: the control lost the focus */
#define YQCN_PAINTBK    (-101) /* paint the background now: YQCTLPAINTNOTIFY */
#define YQCN_KEY        (-102) /* a key the control does not use: YQCTLKEYNOTIFY */
#define YQCN_MENUHELP   (-103) /* the meter's menu help text */
#define YQCN_SCROLL     (-104) /* a user change: tCTLSCROLLNOTIFY */

/* The notification procedure of the fader, the fader meter and the pan
 * control: the control's record, its id, the caller word, the scroll code,
 * the channel values (channel 0 first) and the mask of the active channels. */
typedef void (WINAPI* tSCROLLPROC)(void* control, int id, LONG_PTR callerWord, int code, const LONG* values,
                                   DWORD activeMask);

/* lParam of WM_NOTIFY YQCN_SCROLL. */
typedef struct tCTLSCROLLNOTIFY {
    NMHDR hdr;
    LONG_PTR callerWord;
    DWORD channels;     /* number of channel values */
    DWORD activeMask;   /* active channels, or the position (see the control) */
    int code;           /* scroll code */
    const LONG* values; /* valid only during the call */
} tCTLSCROLLNOTIFY;

/* lParam of WM_NOTIFY YQCN_KEY. */
typedef struct YQCTLKEYNOTIFY {
    NMHDR hdr;
    int virtualKey;
    int repeatCount; /* low word of the key message's lParam, sign-extended */
    int keyFlags;    /* its high word */
} YQCTLKEYNOTIFY;

/* lParam of WM_NOTIFY YQCN_PAINTBK. */
typedef struct YQCTLPAINTNOTIFY {
    NMHDR hdr;
    HDC dc;
    RECT rect;
} YQCTLPAINTNOTIFY;

/* Registers the control classes of the kernel (CS_GLOBALCLASS); returns 1. */
YQEXPORT BOOL YQAPI YqInitControls(void);
/* Unregisters them; returns 1. */
YQEXPORT BOOL YQAPI YqTerminateControls(void);
/* Registers the meter a second time as "YqCtlLib_Meter_Class" and creates one
 * disabled child of the host; 1, or 0 (null host, failure: nothing stays). */
YQEXPORT BOOL __cdecl CreateDummyPluginMeter(HWND host);
/* Destroys that window and unregisters the class; 1. */
YQEXPORT BOOL __cdecl DestroyDummyPluginMeter(void);
/* WM_SYSCOLORCHANGE reloads the spinner's arrow bitmap in the new colours. */
YQEXPORT void YQAPI YqControls_UserPrefChanges(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

/* ---- Control groups: members move together ---- */
typedef struct tYQGROUP* HYQGROUP;

/* Creates an empty group; 0, or E_FAIL (*out null). */
YQEXPORT HRESULT YQAPI YqGroup_Create(HYQGROUP* out);
/* Releases every member (un-subclassed, property removed) and the group; 0. */
YQEXPORT HRESULT YQAPI YqGroup_Destroy(HYQGROUP group);
/* Adds a window (kind 1: a kernel value control that follows ganged moves,
 * 0: any other window, subclassed to leave the group when destroyed); 0. */
YQEXPORT HRESULT YQAPI YqGroup_AddControl(HYQGROUP group, HWND window, int kind);
/* Removes a member; 0. */
YQEXPORT HRESULT YQAPI YqGroup_RemoveControl(HYQGROUP group, HWND window);
/* 1 for the fader, spinner and trackbar classes, 0 otherwise. */
YQEXPORT int YQAPI YqGroup_GetWindowType(HWND window);
/* The member took a new position after a user move: the group follows it
 * (Shift held: the distances are taken as the group's spacing); 0. */
YQEXPORT HRESULT YQAPI YqGroup_Drag(HWND window, LONG position);
/* Removes the window from its group, if any; 0. */
YQEXPORT HRESULT YQAPI YqGroup_DestroyControl(HWND window);

#endif
