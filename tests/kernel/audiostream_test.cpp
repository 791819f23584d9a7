// Tests of raw audio file streams: conversion, positions, sizes, channels,
// buffers, and the peak object fed by writes.
#include <gtest/gtest.h>
#include <windows.h>
#include <string.h>
#include <string>
#include <vector>
#include "talunk.h"
#include "temp_file.h"

namespace {

// Drives the YqAudioStream calls on temporary files: fmt describes a format, fileOf makes samples
// that can be computed again from frame and channel, and a Stream holds the open handle while the
// test seeks, reads, writes or cuts. Results are checked against the sample formula or against the
// raw bytes on disk. Positions and lengths count frames, while the AbsSeek, AbsRead and AbsWrite
// calls count bytes from the start of the file. Reads and writes share one position, so a test
// seeks back before it reads what it wrote. The last test also attaches a peak object and follows
// its blocks through a write and a cut.
WAVEFORMATEX fmt(WORD tag, WORD channels, WORD bits)
{
    WAVEFORMATEX w = {};
    w.wFormatTag = tag;
    w.nChannels = channels;
    w.nSamplesPerSec = 44100;
    w.wBitsPerSample = bits;
    // Integer division: 16-bit stereo gives 2 * 16 / 8 = 4, but a 4-bit mono format gives 0 and
    // needs its block size set by hand.
    w.nBlockAlign = (WORD)(channels * bits / 8);
    w.nAvgBytesPerSec = 44100 * w.nBlockAlign;
    return w;
}

// Equals the RIFF header built in the last test: 12 bytes of RIFF and WAVE, 24 of the format chunk
// and 8 of the data chunk's head.
const DWORD kHeader = 44;

// A file of a 44-byte header (all 0x55) and 16-bit frames f * 3 + c.
std::vector<BYTE> fileOf(int frames, int channels)
{
    Bytes b;
    b.fill(kHeader, 0x55);
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c) {
            // Frame 10 of channel 1 holds 31 - 20000 = -19969. From frame 17590 on, channel 0
            // passes 32767 and the cast wraps (32770 becomes -32766), so expected values must
            // repeat the same cast.
            short v = (short)(f * 3 + c - 20000);
            b.raw(&v, 2);
        }
    return b.v;
}

// Closes the handle when the scope ends, also after a failed ASSERT. A test that closes the stream
// itself must set s to nullptr, or the destructor closes it a second time.
struct Stream {
    HYQAUDIOSTREAM s = nullptr;
    ~Stream() { if (s) YqAudioStream_Close(s); }
};

}  // namespace

TEST(AudioStream, ReadsStopAtTheLength)
{
    TempFile f(fileOf(2000, 1));
    WAVEFORMATEX w = fmt(1, 1, 16);
    Stream st;
    // With no caller format the stream hands out samples in the file's own format, here shorts.
    // The length of 2000 frames is given by the test.
    ASSERT_EQ(YqAudioStream_OpenFile(&st.s, f.path().c_str(), kHeader, 2000, &w, nullptr, nullptr, 0), S_OK);
    std::vector<short> buf(1000);
    LONGLONG pos = 0;
    // Origin 2 counts from the end: 2000 - 10 = 1990.
    ASSERT_EQ(YqAudioStream_Seek(st.s, -10, 2, &pos), S_OK);
    EXPECT_EQ(pos, 1990);
    int got = 0;
    ASSERT_EQ(YqAudioStream_Read(st.s, buf.data(), 1000, &got), S_OK);
    // Only frames 1990 to 1999 are left, so a request for 1000 succeeds with a short count.
    EXPECT_EQ(got, 10);
    EXPECT_EQ(buf[0], (short)(1990 * 3 - 20000));
    // A position past the end is accepted; the read there succeeds with 0 frames, so callers must
    // look at the count and not only at the result.
    ASSERT_EQ(YqAudioStream_Seek(st.s, 5000, 0, &pos), S_OK);
    ASSERT_EQ(YqAudioStream_Read(st.s, buf.data(), 1000, &got), S_OK);
    EXPECT_EQ(got, 0);
    EXPECT_EQ(YqAudioStream_Seek(st.s, -1, 0, &pos), E_INVALIDARG);
    // Moving the file pointer itself.
    ASSERT_EQ(YqAudioStream_Seek(st.s, 7, YQAS_SEEK_FILE, &pos), S_OK);
    EXPECT_EQ(pos, 7);
    // The origin stays in the low bits beside the flag: 1 counts from the current place, 7 - 3 =
    // 4.
    ASSERT_EQ(YqAudioStream_Seek(st.s, -3, 1 | YQAS_SEEK_FILE, &pos), S_OK);
    EXPECT_EQ(pos, 4);
}

