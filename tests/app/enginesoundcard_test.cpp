// Tests of the engine connection and the transport wrapper with the
// kernel's own transport, mixer manager and mixer: the buses, names and
// formats of the multiple-bus layout; (the Windows half of
// interop/transport_sink_test.py) two seconds of silence played through
// the sound card's ALSA file sink with the transport's events in order;
// (the Windows half of interop/playsink_test.py) a project played
// through the sink and rendered offline by the same mixer; and (the Windows
// half of interop/tracksplay_test.py) the Tracks view's Play of a time
// selection.
#include <gtest/gtest.h>
#include <stdio.h>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "appfixture.h"
#include "mediafixture.h"
#include "playdoubles.h"
#include "talun/engine.h"
#include "talun/explorerwnd.h"
#include "talun/playengine.h"
#include "talun/projfile.h"
#include "talun/project.h"
#include "talun/segments.h"
#include "talun/timeline.h"
#include "talun/trackheaders.h"
#include "talun/viewservices.h"
#include "talunk.h"

#include "timelinereach.h"
#include "projfilereach.h"
#include "enginereach.h"
namespace {

// Forwards every call to the kernel's transport; Open puts a callback in
// between that notes each event before the wrapper's callback gets it.
class ForwardingTransportBase : public IYQTransport {
public:
    explicit ForwardingTransportBase(IYQTransport* inner) : inner_(inner) {}
    HRESULT STDMETHODCALLTYPE GetInterface(REFIID riid, void** out) override { return inner_->GetInterface(riid, out); }
    HRESULT STDMETHODCALLTYPE SetMixer(IUnknown* mixer) override { return inner_->SetMixer(mixer); }
    HRESULT STDMETHODCALLTYPE AddPropertyPages(LPFNADDPROPSHEETPAGE add, LPARAM value, DWORD flags) override { return inner_->AddPropertyPages(add, value, flags); }
    HRESULT STDMETHODCALLTYPE SaveSyncSettings() override { return inner_->SaveSyncSettings(); }
    HRESULT STDMETHODCALLTYPE LoadSyncSettings() override { return inner_->LoadSyncSettings(); }
    HRESULT STDMETHODCALLTYPE Open(DWORD* periodMs, DWORD unused, DWORD openFlags, YQTRANSPORTCALLBACK callback, DWORD_PTR user) override { return inner_->Open(periodMs, unused, openFlags, callback, user); }
    HRESULT STDMETHODCALLTYPE Close() override { return inner_->Close(); }
    HRESULT STDMETHODCALLTYPE GetSyncStatus(DWORD source, DWORD* rateCode, BOOL* active, LONGLONG* offset) override { return inner_->GetSyncStatus(source, rateCode, active, offset); }
    HRESULT STDMETHODCALLTYPE SetClock(IClock* clock, BOOL passToAudio) override { return inner_->SetClock(clock, passToAudio); }
    HRESULT STDMETHODCALLTYPE GetClock(IClock** out) override { return inner_->GetClock(out); }
    HRESULT STDMETHODCALLTYPE GetReferenceClock(IReferenceClock** out) override { return inner_->GetReferenceClock(out); }
    HRESULT STDMETHODCALLTYPE ResetChase() override { return inner_->ResetChase(); }
    HRESULT STDMETHODCALLTYPE CanChase(DWORD source) override { return inner_->CanChase(source); }
    HRESULT STDMETHODCALLTYPE EnableChase(BOOL on, DWORD source) override { return inner_->EnableChase(on, source); }
    HRESULT STDMETHODCALLTYPE CanGenerateSync(DWORD kind) override { return inner_->CanGenerateSync(kind); }
    HRESULT STDMETHODCALLTYPE EnableSyncOutput(BOOL on, DWORD kind) override { return inner_->EnableSyncOutput(on, kind); }
    HRESULT STDMETHODCALLTYPE ChaseStart(LONGLONG position) override { return inner_->ChaseStart(position); }
    HRESULT STDMETHODCALLTYPE ChaseRequest(LONGLONG position) override { return inner_->ChaseRequest(position); }
    HRESULT STDMETHODCALLTYPE ChasePrepare(LONGLONG position) override { return inner_->ChasePrepare(position); }
    HRESULT STDMETHODCALLTYPE ChaseStop() override { return inner_->ChaseStop(); }
    HRESULT STDMETHODCALLTYPE Play(DWORD runFlags, LONGLONG position) override { return inner_->Play(runFlags, position); }
    HRESULT STDMETHODCALLTYPE Reserved1(DWORD_PTR a0, DWORD_PTR a1, DWORD_PTR a2, DWORD_PTR a3, DWORD_PTR a4) override { return inner_->Reserved1(a0, a1, a2, a3, a4); }
    HRESULT STDMETHODCALLTYPE Reserved2(DWORD_PTR a0) override { return inner_->Reserved2(a0); }
    HRESULT STDMETHODCALLTYPE Stop(DWORD runFlags) override { return inner_->Stop(runFlags); }
    HRESULT STDMETHODCALLTYPE UpdatePlay(DWORD runFlags, LONGLONG position, LONGLONG end, const tPLAYREGION* loop) override { return inner_->UpdatePlay(runFlags, position, end, loop); }
    HRESULT STDMETHODCALLTYPE StartInput(DWORD runFlags, LONGLONG position, DWORD_PTR unused) override { return inner_->StartInput(runFlags, position, unused); }
    HRESULT STDMETHODCALLTYPE StopInput(DWORD runFlags, DWORD_PTR unused) override { return inner_->StopInput(runFlags, unused); }
    HRESULT STDMETHODCALLTYPE SetPlayRate(double rate, DWORD flag) override { return inner_->SetPlayRate(rate, flag); }
    HRESULT STDMETHODCALLTYPE GetPlayRate(double* rate) override { return inner_->GetPlayRate(rate); }
    HRESULT STDMETHODCALLTYPE StartPreview(DWORD runFlags, LONGLONG position) override { return inner_->StartPreview(runFlags, position); }
    HRESULT STDMETHODCALLTYPE Reserved3(DWORD_PTR a0) override { return inner_->Reserved3(a0); }
    HRESULT STDMETHODCALLTYPE StopPreview(DWORD runFlags) override { return inner_->StopPreview(runFlags); }
    HRESULT STDMETHODCALLTYPE UpdatePreview(LONGLONG position, LONGLONG end, const tPLAYREGION* loop) override { return inner_->UpdatePreview(position, end, loop); }
    HRESULT STDMETHODCALLTYPE Reserved4(DWORD_PTR a0) override { return inner_->Reserved4(a0); }
    HRESULT STDMETHODCALLTYPE GetTime(MMTIME* time, DWORD source) override { return inner_->GetTime(time, source); }
    HRESULT STDMETHODCALLTYPE GetPosition(LONGLONG* position, DWORD source) override { return inner_->GetPosition(position, source); }
    HRESULT STDMETHODCALLTYPE GetState(DWORD* state) override { return inner_->GetState(state); }
    HRESULT STDMETHODCALLTYPE SyncState(DWORD_PTR unused) override { return inner_->SyncState(unused); }
    HRESULT STDMETHODCALLTYPE GetClientValue(DWORD_PTR* value) override { return inner_->GetClientValue(value); }
    HRESULT STDMETHODCALLTYPE SetClientValue(DWORD_PTR value) override { return inner_->SetClientValue(value); }
    HRESULT STDMETHODCALLTYPE GetParam(DWORD id, void* value) override { return inner_->GetParam(id, value); }
    HRESULT STDMETHODCALLTYPE SetParam(DWORD id, const void* value) override { return inner_->SetParam(id, value); }
    HRESULT STDMETHODCALLTYPE SetTempo(DWORD tempo, LONGLONG position, BOOL clearMap) override { return inner_->SetTempo(tempo, position, clearMap); }
    HRESULT STDMETHODCALLTYPE SetTimecodeOffset(DWORD_PTR unused, LONGLONG offset) override { return inner_->SetTimecodeOffset(unused, offset); }
    HRESULT STDMETHODCALLTYPE Locate(LONGLONG position, LONGLONG end) override { return inner_->Locate(position, end); }
    HRESULT STDMETHODCALLTYPE SetEndPosition(LONGLONG end) override { return inner_->SetEndPosition(end); }
    HRESULT STDMETHODCALLTYPE GetEndPosition(LONGLONG* end) override { return inner_->GetEndPosition(end); }
    HRESULT STDMETHODCALLTYPE SetLoop(const tPLAYREGION* loop) override { return inner_->SetLoop(loop); }
    HRESULT STDMETHODCALLTYPE SetPreviewEndPosition(LONGLONG end) override { return inner_->SetPreviewEndPosition(end); }
    HRESULT STDMETHODCALLTYPE Reserved5(DWORD_PTR a0) override { return inner_->Reserved5(a0); }
    HRESULT STDMETHODCALLTYPE SetPreviewLoop(const tPLAYREGION* loop) override { return inner_->SetPreviewLoop(loop); }
    HRESULT STDMETHODCALLTYPE EnumAudioOutputs(IEnumAudioOutputDevices** out) override { return inner_->EnumAudioOutputs(out); }
    HRESULT STDMETHODCALLTYPE EnumAudioInputs(IEnumAudioInputDevices** out) override { return inner_->EnumAudioInputs(out); }
    HRESULT STDMETHODCALLTYPE EnumMIDIOutputs(IUnknown** out) override { return inner_->EnumMIDIOutputs(out); }
    HRESULT STDMETHODCALLTYPE EnumMIDIInputs(IUnknown** out) override { return inner_->EnumMIDIInputs(out); }
    HRESULT STDMETHODCALLTYPE EnumVideoInputs(IUnknown** out) override { return inner_->EnumVideoInputs(out); }
    HRESULT STDMETHODCALLTYPE EnumVideoOutputs(IUnknown** out) override { return inner_->EnumVideoOutputs(out); }
    HRESULT STDMETHODCALLTYPE EnumMixerNodes(IUnknown** out) override { return inner_->EnumMixerNodes(out); }
    HRESULT STDMETHODCALLTYPE EnumMixerInputs(IUnknown** out) override { return inner_->EnumMixerInputs(out); }
    void STDMETHODCALLTYPE Destruct(DWORD flags) override { inner_->Destruct(flags); }
protected:
    IYQTransport* inner_;
};

class ObservedTransport final : public ForwardingTransportBase {
public:
    explicit ObservedTransport(IYQTransport* inner) : ForwardingTransportBase(inner) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override { return inner_->QueryInterface(riid, out); }
    ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)InterlockedIncrement(&refs_); }
    ULONG STDMETHODCALLTYPE Release() override { return (ULONG)InterlockedDecrement(&refs_); }
    HRESULT STDMETHODCALLTYPE Open(DWORD* period, DWORD unused, DWORD flags, YQTRANSPORTCALLBACK callback,
                                   DWORD_PTR user) override
    {
        host_ = callback;
        hostUser_ = user;
        return inner_->Open(period, unused, flags, observe, reinterpret_cast<DWORD_PTR>(this));
    }
    std::vector<DWORD> events()
    {
        std::lock_guard<std::mutex> l(lock_);
        return events_;
    }
    std::vector<bool> onUi()
    {
        std::lock_guard<std::mutex> l(lock_);
        return onUi_;
    }

