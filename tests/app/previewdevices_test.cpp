// The Video Preview's device lists against the engine's video classes
// asked directly, their names as the preview hands them out, and the
// output profiles and pixel types it sets on the project's format; the
// pane's commands, the positions it gives its player (a recording one),
// and the project's field viewer opened from it.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <vector>
#include "../kernel/dialogdriver.h"
#include "appdoubles.h"
#include "display_check.h"
#include "paletteframe.h"
#include "previewinternal.h"
#include "testtransport.h"
#include "talun/docpane.h"
#include "talun/engine.h"
#include "talun/fieldview.h"
#include "talun/previewlayout.h"
#include "talun/fxchainpane.h"
#include "talun/project.h"
#include "talun/skin.h"
#include "talun/videopreview.h"
#include "talun/viewservices.h"
#include "talunk/video.h"
#include "videofixture.h"

#include "fxchainpanereach.h"
namespace {

// The alias gives these tests a suite name of their own. The project doc and setFormat come from
// VideoDocument.
class PreviewDevices : public VideoDocument {};

// The names the video classes give their devices, in their order.
template <typename Enum, typename Device> std::vector<std::string> namesOf(Enum* e)
{
    std::vector<std::string> names;
    Device* d = nullptr;
    ULONG got = 0;
    // One device is fetched at a time and released before the next. The pointer is cleared at the
    // end of each round so that a failing Next cannot leave the released device in it.
    while (e && e->Next(1, &d, &got) == S_OK && got == 1 && d) {
        // The buffer is zeroed and one character longer than the size told to GetName, so the text
        // ends in a zero even when a name fills all 256 characters. The narrow buffer below is
        // treated the same way.
        WCHAR wide[257] = {};
        d->GetName(wide, 256);
        char narrow[512] = {};
        WideCharToMultiByte(CP_ACP, 0, wide, -1, narrow, sizeof(narrow) - 1, nullptr, nullptr);
        names.emplace_back(narrow);
        d->Release();
        d = nullptr;
    }
    return names;
}

// The function returns nothing because the ASSERT macros leave it with a plain return. The caller
// carries on after such a failure with empty lists, so the tests check the outputs before using
// them. A kind whose enumerator cannot be had also leaves its list empty.
void classNames(std::vector<std::string>* outputs, std::vector<std::string>* inputs)
{
    IVideoClasses* classes = nullptr;
    ASSERT_TRUE(SUCCEEDED(
        VideoClasses_CreateInstance(nullptr, IID_IVideoClasses, reinterpret_cast<void**>(&classes), 0)));
    ASSERT_NE(nullptr, classes);
    IEnumVideoOutputDevices* out = nullptr;
    if (SUCCEEDED(classes->EnumOutputDevices(&out)) && out) {
        *outputs = namesOf<IEnumVideoOutputDevices, IVideoOutputDevice>(out);
        out->Release();
    }
    IEnumVideoInputDevices* in = nullptr;
    if (SUCCEEDED(classes->EnumInputDevices(&in)) && in) {
        *inputs = namesOf<IEnumVideoInputDevices, IVideoInputDevice>(in);
        in->Release();
    }
    classes->Release();
}

}  // namespace

TEST_F(PreviewDevices, ListsTheClassesDevicesByName)
{
    std::vector<std::string> outputs, inputs;
    classNames(&outputs, &inputs);
    ASSERT_FALSE(outputs.empty()) << "the engine has a screen output";
    // The position in this array is the kind the preview's functions take: 0 for outputs and 1 for
    // inputs.
    const std::vector<std::string>* lists[2] = {&outputs, &inputs};
    for (int kind = 0; kind < 2; ++kind) {
        const std::vector<std::string>& want = *lists[kind];
        ASSERT_EQ((LONG)want.size(), VideoDevices_GetCount(kind)) << "kind " << kind;
        for (size_t i = 0; i < want.size(); ++i) {
            char name[300] = "x";
            EXPECT_EQ(S_OK, VideoDevices_GetName((LONG)i, kind, name, sizeof(name)));
            EXPECT_EQ(want[i], name) << "kind " << kind << " device " << i;
        }
        // Past either end: no device, an empty name.
        for (LONG bad : {-1L, (LONG)want.size()}) {
            // The buffer starts with a letter in it, so an empty name afterwards proves that the
            // failing call wrote the terminator.
            char name[16] = "x";
            EXPECT_EQ(E_FAIL, VideoDevices_GetName(bad, kind, name, sizeof(name))) << kind << " " << bad;
            EXPECT_STREQ("", name);
        }
    }
    // The count itself is the first index past the end, and -1 lies before the beginning. Both
    // must give a null device.
    EXPECT_EQ(nullptr, VideoDevices_GetOutput(VideoDevices_GetCount(0)));
    EXPECT_EQ(nullptr, VideoDevices_GetInput(-1));
}

