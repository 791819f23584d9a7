/* talunk/viewfield.h - records shown and edited as tables of named fields:
 * a field table (_yqviewfield) says where each field lies in a record and
 * of what type it is; the kernel turns a field into text and back, and
 * builds grids on the spreadsheet grid (talunk/spreadgrid.h) from such
 * tables: a field grid (name, value, optional default), a list view (one
 * row per record of a kernel list) and a check list (one check box per
 * boolean field), and a small dialog that hosts a field grid. */
#ifndef TALUNK_VIEWFIELD_H
#define TALUNK_VIEWFIELD_H

#include "talunk/base.h"
#include "talunk/list.h"
#include "talunk/spreadgrid.h"

/* Field types (the low byte of _yqviewfield.type). */
#define YQVF_TEXT        1   /* zero-terminated text in a buffer of size bytes */
#define YQVF_INT         2   /* signed integer of 1, 2, 4 (or 8) bytes */
#define YQVF_UINT        3   /* unsigned integer of 1, 2, 4 (or 8) bytes */
#define YQVF_HEX         4   /* unsigned, shown in upper-case hexadecimal */
#define YQVF_BOOL        5   /* "TRUE" when non-zero */
#define YQVF_REAL        6   /* float (size 4) or double (size 8) */
#define YQVF_REALD       7   /* the same */
#define YQVF_BIT         8   /* one bit: size is the bit number from the byte at offset */
#define YQVF_INT64       9
#define YQVF_UINT64      10
#define YQVF_NOTBOOL     12  /* "TRUE" when zero */
#define YQVF_NOTBIT      13  /* one bit, inverted */
#define YQVF_CUSTOM      255 /* the field's callback gives and takes the text */
#define YQVF_READONLY    0x8000 /* shown grey, not editable */

/* A custom field's callback: code 13 fills text (length bytes) from the
 * value, code 12 stores text into the value and answers non-zero when the
 * value changed. */
typedef LRESULT (YQAPI *YQVIEWFIELDPROC)(LONG_PTR user, LPSTR text, int length, void* value, LPARAM reserved,
                                         UINT code);
#define YQVF_CODE_SET    12
#define YQVF_CODE_GET    13

typedef struct _yqviewfield {
    LPCSTR label;          /* the field's name */
    DWORD  offset;         /* byte offset of the value in the record */
    DWORD  size;           /* bytes; buffer size for text; bit number for bits */
    WORD   type;           /* YQVF_ type, YQVF_READONLY */
    YQVIEWFIELDPROC callback;  /* custom fields */
    LONG_PTR user;             /* custom fields */
} _yqviewfield;

/* The field's value as text (at most length bytes with the zero); returns
 * its length, 0 and an empty text for an unknown type or size. */
YQEXPORT int YQAPI YqViewGetFieldText(LPSTR text, int length, const void* record, const _yqviewfield* field);
/* Parses text into the field's value; non-zero when the value changed, 0
 * when it did not, when the text was refused, or for a size above 65,536. */
YQEXPORT BOOL YQAPI YqViewSetFieldText(void* record, const _yqviewfield* field, LPCSTR text);

/* A field grid: one row per field, the name, the value (editable unless
 * read-only) and, with a defaults record of the same layout, the default.
 * The grid keeps pointers to the record, the defaults and the table. */
YQEXPORT HWND YQAPI YqViewField_CreateSpread(HWND parent, const RECT* rect, int id, void* record,
                                             const void* defaults, const _yqviewfield* fields, int count);
YQEXPORT BOOL YQAPI YqViewField_SetupSpread(HWND grid, void* record, const void* defaults,
                                            const _yqviewfield* fields, int count);

/* A list view: one row per record of a pointer list, one column per column
 * description; a column's value is the index of the field it shows. */
YQEXPORT HWND YQAPI YqListView_Create(HWND parent, const RECT* rect, int id, HYQLIST list,
                                      const _yqviewfield* fields, tSPREADCOLUMN* columns, LPCSTR titles,
                                      int count);
YQEXPORT BOOL YQAPI YqListView_SetupSpread(HWND grid, HYQLIST list, const _yqviewfield* fields,
                                           tSPREADCOLUMN* columns, LPCSTR titles, int count);

/* A check list: one check box per boolean field, named by its label;
 * Enter and Space on a box send the grid's notification SPN_BUTTONCLICK. */
YQEXPORT HWND YQAPI YqCheckList_Create(HWND parent, const RECT* rect, int id, void* record,
                                       const _yqviewfield* fields, int count);
YQEXPORT BOOL YQAPI YqCheckList_SetupSpread(HWND grid, void* record, const _yqviewfield* fields, int count);

/* The field dialog's notification callback: the grid's notification, the
 * record and table; a non-zero answer is the dialog's answer to it. */
typedef LRESULT (YQAPI *YQVIEWFIELDNOTIFY)(const NMHDR* notification, void* record, const _yqviewfield* fields,
                                           int count, LONG_PTR data);

/* The field dialog, modal: IDOK or IDCANCEL. */
YQEXPORT INT_PTR YQAPI YqViewField_DialogBoxEx(HWND parent, const _yqviewfield* fields, int count, void* record,
                                               const void* defaults, LPCSTR title, YQVIEWFIELDNOTIFY callback,
                                               LONG_PTR callbackData);
/* The same dialog, modeless: its window, or null. */
YQEXPORT HWND YQAPI YqViewField_ShowDialog(HWND parent, const _yqviewfield* fields, int count, void* record,
                                           const void* defaults, LPCSTR title, YQVIEWFIELDNOTIFY callback,
                                           LONG_PTR callbackData);

/* Controls of the field dialog. */
#define YQVF_ID_TITLE    1026
#define YQVF_ID_GRID     1027

#endif
