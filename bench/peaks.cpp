// peaks.cpp - time to build the peak file of a 10-minute 44.1 kHz stereo
// 16-bit WAV, beside a plain read of the same file in the same run.
//
// The WAV is generated in the temporary folder and read once before the
// timings so that both runs find it in the cache.  Figures are seconds and
// megabytes of audio per second.
#include <windows.h>
#include <math.h>
#include <stdio.h>
#include <string>
#include <vector>
#include "talunk.h"
#include "benchsupport.h"

namespace {

double seconds()
{
    static LARGE_INTEGER freq = [] { LARGE_INTEGER f; QueryPerformanceFrequency(&f); return f; }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return (double)t.QuadPart / (double)freq.QuadPart;
}

const DWORD kFrames = 44100 * 600;

bool writeWav(const std::string& path)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    const DWORD data = kFrames * 4;
    WAVEFORMATEX w = {WAVE_FORMAT_PCM, 2, 44100, 44100 * 4, 4, 16, 0};
    BYTE header[44];
    memcpy(header, "RIFF", 4);
    DWORD v = 36 + data;
    memcpy(header + 4, &v, 4);
    memcpy(header + 8, "WAVEfmt ", 8);
    v = 16;
    memcpy(header + 16, &v, 4);
    memcpy(header + 20, &w, 16);
    memcpy(header + 36, "data", 4);
    memcpy(header + 40, &data, 4);
    DWORD put = 0;
    bool ok = WriteFile(h, header, 44, &put, nullptr) != FALSE;
    std::vector<short> chunk(2 * 44100);
    unsigned x = 1;
    for (DWORD f = 0; ok && f < kFrames; f += 44100) {
        for (int i = 0; i < 44100; ++i) {
            x = x * 1103515245u + 12345u;
            chunk[2 * i] = (short)(20000 * sin((f + i) * 0.0627) + ((x >> 16) & 1023));
            chunk[2 * i + 1] = (short)(12000 * sin((f + i) * 0.0113) - ((x >> 8) & 511));
        }
        ok = WriteFile(h, chunk.data(), (DWORD)(chunk.size() * 2), &put, nullptr) != FALSE;
    }
    CloseHandle(h);
    return ok;
}

// Reads the whole file in 64 KB pieces and folds it into a checksum.
double plainRead(const std::string& path, unsigned* sum)
{
    const double start = seconds();
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    std::vector<BYTE> buf(65536);
    DWORD got = 0;
    unsigned s = 0;
    while (ReadFile(h, buf.data(), (DWORD)buf.size(), &got, nullptr) && got)
        for (DWORD i = 0; i < got; i += 64)
            s += buf[i];
    CloseHandle(h);
    *sum = s;
    return seconds() - start;
}

double build(const std::string& path, int flags, HRESULT* hr)
{
    IAudioPeak* peak = nullptr;
    const double start = seconds();
    *hr = YqAudioPeak_CreateInstance(&peak, nullptr, path.c_str(), nullptr, 256, -1, 0);
    if (SUCCEEDED(*hr))
        *hr = peak->Build(flags, nullptr);
    const double t = seconds() - start;
    if (peak)
        peak->Release();
    return t;
}

}  // namespace

int main()
{
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    std::string wav = std::string(dir) + "yqpeakbench.wav";
    printf("generating %s (10 min, 44.1 kHz stereo 16-bit)...\n", wav.c_str());
    if (!writeWav(wav)) {
        printf("cannot write the file\n");
        return 1;
    }
    const double mb = kFrames * 4.0 / 1e6;
    unsigned sum = 0;
    plainRead(wav, &sum);  // warm the cache
    for (int run = 0; run < 3; ++run) {
        double read = plainRead(wav, &sum);
        HRESULT hr8, hr16;
        double b8 = build(wav, -2, &hr8);
        double b16 = build(wav, -1, &hr16);
        printf("plain read %.3f s (%.0f MB/s)   build 8-bit %.3f s (%.0f MB/s, %08lX)   "
               "build 16-bit %.3f s (%.0f MB/s, %08lX)   [%u]\n",
               read, mb / read, b8, mb / b8, (unsigned long)hr8, b16, mb / b16, (unsigned long)hr16, sum & 0xFF);
        benchKey("plain read", "MBs", mb / read);
        benchKey("peak build 8", "MBs", mb / b8);
        benchKey("peak build 16", "MBs", mb / b16);
    }
    std::string yqk = std::string(dir) + "yqpeakbench.yqk";
    DeleteFileA(yqk.c_str());
    DeleteFileA(wav.c_str());
    return 0;
}