private:
    static HRESULT CALLBACK observe(IYQTransport*, DWORD event, DWORD* flags, DWORD_PTR user, LONGLONG* position,
                                    HRESULT value)
    {
        ObservedTransport* self = reinterpret_cast<ObservedTransport*>(user);
        {
            std::lock_guard<std::mutex> l(self->lock_);
            self->events_.push_back(event);
            self->onUi_.push_back(GetCurrentThreadId() == App_GetUIThreadId());
        }
        return self->host_ ? self->host_(self, event, flags, self->hostUser_, position, value) : S_OK;
    }
    LONG refs_ = 1;
    YQTRANSPORTCALLBACK host_ = nullptr;
    DWORD_PTR hostUser_ = 0;
    std::mutex lock_;
    std::vector<DWORD> events_;
    std::vector<bool> onUi_;
};

class EngineSoundCard : public AppDocument {
protected:
    void SetUp() override
    {
        AppDocument::SetUp();
        CoInitialize(nullptr);
        playdoubles::reset();
        appdoubles::shell() = appdoubles::Shell();
        appdoubles::setTracksView(&view);
        ASSERT_EQ(S_OK, YqAudio_CreateTransport(reinterpret_cast<void**>(&kernel)));
        observed = new ObservedTransport(kernel);
        ASSERT_EQ(S_OK, TransportCtl_Attach(observed));
        ASSERT_NE(nullptr, Engine_GetMixerManager());
        TransportCtl_SetProject(doc);
    }
    void TearDown() override
    {
        EXPECT_EQ(S_OK, TransportCtl_Destroy());
        delete observed;
        if (kernel) {
            EXPECT_EQ(0u, kernel->Release()) << "the wrapper gave back every reference";
        }
        AppDocument::TearDown();
    }
    HRESULT applyLayout(DWORD buses, DWORD rate = 44100, DWORD bits = 16)
    {
        YQAUDIOSETTINGS layout{1, buses, 0, 0, rate, bits};
        return Engine_ApplyBusCount(&layout, FALSE, FALSE);
    }
    // The main frame's messages and the timed idle callback, as the
    // program's message loop runs them, until the transport's stop arrives
    // (30 s at most): whether it did, and the rounds run.
    bool runUntilStopped(HWND frame, int* polls = nullptr, const std::function<void()>& eachRound = nullptr)
    {
        bool stopped = false;
        for (DWORD t0 = GetTickCount(); !stopped && GetTickCount() - t0 < 30000;) {
            MSG msg;
            while (PeekMessageA(&msg, frame, 0, 0, PM_REMOVE)) {
                LRESULT result;
                TransportCtl_HandleMessage(msg.message, msg.wParam, msg.lParam, &result);
                stopped = stopped || msg.message == WMU_TRANSPORT_PLAYSTOPPED;
            }
            appdoubles::Shell& sh = appdoubles::shell();
            if (sh.idle && !sh.idle(sh.idleArgument))
                sh.idle = nullptr;
            if (polls)
                ++*polls;
            if (eachRound)
                eachRound();
            Sleep(sh.idlePeriod ? sh.idlePeriod : 10);
        }
        return stopped;
    }
    // The folder TALUN_OUT names (with its separator) and its "source.wav"
    // in the document's media pool, the file types loaded and the play
    // engine's threads started.
    void openSource(std::string* base, YQMEDIA** media)
    {
        const char* outDir = getenv("TALUN_OUT");
        ASSERT_NE(nullptr, outDir);
        *base = std::string(outDir) + "\\";
        YqFindFileTypes(0x101);
        ASSERT_EQ(S_OK, PlayEngine_StartThreads());
        ASSERT_EQ(S_OK, MediaPool_AddFile(doc, (*base + "source.wav").c_str(), nullptr, media));
    }
    std::string busName(LONG index)
    {
        char name[64] = "";
        Engine_GetNodeNameByIndex(name, sizeof(name), YQ_NODES_BUS, index);
        return name;
    }

