// filtersettings_test.cpp - a filter's persisted settings through the
// reader: whether it has pages, its pages shown as tabs of one dialog
// (pictured as a user sees it) with the kept settings loaded first and
// saved on OK only, and kept settings loaded into an open filter through
// the reader's memory stream.  The filters are the plug-in host's test
// filters (a float gain with two pages, whose state is its gain).
#include "yqfileio.h"

#include "readerfixture.h"

#include <thread>

#include "registration.h"
#include "testfilters.h"
#include "windowcapture.h"

namespace {

// The gain a filter saves.
float savedGain(IUnknown* filter)
{
    IPersistStream* persist = nullptr;
    IStream* stream = nullptr;
    float gain = -1;
    if (SUCCEEDED(filter->QueryInterface(IID_IPersistStream, (void**)&persist)) &&
        SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, &stream)) && SUCCEEDED(persist->Save(stream, FALSE))) {
        LARGE_INTEGER zero = {};
        stream->Seek(zero, STREAM_SEEK_SET, nullptr);
        stream->Read(&gain, 4, nullptr);
    }
    if (stream)
        stream->Release();
    if (persist)
        persist->Release();
    return gain;
}

// The dialog of the pages, once it shows (up to 10 s).
HWND waitForPages()
{
    for (int i = 0; i < 200; ++i) {
        HWND w = FindWindowA("#32770", "Property Pages");
        if (w && IsWindowVisible(w))
            return w;
        Sleep(50);
    }
    return nullptr;
}

// The visible children of the dialog that are none of its own controls:
// the windows of the active pages, and whether each lies in the tab area.
struct PageWindows {
    HWND dialog;
    int count = 0;
    int inside = 0;
};

BOOL CALLBACK countPage(HWND w, LPARAM lp)
{
    PageWindows* p = (PageWindows*)lp;
    if (GetParent(w) != p->dialog || !IsWindowVisible(w))
        return TRUE;
    const int id = GetDlgCtrlID(w);
    if (id == IDOK || id == IDCANCEL || id == 1000 || id == 1001 || id == 1007)
        return TRUE;
    ++p->count;
    RECT page, tabs;
    GetWindowRect(w, &page);
    GetWindowRect(GetDlgItem(p->dialog, 1000), &tabs);
    if (page.left >= tabs.left && page.right <= tabs.right && page.top > tabs.top && page.bottom <= tabs.bottom)
        ++p->inside;
    return TRUE;
}

struct Shown {
    int pages = 0;
    int pagesInside = 0;
    int tabs = 0;
    std::string titles, problems;
    bool found = false;
};

// Shows the pages of the test float filter with kept settings of the gain
// (and trailing bytes), ended by the button; the record afterwards.
Shown showPages(YQFILEINFO* info, int button)
{
    Shown s;
    std::thread driver([&] {
        HWND dlg = waitForPages();
        s.found = dlg != nullptr;
        if (!dlg)
            return;
        HWND tabs = GetDlgItem(dlg, 1000);
        s.tabs = (int)SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0);
        for (int i = 0; i < s.tabs; ++i) {
            char text[64] = {};
            TCITEMA item = {};
            item.mask = TCIF_TEXT;
            item.pszText = text;
            item.cchTextMax = sizeof text;
            SendMessageA(tabs, TCM_GETITEMA, i, (LPARAM)&item);
            s.titles += std::string(i ? "," : "") + text;
        }
        PageWindows p{dlg};
        EnumChildWindows(dlg, countPage, (LPARAM)&p);
        s.pages = p.count;
        s.pagesInside = p.inside;
        s.problems = guitest::shoot(dlg, button == IDOK ? "darvix_filterpages" : "darvix_filterpages_cancel",
                                    {IDOK, IDCANCEL, 1001});
        PostMessageA(dlg, WM_COMMAND, button, 0);
    });
    EXPECT_EQ(DarvixGetMoreFileInfo(nullptr, CLSID_TalunTestFloat, info, 1), S_OK);
    driver.join();
    return s;
}

}  // namespace

TEST(DarvixFilterSettings, PagesAreShownAsTabsAndTheStateIsKeptOnOkOnly)
{
    ComScope com;
    ASSERT_TRUE(registerTestFilters());
    EXPECT_TRUE(DarvixIsMoreFileInfo(CLSID_TalunTestFloat));
    const CLSID none = {0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    EXPECT_FALSE(DarvixIsMoreFileInfo(none));
    YQFILEINFO info = {};
    EXPECT_EQ(DarvixGetMoreFileInfo(nullptr, CLSID_TalunTestFloat, &info, 0), S_OK);
    EXPECT_EQ(DarvixGetMoreFileInfo(nullptr, none, &info, 1), E_FAIL);

    // Kept settings of gain 2.5 with 12 bytes after them: OK saves the
    // filter's state, 4 bytes of the gain it loaded.
    const float kept[4] = {2.5f, 7.0f, 7.0f, 7.0f};
    info.extra = globalBlock(kept, sizeof kept);
    info.extraSize = sizeof kept;
    Shown ok = showPages(&info, IDOK);
    ASSERT_TRUE(ok.found);
    EXPECT_EQ(ok.tabs, 2);
    EXPECT_EQ(ok.titles, "Gain,About");
    // The first page shows, inside the tab area.
    EXPECT_EQ(ok.pages, 1);
    EXPECT_EQ(ok.pagesInside, 1);
    EXPECT_EQ(ok.problems, "");
    ASSERT_EQ(info.extraSize, 4u);
    EXPECT_EQ(*(const float*)info.extra, 2.5f);

    // Cancel leaves the kept settings as they were.
    *(float*)info.extra = 1.5f;
    void* before = info.extra;
    Shown cancel = showPages(&info, IDCANCEL);
    ASSERT_TRUE(cancel.found);
    EXPECT_EQ(cancel.problems, "");
    EXPECT_EQ(info.extra, before);
    EXPECT_EQ(info.extraSize, 4u);
    EXPECT_EQ(*(const float*)info.extra, 1.5f);
    HGLOBAL h = GlobalHandle(info.extra);
    GlobalUnlock(h);
    GlobalFree(h);
}

TEST(DarvixFilterSettings, KeptSettingsReachTheOpenFilterThroughTheMemoryStream)
{
    ComScope com;
    ASSERT_TRUE(registerTestFilters());
    DARVIX_INFO info = {};
    float data[1250] = {};  // 5 000 bytes: the stream grows past its first 1 024
    EXPECT_EQ(DarvixSetFileInfo(&info, data, sizeof data), E_FAIL);  // no filter yet
    ASSERT_EQ(CoCreateInstance(CLSID_TalunTestFloat, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               (void**)&info.pFilter), S_OK);
    data[0] = 3.25f;
    EXPECT_EQ(DarvixSetFileInfo(&info, data, sizeof data), S_OK);
    EXPECT_EQ(savedGain(info.pFilter), 3.25f);
    // The filter's own refusal (a gain out of its range) comes back.
    data[0] = 100.0f;
    EXPECT_EQ(DarvixSetFileInfo(&info, data, sizeof data), E_FAIL);
    EXPECT_EQ(savedGain(info.pFilter), 3.25f);
    DarvixFreeStruct(&info);
    EXPECT_EQ(info.pFilter, nullptr);
}
