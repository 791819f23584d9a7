// dsavifilteradapter.cpp - the file library's DirectShow AVI filter on
// damaged AVI files (the media reader's samples): an information-only open
// with every stream's information, then a full open with the audio read
// to its end and every video frame handed out, each frame checked against
// the size its stream information gives.
#include "campaign.h"
#include "filterbystring.h"
#include "yqfileio.h"
#include "process_counts.h"

#include <objbase.h>

namespace mutation {

extern const Adapter dsAviAdapter;

namespace {

const char kFilterString[] = "DX Video for Windows (*.avi)|*.avi|";
IYqFileFilter* g_filter = nullptr;

std::vector<Sample> samples() { return dsAviAdapter.samples(); }

void readStreams(Mutant& m, YQFILTERFILE file, DWORD mode)
{
    YQFILEINFO info = {};
    if (FAILED(g_filter->GetFileInfo(file, &info, YQFILEINFO_NOTEXTS)))
        return;
    if (info.streamCount < 0 || info.streamCount > 64)
        m.fail("%ld streams", (long)info.streamCount);
    for (LONG i = 0; i < info.streamCount && i < 64; ++i) {
        YQFILTERSTREAM s = 0;
        if (FAILED(g_filter->OpenStream(file, i, mode, nullptr, &s)))
            continue;
        YQSTREAMINFO si = {};
        if (SUCCEEDED(g_filter->GetStreamInfo(s, &si, 0)) && !(mode & YQOPEN_INFO)) {
            if (si.kind == YQSTREAM_AUDIO && si.format) {
                const DWORD align = ((const WAVEFORMATEX*)si.format)->nBlockAlign;
                for (int k = 0; align && align <= 64 && k < 64; ++k) {
                    LONG got = 0;
                    uint8_t* buffer = m.buffer(256 * align);
                    g_filter->Read(s, buffer, 256, &got);
                    if (got < 0 || got > 256)
                        m.fail("a read of 256 frames answers %ld", (long)got);
                    if (got <= 0)
                        break;
                }
            } else if (si.kind == YQSTREAM_VIDEO && si.format) {
                const DWORD size = ((const BITMAPINFOHEADER*)si.format)->biSizeImage;
                for (int k = 0; k < 16; ++k) {
                    void* bits = nullptr;
                    if (FAILED(g_filter->ReadFrame(s, &bits, nullptr)) || !bits)
                        break;
                    if (size < (1u << 24)) {
                        uint8_t* copy = m.buffer(size);
                        memcpy(copy, bits, size);
                    }
                }
            }
        }
        g_filter->FreeStreamInfo(&si);
        g_filter->CloseStream(s);
    }
    YqFreeFileInfo(&info);
}

void read(Mutant& m)
{
    if (!g_filter) {
        m.fail("the filter is not in the list");
        return;
    }
    for (DWORD mode : {(DWORD)YQOPEN_INFO, (DWORD)0}) {
        YQFILTERFILE file = 0;
        const HRESULT hr = g_filter->Open(m.path().c_str(), mode, &file);
        if (m.pristine())
            m.require(hr == S_OK, "the undamaged file does not open");
        if (FAILED(hr))
            continue;
        readStreams(m, file, mode);
        g_filter->Close(file);
    }
}

unsigned g_graphHandlesPerFile = 0;

void setUp()
{
    dsAviAdapter.setUp();
    // Each stream of a full open builds its own graph, and the open checks
    // the video's decoder with one more.
    g_graphHandlesPerFile = *dsAviAdapter.platformHandlesPerFile * 3;
    YqFindFileTypes(0x101);
    g_filter = filterByString(kFilterString);
}

void tearDown()
{
    g_filter = nullptr;
    YqReleaseFileTypes();
    dsAviAdapter.tearDown();
}

}  // namespace

extern const Adapter dsAviFilterAdapter = {".avi", samples, read, setUp, tearDown, &g_graphHandlesPerFile};

}  // namespace mutation
