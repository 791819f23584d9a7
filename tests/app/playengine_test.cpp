// playengine_test.cpp - the play engine driven in the mixer's place: buses
// without tracks stay silent, events play their files' samples exactly
// where they lie, sends of a muted track, reverse play, seeking, loops, a
// failed take file, a file that went missing, stops while the render
// thread is busy, many play/stop/seek cycles without a leak, and a render
// to a file that goes on through a stalled file open.
#include <algorithm>
#include <functional>
#include <thread>
#include <random>
#include "playrender.h"
#include "process_counts.h"
#include "talunk/errorhandler.h"
#include "talun/project.h"
#include "talun/recording.h"
#include "talun/mixkernels.h"
#include "playenginereach.h"

// The plain gain routine faults (an access violation) once, on its first
// call at or after the armed play position; the program links this in its
// place (--wrap).
static volatile LONGLONG g_faultFrom = -1;
static volatile LONG g_faulted = 0;
// The bad pointer, read from memory so that the compiler cannot see it.
static volatile ULONG_PTR g_badAddress = 0x10;
extern "C" LONG __real_MixTrack_Gain(MIXTRACK_ARGS);
extern "C" LONG __wrap_MixTrack_Gain(MIXTRACK_ARGS)
{
    if (g_faultFrom >= 0 && position >= g_faultFrom && InterlockedExchange(&g_faulted, 1) == 0) {
        // Half the frames stored, then a read through a bad pointer.
        __real_MixTrack_Gain(format, dest, destFrame, scratch, block, position, offset, frames / 2, gain, pan,
                             envelope1, envelope2, panEnvelope, add);
        return *reinterpret_cast<volatile LONG*>(g_badAddress);
    }
    return __real_MixTrack_Gain(format, dest, destFrame, scratch, block, position, offset, frames, gain, pan,
                                envelope1, envelope2, panEnvelope, add);
}

namespace {

std::vector<short> noise(size_t samples, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(-30000, 30000);
    std::vector<short> s(samples);
    for (short& v : s)
        v = (short)d(rng);
    return s;
}

}  // namespace

class PlayEngine : public PlayRenderDocument {
protected:
    // One track with one 16-bit stereo event of noise at 0.5 s for 1 s.
    void oneEvent(WORD channels = 2)
    {
        src = noise((size_t)44100 * 2 * channels, 11);
        stream = addWav("one" + std::to_string(wavs.size()) + ".wav", waveFormat(WAVE_FORMAT_PCM, channels, 44100, 16), pcm16Bytes(src));
        ASSERT_NE(stream, nullptr);
        track = addTrack();
        addEvent(track, media.back(), YQ_NT_SECOND / 2, YQ_NT_SECOND);
        rebuild();
    }
    // The expected frame f (timeline) of oneEvent at gain g.
    void expectEvent(const std::vector<float>& out, LONGLONG start, float g, WORD channels = 2)
    {
        const LONGLONG frames = (LONGLONG)out.size() / 2;
        LONG bad = 0;
        for (LONGLONG i = 0; i < frames; ++i) {
            const LONGLONG f = start + i - 22050;
            float l = 0.0f, r = 0.0f;
            if (f >= 0 && f < 44100) {
                l = src[(size_t)f * channels] / 32768.0f * g;
                r = src[(size_t)f * channels + channels - 1] / 32768.0f * g;
            }
            if (fabsf(out[2 * i] - l) > 1e-6f || fabsf(out[2 * i + 1] - r) > 1e-6f) {
                if (bad++ < 5)
                    ADD_FAILURE() << "frame " << start + i << ": " << out[2 * i] << "," << out[2 * i + 1]
                                  << " wanted " << l << "," << r;
            }
        }
        EXPECT_EQ(bad, 0);
    }
    std::vector<short> src;
    YQMEDIASTREAM* stream = nullptr;
    YQTRACK* track = nullptr;
};

TEST_F(PlayEngine, ABusNoTrackFeedsReturnsSilenceAndWritesNothing)
{
    addTrack();  // an audio track without events feeds nothing
    ASSERT_EQ(call(3, nullptr, -1, (DWORD)-1, 1.0, 0), 0);
    std::vector<float> buf(2048 * 2, 7.0f);
    for (LONG bus : {0, 3})
        EXPECT_EQ(call(16, buf.data(), bus, 0x02000000, 1.0, 0, 2048), -2) << bus;
    for (float v : buf)
        ASSERT_EQ(v, 7.0f);
    EXPECT_EQ(call(17, buf.data(), 0, 0x02000000, 1.0, 0, 2048), -2) << "no record-input buffers to give";
    stop();
}

