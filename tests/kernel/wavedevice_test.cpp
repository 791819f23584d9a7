// Tests of the wave devices and audio device classes.  Suites that play
// through the test machine's one sound device (an ALSA file sink) are kept
// in one suite so that they never run at the same time.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "talunk.h"
#include "talunk/audiodevice.h"
#include "test_paths.h"

namespace {

// A fill callback source: 16-bit stereo frames, handed out as asked.
struct Feed {
    std::vector<short> frames;  // interleaved stereo
    size_t pos = 0;             // frames handed out
    LONG answerOverride = 0;    // non-zero: every audio request answers this
    BOOL acceptOpen = TRUE;
    BOOL acceptClose = TRUE;
    volatile LONG requests = 0;
    volatile LONG started = 0;
    volatile LONG stopped = 0;
};

LONG CALLBACK feedCallback(IAudioOutputDevice*, DWORD message, DWORD_PTR user, DWORD, void* write, DWORD wanted,
                           DWORD freeFrames)
{
    Feed* f = (Feed*)user;
    switch (message) {
    case 0: return f->acceptOpen;
    case 1: return f->acceptClose;
    case 4: InterlockedIncrement(&f->started); return 0;
    case 5: InterlockedIncrement(&f->stopped); return 0;
    case 2: break;
    default: return 0;
    }
    InterlockedIncrement(&f->requests);
    if (f->answerOverride)
        return f->answerOverride;
    EXPECT_LE(wanted, freeFrames);
    size_t total = f->frames.size() / 2;
    if (f->pos >= total)
        return -1;  // end of the data
    size_t n = total - f->pos < wanted ? total - f->pos : wanted;
    memcpy(write, &f->frames[f->pos * 2], n * 4);
    f->pos += n;
    return (LONG)n;
}

std::vector<short> sine(double freq, double seconds, double amplitude, int rate = 44100)
{
    size_t n = (size_t)(seconds * rate);
    std::vector<short> v(n * 2);
    for (size_t i = 0; i < n; ++i) {
        short s = (short)lrint(amplitude * 32767.0 * sin(2.0 * M_PI * freq * (double)i / rate));
        v[2 * i] = s;
        v[2 * i + 1] = s;
    }
    return v;
}

WAVEFORMATEX pcm(WORD bits = 16, WORD channels = 2, DWORD rate = 44100)
{
    WAVEFORMATEX f = {};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = bits;
    f.nBlockAlign = (WORD)(channels * bits / 8);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    return f;
}

// The audio classes and their outputs, released at the end of a test.
struct Outputs {
    IAudioClasses* classes = nullptr;
    std::vector<IAudioOutputDevice*> devices;
    std::vector<std::wstring> names;
    Outputs()
    {
        HRESULT hr = AudioClasses_CreateInstance(nullptr, IID_IAudioClasses, (void**)&classes, 0);
        EXPECT_EQ(S_OK, hr);
        if (!classes)
            return;
        IEnumAudioOutputDevices* e = nullptr;
        EXPECT_EQ(S_OK, classes->EnumOutputs(&e));
        IAudioOutputDevice* d = nullptr;
        while (e && e->Next(1, &d, nullptr) == S_OK) {
            devices.push_back(d);
            WCHAR name[32];
            d->GetName(name);
            names.push_back(name);
        }
        if (e)
            e->Release();
    }
    ~Outputs()
    {
        for (auto* d : devices)
            d->Release();
        if (classes)
            classes->Release();
    }
};

bool waitFor(volatile LONG* value, LONG atLeast, DWORD ms)
{
    DWORD start = GetTickCount();
    while (*value < atLeast) {
        if (GetTickCount() - start > ms)
            return false;
        Sleep(5);
    }
    return true;
}

// A sink that logs the notices it receives.
class LogSink : public IAudioDeviceSink {
public:
    std::string log;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE OnOpened(IUnknown*, DWORD_PTR u) override { return add("O", u); }
    HRESULT STDMETHODCALLTYPE OnClosed(IUnknown*, DWORD_PTR u) override { return add("C", u); }
    HRESULT STDMETHODCALLTYPE OnStarted(IUnknown*, INT64 t, DWORD_PTR u) override
    {
        startTime = t;
        return add("S", u);
    }
    HRESULT STDMETHODCALLTYPE OnCued(IUnknown*, INT64, DWORD_PTR u) override { return add("Q", u); }
    HRESULT STDMETHODCALLTYPE OnStopped(IUnknown*, INT64, DWORD_PTR u) override { return add("T", u); }
    HRESULT STDMETHODCALLTYPE OnSettingsChanged(IUnknown*, DWORD, INT64, DWORD_PTR u) override { return add("P", u); }
    HRESULT STDMETHODCALLTYPE OnServiced(IUnknown*, DWORD_PTR, DWORD) override
    {
        InterlockedIncrement(&serviced);
        return S_OK;
    }
    HRESULT add(const char* what, DWORD_PTR user)
    {
        log += what;
        log += std::to_string((unsigned long long)user);
        return S_OK;
    }
    LONG refs = 1;
    volatile LONG serviced = 0;
    INT64 startTime = -1;
};

// ---- the machine's own wave output -----------------------------------------

class WaveDeviceSink : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (waveOutGetNumDevs() == 0)
            GTEST_SKIP() << "no wave output on this machine (the tests need the ALSA file sink)";
        ASSERT_GE(out.devices.size(), 2u);
        dev = out.devices[1];  // the numbered device 0, after the mapper
    }
    Outputs out;
    IAudioOutputDevice* dev = nullptr;
};

