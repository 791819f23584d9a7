// mp3decoder.cpp - decoding Layer III files through the audio compression
// manager, one frame at a time, with seeks by the frame index.
#include "mp3decoder.h"
#include "fileiostate.h"

namespace yqfileio {
namespace {

// Frames decoded ahead of a seek's target: they refill the decoder's bit
// reservoir (up to 511 bytes of earlier frames) and its overlap, so that
// the target frame decodes as it does in a run from the start.
const LONGLONG kPrimeFrames = 8;
// A forward seek of up to this many frames decodes on instead of starting
// again.
const LONGLONG kDecodeOnFrames = 16;
// The most bytes the codec makes of one frame, with room for what it
// holds back.
const DWORD kDestinationBytes = 1152 * 2 * 2 * 8;

}  // namespace

HRESULT Mp3Decoder::open(LPCWSTR path)
{
    close();
    if (!path || !*path)
        return E_INVALIDARG;
    file_ = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file_ == INVALID_HANDLE_VALUE)
        return YQ_E_CANTOPEN;
    HRESULT hr = scanMp3File(file_, &layout_);
    if (FAILED(hr)) {
        close();
        return hr;
    }
    return start();
}

// Opens a further decoder on a file another one has already scanned: the frame index is copied
// instead of built again. The path must name that same file, since the copied offsets aren't
// checked against it.
HRESULT Mp3Decoder::openLike(const Mp3Decoder& other, LPCWSTR path)
{
    close();
    if (!other.isOpen() || !path)
        return E_UNEXPECTED;
    file_ = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file_ == INVALID_HANDLE_VALUE)
        return YQ_E_CANTOPEN;
    try {
        layout_ = other.layout_;
    } catch (...) {
        close();
        return E_OUTOFMEMORY;
    }
    return start();
}

HRESULT Mp3Decoder::start()
{
    const Mp3Header& h = layout_.first;
    info_.rate = h.rate;
    info_.channels = (WORD)h.channels;
    info_.bits = 16;
    info_.length = layout_.length();
    info_.version = h.version;
    info_.bitrate = h.bitrate;
    info_.frames = (LONGLONG)layout_.offsets.size();
    // At a constant rate padding changes a frame by at most one byte, so a larger difference from
    // the first frame means a variable rate: after a first frame of 417 bytes, 416 to 418 count as
    // constant and 419 as variable.
    for (uint16_t s : layout_.sizes)
        if (s > layout_.sizes[0] + 1 || s + 1 < layout_.sizes[0]) {
            info_.variable = true;
            break;
        }
    inFormat_ = {};
    inFormat_.wfx.wFormatTag = WAVE_FORMAT_MPEGLAYER3;
    inFormat_.wfx.nChannels = (WORD)h.channels;
    inFormat_.wfx.nSamplesPerSec = h.rate;
    inFormat_.wfx.nAvgBytesPerSec = (DWORD)h.bitrate / 8;
    inFormat_.wfx.nBlockAlign = 1;
    inFormat_.wfx.cbSize = MPEGLAYER3_WFX_EXTRA_BYTES;
    inFormat_.wID = MPEGLAYER3_ID_MPEG;
    inFormat_.fdwFlags = MPEGLAYER3_FLAG_PADDING_ISO;
    inFormat_.nBlockSize = (WORD)h.frameBytes;
    inFormat_.nFramesPerBlock = 1;
    inFormat_.nCodecDelay = 1393;
    outFormat_ = {};
    outFormat_.wFormatTag = WAVE_FORMAT_PCM;
    outFormat_.nChannels = (WORD)h.channels;
    outFormat_.nSamplesPerSec = h.rate;
    outFormat_.wBitsPerSample = 16;
    outFormat_.nBlockAlign = (WORD)(2 * h.channels);
    outFormat_.nAvgBytesPerSec = h.rate * outFormat_.nBlockAlign;
    // The bytes of one PCM sample over all channels, 4 for stereo, not those of an MP3 frame,
    // which are in h.frameBytes.
    frameBytes_ = outFormat_.nBlockAlign;
    // Opening the codec now makes a missing decoder show up on opening the file rather than in the
    // first read.
    HRESULT hr = restart(0);
    if (FAILED(hr)) {
        close();
        return hr;
    }
    position_ = 0;
    return S_OK;
}

void Mp3Decoder::close()
{
    closeCodec();
    if (file_ != INVALID_HANDLE_VALUE)
        CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
    layout_ = Mp3Layout();
    info_ = Mp3Info();
    window_.clear();
    position_ = 0;
}

