// The Windows half of interop/markerrender_test.py: markers, a region and a
// command marker made on the Tracks view's bars with the keys and the mouse
// (key M at the cursor, a Shift drag, key R over the time selection, names
// typed into the bars' in-place edit, key C through the Command Properties
// dialog), the times they ended at written to "made.txt", the project
// rendered to "markers.wav" and saved as "markers.tal".
#include <gtest/gtest.h>
#include <stdio.h>
#include <string>
#include "appfixture.h"
#include "renderfixture.h"
#include "markerbar.h"
#include "markerframe.h"
#include "talun/projfile.h"
#include "talun/timeline.h"
#include "tracksviewwindow.h"

namespace {

using DISABLED_MarkerRenderFiles = RenderJob;

_yqmarker* at(HYQLIST list, LONG i) { return reinterpret_cast<_yqmarker**>(list->storage)[i]; }

void clearEntries(HYQLIST list)
{
    for (LONG i = 0; i < list->count; ++i)
        if (LPSTR text = at(list, i)->comment) {
            HGLOBAL block = GlobalHandle(text);
            GlobalUnlock(block);
            GlobalFree(block);
            at(list, i)->comment = nullptr;
        }
    YqList_DeleteList(list, 0, -1, FALSE);
}

}  // namespace

TEST_F(DISABLED_MarkerRenderFiles, WritesTheMarkersMadeOnTheBars)
{
    storeStereo24(0, "Stereo 24");
    ASSERT_EQ(S_OK, applyLayout(1));
    buildProject();
    // The bars make every entry of this project.
    clearEntries(doc->hMarkers);
    clearEntries(doc->hCommands);
    const char* outDir = getenv("TALUN_OUT");
    ASSERT_NE(nullptr, outDir);
    const std::string base = std::string(outDir) + "\\";
    markertest::Frame frame;
    frame.dialog = [](HWND dlg) {
        SetDlgItemTextA(dlg, IDC_CMDPROPS_TYPE, "Cue:Point");
        SetDlgItemTextA(dlg, IDC_CMDPROPS_PARAM, "a:b");
        SetDlgItemTextA(dlg, IDC_CMDPROPS_COMMENT, "Sponsor");
        return IDOK;
    };

    TracksViewWindow tracks;
    ASSERT_TRUE(tracks.open(doc, 900, 320, seconds(2)));
    tTRACKVIEW* v = tracks.view;
    HWND hwnd = tracks.hwnd;
    appdoubles::setPref<LONG>(MARKER_PREF_SHOWCOMMANDS, 1);
    TrackView_Relayout(v);
    tTVPANE* bar = MarkerBar_PaneOf(v, MARKERBAR_MARKERS);
    auto send = [&](UINT m, LONG x, LONG y, WPARAM w) { SendMessageA(hwnd, m, w, MAKELPARAM(x, y)); };
    auto key = [&](WPARAM k) {
        send(WM_KEYDOWN, 0, 0, k);
        UpdateWindow(hwnd);
    };
    const LONG flagY = bar->paneRect.top + 5;

    // A marker at the cursor, dragged with Shift held to where the mouse lets go.
    TrackView_SetCursor(v, seconds(0.5), 0);
    key('M');
    const LONG x0 = TrackView_TimeToX(v, seconds(0.5)) + 2, x1 = TrackView_TimeToX(v, seconds(1.05)) + 2;
    send(WM_MOUSEMOVE, x0, flagY, 0);
    send(WM_LBUTTONDOWN, x0, flagY, MK_LBUTTON | MK_SHIFT);
    send(WM_MOUSEMOVE, x1, flagY, MK_LBUTTON | MK_SHIFT);
    send(WM_LBUTTONUP, x1, flagY, MK_SHIFT);
    UpdateWindow(hwnd);
    // A region over the time selection.
    TrackView_SetSelection(v, seconds(0.2), seconds(0.4), 0);
    key('R');
    // Both named through their context menus' Rename.
    frame.editTexts = {"Verse", "Intro"};
    frame.answers = {MBCMD_RENAME, MBCMD_RENAME};
    for (NANOTIME t : {at(doc->hMarkers, 1)->position, at(doc->hMarkers, 0)->position}) {
        const LONG x = TrackView_TimeToX(v, t) + 2;
        send(WM_MOUSEMOVE, x, flagY, 0);
        send(WM_RBUTTONDOWN, x, flagY, MK_RBUTTON);
        send(WM_RBUTTONUP, x, flagY, 0);
        UpdateWindow(hwnd);
    }
    // A command marker at the cursor.
    TrackView_SetCursor(v, seconds(1.5), 0);
    key('C');

    FILE* f = fopen((base + "made.txt").c_str(), "w");
    ASSERT_NE(f, nullptr);
    for (LONG i = 0; i < doc->hMarkers->count; ++i) {
        const _yqmarker* e = at(doc->hMarkers, i);
        fprintf(f, "%s %lld %lld %d\n", e->name, (long long)e->position, (long long)e->length,
                (e->flags & YQMARKER_REGION) ? 1 : 0);
    }
    fclose(f);
    ASSERT_EQ(doc->hMarkers->count, 2);
    ASSERT_EQ(doc->hCommands->count, 1);
    tracks.close();

    EXPECT_EQ(S_OK, render(base + "markers.wav", "wav", "Stereo 24"));
    EXPECT_EQ(S_OK, ProjFile_SaveAs(doc, (base + "markers.tal").c_str(), 0, nullptr));
}
