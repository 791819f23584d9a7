// The Edit Details window over a project, as a user sees and works it:
// choosing "Events" in "Show:" lists the project's events in the grid
// with the view's columns; a click on a header sorts by that column and a
// second click turns the order; a track typed into the Track cell of a
// selection of events moves them as one undoable action; Copy puts the
// selected rows on the clipboard as text.  The window is pictured.
#include <gtest/gtest.h>
#include <string.h>
#include <algorithm>
#include <string>
#include <vector>
#include "appfixture.h"
#include "editdetailswindow.h"
#include "spreadprobe.h"
#include "talun/undo.h"
#include "talunk.h"
#include <commctrl.h>
#include "talunk/spreadgrid.h"
#include "windowcapture.h"

namespace {

constexpr NANOTIME kSecond = YQ_NT_SECOND;
constexpr DWORD kVersion = 0x010000D0UL;

class EditDetailsWindow : public AppDocument {
protected:
    void SetUp() override
    {
        AppDocument::SetUp();
        appdoubles::shell().currentProject = doc;
        for (int i = 0; i < 3; ++i)
            addTrack(YQMT_AUDIO);
        const NANOTIME starts[5] = {6, 2, 9, 4, 1};
        for (int i = 0; i < 5; ++i)
            addEvent(trackAt(i % 3), starts[i] * kSecond, (i + 1) * kSecond);
        ASSERT_EQ(YqMetric_Open(&settings, "Talun", kVersion, "EditDetailsWindowTest"), S_OK);
        window = EditDetails_CreateWindow(nullptr, doc, settings);
        ASSERT_NE(window, nullptr);
        SetWindowPos(window, nullptr, 0, 0, 900, 320, SWP_NOZORDER);
        grid = GetDlgItem(window, IDC_ED_GRID);
        show = GetDlgItem(window, IDC_ED_SHOW);
        ASSERT_NE(grid, nullptr);
    }
    void TearDown() override
    {
        if (window)
            DestroyWindow(window);
        YqMetric_Close(settings);
        YqMetric_DeleteKey("Talun", kVersion, "EditDetailsWindowTest");
        appdoubles::shell().currentProject = nullptr;
        AppDocument::TearDown();
    }
    // Chooses a kind in "Show:" by its text, as the list's selection does.
    void choose(const char* name)
    {
        const LRESULT at = SendMessageA(show, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)name);
        ASSERT_GE(at, 0) << name;
        SendMessageA(show, CB_SETCURSEL, (WPARAM)at, 0);
        SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDC_ED_SHOW, CBN_SELCHANGE), (LPARAM)show);
    }
    std::string cell(DWORD row, DWORD column)
    {
        tSPREADCELLQUERY q{};
        q.row = row;
        q.column = column;
        SendMessageA(grid, SPM_GETCELL, 0, (LPARAM)&q);
        return q.text ? std::string(q.text, q.length) : std::string();
    }
    std::vector<std::string> columnTexts(DWORD column)
    {
        std::vector<std::string> out;
        const DWORD n = (DWORD)SendMessageA(grid, SPM_GETROWCOUNT, 0, 0);
        for (DWORD r = 0; r < n; ++r)
            out.push_back(cell(r, column));
        return out;
    }
    void clickHeader(DWORD column)
    {
        const RECT r = spreadprobe::cellRect(grid, 0, column);
        tSPREADLAYOUT l{};
        SendMessageA(grid, SPM_GETLAYOUT, 0, (LPARAM)&l);
        const LPARAM at = MAKELPARAM((r.left + r.right) / 2, l.columnHeaderHeight / 2);
        SendMessageA(grid, WM_MOUSEMOVE, 0, at);
        SendMessageA(grid, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageA(grid, WM_LBUTTONUP, 0, at);
    }
    HYQMETRIC settings = nullptr;
    HWND window = nullptr, grid = nullptr, show = nullptr;
};

}  // namespace

TEST_F(EditDetailsWindow, ShowsTheEventsAndSortsByAHeaderClick)
{
    EXPECT_EQ(SendMessageA(grid, SPM_GETROWCOUNT, 0, 0), 0) << "nothing before a kind is chosen";
    choose("Events");
    ASSERT_EQ(SendMessageA(grid, SPM_GETROWCOUNT, 0, 0), 5);
    // Sorted by Track (the view's sort column): track by track, by start.
    EXPECT_EQ(columnTexts(0), (std::vector<std::string>{"1", "1", "2", "2", "3"}));
    EXPECT_EQ(guitest::shoot(window, "editdetails_events", {IDC_ED_GRID, {IDC_ED_SHOW, guitest::Fit::none}}), "");
    // A click on Start sorts by it; a second click turns the order.
    clickHeader(1);
    std::vector<std::string> starts = columnTexts(1);
    EXPECT_TRUE(std::is_sorted(starts.begin(), starts.end())) << starts[0] << " .. " << starts[4];
    EXPECT_EQ(columnTexts(0), (std::vector<std::string>{"2", "2", "1", "1", "3"}));
    clickHeader(1);
    starts = columnTexts(1);
    EXPECT_TRUE(std::is_sorted(starts.rbegin(), starts.rend()));
    choose("Markers");
    EXPECT_EQ(SendMessageA(grid, SPM_GETROWCOUNT, 0, 0), 0) << "the project has no markers";
}

