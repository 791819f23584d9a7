// The windows the track headers open and the popups over an event's takes,
// as the timeline reaches them through the frame's services: a recording
// table stands in for the shell's windows (the shell's own suites run the
// real ones), and this suite judges what the timeline asks of them and
// what it does with their answers: where the chain popup is anchored and
// that the FX button shows pressed while it runs, the pan window's target,
// title and operations on the track, the colour chooser's previews, OK and
// Cancel on a video track's colours (and the colour in the saved project),
// the take deleter and take chooser as single undo actions, and the event
// menu's Properties, Take Properties and Open in Sound Editor (a stand-in
// editor logs its command line).
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <functional>
#include <string>
#include <vector>
#include "appfixture.h"
#include "mediafixture.h"
#include "testplugins.h"
#include "tracksviewwindow.h"
#include "appdoubles.h"
#include "heldkeys.h"
#include "../kernel/dialogdriver.h"
#include "windowcapture.h"
#include "talun/colorchooser.h"
#include "talun/fieldview.h"
#include "talun/panwnd.h"
#include "talun/projfile.h"
#include "talun/selectpopup.h"
#include "talun/timelineedit.h"
#include "talun/trackheaders.h"
#include "talun/trimmer.h"
#include "talun/undo.h"
#include "talun/viewservices.h"

