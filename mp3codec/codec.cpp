// codec.cpp - the codec object: the reader interface over the file
// library's Layer III reader, and the writer interface's entry points.
#include "codec.h"

#include <new>

#include <mp3decoder.h>

namespace mp3codec {

// Serves one COM object with a reading and a writing side that share no state. Reading calls go to
// one decoder member: Open must succeed before Seek or Read, and GetInfo works with or without an
// open file. Writing calls turn the caller's parameter record into an EncoderChoice and back:
// Encode hands the record to encodeFile, while ShowSettings edits a choice made from it.
// createCodec is how the class factory gets an object.
const DWORD kBitrates[] = {8000,   16000,  24000,  32000,  40000,  48000,  56000,  64000,  80000,
                           96000,  112000, 128000, 160000, 192000, 224000, 256000, 320000};
// The count is taken here because codec.h declares the array without a size. That extern
// declaration also gives these constants external linkage, which the settings dialog needs.
const int kBitrateCount = sizeof kBitrates / sizeof kBitrates[0];

EncoderChoice choiceFromParams(const YQMP3ENCODEPARAMS& p)
{
    EncoderChoice c;
    // The nearest offered bit rate: a template's stored word may hold any value.
    const DWORD asked = p.block0[YQMP3_WORD_BITRATE];
    c.bitrate = kBitrates[0];
    for (int i = 0; i < kBitrateCount; ++i) {
        // The smaller value is subtracted from the larger because DWORD differences would wrap
        // below zero.
        const DWORD d = kBitrates[i] > asked ? kBitrates[i] - asked : asked - kBitrates[i];
        const DWORD best = c.bitrate > asked ? c.bitrate - asked : asked - c.bitrate;
        // Strictly less, so a tie keeps the lower rate: 36000 is 4000 from both 32000 and 40000
        // and gives 32000. Zero gives 8000, and anything above 320000 gives 320000.
        if (d < best)
            c.bitrate = kBitrates[i];
    }
    const DWORD q = p.block0[YQMP3_WORD_QUALITY];
    // The limit is applied while the word is still unsigned, so 0xFFFFFFFF becomes 9 and not -1.
    c.quality = q > 9 ? 9 : (int)q;
    c.mono = p.block16 != 0;
    return c;
}

// Writes only the words it names, so the record's source, progress sink and other words stay as
// the caller set them.
void choiceToParams(const EncoderChoice& c, YQMP3ENCODEPARAMS* p)
{
    p->block0[YQMP3_WORD_BITRATE] = c.bitrate;
    p->block0[YQMP3_WORD_QUALITY] = (DWORD)c.quality;
    p->block4[YQMP3_WORD_ONE - 4] = 1;
    p->block16 = c.mono ? 1 : 0;
}

namespace {

class Codec final : public dshow::Unknown, public IYqMp3Reader, public IYqMp3Writer {
public:
    explicit Codec(IUnknown* outer) : dshow::Unknown(outer) {}
    DSHOW_DELEGATING_UNKNOWN

    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** out) override
    {
        if (!out)
            return E_POINTER;
        // Each interface is a separate base with its own vtable, so the cast picks the pointer
        // that matches the requested id.
        if (IsEqualIID(riid, IID_IYqMp3Reader))
            return dshow::getInterface(static_cast<IYqMp3Reader*>(this), out);
        if (IsEqualIID(riid, IID_IYqMp3Writer))
            return dshow::getInterface(static_cast<IYqMp3Writer*>(this), out);
        return dshow::Unknown::NonDelegatingQueryInterface(riid, out);
    }

    // Reader.
    HRESULT STDMETHODCALLTYPE GetInfo(LPCWSTR path, YQMP3INFO* info) override
    {
        if (!path || !info)
            return E_POINTER;
        yqfileio::Mp3Decoder probe;
        const yqfileio::Mp3Decoder* d = &probe;
        // The open reader answers for its own file, without a second open. path_ can still hold an
        // earlier name after a failed Open, so isOpen() is asked first. The match is on text,
        // ignoring case; another spelling of the same file goes through the probe.
        if (reader_.isOpen() && !lstrcmpiW(path, path_)) {
            d = &reader_;
        } else {
            HRESULT hr = probe.open(path);
            if (FAILED(hr))
                return hr;
            probe.suspend();
        }
        const yqfileio::Mp3Info& i = d->info();
        ZeroMemory(info, sizeof *info);
        info->rate = i.rate;
        info->channels = i.channels;
        info->bits = i.bits;
        // The 64-bit length is split into two words: 0x100000002 gives low 2 and high 1.
        info->lengthLow = (DWORD)((ULONGLONG)i.length & 0xFFFFFFFFu);
        info->lengthHigh = (DWORD)((ULONGLONG)i.length >> 32);
        info->bitrate = (DWORD)i.bitrate;
        info->version = (DWORD)i.version;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Reserved() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Open(LPCWSTR path, DWORD) override
    {
        if (!path)
            return E_POINTER;
        // The previous file is closed before the new one is tried, so a failure from here on
        // leaves nothing open.
        reader_.close();
        // path_ has room for MAX_PATH - 1 characters and the terminator; a longer name would be
        // cut and never match in GetInfo.
        if (lstrlenW(path) >= MAX_PATH)
            return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
        HRESULT hr = reader_.open(path);
        if (SUCCEEDED(hr))
            lstrcpynW(path_, path, MAX_PATH);
        return hr;
    }
    HRESULT STDMETHODCALLTYPE Close() override
    {
        reader_.close();
        path_[0] = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Seek(LONGLONG frame) override
    {
        if (!reader_.isOpen())
            return E_UNEXPECTED;
        return frame < 0 ? E_INVALIDARG : reader_.seek(frame);
    }
    HRESULT STDMETHODCALLTYPE Read(void* buffer, DWORD bytes, DWORD* read) override
    {
        // Cleared before the other checks, so a failing call still reports zero bytes.
        if (read)
            *read = 0;
        if (!buffer || !read)
            return E_POINTER;
        if (!reader_.isOpen())
            return E_UNEXPECTED;
        return reader_.read(buffer, bytes, read);
    }

    // Writer.
    HRESULT STDMETHODCALLTYPE Encode(DWORD, LPCWSTR path, YQMP3ENCODEPARAMS* params) override
    {
        // encodeFile calls the source without testing it, so it is required here; the progress
        // sink may be null.
        if (!path || !params || !params->source)
            return E_POINTER;
        return encodeFile(path, *params);
    }
    HRESULT STDMETHODCALLTYPE ShowSettings(HWND parent, YQMP3ENCODEPARAMS* params) override
    {
        if (!params)
            return E_POINTER;
        WAVEFORMATEX format = {};
        const WAVEFORMATEX* shown = nullptr;
        // The source is optional here: without its format the dialog still runs, with no source
        // line.
        if (params->source && SUCCEEDED(params->source->GetFormat(&format)))
            shown = &format;
        EncoderChoice choice = choiceFromParams(*params);
        HRESULT hr = runSettingsDialog(parent, &choice, shown);
        // Tested against S_OK because a cancelled dialog returns S_FALSE, which SUCCEEDED would
        // accept.
        if (hr == S_OK)
            choiceToParams(choice, params);
        return hr;
    }

private:
    yqfileio::Mp3Decoder reader_;
    WCHAR path_[MAX_PATH] = {};
};

}  // namespace

dshow::INonDelegatingUnknown* createCodec(IUnknown* outer, HRESULT* hr)
{
    auto* codec = new (std::nothrow) Codec(outer);
    *hr = codec ? S_OK : E_OUTOFMEMORY;
    return codec;
}

}  // namespace mp3codec
