// spreadmouse.cpp - the spreadsheet grid's interaction: points to cells,
// the current cell and the selection, the four mouse zones (cells, column
// divider, column header, row header) with column resizing and dragging
// and cell buttons, the in-place editor and the cell tooltip.
#include "spreadinstance.h"
#include <commctrl.h>
#include <string.h>

namespace talunk {
namespace spread {

namespace {

// Shared by all grids of the process: one drag runs at a time.
DWORD gDownColumn = kHeader;
DWORD gDownRow = kHeader;
// True from a press on an already selected row header until its release. While it is set, pointer
// moves may start a row drag but do not extend the selection.
bool gRowDragArmed = false;

// Filled by registerEditorClass. While it is null, editorProc passes messages to DefWindowProcA.
WNDPROC gEditProc = nullptr;  // the system edit control's procedure
constexpr char kEditorClass[] = "YqSpreadEdit";
// The scroll timer moves only the view, for a header drag. The extend timer also moves the end of
// the selection. Auto-scroll starts and stops just these two; the tip timer runs apart from them.
constexpr UINT_PTR kScrollTimer = 1, kExtendTimer = 2, kTipTimer = 3;

// The casts keep the sign. During a capture the pointer may be left of or above the window, and -1
// would otherwise read as 65535.
POINT pointOf(LPARAM lp) { return POINT{(short)LOWORD(lp), (short)HIWORD(lp)}; }

void capture(Spread* s)
{
    SetCapture(s->window);
    s->mouseDown = true;
}

// The flag goes down first because ReleaseCapture sends WM_CAPTURECHANGED before it returns. A
// capture that another window has taken meanwhile is left alone.
void release(Spread* s)
{
    s->mouseDown = false;
    if (GetCapture() == s->window)
        ReleaseCapture();
}

void startTimer(Spread* s, UINT_PTR id)
{
    // One auto-scroll runs at a time, so the timer that started first stays until it is stopped.
    if (s->autoScroll)
        return;
    s->autoScroll = true;
    SetTimer(s->window, id, 100, nullptr);
}

// Sets the area the pointer must leave before auto-scroll starts. It is shrunk by one pixel, so
// the outermost pixel already counts as outside. A point in neither area gives an empty rectangle,
// which outsideAuto takes as no auto-scroll.
void setAutoRect(Spread* s, POINT p)
{
    RECT r{};
    if (PtInRect(&s->scrollArea, p))
        r = s->scrollArea;
    else if (PtInRect(&s->cellArea, p))
        r = s->cellArea;
    if (!IsRectEmpty(&r))
        InflateRect(&r, -1, -1);
    s->autoRect = r;
}

// The auto-scroll of a press ends with the press.
void stopAutoScroll(Spread* s)
{
    // The flag does not tell which of the two timers runs, so both are killed.
    if (s->autoScroll) {
        KillTimer(s->window, kScrollTimer);
        KillTimer(s->window, kExtendTimer);
    }
    s->autoScroll = false;
}

bool outsideAuto(const Spread* s, POINT p) { return !IsRectEmpty(&s->autoRect) && !PtInRect(&s->autoRect, p); }

void repaintCell(Spread* s, DWORD row, DWORD column)
{
    RECT r;
    // The extra pixel on each side takes in the lines around the cell. A cell that is scrolled out
    // needs no repaint.
    if (cellRect(s, row, column, &r)) {
        InflateRect(&r, 1, 1);
        InvalidateRect(s->window, &r, FALSE);
    }
}

// ---- zones ----------------------------------------------------------------------------------

void cellZone(Spread* s, UINT msg, WPARAM wp, POINT p)
{
    // Neither value is limited to real cells: the row may lie below the last one, and the column
    // may equal the column count. The cases below test for this.
    const DWORD row = rowAtY(s, p.y), column = columnAtX(s, p.x);
    switch (msg) {
    case WM_LBUTTONDOWN: {
        SetFocus(s->window);
        capture(s);
        s->mouse = 0;
        if ((wp & MK_SHIFT) && (s->style & kStyleSelect)) {
            // One row past the last is accepted too: with 10 rows, row 10 passes and row 11 does
            // not. The header value is larger than any row and so needs its own test.
            if (row == kHeader || row <= s->rowCount)
                extendSelection(s, row, column);
        } else {
            if (row == kHeader || row <= s->rowCount)
                setCurrentCell(s, row, column);
            s->downPoint = p;
            const tSPREADCOLUMN* c = columnAt(s, column);
            // The cell is already current when the owner hears of the button. A header column or
            // the space right of the last column gives a null column here.
            if (c && (c->flags & SPCF_BUTTONS) && row < s->rowCount) {
                s->mouse |= kMouseButton | kMouseOverButton;
                s->downRow = row;
                s->downColumn = column;
                repaintCell(s, row, column);
                notify(s, SPN_BUTTONDOWN, row, column, p.x, p.y);
            }
        }
        setAutoRect(s, p);
        return;
    }
    case WM_MOUSEMOVE: {
        if (!s->mouseDown || !(wp & MK_LBUTTON))
            return;
        // With a drag size of 4 the limit is (4 + 1) / 2 = 2, so the third pixel counts as
        // movement. The bit then stays set until the press ends, even if the pointer comes back.
        if (abs(p.x - s->downPoint.x) > (GetSystemMetrics(SM_CXDRAG) + 1) / 2 ||
            abs(p.y - s->downPoint.y) > (GetSystemMetrics(SM_CYDRAG) + 1) / 2)
            s->mouse |= kMouseMoved;
        if (!outsideAuto(s, p)) {
            // A held cell button follows the pointer: it comes up when the pointer leaves its cell
            // and goes down again on return. The over bit makes each crossing notify once, not
            // every move.
            if ((s->mouse & kMouseButton) && (s->mouse & kMouseMoved)) {
                const bool over = column == s->downColumn && row == s->downRow;
                if (over && !(s->mouse & kMouseOverButton)) {
                    s->mouse |= kMouseOverButton;
                    repaintCell(s, s->downRow, s->downColumn);
                    notify(s, SPN_BUTTONDOWN, row, column, p.x, p.y);
                } else if (!over && (s->mouse & kMouseOverButton)) {
                    s->mouse &= ~kMouseOverButton;
                    repaintCell(s, s->downRow, s->downColumn);
                    notify(s, SPN_BUTTONLEAVE, row, column, p.x, p.y);
                }
            }
            if ((s->style & kStyleSelect) && (row == kHeader || row <= s->rowCount))
                extendSelection(s, row, column);
        } else {
            // Outside the area moves no longer extend the selection; autoScrollStep does it on
            // each tick.
            startTimer(s, kExtendTimer);
        }
        return;
    }
    case WM_LBUTTONUP: {
        if (!s->mouseDown)
            return;
        // The capture ends before the owner is notified, since its handler may open a window that
        // needs the mouse.
        release(s);
        stopAutoScroll(s);
        if ((s->style & kStyleSelect) && (s->mouse & kMouseMoved) && (row == kHeader || row <= s->rowCount))
            extendSelection(s, row, column);
        // The bits are copied and cleared first, so code run by the notification finds no press in
        // progress.
        const DWORD m = s->mouse;
        s->mouse = 0;
        if ((m & kMouseButton) && (m & kMouseOverButton)) {
            repaintCell(s, s->downRow, s->downColumn);
            notify(s, (m & kMouseMoved) ? SPN_BUTTONDRAGCLICK : SPN_BUTTONCLICK, row, column, p.x, p.y);
        }
        return;
    }
    case WM_LBUTTONDBLCLK: notify(s, SPN_DBLCLK, row, column, p.x, p.y); return;
    case WM_RBUTTONDOWN:
        // The left button's press owns the capture and the mouse state, so a right press during it
        // is ignored.
        if (wp & MK_LBUTTON)
            return;
        SetFocus(s->window);
        capture(s);
        s->downPoint = p;
        // A right click inside the selection keeps it, so that a command can act on the whole
        // block. Elsewhere it moves the current cell first.
        if (!inSelection(s, row, column) && (row == kHeader || row <= s->rowCount))
            setCurrentCell(s, row, column);
        return;
    case WM_RBUTTONUP:
        if (!s->mouseDown)
            return;
        release(s);
        // The click is reported where the button went down, not where it came up.
        notify(s, SPN_RCLICK, rowAtY(s, s->downPoint.y), columnAtX(s, s->downPoint.x), s->downPoint.x,
               s->downPoint.y);
        return;
    default: return;
    }
}

// Draws the 3 pixel resize band by inverting, so a second call with the same x removes it. Each
// drawn band must be erased at its own x before the next is drawn. A negative x means there is no
// band.
void invertBand(Spread* s, int x)
{
    if (x < 0)
        return;
    RECT c;
    GetClientRect(s->window, &c);
    HDC dc = GetDC(s->window);
    HGDIOBJ old = SelectObject(dc, GetStockObject(GRAY_BRUSH));
    PatBlt(dc, x - 1, 0, 3, c.bottom, PATINVERT);
    SelectObject(dc, old);
    ReleaseDC(s->window, dc);
}

void dividerZone(Spread* s, UINT msg, WPARAM wp, POINT p)
{
    switch (msg) {
    case WM_LBUTTONDOWN: {
        // The open editor sits at the cell's present rectangle, so it is closed before the widths
        // change.
        commitEdit(s);
        capture(s);
        DWORD column = s->zoneColumn;
        if (wp & MK_SHIFT) {
            for (DWORD c = column + 1; c < columnCount(s); ++c)
                if (s->set.columns[c].width < 2 && (isFrozen(s, c) || (int)c >= s->h.position))
                    column = c;
        }
        tSPREADCOLUMN* col = columnAt(s, column);
        if (!col) {
            release(s);
            return;
        }
        s->resizeColumn = column;
        RECT client, clipR;
        GetClientRect(s->window, &client);
        // Limits how far left the pointer can go. With a width of 60 and a press at x = 200 the
        // limit is 144, a change of -56, which leaves 4 pixels. With Shift the limit is 140 and
        // the column can shrink to nothing.
        const int left = p.x - col->width + ((wp & MK_SHIFT) ? 0 : 4);
        clipR = RECT{left, 0, client.right, client.bottom};
        MapWindowPoints(s->window, nullptr, (POINT*)&clipR, 2);
        // Only the horizontal range is limited; these values, set after the change to screen
        // coordinates, let the pointer move freely up and down.
        clipR.top = -32768;
        clipR.bottom = 32767;
        ClipCursor(&clipR);
        // The press may miss the edge by a pixel or two, and the offset puts the band on the edge
        // itself. With the edge at 120, a press at 122 and a release at 152, the change is 150 -
        // 120 = 30.
        s->bandStart = p.x - s->dividerOffset;
        s->bandX = s->bandStart;
        invertBand(s, s->bandX);
        s->mouse = kMouseDrag;
        return;
    }
    case WM_MOUSEMOVE:
        if (!s->mouseDown || !(s->mouse & kMouseDrag))
            return;
        // The old band must be erased before bandX changes, or it would stay on the screen.
        invertBand(s, s->bandX);
        s->bandX = p.x - s->dividerOffset;
        invertBand(s, s->bandX);
        return;
    case WM_LBUTTONUP: {
        if (!s->mouseDown)
            return;
        invertBand(s, s->bandX);
        const int moved = (p.x - s->dividerOffset) - s->bandStart;
        s->bandX = -1;
        s->mouse = 0;
        ClipCursor(nullptr);
        release(s);
        tSPREADCOLUMN* col = columnAt(s, s->resizeColumn);
        if (col && moved) {
            setColumnWidth(s, col, col->width + moved);
            markDirty(s);
            InvalidateRect(s->window, nullptr, TRUE);
        }
        return;
    }
    case WM_LBUTTONDBLCLK: {
        tSPREADCOLUMN* col = columnAt(s, s->zoneColumn);
        if (!col)
            return;
        // The owner's width comes first, and 0 from it means to measure the column. If that gives
        // 0 too, the width stays as it is. Smaller results are raised to 8, so 5 becomes 8.
        int w = s->owner.pfnAutoWidth ? reinterpret_cast<SPREADAUTOWIDTHPROC>(s->owner.pfnAutoWidth)(
                                            &s->owner, s->zoneColumn)
                                      : 0;
        if (!w)
            w = measureColumn(s, s->zoneColumn);
        if (!w)
            return;
        if (w < 8)
            w = 8;
        setColumnWidth(s, col, w);
        markDirty(s);
        InvalidateRect(s->window, nullptr, TRUE);
        return;
    }
    default: return;
    }
}

// The end of a header press: no drag, no auto-scroll.
void endDrag(Spread* s)
{
    s->mouse = 0;
    stopAutoScroll(s);
    SetRectEmpty(&s->dragStart);
}

// A column dragged from the button-down column to the target (0xFFFF:
// outside the grid or over the row header).
void notifyMove(Spread* s, DWORD target, POINT p)
{
    // Used where columns are dragged without selectable headers. There is no selection to name the
    // dragged column, so the notification carries it as its source.
    tSPREADMOVENOTIFY n{};
    n.hdr.hwndFrom = s->window;
    n.hdr.idFrom = (UINT_PTR)GetDlgCtrlID(s->window);
    n.hdr.code = SPN_COLUMNSDROPPED;
    n.row = kHeader;
    n.target = target;
    n.x = p.x;
    n.y = p.y;
    n.source = gDownColumn;
    n.one = 1;
    if (s->notifyTarget && IsWindow(s->notifyTarget))
        SendMessageA(s->notifyTarget, WM_NOTIFY, n.hdr.idFrom, (LPARAM)&n);
}

void headerZone(Spread* s, UINT msg, WPARAM wp, POINT p)
{
    const DWORD column = columnAtX(s, p.x);
    switch (msg) {
    case WM_LBUTTONDOWN: {
        SetFocus(s->window);
        gDownColumn = column;
        bool arm = false, prepared = false;
        if (s->style & kStyleColumnHeader) {
            prepared = true;
            // Shift extends the selection. A press on a selected column arms a drag and leaves the
            // selection alone, since setCurrentCell would reduce several columns to one. Any other
            // press selects the column. The selected whole grid cannot be dragged.
            if ((wp & MK_SHIFT) && (s->style & kStyleSelect))
                extendSelection(s, kHeader, column);
            else if ((s->style & kStyleColumnDrag) && inSelection(s, kHeader, column) &&
                     !(s->sel.row == kHeader && s->sel.column == kHeader))
                arm = true;
            else
                setCurrentCell(s, kHeader, column);
        } else if (s->style & kStyleColumnDrag) {
            // Without selectable headers every press arms a drag of the column under the pointer.
            prepared = arm = true;
        }
        s->mouse = 0;
        if (arm) {
            s->dragCursor = YqGetUICursor(s->sel.column == s->sel.extentColumn ? 214 : 215);
            // A box of 7 by 7 pixels around the press; a press at x = 100 covers 97 to 103. The
            // drag starts when the pointer leaves it, so a shaky click stays a click.
            s->dragStart = RECT{p.x - 3, p.y - 3, p.x + 4, p.y + 4};
            s->dropRect = RECT{0, 0, s->cellArea.right, s->cellArea.bottom};
        } else {
            SetRectEmpty(&s->dragStart);
            SetRectEmpty(&s->dropRect);
        }
        if (prepared) {
            // The area reaches up to the window's top, so that moving along the header does not
            // count as outside.
            RECT a = s->cellArea;
            a.top = 0;
            InflateRect(&a, -1, -1);
            s->autoRect = a;
        } else {
            SetRectEmpty(&s->autoRect);
        }
        capture(s);
        return;
    }
    case WM_MOUSEMOVE:
        if (!s->mouseDown)
            return;
        // Emptying the box makes the start final: coming back to the press point does not turn the
        // drag into a click again.
        if (!IsRectEmpty(&s->dragStart) && !PtInRect(&s->dragStart, p)) {
            SetRectEmpty(&s->dragStart);
            s->mouse |= kMouseDrag;
        }
        if (s->mouse & kMouseDrag) {
            if (PtInRect(&s->dropRect, p))
                SetCursor(s->dragCursor);
            else
                SetCursor((s->dragRemove & 1) ? YqGetUICursor(233) : LoadCursorA(nullptr, IDC_NO));
            // The scroll timer is used because a drag must not change the selection it is moving.
            if (outsideAuto(s, p))
                startTimer(s, kScrollTimer);
        } else if (IsRectEmpty(&s->dragStart) && (s->style & kStyleSelect) && (s->style & kStyleColumnHeader)) {
            extendSelection(s, kHeader, column);
        }
        return;
    case WM_LBUTTONUP: {
        if (!s->mouseDown)
            return;
        release(s);
        if ((s->mouse & kMouseDrag) && (s->style & kStyleColumnDrag)) {
            if (PtInRect(&s->dropRect, p)) {
                // A drop over the row header counts as column 0. A drop on a selected column moves
                // nothing and is not reported.
                const DWORD target = column == kHeader ? 0 : column;
                if (s->style & kStyleColumnHeader) {
                    if (!inSelection(s, kHeader, target))
                        notify(s, SPN_COLUMNSDROPPED, kHeader, target, p.x, p.y);
                } else if (target != gDownColumn) {
                    notifyMove(s, column, p);
                }
            } else if (!(s->style & kStyleColumnHeader)) {
                notifyMove(s, kHeader, p);
            }
        } else if (column == gDownColumn) {
            // A press that was armed but never became a drag also ends here as a click, with its
            // selection unchanged.
            notify(s, SPN_COLUMNCLICK, kHeader, column, p.x, p.y);
        } else if ((s->style & kStyleSelect) && (s->style & kStyleColumnHeader)) {
            extendSelection(s, kHeader, column);
        }
        // This must come last, as the branches above still read the mouse bits.
        endDrag(s);
        return;
    }
    case WM_LBUTTONDBLCLK: notify(s, SPN_COLUMNHEADERDBLCLK, kHeader, column, p.x, p.y); return;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        // Right clicks work as in the cells, unless a column drag is under way.
        if (!(s->mouse & kMouseDrag))
            cellZone(s, msg, wp, p);
        return;
    default: return;
    }
}

void rowHeaderZone(Spread* s, UINT msg, WPARAM wp, POINT p)
{
    const DWORD row = rowAtY(s, p.y);
    switch (msg) {
    case WM_LBUTTONDOWN: {
        // Without the row header style no capture is taken, so the moves and the release that
        // follow do nothing either.
        if (!(s->style & kStyleRowHeader))
            return;
        SetFocus(s->window);
        gDownRow = row;
        gRowDragArmed = false;
        s->mouse = 0;
        if ((wp & MK_SHIFT) && (s->style & kStyleSelect)) {
            extendSelection(s, row, kHeader);
        } else if ((s->style & kStyleRowDrag) && inSelection(s, row, kHeader) &&
                   !(s->sel.row == kHeader && s->sel.column == kHeader)) {
            gRowDragArmed = true;
            s->dragCursor = YqGetUICursor(s->sel.row == s->sel.extentRow ? 216 : 217);
            s->dragStart = RECT{p.x - 3, p.y - 3, p.x + 4, p.y + 4};
            s->dropRect = RECT{0, 0, s->cellArea.right, s->cellArea.bottom};
        } else if (row == kHeader || row <= s->rowCount) {
            setCurrentCell(s, row, kHeader);
        }
        // The area reaches to the window's left edge, so that moving along the row header does not
        // count as outside.
        RECT a = s->cellArea;
        a.left = 0;
        InflateRect(&a, -1, -1);
        s->autoRect = a;
        capture(s);
        return;
    }
    case WM_MOUSEMOVE:
        if (!s->mouseDown)
            return;
        // An armed press waits in its start box and then drags. Any other press sweeps over rows
        // and extends the selection.
        if (gRowDragArmed) {
            if (!IsRectEmpty(&s->dragStart) && !PtInRect(&s->dragStart, p)) {
                SetRectEmpty(&s->dragStart);
                s->mouse |= kMouseDrag;
            }
            if (s->mouse & kMouseDrag) {
                SetCursor(PtInRect(&s->dropRect, p) ? s->dragCursor : LoadCursorA(nullptr, IDC_NO));
                if (outsideAuto(s, p))
                    startTimer(s, kScrollTimer);
            }
        } else if (!outsideAuto(s, p)) {
            if ((s->style & kStyleSelect) && (row == kHeader || row <= s->rowCount))
                extendSelection(s, row, kHeader);
        } else {
            startTimer(s, kExtendTimer);
        }
        return;
    case WM_LBUTTONUP:
        if (!s->mouseDown)
            return;
        release(s);
        if ((s->mouse & kMouseDrag) && (s->style & kStyleRowDrag)) {
            // A drop on the column header counts as row 0. Nothing is sent when the target is
            // itself selected.
            const DWORD target = row == kHeader ? 0 : row;
            if (PtInRect(&s->dropRect, p) && !inSelection(s, target, kHeader))
                notify(s, SPN_ROWSDROPPED, target, columnAtX(s, p.x), p.x, p.y);
        } else if (!gRowDragArmed && row != gDownRow && (s->style & kStyleSelect) && row <= s->rowCount) {
            extendSelection(s, row, kHeader);
        }
        gRowDragArmed = false;
        endDrag(s);
        return;
    case WM_LBUTTONDBLCLK: notify(s, SPN_ROWHEADERDBLCLK, row, kHeader, p.x, p.y); return;
    case WM_RBUTTONDOWN:
    // At these points columnAtX gives the header value, so a right click outside the selection
    // selects the whole row if row headers are enabled.
    case WM_RBUTTONUP: cellZone(s, msg, wp, p); return;
    default: return;
    }
}

// ---- the editor's procedure ------------------------------------------------------------------

bool gridKey(WPARAM vk)
{
    // These keys go to the grid even while the editor is open.
    return vk == VK_TAB || vk == VK_PRIOR || vk == VK_NEXT || vk == VK_UP || vk == VK_DOWN;
}
// These move the caret in a visible editor and go to the grid when it is hidden.
bool lineKey(WPARAM vk) { return vk == VK_END || vk == VK_HOME || vk == VK_LEFT || vk == VK_RIGHT; }

LRESULT CALLBACK editorProc(HWND e, UINT msg, WPARAM wp, LPARAM lp)
{
    HWND grid = GetParent(e);
    WNDPROC base = gEditProc ? gEditProc : DefWindowProcA;
    switch (msg) {
    // In a dialog, Tab, Enter and Escape would be taken by the dialog's own key handling. Asking
    // for all keys brings them here, to be passed on to the grid.
    case WM_GETDLGCODE: return CallWindowProcA(base, e, msg, wp, lp) | DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
        if (gridKey(wp) || (lineKey(wp) && !IsWindowVisible(e))) {
            SendMessageA(grid, WM_KEYDOWN, wp, lp);
            return 0;
        }
        // Enter and Escape reach the grid as the OK and Cancel commands, the form a dialog would
        // give them.
        if (wp == VK_RETURN) {
            SendMessageA(grid, WM_COMMAND, MAKEWPARAM(IDOK, 0), lp);
            return 0;
        }
        if (wp == VK_ESCAPE) {
            SendMessageA(grid, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), lp);
            return 0;
        }
        break;
    case WM_KEYUP:
        // The grid already acted on the key press, so the edit control does not get its release.
        if (gridKey(wp) || wp == VK_RETURN || wp == VK_ESCAPE)
            return 0;
        if (!IsWindowVisible(e))
            return 0;
        break;
    case WM_CHAR:
        if (wp == VK_RETURN || wp == VK_ESCAPE || wp == VK_TAB)
            return 0;  // handled as keys
        if (!IsWindowVisible(e))
            return 0;
        break;
    default: break;
    }
    return CallWindowProcA(base, e, msg, wp, lp);
}

}  // namespace

// Takes the widths of the visible columns off x until nothing is left. With a row header of 48 and
// columns of 60 and 80, x = 48 is the header, 108 is column 0, 109 is column 1, and 200 gives 2,
// the column count. Columns scrolled out or without width take no room. With no columns the result
// is 0.
DWORD columnAtX(const Spread* s, int x)
{
    int rest = x - s->rowHeaderWidth;
    if (rest <= 0)
        return kHeader;
    const DWORD n = columnCount(s);
    if (!n)
        return 0;
    for (DWORD c = 0; c < n; ++c) {
        if (!isFrozen(s, c) && (int)c < s->h.position)
            continue;
        const int w = s->set.columns[c].width;
        if (w <= 0)
            continue;
        rest -= w;
        if (rest <= 0)
            return c;
    }
    return n;
}

// The scroll position counts rows. With a header of 36, rows of 18 and position 5, y = 36 gives
// row 5 and y = 71 gives 35 / 18 + 5 = 6. The result is not limited to the row count, so callers
// must check it. A row height of 0 counts as 1 to avoid dividing by zero.
DWORD rowAtY(const Spread* s, int y)
{
    if (y < s->headerHeight)
        return kHeader;
    const int h = s->rowHeight > 0 ? s->rowHeight : 1;
    return (DWORD)((y - s->headerHeight) / h + s->v.position);
}

// A header value in the current row means whole columns, in the current column whole rows, and in
// both the whole grid.
bool inSelection(const Spread* s, DWORD row, DWORD column)
{
    const tSPREADSEL& q = s->sel;
    if (q.row == kHeader && q.column == kHeader)
        return true;
    auto between = [](DWORD v, DWORD a, DWORD b) {
        if (a == kHeader || b == kHeader)
            return true;
        // The selection may have been extended backwards, so the ends come in either order: from 7
        // to 3 also holds 5.
        return a <= b ? v >= a && v <= b : v >= b && v <= a;
    };
    const bool rowIn = between(row, q.row, q.extentRow);
    const bool columnIn = between(column, q.column, q.extentColumn);
    if (q.column == kHeader)
        return rowIn;
    if (q.row == kHeader)
        return columnIn;
    return rowIn && columnIn;
}

// Moves the current cell and reduces the selection to it. Header values the styles do not allow
// become the first visible row or column.
void setCurrentCell(Spread* s, DWORD r, DWORD c)
{
    // This must come before the move, because commitEdit stores the text at the current cell.
    commitEdit(s);
    if (r == kHeader && c == kHeader) {
        // The corner selects the whole grid. If the grid is already selected, or selecting is off,
        // it leads to the first visible cell.
        if (!(s->style & kStyleSelect) || (s->sel.extentRow == kHeader && s->sel.extentColumn == kHeader)) {
            r = (DWORD)s->v.position;
            c = (DWORD)s->h.position;
        }
    } else if (r == kHeader) {
        if (!(s->style & kStyleColumnHeader))
            r = (DWORD)s->v.position;
    } else if (c == kHeader) {
        if (!(s->style & kStyleRowHeader))
            c = (DWORD)s->h.position;
    }
    if (rowSelection(s))
        c = kHeader;
    if (columnSelection(s))
        r = kHeader;
    // Taken before the extent is overwritten, as the old block must be repainted from its old ends
    // and its loss is reported at the end.
    const bool block = s->sel.extentRow != s->sel.row || s->sel.extentColumn != s->sel.column;
    if (block)
        invalidateSelection(s);
    s->sel.extentRow = r;
    s->sel.extentColumn = c;
    if (r != s->sel.row || c != s->sel.column) {
        invalidateBlock(s, tSPREADSEL{s->sel.row, s->sel.column, s->sel.row, s->sel.column});
        s->sel.row = r;
        s->sel.column = c;
        invalidateBlock(s, tSPREADSEL{r, c, r, c});
        // The block state ends before the owner is notified. The same test further down covers a
        // block reduced to a cell that was already current.
        if (s->editState == kBlock)
            s->editState = kIdle;
        notifyCurrent(s, SPN_CURRENTCHANGED);
    }
    if (s->editState == kBlock)
        s->editState = kIdle;
    if (block)
        notifyCurrent(s, SPN_SELCHANGED);
}

// Moves the far end of the selection while the current cell stays. Without the rows style the end
// keeps the current row, and likewise for columns, so the block grows only in the directions the
// style allows.
void extendSelection(Spread* s, DWORD r, DWORD c)
{
    if (!(s->style & kStyleRows))
        r = s->sel.row;
    if (!(s->style & kStyleColumns))
        c = s->sel.column;
    if (r == kHeader && c != kHeader && !(s->style & kStyleColumnHeader))
        r = (DWORD)s->v.position;
    if (c == kHeader && r != kHeader && !(s->style & kStyleRowHeader))
        c = (DWORD)s->h.position;
    // Pointer moves within one cell end here, without a repaint or a notification.
    if (r == s->sel.extentRow && c == s->sel.extentColumn)
        return;
    tSPREADSEL old = s->sel;
    s->sel.extentRow = r;
    s->sel.extentColumn = c;
    invalidateBlock(s, old);
    invalidateSelection(s);
    // The comparison leaves out the locked and ownerless states, which a selection must not
    // replace.
    if ((r != s->sel.row || c != s->sel.column) && s->editState <= kBlock) {
        if (s->editState == kEditing)
            showEditor(s, EditorRequest::close);
        s->editState = kBlock;
    }
    notifyCurrent(s, SPN_SELCHANGED);
}

// Opening checks that the cell may be edited, scrolls it into view, asks the owner, then loads and
// shows the text. A refusal after the state test goes through close, so no editor stays over
// another cell. Closing stores nothing; commitEdit writes the text before it closes.
void showEditor(Spread* s, EditorRequest request)
{
    if (request == EditorRequest::open) {
        if (s->editState == kBlock) {
            invalidateSelection(s);
            s->editState = kIdle;
        }
        if (s->editState != kIdle && s->editState != kEditing)
            return;
        const DWORD row = s->sel.row, column = s->sel.column;
        const tSPREADCOLUMN* col = columnAt(s, column);
        bool allowed = s->editor && col && (row < s->rowCount || row == kHeader);
        if (allowed) {
            // Where the owner is to be asked, only an answer of exactly 1 allows editing, and
            // without the callback the cell is read-only.
            if ((col->flags & SPCF_ASKEDIT) || (s->style & kStyleAskEdit))
                allowed = s->owner.pfnCanEdit && s->owner.pfnCanEdit(&s->owner, row, column, 0) == 1;
            else
                allowed = (col->flags & SPCF_EDITABLE) != 0;
        }
        DWORD edited = row;
        // With a single whole column selected the edit goes to row 0, and commitEdit maps the
        // header to the same row. With several columns there is no one cell to edit.
        if (row == kHeader)
            edited = s->sel.extentColumn == column ? 0 : kHeader;
        if (!allowed || edited == kHeader) {
            showEditor(s, EditorRequest::close);
            return;
        }
        ensureVisible(s, edited, column);
        // The cell's rectangle takes in the grid line right of and below it,
        // which may lie one pixel past the cell area.
        RECT r, visible, area = s->cellArea;
        ++area.right;
        ++area.bottom;
        // The cell must be wholly visible: if the area cuts off any part, the intersection differs
        // from the rectangle and no editor opens.
        if (!cellRect(s, edited, column, &r) || !IntersectRect(&visible, &r, &area) || !EqualRect(&visible, &r)) {
            showEditor(s, EditorRequest::close);
            return;
        }
        InflateRect(&r, 1, 1);
        SetWindowPos(s->editor, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOACTIVATE | SWP_NOZORDER);
        s->editorRect = r;
        // The owner can refuse the edit by answering -1, before any text is fetched.
        if (notifyCurrent(s, SPN_BEGINEDIT) == -1) {
            showEditor(s, EditorRequest::close);
            return;
        }
        tSPREADCELL* cell = cellOf(s, edited, column, 3);
        char text[kEditBuffer] = "";
        if (cell && cell->text) {
            // The text need not end in a zero byte: reading stops at the cell's length, and at
            // 1023 bytes at the latest to leave room for the terminator.
            size_t n = strnlen(cell->text, cell->length < sizeof text - 1 ? cell->length : sizeof text - 1);
            memcpy(text, cell->text, n);
            text[n] = 0;
        }
        SetWindowTextA(s->editor, text);
        // All the text is selected, so typing replaces it.
        SendMessageA(s->editor, EM_SETSEL, 0, 0x7FFF);
        ShowWindow(s->editor, SW_SHOW);
        SetFocus(s->editor);
        // Cleared only now, because setting the text above makes the edit control send a change
        // notification.
        s->editModified = false;
        s->editState = kEditing;
        updateTooltip(s);
        return;
    }
    // Close (or leave for a block).
    if (s->editor) {
        // Read before hiding, which can itself move the focus. The grid takes the focus back only
        // if the editor had it, so a click into another window is not undone.
        const bool hadFocus = GetFocus() == s->editor;
        if (IsWindowVisible(s->editor)) {
            ShowWindow(s->editor, SW_HIDE);
            InvalidateRect(s->window, &s->editorRect, FALSE);
        }
        if (hadFocus)
            SetFocus(s->window);
    }
    // Only the editing state changes; a locked or ownerless grid stays as it is.
    if (s->editState == kEditing)
        s->editState = request == EditorRequest::block ? kBlock : kIdle;
    updateTooltip(s);
}

void commitEdit(Spread* s)
{
    if (s->editState != kEditing || !s->editor)
        return;
    if (s->editModified || SendMessageA(s->editor, EM_GETMODIFY, 0, 0)) {
        char text[kEditBuffer] = "";
        GetWindowTextA(s->editor, text, sizeof text);
        // Both marks are cleared before the owner is called, so that a commit reached again from
        // its callback does not store the text twice.
        s->editModified = false;
        SendMessageA(s->editor, EM_SETMODIFY, FALSE, 0);
        const DWORD flags = s->owner.pfnSetCell ? s->owner.pfnSetCell(&s->owner, s->sel.row == kHeader ? 0 : s->sel.row,
                                                                      s->sel.column, 3, text)
                                                : 0;
        // An answer of 0 means there is nothing to repaint, and no edit is reported.
        if (flags) {
            invalidateCell(s, s->sel.row, s->sel.column, flags);
            notifyCurrent(s, SPN_CELLEDITED);
        }
    }
    // Tested again, since the owner's code may have closed the editor meanwhile.
    if (s->editState == kEditing)
        showEditor(s, EditorRequest::close);
}

// Drops the typed text: the editor closes without a call to the owner's store function.
void cancelEdit(Spread* s)
{
    if (s->editState == kEditing)
        showEditor(s, EditorRequest::close);
}

void destroyTooltip(Spread* s)
{
    if (s->tooltip) {
        DestroyWindow(s->tooltip);
        s->tooltip = nullptr;
    }
}

// Shows a cell's full text when its column is too narrow for it. It works from the pointer's
// present position, so it can be called after any change of state.
void updateTooltip(Spread* s)
{
    POINT p;
    GetCursorPos(&p);
    ScreenToClient(s->window, &p);
    const DWORD row = rowAtY(s, p.y), column = columnAtX(s, p.x);
    // A cell found unsuitable is remembered, and no tip is tried there until the pointer reaches
    // another cell.
    if (s->tipUnsuitable && row == s->tipRow && column == s->tipColumn) {
        destroyTooltip(s);
        return;
    }
    s->tipUnsuitable = false;
    RECT client;
    GetClientRect(s->window, &client);
    if (!(s->style & kStyleTip) || row >= s->rowCount || column >= columnCount(s) || !PtInRect(&client, p)) {
        destroyTooltip(s);
        return;
    }
    HWND active = GetActiveWindow();
    const bool inActive = active && (active == s->window || IsChild(active, s->window));
    // No tip appears while another window is active, a press is running, or the grid is being
    // edited, locked or without an owner.
    if (!inActive || GetCapture() == s->window || s->editState == kEditing || s->editState >= kLocked) {
        s->tipUnsuitable = true;
        s->tipRow = row;
        s->tipColumn = column;
        destroyTooltip(s);
        return;
    }
    const tSPREADCOLUMN* col = columnAt(s, column);
    tSPREADCELL* cell = cellOf(s, row, column, 0);
    if (!cell || !cell->text || (col->flags & SPCF_PICTURES)) {
        destroyTooltip(s);
        return;
    }
    HDC dc = GetDC(s->window);
    HFONT font = (cell->cellFlags & SPCELL_FONT) && cell->font ? cell->font : s->font;
    HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(SYSTEM_FONT));
    SIZE z{};
    const int n = (int)strnlen(cell->text, cell->length);
    GetTextExtentPoint32A(dc, cell->text, n, &z);
    SelectObject(dc, old);
    ReleaseDC(s->window, dc);
    // A text of 80 pixels needs 86, and with a button and rows of 18 it needs 122. A column of 100
    // then shows the tip only for the cell with the button.
    int need = z.cx + 6;
    if ((col->flags & SPCF_BUTTONS) && (cell->cellFlags & SPCELL_BUTTON))
        need += 2 * s->rowHeight;
    RECT r;
    if (col->width >= need || !cellRect(s, row, column, &r)) {
        destroyTooltip(s);
        return;
    }
    char text[kEditBuffer];
    memcpy(text, cell->text, (size_t)(n < kEditBuffer ? n : kEditBuffer - 1));
    text[n < kEditBuffer ? n : kEditBuffer - 1] = 0;
    TOOLINFOA ti{};
    // The short structure size is accepted by older and newer common controls alike; older ones
    // reject the longer form.
    ti.cbSize = TTTOOLINFOA_V1_SIZE;
    // Tracking puts the tip at the coordinates given below instead of at the pointer. The
    // transparent flag passes mouse messages on to the grid.
    ti.uFlags = TTF_IDISHWND | TTF_TRACK | TTF_ABSOLUTE | TTF_TRANSPARENT;
    ti.hwnd = s->window;
    ti.uId = (UINT_PTR)s->window;
    ti.lpszText = text;
    if (!s->tooltip) {
        s->tooltip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_NOPREFIX, 0, 0, 0, 0,
                                     s->window, nullptr, GetModuleHandleA(nullptr), nullptr);
        if (!s->tooltip)
            return;
        SendMessageA(s->tooltip, TTM_ADDTOOLA, 0, (LPARAM)&ti);
    } else {
        SendMessageA(s->tooltip, TTM_UPDATETIPTEXTA, 0, (LPARAM)&ti);
    }
    SendMessageA(s->tooltip, WM_SETFONT, (WPARAM)font, FALSE);
    POINT at{r.left, r.top - 1};
    ClientToScreen(s->window, &at);
    SendMessageA(s->tooltip, TTM_TRACKPOSITION, 0, MAKELPARAM(at.x, at.y));
    SendMessageA(s->tooltip, TTM_TRACKACTIVATE, TRUE, (LPARAM)&ti);
    // The flag keeps repeated calls from starting the 5 second timer anew.
    if (!s->tipTimer) {
        s->tipTimer = true;
        SetTimer(s->window, kTipTimer, 5000, nullptr);
    }
}

