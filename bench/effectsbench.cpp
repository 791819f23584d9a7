// effectsbench.cpp - speed of the track effects on stereo float at 44.1 kHz
// through their float interface, in times real time, beside a plain loop of
// the same work measured in the same run: a cascade of the EQ's own
// sections for the EQ, a plain copy of the same bytes for the others.
#include <windows.h>
#include <yqcorv1.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "eqdesign.h"

namespace {

constexpr int kRate = 44100;
constexpr long kBlock = 1024;
constexpr long kSeconds = 30;
constexpr long kFrames = kRate * kSeconds;

double now()
{
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    return double(c.QuadPart) / double(f.QuadPart);
}

// Asks the DLL's own class factory, so the effects need not be registered. The module is loaded
// once and stays loaded, because the objects run its code. The caller releases the object; a
// missing DLL or entry point gives E_FAIL.
HRESULT create(REFCLSID clsid, IYqFloatProcess** out)
{
    static HMODULE module = LoadLibraryA("yqcorv1.dll");
    using Get = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    auto get = module ? reinterpret_cast<Get>(GetProcAddress(module, "DllGetClassObject")) : nullptr;
    if (!get)
        return E_FAIL;
    IClassFactory* f = nullptr;
    HRESULT hr = get(clsid, IID_IClassFactory, reinterpret_cast<void**>(&f));
    if (FAILED(hr))
        return hr;
    hr = f->CreateInstance(nullptr, IID_IYqFloatProcess, reinterpret_cast<void**>(out));
    f->Release();
    return hr;
}

std::vector<float> signal()
{
    std::vector<float> s(size_t(kFrames) * 2);
    for (long i = 0; i < kFrames; ++i) {
        // The left channel holds about 218 Hz and 4913 Hz and peaks below 0.9, the right about 91
        // Hz at 0.5. Both rise above -12 dB, which is about 0.25, the level named in the
        // compressor's case.
        s[2 * i] = float(0.7 * std::sin(i * 0.031) + 0.2 * std::sin(i * 0.7));
        s[2 * i + 1] = float(0.5 * std::sin(i * 0.013 + 1));
    }
    return s;
}

// The signal is taken by value because Process works in place: the caller's samples stay intact
// for the next effect, and the copy is made before the clock starts. The format is set before the
// first block, and neither SetFormat nor Stop is timed.
double runFilter(IYqFloatProcess* p, std::vector<float> s)
{
    p->SetFormat(2, kRate);
    double t0 = now();
    for (long at = 0; at < kFrames; at += kBlock) {
        LONG n = kBlock;
        p->Process(s.data() + 2 * at, &n, 0);
    }
    double t = now() - t0;
    p->Stop();
    return t;
}

double runCopy(const std::vector<float>& s)
{
    // The constructor writes zeros to the whole target, so its memory is already in place when the
    // clock starts.
    std::vector<float> out(s.size());
    double t0 = now();
    for (long at = 0; at < kFrames; at += kBlock)
        memcpy(out.data() + 2 * at, s.data() + 2 * at, kBlock * 2 * sizeof(float));
    double t = now() - t0;
    volatile float sink = out[out.size() / 2];
    (void)sink;
    return t;
}

// A plain cascade of second-order sections with the EQ's coefficients:
// y = x + k (x - x2) filtered through 1 / (1 - c1 z^-1 - c2 z^-2).
double runCascade(const std::vector<float>& in, const EqParams& p)
{
    std::vector<corv::EqSectionCoeffs> sections;
    for (int b = 0; b < 4; ++b) {
        corv::EqSectionCoeffs s = {};
        // The design takes the frequency as a fraction of the sample rate, so 200 Hz becomes about
        // 0.0045. Width and gain are held in tenths: a gain of 60 becomes 6.0.
        corv::EqDesignBand(s, p.frequency[b] / double(kRate), p.width[b] * 0.1, p.gain[b] * 0.1);
        sections.push_back(s);
    }
    std::vector<float> s = in;
    // Two past values for each section and channel, in double precision and zero at the start.
    // They carry over from block to block, so the block size does not change the result.
    double w[4][2][2] = {};
    double t0 = now();
    for (long at = 0; at < kFrames; at += kBlock) {
        float* p0 = s.data() + 2 * at;
        // Each section runs over the whole block in place before the next one starts, so a
        // section's input is the output of the one before it.
        for (size_t k = 0; k < sections.size(); ++k) {
            const corv::EqSectionCoeffs& c = sections[k];
            for (int ch = 0; ch < 2; ++ch) {
                double w1 = w[k][ch][0], w2 = w[k][ch][1];
                for (long i = 0; i < kBlock; ++i) {
                    double x = p0[2 * i + ch];
                    double v = c.k * x + c.c1 * w1 + c.c2 * w2;
                    // The output needs w2 from two samples back, so it is formed before the shift
                    // below. From rest, an input of 1 gives 1 + k and a following 0 gives c1 * k.
                    // Once a steady input has settled, v equals w2 and passes unchanged.
                    p0[2 * i + ch] = float(x + v - w2);
                    w2 = w1;
                    w1 = v;
                }
                w[k][ch][0] = w1;
                w[k][ch][1] = w2;
            }
        }
    }
    double t = now() - t0;
    volatile float sink = s[s.size() / 2];
    (void)sink;
    return t;
}

}  // namespace

