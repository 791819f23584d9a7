// Tests of the kernel's spreadsheet grid as its owners and users drive it:
// the default owner, keys moving the current cell and the selection, the
// selection and view messages, column widths and moves, cell buttons, the
// in-place editor, and the clipboard commands with the bounds a paste
// hands the owner.
#include <windows.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <algorithm>
#include <string>
#include <vector>
#include "talunk.h"
#include "display_check.h"
#include "spreadprobe.h"
#include "windowcapture.h"

namespace {

// Dispatches whatever waits in this thread's queue, including messages that handlers post
// meanwhile, and returns once the queue is empty. It does not wait, so an effect that depends on
// elapsed time needs pumpUntil instead.
void pump()
{
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

// The rows of a small table kept by the test: texts per cell, and what the
// owner record was asked.
struct Model {
    // The row count the owner reports is kept apart from the size of cells. A test may hold spare
    // rows in cells and raise this number later, but must not let it pass cells.size() / 4.
    DWORD rows = 6;
    std::vector<std::string> cells;  // rows x 4
    std::vector<UINT> notes;
    // Host::proc returns this for SPN_BEGINEDIT; the editor test sets -1 to keep the editor shut.
    LRESULT beginEditAnswer = 0;
    UINT format = 0;                  // the clipboard format it offers and takes
    std::vector<BYTE> pasted;         // what a paste handed it
    SIZE_T pastedSize = 0;
    std::vector<UINT> actions;
    int rowCountCalls = 0;
    DWORD setCellAnswer = 0;          // non-zero: what pfnSetCell answers for a change
    std::vector<DWORD> scopeAsked;    // columns pfnRedrawScope was asked about
    // The default matches none of the four columns, so redrawScope answers 0 for them until a test
    // names one.
    DWORD scopeAnswerAt = 0xFFFF;     // the column whose answer carries bit 2
    tSPREADMOVENOTIFY move{};         // the last column move
    tSPREADNOTIFY last{};             // the last notification
    // Cells lie row by row, so row 2, column 1 is index 9. Nothing is checked here: callers must
    // test the row and column first, and a resize of cells ends the returned reference.
    std::string& at(DWORD r, DWORD c) { return cells[r * 4 + c]; }
};

// Host::install stores the Model pointer in ownerData[0]. The record does not own it, so a test
// declares its Model before the Host and the grid is gone before the Model is.
Model* modelOf(tSPREADOWNER* o) { return reinterpret_cast<Model*>(o->ownerData[0]); }

// The call counter lets the redraw test tell whether a row refresh has already run or is still
// waiting in the queue.
DWORD YQAPI rowCount(tSPREADOWNER* o)
{
    ++modelOf(o)->rowCountCalls;
    return modelOf(o)->rows;
}

DWORD YQAPI redrawScope(tSPREADOWNER* o, DWORD, DWORD other)
{
    Model* m = modelOf(o);
    m->scopeAsked.push_back(other);
    return other == m->scopeAnswerAt ? 2 : 0;
}

// The answer points into the owner record itself, so the next call overwrites it and a caller has
// to use the cell before asking for another.
tSPREADCELL* YQAPI getCell(tSPREADOWNER* o, DWORD row, DWORD column, DWORD)
{
    Model* m = modelOf(o);
    tSPREADCELL* c = &o->cell;
    // The record is reused between calls, so it is emptied first. A row past the table, such as
    // the extra row, then reads as an empty cell without flags instead of showing the previous
    // cell.
    c->cellFlags = 0;
    c->length = 0;
    c->text[0] = 0;
    if (row < m->rows && column < 4) {
        // lstrcpynA cuts the text to capacity - 1 characters and ends it with a zero. The length
        // is taken from the copy, so it stays right for a text that was cut.
        lstrcpynA(c->text, m->at(row, column).c_str(), (int)c->capacity);
        c->length = (DWORD)strlen(c->text);
        // Column 3 is the button column. Its cells carry the button flag whatever their text, and
        // count as checked for exactly "on", so "off" and an empty text are both unchecked.
        if (column == 3)
            c->cellFlags = SPCELL_BUTTON | (m->at(row, column) == "on" ? SPCELL_CHECKED : 0);
    }
    return c;
}

// Column 1 is editable except in row 2, which gives the editor test a refusal inside an otherwise
// editable column.
int YQAPI canEdit(tSPREADOWNER*, DWORD row, DWORD column, DWORD) { return column == 1 && row != 2 ? 1 : 0; }

DWORD YQAPI setCell(tSPREADOWNER* o, DWORD row, DWORD column, DWORD, LPCSTR text)
{
    Model* m = modelOf(o);
    // The bounds come first, because at() would index past the table. An unchanged text also
    // answers 0, so a test that wants a change has to send a text that differs from the stored
    // one.
    if (row >= m->rows || column >= 4 || m->at(row, column) == text)
        return 0;
    m->at(row, column) = text;
    return m->setCellAnswer ? m->setCellAnswer : 1;
}

// Says which formats the owner can handle for a command and returns how many it wrote to formats.
LRESULT YQAPI queryClipboard(tSPREADOWNER* o, const tSPREADSEL*, UINT* formats, int capacity, UINT message)
{
    Model* m = modelOf(o);
    // Clearing and undoing need no format, so they are answered before the format is looked at.
    // That is why the edit capabilities show both while format is still 0.
    if (message == WM_CLEAR || message == WM_UNDO)
        return 1;
    if (!m->format || capacity < 1)
        return 0;
    formats[0] = m->format;
    return 1;
}

LRESULT YQAPI clipboardAction(tSPREADOWNER* o, const tSPREADSEL* sel, const UINT* format, void* data, UINT message)
{
    Model* m = modelOf(o);
    // Logged before the message is examined, so a command that ends in 0 is listed too, and an
    // empty list proves that the owner was not called.
    m->actions.push_back(message);
    // A cut does the same as a copy here and leaves the cell alone. The text goes away with the
    // WM_CLEAR that follows, which the clipboard test finds as the last action.
    if (message == WM_COPY || message == WM_CUT) {
        const std::string& t = m->at(sel->row, sel->column);
        // The block gets the bytes of the text without an ending zero. The system may make it
        // larger than asked, so the tests compare the start of a block and not its whole content.
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, t.size());
        if (!h)
            return 0;
        memcpy(GlobalLock(h), t.data(), t.size());
        GlobalUnlock(h);
        return (LRESULT)h;
    }
    if (message == WM_PASTE && format && *format == m->format && data) {
        const auto* d = static_cast<const tSPREADCLIPDATA*>(data);
        m->pastedSize = d->size;
        // The bytes are copied because the data belongs to the caller. Taking them by size and not
        // as a string keeps zeros inside the block: 'a', 'b', 0, 'c' would otherwise end after
        // "ab".
        m->pasted.assign(d->data, d->data + d->size);
        m->at(sel->row, sel->column).assign(reinterpret_cast<const char*>(d->data), d->size);
        return 1;
    }
    if (message == WM_CLEAR) {
        m->at(sel->row, sel->column).clear();
        return 1;
    }
    return 0;
}

// A top-level window that hosts one grid and logs its notifications.
class Host {
public:
    // The style is added to the base child styles. With owner false the grid is left bare, with
    // neither columns nor an owner record; the model may then be null, and notifications are not
    // logged.
    explicit Host(DWORD style, Model* model = nullptr, bool owner = true)
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.lpszClassName = "TalunSpreadTestHost";
        // A later Host registers the same name again. That call fails because the class already
        // exists, and the result can be ignored since the first registration still serves.
        RegisterClassA(&wc);
        window = CreateWindowExA(0, wc.lpszClassName, "Spread grid", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 30, 30,
                                 460, 260, nullptr, nullptr, wc.hInstance, nullptr);
        // Set only after CreateWindowExA has returned, so messages sent during creation find a
        // null pointer in proc and get the default handling.
        SetWindowLongPtrA(window, GWLP_USERDATA, (LONG_PTR)this);
        grid = CreateWindowExA(WS_EX_CLIENTEDGE, YQKRN_SPREAD_CLASS, "", WS_CHILD | WS_VISIBLE | WS_BORDER |
                               WS_VSCROLL | WS_HSCROLL | style, 8, 8, 430, 200, window, (HMENU)77,
                               wc.hInstance, nullptr);
        // Stored after the grid exists and before install, so notifications from the grid's
        // creation are not logged while those caused by install are.
        this->model = model;
        if (grid && owner)
            install(model);
        ShowWindow(window, SW_SHOW);
        SetForegroundWindow(window);
        SetFocus(grid);
        // Lets the showing, focus and first paint messages run, so that a test starts from a
        // settled window.
        pump();
    }
    ~Host()
    {
        // Cleared before the window goes, so that messages sent during destruction no longer reach
        // this Host or its model. Destroying the window destroys the grid with it.
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        DestroyWindow(window);
        pump();
    }
    void install(Model* m)
    {
        // The titles follow one another, each ended by a zero, and a column names its title by the
        // offset of the first letter: Name at 0, Value at 5, Kind at 11, On at 16. A changed title
        // shifts the offsets after it.
        static const char titles[] = "Name\0Value\0Kind\0On\0";
        // A positive size counts eighths of a digit's width, so 80 is ten digits. A negative one
        // is a share in thousandths of the room the fixed columns leave, so -500 is half of it.
        columns[0] = tSPREADCOLUMN{80, 0, 0x0001, 0, 0, 0};
        columns[1] = tSPREADCOLUMN{-500, 0, 0x4001, 5, 1, 0};
        columns[2] = tSPREADCOLUMN{-500, 0, 0x0001, 11, 2, 0};
        columns[3] = tSPREADCOLUMN{40, 0, 0x1001, 16, 3, 0};
        // The set refers to the columns member and does not carry its own entries. The grid writes
        // widths and sizes back into that array, which the header test reads, so it has to live as
        // long as the grid.
        tSPREADCOLUMNSET set{4, 4, 0, columns, titles, 0};
        // The editor stays locked while columns, owner and font are exchanged. The matching call
        // with 0 at the end has to stay, or no later test step could open it.
        SendMessageA(grid, SPM_LOCKEDIT, 1, 0);
        SendMessageA(grid, SPM_SETCOLUMNS, 0, (LPARAM)&set);
        SendMessageA(grid, SPM_SETDLGCODE, 0, 0x10000004);
        tSPREADLAYOUT layout{1, 0xFF00, -1, -1, -1, 0, 0};
        SendMessageA(grid, SPM_SETLAYOUT, 0, (LPARAM)&layout);
        // Operations not named here stay null, among them the row header. The record is a local
        // that ends with this function, so the grid has to work from its own copy of it.
        tSPREADOWNER o{};
        o.ownerData[0] = (LONG_PTR)m;
        o.pfnGetRowCount = rowCount;
        o.pfnGetCell = getCell;
        o.pfnCanEdit = canEdit;
        o.pfnSetCell = setCell;
        o.pfnQueryClipboard = (void*)queryClipboard;
        o.pfnClipboardAction = (void*)clipboardAction;
        o.pfnRedrawScope = (void*)redrawScope;
        SendMessageA(grid, SPM_SETOWNER, 0, (LPARAM)&o);
        SendMessageA(grid, WM_SETFONT, (WPARAM)YqGetUIFont(100), TRUE);
        SendMessageA(grid, SPM_LOCKEDIT, 0, 0);
    }
    // Posts the key to the grid itself, so keys meant for the open editor have to be posted to its
    // window instead. A posted key does not change the thread's key state; modifiers come from
    // HeldKey.
    void key(WPARAM vk, LPARAM lp = 1)
    {
        PostMessageA(grid, WM_KEYDOWN, vk, lp);
        // The two top bits say that the key was down before and is now being released, as in a
        // real key-up message.
        PostMessageA(grid, WM_KEYUP, vk, lp | 0xC0000000);
        pump();
    }
    // The point is in the grid's client coordinates and may lie outside the client area, since a
    // negative value survives as a signed 16-bit word. The real pointer does not move, and keys
    // has to name the held button and Shift.
    void mouse(UINT msg, WPARAM keys, POINT p)
    {
        PostMessageA(grid, msg, keys, MAKELPARAM(p.x, p.y));
        pump();
    }
    std::pair<DWORD, DWORD> current() const
    {
        return {spreadprobe::currentRow(grid), spreadprobe::currentColumn(grid)};
    }

