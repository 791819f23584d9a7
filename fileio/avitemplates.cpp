// avitemplates.cpp - the AVI filter's render templates: records with a
// video part (source and output frames, frame rate, compression options
// with the compressor's state), their stream form, "Project Default" from
// the project's audio and frame formats, the render parameters and the
// files made from the current template.
#include "avitemplates.h"
#include "avifilter.h"
#include <stdlib.h>

namespace yqfileio {

// Extends the audio template base with a video part, so that a render template also holds frames,
// frame rate and compression options. SetProjectFormat stores the project's frame, its parameters
// and its value; buildProjectDefault copies them into a record and describeProjectDefault puts the
// frame size into words. writeRecord and readRecord must keep the same field order, because the
// stream carries no field names. GetRenderParams and CreateFromTemplate work on current_ and fail
// without it; the second turns the template into stream records for createFileWithFilter.
// Replacement frames are allocated before the old ones are freed, so a failed allocation leaves
// the old frames in place.
const AudioTemplateKind kAviTemplateKind = {
    &CLSID_YqAviTemplates, 0, {},
    20061, 20068, 20071, 20064, 20065, 20066, 20062, 20063, true,
};

namespace {

// Text ids of the name patterns that CreateFromTemplate uses for streams the caller gave no name;
// the pattern receives the stream's number within its kind, counted from 1.
enum : UINT { kAudioStreamName = 20069, kVideoStreamName = 20070 };

// The largest header and colour table a stored frame format may have.
const DWORD kMostFormatBytes = sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD);
// The frame sizes a template may hold.
const LONG kMostFrameSide = 4096;
// The frame rate when the project gives no video description.
const double kDefaultFrameRate = 29.97;

AVICOMPRESSOPTIONS* newOptionsBlock() { return (AVICOMPRESSOPTIONS*)allocBlock(sizeof(AVICOMPRESSOPTIONS)); }

// Overwrites the whole block, pointers included, without freeing anything. A block that may own a
// format or compressor state must go through AVISaveOptionsFree first, as buildProjectDefault
// does, or those blocks leak.
void defaultOptions(AVICOMPRESSOPTIONS* o)
{
    memset(o, 0, sizeof(*o));
    o->fccType = streamtypeVIDEO;
    // The handler for uncompressed frames, so a new template needs no installed compressor.
    o->fccHandler = mmioFOURCC('D', 'I', 'B', ' ');
    o->dwKeyFrameEvery = 1;
    o->dwFlags = AVICOMPRESSF_VALID | AVICOMPRESSF_INTERLEAVE;
    o->dwInterleaveEvery = 1;
}

YQVIDEOEXTENSION defaultVideoExtension()
{
    YQVIDEOEXTENSION e = {};
    // The nonzero size also marks the block as filled: haveProjectFrame takes cbSize 0 to mean
    // that no video parameters were set yet.
    e.cbSize = sizeof(e);
    e.eSpace = 1;
    e.eInterlace = -1;
    e.dFPS = kDefaultFrameRate;
    e.dPixelAspect = 1.0;
    e.dGamma = 1.0;
    return e;
}

// A copy of a DIB's header and colours into a new packed DIB of its type
// and size (pixels zeroed); null when the header is no supported frame.
BITMAPINFOHEADER* copyFrameDib(const BITMAPINFOHEADER* from)
{
    if (!from)
        return nullptr;
    // A negative biHeight marks a top-down frame; the copy is requested with the positive height,
    // so 320 x -240 is allocated as 320 x 240.
    return newFrameDib(from, from->biWidth, from->biHeight < 0 ? -from->biHeight : from->biHeight);
}

HRESULT writeDib(IStream* s, const BITMAPINFOHEADER* dib)
{
    // Size 0 stands for a missing frame as well as an unusable header. A record whose video part
    // has options but lacks one of its frames therefore cannot be written.
    const DWORD size = dib ? bitmapFormatSize(dib) : 0;
    if (!size)
        return E_UNEXPECTED;
    HRESULT hr = writeTemplateWord(s, size);
    return SUCCEEDED(hr) ? writeTemplateBytes(s, dib, size) : hr;
}

// A stored frame header: its size, then the header and colours, which
// must describe a supported frame of 1 to 4,096 pixels a side.
HRESULT readDib(IStream* s, BITMAPINFOHEADER** out)
{
    *out = nullptr;
    DWORD size = 0;
    HRESULT hr = readTemplateWord(s, &size);
    if (FAILED(hr))
        return hr;
    // The size is checked before anything is read: it must hold a full header, fit the stack
    // buffer below and not exceed what the stream still has.
    if (size < sizeof(BITMAPINFOHEADER) || size > kMostFormatBytes || size > templateBytesLeft(s))
        return E_UNEXPECTED;
    BYTE bytes[kMostFormatBytes] = {};
    hr = readTemplateBytes(s, bytes, size);
    if (FAILED(hr))
        return hr;
    const BITMAPINFOHEADER* h = (const BITMAPINFOHEADER*)bytes;
    const LONG height = h->biHeight < 0 ? -h->biHeight : h->biHeight;
    // The stored size must equal the size the header itself implies, so the colour table is
    // neither short nor followed by stray bytes. This equality also bounds the copy into the new
    // DIB below.
    if (h->biSize != sizeof(BITMAPINFOHEADER) || bitmapFormatSize(h) != size || !YqGetPixelType(h) ||
        h->biWidth < 1 || h->biWidth > kMostFrameSide || height < 1 || height > kMostFrameSide)
        return E_UNEXPECTED;
    *out = copyFrameDib(h);
    if (!*out)
        return E_OUTOFMEMORY;
    // The colours are the stored ones.
    memcpy(*out, h, size);
    return S_OK;
}

// The options in their 32-bit stream layout.
HRESULT writeOptions(IStream* s, const AVICOMPRESSOPTIONS* o)
{
    // Eleven words make the 44 bytes of kAviOptionsStreamBytes. Words 6 and 8 are the places of
    // the two pointers and stay 0. The state size is written as 0 when there is no state block,
    // since readOptions would otherwise expect bytes that writeRecord does not append.
    const DWORD words[11] = {o->fccType, o->fccHandler, o->dwKeyFrameEvery, o->dwQuality, o->dwBytesPerSecond,
                             o->dwFlags, 0, o->cbFormat, 0, o->lpParms ? o->cbParms : 0, o->dwInterleaveEvery};
    HRESULT hr = writeTemplateWord(s, kAviOptionsStreamBytes);
    for (DWORD w : words)
        if (SUCCEEDED(hr))
            hr = writeTemplateWord(s, w);
    return hr;
}

// The options and the compressor state after them.  The stored format and
// state pointers mean nothing: the format is dropped, the state is read
// into a block of its own.
HRESULT readOptions(IStream* s, YQTEMPLATEVIDEO* v)
{
    DWORD size = 0;
    HRESULT hr = readTemplateWord(s, &size);
    if (FAILED(hr))
        return hr;
    // A larger block than 44 bytes is accepted, a smaller one is not.
    if (size < kAviOptionsStreamBytes || size > templateBytesLeft(s))
        return E_UNEXPECTED;
    DWORD w[11] = {};
    for (DWORD& x : w)
        if (SUCCEEDED(hr))
            hr = readTemplateWord(s, &x);
    // Passes over the part of a larger block that is not understood: a stored size of 52 skips 8
    // bytes, so that the compressor state is read from its right place.
    for (DWORD skip = size - kAviOptionsStreamBytes; SUCCEEDED(hr) && skip; --skip) {
        BYTE b;
        hr = readTemplateBytes(s, &b, 1);
    }
    if (FAILED(hr))
        return hr;
    AVICOMPRESSOPTIONS* o = v->options;
    // The options now in the record own their blocks, so these are freed before the memset drops
    // the pointers. Up to this point a failed read leaves the old options untouched.
    AVISaveOptionsFree(1, &o);
    memset(o, 0, sizeof(*o));
    o->fccType = w[0];
    o->fccHandler = w[1];
    o->dwKeyFrameEvery = w[2];
    o->dwQuality = w[3];
    o->dwBytesPerSecond = w[4];
    o->dwFlags = w[5];
    o->dwInterleaveEvery = w[10];
    v->optionsSize = kAviOptionsStreamBytes;
    // Word 9 is the state's size. Word 7, the format's size, is ignored because no format bytes
    // are in the stream.
    const DWORD state = w[9];
    if (!state)
        return S_OK;
    // Checked before allocating, so a damaged size cannot ask for more memory than the stream
    // could fill.
    if (state > templateBytesLeft(s))
        return E_UNEXPECTED;
    // The block stays locked on success because the options hold its address, not its handle. On
    // failure it is unlocked and freed here, and the record never sees it.
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, state);
    void* p = g ? GlobalLock(g) : nullptr;
    if (!p) {
        if (g)
            GlobalFree(g);
        return E_OUTOFMEMORY;
    }
    hr = readTemplateBytes(s, p, state);
    if (FAILED(hr)) {
        GlobalUnlock(g);
        GlobalFree(g);
        return hr;
    }
    // Attached after the read has succeeded, so lpParms and cbParms describe a completely filled
    // block or stay zero.
    o->lpParms = p;
    o->cbParms = state;
    return S_OK;
}

