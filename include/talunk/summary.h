/* talunk/summary.h - summary information (descriptive text items keyed by
 * four-character codes, as in a RIFF "INFO" list) and display lists
 * (clipboard-format blobs kept as "DISP" chunks). */
#ifndef TALUNK_SUMMARY_H
#define TALUNK_SUMMARY_H

#include "base.h"
#include <mmsystem.h> /* FOURCC */
#include <objidl.h>   /* IStream */

/* One summary item: its code and its text (own locked global block, or null). */
typedef struct _summaryitemtag {
    FOURCC id;
    LPSTR  text;
} _summaryitemtag;

/* A summary list: count items in one locked global block (null when none). */
typedef struct _summarylisttag {
    DWORD            count;
    _summaryitemtag* items;
#ifdef __cplusplus
    /* Writes the stream form; an empty list writes nothing.  The first failing write's code. */
    HRESULT YQAPI Persist(IStream* stream, int flag);
    /* Reads the stream form into list: 0, E_INVALIDARG, E_OUTOFMEMORY or the failing read's code. */
    static HRESULT YQAPI Create(IStream* stream, int flag, _summarylisttag* list);
#endif
} _summarylisttag;

/* Description of one known item kind. */
typedef struct tYQSUMMARYITEMDESC {
    char  fcc[5];    /* the code as text */
    char  name[64];  /* display name */
    LPSTR help;      /* help text */
} tYQSUMMARYITEMDESC;

/* One display item: clipboard format, data size and data (locked global block, or null). */
typedef struct _displayitemtag {
    DWORD format;
    DWORD size;
    void* data;
} _displayitemtag;

/* A display list: the caller's array of count items. */
typedef struct _displaylisttag {
    DWORD            count;
    _displayitemtag* items;
} _displaylisttag;

#define YQSUMMARY_KINDS 24 /* known item kinds */

/* Frees every text and the items; count 0.  0. */
YQEXPORT HRESULT YQAPI YqSummary_Free(_summarylisttag* list);
/* The index of the first item with id, else 0x8004E00A. */
YQEXPORT LONG YQAPI YqSummary_GetItemIndex(const _summarylisttag* list, FOURCC id);
/* The text of the first item with id, or null. */
YQEXPORT LPSTR YQAPI YqSummary_GetItemText(const _summarylisttag* list, FOURCC id);
/* Appends or replaces the item's text (null: no text): 0 or E_OUTOFMEMORY. */
YQEXPORT HRESULT YQAPI YqSummary_SetItem(_summarylisttag* list, FOURCC id, LPCSTR text);
/* Deep copy into an empty destination: 0 or E_OUTOFMEMORY (destination empty). */
YQEXPORT HRESULT YQAPI YqSummary_Copy(_summarylisttag* destination, const _summarylisttag* source);
/* 1 when both have the same count and texts (ids not compared), else 0. */
YQEXPORT BOOL YQAPI YqSummary_Compare(const _summarylisttag* a, const _summarylisttag* b);
/* Reads the chunks of an "INFO" list body (file at its first chunk, *budget its size). */
YQEXPORT HRESULT YQAPI YqSummary_Load(HANDLE file, _summarylisttag* list, DWORD* budget);
/* Writes a "LIST" "INFO" of the items with text; written: its size with header.  0, 0x8004E009. */
YQEXPORT HRESULT YQAPI YqSummary_Save(HANDLE file, const _summarylisttag* list, DWORD* written);
/* Finds the "INFO" list and in it the item: its text (terminated); the file pointer is restored. */
YQEXPORT HRESULT YQAPI YqSummary_GetStringFromFile(HANDLE file, FOURCC id, LPSTR text, DWORD textSize,
                                                   DWORD* budget);
/* Builds the table of item descriptions (once): 0, 0x8004E003 or the list's failure. */
YQEXPORT HRESULT YQAPI YqSummary_LoadResources(void);
/* Frees the table of item descriptions: 0. */
YQEXPORT HRESULT YQAPI YqSummary_FreeResources(void);
/* The description of index 0..23, or an empty record. */
YQEXPORT const tYQSUMMARYITEMDESC* YQAPI YqSummary_GetItem(LONG index);
/* The code packed from the record's first four characters. */
YQEXPORT FOURCC YQAPI YqSummary_GetFCC(const tYQSUMMARYITEMDESC* item);

/* Loads the blobs of the list's formats from "DISP" chunks within *budget: 0, 0x8004E008, E_OUTOFMEMORY. */
YQEXPORT HRESULT YQAPI displist_Load(HANDLE file, _displaylisttag* list, DWORD* budget);
/* Writes a "DISP" chunk per item with data; written: their total size.  0, 0x8004E009. */
YQEXPORT HRESULT YQAPI displist_Save(HANDLE file, const _displaylisttag* list, DWORD* written);
/* The first item of the format, or null. */
YQEXPORT _displayitemtag* YQAPI displist_GetItem(_displaylisttag* list, DWORD format);
/* Frees every item's blob: 0. */
YQEXPORT HRESULT YQAPI displist_Free(_displaylisttag* list);
/* A bitmap from the packed DIB of a RIFF file's "DISP" chunks, or null. */
YQEXPORT HBITMAP YQAPI displist_CreateBitmapFromFile(LPCSTR path);

#endif
