// wavread.cpp - throughput of reading a WAV file through the file
// library's audio data stream (direct, and delivered as another sample
// type), beside plain positional ReadFile of the same bytes in the same run.
//
// The file (16 MB of 24-bit stereo) stays in the system's cache after the
// first pass, so the figures compare the library's overhead, not the disk.
// Figures are megabytes of file data per second.
#include <windows.h>
#include <stdio.h>
#include <vector>
#include "benchsupport.h"
#include "yqfileio.h"

namespace {

// 16777216 / 6 rounds down to 2796202 frames of 6 bytes, so the audio data is 16777212 bytes long.
const DWORD kFrames = 16 * 1024 * 1024 / 6;
// Counted in frames, not bytes. The frame count is no multiple of it: the last block starts at
// frame 2793472 and finds only 2730 frames left, so both loops end on a short read.
const LONG kBlock = 4096;

bool writeFile(const char* path, const WAVEFORMATEX& f)
{
    HANDLE h = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD dataBytes = kFrames * f.nBlockAlign, put = 0;
    // The RIFF size counts what follows the size field: 4 bytes for WAVE, 8 + 16 for the fmt chunk
    // and 8 for the data chunk's header make 36, plus the samples.
    riff_WriteFileID(h, YQRIFF_FOURCC('W', 'A', 'V', 'E'), 36 + dataBytes);
    riff_WriteChunkHeader(h, YQRIFF_FOURCC('f', 'm', 't', ' '), 16);
    // Only the first 16 bytes of the structure go out, which is the whole PCM format; cbSize is
    // left off to agree with the chunk size above.
    WriteFile(h, &f, 16, &put, nullptr);
    riff_WriteChunkHeader(h, YQRIFF_FOURCC('d', 'a', 't', 'a'), dataBytes);
    std::vector<BYTE> data(dataBytes);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = (BYTE)(i * 131);
    WriteFile(h, data.data(), dataBytes, &put, nullptr);
    CloseHandle(h);
    return true;
}

double readStream(HYQFILE file, YQSTREAMINFO* wanted, DWORD fileBytes)
{
    IYqDataStream* ds = nullptr;
    if (YqGetStream(&ds, file, 0, 0, wanted) != S_OK)
        return 0;
    IYqAudioDataStream* a = (IYqAudioDataStream*)ds;
    // Eight bytes a frame holds the largest delivery, two 32-bit floats; the file's own frames
    // need 6 and the 16-bit ones 4.
    std::vector<BYTE> buffer((size_t)kBlock * 8);
    // The rate counts file bytes whatever type is delivered, so a 16-bit run is not credited with
    // less for handing over 4 bytes a frame instead of 6.
    double r = benchRate(fileBytes, [&] {
        LONG got = 0;
        for (LONGLONG pos = 0; pos < kFrames; pos += kBlock)
            a->ReadAt(pos, buffer.data(), kBlock, &got);
    });
    ds->Release();
    return r;
}

}  // namespace

int main()
{
    char dir[MAX_PATH], path[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    snprintf(path, sizeof(path), "%swavread_bench.wav", dir);
    WAVEFORMATEX f = benchFormat(WAVE_FORMAT_PCM, 24, 2);
    if (!writeFile(path, f))
        return 1;
    const DWORD fileBytes = kFrames * f.nBlockAlign;
    YqFindFileTypes(0x101);
    HYQFILE file = nullptr;
    if (YqOpenFile(&file, path, 0) != S_OK)
        return 1;

    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    std::vector<BYTE> buffer((size_t)kBlock * f.nBlockAlign);
    double baseline = benchRate(fileBytes, [&] {
        for (LONGLONG pos = 0; pos < kFrames; pos += kBlock) {
            OVERLAPPED at = {};
            // The samples start after 12 bytes of RIFF header, 24 of fmt chunk and 8 of data
            // header, 44 in all. Block 1 is thus read at 44 + 4096 * 6 = 24620.
            LONGLONG off = 44 + pos * f.nBlockAlign;
            at.Offset = (DWORD)off;
            at.OffsetHigh = (DWORD)(off >> 32);
            DWORD got = 0;
            ReadFile(h, buffer.data(), (DWORD)buffer.size(), &got, &at);
        }
    });
    CloseHandle(h);

    // A stream that can't be opened yields 0, which is printed as a rate and doesn't stop the
    // other runs.
    double direct = readStream(file, nullptr, fileBytes);
    WAVEFORMATEX s16 = benchFormat(WAVE_FORMAT_PCM, 16, 2), f32 = benchFormat(WAVE_FORMAT_IEEE_FLOAT, 32, 2);
    YQSTREAMINFO want = {};
    want.kind = YQSTREAM_AUDIO;
    want.format = &s16;
    double to16 = readStream(file, &want, fileBytes);
    want.format = &f32;
    double toFloat = readStream(file, &want, fileBytes);
    YqCloseFile(file);
    YqReleaseFileTypes();
    DeleteFileA(path);

    printf("WAV reads of %d-frame blocks, MB of 24-bit stereo file data per second\n", (int)kBlock);
    printf("  positional ReadFile (baseline)  %8.1f\n", baseline);
    printf("  ReadAt, file's own samples      %8.1f\n", direct);
    printf("  ReadAt, delivered as 16-bit     %8.1f\n", to16);
    printf("  ReadAt, delivered as float      %8.1f\n", toFloat);
    benchKey("readfile", "MBs", baseline);
    benchKey("readat", "MBs", direct);
    benchKey("readat.16", "MBs", to16);
    benchKey("readat.float", "MBs", toFloat);
    return 0;
}