int main()
{
    CoInitialize(nullptr);
    std::vector<float> s = signal();
    printf("track effects, stereo float %d Hz, %ld s in %ld-frame blocks (x real time)\n", kRate, kSeconds, kBlock);
    printf("%-30s %12s %12s\n", "effect", "filter", "plain loop");

    // The name is only a label for the printout; the preset number decides what runs, so change
    // both together.
    struct Case {
        const char* name;
        CLSID clsid;
        LONG preset;
    } cases[] = {
        {"compressor 6:1 at -12 dB", CLSID_CorvCompressor, 6},
        {"noise gate (noise gate 2)", CLSID_CorvNoiseGate, 5},
        {"dither to 16 bits", CLSID_CorvDither, 0},
    };
    for (const Case& c : cases) {
        IYqFloatProcess* p = nullptr;
        // An effect that cannot be created costs only its own line; the others are still measured.
        if (FAILED(create(c.clsid, &p))) {
            printf("%-30s cannot be created\n", c.name);
            continue;
        }
        IYqPresetList* pl = nullptr;
        // The preset goes in before runFilter sets the format. An effect without this interface
        // runs with the settings it was created with.
        if (SUCCEEDED(p->QueryInterface(IID_IYqPresetList, reinterpret_cast<void**>(&pl)))) {
            pl->ApplyPreset(c.preset);
            pl->Release();
        }
        double t = runFilter(p, s);
        double base = runCopy(s);
        // Both figures are seconds of sound per second of work: 30 s handled in 0.1 s prints 300.
        printf("%-30s %12.1f %12.1f (copy)\n", c.name, kSeconds / t, kSeconds / base);
        p->Release();
    }
    // Four band sections: the EQ against a cascade of the same sections.
    EqParams eq = {{60, -40, 30, -60}, {10, 10, 10, 10}, {200, 800, 3000, 9000}, {2, 2, 2, 2},
                   {1, 1, 1, 1}, {1, 1, 1, 1}, 0};
    IYqFloatProcess* p = nullptr;
    if (SUCCEEDED(create(CLSID_CorvEq, &p))) {
        IYqEqParams* ep = nullptr;
        if (SUCCEEDED(p->QueryInterface(IID_IYqEqParams, reinterpret_cast<void**>(&ep)))) {
            ep->SetParams(&eq);
            ep->Release();
        }
        double t = runFilter(p, s);
        // The cascade gets the same parameters and signal as the effect, so both compute the same
        // four bands and the figures can be compared.
        double base = runCascade(s, eq);
        printf("%-30s %12.1f %12.1f (biquad cascade)\n", "EQ, four band sections", kSeconds / t, kSeconds / base);
        p->Release();
    }
    CoUninitialize();
    return 0;
}
