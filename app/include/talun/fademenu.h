/* talun/fademenu.h - the fade-type menu of an event's handles (a popup of
 * curve pictures), the fade-type commands it sends, and the read-out texts
 * of the handles (crossfade offset and gain).
 *
 * Times are relative to the event's start.  Handle codes: 1, 2 the end of
 * the fade-in away from the gain line (crossfade offset), 3 the start of the
 * fade-out, 4 the fade-in handle, 5 the fade-out handle, 8 the gain line.
 *
 * Threads: the UI thread.
 */
#ifndef TALUN_FADEMENU_H
#define TALUN_FADEMENU_H

#include <windows.h>
#include "talun/records.h"

struct tTRACKVIEW;

/* Fade-type commands: 41250..41258 set a crossfade pair (in, out), 41259..
 * 41261 the fade-in and 41262..41264 the fade-out: linear, fast, slow. */
#define IDM_FADETYPE_FIRST    41250
#define IDM_FADETYPE_INFIRST  41259
#define IDM_FADETYPE_OUTFIRST 41262
#define IDM_FADETYPE_LAST     41264

/* The popup menu for a handle code at time t of the event, or null (no
 * menu between the fades). */
HMENU   EventFade_BuildTypeMenu(struct tTRACKVIEW* view, YQTRACKEVENT* event, NANOTIME t, DWORD code);
/* Applies a fade-type command for the handle code as one undo action. */
void    EventFade_ApplyTypeCommand(YQTRACKEVENT* event, UINT command, DWORD code);
/* The menu for the handle code at client point (x, y) of the window over
 * the event, shown there; the choice is applied as one undo action and
 * the menu pictures are freed. */
void    EventFade_ShowTypeMenu(struct tTRACKVIEW* view, YQTRACKEVENT* event, HWND window, LONG x, LONG y, DWORD code);
/* Deletes the menu pictures kept while a menu is up. */
void    TrackPaint_FreeGdiCache(struct tTRACKVIEW* view);
/* The read-out text of a handle code: its length, 0 without a text. */
int     EventPaint_FormatInfoText(LPSTR buffer, int size, const YQTRACKEVENT* event, DWORD code);

/* The read-out box that follows the mouse while a handle is dragged: armed
 * for the event (in its track row's rectangle) when the view's hit code has
 * a text, redrawn at once on every drag step and by every paint of the data
 * area, disarmed at the release.  Only one box exists in the program. */
void    EventPaint_ShowInfoBox(struct tTRACKVIEW* view, const YQTRACKEVENT* event, const RECT* row);
void    EventPaint_HideInfoBox(struct tTRACKVIEW* view);
void    EventPaint_UpdateInfoBox(struct tTRACKVIEW* view);
void    EventPaint_DrawInfoBox(struct tTRACKVIEW* view, HDC dc);

#endif
