// The Explorer window of the running program, the Windows half of
// interop/explorerwnd_test.py: the script writes a WAV whose regions are in
// its "cue " and "LIST adtl" chunks; here the Explorer opens on pane 1,
// lists the file by a typed pattern, shows its regions, drags one onto a
// test pane and another onto the Tracks window (where it becomes an event
// of the region's range), and closes, which writes setting 1102; a setting
// of a wrong size opens with the layout of a first start.  What the script judges is
// written to TALUN_OUT.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <vector>
#include "talunk.h"
#include "talun/dispatcher.h"
#include "talun/docpane.h"
#include "talun/droptarget.h"
#include "talun/explorerwnd.h"
#include "talun/fileopen.h"
#include "talun/job.h"
#include "talun/mainframe.h"
#include "talun/prefs.h"
#include "talun/project.h"
#include "talun/trackview.h"
#include "windowcapture.h"
#include "programrun.h"

namespace {

HWND g_frame = nullptr;
const char kFolder[] = "C:\\ex_wnd";

std::string outDir()
{
    const char* out = getenv("TALUN_OUT");
    return out ? out : "";
}

void writeText(const std::string& name, const std::string& text)
{
    if (FILE* f = fopen((outDir() + "\\" + name).c_str(), "wb")) {
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
    }
}

// What the test pane's drop operation heard.
struct Dropped {
    int code;
    std::vector<tOPENREQUEST> requests;
};
std::vector<Dropped> g_drops;

LONG recordDrop(tDOCPANE*, HYQLIST requests, int, int, int code)
{
    Dropped d{code, {}};
    for (LONG i = 0; requests && i < requests->count; ++i)
        d.requests.push_back(*FileOpen_GetRequest(requests, i));
    g_drops.push_back(d);
    return code == DPDROP_OVER ? 200 : 1;
}
LRESULT paneHandler(tDOCPANE* pane, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(pane->hwnd, message, wParam, lParam);
}
const tDOCPANECLASS kDropPane = {paneHandler, nullptr, nullptr, nullptr, nullptr, recordDrop};

void pump(int ms)
{
    const DWORD end = GetTickCount() + (DWORD)ms;
    do {
        pumpFrame();
        Sleep(5);
    } while ((int)(end - GetTickCount()) > 0);
}

HWND explorerPane(int id) { return GetDlgItem(ExplorerWnd_Control(), id); }

// A first start may show the Explorer already: the View command would close it then.
void openExplorer()
{
    if (!ExplorerWnd_Control())
        SendMessageA(g_frame, WM_COMMAND, TALUN_CMD_VIEWEXPLORER, 0);
    pump(200);
}

void closeExplorer()
{
    if (ExplorerWnd_Control())
        SendMessageA(g_frame, WM_COMMAND, TALUN_CMD_VIEWEXPLORER, 0);
    pump(100);
}

void typePath(const char* text)
{
    HWND combo = explorerPane(EXPPANE_COMBO);
    HWND edit = reinterpret_cast<HWND>(SendMessageA(combo, CBEM_GETEDITCONTROL, 0, 0));
    // Enter acts on the control that has the focus.  Another program's
    // window shown on the shared display can take the activation, and the
    // focus with it, between the two: the frame is brought forward again
    // until the edit holds the focus as the command is sent.
    for (int attempt = 0; attempt < 20; ++attempt) {
        SetForegroundWindow(g_frame);
        SetFocus(edit);
        if (GetFocus() == edit)
            break;
        pump(100);
    }
    ASSERT_EQ(GetFocus(), edit) << "the path edit takes the focus";
    SetWindowTextA(edit, text);
    SendMessageA(ExplorerWnd_Control(), WM_COMMAND, IDOK, 0);
    pump(100);
}

std::vector<uint8_t> setting(LONG id)
{
    std::vector<uint8_t> bytes(4096);
    const DWORD got = YqGetMetricBinary(Settings_GetStore(), id, bytes.data(), (DWORD)bytes.size());
    bytes.resize(got);
    return bytes;
}

// The Explorer showing the regions of the copied file, with region `index`
// selected; the region list, or null.
HWND showRegions(int index)
{
    typePath("C:\\ex_wnd\\*.wav");
    if (::testing::Test::HasFatalFailure())
        return nullptr;
    HWND list = explorerPane(EXPPANE_LIST);
    // The list is refilled from the typed pattern as the window's messages run.
    for (int waited = 0; waited < 5000 && SendMessageA(list, LVM_GETITEMCOUNT, 0, 0) != 1; waited += 50)
        pump(50);
    if (SendMessageA(list, LVM_GETITEMCOUNT, 0, 0) != 1)
        return nullptr;
    // Selecting the file fills the region list from its chunks.
    ListView_SetItemState(list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    pump(100);
    HWND regions = explorerPane(EXPPANE_REGIONS);
    if (!IsWindowVisible(regions))
        SendMessageA(ExplorerWnd_Control(), WM_COMMAND, EXPCMD_REGIONVIEW, 0);
    pump(50);
    if (ListView_GetItemCount(regions) <= index)
        return regions;
    ListView_SetItemState(regions, -1, 0, LVIS_SELECTED);
    ListView_SetItemState(regions, index, LVIS_SELECTED, LVIS_SELECTED);
    return regions;
}

// A drag of the selected region from the region list to a screen point, as
// the mouse makes it; FALSE when the control took no part in it.
bool dragRegionTo(HWND regions, int index, POINT screen)
{
    HWND control = ExplorerWnd_Control();
    NMLISTVIEW begin{};
    begin.hdr.hwndFrom = regions;
    begin.hdr.idFrom = EXPPANE_REGIONS;
    begin.hdr.code = LVN_BEGINDRAG;
    begin.iItem = index;
    SendMessageA(control, WM_NOTIFY, EXPPANE_REGIONS, reinterpret_cast<LPARAM>(&begin));
    if (GetCapture() != control)
        return false;
    POINT at = screen;
    ScreenToClient(control, &at);
    SendMessageA(control, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    SendMessageA(control, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    pump(100);
    return true;
}

class DISABLED_ExplorerWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        g_frame = App_Init(GetModuleHandleA(nullptr));
        if (!g_frame)
            return;
        ShowWindow(g_frame, SW_RESTORE);
        SetWindowPos(g_frame, nullptr, 10, 10, 1000, 720, SWP_NOZORDER);
        pumpFrame();
    }
    static void TearDownTestSuite() { closeProgram(g_frame); }
    void SetUp() override
    {
        ASSERT_NE(g_frame, nullptr) << "start-up gave no frame";
        ASSERT_FALSE(outDir().empty()) << "run from interop/explorerwnd_test.py";
        CreateDirectoryA(kFolder, nullptr);
        ASSERT_TRUE(CopyFileA((outDir() + "\\regions.wav").c_str(), (std::string(kFolder) + "\\take.wav").c_str(),
                              FALSE));
        CopyFileA((outDir() + "\\regions.wav").c_str(), (std::string(kFolder) + "\\other.aif.txt").c_str(), FALSE);
    }
    void TearDown() override
    {
        closeExplorer();
        DeleteFileA((std::string(kFolder) + "\\take.wav").c_str());
        DeleteFileA((std::string(kFolder) + "\\other.aif.txt").c_str());
        RemoveDirectoryA(kFolder);
    }
};

}  // namespace

TEST_F(DISABLED_ExplorerWindow, ListsRegionsDragsOneOntoAPaneAndKeepsItsState)
{
    openExplorer();
    HWND control = ExplorerWnd_Control();
    ASSERT_NE(control, nullptr) << "the Explorer holds the explorer control";
    ASSERT_TRUE(IsWindowVisible(control));
    HWND regions = showRegions(1);
    ASSERT_NE(regions, nullptr) << "only the .wav file is listed";
    std::string shown;
    for (int i = 0; i < ListView_GetItemCount(regions); ++i) {
        char name[128] = "", start[64] = "", length[64] = "";
        ListView_GetItemText(regions, i, 0, name, sizeof(name));
        ListView_GetItemText(regions, i, 1, start, sizeof(start));
        ListView_GetItemText(regions, i, 3, length, sizeof(length));
        shown += std::string(name) + "\t" + start + "\t" + length + "\n";
    }
    writeText("regions_shown.txt", shown);
    char caption[256] = "";
    GetWindowTextA(explorerPane(EXPPANE_CAPTION), caption, sizeof(caption));
    writeText("caption.txt", caption);
    EXPECT_EQ(guitest::shoot(GetParent(control), "explorer_window", {EXPPANE_LIST, EXPPANE_REGIONS}), "");

    // The second region dragged onto a test pane.
    WINDOWPLACEMENT wp = {};
    wp.length = sizeof(wp);
    wp.showCmd = SW_SHOWNORMAL;
    wp.rcNormalPosition = RECT{650, 420, 850, 560};
    tDOCPANE* target = DocPane_CreateFloating(&kDropPane, 310, "Drop here", &wp, 0, FALSE, 0);
    ASSERT_NE(target, nullptr);
    SetWindowPos(target->hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    pump(100);
    ASSERT_GE(ListView_GetItemCount(regions), 2);
    g_drops.clear();
    RECT r;
    GetWindowRect(target->hwnd, &r);
    ASSERT_TRUE(dragRegionTo(regions, 1, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}))
        << "the frame took part in the drag";
    const Dropped* drop = nullptr;
    // A left-button drag arrives as a drop from outside the pane's own drags.
    for (const Dropped& d : g_drops)
        if (d.code == DPDROP_DROP || d.code == DPDROP_SHELL)
            drop = &d;
    ASSERT_NE(drop, nullptr) << "the pane under the point got the drop";
    ASSERT_EQ(drop->requests.size(), 1u);
    const tOPENREQUEST& q = drop->requests[0];
    char ref[512];
    snprintf(ref, sizeof(ref), "%s\t%lu\t%lld\t%lld\n", q.szPath, (unsigned long)q.fdwFlags, (long long)q.llStart,
             (long long)q.llLength);
    writeText("dropped.txt", ref);
    EXPECT_TRUE(q.fdwFlags & YQOPENF_RANGE);
    DocPane_Destroy(target);

    // Closing writes the state; the script decodes it.
    EXPLORERSTATE live;
    SendMessageA(control, EXM_GETSTATE, 0, reinterpret_cast<LPARAM>(&live));
    char expect[700];
    snprintf(expect, sizeof(expect), "%lu\t%d\t%d\t%d\t%s\n", (unsigned long)(live.flags & 0x3F), live.treeWidth,
             live.regionSplit, live.previewDelay, live.startPath);
    writeText("state_live.txt", expect);
    closeExplorer();
    ASSERT_EQ(ExplorerWnd_Control(), nullptr);
    const std::vector<uint8_t> saved = setting(EXPLORER_STATE_SETTING);
    if (FILE* f = fopen((outDir() + "\\state1102.bin").c_str(), "wb")) {
        fwrite(saved.data(), 1, saved.size(), f);
        fclose(f);
    }
    const std::vector<uint8_t> patterns = setting(EXPLORER_PATTERNS_SETTING);
    if (FILE* f = fopen((outDir() + "\\patterns1104.bin").c_str(), "wb")) {
        fwrite(patterns.data(), 1, patterns.size(), f);
        fclose(f);
    }
}

TEST_F(DISABLED_ExplorerWindow, ASettingOfAnotherSizeOpensWithTheFirstStartLayout)
{
    // One byte short of the record, and a record with damaged values.
    std::vector<uint8_t> shortRecord(EXPSTATE_BYTES - 1, 0x41);
    ASSERT_EQ(YqSetMetricBinary(Settings_GetStore(), EXPLORER_STATE_SETTING, shortRecord.data(),
                                (DWORD)shortRecord.size()),
              S_OK);
    openExplorer();
    HWND control = ExplorerWnd_Control();
    ASSERT_NE(control, nullptr);
    EXPLORERSTATE s;
    SendMessageA(control, EXM_GETSTATE, 0, reinterpret_cast<LPARAM>(&s));
    EXPECT_EQ(s.flags & 0x3F, (DWORD)(EXPSF_KNOWNONLY | EXPSF_TREE | EXPSF_SUMMARY));
    EXPECT_TRUE(IsWindowVisible(explorerPane(EXPPANE_TREE)));
    EXPECT_FALSE(IsWindowVisible(explorerPane(EXPPANE_REGIONS)));
    const SIZE* font = YqGetUIFontSize(100);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(s.treeWidth, 30 * font->cx) << "30 times the UI font's size";
    char text[700];
    snprintf(text, sizeof(text), "%lu\t%d\t%d\n", (unsigned long)(s.flags & 0x3F), s.treeWidth, s.previewDelay);
    writeText("state_default.txt", text);
    closeExplorer();
    EXPECT_EQ(setting(EXPLORER_STATE_SETTING).size(), (size_t)EXPSTATE_BYTES) << "closing writes a whole record";
}

// The second region dragged onto the Tracks window, Shift held so that the
// drop lands at the point's own time: a new track with one event there,
// whose take is the region (its start and length in the file; the script
// judges them against the chunks it wrote).
TEST_F(DISABLED_ExplorerWindow, ARegionDraggedOntoTheTracksLandsAsAnEvent)
{
    openExplorer();
    ASSERT_NE(ExplorerWnd_Control(), nullptr);
    HWND regions = showRegions(1);
    ASSERT_NE(regions, nullptr);
    ASSERT_GE(ListView_GetItemCount(regions), 2);
    YQPROJECT* doc = App_GetCurrentProject();
    tTRACKVIEW* view = MainFrame_GetTracksView();
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(view, nullptr) << "the frame shows its Tracks window";
    const LONG tracksBefore = doc->hTracks ? doc->hTracks->count : 0;
    // A point of the event area below any track, clear of other panes.
    POINT at{view->dataRect.left + 120, view->dataRect.bottom - 20};
    const NANOTIME expected = TrackView_XToTime(view, at.x);
    ClientToScreen(view->hwnd, &at);
    tDOCPANE* under = DocPane_FindByWindow(WindowFromPoint(at));
    ASSERT_NE(under, nullptr);
    ASSERT_EQ(under, MainFrame_GetRecord()->pTracksPane) << "the point shows the Tracks window";
    BYTE keys[256];
    GetKeyboardState(keys);
    const BYTE shift = keys[VK_SHIFT];
    keys[VK_SHIFT] = 0x80;
    SetKeyboardState(keys);
    const bool dragged = dragRegionTo(regions, 1, at);
    keys[VK_SHIFT] = shift;
    SetKeyboardState(keys);
    ASSERT_TRUE(dragged) << "the frame took part in the drag";
    ASSERT_EQ(doc->hTracks ? doc->hTracks->count : 0, tracksBefore + 1) << "a new track at the end";
    YQTRACK* track = reinterpret_cast<YQTRACK**>(doc->hTracks->storage)[tracksBefore];
    ASSERT_EQ(track->hEvents ? track->hEvents->count : 0, 1);
    YQTRACKEVENT* e = reinterpret_cast<YQTRACKEVENT**>(track->hEvents->storage)[0];
    EXPECT_EQ(e->ntStart, expected) << "at the drop point's time";
    ASSERT_NE(e->pActiveTake, nullptr);
    EXPECT_EQ(e->ntLength, e->pActiveTake->ntStrmLength) << "as long as the region";
    char line[600];
    snprintf(line, sizeof(line), "%s\t%lld\t%lld\t%lld\n", e->pActiveTake->pMedia->szFilePath,
             (long long)e->pActiveTake->ntStrmStart, (long long)e->pActiveTake->ntStrmLength, (long long)e->ntLength);
    writeText("tracksdrop.txt", line);
    EXPECT_EQ(guitest::shoot(MainFrame_GetWindow(), "explorer_region_on_tracks", {}), "");
    // The drop is not kept: the close's question about the changes is
    // answered No.
    Job_RunModalLoop();
    pump(200);
    YqMsgBoxSetHook([](LPARAM, HWND, LPCSTR, LPCSTR, UINT) -> int { return IDNO; }, 0);
}
