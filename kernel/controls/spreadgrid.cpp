// spreadgrid.cpp - the kernel's spreadsheet grid "YqKrn_Spread_Class": its
// window procedure, the owner record and its defaults, the grid's own
// messages, the keyboard, the clipboard commands and the notifications.
// The grid keeps no cell data: rows, texts, editing, clipboard contents
// and undo come from the owner record's callbacks.
#include <stdio.h>
#include <string.h>
#include <new>
#include "controlkit.h"
#include "kernelstate.h"
#include "spreadinstance.h"

namespace talunk {
namespace spread {

namespace {

constexpr UINT kColoursMessage = 0x13F;
// Length of each format array offered to the owner's query callback, which receives it as the
// capacity. clipboardFormats cuts a larger answer down to it, so its loop stays inside the array.
constexpr UINT kMaxFormats = 10;

// ---- the owner record's defaults --------------------------------------------------------------

DWORD YQAPI defaultRowCount(tSPREADOWNER* o) { return o->rowCount; }

// Resets the one cell record held inside the owner and returns its address. The default callbacks
// answer through this shared record, so a later call overwrites an earlier result.
tSPREADCELL* emptyCell(tSPREADOWNER* o)
{
    tSPREADCELL* c = &o->cell;
    c->length = 0;
    c->cellFlags = 0;
    if (c->text && c->capacity)
        c->text[0] = 0;
    return c;
}

tSPREADCELL* YQAPI defaultCell(tSPREADOWNER* o, DWORD, DWORD, DWORD) { return emptyCell(o); }
int YQAPI defaultCanEdit(tSPREADOWNER*, DWORD, DWORD, DWORD) { return 0; }
DWORD YQAPI defaultSetCell(tSPREADOWNER*, DWORD, DWORD, DWORD, LPCSTR) { return 0; }

tSPREADROWINFO* YQAPI defaultRowInfo(tSPREADOWNER* o, DWORD row)
{
    // A non-empty row with row value 0; kept beside the owner's copy.
    static thread_local tSPREADROWINFO info;
    // Both fields are written on each call because the caller gets a writable pointer to a record
    // that is reused for the whole thread.
    info.data = 1;
    info.value = 0;
    (void)o;
    (void)row;
    return &info;
}

// Zero formats makes clipboardFormats return 0, so clipboardCommand leaves before it opens the
// clipboard.
LRESULT YQAPI defaultQueryClipboard(tSPREADOWNER*, const tSPREADSEL*, UINT* formats, int capacity, UINT)
{
    if (formats && capacity > 0)
        formats[0] = 0;
    return 0;
}

// The single 0 fits both uses of the return value: no data handle for copy and cut, and an empty
// change mask for the other commands.
LRESULT YQAPI defaultClipboardAction(tSPREADOWNER*, const tSPREADSEL*, const UINT*, void*, UINT) { return 0; }

tSPREADCELL* YQAPI defaultRowHeader(tSPREADOWNER* o, DWORD row, DWORD, DWORD)
{
    tSPREADCELL* c = emptyCell(o);
    // Row 0 is labelled "1". The largest DWORD needs ten digits and a terminator, so a capacity
    // above 11 guarantees that snprintf cuts nothing off and that its result is the true length.
    if (row < o->rowCount && c->text && c->capacity > 11)
        c->length = (DWORD)snprintf(c->text, c->capacity, "%u", (unsigned)(row + 1));
    return c;
}

// Nonzero keeps the editor closed, since keyDown opens it only on 0. A selection across several
// columns is refused, while one that spans rows within a single column passes.
LRESULT YQAPI defaultKeyFilter(tSPREADOWNER*, const tSPREADSEL* sel, UINT, WPARAM, LPARAM)
{
    if (!sel || sel->row > kFirstUnreal || sel->column > kFirstUnreal || sel->extentColumn != sel->column)
        return 1;
    return 0;
}

// Bit 2 of the answer is read by invalidateCell as "repaint the whole row", so the first other
// column it asks about settles the matter.
DWORD YQAPI defaultRedrawScope(tSPREADOWNER*, DWORD, DWORD) { return 2; }
int YQAPI defaultAutoWidth(tSPREADOWNER*, DWORD) { return 0; }

// Copies the caller's record, so the grid keeps no pointer to it, then fills each empty callback
// with a default. The rest of the code can therefore call most callbacks without a null test. A
// null record ends up with defaults throughout.
void installOwner(Spread* s, const tSPREADOWNER* o)
{
    s->owner = o ? *o : tSPREADOWNER{};
    tSPREADOWNER& w = s->owner;
    // Window and text buffer are the grid's own whatever the caller's record held. The cell's
    // capacity has to match this buffer, because the default callbacks write into it up to that
    // size.
    w.hwndSpread = s->window;
    w.textBuffer = s->textBuffer;
    w.cell.text = s->textBuffer;
    w.cell.capacity = kTextBuffer;
    if (!w.pfnGetRowCount)
        w.pfnGetRowCount = defaultRowCount;
    if (!w.pfnGetCell)
        w.pfnGetCell = defaultCell;
    if (!w.pfnCanEdit)
        w.pfnCanEdit = defaultCanEdit;
    if (!w.pfnSetCell)
        w.pfnSetCell = defaultSetCell;
    if (!w.pfnGetRowInfo)
        w.pfnGetRowInfo = defaultRowInfo;
    if (!w.pfnQueryClipboard)
        w.pfnQueryClipboard = (void*)defaultQueryClipboard;
    if (!w.pfnClipboardAction)
        w.pfnClipboardAction = (void*)defaultClipboardAction;
    if (!w.pfnGetRowHeader)
        w.pfnGetRowHeader = defaultRowHeader;
    if (!w.pfnKeyFilter)
        w.pfnKeyFilter = defaultKeyFilter;
    if (!w.pfnRedrawScope)
        w.pfnRedrawScope = (void*)defaultRedrawScope;
    if (!w.pfnAutoWidth)
        w.pfnAutoWidth = (void*)defaultAutoWidth;
}

// The callback is stored as an untyped pointer, so the compiler cannot check it. The function
// installed must have exactly the signature and calling convention named in this cast; the same
// holds for clipAction and the redraw scope.
SPREADQUERYCLIPPROC queryClip(Spread* s) { return reinterpret_cast<SPREADQUERYCLIPPROC>(s->owner.pfnQueryClipboard); }
SPREADCLIPACTIONPROC clipAction(Spread* s)
{
    return reinterpret_cast<SPREADCLIPACTIONPROC>(s->owner.pfnClipboardAction);
}

// ---- the instance ---------------------------------------------------------------------------

Spread* createInstance(HWND w, const CREATESTRUCTA* cs)
{
    auto* s = new (std::nothrow) Spread{};
    if (!s)
        return nullptr;
    s->window = w;
    // The low 16 bits of a window style belong to the window class, the upper ones to the system.
    // SPM_SETSTYLE applies the same mask.
    s->style = (DWORD)cs->style & 0xFFFF;
    s->state = kStateExtraRow;
    if (!(s->style & kStyleFocusOnlyRect))
        s->state |= kStateAlwaysRect;
    // The whole 0x00F0 field must equal the row header style; a further bit set in that field
    // makes the test fail. rowSelection uses the same comparison.
    if ((s->style & 0x00F0) == kStyleRowHeader)
        s->state |= kStateFocusRect;
    if (cs->style & WS_BORDER)
        s->state |= kStateBorder;
    s->set.capacity = kInternalColumns;
    // The column set points into the instance itself until a caller supplies an array, so a Spread
    // must not be copied or moved in memory.
    s->set.columns = s->internalColumns;
    s->set.titles = "";
    s->notifyTarget = cs->hwndParent;
    // Has to follow the assignment of s->window, which installOwner copies into the owner record.
    installOwner(s, nullptr);
    return s;
}

void freeInstance(Spread* s)
{
    // Both helpers still read the instance, so they run before the delete. gridProc has already
    // cleared the window's pointer by then, and messages that arrive meanwhile go to
    // DefWindowProcA.
    destroyTooltip(s);
    freeDrawing(s);
    delete s;
}

// ---- keyboard -------------------------------------------------------------------------------

// One step back: from the header, or from the lowest value, to the header
// when allowed, else the lowest value.
DWORD stepBack(DWORD value, DWORD step, DWORD lowest, bool header)
{
    if (value == kHeader || value == lowest)
        return header ? kHeader : lowest;
    // Tested before the subtraction, which would wrap round in a DWORD: value 3 with step 10 gives
    // the lowest value and not a huge number.
    if (value < step)
        return lowest;
    const DWORD v = value - step;
    return v < lowest ? lowest : v;
}

// One step forward: from the header it starts at 0 with one step used;
// the limit is the count (past the end allowed) or the last index.
DWORD stepForward(DWORD value, DWORD step, DWORD count, bool pastEnd)
{
    // Leaving the header costs one step: a page of 5 from the header turns into value 0 with 4
    // steps left and lands on index 4.
    if (value == kHeader) {
        value = 0;
        if (step)
            --step;
    }
    // With 10 rows the limit is 9, or 10 when the place past the end is allowed. From 7 a step of
    // 5 would give 12 and is cut to that limit. A count of 0 gives limit 0.
    const DWORD limit = pastEnd ? count : (count ? count - 1 : 0);
    if (value >= limit || step >= limit)
        return limit;
    const DWORD v = value + step;
    return v > limit ? limit : v;
}

// Works out a target row and column from the key, then extends the selection or moves the current
// cell at the end. Keys that are commands return from inside the switch and never reach that part.
void keyDown(Spread* s, WPARAM vk, LPARAM lp)
{
    const bool shiftKey = GetKeyState(VK_SHIFT) < 0;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    const bool selecting = shiftKey && (s->style & kStyleSelect);
    // With Shift in a selecting grid the movement starts from the extent corner, so the current
    // cell stays put as the anchor while the other end moves.
    DWORD row = selecting ? s->sel.extentRow : s->sel.row;
    DWORD column = selecting ? s->sel.extentColumn : s->sel.column;
    const DWORD rows = s->rowCount, columns = columnCount(s);
    const bool selOption = (s->style & kStyleSelect) != 0;
    // Up and Page Up may enter the header row if the style has a column header, or if selecting is
    // allowed and the column is already the header.
    const bool headerRow = (s->style & kStyleColumnHeader) || (selOption && column == kHeader);
    // At least 1, so that the page keys still move when no page size is known.
    const DWORD page = s->v.page > 0 ? (DWORD)s->v.page : 1;
    bool tab = false;
    switch (vk) {
    case VK_TAB:
        tab = true;
        if (shiftKey) {
            column = stepBack(column, 1, 0, false);
        } else {
            // The step past the last column is what reveals the wrap: with 4 columns, column 3
            // gives 4, so the move goes to column 0 of the next row. On the last row the row stays
            // and only the column returns to 0.
            const DWORD next = stepForward(column, 1, columns, true);
            if (next >= columns) {
                row = stepForward(row, 1, rows, false);
                column = 0;
            } else {
                column = next;
            }
        }
        break;
    case VK_RETURN:
    case VK_SPACE:
    case VK_F2:
        // The filter answers 0 to let the key through; a nonzero answer means the owner has
        // refused or handled it.
        if (!s->owner.pfnKeyFilter(&s->owner, &s->sel, WM_KEYDOWN, vk, lp))
            showEditor(s, EditorRequest::open);
        return;
    case VK_ESCAPE:
        if (s->mouseDown)
            cancelMouse(s);
        return;
    case VK_PRIOR: row = stepBack(row, page, 0, headerRow); break;
    case VK_NEXT: row = stepForward(row, page, rows, (s->state & kStateExtraRow) != 0); break;
    case VK_END:
        if (rows)
            row = rows - 1;
        if (columns)
            column = columns - 1;
        break;
    case VK_HOME: row = 0; column = 0; break;
    case VK_LEFT: {
        // stepBack looks at this flag only when the column is 0 or already the header. In effect,
        // Left goes from column 0 to the header only if a row header has width, unless the current
        // row is itself the header in a selecting grid.
        const bool header = (((column != 0) || s->rowHeaderWidth > 0) && (s->style & kStyleRowHeader)) ||
                            (selOption && row == kHeader);
        column = stepBack(column, 1, 0, header);
        break;
    }
    case VK_UP: row = stepBack(row, 1, 0, headerRow); break;
    case VK_RIGHT: column = stepForward(column, 1, columns, (s->state & kStateInsertColumn) != 0); break;
    case VK_DOWN: row = stepForward(row, 1, rows, (s->state & kStateExtraRow) != 0); break;
    case VK_INSERT:
        // The commands are sent to the grid's own window instead of being called directly, so they
        // pass the lock test and the change notifications in gridProc.
        if (shiftKey)
            SendMessageA(s->window, WM_PASTE, 0, 0);
        else if (ctrl)
            SendMessageA(s->window, WM_COPY, 0, 0);
        return;
    case VK_DELETE:
        if (shiftKey)
            SendMessageA(s->window, WM_CUT, 0, 0);
        else if (!ctrl)
            SendMessageA(s->window, WM_CLEAR, 0, 0);
        return;
    case VK_F10:
        if (shiftKey)
            SendMessageA(s->window, WM_CONTEXTMENU, (WPARAM)s->window, -1);
        return;
    case VK_APPS: SendMessageA(s->window, WM_CONTEXTMENU, (WPARAM)s->window, -1); return;
    case VK_NUMLOCK: return;
    default:
        // Other Ctrl combinations end here too, so the owner's key filter does not see them and
        // they do not open the editor.
        if (ctrl) {
            switch (vk) {
            case 'C': SendMessageA(s->window, WM_COPY, 0, 0); return;
            case 'X': SendMessageA(s->window, WM_CUT, 0, 0); return;
            case 'V': SendMessageA(s->window, WM_PASTE, 0, 0); return;
            case 'Z': SendMessageA(s->window, shiftKey ? SPM_REDO : WM_UNDO, 0, 0); return;
            default: return;
            }
        }
        // The filter is asked before the range test, so it also sees keys that cannot start an
        // edit. The ranges hold digits, letters and the number pad, and leave out F1 to F16 (112
        // to 127).
        if (!s->owner.pfnKeyFilter(&s->owner, &s->sel, WM_KEYDOWN, vk, lp) &&
            ((vk >= 48 && vk <= 111) || (vk >= 128 && vk <= 239)) && s->editor) {
            // The key's character follows as WM_CHAR, which the grid hands on.
            showEditor(s, EditorRequest::open);
            // Opening may be refused, so the state is tested again before the key is passed on.
            if (s->editState == kEditing)
                SendMessageA(s->editor, WM_KEYDOWN, vk, lp);
        }
        return;
    }
    // Tab is excluded because Shift+Tab steps backwards and must not extend the selection.
    if (selecting && !tab) {
        // The extent moves only in the directions that the style allows: without kStyleRows,
        // Shift+Down leaves the extent row as it was and nothing happens.
        DWORD er = (s->style & kStyleRows) ? row : s->sel.extentRow;
        DWORD ec = (s->style & kStyleColumns) ? column : s->sel.extentColumn;
        if (er != s->sel.extentRow || ec != s->sel.extentColumn) {
            ensureVisible(s, er, ec);
            extendSelection(s, er, ec);
        }
        return;
    }
    // A key that leads to the same cell does nothing, so it does not end an edit. Otherwise the
    // edit is committed while s->sel still names the old cell, because commitEdit is told no cell.
    if (row != s->sel.row || column != s->sel.column) {
        commitEdit(s);
        ensureVisible(s, row, column);
        setCurrentCell(s, row, column);
    }
}

// ---- clipboard ------------------------------------------------------------------------------

// After a command that changed data: the changed cells are repainted and
// the owner hears of it (SPN_CLIPBOARDDONE, then SPN_DATACHANGED).
void afterChange(Spread* s, LRESULT mask, bool pasted)
{
    if (mask)
        invalidateCell(s, s->sel.row, s->sel.column, (DWORD)mask);
    // Posted and not sent, so the command has returned to its caller before the owner is told. A
    // paste that changed nothing still reports SPN_CLIPBOARDDONE, but not SPN_DATACHANGED.
    if (mask || pasted)
        PostMessageA(s->window, SPM_NOTIFYOWNER, SPN_CLIPBOARDDONE, 0);
    if (mask)
        PostMessageA(s->window, SPM_NOTIFYOWNER, SPN_DATACHANGED, 0);
}

// The owner's formats for a command, at most kMaxFormats, zeros dropped.
int clipboardFormats(Spread* s, UINT message, UINT* formats)
{
    // Zeroed so that a slot which the owner counts but does not fill is dropped below instead of
    // being read as a format.
    UINT all[kMaxFormats] = {};
    LRESULT n = queryClip(s)(&s->owner, &s->sel, all, (int)kMaxFormats, message);
    if (n <= 0)
        return 0;
    if (n > (LRESULT)kMaxFormats)
        n = kMaxFormats;
    int kept = 0;
    for (LRESULT i = 0; i < n; ++i)
        if (all[i])
            formats[kept++] = all[i];
    return kept;
}

// Hands the first format the clipboard holds to the owner: the block as
// locked, with the size the system gives for it, so that the owner reads
// no byte past it.  A format whose data cannot be read ends the paste.
bool pasteFormat(Spread* s, const UINT* format, LRESULT* mask)
{
    // The clipboard must be open here. The handle remains the clipboard's property, so it is
    // locked and unlocked but not freed, and the owner must copy what it wants to keep.
    HANDLE handle = GetClipboardData(*format);
    if (!handle)
        return false;
    const SIZE_T size = GlobalSize(handle);
    const BYTE* bytes = size ? static_cast<const BYTE*>(GlobalLock(handle)) : nullptr;
    if (!bytes)
        return false;
    tSPREADCLIPDATA data{bytes, size};
    *mask = clipAction(s)(&s->owner, &s->sel, format, &data, WM_PASTE);
    GlobalUnlock(handle);
    return true;
}

// A clipboard command; *mask receives the owner's change mask.
LRESULT clipboardCommand(Spread* s, UINT message, LRESULT* mask)
{
    *mask = 0;
    // These commands touch only the owner's data. They need neither formats nor an open clipboard,
    // and the mask doubles as the answer.
    if (message == WM_CLEAR || message == WM_UNDO || message == SPM_REDO) {
        *mask = clipAction(s)(&s->owner, &s->sel, nullptr, nullptr, message);
        return *mask;
    }
    UINT formats[kMaxFormats] = {};
    const int n = clipboardFormats(s, message, formats);
    // The owner is asked first, so the clipboard is not opened when there is nothing to offer. If
    // another program holds it open, the command ends with 0 and no data has changed.
    if (!n || !OpenClipboard(s->window))
        return 0;
    LRESULT answer = 0;
    if (message == WM_PASTE) {
        // The owner's order is the order of preference: the first of its formats that is present
        // is used, and the loop ends there even if reading it fails.
        for (int i = 0; i < n; ++i) {
            if (!IsClipboardFormatAvailable(formats[i]))
                continue;
            answer = pasteFormat(s, &formats[i], mask) ? 1 : 0;
            break;
        }
        CloseClipboard();
        return answer;
    }
    bool emptied = false;
    for (int i = n - 1; i >= 0; --i) {
        // For a cut the owner is asked only for the data at this point. The cells are cleared by
        // the separate WM_CLEAR call at the end.
        HANDLE h = reinterpret_cast<HANDLE>(clipAction(s)(&s->owner, &s->sel, &formats[i], nullptr, message));
        if (!h)
            continue;
        // Emptying waits for the first real handle, so a command that yields no data leaves the
        // old clipboard contents alone. EmptyClipboard also makes this window the clipboard's
        // owner, which SetClipboardData depends on.
        if (!emptied) {
            EmptyClipboard();
            emptied = true;
        }
        // On success the system takes over the memory; only a refused handle is still ours to
        // free. The owner therefore has to return handles from GlobalAlloc.
        if (SetClipboardData(formats[i], h))
            answer = 1;
        else
            GlobalFree(h);
    }
    CloseClipboard();
    // The cells are cleared only after at least one format has reached the clipboard, so a failed
    // cut loses no data.
    if (answer && message == WM_CUT)
        *mask = clipAction(s)(&s->owner, &s->sel, nullptr, nullptr, WM_CLEAR);
    return answer;
}

// Asks about availability only, which works without opening the clipboard.
bool clipboardHasPasteFormat(Spread* s)
{
    UINT formats[kMaxFormats] = {};
    const int n = clipboardFormats(s, WM_PASTE, formats);
    for (int i = 0; i < n; ++i)
        if (IsClipboardFormatAvailable(formats[i]))
            return true;
    return false;
}

// ---- the grid's own messages ----------------------------------------------------------------

void setColumns(Spread* s, const tSPREADCOLUMNSET* set)
{
    // A null set says that the caller has changed the column array in place, so the grid just
    // measures and paints again.
    if (!set) {
        markDirty(s);
        InvalidateRect(s->window, nullptr, TRUE);
        return;
    }
    // With fewer columns the selection could point past the end, so the scroll position and
    // selection are reset while the old set is still installed. The extent falls back to the
    // current row.
    if (set->count < columnCount(s)) {
        scrollTo(s, kHeader, 0);
        s->sel.column = s->sel.extentColumn = 0;
        s->sel.extentRow = s->sel.row;
    }
    // Only the record is copied. The column array and the titles stay the caller's memory and must
    // live until another set replaces them.
    s->set = *set;
    if (!s->set.columns) {
        s->set.columns = s->internalColumns;
        s->set.count = 0;
        s->set.capacity = kInternalColumns;
    }
    // A capacity of 0 counts as not stated and sets no limit.
    if (s->set.count > s->set.capacity && s->set.capacity)
        s->set.count = s->set.capacity;
    if (!s->set.titles)
        s->set.titles = "";
    if (s->set.frozen > s->set.count)
        s->set.frozen = s->set.count;
    markDirty(s);
    InvalidateRect(s->window, nullptr, TRUE);
}

// The record works both ways: settings are taken from it, and the measured header sizes and the
// row bound are written back at the end. A null record only measures and repaints.
void setLayout(Spread* s, tSPREADLAYOUT* l)
{
    if (l) {
        // A rowBound of -1 means "leave the bound alone". The digits and the extra row height are
        // taken over only together with a new header width or a given bound.
        if (l->extraHeaderWidth != s->extraHeaderWidth || l->rowBound != -1) {
            s->digits = l->digits;
            s->extraHeaderWidth = l->extraHeaderWidth;
            s->extraRowHeight = l->extraRowHeight;
            if (l->rowBound != -1)
                s->rowBound = l->rowBound;
            markDirty(s);
        }
        // Bit 1 removes the extra row and bit 2 adds it; with both set the later test wins and the
        // row is there. Bits 4 and 8 can only switch their states on.
        if (l->options & 1)
            s->state &= ~kStateExtraRow;
        if (l->options & 2)
            s->state |= kStateExtraRow;
        if (l->options & 4)
            s->state |= kStateAutoDigits;
        if (l->options & 8)
            s->state |= kStateNoHeader;
        if (l->options & 8)
            markDirty(s);
    }
    // A layout already marked dirty is not measured here, so the sizes written back below are then
    // those of the last calculation.
    if (!s->layoutDirty) {
        RECT c;
        GetClientRect(s->window, &c);
        calcAreas(s);
        calcColumnWidths(s, s->set.columns, columnCount(s), c.right);
        updateScrollRanges(s);
    }
    InvalidateRect(s->window, nullptr, TRUE);
    if (l) {
        l->rowHeaderWidth = s->rowHeaderWidth;
        l->columnHeaderHeight = s->headerHeight;
        l->rowBound = s->rowBound;
    }
}

LRESULT selectionAnswer(Spread* s, WPARAM kind, LPARAM lp)
{
    // Row and column are packed into 16 bits each, so row 70000 comes back as 4464. Callers with
    // larger grids need the buffer forms.
    if (!lp)
        return MAKELONG(s->sel.row, s->sel.column);
    const tSPREADSEL& q = s->sel;
    // Kind 0 gives the raw selection with its direction kept. The kinds below give sorted ends and
    // write four DWORDs for kind 1 or six for kind 2, which the caller's buffer must hold.
    if (kind == 0) {
        *reinterpret_cast<tSPREADSEL*>(lp) = q;
        return q.row != q.extentRow || q.column != q.extentColumn;
    }
    // Sorts the two ends. A header at either end stands for the whole line, marked by kFirstUnreal
    // as the upper end. The extra row is cut off: with 10 rows, ends 10 and 7 become 7 to 9.
    auto norm = [](DWORD a, DWORD b, DWORD count, DWORD* lo, DWORD* hi) {
        if (a == kHeader || b == kHeader) {
            *lo = 0;
            *hi = kFirstUnreal;
        } else {
            *lo = a < b ? a : b;
            *hi = a < b ? b : a;
        }
        if (count && *hi > count - 1 && *hi != kFirstUnreal)
            *hi = count - 1;
    };
    DWORD r0, r1, c0, c1;
    norm(q.row, q.extentRow, s->rowCount, &r0, &r1);
    norm(q.column, q.extentColumn, columnCount(s), &c0, &c1);
    DWORD* out = reinterpret_cast<DWORD*>(lp);
    if (kind == 1) {
        // The whole-line mark is turned into the last real index. In an empty grid it stays as it
        // is.
        if (r1 == kFirstUnreal && s->rowCount)
            r1 = s->rowCount - 1;
        if (c1 == kFirstUnreal && columnCount(s))
            c1 = columnCount(s) - 1;
        out[0] = r0;
        out[1] = c0;
        out[2] = r1;
        out[3] = c1;
        return r1 > r0 || c1 > c0;
    }
    // wParam 2: current cell, first cell, counts.
    DWORD rowsSel = 0, colsSel = 0;
    // Rows 3 to 7 count as 5. If both ends are on the extra row of a 10-row grid, the range is 10
    // to 9 and the count comes out as 0.
    if (s->rowCount)
        rowsSel = (r1 == kFirstUnreal ? s->rowCount - 1 : r1) - r0 + 1;
    if (columnCount(s))
        colsSel = (c1 == kFirstUnreal ? columnCount(s) - 1 : c1) - c0 + 1;
    out[0] = q.row;
    out[1] = q.column;
    out[2] = r0;
    out[3] = c0;
    out[4] = rowsSel;
    out[5] = colsSel;
    return rowsSel > 1 || colsSel > 1;
}

// Moves a run of columns so that it stands before the column that is at target now; target equal
// to the count means the end. Without a block the selected columns are moved, and the selection
// goes with them.
void moveColumns(Spread* s, DWORD target, const tSPREADSEL* block)
{
    DWORD first, last;
    if (block) {
        first = block->column;
        last = block->extentColumn;
    } else {
        // Without a block, one end of the selection must be in the header row, which marks whole
        // columns as selected. A selection of ordinary cells moves nothing.
        if (s->sel.row != kHeader && s->sel.extentRow != kHeader)
            return;
        first = s->sel.column;
        last = s->sel.extentColumn;
    }
    if (first > last) {
        const DWORD t = first;
        first = last;
        last = t;
    }
    const DWORD n = columnCount(s);
    // Also turns away header values and an empty column set, so the copies below stay inside the
    // array.
    if (first >= n || last >= n)
        return;
    if (target > n)
        target = n;
    // A target inside the run, or directly behind it, would leave the order as it is.
    if (target >= first && target <= last + 1)
        return;
    const DWORD width = last - first + 1;
    tSPREADCOLUMN moved[kInternalColumns];
    // The heap is used only for runs wider than the stack buffer. If the allocation fails, the
    // columns have not been touched yet.
    tSPREADCOLUMN* heap = width > kInternalColumns ? new (std::nothrow) tSPREADCOLUMN[width] : nullptr;
    tSPREADCOLUMN* buf = width > kInternalColumns ? heap : moved;
    if (!buf)
        return;
    tSPREADCOLUMN* cols = s->set.columns;
    memcpy(buf, cols + first, width * sizeof(tSPREADCOLUMN));
    DWORD newFirst;
    // Moving left: in A B C D E with run B C and target 0, A shifts two places right and B C fills
    // the gap, giving B C A D E.
    if (target < first) {
        memmove(cols + target + width, cols + target, (first - target) * sizeof(tSPREADCOLUMN));
        memcpy(cols + target, buf, width * sizeof(tSPREADCOLUMN));
        newFirst = target;
    } else {
        // Moving right: the same run with target 5 shifts D E down to index 1. The target was
        // counted with the run still in place, so the run now starts at 5 - 2 = 3, giving A D E B
        // C.
        memmove(cols + first, cols + last + 1, (target - last - 1) * sizeof(tSPREADCOLUMN));
        newFirst = target - width;
        memcpy(cols + newFirst, buf, width * sizeof(tSPREADCOLUMN));
    }
    delete[] heap;
    if (!block) {
        // The direction of the selection is kept, so the current cell stays on the same side of
        // the moved run.
        const bool forward = s->sel.column <= s->sel.extentColumn;
        s->sel.column = forward ? newFirst : newFirst + width - 1;
        s->sel.extentColumn = forward ? newFirst + width - 1 : newFirst;
        if (s->sel.column >= n)
            s->sel.column = n - 1;
        if (s->sel.extentColumn >= n)
            s->sel.extentColumn = n - 1;
    }
    markDirty(s);
    InvalidateRect(s->window, nullptr, TRUE);
}

void fitRows(Spread* s, WPARAM rows, tSPREADLAYOUT* l)
{
    layout(s);
    RECT w, c;
    GetWindowRect(s->window, &w);
    GetClientRect(s->window, &c);
    // The height outside the client area, such as borders and a scroll bar. It is added again
    // below because SetWindowPos takes the outer size.
    const int frame = (w.bottom - w.top) - c.bottom;
    int n = (int)rows;
    // Zero asks for as many whole rows as fit now: a client height of 205 with a header of 20 and
    // rows of 18 gives 184 / 18 = 10 rows.
    if (n <= 0)
        n = s->rowHeight > 0 ? (c.bottom - s->headerHeight - 1) / s->rowHeight : 0;
    if (n < 0)
        n = 0;
    // Remembered so that WM_SETFONT can fit the same number of rows at the new row height.
    s->fittedRows = n;
    const int height = n * s->rowHeight + s->headerHeight + 1 + frame;
    SetWindowPos(s->window, nullptr, 0, 0, w.right - w.left, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    setLayout(s, l);
}

// Dispatches the messages in the WM_USER range that gridProc passes on. Several setters return the
// previous value, so a caller can restore it later.
LRESULT privateMessage(Spread* s, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case SPM_SETFLAG: {
        const LRESULT was = (s->state & kStateOwnerFlag) ? 1 : 0;
        if (wp)
            s->state |= kStateOwnerFlag;
        else
            s->state &= ~kStateOwnerFlag;
        return was;
    }
    case SPM_MOVECOLUMNS: moveColumns(s, (DWORD)wp, reinterpret_cast<const tSPREADSEL*>(lp)); return 0;
    case SPM_GETCOLUMNCOUNT: return columnCount(s);
    case SPM_GETCOLUMNS:
        if (lp)
            *reinterpret_cast<tSPREADCOLUMNSET*>(lp) = s->set;
        return (LRESULT)s->set.columns;
    // The answer is the array used until now, so a caller that allocated it can release it once
    // the new set is in place.
    case SPM_SETCOLUMNS: {
        const LRESULT old = (LRESULT)s->set.columns;
        setColumns(s, reinterpret_cast<const tSPREADCOLUMNSET*>(lp));
        return old;
    }
    case SPM_GETSELECTION: return selectionAnswer(s, wp, lp);
    case SPM_SETCURRENTCELL: {
        const DWORD r = clampRow(s, (DWORD)wp), c = clampColumn(s, LOWORD(lp));
        ensureVisible(s, r, c);
        setCurrentCell(s, r, c);
        // Read back from the selection, because clamping may have led to a cell other than the one
        // asked for.
        return MAKELONG(s->sel.row, s->sel.column);
    }
    case SPM_GETCURRENTTEXT: {
        char* buf = reinterpret_cast<char*>(lp);
        // The row callback runs before the cell callback, in the same order as in SPM_GETCELL; its
        // result is not used here.
        if (s->sel.row < s->rowCount)
            rowInfoOf(s, s->sel.row);
        tSPREADCELL* c = cellOf(s, s->sel.row, s->sel.column, 0);
        const DWORD n = c && c->text ? (DWORD)strnlen(c->text, c->length) : 0;
        // The answer is the full length even when the copy is cut: a text of 12 in a buffer of 5
        // copies 4 characters and a terminator and returns 12. With a size of 0 the buffer is not
        // touched.
        if (buf && wp > 0) {
            const DWORD take = n < (DWORD)wp - 1 ? n : (DWORD)wp - 1;
            if (take)
                memcpy(buf, c->text, take);
            buf[take] = 0;
        }
        return n;
    }
    // The owner's answer to the set call is the change mask, so a 0 from the callback repaints
    // nothing.
    case SPM_SETCURRENTTEXT:
        if (lp)
            invalidateCell(s, s->sel.row, s->sel.column,
                           s->owner.pfnSetCell(&s->owner, s->sel.row, s->sel.column, (DWORD)wp,
                                               reinterpret_cast<LPCSTR>(lp)));
        return 0;
    // A wParam of -1 stands for the current row. The answer is not null: a row without data gets
    // an empty record, cleared on each call because callers can write to it.
    case SPM_GETROWINFO: {
        static thread_local tSPREADROWINFO none;
        none = tSPREADROWINFO{};
        const DWORD row = (LONG)wp == -1 ? s->sel.row : (DWORD)wp;
        tSPREADROWINFO* info = row < s->rowCount ? rowInfoOf(s, row) : nullptr;
        return (LRESULT)(info ? info : &none);
    }
    // The bits mean 0x10 undo, 0x08 clear, 0x04 paste, 0x02 copy and 0x01 cut. During an edit they
    // describe the editor's text, otherwise the owner's answers for the selection.
    case SPM_GETEDITCAPS: {
        if (s->editState == kEditing && s->editor) {
            LRESULT caps = SendMessageA(s->editor, EM_CANUNDO, 0, 0) ? 0x10 : 0;
            DWORD a = 0, b = 0;
            SendMessageA(s->editor, EM_GETSEL, (WPARAM)&a, (LPARAM)&b);
            if (b > a)
                caps |= 0x0A;
            if (IsClipboardFormatAvailable(CF_TEXT))
                caps |= 0x04;
            return caps;
        }
        if (s->editState >= kLocked)
            return 0;
        LRESULT caps = 0;
        UINT formats[kMaxFormats];
        if (queryClip(s)(&s->owner, &s->sel, formats, kMaxFormats, WM_UNDO))
            caps |= 0x10;
        if (queryClip(s)(&s->owner, &s->sel, formats, kMaxFormats, WM_CLEAR))
            caps |= 0x08;
        if (queryClip(s)(&s->owner, &s->sel, formats, kMaxFormats, WM_COPY) > 0)
            caps |= 0x02;
        if (queryClip(s)(&s->owner, &s->sel, formats, kMaxFormats, WM_CUT) > 0)
            caps |= 0x01;
        if (clipboardHasPasteFormat(s))
            caps |= 0x04;
        return caps;
    }
    case SPM_GETLAYOUT:
        if (auto* l = reinterpret_cast<tSPREADLAYOUT*>(lp)) {
            l->rowBound = s->rowBound;
            l->rowHeaderWidth = s->rowHeaderWidth;
            l->columnHeaderHeight = s->headerHeight;
        }
        return 0;
    case SPM_NOTIFYOWNER: return notifyCurrent(s, LOWORD(wp));
    case SPM_GETOWNER:
        if (lp)
            memcpy(reinterpret_cast<void*>(lp), &s->owner, sizeof s->owner);
        return sizeof(tSPREADOWNER);
    case SPM_SETOWNER: {
        const auto* o = reinterpret_cast<const tSPREADOWNER*>(lp);
        // Without an owner the editor is closed, the defaults go in and the state becomes locked,
        // so nothing is painted and clipboard commands answer 0.
        if (!o) {
            if (s->editState == kEditing)
                showEditor(s, EditorRequest::close);
            installOwner(s, nullptr);
            s->editState = kLocked;
            return sizeof(tSPREADOWNER);
        }
        installOwner(s, o);
        rowsChanged(s, kHeader);
        // Only the state "no owner yet" is lifted here; a lock stays as it is.
        if (s->editState == kNoOwner) {
            s->editState = kIdle;
            InvalidateRect(s->window, nullptr, TRUE);
        }
        return sizeof(tSPREADOWNER);
    }
    // The flag is cleared first, so a row count change signalled while rowsChanged runs can post a
    // new message.
    case SPM_ROWSCHANGED: s->rowsChangedPosted = false; return rowsChanged(s, kHeader);
    case SPM_ROWCHANGED: return rowsChanged(s, (DWORD)wp);
    case SPM_GETROWCOUNT: return s->rowCount;
    case SPM_GETTOPROW: return s->v.position;
    case SPM_SETTOPROW: {
        const LRESULT old = s->v.position;
        DWORD r = (DWORD)wp >= kFirstUnreal ? 0 : (DWORD)wp;
        if ((int)r > s->v.maximum)
            r = (DWORD)s->v.maximum;
        scrollTo(s, r, kHeader);
        return old;
    }
    case SPM_CANUNDO:
        if (s->editState == kEditing && s->editor)
            return SendMessageA(s->editor, EM_CANUNDO, 0, 0);
        if (s->editState <= kBlock) {
            UINT f[kMaxFormats];
            return queryClip(s)(&s->owner, &s->sel, f, kMaxFormats, WM_UNDO);
        }
        return 0;
    // Unlike WM_UNDO, this goes to the editor while a cell is being edited. An undo by the owner
    // repaints its cells but posts no notifications.
    case SPM_UNDO:
        if (s->editState == kEditing && s->editor)
            return SendMessageA(s->editor, EM_UNDO, 0, 0);
        {
            const LRESULT mask = clipAction(s)(&s->owner, &s->sel, nullptr, nullptr, WM_UNDO);
            invalidateCell(s, s->sel.row, s->sel.column, (DWORD)mask);
            return mask;
        }
    case SPM_GETFROZENCOLUMNS: return s->set.frozen;
    case SPM_SETFROZENCOLUMNS: {
        const DWORD old = s->set.frozen;
        DWORD n = (DWORD)wp;
        if (n > columnCount(s))
            n = columnCount(s);
        s->set.frozen = n;
        // A view scrolled fully to the left stays there: when the frozen count goes from 1 to 3, a
        // position of 1 also becomes 3.
        if ((DWORD)s->h.position == old)
            s->h.position = (int)n;
        updateScrollRanges(s);
        InvalidateRect(s->window, nullptr, FALSE);
        return old;
    }
    case SPM_REDRAWCELL: {
        const DWORD row = LOWORD(wp), column = LOWORD(lp);
        RECT r{};
        if (column == kHeader) {
            int t, b;
            if (!rowExtent(s, row, &t, &b))
                return 0;
            r = RECT{s->cellArea.left, t, s->cellArea.right, b + 1};
        } else if (!cellRect(s, row, column, &r)) {
            return 0;
        }
        InvalidateRect(s->window, &r, FALSE);
        if (HIWORD(lp))
            UpdateWindow(s->window);
        return 0;
    }
    case SPM_GETEDITWINDOW: return (LRESULT)s->editor;
    case SPM_GETNOTIFYWINDOW: return (LRESULT)s->notifyTarget;
    case SPM_SETNOTIFYWINDOW: {
        const LRESULT old = (LRESULT)s->notifyTarget;
        if (IsWindow((HWND)wp))
            s->notifyTarget = (HWND)wp;
        return old;
    }
    case SPM_SAVEVIEW: {
        tSPREADVIEWSTATE v{s->sel.row,      s->sel.column, s->sel.extentRow, s->sel.extentColumn,
                           (DWORD)s->v.position, (DWORD)s->h.position};
        // The extent is saved only in directions in which the style allows a selection; otherwise
        // it equals the current cell.
        if (!(s->style & kStyleRows))
            v.extentRow = v.row;
        if (!(s->style & kStyleColumns))
            v.extentColumn = v.column;
        // Copies no more than the caller's size allows and returns the full size, so a call
        // without a buffer tells how much is needed.
        if (lp && wp)
            memcpy(reinterpret_cast<void*>(lp), &v, wp < sizeof v ? wp : sizeof v);
        return sizeof v;
    }
    case SPM_RESTOREVIEW: {
        // Starts as zeros, so a shorter saved block leaves the missing fields at 0.
        tSPREADVIEWSTATE v{};
        if (lp && wp)
            memcpy(&v, reinterpret_cast<const void*>(lp), wp < sizeof v ? wp : sizeof v);
        auto limitRow = [&](DWORD r) {
            if (r == kHeader)
                return r;
            // The row count itself is accepted, as the place past the last row, whereas a column
            // is held to the last real index.
            return r > s->rowCount ? s->rowCount : r;
        };
        auto limitColumn = [&](DWORD c) {
            if (c == kHeader)
                return c;
            const DWORD n = columnCount(s);
            return c >= n ? (n ? n - 1 : 0) : c;
        };
        setCurrentCell(s, limitRow(v.row), limitColumn(v.column));
        if (s->style & kStyleSelect)
            extendSelection(s, limitRow(v.extentRow), limitColumn(v.extentColumn));
        // Scrolling comes last, so that the saved top row and first column decide the view and not
        // the selection calls before it.
        scrollTo(s, v.topRow >= kFirstUnreal ? 0 : v.topRow, v.firstColumn >= kFirstUnreal ? 0 : v.firstColumn);
        return sizeof v;
    }
    case SPM_GETEXTENT: return MAKELONG(s->sel.extentRow, s->sel.extentColumn);
    case SPM_SETEXTENT: {
        DWORD r = (DWORD)wp >= kFirstUnreal ? 0 : (DWORD)wp;
        DWORD c = LOWORD(lp) >= kFirstUnreal ? 0 : LOWORD(lp);
        if (r > s->rowCount)
            r = s->rowCount;
        if (columnCount(s) && c >= columnCount(s))
            c = columnCount(s) - 1;
        ensureVisible(s, r, c);
        extendSelection(s, r, c);
        return MAKELONG(s->sel.extentRow, s->sel.extentColumn);
    }
    case SPM_GETCELL: {
        auto* q = reinterpret_cast<tSPREADCELLQUERY*>(lp);
        if (!q)
            return 0;
        tSPREADROWINFO* info = q->row < s->rowCount ? rowInfoOf(s, q->row) : nullptr;
        q->rowData = info ? info->data : 0;
        q->rowValue = info ? info->value : 0;
        tSPREADCELL* c = cellOf(s, q->row, q->column, q->purpose);
        // This is the callback's own pointer, not a copy. With a shared cell record it holds only
        // until the next request for a cell.
        q->text = c ? c->text : nullptr;
        q->length = c && c->text ? (DWORD)strnlen(c->text, c->length) : 0;
        q->answered = 1;
        return 0;
    }
    case SPM_SETCELL: {
        auto* q = reinterpret_cast<tSPREADCELLQUERY*>(lp);
        if (q && q->text)
            invalidateCell(s, q->row, q->column, s->owner.pfnSetCell(&s->owner, q->row, q->column, q->purpose, q->text));
        return 0;
    }
    case SPM_CALCWIDTHS: {
        auto* set = reinterpret_cast<tSPREADCOLUMNSET*>(lp);
        if (set && set->columns) {
            RECT c;
            GetClientRect(s->window, &c);
            calcColumnWidths(s, set->columns, set->count, c.right);
        }
        return 0;
    }
    case SPM_FITROWS: fitRows(s, wp, reinterpret_cast<tSPREADLAYOUT*>(lp)); return 0;
    case SPM_SETDLGCODE: s->dialogCode = (DWORD)lp; return 0;
    case SPM_BEGINEDIT: showEditor(s, EditorRequest::open); return 0;
    case SPM_ENDEDIT: commitEdit(s); return 0;
    case SPM_INVALIDATECELL: invalidateCell(s, (DWORD)wp, LOWORD(lp), HIWORD(lp)); return 0;
    case SPM_CANEDITCELL: {
        const auto* q = reinterpret_cast<const tSPREADCELLQUERY*>(lp);
        return q ? s->owner.pfnCanEdit(&s->owner, q->row, q->column, q->purpose) : 0;
    }
    case SPM_HITTEST: {
        layout(s);
        // The casts through short keep positions left of or above the client area negative.
        const DWORD r = rowAtY(s, (int)(short)lp), c = columnAtX(s, (int)(short)wp);
        return MAKELONG(r, c);
    }
    case SPM_GETSTYLE: return s->style;
    case SPM_SETSTYLE:
        s->style = (DWORD)wp & 0xFFFF;
        InvalidateRect(s->window, nullptr, TRUE);
        return 0;
    case SPM_SETLAYOUT: setLayout(s, reinterpret_cast<tSPREADLAYOUT*>(lp)); return 0;
    case SPM_LOCKEDIT:
        // An open edit is committed before the lock, because clipboard commands and painting stop
        // while the state is locked.
        if (wp) {
            commitEdit(s);
            s->editState = kLocked;
        } else {
            s->editState = kIdle;
            InvalidateRect(s->window, nullptr, TRUE);
        }
        return 0;
    case SPM_INVALIDATERANGE:
        if (lp) {
            invalidateBlock(s, *reinterpret_cast<const tSPREADSEL*>(lp));
            if (wp)
                UpdateWindow(s->window);
        }
        return 0;
    case SPM_ENSUREVISIBLE: ensureVisible(s, clampRow(s, (DWORD)wp), clampColumn(s, LOWORD(lp))); return 0;
    case SPM_SETSORTCOLUMN: {
        DWORD c = LOWORD(lp);
        // The header value passes unchanged, and an index past the end becomes the last column.
        // With no columns the result is the header value.
        if (c != kHeader && c >= columnCount(s))
            c = columnCount(s) ? columnCount(s) - 1 : kHeader;
        s->sortColumn = c;
        s->sortDirection = wp ? 1 : 0;
        InvalidateRect(s->window, nullptr, FALSE);
        return c;
    }
    case SPM_SETDRAGREMOVE: s->dragRemove = (DWORD)wp; InvalidateRect(s->window, nullptr, FALSE); return 0;
    case SPM_ENABLESCROLLBAR: EnableScrollBar(s->window, (UINT)wp, (UINT)lp); return 0;
    default: return 0;
    }
}

void scrollStep(Spread* s, int bar, WPARAM wp)
{
    const ScrollRecord& r = bar == SB_VERT ? s->v : s->h;
    int pos = r.position;
    const int page = r.page > 0 ? r.page : 1;
    switch (LOWORD(wp)) {
    case SB_LINEUP:
        if (pos > r.minimum)
            --pos;
        break;
    case SB_LINEDOWN:
        if (pos < r.maximum)
            ++pos;
        break;
    case SB_PAGEUP:
        // May go below the minimum when that is above 0, as with frozen columns; the common test
        // after the switch corrects it.
        if (pos > r.minimum)
            pos = pos - page < 0 ? 0 : pos - page;
        break;
    case SB_PAGEDOWN:
        if (pos < r.maximum)
            pos = pos + page > r.maximum ? r.maximum : pos + page;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
        // The position in wParam has only 16 bits, so the thumb is read through GetScrollInfo,
        // which also works beyond 65535 rows.
        SCROLLINFO si{sizeof si, SIF_TRACKPOS};
        GetScrollInfo(s->window, bar, &si);
        pos = si.nTrackPos;
        if (pos < r.minimum)
            pos = r.minimum;
        if (pos > r.maximum)
            pos = r.maximum;
        break;
    }
    default: return;
    }
    if (pos < r.minimum)
        pos = r.minimum;
    if (pos == r.position)
        return;
    if (bar == SB_VERT)
        scrollTo(s, (DWORD)pos, kHeader);
    else
        scrollTo(s, kHeader, (DWORD)pos);
}

void contextMenu(Spread* s)
{
    RECT cell{}, area = s->cellArea;
    // Where the menu goes if the current cell is not in view. Otherwise it opens 3 pixels inside
    // the visible part of the cell. A header row or column is replaced by the first scrolled one.
    POINT at{area.left + 3, area.top + 3};
    if (cellRect(s, s->sel.row == kHeader ? (DWORD)s->v.position : s->sel.row,
                 s->sel.column == kHeader ? (DWORD)s->h.position : s->sel.column, &cell)) {
        RECT clipped;
        if (IntersectRect(&clipped, &cell, &area))
            at = POINT{clipped.left + 3, clipped.top + 3};
        else
            at = POINT{cell.left + 3, cell.top + 3};
    }
    notify(s, SPN_CONTEXTMENU, s->sel.row, s->sel.column, at.x, at.y);
}

const char kClassName[] = YQKRN_SPREAD_CLASS;

LRESULT CALLBACK gridProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    Spread* s = spreadOf(w);
    if (msg == WM_CREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
        s = createInstance(w, cs);
        if (!s)
            return -1;
        // Stored before the editor is created, so messages that reach the grid during that call
        // already find the instance.
        SetWindowLongPtrA(w, GWLP_USERDATA, (LONG_PTR)s);
        if (s->style & kStyleEditor)
            s->editor = createEditor(s);
        return 0;
    }
    // Covers messages before WM_CREATE and after WM_DESTROY, when the window has no instance.
    if (!s)
        return DefWindowProcA(w, msg, wp, lp);
    switch (msg) {
    case WM_DESTROY:
        // Cleared before the instance is freed, so no later message can reach the deleted object.
        SetWindowLongPtrA(w, GWLP_USERDATA, 0);
        freeInstance(s);
        return 0;
    case WM_SIZE:
        // A minimised or empty window keeps its old measurements, so column widths and scroll
        // ranges are not worked out for a size of zero.
        if (LOWORD(lp) && HIWORD(lp) && wp != SIZE_MINIMIZED) {
            calcAreas(s);
            if (calcColumnWidths(s, s->set.columns, columnCount(s), LOWORD(lp)))
                InvalidateRect(w, nullptr, TRUE);
            updateScrollRanges(s);
            markDirty(s);
        }
        return 0;
    case WM_SETFOCUS:
        // A visible editor takes the focus instead of the grid. Focus moving between the grid and
        // its own editor is not reported to the owner.
        if (s->editor && IsWindowVisible(s->editor)) {
            SetFocus(s->editor);
            return 0;
        }
        if ((HWND)wp == s->editor && s->editor)
            return 0;
        notifyCurrent(s, SPN_SETFOCUS);
        s->state |= kStateFocus;
        invalidateSelection(s);
        return 0;
    case WM_KILLFOCUS:
        if ((HWND)wp == s->editor && s->editor)
            return 0;
        invalidateSelection(s);
        notifyCurrent(s, SPN_KILLFOCUS);
        s->state &= ~kStateFocus;
        return 0;
    case WM_ENABLE: InvalidateRect(w, nullptr, TRUE); UpdateWindow(w); return 0;
    case WM_SETTEXT:
        if (!lp)
            return 0;
        break;
    case WM_PAINT: {
        updateTooltip(s);
        PAINTSTRUCT ps;
        // BeginPaint and EndPaint run even when nothing is drawn; without them the update region
        // would remain and WM_PAINT would come again and again.
        HDC dc = BeginPaint(w, &ps);
        if (s->editState < kLocked)
            paint(s, dc, ps.rcPaint);
        EndPaint(w, &ps);
        return 0;
    }
    case WM_PRINTCLIENT: {
        RECT c;
        GetClientRect(w, &c);
        if (s->editState < kLocked)
            paint(s, (HDC)wp, c);
        return 0;
    }
    case WM_ERASEBKGND:
        // The background is filled only when the normal painting cannot be relied on to cover it.
        // In the other case the answer 1 leaves the old pixels until WM_PAINT, which avoids
        // flicker.
        if (s->layoutDirty || s->editState >= kLocked) {
            HDC dc = (HDC)wp;
            HWND parent = GetParent(w);
            // The parent may set colours in the device context here; a locked grid is then filled
            // with the background colour found there, like a disabled field.
            if (parent)
                SendMessageA(parent, WM_CTLCOLOREDIT, wp, (LPARAM)w);
            RECT c;
            GetClientRect(w, &c);
            SetBkColor(dc, s->editState >= kLocked ? GetBkColor(dc) : GetSysColor(COLOR_WINDOW));
            ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &c, nullptr, 0, nullptr);
        }
        return 1;
    case WM_SYSCOLORCHANGE: markDirty(s); InvalidateRect(w, nullptr, TRUE); return 0;
    case WM_SHOWWINDOW:
        if (wp && s->editState != kNoOwner) {
            ensureVisible(s, s->sel.row, s->sel.column);
        }
        break;
    case WM_CANCELMODE:
        cancelMouse(s);
        break;
    case WM_SETCURSOR:
        if ((HWND)wp == w && LOWORD(lp) == HTCLIENT) {
            // During a drag the cursor that is already showing is kept.
            if (s->mouse & kMouseDrag)
                return TRUE;
            SetCursor(s->zone == kZoneDivider ? YqGetUICursor(106) : LoadCursorA(nullptr, IDC_ARROW));
            return TRUE;
        }
        break;
    case WM_MOUSEACTIVATE: {
        HWND top = GetAncestor(w, GA_ROOT);
        // The click that activates the window is swallowed, so it does not change the selection as
        // well.
        if (top && GetActiveWindow() != top)
            return MA_ACTIVATEANDEAT;
        break;
    }
    case WM_SETFONT:
        s->font = wp ? (HFONT)wp : YqGetUIFont(100);
        if (s->editor)
            SendMessageA(s->editor, WM_SETFONT, (WPARAM)s->font, FALSE);
        markDirty(s);
        if (s->fittedRows > 0) {
            // A grid sized for whole rows keeps them in the new font.
            layout(s);
            fitRows(s, (WPARAM)s->fittedRows, nullptr);
        }
        InvalidateRect(w, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return (LRESULT)s->font;
    case WM_CONTEXTMENU: contextMenu(s); return 0;
    case WM_NCCALCSIZE: {
        const LRESULT r = DefWindowProcA(w, msg, wp, lp);
        if ((s->state & kStateBorder) && lp) {
            RECT* rc = reinterpret_cast<RECT*>(lp);
            rc->left -= 1;
        }
        return r;
    }
    case WM_NCHITTEST: {
        const LRESULT r = DefWindowProcA(w, msg, wp, lp);
        // WM_SETCURSOR picks the cursor from the zone noted here. While the grid has the mouse
        // captured, the zone stays the one in which the drag began.
        if (r == HTCLIENT && GetCapture() != w) {
            POINT p{(short)LOWORD(lp), (short)HIWORD(lp)};
            ScreenToClient(w, &p);
            layout(s);
            s->zone = hitZone(s, p);
        }
        return r;
    }
    case WM_GETDLGCODE: {
        LRESULT code = s->dialogCode & 0xFFFF;
        const MSG* m = reinterpret_cast<const MSG*>(lp);
        if (m && m->message == WM_KEYDOWN) {
            // Escape is claimed during a capture so that it can cancel the mouse action and not
            // close a dialog. The 0x10000000 bit of the stored code is tested afterwards and takes
            // the claim back.
            if (m->wParam == VK_ESCAPE) {
                if (GetCapture() == w)
                    code |= DLGC_WANTALLKEYS;
                if (s->dialogCode & 0x10000000)
                    code &= ~(LRESULT)DLGC_WANTALLKEYS;
            } else if (m->wParam == VK_RETURN && s->editState != kEditing) {
                code &= ~(LRESULT)DLGC_WANTALLKEYS;
            }
        }
        return code;
    }
    case WM_KEYDOWN:
        if (s->editState == kNoOwner)
            return 0;
        keyDown(s, wp, lp);
        return 0;
    case WM_CHAR:
        // Completes what keyDown began: the key opened the editor, and its character is handed on
        // here. Control characters below 32 are dropped.
        if (s->editState == kEditing && s->editor && wp >= 32)
            SendMessageA(s->editor, WM_CHAR, wp, lp);
        return 0;
    case WM_COMMAND:
        if (LOWORD(wp) == IDOK && HIWORD(wp) == 0) {
            commitEdit(s);
            // Posted, so the step to the next row starts only after this message is finished and
            // the edit has been committed.
            if (lp & (1 << 24))
                PostMessageA(w, WM_KEYDOWN, VK_DOWN, lp);
        } else if (LOWORD(wp) == IDCANCEL && HIWORD(wp) == 0) {
            cancelEdit(s);
        } else if (HIWORD(wp) == EN_CHANGE && LOWORD(wp) == kEditorId) {
            s->editModified = true;
        }
        return 0;
    case WM_KEYUP: return 0;
    case WM_TIMER:
        // Timers 1 and 2 keep running for automatic scrolling; timer 3 is stopped at its first
        // tick and only delays the tooltip.
        if (wp == 1 || wp == 2) {
            autoScrollStep(s, wp);
        } else if (wp == 3) {
            KillTimer(w, 3);
            s->tipTimer = false;
            updateTooltip(s);
        }
        return 0;
    case WM_HSCROLL: scrollStep(s, SB_HORZ, wp); return 0;
    case WM_VSCROLL: scrollStep(s, SB_VERT, wp); return 0;
    case WM_CUT:
    case WM_COPY:
    case WM_PASTE:
    case WM_CLEAR:
    case WM_UNDO:
    case SPM_REDO:
    {
        if (s->editState >= kLocked)
            return 0;
        LRESULT mask = 0;
        const LRESULT answer = clipboardCommand(s, msg, &mask);
        afterChange(s, mask, msg == WM_PASTE && answer);
        return answer;
    }
    // Sent when the clipboard that this grid filled is emptied, which the grid's own next copy
    // also causes. The owner's answer is again a change mask.
    case WM_DESTROYCLIPBOARD:
        invalidateCell(s, s->sel.row, s->sel.column,
                       (DWORD)clipAction(s)(&s->owner, &s->sel, nullptr, nullptr, WM_DESTROYCLIPBOARD));
        return 0;
    case WM_CAPTURECHANGED:
        // If another window takes the capture, no button release will arrive, so the mouse action
        // is cancelled here.
        if ((HWND)lp != w && s->mouseDown)
            cancelMouse(s);
        return 0;
    default:
        if (msg >= WM_MOUSEFIRST && msg <= WM_MOUSEWHEEL) {
            const LRESULT r = mouseMessage(s, msg, wp, lp);
            // A mouse message may notify the owner, which may destroy the grid in response. The
            // instance is used again only if the window still holds the same pointer.
            if (spreadOf(w) == s)
                updateTooltip(s);
            return r;
        }
        if (msg >= WM_USER && msg <= WM_USER + 1000)
            return privateMessage(s, msg, wp, lp);
        break;
    }
    return DefWindowProcA(w, msg, wp, lp);
}

}  // namespace

