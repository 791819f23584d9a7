// markerlist.cpp - a track view's marker lists, marker numbers, added
// entries, the snap times built from them and the nearest snap time.
// UI thread (markerlist.h).
#include <stddef.h>
#include <string.h>
#include <map>
#include "markerlist.h"
#include "talun/project.h"
#include "talun/trackview.h"

namespace {

const DWORD kPointerListOptions = YQLIST_OPT_FREETHREADED | YQLIST_OPT_OWNSITEMS;

// The map is built on first use, so it does not depend on the order in which static objects are
// initialised. It holds plain pointers; Marker_DestroyLists frees the records.
std::map<HTRACKVIEW, tMARKERLISTS*>& views()
{
    static std::map<HTRACKVIEW, tMARKERLISTS*> v;
    return v;
}

_yqmarker* entryAt(HYQLIST list, LONG i) { return reinterpret_cast<_yqmarker**>(list->storage)[i]; }
// Snap times lie in the storage by value, unlike entries, which are held as pointers; the two
// accessors must not be swapped.
NANOTIME snapAt(HYQLIST list, LONG i) { return reinterpret_cast<NANOTIME*>(list->storage)[i]; }

// Comparing instead of subtracting keeps the sign right when a 64-bit difference would not fit an
// int.
int order(NANOTIME a, NANOTIME b) { return a < b ? -1 : (a > b ? 1 : 0); }

bool prefOn(LONG setting, LONG fallback) { return Prefs_Long(setting, fallback) != 0; }

HYQLIST newOwnedList(LONG initial, LONG growth)
{
    HYQLIST list = nullptr;
    YqList_CreateExZ(&list, sizeof(void*), initial, growth, kPointerListOptions, nullptr, nullptr, nullptr);
    return list;
}

HYQLIST newSnapList()
{
    HYQLIST list = nullptr;
    YqList_CreateExZ(&list, sizeof(NANOTIME), 16, 16, YQLIST_OPT_FIXEDSIZE, nullptr, nullptr, nullptr);
    return list;
}

void repaint(HTRACKVIEW view, BOOL* result)
{
    *result = view && view->hwnd ? TrackView_Invalidate(view, TVI_ALL) : FALSE;
}

// A comment is a pointer into a global memory block, so its handle has to be looked up before the
// block can be unlocked and freed. The pointer is cleared so that a second pass finds nothing to
// free.
void freeTexts(HYQLIST list)
{
    for (LONG i = 0; list && i < list->count; ++i) {
        _yqmarker* e = entryAt(list, i);
        if (e && e->comment) {
            HGLOBAL block = GlobalHandle(e->comment);
            if (block) {
                GlobalUnlock(block);
                GlobalFree(block);
            }
            e->comment = nullptr;
        }
    }
}

// The snap time t joins the list unless the sorted-insertion search finds
// it already there.
void addSnapTime(HYQLIST snaps, NANOTIME t)
{
    const LONG at = YqList_FindSortedInsertIndexRange(snaps, &t, 0, -1, Marker_CompareSnapTimes);
    if (at >= 0 && at < snaps->count && snapAt(snaps, at) == t)
        return;
    // The time is not inserted at the slot found above, so the order relies on the sort that ends
    // Marker_RebuildSnapList.
    YqList_InsertList(snaps, -1, &t, 1);
}

// A region at 1000 with length 500 gives the times 1000 and 1500; a region of length 0 gives its
// start alone.
void addSnapTimes(HYQLIST snaps, HYQLIST list)
{
    for (LONG i = 0; list && i < list->count; ++i) {
        const _yqmarker* e = entryAt(list, i);
        addSnapTime(snaps, e->position);
        if ((e->flags & YQMARKER_REGION) && e->length != 0)
            addSnapTime(snaps, e->position + e->length);
    }
}

}  // namespace

int YQAPI Marker_CompareEntries(LONG_PTR, LPVOID a, LPVOID b)
{
    return order(static_cast<const _yqmarker*>(a)->position, static_cast<const _yqmarker*>(b)->position);
}

int YQAPI Marker_CompareSnapTimes(LONG_PTR, LPVOID a, LPVOID b)
{
    return order(*static_cast<const NANOTIME*>(a), *static_cast<const NANOTIME*>(b));
}

tMARKERLISTS* Marker_GetLists(HTRACKVIEW view)
{
    auto it = views().find(view);
    return it == views().end() ? nullptr : it->second;
}

