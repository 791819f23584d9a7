// audioformatadapter.cpp - the kernel's audio format reader in the
// campaign: format, data offset and length of WAVE and AIFF files, which
// must describe frames that lie inside the file.
#include "campaign.h"
#include "talunk.h"
#include "test_waveformat.h"
#include <stdlib.h>

namespace mutation {
namespace {

void read(Mutant& m)
{
    ULONGLONG frames = 0, offset = 0;
    WAVEFORMATEX* f = YqGetFileWfx(m.path().c_str(), &frames, &offset);
    m.require(f != nullptr, "no format");
    if (!f)
        return;
    const ULONGLONG size = m.bytes().size();
    // The order matters: the zero test guards the division in the last check, and offset > size is
    // ruled out before size - offset, which would wrap. Dividing the room left instead of
    // multiplying frames keeps a huge frame count from overflowing. The middle check rounds bits
    // up to whole bytes, so 12-bit mono needs 2-byte frames.
    if (f->nChannels == 0 || f->nBlockAlign == 0)
        m.fail("a format of %u channels in frames of %u bytes", f->nChannels, f->nBlockAlign);
    else if ((DWORD)f->nChannels * ((f->wBitsPerSample + 7) / 8) != f->nBlockAlign)
        m.fail("%u channels of %u bits in frames of %u bytes", f->nChannels, f->wBitsPerSample, f->nBlockAlign);
    else if (offset > size || frames > (size - offset) / f->nBlockAlign)
        m.fail("%llu frames of %u bytes at %llu in a file of %llu bytes", (unsigned long long)frames,
               f->nBlockAlign, (unsigned long long)offset, (unsigned long long)size);
    // The data as the reader describes it, into a buffer of exactly that size.
    if (f->nBlockAlign && frames && frames <= 4096) {
        // At most 4096 frames of 65535 bytes come to less than 256 MiB, so the cast to DWORD below
        // loses nothing.
        const size_t bytes = (size_t)frames * f->nBlockAlign;
        uint8_t* b = m.buffer(bytes);
        HANDLE h = m.open();
        if (b && h != INVALID_HANDLE_VALUE) {
            LARGE_INTEGER at;
            at.QuadPart = (LONGLONG)offset;
            DWORD got = 0;
            // ReadFile succeeds with a short count at the end of the file, so the count has to be
            // compared as well.
            if (SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && ReadFile(h, b, (DWORD)bytes, &got, nullptr) &&
                got != bytes)
                m.fail("%lu of the %zu data bytes described are in the file", (unsigned long)got, bytes);
        }
        // Closed here, outside the block above, so that the handle also goes when no buffer was
        // given.
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
    free(f);
}

// High byte first, as AIFF stores its numbers: 0x1234 becomes 12 34.
void be16(Bytes& b, uint16_t v) { b.u8((uint8_t)(v >> 8)).u8((uint8_t)v); }
void be32(Bytes& b, uint32_t v) { be16(b, (uint16_t)(v >> 16)); be16(b, (uint16_t)v); }

// An AIFF file: COMM (channels, frames, bits, 80-bit rate), SSND.
Sample aiff(const char* name, uint16_t channels, uint16_t bits, uint32_t frames, size_t junk)
{
    Bytes comm;
    be16(comm, channels);
    be32(comm, frames);
    be16(comm, bits);
    // 44100 as an 80-bit extended value.
    const uint8_t rate[10] = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
    // Exponent 0x400E less the bias 0x3FFF is 15, which makes the leading mantissa bits 0xAC44 the
    // whole number 44100.
    comm.raw(rate, 10);
    const size_t dataBytes = (size_t)frames * channels * ((bits + 7) / 8);
    Bytes body;
    body.fourcc("AIFF");
    if (junk) {
        body.fourcc("ANNO");
        be32(body, (uint32_t)junk);
        // The size field keeps the unpadded length while an odd chunk gets one zero byte after it:
        // 5 bytes of junk take up 6.
        body.raw(rampBytes(junk, 9).data(), junk).zeros(junk & 1);
    }
    body.fourcc("COMM");
    be32(body, (uint32_t)comm.size());
    body.raw(comm.v.data(), comm.size());
    // Position in body of the SSND data, past the id and size about to be written.
    const size_t ssndAt = body.size() + 8;
    body.fourcc("SSND");
    // The 8 counts the offset and block size words ahead of the sound data. No pad byte follows
    // the data, which suits the even sizes used here: 400, 102 and 360 bytes.
    be32(body, (uint32_t)(8 + dataBytes));
    be32(body, 0);
    be32(body, 0);
    body.raw(rampBytes(dataBytes, 3).data(), dataBytes);
    Bytes file;
    file.fourcc("FORM");
    be32(file, (uint32_t)body.size());
    file.raw(body.v.data(), body.size());
    Sample s{name, file.v, {}, {}};
    // Offsets in the file: the form header, then the body.
    const size_t commData = 8 + 4 + (junk ? 8 + junk + (junk & 1) : 0) + 8;
    // commData is 20 without junk and 34 with 5 bytes of it. It must follow the layout built
    // above, or the field names point at the wrong bytes.
    s.fields = {{4, 4, "FORM.size"},
                {commData - 4, 4, "COMM.size"},
                {commData, 2, "COMM.channels"},
                {commData + 2, 4, "COMM.frames"},
                {commData + 6, 2, "COMM.bits"},
                {commData + 8, 2, "COMM.rate.exponent"},
                {commData + 10, 4, "COMM.rate.mantissa"},
                {8 + ssndAt - 4, 4, "SSND.size"},
                {8 + ssndAt, 4, "SSND.offset"}};
    // For the first sample these are 8, 12, 12, 20, 38, 38, 46, 54 and 454; neighbouring chunks
    // share an edge, so values can repeat.
    s.boundaries = {8, 12, commData - 8, commData, commData + 18, 8 + ssndAt - 8, 8 + ssndAt, 8 + ssndAt + 8,
                    file.size()};
    return s;
}

Sample wave(const char* name, const std::vector<uint8_t>& fmt, size_t dataBytes)
{
    RiffBuilder b;
    b.chunk("fmt ", fmt).chunk("LIST", rampBytes(6, 2)).chunk("data", rampBytes(dataBytes, 5));
    Sample s{name, b.file("WAVE"), {}, {}};
    describeRiff(s);
    const size_t at = riffChunkData(s.bytes, "fmt ");
    // Indexed by 16-bit word of the format; the null entries are the halves of the two 32-bit
    // rates, of which the first is added separately below.
    const char* names[] = {"fmt.wFormatTag", "fmt.nChannels", nullptr, nullptr, nullptr, nullptr,
                           "fmt.nBlockAlign", "fmt.wBitsPerSample", "fmt.cbSize"};
    for (unsigned i = 0; i < 9; ++i)
        if (names[i])
            s.fields.push_back({at + 2 * i, 2, names[i]});
    s.fields.push_back({at + 4, 4, "fmt.nSamplesPerSec"});
    // Only the 40-byte extensible form has a SubFormat, at 18 + 2 + 4 = 24; its first two bytes
    // carry the format tag.
    if (fmt.size() >= 40)
        s.fields.push_back({at + 24, 2, "fmt.SubFormat.tag"});
    return s;
}

std::vector<Sample> samples()
{
    WAVEFORMATEX pcm = testWaveFormat(WAVE_FORMAT_PCM, 2, 16);
    WAVEFORMATEX flt = testWaveFormat(WAVE_FORMAT_IEEE_FLOAT, 1, 32);
    WAVEFORMATEXTENSIBLE x = {};
    x.Format = testWaveFormat(WAVE_FORMAT_EXTENSIBLE, 4, 24);
    x.Format.cbSize = 22;
    x.Samples.wValidBitsPerSample = 24;
    x.SubFormat = {0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
    // The PCM chunk stops before cbSize, the float one includes it, and the extensible one adds
    // the 22 bytes that cbSize announces.
    std::vector<uint8_t> pcmBytes((uint8_t*)&pcm, (uint8_t*)&pcm + 16);
    std::vector<uint8_t> fltBytes((uint8_t*)&flt, (uint8_t*)&flt + 18);
    std::vector<uint8_t> xBytes((uint8_t*)&x, (uint8_t*)&x + 40);
    // The data sizes are whole frames: 400 / 4 = 100, 244 / 4 = 61, and 30 frames of four 3-byte
    // samples.
    return {wave("wave pcm16 stereo", pcmBytes, 400), wave("wave float mono", fltBytes, 244),
            wave("wave extensible pcm24, four channels", xBytes, 12 * 30),
            aiff("aiff 16-bit stereo", 2, 16, 100, 0), aiff("aiff 12-bit mono after a note", 1, 12, 51, 5),
            aiff("aiff 24-bit three channels", 3, 24, 40, 0)};
}

}  // namespace

extern const Adapter audioFormatAdapter = {".aud", samples, read, nullptr, nullptr};

}  // namespace mutation
