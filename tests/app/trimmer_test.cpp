// trimmer_test.cpp - the Trimmer as a user meets it: a WAV shown in its
// window (the file's name in the title, the history combo on the file),
// a drag across the waveform selecting the dragged time, a click just left
// of the selection putting the cursor on its start, a triple click taking
// the whole file, the selection drawn with its colours swapped (judged in
// the screenshot); M and R adding a marker and a region that "Save
// Markers/Regions" writes into the file and a new showing reads back, and
// a save while the peaks are built only saying so; the range Play plays;
// Ctrl+E starting a stub editor that logs its command line, and an editor
// that is no program refused; the selection dragged onto a Tracks window
// placing an event of that range; the context menu's grey items and its
// choice run; a file removed from disk chosen from the history answered
// with a message; the vertical scale; with the Tracks window's services,
// the markers bar over the waveform showing the file's markers and the
// keys inserting through it, and Copy putting the selection on the
// clipboard as a clip that a paste on the timeline places as an event
// (named after the region the selection is), which the interop script
// also judges in the saved project; an event's media shown while the
// Trimmer is docked bringing its tab forward; the video thumbnail ruler
// showing the hidden video track's event; files dragged over and dropped
// classified, one file with audio shown and the rest refused, a drop from
// inside the program asking first.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "appfixture.h"
#include "jobframe.h"
#include "markerbar.h"
#include "markerlist.h"
#include "mediafixture.h"
#include "tracksviewwindow.h"
#include "trimmerhost.h"
#include "talun/fileopen.h"
#include "talun/projfile.h"
#include "talun/timeline.h"
#include "talun/trackheaders.h"
#include "talun/timelineedit.h"
#include "talun/trimmer.h"
#include "talun/videosubsystem.h"
#include "talun/viewservices.h"
#include "talunk/metrics.h"
#include "talunk/msgbox.h"
#include "windowcapture.h"
#include "yqfileio/markers.h"

#include "trimmerreach.h"
#include "timelinereach.h"
#include "videosubsystemreach.h"
namespace {

// The Trimmer's own messages (the kernel's message boxes), noted and
// answered instead of shown.
std::vector<std::string> g_boxTexts;
int CALLBACK noteBox(LPARAM, HWND, LPCSTR text, LPCSTR, UINT)
{
    g_boxTexts.push_back(text ? text : "");
    return IDOK;
}
struct NotedBoxes {
    NotedBoxes()
    {
        g_boxTexts.clear();
        YqMsgBoxSetAppData(GetModuleHandleA(nullptr), nullptr, "Talun");
        EXPECT_TRUE(YqMsgBoxSetHook(noteBox, 0));
    }
    ~NotedBoxes() { YqMsgBoxSetHook(nullptr, 0); }
};

const DWORD kVersion = 0x010000D0;
const char* kApp = "TalunTrimmerWindowTest";
const int kRate = 44100;
const NANOTIME kSecond = 10000000;

std::vector<unsigned char> noise(int frames)
{
    std::vector<unsigned char> d((size_t)frames * 4);
    unsigned s = 12345;
    for (int i = 0; i < frames; ++i) {
        s = s * 1103515245u + 12345u;
        const short v = (short)((int)((s >> 16) % 40000) - 20000);
        memcpy(&d[(size_t)i * 4], &v, 2);
        memcpy(&d[(size_t)i * 4 + 2], &v, 2);
    }
    return d;
}

bool readWholeFile(const std::string& path, std::string* out)
{
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return false;
    char buffer[4096];
    DWORD got = 0;
    out->clear();
    while (ReadFile(f, buffer, sizeof(buffer), &got, nullptr) && got)
        out->append(buffer, got);
    CloseHandle(f);
    return true;
}

std::string besideTests(const char* name)
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s = path;
    return s.substr(0, s.find_last_of('\\') + 1) + name;
}

class TrimmerWindow : public MediaDocument {
protected:
    void SetUp() override
    {
        MediaDocument::SetUp();
        YqMetric_DeleteAll(kApp, kVersion);
        ASSERT_EQ(S_OK, YqMetric_Open(&store, kApp, kVersion, nullptr));
        Trimmer_SetSettingsStore(store);
        ASSERT_EQ(S_OK, TrimmerHistory_Rebuild(doc));
        file.reset(new WavFile(scratchPath("trimmer.wav"), waveFormat(WAVE_FORMAT_PCM, 2, kRate, 16), noise(4 * kRate)));
        frame = createJobFrame("TalunTrimmerTestFrame");
        ASSERT_NE(frame, nullptr);
        appdoubles::shell().mainFrame = frame;
        ASSERT_TRUE(Job_StartThread(0));
        ASSERT_TRUE(host.open(640, 300));
    }
    void TearDown() override
    {
        host.close();
        pumpUntil([] { return !Job_IsBusy(); });
        Job_StopThread(0);
        appdoubles::shell().mainFrame = nullptr;
        DestroyWindow(frame);
        TrimmerHistory_Clear(doc);
        Trimmer_SetSettingsStore(nullptr);
        YqMetric_Close(store);
        YqMetric_DeleteAll(kApp, kVersion);
        MediaDocument::TearDown();
        const std::string peaks = file->path().substr(0, file->path().size() - 4) + ".yqk";
        file.reset();
        DeleteFileA(peaks.c_str());
    }
    // Shows the file and waits until its peaks exist (the waveform shows).
    void show(const std::string& path)
    {
        ASSERT_EQ(S_OK, Trimmer_ShowFile(host.trimmer(), path.c_str()));
        // The peaks are built by a job; each repaint looks for them.
        pumpUntil([this] {
            InvalidateRect(host.viewWindow(), nullptr, FALSE);
            UpdateWindow(host.viewWindow());
            return host.trimmer()->trimPeaks != nullptr;
        });
        ASSERT_NE(host.trimmer()->trimPeaks, nullptr) << "the peaks of the file exist";
        TrackView_SelectRange(host.view(), 0, host.view()->projectLength);
        TrackView_CenterSelection(host.view());
        TrackView_SetSelection(host.view(), 0, 0, 0);
        TrimmerHost::pump();
    }
    NANOTIME timeAtX(int x) const { return TrackView_XToTime(host.view(), x); }
    NANOTIME pixelTime() const { return (NANOTIME)host.view()->timePerPixel + 1; }
    int midY() const { return (host.wave().top + host.wave().bottom) / 2; }

    HYQMETRIC store = nullptr;
    HWND frame = nullptr;
    std::unique_ptr<WavFile> file;
    TrimmerHost host;
};

}  // namespace

TEST_F(TrimmerWindow, ShowsTheFileInItsTitleAndHistory)
{
    ASSERT_NO_FATAL_FAILURE(show(file->path()));
    tTRIMMER* t = host.trimmer();
    EXPECT_EQ(4LL * kRate, t->trimSampleCount);
    EXPECT_EQ(2, t->trimFormat.nChannels);
    EXPECT_EQ(4 * kSecond, host.view()->projectLength);
    const std::string title = guitest::windowText(host.window());
    EXPECT_NE(std::string::npos, title.find(YqGetFileNamePtr(file->path().c_str()))) << title;
    EXPECT_EQ(1, (LONG)SendMessageA(t->historyCombo, CB_GETCURSEL, 0, 0)) << "the file's row, after (None)";
    EXPECT_EQ(guitest::shoot(host.window(), "trimmer_shown",
                             {TRIMMER_ID_HISTORY, TRIMMER_ID_TOOLBAR}),
              "");
}

// A stereo file: the amplitude label ruler at the left labels two lanes,
// one per channel, each around its own zero line, with the separator line
// across the ruler where the channels meet (one lane over both channels
// labelled the channels' zero lines "50" and their border "0").
TEST_F(TrimmerWindow, TheLabelRulerLabelsEachChannelAroundItsZeroLine)
{
    ASSERT_NO_FATAL_FAILURE(show(file->path()));
    tTRACKVIEW* v = host.view();
    const tTVPANE* ruler = v->panes[9];
    ASSERT_GT(ruler->paneRect.right - ruler->paneRect.left, 10) << "the ruler is shown";
    EXPECT_EQ(2, ruler->data[0]) << "the ruler knows the file's two channels";
    TrackView_Invalidate(v, TVI_ALL);
    TrimmerHost::pump();
    guitest::Shot shot = guitest::capture(host.viewWindow());
    ASSERT_FALSE(shot.empty());
    RECT r = ruler->paneRect;
    MapWindowPoints(host.viewWindow(), nullptr, reinterpret_cast<POINT*>(&r), 2);
    const RECT onShot = shot.fromScreen(r);
    const int border = onShot.top + (v->dataRect.top - ruler->paneRect.top) + v->dataHeight / 2 - 1;
    const uint32_t frame = GetSysColor(COLOR_WINDOWFRAME);
    const uint32_t want = ((frame & 0xFF) << 16) | (frame & 0xFF00) | ((frame >> 16) & 0xFF);
    int across = 0;
    for (int x = onShot.left + 1; x < onShot.right - 6; ++x)
        across += shot.at(x, border) == want ? 1 : 0;
    EXPECT_GT(across, (onShot.right - onShot.left) / 2) << "the separator line runs across the ruler at y " << border;
    EXPECT_TRUE(guitest::savePng(shot, "trimmer_labelruler"));
}

