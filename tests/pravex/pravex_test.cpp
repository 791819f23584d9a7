// pravex_test.cpp - the playing build of the media reader (pravex.dll):
// its own record, reading through the system's Windows Media reader,
// seeks that report the frame reached, frames with their stream times, and
// playback into a window whose position advances.  The interop halves write
// their results into the script's folder (tests/pravex/interop/
// pravex_test.py judges them against ffmpeg's decode with numpy).
#include <windows.h>
#include <dshow.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "darvix.h"
#include "display_check.h"
#include "talunk/list.h"
#include "test_paths.h"
#include "windowcapture.h"

namespace {

// The system's reader of Windows Media files, which reads any file its
// decoders know and names its streams on output pins.
const CLSID kAsfReader = {0x187463A0, 0x5BB7, 0x11D3, {0xAC, 0xBE, 0x00, 0x80, 0xC7, 0x5E, 0x24, 0x6E}};
const CLSID kAviSplitter = {0x1B544C20, 0xFD0B, 0x11CE, {0x8C, 0x63, 0x00, 0xAA, 0x00, 0x44, 0xB5, 0x1E}};

struct ComScope {
    ComScope() { CoInitialize(nullptr); }
    ~ComScope() { CoUninitialize(); }
};

std::wstring widen(const std::string& s)
{
    std::wstring w(s.size() + 1, L'\0');
    MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, &w[0], (int)w.size());
    w.resize(wcslen(w.c_str()));
    return w;
}

std::string outPath(const char* name) { return interopOutDir() + "\\" + name; }

void writeFile(const std::string& path, const void* data, size_t bytes)
{
    std::ofstream f(path, std::ios::binary);
    f.write((const char*)data, (std::streamsize)bytes);
}

// A record closed and freed with its scope.
struct Record {
    DARVIX_INFO info = {};
    bool opened = false;
    ~Record()
    {
        if (opened) {
            DarvixCloseStream(&info);
            DarvixClose(&info);
        }
        if (info.pLastFilter) {
            info.pLastFilter->Release();
            info.pLastFilter = nullptr;
        }
        DarvixFreeStruct(&info);
    }
};

HRESULT openFile(Record& r, const std::wstring& path)
{
    r.info.clsid = kAsfReader;
    const HRESULT hr = DarvixOpen(path.c_str(), &r.info, DARVIX_OPEN_READ);
    r.opened = SUCCEEDED(hr);
    return hr;
}

// The first stream of a kind, or -1.
int streamOf(Record& r, DWORD kind)
{
    for (DWORD i = 0; i < r.info.streamCount; ++i) {
        DWORD k = 0;
        if (SUCCEEDED(DarvixGetStreamType(&r.info, i, &k)) && k == kind)
            return (int)i;
    }
    return -1;
}

}  // namespace

TEST(PravexRecord, RefusesWhatItCannotDo)
{
    ComScope com;
    DARVIX_INFO info = {};
    DWORD kind = 7;
    EXPECT_EQ(E_INVALIDARG, DarvixGetStreamType(&info, 0, &kind));
    EXPECT_EQ(0u, kind);
    EXPECT_EQ(E_INVALIDARG, DarvixDefaultRender(&info, nullptr, nullptr));
    EXPECT_EQ(E_INVALIDARG, DarvixSetVideoWindow(&info, nullptr, nullptr));
    LONGLONG pos = 5;
    EXPECT_EQ(E_INVALIDARG, DarvixGetPlayPos(&info, &pos));
    EXPECT_EQ(0, pos);
    // Without seeking there is nothing to seek and no count.
    LONGLONG actual = -1;
    EXPECT_EQ(S_OK, DarvixSeekStream(&info, 100, &actual, 0));
    LARGE_INTEGER n;
    n.QuadPart = 9;
    EXPECT_EQ(S_OK, DarvixGetNumSamples(&info, &n));
    EXPECT_EQ(0, n.QuadPart);
    const void* bits = reinterpret_cast<const void*>(1);
    LONGLONG t0 = 0, t1 = 0;
    EXPECT_EQ(E_INVALIDARG, DarvixGetFrameBitsTime(&info, &bits, nullptr, &t0, &t1));
    EXPECT_EQ(nullptr, bits);
    // The record of this build is its own: the window flag and the spare
    // word after the names are there, the push source is not.
    static_assert(offsetof(DARVIX_INFO, pRenderer) == offsetof(DARVIX_INFO, pEndFilter) + sizeof(void*),
                  "the renderer comes right after the end filter");
    static_assert(offsetof(DARVIX_INFO, hasVideoWindow) == offsetof(DARVIX_INFO, timeFormat) + sizeof(GUID),
                  "the window flag follows the time format");
    static_assert(offsetof(DARVIX_INFO, reserved2) == offsetof(DARVIX_INFO, filterName) + 256, "the spare word ends it");
}

