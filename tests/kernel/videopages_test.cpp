// The property pages of video plug-ins: the first page of an effect
// embedded in a window with the kernel's page site, hidden and shown, and
// all pages in the system's property frame.
#include "videohost_fixture.h"
#include "display_check.h"
#include "windowcapture.h"

using namespace vfx;

namespace {

// EnumThreadWindows passes this struct to the callback through its LPARAM. The callback takes the
// first visible window that has no owner and returns FALSE to end the search there; hidden windows
// and owned pop-ups are passed over.
struct FrameFinder {
    DWORD thread;
    HWND found = nullptr;
    static BOOL CALLBACK each(HWND w, LPARAM p)
    {
        FrameFinder* f = (FrameFinder*)p;
        if (IsWindowVisible(w) && GetWindow(w, GW_OWNER) == nullptr) {
            f->found = w;
            return FALSE;
        }
        return TRUE;
    }
};

// Runs on a second thread, because the call that opens the frame does not return to the test until
// the frame is closed. The initial text of problems is itself a failure message, so a frame that
// never appears is reported without further code; a screenshot replaces it with its own result,
// which is empty on success.
struct FrameShot {
    DWORD thread = 0;
    std::string problems = "the property frame did not open";
    static DWORD WINAPI run(LPVOID p)
    {
        FrameShot* s = (FrameShot*)p;
        FrameFinder f{s->thread};
        // At most 200 rounds of 50 ms, about 10 seconds, so the search gives up before the 15
        // seconds the test waits for this thread are over.
        for (int i = 0; i < 200; ++i) {
            Sleep(50);
            // The callback writes found just on a match, so without this reset a handle from an
            // earlier round would outlive its window.
            f.found = nullptr;
            EnumThreadWindows(s->thread, FrameFinder::each, (LPARAM)&f);
            // The frame can be visible before its contents exist, so a first child window is
            // required as well, and the 300 ms leave it time to paint.
            if (f.found && FindWindowExW(f.found, nullptr, nullptr, nullptr)) {
                Sleep(300);
                s->problems = guitest::shoot(f.found, "videofx_invert_frame",
                                             {VIDEOTESTFX_ID_LABEL, {VIDEOTESTFX_ID_AMOUNT, guitest::Fit::width}});
                break;
            }
        }
        // Cancelled as a user would, or closed whatever showed.
        if (f.found)
            PostMessageW(f.found, WM_COMMAND, IDCANCEL, 0);
        return 0;
    }
};

}  // namespace

TEST(VideoPluginPages, TheFirstPageEmbedsShowsAndHides)
{
    NEED_DISPLAY();
    NEED_VIDEO_PLUGINS();
    tYQVIDEOFILTERCACHE* r = newRecord(CLSID_TalunTestInvert);
    setAmount(r, 0.75f);
    CAUUID pages = {};
    EXPECT_EQ(YqVideoPlugin_GetPropPagesIDs(&pages, nullptr), E_POINTER);
    ASSERT_EQ(YqVideoPlugin_GetPropPagesIDs(&pages, r->transform), S_OK);
    ASSERT_EQ(pages.cElems, 1u);
    EXPECT_TRUE(IsEqualCLSID(pages.pElems[0], CLSID_TalunTestInvertPage));
    // The array of page ids was allocated for the caller, who has to release it with the COM
    // allocator.
    CoTaskMemFree(pages.pElems);

    HWND parent = CreateWindowExW(0, L"STATIC", L"Video effect", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 320, 160,
                                  nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
    ASSERT_EQ(YqVideoFilterCache_InitView(r, nullptr, parent, 0), S_OK);
    ASSERT_NE(r->view.page, nullptr);
    ASSERT_NE(r->view.site, nullptr);
    EXPECT_EQ(r->view.info.size.cx, 200);
    LCID locale = 0;
    EXPECT_EQ(r->view.site->GetLocaleID(&locale), S_OK);
    EXPECT_EQ(locale, (LCID)LOCALE_USER_DEFAULT);
    // Starts as a non-null value, so the null check below proves that the site wrote to it.
    IUnknown* container = (IUnknown*)1;
    EXPECT_EQ(r->view.site->GetPageContainer(&container), S_FALSE);
    EXPECT_EQ(container, nullptr);
    EXPECT_EQ(YqVfxView_ShowPropPage(&r->view), S_OK);
    EXPECT_EQ(r->view.shown, 1);
    HWND page = FindWindowExW(parent, nullptr, L"STATIC", nullptr);
    ASSERT_NE(page, nullptr);
    char amount[16] = {};
    GetDlgItemTextA(page, VIDEOTESTFX_ID_AMOUNT, amount, sizeof amount);
    EXPECT_STREQ(amount, "0.75") << "the page shows the effect it was given";
    EXPECT_EQ("", guitest::shoot(parent, "videofx_invert_page",
                                 {VIDEOTESTFX_ID_LABEL, {VIDEOTESTFX_ID_AMOUNT, guitest::Fit::width}}));

    RECT rc;
    EXPECT_EQ(YqVfxView_HidePropPage(&r->view), S_OK);
    GetWindowRect(page, &rc);
    EXPECT_EQ(rc.right - rc.left, 0) << "hidden by size";
    EXPECT_EQ(YqVfxView_ShowPropPage(&r->view), S_OK);
    EXPECT_EQ(FindWindowExW(parent, nullptr, L"STATIC", nullptr), page) << "the same page again";
    GetWindowRect(page, &rc);
    EXPECT_EQ(rc.right - rc.left, 200);
    EXPECT_EQ(rc.bottom - rc.top, 44);

    // The view is closed while the parent still exists. Destroying the parent first would take its
    // child windows along, and the check on page would prove nothing about the view.
    EXPECT_EQ(YqVideoFilterCache_UnInitView(r), S_OK);
    EXPECT_EQ(r->view.page, nullptr);
    EXPECT_FALSE(IsWindow(page)) << "the page's window went with it";
    DestroyWindow(parent);

    // A plug-in without pages leaves the view empty.
    tYQVIDEOFILTERCACHE* fade = newRecord(CLSID_TalunTestCrossFade);
    EXPECT_EQ(YqVideoFilterCache_InitView(fade, nullptr, nullptr, 0), E_NOINTERFACE);
    EXPECT_EQ(fade->view.page, nullptr);
    YqVideoFilterCache_UnInit(fade);
    free(fade);
    YqVideoFilterCache_UnInit(r);
    free(r);
}

TEST(VideoPluginPages, AllPagesOpenInThePropertyFrame)
{
    NEED_DISPLAY();
    NEED_VIDEO_PLUGINS();
    tYQVIDEOFILTERCACHE* r = newRecord(CLSID_TalunTestInvert);
    EXPECT_EQ(YqVideoPlugin_OpenPropPages(nullptr, L"x"), E_POINTER);
    FrameShot shot;
    // The frame opens on the thread that calls YqVideoPlugin_OpenPropPages, which is this one, so
    // its windows are the ones to search.
    shot.thread = GetCurrentThreadId();
    HANDLE t = CreateThread(nullptr, 0, FrameShot::run, &shot, 0, nullptr);
    EXPECT_EQ(YqVideoPlugin_OpenPropPages(r->transform, L"Invert"), S_OK);
    WaitForSingleObject(t, 15000);
    CloseHandle(t);
    EXPECT_EQ(shot.problems, "");
    YqVideoFilterCache_UnInit(r);
    free(r);
}
