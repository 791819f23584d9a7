/* talun/colorchooser.h - the colour chooser: the system's colour dialog
 * with an alpha field, a live preview, the sixteen custom colours kept in
 * setting 500, and a check whether a colour is legal for NTSC video.  The
 * views open it through the frame's services (talun/viewservices.h).
 * UI thread only. */
#ifndef TALUN_COLORCHOOSER_H
#define TALUN_COLORCHOOSER_H

#include <windows.h>
#include "talun/viewservices.h"

/* Colour record of the chooser: blue, green, red, alpha, each 0 .. 1. */
typedef struct tCHOOSERCOLOR {
    float blue, green, red, alpha;
} tCHOOSERCOLOR;
typedef void (*COLORPREVIEWPROC)(const tCHOOSERCOLOR* color, void* user);

/* The dialog is run by ColorChooser_Run, a frame service (talun/viewservices.h). */
/* Y, U and V of a colour (channels 0 .. 1, gamma-corrected as video is). */
void    ColorChooser_ToYUV(double red, double green, double blue, double* y, double* u, double* v);
/* Whether the colour is legal for NTSC video; when it is not, the nearest
 * legal colour of the same brightness (channels 0 .. 1) in legal. */
BOOL    ColorChooser_LegalizeYUV(double red, double green, double blue, double legal[3]);

/* The dialog itself, which the frame's table gives as ColorChooser_Run. */
namespace widgets {
HRESULT runColorChooser(HWND owner, tCHOOSERCOLOR* color, void* user, COLORPREVIEWPROC preview);
}

/* Controls of the dialog. */
#define IDD_COLORCHOOSER      240
#define IDC_CC_ALPHA          734
#define IDC_CC_CHECKGAMUT     736
#define IDC_CC_NTSC           737
#define IDC_CC_RGB            738
#define IDC_CC_OUTOFGAMUT     739
#define IDC_CC_TIMER          740
#define IDC_CC_Y              741
#define IDC_CC_U              742
#define IDC_CC_V              743
#define IDC_CC_SWATCH         756
#define IDC_CC_GAMUTGROUP     757

#endif
