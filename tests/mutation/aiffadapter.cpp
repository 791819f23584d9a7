// aiffadapter.cpp - the file library's AIFF reading in the campaign: file
// information, open, the stream record, seeks and reads into buffers sized
// by the format handed out.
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

void readInto(Mutant& m, IYqAudioDataStream* a, LONGLONG at, LONG frames, DWORD align, LONGLONG length)
{
    uint8_t* buffer = m.buffer((size_t)frames * align);
    if (!buffer)
        return;
    LONG got = -1;
    HRESULT hr = a->ReadAt(at, buffer, frames, &got);
    if (SUCCEEDED(hr) && (got < 0 || got > frames))
        m.fail("a read of %ld frames at %lld answers %ld frames", (long)frames, (long long)at, (long)got);
    if (m.pristine() && at >= 0 && at < length) {
        const LONGLONG want = length - at < frames ? length - at : frames;
        if (hr != S_OK || got != want)
            m.fail("the undamaged sample reads %ld of %lld frames at %lld (0x%08lX)", (long)got, (long long)want,
                   (long long)at, (unsigned long)hr);
    }
}

void read(Mutant& m)
{
    YQFILEINFO info;
    if (SUCCEEDED(YqGetFileInfo(m.path().c_str(), &info, 0)))
        YqFreeFileInfo(&info);
    HYQFILE file = nullptr;
    HRESULT hr = YqOpenFile(&file, m.path().c_str(), 0);
    m.require(SUCCEEDED(hr), "the file does not open");
    if (FAILED(hr) || !file)
        return;
    IYqDataStream* s = nullptr;
    hr = YqGetStream(&s, file, 0, 0, nullptr);
    m.require(SUCCEEDED(hr), "the stream does not open");
    if (SUCCEEDED(hr) && s) {
        IYqAudioDataStream* a = nullptr;
        s->QueryInterface(IID_IYqAudioDataStream, (void**)&a);
        s->Release();
        WAVEFORMATEX* f = nullptr;
        LONGLONG length = -1;
        if (a && SUCCEEDED(a->GetFormat(&f, nullptr)) && f && SUCCEEDED(a->GetLength(&length))) {
            const DWORD align = f->nBlockAlign;
            if (align == 0 || length < 0)
                m.fail("block align %lu, length %lld", (unsigned long)align, (long long)length);
            else if ((ULONGLONG)length * align > m.bytes().size())
                m.fail("%lld frames of %lu bytes in a file of %zu bytes", (long long)length, (unsigned long)align,
                       m.bytes().size());
            else {
                const LONG most = (LONG)(0x100000 / align) > 0 ? (LONG)(0x100000 / align) : 1;
                auto frames = [&] { LONG n = 1 + (LONG)m.random().below(200); return n < most ? n : most; };
                readInto(m, a, 0, frames(), align, length);
                readInto(m, a, length > 3 ? length - 3 : 0, frames(), align, length);
                readInto(m, a, (LONGLONG)m.random().below((uint64_t)length + 8), frames(), align, length);
            }
        } else if (a) {
            m.require(false, "no format or length");
        }
        if (a) {
            YQSTREAMINFO si = {};
            if (SUCCEEDED(a->GetStreamInfo(&si, 0)))
                a->FreeStreamInfo(&si);
            a->Release();
        }
    }
    YqCloseFile(file);
}

void setUp() { YqFindFileTypes(0x101); }
void tearDown() { YqReleaseFileTypes(); }

}  // namespace

extern const Adapter aiffAdapter = {".aif", samples, read, setUp, tearDown};

}  // namespace mutation
