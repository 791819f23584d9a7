// editdetailswindow.cpp - the Edit Details window: its lists of kinds and
// views, its grid's callbacks (rows, cells, edits, the clipboard's text),
// sorting by a header click and the project's changes.  UI thread
// (editdetailswindow.h).
#include <stdio.h>
#include <string.h>
#include <string>
#include "editdetailswindow.h"
#include <commctrl.h>
#include "editdetailscolumns.h"
#include "editdetailscells.h"
#include "editdetailsclip.h"
#include "editdetailsedit.h"
#include "editdetailsstartup.h"
#include "talun/engine.h"
#include "talun/skin.h"
#include "talunk/help.h"
#include "talun/undo.h"
#include "talun/project.h"
#include "talun/selectpopup.h"
#include "talun/timeline.h"
#include "talun/viewservices.h"
#include "talunk.h"
#include "talunk/spreadgrid.h"
#include "yqfileio/markers.h"

namespace {

// The string of a kind is this number plus the kind, so the strings must keep the order of the
// EDKIND values: Media, kind 3, is 20750.
constexpr UINT kKindNames = 20747;   // "<none>" and then the kinds' names
constexpr UINT kSaveText = 21137, kDeleteText = 21138;
constexpr UINT kBuiltInSave = 50367, kBuiltInDelete = 50366;
const char* const kKindFallback[EDKIND_COUNT] = {"<none>",  "Events",  "Selected Events", "Media",
                                                 "Markers", "Regions", "Commands",        "Keyframes"};

// One record per window, reached through the window's user data and through ownerData[0] of the
// grid's owner. The grid is handed the addresses of owner and columns, so the record must stay at
// one place in memory while the grid lives.
struct Window {
    HWND hwnd = nullptr, grid = nullptr, show = nullptr, views = nullptr, toolbar = nullptr;
    YQPROJECT* project = nullptr;
    HYQMETRIC settings = nullptr;
    int kind = EDKIND_NONE;
    // Counts the kind's built-in views first and then its saved slots, as EditDetails_LoadView
    // does.
    UINT viewIndex = 0;
    tEDVIEW view{};
    // The grid's row number is the index into this list of object pointers. Null when the kind has
    // no rows to show or no list could be made.
    HYQLIST rows = nullptr;
    // False for the selected events, whose list is the timeline's: such a list is not destroyed,
    // sorted, cut from or cleared here.
    bool ownsRows = false;
    tSPREADOWNER owner{};
    bool editStarted = false;   // the window itself began an in-place edit
    bool cutPending = false;    // a cut rendered the rows: the delete that follows is the cut
    // The grid moves these entries when a column is dragged; onColumnDropped then reads the new
    // order back from them.
    tSPREADCOLUMN columns[EDVIEW_MAXCOLUMNS]{};
    // The column names one after another, each ended by a zero byte; titleOffset in columns points
    // into this text.
    std::string titles;
    _yqposfmt format{};
};

Window* windowOf(HWND hwnd) { return reinterpret_cast<Window*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA)); }
Window* windowOf(tSPREADOWNER* owner) { return reinterpret_cast<Window*>(owner->ownerData[0]); }

void* rowAt(Window* w, DWORD row)
{
    return w->rows && row < (DWORD)w->rows->count ? reinterpret_cast<void**>(w->rows->storage)[row] : nullptr;
}

// The kind indexes the fallback table without a check, so it must be from 0 to EDKIND_COUNT - 1.
void kindName(int kind, LPSTR text, int size)
{
    if (YqLoadString(App_GetLanguage(), kKindNames + (UINT)kind, text, size) <= 0)
        lstrcpynA(text, kKindFallback[kind], size);
}

_yqposfmt timeFormat()
{
    if (HTRACKVIEW v = MainFrame_GetTracksView())
        return v->timeFormat;
    return _yqposfmt{YQPOSFMT_TIME, 44100, 29.97, 120, 0, 4, 4, 960};
}

// Must run before rows is given another list, or an owned one would leak. Both fields are reset
// together, so a second call does nothing.
void freeRows(Window* w)
{
    if (w->rows && w->ownsRows)
        YqList_Destroy(w->rows);
    w->rows = nullptr;
    w->ownsRows = false;
}

// Builds the row list anew for the current kind and view, then tells the grid. Row numbers and
// list pointers taken before the call are out of date after it, so callers finish their work on
// the old rows first.
void collectRows(Window* w)
{
    freeRows(w);
    HYQLIST list = nullptr;
    if (w->kind == EDKIND_SELECTED) {
        // ownsRows stays false, as freeRows left it, because the list belongs to the timeline.
        w->rows = Timeline_GetSelectedEvents(MainFrame_GetTracksView());
    } else if (w->kind != EDKIND_NONE && w->project &&
               SUCCEEDED(YqList_CreateExZ(&list, sizeof(void*), 0, 16, 0, nullptr, nullptr, nullptr))) {
        w->rows = list;
        w->ownsRows = true;
        HYQLIST source = nullptr;
        switch (w->kind) {
        case EDKIND_EVENTS: Project_CollectEventsByState(w->project, list, 0, 0, FALSE); break;
        case EDKIND_MEDIA: source = Project_GetMediaPool(w->project); break;
        case EDKIND_MARKERS:
        case EDKIND_REGIONS: source = Project_GetMarkerList(w->project); break;
        case EDKIND_COMMANDS: source = Project_GetCommandList(w->project); break;
        default: break;
        }
        for (LONG i = 0; source && i < source->count; ++i) {
            void* item = reinterpret_cast<void**>(source->storage)[i];
            if (w->kind == EDKIND_MARKERS || w->kind == EDKIND_REGIONS) {
                // Markers and regions share one project list; the flag decides which of the two
                // kinds an item is shown under.
                const bool region = (static_cast<_yqmarker*>(item)->flags & YQMARKER_REGION) != 0;
                if (region != (w->kind == EDKIND_REGIONS))
                    continue;
            }
            YqList_InsertList(list, -1, &item, 1);
        }
        // Sorting comes after the list is filled and before the grid hears of it, so the grid
        // draws the rows in their final order.
        if (w->view.sortColumn && w->kind != EDKIND_SELECTED)
            EditDetails_SortRows(list, w->kind, (WORD)w->view.sortColumn, w->view.ascending, w->project);
    }
    if (w->grid)
        SendMessageA(w->grid, SPM_ROWSCHANGED, 0, 0);
}

// The position changes whenever columns move or leave, so it is looked up by id each time. 0xFFFF
// tells the grid that no shown column has the sort mark.
LONG sortPosition(Window* w)
{
    for (int i = 0; i < w->view.count; ++i)
        if (w->view.columns[i].id == (WORD)w->view.sortColumn)
            return i;
    return 0xFFFF;
}

// The view's columns, their names and the sort mark handed to the grid.
void handColumns(Window* w)
{
    w->titles.clear();
    for (int i = 0; i < w->view.count; ++i) {
        tSPREADCOLUMN& c = w->columns[i];
        // Clears what the grid left in the entry, including the width, before the view's values go
        // in.
        c = tSPREADCOLUMN{};
        c.sizeSpec = w->view.columns[i].width;
        c.flags = w->view.columns[i].flags;
        // The offset is the length so far: after a first name of five letters and its zero byte,
        // the second name starts at 6.
        c.titleOffset = (WORD)w->titles.size();
        c.value = w->view.columns[i].id;
        w->titles += EditDetails_ColumnName(w->view.columns[i].id);
        w->titles += '\0';
    }
    // The text's address is taken after the loop, because appending to titles can move its
    // storage.
    tSPREADCOLUMNSET set{(DWORD)w->view.count, (DWORD)w->view.count, 0, w->columns, w->titles.c_str(), 0};
    SendMessageA(w->grid, SPM_SETCOLUMNS, 0, (LPARAM)&set);
    SendMessageA(w->grid, SPM_SETSORTCOLUMN, (WPARAM)(w->view.ascending ? 1 : 0), sortPosition(w));
}

void applyView(Window* w)
{
    // Editing is locked while the columns and the owner are exchanged; the matching call at the
    // end releases it, so no early return may be put between the two.
    SendMessageA(w->grid, SPM_LOCKEDIT, 1, 0);
    // A saved view that does not load has just been removed from the settings. The kind's first
    // view takes its place; index 0 is a built-in table and cannot fail.
    if (FAILED(EditDetails_LoadView(w->settings, w->kind, w->viewIndex, &w->view))) {
        w->viewIndex = 0;
        EditDetails_LoadView(w->settings, w->kind, 0, &w->view);
    }
    handColumns(w);
    SendMessageA(w->grid, SPM_SETDLGCODE, 4, 0);
    SendMessageA(w->grid, SPM_SETOWNER, 0, (LPARAM)&w->owner);
    SendMessageA(w->grid, SPM_LOCKEDIT, 0, 0);
}