TEST_F(TrimmerWindow, TheMouseSelectsMovesTheCursorToAnEdgeAndTakesTheWholeFile)
{
    ASSERT_NO_FATAL_FAILURE(show(file->path()));
    tTRACKVIEW* v = host.view();
    const RECT w = host.wave();
    const int x0 = w.left + (w.right - w.left) / 4, x1 = w.left + (w.right - w.left) / 2;
    host.drag(x0, x1, midY());
    NANOTIME start = 0, length = 0;
    TrackView_GetSelectionRange(v, &start, &length);
    EXPECT_NEAR((double)timeAtX(x0), (double)start, (double)pixelTime()) << "the drag's start";
    EXPECT_NEAR((double)(timeAtX(x1) - timeAtX(x0)), (double)length, 2.0 * pixelTime()) << "the dragged span";
    ASSERT_GT(length, 0);

    // The selection shows its colours swapped: the waveform's colour is the
    // background inside it, the window's outside.
    guitest::Shot shot = guitest::capture(host.window());
    ASSERT_FALSE(shot.empty());
    POINT inside{(x0 + x1) / 2, w.top + 2}, outside{x1 + (w.right - x1) / 2, w.top + 2};
    ClientToScreen(host.viewWindow(), &inside);
    ClientToScreen(host.viewWindow(), &outside);
    EXPECT_EQ(0x008080u, shot.at(inside.x - shot.origin.x, inside.y - shot.origin.y)) << "selected background";
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    const uint32_t windowRgb = ((window & 0xFF) << 16) | (window & 0xFF00) | ((window >> 16) & 0xFF);
    EXPECT_EQ(windowRgb, shot.at(outside.x - shot.origin.x, outside.y - shot.origin.y)) << "plain background";
    RECT waveScreen = w;
    MapWindowPoints(host.viewWindow(), nullptr, reinterpret_cast<POINT*>(&waveScreen), 2);
    EXPECT_GE(shot.colours(shot.fromScreen(waveScreen), 4), 4) << "the waveform is drawn over the backgrounds";
    EXPECT_TRUE(guitest::savePng(shot, "trimmer_selection"));

    // A click three pixels left of the selection's start puts the cursor there.
    const int startX = host.xOf(start);
    host.click(startX - 3, midY());
    EXPECT_EQ(start, v->selAnchor);
    EXPECT_EQ(0, v->selLength);

    // A triple click takes the whole file.
    const int x = (x0 + x1) / 2;
    host.hover(x, midY());
    host.send(WM_LBUTTONDOWN, x, midY(), MK_LBUTTON);
    host.send(WM_LBUTTONUP, x, midY());
    host.send(WM_LBUTTONDBLCLK, x, midY(), MK_LBUTTON);
    host.send(WM_LBUTTONUP, x, midY());
    host.send(WM_LBUTTONDOWN, x, midY(), MK_LBUTTON);
    host.send(WM_LBUTTONUP, x, midY());
    TrimmerHost::pump();
    TrackView_GetSelectionRange(v, &start, &length);
    EXPECT_EQ(0, start);
    EXPECT_EQ(4 * kSecond, length);
}

TEST_F(TrimmerWindow, MarkersAndRegionsAddedWithTheKeysAreSavedIntoTheFile)
{
    ASSERT_NO_FATAL_FAILURE(show(file->path()));
    tTRACKVIEW* v = host.view();
    TrackView_SetSelection(v, kSecond, 0, 0);
    host.key('M');
    TrackView_SetSelection(v, 2 * kSecond, kSecond / 2, 0);
    host.key('R');
    host.key('M');
    ASSERT_EQ(3, host.trimmer()->markerList->count);
    host.command(TRIMMER_CMD_SAVEMARKERS);
    EXPECT_TRUE(appdoubles::shell().errorBoxes.empty()) << "the save reported nothing";
    EXPECT_EQ(0, host.trimmer()->markersChanged);

    // Shown again from the file: the two markers and the region are read back.
    Trimmer_ShowMedia(host.trimmer(), nullptr, 0, 0, FALSE);
    ASSERT_NO_FATAL_FAILURE(show(file->path()));
    HYQLIST list = host.trimmer()->markerList;
    ASSERT_EQ(3, list->count);
    struct Want {
        NANOTIME position, length;
        bool region;
        const char* name;
    } want[] = {{kSecond, 0, false, "Marker 1"}, {2 * kSecond, 0, false, "Marker 2"},
                {2 * kSecond, kSecond / 2, true, "Region 1"}};
    for (const Want& w : want) {
        bool found = false;
        for (LONG i = 0; i < list->count && !found; ++i) {
            const _yqmarker* m = reinterpret_cast<_yqmarker**>(list->storage)[i];
            found = ((m->flags & YQMARKER_REGION) != 0) == w.region && llabs(m->position - w.position) < kSecond / kRate + 1 &&
                    llabs(m->length - w.length) < kSecond / kRate + 1 && strcmp(m->name, w.name) == 0;
        }
        EXPECT_TRUE(found) << w.name << " at " << w.position;
    }
}

TEST_F(TrimmerWindow, SavingWhileThePeaksAreBuiltOnlySaysSo)
{
    // Shown, and no message pumped: the peak job has not come back yet.
    ASSERT_EQ(S_OK, Trimmer_ShowFile(host.trimmer(), file->path().c_str()));
    YQMEDIASTREAM* s = Media_FindStream(host.trimmer()->trimMedia, 2);
    ASSERT_NE(nullptr, s);
    ASSERT_NE(nullptr, s->Audio.pPeakJob) << "the peaks are being built";
    TrackView_SetSelection(host.view(), kSecond, 0, 0);
    ASSERT_EQ(S_OK, Trimmer_AddMarker(host.trimmer(), FALSE));
    NotedBoxes boxes;
    std::string before;
    ASSERT_TRUE(readWholeFile(file->path(), &before));
    EXPECT_EQ(S_FALSE, Trimmer_SaveMarkers(host.trimmer()));
    ASSERT_EQ(1u, g_boxTexts.size());
    EXPECT_NE(std::string::npos, g_boxTexts[0].find("peaks are being built")) << g_boxTexts[0];
    std::string after;
    ASSERT_TRUE(readWholeFile(file->path(), &after));
    EXPECT_EQ(before, after) << "the file is untouched";
    EXPECT_EQ(1, host.trimmer()->markersChanged) << "the marker waits for a later save";
}

TEST_F(TrimmerWindow, PlayPlaysTheSelectionOrFromTheCursorToTheEnd)
{
    ASSERT_NO_FATAL_FAILURE(show(file->path()));
    tTRACKVIEW* v = host.view();
    struct Case {
        const char* what;
        NANOTIME anchor, length;
        BOOL fromStart;
        NANOTIME start, end;
    } cases[] = {
        {"no selection: cursor to the end", kSecond, 0, FALSE, kSecond, 4 * kSecond},
        {"from the start", kSecond, 0, TRUE, 0, 4 * kSecond},
        {"a selection from its start", kSecond, kSecond, FALSE, kSecond, 2 * kSecond},
        {"drawn from its end: the cursor at the end plays from the start", 3 * kSecond, -kSecond, FALSE, 2 * kSecond,
         3 * kSecond},
    };
    for (const Case& c : cases) {
        TrackView_SetSelection(v, c.anchor, c.length, 0);
        NANOTIME start = -1, end = -1;
        ASSERT_TRUE(Trimmer_PlayRange(host.trimmer(), c.fromStart, &start, &end)) << c.what;
        EXPECT_EQ(c.start, start) << c.what;
        EXPECT_EQ(c.end, end) << c.what;
    }
    Trimmer_ShowMedia(host.trimmer(), nullptr, 0, 0, FALSE);
    NANOTIME start = 0, end = 0;
    EXPECT_FALSE(Trimmer_PlayRange(host.trimmer(), FALSE, &start, &end)) << "nothing shown, nothing to play";
}

