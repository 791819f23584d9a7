// editdetailswindow.cpp - the Edit Details window: its lists of kinds and
// views, its grid's callbacks (rows, cells, edits, the clipboard's text),
// sorting by a header click and the project's changes.  UI thread
// (editdetailswindow.h).
#include <string.h>
#include <string>
#include "editdetailswindow.h"
#include <commctrl.h>
#include "editdetailscolumns.h"
#include "editdetailsedit.h"
#include "talun/project.h"
#include "talun/timeline.h"
#include "talun/viewservices.h"
#include "talunk.h"
#include "talunk/spreadgrid.h"
#include "yqfileio/markers.h"

namespace {

constexpr UINT kKindNames = 20747;   // "<none>" and then the kinds' names
constexpr UINT kSaveText = 21137, kDeleteText = 21138;
constexpr UINT kBuiltInSave = 50367, kBuiltInDelete = 50366;
const char* const kKindFallback[EDKIND_COUNT] = {"<none>",  "Events",  "Selected Events", "Media",
                                                 "Markers", "Regions", "Commands",        "Keyframes"};

struct Window {
    HWND hwnd = nullptr, grid = nullptr, show = nullptr, views = nullptr, toolbar = nullptr;
    YQPROJECT* project = nullptr;
    HYQMETRIC settings = nullptr;
    int kind = EDKIND_NONE;
    UINT viewIndex = 0;
    tEDVIEW view{};
    HYQLIST rows = nullptr;
    bool ownsRows = false;
    tSPREADOWNER owner{};
    tSPREADCOLUMN columns[EDVIEW_MAXCOLUMNS]{};
    std::string titles;
    _yqposfmt format{};
};

Window* windowOf(HWND hwnd) { return reinterpret_cast<Window*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA)); }
Window* windowOf(tSPREADOWNER* owner) { return reinterpret_cast<Window*>(owner->ownerData[0]); }

void* rowAt(Window* w, DWORD row)
{
    return w->rows && row < (DWORD)w->rows->count ? reinterpret_cast<void**>(w->rows->storage)[row] : nullptr;
}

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

void freeRows(Window* w)
{
    if (w->rows && w->ownsRows)
        YqList_Destroy(w->rows);
    w->rows = nullptr;
    w->ownsRows = false;
}

void collectRows(Window* w)
{
    freeRows(w);
    HYQLIST list = nullptr;
    if (w->kind == EDKIND_SELECTED) {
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
                const bool region = (static_cast<_yqmarker*>(item)->flags & YQMARKER_REGION) != 0;
                if (region != (w->kind == EDKIND_REGIONS))
                    continue;
            }
            YqList_InsertList(list, -1, &item, 1);
        }
        if (w->view.sortColumn && w->kind != EDKIND_SELECTED)
            EditDetails_SortRows(list, w->kind, (WORD)w->view.sortColumn, w->view.ascending, w->project);
    }
    if (w->grid)
        SendMessageA(w->grid, SPM_ROWSCHANGED, 0, 0);
}

LONG sortPosition(Window* w)
{
    for (int i = 0; i < w->view.count; ++i)
        if (w->view.columns[i].id == (WORD)w->view.sortColumn)
            return i;
    return 0xFFFF;
}

void applyView(Window* w)
{
    SendMessageA(w->grid, SPM_LOCKEDIT, 1, 0);
    if (FAILED(EditDetails_LoadView(w->settings, w->kind, w->viewIndex, &w->view))) {
        w->viewIndex = 0;
        EditDetails_LoadView(w->settings, w->kind, 0, &w->view);
    }
    w->titles.clear();
    for (int i = 0; i < w->view.count; ++i) {
        tSPREADCOLUMN& c = w->columns[i];
        c = tSPREADCOLUMN{};
        c.sizeSpec = w->view.columns[i].width;
        c.flags = w->view.columns[i].flags;
        c.titleOffset = (WORD)w->titles.size();
        c.value = w->view.columns[i].id;
        w->titles += EditDetails_ColumnName(w->view.columns[i].id);
        w->titles += '\0';
    }
    tSPREADCOLUMNSET set{(DWORD)w->view.count, (DWORD)w->view.count, 0, w->columns, w->titles.c_str(), 0};
    SendMessageA(w->grid, SPM_SETCOLUMNS, 0, (LPARAM)&set);
    SendMessageA(w->grid, SPM_SETDLGCODE, 4, 0);
    SendMessageA(w->grid, SPM_SETSORTCOLUMN, (WPARAM)(w->view.ascending ? 1 : 0), sortPosition(w));
    SendMessageA(w->grid, SPM_SETOWNER, 0, (LPARAM)&w->owner);
    SendMessageA(w->grid, SPM_LOCKEDIT, 0, 0);
}

