/* talunk/spreadgrid.h - the records, messages and notifications of the
 * kernel's spreadsheet grid "YqKrn_Spread_Class": a table control that
 * keeps no cell data of its own and asks its owner for rows and cells
 * through an owner record of callbacks. */
#ifndef TALUNK_SPREADGRID_H
#define TALUNK_SPREADGRID_H

#include "talunk/base.h"

#define YQKRN_SPREAD_CLASS "YqKrn_Spread_Class"

/* One column description (16 bytes). */
typedef struct tSPREADCOLUMN {
    SHORT sizeSpec;    /* >= 0: eighths of the width of "0"; < 0: thousandths of the spare width */
    SHORT width;       /* pixels, computed by the grid; 0 hides the column */
    WORD  flags;       /* SPCF_ */
    WORD  titleOffset; /* offset of the column's title in the title pool */
    DWORD value;       /* the owner's: the field the column shows */
    DWORD reserved;
} tSPREADCOLUMN;

#define SPCF_ALIGNMASK   0x0003 /* 3 centre, 1 left, 0 or 2 right */
#define SPCF_SPAREWIDTH  0x0004
#define SPCF_GREYTITLE   0x0008
#define SPCF_BUTTONS     0x1000 /* cells with SPCELL_BUTTON show a button */
#define SPCF_PICTURES    0x2000
#define SPCF_ASKEDIT     0x4000 /* editable where pfnCanEdit answers 1 */
#define SPCF_EDITABLE    0x8000

/* The column set of SPM_SETCOLUMNS (the owner keeps it and its arrays). */
typedef struct tSPREADCOLUMNSET {
    DWORD count;
    DWORD capacity;
    DWORD frozen;
    tSPREADCOLUMN* columns;
    LPCSTR titles;     /* zero-terminated texts one after another */
    DWORD reserved;
} tSPREADCOLUMNSET;

/* One cell as the owner describes it; it stays the owner's. */
typedef struct tSPREADCELL {
    LPSTR    text;
    DWORD    length;
    DWORD    capacity;
    WORD     align;
    WORD     cellFlags;   /* SPCELL_ */
    COLORREF textColor;
    HFONT    font;
    HBITMAP  images;
    LONG     imageWidth;
    LONG     imageHeight;
} tSPREADCELL;

#define SPCELL_ALIGN     0x0001
#define SPCELL_COLOR     0x0002
#define SPCELL_FONT      0x0004
#define SPCELL_BUTTON    0x0008
#define SPCELL_INACTIVE  0x0100
#define SPCELL_PUSHED    0x0200
#define SPCELL_CHECKED   0x0400

typedef struct tSPREADROWINFO {
    LONG_PTR data;     /* 0: an empty row */
    LONG_PTR value;
} tSPREADROWINFO;

/* The current cell (fixed end) and the extent (moving end). */
typedef struct tSPREADSEL {
    DWORD row, column;
    DWORD extentRow, extentColumn;
} tSPREADSEL;

struct tSPREADOWNER;
typedef DWORD (YQAPI *SPREADROWCOUNTPROC)(struct tSPREADOWNER* owner);
typedef tSPREADCELL* (YQAPI *SPREADGETCELLPROC)(struct tSPREADOWNER* owner, DWORD row, DWORD column, DWORD purpose);
typedef int (YQAPI *SPREADCANEDITPROC)(struct tSPREADOWNER* owner, DWORD row, DWORD column, DWORD purpose);
typedef DWORD (YQAPI *SPREADSETCELLPROC)(struct tSPREADOWNER* owner, DWORD row, DWORD column, DWORD purpose,
                                         LPCSTR text);
typedef tSPREADROWINFO* (YQAPI *SPREADROWINFOPROC)(struct tSPREADOWNER* owner, DWORD row);
typedef LRESULT (YQAPI *SPREADKEYPROC)(struct tSPREADOWNER* owner, const tSPREADSEL* selection, UINT message,
                                       WPARAM key, LPARAM keyData);

/* The owner record of SPM_SETOWNER: the grid keeps a copy and hands the
 * callbacks a pointer to it.  A null operation gets the grid's default. */