Spread* spreadOf(HWND window) { return reinterpret_cast<Spread*>(GetWindowLongPtrA(window, GWLP_USERDATA)); }

DWORD columnCount(const Spread* s) { return s->set.columns ? s->set.count : 0; }

const char* columnTitle(const Spread* s, DWORD c)
{
    if (c >= columnCount(s) || !s->set.titles)
        return "";
    // All titles share one text block, and each column stores the offset of its own. An index past
    // the end gives an empty string, not null.
    return s->set.titles + s->set.columns[c].titleOffset;
}

bool rowSelection(const Spread* s) { return (s->style & 0x00F0) == kStyleRowHeader; }
bool columnSelection(const Spread* s) { return (s->style & 0x00F0) == kStyleColumnHeader; }

tSPREADCELL* cellOf(Spread* s, DWORD row, DWORD column, DWORD purpose)
{
    return s->owner.pfnGetCell ? s->owner.pfnGetCell(&s->owner, row, column, purpose) : nullptr;
}

tSPREADROWINFO* rowInfoOf(Spread* s, DWORD row)
{
    // Null for the header and the extra row as well, so callers have to test the result.
    if (row >= s->rowCount || !s->owner.pfnGetRowInfo)
        return nullptr;
    return s->owner.pfnGetRowInfo(&s->owner, row);
}

