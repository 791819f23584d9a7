/* talun/docpane.h - the main frame's panes: every window the frame hosts
 * beside its own client area (the Tracks window, the Explorer, the
 * Trimmer, the Mixer, Edit Details, Plug-Ins, the video preview, the time
 * display, effect chain windows, the docker itself) is a record bound to
 * one window of the class "Talun.Class.Doc", whose behaviour comes from a
 * constant table of six operations that the pane's owner supplies.
 *
 * The frame keeps two pointer lists of them (tMAINFRAME.hPanes, every
 * pane; tMAINFRAME.hDockedPanes, the panes that are docked: dock flags
 * DPF_DOCKABLE and DPF_CHILD both set).  Docked panes that are not bars
 * live in the docker (pane id 97), a row of slots separated by splitters,
 * each showing one pane at a time with a tab strip when several share it;
 * docked bar panes live in the frame's band at its top.
 *
 * The seven standard panes (ids 0 to 6) keep their placement across runs
 * in binary setting 101: seven 64-byte tDOCPANESAVED entries, 448 bytes.
 *
 * Threads: UI thread only.  Nothing here takes a lock.
 */
#ifndef TALUN_DOCPANE_H
#define TALUN_DOCPANE_H

#include <windows.h>
#include "talunk/list.h"
#include "talun/framerecord.h"

typedef struct tDOCPANE tDOCPANE;

/* ---- Dock flags (tDOCPANE.fdwDock) ---- */
#define DPF_DOCKABLE     0x00000001 /* with DPF_CHILD: docked (state 3); alone: floating, docks when dragged (1) */
#define DPF_CHILD        0x00000002 /* a child window (alone: a plain child of the frame, state 2) */
#define DPF_VARIANT      0x00000004 /* style variant: the three low bits index the style table */
#define DPF_POPUP        0x00000008 /* plain popup: never docked by dragging */
#define DPF_BAR          0x00000010 /* bar pane: docks into the frame's band */
#define DPF_MAYBEBAR     0x00000020 /* may become a bar pane ("Toolbar" in the dock menu) */
#define DPF_NOGRIPPER    0x00000040 /* a docked pane gets no non-client area */
#define DPF_TRANSIENT    0x00000080 /* dragged over a dock position: sized and painted as docked */
#define DPF_HREDRAW      0x00000100 /* redrawn whole when the width changes */
#define DPF_VREDRAW      0x00000200 /* redrawn whole when the height changes */
#define DPF_HSCROLL      0x00000400 /* horizontal scroll bar */
#define DPF_VSCROLL      0x00000800 /* vertical scroll bar */
#define DPF_KEEPRECORD   0x00001000 /* the record outlives its window */
#define DPF_MAXIMISED    0x00040000 /* maximised in the docker */
#define DPF_KEYSTOTRACKS 0x00080000 /* keyboard messages go on to the Tracks window pane */

#define DPF_STATEMASK    0x00000007 /* the state index: the three low bits */
#define DPF_DOCKED       (DPF_DOCKABLE | DPF_CHILD)

/* Dock states by the three low bits. */
#define DPS_FLOATING     1
#define DPS_CHILD        2
#define DPS_DOCKED       3

/* ---- Position word (tDOCPANE.dwPosition) ---- */
#define DPP_BAND         0x04 /* the pane belongs to the frame's band */
#define DPP_NOTBAND      0x08 /* the pane does not belong to the band */
#define DPP_STACKED      0x10 /* one tab of a stack sharing its docker slot */
#define DPP_FRONT        0x20 /* the visible pane of its slot */
#define DPP_FLAGMASK     0xFF
#define DPP_SLOT(w)      ((int)(((DWORD)(w) >> 8) & 0xF))
#define DPP_TAB(w)       ((int)(((DWORD)(w) >> 12) & 0xF))
#define DPP_LEFT(w)      ((int)(SHORT)(WORD)((DWORD)(w) >> 16))
#define DPP_MAKE(flags, slot, tab, left)                                                                  \
    ((DWORD)((flags) & 0xFF) | ((DWORD)((slot) & 0xF) << 8) | ((DWORD)((tab) & 0xF) << 12) |             \
     ((DWORD)(WORD)(SHORT)(left) << 16))

