// audiofileread.cpp - one mutant of a one-audio-stream file read through
// the file library.
#include "audiofileread.h"
#include "yqfileio.h"

namespace mutation {
namespace {

void readInto(Mutant& m, IYqAudioDataStream* a, LONGLONG at, LONG frames, DWORD align, LONGLONG length)
{
    // The buffer holds exactly the frames asked for, so a reader that writes more than that runs
    // past its end.
    uint8_t* buffer = m.buffer((size_t)frames * align);
    if (!buffer)
        return;
    // Starting at -1 makes a success that leaves the count unset fail the range check below.
    LONG got = -1;
    HRESULT hr = a->ReadAt(at, buffer, frames, &got);
    if (SUCCEEDED(hr) && (got < 0 || got > frames))
        m.fail("a read of %ld frames at %lld answers %ld frames", (long)frames, (long long)at, (long)got);
    // Only the undamaged sample has a known answer: a read that starts inside the stream must
    // return S_OK and stop at its end. With length 100, 50 frames asked for at 97 must give 3.
    if (m.pristine() && at >= 0 && at < length) {
        const LONGLONG want = length - at < frames ? length - at : frames;
        if (hr != S_OK || got != want)
            m.fail("the undamaged sample reads %ld of %lld frames at %lld (0x%08lX)", (long)got, (long long)want,
                   (long long)at, (unsigned long)hr);
    }
}

}  // namespace

void readAudioFile(Mutant& m, const AudioFileLimits& limits)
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
        // QueryInterface adds a reference of its own, so this one can go whether or not the
        // interface was found.
        s->Release();
        WAVEFORMATEX* f = nullptr;
        LONGLONG length = -1;
        if (a && SUCCEEDED(a->GetFormat(&f, nullptr)) && f && SUCCEEDED(a->GetLength(&length))) {
            const DWORD align = f->nBlockAlign;
            if (align == 0 || align > limits.largestAlign || length < 0)
                m.fail("block align %lu, length %lld", (unsigned long)align, (long long)length);
            else if (length > limits.mostFrames(m.bytes().size(), align))
                m.fail("%lld frames of %lu bytes from a file of %zu bytes", (long long)length, (unsigned long)align,
                       m.bytes().size());
            else {
                // Caps one read at 1 MiB but never below one frame: align 4 allows 262144 frames,
                // align 0xFFFF allows 16.
                const LONG most = (LONG)(0x100000 / align) > 0 ? (LONG)(0x100000 / align) : 1;
                auto frames = [&] {
                    LONG n = 1 + (LONG)m.random().below((uint64_t)limits.readFrames);
                    return n < most ? n : most;
                };
                readInto(m, a, 0, frames(), align, length);
                readInto(m, a, length > 3 ? length - 3 : 0, frames(), align, length);
                // The extra 8 lets the position fall at or past the end, and keeps the bound above
                // zero for an empty stream.
                readInto(m, a, (LONGLONG)m.random().below((uint64_t)length + 8), frames(), align, length);
                readInto(m, a, 0, frames(), align, length);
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
    // The stream is released above, before the file it came from is closed.
    YqCloseFile(file);
}

}  // namespace mutation
