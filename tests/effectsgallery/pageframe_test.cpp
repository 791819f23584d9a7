// What the filters' pages share: the Presets submenu from the filter's
// preset list, the About box, and the help file helpers.
#include <cstring>
#include <string>

#include "gallery.h"
#include "pageframe.h"
#include "windowcapture.h"

using namespace corv;
using gallery::Host;
using gallery::Library;

namespace {

// Looks the item up by command, not position; the zeroed buffer makes an unknown command give an
// empty text.
std::string itemText(HMENU menu, UINT id)
{
    char text[128] = {};
    GetMenuStringA(menu, id, text, sizeof text, MF_BYCOMMAND);
    return text;
}

// Filled while the box is open and checked after it has closed, when its windows can no longer be
// asked.
struct AboutSeen {
    std::string caption, plugIn, version, problems;
    RECT place{};
};
// These are globals because a timer callback gets no pointer of the caller's own.
AboutSeen g_seen;
HWND g_owner = nullptr;

// Runs from the dialog's own message loop while PageFrame_ShowAbout is still waiting. A tick that
// finds no visible box leaves the timer going, so the next one tries again.
void CALLBACK closeAbout(HWND, UINT, UINT_PTR timer, DWORD)
{
    HWND about = nullptr;
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT))
        if (GetWindow(w, GW_OWNER) == g_owner && GetDlgItem(w, 501)) {
            about = w;
            break;
        }
    // The dialog shows itself when its loop first finds no message: a tick
    // already due then (a loaded machine) comes before that.
    if (!about || !IsWindowVisible(about))
        return;
    // Stopping the timer before the readings keeps a later tick from reading again or posting a
    // second IDOK.
    KillTimer(nullptr, timer);
    g_seen.caption = guitest::windowText(about);
    g_seen.plugIn = guitest::windowText(GetDlgItem(about, 501));
    g_seen.version = guitest::windowText(GetDlgItem(about, 502));
    GetWindowRect(about, &g_seen.place);
    g_seen.problems = guitest::shoot(about, "corv_about", {1, 501, 502, 503});
    PostMessageA(about, WM_COMMAND, IDOK, 0);
}

}  // namespace

TEST(CorvPageFrame, PresetMenuListsTheFiltersPresets)
{
    IUnknown* filter = Library::createFilter();  // the compressor
    ASSERT_NE(nullptr, filter);
    HMENU menu = PageFrame_BuildPresetMenu(filter);
    ASSERT_NE(nullptr, menu);
    EXPECT_EQ(8, GetMenuItemCount(menu)) << "indexes 1 to 8; the default is not listed";
    EXPECT_EQ("Soft Limiter", itemText(menu, kPresetFirstCommand));
    // Commands run on from the first without gaps, so position 7 carries first + 7 and stands for
    // preset index 8.
    EXPECT_EQ(UINT(kPresetFirstCommand + 7), GetMenuItemID(menu, 7));
    DestroyMenu(menu);
    EXPECT_TRUE(PageFrame_ApplyPresetCommand(filter, kPresetFirstCommand));
    EXPECT_FALSE(PageFrame_ApplyPresetCommand(filter, kPresetFirstCommand - 1));
    EXPECT_FALSE(PageFrame_ApplyPresetCommand(filter, kPresetFirstCommand + 40)) << "no such preset";
    filter->Release();
    // Without a preset list the submenu is empty and commands do nothing.
    HMENU empty = PageFrame_BuildPresetMenu(nullptr);
    // GetMenuItemCount gives -1 for an invalid menu, so 0 also shows that a real, empty menu came
    // back.
    EXPECT_EQ(0, GetMenuItemCount(empty));
    DestroyMenu(empty);
    EXPECT_FALSE(PageFrame_ApplyPresetCommand(nullptr, kPresetFirstCommand));
}

TEST(CorvPageFrame, HelpPathsAndContexts)
{
    // Only dots in the file name count, a leading dot starts no extension, and a run of dots
    // belongs to it whole, so "x..y" gives "..y". Without an extension the result is an empty
    // string.
    struct Case {
        const char* path;
        const char* extension;
    } cases[] = {{"C:\\a\\yqcorv1.dll", ".dll"}, {"C:\\a\\b.c.d", ".d"}, {".hidden", ""},
                 {"C:\\a\\x..y", "..y"},       {"C:\\a.b\\noext", ""}, {"", ""}};
    for (const Case& c : cases)
        EXPECT_STREQ(c.extension, YqHelp_FindExtension(c.path)) << c.path;
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    // The extension is a pointer into exe itself, so the difference is the length of the path
    // before it.
    std::string stem(exe, size_t(YqHelp_FindExtension(exe) - exe));
    char path[MAX_PATH];
    YqHelp_GetPath(1, path, sizeof path);
    EXPECT_EQ(stem + ".chm", path);
    YqHelp_GetPath(0, path, sizeof path);
    EXPECT_EQ(stem + ".hlp", path);
    char small[8];
    YqHelp_GetPath(1, small, sizeof small);
    EXPECT_EQ(7u, strlen(small)) << "bounded by the buffer";
    // Pairs of control id and help context, closed by a 0 id: 7002 gives 61, while the unlisted
    // 1234 gives the fallback 5 passed in.
    const int table[] = {7008, 60, 7002, 61, 0};
    EXPECT_EQ(61u, YqHelp_ContextOf(table, 7002, 5));
    EXPECT_EQ(5u, YqHelp_ContextOf(table, 1234, 5));
    EXPECT_EQ(0, YqHelp_ContextPopup(1, nullptr, 0, 0, table)) << "no control, no pop-up";
    EXPECT_EQ(0, YqHelp_ContextPopup(1, nullptr, 0, -1, table));
    EXPECT_EQ(0, YqHelp_ContextPopup(7, nullptr, 0, 7002, table)) << "an unknown kind";
}

TEST(CorvPageFrame, AboutBoxNamesTheFilter)
{
    NEED_DISPLAY();
    Host h(600, 450, "A page's host");
    // Both globals are set before the timer starts: the callback finds the box by its owner, and
    // cleared readings cannot pass for new ones.
    g_owner = h.window;
    g_seen = AboutSeen{};
    // The timer must be running before PageFrame_ShowAbout, which does not return until the box
    // closes. With no window given, the id to stop it by is the one returned.
    UINT_PTR timer = SetTimer(nullptr, 0, 50, closeAbout);
    INT_PTR result = PageFrame_ShowAbout(Library::module(), h.window, "Track Compressor");
    // Needed if the box never opened and no tick stopped the timer; otherwise the call finds
    // nothing to stop and its result is ignored.
    KillTimer(nullptr, timer);
    EXPECT_EQ(1, result);
    EXPECT_EQ("About Track Compressor", g_seen.caption);
    EXPECT_EQ("Track Compressor Plug-In", g_seen.plugIn);
    EXPECT_EQ("Version 1.0b (Build 208)", g_seen.version);
    EXPECT_EQ("", g_seen.problems);
    // Placed over its owner, centred across and a third of the way down.
    RECT owner;
    GetWindowRect(h.window, &owner);
    const int w = g_seen.place.right - g_seen.place.left, ht = g_seen.place.bottom - g_seen.place.top;
    EXPECT_NEAR((owner.left + owner.right) / 2 - w / 2, g_seen.place.left, 1);
    // With an owner 450 high and a box 150 high, the box would sit 150 - 50 = 100 below the
    // owner's top; the 1 pixel allows for rounding in the divisions.
    EXPECT_NEAR(owner.top + (owner.bottom - owner.top) / 3 - ht / 3, g_seen.place.top, 1);
}