/* ---- Pane ids and the commands that open the standard panes ---- */
#define DPID_TRACKS        0
#define DPID_EXPLORER      1
#define DPID_TRIMMER       2
#define DPID_MIXER         3
#define DPID_EDITDETAILS   4
#define DPID_PLUGINS       5
#define DPID_VIDEOPREVIEW  6
#define DPID_STANDARDCOUNT 7
#define DPID_TIMEDISPLAY   95
#define DPID_DOCKER        97
#define DPID_FXCHAINFIRST  200

#define TALUN_CMD_VIEWTRACKS       40410
#define TALUN_CMD_VIEWEXPLORER     40411
#define TALUN_CMD_VIEWTRIMMER      40412
#define TALUN_CMD_VIEWMIXER        40413
#define TALUN_CMD_VIEWEDITDETAILS  40414
#define TALUN_CMD_VIEWPLUGINS      40415
#define TALUN_CMD_VIEWVIDEOPREVIEW 40416

/* Dock commands: WM_SYSCOMMAND codes of a pane window (the frame passes the
 * menu commands 40910 to 40912 on to its active pane). */
#define DPCMD_FLOAT      40910 /* "Floating": toggles DPF_CHILD */
#define DPCMD_DOCKING    40911 /* "Docking": toggles DPF_DOCKABLE */
#define DPCMD_TOOLBAR    40912 /* "Toolbar": toggles DPF_BAR (only with DPF_MAYBEBAR) */
#define DPCMD_MAXIMISE   40913 /* the docker maximises or restores the pane (lParam: the record) */

/* Codes of the drop operation. */
#define DPDROP_OVER      0 /* drag over: returns a cursor id */
#define DPDROP_LEAVE     1
#define DPDROP_DROP      2 /* dropped from inside the program */
#define DPDROP_SHELL     3 /* dropped from the shell */
#define DPDROP_QUERY     4 /* non-zero: the pane accepts a drop */

/* Hit codes of the pane windows. */
#define DPHIT_CLIENT     1
#define DPHIT_CAPTION    2
#define DPHIT_MAXIMISE   9
#define DPHIT_BORDER     18
#define DPHIT_CLOSE      20

/* Gripper and bar frame widths. */
#define DP_GRIPPER       12
#define DP_BARLEFT       14
#define DP_BAREDGE       2

/* ---- The operations of a pane kind, in this order; any may be null ---- */
typedef struct tDOCPANECLASS {
    /* Every message the framework does not consume, WM_CREATE included. */
    LRESULT (*Handler)(tDOCPANE* pane, UINT message, WPARAM wParam, LPARAM lParam);
    /* A window is bound to the record (also a re-created one, passed before
     * the old one goes), or null when the record is torn down. */
    LRESULT (*WindowAttach)(tDOCPANE* pane, HWND window);
    /* Before the window exists; may change the placement; negative refuses
     * the pane. */
    LONG (*Create)(tDOCPANE* pane, WINDOWPLACEMENT* placement, LPARAM createParam);
    /* Frees what the owner keeps in the tail; also when no window came. */
    void (*Destroy)(tDOCPANE* pane);
    /* The cursor is over the client area at these client coordinates. */
    void (*Hover)(tDOCPANE* pane, int x, int y);
    /* Drag and drop of a file request list (or null) at a screen point;
     * code DPDROP_*; returns a cursor id (an acceptance for DPDROP_QUERY). */
    LONG (*Drop)(tDOCPANE* pane, HYQLIST requests, int x, int y, int code);
} tDOCPANECLASS;

/* ---- The pane record: one locked, zero-filled movable global block of
 * these fields and the owner's tail (cbExtra bytes, DocPane_GetExtra). ---- */
