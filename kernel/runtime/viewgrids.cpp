// viewgrids.cpp - grids of fields on the kernel's spreadsheet grid: the
// field grid (one row per field of a record: name, value, default), the
// list view (one row per record of a kernel list, one column per chosen
// field) and the check list (one check box per boolean field).  Each grid
// is configured only through the grid's messages and an owner record whose
// callbacks read and write the fields with YqViewGetFieldText and
// YqViewSetFieldText.
//
// THREADS: the grids run on the thread that owns their windows; the
// callbacks run inside the grid's messages there.
#include <windows.h>
#include <commctrl.h>
#include <new>
#include <string.h>
#include "talunk.h"
#include "talunk/viewfield.h"
#include "kernelstate.h"

namespace talunk {

namespace {

// The owner record's words as these grids use them.
enum : int { kTable = 0, kFields = 0, kDefaults = 1, kCount = 2 };

// The columns of a field grid and of a check list, copied for each grid
// (the grid writes the widths into them) and freed with the window.
struct GridColumns {
    tSPREADCOLUMN columns[3];
};

constexpr UINT_PTR kColumnsSubclass = 0x59564631;  // the grid's own columns

const char kFieldTitles[] = "Field Name\0Value\0Default\0";
const char kCheckTitles[] = "\0";

constexpr tSPREADCOLUMN kFieldColumns[2] = {{240, 0, 0x0001, 0, 0, 0}, {96, 0, 0x4001, 11, 1, 0}};
constexpr tSPREADCOLUMN kDefaultColumns[3] = {
    {240, 0, 0x0001, 0, 0, 0}, {-500, 0, 0x4001, 11, 1, 0}, {-500, 0, 0x0001, 17, 2, 0}};
constexpr tSPREADCOLUMN kCheckColumns[1] = {{240, 0, 0x5001, 0, 0, 0}};

const _yqviewfield* fieldsOf(const tSPREADOWNER* o)
{
    return reinterpret_cast<const _yqviewfield*>(o->ownerMore[kFields]);
}

int countOf(const tSPREADOWNER* o) { return (int)o->ownerMore[kCount]; }

void* recordOf(const tSPREADOWNER* o) { return reinterpret_cast<void*>(o->ownerData[0]); }

bool readOnly(const _yqviewfield& f) { return (f.type & YQVF_READONLY) != 0; }

// The owner record's cell, emptied, with its text buffer.
tSPREADCELL* blankCell(tSPREADOWNER* o)
{
    tSPREADCELL* c = &o->cell;
    c->cellFlags = 0;
    c->length = 0;
    if (c->text && c->capacity)
        c->text[0] = 0;
    return c;
}

tSPREADCELL* putText(tSPREADOWNER* o, const char* s)
{
    tSPREADCELL* c = blankCell(o);
    if (c->text && c->capacity)
        lstrcpynA(c->text, s, (int)c->capacity);
    c->length = c->text ? (DWORD)lstrlenA(c->text) : 0;
    return c;
}

tSPREADCELL* putField(tSPREADOWNER* o, const void* record, const _yqviewfield& f)
{
    tSPREADCELL* c = blankCell(o);
    if (c->text && c->capacity)
        c->length = (DWORD)YqViewGetFieldText(c->text, (int)c->capacity, record, &f);
    return c;
}

void grey(tSPREADCELL* c)
{
    c->cellFlags |= SPCELL_COLOR;
    c->textColor = GetSysColor(COLOR_GRAYTEXT);
}

DWORD YQAPI rowsOfTable(tSPREADOWNER* o) { return o->rowCount; }

// ---- the field grid ----------------------------------------------------------------

tSPREADCELL* YQAPI fieldCell(tSPREADOWNER* o, DWORD row, DWORD column, DWORD)
{
    if (row >= (DWORD)countOf(o))
        return blankCell(o);
    const _yqviewfield& f = fieldsOf(o)[row];
    if (column == 0)
        return putText(o, f.label ? f.label : "");
    if (column == 1) {
        tSPREADCELL* c = putField(o, recordOf(o), f);
        if (readOnly(f))
            grey(c);
        return c;
    }
    const void* defaults = reinterpret_cast<const void*>(o->ownerMore[kDefaults]);
    if (column == 2 && defaults) {
        tSPREADCELL* c = putField(o, defaults, f);
        grey(c);
        return c;
    }
    return blankCell(o);
}

// A field of the grid's one record may be edited in its value column
// unless it is read-only.
template <DWORD ValueColumn> int YQAPI recordCanEdit(tSPREADOWNER* o, DWORD row, DWORD column, DWORD)
{
    return row < (DWORD)countOf(o) && column == ValueColumn && !readOnly(fieldsOf(o)[row]) ? 1 : 0;
}

template <DWORD ValueColumn> DWORD YQAPI recordSetCell(tSPREADOWNER* o, DWORD row, DWORD column, DWORD, LPCSTR text)
{
    if (!recordCanEdit<ValueColumn>(o, row, column, 0))
        return 0;
    return YqViewSetFieldText(recordOf(o), &fieldsOf(o)[row], text) ? 1 : 0;
}

// ---- the list view ---------------------------------------------------------------------

HYQLIST listOf(const tSPREADOWNER* o) { return reinterpret_cast<HYQLIST>(o->ownerMore[kFields]); }

const _yqviewfield* listFields(const tSPREADOWNER* o)
{
    return reinterpret_cast<const _yqviewfield*>(o->ownerMore[kDefaults]);
}

// The record of a row, null for a row the list does not have.
void* listRecord(const tSPREADOWNER* o, DWORD row)
{
    HYQLIST list = listOf(o);
    if (!list || row >= (DWORD)list->count || list->itemSize != (LONG)sizeof(void*))
        return nullptr;
    void* record = nullptr;
    memcpy(&record, list->storage + (size_t)row * sizeof(void*), sizeof record);
    return record;
}

// The field a column shows: the column description's data index, for
// showing and for editing alike.
const _yqviewfield* columnField(const tSPREADOWNER* o, DWORD column)
{
    const tSPREADCOLUMN* columns = reinterpret_cast<const tSPREADCOLUMN*>(o->ownerData[kTable]);
    if (!columns || column >= (DWORD)countOf(o) || !listFields(o))
        return nullptr;
    return &listFields(o)[columns[column].value];
}

DWORD YQAPI listRows(tSPREADOWNER* o)
{
    HYQLIST list = listOf(o);
    o->rowCount = list && list->count > 0 ? (DWORD)list->count : 0;
    return o->rowCount;
}

tSPREADCELL* YQAPI listCell(tSPREADOWNER* o, DWORD row, DWORD column, DWORD)
{
    void* record = listRecord(o, row);
    const _yqviewfield* f = columnField(o, column);
    if (!record || !f)
        return blankCell(o);
    tSPREADCELL* c = putField(o, record, *f);
    if (readOnly(*f))
        grey(c);
    return c;
}

int YQAPI listCanEdit(tSPREADOWNER* o, DWORD row, DWORD column, DWORD)
{
    const _yqviewfield* f = columnField(o, column);
    return listRecord(o, row) && f && !readOnly(*f) ? 1 : 0;
}

DWORD YQAPI listSetCell(tSPREADOWNER* o, DWORD row, DWORD column, DWORD, LPCSTR text)
{
    if (!listCanEdit(o, row, column, 0))
        return 0;
    return YqViewSetFieldText(listRecord(o, row), columnField(o, column), text) ? 2 : 0;
}

// ---- the check list --------------------------------------------------------------------

tSPREADCELL* YQAPI checkCell(tSPREADOWNER* o, DWORD row, DWORD column, DWORD)
{
    if (row >= (DWORD)countOf(o) || column != 0)
        return blankCell(o);
    const _yqviewfield& f = fieldsOf(o)[row];
    char value[8] = "";
    YqViewGetFieldText(value, sizeof value, recordOf(o), &f);
    tSPREADCELL* c = putText(o, f.label ? f.label : "");
    c->cellFlags |= SPCELL_BUTTON;
    if (strcmp(value, "TRUE") == 0)
        c->cellFlags |= SPCELL_CHECKED;
    if (readOnly(f))
        c->cellFlags |= SPCELL_INACTIVE;
    return c;
}

// Enter and Space on one cell of the grid click its box; anything else is
// the grid's.
LRESULT YQAPI checkKey(tSPREADOWNER* o, const tSPREADSEL* sel, UINT message, WPARAM key, LPARAM)
{
    const bool inside = sel && sel->row < 0xFF00 && sel->column < 0xFF00;
    if (!inside || sel->extentColumn != sel->column)
        return 1;  // as the grid's own filter: refused
    if (message == WM_KEYDOWN && (key == VK_RETURN || key == VK_SPACE) && sel->extentRow == sel->row) {
        SendMessageA(o->hwndSpread, SPM_NOTIFYOWNER, SPN_BUTTONCLICK, 0);
        return 1;
    }
    return 0;
}

// ---- set-up ------------------------------------------------------------------------------

constexpr char kColumnsProperty[] = "YqViewColumns";

LRESULT CALLBACK columnsOwner(HWND w, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR data)
{
    if (msg == WM_NCDESTROY) {
        RemoveWindowSubclass(w, columnsOwner, id);
        RemovePropA(w, kColumnsProperty);
        delete reinterpret_cast<GridColumns*>(data);
    }
    return DefSubclassProc(w, msg, wp, lp);
}

// A copy of the constant columns that lives as long as the grid (a grid
// set up again keeps its one copy).
tSPREADCOLUMN* ownColumns(HWND grid, const tSPREADCOLUMN* columns, int count)
{
    if (!grid || !IsWindow(grid))
        return nullptr;
    auto* own = reinterpret_cast<GridColumns*>(GetPropA(grid, kColumnsProperty));
    if (!own) {
        own = new (std::nothrow) GridColumns{};
        if (!own)
            return nullptr;
        if (!SetWindowSubclass(grid, columnsOwner, kColumnsSubclass, (DWORD_PTR)own)) {
            delete own;
            return nullptr;
        }
        SetPropA(grid, kColumnsProperty, own);
    }
    memcpy(own->columns, columns, sizeof(tSPREADCOLUMN) * count);
    return own->columns;
}

struct Setup {
    tSPREADCOLUMN* columns;
    int columnCount;
    LPCSTR titles;
    DWORD dialogCode;
    tSPREADLAYOUT layout;
    bool fitRows;
};

BOOL setUp(HWND grid, const Setup& s, const tSPREADOWNER& owner)
{
    if (!grid || !IsWindow(grid) || !s.columns)
        return FALSE;
    tSPREADCOLUMNSET set{(DWORD)s.columnCount, (DWORD)s.columnCount, 0, s.columns, s.titles, 0};
    tSPREADLAYOUT layout = s.layout;
    SendMessageA(grid, SPM_LOCKEDIT, 1, 0);
    SendMessageA(grid, SPM_SETCOLUMNS, 0, (LPARAM)&set);
    SendMessageA(grid, SPM_SETDLGCODE, 0, (LPARAM)s.dialogCode);
    SendMessageA(grid, s.fitRows ? SPM_FITROWS : SPM_SETLAYOUT, 0, (LPARAM)&layout);
    SendMessageA(grid, SPM_SETOWNER, 0, (LPARAM)&owner);
    SendMessageA(grid, WM_SETFONT, (WPARAM)YqGetUIFont(100), TRUE);
    SendMessageA(grid, SPM_LOCKEDIT, 0, 0);
    return TRUE;
}

tSPREADOWNER ownerFor(LONG_PTR data, LONG_PTR fields, LONG_PTR second, int count)
{
    tSPREADOWNER o{};
    o.ownerData[0] = data;
    o.ownerData[2] = 4;
    o.rowCount = count > 0 ? (DWORD)count : 0;
    o.ownerMore[kFields] = fields;
    o.ownerMore[kDefaults] = second;
    o.ownerMore[kCount] = count;
    o.cell.align = 1;
    return o;
}

HWND createGrid(HWND parent, const RECT* rect, int id, DWORD controlBits)
{
    if (!parent || !rect)
        return nullptr;
    return CreateWindowExA(WS_EX_CLIENTEDGE | WS_EX_NOPARENTNOTIFY, YQKRN_SPREAD_CLASS, "",
                           WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_GROUP | WS_TABSTOP | controlBits,
                           rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, parent,
                           (HMENU)(INT_PTR)id, kernelState().instance, nullptr);
}

template <class SetupFn> HWND createAndSetUp(HWND grid, SetupFn setup)
{
    if (grid && !setup(grid)) {
        DestroyWindow(grid);
        return nullptr;
    }
    return grid;
}

}  // namespace

}  // namespace talunk