    HWND window = nullptr, grid = nullptr;
    Model* model = nullptr;
    tSPREADCOLUMN columns[4];

private:
    static LRESULT CALLBACK proc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
    {
        Host* h = (Host*)GetWindowLongPtrA(w, GWLP_USERDATA);
        // Host windows without a model skip the logging and fall through to the default handling.
        if (h && msg == WM_NOTIFY && h->model) {
            const auto* n = reinterpret_cast<const tSPREADNOTIFY*>(lp);
            h->model->notes.push_back(n->hdr.code);
            // The record belongs to the sender and is good only during the message, so it is
            // copied by value.
            h->model->last = *n;
            // A column move is announced with a longer record. Code and row are checked first,
            // because reading another notification as that type could run past its end.
            if (n->hdr.code == SPN_COLUMNSDROPPED && n->row == 0xFFFF)
                h->model->move = *reinterpret_cast<const tSPREADMOVENOTIFY*>(lp);
            if (n->hdr.code == SPN_BEGINEDIT)
                return h->model->beginEditAnswer;
        }
        return DefWindowProcA(w, msg, wp, lp);
    }
};

// Gives literals the same pair type as Host::current(), so that both sides of a comparison match
// without casts at the calls.
std::pair<DWORD, DWORD> cellAt(DWORD row, DWORD column) { return {row, column}; }

// The size of the digit "0" in the grid's font.
SIZE digitOf(HWND grid)
{
    HDC dc = GetDC(grid);
    // A fresh device context starts with the system font, so the grid's own font must be selected
    // or the measured digit would not fit its column widths.
    HGDIOBJ old = SelectObject(dc, (HFONT)SendMessageA(grid, WM_GETFONT, 0, 0));
    SIZE digit{};
    GetTextExtentPoint32A(dc, "0", 1, &digit);
    // The former font goes back before the context is released, so the grid's font is not left
    // selected in it.
    SelectObject(dc, old);
    ReleaseDC(grid, dc);
    return digit;
}

// Holds a modifier key down for this thread while it lives.
class HeldKey {
public:
    // The high bit of a key's entry means that it is down. GetKeyState on this thread reads this
    // table, which reaches the grid because it runs on the same thread.
    explicit HeldKey(int vk) : vk_(vk) { set(0x80); }
    // The key is set to up and not to its former state, so two holds of the same key must not be
    // nested.
    ~HeldKey() { set(0); }

private:
    void set(BYTE value)
    {
        BYTE keys[256];
        // SetKeyboardState replaces the whole table, so the current 256 entries are read first and
        // one of them is changed.
        GetKeyboardState(keys);
        keys[vk_] = value;
        SetKeyboardState(keys);
    }
    int vk_;
};

// Builds the table the expectations rely on. Row 1 is "row 1", "10", "odd", "off"; the remainder
// by 3 is 0 in rows 0 and 3, so those two are "on".
Model sixRows()
{
    Model m;
    // The size has to be set before at() is used, because at() does not grow the table.
    m.cells.resize(6 * 4);
    for (DWORD r = 0; r < 6; ++r) {
        char t[16];
        snprintf(t, sizeof t, "row %u", (unsigned)r);
        m.at(r, 0) = t;
        m.at(r, 1) = std::to_string(r * 10);
        m.at(r, 2) = r % 2 ? "odd" : "even";
        m.at(r, 3) = r % 3 ? "off" : "on";
    }
    return m;
}

class SpreadGrid : public ::testing::Test {
protected:
    void SetUp() override { NEED_DISPLAY(); }
};