namespace {

// A reference count read without changing it.
ULONG refsOf(IUnknown* u)
{
    u->AddRef();
    return u->Release();
}

// A record holding a live graph, with one stream, as an opened file's
// record would: calls that take it act on the graph.
struct GraphRecord {
    DARVIX_INFO info = {};
    IUnknown* graph = nullptr;
    GraphRecord()
    {
        if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, (void**)&graph)))
            return;
        graph->QueryInterface(IID_IGraphBuilder, (void**)&info.pGraph);
        graph->QueryInterface(IID_IMediaControl, (void**)&info.pMediaControl);
        graph->QueryInterface(IID_IMediaSeeking, (void**)&info.pMediaSeeking);
        info.streamCount = 1;
        info.streamKind = DARVIX_KIND_VIDEO;
        info.framesPerSecond = 25;
    }
    ~GraphRecord()
    {
        for (IUnknown** u : {(IUnknown**)&info.pGraph, (IUnknown**)&info.pMediaControl, (IUnknown**)&info.pMediaSeeking})
            if (*u)
                (*u)->Release();
        if (graph)
            graph->Release();
    }
};

}  // namespace

// The other build keeps its renderer in the words this build leaves unused,
// and its push source where this build keeps its renderer: a record of it
// is refused by every call, which neither uses nor releases what it holds.
TEST(PravexRecord, TakesNoRecordOfTheOtherBuild)
{
    ComScope com;
    typedef HRESULT (*Call)(DARVIX_INFO*);
    static const struct {
        const char* name;
        Call call;
    } kCalls[] = {
        {"GetNumSamples", [](DARVIX_INFO* i) { LARGE_INTEGER n; return DarvixGetNumSamples(i, &n); }},
        {"GetStreamLength", [](DARVIX_INFO* i) { double s; return DarvixGetStreamLength(i, &s); }},
        {"SeekStream", [](DARVIX_INFO* i) { LONGLONG a; return DarvixSeekStream(i, 0, &a, 0); }},
        {"ReadAudioSamples", [](DARVIX_INFO* i) { BYTE b[64]; DWORD n; return DarvixReadAudioSamples(i, b, 4, &n); }},
        {"GetFrameBits", [](DARVIX_INFO* i) { const void* b; LONG n; return DarvixGetFrameBits(i, &b, &n); }},
        {"GetFrameBitsTime", [](DARVIX_INFO* i) { const void* b; LONGLONG t0, t1; return DarvixGetFrameBitsTime(i, &b, nullptr, &t0, &t1); }},
        {"GetStreamType", [](DARVIX_INFO* i) { DWORD k; return DarvixGetStreamType(i, 0, &k); }},
        {"GetPlayPos", [](DARVIX_INFO* i) { LONGLONG p; return DarvixGetPlayPos(i, &p); }},
        {"StartPlay", [](DARVIX_INFO* i) { return DarvixStartPlay(i, 0); }},
        {"PausePlay", [](DARVIX_INFO* i) { return DarvixPausePlay(i, 0); }},
        {"SetVideoWindow", [](DARVIX_INFO* i) { return DarvixSetVideoWindow(i, nullptr, nullptr); }},
        {"DefaultRender", [](DARVIX_INFO* i) { return DarvixDefaultRender(i, nullptr, nullptr); }},
        {"StopRaw", [](DARVIX_INFO* i) { return DarvixStopRaw(i); }},
        {"DelLastFilter", [](DARVIX_INFO* i) { return DarvixDelLastFilter(i); }},
        {"CloseStream", [](DARVIX_INFO* i) { return DarvixCloseStream(i); }},
        {"Close", [](DARVIX_INFO* i) { return DarvixClose(i); }},
    };

    // Taken as its own, the record answers from its graph.
    {
        GraphRecord own;
        ASSERT_NE(nullptr, own.info.pMediaSeeking);
        LONGLONG pos = -1;
        EXPECT_EQ(S_OK, DarvixGetPlayPos(&own.info, &pos));
        EXPECT_EQ(0, pos);
    }

    IUnknown* foreign = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, (void**)&foreign));
    for (int variant = 0; variant < 3; ++variant) {
        GraphRecord r;
        ASSERT_NE(nullptr, r.info.pMediaSeeking);
        if (variant == 0) {
            // The other build's renderer pointer over the unused words.
            void* other = foreign;
            memcpy(r.info.reserved, &other, sizeof other);
        } else if (variant == 1) {
            // Its push source (an object of another module) where this
            // build keeps its renderer.
            r.info.pRenderer = foreign;
        } else {
            // Its end filter, which is never this library's renderer.
            r.info.pEndFilter = (IBaseFilter*)foreign;
        }
        const DARVIX_INFO before = r.info;
        const ULONG graphRefs = refsOf(r.graph), foreignRefs = refsOf(foreign);
        for (const auto& c : kCalls) {
            EXPECT_EQ(E_INVALIDARG, c.call(&r.info)) << c.name << " took the other build's record (" << variant << ")";
            EXPECT_EQ(0, memcmp(&before, &r.info, sizeof before)) << c.name << " changed the record";
        }
        DarvixFreeStruct(&r.info);
        EXPECT_EQ(0, memcmp(&before, &r.info, sizeof before)) << "FreeStruct changed the record";
        EXPECT_EQ(graphRefs, refsOf(r.graph)) << "the graph was released";
        EXPECT_EQ(foreignRefs, refsOf(foreign)) << "the other build's object was released";
        memset(r.info.reserved, 0, sizeof r.info.reserved);
        r.info.pRenderer = nullptr;
        r.info.pEndFilter = nullptr;
    }
    foreign->Release();
}

