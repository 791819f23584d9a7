// mp3codecadapter.cpp - the MP3 codec component's reader interface in the
// campaign: GetInfo, Open, reads to the end into guarded buffers, a seek
// to the middle and one past the end, over the MP3 reader's samples.  The
// component is loaded from its file and its class taken from its factory,
// as COM would after registration.
#include "campaign.h"
#include <yqmp3codec.h>

namespace mutation {

std::vector<Sample> mp3Samples();

namespace {

const CLSID kCodec = {0x376E8B24, 0x8543, 0x4232, {0x8C, 0x00, 0xB1, 0x8E, 0xA8, 0x81, 0xE7, 0x6C}};
const IID kReader = {0xAE31B1FE, 0x28BD, 0x11D3, {0x8A, 0x32, 0x00, 0xC0, 0x4F, 0x8E, 0xF3, 0x56}};
const IID kClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
// Both stay null if the library or its entry point is not found; createReader then returns null
// and read fails the sample.
HMODULE g_library = nullptr;
GetClassObject g_get = nullptr;

// The caller owns the reader and releases it. CreateInstance's result is not looked at: r starts
// null and COM leaves it null on failure, so a null return covers both steps.
IYqMp3Reader* createReader()
{
    IClassFactory* factory = nullptr;
    if (!g_get || FAILED(g_get(kCodec, kClassFactory, reinterpret_cast<void**>(&factory))))
        return nullptr;
    IYqMp3Reader* r = nullptr;
    factory->CreateInstance(nullptr, kReader, reinterpret_cast<void**>(&r));
    factory->Release();
    return r;
}

// The shortest Layer III frame (8 kbps at 24,000 Hz) is 24 bytes; each
// makes at most 1,152 samples.
long long mostFrames(size_t bytes) { return ((long long)bytes / 24 + 1) * 1152; }

void read(Mutant& m)
{
    IYqMp3Reader* r = createReader();
    if (!r) {
        m.fail("the codec's reader cannot be created");
        return;
    }
    WCHAR path[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, m.path().c_str(), -1, path, MAX_PATH);
    YQMP3INFO* info = reinterpret_cast<YQMP3INFO*>(m.buffer(sizeof(YQMP3INFO)));
    HRESULT hr = r->GetInfo(path, info);
    m.require(SUCCEEDED(hr), "GetInfo of a pristine sample");
    if (FAILED(hr)) {
        r->Release();
        return;
    }
    // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
    // High 1 and low 0 give 4,294,967,296.
    const long long length = ((long long)info->lengthHigh << 32) | info->lengthLow;
    if (info->channels < 1 || info->channels > 2 || info->bits != 16 || info->rate < 8000 || info->rate > 48000)
        m.fail("GetInfo: %lu channels, %lu bits, %lu Hz", (unsigned long)info->channels,
               (unsigned long)info->bits, (unsigned long)info->rate);
    // A 2,400-byte file may claim at most (100 + 1) * 1,152 = 116,352 frames; a larger claim fails
    // even for a mutant.
    if (length < 0 || length > mostFrames(m.bytes().size()))
        m.fail("GetInfo: length %lld for %zu bytes", length, m.bytes().size());
    hr = r->Open(path, 0);
    m.require(SUCCEEDED(hr), "Open of a pristine sample");
    if (FAILED(hr)) {
        r->Release();
        return;
    }
    const DWORD align = info->channels * 2;
    // A whole number of frames, 1 to 3,000: 4 to 12,000 bytes in stereo. Each read must therefore
    // return a multiple of align too.
    const DWORD chunk = (DWORD)(1 + m.random().below(3000)) * align;
    long long frames = 0;
    // The cap ends the loop for a reader that never reports its end.
    for (int reads = 0; reads < 100000; ++reads) {
        DWORD got = 0;
        BYTE* buffer = m.buffer(chunk);
        hr = r->Read(buffer, chunk, &got);
        // Tested before the result, so that a failing read with an impossible count is reported
        // too.
        if (got > chunk || got % align)
            m.fail("Read: %lu bytes for %lu asked", (unsigned long)got, (unsigned long)chunk);
        if (FAILED(hr) || got == 0)
            break;
        frames += got / align;
    }
    // Damage may cost frames but must not add any beyond the length GetInfo gave; an undamaged
    // sample must match it exactly.
    if (frames > length)
        m.fail("read %lld frames of a stream of %lld", frames, length);
    if (m.pristine() && frames != length)
        m.fail("a pristine sample reads %lld of its %lld frames", frames, length);
    // A refused seek is no failure. After an accepted one only the byte count matters, and got
    // starts at 0 so that a failing read passes.
    if (SUCCEEDED(r->Seek(length / 2))) {
        DWORD got = 0;
        BYTE* buffer = m.buffer(4 * align);
        r->Read(buffer, 4 * align, &got);
        if (got > 4 * align)
            m.fail("Read after a seek: %lu bytes", (unsigned long)got);
    }
    // Here got starts at 1, so a read that succeeds without setting its count is reported.
    if (SUCCEEDED(r->Seek(length + 1000))) {
        DWORD got = 1;
        BYTE* buffer = m.buffer(align);
        if (SUCCEEDED(r->Read(buffer, align, &got)) && got != 0)
            m.fail("Read past the end gave %lu bytes", (unsigned long)got);
    }
    r->Close();
    r->Release();
}

void setUp()
{
    g_library = LoadLibraryA("yqmp3codec.dll");
    if (g_library)
        g_get = reinterpret_cast<GetClassObject>(GetProcAddress(g_library, "DllGetClassObject"));
}

}  // namespace

extern const Adapter mp3CodecAdapter = {".mp3", mp3Samples, read, setUp, nullptr};

}  // namespace mutation
