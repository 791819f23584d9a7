/* talunk/errorhandler.h - the error box and the error details.
 *
 * Code that fails adds detail lines on its way up; the command's top level
 * shows the error box with a context code (what was being done) and the
 * HRESULT (why), which also clears the details.
 */
#ifndef TALUNK_ERRORHANDLER_H
#define TALUNK_ERRORHANDLER_H

#include "base.h"

/* Context codes of YqErrorHandler_MsgBox. */
#define YQERR_CTX_GENERAL          0
#define YQERR_CTX_UNDO             1
#define YQERR_CTX_PLUGINLOAD       2
#define YQERR_CTX_EFFECTCHAIN      3
#define YQERR_CTX_PROJECTMEDIA     4
#define YQERR_CTX_PROJECTLOAD      5
#define YQERR_CTX_PROJECTSAVE      6
#define YQERR_CTX_MEDIACREATE      7
#define YQERR_CTX_EDIT             8
#define YQERR_CTX_EDLIMPORT        9
#define YQERR_CTX_EDLEXPORT        10
#define YQERR_CTX_PLAYBACK         11
#define YQERR_CTX_RECORD           12
#define YQERR_CTX_PLUGINRUN        13
#define YQERR_CTX_AUDIODEVICE      14
#define YQERR_CTX_PRESET           15
#define YQERR_CTX_NEWPROJECT       16
#define YQERR_CTX_NEWTRACK         17
#define YQERR_CTX_TIMECODEIN       18
#define YQERR_CTX_MTCOUT           19
#define YQERR_CTX_MIDICLOCK        20
#define YQERR_CTX_SAMPLERATE       21
#define YQERR_CTX_OPENFILES        22
#define YQERR_CTX_SAVEFILES        23
#define YQERR_CTX_TOOLBAR          24
#define YQERR_CTX_TRACKPLUGINS     25
#define YQERR_CTX_STARTUP          26
#define YQERR_CTX_FILEFORMATPLUGIN 27
#define YQERR_CTX_PLUGINREGISTER   28
#define YQERR_CTX_PLUGINUNREGISTER 29

/* Shows the error box; the id of the button pressed, 1 without a box for YQ_E_CANCELLED. */
YQEXPORT int YQAPI YqErrorHandler_MsgBox(HWND owner, UINT flags, int context, HRESULT hr, LPCSTR argument,
                                         BOOL warning);
/* The text the error box would show, then a blank line and the detail
 * lines when there are any, cut to the buffer; clears the details like the
 * box.  S_OK, 2 when the text was cut, 1 (empty text) for YQ_E_CANCELLED,
 * E_POINTER without a buffer.  For callers that have no window to show. */
YQEXPORT HRESULT YQAPI YqErrorHandler_GetText(int context, HRESULT hr, LPCSTR argument, BOOL warning,
                                              LPSTR buffer, int size);
/* Adds one formatted detail line; 0, E_POINTER (null format), E_FAIL (another
 * thread than the details thread, or the line does not fit). */
YQEXPORT HRESULT __cdecl YqErrorHandler_DetailsAddString(HRESULT hr, LPCSTR format, ...);
/* Adds one detail line taken as it stands (outside text); results as above. */
YQEXPORT HRESULT YQAPI YqErrorHandler_DetailsAddText(HRESULT hr, LPCSTR text);
/* Clears every error detail, the details thread included; 0. */
YQEXPORT HRESULT YQAPI YqErrorHandler_DetailsInit(void);
/* The HRESULT given with the last detail line (0 after a clear). */
YQEXPORT HRESULT YQAPI YqErrorHandler_GetLastError(void);
/* The HRESULT for a common-dialog error code (CommDlgExtendedError). */
YQEXPORT HRESULT YQAPI YqErrorHandler_TranslateCommDlgError(DWORD code);

#endif
