// batchproject.cpp - writes the projects of bench/batchrender.sh, in a
// project of the first file's own rate and sample size, saved with the
// program's own project code:
//
//   wine bin/batchproject.exe MEDIA.wav PROJECT.tal
//       one audio track with one event that plays the file whole from the
//       timeline's start, at unity gain, without fades: talun.exe's batch
//       render of it does the work that `sox in.wav out.wav` does;
//   wine bin/batchproject.exe MEDIA1.wav MEDIA2.wav ... PROJECT.tal
//       one such track per file, all from the timeline's start (the work
//       of `sox -m`, without its division);
//   wine bin/batchproject.exe /demo MEDIA.wav PROJECT.tal
//       the example project's two tracks (examples/make-example.sh) with
//       their times stretched to the file's length: a "Tone" event of 6/7
//       of it with a fade in of 4/35 and a fade out of 2/7, and an "Echo"
//       event from 3/7 for 4/7 of it, from 1/7 into the file, at half gain;
//   wine bin/batchproject.exe /events N MEDIA.wav PROJECT.tal
//       N events on ten tracks, each a tenth of a second of the file one
//       after another (the project file of a large edit).
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <vector>
#include "talun/mediapool.h"
#include "talun/project.h"
#include "talun/projfile.h"
#include "talun/segments.h"
#include "talunk.h"
#include "yqfileio.h"

namespace {

int fail(const char* what, const char* name, HRESULT hr)
{
    fprintf(stderr, "batchproject: %s %s (0x%08lx)\n", what, name, (unsigned long)hr);
    return 1;
}

// One event on a new track playing the stream from offset for length.
HRESULT addEvent(YQPROJECT* doc, YQMEDIA* media, const char* name, NANOTIME start, NANOTIME length, NANOTIME offset,
                 YQTRACKEVENT** out)
{
    YQTRACK* track = nullptr;
    YQTRACKEVENT* event = nullptr;
    HRESULT hr = Project_AddTrack(&track, doc, YQMT_AUDIO, -1, name);
    if (SUCCEEDED(hr))
        hr = Event_CreateWithLength(&event, doc, track, start, length);
    if (SUCCEEDED(hr)) {
        YQREGION take{};
        take.ntStrmStart = offset;
        take.ntStrmLength = length;
        hr = Event_CreateAndAddTake(doc, event, media, &take, 0, TRUE, TRUE);
    }
    if (out)
        *out = event;
    return hr;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool demo = argc > 1 && !strcmp(argv[1], "/demo");
    const bool many = argc > 2 && !strcmp(argv[1], "/events");
    const long events = many ? atol(argv[2]) : 0;
    const int firstMedia = demo ? 2 : many ? 3 : 1;
    if (argc < firstMedia + 2 || ((demo || many) && argc != firstMedia + 2) || (many && events < 1)) {
        fprintf(stderr, "usage: batchproject MEDIA.wav [MEDIA.wav ...] PROJECT.tal\n"
                        "       batchproject /demo MEDIA.wav PROJECT.tal\n"
                        "       batchproject /events N MEDIA.wav PROJECT.tal\n");
        return 2;
    }
    const char* projectPath = argv[argc - 1];
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    YqFindFileTypes(0x101);
    YQPROJECT* doc = Project_Create();
    if (!doc)
        return fail("cannot create", "the project", E_OUTOFMEMORY);
    std::vector<YQMEDIA*> media;
    std::vector<NANOTIME> lengths;
    HRESULT hr = S_OK;
    for (int i = firstMedia; i < argc - 1; ++i) {
        YQMEDIA* m = nullptr;
        hr = MediaPool_AddFile(doc, argv[i], nullptr, &m);
        YQMEDIASTREAM* stream = SUCCEEDED(hr) && m ? Media_FindStream(m, YQMT_AUDIO) : nullptr;
        if (!stream || !stream->Audio.Format.pwfx)
            return fail("cannot open", argv[i], FAILED(hr) ? hr : E_FAIL);
        if (media.empty()) {
            const WAVEFORMATEX& wf = *stream->Audio.Format.pwfx;
            YQAUDIOSETTINGS audio{};
            Project_GetAudioSettings(doc, &audio);
            audio.nSampleRate = wf.nSamplesPerSec;
            audio.nBitsPerSample = wf.wBitsPerSample;
            Project_SetAudioSettings(doc, &audio);
        }
        media.push_back(m);
        lengths.push_back(stream->ntLength);
    }
    if (demo) {
        const NANOTIME l = lengths[0] / 35 * 35;  // the example's 1.75 s stretched
        YQTRACKEVENT* tone = nullptr;
        YQTRACKEVENT* echo = nullptr;
        hr = addEvent(doc, media[0], "Tone", 0, l * 6 / 7, 0, &tone);
        if (SUCCEEDED(hr))
            hr = addEvent(doc, media[0], "Echo", l * 3 / 7, l * 4 / 7, l / 7, &echo);
        if (SUCCEEDED(hr)) {
            YQFADE fade = tone->Fade;
            fade.ntIn = l * 4 / 35;
            fade.ntOut = l * 2 / 7;
            hr = Event_SetFades(tone, &fade);
        }
        if (SUCCEEDED(hr)) {
            YQFADE fade = echo->Fade;
            fade.dGain = 0.5f;
            hr = Event_SetFades(echo, &fade);
        }
    } else if (many) {
        const NANOTIME tenth = 1000000;
        std::vector<YQTRACK*> tracks(10, nullptr);
        for (YQTRACK*& t : tracks)
            if (SUCCEEDED(hr))
                hr = Project_AddTrack(&t, doc, YQMT_AUDIO, -1, "Edit");
        const LONGLONG pieces = lengths[0] / tenth > 0 ? lengths[0] / tenth : 1;
        for (long i = 0; i < events && SUCCEEDED(hr); ++i) {
            YQTRACKEVENT* event = nullptr;
            const long slot = i / 10;
            hr = Event_CreateWithLength(&event, doc, tracks[(size_t)(i % 10)], slot * tenth, tenth);
            if (SUCCEEDED(hr)) {
                YQREGION take{};
                take.ntStrmStart = (slot % pieces) * tenth;
                take.ntStrmLength = tenth;
                hr = Event_CreateAndAddTake(doc, event, media[0], &take, 0, TRUE, TRUE);
            }
        }
    } else {
        for (size_t i = 0; i < media.size() && SUCCEEDED(hr); ++i)
            hr = addEvent(doc, media[i], "Media", 0, lengths[i], 0, nullptr);
    }
    for (LONG i = 0; SUCCEEDED(hr) && i < doc->hTracks->count; ++i)
        Track_RebuildSegments(reinterpret_cast<YQTRACK**>(doc->hTracks->storage)[i]);
    if (SUCCEEDED(hr))
        hr = Project_UpdateLength(doc);
    if (FAILED(hr))
        return fail("cannot place", argv[firstMedia], hr);
    // It records into a folder every system has.
    lstrcpyA(doc->szRecordFolder, "C:\\");
    hr = ProjFile_SaveAs(doc, projectPath, 0, nullptr);
    if (FAILED(hr))
        return fail("cannot save", projectPath, hr);
    Project_Destroy(doc);
    YqReleaseFileTypes();
    return 0;
}