// Also leaves the column in zoneColumn and, for a divider, the distance from its edge, which the
// zone handlers read later. The row header is tested first, so the corner belongs to it.
int hitZone(Spread* s, POINT p)
{
    if (p.x < s->rowHeaderWidth) {
        s->zoneColumn = kHeader;
        return kZoneRowHeader;
    }
    if (p.y >= s->headerHeight + 1) {
        s->zoneColumn = columnAtX(s, p.x);
        return kZoneCells;
    }
    // In the header: near a column's right edge is its divider.
    int x = s->rowHeaderWidth;
    const DWORD n = columnCount(s);
    for (DWORD c = 0; c < n; ++c) {
        if (!isFrozen(s, c) && (int)c < s->h.position)
            continue;
        const int w = s->set.columns[c].width;
        if (w <= 0)
            continue;
        x += w;
        // Four pixels take hold of a divider: for an edge at 108 these are 107 to 110. The offset
        // stored here therefore runs from -1 to 2.
        if ((s->style & kStyleResize) && p.x >= x - 1 && p.x <= x + 2) {
            s->zoneColumn = c;
            s->dividerOffset = p.x - x;
            return kZoneDivider;
        }
        if (p.x < x - 1)
            break;
    }
    s->zoneColumn = columnAtX(s, p.x);
    return kZoneHeader;
}