TEST_F(WaveDeviceSink, MapperFirstThenNumberedDevices)
{
    LONG id = 0;
    EXPECT_EQ(S_OK, out.devices[0]->GetParam(0, &id));
    EXPECT_EQ(-1, id);
    EXPECT_EQ(S_OK, out.devices[1]->GetParam(0, &id));
    EXPECT_EQ(0, id);
    EXPECT_EQ(waveOutGetNumDevs() + 1, out.devices.size());
    WAVEOUTCAPSW caps = {};
    ASSERT_EQ(MMSYSERR_NOERROR, waveOutGetDevCapsW(0, &caps, sizeof caps));
    EXPECT_EQ(std::wstring(caps.szPname).substr(0, 31), out.names[1]);
}

TEST_F(WaveDeviceSink, LatencyOpenSizesBuffersAndPrerollTarget)
{
    WAVEFORMATEX f = pcm();
    INT64 latency = 1000000;  // 100 ms
    Feed feed;
    ASSERT_EQ(S_OK, dev->Open(&f, nullptr, nullptr, nullptr, &latency, feedCallback, (DWORD_PTR)&feed));
    DWORD v = 0;
    EXPECT_EQ(S_OK, dev->GetParam(26, &v));
    EXPECT_EQ(4u, v);
    EXPECT_EQ(S_OK, dev->GetParam(27, &v));
    EXPECT_EQ(32768u, v);  // 8192 frames per buffer over the default minimum ratio 0.25
    INT64 pre = 0;
    EXPECT_EQ(S_OK, dev->GetPrerollTime(&pre));
    EXPECT_NEAR(1000000, pre, 300);  // 4410 frames
    EXPECT_EQ(1000000, latency);
    WAVEFORMATEX g = pcm();
    EXPECT_EQ(YQ_E_DEVICEOPEN, dev->Open(&g, nullptr, nullptr, nullptr, &latency, feedCallback, (DWORD_PTR)&feed));
    EXPECT_EQ(STG_E_INUSE, dev->SetRate(0.2));
    EXPECT_EQ(S_OK, dev->Close());
    EXPECT_EQ(S_FALSE, dev->GetParam(27, &v));
    EXPECT_EQ(YQ_E_DEVICENOTOPEN, dev->Close());
    EXPECT_EQ(YQ_E_DEVICENOTOPEN, dev->Start(0));
}

TEST_F(WaveDeviceSink, OpenArgumentErrors)
{
    WAVEFORMATEX f = pcm();
    Feed feed;
    void* bufs[4] = {};
    DWORD frames = 1024, count = 1;
    INT64 latency = 1000000;
    EXPECT_EQ(E_POINTER, dev->Open(nullptr, nullptr, nullptr, nullptr, &latency, feedCallback, 0));
    EXPECT_EQ(E_POINTER, dev->Open(&f, nullptr, nullptr, nullptr, &latency, nullptr, 0));
    EXPECT_EQ(E_INVALIDARG, dev->Open(&f, bufs, &frames, &count, nullptr, feedCallback, (DWORD_PTR)&feed));
    count = 4;
    EXPECT_EQ(E_INVALIDARG, dev->Open(&f, bufs, &frames, &count, &latency, feedCallback, (DWORD_PTR)&feed));
    EXPECT_EQ(E_INVALIDARG, dev->Open(&f, bufs, nullptr, &count, nullptr, feedCallback, (DWORD_PTR)&feed));
    feed.acceptOpen = FALSE;
    EXPECT_EQ(E_UNEXPECTED, dev->Open(&f, nullptr, nullptr, nullptr, &latency, feedCallback, (DWORD_PTR)&feed));
    DWORD state = 1;
    dev->GetParam(48, &state);
    EXPECT_EQ(0u, state);
    // With caller buffers the caller's array receives the buffer pointers.
    feed.acceptOpen = TRUE;
    ASSERT_EQ(S_OK, dev->Open(&f, bufs, &frames, &count, nullptr, feedCallback, (DWORD_PTR)&feed));
    EXPECT_EQ(4u, count);
    for (void* b : bufs)
        EXPECT_NE(nullptr, b);
    EXPECT_EQ(E_INVALIDARG, dev->Write((char*)bufs[0] + 4, 10));  // not a buffer of the device
    EXPECT_EQ(S_OK, dev->Close());
}