LRESULT notify(Spread* s, UINT code, DWORD row, DWORD column, int x, int y)
{
    tSPREADNOTIFY n{};
    n.hdr.hwndFrom = s->window;
    n.hdr.idFrom = (UINT_PTR)GetDlgCtrlID(s->window);
    n.hdr.code = code;
    n.row = row;
    n.column = column;
    n.x = x;
    n.y = y;
    HWND target = s->notifyTarget;
    // The target may have been destroyed since it was set, so it is checked on each call. The
    // record lives on the stack and the message is sent, so a receiver must copy what it keeps.
    if (!target || !IsWindow(target))
        return 0;
    return SendMessageA(target, WM_NOTIFY, n.hdr.idFrom, (LPARAM)&n);
}

DWORD clampRow(const Spread* s, DWORD row)
{
    // The header is accepted only if the style allows rows to be selected; other special values
    // become row 0.
    if (row >= kFirstUnreal)
        return row == kHeader && (s->style & kStyleRows) ? kHeader : 0;
    const DWORD limit = s->rowCount + ((s->state & kStateExtraRow) ? 0 : 0);
    return row > limit ? limit : row;
}

DWORD clampColumn(const Spread* s, DWORD column)
{
    if (column >= kFirstUnreal)
        return column == kHeader && (s->style & kStyleColumns) ? kHeader : 0;
    const DWORD n = columnCount(s);
    // With 4 columns, index 9 becomes 3. Without columns the result is 0, which is then not a real
    // column, so callers cannot take it for one.
    return column >= n ? (n ? n - 1 : 0) : column;
}