TEST(DISABLED_PravexInterop, StepByStepGraph)
{
    ASSERT_FALSE(interopOutDir().empty());
    ComScope com;
    const std::wstring in = widen(outPath("in.avi"));
    Record r;
    ASSERT_EQ(S_OK, DarvixOpenRaw(in.c_str(), &r.info, DARVIX_OPEN_READ));
    r.opened = true;
    EXPECT_NE(nullptr, r.info.pMediaSeeking);
    EXPECT_TRUE(IsEqualGUID(TIME_FORMAT_MEDIA_TIME, r.info.timeFormat));
    // Straight after the open the last filter is the file's own: deleting
    // it does nothing.
    EXPECT_EQ(S_OK, DarvixDelLastFilter(&r.info));
    EXPECT_EQ(r.info.pFilter, r.info.pLastFilter);
    ASSERT_EQ(S_OK, DarvixAddFilter(&r.info, kAviSplitter, 0));
    HYQLIST items = nullptr;
    ASSERT_EQ(S_OK, YqList_CreateExZ(&items, sizeof(void*), 4, 4, YQLIST_OPT_FIXEDSIZE, nullptr, nullptr, nullptr));
    ASSERT_EQ(S_OK, DarvixLastFilterOutputs(&r.info, items, 1));
    std::ofstream k(outPath("outputs.txt"));
    for (LONG i = 0; i < items->count; ++i) {
        DARVIX_OUTPUT_ITEM* item = ((DARVIX_OUTPUT_ITEM**)items->storage)[i];
        k << item->kind;
        if (item->kind == DARVIX_KIND_AUDIO && item->format) {
            const WAVEFORMATEX* w = (const WAVEFORMATEX*)item->format;
            k << " " << w->wFormatTag << " " << w->nChannels << " " << w->nSamplesPerSec << " " << w->wBitsPerSample;
        } else if (item->kind == DARVIX_KIND_VIDEO && item->format) {
            const BITMAPINFOHEADER* h = (const BITMAPINFOHEADER*)item->format;
            k << " " << h->biWidth << " " << h->biHeight << " " << h->biBitCount;
        }
        k << "\n";
        for (void* block : {item->format, (void*)item}) {
            if (!block)
                continue;
            HGLOBAL g = GlobalHandle(block);
            GlobalUnlock(g);
            GlobalFree(g);
        }
    }
    YqList_Destroy(items);
    // The splitter goes again.
    EXPECT_EQ(S_OK, DarvixDelLastFilter(&r.info));
}

