// aviwriter.cpp - the writing side of the AVI filter: a created file
// collects one stream source per added stream, and the save is one
// AVISaveV call that pulls, compresses, interleaves and writes them.
#include "avifilter.h"
#include "acmconvert.h"
#include <new>

namespace yqfileio {
namespace {

// The caller's progress callback of the running save.
WRITE_STATUS* g_saveStatus = nullptr;
// Set together with g_saveStatus around the AVISaveVA call, because the system's callback receives
// nothing but a percentage. The pair serves one save at a time.
YQWRITEPROGRESS g_saveProgress = nullptr;

// Turns the percentage into a position: 25 of a total of 2,000 is 500. The multiplication comes
// first so that the integer division does not lose the fraction. The two results have opposite
// senses: the caller's callback returns nonzero to go on, whereas AVISaveVA stops on nonzero.
BOOL WINAPI saveProgress(int percent)
{
    if (!g_saveStatus || !g_saveProgress)
        return FALSE;  // go on
    const LONGLONG at = g_saveStatus->total * percent / 100;
    return g_saveProgress(g_saveStatus, at) ? FALSE : TRUE;
}

AVICOMPRESSOPTIONS* newOptions() { return (AVICOMPRESSOPTIONS*)allocBlock(sizeof(AVICOMPRESSOPTIONS)); }

bool samePcm(const WAVEFORMATEX* target, const WAVEFORMATEX* data);

// The options a stream is saved with; null for audio without a target.
AVICOMPRESSOPTIONS* saveOptionsFor(const AviStream* s)
{
    AVICOMPRESSOPTIONS* o = nullptr;
    // Options that came with the stream win over the defaults. They are copied, so that the caller
    // can free the result without touching the stream.
    if (s->options) {
        o = newOptions();
        if (o)
            copyCompressOptions(o, s->options);
        return o;
    }
    // Defaults for video that was added without options; quality -1 asks the compressor for its
    // own default.
    if (s->kind == YQSTREAM_VIDEO) {
        o = newOptions();
        if (o) {
            o->fccType = streamtypeVIDEO;
            o->dwKeyFrameEvery = 7;
            o->dwQuality = (DWORD)-1;
            o->dwBytesPerSecond = 60000;
            o->dwFlags = AVICOMPRESSF_VALID | AVICOMPRESSF_INTERLEAVE;
            o->dwInterleaveEvery = 1;
        }
        return o;
    }
    if (!s->target)
        return nullptr;
    o = newOptions();
    // A target that is the data's own PCM needs no conversion: the stream
    // is written as it comes.
    const WAVEFORMATEX* data = s->sourceFormat;
    // A target other than PCM also needs just the stream type, since aviSaveData has already run
    // the data through encodeAll and the source delivers finished blocks.
    if (o && data && (samePcm(s->target, data) || s->target->wFormatTag != WAVE_FORMAT_PCM)) {
        o->fccType = streamtypeAUDIO;
        return o;
    }
    if (o) {
        o->fccType = streamtypeAUDIO;
        o->dwFlags = AVICOMPRESSF_VALID;
        const DWORD size = waveFormatSize(s->target);
        // What remains is PCM to a different PCM, such as 44,100 Hz to 22,050 Hz. The target
        // format goes into the options and the system converts while saving. The block stays
        // locked because the options keep its address.
        HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, size);
        void* p = g ? GlobalLock(g) : nullptr;
        if (p) {
            memcpy(p, s->target, size);
            o->lpFormat = p;
            o->cbFormat = size;
        }
    }
    return o;
}

// Reads a 32-bit value at an offset of the file.
bool read32(HANDLE file, LONGLONG at, DWORD* value)
{
    DWORD got = 0;
    // A short read counts as a failure, so walking a truncated file ends instead of using a partly
    // filled value.
    return SUCCEEDED(readAt(file, at, value, 4, &got)) && got == 4;
}

// Adds the data bytes of the chunks of stream number `stream` in the list
// body [at, end) of the file (records of "rec " lists included).
void countStreamBytes(HANDLE file, LONGLONG at, LONGLONG end, DWORD stream, LONGLONG* bytes, int depth)
{
    // Data chunk ids begin with the stream number as two decimal digits: stream 3 is "03", stream
    // 12 is "12".
    const char digits[3] = {(char)('0' + stream / 10 % 10), (char)('0' + stream % 10), 0};
    while (at + 8 <= end) {
        DWORD id = 0, size = 0, type = 0;
        if (!read32(file, at, &id) || !read32(file, at + 4, &size))
            return;
        // A list's size includes its 4-byte type, so the children start 12 bytes after the list
        // and end at 8 plus the size. The depth limit bounds the recursion on a damaged file.
        if (id == FOURCC_LIST && depth < 2 && size >= 4 && read32(file, at + 8, &type))
            countStreamBytes(file, at + 12, at + 8 + size, stream, bytes, depth + 1);
        else if ((char)(id & 0xFF) == digits[0] && (char)((id >> 8) & 0xFF) == digits[1])
            *bytes += size;
        // Chunks are padded to an even length: one of 5 data bytes takes 8 + 5 + 1 = 14. The size
        // is widened first so that large chunks do not overflow 32 bits.
        at += 8 + (LONGLONG)size + (size & 1);
    }
}

// The writer of the system counts the chunks of an audio stream as its
// length: the header gets the length in samples (its data bytes divided
// by its sample size), which is what readers of the file go by.
void fixAudioLengths(LPCSTR path)
{
    // Opened without sharing. If that fails, the file simply keeps the lengths the system wrote.
    HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD riffSize = 0;
    LONGLONG moviAt = -1, moviEnd = -1;
    std::vector<LONGLONG> headers;  // the "strh" data of each stream
    if (read32(file, 4, &riffSize)) {
        // The RIFF size does not count the 8 bytes before it. The first list starts at 12, after
        // the RIFF id, the size and the form type.
        const LONGLONG end = 8 + (LONGLONG)riffSize;
        for (LONGLONG at = 12; at + 12 <= end;) {
            DWORD id = 0, size = 0, type = 0;
            if (!read32(file, at, &id) || !read32(file, at + 4, &size) || !read32(file, at + 8, &type))
                break;
            if (id == FOURCC_LIST && type == listtypeAVIMOVIE) {
                moviAt = at + 12;
                moviEnd = at + 8 + size;
            } else if (id == FOURCC_LIST && type == listtypeAVIHEADER) {
                for (LONGLONG in = at + 12; in + 12 <= at + 8 + size;) {
                    DWORD sid = 0, ssize = 0, stype = 0, hid = 0;
                    if (!read32(file, in, &sid) || !read32(file, in + 4, &ssize) || !read32(file, in + 8, &stype))
                        break;
                    // The stream header is looked for as the first chunk of its list. Its data lie
                    // 20 bytes on: 12 for the list's own header and 8 for the chunk's. Video
                    // headers are collected too, because the position in this vector serves as the
                    // stream number.
                    if (sid == FOURCC_LIST && stype == listtypeSTREAMHEADER && read32(file, in + 12, &hid) &&
                        hid == ckidSTREAMHEADER)
                        headers.push_back(in + 20);
                    in += 8 + (LONGLONG)ssize + (ssize & 1);
                }
            }
            at += 8 + (LONGLONG)size + (size & 1);
        }
    }
    // Two digits in the chunk ids allow stream numbers up to 99. Without a data list there is
    // nothing to count.
    for (size_t i = 0; moviAt >= 0 && i < headers.size() && i < 100; ++i) {
        DWORD type = 0, sampleSize = 0, length = 0;
        // Within the stream header, offset 44 is the sample size and offset 32 the length. A
        // sample size of 0 is skipped, as it could not be divided by.
        if (!read32(file, headers[i], &type) || type != streamtypeAUDIO || !read32(file, headers[i] + 44, &sampleSize) ||
            !sampleSize || !read32(file, headers[i] + 32, &length))
            continue;
        LONGLONG bytes = 0;
        countStreamBytes(file, moviAt, moviEnd, (DWORD)i, &bytes, 0);
        // For 16-bit stereo with 4 bytes a sample, 176,400 data bytes give 44,100 samples. The
        // header is written only when this differs from the stored length.
        DWORD samples = (DWORD)(bytes / sampleSize), put = 0;
        LARGE_INTEGER to;
        to.QuadPart = headers[i] + 32;
        if (samples != length && SetFilePointerEx(file, to, nullptr, FILE_BEGIN))
            WriteFile(file, &samples, 4, &put, nullptr);
    }
    CloseHandle(file);
}

// Encodes the whole PCM data source into the target codec's format: a
// memory stream of the encoded blocks.  The system's save converts block
// codecs wrongly (it hands the codec fewer samples than a block holds), so
// the data is encoded here and saved as it is.
HRESULT encodeAll(IStream* data, const WAVEFORMATEX* pcm, const WAVEFORMATEX* target, IStream** out)
{
    *out = nullptr;
    AcmConversion c;
    HRESULT hr = c.open(pcm, target);
    if (FAILED(hr))
        return hr;
    IStream* mem = nullptr;
    // The memory belongs to the stream and goes away with its last Release.
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &mem)) || !mem)
        return E_OUTOFMEMORY;
    LARGE_INTEGER zero{};
    // Starts from the beginning wherever the stream was left, so a repeated save encodes the same
    // data again.
    data->Seek(zero, STREAM_SEEK_SET, nullptr);
    const DWORD unit = c.sourceUnit() ? c.sourceUnit() : c.inAlign();
    DWORD held = 0;
    bool end = false;
    while (SUCCEEDED(hr)) {
        // A read may deliver less than was asked for, so the buffer is filled in several reads. A
        // failed read is treated like the end of the data.
        while (!end && held < c.sourceSize()) {
            ULONG got = 0;
            if (FAILED(data->Read(c.source() + held, c.sourceSize() - held, &got)) || got == 0)
                end = true;
            held += got;
        }
        if (held == 0)
            break;
        if (end && unit && held % unit) {
            // The last block is filled up with silence.
            const DWORD pad = unit - held % unit;
            if (held + pad <= c.sourceSize()) {
                memset(c.source() + held, pcm->wBitsPerSample == 8 ? 0x80 : 0, pad);
                held += pad;
            }
        }
        DWORD used = 0, made = 0;
        // The codec takes whole blocks only; used tells how much of the input that was.
        hr = c.convert(held, ACM_STREAMCONVERTF_BLOCKALIGN, &used, &made);
        if (SUCCEEDED(hr) && made) {
            ULONG put = 0;
            hr = mem->Write(c.destination(), made, &put);
            if (SUCCEEDED(hr) && put != made)
                hr = YQ_E_WRITE;
        }
        if (FAILED(hr))
            break;
        // Without this check a codec that consumes nothing would keep the loop running forever.
        if (used == 0 || used > held)
            break;  // nothing more the codec takes
        // The unconsumed rest moves to the front and the next read is appended behind it, so no
        // samples are lost between two conversions.
        memmove(c.source(), c.source() + used, held - used);
        held -= used;
        if (end && held < unit)
            break;
    }
    if (FAILED(hr)) {
        mem->Release();
        return hr;
    }
    // Rewound so that the new audio source reads the encoded blocks from the start.
    mem->Seek(zero, STREAM_SEEK_SET, nullptr);
    *out = mem;
    return S_OK;
}

