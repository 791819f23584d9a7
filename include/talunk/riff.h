/* talunk/riff.h - RIFF reader and writer (four-character codes, 32-bit sizes).
 *
 * Every call works on a Win32 file handle opened by the caller, at the
 * handle's current file pointer, and keeps no state of its own.  Chunk sizes
 * and positions are unsigned 32-bit values, so RIFF files of 2 to 4 GB read
 * and write; a budget is the count of bytes left in the enclosing container
 * (the file body or a list body), or null for no limit.
 *
 * Damaged sizes never make a walk loop or move backwards: a chunk that would
 * end past the budget stops the walk with YQ_E_NOTFOUND, one that would end
 * past the end of the file with YQ_E_READ.
 */
#ifndef TALUNK_RIFF_H
#define TALUNK_RIFF_H

#include "base.h"
#include <mmsystem.h> /* FOURCC */

/* A chunk header as stored: code, then the data size (header and pad byte
 * excluded). */
typedef struct tYQRIFFCHUNKHEADER {
    FOURCC ckid;
    DWORD  cksize;
} tYQRIFFCHUNKHEADER;

/* Record of riff_ReadDataAlloc and riff64_ReadDataAlloc: the data size (in)
 * and the locked movable global memory block holding the data (out). */
typedef struct tYQRIFFDATA {
    DWORD dwSize;
    void* pData;
} tYQRIFFDATA;

#define YQRIFF_FOURCC(a, b, c, d) \
    ((DWORD)(BYTE)(a) | ((DWORD)(BYTE)(b) << 8) | ((DWORD)(BYTE)(c) << 16) | ((DWORD)(BYTE)(d) << 24))

/* Position and validation */
YQEXPORT HRESULT YQAPI riff_SaveLocation(HANDLE file, DWORD* position);  /* 0; the current file pointer */
YQEXPORT HRESULT YQAPI riff_RestoreLocation(HANDLE file, DWORD position); /* 0; seeks to position */
YQEXPORT HRESULT YQAPI riff_SeekDataStart(HANDLE file);                  /* 0; seeks to offset 12 */
YQEXPORT HRESULT YQAPI riff_ValidateChunkHeader(tYQRIFFCHUNKHEADER header); /* 0, YQ_E_ZEROCHUNK, or YQ_E_BADCHUNK when no RIFF file can hold the chunk */

/* Reading */
YQEXPORT HRESULT YQAPI riff_ReadFileID(HANDLE file, DWORD* size, FOURCC* form);     /* 0, YQ_E_NOTRIFF, YQ_E_BADCHUNK, YQ_E_READ; size: bytes after the form type */
YQEXPORT HRESULT YQAPI riff_ReadChunkHeader(HANDLE file, FOURCC* code, DWORD* size); /* 0, YQ_E_READ */
YQEXPORT HRESULT YQAPI riff_ReadListHeader(HANDLE file, FOURCC* listType, DWORD* size); /* 0, YQ_E_NOTLIST, YQ_E_BADCHUNK, YQ_E_READ; size: the body after the type */
YQEXPORT HRESULT YQAPI riff_ReadData(HANDLE file, void* buffer, DWORD size);         /* 0, YQ_E_READ; skips the pad byte */
YQEXPORT HRESULT YQAPI riff_ReadDataBounded(HANDLE file, void* buffer, DWORD size, DWORD bufferSize); /* 0, YQ_E_READ; stops at the next chunk */
YQEXPORT HRESULT YQAPI riff_ReadDataAlloc(HANDLE file, tYQRIFFDATA* record);         /* 0, YQ_E_READ, E_OUTOFMEMORY */
YQEXPORT HRESULT YQAPI riff_ReadANSIString(HANDLE file, LPSTR text, DWORD textSize, DWORD* size); /* 0, YQ_E_READ, E_OUTOFMEMORY; always terminated */
YQEXPORT ULONGLONG YQAPI riff_SkipChunk(HANDLE file, DWORD size);                  /* the size rounded up to even */

/* Writing */
YQEXPORT HRESULT YQAPI riff_WriteChunkHeader(HANDLE file, FOURCC code, DWORD size);  /* 0, YQ_E_WRITE */
YQEXPORT HRESULT YQAPI riff_WriteChunk(HANDLE file, FOURCC code, const void* data, DWORD size, DWORD* written); /* 0, YQ_E_WRITE; written: padded size + 8 */
YQEXPORT HRESULT YQAPI riff_WriteListHeader(HANDLE file, FOURCC listType, DWORD size); /* 0, YQ_E_WRITE; size counts the type */
YQEXPORT HRESULT YQAPI riff_WriteFileID(HANDLE file, FOURCC form, DWORD size);        /* 0, YQ_E_WRITE */
YQEXPORT HRESULT YQAPI riff_WriteANSIString(HANDLE file, LPCSTR text, DWORD* written); /* 0, YQ_E_WRITE, E_OUTOFMEMORY; written: an even count */
YQEXPORT HRESULT YQAPI riff_SetRIFFSize(HANDLE file, DWORD size);                   /* 0, YQ_E_WRITE */
YQEXPORT HRESULT YQAPI riff_UpdateRIFFSize(HANDLE file, LONG delta);               /* 0, YQ_E_READ, YQ_E_WRITE */

/* Finding and walking */
YQEXPORT HRESULT YQAPI riff_FindChunkHeader(HANDLE file, FOURCC code, DWORD* size, DWORD* budget);       /* 0, YQ_E_NOTFOUND, YQ_E_READ */
YQEXPORT HRESULT YQAPI riff_FindChunkHeaderInRIFF(HANDLE file, FOURCC code, DWORD* size, DWORD* budget); /* as above, over the top-level chunks */
YQEXPORT HRESULT YQAPI riff_FindListChunk(HANDLE file, FOURCC listType, DWORD* size, DWORD* budget);     /* 0, YQ_E_NOTFOUND, YQ_E_READ; size: the body */
YQEXPORT HRESULT YQAPI riff_FindListChunkFromStart(HANDLE file, FOURCC listType, DWORD* size);           /* as above, over the top-level chunks */
YQEXPORT HRESULT YQAPI riff_GetNumListEntries(HANDLE file, DWORD* count, DWORD* budget);                 /* 0 or the read failure that ended an unbounded count */
YQEXPORT HRESULT YQAPI riff_SeekListEntry(HANDLE file, DWORD index, DWORD* budget);                      /* 0, YQ_E_NOTFOUND, YQ_E_READ */
YQEXPORT HRESULT YQAPI riff_DeleteChunk(HANDLE file, FOURCC code, DWORD* removed, BOOL isList);         /* 0, YQ_E_NOTFOUND, YQ_E_READ, YQ_E_WRITE; the file is unchanged on failure */

#endif
