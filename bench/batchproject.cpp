// batchproject.cpp - writes the project of bench/batchrender.sh: one audio
// track with one event that plays a WAV file whole from the timeline's
// start, at unity gain, without fades, in a project of the file's own rate
// and sample size.  The project is saved with the program's own project
// code, so that talun.exe's batch render of it does the work that `sox
// in.wav out.wav` does.
//
//   wine bin/batchproject.exe MEDIA.wav PROJECT.tal
#include <stdio.h>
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

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: batchproject MEDIA.wav PROJECT.tal\n");
        return 2;
    }
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    YqFindFileTypes(0x101);
    YQPROJECT* doc = Project_Create();
    if (!doc)
        return fail("cannot create", "the project", E_OUTOFMEMORY);
    YQMEDIA* media = nullptr;
    HRESULT hr = MediaPool_AddFile(doc, argv[1], nullptr, &media);
    YQMEDIASTREAM* stream = SUCCEEDED(hr) && media ? Media_FindStream(media, YQMT_AUDIO) : nullptr;
    if (!stream || !stream->Audio.Format.pwfx)
        return fail("cannot open", argv[1], FAILED(hr) ? hr : E_FAIL);
    const WAVEFORMATEX& wf = *stream->Audio.Format.pwfx;
    YQAUDIOSETTINGS audio{};
    Project_GetAudioSettings(doc, &audio);
    audio.nSampleRate = wf.nSamplesPerSec;
    audio.nBitsPerSample = wf.wBitsPerSample;
    Project_SetAudioSettings(doc, &audio);
    YQTRACK* track = nullptr;
    YQTRACKEVENT* event = nullptr;
    hr = Project_AddTrack(&track, doc, YQMT_AUDIO, -1, "Media");
    if (SUCCEEDED(hr))
        hr = Event_CreateWithLength(&event, doc, track, 0, stream->ntLength);
    if (SUCCEEDED(hr)) {
        YQREGION take{};
        take.ntStrmLength = stream->ntLength;
        hr = Event_CreateAndAddTake(doc, event, media, &take, 0, TRUE, TRUE);
    }
    if (SUCCEEDED(hr)) {
        Track_RebuildSegments(track);
        hr = Project_UpdateLength(doc);
    }
    if (FAILED(hr))
        return fail("cannot place", argv[1], hr);
    // It records into a folder every system has.
    lstrcpyA(doc->szRecordFolder, "C:\\");
    hr = ProjFile_SaveAs(doc, argv[2], 0, nullptr);
    if (FAILED(hr))
        return fail("cannot save", argv[2], hr);
    Project_Destroy(doc);
    YqReleaseFileTypes();
    return 0;
}