TEST(DISABLED_PravexInterop, ReadsAudioAndSeeks)
{
    ASSERT_FALSE(interopOutDir().empty());
    ComScope com;
    const std::wstring in = widen(outPath("in.avi"));
    Record r;
    ASSERT_EQ(S_OK, openFile(r, in));
    const int audio = streamOf(r, DARVIX_KIND_AUDIO);
    ASSERT_GE(audio, 0);
    // The kinds were asked without leaving a format in the record.
    EXPECT_EQ(nullptr, r.info.pWaveFormat);
    EXPECT_EQ(nullptr, r.info.pVideoHeader);
    EXPECT_EQ(0u, r.info.streamKind);
    ASSERT_EQ(S_OK, DarvixOpenStream(&r.info, (DWORD)audio));
    ASSERT_NE(nullptr, r.info.pWaveFormat);
    const WAVEFORMATEX* w = r.info.pWaveFormat;
    LARGE_INTEGER n = {};
    EXPECT_EQ(S_OK, DarvixGetNumSamples(&r.info, &n));
    std::ofstream t(outPath("audio.txt"));
    t << w->wFormatTag << " " << w->nChannels << " " << w->nSamplesPerSec << " " << w->wBitsPerSample << " "
      << n.QuadPart << "\n";
    const DWORD align = w->nBlockAlign;
    std::vector<BYTE> all, buffer(4096 * align);
    for (;;) {
        DWORD got = 0;
        ASSERT_EQ(S_OK, DarvixReadAudioSamples(&r.info, buffer.data(), 4096, &got));
        if (!got)
            break;
        all.insert(all.end(), buffer.begin(), buffer.begin() + got * align);
    }
    // Reads do not move the record's position in this build.
    EXPECT_EQ(0, r.info.position);
    writeFile(outPath("audio.raw"), all.data(), all.size());
}

