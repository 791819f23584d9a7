/* talun/selectpopup.h - the "Select one:" chooser: a small resizable modal
 * popup that lists the items a caller's callback supplies and returns the
 * chosen item or items (a media file, take, bus or preset).  It remembers
 * its size across runs (settings 10256 and 10257).  UI thread only. */
#ifndef TALUN_SELECTPOPUP_H
#define TALUN_SELECTPOPUP_H

#include <windows.h>
#include "talunk/list.h"
#include "talun/viewservices.h"

/* The item callback: code 1 the number of items; code 0 the text of item
 * index into the buffer (1 when the item has no data value); code 3 the
 * item's data value; code 2 help (the HELPINFO as first argument and as
 * text). */
typedef LONG_PTR (*SELECTPOPUPPROC)(void* first, void* user, int code, LONG index, LPSTR text, int size);
#define SELPOP_TEXT  0
#define SELPOP_COUNT 1
#define SELPOP_HELP  2
#define SELPOP_DATA  3

/* Flags of a request. */
#define SELPOP_SINGLE       0x01 /* single selection (else extended) */
#define SELPOP_NOBUTTONS    0x04 /* no OK and Cancel */
#define SELPOP_CLOSEONCLICK 0x08 /* a selection change closes it with OK */
#define SELPOP_CLOSEONDBL   0x10 /* a double click closes it with OK */
#define SELPOP_PREVIEW      0x20 /* a Play/Stop toolbar previews the item (its data: a take) */

typedef struct tSELECTPOPUP {
    void*   user;      /* the callback's user data; receives the loop's value */
    DWORD   flags;
    LPCSTR  caption;
    LPCSTR  label;     /* replaces "Select one:" when given */
    SELECTPOPUPPROC callback;
    HYQLIST selection; /* 32-bit item indexes in and out, or null */
    HWND    owner;
    LONG_PTR extra;    /* passed through to the loop */
} tSELECTPOPUP;

/* The popup is opened by SelectPopup_Open, a frame service (talun/viewservices.h). */
/* The popup itself, which the frame's table gives as SelectPopup_Open. */
namespace widgets {
int openSelectPopup(tSELECTPOPUP* request);
}

#define IDD_SELECTPOPUP    781
#define IDC_SELPOP_LIST    1077
#define IDC_SELPOP_LABEL   1142
#define IDC_SELPOP_TOOLBAR 200
#define SELPOP_CMD_PLAY    40301
#define SELPOP_CMD_STOP    40302

#endif