// A column's header dragged: out of the header it leaves the view (unless
// it is the last one shown), onto the header it moves there; a built-in
// view shown no longer matches its name.
void onColumnDropped(Window* w, const tSPREADMOVENOTIFY* n)
{
    const DWORD count = (DWORD)w->view.count, source = n->source;
    // A drag that began on something other than a shown column is ignored, which also keeps the
    // array accesses below in range.
    if (source >= count)
        return;
    int builtIns = 0;
    EditDetails_BuiltInViews(w->kind, &builtIns);
    // Replaces the text in the view list alone; viewIndex keeps its value. The user can type a
    // name over the text and save the changed view under it.
    if (w->viewIndex < (UINT)builtIns) {
        char text[64] = "";
        if (YqLoadString(App_GetLanguage(), 21136, text, sizeof text) <= 0)
            lstrcpyA(text, "(Untitled)");
        SetWindowTextA(w->views, text);
    }
    if (n->target == 0xFFFF) {
        int shown = 0;
        // The widths are read from the grid's entries; handColumns sets sizeSpec and leaves width
        // at zero for the grid to fill in.
        for (DWORD i = 0; i < count; ++i)
            shown += w->columns[i].width > 0 ? 1 : 0;
        if (shown <= 1)
            return;
        // Without its column the sort has no place for a mark, and the next collectRows must not
        // sort by a column that is gone.
        if ((LONG)w->view.columns[source].id == w->view.sortColumn) {
            w->view.sortColumn = 0;
            w->view.ascending = 1;
        }
        // Closes the gap: with 5 columns and source 1, the 3 entries from index 2 move down by
        // one.
        memmove(&w->view.columns[source], &w->view.columns[source + 1], (count - source - 1) * sizeof(tEDCOLUMN));
        --w->view.count;
        handColumns(w);
        return;
    }
    // Values above 0xFF00 other than 0xFFFF, handled above, stand for a place before the first
    // column.
    DWORD target = n->target > 0xFF00 ? 0 : n->target;
    // The grid wants the position to insert before. Dropping column 1 onto column 3 gives 4, so it
    // lands after column 3; dropping column 3 onto column 1 stays 1 and lands before it.
    if (source < target)
        ++target;
    if (target > count)
        target = count;
    const tSPREADSEL block{0xFFFF, source, 0xFFFF, source};
    SendMessageA(w->grid, SPM_MOVECOLUMNS, target, (LPARAM)&block);
    // The view follows the grid's new order.
    tEDVIEW moved = w->view;
    // Columns are matched by id, which occurs once in a view. The new order goes into a copy
    // because the old one is still being read.
    for (DWORD i = 0; i < count; ++i)
        for (DWORD j = 0; j < count; ++j)
            if (w->view.columns[j].id == (WORD)w->columns[i].value)
                moved.columns[i] = w->view.columns[j];
    w->view = moved;
    SendMessageA(w->grid, SPM_SETSORTCOLUMN, (WPARAM)(w->view.ascending ? 1 : 0), sortPosition(w));
    InvalidateRect(w->grid, nullptr, FALSE);
}

void fillViews(Window* w)
{
    SendMessageA(w->views, CB_RESETCONTENT, 0, 0);
    int count = 0;
    const tEDVIEWTEMPLATE* builtIns = EditDetails_BuiltInViews(w->kind, &count);
    // The list sorts its entries, so a position says nothing about the view's index. The index is
    // kept as item data and read back from there when the user chooses.
    auto add = [&](LPCSTR name, UINT index) {
        const LRESULT at = SendMessageA(w->views, CB_ADDSTRING, 0, (LPARAM)name);
        SendMessageA(w->views, CB_SETITEMDATA, (WPARAM)at, index);
        if (index == w->viewIndex)
            SendMessageA(w->views, CB_SETCURSEL, (WPARAM)at, 0);
    };
    for (int i = 0; i < count; ++i) {
        char name[100] = "";
        if (YqLoadString(App_GetLanguage(), builtIns[i].nameId, name, sizeof name) <= 0)
            lstrcpyA(name, i ? "Active takes" : "All fields");
        add(name, (UINT)i);
    }
    for (int j = 0; w->kind >= 1 && j < EDVIEW_SLOTS; ++j) {
        char name[EDVIEW_NAMEMAX + 1];
        // Slots are filled without a gap, so the first empty name ends the saved views.
        if (EditDetails_SavedViewName(w->settings, w->kind, j, name, sizeof name) <= 0)
            break;
        add(name, (UINT)(count + j));
    }
}

// With a font of 7 x 14 the label takes 42 pixels and each list 140, so the lists start at 44 and
// 186 and the toolbar at 330. The grid gets what is left below.
void layout(Window* w, int width, int height)
{
    const SIZE* font = YqGetUIFontSize(100);
    const int ch = font ? font->cx : 7, h = font ? font->cy : 14;
    const int label = 6 * ch;
    const int listWidth = 20 * ch < width ? 20 * ch : width;
    RECT r{};
    // A combo box's window rectangle has the height of its closed part, while the height given to
    // MoveWindow includes the list that drops down; hence the extra 9 and 10 lines.
    GetWindowRect(w->show, &r);
    const int listHeight = r.bottom - r.top;
    MoveWindow(w->show, label + 2, 0, listWidth, listHeight + 9 * h, TRUE);
    MoveWindow(w->views, label + listWidth + 4, 0, listWidth, listHeight + 10 * h, TRUE);
    SIZE tool{};
    SendMessageA(w->toolbar, TB_GETMAXSIZE, 0, (LPARAM)&tool);
    MoveWindow(w->toolbar, label + 2 * listWidth + 8, 0, tool.cx, listHeight, TRUE);
    MoveWindow(w->grid, 0, listHeight, width, height - listHeight > 0 ? height - listHeight : 0, TRUE);
}

// ---- The grid's callbacks ------------------------------------------------------------------

DWORD YQAPI rowCount(tSPREADOWNER* owner)
{
    Window* w = windowOf(owner);
    return w && w->rows ? (DWORD)w->rows->count : 0;
}

tSPREADCELL* YQAPI getCell(tSPREADOWNER* owner, DWORD row, DWORD column, DWORD)
{
    Window* w = windowOf(owner);
    // The grid's owner has one cell record that is used for each request, so flags, pictures, text
    // and length are reset before any return; otherwise a cell would show parts of the one asked
    // for before.
    tSPREADCELL* cell = &owner->cell;
    cell->cellFlags = 0;
    cell->images = nullptr;
    if (cell->text && cell->capacity)
        cell->text[0] = '\0';
    cell->length = 0;
    void* object = w ? rowAt(w, row) : nullptr;
    if (!object || column >= (DWORD)w->view.count || !cell->text)
        return cell;
    const WORD id = w->view.columns[column].id;
    EditDetails_CellText(w->kind, id, object, &w->format, cell->text, (int)cell->capacity);
    // Rows are track events in these two kinds alone; the cast below would be wrong for markers or
    // media.
    const bool events = w->kind == EDKIND_EVENTS || w->kind == EDKIND_SELECTED;
    // Grey while recording, and for a locked event.
    if (events && (TransportCtl_IsRecording() || (static_cast<const YQTRACKEVENT*>(object)->fdwState & YQES_LOCKED))) {
        cell->cellFlags |= SPCELL_COLOR;
        cell->textColor = GetSysColor(COLOR_GRAYTEXT);
    }
    if (EditDetails_IsCheckColumn(id)) {
        // A check cell: its box, and "X" when set, else nothing.
        const bool on = strcmp(cell->text, "TRUE") == 0;
        lstrcpynA(cell->text, on ? "X" : "", (int)cell->capacity);
        cell->cellFlags |= (on ? SPCELL_CHECKED : 0) | EDCELL_FIRSTIMAGE;
        cell->images = EditDetails_CheckBitmap(on);
        cell->imageWidth = EDCHECK_SIZE;
        cell->imageHeight = EDCHECK_SIZE;
    }
    // Measured last, because a check cell has changed the text by now.
    cell->length = (DWORD)strlen(cell->text);
    return cell;
}

int YQAPI canEdit(tSPREADOWNER* owner, DWORD row, DWORD column, DWORD)
{
    Window* w = windowOf(owner);
    if (!w || !w->rows || column >= (DWORD)w->view.count)
        return 0;
    return EditDetails_CanEditCell(w->kind, w->view.columns[column].id, rowAt(w, row)) ? 1 : 0;
}