WORD channelsOf(const YQTEMPLATEAUDIO* a)
{
    // The channel count lies at byte 2 of a wave format, after the 2-byte format tag. It is copied
    // out because the stored header is a plain byte block; a missing audio part gives 0.
    WORD c = 0;
    if (a)
        memcpy(&c, a->formatHeader + 2, 2);
    return c;
}

}  // namespace

YQTEMPLATEVIDEO* newTemplateVideo()
{
    // Zeroed memory leaves both frame pointers null until a frame is set. The block comes from
    // calloc and must go back through freeTemplateVideo, which ends with free.
    YQTEMPLATEVIDEO* v = (YQTEMPLATEVIDEO*)calloc(1, sizeof(YQTEMPLATEVIDEO));
    if (!v)
        return nullptr;
    v->options = newOptionsBlock();
    if (!v->options) {
        free(v);
        return nullptr;
    }
    defaultOptions(v->options);
    v->optionsSize = kAviOptionsStreamBytes;
    return v;
}

void freeTemplateVideo(YQTEMPLATEVIDEO* v)
{
    if (!v)
        return;
    // Frees what the video part owns, both frames and the options with their blocks, before the
    // part itself.
    YqDibFree(v->sourceFormat, 0);
    YqDibFree(v->outputFormat, 0);
    freeCompressOptions(v->options);
    free(v);
}