void fillViews(Window* w)
{
    SendMessageA(w->views, CB_RESETCONTENT, 0, 0);
    int count = 0;
    const tEDVIEWTEMPLATE* builtIns = EditDetails_BuiltInViews(w->kind, &count);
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
        if (EditDetails_SavedViewName(w->settings, w->kind, j, name, sizeof name) <= 0)
            break;
        add(name, (UINT)(count + j));
    }
}

void layout(Window* w, int width, int height)
{
    const SIZE* font = YqGetUIFontSize(100);
    const int ch = font ? font->cx : 7, h = font ? font->cy : 14;
    const int label = 6 * ch;
    const int listWidth = 20 * ch < width ? 20 * ch : width;
    RECT r{};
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
    tSPREADCELL* cell = &owner->cell;
    cell->cellFlags = 0;
    if (cell->text && cell->capacity)
        cell->text[0] = '\0';
    cell->length = 0;
    void* object = w ? rowAt(w, row) : nullptr;
    if (!object || column >= (DWORD)w->view.count || !cell->text)
        return cell;
    const WORD id = w->view.columns[column].id;
    EditDetails_CellText(w->kind, id, object, &w->format, cell->text, (int)cell->capacity);
    if (EditDetails_IsCheckColumn(id)) {
        // A check cell: "X" when set, else nothing.
        const bool on = strcmp(cell->text, "TRUE") == 0;
        lstrcpynA(cell->text, on ? "X" : "", (int)cell->capacity);
        cell->cellFlags = on ? SPCELL_CHECKED : 0;
    }
    cell->length = (DWORD)strlen(cell->text);
    return cell;
}

int YQAPI canEdit(tSPREADOWNER* owner, DWORD row, DWORD column, DWORD)
{
    Window* w = windowOf(owner);
    const YQTRACKEVENT* e = w && (w->kind == EDKIND_EVENTS || w->kind == EDKIND_SELECTED)
                                ? static_cast<const YQTRACKEVENT*>(rowAt(w, row))
                                : nullptr;
    // The Track column of an unlocked event.
    return e && column < (DWORD)w->view.count && w->view.columns[column].id == 1 && !(e->fdwState & 0x8) ? 1 : 0;
}

// The selected rows (the grid's selection), as a list of the row objects.
HYQLIST selectedRows(Window* w)
{
    tSPREADSEL sel{};
    SendMessageA(w->grid, SPM_GETSELECTION, 0, (LPARAM)&sel);
    HYQLIST list = nullptr;
    if (FAILED(YqList_CreateExZ(&list, sizeof(void*), 0, 16, 0, nullptr, nullptr, nullptr)))
        return nullptr;
    DWORD a = sel.row < sel.extentRow ? sel.row : sel.extentRow, b = sel.row < sel.extentRow ? sel.extentRow : sel.row;
    // A header in the selection stands for every row.
    const DWORD count = w->rows ? (DWORD)w->rows->count : 0;
    if (a >= count)
        a = 0;
    if (b >= count)
        b = count ? count - 1 : 0;
    for (DWORD r = a; r <= b && r < count; ++r)
        if (void* object = rowAt(w, r))
            YqList_InsertList(list, -1, &object, 1);
    return list;
}

DWORD YQAPI setCell(tSPREADOWNER* owner, DWORD, DWORD column, DWORD, LPCSTR text)
{
    Window* w = windowOf(owner);
    if (!w || column >= (DWORD)w->view.count || w->view.columns[column].id != 1)
        return 0;
    HYQLIST rows = selectedRows(w);
    const HRESULT hr = EditDetails_SetTrack(w->project, rows, text);
    if (rows)
        YqList_Destroy(rows);
    if (FAILED(hr))
        MainFrame_ErrorBox(MB_ICONEXCLAMATION, 8, hr, nullptr);
    collectRows(w);
    return SPRF_ROWCOUNT | SPRF_ROW | SPRF_COLUMN;
}

LRESULT YQAPI queryClipboard(tSPREADOWNER* owner, const tSPREADSEL*, UINT* formats, int capacity, UINT message)
{
    Window* w = windowOf(owner);
    if (message != WM_COPY || !w || !w->rows || capacity < 1)
        return 0;
    formats[0] = CF_TEXT;
    return 1;
}

LRESULT YQAPI clipboardAction(tSPREADOWNER* owner, const tSPREADSEL*, const UINT* format, void*, UINT message)
{
    Window* w = windowOf(owner);
    if (message != WM_COPY || !w || !format || *format != CF_TEXT)
        return 0;
    HYQLIST rows = selectedRows(w);
    HGLOBAL block = rows ? EditDetails_RenderText(w->kind, &w->view, rows, &w->format, TRUE) : nullptr;
    if (rows)
        YqList_Destroy(rows);
    return (LRESULT)block;
}

