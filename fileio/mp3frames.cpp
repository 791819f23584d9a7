// mp3frames.cpp - Layer III frame headers and the frame index of a file.
#include "mp3frames.h"
#include "fileiostate.h"
#include <string.h>

namespace yqfileio {
namespace {

// Kilobits per second by bit rate index, for MPEG-1 and for MPEG-2/2.5.
const int kBitrates1[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, -1};
const int kBitrates2[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, -1};
const DWORD kRates1[3] = {44100, 48000, 32000};

// The decoder's own delay: output samples before the first input sample.
const int kDecoderDelay = 529;
// How far after the start (or the ID3v2 tag) the first frame may begin.
const size_t kLeadingJunk = 4096;

// Bytes of a file or of memory, read through a window.
class ByteSource {
public:
    ByteSource(const BYTE* data, size_t size) : data_(data), size_(size) {}
    ByteSource(HANDLE file, uint64_t size) : file_(file), size_(size) {}
    uint64_t size() const { return size_; }
    bool failed() const { return failed_; }
    // Up to n bytes at offset into out; the count read.
    size_t get(uint64_t offset, BYTE* out, size_t n)
    {
        if (offset >= size_)
            return 0;
        if (n > size_ - offset)
            n = (size_t)(size_ - offset);
        if (data_) {
            memcpy(out, data_ + offset, n);
            return n;
        }
        if (offset < windowStart_ || offset + n > windowStart_ + window_.size()) {
            if (!fill(offset))
                return 0;
            if (offset + n > windowStart_ + window_.size())
                n = (size_t)(windowStart_ + window_.size() - offset);
        }
        memcpy(out, window_.data() + (offset - windowStart_), n);
        return n;
    }

private:
    bool fill(uint64_t wanted)
    {
        // The window starts a little before the wanted bytes, so that a
        // frame and the header after it (up to 2,881 bytes on) read from
        // one window wherever the frame lies.
        const uint64_t offset = wanted > kBehind ? wanted - kBehind : 0;
        const size_t want = (size_t)((size_ - offset) < kWindow ? (size_ - offset) : kWindow);
        window_.resize(want);
        DWORD got = 0;
        LARGE_INTEGER at;
        at.QuadPart = (LONGLONG)offset;
        if (!SetFilePointerEx(file_, at, nullptr, FILE_BEGIN) ||
            !ReadFile(file_, window_.data(), (DWORD)want, &got, nullptr)) {
            failed_ = true;
            window_.clear();
            return false;
        }
        window_.resize(got);
        windowStart_ = offset;
        return offset + got > wanted;
    }
    static const size_t kWindow = 1 << 18;
    static const uint64_t kBehind = 4096;
    const BYTE* data_ = nullptr;
    HANDLE file_ = nullptr;
    uint64_t size_ = 0;
    std::vector<BYTE> window_;
    uint64_t windowStart_ = 0;
    bool failed_ = false;
};

uint32_t bigEndian(const BYTE* p) { return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3]; }

bool headerAt(ByteSource& src, uint64_t offset, Mp3Header* h)
{
    BYTE b[4];
    return src.get(offset, b, 4) == 4 && parseMp3Header(b, h);
}

// A frame whose successor (or the end of the file, or a tag) follows it.
bool chainedFrameAt(ByteSource& src, uint64_t offset, Mp3Header* h)
{
    if (!headerAt(src, offset, h))
        return false;
    const uint64_t next = offset + (uint64_t)h->frameBytes;
    if (next == src.size())
        return true;
    BYTE b[4];
    if (src.get(next, b, 4) < 3)
        return false;
    if (!memcmp(b, "TAG", 3) || !memcmp(b, "APE", 3))
        return true;
    Mp3Header n;
    return parseMp3Header(b, &n) && sameMp3Stream(*h, n);
}

// Reads the "Xing"/"Info" frame: the frame count and the encoder's delay
// and padding.  False when the frame holds no such tag.
bool readInfoFrame(ByteSource& src, uint64_t offset, const Mp3Header& h, Mp3Layout* layout)
{
    const int side = h.version == 1 ? (h.channels == 1 ? 17 : 32) : (h.channels == 1 ? 9 : 17);
    BYTE f[2881] = {};
    const size_t n = src.get(offset, f, (size_t)h.frameBytes);
    const size_t at = 4 + (size_t)side;
    if (n < at + 8 || (memcmp(f + at, "Xing", 4) && memcmp(f + at, "Info", 4)))
        return false;
    const uint32_t flags = bigEndian(f + at + 4);
    size_t p = at + 8;
    layout->tagged = true;
    if (flags & 1) {
        if (p + 4 > n)
            return true;
        layout->taggedFrames = bigEndian(f + p);
        p += 4;
    }
    p += (flags & 2) ? 4 : 0;
    p += (flags & 4) ? 100 : 0;
    p += (flags & 8) ? 4 : 0;
    // The encoder's extension: nine bytes of its name, then 12 bits of
    // delay and 12 of padding 21 bytes on.
    if (p + 24 <= n && f[p] >= 'A' && f[p] <= 'Z') {
        const uint32_t v = ((uint32_t)f[p + 21] << 16) | ((uint32_t)f[p + 22] << 8) | f[p + 23];
        layout->encoderDelay = (int)(v >> 12);
        layout->encoderPadding = (int)(v & 0xFFF);
        layout->gapless = true;
    }
    return true;
}

HRESULT scan(ByteSource& src, Mp3Layout* layout, size_t frameLimit)
{
    *layout = Mp3Layout();
    const uint64_t size = src.size();
    if (size > 0xFFFFFFFFull)
        return YQ_E_UNSUPPORTED;
    uint64_t start = 0;
    BYTE id3[10];
    if (src.get(0, id3, 10) == 10 && !memcmp(id3, "ID3", 3)) {
        if ((id3[6] | id3[7] | id3[8] | id3[9]) & 0x80)
            return YQ_E_UNSUPPORTED;
        const uint64_t tag = ((uint64_t)id3[6] << 21) | ((uint64_t)id3[7] << 14) | ((uint64_t)id3[8] << 7) | id3[9];
        start = 10 + tag + ((id3[5] & 0x10) ? 10 : 0);
        if (start >= size)
            return YQ_E_UNSUPPORTED;
    }
    // The first frame: a chained header near the start.
    Mp3Header h;
    uint64_t pos = start;
    const uint64_t searchEnd = start + kLeadingJunk < size ? start + kLeadingJunk : size;
    while (pos < searchEnd && !chainedFrameAt(src, pos, &h))
        ++pos;
    if (src.failed())
        return YQ_E_READ;
    if (pos >= searchEnd)
        return YQ_E_UNSUPPORTED;
    layout->first = h;
    if (readInfoFrame(src, pos, h, layout))
        pos += (uint64_t)h.frameBytes;
    // Every frame after it; a damaged stretch is passed over up to the
    // next chained header of the same stream.
    while (pos + 4 <= size && layout->offsets.size() < frameLimit) {
        Mp3Header f;
        if (headerAt(src, pos, &f) && sameMp3Stream(f, layout->first)) {
            if (pos + (uint64_t)f.frameBytes > size)
                break;  // a cut last frame
            try {
                layout->offsets.push_back((uint32_t)pos);
                layout->sizes.push_back((uint16_t)f.frameBytes);
            } catch (...) {
                return E_OUTOFMEMORY;
            }
            pos += (uint64_t)f.frameBytes;
            continue;
        }
        BYTE b[3];
        if (src.get(pos, b, 3) == 3 && (!memcmp(b, "TAG", 3) || !memcmp(b, "APE", 3)))
            break;
        ++pos;
        while (pos + 4 <= size && !(chainedFrameAt(src, pos, &f) && sameMp3Stream(f, layout->first)))
            ++pos;
        if (src.failed())
            return YQ_E_READ;
    }
    if (src.failed())
        return YQ_E_READ;
    if (layout->offsets.empty())
        return YQ_E_UNSUPPORTED;
    // Delay and padding that the frames cannot hold are not used.
    const LONGLONG total = (LONGLONG)layout->offsets.size() * layout->first.samplesPerFrame;
    if (layout->gapless && (LONGLONG)layout->encoderDelay + layout->encoderPadding + kDecoderDelay >= total)
        layout->gapless = false;
    return S_OK;
}

}  // namespace