LRESULT mouseMessage(Spread* s, UINT msg, WPARAM wp, LPARAM lp)
{
    const POINT p = pointOf(lp);
    if (msg == WM_MOUSEWHEEL) {
        const int delta = GET_WHEEL_DELTA_WPARAM(wp);
        // One notch is three rows: from position 10, a delta of 120 leads to 7 and -240 to 16. The
        // limits are applied while the value is still signed, as a negative one would become a
        // huge row.
        int top = s->v.position - delta / WHEEL_DELTA * 3;
        if (top < s->v.minimum)
            top = s->v.minimum;
        if (top > s->v.maximum)
            top = s->v.maximum;
        scrollTo(s, (DWORD)top, kHeader);
        return 0;
    }
    if (s->editState == kNoOwner)
        return 0;
    // Without a capture the zone follows the pointer (input that arrives
    // without a hit test of its own, such as a posted click, finds it too).
    if (GetCapture() != s->window) {
        layout(s);
        s->zone = hitZone(s, p);
    }
    switch (s->zone) {
    case kZoneCells: cellZone(s, msg, wp, p); break;
    case kZoneDivider: dividerZone(s, msg, wp, p); break;
    case kZoneHeader: headerZone(s, msg, wp, p); break;
    case kZoneRowHeader: rowHeaderZone(s, msg, wp, p); break;
    default: return DefWindowProcA(s->window, msg, wp, lp);
    }
    return 0;
}