// True when the target is the data's own PCM layout.
bool samePcm(const WAVEFORMATEX* target, const WAVEFORMATEX* data)
{
    return target->wFormatTag == WAVE_FORMAT_PCM && data->wFormatTag == WAVE_FORMAT_PCM &&
           target->nChannels == data->nChannels && target->nSamplesPerSec == data->nSamplesPerSec &&
           target->wBitsPerSample == data->wBitsPerSample;
}

}  // namespace

// Prepares the collecting object and touches no file; the path is kept for aviSaveData, which does
// the writing.
HRESULT aviCreate(LPCSTR path, YQFILTERFILE* out)
{
    if (!path || !out)
        return E_INVALIDARG;
    AviFile* f = new (std::nothrow) AviFile();
    if (!f)
        return E_OUTOFMEMORY;
    AVIFileInit();
    copyText(f->path, sizeof(f->path), path);
    f->created = true;
    *out = (YQFILTERFILE)f;
    return S_OK;
}

HRESULT aviAddStream(AviFile* f, IStream* source, const void* format, YQSTREAMINFO* info)
{
    if (!f || !f->created || !info || (info->kind != YQSTREAM_AUDIO && info->kind != YQSTREAM_VIDEO))
        return E_INVALIDARG;
    WORD language = 0, priority = 0;
    // Language, priority and options are optional; without the extra block the first two are 0 and
    // the options are chosen at save time.
    const AviStreamExtra* extra = (const AviStreamExtra*)info->filterExtra;
    if (extra) {
        language = extra->language;
        priority = extra->priority;
    }
    IAVIStream* avi = nullptr;
    if (info->kind == YQSTREAM_AUDIO) {
        // The data may have another format than the file is to get: format describes what the
        // source delivers, info->format what is to be written. Without the first, both are the
        // same.
        const WAVEFORMATEX* data = (const WAVEFORMATEX*)(format ? format : info->format);
        avi = makeAudioSource(data, source, info->sampleCount, info->name, language, priority);
    } else {
        avi = makeVideoSource(info, source, info->name, language, priority);
    }
    if (!avi)
        return E_UNEXPECTED;
    AviStream* s = new (std::nothrow) AviStream();
    if (!s) {
        avi->Release();
        return E_OUTOFMEMORY;
    }
    s->owner = f;
    // The stream takes over the reference that the make function returned; the error paths release
    // it themselves.
    s->avi = avi;
    s->kind = info->kind;
    s->fps = info->frameRate;
    s->header.fccType = aviTypeOfKind(info->kind);
    s->header.wLanguage = language;
    s->header.wPriority = priority;
    copyText(s->header.szName, sizeof(s->header.szName), info->name);
    // The rate is stored as a fraction over 66,667: 29.97 frames a second become 1,998,009 /
    // 66,667, with the fraction of the numerator cut off.
    s->header.dwScale = 66667;
    s->header.dwRate = (DWORD)(info->frameRate * 66667);
    if (info->kind == YQSTREAM_AUDIO && info->format) {
        const WAVEFORMATEX* wfx = (const WAVEFORMATEX*)info->format;
        const WAVEFORMATEX* data = (const WAVEFORMATEX*)(format ? format : info->format);
        s->target = (WAVEFORMATEX*)copyBlock(wfx, waveFormatSize(wfx));
        // Keeps the 16 bytes of the plain PCM layout. The copy has no cbSize, so code using
        // sourceFormat must not read that field.
        s->sourceFormat = (WAVEFORMATEX*)copyBlock(data, 16);
        if (!s->target || !s->sourceFormat) {
            freeBlock(s->target);
            freeBlock(s->sourceFormat);
            delete s;
            avi->Release();
            return E_OUTOFMEMORY;
        }
    }
    if (extra) {
        s->options = newOptions();
        if (s->options)
            copyCompressOptions(s->options, &extra->options);
    }
    // Holds a reference of its own, because encodeAll reads the source during the save, possibly
    // long after the caller has let go of it.
    if (source) {
        s->source = source;
        source->AddRef();
    }
    // The index counts both kinds together in the order of adding, while the streams are kept in
    // one list per kind.
    s->index = f->streamCount++;
    f->listFor(s->kind).push_back(s);
    return S_OK;
}