// Uses a grid without an owner, then one whose record has a row count and no operations. Reading
// the record back shows that the grid has put its own operations in place of the null ones.
TEST_F(SpreadGrid, WithoutOwnerThenWithTheDefaultOwner)
{
    Host h(0x1000 | 0x2000, nullptr, false);
    ASSERT_TRUE(h.grid);
    EXPECT_EQ(0, SendMessageA(h.grid, SPM_GETROWCOUNT, 0, 0));
    // A record of five rows and no operations: numbered rows, empty cells, nothing editable.
    tSPREADOWNER o{};
    o.rowCount = 5;
    EXPECT_EQ((LRESULT)sizeof(tSPREADOWNER), SendMessageA(h.grid, SPM_SETOWNER, 0, (LPARAM)&o));
    EXPECT_EQ(5, SendMessageA(h.grid, SPM_GETROWCOUNT, 0, 0));
    tSPREADOWNER got{};
    ASSERT_EQ((LRESULT)sizeof got, SendMessageA(h.grid, SPM_GETOWNER, 0, (LPARAM)&got));
    EXPECT_EQ(h.grid, got.hwndSpread);
    ASSERT_TRUE(got.pfnGetRowHeader && got.pfnGetCell && got.pfnCanEdit);
    for (DWORD r = 0; r < 5; ++r) {
        tSPREADCELL* c = got.pfnGetRowHeader(&got, r, 0xFFFF, 0);
        // Row headers count from 1, so row 0 reads "1" and row 4 reads "5". Building the string
        // from text and length checks both fields at once.
        EXPECT_EQ(std::to_string(r + 1), std::string(c->text, c->length));
    }
    // Rows 0 to 4 exist, so row 5 is the first one past the end and its header stays empty instead
    // of reading "6".
    tSPREADCELL* beyond = got.pfnGetRowHeader(&got, 5, 0xFFFF, 0);
    EXPECT_EQ(0u, beyond->length);
    tSPREADCELLQUERY q{};
    q.row = 1;
    EXPECT_EQ(0, SendMessageA(h.grid, SPM_CANEDITCELL, 0, (LPARAM)&q));
    SendMessageA(h.grid, SPM_GETCELL, 0, (LPARAM)&q);
    // The query is marked as answered although the text is empty, which tells an empty cell from
    // one nobody answered for.
    EXPECT_EQ(1, q.answered);
    EXPECT_EQ(0u, q.length);
    EXPECT_EQ(guitest::shoot(h.window, "spreadgrid_default_owner", {h.grid}), "");
}

// Runs a table of single key presses on one grid. Tab from row 1, column 3 goes to row 2, column
// 0, but from row 5 it returns to column 0 of the same row, because there is no next row.
TEST_F(SpreadGrid, KeysMoveTheCurrentCell)
{
    struct Case {
        const char* what;
        DWORD style;           // beside the editor
        bool extraRow;         // layout option 2
        DWORD row, column;
        WPARAM key;
        DWORD wantRow, wantColumn;
    } cases[] = {
        {"down", 0, false, 2, 1, VK_DOWN, 3, 1},
        {"down on the last row stays", 0, false, 5, 1, VK_DOWN, 5, 1},
        {"down onto the extra row", 0, true, 5, 1, VK_DOWN, 6, 1},
        {"up from row 0 stays", 0, false, 0, 1, VK_UP, 0, 1},
        {"up from row 0 into the header", 0x50, false, 0, 1, VK_UP, 0xFFFF, 1},
        {"right on the last column stays", 0, false, 1, 3, VK_RIGHT, 1, 3},
        {"left", 0, false, 1, 2, VK_LEFT, 1, 1},
        {"tab", 0, false, 1, 1, VK_TAB, 1, 2},
        {"tab on the last column wraps", 0, false, 1, 3, VK_TAB, 2, 0},
        {"tab on the last row keeps it", 0, false, 5, 3, VK_TAB, 5, 0},
        {"home", 0, false, 4, 2, VK_HOME, 0, 0},
        {"end", 0, false, 1, 1, VK_END, 5, 3},
        {"page down ends at the last row", 0, false, 0, 0, VK_NEXT, 5, 0},
    };
    Model m = sixRows();
    Host h(0x0004, &m);
    for (const Case& c : cases) {
        // Style and layout are set anew for each case, so the header style or the extra row of one
        // case does not carry over into the next.
        SendMessageA(h.grid, SPM_SETSTYLE, 0x0004 | c.style, 0);
        tSPREADLAYOUT l{c.extraRow ? 2u : 1u, -1, -1, -1, -1, 0, 0};
        SendMessageA(h.grid, SPM_SETLAYOUT, 0, (LPARAM)&l);
        SendMessageA(h.grid, SPM_SETCURRENTCELL, c.row, c.column);
        // Checks the starting cell first; without this a refused start could look like a wrong
        // move.
        ASSERT_EQ(cellAt(c.row, c.column), h.current()) << c.what;
        // Setting the starting cell can notify as well, so the log is emptied just before the key.
        m.notes.clear();
        h.key(c.key);
        EXPECT_EQ(cellAt(c.wantRow, c.wantColumn), h.current()) << c.what;
        // A case that moves needs exactly one change notification, so neither a missing nor a
        // doubled one passes.
        const bool moved = c.wantRow != c.row || c.wantColumn != c.column;
        EXPECT_EQ(moved, std::count(m.notes.begin(), m.notes.end(), (UINT)SPN_CURRENTCHANGED) == 1) << c.what;
    }
}

TEST_F(SpreadGrid, TheCurrentCellStaysInViewAcrossColumnsOfMixedWidths)
{
    Model m = sixRows();
    Host h(0x0004, &m);
    // Wide columns among narrow ones: a page counted in columns from the
    // last one does not tell how many fit from another.
    const SHORT sizes[10] = {60, 250, 40, 40, 40, 250, 40, 40, 40, 40};  // eighths of a digit
    tSPREADCOLUMN cols[10];
    for (DWORD i = 0; i < 10; ++i)
        cols[i] = tSPREADCOLUMN{sizes[i], 0, 0x0001, 0, (WORD)(i % 4), 0};
    tSPREADCOLUMNSET set{10, 10, 0, cols, "", 0};
    SendMessageA(h.grid, SPM_SETCOLUMNS, 0, (LPARAM)&set);
    tSPREADLAYOUT l{};
    SendMessageA(h.grid, SPM_GETLAYOUT, 0, (LPARAM)&l);
    RECT client;
    GetClientRect(h.grid, &client);
    // The room for columns is the client width without the row header, which does not scroll with
    // them.
    const int room = client.right - l.rowHeaderWidth;
    SendMessageA(h.grid, SPM_SETCURRENTCELL, 1, 0);
    // Checks that the current column lies fully in view. The horizontal scroll position is the
    // index of the first column shown: with 3 first and column 5 current, the widths of 3, 4 and 5
    // together must fit. A failed ASSERT leaves only this lambda, and the loops go on.
    auto check = [&](DWORD column) {
        ASSERT_EQ(cellAt(1, column), h.current());
        const int first = GetScrollPos(h.grid, SB_HORZ);
        EXPECT_LE(first, (int)column) << "the current column " << column << " is not left of the view";
        int used = 0;
        for (int c = first; c <= (int)column; ++c)
            used += cols[c].width;  // as the grid laid them out
        EXPECT_LE(used, room + 1) << "column " << column << " ends inside the view (first shown " << first << ")";
    };
    for (DWORD c = 1; c < 10; ++c) {
        h.key(VK_RIGHT);
        check(c);
    }
    // The test comes before the decrement, so the body sees 8 down to 0. A plain countdown with c
    // >= 0 would not end, because DWORD is unsigned.
    for (DWORD c = 9; c-- > 0;) {
        h.key(VK_LEFT);
        check(c);
    }
}