TEST(DISABLED_PravexInterop, SeeksInAStepByStepGraph)
{
    ASSERT_FALSE(interopOutDir().empty());
    ComScope com;
    const std::wstring in = widen(outPath("in.avi"));
    Record r;
    ASSERT_EQ(S_OK, DarvixOpenRaw(in.c_str(), &r.info, DARVIX_OPEN_READ));
    r.opened = true;
    ASSERT_EQ(S_OK, DarvixAddFilter(&r.info, kAviSplitter, 0));
    r.info.streamKind = DARVIX_KIND_AUDIO;
    ASSERT_EQ(S_OK, DarvixStartRaw(&r.info));
    ASSERT_NE(nullptr, r.info.pWaveFormat);
    const DWORD align = r.info.pWaveFormat->nBlockAlign;
    // A first read fills the renderer, so that the seeks must drop what it
    // holds.
    std::vector<BYTE> head(4096 * align);
    DWORD got = 0;
    ASSERT_EQ(S_OK, DarvixReadAudioSamples(&r.info, head.data(), 4096, &got));
    EXPECT_EQ(4096u, got);
    // Seeks to sample frames 44100 and back to 1000: the first read after
    // each is the audio from there, never bytes held from before.
    std::ofstream s(outPath("seeks.txt"));
    for (LONGLONG at : {44100LL, 1000LL}) {
        LONGLONG actual = -1;
        ASSERT_EQ(S_OK, DarvixSeekStream(&r.info, at, &actual, 0));
        std::vector<BYTE> part(22050 * align);
        DWORD frames = 0;
        EXPECT_EQ(S_OK, DarvixReadAudioSamples(&r.info, part.data(), 22050, &frames));
        s << at << " " << actual << " " << r.info.position << " " << frames << "\n";
        writeFile(outPath(at == 44100 ? "seek44100.raw" : "seek1000.raw"), part.data(), frames * align);
    }
    // A read of no frames hands out the sample at the position itself,
    // without a copy: the buffer receives a pointer to its data.
    LONGLONG actual = -1;
    ASSERT_EQ(S_OK, DarvixSeekStream(&r.info, 2000, &actual, 0));
    const void* held = nullptr;
    DWORD frames = 0;
    ASSERT_EQ(S_OK, DarvixReadAudioSamples(&r.info, &held, 0, &frames));
    ASSERT_NE(nullptr, held);
    EXPECT_GT(frames, 0u);
    writeFile(outPath("held2000.raw"), held, frames * align);
}

// A file opened through the first build, its streams opened there too, and
// the record handed to this build: none of its stream calls take it, and
// the first build closes it afterwards as its own.
TEST(DISABLED_PravexInterop, RefusesAStreamOfTheOtherBuild)
{
    ASSERT_FALSE(interopOutDir().empty());
    ComScope com;
    typedef HRESULT(WINAPI * OpenFn)(LPCWSTR, void*, DWORD);
    typedef HRESULT(WINAPI * RecordFn)(void*);
    typedef HRESULT(WINAPI * StreamFn)(void*, DWORD);
    typedef void(WINAPI * FreeFn)(void*);
    HMODULE first = LoadLibraryW(L"darvix.dll");
    ASSERT_TRUE(first);
    auto open = (OpenFn)GetProcAddress(first, "DarvixOpen");
    auto openStream = (StreamFn)GetProcAddress(first, "DarvixOpenStream");
    auto closeStream = (RecordFn)GetProcAddress(first, "DarvixCloseStream");
    auto close = (RecordFn)GetProcAddress(first, "DarvixClose");
    auto freeStruct = (FreeFn)GetProcAddress(first, "DarvixFreeStruct");
    ASSERT_TRUE(open && openStream && closeStream && close && freeStruct);
    const std::wstring in = widen(outPath("in.avi"));
    for (DWORD n = 0; n < 2; ++n) {
        // Room for either build's record; the first build's is the shorter.
        alignas(8) BYTE record[sizeof(DARVIX_INFO)] = {};
        memcpy(record, &kAsfReader, sizeof kAsfReader);
        ASSERT_EQ(S_OK, open(in.c_str(), record, DARVIX_OPEN_READ));
        DARVIX_INFO* info = (DARVIX_INFO*)record;
        ASSERT_EQ(2u, info->streamCount);  // the count lies at the same place in both
        ASSERT_EQ(S_OK, openStream(record, n)) << n;
        BYTE buffer[4096];
        DWORD got = 7;
        const void* bits = nullptr;
        LONG size = 0;
        LONGLONG t0 = 0, t1 = 0, actual = 0;
        EXPECT_EQ(E_INVALIDARG, DarvixReadAudioSamples(info, buffer, 256, &got)) << n;
        EXPECT_EQ(E_INVALIDARG, DarvixGetFrameBits(info, &bits, &size)) << n;
        EXPECT_EQ(E_INVALIDARG, DarvixGetFrameBitsTime(info, &bits, nullptr, &t0, &t1)) << n;
        EXPECT_EQ(E_INVALIDARG, DarvixSeekStream(info, 100, &actual, 0)) << n;
        EXPECT_EQ(E_INVALIDARG, DarvixCloseStream(info)) << n;
        EXPECT_EQ(E_INVALIDARG, DarvixClose(info)) << n;
        EXPECT_EQ(nullptr, bits);
        // Still the first build's stream and file, which it closes.
        EXPECT_EQ(S_OK, closeStream(record)) << n;
        EXPECT_EQ(S_OK, close(record)) << n;
        freeStruct(record);
    }
}

