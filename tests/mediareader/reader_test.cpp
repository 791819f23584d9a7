// reader_test.cpp - the media reader on files DirectShow reads: the step
// by step AVI graph (file reader and AVI splitter) giving audio and video,
// seeks, writing through the AVI multiplexer with two push streams, the
// formats of the IMA ADPCM encoder, and the reader's answers to bad calls
// and files it cannot parse.  The interop halves write their results into
// the script's folder (tests/mediareader/interop/reader_test.py judges
// them with ffmpeg, ffprobe and numpy).
#include "readerfixture.h"

#include <fstream>
#include <thread>
#include <uuids.h>

#include "talunk/list.h"
#include "process_counts.h"
#include "test_paths.h"

namespace {

// Joins a name to the interop folder. The callers check interopOutDir() first, since an empty
// folder name would turn "in.avi" into "\in.avi", a path at the root of the current drive.
std::string outPath(const char* name) { return interopOutDir() + "\\" + name; }

void writeFile(const std::string& path, const void* data, size_t bytes)
{
    // Binary mode keeps the samples as they are; text mode would turn each byte 10 into the pair
    // 13, 10. An existing file is replaced, and the stream's destructor flushes and closes it.
    std::ofstream f(path, std::ios::binary);
    f.write((const char*)data, (std::streamsize)bytes);
}

// A read chain: file reader, AVI splitter, then the stream of a kind.
HRESULT openAviStream(Record& r, const std::wstring& path, DWORD kind)
{
    HRESULT hr = DarvixOpenRaw(path.c_str(), &r.info, DARVIX_OPEN_READ);
    if (FAILED(hr))
        return hr;
    // Set as soon as the open succeeds and before anything else can fail, so that Record's
    // destructor closes the reader on the early returns below too.
    r.opened = true;
    hr = DarvixAddFilter(&r.info, kAviSplitter, 0);
    if (FAILED(hr))
        return hr;
    // The kind has to be in the record before the start. After a successful start the callers find
    // the format in pWaveFormat for audio or in pVideoHeader for video.
    r.info.streamKind = kind;
    return DarvixStartRaw(&r.info);
}

std::vector<BYTE> readAllAudio(DARVIX_INFO* info, DWORD chunkFrames)
{
    // Reads from the current position to the end of the stream, so a caller that wants the whole
    // stream calls it before any other read or seek.
    std::vector<BYTE> all;
    const DWORD align = info->pWaveFormat->nBlockAlign;
    // The reader counts in sample frames and the buffer in bytes: 4096 frames of 16-bit stereo (4
    // bytes each) need 16384 bytes.
    std::vector<BYTE> buffer(chunkFrames * align);
    for (;;) {
        // Cleared on each round, so a failing read that leaves the count alone also ends the loop
        // instead of adding the last chunk again for ever.
        DWORD got = 0;
        HRESULT hr = DarvixReadAudioSamples(info, buffer.data(), chunkFrames, &got);
        EXPECT_EQ(hr, S_OK);
        if (!got)
            break;
        all.insert(all.end(), buffer.begin(), buffer.begin() + got * align);
    }
    return all;
}

// The display names of a device category with their friendly names; seen
// collects the friendly names (or says that the category is empty).
std::vector<std::pair<std::wstring, std::wstring>> categoryDevices(REFCLSID category, std::wstring* seen)
{
    std::vector<std::pair<std::wstring, std::wstring>> found;
    ICreateDevEnum* devices = nullptr;
    if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                (void**)&devices)))
        return found;
    IEnumMoniker* monikers = nullptr;
    const HRESULT listed = devices->CreateClassEnumerator(category, &monikers, 0);
    // An empty category is answered with S_FALSE and a null enumerator. S_FALSE passes SUCCEEDED,
    // hence the comparison with S_OK. The code goes into the text in decimal, and the words "not
    // listed" are what the format test searches for to decide on a skip.
    if (listed != S_OK)
        *seen = L"(category not listed: " + std::to_wstring((unsigned long)listed) + L")";
    if (listed == S_OK) {
        IMoniker* m = nullptr;
        while (monikers->Next(1, &m, nullptr) == S_OK) {
            IPropertyBag* bag = nullptr;
            if (SUCCEEDED(m->BindToStorage(nullptr, nullptr, IID_IPropertyBag, (void**)&bag))) {
                VARIANT v;
                // Leaves the variant VT_EMPTY when the name cannot be read, so that the type
                // checks below fail and VariantClear has nothing to free.
                VariantInit(&v);
                if (SUCCEEDED(bag->Read(L"FriendlyName", &v, nullptr)) && v.vt == VT_BSTR)
                    *seen += std::wstring(v.bstrVal) + L"; ";
                LPOLESTR name = nullptr;
                if (v.vt == VT_BSTR && SUCCEEDED(m->GetDisplayName(nullptr, nullptr, &name))) {
                    // Both strings are copied into the pair here, before the task memory and the
                    // variant that hold them are freed.
                    found.push_back({name, v.bstrVal});
                    CoTaskMemFree(name);
                }
                VariantClear(&v);
                bag->Release();
            }
            m->Release();
        }
        monikers->Release();
    }
    devices->Release();
    return found;
}

