// Tests of the kernel's field views: every field type turned into text and
// back (with out-of-range and refused input), and the field grid, list view,
// check list and field dialog as a user drives them, with mouse and keys,
// on the kernel's spreadsheet grid.
#include <windows.h>
#include <gtest/gtest.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>
#include "talunk.h"
#include "dialogdriver.h"
#include "display_check.h"
#include "spreadprobe.h"
#include "windowcapture.h"

namespace {

#pragma pack(push, 1)
// Packed to one byte so that each member starts right after the one before. That puts guard
// directly behind name, where a text store that runs one byte too far is caught. The three bytes
// of odd match no integer or floating-point width and serve the cases that must be refused.
struct Sample {
    signed char s8;
    short s16;
    LONG s32;
    BYTE u8;
    DWORD u32;
    DWORD hex;
    BOOL flag;
    BYTE bits[2];
    float real;
    double dreal;
    LONGLONG s64;
    DWORDLONG u64;
    char name[8];
    BYTE guard[4];
    BYTE odd[3];
};
#pragma pack(pop)

// Takes offset and size from the member itself, with no callback and no user value. Bit fields are
// written out by hand in the tables, because their third value is a bit number and not a size.
#define FIELD(label, member, type) {label, (DWORD)offsetof(Sample, member), (DWORD)sizeof(Sample::member), type, nullptr, 0}

// Reads a field through the kernel and checks on the way that the returned length matches the
// text. The buffer is filled with 'x' first, so a missing terminating zero shows as trailing
// garbage or a wrong length and not as a lucky pass.
std::string text(const Sample& s, const _yqviewfield& f)
{
    char t[128];
    memset(t, 'x', sizeof t);
    const int n = YqViewGetFieldText(t, sizeof t, &s, &f);
    EXPECT_EQ((int)strlen(t), n) << f.label;
    return t;
}

// The kernel's number texts follow the user's regional settings, so the expected strings are built
// from the same settings here and in thousands() instead of being fixed to one country's signs.
std::string decimalPoint()
{
    char s[8] = ".";
    GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, s, sizeof s);
    return s;
}

std::string thousands()
{
    char s[8] = ",";
    GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, s, sizeof s);
    return s;
}

// ---- Field text --------------------------------------------------------------------------------

TEST(ViewFieldText, EachTypeShowsItsValue)
{
    // The values sit where a wrong conversion shows: 4000000000 and 18000000000000000000 are too
    // large for the signed types of their width and would turn negative, and a flag of 7 must
    // count as TRUE although it is not 1.
    Sample s{};
    s.s8 = -1;
    s.s16 = -1234;
    s.s32 = 1234567;
    s.u8 = 255;
    s.u32 = 4000000000u;
    s.hex = 0xBEEF;
    s.flag = 7;
    s.bits[1] = 0x04;  // bit 10
    s.real = 0.5f;
    s.dreal = -2.25;
    s.s64 = -9000000000LL;
    s.u64 = 18000000000000000000ULL;
    strcpy(s.name, "abc");
    const std::string k = thousands(), d = decimalPoint();
    const struct {
        _yqviewfield f;
        std::string shown;
    } cases[] = {
        {FIELD("s8", s8, YQVF_INT), "-1"},
        {FIELD("s16", s16, YQVF_INT), "-1" + k + "234"},
        {FIELD("s32", s32, YQVF_INT), "1" + k + "234" + k + "567"},
        {FIELD("u8", u8, YQVF_UINT), "255"},
        {FIELD("u32", u32, YQVF_UINT), "4" + k + "000" + k + "000" + k + "000"},
        {FIELD("hex", hex, YQVF_HEX), "BEEF"},
        {FIELD("flag", flag, YQVF_BOOL), "TRUE"},
        {FIELD("not flag", flag, YQVF_NOTBOOL), "FALSE"},
        {{"bit 10", (DWORD)offsetof(Sample, bits), 10, YQVF_BIT, nullptr, 0}, "TRUE"},
        {{"bit 9", (DWORD)offsetof(Sample, bits), 9, YQVF_BIT, nullptr, 0}, "FALSE"},
        {{"not bit 9", (DWORD)offsetof(Sample, bits), 9, YQVF_NOTBIT, nullptr, 0}, "TRUE"},
        {FIELD("real", real, YQVF_REAL), "0" + d + "50000000"},
        {FIELD("dreal", dreal, YQVF_REALD), "-2" + d + "25000000"},
        {FIELD("s64", s64, YQVF_INT64), "-9" + k + "000" + k + "000" + k + "000"},
        {FIELD("u64", u64, YQVF_UINT64), "18" + k + "000" + k + "000" + k + "000" + k + "000" + k + "000" + k + "000"},
        {FIELD("name", name, YQVF_TEXT), "abc"},
        {FIELD("odd int", odd, YQVF_INT), ""},
        {FIELD("odd real", odd, YQVF_REAL), ""},
        {FIELD("odd bool", odd, YQVF_BOOL), "FALSE"},
        {FIELD("read-only", s8, YQVF_INT | YQVF_READONLY), "-1"},
        {FIELD("unknown", s8, 77), ""},
    };
    // The table fixes the formats too: integers are grouped in thousands, hex has neither prefix
    // nor grouping, and reals have eight decimals. A width that the type cannot hold, or an
    // unknown type, gives an empty text, except for a boolean, which reads as FALSE.
    for (const auto& c : cases)
        EXPECT_EQ(c.shown, text(s, c.f)) << c.f.label;

    // A text without its zero shows at most its buffer; a short output buffer cuts.
    memcpy(s.name, "abcdefgh", 8);
    // All eight bytes of name are letters, and the next byte in the packed record belongs to
    // guard, so a reader that looked for a zero would run on into it.
    EXPECT_EQ("abcdefgh", text(s, FIELD("name", name, YQVF_TEXT)));
    // Four bytes hold three characters and the zero. The returned length is that of the cut text,
    // 3, and not the 8 characters the field contains.
    char small[4];
    const _yqviewfield name = FIELD("name", name, YQVF_TEXT);
    EXPECT_EQ(3, YqViewGetFieldText(small, sizeof small, &s, &name));
    EXPECT_STREQ("abc", small);
}

