// audiostream.cpp - raw audio file streams.
//
// A stream is the region of a file after a header of a given size, holding
// interleaved frames in the file's format.  Callers read and write in a
// format of their own; the copy kernels convert through one 128 KB buffer
// when the two differ.  Every write is passed on to the peak object (when
// one is set) in the file's own format, so that its peaks are computed from
// the bytes that were actually stored.
#include <windows.h>
#include <mmreg.h>
#include <initializer_list>
#include <new>
#include <string.h>
#include "talunk.h"
#include "../runtime/lockedblock.h"

// Moves interleaved frames between a caller and one Win32 file handle, converting on the way when
// the formats differ. The frame cursor and the byte cursor are independent but share the handle's
// file pointer, so calls that transfer data seek to their own cursor first. YqAudioStream_Read and
// YqAudioStream_Write do the frame work; the Ex, channel, stream-copy and resize calls are built
// on them, mostly with a temporary buffer held in one of the stream's slots. Opening chooses the
// converters and allocates the conversion buffer, whose presence later tells reads and writes to
// convert. Closing frees the buffers still in slots along with the stream.
struct tYQAUDIOSTREAM {
    // Not owned: YqAudioStream_SetPeak takes no reference and destroy releases none, so the object
    // must live as long as it is set here.
    IAudioPeak* peak = nullptr;
    char fileName[MAX_PATH] = {};
    // thirdFormat takes no part in any transfer; it is kept for YqAudioStream_GetWfx.
    WAVEFORMATEX fileFormat = {}, callerFormat = {}, thirdFormat = {};
    DWORD flags = 0;
    HANDLE file = INVALID_HANDLE_VALUE;
    // Bytes in front of frame 0.
    LONGLONG header = 0;
    // Frames of data. Grows when a write passes the end.
    LONGLONG length = 0;
    // Frame cursor; a seek may leave it beyond length.
    LONGLONG position = 0;
    // Byte cursor of the Abs calls, counted from the start of the file with the header included.
    LONGLONG bytePosition = 0;
    DWORD bufferBytes = 0x20000;
    int bufferFrames = 0;
    // Buffers lent out by YqAudioStream_GetBuffer; null marks a free slot.
    void* slots[8] = {};
    YQCOPYFUNCTION toCaller = nullptr;
    YQCOPYFUNCTION toFile = nullptr;
    HGLOBAL convHandle = nullptr;
    // Holds frames in the file's format. Null when caller and file formats are equal, and frames
    // then move directly between the file and the caller's memory.
    BYTE* conv = nullptr;
    // Whole file-format frames that fit in conv, hence the largest piece converted at once.
    int convFrames = 0;
};