tMARKERLISTS* Marker_EnsureLists(HTRACKVIEW view)
{
    if (!view)
        return nullptr;
    if (tMARKERLISTS* m = Marker_GetLists(view))
        return m;
    // The braces zero the record, so its lists start as null and are made or bound later.
    tMARKERLISTS* m = new (std::nothrow) tMARKERLISTS{};
    if (!m)
        return nullptr;
    m->fShowMarkers = TRUE;
    views()[view] = m;
    return m;
}

BOOL Marker_CreateLists(HTRACKVIEW view)
{
    tMARKERLISTS* m = Marker_EnsureLists(view);
    if (!m)
        return FALSE;
    // A list bound earlier through Marker_SetList is kept, together with its ownership flag.
    if (!m->markerList) {
        m->markerList = newOwnedList(16, 16);
        m->fBorrowedMarkers = FALSE;
    }
    if (!m->snapTimes)
        m->snapTimes = newSnapList();
    return m->markerList && m->snapTimes;
}

void Marker_DestroyLists(HTRACKVIEW view)
{
    tMARKERLISTS* m = Marker_GetLists(view);
    if (!m)
        return;
    // A borrowed list is left untouched for its owner.
    if (m->markerList && !m->fBorrowedMarkers) {
        YqList_DeleteList(m->markerList, 0, -1, FALSE);
        YqList_Destroy(m->markerList);
    }
    if (m->snapTimes)
        YqList_Destroy(m->snapTimes);
    // The map entry goes before the record, so no later lookup can return a freed pointer.
    views().erase(view);
    delete m;
}

BOOL Marker_SetList(HTRACKVIEW view, HYQLIST list, BOOL borrowed)
{
    BOOL result = FALSE;
    tMARKERLISTS* m = Marker_EnsureLists(view);
    if (!m)
        return FALSE;
    // Handing in the list already held must not free it; that call just sorts, rebuilds and
    // repaints, and leaves the ownership flag as it was.
    if (list != m->markerList) {
        if (m->markerList && !m->fBorrowedMarkers) {
            YqList_DeleteList(m->markerList, 0, -1, FALSE);
            YqList_Destroy(m->markerList);
        }
        m->markerList = list;
        m->fBorrowedMarkers = borrowed;
        // Both pointers may refer to entries of the list just replaced.
        m->hitEntry = m->dragEntry = nullptr;
    }
    if (!m->markerList) {
        m->markerList = newOwnedList(-1, -1);
        m->fBorrowedMarkers = FALSE;
    }
    if (m->markerList)
        YqList_Sort(m->markerList, 0, Marker_CompareEntries);
    Marker_RebuildSnapList(view);
    repaint(view, &result);
    return result;
}

BOOL Marker_SetBarList(HTRACKVIEW view, HYQLIST list, int which)
{
    BOOL result = FALSE;
    tMARKERLISTS* m = Marker_EnsureLists(view);
    if (!m || which < 0 || which > 1)
        return FALSE;
    // The ruler number is shifted past the markers bar: which 0 is slot 1, which 1 is slot 2.
    // Being a reference, held changes the record itself when assigned below.
    HYQLIST& held = m->barLists[MARKERBAR_COMMANDS + which];
    if (held && held != list) {
        // The old list is the previous project's, which is being discarded.
        freeTexts(held);
        YqList_DeleteList(held, 0, -1, FALSE);
        m->hitEntry = m->dragEntry = nullptr;
    }
    held = list;
    if (list) {
        YqList_Sort(list, 0, Marker_CompareEntries);
        Marker_RebuildSnapList(view);
    }
    repaint(view, &result);
    return result;
}

void Marker_SetBarShown(HTRACKVIEW view, int bar, BOOL shown)
{
    tMARKERLISTS* m = Marker_EnsureLists(view);
    if (m && bar >= MARKERBAR_COMMANDS && bar <= MARKERBAR_KEYFRAMES)
        m->barShown[bar] = shown;
}

// Because of the fallback, numbering, finding and adding for a ruler without its own list work on
// the view's markers.
HYQLIST Marker_GetBarList(HTRACKVIEW view, int bar)
{
    tMARKERLISTS* m = Marker_GetLists(view);
    if (!m)
        return nullptr;
    if (bar >= MARKERBAR_COMMANDS && bar <= MARKERBAR_KEYFRAMES && m->barLists[bar])
        return m->barLists[bar];
    return m->markerList;
}