TEST_F(TrimmerWindow, CtrlEStartsTheEditorOnTheFileWithTheSelectedFrames)
{
    ASSERT_NO_FATAL_FAILURE(show(file->path()));
    const std::string editor = besideTests("trimmereditor.exe");
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(editor.c_str())) << editor;
    const std::string log = scratchPath("editor.txt");
    DeleteFileA(log.c_str());
    SetEnvironmentVariableA("TALUN_EDITOR_LOG", log.c_str());
    char value[MAX_PATH] = "";
    lstrcpynA(value, editor.c_str(), sizeof(value));
    appdoubles::setPref(TRIMMER_PREF_EDITOR, value, sizeof(value));
    TrackView_SetSelection(host.view(), kSecond, kSecond / 2, 0);
    host.key('E', true);
    std::string logged;
    for (DWORD t0 = GetTickCount(); logged.empty() && GetTickCount() - t0 < 20000; Sleep(50))
        readWholeFile(log, &logged);
    const std::string want = "\"" + file->path() + "\" /Region:44100,22050,0";
    EXPECT_NE(std::string::npos, logged.find(want)) << logged;
    DeleteFileA(log.c_str());

    // A setting that names no program runs nothing and says so.
    struct Case {
        const char* what;
        std::string path;
    } refused[] = {{"a folder", besideTests("")}, {"not a program", file->path()}, {"no file", "C:\\nowhere\\ed.exe"}};
    for (const Case& c : refused) {
        NotedBoxes boxes;
        lstrcpynA(value, c.path.c_str(), sizeof(value));
        appdoubles::setPref(TRIMMER_PREF_EDITOR, value, sizeof(value));
        host.key('E', true);
        ASSERT_EQ(1u, g_boxTexts.size()) << c.what;
        EXPECT_EQ(g_boxTexts[0], "The specified sound editor can not be opened\r\n" + c.path + "\r\n") << c.what;
        std::string nothing;
        EXPECT_FALSE(readWholeFile(log, &nothing)) << c.what;
    }
    SetEnvironmentVariableA("TALUN_EDITOR_LOG", nullptr);
}

namespace {

// For the interop script (interop/trimmerdrop_test.py): the project saved
// into its folder under a name, with the shown file's path beside it.
void saveForScript(YQPROJECT* doc, const char* name, const std::string& media)
{
    const char* out = getenv("TALUN_OUT");
    if (!out)
        return;
    const std::string base = std::string(out) + "\\" + name;
    EXPECT_EQ(S_OK, ProjFile_SaveAs(doc, (base + ".tal").c_str(), 0, nullptr));
    if (FILE* f = fopen((base + ".txt").c_str(), "w")) {
        fprintf(f, "%s\n", media.c_str());
        fclose(f);
    }
}

}  // namespace

namespace {

// The Tracks window's pane in a popup of its own, found by the pane
// services as the frame's would find it.
struct TracksPane {
    std::vector<unsigned char> block = std::vector<unsigned char>(sizeof(tDOCPANE) + sizeof(tTRACKSWINDOW), 0);
    tDOCPANE* pane = reinterpret_cast<tDOCPANE*>(block.data());
    tTRACKSWINDOW* window() { return static_cast<tTRACKSWINDOW*>(DocPane_GetExtra(pane)); }
    bool open(YQPROJECT* doc, RECT at)
    {
        pane->pClass = Timeline_TracksPaneClass();
        pane->idPane = DPID_TRACKS;
        Timeline_InitTracksView(window(), nullptr);
        pane->hwnd = CreateWindowExA(0, TRACKVIEW_CLASSNAME, "Tracks", WS_POPUP | WS_VISIBLE, at.left, at.top,
                                     at.right - at.left, at.bottom - at.top, nullptr, nullptr,
                                     GetModuleHandleA(nullptr), &window()->view);
        if (!pane->hwnd)
            return false;
        Timeline_BindProject(&window()->view, doc);
        TrackView_ScrollTo(&window()->view, 0, 10 * kSecond, 1);
        return true;
    }
    ~TracksPane()
    {
        if (pane->hwnd)
            DestroyWindow(pane->hwnd);
        Timeline_FreeTracksView(window());
    }
};

TracksPane* g_tracks = nullptr;
const PANESERVICES kTracksPanes = {
    .CreateFloating = nullptr,
    .Find = [](LONG id) -> tDOCPANE* { return g_tracks && id == DPID_TRACKS ? g_tracks->pane : nullptr; },
    .SavePlacement = nullptr,
    .LoadPlacement = nullptr,
    .SetDockState = nullptr,
    .ResizeFloatingToClient = nullptr,
    .RunPopup = nullptr,
};

}  // namespace

