/* yqfileio/filedialogs.h - the library's Open and Save As dialogs over its
 * file types, the settings page of a filter shown in a host's window, and
 * the priming of every filter's lists.
 *
 * The dialogs are the system's Explorer-style dialogs with a panel of the
 * library below them: the Open dialog's panel shows what the selected file
 * holds (type, streams, length, format, attributes), the Save dialog's
 * lists the streams to save and shows the chosen type's settings page.
 * Both offer "Re&cent:" folders (the kernel's list "MRU Folders") and list
 * the library's types sorted by their filter strings, then "All Project
 * And Media Files" and "All Files (*.*)".  Settings of the library: 100
 * and 101 the Open dialog's last type index (1 to 200) and folder, 102
 * and 103 the Save dialog's.
 */
#ifndef YQFILEIO_FILEDIALOGS_H
#define YQFILEIO_FILEDIALOGS_H

#include "records.h"

/* Flags of YQFILE_DLG_PARAMS. */
#define YQFILEDLG_MULTISELECT 0x01

typedef LRESULT (CALLBACK* YQFILEDLGHELP)(HWND dialog, HELPINFO* help);

/* What the caller asks of a dialog. */
typedef struct YQFILE_DLG_PARAMS {
    LPCSTR        title;          /* the caption, or NULL for the system's */
    DWORD         streamKinds;    /* types whose kinds are 0 or share a bit are listed */
    DWORD         flags;          /* YQFILEDLG_* */
    DWORD         bufferSize;     /* the path buffer's size with several files */
    DWORD         fileOffset;     /* out: where the first name starts in the path */
    DWORD         reserved[2];
    YQFILEDLGHELP help;           /* the panel's help requests, or NULL */
    LPCSTR        extension;      /* preselects the type of pattern "*.<extension>", or NULL */
    DWORD         allMedia;       /* 1: preselects "All Project And Media Files" without an extension */
} YQFILE_DLG_PARAMS;

/* The panel's controls. */
#define YQOPENDLG_ID_RECENT     1000
#define YQOPENDLG_ID_TYPE       1002
#define YQOPENDLG_ID_STREAMS    1011
#define YQOPENDLG_ID_LENGTH     1003
#define YQOPENDLG_ID_FORMAT     1004
#define YQOPENDLG_ID_ATTRIBUTES 1005
#define YQSAVEDLG_ID_RECENT     1003
#define YQSAVEDLG_ID_STREAMS    1001
#define YQSAVEDLG_ID_MOREFILE   1002
#define YQSAVEDLG_ID_MORESTREAM 1004
#define YQSAVEDLG_ID_PAGE       1006

/* The Open dialog: S_OK with the path (and, when type is given, a deep
 * copy of the chosen type, freed with YqFreeFileTypeInfo), S_FALSE when
 * cancelled, E_FAIL without memory for the type list. */
YQEXPORT HRESULT YQAPI YqFileOpenDlgEx(HWND owner, LPSTR path, YQFILE_DLG_PARAMS* params, YQFILETYPEINFO* type);

/* The Save As dialog of the writable types: S_OK with the path (260
 * characters), the chosen type in info (a deep copy with count streams,
 * freed with YqFreeFileInfo) and the settings page's choices in the
 * destination streams; S_FALSE when cancelled; E_FAIL without memory. */
YQEXPORT HRESULT YQAPI YqFileSaveDlgEx(HWND owner, LPSTR path, YQFILE_DLG_PARAMS* params, YQFILEINFO* info,
                                       YQSTREAMINFO* destination, YQSTREAMINFO* source, LONG count);

/* A filter's settings page in a host window. */
typedef struct YQDISPSETTINGS* HYQDISPSETTINGS;

/* Shows the settings page of the filter of the create information's type
 * over rect (host client coordinates): S_OK with a handle (without a page
 * when the filter has none), or the page's error. */
YQEXPORT HRESULT YQAPI YqFileDisplaySettings(HWND host, YQCREATEINFO* create, void* summary, const RECT* rect,
                                             HYQDISPSETTINGS* out);
/* Closes the page and frees the handle; E_NOTIMPL in every case. */
YQEXPORT HRESULT YQAPI YqFileCloseDisplaySettings(HYQDISPSETTINGS handle);

/* Asks every filter once for its type information (so that it builds its
 * lists): the last filter's result, E_FAIL without filters, E_ABORT when
 * the callback answers 0. */
YQEXPORT HRESULT YQAPI PrimeFileFilters(WRITE_STATUS* status, YQWRITEPROGRESS progress);

#endif
