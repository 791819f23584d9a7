// spreaddouble.h - a test double of the spreadsheet grid window class
// "YqKrn_Spread_Class" for the suites of the kernel's field views.  It
// keeps what the grid's messages install (columns, dialog code, layout,
// owner record, font), logs the messages in order, paints the cells the
// owner record's callbacks describe (texts, colours, check boxes), and acts
// on mouse and keys as the grid does for the views: a click makes a cell
// current (and clicks a button cell: notification 20), a double click
// notifies 4, F2 and Enter pass the key filter and open an editor over an
// editable cell, Enter in the editor stores its text through the owner.
// It is registered only where no grid class exists yet.
#pragma once
#include <windows.h>
#include <string>
#include <vector>
#include "talunk.h"

namespace spreaddouble {

constexpr int kRowHeight = 18, kHeaderHeight = 20, kEditId = 98;

// State of one grid window, created at WM_NCCREATE and deleted at WM_NCDESTROY. set, layout and
// owner are shallow copies, so the titles and anything else they point to must stay alive as long
// as the grid uses them.
struct Grid {
    HWND window = nullptr;
    // Holds messages from 0x400 to 0x7FF and also WM_SETFONT.
    std::vector<UINT> messages;     // the grid messages received, in order
    std::vector<WPARAM> lockArgs;   // wParam of each SPM_LOCKEDIT
    tSPREADCOLUMNSET set{};
    std::vector<tSPREADCOLUMN> columns;  // as installed
    DWORD dialogCode = 0;
    tSPREADLAYOUT layout{};
    // Tells which of SPM_SETLAYOUT and SPM_FITROWS came last, as both fill layout.
    UINT layoutMessage = 0;
    tSPREADOWNER owner{};
    bool hasOwner = false;
    // Lent to the owner record as its cell text buffer, so one cell's text may overwrite the
    // previous one.
    char textBuffer[512] = {};
    HFONT font = nullptr;
    DWORD rows = 0;
    DWORD row = 0, column = 0;
    // Null while no editor is open; this is also the test for an open one.
    HWND editor = nullptr;
    WNDPROC editorProc = nullptr;
    bool buttonPressed = false;
};

// Null before WM_NCCREATE and after WM_NCDESTROY, so callers that can run then must check.
inline Grid* gridOf(HWND w) { return reinterpret_cast<Grid*>(GetWindowLongPtrA(w, 0)); }

inline const char* title(const Grid* g, size_t i)
{
    return g->set.titles ? g->set.titles + g->columns[i].titleOffset : "";
}

// A sizeSpec of zero or more is a fixed width of 7/8 pixel per unit; a negative one is a share, in
// thousandths, of what the fixed columns leave. In a client 400 wide, a column of 80 takes 70
// pixels and one of -500 takes 330 * 500 / 1000 = 165.
inline int columnWidth(const Grid* g, size_t i)
{
    RECT r;
    GetClientRect(g->window, &r);
    const int fixed = g->columns[i].sizeSpec >= 0 ? g->columns[i].sizeSpec * 7 / 8 : 0;
    int fixedAll = 0;
    for (const tSPREADCOLUMN& c : g->columns)
        fixedAll += c.sizeSpec >= 0 ? c.sizeSpec * 7 / 8 : 0;
    if (g->columns[i].sizeSpec >= 0)
        return fixed;
    const int spare = r.right - fixedAll;
    return spare > 0 ? spare * -g->columns[i].sizeSpec / 1000 : 0;
}

// A column past the end gives an empty rectangle at the right edge of the last one. Row 2 spans 20
// + 2 * 18 = 56 to 74.
inline RECT cellRect(const Grid* g, DWORD row, DWORD column)
{
    int x = 0;
    for (DWORD i = 0; i < column && i < g->columns.size(); ++i)
        x += columnWidth(g, i);
    const int w = column < g->columns.size() ? columnWidth(g, column) : 0;
    const int top = kHeaderHeight + (int)row * kRowHeight;
    return RECT{x, top, x + w, top + kRowHeight};
}

inline bool cellAt(const Grid* g, POINT p, DWORD* row, DWORD* column)
{
    // The header must be ruled out before the division: y = 15 would give -5 / 18 = 0 and pass for
    // the first row.
    if (p.y < kHeaderHeight)
        return false;
    const DWORD r = (DWORD)((p.y - kHeaderHeight) / kRowHeight);
    if (r >= g->rows)
        return false;
    for (DWORD c = 0; c < g->columns.size(); ++c) {
        RECT cr = cellRect(g, r, c);
        // A column of zero width can never match, since its left and right are equal. row and
        // column are written only on a hit.
        if (p.x >= cr.left && p.x < cr.right) {
            *row = r;
            *column = c;
            return true;
        }
    }
    return false;
}

// Asks the owner for a cell; null when there is no owner, no callback or no answer. The painter
// passes purpose 0 and the editor 3. Use the text before asking for another cell, as both may
// share textBuffer.
inline tSPREADCELL* cellOf(Grid* g, DWORD row, DWORD column, DWORD purpose)
{
    return g->hasOwner && g->owner.pfnGetCell ? g->owner.pfnGetCell(&g->owner, row, column, purpose) : nullptr;
}

inline bool canEdit(Grid* g, DWORD row, DWORD column)
{
    // Must come first, because the flags below are read by column index.
    if (column >= g->columns.size() || row >= g->rows)
        return false;
    const WORD flags = g->columns[column].flags;
    if (flags & SPCF_EDITABLE)
        return true;
    // The owner is asked only for columns not plainly editable, and only the answer 1 counts as
    // yes.
    return (flags & SPCF_ASKEDIT) && g->owner.pfnCanEdit && g->owner.pfnCanEdit(&g->owner, row, column, 0) == 1;
}

// Sends WM_NOTIFY to the parent and waits for its answer. The record names the current cell, so
// row and column must be updated before the call; x and y stay -1 when no pointer is involved.
inline LRESULT notify(Grid* g, UINT code, int x = -1, int y = -1)
{
    tSPREADNOTIFY n{};
    n.hdr.hwndFrom = g->window;
    n.hdr.idFrom = (UINT_PTR)GetDlgCtrlID(g->window);
    n.hdr.code = code;
    n.row = g->row;
    n.column = g->column;
    n.x = x;
    n.y = y;
    return SendMessageA(GetParent(g->window), WM_NOTIFY, n.hdr.idFrom, (LPARAM)&n);
}

// The owner's callback takes precedence over the stored rowCount, and the result is written back
// so both agree.
inline void refreshRows(Grid* g)
{
    g->rows = g->owner.pfnGetRowCount ? g->owner.pfnGetRowCount(&g->owner) : g->owner.rowCount;
    g->owner.rowCount = g->rows;
    InvalidateRect(g->window, nullptr, TRUE);
}

inline void endEdit(Grid* g, bool store)
{
    if (!g->editor)
        return;
    HWND e = g->editor;
    // Cleared before the owner, the parent or DestroyWindow can run other code, so that a nested
    // call returns at once instead of storing and destroying twice.
    g->editor = nullptr;
    if (store && g->owner.pfnSetCell) {
        char text[1025] = {};
        GetWindowTextA(e, text, sizeof text);
        // The text goes to the current cell, so an edit has to end before the current cell moves.
        // The parent hears of it only if the owner accepted the text.
        if (g->owner.pfnSetCell(&g->owner, g->row, g->column, 0, text))
            notify(g, SPN_CELLEDITED);
    }
    DestroyWindow(e);
    InvalidateRect(g->window, nullptr, TRUE);
}

inline LRESULT CALLBACK editorProc(HWND e, UINT msg, WPARAM wp, LPARAM lp)
{
    Grid* g = gridOf(GetParent(e));
    WNDPROC own = g ? g->editorProc : DefWindowProcA;
    if (g && msg == WM_KEYDOWN && (wp == VK_RETURN || wp == VK_ESCAPE)) {
        // Enter stores and Escape discards. The edit window is destroyed by this call, so the
        // message must not go on to its own procedure.
        endEdit(g, wp == VK_RETURN);
        SetFocus(g->window);
        return 0;
    }
    // A single-line edit control beeps at these characters, so they are swallowed.
    if (g && msg == WM_CHAR && (wp == VK_RETURN || wp == VK_ESCAPE))
        return 0;
    return CallWindowProcA(own, e, msg, wp, lp);
}

inline void beginEdit(Grid* g)
{
    // A second request while an editor is open is ignored, which keeps its typed text.
    if (g->editor || !canEdit(g, g->row, g->column))
        return;
    tSPREADCELL* c = cellOf(g, g->row, g->column, 3);
    RECT r = cellRect(g, g->row, g->column);
    g->editor = CreateWindowExA(0, "EDIT", c && c->text ? c->text : "", WS_CHILD | WS_VISIBLE | WS_BORDER |
                                ES_AUTOHSCROLL, r.left, r.top, r.right - r.left, r.bottom - r.top, g->window,
                                (HMENU)(INT_PTR)kEditId, GetModuleHandleA(nullptr), nullptr);
    if (!g->editor)
        return;
    SendMessageA(g->editor, WM_SETFONT, (WPARAM)g->font, FALSE);
    // The returned procedure has to be kept: editorProc passes on to it whatever it does not
    // handle.
    g->editorProc = (WNDPROC)SetWindowLongPtrA(g->editor, GWLP_WNDPROC, (LONG_PTR)editorProc);
    // Selects the whole text, so that typing replaces it.
    SendMessageA(g->editor, EM_SETSEL, 0, -1);
    SetFocus(g->editor);
}

inline void paint(Grid* g, HDC dc)
{
    RECT client;
    GetClientRect(g->window, &client);
    // The whole background is filled here because WM_ERASEBKGND claims to have erased without
    // drawing.
    FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
    HGDIOBJ oldFont = SelectObject(dc, g->font ? g->font : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    RECT header{0, 0, client.right, kHeaderHeight};
    FillRect(dc, &header, GetSysColorBrush(COLOR_BTNFACE));
    for (size_t i = 0; i < g->columns.size(); ++i) {
        // Only the horizontal extent of row 0 is wanted; top and bottom are replaced by the
        // header's.
        RECT r = cellRect(g, 0, (DWORD)i);
        r.top = 0;
        r.bottom = kHeaderHeight;
        DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
        InflateRect(&r, -3, 0);
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        DrawTextA(dc, title(g, i), -1, &r, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    }
    for (DWORD row = 0; row < g->rows; ++row) {
        for (DWORD column = 0; column < g->columns.size(); ++column) {
            RECT r = cellRect(g, row, column);
            if (r.top > client.bottom)
                break;
            // Highlight and frame are drawn before the owner is asked, so a cell without an answer
            // still shows as current.
            if (row == g->row && column == g->column)
                FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
            FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
            tSPREADCELL* c = cellOf(g, row, column, 0);
            if (!c)
                continue;
            RECT t = r;
            InflateRect(&t, -3, 0);
            // A check box needs both the column's button flag and the cell's own.
            if ((g->columns[column].flags & SPCF_BUTTONS) && (c->cellFlags & SPCELL_BUTTON)) {
                RECT box{t.left, t.top + 3, t.left + 12, t.top + 15};
                DrawFrameControl(dc, &box, DFC_BUTTON,
                                 DFCS_BUTTONCHECK | ((c->cellFlags & SPCELL_CHECKED) ? DFCS_CHECKED : 0) |
                                     ((c->cellFlags & SPCELL_INACTIVE) ? DFCS_INACTIVE : 0));
                // 12 pixels of box and 4 of gap.
                t.left += 16;
            }
            COLORREF colour = (row == g->row && column == g->column) ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                                                      : GetSysColor(COLOR_WINDOWTEXT);
            // The cell's own colour wins, even over the highlight colour of the current cell.
            if (c->cellFlags & SPCELL_COLOR)
                colour = c->textColor;
            SetTextColor(dc, colour);
            // DT_NOPREFIX shows an ampersand in the cell text as it is.
            if (c->text)
                DrawTextA(dc, c->text, (int)c->length, &t, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
        }
    }
    SelectObject(dc, oldFont);
}

inline LRESULT CALLBACK gridProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    Grid* g = gridOf(w);
    if (msg == WM_NCCREATE) {
        g = new Grid;
        g->window = w;
        SetWindowLongPtrA(w, 0, (LONG_PTR)g);
        return DefWindowProcA(w, msg, wp, lp);
    }
    // Windows sends some messages, such as WM_GETMINMAXINFO, before WM_NCCREATE, when no state
    // exists yet.
    if (!g)
        return DefWindowProcA(w, msg, wp, lp);
    // Logged before handling, so messages that the handlers send back to the grid appear after the
    // one that caused them.
    if (msg >= 0x400 && msg <= 0x7FF)
        g->messages.push_back(msg);
    switch (msg) {
    case WM_NCDESTROY:
        // Cleared before the delete, so that a later message finds null and not a freed Grid.
        SetWindowLongPtrA(w, 0, 0);
        delete g;
        return DefWindowProcA(w, msg, wp, lp);
    case WM_SETFONT:
        g->messages.push_back(msg);
        g->font = (HFONT)wp;
        return 0;
    case WM_GETDLGCODE: return LOWORD(g->dialogCode);
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        paint(g, dc);
        EndPaint(w, &ps);
        return 0;
    }
    case WM_PRINTCLIENT: paint(g, (HDC)wp); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN: {
        SetFocus(w);
        // An open editor stores into the current cell, so this must precede the change of row and
        // column below.
        endEdit(g, true);
        DWORD row, column;
        if (cellAt(g, POINT{(short)LOWORD(lp), (short)HIWORD(lp)}, &row, &column)) {
            if (row != g->row || column != g->column) {
                g->row = row;
                g->column = column;
                notify(g, SPN_CURRENTCHANGED);
            }
            // Only the column's flag decides here; the cell's own button flag is not consulted.
            g->buttonPressed = column < g->columns.size() && (g->columns[column].flags & SPCF_BUTTONS);
            InvalidateRect(w, nullptr, TRUE);
        }
        return 0;
    }
    case WM_LBUTTONUP:
        if (g->buttonPressed) {
            // Reset before notifying, since the parent's handler may send further messages to the
            // grid.
            g->buttonPressed = false;
            notify(g, SPN_BUTTONCLICK, (short)LOWORD(lp), (short)HIWORD(lp));
        }
        return 0;
    case WM_LBUTTONDBLCLK: {
        DWORD row, column;
        if (cellAt(g, POINT{(short)LOWORD(lp), (short)HIWORD(lp)}, &row, &column)) {
            // The first click's press and release came before this message, so a button column has
            // already sent its SPN_BUTTONCLICK. This handler leaves buttonPressed unset, so the
            // final release sends no second one.
            g->row = row;
            g->column = column;
            notify(g, SPN_DBLCLK, (short)LOWORD(lp), (short)HIWORD(lp));
        }
        return 0;
    }
    case WM_KEYDOWN: {
        if (wp == VK_UP || wp == VK_DOWN) {
            if (wp == VK_UP && g->row > 0)
                --g->row;
            // Adding to row instead of subtracting from rows keeps the test right for an empty
            // grid, where rows - 1 would wrap.
            if (wp == VK_DOWN && g->row + 1 < g->rows)
                ++g->row;
            InvalidateRect(w, nullptr, TRUE);
            return 0;
        }
        if (wp == VK_RETURN || wp == VK_SPACE || wp == VK_F2) {
            tSPREADSEL sel{g->row, g->column, g->row, g->column};
            // A nonzero answer from the owner's filter stops the key. Without a filter, indexes
            // from 0xFF00 upward are refused.
            const LRESULT filtered = g->owner.pfnKeyFilter ? g->owner.pfnKeyFilter(&g->owner, &sel, msg, wp, lp)
                                                           : (g->row >= 0xFF00 || g->column >= 0xFF00);
            // Space is offered to the filter but never opens an editor.
            if (!filtered && wp != VK_SPACE)
                beginEdit(g);
        }
        return 0;
    }
    case SPM_LOCKEDIT: g->lockArgs.push_back(wp); return 0;
    case SPM_SETCOLUMNS: {
        const auto* s = reinterpret_cast<const tSPREADCOLUMNSET*>(lp);
        if (s) {
            g->set = *s;
            // The columns are copied, so the caller's array is not needed afterwards; the titles
            // are still read through its pointer.
            g->columns.assign(s->columns, s->columns + s->count);
        }
        InvalidateRect(w, nullptr, TRUE);
        return 0;
    }
    case SPM_SETDLGCODE: g->dialogCode = (DWORD)lp; return 0;
    case SPM_SETLAYOUT:
    case SPM_FITROWS:
        if (lp)
            g->layout = *reinterpret_cast<const tSPREADLAYOUT*>(lp);
        g->layoutMessage = msg;
        return 0;
    case SPM_SETOWNER:
        // The copy comes first, because the grid's own window and buffer are then written over the
        // caller's values. A null pointer clears the record, which leaves no callbacks and zero
        // rows.
        g->owner = lp ? *reinterpret_cast<const tSPREADOWNER*>(lp) : tSPREADOWNER{};
        g->hasOwner = lp != 0;
        g->owner.hwndSpread = w;
        g->owner.textBuffer = g->textBuffer;
        g->owner.cell.text = g->textBuffer;
        g->owner.cell.capacity = sizeof g->textBuffer;
        refreshRows(g);
        return sizeof(tSPREADOWNER);
    case SPM_ROWSCHANGED: refreshRows(g); return 0;
    case SPM_GETROWCOUNT: return g->rows;
    case SPM_SETCURRENTCELL:
        // An index out of range falls back to 0 for row and column separately; the answer holds
        // the row in its low word and the column in its high word.
        g->row = (DWORD)wp < g->rows ? (DWORD)wp : 0;
        g->column = LOWORD(lp) < g->columns.size() ? LOWORD(lp) : 0;
        InvalidateRect(w, nullptr, TRUE);
        return MAKELONG(g->row, g->column);
    case SPM_BEGINEDIT: beginEdit(g); return 0;
    case SPM_ENDEDIT: endEdit(g, true); return 0;
    case SPM_NOTIFYOWNER: return notify(g, LOWORD(wp));
    case SPM_GETCELL: {
        auto* q = reinterpret_cast<tSPREADCELLQUERY*>(lp);
        tSPREADCELL* c = q ? cellOf(g, q->row, q->column, q->purpose) : nullptr;
        if (c) {
            // Only the pointer is handed over, so the text lasts no longer than the owner's cell
            // does. answered is left as it was when there is no cell.
            q->text = c->text;
            q->length = c->length;
            q->answered = 1;
        }
        return 0;
    }
    case SPM_SETCELL: {
        auto* q = reinterpret_cast<tSPREADCELLQUERY*>(lp);
        if (q && g->owner.pfnSetCell && g->owner.pfnSetCell(&g->owner, q->row, q->column, q->purpose, q->text))
            InvalidateRect(w, nullptr, TRUE);
        return 0;
    }
    case SPM_CANEDITCELL: {
        auto* q = reinterpret_cast<tSPREADCELLQUERY*>(lp);
        return q && g->owner.pfnCanEdit ? g->owner.pfnCanEdit(&g->owner, q->row, q->column, q->purpose) : 0;
    }
    }
    return DefWindowProcA(w, msg, wp, lp);
}

// Registers the double unless a grid class exists already; true when the
// double serves.
inline bool install()
{
    WNDCLASSA existing{};
    if (GetClassInfoA(GetModuleHandleA(nullptr), YQKRN_SPREAD_CLASS, &existing))
        return existing.lpfnWndProc == gridProc;
    WNDCLASSA wc{};
    // Without CS_DBLCLKS the window would never receive WM_LBUTTONDBLCLK.
    wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
    wc.lpfnWndProc = gridProc;
    // Room for the Grid pointer that gridOf reads at offset 0.
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = YQKRN_SPREAD_CLASS;
    return RegisterClassA(&wc) != 0;
}

}  // namespace spreaddouble