// The toolbar's tips: Save, and the sound editor button naming the editor
// set up when it is one the program knows.
TEST_F(TrimmerWindow, TheEditorButtonsTipNamesTheEditorSetUp)
{
    ASSERT_NO_FATAL_FAILURE(show(file->path()));
    HWND bar = host.trimmer()->toolbar;
    ASSERT_NE(bar, nullptr);
    auto tip = [&](UINT command) {
        NMTTDISPINFOA info{};
        info.hdr.hwndFrom = host.trimmer()->toolbarTips;
        info.hdr.idFrom = command;
        info.hdr.code = TTN_GETDISPINFOA;
        SendMessageA(GetParent(bar), WM_NOTIFY, command, (LPARAM)&info);
        return std::string(info.lpszText ? info.lpszText : "");
    };
    EXPECT_EQ(tip(TRIMMER_CMD_SAVEMARKERS), "Save");
    const struct {
        const char* editor;
        const char* text;
    } cases[] = {
        {"C:\\Tools\\WAVREL32.EXE", "Open in Wavrel (Ctrl+E)"},
        {"C:\\Tools\\wavlum32.exe", "Open in Wavrel Lumo (Ctrl+E)"},
        {"C:\\Tools\\other.exe", "Open in Sound Editor (Ctrl+E)"},
        {"", "Open in Sound Editor (Ctrl+E)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.editor);
        char value[MAX_PATH] = "";
        lstrcpynA(value, c.editor, sizeof(value));
        appdoubles::setPref(TRIMMER_PREF_EDITOR, value, sizeof(value));
        EXPECT_EQ(tip(TRIMMER_CMD_EDITOR), c.text);
    }
    appdoubles::setPref(TRIMMER_PREF_EDITOR, "", 1);
}

TEST_F(TrimmerWindow, DraggingTheSelectionOntoTheTracksWindowPlacesAnEventOfIt)
{
    ASSERT_NO_FATAL_FAILURE(show(file->path()));
    TracksPane tracks;
    ASSERT_TRUE(tracks.open(doc, RECT{20, 360, 660, 600}));
    g_tracks = &tracks;
    const PANESERVICES* previous = Panes_RegisterServices(&kTracksPanes);
    tTRACKVIEW* v = host.view();
    TrackView_SetSelection(v, kSecond, kSecond * 3 / 2, 0);
    TrimmerHost::pump();
    // Pressed inside the selection, dragged to the middle of the Tracks
    // window's data area, released there.
    const int y = midY();
    const int from = (host.xOf(kSecond) + host.xOf(kSecond * 5 / 2)) / 2;
    const RECT data = tracks.window()->view.dataRect;
    POINT to{(data.left + data.right) / 3, (data.top + data.bottom) / 2};
    ClientToScreen(tracks.pane->hwnd, &to);
    ScreenToClient(host.viewWindow(), &to);
    host.hover(from, y);
    host.send(WM_LBUTTONDOWN, from, y, MK_LBUTTON);
    for (int i = 1; i <= 10; ++i)
        host.send(WM_MOUSEMOVE, from + (to.x - from) * i / 10, y + (to.y - y) * i / 10, MK_LBUTTON);
    host.send(WM_LBUTTONUP, to.x, to.y);
    TrimmerHost::pump();
    Panes_RegisterServices(previous);
    g_tracks = nullptr;
    EXPECT_EQ(nullptr, host.trimmer()->trimDragList) << "the drag's request is let go";
    std::vector<YQTRACKEVENT*> events;
    for (LONG i = 0; doc->hTracks && i < doc->hTracks->count; ++i) {
        YQTRACK* track = reinterpret_cast<YQTRACK**>(doc->hTracks->storage)[i];
        for (LONG j = 0; track->hEvents && j < track->hEvents->count; ++j)
            events.push_back(reinterpret_cast<YQTRACKEVENT**>(track->hEvents->storage)[j]);
    }
    ASSERT_EQ(1u, events.size()) << "one event was placed";
    YQTRACKEVENT* e = events[0];
    EXPECT_EQ(kSecond * 3 / 2, e->ntLength) << "as long as the selection";
    ASSERT_NE(nullptr, e->pActiveTake);
    EXPECT_EQ(kSecond, e->pActiveTake->ntStrmStart) << "starting at the selection's place in the file";
    EXPECT_EQ(0, lstrcmpiA(e->pActiveTake->pMedia->szFilePath, file->path().c_str()));
    // The selection itself is unchanged by the drag.
    NANOTIME start = 0, length = 0;
    TrackView_GetSelectionRange(v, &start, &length);
    EXPECT_EQ(kSecond, start);
    EXPECT_EQ(kSecond * 3 / 2, length);
    saveForScript(doc, "dropped", file->path());
}

namespace {

// Answers the popup menus the views track, noting each one's items and
// their enabled states.
struct MenuAnswers {
    static MenuAnswers*& current()
    {
        static MenuAnswers* m = nullptr;
        return m;
    }
    MenuAnswers()
    {
        previous = Frame_RegisterServices(nullptr);
        table = *previous;
        table.TrackPopupAndDestroy = [](HWND, HMENU menu, const POINT*, UINT) -> UINT {
            MenuAnswers* a = current();
            std::vector<std::pair<UINT, bool>> items;
            for (int i = 0; i < GetMenuItemCount(menu); ++i)
                if (GetMenuItemID(menu, i) != 0)
                    items.push_back({GetMenuItemID(menu, i), !(GetMenuState(menu, (UINT)i, MF_BYPOSITION) & MF_GRAYED)});
            a->shown.push_back(items);
            DestroyMenu(menu);
            UINT answer = 0;
            if (!a->answers.empty()) {
                answer = a->answers.front();
                a->answers.erase(a->answers.begin());
            }
            return answer;
        };
        current() = this;
        Frame_RegisterServices(&table);
    }
    ~MenuAnswers()
    {
        Frame_RegisterServices(previous);
        current() = nullptr;
    }
    bool enabled(size_t menu, UINT id) const
    {
        for (const auto& item : shown.at(menu))
            if (item.first == id)
                return item.second;
        return false;
    }
    const FRAMESERVICES* previous = nullptr;
    FRAMESERVICES table{};
    std::vector<UINT> answers;
    std::vector<std::vector<std::pair<UINT, bool>>> shown;
};

}  // namespace

TEST_F(TrimmerWindow, TheContextMenuGreysWhatCannotRunAndRunsTheChoice)
{
    MenuAnswers menus;
    auto rightClick = [this](int x) {
        host.hover(x, midY());
        host.send(WM_RBUTTONDOWN, x, midY(), MK_RBUTTON);
        host.send(WM_RBUTTONUP, x, midY());
        TrimmerHost::pump();
    };
    // Nothing shown: every item is grey.
    rightClick(host.wave().left + 20);
    ASSERT_EQ(1u, menus.shown.size());
    EXPECT_EQ(6u, menus.shown[0].size()) << "the menu's six commands";
    for (const auto& item : menus.shown[0])
        EXPECT_FALSE(item.second) << item.first;

    ASSERT_NO_FATAL_FAILURE(show(file->path()));
    tTRACKVIEW* v = host.view();
    TrackView_SetSelection(v, kSecond, 0, 0);
    menus.answers.push_back(TRIMMER_CMD_MARKER);
    rightClick(host.xOf(kSecond));
    ASSERT_EQ(2u, menus.shown.size());
    struct Want {
        UINT id;
        bool enabled;
    } plain[] = {{TRIMMER_CMD_EDITOR, true}, {TRIMMER_CMD_SAVEMARKERS, false}, {TRIMMER_CMD_MARKER, true},
                 {TRIMMER_CMD_REGION, true}, {TRIMMER_CMD_ZOOMSEL, false}, {TRIMMER_CMD_COPY, true}};
    for (const Want& w : plain)
        EXPECT_EQ(w.enabled, menus.enabled(1, w.id)) << w.id << " without markers or a selection";
    EXPECT_EQ(1, host.trimmer()->markerList->count) << "the chosen Marker ran";

    // With a marker and a selection, Save and Zoom Selection run; Zoom
    // Selection twice shows the whole file again.
    TrackView_SetSelection(v, kSecond, kSecond, 0);
    const NANOTIME whole = v->viewSpan;
    menus.answers.push_back(TRIMMER_CMD_ZOOMSEL);
    rightClick(host.xOf(kSecond * 3 / 2));
    EXPECT_TRUE(menus.enabled(2, TRIMMER_CMD_SAVEMARKERS));
    EXPECT_TRUE(menus.enabled(2, TRIMMER_CMD_ZOOMSEL));
    EXPECT_LT(v->viewSpan, whole) << "zoomed to the selection";
    EXPECT_GE(v->viewSpan, kSecond);
    menus.answers.push_back(TRIMMER_CMD_ZOOMSEL);
    rightClick(host.xOf(kSecond * 3 / 2));
    EXPECT_GE(v->viewSpan, whole) << "the second time shows the whole file";
}

TEST(TrimmerEditorLine, TheRegionPartCarriesFramesAndTheValueInHex)
{
    struct Case {
        LONGLONG start, length;
        DWORD value;
        const char* want;
    } cases[] = {
        {0, -1, 0, "\"C:\\a b\\a.wav\""},
        {0, 0, 7, "\"C:\\a b\\a.wav\""},
        {44100, 22050, 0, "\"C:\\a b\\a.wav\" /Region:44100,22050,0"},
        {5000000000LL, 1, 0xBEEF, "\"C:\\a b\\a.wav\" /Region:5000000000,1,beef"},
    };
    for (const Case& c : cases) {
        char line[400];
        SoundEditor_FormatArguments(line, sizeof(line), "C:\\a b\\a.wav", c.start, c.length, c.value);
        EXPECT_STREQ(c.want, line);
    }
}

TEST_F(TrimmerWindow, AFileRemovedFromDiskChosenFromTheHistoryIsAnsweredWithAMessage)
{
    ASSERT_NO_FATAL_FAILURE(show(file->path()));
    const std::string other = scratchPath("trimmer_gone.wav");
    {
        WavFile gone(other, waveFormat(WAVE_FORMAT_PCM, 2, kRate, 16), noise(kRate));
        ASSERT_EQ(S_OK, TrimmerHistory_AddPath(doc, other.c_str(), nullptr));
    }
    HWND combo = host.trimmer()->historyCombo;
    TrimmerHistory_FillCombo(doc, combo, 0);
    char text[MAX_PATH + 80] = "";
    SendMessageA(combo, CB_GETLBTEXT, 1, (LPARAM)text);
    EXPECT_EQ(other + " (missing)", std::string(text));
    appdoubles::shell().errorBoxes.clear();
    SendMessageA(combo, CB_SETCURSEL, 1, 0);
    SendMessageA(host.window(), WM_COMMAND, MAKEWPARAM(TRIMMER_ID_HISTORY, CBN_SELCHANGE), (LPARAM)combo);
    TrimmerHost::pump();
    ASSERT_EQ(1u, appdoubles::shell().errorBoxes.size());
    EXPECT_NE(std::string::npos, appdoubles::shell().errorBoxes[0].detail.find(other));
    EXPECT_TRUE(FAILED(appdoubles::shell().errorBoxes[0].hr));
    EXPECT_TRUE(IsWindow(host.window()));
}

TEST(TrimmerWaveScale, HalfABandShowsTheFullScaleOfItsZoomLevel)
{
    const LONG want[] = {0x8000, 0x6000, 0x4000, 0x3000, 0x2000, 0x1800, 0x1000};
    for (LONG level = 0; level < (LONG)(sizeof(want) / sizeof(want[0])); ++level)
        EXPECT_EQ(want[level], TrimmerWave_FullScale(level)) << level;
    EXPECT_GE(TrimmerWave_FullScale(100), 1);
}

namespace {

// The marker bar and clipboard services of the Tracks window, registered
// as its window registers them (the other members stay as they were).
struct TracksMarkerServices {
    TracksMarkerServices()
    {
        previous = Timeline_RegisterServices(nullptr);
        if (previous)
            table = *previous;
        table.FindNearestMarkerTime = Tracks_FindNearestMarkerTime;
        table.GetMarkersBarClass = Tracks_GetMarkersBarClass;
        table.SetViewMarkerList = Tracks_SetViewMarkerList;
        table.MarkerCommand = Tracks_MarkerCommand;
        table.PutClipboard = Tracks_PutClipboard;
        Timeline_RegisterServices(&table);
    }
    ~TracksMarkerServices() { Timeline_RegisterServices(previous); }
    const TIMELINESERVICES* previous = nullptr;
    TIMELINESERVICES table{};
};

const _yqmarker* markerAt(HYQLIST list, LONG i) { return reinterpret_cast<_yqmarker**>(list->storage)[i]; }

}  // namespace

TEST_F(TrimmerWindow, TheMarkersBarShowsTheFilesMarkersAndTheKeysInsertThroughIt)
{
    // Without the Tracks window the Trimmer has no markers bar.
    EXPECT_NE(&MarkerBar_MarkersPaneClass, host.view()->panes[MARKERBAR_PANE_MARKERS]->paneClass);
    TracksMarkerServices services;
    host.close();
    ASSERT_TRUE(host.open(640, 300));
    tTRACKVIEW* v = host.view();
    tTVPANE* bar = v->panes[MARKERBAR_PANE_MARKERS];
    ASSERT_EQ(&MarkerBar_MarkersPaneClass, bar->paneClass) << "pane 4 is the markers bar";
    EXPECT_EQ(MARKERBAR_LOOPBAND | MARKERBAR_SELECTS, bar->paneFlags & (MARKERBAR_LOOPBAND | MARKERBAR_SELECTS));
    ASSERT_NO_FATAL_FAILURE(show(file->path()));
    tMARKERLISTS* lists = Marker_GetLists(v);
    ASSERT_NE(nullptr, lists);
    EXPECT_EQ(host.trimmer()->markerList, lists->markerList) << "the bar shows the Trimmer's own list";
    EXPECT_GT(bar->paneRect.bottom - bar->paneRect.top, 0) << "the bar has its row above the waveform";

    // M at 1 s and R over 2 s..2.5 s go through the bar into the file's list.
    TrackView_SetSelection(v, kSecond, 0, 0);
    host.key('M');
    TrackView_SetSelection(v, 2 * kSecond, kSecond / 2, 0);
    host.key('R');
    HYQLIST list = host.trimmer()->markerList;
    ASSERT_EQ(2, list->count);
    EXPECT_EQ(1, host.trimmer()->markersChanged);
    // As a user sees it: the bar's row is drawn (more than its background).
    TrackView_Invalidate(v, TVI_ALL);
    TrimmerHost::pump();
    guitest::Shot shot = guitest::capture(host.window());
    ASSERT_FALSE(shot.empty());
    RECT barScreen = bar->paneRect;
    MapWindowPoints(host.viewWindow(), nullptr, reinterpret_cast<POINT*>(&barScreen), 2);
    EXPECT_GE(shot.colours(shot.fromScreen(barScreen), 3), 3) << "the bar shows its glyphs";
    EXPECT_TRUE(guitest::savePng(shot, "trimmer_markersbar"));
    // The bar finds the marker under its glyph as drawn.
    int part = 0;
    const _yqmarker* hit = MarkerBar_HitTestEntries(v, bar, MarkerBar_CellWidth(), host.xOf(kSecond) + 2, &part);
    ASSERT_NE(nullptr, hit) << "the marker's glyph is on the bar";
    EXPECT_EQ(kSecond, hit->position);
    EXPECT_EQ(0u, hit->flags & YQMARKER_REGION);

    // Saved into the file and read back into the bar's list.
    host.command(TRIMMER_CMD_SAVEMARKERS);
    EXPECT_TRUE(appdoubles::shell().errorBoxes.empty());
    Trimmer_ShowMedia(host.trimmer(), nullptr, 0, 0, FALSE);
    ASSERT_NO_FATAL_FAILURE(show(file->path()));
    list = host.trimmer()->markerList;
    ASSERT_EQ(2, list->count);
    EXPECT_EQ(list, Marker_GetLists(v)->markerList);
    bool marker = false, region = false;
    for (LONG i = 0; i < list->count; ++i) {
        const _yqmarker* m = markerAt(list, i);
        const NANOTIME frame = kSecond / kRate + 1;
        if (!(m->flags & YQMARKER_REGION))
            marker = marker || llabs(m->position - kSecond) < frame;
        else
            region = region || (llabs(m->position - 2 * kSecond) < frame && llabs(m->length - kSecond / 2) < frame);
    }
    EXPECT_TRUE(marker) << "the marker at 1 s";
    EXPECT_TRUE(region) << "the region over 2 s..2.5 s";
    // The number key goes to the marker numbered 1 on the bar.
    TrackView_SetSelection(v, 3 * kSecond, 0, 0);
    host.key('1');
    EXPECT_NEAR((double)kSecond, (double)v->selAnchor, (double)(kSecond / kRate + 1));
}

namespace {

// Fills the Tracks window's view from a Trimmer copy and pastes it at a
// time on the first track: the event placed, or null.
YQTRACKEVENT* pasteAt(TracksViewWindow& tracks, YQPROJECT* doc, NANOTIME at)
{
    TrackView_SetSelection(tracks.view, at, 0, 0);
    if (FAILED(Timeline_Paste(tracks.view, FALSE, 1)))
        return nullptr;
    YQTRACK* track = doc->hTracks && doc->hTracks->count ? reinterpret_cast<YQTRACK**>(doc->hTracks->storage)[0]
                                                         : nullptr;
    for (LONG i = 0; track && track->hEvents && i < track->hEvents->count; ++i) {
        YQTRACKEVENT* e = reinterpret_cast<YQTRACKEVENT**>(track->hEvents->storage)[i];
        if (e->ntStart == at)
            return e;
    }
    return nullptr;
}

}  // namespace

TEST_F(TrimmerWindow, CopyPutsTheSelectionOnTheClipboardAndAPasteOnTheTimelinePlacesIt)
{
    ASSERT_NO_FATAL_FAILURE(show(file->path()));
    tTRACKVIEW* v = host.view();
    // Without the Tracks window Copy puts nothing anywhere.
    TrackView_SetSelection(v, kSecond, kSecond, 0);
    EXPECT_EQ(E_FAIL, Trimmer_Copy(host.trimmer()));

    TracksMarkerServices services;
    TracksViewWindow tracks;
    ASSERT_TRUE(tracks.open(doc, 640, 200, 10 * kSecond));
    YQTRACK* track = nullptr;
    ASSERT_EQ(S_OK, Project_AddTrack(&track, doc, YQMT_AUDIO, 0, "Voice"));
    tTIMELINESTATE* s = Timeline_State(tracks.view);
    ASSERT_NE(nullptr, s);
    ASSERT_NE(nullptr, s->clipItems);

    // No selection: nothing to copy.
    TrackView_SetSelection(v, kSecond, 0, 0);
    EXPECT_EQ(S_FALSE, Trimmer_Copy(host.trimmer()));

    // 1 s..2.5 s with Ctrl+C: a clip named after the file.
    TrackView_SetSelection(v, kSecond, kSecond * 3 / 2, 0);
    host.key('C', true);
    EXPECT_TRUE(IsClipboardFormatAvailable(TimelineClip_Format())) << "the private format is offered";
    YQTRACKEVENT* e = pasteAt(tracks, doc, 3 * kSecond);
    ASSERT_NE(nullptr, e) << "the paste placed the copied range";
    EXPECT_EQ(kSecond * 3 / 2, e->ntLength);
    ASSERT_NE(nullptr, e->pActiveTake);
    EXPECT_EQ(kSecond, e->pActiveTake->ntStrmStart) << "from the selection's place in the file";
    EXPECT_EQ(0, lstrcmpiA(e->pActiveTake->pMedia->szFilePath, file->path().c_str()));
    ASSERT_NE(nullptr, e->pActiveTake->pszName);
    std::string stem = file->path().substr(file->path().find_last_of('\\') + 1);
    stem = stem.substr(0, stem.find_last_of('.'));
    EXPECT_EQ(stem, e->pActiveTake->pszName) << "named after the file without its extension";

    // A selection that is exactly a region is named after it; the
    // context menu's Copy does the same as the key.
    TrackView_SetSelection(v, 2 * kSecond, kSecond / 2, 0);
    host.key('R');
    ASSERT_EQ(1, host.trimmer()->markerList->count);
    // The bar's regions have no name until one is given: give it one.
    ASSERT_EQ(S_OK, YqList_ReAllocItem(host.trimmer()->markerList, 0, (LONG)(YQMARKER_HEADER + 6)));
    lstrcpyA(reinterpret_cast<_yqmarker**>(host.trimmer()->markerList->storage)[0]->name, "Verse");
    MarkerBar_SetViewList(v, host.trimmer()->markerList);
    host.command(TRIMMER_CMD_COPY);
    e = pasteAt(tracks, doc, 6 * kSecond);
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(kSecond / 2, e->ntLength);
    ASSERT_NE(nullptr, e->pActiveTake);
    EXPECT_EQ(2 * kSecond, e->pActiveTake->ntStrmStart);
    ASSERT_NE(nullptr, e->pActiveTake->pszName);
    EXPECT_STREQ("Verse", e->pActiveTake->pszName);

    saveForScript(doc, "copied", file->path());
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        CloseClipboard();
    }
    tracks.close();
}

