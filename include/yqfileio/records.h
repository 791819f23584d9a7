/* yqfileio/records.h - the description records exchanged with the file
 * library, and their copy and free calls.
 *
 * The caller owns a record (usually on its stack); the blocks it points to
 * are zero-filled movable global memory owned by the record and released
 * only by the free calls, which also know the blocks a filter added.  The
 * copy calls make deep copies that are freed independently of the source.
 * Texts are 8-bit, zero-terminated, in the system code page.
 */
#ifndef YQFILEIO_RECORDS_H
#define YQFILEIO_RECORDS_H

#include "talunk/base.h"
#include "talunk/pixeltypes.h"
#include <mmreg.h>
#include <stddef.h>
#include <objidl.h>

/* Interface ids are defined in every module that includes the headers;
 * the linker keeps one copy. */
#define YQ_DEFINE_GUID(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
    YQ_EXTERN_C const GUID DECLSPEC_SELECTANY name = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}}

/* Stream kinds, one bit each (also masks). */
#define YQSTREAM_AUDIO    0x01
#define YQSTREAM_VIDEO    0x02
#define YQSTREAM_MIDI     0x04
#define YQSTREAM_TEXT     0x08
#define YQSTREAM_PROJECT  0x10 /* file types only: the project placeholder */
#define YQSTREAM_EDL      0x20 /* file types only: the edit decision list */
#define YQSTREAM_DV       0x80 /* the media reader's interleaved DV output */

/* File type capabilities (GetCaps). */
#define YQFILECAPS_OPEN   0x01 /* offered for opening */
#define YQFILECAPS_WRITE  0x02 /* offered for writing */

/* One file type (one filter of the list). */
typedef struct YQFILETYPEINFO {
    LONG  filterIndex;       /* the filter's cookie */
    DWORD caps;              /* YQFILECAPS_* */
    DWORD streamKinds;       /* YQSTREAM_* mask */
    char  name[128];
    char  description[1024];
    char  filterString[128]; /* "display|pattern|" */
    DWORD extraSize;         /* 0 when none */
    void* extra;             /* filter-defined block */
} YQFILETYPEINFO;

/* The 32-byte audio extension block of a stream record. */
typedef struct YQAUDIOEXTENSION {
    DWORD size;              /* 32 */
    BYTE  reserved[28];
} YQAUDIOEXTENSION;

/* The 64-byte video extension block (YQVIDEOEXTENSION) is the kernel's
 * (talunk/pixeltypes.h). */

/* One stream of a file. */
typedef struct YQSTREAMINFO {
    DWORD    kind;               /* 1, 2, 4 or 8 */
    DWORD    reserved1[2];
    LONG     filterIndex;        /* the filter whose free and copy operations apply */
    BYTE     reserved2[1572];
    DWORD    streamNumber;
    DWORD    reserved3;
    char     name[64];
    DWORD    reserved4;
    LONGLONG start;              /* 100 ns */
    LONGLONG length;             /* 100 ns */
    DWORD    reserved5;
    char     formatName[260];
    void*    format;             /* WAVEFORMATEX or BITMAPINFOHEADER with colours */
    void*    extension;          /* YQAUDIOEXTENSION or YQVIDEOEXTENSION */
    double   frameRate;          /* video: frames per second */
    LONGLONG sampleCount;        /* audio: sample frames */
    LONGLONG frameCount;         /* video: frames */
    void*    filterExtra;        /* the filter's own block */
    DWORD    reserved6;
} YQSTREAMINFO;

/* One file. */
typedef struct YQFILEINFO {
    YQFILETYPEINFO type;
    LONG          streamCount;
    DWORD         streamKindMask;
    DWORD         reserved1;
    LONGLONG      duration;      /* longest stream, 100 ns; -1 until known */
    YQSTREAMINFO* streams;       /* streamCount records, or null */
    DWORD         extraSize;
    void*         extra;
    DWORD         reserved2;
} YQFILEINFO;

/* One writable format of a file type. */
typedef struct YQFILEFORMATINFO {
    LONG           formatIndex;
    YQFILETYPEINFO type;
    DWORD          streamKind;   /* 0 when none */
    char           name[128];
    DWORD          extraSize;
    void*          extra;
} YQFILEFORMATINFO;

/* One attribute set of a format. */
typedef struct YQFILEATTRIBINFO {
    LONG             attribIndex;
    YQFILEFORMATINFO format;     /* deep copy: free with YqFreeFileFormatInfo */
    char             name[128];
    BYTE             reserved[8];
} YQFILEATTRIBINFO;

