// mixerwindow_test.cpp - the Mixer window on the kernel's own mixer of the
// program's stereo layout (two buses and one assignable effect chain): the
// strips it shows with and without grouping, fader values and gains, fader
// gestures and their undo step, mute and solo with Ctrl, the output device
// menu, the meter floor that every meter shares and keeps, and the strips
// as a user sees them (screenshots through the capture helper).
#include <gtest/gtest.h>
#include <math.h>
#include <string>
#include <vector>

#include "display_check.h"
#include "mixerfixture.h"
#include "mixernodes.h"
#include "frameimpl.h"
#include "mixerhost.h"
#include "talun/engine.h"
#include "talun/mixerwindow.h"
#include "mixerwindowreach.h"
#include "talun/panwnd.h"
#include "talun/prefs.h"
#include "talun/undo.h"
#include "talun/viewservices.h"
#include "windowcapture.h"

namespace {

// Drives a live mixer window with simulated mouse input and compares what its strips report with
// the state of the engine's own nodes. The fixture leaves one assignable effect and an empty undo
// history before a test body runs. A window test then opens the host, looks a strip up by kind and
// index, asks for the rectangle of a part by hit code, and clicks or drags there. Preferences,
// frame services and the bus layout are shared by the whole process, so tests that change them for
// their own needs put them back.
constexpr LONG kGroupFx = 10269;
constexpr LONG kMeterFloor = 10290;

// Owns the window host and brings the engine to a known state around each test. Tests that read
// the undo count rely on SetUp clearing the history last, after its own node changes.
class MixerWindow : public MixerLayoutDocument {
protected:
    void SetUp() override
    {
        MixerLayoutDocument::SetUp();
        // Deleting index 0 until the count is zero works for any number of effects, because the
        // remaining ones move down after each deletion.
        while (Engine_CountNodes(YQ_NODES_FX) > 0)
            Engine_DeleteAssignableFx(nullptr, 0, FALSE);
        ASSERT_EQ(S_OK, Engine_CreateNode(nullptr, 0, 0));
        ASSERT_EQ(1, Engine_CountNodes(YQ_NODES_FX));
        UndoHist_Clear(doc);
    }
    void TearDown() override
    {
        // The window goes first, so it is no longer open while the nodes its strips stand for are
        // deleted. Some tests have already closed the host by then, so a second close must be
        // harmless.
        host.close();
        while (Engine_CountNodes(YQ_NODES_FX) > 0)
            Engine_DeleteAssignableFx(nullptr, 0, FALSE);
        // Unlike the effects, the buses are not recreated here. A level, mute or solo left by a
        // test would carry over, so each bus is set back by hand.
        for (LONG n = 0; n < Engine_GetBusCount(nullptr); ++n)
            if (IMixerNode* b = bus(n)) {
                const double unity[2] = {1.0, 1.0};
                b->SetChannelLevels(unity);
                b->SetMute(FALSE);
                b->SetSolo(FALSE);
                b->Release();
            }
        MixerLayoutDocument::TearDown();
    }
    // The caller owns a reference to the node returned and must Release it; the same holds for
    // chain().
    static IMixerNode* bus(LONG n) { return mixernodes::bus(n); }
    static IMixerNode* chain(LONG k) { return mixernodes::chain(k); }
    std::vector<LONG> kinds()
    {
        std::vector<LONG> k;
        for (LONG i = 0; i < MixerWindow_StripCount(); ++i)
            k.push_back(MixerWindow_StripKind(i));
        return k;
    }
    // Strip positions shift with grouping and with the number of effects, so tests look strips up
    // instead of fixing positions. With the ungrouped kinds {1, 5, 4, 4, 5, 2}, positionOf(4, 1)
    // gives 3 and positionOf(2, 0) gives 5. The result is -1 when no strip matches.
    LONG positionOf(LONG kind, LONG index)
    {
        for (LONG i = 0; i < MixerWindow_StripCount(); ++i)
            if (MixerWindow_StripKind(i) == kind && MixerWindow_StripIndex(i) == index)
                return i;
        return -1;
    }
    // Uses EXPECT because a gtest ASSERT cannot be used in a function that returns a value. A
    // missing part is therefore reported, but the test goes on with the rectangle it got.
    RECT part(LONG position, LONG code)
    {
        RECT r{0, 0, 0, 0};
        EXPECT_TRUE(MixerWindow_StripPartRect(position, code, &r)) << "strip " << position << " part " << code;
        return r;
    }
    LONG undoCount()
    {
        DWORD n = 0;
        UndoHist_GetActionInfo(doc, 0, 0, &n);
        return (LONG)n;
    }
    std::string newestName()
    {
        LONG code = 0;
        UndoHist_GetNewestActionCode(doc, &code);
        char name[128] = "";
        UndoHist_GetActionName(code, name, sizeof(name));
        return name;
    }
    // Reads the linear gain of the first channel, 1.0 being unity. GetChannelLevels is given no
    // count, so the array must have room for every channel the node writes.
    static double levelOf(IMixerNode* node)
    {
        double v[8] = {0};
        node->GetChannelLevels(v);
        return v[0];
    }
    // A failed ASSERT leaves this helper but not the calling test. Painting at once and then
    // draining the message queue lets the window settle before a test measures or clicks it.
    void openMixer(int width = 520, int height = 420)
    {
        ASSERT_TRUE(host.open(width, height));
        UpdateWindow(host.window());
        MixerHost::pump();
    }
    MixerHost host;
};

// One expected strip row. kinds and indices run in parallel by position, and a negative index
// marks a spacer, whose index is not checked. The name serves both as the trace label and as the
// screenshot's name.
struct KindCase {
    const char* name;
    LONG grouping;
    std::vector<LONG> kinds;
    std::vector<LONG> indices;
};

TEST_F(MixerWindow, StripsStandForThePreviewTheBusesAndTheAssignableEffect)
{
    NEED_DISPLAY();
    const KindCase cases[] = {
        {"mixer_strips", 0, {1, 5, 4, 4, 5, 2}, {0, -2, 0, 1, -2, 0}},
        // The effect feeds bus A: it stands before it, with the dry path between.
        {"mixer_strips_grouped", 1, {1, 5, 2, 3, 4, 4}, {0, -2, 0, 0, 0, 1}},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the window opens, so the strips are built with this grouping from the start.
        appdoubles::setPref<LONG>(kGroupFx, c.grouping);
        openMixer();
        EXPECT_EQ(c.kinds, kinds());
        for (size_t i = 0; i < c.indices.size(); ++i) {
            if (c.indices[i] >= 0) {
                EXPECT_EQ(c.indices[i], MixerWindow_StripIndex((LONG)i)) << "strip " << i;
            }
        }
        // Each bus and the effect strip have a fader and a meter, the dry
        // strip a meter only.
        for (LONG i = 0; i < MixerWindow_StripCount(); ++i) {
            RECT r;
            const LONG kind = MixerWindow_StripKind(i);
            if (kind == 4 || kind == 2) {
                EXPECT_TRUE(MixerWindow_StripPartRect(i, 65, &r)) << "fader of strip " << i;
            }
            if (kind != 5) {
                EXPECT_TRUE(MixerWindow_StripPartRect(i, 67, &r)) << "meter of strip " << i;
            }
            if (kind == 3) {
                EXPECT_FALSE(MixerWindow_StripPartRect(i, 65, &r)) << "the dry strip has no fader";
            }
        }
        EXPECT_EQ(guitest::shoot(host.window(), c.name), "");
        host.close();
        EXPECT_FALSE(MixerWindow_Exists());
    }
}

TEST_F(MixerWindow, ANewBusOrEffectRebuildsTheStrips)
{
    NEED_DISPLAY();
    openMixer();
    ASSERT_EQ(6, MixerWindow_StripCount());
    ASSERT_EQ(S_OK, Engine_CreateNode(nullptr, 1, 1));
    // The node was created directly in the engine, so the test asks for the rebuild itself before
    // it reads the strips again.
    MixerWindow_Rebuild(0x100000);
    EXPECT_EQ((std::vector<LONG>{1, 5, 4, 4, 5, 2, 2}), kinds());
    EXPECT_EQ(1, MixerWindow_StripIndex(6));
    ASSERT_EQ(S_OK, Engine_DeleteAssignableFx(nullptr, 0, FALSE));
    // Index 0 again: once the first effect is gone, the second one has taken its place.
    ASSERT_EQ(S_OK, Engine_DeleteAssignableFx(nullptr, 0, FALSE));
    MixerWindow_Rebuild(0x100000);
    // Without assignable effects no spacer follows the buses.
    EXPECT_EQ((std::vector<LONG>{1, 5, 4, 4}), kinds());
}

// Serves both directions: toValue feeds in the gain and expects the value, toGain feeds in the
// value and expects the gain.
struct GainCase {
    double gain;
    LONG value;
};

TEST(MixerLevels, FaderValuesAreTenthsOfADecibel)
{
    // 200 log10(gain), 0.1 away from zero, truncated; unity and silence exact.
    const GainCase toValue[] = {{1.0, 0},     {0.0, -720},    {2.0, 60},  {0.5, -60},
                                {0.1, -200},  {3.98, 120},    {1e-7, -1400}, {-1.0, -720}};
    // The 0.1 matters for 3.98: 200 log10(3.98) is about 119.98, which would truncate to 119,
    // while 120.08 gives 120. A gain of 0.5 gives -60.2, then -60.3, then -60. The 1e-7 case shows
    // that small positive gains are not clamped at -720, and a negative gain counts as silence.
    for (const GainCase& c : toValue)
        EXPECT_EQ(c.value, Mixer_GainToValue(c.gain)) << "gain " << c.gain;
    const GainCase toGain[] = {{1.0, 0}, {0.0, -720}, {0.0, -900}, {0.501187233627, -60}, {1.99526231497, 60}};
    // The inverse is 10^(value/200), with everything tested at or below -720 giving zero.
    // Truncation makes the round trip inexact: 0.5 becomes -60, which comes back as 0.5012.
    for (const GainCase& c : toGain)
        EXPECT_NEAR(c.gain, Mixer_ValueToGain(c.value), 1e-9) << "value " << c.value;
    // The tolerance in the loop would accept a gain that is merely close, so unity and silence are
    // compared again without one.
    EXPECT_EQ(1.0, Mixer_ValueToGain(0)) << "exactly";
    EXPECT_EQ(0.0, Mixer_ValueToGain(-720)) << "exactly";
}

TEST_F(MixerWindow, TwoGesturesOnBusAsFaderAreOneUndoStep)
{
    NEED_DISPLAY();
    openMixer();
    const LONG a = positionOf(4, 0), b = positionOf(4, 1);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    IMixerNode* busA = bus(0);
    ASSERT_NE(nullptr, busA);
    const RECT fader = part(a, 65);
    // The shortest drag on this fader covers a tenth of its height, so 50 pixels keep it at about
    // five pixels or more.
    ASSERT_GE(fader.bottom - fader.top, 50);
    host.drag(downIn(fader, 0.55), downIn(fader, 0.75));
    const double first = levelOf(busA);
    EXPECT_LT(first, 1.0) << "the first gesture lowered bus A";
    // Starts and ends below the 0.75 where the first drag stopped, so the level has to fall again.
    host.drag(downIn(fader, 0.80), downIn(fader, 0.90));
    const double second = levelOf(busA);
    EXPECT_LT(second, first) << "the second gesture lowered it further";
    EXPECT_EQ(1, undoCount());
    EXPECT_EQ("Bus A Level Change", newestName());

    // A gesture on another fader in between makes a step of its own.
    host.drag(downIn(part(b, 65), 0.6), downIn(part(b, 65), 0.7));
    EXPECT_EQ(2, undoCount());
    EXPECT_EQ("Bus B Level Change", newestName());

    // Undo of bus A's step brings its level back to unity.
    DWORD bits = 0;
    // Bus B's step is the newest and is undone first; the second call reaches bus A's. Because
    // both of bus A's gestures share that step, one undo takes it past the level in between,
    // straight back to 1.0.
    ASSERT_EQ(S_OK, UndoHist_UndoRedoStep(doc, IDM_EDIT_UNDO, &bits));
    ASSERT_EQ(S_OK, UndoHist_UndoRedoStep(doc, IDM_EDIT_UNDO, &bits));
    EXPECT_DOUBLE_EQ(1.0, levelOf(busA));
    busA->Release();
}

TEST_F(MixerWindow, AMutedStripsFaderTakesNoInput)
{
    NEED_DISPLAY();
    openMixer();
    const LONG a = positionOf(4, 0);
    IMixerNode* busA = bus(0);
    host.click(centreOf(part(a, 130)));
    // IsMuted answers with S_OK for yes and S_FALSE for no. Both are success codes, so SUCCEEDED
    // could not tell them apart and the exact value is compared.
    EXPECT_EQ(S_OK, busA->IsMuted());
    EXPECT_TRUE(MixerWindow_StripState(a) & 0x4) << "silent";
    host.drag(downIn(part(a, 65), 0.5), downIn(part(a, 65), 0.9));
    EXPECT_DOUBLE_EQ(1.0, levelOf(busA));
    // Zero covers the mute click as well as the refused drag: neither adds an undo step.
    EXPECT_EQ(0, undoCount());
    host.click(centreOf(part(a, 130)));
    EXPECT_EQ(S_FALSE, busA->IsMuted());
    busA->Release();
}

TEST_F(MixerWindow, CtrlSoloSolosTheStripAloneAndClearsTheOthers)
{
    NEED_DISPLAY();
    openMixer();
    const LONG a = positionOf(4, 0), b = positionOf(4, 1), fx = positionOf(2, 0);
    IMixerNode* busA = bus(0);
    IMixerNode* busB = bus(1);
    IMixerNode* fx0 = chain(0);
    // Gives the Ctrl click something to clear: a solo on another bus and a mute on the effect.
    host.click(centreOf(part(b, 131)));
    host.click(centreOf(part(fx, 130)));
    ASSERT_EQ(S_OK, busB->IsSoloed());
    ASSERT_EQ(S_OK, fx0->IsMuted());
    // A plain solo adds to the solos.
    host.click(centreOf(part(a, 131)));
    EXPECT_EQ(S_OK, busA->IsSoloed());
    EXPECT_EQ(S_OK, busB->IsSoloed());
    host.click(centreOf(part(a, 131)));
    ASSERT_EQ(S_FALSE, busA->IsSoloed());

    BYTE keys[256];
    GetKeyboardState(keys);
    BYTE held[256];
    // Ctrl is presented in both places a handler can look: the thread's keyboard state, where 0x80
    // means the key is down, and the MK_CONTROL flag of the mouse message. The saved state returns
    // right after the click, so later input does not see Ctrl held.
    memcpy(held, keys, sizeof(held));
    held[VK_CONTROL] = 0x80;
    SetKeyboardState(held);
    host.click(centreOf(part(a, 131)), MK_CONTROL);
    SetKeyboardState(keys);
    EXPECT_EQ(S_OK, busA->IsSoloed());
    EXPECT_EQ(S_FALSE, busB->IsSoloed()) << "Ctrl+Solo unsolos the other bus";
    EXPECT_EQ(S_FALSE, fx0->IsMuted()) << "and unmutes the effect";
    // The mask keeps the solo and mute bits and drops the silent bit 0x4, which a strip can carry
    // without being muted itself.
    EXPECT_EQ(0x1u, MixerWindow_StripState(a) & 0x3);
    EXPECT_EQ(0u, MixerWindow_StripState(b) & 0x3);
    EXPECT_EQ(0u, MixerWindow_StripState(fx) & 0x3);
    busA->SetSolo(FALSE);
    busA->Release();
    busB->Release();
    fx0->Release();
}

TEST_F(MixerWindow, OutputDeviceMenuGreysPortsThatRefuseTheFormat)
{
    NEED_DISPLAY();
    openMixer();
    const LONG a = positionOf(4, 0);
    IYQMixer* mixer = Engine_GetMixer();
    const LONG ports = Engine_CountDevicePorts(mixer);
    // The filler has both the grayed and the checked bit set, so an entry the call failed to write
    // would not pass for an enabled, unchecked item.
    std::vector<UINT> states(32, 0xFFFF);
    const LONG n = MixerWindow_DeviceMenuStates(a, states.data(), 32);
    ASSERT_EQ(ports > 1 ? ports - 1 : 0, n) << "one item per device port after the Sound Mapper";
    BYTE buffer[sizeof(WAVEFORMATEXTENSIBLE) + 64] = {};
    WAVEFORMATEX* f = reinterpret_cast<WAVEFORMATEX*>(buffer);
    ASSERT_EQ(S_OK, mixer->GetFormat(f, FALSE));
    // Starts at -1, which equals no port number, so no item is expected to be checked if the call
    // leaves it alone.
    LONG current = -1;
    Engine_GetOutputDevice(0, &current);
    for (LONG i = 1; i < ports; ++i) {
        IMixerNode* port = nullptr;
        ASSERT_EQ(S_OK, Engine_FindDevicePort(&port, i, mixer));
        // The expected state comes from the port itself: it is offered the mixer's current format,
        // and any answer but S_OK means a grayed item. Port 0 has no item, so port i is found at
        // states[i - 1].
        const bool takes = port->SetFormat(f, FALSE) == S_OK;
        port->Release();
        EXPECT_EQ(takes ? 0u : (UINT)MF_GRAYED, states[(size_t)i - 1] & MF_GRAYED) << "port " << i;
        EXPECT_EQ(i == current ? (UINT)MF_CHECKED : 0u, states[(size_t)i - 1] & MF_CHECKED) << "port " << i;
    }
}

TEST_F(MixerWindow, TheMeterFloorIsSharedAndKept)
{
    NEED_DISPLAY();
    // The program's own preferences: what the mixer writes it reads again.
    const FRAMESERVICES* recording = Frame_RegisterServices(nullptr);
    // Works on a copy, so only PrefsRead differs and the other services stay those of the
    // recording table. That table is registered again at the end, before the copy goes out of
    // scope.
    FRAMESERVICES frame = *recording;
    frame.PrefsRead = Shell_GetFrameServices()->PrefsRead;
    Frame_RegisterServices(&frame);
    const LONG before = g_Prefs.MixerMeterFloor;
    openMixer();
    const LONG fx = positionOf(2, 0), a = positionOf(4, 0);
    MixerWindow_ApplyMeterFloor(4096);
    for (LONG i = 0; i < MixerWindow_StripCount(); ++i) {
        if (MixerWindow_StripKind(i) != 5) {
            EXPECT_EQ(4096, MixerWindow_MeterFloorOf(i, FALSE)) << "strip " << i;
        }
    }
    EXPECT_EQ(4096, MixerWindow_MeterFloorOf(fx, TRUE)) << "the effect's input meter";
    EXPECT_EQ(4096, g_Prefs.MixerMeterFloor);
    // Closing and opening again shows that the floor outlives the window and its meters.
    host.close();
    openMixer();
    EXPECT_EQ(4096, MixerWindow_MeterFloor());
    EXPECT_EQ(4096, MixerWindow_MeterFloorOf(a, FALSE));
    host.close();
    // Puts the earlier floor back in the preferences, since it would otherwise carry over to later
    // tests.
    Prefs_WriteLong(kMeterFloor, before);
    Frame_RegisterServices(recording);
}

// The pan window as the frame opens it: the strip's target, title and
// anchor, and its operations, which the test runs as the window would.
struct PanAsked {
    int opens = 0;
    tPANTARGET target{};
    std::string title;
    RECT anchor{};
    tPANWNDSTATE read{};
    // Filled in by the test beforehand; recordPan hands it to the strip's apply operation, whereas
    // read is filled by the strip.
    tPANWNDSTATE apply{};
};
// Global because the frame service is a plain function pointer with no room for a context. The
// test resets it before use.
PanAsked g_pan;

// Stands in for the pan window: notes the request and runs the strip's operations at once. Read
// must come before apply, or it would return the pan just applied instead of the one the node had.
HRESULT recordPan(const tPANTARGET* target, const tPANOPS* ops, LPCSTR title, DWORD, const RECT* anchor, HWND)
{
    ++g_pan.opens;
    g_pan.target = target ? *target : tPANTARGET{};
    g_pan.title = title ? title : "";
    g_pan.anchor = anchor ? *anchor : RECT{};
    if (ops && ops->read)
        ops->read(target, &g_pan.read);
    if (ops && ops->apply)
        ops->apply(target, &g_pan.apply);
    return S_OK;
}

// With a surround layout the assignable effect's pan button opens the
// surround pan window on the strip, below its FX button: the window reads
// the chain's pan from the engine's node and sets it there.
TEST_F(MixerWindow, TheEffectStripsPanButtonOpensTheSurroundPanWindow)
{
    NEED_DISPLAY();
    YQAUDIOSETTINGS surround{3, 2, 0, 0, 44100, 16};
    ASSERT_EQ(S_OK, Engine_ApplyBusCount(&surround, FALSE, FALSE));
    ASSERT_EQ(3, Engine_GetMixerConfigKey(nullptr));
    ASSERT_GE(Engine_CountOutputs(nullptr), 2) << "the pan button needs two outputs";
    while (Engine_CountNodes(YQ_NODES_FX) > 0)
        Engine_DeleteAssignableFx(nullptr, 0, FALSE);
    ASSERT_EQ(S_OK, Engine_CreateNode(nullptr, 0, 0));
    IMixerNode* fx0 = chain(0);
    ASSERT_NE(nullptr, fx0);
    // These values differ from those applied later, so the read and apply results cannot be
    // mistaken for each other.
    ASSERT_EQ(S_OK, fx0->SetPan(-0.5f, 0.25f, 0.0f, 0.0f, 0x3F));

    // Restores the recording services in its destructor, so they return even when a failed ASSERT
    // leaves the test early. recording must stay declared before frame, because members are
    // initialized in that order and frame copies from it.
    struct PanFrame {
        const FRAMESERVICES* recording = Frame_RegisterServices(nullptr);
        FRAMESERVICES frame = *recording;
        PanFrame()
        {
            frame.OpenPanWindow = recordPan;
            Frame_RegisterServices(&frame);
        }
        ~PanFrame() { Frame_RegisterServices(recording); }
    } panFrame;
    g_pan = PanAsked{};
    g_pan.apply = tPANWNDSTATE{0.75f, -0.5f, 1.0f, 0, 0x0F, 0};
    openMixer();
    const LONG fx = positionOf(2, 0);
    ASSERT_GE(fx, 0);
    RECT button{};
    ASSERT_TRUE(MixerWindow_StripPartRect(fx, 135, &button)) << "a surround layout gives the effect a pan button";
    EXPECT_EQ(guitest::shoot(host.window(), "mixer_strips_surround"), "");
    host.click(centreOf(button));

    EXPECT_EQ(1, g_pan.opens);
    EXPECT_EQ(PANTARGET_STRIP, g_pan.target.kind);
    EXPECT_NE(nullptr, g_pan.target.object);
    EXPECT_FALSE(g_pan.title.empty()) << "titled with the strip's name";
    RECT chainButton = part(fx, 132);
    // Part rectangles are in client coordinates and the anchor is in screen coordinates. A null
    // target window means the screen, and the RECT is converted as its two corner points.
    MapWindowPoints(host.window(), nullptr, reinterpret_cast<POINT*>(&chainButton), 2);
    EXPECT_EQ(chainButton.left, g_pan.anchor.left) << "anchored at the strip's FX button, on the screen";
    EXPECT_EQ(chainButton.bottom, g_pan.anchor.bottom);
    EXPECT_FLOAT_EQ(-0.5f, g_pan.read.x) << "read gives the node's pan";
    EXPECT_FLOAT_EQ(0.25f, g_pan.read.y);
    float x = 0, y = 0, a = 0, b = 0;
    DWORD word = 0;
    // Asks the engine's node directly, which shows that apply changed the chain itself and not
    // just state held by the strip.
    ASSERT_EQ(S_OK, fx0->GetPan(&x, &y, &a, &b, &word));
    EXPECT_FLOAT_EQ(0.75f, x) << "apply reached the node";
    EXPECT_FLOAT_EQ(-0.5f, y);
    fx0->Release();

    // The window is closed and the node released before the layout changes under them. Stereo must
    // be back afterwards, because the other tests count on two buses.
    host.close();
    YQAUDIOSETTINGS stereo{1, 2, 0, 0, 44100, 16};
    ASSERT_EQ(S_OK, Engine_ApplyBusCount(&stereo, FALSE, FALSE));
    EXPECT_EQ(1, Engine_GetMixerConfigKey(nullptr));
}

}  // namespace
