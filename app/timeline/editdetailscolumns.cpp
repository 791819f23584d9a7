// editdetailscolumns.cpp - the columns of the Edit Details list: names,
// cell texts, the order of rows by a column and the rows as text.  UI
// thread (editdetailscolumns.h).
#include <stdio.h>
#include <string.h>
#include <map>
#include <string>
#include "editdetailscolumns.h"
#include "markerlist.h"
#include "talun/project.h"
#include "talun/viewservices.h"
#include "talunk.h"

namespace {

// What a column shows.
enum class Value { none, track, eventTime, eventEnd, flag, takes, takePath, takeName, takeStart, mediaPath,
                   mediaOffset, markerTime, markerLength, markerEnd, name, command, parameter };

// One row of the column table. The value decides which field a cell reads, which list kinds accept
// the column and how rows compare, so a new column that reuses a value needs only a row in the
// table.
struct Column {
    WORD id;
    UINT nameId;
    const char* fallback;
    Value value;
    DWORD bit;      // the state bit of a flag column, or which time
};

// Kept in Column::bit by the time columns, where they are compared as plain numbers; in a flag
// column the same field is a mask, so 0x2 there means a state bit and not kSnap.
constexpr DWORD kStart = 0, kLength = 1, kSnap = 2;

// Ids missing here count as unknown. Two rows may share a value under different headings: 57 and
// 58 both show a marker's position, 62 and 65 both its name. A row's place also indexes the name
// cache in EditDetails_ColumnName.
const Column kColumns[] = {
    {1, 21015, "Track", Value::track, 0},
    {4, 21018, "Start", Value::eventTime, kStart},
    {5, 21019, "Length", Value::eventTime, kLength},
    {6, 21020, "End", Value::eventEnd, 0},
    {8, 21022, "Mute", Value::flag, 0x2},
    {10, 21024, "Lock", Value::flag, 0x8},
    {11, 21025, "Select", Value::flag, 0x10},
    {14, 21028, "Loop", Value::flag, 0x100},
    {15, 21029, "Normalize", Value::flag, 0x200},
    {16, 21030, "Snap Offset", Value::eventTime, kSnap},
    {24, 21038, "Number of Takes", Value::takes, 0},
    {26, 21045, "File Path", Value::takePath, 0},
    {27, 21046, "Active Take Name", Value::takeName, 0},
    {28, 21047, "Take Start", Value::takeStart, 0},
    {52, 21069, "File Path", Value::mediaPath, 0},
    {54, 21071, "Offset", Value::mediaOffset, 0},
    {57, 21074, "Position", Value::markerTime, kStart},
    {58, 21075, "Start", Value::markerTime, kStart},
    {59, 21076, "Length", Value::markerLength, 0},
    {60, 21077, "End", Value::markerEnd, 0},
    {62, 21079, "Name", Value::name, 0},
    {63, 21080, "Command", Value::command, 0},
    {64, 21081, "Parameters", Value::parameter, 0},
    {65, 21082, "Comment", Value::name, 0},
};

const Column* columnOf(WORD id)
{
    for (const Column& c : kColumns)
        if (c.id == id)
            return &c;
    return nullptr;
}

bool eventKind(int kind) { return kind == EDKIND_EVENTS || kind == EDKIND_SELECTED; }
bool markerKind(int kind) { return kind == EDKIND_MARKERS || kind == EDKIND_REGIONS || kind == EDKIND_COMMANDS; }

// Which kinds a column's value belongs to.
bool fits(const Column& c, int kind)
{
    // Rows arrive as untyped pointers, so this match is what makes the casts in textOf and
    // compareBy valid: an event column on a media row would read the wrong record. A value without
    // a case of its own counts as an event column, so a new marker or media value must be listed
    // above the default.
    switch (c.value) {
    case Value::mediaPath:
    case Value::mediaOffset: return kind == EDKIND_MEDIA;
    case Value::markerTime:
    case Value::markerLength:
    case Value::markerEnd:
    case Value::name:
    case Value::command:
    case Value::parameter: return markerKind(kind);
    case Value::none: return false;
    default: return eventKind(kind);
    }
}

void timeText(NANOTIME t, const _yqposfmt* format, LPSTR text, int size)
{
    char buffer[128] = "";
    YqNanoTimeToText(buffer, format, t, FALSE);
    lstrcpynA(text, buffer, size);
}

// A 32-bit number for a take, the same for the take while the program runs.
DWORD takeId(const YQREGION* take)
{
    static std::map<const YQREGION*, DWORD> ids;
    auto it = ids.find(take);
    if (it != ids.end())
        return it->second;
    // Numbers run from 1 in the order takes are first asked for. The size is read before the
    // insert: with two takes known, the third gets 3.
    const DWORD id = (DWORD)ids.size() + 1;
    ids[take] = id;
    return id;
}

// The take's own name, or a label built from its takeId number when the name is null or empty.
// Sorting by Active Take Name compares the same labels.
std::string takeLabel(const YQREGION* take)
{
    if (take->pszName && take->pszName[0])
        return take->pszName;
    char format[64] = "", text[96] = "";
    if (YqLoadString(App_GetLanguage(), 20767, format, sizeof format) <= 0)
        lstrcpyA(format, "Region $.08lXh");
    YqPrintF(text, format, takeId(take));
    return text;
}

std::string textOf(int kind, const Column& c, const void* row, const _yqposfmt* format)
{
    char text[1100] = "";
    const auto* e = static_cast<const YQTRACKEVENT*>(row);
    const auto* m = static_cast<const _yqmarker*>(row);
    // Set for event kinds only, since a marker or media row has no pActiveTake to read. It can
    // still be null for an event, and the take cells then stay empty.
    const YQREGION* take = eventKind(kind) ? e->pActiveTake : nullptr;
    switch (c.value) {
    case Value::track: snprintf(text, sizeof text, "%ld", e->pTrack ? (long)e->pTrack->nNumber : 0L); break;
    case Value::eventTime:
        timeText(c.bit == kStart ? e->ntStart : (c.bit == kLength ? e->ntLength : e->ntSnapOffset), format, text,
                 sizeof text);
        break;
    case Value::eventEnd: timeText(e->ntStart + e->ntLength, format, text, sizeof text); break;
    // EditDetails_RenderText compares against this exact "TRUE" to write its X, so the two must
    // change together.
    case Value::flag: lstrcpyA(text, (e->fdwState & c.bit) ? "TRUE" : "FALSE"); break;
    case Value::takes: snprintf(text, sizeof text, "%ld", (long)Event_GetTakeCount(const_cast<YQTRACKEVENT*>(e))); break;
    case Value::takePath:
        if (take && take->pMedia)
            lstrcpynA(text, take->pMedia->szFilePath, 260);
        break;
    case Value::takeName:
        if (take)
            lstrcpynA(text, takeLabel(take).c_str(), sizeof text);
        break;
    case Value::takeStart:
        if (take)
            timeText(take->ntStrmStart, format, text, sizeof text);
        break;
    case Value::mediaPath: lstrcpynA(text, static_cast<const YQMEDIA*>(row)->szFilePath, 261); break;
    case Value::mediaOffset: timeText(static_cast<const YQMEDIA*>(row)->ntEdit, format, text, sizeof text); break;
    case Value::markerTime: timeText(m->position, format, text, sizeof text); break;
    case Value::markerLength: timeText(m->length, format, text, sizeof text); break;
    case Value::markerEnd: timeText(m->position + m->length, format, text, sizeof text); break;
    case Value::name: lstrcpynA(text, m->name, sizeof text); break;
    case Value::command:
    case Value::parameter: {
        char type[1024], parameter[1024];
        CommandMarker_SplitText(type, sizeof type, parameter, sizeof parameter, m->comment);
        lstrcpynA(text, c.value == Value::command ? type : parameter, sizeof text);
        break;
    }
    case Value::none: break;
    }
    return text;
}

// Compares and doesn't subtract, so times far apart can't overflow. The result is exactly -1, 0 or
// 1, which lets EditDetails_SortRows negate it for a descending order.
int sign(NANOTIME a, NANOTIME b) { return a < b ? -1 : (a > b ? 1 : 0); }
// strcmp promises only a sign, so it is brought to -1, 0 or 1 as well. The order is by byte value:
// "Zoo" comes before "apple".
int textOrder(const std::string& a, const std::string& b) { int r = strcmp(a.c_str(), b.c_str()); return r < 0 ? -1 : (r > 0 ? 1 : 0); }

// The order of two rows by a column's value (ascending).
int compareBy(int kind, const Column& c, const void* a, const void* b, YQPROJECT* project)
{
    const auto* ea = static_cast<const YQTRACKEVENT*>(a);
    const auto* eb = static_cast<const YQTRACKEVENT*>(b);
    const auto* ma = static_cast<const _yqmarker*>(a);
    const auto* mb = static_cast<const _yqmarker*>(b);
    // Orders by the track's place in the project, while the cell shows nNumber. An event without a
    // track, or a call without a project, gives -1 and comes before index 0.
    auto trackIndex = [&](const YQTRACKEVENT* e) {
        return project && e->pTrack ? Project_GetTrackIndex(project, e->pTrack) : -1;
    };
    switch (c.value) {
    case Value::track: return sign(trackIndex(ea), trackIndex(eb));
    case Value::eventTime:
        return c.bit == kStart    ? sign(ea->ntStart, eb->ntStart)
               : c.bit == kLength ? sign(ea->ntLength, eb->ntLength)
                                  : sign(ea->ntSnapOffset, eb->ntSnapOffset);
    case Value::eventEnd: return sign(ea->ntStart + ea->ntLength, eb->ntStart + eb->ntLength);
    // "TRUE" before "FALSE".
    case Value::flag: return sign((eb->fdwState & c.bit) ? 1 : 0, (ea->fdwState & c.bit) ? 1 : 0);
    case Value::takes:
        return sign(Event_GetTakeCount(const_cast<YQTRACKEVENT*>(ea)), Event_GetTakeCount(const_cast<YQTRACKEVENT*>(eb)));
    case Value::takeStart: {
        const YQREGION *ta = ea->pActiveTake, *tb = eb->pActiveTake;
        // A row without a take comes first: with ta null and tb set this is sign(0, 1) = -1. Two
        // such rows are equal and go to the tie-break.
        if (!ta || !tb)
            return sign(ta ? 1 : 0, tb ? 1 : 0);
        return sign(ta->ntStrmStart, tb->ntStrmStart);
    }
    case Value::mediaOffset:
        return sign(static_cast<const YQMEDIA*>(a)->ntEdit, static_cast<const YQMEDIA*>(b)->ntEdit);
    case Value::markerTime: return sign(ma->position, mb->position);
    case Value::markerLength: return sign(ma->length, mb->length);
    case Value::markerEnd: return sign(ma->position + ma->length, mb->position + mb->length);
    case Value::none: return 0;
    default: {
        // Texts (a row without a take first: its text is empty).
        static const _yqposfmt none{};
        return textOrder(textOf(kind, c, a, &none), textOf(kind, c, b, &none));
    }
    }
}

// The kind's tie-break.
int tieBreak(int kind, const void* a, const void* b, YQPROJECT* project)
{
    if (kind == EDKIND_EVENTS) {
        const auto* ea = static_cast<const YQTRACKEVENT*>(a);
        const auto* eb = static_cast<const YQTRACKEVENT*>(b);
        const LONG ta = project && ea->pTrack ? Project_GetTrackIndex(project, ea->pTrack) : -1;
        const LONG tb = project && eb->pTrack ? Project_GetTrackIndex(project, eb->pTrack) : -1;
        if (ta != tb)
            return sign(ta, tb);
        if (ea->ntStart != eb->ntStart)
            return sign(ea->ntStart, eb->ntStart);
        // The arguments are swapped to put the longer event first: lengths 5 and 3 give sign(3, 5)
        // = -1.
        return sign(eb->ntLength, ea->ntLength);
    }
    if (kind == EDKIND_MARKERS || kind == EDKIND_REGIONS) {
        const DWORD na = static_cast<const _yqmarker*>(a)->number, nb = static_cast<const _yqmarker*>(b)->number;
        // Number 0 goes last in ascending order: 0 against 7 gives sign(1, 0) = 1. Without this
        // test it would sort ahead of 1.
        if (na == 0 || nb == 0)
            return sign(na == 0 ? 1 : 0, nb == 0 ? 1 : 0);
        return sign(na, nb);
    }
    if (kind == EDKIND_COMMANDS)
        return sign(static_cast<const _yqmarker*>(a)->position, static_cast<const _yqmarker*>(b)->position);
    // Selected events and media rows have no tie-break, so their ties stay in the order they had
    // before the sort.
    return 0;
}

}  // namespace

