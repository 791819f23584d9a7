// The Edit Details grid's edits as a user makes them: a value typed into a
// cell of the events changes the project under one undoable action named
// after what it did; a click on a check cell toggles it, even on a locked
// event whose other cells refuse; text pasted into a column fills the
// cells below as one "Paste Cell"; marker rows cut, copied and pasted
// through the program's private clipboard format come back as they were,
// and a damaged block changes nothing.  Times typed are the texts other
// cells show, so that the test does not depend on the time format.
#include <gtest/gtest.h>
#include <ctype.h>
#include <string.h>
#include <algorithm>
#include <string>
#include <vector>
#include "appfixture.h"
#include "editdetailsclip.h"
#include "editdetailsstartup.h"
#include "editdetailswindow.h"
#include "markerframe.h"
#include "talun/selectpopup.h"
#include "playdoubles.h"
#include "talun/docpane.h"
#include "talun/editdetails.h"
#include "spreadprobe.h"
#include "talun/skin.h"
#include "talun/timelineedit.h"
#include "talun/undo.h"
#include <commctrl.h>
#include "talunk.h"
#include "talunk/spreadgrid.h"
#include "windowcapture.h"
#include "yqfileio/markers.h"

#include "editdetailsreach.h"
namespace {

constexpr NANOTIME kSecond = YQ_NT_SECOND;
// YqMetric_Open and YqMetric_DeleteKey are both given this value, so TearDown deletes the same
// settings key that SetUp opened and no saved view leaks into the next test.
constexpr DWORD kVersion = 0x010000D0UL;
// The events' "All fields" columns by position.
enum : DWORD { cTrack = 0, cStart = 1, cLength = 2, cEnd = 3, cSelect = 8, cMute = 9, cLoop = 10, cLock = 11, cSnap = 13 };

// Texts of the message boxes raised since the last clear, oldest first. It is global because the
// hook is a plain callback; SetUp empties it so that a test counts its own boxes.
std::vector<std::string> g_boxes;
// Stands in for the message box: it records the text, with null kept as an empty string, and
// answers OK at once, so a refusal cannot halt the test waiting for a user.
int CALLBACK answerBox(LPARAM, HWND, LPCSTR text, LPCSTR, UINT)
{
    g_boxes.push_back(text ? text : "");
    return IDOK;
}

// Fixture with one project, five events on three tracks and a real Edit Details window over them.
// The helpers drive the grid by window messages and judge the outcome in the project's own lists
// and undo history, not just in what the grid shows.
class EditDetailsEdits : public AppDocument {
protected:
    // The current project, the message box hook and the settings are in place before the window is
    // created, because the window is made over them and may use them from its first message on.
    void SetUp() override
    {
        AppDocument::SetUp();
        // The program's notion of the current project is pointed at the fixture's document;
        // TearDown clears it again before the document goes.
        appdoubles::shell().currentProject = doc;
        YqMsgBoxSetAppData(GetModuleHandleA(nullptr), nullptr, "Talun");
        ASSERT_TRUE(YqMsgBoxSetHook(answerBox, 0));
        g_boxes.clear();
        // Event i goes to track i % 3 with a length of i + 1 seconds, and the starts are out of
        // order on purpose: track 1 gets 6 s before 4 s. Row 0 is therefore the fourth event
        // added, not the first.
        for (int i = 0; i < 3; ++i)
            addTrack(YQMT_AUDIO);
        // Rows by track and start: (1, 4 s, 4 s), (1, 6 s, 1 s), (2, 1 s, 5 s), (2, 2 s, 2 s), (3, 9 s, 3 s).
        const NANOTIME starts[5] = {6, 2, 9, 4, 1};
        for (int i = 0; i < 5; ++i)
            events.push_back(addEvent(trackAt(i % 3), starts[i] * kSecond, (i + 1) * kSecond));
        ASSERT_EQ(YqMetric_Open(&settings, "Talun", kVersion, "EditDetailsEditsTest"), S_OK);
        window = EditDetails_CreateWindow(nullptr, doc, settings);
        ASSERT_NE(window, nullptr);
        // A fixed size gives the grid room for the cells that the tests click by their position.
        SetWindowPos(window, nullptr, 0, 0, 1100, 320, SWP_NOZORDER);
        grid = GetDlgItem(window, IDC_ED_GRID);
        ASSERT_NE(grid, nullptr);
    }
    // Undoes SetUp from the window outwards. The window goes first, while its project, settings
    // and hook still exist; the settings are closed before their key is deleted.
    void TearDown() override
    {
        // Null when SetUp stopped early, or when a test has destroyed the window itself and
        // cleared the member, as the toolbar test does.
        if (window)
            DestroyWindow(window);
        YqMsgBoxSetHook(nullptr, 0);
        YqMetric_Close(settings);
        YqMetric_DeleteKey("Talun", kVersion, "EditDetailsEditsTest");
        appdoubles::shell().currentProject = nullptr;
        AppDocument::TearDown();
    }
    // Reads a cell's text as the grid shows it. The result is copied by its length into a string
    // of its own, so it stays usable as typed or pasted text after the grid has changed; a cell
    // without text gives an empty string.
    std::string cell(DWORD row, DWORD column)
    {
        tSPREADCELLQUERY q{};
        q.row = row;
        q.column = column;
        SendMessageA(grid, SPM_GETCELL, 0, (LPARAM)&q);
        return q.text ? std::string(q.text, q.length) : std::string();
    }
    // Finds the event behind a row by walking the tracks in order, with no sorting here: it relies
    // on a track holding its events by start. The answer is worked out anew at each call, so a
    // test that moves or deletes events must fetch its pointers before the edit. A row past the
    // end gives null.
    YQTRACKEVENT* rowEvent(DWORD row)
    {
        // The rows are in track and start order.
        std::vector<YQTRACKEVENT*> order;
        for (int t = 0; t < 3; ++t)
            for (LONG i = 0; i < eventCount(trackAt(t)); ++i)
                order.push_back(eventAt(trackAt(t), i));
        return row < order.size() ? order[row] : nullptr;
    }
    // Cells from (row, column) down to (last, column), or whole rows.
    void select(DWORD row, DWORD column, DWORD last)
    {
        // The same column is used for both corners, so a selection is one column wide. A column of
        // 0xFFFF means whole rows, which cut, delete and the pasting of rows depend on; a row of
        // 0xFFFF as well means the whole grid.
        tSPREADVIEWSTATE v{row, column, last, column, 0, 0};
        SendMessageA(grid, SPM_RESTOREVIEW, sizeof v, (LPARAM)&v);
    }
    // Hands a finished text to the grid without opening the cell editor. The edit reaches the rows
    // selected at that moment, so callers select first: with rows 1 to 3 selected, one call on row
    // 1 changes three events.
    void type(DWORD row, DWORD column, const std::string& text)
    {
        tSPREADCELLQUERY q{};
        q.row = row;
        q.column = column;
        // The query takes a writable pointer, so the text is copied; the copy lives until
        // SendMessage has returned, which is after the edit is done.
        std::string copy = text;
        q.text = &copy[0];
        SendMessageA(grid, SPM_SETCELL, 0, (LPARAM)&q);
    }
    // The number of recorded undo actions. Tests compare it before and after an edit: one more
    // means a single undo step, no change means that nothing was recorded.
    LONG actions()
    {
        DWORD n = 0;
        UndoHist_GetActionInfo(doc, 0, 0, &n);
        return (LONG)n;
    }
    std::string newestAction()
    {
        tUNDOACTIONHEADER h{};
        // With nothing recorded the call fails and the name reads as empty.
        if (FAILED(UndoHist_GetActionInfo(doc, 1, -1, &h)))
            return "";
        // The name sits in a fixed array, so its length is bounded by the array's size and not
        // only by a terminator.
        return std::string(h.szName, strnlen(h.szName, sizeof h.szName));
    }
    // A full left click at the cell's centre, sent and not posted, so the grid has handled press
    // and release when this returns. On a check cell it toggles the value.
    void click(DWORD row, DWORD column)
    {
        const POINT p = spreadprobe::cellCentre(grid, row, column);
        const LPARAM at = MAKELPARAM(p.x, p.y);
        SendMessageA(grid, WM_MOUSEMOVE, 0, at);
        SendMessageA(grid, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageA(grid, WM_LBUTTONUP, 0, at);
    }
    // Puts plain text on the clipboard as another program would. It returns void because the
    // ASSERT macros leave the function they stand in with a bare return.
    void putText(const std::string& text)
    {
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        // One byte more than the text, for the terminator that CF_TEXT requires. The block must be
        // movable memory, and after SetClipboardData succeeds it belongs to the system, so it is
        // not freed here.
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
        memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
        GlobalUnlock(block);
        ASSERT_NE(SetClipboardData(CF_TEXT, block), nullptr);
        CloseClipboard();
    }
    // Copies a clipboard block out while the clipboard is open, since the handle belongs to the
    // clipboard and may not be used after it is closed. A format that is absent, or a clipboard
    // that cannot be opened, gives an empty vector.
    std::vector<uint8_t> clipboardBytes(UINT format)
    {
        std::vector<uint8_t> out;
        if (!OpenClipboard(nullptr))
            return out;
        if (HANDLE h = GetClipboardData(format)) {
            // GlobalSize may report more than was asked for at allocation, so the bytes can run
            // past the data. Callers therefore check for a least size and cut text at its
            // terminator.
            const SIZE_T n = GlobalSize(h);
            const uint8_t* p = static_cast<const uint8_t*>(GlobalLock(h));
            if (p)
                out.assign(p, p + n);
            GlobalUnlock(h);
        }
        CloseClipboard();
        return out;
    }
    // Adds a record straight to the project's list, without an undo action and without telling the
    // window; tests show a kind afterwards to get the new rows.
    void addMarker(NANOTIME position, NANOTIME length, DWORD number, const char* name, bool region)
    {
        HYQLIST list = Project_GetMarkerList(doc);
        LONG at = -1;
        // The name is stored inside the record, straight after the header, so the size counts its
        // characters and the terminator: "beta" takes the header and 5 bytes. No source record is
        // given, so the fields are filled in below through the index returned in at.
        ASSERT_EQ(YqList_AllocAndInsertItem(list, nullptr, (LONG)(YQMARKER_HEADER + strlen(name) + 1), -1, &at), S_OK);
        _yqmarker* m = reinterpret_cast<_yqmarker**>(list->storage)[at];
        m->position = position;
        m->length = length;
        m->number = number;
        m->flags = region ? YQMARKER_REGION : 0;
        m->comment = nullptr;
        strcpy(m->name, name);
    }
    // The names in the project's order, regions included; the grid sorts by position, so row
    // numbers do not apply to this list.
    std::vector<std::string> markerNames()
    {
        std::vector<std::string> out;
        HYQLIST list = Project_GetMarkerList(doc);
        for (LONG i = 0; i < list->count; ++i)
            out.push_back(reinterpret_cast<_yqmarker**>(list->storage)[i]->name);
        return out;
    }

    // The events in the order they were added, which differs from the order of the rows.
    std::vector<YQTRACKEVENT*> events;
    HYQMETRIC settings = nullptr;
    HWND window = nullptr, grid = nullptr;
};

// One typed value on row 0 (the event at 4 s, 4 s long, on track 1): the
// text is taken from another cell, and the event's field and the action
// name are judged.
struct Typed {
    // Also becomes part of the test's name, with characters other than letters and digits turned
    // into underscores, so two entries must still differ after that.
    const char* name;
    DWORD column;
    // The text: another cell's (row, column), or a literal.
    int fromRow, fromColumn;
    // When set it is typed as it stands and fromRow and fromColumn are not read.
    const char* literal;
    // In full, not as differences: a row that changes one field still states the others, so an
    // edit that disturbs a neighbouring field fails.
    NANOTIME start, length, snap;   // expected after
    // Compared under the mask of the three switches tested here, so 0 demands that mute, loop and
    // lock are all clear.
    DWORD bit;                      // a state bit expected set, 0 none
    // The singular form, since one row is selected; three rows give "Move Events".
    const char* action;             // "" when nothing may be recorded
};

// A typed end keeps the start and changes the length: row 4 ends at 9 + 3 = 12 s, so the event at
// 4 s becomes 8 s long. A snap offset is held within the event: 5 s typed on a 4 s event gives 4
// s. An "X" is what a set check cell shows, yet typed it is no truth value and records nothing.
const Typed kTyped[] = {
    {"start", cStart, 1, cStart, nullptr, 6 * kSecond, 4 * kSecond, 0, 0, "Move Event"},
    {"length", cLength, 2, cLength, nullptr, 4 * kSecond, 5 * kSecond, 0, 0, "Size Event"},
    {"end", cEnd, 4, cEnd, nullptr, 4 * kSecond, 8 * kSecond, 0, 0, "Move Event"},
    // The project keeps an event at least one unit long.
    {"end before the start", cEnd, 2, cStart, nullptr, 4 * kSecond, 1, 0, 0, "Move Event"},
    {"snap offset past the end", cSnap, 2, cLength, nullptr, 4 * kSecond, 4 * kSecond, 4 * kSecond, 0,
     "Snap Offset Change"},
    {"snap offset", cSnap, 1, cLength, nullptr, 4 * kSecond, 4 * kSecond, 1 * kSecond, 0, "Snap Offset Change"},
    {"mute", cMute, -1, 0, "TRUE", 4 * kSecond, 4 * kSecond, 0, 0x2, "Event Switches Change"},
    {"loop", cLoop, -1, 0, "yes", 4 * kSecond, 4 * kSecond, 0, 0x100, "Event Switches Change"},
    {"lock", cLock, -1, 0, "1", 4 * kSecond, 4 * kSecond, 0, 0x8, "Event Switches Change"},
    {"mute as X", cMute, -1, 0, "X", 4 * kSecond, 4 * kSecond, 0, 0, ""},
    {"unreadable start", cStart, -1, 0, "soon", 4 * kSecond, 4 * kSecond, 0, 0, ""},
};

// The parameter is one line of the table above, so each typed value gets a fresh project and
// window.
class EditDetailsTyped : public EditDetailsEdits, public ::testing::WithParamInterface<Typed> {};

}  // namespace

TEST_P(EditDetailsTyped, ChangesTheEventAsOneNamedAction)
{
    const Typed& c = GetParam();
    EditDetails_ShowKind(window, EDKIND_EVENTS);
    ASSERT_EQ(SendMessageA(grid, SPM_GETROWCOUNT, 0, 0), 5);
    // Fetched before the edit, so the checks below follow this event whatever row it has
    // afterwards.
    YQTRACKEVENT* e = rowEvent(0);
    ASSERT_EQ(e->ntStart, 4 * kSecond);
    // Read before the edit, and in whatever time format the grid uses; the source cells lie on
    // other rows than the one edited.
    const std::string text = c.literal ? c.literal : cell((DWORD)c.fromRow, (DWORD)c.fromColumn);
    const LONG before = actions();
    select(0, c.column, 0);
    type(0, c.column, text);
    EXPECT_EQ(e->ntStart, c.start) << text;
    EXPECT_EQ(e->ntLength, c.length) << text;
    EXPECT_EQ(e->ntSnapOffset, c.snap) << text;
    // 0x10A is 0x100 for loop, 0x8 for lock and 0x2 for mute together; other state bits are left
    // out of the comparison.
    EXPECT_EQ(e->fdwState & 0x10A, c.bit);
    if (c.action[0]) {
        EXPECT_EQ(actions(), before + 1);
        EXPECT_EQ(newestAction(), c.action);
    } else {
        EXPECT_EQ(actions(), before) << "nothing recorded for " << text;
    }
}

INSTANTIATE_TEST_SUITE_P(Cells, EditDetailsTyped, ::testing::ValuesIn(kTyped),
                         [](const ::testing::TestParamInfo<Typed>& i) {
                             // googletest accepts only letters, digits and underscores in these
                             // names, so "end before the start" becomes end_before_the_start. The
                             // cast keeps isalnum within the range it is defined for.
                             std::string n = i.param.name;
                             for (char& ch : n)
                                 if (!isalnum((unsigned char)ch))
                                     ch = '_';
                             return n;
                         });

TEST_F(EditDetailsEdits, AStartTypedForThreeRowsMovesThemAsOneAction)
{
    EditDetails_ShowKind(window, EDKIND_EVENTS);
    // Row 4 is the event at 9 s, so its Start cell supplies the text for 9 s.
    const std::string nine = cell(4, cStart);
    // These pointers cover two tracks: the 6 s event of the first track and both events of the
    // second. Once all start at 9 s their rows can no longer be told by start, so they are held
    // from before the edit.
    std::vector<YQTRACKEVENT*> moved = {rowEvent(1), rowEvent(2), rowEvent(3)};
    const LONG before = actions();
    select(1, cStart, 3);
    type(1, cStart, nine);
    for (YQTRACKEVENT* e : moved)
        EXPECT_EQ(e->ntStart, 9 * kSecond);
    EXPECT_EQ(actions(), before + 1);
    EXPECT_EQ(newestAction(), "Move Events");
}

TEST_F(EditDetailsEdits, ALockedEventRefusesItsStartButItsMuteCheckToggles)
{
    EditDetails_ShowKind(window, EDKIND_EVENTS);
    YQTRACKEVENT* e = rowEvent(0);
    // The lock is set through the grid, as a user would, and not by writing the bit; this shows at
    // the same time that the switch is recorded as an action.
    click(0, cLock);
    ASSERT_TRUE(e->fdwState & 0x8) << "the Lock check cell locks the event";
    EXPECT_EQ(newestAction(), "Event Switches Change");
    // The query is the grid's question whether an editor may open. The typed text below bypasses
    // the editor, so the edit has to refuse the locked event by itself.
    tSPREADCELLQUERY q{};
    q.row = 0;
    q.column = cStart;
    EXPECT_EQ(SendMessageA(grid, SPM_CANEDITCELL, 0, (LPARAM)&q), 0) << "a locked event's start is not editable";
    const std::string six = cell(1, cStart);
    select(0, cStart, 0);
    type(0, cStart, six);
    EXPECT_EQ(e->ntStart, 4 * kSecond);
    click(0, cMute);
    EXPECT_TRUE(e->fdwState & 0x2) << "its Mute check cell still toggles";
    EXPECT_EQ(cell(0, cMute), "X");
    EXPECT_EQ(guitest::shoot(window, "editdetails_checks", {IDC_ED_GRID}), "");
    // A second click clears the bit again, so the check cell toggles and does not merely set.
    click(0, cMute);
    EXPECT_FALSE(e->fdwState & 0x2);
    // Select is no undoable action.
    const LONG before = actions();
    // Selecting an event changes its 0x10 state bit, but the undo count must stay as it was.
    click(2, cSelect);
    EXPECT_TRUE(rowEvent(2)->fdwState & 0x10);
    EXPECT_EQ(actions(), before);
}

TEST_F(EditDetailsEdits, FiveLinesPastedOntoOneCellFillItAndTheFourBelowAsOnePasteCell)
{
    EditDetails_ShowKind(window, EDKIND_EVENTS);
    std::vector<YQTRACKEVENT*> rows;
    for (DWORD r = 0; r < 5; ++r)
        rows.push_back(rowEvent(r));
    // Lengths 1 s to 5 s as the cells show them, CR LF, LF and CR between.
    std::vector<std::string> len(6);
    // The seconds each row's Length cell shows at the start, used as the index of the text: row 0
    // shows 4 s, so its text goes to len[4]. Index 0 is unused.
    const NANOTIME lengths[5] = {4, 1, 5, 2, 3};
    for (DWORD r = 0; r < 5; ++r)
        len[(size_t)lengths[r]] = cell(r, cLength);
    // Pasted from row 0 down this gives 5, 4, 3, 2 and 1 s, so row 0 goes from 4 s to 5 s and row
    // 1 from 1 s to 4 s. The line break at the end adds no sixth value.
    putText(len[5] + "\r\n" + len[4] + "\n" + len[3] + "\r" + len[2] + "\r\n" + len[1] + "\r\n");
    const LONG before = actions();
    select(0, cLength, 0);
    SendMessageA(grid, WM_PASTE, 0, 0);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(rows[(size_t)i]->ntLength, (5 - i) * kSecond) << "row " << i;
    EXPECT_EQ(actions(), before + 1);
    EXPECT_EQ(newestAction(), "Paste Cell");

    // A tab ends the paste after its first field; "X" is no truth value.
    putText(len[1] + "\t" + len[2] + "\r\n" + len[3]);
    select(1, cLength, 1);
    SendMessageA(grid, WM_PASTE, 0, 0);
    EXPECT_EQ(rows[1]->ntLength, 1 * kSecond);
    EXPECT_EQ(rows[2]->ntLength, 3 * kSecond) << "the line after the tab is not pasted";
    // A mark copied from a check cell's display does not read as true, so both events stay
    // unmuted.
    putText("X\r\nX\r\n");
    select(0, cMute, 0);
    SendMessageA(grid, WM_PASTE, 0, 0);
    EXPECT_FALSE(rows[0]->fdwState & 0x2);
    EXPECT_FALSE(rows[1]->fdwState & 0x2);
}

TEST_F(EditDetailsEdits, MarkerRowsCutAndPastedComeBackAndRowsRefuseCells)
{
    // By position the rows are beta (1 s), alpha (3 s), gamma (7 s). The region at 2 s lies
    // between them in time but has no row in this view, so it must not shift the row numbers.
    addMarker(3 * kSecond, 0, 1, "alpha", false);
    addMarker(1 * kSecond, 0, 2, "beta", false);
    addMarker(7 * kSecond, 0, 3, "gamma", false);
    addMarker(2 * kSecond, 4 * kSecond, 1, "region", true);
    EditDetails_ShowKind(window, EDKIND_MARKERS);
    ASSERT_EQ(SendMessageA(grid, SPM_GETROWCOUNT, 0, 0), 3);
    EXPECT_EQ(cell(0, 1), "beta") << "sorted by position";
    // Rows 1 and 2 (alpha, gamma) copied as whole rows.
    select(1, 0xFFFF, 2);
    // The grid answers 1 when it has copied. A copy offers the same rows twice, as the private
    // block and as CF_TEXT.
    ASSERT_EQ(SendMessageA(grid, WM_COPY, 0, 0), 1);
    const std::vector<uint8_t> bytes = clipboardBytes(EditDetails_ClipboardFormat());
    // The header takes the first 64 bytes and the records follow it.
    ASSERT_GE(bytes.size(), 64u);
    tEDCLIPHEADER h{};
    // Copied into a local header because a byte vector is not known to be aligned for the
    // structure.
    memcpy(&h, bytes.data(), sizeof h);
    EXPECT_EQ(h.kind, 48u);
    EXPECT_EQ(h.follows, 9u);
    EXPECT_EQ(h.count, 2u);
    EXPECT_EQ(h.listKind, (DWORD)EDKIND_MARKERS);
    EXPECT_EQ(h.wholeRows, 1u);
    const std::vector<uint8_t> text = clipboardBytes(CF_TEXT);
    const std::string t(text.begin(), text.end());
    // Name is the last column shown, so it is followed directly by the line's end.
    EXPECT_NE(t.find("alpha\r\n"), std::string::npos) << t;
    EXPECT_NE(t.find("gamma\r\n"), std::string::npos) << t;
    EXPECT_EQ(t.find("beta"), std::string::npos) << t;

    // Pasted onto row 0 (beta): beta and the row below it are replaced.
    select(0, 0xFFFF, 0);
    LONG before = actions();
    SendMessageA(grid, WM_PASTE, 0, 0);
    EXPECT_EQ(actions(), before + 1);
    EXPECT_EQ(newestAction(), "Paste Marker");
    std::vector<std::string> names = markerNames();
    // Two records replace two rows from the selected one on: beta and alpha go, alpha and gamma
    // come in, and the gamma already there stays. That leaves one alpha and two gammas.
    EXPECT_EQ(std::count(names.begin(), names.end(), "beta"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "alpha"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "gamma"), 2);
    EXPECT_EQ(std::count(names.begin(), names.end(), "region"), 1) << "the region is no marker row";

    // Rows onto a cell are refused with the message, and nothing changes.
    select(0, 1, 0);
    // The clipboard still holds the whole rows copied above; only the selection has changed, from
    // a row to a single cell.
    SendMessageA(grid, WM_PASTE, 0, 0);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_NE(g_boxes[0].find("Rows cannot be pasted onto individual cells"), std::string::npos);
    EXPECT_EQ(markerNames(), names);

    // Cut of two rows: one "Cut Marker", both gone.
    const LONG rowsBefore = (LONG)SendMessageA(grid, SPM_GETROWCOUNT, 0, 0);
    // Three marker rows are left at this point: the cut takes two and the delete below takes the
    // third. The region is not among them.
    select(0, 0xFFFF, 1);
    before = actions();
    SendMessageA(grid, WM_CUT, 0, 0);
    EXPECT_EQ(actions(), before + 1);
    EXPECT_EQ(newestAction(), "Cut Marker");
    EXPECT_EQ(SendMessageA(grid, SPM_GETROWCOUNT, 0, 0), rowsBefore - 2);
    select(0, 0xFFFF, 0);
    SendMessageA(grid, WM_CLEAR, 0, 0);
    EXPECT_EQ(newestAction(), "Delete Marker");
    EXPECT_EQ(SendMessageA(grid, SPM_GETROWCOUNT, 0, 0), rowsBefore - 3);
}

TEST_F(EditDetailsEdits, EventRowsTravelAsClipItemsAndPasteBackInPlaceOfRows)
{
    EditDetails_ShowKind(window, EDKIND_EVENTS);
    ASSERT_EQ(SendMessageA(grid, SPM_GETROWCOUNT, 0, 0), 5);
    // Rows 2 and 3: the events of track 2 at 1 s (5 s long) and 2 s (2 s).
    select(2, 0xFFFF, 3);
    ASSERT_EQ(SendMessageA(grid, WM_COPY, 0, 0), 1);
    const std::vector<uint8_t> bytes = clipboardBytes(EditDetails_ClipboardFormat());
    // A least size and not an exact one, because the size reported for a global block may be
    // rounded up.
    ASSERT_GE(bytes.size(), 64u + 2 * sizeof(tCLIPEVENT));
    tEDCLIPHEADER h{};
    memcpy(&h, bytes.data(), sizeof h);
    EXPECT_EQ(h.kind, 48u);
    EXPECT_EQ(h.follows, 49u) << "clipboard event items follow";
    EXPECT_EQ(h.count, 2u);
    EXPECT_EQ(h.firstTrack, 1u) << "the lowest source track";
    EXPECT_EQ(h.trackSpan, 1u);
    // The two events cover 1 s to 6 s and 2 s to 4 s, so the origin is 1 s and the length 6 - 1 =
    // 5 s. The second event begins later but ends earlier, so the length has to come from the
    // latest end and not from the last start.
    EXPECT_EQ(h.origin, 1 * kSecond) << "the earliest start";
    // Measured from the origin, not from the project's start.
    EXPECT_EQ(h.length, 5 * kSecond) << "to the latest end";
    EXPECT_EQ(h.wholeRows, 1u);
    tCLIPEVENT first{};
    memcpy(&first, bytes.data() + 64, sizeof first);
    EXPECT_EQ(first.kind, 49);
    EXPECT_EQ(first.start, 2 * kSecond) << "the last selected row comes first";
    EXPECT_EQ(first.length, 2 * kSecond);
    EXPECT_FALSE(clipboardBytes(CF_TEXT).empty()) << "the rows go as text too";

    // Pasted onto row 0 (track 1's event at 4 s): rows 0 and 1 give way
    // to the two copies, which land on their source track, as one action.
    select(0, 0xFFFF, 0);
    const LONG before = actions();
    SendMessageA(grid, WM_PASTE, 0, 0);
    EXPECT_TRUE(g_boxes.empty()) << (g_boxes.empty() ? "" : g_boxes[0]);
    EXPECT_EQ(actions(), before + 1);
    EXPECT_EQ(newestAction(), "Paste Event");
    // Rows 0 and 1 both belong to the first track, which is left empty. The copies go by their
    // source track and not by the row they are pasted on, so the second track grows from two
    // events to four and the total stays five.
    EXPECT_EQ(eventCount(trackAt(0)), 0) << "track 1's two events were replaced";
    ASSERT_EQ(eventCount(trackAt(1)), 4);
    std::vector<std::pair<NANOTIME, NANOTIME>> placed;
    for (LONG i = 0; i < eventCount(trackAt(1)); ++i)
        placed.push_back({eventAt(trackAt(1), i)->ntStart, eventAt(trackAt(1), i)->ntLength});
    // Sorted first, so that the comparison does not depend on how a track orders events with equal
    // starts.
    std::sort(placed.begin(), placed.end());
    const std::vector<std::pair<NANOTIME, NANOTIME>> want = {
        {1 * kSecond, 5 * kSecond}, {1 * kSecond, 5 * kSecond}, {2 * kSecond, 2 * kSecond}, {2 * kSecond, 2 * kSecond}};
    EXPECT_EQ(placed, want);
    EXPECT_EQ(SendMessageA(grid, SPM_GETROWCOUNT, 0, 0), 5);

    // A block whose items are cut short is refused and changes nothing.
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 64 + 60);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, cut.size());
    memcpy(GlobalLock(block), cut.data(), cut.size());
    GlobalUnlock(block);
    ASSERT_NE(SetClipboardData(EditDetails_ClipboardFormat(), block), nullptr);
    CloseClipboard();
    select(0, 0xFFFF, 0);
    const LONG afterPaste = actions();
    SendMessageA(grid, WM_PASTE, 0, 0);
    // The successful paste before raised no box, so this one belongs to the cut block.
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_NE(g_boxes[0].find("incompatible"), std::string::npos) << g_boxes[0];
    EXPECT_EQ(actions(), afterPaste);
    EXPECT_EQ(eventCount(trackAt(1)), 4);
    EXPECT_EQ(SendMessageA(grid, SPM_GETROWCOUNT, 0, 0), 5);
}