HRESULT aviSaveData(AviFile* f, WRITE_STATUS* status, YQWRITEPROGRESS progress)
{
    if (!f || !f->created)
        return E_INVALIDARG;
    std::vector<IAVIStream*> streams;
    std::vector<AVICOMPRESSOPTIONS*> options;
    // Audio for a codec is encoded first; its stream source then hands out
    // the encoded blocks.
    for (AviStream* s : f->audio) {
        // PCM targets are passed over; saveOptionsFor decides whether the system has to convert
        // them.
        if (!s->target || !s->sourceFormat || !s->source || s->target->wFormatTag == WAVE_FORMAT_PCM)
            continue;
        IStream* coded = nullptr;
        HRESULT hr = encodeAll(s->source, s->sourceFormat, s->target, &coded);
        if (FAILED(hr))
            return hr;
        // The new source is described by the target format, since its data are encoded already.
        IAVIStream* avi = makeAudioSource(s->target, coded, 0, s->header.szName, s->header.wLanguage,
                                          s->header.wPriority);
        coded->Release();
        if (!avi)
            return E_OUTOFMEMORY;
        // The old source is given up only after its replacement exists, so a failure above leaves
        // the stream intact.
        s->avi->Release();
        s->avi = avi;
    }
    bool complete = true;
    // Video streams come first in the file whatever the order of adding: audio added before video
    // still ends up behind it.
    for (std::vector<AviStream*>* list : {&f->video, &f->audio})
        for (AviStream* s : *list) {
            AVICOMPRESSOPTIONS* o = saveOptionsFor(s);
            if (!o && (o = newOptions()) != nullptr)
                o->fccType = streamtypeAUDIO;  // audio without a target keeps its own PCM
            // Null here means that even the plain block could not be allocated. The two vectors
            // still grow in step, which AVISaveVA relies on.
            complete = complete && o;
            streams.push_back(s->avi);
            options.push_back(o);
        }
    if (streams.empty())
        return E_INVALIDARG;
    HRESULT hr = E_OUTOFMEMORY;
    if (complete) {
        g_saveStatus = status;
        g_saveProgress = progress;
        // The system's function works through all streams and returns when the file is finished.
        // The progress globals are cleared right after it, whatever the result.
        hr = mapAviError(AVISaveVA(f->path, nullptr, saveProgress, (int)streams.size(), streams.data(),
                                   options.data()));
        g_saveStatus = nullptr;
        g_saveProgress = nullptr;
        // Runs after a successful save only, as it opens the finished file again to correct it.
        if (SUCCEEDED(hr))
            fixAudioLengths(f->path);
    }
    for (AVICOMPRESSOPTIONS* o : options)
        freeCompressOptions(o);
    return hr;
}