TEST_F(PreviewDevices, NamesAreCutToTheBuffer)
{
    std::vector<std::string> outputs, inputs;
    classNames(&outputs, &inputs);
    ASSERT_FALSE(outputs.empty());
    const std::string& full = outputs[0];
    for (DWORD size : {1u, 2u, 4u, 300u}) {
        // Four guard characters follow the usable part. buffer[size] is the first byte the
        // function may not touch, so it must still hold its filler.
        std::vector<char> buffer(size + 4, '#');
        ASSERT_EQ(S_OK, VideoDevices_GetName(0, 0, buffer.data(), size));
        // One byte of the buffer goes to the terminator. A size of 4 keeps three characters and a
        // size of 1 gives an empty text. The sizes tested start at 1, so the unsigned subtraction
        // cannot wrap.
        const size_t keep = full.size() < size - 1 ? full.size() : size - 1;
        EXPECT_EQ(full.substr(0, keep), std::string(buffer.data())) << size;
        EXPECT_EQ('#', buffer[size]) << "nothing written past the buffer, size " << size;
    }
    EXPECT_EQ(E_INVALIDARG, VideoDevices_GetName(0, 0, nullptr, 8));
}

TEST_F(PreviewDevices, ProfilesSetTheOutputFormat)
{
    setFormat(320, 240, 25.0);
    struct Case {
        LONG index, ept;
        LONG w, h, interlace, type;
        double aspect;
    } const cases[] = {
        {9, 0, 720, 480, 2, YQPIXEL_RGB24, 8.0 / 9.0},    // lower field first, type kept
        {10, 0, 720, 486, 1, YQPIXEL_RGB24, 8.0 / 9.0},   // upper field first
        {-1, 32, 720, 486, 1, 32, 8.0 / 9.0},             // pixel type only: the size stays
        {5, 0, 352, 240, 0, 32, 10.0 / 11.0},
        {24, 28, 160, 120, 0, 28, 0.5},                   // past the table: its last entry
    };
    // The cases build on one another, because all of them change the same project. Pixel type 0
    // means leave it: the third case sets 32 and keeps the size at 720 by 486, and the fourth
    // changes the size and still finds 32. Reordering them would break the expected values.
    for (const Case& c : cases) {
        VideoPreviewPane_SetProfile(doc, c.index, nullptr, c.ept);
        LONG type = -1;
        YQVIDEOEXTENSION vex{};
        SIZE size{};
        const double rate = Project_GetVideoFormat(doc, &type, &vex, &size);
        EXPECT_EQ(c.w, size.cx) << "profile " << c.index;
        EXPECT_EQ(c.h, size.cy) << "profile " << c.index;
        EXPECT_EQ(c.interlace, vex.eInterlace) << "profile " << c.index;
        EXPECT_DOUBLE_EQ(c.aspect, vex.dPixelAspect) << "profile " << c.index;
        EXPECT_EQ(c.type, type) << "profile " << c.index;
        EXPECT_DOUBLE_EQ(25.0, rate) << "profile " << c.index;
    }
}

namespace {

constexpr LONG kPrefBurnIn = 10184, kPrefIsolateField = 10185;

// The pane's class on a window of its own, as the frame binds it.
class PreviewCommands : public VideoDocument {
protected:
    void SetUp() override
    {
        VideoDocument::SetUp();
        cls = VideoPreview_PaneClass();
        ASSERT_NE(nullptr, cls);
        window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, window);
        // The transport tells the preview its project, as in the program.
        VideoPreview_AttachProject(doc);
        // The class makes the pane's data first and is given the window after that. TearDown goes
        // the other way: it detaches the window, destroys the pane's data and then destroys the
        // window itself.
        pane.pClass = cls;
        ASSERT_EQ(0, cls->Create(&pane, nullptr, 0));
        pane.hwnd = window;
        cls->WindowAttach(&pane, window);
    }
    void TearDown() override
    {
        if (cls) {
            cls->WindowAttach(&pane, nullptr);
            cls->Destroy(&pane);
        }
        if (window)
            DestroyWindow(window);
        // The preview keeps the project it was told about, so it has to let go before the base
        // class takes the project down.
        VideoPreview_AttachProject(nullptr);
        VideoDocument::TearDown();
    }
    // The handler is called directly instead of through a message, so the command's effect is
    // complete when this returns.
    void command(UINT id) { cls->Handler(&pane, WM_COMMAND, id, 0); }

