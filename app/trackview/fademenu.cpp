// fademenu.cpp - the fade-type menu of an event's handles, the fade-type
// commands it sends and the read-out texts of the handles.
//
// Threads: the UI thread.  The menu pictures are one cache for the program,
// filled while a menu is built and shown and emptied after the choice.
#include <stdio.h>
#include "talun/eventpaint.h"
#include "talun/fademenu.h"
#include "talun/project.h"
#include "talun/undo.h"
#include "talun/viewservices.h"
#include "talunk/language.h"
#include "talunk/timeformat.h"
#include "envlaneinternal.h"

namespace {

// Offers a popup of fade-curve pictures for a click on an event and turns the choice into new
// curves under one undo action. The click time, or the handle code when the click lies outside the
// event, picks the menu; the code alone picks which side a crossfade pair changes. The pictures
// sit in one shared cache, so building a menu drops those of the one before. A separate formatter
// turns a handle code into a line of text with a label and a time, a gain or both.
const LONG kUndoFadeShape = 92;
const LONG kUndoWhatEvent = 2;
const UINT kFirstBitmap = 450;

struct Pair {
    LONG in, out;
};
// The curve pairs of 41250..41258 (1 linear, 2 fast, -2 slow).
const Pair kPairs[9] = {{1, 1}, {1, 2}, {1, -2}, {2, 1}, {2, 2}, {2, -2}, {-2, 1}, {-2, 2}, {-2, -2}};
// Indexed by a command's distance from the first fade-in or first fade-out command, so the order
// must match the command numbers and not the menu order.
const LONG kSingle[3] = {1, 2, -2};

// The menus in item order.
const UINT kCrossfadeMenu[9] = {41255, 41250, 41257, 41254, 41258, 41251, 41252, 41253, 41256};
const UINT kFadeInMenu[3] = {41260, 41259, 41261};
const UINT kFadeOutMenu[3] = {41264, 41262, 41263};

HBITMAP g_cache[9];

void freeCache()
{
    for (HBITMAP& b : g_cache) {
        if (b)
            DeleteObject(b);
        b = nullptr;
    }
}

// Fills the cache from index 0, so count must not exceed its nine slots. One failed bitmap or item
// drops the whole menu and its pictures.
HMENU buildMenu(const UINT* commands, int count)
{
    freeCache();
    HMENU menu = CreatePopupMenu();
    if (!menu)
        return nullptr;
    for (int i = 0; i < count; ++i) {
        // The pictures are numbered in command order: 41255 is five past the first command and
        // loads bitmap 455.
        const UINT id = kFirstBitmap + commands[i] - IDM_FADETYPE_FIRST;
        g_cache[i] = YqLoadBitmap(App_GetLanguage(), MAKEINTRESOURCEA(id));
        if (!g_cache[i] || !AppendMenuA(menu, MF_BITMAP, commands[i], reinterpret_cast<LPCSTR>(g_cache[i]))) {
            DestroyMenu(menu);
            freeCache();
            return nullptr;
        }
    }
    return menu;
}

int load(UINT id, char* out, int size)
{
    out[0] = '\0';
    return YqLoadString(App_GetLanguage(), id, out, size);
}

}  // namespace

// With length 100, fade-in 20 and fade-out 30, outStart is 70: time 10 lies in the fade-in, 80 in
// the fade-out, and 50 gets no menu. The fade-in is tested first, so it wins where the two
// overlap.
HMENU EventFade_BuildTypeMenu(tTRACKVIEW* view, YQTRACKEVENT* e, NANOTIME t, DWORD code)
{
    if (!e)
        return nullptr;
    const NANOTIME length = e->ntLength, in = e->Fade.ntIn, outStart = length - e->Fade.ntOut;
    YQTRACKEVENT* other = Timeline_GetEventMediaInfo(view, e);
    DWORD kind;
    bool crossfade;
    if (t >= 0 && t <= in) {
        kind = 1;
        crossfade = other != nullptr;
    } else if (t >= outStart && t <= length) {
        kind = 3;
        crossfade = other && other->ntStart + other->ntLength >= e->ntStart + outStart;
    } else if (t >= in && t <= outStart) {
        return nullptr;
    } else {
        // Outside the event the time names no fade, so the handle code decides and the crossfade
        // menu is ruled out.
        kind = code;
        crossfade = false;
    }
    if (crossfade && kind >= 1 && kind <= 5)
        return buildMenu(kCrossfadeMenu, 9);
    if (kind == 3 || kind == 5)
        return buildMenu(kFadeOutMenu, 3);
    if (kind == 1 || kind == 2 || kind == 4)
        return buildMenu(kFadeInMenu, 3);
    return nullptr;
}

