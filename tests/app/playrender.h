// playrender.h - a harness in the mixer's place: a document with audio
// tracks on WAV files written here, the play engine's threads, and the mix
// callback driven as the mixer drives it (prepare, then bus or effect
// requests in steps, then stop) into float stereo frames.
#pragma once
#include <math.h>
#include <stdlib.h>
#include <string>
#include <vector>
#include "loggedengine.h"
#include "mediafixture.h"
#include "playdoubles.h"
#include "talun/engine.h"
#include "talun/playengine.h"
#include "talun/segments.h"
#include "talunk/guids.h"

// A mixer that answers the play region and its status word; the rest logs.
class RegionMixer : public Logged<LoggedMixerBase> {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        if (riid == IID_IYQMixer || riid == IID_IUnknown) {
            *out = static_cast<IYQMixer*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE GetLoop(tPLAYREGION* r) override
    {
        *r = region;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetStatus(DWORD* s) override
    {
        *s = status;
        return S_OK;
    }
    tPLAYREGION region{};
    DWORD status = 0;
};

inline WAVEFORMATEX floatStereo(DWORD rate)
{
    WAVEFORMATEX f = waveFormat(WAVE_FORMAT_IEEE_FLOAT, 2, rate, 32);
    return f;
}

// 16-bit samples as WAV data bytes.
inline std::vector<unsigned char> pcm16Bytes(const std::vector<short>& samples)
{
    std::vector<unsigned char> b(samples.size() * 2);
    memcpy(b.data(), samples.data(), b.size());
    return b;
}

// The folder the script of a Windows half names in TALUN_OUT, with its
// trailing backslash; empty without one.
inline std::string outFolder()
{
    const char* out = getenv("TALUN_OUT");
    std::string folder = out ? out : "";
    if (!folder.empty() && folder.back() != '\\')
        folder += '\\';
    return folder;
}

// Float stereo frames at 44.1 kHz as a WAV file (format 3, 32-bit).
inline void writeFloatWav(const std::string& path, const std::vector<float>& frames)
{
    WavBuilder b;
    const WAVEFORMATEX f = floatStereo(44100);
    std::vector<unsigned char> data(frames.size() * sizeof(float));
    memcpy(data.data(), frames.data(), data.size());
    b.fmt(f, 18).chunk("data", data);
    const std::vector<unsigned char> bytes = b.bytes();
    ASSERT_TRUE(writeWholeFile(path, bytes.data(), bytes.size())) << path;
}

class PlayRenderDocument : public MediaDocument {
protected:
    void SetUp() override
    {
        MediaDocument::SetUp();
        appdoubles::setPref<LONG>(YQPREF_QUICKFADES, 0);
        appdoubles::setPref<LONG>(YQPREF_AUTOCROSSFADE, 1);
        ASSERT_EQ(PlayEngine_StartThreads(), S_OK);
        format = floatStereo(44100);
        user.pProject = doc;
        user.pPreviewStream = nullptr;
    }
    void TearDown() override
    {
        PlayEngine_StopThreads();
        wavs.clear();
        MediaDocument::TearDown();
    }

    // A WAV file of the format and data, added to the pool: its stream.
    YQMEDIASTREAM* addWav(const std::string& name, const WAVEFORMATEX& wf, const std::vector<unsigned char>& data)
    {
        wavs.emplace_back(new WavFile(scratchPath(name), wf, data));
        YQMEDIA* m = nullptr;
        EXPECT_EQ(MediaPool_AddFile(doc, wavs.back()->path().c_str(), nullptr, &m), S_OK);
        media.push_back(m);
        return m ? Media_FindStream(m, YQMT_AUDIO) : nullptr;
    }
    YQTRACK* addTrack()
    {
        YQTRACK* t = nullptr;
        EXPECT_EQ(Project_AddTrack(&t, doc, YQMT_AUDIO, -1, nullptr), S_OK);
        return t;
    }
    // An event at start (100 ns) playing the media from offset for length.
    YQTRACKEVENT* addEvent(YQTRACK* t, YQMEDIA* m, NANOTIME start, NANOTIME length, NANOTIME offset = 0)
    {
        YQTRACKEVENT* e = nullptr;
        EXPECT_EQ(Event_CreateWithLength(&e, doc, t, start, length), S_OK);
        YQREGION templ{};
        templ.ntStrmStart = offset;
        templ.ntStrmLength = length;
        EXPECT_EQ(Event_CreateAndAddTake(doc, e, m, &templ, 0, TRUE, TRUE), S_OK);
        return e;
    }
    void rebuild()
    {
        for (LONG i = 0; i < doc->hTracks->count; ++i)
            Track_RebuildSegments(reinterpret_cast<YQTRACK**>(doc->hTracks->storage)[i]);
    }

    LONG call(DWORD code, void* buffer = nullptr, LONG index = -1, DWORD flags = (DWORD)-1, double rate = 1.0,
              LONGLONG position = 0, LONG frames = 0)
    {
        return PlayEngine_MixCallback(static_cast<IYQMixer*>(&mixer), code, reinterpret_cast<DWORD_PTR>(&user),
                                      &format, buffer, index, flags, rate, position, frames, nullptr, -1);
    }

    // Frames [start, start + total) of a bus (or an assignable effect)
    // rendered in requests of step frames; silence (-2) gives zeros.  With a
    // negative rate the requests walk backwards from start + total, as the
    // mixer asks for them, and the result is in timeline order.
    std::vector<float> render(LONGLONG start, LONG total, LONG index = 0, bool effect = false, double rate = 1.0,
                              LONG step = 2048, std::vector<LONG>* results = nullptr, bool prepare = true)
    {
        std::vector<float> out((size_t)total * 2, 0.0f);
        if (prepare) {
            EXPECT_EQ(call(3, nullptr, -1, (DWORD)-1, 1.0, rate < 0 ? start + total : start), 0);
        }
        for (LONG done = 0; done < total;) {
            const LONG n = total - done < step ? total - done : step;
            const LONGLONG at = rate < 0 ? start + total - done - n : start + done;
            float* dest = out.data() + (size_t)(at - start) * 2;
            const LONG r = call(effect ? 18 : 16, dest, index, 0x02000000, rate, at, n);
            if (results)
                results->push_back(r);
            if (r == -2)
                memset(dest, 0, (size_t)n * 8);
            done += n;
        }
        return out;
    }
    void stop() { EXPECT_EQ(call(0), 0); }

    RegionMixer mixer;
    WAVEFORMATEX format{};
    tMIXUSERVALUE user{};
    std::vector<std::unique_ptr<WavFile>> wavs;
    std::vector<YQMEDIA*> media;
};