using namespace talunk;

YQEXPORT BOOL YQAPI YqViewField_SetupSpread(HWND grid, void* record, const void* defaults,
                                            const _yqviewfield* fields, int count)
{
    if (!fields || count < 0)
        return FALSE;
    const bool withDefaults = defaults != nullptr;
    Setup s{ownColumns(grid, withDefaults ? kDefaultColumns : kFieldColumns, withDefaults ? 3 : 2),
            withDefaults ? 3 : 2, kFieldTitles, 0x10000004, {2, 0xFF00, -1, -1, 0, 0, 0}, false};
    tSPREADOWNER o = ownerFor((LONG_PTR)record, (LONG_PTR)fields, (LONG_PTR)defaults, count);
    o.pfnGetRowCount = rowsOfTable;
    o.pfnGetCell = fieldCell;
    o.pfnCanEdit = recordCanEdit<1>;
    o.pfnSetCell = recordSetCell<1>;
    return setUp(grid, s, o);
}

YQEXPORT HWND YQAPI YqViewField_CreateSpread(HWND parent, const RECT* rect, int id, void* record,
                                             const void* defaults, const _yqviewfield* fields, int count)
{
    return createAndSetUp(createGrid(parent, rect, id, 0xF014), [&](HWND grid) {
        return YqViewField_SetupSpread(grid, record, defaults, fields, count);
    });
}