void EventFade_ApplyTypeCommand(YQTRACKEVENT* e, UINT command, DWORD code)
{
    if (!e || command < IDM_FADETYPE_FIRST || command > IDM_FADETYPE_LAST)
        return;
    // Working on a copy of the whole record keeps the curves that the command does not touch.
    YQFADE f = e->Fade;
    if (command < IDM_FADETYPE_INFIRST) {
        // Command 41252 gives {1, -2}: with code 3 the crossing fade-in becomes 1 and this event's
        // own fade-out -2.
        const Pair p = kPairs[command - IDM_FADETYPE_FIRST];
        if (code == 3 || code == 5 || code == 7) {
            f.iCurveCrossOut = p.in;  // the fade-in that meets the event's end
            f.iCurveOut = p.out;
        } else {
            f.iCurveIn = p.in;
            f.iCurveCrossIn = p.out;  // the fade-out that meets the event's start
        }
    } else if (command < IDM_FADETYPE_OUTFIRST) {
        f.iCurveIn = kSingle[command - IDM_FADETYPE_INFIRST];
    } else {
        f.iCurveOut = kSingle[command - IDM_FADETYPE_OUTFIRST];
    }
    YQPROJECT* doc = e->pTrack ? e->pTrack->pProject : nullptr;
    const bool recording = doc && SUCCEEDED(Undo_BeginEventAction(doc, kUndoFadeShape));
    // The event is saved before its curves change, or undo would bring back the new ones.
    if (recording)
        Undo_SaveEvent(doc, e, kUndoWhatEvent);
    const bool changed = Event_SetFadeCurves(e, &f) == S_OK;
    if (recording) {
        if (changed)
            Undo_MarkEventActionChanged(doc);
        // Closes the begun action even when nothing changed.
        Undo_EndEventAction(doc, FALSE, FALSE);
    }
}

void EventFade_ShowTypeMenu(tTRACKVIEW* view, YQTRACKEVENT* e, HWND window, LONG x, LONG y, DWORD code)
{
    if (!e || !window)
        return;
    HMENU menu = EventFade_BuildTypeMenu(view, e, EventFade_XToTime(e, x), code);
    if (!menu)
        return;
    POINT at{x, y};
    ClientToScreen(window, &at);
    const UINT chosen = Menu_TrackPopupAndDestroy(window, menu, &at, TPM_RIGHTBUTTON);
    if (chosen)
        EventFade_ApplyTypeCommand(e, chosen, code);
    // A menu does not own its item bitmaps, so they are deleted here, after the menu is gone.
    freeCache();
}

void TrackPaint_FreeGdiCache(tTRACKVIEW*) { freeCache(); }

int EventPaint_FormatInfoText(LPSTR buffer, int size, const YQTRACKEVENT* e, DWORD code)
{
    if (!buffer || size <= 0)
        return 0;
    buffer[0] = '\0';
    if (!e)
        return 0;
    UINT label;
    // Stays -1 for code 8, which shows a label and gain without a time.
    NANOTIME time = -1;
    bool gain = false;
    switch (code) {
    case 1:
    case 2: label = 99; time = e->Fade.ntIn; break;
    case 3: label = 99; time = e->ntLength - e->Fade.ntOut; break;
    case 4: label = 98; time = e->Fade.ntIn; gain = true; break;
    case 5: label = 98; time = e->ntLength - e->Fade.ntOut; gain = true; break;
    case 8: label = 97; gain = true; break;
    default: return 0;
    }
    char name[64], timeText[64] = "", gainText[96] = "";
    load(label, name, sizeof name);
    if (time >= 0)
        YqNanoTimeToText(timeText, trackview::tracksTimeFormat(), time, FALSE);
    if (gain)
        trackview::gainText(e->Fade.dGain, gainText, sizeof gainText);
    int n;
    if (time >= 0 && gain)
        n = snprintf(buffer, (size_t)size, "%s %s %s", name, timeText, gainText);
    else if (time >= 0)
        n = snprintf(buffer, (size_t)size, "%s %s", name, timeText);
    else
        n = snprintf(buffer, (size_t)size, "%s %s", name, gainText);
    // snprintf returns the length it needed: 14 characters into size 10 yield 9, the number really
    // stored.
    return n < 0 ? 0 : (n < size ? n : size - 1);
}

BOOL EventPaint_GetInfoText(const YQTRACKEVENT* e, DWORD_PTR, DWORD_PTR, LPSTR buffer, int size, DWORD code)
{
    return EventPaint_FormatInfoText(buffer, size, e, code) > 0;
}