// The first IMA ADPCM encoder of the audio compressor category.
std::wstring imaAdpcmEncoder(std::wstring* seen)
{
    // The list is built in full before the search, so seen names each device with a readable name
    // even when the match comes early. The result is the display name, from which a moniker can be
    // made again, and not the friendly name that is searched. It is empty when nothing matches.
    for (const auto& d : categoryDevices(CLSID_AudioCompressorCategory, seen))
        if (d.second.find(L"IMA") != std::wstring::npos)
            return d.first;
    return std::wstring();
}

WAVEFORMATEX pcm16(DWORD rate, WORD channels)
{
    // The block size has to be set before the byte rate that is worked out from it: 44100 Hz
    // stereo gives 2 * 2 = 4 bytes a frame and 176400 bytes a second. cbSize stays 0, as PCM has
    // no extra bytes.
    WAVEFORMATEX w = {};
    w.wFormatTag = WAVE_FORMAT_PCM;
    w.nChannels = channels;
    w.nSamplesPerSec = rate;
    w.wBitsPerSample = 16;
    w.nBlockAlign = (WORD)(2 * channels);
    w.nAvgBytesPerSec = rate * w.nBlockAlign;
    return w;
}

}  // namespace

// --- interop halves -------------------------------------------------------

TEST(DISABLED_ReaderInterop, ReadsTheAvi)
{
    // The DISABLED_ prefix keeps the test out of a plain run; it has to be asked for, with in.avi
    // already in the folder. Each block below opens the file anew with a Record of its own, and
    // com is declared first so that it outlives them all.
    ASSERT_FALSE(interopOutDir().empty());
    ComScope com;
    const std::wstring in = widen(outPath("in.avi"));
    {
        Record r;
        ASSERT_EQ(DarvixOpenRaw(in.c_str(), &r.info, DARVIX_OPEN_READ), S_OK);
        r.opened = true;
        ASSERT_EQ(DarvixAddFilter(&r.info, kAviSplitter, 0), S_OK);
        HYQLIST kinds = nullptr;
        // The items are 4 bytes wide, which is what lets the loop below read the storage as an
        // array of DWORDs.
        ASSERT_EQ(YqList_CreateExZ(&kinds, 4, 4, 4, YQLIST_OPT_FIXEDSIZE, nullptr, nullptr, nullptr), S_OK);
        EXPECT_EQ(DarvixLastFilterOutputs(&r.info, kinds), S_OK);
        std::ofstream k(outPath("kinds.txt"));
        for (LONG i = 0; i < kinds->count; ++i)
            k << ((DWORD*)kinds->storage)[i] << "\n";
        YqList_Destroy(kinds);
    }
    {
        Record r;
        ASSERT_EQ(openAviStream(r, in, DARVIX_KIND_AUDIO), S_OK);
        ASSERT_NE(r.info.pWaveFormat, nullptr);
        LARGE_INTEGER n = {};
        EXPECT_EQ(DarvixGetNumSamples(&r.info, &n), S_OK);
        const WAVEFORMATEX* w = r.info.pWaveFormat;
        std::ofstream t(outPath("audio.txt"));
        // One line of tag, channels, rate, bits and length in sample frames. The order of the
        // fields is a contract with whatever reads the file.
        t << w->wFormatTag << " " << w->nChannels << " " << w->nSamplesPerSec << " " << w->wBitsPerSample << " "
          << n.QuadPart << "\n";
        const std::vector<BYTE> all = readAllAudio(&r.info, 4096);
        // The position counts sample frames, so it is scaled by the block size before it is
        // compared with the bytes read.
        EXPECT_EQ(r.info.position * w->nBlockAlign, (LONGLONG)all.size());
        writeFile(outPath("audio.raw"), all.data(), all.size());
        // Past the end: no frames, no error, at once.
        BYTE more[64];
        // Starts at a value that is not 0, so the check below proves that the call itself wrote
        // the count.
        DWORD got = 99;
        const DWORD start = GetTickCount();
        EXPECT_EQ(DarvixReadAudioSamples(&r.info, more, 8, &got), S_OK);
        EXPECT_EQ(got, 0u);
        EXPECT_LT(GetTickCount() - start, 1000u);
        EXPECT_EQ(DarvixReadAudioSamples(&r.info, more, 0, &got), E_NOTIMPL);
        const void* bits = nullptr;
        EXPECT_EQ(DarvixGetFrameBits(&r.info, &bits, nullptr), E_INVALIDARG);
        // Seeks: sample frame 44100, then back to 1000.
        for (LONGLONG at : {44100LL, 1000LL}) {
            // The stream stands at its end here, so the first seek already has to revive a
            // finished stream, and the second goes back behind what the first one read.
            LARGE_INTEGER p;
            p.QuadPart = at;
            ASSERT_EQ(DarvixSeekStream(&r.info, p), S_OK);
            EXPECT_EQ(r.info.position, at);
            std::vector<BYTE> part(22050 * w->nBlockAlign);
            DWORD frames = 0;
            EXPECT_EQ(DarvixReadAudioSamples(&r.info, part.data(), 22050, &frames), S_OK);
            // Only the frames delivered are written, so a read cut short by the end of the stream
            // gives a shorter file and not zero padding.
            writeFile(outPath(at == 44100 ? "seek44100.raw" : "seek1000.raw"), part.data(), frames * w->nBlockAlign);
        }
    }
    {
        Record r;
        ASSERT_EQ(openAviStream(r, in, DARVIX_KIND_VIDEO), S_OK);
        ASSERT_NE(r.info.pVideoHeader, nullptr);
        const BITMAPINFOHEADER* h = r.info.pVideoHeader;
        LARGE_INTEGER n = {};
        EXPECT_EQ(DarvixGetNumSamples(&r.info, &n), S_OK);
        std::vector<BYTE> all;
        for (;;) {
            const void* bits = nullptr;
            LONG size = 0;
            // Video has no empty read: a failing call is the end of the stream. An error in the
            // middle would end the loop as well and shows only as a short video.raw beside the
            // sample count in video.txt.
            if (FAILED(DarvixGetFrameBits(&r.info, &bits, &size)))
                break;
            // The picture is copied before the next call, since the pointer refers to the reader's
            // memory and the test never frees it.
            all.insert(all.end(), (const BYTE*)bits, (const BYTE*)bits + size);
        }
        std::ofstream t(outPath("video.txt"));
        t << h->biWidth << " " << h->biHeight << " " << h->biBitCount << " " << r.info.framesPerSecond << " "
          << n.QuadPart << " " << r.info.position << "\n";
        writeFile(outPath("video.raw"), all.data(), all.size());
    }
}

