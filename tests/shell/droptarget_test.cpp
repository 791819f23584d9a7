// Files dropped on the running frame and drags between its panes: a
// WM_DROPFILES built by hand (a DROPFILES block in global memory) opens
// its files by kind, projects through the file-open path and media through
// the pane under the drop; a drag back onto its own pane skips the
// file-open path; moving between panes tells the first it was left before
// the second hears the drag; files that cannot be opened give one message
// and nothing else.  The look-ups of the frame's panes.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>
#include <stdio.h>
#include <string>
#include <vector>
#include "talunk.h"
#include "talun/dispatcher.h"
#include "talun/droptarget.h"
#include "panesreach.h"
#include "talun/fileopen.h"
#include "talun/mainframe.h"
#include "shellfiles.h"
#include "windowcapture.h"
#include "programrun.h"

namespace {

HWND g_frame = nullptr;
std::vector<std::string> g_boxes;

int CALLBACK noteBox(LPARAM, HWND, LPCSTR text, LPCSTR, UINT)
{
    g_boxes.push_back(text ? text : "");
    return IDOK;
}

// What the panes' drop operations heard: pane id, code, the kinds of the
// list's requests (none for no list).
struct Heard {
    LONG pane;
    int code;
    std::vector<LONG> kinds;
    bool operator==(const Heard& o) const { return pane == o.pane && code == o.code && kinds == o.kinds; }
};
std::vector<Heard> g_heard;
LONG g_accept = 0;

LONG recordDrop(tDOCPANE* pane, HYQLIST requests, int, int, int code)
{
    Heard h{pane->idPane, code, {}};
    for (LONG i = 0; requests && i < requests->count; ++i)
        h.kinds.push_back(FileOpen_GetRequest(requests, i)->eKind);
    g_heard.push_back(h);
    return code == DPDROP_OVER ? 100 + pane->idPane : code == DPDROP_QUERY ? g_accept : 0;
}
LRESULT paneHandler(tDOCPANE* pane, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(pane->hwnd, message, wParam, lParam);
}
const tDOCPANECLASS kDropPane = {paneHandler, nullptr, nullptr, nullptr, nullptr, recordDrop};

constexpr LONG kPaneA = 301, kPaneB = 302;

tDOCPANE* openPane(LONG id, int x, int y)
{
    WINDOWPLACEMENT wp = {};
    wp.length = sizeof(wp);
    wp.showCmd = SW_SHOWNORMAL;
    wp.rcNormalPosition = RECT{x, y, x + 160, y + 120};
    tDOCPANE* pane = DocPane_CreateFloating(&kDropPane, id, ("Drop " + std::to_string(id)).c_str(), &wp, 0, FALSE, 0);
    if (pane && pane->hwnd)
        SetWindowPos(pane->hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    return pane;
}

POINT centreOf(HWND w)
{
    RECT r;
    GetWindowRect(w, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

std::string tempFile(const std::string& name, const std::vector<unsigned char>& bytes)
{
    char dir[MAX_PATH];
    GetTempPathA(sizeof(dir), dir);
    const std::string path = std::string(dir) + "talun_drop_" + name;
    if (FILE* f = fopen(path.c_str(), "wb")) {
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    return path;
}

// A drop as the shell hands it over: the files at a point of the frame's
// client area.
HGLOBAL dropBlock(const std::vector<std::string>& files, POINT client)
{
    size_t size = sizeof(DROPFILES) + 1;
    for (const std::string& f : files)
        size += f.size() + 1;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    auto* d = static_cast<DROPFILES*>(GlobalLock(block));
    d->pFiles = sizeof(DROPFILES);
    d->pt = client;
    d->fNC = FALSE;
    d->fWide = FALSE;
    char* at = reinterpret_cast<char*>(d + 1);
    for (const std::string& f : files) {
        memcpy(at, f.c_str(), f.size() + 1);
        at += f.size() + 1;
    }
    GlobalUnlock(block);
    return block;
}

HYQLIST listOf(const std::vector<std::string>& files)
{
    HYQLIST list = nullptr;
    for (const std::string& f : files)
        EXPECT_EQ(FileOpen_AddFile(&list, f.c_str(), 0, -1, YQOPEN_UNCLASSIFIED, nullptr), S_OK);
    return list;
}

std::vector<std::string> openedKinds()
{
    std::vector<std::string> out;
    for (const shellfiles::Opened& o : shellfiles::opened())
        out.push_back(o.what + ":" + o.path.substr(o.path.find_last_of('\\') + 1));
    return out;
}

class DISABLED_DropTarget : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        g_frame = App_Init(GetModuleHandleA(nullptr));
        if (!g_frame)
            return;
        ShowWindow(g_frame, SW_RESTORE);
        SetWindowPos(g_frame, nullptr, 20, 20, 900, 700, SWP_NOZORDER);
        // The frame's own area is where no pane lies: the Tracks window,
        // which covers it, is closed for these drags.
        if (tDOCPANE* tracks = static_cast<tDOCPANE*>(MainFrame_GetRecord()->pTracksPane))
            DestroyWindow(tracks->hwnd);
        a_ = openPane(kPaneA, 100, 200);
        b_ = openPane(kPaneB, 400, 200);
        pumpFrame();
    }
    static void TearDownTestSuite() { closeProgram(g_frame); }
    void SetUp() override
    {
        ASSERT_NE(g_frame, nullptr) << "start-up gave no frame";
        ASSERT_NE(a_, nullptr);
        ASSERT_NE(b_, nullptr);
        pumpFrame();
        shellfiles::installLoggingHandlers();
        ASSERT_TRUE(YqMsgBoxSetHook(noteBox, 0));
        g_boxes.clear();
        g_heard.clear();
        wav_ = tempFile("a.wav", shellfiles::wav(800));
        project_ = tempFile("p.tal", shellfiles::projectHeader());
        junk_ = tempFile("junk.txt", shellfiles::bytesOf("nothing to open here"));
    }
    void TearDown() override { YqMsgBoxSetAppData(App_GetInstance(), g_frame, App_GetFullTitle()); }
    static tMAINFRAME* frame() { return MainFrame_GetRecord(); }

    static tDOCPANE* a_;
    static tDOCPANE* b_;
    std::string wav_, project_, junk_;
};
tDOCPANE* DISABLED_DropTarget::a_ = nullptr;
tDOCPANE* DISABLED_DropTarget::b_ = nullptr;

}  // namespace

// WM_DROPFILES from the shell, by what it holds and where it lands.
TEST_F(DISABLED_DropTarget, DroppedFilesOpenByKind)
{
    const POINT overA = centreOf(a_->hwnd);
    RECT client;
    GetClientRect(g_frame, &client);
    POINT overFrame{client.right - 20, 60};
    ClientToScreen(g_frame, &overFrame);
    ASSERT_EQ(WindowFromPoint(overFrame), g_frame)
        << "a spot of the frame no pane covers: " << guitest::className(WindowFromPoint(overFrame));
    ASSERT_EQ(WindowFromPoint(overA), a_->hwnd) << guitest::className(WindowFromPoint(overA));
    const std::string none = "None of the files dropped on Talun could be opened.";
    const struct {
        const char* what;
        std::vector<std::string> files;
        POINT at;
        std::vector<std::string> opened;
        std::vector<Heard> heard;
        std::vector<std::string> boxes;
    } rows[] = {
        {"media on a pane", {wav_}, overA, {}, {{kPaneA, DPDROP_SHELL, {YQOPEN_AUDIO}}}, {}},
        {"a project on a pane", {project_}, overA, {"project:talun_drop_p.tal"}, {}, {}},
        {"media and a project", {wav_, project_}, overA, {"project:talun_drop_p.tal"},
         {{kPaneA, DPDROP_SHELL, {YQOPEN_AUDIO}}}, {}},
        {"nothing that opens", {junk_}, overA, {}, {}, {none}},
        {"media where no pane is", {wav_}, overFrame, {}, {}, {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        shellfiles::opened().clear();
        g_heard.clear();
        g_boxes.clear();
        POINT client = r.at;
        ScreenToClient(g_frame, &client);
        EXPECT_EQ(SendMessageA(g_frame, WM_DROPFILES, (WPARAM)dropBlock(r.files, client), 0), 0);
        EXPECT_EQ(openedKinds(), r.opened);
        EXPECT_EQ(g_heard, r.heard);
        EXPECT_EQ(g_boxes, r.boxes);
        EXPECT_EQ(frame()->pDropTargetPane, nullptr);
    }
}

// A drag from pane A: over A, then B (A hears the leave first), over the
// frame itself (no pane is asked); dropped back on A it reaches A whole,
// without the file-open path.
TEST_F(DISABLED_DropTarget, DragsRouteBetweenPanes)
{
    tMAINFRAME* f = frame();
    const POINT overA = centreOf(a_->hwnd), overB = centreOf(b_->hwnd);
    HYQLIST list = listOf({wav_, project_, junk_});
    ASSERT_EQ(DropTarget_CheckFiles(f, list, kPaneA), 1);
    EXPECT_EQ(list->count, 2) << "the file that opens as nothing left the list";
    EXPECT_EQ(FileOpen_GetRequest(list, 0)->eKind, YQOPEN_PROJECT) << "the project first";
    EXPECT_EQ(f->fRefuseDrop, 0);
    EXPECT_EQ(f->idDragSourcePane, kPaneA);

    EXPECT_EQ(DocPane_DispatchDragOver(f, list, overA.x, overA.y), 100 + kPaneA);
    EXPECT_EQ(DocPane_DispatchDragOver(f, list, overA.x + 5, overA.y), 100 + kPaneA);
    EXPECT_EQ(DocPane_DispatchDragOver(f, list, overB.x, overB.y), 100 + kPaneB);
    const std::vector<LONG> both = {YQOPEN_PROJECT, YQOPEN_AUDIO};
    EXPECT_EQ(g_heard, (std::vector<Heard>{{kPaneA, DPDROP_OVER, both},
                                           {kPaneA, DPDROP_OVER, both},
                                           {kPaneA, DPDROP_LEAVE, {}},
                                           {kPaneB, DPDROP_OVER, both}}));
    EXPECT_EQ(f->pDropTargetPane, b_);

    // The source answers a query with yes whatever it says; B says what it says.
    g_heard.clear();
    g_accept = 0;
    EXPECT_EQ(DocPane_QueryDrop(f, overA.x, overA.y), 1);
    EXPECT_EQ(DocPane_QueryDrop(f, overB.x, overB.y), 0);
    g_accept = 7;
    EXPECT_EQ(DocPane_QueryDrop(f, overB.x, overB.y), 7);

    g_heard.clear();
    EXPECT_EQ(DocPane_DispatchDrop(f, list, overA.x, overA.y, TRUE), 1);
    EXPECT_EQ(g_heard, (std::vector<Heard>{{kPaneB, DPDROP_LEAVE, both}, {kPaneA, DPDROP_DROP, both}}));
    EXPECT_EQ(openedKinds(), std::vector<std::string>{}) << "nothing went through the file-open path";
    EXPECT_EQ(f->pDropTargetPane, nullptr);

    // Dropped on B instead, the project opens and B gets the rest.
    g_heard.clear();
    EXPECT_EQ(DocPane_DispatchDrop(f, list, overB.x, overB.y, TRUE), 1);
    EXPECT_EQ(openedKinds(), std::vector<std::string>{"project:talun_drop_p.tal"});
    EXPECT_EQ(g_heard, (std::vector<Heard>{{kPaneB, DPDROP_DROP, {YQOPEN_AUDIO}}}));

    // Leaving tells the target, with no list, and clears the source.
    DocPane_DispatchDragOver(f, list, overB.x, overB.y);
    g_heard.clear();
    EXPECT_EQ(DropTarget_Leave(f), 1);
    EXPECT_EQ(g_heard, (std::vector<Heard>{{kPaneB, DPDROP_LEAVE, {}}}));
    EXPECT_EQ(f->pDropTargetPane, nullptr);
    EXPECT_EQ(f->idDragSourcePane, 0);
    FileOpen_FreeList(list);

    // A list without media shows the open cursor and asks no pane; a list
    // of nothing that opens is refused.
    HYQLIST project = listOf({project_});
    g_heard.clear();
    ASSERT_EQ(DropTarget_CheckFiles(f, project, kPaneB), 1);
    EXPECT_EQ(f->fRefuseDrop, 1);
    EXPECT_EQ(DocPane_DispatchDragOver(f, project, overA.x, overA.y), DROPCURSOR_OPEN);
    EXPECT_EQ(g_heard, std::vector<Heard>{});
    DropTarget_Leave(f);
    FileOpen_FreeList(project);
    HYQLIST junk = listOf({junk_});
    EXPECT_EQ(DropTarget_CheckFiles(f, junk, kPaneB), 0);
    FileOpen_FreeList(junk);
}

// The frame's panes by id and by window, the active one, and bringing a
// floating pane on top of another.
TEST_F(DISABLED_DropTarget, PaneLookUps)
{
    EXPECT_EQ(DocPane_FindById(kPaneA), a_);
    EXPECT_EQ(DocPane_FindById(kPaneB), b_);
    EXPECT_EQ(DocPane_FindById(999), nullptr);
    HWND child = CreateWindowExA(0, "STATIC", "inside", WS_CHILD | WS_VISIBLE, 5, 5, 40, 20, a_->hwnd, nullptr,
                                 nullptr, nullptr);
    EXPECT_EQ(DocPane_FindByWindow(child), a_) << "a window inside a pane";
    EXPECT_EQ(DocPane_FindByWindow(a_->hwnd), a_);
    EXPECT_EQ(DocPane_FindByWindow(g_frame), nullptr);
    EXPECT_EQ(DocPane_FindByWindow(nullptr), nullptr);
    DestroyWindow(child);

    // Overlapping, the one brought forward shows at the shared spot.
    SetWindowPos(b_->hwnd, nullptr, 180, 220, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    const POINT shared{200, 260};
    for (tDOCPANE* p : {a_, b_, a_}) {
        DocPane_BringToFront(p);
        pumpFrame();
        EXPECT_EQ(WindowFromPoint(shared), p->hwnd) << p->idPane;
    }
    SetWindowPos(b_->hwnd, nullptr, 400, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);

    tMAINFRAME* f = frame();
    void* active = f->pActivePane;
    f->pActivePane = b_;
    EXPECT_EQ(DocPane_GetActiveWindow(), b_->hwnd);
    f->pActivePane = nullptr;
    EXPECT_EQ(DocPane_GetActiveWindow(), nullptr);
    f->pActivePane = active;
}

namespace {

LRESULT refusingHandler(tDOCPANE* pane, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLOSE)
        return 0;  // stays open
    return DefWindowProcA(pane->hwnd, message, wParam, lParam);
}
const tDOCPANECLASS kRefusingPane = {refusingHandler, nullptr, nullptr, nullptr, nullptr, nullptr};

}  // namespace

// Closing the active pane (the frame's command 40602) closes it; a pane
// that stays open on WM_CLOSE ends the command instead of holding it.
TEST_F(DISABLED_DropTarget, ClosingTheActivePaneEndsAtOneThatStaysOpen)
{
    tMAINFRAME* f = frame();
    WINDOWPLACEMENT wp = {};
    wp.length = sizeof(wp);
    wp.showCmd = SW_SHOWNORMAL;
    wp.rcNormalPosition = RECT{600, 400, 700, 480};
    tDOCPANE* closing = DocPane_CreateFloating(&kDropPane, 303, "Closes", &wp, 0, FALSE, 0);
    tDOCPANE* staying = DocPane_CreateFloating(&kRefusingPane, 304, "Stays", &wp, 0, FALSE, 0);
    ASSERT_NE(closing, nullptr);
    ASSERT_NE(staying, nullptr);
    HWND closingWindow = closing->hwnd, stayingWindow = staying->hwnd;

    f->pActivePane = closing;
    SendMessageA(g_frame, WM_COMMAND, MAKEWPARAM(40602, 1), 0);
    EXPECT_FALSE(IsWindow(closingWindow));
    EXPECT_EQ(DocPane_FindById(303), nullptr);
    EXPECT_EQ(f->pActivePane, nullptr);

    f->pActivePane = staying;
    SendMessageA(g_frame, WM_COMMAND, MAKEWPARAM(40602, 1), 0);  // returns
    EXPECT_TRUE(IsWindow(stayingWindow));
    EXPECT_EQ(DocPane_FindById(304), staying);
    f->pActivePane = nullptr;
    DestroyWindow(stayingWindow);
    EXPECT_EQ(DocPane_FindById(304), nullptr);
}
