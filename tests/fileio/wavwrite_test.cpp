// Writing WAV files: byte copies, conversion, odd lengths, progress,
// cancel and failing sources, and the header left behind.
#include <gtest/gtest.h>
#include <algorithm>
#include "wavfixture.h"
#include <math.h>

namespace {

// Files are written directly from their sources and through read-ahead.
const DWORD kCreateFlags[] = {0, YQCREATE_READAHEAD};

// Keeps the last position in the status record for the test to read; a nonzero result lets the
// save go on.
int CALLBACK countingProgress(WRITE_STATUS* status, LONGLONG position)
{
    status->value = position;
    return 1;
}

// Returns 0, which stops the save, as soon as the position reaches half the range, so part of the
// data has been written by then.
int CALLBACK cancelAtHalf(WRITE_STATUS* status, LONGLONG position)
{
    status->value = position;
    return position < status->total / 2;
}

}  // namespace

TEST(WaveWrite, SameFormatIsAByteCopy)
{
    FileTypes list;
    WAVEFORMATEX f = waveFormat(WAVE_FORMAT_PCM, 2, 44100, 16);
    std::vector<unsigned char> pcm = rampBytes(4 * 20000);
    TempPath path;
    IStream* src = memorySource(pcm);
    ASSERT_EQ(writeWav(path.c_str(), f, src, f), S_OK);
    src->Release();
    std::vector<unsigned char> bytes = readAll(path.str());
    WrittenHead head = parseHead(bytes);
    ASSERT_TRUE(head.valid);
    // 12 bytes of RIFF header, 8 + 16 for the fmt chunk and 8 for the header of the data chunk.
    EXPECT_EQ(head.dataStart, 44u);
    EXPECT_EQ(head.fmtSize, 16u);
    EXPECT_EQ(memcmp(&head.fmt, &f, 16), 0);
    EXPECT_EQ(head.dataSize, pcm.size());
    // The RIFF size leaves out its own tag and size field, 8 bytes.
    EXPECT_EQ(head.riffSize, bytes.size() - 8);
    EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), bytes.begin() + 44));
}

TEST(WaveWrite, ConversionOnTheWayMatchesTheKernel)
{
    FileTypes list;
    struct Case { WAVEFORMATEX source, file; };
    Case cases[] = {
        {waveFormat(WAVE_FORMAT_PCM, 2, 48000, 16), waveFormat(WAVE_FORMAT_IEEE_FLOAT, 2, 48000, 32)},
        {waveFormat(WAVE_FORMAT_IEEE_FLOAT, 1, 44100, 32), waveFormat(WAVE_FORMAT_PCM, 1, 44100, 16)},
        {waveFormat(WAVE_FORMAT_IEEE_FLOAT, 2, 44100, 64), waveFormat(WAVE_FORMAT_PCM, 2, 44100, 24)},
        {waveFormat(WAVE_FORMAT_PCM, 1, 8000, 8), waveFormat(WAVE_FORMAT_PCM, 1, 8000, 32)},
    };
    for (auto& c : cases) {
        const LONG frames = 10000;  // more than one block of 8192
        std::vector<unsigned char> src(frames * c.source.nBlockAlign);
        // Float sources get sine waves, as ramp bytes read as floats would be arbitrary values.
        // The peaks of 0.9 and 0.7 stay below full scale, so the integer formats do not clip.
        if (c.source.wFormatTag == WAVE_FORMAT_IEEE_FLOAT && c.source.wBitsPerSample == 32)
            for (size_t i = 0; i < src.size() / 4; ++i) ((float*)src.data())[i] = (float)sin(i * 0.01) * 0.9f;
        else if (c.source.wFormatTag == WAVE_FORMAT_IEEE_FLOAT)
            for (size_t i = 0; i < src.size() / 8; ++i) ((double*)src.data())[i] = sin(i * 0.013) * 0.7;
        else
            src = rampBytes(src.size());
        std::vector<unsigned char> want(frames * c.file.nBlockAlign);
        // The file must hold what one kernel call over all frames gives, although it is written
        // block by block; a frame lost or repeated at a block edge would show.
        ASSERT_EQ(YqAudio_Copy(&c.file, want.data(), &c.source, src.data(), frames, 1.0f), S_OK);
        TempPath path;
        IStream* s = memorySource(src);
        ASSERT_EQ(writeWav(path.c_str(), c.file, s, c.source), S_OK);
        s->Release();
        HYQFILE file = nullptr;
        // Read back without a wanted format, so that the stream hands out the stored samples with
        // no second conversion.
        ASSERT_EQ(YqOpenFile(&file, path.c_str(), 0), S_OK);
        IYqDataStream* ds = nullptr;
        ASSERT_EQ(YqGetStream(&ds, file, 0, 0, nullptr), S_OK);
        IYqAudioDataStream* a = (IYqAudioDataStream*)ds;
        WAVEFORMATEX* fmt = nullptr;
        ASSERT_EQ(a->GetFormat(&fmt, nullptr), S_OK);
        EXPECT_EQ(memcmp(fmt, &c.file, 16), 0);
        std::vector<unsigned char> got(want.size());
        LONG n = 0;
        ASSERT_EQ(a->ReadAt(0, got.data(), frames, &n), S_OK);
        EXPECT_EQ(n, frames);
        EXPECT_EQ(got, want) << c.source.wBitsPerSample << " to " << c.file.wBitsPerSample;
        ds->Release();
        YqCloseFile(file);
    }
}