TEST_F(EditDetailsWindow, ATrackTypedForSelectedEventsMovesThemAndCopyGivesTheirText)
{
    choose("Events");
    // Rows 2 to 4 selected (tracks 2, 2, 3), the Track cell of row 2 current.
    SendMessageA(grid, SPM_SETCURRENTCELL, 2, 0);
    SendMessageA(grid, SPM_SETEXTENT, 4, 0);
    tSPREADSEL got{};
    SendMessageA(grid, SPM_GETSELECTION, 0, (LPARAM)&got);
    ASSERT_EQ(got.row, 2u);
    ASSERT_EQ(got.extentRow, 4u);
    DWORD before = 0;
    UndoHist_GetActionInfo(doc, 0, 0, &before);
    tSPREADCELLQUERY q{};
    q.row = 2;
    q.column = 0;
    char one[] = "1";
    q.text = one;
    SendMessageA(grid, SPM_SETCELL, 0, (LPARAM)&q);
    DWORD after = 0;
    UndoHist_GetActionInfo(doc, 0, 0, &after);
    EXPECT_EQ(after, before + 1) << "one action";
    EXPECT_EQ(columnTexts(0), (std::vector<std::string>{"1", "1", "1", "1", "1"}));

    // Copy with rows 1 and 2 selected as whole rows: their text, every
    // column; the column names only when the whole grid is selected.
    struct Case {
        DWORD row, last;
        size_t lines;
        bool names;
    };
    for (const Case c : {Case{1, 2, 2, false}, Case{0xFFFF, 0xFFFF, 6, true}}) {
        tSPREADVIEWSTATE v{c.row, 0xFFFF, c.last, 0xFFFF, 0, 0};
        SendMessageA(grid, SPM_RESTOREVIEW, sizeof v, (LPARAM)&v);
        SendMessageA(grid, WM_COPY, 0, 0);
        ASSERT_TRUE(OpenClipboard(nullptr));
        HANDLE data = GetClipboardData(CF_TEXT);
        const std::string text = data ? static_cast<const char*>(GlobalLock(data)) : "";
        if (data)
            GlobalUnlock(data);
        CloseClipboard();
        size_t lines = 0, tabs = 0;
        for (char ch : text) {
            lines += ch == '\n';
            tabs += ch == '\t';
        }
        EXPECT_EQ(text.rfind("Track\tStart\tLength\tEnd\t", 0) == 0, c.names) << text;
        EXPECT_EQ(lines, c.lines) << text;
        EXPECT_EQ(tabs, 13 * c.lines) << "fourteen cells a line";
    }
}

// The Windows half of interop/editdetailsviews_test.py's first step: in the
// program's own settings, the Events' "All fields" view is saved as "Mine"
// through the window: the name typed into the view list, the toolbar's
// Save button clicked.
TEST(DISABLED_EditDetailsWindowFiles, SavesMineFromTheWindow)
{
    appdoubles::clearPrefs();
    YQPROJECT* doc = Project_Create();
    ASSERT_NE(doc, nullptr);
    HYQMETRIC settings = nullptr;
    ASSERT_EQ(YqMetric_Open(&settings, "Talun", kVersion, nullptr), S_OK);
    HWND window = EditDetails_CreateWindow(nullptr, doc, settings);
    ASSERT_NE(window, nullptr);
    SetWindowPos(window, nullptr, 0, 0, 900, 320, SWP_NOZORDER);
    EditDetails_ShowKind(window, EDKIND_EVENTS);
    HWND views = GetDlgItem(window, IDC_ED_VIEWS);
    SetWindowTextA(views, "Mine");
    HWND toolbar = GetDlgItem(window, IDC_ED_TOOLBAR);
    ASSERT_NE(toolbar, nullptr);
    RECT r{};
    ASSERT_TRUE(SendMessageA(toolbar, TB_GETITEMRECT, 0, (LPARAM)&r));
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    SendMessageA(toolbar, WM_MOUSEMOVE, 0, at);
    SendMessageA(toolbar, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(toolbar, WM_LBUTTONUP, 0, at);
    char name[64] = "";
    EXPECT_GT(EditDetails_SavedViewName(settings, EDKIND_EVENTS, 0, name, sizeof name), 0);
    EXPECT_STREQ(name, "Mine");
    EXPECT_EQ(SendMessageA(views, CB_GETCOUNT, 0, 0), 3) << "two built-in views and Mine";
    DestroyWindow(window);
    YqMetric_Close(settings);
    Project_Destroy(doc);
}
