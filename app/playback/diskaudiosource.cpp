// diskaudiosource.cpp - the audio source that reads a media stream through
// the disk reader, holding up to eight blocks as its read-ahead window.
//
// Threads: one thread reads a source at a time (the peak builder or the
// preview); the disk reader's own rules cover the blocks it holds.
#include <string.h>
#include "talun/diskreader.h"
#include "talun/mediapool.h"
#include "talunk/audioformat.h"

namespace {
const DWORD kWaitMs = 120000;
const int kWaits = 60;
}  // namespace

CDiskAudioSource::CDiskAudioSource(YQMEDIASTREAM* stream) : stream_(stream), format_(), held_(), heldCount_(0)
{
    MediaStream_GetReadFormat(stream, &format_);
}

CDiskAudioSource::~CDiskAudioSource() { releaseHeld(); }

void CDiskAudioSource::releaseHeld()
{
    for (int i = 0; i < heldCount_; ++i)
        DiskReader_Release(held_[i]);
    heldCount_ = 0;
}

void STDMETHODCALLTYPE CDiskAudioSource::Destroy(int freeObject)
{
    releaseHeld();
    if (freeObject)
        delete this;
}

HRESULT STDMETHODCALLTYPE CDiskAudioSource::Open() { return S_OK; }

HRESULT STDMETHODCALLTYPE CDiskAudioSource::Close()
{
    releaseHeld();
    return S_OK;
}

const WAVEFORMATEX* STDMETHODCALLTYPE CDiskAudioSource::GetFormat() { return &format_; }
int STDMETHODCALLTYPE CDiskAudioSource::GetStreamIndex() { return MediaStream_GetAudioOrdinal(stream_); }
LONGLONG STDMETHODCALLTYPE CDiskAudioSource::GetLength() { return stream_ ? stream_->Audio.ccLength : 0; }

HRESULT STDMETHODCALLTYPE CDiskAudioSource::GetName(char* buffer, int size)
{
    if (!buffer || size <= 0)
        return E_INVALIDARG;
    buffer[0] = 0;
    if (stream_ && stream_->pMedia)
        lstrcpynA(buffer, stream_->pMedia->szFilePath, size);
    return S_OK;
}

// The held request that covers the frame, taken out of the window (its
// reference passes to the caller), or null.
DiskRequest* CDiskAudioSource::takeHeld(LONGLONG frame)
{
    for (int i = 0; i < heldCount_; ++i) {
        DiskRequest* q = held_[i];
        if (frame >= q->llFirstFrame && frame < q->llFirstFrame + q->cfValid && q->nIdentity == stream_->nSerial) {
            memmove(&held_[i], &held_[i + 1], sizeof(held_[0]) * (size_t)(heldCount_ - i - 1));
            --heldCount_;
            return q;
        }
    }
    return nullptr;
}

HRESULT STDMETHODCALLTYPE CDiskAudioSource::Read(LONGLONG position, int wanted, void* buffer, int capacity,
                                                 int* got)
{
    if (got)
        *got = 0;
    if (!stream_ || !buffer || capacity <= 0 || format_.nBlockAlign == 0)
        return E_INVALIDARG;
    if (position < 0)
        return YQ_E_READ;
    const LONGLONG length = stream_->Audio.ccLength;
    if (position >= length)
        return S_OK;
    DiskReader* reader = DiskReader_Get();
    if (!reader)
        return YQ_E_NOREADER;
    const int mode = DiskReader_IsPlaying() ? YQDISK_PLAYING : YQDISK_IDLE;

    DiskRequest* q = takeHeld(position);
    if (!q) {
        for (;;) {
            HRESULT error = S_OK;
            q = DiskReader_Request(reader, stream_, mode, position, &error);
            if (q)
                break;
            if (FAILED(error))
                return error;
            Sleep(0);  // every block is in use: let their holders move on
        }
    }
    // While playback runs, the blocks that follow are asked for ahead.
    if (mode == YQDISK_PLAYING) {
        LONGLONG next = q->llFirstFrame + q->cfValid;
        LONGLONG until = position + (wanted > capacity ? wanted : capacity);
        if (until > length)
            until = length;
        while (next < until && heldCount_ < 8) {
            bool have = false;
            for (int i = 0; i < heldCount_ && !have; ++i)
                have = next >= held_[i]->llFirstFrame && next < held_[i]->llFirstFrame + held_[i]->cfValid;
            if (have)
                break;
            HRESULT error = S_OK;
            DiskRequest* ahead = DiskReader_Request(reader, stream_, mode, next, &error);
            if (!ahead)
                break;
            held_[heldCount_++] = ahead;
            next = ahead->llFirstFrame + (ahead->cfValid ? ahead->cfValid : 1);
        }
    }
    // Wait for the block; a read that never completes is an error, not a hang.
    bool complete = false;
    for (int i = 0; !complete && i < kWaits; ++i)
        complete = DiskReader_Wait(q, kWaitMs) != FALSE;
    if (!complete) {
        DiskReader_Release(q);
        return YQ_E_READ;
    }
    const BYTE* data = nullptr;
    LONG frames = DiskRequest_GetFrames(q, position, &data);
    if (frames > capacity)
        frames = capacity;
    if (position + frames > length)
        frames = (LONG)(length - position);
    HRESULT hr = q->hrResult;
    if (frames > 0 && data && SUCCEEDED(hr))
        memcpy(buffer, data, (size_t)frames * format_.nBlockAlign);
    // The block stays in the window when it holds more than this read takes.
    const bool keep = SUCCEEDED(hr) && frames > 0 && wanted != capacity &&
                      q->llFirstFrame + q->cfValid > position + frames && heldCount_ < 8;
    if (keep)
        held_[heldCount_++] = q;
    else
        DiskReader_Release(q);
    if (FAILED(hr)) {
        // A block that could not be read gives silence and the failure.
        YqAudio_FillSilence(&format_, buffer, (unsigned)capacity);
        return hr == YQ_E_CANCELLED ? hr : YQ_E_READ;
    }
    if (frames <= 0)
        return YQ_E_READ;
    if (got)
        *got = frames;
    return S_OK;
}