TEST(AudioStream, FloatCallerOver16BitFile)
{
    const int frames = 70000;  // more than one conversion chunk of stereo frames
    TempFile f(fileOf(frames, 2));
    WAVEFORMATEX file = fmt(1, 2, 16), caller = fmt(3, 2, 32);
    Stream st;
    ASSERT_EQ(YqAudioStream_OpenFile(&st.s, f.path().c_str(), kHeader, frames, &file, &caller, nullptr, 0), S_OK);
    // The block is the caller's frame, 2 channels of 4 bytes, not the 4-byte frame of the file.
    EXPECT_EQ(YqAudioStream_GetMetric(st.s, YQAS_METRIC_BLOCKALIGN), 8);
    // 0x20000 / 8 is 16384 frames, so the 70000 frames below fill that buffer four times and leave
    // 4464 over.
    EXPECT_EQ(YqAudioStream_GetMetric(st.s, YQAS_METRIC_BUFFERFRAMES), 0x20000 / 8);
    EXPECT_EQ(YqAudioStream_GetMetric(st.s, YQAS_METRIC_FILEBITS), 16);
    EXPECT_EQ(YqAudioStream_GetMetric(st.s, YQAS_METRIC_CALLERBITS), 32);
    std::vector<float> buf(2 * frames);
    int got = 0;
    ASSERT_EQ(YqAudioStream_Read(st.s, buf.data(), frames, &got), S_OK);
    ASSERT_EQ(got, frames);
    // A 16-bit value divided by 32768 is exact in a float, so plain equality holds. The step keeps
    // the check short while still touching each chunk.
    for (int i = 0; i < frames; i += 997)
        for (int c = 0; c < 2; ++c)
            ASSERT_EQ(buf[2 * i + c], (float)(short)(i * 3 + c - 20000) / 32768.0f) << i;
    // Writing floats stores 16-bit samples.
    for (float& v : buf)
        v = -v;
    LONGLONG pos;
    // Back to frame 0, so that the write replaces the frames just read and put can be compared
    // with bytes at known offsets.
    YqAudioStream_Seek(st.s, 0, 0, &pos);
    int put = 0;
    ASSERT_EQ(YqAudioStream_Write(st.s, buf.data(), frames, &put), S_OK);
    EXPECT_EQ(put, frames);
    YqAudioStream_Close(st.s);
    st.s = nullptr;
    std::vector<BYTE> bytes = f.bytes();
    for (int i = 0; i < frames; i += 991) {
        short v;
        // File frames are 4 bytes and the extra 2 picks channel 1. In that channel frame 17589
        // holds -32768, whose negation does not fit a short; steps of 991 pass over it (16847,
        // then 17838), so take care when changing the step.
        memcpy(&v, &bytes[kHeader + 4 * i + 2], 2);
        EXPECT_EQ(v, (short)-(short)(i * 3 + 1 - 20000)) << i;
    }
    EXPECT_EQ(bytes[0], 0x55);  // the header is never touched
}

