// Clearing the mixer's render callback while a render pass is inside it:
// the clear returns only once no pass is inside the old callback, so the
// program may free the callback's context right after.
#include <gtest/gtest.h>
#include <windows.h>

#include "talunk.h"
#include "talunk/mixer.h"
#include "mixersetup.h"
#include "test_waveformat.h"

namespace {

struct SlowRender {
    HANDLE inside = nullptr;       // set when a pass entered the callback
    volatile LONG holdMs = 0;      // how long the next pass stays inside
    volatile LONG passes = 0;      // passes that entered
    volatile LONG leftAt = 0;      // tick count when the slow pass returned
    volatile LONG contextAlive = 1;
    volatile LONG usedAfterFree = 0;
};

LONG CALLBACK slowRender(IUnknown*, DWORD code, DWORD_PTR user, const WAVEFORMATEX* format, void* buffer, LONG,
                         DWORD, double, LONGLONG, LONG frames, void*, LONG)
{
    SlowRender* s = reinterpret_cast<SlowRender*>(user);
    if (code != YQRC_RENDERBUS || !buffer || !format || frames <= 0)
        return 0;
    if (!s->contextAlive)
        InterlockedExchange(&s->usedAfterFree, 1);
    InterlockedIncrement(&s->passes);
    const LONG hold = InterlockedExchange(&s->holdMs, 0);
    if (hold > 0) {
        SetEvent(s->inside);
        Sleep((DWORD)hold);
        // Still the program's context: the clear must not have returned yet.
        if (!s->contextAlive)
            InterlockedExchange(&s->usedAfterFree, 1);
        InterlockedExchange(&s->leftAt, (LONG)GetTickCount());
    }
    memset(buffer, 0, (size_t)frames * format->nBlockAlign);
    return frames;
}

}  // namespace

TEST(RenderCallbackClear, WaitsForThePassInsideTheOldCallback)
{
    IYQMixer* m = nullptr;
    ASSERT_EQ(S_OK, Mixer_CreateInstance(nullptr, IID_IYQMixer, reinterpret_cast<void**>(&m)));
    ASSERT_EQ(S_OK, initMixerLayout(m, 0, 2, 1));
    SlowRender s;
    s.inside = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    WAVEFORMATEX f = testWaveFormat(WAVE_FORMAT_PCM, 2, 16, 44100);
    ASSERT_EQ(S_OK, m->SetRenderCallback(slowRender, &f, reinterpret_cast<DWORD_PTR>(&s)));
    ASSERT_EQ(S_OK, m->PrepareStreams(0));
    ASSERT_EQ(S_OK, m->OpenStreams(0));
    ASSERT_EQ(S_OK, m->PreparePlay(0));
    ASSERT_EQ(S_OK, m->StartPlay(0));

    // The next pass stays 400 ms inside the callback; clear while it does.
    InterlockedExchange(&s.holdMs, 400);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(s.inside, 10000));
    const DWORD t0 = GetTickCount();
    EXPECT_EQ(S_OK, m->ClearRenderCallback());
    const DWORD returned = GetTickCount();
    // The pass had left the callback before the clear returned.
    EXPECT_NE(0, s.leftAt);
    EXPECT_LE((DWORD)s.leftAt - t0, returned - t0);
    EXPECT_LT(returned - t0, 20000u);
    // The program frees its context: no pass enters the old callback again.
    InterlockedExchange(&s.contextAlive, 0);
    const LONG passes = s.passes;
    Sleep(300);
    EXPECT_EQ(passes, s.passes);
    EXPECT_EQ(0, s.usedAfterFree);

    m->StopPlay();
    m->CloseStreams();
    m->UnprepareStreams();
    EXPECT_EQ(0u, m->Release());
    CloseHandle(s.inside);
}

TEST(RenderCallbackClear, ClearWithoutPassesReturnsAtOnce)
{
    IYQMixer* m = nullptr;
    ASSERT_EQ(S_OK, Mixer_CreateInstance(nullptr, IID_IYQMixer, reinterpret_cast<void**>(&m)));
    ASSERT_EQ(S_OK, initMixerLayout(m, 0, 2, 1));
    SlowRender s;
    WAVEFORMATEX f = testWaveFormat(WAVE_FORMAT_PCM, 2, 16, 44100);
    ASSERT_EQ(S_OK, m->SetRenderCallback(slowRender, &f, reinterpret_cast<DWORD_PTR>(&s)));
    const DWORD t0 = GetTickCount();
    EXPECT_EQ(S_OK, m->ClearRenderCallback());
    EXPECT_LT(GetTickCount() - t0, 1000u);
    EXPECT_EQ(0, s.passes);
    EXPECT_EQ(0u, m->Release());
}