TEST_F(WaveDeviceSink, PlaysWithMonotonicPositionAndStopsAtZero)
{
    WAVEFORMATEX f = pcm();
    INT64 latency = 2000000;  // 200 ms
    Feed feed;
    feed.frames = sine(440.0, 1.0, 0.25);
    LogSink sink;
    DWORD cookie = 99;
    ASSERT_EQ(S_OK, dev->Advise(&sink, 7, &cookie));
    EXPECT_EQ(0u, cookie);
    ASSERT_EQ(S_OK, dev->Open(&f, nullptr, nullptr, nullptr, &latency, feedCallback, (DWORD_PTR)&feed));
    INT64 pos = -1;
    EXPECT_EQ(S_OK, dev->GetPlayedFrames(&pos));
    EXPECT_EQ(0, pos);
    ASSERT_EQ(S_OK, dev->Start(0));
    // The start first pre-rolls; the device then starts itself.
    ASSERT_TRUE(waitFor(&feed.started, 1, 15000));
    INT64 last = 0;
    DWORD t0 = GetTickCount();
    while (GetTickCount() - t0 < 600) {
        INT64 p = 0;
        EXPECT_EQ(S_OK, dev->GetPlayedFrames(&p));
        EXPECT_GE(p, last);
        EXPECT_LE(p, (INT64)feed.pos);
        last = p;
        Sleep(20);
    }
    EXPECT_GT(last, 0);
    EXPECT_GT(sink.serviced, 0);
    EXPECT_EQ(S_OK, dev->Stop());
    EXPECT_EQ(1, feed.stopped);
    EXPECT_EQ(S_OK, dev->GetPlayedFrames(&pos));
    EXPECT_EQ(0, pos);
    EXPECT_EQ(S_OK, dev->GetPosition(&pos));
    EXPECT_EQ(0, pos);
    EXPECT_EQ(S_OK, dev->Close());
    EXPECT_EQ("O7S7T7C7", sink.log.substr(0, 2) + sink.log.substr(sink.log.size() - 6));
    EXPECT_EQ(S_OK, dev->Unadvise(cookie));
    EXPECT_EQ(1, sink.refs);
}

// A playback ratio below 1 stretches what the client gives before it is
// queued: more frames play than the client wrote, and the position, which
// counts in the client's time, stays near the client's duration.
TEST_F(WaveDeviceSink, RatioStretchesQueuedAudio)
{
    WAVEFORMATEX f = pcm();
    INT64 latency = 2000000;
    Feed feed;
    feed.frames = sine(440.0, 2.0, 0.2);
    const INT64 total = (INT64)feed.frames.size() / 2;
    ASSERT_EQ(S_OK, dev->Open(&f, nullptr, nullptr, nullptr, &latency, feedCallback, (DWORD_PTR)&feed));
    ASSERT_EQ(S_OK, dev->Start(0));
    ASSERT_TRUE(waitFor(&feed.started, 1, 15000));
    ASSERT_EQ(S_OK, dev->SetRate(0.9));
    INT64 handedOut = (INT64)feed.pos;
    INT64 played = 0, last = -1;
    DWORD t0 = GetTickCount();
    while (GetTickCount() - t0 < 10000) {
        Sleep(100);
        dev->GetPlayedFrames(&played);
        if (played == last && feed.pos >= (size_t)total)
            break;
        last = played;
    }
    // Frames handed out after the change are stretched by 2 - 0.9 = 1.1.
    double expected = handedOut + 1.1 * (total - handedOut);
    EXPECT_NEAR(expected, (double)played, 0.01 * total);
    INT64 pos = 0;
    dev->GetPosition(&pos);
    EXPECT_NEAR((double)total / 44100.0 * 1e7, (double)pos, 0.03e7);
    EXPECT_EQ(S_OK, dev->Stop());
    EXPECT_EQ(S_OK, dev->Close());
}

// The position bias moves the reported position by 512 bytes a step, never
// past the bytes written and never below 0.
TEST_F(WaveDeviceSink, PositionBiasIsClamped)
{
    struct Case { LONG bias; INT64 offsetFrames; };
    const Case cases[] = {{0, 0}, {-64, -8192}, {64, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.bias);
        LONG bias = k.bias;
        ASSERT_EQ(S_OK, dev->SetParam(65, &bias));
        WAVEFORMATEX f = pcm();
        INT64 latency = 2000000;
        Feed feed;
        feed.frames = sine(440.0, 1.0, 0.1);
        const INT64 total = (INT64)feed.frames.size() / 2;
        ASSERT_EQ(S_OK, dev->Open(&f, nullptr, nullptr, nullptr, &latency, feedCallback, (DWORD_PTR)&feed));
        INT64 early = -1;
        ASSERT_EQ(S_OK, dev->Start(0));
        ASSERT_TRUE(waitFor(&feed.started, 1, 15000));
        dev->GetPlayedFrames(&early);
        EXPECT_GE(early, 0);
        INT64 played = 0, last = -1;
        DWORD t0 = GetTickCount();
        while (GetTickCount() - t0 < 8000) {
            Sleep(100);
            dev->GetPlayedFrames(&played);
            if (played == last && feed.pos >= (size_t)total)
                break;
            last = played;
        }
        EXPECT_EQ(total + k.offsetFrames, played);
        EXPECT_EQ(S_OK, dev->Close());
    }
    LONG zero = 0;
    dev->SetParam(65, &zero);
}