TEST_F(SpreadGrid, ShiftExtendsTheSelectionWithoutMovingTheCurrentCell)
{
    Model m = sixRows();
    Host h(0x0004 | 0x0100, &m);
    SendMessageA(h.grid, SPM_SETCURRENTCELL, 1, 1);
    {
        // The braces around this block matter: the destructor releases Shift there, and the plain
        // Down key further on has to arrive without it.
        HeldKey shift(VK_SHIFT);
        h.key(VK_DOWN);
        h.key(VK_DOWN);
        h.key(VK_RIGHT);  // no column selection: the extent keeps its column
    }
    EXPECT_EQ(cellAt(1u, 1u), h.current());
    // The answer packs the row into the low word and the column into the high one. Two Down keys
    // from row 1 give 3, and the column is still 1.
    EXPECT_EQ(MAKELONG(3, 1), SendMessageA(h.grid, SPM_GETEXTENT, 0, 0));
    // Three keys but two notifications: the Right key changed nothing, so it is not announced.
    EXPECT_EQ(2, std::count(m.notes.begin(), m.notes.end(), (UINT)SPN_SELCHANGED));
    EXPECT_EQ(guitest::shoot(h.window, "spreadgrid_selection", {h.grid}), "");
    // A plain key collapses the block at the new cell.
    h.key(VK_DOWN);
    // The move starts from the current cell and not from the end of the block: row 1 becomes 2,
    // where counting from the extent at row 3 would give 4.
    EXPECT_EQ(cellAt(2u, 1u), h.current());
    EXPECT_EQ(MAKELONG(2, 1), SendMessageA(h.grid, SPM_GETEXTENT, 0, 0));
}

TEST_F(SpreadGrid, SelectionAndViewMessages)
{
    Model m = sixRows();
    Host h(0x0004 | 0x0300, &m);
    SendMessageA(h.grid, SPM_SETCURRENTCELL, 2, 1);
    SendMessageA(h.grid, SPM_SETEXTENT, 5, 3);
    DWORD sel[6] = {};
    EXPECT_EQ(1, SendMessageA(h.grid, SPM_GETSELECTION, 2, (LPARAM)sel));
    // The last two values are counts with both ends included: rows 2 to 5 are 4 rows, and columns
    // 1 to 3 are 3 columns.
    EXPECT_EQ((std::vector<DWORD>{2, 1, 2, 1, 4, 3}), std::vector<DWORD>(sel, sel + 6));
    tSPREADSEL q{};
    EXPECT_EQ(1, SendMessageA(h.grid, SPM_GETSELECTION, 0, (LPARAM)&q));
    EXPECT_EQ(5u, q.extentRow);
    // A single cell.
    SendMessageA(h.grid, SPM_SETCURRENTCELL, 4, 0);
    // For a single cell the answer is 0, yet the buffer is still filled, with counts of 1 and 1.
    EXPECT_EQ(0, SendMessageA(h.grid, SPM_GETSELECTION, 2, (LPARAM)sel));
    EXPECT_EQ((std::vector<DWORD>{4, 0, 4, 0, 1, 1}), std::vector<DWORD>(sel, sel + 6));

    // A view state of 8 bytes restores the current cell; the rest counts as 0
    // and the caller's buffer is only read.
    Host plain(0x0004, &m);
    const DWORD partial[2] = {3, 2};
    DWORD copy[2];
    memcpy(copy, partial, sizeof copy);
    // The answer is the size of the full record even though 8 bytes were handed in.
    EXPECT_EQ((LRESULT)sizeof(tSPREADVIEWSTATE), SendMessageA(plain.grid, SPM_RESTOREVIEW, 8, (LPARAM)copy));
    EXPECT_EQ(0, memcmp(copy, partial, sizeof copy));
    EXPECT_EQ(cellAt(3u, 2u), plain.current());
    EXPECT_EQ(0, SendMessageA(plain.grid, SPM_GETTOPROW, 0, 0));
    tSPREADVIEWSTATE saved{};
    SendMessageA(plain.grid, SPM_SAVEVIEW, sizeof saved, (LPARAM)&saved);
    EXPECT_EQ(3u, saved.row);
    EXPECT_EQ(3u, saved.extentRow) << "without row selection the extent row is the current row";

    // A row of 0xFFFF without style 0x0100 makes row 0 current.
    EXPECT_EQ(MAKELONG(0, 1), SendMessageA(plain.grid, SPM_SETCURRENTCELL, 0xFFFF, 1));
}

TEST_F(SpreadGrid, ColumnWidthsAndMoves)
{
    Model m = sixRows();
    Host h(0, &m);
    const SIZE digit = digitOf(h.grid);
    RECT client;
    GetClientRect(h.grid, &client);
    const tSPREADLAYOUT l = [&] {
        tSPREADLAYOUT x{};
        SendMessageA(h.grid, SPM_GETLAYOUT, 0, (LPARAM)&x);
        return x;
    }();
    tSPREADCOLUMN cols[3] = {{80, 0, 0, 0, 0, 0}, {-500, 0, 0, 0, 0, 0}, {-500, 0, 0x0004, 0, 0, 0}};
    tSPREADCOLUMNSET set{3, 3, 0, cols, "", 0};
    // The message writes the computed widths into the caller's own columns; the grid's current set
    // is not involved.
    SendMessageA(h.grid, SPM_CALCWIDTHS, 0, (LPARAM)&set);
    EXPECT_EQ(MulDiv(80, digit.cx, 8), cols[0].width);
    // The fixed column is served first and the shares divide the rest. With 301 pixels spare,
    // MulDiv rounds half of it up to 151, and the stretch column gets the remaining 150, so the
    // sum does not run over.
    const int spare = client.right - l.rowHeaderWidth - cols[0].width;
    EXPECT_EQ(MulDiv(spare, 500, 1000), cols[1].width);
    EXPECT_EQ(spare - cols[1].width, cols[2].width) << "the stretch column takes only what is left";

    // Moving the block of columns 1 and 2 before column 5.
    tSPREADCOLUMN seven[7];
    // The value field holds the starting position, so the order after a move can be read from the
    // array, whose entries the grid rearranges in place.
    for (DWORD i = 0; i < 7; ++i)
        seven[i] = tSPREADCOLUMN{40, 0, 0, 0, i, 0};
    tSPREADCOLUMNSET sevenSet{7, 7, 0, seven, "", 0};
    SendMessageA(h.grid, SPM_SETCOLUMNS, 0, (LPARAM)&sevenSet);
    auto order = [&] {
        std::vector<DWORD> v;
        for (const tSPREADCOLUMN& c : seven)
            v.push_back(c.value);
        return v;
    };
    tSPREADSEL block{0, 1, 0, 2};
    // Targets 1 and 2 lie inside the block and 3 is the place right behind it, so the order stays
    // as it was.
    for (WPARAM target : {1, 2, 3}) {
        SendMessageA(h.grid, SPM_MOVECOLUMNS, target, (LPARAM)&block);
        EXPECT_EQ((std::vector<DWORD>{0, 1, 2, 3, 4, 5, 6}), order()) << "target " << target;
    }
    // The target counts positions before the move. Columns 3 and 4 slide left over the gap, and
    // the block ends up directly before 5.
    SendMessageA(h.grid, SPM_MOVECOLUMNS, 5, (LPARAM)&block);
    EXPECT_EQ((std::vector<DWORD>{0, 3, 4, 1, 2, 5, 6}), order());
    // The block still names positions 1 and 2, which now hold the columns with values 3 and 4.
    SendMessageA(h.grid, SPM_MOVECOLUMNS, 0, (LPARAM)&block);  // 3 and 4 to the front
    EXPECT_EQ((std::vector<DWORD>{3, 4, 0, 1, 2, 5, 6}), order());
}