// The cases run in order on one record, so each starts from what the earlier ones left; moving a
// line can change its expected result. FALSE is returned both for refused input and for input that
// equals the stored value, and the text read back afterwards tells the two apart. Integers too
// large for the field keep their low bits: 300 - 256 gives 44, -129 + 256 gives 127, and 70000 -
// 65536 gives 4464.
TEST(ViewFieldText, TypedTextIsStoredInTheFieldsWidthOrRefused)
{
    const struct {
        _yqviewfield f;
        const char* typed;
        BOOL changed;
        std::string shown;  // afterwards
    } cases[] = {
        {FIELD("s8", s8, YQVF_INT), "300", TRUE, "44"},            // the low byte
        {FIELD("s8", s8, YQVF_INT), "-129", TRUE, "127"},
        {FIELD("s16", s16, YQVF_INT), "70000", TRUE, "4" + thousands() + "464"},
        {FIELD("u8", u8, YQVF_UINT), "256", FALSE, "0"},            // 0 again: unchanged
        {FIELD("u8", u8, YQVF_UINT), "7", TRUE, "7"},
        {FIELD("u8", u8, YQVF_UINT), "abc", FALSE, "7"},            // not a number: refused
        {FIELD("hex", hex, YQVF_HEX), "1f", TRUE, "1F"},
        {FIELD("flag", flag, YQVF_BOOL), " yes", TRUE, "TRUE"},
        {FIELD("flag", flag, YQVF_BOOL), "maybe", FALSE, "TRUE"},   // refused
        {FIELD("flag", flag, YQVF_BOOL), "True", FALSE, "TRUE"},    // already set
        {FIELD("flag", flag, YQVF_BOOL), "0", TRUE, "FALSE"},
        {FIELD("not flag", flag, YQVF_NOTBOOL), "N", TRUE, "FALSE"},  // stored 1
        {FIELD("flag", flag, YQVF_BOOL), "f", TRUE, "FALSE"},
        {{"bit 10", (DWORD)offsetof(Sample, bits), 10, YQVF_BIT, nullptr, 0}, "Y", TRUE, "TRUE"},
        {{"bit 10", (DWORD)offsetof(Sample, bits), 10, YQVF_BIT, nullptr, 0}, "y", FALSE, "TRUE"},
        {{"not bit 1", (DWORD)offsetof(Sample, bits), 1, YQVF_NOTBIT, nullptr, 0}, "F", TRUE, "FALSE"},
        {FIELD("real", real, YQVF_REAL), "0.5", TRUE, "0" + decimalPoint() + "50000000"},
        {FIELD("real", real, YQVF_REAL), "0.5", FALSE, "0" + decimalPoint() + "50000000"},
        {FIELD("real as double type", real, YQVF_REALD), "1.25", TRUE, "1" + decimalPoint() + "25000000"},
        {FIELD("dreal", dreal, YQVF_REALD), "x", FALSE, "0" + decimalPoint() + "00000000"},
        {FIELD("s64", s64, YQVF_INT64), "-5", TRUE, "-5"},
        {FIELD("u64", u64, YQVF_UINT64), "12", TRUE, "12"},
        {FIELD("name", name, YQVF_TEXT), "abcdefghij", TRUE, "abcdefg"},
        {FIELD("name", name, YQVF_TEXT), "abcdefg", FALSE, "abcdefg"},
        {FIELD("name", name, YQVF_TEXT), "", TRUE, ""},
        {FIELD("odd int", odd, YQVF_INT), "5", FALSE, ""},
        {FIELD("odd bool", odd, YQVF_BOOL), "1", FALSE, "FALSE"},
        {FIELD("odd real", odd, YQVF_REAL), "1", FALSE, ""},
        {FIELD("unknown", s8, 77), "1", FALSE, ""},
    };
    Sample s{};
    // A pattern that neither text nor a terminating zero would produce, so a store past the eight
    // bytes of name is seen after the loop.
    memset(s.guard, 0xA5, sizeof s.guard);
    for (const auto& c : cases) {
        // The store has to come before the read below, which checks the record's new content and
        // not the typed string. This is why "1f" is expected back as "1F" and "abcdefghij" as its
        // first seven letters.
        EXPECT_EQ(c.changed, YqViewSetFieldText(&s, &c.f, c.typed)) << c.f.label << " given " << c.typed;
        EXPECT_EQ(c.shown, text(s, c.f)) << c.f.label << " given " << c.typed;
    }
    // These checks look at the raw bytes, since a setter and a getter that share the same mistake
    // would still agree with each other. Bit 10 is 8 + 2, hence mask 0x04 in byte 1; bit 1 is mask
    // 0x02 in byte 0.
    EXPECT_EQ(0, s.flag);
    EXPECT_EQ(0x04, s.bits[1]) << "bit 10 is bit 2 of the second byte";
    EXPECT_EQ(0x02, s.bits[0]) << "F into an inverted bit sets it";
    for (BYTE b : s.guard)
        EXPECT_EQ(0xA5, b) << "nothing written past the text buffer";
    // A field above 64 KB is refused; nothing is touched without a record.
    const _yqviewfield huge{"huge", 0, 65537, YQVF_TEXT, nullptr, 0};
    // As large as the field claims to be and all zero, so a store that was not refused would stay
    // inside the buffer and show up in big[0].
    std::vector<char> big(65537, 0);
    EXPECT_FALSE(YqViewSetFieldText(big.data(), &huge, "a"));
    EXPECT_EQ(0, big[0]);
    EXPECT_FALSE(YqViewSetFieldText(nullptr, &huge, "a"));
    // Holds a text beforehand, so the check below proves that a read without a record empties the
    // buffer and does not merely leave it alone.
    char out[8] = "x";
    EXPECT_EQ(0, YqViewGetFieldText(out, sizeof out, nullptr, &huge));
    EXPECT_STREQ("", out);
}