// An MPEG-1 file, which this system's DirectShow does not parse: every
// way in fails with an error within the reader's time-outs.
TEST(DISABLED_ReaderInterop, AFileDirectShowCannotParseFailsInTime)
{
    ASSERT_FALSE(interopOutDir().empty());
    ComScope com;
    const std::wstring in = widen(outPath("in.mpg"));
    const CLSID mpeg1Splitter = {0x336475D0, 0x942A, 0x11CE, {0xA8, 0x70, 0x00, 0xAA, 0x00, 0x2F, 0xEA, 0xB5}};
    const DWORD start = GetTickCount();
    {
        Record r;
        ASSERT_EQ(DarvixOpenRaw(in.c_str(), &r.info, DARVIX_OPEN_READ), S_OK);
        r.opened = true;
        // Either step may be the one that fails: the filter may not be addable at all, or it may
        // be added and then find no stream to start. The test accepts both and records the last
        // code.
        HRESULT hr = DarvixAddFilter(&r.info, mpeg1Splitter, 0);
        if (SUCCEEDED(hr)) {
            r.info.streamKind = DARVIX_KIND_AUDIO;
            hr = DarvixStartRaw(&r.info);
        }
        EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
        std::ofstream(outPath("mpeg1.txt")) << std::hex << (unsigned long)hr << "\n";
    }
    ASSERT_EQ(DarvixInitFastGraph(), S_OK);
    YQFASTFILE_INFO fast = {};
    EXPECT_TRUE(FAILED(DarvixGetFastInfo(in.c_str(), &fast)));
    EXPECT_EQ(DarvixFreeFastGraph(), S_OK);
    // The clock was started before the first attempt, so the 15 s cover the step by step graph and
    // the fast graph together.
    EXPECT_LT(GetTickCount() - start, 15000u);
}