TEST_F(WaveDeviceSink, CueAbandonedByClient)
{
    WAVEFORMATEX f = pcm();
    INT64 latency = 1000000;
    Feed feed;
    feed.answerOverride = -2;
    ASSERT_EQ(S_OK, dev->Open(&f, nullptr, nullptr, nullptr, &latency, feedCallback, (DWORD_PTR)&feed));
    EXPECT_EQ(YQ_E_PREROLLABANDONED, dev->Cue());
    DWORD state = 0;
    dev->GetParam(48, &state);
    EXPECT_EQ((DWORD)YQWAVE_OPEN, state);
    EXPECT_EQ(S_OK, dev->Close());
}

TEST_F(WaveDeviceSink, CueThenStartAndRefusedClose)
{
    WAVEFORMATEX f = pcm();
    INT64 latency = 1000000;
    Feed feed;
    feed.frames = sine(440.0, 2.0, 0.1);
    ASSERT_EQ(S_OK, dev->Open(&f, nullptr, nullptr, nullptr, &latency, feedCallback, (DWORD_PTR)&feed));
    ASSERT_EQ(S_OK, dev->Cue());
    DWORD state = 0;
    dev->GetParam(48, &state);
    EXPECT_EQ((DWORD)(YQWAVE_OPEN | YQWAVE_CUED), state);
    EXPECT_GE(feed.pos, 4u * 1102u);  // every buffer holds its share of the pre-roll target
    ASSERT_EQ(S_OK, dev->Start(0));
    dev->GetParam(48, &state);
    EXPECT_EQ((DWORD)(YQWAVE_OPEN | YQWAVE_RUNNING), state & ~YQWAVE_ENDED);
    feed.acceptClose = FALSE;
    EXPECT_EQ(E_UNEXPECTED, dev->Close());
    dev->GetParam(48, &state);
    EXPECT_TRUE(state & YQWAVE_OPEN);
    feed.acceptClose = TRUE;
    EXPECT_EQ(S_OK, dev->Close());
}

TEST_F(WaveDeviceSink, PersistedRecordRoundTrip)
{
    IStream* s = nullptr;
    ASSERT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, &s));
    LONG bias = -12;
    EXPECT_EQ(S_OK, dev->SetParam(65, &bias));
    UINT64 size = 0;
    EXPECT_EQ(S_OK, dev->GetSizeMax(&size));
    EXPECT_EQ(80u, size);
    EXPECT_EQ(S_OK, dev->Save(s, TRUE));
    STATSTG st = {};
    s->Stat(&st, STATFLAG_NONAME);
    EXPECT_EQ(80u, st.cbSize.QuadPart);
    // The bias is the last field of the record.
    HGLOBAL mem = nullptr;
    GetHGlobalFromStream(s, &mem);
    BYTE* bytes = (BYTE*)GlobalLock(mem);
    LONG stored = 0;
    memcpy(&stored, bytes + 76, 4);
    double ratio = 0;
    memcpy(&ratio, bytes + 24, 8);
    GlobalUnlock(mem);
    EXPECT_EQ(-12, stored);
    EXPECT_EQ(1.0, ratio);
    bias = 0;
    dev->SetParam(65, &bias);
    LARGE_INTEGER zero = {};
    s->Seek(zero, STREAM_SEEK_SET, nullptr);
    EXPECT_EQ(S_OK, dev->Load(s));
    dev->GetParam(65, &bias);
    EXPECT_EQ(-12, bias);
    // A record of another version is skipped without error.
    s->Seek(zero, STREAM_SEEK_SET, nullptr);
    DWORD one = 1;
    s->Write(&one, 4, nullptr);
    s->Seek(zero, STREAM_SEEK_SET, nullptr);
    bias = 5;
    dev->SetParam(65, &bias);
    EXPECT_EQ(S_OK, dev->Load(s));
    dev->GetParam(65, &bias);
    EXPECT_EQ(5, bias);
    bias = 0;
    dev->SetParam(65, &bias);
    s->Release();
}

TEST_F(WaveDeviceSink, ParametersTable)
{
    DWORD v = 0;
    v = 0;
    EXPECT_EQ(S_FALSE, dev->SetParam(25, &v));  // a granularity of 0 is refused
    EXPECT_EQ(S_OK, dev->GetParam(25, &v));
    EXPECT_EQ(1u, v);
    v = 0;
    EXPECT_EQ(S_OK, dev->SetParam(28, &v));  // at least two buffers
    EXPECT_EQ(S_OK, dev->GetParam(28, &v));
    EXPECT_EQ(2u, v);
    v = 4;
    dev->SetParam(28, &v);
    EXPECT_EQ(S_FALSE, dev->GetParam(999, &v));
    EXPECT_EQ(E_POINTER, dev->GetParam(0, nullptr));
    // The settings block: empty before any was set, copied within the caller's capacity.
    YQDEVICEBLOCK b = {(void*)1, 77};
    EXPECT_EQ(S_OK, dev->GetParam(256, &b));
    EXPECT_EQ(nullptr, b.data);
    EXPECT_EQ(0u, b.size);
    char text[] = "0123456789";
    b = {text, 10};
    EXPECT_EQ(S_OK, dev->SetParam(256, &b));
    char small[4] = {'x', 'x', 'x', 'x'};
    char guard[4] = {'g', 'g', 'g', 'g'};
    struct { char a[4]; char g[4]; } area;
    memcpy(area.a, small, 4);
    memcpy(area.g, guard, 4);
    b = {area.a, 4};
    EXPECT_EQ(S_OK, dev->GetParam(256, &b));
    EXPECT_EQ(10u, b.size);
    EXPECT_EQ(0, memcmp(area.a, "0123", 4));
    EXPECT_EQ(0, memcmp(area.g, "gggg", 4));
    b = {nullptr, 0};
    dev->SetParam(256, &b);
}