void sortBy(Window* w, DWORD position)
{
    if (position >= (DWORD)w->view.count || !w->ownsRows)
        return;
    const WORD id = w->view.columns[position].id;
    if (!EditDetails_CanSort(w->kind, id))
        return;
    w->view.ascending = (LONG)w->view.sortColumn == id ? !w->view.ascending : TRUE;
    w->view.sortColumn = id;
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
    UINT index = w->viewIndex;
    const HRESULT hr = save ? EditDetails_SaveView(w->settings, w->kind, name, &w->view, &index)
                            : EditDetails_DeleteView(w->settings, w->kind, name);
    if (hr == EDVIEW_E_BUILTIN) {
        char format[160] = "", text[420];
        if (YqLoadString(App_GetLanguage(), save ? kBuiltInSave : kBuiltInDelete, format, sizeof format) <= 0)
            lstrcpyA(format, save ? "Can't modify the built-in '%s' template.  Please rename it before saving."
                                  : "Can't delete the built-in '%s' template.");
        YqPrintF(text, format, name);
        MessageBoxA(MainFrame_GetWindow(), text, "Talun", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (save) {
        if (hr == S_OK)
            w->viewIndex = index;
    } else {
        w->viewIndex = 0;
        applyView(w);
        collectRows(w);
    }
    fillViews(w);
}

LRESULT onCreate(HWND hwnd, CREATESTRUCTA* cs)
{
    Window* w = static_cast<Window*>(cs->lpCreateParams);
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
                                                            CCS_NOPARENTALIGN | TBSTYLE_FLAT | TBSTYLE_LIST,
                                 0, 0, 100, 24, hwnd, (HMENU)(INT_PTR)IDC_ED_TOOLBAR, instance, nullptr);
    if (!w->grid || !w->show || !w->views || !w->toolbar)
        return -1;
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
        b.iString = (INT_PTR)SendMessageA(w->toolbar, TB_ADDSTRINGA, 0, (LPARAM)(std::string(text) + '\0').c_str());
        SendMessageA(w->toolbar, TB_ADDBUTTONSA, 1, (LPARAM)&b);
    }
    for (HWND c : {w->grid, w->show, w->views})
        SendMessageA(c, WM_SETFONT, (WPARAM)font, 0);
    for (int kind = EDKIND_EVENTS; kind <= EDKIND_COMMANDS; ++kind) {
        char name[64];
        kindName(kind, name, sizeof name);
        const LRESULT at = SendMessageA(w->show, CB_ADDSTRING, 0, (LPARAM)name);
        SendMessageA(w->show, CB_SETITEMDATA, (WPARAM)at, kind);
    }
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
        if (w && n && n->hdr.hwndFrom == w->grid && n->hdr.code == SPN_COLUMNCLICK)
            sortBy(w, n->column);
        return 0;
    }
    case WM_DESTROY:
        if (w) {
            freeRows(w);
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
    HWND hwnd = CreateWindowExA(0, EDITDETAILS_CLASSNAME, "Edit Details", style, 0, 0, 600, 300, parent, nullptr,
                                instance, w);
    if (!hwnd)
        delete w;   // WM_CREATE failed before the record was taken
    return hwnd;
}

void EditDetails_ShowKind(HWND window, int kind)
{
    Window* w = windowOf(window);
    if (!w || kind < EDKIND_NONE || kind >= EDKIND_KEYFRAMES || kind == w->kind)
        return;
    SendMessageA(w->grid, SPM_ENDEDIT, 0, 0);
    w->kind = kind;
    w->viewIndex = 0;
    for (LRESULT i = 0, n = SendMessageA(w->show, CB_GETCOUNT, 0, 0); i < n; ++i)
        if (SendMessageA(w->show, CB_GETITEMDATA, (WPARAM)i, 0) == kind)
            SendMessageA(w->show, CB_SETCURSEL, (WPARAM)i, 0);
    applyView(w);
    fillViews(w);
    collectRows(w);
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
    const bool markers = w->kind >= EDKIND_MARKERS && w->kind <= EDKIND_COMMANDS && (bits & YQPR_MARKERS);
    const bool events = w->kind == EDKIND_EVENTS && (bits & 0x85);
    const bool media = w->kind == EDKIND_MEDIA && (bits & 0x10001);
    const bool selection = w->kind == EDKIND_SELECTED && (bits & EDITDETAILS_SELECTION);
    if (markers || events || media || selection)
        collectRows(w);
    else if (bits & 0x800000)
        SendMessageA(w->grid, SPM_REDRAWCELL, (WPARAM)-1, 0xFFFF);
}