TEST(DISABLED_ReaderInterop, KeepsNoHandlesOfItsOwn)
{
    ASSERT_FALSE(interopOutDir().empty());
    ComScope com;
    const std::wstring in = widen(outPath("in.avi"));
    // A lambda returning void, as ASSERT needs. A failed ASSERT leaves only the lambda, and the
    // test goes on. The Record ends with each call, so whatever handles remain afterwards were
    // left behind by that run.
    auto readSome = [&](DWORD kind) {
        Record r;
        ASSERT_EQ(openAviStream(r, in, kind), S_OK);
        BYTE buffer[4096];
        DWORD got = 0;
        const void* bits = nullptr;
        if (kind == DARVIX_KIND_AUDIO)
            EXPECT_EQ(DarvixReadAudioSamples(&r.info, buffer, 512, &got), S_OK);
        else
            EXPECT_EQ(DarvixGetFrameBits(&r.info, &bits, nullptr), S_OK);
    };
    // A first run before any counting, so that handles opened once per process, such as those of
    // newly loaded libraries, are not taken for a leak.
    readSome(DARVIX_KIND_AUDIO);
    // The system's graph keeps handles of its own after its release: as
    // many as the reader's runs make graphs are allowed.
    const int graphs = 10;
    int before = openHandleCount();
    for (int i = 0; i < graphs; ++i) {
        IGraphBuilder* g = nullptr;
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, (void**)&g),
                  S_OK);
        g->Release();
    }
    const int graphHandles = openHandleCount() - before;
    before = openHandleCount();
    // Five rounds of two runs make ten graphs, the same number as the bare ones measured above. If
    // those left 20 handles, the reader may leave up to 24.
    for (int i = 0; i < graphs / 2; ++i) {
        readSome(DARVIX_KIND_AUDIO);
        readSome(DARVIX_KIND_VIDEO);
    }
    EXPECT_LE(openHandleCount() - before, graphHandles + 4);
}

// True when the file writer's input hands out the stream interface that
// the multiplexer writes its file through.
bool writerGivesStream(IBaseFilter* writer)
{
    IEnumPins* pins = nullptr;
    IPin* pin = nullptr;
    bool gives = false;
    // Looks at the first pin only. Next is reached only when EnumPins succeeded, so pins is never
    // used while null.
    if (SUCCEEDED(writer->EnumPins(&pins)) && pins->Next(1, &pin, nullptr) == S_OK) {
        IStream* stream = nullptr;
        gives = SUCCEEDED(pin->QueryInterface(IID_IStream, (void**)&stream));
        if (stream)
            stream->Release();
        pin->Release();
    }
    if (pins)
        pins->Release();
    return gives;
}