// The event's samples, where it lies and nowhere else, for mono and stereo
// files, several request sizes and the track's volume.
TEST_F(PlayEngine, EventsPlayTheirSamplesExactlyWhereTheyLie)
{
    struct Case {
        WORD channels;
        LONG step;
        float volume;
        LONGLONG start;
    } cases[] = {{2, 2048, 1.0f, 0}, {1, 2048, 1.0f, 0}, {2, 441, 0.5f, 1000}, {2, 4096, 1.0f, 30000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, step " << c.step);
        TearDown();
        SetUp();
        oneEvent(c.channels);
        track->Audio.flLevel = c.volume;
        std::vector<LONG> results;
        const std::vector<float> out = render(c.start, 44100 * 2, 0, false, 1.0, c.step, &results);
        stop();
        expectEvent(out, c.start, c.volume, c.channels);
        EXPECT_FALSE(PlayEngine_IsRenderFailed());
        for (LONG r : results)
            ASSERT_TRUE(r == -2 || r > 0) << r;
    }
}

// Sends by the Part's gain rules: a muted track still feeds its pre-fader
// send's bus at the send level, not its own bus nor a post-fader send.
TEST_F(PlayEngine, AMutedTrackFeedsItsPreFaderSendsOnly)
{
    oneEvent();
    track->Audio.aBusSends[2] = {0x1, 0.25f};                 // pre-fader
    track->Audio.aBusSends[3] = {YQSEND_POSTFADER, 0.5f};    // post-fader
    track->Audio.aFxSends[1] = {0x0, 0.75f};                 // pre-fader effect send
    struct Case {
        bool muted;
        LONG index;
        bool effect;
        float gain;  // 0: silent
    } cases[] = {{false, 0, false, 1.0f}, {false, 2, false, 0.25f}, {false, 3, false, 0.5f},
                 {false, 1, true, 0.75f}, {true, 0, false, 0.0f},   {true, 2, false, 0.25f},
                 {true, 3, false, 0.0f},  {true, 1, true, 0.75f},  {false, 5, false, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.muted ? "muted, " : "") << (c.effect ? "effect " : "bus ") << c.index);
        track->fdwState = c.muted ? (track->fdwState | YQTS_SILENCED) : (track->fdwState & ~YQTS_SILENCED);
        std::vector<LONG> results;
        const std::vector<float> out = render(20000, 8192, c.index, c.effect, 1.0, 2048, &results);
        stop();
        if (c.gain == 0.0f) {
            for (LONG r : results)
                EXPECT_EQ(r, -2);
        } else {
            expectEvent(out, 20000, c.gain);
        }
    }
}

TEST_F(PlayEngine, AFailedTakeFileFailsPlaybackUntilTheNextPrepare)
{
    oneEvent();
    std::vector<float> buf(2048 * 2);
    ASSERT_EQ(call(3, nullptr, -1, (DWORD)-1, 1.0, 22050), 0);
    EXPECT_EQ(call(16, buf.data(), 0, 0x02000000, 1.0, 22050, 2048), 2048);
    PlayEngine_SetRecordFailed();
    EXPECT_TRUE(PlayEngine_IsRecordFailed());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(call(16, buf.data(), 0, 0x02000000, 1.0, 24098 + 2048 * i, 2048), -3);
    stop();
    ASSERT_EQ(call(3, nullptr, -1, (DWORD)-1, 1.0, 22050), 0);
    EXPECT_FALSE(PlayEngine_IsRecordFailed());
    EXPECT_EQ(call(16, buf.data(), 0, 0x02000000, 1.0, 22050, 2048), 2048);
    stop();
}

// Backwards the mixer asks for falling positions; the blocks are dropped
// once at the change of direction and the sound is the same.
TEST_F(PlayEngine, ReversePlayGivesTheSameSamplesFromTheEnd)
{
    oneEvent();
    std::vector<float> fwd = render(11025, 44100, 0, false, 1.0, 2048, nullptr);
    expectEvent(fwd, 11025, 1.0f);
    // Without a new prepare: the direction changes within the run.
    std::vector<LONG> results;
    const std::vector<float> back = render(11025, 44100, 0, false, -1.0, 2048, &results, false);
    stop();
    expectEvent(back, 11025, 1.0f);
    for (LONG r : results)
        EXPECT_TRUE(r == 2048 || r == 44100 % 2048) << r;
}

