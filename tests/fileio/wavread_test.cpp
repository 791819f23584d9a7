// Reading WAV files through the flat functions and the audio data streams:
// layouts, positions, conversion on read and damaged files.
#include <gtest/gtest.h>
#include <algorithm>
#include "test_aiff.h"
#include "wavfixture.h"

namespace {

// Opens a file and its first stream and keeps both results. The destructor gives up both handles,
// so an object must not be copied.
struct OpenWav {
    HYQFILE file = nullptr;
    IYqAudioDataStream* audio = nullptr;
    HRESULT open = E_FAIL, stream = E_FAIL;
    OpenWav(const std::string& path, YQSTREAMINFO* wanted = nullptr)
    {
        open = YqOpenFile(&file, path.c_str(), 0);
        // Leaves stream at E_FAIL, so a test that checks stream alone also notices a failed open.
        if (FAILED(open))
            return;
        IYqDataStream* s = nullptr;
        stream = YqGetStream(&s, file, 0, 0, wanted);
        if (SUCCEEDED(stream)) {
            // QueryInterface adds a reference of its own, so the first pointer can be released at
            // once and audio is the one reference left to drop.
            s->QueryInterface(IID_IYqAudioDataStream, (void**)&audio);
            s->Release();
        }
    }
    // The stream is released before the file it reads from is closed.
    ~OpenWav()
    {
        if (audio)
            audio->Release();
        if (file)
            YqCloseFile(file);
    }
};

// Reads up to the given number of frames and returns just the bytes of those delivered, so the
// size of the result tells how many came. The align passed in must match the block align the
// stream hands out, because it sizes the buffer.
std::vector<unsigned char> readAll(IYqAudioDataStream* a, LONGLONG from, LONG frames, DWORD align, HRESULT* hr)
{
    std::vector<unsigned char> out((size_t)frames * align + 16, 0xCD);
    // Starts at 0, so a read that fails without setting it yields an empty vector.
    LONG got = 0;
    *hr = a->ReadAt(from, out.data(), frames, &got);
    out.resize((size_t)got * align);
    return out;
}

}  // namespace

TEST(WaveRead, StreamInfoAndSampleExactReads)
{
    FileTypes list;
    WAVEFORMATEX f = waveFormat(WAVE_FORMAT_PCM, 2, 22050, 16);
    // 1001 frames of 4 bytes each; the odd count makes the duration a fraction that has to be
    // rounded.
    std::vector<unsigned char> pcm = rampBytes(4 * 1001);
    TempFile file(WavBuilder().fmt(f).chunk("data", pcm).bytes());

    YQFILEINFO info;
    ASSERT_EQ(YqGetFileInfo(file.path().c_str(), &info, 0), S_OK);
    EXPECT_EQ(info.type.filterIndex, 0);
    EXPECT_EQ(info.streamCount, 1);
    EXPECT_EQ(info.streamKindMask, 1u);
    ASSERT_NE(info.streams, nullptr);
    EXPECT_EQ(info.streams[0].sampleCount, 1001);
    // 1001 / 22050 s is 453968.25 units of 100 ns; adding 0.5 and cutting off gives 453968, the
    // nearest whole unit.
    EXPECT_EQ(info.streams[0].length, (LONGLONG)(1001.0 / 22050 * 1e7 + 0.5));
    EXPECT_EQ(info.duration, info.streams[0].length);
    EXPECT_STREQ(info.streams[0].name, "Stream #0");
    const WAVEFORMATEX* got = (const WAVEFORMATEX*)info.streams[0].format;
    ASSERT_NE(got, nullptr);
    // 16 bytes cover the fields up to wBitsPerSample and leave out cbSize, which a 16-byte fmt
    // chunk does not store.
    EXPECT_EQ(memcmp(got, &f, 16), 0);
    EXPECT_EQ(YqFreeFileInfo(&info), S_OK);
    // The call clears the pointer, so the same record can be filled again below.
    EXPECT_EQ(info.streams, nullptr);

    ASSERT_EQ(YqGetFileInfo(file.path().c_str(), &info, YQFILEINFO_SCALARS), S_OK);
    EXPECT_EQ(info.streams, nullptr) << "flag 2 keeps only the scalar fields";
    EXPECT_EQ(info.streamCount, 1);
    EXPECT_EQ(info.duration, (LONGLONG)(1001.0 / 22050 * 1e7 + 0.5));

    OpenWav w(file.path());
    ASSERT_EQ(w.stream, S_OK);
    LONGLONG length = 0;
    EXPECT_EQ(w.audio->GetLength(&length), S_OK);
    EXPECT_EQ(length, 1001);
    // The last start, 997, reads frames 997 to 999 and so stays just inside the 1001 frames; all
    // four reads are complete ones.
    for (LONGLONG at : {0LL, 1LL, 500LL, 997LL}) {
        HRESULT hr;
        std::vector<unsigned char> part = readAll(w.audio, at, 3, 4, &hr);
        ASSERT_EQ(hr, S_OK) << at;
        EXPECT_TRUE(std::equal(part.begin(), part.end(), pcm.begin() + at * 4)) << at;
    }
    // A read that crosses the end gives what remains; at the end nothing.
    HRESULT hr;
    // Frames 999 and 1000 are left, 2 x 4 = 8 bytes. A shortened read still counts as S_OK.
    EXPECT_EQ(readAll(w.audio, 999, 10, 4, &hr).size(), 8u);
    EXPECT_EQ(hr, S_OK);
    // Starts at 7 so that the 0 below shows that the call wrote the count even though it failed.
    LONG count = 7;
    BYTE buffer[64];
    EXPECT_EQ(w.audio->ReadAt(1001, buffer, 4, &count), YQ_E_ENDOFDATA);
    EXPECT_EQ(count, 0);
    // Read continues at the stream's current position. No Read or seek came before, so this answer
    // holds only if ReadAt moves that position too.
    EXPECT_EQ(w.audio->Read(buffer, 4, &count), YQ_E_ENDOFDATA);
}