// An open codec is closed first, since a new stream is how the state of earlier frames is dropped.
HRESULT Mp3Decoder::openCodec()
{
    closeCodec();
    if (acmStreamOpen(&stream_, nullptr, &inFormat_.wfx, &outFormat_, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME) !=
        MMSYSERR_NOERROR) {
        stream_ = nullptr;
        return YQ_E_NODECODER;
    }
    // header_ keeps pointers to both buffers, so they must not be resized while it is prepared.
    source_.assign(4096, 0);
    destination_.assign(kDestinationBytes, 0);
    header_ = {};
    header_.cbStruct = sizeof(header_);
    header_.pbSrc = source_.data();
    header_.cbSrcLength = (DWORD)source_.size();
    header_.pbDst = destination_.data();
    header_.cbDstLength = (DWORD)destination_.size();
    if (acmStreamPrepareHeader(stream_, &header_, 0) != MMSYSERR_NOERROR) {
        closeCodec();
        return YQ_E_NODECODER;
    }
    prepared_ = true;
    started_ = false;
    return S_OK;
}

void Mp3Decoder::closeCodec()
{
    if (stream_) {
        if (prepared_) {
            // decodeNext leaves a frame's length here, but unpreparing wants the lengths the
            // header was prepared with.
            header_.cbSrcLength = (DWORD)source_.size();
            header_.cbDstLength = (DWORD)destination_.size();
            acmStreamUnprepareHeader(stream_, &header_, 0);
        }
        acmStreamClose(stream_, 0);
    }
    stream_ = nullptr;
    prepared_ = false;
}

// Positions here count decoded samples from the file's first frame, leading ones included: frame
// 36 of 1152 samples starts at 41472. decodeStart_ + produced_ is where the decoder's next output
// belongs.
HRESULT Mp3Decoder::restart(LONGLONG frame)
{
    HRESULT hr = openCodec();
    if (FAILED(hr))
        return hr;
    nextFrame_ = frame;
    produced_ = 0;
    decodeStart_ = frame * layout_.first.samplesPerFrame;
    window_.clear();
    windowStart_ = decodeStart_;
    flushed_ = false;
    return S_OK;
}

// Feeds the decoder one frame and appends its output to window_. True means go on, even if nothing
// was made yet. False with S_OK in error is the end; false with a failure is an unread frame or a
// lost codec.
bool Mp3Decoder::decodeNext(HRESULT* error)
{
    *error = S_OK;
    const LONGLONG count = (LONGLONG)layout_.offsets.size();
    if (flushed_ || !stream_)
        return false;
    const DWORD frameSamples = (DWORD)layout_.first.samplesPerFrame;
    DWORD bytes = 0, flags = 0;
    if (nextFrame_ < count) {
        bytes = layout_.sizes[(size_t)nextFrame_];
        LARGE_INTEGER at;
        at.QuadPart = layout_.offsets[(size_t)nextFrame_];
        DWORD got = 0;
        if (bytes > source_.size() || !SetFilePointerEx(file_, at, nullptr, FILE_BEGIN) ||
            !ReadFile(file_, source_.data(), bytes, &got, nullptr) || got != bytes) {
            *error = YQ_E_READ;
            return false;
        }
        flags = started_ ? 0 : ACM_STREAMCONVERTF_START;
    } else {
        // With all frames in, one call without input draws out what the decoder holds back;
        // flushed_ keeps it from being repeated.
        flags = ACM_STREAMCONVERTF_END;
        flushed_ = true;
    }
    header_.cbSrcLength = bytes;
    header_.cbDstLength = (DWORD)destination_.size();
    header_.cbSrcLengthUsed = header_.cbDstLengthUsed = 0;
    const MMRESULT r = acmStreamConvert(stream_, &header_, flags);
    started_ = true;
    DWORD made = r == MMSYSERR_NOERROR ? header_.cbDstLengthUsed : 0;
    // Cut to whole samples, so that the size of window_ divides evenly by frameBytes_.
    made -= made % frameBytes_;
    if (r != MMSYSERR_NOERROR && nextFrame_ < count) {
        // A frame the decoder refuses becomes silence; the decoder starts
        // afresh with the next one.
        if (FAILED(openCodec())) {
            *error = YQ_E_NODECODER;
            return false;
        }
        ++nextFrame_;
        // The silence is as long as the frame's sound would be, so later frames keep their
        // positions.
        window_.resize(window_.size() + (size_t)frameSamples * frameBytes_, 0);
        produced_ += frameSamples;
        return true;
    }
    if (nextFrame_ < count)
        ++nextFrame_;
    window_.insert(window_.end(), destination_.data(), destination_.data() + made);
    produced_ += made / frameBytes_;
    return made > 0 || nextFrame_ < count;
}

