// mp3adapter.cpp - the file library's MP3 reading in the campaign: the
// frame index (ID3v2 tag, frame headers, the "Xing"/"Info" frame), file
// information, open, and reads through the decoder at the start, near the
// end and after a seek.
#include "audiofileread.h"
#include "campaign.h"
#include "mp3samples.h"
#include "yqfileio.h"

namespace mutation {
namespace {

// Layer III frame size of a header, 0 for none (the walk of the sample's
// own frames; the reader has its own).
size_t frameSize(const uint8_t* p)
{
    static const int kbps1[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    static const int kbps2[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
    static const int rates[3] = {44100, 48000, 32000};
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0 || ((p[1] >> 1) & 3) != 1)
        return 0;
    const int v = (p[1] >> 3) & 3, r = (p[2] >> 2) & 3;
    if (v == 1 || r == 3)
        return 0;
    const int kbps = (v == 3 ? kbps1 : kbps2)[p[2] >> 4];
    const int rate = rates[r] >> (v == 3 ? 0 : v == 2 ? 1 : 2);
    return kbps ? (size_t)((v == 3 ? 144 : 72) * kbps * 1000 / rate + ((p[2] >> 1) & 1)) : 0;
}

Sample mp3Sample(const char* name, const uint8_t* data, size_t size)
{
    Sample s{name, std::vector<uint8_t>(data, data + size), {}, {}};
    size_t at = 0;
    if (size > 10 && !memcmp(data, "ID3", 3)) {
        s.fields.push_back({6, 4, "ID3.size"});
        at = 10 + ((size_t)data[6] << 21 | (size_t)data[7] << 14 | (size_t)data[8] << 7 | data[9]);
        s.boundaries.push_back(at);
    }
    for (int n = 0; at + 4 <= size; ++n) {
        const size_t f = frameSize(data + at);
        if (!f)
            break;
        s.fields.push_back({at, 2, "frame" + std::to_string(n) + ".sync"});
        s.fields.push_back({at + 2, 1, "frame" + std::to_string(n) + ".rates"});
        s.fields.push_back({at + 3, 1, "frame" + std::to_string(n) + ".mode"});
        // Main data begin (9 bits) and the first granule's lengths.
        s.fields.push_back({at + 4, 2, "frame" + std::to_string(n) + ".side"});
        for (const char* tag : {"Xing", "Info"})
            for (size_t side : {9u, 17u, 32u})
                if (at + 4 + side + 12 <= size && !memcmp(data + at + 4 + side, tag, 4)) {
                    const size_t x = at + 4 + side;
                    s.fields.push_back({x + 4, 4, "xing.flags"});
                    s.fields.push_back({x + 8, 4, "xing.frames"});
                    // The encoder extension after frames, bytes, table and quality.
                    if (x + 12 + 4 + 100 + 4 + 24 <= size)
                        s.fields.push_back({x + 12 + 4 + 100 + 4 + 21, 3, "xing.delay+padding"});
                }
        at += f;
        s.boundaries.push_back(at < size ? at : size);
    }
    return s;
}

std::vector<Sample> samples()
{
    return {mp3Sample("mono 22,050 Hz CBR, ID3v2, Info", kTinyMono, sizeof(kTinyMono)),
            mp3Sample("stereo 32,000 Hz VBR, Xing", kTinyStereo, sizeof(kTinyStereo))};
}

// The shortest Layer III frame (8 kbps at 24,000 Hz) is 24 bytes; each
// makes at most 1,152 samples.
long long mostMp3Frames(size_t bytes, unsigned long) { return ((long long)bytes / 24 + 1) * 1152; }

void read(Mutant& m) { readAudioFile(m, {mostMp3Frames, 3000, 4}); }

void setUp() { YqFindFileTypes(0x101); }
void tearDown() { YqReleaseFileTypes(); }

}  // namespace

extern const Adapter mp3Adapter = {".mp3", samples, read, setUp, tearDown};

// The same samples serve the codec component's reader (mp3codecadapter.cpp).
std::vector<Sample> mp3Samples() { return samples(); }

}  // namespace mutation
