/* talun/prefs.h - the program's preferences: one fixed-layout record of
 * every user setting (g_Prefs, read directly by every subsystem), the
 * constant record of their defaults, and the table that says which field is
 * stored as which numbered setting of the program's settings store.
 *
 * The record's bytes are the checksummed image written by Prefs_Save: the
 * checksum (setting 10073) is the CRC-32 of the 3772 bytes between the reset
 * flag and the checksum field.  Only the UI thread changes the record; other
 * threads only read it. */
#ifndef TALUN_PREFS_H
#define TALUN_PREFS_H

#include <stddef.h>
#include "talunk.h"
#include "talun/prefslist.h"

/* One field per entry of the preferences list, then the fields without a
 * row that the program fills itself. */
#define TALUN_PREFS_FIELD(type, field, extent, setting, rowType, label, value) type field extent;
#pragma pack(push, 1)
typedef struct tPREFS {
    TALUN_PREFS_RECORD(TALUN_PREFS_FIELD)
    LONG     SoundEditorKind;  /* 0 none, 1 full editor, 2 light edition */
    LONG     fInternal1;       /* kept 0 or 1 */
    LONG     fInternal2;       /* kept 0 or 1 */
} tPREFS;
#pragma pack(pop)

static_assert(sizeof(tPREFS) == 4806, "preferences record size");
static_assert(offsetof(tPREFS, Checksum) - offsetof(tPREFS, ResetAllSettingsOnStartup) - 4 == 3772,
              "checksummed part of the preferences record");
static_assert(offsetof(tPREFS, ResetAllSettingsOnStartup) == 4, "reset flag after the version");
static_assert(offsetof(tPREFS, LastOpenProject) == 60 && offsetof(tPREFS, DefaultTempo) == 2988 &&
                  offsetof(tPREFS, DockerHeight) == 3088 && offsetof(tPREFS, Reserved10234) == 3372 &&
                  offsetof(tPREFS, RecordPath) == 4462 && offsetof(tPREFS, DefaultPreviewLevel) == 4790,
              "stored places of the preferences record's fields");

/* Number of the first byte and length of the checksummed part. */
#define YQPREFS_CRC_OFFSET 8
#define YQPREFS_CRC_BYTES  3772

/* Types of a settings-table row (low byte) and its flag. */
#define YQPF_TEXT      1
#define YQPF_SIGNED    2
#define YQPF_UNSIGNED  3
#define YQPF_HEX       4
#define YQPF_BOOL      5
#define YQPF_FLOAT     6
#define YQPF_DOUBLE    7
#define YQPF_INT64     9
#define YQPF_KEPT      0x8000 /* always written; survives a reset to defaults */

/* The setting number of the separator rows that split the table into groups. */
#define YQPREF_SEPARATOR 10300
#define YQPREF_FIRST     10000
#define YQPREF_LAST      10299
#define YQPREF_ROWS      284

/* One row of the settings table: label (null for unlabelled rows), the
 * field's offset in tPREFS, its size in bytes, its type, a reserved word and
 * the setting number. */
typedef struct YQPREFFIELD {
    LPCSTR label;
    DWORD  offset;
    DWORD  size;
    DWORD  type;
    DWORD  reserved;
    LONG   setting;
} YQPREFFIELD;

extern tPREFS g_Prefs;
extern const tPREFS g_DefaultPrefs;
extern const YQPREFFIELD g_PrefFields[YQPREF_ROWS];

/* The program's settings store, which preferences, recent files, favourites
 * and keyboard shortcuts are read from and written to.  Start-up sets it
 * once it has opened the store (YqMetric_Open); null until then, and every
 * read then gives the defaults and every write is dropped. */
void      Settings_SetStore(HYQMETRIC store);
HYQMETRIC Settings_GetStore(void);

/* Writes the record's settings (changed ones; kept ones always) with a fresh
 * checksum and the running flag cleared; 1. */
int     Prefs_Save(tPREFS* prefs);
/* CRC-32 (reflected, polynomial 0xEDB88320) without inversions. */
DWORD   Crc32_Update(DWORD crc, const void* bytes, DWORD count);
/* FindFirstFile finds the path (a folder when mustBeFolder is 1). */
BOOL    Path_Exists(LPCSTR path, BOOL mustBeFolder);

/* The row of a setting number, or null. */
const YQPREFFIELD* Prefs_FindField(LONG setting);
/* Copies the field of the setting from the record: a text field is cut to
 * the buffer and terminated, any other needs a buffer of at least its
 * size; the bytes copied, 0 when there is no such setting or no room. */
DWORD   Prefs_ReadField(const tPREFS* prefs, LONG setting, void* out, DWORD size);

/* The steps of loading and validation on their own, for a store given by
 * handle: the defaults overlaid with the stored values (a value of the
 * wrong length or type keeps its default); the range rules of validation
 * (no folders, engine or editor). */
void    Prefs_ReadStore(HYQMETRIC store, tPREFS* prefs);
void    Prefs_ValidateRanges(tPREFS* prefs);
/* A reset to defaults: every field not kept takes its default, and the
 * window placements, recent files and other reset ranges are deleted from
 * the store. */
void    Prefs_Reset(HYQMETRIC store, tPREFS* prefs);
/* Writes the record into a store (Prefs_Save's work for a given store). */
void    Prefs_WriteStore(HYQMETRIC store, tPREFS* prefs);
/* Writes one field of the record into a store (deleted when it holds its
 * default and is not kept). */
void    Prefs_WriteStoreField(HYQMETRIC store, const tPREFS* prefs, const YQPREFFIELD& field);

#endif