// Event records with a track table of their own (items of kind 37): no copy
// of the program writes them and their form is not known here, so a block
// of them is refused as incompatible and changes nothing.
TEST_F(EditDetailsEdits, EventRecordsOfAnotherFormAreRefusedAndChangeNothing)
{
    EditDetails_ShowKind(window, EDKIND_EVENTS);
    select(2, 0xFFFF, 3);
    ASSERT_EQ(SendMessageA(grid, WM_COPY, 0, 0), 1);
    // A genuine copy is the starting point, and just the kind of the items is changed in it; the
    // refusal can then come from nothing else in the block.
    std::vector<uint8_t> bytes = clipboardBytes(EditDetails_ClipboardFormat());
    ASSERT_GE(bytes.size(), 64u);
    tEDCLIPHEADER h{};
    memcpy(&h, bytes.data(), sizeof h);
    h.follows = EDCLIP_EVENTS2;
    memcpy(bytes.data(), &h, sizeof h);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    ASSERT_NE(SetClipboardData(EditDetails_ClipboardFormat(), block), nullptr);
    CloseClipboard();
    // Taken before the paste so that the check below finds an event moved or removed from the
    // first two tracks, even if the number of rows stays five.
    std::vector<LONG> counts;
    for (LONG t = 0; t < 2; ++t)
        counts.push_back(eventCount(trackAt(t)));
    select(0, 0xFFFF, 0);
    const LONG before = actions();
    // Emptied so that the box counted below comes from this paste.
    g_boxes.clear();
    SendMessageA(grid, WM_PASTE, 0, 0);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_NE(g_boxes[0].find("incompatible"), std::string::npos) << g_boxes[0];
    EXPECT_EQ(actions(), before);
    EXPECT_EQ(SendMessageA(grid, SPM_GETROWCOUNT, 0, 0), 5);
    for (LONG t = 0; t < 2; ++t)
        EXPECT_EQ(eventCount(trackAt(t)), counts[(size_t)t]) << t;
}