TEST(AudioStream, WritesGrowTheLengthAndExReadsConvert)
{
    TempFile f;
    WAVEFORMATEX w = fmt(1, 1, 16), dbl = fmt(3, 1, 64);
    Stream st;
    // The file starts empty, yet the data still begins at byte 44.
    ASSERT_EQ(YqAudioStream_OpenFile(&st.s, f.path().c_str(), kHeader, 0, &w, nullptr, nullptr, YQAS_CREATE), S_OK);
    short a[5] = {1, -2, 3, -4, 16384};
    int put = 0;
    ASSERT_EQ(YqAudioStream_Write(st.s, a, 5, &put), S_OK);
    LONGLONG length = 0, pos = 0;
    YqAudioStream_GetLength(st.s, &length);
    EXPECT_EQ(length, 5);
    // 5 + 3 = 8, so the two frames written next land at 8 and 9 and the length becomes 10, gap
    // included.
    ASSERT_EQ(YqAudioStream_Seek(st.s, 3, 2, &pos), S_OK);  // 3 past the end
    ASSERT_EQ(YqAudioStream_Write(st.s, a, 2, &put), S_OK);
    YqAudioStream_GetLength(st.s, &length);
    EXPECT_EQ(length, 10);
    // The size counts the 44 header bytes as well, although no call has written them.
    EXPECT_EQ(f.bytes().size(), kHeader + 20);
    YqAudioStream_Seek(st.s, 4, 0, &pos);
    double d[2];
    int got = 0;
    // The format passed here serves this one call; the stream itself stays 16-bit, as the plain
    // Read further down shows. Frame 4 holds 16384, and 16384 / 32768 = 0.5.
    ASSERT_EQ(YqAudioStream_ReadEx(st.s, d, 2, &got, &dbl), S_OK);
    ASSERT_EQ(got, 2);
    EXPECT_EQ(d[0], 0.5);
    d[0] = -0.25;
    YqAudioStream_Seek(st.s, 0, 0, &pos);
    ASSERT_EQ(YqAudioStream_WriteEx(st.s, d, 1, &put, &dbl), S_OK);
    short back = 0;
    YqAudioStream_Seek(st.s, 0, 0, &pos);
    ASSERT_EQ(YqAudioStream_Read(st.s, &back, 1, &got), S_OK);
    // -0.25 * 32768 = -8192.
    EXPECT_EQ(back, -8192);
    // Byte access at absolute offsets.
    LONGLONG bp = 0;
    ASSERT_EQ(YqAudioStream_AbsSeek(st.s, 0, 2, &bp), S_OK);
    EXPECT_EQ(bp, (LONGLONG)kHeader + 20);
    short tail[3] = {9, 9, 9};
    DWORD n = 0;
    // Six bytes at the end of the file are three mono frames, so a byte write also moves the frame
    // length, from 10 to 13.
    ASSERT_EQ(YqAudioStream_AbsWrite(st.s, tail, 6, &n), S_OK);
    YqAudioStream_GetLength(st.s, &length);
    EXPECT_EQ(length, 13);
    ASSERT_EQ(YqAudioStream_AbsSeek(st.s, 0, 0, &bp), S_OK);
    BYTE head[4];
    ASSERT_EQ(YqAudioStream_AbsRead(st.s, head, 4, &n), S_OK);
    EXPECT_EQ(n, 4u);
    // Byte 0 lies in the header that was never written and reads as zero.
    EXPECT_EQ(head[0], 0);
}

TEST(AudioStream, ChannelsAreReadWrittenAndReinterpreted)
{
    TempFile f(fileOf(100, 2));
    WAVEFORMATEX w = fmt(1, 2, 16);
    Stream st;
    // The low bits are the share mode of an existing file opened for writing.
    ASSERT_EQ(YqAudioStream_OpenFile(&st.s, f.path().c_str(), kHeader, 100, &w, nullptr, nullptr,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE), S_OK);
    short ch1[100];
    int got = 0;
    ASSERT_EQ(YqAudioStream_ReadChannel(st.s, 1, ch1, 100, &got), S_OK);
    ASSERT_EQ(got, 100);
    EXPECT_EQ(ch1[10], (short)(10 * 3 + 1 - 20000));
    // Writing channel 0 across the end keeps channel 1 and pads with silence.
    LONGLONG pos;
    // Frames 98 and 99 exist and frames 100 and 101 do not, so one write covers both the merge and
    // the growth.
    YqAudioStream_Seek(st.s, 98, 0, &pos);
    short ones[4] = {1, 1, 1, 1};
    int put = 0;
    ASSERT_EQ(YqAudioStream_WriteChannel(st.s, 0, ones, 4, &put), S_OK);
    EXPECT_EQ(put, 4);
    std::vector<BYTE> b = f.bytes();
    ASSERT_EQ(b.size(), kHeader + 102 * 4);
    short v[8];
    // v holds frames 98 to 101 with two samples each: v[1] is the old channel 1 of frame 98, and
    // v[6] and v[7] are the two channels of the new frame 101.
    memcpy(v, &b[kHeader + 98 * 4], sizeof(v));
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(v[1], (short)(98 * 3 + 1 - 20000));
    EXPECT_EQ(v[6], 1);
    EXPECT_EQ(v[7], 0);

    // The same 102 * 4 = 408 bytes count as 204 mono frames of 2 bytes, and as 102 frames again
    // after the way back.
    ASSERT_EQ(YqAudioStream_PrestoChangoChannels(st.s, 1), S_OK);
    LONGLONG length = 0;
    YqAudioStream_GetLength(st.s, &length);
    EXPECT_EQ(length, 204);
    ASSERT_EQ(YqAudioStream_PrestoChangoChannels(st.s, 2), S_OK);
    YqAudioStream_GetLength(st.s, &length);
    EXPECT_EQ(length, 102);
    EXPECT_EQ(f.bytes(), b);  // the file is unchanged
    WAVEFORMATEX out;
    YqAudioStream_GetWfx(st.s, &out, 0);
    // The derived fields must follow the channel count on each change: 2 channels * 2 bytes = 4.
    EXPECT_EQ(out.nBlockAlign, 4);
    EXPECT_EQ(out.nAvgBytesPerSec, 44100u * 4);
}