    const tDOCPANECLASS* cls = nullptr;
    tDOCPANE pane{};
    HWND window = nullptr;
};

}  // namespace

TEST_F(PreviewCommands, DebugAidsBypassAndFinalEffects)
{
    command(1561);
    // The fallback -1 is neither on nor off, so a preference that cannot be read fails the check
    // instead of passing for 0.
    EXPECT_EQ(1, Prefs_Long(kPrefBurnIn, -1)) << "burn-in on";
    command(1561);
    EXPECT_EQ(0, Prefs_Long(kPrefBurnIn, -1)) << "and off";
    // The three commands choose the value by their distance from 1626: 1627 stores 1, 1628 stores
    // 2 and 1626 stores 0. Running 1626 last leaves the setting at 0.
    for (UINT id : {1627u, 1628u, 1626u}) {
        command(id);
        EXPECT_EQ((LONG)(id - 1626), Prefs_Long(kPrefIsolateField, -1)) << id;
    }

    const DWORD flags = Project_GetVideoPreviewFlags(doc);
    command(1577);
    // The command flips bit 0 and must leave the other flags alone, which is why the whole word is
    // compared. The second command brings the original value back.
    EXPECT_EQ(flags ^ 1u, Project_GetVideoPreviewFlags(doc)) << "the final effects bypassed";
    command(1577);
    EXPECT_EQ(flags, Project_GetVideoPreviewFlags(doc));

    HYQLIST chain = nullptr;
    ASSERT_EQ(S_OK, YqList_CreateExZ(&chain, sizeof(void*), 0, 4, 0, nullptr, nullptr, nullptr));
    // The project takes over the chain here. The test does not use or free it afterwards, since
    // the command is expected to remove it from the project.
    Project_SetVideoFilterCache(doc, chain);
    command(1576);
    EXPECT_EQ(nullptr, Project_GetVideoFilterCache(doc)) << "the final effects deleted";
}

TEST_F(PreviewCommands, SelectsInputsWithinTheList)
{
    const LONG inputs = VideoDevices_GetCount(1);
    command(1636);
    EXPECT_EQ(-1, Project_GetSelectedVideoOutput(doc, TRUE)) << "input none";
    // The base number stands for no device, and base plus 1 plus n for device n. With two inputs
    // 1637 and 1638 are valid and 1639 is the first one refused. Outputs follow the same scheme
    // from 1736.
    command(1636 + (UINT)inputs + 1);
    EXPECT_EQ(-1, Project_GetSelectedVideoOutput(doc, TRUE)) << "past the list: refused";
    // A machine may have no capture device, so selecting the first input is tested only where the
    // list has one.
    if (inputs > 0) {
        command(1637);
        EXPECT_EQ(0, Project_GetSelectedVideoOutput(doc, TRUE));
    }
    // Whatever output is selected at this point serves as the reference. The refused command must
    // leave it as it was, before 1736 clears it.
    const LONG output = Project_GetSelectedVideoOutput(doc, FALSE);
    command(1736 + (UINT)VideoDevices_GetCount(0) + 1);
    EXPECT_EQ(output, Project_GetSelectedVideoOutput(doc, FALSE)) << "an output past the list: refused";
    command(1736);
    EXPECT_EQ(-1, Project_GetSelectedVideoOutput(doc, FALSE)) << "output none";
    EXPECT_FALSE(VideoPreviewPane_HasOutput());
}