TEST_F(EditDetailsEdits, ADamagedPrivateBlockChangesNothing)
{
    addMarker(3 * kSecond, 0, 1, "alpha", false);
    EditDetails_ShowKind(window, EDKIND_MARKERS);
    // A header claiming a thousand records, with one short record behind it.
    std::vector<uint8_t> block(64 + 20, 0);
    tEDCLIPHEADER h{};
    h.kind = 48;
    h.follows = 9;
    h.count = 1000;
    h.listKind = EDKIND_MARKERS;
    h.wholeRows = 1;
    memcpy(block.data(), &h, sizeof h);
    // The first count is far beyond what 20 bytes can hold; the second claims a single record and
    // is refused as well, so the check has to look at a record's own size and not just at a large
    // count.
    for (DWORD count : {1000u, 1u}) {
        h.count = count;
        memcpy(block.data(), &h, sizeof h);
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, block.size());
        memcpy(GlobalLock(g), block.data(), block.size());
        GlobalUnlock(g);
        ASSERT_NE(SetClipboardData(EditDetails_ClipboardFormat(), g), nullptr);
        CloseClipboard();
        const LONG before = actions();
        select(0, 0xFFFF, 0);
        SendMessageA(grid, WM_PASTE, 0, 0);
        // The row selected for replacement must still be there: the block has to be judged before
        // the old row is removed.
        EXPECT_EQ(markerNames(), std::vector<std::string>{"alpha"}) << count;
        EXPECT_EQ(actions(), before) << count;
    }
    EXPECT_EQ(g_boxes.size(), 2u) << "each refusal says so";
}

