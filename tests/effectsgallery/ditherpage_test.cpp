// The dither's property page in a property frame: typed values map to the
// filter's steps, scrolls write at once, a preset from the context menu
// refreshes every control, and the menu offers Presets, Help and About....
#include "gallery.h"

#include <yqcorv1.h>

#include <string>

#include "windowcapture.h"

using gallery::Host;
using gallery::Library;
using gallery::text;
using gallery::typeInto;

namespace {

int position(HWND page, int id) { return int(SendMessageA(GetDlgItem(page, id), corv::TRK_GETPOS, 0, 0)); }

// What the context menu of the page showed, read while it is open.
struct MenuSeen {
    std::vector<std::string> items;
    int presets = -1;
};
MenuSeen g_menu;

void CALLBACK readMenu(HWND, UINT, UINT_PTR timer, DWORD)
{
    HWND popup = FindWindowA("#32768", nullptr);
    if (!popup || !IsWindowVisible(popup))
        return;
    KillTimer(nullptr, timer);
    HMENU menu = reinterpret_cast<HMENU>(SendMessageA(popup, 0x01E1 /* MN_GETHMENU */, 0, 0));
    for (int i = 0; menu && i < GetMenuItemCount(menu); ++i) {
        char t[64] = {};
        GetMenuStringA(menu, UINT(i), t, sizeof t, MF_BYPOSITION);
        g_menu.items.push_back(t);
    }
    HMENU presets = menu ? GetSubMenu(menu, 0) : nullptr;
    g_menu.presets = presets ? GetMenuItemCount(presets) : -1;
    EndMenu();
}

}  // namespace

TEST(CorvDitherPage, WritesAndReadsBackEveryParameter)
{
    NEED_DISPLAY();
    CoInitialize(nullptr);
    IUnknown* dither = Library::createFilter(CLSID_CorvDither);
    ASSERT_NE(nullptr, dither);
    IYqDitherParams* params = nullptr;
    ASSERT_EQ(S_OK, dither->QueryInterface(IID_IYqDitherParams, reinterpret_cast<void**>(&params)));
    Host h(560, 300, "A host of the dither");
    bool shown = false;
    INT32 v = 0;
    auto drive = [&](HWND frame, HWND page) {
        struct Typed {
            int id;
            const char* text;
            INT32 stored;
            const char* shown;
        } typed[] = {{6011, "16", 2, "16 bit"}, {6011, "17", 3, "18 bit"}, {6011, "99", 6, "32 bit"},
                     {6011, "8", 0, "8 bit"},   {6012, "0.5", 1, "1/2 bit"}, {6012, "0.8", 2, "1 bit"},
                     {6012, "0.1", 0, "Off"},   {6013, "2", 2, "2"},        {6013, "0.5", 0, "Off"}};
        for (const Typed& t : typed) {
            typeInto(page, t.id, t.text);
            if (t.id == 6011)
                params->GetQuantizeDepth(&v);
            else if (t.id == 6012)
                params->GetDitherDepth(&v);
            else
                params->GetNoiseShape(&v);
            EXPECT_EQ(t.stored, v) << t.id << " " << t.text;
            EXPECT_EQ(t.shown, text(page, t.id)) << t.id << " " << t.text;
        }
        // A word that is no number puts the current value back.
        typeInto(page, 6011, "Off");
        EXPECT_EQ("8 bit", text(page, 6011));
        params->GetQuantizeDepth(&v);
        EXPECT_EQ(0, v);
        // Scrolling writes at once and rewrites the text.
        HWND depth = GetDlgItem(page, 6008);
        SendMessageA(page, WM_HSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), LPARAM(depth));
        params->GetQuantizeDepth(&v);
        EXPECT_EQ(1, v);
        EXPECT_EQ("12 bit", text(page, 6011));
        // A preset moves all three trackbars and rewrites the texts.
        SendMessageA(page, WM_COMMAND, 40500, 0);
        DitherParams p{};
        params->GetParams(&p);
        EXPECT_EQ(p.depthIndex, position(page, 6008));
        EXPECT_EQ(p.ditherDepth, position(page, 6009));
        EXPECT_EQ(p.noiseShape, position(page, 6010));
        EXPECT_EQ("", guitest::shoot(frame, "corv_dither_page",
                                     {6008, 6009, 6010, 6011, 6012, 6013, 6014, 6015, 6016}));
        // The context menu from the keyboard: Presets, Help and About....
        g_menu = MenuSeen{};
        UINT_PTR timer = SetTimer(nullptr, 0, 50, readMenu);
        SendMessageA(page, WM_CONTEXTMENU, WPARAM(page), LPARAM(-1));
        KillTimer(nullptr, timer);
    };
    EXPECT_EQ(S_OK, gallery::runPropertyFrame(h.window, dither, CLSID_CorvDitherPage, 6008, drive, &shown));
    EXPECT_TRUE(shown);
    ASSERT_EQ(4u, g_menu.items.size());
    EXPECT_EQ("Presets", g_menu.items[0]);
    EXPECT_EQ("Help", g_menu.items[2]);
    EXPECT_EQ("About...", g_menu.items[3]);
    LONG count = 0;
    IYqPresetList* presets = nullptr;
    ASSERT_EQ(S_OK, dither->QueryInterface(IID_IYqPresetList, reinterpret_cast<void**>(&presets)));
    presets->GetPresetCount(&count);
    presets->Release();
    EXPECT_EQ(count - 1, g_menu.presets) << "every preset but the default";
    params->Release();
    dither->Release();
    CoUninitialize();
}