HRESULT aviSetStreamInfo(LONG filterIndex, HWND window, YQSTREAMINFO* toSet, YQSTREAMINFO* toWrite, DWORD count)
{
    if (count && (!toSet || !toWrite))
        return E_INVALIDARG;
    // All kinds are checked before anything is allocated, so these early returns need no cleanup.
    for (DWORD i = 0; i < count; ++i)
        if (toWrite[i].kind != YQSTREAM_AUDIO && toWrite[i].kind != YQSTREAM_VIDEO)
            return E_INVALIDARG;
    if (!count)
        return S_OK;
    std::vector<AVICOMPRESSOPTIONS*> options(count, nullptr);
    // Both vectors start out null, which lets the loop at the end run over every entry even if
    // preparation stopped halfway.
    std::vector<IAVIStream*> sources(count, nullptr);
    HRESULT hr = S_OK;
    for (DWORD i = 0; SUCCEEDED(hr) && i < count; ++i) {
        const YQSTREAMINFO& set = toSet[i];
        const YQSTREAMINFO& write = toWrite[i];
        AVICOMPRESSOPTIONS* o = newOptions();
        options[i] = o;
        if (!o) {
            hr = E_OUTOFMEMORY;
            break;
        }
        WORD language = 0, priority = 0;
        // The extra block has this filter's layout only when the record carries this filter's
        // index; otherwise it must not be read as an AviStreamExtra.
        const AviStreamExtra* x = set.filterIndex == filterIndex ? (const AviStreamExtra*)set.filterExtra : nullptr;
        if (x) {
            copyCompressOptions(o, &x->options);
            language = x->language;
            priority = x->priority;
        }
        // Set after the copy, because the stream to be written determines the type, not the stored
        // options. The stored flags are replaced as well.
        o->fccType = aviTypeOfKind(write.kind);
        o->dwFlags = AVICOMPRESSF_VALID;
        if (x && set.kind == YQSTREAM_AUDIO && set.format) {
            // The chosen audio format starts as the record's.
            AVISaveOptionsFree(1, &o);
            const DWORD size = waveFormatSize((const WAVEFORMATEX*)set.format);
            HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, size);
            void* p = g ? GlobalLock(g) : nullptr;
            if (p) {
                memcpy(p, set.format, size);
                o->lpFormat = p;
                o->cbFormat = size;
            }
        }
        if (write.kind == YQSTREAM_AUDIO)
            sources[i] = write.format ? makeAudioSource((const WAVEFORMATEX*)write.format, nullptr, write.sampleCount,
                                                        write.name, language, priority)
                                      : nullptr;
        else
            sources[i] = makeVideoSource(&write, nullptr, write.name, language, priority);
        // Audio without a format also ends here, as no source can be made to show in the dialog.
        if (!sources[i])
            hr = E_UNEXPECTED;
    }
    // Cancelling the dialog makes the call return false while hr stays successful: the records
    // keep their settings and the caller gets S_OK.
    if (SUCCEEDED(hr) &&
        AVISaveOptions(window, ICMF_CHOOSE_KEYFRAME | ICMF_CHOOSE_DATARATE | ICMF_CHOOSE_PREVIEW, (int)count,
                       sources.data(), options.data())) {
        for (DWORD i = 0; i < count; ++i) {
            YQSTREAMINFO& set = toSet[i];
            AviStreamExtra* x = set.filterIndex == filterIndex ? (AviStreamExtra*)set.filterExtra : nullptr;
            if (!x) {
                x = (AviStreamExtra*)allocBlock(sizeof(AviStreamExtra));
                if (!x)
                    continue;
                // Another filter's block is freed by that filter.
                if (set.filterExtra)
                    YqFreeStreamExtraInfo(&set);
                set.filterExtra = x;
            }
            // Assigned after the foreign block was freed, since YqFreeStreamExtraInfo has to see
            // the record with its former index.
            set.filterIndex = filterIndex;
            copyCompressOptions(&x->options, options[i]);
            const AVICOMPRESSOPTIONS* chosen = options[i];
            // Fewer than 16 bytes cannot hold a plain wave format. The old format is freed once
            // the copy exists, so a failed allocation keeps it.
            if (chosen->fccType == streamtypeAUDIO && chosen->lpFormat && chosen->cbFormat >= 16) {
                void* format = copyBlock(chosen->lpFormat, chosen->cbFormat);
                if (format) {
                    freeBlock(set.format);
                    set.format = format;
                }
            }
        }
    }
    // The records received copies of the chosen options, so the dialog's own blocks and sources
    // are released on every path that gets here.
    for (DWORD i = 0; i < count; ++i) {
        freeCompressOptions(options[i]);
        if (sources[i])
            sources[i]->Release();
    }
    return FAILED(hr) ? hr : S_OK;
}

}  // namespace yqfileio