// Bit n - 1 of used stands for number n; entries numbered 0 or above 32 set no bit. Numbers 1, 2,
// 3 give binary 111, which has no gap, so the answer is 4. Numbers 1, 2, 4 give 1011, and the
// search below answers 3.
LONG Marker_NextFreeNumber(HTRACKVIEW view, int bar)
{
    HYQLIST list = Marker_GetBarList(view, bar);
    const LONG count = list ? list->count : 0;
    DWORD used = 0;
    for (LONG i = 0; i < count; ++i) {
        const DWORD n = entryAt(list, i)->number;
        if (n >= 1 && n <= 32)
            used |= 1u << (n - 1);
    }
    // 1..k without a gap (or none): the next number after the entries.
    if ((used & (used + 1)) == 0)
        return count + 1;
    LONG i = 1;
    // A gap exists here, so the loop stops at a clear bit before the shift could reach 32.
    while (i <= count && (used & (1u << (i - 1))))
        ++i;
    return i;
}

_yqmarker* Marker_FindByNumber(HTRACKVIEW view, int bar, LONG number)
{
    HYQLIST list = Marker_GetBarList(view, bar);
    for (LONG i = 0; list && i < list->count; ++i)
        if ((LONG)entryAt(list, i)->number == number)
            return entryAt(list, i);
    return nullptr;
}

HRESULT Marker_AddEntry(HTRACKVIEW view, int bar, BOOL region, LONG number, NANOTIME position, NANOTIME length,
                        LPCSTR name)
{
    HYQLIST list = Marker_GetBarList(view, bar);
    if (!list)
        return E_POINTER;
    if (number < 0)
        number = Marker_NextFreeNumber(view, bar);
    // A plain marker has no extent, whatever length was passed.
    if (!region)
        length = 0;
    char record[YQMARKER_HEADER + MARKER_NAME_MAX + 1] = {};
    _yqmarker* e = reinterpret_cast<_yqmarker*>(record);
    e->flags = region ? YQMARKER_REGION : 0;
    // A region given backwards is turned round: position 5000 with length -2000 becomes position
    // 3000 with length 2000.
    e->position = length < 0 ? position + length : position;
    e->length = length < 0 ? -length : length;
    // Numbers up to 10 are stored; an eleventh marker gets 0, and Marker_FindByNumber will not
    // find it under 11.
    e->number = number <= 10 ? (DWORD)number : 0;
    e->comment = nullptr;
    size_t nameLength = 0;
    if (name) {
        // Longer names are cut at the limit, which leaves room in record for the terminator.
        nameLength = strnlen(name, MARKER_NAME_MAX);
        memcpy(e->name, name, nameLength);
    }
    e->name[nameLength] = '\0';
    // The size covers just the used part of the record: the header, the name and its terminator.
    const HRESULT hr =
        YqList_AllocAndInsertItem(list, record, (LONG)(YQMARKER_HEADER + nameLength + 1), -1, nullptr);
    if (FAILED(hr))
        return hr;
    YqList_Sort(list, 0, Marker_CompareEntries);
    Marker_RebuildSnapList(view);
    return hr;
}

void Marker_RebuildSnapList(HTRACKVIEW view)
{
    tMARKERLISTS* m = Marker_GetLists(view);
    if (!m)
        return;
    if (!m->snapTimes && !(m->snapTimes = newSnapList()))
        return;
    YqList_DeleteList(m->snapTimes, 0, -1, FALSE);
    addSnapTimes(m->snapTimes, m->markerList);
    // A ruler without its own list yields the marker list here, whose times were already added
    // above.
    if (prefOn(MARKER_PREF_SHOWCOMMANDS, FALSE))
        addSnapTimes(m->snapTimes, Marker_GetBarList(view, MARKERBAR_COMMANDS));
    if (prefOn(MARKER_PREF_SHOWKEYFRAMES, FALSE))
        addSnapTimes(m->snapTimes, Marker_GetBarList(view, MARKERBAR_KEYFRAMES));
    // Marker_FindNearestSnap needs this order for its search and for taking the last item as the
    // largest time.
    YqList_Sort(m->snapTimes, 0, Marker_CompareSnapTimes);
}

NANOTIME Marker_GetLength(HTRACKVIEW view)
{
    if (view && view->project)
        return Project_GetLength(view->project);
    tMARKERLISTS* m = Marker_GetLists(view);
    return m ? m->ntLength : 0;
}

