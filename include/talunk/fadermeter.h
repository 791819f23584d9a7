/* talunk/fadermeter.h - a fader with level meters: the window class
 * "YqKrn_FaderMeter_Class" and its windowless instance.
 *
 * A narrow pointer thumb along the right edge sets one value; three level
 * bars beside it each carry a marker that sets a value of its own.  The
 * value mapping, taper, steps and fine drag are the fader's (fader.h).  The
 * window reports by WM_NOTIFY YQCN_SCROLL with three channel values; the
 * mask field carries the active channels for marker moves, the thumb's
 * position for thumb moves and digit keys, 0 for other keys and code 8. */
#ifndef TALUNK_FADERMETER_H
#define TALUNK_FADERMETER_H
#include "fader.h"

YQEXPORT int YQAPI FaderMeterInst_GetSize(void);
YQEXPORT BOOL YQAPI FaderMeterInst_Init(void* inst, DWORD style, const RECT* rect, HWND host, int id,
                                       tSCROLLPROC proc, LONG_PTR callerWord);
YQEXPORT void YQAPI FaderMeterInst_Move(void* inst, const RECT* rect);
/* Paints the whole control into the DC. */
YQEXPORT void YQAPI FaderMeterInst_Draw(void* inst, HDC dc);
YQEXPORT LRESULT YQAPI FaderMeterInst_Message(void* inst, UINT message, WPARAM wParam, LPARAM lParam);
YQEXPORT int YQAPI FaderMeterInst_DefScrollProc(void* inst, WPARAM code, LPARAM ignored, int lineStep, int pageStep);
/* The default step on a window's position (0x610 with redraw), then its group. */
YQEXPORT int YQAPI FaderMeter_DefScrollProc(UINT message, WPARAM code, HWND faderMeter, int lineStep, int pageStep);

#endif