// A relocation mid-play (code 5) plays on from the new position.
TEST_F(PlayEngine, SeekingMidPlayPlaysFromTheNewPosition)
{
    oneEvent();
    const std::vector<float> first = render(0, 30000);
    expectEvent(first, 0, 1.0f);
    ASSERT_EQ(call(5, nullptr, -1, (DWORD)-1, 1.0, 40000), 0);
    const std::vector<float> second = render(40000, 30000, 0, false, 1.0, 2048, nullptr, false);
    expectEvent(second, 40000, 1.0f);
    // And back again, without a relocation notice: the mixer's jump flag.
    std::vector<float> buf(2048 * 2);
    EXPECT_EQ(call(16, buf.data(), 0, 0x02000000 | 0x20000000, 1.0, 25000, 2048), 2048);
    expectEvent(buf, 25000, 1.0f);
    stop();
}

// The mixer's loop: the region comes with the prepare, positions go on
// past its end, and the timeline wraps to its start.
TEST_F(PlayEngine, ALoopPlaysTheRegionAgain)
{
    oneEvent();
    mixer.region.lLoop = 1;
    mixer.region.llStartSamples = 30000;
    mixer.region.llLengthSamples = 5000;  // shorter than the read-ahead
    // The mixer's positions go on past the loop's end, or (as the device
    // ports ask) jump back to its start with the discontinuity flag.
    for (bool wraps : {false, true}) {
        SCOPED_TRACE(wraps ? "positions wrap" : "positions go on");
        std::vector<float> out(20000 * 2);
        ASSERT_EQ(call(3, nullptr, -1, (DWORD)-1, 1.0, 30000), 0);
        for (LONG done = 0; done < 20000; done += 1000) {
            const LONGLONG at = wraps ? 30000 + done % 5000 : 30000 + done;
            const DWORD flags = 0x02000000 | ((wraps && done && done % 5000 == 0) ? 0x10000000 : 0);
            ASSERT_EQ(call(16, out.data() + done * 2, 0, flags, 1.0, at, 1000), 1000) << done;
        }
        stop();
        for (int pass = 0; pass < 4; ++pass) {
            SCOPED_TRACE(testing::Message() << "pass " << pass);
            expectEvent(std::vector<float>(out.begin() + pass * 10000, out.begin() + pass * 10000 + 10000), 30000,
                        1.0f);
        }
    }
}

// A file that went missing after it was added plays as silence with an
// error detail; playback does not fail.
TEST_F(PlayEngine, AMissingFilePlaysAsSilenceWithAnErrorDetail)
{
    oneEvent();
    Media_ReleaseReaders(media.back());
    const std::string path = wavs.back()->path();
    ASSERT_TRUE(DeleteFileA(path.c_str()));
    YqErrorHandler_DetailsInit();
    std::vector<LONG> results;
    const std::vector<float> out = render(0, 44100 * 2, 0, false, 1.0, 2048, &results);
    stop();
    for (float v : out)
        ASSERT_EQ(v, 0.0f);
    for (LONG r : results)
        EXPECT_NE(r, -3);
    EXPECT_FALSE(PlayEngine_IsRenderFailed());
    EXPECT_TRUE(FAILED(YqErrorHandler_GetLastError())) << "an error detail names the file";
}

// A stop returns at once while the render thread has work queued, and a
// request that cannot be served ends within the wait limit.
TEST_F(PlayEngine, StopsReturnWithinTheBoundedWaitWhileTheRenderThreadIsBusy)
{
    for (int i = 0; i < 8; ++i) {
        oneEvent();
    }
    ASSERT_EQ(call(3, nullptr, -1, (DWORD)-1, 1.0, 0), 0);
    std::vector<float> buf(2048 * 2);
    call(16, buf.data(), 0, 0x02000000, 1.0, 0, 2048);
    const DWORD t0 = GetTickCount();
    TrackRender_Stop();
    EXPECT_LT(GetTickCount() - t0, 5000u);
    EXPECT_FALSE(TrackRender_IsActive());
    // Requests after the stop: nothing is scheduled any more, so the
    // request gives up after its waits (about 8 s), never hangs.
    const DWORD t1 = GetTickCount();
    const LONG r = call(16, buf.data(), 0, 0x02000000, 1.0, 100000, 2048);
    EXPECT_TRUE(r == -3 || r == 2048) << r;
    EXPECT_LT(GetTickCount() - t1, 15000u);
}

