/* talun/tabcontrol.h - the program's tab strip (class "YqTabControl"): a
 * row of tabs, one selected, with scroll arrows when they do not fit,
 * optional check buttons and drag reordering.  The docker stacks panes in
 * it; any window may create it by class name.  UI thread only. */
#ifndef TALUN_TABCONTROL_H
#define TALUN_TABCONTROL_H
#include <windows.h>
#include <commctrl.h>

#define YQTAB_CLASS "YqTabControl"

/* Style bits (low byte of the window style). */
#define YQTABS_BOTTOM     0x01
#define YQTABS_FOCUSRECT  0x20
#define YQTABS_TAKEFOCUS  0x40
#define YQTABS_FLAT       0x80

/* Block flags. */
#define YQTABF_DRAG    0x1
#define YQTABF_CHECKS  0x2
#define YQTABF_TIPS    0x4

/* The creation block (little-endian, 12 bytes of header and 40 bytes an item). */
#pragma pack(push, 1)
typedef struct YQTABITEM {
    char  szText[32];
    DWORD dwData;
    LONG  lCheck; /* the button shows checked when 0 */
} YQTABITEM;
typedef struct YQTABBLOCK {
    DWORD cbSize;
    DWORD cItems;
    DWORD fdwFlags;
    YQTABITEM aItems[1];
} YQTABBLOCK;
#pragma pack(pop)
#ifdef __cplusplus
static_assert(sizeof(YQTABITEM) == 40, "tab item record");
static_assert(sizeof(YQTABBLOCK) == 52, "tab block with one item");
#endif

#define YQTAB_GETSEL       0x601
#define YQTAB_SETSEL       0x602 /* wParam: index; returns the previous selection */
#define YQTAB_GETTEXT      0x603 /* wParam: index, lParam: buffer of 32 bytes; length or -1 */
#define YQTAB_SETTEXT      0x604 /* wParam: index, lParam: text (31 characters kept); length or -1 */
#define YQTAB_GETDATA      0x605
#define YQTAB_SETDATA      0x606
#define YQTAB_GETITEMS     0x607 /* lParam: block; the tab count, -1 for a block under 52 bytes */
#define YQTAB_SETITEMS     0x608 /* lParam: block; the tab count, -1 without one or under 8 bytes */
#define YQTAB_SUSPEND      0x609
#define YQTAB_SETSTYLE     0x60A
#define YQTAB_HITTEST      0x60B /* lParam: screen point; the tab or -1 */
#define YQTAB_GAPTEST      0x60C /* lParam: screen point; the gap 0..count or -1 */
#define YQTAB_SHOWCARET    0x60D
#define YQTAB_HIDECARET    0x60E
#define YQTAB_ALLOWDRAG    0x60F
#define YQTAB_ISDRAGGING   0x610

/* WM_NOTIFY codes. */
#define YQTABN_RCLICK   0x1000
#define YQTABN_MOVED    0x1001
#define YQTABN_CHECK    0x1002
#define YQTABN_PAINTBK  0x1003

typedef struct YQTABNOTIFY {
    NMHDR hdr;
    LONG_PTR a; /* tab index; the starting index; the device context */
    LONG_PTR b; /* the new index; the item data; the rectangle */
    LONG_PTR c, d;
} YQTABNOTIFY;

#ifdef __cplusplus
extern "C" {
#endif
ATOM TabControl_Register(HINSTANCE instance);
void TabControl_Unregister(HINSTANCE instance);
/* The eleven edge images of a look side by side in a new image list (the
 * caller destroys it), magenta masked; size receives one image's size. */
HIMAGELIST TabControl_BuildEdgeImages(BOOL flat, SIZE* size);
#ifdef __cplusplus
}
#endif

#endif