TEST_F(WaveDeviceSink, AdviseCookiesAndSettingsNotices)
{
    LogSink a, b, c;
    DWORD ka, kb, kc;
    ASSERT_EQ(S_OK, dev->Advise(&a, 1, &ka));
    ASSERT_EQ(S_OK, dev->Advise(&b, 2, &kb));
    ASSERT_EQ(S_OK, dev->Advise(&c, 3, &kc));
    EXPECT_EQ(0u, ka);
    EXPECT_EQ(1u, kb);
    EXPECT_EQ(2u, kc);
    EXPECT_EQ(S_OK, dev->Unadvise(kb));
    EXPECT_EQ(S_OK, dev->Unadvise(1234));
    DWORD on = 1;
    EXPECT_EQ(S_OK, dev->SetParam(23, &on));
    EXPECT_EQ("P1", a.log);
    EXPECT_EQ("", b.log);
    EXPECT_EQ("P3", c.log);
    dev->Unadvise(ka);
    dev->Unadvise(kc);
    EXPECT_EQ(1, a.refs);
    EXPECT_EQ(1, b.refs);
    EXPECT_EQ(1, c.refs);
}

TEST_F(WaveDeviceSink, NearestFormatOfTheDevice)
{
    WAVEFORMATEX in = pcm(16, 2, 44100), got = {};
    EXPECT_EQ(S_OK, dev->GetNearestFormat(&got, &in));
    EXPECT_EQ(WAVE_FORMAT_PCM, got.wFormatTag);
    EXPECT_EQ(S_OK, dev->TestFormat(&got));
    // A format no driver takes ends the search with a refusal instead of cycling.
    WAVEFORMATEX odd = pcm(12, 2, 44100);
    odd.nBlockAlign = 3;
    HRESULT hr = dev->GetNearestFormat(&got, &odd);
    EXPECT_TRUE(hr == S_OK || hr == YQ_E_FORMATREFUSED);
}

// ---- the audio classes object ----------------------------------------------

TEST(AudioClassesObject, CreationAndSyncConfig)
{
    void* p = (void*)1;
    EXPECT_EQ(E_NOINTERFACE, AudioClasses_CreateInstance(nullptr, IID_IAudioClass, &p, 0));
    EXPECT_EQ(nullptr, p);
    IAudioClasses* c = nullptr;
    ASSERT_EQ(S_OK, AudioClasses_CreateInstance(nullptr, IID_IUnknown, (void**)&c, 0));
    YQAUDIOMASTERCONFIG cfg;
    memset(&cfg, 0xAB, sizeof cfg);
    EXPECT_EQ(S_FALSE, c->GetSyncConfig(5, &cfg));
    EXPECT_EQ(0xABu, ((BYTE*)&cfg)[0]);  // untouched
    EXPECT_EQ(S_OK, c->GetSyncConfig(6, &cfg));
    EXPECT_EQ(nullptr, cfg.pDevice);
    EXPECT_EQ(0, cfg.bResult | cfg.bEnable | (BOOL)cfg.dwReserved1 | (BOOL)cfg.dwReserved2);
    EXPECT_EQ(E_POINTER, c->GetSyncConfig(6, nullptr));
    cfg.bResult = 0;
    EXPECT_EQ(S_FALSE, c->SetSyncConfig(6, &cfg));
    cfg.bResult = 1;
    EXPECT_EQ(S_OK, c->SetSyncConfig(6, &cfg));
    EXPECT_EQ(E_NOTIMPL, c->Reserved1(0));
    // Nothing is open, so no group operation has a device to stop.
    EXPECT_EQ(S_FALSE, c->StopOutputs());
    c->Release();
}

// A driver class that is registered but not installed is left out; the wave
// devices are still listed.
TEST(AudioClassesObject, UninstalledDriverClassIsSkipped)
{
    HKEY key = nullptr;
    const char* path = "Software\\Halvorn Ostrel\\Drivers\\{5A1B2C3D-0000-4000-8000-00C04F8EF3AA}";
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                                             nullptr));
    DWORD type = 1;
    RegSetValueExA(key, "Type", 0, REG_DWORD, (BYTE*)&type, 4);
    RegCloseKey(key);
    {
        Outputs out;
        ASSERT_NE(nullptr, out.classes);
        EXPECT_FALSE(out.devices.empty());
    }
    RegDeleteKeyA(HKEY_CURRENT_USER, path);
}

// ---- interop halves ---------------------------------------------------------