    // "source.wav" on a track from 0 for its first `length`, and the Tracks
    // window's view bound to the document on a message-only frame, the
    // program's layout of one bus applied.
    void openTracksOnSource(NANOTIME length, std::string* base, tTRACKSWINDOW* tracks, HWND* frame)
    {
        YQMEDIA* media = nullptr;
        ASSERT_NO_FATAL_FAILURE(openSource(base, &media));
        YQTRACK* track = addTrack(YQMT_AUDIO);
        YQTRACKEVENT* e = addEvent(track, 0, length);
        YQREGION templ{};
        templ.ntStrmLength = length;
        ASSERT_EQ(S_OK, Event_CreateAndAddTake(doc, e, media, &templ, 0, TRUE, TRUE));
        Track_RebuildSegments(track);
        ASSERT_EQ(S_OK, Project_UpdateLength(doc));
        *frame = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(*frame, nullptr);
        appdoubles::shell().mainFrame = *frame;
        ASSERT_EQ(S_OK, applyLayout(1));
        Engine_SetCallbackProject(doc);
        Timeline_InitTracksView(tracks, *frame);
        ASSERT_EQ(0, Timeline_CreateTracksPanes(tracks));
        Timeline_BindProject(&tracks->view, doc);
    }
    void closeTracks(tTRACKSWINDOW* tracks, HWND frame)
    {
        Timeline_FreeTracksView(tracks);
        appdoubles::shell().mainFrame = nullptr;
        DestroyWindow(frame);
        PlayEngine_StopThreads();
    }