/* Create flag bit 0: pull each stream's data through a read-ahead stream. */
#define YQCREATE_READAHEAD 0x01

/* What YqCreateFile shall create; the caller owns the three arrays. */
typedef struct YQCREATEINFO {
    YQFILETYPEINFO type;         /* its filter index selects the filter */
    DWORD          createFlags;
    LONG           streamCount;
    IStream**      sources;      /* the data sources, one per stream */
    void**         sourceFormats;/* the sources' formats (WAVEFORMATEX for audio) */
    YQSTREAMINFO** streams;      /* what to write */
    DWORD          sideText;     /* non-zero: also write the summary side text file */
    DWORD          sideTextWide; /* non-zero: in 16-bit characters */
    void*          templateData; /* block handed to the filter's Create */
    DWORD          templateSize;
} YQCREATEINFO;

/* The caller's progress record for writing; the filters read only total. */
typedef struct WRITE_STATUS {
    LONGLONG value;              /* the caller's own */
    LONGLONG total;              /* the range the progress positions are scaled to */
} WRITE_STATUS;

/* Progress callback of writing: zero cancels. */
typedef int (CALLBACK* YQWRITEPROGRESS)(WRITE_STATUS* status, LONGLONG position);

#ifdef __cplusplus
static_assert(sizeof(YQAUDIOEXTENSION) == 32, "audio extension is 32 bytes");
static_assert(sizeof(YQVIDEOEXTENSION) == 64, "video extension is 64 bytes");
static_assert(offsetof(YQSTREAMINFO, streamNumber) == 1588, "stream number after the reserved area");
#endif

/* Copies the record, deep-copying its extra block; S_OK or E_OUTOFMEMORY. */
YQEXPORT HRESULT YQAPI YqCopyFileTypeInfo(YQFILETYPEINFO* destination, const YQFILETYPEINFO* source);
/* Frees the extra block; S_OK. */
YQEXPORT HRESULT YQAPI YqFreeFileTypeInfo(YQFILETYPEINFO* record);
/* Deep copy with the type's extra, every stream and the extra; S_OK or E_OUTOFMEMORY. */
YQEXPORT HRESULT YQAPI YqCopyFileInfo(YQFILEINFO* destination, const YQFILEINFO* source);
/* Frees the extra, every stream and the array, and the type's extra; S_OK. */
YQEXPORT HRESULT YQAPI YqFreeFileInfo(YQFILEINFO* record);
/* Deep copy of format, extension and (through its filter) the filter extra; S_OK or E_OUTOFMEMORY. */
YQEXPORT HRESULT YQAPI YqCopyStreamInfo(YQSTREAMINFO* destination, const YQSTREAMINFO* source);
/* Frees what the filter and the record hold: format, extension, filter extra; S_OK. */
YQEXPORT HRESULT YQAPI YqFreeStreamInfo(YQSTREAMINFO* record);
/* Frees only the filter extra block (through its filter); S_OK. */
YQEXPORT HRESULT YQAPI YqFreeStreamExtraInfo(YQSTREAMINFO* record);
/* Copies the record and its extra block; S_OK or E_OUTOFMEMORY. */
YQEXPORT HRESULT YQAPI YqCopyFileFormatInfo(YQFILEFORMATINFO* destination, const YQFILEFORMATINFO* source);
/* Frees the extra block; S_OK. */
YQEXPORT HRESULT YQAPI YqFreeFileFormatInfo(YQFILEFORMATINFO* record);
/* Frees the template block (the arrays are the caller's); S_OK. */
YQEXPORT HRESULT YQAPI YqFreeCreateInfo(YQCREATEINFO* record);
/* The display name of a video compressor's FOURCC ("Uncompressed Video" for 0); S_OK. */
YQEXPORT HRESULT YQAPI YqFileIO_GetCodecName(DWORD fourcc, LPSTR buffer, int size);
/* The display name of a stream kind ("Unknown Stream" for others); S_OK. */
YQEXPORT HRESULT YQAPI YqGetStreamTypeName(DWORD kind, LPSTR buffer, int size);
/* Fills the type record of the filter at the cookie; the filter's GetStreamKinds result, E_INVALIDARG. */
YQEXPORT HRESULT YQAPI YqFileIO_FillFileTypeInfo(LONG cookie, YQFILETYPEINFO* record);

#endif
