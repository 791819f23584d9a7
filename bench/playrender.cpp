// playrender.cpp - the play engine's offline render of a project: 32 stereo
// tracks, each one 60 s event of a 16-bit WAV file with fade-in and
// fade-out, a static pan and a gain envelope, rendered through the mix
// callback in 2,048-frame requests as the offline render stream asks for
// them.  Prints the render's speed in times real time ("@playrender.xrt").
//
//   wine bin/playrender.exe FOLDER    (FOLDER holds t00.wav .. t31.wav)
//
// bench/playrender.sh makes the files with sox, runs this and measures
// `sox -m` of the same 32 files in the same run.
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <vector>
#include "benchsupport.h"
#include "envelopefixture.h"
#include "talun/diskreader.h"
#include "talun/engine.h"
#include "talun/mediapool.h"
#include "talun/playengine.h"
#include "talun/project.h"
#include "talun/segments.h"
#include "talunk.h"
#include "yqfileio.h"

namespace {

constexpr int kTracks = 32;
constexpr DWORD kRate = 44100;
constexpr LONG kSeconds = 60;

tENVELOPE* gainEnvelope(YQTRACK* t)
{
    tENVELOPE* e = addTrackEnvelope(t, 0);
    for (int i = 0; i <= 6; ++i) {
        tENVPOINT p{};
        p.time = (LONGLONG)i * 10 * YQ_NT_SECOND;
        p.value = (i % 2) ? 0.5f : 1.0f;
        p.curve = (i % 3) - 1 ? 1 : 2;
        YqList_InsertList(e->points, -1, &p, 1);
    }
    return e;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: playrender FOLDER (with t00.wav .. t31.wav)\n");
        return 2;
    }
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    YqFindFileTypes(0x101);
    YQPROJECT* doc = Project_Create();
    if (!doc || FAILED(PlayEngine_StartThreads())) {
        fprintf(stderr, "playrender: no project or no engine threads\n");
        return 1;
    }
    for (int i = 0; i < kTracks; ++i) {
        char path[MAX_PATH];
        snprintf(path, sizeof(path), "%s\\t%02d.wav", argv[1], i);
        YQMEDIA* m = nullptr;
        if (MediaPool_AddFile(doc, path, nullptr, &m) != S_OK) {
            fprintf(stderr, "playrender: cannot open %s\n", path);
            return 1;
        }
        YQTRACK* t = nullptr;
        Project_AddTrack(&t, doc, YQMT_AUDIO, -1, nullptr);
        const float pan = (float)(i % 9 - 4) / 4.0f;
        memcpy(&t->Audio.adwMix[0], &pan, sizeof(pan));
        t->Audio.flLevel = 0.7f;
        YQTRACKEVENT* e = nullptr;
        Event_CreateWithLength(&e, doc, t, 0, kSeconds * YQ_NT_SECOND);
        YQREGION templ{};
        templ.ntStrmLength = kSeconds * YQ_NT_SECOND;
        Event_CreateAndAddTake(doc, e, m, &templ, 0, TRUE, TRUE);
        YQFADE fade = e->Fade;
        fade.ntIn = 2 * YQ_NT_SECOND;
        fade.ntOut = 3 * YQ_NT_SECOND;
        fade.iCurveIn = 1;
        fade.iCurveOut = 2;
        Event_SetFades(e, &fade);
        Event_SetFadeCurves(e, &fade);
        gainEnvelope(t);
        Track_RebuildSegments(t);
    }
    WAVEFORMATEX format = benchFormat(WAVE_FORMAT_IEEE_FLOAT, 32, 2, kRate);
    tMIXUSERVALUE user{doc, nullptr};
    PlayEngine_SetFileRender(TRUE);
    const LONG step = 2048;
    const LONGLONG total = (LONGLONG)kSeconds * kRate;
    std::vector<float> buffer((size_t)step * 2), scratch((size_t)step * 2);
    double sum = 0.0;
    const double t0 = benchSeconds();
    PlayEngine_MixCallback(nullptr, 3, (DWORD_PTR)&user, &format, nullptr, -1, (DWORD)-1, 1.0, 0, 0, nullptr, -1);
    LONG failed = 0;
    for (LONGLONG at = 0; at < total; at += step) {
        const LONG n = (LONG)(total - at < step ? total - at : step);
        const LONG r = PlayEngine_MixCallback(nullptr, 16, (DWORD_PTR)&user, &format, buffer.data(), 0, 0x02000000,
                                              1.0, at, n, scratch.data(), -1);
        if (r < 0 && r != -2)
            ++failed;
        sum += buffer[0];
    }
    PlayEngine_MixCallback(nullptr, 1, (DWORD_PTR)&user, &format, nullptr, -1, (DWORD)-1, 1.0, 0, 0, nullptr, -1);
    const double seconds = benchSeconds() - t0;
    PlayEngine_SetFileRender(FALSE);
    printf("play engine offline render: %d stereo tracks x %ld s, fades, pan, gain envelope: %.3f s, %.1f x real "
           "time (%ld failed requests, check %g)\n",
           kTracks, (long)kSeconds, seconds, kSeconds / seconds, (long)failed, sum);
    benchKey("playrender", "xrt", kSeconds / seconds);
    PlayEngine_StopThreads();
    Project_Destroy(doc);
    YqReleaseFileTypes();
    return failed ? 1 : 0;
}