TEST_F(SpreadGrid, CellButtonsNotifyPressMoveAndRelease)
{
    Model m = sixRows();
    Host h(0x0004, &m);
    const POINT on = spreadprobe::cellCentre(h.grid, 1, 3);
    // Checked before use, so that a cell without a position on screen ends the test here and not
    // in misleading click results.
    ASSERT_GT(on.x, 0);
    const POINT off = spreadprobe::cellCentre(h.grid, 3, 0);
    // A press also sends notifications that have nothing to do with buttons, so the log is
    // narrowed to the range of button codes before it is compared.
    auto buttonNotes = [&] {
        std::vector<UINT> v;
        for (UINT n : m.notes)
            if (n >= SPN_BUTTONDOWN && n <= SPN_BUTTONDRAGCLICK)
                v.push_back(n);
        return v;
    };
    m.notes.clear();
    h.mouse(WM_LBUTTONDOWN, MK_LBUTTON, on);
    h.mouse(WM_LBUTTONUP, 0, on);
    EXPECT_EQ((std::vector<UINT>{SPN_BUTTONDOWN, SPN_BUTTONCLICK}), buttonNotes());
    m.notes.clear();
    // Leaving the cell with the button held sends a leave, and coming back sends the press again.
    // The release then reports SPN_BUTTONDRAGCLICK, not the plain click of an undisturbed press.
    h.mouse(WM_LBUTTONDOWN, MK_LBUTTON, on);
    h.mouse(WM_MOUSEMOVE, MK_LBUTTON, off);
    h.mouse(WM_MOUSEMOVE, MK_LBUTTON, on);
    h.mouse(WM_LBUTTONUP, 0, on);
    EXPECT_EQ((std::vector<UINT>{SPN_BUTTONDOWN, SPN_BUTTONLEAVE, SPN_BUTTONDOWN, SPN_BUTTONDRAGCLICK}),
              buttonNotes());
    // A press on a text column sends none; a double click sends 4.
    m.notes.clear();
    const POINT text = spreadprobe::cellCentre(h.grid, 2, 0);
    h.mouse(WM_LBUTTONDOWN, MK_LBUTTON, text);
    h.mouse(WM_LBUTTONUP, 0, text);
    // Follows the order in which Windows delivers a double click: down, up, double click, up.
    h.mouse(WM_LBUTTONDBLCLK, MK_LBUTTON, text);
    h.mouse(WM_LBUTTONUP, 0, text);
    EXPECT_TRUE(buttonNotes().empty());
    EXPECT_EQ(1, std::count(m.notes.begin(), m.notes.end(), (UINT)SPN_DBLCLK));
    EXPECT_EQ(cellAt(2u, 0u), h.current());
}

TEST_F(SpreadGrid, InPlaceEditorOpensCommitsAndCancels)
{
    Model m = sixRows();
    Host h(0x0004, &m);
    // Column 0 has neither edit flag: F2 does nothing.
    SendMessageA(h.grid, SPM_SETCURRENTCELL, 1, 0);
    h.key(VK_F2);
    EXPECT_FALSE(spreadprobe::editor(h.grid));
    // Column 1 asks the owner, which refuses row 2.
    SendMessageA(h.grid, SPM_SETCURRENTCELL, 2, 1);
    h.key(VK_F2);
    EXPECT_FALSE(spreadprobe::editor(h.grid));
    // An owner answering -1 to the begin-edit notification keeps it closed.
    m.beginEditAnswer = -1;
    SendMessageA(h.grid, SPM_SETCURRENTCELL, 1, 1);
    h.key(VK_F2);
    EXPECT_FALSE(spreadprobe::editor(h.grid));
    m.beginEditAnswer = 0;
    // The same key on the same cell opens the editor now, so the earlier refusal came from the
    // owner's answer alone.
    h.key(VK_F2);
    HWND e = spreadprobe::editor(h.grid);
    ASSERT_TRUE(e);
    EXPECT_EQ("10", guitest::windowText(e));
    EXPECT_EQ(guitest::shoot(h.window, "spreadgrid_editing", {h.grid}), "");
    // Escape keeps the old text.
    SetWindowTextA(e, "99");
    // Posted to the editor, because Host::key would send it to the grid behind it.
    PostMessageA(e, WM_KEYDOWN, VK_ESCAPE, 1);
    pump();
    EXPECT_FALSE(spreadprobe::editor(h.grid));
    EXPECT_EQ("10", m.at(1, 1));
    // Enter commits and notifies; the current cell stays.
    h.key(VK_RETURN);
    ASSERT_TRUE((e = spreadprobe::editor(h.grid)));
    SetWindowTextA(e, "11");
    // Emptied so that the count of SPN_CELLEDITED covers this commit and not the steps before it.
    m.notes.clear();
    PostMessageA(e, WM_KEYDOWN, VK_RETURN, 1);
    pump();
    EXPECT_EQ("11", m.at(1, 1));
    EXPECT_EQ(1, std::count(m.notes.begin(), m.notes.end(), (UINT)SPN_CELLEDITED));
    EXPECT_EQ(cellAt(1u, 1u), h.current());
    // The keypad Enter (extended key) commits and moves down one row.
    h.key(VK_F2);
    ASSERT_TRUE((e = spreadprobe::editor(h.grid)));
    SetWindowTextA(e, "12");
    // Bit 24 marks an extended key. It is what tells the keypad Enter from the main one, which
    // carries the same key code.
    PostMessageA(e, WM_KEYDOWN, VK_RETURN, 1 | (1 << 24));
    pump();
    EXPECT_EQ("12", m.at(1, 1));
    EXPECT_EQ(cellAt(2u, 1u), h.current());
    // Down in the editor commits and moves too.
    SendMessageA(h.grid, SPM_SETCURRENTCELL, 3, 1);
    h.key(VK_F2);
    ASSERT_TRUE((e = spreadprobe::editor(h.grid)));
    SetWindowTextA(e, "31");
    PostMessageA(e, WM_KEYDOWN, VK_DOWN, 1);
    pump();
    EXPECT_EQ("31", m.at(3, 1));
    EXPECT_EQ(cellAt(4u, 1u), h.current());
    // A locked grid never opens it.
    SendMessageA(h.grid, SPM_LOCKEDIT, 1, 0);
    // The message is used instead of a key, so the lock is shown to hold for direct requests too.
    // The same message opens the editor once the lock is lifted.
    SendMessageA(h.grid, SPM_BEGINEDIT, 0, 0);
    EXPECT_FALSE(spreadprobe::editor(h.grid));
    SendMessageA(h.grid, SPM_LOCKEDIT, 0, 0);
    SendMessageA(h.grid, SPM_BEGINEDIT, 0, 0);
    EXPECT_TRUE(spreadprobe::editor(h.grid));
    SendMessageA(h.grid, SPM_ENDEDIT, 0, 0);
    EXPECT_FALSE(spreadprobe::editor(h.grid));
}

// The clipboard holds a block of the format, with these bytes.
bool putOnClipboard(HWND owner, UINT format, const void* bytes, size_t n)
{
    if (!OpenClipboard(owner))
        return false;
    // Emptying makes this window the clipboard's owner and removes the formats left from before,
    // so afterwards the clipboard holds no format but the one put there next.
    EmptyClipboard();
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, n);
    if (h) {
        memcpy(GlobalLock(h), bytes, n);
        GlobalUnlock(h);
        // After a successful call the block belongs to the system and must not be freed here. Only
        // a refused block is still ours to free.
        if (!SetClipboardData(format, h))
            GlobalFree(h);
    }
    CloseClipboard();
    return h != nullptr;
}

std::string clipboardText(HWND owner, UINT format)
{
    std::string s;
    if (!OpenClipboard(owner))
        return "<closed>";
    // The handle stays with the clipboard, so it is copied while the clipboard is open and not
    // freed. A missing format leaves the string empty, which differs from the "<closed>" answer
    // for a clipboard that could not be opened.
    if (HANDLE h = GetClipboardData(format)) {
        const char* p = static_cast<const char*>(GlobalLock(h));
        if (p)
            s.assign(p, GlobalSize(h));
        GlobalUnlock(h);
    }
    CloseClipboard();
    return s;
}