TEST(ViewFieldText, RealsKeepToTheirWidth)
{
    // A double-typed field of 4 bytes is stored as a float: the bytes after it stay.
    struct {
        float f;
        DWORD after;
    } r{0.0f, 0xDEADBEEF};
    // The size of 4 decides over the type. As a double, 3.5 is 0x400C000000000000, so an
    // eight-byte store would put 0x400C0000 into after and zero into f.
    const _yqviewfield f{"f", 0, 4, YQVF_REALD, nullptr, 0};
    EXPECT_TRUE(YqViewSetFieldText(&r, &f, "3.5"));
    EXPECT_EQ(3.5f, r.f);
    EXPECT_EQ(0xDEADBEEFu, r.after);
}

// A field whose text is made by a callback. The same function serves both directions: with
// YQVF_CODE_GET it writes the text, with another code it parses the text into the value and
// returns 1 if the value changed, 0 if not.
struct Custom {
    int value;
    static LRESULT YQAPI proc(LONG_PTR user, LPSTR text, int length, void* value, LPARAM, UINT code)
    {
        int* v = static_cast<int*>(value);
        if (code == YQVF_CODE_GET) {
            snprintf(text, (size_t)length, "<%d:%d>", (int)user, *v);
            return 0;
        }
        const int n = atoi(text);
        if (n == *v)
            return 0;
        *v = n;
        return 1;
    }
};

TEST(ViewFieldText, CustomFieldsAskTheirCallback)
{
    Custom c{4};
    const _yqviewfield f{"custom", 0, 4, YQVF_CUSTOM, Custom::proc, 9};
    char t[32];
    // The callback returned 0 for the read, so the length of 5 comes from the text "<9:4>" it
    // wrote. The 9 is the user value from the field's last member, the 4 the record's own value.
    EXPECT_EQ(5, YqViewGetFieldText(t, sizeof t, &c, &f));
    EXPECT_STREQ("<9:4>", t);
    EXPECT_TRUE(YqViewSetFieldText(&c, &f, "12"));
    EXPECT_EQ(12, c.value);
    EXPECT_FALSE(YqViewSetFieldText(&c, &f, "12"));
}

// ---- The grids in a window ------------------------------------------------------------------

// A top-level window that hosts a grid and answers its notifications.
class Parent {
public:
    // Each test that needs a window makes its own Parent. The class name is shared, so a later
    // RegisterClassA fails because the class exists already; the result is ignored and the first
    // registration is used.
    Parent(int width, int height, const char* title)
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.lpszClassName = "TalunViewFieldTestParent";
        RegisterClassA(&wc);
        window = CreateWindowExA(0, wc.lpszClassName, title, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 40, 40, width,
                                 height, nullptr, nullptr, wc.hInstance, nullptr);
        // Set after the window exists, so the messages sent during creation find no object in proc
        // and go to DefWindowProcA.
        SetWindowLongPtrA(window, GWLP_USERDATA, (LONG_PTR)this);
        ShowWindow(window, SW_SHOW);
        SetForegroundWindow(window);
        pump();
    }
    ~Parent()
    {
        // Cleared before the window goes, so a notification sent by a child grid while it is being
        // destroyed no longer reaches this object.
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        DestroyWindow(window);
    }
    // Handles what is in the calling thread's queue and returns once it is empty, without waiting.
    // TranslateMessage is needed here: it turns a posted key press into the WM_CHAR that follows
    // it, which the test of typing a digit into a grid relies on.
    static void pump()
    {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }
    RECT area(int x, int y, int w, int h) const { return RECT{x, y, x + w, y + h}; }

    HWND window = nullptr;
    std::vector<UINT> notes;
    // Lets a test play the owner of the grid. Without it each notification is answered with 0, but
    // its code is still recorded in notes.
    std::function<LRESULT(const tSPREADNOTIFY*)> onNotify;

private:
    static LRESULT CALLBACK proc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
    {
        // Null while the window is being created and after the destructor has cleared it.
        Parent* p = (Parent*)GetWindowLongPtrA(w, GWLP_USERDATA);
        if (p && msg == WM_NOTIFY) {
            const auto* n = reinterpret_cast<const tSPREADNOTIFY*>(lp);
            p->notes.push_back(n->hdr.code);
            return p->onNotify ? p->onNotify(n) : 0;
        }
        return DefWindowProcA(w, msg, wp, lp);
    }
};