// Turns a change mask into repaints: the cell itself for any nonzero mask, and the row, the
// column, their headers or a new row count as the flags ask.
void invalidateCell(Spread* s, DWORD row, DWORD column, DWORD flags)
{
    if (!flags)
        return;
    RECT r{};
    if (cellRect(s, row, column, &r)) {
        // Grown by 2 pixels on each side, so that a frame drawn across the cell's edge is
        // repainted too.
        InflateRect(&r, 2, 2);
        InvalidateRect(s->window, &r, FALSE);
    }
    bool wholeRow = (flags & SPRF_ROW) != 0;
    if ((flags & SPRF_ASKSCOPE) && !wholeRow && s->owner.pfnRedrawScope) {
        auto scope = reinterpret_cast<SPREADREDRAWSCOPEPROC>(s->owner.pfnRedrawScope);
        for (DWORD c = 0; c < columnCount(s); ++c) {
            // Columns scrolled out to the left cannot show a change, so the owner is not asked
            // about them; frozen ones remain in view and are.
            if (c == column || (!isFrozen(s, c) && (int)c < s->h.position))
                continue;
            const DWORD a = scope(&s->owner, column, c);
            if (a & 2) {
                wholeRow = true;
                break;
            }
            if ((a & 1) && cellRect(s, row, c, &r)) {
                InflateRect(&r, 2, 2);
                InvalidateRect(s->window, &r, FALSE);
            }
        }
    }
    int t, b, l, rr;
    if (wholeRow && rowExtent(s, row, &t, &b)) {
        RECT x{(flags & SPRF_ROWHEADER) ? 0 : s->cellArea.left, t, s->cellArea.right, b + 1};
        InvalidateRect(s->window, &x, FALSE);
    }
    if ((flags & SPRF_COLUMN) && columnExtent(s, column, &l, &rr)) {
        RECT x{l, (flags & SPRF_COLUMNHEADER) ? 0 : s->cellArea.top, rr + 1, s->cellArea.bottom};
        InvalidateRect(s->window, &x, FALSE);
    }
    // Many changed cells lead to a single SPM_ROWSCHANGED: the flag blocks further posts until
    // that message is handled.
    if ((flags & SPRF_ROWCOUNT) && !s->rowsChangedPosted) {
        s->rowsChangedPosted = true;
        PostMessageA(s->window, SPM_ROWSCHANGED, 0, 0);
    }
}

