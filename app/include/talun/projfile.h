/* talun/projfile.h - the project file: the whole document in one RIFF-64
 * file whose form, lists and chunks are identified by GUIDs, each chunk
 * holding one object's project stream record (talun/projstream.h), written
 * shallow; the file's lists replace the stream's child counts.
 *
 * Saving and opening run on the job thread.  ProjFile_SaveAs is the save of
 * the Save and Save As commands: it writes a temporary file in the target's
 * folder and replaces the target only when the whole save succeeded, so a
 * failed or cancelled save leaves the previous file and the project's path
 * as they were.  Opening reads into a new document; every count and size
 * read from the file is bounded by its enclosing chunk, and a file that
 * ends inside a chunk opens with what it holds before that point, a detail
 * line, the result YQ_S_PROJECTDAMAGED and the document untitled, so that
 * the next save asks for a name.
 */
#ifndef TALUN_PROJFILE_H
#define TALUN_PROJFILE_H

#include "talun/records.h"
#include "talun/mixerstate.h"
#include "talun/results.h"

/* The form GUID of a project file: {46C429EF-904A-11D2-8722-00C04F8EDB8A}. */
#define YQPROJ_GUID_FORM_INIT { 0x46C429EF, 0x904A, 0x11D2, { 0x87, 0x22, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A } }

/* Texts of the project file. */
#define IDS_PROJ_PLUGINMISSING  21110 /* "The audio plug-in "%s" on track #$d was not found or did not load properly." */
#define IDS_PROJ_PRESETMISSING  21111 /* "... did not load properly. The plug-in preset could not be loaded." */
#define IDS_PROJ_DAMAGED        21112 /* "The project file %s is damaged ..." */

/* What the save and open jobs hand the project file and get back. */
typedef struct YQPROJFILEJOB {
    volatile LONG fCancel;       /* set by the user interface: the save or open stops with YQ_E_CANCELLED */
    LONG          nProgress;     /* 0 .. 100 */
    /* Called at every progress step on the job thread (optional). */
    void (CALLBACK* pfnProgress)(struct YQPROJFILEJOB* job, LONG percent);
    void*         pvUser;
    BOOL          fCopyMedia;    /* save: copy the media into the project's folder first */
    char          szPath[MAX_PATH]; /* open: the file being opened (used for relinking) */
    /* Results of an open. */
    BOOL          fMediaMissing; /* some media files were not found */
    BOOL          fDamaged;      /* the file ends inside a chunk or holds a damaged one */
    HGLOBAL       hBusTable;     /* the mixer state's bus table (movable memory; the job frees it) */
    DWORD         cbBusTable;
    LONG          cChains;       /* assignable effect chains read, in chain order */
    HGLOBAL       hChains;       /* movable block of cChains unpacked chain records (tASSIGNABLEFXRECORD) */
    char          szDetails[2048]; /* the detail lines of the open, one a line */
} YQPROJFILEJOB;

/* Frees the blocks an open left in the job record. */
void    ProjFile_FreeJobResults(YQPROJFILEJOB* job);

/* ---- The file stream: an IStream over an open file handle ----
 * Reads and writes go to the handle's current position.  A bounded window
 * limits reads to [start, start + length) and grows with what is written;
 * a based window makes positions relative to its start.  Setting a mode
 * that is set already is E_INVALIDARG: windows do not nest. */
HRESULT FileStream_Init(IStream** out, HANDLE file);
HRESULT FileStream_SetFile(IStream* stream, HANDLE file);
HRESULT FileStream_SetWindow(IStream* stream, BOOL fBounded, BOOL fBased, ULONGLONG start, ULONGLONG length);
/* A stream that only reads may keep a read cache (on: its position is its
 * own, not the file handle's; writes are refused until it is turned off).
 * FileStream_ReadAt reads at a position of the file (not of the window),
 * through the cache when it is on; fewer bytes than asked at the file's
 * end. */
HRESULT FileStream_SetReadCache(IStream* stream, BOOL fOn);
HRESULT FileStream_ReadAt(IStream* stream, ULONGLONG position, void* buffer, ULONG bytes, ULONG* got);
/* A stream that writes a new file may keep a write cache (on: its position
 * is its own and its bytes reach the file when the cache fills or is
 * turned off, which leaves the file pointer at the stream's position).
 * The chunks of the file's RIFF-64 layout are begun and completed through
 * the stream: in its cache while it keeps one, else on the file with the
 * kernel's riff64 calls (a list when listType is given). */
HRESULT FileStream_SetWriteCache(IStream* stream, BOOL fOn);
HRESULT FileStream_PrepareChunk(IStream* stream, HANDLE file, const GUID* id, const GUID* listType, ULONGLONG* start);
HRESULT FileStream_CompleteChunk(IStream* stream, HANDLE file, ULONGLONG start);
void    FileStream_Uninit(IStream* stream);

/* ---- Saving and opening ----
 * ProjFile_Save writes the whole document to the empty file open for
 * writing (the stream wraps the same handle); mode 0, 1 or 2.  The
 * project's szFilePath is the path the file is saved under. */
HRESULT ProjFile_Save(HANDLE file, IStream* stream, YQPROJECT* doc, LONG mode, YQPROJFILEJOB* job);
/* Saves to path through a temporary file in its folder (see above); on
 * success the path becomes the project's and the project is titled. */
HRESULT ProjFile_SaveAs(YQPROJECT* doc, LPCSTR path, LONG mode, YQPROJFILEJOB* job);
/* Reads the file into the new document made by Project_Create. */
HRESULT ProjFile_Open(HANDLE file, IStream* stream, YQPROJECT* doc, DWORD reserved, YQPROJFILEJOB* job);
/* 1 when the file begins with a RIFF-64 header of the project form (its
 * content size after the 40-byte header in *size), else 0. */
BOOL    ProjFile_IsProjectFile(HANDLE file, ULONGLONG* size);
/* Finds a moved media file: the stored path; the file's name in the folder
 * of the current project path; the stored path with oldBase replaced by
 * newBase; the file's name in the folder of searchFolder.  0 and the path
 * replaced when found, YQ_S_MEDIAOFFLINE when not; *out is cleared. */
HRESULT ProjFile_LocateMediaFile(LPCSTR projectPath, LPSTR path, LPCSTR oldBase, LPCSTR newBase,
                                 LPCSTR searchFolder, DWORD* out);

#endif