// The Windows half of interop/editdetailsclip_test.py: the markers,
// regions and command markers of a project are shown in turn, all their
// rows copied, and for each kind the private block ("rows-<kind>.bin"),
// the text ("rows-<kind>.txt") and the records as the project holds them
// ("ref-<kind>.txt": position, length, flags, name and comment, tab
// separated) are written; the commands' copy stays on the clipboard,
// "ready" is written and the program waits for the script's "done".
using DISABLED_EditDetailsClipFiles = EditDetailsEdits;
// The suite's name begins with DISABLED_, so googletest skips it unless disabled tests are asked
// for. The alias gives the fixture a second suite name, so that just this test is skipped.
TEST_F(DISABLED_EditDetailsClipFiles, CopiesEveryMarkerKind)
{
    // The script names the folder for the files in this variable; without it the test fails at
    // once.
    const char* out = getenv("TALUN_OUT");
    ASSERT_NE(out, nullptr);
    const std::string base = std::string(out) + "\\";
    addMarker(3 * kSecond, 0, 1, "alpha", false);
    // The position is no whole number of seconds, and the name holds a byte outside ASCII, so that
    // rounding or a change of character set would show. The escape ends after two digits because t
    // is not a hexadecimal digit.
    addMarker(12345678, 0, 0, "B\xe9ta", false);
    addMarker(2 * kSecond, 4 * kSecond, 1, "region one", true);
    // A region one unit long with an empty name: the shortest record, just the header and a
    // terminator.
    addMarker(7 * kSecond, 1, 2, "", true);
    HYQLIST commands = Project_GetCommandList(doc);
    const char* texts[2][2] = {{"chapter", "TEXT:hello world"}, {"", "URL:http://example.invalid/a:b"}};
    for (int i = 0; i < 2; ++i) {
        LONG at = -1;
        ASSERT_EQ(YqList_AllocAndInsertItem(commands, nullptr, (LONG)(YQMARKER_HEADER + strlen(texts[i][0]) + 1), -1,
                                            &at),
                  S_OK);
        _yqmarker* m = reinterpret_cast<_yqmarker**>(commands->storage)[at];
        m->position = (i + 1) * 5 * kSecond;
        m->length = 0;
        m->number = 0;
        m->flags = 0;
        strcpy(m->name, texts[i][0]);
        // The comment is a separate allocation that the record points to, unlike the name inside
        // it. GPTR gives fixed memory, so the returned value can be used as a pointer without
        // locking.
        m->comment = (LPSTR)GlobalAlloc(GPTR, strlen(texts[i][1]) + 1);
        strcpy(m->comment, texts[i][1]);
    }
    auto write = [&](const std::string& name, const void* data, size_t size) {
        FILE* f = fopen((base + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(data, 1, size, f);
        fclose(f);
    };
    for (int kind : {EDKIND_MARKERS, EDKIND_REGIONS, EDKIND_COMMANDS}) {
        EditDetails_ShowKind(window, kind);
        const DWORD rows = (DWORD)SendMessageA(grid, SPM_GETROWCOUNT, 0, 0);
        // Each kind was given two records above, so two rows are expected whichever is shown.
        ASSERT_EQ(rows, 2u);
        // The records in the grid's order, as the project holds them.
        std::string ref;
        HYQLIST list = kind == EDKIND_COMMANDS ? commands : Project_GetMarkerList(doc);
        std::vector<const _yqmarker*> shown;
        for (LONG i = 0; i < list->count; ++i) {
            const _yqmarker* m = reinterpret_cast<_yqmarker**>(list->storage)[i];
            // Markers and regions share one list and differ by the flag alone. With regions shown,
            // a record without the flag gives false != true and is passed over; the command
            // markers have a list of their own and are all kept.
            if (kind != EDKIND_COMMANDS && ((m->flags & YQMARKER_REGION) != 0) != (kind == EDKIND_REGIONS))
                continue;
            shown.push_back(m);
        }
        // The grid shows these kinds by position while the project's list need not be in that
        // order. No two records of a kind share a position here, so the order is definite.
        std::sort(shown.begin(), shown.end(), [](const _yqmarker* a, const _yqmarker* b) { return a->position < b->position; });
        for (const _yqmarker* m : shown)
            ref += std::to_string(m->position) + "\t" + std::to_string(m->length) + "\t" + std::to_string(m->flags) +
                   "\t" + m->name + "\t" + (m->comment ? m->comment : "") + "\n";
        write("ref-" + std::to_string(kind) + ".txt", ref.data(), ref.size());
        // A click on the corner selects the whole grid (a second one, with
        // the grid still selected, would go back to the first cell).
        select(0, 0, 0);
        select(0xFFFF, 0xFFFF, 0xFFFF);
        ASSERT_EQ(SendMessageA(grid, WM_COPY, 0, 0), 1);
        const std::vector<uint8_t> blob = clipboardBytes(EditDetails_ClipboardFormat());
        const std::vector<uint8_t> text = clipboardBytes(CF_TEXT);
        ASSERT_FALSE(blob.empty());
        ASSERT_FALSE(text.empty());
        // The private block is written whole, including any bytes by which the allocation was
        // rounded up; the text is cut at its terminator.
        write("rows-" + std::to_string(kind) + ".bin", blob.data(), blob.size());
        write("rows-" + std::to_string(kind) + ".txt", text.data(), strnlen((const char*)text.data(), text.size()));
    }
    // Written last, after the files it announces are closed, so the script cannot read a
    // half-written one.
    FILE* f = fopen((base + "ready").c_str(), "w");
    ASSERT_NE(f, nullptr);
    fclose(f);
    // The unsigned difference stays right when the tick count wraps around. The existence of the
    // file "done" is the signal; its content is not read.
    for (DWORD t0 = GetTickCount(); GetTickCount() - t0 < 60000;) {
        if (FILE* done = fopen((base + "done").c_str(), "r")) {
            fclose(done);
            break;
        }
        MSG msg;
        // Messages are still dispatched while waiting, so the windows of this thread keep
        // answering while another program reads the clipboard.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        Sleep(50);
    }
}

// The same edit as in the table of typed values, but through the keyboard and the grid's edit
// window, so it also covers opening the editor on a check cell and taking its text.
TEST_F(EditDetailsEdits, ATruthValueTypedIntoTheMuteCellWithTheEditorSetsIt)
{
    EditDetails_ShowKind(window, EDKIND_EVENTS);
    // A child window counts as visible only when its parents are visible too, so without this the
    // check on the editor below would fail.
    ShowWindow(window, SW_SHOW);
    YQTRACKEVENT* e = rowEvent(0);
    SendMessageA(grid, SPM_SETCURRENTCELL, 0, cMute);
    SendMessageA(grid, WM_KEYDOWN, VK_F2, 0);
    HWND editor = reinterpret_cast<HWND>(SendMessageA(grid, SPM_GETEDITWINDOW, 0, 0));
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(IsWindowVisible(editor)) << "F2 opens the editor on the Mute cell";
    SetWindowTextA(editor, "Y");
    SendMessageA(editor, WM_KEYDOWN, VK_RETURN, 0);
    SendMessageA(grid, SPM_ENDEDIT, 0, 0);
    EXPECT_TRUE(e->fdwState & 0x2);
    EXPECT_EQ(newestAction(), "Event Switches Change");
}

namespace {

// The items of the grid's menus by text: greyed or not.
std::string greyedItems(const std::vector<std::string>& items, const std::vector<bool>& greyed)
{
    // Joins the greyed texts in menu order, with a semicolon after each, so one comparison covers
    // both what is greyed and what is not: "Cu&t;&Delete;" also says that Copy and Paste are
    // enabled. Separators have empty texts and are passed over.
    std::string out;
    for (size_t i = 0; i < items.size(); ++i)
        if (!items[i].empty() && greyed[i])
            out += items[i] + ";";
    return out;
}

}  // namespace

TEST_F(EditDetailsEdits, TheContextMenuGreysWhatCannotBeDoneAndDeletesWholeRows)
{
    // Takes the place of the program's frame: it notes the items of each menu shown and answers
    // with the command queued in answers.
    markertest::Frame frame;
    EditDetails_ShowKind(window, EDKIND_EVENTS);
    auto rightClick = [&](POINT p) {
        const LPARAM at = MAKELPARAM(p.x, p.y);
        SendMessageA(grid, WM_RBUTTONDOWN, MK_RBUTTON, at);
        SendMessageA(grid, WM_RBUTTONUP, 0, at);
    };
    // On a Start cell: Cut and Delete need whole rows.
    rightClick(spreadprobe::cellCentre(grid, 1, cStart));
    ASSERT_EQ(frame.menus.size(), 1u);
    EXPECT_EQ(frame.menus[0], (std::vector<std::string>{"&Edit", "", "Cu&t", "&Copy", "&Paste", "&Delete", "",
                                                        "Choose &Active Take..."}));
    EXPECT_EQ(frame.menuDefaults[0], 42915u);
    EXPECT_EQ(greyedItems(frame.menus[0], frame.menuGreyed[0]), "Cu&t;&Delete;");
    // On the read-only Number of Takes: no Edit.
    rightClick(spreadprobe::cellCentre(grid, 1, 4));
    EXPECT_EQ(greyedItems(frame.menus[1], frame.menuGreyed[1]), "&Edit;Cu&t;&Delete;");
    // Rows 1 and 2 as whole rows, then Delete from the menu: one action.
    select(1, 0xFFFF, 2);
    std::vector<YQTRACKEVENT*> gone = {rowEvent(1), rowEvent(2)};
    // The command that the next menu returns, as if the user had picked Delete.
    frame.answers = {40207};
    const LONG before = actions();
    // The click falls on a cell inside the selected rows and must keep the selection: Cut and
    // Delete are enabled in this menu, and both rows go in one action.
    rightClick(spreadprobe::cellCentre(grid, 1, cStart));
    EXPECT_EQ(greyedItems(frame.menus[2], frame.menuGreyed[2]), "&Edit;");
    EXPECT_EQ(actions(), before + 1);
    EXPECT_EQ(newestAction(), "Delete Event");
    EXPECT_EQ(SendMessageA(grid, SPM_GETROWCOUNT, 0, 0), 3);
    // The removed events are compared by address alone, and their contents are not read.
    for (int t = 0; t < 3; ++t)
        for (LONG i = 0; i < eventCount(trackAt(t)); ++i)
            EXPECT_TRUE(std::find(gone.begin(), gone.end(), eventAt(trackAt(t), i)) == gone.end());
    // Markers: the general menu, without the take chooser.
    addMarker(kSecond, 0, 1, "m", false);
    EditDetails_ShowKind(window, EDKIND_MARKERS);
    rightClick(spreadprobe::cellCentre(grid, 0, 1));
    ASSERT_EQ(frame.menus.size(), 4u);
    EXPECT_EQ(frame.menus[3], (std::vector<std::string>{"&Edit", "", "Cu&t", "&Copy", "&Paste", "&Delete"}));
}

namespace {

// What the "Select one:" popup was asked, and the row it answers with
// (-1: cancelled).
struct ChooserAsked {
    // Counts the popups opened, to tell a cancelled popup from one that was not opened.
    int opens = 0;
    std::string caption;
    DWORD flags = 0;
    std::vector<std::string> rows;
    // The rows already selected when the popup opens, as list indexes.
    std::vector<LONG> preselected;
    // Set before the menu is opened. 0 is a real row, "(None)", which is why cancelling needs a
    // negative value.
    LONG answer = -1;
};
ChooserAsked g_chooser;

// Plays the popup's part: it asks the caller's callback for the number of rows and then for each
// text, as a real list would, and notes the selection it was given. Cancelled, it returns 0 and
// leaves the selection alone; otherwise it replaces the selection with the answer and returns 1.
int answerChooser(tSELECTPOPUP* r)
{
    ++g_chooser.opens;
    g_chooser.caption = r->caption ? r->caption : "";
    g_chooser.flags = r->flags;
    g_chooser.rows.clear();
    g_chooser.preselected.clear();
    const LONG n = (LONG)r->callback(nullptr, r->user, SELPOP_COUNT, 0, nullptr, 0);
    for (LONG i = 0; i < n; ++i) {
        // Begins as an empty string, so a row for which the callback writes nothing is recorded as
        // empty and not as stray bytes.
        char text[128] = "";
        r->callback(nullptr, r->user, SELPOP_TEXT, i, text, sizeof text);
        g_chooser.rows.push_back(text);
    }
    for (LONG i = 0; r->selection && i < r->selection->count; ++i)
        g_chooser.preselected.push_back(reinterpret_cast<const LONG*>(r->selection->storage)[i]);
    if (g_chooser.answer < 0)
        return 0;
    // The old selection is removed first, so the caller finds exactly one row, as a single choice
    // popup promises.
    YqList_DeleteList(r->selection, 0, r->selection->count, FALSE);
    YqList_InsertList(r->selection, 0, &g_chooser.answer, 1);
    return 1;
}

}  // namespace

TEST_F(EditDetailsEdits, ChooseActiveTakeFromTheMenuIsOneAction)
{
    markertest::Frame frame;
    frame.table.OpenSelectPopup = answerChooser;
    g_chooser = ChooserAsked{};
    TestMedia a(YQMT_AUDIO, 60 * kSecond), b(YQMT_AUDIO, 60 * kSecond);
    EditDetails_ShowKind(window, EDKIND_EVENTS);
    YQTRACKEVENT* e = rowEvent(0);
    YQREGION* first = addTake(e, a, 0, 4 * kSecond);
    YQREGION* second = addTake(e, b, kSecond, 4 * kSecond);
    // Needed for the later step: if the first take were active already, choosing it would change
    // nothing and no action could be expected.
    ASSERT_NE(e->pActiveTake, first);
    // Row 0 of the popup is "(None)", so take i stands on row i + 1.
    const LONG activeRow = Event_GetActiveTakeIndex(e) + 1;
    const POINT p = spreadprobe::cellCentre(grid, 0, cStart);
    // One pass from the right click to the popup's answer: the queued command makes the menu start
    // the chooser, and the chooser takes g_chooser.answer. Both have to be set before the click,
    // because everything runs inside the sent messages.
    auto choose = [&](LONG answer) {
        g_chooser.answer = answer;
        frame.answers = {41122};
        SendMessageA(grid, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(p.x, p.y));
        SendMessageA(grid, WM_RBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    };
    // Cancelled: nothing changes and nothing is recorded.
    const LONG before = actions();
    choose(-1);
    ASSERT_EQ(g_chooser.opens, 1) << "the menu's chooser opens the \"Select one:\" popup";
    EXPECT_EQ(g_chooser.caption, "Choose active take:");
    EXPECT_EQ(g_chooser.flags, (DWORD)(SELPOP_SINGLE | SELPOP_CLOSEONDBL | SELPOP_PREVIEW));
    ASSERT_EQ(g_chooser.rows.size(), (size_t)Event_GetTakeCount(e) + 1);
    EXPECT_EQ(g_chooser.rows[0], "(None)");
    EXPECT_EQ(g_chooser.preselected, std::vector<LONG>{activeRow}) << "the active take's row is chosen";
    EXPECT_EQ(actions(), before);
    // The row of the first take added: it becomes active, as one action.
    LONG firstRow = -1;
    // The row is looked up and not assumed, so the test does not depend on where a new take is put
    // among the others.
    for (LONG i = 0; i < Event_GetTakeCount(e); ++i)
        if (Event_GetTake(e, i) == first)
            firstRow = i + 1;
    ASSERT_GT(firstRow, 0);
    choose(firstRow);
    EXPECT_EQ(e->pActiveTake, first);
    EXPECT_EQ(actions(), before + 1);
    EXPECT_EQ(newestAction(), "Active Take Change");
    // "(None)": no active take.
    choose(0);
    EXPECT_EQ(e->pActiveTake, nullptr);
    // Two in all since the start: one for each choice made, none for the cancelled popup.
    EXPECT_EQ(actions(), before + 2);
    EXPECT_NE(e->pActiveTake, second);
}

namespace {

// The lists handed over, one entry per submission.
std::vector<HYQLIST> g_submitted;
// Takes the frame's place for opened files: it notes the handle and reports success without
// opening or freeing anything, so the test still owns the list.
HRESULT recordSubmit(HYQLIST requests, BOOL)
{
    g_submitted.push_back(requests);
    return S_OK;
}

}  // namespace

TEST_F(EditDetailsEdits, FilesDroppedOnThePaneGoToTheFileOpenPath)
{
    markertest::Frame frame;
    frame.table.SubmitFileList = recordSubmit;
    g_submitted.clear();
    const tDOCPANECLASS* cls = EditDetails_PaneClass();
    ASSERT_NE(nullptr, cls->Drop);
    // The list's window stands in for the pane's.
    tDOCPANE pane{};
    pane.hwnd = window;
    RECT r{};
    ASSERT_TRUE(GetWindowRect(window, &r));
    // The points are screen coordinates, from the window's rectangle: one at its centre, and one
    // at the same height but 20 pixels past its right edge.
    const int ix = (r.left + r.right) / 2, iy = (r.top + r.bottom) / 2, ox = r.right + 20, oy = iy;
    HYQLIST requests = nullptr, none = nullptr;
    ASSERT_EQ(S_OK, YqList_CreateExZ(&requests, sizeof(void*), 0, 4, 0, nullptr, nullptr, nullptr));
    ASSERT_EQ(S_OK, YqList_CreateExZ(&none, sizeof(void*), 0, 4, 0, nullptr, nullptr, nullptr));
    void* request = &pane;  // the pane only hands the list on
    YqList_InsertList(requests, 0, &request, 1);
    const struct {
        const char* what;
        HYQLIST list;
        int x, y, code;
        LONG answer;
        // The total number of lists submitted up to this case, so the cases depend on their order:
        // the last one expects 2 because the one before it has already submitted the list once.
        size_t submitted;
    } cases[] = {
        {"over the list", requests, ix, iy, DPDROP_OVER, 201, 0},
        {"over another window", requests, ox, oy, DPDROP_OVER, 32648, 0},
        {"dropped outside", requests, ox, oy, DPDROP_SHELL, 1, 0},
        {"an empty list dropped", none, ix, iy, DPDROP_SHELL, 1, 0},
        {"dropped from the shell", requests, ix, iy, DPDROP_SHELL, 1, 1},
        {"dropped from a pane", requests, ix, iy, DPDROP_DROP, 1, 2},
    };
    // Hovering submits nothing, whatever it answers. A drop answers 1 in all four cases, so
    // whether files were opened shows in the count and not in the answer.
    for (const auto& c : cases) {
        EXPECT_EQ(c.answer, cls->Drop(&pane, c.list, c.x, c.y, c.code)) << c.what;
        EXPECT_EQ(c.submitted, g_submitted.size()) << c.what;
    }
    for (HYQLIST l : g_submitted)
        EXPECT_EQ(requests, l) << "the dropped list is what is submitted";
    YqList_Destroy(requests);
    YqList_Destroy(none);
}

TEST_F(EditDetailsEdits, HelpNamesEachControlsTopic)
{
    // Throws away the calls recorded while the window was being made. Taking the calls also
    // empties the record, so each pass below sees its own call alone.
    playdoubles::takeCalls();
    const struct {
        int id;
        HWND window;
        const char* call;
    } cases[] = {
        {IDC_ED_GRID, grid, "YqHelp_ContextPopupHelp 0 other 0 20 36200"},
        {IDC_ED_SHOW, GetDlgItem(window, IDC_ED_SHOW), "YqHelp_ContextPopupHelp 0 other 0 1076 36250"},
        {IDC_ED_VIEWS, GetDlgItem(window, IDC_ED_VIEWS), "YqHelp_ContextPopupHelp 0 other 0 1078 36300"},
    };
    for (const auto& c : cases) {
        HELPINFO info{};
        info.cbSize = sizeof info;
        info.iContextType = HELPINFO_WINDOW;
        info.iCtrlId = c.id;
        info.hItemHandle = c.window;
        // Sent to the window and not to the control, as Windows passes help requests up to the
        // parent; the control is told by the fields of the structure.
        SendMessageA(window, WM_HELP, 0, (LPARAM)&info);
        EXPECT_EQ(playdoubles::takeCalls(), std::vector<std::string>{c.call}) << c.id;
    }
}

TEST_F(EditDetailsEdits, TheListMovesWithItsPaneIntoANewWindow)
{
    // The pane's window, and the one the framework makes when it docks.
    WNDCLASSA wc{};
    // The default procedure handles the two windows' messages, so the pane's code runs just where
    // the test calls it by hand.
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "EditDetailsEditsPane";
    RegisterClassA(&wc);
    HWND first = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 600, 300, nullptr, nullptr, wc.hInstance, nullptr);
    HWND second = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 700, 320, nullptr, nullptr, wc.hInstance, nullptr);
    const tDOCPANECLASS* cls = EditDetails_PaneClass();
    tDOCPANE pane{};
    pane.pClass = cls;
    ASSERT_EQ(cls->Create(&pane, nullptr, 0), 0);
    // The window is set before WM_CREATE is passed on, because the handler makes the list as a
    // child of it.
    pane.hwnd = first;
    ASSERT_EQ(cls->Handler(&pane, WM_CREATE, 0, 0), 0);
    HWND list = EditDetails_GetWindow();
    ASSERT_TRUE(list && IsChild(first, list));
    EditDetails_ShowKind(list, EDKIND_EVENTS);
    // The list must change parents before the first window is destroyed, since Windows destroys
    // child windows together with their parent.
    cls->WindowAttach(&pane, second);
    pane.hwnd = second;
    DestroyWindow(first);
    EXPECT_TRUE(IsWindow(list)) << "the list outlives the old window";
    EXPECT_EQ(EditDetails_GetWindow(), list);
    EXPECT_TRUE(IsChild(second, list));
    EXPECT_EQ(EditDetails_GetKind(list), EDKIND_EVENTS);
    // Docked, the pane keeps room for its borders and a little more.
    pane.fdwDock = DPF_CHILD | DPF_DOCKABLE;
    // The left and top edges are negative, so the frame takes 3 + 3 = 6 across and 20 + 3 = 23
    // down. The expected 66 by 53 leaves 60 by 30 beyond that.
    pane.rcNonClient = RECT{-3, -20, 3, 3};
    MINMAXINFO info{};
    info.ptMinTrackSize = POINT{10, 10};
    cls->Handler(&pane, WM_GETMINMAXINFO, 0, (LPARAM)&info);
    EXPECT_EQ(info.ptMinTrackSize.x, 66);
    EXPECT_EQ(info.ptMinTrackSize.y, 53);
    cls->Handler(&pane, WM_DESTROY, 0, 0);
    DestroyWindow(second);
    cls->Destroy(&pane);
    // The fixture's own window still exists here, so this answer concerns the pane's list alone.
    EXPECT_EQ(EditDetails_GetWindow(), nullptr);
}

TEST_F(EditDetailsEdits, AColumnDraggedOutOfTheHeaderLeavesTheViewAndOneDraggedAlongItMoves)
{
    EditDetails_ShowKind(window, EDKIND_MARKERS);
    addMarker(kSecond, 0, 1, "one", false);
    EditDetails_ShowKind(window, EDKIND_REGIONS);
    ASSERT_EQ(SendMessageA(grid, SPM_GETCOLUMNCOUNT, 0, 0), 4);
    HWND views = GetDlgItem(window, IDC_ED_VIEWS);
    // (The hit test lays the grid out.)
    SendMessageA(grid, SPM_HITTEST, 0, 0);
    tSPREADLAYOUT l{};
    SendMessageA(grid, SPM_GETLAYOUT, 0, (LPARAM)&l);
    // The centre of a column's header: the horizontal place comes from the column's cell, the
    // height from the header. It is worked out at each call, so after a drag it gives the place of
    // whichever column then has that number.
    auto headerPoint = [&](DWORD column) {
        const RECT r = spreadprobe::cellRect(grid, 0, column);
        return POINT{(r.left + r.right) / 2, l.columnHeaderHeight / 2};
    };
    // Posts one message and empties the queue before it returns, so one step of a drag is finished
    // when the next is posted.
    auto post = [&](UINT message, WPARAM keys, POINT p) {
        PostMessageA(grid, message, keys, MAKELPARAM(p.x, p.y));
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    };
    // A press, a first move of 20 pixels, the move to the target and the release. The first move
    // goes right for a target to the right and otherwise down, which suits the two drags used
    // here: along the header and straight off the grid.
    auto drag = [&](POINT from, POINT to) {
        post(WM_LBUTTONDOWN, MK_LBUTTON, from);
        post(WM_MOUSEMOVE, MK_LBUTTON, POINT{from.x + (to.x > from.x ? 20 : 0), from.y + (to.x > from.x ? 0 : 20)});
        post(WM_MOUSEMOVE, MK_LBUTTON, to);
        post(WM_LBUTTONUP, 0, to);
    };
    // Start (the sort column) dragged onto End's place: Length, End, Start, Name.
    ASSERT_EQ(SendMessageA(grid, SPM_HITTEST, headerPoint(0).x, headerPoint(0).y), MAKELONG(0xFFFF, 0));
    ASSERT_EQ(SendMessageA(grid, SPM_HITTEST, headerPoint(2).x, headerPoint(2).y), MAKELONG(0xFFFF, 2));
    drag(headerPoint(0), headerPoint(2));
    std::vector<std::string> titles;
    for (DWORD c = 0; c < 4; ++c)
        titles.push_back(spreadprobe::title(grid, c));
    EXPECT_EQ(titles, (std::vector<std::string>{"Length", "End", "Start", "Name"}));
    char text[64] = "";
    GetWindowTextA(views, text, sizeof text);
    EXPECT_STREQ(text, "(Untitled)") << "the built-in view no longer fits its name";
    // End dragged off the grid: three columns are left.
    RECT client{};
    GetClientRect(grid, &client);
    // Released 40 pixels below the grid's client area and straight under its own header, so the
    // column is taken out and not moved along.
    drag(headerPoint(1), POINT{headerPoint(1).x, client.bottom + 40});
    EXPECT_EQ(SendMessageA(grid, SPM_GETCOLUMNCOUNT, 0, 0), 3);
    titles.clear();
    for (DWORD c = 0; c < 3; ++c)
        titles.push_back(spreadprobe::title(grid, c));
    EXPECT_EQ(titles, (std::vector<std::string>{"Length", "Start", "Name"}));
    // Saved under a name, the view keeps that order.
    SetWindowTextA(views, "Three");
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDC_ED_SAVE, 0), 0);
    tEDVIEW saved{};
    int builtIns = 0;
    EditDetails_BuiltInViews(EDKIND_REGIONS, &builtIns);
    // Saved views are numbered after the built-in ones, so the number of built-in views is the
    // index of the first saved one.
    ASSERT_EQ(EditDetails_LoadView(settings, EDKIND_REGIONS, (UINT)builtIns, &saved), S_OK);
    ASSERT_EQ(saved.count, 3);
    // Length, Start, Name by their column ids: the order after the drag, with End gone.
    EXPECT_EQ(saved.columns[0].id, 59);
    EXPECT_EQ(saved.columns[1].id, 58);
    EXPECT_EQ(saved.columns[2].id, 62);
}

