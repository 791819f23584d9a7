/* talun/shortcuts.h - the program's keyboard shortcut tables: one table of
 * commands with a default key and up to four current keys per window kind
 * (key context), the accelerator tables built from them, the key names in
 * the main menu, and the user's changes kept as binary settings 1200 + the
 * context's index.  UI thread only. */
#ifndef TALUN_SHORTCUTS_H
#define TALUN_SHORTCUTS_H

#include "talun/shellheader.h"

#include <stddef.h>
#include "talunk.h"

/* Key flags: the system's accelerator flags and two of the program's. */
#define YQKEY_VIRTKEY   0x01
#define YQKEY_NOINVERT  0x02
#define YQKEY_SHIFT     0x04
#define YQKEY_CONTROL   0x08
#define YQKEY_ALT       0x10
#define YQKEY_RESERVED  0x20 /* fixed: shown " (Reserved)", not removable */
#define YQKEY_NOACCEL   0x40 /* never an accelerator: the owning window handles it */

#define YQKEY_CONTEXTS      9
#define YQKEY_MAXENTRIES    200
#define YQKEY_SETTING       1200 /* + the context's index */
#define YQKEY_RECORDBYTES   10
#define YQKEY_MAXSTORED     2000

/* Key contexts. */
#define YQKEYCTX_MAIN          0
#define YQKEYCTX_TRACKVIEW     1
#define YQKEYCTX_MEDIAEXPLORER 2
#define YQKEYCTX_TRIMMER       3
#define YQKEYCTX_VIDEOPREVIEW  4
#define YQKEYCTX_VIDEOEFFECT   5
#define YQKEYCTX_MIXERVIEW     6
#define YQKEYCTX_EDLVIEW       7
#define YQKEYCTX_MEDIAMANAGER  8

/* Keys_Apply flags. */
#define YQKEYS_RESET   1
#define YQKEYS_LOAD    2
#define YQKEYS_BUILD   4

typedef struct YQKEY {
    BYTE flags;
    BYTE key;   /* virtual key; 0 ends a list of keys */
} YQKEY;

typedef struct YQKEYENTRY {
    WORD   command;   /* WM_COMMAND id; 0 ends the table */
    WORD   reserved;
    LPCSTR name;
    YQKEY  defaultKey;
    YQKEY  keys[4];
    WORD   reserved2;
} YQKEYENTRY;

typedef struct YQKEYCONTEXT {
    char        name[64];
    YQKEYENTRY* table;
} YQKEYCONTEXT;

/* One stored change: the entry's index in its table and its four keys. */
#pragma pack(push, 1)
typedef struct YQKEYRECORD {
    WORD  index;
    YQKEY keys[4];
} YQKEYRECORD;
#pragma pack(pop)
static_assert(sizeof(YQKEYRECORD) == YQKEY_RECORDBYTES, "stored key record");

/* Resets (1), loads the stored changes (2) and rebuilds the accelerator
 * tables and the main menu's key texts (4); 0 when the main menu does not
 * exist yet, else 1. */
int     Keys_Apply(DWORD flags);
/* Stores every table's changes and destroys every accelerator table. */
void    Keys_Save(void);
/* The context record (name and table) of index 0 to 8, else null. */
const YQKEYCONTEXT* Keys_GetContext(int context);
/* The accelerator table of a context (null when it has none); the "Main"
 * one is what the message loop translates with. */
HACCEL  Keys_GetAccelerators(int context);
/* The display name of a key ("Ctrl+Shift+Z"); the length written. */
int     Keys_KeyName(BYTE flags, BYTE key, LPSTR text, int size);
/* Puts the key names of a context's entries into the menu's items. */
void    Keys_UpdateMenuTexts(HMENU menu, int context);

/* The steps of Keys_Apply one by one, for a given store. */
void    Keys_Reset(void);
/* Replaces entries' keys with the stored records of a context: whole
 * 10-byte records only; one that names no entry of the table is ignored. */
void    Keys_LoadRecords(int context, const void* data, DWORD size);
void    Keys_Load(HYQMETRIC store);
/* Builds a context's accelerator table from its entries (keeping the old one
 * when no entry gives an accelerator); the accelerators collected. */
int     Keys_BuildAccelerators(int context);
/* The records of a context's changed entries (10 bytes each); the count. */
int     Keys_CollectRecords(int context, YQKEYRECORD* out, int capacity);
void    Keys_SaveTo(HYQMETRIC store);

#endif