// Settings written for the device are read back; settings of another driver
// version are left alone.
void checkSettingsRoundTrip(IAudioOutputDevice* dev)
{
    char key[200];
    WCHAR wname[32];
    dev->GetName(wname);
    char name[64];
    WideCharToMultiByte(CP_ACP, 0, wname, -1, name, sizeof name, nullptr, nullptr);
    snprintf(key, sizeof key, "Kernel\\Audio\\Hardware\\Wave\\Outputs\\%s", name);
    LONG bias = 64;
    dev->SetParam(65, &bias);
    ASSERT_EQ(S_OK, dev->SaveSettings());
    HYQMETRIC m = nullptr;
    ASSERT_EQ(S_OK, YqMetric_Open(&m, "Talun", 0x010000D0, key));
    EXPECT_EQ(64u, YqGetMetric(m, 10007));
    bias = 0;
    dev->SetParam(65, &bias);
    EXPECT_EQ(S_OK, dev->LoadSettings());
    dev->GetParam(65, &bias);
    EXPECT_EQ(64, bias);
    // Settings written for another driver version are left alone.
    YqSetMetric(m, 10003, 0x7F);
    YqSetMetric(m, 10007, 3);
    EXPECT_EQ(S_OK, dev->LoadSettings());
    dev->GetParam(65, &bias);
    EXPECT_EQ(64, bias);
    YqMetric_Close(m);
    bias = 0;
    dev->SetParam(65, &bias);
}


// Plays a 3 s 1 kHz sine through output 0 and writes the source beside it.
TEST(DISABLED_WaveOutSine, PlaySineThroughOutputZero)
{
    std::string dir = interopOutDir();
    if (dir.empty())
        GTEST_FAIL() << "only the interop script runs this half";
    Outputs out;
    ASSERT_FALSE(out.devices.empty());
    IAudioOutputDevice* dev = out.devices[0];
    Feed feed;
    feed.frames = sine(1000.0, 3.0, 0.5);
    FILE* f = fopen((dir + "\\source.raw").c_str(), "wb");
    ASSERT_NE(nullptr, f);
    fwrite(feed.frames.data(), 2, feed.frames.size(), f);
    fclose(f);
    // Half a second of silence after the tone lets the sound system's own
    // buffer drain before the stop.
    feed.frames.resize(feed.frames.size() + 44100);
    WAVEFORMATEX fmt = pcm();
    INT64 latency = 4000000;  // 400 ms
    ASSERT_EQ(S_OK, dev->Open(&fmt, nullptr, nullptr, nullptr, &latency, feedCallback, (DWORD_PTR)&feed));
    ASSERT_EQ(S_OK, dev->Start(0));
    // Wait until the whole source was handed out and has played.
    DWORD t0 = GetTickCount();
    INT64 played = 0;
    while (GetTickCount() - t0 < 30000) {
        dev->GetPlayedFrames(&played);
        if (played >= (INT64)feed.frames.size() / 2)
            break;
        Sleep(20);
    }
    EXPECT_EQ((INT64)feed.frames.size() / 2, played);
    EXPECT_EQ(S_OK, dev->Stop());
    EXPECT_EQ(S_OK, dev->Close());
    checkSettingsRoundTrip(out.devices.size() > 1 ? out.devices[1] : dev);
    // The device settings go to the registry, checked by the script.
    EXPECT_EQ(S_OK, out.classes->SaveSettings());
    FILE* n = fopen((dir + "\\names.txt").c_str(), "w");
    for (auto& w : out.names) {
        char a[64];
        WideCharToMultiByte(CP_ACP, 0, w.c_str(), -1, a, sizeof a, nullptr, nullptr);
        fprintf(n, "%s\n", a);
    }
    fclose(n);
}