// A fault inside a mixing routine on the thread that renders: the thread
// goes on, the project lock is free again, the faulted block plays as
// silence, every other frame is the event's, one error detail tells of it,
// and the next playback is whole.
TEST_F(PlayEngine, AFaultInsideAMixingRoutineSilencesOneBlockAndTheRenderGoesOn)
{
    oneEvent();
    YqErrorHandler_DetailsInit();
    const LONG faults0 = PlayEngine_GetKernelFaults();
    g_faulted = 0;
    g_faultFrom = 40000;  // well inside the event, frames 22050 to 66150
    struct Run {
        std::vector<float> out;
        std::vector<LONG> results;
    } run;
    std::function<void()> body = [&] { run.out = render(0, 44100 * 2, 0, false, 1.0, 2048, &run.results); };
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](void* p) -> DWORD {
            (*static_cast<std::function<void()>*>(p))();
            return 7;
        },
        &body, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, 60000), WAIT_OBJECT_0) << "the rendering thread did not come back";
    DWORD exitCode = 0;
    GetExitCodeThread(thread, &exitCode);
    CloseHandle(thread);
    g_faultFrom = -1;
    stop();
    EXPECT_EQ(exitCode, 7u) << "the rendering thread ran to its end";
    EXPECT_EQ(PlayEngine_GetKernelFaults(), faults0 + 1);
    EXPECT_EQ(g_faulted, 1);
    for (LONG r : run.results)
        EXPECT_TRUE(r == -2 || r > 0) << r;
    EXPECT_EQ(YqErrorHandler_GetLastError(), HRESULT_FROM_NT(EXCEPTION_ACCESS_VIOLATION));

    // The lock is free: an exclusive lock from another thread is granted.
    HANDLE locker = CreateThread(
        nullptr, 0,
        [](void* d) -> DWORD {
            YQPROJECT* project = static_cast<YQPROJECT*>(d);
            if (FAILED(Project_Lock(project, TRUE)))
                return 1;
            Project_Unlock(project, TRUE);
            return 0;
        },
        doc, 0, nullptr);
    ASSERT_NE(locker, nullptr);
    EXPECT_EQ(WaitForSingleObject(locker, 30000), WAIT_OBJECT_0) << "the project lock stayed taken";
    CloseHandle(locker);

    // Exactly one run of frames inside the event is silent, at most a block.
    LONGLONG silentFrom = -1, silentTo = -1;
    std::vector<float> expected(run.out.size(), 0.0f);
    for (LONGLONG f = 0; f < 44100; ++f) {
        const LONGLONG at = 22050 + f;
        const float l = src[(size_t)f * 2] / 32768.0f, r = src[(size_t)f * 2 + 1] / 32768.0f;
        const bool silent = run.out[(size_t)at * 2] == 0.0f && run.out[(size_t)at * 2 + 1] == 0.0f;
        if (silent && (l != 0.0f || r != 0.0f)) {
            if (silentFrom < 0)
                silentFrom = at;
            silentTo = at + 1;
        }
        expected[(size_t)at * 2] = l;
        expected[(size_t)at * 2 + 1] = r;
    }
    ASSERT_GE(silentFrom, 22050) << "a block was left silent";
    EXPECT_GT(silentTo - silentFrom, 0);
    EXPECT_LE(silentTo - silentFrom, 2048);
    for (LONGLONG at = silentFrom; at < silentTo; ++at) {
        expected[(size_t)at * 2] = 0.0f;
        expected[(size_t)at * 2 + 1] = 0.0f;
    }
    LONG bad = 0;
    for (size_t i = 0; i < expected.size(); ++i)
        if (fabsf(expected[i] - run.out[i]) > 1e-6f && bad++ < 5)
            ADD_FAILURE() << "sample " << i << ": " << run.out[i] << " wanted " << expected[i];
    EXPECT_EQ(bad, 0);

    // The next playback plays the whole event.
    const std::vector<float> again = render(0, 44100 * 2);
    stop();
    expectEvent(again, 0, 1.0f);
    EXPECT_EQ(PlayEngine_GetKernelFaults(), faults0 + 1);
}