TEST(WaveRead, SeekOriginsAndClamping)
{
    FileTypes list;
    WAVEFORMATEX f = waveFormat(WAVE_FORMAT_PCM, 1, 8000, 8);
    std::vector<unsigned char> pcm = rampBytes(300);
    TempFile file(WavBuilder().fmt(f).chunk("data", pcm).bytes());
    OpenWav w(file.path());
    ASSERT_EQ(w.stream, S_OK);
    // The steps build on each other, so their order matters. From 10, +5 gives 15 and -3 gives 12.
    // YQSEEK_END counts back from the end: 100 gives 300 - 100 = 200. Targets outside 0 to 300 are
    // clamped without an error, so -50 ends at 0 and 1000 at 300.
    struct { LONGLONG move; DWORD origin; LONGLONG want; } steps[] = {
        {10, YQSEEK_SET, 10}, {5, YQSEEK_CUR, 15}, {-3, YQSEEK_CUR, 12}, {0, YQSEEK_END, 300},
        {100, YQSEEK_END, 200}, {-50, YQSEEK_SET, 0}, {1000, YQSEEK_SET, 300}, {-1000, YQSEEK_CUR, 0},
    };
    for (auto& s : steps) {
        LONGLONG pos = -1;
        ASSERT_EQ(w.audio->SeekStream(s.move, s.origin, &pos), S_OK);
        EXPECT_EQ(pos, s.want) << s.move << " from " << s.origin;
    }
    LONGLONG pos = 0;
    // An origin that is not one of the three is refused, while a distance out of range is clamped.
    EXPECT_EQ(w.audio->SeekStream(0, 3, &pos), E_INVALIDARG);
    // With 8-bit mono a frame is one byte, so frame 120 is also byte 120 of the audio.
    ASSERT_EQ(w.audio->SeekStream(120, YQSEEK_SET, &pos), S_OK);
    BYTE b[4] = {};
    LONG got = 0;
    ASSERT_EQ(w.audio->Read(b, 4, &got), S_OK);
    EXPECT_EQ(got, 4);
    EXPECT_EQ(memcmp(b, &pcm[120], 4), 0) << "never a header byte as audio";

    // Time seeks convert through the rate: 1 s at 8000 Hz is past the end.
    LONGLONG t = 0;
    // The 300 frames last 37.5 ms, so 25 ms lies well inside and clamping cannot hide a wrong
    // conversion.
    EXPECT_EQ(w.audio->SeekTime(250000, YQSEEK_SET, &t), S_OK);  // 25 ms = frame 200
    EXPECT_EQ(t, 250000);
    // Reading the frame checks where the stream really stands, beyond the time it reported.
    ASSERT_EQ(w.audio->Read(b, 1, &got), S_OK);
    EXPECT_EQ(b[0], pcm[200]);
    // IStream::Seek moves by sample frames.
    LARGE_INTEGER move;
    move.QuadPart = 7;
    ULARGE_INTEGER np = {};
    EXPECT_EQ(w.audio->Seek(move, STREAM_SEEK_SET, &np), S_OK);
    EXPECT_EQ(np.QuadPart, 7u);
}

