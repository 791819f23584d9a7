/* yqfileio/fileapi.h - the filter list, type detection and the flat file
 * functions: open, describe, create, save and close files.
 */
#ifndef YQFILEIO_FILEAPI_H
#define YQFILEIO_FILEAPI_H

#include "filefilter.h"

/* Result codes of the file library beside the system's own (talunk/base.h). */
#define YQ_E_DISKFULL        ((HRESULT)0x8004E002L) /* disk full */
#define YQ_E_ACCESSDENIED    ((HRESULT)0x8004E005L) /* access denied, write-protected or locked */
#define YQ_E_UNSUPPORTED     ((HRESULT)0x8004E00BL) /* the data is not in a supported form */
#define YQ_E_BADNAME         ((HRESULT)0x8004E00DL) /* invalid name or drive */
#define YQ_E_NODECODER       ((HRESULT)0x8004E011L) /* no decoder, or no conversion */
#define YQ_E_CODEC           ((HRESULT)0x8004E01EL) /* a codec conversion failed */
#define YQ_E_TOOMANYFILES    ((HRESULT)0x8004E026L) /* too many open files */
#define YQ_E_FILEEXISTS      ((HRESULT)0x8004E032L) /* the file exists */
#define YQ_E_REFUSEDFORM     ((HRESULT)0x8004E033L) /* a refused RIFF form */

/* YqFindFileTypes flags. */
#define YQFILETYPES_NODSCACHE 0x001 /* skip the DirectShow-cache filters */
#define YQFILETYPES_PROJECT   0x100 /* add the project placeholder and the edit decision list */

/* YqGetFileInfo flags. */
#define YQFILEINFO_NOTEXTS   0x01 /* the filter may leave name, description and filter string empty */
#define YQFILEINFO_SCALARS   0x02 /* free the blocks: only the scalar fields are wanted */

/* The handle block of an open or created file. */
typedef struct tYQFILE {
    IYqFileFilter* filter;   /* the filter that serves the file */
    LONG     cookie;         /* the filter's index */
    DWORD    sideText;       /* from the create record */
    DWORD    sideTextWide;
    HYQLIST  markers;        /* summary lists for the side text file (the holder's) */
    HYQLIST  regions;
    HYQLIST  commands;
    HYQLIST  infoTexts;
    char     path[260];      /* path of a created file, empty for opened files */
    YQFILTERFILE file;       /* the filter's own file handle */
    DWORD    reserved;
} tYQFILE;

/* Filter list */
/* Builds the list on the first call and counts the others; S_OK. */
YQEXPORT HRESULT YQAPI YqFindFileTypes(DWORD flags);
/* Undoes one YqFindFileTypes; the last one releases the list; S_OK. */
YQEXPORT HRESULT YQAPI YqReleaseFileTypes(void);
/* The cookie of the filter that reads the file; S_OK, 0x8004E033, 0x8004E016 or an open failure. */
YQEXPORT HRESULT YQAPI YqGetFileInfoCookie(HANDLE file, LPCSTR path, LONG* cookie);
/* A Win32 error as one of the library's codes, or the default. */
YQEXPORT HRESULT YQAPI YqFileIO_MapWin32Error(DWORD error, HRESULT defaultCode);

/* Opening and closing */
/* Detects the filter and opens the file; the filter's Open result. */
YQEXPORT HRESULT YQAPI YqOpenFile(HYQFILE* file, LPCSTR path, DWORD mode);
/* Opens with the filter at the cookie; E_INVALIDARG outside the list. */
YQEXPORT HRESULT YQAPI YqOpenFileWithCookie(HYQFILE* file, LPCSTR path, DWORD mode, LONG cookie);
/* Opens with the filter named by the record's filter index. */
YQEXPORT HRESULT YQAPI YqOpenFileEx(HYQFILE* file, LPCSTR path, DWORD mode, const YQFILETYPEINFO* type);
/* Closes the file and frees the handle; the filter's Close result. */
YQEXPORT HRESULT YQAPI YqCloseFile(HYQFILE file);

/* Describing files */
/* Describes the file by path (detection); S_OK whenever a filter was found. */
YQEXPORT HRESULT YQAPI YqGetFileInfo(LPCSTR path, YQFILEINFO* info, DWORD flags);
/* The same on an open handle or path, with a cookie (-1: detect). */
YQEXPORT HRESULT YQAPI YqGetFileInfoEx(HANDLE file, LPCSTR path, YQFILEINFO* info, DWORD flags, LONG cookie);
/* Describes the file with the filter at the cookie; the fill's result. */
YQEXPORT HRESULT YQAPI YqGetFileInfoWithCookie(LONG cookie, LPCSTR path, YQFILEINFO* info, DWORD flags);
/* Describes an open file; the filter's result (a failure leaves only the filter index). */
YQEXPORT HRESULT YQAPI YqGetOpenFileInfo(HYQFILE file, YQFILEINFO* info);

/* Describing streams */
/* Describes stream index of an open file; GetStreamInfo's result. */
YQEXPORT HRESULT YQAPI YqGetStreamInfo(HYQFILE file, LONG index, YQSTREAMINFO* info, DWORD flags);
/* Describes stream index of the file at path (detection). */
YQEXPORT HRESULT YQAPI YqGetStreamInfoByPath(LPCSTR path, LONG index, YQSTREAMINFO* info, DWORD flags);
/* The same on an open handle (INVALID_HANDLE_VALUE: the call opens path). */
YQEXPORT HRESULT YQAPI YqGetStreamInfoEx(HANDLE file, LPCSTR path, LONG index, YQSTREAMINFO* info, DWORD flags);

/* Creating and saving */
/* Creates the file and adds its streams; the last Create or AddStream result. */
YQEXPORT HRESULT YQAPI YqCreateFile(HYQFILE* file, LPCSTR path, YQCREATEINFO* info);
/* Writes the created file's data, with progress and cancel (0x8004E00C). */
YQEXPORT HRESULT YQAPI YqSaveData(HYQFILE file, WRITE_STATUS* status, YQWRITEPROGRESS progress);

/* Summary lists */
/* Appends the file's marker records of the kinds to the list. */
YQEXPORT HRESULT YQAPI YqGetSummaryInfo(HYQFILE file, HYQLIST list, DWORD kinds);
/* Hands marker records to the file; E_INVALIDARG for a side-text handle. */
YQEXPORT HRESULT YQAPI YqSetSummaryInfo(HYQFILE file, HYQLIST list, DWORD kinds);

/* Filter dialogs */
/* The filter's own file dialog; E_INVALIDARG outside the list. */
YQEXPORT HRESULT YQAPI YqSetFileInfo(HWND owner, YQFILEINFO* info, DWORD flags);
/* The filter's own stream dialog. */
YQEXPORT HRESULT YQAPI YqSetStreamInfo(HWND owner, YQFILEINFO* info, YQSTREAMINFO* stream, YQSTREAMINFO* second,
                                       DWORD flags, DWORD secondFlags);
/* TRUE when the filter offers a file dialog. */
YQEXPORT BOOL YQAPI YqIsMoreFileInfo(YQFILEINFO* info);
/* TRUE when the filter offers a stream dialog. */
YQEXPORT BOOL YQAPI YqIsMoreStreamInfo(YQFILEINFO* info, YQSTREAMINFO* stream);

#endif