// Frees the codec and the window but keeps file_, layout_ and position_, so the next read() finds
// no stream and picks up at the same place.
void Mp3Decoder::suspend()
{
    closeCodec();
    window_.clear();
    window_.shrink_to_fit();
}

// position leaves out the leading samples, while frames count from the file's start. With 1105
// leading samples and 1152 a frame, 50000 becomes 51105, which is in frame 44, and decoding starts
// at 36. Targets up to frame 8 start at 0.
HRESULT Mp3Decoder::restartAt(LONGLONG position)
{
    const LONGLONG target = (position + layout_.leadingSamples()) / layout_.first.samplesPerFrame;
    return restart(target > kPrimeFrames ? target - kPrimeFrames : 0);
}

// Sets position_ and restarts the decoder if needed; the decoding up to it is left to read(). A
// frame out of range is moved to the nearer end.
HRESULT Mp3Decoder::seek(LONGLONG frame)
{
    if (!isOpen())
        return E_UNEXPECTED;
    if (frame < 0)
        frame = 0;
    if (frame > info_.length)
        frame = info_.length;
    const LONGLONG spf = layout_.first.samplesPerFrame;
    const LONGLONG d = frame + layout_.leadingSamples();
    const LONGLONG windowEnd = decodeStart_ + produced_;
    // Samples before windowStart_ are gone, so going back there needs a restart. Ahead, up to 16 *
    // 1152 = 18432 samples past the decoded end are left for read() to decode through.
    if (!stream_ || d < windowStart_ || d > windowEnd + kDecodeOnFrames * spf) {
        HRESULT hr = restartAt(frame);
        if (FAILED(hr))
            return hr;
    }
    position_ = frame;
    return S_OK;
}

HRESULT Mp3Decoder::read(void* buffer, DWORD bytes, DWORD* got)
{
    if (got)
        *got = 0;
    if (!isOpen() || !buffer || !got)
        return E_INVALIDARG;
    if (!stream_) {
        HRESULT hr = restartAt(position_);
        if (FAILED(hr))
            return hr;
    }
    // Bytes too few for a whole sample are left unused: 10 bytes of stereo give 2 samples, 8
    // bytes. At the end wanted is 0 and the read succeeds with nothing.
    LONGLONG wanted = bytes / frameBytes_;
    if (wanted > info_.length - position_)
        wanted = info_.length - position_;
    BYTE* out = (BYTE*)buffer;
    LONGLONG delivered = 0;
    const LONGLONG lead = layout_.leadingSamples();
    while (delivered < wanted) {
        const LONGLONG d = position_ + lead;
        const LONGLONG windowEnd = windowStart_ + (LONGLONG)(window_.size() / frameBytes_);
        if (d >= windowStart_ && d < windowEnd) {
            LONGLONG n = windowEnd - d;
            if (n > wanted - delivered)
                n = wanted - delivered;
            memcpy(out + delivered * frameBytes_, window_.data() + (size_t)(d - windowStart_) * frameBytes_,
                   (size_t)(n * frameBytes_));
            delivered += n;
            position_ += n;
            continue;
        }
        if (d < windowStart_) {
            HRESULT hr = seek(position_);
            if (FAILED(hr))
                return delivered ? S_OK : hr;
            // The restart should put the window's start at or before d; if it is still later,
            // stopping here prevents an endless loop.
            if (d < windowStart_)
                break;
            continue;
        }
        // Past the window: the samples before d are not wanted again.
        window_.clear();
        // The empty window begins where the next output will land. Frames decoded ahead of d, such
        // as the priming ones, pass through here and are dropped.
        windowStart_ = decodeStart_ + produced_;
        HRESULT hr = S_OK;
        if (!decodeNext(&hr)) {
            if (FAILED(hr)) {
                *got = (DWORD)(delivered * frameBytes_);
                return delivered ? S_OK : hr;
            }
            // The decoder has made all it will: the rest of the length
            // (the padding it did not make) is silence.
            const LONGLONG n = wanted - delivered;
            memset(out + delivered * frameBytes_, 0, (size_t)(n * frameBytes_));
            delivered += n;
            position_ += n;
        }
    }
    *got = (DWORD)(delivered * frameBytes_);
    return S_OK;
}

}  // namespace yqfileio