BITMAPINFOHEADER* newFrameDib(const BITMAPINFOHEADER* like, LONG width, LONG height)
{
    // A missing or unsupported header falls back to the default pixel type instead of failing.
    int type = like ? YqGetPixelType(like) : 0;
    if (!type)
        type = kAviDefaultPixelType;
    const RGBQUAD* colours = nullptr;
    int count = 0;
    // Frames of up to 8 bits a pixel carry a colour table right after the header. Its length
    // follows from the format size: 1,064 bytes with a 40-byte header leave 1,024, which is 256
    // entries of 4 bytes.
    if (like && like->biCompression != BI_BITFIELDS && like->biBitCount <= 8) {
        colours = (const RGBQUAD*)((const BYTE*)like + like->biSize);
        count = (int)(bitmapFormatSize(like) - like->biSize) / 4;
    }
    BITMAPINFOHEADER* dib = nullptr;
    if (FAILED(YqDibAlloc(&dib, type, width, height, colours, count, 1)))
        return nullptr;
    return dib;
}

// Reads the rate of the source block alone. That is enough as long as changes go through
// setTemplateFrameRate, which keeps both blocks equal.
double templateFrameRate(const YQTEMPLATEVIDEO* v) { return v ? v->sourceInfo.dFPS : 0; }