TEST_F(SpreadGrid, ClipboardCommandsGoThroughTheOwner)
{
    Model m = sixRows();
    Host h(0x0004, &m);
    SendMessageA(h.grid, SPM_SETCURRENTCELL, 2, 0);
    // Without a format the copy does nothing and answers 0.
    ASSERT_TRUE(putOnClipboard(h.window, CF_TEXT, "keep", 5));
    EXPECT_EQ(0, SendMessageA(h.grid, WM_COPY, 0, 0));
    EXPECT_EQ(0u, clipboardText(h.window, CF_TEXT).find(std::string("keep\0", 5)));
    EXPECT_TRUE(m.actions.empty());

    // Registering the same name again gives the same number, so the edit capabilities test gets
    // this format too.
    m.format = RegisterClipboardFormatA("Talun Spread Test Cells");
    ASSERT_NE(0u, m.format);
    EXPECT_EQ(1, SendMessageA(h.grid, WM_COPY, 0, 0));
    EXPECT_EQ(0u, clipboardText(h.window, m.format).find("row 2"));
    // Ctrl+V pastes it into another cell; the owner gets the block with its size.
    SendMessageA(h.grid, SPM_SETCURRENTCELL, 4, 2);
    const char odd[] = {'a', 'b', 0, 'c'};  // no ending zero, a zero inside
    ASSERT_TRUE(putOnClipboard(h.window, m.format, odd, sizeof odd));
    m.notes.clear();
    {
        HeldKey ctrl(VK_CONTROL);
        h.key('V');
    }
    EXPECT_EQ(0u, m.at(4, 2).find(std::string(odd, sizeof odd)));
    HANDLE data = nullptr;
    if (OpenClipboard(h.window)) {
        data = GetClipboardData(m.format);
        // The size is compared with GlobalSize and not with 4, because the system may round the
        // block up. A length measured as text would be 2, up to the zero inside.
        EXPECT_EQ(GlobalSize(data), m.pastedSize) << "the size of the block, not of a text in it";
        CloseClipboard();
    }
    // The owner hears of the paste, then of the changed data.
    std::vector<UINT> tail;
    for (UINT n : m.notes)
        if (n == SPN_CLIPBOARDDONE || n == SPN_DATACHANGED)
            tail.push_back(n);
    EXPECT_EQ((std::vector<UINT>{SPN_CLIPBOARDDONE, SPN_DATACHANGED}), tail);
    // Shift+Delete cuts: copied, then cleared.
    {
        HeldKey shift(VK_SHIFT);
        h.key(VK_DELETE);
    }
    EXPECT_EQ(0u, clipboardText(h.window, m.format).find(std::string(odd, sizeof odd)));
    EXPECT_EQ("", m.at(4, 2));
    // The clear comes last, after the copy was taken; the other order would put an empty text on
    // the clipboard.
    EXPECT_EQ(WM_CLEAR, m.actions.back());
    // A paste of a format the clipboard does not hold answers 0.
    ASSERT_TRUE(putOnClipboard(h.window, CF_TEXT, "x", 2));
    // Filling the clipboard with CF_TEXT removed the test's own format, so the paste finds nothing
    // the owner takes and the cell stays empty.
    EXPECT_EQ(0, SendMessageA(h.grid, WM_PASTE, 0, 0));
    EXPECT_EQ("", m.at(4, 2));
}

}  // namespace

namespace {

// The header's divider right of a column, in client coordinates.
POINT dividerOf(HWND grid, DWORD column)
{
    const RECT r = spreadprobe::cellRect(grid, 0, column);
    tSPREADLAYOUT l{};
    SendMessageA(grid, SPM_GETLAYOUT, 0, (LPARAM)&l);
    // The right edge of a RECT lies just outside it, so a column from 0 to 80 has its last pixel
    // at 79. Half the header height keeps the point inside the header.
    return POINT{r.right - 1, l.columnHeaderHeight / 2};
}

TEST_F(SpreadGrid, HeaderClicksResizesAndDrags)
{
    Model m = sixRows();
    Host h(0x0004 | 0x0008 | 0x0800, &m);
    const tSPREADCOLUMNSET set = spreadprobe::columns(h.grid);
    ASSERT_EQ(4u, set.count);
    tSPREADLAYOUT l{};
    SendMessageA(h.grid, SPM_GETLAYOUT, 0, (LPARAM)&l);
    // A press and release on one header without moving: notification 17 for that column.
    const RECT kind = spreadprobe::cellRect(h.grid, 0, 2);
    const POINT title{(kind.left + kind.right) / 2, l.columnHeaderHeight / 2};
    m.notes.clear();
    h.mouse(WM_LBUTTONDOWN, MK_LBUTTON, title);
    h.mouse(WM_LBUTTONUP, 0, title);
    EXPECT_EQ(1, std::count(m.notes.begin(), m.notes.end(), (UINT)SPN_COLUMNCLICK));
    // Dragging the divider right of the first column widens it by the distance.
    const int before = set.columns[0].width;
    const POINT divider = dividerOf(h.grid, 0);
    h.mouse(WM_LBUTTONDOWN, MK_LBUTTON, divider);
    h.mouse(WM_MOUSEMOVE, MK_LBUTTON, POINT{divider.x + 10, divider.y});
    // The width follows the distance from the press, not the sum of the steps: moves to 10 and
    // then 24 widen the column by 24.
    h.mouse(WM_MOUSEMOVE, MK_LBUTTON, POINT{divider.x + 24, divider.y});
    h.mouse(WM_LBUTTONUP, 0, POINT{divider.x + 24, divider.y});
    EXPECT_LE(std::abs(h.columns[0].width - (before + 24)), 1) << "from " << before << " to " << h.columns[0].width;
    EXPECT_GT(h.columns[0].sizeSpec, 80) << "the column keeps its new width as its size";
    // A column dragged off the grid: notification 14 with the target 0xFFFF.
    const RECT value = spreadprobe::cellRect(h.grid, 0, 1);
    // Measured after the resize, since widening the first column has shifted this one.
    const POINT from{(value.left + value.right) / 2, l.columnHeaderHeight / 2};
    RECT client;
    GetClientRect(h.grid, &client);
    // Reset before the drag, so that a record left from an earlier move cannot satisfy the checks.
    m.move = tSPREADMOVENOTIFY{};
    h.mouse(WM_LBUTTONDOWN, MK_LBUTTON, from);
    h.mouse(WM_MOUSEMOVE, MK_LBUTTON, POINT{from.x + 30, from.y});
    h.mouse(WM_MOUSEMOVE, MK_LBUTTON, POINT{from.x, client.bottom + 40});
    h.mouse(WM_LBUTTONUP, 0, POINT{from.x, client.bottom + 40});
    EXPECT_EQ((UINT)SPN_COLUMNSDROPPED, m.move.hdr.code);
    EXPECT_EQ(1u, m.move.source);
    EXPECT_EQ(0xFFFFu, m.move.target);
    EXPECT_EQ(1u, m.move.one);
    // Dropped on another column: that column is the target.
    m.move = tSPREADMOVENOTIFY{};
    const POINT onKind{(kind.left + kind.right) / 2, l.columnHeaderHeight / 2};
    h.mouse(WM_LBUTTONDOWN, MK_LBUTTON, from);
    h.mouse(WM_MOUSEMOVE, MK_LBUTTON, onKind);
    h.mouse(WM_LBUTTONUP, 0, onKind);
    EXPECT_EQ(1u, m.move.source);
    EXPECT_EQ(2u, m.move.target);
}

TEST_F(SpreadGrid, RedrawFlagsAskTheScopeAndPostOneRowRefresh)
{
    Model m = sixRows();
    Host h(0x0004, &m);
    SendMessageA(h.grid, SPM_SETCURRENTCELL, 1, 1);
    // Lets refreshes posted by the setup run now, so they are not counted later.
    pump();
    m.setCellAnswer = 0x88;
    m.scopeAnswerAt = 2;
    m.rowCountCalls = 0;
    SendMessageA(h.grid, SPM_SETCURRENTTEXT, 0, (LPARAM)"first");
    // The scope is asked column by column until an answer carries bit 2.
    EXPECT_EQ((std::vector<DWORD>{0, 2}), m.scopeAsked);
    // The text has to differ from "first", because setCell answers 0 for an unchanged text and
    // nothing would be refreshed.
    SendMessageA(h.grid, SPM_SETCURRENTTEXT, 0, (LPARAM)"second");
    EXPECT_EQ(0, m.rowCountCalls) << "the row refresh is posted, not sent";
    pump();
    EXPECT_EQ(1, m.rowCountCalls) << "one refresh for two changes before the queue was read";
    EXPECT_EQ("second", m.at(1, 1));
    // A change without flag 0x08 posts none.
    m.setCellAnswer = 0x01;
    m.rowCountCalls = 0;
    SendMessageA(h.grid, SPM_SETCURRENTTEXT, 0, (LPARAM)"third");
    pump();
    EXPECT_EQ(0, m.rowCountCalls);
}

TEST_F(SpreadGrid, EditCapsFollowTheEditorAndTheOwner)
{
    Model m = sixRows();
    Host h(0x0004, &m);
    // Emptied so that content left by another program or test cannot add a paste capability to the
    // values below.
    if (OpenClipboard(h.window)) {
        EmptyClipboard();
        CloseClipboard();
    }
    SendMessageA(h.grid, SPM_SETCURRENTCELL, 1, 1);
    // The owner can clear and undo, offers no format: delete and undo.
    EXPECT_EQ(0x18, SendMessageA(h.grid, SPM_GETEDITCAPS, 0, 0));
    m.format = RegisterClipboardFormatA("Talun Spread Test Cells");
    // A format adds 0x01 and 0x02 to the 0x18 from before, which makes 0x1B.
    EXPECT_EQ(0x1B, SendMessageA(h.grid, SPM_GETEDITCAPS, 0, 0)) << "cut and copy with a format";
    // The editor open with nothing selected, no text on the clipboard: no
    // capability but the editor's own undo, and its text untouched.
    h.key(VK_F2);
    HWND e = spreadprobe::editor(h.grid);
    ASSERT_TRUE(e);
    // Equal start and end set the caret without selecting anything.
    SendMessageA(e, EM_SETSEL, 1, 1);
    const LRESULT caps = SendMessageA(h.grid, SPM_GETEDITCAPS, 0, 0);
    EXPECT_TRUE(caps == 0 || caps == 0x10) << caps;
    EXPECT_EQ("10", guitest::windowText(e));
    // From 0 to -1 selects the whole text. The mask in the next check leaves the other bits open,
    // undo among them.
    SendMessageA(e, EM_SETSEL, 0, -1);
    EXPECT_EQ(0x0A, SendMessageA(h.grid, SPM_GETEDITCAPS, 0, 0) & 0x0A) << "a selection can be cut and copied";
    SendMessageA(h.grid, SPM_ENDEDIT, 0, 0);
}

}  // namespace

