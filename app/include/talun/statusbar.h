/* talun/statusbar.h - the main frame's status bar (class "YqStatusBar"):
 * a message line (menu help, job captions), the progress of a background
 * job with its cancel button, and three read-outs at its right: the
 * recording time left on the record drive, the memory the playback
 * buffers hold against the machine's, and the load of the disk read-ahead
 * queue, each able to fill itself with a warning colour.
 *
 * There is one status bar for the program; its state is one record.
 *
 * Threads: UI thread only.  The job thread reaches the progress display
 * through messages to the frame.
 */
#ifndef TALUN_STATUSBAR_H
#define TALUN_STATUSBAR_H

#include "talun/shellheader.h"

#include <windows.h>

#define STATUSBAR_CLASS      "YqStatusBar"
#define STATUSBAR_ID         100  /* the frame's control id of its status bar */
#define STATUSBAR_ID_CANCEL  2    /* the cancel button */
#define STATUSBAR_MESSAGEMAX 339
#define TALUN_CMD_STATUSBAR  40425 /* View > Status Bar: hides or shows it */

/* The read-outs, left to right. */
#define STATUSBAR_RECORDTIME 0
#define STATUSBAR_MEMORY     1
#define STATUSBAR_DISK       2

typedef struct tSTATUSREADOUT {
    RECT     rc;
    LONG     cxFull;
    LONG     cxFill;       /* pixels from the left painted in the warning colour */
    char     szText[48];
    COLORREF crWarn;
} tSTATUSREADOUT;

typedef struct tSTATUSBAR {
    HWND  hwnd;
    LONG  cyBar;
    LONG  cxProgress;      /* cancel button and bar */
    RECT  rcClient;
    LONG  cxChar, cyChar;  /* UI font 100 */
    LONG  cxCancel, cyCancel;
    LONG  cxProgressText;
    LONG  cxEllipsis;
    RECT  rcMessage;
    RECT  rcMessageProgress;
    char  szMessage[STATUSBAR_MESSAGEMAX + 1];
    BOOL  fProgress;
    HWND  hwndProgress;
    HWND  hwndCancel;
    tSTATUSREADOUT readouts[3];
} tSTATUSBAR;

/* The bar height: UI font 100's character height + 5, at least 19. */
LONG    StatusBar_GetHeight(void);
HWND    StatusBar_Create(HWND frame, UINT controlId);
void    StatusBar_Destroy(HWND window);
/* The message while no progress shows (339 characters at most). */
void    StatusBar_SetText(LPCSTR text);

/* The values the read-outs show, and their computation (exposed for the
 * tests of the warning rules). */
typedef struct tSTATUSVALUES {
    LONG hours, minutes, seconds;  /* recording time left */
    BOOL recording;
    LONG usedMB, machineMB;
    LONG diskLoad;                 /* percent of the read-ahead queue, before averaging */
    BOOL playing;
} tSTATUSVALUES;
/* Fills the three read-outs from the values (texts, fills, colours). */
void    StatusBar_ApplyValues(tSTATUSBAR* bar, const tSTATUSVALUES* values);

#endif