// Play, seek and stop a hundred times: the handles and threads of the
// process stay as they were.  The same cycles with one event handle left
// open in each show that the count sees such a leak.
TEST_F(PlayEngine, PlayStopSeekCyclesLeaveHandlesAndThreadsUnchanged)
{
    oneEvent();
    std::vector<float> buf(2048 * 2);
    std::vector<HANDLE> planted;
    auto cycle = [&](int i, bool plantLeak) {
        const LONGLONG at = (i * 7919) % 40000;
        ASSERT_EQ(call(3, nullptr, -1, (DWORD)-1, 1.0, at), 0);
        ASSERT_GT(call(16, buf.data(), 0, 0x02000000, 1.0, at, 2048), 0);
        ASSERT_EQ(call(5, nullptr, -1, (DWORD)-1, 1.0, at + 5000), 0);
        ASSERT_GT(call(16, buf.data(), 0, 0x02000000, 1.0, at + 5000, 2048), 0);
        ASSERT_EQ(call(0), 0);
        if (plantLeak)
            planted.push_back(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    };
    // The growth of the open handles over a hundred cycles.
    auto growth = [&](bool plantLeak) {
        const int before = openHandleCount();
        for (int i = 0; i < 100 && !HasFatalFailure(); ++i)
            cycle(i, plantLeak);
        Sleep(200);
        return openHandleCount() - before;
    };
    for (int i = 0; i < 5; ++i)
        cycle(i, false);
    Sleep(200);
    ASSERT_GT(openHandleCount(), 0) << "the process has handles of its own";
    const int threads0 = threadCount();
    const int grown = growth(false);
    EXPECT_LE(grown, 4) << "handles left open by 100 cycles";
    EXPECT_LE(threadCount(), threads0 + 1);
    const int grownWithLeak = growth(true);
    for (HANDLE h : planted)
        CloseHandle(h);
    EXPECT_GE(grownWithLeak, 100) << "the count sees one planted handle per cycle";
}

// The record callback hands each code to the take files of the armed
// tracks: the port in use, the format, the buffers with their bytes and
// position, and the flush at a stop.
TEST_F(PlayEngine, TheRecordCallbackHandsBuffersToTheTakeFiles)
{
    playdoubles::reset();
    // An armed audio track takes its input from port 2.
    YQTRACK* armed = nullptr;
    ASSERT_EQ(S_OK, Project_AddTrack(&armed, doc, YQMT_AUDIO, -1, "Vox"));
    armed->Audio.ixIn = 2;
    ASSERT_EQ(S_OK, RecordTrack_Arm(armed, TRUE));
    WAVEFORMATEX in = waveFormat(WAVE_FORMAT_PCM, 2, 48000, 24);
    std::vector<BYTE> buffer(100 * in.nBlockAlign);
    auto record = [&](DWORD code, LONG port, LONG frames, LONGLONG position) {
        return PlayEngine_RecordCallback(static_cast<IYQMixer*>(&mixer), code, reinterpret_cast<DWORD_PTR>(&user),
                                         &in, buffer.data(), port, 0, position, frames);
    };
    struct Case {
        DWORD code;
        LONG port;
        LONG result;
        const char* note;  // null: nothing reaches the take files
    } cases[] = {{16, 2, 1, nullptr},
                 {16, 1, 0, nullptr},
                 {17, 1, 0, "RecordTrack_SetFormat 1 48000"},
                 {19, 1, 0, "RecordTrack_Append 1 600 12345"},
                 {1, 3, 0, "RecordTrack_Flush 3"},
                 {0, -1, 0, nullptr},
                 {2, -1, 0, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code);
        EXPECT_EQ(record(c.code, c.port, 100, 12345), c.result);
        const std::vector<std::string> calls = playdoubles::takeCalls();
        if (c.note)
            EXPECT_EQ(calls, std::vector<std::string>{c.note});
        else
            EXPECT_TRUE(calls.empty());
    }
}

// The preview port plays the preview stream from the position: the file's
// frames at its own rate, and a sine resampled to the mix rate.
TEST_F(PlayEngine, ThePreviewPortPlaysThePreviewStream)
{
    oneEvent();
    user.pPreviewStream = stream;
    ASSERT_EQ(call(12, nullptr, -1, (DWORD)-1, 1.0, 1000), 0);
    std::vector<float> out(3000 * 2);
    for (LONG done = 0; done < 3000; done += 1000)
        ASSERT_EQ(call(19, out.data() + done * 2, 0, 0, 1.0, 1000 + done, 1000), 1000);
    for (LONG f = 0; f < 3000; ++f)
        for (int ch = 0; ch < 2; ++ch)
            ASSERT_EQ(out[(size_t)f * 2 + ch], src[(size_t)(1000 + f) * 2 + ch] / 32768.0f) << f;
    EXPECT_EQ(call(9), 0);
    EXPECT_EQ(call(19, out.data(), 0, 0, 1.0, 0, 1000), -2) << "closed: silence";

    std::vector<short> sine((size_t)48000 * 2);
    for (size_t i = 0; i < 48000; ++i)
        sine[2 * i] = sine[2 * i + 1] = (short)lrint(16000 * sin(2 * 3.14159265358979 * 1000 * i / 48000.0));
    user.pPreviewStream = addWav("preview48.wav", waveFormat(WAVE_FORMAT_PCM, 2, 48000, 16), pcm16Bytes(sine));
    ASSERT_EQ(call(12, nullptr, -1, (DWORD)-1, 1.0, 0), 0);
    std::vector<float> res(22050 * 2);
    LONG got = 0;
    while (got < 22050) {
        const LONG r = call(19, res.data() + got * 2, 0, 0, 1.0, got, 22050 - got < 2048 ? 22050 - got : 2048);
        ASSERT_GT(r, 0);
        got += r;
    }
    call(10);
    // Zero crossings upwards over the second half: 1 kHz at 44.1 kHz.
    int ups = 0;
    for (LONG f = 11025; f + 1 < 22050; ++f)
        ups += res[(size_t)f * 2] < 0 && res[(size_t)(f + 1) * 2] >= 0;
    EXPECT_NEAR(ups, 250, 2);
    float peak = 0;
    for (LONG f = 11025; f < 22050; ++f)
        peak = fmaxf(peak, fabsf(res[(size_t)f * 2]));
    EXPECT_NEAR(peak, 16000 / 32768.0f, 0.02f);
}

// While a render to a file runs the requests wait for their blocks without
// the time limit, yet a request that can no longer be served (the render
// thread stopped) ends at once instead of waiting forever.
TEST_F(PlayEngine, ARenderToAFileWaitsForItsBlocksAndEndsWhenTheyCannotCome)
{
    oneEvent();
    PlayEngine_SetFileRender(TRUE);
    std::vector<LONG> results;
    const std::vector<float> out = render(0, 44100 * 2, 0, false, 1.0, 2048, &results);
    expectEvent(out, 0, 1.0f);
    for (LONG r : results)
        EXPECT_TRUE(r == -2 || r > 0) << r;
    std::vector<float> buf(2048 * 2);
    TrackRender_Stop();
    const DWORD t0 = GetTickCount();
    EXPECT_EQ(call(16, buf.data(), 0, 0x02000000, 1.0, 200000, 2048), -3);
    EXPECT_LT(GetTickCount() - t0, 3000u);
    PlayEngine_SetFileRender(FALSE);
}

// A render to a file makes its blocks further ahead and in batches, with
// the disk reader's worker reading meanwhile: it gives the samples of a
// render at play speed exactly, over many disk blocks of two 24-bit
// tracks with fades, a pan and a gain, in the offline stream's requests.
TEST_F(PlayEngine, ARenderToAFileGivesThePlayRendersSamples)
{
    const LONG seconds = 12;
    for (int i = 0; i < 2; ++i) {
        const std::vector<short> samples = noise((size_t)44100 * seconds * 3, 21 + i);
        std::vector<unsigned char> bytes;
        bytes.reserve(samples.size() * 2);
        for (size_t k = 0; k + 1 < samples.size(); k += 2) {
            // Two noise words make the three bytes of one 24-bit sample.
            bytes.push_back((unsigned char)samples[k]);
            bytes.push_back((unsigned char)(samples[k] >> 8));
            bytes.push_back((unsigned char)samples[k + 1]);
        }
        ASSERT_NE(addWav("long" + std::to_string(i) + ".wav", waveFormat(WAVE_FORMAT_PCM, 2, 44100, 24), bytes),
                  nullptr);
        YQTRACK* t = addTrack();
        YQTRACKEVENT* e = addEvent(t, media.back(), i * YQ_NT_SECOND / 3, (seconds - 1) * YQ_NT_SECOND);
        ASSERT_NE(e, nullptr);
        YQFADE fade = e->Fade;
        fade.ntIn = YQ_NT_SECOND;
        fade.ntOut = 2 * YQ_NT_SECOND;
        ASSERT_EQ(Event_SetFades(e, &fade), S_OK);
        const float pan = i ? -0.25f : 0.0f;
        memcpy(&t->Audio.adwMix[0], &pan, sizeof(pan));
        t->Audio.flLevel = i ? 0.7f : 1.0f;
    }
    rebuild();
    const LONG total = 44100 * seconds;
    const std::vector<float> played = render(0, total, 0, false, 1.0, 8192);
    stop();
    EXPECT_FALSE(PlayEngine_IsRenderFailed());
    PlayEngine_SetFileRender(TRUE);
    std::vector<LONG> results;
    const std::vector<float> rendered = render(0, total, 0, false, 1.0, 8192, &results);
    stop();
    PlayEngine_SetFileRender(FALSE);
    EXPECT_FALSE(PlayEngine_IsRenderFailed());
    for (LONG r : results)
        ASSERT_GT(r, 0);
    ASSERT_EQ(played.size(), rendered.size());
    size_t first = played.size();
    for (size_t k = 0; k < played.size() && first == played.size(); ++k)
        if (memcmp(&played[k], &rendered[k], sizeof(float)) != 0)
            first = k;
    EXPECT_EQ(first, played.size()) << "first different sample at frame " << first / 2;
    float loudest = 0.0f;
    for (float v : rendered)
        loudest = fmaxf(loudest, fabsf(v));
    EXPECT_GT(loudest, 0.5f) << "the render holds the tracks' noise";
}

namespace project {
CRITICAL_SECTION& readerLock();  // the media pool's reader lock (app/project/mediainternal.h)
}

// Another thread holds the media pool's reader lock for ms, as a file open
// that stalls does; it is held when this returns.
std::thread stalledOpen(DWORD ms)
{
    HANDLE taken = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread opener([taken, ms] {
        EnterCriticalSection(&project::readerLock());
        SetEvent(taken);
        Sleep(ms);
        LeaveCriticalSection(&project::readerLock());
    });
    EXPECT_EQ(WaitForSingleObject(taken, 5000), WAIT_OBJECT_0);
    CloseHandle(taken);
    return opener;
}

// Another thread opens a file and the open stalls (3 s) under the media
// pool's reader lock, which a disk reader request of the render thread
// takes to get its stream's reader while it holds a track's lock: the
// render thread does not wait for it there, so the mix callback's requests
// for blocks made before come at once; the later blocks are made once the
// open is done, and every sample is the event's.
TEST_F(PlayEngine, AFileOpenThatStallsDoesNotHoldUpTheMixCallback)
{
    // Four seconds of noise at 0.5 s: the read-ahead of blocks (0.85 s)
    // and the disk reader's requests run out within it.
    const LONGLONG eventFrames = 4 * 44100;
    src = noise((size_t)eventFrames * 2, 17);
    stream = addWav("long.wav", waveFormat(WAVE_FORMAT_PCM, 2, 44100, 16), pcm16Bytes(src));
    ASSERT_NE(stream, nullptr);
    track = addTrack();
    addEvent(track, media.back(), YQ_NT_SECOND / 2, 4 * YQ_NT_SECOND);
    rebuild();
    const LONG step = 1024;
    const LONGLONG start = 22050 - 4096;
    const LONG total = (LONG)eventFrames;
    std::vector<float> out((size_t)total * 2, 0.0f);
    LONG done = 0;
    auto next = [&](LONG n) {
        const LONG r = call(16, out.data() + (size_t)done * 2, 0, 0x02000000, 1.0, start + done, n);
        if (r == -2)
            memset(out.data() + (size_t)done * 2, 0, (size_t)n * 8);
        EXPECT_TRUE(r == -2 || r > 0) << "at " << start + done << ": " << r;
        done += n;
    };
    ASSERT_EQ(call(3, nullptr, -1, (DWORD)-1, 1.0, start), 0);
    next(step);
    next(step);
    Sleep(400);  // the blocks of the read-ahead are made

    std::thread opener = stalledOpen(3000);
    const DWORD stalledAt = GetTickCount();
    DWORD longest = 0;
    // Half a second of requests for blocks made before, paced as a sound
    // card asks for them, while the open stalls; the render thread meanwhile
    // schedules the blocks after them, whose data the disk reader has not.
    for (int i = 0; i < 20; ++i) {
        const DWORD t0 = GetTickCount();
        next(step);
        longest = std::max(longest, GetTickCount() - t0);
        Sleep(20);
    }
    EXPECT_LT(GetTickCount() - stalledAt, 2500u) << "the requests came while the open stalled";
    EXPECT_LT(longest, 300u) << "a request of the mix callback waited for the stalled open";
    opener.join();
    while (done < total)
        next(total - done < step ? total - done : step);
    stop();
    LONG bad = 0;
    for (LONG i = 0; i < total; ++i) {
        const LONGLONG f = start + i - 22050;
        const float l = f >= 0 ? src[(size_t)f * 2] / 32768.0f : 0.0f;
        const float r = f >= 0 ? src[(size_t)f * 2 + 1] / 32768.0f : 0.0f;
        if ((fabsf(out[2 * (size_t)i] - l) > 1e-6f || fabsf(out[2 * (size_t)i + 1] - r) > 1e-6f) && bad++ < 5)
            ADD_FAILURE() << "frame " << start + i << ": " << out[2 * (size_t)i] << " wanted " << l;
    }
    EXPECT_EQ(bad, 0);
    EXPECT_FALSE(PlayEngine_IsRenderFailed());
}

// A render to a file of a track that is resampled (a 48 kHz file) while
// another thread's file open holds the media pool's reader lock for a
// second: the blocks whose data lies past the disk blocks read before wait
// for the reads that continue them, and the output is the render's without
// the stall (no source frame heard as silence).
TEST_F(PlayEngine, AResampledTrackRendersEveryFrameWhileAFileOpenStalls)
{
    const LONG seconds = 12;
    const std::vector<short> samples = noise((size_t)48000 * (seconds + 1) * 2, 23);
    ASSERT_NE(addWav("r48.wav", waveFormat(WAVE_FORMAT_PCM, 2, 48000, 16), pcm16Bytes(samples)), nullptr);
    track = addTrack();
    addEvent(track, media.back(), 0, seconds * YQ_NT_SECOND);
    rebuild();
    const LONG total = 44100 * (seconds - 1);
    const LONG step = 8192;
    PlayEngine_SetFileRender(TRUE);
    // The render with the stall first, while the disk reader holds none of
    // the file.
    std::vector<float> stalled((size_t)total * 2, 0.0f);
    LONG done = 0;
    auto next = [&] {
        const LONG n = total - done < step ? total - done : step;
        const LONG r = call(16, stalled.data() + (size_t)done * 2, 0, 0x02000000, 1.0, done, n);
        EXPECT_GT(r, 0) << "at " << done;
        done += n;
    };
    ASSERT_EQ(call(3, nullptr, -1, (DWORD)-1, 1.0, 0), 0);
    next();
    Sleep(300);  // the blocks of the read-ahead are made
    std::thread opener = stalledOpen(1000);
    while (done < total)
        next();
    opener.join();
    stop();
    EXPECT_FALSE(PlayEngine_IsRenderFailed());
    const std::vector<float> rendered = render(0, total, 0, false, 1.0, step);
    stop();
    PlayEngine_SetFileRender(FALSE);
    EXPECT_FALSE(PlayEngine_IsRenderFailed());
    // The blocks of the two renders end in other places; every frame is
    // still the same, bit for bit.
    LONG differ = 0, first = -1;
    for (LONG i = 0; i < total; ++i)
        if (memcmp(&stalled[2 * (size_t)i], &rendered[2 * (size_t)i], 2 * sizeof(float)) != 0 && differ++ == 0)
            first = i;
    EXPECT_EQ(differ, 0) << "frames differ from the render without the stall, the first at " << first << ": "
                         << (first >= 0 ? stalled[2 * (size_t)first] : 0.0f) << " wanted "
                         << (first >= 0 ? rendered[2 * (size_t)first] : 0.0f);
    float loudest = 0.0f;
    for (float v : rendered)
        loudest = fmaxf(loudest, fabsf(v));
    EXPECT_GT(loudest, 0.5f) << "the render holds the file's noise";
}