struct tDOCPANE {
    const tDOCPANECLASS* pClass;
    tMAINFRAME* pFrame;
    HWND  hwnd;          /* null while detached */
    DWORD fdwDock;       /* DPF_* */
    DWORD dwPosition;    /* DPP_* */
    LONG  idPane;        /* DPID_* */
    LPARAM lOwnerData;   /* the creator's value, untouched */
    LONG  iLastHit;      /* the last non-client hit test's result (1: client) */
    HWND  hwndFill;      /* child kept sized to the client area, or null */
    LONG  x, y;          /* left and top in the parent's coordinates */
    LONG  cx, cy;        /* window size */
    RECT  rcNonClient;   /* grows a client rectangle into the window rectangle (left, top negative) */
    LONG  cxFloat, cyFloat; /* size to restore when leaving a docked position */
    LONG  fMoving;       /* 1 during a user move or size loop */
    RECT  rcMoveStart;   /* x, y, width, height when the move began */
    POINT ptGrip;        /* cursor within the window when the move began */
    POINT ptDragAccum;   /* distance dragged while docked */
    POINT ptPress;       /* screen point of the last non-client left press */
    LONG  fPressValid;
    LONG  cbExtra;       /* size of the owner's tail */
    HGLOBAL hBlock;      /* the record's own memory block */
};

/* The owner's tail, right after the record. */
#define DocPane_GetExtra(pane) ((void*)((tDOCPANE*)(pane) + 1))

/* ---- A standard pane's saved state: one 64-byte entry per standard pane
 * id, the seven forming binary setting 101.  A pane's own placement setting
 * has the same layout, its first word 0. ---- */
#pragma pack(push, 4)
typedef struct tDOCPANESAVED {
    DWORD idCommand;     /* reopens the pane; 0: it was closed at shut-down */
    DWORD fdwDock;
    DWORD dwPosition;
    LONG  cxFloat;
    LONG  cyFloat;
    WINDOWPLACEMENT placement; /* length 0: nothing was saved */
} tDOCPANESAVED;
#pragma pack(pop)
#ifdef __cplusplus
static_assert(sizeof(WINDOWPLACEMENT) == 44, "placement record");
static_assert(sizeof(tDOCPANESAVED) == 64, "saved pane entry");
static_assert(sizeof(tDOCPANESAVED) * DPID_STANDARDCOUNT == 448, "saved panes setting");
#endif
#define DOCPANE_SAVEDSIZE (64 * DPID_STANDARDCOUNT)

/* Reads setting 101: exactly 448 bytes, else every entry zero (the default
 * layout).  Returns TRUE when the setting was taken. */
BOOL    DocPane_LoadSavedPanes(void);
/* The same with the frame's width and the docker's height that the
 * default layout spans. */
BOOL    DocPane_ReadSavedPanes(LONG frameWidth, LONG dockerHeight);
/* Fills the command ids of the open standard panes (0 for closed ones) and
 * their current state, and writes setting 101. */
HRESULT DocPane_SaveSavedPanes(tMAINFRAME* frame);

/* ---- Creation and destruction ---- */
tDOCPANE* DocPane_Create(DWORD dock, LPARAM ownerData, const tDOCPANECLASS* cls, LPCSTR title,
                         const WINDOWPLACEMENT* placement, LONG id, LPARAM reserved, LONG extra, LPARAM createParam);
tDOCPANE* DocPane_Alloc(DWORD dock, LPARAM ownerData, const tDOCPANECLASS* cls, WINDOWPLACEMENT* placement,
                        LONG id, LONG extra, LPARAM createParam);
HWND      DocPane_CreateWindow(tDOCPANE* pane, LPCSTR title, const WINDOWPLACEMENT* placement);
tDOCPANE* DocPane_CreateFloating(const tDOCPANECLASS* cls, LONG id, LPCSTR title, const WINDOWPLACEMENT* placement,
                                 LONG extra, BOOL toolWindow, LPARAM createParam);
/* A pane whose window is a modal dialog made from a template of its own
 * (the placement, the title, no controls), run over the owner; the views
 * reach it as Panes_RunDialog (the modal plug-in chooser). */