void setTemplateFrameRate(YQTEMPLATEVIDEO* v, double fps)
{
    if (!v)
        return;
    v->sourceInfo.dFPS = fps;
    v->outputInfo.dFPS = fps;
}

CAviTemplateFilter::~CAviTemplateFilter()
{
    // The records are released while this class still exists, because freeRecord is an override of
    // it and knows about the video part.
    releaseRecords();
    YqDibFree(projectFrame_, 0);
}

YQRENDERTEMPLATE* CAviTemplateFilter::newRecord()
{
    YQRENDERTEMPLATE* r = newTemplateRecord();
    if (!r)
        return nullptr;
    r->video = newTemplateVideo();
    // Without a video part the record is still a plain template record, so the base helper alone
    // can free it.
    if (!r->video) {
        freeTemplateRecord(r);
        return nullptr;
    }
    return r;
}

void CAviTemplateFilter::freeRecord(YQRENDERTEMPLATE* r)
{
    if (!r)
        return;
    // The video part goes first and its pointer is cleared, so freeTemplateRecord is not handed a
    // dangling pointer.
    freeTemplateVideo(r->video);
    r->video = nullptr;
    freeTemplateRecord(r);
}

HRESULT CAviTemplateFilter::copyRecord(YQRENDERTEMPLATE* d, const YQRENDERTEMPLATE* s)
{
    HRESULT hr = copyTemplateRecord(d, s);
    // Copying a record onto itself must stop here, since the code below frees the destination's
    // frames. A record without a video part on either side gets the audio copy alone.
    if (FAILED(hr) || d == s || !d->video || !s->video)
        return hr;
    YQTEMPLATEVIDEO* dv = d->video;
    const YQTEMPLATEVIDEO* sv = s->video;
    // Both frames are copied before the destination changes. If one copy fails, the other is
    // freed, the destination's audio part, already overwritten, is cleared, and its old video part
    // remains.
    BITMAPINFOHEADER* source = sv->sourceFormat ? copyFrameDib(sv->sourceFormat) : nullptr;
    BITMAPINFOHEADER* output = sv->outputFormat ? copyFrameDib(sv->outputFormat) : nullptr;
    if ((sv->sourceFormat && !source) || (sv->outputFormat && !output)) {
        YqDibFree(source, 0);
        YqDibFree(output, 0);
        clearTemplateAudio(d->audio);
        return E_OUTOFMEMORY;
    }
    YqDibFree(dv->sourceFormat, 0);
    YqDibFree(dv->outputFormat, 0);
    dv->sourceFormat = source;
    dv->outputFormat = output;
    dv->sourceValue = sv->sourceValue;
    dv->outputValue = sv->outputValue;
    dv->sourceInfo = sv->sourceInfo;
    dv->outputInfo = sv->outputInfo;
    dv->optionsSize = sv->optionsSize;
    // A deep copy: the format and state blocks become the destination's own.
    if (dv->options && sv->options)
        copyCompressOptions(dv->options, sv->options);
    return S_OK;
}