TEST(DISABLED_PravexInterop, HandsOutFramesWithTheirTimes)
{
    ASSERT_FALSE(interopOutDir().empty());
    ComScope com;
    const std::wstring in = widen(outPath("in.avi"));
    Record r;
    ASSERT_EQ(S_OK, openFile(r, in));
    const int video = streamOf(r, DARVIX_KIND_VIDEO);
    ASSERT_GE(video, 0);
    ASSERT_EQ(S_OK, DarvixOpenStream(&r.info, (DWORD)video));
    ASSERT_NE(nullptr, r.info.pVideoHeader);
    const BITMAPINFOHEADER* h = r.info.pVideoHeader;
    std::vector<BYTE> all;
    std::ofstream times(outPath("times.txt"));
    for (;;) {
        const void* bits = nullptr;
        LONGLONG start = 0, stop = 0;
        if (FAILED(DarvixGetFrameBitsTime(&r.info, &bits, nullptr, &start, &stop)))
            break;
        const DWORD size = ((DWORD)h->biWidth * h->biBitCount + 31) / 32 * 4 * (DWORD)abs(h->biHeight);
        all.insert(all.end(), (const BYTE*)bits, (const BYTE*)bits + size);
        times << start << " " << stop << " " << r.info.position << "\n";
    }
    std::ofstream t(outPath("video.txt"));
    t << h->biWidth << " " << h->biHeight << " " << h->biBitCount << " " << r.info.framesPerSecond << "\n";
    writeFile(outPath("video.raw"), all.data(), all.size());
}

