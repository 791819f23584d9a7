// eqgraph.h - the EQ's band graph ("YqEQ:Control"): numbered handles over a
// picture its owner draws, dragged across (position), up and down (gain)
// and with Alt (the third value), switched on and off, reset and retyped
// from a context menu.  The handles live in records the owner keeps; the
// control reads and writes them and tells the owner by WM_COMMAND.
//
// Threads: the owner's user-interface thread; notifications are sent, so
// the owner's handler runs before the control goes on.  No locks.
#pragma once
#include <windows.h>

namespace corv {

extern const char kEqGraphClass[];  // "YqEQ:Control"

enum : UINT {
    EQGM_ADDDATA = 0x601,      // wParam nonzero: add record lParam; zero: remove it (0: all)
    EQGM_SETXRANGE = 0x603,    // lParam x range
    EQGM_SETCALLBACK = 0x604,  // wParam draw callback, lParam its value
    EQGM_GETPLOTRECT = 0x605,  // lParam RECT*
    EQGM_SETFOCUS = 0x606,     // lParam handle of the first record
    EQGM_GETFOCUS = 0x607,     // the first record's focused handle (0xFFFF none)
    EQGM_SETFLAGS = 0x608,     // wParam flags below, lParam set (nonzero) or clear
};

enum : DWORD {
    EQGF_READONLY = 0x10,    // every edit beeps
    EQGF_FIXEDCOUNT = 0x20,  // handles are neither inserted nor deleted
};

enum : WORD {
    EQGN_CHANGED = 1000,
    EQGN_FOCUS = 1001,
};

enum : int { kEqLowShelf = 1, kEqBand = 2, kEqHighShelf = 3 };

struct EqGraphHandle {
    LONG position;
    float gain;
    float value;   // the EQ: the band's width in octaves or a shelf's stages
    LONG spare;
    LONG type;     // 1 low shelf, 2 band, 3 high shelf
    LONG enabled;
    LONG mark;     // cleared when the record is added
    LONG focused;  // the focused flag
};

constexpr int kEqGraphInlineHandles = 6;
constexpr UINT kEqGraphNoFocus = 0xFFFF;

struct EqGraphData {
    UINT command;  // LOWORD of the control's WM_COMMAND
    void* owner;
    LONG xMinimum;
    float gainMaximum;  // at the top edge
    LONG xMaximum;
    float gainMinimum;  // at the bottom edge
    float valueMinimum, valueMaximum;
    LONG spare;
    EqGraphData* undo;  // the handles as a drag found them
    UINT count;
    UINT capacity;
    EqGraphHandle handles[kEqGraphInlineHandles];
    UINT focused;
};

// The owner's picture behind the handles: called while painting, after the
// plot was filled with the window colour.
typedef void (*EqGraphDrawCallback)(HDC dc, LPARAM value, EqGraphData* first, const RECT* plot);

BOOL EqGraph_Register();
HWND EqGraph_Create(HWND parent, int id, EqGraphData* first);

// The drawn point of a handle and the handle value of a client point, with
// the plot and the x origin and range of a control (64-bit products; a
// zero range or plot maps to the plot's edge).
POINT EqGraph_PointOf(const RECT& plot, LONG xOrigin, LONG xRange, const EqGraphData& d, const EqGraphHandle& h);
LONG EqGraph_PositionAt(const RECT& plot, LONG xOrigin, LONG xRange, int px);
float EqGraph_GainAt(const RECT& plot, const EqGraphData& d, int py);

}  // namespace corv