#include "timelinereach.h"
#include "projfilereach.h"
namespace {

// What the stand-in windows were asked, and how they answer.
struct Asked {
    // The chain popup.
    int chainRuns = 0;
    HTRACKVIEW chainView = nullptr;
    YQTRACK* chainTrack = nullptr;
    RECT chainAnchor{};
    LONG chainFlag = -1;
    DWORD flagsWhileOpen = 0;
    guitest::Shot shotWhileOpen;
    // The pan window.
    int panOpens = 0;
    tPANTARGET panTarget{};
    std::string panTitle;
    RECT panAnchor{};
    std::function<void(const tPANTARGET*, const tPANOPS*)> panUser;
    // The colour chooser.
    int colorRuns = 0;
    tCHOOSERCOLOR colorShown{};
    std::function<void(tCHOOSERCOLOR*, void*, COLORPREVIEWPROC)> colorUser;
    // The "Select one:" popup.
    int selectOpens = 0;
    std::string selectCaption, selectLabel;
    DWORD selectFlags = 0;
    std::vector<std::string> selectRows;
    std::vector<LONG> selectPreselected;
    std::vector<LONG> selectAnswer;  // the rows "chosen"; empty: cancelled
    // Event Properties.
    int propsOpens = 0;
    YQTRACKEVENT* propsEvent = nullptr;
};
Asked g_asked;
HWND g_viewWindow = nullptr;

void recordChain(HTRACKVIEW view, YQTRACK* track, const RECT* anchor, SIZE, LONG flag)
{
    ++g_asked.chainRuns;
    g_asked.chainView = view;
    g_asked.chainTrack = track;
    g_asked.chainAnchor = anchor ? *anchor : RECT{};
    g_asked.chainFlag = flag;
    if (tHEADERCONTROLS* c = TrackHeader_GetControls(view, track))
        g_asked.flagsWhileOpen = c->flags;
    if (g_viewWindow) {
        RedrawWindow(g_viewWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        g_asked.shotWhileOpen = guitest::capture(g_viewWindow);
    }
}

HRESULT recordPan(const tPANTARGET* target, const tPANOPS* ops, LPCSTR title, DWORD, const RECT* anchor, HWND)
{
    ++g_asked.panOpens;
    g_asked.panTarget = target ? *target : tPANTARGET{};
    g_asked.panTitle = title ? title : "";
    g_asked.panAnchor = anchor ? *anchor : RECT{};
    if (g_asked.panUser)
        g_asked.panUser(target, ops);
    return S_OK;
}

HRESULT recordColor(HWND, tCHOOSERCOLOR* color, void* user, COLORPREVIEWPROC preview)
{
    ++g_asked.colorRuns;
    g_asked.colorShown = *color;
    if (g_asked.colorUser)
        g_asked.colorUser(color, user, preview);
    return 0;
}

int recordSelect(tSELECTPOPUP* r)
{
    ++g_asked.selectOpens;
    g_asked.selectCaption = r->caption ? r->caption : "";
    g_asked.selectLabel = r->label ? r->label : "";
    g_asked.selectFlags = r->flags;
    const LONG n = (LONG)r->callback(nullptr, r->user, SELPOP_COUNT, 0, nullptr, 0);
    for (LONG i = 0; i < n; ++i) {
        char text[128] = "";
        r->callback(nullptr, r->user, SELPOP_TEXT, i, text, sizeof text);
        g_asked.selectRows.push_back(text);
    }
    for (LONG i = 0; r->selection && i < r->selection->count; ++i)
        g_asked.selectPreselected.push_back(reinterpret_cast<const LONG*>(r->selection->storage)[i]);
    if (g_asked.selectAnswer.empty())
        return 0;
    YqList_DeleteList(r->selection, 0, r->selection->count, FALSE);
    for (LONG row : g_asked.selectAnswer)
        YqList_InsertList(r->selection, r->selection->count, &row, 1);
    return 1;
}

HRESULT recordEventProps(HWND, YQTRACKEVENT* event)
{
    ++g_asked.propsOpens;
    g_asked.propsEvent = event;
    return 1;  // cancelled
}

class HeaderPopups : public AppDocument {
protected:
    void SetUp() override
    {
        AppDocument::SetUp();
        appdoubles::shell().currentProject = doc;
        UndoHist_Clear(doc);
        // The frame the test program has, with the shell's windows recorded.
        const FRAMESERVICES* old = Frame_RegisterServices(nullptr);
        previous_ = old;
        if (old)
            table_ = *old;
        table_.RunTrackPopup = recordChain;
        table_.OpenPanWindow = recordPan;
        table_.RunColorChooser = recordColor;
        table_.OpenSelectPopup = recordSelect;
        table_.OpenEventProperties = recordEventProps;
        Frame_RegisterServices(&table_);
        g_asked = Asked{};
        audio = addTrack(YQMT_AUDIO, "Voice");
        audio->cvSize = 80;
        unnamed = addTrack(YQMT_AUDIO);
        unnamed->cvSize = 80;
        video = addTrack(YQMT_VIDEO, "Picture");
        video->cvSize = 80;
        ASSERT_TRUE(tracks.open(doc, 760, 330, 12 * YQ_NT_SECOND));
        g_viewWindow = tracks.hwnd;
        TrackHeader_SetPaneWidth(tracks.view, 240, FALSE);
        TrackView_SetContentHeight(tracks.view, Timeline_ContentHeight(tracks.view));
        TrackView_SetVerticalScroll(tracks.view, 0, tracks.view->dataHeight, 0x4);
        settle();
    }
    void TearDown() override
    {
        g_viewWindow = nullptr;
        tracks.close();
        Frame_RegisterServices(previous_);
        appdoubles::shell().currentProject = nullptr;
        AppDocument::TearDown();
    }
    void settle()
    {
        InvalidateRect(tracks.hwnd, nullptr, FALSE);
        UpdateWindow(tracks.hwnd);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    void click(POINT p)
    {
        SendMessageA(tracks.hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
        SendMessageA(tracks.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
        SendMessageA(tracks.hwnd, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    }
    LRESULT command(UINT id, YQTRACK* t)
    {
        return TrackHeader_OnCommand(tracks.view, tracks.view->panes[TVPANE_HEADERS], id, t->fdwState, t);
    }
    RECT onScreen(RECT r)
    {
        MapWindowPoints(tracks.hwnd, nullptr, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    LONG undoCount()
    {
        DWORD n = 0;
        UndoHist_GetActionInfo(doc, 0, 0, &n);
        return (LONG)n;
    }
    LONG newestCode()
    {
        LONG code = -1;
        UndoHist_GetNewestActionCode(doc, &code);
        return code;
    }

    FRAMESERVICES table_{};
    const FRAMESERVICES* previous_ = nullptr;
    TracksViewWindow tracks;
    YQTRACK* audio = nullptr;
    YQTRACK* unnamed = nullptr;
    YQTRACK* video = nullptr;
};

// The apartment the plug-ins' objects live in, for the time of a test.
struct Apartment {
    HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ~Apartment()
    {
        if (SUCCEEDED(hr))
            CoUninitialize();
    }
};

bool sameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

// A click on the FX button asks for the track's chain popup anchored at the
// button's screen rectangle; the button is drawn pressed while the popup
// runs and released after it.  A second click while the popup runs (the
// popup's loop hands the program the click) asks for nothing more.
TEST_F(HeaderPopups, TheFxButtonRunsTheChainPopupAtTheButtonShownPressed)
{
    tHEADERCONTROLS* c = TrackHeader_GetControls(tracks.view, audio);
    ASSERT_NE(c, nullptr);
    ASSERT_FALSE(c->fx.right <= c->fx.left) << "the row shows its FX button";
    const RECT fx = c->fx;
    const guitest::Shot before = guitest::capture(tracks.hwnd);
    ASSERT_FALSE(before.empty());
    click(POINT{(fx.left + fx.right) / 2, (fx.top + fx.bottom) / 2});
    ASSERT_EQ(g_asked.chainRuns, 1) << "the click ran the popup";
    EXPECT_EQ(g_asked.chainView, tracks.view);
    EXPECT_EQ(g_asked.chainTrack, audio);
    EXPECT_EQ(g_asked.chainFlag, TRACKPOPUP_CHAIN) << "the chain, not the chooser";
    EXPECT_TRUE(sameRect(g_asked.chainAnchor, onScreen(fx))) << "anchored at the button on the screen";
    EXPECT_NE(g_asked.flagsWhileOpen & THC_FXPRESSED, 0u) << "pressed while the popup runs";
    ASSERT_FALSE(g_asked.shotWhileOpen.empty());
    EXPECT_TRUE(guitest::savePng(g_asked.shotWhileOpen, "headerpopups_fx_pressed"));
    settle();
    EXPECT_EQ(TrackHeader_GetControls(tracks.view, audio)->flags & THC_FXPRESSED, 0u) << "released after";
    const guitest::Shot after = guitest::capture(tracks.hwnd);
    // The button is drawn sunken while the popup runs and raised after it;
    // nothing else of the row differs between the two pictures.
    const RECT row = TrackHeader_Row(tracks.view, 0)->rect;
    LONG inButton = 0, elsewhere = 0;
    for (LONG y = row.top; y < row.bottom; ++y)
        for (LONG x = row.left; x < TrackHeader_GetColumnRect(tracks.view)->right; ++x)
            if (g_asked.shotWhileOpen.at(x, y) != after.at(x, y))
                ++(x >= fx.left && x <= fx.right && y >= fx.top && y <= fx.bottom ? inButton : elsewhere);
    EXPECT_GT(inButton, (fx.right - fx.left) * 2) << "the button's edges changed";
    EXPECT_EQ(elsewhere, 0) << "only the button changed";
    // While a popup is shown the button asks for no second one.
    TrackHeader_GetControls(tracks.view, audio)->flags |= THC_FXPRESSED;
    command(THHIT_FX, audio);
    EXPECT_EQ(g_asked.chainRuns, 1);
    TrackHeader_GetControls(tracks.view, audio)->flags &= ~THC_FXPRESSED;
    // A video track's effects button has no chain popup.
    command(THHIT_FX, video);
    EXPECT_EQ(g_asked.chainRuns, 1);
}

// The chain window's events: 1 runs the FX button's command, 2 the pan
// button's, for a track still in the project; nothing for a deleted one.
TEST_F(HeaderPopups, ChainEventsRunTheButtonsCommands)
{
    TrackHeader_OnChainEvent(tracks.view, audio, 1);
    EXPECT_EQ(g_asked.chainRuns, 1);
    EXPECT_EQ(g_asked.chainTrack, audio);
    TrackHeader_OnChainEvent(tracks.view, audio, 2);
    EXPECT_EQ(g_asked.panOpens, 1);
    EXPECT_TRUE(TrackHeader_IsTrackVisible(tracks.view, audio));
    // A row taller than the view never lies wholly within it.
    unnamed->cvSize = 500;
    TrackView_SetContentHeight(tracks.view, Timeline_ContentHeight(tracks.view));
    settle();
    ASSERT_LT(tracks.view->vSpan, 500);
    EXPECT_FALSE(TrackHeader_IsTrackVisible(tracks.view, unnamed));
    EXPECT_TRUE(TrackHeader_IsTrackVisible(tracks.view, audio));
}

// A video track's composite, effects and motion buttons open the video
// windows on the track: the compositing chain (kind 3), the track's effects
// chain (kind 2) and the pan/crop window (kind 2).  An audio track's
// commands at the same codes open none of them.
TEST_F(HeaderPopups, AVideoTracksButtonsOpenTheVideoWindowsOnTheTrack)
{
    struct Case {
        const char* name;
        UINT code;
        bool motion;
        LONG kind;
    };
    const Case cases[] = {
        {"composite", THHIT_COMPOSITE, false, 3},
        {"effects", THHIT_FX, false, 2},
        {"motion", THHIT_MOTION, true, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        appdoubles::shell().motionWindows.clear();
        appdoubles::shell().videoChainWindows.clear();
        command(k.code, video);
        const auto& opened = k.motion ? appdoubles::shell().motionWindows : appdoubles::shell().videoChainWindows;
        const auto& other = k.motion ? appdoubles::shell().videoChainWindows : appdoubles::shell().motionWindows;
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0].kind, k.kind);
        EXPECT_EQ(opened[0].object, video);
        EXPECT_TRUE(other.empty());
    }
    EXPECT_EQ(g_asked.chainRuns, 0) << "no audio chain popup for a video track";
    appdoubles::shell().motionWindows.clear();
    appdoubles::shell().videoChainWindows.clear();
    command(THHIT_COMPOSITE, audio);
    command(THHIT_MOTION, audio);
    EXPECT_TRUE(appdoubles::shell().motionWindows.empty());
    EXPECT_TRUE(appdoubles::shell().videoChainWindows.empty());
}

// The pan window opens on the track itself, titled with its name, or with
// "(Track n)" for an unnamed one; its read operation gives the track's mix
// settings and its apply operation stores new ones.
TEST_F(HeaderPopups, ThePanWindowReadsAndSetsTheTracksMixSettings)
{
    struct Case {
        YQTRACK** track;
        const char* title;
    };
    const Case cases[] = {{&audio, "Voice"}, {&unnamed, "(Track 2)"}};
    for (const Case& k : cases) {
        YQTRACK* t = *k.track;
        SCOPED_TRACE(k.title);
        // The track records its left input channel: no zone the pan window
        // stores may change that.
        ASSERT_EQ(TrackHeader_SetInputChannels(tracks.view, t, THIN_LEFT), S_OK);
        const tPANWNDSTATE stored{-0.25f, 0.5f, 1.0f, 0, 0x3F, 2};
        ASSERT_EQ(Track_SetMixSettings(t, reinterpret_cast<const DWORD*>(&stored)), S_OK);
        EXPECT_EQ(t->Audio.lSecond, THIN_LEFT);
        tPANWNDSTATE read{}, moved{0.75f, -0.5f, 0.0f, 0, 0x33, 1};
        bool drew = false;
        g_asked.panUser = [&](const tPANTARGET* target, const tPANOPS* ops) {
            ASSERT_NE(ops->read, nullptr);
            ASSERT_NE(ops->apply, nullptr);
            ops->read(target, &read);
            ops->apply(target, &moved);
            if (ops->erase) {
                HDC dc = GetDC(tracks.hwnd);
                RECT header{0, 0, 100, 20};
                ops->erase(&header, target, dc);
                ReleaseDC(tracks.hwnd, dc);
                drew = true;
            }
        };
        EXPECT_EQ(TrackHeader_RunSurroundPan(tracks.view, t), S_OK);
        EXPECT_EQ(g_asked.panTarget.kind, PANTARGET_TRACK);
        EXPECT_EQ(g_asked.panTarget.object, t);
        EXPECT_EQ(g_asked.panTitle, k.title);
        // A stereo mixer shows no pan button on the row: the window opens at the number box.
        const tHEADERCONTROLS* shown = TrackHeader_GetControls(tracks.view, t);
        const RECT button = shown->surround.right > shown->surround.left ? shown->surround : shown->number;
        EXPECT_TRUE(sameRect(g_asked.panAnchor, onScreen(button))) << "anchored at the row's button on the screen";
        EXPECT_EQ(read.x, stored.x);
        EXPECT_EQ(read.y, stored.y);
        EXPECT_EQ(read.lfe, stored.lfe);
        EXPECT_EQ(read.channels, stored.channels);
        DWORD now[6] = {};
        ASSERT_EQ(Track_GetMixSettings(t, now), S_OK);
        tPANWNDSTATE after{};
        memcpy(&after, now, sizeof after);
        EXPECT_EQ(after.x, moved.x) << "apply reached the track";
        EXPECT_EQ(after.y, moved.y);
        EXPECT_EQ(after.channels, moved.channels);
        EXPECT_EQ(read.mode, stored.mode) << "the zone read back";
        EXPECT_EQ(after.mode, moved.mode) << "the zone stored";
        EXPECT_EQ(t->Audio.lSecond, THIN_LEFT) << "the record channels are the track's own still";
        EXPECT_TRUE(drew);
        EXPECT_EQ(TrackHeader_GetControls(tracks.view, t)->flags & THC_PANOPEN, 0u) << "released after";
    }
    // A video track has no pan window.
    EXPECT_EQ(TrackHeader_RunSurroundPan(tracks.view, video), S_FALSE);
    EXPECT_EQ(g_asked.panOpens, 2);
}

// A video track's colours: each colour tried is stored while the chooser
// runs, OK keeps the chosen one and Cancel puts back the colour the track
// had, whatever the previews stored.  The chosen colour is in the saved
// project.
TEST_F(HeaderPopups, TheColourChooserPreviewsAndStoresAVideoTracksColour)
{
    struct Case {
        UINT command;
        int kind;
        bool ok;
    };
    const Case cases[] = {{41852, 1, true}, {41853, 2, false}, {41854, 3, true}, {41855, 4, true}, {41856, 5, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.command);
        const YQRGBAFLOAT had = video->Video.aColors[k.kind - 1];
        const tCHOOSERCOLOR tried{0.1f, 0.2f, 0.3f, 0.4f}, chosen{0.9f, 0.6f, 0.25f, 1.0f};
        YQRGBAFLOAT duringPreview{};
        g_asked.colorUser = [&](tCHOOSERCOLOR* color, void* user, COLORPREVIEWPROC preview) {
            ASSERT_NE(preview, nullptr);
            preview(&tried, user);
            duringPreview = video->Video.aColors[k.kind - 1];
            if (k.ok)
                *color = chosen;
        };
        command(k.command, video);
        EXPECT_EQ(g_asked.colorShown.red, had.r) << "the chooser opens on the track's colour";
        EXPECT_EQ(g_asked.colorShown.blue, had.b);
        EXPECT_EQ(duringPreview.r, tried.red) << "a colour tried is shown at once";
        EXPECT_EQ(duringPreview.g, tried.green);
        const YQRGBAFLOAT now = video->Video.aColors[k.kind - 1];
        const tCHOOSERCOLOR expected = k.ok ? chosen : tCHOOSERCOLOR{had.b, had.g, had.r, had.a};
        EXPECT_EQ(now.r, expected.red);
        EXPECT_EQ(now.g, expected.green);
        EXPECT_EQ(now.b, expected.blue);
        EXPECT_EQ(now.a, expected.alpha);
    }
    EXPECT_EQ(g_asked.colorRuns, 5);
    // An audio track has no video colours.
    command(41852, audio);
    EXPECT_EQ(g_asked.colorRuns, 5);

    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    const std::string path = std::string(folder) + "talun_headerpopups_colour.tal";
    lstrcpyA(doc->szRecordFolder, folder);
    ASSERT_EQ(ProjFile_SaveAs(doc, path.c_str(), 0, nullptr), S_OK);
    YQPROJFILEJOB job{};
    lstrcpynA(job.szPath, path.c_str(), MAX_PATH);
    YQPROJECT* back = nullptr;
    ASSERT_EQ(ProjFile_OpenPath(&job, &back), S_OK);
    ProjFile_FreeJobResults(&job);
    YQTRACK* saved = reinterpret_cast<YQTRACK**>(back->hTracks->storage)[2];
    ASSERT_EQ(saved->eMediaType, YQMT_VIDEO);
    EXPECT_EQ(saved->Video.aColors[0].r, 0.25f) << "the background chosen is in the saved project";
    EXPECT_EQ(saved->Video.aColors[0].g, 0.6f);
    EXPECT_EQ(saved->Video.aColors[0].b, 0.9f);
    Project_Destroy(back);
    DeleteFileA(path.c_str());
}

// The take deleter lists the event's takes and deletes the chosen ones as
// one undo action, which Undo takes back whole; the chooser lists "(None)"
// first with the active take's row chosen, and its answer becomes the
// active take.  A cancelled popup changes nothing.
TEST_F(HeaderPopups, TakePopupsDeleteAndChooseTakesInOneAction)
{
    // Takes of a file of the media pool, which Undo finds again.
    WavFile wav(scratchPath("headerpopups takes.wav"), waveFormat(1, 1, 8000, 16),
                std::vector<unsigned char>(8000 * 2 * 10, 0));
    YQMEDIA* media = nullptr;
    ASSERT_TRUE(SUCCEEDED(MediaPool_AddFile(doc, wav.path().c_str(), nullptr, &media)));
    YQTRACKEVENT* e = addEvent(audio, YQ_NT_SECOND, 2 * YQ_NT_SECOND);
    ASSERT_NE(e, nullptr);
    const char* names[4] = {"One", "Two", "Three", nullptr};
    for (int i = 0; i < 4; ++i) {
        YQREGION templ{};
        templ.ntStrmStart = i * YQ_NT_SECOND;
        templ.ntStrmLength = 2 * YQ_NT_SECOND;
        templ.pszName = const_cast<LPSTR>(names[i]);
        ASSERT_EQ(Event_CreateAndAddTake(doc, e, media, &templ, 0, TRUE, i == 1), S_OK);
    }
    ASSERT_EQ(Event_GetTakeCount(e), 4);
    ASSERT_EQ(Event_GetActiveTakeIndex(e), 1);

    // Cancelled: nothing.
    const LONG before = undoCount();
    EXPECT_EQ(Timeline_DeleteTakes(tracks.view, e), S_FALSE);
    EXPECT_EQ(Event_GetTakeCount(e), 4);
    EXPECT_EQ(undoCount(), before);
    ASSERT_EQ(g_asked.selectRows.size(), 4u);
    EXPECT_EQ(g_asked.selectCaption, "Delete Takes");
    EXPECT_EQ(g_asked.selectLabel, "Delete take(s):");
    EXPECT_EQ(g_asked.selectFlags & SELPOP_SINGLE, 0u) << "several takes may be chosen";
    EXPECT_EQ(g_asked.selectRows[0], "One");
    EXPECT_EQ(g_asked.selectRows[2], "Three");
    EXPECT_EQ(g_asked.selectRows[3].rfind("Region ", 0), 0u) << "an unnamed take: " << g_asked.selectRows[3];

    // Rows 2 and 0, given in any order, go in one action.
    g_asked = Asked{};
    g_asked.selectAnswer = {2, 0};
    EXPECT_EQ(Timeline_DeleteTakes(tracks.view, e), S_OK);
    ASSERT_EQ(Event_GetTakeCount(e), 2);
    EXPECT_STREQ(Event_GetTake(e, 0)->pszName, "Two");
    EXPECT_EQ(Event_GetActiveTakeIndex(e), 0) << "take 0 is active after";
    EXPECT_EQ(undoCount(), before + 1);
    EXPECT_EQ(newestCode(), 96);
    DWORD bits = 0;
    ASSERT_EQ(UndoHist_UndoRedoStep(doc, IDM_EDIT_UNDO, &bits), S_OK);
    EXPECT_EQ(Event_GetTakeCount(e), 4) << "one Undo brings both back";

    // The chooser: "(None)" first, the active take's row chosen.
    struct Case {
        LONG row;
        LONG active;
    };
    const Case cases[] = {{3, 2}, {0, -1}, {1, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.row);
        const LONG activeBefore = Event_GetActiveTakeIndex(e);
        g_asked = Asked{};
        g_asked.selectAnswer = {k.row};
        const LONG actions = undoCount();
        EXPECT_EQ(Timeline_ChooseActiveTake(tracks.view, e), S_OK);
        EXPECT_EQ(g_asked.selectCaption, "Take Chooser");
        ASSERT_EQ(g_asked.selectRows.size(), 5u);
        EXPECT_EQ(g_asked.selectRows[0], "(None)");
        EXPECT_NE(g_asked.selectFlags & SELPOP_SINGLE, 0u);
        EXPECT_EQ(g_asked.selectPreselected, std::vector<LONG>{activeBefore + 1});
        EXPECT_EQ(Event_GetActiveTakeIndex(e), k.active);
        EXPECT_EQ(undoCount(), actions + 1);
        EXPECT_EQ(newestCode(), 94);
    }
}

namespace {

// Whether a menu or one of its submenus has the command.
bool menuHas(HMENU menu, UINT id)
{
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        if (GetMenuItemID(menu, i) == id)
            return true;
        if (HMENU sub = GetSubMenu(menu, i))
            if (menuHas(sub, id))
                return true;
    }
    return false;
}

std::string programFolderFile(const char* name)
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string s(path);
    return s.substr(0, s.find_last_of('\\') + 1) + name;
}

std::string readText(const std::string& path)
{
    std::string text;
    if (FILE* f = fopen(path.c_str(), "rb")) {
        char buffer[512];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
            text.append(buffer, n);
        fclose(f);
    }
    return text;
}

}  // namespace

// The event menu's Properties, Take Properties and Open in Sound Editor
// are on the event's context menu, enabled for an event with an active
// take, and each reaches its action as a command to the Tracks window:
// Event Properties on the event, the record inspector on the active take's
// audio stream (nothing with Shift held or without a take), and the sound
// editor on the take's file with the take's frames (Ctrl+E as well).  The
// sound editor item names the editor when the program knows it.
TEST_F(HeaderPopups, TheEventMenusPropertiesTakePropertiesAndSoundEditorOpenOnTheEvent)
{
    // The file types that read the take's file.
    struct FileTypes {
        FileTypes() { YqFindFileTypes(0x101); }
        ~FileTypes() { YqReleaseFileTypes(); }
    } types;
    WavFile wav(scratchPath("headerpopups editor.wav"), waveFormat(1, 1, 44100, 16),
                std::vector<unsigned char>(44100 * 2 * 4, 0));
    YQMEDIA* media = nullptr;
    ASSERT_TRUE(SUCCEEDED(MediaPool_AddFile(doc, wav.path().c_str(), nullptr, &media)));
    YQTRACKEVENT* e = addEvent(audio, YQ_NT_SECOND, 2 * YQ_NT_SECOND);
    ASSERT_NE(e, nullptr);
    YQREGION templ{};
    templ.ntStrmStart = YQ_NT_SECOND;  // one second into the file
    templ.ntStrmLength = 2 * YQ_NT_SECOND;
    ASSERT_EQ(Event_CreateAndAddTake(doc, e, media, &templ, 0, FALSE, TRUE), S_OK);
    YQTRACKEVENT* bare = addEvent(unnamed, YQ_NT_SECOND, YQ_NT_SECOND);
    ASSERT_NE(bare, nullptr);

    // The context menu of an audio event holds the three, enabled while
    // the event under the mouse has an active take.
    HMENU root = nullptr;
    HMENU menu = Timeline_LoadContextMenu(0, &root);
    ASSERT_NE(menu, nullptr);
    Timeline_SelectEvent(tracks.view, e);
    tTIMELINEHIT hit{0, audio, 0, e};
    DWORD flags = 0;
    Timeline_PrepareEventMenu(tracks.view, &hit, menu, &flags, 0);
    for (UINT id : {42889u, 41100u, 42872u}) {
        EXPECT_TRUE(menuHas(menu, id)) << id;
        EXPECT_EQ(GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED, 0u) << id;
    }
    DestroyMenu(root);

    // Properties: the dialog on the selected event, and on the event the
    // menu was opened on.
    SendMessageA(tracks.hwnd, WM_COMMAND, 42889, 0);
    EXPECT_EQ(g_asked.propsOpens, 1);
    EXPECT_EQ(g_asked.propsEvent, e);
    tTIMELINEHIT onBare{1, unnamed, 0, bare};
    Timeline_OnCommand(tracks.view, &onBare, 42889);
    EXPECT_EQ(g_asked.propsOpens, 2);
    EXPECT_EQ(g_asked.propsEvent, bare);

    // Take Properties: the inspector on the take's stream, cancelled.
    {
        dialogtest::Driver d([](dialogtest::Driver& dr, DWORD thread) {
            HWND dlg = dialogtest::waitForDialog(thread, nullptr, 10000);
            if (!dr.expect(dlg != nullptr, "the stream inspector shows"))
                return;
            dr.expectEq(dialogtest::itemText(dlg, YQVF_ID_TITLE), "YQMEDIASTREAM", "the inspector's record");
            dialogtest::pressButton(dlg, IDCANCEL);
        });
        SendMessageA(tracks.hwnd, WM_COMMAND, 41100, 0);
        EXPECT_EQ(d.failures(), "");
    }
    // With Shift held, or on an event without a take, nothing opens.
    struct Quiet {
        const char* what;
        bool shift;
        YQTRACKEVENT* event;
    } quiet[] = {{"Shift held", true, e}, {"no take", false, bare}};
    for (const Quiet& q : quiet) {
        bool opened = false;
        dialogtest::Driver d([&opened](dialogtest::Driver&, DWORD thread) {
            opened = dialogtest::waitForDialog(thread, nullptr, 1500) != nullptr;
        });
        tTIMELINEHIT other{0, q.event == e ? audio : unnamed, 0, q.event};
        {
            HeldKeys keys(q.shift ? std::initializer_list<int>{VK_SHIFT} : std::initializer_list<int>{});
            Timeline_OnCommand(tracks.view, &other, 41100);
        }
        d.join();
        EXPECT_FALSE(opened) << q.what;
    }

    // Open in Sound Editor: the stand-in editor gets the file and the
    // take's second, from the command and from Ctrl+E.
    const std::string editor = programFolderFile("trimmereditor.exe");
    ASSERT_NE(GetFileAttributesA(editor.c_str()), INVALID_FILE_ATTRIBUTES) << editor;
    const std::string log = scratchPath("headerpopups editor.txt");
    SetEnvironmentVariableA("TALUN_EDITOR_LOG", log.c_str());
    char value[MAX_PATH] = "";
    lstrcpynA(value, editor.c_str(), sizeof value);
    appdoubles::setPref(TRIMMER_PREF_EDITOR, value, sizeof value);
    const std::string want = "\"" + editor + "\" \"" + wav.path() + "\" /Region:44100,88200,0";
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way ? "Ctrl+E" : "the command");
        DeleteFileA(log.c_str());
        if (way) {
            HeldKeys keys({VK_CONTROL});
            EXPECT_TRUE(Timeline_EditKeyDown(tracks.view, 'E'));
        } else {
            SendMessageA(tracks.hwnd, WM_COMMAND, 42872, 0);
        }
        std::string logged;
        for (DWORD t0 = GetTickCount(); logged.empty() && GetTickCount() - t0 < 20000; Sleep(50))
            logged = readText(log);
        EXPECT_EQ(logged, want);
    }
    DeleteFileA(log.c_str());
    SetEnvironmentVariableA("TALUN_EDITOR_LOG", nullptr);

    // The item names the editors the program knows, for an event with a take.
    struct Named {
        std::string editor;
        YQTRACKEVENT* event;
        const char* text;
    } named[] = {{"C:\\Tools\\WAVREL32.EXE", e, "Open in Wavrel\tCtrl+E"},
                 {"C:\\Tools\\wavlum32.exe", e, "Open in Wavrel Lumo\tCtrl+E"},
                 {editor, e, "Open in &Sound Editor\tCtrl+E"},
                 {"C:\\Tools\\WAVREL32.EXE", bare, "Open in &Sound Editor\tCtrl+E"}};
    for (const Named& n : named) {
        SCOPED_TRACE(n.editor);
        lstrcpynA(value, n.editor.c_str(), sizeof value);
        appdoubles::setPref(TRIMMER_PREF_EDITOR, value, sizeof value);
        Timeline_SelectEvent(tracks.view, n.event);
        tTIMELINEHIT at{n.event == e ? 0 : 1, n.event == e ? audio : unnamed, 0, n.event};
        HMENU shown = nullptr;
        HMENU popup = Timeline_LoadContextMenu(0, &shown);
        ASSERT_NE(popup, nullptr);
        Timeline_PrepareEventMenu(tracks.view, &at, popup, &flags, 0);
        char text[128] = "";
        GetMenuStringA(popup, 42872, text, sizeof text, MF_BYCOMMAND);
        EXPECT_STREQ(text, n.text);
        DestroyMenu(shown);
    }
    appdoubles::setPref(TRIMMER_PREF_EDITOR, "", 1);
}

// A time selection adds "Insert Empty Event" and "Zoom Selection" to the
// event menu with their texts (the shortcut right-aligned); the numbers the
// Trimmer's texts have keep them.
TEST_F(HeaderPopups, ATimeSelectionAddsItsTwoItemsWithTheirTexts)
{
    for (bool selection : {false, true}) {
        SCOPED_TRACE(selection ? "a time selection" : "no time selection");
        TrackView_SetSelection(tracks.view, YQ_NT_SECOND, selection ? YQ_NT_SECOND : 0, 0);
        HMENU root = nullptr;
        HMENU menu = Timeline_LoadContextMenu(0, &root);
        ASSERT_NE(menu, nullptr);
        tTIMELINEHIT hit{0, audio, 0, nullptr};
        DWORD flags = 0;
        Timeline_PrepareEventMenu(tracks.view, &hit, menu, &flags, 0);
        char text[128] = "";
        if (selection) {
            GetMenuStringA(menu, 41425, text, sizeof text, MF_BYCOMMAND);
            EXPECT_STREQ(text, "&Insert Empty Event");
            GetMenuStringA(menu, 40404, text, sizeof text, MF_BYCOMMAND);
            EXPECT_STREQ(text, "&Zoom Selection\bCtrl+Up");
        } else {
            EXPECT_FALSE(menuHas(menu, 41425));
            EXPECT_FALSE(menuHas(menu, 40404));
        }
        DestroyMenu(root);
    }
    char text[128] = "";
    YqLoadString(App_GetLanguage(), 20471, text, sizeof text);
    EXPECT_STREQ(text, "%s\r\ncannot be shown in the Trimmer.");
    YqLoadString(App_GetLanguage(), 20472, text, sizeof text);
    EXPECT_STREQ(text, "Marker %u");
}

// The headers' texts are the program's string table's: a language that
// lacks them makes no header pane (and so no Tracks view), and the labels
// the headers show are the table's texts.
TEST_F(HeaderPopups, TheHeadersTextsComeFromTheProgramsLanguage)
{
    char text[64] = "", label[64] = "";
    ASSERT_GT(YqLoadString(App_GetLanguage(), 196, text, sizeof text), 0);
    TrackHeader_FormatControlLabel(audio, THT_VOLUME, label, sizeof label);
    EXPECT_STREQ(label, text);
    ASSERT_GT(YqLoadString(App_GetLanguage(), 197, text, sizeof text), 0);
    TrackHeader_FormatControlLabel(audio, THT_PAN, label, sizeof label);
    EXPECT_STREQ(label, text);

    // A language over a module without the program's texts.
    HMODULE bare = LoadLibraryA("testaudiodriver.dll");
    ASSERT_NE(bare, nullptr);
    static HYQLANG s_bare = nullptr;
    ASSERT_TRUE(SUCCEEDED(YqLang_Open(&s_bare, bare, 0, 8192)));
    tTRACKSWINDOW window;
    Timeline_InitTracksView(&window, nullptr);
    tTVPANE* pane = window.view.panes[TVPANE_HEADERS];
    const FRAMESERVICES withText = table_;
    table_.GetLanguage = []() -> HYQLANG { return s_bare; };
    EXPECT_FALSE(TrackHeader_CreatePane(&window.view, pane, 0)) << "no header pane without its texts";
    EXPECT_EQ(TrackHeader_State(&window.view), nullptr);
    table_ = withText;
    EXPECT_TRUE(TrackHeader_CreatePane(&window.view, pane, 0));
    EXPECT_NE(TrackHeader_State(&window.view), nullptr);
    Timeline_FreeTracksView(&window);
    YqLang_Close(s_bare);
    FreeLibrary(bare);
}

// The FX button's menu: Bypass All and Enable All switch every plug-in of
// the chain in one action (1104), Delete All empties it in one (1100),
// which Undo takes back; an empty chain changes nothing; the chooser item
// asks for the popup on the plug-in chooser.
TEST_F(HeaderPopups, TheFxMenuSwitchesAndEmptiesTheChainInOneAction)
{
    ASSERT_TRUE(filtersListed()) << "testfilters.dll is registered and listed";
    Apartment com;
    ASSERT_EQ(TrackChain_FreeChain(audio), S_OK);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(TrackChain_InsertPlugin(doc, audio, CLSID_TalunTestFloat), S_OK);
    ASSERT_EQ(TrackChain_FreeChain(unnamed), S_OK);
    auto bypassed = [&] {
        std::vector<bool> out;
        for (LONG i = 0; i < TrackChain_GetCount(audio); ++i) {
            LONG last = 0;
            out.push_back(TrackChain_GetBypass(audio, i, &last) != FALSE);
        }
        return out;
    };
    struct Case {
        UINT id;
        LONG code;
        std::vector<bool> after;
        LONG count;
    };
    const Case cases[] = {{42931, 1104, {true, true, true}, 3},
                          {42932, 1104, {false, false, false}, 3},
                          {42933, 1100, {}, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.id);
        if (k.id == 42932) {
            TrackHeader_RunChainCommand(tracks.view, audio, 42931);
            ASSERT_EQ(bypassed(), std::vector<bool>({true, true, true}));
        }
        const std::vector<bool> before = bypassed();
        const LONG actions = undoCount();
        EXPECT_EQ(TrackHeader_RunChainCommand(tracks.view, audio, k.id), S_OK);
        EXPECT_EQ(TrackChain_GetCount(audio), k.count);
        EXPECT_EQ(bypassed(), k.after);
        EXPECT_EQ(undoCount(), actions + 1) << "one action";
        EXPECT_EQ(newestCode(), k.code);
        // Undo puts every plug-in back as it was, and Redo does the switch
        // (or the delete) again.
        DWORD bits = 0;
        ASSERT_EQ(UndoHist_UndoRedoStep(doc, IDM_EDIT_UNDO, &bits), S_OK);
        EXPECT_EQ(TrackChain_GetCount(audio), 3) << "Undo brings the chain back";
        EXPECT_EQ(bypassed(), before) << "Undo";
        ASSERT_EQ(UndoHist_UndoRedoStep(doc, IDM_EDIT_REDO, &bits), S_OK);
        EXPECT_EQ(TrackChain_GetCount(audio), k.count);
        EXPECT_EQ(bypassed(), k.after) << "Redo";
    }
    // An empty chain: nothing to switch or delete.
    const LONG actions = undoCount();
    for (UINT id : {42931u, 42932u, 42933u})
        EXPECT_EQ(TrackHeader_RunChainCommand(tracks.view, unnamed, id), S_FALSE) << id;
    EXPECT_EQ(undoCount(), actions);
    EXPECT_EQ(TrackHeader_RunChainCommand(tracks.view, audio, 42938), S_OK);
    EXPECT_EQ(g_asked.chainRuns, 1);
    EXPECT_EQ(g_asked.chainFlag, TRACKPOPUP_CHOOSER) << "the popup opens on the plug-in chooser";
    EXPECT_EQ(g_asked.chainTrack, audio);
}

// Without the frame's windows (a program with no frame) every button and
// command answers as a closed popup does: nothing changes.
TEST_F(HeaderPopups, WithoutAFrameNothingOpensAndNothingChanges)
{
    Frame_RegisterServices(nullptr);
    const YQRGBAFLOAT had = video->Video.aColors[0];
    command(THHIT_FX, audio);
    command(THHIT_SURROUND, audio);
    command(41852, video);
    EXPECT_EQ(g_asked.chainRuns + g_asked.panOpens + g_asked.colorRuns, 0);
    EXPECT_EQ(memcmp(&video->Video.aColors[0], &had, sizeof had), 0);
    EXPECT_EQ(TrackHeader_GetControls(tracks.view, audio)->flags & (THC_FXPRESSED | THC_PANOPEN), 0u);
    Frame_RegisterServices(&table_);
}

// For the script exe/interop/headerpopups_test.py: a project of two audio
// tracks, "Lead" with the test plug-in in its chain and "Bass" with an
// empty one, saved as popups.tal in the folder TALUN_OUT.
TEST(DISABLED_HeaderPopupsProject, WritesTracksWithAChain)
{
    const char* out = getenv("TALUN_OUT");
    ASSERT_NE(out, nullptr) << "TALUN_OUT names the folder of the project";
    ASSERT_TRUE(filtersListed()) << "testfilters.dll is registered and listed";
    Apartment com;
    appdoubles::clearPrefs();
    YQPROJECT* doc = Project_Create();
    ASSERT_NE(doc, nullptr);
    const char* names[2] = {"Lead", "Bass"};
    for (int i = 0; i < 2; ++i) {
        YQTRACK* t = nullptr;
        ASSERT_EQ(Project_AddTrack(&t, doc, YQMT_AUDIO, -1, names[i]), S_OK);
        t->cvSize = 90;
        t->ixColor = i;
        ASSERT_EQ(TrackChain_FreeChain(t), S_OK);
        if (i == 0) {
            ASSERT_EQ(TrackChain_InsertPlugin(doc, t, CLSID_TalunTestFloat), S_OK);
        }
    }
    lstrcpyA(doc->szRecordFolder, "C:\\");
    EXPECT_EQ(ProjFile_SaveAs(doc, (std::string(out) + "\\popups.tal").c_str(), 0, nullptr), S_OK);
    Project_Destroy(doc);
}