namespace {

const DWORD kBufferBytes = 0x20000;

// The access mode is a value within the mask, not a set of bits, so it is compared for equality.
int access(const tYQAUDIOSTREAM* s) { return (int)(s->flags & YQAS_ACCESS_MASK); }
bool readOnly(const tYQAUDIOSTREAM* s) { return access(s) == YQAS_READONLY; }
bool writeOnly(const tYQAUDIOSTREAM* s) { return access(s) == YQAS_WRITEONLY; }

void copyFormat(WAVEFORMATEX* to, const WAVEFORMATEX* from)
{
    memset(to, 0, sizeof(*to));
    bool plain = from->wFormatTag == WAVE_FORMAT_PCM || from->wFormatTag == WAVE_FORMAT_IEEE_FLOAT;
    // A PCM or float format may be passed as the 16-byte structure that ends before cbSize, so no
    // more than that is read. Other tags are copied with cbSize, which is then zeroed because the
    // extra bytes it announces are not kept.
    memcpy(to, from, plain ? 16 : sizeof(WAVEFORMATEX));
    to->cbSize = 0;
}

bool seekFile(HANDLE f, LONGLONG to, DWORD method = FILE_BEGIN, LONGLONG* result = nullptr)
{
    LARGE_INTEGER li, out;
    li.QuadPart = to;
    // The result is written only on success; callers that report a position handle failure
    // themselves.
    if (!SetFilePointerEx(f, li, &out, method))
        return false;
    if (result)
        *result = out.QuadPart;
    return true;
}

void setBufferSizes(tYQAUDIOSTREAM* s)
{
    // Both aligns must be nonzero, which the callers check beforehand. A 4-byte frame gives 131072
    // / 4 = 32768 frames, a 6-byte frame 21845 with two bytes left over.
    s->bufferFrames = (int)(kBufferBytes / s->callerFormat.nBlockAlign);
    s->convFrames = (int)(kBufferBytes / s->fileFormat.nBlockAlign);
}

// Buffers are not cleared: every byte is written before it is read.
void* allocBlock(SIZE_T bytes)
{
    return talunk::allocLocked(bytes, false);
}

void freeBlock(void* p)
{
    talunk::freeLocked(p);
}

// Also used on streams that were only partly opened, so each resource is dealt with according to
// its current state.
void destroy(tYQAUDIOSTREAM* s)
{
    for (void*& slot : s->slots) {
        freeBlock(slot);
        slot = nullptr;
    }
    // Must come before the delete: Windows refuses to delete a file while a handle without delete
    // sharing is open on it.
    if (s->file != INVALID_HANDLE_VALUE)
        CloseHandle(s->file);
    if (s->flags & YQAS_DELETEONCLOSE)
        DeleteFileA(s->fileName);
    freeBlock(s->conv);
    delete s;
}

// Moves the file pointer to the frame position.
bool seekToPosition(tYQAUDIOSTREAM* s)
{
    // With a 44-byte header and 4-byte frames, position 100 lies at byte 44 + 400 = 444.
    return seekFile(s->file, s->header + s->position * s->fileFormat.nBlockAlign);
}

// Reads or writes exactly bytes (or fewer at the end of a file): the count moved.
bool transfer(HANDLE f, void* data, ULONGLONG bytes, bool write, ULONGLONG* moved)
{
    *moved = 0;
    BYTE* p = static_cast<BYTE*>(data);
    while (*moved < bytes) {
        // ReadFile and WriteFile count in a DWORD, so a 64-bit size goes in pieces of at most 1
        // GB.
        DWORD piece = bytes - *moved > 0x40000000u ? 0x40000000u : (DWORD)(bytes - *moved), done = 0;
        BOOL ok = write ? WriteFile(f, p + *moved, piece, &done, nullptr) : ReadFile(f, p + *moved, piece, &done, nullptr);
        if (!ok)
            return false;
        *moved += done;
        // A short piece ends the transfer but still returns true; callers learn of it only by
        // comparing moved with what they asked for. After a failure, moved holds the bytes of the
        // pieces completed before it.
        if (done < piece)
            break;
    }
    return true;
}

// The opening of a call that moves frames through one of the stream's
// buffers: the count out is cleared, a missing stream fails, arguments that
// valid refuses are invalid, and no frames succeed at once.  S_FALSE when
// the call goes on with *buffer taken (the caller releases it).
bool channelCallValid(const tYQAUDIOSTREAM* s, int channel, int frames)
{
    // Checked against the caller's format, because the temporary buffer holds frames in that
    // format.
    return channel >= 0 && channel < s->callerFormat.nChannels && frames >= 0;
}

template <class Valid> HRESULT openBufferedCall(HYQAUDIOSTREAM s, int frames, int* count, Valid valid, BYTE** buffer)
{
    *buffer = nullptr;
    if (count)
        *count = 0;
    // Must precede valid(): the channel calls pass a check that reads the stream.
    if (!s)
        return E_FAIL;
    if (!valid())
        return E_INVALIDARG;
    if (frames == 0)
        return S_OK;
    *buffer = static_cast<BYTE*>(YqAudioStream_GetBuffer(s, frames));
    // S_FALSE is a success code, so callers have to compare with it directly; FAILED would not
    // tell "go on" from "done, nothing to move". A null buffer means that the slots are all taken
    // or that the allocation failed.
    return *buffer ? S_FALSE : E_OUTOFMEMORY;
}

}  // namespace