    int view = 0;
    IYQTransport* kernel = nullptr;
    ObservedTransport* observed = nullptr;
};

}  // namespace

TEST_F(EngineSoundCard, TheMultipleBusLayoutGrowsShrinksAndNamesItsBuses)
{
    ASSERT_EQ(S_OK, applyLayout(3));
    ASSERT_NE(nullptr, Engine_GetMixer());
    EXPECT_EQ(1, Engine_GetMixerConfigKey(nullptr));
    EXPECT_EQ(3, Engine_GetBusCount(nullptr));
    EXPECT_EQ(3, Engine_CountOutputs(nullptr));
    EXPECT_TRUE(Engine_AreStreamsOpen()) << "a bound mixer has its mix streams open";
    EXPECT_EQ("Bus A", busName(0));
    EXPECT_EQ("Bus C", busName(2));

    ASSERT_EQ(S_OK, applyLayout(2));
    EXPECT_EQ(2, Engine_GetBusCount(nullptr));
    IMixerNode* gone = nullptr;
    EXPECT_EQ(YQ_E_NODENOTFOUND, Engine_FindBus(&gone, 2, nullptr)) << "the highest bus went";
    EXPECT_EQ(nullptr, gone);

    ASSERT_EQ(S_OK, applyLayout(28));
    EXPECT_EQ(28, Engine_GetBusCount(nullptr));
    EXPECT_EQ("Bus Z", busName(25));
    EXPECT_EQ("Bus a", busName(26));
    EXPECT_EQ("Bus b", busName(27));
    EXPECT_TRUE(Engine_AreStreamsOpen());
    EXPECT_FALSE(Engine_IsMixerBusy());
}

TEST_F(EngineSoundCard, TheProjectsFormatReachesTheMixer)
{
    YQAUDIOSETTINGS audio{};
    Project_GetAudioSettings(doc, &audio);
    audio.nSampleRate = 48000;
    audio.nBitsPerSample = 24;
    Project_SetAudioSettings(doc, &audio);
    ASSERT_EQ(S_OK, Engine_ApplyBusCount(&audio, FALSE, FALSE));
    IYQMixer* m = Engine_GetMixer();
    ASSERT_NE(nullptr, m);
    WAVEFORMATEX out{};
    m->GetFormat(&out, TRUE);
    EXPECT_EQ(WAVE_FORMAT_PCM, out.wFormatTag);
    EXPECT_EQ(48000u, out.nSamplesPerSec);
    EXPECT_EQ(24, out.wBitsPerSample);
    EXPECT_EQ(6, out.nBlockAlign);
    DWORD rate = 0;
    m->GetProperty(YQMXP_CALLBACKRATE, &rate);
    EXPECT_EQ(48000u, rate) << "the play engine renders at the project's rate";
    DWORD tag = 0, bits = 0;
    m->GetProperty(YQMXP_CALLBACKTAG, &tag);
    m->GetProperty(YQMXP_CALLBACKBITS, &bits);
    EXPECT_EQ((DWORD)WAVE_FORMAT_IEEE_FLOAT, tag) << "float rendering by default";
    EXPECT_EQ(32u, bits);
}