// With times 1000, 2000, 3000, length 5000 and t = 2000, n = 1 gives 3000 at index 2 and n = 2
// gives 5000 with index -1. Going back, n = -1 gives 1000 at index 0 and n = -2 gives 0 with index
// -1.
NANOTIME Marker_FindNearestSnap(HTRACKVIEW view, NANOTIME t, LONG n, LONG* index)
{
    const NANOTIME length = Marker_GetLength(view);
    tMARKERLISTS* m = Marker_GetLists(view);
    HYQLIST snaps = m ? m->snapTimes : nullptr;
    const LONG count = snaps ? snaps->count : 0;
    if (count == 0)
        return n < 0 ? 0 : length;
    if (n == 0)
        return t < length ? t : length;
    const NANOTIME last = snapAt(snaps, count - 1);
    // An entry may lie beyond the length, and stepping forward must not end before it.
    const NANOTIME end = length > last ? length : last;
    LONG i = YqList_FindSortedInsertIndexRange(snaps, &t, 0, -1, Marker_CompareSnapTimes);
    if (i < 0)
        i = count;
    NANOTIME result = t;
    if (n > 0) {
        // Every time equal to t is stepped over, so that a time held twice
        // (a marker where a region starts) does not answer t itself.
        while (i < count && snapAt(snaps, i) <= t)
            ++i;
        for (; i < count && n > 0; ++i, --n) {
            result = snapAt(snaps, i);
            if (index)
                *index = i;
        }
        if (n > 0) {
            result = end;
            if (index)
                *index = -1;
        }
        return result;
    }
    // The insertion index can equal count, one past the last readable time.
    if (i > count - 1)
        i = count - 1;
    while (i >= 0 && snapAt(snaps, i) >= t)
        --i;
    for (; i >= 0 && n < 0; --i, ++n) {
        result = snapAt(snaps, i);
        if (index)
            *index = i;
    }
    if (n < 0) {
        result = 0;
        if (index)
            *index = -1;
    }
    return result;
}

HRESULT CommandMarker_ComposeText(LPSTR out, int size, LPCSTR type, LPCSTR parameter)
{
    if (!out || size <= 0)
        return E_INVALIDARG;
    type = type ? type : "";
    parameter = parameter ? parameter : "";
    // The 2 covers the separating colon and the terminator. Type "a:b" with parameter "c" needs 3
    // + 1 + 2, plus 1 for the escaped colon, 7 bytes in all.
    size_t need = strlen(type) + strlen(parameter) + 2;
    for (LPCSTR p = type; *p; ++p)
        if (*p == ':' || *p == '\t')
            ++need;
    if (need > (size_t)size) {
        out[0] = '\0';
        return E_INVALIDARG;
    }
    char* w = out;
    for (LPCSTR p = type; *p; ++p) {
        if (*p == ':' || *p == '\t')
            *w++ = '\t';
        *w++ = *p;
    }
    *w++ = ':';
    const size_t rest = strlen(parameter);
    // The parameter needs no escaping, since CommandMarker_SplitText stops at the first unescaped
    // colon.
    memcpy(w, parameter, rest + 1);
    return S_OK;
}

void CommandMarker_SplitText(LPSTR type, int typeSize, LPSTR parameter, int parameterSize, LPCSTR text)
{
    int t = 0;
    // Characters that do not fit are dropped while reading goes on, so a short type buffer does
    // not lose the parameter.
    auto put = [&](char c) {
        if (type && t < typeSize - 1)
            type[t++] = c;
    };
    LPCSTR p = text ? text : "";
    while (*p && *p != ':') {
        // A tab that ends the text has nothing to escape and is kept as it is; stepping by two
        // there would pass the terminator.
        if (*p == '\t' && p[1]) {
            // A tab escapes the character after it: a colon stays a colon,
            // anything else stands for a tab.
            put(p[1] == ':' ? ':' : '\t');
            p += 2;
            continue;
        }
        put(*p++);
    }
    if (type && typeSize > 0)
        type[t] = '\0';
    if (parameter && parameterSize > 0) {
        // Text without a separating colon is all type, and the parameter comes out empty.
        lstrcpynA(parameter, *p == ':' ? p + 1 : "", parameterSize);
    }
}

void Tracks_RebuildSnapPoints(void)
{
    Marker_RebuildSnapList(MainFrame_GetTracksView());
}

BOOL Tracks_FindNearestMarkerTime(HTRACKVIEW view, NANOTIME time, int direction, NANOTIME* found)
{
    // The search leaves index unwritten when there are no snap times, so it must start at -1 to
    // report FALSE. The time in found is written in that case too.
    LONG index = -1;
    const NANOTIME t = Marker_FindNearestSnap(view, time, direction < 0 ? -1 : 1, &index);
    if (found)
        *found = t;
    return index >= 0;
}