// Writes 50 frames of 64x48 RGB24 at 25 fps, and with audio 2 s of 44.1 kHz
// stereo, through the AVI multiplexer and the file writer, each stream
// from its own thread.  S_FALSE when the multiplexer refuses the audio.
HRESULT writeAvi(const std::wstring& out, bool withAudio)
{
    // Removes the result of an earlier run, so that a file found afterwards comes from this one.
    DeleteFileW(out.c_str());
    // Declared before video and audio and so destroyed after them: their references to the shared
    // graph are released before this record closes it, on every early return too. Their opened
    // flag stays false, so only this record closes the graph.
    Record file;
    HRESULT hr = DarvixCreateRaw(out.c_str(), &file.info, 0);
    EXPECT_EQ(hr, S_OK);
    // The result is checked with EXPECT and then returned by hand because ASSERT works only in
    // functions that return void.
    if (FAILED(hr))
        return hr;
    file.opened = true;
    hr = DarvixAddFilter(&file.info, kAviMux, 0);
    EXPECT_EQ(hr, S_OK);
    if (FAILED(hr))
        return hr;
    // The multiplexer writes a file only with full interleaving.
    IConfigInterleaving* interleaving = nullptr;
    hr = file.info.pLastFilter->QueryInterface(IID_IConfigInterleaving, (void**)&interleaving);
    EXPECT_EQ(hr, S_OK);
    if (FAILED(hr))
        return hr;
    hr = interleaving->put_Mode(INTERLEAVE_FULL);
    interleaving->Release();
    EXPECT_EQ(hr, S_OK);
    Record video, audio;
    // The records are copied only now, with the multiplexer already added, so that pLastFilter in
    // both copies is the multiplexer the new streams have to feed.
    shareGraph(&video.info, file.info);
    shareGraph(&audio.info, file.info);
    // A row is 64 * 3 = 192 bytes, already a multiple of 4, so no padding is needed and a frame is
    // exactly 9216 bytes.
    BITMAPINFOHEADER bih = {sizeof bih, 64, 48, 1, 24, BI_RGB, 64 * 48 * 3, 0, 0, 0, 0};
    video.info.streamKind = DARVIX_KIND_VIDEO;
    video.info.pVideoHeader = (BITMAPINFOHEADER*)globalBlock(&bih, sizeof bih);
    video.info.framesPerSecond = 25.0;
    hr = DarvixCreateStream(&video.info, nullptr, 0);
    EXPECT_EQ(hr, S_OK);
    if (FAILED(hr))
        return hr;
    if (withAudio) {
        const WAVEFORMATEX wfx = pcm16(44100, 2);
        audio.info.streamKind = DARVIX_KIND_AUDIO;
        // The 16 bytes reach up to wBitsPerSample and leave out cbSize, which plain PCM does not
        // use.
        audio.info.pWaveFormat = (WAVEFORMATEX*)globalBlock(&wfx, 16);
        hr = DarvixCreateStream(&audio.info, nullptr, 0);
        // The multiplexer refuses the kind (the graph's answer when nothing
        // in between makes it fit).
        if (hr == E_NOTIMPL || hr == VFW_E_CANNOT_CONNECT)
            return S_FALSE;
        EXPECT_EQ(hr, S_OK);
        if (FAILED(hr))
            return hr;
    }
    hr = DarvixStartRaw(&file.info);
    // VFW_E_NOT_FOUND is this function's own signal for a writer without a stream, and the callers
    // turn it into a skip. E_NOINTERFACE from a writer that does give a stream still counts as a
    // failure below.
    if (hr == E_NOINTERFACE && !writerGivesStream(file.info.pFilter))
        return VFW_E_NOT_FOUND;
    EXPECT_EQ(hr, S_OK);
    if (FAILED(hr))
        return hr;
    // Each result is written by one thread only and read here after both joins, so no lock is
    // needed.
    HRESULT videoResult = S_OK, audioResult = S_OK;
    // Full interleaving can make the multiplexer hold one stream back until the other has data.
    // Writing both from a single thread could then wait for ever.
    std::thread v([&] {
        std::vector<BYTE> frame(bih.biSizeImage);
        for (int i = 0; i < 50 && SUCCEEDED(videoResult); ++i) {
            // Byte b of frame i is (i * 5 + b) modulo 256, so frame 1 starts with 5, and byte 11
            // of frame 49 wraps to 0. Each frame differs from the one before, which makes a lost
            // or repeated frame visible.
            for (size_t b = 0; b < frame.size(); ++b)
                frame[b] = (BYTE)(i * 5 + b);
            videoResult = DarvixWriteData(&video.info, frame.data(), (DWORD)frame.size());
        }
    });
    std::thread a([&] {
        // A tenth of a second: 4410 frames of two channels. Twenty blocks give 88200 frames or 2
        // s, the same length as 50 pictures at 25 fps.
        std::vector<short> block(4410 * 2);
        // Without audio the loop ends before its first write, so the thread can be started and
        // joined in both cases.
        for (int i = 0; withAudio && i < 20 && SUCCEEDED(audioResult); ++i) {
            for (size_t s = 0; s < block.size(); ++s)
                block[s] = (short)((i * 4410 + (int)s / 2) * 7);
            audioResult = DarvixWriteData(&audio.info, (BYTE*)block.data(), (DWORD)(block.size() * 2));
        }
    });
    // Both threads have to be done before the graph is stopped, because a write after the stop is
    // refused and would show as a failed stream.
    v.join();
    a.join();
    EXPECT_EQ(videoResult, S_OK);
    EXPECT_EQ(audioResult, S_OK);
    EXPECT_EQ(DarvixStopRaw(&file.info), S_OK);
    // A write after the stop is refused at once.
    BYTE one[4] = {};
    const DWORD start = GetTickCount();
    EXPECT_EQ(DarvixWriteData(&video.info, one, 4), E_FAIL);
    EXPECT_LT(GetTickCount() - start, 1000u);
    return S_OK;
}

