// acmconvert.cpp - decoding and encoding through the audio compression
// manager.
//
// Every codec's answer is checked before it is used: a conversion that
// takes no source bytes and makes no output ends decoding instead of
// looping, a partial block at the end of the data is handed to the codec
// once with the END flag, and an encoder's unused source bytes are carried
// into the next block so that no sample is dropped mid-stream or at the
// tail.
#include "acmconvert.h"
#include "basefilter.h"

namespace yqfileio {
namespace {

// Source bytes of one conversion buffer.
const DWORD kSourceBytes = 32768;

}  // namespace

HRESULT checkCodecFormat(const WAVEFORMATEX* wfx)
{
    const DWORD channels = wfx->nChannels, align = wfx->nBlockAlign;
    if (!channels || !align || !wfx->nSamplesPerSec)
        return YQ_E_CODEC;
    const BYTE* extra = (const BYTE*)(wfx + 1);
    const DWORD perBlock = wfx->cbSize >= 2 ? (DWORD)(extra[0] | (extra[1] << 8)) : 0;
    switch (wfx->wFormatTag) {
    case WAVE_FORMAT_IMA_ADPCM:
        // A header of 4 bytes a channel, then 4-bit samples in 4-byte groups.
        if (wfx->wBitsPerSample != 4 || align <= 4 * channels || align % (4 * channels) ||
            perBlock != (align - 4 * channels) * 2 / channels + 1)
            return YQ_E_CODEC;
        break;
    case WAVE_FORMAT_ADPCM: {
        // A header of 7 bytes a channel and a table of at least 7 coefficient pairs.
        const DWORD coefficients = wfx->cbSize >= 4 ? (DWORD)(extra[2] | (extra[3] << 8)) : 0;
        if (wfx->wBitsPerSample != 4 || align <= 7 * channels || coefficients < 7 ||
            wfx->cbSize < 4 + 4 * coefficients || perBlock != (align - 7 * channels) * 2 / channels + 2)
            return YQ_E_CODEC;
        break;
    }
    default:
        break;
    }
    return S_OK;
}

HRESULT AcmConversion::open(const WAVEFORMATEX* in, const WAVEFORMATEX* out)
{
    close();
    // Codecs read their block layout from the format: a layout that does
    // not add up is refused before a codec relies on it.
    if (FAILED(checkCodecFormat(in)) || FAILED(checkCodecFormat(out)))
        return YQ_E_CODEC;
    inAlign_ = in->nBlockAlign;
    outAlign_ = out->nBlockAlign;
    if (!inAlign_ || !outAlign_)
        return YQ_E_CODEC;
    // The codec reads a full 18-byte block even of PCM formats.
    WAVEFORMATEX pcmIn = *in, pcmOut = *out;
    const WAVEFORMATEX* src = in;
    const WAVEFORMATEX* dst = out;
    if (in->wFormatTag == WAVE_FORMAT_PCM) {
        pcmIn.cbSize = 0;
        src = &pcmIn;
    }
    if (out->wFormatTag == WAVE_FORMAT_PCM) {
        pcmOut.cbSize = 0;
        dst = &pcmOut;
    }
    if (acmStreamOpen(&stream_, nullptr, (LPWAVEFORMATEX)src, (LPWAVEFORMATEX)dst, nullptr, 0, 0,
                      ACM_STREAMOPENF_NONREALTIME) != MMSYSERR_NOERROR) {
        stream_ = nullptr;
        return YQ_E_CODEC;
    }
    // The source bytes of one output block; codecs that can't tell get
    // one input block.
    DWORD unit = 0;
    if (acmStreamSize(stream_, outAlign_, &unit, ACM_STREAMSIZEF_DESTINATION) != MMSYSERR_NOERROR || unit == 0)
        unit = inAlign_;
    if (unit % inAlign_)
        unit += inAlign_ - unit % inAlign_;
    sourceUnit_ = unit;
    const DWORD units = unit < kSourceBytes ? kSourceBytes / unit : 1;
    sourceSize_ = units * unit;
    DWORD made = 0;
    if (acmStreamSize(stream_, sourceSize_, &made, ACM_STREAMSIZEF_SOURCE) != MMSYSERR_NOERROR || made == 0) {
        close();
        return YQ_E_CODEC;
    }
    // Room for a block more than the estimate: codecs round up.
    destinationSize_ = made + outAlign_ * 2 + 4096;
    source_ = (BYTE*)HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sourceSize_);
    destination_ = (BYTE*)HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, destinationSize_);
    if (!source_ || !destination_) {
        close();
        return E_OUTOFMEMORY;
    }
    header_.cbStruct = sizeof(header_);
    header_.pbSrc = source_;
    header_.cbSrcLength = sourceSize_;
    header_.dwSrcUser = sourceSize_;
    header_.pbDst = destination_;
    header_.cbDstLength = destinationSize_;
    header_.dwDstUser = destinationSize_;
    if (acmStreamPrepareHeader(stream_, &header_, 0) != MMSYSERR_NOERROR) {
        close();
        return YQ_E_CODEC;
    }
    prepared_ = true;
    return S_OK;
}