// With no sound driver the outputs are the two null devices; their position
// follows the clock.
TEST(DISABLED_WaveNullOutputs, NullDevicesStandIn)
{
    std::string dir = interopOutDir();
    if (dir.empty())
        GTEST_FAIL() << "only the interop script runs this half";
    ASSERT_EQ(0u, waveOutGetNumDevs());
    Outputs out;
    ASSERT_EQ(2u, out.devices.size());
    EXPECT_EQ(L"Null Wave Mapper", out.names[0]);
    EXPECT_EQ(L"Null Wave Device", out.names[1]);
    IAudioOutputDevice* dev = out.devices[1];
    // Any format opens.
    WAVEFORMATEX odd = pcm(24, 6, 12345);
    EXPECT_EQ(S_OK, dev->TestFormat(&odd));
    Feed feed;
    feed.frames = sine(1000.0, 20.0, 0.1);
    WAVEFORMATEX fmt = pcm();
    INT64 latency = 4000000;
    ASSERT_EQ(S_OK, dev->Open(&fmt, nullptr, nullptr, nullptr, &latency, feedCallback, (DWORD_PTR)&feed));
    LogSink sink;
    DWORD cookie;
    dev->Advise(&sink, 0, &cookie);
    ASSERT_EQ(S_OK, dev->Cue());
    ASSERT_EQ(S_OK, dev->Start(5000));
    DWORD t0 = GetTickCount();
    FILE* log = fopen((dir + "\\positions.txt").c_str(), "w");
    ASSERT_NE(nullptr, log);
    INT64 pos = 0;
    while (GetTickCount() - t0 < 2000) {
        dev->GetPosition(&pos);
        fprintf(log, "%lu %lld\n", (unsigned long)(GetTickCount() - t0), (long long)pos);
        Sleep(50);
    }
    fclose(log);
    EXPECT_GE(pos, 50000000 + 19000000);
    EXPECT_LE(pos, 50000000 + 21000000);
    // The client is pulled at about the nominal rate, 400 ms ahead.
    INT64 ahead = (INT64)feed.pos - (pos - 50000000) * 44100 / 10000000;
    EXPECT_GT(ahead, 0);
    EXPECT_LT(ahead, 44100);
    EXPECT_GT(sink.serviced, 10);
    EXPECT_EQ(S_OK, dev->Stop());
    EXPECT_EQ(S_OK, dev->Close());
    dev->Unadvise(cookie);
    // A start without a pre-roll pre-rolls first and counts from 0.
    Feed again;
    again.frames = sine(1000.0, 5.0, 0.1);
    ASSERT_EQ(S_OK, dev->Open(&fmt, nullptr, nullptr, nullptr, &latency, feedCallback, (DWORD_PTR)&again));
    ASSERT_EQ(S_OK, dev->Start(5000));
    ASSERT_TRUE(waitFor(&again.started, 1, 3000));
    dev->GetPosition(&pos);
    EXPECT_LT(pos, 10000000);
    EXPECT_EQ(S_OK, dev->Close());

    // The two null outputs as a group: cue and start with the mapper as master.
    Feed fa, fb;
    fa.frames = sine(1000.0, 5.0, 0.1);
    fb.frames = sine(1000.0, 5.0, 0.1);
    IAudioOutputDevice* mapper = out.devices[0];
    ASSERT_EQ(S_OK, mapper->Open(&fmt, nullptr, nullptr, nullptr, &latency, feedCallback, (DWORD_PTR)&fa));
    ASSERT_EQ(S_OK, dev->Open(&fmt, nullptr, nullptr, nullptr, &latency, feedCallback, (DWORD_PTR)&fb));
    ASSERT_EQ(S_OK, out.classes->SetMaster(mapper, 0));
    EXPECT_EQ(S_OK, out.classes->CueOutputs());
    DWORD sa = 0, sb = 0;
    mapper->GetParam(48, &sa);
    dev->GetParam(48, &sb);
    EXPECT_EQ((DWORD)(YQWAVE_OPEN | YQWAVE_CUED), sa);
    EXPECT_EQ((DWORD)(YQWAVE_OPEN | YQWAVE_CUED), sb);
    EXPECT_EQ(S_OK, out.classes->StartOutputs(1000));
    mapper->GetParam(48, &sa);
    dev->GetParam(48, &sb);
    EXPECT_EQ((DWORD)(YQWAVE_OPEN | YQWAVE_RUNNING), sa);
    EXPECT_EQ((DWORD)(YQWAVE_OPEN | YQWAVE_RUNNING), sb);
    // The master starts last, at 0; the other output at the given time.
    INT64 pa = 0, pb = 0;
    mapper->GetPosition(&pa);
    dev->GetPosition(&pb);
    EXPECT_LT(pa, 5000000);
    EXPECT_GE(pb, 10000000);
    EXPECT_EQ(S_OK, out.classes->StopOutputs());
    mapper->GetParam(48, &sa);
    dev->GetParam(48, &sb);
    EXPECT_EQ((DWORD)YQWAVE_OPEN, sa);
    EXPECT_EQ((DWORD)YQWAVE_OPEN, sb);
    // A cue that one output abandons is undone on the others.
    out.classes->SetMaster(nullptr, 0);
    fb.answerOverride = -2;
    EXPECT_EQ(YQ_E_PREROLLABANDONED, out.classes->CueOutputs());
    mapper->GetParam(48, &sa);
    dev->GetParam(48, &sb);
    EXPECT_EQ((DWORD)YQWAVE_OPEN, sa);
    EXPECT_EQ((DWORD)YQWAVE_OPEN, sb);
    // Closing with a run in progress stops it first.
    fb.answerOverride = 0;
    EXPECT_EQ(S_OK, out.classes->StartOutputs(0));
    EXPECT_EQ(S_OK, mapper->Close());
    EXPECT_EQ(S_OK, dev->Close());
    EXPECT_GE(fa.stopped, 1);
    EXPECT_GE(fb.stopped, 1);

    EXPECT_EQ(S_OK, out.classes->SaveSettings());
}

}  // namespace

namespace {

// A record callback that keeps what it is given and gives each buffer back.
struct Capture {
    std::vector<short> frames;
    volatile LONG buffers = 0;
    DWORD firstFrames = 0;
    LONG answer = 2;
    BOOL acceptClose = TRUE;
};

LONG CALLBACK captureCallback(IAudioInputDevice*, DWORD message, DWORD_PTR user, DWORD, void* data, DWORD frames)
{
    Capture* c = (Capture*)user;
    if (message == 0)
        return TRUE;
    if (message == 1)
        return c->acceptClose;
    if (message != 960)
        return 0;
    if (!c->buffers)
        c->firstFrames = frames;
    const short* s = (const short*)data;
    c->frames.insert(c->frames.end(), s, s + frames * 2);
    InterlockedIncrement(&c->buffers);
    return c->answer;
}

}  // namespace