TEST_F(TrimmerWindow, AVideoFileGetsAHiddenTrackOutsideTheTrackListThatGoesWithIt)
{
    TestMedia video(YQMT_VIDEO, 3 * kSecond, 30);
    lstrcpynA(video.media.szFilePath, "C:\\nowhere\\clip.avi", MAX_PATH);
    const LONG tracks = doc->hTracks ? doc->hTracks->count : 0;
    ASSERT_EQ(S_OK, Trimmer_ShowMedia(host.trimmer(), &video.media, 0, 0, FALSE));
    YQTRACK* hidden = host.trimmer()->trimVideoTrack;
    ASSERT_NE(nullptr, hidden) << "the file's video has its track";
    EXPECT_EQ(YQMT_VIDEO, hidden->eMediaType);
    EXPECT_STREQ("Trimmer Video", hidden->pszName);
    EXPECT_EQ(tracks, doc->hTracks ? doc->hTracks->count : 0) << "kept out of the project's track list";
    ASSERT_TRUE(hidden->hEvents && hidden->hEvents->count == 1);
    YQTRACKEVENT* e = reinterpret_cast<YQTRACKEVENT**>(hidden->hEvents->storage)[0];
    EXPECT_EQ(3 * kSecond, e->ntLength);
    ASSERT_NE(nullptr, e->pActiveTake);
    EXPECT_EQ(&video.media, e->pActiveTake->pMedia);
    EXPECT_NE(nullptr, e->hVideoStream) << "its stream is opened";
    EXPECT_EQ(0, host.view()->projectLength) << "no audio: the waveform is empty";

    // Showing it again makes the track anew; showing nothing lets it go.
    ASSERT_EQ(S_OK, Trimmer_ShowMedia(host.trimmer(), &video.media, 0, 0, FALSE));
    YQTRACK* again = host.trimmer()->trimVideoTrack;
    ASSERT_NE(nullptr, again);
    ASSERT_EQ(S_OK, Trimmer_ShowMedia(host.trimmer(), nullptr, 0, 0, FALSE));
    EXPECT_EQ(nullptr, host.trimmer()->trimVideoTrack);
    for (YQTRACK* t : {hidden, again}) {
        bool deleted = false;
        for (LONG i = 0; doc->hDeletedTracks && i < doc->hDeletedTracks->count; ++i)
            deleted = deleted || reinterpret_cast<YQTRACK**>(doc->hDeletedTracks->storage)[i] == t;
        EXPECT_TRUE(deleted) << "the hidden track went to the deleted tracks";
        EXPECT_TRUE(t->fdwState & YQTS_DELETED);
        EXPECT_EQ(0, t->hEvents ? t->hEvents->count : 0);
    }
    // An audio file has none.
    ASSERT_NO_FATAL_FAILURE(show(file->path()));
    EXPECT_EQ(nullptr, host.trimmer()->trimVideoTrack);
}