namespace {

TEST_F(SpreadGrid, ClicksFollowTheSelectionStyles)
{
    Model m = sixRows();
    // Row selection style: every current cell is a whole row.
    {
        Host h(0x0004 | 0x0020, &m);
        const POINT p = spreadprobe::cellCentre(h.grid, 3, 1);
        ASSERT_GT(p.y, 0);
        h.mouse(WM_LBUTTONDOWN, MK_LBUTTON, p);
        h.mouse(WM_LBUTTONUP, 0, p);
        // A column of 0xFFFF stands for the whole row, so the clicked column 1 does not appear in
        // the current cell.
        EXPECT_EQ(cellAt(3, 0xFFFF), h.current());
        h.key(VK_DOWN);
        EXPECT_EQ(cellAt(4, 0xFFFF), h.current());
        EXPECT_EQ(MAKELONG(2, 0xFFFF), SendMessageA(h.grid, SPM_SETCURRENTCELL, 2, 1));
        EXPECT_EQ(guitest::shoot(h.window, "spreadgrid_rows", {h.grid}), "");
    }
    Host h(0x0004, &m);
    SendMessageA(h.grid, SPM_SETCURRENTCELL, 1, 1);
    // A click below the extra row changes nothing.
    const RECT last = spreadprobe::cellRect(h.grid, 5, 1);
    ASSERT_GT(last.bottom, 0);
    const int rowHeight = last.bottom - last.top;
    // Two and a half row heights under row 5: the extra row would take the first height, so the
    // point lies well below it. With rows of 16 pixels that is 40 pixels down.
    const POINT below{(last.left + last.right) / 2, last.bottom + 2 * rowHeight + rowHeight / 2};
    RECT client;
    GetClientRect(h.grid, &client);
    // The point must still be inside the client area; otherwise the click would not test the empty
    // space under the rows.
    ASSERT_LT(below.y, client.bottom);
    h.mouse(WM_LBUTTONDOWN, MK_LBUTTON, below);
    h.mouse(WM_LBUTTONUP, 0, below);
    EXPECT_EQ(cellAt(1, 1), h.current());
    // Shift and a click without a selection style makes the clicked cell current.
    const POINT p = spreadprobe::cellCentre(h.grid, 4, 2);
    // Shift is passed in the message's key flags here, not through HeldKey.
    h.mouse(WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, p);
    h.mouse(WM_LBUTTONUP, MK_SHIFT, p);
    EXPECT_EQ(cellAt(4, 2), h.current());
    EXPECT_EQ(MAKELONG(4, 2), SendMessageA(h.grid, SPM_GETEXTENT, 0, 0));
}

TEST_F(SpreadGrid, RowHeaderFollowsTheRowCountAndTitlesTakeLines)
{
    Model m = sixRows();
    m.rows = 99;
    // One row more than the count, so that m.rows can rise to 100 later without reading past the
    // table.
    m.cells.resize(100 * 4);
    Host h(0x0004 | 0x1000 | 0x2000, &m);
    // The digit count from the rows, multi-line titles, a sort arrow.
    static const char titles[] = "Name\0Value\nin dB\0Kind\nof\nrow\0On\0";
    // The line breaks count as characters: "Value\nin dB" with its zero takes 12 bytes, so the
    // next title starts at 17, and "Kind\nof\nrow" takes 12 more, up to 29.
    h.columns[1].titleOffset = 5;
    h.columns[2].titleOffset = 17;
    h.columns[3].titleOffset = 29;
    tSPREADCOLUMNSET set{4, 4, 0, h.columns, titles, 0};
    SendMessageA(h.grid, SPM_SETCOLUMNS, 0, (LPARAM)&set);
    tSPREADLAYOUT l{4, -1, -1, -1, -1, 0, 0};
    SendMessageA(h.grid, SPM_SETLAYOUT, 0, (LPARAM)&l);
    SendMessageA(h.grid, SPM_SETSORTCOLUMN, 0, 2);
    pump();
    tSPREADLAYOUT two{};
    SendMessageA(h.grid, SPM_GETLAYOUT, 0, (LPARAM)&two);
    EXPECT_EQ(guitest::shoot(h.window, "spreadgrid_titles", {h.grid}), "");
    m.rows = 100;
    // The grid cannot see that the model grew, so it has to be told. Going from 99 to 100 rows is
    // the smallest step that needs a third digit.
    SendMessageA(h.grid, SPM_ROWSCHANGED, 0, 0);
    pump();
    UpdateWindow(h.grid);
    tSPREADLAYOUT three{};
    SendMessageA(h.grid, SPM_GETLAYOUT, 0, (LPARAM)&three);
    EXPECT_GT(three.rowHeaderWidth, two.rowHeaderWidth) << "a third digit widens the row numbers";
    // Three title lines make the header three text lines high.
    EXPECT_EQ(3 * digitOf(h.grid).cy + 4, three.columnHeaderHeight);
}

}  // namespace