TEST(AudioStream, AccessModesAndRefusals)
{
    TempFile f(fileOf(10, 1));
    WAVEFORMATEX w = fmt(1, 1, 16), stereo = fmt(1, 2, 16), adpcm = fmt(2, 1, 4);
    // fmt computes 1 * 4 / 8 = 0 for this format, so a non-zero block size is put in.
    adpcm.nBlockAlign = 256;
    HYQAUDIOSTREAM s = nullptr;
    // Creating a file needs write access, which the read-only flag rules out.
    EXPECT_EQ(YqAudioStream_OpenFile(&s, f.path().c_str(), 0, 0, &w, nullptr, nullptr, YQAS_CREATE | YQAS_READONLY),
              E_INVALIDARG);
    EXPECT_EQ(YqAudioStream_OpenFile(&s, "Z:\\no\\such\\dir\\x.raw", 0, 0, &w, nullptr, nullptr, 0), E_FAIL);
    EXPECT_EQ(YqAudioStream_OpenFile(&s, f.path().c_str(), 0, 0, &w, &adpcm, nullptr, 0), E_NOTIMPL);
    // A caller format may differ in sample type, as the float test shows, but not in channel
    // count.
    EXPECT_EQ(YqAudioStream_OpenFile(&s, f.path().c_str(), 0, 0, &w, &stereo, nullptr, 0), E_NOTIMPL);
    EXPECT_EQ(s, nullptr);
    {
        Stream ro;
        // The inner scope closes this handle before the write-only one opens the same file.
        ASSERT_EQ(YqAudioStream_OpenFile(&ro.s, f.path().c_str(), kHeader, 10, &w, nullptr, nullptr,
                                         YQAS_READONLY | YQAS_OPENREAD), S_OK);
        short x = 0;
        int n = 0;
        EXPECT_EQ(YqAudioStream_Write(ro.s, &x, 1, &n), STG_E_ACCESSDENIED);
        EXPECT_EQ(YqAudioStream_SetSize(ro.s, 5), STG_E_ACCESSDENIED);
        // Refused on a read-only stream, even though the call leaves the bytes of the file alone.
        EXPECT_EQ(YqAudioStream_PrestoChangoChannels(ro.s, 2), STG_E_ACCESSDENIED);
        EXPECT_EQ(YqAudioStream_Read(ro.s, &x, 1, &n), S_OK);
        EXPECT_EQ(n, 1);
    }
    {
        Stream wo;
        ASSERT_EQ(YqAudioStream_OpenFile(&wo.s, f.path().c_str(), kHeader, 10, &w, nullptr, nullptr, YQAS_WRITEONLY),
                  S_OK);
        short x = 0;
        int n = 0;
        EXPECT_EQ(YqAudioStream_Read(wo.s, &x, 1, &n), STG_E_ACCESSDENIED);
        HRESULT error = S_OK;
        // The return value is a sample, so the failure comes back through the last argument, with
        // 0 as the sample.
        LONG sample = YqAudioStream_GetSample_X(wo.s, 0, 0, &error);
        EXPECT_EQ(error, E_NOTIMPL);
        EXPECT_EQ(sample, 0);
        // Starts out non-null, so the check below proves that the refused call clears it.
        void* view = &x;
        EXPECT_EQ(YqAudioStream_GetView(wo.s, &view), E_NOTIMPL);
        EXPECT_EQ(view, nullptr);
    }
    EXPECT_EQ(YqAudioStream_Close(nullptr), E_FAIL);
    EXPECT_EQ(YqAudioStream_Read(nullptr, nullptr, 0, nullptr), E_FAIL);
}