// Asks the owner for the row count and brings the view, scroll ranges and selection into line with
// it. The return value is the count before the call.
DWORD rowsChanged(Spread* s, DWORD fromRow)
{
    const DWORD previous = s->rowCount;
    const DWORD count = s->owner.pfnGetRowCount ? s->owner.pfnGetRowCount(&s->owner) : s->owner.rowCount;
    // The row header needs measuring again only when the number of digits changes: 99 to 100 goes
    // from 2 to 3, while 100 to 250 stays at 3.
    if ((s->state & kStateAutoDigits) && s->digits < 0 && count != s->owner.rowCount) {
        int a = 1, b = 1;
        for (DWORD v = count; v >= 10; v /= 10)
            ++a;
        for (DWORD v = s->owner.rowCount; v >= 10; v /= 10)
            ++b;
        if (a != b) {
            markDirty(s);
            InvalidateRect(s->window, nullptr, TRUE);
        }
    }
    s->owner.rowCount = count;
    int t, b;
    if (fromRow == kHeader || !rowExtent(s, fromRow, &t, &b)) {
        // The header value repaints just the cells. A first row that is not in view gives no
        // starting line, so the whole window is repainted.
        InvalidateRect(s->window, fromRow == kHeader ? &s->cellArea : nullptr, FALSE);
    } else {
        RECT r{0, t, s->cellArea.right, s->cellArea.bottom};
        InvalidateRect(s->window, &r, FALSE);
    }
    if (count != s->rowCount) {
        // Stored before the calls below, which work with the new count. A selection beyond the end
        // moves to the place after the last row, not to the last row.
        s->rowCount = count;
        updateScrollRanges(s);
        if (s->sel.row != kHeader && s->sel.row > count)
            setCurrentCell(s, count, s->sel.column);
        ensureVisible(s, s->sel.row, s->sel.column);
        InvalidateRect(s->window, nullptr, TRUE);
    }
    return previous;
}

}  // namespace spread

namespace controls {

bool registerSpread(HINSTANCE instance)
{
    if (!spread::registerEditorClass(instance))
        return false;
    WNDCLASSA existing{};
    // A class that already exists under this name counts as failure, so a second call for the same
    // module returns false.
    if (GetClassInfoA(instance, spread::kClassName, &existing))
        return false;
    WNDCLASSA wc{};
    // CS_GLOBALCLASS lets other modules in the process create the grid by its class name; without
    // CS_DBLCLKS no double-click messages would arrive.
    wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
    wc.lpfnWndProc = spread::gridProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = spread::kClassName;
    return RegisterClassA(&wc) != 0;
}

// The grid's windows must be destroyed first, because the system refuses to remove a class that is
// still in use.
void unregisterSpread(HINSTANCE instance) { UnregisterClassA(spread::kClassName, instance); }

}  // namespace controls
}  // namespace talunk