LPCSTR EditDetails_ColumnName(WORD id)
{
    static char names[sizeof kColumns / sizeof kColumns[0]][48];
    for (size_t i = 0; i < sizeof kColumns / sizeof kColumns[0]; ++i)
        if (kColumns[i].id == id) {
            // Loaded on first use and kept, so a later change of language doesn't alter a name
            // already fetched. The built-in English name fills in when the string can't be loaded.
            if (!names[i][0] && YqLoadString(App_GetLanguage(), kColumns[i].nameId, names[i], sizeof names[i]) <= 0)
                lstrcpynA(names[i], kColumns[i].fallback, sizeof names[i]);
            return names[i];
        }
    return "";
}

void EditDetails_CellText(int kind, WORD id, const void* row, const _yqposfmt* format, LPSTR text, int size)
{
    if (size <= 0)
        return;
    // Cleared before the checks, so an unknown id, a null row or a column of another kind gives an
    // empty cell. With a size of 0 or less the buffer isn't touched.
    text[0] = '\0';
    const Column* c = columnOf(id);
    if (!c || !row || !fits(*c, kind))
        return;
    lstrcpynA(text, textOf(kind, *c, row, format).c_str(), size);
}

BOOL EditDetails_IsCheckColumn(WORD id)
{
    const Column* c = columnOf(id);
    return c && c->value == Value::flag;
}

