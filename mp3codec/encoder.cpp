// encoder.cpp - the writer's encoding: PCM pulled from the caller's source
// through libmp3lame into an MP3 file of constant bit rate, whose first
// frame is the "Info" frame with the encoder's delay and padding, so that
// readers give back exactly the samples that went in.
#include "codec.h"

#include <vector>

#include <lame/lame.h>
#include <yqfileio.h>

namespace mp3codec {

namespace {

const DWORD kBlockFrames = 4608;

// The bit rates of each MPEG version's sample rates.
bool rateTakesBitrate(DWORD rate, DWORD bitrate)
{
    const DWORD kbps = bitrate / 1000;
    if (rate == 32000 || rate == 44100 || rate == 48000)
        return kbps >= 32 && kbps <= 320;
    if (rate == 16000 || rate == 22050 || rate == 24000)
        return kbps >= 8 && kbps <= 160;
    if (rate == 8000 || rate == 11025 || rate == 12000)
        return kbps >= 8 && kbps <= 64;
    return false;
}

struct Lame {
    lame_global_flags* flags = lame_init();
    ~Lame()
    {
        if (flags)
            lame_close(flags);
    }
};

// Sets the encoder up for the source and the choice: constant bit rate;
// or, where a frame of that bit rate is too small to hold the "Info" frame
// (the lowest bit rates), an average bit rate held between the same bounds,
// whose tag frame the encoder writes at a larger size.
bool configure(lame_global_flags* g, const WAVEFORMATEX& f, const EncoderChoice& choice, bool average)
{
    const int kbps = (int)(choice.bitrate / 1000);
    lame_set_in_samplerate(g, (int)f.nSamplesPerSec);
    lame_set_num_channels(g, f.nChannels);
    // The file keeps the source's rate where the bit rate allows it; else
    // the encoder takes the nearest rate that carries that bit rate.
    lame_set_out_samplerate(g, rateTakesBitrate(f.nSamplesPerSec, choice.bitrate) ? (int)f.nSamplesPerSec : 0);
    if (average) {
        lame_set_VBR(g, vbr_abr);
        lame_set_VBR_mean_bitrate_kbps(g, kbps);
        lame_set_VBR_min_bitrate_kbps(g, kbps);
        lame_set_VBR_max_bitrate_kbps(g, kbps);
        lame_set_VBR_hard_min(g, 1);
    } else {
        lame_set_brate(g, kbps);
        lame_set_VBR(g, vbr_off);
    }
    lame_set_mode(g, choice.mono || f.nChannels == 1 ? MONO : JOINT_STEREO);
    lame_set_quality(g, choice.quality);
    lame_set_bWriteVbrTag(g, 1);
    lame_set_write_id3tag_automatic(g, 0);
    return lame_init_params(g) >= 0;
}

// Whether a frame of the configured bit rate holds the encoder's tag.
bool tagFits(lame_global_flags* g, const EncoderChoice& choice)
{
    const int version = lame_get_version(g);  // 1 MPEG-1, else MPEG-2 or 2.5
    const int rate = lame_get_out_samplerate(g);
    if (rate <= 0)
        return false;
    const bool mono = lame_get_mode(g) == MONO;
    const int frame = (version == 1 ? 144 : 72) * (int)choice.bitrate / rate;
    const int side = 4 + (version == 1 ? (mono ? 17 : 32) : (mono ? 9 : 17));
    const int kTagBytes = 156;
    return frame >= side + kTagBytes;
}

struct OutFile {
    HANDLE handle = INVALID_HANDLE_VALUE;
    LPCWSTR path = nullptr;
    bool keep = false;
    ~OutFile()
    {
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
        // What failed or was cancelled leaves no file that looks whole.
        if (!keep && path)
            DeleteFileW(path);
    }
    HRESULT write(const void* data, DWORD bytes)
    {
        DWORD done = 0;
        if (!bytes)
            return S_OK;
        if (!WriteFile(handle, data, bytes, &done, nullptr) || done != bytes)
            return GetLastError() == ERROR_DISK_FULL ? YQ_E_DISKFULL : YQ_E_WRITE;
        return S_OK;
    }
};

}  // namespace

HRESULT encodeFile(LPCWSTR path, const YQMP3ENCODEPARAMS& params)
{
    IYqMp3PcmSource* source = params.source;
    IYqMp3Progress* progress = params.progress;
    WAVEFORMATEX f = {};
    HRESULT hr = source->GetFormat(&f);
    if (FAILED(hr))
        return hr;
    const bool pcm16 = f.wFormatTag == WAVE_FORMAT_PCM && f.wBitsPerSample == 16;
    const bool float32 = f.wFormatTag == WAVE_FORMAT_IEEE_FLOAT && f.wBitsPerSample == 32;
    if ((!pcm16 && !float32) || f.nChannels < 1 || f.nChannels > 2 || f.nSamplesPerSec < 8000 ||
        f.nSamplesPerSec > 48000 || f.nBlockAlign != f.nChannels * f.wBitsPerSample / 8)
        return YQ_E_UNSUPPORTED;
    const EncoderChoice choice = choiceFromParams(params);

    Lame constant;
    if (!constant.flags)
        return E_OUTOFMEMORY;
    if (!configure(constant.flags, f, choice, false))
        return YQ_E_UNSUPPORTED;
    Lame average;
    lame_global_flags* g = constant.flags;
    if (!tagFits(g, choice)) {
        if (!average.flags)
            return E_OUTOFMEMORY;
        if (!configure(average.flags, f, choice, true))
            return YQ_E_UNSUPPORTED;
        g = average.flags;
    }

    LONGLONG total = 0;
    if (FAILED(source->GetLength(&total)) || total < 0)
        total = 0;
    if (progress && !progress->SetRange(total))
        return YQ_E_CANCELLED;

    OutFile out;
    out.handle = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out.handle == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_ACCESS_DENIED ? YQ_E_ACCESSDENIED : YQ_E_CANTCREATE;
    out.path = path;

    std::vector<BYTE> in((size_t)kBlockFrames * f.nBlockAlign);
    std::vector<unsigned char> mp3(kBlockFrames * 5 / 4 + 7200);
    DWORD carry = 0;  // bytes of a partial frame kept for the next block
    LONGLONG done = 0;
    for (;;) {
        DWORD got = 0;
        hr = source->Read(in.data() + carry, (DWORD)in.size() - carry, &got);
        if (FAILED(hr))
            return hr;
        const DWORD have = carry + got;
        const int frames = (int)(have / f.nBlockAlign);
        if (frames > 0) {
            int made;
            if (pcm16) {
                short* s = (short*)in.data();
                made = f.nChannels == 2
                           ? lame_encode_buffer_interleaved(g, s, frames, mp3.data(), (int)mp3.size())
                           : lame_encode_buffer(g, s, s, frames, mp3.data(), (int)mp3.size());
            } else {
                float* s = (float*)in.data();
                made = f.nChannels == 2
                           ? lame_encode_buffer_interleaved_ieee_float(g, s, frames, mp3.data(), (int)mp3.size())
                           : lame_encode_buffer_ieee_float(g, s, s, frames, mp3.data(), (int)mp3.size());
            }
            if (made < 0)
                return YQ_E_CODEC;
            if (FAILED(hr = out.write(mp3.data(), (DWORD)made)))
                return hr;
            done += frames;
            carry = have - (DWORD)frames * f.nBlockAlign;
            if (carry)
                memmove(in.data(), in.data() + (size_t)frames * f.nBlockAlign, carry);
            if (progress && !progress->SetPosition(done))
                return YQ_E_CANCELLED;
        }
        if (got == 0)
            break;
    }
    const int tail = lame_encode_flush(g, mp3.data(), (int)mp3.size());
    if (tail < 0)
        return YQ_E_CODEC;
    if (FAILED(hr = out.write(mp3.data(), (DWORD)tail)))
        return hr;
    // The first frame becomes the "Info" frame of the finished stream.
    unsigned char tag[2880];
    const size_t tagBytes = lame_get_lametag_frame(g, tag, sizeof tag);
    if (tagBytes > 0 && tagBytes <= sizeof tag) {
        if (SetFilePointer(out.handle, 0, nullptr, FILE_BEGIN) != 0)
            return YQ_E_WRITE;
        if (FAILED(hr = out.write(tag, (DWORD)tagBytes)))
            return hr;
    }
    if (!CloseHandle(out.handle)) {
        out.handle = INVALID_HANDLE_VALUE;
        return YQ_E_WRITE;
    }
    out.handle = INVALID_HANDLE_VALUE;
    out.keep = true;
    return S_OK;
}

}  // namespace mp3codec
