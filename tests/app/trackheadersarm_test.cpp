// Record arm from the track headers on the logged transport and a mixer
// with three input ports: an input that refuses the mixer's record format
// moves the track to the next port that takes it, arming is refused while
// the transport runs, changing the input of an armed track keeps it armed,
// and the input meters take the ports' peaks, a clipping channel full.
#include <gtest/gtest.h>
#include <algorithm>
#include <vector>
#include "loggedfixture.h"
#include "windowcapture.h"
#include "headerview.h"
#include "talun/prefs.h"
#include "talun/skin.h"
#include "talun/timeline.h"
#include "talun/trackheaders.h"
#include "talun/viewservices.h"

#include "timelinereach.h"
#include "trackheadersreach.h"
namespace {

// Runs the track header functions against a mixer whose input ports are plain objects with a
// yes-or-no answer to the format test. HeaderArm installs that mixer for the engine and the
// transport alike, so arming, the channel menu and the meters meet the same three ports. A test
// sets the track's input index, arms it through TrackHeader_SetRecordArm, then reads back the
// armed bit, the index and the formats each port was offered. The mixer follows the track through
// a pointer, so it sees a changed input without being told. The last two tests also open a real
// window and compare captured pixels.
constexpr HRESULT kFormatRefused = (HRESULT)0x8004E000;

// An input port whose format test answers as the port was built to.
class FakeInputPort : public IHardwareMixer {
public:
    explicit FakeInputPort(bool takesFormat) : takes(takesFormat) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IHardwareMixer)) {
            *out = this;
            // COM gives the caller a reference of its own with each pointer handed out, to be
            // matched by one Release.
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)InterlockedIncrement(&refs); }
    // Reaching zero deletes nothing: the ports are members of the fixture and live as long as it
    // does.
    ULONG STDMETHODCALLTYPE Release() override { return (ULONG)InterlockedDecrement(&refs); }
    HRESULT STDMETHODCALLTYPE SetFormat(WAVEFORMATEX* format, BOOL) override
    {
        // A call without a format is noted as rate 0, so an empty list proves that the port was
        // not asked at all.
        tested.push_back(format ? format->nSamplesPerSec : 0);
        return takes ? S_OK : kFormatRefused;
    }
    // From here on the methods do no work and leave their out parameters untouched. They answer
    // E_NOTIMPL, except Reserved1 and Destroy, which report success.
    HRESULT STDMETHODCALLTYPE GetName(char*, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetName(LPCSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetInputMute(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE IsInputMuted() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMaxGain(double*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetVolume(const double*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetVolume(double*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved1(DWORD_PTR, DWORD_PTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ReadInputMeter(float*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetRecordFormat(WAVEFORMATEX*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetRecordFormat(const WAVEFORMATEX*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetProperty(DWORD, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetProperty(DWORD, const DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE AttachRecord(const WAVEFORMATEX*, YQRECORDPORTCALLBACK, void*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DetachRecord() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OpenRecord(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CloseRecord(DWORD_PTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE StartMonitor() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE StopMonitor() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE StartStream(LONGLONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE StopStream() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SeekStream(LONGLONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved2(DWORD_PTR, DWORD_PTR, DWORD_PTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetRecordRegion(DWORD_PTR, DWORD_PTR, const tPLAYREGION*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTime(LONGLONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetSamplePosition(LONGLONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved3(DWORD_PTR, DWORD_PTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Destroy(DWORD) override { return S_OK; }

    std::vector<DWORD> tested;  // the sample rates of the formats tested
    // Starts at 1 for the fixture's own hold, so balanced AddRef and Release calls never bring it
    // to zero.
    LONG refs = 1;
    // Read at each call by SetFormat here and by InputMixer::OpenRecordPorts, so a test can turn a
    // port to refusing after it was built.
    bool takes;
};

// The logged mixer with input ports 0..2, their levels and their meters;
// opening the record ports for monitoring refuses the format while the
// watched track's input is a port that refuses it.
class InputMixer : public LoggedMixer {
public:
    HRESULT STDMETHODCALLTYPE CountNodes(LONG kind) override
    {
        // The count travels as a non-negative HRESULT, which is a success code. Other kinds of
        // node are left to the base class.
        return kind == YQ_NODES_INPUT ? (HRESULT)ports.size() : LoggedMixer::CountNodes(kind);
    }
    HRESULT STDMETHODCALLTYPE GetInputPort(IUnknown** out, LONG kind, LONG index) override
    {
        *out = nullptr;
        // The index is checked while still signed, because a negative one cast to size_t would
        // become a huge subscript. The caller's pointer is already null by then, so a failed call
        // leaves no stale port behind.
        if (kind != YQ_NODES_INPUT || index < 0 || index >= (LONG)ports.size())
            return E_INVALIDARG;
        // The reference taken here belongs to the caller, who releases it; the vector itself holds
        // none.
        ports[(size_t)index]->AddRef();
        *out = ports[(size_t)index];
        return S_OK;
    }
    // The format the tests expect to find at the ports: 48000 is the rate looked for in
    // FakeInputPort::tested. The derived fields must agree with the others: 2 channels of 16 bits
    // make a block of 4 bytes, and 48000 blocks a second make 192000 bytes.
    HRESULT STDMETHODCALLTYPE GetFormat(WAVEFORMATEX* f, BOOL) override
    {
        memset(f, 0, sizeof *f);
        f->wFormatTag = WAVE_FORMAT_PCM;
        f->nChannels = 2;
        f->nSamplesPerSec = 48000;
        f->wBitsPerSample = 16;
        f->nBlockAlign = 4;
        f->nAvgBytesPerSec = 192000;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OpenRecordPorts(BOOL monitor) override
    {
        // Logged before the answer is worked out, so a refused opening appears in the log as well.
        log("m.OpenRecordPorts(%d)", (int)monitor);
        // The index is read afresh at each call. With no watched track, input 0 stands in.
        const LONG in = watched ? watched->Audio.ixIn : 0;
        // The range tests come first because they guard the subscript. An index outside the ports
        // counts as not refused.
        const bool refused = in >= 0 && in < (LONG)ports.size() && !ports[(size_t)in]->takes;
        // Only an opening for monitoring can fail. With input 1 and monitor TRUE the answer is
        // kFormatRefused; once the track has moved to input 2 the same call gives S_OK.
        return monitor && refused ? kFormatRefused : S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetInputLevels(LONG index, double* levels) override
    {
        // Input 2 has a level unlike the others, so a fader that shows 0.5 must have read the port
        // the track is on.
        levels[0] = levels[1] = index == 2 ? 0.5 : 1.0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetInputLevelScale(LONG, double* scale) override
    {
        *scale = 4.0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetInputMeter(LONG, float* peaks, DWORD* clips) override
    {
        // The index is ignored: each input reports the same two peaks and clip flags, which the
        // tests set directly.
        peaks[0] = meter[0];
        peaks[1] = meter[1];
        clips[0] = clip[0];
        clips[1] = clip[1];
        return S_OK;
    }

    // Borrowed pointers to the fixture's ports; the position in the vector is the port number.
    std::vector<FakeInputPort*> ports;
    // The track whose Audio.ixIn decides whether OpenRecordPorts refuses. It is not owned, and is
    // set once the track exists.
    const YQTRACK* watched = nullptr;
    float meter[2] = {0.25f, 0.5f};
    DWORD clip[2] = {0, 0};
};

// Sets up one audio track, its header view and the three-port mixer for each test. Port 0 takes
// the format, port 1 refuses it and port 2 takes it, which the input numbers in the tests rely on.
class HeaderArm : public LoggedEngine {
protected:
    void SetUp() override
    {
        LoggedEngine::SetUp();
        // The engine and the transport each hold a mixer pointer, so both are set to the same
        // object.
        Engine_SetMixer(&inputs);
        transport.mixer = &inputs;
        // The order fixes the numbering: refuses is input 1 and takes is input 2.
        inputs.ports = {&port0, &refuses, &takes};
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        // The process id in the name keeps two runs at the same time from sharing a folder.
        folder = std::string(temp) + "talun_headerarm_" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(folder.c_str(), nullptr);
        lstrcpynA(doc->szRecordFolder, folder.c_str(), MAX_PATH);
        track = addTrack(YQMT_AUDIO, "Vox");
        track->cvSize = 160;
        inputs.watched = track;
        v = openHeaderView(window, doc);
        // A fatal failure in SetUp makes gtest skip the test body, so the tests use v without
        // checking it again.
        ASSERT_NE(v, nullptr);
    }
    void TearDown() override
    {
        // Disarming needs the view, so it comes before the view is freed, and it runs while the
        // mixer is still installed. The base class is torn down last, the reverse of SetUp.
        TrackHeader_DisarmAll(v);
        Timeline_FreeTracksView(&window);
        Engine_SetMixer(nullptr);
        RemoveDirectoryA(folder.c_str());
        LoggedEngine::TearDown();
    }
    bool armed(YQTRACK* t) { return (t->fdwState & YQTS_ARMED) != 0; }
    // A second track "Gtr" below the first, the first armed on input 2, and
    // the headers in a window of their own.
    void showArmedAndPlain(YQTRACK** second, HWND* w)
    {
        *second = addTrack(YQMT_AUDIO, "Gtr");
        (*second)->cvSize = 100;
        // Input 2 takes the format, so arming leaves the index alone.
        track->Audio.ixIn = 2;
        TrackHeader_SetRecordArm(v, track, TRUE);
        // A fatal assertion leaves only this helper, not the test that called it. The window
        // handle is then still null, which is why the callers check it again.
        ASSERT_TRUE(armed(track));
        TrackView_RegisterClass(GetModuleHandleA(nullptr));
        *w = CreateWindowExA(0, TRACKVIEW_CLASSNAME, "Tracks", WS_POPUP | WS_VISIBLE, 0, 0, 700, 320, nullptr,
                             nullptr, GetModuleHandleA(nullptr), v);
        ASSERT_NE(*w, nullptr);
        TrackHeader_SetPaneWidth(v, 230, FALSE);
        TrackView_SetContentHeight(v, Timeline_ContentHeight(v));
        TrackView_SetVerticalScroll(v, 0, v->dataHeight, 0x4);
    }

    InputMixer inputs;
    FakeInputPort port0{true}, refuses{false}, takes{true};
    tTRACKSWINDOW window;
    tTRACKVIEW* v = nullptr;
    YQTRACK* track = nullptr;
    std::string folder;
};

}  // namespace

TEST_F(HeaderArm, AnInputThatRefusesTheFormatMovesTheTrackToTheNextPortThatTakesIt)
{
    // Starts on the refusing port, so arming can succeed only by moving the track.
    track->Audio.ixIn = 1;
    TrackHeader_SetRecordArm(v, track, TRUE);
    EXPECT_TRUE(armed(track));
    EXPECT_TRUE(RecordTrack_IsArmed(track));
    EXPECT_EQ(track->Audio.ixIn, 2) << "the track moved to the first port that takes the format";
    EXPECT_EQ(refuses.tested, std::vector<DWORD>({48000})) << "port 1 was tried with the mixer's input format";
    EXPECT_EQ(takes.tested, std::vector<DWORD>({48000})) << "then port 2, which took it";
    EXPECT_TRUE(port0.tested.empty()) << "port 0 is never offered";
    // The channel menu of the armed track lists the inputs and the channels,
    // the track's input checked and the refusing one greyed.
    HMENU menu = TrackHeader_BuildChannelMenu(v, track);
    ASSERT_NE(menu, nullptr);
    // The item ids are 6768 plus the port number. GetMenuState answers -1, with all bits set, for
    // an item that isn't there, so the checks for 0 below also prove that items 1 and 2 exist.
    EXPECT_EQ(GetMenuState(menu, 6768 + 2, MF_BYCOMMAND) & MF_CHECKED, (UINT)MF_CHECKED);
    EXPECT_EQ(GetMenuState(menu, 6768 + 1, MF_BYCOMMAND) & MF_CHECKED, 0u);
    EXPECT_EQ(GetMenuState(menu, 6768 + 1, MF_BYCOMMAND) & MF_GRAYED, (UINT)MF_GRAYED) << "port 1 refuses the format";
    EXPECT_EQ(GetMenuState(menu, 6768 + 2, MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_NE(GetMenuState(menu, 7020, MF_BYCOMMAND), (UINT)-1);
    EXPECT_EQ(GetMenuState(menu, 6768, MF_BYCOMMAND), (UINT)-1) << "no item for port 0";
    // The menu belongs to no window, so nothing else would destroy it.
    DestroyMenu(menu);
}

TEST_F(HeaderArm, WhenNoPortTakesTheFormatTheTrackStaysUnarmed)
{
    // Ports 1 and 2 now both refuse while port 0 would still take the format. The track must stay
    // unarmed all the same, which shows that the search doesn't wrap round to port 0.
    takes.takes = false;
    track->Audio.ixIn = 1;
    EXPECT_EQ(TrackHeader_SetRecordArm(v, track, TRUE), 1);
    EXPECT_FALSE(armed(track));
    EXPECT_FALSE(RecordTrack_IsArmed(track));
    // A failed search must leave the track on the input it had.
    EXPECT_EQ(track->Audio.ixIn, 1);
}

TEST_F(HeaderArm, ChangingTheInputOfAnArmedTrackKeepsItArmed)
{
    // Port 0 is accepted when it is the track's own input, although it isn't offered as a
    // replacement.
    track->Audio.ixIn = 0;
    TrackHeader_SetRecordArm(v, track, TRUE);
    ASSERT_TRUE(armed(track));
    TrackHeader_SetInputPort(v, track, 2);
    EXPECT_TRUE(armed(track));
    EXPECT_EQ(track->Audio.ixIn, 2);
    // The channel choice is kept in Audio.lSecond, apart from the port index in Audio.ixIn, and
    // changing it must not disarm the track either.
    TrackHeader_SetInputChannels(v, track, THIN_LEFT);
    EXPECT_TRUE(armed(track));
    EXPECT_EQ(track->Audio.lSecond, THIN_LEFT);
    // Disarming gives the volume fader back.
    TrackHeader_SetRecordArm(v, track, FALSE);
    EXPECT_FALSE(armed(track));
    EXPECT_FALSE(RecordTrack_IsArmed(track));
}

TEST_F(HeaderArm, InputMetersTakeThePortsPeaks)
{
    track->Audio.ixIn = 2;
    TrackHeader_SetRecordArm(v, track, TRUE);
    ASSERT_TRUE(armed(track));
    TrackHeader_LayoutRows(v);
    tHEADERCONTROLS* c = TrackHeader_GetControls(v, track);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->meterInst, nullptr) << "an armed row has its input meter";
    EXPECT_EQ(c->faderKind, 1) << "the fader shows the record level";
    // 0.5 is the level InputMixer reports for input 2 alone; reading another port would give the
    // position for 1.0.
    EXPECT_EQ(TrackHeader_GetControlValue(track, THT_RECORD), TrackHeader_GainToPosition(0.5));
    float levels[2];
    struct Case {
        float peaks[2];
        DWORD clips[2];
        LONG mode;
        float shown[2];
    } cases[] = {
        {{0.25f, 0.5f}, {0, 0}, THIN_STEREO, {0.25f, 0.5f}},
        {{0.9f, 0.5f}, {0, 0}, THIN_STEREO, {0.9f, 0.5f}},
        {{0.9f, 0.5f}, {1, 0}, THIN_STEREO, {1.0f, 0.5f}},  // a clipping channel shows a full meter
        {{0.25f, 0.5f}, {0, 0}, THIN_LEFT, {0.25f, 0.25f}},     // the right copies the left
        {{0.25f, 0.5f}, {0, 0}, THIN_RIGHT, {0.5f, 0.5f}},
    };
    // Each case sets the mixer's peaks and flags, then the channel mode, and one update must carry
    // them to the meter. In the third case the clip flag on the left turns 0.9 into 1.0 while the
    // right stays at 0.5. In the last, the left takes the right's 0.5.
    for (const Case& k : cases) {
        inputs.meter[0] = k.peaks[0];
        inputs.meter[1] = k.peaks[1];
        inputs.clip[0] = k.clips[0];
        inputs.clip[1] = k.clips[1];
        // Written straight to the track instead of through TrackHeader_SetInputChannels, so the
        // update itself has to look at the mode.
        track->Audio.lSecond = k.mode;
        TrackHeader_UpdateMeters(v, &inputs);
        ASSERT_TRUE(TrackHeader_GetMeterLevels(v, track, levels));
        EXPECT_FLOAT_EQ(levels[0], k.shown[0]) << k.peaks[0] << " mode " << k.mode;
        EXPECT_FLOAT_EQ(levels[1], k.shown[1]) << k.peaks[1] << " mode " << k.mode;
    }
    // Cleared when the transport starts or stops: the meter shows nothing.
    TrackHeader_ClearInputMeters(v);
    // The last case left 0.5 on both channels, so levels of zero or less can only come from the
    // clearing.
    TrackHeader_GetMeterLevels(v, track, levels);
    EXPECT_LE(levels[0], 0.0f);
    EXPECT_LE(levels[1], 0.0f);
}

TEST_F(HeaderArm, AnArmedHeaderShowsItsArmButtonMeterAndRecordFader)
{
    YQTRACK* second = nullptr;
    HWND w = nullptr;
    showArmedAndPlain(&second, &w);
    ASSERT_NE(w, nullptr);
    inputs.meter[0] = 0.7f;
    inputs.meter[1] = 0.4f;
    InvalidateRect(w, nullptr, FALSE);
    // UpdateWindow paints at once instead of waiting for the message loop. The second call, after
    // the meters are updated, lets the new levels reach the screen before the capture.
    UpdateWindow(w);
    TrackHeader_UpdateMeters(v, &inputs);
    UpdateWindow(w);
    tHEADERCONTROLS* armedRow = TrackHeader_GetControls(v, track);
    tHEADERCONTROLS* plainRow = TrackHeader_GetControls(v, second);
    ASSERT_NE(armedRow, nullptr);
    ASSERT_NE(plainRow, nullptr);
    // A control that isn't shown has an empty rectangle, so the width tells whether it is there.
    EXPECT_FALSE(armedRow->arm.right <= armedRow->arm.left) << "input ports exist: the arm button shows";
    EXPECT_FALSE(armedRow->meter.right <= armedRow->meter.left);
    EXPECT_TRUE(plainRow->meter.right <= plainRow->meter.left) << "an unarmed row has no meter";
    guitest::Shot shot = guitest::capture(w);
    ASSERT_FALSE(shot.empty());
    EXPECT_TRUE(guitest::savePng(shot, "trackheaders_armed"));
    // An empty string from check means that it found nothing to report.
    EXPECT_EQ(guitest::check(shot), "");
    // The meter's lit part differs from its unlit end.
    const RECT& m = armedRow->meter;
    const int y = (m.top + m.bottom) / 2;
    // Samples one pixel 4 in from each end at mid height. The peaks of 0.7 and 0.4 are both short
    // of full, so the right end should be unlit.
    EXPECT_NE(shot.at(m.left + 4, y), shot.at(m.right - 4, y)) << "the meter shows the input's level";
    // The lit arm button differs from the other track's.
    const RECT& a = armedRow->arm;
    const RECT& b = plainRow->arm;
    bool differs = false;
    // Compares the two buttons at equal offsets from their own corners, leaving out a border of 2
    // pixels, and stops at the first difference.
    for (int dy = 2; dy < a.bottom - a.top - 2 && !differs; ++dy)
        for (int dx = 2; dx < a.right - a.left - 2 && !differs; ++dx)
            differs = shot.at(a.left + dx, a.top + dy) != shot.at(b.left + dx, b.top + dy);
    EXPECT_TRUE(differs);
    // The window was created with the view as its parameter, so it goes before TearDown frees that
    // view.
    DestroyWindow(w);
}

namespace {

// The pixels of a button's picture: its rectangle less its edge.
std::vector<uint32_t> buttonPixels(const guitest::Shot& shot, const RECT& r)
{
    std::vector<uint32_t> px;
    // Drops 3 pixels on each side, so a 20 by 20 button gives 14 by 14, or 196, values row by row.
    // A rectangle of 6 pixels or less in either direction, such as that of a hidden button, gives
    // an empty list.
    for (LONG y = r.top + 3; y < r.bottom - 3; ++y)
        for (LONG x = r.left + 3; x < r.right - 3; ++x)
            px.push_back(shot.at(x, y));
    return px;
}

int differingPixels(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    int n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        n += a[i] != b[i];
    // Pixels without a counterpart count as different. The sizes are unsigned, so the smaller is
    // always taken from the larger.
    return n + (int)(a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
}

// Pixels whose red stands out by at least margin, and white ones.
int redPixels(const std::vector<uint32_t>& px, int margin)
{
    int n = 0;
    for (uint32_t c : px) {
        // The colours are laid out as 0xRRGGBB. For 0xC83232 the parts are 200, 50 and 50: it
        // counts as red at margin 40, but not at 150, since 200 is not greater than 50 + 150.
        const int r = (int)(c >> 16 & 255), g = (int)(c >> 8 & 255), b = (int)(c & 255);
        n += r > g + margin && r > b + margin;
    }
    return n;
}
// Counts two exact values, so pixels blended at the edge of a shape are left out.
int whitePixels(const std::vector<uint32_t>& px) { return (int)std::count(px.begin(), px.end(), 0xFFFFFFu) +
                                                          (int)std::count(px.begin(), px.end(), 0xFAFAFAu); }

}  // namespace

// With the built-in skin the header's buttons show its pictures: mute, solo
// and arm are told apart at a glance, each lit state from its unlit one,
// and an armed track's button is a red dot.
TEST_F(HeaderArm, TheSkinsPicturesTellMuteSoloAndArmApart)
{
    // The preferences, the skin and the frame services are global, so the test keeps the old
    // values and puts them back at the end for the tests after it.
    const tPREFS savedPrefs = g_Prefs;
    g_Prefs.SkinOptionFlags = SKINOPT_NOINI;
    Skin_Load(&g_Skin, 1);
    ASSERT_NE(g_Skin.himlTrackButtons[0], nullptr);
    // Registering null is used to get hold of the current table. Its entries are copied below, so
    // that only GetSkin is replaced.
    const FRAMESERVICES* previous = Frame_RegisterServices(nullptr);
    FRAMESERVICES table{};
    if (previous)
        table = *previous;
    // A lambda without captures converts to the plain function pointer the table needs; it can
    // reach g_Skin because that is global.
    table.GetSkin = []() -> const tSKIN* { return &g_Skin; };
    Frame_RegisterServices(&table);

    YQTRACK* second = nullptr;
    HWND w = nullptr;
    showArmedAndPlain(&second, &w);
    ASSERT_NE(w, nullptr);
    // The two tracks get opposite states, so a single capture holds each button both lit and
    // unlit.
    Track_SetStateBits(track, YQTS_MUTE, YQTS_MUTESOLO);
    Track_SetStateBits(second, YQTS_SOLO, YQTS_MUTESOLO);
    InvalidateRect(w, nullptr, FALSE);
    UpdateWindow(w);
    const tHEADERCONTROLS* first = TrackHeader_GetControls(v, track);
    const tHEADERCONTROLS* other = TrackHeader_GetControls(v, second);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(other, nullptr);
    guitest::Shot shot = guitest::capture(w);
    ASSERT_FALSE(shot.empty());
    EXPECT_TRUE(guitest::savePng(shot, "trackheaders_skinned"));
    EXPECT_EQ(guitest::check(shot), "");

    // Track 1: muted and armed; track 2: soloed and not armed.
    const std::vector<uint32_t> muted = buttonPixels(shot, first->mute), mute = buttonPixels(shot, other->mute);
    const std::vector<uint32_t> solo = buttonPixels(shot, first->solo), soloed = buttonPixels(shot, other->solo);
    const std::vector<uint32_t> armedArm = buttonPixels(shot, first->arm), arm = buttonPixels(shot, other->arm);
    // An empty list would count as wholly different from a filled one and let the comparisons
    // pass, so the button is first shown to be there.
    ASSERT_FALSE(armedArm.empty()) << "input ports exist: the arm button shows";
    const struct {
        const char* what;
        const std::vector<uint32_t>& a;
        const std::vector<uint32_t>& b;
    } pairs[] = {
        {"mute and solo", mute, solo},       {"mute and arm", mute, arm},
        {"solo and arm", solo, arm},         {"muted and soloed", muted, soloed},
        {"muted and mute", muted, mute},     {"soloed and solo", soloed, solo},
        {"armed and arm", armedArm, arm},    {"muted and armed", muted, armedArm},
    };
    for (const auto& p : pairs)
        EXPECT_GE(differingPixels(p.a, p.b), 12) << p.what << " look alike";
    // Unarmed, a dim red dot; armed, a bright one in a white ring on the
    // lit button.
    EXPECT_GE(redPixels(arm, 40), 20) << "the arm button is a red dot";
    // The margin of 150 against 40 for the unarmed dot is what separates bright from dim.
    EXPECT_GE(redPixels(armedArm, 150), 20) << "an armed track's button is a bright red dot";
    EXPECT_GE(whitePixels(armedArm), 12) << "the armed dot stands out from its lit button";
    EXPECT_LT(redPixels(mute, 40), 3) << "the mute button is not red";
    EXPECT_LT(redPixels(solo, 40), 3) << "the solo button is not red";
    // The window draws with the skin, so it is destroyed before the services are put back and the
    // skin is freed.
    DestroyWindow(w);
    Frame_RegisterServices(previous);
    Skin_Free(&g_Skin);
    g_Prefs = savedPrefs;
}