// Drops a press without reporting a click or a drop. The capture goes last, when the state is
// already cleared, since releasing it sends a message at once.
void cancelMouse(Spread* s)
{
    // A resize was under way: the band is removed and the pointer freed, or it would stay
    // confined.
    if (s->bandX >= 0) {
        invertBand(s, s->bandX);
        s->bandX = -1;
        ClipCursor(nullptr);
        InvalidateRect(s->window, nullptr, FALSE);
    }
    // This must come before endDrag, which clears the button bit.
    if (s->mouse & kMouseButton)
        repaintCell(s, s->downRow, s->downColumn);
    gRowDragArmed = false;
    endDrag(s);
    release(s);
}

// Runs on each tick: picks a row and column one step further towards the pointer and brings them
// into view. The extend timer starts from the selection's far end, the scroll timer from the first
// visible cell.
void autoScrollStep(Spread* s, UINT_PTR timer)
{
    POINT p;
    GetCursorPos(&p);
    ScreenToClient(s->window, &p);
    if (PtInRect(&s->cellArea, p) || !s->autoScroll) {
        KillTimer(s->window, timer);
        s->autoScroll = false;
        return;
    }
    DWORD row = timer == kScrollTimer ? (DWORD)s->v.position : s->sel.extentRow;
    DWORD column = timer == kScrollTimer ? (DWORD)s->h.position : s->sel.extentColumn;
    const DWORD rows = s->rowCount + ((s->state & kStateExtraRow) ? 1 : 0);
    if (p.y >= s->cellArea.bottom && (s->style & (kStyleRows | kStyleRowDrag))) {
        // When scrolling, the step starts below the visible page: position 5 and page 10 give 15,
        // so row 16 is brought into view. With only 12 rows the result is limited to 11.
        const DWORD from = timer == kScrollTimer ? row + (DWORD)(s->v.page > 0 ? s->v.page : 0) : row;
        row = from == kHeader ? 0 : (from + 1 < rows ? from + 1 : (rows ? rows - 1 : 0));
    } else if (p.y < s->cellArea.top && (s->style & (kStyleRows | kStyleRowDrag))) {
        row = row == kHeader || row == 0 ? kHeader : row - 1;
    }
    if (p.x >= s->cellArea.right && (s->style & (kStyleColumns | kStyleColumnDrag))) {
        const DWORD from = timer == kScrollTimer ? column + (DWORD)(s->h.page > 0 ? s->h.page : 0) : column;
        const DWORD n = columnCount(s);
        column = from == kHeader ? 0 : (from + 1 < n ? from + 1 : (n ? n - 1 : 0));
    } else if (p.x < s->cellArea.left && (s->style & (kStyleColumns | kStyleColumnDrag))) {
        // Frozen columns do not scroll, so the step stops at the first column after them. Only the
        // flag is cleared there, and the next tick sees it and kills the timer.
        if (column != kHeader && column > s->set.frozen)
            --column;
        else
            s->autoScroll = false;
    }
    if (row == kHeader && column == kHeader && !(s->style & kStyleSelect)) {
        row = 0;
        column = s->set.frozen;
    }
    if (row == kHeader && !(s->style & kStyleColumnHeader))
        row = 0;
    if (column == kHeader && !(s->style & kStyleRowHeader))
        column = s->set.frozen;
    ensureVisible(s, row, column);
    if (timer == kExtendTimer && (s->style & kStyleSelect))
        extendSelection(s, row, column);
}