namespace {

// A window that records the commands and the messages it is sent: the
// main frame and the effect pane as the preview reaches them.
struct Sent {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
std::vector<Sent> g_sent;
HWND g_recorder = nullptr;
tSKIN g_skin{};
const tSKIN* g_shownSkin = nullptr;

LRESULT CALLBACK record(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Window management messages such as those sent on creation are passed on without being noted.
    // The tests can therefore count the entries exactly.
    if (message == WM_COMMAND || message >= WM_USER)
        g_sent.push_back(Sent{message, wParam, lParam});
    return DefWindowProcA(w, message, wParam, lParam);
}

// The frame's services of the fixture with the recorder as the main frame
// and a skin of the test's own, while it lives.
class PreviewFrame {
public:
    PreviewFrame()
    {
        WNDCLASSA c{};
        c.lpfnWndProc = record;
        c.hInstance = GetModuleHandleA(nullptr);
        c.lpszClassName = "PreviewTest.Recorder";
        // The class is not unregistered afterwards. In a later test of the same process this call
        // fails because the name is taken, and the window is then created from the class
        // registered first.
        RegisterClassA(&c);
        g_recorder = CreateWindowExA(0, c.lpszClassName, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                     nullptr);
        // The list is shared by the tests, so it is emptied once the window exists and before
        // anything under test can send to it.
        g_sent.clear();
        // Registering returns the table that was in force. Its entries are then copied into this
        // one, which keeps the fixture's other services working, and two are replaced. The changes
        // made after registration have to count, so this relies on the frame holding a pointer to
        // the table and not a copy of it.
        previous = Frame_RegisterServices(&table);
        if (previous)
            table = *previous;
        // A function pointer in the table cannot carry a capture, so the two replacements read
        // globals. Tests switch the skin by changing g_shownSkin.
        table.GetWindow = []() -> HWND { return g_recorder; };
        table.GetSkin = []() -> const tSKIN* { return g_shownSkin; };
    }
    ~PreviewFrame()
    {
        Frame_RegisterServices(previous);
        DestroyWindow(g_recorder);
        g_recorder = nullptr;
    }
    static FRAMESERVICES table;
    const FRAMESERVICES* previous = nullptr;
};
FRAMESERVICES PreviewFrame::table{};

}  // namespace

TEST_F(PreviewCommands, EscapeStopsAndSpaceTogglesPlayThroughTheFramesTransport)
{
    PreviewFrame frame;
    ASSERT_NE(nullptr, g_recorder);
    // The letter A is sent last as a counterexample. Three keys have to lead to exactly two
    // commands.
    for (WPARAM key : {(WPARAM)VK_ESCAPE, (WPARAM)VK_SPACE, (WPARAM)'A'})
        cls->Handler(&pane, WM_KEYDOWN, key, 0);
    ASSERT_EQ(2u, g_sent.size()) << "another key sends nothing";
    EXPECT_EQ((UINT)WM_COMMAND, g_sent[0].message);
    EXPECT_EQ(40302u, LOWORD(g_sent[0].wParam)) << "Escape: stop";
    EXPECT_EQ(40316u, LOWORD(g_sent[1].wParam)) << "Space: play or stop";
}

TEST_F(PreviewCommands, AClickOnTheStripShowsTheOutputsFinalEffects)
{
    PreviewFrame frame;
    HWND strip = GetDlgItem(window, 101);
    ASSERT_NE(nullptr, strip);
    // Without an effect pane the click goes nowhere.
    SendMessageA(strip, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(200, 5));
    EXPECT_TRUE(g_sent.empty());
    // The call returns the former effect pane window, which is put back before the assertions. A
    // failing ASSERT leaves the test at once and would otherwise leave the recorder's handle
    // registered.
    HWND before = VideoFxPane_SetWindow(g_recorder);
    SendMessageA(strip, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(200, 5));
    VideoFxPane_SetWindow(before);
    ASSERT_EQ(1u, g_sent.size());
    EXPECT_EQ((UINT)FXPANE_SHOWOUTPUT, g_sent[0].message);
    EXPECT_EQ(reinterpret_cast<LPARAM>(doc), g_sent[0].lParam) << "the project whose output effects are shown";
}

TEST_F(PreviewCommands, SendSettingsGivesTheStripsToolbarTheSharedImageLists)
{
    PreviewFrame frame;
    // The strip is control 101 of the pane's window, and the toolbar is control 102 inside the
    // strip.
    HWND toolbar = GetDlgItem(GetDlgItem(window, 101), 102);
    ASSERT_NE(nullptr, toolbar);
    // New lists are made so that their handles can be recognised in the toolbar. Index 0 is
    // expected as the normal list, 1 as the hot one and 2 as the disabled one.
    for (HIMAGELIST& list : g_skin.himlMainButtons)
        list = ImageList_Create(16, 16, ILC_COLOR32, 1, 1);
    g_shownSkin = &g_skin;
    VideoPreviewPane_SendSettings();
    EXPECT_EQ(g_skin.himlMainButtons[0], (HIMAGELIST)SendMessageA(toolbar, TB_GETIMAGELIST, 0, 0));
    EXPECT_EQ(g_skin.himlMainButtons[1], (HIMAGELIST)SendMessageA(toolbar, TB_GETHOTIMAGELIST, 0, 0));
    EXPECT_EQ(g_skin.himlMainButtons[2], (HIMAGELIST)SendMessageA(toolbar, TB_GETDISABLEDIMAGELIST, 0, 0));
    // Without a skin the toolbar lets go of them.
    g_shownSkin = nullptr;
    VideoPreviewPane_SendSettings();
    EXPECT_EQ(nullptr, (HIMAGELIST)SendMessageA(toolbar, TB_GETIMAGELIST, 0, 0));
    // A toolbar does not destroy the image lists it is given, so the test does. That has to wait
    // until the toolbar has dropped them, and the entries are cleared because g_skin outlives the
    // test.
    for (HIMAGELIST& list : g_skin.himlMainButtons) {
        ImageList_Destroy(list);
        list = nullptr;
    }
}

namespace {

// A preview player that notes the positions the pane gives it: "cue T",
// "seek T" and "play" (T in nanotime); the other operations succeed.
class RecordingPlayer final : public IYqAXVideoPreview {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IYqAXVideoPreview))
            return E_NOINTERFACE;
        *out = this;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)InterlockedIncrement(&refs); }
    // Release counts but does not delete, because the player is a member of the fixture. The count
    // starts at 1 for the fixture itself, so a value of 1 later shows that the pane and the device
    // have given back all their references.
    ULONG STDMETHODCALLTYPE Release() override { return (ULONG)InterlockedDecrement(&refs); }
    HRESULT STDMETHODCALLTYPE Open(HWND, YQVIDEOPLAYEROPEN*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Play() override { return note("play"); }
    HRESULT STDMETHODCALLTYPE Stop() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Pause() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Seek(INT64 time) override { return note("seek " + std::to_string(time)); }
    HRESULT STDMETHODCALLTYPE Cue(INT64 time) override { return note("cue " + std::to_string(time)); }
    HRESULT STDMETHODCALLTYPE OpenFile(LPCWSTR, IUnknown*, const RECT*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PlayPreview() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE StopPreview() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PausePreview() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SeekPreview(INT64) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetFileRect(const RECT*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetFileOwner(HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetFileObject(IUnknown*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetFormat(const BITMAPINFOHEADER*, DWORD_PTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetFrameRate(double) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetDestRect(const RECT*, DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetOwner(HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetClock(IClock*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetFrameRate(double rates[2]) override
    {
        rates[0] = rates[1] = 25.0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Reserved23(DWORD_PTR, DWORD_PTR, DWORD_PTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetOverlay(DWORD, BOOL, const YQPREVIEWOVERLAY*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ShowVideo(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetPalette(DWORD first, DWORD count, const PALETTEENTRY* entries) override
    {
        // The palette is written out as text: the first index, the count and then red, green and
        // blue of each entry. Two entries from index 0 read like "palette 0 2 0,0,0 255,255,255".
        // With null entries only the two numbers are noted.
        std::string call = "palette " + std::to_string(first) + " " + std::to_string(count);
        for (DWORD i = 0; entries && i < count; ++i)
            call += " " + std::to_string(entries[i].peRed) + "," + std::to_string(entries[i].peGreen) + "," +
                    std::to_string(entries[i].peBlue);
        return note(call);
    }
    void STDMETHODCALLTYPE Destroy(DWORD) override {}

    // The calls noted since the last time they were taken.
    std::vector<std::string> take()
    {
        // The lock lets calls be noted on another thread while the test collects them. The swap
        // empties the list, so each check sees the calls made since the one before.
        std::lock_guard<std::mutex> hold(lock);
        std::vector<std::string> out;
        out.swap(calls);
        return out;
    }

    LONG refs = 1;
    int made = 0;  // the times the pane asked for a player

private:
    HRESULT note(const std::string& call)
    {
        std::lock_guard<std::mutex> hold(lock);
        calls.push_back(call);
        return S_OK;
    }
    std::mutex lock;
    std::vector<std::string> calls;
};

RecordingPlayer* g_player = nullptr;

HRESULT WINAPI makeRecordingPlayer(IYqAXVideoPreview** out)
{
    if (!g_player)
        return E_FAIL;
    // The counter shows whether the pane asked for a player at all and whether it asked more than
    // once. The reference added next belongs to the caller, as is usual for an interface handed
    // out through a pointer.
    ++g_player->made;
    g_player->AddRef();
    *out = g_player;
    return S_OK;
}

// A transport whose play position the test sets; GetPosition fails while
// it is negative.
class PositionTransport : public TestTransport {
public:
    HRESULT STDMETHODCALLTYPE GetPosition(LONGLONG* position, DWORD) override
    {
        if (at < 0)
            return E_FAIL;
        *position = at;
        return S_OK;
    }
    // The negative start makes GetPosition fail until a test sets a position. Zero is a valid
    // position, namely the start of the timeline.
    LONGLONG at = -1;
};

// The pane with the recording player as the one it makes, the Tracks
// window's cursor and the transport set by the test.
class PreviewPositions : public PreviewCommands {
protected:
    void SetUp() override
    {
        g_player = &player;
        // The maker is replaced before the base class creates the pane, so the pane cannot get
        // hold of a real player. Cursor and transport follow once the project exists.
        previousMaker = VideoPreviewPane_SetPlayerMaker(makeRecordingPlayer);
        PreviewCommands::SetUp();
        appdoubles::setTracksView(&view);
        Engine_SetTransport(&transport);
    }
    void TearDown() override
    {
        Engine_SetTransport(nullptr);
        // The base class destroys the pane while the player and the maker are still in place,
        // because the pane gives back its player at this point. Clearing g_player earlier would
        // not free anything, but a player asked for in between would be refused.
        PreviewCommands::TearDown();  // lets go of the player
        appdoubles::setTracksView(nullptr);
        VideoPreviewPane_SetPlayerMaker(previousMaker);
        g_player = nullptr;
    }
    // The project's output 0 shown: the pane connects it with a player.
    void connectOutput()
    {
        setFormat(320, 240, 25);
        // 1737 is the base 1736 plus 1, which selects output 0.
        command(1737);
        ASSERT_TRUE(VideoPreviewPane_HasOutput());
        ASSERT_EQ(1, player.made);
        // Connecting already makes calls on the player, such as handing it the palette. They are
        // dropped so that the tests start with an empty list.
        player.take();
    }

    RecordingPlayer player;
    PositionTransport transport;
    // Just the address of this variable is passed on, so that a Tracks view is set. Its value does
    // not matter here.
    int view = 0;
    PREVIEWPLAYERMAKER previousMaker = nullptr;
};

// Both states have bit 0 set and differ in bit 1, which is set while the timeline plays.
constexpr LONG kStopped = 0x1, kPlaying = 0x3;
// Positions count in units of 100 nanoseconds, so 3 * kSecond appears in the noted calls as
// 30000000.
constexpr NANOTIME kSecond = 10000000;

}  // namespace

TEST_F(PreviewPositions, NothingIsShownWithoutAPlayer)
{
    // Cursor and transport both have a valid position, so the missing player is the one reason why
    // nothing happens.
    appdoubles::shell().cursor = 4 * kSecond;
    for (LONG state : {kStopped, kPlaying}) {
        transport.state = (DWORD)state;
        transport.at = 3 * kSecond;
        VideoPreviewPane_ShowPosition(-1);
        VideoPreviewPane_ShowPosition(2 * kSecond);
    }
    EXPECT_EQ(0, player.made) << "no output connected: no player is made for a position";
    EXPECT_TRUE(player.take().empty());
}

// While the timeline plays the player seeks and plays (a negative position
// is the transport's play position); else it cues, a negative position
// being the Tracks window's cursor.
TEST_F(PreviewPositions, PlayingSeeksAndPlaysElseThePlayerCues)
{
    connectOutput();
    struct Case {
        LONG state;
        LONGLONG transportAt;
        NANOTIME cursor, position;
        std::vector<std::string> calls;
    } const cases[] = {
        {kPlaying, 3 * kSecond, 4 * kSecond, -1, {"seek 30000000", "play"}},
        {kPlaying, 3 * kSecond, 4 * kSecond, 2 * kSecond, {"seek 20000000", "play"}},
        {kPlaying, 0, 4 * kSecond, -1, {"seek 0", "play"}},
        {kPlaying, -1, 4 * kSecond, -1, {}},  // the transport gives no position: nothing
        {kStopped, 3 * kSecond, 4 * kSecond, -1, {"cue 40000000"}},
        {kStopped, 3 * kSecond, 4 * kSecond, 15000000, {"cue 15000000"}},
        {kStopped, -1, 0, -1, {"cue 0"}},
    };
    // The transport, the cursor and the given position differ in most rows, so the noted number
    // tells which one was used. Playing with the transport at 3 seconds and a given 2 seconds must
    // seek to 20000000. Position 0 counts as a real position, as the row with "seek 0" shows.
    for (const Case& c : cases) {
        transport.state = (DWORD)c.state;
        transport.at = c.transportAt;
        appdoubles::shell().cursor = c.cursor;
        VideoPreviewPane_ShowPosition(c.position);
        EXPECT_EQ(c.calls, player.take()) << "state " << c.state << ", position " << c.position
                                          << ", transport at " << c.transportAt;
    }
}

// The output window's paint cues the player at the cursor while the
// timeline does not play (again at the same cursor); while it plays the
// output device drives the player.
// The player is handed the program's palette, entry by entry, when the
// output connects and again whenever the palette handling hands it on.
TEST_F(PreviewPositions, TheConnectedPlayerGetsTheEntriesOfTheProgramsPalette)
{
    PaletteFrame frame;
    PALETTEENTRY entries[16];
    // The expected text is made from the program's palette itself, in the format SetPalette notes.
    // A wrong order, a missing entry or swapped colours would all change the string.
    ASSERT_EQ(16u, GetPaletteEntries(PaletteFrame::palette, 0, 16, entries));
    std::string expected = "palette 0 16";
    for (const PALETTEENTRY& e : entries)
        expected += " " + std::to_string(e.peRed) + "," + std::to_string(e.peGreen) + "," + std::to_string(e.peBlue);
    // The helper takes all noted calls and keeps those about the palette, so other calls made
    // while connecting do not disturb the comparison. Each use also clears the list for the next
    // step.
    auto palettes = [&] {
        std::vector<std::string> found;
        for (const std::string& call : player.take())
            if (call.rfind("palette", 0) == 0)
                found.push_back(call);
        return found;
    };
    setFormat(320, 240, 25);
    command(1737);
    ASSERT_TRUE(VideoPreviewPane_HasOutput());
    EXPECT_EQ(std::vector<std::string>{expected}, palettes()) << "connecting hands the palette over";
    VideoPreview_SetPalette();
    EXPECT_EQ(std::vector<std::string>{expected}, palettes()) << "the palette handling hands it again";
    command(1736);
    VideoPreview_SetPalette();
    EXPECT_TRUE(palettes().empty()) << "nothing once the output is let go";
}

TEST_F(PreviewPositions, PaintingTheOutputCuesAtTheCursorWhenNotPlaying)
{
    connectOutput();
    HWND output = GetDlgItem(window, 100);
    ASSERT_NE(nullptr, output);
    appdoubles::shell().cursor = 6 * kSecond;
    transport.state = kStopped;
    // The paint is sent straight to the window, so it is handled before SendMessageA returns. The
    // second one comes with the cursor unmoved and must cue again, since a repaint needs its
    // picture even if the position is the same.
    SendMessageA(output, WM_PAINT, 0, 0);
    SendMessageA(output, WM_PAINT, 0, 0);
    EXPECT_EQ((std::vector<std::string>{"cue 60000000", "cue 60000000"}), player.take());
    transport.state = kPlaying;
    SendMessageA(output, WM_PAINT, 0, 0);
    EXPECT_TRUE(player.take().empty());
    // Output none: the player is let go of, and a paint cues nothing.
    transport.state = kStopped;
    command(1736);
    EXPECT_FALSE(VideoPreviewPane_HasOutput());
    // The one remaining reference is the fixture's own. A higher count would mean that something
    // still holds a player that is about to go away with the fixture.
    EXPECT_EQ(1, player.refs) << "the pane and the device let go of the player";
    VideoPreviewPane_ShowPosition(-1);
    EXPECT_TRUE(player.take().empty());
}

// The field viewer command opens the project's inspector over the pane,
// modal; Cancel closes it and the project is as it was.
TEST_F(PreviewCommands, FieldViewerCommandOpensTheProjectsInspector)
{
    NEED_DISPLAY();
    setFormat(352, 288, 25);
    // The refresh flags are cleared first, so that any change the inspector reports to the project
    // would show at the end as a value other than 0.
    doc->fdwRefresh = 0;
    // The driver has to exist before the command is given, because the modal dialog keeps
    // command() from returning until something closes it. The driver's function does that with
    // Cancel.
    dialogtest::Driver d([&](dialogtest::Driver& dr, DWORD thread) {
        HWND dlg = dialogtest::waitForDialog(thread, nullptr, 10000);
        // Without a dialog there is nothing to examine, so the function leaves here and the
        // failure it noted reaches the test through failures().
        if (!dr.expect(dlg != nullptr, "a dialog opens"))
            return;
        dr.expectEq(dialogtest::itemText(dlg, YQVF_ID_TITLE), "YQPROJECT", "the inspector's record");
        dr.expect(GetWindow(dlg, GW_OWNER) == window, "owned by the pane's window");
        HWND grid = GetDlgItem(dlg, YQVF_ID_GRID);
        dr.expect(grid != nullptr, "the field grid");
        tSPREADCELLQUERY q{};
        q.row = 0;
        q.column = 1;
        SendMessageA(grid, SPM_GETCELL, 0, (LPARAM)&q);
        dr.expectEq(q.answered && q.text ? std::string(q.text, q.length) : "<none>", "352",
                    "the project's render width in the first row");
        dr.expectEq(guitest::shoot(dlg, "preview_fieldview", {YQVF_ID_TITLE, YQVF_ID_GRID, IDOK, IDCANCEL}), "",
                    "the inspector over the preview");
        dialogtest::pressButton(dlg, IDCANCEL);
        dr.expect(dialogtest::waitFor([&] { return !IsWindow(dlg); }), "Cancel closes it");
    });
    command(1567);
    // The checks inside the driver collect their messages instead of failing the test directly. An
    // empty text here means that all of them held.
    EXPECT_EQ("", d.failures());
    EXPECT_EQ(352, doc->Video.cxRender);
    EXPECT_EQ(0u, doc->fdwRefresh) << "Cancel changes nothing";
    // Without a project the command opens nothing (no dialog: it returns at once).
    VideoPreview_AttachProject(nullptr);
    command(1567);
    // The timeout of 0 looks once and does not wait, since a dialog would already have been closed
    // or still be blocking the line above.
    EXPECT_EQ(nullptr, dialogtest::waitForDialog(GetCurrentThreadId(), nullptr, 0));
}

TEST_F(PreviewCommands, PaletteMessagesOfThePaneAndItsWindowsGoToTheProgramsHandling)
{
    PaletteFrame frame;
    HWND output = GetDlgItem(window, 100), strip = GetDlgItem(window, 101);
    ASSERT_TRUE(output && strip);
    for (UINT message : kPaletteMessages) {
        // Each message goes to the pane, the output window and the strip in this order. The check
        // on the recorded calls below depends on it.
        EXPECT_EQ(PaletteFrame::kRealised, cls->Handler(&pane, message, 0, 0)) << message;
        EXPECT_EQ(PaletteFrame::kRealised, SendMessageA(output, message, 0, 0)) << message;
        EXPECT_EQ(PaletteFrame::kRealised, SendMessageA(strip, message, 0, 0)) << message;
    }
    ASSERT_EQ(9u, PaletteFrame::calls.size());
    const HWND windows[3] = {window, output, strip};
    for (size_t i = 0; i < PaletteFrame::calls.size(); ++i) {
        // Nine calls are laid out as three messages times three windows. For i = 4 the remainder 1
        // gives the output window and the quotient 1 gives the second message.
        EXPECT_EQ(windows[i % 3], PaletteFrame::calls[i].window) << i;
        EXPECT_EQ(kPaletteMessages[i / 3], PaletteFrame::calls[i].message) << i;
    }
    // Other messages stay the pane's own.
    cls->Handler(&pane, WM_SYSCOLORCHANGE, 0, 0);
    EXPECT_EQ(9u, PaletteFrame::calls.size());
}

TEST_F(PreviewCommands, TheConnectedPlayerIsHandedTheProgramsPalette)
{
    ASSERT_GT(VideoDevices_GetCount(0), 0) << "the engine has a screen output";
    PaletteFrame frame;
    setFormat(320, 240, 25.0);
    VideoPreview_SetPalette();
    // The number of requests for the program's palette is what this test follows. It stays at 0
    // without a player, goes to 1 on connecting and to 2 when the palette is handed on again, and
    // remains at 2 once the output is let go.
    EXPECT_EQ(0, PaletteFrame::asks) << "no player: nothing to hand";
    command(1737);
    ASSERT_TRUE(VideoPreviewPane_HasOutput()) << "output 0 connected";
    EXPECT_EQ(1, PaletteFrame::asks) << "connecting hands the program's palette to the player";
    // The palette handling hands it again, through the video services.
    VideoPreview_SetPalette();
    EXPECT_EQ(2, PaletteFrame::asks);
    EXPECT_EQ(nullptr, VideoPreview_GetPalette()) << "the preview keeps no palette of its own";
    command(1736);
    ASSERT_FALSE(VideoPreviewPane_HasOutput());
    VideoPreview_SetPalette();
    EXPECT_EQ(2, PaletteFrame::asks) << "no player after disconnecting";
}
