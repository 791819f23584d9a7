/* talunk/riff64.h - RIFF-64 reader and writer (GUID identifiers, 64-bit
 * sizes, chunks on 8-byte boundaries).
 *
 * Every call works on a Win32 file handle opened by the caller, at the
 * handle's current file pointer, and keeps no state of its own.  A stored
 * chunk size counts the 24-byte header; readers round data sizes up to a
 * multiple of 8, so chunks stored with or without their padding read alike.
 * A budget is the signed count of bytes left in the enclosing container, or
 * null for no limit.  A stored size below the header's own 24 bytes is
 * YQ_E_BADCHUNK; walks never loop or move backwards.
 */
#ifndef TALUNK_RIFF64_H
#define TALUNK_RIFF64_H

#include "base.h"
#include "riff.h"

/* {66666972-912E-11CF-A5D6-28DB04C10000}: the file header ("riff") */
#define YQRIFF64_GUID_RIFF_INIT { 0x66666972, 0x912E, 0x11CF, { 0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00 } }
/* {7473696C-912F-11CF-A5D6-28DB04C10000}: a list chunk ("list") */
#define YQRIFF64_GUID_LIST_INIT { 0x7473696C, 0x912F, 0x11CF, { 0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00 } }

/* A chunk header as stored: identifier, then the size of the whole chunk. */
#pragma pack(push, 1)
typedef struct tYQRIFF64CHUNKHEADER {
    GUID      id;
    ULONGLONG size;
} tYQRIFF64CHUNKHEADER;
#pragma pack(pop)

/* Position */
YQEXPORT HRESULT YQAPI riff64_SaveLocation(HANDLE file, ULONGLONG* position);   /* 0; the current file pointer */
YQEXPORT HRESULT YQAPI riff64_RestoreLocation(HANDLE file, ULONGLONG position); /* 0; seeks to position */
YQEXPORT HRESULT YQAPI riff64_SeekDataStart(HANDLE file);                       /* 0; seeks to offset 40 */
YQEXPORT LONGLONG YQAPI riff64_AmountWritten(HANDLE file, ULONGLONG start);     /* current file pointer - start */

/* Reading */
YQEXPORT HRESULT YQAPI riff64_ReadFileID(HANDLE file, ULONGLONG* size, GUID* form);      /* 0, YQ_E_NOTRIFF, YQ_E_BADCHUNK, YQ_E_READ; size: stored size - 40 */
YQEXPORT HRESULT YQAPI riff64_ReadChunkHeader(HANDLE file, GUID* id, ULONGLONG* size);   /* 0, YQ_E_READ, YQ_E_BADCHUNK; size: the data size */
YQEXPORT HRESULT YQAPI riff64_ReadListHeader(HANDLE file, GUID* listType, ULONGLONG* size); /* 0, YQ_E_NOTLIST, YQ_E_BADCHUNK, YQ_E_READ; size: the body */
YQEXPORT HRESULT YQAPI riff64_ReadData(HANDLE file, void* buffer, ULONGLONG size);       /* 0, YQ_E_READ; skips the padding */
YQEXPORT HRESULT YQAPI riff64_ReadDataBounded(HANDLE file, void* buffer, ULONGLONG size, DWORD bufferSize); /* 0, YQ_E_READ; stops at the next chunk */
YQEXPORT HRESULT YQAPI riff64_ReadDataAlloc(HANDLE file, tYQRIFFDATA* record);           /* 0, YQ_E_READ, E_OUTOFMEMORY */
YQEXPORT ULONGLONG YQAPI riff64_SkipChunk(HANDLE file, ULONGLONG size);                /* the size rounded up to a multiple of 8 */