TEST_F(TrimmerWindow, AnEventsMediaIsShownWithItsTakesRangeSelected)
{
    YQMEDIA* media = nullptr;
    ASSERT_EQ(S_OK, MediaPool_AddFile(doc, file->path().c_str(), nullptr, &media));
    YQTRACK* track = nullptr;
    ASSERT_EQ(S_OK, Project_AddTrack(&track, doc, YQMT_AUDIO, 0, "Voice"));
    YQTRACKEVENT* e = nullptr;
    ASSERT_EQ(S_OK, Event_Create(&e, doc, track, YQMT_AUDIO, 5 * kSecond, nullptr));
    YQREGION take{};
    take.dwTag = YQTAG_TAKE;
    take.ntStrmStart = kSecond / 2;
    take.ntStrmLength = 2 * kSecond;
    take.pMedia = media;
    ASSERT_EQ(S_OK, Event_CreateAndAddTake(doc, e, media, &take, 0, TRUE, TRUE));
    ASSERT_NE(nullptr, e->pActiveTake);
    ASSERT_EQ(S_OK, Trimmer_ShowEventMedia(nullptr, e));
    EXPECT_EQ(media, Trimmer_GetMedia());
    NANOTIME start = 0, length = 0;
    TrackView_GetSelectionRange(host.view(), &start, &length);
    EXPECT_EQ(kSecond / 2, start) << "the take's start in the file";
    EXPECT_EQ(2 * kSecond, length);
    // Without a take with media nothing changes; a closed Trimmer shows nothing.
    YQTRACKEVENT* empty = nullptr;
    ASSERT_EQ(S_OK, Event_Create(&empty, doc, track, YQMT_AUDIO, 9 * kSecond, nullptr));
    EXPECT_EQ(S_FALSE, Trimmer_ShowEventMedia(nullptr, empty));
    EXPECT_EQ(media, Trimmer_GetMedia());

    // The event menu's "Show in Trimmer" on the Tracks window does the same.
    Trimmer_ShowMedia(host.trimmer(), nullptr, 0, 0, FALSE);
    TracksViewWindow tracks;
    ASSERT_TRUE(tracks.open(doc, 640, 200, 10 * kSecond));
    const tTIMELINEHIT hit{0, track, 0, e};
    EXPECT_EQ(1, Timeline_OnCommand(tracks.view, &hit, 42871));
    EXPECT_EQ(media, Trimmer_GetMedia());
    TrackView_GetSelectionRange(host.view(), &start, &length);
    EXPECT_EQ(kSecond / 2, start);
    EXPECT_EQ(2 * kSecond, length);
    tracks.close();
    host.close();
    EXPECT_EQ(S_FALSE, Trimmer_ShowEventMedia(nullptr, e));
}

TEST_F(TrimmerWindow, TheCachedDrawingShowsWhatTheDirectOneDoesAndASelectionRedrawsNoWaveform)
{
    ASSERT_NO_FATAL_FAILURE(show(file->path()));
    tTRACKVIEW* v = host.view();
    TrackView_SetSelection(v, kSecond, kSecond, 0);
    RECT wave = host.wave();
    MapWindowPoints(host.viewWindow(), nullptr, reinterpret_cast<POINT*>(&wave), 2);
    auto picture = [&](LONG cached) {
        appdoubles::setPref<LONG>(TRIMMER_PREF_CACHEDDRAW, cached);
        InvalidateRect(host.viewWindow(), nullptr, FALSE);
        UpdateWindow(host.viewWindow());
        TrimmerHost::pump();
        return guitest::capture(host.window());
    };
    const guitest::Shot direct = picture(0);
    const guitest::Shot cached = picture(1);
    ASSERT_FALSE(direct.empty());
    ASSERT_FALSE(cached.empty());
    EXPECT_GE(host.trimmer()->cacheColumnsDrawn, (LONGLONG)(host.wave().right - host.wave().left) / 2)
        << "the waveform went through the cache";
    EXPECT_TRUE(guitest::savePng(cached, "trimmer_cached"));
    // Pixel for pixel the same, but for the centre rows, which the cached
    // drawing lays over the waveform.
    const RECT r = cached.fromScreen(wave);
    const LONG height = r.bottom - r.top, band = (height - 1) / 2;
    const LONG centres[2] = {r.top + band / 2, r.top + band + 1 + band / 2};
    LONG differing = 0, compared = 0;
    for (LONG y = r.top; y < r.bottom; ++y) {
        if (llabs(y - centres[0]) <= 1 || llabs(y - centres[1]) <= 1)
            continue;
        for (LONG x = r.left; x < r.right; ++x, ++compared)
            differing += direct.at(x, y) != cached.at(x, y);
    }
    EXPECT_GT(compared, 10000);
    EXPECT_EQ(0, differing) << "of " << compared << " pixels";

    // A new selection and a repaint colour the cached waveform anew without
    // drawing it again.
    const LONGLONG drawn = host.trimmer()->cacheColumnsDrawn;
    TrackView_SetSelection(v, 2 * kSecond, kSecond / 2, 0);
    const guitest::Shot reselected = picture(1);
    EXPECT_EQ(drawn, host.trimmer()->cacheColumnsDrawn) << "no column was drawn again";
    POINT inside{host.xOf(2 * kSecond + kSecond / 4), host.wave().top + 2};
    POINT before1{host.xOf(kSecond + kSecond / 2), host.wave().top + 2};
    ClientToScreen(host.viewWindow(), &inside);
    ClientToScreen(host.viewWindow(), &before1);
    EXPECT_EQ(0x008080u, reselected.at(inside.x - reselected.origin.x, inside.y - reselected.origin.y))
        << "the new selection shows its swapped background";
    EXPECT_NE(0x008080u, reselected.at(before1.x - reselected.origin.x, before1.y - reselected.origin.y))
        << "the old one is plain again";
    // A zoom changes the columns: the cache is drawn again.
    TrackView_CenterSelection(v);
    picture(1);
    EXPECT_GT(host.trimmer()->cacheColumnsDrawn, drawn);
}