const char kNoWriterStream[] = "Wine's file writer gives the AVI multiplexer no stream to write to";

TEST(DISABLED_ReaderInterop, WritesVideoThroughTheMux)
{
    ASSERT_FALSE(interopOutDir().empty());
    ComScope com;
    const HRESULT hr = writeAvi(widen(outPath("written.avi")), false);
    if (hr == VFW_E_NOT_FOUND) {
        // GTEST_SKIP leaves the test at once, so the unfinished file is deleted first and does not
        // stay in the folder as if it were a result.
        DeleteFileW(widen(outPath("written.avi")).c_str());
        GTEST_SKIP() << kNoWriterStream;
    }
    EXPECT_EQ(hr, S_OK);
}

TEST(DISABLED_ReaderInterop, WritesVideoAndAudioThroughTheMux)
{
    ASSERT_FALSE(interopOutDir().empty());
    ComScope com;
    const HRESULT hr = writeAvi(widen(outPath("written_av.avi")), true);
    // S_FALSE has to be tested by name, since it is a success code that FAILED would let through.
    if (hr == S_FALSE || hr == VFW_E_NOT_FOUND) {
        DeleteFileW(widen(outPath("written_av.avi")).c_str());
        if (hr == VFW_E_NOT_FOUND)
            GTEST_SKIP() << kNoWriterStream;
        GTEST_SKIP() << "Wine's AVI multiplexer takes no audio stream";
    }
    EXPECT_EQ(hr, S_OK);
}

// --- the reader on its own ------------------------------------------------

TEST(DarvixMediaFormat, ListsTheImaAdpcmEncodersFormats)
{
    ComScope com;
    std::wstring seen;
    const std::wstring encoder = imaAdpcmEncoder(&seen);
    // Skips only when the category itself could not be listed. A category that is listed but holds
    // no IMA encoder fails the next check, which prints the names found.
    if (encoder.empty() && seen.find(L"not listed") != std::wstring::npos)
        GTEST_SKIP() << "Wine's device enumerator lists no audio compressor";
    ASSERT_FALSE(encoder.empty()) << "no IMA ADPCM encoder among: " << std::string(seen.begin(), seen.end());
    HYQLIST formats = nullptr;
    ASSERT_EQ(YqList_CreateExZ(&formats, sizeof(void*), 8, 8, 0, nullptr, nullptr, nullptr), S_OK);
    WAVEFORMATEX in = pcm16(44100, 2);
    ASSERT_EQ(DarvixGetMediaFormat(encoder.c_str(), DARVIX_KIND_AUDIO, &in, formats), S_OK);
    // Without this an empty list would pass, as the checks in the loop would never run.
    ASSERT_GT(formats->count, 0);
    for (LONG i = 0; i < formats->count; ++i) {
        const WAVEFORMATEX* w = ((const WAVEFORMATEX**)formats->storage)[i];
        EXPECT_EQ(w->wFormatTag, WAVE_FORMAT_IMA_ADPCM);
        EXPECT_EQ(w->wBitsPerSample, 4);
        EXPECT_GT(w->nBlockAlign, 0);
        // The list holds bare pointers and was created without callbacks, so each format is freed
        // here, from the process heap, before the list is destroyed.
        HeapFree(GetProcessHeap(), 0, (void*)w);
    }
    YqList_Destroy(formats);
    // Only compressor devices are bound: any other moniker is refused.
    HYQLIST none = nullptr;
    ASSERT_EQ(YqList_CreateExZ(&none, sizeof(void*), 8, 8, 0, nullptr, nullptr, nullptr), S_OK);
    EXPECT_TRUE(FAILED(DarvixGetMediaFormat(L"clsid:E436EBB5-524F-11CE-9F53-0020AF0BA770", DARVIX_KIND_AUDIO, &in, none)));
    // The refused call must leave the list empty; there is then no format to free before the list
    // goes.
    EXPECT_EQ(none->count, 0);
    YqList_Destroy(none);
}