// Posted input at a point of the grid, handled at once.
void clickAt(HWND w, int x, int y, bool twice = false)
{
    // The input goes through the message queue and does not move the real mouse. Windows makes a
    // double click out of two presses just for real input, so the second press is posted as
    // WM_LBUTTONDBLCLK itself, after a complete first click.
    PostMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    PostMessageA(w, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    if (twice) {
        PostMessageA(w, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(x, y));
        PostMessageA(w, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    }
    Parent::pump();
}

// Asks the grid for the cell's position each time, so the tests don't depend on fonts, column
// widths or the height of the header.
void clickCell(HWND grid, DWORD row, DWORD column, bool twice = false)
{
    const POINT c = spreadprobe::cellCentre(grid, row, column);
    clickAt(grid, c.x, c.y, twice);
}

void key(HWND w, WPARAM vk)
{
    PostMessageA(w, WM_KEYDOWN, vk, 1);
    // A key release carries the bits for "was down" and "is going up" (0xC0000000) beside the
    // repeat count of 1.
    PostMessageA(w, WM_KEYUP, vk, 0xC0000001);
    Parent::pump();
}

// Sends characters directly, without key presses. The cast to unsigned char in the loop keeps a
// character above 127 from being sign-extended into a huge WPARAM.
void type(HWND w, const char* s)
{
    for (; *s; ++s)
        PostMessageA(w, WM_CHAR, (WPARAM)(unsigned char)*s, 1);
    Parent::pump();
}

// Edits a cell as a user does: a click, the key that opens the editor, a
// new text and Enter; false when no editor opened.
bool editCell(HWND grid, DWORD row, DWORD column, const char* text, WPARAM opener = VK_F2)
{
    // The click makes the cell current, and the opening key then acts on the current cell, so the
    // order matters.
    clickCell(grid, row, column);
    key(grid, opener);
    HWND editor = spreadprobe::editor(grid);
    if (!editor)
        return false;
    // Empties the editor first, so the typed text replaces the cell's old text and is not added to
    // it.
    SetWindowTextA(editor, "");
    type(editor, text);
    key(editor, VK_RETURN);
    return true;
}

// What a cell shows, asked of the grid as a user would read it.
std::string shown(HWND grid, DWORD row, DWORD column, WORD* flags = nullptr, COLORREF* colour = nullptr)
{
    const spreadprobe::Cell c = spreadprobe::cell(grid, row, column);
    if (!c.answered)
        return "<none>";
    if (flags)
        *flags = c.flags;
    if (colour)
        *colour = c.colour;
    return c.text;
}

// The dialog code the grid answers for a key in a dialog.
LRESULT dialogCode(HWND grid, WPARAM vk)
{
    // A dialog asks WM_GETDLGCODE with the pending message in LPARAM, so the grid can decide for
    // each key whether it wants it. The same question is put here without a dialog.
    MSG m{grid, WM_KEYDOWN, vk, 1, 0, {0, 0}};
    return SendMessageA(grid, WM_GETDLGCODE, vk, (LPARAM)&m);
}

tSPREADLAYOUT layoutOf(HWND grid)
{
    tSPREADLAYOUT l{};
    SendMessageA(grid, SPM_GETLAYOUT, 0, (LPARAM)&l);
    return l;
}

// The row height as a click finds it: the distance between rows 0 and 1.
int rowHeight(HWND grid)
{
    // Needs a grid with at least two rows.
    const RECT a = spreadprobe::cellRect(grid, 0, 0), b = spreadprobe::cellRect(grid, 1, 0);
    return b.top - a.top;
}

struct Settings {
    LONG gain;
    BOOL loop;
    char name[16];
    DWORD id;
    BOOL mute;
    BOOL solo;
};

// The order of this table is the order of the rows, and the tests address them by number: 0 is the
// gain, 2 the name and 3 the read-only id. The members mute and solo are not in it; the check list
// has a table of its own.
const _yqviewfield kSettingsFields[] = {
    {"Gain", offsetof(Settings, gain), 4, YQVF_INT, nullptr, 0},
    {"Loop", offsetof(Settings, loop), 4, YQVF_BOOL, nullptr, 0},
    {"Name", offsetof(Settings, name), 16, YQVF_TEXT, nullptr, 0},
    {"Id", offsetof(Settings, id), 4, YQVF_HEX | YQVF_READONLY, nullptr, 0},
};

class ViewGrids : public ::testing::Test {
protected:
    void SetUp() override
    {
        NEED_DISPLAY();
        WNDCLASSA grid{};
        // A fatal failure in SetUp keeps the test body from running, so no test goes on to create
        // a grid whose window class does not exist.
        ASSERT_TRUE(GetClassInfoA(GetModuleHandleA(nullptr), YQKRN_SPREAD_CLASS, &grid)) << "the kernel registers its grid";
    }
};

TEST_F(ViewGrids, FieldGridIsSetUpAndEditedInPlace)
{
    Settings s{-6, TRUE, "Bus A", 0x2A, FALSE, FALSE};
    const Settings defaults{0, FALSE, "", 0x2A, FALSE, FALSE};
    Parent p(460, 200, "Field grid");
    RECT r = p.area(8, 8, 430, 140);
    HWND grid = YqViewField_CreateSpread(p.window, &r, 300, &s, &defaults, kSettingsFields, 4);
    ASSERT_TRUE(grid);
    // What the set-up installed.
    const tSPREADCOLUMNSET set = spreadprobe::columns(grid);
    // An assertion and not an expectation, because the loop below reads three columns and must not
    // run past a shorter set.
    ASSERT_EQ(3u, set.count);
    const struct {
        SHORT size;
        WORD flags, title;
        DWORD value;
    } columns[] = {{240, 0x0001, 0, 0}, {-500, 0x4001, 11, 1}, {-500, 0x0001, 17, 2}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(columns[i].size, set.columns[i].sizeSpec) << i;
        EXPECT_EQ(columns[i].flags, set.columns[i].flags) << i;
        EXPECT_EQ(columns[i].value, set.columns[i].value) << i;
    }
    EXPECT_EQ("Field Name", spreadprobe::title(grid, 0));
    EXPECT_EQ("Value", spreadprobe::title(grid, 1));
    EXPECT_EQ("Default", spreadprobe::title(grid, 2));
    // Dialog code 4 (all keys), Escape and Enter left to the dialog.
    EXPECT_EQ(DLGC_WANTALLKEYS, dialogCode(grid, VK_DOWN));
    EXPECT_EQ(0, dialogCode(grid, VK_ESCAPE));
    EXPECT_EQ(0, dialogCode(grid, VK_RETURN));
    const tSPREADLAYOUT layout = layoutOf(grid);
    EXPECT_EQ(0xFF00, layout.rowBound);
    EXPECT_EQ(0, layout.rowHeaderWidth) << "no row header";
    EXPECT_GT(layout.columnHeaderHeight, 0);
    EXPECT_EQ((LRESULT)YqGetUIFont(100), SendMessageA(grid, WM_GETFONT, 0, 0));
    EXPECT_EQ(4, SendMessageA(grid, SPM_GETROWCOUNT, 0, 0));
    // The two proportional columns share what the names leave.
    EXPECT_LE(std::abs(set.columns[1].width - set.columns[2].width), 1);
    // The extra row below the fields can be current (layout option 2).
    EXPECT_EQ(MAKELONG(4, 1), SendMessageA(grid, SPM_SETCURRENTCELL, 4, 1));
    // The checks above left the extra row current; this goes back to the first cell.
    SendMessageA(grid, SPM_SETCURRENTCELL, 0, 0);
    EXPECT_NE(GetWindowLongA(grid, GWL_EXSTYLE) & WS_EX_CLIENTEDGE, 0);
    EXPECT_EQ(0xF014, GetWindowLongA(grid, GWL_STYLE) & 0xFFFF);

    // Names, values, defaults; read-only values and every default grey.
    WORD flags = 0;
    COLORREF colour = 0;
    EXPECT_EQ("Gain", shown(grid, 0, 0));
    EXPECT_EQ("-6", shown(grid, 0, 1, &flags));
    EXPECT_EQ(0, flags & SPCELL_COLOR);
    EXPECT_EQ("0", shown(grid, 0, 2, &flags, &colour));
    EXPECT_TRUE((flags & SPCELL_COLOR) && colour == GetSysColor(COLOR_GRAYTEXT));
    EXPECT_EQ("2A", shown(grid, 3, 1, &flags, &colour));
    EXPECT_TRUE((flags & SPCELL_COLOR) && colour == GetSysColor(COLOR_GRAYTEXT));
    EXPECT_EQ(guitest::shoot(p.window, "viewfield_grid", {grid}), "");

    // The user edits the gain: click, F2, type, Enter.
    clickCell(grid, 0, 1);
    EXPECT_EQ(0u, spreadprobe::currentRow(grid));
    EXPECT_EQ(1u, spreadprobe::currentColumn(grid));
    key(grid, VK_F2);
    // Looked up anew after each opening key. The editor is gone once Enter or Escape ends the
    // edit, so a handle kept from an earlier edit must not be used again.
    HWND editor = spreadprobe::editor(grid);
    ASSERT_TRUE(editor) << "an editable value opens the editor";
    EXPECT_EQ("-6", guitest::windowText(editor));
    // Edits with keys as a user would: End puts the caret behind "-6" and the backspaces delete
    // leftwards. Four are more than the two characters need; the others find an empty editor and
    // do nothing.
    key(editor, VK_END);
    for (int i = 0; i < 4; ++i)
        PostMessageA(editor, WM_CHAR, VK_BACK, 1);
    type(editor, "12");
    EXPECT_EQ(guitest::shoot(p.window, "viewfield_grid_editing", {grid}), "");
    key(editor, VK_RETURN);
    EXPECT_FALSE(spreadprobe::editor(grid));
    EXPECT_EQ(12, s.gain);
    // back() on an empty vector is undefined, hence the test for empty(), which turns a missing
    // notification into an ordinary failure.
    EXPECT_EQ(SPN_CELLEDITED, p.notes.empty() ? 0u : p.notes.back()) << "the change is notified";
    // A name longer than its buffer keeps to it.
    ASSERT_TRUE(editCell(grid, 2, 1, "A very long bus name", VK_RETURN));
    // The member has 16 bytes, which is 15 characters and the zero, and "A very long bus" is
    // exactly 15 characters long.
    EXPECT_STREQ("A very long bus", s.name);
    // The read-only id and the names never open the editor.
    for (DWORD column : {0u, 2u}) {
        // Column 0 holds the names and column 2 the defaults. Row 0 is used because its value in
        // column 1 did open the editor, so a refusal here comes from the column and not from the
        // field.
        clickCell(grid, 0, column);
        key(grid, VK_F2);
        EXPECT_FALSE(spreadprobe::editor(grid)) << "column " << column;
    }
    clickCell(grid, 3, 1);
    key(grid, VK_F2);
    EXPECT_FALSE(spreadprobe::editor(grid)) << "read-only";
    // A typed digit opens the editor on the value and replaces it.
    clickCell(grid, 0, 1);
    key(grid, '7');  // its character follows as WM_CHAR
    editor = spreadprobe::editor(grid);
    ASSERT_TRUE(editor) << "a character key opens the editor";
    // The cell held 12, so the single character shows that the typed digit took the old text's
    // place and was not put before or after it.
    EXPECT_EQ("7", guitest::windowText(editor));
    key(editor, VK_ESCAPE);
    EXPECT_FALSE(spreadprobe::editor(grid));
    EXPECT_EQ(12, s.gain) << "Escape stores nothing";
    EXPECT_EQ(0x2Au, s.id);
    // The next grid is created in the same rectangle of the same parent, so this one has to go
    // first.
    DestroyWindow(grid);

    // Without defaults: two columns.
    HWND two = YqViewField_CreateSpread(p.window, &r, 301, &s, nullptr, kSettingsFields, 4);
    ASSERT_TRUE(two);
    const tSPREADCOLUMNSET two2 = spreadprobe::columns(two);
    // Passing null for the defaults drops the third column. A query for column 2 is still
    // answered, with an empty text, as the check below shows.
    ASSERT_EQ(2u, two2.count);
    EXPECT_EQ(96, two2.columns[1].sizeSpec);
    EXPECT_EQ(0x4001, two2.columns[1].flags);
    EXPECT_EQ("", shown(two, 0, 2));
    DestroyWindow(two);
}

struct Track {
    char name[12];
    LONG volume;
    BOOL armed;
};

// The columns of the list view refer to these entries by index: 0 is the name, 1 the volume, 2 the
// armed state. Reordering them changes what each column shows.
const _yqviewfield kTrackFields[] = {
    {"Name", offsetof(Track, name), 12, YQVF_TEXT, nullptr, 0},
    {"Volume", offsetof(Track, volume), 4, YQVF_INT, nullptr, 0},
    {"Armed", offsetof(Track, armed), 4, YQVF_BOOL | YQVF_READONLY, nullptr, 0},
};

TEST_F(ViewGrids, ListViewShowsAndEditsTheFieldOfEachColumn)
{
    // The first three records go into the list at once; the fourth is kept back to show how the
    // grid follows a list that grows.
    Track tracks[4] = {{"Drums", -3, FALSE}, {"Bass", 0, TRUE}, {"Voice", 2, FALSE}, {"Keys", 1, TRUE}};
    HYQLIST list = nullptr;
    ASSERT_EQ(S_OK, YqList_CreateExZ(&list, sizeof(void*), 4, 4, 0, nullptr, nullptr, nullptr));
    for (int i = 0; i < 3; ++i) {
        // The list's elements are pointers, so the address of the pointer is passed, with a count
        // of one. Because the list refers to the records, edits made through the grid can be
        // checked directly in tracks.
        void* item = &tracks[i];
        ASSERT_EQ(S_OK, YqList_InsertList(list, i, &item, 1));
    }
    // Columns in another order than the fields: volume, armed, name.
    tSPREADCOLUMN columns[3] = {{120, 0, 0x4001, 0, 1, 0}, {80, 0, 0x4001, 7, 2, 0}, {-1000, 0, 0x4001, 13, 0, 0}};
    // One block of zero-separated titles. The fourth value of each column is the title's offset in
    // it: "Volume" and its zero take 7 bytes, so "Armed" starts at 7, and 6 bytes later "Name"
    // starts at 13.
    const char titles[] = "Volume\0Armed\0Name\0";
    Parent p(420, 180, "List view");
    RECT r = p.area(8, 8, 390, 120);
    HWND grid = YqListView_Create(p.window, &r, 302, list, kTrackFields, columns, titles, 3);
    ASSERT_TRUE(grid);
    EXPECT_EQ(0x81A1, GetWindowLongA(grid, GWL_STYLE) & 0xFFFF);
    ASSERT_EQ(3, SendMessageA(grid, SPM_GETROWCOUNT, 0, 0));
    // Fitted to whole rows below the header; no extra row (layout option 1).
    RECT client;
    GetClientRect(grid, &client);
    const tSPREADLAYOUT layout = layoutOf(grid);
    const int rh = rowHeight(grid);
    // The next line divides by the row height, so a height of 0 has to stop the test here.
    ASSERT_GT(rh, 0);
    // What is left of the client area below the header and a line of one pixel must be a whole
    // number of rows, so the last row is not cut.
    EXPECT_EQ(0, (client.bottom - layout.columnHeaderHeight - 1) % rh);
    EXPECT_EQ(0, layout.rowHeaderWidth) << "no row numbers";
    // Row 2 is the last of three records. The answer holds the row in its low word and the column
    // in its high word.
    EXPECT_EQ(MAKELONG(2, 0), SendMessageA(grid, SPM_SETCURRENTCELL, 2, 0));
    EXPECT_EQ("-3", shown(grid, 0, 0));
    EXPECT_EQ("TRUE", shown(grid, 1, 1));
    EXPECT_EQ("Voice", shown(grid, 2, 2));
    EXPECT_EQ("", shown(grid, 5, 0)) << "no row 5";
    EXPECT_EQ(guitest::shoot(p.window, "viewfield_listview", {grid}), "");

    // A list view has no in-place editor: F2 opens nothing, a click selects.
    clickCell(grid, 1, 0);
    EXPECT_EQ(1u, spreadprobe::currentRow(grid));
    key(grid, VK_F2);
    EXPECT_FALSE(spreadprobe::editor(grid));
    // Its owner stores through the grid: the first column is the volume
    // (the column's field), not the name; the read-only column refuses.
    auto setCell = [&](DWORD row, DWORD column, const char* text) {
        // Stores a text in a cell as the grid's owner would, without an editor. The message's
        // result is not looked at; the tests check the records afterwards. The text member is an
        // LPSTR, hence the cast.
        tSPREADCELLQUERY q{};
        q.row = row;
        q.column = column;
        q.text = const_cast<LPSTR>(text);
        SendMessageA(grid, SPM_SETCELL, 0, (LPARAM)&q);
    };
    // Column 0 has the field index 1, so row 1 stores into tracks[1].volume. Taking the column
    // number itself as the index would have written to the name, which the next checks rule out.
    setCell(1, 0, "-9");
    EXPECT_EQ(-9, tracks[1].volume);
    EXPECT_STREQ("Bass", tracks[1].name);
    setCell(2, 2, "Lead");
    EXPECT_STREQ("Lead", tracks[2].name);
    EXPECT_EQ(2, tracks[2].volume);
    tSPREADCELLQUERY armed{};
    armed.row = 0;
    armed.column = 1;
    // The read-only flag of the field acts twice: the grid says that the cell cannot be edited,
    // and a direct store that does not ask first leaves the record unchanged too.
    EXPECT_EQ(0, SendMessageA(grid, SPM_CANEDITCELL, 0, (LPARAM)&armed));
    setCell(0, 1, "TRUE");
    EXPECT_FALSE(tracks[0].armed);
    EXPECT_EQ("Lead", shown(grid, 2, 2));

    // A fourth record and the rows follow the list.
    void* item = &tracks[3];
    ASSERT_EQ(S_OK, YqList_InsertList(list, 3, &item, 1));
    // Adding to the list does not tell the grid; this message makes it take over the new number of
    // rows.
    SendMessageA(grid, SPM_ROWSCHANGED, 0, 0);
    EXPECT_EQ(4, SendMessageA(grid, SPM_GETROWCOUNT, 0, 0));
    EXPECT_EQ("Keys", shown(grid, 3, 2));
    DestroyWindow(grid);

    // A null list gives an empty view.
    HWND empty = YqListView_Create(p.window, &r, 303, nullptr, kTrackFields, columns, titles, 3);
    ASSERT_TRUE(empty);
    EXPECT_EQ(0, SendMessageA(empty, SPM_GETROWCOUNT, 0, 0));
    DestroyWindow(empty);
    // The caller owns the list. It is destroyed last, after the grid that showed its records.
    YqList_Destroy(list);
}

TEST_F(ViewGrids, CheckListTogglesItsBoxesWithMouseAndKeys)
{
    // Loop and solo start set and mute starts clear, so the boxes cover checked, unchecked and
    // read-only, and each toggle below has a known start.
    Settings s{0, TRUE, "", 0, FALSE, TRUE};
    const _yqviewfield boxes[] = {
        {"Loop", offsetof(Settings, loop), 4, YQVF_BOOL, nullptr, 0},
        {"Mute", offsetof(Settings, mute), 4, YQVF_BOOL, nullptr, 0},
        {"Solo (fixed)", offsetof(Settings, solo), 4, YQVF_BOOL | YQVF_READONLY, nullptr, 0},
    };
    Parent p(260, 150, "Check list");
    RECT r = p.area(8, 8, 220, 90);
    HWND grid = YqCheckList_Create(p.window, &r, 304, &s, boxes, 3);
    ASSERT_TRUE(grid);
    // The owner of a check list toggles the box it is told of.
    p.onNotify = [&](const tSPREADNOTIFY* n) -> LRESULT {
        // Other notifications, such as those for a changed selection, get 0 as if there were no
        // handler.
        if (n->hdr.code != SPN_BUTTONCLICK)
            return 0;
        char value[8] = {};
        tSPREADCELLQUERY q{};
        q.row = n->row;
        q.column = n->column;
        SendMessageA(grid, SPM_GETCELL, 0, (LPARAM)&q);
        WORD flags = 0;
        // The state comes from the flags the grid reports for the cell, not from the record, so
        // the toggle works for whichever box the notification names.
        shown(grid, n->row, n->column, &flags);
        lstrcpyA(value, (flags & SPCELL_CHECKED) ? "FALSE" : "TRUE");
        q.text = value;
        SendMessageA(grid, SPM_SETCELL, 0, (LPARAM)&q);
        return 1;
    };
    const tSPREADCOLUMNSET set = spreadprobe::columns(grid);
    ASSERT_EQ(1u, set.count);
    EXPECT_EQ(0x5001, set.columns[0].flags);
    EXPECT_EQ(DLGC_WANTARROWS, dialogCode(grid, VK_DOWN));
    EXPECT_EQ(0, layoutOf(grid).columnHeaderHeight) << "no column header (layout option 8)";
    EXPECT_EQ(0x80A1, GetWindowLongA(grid, GWL_STYLE) & 0xFFFF);
    WORD flags = 0;
    EXPECT_EQ("Loop", shown(grid, 0, 0, &flags));
    // Compared as a whole and not by single bits, so an additional flag on the cell would fail the
    // test. The same holds for the unchecked box below.
    EXPECT_EQ(SPCELL_BUTTON | SPCELL_CHECKED, flags);
    EXPECT_EQ("Mute", shown(grid, 1, 0, &flags));
    EXPECT_EQ(SPCELL_BUTTON, flags);
    EXPECT_EQ(guitest::shoot(p.window, "viewfield_checklist", {grid}), "");

    clickCell(grid, 1, 0);  // a click on the box
    EXPECT_TRUE(s.mute);
    // Acts on row 1, which the click above made current. Mute went from FALSE to TRUE with the
    // click and goes back with the key.
    key(grid, VK_SPACE);  // Space on the current box
    EXPECT_FALSE(s.mute);
    // Moves the current cell from row 1 to row 0, so Enter reaches the loop box, which started
    // TRUE.
    key(grid, VK_UP);
    key(grid, VK_RETURN);  // Enter on the first
    EXPECT_FALSE(s.loop);
    EXPECT_FALSE(spreadprobe::editor(grid)) << "Enter clicks the box, it opens no editor";
    clickCell(grid, 2, 0);  // the fixed box stays
    key(grid, VK_SPACE);
    EXPECT_TRUE(s.solo);
    shown(grid, 2, 0, &flags);
    EXPECT_TRUE(flags & SPCELL_INACTIVE);
    EXPECT_EQ(guitest::shoot(p.window, "viewfield_checklist_toggled", {grid}), "");
    DestroyWindow(grid);
}

// ---- The field dialog ----------------------------------------------------------------------

struct DialogLog {
    std::vector<UINT> codes;
    LRESULT answer = 0;
    static LRESULT YQAPI callback(const NMHDR* n, void* record, const _yqviewfield* fields, int count, LONG_PTR data)
    {
        auto* log = reinterpret_cast<DialogLog*>(data);
        if (record && fields && count == 4)
            log->codes.push_back(n->code);
        // For a double click the answer decides what follows: 0 lets the dialog open the editor,
        // as in the first part of the test below, and 1 keeps it closed, as in the second.
        return n->code == SPN_DBLCLK ? log->answer : 0;
    }
};

TEST_F(ViewGrids, FieldDialogEditsARecordAndClosesWithOkOrCancel)
{
    Settings s{-6, TRUE, "Bus A", 0x2A, FALSE, FALSE};
    DialogLog log;
    using dialogtest::Driver;
    // This lambda drives the dialog while YqViewField_DialogBoxEx blocks the test in its modal
    // loop. The helpers clickCell and key would not do here: they empty the queue of the calling
    // thread, and the grid's messages belong to the dialog's thread. So the input is posted, and
    // waitFor is used to see its effect.
    Driver d([&](Driver& dr, DWORD thread) {
        HWND dlg = dialogtest::waitForDialog(thread, nullptr);
        if (!dr.expect(dlg != nullptr, "dialog shown"))
            return;
        HWND grid = GetDlgItem(dlg, YQVF_ID_GRID);
        dr.expect(grid && guitest::className(grid) == YQKRN_SPREAD_CLASS, "the grid took the placeholder's place");
        dr.expectEq(dialogtest::itemText(dlg, YQVF_ID_TITLE), "Bus settings", "title");
        dr.expect(spreadprobe::currentRow(grid) == 0 && spreadprobe::currentColumn(grid) == 1,
                  "the first value is current");
        dr.expectEq(guitest::shoot(dlg, "viewfield_dialog", {YQVF_ID_TITLE, YQVF_ID_GRID, IDOK, IDCANCEL}), "",
                    "the field dialog");
        // A double click on the volume opens the editor; OK stores what is typed.
        const POINT c = spreadprobe::cellCentre(grid, 0, 1);
        const int x = c.x, y = c.y;
        PostMessageA(grid, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        PostMessageA(grid, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
        PostMessageA(grid, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(x, y));
        PostMessageA(grid, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
        // Posting returns before the grid has handled anything, so the editor is polled for and
        // not looked up at once.
        dr.expect(dialogtest::waitFor([&] { return spreadprobe::editor(grid) != nullptr; }),
                  "the double click opened the editor");
        HWND editor = spreadprobe::editor(grid);
        if (!editor)
            return;
        PostMessageA(editor, WM_KEYDOWN, VK_END, 1);
        for (int i = 0; i < 4; ++i)
            PostMessageA(editor, WM_CHAR, VK_BACK, 1);
        for (const char* t = "25"; *t; ++t)
            PostMessageA(editor, WM_CHAR, (WPARAM)*t, 1);
        // Waits until the posted characters have arrived, so OK is not pressed on a half-typed
        // number.
        dialogtest::waitFor([&] { return guitest::windowText(editor) == "25"; });
        dialogtest::pressButton(dlg, IDOK);
    });
    EXPECT_EQ(IDOK, YqViewField_DialogBoxEx(nullptr, kSettingsFields, 4, &s, nullptr, "Bus settings",
                                            DialogLog::callback, (LONG_PTR)&log));
    EXPECT_EQ("", d.failures());
    EXPECT_EQ(25, s.gain) << "OK stored the edit in progress";
    EXPECT_NE(std::find(log.codes.begin(), log.codes.end(), (UINT)SPN_DBLCLK), log.codes.end());

    // The owner answers the double click itself: no editor; Cancel.
    log.answer = 1;
    Driver cancel([&](Driver& dr, DWORD thread) {
        HWND dlg = dialogtest::waitForDialog(thread, nullptr);
        if (!dr.expect(dlg != nullptr, "dialog shown"))
            return;
        HWND grid = GetDlgItem(dlg, YQVF_ID_GRID);
        const POINT c = spreadprobe::cellCentre(grid, 2, 1);
        PostMessageA(grid, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(c.x, c.y));
        PostMessageA(grid, WM_LBUTTONUP, 0, MAKELPARAM(c.x, c.y));
        // A click on the first name afterwards shows when the double click was handled.
        const POINT n = spreadprobe::cellCentre(grid, 1, 0);
        PostMessageA(grid, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(n.x, n.y));
        PostMessageA(grid, WM_LBUTTONUP, 0, MAKELPARAM(n.x, n.y));
        // The dialog opens with row 0, column 1 current. Reaching row 1, column 0 therefore proves
        // that the later click was handled, and so the double click posted before it as well.
        // Without this wait, finding no editor could just mean that nothing had happened yet.
        dr.expect(dialogtest::waitFor([&] {
            return spreadprobe::currentRow(grid) == 1 && spreadprobe::currentColumn(grid) == 0;
        }), "the clicks were handled");
        dr.expect(spreadprobe::editor(grid) == nullptr, "the owner's answer kept the editor closed");
        PostMessageA(dlg, WM_CLOSE, 0, 0);  // closing acts as Cancel
    });
    EXPECT_EQ(IDCANCEL, YqViewField_DialogBoxEx(nullptr, kSettingsFields, 4, &s, nullptr, nullptr,
                                                DialogLog::callback, (LONG_PTR)&log));
    EXPECT_EQ("", cancel.failures());
}

TEST_F(ViewGrids, ModelessFieldDialogKeepsNoPointerToTheTitle)
{
    Settings s{1, FALSE, "x", 0, FALSE, FALSE};
    std::string title = "Modeless";
    HWND dlg = YqViewField_ShowDialog(nullptr, kSettingsFields, 4, &s, nullptr, title.c_str(), nullptr, 0);
    ASSERT_TRUE(dlg);
    // A string of the same length is written over the old one, so the characters behind the
    // pointer passed above now read "########". A dialog that had kept the pointer could show
    // that; the title has to be a copy.
    title.assign(title.size(), '#');  // the caller's text changes
    EXPECT_EQ("Modeless", dialogtest::itemText(dlg, YQVF_ID_TITLE));
    EXPECT_TRUE(IsWindowVisible(dlg));
    EXPECT_EQ(guitest::shoot(dlg, "viewfield_modeless", {YQVF_ID_TITLE, YQVF_ID_GRID, IDOK, IDCANCEL}), "");
    HWND grid = GetDlgItem(dlg, YQVF_ID_GRID);
    ASSERT_TRUE(grid);
    // A modeless dialog lives on the test's own thread, so the helpers that empty the queue work
    // here, unlike in the modal test. The first click selects the gain, and the double click opens
    // its editor.
    clickCell(grid, 0, 1, true);
    HWND editor = spreadprobe::editor(grid);
    ASSERT_TRUE(editor);
    SetWindowTextA(editor, "");
    type(editor, "7");
    // Sent and not posted, so the dialog has handled OK by the time the next line runs. The editor
    // is still open at this point, and its 7 must be stored without an Enter.
    SendMessageA(dlg, WM_COMMAND, IDOK, 0);
    EXPECT_FALSE(IsWindow(dlg)) << "OK destroys a modeless dialog";
    EXPECT_EQ(7, s.gain);
    // Cancel on a second one changes nothing.
    dlg = YqViewField_ShowDialog(nullptr, kSettingsFields, 4, &s, nullptr, nullptr, nullptr, 0);
    ASSERT_TRUE(dlg);
    SendMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
    EXPECT_FALSE(IsWindow(dlg));
    // The 7 is the value the first dialog stored, so Cancel has left it as it was.
    EXPECT_EQ(7, s.gain);
    // Without a field table no dialog is created, and the call returns null although a count of 4
    // was given.
    EXPECT_FALSE(YqViewField_ShowDialog(nullptr, nullptr, 4, &s, nullptr, nullptr, nullptr, 0));
}

}  // namespace