// Makes a copy of the system's edit class with editorProc in front. If the class already exists
// the call succeeds, and it only fetches the system procedure if that is still unknown.
bool registerEditorClass(HINSTANCE instance)
{
    WNDCLASSA existing{};
    if (GetClassInfoA(instance, kEditorClass, &existing)) {
        if (!gEditProc) {
            WNDCLASSA edit{};
            if (GetClassInfoA(nullptr, "EDIT", &edit))
                gEditProc = edit.lpfnWndProc;
        }
        return true;
    }
    WNDCLASSA edit{};
    if (!GetClassInfoA(nullptr, "EDIT", &edit))
        return false;
    // The system procedure must be saved before the next line replaces it, since editorProc passes
    // on to it what it does not handle.
    gEditProc = edit.lpfnWndProc;
    edit.lpfnWndProc = editorProc;
    edit.hInstance = instance;
    edit.style |= CS_GLOBALCLASS;
    edit.lpszClassName = kEditorClass;
    return RegisterClassA(&edit) != 0;
}

// The editor is created hidden, and showEditor gives it its real place each time it opens. Narrow
// columns or low rows would give a negative size, which becomes 0. If creation fails the result is
// null, and showEditor allows no editing without an editor.
HWND createEditor(Spread* s)
{
    RECT r{s->rowHeaderWidth + 2, s->headerHeight + 1, 0, 0};
    const tSPREADCOLUMN* first = columnAt(s, 0);
    const int w = first ? first->width - 3 : 0, h = s->rowHeight - 3;
    HWND e = CreateWindowExA(WS_EX_NOPARENTNOTIFY, kEditorClass, "",
                             WS_CHILD | WS_BORDER | ES_AUTOHSCROLL | ES_WANTRETURN, r.left, r.top, w > 0 ? w : 0,
                             h > 0 ? h : 0, s->window, (HMENU)(INT_PTR)kEditorId,
                             (HINSTANCE)GetWindowLongPtrA(s->window, GWLP_HINSTANCE), nullptr);
    if (e)
        SendMessageA(e, WM_SETFONT, (WPARAM)s->font, FALSE);
    return e;
}

}  // namespace spread
}  // namespace talunk