TEST_F(EditDetailsEdits, RowsDroppedByTheirHeadersMoveOnlyTheSelection)
{
    EditDetails_ShowKind(window, EDKIND_EVENTS);
    std::vector<YQTRACKEVENT*> before;
    for (DWORD r = 0; r < 5; ++r)
        before.push_back(rowEvent(r));
    struct Case {
        // The rows selected and dropped, then the rows expected to be selected afterwards.
        DWORD first, last, drop, newFirst, newLast;
    };
    // Rows 1 and 2 dropped on row 4: they land below it (3 and 4); on row 0: 0 and 1; on row 2: no move.
    for (const Case c : {Case{1, 2, 4, 3, 4}, Case{1, 2, 0, 0, 1}, Case{1, 2, 2, 1, 2}}) {
        select(c.first, 0xFFFF, c.last);
        // The notification is built by hand and sent to the grid's parent, as the grid would at
        // the end of a drag, so this covers the window's answer and not the dragging itself.
        tSPREADNOTIFY n{};
        n.hdr.hwndFrom = grid;
        n.hdr.idFrom = IDC_ED_GRID;
        n.hdr.code = SPN_ROWSDROPPED;
        n.row = c.drop;
        n.column = 0xFFFF;
        SendMessageA(window, WM_NOTIFY, IDC_ED_GRID, (LPARAM)&n);
        DWORD words[6] = {};
        SendMessageA(grid, SPM_GETSELECTION, 2, (LPARAM)words);
        // The third word is the first selected row and the fifth the number of rows. For the drop
        // on row 4 that is 3 and 2, so the last row is 3 + 2 - 1 = 4.
        EXPECT_EQ(words[2], c.newFirst) << "dropped on " << c.drop;
        EXPECT_EQ(words[2] + words[4] - 1, c.newLast) << "dropped on " << c.drop;
        for (DWORD r = 0; r < 5; ++r)
            EXPECT_EQ(rowEvent(r), before[r]) << "the rows stay";
    }
}