// Time to frame conversion multiplies large numbers: 10000000 x 44100 is 441000000000, far beyond
// 32 bits, so the step needs 64-bit arithmetic. The file has 50000 frames, which keeps one second
// before the end.
TEST(WaveRead, SeekTimeAtOneSecond)
{
    FileTypes list;
    WAVEFORMATEX f = waveFormat(WAVE_FORMAT_PCM, 1, 44100, 16);
    TempFile file(WavBuilder().fmt(f).chunk("data", std::vector<unsigned char>(2 * 50000)).bytes());
    OpenWav w(file.path());
    ASSERT_EQ(w.stream, S_OK);
    LONGLONG t = 0, pos = 0;
    ASSERT_EQ(w.audio->SeekTime(10000000, YQSEEK_SET, &t), S_OK);
    EXPECT_EQ(t, 10000000);
    // A move of 0 from the current position asks where the stream stands, here in frames instead
    // of time.
    ASSERT_EQ(w.audio->SeekStream(0, YQSEEK_CUR, &pos), S_OK);
    EXPECT_EQ(pos, 44100);
}

TEST(WaveRead, ChunksAroundDataAndFormatSizes)
{
    FileTypes list;
    WAVEFORMATEX f = waveFormat(WAVE_FORMAT_PCM, 1, 11025, 16);
    std::vector<unsigned char> pcm = rampBytes(2 * 77);
    struct Case { const char* name; std::vector<unsigned char> bytes; };
    // The extra chunks of 13 and 9 bytes have odd sizes. RIFF chunks start at even offsets, so a
    // reader has to step over 14 bytes after the "junk" header, or it looks for the fmt chunk one
    // byte too early.
    std::vector<Case> cases = {
        {"unknown before and after", WavBuilder().chunk("junk", rampBytes(13)).fmt(f).chunk("LIST", rampBytes(30))
                                         .chunk("data", pcm).chunk("zzzz", rampBytes(9)).bytes()},
        {"fmt after data", WavBuilder().chunk("data", pcm).fmt(f).bytes()},
        {"18-byte fmt", WavBuilder().fmt(f, 18).chunk("data", pcm).bytes()},
        {"40-byte fmt of PCM", WavBuilder().fmt(f, 40).chunk("data", pcm).bytes()},
    };
    for (auto& c : cases) {
        TempFile file(c.bytes);
        OpenWav w(file.path());
        ASSERT_EQ(w.stream, S_OK) << c.name;
        WAVEFORMATEX* got = nullptr;
        YQAUDIOEXTENSION* ext = nullptr;
        ASSERT_EQ(w.audio->GetFormat(&got, &ext), S_OK) << c.name;
        // The common 16 bytes must be the same whether the chunk had 16, 18 or 40 bytes, and
        // wherever it stood.
        EXPECT_EQ(memcmp(got, &f, 16), 0) << c.name;
        // The extension record has its full size of 32 bytes even where the file stores a plain
        // 16-byte format.
        EXPECT_EQ(ext->size, 32u);
        HRESULT hr;
        // Asks for 1000 frames where 77 exist, so extra bytes taken from a chunk after the audio
        // would show up in the comparison.
        std::vector<unsigned char> all = readAll(w.audio, 0, 1000, 2, &hr);
        EXPECT_EQ(hr, S_OK) << c.name;
        EXPECT_EQ(all, pcm) << c.name;
    }
}