TEST_F(EngineSoundCard, AssignableEffectChainsStayDenseAndMoveToTheMixerOfAnotherLayout)
{
    ASSERT_EQ(S_OK, applyLayout(2));
    for (LONG chain = 0; chain < 3; ++chain)
        ASSERT_EQ(S_OK, Engine_CreateNode(nullptr, 0, chain)) << chain;
    EXPECT_EQ(3, Engine_CountNodes(YQ_NODES_FX));
    char name[64] = "";
    Engine_GetNodeNameByIndex(name, sizeof(name), YQ_NODES_FX, 2);
    EXPECT_STREQ("FX 3", name);
    IMixerNode* last = nullptr;
    ASSERT_EQ(S_OK, Engine_GetNode(&last, YQ_NODES_FX, 2));
    last->SetLabel("Hall");
    last->Release();

    ASSERT_EQ(S_OK, Engine_DeleteAssignableFx(nullptr, 1, FALSE));
    EXPECT_EQ(2, Engine_CountNodes(YQ_NODES_FX));
    Engine_GetNodeDisplayName(name, sizeof(name), YQ_NODES_FX, 1, FALSE);
    EXPECT_STREQ("Hall", name) << "the last chain is number 1 now";
    Engine_GetNodeNameByIndex(name, sizeof(name), YQ_NODES_FX, 1);
    EXPECT_STREQ("FX 2", name);

    // Another layout: its mixer takes the chains over, labels and all.
    IYQMixer* before = Engine_GetMixer();
    YQAUDIOSETTINGS stereo{2, 1, 0, 0, 44100, 16};
    ASSERT_EQ(S_OK, Engine_ApplyBusCount(&stereo, FALSE, FALSE));
    EXPECT_NE(before, Engine_GetMixer());
    EXPECT_EQ(2, Engine_GetMixerConfigKey(nullptr));
    EXPECT_EQ(2, Engine_CountNodes(YQ_NODES_FX));
    Engine_GetNodeDisplayName(name, sizeof(name), YQ_NODES_FX, 1, FALSE);
    EXPECT_STREQ("Hall", name);
    EXPECT_TRUE(Engine_AreStreamsOpen());
}

// The runs that the sound-sink scripts check: 2 s and a tenth.
const NANOTIME kSinkRun = 2 * YQ_NT_SECOND + YQ_NT_SECOND / 10;

// The Windows half of interop/transport_sink_test.py.
using DISABLED_TransportSink = EngineSoundCard;

TEST_F(DISABLED_TransportSink, PlaysTwoSecondsOfSilence)
{
    HWND frame = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(frame, nullptr);
    appdoubles::shell().mainFrame = frame;
    ASSERT_EQ(S_OK, applyLayout(1));
    const size_t eventsBefore = observed->events().size();

    // The run ends when the device's clock reaches its end, while the last
    // frames may still be on their way to the sink: it plays a tenth of a
    // second beyond the 2 s that the script checks.
    ASSERT_EQ(S_OK, TransportCtl_StartPlayback(doc, 0, kSinkRun, -1, -1, FALSE, 1.0));
    EXPECT_TRUE(TransportCtl_IsPlaying());
    // The clock thread ends the run at 2 s; its stop reaches the UI thread as
    // a message.  Meanwhile the loop runs its timed idle callback, as the
    // program's message loop does: the position poll.
    int polls = 0;
    const bool stopped = runUntilStopped(frame, &polls);
    EXPECT_GT(polls, 1);
    EXPECT_TRUE(stopped) << "the stop was posted to the main frame";
    EXPECT_FALSE(TransportCtl_IsPlaying());
    EXPECT_TRUE(appdoubles::shell().errorBoxes.empty());

    const std::vector<DWORD> all = observed->events();
    const std::vector<bool> onUi = observed->onUi();
    const char* outDir = getenv("TALUN_OUT");
    ASSERT_NE(nullptr, outDir);
    const std::string base = std::string(outDir) + "\\";
    FILE* f = fopen((base + "events.txt").c_str(), "w");
    ASSERT_NE(nullptr, f);
    for (size_t i = eventsBefore; i < all.size(); ++i)
        fprintf(f, "%lu %d\n", (unsigned long)all[i], onUi[i] ? 1 : 0);
    fclose(f);
    f = fopen((base + "codes.txt").c_str(), "w");
    ASSERT_NE(nullptr, f);
    {
        std::lock_guard<std::mutex> l(playdoubles::play().lock);
        for (DWORD c : playdoubles::play().mixNotices)
            fprintf(f, "%lu\n", (unsigned long)c);
    }
    fprintf(f, "frames %lld\n", (long long)playdoubles::play().framesRequested);
    fclose(f);
    appdoubles::shell().mainFrame = nullptr;
    DestroyWindow(frame);
}

