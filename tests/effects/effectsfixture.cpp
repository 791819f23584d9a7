// effectsfixture.cpp - the shared helpers of the track effects tests.
#include "effectsfixture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace effects_test {

namespace {
// Implements the window, file and audio helpers that the effects tests share, and the table of
// filters they loop over. MessageSink owns a message-only window; posted messages wait in the
// queue of the thread that created it until drain takes them out, so both must happen on the same
// thread. The file helpers resolve names through outPath, and runFloat feeds a filter block by
// block.
LRESULT CALLBACK sinkProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcW(w, m, wp, lp); }
}  // namespace

MessageSink::MessageSink()
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = sinkProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"EffectsTestSink";
    // From the second sink on this fails because the class exists already. The result is ignored,
    // as CreateWindowW then finds the class registered earlier.
    RegisterClassW(&wc);
    hwnd_ = CreateWindowW(L"EffectsTestSink", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
}

MessageSink::~MessageSink() { destroy(); }

// May be called early to test a window that is gone; the cleared handle makes the later call from
// the destructor do nothing.
void MessageSink::destroy()
{
    if (hwnd_)
        DestroyWindow(hwnd_);
    hwnd_ = nullptr;
}

std::vector<MessageSink::Message> MessageSink::drain()
{
    std::vector<Message> out;
    MSG m;
    // The handle is tested first because PeekMessageW with a null window would take messages of
    // the whole thread. Messages are removed but not dispatched.
    while (hwnd_ && PeekMessageW(&m, hwnd_, 0, 0, PM_REMOVE))
        out.push_back({m.message, m.wParam, m.lParam});
    return out;
}

std::string outPath(const char* name)
{
    const char* dir = getenv("TALUN_OUT");
    return std::string(dir ? dir : ".") + "\\" + name;
}

bool writeFile(const char* name, const void* data, size_t size)
{
    FILE* f = fopen(outPath(name).c_str(), "wb");
    if (!f)
        return false;
    bool ok = fwrite(data, 1, size, f) == size;
    // fclose stands first so the file is closed after a short write too. Its result counts because
    // buffered data may fail to reach the disk only then.
    return fclose(f) == 0 && ok;
}

// A missing file and an empty one both give an empty vector.
std::vector<BYTE> readFile(const char* name)
{
    std::vector<BYTE> out;
    FILE* f = fopen(outPath(name).c_str(), "rb");
    if (!f)
        return out;
    BYTE buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        out.insert(out.end(), buf, buf + n);
    fclose(f);
    return out;
}

// The samples are taken by value, processed in place and returned, so the caller's input stays as
// it was. Stop is left to the caller, and block must be above 0 or the loop would not end.
std::vector<float> runFloat(IYqFloatProcess* p, int channels, int rate, std::vector<float> samples, long block)
{
    EXPECT_EQ(S_OK, p->SetFormat(channels, rate));
    long total = long(samples.size() / channels);
    for (long at = 0; at < total; at += block) {
        LONG n = LONG(std::min(block, total - at));
        LONG asked = n;
        EXPECT_TRUE(SUCCEEDED(p->Process(samples.data() + at * channels, &n, 0)));
        // Outside tail mode a filter must hand back as many frames as it got.
        EXPECT_EQ(asked, n);
    }
    return samples;
}

const std::vector<FilterCase>& filterCases()
{
    // The stream sizes are 20 bytes plus the record: nine 4-byte fields make 56 for the
    // compressor, 25 make 120 for the EQ and three make 32 for the dither.
    static const std::vector<FilterCase> cases = {
        {"Compressor", CLSID_CorvCompressor, CLSID_CorvCompressorPage, IID_IYqCompressorParams, 56, 4,
         {"(Default)", "Soft Limiter", "Default all parameters", "1.5:1 compression starting at -24 dB",
          "2:1 compression starting at -18 dB", "3:1 compression starting at -15 dB",
          "6:1 compression starting at -12 dB", "10:1 compression starting at -9 dB",
          "Limit levels to -6 dB (hard limiter)"}},
        {"Eq", CLSID_CorvEq, CLSID_CorvEqPage, IID_IYqEqParams, 120, 4,
         {"(Default)", "Reset all parameters", "15 dB notch centered at 1000 Hz",
          "60 Hz hum notch using four stacked filters", "Add air (3 dB peak at 15 kHz)",
          "Add air (boost above 16k by 6 dB)", "Anti-DTMF Talkoff", "Boost bass frequencies below 250 Hz by 4 dB",
          "Boost frequencies above 7 kHz", "Fletcher-Munson curve (low volume compensation)",
          "Hiss cut (cut above 8 kHz by 6 dB)", "Remove low rumble below 80 Hz",
          "Remove very low and inaudible frequencies below 20 Hz"}},
        {"Dither", CLSID_CorvDither, CLSID_CorvDitherPage, IID_IYqDitherParams, 32, 6,
         {"(Default)", "Default all parameters"}},
        {"NoiseGate", CLSID_CorvNoiseGate, CLSID_CorvNoiseGatePage, IID_IYqNoiseGateParams, 32, 4,
         {"(Default)", "Default all parameters", "Strong beats only", "Long decay time", "Noise gate 1",
          "Noise gate 2", "Slow attack"}},
    };
    return cases;
}

}  // namespace effects_test
