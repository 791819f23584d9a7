// recordfile.cpp - the take file of a recording track: its name, its
// 512-byte header, the two page-aligned record buffers written unbuffered,
// the close that finalises the header and the file's length, and the peak
// file written beside it.
#include <windows.h>
#include <stdio.h>
#include <string.h>
#include "recordinternal.h"
#include "playprefs.h"
#include "talun/engine.h"
#include "talun/project.h"
#include "talun/playengine.h"
#include "talunk/audioformat.h"
#include "talunk/paths.h"

namespace playback {

namespace {

void put32(BYTE* p, DWORD v) { memcpy(p, &v, 4); }
void putTag(BYTE* p, const char* tag) { memcpy(p, tag, 4); }

DWORD gcd(DWORD a, DWORD b)
{
    while (b) {
        DWORD t = a % b;
        a = b;
        b = t;
    }
    return a;
}

// Positions the handle at the byte.
bool seekTo(HANDLE file, LONGLONG offset)
{
    LARGE_INTEGER li;
    li.QuadPart = offset;
    return SetFilePointerEx(file, li, nullptr, FILE_BEGIN) != 0;
}

// The bytes of a block of input frames in the take's format (the channel modes take half of stereo).
DWORD takeBytesOf(const RecordFile& rf, DWORD inputBytes)
{
    const WAVEFORMATEX take = takeFormat(rf);
    const DWORD align = rf.input.nBlockAlign ? rf.input.nBlockAlign : 1;
    return inputBytes / align * take.nBlockAlign;
}

// One sample of the channel as a signed value (8-bit samples are unsigned in the file).
LONG readSample(const BYTE* p, int bytes)
{
    switch (bytes) {
    case 1: return (LONG)p[0] - 128;
    case 2: return (LONG)(short)(p[0] | (p[1] << 8));
    case 3: return (LONG)((p[0] << 8) | (p[1] << 16) | ((DWORD)p[2] << 24)) >> 8;
    default: {
        LONG v;
        memcpy(&v, p, 4);
        return v;
    }
    }
}

void writeSample(BYTE* p, int bytes, LONG v)
{
    switch (bytes) {
    case 1: p[0] = (BYTE)(v + 128); break;
    case 2: p[0] = (BYTE)v; p[1] = (BYTE)(v >> 8); break;
    case 3: p[0] = (BYTE)v; p[1] = (BYTE)(v >> 8); p[2] = (BYTE)(v >> 16); break;
    default: memcpy(p, &v, 4); break;
    }
}

// Makes mono frames of stereo input: the left channel, the right one, or their mix.
void toMono(const RecordFile& rf, const BYTE* in, DWORD inputBytes, BYTE* out)
{
    const int bytes = rf.input.wBitsPerSample / 8;
    const DWORD frames = inputBytes / rf.input.nBlockAlign;
    const bool isFloat = rf.input.wFormatTag == WAVE_FORMAT_IEEE_FLOAT && bytes == 4;
    for (DWORD f = 0; f < frames; ++f, in += rf.input.nBlockAlign, out += bytes) {
        if (rf.channelMode == YQRCM_LEFT) {
            memcpy(out, in, bytes);
        } else if (rf.channelMode == YQRCM_RIGHT) {
            memcpy(out, in + bytes, bytes);
        } else if (isFloat) {
            float l, r;
            memcpy(&l, in, 4);
            memcpy(&r, in + 4, 4);
            const float m = (l + r) * 0.5f;
            memcpy(out, &m, 4);
        } else {
            const LONGLONG m = ((LONGLONG)readSample(in, bytes) + readSample(in + bytes, bytes)) / 2;
            writeSample(out, bytes, (LONG)m);
        }
    }
}

// Writes the buffer being filled at the take's current end: the whole buffer,
// or in the channel modes its mono frames.  A complete buffer advances the
// take; a flush of a partly filled one does not, so that the buffer is
// written again at the same place once it is complete.  The last write of
// a take also completes its live peaks.
HRESULT writeBuffer(RecordFile& rf, bool complete, bool last = false)
{
    BYTE* data = rf.buffers[rf.filling];
    DWORD real = rf.fill;                       // input bytes that are frames
    if (!complete)
        memset(data + rf.fill, 0, rf.bufferSize - rf.fill);
    DWORD bytes = rf.bufferSize;
    if (takeFormat(rf).nChannels != rf.input.nChannels) {
        BYTE* mono = rf.buffers[1 - rf.filling];
        toMono(rf, data, rf.bufferSize, mono);
        data = mono;
        bytes = takeBytesOf(rf, rf.bufferSize);
    }
    const DWORD realTake = takeBytesOf(rf, real);
    DWORD done = 0;
    const bool ok = rf.file != INVALID_HANDLE_VALUE && seekTo(rf.file, kHeader + rf.written) &&
                    WriteFile(rf.file, data, bytes, &done, nullptr) && done == bytes;
    if (!ok)
        return YQ_E_TAKEWRITE;
    // The growing event runs slightly ahead of the data.
    if (rf.growing && rf.input.nSamplesPerSec) {
        const WAVEFORMATEX take = takeFormat(rf);
        const LONGLONG frames = (rf.written + realTake + 16384) / (take.nBlockAlign ? take.nBlockAlign : 1);
        const NANOTIME length = (NANOTIME)((double)frames * YQ_NT_SECOND / take.nSamplesPerSec) + 1250000;
        InterlockedExchange64(&rf.growing->ntLength, length);
        if (rf.track)
            Project_AddRefresh(rf.track->pProject, YQPR_TAKESGROWN);
    }
    scanPeaks(rf, data, realTake, complete || last, last);
    if (complete) {
        rf.written += bytes;
        rf.filling = 1 - rf.filling;
        rf.fill = 0;
    }
    return S_OK;
}

// After a failed write the take keeps what reached the file: the count of
// input bytes falls back to the frames written.
void stopAtWritten(RecordFile& rf)
{
    rf.failed = true;
    const WAVEFORMATEX take = takeFormat(rf);
    const LONGLONG frames = rf.written / (take.nBlockAlign ? take.nBlockAlign : 1);
    rf.received = kHeader + frames * rf.input.nBlockAlign;
    rf.fill = 0;
}

}  // namespace

WAVEFORMATEX takeFormat(const RecordFile& rf)
{
    WAVEFORMATEX f = rf.input;
    f.cbSize = 0;
    if (rf.channelMode != YQRCM_INPUT && f.nChannels == 2) {
        f.nChannels = 1;
        f.nBlockAlign = f.wBitsPerSample / 8;
        f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
    }
    return f;
}

LONGLONG takeFrames(const RecordFile& rf)
{
    if (!rf.input.nBlockAlign || rf.received <= kHeader)
        return 0;
    return (rf.received - kHeader) / rf.input.nBlockAlign;
}

HRESULT allocBuffers(RecordFile& rf)
{
    freeBuffers(rf);
    if (!rf.hasFormat || !rf.input.nBlockAlign || !rf.input.nAvgBytesPerSec)
        return E_UNEXPECTED;
    // The record buffer time in milliseconds, in bytes of the input, plus a unit, rounded down to whole units.
    const LONGLONG time = Prefs_Time(YQPREF_RECORDBUFFERTIME, 20000000);
    const LONGLONG ms = (time > 0 ? time : 20000000) / 10000;
    const DWORD align = rf.input.nBlockAlign;
    // Whole units that also hold whole frames.
    const DWORD unit = kBufferUnit / gcd(kBufferUnit, align) * align;
    LONGLONG size = ms * rf.input.nAvgBytesPerSec / 8000 + kBufferUnit;
    size -= size % unit;
    if (size < unit)
        size = unit;
    if (size > 0x10000000)
        size = 0x10000000 - 0x10000000 % unit;
    rf.bufferSize = (DWORD)size;
    for (BYTE*& b : rf.buffers) {
        b = static_cast<BYTE*>(VirtualAlloc(nullptr, rf.bufferSize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        if (!b) {
            freeBuffers(rf);
            return E_OUTOFMEMORY;
        }
    }
    rf.ring = static_cast<BYTE*>(VirtualAlloc(nullptr, kRingBytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (!rf.ring) {
        freeBuffers(rf);
        return E_OUTOFMEMORY;
    }
    rf.filling = 0;
    rf.fill = 0;
    return S_OK;
}

HRESULT freeBuffers(RecordFile& rf)
{
    bool ok = true;
    for (BYTE*& b : rf.buffers) {
        if (b && !VirtualFree(b, 0, MEM_RELEASE))
            ok = false;
        b = nullptr;
    }
    if (rf.ring && !VirtualFree(rf.ring, 0, MEM_RELEASE))
        ok = false;
    rf.ring = nullptr;
    rf.bufferSize = 0;
    rf.fill = 0;
    return ok ? S_OK : YQ_E_FREEBUFFERS;
}

HRESULT makeTakeName(LPCSTR folder, LPCSTR trackName, LPSTR out, int size)
{
    if (!folder || !*folder || !out || size <= 0)
        return E_INVALIDARG;
    // The track's name becomes part of a file name: characters that would
    // leave the folder or are not allowed in names become "_".
    char name[YQ_TRACK_NAME_MAX + 1] = {};
    lstrcpynA(name, trackName ? trackName : "", sizeof(name));
    for (char* p = name; *p; ++p)
        if (strchr("\\/:*?\"<>|", *p) || (BYTE)*p < 32)
            *p = '_';
    const size_t len = strlen(folder);
    const char* separator = (folder[len - 1] == '\\' || folder[len - 1] == '/') ? "" : "\\";
    for (int n = 1; n < 100000; ++n) {
        char path[MAX_PATH];
        const int made = _snprintf(path, MAX_PATH, "%s%s%s Recording %d.wav", folder, separator, name, n);
        if (made < 0 || made >= MAX_PATH || made >= size)
            return E_INVALIDARG;
        if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) {
            lstrcpynA(out, path, size);
            return S_OK;
        }
    }
    return YQ_E_TAKEOPEN;
}

void buildHeader(const WAVEFORMATEX& format, DWORD dataBytes, BYTE out[kHeader])
{
    memset(out, 0, kHeader);
    const DWORD n = (format.cbSize + 18 + 1) & ~1u;
    putTag(out, "RIFF");
    put32(out + 4, dataBytes + 504);
    putTag(out + 8, "WAVE");
    putTag(out + 12, "fmt ");
    put32(out + 16, n);
    memcpy(out + 20, &format, 18);
    putTag(out + 20 + n, "JUNK");
    put32(out + 24 + n, 476 - n);
    putTag(out + 504, "data");
    put32(out + 508, dataBytes);
}

HRESULT createTakeFile(LPCSTR path, const WAVEFORMATEX& format)
{
    HANDLE f = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return YQ_E_TAKEOPEN;
    WAVEFORMATEX plain = format;
    plain.cbSize = 0;
    BYTE header[kHeader];
    buildHeader(plain, 0, header);
    DWORD done = 0;
    const BOOL ok = WriteFile(f, header, kHeader, &done, nullptr) && done == kHeader;
    CloseHandle(f);
    if (!ok) {
        DeleteFileA(path);
        return YQ_E_TAKEOPEN;
    }
    return S_OK;
}

HRESULT openForWriting(RecordFile& rf)
{
    HANDLE f = CreateFileA(rf.path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_NO_BUFFERING, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return YQ_E_TAKEOPEN;
    if (!seekTo(f, kHeader)) {
        CloseHandle(f);
        return YQ_E_TAKEOPEN;
    }
    rf.file = f;
    rf.received = kHeader;
    rf.written = 0;
    rf.fill = 0;
    rf.filling = 0;
    rf.firstPosition = -1;
    rf.failed = false;
    rf.phase = 0;
    rf.peaks = 0;
    YqAudioPeak_InitMinMaxArray(YqAudio_GetSampleType(&rf.input), takeFormat(rf).nChannels, rf.minmax);
    if (rf.ring)
        memset(rf.ring, 0, kRingBytes);
    return S_OK;
}

HRESULT append(RecordFile& rf, const BYTE* bytes, DWORD count)
{
    if (!rf.open || rf.failed || !rf.bufferSize || !rf.buffers[0] || !rf.buffers[1])
        return S_FALSE;
    while (count) {
        DWORD n = rf.bufferSize - rf.fill;
        if (n > count)
            n = count;
        memcpy(rf.buffers[rf.filling] + rf.fill, bytes, n);
        rf.fill += n;
        rf.received += n;
        bytes += n;
        count -= n;
        if (rf.fill == rf.bufferSize) {
            HRESULT hr = writeBuffer(rf, true);
            if (FAILED(hr)) {
                stopAtWritten(rf);
                return hr;
            }
        }
    }
    return S_OK;
}

HRESULT flush(RecordFile& rf)
{
    if (!rf.open || rf.failed || !rf.fill || !rf.bufferSize)
        return S_FALSE;
    HRESULT hr = writeBuffer(rf, false);
    if (FAILED(hr))
        stopAtWritten(rf);
    return hr;
}

HRESULT closeTakeFile(RecordFile& rf)
{
    HRESULT result = S_OK;
    if (rf.file != INVALID_HANDLE_VALUE && rf.fill && !rf.failed) {
        // The last frames: written as a whole buffer, the file is cut back below.
        HRESULT hr = writeBuffer(rf, false, true);
        if (FAILED(hr)) {
            stopAtWritten(rf);
            result = hr;
        }
    } else if (rf.phase) {
        // The final peak of the frames that did not complete one.
        scanPeaks(rf, nullptr, 0, true, true);
    }
    if (rf.file != INVALID_HANDLE_VALUE)
        CloseHandle(rf.file);
    rf.file = INVALID_HANDLE_VALUE;
    rf.fill = 0;
    const WAVEFORMATEX take = takeFormat(rf);
    const LONGLONG dataBytes = takeFrames(rf) * take.nBlockAlign;
    if (dataBytes <= 0)
        return S_FALSE;
    HANDLE f = CreateFileA(rf.path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return YQ_E_TAKEOPEN;
    // The header records the size while it fits the size limit (and its 32-bit fields).
    LONGLONG limit = Prefs_Time(YQPREF_RECORDSIZELIMIT, 2000000000LL);
    if (limit > 0xFFFFFFFFLL - 504)
        limit = 0xFFFFFFFFLL - 504;
    bool ok = true;
    if (dataBytes <= limit) {
        BYTE header[kHeader];
        buildHeader(take, (DWORD)dataBytes, header);
        DWORD done = 0;
        ok = seekTo(f, 0) && WriteFile(f, header, kHeader, &done, nullptr) && done == kHeader;
    }
    ok = seekTo(f, kHeader + dataBytes) && SetEndOfFile(f) && ok;
    CloseHandle(f);
    if (!ok)
        return YQ_E_TAKEWRITE;
    // A take without a peak file (the ring wrapped) is still a take.
    HRESULT hr = writePeakFile(rf, rf.path);
    if (FAILED(result))
        return result;
    return FAILED(hr) ? hr : S_OK;
}

HRESULT writePeakFile(const RecordFile& rf, LPCSTR takePath)
{
    const WAVEFORMATEX take = takeFormat(rf);
    const LONGLONG frames = takeFrames(rf);
    const LONGLONG peaks = (frames + kPeakFrames - 1) / kPeakFrames;
    const LONGLONG bytes = peaks * take.nChannels * 2;
    if (!rf.ring || take.nChannels > kMaxPeakChannels || bytes > (LONGLONG)kRingBytes)
        return S_FALSE;  // the ring has wrapped: the peaks are built from the file when needed
    char path[MAX_PATH];
    lstrcpynA(path, takePath, MAX_PATH);
    char* dot = strrchr(path, '.');
    if (dot && !strchr(dot, '\\'))
        *dot = 0;
    if (strlen(path) + 4 >= MAX_PATH)
        return YQ_E_TAKEOPEN;
    lstrcatA(path, ".yqk");
    tYQPEAKFILEHEADER h{};
    h.dwMagic = YQPEAK_MAGIC;
    h.dwVersion = 1;
    h.cbHeader = 64;
    h.dwSourceTime = YqDosGetDateTime(takePath);
    h.nBitsPerValue = 8;
    h.nChannels = take.nChannels;
    h.nBlockFrames = kPeakFrames;
    h.nSourceFrames = frames;
    HANDLE f = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return YQ_E_TAKEOPEN;
    DWORD done = 0, done2 = 0;
    bool ok = WriteFile(f, &h, sizeof(h), &done, nullptr) && done == sizeof(h) &&
              WriteFile(f, rf.ring, (DWORD)bytes, &done2, nullptr) && done2 == (DWORD)bytes;
    CloseHandle(f);
    if (!ok) {
        DeleteFileA(path);
        return YQ_E_TAKEWRITE;
    }
    return S_OK;
}

}  // namespace playback