namespace {

// The pane framework's bring-to-front, noted.
std::vector<tDOCPANE*> g_broughtForward;
PANESERVICES notingPanes()
{
    PANESERVICES p{};
    p.BringToFront = [](tDOCPANE* pane) { g_broughtForward.push_back(pane); };
    return p;
}
const PANESERVICES kNotingPanes = notingPanes();

}  // namespace

TEST_F(TrimmerWindow, AnEventsMediaShownWhileDockedBringsTheTrimmersTabForward)
{
    YQMEDIA* media = nullptr;
    ASSERT_EQ(S_OK, MediaPool_AddFile(doc, file->path().c_str(), nullptr, &media));
    YQTRACK* track = nullptr;
    ASSERT_EQ(S_OK, Project_AddTrack(&track, doc, YQMT_AUDIO, 0, "Voice"));
    YQTRACKEVENT* e = nullptr;
    ASSERT_EQ(S_OK, Event_Create(&e, doc, track, YQMT_AUDIO, 0, nullptr));
    YQREGION take{};
    take.dwTag = YQTAG_TAKE;
    take.ntStrmLength = kSecond;
    take.pMedia = media;
    ASSERT_EQ(S_OK, Event_CreateAndAddTake(doc, e, media, &take, 0, TRUE, TRUE));
    const PANESERVICES* previous = Panes_RegisterServices(&kNotingPanes);
    tDOCPANE* pane = host.trimmer()->pane;
    const DWORD dock = pane->fdwDock;
    g_broughtForward.clear();
    // Floating, the Trimmer stays where it is.
    pane->fdwDock = (dock & ~(DWORD)DPF_STATEMASK) | DPS_FLOATING;
    ASSERT_EQ(S_OK, Trimmer_ShowEventMedia(nullptr, e));
    EXPECT_TRUE(g_broughtForward.empty());
    // Docked, its tab comes forward once the media is shown.
    pane->fdwDock = (dock & ~(DWORD)DPF_STATEMASK) | DPS_DOCKED;
    ASSERT_EQ(S_OK, Trimmer_ShowEventMedia(nullptr, e));
    EXPECT_EQ(g_broughtForward, std::vector<tDOCPANE*>{pane});
    EXPECT_EQ(media, Trimmer_GetMedia());
    // Nothing to show: nothing comes forward.
    YQTRACKEVENT* empty = nullptr;
    ASSERT_EQ(S_OK, Event_Create(&empty, doc, track, YQMT_AUDIO, 5 * kSecond, nullptr));
    EXPECT_EQ(S_FALSE, Trimmer_ShowEventMedia(nullptr, empty));
    EXPECT_EQ(1u, g_broughtForward.size());
    // Opening the open Trimmer brings it forward too.
    EXPECT_EQ(1, Trimmer_Open(0, FALSE));
    EXPECT_EQ(2u, g_broughtForward.size());
    pane->fdwDock = dock;
    Panes_RegisterServices(previous);
}

namespace {

// The video side's lane with the test's stream opening; the lane's
// thumbnails drawn as one colour, each event drawn noted.
const COLORREF kThumbColour = RGB(200, 40, 160);
std::vector<YQTRACKEVENT*> g_thumbEvents;
VIDEOSERVICES g_laneVideo{};
struct LaneVideo {
    LaneVideo() : previous(Video_RegisterServices(nullptr))
    {
        g_laneVideo = previous ? *previous : VIDEOSERVICES{};
        g_laneVideo.RulerPaneClass = Video_GetOwnServices()->RulerPaneClass;
        g_laneVideo.RulerSetTrack = Video_GetOwnServices()->RulerSetTrack;
        g_laneVideo.ThumbDrawEvent = [](HDC dc, const RECT*, YQTRACKEVENT* event, const RECT* visible, LONG, LONG,
                                        double, HWND, NANOTIME) {
            g_thumbEvents.push_back(event);
            HBRUSH brush = CreateSolidBrush(kThumbColour);
            FillRect(dc, visible, brush);
            DeleteObject(brush);
        };
        Video_RegisterServices(&g_laneVideo);
    }
    ~LaneVideo() { Video_RegisterServices(previous); }
    const VIDEOSERVICES* previous;
};

// The columns of a screen rectangle's rows that hold a colour, each once.
std::vector<LONG> colouredColumns(const guitest::Shot& shot, const RECT& screen, COLORREF colour)
{
    const RECT r = shot.fromScreen(screen);
    const unsigned want = (unsigned)((GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour));
    std::vector<LONG> columns;
    for (LONG x = r.left; x < r.right; ++x)
        for (LONG y = r.top; y < r.bottom; ++y)
            if ((shot.at(x, y) & 0xFFFFFF) == want) {
                columns.push_back(x - r.left + screen.left);
                break;
            }
    return columns;
}

// A video stream joined to a media for the length of a test.
struct JoinedStream {
    JoinedStream(YQMEDIA* m, YQMEDIASTREAM* s) : media(m), stream(s)
    {
        stream->pMedia = media;
        YqList_InsertList(media->hStreams, -1, &stream, 1);
    }
    ~JoinedStream()
    {
        for (LONG i = media->hStreams->count - 1; i >= 0; --i)
            if (reinterpret_cast<YQMEDIASTREAM**>(media->hStreams->storage)[i] == stream)
                YqList_DeleteList(media->hStreams, i, 1, FALSE);
    }
    YQMEDIA* media;
    YQMEDIASTREAM* stream;
};

}  // namespace