YQEXPORT BOOL YQAPI YqListView_SetupSpread(HWND grid, HYQLIST list, const _yqviewfield* fields,
                                           tSPREADCOLUMN* columns, LPCSTR titles, int count)
{
    if (!fields || !columns || count <= 0)
        return FALSE;
    Setup s{columns, count, titles ? titles : "", 0x10000004, {1, 0xFF00, -1, -1, 0, 0, 0}, true};
    tSPREADOWNER o = ownerFor((LONG_PTR)columns, (LONG_PTR)list, (LONG_PTR)fields, count);
    o.rowCount = list && list->count > 0 ? (DWORD)list->count : 0;
    o.pfnGetRowCount = listRows;
    o.pfnGetCell = listCell;
    o.pfnCanEdit = listCanEdit;
    o.pfnSetCell = listSetCell;
    return setUp(grid, s, o);
}

YQEXPORT HWND YQAPI YqListView_Create(HWND parent, const RECT* rect, int id, HYQLIST list,
                                      const _yqviewfield* fields, tSPREADCOLUMN* columns, LPCSTR titles, int count)
{
    return createAndSetUp(createGrid(parent, rect, id, 0x81A1), [&](HWND grid) {
        return YqListView_SetupSpread(grid, list, fields, columns, titles, count);
    });
}

YQEXPORT BOOL YQAPI YqCheckList_SetupSpread(HWND grid, void* record, const _yqviewfield* fields, int count)
{
    if (!fields || count < 0)
        return FALSE;
    Setup s{ownColumns(grid, kCheckColumns, 1), 1, kCheckTitles, 0x10000001, {9, 0xFF00, -1, -1, 0, 0, 0}, true};
    tSPREADOWNER o = ownerFor((LONG_PTR)record, (LONG_PTR)fields, 0, count);
    o.pfnGetRowCount = rowsOfTable;
    o.pfnGetCell = checkCell;
    o.pfnCanEdit = recordCanEdit<0>;
    o.pfnSetCell = recordSetCell<0>;
    o.pfnKeyFilter = checkKey;
    return setUp(grid, s, o);
}

YQEXPORT HWND YQAPI YqCheckList_Create(HWND parent, const RECT* rect, int id, void* record,
                                       const _yqviewfield* fields, int count)
{
    return createAndSetUp(createGrid(parent, rect, id, 0x80A1), [&](HWND grid) {
        return YqCheckList_SetupSpread(grid, record, fields, count);
    });
}