BOOL EditDetails_CanSort(int kind, WORD id)
{
    const Column* c = columnOf(id);
    return c && fits(*c, kind);
}

void EditDetails_SortRows(HYQLIST rows, int kind, WORD id, BOOL ascending, YQPROJECT* project)
{
    const Column* c = columnOf(id);
    if (!rows || !c || !fits(*c, kind))
        return;
    void** items = reinterpret_cast<void**>(rows->storage);
    const LONG n = rows->count;
    // The kind 1 Track column orders by the events' own order.
    const bool eventOrder = kind == EDKIND_EVENTS && id == 1;
    auto compare = [&](const void* a, const void* b) {
        // For the Track column of the Events list tieBreak already is the whole order, so it isn't
        // run a second time below.
        int r = eventOrder ? tieBreak(kind, a, b, project) : compareBy(kind, *c, a, b, project);
        if (!ascending)
            r = -r;
        if (r == 0 && !eventOrder) {
            // The tie-break turns round with the column: in a descending sort of markers with
            // equal names, the higher number comes first and number 0 leads.
            r = tieBreak(kind, a, b, project);
            if (!ascending)
                r = -r;
        }
        return r;
    };
    // A stable insertion sort: equal rows keep their order.
    for (LONG i = 1; i < n; ++i) {
        void* item = items[i];
        LONG j = i;
        // Only a strictly greater neighbour moves up; with >= equal rows would swap. Starts of 3,
        // 1, 2 become 1, 3, 2 and then 1, 2, 3.
        while (j > 0 && compare(items[j - 1], item) > 0) {
            items[j] = items[j - 1];
            --j;
        }
        items[j] = item;
    }
}