void AcmConversion::close()
{
    if (prepared_) {
        header_.cbSrcLength = (DWORD)header_.dwSrcUser;
        header_.cbDstLength = (DWORD)header_.dwDstUser;
        acmStreamUnprepareHeader(stream_, &header_, 0);
        prepared_ = false;
    }
    if (stream_)
        acmStreamClose(stream_, 0);
    stream_ = nullptr;
    if (source_)
        HeapFree(GetProcessHeap(), 0, source_);
    if (destination_)
        HeapFree(GetProcessHeap(), 0, destination_);
    source_ = destination_ = nullptr;
    header_ = {};
}

HRESULT AcmConversion::convert(DWORD bytes, DWORD flags, DWORD* used, DWORD* made)
{
    *used = *made = 0;
    if (!prepared_)
        return YQ_E_CODEC;
    header_.cbSrcLength = bytes < sourceSize_ ? bytes : sourceSize_;
    header_.cbSrcLengthUsed = 0;
    header_.cbDstLengthUsed = 0;
    if (acmStreamConvert(stream_, &header_, flags) != MMSYSERR_NOERROR)
        return YQ_E_CODEC;
    *used = header_.cbSrcLengthUsed <= header_.cbSrcLength ? header_.cbSrcLengthUsed : header_.cbSrcLength;
    *made = header_.cbDstLengthUsed <= destinationSize_ ? header_.cbDstLengthUsed : destinationSize_;
    return S_OK;
}

DWORD AcmConversion::outputFor(DWORD bytes) const
{
    DWORD made = 0;
    if (!stream_ || acmStreamSize(stream_, bytes, &made, ACM_STREAMSIZEF_SOURCE) != MMSYSERR_NOERROR)
        return 0;
    return made;
}

HRESULT decodedFormat(const WAVEFORMATEX* in, const WAVEFORMATEX* wanted, WAVEFORMATEX* out)
{
    const WORD tags[2][2] = {{wanted ? wanted->wFormatTag : (WORD)WAVE_FORMAT_PCM, wanted ? wanted->wBitsPerSample : (WORD)16},
                             {WAVE_FORMAT_PCM, 16}};
    for (const auto& t : tags) {
        *out = {};
        out->wFormatTag = t[0];
        out->wBitsPerSample = t[1];
        if (acmFormatSuggest(nullptr, (LPWAVEFORMATEX)in, out, sizeof(*out),
                             ACM_FORMATSUGGESTF_WFORMATTAG | ACM_FORMATSUGGESTF_WBITSPERSAMPLE) == MMSYSERR_NOERROR &&
            out->nBlockAlign && out->nChannels && out->nSamplesPerSec) {
            out->cbSize = 0;
            return S_OK;
        }
    }
    return YQ_E_CODEC;
}

HRESULT AcmDecoder::open(HANDLE file, LONGLONG dataStart, LONGLONG dataSize, const WAVEFORMATEX* in,
                         const WAVEFORMATEX* out, DWORD factFrames)
{
    HRESULT hr = conversion_.open(in, out);
    if (FAILED(hr))
        return hr;
    file_ = file;
    dataStart_ = dataStart;
    dataEnd_ = dataStart + dataSize;
    bytePosition_ = dataStart;
    length_ = factFrames;
    if (!length_ && dataSize > 0 && dataSize <= 0xFFFFFFFFll)
        length_ = conversion_.outputFor((DWORD)dataSize) / conversion_.outAlign();
    index_.clear();
    return S_OK;
}

bool AcmDecoder::decodeBlock(HRESULT* error)
{
    const LONGLONG left = dataEnd_ - bytePosition_;
    if (left <= 0)
        return false;
    const DWORD want = left < conversion_.sourceSize() ? (DWORD)left : conversion_.sourceSize();
    DWORD got = 0;
    if (FAILED(readAt(file_, bytePosition_, conversion_.source(), want, &got)) || got == 0)
        return false;
    // Whole input blocks while there are any; the partial block at the
    // end of the data once, as the last input.
    const bool whole = got >= conversion_.inAlign();
    const bool tail = got == left && !whole;
    DWORD used = 0, made = 0;
    HRESULT hr = conversion_.convert(got, whole ? ACM_STREAMCONVERTF_BLOCKALIGN : tail ? ACM_STREAMCONVERTF_END : 0,
                                     &used, &made);
    if (FAILED(hr)) {
        *error = hr;
        return false;
    }
    if (used == 0 && made == 0)
        return false;  // nothing more decodes
    IndexEntry entry = {position_, bytePosition_};
    if (index_.empty() || index_.back().frame < entry.frame)
        index_.push_back(entry);
    windowValid_ = true;
    windowFirst_ = position_;
    windowCount_ = made / conversion_.outAlign();
    // A codec that gives output without taking input has given its last.
    bytePosition_ = used ? bytePosition_ + used : dataEnd_;
    return true;
}

