// trimmerwave.cpp - repaints of the Trimmer's waveform pane, 1920 x 400,
// from the peaks of a stereo file of 1, 10 and 60 minutes at the zoom that
// shows the whole file and at one second per screen: a repaint of an
// unchanged view (the fetched peaks reused, the selection moved) and one
// after a scroll by a pixel (the peaks fetched again), beside the 16 ms
// budget of a frame.  The time must follow the pixels, not the file.
// Run by hand: wine bin/trimmerwave.exe [minutes...]
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <algorithm>
#include <string>
#include <vector>
#include "benchsupport.h"
#include "talun/trimmer.h"
#include "talunk/peakfile.h"
#include "yqfileio.h"

namespace {

const LONG kWidth = 1920, kHeight = 400, kRate = 44100;
const double kBudgetMs = 16;

// Writes a 16-bit stereo test file of the given length. Returns false only when the file cannot be
// created. The header's 32-bit sizes hold up to 405 minutes.
bool writeWav(const std::string& path, LONG minutes)
{
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return false;
    const DWORD frames = (DWORD)kRate * 60 * minutes, bytes = frames * 4;
    // Every field falls on its natural alignment, so the struct has no padding and can be written
    // as it stands as the 44-byte header. The RIFF size leaves out its own first 8 bytes, hence 36
    // + bytes.
    struct {
        char riff[4];
        DWORD size;
        char wave[4], fmt[4];
        DWORD fmtSize;
        WORD tag, channels;
        DWORD rate, avg;
        WORD align, bits;
        char data[4];
        DWORD dataSize;
    } h = {{'R', 'I', 'F', 'F'}, 36 + bytes, {'W', 'A', 'V', 'E'}, {'f', 'm', 't', ' '}, 16, 1, 2, (DWORD)kRate,
           (DWORD)kRate * 4, 4, 16, {'d', 'a', 't', 'a'}, bytes};
    DWORD written = 0;
    WriteFile(f, &h, sizeof h, &written, nullptr);
    // One second of interleaved samples, reused for each write, so memory use does not grow with
    // the file's length.
    std::vector<short> block((size_t)kRate * 2);
    for (DWORD s = 0; s < frames / kRate; ++s) {
        // The loudness changes from second to second between 0.2 and 1.0 of full swing, which
        // gives the drawn waveform a varying outline.
        const double env = 0.2 + 0.8 * fabs(sin(s / 13.0));
        for (LONG i = 0; i < kRate; ++i) {
            // The phase counts from the start of the file, so the sine runs on without a jump
            // between blocks.
            const double x = sin((s * kRate + i) * 0.0571);
            block[2 * i] = (short)(30000 * env * x);
            // The second channel is inverted and a third lower, so the two channels draw
            // differently.
            block[2 * i + 1] = (short)(-20000 * env * x);
        }
        WriteFile(f, block.data(), (DWORD)block.size() * 2, &written, nullptr);
    }
    CloseHandle(f);
    return true;
}

// Takes a copy because it sorts. The list must not be empty; with the 31 samples of each column
// the result is the one at index 15.
double medianMs(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<LONG> lengths = {1, 10, 60};
    if (argc > 1) {
        lengths.clear();
        for (int i = 1; i < argc; ++i)
            lengths.push_back(atol(argv[i]));
    }
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made from the screen's DC: a new memory DC holds a monochrome bitmap, and one compatible
    // with it would have no colours.
    HBITMAP bmp = CreateCompatibleBitmap(screen, kWidth, kHeight);
    SelectObject(dc, bmp);
    printf("Trimmer waveform %ld x %ld, stereo at %ld Hz, repaint from the peaks (median of 31)\n", (long)kWidth,
           (long)kHeight, (long)kRate);
    printf("  %-9s %-20s %12s %12s   budget\n", "minutes", "zoom", "unchanged", "scrolled");
    for (LONG minutes : lengths) {
        // The temporary path already ends in a backslash.
        const std::string path = std::string(folder) + "talun_trimmerwave_" + std::to_string(minutes) + ".wav";
        if (!writeWav(path, minutes)) {
            printf("cannot write %s\n", path.c_str());
            return 1;
        }
        IAudioPeak* peaks = nullptr;
        if (FAILED(YqAudioPeak_CreateInstance(&peaks, nullptr, path.c_str(), nullptr, 0, 0, YQPEAK_TEMPORARY)) ||
            FAILED(peaks->Build(-1, nullptr))) {
            printf("cannot build the peaks of %s\n", path.c_str());
            return 1;
        }
        static tTRIMMER t;
        // The trimmer is static and outlives the pass, so it is cleared to keep the state of the
        // previous length out of this one.
        memset(&t, 0, sizeof t);
        t.signature = TRIMMER_SIGNATURE;
        static YQMEDIA media;
        t.trimMedia = &media;
        // Counts frames, not single samples, and must agree with what writeWav wrote: 26,460,000
        // for 10 minutes.
        t.trimSampleCount = (LONGLONG)kRate * 60 * minutes;
        t.trimFormat.wFormatTag = WAVE_FORMAT_PCM;
        t.trimFormat.nChannels = 2;
        t.trimFormat.nSamplesPerSec = kRate;
        t.trimFormat.wBitsPerSample = 16;
        t.trimFormat.nBlockAlign = 4;
        t.trimPeaks = peaks;
        t.trimWaveColor = RGB(0, 128, 128);
        t.trimBackColor = RGB(255, 255, 255);
        tTRACKVIEW* v = &t.view;
        TrackView_Init(v, nullptr);
        v->ownerData = &t;
        v->dataPane.paneClass = &TrimmerWave_PaneClass;
        // No window exists here: the view is laid out directly at the bitmap's size, and the
        // pane's paint function is called on the memory DC.
        TrackView_Layout(v, kWidth, kHeight);
        const NANOTIME length = (NANOTIME)minutes * 60 * YQ_NT_SECOND;
        TrackView_SetProjectLength(v, length);
        // The two extremes of frames per pixel: a whole hour puts about 82,700 on each of the 1920
        // columns, one second about 23.
        struct Zoom {
            const char* name;
            NANOTIME span;
        } zooms[] = {{"whole file", length}, {"one second", YQ_NT_SECOND}};
        for (const Zoom& z : zooms) {
            TrackView_ScrollTo(v, 0, z.span, 1);
            const RECT clip = v->dataPane.paneRect;
            std::vector<double> unchanged, scrolled;
            for (int i = 0; i < 31; ++i) {
                // The selection start moves by one time unit per pass. From the second pass on,
                // the view itself stands where the last scrolled paint left it; the first pass
                // follows a change of zoom, and the median keeps that single sample from setting
                // the result.
                TrackView_SetSelection(v, z.span / 4 + i, z.span / 3, 0);
                double t0 = benchSeconds();
                TrimmerWave_PaneClass.Paint(v, &v->dataPane, dc, &clip);
                unchanged.push_back((benchSeconds() - t0) * 1000);
                // Counted from zero each time, so the rounding of the cast does not add up over
                // the passes. The scroll itself stays outside the timed part, as does the change
                // of selection above.
                TrackView_ScrollTo(v, (NANOTIME)((i + 1) * v->timePerPixel), z.span, 1);
                t0 = benchSeconds();
                TrimmerWave_PaneClass.Paint(v, &v->dataPane, dc, &clip);
                scrolled.push_back((benchSeconds() - t0) * 1000);
            }
            const double a = medianMs(unchanged), b = medianMs(scrolled);
            // The slower of the two medians decides the verdict, which does not affect the exit
            // code.
            printf("  %-9ld %-20s %9.2f ms %9.2f ms   %.0f ms %s\n", (long)minutes, z.name, a, b, kBudgetMs,
                   std::max(a, b) <= kBudgetMs ? "within" : "OVER");
        }
        // Comes after the last paint and before the release, while the trimmer still points at
        // valid peaks.
        TrimmerWave_PaneClass.Create(v, &v->dataPane, 1);
        peaks->Release();
        DeleteFileA(path.c_str());
    }
    // The bitmap is still selected into the DC and cannot be deleted until the DC is gone.
    DeleteDC(dc);
    DeleteObject(bmp);
    ReleaseDC(nullptr, screen);
    return 0;
}