TEST(WaveWrite, OddDataIsPaddedButNotCounted)
{
    FileTypes list;
    WAVEFORMATEX f = waveFormat(WAVE_FORMAT_PCM, 1, 8000, 8);
    std::vector<unsigned char> pcm = rampBytes(1001);
    TempPath path;
    IStream* s = memorySource(pcm);
    ASSERT_EQ(writeWav(path.c_str(), f, s, f), S_OK);
    s->Release();
    TempFile copy;
    std::vector<unsigned char> bytes;
    HANDLE h = openForReading(path.str());
    // More than the 1046 bytes expected, so extra bytes after the pad byte would be noticed.
    bytes.resize(2000);
    DWORD got = 0;
    ReadFile(h, bytes.data(), 2000, &got, nullptr);
    CloseHandle(h);
    bytes.resize(got);
    WrittenHead head = parseHead(bytes);
    ASSERT_TRUE(head.valid);
    EXPECT_EQ(head.dataSize, 1001u) << "the chunk counts the samples";
    EXPECT_EQ(bytes.size(), 44u + 1002u) << "followed by one pad byte";
    EXPECT_EQ(bytes.back(), 0);
    // Unlike the data size, the RIFF size counts the pad byte: 44 + 1002 - 8 = 1038.
    EXPECT_EQ(head.riffSize, bytes.size() - 8);
}

TEST(WaveWrite, ProgressCancelAndHeader)
{
    FileTypes list;
    WAVEFORMATEX f = waveFormat(WAVE_FORMAT_PCM, 2, 44100, 16);
    // 81920 frames, ten blocks of 8192, so that progress is reported several times before the end.
    const DWORD frames = 8192 * 10;
    std::vector<unsigned char> pcm = rampBytes(frames * 4);
    for (DWORD flags : kCreateFlags) {
        SCOPED_TRACE(flags ? "read-ahead" : "direct");
        {
            TempPath path;
            IStream* s = memorySource(pcm);
            WRITE_STATUS status = {0, 1000};
            ASSERT_EQ(writeWav(path.c_str(), f, s, f, &status, countingProgress, flags), S_OK);
            s->Release();
            // Positions advance by whole steps of frames / range. 81920 / 1000 is cut to 81, and
            // 81920 / 81 gives 1011, so the last position may go past the range of 1000 and must
            // not be taken for an error.
            EXPECT_EQ(status.value, frames / (frames / 1000)) << "the last position reaches the range";
        }
        // A fresh path, so there is no earlier file to keep; the cancelled save leaves the part it
        // wrote, with a header that fits it.
        TempPath path;
        IStream* s = memorySource(pcm);
        WRITE_STATUS status = {0, 100};
        EXPECT_EQ(writeWav(path.c_str(), f, s, f, &status, cancelAtHalf, flags), YQ_E_CANCELLED);
        s->Release();
        std::vector<unsigned char> bytes = readAll(path.str());
        WrittenHead head = parseHead(bytes);
        ASSERT_TRUE(head.valid);
        EXPECT_EQ(head.dataSize, bytes.size() - 44) << "the header claims exactly what is there";
        EXPECT_EQ(head.riffSize, bytes.size() - 8);
        // With a range of 100 the step is 819 frames. After five blocks, 40960 / 819 gives
        // position 50, which is no longer below half, so at least 163840 bytes are there.
        EXPECT_GE(head.dataSize, frames * 4 / 2);
        EXPECT_LT(head.dataSize, frames * 4);
        EXPECT_TRUE(std::equal(bytes.begin() + 44, bytes.end(), pcm.begin()));
    }
}