TEST_F(EditDetailsEdits, TheToolbarTakesTheFramesButtonImagesAndShowsItsTextsAsTips)
{
    // Static, because the function put in the table below is a lambda without captures, as a plain
    // function pointer requires, and it can still name a static object. It begins as zeroes, so
    // there are no images at first.
    static tSKIN skin{};
    HIMAGELIST lists[3];
    for (HIMAGELIST& l : lists) {
        // Room for 20 images of 16 by 16, filled from one strip 320 pixels wide. The buttons use
        // images 2 and 17, so a shorter strip would not reach the second.
        l = ImageList_Create(16, 16, ILC_COLOR24, 20, 0);
        HDC screen = GetDC(nullptr);
        HBITMAP strip = CreateCompatibleBitmap(screen, 16 * 20, 16);
        ReleaseDC(nullptr, screen);
        ImageList_Add(l, strip, nullptr);
        // ImageList_Add copies the picture, so the bitmap can be deleted at once.
        DeleteObject(strip);
    }
    markertest::Frame frame;
    frame.table.GetSkin = []() -> const tSKIN* { return &skin; };
    // Registered again after GetSkin is set, so that the window's code finds the skin above.
    Frame_RegisterServices(&frame.table);
    HWND toolbar = GetDlgItem(window, IDC_ED_TOOLBAR);
    auto button = [&](int index) {
        TBBUTTON b{};
        SendMessageA(toolbar, TB_GETBUTTON, (WPARAM)index, (LPARAM)&b);
        return b;
    };
    // Without images (the window was made before): the buttons show their texts.
    EXPECT_EQ((short)button(0).iBitmap, I_IMAGENONE);
    EXPECT_TRUE(button(0).fsStyle & BTNS_SHOWTEXT);
    for (int i = 0; i < 3; ++i)
        skin.himlMainButtons[i] = lists[i];
    // The window exists already, so the new images have to be applied to it: the normal, hot and
    // disabled lists go to the toolbar in that order.
    EditDetails_ApplyToolbarImages(window);
    EXPECT_EQ(button(0).iBitmap, 2);
    EXPECT_EQ(button(1).iBitmap, 17);
    EXPECT_FALSE(button(0).fsStyle & BTNS_SHOWTEXT) << "the text becomes the tip";
    EXPECT_EQ((HIMAGELIST)SendMessageA(toolbar, TB_GETIMAGELIST, 0, 0), lists[0]);
    EXPECT_EQ((HIMAGELIST)SendMessageA(toolbar, TB_GETHOTIMAGELIST, 0, 0), lists[1]);
    EXPECT_EQ((HIMAGELIST)SendMessageA(toolbar, TB_GETDISABLEDIMAGELIST, 0, 0), lists[2]);
    EXPECT_NE((HWND)SendMessageA(toolbar, TB_GETTOOLTIPS, 0, 0), nullptr);
    EXPECT_EQ(guitest::shoot(window, "editdetails_toolbar_images", {IDC_ED_TOOLBAR}), "");
    // A toolbar does not own its image lists, so the window goes first and the lists after it;
    // destroying them earlier would leave the toolbar with dead handles. The member is cleared so
    // that TearDown does not destroy the window again.
    DestroyWindow(window);
    window = nullptr;
    for (int i = 0; i < 3; ++i) {
        // The skin is static and outlives this test, so its entries are cleared along with the
        // lists.
        skin.himlMainButtons[i] = nullptr;
        ImageList_Destroy(lists[i]);
    }
}
