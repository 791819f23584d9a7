// mp3writer.cpp - the PCM source and progress sink that the MP3 codec's
// writer pulls from and reports to, and the codec's settings over a
// template.
#include "fileiostate.h"
#include "common/comobject.h"
#include <initguid.h>
#include <yqmp3codec.h>
#include "mp3writer.h"

namespace yqfileio {

namespace {

// Feeds the MP3 codec's writer from an IStream, turns its positions into callback calls, and
// carries a template's settings to and from the codec. In a settings call the template's block is
// copied out, unpacked into a parameter record that the codec edits, then packed and written back
// if the user accepts. The PCM source and the progress sink each keep their own position, and the
// factories return them with one reference that the caller releases.
const DWORD kBlockBytes = 76;

// Both objects answer only the writer's id, with themselves.
template <class Iface>
class WriterPart : public talun::ComObject<Iface> {
protected:
    REFIID interfaceId() const override { return IID_IYqMp3Writer; }
    bool answersUnknown() const override { return false; }
};

class PcmSource final : public WriterPart<IYqMp3PcmSource> {
public:
    PcmSource(IStream* data, const WAVEFORMATEX& format, LONGLONG length)
        : data_(data), format_(format), length_(length)
    {
        // The copied structure has no bytes behind it, so a cbSize above zero would announce data
        // that is not there.
        format_.cbSize = 0;
        // A null stream is allowed: showMp3Settings passes one because the dialog needs a format
        // but no audio, and Read then reports the end at once.
        if (data_)
            data_->AddRef();
    }
    ~PcmSource() override
    {
        if (data_)
            data_->Release();
    }
    HRESULT STDMETHODCALLTYPE GetFormat(WAVEFORMATEX* format) override
    {
        if (!format)
            return E_POINTER;
        *format = format_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetFormat(const WAVEFORMATEX* format) override
    {
        if (!format)
            return E_POINTER;
        // 16 bytes of PCM and float formats; a codec format's extra bytes
        // are not kept (the source delivers PCM).
        format_ = WAVEFORMATEX{};
        // These 16 bytes end with wBitsPerSample, so cbSize keeps the zero set above.
        memcpy(&format_, format, 16);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetLength(LONGLONG* frames) override
    {
        // A negative length means "until the data ends" and is reported as 0, so 0 here does not
        // mean that Read has nothing to deliver.
        if (!frames)
            return E_POINTER;
        *frames = length_ < 0 ? 0 : length_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetLength(LONGLONG frames) override
    {
        length_ = frames;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Advance(LONGLONG frames) override
    {
        // Moves the frame count that Read compares with the length; the stream's own position
        // stays where it is.
        position_ += frames;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Reserved() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Read(void* buffer, DWORD bytes, DWORD* read) override
    {
        if (read)
            *read = 0;
        if (!buffer || !read)
            return E_POINTER;
        // The end of the audio is S_OK with a count of 0, not an error. The nBlockAlign test also
        // guards the division below.
        if (!data_ || (length_ >= 0 && position_ >= length_) || !format_.nBlockAlign)
            return S_OK;
        ULONG got = 0;
        const HRESULT hr = data_->Read(buffer, bytes, &got);
        if (FAILED(hr))
            return hr;
        // Counts whole frames: 4608 bytes at 4 bytes a frame add 1152.
        position_ += got / format_.nBlockAlign;
        *read = got;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Reserved2() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Reserved3(WORD* out) override
    {
        if (out)
            *out = 0;
        return S_OK;
    }

private:
    IStream* data_;
    WAVEFORMATEX format_;
    LONGLONG length_;
    LONGLONG position_ = 0;
};

class ProgressSink final : public WriterPart<IYqMp3Progress> {
public:
    // Neither pointer is owned, so the status must outlive the sink. Both may be null.
    ProgressSink(WRITE_STATUS* status, YQWRITEPROGRESS callback) : status_(status), callback_(callback) {}
    LONG STDMETHODCALLTYPE SetRange(LONGLONG frames) override
    {
        range_ = frames;
        position_ = 0;
        return report();
    }
    LONG STDMETHODCALLTYPE SetPosition(LONGLONG frames) override
    {
        position_ = frames;
        return report();
    }
    HRESULT STDMETHODCALLTYPE Reserved1() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Reserved2() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Reserved3() override { return S_OK; }

private:
    // The callback's answer, or 1 without one; 0 asks the codec to stop.
    LONG report()
    {
        if (!callback_)
            return 1;
        LONGLONG at = position_;
        if (status_ && status_->total > 0 && range_ > 0) {
            // With a range of 2000 and a total of 500, position 1000 reports 250, and position
            // 3000 is first held to 2000 and reports 500. The product is formed in double because
            // two large 64-bit counts could overflow.
            const LONGLONG p = position_ < range_ ? position_ : range_;
            at = (LONGLONG)((double)p / (double)range_ * (double)status_->total);
        }
        return callback_(status_, at);
    }
    WRITE_STATUS* status_;
    YQWRITEPROGRESS callback_;
    LONGLONG range_ = 0;
    LONGLONG position_ = 0;
};

DWORD word(const BYTE* block, int i)
{
    DWORD w;
    // Copied bytewise because a BYTE pointer promises no alignment; word 16 is bytes 64 to 67 of
    // the block.
    memcpy(&w, block + 4 * i, 4);
    return w;
}
void setWord(BYTE* block, int i, DWORD w) { memcpy(block + 4 * i, &w, 4); }

}  // namespace

HRESULT createMp3Writer(IYqMp3Writer** out)
{
    *out = nullptr;
    return CoCreateInstance(CLSID_YqMp3Codec, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                            IID_IYqMp3Writer, (void**)out);
}

IYqMp3PcmSource* newMp3PcmSource(IStream* data, const WAVEFORMATEX& format, LONGLONG length)
{
    PcmSource* s = new (std::nothrow) PcmSource(data, format, length);
    if (s)
        s->AddRef();
    return s;
}

IYqMp3Progress* newMp3ProgressSink(WRITE_STATUS* status, YQWRITEPROGRESS callback)
{
    ProgressSink* s = new (std::nothrow) ProgressSink(status, callback);
    if (s)
        s->AddRef();
    return s;
}

// Takes words 0-2, 4-12 and 16 of the block's 19. The record points into the extra vector instead
// of copying it, so the vector must stay alive and unchanged in size while the record is in use.
void mp3ParamsFromBlock(const BYTE* block, std::vector<BYTE>* extra, YQMP3ENCODEPARAMS* p)
{
    *p = YQMP3ENCODEPARAMS{};
    p->one = 1;
    for (int i = 0; i < 3; ++i)
        p->block0[i] = word(block, i);
    for (int i = 0; i < 8; ++i)
        p->block4[i] = word(block, 4 + i);
    p->block12 = word(block, 12);
    p->block16 = word(block, 16);
    if (extra && !extra->empty()) {
        p->extra = extra->data();
        p->extraSize = (DWORD)extra->size();
    }
}

// Words 3, 13-15, 17 and 18 are not in the record and stay as they are, so the block must already
// hold its earlier contents.
void mp3BlockFromParams(const YQMP3ENCODEPARAMS& p, BYTE* block)
{
    for (int i = 0; i < 3; ++i)
        setWord(block, i, p.block0[i]);
    for (int i = 0; i < 8; ++i)
        setWord(block, 4 + i, p.block4[i]);
    setWord(block, 12, p.block12);
    setWord(block, 16, p.block16);
}

HRESULT showMp3Settings(HWND parent, YQTEMPLATEAUDIO* audio)
{
    if (!audio || !audio->extra || audio->extraSize < kBlockBytes)
        return E_UNEXPECTED;
    IYqMp3Writer* writer = nullptr;
    HRESULT hr = createMp3Writer(&writer);
    if (FAILED(hr))
        return hr;
    WAVEFORMATEX format = {};
    if (audio->format)
        memcpy(&format, audio->format, 16);
    else
        memcpy(&format, audio->formatHeader, 16);
    IYqMp3PcmSource* source = newMp3PcmSource(nullptr, format, 0);
    if (!source) {
        writer->Release();
        return E_OUTOFMEMORY;
    }
    BYTE block[kBlockBytes];
    std::vector<BYTE> extra;
    {
        // Copied and unlocked before the dialog opens, so the template's memory is not held locked
        // while the user works.
        const BYTE* b = (const BYTE*)GlobalLock(audio->extra);
        if (!b) {
            source->Release();
            writer->Release();
            return E_UNEXPECTED;
        }
        memcpy(block, b, kBlockBytes);
        extra.assign(b + kBlockBytes, b + audio->extraSize);
        GlobalUnlock(audio->extra);
    }
    YQMP3ENCODEPARAMS params;
    mp3ParamsFromBlock(block, &extra, &params);
    params.source = source;
    hr = writer->ShowSettings(parent, &params);
    // S_FALSE and errors skip the write, which leaves the template unchanged.
    if (hr == S_OK) {
        mp3BlockFromParams(params, block);
        // Codec data behind the block, when the codec named some.
        const DWORD size = kBlockBytes + (params.extra ? params.extraSize : 0);
        // The memory grows but does not shrink: with 100 bytes present, 40 bytes of codec data
        // need 116 and reallocate, while 12 need 88 and keep the size at 100.
        if (size > audio->extraSize) {
            HGLOBAL grown = GlobalReAlloc(audio->extra, size, GMEM_MOVEABLE | GMEM_ZEROINIT);
            if (!grown)
                hr = E_OUTOFMEMORY;
            else {
                // The handle may have changed, and the old one must not be used again. After a
                // failed GlobalReAlloc the old memory is still valid, so the template keeps it.
                audio->extra = grown;
                audio->extraSize = size;
            }
        }
        if (hr == S_OK) {
            BYTE* b = (BYTE*)GlobalLock(audio->extra);
            memcpy(b, block, kBlockBytes);
            if (params.extra && params.extraSize)
                memmove(b + kBlockBytes, params.extra, params.extraSize);
            GlobalUnlock(audio->extra);
        }
    }
    source->Release();
    writer->Release();
    return hr;
}

}  // namespace yqfileio
