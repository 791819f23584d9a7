// createdwav.h - a WAV file created through the file library, open until
// its save, so that a test can hand it summary lists first.
#pragma once
#include "wavfixture.h"

// A created WAV file whose summary lists are handed in before the save.
struct CreatedWav {
    HYQFILE file = nullptr;
    IStream* source = nullptr;
    WAVEFORMATEX format;
    std::vector<unsigned char> samples;

    CreatedWav(const char* path, const WAVEFORMATEX& f, size_t frames) : format(f)
    {
        samples = rampBytes(frames * f.nBlockAlign, 3);
        source = memorySource(samples);
        YQCREATEINFO ci = {};
        YQSTREAMINFO si = {};
        si.kind = YQSTREAM_AUDIO;
        YQSTREAMINFO* streams[1] = {&si};
        void* formats[1] = {&format};
        IStream* sources[1] = {source};
        ci.streamCount = 1;
        ci.sources = sources;
        ci.sourceFormats = formats;
        ci.streams = streams;
        ci.templateData = &format;
        EXPECT_EQ(YqCreateFile(&file, path, &ci), S_OK);
    }
    HRESULT save()
    {
        HRESULT saved = YqSaveData(file, nullptr, nullptr);
        HRESULT closed = YqCloseFile(file);
        file = nullptr;
        return FAILED(saved) ? saved : closed;
    }
    ~CreatedWav()
    {
        if (file)
            YqCloseFile(file);
        source->Release();
    }
};

// Writes a file of a codec's format (a block of 18 + extra bytes) from a
// PCM source through YqCreateFile and YqSaveData.
inline HRESULT writeCodecWav(const std::string& path, const WAVEFORMATEX* codec, IStream* source, WAVEFORMATEX pcm)
{
    YQCREATEINFO ci = {};
    YQSTREAMINFO si = {};
    si.kind = YQSTREAM_AUDIO;
    YQSTREAMINFO* streams[1] = {&si};
    void* formats[1] = {&pcm};
    IStream* sources[1] = {source};
    ci.streamCount = 1;
    ci.sources = sources;
    ci.sourceFormats = formats;
    ci.streams = streams;
    ci.templateData = (void*)codec;
    ci.templateSize = 18u + codec->cbSize;
    HYQFILE file = nullptr;
    HRESULT hr = YqCreateFile(&file, path.c_str(), &ci);
    if (FAILED(hr))
        return hr;
    HRESULT saved = YqSaveData(file, nullptr, nullptr);
    HRESULT closed = YqCloseFile(file);
    return FAILED(saved) ? saved : closed;
}