HRESULT CAviTemplateFilter::writeRecord(IStream* s, const YQRENDERTEMPLATE* r)
{
    HRESULT hr = writeTemplateAudioStream(s, r);
    if (FAILED(hr))
        return hr;
    const YQTEMPLATEVIDEO* v = r->video;
    // The word after the audio part tells whether a video part follows: 0 ends the record, 1
    // announces the fields below.
    if (!v || !v->options)
        return writeTemplateWord(s, 0);
    hr = writeTemplateWord(s, 1);
    if (SUCCEEDED(hr))
        hr = writeDib(s, v->sourceFormat);
    if (SUCCEEDED(hr))
        hr = writeTemplateWord(s, v->sourceValue);
    if (SUCCEEDED(hr))
        hr = writeTemplateBytes(s, &v->sourceInfo, sizeof(v->sourceInfo));
    if (SUCCEEDED(hr))
        hr = writeDib(s, v->outputFormat);
    if (SUCCEEDED(hr))
        hr = writeTemplateWord(s, v->outputValue);
    if (SUCCEEDED(hr))
        hr = writeTemplateBytes(s, &v->outputInfo, sizeof(v->outputInfo));
    if (SUCCEEDED(hr))
        hr = writeOptions(s, v->options);
    if (FAILED(hr))
        return hr;
    // The state follows the options directly, under the same condition that made writeOptions
    // store a nonzero size.
    if (v->options->lpParms && v->options->cbParms)
        return writeTemplateBytes(s, v->options->lpParms, v->options->cbParms);
    return S_OK;
}