TEST(WaveWrite, FailingSourceIsNeverASuccess)
{
    FileTypes list;
    WAVEFORMATEX f = waveFormat(WAVE_FORMAT_PCM, 1, 22050, 16);
    std::vector<unsigned char> pcm = rampBytes(2 * 30000);
    for (DWORD flags : kCreateFlags) {
        SCOPED_TRACE(flags ? "read-ahead" : "direct");
        TempPath path;
        // Hands over data without cutting it into pieces and fails once 20000 of the 60000 bytes
        // are reached.
        TestSource* s = new TestSource(pcm, 0x7FFFFFFF, 20000);
        // The error of the source comes back as the result of the save, also when another thread
        // or buffer stands between the two.
        EXPECT_EQ(writeWav(path.c_str(), f, s, f, nullptr, nullptr, flags), E_FAIL);
        s->Release();
        std::vector<unsigned char> bytes = readAll(path.str());
        WrittenHead head = parseHead(bytes);
        ASSERT_TRUE(head.valid);
        EXPECT_EQ(head.dataSize, bytes.size() - 44);
        EXPECT_EQ(head.riffSize, bytes.size() - 8);
        // A block is 8192 frames of 2 bytes, 16384 bytes, so the limit of 36384 stays well below
        // the 60000 of a complete file.
        EXPECT_LE(head.dataSize, 20000u + 16384u) << "no more than the block that reached the failure";
        // What did get written must be the true beginning of the source, without filler from a
        // block that was not completely read.
        EXPECT_TRUE(std::equal(bytes.begin() + 44, bytes.end(), pcm.begin()));
    }
}

TEST(WaveWrite, ShortReadsAndTheLastPartialBlockAreKept)
{
    FileTypes list;
    WAVEFORMATEX src = waveFormat(WAVE_FORMAT_PCM, 2, 22050, 16);
    WAVEFORMATEX dst = waveFormat(WAVE_FORMAT_IEEE_FLOAT, 2, 22050, 32);
    // One full block of 8192 frames and 809 more, so the last block is a partial one.
    const LONG frames = 9001;
    std::vector<unsigned char> pcm = rampBytes(frames * 4);
    // Pieces of 999 bytes cut frames apart; the last read answers S_FALSE.
    TempPath path;
    // 999 bytes are 249 frames and 3 bytes, so the writer has to carry the rest over to the next
    // read. The 36004 bytes end with a piece of 40.
    TestSource* s = new TestSource(pcm, 999);
    ASSERT_EQ(writeWav(path.c_str(), dst, s, src), S_OK);
    s->Release();
    std::vector<unsigned char> want(frames * 8);
    ASSERT_EQ(YqAudio_Copy(&dst, want.data(), &src, pcm.data(), frames, 1.0f), S_OK);
    HANDLE h = openForReading(path.str());
    // The 100 spare bytes leave room for the header, and dataStart is taken from the file because
    // a float format may need a longer one than 44 bytes.
    std::vector<unsigned char> bytes(want.size() + 100);
    DWORD got = 0;
    ReadFile(h, bytes.data(), (DWORD)bytes.size(), &got, nullptr);
    CloseHandle(h);
    bytes.resize(got);
    WrittenHead head = parseHead(bytes);
    ASSERT_TRUE(head.valid);
    EXPECT_EQ(head.dataSize, want.size());
    EXPECT_TRUE(std::equal(want.begin(), want.end(), bytes.begin() + head.dataStart));
}