// The grid's selection as first row, row count and column count (rows
// outside the row list left out); whole rows when the current column is
// the header.
struct Selection {
    // The order of these fields is the order of the six values the grid returns; selectionOf fills
    // them by position.
    DWORD current = 0, currentColumn = 0, first = 0, firstColumn = 0, rows = 0, columns = 0;
    bool wholeRows() const { return currentColumn == 0xFFFF; }
    bool wholeGrid() const { return currentColumn == 0xFFFF && current == 0xFFFF; }
};

// Asks the grid each time instead of keeping a copy, since pasteText moves the selection between
// two calls of setCell.
Selection selectionOf(Window* w)
{
    DWORD words[6] = {};
    SendMessageA(w->grid, SPM_GETSELECTION, 2, (LPARAM)words);
    Selection s{words[0], words[1], words[2], words[3], words[4], words[5]};
    return s;
}

// The selected rows (the grid's selection), as a list of the row objects.
HYQLIST selectedRows(Window* w)
{
    const Selection sel = selectionOf(w);
    HYQLIST list = nullptr;
    if (FAILED(YqList_CreateExZ(&list, sizeof(void*), 0, 16, 0, nullptr, nullptr, nullptr)))
        return nullptr;
    const DWORD count = w->rows ? (DWORD)w->rows->count : 0;
    // The test against count drops rows past the end and the header value 0xFFFF.
    for (DWORD r = sel.first; r < sel.first + sel.rows && r < count; ++r)
        if (void* object = rowAt(w, r))
            YqList_InsertList(list, -1, &object, 1);
    return list;
}

// One typed value goes to every selected row, not just to the edited one: the rows are gathered
// from the selection and handed to EditDetails_ApplyText with the column's id. The returned bits
// tell the grid what to redraw.
DWORD YQAPI setCell(tSPREADOWNER* owner, DWORD row, DWORD column, DWORD, LPCSTR text)
{
    Window* w = windowOf(owner);
    void* object = w ? rowAt(w, row) : nullptr;
    if (!object || column >= (DWORD)w->view.count)
        return 0;
    const Selection sel = selectionOf(w);
    if (sel.rows == 0 || sel.columns == 0)
        return 0;
    HYQLIST rows = selectedRows(w);
    if (!rows)
        return 0;
    // The edited row is always among those changed.
    bool has = false;
    for (LONG i = 0; i < rows->count; ++i)
        has = has || reinterpret_cast<void**>(rows->storage)[i] == object;
    if (!has)
        YqList_InsertList(rows, -1, &object, 1);
    const tEDCELLEDIT edit{w->project, w->kind, w->view.columns[column].id, object, rows, &w->format};
    HRESULT hr = S_FALSE;
    DWORD bits = EditDetails_ApplyText(&edit, text, &hr);
    YqList_Destroy(rows);
    w->editStarted = false;
    // While a paste groups its edits, a failing cell shows no message, so a long paste does not
    // stop at a box for each row.
    if (FAILED(hr) && !EditDetails_IsGrouping())
        MainFrame_ErrorBox(MB_ICONEXCLAMATION, 8, hr, nullptr);
    // The rows are collected again once the values are in (a paste
    // collects them when it is done).
    if (hr != S_FALSE && bits && !EditDetails_IsGrouping() && w->ownsRows) {
        collectRows(w);
        bits |= EDRESULT_COUNT;
    }
    return bits;
}

bool recordingLocks(Window* w)
{
    return (w->kind == EDKIND_EVENTS || w->kind == EDKIND_SELECTED) && TransportCtl_IsRecording();
}

bool privateFormatFits(Window* w)
{
    // Every kind has its rows in the private format: event rows as the
    // timeline's clipboard items, markers as their records, the media as
    // the header alone.
    return w != nullptr;
}

LRESULT YQAPI queryClipboard(tSPREADOWNER* owner, const tSPREADSEL*, UINT* formats, int capacity, UINT message)
{
    Window* w = windowOf(owner);
    // While recording, event rows offer no clipboard command at all, not even copy or undo.
    if (!w || recordingLocks(w))
        return 0;
    const Selection sel = selectionOf(w);
    const DWORD count = w->rows ? (DWORD)w->rows->count : 0;
    // Deleting takes whole rows of a list the window owns; the selected events' list does not
    // qualify.
    if (message == WM_CLEAR)
        return count && sel.wholeRows() && w->ownsRows ? 1 : 0;
    if (message == WM_UNDO)
        return 1;
    // A cut is asked about before it is rendered, so a mark left by an earlier cut that was not
    // followed by its delete is dropped here.
    if (message == WM_CUT)
        w->cutPending = false;
    // Paste is offered whatever the selection; whether the data fits is decided in pasteRows and
    // pasteText, which can tell the user why not.
    const bool can = message == WM_PASTE || (message == WM_COPY && sel.rows >= 1) ||
                     (message == WM_CUT && sel.wholeRows() && w->ownsRows && sel.rows >= 1);
    if (!can || capacity < 1)
        return 0;
    // The private format is named first and text second. With room for one format, text alone is
    // offered.
    if (capacity >= 2 && privateFormatFits(w)) {
        formats[0] = EditDetails_ClipboardFormat();
        formats[1] = CF_TEXT;
        return 2;
    }
    formats[0] = CF_TEXT;
    return 1;
}

// The text of the selected cells: a line of the columns' names first
// when the whole grid is selected.
HGLOBAL renderText(Window* w, const Selection& sel)
{
    tEDVIEW columns{};
    // The selected columns are copied into a view of their own, so the text follows the order
    // shown on the screen.
    for (DWORD c = sel.firstColumn; c < sel.firstColumn + sel.columns && c < (DWORD)w->view.count; ++c)
        columns.columns[columns.count++] = w->view.columns[c];
    HYQLIST rows = selectedRows(w);
    HGLOBAL block = rows ? EditDetails_RenderText(w->kind, &columns, rows, &w->format, sel.wholeGrid()) : nullptr;
    if (rows)
        YqList_Destroy(rows);
    return block;
}

HGLOBAL renderRecords(Window* w, const Selection& sel)
{
    HYQLIST rows = selectedRows(w);
    if (!rows)
        return nullptr;
    // Whole event rows carry the events themselves. Single cells of events take the other path, as
    // do the rows of the other kinds.
    if ((w->kind == EDKIND_EVENTS || w->kind == EDKIND_SELECTED) && sel.wholeRows()) {
        HGLOBAL block = EditDetails_RenderEvents(w->project, w->kind, rows, sel.first);
        YqList_Destroy(rows);
        return block;
    }
    // With the header as current column there is no column to name, and 0 is passed.
    const WORD column = sel.currentColumn < (DWORD)w->view.count ? w->view.columns[sel.currentColumn].id : 0;
    HGLOBAL block = EditDetails_RenderRecords(w->kind, rows, sel.first, sel.wholeRows(), column);
    YqList_Destroy(rows);
    return block;
}

void pasteRefusal(UINT id)
{
    // The texts stand in the order of the string numbers from 21125 to 21130: number 21128 is
    // entry 3. The range test below keeps other numbers away from the table.
    static const char* const kTexts[] = {
        "The information cannot be pasted. Rows cannot be pasted onto individual cells.",
        "The information cannot be pasted. Individual cells cannot be pasted onto rows.",
        "The information cannot be pasted because the clipboard area and the paste area are not the same size. "
        "Try clicking on a single cell and then pasting.",
        "The information cannot be pasted because the clipboard area and the paste area are not the same size. "
        "Try clicking on a single row and then pasting.",
        "The information cannot be pasted because the clipboard data is incompatible with current data in the Edit "
        "Details view.",
        "The information cannot be pasted because the clipboard data is incompatible with current data in the Edit "
        "Details view.",
    };
    char text[400] = "";
    if (YqLoadString(App_GetLanguage(), id, text, sizeof text) <= 0 && id >= 21125 && id <= 21130)
        lstrcpynA(text, kTexts[id - 21125], sizeof text);
    YqMessageBox(MainFrame_GetWindow(), text, "Talun", MB_OK | MB_ICONSTOP);
}