/* Writing */
YQEXPORT HRESULT YQAPI riff64_WriteFileID(HANDLE file, GUID form, ULONGLONG size);       /* 0, YQ_E_WRITE; stores size + 24 */
YQEXPORT HRESULT YQAPI riff64_WriteChunkHeader(HANDLE file, GUID id, ULONGLONG dataSize); /* 0, YQ_E_WRITE; stores dataSize + 24 */
YQEXPORT HRESULT YQAPI riff64_WriteListHeader(HANDLE file, GUID listType, ULONGLONG size); /* 0, YQ_E_WRITE; size counts the type */
YQEXPORT HRESULT YQAPI riff64_WriteData(HANDLE file, const void* buffer, ULONGLONG size, ULONGLONG* written); /* 0, YQ_E_WRITE; written: with padding */
YQEXPORT HRESULT YQAPI riff64_WriteChunk(HANDLE file, GUID id, const void* data, ULONGLONG size, ULONGLONG* written); /* 0, YQ_E_WRITE; written: padded size + 24 */
YQEXPORT HRESULT YQAPI riff64_WriteToFile(HANDLE file, const void* buffer, ULONGLONG length); /* 0, YQ_E_WRITE; no padding */
YQEXPORT HRESULT YQAPI riff64_Pad(HANDLE file, ULONGLONG start);                         /* 0, YQ_E_WRITE; pads to a multiple of 8 from start */
YQEXPORT HRESULT YQAPI riff64_PrepareChunk(HANDLE file, GUID id, ULONGLONG* start);      /* 0, YQ_E_WRITE */
YQEXPORT HRESULT YQAPI riff64_PrepareList(HANDLE file, GUID listType, ULONGLONG* start); /* 0, YQ_E_WRITE */
YQEXPORT HRESULT YQAPI riff64_CompleteChunk(HANDLE file, ULONGLONG start);               /* 0, YQ_E_WRITE; stores the padded size */
YQEXPORT HRESULT YQAPI riff64_WriteChunkToFile(HANDLE file, GUID id, const void* data, ULONGLONG size); /* 0, YQ_E_WRITE */
YQEXPORT HRESULT YQAPI riff64_SetRIFFSize(HANDLE file, ULONGLONG size);                  /* 0, YQ_E_WRITE; stores size + 24 */
YQEXPORT HRESULT YQAPI riff64_UpdateRIFFSize(HANDLE file, LONGLONG delta);               /* 0, YQ_E_READ, YQ_E_WRITE */

/* Finding and walking */
YQEXPORT HRESULT YQAPI riff64_FindChunkHeader(HANDLE file, GUID id, ULONGLONG* size, LONGLONG* budget);       /* 0, YQ_E_NOTFOUND, YQ_E_READ, YQ_E_BADCHUNK */
YQEXPORT HRESULT YQAPI riff64_FindChunkHeaderInRIFF(HANDLE file, GUID id, ULONGLONG* size, LONGLONG* budget); /* as above, over the top-level chunks */
YQEXPORT HRESULT YQAPI riff64_FindListChunk(HANDLE file, GUID listType, ULONGLONG* size, LONGLONG* budget);   /* 0, YQ_E_NOTFOUND, YQ_E_READ, YQ_E_BADCHUNK; size: the body */
YQEXPORT HRESULT YQAPI riff64_FindListChunkFromStart(HANDLE file, GUID listType, ULONGLONG* size);            /* as above, over the top-level chunks */
YQEXPORT HRESULT YQAPI riff64_GetNumListEntries(HANDLE file, DWORD* count, LONGLONG* budget);                 /* 0 or the failure that ended an unbounded count */
YQEXPORT HRESULT YQAPI riff64_SeekListEntry(HANDLE file, DWORD index, LONGLONG* budget);                      /* 0, YQ_E_NOTFOUND, YQ_E_READ, YQ_E_BADCHUNK */
YQEXPORT HRESULT YQAPI riff64_ValidateChunkHeader(tYQRIFF64CHUNKHEADER header);                               /* 0, YQ_E_ZEROCHUNK, or YQ_E_BADCHUNK below 24 bytes */

#endif