TEST(WaveWrite, CreateRefusals)
{
    FileTypes list;
    WAVEFORMATEX f = waveFormat(WAVE_FORMAT_PCM, 2, 44100, 16);
    std::vector<unsigned char> pcm = rampBytes(400);
    IStream* s = memorySource(pcm);
    TempPath path;
    // Channels are never remixed; a codec format no codec writes is refused.
    WAVEFORMATEX mono = waveFormat(WAVE_FORMAT_PCM, 1, 44100, 16);
    // Two channels in the source and one in the file: the create fails and does not drop or mix a
    // channel.
    EXPECT_EQ(writeWav(path.c_str(), mono, s, f), YQ_E_NODECODER);
    WAVEFORMATEX adpcm = f;
    adpcm.wFormatTag = 0x11;
    EXPECT_EQ(writeWav(path.c_str(), adpcm, s, f), YQ_E_CODEC);

    // Without a format nothing says what to write.
    YQCREATEINFO ci = {};
    YQSTREAMINFO si = {};
    si.kind = YQSTREAM_AUDIO;
    YQSTREAMINFO* streams[1] = {&si};
    void* formats[1] = {&f};
    IStream* sources[1] = {s};
    ci.streamCount = 1;
    ci.sources = sources;
    ci.sourceFormats = formats;
    ci.streams = streams;
    // Set to a value that is not null, so that the check after the failed create shows that the
    // call cleared it.
    HYQFILE h = (HYQFILE)1;
    EXPECT_EQ(YqCreateFile(&h, path.c_str(), &ci), E_INVALIDARG);
    EXPECT_EQ(h, nullptr);
    ci.type.filterIndex = 9;
    EXPECT_EQ(YqCreateFile(&h, path.c_str(), &ci), E_INVALIDARG);

    // A video stream is left out of a WAV file; the audio one is written.
    ci.type.filterIndex = 0;
    // Supplies the format that was missing above; the stream record itself still has none.
    ci.templateData = &f;
    YQSTREAMINFO video = {};
    video.kind = YQSTREAM_VIDEO;
    YQSTREAMINFO* two[2] = {&video, &si};
    // The three arrays run in parallel: index 0 is the video stream with no format or source,
    // index 1 the audio stream.
    void* twoFormats[2] = {nullptr, &f};
    IStream* twoSources[2] = {nullptr, s};
    ci.streamCount = 2;
    ci.streams = two;
    ci.sourceFormats = twoFormats;
    ci.sources = twoSources;
    ASSERT_EQ(YqCreateFile(&h, path.c_str(), &ci), S_OK);
    EXPECT_EQ(YqSaveData(h, nullptr, nullptr), S_OK);
    EXPECT_EQ(YqCloseFile(h), S_OK);
    YQFILEINFO info;
    ASSERT_EQ(YqGetFileInfo(path.c_str(), &info, 0), S_OK);
    // 400 bytes are 100 frames. The source had been passed to the refused creates before, and
    // still the file gets all of it.
    EXPECT_EQ(info.streams[0].sampleCount, 100);
    YqFreeFileInfo(&info);
    s->Release();
}

TEST(WaveWrite, SavingOverAFileKeepsItUntilTheSaveSucceeds)
{
    FileTypes list;
    WAVEFORMATEX f = waveFormat(WAVE_FORMAT_PCM, 2, 44100, 16);
    const DWORD frames = 8192 * 10;
    std::vector<unsigned char> first = rampBytes(4000 * 4);
    std::vector<unsigned char> second = rampBytes(frames * 4);
    // Reversed, so that the new audio differs from the old from its first bytes on and a partly
    // overwritten file cannot pass for the old one.
    std::reverse(second.begin(), second.end());
    TempPath path;
    IStream* s = memorySource(first);
    ASSERT_EQ(writeWav(path.c_str(), f, s, f), S_OK);
    s->Release();
    const std::vector<unsigned char> before = readAll(path.str());
    ASSERT_EQ(before.size(), 44 + first.size());
    // Counted in advance, so that files already in the folder do not matter; the tests below look
    // for a change in the number.
    const int tempsBefore = tempFilesBeside(path.str());

    // A cancelled save leaves the previous file untouched and no stray file,
    // also when the source is read ahead.
    for (DWORD flags : kCreateFlags) {
        SCOPED_TRACE(flags ? "read-ahead" : "direct");
        s = memorySource(second);
        // Half of the new data, 163840 bytes, is more than the whole old file of 16044, so writing
        // into the old file directly would be seen.
        WRITE_STATUS status = {0, 100};
        EXPECT_EQ(writeWav(path.c_str(), f, s, f, &status, cancelAtHalf, flags), YQ_E_CANCELLED);
        s->Release();
        EXPECT_EQ(readAll(path.str()), before);
        EXPECT_EQ(tempFilesBeside(path.str()), tempsBefore);

        // A failing source does the same.
        TestSource* bad = new TestSource(second, 0x7FFFFFFF, 20000);
        EXPECT_EQ(writeWav(path.c_str(), f, bad, f, nullptr, nullptr, flags), E_FAIL);
        bad->Release();
        // Compared with the file as it was before the loop, so the old content has to survive four
        // failed saves in all, two for each create flag.
        EXPECT_EQ(readAll(path.str()), before);
        EXPECT_EQ(tempFilesBeside(path.str()), tempsBefore);
    }

    // A save that completes replaces the file.
    s = memorySource(second);
    ASSERT_EQ(writeWav(path.c_str(), f, s, f), S_OK);
    s->Release();
    std::vector<unsigned char> after = readAll(path.str());
    // The new length is 44 + 327680 bytes; the file is replaced as a whole.
    ASSERT_EQ(after.size(), 44 + second.size());
    EXPECT_TRUE(std::equal(after.begin() + 44, after.end(), second.begin()));
    // The success path must clean up as well: once the new file is in place, no temporary one may
    // remain.
    EXPECT_EQ(tempFilesBeside(path.str()), tempsBefore);
}