// Text pasted into the cells of one column, a field a row from the first
// selected row (all rows below it when one is selected): one action.
LRESULT pasteText(Window* w, const char* data, size_t size)
{
    const Selection sel = selectionOf(w);
    const DWORD count = w->rows ? (DWORD)w->rows->count : 0;
    if (sel.columns != 1 || sel.firstColumn >= (DWORD)w->view.count || !data)
        return 0;
    const DWORD column = sel.firstColumn;
    const WORD id = w->view.columns[column].id;
    const WORD flags = w->view.columns[column].flags;
    // With one row selected, the paste may run to the end of the list; with more, it stays within
    // the selection. The text can end it sooner in both cases.
    const DWORD last = sel.rows == 1 ? count : sel.first + sel.rows;
    // The memory block can be larger than its text, so the text ends at the first zero byte or,
    // without one, at the block's size.
    const std::string text(data, strnlen(data, size));
    tSPREADVIEWSTATE saved{};
    // The loop below selects one cell after another; the user's selection and scroll position are
    // put back from here afterwards.
    SendMessageA(w->grid, SPM_SAVEVIEW, sizeof saved, (LPARAM)&saved);
    // The column's id chooses which kind of undo action encloses the edits. A column of no family
    // is pasted without one.
    int family = -1;   // 0 track-keyed, 1 event-keyed, 2 marker
    switch (id) {
    case 1: case 4: case 5: case 6: family = 0; break;
    case 8: case 10: case 14: case 15: case 16: case 26: case 27: case 28: family = 1; break;
    default: family = id >= 57 && id <= 65 && id != 61 ? 2 : -1; break;
    }
    bool begun = false;
    if (family >= 0) {
        // Grouping holds setCell back from collecting the rows. A sorted list could otherwise
        // change its order after the first value, and row r + 1 would be another object than the
        // one the user saw.
        EditDetails_SetGrouping(TRUE);
        const HRESULT hr = family == 0   ? Undo_BeginAction(w->project, EDUNDO_PASTECELL)
                           : family == 1 ? Undo_BeginEventAction(w->project, EDUNDO_PASTECELL)
                                         : Undo_BeginMarkerAction(w->project, EDUNDO_PASTECELL);
        begun = SUCCEEDED(hr);
    }
    LRESULT result = 0;
    size_t at = 0;
    for (DWORD r = sel.first; r < last && r < count && at < text.size(); ++r) {
        // Of "a\r\nb\r\n", the first turn takes "a" and moves to 3, the second takes "b" and moves
        // to 6, the text's end. An empty line gives an empty field, which is still handed to its
        // row.
        const size_t end = text.find_first_of("\t\r\n", at);
        const size_t stop = end == std::string::npos ? text.size() : end;
        const std::string field = text.substr(at, stop - at > 999 ? 999 : stop - at);
        // A column that asks first is settled by canEdit for each row; one that is just editable
        // needs no question.
        const bool editable = ((flags & SPCF_ASKEDIT) && canEdit(&w->owner, r, column, 0) == 1) ||
                              ((flags & SPCF_EDITABLE) && !(flags & SPCF_ASKEDIT));
        // If the undo action could not be started, nothing is changed, so no edit is left that the
        // user cannot undo.
        if (editable && (begun || family < 0)) {
            // setCell changes every selected row, so the selection is first narrowed to this one
            // cell; with the old selection each field would overwrite all of its rows.
            tSPREADVIEWSTATE one{r, column, r, column, saved.topRow, saved.firstColumn};
            SendMessageA(w->grid, SPM_RESTOREVIEW, sizeof one, (LPARAM)&one);
            setCell(&w->owner, r, column, 0, field.c_str());
            result = EDRESULT_ROW | EDRESULT_ROWS;
        }
        // A tab means the line has a second field. One column is pasted, so the paste ends with
        // the field before the tab.
        if (end == std::string::npos || text[end] == '\t')
            break;
        at = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    if (begun) {
        if (family == 0)
            Undo_EndAction(w->project, FALSE);
        else if (family == 1)
            Undo_EndEventAction(w->project, FALSE, FALSE);
        else
            Undo_EndMarkerAction(w->project, FALSE);
    }
    // Grouping ends before the rows are collected, and on the path where it was not begun the call
    // changes nothing that matters here.
    EditDetails_SetGrouping(FALSE);
    SendMessageA(w->grid, SPM_RESTOREVIEW, sizeof saved, (LPARAM)&saved);
    if (result && w->ownsRows) {
        collectRows(w);
        result |= EDRESULT_COUNT;
    }
    return result;
}

// The rows a paste replaces: from the first selected one, as many as the
// data holds (all selected ones for the whole grid); null when out of memory.
HYQLIST replacedRows(Window* w, const Selection& sel, DWORD held)
{
    const DWORD count = w->rows ? (DWORD)w->rows->count : 0;
    // With row 4 current and three rows held, rows 4, 5 and 6 are replaced, or fewer at the end of
    // the list. A whole-grid selection replaces all it covers, whatever the data holds.
    const DWORD n = sel.wholeGrid() ? sel.rows : held;
    HYQLIST replaced = nullptr;
    if (FAILED(YqList_CreateExZ(&replaced, sizeof(void*), 0, 16, 0, nullptr, nullptr, nullptr)))
        return nullptr;
    for (DWORD r = sel.first; sel.rows && r < sel.first + n && r < count; ++r) {
        void* object = rowAt(w, r);
        YqList_InsertList(replaced, -1, &object, 1);
    }
    return replaced;
}

// Event items of the private format pasted in place of the selected rows.
LRESULT pasteEvents(Window* w, const Selection& sel, const tEDCLIPHEADER& header, const tSPREADCLIPDATA* data)
{
    HYQLIST replaced = replacedRows(w, sel, header.count);
    if (!replaced)
        return 0;
    const HRESULT pasted = EditDetails_PasteEvents(w->project, w->rows, replaced, data->data, data->size);
    YqList_Destroy(replaced);
    // These two results mean the data does not suit the project; they get the plain refusal, and
    // the row list stays as it is. Other failures are shown with their code, and the rows are
    // collected again.
    if (pasted == (HRESULT)0x8004E008L || pasted == S_FALSE) {
        pasteRefusal(21129);
        return 0;
    }
    if (FAILED(pasted))
        MainFrame_ErrorBox(MB_ICONEXCLAMATION, 8, pasted, nullptr);
    collectRows(w);
    return EDRESULT_ROW | EDRESULT_ROWS | EDRESULT_COUNT;
}

// Rows of the private format pasted in place of the selected rows.
LRESULT pasteRows(Window* w, const tSPREADCLIPDATA* data)
{
    const Selection sel = selectionOf(w);
    tEDCLIPHEADER header{};
    HYQLIST records = nullptr;
    const HRESULT hr = EditDetails_ReadRecords(data->data, data->size, w->kind, &header, &records);
    if (FAILED(hr)) {
        pasteRefusal(21130);
        return 0;
    }
    // Frees the records on each of the many returns below.
    struct Free {
        HYQLIST l;
        ~Free() { EditDetails_FreeRecords(l); }
    } freeRecords{records};
    // Both sides must be of the same sort, whole rows or cells; each mismatch has its own message.
    const bool dataRows = header.wholeRows != 0, selRows = sel.wholeRows();
    if (dataRows && !selRows) {
        pasteRefusal(21125);
        return 0;
    }
    if (!dataRows && selRows) {
        pasteRefusal(21126);
        return 0;
    }
    // Three rows of data fit onto one selected row, onto three, or onto the whole grid, but not
    // onto two.
    if (!(sel.wholeGrid() || sel.rows <= 1 || header.count == sel.rows)) {
        pasteRefusal(dataRows ? 21128 : 21127);
        return 0;
    }
    if (!dataRows) {
        // Cells onto cells: the clipboard's text goes into the cells.
        HANDLE text = GetClipboardData(CF_TEXT);
        const SIZE_T size = text ? GlobalSize(text) : 0;
        const char* p = size ? static_cast<const char*>(GlobalLock(text)) : nullptr;
        if (!p)
            return 0;
        const LRESULT result = pasteText(w, p, size);
        GlobalUnlock(text);
        return result;
    }
    if (w->kind == EDKIND_MEDIA)
        return 0;
    if (w->kind == EDKIND_EVENTS || w->kind == EDKIND_SELECTED) {
        if (header.follows != EDCLIP_EVENTS) {
            pasteRefusal(21129);
            return 0;
        }
        if (w->kind != EDKIND_EVENTS)
            return 0;
        return pasteEvents(w, sel, header, data);
    }
    // The kind must match as well: rows copied from the marker list are refused by the region list
    // and the command list.
    if (!records || header.follows != EDCLIP_MARKERS || header.listKind != (DWORD)w->kind) {
        pasteRefusal(21130);
        return 0;
    }
    HYQLIST replaced = replacedRows(w, sel, header.count);
    if (!replaced)
        return 0;
    const HRESULT pasted = EditDetails_PasteRecords(w->project, w->kind, w->rows, replaced, records);
    YqList_Destroy(replaced);
    if (FAILED(pasted)) {
        MainFrame_ErrorBox(MB_ICONEXCLAMATION, 8, pasted, nullptr);
        return 0;
    }
    // The paste worked on the old list, so that list is replaced once everything is done.
    collectRows(w);
    return EDRESULT_ROW | EDRESULT_ROWS | EDRESULT_COUNT;
}

// For a cut or a copy the result is the memory block handed to the grid; for the other commands it
// is the set of redraw bits.
LRESULT YQAPI clipboardAction(tSPREADOWNER* owner, const tSPREADSEL*, const UINT* format, void* data, UINT message)
{
    Window* w = windowOf(owner);
    if (!w)
        return 0;
    const Selection sel = selectionOf(w);
    switch (message) {
    case WM_CUT:
    case WM_COPY:
        if (!format)
            return 0;
        // The grid renders a cut first and then sends WM_CLEAR. The mark lets that delete know it
        // belongs to the cut.
        if (message == WM_CUT)
            w->cutPending = true;
        if (*format == CF_TEXT)
            return (LRESULT)renderText(w, sel);
        if (*format == EditDetails_ClipboardFormat() && privateFormatFits(w))
            return (LRESULT)renderRecords(w, sel);
        return 0;
    case WM_PASTE: {
        const auto* clip = static_cast<const tSPREADCLIPDATA*>(data);
        // Without a row list there is nothing to paste into, so an empty kind refuses here.
        if (!format || !clip || !clip->data || !w->rows)
            return 0;
        if (*format == CF_TEXT)
            return pasteText(w, reinterpret_cast<const char*>(clip->data), clip->size);
        if (*format == EditDetails_ClipboardFormat() && privateFormatFits(w))
            return pasteRows(w, clip);
        return 0;
    }
    case WM_CLEAR: {
        // The mark is read and cleared before the tests below, so a refused delete cannot make a
        // later, ordinary one count as a cut.
        const bool cut = w->cutPending;
        w->cutPending = false;
        // Whole rows of an owned list, in a view of at least two columns.
        if (!w->rows || !w->ownsRows || !sel.wholeRows() || sel.columns < 2 || recordingLocks(w))
            return 0;
        HYQLIST rows = selectedRows(w);
        if (!rows)
            return 0;
        const HRESULT hr = EditDetails_DeleteRows(w->project, w->kind, w->rows, rows, cut);
        YqList_Destroy(rows);
        if (FAILED(hr))
            MainFrame_ErrorBox(MB_ICONEXCLAMATION, 8, hr, nullptr);
        // The list is collected again even after a failure, so the grid shows what the project
        // really holds.
        collectRows(w);
        return EDRESULT_COUNT;
    }
    case WM_UNDO:
    case SPM_REDO:
        // Undo and redo belong to the whole program; the grid's request is passed on as the main
        // window's own command.
        SendMessageA(MainFrame_GetWindow(), WM_COMMAND, message == WM_UNDO ? IDM_EDIT_UNDO : IDM_EDIT_REDO, 0);
        return EDRESULT_COUNT;
    default: return 0;
    }
}

// ---- The grid's notifications and its context menu ----------------------------------------

constexpr UINT kMenu = 795, kCmdEdit = 42915, kCmdCut = 40203, kCmdCopy = 40204, kCmdPaste = 40205,
               kCmdDelete = 40207, kCmdChooseTake = 41122;

// Tests everything toggleCheck relies on: the row exists, it is an event, and the column is shown
// and has check boxes. toggleCheck tests none of this itself.
bool isCheckCell(Window* w, DWORD row, DWORD column)
{
    return (w->kind == EDKIND_EVENTS || w->kind == EDKIND_SELECTED) && rowAt(w, row) &&
           column < (DWORD)w->view.count && EditDetails_IsCheckColumn(w->view.columns[column].id);
}

void toggleCheck(Window* w, DWORD row, DWORD column)
{
    auto* e = static_cast<YQTRACKEVENT*>(rowAt(w, row));
    const HRESULT hr = EditDetails_ToggleCheck(w->project, w->view.columns[column].id, e);
    if (FAILED(hr))
        MainFrame_ErrorBox(MB_ICONEXCLAMATION, 8, hr, nullptr);
    SendMessageA(w->grid, SPM_REDRAWCELL, row, MAKELPARAM(column, 1));
}

// Declared ahead because onGridNotify calls it before its definition.
void sortBy(Window* w, DWORD position);

// The rows of the take chooser: "(None)" first, then the event's takes.
LONG_PTR chooserRows(void*, void* user, int code, LONG index, LPSTR text, int size)
{
    auto* e = static_cast<YQTRACKEVENT*>(user);
    if (!e)
        return 0;
    switch (code) {
    // Row 0 is "(None)", so an event with three takes has four rows and row n is take n - 1.
    case SELPOP_COUNT: return Event_GetTakeCount(e) + 1;
    case SELPOP_DATA: return index > 0 ? reinterpret_cast<LONG_PTR>(Event_GetTake(e, index - 1)) : 0;
    case SELPOP_TEXT: {
        if (!text || size <= 0)
            return 0;
        if (index == 0) {
            if (YqLoadString(App_GetLanguage(), 21132, text, size) <= 0)
                lstrcpynA(text, "(None)", size);
            return 1;
        }
        const YQREGION* take = Event_GetTake(e, index - 1);
        if (take && take->pszName && take->pszName[0]) {
            lstrcpynA(text, take->pszName, size);
        } else {
            char format[64] = "";
            if (YqLoadString(App_GetLanguage(), 21133, format, sizeof format) <= 0)
                lstrcpyA(format, "Region %.08lXh");
            char line[128];
            // Takes without a name are numbered from their row: with the fallback format, the
            // first shows as "Region 00000001h". A translated string must likewise take one
            // unsigned long.
            snprintf(line, sizeof line, format, (unsigned long)index);
            lstrcpynA(text, line, size);
        }
        return 0;
    }
    default: return 0;
    }
}

// The take of the clicked row's event made active: the "Select one:" popup
// of its takes ("(None)" first), the active one chosen.
void chooseTake(Window* w, DWORD row, POINT)
{
    auto* e = (w->kind == EDKIND_EVENTS || w->kind == EDKIND_SELECTED) ? static_cast<YQTRACKEVENT*>(rowAt(w, row))
                                                                         : nullptr;
    if (!e)
        return;
    HYQLIST selection = nullptr;
    if (FAILED(YqList_CreateExZ(&selection, sizeof(LONG), 0, 4, YQLIST_OPT_FIXEDSIZE, nullptr, nullptr, nullptr)) ||
        !selection)
        return;
    const LONG active = Event_GetActiveTakeIndex(e);
    // The popup's rows are one ahead of the take indexes: active take 1 is row 2, and -1, no
    // active take, is row 0. The same shift is undone when the choice is compared with the active
    // take.
    LONG preselect = active + 1;
    YqList_InsertList(selection, 0, &preselect, 1);
    char caption[80] = "";
    if (YqLoadString(App_GetLanguage(), 21135, caption, sizeof caption) <= 0)
        lstrcpyA(caption, "Choose active take:");
    tSELECTPOPUP request{};
    request.user = e;
    request.flags = SELPOP_SINGLE | SELPOP_CLOSEONDBL | SELPOP_PREVIEW;
    request.caption = caption;
    request.label = caption;
    request.callback = chooserRows;
    request.selection = selection;
    request.owner = w->grid ? w->grid : w->hwnd;
    LONG chosen = -1;
    // The popup works on the list passed in as preselection; its first entry is the user's choice.
    // A cancelled popup leaves chosen at -1.
    if (SelectPopup_Open(&request) && selection->count > 0)
        chosen = *reinterpret_cast<const LONG*>(selection->storage);
    YqList_Destroy(selection);
    // The popup ran a loop of its own: the row may hold another event now.
    if (chosen < 0 || chosen > Event_GetTakeCount(e) || rowAt(w, row) != e || chosen - 1 == active)
        return;
    const HRESULT hr = EditDetails_ChooseTake(w->project, e, chosen);
    if (FAILED(hr))
        MainFrame_ErrorBox(MB_ICONEXCLAMATION, 8, hr, nullptr);
    SendMessageA(w->grid, SPM_REDRAWCELL, row, 0xFFFF);
}

// Greys but does not enable, so the rules in contextMenu add up in any order: an item greyed by
// one stays grey.
void greyItem(HMENU menu, UINT id, bool grey)
{
    if (grey)
        EnableMenuItem(menu, id, MF_BYCOMMAND | MF_GRAYED);
}

void contextMenu(Window* w, DWORD clickedRow, POINT at)
{
    const Selection sel = selectionOf(w);
    const DWORD count = w->rows ? (DWORD)w->rows->count : 0;
    const bool events = w->kind == EDKIND_EVENTS;
    HMENU all = YqLoadMenu(App_GetLanguage(), MAKEINTRESOURCEA(kMenu));
    const int popup = events ? 0 : 1;
    HMENU menu = all ? GetSubMenu(all, popup) : nullptr;
    if (!menu) {
        if (all)
            DestroyMenu(all);
        return;
    }
    // The popup is taken out of the loaded menu first, because destroying a menu destroys its
    // submenus too.
    RemoveMenu(all, (UINT)popup, MF_BYPOSITION);
    DestroyMenu(all);
    SetMenuDefaultItem(menu, kCmdEdit, FALSE);
    const UINT items[] = {kCmdEdit, kCmdCut, kCmdCopy, kCmdPaste, kCmdDelete, kCmdChooseTake};
    if (events && TransportCtl_IsRecording()) {
        for (UINT id : items)
            greyItem(menu, id, true);
    } else {
        // The same condition as in queryClipboard, so the menu does not offer a cut or delete that
        // the grid would refuse.
        greyItem(menu, kCmdDelete, !(w->ownsRows && sel.wholeRows()));
        greyItem(menu, kCmdCut, !(w->ownsRows && sel.wholeRows()));
        const DWORD column = sel.currentColumn;
        const WORD flags = column < (DWORD)w->view.count ? w->view.columns[column].flags : 0;
        // True when there is no single cell to edit: whole rows selected, no list, or the current
        // row past the end.
        const bool early = sel.wholeRows() || !w->rows || sel.current >= count;
        const bool askRefused = (flags & SPCF_ASKEDIT) && canEdit(&w->owner, sel.current, column, 0) != 1;
        const bool cannotEdit = !(flags & (SPCF_ASKEDIT | SPCF_EDITABLE)) || askRefused;
        greyItem(menu, kCmdEdit, early || cannotEdit);
        if (!events) {
            if (early && w->kind == EDKIND_SELECTED) {
                greyItem(menu, kCmdCopy, true);
                greyItem(menu, kCmdPaste, true);
                greyItem(menu, kCmdCut, true);
            }
            greyItem(menu, kCmdPaste, (flags & SPCF_ASKEDIT) && askRefused && !sel.wholeRows());
        }
        greyItem(menu, kCmdChooseTake, clickedRow >= count);
        // The current row is past the last one and is not the header: there is nothing to copy or
        // remove, and pasting is left for whole rows.
        if (sel.current >= count && sel.current != 0xFFFF) {
            greyItem(menu, kCmdCut, true);
            greyItem(menu, kCmdDelete, true);
            greyItem(menu, kCmdCopy, true);
            greyItem(menu, kCmdPaste, !sel.wholeRows());
        }
    }
    POINT screen = at;
    ClientToScreen(w->grid, &screen);
    const UINT chosen = Menu_TrackPopupAndDestroy(w->hwnd, menu, &screen, TPM_RIGHTBUTTON);
    switch (chosen) {
    // The commands go to the grid, which comes back through queryClipboard and clipboardAction, so
    // the menu and the keyboard share one path.
    case kCmdCut: SendMessageA(w->grid, WM_CUT, 0, 0); break;
    case kCmdCopy: SendMessageA(w->grid, WM_COPY, 0, 0); break;
    case kCmdPaste: SendMessageA(w->grid, WM_PASTE, 0, 0); break;
    case kCmdDelete: SendMessageA(w->grid, WM_CLEAR, 0, 0); break;
    case kCmdEdit:
        w->editStarted = true;
        SendMessageA(w->grid, SPM_BEGINEDIT, 0, 0);
        break;
    case kCmdChooseTake: chooseTake(w, clickedRow, screen); break;
    default: break;
    }
}

// Rows dragged by their headers: the rows stay where the project has them,
// only the selection moves to where they were dropped.
void onRowsDropped(Window* w, DWORD drop)
{
    const Selection sel = selectionOf(w);
    const DWORD count = w->rows ? (DWORD)w->rows->count : 0;
    if (!sel.rows)
        return;
    const DWORD first = sel.first, last = sel.first + sel.rows - 1;
    DWORD d = drop > 0xFF00 ? 0 : drop;
    // As with columns, a drop further down means behind the row hit. Rows 2 and 3 dropped on row 5
    // give d = 6 and delta 6 - 3 - 1 = 2, so rows 4 and 5 are selected; dropped on row 3 they give
    // delta 0.
    if (d > first)
        ++d;
    if (d > count)
        d = count;
    LONG delta = 0;
    if (d < first)
        delta = (LONG)d - (LONG)first;
    else if (d > last)
        delta = (LONG)d - (LONG)last - 1;
    if (!delta)
        return;
    tSPREADVIEWSTATE v{};
    SendMessageA(w->grid, SPM_SAVEVIEW, sizeof v, (LPARAM)&v);
    // Values from 0xFF00 up stand for the header and must not be shifted.
    if (v.row < 0xFF00)
        v.row = (DWORD)((LONG)v.row + delta);
    if (v.extentRow < 0xFF00)
        v.extentRow = (DWORD)((LONG)v.extentRow + delta);
    SendMessageA(w->grid, SPM_RESTOREVIEW, sizeof v, (LPARAM)&v);
    InvalidateRect(w->grid, nullptr, FALSE);
}

void onGridNotify(Window* w, const tSPREADNOTIFY* n)
{
    switch (n->hdr.code) {
    case SPN_CURRENTCHANGED:
    case SPN_SELCHANGED: w->editStarted = false; break;
    case SPN_RCLICK:
    case SPN_CONTEXTMENU: contextMenu(w, n->row, POINT{n->x, n->y}); break;
    case SPN_DBLCLK:
        // A double click on a check box switches it; an in-place editor opens for ordinary cells,
        // and header clicks are left out by the range test.
        if (isCheckCell(w, n->row, n->column)) {
            toggleCheck(w, n->row, n->column);
        } else if (n->row < 0xFF00 && n->column < 0xFF00) {
            w->editStarted = true;
            SendMessageA(w->grid, SPM_BEGINEDIT, 0, 0);
        }
        break;
    case SPN_BUTTONCLICK:
    case SPN_BUTTONDRAGCLICK:
        if (isCheckCell(w, n->row, n->column))
            toggleCheck(w, n->row, n->column);
        break;
    case SPN_COLUMNCLICK: sortBy(w, n->column); break;
    // The dropped-columns notification is the larger record with source and target; the cast is
    // valid for this code alone.
    case SPN_COLUMNSDROPPED: onColumnDropped(w, reinterpret_cast<const tSPREADMOVENOTIFY*>(n)); break;
    case SPN_ROWSDROPPED: onRowsDropped(w, n->row); break;
    default: break;
    }
}

void sortBy(Window* w, DWORD position)
{
    // The selected events keep the timeline's order, because sorting would rearrange a list the
    // window does not own.
    if (position >= (DWORD)w->view.count || !w->ownsRows)
        return;
    const WORD id = w->view.columns[position].id;
    if (!EditDetails_CanSort(w->kind, id))
        return;
    // A click on the sorted column turns the order round; a click on another starts ascending.
    w->view.ascending = (LONG)w->view.sortColumn == id ? !w->view.ascending : TRUE;
    w->view.sortColumn = id;
    // The present list is sorted in place. The new order is kept in the view, so the next
    // collectRows applies it again.
    EditDetails_SortRows(w->rows, w->kind, id, w->view.ascending, w->project);
    SendMessageA(w->grid, SPM_SETSORTCOLUMN, (WPARAM)(w->view.ascending ? 1 : 0), sortPosition(w));
    InvalidateRect(w->grid, nullptr, FALSE);
}

// The view list's text saved as a view, or the view of that name deleted;
// a built-in view's name is refused with a warning.
void saveOrDelete(Window* w, bool save)
{
    char name[EDVIEW_NAMEMAX + 1] = "";
    GetWindowTextA(w->views, name, sizeof name);
    // Starts with the present view, so index has a value even when saving stores nothing and
    // leaves it alone.
    UINT index = w->viewIndex;
    const HRESULT hr = save ? EditDetails_SaveView(w->settings, w->kind, name, &w->view, &index)
                            : EditDetails_DeleteView(w->settings, w->kind, name);
    if (hr == EDVIEW_E_BUILTIN) {
        char format[160] = "", text[420];
        if (YqLoadString(App_GetLanguage(), save ? kBuiltInSave : kBuiltInDelete, format, sizeof format) <= 0)
            lstrcpyA(format, save ? "Can't modify the built-in '%s' template.  Please rename it before saving."
                                  : "Can't delete the built-in '%s' template.");
        // A format of up to 159 characters and a name of up to 259 fit into text. A translated
        // format must take exactly one string.
        YqPrintF(text, format, name);
        MessageBoxA(MainFrame_GetWindow(), text, "Talun", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (save) {
        if (hr == S_OK)
            w->viewIndex = index;
    } else {
        // Deleting can shift the saved views, so the old index may mean another view; the window
        // returns to the kind's first built-in view, whose index is fixed.
        w->viewIndex = 0;
        applyView(w);
        collectRows(w);
    }
    // Runs after viewIndex is settled, since it selects the entry with that index.
    fillViews(w);
}

// The toolbar's pictures: the frame's button images (Save 2, Delete 17),
// the buttons' texts then shown as their tips; without them the buttons
// show their texts.
constexpr int kSaveImage = 2, kDeleteImage = 17;

void applyToolbarImages(Window* w)
{
    const tSKIN* skin = Frame_GetSkin();
    // The highest picture used is 17, so the list must hold at least 18. If it does not, all three
    // lists are taken off and the buttons show their texts.
    const bool images = skin && skin->himlMainButtons[0] && ImageList_GetImageCount(skin->himlMainButtons[0]) > kDeleteImage;
    SendMessageA(w->toolbar, TB_SETDISABLEDIMAGELIST, 0, (LPARAM)(images ? skin->himlMainButtons[2] : nullptr));
    SendMessageA(w->toolbar, TB_SETHOTIMAGELIST, 0, (LPARAM)(images ? skin->himlMainButtons[1] : nullptr));
    SendMessageA(w->toolbar, TB_SETIMAGELIST, 0, (LPARAM)(images ? skin->himlMainButtons[0] : nullptr));
    SendMessageA(w->toolbar, TB_CHANGEBITMAP, IDC_ED_SAVE, images ? kSaveImage : I_IMAGENONE);
    SendMessageA(w->toolbar, TB_CHANGEBITMAP, IDC_ED_DELETE, images ? kDeleteImage : I_IMAGENONE);
    for (int id : {IDC_ED_SAVE, IDC_ED_DELETE}) {
        TBBUTTONINFOA info{};
        info.cbSize = sizeof info;
        // The present style is read, one bit changed and the whole written back, so the button's
        // other style bits survive.
        info.dwMask = TBIF_STYLE;
        SendMessageA(w->toolbar, TB_GETBUTTONINFOA, (WPARAM)id, (LPARAM)&info);
        info.fsStyle = (BYTE)(images ? (info.fsStyle & ~BTNS_SHOWTEXT) : (info.fsStyle | BTNS_SHOWTEXT));
        SendMessageA(w->toolbar, TB_SETBUTTONINFOA, (WPARAM)id, (LPARAM)&info);
    }
    // With no text rows a toolbar shows the buttons' strings as tips, which is why the strings
    // stay set when pictures are used.
    SendMessageA(w->toolbar, TB_SETMAXTEXTROWS, images ? 0 : 1, 0);
    SendMessageA(w->toolbar, TB_AUTOSIZE, 0, 0);
    RECT r{};
    GetClientRect(w->hwnd, &r);
    // The toolbar's width has changed with its pictures or texts, so the controls are placed
    // again.
    layout(w, r.right, r.bottom);
}

// Pop-up help of a control (the toolbar's: of the button under the point).
void showHelp(Window* w, HELPINFO* info)
{
    static const YQHELPMAP kHelp[] = {{IDC_ED_GRID, 36200},  {IDC_ED_SHOW, 36250},   {IDC_ED_VIEWS, 36300},
                                      {IDC_ED_SAVE, 36350},  {IDC_ED_DELETE, 36400}, {0, 0}};
    if (!info || info->iContextType != HELPINFO_WINDOW)
        return;
    // The table has no entry for the toolbar itself, so a point that is on none of its buttons
    // gets no help.
    if (info->iCtrlId == IDC_ED_TOOLBAR && !YqHelp_HitTestToolbar(w->toolbar, info))
        return;
    YqHelp_ContextPopupHelp(0, static_cast<HWND>(info->hItemHandle), 0, info->iCtrlId, kHelp, nullptr);
}

LRESULT onCreate(HWND hwnd, CREATESTRUCTA* cs)
{
    Window* w = static_cast<Window*>(cs->lpCreateParams);
    // Stored before the child windows are made, because they can send this window messages while
    // they are being created.
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(w));
    w->hwnd = hwnd;
    HINSTANCE instance = cs->hInstance;
    HFONT font = YqGetUIFont(100);
    w->grid = CreateWindowExA(WS_EX_CLIENTEDGE | WS_EX_NOPARENTNOTIFY, YQKRN_SPREAD_CLASS, "",
                              WS_CHILD | WS_VISIBLE | WS_TABSTOP | 0xF9BC, 0, 0, 10, 10, hwnd,
                              (HMENU)(INT_PTR)IDC_ED_GRID, instance, nullptr);
    w->show = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_SORT |
                                                    CBS_DROPDOWNLIST, 0, 0, 100, 200, hwnd,
                              (HMENU)(INT_PTR)IDC_ED_SHOW, instance, nullptr);
    w->views = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_SORT |
                                                     CBS_AUTOHSCROLL | CBS_DROPDOWN, 0, 0, 100, 200, hwnd,
                               (HMENU)(INT_PTR)IDC_ED_VIEWS, instance, nullptr);
    w->toolbar = CreateWindowExA(0, TOOLBARCLASSNAMEA, "", WS_CHILD | WS_VISIBLE | CCS_NODIVIDER | CCS_NORESIZE |
                                                            CCS_NOPARENTALIGN | TBSTYLE_FLAT | TBSTYLE_LIST |
                                                            TBSTYLE_TOOLTIPS,
                                 0, 0, 100, 24, hwnd, (HMENU)(INT_PTR)IDC_ED_TOOLBAR, instance, nullptr);
    if (!w->grid || !w->show || !w->views || !w->toolbar)
        return -1;
    // A toolbar needs the size of the button record before any button is added.
    SendMessageA(w->toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessageA(w->toolbar, TB_SETBITMAPSIZE, 0, MAKELPARAM(0, 0));
    for (UINT i = 0; i < 2; ++i) {
        char text[32] = "";
        if (YqLoadString(App_GetLanguage(), i ? kDeleteText : kSaveText, text, sizeof text) <= 0)
            lstrcpyA(text, i ? "Delete" : "Save");
        TBBUTTON b{};
        b.iBitmap = I_IMAGENONE;
        b.idCommand = i ? IDC_ED_DELETE : IDC_ED_SAVE;
        b.fsState = TBSTATE_ENABLED;
        b.fsStyle = BTNS_BUTTON | BTNS_AUTOSIZE | BTNS_SHOWTEXT;
        // TB_ADDSTRING takes a list of strings ended by an extra zero byte: one is appended here,
        // and c_str supplies the other. The result is the string's index, which the button refers
        // to.
        b.iString = (INT_PTR)SendMessageA(w->toolbar, TB_ADDSTRINGA, 0, (LPARAM)(std::string(text) + '\0').c_str());
        SendMessageA(w->toolbar, TB_ADDBUTTONSA, 1, (LPARAM)&b);
    }
    if (HWND tips = reinterpret_cast<HWND>(SendMessageA(w->toolbar, TB_GETTOOLTIPS, 0, 0)))
        SetWindowLongPtrA(tips, GWL_STYLE, GetWindowLongPtrA(tips, GWL_STYLE) | TTS_ALWAYSTIP);
    // Needs both buttons and all the child windows, since it changes the buttons and then calls
    // layout.
    applyToolbarImages(w);
    for (HWND c : {w->grid, w->show, w->views})
        SendMessageA(c, WM_SETFONT, (WPARAM)font, 0);
    // Kinds 0 and 7 are not offered. The list sorts its names, so each entry carries its kind as
    // item data.
    for (int kind = EDKIND_EVENTS; kind <= EDKIND_COMMANDS; ++kind) {
        char name[64];
        kindName(kind, name, sizeof name);
        const LRESULT at = SendMessageA(w->show, CB_ADDSTRING, 0, (LPARAM)name);
        SendMessageA(w->show, CB_SETITEMDATA, (WPARAM)at, kind);
    }
    // The owner is filled in completely before applyView hands it to the grid, which can call back
    // at once.
    w->owner.ownerData[0] = reinterpret_cast<LONG_PTR>(w);
    w->owner.pfnGetRowCount = rowCount;
    w->owner.pfnGetCell = getCell;
    w->owner.pfnCanEdit = canEdit;
    w->owner.pfnSetCell = setCell;
    w->owner.pfnQueryClipboard = reinterpret_cast<void*>(queryClipboard);
    w->owner.pfnClipboardAction = reinterpret_cast<void*>(clipboardAction);
    w->format = timeFormat();
    applyView(w);
    fillViews(w);
    return 0;
}

LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null until WM_CREATE has stored the record and again after WM_DESTROY, so the cases below
    // test it before use.
    Window* w = windowOf(hwnd);
    switch (message) {
    case WM_CREATE: return onCreate(hwnd, reinterpret_cast<CREATESTRUCTA*>(lParam));
    case WM_SIZE:
        if (w)
            layout(w, LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_ERASEBKGND: {
        RECT r;
        GetClientRect(hwnd, &r);
        FillRect(reinterpret_cast<HDC>(wParam), &r, GetSysColorBrush(COLOR_BTNFACE));
        return 1;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        char label[32] = "";
        if (YqLoadString(App_GetLanguage(), 21139, label, sizeof label) <= 0)
            lstrcpyA(label, "Show:");
        HGDIOBJ old = SelectObject(dc, YqGetUIFont(100));
        SetBkMode(dc, TRANSPARENT);
        TextOutA(dc, 2, 4, label, (int)strlen(label));
        SelectObject(dc, old);
        EndPaint(hwnd, &ps);
        return 0;
    }
    // Draws into the device context passed in, so BeginPaint and EndPaint have no place here.
    case WM_PRINTCLIENT: {
        RECT r;
        GetClientRect(hwnd, &r);
        HDC dc = reinterpret_cast<HDC>(wParam);
        FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
        HGDIOBJ old = SelectObject(dc, YqGetUIFont(100));
        SetBkMode(dc, TRANSPARENT);
        TextOutA(dc, 2, 4, "Show:", 5);
        SelectObject(dc, old);
        return 0;
    }
    case WM_SETFOCUS:
        if (w && w->grid)
            SetFocus(w->grid);
        return 0;
    case WM_COMMAND:
        if (w && HIWORD(wParam) == CBN_SELCHANGE && LOWORD(wParam) == IDC_ED_SHOW) {
            const LRESULT at = SendMessageA(w->show, CB_GETCURSEL, 0, 0);
            EditDetails_ShowKind(hwnd, (int)SendMessageA(w->show, CB_GETITEMDATA, (WPARAM)at, 0));
        } else if (w && HIWORD(wParam) == CBN_SELCHANGE && LOWORD(wParam) == IDC_ED_VIEWS) {
            const LRESULT at = SendMessageA(w->views, CB_GETCURSEL, 0, 0);
            // An open edit is ended while its column still belongs to the old view; after
            // applyView the same position can be another column.
            SendMessageA(w->grid, SPM_ENDEDIT, 0, 0);
            w->viewIndex = (UINT)SendMessageA(w->views, CB_GETITEMDATA, (WPARAM)at, 0);
            applyView(w);
            collectRows(w);
            fillViews(w);
        } else if (w && (LOWORD(wParam) == IDC_ED_SAVE || LOWORD(wParam) == IDC_ED_DELETE)) {
            saveOrDelete(w, LOWORD(wParam) == IDC_ED_SAVE);
        }
        return 0;
    case WM_NOTIFY: {
        if (w && reinterpret_cast<const NMHDR*>(lParam)->hwndFrom == w->toolbar)
            return 0;
        const tSPREADNOTIFY* n = reinterpret_cast<const tSPREADNOTIFY*>(lParam);
        if (w && n && n->hdr.hwndFrom == w->grid)
            onGridNotify(w, n);
        return 0;
    }
    case WM_HELP:
        if (w)
            showHelp(w, reinterpret_cast<HELPINFO*>(lParam));
        return TRUE;
    case WM_SYSCOLORCHANGE:
        // Windows sends this message to top-level windows, so the grid learns of new colours by
        // having it passed on.
        if (w)
            SendMessageA(w->grid, WM_SYSCOLORCHANGE, wParam, lParam);
        return 0;
    case WM_DESTROY:
        if (w) {
            // The image lists are the frame's.
            SendMessageA(w->toolbar, TB_SETDISABLEDIMAGELIST, 0, 0);
            SendMessageA(w->toolbar, TB_SETHOTIMAGELIST, 0, 0);
            SendMessageA(w->toolbar, TB_SETIMAGELIST, 0, 0);
            freeRows(w);
            // Cleared before the record is deleted, because messages such as WM_NCDESTROY still
            // arrive afterwards and must find null.
            SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
            delete w;
        }
        return 0;
    default: return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

}  // namespace

HWND EditDetails_CreateWindow(HWND parent, YQPROJECT* project, HYQMETRIC settings)
{
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA wc{};
    // The class is registered once for the program; later windows find it and skip this.
    if (!GetClassInfoA(instance, EDITDETAILS_CLASSNAME, &wc)) {
        wc.lpfnWndProc = windowProc;
        wc.hInstance = instance;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = EDITDETAILS_CLASSNAME;
        if (!RegisterClassA(&wc))
            return nullptr;
    }
    Window* w = new (std::nothrow) Window{};
    if (!w)
        return nullptr;
    w->project = project;
    w->settings = settings;
    const DWORD style = parent ? WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN : WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN;
    // WM_CREATE runs inside this call, so a window that is returned already has its grid and
    // lists, with kind 0 and no rows until EditDetails_ShowKind is called.
    HWND hwnd = CreateWindowExA(0, EDITDETAILS_CLASSNAME, "Edit Details", style, 0, 0, 600, 300, parent, nullptr,
                                instance, w);
    if (!hwnd)
        delete w;   // WM_CREATE failed before the record was taken
    return hwnd;
}

void EditDetails_ShowKind(HWND window, int kind)
{
    Window* w = windowOf(window);
    // Choosing the kind already shown does nothing, so this call cannot be used to refresh the
    // rows. Keyframes and numbers out of range are refused.
    if (!w || kind < EDKIND_NONE || kind >= EDKIND_KEYFRAMES || kind == w->kind)
        return;
    // Ended before the kind changes, because setCell reads the kind and the view to decide what
    // the typed text means.
    SendMessageA(w->grid, SPM_ENDEDIT, 0, 0);
    w->kind = kind;
    w->viewIndex = 0;
    for (LRESULT i = 0, n = SendMessageA(w->show, CB_GETCOUNT, 0, 0); i < n; ++i)
        if (SendMessageA(w->show, CB_GETITEMDATA, (WPARAM)i, 0) == kind)
            SendMessageA(w->show, CB_SETCURSEL, (WPARAM)i, 0);
    // The view comes before the rows, since collectRows sorts by the view's sort column.
    applyView(w);
    fillViews(w);
    collectRows(w);
}

void EditDetails_ApplyToolbarImages(HWND window)
{
    if (Window* w = windowOf(window))
        applyToolbarImages(w);
}

int EditDetails_GetKind(HWND window)
{
    Window* w = windowOf(window);
    return w ? w->kind : EDKIND_NONE;
}

void EditDetails_OnProjectChange(HWND window, DWORD bits)
{
    Window* w = windowOf(window);
    if (!w)
        return;
    // Markers, regions and commands all follow the one marker bit. Each kind reacts to its own
    // bits, so a change of the media pool does not rebuild the event list and lose nothing there.
    const bool markers = w->kind >= EDKIND_MARKERS && w->kind <= EDKIND_COMMANDS && (bits & YQPR_MARKERS);
    const bool events = w->kind == EDKIND_EVENTS && (bits & (YQPR_SETTINGS | YQPR_TRACKLIST | YQPR_EVENTLIST));
    const bool media = w->kind == EDKIND_MEDIA && (bits & (YQPR_SETTINGS | YQPR_MEDIAPOOL));
    const bool selection = w->kind == EDKIND_SELECTED && (bits & EDITDETAILS_SELECTION);
    if (markers || events || media || selection)
        collectRows(w);
    else if (bits & YQPR_TIMESETTINGS)
        SendMessageA(w->grid, SPM_REDRAWCELL, (WPARAM)-1, 0xFFFF);
}