INT_PTR   DocPane_CreateDialogPane(HWND owner, DWORD dock, LPARAM ownerData, const tDOCPANECLASS* cls, LPCSTR title,
                                   const WINDOWPLACEMENT* placement, LONG id, LPARAM reserved, LONG extra,
                                   LPARAM createParam);
void      DocPane_Destroy(tDOCPANE* pane);
/* Binds a record to its window and keeps the frame's two lists. */
void      DocPane_Attach(tDOCPANE* pane, HWND window);
/* The record bound to a pane window, or null. */
tDOCPANE* DocPane_FromWindow(HWND window);

HRESULT   DocPane_SavePlacement(tDOCPANE* pane, LONG setting);
/* 1 when the setting is missing or not exactly 64 bytes, else 0. */
LONG      DocPane_LoadPlacement(tDOCPANE* pane, LONG setting, WINDOWPLACEMENT* placement);
/* At start-up: reopens the panes of setting 101 in slot and tab order. */
void      DocPane_RestoreSavedPanes(tMAINFRAME* frame);
void      DocPane_EnableAll(tMAINFRAME* frame, BOOL enable);
/* Grows a client rectangle into the window rectangle of a state. */
void      DocPane_AdjustRect(RECT* rect, BOOL bar, DWORD state);

/* ---- Pane windows and dock states ---- */
LRESULT CALLBACK DocPane_WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
/* Registers the class "Talun.Class.Doc" (the frame does, at its creation). */
BOOL      DocPane_RegisterClass(HINSTANCE instance);
void      DocPane_UnregisterClass(HINSTANCE instance);
/* 1 when the pane moved to a new window (or its band was re-laid out). */
LONG      DocPane_SetDockState(tDOCPANE* pane, DWORD toggles, DWORD position, BOOL drag);
void      DocPane_ResizeFloatingToClient(tDOCPANE* pane, LONG width, LONG height);

/* ---- Pointer lists and dock states, for the record and the frame ---- */
#ifdef __cplusplus
namespace widgets {

// A kernel list of pointers (the frame's and the docker's lists).
inline LONG count(HYQLIST list) { return list ? list->count : 0; }
inline void* at(HYQLIST list, LONG index) { return reinterpret_cast<void**>(list->storage)[index]; }
inline LONG find(HYQLIST list, const void* item)
{
    for (LONG i = 0; i < count(list); ++i)
        if (at(list, i) == item)
            return i;
    return -1;
}
inline bool insert(HYQLIST list, LONG index, const void* item)
{
    return list && SUCCEEDED(YqList_InsertList(list, index, &item, 1));
}
inline void removeAt(HYQLIST list, LONG index)
{
    if (list && index >= 0 && index < list->count)
        YqList_DeleteList(list, index, 1, FALSE);
}
inline void remove(HYQLIST list, const void* item) { removeAt(list, find(list, item)); }
inline HYQLIST create(LONG initial)
{
    HYQLIST list = nullptr;
    if (FAILED(YqList_CreateExZ(&list, sizeof(void*), initial, 16, 0, nullptr, nullptr, nullptr)))
        return nullptr;
    return list;
}

inline bool isDocked(const tDOCPANE* pane) { return (pane->fdwDock & DPF_DOCKED) == DPF_DOCKED; }
inline bool isBar(const tDOCPANE* pane) { return (pane->fdwDock & DPF_BAR) != 0; }
inline DWORD stateOf(DWORD dock) { return dock & DPF_STATEMASK; }

// The docker pane of the frame, or null.
inline tDOCPANE* docker(const tMAINFRAME* frame)
{
    return frame ? static_cast<tDOCPANE*>(frame->pDockerPane) : nullptr;
}

// The default placement: shown normally, 400 by 300 over the middle of the
// main frame (at (40, 20) without a frame).
void defaultPlacement(WINDOWPLACEMENT* placement);

}  // namespace widgets
#endif

#endif