// Builds the stream step by step and hands it out only when complete; until then *out stays null.
// YQAS_CREATE wins over YQAS_OPENREAD, and without either an existing file is opened for reading
// and writing.
YQEXPORT HRESULT YQAPI YqAudioStream_OpenFile(HYQAUDIOSTREAM* out, const char* fileName, DWORD headerBytes,
                                              LONGLONG frames, const WAVEFORMATEX* fileFormat,
                                              const WAVEFORMATEX* callerFormat, const WAVEFORMATEX* thirdFormat,
                                              DWORD flags)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!fileName || !fileFormat || fileFormat->nBlockAlign == 0 ||
        (callerFormat && callerFormat->nBlockAlign == 0) || frames < 0)
        return E_INVALIDARG;
    tYQAUDIOSTREAM* s = new (std::nothrow) tYQAUDIOSTREAM();
    if (!s)
        return E_OUTOFMEMORY;
    lstrcpynA(s->fileName, fileName, MAX_PATH);
    s->header = headerBytes;
    // Taken as the caller gives it and not compared with the file. If the file holds less,
    // YqAudioStream_Read comes back short.
    s->length = frames;
    s->flags = flags;
    HRESULT hr = S_OK;
    if (flags & YQAS_CREATE) {
        if (readOnly(s)) {
            // No file has been created yet, so destroy must not delete one that already bears this
            // name.
            s->flags &= ~YQAS_DELETEONCLOSE;
            destroy(s);
            return E_INVALIDARG;
        }
        s->file = CreateFileA(fileName, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
        if (s->file != INVALID_HANDLE_VALUE && headerBytes) {
            // Zeros reserve the header so that frame 0 starts right after it. The real header can
            // be written later with YqAudioStream_AbsWrite, whose cursor starts at byte 0.
            void* zeros = calloc(1, headerBytes);
            ULONGLONG moved = 0;
            if (!zeros || !transfer(s->file, zeros, headerBytes, true, &moved) || moved != headerBytes)
                hr = E_OUTOFMEMORY;
            free(zeros);
        }
    } else if (flags & YQAS_OPENREAD) {
        s->file = CreateFileA(fileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    } else {
        // The low 16 bits of flags serve as the Win32 share mode here; the two branches above
        // share for reading only.
        s->file = CreateFileA(fileName, GENERIC_READ | GENERIC_WRITE, flags & 0xFFFF, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    if (s->file == INVALID_HANDLE_VALUE) {
        s->flags &= ~YQAS_DELETEONCLOSE;  // nothing of ours to delete
        destroy(s);
        return E_FAIL;
    }
    if (SUCCEEDED(hr)) {
        copyFormat(&s->fileFormat, fileFormat);
        // Without a caller format the stream works in the file's format and needs no conversion.
        copyFormat(&s->callerFormat, callerFormat ? callerFormat : fileFormat);
        copyFormat(&s->thirdFormat, thirdFormat ? thirdFormat : fileFormat);
        setBufferSizes(s);
        // Both directions must exist whatever the access mode: YqAudioStream_WriteChannel reads
        // before it writes, and so does a shrinking YqAudioStream_SetSize.
        s->toCaller = YqAudio_GetCopyFunction(&s->callerFormat, &s->fileFormat);
        s->toFile = YqAudio_GetCopyFunction(&s->fileFormat, &s->callerFormat);
        // The kernels convert sample by sample: both sides need one layout.
        if (!s->toCaller || !s->toFile || s->callerFormat.nChannels != s->fileFormat.nChannels)
            hr = E_NOTIMPL;
    }
    // A different sample rate alone also counts as unequal, but frames still map one to one: the
    // transfer loops use the same frame count on both sides.
    if (SUCCEEDED(hr) && !YqAudio_IsEqualFormat(&s->fileFormat, &s->callerFormat)) {
        s->conv = static_cast<BYTE*>(allocBlock(kBufferBytes));
        if (!s->conv)
            hr = E_OUTOFMEMORY;
    }
    if (FAILED(hr)) {
        destroy(s);
        return hr;
    }
    *out = s;
    return S_OK;
}

// Buffers from YqAudioStream_GetBuffer die with the stream. Those from YqAudioStream_AllocBuffer
// are not recorded in it and must be freed by their owner.
YQEXPORT HRESULT YQAPI YqAudioStream_Close(HYQAUDIOSTREAM stream)
{
    if (!stream)
        return E_FAIL;
    destroy(stream);
    return S_OK;
}

// Null turns peak updates off. Frames written earlier are not passed on to a newly set object.
YQEXPORT BOOL YQAPI YqAudioStream_SetPeak(HYQAUDIOSTREAM stream, IAudioPeak* peak)
{
    if (stream)
        stream->peak = peak;
    return TRUE;
}

YQEXPORT HRESULT YQAPI YqAudioStream_GetLength(HYQAUDIOSTREAM stream, LONGLONG* frames)
{
    if (!stream || !frames)
        return E_FAIL;
    *frames = stream->length;
    return S_OK;
}

// 0 selects the file's format and 2 the third; any other value gives the caller's.
YQEXPORT HRESULT YQAPI YqAudioStream_GetWfx(HYQAUDIOSTREAM stream, WAVEFORMATEX* out, int which)
{
    if (!stream || !out)
        return E_FAIL;
    *out = which == 0 ? stream->fileFormat : which == 2 ? stream->thirdFormat : stream->callerFormat;
    return S_OK;
}

// A missing stream and an unknown id both give 0, so 0 cannot be told apart from a metric that is
// zero.
YQEXPORT LONG YQAPI YqAudioStream_GetMetric(HYQAUDIOSTREAM s, int id)
{
    if (!s)
        return 0;
    switch (id) {
    case YQAS_METRIC_BLOCKALIGN: return s->callerFormat.nBlockAlign;
    case YQAS_METRIC_BUFFERFRAMES: return s->bufferFrames;
    case YQAS_METRIC_FILERATE: return (LONG)s->fileFormat.nSamplesPerSec;
    case YQAS_METRIC_FILEBITS: return s->fileFormat.wBitsPerSample;
    case YQAS_METRIC_FILECHANNELS: return s->fileFormat.nChannels;
    case YQAS_METRIC_CALLERRATE: return (LONG)s->callerFormat.nSamplesPerSec;
    case YQAS_METRIC_CALLERBITS: return s->callerFormat.wBitsPerSample;
    case YQAS_METRIC_CALLERCHANNELS: return s->callerFormat.nChannels;
    }
    return 0;
}

// Sized in the caller's format. The block belongs to the caller of this function and is not
// entered in a slot.
YQEXPORT void* YQAPI YqAudioStream_AllocBuffer(HYQAUDIOSTREAM s, int frames)
{
    if (!s || frames <= 0)
        return nullptr;
    // A request for the standard frame count gets the full 128 KB, including any tail too small
    // for a frame: 21845 frames of 6 bytes need 131070 bytes and get 131072.
    SIZE_T bytes = frames == s->bufferFrames ? kBufferBytes : (SIZE_T)frames * s->callerFormat.nBlockAlign;
    return allocBlock(bytes);
}

// Does not look at the slots: a buffer from YqAudioStream_GetBuffer must go to
// YqAudioStream_ReleaseBuffer instead, or its slot would keep a freed pointer that destroy frees
// again. The null returned can be assigned to the caller's pointer.
YQEXPORT void* YQAPI YqAudioStream_FreeBuffer(HYQAUDIOSTREAM, void* buffer)
{
    freeBlock(buffer);
    return nullptr;
}

YQEXPORT void* YQAPI YqAudioStream_GetBuffer(HYQAUDIOSTREAM s, int frames)
{
    if (!s)
        return nullptr;
    // Takes the first free slot. A failed allocation stores null and so leaves the slot free; with
    // eight buffers out the call returns null.
    for (void*& slot : s->slots)
        if (!slot)
            return slot = YqAudioStream_AllocBuffer(s, frames);
    return nullptr;
}

YQEXPORT void YQAPI YqAudioStream_ReleaseBuffer(HYQAUDIOSTREAM s, void* buffer)
{
    if (!s || !buffer)
        return;
    // A pointer found in no slot is ignored, so releasing a buffer twice does nothing as long as
    // its address has not been lent out again.
    for (void*& slot : s->slots)
        if (slot == buffer) {
            freeBlock(slot);
            slot = nullptr;
            return;
        }
}

YQEXPORT HRESULT YQAPI YqAudioStream_Read(HYQAUDIOSTREAM s, void* buffer, int frames, int* framesRead)
{
    if (framesRead)
        *framesRead = 0;
    if (!s)
        return E_FAIL;
    if (writeOnly(s))
        return STG_E_ACCESSDENIED;
    if (frames < 0 || (!buffer && frames))
        return E_INVALIDARG;
    // Reading at or beyond the end is not an error: it succeeds with zero frames, and callers
    // detect the end by the count.
    if (s->position >= s->length || frames == 0)
        return S_OK;
    // Clamped to the frames left, so the result fits the int reported at the end.
    const LONGLONG n = s->length - s->position < frames ? s->length - s->position : frames;
    if (!seekToPosition(s))
        return STG_E_SEEKERROR;
    const DWORD fileAlign = s->fileFormat.nBlockAlign;
    LONGLONG got = 0;
    HRESULT hr = S_OK;
    if (!s->conv) {
        ULONGLONG moved = 0;
        if (!transfer(s->file, buffer, (ULONGLONG)n * fileAlign, false, &moved))
            hr = STG_E_READFAULT;
        // Whole frames only; bytes of a frame cut off by the end of the file are not counted.
        got = (LONGLONG)(moved / fileAlign);
    } else {
        BYTE* out = static_cast<BYTE*>(buffer);
        while (got < n) {
            // 50000 frames with a convFrames of 32768 go as 32768 and then 17232. The pieces
            // follow each other in the file, so the one seek above is enough.
            LONGLONG want = n - got < s->convFrames ? n - got : s->convFrames;
            ULONGLONG moved = 0;
            if (!transfer(s->file, s->conv, (ULONGLONG)want * fileAlign, false, &moved)) {
                hr = STG_E_READFAULT;
                break;
            }
            LONGLONG chunk = (LONGLONG)(moved / fileAlign);
            // The kernel counts samples, not frames, hence the multiplication by the channel
            // count.
            s->toCaller(out + got * s->callerFormat.nBlockAlign, s->conv, (int)(chunk * s->callerFormat.nChannels),
                        1.0f);
            got += chunk;
            if (chunk < want)
                break;
        }
    }
    // Advances by what was delivered, also after a fault, so the next read continues behind the
    // last good frame.
    s->position += got;
    if (framesRead)
        *framesRead = (int)got;
    return hr;
}

YQEXPORT HRESULT YQAPI YqAudioStream_Write(HYQAUDIOSTREAM s, const void* buffer, int frames, int* framesWritten)
{
    if (framesWritten)
        *framesWritten = 0;
    if (!s)
        return E_FAIL;
    if (readOnly(s))
        return STG_E_ACCESSDENIED;
    if (frames < 0 || (!buffer && frames))
        return E_INVALIDARG;
    if (frames == 0)
        return S_OK;
    if (!seekToPosition(s))
        return STG_E_SEEKERROR;
    const DWORD fileAlign = s->fileFormat.nBlockAlign;
    const BYTE* in = static_cast<const BYTE*>(buffer);
    LONGLONG total = 0;
    HRESULT hr = S_OK;
    while (total < frames) {
        // Without conversion the rest goes out in one piece straight from the caller's memory.
        LONGLONG want = frames - total;
        const BYTE* piece = in + total * s->callerFormat.nBlockAlign;
        if (s->conv) {
            if (want > s->convFrames)
                want = s->convFrames;
            s->toFile(s->conv, piece, (int)(want * s->callerFormat.nChannels), 1.0f);
            piece = s->conv;
        }
        ULONGLONG moved = 0;
        // transfer serves both directions and so takes a writable pointer; when writing it only
        // reads from it.
        bool ok = transfer(s->file, const_cast<BYTE*>(piece), (ULONGLONG)want * fileAlign, true, &moved);
        LONGLONG done = (LONGLONG)(moved / fileAlign);
        // The peaks need the first frame of this piece, which is lost once position moves on.
        const LONGLONG before = s->position;
        s->position += done;
        // Writing within the data leaves the length alone; writing after a seek beyond the end
        // makes the gap part of the stream.
        if (s->position > s->length)
            s->length = s->position;
        // Has to happen in the same pass, because the next piece overwrites conv.
        if (s->peak && done > 0)
            s->peak->UpdatePeaks(piece, before, (int)done);  // the bytes as stored
        total += done;
        // Tested only after the counts are updated, so frames stored before the failure are in
        // position, length, peaks and total.
        if (!ok) {
            hr = STG_E_WRITEFAULT;
            break;
        }
        // A short write ends the loop with success; the caller must compare framesWritten with its
        // request.
        if (done < want)
            break;
    }
    if (framesWritten)
        *framesWritten = (int)total;
    return hr;
}

// Converts in up to two steps: YqAudioStream_Read brings the frames into the stream's caller
// format, then YqAudio_Copy turns them into dataFormat. The stream's own formats do not change.
YQEXPORT HRESULT YQAPI YqAudioStream_ReadEx(HYQAUDIOSTREAM s, void* data, int frames, int* framesRead,
                                            const WAVEFORMATEX* dataFormat)
{
    BYTE* buffer;
    HRESULT hr = openBufferedCall(s, frames, framesRead, [&] { return dataFormat && frames >= 0; }, &buffer);
    if (hr != S_FALSE)
        return hr;
    int got = 0;
    hr = YqAudioStream_Read(s, buffer, frames, &got);
    // Frames that arrived before a read fault are still handed over; a failing conversion replaces
    // the read's result.
    if (got > 0) {
        HRESULT conv = YqAudio_Copy(dataFormat, data, &s->callerFormat, buffer, (DWORD)got, 1.0f);
        if (FAILED(conv))
            hr = conv;
    }
    YqAudioStream_ReleaseBuffer(s, buffer);
    if (framesRead)
        *framesRead = got;
    return hr;
}

YQEXPORT HRESULT YQAPI YqAudioStream_WriteEx(HYQAUDIOSTREAM s, const void* data, int frames, int* framesWritten,
                                             const WAVEFORMATEX* dataFormat)
{
    BYTE* buffer;
    HRESULT hr = openBufferedCall(s, frames, framesWritten, [&] { return dataFormat && frames >= 0; }, &buffer);
    if (hr != S_FALSE)
        return hr;
    hr = YqAudio_Copy(&s->callerFormat, buffer, dataFormat, data, (DWORD)frames, 1.0f);
    // Nothing reaches the file when the conversion fails, and framesWritten keeps the zero set at
    // the start.
    if (SUCCEEDED(hr))
        hr = YqAudioStream_Write(s, buffer, frames, framesWritten);
    YqAudioStream_ReleaseBuffer(s, buffer);
    return hr;
}

// The low byte of method chooses the origin: 0 start, 1 current position, 2 end. YQAS_SEEK_FILE
// measures from the real file instead of from the stream's own position and length.
YQEXPORT HRESULT YQAPI YqAudioStream_Seek(HYQAUDIOSTREAM s, LONGLONG frames, int method, LONGLONG* newPosition)
{
    if (!s)
        return E_INVALIDARG;
    const LONGLONG align = s->fileFormat.nBlockAlign;
    const int base = method & 0xFF;
    if (base < 0 || base > 2)
        return E_INVALIDARG;
    if (method & YQAS_SEEK_FILE) {
        // Only an absolute seek needs the header added. Origin 1 starts at the handle's pointer,
        // wherever the last transfer left it, and origin 2 at the physical end of the file.
        LONGLONG distance = frames * align + (base == 0 ? s->header : 0), at = 0;
        // A target inside the header is refused. The file pointer has then moved but position has
        // not, which does no harm because frame transfers seek again.
        if (!seekFile(s->file, distance, (DWORD)base, &at) || at < s->header) {
            if (newPosition)
                *newPosition = -1;
            return STG_E_SEEKERROR;
        }
        // Rounds down to a whole frame: byte 447 with a 44-byte header and 4-byte frames gives 403
        // / 4 = 100.
        s->position = (at - s->header) / align;
    } else {
        // Pure arithmetic without touching the file. A target beyond the end is accepted: reads
        // there return nothing and a write extends the stream.
        LONGLONG to = base == 0 ? frames : base == 1 ? s->position + frames : s->length + frames;
        if (to < 0)
            return E_INVALIDARG;  // no frame lies before the data
        s->position = to;
    }
    if (newPosition)
        *newPosition = s->position;
    return S_OK;
}

// Reads raw bytes at the byte cursor, header included, without conversion and without clamping to
// length. The end of the file shows as a smaller count.
YQEXPORT HRESULT YQAPI YqAudioStream_AbsRead(HYQAUDIOSTREAM s, void* buffer, DWORD bytes, DWORD* bytesRead)
{
    if (bytesRead)
        *bytesRead = 0;
    if (!s)
        return E_FAIL;
    if (bytes == 0)
        return S_OK;
    DWORD done = 0;
    // The seek is needed each time because frame transfers move the same file pointer.
    if (!seekFile(s->file, s->bytePosition) || !ReadFile(s->file, buffer, bytes, &done, nullptr))
        return HRESULT_FROM_WIN32(GetLastError());
    s->bytePosition += done;
    if (bytesRead)
        *bytesRead = done;
    return S_OK;
}

YQEXPORT HRESULT YQAPI YqAudioStream_AbsWrite(HYQAUDIOSTREAM s, const void* buffer, DWORD bytes,
                                              DWORD* bytesWritten)
{
    if (bytesWritten)
        *bytesWritten = 0;
    if (!s)
        return E_FAIL;
    if (readOnly(s))
        return STG_E_ACCESSDENIED;
    if (bytes == 0)
        return S_OK;
    DWORD done = 0;
    if (!seekFile(s->file, s->bytePosition) || !WriteFile(s->file, buffer, bytes, &done, nullptr))
        return HRESULT_FROM_WIN32(GetLastError());
    s->bytePosition += done;
    const LONGLONG align = s->fileFormat.nBlockAlign;
    // Only whole new frames count: with a 44-byte header, 4-byte frames and 100 frames, a write
    // ending at byte 451 gives 407 / 4 = 101. The peak object is not told of raw writes.
    if (s->bytePosition > s->header + s->length * align)
        s->length = (s->bytePosition - s->header) / align;
    if (bytesWritten)
        *bytesWritten = done;
    return S_OK;
}

YQEXPORT HRESULT YQAPI YqAudioStream_AbsSeek(HYQAUDIOSTREAM s, LONGLONG bytes, int method, LONGLONG* newPosition)
{
    if (!s)
        return E_INVALIDARG;
    const int base = method & 0xFF;
    if (base < 0 || base > 2)
        return E_INVALIDARG;
    if (method & YQAS_SEEK_FILE) {
        LONGLONG at = 0;
        if (!seekFile(s->file, bytes, (DWORD)base, &at)) {
            if (newPosition)
                *newPosition = -1;
            return STG_E_SEEKERROR;
        }
        s->bytePosition = at;
    } else {
        // Without YQAS_SEEK_FILE the end is that of the data as length has it, which need not be
        // the physical end of the file.
        LONGLONG end = s->header + s->length * s->fileFormat.nBlockAlign;
        LONGLONG to = base == 0 ? bytes : base == 1 ? s->bytePosition + bytes : end + bytes;
        if (to < 0)
            return E_INVALIDARG;
        s->bytePosition = to;
    }
    if (newPosition)
        *newPosition = s->bytePosition;
    return S_OK;
}

// Reads whole frames into a temporary buffer and packs one channel of them tightly into dst, in
// the caller's format.
YQEXPORT HRESULT YQAPI YqAudioStream_ReadChannel(HYQAUDIOSTREAM s, int channel, void* dst, int frames,
                                                 int* framesRead)
{
    BYTE* buffer;
    HRESULT hr = openBufferedCall(s, frames, framesRead, [&] { return channelCallValid(s, channel, frames); }, &buffer);
    if (hr != S_FALSE)
        return hr;
    int got = 0;
    hr = YqAudioStream_Read(s, buffer, frames, &got);
    const int bytes = s->callerFormat.wBitsPerSample / 8, align = s->callerFormat.nBlockAlign;
    BYTE* out = static_cast<BYTE*>(dst);
    // For channel 1 of 16-bit stereo, frame 3 is taken from byte 3 x 4 + 2 = 14 and stored at byte
    // 6.
    for (int f = 0; f < got; ++f)
        memcpy(out + f * bytes, buffer + f * align + channel * bytes, bytes);
    YqAudioStream_ReleaseBuffer(s, buffer);
    if (framesRead)
        *framesRead = got;
    return hr;
}

// Reads the frames, replaces one channel and writes them back, so that the other channels keep
// their content. A write-only stream therefore fails with the read's access error.
YQEXPORT HRESULT YQAPI YqAudioStream_WriteChannel(HYQAUDIOSTREAM s, int channel, const void* src, int frames,
                                                  int* framesWritten)
{
    BYTE* buffer;
    HRESULT hr =
        openBufferedCall(s, frames, framesWritten, [&] { return channelCallValid(s, channel, frames); }, &buffer);
    if (hr != S_FALSE)
        return hr;
    const LONGLONG at = s->position;
    int got = 0;
    hr = YqAudioStream_Read(s, buffer, frames, &got);
    if (SUCCEEDED(hr)) {
        // The read moved the cursor; the write must land on the same frames.
        s->position = at;
        const int bytes = s->callerFormat.wBitsPerSample / 8, align = s->callerFormat.nBlockAlign;
        // Beyond the end there are no other channels to keep, so they become silent. If 100 frames
        // are asked for and 60 exist, the last 40 are filled before the channel is laid over them.
        if (got < frames)
            YqAudio_FillSilence(&s->callerFormat, buffer + (size_t)got * align, (unsigned)(frames - got));
        const BYTE* in = static_cast<const BYTE*>(src);
        for (int f = 0; f < frames; ++f)
            memcpy(buffer + (size_t)f * align + channel * bytes, in + (size_t)f * bytes, bytes);
        hr = YqAudioStream_Write(s, buffer, frames, framesWritten);
    }
    YqAudioStream_ReleaseBuffer(s, buffer);
    return hr;
}

YQEXPORT HRESULT YQAPI YqAudioStream_CopyTo(HYQAUDIOSTREAM src, HYQAUDIOSTREAM dst, int frames, int* framesRead,
                                            int* framesWritten)
{
    if (framesRead)
        *framesRead = 0;
    if (framesWritten)
        *framesWritten = 0;
    if (!src || !dst)
        return E_FAIL;
    // The converters work sample by sample and cannot add or drop channels.
    if (src->callerFormat.nChannels != dst->callerFormat.nChannels)
        return E_NOTIMPL;
    if (frames <= 0)
        return frames < 0 ? E_INVALIDARG : S_OK;
    // Taken from the destination because it must hold frames in that stream's caller format, which
    // is what YqAudioStream_Write expects.
    void* buffer = YqAudioStream_GetBuffer(dst, frames);
    if (!buffer)
        return E_OUTOFMEMORY;
    int got = 0;
    HRESULT hr;
    if (YqAudio_IsEqualFormat(&src->callerFormat, &dst->callerFormat)) {
        hr = YqAudioStream_Read(src, buffer, frames, &got);
    } else {
        // Sized by the source's caller format, whose frames may be larger than the destination's.
        void* second = YqAudioStream_GetBuffer(src, frames);
        if (!second) {
            YqAudioStream_ReleaseBuffer(dst, buffer);
            return E_OUTOFMEMORY;
        }
        hr = YqAudioStream_Read(src, second, frames, &got);
        if (got > 0) {
            HRESULT conv = YqAudio_Copy(&dst->callerFormat, buffer, &src->callerFormat, second, (DWORD)got, 1.0f);
            if (FAILED(conv)) {
                hr = conv;
                // Keeps the write below from storing a buffer that was not converted.
                got = 0;
            }
        }
        YqAudioStream_ReleaseBuffer(src, second);
    }
    if (framesRead)
        *framesRead = got;
    // The count is what was read, not what was asked for; after a failed read nothing is written.
    if (SUCCEEDED(hr) && got > 0)
        hr = YqAudioStream_Write(dst, buffer, got, framesWritten);
    YqAudioStream_ReleaseBuffer(dst, buffer);
    return hr;
}

// Growing appends silence and keeps the cursor. Shrinking lowers the length, puts the cursor at
// the new end and has the peaks adjusted; the file itself is not cut here.
YQEXPORT HRESULT YQAPI YqAudioStream_SetSize(HYQAUDIOSTREAM s, LONGLONG frames)
{
    if (!s)
        return E_FAIL;
    if (readOnly(s))
        return STG_E_ACCESSDENIED;
    if (frames < 0)
        return E_INVALIDARG;
    if (frames == s->length)
        return S_OK;
    HRESULT hr = S_OK;
    if (frames > s->length) {
        // Allocated outside the slots, so growing works even when all of them are lent out.
        void* silence = YqAudioStream_AllocBuffer(s, s->bufferFrames);
        if (!silence)
            return E_OUTOFMEMORY;
        YqAudio_FillSilence(&s->callerFormat, silence, (unsigned)s->bufferFrames);
        const LONGLONG at = s->position;
        // YqAudioStream_Write works at the cursor, so it is moved to the end for the loop, where
        // each write raises length and updates the peaks.
        s->position = s->length;
        while (s->length < frames) {
            // Growing by 70000 frames with a 32768-frame buffer takes 32768, 32768 and 4464.
            LONGLONG want = frames - s->length < s->bufferFrames ? frames - s->length : s->bufferFrames;
            int done = 0;
            hr = YqAudioStream_Write(s, silence, (int)want, &done);
            // A short write must stop the loop, which would not end if length no longer grew.
            if (FAILED(hr) || done < want)
                break;
        }
        s->position = at;
        YqAudioStream_FreeBuffer(s, silence);
        return hr;
    }
    s->position = frames;
    // Lowered before the read further down, which clamps to it and so cannot pick up frames that
    // were cut off.
    s->length = frames;
    if (!s->peak)
        return S_OK;
    hr = s->peak->SetLength(frames);
    if (frames == 0)
        return hr;
    // The last block of the peaks is recomputed from the frames kept.
    tYQPEAKFILEHEADER header = {};
    s->peak->GetHeader(&header, sizeof(header));
    // Keeping 10000 frames with blocks of 256 rereads frames 9744 to 9999; a stream shorter than a
    // block is reread whole. A header left at zero gives 0 and skips the step.
    LONGLONG f = (LONGLONG)header.nBlockFrames < frames ? (LONGLONG)header.nBlockFrames : frames;
    if (f <= 0)
        return hr;
    void* buffer = YqAudioStream_GetBuffer(s, (int)f);
    if (!buffer)
        return E_OUTOFMEMORY;
    s->position = frames - f;
    int got = 0;
    HRESULT r = YqAudioStream_Read(s, buffer, (int)f, &got);
    if (SUCCEEDED(r) && got > 0) {
        s->position = frames - f;
        // Writing the frames back where they came from is what makes YqAudioStream_Write call
        // UpdatePeaks for them.
        r = YqAudioStream_Write(s, buffer, got, nullptr);
    }
    YqAudioStream_ReleaseBuffer(s, buffer);
    s->position = frames;
    return FAILED(hr) ? hr : r;
}

// Reinterprets the stored bytes with another channel count; no data is moved or converted. The
// converters stay valid because they count samples and the sample types do not change.
YQEXPORT HRESULT YQAPI YqAudioStream_PrestoChangoChannels(HYQAUDIOSTREAM s, int channels)
{
    if (!s)
        return E_FAIL;
    if (readOnly(s))
        return STG_E_ACCESSDENIED;
    if (channels < 1 || channels > 0xFFFF)
        return E_INVALIDARG;
    if (channels == s->fileFormat.nChannels)
        return S_OK;
    // Taken before the align changes, since length counts frames of the old layout.
    const LONGLONG bytes = s->length * s->fileFormat.nBlockAlign;
    // Both formats are checked before either is altered, so a refusal leaves the stream as it was.
    // The upper limit is what the 16-bit nBlockAlign can hold.
    for (WAVEFORMATEX* w : {&s->fileFormat, &s->callerFormat}) {
        DWORD align = (DWORD)channels * (w->wBitsPerSample / 8);
        if (align == 0 || align > 0xFFFF)
            return E_INVALIDARG;
    }
    for (WAVEFORMATEX* w : {&s->fileFormat, &s->callerFormat}) {
        w->nChannels = (WORD)channels;
        w->nBlockAlign = (WORD)(channels * (w->wBitsPerSample / 8));
        w->nAvgBytesPerSec = w->nSamplesPerSec * w->nBlockAlign;
        w->cbSize = 0;
    }
    // Both frame counts depend on the aligns just changed; stale ones could overrun the 128 KB
    // buffers.
    setBufferSizes(s);
    // 1000 frames of 16-bit stereo are 4000 bytes and become 2000 mono frames. A remainder too
    // small for a new frame drops out of the length.
    s->length = bytes / s->fileFormat.nBlockAlign;
    s->position = 0;
    return S_OK;
}

// Nothing to flush: writes go to WriteFile during the call, and no frames are held back in the
// stream.
YQEXPORT HRESULT YQAPI YqAudioStream_Commit(HYQAUDIOSTREAM, int)
{
    return S_OK;
}

// Clears the pointer, so a caller that ignores the result does not use a stale one.
YQEXPORT HRESULT YQAPI YqAudioStream_GetView(HYQAUDIOSTREAM, void** view)
{
    if (view)
        *view = nullptr;
    return E_NOTIMPL;
}

YQEXPORT LONG YQAPI YqAudioStream_GetSample_X(HYQAUDIOSTREAM s, LONGLONG, int, HRESULT* error)
{
    if (error)
        *error = E_NOTIMPL;
    // Gives the silent value along with the error: 128 for unsigned 8-bit PCM, otherwise 0.
    return s && s->callerFormat.wFormatTag == WAVE_FORMAT_PCM && s->callerFormat.wBitsPerSample == 8 ? 128 : 0;
}

YQEXPORT HRESULT YQAPI YqAudioStream_SetSample_X(HYQAUDIOSTREAM, LONGLONG, int, int)
{
    return E_NOTIMPL;
}

YQEXPORT HRESULT YQAPI YqAudioStream_GetSampleCell_X(HYQAUDIOSTREAM s, LONGLONG, void* cell)
{
    // The cell receives one silent frame in the caller's format although the call reports
    // E_NOTIMPL, so it must have room for nBlockAlign bytes.
    if (s && cell)
        YqAudio_FillSilence(&s->callerFormat, cell, 1);
    return E_NOTIMPL;
}

YQEXPORT HRESULT YQAPI YqAudioStream_SetSampleCell_X(HYQAUDIOSTREAM, LONGLONG, const void*)
{
    return E_NOTIMPL;
}
