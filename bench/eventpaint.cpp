// eventpaint.cpp - full repaints of a track view's event area drawn from
// the peak files of its events: 32 stereo tracks at 1920 x 1080, at the
// zoom that shows the whole project and at one second per screen, for
// events of 1, 10 and 60 minutes, beside the 16 ms budget.  The time must
// follow the pixels painted, not the length of the media: the last lines
// give the ratio of the longest events' time to the shortest's, at the
// same picture size.  At 96,000 Hz the 60-minute media have more entries
// than a memory level may hold, so their zoomed-out reads come from the
// peak file's blocks and the copies made of them.
// Run by hand: wine bin/eventpaint.exe [rate=HZ] [minutes...]  (22,050 Hz
// and 1 10 60 unless given)
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <algorithm>
#include <string>
#include <vector>
#include "benchsupport.h"
#include "talun/eventpaint.h"
#include "yqfileio.h"
#include "talun/mediapool.h"
#include "talun/project.h"
#include "talun/viewservices.h"

namespace {

const NANOTIME kSecond = YQ_NT_SECOND;
const LONG kWidth = 1920, kHeight = 1080, kTracks = 32;
LONG g_rate = 22050;
const double kBudgetMs = 16;

LONG g_cachePeaks = 1;
YQPROJECT* g_doc = nullptr;

DWORD prefsRead(LONG setting, void* out, DWORD size)
{
    LONG value;
    if (setting == EVPREF_CACHEPEAKS)
        value = g_cachePeaks;
    else if (setting == YQPREF_QUICKFADES)
        value = 0;
    else
        return 0;
    if (size < sizeof value)
        return 0;
    memcpy(out, &value, sizeof value);
    return sizeof value;
}
YQPROJECT* currentProject(void) { return g_doc; }

// A stereo WAV of a sine under a slow envelope, written in one-second blocks.
bool writeWav(const std::string& path, LONG minutes)
{
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return false;
    const DWORD frames = (DWORD)g_rate * 60 * minutes, bytes = frames * 4;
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
    } h = {{'R', 'I', 'F', 'F'}, 36 + bytes, {'W', 'A', 'V', 'E'}, {'f', 'm', 't', ' '}, 16, 1, 2, (DWORD)g_rate,
           (DWORD)g_rate * 4, 4, 16, {'d', 'a', 't', 'a'}, bytes};
    DWORD written = 0;
    WriteFile(f, &h, sizeof h, &written, nullptr);
    std::vector<short> block((size_t)g_rate * 2);
    for (DWORD s = 0; s < frames / g_rate; ++s) {
        const double env = 0.2 + 0.8 * fabs(sin(s / 17.0));
        for (LONG i = 0; i < g_rate; ++i) {
            const double x = sin((s * g_rate + i) * 0.0713);
            block[2 * i] = (short)(30000 * env * x);
            block[2 * i + 1] = (short)(-18000 * env * x);
        }
        WriteFile(f, block.data(), (DWORD)block.size() * 2, &written, nullptr);
    }
    CloseHandle(f);
    return true;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The median time of the reads a repaint without the peak cache makes:
// one row of 1920 columns over the span from the peak object per track.
double peakReadMs(IAudioPeak* peaks, LONGLONG start, LONGLONG span, int runs)
{
    std::vector<short> out((size_t)kWidth * 2 * 2);
    std::vector<double> times;
    for (int i = 0; i < runs + 2; ++i) {
        const double t0 = benchSeconds();
        for (LONG t = 0; t < kTracks; ++t) {
            int got = 0;
            peaks->GetPeaks16(start, span, out.data(), kWidth, &got);
        }
        if (i >= 2)
            times.push_back((benchSeconds() - t0) * 1000);
    }
    return median(times);
}

struct Bench {
    tTRACKVIEW view{};
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    const uint32_t* pixels = nullptr;
    Bench()
    {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
        bi.bmiHeader.biWidth = kWidth;
        bi.bmiHeader.biHeight = -kHeight;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        dc = CreateCompatibleDC(nullptr);
        void* bits = nullptr;
        bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        pixels = static_cast<const uint32_t*>(bits);
        old = SelectObject(dc, bitmap);
    }
    ~Bench()
    {
        TrackPaint_FreeList(view.paintList);
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    void setView(YQPROJECT* doc, NANOTIME left, NANOTIME span)
    {
        tEVENTPAINTLIST* list = view.paintList;
        TrackView_Init(&view, nullptr);
        view.paintList = list;
        view.project = doc;
        view.dataRect = RECT{0, 0, kWidth, kHeight};
        view.dataWidth = view.scaleWidth = kWidth;
        view.dataHeight = kHeight;
        view.dataPane.paneRect = view.dataRect;
        view.vSpan = view.vScaleHeight = kHeight;
        view.leftTime = left;
        view.viewSpan = span;
        // As the view's zoom sets it: the grid and the ruler's ticks space
        // their lines by it (left at 0, they would stand a millisecond
        // apart and their count would follow the span shown).
        view.timePerPixel = (double)span / view.scaleWidth;
        view.rowEnd = kTracks;
        view.trackColorCount = EV_TRACKCOLORS;
        view.selAnchor = -kSecond;
    }
    // The median of full repaints (after two that warm the caches up).
    double repaintMs(int runs)
    {
        std::vector<double> times;
        for (int i = 0; i < runs + 2; ++i) {
            const double t0 = benchSeconds();
            TrackPaint_PaintEventPane(&view, &view.dataPane, dc, &view.dataRect);
            GdiFlush();
            if (i >= 2)
                times.push_back((benchSeconds() - t0) * 1000);
        }
        return median(times);
    }
    // The pixels in a waveform colour of the last repaint: the peaks were
    // read and drawn, not skipped.
    LONG wavePixels() const
    {
        GdiFlush();
        LONG n = 0;
        for (LONG i = 0; i < kWidth * kHeight; ++i) {
            const uint32_t p = pixels[i] & 0xFFFFFF;
            for (LONG c = 0; c < EV_TRACKCOLORS; ++c) {
                const COLORREF w = g_TrackColors[c][0];
                if (p == (((w & 0xFF) << 16) | (w & 0xFF00) | ((w >> 16) & 0xFF))) {
                    ++n;
                    break;
                }
            }
        }
        return n;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    std::vector<LONG> lengths = {1, 10, 60};
    if (argc > 1) {
        lengths.clear();
        for (int i = 1; i < argc; ++i)
            if (strncmp(argv[i], "rate=", 5) == 0)
                g_rate = atol(argv[i] + 5);
            else
                lengths.push_back(atol(argv[i]));
        if (lengths.empty())
            lengths = {1, 10, 60};
    }
    if (g_rate < 8000 || g_rate > 192000) {
        printf("rate=%ld: give a rate of 8000 to 192000 Hz\n", (long)g_rate);
        return 1;
    }
    static FRAMESERVICES frame = {};
    frame.PrefsRead = prefsRead;
    frame.GetCurrentProject = currentProject;
    Frame_RegisterServices(&frame);
    Playback_RegisterOwnServices();
    YqFindFileTypes(0x101);
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    printf("event area 1920 x 1080, %ld stereo tracks at %ld Hz, full repaint from the peak files (median of 15)\n",
           (long)kTracks, (long)g_rate);
    printf("  %-9s %-22s %12s %12s   budget   waveform pixels   peak reads (cache off)\n", "minutes", "zoom",
           "cache off", "cache on");
    struct Figure {
        LONG minutes;
        double ms[2][2];  // [zoom][cache]
        double reads[2];  // [zoom]
    };
    std::vector<Figure> figures;
    bool allOk = true;
    for (LONG minutes : lengths) {
        const std::string path = std::string(folder) + "talun_eventpaint_" + std::to_string(minutes) + ".wav";
        if (!writeWav(path, minutes)) {
            printf("cannot write %s\n", path.c_str());
            return 1;
        }
        g_doc = Project_Create();
        YQMEDIA* media = nullptr;
        if (MediaPool_AddFile(g_doc, path.c_str(), nullptr, &media) != S_OK) {
            printf("cannot add %s\n", path.c_str());
            return 1;
        }
        YQMEDIASTREAM* stream = Media_FindStream(media, YQMT_AUDIO);
        IAudioPeak* peaks = nullptr;
        const double b0 = benchSeconds();
        if (FAILED(YqAudioPeak_CreateInstance(&peaks, nullptr, path.c_str(), nullptr, 0, 0, YQPEAK_TEMPORARY)) ||
            FAILED(peaks->Build(-1, nullptr))) {
            printf("cannot build the peaks of %s\n", path.c_str());
            return 1;
        }
        const double buildSeconds = benchSeconds() - b0;
        tYQPEAKFILEHEADER header{};
        peaks->GetHeader(&header, sizeof header);
        if (peaks->IsValid() != 1 || header.nSourceFrames != (LONGLONG)g_rate * 60 * minutes) {
            printf("the peaks of %s are not whole (%lld frames)\n", path.c_str(), (long long)header.nSourceFrames);
            return 1;
        }
        // The first read zoomed out over the whole length, which makes the
        // coarse copies of the blocks where there is no memory level.
        double firstReadMs;
        {
            std::vector<short> out((size_t)kWidth * 2 * 2);
            int got = 0;
            const double f0 = benchSeconds();
            peaks->GetPeaks16(0, header.nSourceFrames, out.data(), kWidth, &got);
            firstReadMs = (benchSeconds() - f0) * 1000;
        }
        stream->Audio.pPeaks = peaks;
        const NANOTIME length = stream->ntLength;
        for (LONG i = 0; i < kTracks; ++i) {
            YQTRACK* t = nullptr;
            Project_AddTrack(&t, g_doc, YQMT_AUDIO, -1, nullptr);
            t->cvSize = kHeight / kTracks;
            YQTRACKEVENT* e = nullptr;
            Event_CreateWithLength(&e, g_doc, t, 0, length);
            YQREGION templ{};
            templ.ntStrmLength = length;
            Event_CreateAndAddTake(g_doc, e, media, &templ, 0, TRUE, TRUE);
        }
        Project_UpdateLength(g_doc);
        struct Zoom {
            const char* name;
            NANOTIME left, span;
        } zooms[] = {{"whole project", 0, length}, {"one second per screen", length / 2, kSecond}};
        Figure figure{minutes, {}};
        for (LONG zi = 0; zi < 2; ++zi) {
            const Zoom& z = zooms[zi];
            double* ms = figure.ms[zi];
            LONG drawn[2] = {0, 0};
            for (LONG cache = 0; cache < 2; ++cache) {
                g_cachePeaks = cache;
                Bench bench;
                bench.setView(g_doc, z.left, z.span);
                ms[cache] = bench.repaintMs(15);
                drawn[cache] = bench.wavePixels();
            }
            figure.reads[zi] = peakReadMs(peaks, (LONGLONG)((double)z.left * g_rate / kSecond),
                                          (LONGLONG)((double)z.span * g_rate / kSecond), 15);
            const bool ok = ms[0] <= kBudgetMs && ms[1] <= kBudgetMs && drawn[0] > 0 && drawn[0] == drawn[1];
            allOk = allOk && ok;
            printf("  %-9ld %-22s %9.2f ms %9.2f ms   %.0f ms  %9ld%s  %s   %6.2f ms\n", (long)minutes, z.name, ms[0],
                   ms[1], kBudgetMs, (long)drawn[0], drawn[0] == drawn[1] ? "" : " (cache differs)",
                   ok ? "ok  " : "OVER", figure.reads[zi]);
        }
        figures.push_back(figure);
        printf("  (peak file of %ld minutes, %lld frames in blocks of %lu, built in %.2f s; its first whole-length "
               "read %.2f ms, beside the %.0f ms budget)\n",
               (long)minutes, (long long)header.nSourceFrames, (unsigned long)header.nBlockFrames, buildSeconds,
               firstReadMs, kBudgetMs);
        // The peak object owns its source: the pool, which frees the source
        // of the peaks it builds itself, does not get it back.
        stream->Audio.pPeaks = nullptr;
        peaks->Release();
        Project_Destroy(g_doc);
        g_doc = nullptr;
        DeleteFileA(path.c_str());
    }
    if (figures.size() > 1) {
        const Figure& a = figures.front();
        const Figure& b = figures.back();
        printf("time at %ld minutes over time at %ld minutes, the same 1920 x 1080 painted (1.00 is flat):\n",
               (long)b.minutes, (long)a.minutes);
        const char* names[2] = {"whole project", "one second per screen"};
        for (LONG zi = 0; zi < 2; ++zi)
            printf("  %-22s cache off %.2f   cache on %.2f   peak reads %.2f\n", names[zi],
                   b.ms[zi][0] / a.ms[zi][0], b.ms[zi][1] / a.ms[zi][1], b.reads[zi] / a.reads[zi]);
    }
    printf("%s\n", allOk ? "every repaint within the budget" : "some repaints OVER the budget");
    Frame_RegisterServices(nullptr);
    YqReleaseFileTypes();
    return 0;
}