namespace {

struct FindTip {
    HWND owner;
    HWND found;
};

BOOL CALLBACK findTip(HWND w, LPARAM lp)
{
    auto* f = reinterpret_cast<FindTip*>(lp);
    // A tip window can exist while hidden, so visibility is tested as well as class and owner.
    if (guitest::className(w) == "tooltips_class32" && IsWindowVisible(w) && GetWindow(w, GW_OWNER) == f->owner) {
        f->found = w;
        // Returning FALSE ends the enumeration at the first match; without a match, found stays
        // null.
        return FALSE;
    }
    return TRUE;
}

HWND visibleTip(HWND grid)
{
    FindTip f{GetAncestor(grid, GA_ROOT), nullptr};  // a pop-up is owned by the top-level window
    EnumThreadWindows(GetCurrentThreadId(), findTip, (LPARAM)&f);
    return f.found;
}

// The pointer over a cell, as the grid sees it after a move.
void pointAt(Host& h, DWORD row, DWORD column)
{
    POINT p = spreadprobe::cellCentre(h.grid, row, column);
    POINT screen = p;
    // Windows places the pointer in screen coordinates while the message carries client ones, so a
    // copy is converted and p is kept.
    ClientToScreen(h.grid, &screen);
    SetCursorPos(screen.x, screen.y);
    h.mouse(WM_MOUSEMOVE, 0, p);
}

TEST_F(SpreadGrid, TipShowsTheTextOfANarrowCellOnly)
{
    Model m = sixRows();
    // Column 3 has size 40, which is five digits wide, so this text cannot fit.
    m.at(1, 3) = "a check box with a long text";
    Host h(0x0004 | 0x0080, &m);
    SetForegroundWindow(h.window);
    // A tooltip without the always-tip style shows only while its owner's window is active, so the
    // host is brought forward first.
    SetActiveWindow(h.window);
    pump();
    pointAt(h, 2, 0);  // "row 2" fits its column
    EXPECT_FALSE(visibleTip(h.grid));
    pointAt(h, 1, 3);
    HWND tip = visibleTip(h.grid);
    ASSERT_TRUE(tip) << "a tip for the narrow cell";
    char text[128] = "";
    TOOLINFOA ti{};
    // The first, shorter size of the structure is accepted by old and new versions of the common
    // controls, while the full size can be refused by the older one.
    ti.cbSize = TTTOOLINFOA_V1_SIZE;
    ti.hwnd = h.grid;
    // The tool is identified by window and id together, and the grid's own handle is the id here.
    ti.uId = (UINT_PTR)h.grid;
    ti.lpszText = text;
    SendMessageA(tip, TTM_GETTEXTA, sizeof text, (LPARAM)&ti);
    EXPECT_STREQ("a check box with a long text", text);
    pointAt(h, 3, 0);
    EXPECT_FALSE(visibleTip(h.grid)) << "gone over a cell that fits";
    // None while the editor is open.
    SendMessageA(h.grid, SPM_SETCURRENTCELL, 1, 1);
    h.key(VK_F2);
    ASSERT_TRUE(spreadprobe::editor(h.grid));
    pointAt(h, 1, 3);
    EXPECT_FALSE(visibleTip(h.grid));
    SendMessageA(h.grid, SPM_ENDEDIT, 0, 0);
}

}  // namespace

namespace {

// Handles messages for up to ms, or until done() holds.
template <class Done> bool pumpUntil(Done done, int ms)
{
    // Tests done() before the time, so a condition that already holds returns true at once. The
    // unsigned difference of ticks stays right when the counter wraps.
    const DWORD start = GetTickCount();
    while (!done()) {
        if ((int)(GetTickCount() - start) > ms)
            return false;
        pump();
        // A short pause keeps the loop from using a whole processor while it waits for timers.
        Sleep(10);
    }
    return true;
}

TEST_F(SpreadGrid, DraggingBelowTheRowsScrollsUntilTheRelease)
{
    Model m = sixRows();
    // Far more rows than the window shows, so there is something to scroll to.
    m.rows = 40;
    m.cells.resize(40 * 4);
    Host h(0x0004 | 0x0100, &m);
    const POINT start = spreadprobe::cellCentre(h.grid, 1, 1);
    ASSERT_GT(start.y, 0);
    RECT client;
    GetClientRect(h.grid, &client);
    const POINT below{start.x, client.bottom + 30};
    POINT screen = below;
    ClientToScreen(h.grid, &screen);
    h.mouse(WM_LBUTTONDOWN, MK_LBUTTON, start);
    // The real pointer goes to the same place as the posted move, so the grid finds the pointer
    // there if it asks during the scrolling.
    SetCursorPos(screen.x, screen.y);
    h.mouse(WM_MOUSEMOVE, MK_LBUTTON, below);
    const LRESULT top = SendMessageA(h.grid, SPM_GETTOPROW, 0, 0);
    // No more mouse moves are sent from here on, so the grid has to keep scrolling by itself. More
    // than one further row is asked for, because a single step could still come from the move
    // above.
    EXPECT_TRUE(pumpUntil([&] { return SendMessageA(h.grid, SPM_GETTOPROW, 0, 0) > top + 1; }, 10000))
        << "the view scrolls while the button is held below the rows";
    EXPECT_EQ(1u, spreadprobe::currentRow(h.grid)) << "the current cell stays where the press was";
    EXPECT_GT(LOWORD(SendMessageA(h.grid, SPM_GETEXTENT, 0, 0)), 2) << "the selection follows";
    h.mouse(WM_LBUTTONUP, 0, below);
    const LRESULT extent = SendMessageA(h.grid, SPM_GETEXTENT, 0, 0);
    const LRESULT stopped = SendMessageA(h.grid, SPM_GETTOPROW, 0, 0);
    // The condition is never true, so this simply handles messages for about 400 ms, in which a
    // scroll that did not stop would show.
    pumpUntil([] { return false; }, 400);
    EXPECT_EQ(stopped, SendMessageA(h.grid, SPM_GETTOPROW, 0, 0)) << "scrolling ends with the release";
    EXPECT_EQ(extent, SendMessageA(h.grid, SPM_GETEXTENT, 0, 0));
}

}  // namespace

namespace {

TEST_F(SpreadGrid, ContextMenuAndActivation)
{
    Model m = sixRows();
    Host h(0x0004, &m);
    SendMessageA(h.grid, SPM_SETCURRENTCELL, 2, 1);
    // Shift+F10 asks for the context menu at the current cell's corner.
    {
        HeldKey shift(VK_SHIFT);
        h.key(VK_F10);
    }
    const RECT cell = spreadprobe::cellRect(h.grid, 2, 1);
    // Only the last notification is kept, so this also requires that nothing is sent after the
    // menu request.
    EXPECT_EQ((UINT)SPN_CONTEXTMENU, m.last.hdr.code);
    EXPECT_EQ(2u, m.last.row);
    EXPECT_EQ(1u, m.last.column);
    EXPECT_LE(std::abs(m.last.x - (cell.left + 3)), 1);
    EXPECT_LE(std::abs(m.last.y - (cell.top + 3)), 1);
    // A click into the grid of an inactive window activates it and is not passed on.
    HWND other = CreateWindowExA(0, "STATIC", "other", WS_POPUP | WS_VISIBLE, 600, 400, 80, 40, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    ASSERT_TRUE(other);
    // The other window belongs to the same thread, so SetActiveWindow is enough to take the
    // activation from the host.
    SetActiveWindow(other);
    pump();
    ASSERT_NE(h.window, GetActiveWindow());
    // Sent and not posted, because the answer is what counts. The low word names the hit area and
    // the high word the mouse message behind it.
    EXPECT_EQ(MA_ACTIVATEANDEAT,
              SendMessageA(h.grid, WM_MOUSEACTIVATE, (WPARAM)h.window, MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)));
    DestroyWindow(other);
    SetActiveWindow(h.window);
    pump();
    ASSERT_EQ(h.window, GetActiveWindow());
    // With the host active again, the same message must not swallow the click, or no click would
    // reach the cells.
    EXPECT_NE(MA_ACTIVATEANDEAT,
              SendMessageA(h.grid, WM_MOUSEACTIVATE, (WPARAM)h.window, MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)));
}

}  // namespace