// Damage shows at different stages. Without a data chunk the open itself fails; a missing or
// unusable fmt chunk lets the file open and fails when the stream is asked for; a wrong data
// length is no error, and the stream gives the whole frames that are there.
TEST(WaveRead, DamagedFilesGiveClearAnswers)
{
    FileTypes list;
    WAVEFORMATEX f = waveFormat(WAVE_FORMAT_PCM, 2, 8000, 16);
    std::vector<unsigned char> pcm = rampBytes(4 * 50);
    WAVEFORMATEX noChannels = f;
    noChannels.nChannels = 0;
    WAVEFORMATEX noAlign = waveFormat(WAVE_FORMAT_IEEE_FLOAT, 2, 8000, 32);
    noAlign.nBlockAlign = 0;
    WAVEFORMATEX adpcm = f;
    adpcm.wFormatTag = 2;
    // The cbSize field is the reader's only word on how much follows the format, so it has to be
    // checked against the 20 bytes the chunk has.
    adpcm.cbSize = 500;  // claims more than the chunk holds
    std::vector<unsigned char> truncated = WavBuilder().fmt(f).chunk("data", pcm).bytes();
    truncated.resize(truncated.size() - 39);  // 39 bytes of data missing: 40 whole frames and 1 byte are left
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        // The stream result is compared only if the open succeeded; in the first row E_FAIL is
        // what OpenWav leaves behind.
        HRESULT open, stream;
        LONGLONG frames;
    };
    std::vector<Case> cases = {
        {"no data chunk", WavBuilder().fmt(f).bytes(), YQ_E_READ, E_FAIL, 0},
        {"no fmt chunk", WavBuilder().chunk("data", pcm).bytes(), S_OK, YQ_E_READ, 0},
        {"fmt of 14 bytes", WavBuilder().fmt(f, 14).chunk("data", pcm).bytes(), S_OK, YQ_E_UNSUPPORTED, 0},
        {"zero channels", WavBuilder().fmt(noChannels).chunk("data", pcm).bytes(), S_OK, YQ_E_UNSUPPORTED, 0},
        {"zero block align", WavBuilder().fmt(noAlign, 16).chunk("data", pcm).bytes(), S_OK, YQ_E_UNSUPPORTED, 0},
        {"compressed with a long extra size", WavBuilder().fmt(adpcm, 20).chunk("data", pcm).bytes(), S_OK,
         YQ_E_CODEC, 0},
        {"truncated data", truncated, S_OK, S_OK, 40},
        {"data size beyond the file", WavBuilder().fmt(f).chunk("data", pcm, 0x7FFFFFF0).bytes(), S_OK, S_OK, 50},
        {"data size 0xFFFFFFFF", WavBuilder().fmt(f).chunk("data", pcm, 0xFFFFFFFF - 1).bytes(), S_OK, S_OK, 50},
    };
    for (auto& c : cases) {
        TempFile file(c.bytes);
        HRESULT open = E_FAIL, stream = E_FAIL;
        LONGLONG frames = 0;
        std::vector<unsigned char> data;
        // The work runs under a time limit so that a reader looping on a bad chunk size fails the
        // test instead of stalling it. Results leave through the captured variables, and OpenWav
        // lives inside the lambda so that closing is timed as well.
        bool done = finishesInTime([&] {
            OpenWav w(file.path());
            open = w.open;
            stream = w.stream;
            if (w.audio) {
                w.audio->GetLength(&frames);
                HRESULT hr;
                // 100 frames are twice what the longest case holds, so the size of the result
                // shows where the reader stopped.
                data = readAll(w.audio, 0, 100, 4, &hr);
            }
        });
        ASSERT_TRUE(done) << c.name << " hangs";
        EXPECT_EQ(open, c.open) << c.name;
        if (SUCCEEDED(open)) {
            EXPECT_EQ(stream, c.stream) << c.name;
        }
        // Refused cases keep the starting value 0, because without a stream GetLength is not
        // called.
        EXPECT_EQ(frames, c.frames) << c.name;
        if (c.frames) {
            // The size is compared first, as std::equal runs over as many bytes as data has. For
            // the truncated file that is 40 x 4 = 160 bytes, without the odd byte at its end.
            EXPECT_TRUE(data.size() == (size_t)c.frames * 4 && std::equal(data.begin(), data.end(), pcm.begin()))
                << c.name;
        }
    }
}

TEST(WaveRead, FileInfoOfUnreadableStreamStillNamesTheFile)
{
    FileTypes list;
    WAVEFORMATEX f = waveFormat(WAVE_FORMAT_PCM, 2, 8000, 16);
    TempFile noFmt(WavBuilder().chunk("data", rampBytes(40)).bytes());
    YQFILEINFO info;
    ASSERT_EQ(YqGetFileInfo(noFmt.path().c_str(), &info, 0), S_OK);
    // The stream is still counted and has a record; its null format is the sign that it cannot be
    // read, so callers must test the pointer.
    EXPECT_EQ(info.streamCount, 1);
    ASSERT_NE(info.streams, nullptr);
    EXPECT_EQ(info.streams[0].format, nullptr);
    // The record is freed before each reuse, since the next call fills it anew.
    YqFreeFileInfo(&info);

    // A file the WAV filter sniffs but cannot open: the fallback record.
    TempFile noData(WavBuilder().fmt(f).bytes());
    ASSERT_EQ(YqGetFileInfo(noData.path().c_str(), &info, 0), S_OK);
    EXPECT_STREQ(info.type.name, "Microsoft Wave (WAV)");
    EXPECT_EQ(info.streamCount, 1);
    // A duration of -1 stands for unknown, as opposed to 0. The stream count is 1 here although
    // there is no stream array, so the count alone does not allow access to streams.
    EXPECT_EQ(info.duration, -1);
    EXPECT_EQ(info.streams, nullptr);
    YqFreeFileInfo(&info);
    // For the same file YqGetFileInfo answers S_OK with a fallback record, while this call passes
    // on the read error. It fills in the type name all the same, so the record is freed after the
    // failure too.
    EXPECT_EQ(YqGetFileInfoWithCookie(0, noData.path().c_str(), &info, 0), YQ_E_READ);
    EXPECT_STREQ(info.type.name, "Microsoft Wave (WAV)");
    YqFreeFileInfo(&info);
}