TEST_F(TrimmerWindow, TheVideoThumbnailRulerShowsTheHiddenVideoTrack)
{
    host.close();
    LaneVideo lanes;
    ASSERT_TRUE(host.open(640, 300));
    tTRACKVIEW* v = host.view();
    ASSERT_EQ(v->panes[5]->paneClass, VideoRuler_PaneClass()) << "pane 5 is the video side's lane";
    // The file's audio, and a video stream 3 s long beside it.
    ASSERT_NO_FATAL_FAILURE(show(file->path()));
    YQMEDIA* media = Trimmer_GetMedia();
    TestMedia video(YQMT_VIDEO, 3 * kSecond, 30);
    JoinedStream joined(media, &video.stream);
    // The hidden track goes before the stream leaves the media.
    struct ShowNothing {
        tTRIMMER* t;
        ~ShowNothing() { Trimmer_ShowMedia(t, nullptr, 0, 0, FALSE); }
    } showNothing{host.trimmer()};
    ASSERT_EQ(S_OK, Trimmer_ShowMedia(host.trimmer(), media, 0, 0, FALSE));
    YQTRACK* hidden = host.trimmer()->trimVideoTrack;
    ASSERT_TRUE(hidden && hidden->hEvents && hidden->hEvents->count == 1);
    YQTRACKEVENT* e = reinterpret_cast<YQTRACKEVENT**>(hidden->hEvents->storage)[0];
    TrackView_SelectRange(v, 0, v->projectLength);
    TrackView_CenterSelection(v);
    TrackView_SetSelection(v, 0, 0, 0);
    g_thumbEvents.clear();
    InvalidateRect(host.viewWindow(), nullptr, FALSE);
    UpdateWindow(host.viewWindow());
    TrimmerHost::pump();
    const RECT lane = v->panes[5]->paneRect;
    ASSERT_GT(lane.bottom - lane.top, 4) << "the lane is shown for the file's video";
    ASSERT_FALSE(g_thumbEvents.empty()) << "the lane drew an event";
    for (YQTRACKEVENT* drawn : g_thumbEvents)
        EXPECT_EQ(drawn, e) << "the hidden track's event";
    // In the picture: the thumbnails from the file's start to the video's
    // end at 3 s, nothing over the last second of audio.
    RECT screen = lane;
    MapWindowPoints(host.viewWindow(), nullptr, reinterpret_cast<POINT*>(&screen), 2);
    POINT ends[2] = {{host.xOf(0), 0}, {host.xOf(3 * kSecond), 0}};
    MapWindowPoints(host.viewWindow(), nullptr, ends, 2);
    const guitest::Shot shown = guitest::capture(host.window());
    ASSERT_FALSE(shown.empty());
    EXPECT_TRUE(guitest::savePng(shown, "trimmer_video_lane"));
    const std::vector<LONG> columns = colouredColumns(shown, screen, kThumbColour);
    ASSERT_FALSE(columns.empty()) << "the thumbnails are in the picture";
    EXPECT_LE(std::abs(columns.front() - std::max(ends[0].x, screen.left + 1)), 1) << "from the start";
    EXPECT_LE(std::abs(columns.back() - (ends[1].x - 1)), 1) << "to the video's end";
    EXPECT_EQ((LONG)columns.size(), columns.back() - columns.front() + 1) << "without a gap";
    EXPECT_LT(ends[1].x + 10, screen.right) << "the lane goes on past the video";
    // A press and drag on the lane's event edits nothing of it.
    const NANOTIME length = e->ntLength;
    const int y = (lane.top + lane.bottom) / 2, x = host.xOf(3 * kSecond);
    host.send(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    host.send(WM_MOUSEMOVE, x - 60, y, MK_LBUTTON);
    host.send(WM_LBUTTONUP, x - 60, y);
    TrimmerHost::pump();
    EXPECT_EQ(length, e->ntLength);
    EXPECT_EQ(0u, e->fdwState & 0x10) << "nor selects it";
}

TEST_F(TrimmerWindow, TheVideoThumbnailRulerGoesWithTheVideo)
{
    host.close();
    LaneVideo lanes;
    ASSERT_TRUE(host.open(640, 300));
    tTRACKVIEW* v = host.view();
    ASSERT_NO_FATAL_FAILURE(show(file->path()));
    YQMEDIA* media = Trimmer_GetMedia();
    {
        TestMedia video(YQMT_VIDEO, 3 * kSecond, 30);
        JoinedStream joined(media, &video.stream);
        ASSERT_EQ(S_OK, Trimmer_ShowMedia(host.trimmer(), media, 0, 0, FALSE));
        EXPECT_NE(nullptr, host.trimmer()->trimVideoTrack);
        EXPECT_GT(v->panes[5]->paneRect.bottom - v->panes[5]->paneRect.top, 0);
        Trimmer_ShowMedia(host.trimmer(), nullptr, 0, 0, FALSE);
    }
    // Shown again without its video: no hidden track, no lane, nothing drawn.
    ASSERT_EQ(S_OK, Trimmer_ShowMedia(host.trimmer(), media, 0, 0, FALSE));
    EXPECT_EQ(nullptr, host.trimmer()->trimVideoTrack);
    g_thumbEvents.clear();
    InvalidateRect(host.viewWindow(), nullptr, FALSE);
    UpdateWindow(host.viewWindow());
    TrimmerHost::pump();
    EXPECT_EQ(0, v->panes[5]->paneRect.bottom - v->panes[5]->paneRect.top);
    EXPECT_TRUE(g_thumbEvents.empty());
    host.close();
}

namespace {

// The question of a drop from inside the program, answered with a choice;
// its items noted.
UINT g_dropAnswer = 0;
std::vector<std::string> g_dropItems;
UINT answerDropMenu(HWND, HMENU menu, const POINT*, UINT)
{
    g_dropItems.clear();
    for (int i = 0; menu && i < GetMenuItemCount(menu); ++i) {
        char text[64] = "";
        GetMenuStringA(menu, (UINT)i, text, sizeof(text), MF_BYPOSITION);
        g_dropItems.push_back(std::to_string(GetMenuItemID(menu, i)) + " " + text);
    }
    if (menu)
        DestroyMenu(menu);
    return g_dropAnswer;
}

FRAMESERVICES classifyingFrame(const FRAMESERVICES* base, bool classify)
{
    FRAMESERVICES f = base ? *base : FRAMESERVICES{};
    f.ClassifyFileList = classify ? FileOpen_ClassifyList : nullptr;
    f.TrackPopupAndDestroy = answerDropMenu;
    return f;
}

}  // namespace

TEST_F(TrimmerWindow, ADropIsClassifiedAndOnlyOneFileWithAudioIsShownAfterTheQuestionFromInside)
{
    const std::string junk = scratchPath("notmedia.bin");
    ASSERT_TRUE(writeWholeFile(junk, "no media here", 13));
    const FRAMESERVICES* base = Frame_RegisterServices(nullptr);
    const FRAMESERVICES classifying = classifyingFrame(base, true), blind = classifyingFrame(base, false);
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, LONG>> files;  // path and kind (0: read from the file)
        bool classify;
        LONG cursor;
        bool shown;
    };
    const std::string wav = file->path();
    const Case cases[] = {
        {"a WAV read from its bytes", {{wav, YQOPEN_UNCLASSIFIED}}, true, 200, true},
        {"audio", {{wav, YQOPEN_AUDIO}}, true, 200, true},
        {"audio with video", {{wav, YQOPEN_AUDIOVIDEO}}, true, 200, true},
        {"video only", {{wav, YQOPEN_VIDEO}}, true, 32648, false},
        {"a plug-in", {{wav, 8}}, true, 32648, false},
        {"two files", {{wav, YQOPEN_AUDIO}, {wav, YQOPEN_AUDIO}}, true, 32648, false},
        {"no media", {{junk, YQOPEN_UNCLASSIFIED}}, true, 32648, false},
        {"nothing to classify with", {{wav, YQOPEN_AUDIO}}, false, 32648, false},
    };
    tDOCPANE* pane = host.trimmer()->pane;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frame_RegisterServices(c.classify ? &classifying : &blind);
        Trimmer_ShowMedia(host.trimmer(), nullptr, 0, 0, FALSE);
        HYQLIST list = nullptr;
        for (const auto& f : c.files)
            ASSERT_EQ(S_OK, FileOpen_AddRequest(&list, f.first.c_str(), 0, 0, 0, 0xFFFFFFFF, -1, 0, -1, f.second,
                                                nullptr));
        EXPECT_EQ(c.cursor, pane->pClass->Drop(pane, list, 0, 0, DPDROP_OVER));
        pane->pClass->Drop(pane, list, 0, 0, DPDROP_SHELL);
        FileOpen_FreeList(list);
        if (c.shown) {
            ASSERT_NE(nullptr, Trimmer_GetMedia());
            EXPECT_EQ(0, lstrcmpiA(Trimmer_GetMedia()->szFilePath, wav.c_str()));
        } else {
            EXPECT_EQ(nullptr, Trimmer_GetMedia()) << "nothing is shown";
        }
    }
    // From inside the program the drop asks first, and only "Open in
    // Trimmer" shows the file.
    Frame_RegisterServices(&classifying);
    for (UINT answer : {0u, 2u, 42939u}) {
        SCOPED_TRACE(answer);
        Trimmer_ShowMedia(host.trimmer(), nullptr, 0, 0, FALSE);
        HYQLIST list = nullptr;
        ASSERT_EQ(S_OK, FileOpen_AddRequest(&list, wav.c_str(), 0, 0, 0, 0xFFFFFFFF, -1, 0, -1, YQOPEN_AUDIO, nullptr));
        g_dropAnswer = answer;
        g_dropItems.clear();
        pane->pClass->Drop(pane, list, 100, 100, DPDROP_DROP);
        FileOpen_FreeList(list);
        EXPECT_EQ(g_dropItems, (std::vector<std::string>{"42939 Open in Trimmer", "2 Cancel"}));
        if (answer == 42939u) {
            ASSERT_NE(nullptr, Trimmer_GetMedia());
            EXPECT_EQ(0, lstrcmpiA(Trimmer_GetMedia()->szFilePath, wav.c_str()));
        } else {
            EXPECT_EQ(nullptr, Trimmer_GetMedia());
        }
    }
    // A refused file asks nothing.
    {
        HYQLIST list = nullptr;
        ASSERT_EQ(S_OK, FileOpen_AddRequest(&list, wav.c_str(), 0, 0, 0, 0xFFFFFFFF, -1, 0, -1, YQOPEN_VIDEO, nullptr));
        g_dropItems.clear();
        pane->pClass->Drop(pane, list, 100, 100, DPDROP_DROP);
        FileOpen_FreeList(list);
        EXPECT_TRUE(g_dropItems.empty());
    }
    // The Trimmer's own drag is answered over it and never dropped there.
    ASSERT_NO_FATAL_FAILURE(show(wav));
    TrackView_SetSelection(host.view(), kSecond, kSecond, 0);
    const int y = midY(), x = host.xOf(kSecond + kSecond / 2);
    host.hover(x, y);
    host.send(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    host.send(WM_MOUSEMOVE, x + 30, y, MK_LBUTTON);
    HYQLIST own = host.trimmer()->trimDragList;
    if (own) {
        const YQMEDIA* before = Trimmer_GetMedia();
        EXPECT_EQ(200, pane->pClass->Drop(pane, own, 0, 0, DPDROP_OVER));
        EXPECT_EQ(1, pane->pClass->Drop(pane, own, 0, 0, DPDROP_DROP));
        EXPECT_EQ(before, Trimmer_GetMedia());
    }
    host.send(WM_LBUTTONUP, x + 30, y);
    TrimmerHost::pump();
    EXPECT_NE(nullptr, own) << "the press and move began a drag of the selection";
    Frame_RegisterServices(base);
    DeleteFileA(junk.c_str());
}
