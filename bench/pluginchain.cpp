// pluginchain.cpp - the audio plug-in graph's cost per plug-in and block:
// chains of 1, 4 and 8 pass-through plug-ins (the test float filter at
// gain 1.0) on stereo float at 256- and 1024-frame blocks, in place, beside
// a plain copy of the same bytes in the same run.
//
// The test filters are registered from the build's bin folder first
// (regsvr32), as the tests do.  Run: wine build/bin/pluginchain.exe
#include <windows.h>
#include <objbase.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>
#include "talunk.h"
#include "benchsupport.h"
#include "registration.h"

namespace {

const CLSID kPassThrough = {0x6B1E2F10, 0x4C1D, 0x4E8A, {0x9A, 0x11, 0x3D, 0x52, 0x70, 0x1A, 0x10, 0x02}};

void YQAPI dropOutput(IYQGraph*, DWORD code, DWORD_PTR, IMediaSample* sample, BYTE*, LONG, BOOL)
{
    if (code == YQGRAPH_CB_BUFFER && sample)
        sample->Release();
}

}  // namespace

int main()
{
    CoInitialize(nullptr);
    if (!registerTestFilters()) {
        printf("the test filters (testfilters.dll) could not be registered\n");
        return 1;
    }
    int listed = 0;
    YqPlugIn_FreeList(YqPlugIn_CreateList(&listed, YQPLUGIN_DIRECTX));
    WAVEFORMATEX f = benchFormat(WAVE_FORMAT_IEEE_FLOAT, 32, 2, 44100);
    printf("plug-in graph, stereo float, in place: microseconds per plug-in per block\n");
    printf("%8s %8s %14s %14s %12s\n", "plug-ins", "frames", "host us/plug", "copy us/block", "host/copy");
    for (LONG frames : {256L, 1024L}) {
        const size_t bytes = (size_t)frames * f.nBlockAlign;
        BenchVector<BYTE> source(bytes, 1), target(bytes);
        const double copyRate = benchRate(bytes, [&] { memcpy(target.data(), source.data(), bytes); });
        const double copyUs = bytes / copyRate;  // MB/s -> microseconds per block
        for (int plugins : {1, 4, 8}) {
            IYQGraph* g = nullptr;
            if (FAILED(YqAudio_CreateGraphObject((void**)&g)))
                return 1;
            g->InitNew();
            g->SetFormat(&f);
            DWORD duration[2] = {(DWORD)((LONGLONG)frames * 10000000 / 44100 + 1), 0};
            g->SetParam(YQGRAPH_PARAM_DURATION, duration);
            g->Open(0, dropOutput, 0);
            for (int i = 0; i < plugins; ++i)
                if (g->AddFilter(kPassThrough, nullptr, nullptr) != S_OK) {
                    printf("the pass-through plug-in could not be added\n");
                    return 1;
                }
            g->Connect();
            g->Run();
            const double rate = benchRate(bytes, [&] {
                BYTE* data = nullptr;
                LONG size = 0;
                if (g->GetBuffer(&data, &size) == S_OK) {
                    memcpy(data, source.data(), bytes);
                    g->Process(data, (LONG)bytes, nullptr);
                }
            });
            // The host's share: the whole block's time less the copy into the buffer.
            const double blockUs = bytes / rate;
            const double hostUs = (blockUs - copyUs) / plugins;
            printf("%8d %8ld %14.3f %14.3f %12.2f\n", plugins, frames, hostUs, copyUs, hostUs / copyUs);
            g->Stop(FALSE);
            g->Disconnect();
            g->Release();
        }
    }
    CoUninitialize();
    return 0;
}