typedef struct tSPREADOWNER {
    LONG_PTR ownerData[3];          /* the owner's */
    DWORD    rowCount;              /* what the default row count answers; the latest count */
    LONG_PTR ownerWords[4];         /* the owner's */
    HWND     hwndSpread;            /* written by the grid */
    LONG_PTR ownerMore[5];          /* the owner's */
    SPREADROWCOUNTPROC pfnGetRowCount;
    SPREADGETCELLPROC  pfnGetCell;
    SPREADCANEDITPROC  pfnCanEdit;
    SPREADSETCELLPROC  pfnSetCell;
    SPREADROWINFOPROC  pfnGetRowInfo;
    void*    pfnQueryClipboard;
    void*    pfnClipboardAction;
    SPREADGETCELLPROC  pfnGetRowHeader;
    SPREADKEYPROC      pfnKeyFilter;
    void*    pfnRedrawScope;
    void*    pfnAutoWidth;
    LPSTR    textBuffer;            /* written by the grid: 512 bytes */
    tSPREADCELL cell;               /* text and capacity set by the grid to textBuffer and 512 */
} tSPREADOWNER;

/* For SPM_SETLAYOUT and SPM_FITROWS. */
typedef struct tSPREADLAYOUT {
    DWORD options;          /* 1, 2, 4, 8 */
    LONG  rowBound;         /* -1 keeps it */
    LONG  rowHeaderWidth;   /* out */
    LONG  columnHeaderHeight; /* out */
    LONG  digits;           /* < 0 from the rows; 0 no row header */
    LONG  extraHeaderWidth;
    LONG  extraRowHeight;
} tSPREADLAYOUT;

/* For SPM_GETCELL, SPM_SETCELL and SPM_CANEDITCELL. */
typedef struct tSPREADCELLQUERY {
    DWORD    row;
    DWORD    column;
    LPSTR    text;       /* out for get, in for set */
    DWORD    length;     /* out */
    DWORD    reserved1;
    LONG_PTR rowData;    /* out */
    LONG_PTR rowValue;   /* out */
    DWORD    reserved2;
    WORD     answered;   /* set to 1 when the query was answered */
    WORD     reserved3;
    DWORD    purpose;
} tSPREADCELLQUERY;

/* Every notification's record. */
typedef struct tSPREADNOTIFY {
    NMHDR hdr;
    DWORD row, column;
    LONG  x, y;
} tSPREADNOTIFY;

#define SPM_SETCOLUMNS       0x40B
#define SPM_SETCURRENTCELL   0x40F
#define SPM_NOTIFYOWNER      0x415
#define SPM_SETOWNER         0x419
#define SPM_ROWSCHANGED      0x41A
#define SPM_GETROWCOUNT      0x41B
#define SPM_GETCELL          0x42A
#define SPM_SETCELL          0x42B
#define SPM_FITROWS          0x42D
#define SPM_SETDLGCODE       0x42E
#define SPM_BEGINEDIT        0x42F
#define SPM_ENDEDIT          0x430
#define SPM_CANEDITCELL      0x432
#define SPM_SETLAYOUT        0x437
#define SPM_LOCKEDIT         0x438

#define SPM_SETFLAG          0x405
#define SPM_MOVECOLUMNS      0x407
#define SPM_GETCOLUMNCOUNT   0x408
#define SPM_GETCOLUMNS       0x40A
#define SPM_GETSELECTION     0x40E
#define SPM_GETCURRENTTEXT   0x410
#define SPM_SETCURRENTTEXT   0x411
#define SPM_GETROWINFO       0x412
#define SPM_GETEDITCAPS      0x413
#define SPM_GETLAYOUT        0x414
#define SPM_GETOWNER         0x418
#define SPM_GETTOPROW        0x41C
#define SPM_SETTOPROW        0x41D
#define SPM_CANUNDO          0x41E
#define SPM_UNDO             0x41F
#define SPM_GETFROZENCOLUMNS 0x420
#define SPM_SETFROZENCOLUMNS 0x421
#define SPM_REDRAWCELL       0x422
#define SPM_GETEDITWINDOW    0x423
#define SPM_GETNOTIFYWINDOW  0x424
#define SPM_SETNOTIFYWINDOW  0x425
#define SPM_SAVEVIEW         0x426
#define SPM_RESTOREVIEW      0x427
#define SPM_GETEXTENT        0x428
#define SPM_SETEXTENT        0x429
#define SPM_CALCWIDTHS       0x42C
#define SPM_INVALIDATECELL   0x431
#define SPM_HITTEST          0x433
#define SPM_ROWCHANGED       0x434
#define SPM_GETSTYLE         0x435
#define SPM_SETSTYLE         0x436
#define SPM_INVALIDATERANGE  0x439
#define SPM_ENSUREVISIBLE    0x43A
#define SPM_SETSORTCOLUMN    0x43B
#define SPM_SETDRAGREMOVE    0x43C
#define SPM_ENABLESCROLLBAR  0x7E8
#define SPM_REDO             0x7E9