TEST(DISABLED_PravexInterop, PlaysIntoAWindow)
{
    ASSERT_FALSE(interopOutDir().empty());
    NEED_DISPLAY();
    ComScope com;
    const std::wstring in = widen(outPath("video.avi"));
    HWND win = CreateWindowExW(0, L"STATIC", L"pravex", WS_OVERLAPPED | WS_VISIBLE | WS_CLIPCHILDREN, 30, 30, 200,
                               160, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(win);
    {
        Record r;
        ASSERT_EQ(S_OK, openFile(r, in));
        RECT place = {0, 0, 64, 48};
        ASSERT_EQ(S_OK, DarvixDefaultRender(&r.info, win, &place));
        EXPECT_EQ(1u, r.info.hasVideoWindow);
        HWND video = GetWindow(win, GW_CHILD);
        ASSERT_TRUE(video) << "the video window was not parented";
        RECT vr;
        GetWindowRect(video, &vr);
        EXPECT_EQ(64, vr.right - vr.left);
        EXPECT_EQ(48, vr.bottom - vr.top);

        const HRESULT run = DarvixStartPlay(&r.info, 0);
        ASSERT_TRUE(SUCCEEDED(run)) << std::hex << run;
        OAFilterState settled = -1;
        const HRESULT cue = r.info.pMediaControl->GetState(10000, &settled);
        LONGLONG first = -1, pos = -1;
        ASSERT_EQ(S_OK, DarvixGetPlayPos(&r.info, &first));
        const DWORD t0 = GetTickCount();
        do {
            MSG m;
            while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&m);
            Sleep(20);
            ASSERT_EQ(S_OK, DarvixGetPlayPos(&r.info, &pos));
        } while (pos <= first + 2000000 && GetTickCount() - t0 < 20000);
        OAFilterState playing = -1;
        r.info.pMediaControl->GetState(0, &playing);
        IReferenceClock* clock = nullptr;
        IMediaFilter* mf = nullptr;
        if (SUCCEEDED(r.info.pGraph->QueryInterface(IID_IMediaFilter, (void**)&mf))) {
            mf->GetSyncSource(&clock);
            mf->Release();
        }
        EXPECT_GT(pos, first + 2000000) << "the position did not advance by 0.2 s while playing; run " << std::hex
                                        << run << " state " << playing << " clock " << (clock != nullptr) << " settle " << cue << " " << settled
                                        << " streams " << r.info.streamCount;
        if (clock)
            clock->Release();
        std::ofstream(outPath("playpos.txt")) << first << " " << pos << "\n";

        // Paused at 1 s: the frame there, as the window shows it and as the
        // renderer holds it.
        EXPECT_TRUE(SUCCEEDED(DarvixPausePlay(&r.info, 10000000)));
        IMediaControl* mc = r.info.pMediaControl;
        OAFilterState fs = 0;
        mc->GetState(20000, &fs);
        guitest::Shot shot = guitest::captureFromScreen(win);
        guitest::savePng(shot, "pravex_paused");
        const RECT c = shot.fromScreen(guitest::detail::clientScreenRect(video));
        std::vector<BYTE> screen;
        for (int y = c.top; y < c.bottom; ++y)
            for (int x = c.left; x < c.right; ++x) {
                const uint32_t v = shot.at(x, y);
                screen.push_back((BYTE)v);
                screen.push_back((BYTE)(v >> 8));
                screen.push_back((BYTE)(v >> 16));
            }
        writeFile(outPath("screen.bgr"), screen.data(), screen.size());
        IBasicVideo* basic = nullptr;
        if (SUCCEEDED(r.info.pGraph->QueryInterface(IID_IBasicVideo, (void**)&basic))) {
            std::vector<BYTE> image(sizeof(BITMAPINFOHEADER) + 64 * 48 * 4 + 1024);
            long bytes = (long)image.size();
            HRESULT hr = E_FAIL;
            const DWORD t1 = GetTickCount();
            while (FAILED(hr = basic->GetCurrentImage(&bytes, (long*)image.data())) && GetTickCount() - t1 < 20000) {
                bytes = (long)image.size();
                Sleep(50);
            }
            basic->Release();
            EXPECT_EQ(S_OK, hr);
            if (SUCCEEDED(hr))
                writeFile(outPath("current.dib"), image.data(), (size_t)bytes);
        }

        // Detached: hidden and the flag cleared.
        EXPECT_TRUE(SUCCEEDED(DarvixSetVideoWindow(&r.info, nullptr, nullptr)));
        EXPECT_EQ(0u, r.info.hasVideoWindow);
        EXPECT_FALSE(IsWindowVisible(video) && GetParent(video) == win);

        // Parented again and left so: closing the file takes the video
        // window out of the caller's window.
        ASSERT_TRUE(SUCCEEDED(DarvixSetVideoWindow(&r.info, win, &place)));
        EXPECT_EQ(1u, r.info.hasVideoWindow);
        EXPECT_TRUE(GetParent(video) == win && IsWindowVisible(video));
        // The graph is kept alive past the close, so that its window is
        // still there to look at.
        IGraphBuilder* graph = r.info.pGraph;
        graph->AddRef();
        EXPECT_EQ(S_OK, DarvixCloseStream(&r.info));
        EXPECT_EQ(S_OK, DarvixClose(&r.info));
        r.opened = false;
        EXPECT_EQ(0u, r.info.hasVideoWindow);
        EXPECT_TRUE(IsWindow(video));
        EXPECT_FALSE(IsWindowVisible(video) && GetParent(video) == win)
            << "the closed file's video window stays in the caller's window";
        graph->Release();
    }
    DestroyWindow(win);
}