HRESULT CAviTemplateFilter::readRecord(IStream* s, YQRENDERTEMPLATE* r)
{
    HRESULT hr = readTemplateAudioStream(s, r);
    DWORD hasVideo = 0;
    if (SUCCEEDED(hr))
        hr = readTemplateWord(s, &hasVideo);
    // A record stored without video is valid; the video part that the record already has keeps its
    // contents.
    if (FAILED(hr) || !hasVideo)
        return hr;
    YQTEMPLATEVIDEO* v = r->video;
    if (!v)
        return E_UNEXPECTED;
    // The frames are held in locals until the whole part has been read, so a broken stream does
    // not replace the record's frames. The values and parameter blocks are read straight into the
    // record and may have changed when this fails.
    BITMAPINFOHEADER* source = nullptr;
    BITMAPINFOHEADER* output = nullptr;
    hr = readDib(s, &source);
    if (SUCCEEDED(hr))
        hr = readTemplateWord(s, &v->sourceValue);
    if (SUCCEEDED(hr))
        hr = readTemplateBytes(s, &v->sourceInfo, sizeof(v->sourceInfo));
    if (SUCCEEDED(hr))
        hr = readDib(s, &output);
    if (SUCCEEDED(hr))
        hr = readTemplateWord(s, &v->outputValue);
    if (SUCCEEDED(hr))
        hr = readTemplateBytes(s, &v->outputInfo, sizeof(v->outputInfo));
    if (SUCCEEDED(hr))
        hr = readOptions(s, v);
    if (FAILED(hr)) {
        YqDibFree(source, 0);
        YqDibFree(output, 0);
        clearTemplateAudio(r->audio);
        return hr;
    }
    YqDibFree(v->sourceFormat, 0);
    YqDibFree(v->outputFormat, 0);
    v->sourceFormat = source;
    v->outputFormat = output;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CAviTemplateFilter::SetProjectFormat(const WAVEFORMATEX* header, DWORD outputs,
                                                               const YQAUDIOEXTENSION* params, const void* videoFormat,
                                                               DWORD videoValue, const YQVIDEOEXTENSION* videoParams,
                                                               BOOL singleFile)
{
    HRESULT hr = TemplateFilter<CYqFileFilter>::SetProjectFormat(header, outputs, params, videoFormat, videoValue,
                                                                 videoParams, singleFile);
    if (FAILED(hr))
        return hr;
    const BITMAPINFOHEADER* given = (const BITMAPINFOHEADER*)videoFormat;
    BITMAPINFOHEADER* frame = nullptr;
    // A project frame of an unsupported type is not an error: it is replaced by the default 320 x
    // 240 frame, just like a missing one.
    if (given && YqGetPixelType(given))
        frame = copyFrameDib(given);
    if (!frame)
        frame = newFrameDib(nullptr, kAviDefaultWidth, kAviDefaultHeight);
    if (!frame)
        return E_OUTOFMEMORY;
    // Nothing of the video side changes before this point, so running out of memory keeps the
    // former project frame and parameters.
    YqDibFree(projectFrame_, 0);
    projectFrame_ = frame;
    projectVideoValue_ = videoValue;
    projectVideo_ = videoParams ? *videoParams : defaultVideoExtension();
    return S_OK;
}

bool CAviTemplateFilter::haveProjectFrame()
{
    // Supplies the defaults when a template is built or described before SetProjectFormat was
    // called. The frame is created on first use and then kept.
    if (!projectVideo_.cbSize)
        projectVideo_ = defaultVideoExtension();
    return projectFrame_ || (projectFrame_ = newFrameDib(nullptr, kAviDefaultWidth, kAviDefaultHeight)) != nullptr;
}

void CAviTemplateFilter::describeProjectDefault(LPSTR text)
{
    // The description names the frame size before the audio format.
    text[0] = 0;
    if (!haveProjectFrame())
        return;
    const LONG w = projectFrame_->biWidth;
    const LONG h = projectFrame_->biHeight < 0 ? -projectFrame_->biHeight : projectFrame_->biHeight;
    const WAVEFORMATEX& p = projectFormat_;
    char pattern[260], word[64];
    // Up to two channels are named by a word, more by a number. With one output the channel count
    // is given; otherwise the count of channel pairs, so 6 channels read as 3. The argument order
    // must match the placeholders in the loaded patterns.
    if (p.nChannels < 3) {
        loadText(kind_.single, pattern, sizeof(pattern));
        loadText(p.nChannels == 1 ? kind_.mono : kind_.stereo, word, sizeof(word));
        YqPrintF(text, pattern, (int)w, (int)h, (unsigned)p.nSamplesPerSec, (int)p.wBitsPerSample, word);
    } else if (projectOutputs_ == 1) {
        loadText(kind_.interleaved, pattern, sizeof(pattern));
        YqPrintF(text, pattern, (int)w, (int)h, (unsigned)p.nSamplesPerSec, (int)p.wBitsPerSample, (int)p.nChannels);
    } else {
        loadText(kind_.multiple, pattern, sizeof(pattern));
        YqPrintF(text, pattern, (int)w, (int)h, (int)(p.nChannels / 2), (unsigned)p.nSamplesPerSec,
                 (int)p.wBitsPerSample);
    }
}

HRESULT CAviTemplateFilter::buildProjectDefault(YQRENDERTEMPLATE* r)
{
    HRESULT hr = TemplateFilter<CYqFileFilter>::buildProjectDefault(r);
    if (FAILED(hr))
        return hr;
    if (!haveProjectFrame())
        return E_OUTOFMEMORY;
    YQTEMPLATEVIDEO* v = r->video;
    if (!v)
        return E_UNEXPECTED;
    // Source and output get separate copies, because freeTemplateVideo frees each of them.
    BITMAPINFOHEADER* source = copyFrameDib(projectFrame_);
    BITMAPINFOHEADER* output = copyFrameDib(projectFrame_);
    if (!source || !output) {
        YqDibFree(source, 0);
        YqDibFree(output, 0);
        return E_OUTOFMEMORY;
    }
    YqDibFree(v->sourceFormat, 0);
    YqDibFree(v->outputFormat, 0);
    v->sourceFormat = source;
    v->outputFormat = output;
    v->sourceInfo = v->outputInfo = projectVideo_;
    v->sourceValue = v->outputValue = projectVideoValue_;
    AVICOMPRESSOPTIONS* o = v->options;
    // Frees the blocks of the earlier options before defaultOptions wipes the pointers to them.
    AVISaveOptionsFree(1, &o);
    defaultOptions(o);
    // The quality and data rate replace the zeros left by defaultOptions. The interleave below
    // depends on outputInfo, which therefore has to be set earlier: 29.97 frames a second give
    // 14.985, cut to 14 frames.
    o->dwQuality = 5000;
    o->dwBytesPerSecond = 128000;
    // Interleaved every half second of frames.
    o->dwInterleaveEvery = (DWORD)(v->outputInfo.dFPS * 0.5);
    v->optionsSize = kAviOptionsStreamBytes;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CAviTemplateFilter::EditTemplates(HWND parent, LONG* position, DWORD,
                                                            const DWORD* videoPageParams, DWORD highestRate,
                                                            DWORD highestBits)
{
    if (!position)
        return E_POINTER;
    // The sheet works on the project format held here, so SetProjectFormat has to come first for
    // the pages to show the project's values.
    return runAviTemplateSheet(this, parent, position, &projectFormat_, singleFile_, projectOutputs_, highestRate,
                               highestBits, videoPageParams);
}

HRESULT STDMETHODCALLTYPE CAviTemplateFilter::GetRenderParams(LONG* fileCount, void** videoFormat, DWORD* videoValue,
                                                              YQVIDEOEXTENSION* videoParams, WAVEFORMATEX* header,
                                                              LONG* audioStreamsPerFile, YQAUDIOEXTENSION* params)
{
    if (!current_ || !current_->audio || !current_->video)
        return E_UNEXPECTED;
    const YQTEMPLATEAUDIO* a = current_->audio;
    const YQTEMPLATEVIDEO* v = current_->video;
    const LONG b = (LONG)a->outputs, p = (LONG)projectOutputs_;
    // The template's own output count is the starting value. A mono template with more than one
    // output gets one stream per project channel and output: a stereo project with 3 outputs gives
    // 6. A template with more channels grows to the project's count when both are above 1: 2
    // against 4 gives 4, while 4 against 2 stays 4.
    LONG streams = b;
    if (channelsOf(a) == 1 && b != 1)
        streams = (LONG)projectFormat_.nChannels * p;
    else if (channelsOf(a) > 1 && b > 1 && p > 1 && p >= b)
        streams = p;
    // Handled first because it is the one step that can fail, so the other results are untouched
    // on failure. The caller receives its own copy, or null when the template has no output frame.
    if (videoFormat) {
        *videoFormat = nullptr;
        if (v->outputFormat && !(*videoFormat = copyFrameDib(v->outputFormat)))
            return E_OUTOFMEMORY;
    }
    if (fileCount)
        *fileCount = 1;
    // This value comes from the project, while the parameters below come from the template.
    if (videoValue)
        *videoValue = projectVideoValue_;
    if (videoParams)
        *videoParams = v->sourceInfo;
    if (header)
        memcpy(header, a->formatHeader, kTemplateHeaderBytes);
    if (audioStreamsPerFile)
        *audioStreamsPerFile = streams;
    if (params)
        *params = a->params;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CAviTemplateFilter::CreateFromTemplate(HYQFILE* file, LPCSTR path, LONGLONG start,
                                                                 LONGLONG length, IStream** videoSources,
                                                                 LPCSTR* videoNames, LONG videoCount,
                                                                 IStream** audioSources, LPCSTR* audioNames,
                                                                 LONG audioCount)
{
    if (!file)
        return E_POINTER;
    *file = nullptr;
    if (!path || audioCount < 0 || videoCount < 0 || (audioCount && !audioSources) || (videoCount && !videoSources))
        return E_INVALIDARG;
    // Both parts of the template must be complete, even when streams of just one kind are
    // requested.
    if (!current_ || !current_->audio || !current_->audio->format || !current_->video ||
        !current_->video->outputFormat || !current_->video->options)
        return E_UNEXPECTED;
    const YQTEMPLATEAUDIO* a = current_->audio;
    const YQTEMPLATEVIDEO* v = current_->video;
    // The audio sources deliver samples in the template's header format.
    WAVEFORMATEX sourceFormat = {};
    memcpy(&sourceFormat, a->formatHeader, kTemplateHeaderBytes);
    // No extra bytes follow this local structure, so its extra size has to be 0.
    sourceFormat.cbSize = 0;
    const double rate = sourceFormat.nSamplesPerSec, fps = templateFrameRate(v);
    const LONG n = audioCount + videoCount;
    // The vectors get their final size at once. The loop stores addresses of records in streams,
    // and growing the vector later would invalidate them.
    std::vector<YQSTREAMINFO> records((size_t)n);
    std::vector<YQSTREAMINFO*> streams((size_t)n);
    std::vector<void*> formats((size_t)n, nullptr);
    std::vector<IStream*> sources((size_t)n, nullptr);
    HRESULT hr = S_OK;
    for (LONG i = 0; SUCCEEDED(hr) && i < n; ++i) {
        YQSTREAMINFO& si = records[(size_t)i];
        memset(&si, 0, sizeof(si));
        // Audio streams take the first places and video streams the rest: with 2 audio and 1 video
        // source, index 2 is video number 0.
        const bool video = i >= audioCount;
        const LONG k = video ? i - audioCount : i;
        si.filterIndex = this->index_;
        si.start = start;
        si.length = length;
        LPCSTR given = video ? (videoNames ? videoNames[k] : nullptr) : (audioNames ? audioNames[k] : nullptr);
        if (given) {
            copyText(si.name, sizeof(si.name), given);
        } else {
            char pattern[64], name[2048];
            loadText(video ? kVideoStreamName : kAudioStreamName, pattern, sizeof(pattern));
            YqPrintF(name, pattern, (int)(k + 1));
            copyText(si.name, sizeof(si.name), name);
        }
        if (!video) {
            si.kind = YQSTREAM_AUDIO;
            // Times are in units of 100 nanoseconds, hence the division by 1e7. The half rounds to
            // the nearest sample: 10,000,000 at 44,100 Hz gives 44,100.
            si.sampleCount = (LONGLONG)((double)length * rate / 1e7 + 0.5);
            if (!(si.format = copyBlock(a->format, waveFormatSize(a->format))))
                hr = E_OUTOFMEMORY;
            // The source format differs from si.format, which is the format to be written. Video
            // entries in formats stay null.
            formats[(size_t)i] = &sourceFormat;
            sources[(size_t)i] = audioSources[k];
        } else {
            si.kind = YQSTREAM_VIDEO;
            si.frameRate = fps;
            // Counts whole frames: 10 seconds at 29.97 make 299.7, so 299. The tiny addition keeps
            // a product that lands just below a whole number from losing a frame.
            si.frameCount = (LONGLONG)((double)length * fps / 1e7 + 0.00001);
            si.format = copyBlock(v->outputFormat, bitmapFormatSize(v->outputFormat));
            si.extension = copyBlock(&v->outputInfo, sizeof(v->outputInfo));
            AviStreamExtra* x = (AviStreamExtra*)allocBlock(sizeof(AviStreamExtra));
            if (x)
                copyCompressOptions(&x->options, v->options);
            si.filterExtra = x;
            // Checked after the record holds all three pointers, so the cleanup at the end frees
            // whichever allocations succeeded.
            if (!si.format || !si.extension || !x)
                hr = E_OUTOFMEMORY;
            sources[(size_t)i] = videoSources[k];
        }
        streams[(size_t)i] = &si;
    }
    if (SUCCEEDED(hr)) {
        YQCREATEINFO ci = {};
        ci.type.filterIndex = this->index_;
        ci.streamCount = n;
        ci.sources = sources.data();
        ci.sourceFormats = formats.data();
        ci.streams = streams.data();
        hr = createFileWithFilter(this, this->index_, file, path, &ci);
    }
    // Runs on success and failure alike: the records and their blocks live no longer than this
    // call. Records the loop did not reach are still zeroed from the vector's construction.
    for (YQSTREAMINFO& si : records) {
        freeBlock(si.format);
        freeBlock(si.extension);
        FreeStreamExtra(&si);
    }
    return hr;
}

}  // namespace yqfileio