// A wanted format changes the sample type the stream hands out, but not the channel count or the
// rate of the file. The converted bytes must equal what YqAudio_Copy makes of the same samples.
TEST(WaveRead, WantedFormatConvertsWithTheKernel)
{
    FileTypes list;
    WAVEFORMATEX f24 = waveFormat(WAVE_FORMAT_PCM, 3, 48000, 24);
    // A frame is 3 channels x 3 bytes = 9 bytes in the file.
    std::vector<unsigned char> pcm = rampBytes(9 * 333, 91);
    TempFile file(WavBuilder().fmt(f24).chunk("data", pcm).bytes());
    // The wanted record asks for 16-bit stereo; the channels stay the file's.
    WAVEFORMATEX want = waveFormat(WAVE_FORMAT_PCM, 2, 44100, 16);
    YQSTREAMINFO wanted = {};
    wanted.kind = YQSTREAM_AUDIO;
    wanted.format = &want;
    OpenWav w(file.path(), &wanted);
    ASSERT_EQ(w.stream, S_OK);
    WAVEFORMATEX* got = nullptr;
    ASSERT_EQ(w.audio->GetFormat(&got, nullptr), S_OK);
    EXPECT_EQ(got->wBitsPerSample, 16);
    EXPECT_EQ(got->nChannels, 3);
    EXPECT_EQ(got->nSamplesPerSec, 48000u);
    // 3 channels x 2 bytes, worked out anew for the format handed out; neither the 9 of the file
    // nor the 4 of the request.
    EXPECT_EQ(got->nBlockAlign, 6);

    WAVEFORMATEX out16 = waveFormat(WAVE_FORMAT_PCM, 3, 48000, 16);
    std::vector<unsigned char> expected(6 * 333);
    // The expected bytes come from the kernel itself, so the test checks that the stream feeds it
    // the right samples, not that the conversion is correct.
    ASSERT_EQ(YqAudio_Copy(&out16, expected.data(), &f24, pcm.data(), 333, 1.0f), S_OK);
    HRESULT hr;
    std::vector<unsigned char> all = readAll(w.audio, 0, 333, 6, &hr);
    ASSERT_EQ(hr, S_OK);
    EXPECT_EQ(all, expected);
    std::vector<unsigned char> mid = readAll(w.audio, 100, 5, 6, &hr);
    // Frame 100 starts at byte 600 of the converted audio but at byte 900 of the file's, so the
    // read has to find its place with the file's block align.
    EXPECT_TRUE(std::equal(mid.begin(), mid.end(), expected.begin() + 600));

    // The stream record with flag 1 describes the file's own samples.
    YQSTREAMINFO si;
    ASSERT_EQ(w.audio->GetStreamInfo(&si, 1), S_OK);
    EXPECT_EQ(((WAVEFORMATEX*)si.format)->wBitsPerSample, 24);
    ASSERT_NE(si.extension, nullptr);
    // The record begins with its own size, read here through a plain DWORD pointer.
    EXPECT_EQ(*(DWORD*)si.extension, 32u);
    // Frees the format and the extension together and clears both pointers.
    EXPECT_EQ(w.audio->FreeStreamInfo(&si), S_OK);
    EXPECT_EQ(si.format, nullptr);
    EXPECT_EQ(si.extension, nullptr);
}