// The Windows half of interop/playsink_test.py: the project in the folder's
// "source.wav" (one event with fades on a panned track) played for 2 s
// through the sound card, then rendered offline through the mixer's render
// stream in the device's format: "offline.raw".
using DISABLED_PlaySink = EngineSoundCard;

TEST_F(DISABLED_PlaySink, PlaysAndRendersTheSameProject)
{
    std::string base;
    YQMEDIA* media = nullptr;
    ASSERT_NO_FATAL_FAILURE(openSource(&base, &media));
    YQTRACK* track = addTrack(YQMT_AUDIO);
    const float pan = 0.25f;
    memcpy(&track->Audio.adwMix[0], &pan, sizeof(pan));
    track->Audio.flLevel = 0.8f;
    YQTRACKEVENT* e = addEvent(track, YQ_NT_SECOND / 4, YQ_NT_SECOND);
    YQREGION templ{};
    templ.ntStrmStart = YQ_NT_SECOND / 10;
    templ.ntStrmLength = YQ_NT_SECOND;
    ASSERT_EQ(S_OK, Event_CreateAndAddTake(doc, e, media, &templ, 0, TRUE, TRUE));
    YQFADE fade = e->Fade;
    fade.ntIn = YQ_NT_SECOND / 5;
    fade.ntOut = YQ_NT_SECOND / 3;
    fade.iCurveIn = 2;
    fade.iCurveOut = 1;
    Event_SetFades(e, &fade);
    Event_SetFadeCurves(e, &fade);
    Track_RebuildSegments(track);

    HWND frame = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(frame, nullptr);
    appdoubles::shell().mainFrame = frame;
    ASSERT_EQ(S_OK, applyLayout(1));
    Engine_SetCallbackProject(doc);
    // Played a tenth of a second beyond the rendered 2 s (silence after the
    // event), so that the sink holds the 2 s whole when the run ends.
    ASSERT_EQ(S_OK, TransportCtl_StartPlayback(doc, 0, kSinkRun, -1, -1, FALSE, 1.0));
    EXPECT_TRUE(runUntilStopped(frame));
    EXPECT_FALSE(PlayEngine_IsRenderFailed());

    // The same project through the offline render, in the device's format.
    WAVEFORMATEX device = waveFormat(WAVE_FORMAT_PCM, 2, 44100, 16);
    ASSERT_EQ(S_OK, Engine_StartRenderToFile(doc, &device, 0, 2 * YQ_NT_SECOND, 0xFFFFFFFF));
    IStream* stream = nullptr;
    ASSERT_EQ(S_OK, Engine_GetMixer()->CreateRenderStream(&stream, -1, 0x10000000, 0, 2 * YQ_NT_SECOND,
                                                          PlayEngine_MixCallback, &device,
                                                          reinterpret_cast<DWORD_PTR>(Engine_GetUserValue())));
    std::vector<unsigned char> offline((size_t)2 * 44100 * 4);
    ULONG total = 0, got = 0;
    while (total < offline.size() &&
           SUCCEEDED(stream->Read(offline.data() + total, (ULONG)(offline.size() - total), &got)) && got)
        total += got;
    stream->Release();
    EXPECT_EQ(S_OK, Engine_StopRenderToFile(0));
    EXPECT_EQ(offline.size(), (size_t)total);
    ASSERT_TRUE(writeWholeFile(base + "offline.raw", offline.data(), total));
    appdoubles::shell().mainFrame = nullptr;
    DestroyWindow(frame);
    PlayEngine_StopThreads();
    // The file types stay loaded: the document's media close with it.
}

// The Windows half of interop/editplay_test.py: the example project
// (TALUN_EXAMPLE) played for 10 s into the sound card while this thread,
// the document's editing thread, makes 200 edits through the project
// library, one every 50 ms of the run in turn: the "Echo" event moved to just ahead of
// the play position, the "Tone" event's gain changed, the "Echo" track
// muted or unmuted.  It writes what the script judges to "editplay.txt":
// the run's frames, the frames the mix callback was asked for, the edits
// made, and the longest waits of the mix callback (for the document lock,
// and the whole render request) in microseconds.
using DISABLED_EditWhilePlaying = EngineSoundCard;