HGLOBAL EditDetails_RenderText(int kind, const tEDVIEW* view, HYQLIST rows, const _yqposfmt* format, BOOL header)
{
    std::string text;
    auto line = [&](auto cell) {
        bool first = true;
        for (int i = 0; i < view->count; ++i) {
            if (view->columns[i].width == 0)
                continue;
            // The tab goes before each cell but the first one written, so a hidden leading column
            // leaves no stray tab. With Track and Mute visible, a muted event on track number 2
            // reads "2", tab, "X".
            if (!first)
                text += '\t';
            first = false;
            text += cell(view->columns[i].id);
        }
        text += "\r\n";
    };
    if (header)
        line([](WORD id) { return std::string(EditDetails_ColumnName(id)); });
    for (LONG r = 0; rows && r < rows->count; ++r) {
        const void* row = reinterpret_cast<void**>(rows->storage)[r];
        line([&](WORD id) {
            char cell[1100];
            EditDetails_CellText(kind, id, row, format, cell, sizeof cell);
            // Check cells read as the grid shows them: "X" or nothing.
            if (EditDetails_IsCheckColumn(id))
                return std::string(strcmp(cell, "TRUE") == 0 ? "X" : "");
            return std::string(cell);
        });
    }
    // One byte more than the text, for the terminating zero that marks the end of CF_TEXT data.
    // The block goes to the caller, who must free it unless the clipboard takes it over.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, text.size() + 1);
    char* p = block ? static_cast<char*>(GlobalLock(block)) : nullptr;
    if (!p) {
        if (block)
            GlobalFree(block);
        return nullptr;
    }
    memcpy(p, text.c_str(), text.size() + 1);
    GlobalUnlock(block);
    return block;
}