TEST(AudioStream, EightBufferSlots)
{
    TempFile f(fileOf(10, 1));
    WAVEFORMATEX w = fmt(1, 1, 16);
    Stream st;
    ASSERT_EQ(YqAudioStream_OpenFile(&st.s, f.path().c_str(), kHeader, 10, &w, nullptr, nullptr, 0), S_OK);
    void* b[8];
    for (void*& p : b) {
        p = YqAudioStream_GetBuffer(st.s, 100);
        ASSERT_NE(p, nullptr);
    }
    // All eight slots are held, so a ninth request gets null.
    EXPECT_EQ(YqAudioStream_GetBuffer(st.s, 100), nullptr);
    short x;
    int n = 0;
    // ReadChannel depends on a free slot too: while the caller holds all eight it fails, even for
    // a single frame.
    EXPECT_EQ(YqAudioStream_ReadChannel(st.s, 0, &x, 1, &n), E_OUTOFMEMORY);
    // A slot from the middle is given back, which shows that slots can be freed in any order.
    YqAudioStream_ReleaseBuffer(st.s, b[3]);
    EXPECT_NE(YqAudioStream_GetBuffer(st.s, 100), nullptr);
}

TEST(AudioStream, CopyBetweenFormatsAndDeleteOnClose)
{
    TempFile src(fileOf(300, 2));
    std::string dstPath = src.path() + ".out";
    WAVEFORMATEX s16 = fmt(1, 2, 16), f32 = fmt(3, 2, 32), s24 = fmt(1, 2, 24);
    Stream a, b;
    ASSERT_EQ(YqAudioStream_OpenFile(&a.s, src.path().c_str(), kHeader, 300, &s16, &f32, nullptr, 0), S_OK);
    ASSERT_EQ(YqAudioStream_OpenFile(&b.s, dstPath.c_str(), 0, 0, &s24, nullptr, nullptr,
                                     YQAS_CREATE | YQAS_DELETEONCLOSE), S_OK);
    int r = 0, w = 0;
    // Samples go from 16-bit in the source file through a's float caller format to 24-bit in b.
    ASSERT_EQ(YqAudioStream_CopyTo(a.s, b.s, 300, &r, &w), S_OK);
    EXPECT_EQ(r, 300);
    EXPECT_EQ(w, 300);
    std::vector<BYTE> out(300 * 6);
    // Stream b still has the file open for writing, so this handle must share write access or the
    // open fails. The bytes have to be read now, because closing b deletes the file.
    HANDLE h = CreateFileA(dstPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    DWORD got = 0;
    ReadFile(h, out.data(), (DWORD)out.size(), &got, nullptr);
    CloseHandle(h);
    ASSERT_EQ(got, out.size());
    for (int i = 0; i < 300; i += 7) {
        // Little-endian 24-bit: only the top byte is signed, which extends the sign. A 16-bit
        // value moves up by 8 bits, so frame 0 gives -20000 * 256 = -5120000.
        int v = out[6 * i] | (out[6 * i + 1] << 8) | ((signed char)out[6 * i + 2] << 16);
        EXPECT_EQ(v, (i * 3 - 20000) * 256) << i;
    }
    YqAudioStream_Close(b.s);
    b.s = nullptr;
    EXPECT_FALSE(YqDoesFileExist(dstPath.c_str()));
    WAVEFORMATEX mono = fmt(1, 1, 16);
    Stream c;
    ASSERT_EQ(YqAudioStream_OpenFile(&c.s, (src.path() + ".m").c_str(), 0, 0, &mono, nullptr, nullptr,
                                     YQAS_CREATE | YQAS_DELETEONCLOSE), S_OK);
    // The copy converts sample types but does not fold stereo into mono.
    EXPECT_EQ(YqAudioStream_CopyTo(a.s, c.s, 10, &r, &w), E_NOTIMPL);
}

TEST(AudioStream, WritesAndCutsKeepThePeaksInStep)
{
    char dir[MAX_PATH], base[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    GetTempFileNameA(dir, "yqs", 0, base);
    std::string media = std::string(base) + ".wav";
    // GetTempFileNameA creates the file it names; only the name is wanted, with .wav added.
    DeleteFileA(base);
    const int frames = 4096;
    WAVEFORMATEX w = fmt(1, 2, 16), f32 = fmt(3, 2, 32);
    {
        std::vector<BYTE> b = fileOf(frames, 2);
        Bytes h;
        DWORD data = frames * 4;
        // The RIFF size leaves out its own first 8 bytes: 44 + 16384 - 8 = 36 + 16384. Only the
        // first 16 bytes of w go in, without cbSize.
        h.fourcc("RIFF").u32(36 + data).fourcc("WAVE").fourcc("fmt ").u32(16).raw(&w, 16).fourcc("data").u32(data);
        memcpy(b.data(), h.v.data(), kHeader);
        ASSERT_TRUE(writeWholeFile(media, b.data(), b.size()));
    }
    IAudioPeak* peak = nullptr;
    ASSERT_EQ(YqAudioPeak_CreateInstance(&peak, nullptr, media.c_str(), nullptr, 256, -1, 0), 1);
    ASSERT_EQ(peak->Build(1, nullptr), S_OK);
    Stream st;
    ASSERT_EQ(YqAudioStream_OpenFile(&st.s, media.c_str(), kHeader, frames, &w, &f32, nullptr,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE), S_OK);
    YqAudioStream_SetPeak(st.s, peak);
    // Floats written through the stream: the peaks follow the stored 16-bit samples.
    std::vector<float> loud(2 * 512);
    for (int i = 0; i < 512; ++i) {
        // Stored as 16-bit, the left channel alternates between -24576 (even frames) and 16384,
        // and the right one stays at 4096.
        loud[2 * i] = (i % 2) ? 0.5f : -0.75f;
        loud[2 * i + 1] = 0.125f;
    }
    loud[2 * (1400 - 1024)] = -1.0f;  // a spike the cut removes
    LONGLONG pos;
    // Frames 1024 to 1535 fill blocks 4 and 5 of 256 frames exactly.
    YqAudioStream_Seek(st.s, 1024, 0, &pos);
    int put = 0;
    ASSERT_EQ(YqAudioStream_Write(st.s, loud.data(), 512, &put), S_OK);
    ASSERT_EQ(peak->Flush(1), S_OK);
    short out[4];
    int produced = 0;
    // Block 5 starts at frame 1280. Each channel gives its minimum and then its maximum, left
    // first; the -32768 is the spike at frame 1400.
    ASSERT_EQ(peak->GetPeaks16(1280, 256, out, 1, &produced), S_OK);
    EXPECT_EQ(out[0], -32768);
    EXPECT_EQ(out[1], 16384);
    EXPECT_EQ(out[2], 4096);
    EXPECT_EQ(out[3], 4096);
    ASSERT_EQ(peak->SetKeepOpen(FALSE), S_OK);
    // A cut sets the peak length and rewrites the last block.
    ASSERT_EQ(YqAudioStream_SetSize(st.s, 1300), S_OK);
    BYTE header[64];
    peak->GetHeader(header, 64);
    LONGLONG n;
    // The length sits at offset 28, which is not aligned for 8 bytes, hence the copy.
    memcpy(&n, header + 28, 8);
    EXPECT_EQ(n, 1300);
    ASSERT_EQ(peak->Flush(1), S_OK);
    ASSERT_EQ(peak->GetPeaks16(1280, 256, out, 1, &produced), S_OK);
    EXPECT_EQ(out[0], -24576);  // block 5 holds only frames 1280..1299 now
    EXPECT_EQ(out[1], 16384);
    YqAudioStream_GetLength(st.s, &n);
    EXPECT_EQ(n, 1300);
    YqAudioStream_Close(st.s);
    st.s = nullptr;
    char name[MAX_PATH];
    // The name has to be fetched before the release, since the peak file can only be deleted once
    // the object is gone.
    peak->GetFileName(name, MAX_PATH);
    peak->Release();
    DeleteFileA(name);
    DeleteFileA(media.c_str());
}