TEST_F(DISABLED_EditWhilePlaying, TheExamplePlaysWholeWhileItIsEdited)
{
    const char* outDir = getenv("TALUN_OUT");
    const char* example = getenv("TALUN_EXAMPLE");
    ASSERT_NE(nullptr, outDir);
    ASSERT_NE(nullptr, example);
    YqFindFileTypes(0x101);
    YQPROJFILEJOB job{};
    lstrcpynA(job.szPath, example, MAX_PATH);
    YQPROJECT* loaded = nullptr;
    ASSERT_EQ(S_OK, ProjFile_OpenPath(&job, &loaded)) << job.szDetails;
    ProjFile_FreeJobResults(&job);
    ASSERT_FALSE(job.fMediaMissing);
    ASSERT_EQ(2, loaded->hTracks->count);
    YQTRACK* tone = reinterpret_cast<YQTRACK**>(loaded->hTracks->storage)[0];
    YQTRACK* echo = reinterpret_cast<YQTRACK**>(loaded->hTracks->storage)[1];
    ASSERT_EQ(1, echo->hEvents->count);
    YQTRACKEVENT* toneEvent = reinterpret_cast<YQTRACKEVENT**>(tone->hEvents->storage)[0];
    YQTRACKEVENT* echoEvent = reinterpret_cast<YQTRACKEVENT**>(echo->hEvents->storage)[0];
    for (YQTRACK* t : {tone, echo})
        Track_RebuildSegments(t);
    ASSERT_EQ(S_OK, Project_UpdateLength(loaded));
    appdoubles::shell().currentProject = loaded;
    TransportCtl_SetProject(loaded);
    ASSERT_EQ(S_OK, PlayEngine_StartThreads());

    HWND frame = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(frame, nullptr);
    appdoubles::shell().mainFrame = frame;
    ASSERT_EQ(S_OK, applyLayout(1));
    Engine_SetCallbackProject(loaded);
    playdoubles::reset();
    const NANOTIME run = 10 * YQ_NT_SECOND + YQ_NT_SECOND / 10;
    ASSERT_EQ(S_OK, TransportCtl_StartPlayback(loaded, 0, run, -1, -1, FALSE, 1.0));
    int edits = 0;
    // The run's own clock: the frames the mix callback was asked for (the
    // test's sound sink need not keep the wall clock's pace).  Each round of
    // the loop makes the edits that are due.
    auto edit = [&] {
        for (LONGLONG mixed = playdoubles::play().framesRequested;
             edits < 200 && mixed >= (LONGLONG)(edits + 1) * 44100 / 20; ++edits) {
            switch (edits % 3) {
            case 0: {
                NANOTIME start = (NANOTIME)(mixed * YQ_NT_SECOND / 44100) + 3 * YQ_NT_SECOND / 10;
                EXPECT_LE(0, Event_SetPositionAndLength(echoEvent, &start, nullptr, 0, nullptr));
                break;
            }
            case 1:
                EXPECT_LE(0, Event_SetGain(toneEvent, TRUE, edits % 2 ? 0.5 : 1.0));
                break;
            default:
                EXPECT_LE(0, Track_SetStateBits(echo, (edits / 3) % 2 ? YQTS_MUTE : 0, YQTS_MUTE));
                break;
            }
        }
    };
    // The run's end stays where it was set: the length the UI loop would
    // recompute moves it to the end of the shown project.
    const bool stopped = runUntilStopped(frame, nullptr, edit);
    EXPECT_TRUE(stopped) << "the run ended";
    EXPECT_EQ(200, edits) << "every edit was made while it played";
    EXPECT_FALSE(PlayEngine_IsRenderFailed());

    const std::string base = std::string(outDir) + "\\";
    FILE* f = fopen((base + "editplay.txt").c_str(), "w");
    ASSERT_NE(nullptr, f);
    fprintf(f, "run %lld\nrequested %lld\nedits %d\nlockwait %lld\ncallback %lld\n",
            (long long)(run * 44100 / YQ_NT_SECOND), (long long)playdoubles::play().framesRequested, edits,
            (long long)playdoubles::play().maxMixLockWaitUs, (long long)playdoubles::play().maxMixCallUs);
    fclose(f);
    appdoubles::shell().mainFrame = nullptr;
    DestroyWindow(frame);
    PlayEngine_StopThreads();
    TransportCtl_SetProject(doc);
    Engine_SetCallbackProject(doc);
    appdoubles::shell().currentProject = nullptr;
    Project_Destroy(loaded);
}

// The Windows half of interop/explorerpreview_test.py: the Explorer's
// preview of the folder's "tone.wav" played through the sound card until
// the preview ends.
using DISABLED_ExplorerPreview = EngineSoundCard;

