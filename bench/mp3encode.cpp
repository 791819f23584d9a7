// mp3encode.cpp - the MP3 codec component's Encode (its PCM source pulled
// through the COM interfaces, the file written, the "Info" frame put back)
// beside the same libmp3lame encoding the same samples straight into memory
// in the same run, and the real-time budget of a render.
//
// 30 seconds of a stereo chord at 44,100 Hz, 16 bits, at 128 and 320 kbps.
// Figures are seconds of audio encoded per second (x real time).
#include <windows.h>
#include <math.h>
#include <stdio.h>
#include <vector>
#include "benchsupport.h"
#include <lame/lame.h>
#include <yqmp3codec.h>

namespace {

// A frame is one sample for each of the two channels: 1,323,000 frames make 2,646,000 shorts, or
// 5,292,000 bytes.
const int kRate = 44100, kSeconds = 30, kFrames = kRate * kSeconds;
const CLSID kCodec = {0x376E8B24, 0x8543, 0x4232, {0x8C, 0x00, 0xB1, 0x8E, 0xA8, 0x81, 0xE7, 0x6C}};
const IID kWriter = {0xA002297A, 0xB0A8, 0x11D2, {0x8A, 0x0D, 0x00, 0xC0, 0x4F, 0x8E, 0xF3, 0x56}};
const IID kClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// The PCM source over memory, as the file library's is over a data stream.
class Source final : public IYqMp3PcmSource {
public:
    // Keeps a reference, not a copy, so the vector must outlive the source and must not be resized
    // while an encode runs.
    explicit Source(const std::vector<short>& pcm) : pcm_(pcm) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override
    {
        *out = this;
        return S_OK;
    }
    // The object lives on main's stack, so the counts are constants and Release never deletes it.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    // Must agree with what chord() produces and with the rate and channel count direct() gives to
    // LAME, or the two encoders would not be doing the same work.
    HRESULT STDMETHODCALLTYPE GetFormat(WAVEFORMATEX* f) override
    {
        *f = benchFormat(WAVE_FORMAT_PCM, 16, 2, kRate);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetFormat(const WAVEFORMATEX*) override { return S_OK; }
    // The length is in frames, not in shorts or bytes.
    HRESULT STDMETHODCALLTYPE GetLength(LONGLONG* n) override
    {
        *n = kFrames;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetLength(LONGLONG) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Advance(LONGLONG) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Reserved() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Read(void* buffer, DWORD bytes, DWORD* read) override
    {
        // at_ counts bytes and never passes the end, so the unsigned subtraction cannot wrap. With
        // requests of 65,536 bytes, the 81st read would return the last 49,120 and the next one 0
        // with S_OK: the end shows as a zero count, not as an error.
        const size_t left = pcm_.size() * 2 - at_;
        const DWORD n = (DWORD)(bytes < left ? bytes : left);
        memcpy(buffer, (const BYTE*)pcm_.data() + at_, n);
        at_ += n;
        *read = n;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Reserved2() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Reserved3(WORD* out) override
    {
        *out = 0;
        return S_OK;
    }
    // Needed before each encode; after a full pass at_ stands at the end and Read would deliver
    // nothing.
    void rewind() { at_ = 0; }

private:
    const std::vector<short>& pcm_;
    size_t at_ = 0;
};

std::vector<short> chord()
{
    std::vector<short> pcm((size_t)kFrames * 2);
    for (int i = 0; i < kFrames; ++i) {
        const double t = (double)i / kRate;
        double l = 0, r = 0;
        // Three notes with five harmonics each, weighted 1 / h, peak at no more than 3 * 2.283 =
        // 6.85. Times 3000 that is about 20,550, which fits a short without clipping.
        for (double f : {220.0, 277.2, 329.6})
            for (int h = 1; h <= 5; ++h) {
                l += sin(2 * M_PI * f * h * t) / h;
                // The right channel is tuned 0.2 % higher (220 Hz becomes 220.44), so the two
                // channels are not identical.
                r += sin(2 * M_PI * f * h * 1.002 * t) / h;
            }
        pcm[2 * i] = (short)(3000 * l);
        pcm[2 * i + 1] = (short)(3000 * r);
    }
    return pcm;
}

// libmp3lame alone: the same settings, into memory.
double direct(const std::vector<short>& pcm, int kbps)
{
    // Reused for every block, so the encoded data is discarded. 64 KB is well above LAME's worst
    // case for 4608 frames, 1.25 * 4608 + 7200 = 12,960 bytes.
    std::vector<unsigned char> out(1 << 16);
    // The clock covers set-up, encoding, flush and close, but not the buffer's allocation.
    const double start = benchSeconds();
    lame_global_flags* g = lame_init();
    lame_set_in_samplerate(g, kRate);
    lame_set_num_channels(g, 2);
    lame_set_out_samplerate(g, kRate);
    lame_set_brate(g, kbps);
    lame_set_mode(g, JOINT_STEREO);
    lame_set_quality(g, 5);
    lame_init_params(g);
    const int block = 4608;
    for (int at = 0; at < kFrames; at += block) {
        // The total is not a multiple of the block: after 287 full blocks, 504 frames remain for
        // the last call.
        const int n = kFrames - at < block ? kFrames - at : block;
        // n counts samples per channel, while the pointer moves two shorts per frame because the
        // channels are interleaved.
        lame_encode_buffer_interleaved(g, const_cast<short*>(pcm.data()) + 2 * at, n, out.data(), (int)out.size());
    }
    // LAME holds back samples between calls; the flush encodes what is left, so that work is timed
    // too.
    lame_encode_flush(g, out.data(), (int)out.size());
    lame_close(g);
    return kSeconds / (benchSeconds() - start);
}

double component(IYqMp3Writer* writer, Source* source, int kbps, const WCHAR* path)
{
    YQMP3ENCODEPARAMS p = {};
    p.source = source;
    p.one = 1;
    // This field takes bits per second, 128 becoming 128,000, while lame_set_brate takes 128
    // itself.
    p.block0[0] = (DWORD)kbps * 1000;
    p.block0[1] = 5;
    p.block4[7] = 1;
    source->rewind();
    const double start = benchSeconds();
    const HRESULT hr = writer->Encode(0, path, &p);
    const double took = benchSeconds() - start;
    // Any result other than S_OK scores 0, which can never win the best-of-three in main.
    return hr == S_OK ? kSeconds / took : 0;
}

}  // namespace

int main()
{
    HMODULE codec = LoadLibraryA("yqmp3codec.dll");
    // The class factory is fetched straight from the DLL's own export, so the codec needs no
    // registration and COM is not initialised here.
    auto get = codec ? (HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**))GetProcAddress(codec, "DllGetClassObject")
                     : nullptr;
    IClassFactory* factory = nullptr;
    IYqMp3Writer* writer = nullptr;
    // The order matters: each test relies on the one before it, and || stops at the first failure,
    // so neither a null entry point nor a null factory is called.
    if (!get || FAILED(get(kCodec, kClassFactory, (void**)&factory)) ||
        FAILED(factory->CreateInstance(nullptr, kWriter, (void**)&writer))) {
        printf("yqmp3codec.dll cannot be loaded from the program's folder\n");
        return 1;
    }
    factory->Release();
    const std::vector<short> pcm = chord();
    Source source(pcm);
    WCHAR path[MAX_PATH];
    GetTempPathW(MAX_PATH, path);
    lstrcatW(path, L"mp3encode-bench.mp3");
    printf("MP3 encoding of %d s of stereo, 44,100 Hz (x real time; a render needs at least 1)\n", kSeconds);
    printf("%-10s %12s %12s %8s\n", "bit rate", "component", "libmp3lame", "ratio");
    for (int kbps : {128, 320}) {
        double best = 0, peer = 0;
        // Component and library alternate within each round, so a passing load on the machine
        // tends to touch both; the fastest of three runs is kept for each.
        for (int round = 0; round < 3; ++round) {
            const double c = component(writer, &source, kbps, path);
            const double d = direct(pcm, kbps);
            best = c > best ? c : best;
            peer = d > peer ? d : peer;
        }
        char name[32];
        snprintf(name, sizeof name, "%d kbps", kbps);
        // A ratio of 1.00 means the component keeps up with bare LAME, and 0.90 that it reaches
        // nine tenths of its speed.
        printf("%-10s %11.1fx %11.1fx %8.2f\n", name, best, peer, peer > 0 ? best / peer : 0);
        benchKey("mp3encode", name, best);
        benchKey("mp3encode.lame", name, peer);
    }
    DeleteFileW(path);
    // Released before main returns, while the source and its samples still exist.
    writer->Release();
    return 0;
}