bool parseMp3Header(const BYTE* p, Mp3Header* h)
{
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0)
        return false;
    const int versionBits = (p[1] >> 3) & 3;
    const int layerBits = (p[1] >> 1) & 3;
    const int bitrateIndex = p[2] >> 4;
    const int rateIndex = (p[2] >> 2) & 3;
    if (versionBits == 1 || layerBits != 1 || rateIndex == 3)
        return false;
    const int version = versionBits == 3 ? 1 : versionBits == 2 ? 2 : 25;
    const int kbps = (version == 1 ? kBitrates1 : kBitrates2)[bitrateIndex];
    if (kbps <= 0)
        return false;  // free format or invalid
    h->version = version;
    h->bitrate = kbps * 1000;
    h->rate = kRates1[rateIndex] >> (version == 1 ? 0 : version == 2 ? 1 : 2);
    h->channels = (p[3] >> 6) == 3 ? 1 : 2;
    h->padding = (p[2] >> 1) & 1;
    h->samplesPerFrame = version == 1 ? 1152 : 576;
    h->frameBytes = (version == 1 ? 144 : 72) * h->bitrate / (int)h->rate + h->padding;
    h->crc = !(p[1] & 1);
    return true;
}

LONGLONG Mp3Layout::leadingSamples() const
{
    return gapless ? (LONGLONG)encoderDelay + kDecoderDelay : 0;
}

LONGLONG Mp3Layout::length() const
{
    const LONGLONG total = (LONGLONG)offsets.size() * first.samplesPerFrame;
    return gapless ? total - encoderDelay - encoderPadding : total;
}

HRESULT scanMp3File(HANDLE file, Mp3Layout* layout, size_t frameLimit)
{
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size))
        return YQ_E_READ;
    ByteSource src(file, (uint64_t)size.QuadPart);
    return scan(src, layout, frameLimit);
}

HRESULT scanMp3Bytes(const BYTE* data, size_t size, Mp3Layout* layout)
{
    ByteSource src(data, size);
    return scan(src, layout, (size_t)-1);
}

}  // namespace yqfileio
