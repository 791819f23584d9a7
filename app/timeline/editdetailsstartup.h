// editdetailsstartup.h - what the Edit Details list keeps for the whole
// program run: the two check-box pictures of its check cells and the
// number of the program's private clipboard format.
//
// Threads: the UI thread only.
#ifndef TIMELINE_EDITDETAILSSTARTUP_H
#define TIMELINE_EDITDETAILSSTARTUP_H

#include <windows.h>

#define EDCHECK_SIZE 14        // the check-box pictures are 14 x 14
#define EDCELL_FIRSTIMAGE 0x0100  // the cell shows the first picture of its strip

// The checked or unchecked picture, made on first use.
HBITMAP EditDetails_CheckBitmap(BOOL checked);
// The private clipboard format's number, registered on first use.
UINT EditDetails_ClipboardFormat(void);

#endif