TEST_F(DISABLED_ExplorerPreview, PlaysTheFileIntoTheSink)
{
    const char* outDir = getenv("TALUN_OUT");
    ASSERT_NE(nullptr, outDir);
    YqFindFileTypes(0x101);
    ASSERT_EQ(S_OK, PlayEngine_StartThreads());
    HWND frame = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(frame, nullptr);
    appdoubles::shell().mainFrame = frame;
    ASSERT_EQ(S_OK, applyLayout(1));
    Engine_SetCallbackProject(doc);
    appdoubles::shell().currentProject = doc;  // the file joins this project's media pool
    YQREGION take{};
    ASSERT_EQ(S_OK, ExplorerWnd_PreviewFile(&take, (std::string(outDir) + "\\tone.wav").c_str()));
    EXPECT_TRUE(TransportCtl_IsPreviewing());
    ASSERT_NE(take.pMedia, nullptr);
    // The preview's end reaches the frame as its stop message (10 s at most).
    bool ended = false;
    for (DWORD t0 = GetTickCount(); !ended && GetTickCount() - t0 < 10000; Sleep(10)) {
        MSG msg;
        while (PeekMessageA(&msg, frame, 0, 0, PM_REMOVE)) {
            LRESULT result;
            TransportCtl_HandleMessage(msg.message, msg.wParam, msg.lParam, &result);
            ended = ended || msg.message == WMU_TRANSPORT_PREVIEWSTOP;
        }
    }
    EXPECT_TRUE(ended) << "the preview ends with the file";
    EXPECT_FALSE(TransportCtl_IsPreviewing());
    appdoubles::shell().currentProject = nullptr;
    appdoubles::shell().mainFrame = nullptr;
    DestroyWindow(frame);
    PlayEngine_StopThreads();
}

// The Windows half of interop/tracksplay_test.py: one event playing the
// folder's "source.wav" (10 s) from 0 on a track; the Tracks view's time
// selection [5 s, 8 s), drawn from its end (the cursor at 8 s), and Play:
// the transport plays the selection into the sound card and stops at its
// end.  "range.txt" holds the start and end the view asked for.
using DISABLED_TracksPlaySink = EngineSoundCard;

TEST_F(DISABLED_TracksPlaySink, PlaysTheTimeSelectionOfTheTracksView)
{
    std::string base;
    HWND frame = nullptr;
    static tTRACKSWINDOW tracks;
    ASSERT_NO_FATAL_FAILURE(openTracksOnSource(10 * YQ_NT_SECOND, &base, &tracks, &frame));
    tTRACKVIEW* v = &tracks.view;
    TrackView_SetSelection(v, 8 * YQ_NT_SECOND, -3 * YQ_NT_SECOND, 0);
    tTIMELINEPLAYRANGE range{};
    Timeline_ComputePlayRange(v, v->selAnchor, &range);
    Timeline_HostPlay(v, 0);
    EXPECT_TRUE(TransportCtl_IsPlaying());
    EXPECT_TRUE(runUntilStopped(frame));
    EXPECT_FALSE(PlayEngine_IsRenderFailed());
    char text[64];
    snprintf(text, sizeof(text), "%lld %lld\n", (long long)range.start, (long long)range.end);
    ASSERT_TRUE(writeWholeFile(base + "range.txt", text, strlen(text)));
    closeTracks(&tracks, frame);
}

// The Windows half of interop/playrate_test.py: "source.wav" (a sine) on
// a track from 0; a normal rate of 2 typed into the rate label of the track
// headers sets the rate of ordinary playback and plays from the cursor
// (0) to the end.  "rate.txt" holds the rates the headers keep.
using DISABLED_RatePlaySink = EngineSoundCard;

TEST_F(DISABLED_RatePlaySink, PlaysAtTheTypedNormalRate)
{
    std::string base;
    HWND frame = nullptr;
    static tTRACKSWINDOW tracks;
    ASSERT_NO_FATAL_FAILURE(openTracksOnSource(4 * YQ_NT_SECOND, &base, &tracks, &frame));
    tTRACKVIEW* v = &tracks.view;
    EXPECT_EQ(S_FALSE, RateSlider_ApplyTypedRate(v, "2.5")) << "above 2 changes nothing";
    EXPECT_EQ(S_FALSE, RateSlider_ApplyTypedRate(v, "0"));
    EXPECT_FALSE(TransportCtl_IsPlaying());
    ASSERT_EQ(S_OK, RateSlider_ApplyTypedRate(v, "2"));
    EXPECT_TRUE(TransportCtl_IsPlaying()) << "typing a rate plays from the cursor";
    EXPECT_TRUE(runUntilStopped(frame));
    EXPECT_FALSE(PlayEngine_IsRenderFailed());
    char text[64];
    snprintf(text, sizeof(text), "%.3f %.3f\n", RateSlider_GetNormalRate(v), tracks.playRate);
    ASSERT_TRUE(writeWholeFile(base + "rate.txt", text, strlen(text)));
    closeTracks(&tracks, frame);
}