TEST(WaveRead, ExtensibleSamplesReadAsPlainFormats)
{
    FileTypes list;
    WAVEFORMATEXTENSIBLE x = {};
    x.Format = waveFormat(WAVE_FORMAT_EXTENSIBLE, 2, 96000, 32);
    // The 22 bytes that follow the 18 of WAVEFORMATEX, which makes the 40-byte chunk written
    // below.
    x.Format.cbSize = 22;
    x.Samples.wValidBitsPerSample = 32;
    x.dwChannelMask = 3;
    // The first field holds 3, the value of WAVE_FORMAT_IEEE_FLOAT, and that is the tag the stream
    // has to hand out in place of the extensible one.
    x.SubFormat = {0x00000003, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
    std::vector<unsigned char> data = rampBytes(8 * 40);
    TempFile file(WavBuilder().fmtBytes(&x, 40).chunk("data", data).bytes());
    OpenWav w(file.path());
    ASSERT_EQ(w.stream, S_OK);
    WAVEFORMATEX* got = nullptr;
    ASSERT_EQ(w.audio->GetFormat(&got, nullptr), S_OK);
    EXPECT_EQ(got->wFormatTag, WAVE_FORMAT_IEEE_FLOAT);
    EXPECT_EQ(got->nChannels, 2);
    EXPECT_EQ(got->wBitsPerSample, 32);
    HRESULT hr;
    // Only the description of the format changes; the samples pass through byte for byte.
    EXPECT_EQ(readAll(w.audio, 0, 40, 8, &hr), data);
    LONGLONG start = 0, size = 0;
    HANDLE raw = INVALID_HANDLE_VALUE;
    EXPECT_EQ(w.audio->GetRawDataInfo(&start, &size, &raw), S_OK);
    // The RIFF header, the fmt chunk's header and body and the data chunk's header come first, so
    // the samples start at byte 68.
    EXPECT_EQ(start, 12 + 8 + 40 + 8);
    EXPECT_EQ(size, 320);
    // The variable starts as INVALID_HANDLE_VALUE, so null is a value the call has written: a file
    // opened with mode 0 offers no raw handle.
    EXPECT_EQ(raw, nullptr);
}

TEST(WaveRead, DataStreamInterfaces)
{
    FileTypes list;
    WAVEFORMATEX f = waveFormat(WAVE_FORMAT_PCM, 1, 8000, 16);
    TempFile file(WavBuilder().fmt(f).chunk("data", rampBytes(20)).bytes());
    HYQFILE h = nullptr;
    ASSERT_EQ(YqOpenFile(&h, file.path().c_str(), 0), S_OK);
    IYqDataStream* s = nullptr;
    EXPECT_EQ(YqGetStream(&s, nullptr, 0, 0, nullptr), E_INVALIDARG);
    // The file has one stream, so index 1 is already out of range.
    EXPECT_EQ(YqGetStream(&s, h, 1, 0, nullptr), E_INVALIDARG);
    EXPECT_EQ(s, nullptr);
    ASSERT_EQ(YqGetStream(&s, h, 0, 0, nullptr), S_OK);
    void* p = nullptr;
    for (const IID* iid : {&IID_IUnknown, &IID_IStream, &IID_IYqDataStream, &IID_IYqAudioDataStream}) {
        // Each successful query adds a reference that is dropped right away; otherwise the count
        // at the final Release would not be 0.
        EXPECT_EQ(s->QueryInterface(*iid, &p), S_OK);
        ((IUnknown*)p)->Release();
    }
    EXPECT_EQ(s->QueryInterface(IID_IYqVideoDataStream, &p), E_NOINTERFACE);
    BYTE b[4];
    ULONG n = 0;
    EXPECT_EQ(s->Read(b, 4, &n), E_INVALIDARG) << "bytes come through the audio operations";
    EXPECT_EQ(s->Write(b, 4, &n), E_NOTIMPL);
    // Reaching exactly 0 shows that neither the queries above nor the refused one left a reference
    // behind.
    EXPECT_EQ(s->Release(), 0u);
    // The file filter answers neither IUnknown nor other interfaces.
    IYqFileFilter* filter = nullptr;
    ASSERT_EQ(YqFileIO_GetFilter(&filter, 0), S_OK);
    EXPECT_EQ(filter->QueryInterface(IID_IUnknown, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(YqCloseFile(h), S_OK);
    EXPECT_EQ(YqCloseFile(nullptr), E_INVALIDARG);
}

// Formats that disagree with themselves, as damaged or hand-made files have
// them, read as stored and as every sample type the kernel converts to:
// each opens with the format error or reads exactly what the caller's
// buffer of frames x the handed-out block align holds.
TEST(WaveRead, InconsistentFormatsNeverOverrunTheCallersBuffer)
{
    FileTypes list;
    WAVEFORMATEX floatWideAlign = waveFormat(WAVE_FORMAT_IEEE_FLOAT, 1, 44100, 32);
    // One channel of 4 bytes needs frames of 4, not 8.
    floatWideAlign.nBlockAlign = 8;
    WAVEFORMATEX float255 = waveFormat(WAVE_FORMAT_IEEE_FLOAT, 2, 44100, 32);
    // 255 channels of 4 bytes need 1020 bytes, but the block align keeps the 8 worked out for two
    // channels.
    float255.nChannels = 255;
    WAVEFORMATEX pcmWrapping = waveFormat(WAVE_FORMAT_PCM, 1, 8000, 16);
    pcmWrapping.nChannels = 65535;
    // 65535 x 2 is 131070, which does not fit in 16 bits; the low 16 bits are 65534. The header
    // looks consistent only to a check that multiplies in 16 bits.
    pcmWrapping.nBlockAlign = 65534;
    WAVEFORMATEX pcm8Widest = waveFormat(WAVE_FORMAT_PCM, 1, 8000, 8);
    pcm8Widest.nChannels = 65535;
    // The widest frame the 16-bit field can hold. This format agrees with itself and must open.
    pcm8Widest.nBlockAlign = 65535;
    // The rate times 4 bytes per frame no longer fits the 32-bit byte rate.
    WAVEFORMATEX byteRateWraps = waveFormat(WAVE_FORMAT_PCM, 2, 0xFFFFFFF0, 16);
    WAVEFORMATEX pcm12 = waveFormat(WAVE_FORMAT_PCM, 2, 8000, 16);
    pcm12.wBitsPerSample = 12;
    WAVEFORMATEXTENSIBLE x = {};
    x.Format = waveFormat(WAVE_FORMAT_EXTENSIBLE, 2, 48000, 32);
    // Two channels of 4 bytes need 8; a reader that trusted the 4 would hand out half of each
    // frame.
    x.Format.nBlockAlign = 4;
    x.Format.cbSize = 22;
    x.Samples.wValidBitsPerSample = 32;
    x.SubFormat = {0x00000003, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
    WAVEFORMATEX pcm16 = waveFormat(WAVE_FORMAT_PCM, 2, 44100, 16);
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        HRESULT stream;
        size_t storedAlign;
    };
    // 131070 bytes hold exactly two frames of the 65535-channel case and more than 100 of the
    // stereo one, so both a short and a full read occur.
    const std::vector<unsigned char> data = rampBytes(65535 * 2);
    const Case cases[] = {
        {"float, block align 8 for one channel", WavBuilder().fmt(floatWideAlign, 18).chunk("data", data).bytes(),
         YQ_E_UNSUPPORTED, 0},
        {"float, 255 channels in frames of 8 bytes", WavBuilder().fmt(float255, 18).chunk("data", data).bytes(),
         YQ_E_UNSUPPORTED, 0},
        {"65535 channels of 16 bits", WavBuilder().fmt(pcmWrapping).chunk("data", data).bytes(), YQ_E_UNSUPPORTED, 0},
        {"65535 channels of 8 bits", WavBuilder().fmt(pcm8Widest).chunk("data", data).bytes(), S_OK, 65535},
        {"byte rate beyond 32 bits", WavBuilder().fmt(byteRateWraps).chunk("data", data).bytes(), YQ_E_UNSUPPORTED, 0},
        {"12-bit samples", WavBuilder().fmt(pcm12).chunk("data", data).bytes(), YQ_E_UNSUPPORTED, 0},
        {"extensible float, block align 4 for two channels", WavBuilder().fmtBytes(&x, 40).chunk("data", data).bytes(),
         YQ_E_UNSUPPORTED, 0},
        {"16-bit stereo", WavBuilder().fmt(pcm16).chunk("data", data).bytes(), S_OK, 4},
    };
    // Starts with one zeroed format, whose tag 0 later means that no wanted format is passed. The
    // loops add 5 tags x 5 sizes, so each file is opened in 26 ways.
    std::vector<WAVEFORMATEX> wanted = {{}};
    for (WORD tag : {(WORD)WAVE_FORMAT_PCM, (WORD)WAVE_FORMAT_IEEE_FLOAT, (WORD)WAVE_FORMAT_YQ_UNPACKED,
                     (WORD)WAVE_FORMAT_YQ_SIGNED, (WORD)WAVE_FORMAT_YQ_BIGENDIAN})
        for (WORD bits : {8, 16, 24, 32, 64})
            wanted.push_back(waveFormat(tag, 2, 44100, bits));
    const size_t kGuard = 64;
    for (const Case& c : cases) {
        TempFile file(c.bytes);
        for (const WAVEFORMATEX& w : wanted) {
            YQSTREAMINFO want = {};
            want.kind = YQSTREAM_AUDIO;
            want.format = (void*)&w;
            const std::string name = std::string(c.name) + " as tag " + std::to_string(w.wFormatTag) + ", " +
                                     std::to_string(w.wBitsPerSample) + " bits";
            OpenWav o(file.path(), w.wFormatTag ? &want : nullptr);
            ASSERT_EQ(o.open, S_OK) << name;
            // The result must be the same for each wanted type: a request the stream cannot meet
            // must not turn a readable file into an error.
            ASSERT_EQ(o.stream, c.stream) << name;
            if (!o.audio)
                continue;
            WAVEFORMATEX* got = nullptr;
            ASSERT_EQ(o.audio->GetFormat(&got, nullptr), S_OK) << name;
            // A frame handed out holds one sample of its type per channel
            // (24-bit samples of the unpacked tag in 32-bit words).
            const size_t align = got->nBlockAlign;
            const size_t sample = got->wFormatTag == WAVE_FORMAT_YQ_UNPACKED ? 4 : got->wBitsPerSample / 8;
            EXPECT_EQ(align, got->nChannels * sample) << name;
            // Room for exactly the 100 frames asked for, then 64 bytes of a known pattern that
            // must come through unchanged.
            std::vector<unsigned char> buffer(100 * align + kGuard, 0xA5);
            LONG read = 0;
            EXPECT_EQ(o.audio->ReadAt(0, buffer.data(), 100, &read), S_OK) << name;
            // Conversion keeps the number of frames, so the count follows from the block align in
            // the file: 131070 / 65535 = 2 frames in the widest case, 100 in the stereo one.
            EXPECT_EQ((size_t)read, std::min<size_t>(100, data.size() / c.storedAlign)) << name;
            EXPECT_TRUE(std::all_of(buffer.end() - kGuard, buffer.end(), [](unsigned char b) { return b == 0xA5; }))
                << name << ": the read wrote past " << 100 * align << " bytes";
        }
    }
}

// An open file shares with other programs what its filter's own open of
// the file shares, whichever handle it reads through: others may read a
// file opened to be read, none may write it, a file opened for writing
// too is not shared at all, and nothing stays open once it is closed.
TEST(WaveRead, AnOpenFileSharesWhatItsFiltersOpenShares)
{
    FileTypes list;
    const std::vector<unsigned char> pcm = rampBytes(4 * 64);
    const std::vector<unsigned char> wav =
        WavBuilder().fmt(waveFormat(WAVE_FORMAT_PCM, 2, 44100, 16)).chunk("data", pcm).bytes();
    AiffSpec spec;
    spec.frames = 64;
    const std::vector<unsigned char> aiff = aiffFile(spec);
    struct Case {
        const char* name;
        const std::vector<unsigned char>* bytes;
        // Write access is the one mode here that also shuts out other readers.
        DWORD mode;
        bool othersRead;
    } cases[] = {
        {"WAV to describe", &wav, YQOPEN_INFO, true},
        {"WAV to read", &wav, 0, true},
        {"WAV to read unbuffered", &wav, YQOPEN_UNBUFFERED | YQOPEN_OVERLAPPED, true},
        {"WAV to write markers", &wav, YQOPEN_READWRITE, false},
        {"AIFF to describe", &aiff, YQOPEN_INFO, true},
        {"AIFF to read", &aiff, 0, true},
    };
    for (const Case& c : cases) {
        TempFile file(*c.bytes);
        HYQFILE h = nullptr;
        ASSERT_EQ(S_OK, YqOpenFile(&h, file.path().c_str(), c.mode)) << c.name;
        // Windows checks sharing both ways: the new access must be allowed by the handle already
        // open, and the new share mode must allow the access that handle has.
        HANDLE reader = CreateFileA(file.path().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                    nullptr);
        EXPECT_EQ(c.othersRead, reader != INVALID_HANDLE_VALUE) << c.name;
        if (reader != INVALID_HANDLE_VALUE)
            CloseHandle(reader);
        // This open shares both reading and writing, so its own share mode cannot be the cause of
        // a refusal; that must come from the handle the library holds.
        HANDLE writer = CreateFileA(file.path().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
        EXPECT_EQ(INVALID_HANDLE_VALUE, writer) << c.name;
        if (writer != INVALID_HANDLE_VALUE)
            CloseHandle(writer);
        // The file reads through whichever handle it holds.
        IYqDataStream* s = nullptr;
        // The stream is opened after the two attempts, to show that they did not disturb the open
        // file.
        ASSERT_EQ(S_OK, YqGetStream(&s, h, 0, 0, nullptr)) << c.name;
        BYTE frame[4] = {};
        LONG got = 0;
        EXPECT_EQ(S_OK, ((IYqAudioDataStream*)s)->Read(frame, 1, &got)) << c.name;
        EXPECT_EQ(1, got) << c.name;
        s->Release();
        EXPECT_EQ(S_OK, YqCloseFile(h)) << c.name;
        // A share mode of 0 with read and write access succeeds only when no other handle to the
        // file is open, which makes it a test for handles left behind.
        HANDLE alone = CreateFileA(file.path().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                                   nullptr);
        EXPECT_NE(INVALID_HANDLE_VALUE, alone) << c.name << ": no handle stays open";
        if (alone != INVALID_HANDLE_VALUE)
            CloseHandle(alone);
    }
}