// Records from the capture source that the interop script sets up (a file
// played into the capture device) and writes what arrived.
TEST(DISABLED_WaveInCapture, RecordsTheCaptureSource)
{
    std::string dir = interopOutDir();
    if (dir.empty())
        GTEST_FAIL() << "only the interop script runs this half";
    if (waveInGetNumDevs() == 0)
        GTEST_SKIP() << "no capture device: the script's ALSA capture source is missing";
    IAudioClasses* classes = nullptr;
    ASSERT_EQ(S_OK, AudioClasses_CreateInstance(nullptr, IID_IAudioClasses, (void**)&classes, 0));
    IEnumAudioInputDevices* e = nullptr;
    ASSERT_EQ(S_OK, classes->EnumInputs(&e));
    std::vector<IAudioInputDevice*> inputs;
    IAudioInputDevice* d = nullptr;
    while (e->Next(1, &d, nullptr) == S_OK)
        inputs.push_back(d);
    e->Release();
    ASSERT_EQ(waveInGetNumDevs() + 1, inputs.size());  // the mapper first
    LONG id = 0;
    inputs[0]->GetParam(0, &id);
    EXPECT_EQ(-1, id);
    IAudioInputDevice* in = inputs[1];

    // Buffer-count setting for capture: kept within 2..16.
    DWORD v = 0;
    EXPECT_EQ(S_OK, in->SetParam(66, &v));
    in->GetParam(66, &v);
    EXPECT_EQ(2u, v);
    v = 40;
    in->SetParam(66, &v);
    in->GetParam(66, &v);
    EXPECT_EQ(16u, v);
    UINT64 size = 0;
    in->GetSizeMax(&size);
    EXPECT_EQ(68u, size);
    EXPECT_EQ(STG_E_INVALIDPARAMETER, in->SetRate(0.0));

    // One second at 44100 frames per second in 16 buffers: 2756 frames each.
    WAVEFORMATEX fmt = pcm();
    Capture cap;
    ASSERT_EQ(S_OK, in->OpenForDuration(&fmt, 10000000, captureCallback, (DWORD_PTR)&cap));
    EXPECT_EQ(YQ_E_INPUTOPEN, in->OpenForDuration(&fmt, 10000000, captureCallback, (DWORD_PTR)&cap));
    EXPECT_EQ(E_FAIL, in->SetDuration(20000000));
    INT64 dur = 0;
    in->GetDuration(&dur);
    EXPECT_EQ(10000000, dur);
    EXPECT_EQ(S_OK, in->TestFormat(&fmt));
    ASSERT_EQ(S_OK, in->Stop());  // queues every buffer
    ASSERT_EQ(S_OK, in->Start());
    // The callback gives every buffer back, so recording goes on past the
    // one second the block holds.
    DWORD t0 = GetTickCount();
    while (cap.frames.size() / 2 < 88200 && GetTickCount() - t0 < 10000)
        Sleep(20);
    INT64 pos = 0;
    EXPECT_EQ(S_OK, in->GetPositionSamples(&pos));
    EXPECT_GT(pos, 0);
    LONG before = cap.buffers;
    EXPECT_EQ(S_OK, in->Reset());
    Sleep(100);
    EXPECT_LE(cap.buffers, before + 0);  // nothing is delivered after the reset
    EXPECT_EQ(2756u, cap.firstFrames);
    cap.acceptClose = FALSE;
    EXPECT_EQ(E_UNEXPECTED, in->Close());
    cap.acceptClose = TRUE;
    EXPECT_EQ(S_OK, in->Close());
    EXPECT_EQ(YQ_E_DEVICENOTOPEN, in->Close());
    EXPECT_GE(cap.frames.size() / 2, 88200u);

    FILE* f = fopen((dir + "\\captured.raw").c_str(), "wb");
    ASSERT_NE(nullptr, f);
    fwrite(cap.frames.data(), 2, cap.frames.size(), f);
    fclose(f);

    // Separate buffers: the caller's array receives them and loses them at close.
    void* bufs[4] = {};
    DWORD frames = 4410, count = 4;
    Capture cap2;
    ASSERT_EQ(S_OK, in->OpenWithBuffers(&fmt, bufs, &frames, &count, captureCallback, (DWORD_PTR)&cap2));
    EXPECT_EQ(4u, count);
    EXPECT_NE(nullptr, bufs[3]);
    EXPECT_EQ(E_INVALIDARG, in->AddBuffer((char*)bufs[0] + 2, 10));
    EXPECT_EQ(S_OK, in->AddBuffer(bufs[0], frames));
    EXPECT_EQ(E_ACCESSDENIED, in->AddBuffer(bufs[0], frames));
    EXPECT_EQ(S_OK, in->CloseWithBuffers(bufs));
    EXPECT_EQ(nullptr, bufs[0]);
    count = 1;
    EXPECT_EQ(E_INVALIDARG, in->OpenWithBuffers(&fmt, bufs, &frames, &count, captureCallback, (DWORD_PTR)&cap2));
    EXPECT_EQ(S_OK, in->SaveSettings());
    for (auto* i : inputs)
        i->Release();
    classes->Release();
}