#define SPN_CURRENTCHANGED   1
#define SPN_DATACHANGED      2
#define SPN_RCLICK           3
#define SPN_DBLCLK           4
#define SPN_SETFOCUS         5
#define SPN_KILLFOCUS        6
#define SPN_CELLEDITED       7
#define SPN_CLIPBOARDDONE    8
#define SPN_ROWHEADERDBLCLK  9
#define SPN_COLUMNHEADERDBLCLK 10
#define SPN_SELCHANGED       11
#define SPN_ROWSDROPPED      13
#define SPN_COLUMNSDROPPED   14
#define SPN_CONTEXTMENU      15
#define SPN_BEGINEDIT        16
#define SPN_COLUMNCLICK      17
#define SPN_BUTTONDOWN       18
#define SPN_BUTTONLEAVE      19
#define SPN_BUTTONCLICK      20
#define SPN_BUTTONDRAGCLICK  21

/* Redraw flags of pfnSetCell and pfnClipboardAction. */
#define SPRF_CELL            0x01
#define SPRF_ROW             0x02
#define SPRF_COLUMN          0x04
#define SPRF_ROWCOUNT        0x08
#define SPRF_ROWHEADER       0x20
#define SPRF_COLUMNHEADER    0x40
#define SPRF_ASKSCOPE        0x80

/* The column dropped in the header (SPN_COLUMNSDROPPED outside the column
 * selection mode). */
typedef struct tSPREADMOVENOTIFY {
    NMHDR hdr;
    DWORD row;          /* 0xFFFF */
    DWORD target;       /* 0xFFFF outside the grid or over the row header */
    LONG  x, y;
    DWORD source;
    DWORD one;          /* 1 */
} tSPREADMOVENOTIFY;

/* SPM_SAVEVIEW and SPM_RESTOREVIEW. */
typedef struct tSPREADVIEWSTATE {
    DWORD row, column;
    DWORD extentRow, extentColumn;
    DWORD topRow, firstColumn;
} tSPREADVIEWSTATE;

/* The data of a paste handed to pfnClipboardAction: the clipboard block as
 * locked, and its size in bytes; the owner reads no byte beyond size. */
typedef struct tSPREADCLIPDATA {
    const BYTE* data;
    SIZE_T      size;
} tSPREADCLIPDATA;

/* The clipboard operations of the owner record: pfnQueryClipboard fills
 * up to capacity formats for WM_CUT, WM_COPY and WM_PASTE (answering their
 * number) or answers whether WM_CLEAR or WM_UNDO can be done;
 * pfnClipboardAction gives a global memory block in a format (WM_CUT,
 * WM_COPY), takes a tSPREADCLIPDATA (WM_PASTE) or acts (WM_CLEAR, WM_UNDO,
 * SPM_REDO, WM_DESTROYCLIPBOARD), answering redraw flags. */
typedef LRESULT (YQAPI *SPREADQUERYCLIPPROC)(struct tSPREADOWNER* owner, const tSPREADSEL* selection,
                                             UINT* formats, int capacity, UINT message);
typedef LRESULT (YQAPI *SPREADCLIPACTIONPROC)(struct tSPREADOWNER* owner, const tSPREADSEL* selection,
                                              const UINT* format, void* data, UINT message);
typedef DWORD (YQAPI *SPREADREDRAWSCOPEPROC)(struct tSPREADOWNER* owner, DWORD changedColumn, DWORD otherColumn);
typedef int (YQAPI *SPREADAUTOWIDTHPROC)(struct tSPREADOWNER* owner, DWORD column);

#endif
