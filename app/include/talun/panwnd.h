/* talun/panwnd.h - the surround pan window: a track's or bus's sound placed
 * in the surround field with the kernel's pan control.  It opens as a popup
 * at a button and closes when the user clicks elsewhere; its pin button
 * turns it into a floating tool window that stays open and follows the
 * target opened next, and back.  The window knows nothing of tracks or
 * buses: the opener passes a target and five operations that read and
 * apply the pan state.  Also the conversions between the mixer's speaker
 * masks and the pan control's channel bits.  UI thread only. */
#ifndef TALUN_PANWND_H
#define TALUN_PANWND_H

#include <windows.h>
#include "talun/viewservices.h"

/* The pan state the operations read and apply (24 bytes). */
typedef struct tPANWNDSTATE {
    float x, y;         /* -1 .. 1 */
    float lfe;          /* 1.0 with "Enable LFE", else 0.0 */
    DWORD reserved;
    DWORD channels;     /* speaker mask of the active channels; 0x8: the LFE channel sounds */
    LONG  mode;         /* the pan control's zone */
} tPANWNDSTATE;
static_assert(sizeof(tPANWNDSTATE) == 24, "pan state size");

#define PANTARGET_TRACK   1
#define PANTARGET_FXCHAIN 2
#define PANTARGET_STRIP   3

typedef struct tPANTARGET {
    LONG  kind;   /* PANTARGET_ */
    void* object;
    void* owner;
} tPANTARGET;

/* The opener's operations; any may be null. */
typedef struct tPANOPS {
    void (*apply)(const tPANTARGET* target, const tPANWNDSTATE* state);
    void (*read)(const tPANTARGET* target, tPANWNDSTATE* state);
    void (*reopen)(const tPANTARGET* target);
    void (*erase)(const RECT* header, const tPANTARGET* target, HDC dc);
    void (*attach)(const tPANTARGET* target, BOOL showing);
} tPANOPS;

/* The window is opened by PanWnd_Open, a frame service (talun/viewservices.h). */
/* The window itself, which the frame's table gives as PanWnd_Open. */
namespace widgets {
HRESULT openPanWindow(const tPANTARGET* target, const tPANOPS* ops, LPCSTR title, DWORD reserved, const RECT* anchor,
                      HWND focus);
}
/* Destroys the pinned window, if any. */
void    PanWnd_Close(void);
/* The frame's refresh while a pinned window exists (bit 0x100000: the
 * mixer's configuration changed). */
void    PanWnd_OnRefresh(DWORD refreshFlags);

/* Channel masks. */
DWORD   Surround_PanBitsToSpeakerMask(DWORD panBits);
DWORD   Surround_SpeakerMaskToPanBits(DWORD speakerMask);
DWORD   Surround_SpeakerMaskForChannels(LONG channels);

#define TALUN_PANWND_CLASS    "Talun.PanWnd"
#define TALUN_PANPARENT_CLASS "Talun.PanParent"
#define IDC_PANWND_LFE        1000
#define IDC_PANWND_LFEONLY    1001
#define IDC_PANWND_PAN        1002
#define IDC_PANWND_TOOLBAR    200
#define PANWND_CMD_PIN        400

#endif
