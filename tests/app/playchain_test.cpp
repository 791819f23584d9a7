// playchain_test.cpp - a track's effect chain in the render: the test
// float plug-in's gain over the event's frames, a bypassed entry left out,
// and the entries set up for the mix format while playback runs.
#include "playrender.h"
#include "testplugins.h"

#include "trackchainreach.h"
// Renders one event through a track's effect chain and compares each output sample with the source
// times the expected gain. The plug-in catalogue is reset before each test, after the check that
// the test filters are registered.
class PlayEngineChain : public PlayRenderDocument {
protected:
    void SetUp() override
    {
        PlayRenderDocument::SetUp();
        CoInitialize(nullptr);
        ASSERT_TRUE(filtersListed()) << "test filters not registered";
        PluginCatalogue_Reset();
    }
};

TEST_F(PlayEngineChain, TheTracksEffectChainProcessesItsSound)
{
    // Half a second of stereo at 44100 Hz. The samples run from -30000 to 30000, so they fit a
    // short: i = 8 gives 63352 % 60001 - 30000 = -26649.
    std::vector<short> src((size_t)22050 * 2);
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = (short)((i * 7919) % 60001 - 30000);
    YQMEDIASTREAM* stream = addWav("chain.wav", waveFormat(WAVE_FORMAT_PCM, 2, 44100, 16), pcm16Bytes(src));
    ASSERT_NE(stream, nullptr);
    YQTRACK* track = addTrack();
    // Starting at a quarter second, the event covers frames 11025 to 33074, with silence on both
    // sides.
    addEvent(track, media.back(), YQ_NT_SECOND / 4, YQ_NT_SECOND / 2);
    rebuild();
    ASSERT_EQ(S_OK, TrackChain_InsertPlugin(doc, track, CLSID_TalunTestFloat));
    YQCHAINENTRY* entry = TrackChain_GetEntryRecord(track, 0);
    ASSERT_NE(entry, nullptr);
    ITalunTestGain* gain = nullptr;
    ASSERT_EQ(S_OK, entry->pProcess->QueryInterface(IID_ITalunTestGain, reinterpret_cast<void**>(&gain)));
    gain->SetGain(0.5f);
    // Gives back the reference QueryInterface added; the chain's entry goes on using the plug-in.
    gain->Release();
    struct Case {
        BOOL bypass;
        float gain;
    } cases[] = {{FALSE, 0.5f}, {TRUE, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bypass ? "bypassed" : "processing");
        ASSERT_TRUE(SUCCEEDED(TrackChain_SetBypass(track, 0, c.bypass)));
        ASSERT_EQ(call(3, nullptr, -1, (DWORD)-1, 1.0, 0), 0);
        EXPECT_TRUE(entry->fdwEntry & YQFX_PREPARED) << "set up for the mix format at the start";
        const std::vector<float> out = render(0, 44100, 0, false, 1.0, 2048, nullptr, false);
        stop();
        EXPECT_FALSE(entry->fdwEntry & YQFX_PREPARED) << "reset at the stop";
        LONG bad = 0;
        for (LONG f = 0; f < 44100; ++f) {
            // Frame 11025 gives k = 0 and frame 33075 gives 22050, the first silent one after the
            // event.
            const LONG k = f - 11025;
            for (int ch = 0; ch < 2; ++ch) {
                const float want = (k >= 0 && k < 22050) ? src[(size_t)k * 2 + ch] / 32768.0f * c.gain : 0.0f;
                // bad counts each mismatch, but only the first five are reported.
                if (fabsf(out[(size_t)f * 2 + ch] - want) > 1e-6f && bad++ < 5)
                    ADD_FAILURE() << "frame " << f << " channel " << ch << ": " << out[(size_t)f * 2 + ch]
                                  << " wanted " << want;
            }
        }
        EXPECT_EQ(bad, 0);
    }
}
