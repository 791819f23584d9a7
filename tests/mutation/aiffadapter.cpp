// aiffadapter.cpp - the file library's AIFF reading in the campaign: file
// information, open, the stream record, seeks and reads into buffers sized
// by the format handed out.
#include "audiofileread.h"
#include "campaign.h"
#include "test_aiff.h"
#include "yqfileio.h"

namespace mutation {
namespace {

// Offsets of the big-endian fields of "COMM" and "SSND" and the chunk
// boundaries of a file aiffFile made.
void describeAiff(Sample& s)
{
    s.fields.push_back({4, 4, "FORM.size"});
    s.fields.push_back({8, 4, "FORM.type"});
    for (size_t at = 12; at + 8 <= s.bytes.size();) {
        const uint8_t* p = s.bytes.data() + at;
        const size_t size = (size_t)p[4] << 24 | (size_t)p[5] << 16 | (size_t)p[6] << 8 | p[7];
        std::string id((const char*)p, 4);
        s.fields.push_back({at, 4, id + ".id"});
        s.fields.push_back({at + 4, 4, id + ".size"});
        if (id == "COMM") {
            s.fields.push_back({at + 8, 2, "COMM.channels"});
            s.fields.push_back({at + 10, 4, "COMM.frames"});
            s.fields.push_back({at + 14, 2, "COMM.bits"});
            s.fields.push_back({at + 16, 2, "COMM.exponent"});
            s.fields.push_back({at + 18, 8, "COMM.mantissa"});
            if (size >= 22)
                s.fields.push_back({at + 26, 4, "COMM.compression"});
        } else if (id == "SSND") {
            s.fields.push_back({at + 8, 4, "SSND.offset"});
        }
        s.boundaries.push_back(at);
        at += 8 + size + (size & 1);
        s.boundaries.push_back(at < s.bytes.size() ? at : s.bytes.size());
    }
}

Sample aiffSample(const char* name, const AiffSpec& spec)
{
    Sample s{name, aiffFile(spec), {}, {}};
    describeAiff(s);
    return s;
}

std::vector<Sample> samples()
{
    std::vector<Sample> all;
    AiffSpec s;
    all.push_back(aiffSample("16-bit stereo", s));
    s = AiffSpec();
    s.channels = 1, s.bits = 8, s.frames = 301, s.extras = true;
    all.push_back(aiffSample("8-bit mono, odd data, extra chunks", s));
    s = AiffSpec();
    s.channels = 3, s.bits = 20, s.frames = 77, s.compression = "NONE", s.offset = 5;
    all.push_back(aiffSample("AIFC 20-bit, SSND offset", s));
    s = AiffSpec();
    s.channels = 6, s.bits = 24, s.frames = 40, s.compression = "sowt", s.rate = extendedRate(192000);
    all.push_back(aiffSample("AIFC sowt six channels", s));
    s = AiffSpec();
    s.channels = 2, s.bits = 32, s.frames = 50, s.extras = true, s.rate = extendedRate(8000);
    all.push_back(aiffSample("32-bit stereo", s));
    return all;
}

// Uncompressed: every frame takes its bytes in the file.
long long mostAiffFrames(size_t bytes, unsigned long align) { return (long long)(bytes / align); }

void read(Mutant& m) { readAudioFile(m, {mostAiffFrames, 200, 0xFFFF}); }

void setUp() { YqFindFileTypes(0x101); }
void tearDown() { YqReleaseFileTypes(); }

}  // namespace

extern const Adapter aiffAdapter = {".aif", samples, read, setUp, tearDown};

}  // namespace mutation