HRESULT AcmDecoder::read(BYTE* buffer, LONG frames, LONG* delivered)
{
    *delivered = 0;
    const DWORD align = conversion_.outAlign();
    if (position_ >= length_ || frames <= 0)
        return S_OK;
    LONGLONG want = frames;
    if (want > length_ - position_)
        want = length_ - position_;
    LONGLONG done = 0;
    if (windowValid_ && windowFirst_ <= position_ && position_ < windowFirst_ + windowCount_) {
        LONGLONG n = windowFirst_ + windowCount_ - position_;
        if (n > want)
            n = want;
        memcpy(buffer, conversion_.destination() + (position_ - windowFirst_) * align, (size_t)(n * align));
        done = n;
        position_ += n;
    }
    HRESULT error = S_OK;
    while (done < want) {
        if (!decodeBlock(&error))
            break;
        LONGLONG n = windowCount_ < want - done ? windowCount_ : want - done;
        memcpy(buffer + done * align, conversion_.destination(), (size_t)(n * align));
        done += n;
        position_ += n;
    }
    *delivered = (LONG)done;
    return done ? S_OK : error;
}

HRESULT AcmDecoder::seek(LONGLONG target)
{
    if (target < 0)
        target = 0;
    if (target > length_)
        target = length_;
    if (target == position_)
        return S_OK;
    // Inside the decoded block, or at its end where the next block starts:
    // nothing to decode.
    if (windowValid_ && windowFirst_ <= target && target <= windowFirst_ + windowCount_) {
        position_ = target;
        return S_OK;
    }
    // From the last block start at or before the target.
    IndexEntry from = {0, dataStart_};
    for (const IndexEntry& e : index_) {
        if (e.frame > target)
            break;
        from = e;
    }
    position_ = from.frame;
    bytePosition_ = from.bytes;
    windowValid_ = false;
    HRESULT error = S_OK;
    while (position_ < target) {
        if (!decodeBlock(&error))
            break;
        if (target < windowFirst_ + windowCount_)
            break;
        position_ += windowCount_;
    }
    position_ = target;
    return error;
}

HRESULT AcmEncoder::open(const WAVEFORMATEX* in, const WAVEFORMATEX* out)
{
    carry_ = 0;
    silence_ = in->wFormatTag == WAVE_FORMAT_PCM && in->wBitsPerSample == 8 ? 0x80 : 0;
    output_.clear();
    return conversion_.open(in, out);
}

HRESULT AcmEncoder::encode(DWORD bytes, bool last, const BYTE** out, DWORD* outBytes, DWORD* frames)
{
    *out = nullptr;
    *outBytes = *frames = 0;
    const DWORD inAlign = conversion_.inAlign();
    DWORD have = carry_ + bytes;
    output_.clear();
    DWORD taken = 0;
    // Whole codec blocks, as often as the buffer holds them.
    while (have - taken >= conversion_.sourceUnit()) {
        if (taken)
            memmove(conversion_.source(), conversion_.source() + taken, have - taken);
        have -= taken;
        taken = 0;
        DWORD used = 0, made = 0;
        HRESULT hr = conversion_.convert(have, ACM_STREAMCONVERTF_BLOCKALIGN, &used, &made);
        if (FAILED(hr))
            return hr;
        used -= used % inAlign;
        output_.insert(output_.end(), conversion_.destination(), conversion_.destination() + made);
        if (used == 0)
            break;
        taken = used;
        *frames += used / inAlign;
    }
    if (taken) {
        memmove(conversion_.source(), conversion_.source() + taken, have - taken);
        have -= taken;
    }
    carry_ = have;
    if (last && carry_ >= inAlign) {
        // The last partial block: padded with silence to a whole one; the
        // frame count keeps only the real frames.
        const DWORD real = carry_ - carry_ % inAlign;
        const DWORD unit = conversion_.sourceUnit() <= conversion_.sourceSize() ? conversion_.sourceUnit()
                                                                                : conversion_.sourceSize();
        if (unit > real)
            memset(conversion_.source() + real, silence_, unit - real);
        DWORD used = 0, made = 0;
        HRESULT hr = conversion_.convert(unit > real ? unit : real, ACM_STREAMCONVERTF_BLOCKALIGN | ACM_STREAMCONVERTF_END,
                                         &used, &made);
        if (FAILED(hr))
            return hr;
        if (made == 0)
            return YQ_E_CODEC;  // the codec keeps the tail: the file would lose it
        output_.insert(output_.end(), conversion_.destination(), conversion_.destination() + made);
        *frames += real / inAlign;
        carry_ = 0;
    }
    *out = output_.data();
    *outBytes = (DWORD)output_.size();
    return S_OK;
}

}  // namespace yqfileio
