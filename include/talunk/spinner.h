/* talunk/spinner.h - the kernel's up-down control "YqKrn_Spinner_Class":
 * two arrows and an optional grab bar that drags the value along an
 * invisible track, usually beside a buddy edit field.
 *
 * The spinner reports every action to its owner by WM_VSCROLL (vertical)
 * or WM_HSCROLL: the code in the low word of wParam, a position in the high
 * word, the spinner in lParam; the owner computes the value, as a rule with
 * Spinner_DefScrollProc. */
#ifndef TALUNK_SPINNER_H
#define TALUNK_SPINNER_H
#include "controls.h"

/* Style bits. */
#define YQSS_VERTICAL   0x0001 /* first part on top (else on the right) */
#define YQSS_DIALOG     0x0002 /* adapt to a dialog at creation */
#define YQSS_GRABBAR    0x0010 /* a grab bar between the arrows (also 0x0020) */
#define YQSS_TAPER      0x0080 /* non-linear track */
#define YQSS_NOFOCUS    0x4000 /* never shows a caret; set when a buddy is attached */
#define YQSS_BITMAPS    0x8000 /* arrow glyphs from the shared bitmap */

/* Private messages besides controls.h's 0x60A-0x610. */
#define YQSM_GETTRACK   0x61E
#define YQSM_SETTRACK   0x61F
#define YQSM_GETOWNER   0x620
#define YQSM_SETOWNER   0x621 /* wParam: the owner window; returns it */
#define YQSM_SETSTYLE   0x622 /* wParam: the low 16 style bits; lParam low word nonzero: redraw */
#define YQSM_GETBUDDY   0x623
#define YQSM_SETBUDDY   0x624 /* wParam: the buddy or 0; lParam low word: its text limit */

/* The default step of a spinner (codes by the scroll message's direction;
 * codes 8 and 9 take the typed value); then its group follows.  Returns the
 * new position. */
YQEXPORT int YQAPI Spinner_DefScrollProc(UINT message, WPARAM code, HWND spinner, int lineStep, int pageStep,
                                         int typedValue);

#endif
