// dsavifilter.cpp - a second AVI file filter, over raw DirectShow graphs of
// the media reader: the system's AVI splitter (and the DV splitter for
// interleaved DV) for reading, the AVI multiplexer with compressors the
// user picks for writing.  Information-only opens take the stream kinds
// and formats from the Video for Windows file library where that suffices.
//
// Streams are numbered in the file's own order on both paths (reversed
// with bit 8 of the open mode).  A save runs one worker thread for the
// video streams and one for the audio streams while the calling thread
// polls them once a second; each worker uses only the stream records of
// its kind, and the save joins both before it returns.
#include "dsavifilter.h"
#include "darvixrecord.h"
#include "dsavicompressor.h"
#include <amvideo.h>
#include <vfw.h>
#include <initializer_list>

namespace yqfileio {
namespace {

// {1B544C20-FD0B-11CE-8C63-00AA0044B51E}
const CLSID kAviSplitter = {0x1B544C20, 0xFD0B, 0x11CE, {0x8C, 0x63, 0x00, 0xAA, 0x00, 0x44, 0xB5, 0x1E}};
// {4EB31670-9FC6-11CF-AF6E-00AA00B67A42}
const CLSID kDvSplitter = {0x4EB31670, 0x9FC6, 0x11CF, {0xAF, 0x6E, 0x00, 0xAA, 0x00, 0xB6, 0x7A, 0x42}};
// {CF49D4E0-1115-11CE-B03A-0020AF0BA770}
const CLSID kAviDecompressor = {0xCF49D4E0, 0x1115, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
// {6A08CF80-0E18-11CF-A24D-0020AFD79767}
const CLSID kAcmWrapper = {0x6A08CF80, 0x0E18, 0x11CF, {0xA2, 0x4D, 0x00, 0x20, 0xAF, 0xD7, 0x97, 0x67}};
// {E2510970-F137-11CE-8B67-00AA00A3F1A6}
const CLSID kAviMux = {0xE2510970, 0xF137, 0x11CE, {0x8B, 0x67, 0x00, 0xAA, 0x00, 0xA3, 0xF1, 0xA6}};

const HRESULT kEndOfStream = (HRESULT)0x800A0026L;
// The top bit is clear, so this is a success code: FAILED is false for it, and Open returns it
// together with a valid file handle. Callers that need to know about missing video have to compare
// the value itself.
const HRESULT kNoVideoDecoder = (HRESULT)0x0004E006L;
const DWORD kReversed = 0x100;

struct AviFile;

// One record serves both directions. OpenStream makes it for reading, with a graph of its own or
// with facts from the Video for Windows library; AddStream makes it for saving, with a source to
// read from. The file's video or audio list holds the pointer until CloseStream takes it out.
struct AviStream {
    // Counted in frames for video and in sample frames for audio, the same unit as sampleCount, so
    // the two can be compared directly for the end of the stream.
    LONGLONG position = 0;
    LONGLONG sampleCount = 0;
    DWORD mode = 0;
    LONGLONG start = 0;
    LONGLONG byteLength = 0;
    DWORD kind = 0;
    LONG index = 0;
    // Filled by openQuick alone. On other streams it stays zeroed, so its handler code reads as 0
    // in GetStreamInfo.
    AVISTREAMINFOA vfwInfo = {};
    // Set when the stream was opened from the Video for Windows library. There is no graph behind
    // such a record, so GetLength and GetDuration answer from the stored numbers.
    bool quick = false;
    DARVIX_INFO reader = {};
    AviFile* owner = nullptr;
    // Holds a reference taken in AddStream and released in freeStreamRecord; null on streams
    // opened for reading.
    IStream* source = nullptr;
    LONGLONG toWrite = 0;       // saving: frames or sample frames of the source
};

// Open fills the kinds list and the reading flags, Create fills the writer record and the
// compressor choice, and both make the two stream lists. During a save the calling thread and the
// workers share this record.
struct AviFile {
    HYQLIST video = nullptr;    // AviStream pointers
    HYQLIST audio = nullptr;
    DARVIX_INFO writer = {};
    WCHAR videoCompressor[256] = {};
    WCHAR audioCompressor[256] = {};
    LONG audioFormatIndex = 0;
    DWORD userValue = 0;
    // True when the stream kinds came from a DirectShow graph. OpenStream then takes the graph
    // path even for an information-only open.
    bool needsDirectShow = false;
    bool kindsFromVfw = false;
    // Remembered from the probing of the kinds, because each later stream graph has to insert the
    // DV splitter again for its outputs to match the kinds list.
    bool dvSplitter = false;
    bool reversed = false;
    bool aviFileInit = false;
    // The two maxima are set by SaveData before the workers start and size their buffers. The two
    // written counters are advanced by the workers with interlocked operations while SaveData
    // polls them.
    volatile LONG maxFrameSize = 0;
    volatile LONG framesWritten = 0;
    volatile LONG maxAlign = 0;
    volatile LONG samplesWritten = 0;
    // Stays null for a file made by Create, and listCount reads that as 0, so OpenStream refuses
    // any index on such a file.
    HYQLIST kinds = nullptr;    // 32-bit stream kinds, in the file's order
    DWORD mode = 0;
    char path[MAX_PATH] = {};
};

AviFile* asFile(YQFILTERFILE f) { return (AviFile*)f; }
AviStream* asStream(YQFILTERSTREAM s) { return (AviStream*)s; }

template <class T> T* newBlock()
{
    // The block comes from the heap helper, so the constructor is run in place to apply the member
    // initializers. deleteBlock is the counterpart: it runs the destructor and then returns the
    // block.
    void* p = allocBlock(sizeof(T));
    return p ? new (p) T() : nullptr;
}
template <class T> void deleteBlock(T* p)
{
    if (p) {
        p->~T();
        freeBlock(p);
    }
}

// A null list counts as empty, which lets callers handle a partly built file. kindAt and streamAt
// check neither the list nor the index, so the caller has to stay inside the count.
LONG listCount(HYQLIST l) { return l ? l->count : 0; }
DWORD kindAt(HYQLIST l, LONG i) { return ((const DWORD*)l->storage)[i]; }
AviStream* streamAt(HYQLIST l, LONG i) { return ((AviStream**)l->storage)[i]; }

DWORD vfwKind(DWORD type)
{
    if (type == streamtypeVIDEO)
        return YQSTREAM_VIDEO;
    if (type == streamtypeAUDIO)
        return YQSTREAM_AUDIO;
    return 0;
}

// The kinds of the file's streams from the Video for Windows library:
// S_OK with every stream audio or video, S_FALSE when a stream of another
// kind needs DirectShow, or the library's error.
HRESULT vfwKinds(LPCSTR path, HYQLIST kinds)
{
    PAVIFILE file = nullptr;
    HRESULT hr = AVIFileOpenA(&file, path, OF_READ | OF_SHARE_DENY_WRITE, nullptr);
    if (FAILED(hr))
        return hr;
    AVIFILEINFOA info = {};
    hr = AVIFileInfoA(file, &info, sizeof info);
    // S_FALSE has to be tested apart from failure, since SUCCEEDED accepts it. On S_FALSE the list
    // keeps the kinds found before the odd stream, so a caller has to clear it before filling it
    // another way.
    for (DWORD i = 0; SUCCEEDED(hr) && hr != S_FALSE && i < info.dwStreams; ++i) {
        PAVISTREAM s = nullptr;
        hr = AVIFileGetStream(file, &s, 0, (LONG)i);
        if (FAILED(hr))
            break;
        AVISTREAMINFOA si = {};
        hr = AVIStreamInfoA(s, &si, sizeof si);
        AVIStreamRelease(s);
        const DWORD kind = vfwKind(si.fccType);
        if (SUCCEEDED(hr))
            hr = kind ? YqList_InsertList(kinds, -1, &kind, 1) : S_FALSE;
    }
    AVIFileRelease(file);
    return hr;
}

// A raw reading graph of the file up to its splitter (and DV splitter).
HRESULT openSplitter(const AviFile* f, DARVIX_INFO* r, bool dv)
{
    WCHAR wide[MAX_PATH];
    toWide(f->path, wide);
    // A failure from here on leaves the record partly built. The callers take it down:
    // directShowKinds through closeReader, and OpenStream through freeStreamRecord.
    HRESULT hr = DarvixOpenRaw(wide, r, DARVIX_OPEN_READ);
    if (FAILED(hr))
        return hr;
    hr = DarvixAddFilter(r, kAviSplitter, 0);
    if (SUCCEEDED(hr) && dv)
        hr = DarvixAddFilter(r, kDvSplitter, 0);
    return hr;
}

// {05589F80-C356-11CE-BF01-00AA0055595A}, {05589F81-...}: the format blocks
// of the splitter's video and audio outputs.
const GUID kFormatVideoInfo = {0x05589F80, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};
const GUID kFormatWaveFormatEx = {0x05589F81, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};

// The uncompressed form of a compressed format: RGB of the same depth
// (with its colours) or 16-bit PCM of the same rate and channels; null
// when the format is uncompressed already.
void* uncompressedForm(const AM_MEDIA_TYPE& mt)
{
    if (IsEqualGUID(mt.formattype, kFormatVideoInfo) && mt.cbFormat >= sizeof(VIDEOINFOHEADER)) {
        const BITMAPINFOHEADER* in = &((const VIDEOINFOHEADER*)mt.pbFormat)->bmiHeader;
        if (in->biCompression == BI_RGB || in->biCompression == BI_BITFIELDS)
            return nullptr;
        // Bytes from the bitmap header to the end of the format block. The size test above keeps
        // this subtraction from wrapping.
        const DWORD have = mt.cbFormat - offsetof(VIDEOINFOHEADER, bmiHeader);
        // A colour entry takes 4 bytes and there are 2 to the power of the depth: 8 bits give 4 <<
        // 8 = 1024 bytes for 256 colours. Above 8 bits no table is reserved.
        const DWORD colours = in->biBitCount <= 8 ? 4u << in->biBitCount : 0;
        BITMAPINFOHEADER* out = (BITMAPINFOHEADER*)allocBlock(sizeof(BITMAPINFOHEADER) + colours);
        if (!out)
            return nullptr;
        *out = *in;
        out->biSize = sizeof(BITMAPINFOHEADER);
        // The table is copied only when the format block really holds all of it, so the copy
        // cannot run past the media type's data.
        if (colours && have >= sizeof(BITMAPINFOHEADER) + colours)
            memcpy(out + 1, (const BYTE*)in + sizeof(BITMAPINFOHEADER), colours);
        out->biClrUsed = colours ? (1u << in->biBitCount) : 0;
        out->biCompression = BI_RGB;
        // A negative height marks a top-down bitmap. The size needs the plain number of rows,
        // while biHeight keeps its sign.
        const LONG rows = out->biHeight < 0 ? -out->biHeight : out->biHeight;
        // Each row is padded to a multiple of 4 bytes. At 24 bits and 321 pixels, (7704 + 31) / 8
        // = 966 is cut to 964, which holds the 963 bytes of pixels, and 240 rows make 231360.
        out->biSizeImage = (DWORD)((((LONGLONG)out->biBitCount * out->biWidth + 31) / 8 & ~3LL) * rows);
        return out;
    }
    // 16 bytes cover the fields up to wBitsPerSample, and cbSize, which lies beyond them, is not
    // read. A plain PCM format block may end there.
    if (IsEqualGUID(mt.formattype, kFormatWaveFormatEx) && mt.cbFormat >= 16) {
        const WAVEFORMATEX* in = (const WAVEFORMATEX*)mt.pbFormat;
        if (in->wFormatTag == WAVE_FORMAT_PCM || !in->nChannels || in->nChannels > 8)
            return nullptr;
        // 16-bit samples take 2 bytes for each channel: 2 channels at 44100 Hz give a block of 4
        // bytes and 176400 bytes per second.
        WAVEFORMATEX* out = (WAVEFORMATEX*)allocBlock(sizeof(WAVEFORMATEX));
        if (out)
            *out = WAVEFORMATEX{WAVE_FORMAT_PCM, in->nChannels, in->nSamplesPerSec,
                                in->nSamplesPerSec * in->nChannels * 2, (WORD)(in->nChannels * 2), 16, 0};
        return out;
    }
    return nullptr;
}

// Asks the reader for the uncompressed form of the first output of the
// record's kind on its last filter, when that output is compressed; true
// then.
bool presetUncompressed(DARVIX_INFO* r)
{
    IEnumPins* pins = nullptr;
    if (!r->pLastFilter || FAILED(r->pLastFilter->EnumPins(&pins)) || !pins)
        return false;
    IPin* pin = nullptr;
    bool done = false;
    while (!done && pins->Next(1, &pin, nullptr) == S_OK && pin) {
        PIN_DIRECTION dir;
        IEnumMediaTypes* types = nullptr;
        AM_MEDIA_TYPE* mt = nullptr;
        if (SUCCEEDED(pin->QueryDirection(&dir)) && dir == PINDIR_OUTPUT && SUCCEEDED(pin->EnumMediaTypes(&types)) &&
            types) {
            // The first media type a pin offers decides for the pin; further types are not looked
            // at.
            if (types->Next(1, &mt, nullptr) == S_OK && mt) {
                const bool video = IsEqualGUID(mt->formattype, kFormatVideoInfo);
                const bool audio = IsEqualGUID(mt->formattype, kFormatWaveFormatEx);
                if ((video && r->streamKind == YQSTREAM_VIDEO) || (audio && r->streamKind == YQSTREAM_AUDIO)) {
                    // The first output of the right kind ends the search, even when it turns out
                    // to be uncompressed. No form is stored then and the function returns false.
                    done = true;
                    void* form = mt->pbFormat ? uncompressedForm(*mt) : nullptr;
                    if (form && video) {
                        r->pVideoHeader = (BITMAPINFOHEADER*)form;
                        // AvgTimePerFrame counts units of 100 nanoseconds, so 400000 gives 1e7 /
                        // 400000 = 25 frames per second. A zero or negative time leaves the rate
                        // at 0 and avoids the division.
                        const REFERENCE_TIME t = ((const VIDEOINFOHEADER*)mt->pbFormat)->AvgTimePerFrame;
                        r->framesPerSecond = t > 0 ? 1e7 / (double)t : 0.0;
                    } else if (form) {
                        r->pWaveFormat = (WAVEFORMATEX*)form;
                    }
                }
                // Next hands over the media type with its format block and its object reference,
                // so all three are released here. The form stored in the record is a separate
                // block and outlives them.
                if (mt->pbFormat)
                    CoTaskMemFree(mt->pbFormat);
                if (mt->pUnk)
                    mt->pUnk->Release();
                CoTaskMemFree(mt);
            }
            types->Release();
        }
        pin->Release();
        pin = nullptr;
    }
    pins->Release();
    // openDirect calls this with both pointers null, so a set pointer means that this call found a
    // compressed output.
    return r->pVideoHeader || r->pWaveFormat;
}

// Takes down a reading graph and frees the record's blocks.
void closeReader(DARVIX_INFO* r)
{
    DarvixCloseStream(r);
    // Only a reading record closes its graph here. The graph of a file being saved belongs to the
    // file's writer record, which Close takes down after the streams. A record that never got a
    // graph just has its blocks freed.
    if (r->isReader) {
        if (r->pLastFilter && r->pLastFilter != r->pFilter)
            DarvixDelLastFilter(r);
        DarvixClose(r);
    }
    freeRecord(r);
}

HRESULT directShowKinds(AviFile* f)
{
    f->kindsFromVfw = false;
    // An earlier try with the Video for Windows library may have left some kinds in the list, and
    // they would shift every index if they stayed.
    YqList_DeleteList(f->kinds, 0, f->kinds->count, FALSE);
    DARVIX_INFO r = {};
    HRESULT hr = openSplitter(f, &r, false);
    if (SUCCEEDED(hr))
        hr = DarvixLastFilterOutputs(&r, f->kinds);
    // A single DV output carries picture and sound interleaved. The list is built again from the
    // outputs of the DV splitter, so that audio and video get indexes of their own.
    if (SUCCEEDED(hr) && f->kinds->count == 1 && kindAt(f->kinds, 0) == DARVIX_KIND_DV) {
        YqList_DeleteList(f->kinds, 0, f->kinds->count, FALSE);
        hr = DarvixAddFilter(&r, kDvSplitter, 0);
        f->dvSplitter = true;
        f->needsDirectShow = true;
        if (SUCCEEDED(hr))
            hr = DarvixLastFilterOutputs(&r, f->kinds);
    }
    closeReader(&r);
    return hr;
}

// A splitter output that offers no media type (one the system cannot
// describe) takes the kind the Video for Windows library gives the stream
// at that place, so that its video is known to have no decoder.
void fillUnknownKinds(AviFile* f)
{
    HYQLIST vfw = nullptr;
    if (f->dvSplitter || FAILED(YqList_CreateExZ(&vfw, sizeof(DWORD), 4, 4, YQLIST_OPT_FIXEDSIZE, nullptr, nullptr,
                                                 nullptr)))
        return;
    AVIFileInit();
    // Places can be matched only when both lists describe the same streams, hence the test for a
    // full success and equal counts. Kinds the splitter did report are kept; zeros alone are
    // replaced.
    if (vfwKinds(f->path, vfw) == S_OK && vfw->count == f->kinds->count)
        for (LONG i = 0; i < vfw->count; ++i)
            if (!kindAt(f->kinds, i))
                ((DWORD*)f->kinds->storage)[i] = kindAt(vfw, i);
    AVIFileExit();
    YqList_Destroy(vfw);
}

void freeStreamRecord(AviStream* s)
{
    // The graph comes down before the source is released and the record deleted. The record must
    // already be out of the file's lists, since they hold plain pointers to it.
    closeReader(&s->reader);
    if (s->source)
        s->source->Release();
    deleteBlock(s);
}

// The codec's own description of a handler code, else its four letters.
void codecName(DWORD handler, char* text, int size)
{
    if (!handler) {
        loadText(8, text, size);
        return;
    }
    ICINFO info = {};
    info.dwSize = sizeof info;
    if (ICInfo(ICTYPE_VIDEO, handler, &info) && info.szDescription[0]) {
        WideCharToMultiByte(CP_ACP, 0, info.szDescription, -1, text, size, nullptr, nullptr);
        // When the description fills the buffer, the conversion writes no terminating null, so the
        // last byte is set by hand.
        text[size - 1] = 0;
        return;
    }
    // The first letter sits in the lowest byte: 0x44495658 gives 0x58, 0x56, 0x49, 0x44, which
    // reads XVID.
    char code[5] = {(char)(handler & 0xFF), (char)((handler >> 8) & 0xFF), (char)((handler >> 16) & 0xFF),
                    (char)(handler >> 24), 0};
    copyText(text, size, code);
}

// Bytes a source holds from its position on, the position kept; -1 when
// it cannot be measured.
LONGLONG remainingBytes(IStream* source)
{
    // A seek by zero from the current position reports the place without moving. The size is then
    // taken from the end, and the source is put back so that the workers read from where the
    // caller left it.
    LARGE_INTEGER zero = {};
    ULARGE_INTEGER here = {}, end = {};
    if (!source || FAILED(source->Seek(zero, STREAM_SEEK_CUR, &here)) ||
        FAILED(source->Seek(zero, STREAM_SEEK_END, &end)))
        return -1;
    LARGE_INTEGER back;
    back.QuadPart = (LONGLONG)here.QuadPart;
    source->Seek(back, STREAM_SEEK_SET, nullptr);
    return end.QuadPart >= here.QuadPart ? (LONGLONG)(end.QuadPart - here.QuadPart) : 0;
}

DWORD WINAPI videoWorker(void* param)
{
    AviFile* f = (AviFile*)param;
    // Sized for the largest frame of all video streams, so one buffer serves each of them in turn.
    // SaveData has checked the headers and set the size before this thread starts.
    HeapBuffer buffer((SIZE_T)f->maxFrameSize);
    if (!buffer.p)
        return (DWORD)E_OUTOFMEMORY;
    for (;;) {
        bool wrote = false;
        // Each pass takes one frame from each stream, so several video streams advance side by
        // side and none is written out whole before the next begins.
        for (LONG i = 0; i < f->video->count; ++i) {
            AviStream* s = streamAt(f->video, i);
            ULONG got = 0;
            const DWORD frameSize = s->reader.pVideoHeader->biSizeImage;
            // A stream that yields no bytes is passed over, and the others go on. The loop ends
            // when a whole pass has written nothing.
            if (FAILED(s->source->Read(buffer.p, frameSize, &got)) || !got)
                continue;
            const HRESULT hr = DarvixWriteData(&s->reader, buffer.p, got);
            // The failure code becomes the thread's exit code, which SaveData reads back as an
            // HRESULT.
            if (FAILED(hr))
                return (DWORD)hr;
            ++s->position;
            InterlockedIncrement(&f->framesWritten);
            wrote = true;
        }
        if (!wrote)
            return S_OK;
    }
}

DWORD WINAPI audioWorker(void* param)
{
    AviFile* f = (AviFile*)param;
    // A pass reads up to 8192 sample frames from each stream, so the widest block sets the buffer:
    // a block of 4 bytes needs 32768.
    HeapBuffer buffer((SIZE_T)f->maxAlign * 8192);
    if (!buffer.p)
        return (DWORD)E_OUTOFMEMORY;
    for (;;) {
        bool wrote = false;
        for (LONG i = 0; i < f->audio->count; ++i) {
            AviStream* s = streamAt(f->audio, i);
            const DWORD align = s->reader.pWaveFormat->nBlockAlign;
            ULONG got = 0;
            if (FAILED(s->source->Read(buffer.p, align * 8192, &got)) || !got)
                continue;
            const HRESULT hr = DarvixWriteData(&s->reader, buffer.p, got);
            if (FAILED(hr))
                return (DWORD)hr;
            s->position += got / align;
            // Counted in sample frames, the unit SaveData uses for its total: 32768 bytes at a
            // block of 4 add 8192.
            InterlockedExchangeAdd(&f->samplesWritten, (LONG)(got / align));
            wrote = true;
        }
        if (!wrote)
            return S_OK;
    }
}

// The filter object itself holds little: the state of a file is in AviFile and that of a stream in
// AviStream, and both travel through the interface as opaque handles. Reading goes through Open,
// OpenStream, Seek and Read or ReadFrame; saving goes through Create, AddStream for each source
// and then SaveData. Close ends both and closes the streams still open.
class DsAviFilter : public CYqFileFilter {
public:
    // The format page comes with a reference on the filter.
    void* queryOther(REFIID iid) override
    {
        if (IsEqualIID(iid, IID_IYqFileFormatPage))
            return static_cast<IYqFileFormatPage*>(&page_);
        // The page is a member of the filter and goes away with it. Interfaces other than the
        // page's are left to the base class.
        return CYqFileFilter::queryOther(iid);
    }
    BOOL STDMETHODCALLTYPE Sniff(HANDLE file, LPCSTR) override
    {
        if (!file || file == INVALID_HANDLE_VALUE)
            return FALSE;
        BYTE head[12] = {};
        DWORD got = 0;
        // The four bytes between the two tags hold the chunk size and are not compared. A file
        // shorter than 12 bytes is refused by the count.
        return SUCCEEDED(readAt(file, 0, head, sizeof head, &got)) && got == sizeof head &&
               !memcmp(head, "RIFF", 4) && !memcmp(head + 8, "AVI ", 4);
    }
    HRESULT STDMETHODCALLTYPE GetName(LPSTR text, int size) override { loadText(5, text, size); return S_OK; }
    HRESULT STDMETHODCALLTYPE GetDescription(LPSTR text, int size) override { loadText(6, text, size); return S_OK; }
    HRESULT STDMETHODCALLTYPE GetFilterString(LPSTR text, int size) override
    {
        if (!text || size <= 0)
            return E_INVALIDARG;
        char types[256];
        loadText(7, types, sizeof types);
        char all[300] = "DX ";
        lstrcatA(all, types);
        copyText(text, size, all);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE BuildFormatList(LONG* count) override
    {
        formatCount_ = 2;
        if (count)
            *count = 2;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetFormatInfo(LONG index, YQFILEFORMATINFO* format) override
    {
        if (!format || index < 0 || index >= 2)
            return E_INVALIDARG;
        memset(format, 0, sizeof *format);
        format->formatIndex = index;
        format->streamKind = index == 0 ? YQSTREAM_AUDIO : YQSTREAM_VIDEO;
        loadText(index == 0 ? 4 : 8, format->name, sizeof format->name);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetAttribCount(YQFILEFORMATINFO*, YQSTREAMINFO*, LONG* count) override
    {
        if (count)
            *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetAttribName(YQFILEFORMATINFO*, YQSTREAMINFO*, LONG, LPSTR text, int size) override
    {
        if (text && size > 0)
            text[0] = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCaps(DWORD* caps) override { *caps = YQFILECAPS_OPEN | YQFILECAPS_WRITE; return S_OK; }
    HRESULT STDMETHODCALLTYPE GetStreamKinds(DWORD* kinds) override { *kinds = YQSTREAM_AUDIO | YQSTREAM_VIDEO; return S_OK; }
    HRESULT STDMETHODCALLTYPE SetFileInfo(HWND owner, YQFILEINFO* info, DWORD flags) override;
    LONG STDMETHODCALLTYPE GetStreamKind(HYQFILE file, LONG index) override
    {
        AviFile* f = file ? asFile(file->file) : nullptr;
        if (!f)
            return 0;
        const LONG n = listCount(f->kinds);
        if (index < 0 || index >= n)
            return E_INVALIDARG;
        // Reversed numbering mirrors the index: of 3 streams, index 0 reads entry 2. The error
        // above comes back through the same LONG as a negative number, and a missing file gives 0.
        return (LONG)kindAt(f->kinds, f->reversed ? n - index - 1 : index);
    }
    DWORD STDMETHODCALLTYPE GetFileExtra(LPCSTR, void** block) override
    {
        if (block)
            *block = nullptr;
        return 0;
    }
    HRESULT STDMETHODCALLTYPE GetFileInfo(YQFILTERFILE file, YQFILEINFO* info, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE Create(LPCSTR path, DWORD flags, YQFILTERFILE* out, void* data, DWORD size) override;
    HRESULT STDMETHODCALLTYPE Open(LPCSTR path, DWORD mode, YQFILTERFILE* out) override;
    HRESULT STDMETHODCALLTYPE Close(YQFILTERFILE file) override;
    HRESULT STDMETHODCALLTYPE GetStreamInfo(YQFILTERSTREAM stream, YQSTREAMINFO* info, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE GetStreamInfoFromPath(LPCSTR path, LONG index, YQSTREAMINFO* info, DWORD flags) override
    {
        return streamInfoFromPath(this, path, YQOPEN_INFO, index, info, flags,
                                  [](YQFILTERFILE f) { return listCount(asFile(f)->kinds); });
    }
    HRESULT STDMETHODCALLTYPE FreeStreamInfo(YQSTREAMINFO* info) override
    {
        freeStreamFormat(info);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE AddStream(YQFILTERFILE file, DWORD, IStream* source, const void*,
                                        YQSTREAMINFO* info) override;
    HRESULT STDMETHODCALLTYPE OpenStream(YQFILTERFILE file, LONG index, DWORD mode, YQSTREAMINFO* wanted,
                                         YQFILTERSTREAM* out) override;
    HRESULT STDMETHODCALLTYPE CloseStream(YQFILTERSTREAM stream) override;
    HRESULT STDMETHODCALLTYPE Seek(YQFILTERSTREAM stream, LONGLONG offset, DWORD origin, LONGLONG* out) override;
    HRESULT STDMETHODCALLTYPE SeekReport(YQFILTERSTREAM stream, LONGLONG offset, DWORD origin, LONGLONG* out) override
    {
        return Seek(stream, offset, origin, out);
    }
    HRESULT STDMETHODCALLTYPE GetLength(YQFILTERSTREAM stream, LONGLONG* length) override
    {
        AviStream* s = asStream(stream);
        if (!s || !length)
            return E_INVALIDARG;
        if (s->quick) {
            *length = s->sampleCount;
            return S_OK;
        }
        LARGE_INTEGER n = {};
        HRESULT hr = DarvixGetNumSamples(&s->reader, &n);
        *length = n.QuadPart;
        return hr;
    }
    HRESULT STDMETHODCALLTYPE GetDuration(YQFILTERSTREAM stream, double* seconds) override
    {
        AviStream* s = asStream(stream);
        if (!s || !seconds)
            return E_INVALIDARG;
        // A quick record has no graph to ask, so the duration is the count divided by the rate:
        // 250 frames at 25 per second last 10 seconds. An unknown rate gives 0 and no division.
        if (s->quick) {
            const double rate = s->kind == YQSTREAM_VIDEO ? s->reader.framesPerSecond
                                : s->reader.pWaveFormat ? s->reader.pWaveFormat->nSamplesPerSec : 0;
            *seconds = rate > 0 ? (double)s->sampleCount / rate : 0.0;
            return S_OK;
        }
        return DarvixGetStreamLength(&s->reader, seconds);
    }
    HRESULT STDMETHODCALLTYPE Read(YQFILTERSTREAM stream, void* buffer, LONG count, LONG* read) override;
    HRESULT STDMETHODCALLTYPE ReadFrame(YQFILTERSTREAM stream, void** frame, DWORD*) override;
    HRESULT STDMETHODCALLTYPE SaveData(YQFILTERFILE file, WRITE_STATUS* status, YQWRITEPROGRESS progress) override;
    HRESULT STDMETHODCALLTYPE SetUserValue(UINT_PTR handle, DWORD value) override
    {
        AviFile* f = asFile(handle);
        if (!f)
            return E_INVALIDARG;
        f->userValue = value;
        return S_OK;
    }

private:
    // Destroys the lists but not the streams they point to, so Close empties them first.
    // AVIFileExit is called only when Open made the matching AVIFileInit.
    static void freeFile(AviFile* f)
    {
        if (f->video)
            YqList_Destroy(f->video);
        if (f->audio)
            YqList_Destroy(f->audio);
        if (f->kinds)
            YqList_Destroy(f->kinds);
        if (f->aviFileInit)
            AVIFileExit();
        deleteBlock(f);
    }
    HRESULT openQuick(AviFile* f, AviStream* s);
    HRESULT openDirect(AviFile* f, AviStream* s, YQSTREAMINFO* wanted);
    DsAviFormatPage page_;
};

HRESULT DsAviFilter::Open(LPCSTR path, DWORD mode, YQFILTERFILE* out)
{
    if (!out || !path)
        return E_INVALIDARG;
    *out = 0;
    AviFile* f = newBlock<AviFile>();
    if (!f)
        return E_OUTOFMEMORY;
    f->mode = mode;
    lstrcpynA(f->path, path, MAX_PATH);
    f->reversed = (mode & kReversed) != 0;
    HRESULT hr = YqList_CreateExZ(&f->kinds, sizeof(DWORD), 4, 4, YQLIST_OPT_FIXEDSIZE, nullptr, nullptr, nullptr);
    if (FAILED(hr)) {
        freeFile(f);
        return hr;
    }
    f->needsDirectShow = true;
    // The library's answer is taken only on S_OK. S_FALSE for a stream of another kind, or an
    // error, leaves needsDirectShow set, and the splitter graph below decides.
    if (mode & YQOPEN_INFO) {
        AVIFileInit();
        f->aviFileInit = true;
        hr = vfwKinds(f->path, f->kinds);
        if (hr == S_OK) {
            f->needsDirectShow = false;
            f->kindsFromVfw = true;
        }
    }
    if (f->needsDirectShow) {
        hr = directShowKinds(f);
        if (FAILED(hr)) {
            freeFile(f);
            return hr;
        }
        fillUnknownKinds(f);
    }
    hr = YqList_CreateExZ(&f->video, sizeof(void*), 4, 4, 0, nullptr, nullptr, nullptr);
    if (SUCCEEDED(hr))
        hr = YqList_CreateExZ(&f->audio, sizeof(void*), 4, 4, 0, nullptr, nullptr, nullptr);
    if (FAILED(hr)) {
        freeFile(f);
        return hr;
    }
    *out = (YQFILTERFILE)f;
    if (mode & YQOPEN_INFO)
        return S_OK;
    // A file whose video no decoder takes still opens: its audio reads.
    hr = S_OK;
    // Each video stream is opened and closed again as a trial, since building its graph is what
    // shows whether a decoder takes it.
    for (LONG i = 0; i < f->kinds->count; ++i) {
        if (kindAt(f->kinds, i) != YQSTREAM_VIDEO)
            continue;
        YQFILTERSTREAM s = 0;
        // OpenStream mirrors the index of a reversed file again, so it is mirrored here first: of
        // 3 streams, entry 0 is asked for as 2 and becomes 0 again.
        const LONG index = f->reversed ? f->kinds->count - i - 1 : i;
        if (FAILED(OpenStream(*out, index, 0, nullptr, &s)))
            hr = kNoVideoDecoder;
        else
            CloseStream(s);
    }
    return hr;
}

HRESULT DsAviFilter::Close(YQFILTERFILE file)
{
    AviFile* f = asFile(file);
    if (!f)
        return E_INVALIDARG;
    // CloseStream takes the record out of its list, so the count falls and the loop ends; this
    // relies on each listed stream having its owner set. The streams go before the writer's graph,
    // which is closed after them.
    for (HYQLIST l : {f->video, f->audio})
        while (listCount(l) > 0)
            CloseStream((YQFILTERSTREAM)streamAt(l, l->count - 1));
    if (f->writer.pGraph && !f->writer.isReader)
        DarvixClose(&f->writer);
    freeRecord(&f->writer);
    freeFile(f);
    return S_OK;
}

HRESULT DsAviFilter::GetFileInfo(YQFILTERFILE file, YQFILEINFO* info, DWORD flags)
{
    HRESULT hr = fillTypeOnlyFileInfo(file, info, flags);
    if (FAILED(hr))
        return hr;
    AviFile* f = asFile(file);
    info->streamCount = listCount(f->kinds);
    for (LONG i = 0; i < info->streamCount; ++i)
        info->streamKindMask |= kindAt(f->kinds, i);
    return S_OK;
}

HRESULT DsAviFilter::openQuick(AviFile* f, AviStream* s)
{
    PAVIFILE file = nullptr;
    HRESULT hr = AVIFileOpenA(&file, f->path, OF_READ | OF_SHARE_DENY_WRITE, nullptr);
    if (FAILED(hr))
        return hr;
    PAVISTREAM as = nullptr;
    hr = AVIFileGetStream(file, &as, 0, s->index);
    if (SUCCEEDED(hr)) {
        s->sampleCount = AVIStreamLength(as);
        s->start = AVIStreamStart(as);
        AVIStreamInfoA(as, &s->vfwInfo, sizeof s->vfwInfo);
        LONG size = 0;
        // The first call passes no buffer and just learns the size. A format that is empty or of 1
        // MiB and more is not read, and the stream then opens without one.
        if (SUCCEEDED(AVIStreamReadFormat(as, (LONG)s->start, nullptr, &size)) && size > 0 && size < (1 << 20)) {
            // The extra room lets a format shorter than the full header structures be read through
            // either of them without leaving the block.
            void* format = allocBlock((SIZE_T)size + sizeof(BITMAPINFOHEADER) + sizeof(WAVEFORMATEX));
            if (!format) {
                hr = E_OUTOFMEMORY;
            } else if (FAILED(hr = AVIStreamReadFormat(as, (LONG)s->start, format, &size))) {
                freeBlock(format);
            } else if (s->vfwInfo.fccType == streamtypeVIDEO) {
                // The record takes over the block, and it is freed with the record when the stream
                // closes.
                s->reader.pVideoHeader = (BITMAPINFOHEADER*)format;
                // The rate is a fraction: 30000 over a scale of 1001 gives about 29.97 frames per
                // second. A scale of 0 gives 0.
                s->reader.framesPerSecond =
                    s->vfwInfo.dwScale ? (double)s->vfwInfo.dwRate / s->vfwInfo.dwScale : 0.0;
            } else {
                s->reader.pWaveFormat = (WAVEFORMATEX*)format;
                s->byteLength = (LONGLONG)s->vfwInfo.dwSampleSize * s->sampleCount;
            }
        }
        AVIStreamRelease(as);
    }
    AVIFileRelease(file);
    return hr;
}

HRESULT DsAviFilter::openDirect(AviFile* f, AviStream* s, YQSTREAMINFO* wanted)
{
    HRESULT hr = openSplitter(f, &s->reader, f->dvSplitter);
    if (FAILED(hr))
        return hr;
    if (s->kind != YQSTREAM_AUDIO && s->kind != YQSTREAM_VIDEO)
        return E_INVALIDARG;
    // A format asked for by the caller is copied, because the record frees its own blocks when the
    // stream closes. It also replaces the automatic choice below, so no decoder filter is added
    // for it here.
    if (wanted && wanted->kind == s->kind && wanted->format) {
        if (s->kind == YQSTREAM_AUDIO) {
            const WAVEFORMATEX* w = (const WAVEFORMATEX*)wanted->format;
            s->reader.pWaveFormat = (WAVEFORMATEX*)copyBlock(w, waveFormatSize(w));
        } else {
            const BITMAPINFOHEADER* b = (const BITMAPINFOHEADER*)wanted->format;
            s->reader.pVideoHeader = (BITMAPINFOHEADER*)copyBlock(b, bitmapFormatSize(b));
            s->reader.framesPerSecond = wanted->frameRate;
        }
        if (!s->reader.pWaveFormat && !s->reader.pVideoHeader)
            return E_OUTOFMEMORY;
    }
    // Has to be set before presetUncompressed, which looks for an output of this kind.
    s->reader.streamKind = s->kind;
    // A compressed stream is delivered decoded, through the system's video
    // decompressor or audio codec wrapper after the splitter.
    if (!s->reader.pWaveFormat && !s->reader.pVideoHeader && presetUncompressed(&s->reader)) {
        hr = DarvixAddFilter(&s->reader, s->kind == YQSTREAM_VIDEO ? kAviDecompressor : kAcmWrapper, 0);
        if (FAILED(hr))
            return hr;
    }
    hr = DarvixStartRaw(&s->reader);
    if (FAILED(hr))
        return hr;
    LARGE_INTEGER n = {};
    // Asked of the running graph, after the decoder and format are settled. Read, ReadFrame and
    // Seek take their end of stream from this count.
    hr = DarvixGetNumSamples(&s->reader, &n);
    s->sampleCount = n.QuadPart;
    return hr;
}

HRESULT DsAviFilter::OpenStream(YQFILTERFILE file, LONG index, DWORD mode, YQSTREAMINFO* wanted, YQFILTERSTREAM* out)
{
    AviFile* f = asFile(file);
    if (!out)
        return E_INVALIDARG;
    *out = 0;
    const LONG n = f ? listCount(f->kinds) : 0;
    if (!f || index < 0 || index >= n)
        return E_INVALIDARG;
    // From here on the index is in the file's own order, which is how the kinds list, the record
    // and openQuick use it.
    if (f->reversed)
        index = n - index - 1;
    AviStream* s = newBlock<AviStream>();
    if (!s)
        return E_OUTOFMEMORY;
    s->mode = mode;
    s->index = index;
    s->owner = f;
    s->kind = kindAt(f->kinds, index);
    HRESULT hr;
    // The quick path needs both an information-only request and kinds that came from the Video for
    // Windows library. Such a stream can describe itself but delivers no data.
    if (!f->needsDirectShow && (mode & YQOPEN_INFO)) {
        s->quick = true;
        hr = openQuick(f, s);
        s->reader.streamKind = s->kind;
    } else {
        hr = openDirect(f, s, wanted);
    }
    if (SUCCEEDED(hr))
        hr = YqList_InsertList(s->kind == YQSTREAM_VIDEO ? f->video : f->audio, -1, &s, 1);
    // A stream that failed to open or to enter its list is in no list, so it is freed directly and
    // out stays 0.
    if (FAILED(hr)) {
        s->owner = nullptr;
        freeStreamRecord(s);
        return hr;
    }
    *out = (YQFILTERSTREAM)s;
    return S_OK;
}

HRESULT DsAviFilter::CloseStream(YQFILTERSTREAM stream)
{
    AviStream* s = asStream(stream);
    if (!s)
        return E_INVALIDARG;
    // The record is looked for in both lists, so the caller need not know its kind. It has to
    // leave the list before it is freed, or Close would close it again.
    if (AviFile* f = s->owner) {
        for (HYQLIST l : {f->video, f->audio}) {
            const LONG i = l ? YqList_FindSpecificItemRange(l, 0, l->count, s) : -1;
            if (i >= 0)
                YqList_DeleteList(l, i, 1, FALSE);
        }
    }
    freeStreamRecord(s);
    return S_OK;
}

HRESULT DsAviFilter::Seek(YQFILTERSTREAM stream, LONGLONG offset, DWORD origin, LONGLONG* out)
{
    AviStream* s = asStream(stream);
    if (!s)
        return E_INVALIDARG;
    LONGLONG target = 0;
    if (FAILED(seekTarget(s->position, s->sampleCount, offset, origin, &target)))
        return E_INVALIDARG;
    HRESULT hr = S_OK;
    if (target != s->position) {
        // From frame 100, a target of 109 is reached by reading 9 frames, while 110 is sought.
        // ReadFrame advances the position, so the loop ends at the target or at the first failure.
        if (s->kind == YQSTREAM_VIDEO && target > s->position && target - s->position < 10) {
            // A few frames ahead are read rather than sought.
            while (s->position < target && SUCCEEDED(hr)) {
                void* bits = nullptr;
                hr = ReadFrame(stream, &bits, nullptr);
            }
        } else {
            s->position = target;
            LARGE_INTEGER p;
            p.QuadPart = target;
            hr = DarvixSeekStream(&s->reader, p);
        }
    }
    // Reported even after a failure, so the caller learns where the position stands; reading ahead
    // may have stopped before the target.
    if (out)
        *out = s->position;
    return hr;
}

HRESULT DsAviFilter::Read(YQFILTERSTREAM stream, void* buffer, LONG count, LONG* read)
{
    AviStream* s = asStream(stream);
    if (read)
        *read = 0;
    if (!s || s->kind != YQSTREAM_AUDIO || count < 0 || !buffer)
        return E_INVALIDARG;
    if (s->position >= s->sampleCount)
        return kEndOfStream;
    DWORD got = 0;
    HRESULT hr = DarvixReadAudioSamples(&s->reader, buffer, (DWORD)count, &got);
    // Keeps the position and the reported count within what was asked for, whatever the reader
    // returns.
    if (got > (DWORD)count)
        got = (DWORD)count;
    s->position += got;
    if (read)
        *read = (LONG)got;
    return hr;
}

HRESULT DsAviFilter::ReadFrame(YQFILTERSTREAM stream, void** frame, DWORD*)
{
    AviStream* s = asStream(stream);
    if (frame)
        *frame = nullptr;
    if (!s || !frame || s->kind != YQSTREAM_VIDEO)
        return E_INVALIDARG;
    if (s->position >= s->sampleCount)
        return kEndOfStream;
    const void* bits = nullptr;
    // The pointer is passed on without a copy, so no buffer is allocated here and the caller has
    // none to free. The position moves on success alone.
    HRESULT hr = DarvixGetFrameBits(&s->reader, &bits, nullptr);
    if (SUCCEEDED(hr)) {
        *frame = (void*)bits;
        ++s->position;
    }
    return hr;
}

HRESULT DsAviFilter::GetStreamInfo(YQFILTERSTREAM stream, YQSTREAMINFO* info, DWORD)
{
    AviStream* s = asStream(stream);
    if (!s || !info)
        return E_INVALIDARG;
    // Frames are handed out as uncompressed RGB of the stream's depth.
    HRESULT hr = describeStream(info, index_, s->kind, s->index, s->reader, s->sampleCount, true);
    // The name in the description is replaced by that of the stream's codec. Streams opened
    // through a graph have a handler of 0 and get text 8.
    if (SUCCEEDED(hr) && s->kind == YQSTREAM_VIDEO)
        codecName(s->vfwInfo.fccHandler, info->formatName, sizeof info->formatName);
    return hr;
}

HRESULT DsAviFilter::SetFileInfo(HWND owner, YQFILEINFO* info, DWORD flags)
{
    if (!(flags & 1))
        return E_NOTIMPL;
    YQDXAVISETTINGS block = {};
    // The zeroed block takes at most its own size from the caller's data, so shorter data leaves
    // the remaining fields at zero and longer data is cut.
    if (info && info->extra && info->extraSize)
        memcpy(&block, info->extra, info->extraSize < sizeof block ? info->extraSize : sizeof block);
    if (info) {
        // Taken from the current stream kinds, whatever the stored data said.
        block.hasAudio = (info->streamKindMask & YQSTREAM_AUDIO) ? 1 : 0;
        block.hasVideo = (info->streamKindMask & YQSTREAM_VIDEO) ? 1 : 0;
    }
    // Cancelling counts as success and leaves the caller's settings untouched.
    if (!runDsAviSettingsDialog(owner, &block) || !info)
        return S_OK;
    // A block that is large enough is reused; otherwise it is replaced. If the allocation fails,
    // extraSize goes to 0 along with the null pointer, so the two stay in step.
    if (!info->extra || info->extraSize < sizeof block) {
        freeBlock(info->extra);
        info->extra = allocBlock(sizeof block);
        info->extraSize = info->extra ? sizeof block : 0;
    }
    if (info->extra)
        memcpy(info->extra, &block, sizeof block);
    return S_OK;
}

HRESULT DsAviFilter::Create(LPCSTR path, DWORD flags, YQFILTERFILE* out, void* data, DWORD size)
{
    if (!out || !path)
        return E_INVALIDARG;
    *out = 0;
    AviFile* f = newBlock<AviFile>();
    if (!f)
        return E_OUTOFMEMORY;
    lstrcpynA(f->path, path, MAX_PATH);
    WCHAR wide[MAX_PATH];
    toWide(path, wide);
    HRESULT hr = DarvixCreateRaw(wide, &f->writer, flags);
    if (FAILED(hr)) {
        freeRecord(&f->writer);
        freeFile(f);
        return hr;
    }
    hr = DarvixAddFilter(&f->writer, kAviMux, 0);
    if (SUCCEEDED(hr) && f->writer.pLastFilter) {
        // Streams fed from files are interleaved fully, each buffer in
        // time order, which every multiplexer writes.
        IConfigInterleaving* interleaving = nullptr;
        if (SUCCEEDED(f->writer.pLastFilter->QueryInterface(IID_IConfigInterleaving, (void**)&interleaving)) &&
            interleaving) {
            interleaving->put_Mode(INTERLEAVE_FULL);
            interleaving->Release();
        }
    }
    // Settings are used only when the whole block is there; without them the names stay empty and
    // no compressor is used. The limit of 255 stops each copy within its field, even if the field
    // has no terminating null.
    if (SUCCEEDED(hr) && data && size >= sizeof(YQDXAVISETTINGS)) {
        const YQDXAVISETTINGS* block = (const YQDXAVISETTINGS*)data;
        lstrcpynW(f->videoCompressor, block->videoCompressor, 255);
        lstrcpynW(f->audioCompressor, block->audioCompressor, 255);
        f->audioFormatIndex = block->audioFormatIndex;
    }
    if (SUCCEEDED(hr))
        hr = YqList_CreateExZ(&f->video, sizeof(void*), 4, 4, 0, nullptr, nullptr, nullptr);
    if (SUCCEEDED(hr))
        hr = YqList_CreateExZ(&f->audio, sizeof(void*), 4, 4, 0, nullptr, nullptr, nullptr);
    // The lists and the multiplexer come after the graph, so these failures have to close the
    // graph as well as free the record.
    if (FAILED(hr)) {
        DarvixClose(&f->writer);
        freeRecord(&f->writer);
        freeFile(f);
        return hr;
    }
    *out = (YQFILTERFILE)f;
    return S_OK;
}

HRESULT DsAviFilter::AddStream(YQFILTERFILE file, DWORD, IStream* source, const void*, YQSTREAMINFO* info)
{
    AviFile* f = asFile(file);
    if (!f || !info || !info->format || !source || !f->video)
        return E_INVALIDARG;
    if (info->kind != YQSTREAM_AUDIO && info->kind != YQSTREAM_VIDEO)
        return E_INVALIDARG;
    AviStream* s = newBlock<AviStream>();
    if (!s)
        return E_OUTOFMEMORY;
    // Each stream works on its own record made from the writer's, so its format and kind do not
    // disturb those of the other streams.
    if (!copyRecord(&s->reader, f->writer)) {
        deleteBlock(s);
        return E_OUTOFMEMORY;
    }
    s->kind = info->kind;
    LPCWSTR compressor = nullptr;
    LONG formatIndex = 0;
    if (info->kind == YQSTREAM_AUDIO) {
        const WAVEFORMATEX* w = (const WAVEFORMATEX*)info->format;
        s->reader.pWaveFormat = (WAVEFORMATEX*)copyBlock(w, waveFormatSize(w));
        // An empty name leaves the compressor null, and the stream is written as it comes. The
        // format index is passed only together with an audio compressor; video uses 0.
        if (f->audioCompressor[0]) {
            compressor = f->audioCompressor;
            formatIndex = f->audioFormatIndex;
        }
    } else {
        const BITMAPINFOHEADER* b = (const BITMAPINFOHEADER*)info->format;
        s->reader.pVideoHeader = (BITMAPINFOHEADER*)copyBlock(b, bitmapFormatSize(b));
        s->reader.framesPerSecond = info->frameRate;
        if (f->videoCompressor[0])
            compressor = f->videoCompressor;
    }
    HRESULT hr = (s->reader.pWaveFormat || s->reader.pVideoHeader) ? S_OK : E_OUTOFMEMORY;
    s->reader.streamKind = info->kind;
    if (SUCCEEDED(hr))
        hr = DarvixCreateStream(&s->reader, compressor, formatIndex);
    if (SUCCEEDED(hr))
        hr = YqList_InsertList(s->kind == YQSTREAM_VIDEO ? f->video : f->audio, -1, &s, 1);
    // The source has not been referenced yet at this point, so it is not released here.
    if (FAILED(hr)) {
        DarvixCloseStream(&s->reader);
        freeRecord(&s->reader);
        deleteBlock(s);
        return hr;
    }
    // The stream is already in its list, so the two counts add up to the number of streams so far
    // and the first one gets 0.
    s->index = f->video->count + f->audio->count - 1;
    s->owner = f;
    s->source = source;
    // The reference keeps the source alive until the stream is closed, since the workers read from
    // it long after this call returns.
    source->AddRef();
    return S_OK;
}

HRESULT DsAviFilter::SaveData(YQFILTERFILE file, WRITE_STATUS* status, YQWRITEPROGRESS progress)
{
    AviFile* f = asFile(file);
    if (!f || !f->video || !f->audio)
        return E_INVALIDARG;
    f->maxFrameSize = f->framesWritten = f->maxAlign = f->samplesWritten = 0;
    LONGLONG frames = 0, samples = 0, firstFrameSize = 0;
    for (LONG i = 0; i < f->video->count; ++i) {
        AviStream* s = streamAt(f->video, i);
        const DWORD frameSize = s->reader.pVideoHeader ? s->reader.pVideoHeader->biSizeImage : 0;
        // A frame size of 0 would divide by zero below, and one above 0x7FFFFFFF would not fit the
        // LONG that holds the maximum.
        if (!frameSize || frameSize > 0x7FFFFFFF)
            return YQ_E_UNSUPPORTED;
        const LONGLONG bytes = remainingBytes(s->source);
        // A source that cannot be measured counts as 0xFFFFFFFF frames. The figure serves the
        // progress estimate; the worker goes on until the source yields nothing.
        s->toWrite = bytes < 0 ? 0xFFFFFFFFLL : bytes / frameSize;
        frames += s->toWrite;
        if (i == 0)
            firstFrameSize = frameSize;
        if ((LONG)frameSize > f->maxFrameSize)
            f->maxFrameSize = (LONG)frameSize;
    }
    for (LONG i = 0; i < f->audio->count; ++i) {
        AviStream* s = streamAt(f->audio, i);
        const DWORD align = s->reader.pWaveFormat ? s->reader.pWaveFormat->nBlockAlign : 0;
        if (!align || align > 0x10000)
            return YQ_E_UNSUPPORTED;
        const LONGLONG bytes = remainingBytes(s->source);
        s->toWrite = bytes < 0 ? 0xFFFFFFFFLL : bytes / align;
        samples += s->toWrite;
        if ((LONG)align > f->maxAlign)
            f->maxAlign = (LONG)align;
    }
    LONGLONG step = 1;
    // Progress adds bytes of frames, at the first stream's frame size, to audio sample frames. 100
    // frames of 307200 and 441000 samples make 31161000, so with a total of 100 one step is
    // 311610.
    if (status && status->total > 0)
        step = (firstFrameSize * frames + samples) / status->total;
    // Short saves can give a step of 0, by which the progress line would divide.
    if (step < 1)
        step = 1;
    // The graph is started before the workers, because they begin to write as soon as they exist.
    HRESULT hr = DarvixStartRaw(&f->writer);
    if (FAILED(hr))
        return hr;
    HANDLE workers[2] = {};
    if (f->audio->count)
        workers[0] = CreateThread(nullptr, 0, audioWorker, f, 0, nullptr);
    if (f->video->count)
        workers[1] = CreateThread(nullptr, 0, videoWorker, f, 0, nullptr);
    // One worker may be running although the other could not be created, so this does not return.
    // The loop is skipped, and the code after it stops the graph and joins the worker.
    if ((f->audio->count && !workers[0]) || (f->video->count && !workers[1]))
        hr = E_FAIL;
    while (SUCCEEDED(hr)) {
        // Called before the first wait and then about once a second, on the caller's thread. Half
        // of the example above, 50 frames and 220500 samples, gives 15580500 / 311610 = 50. A
        // false answer cancels the save.
        if (progress && !progress(status, ((LONGLONG)f->samplesWritten + firstFrameSize * f->framesWritten) / step)) {
            hr = YQ_E_CANCELLED;
            break;
        }
        bool running = false;
        for (HANDLE w : workers) {
            if (!w)
                continue;
            DWORD code = 0;
            // A wait of zero only asks whether the thread has ended; its exit code means something
            // only then.
            if (WaitForSingleObject(w, 0) != WAIT_OBJECT_0) {
                running = true;
            } else if (GetExitCodeThread(w, &code) && FAILED((HRESULT)code)) {
                hr = (HRESULT)code;
            }
        }
        // Without any stream no worker exists and the loop ends here, so the wait below has at
        // least one valid handle.
        if (!running || FAILED(hr))
            break;
        // With a single worker the array starts at its handle, because a null handle would make
        // the wait fail. The wait ends early once the threads waited for are done.
        WaitForMultipleObjects(workers[0] && workers[1] ? 2 : 1, workers[0] ? workers : workers + 1, TRUE, 1000);
    }
    // Stopping the graph makes the workers' writes fail at once; both are
    // joined before the streams and sources can go.
    DarvixStopRaw(&f->writer);
    for (HANDLE w : workers) {
        if (!w)
            continue;
        // The workers use the file record and its streams, which the caller may close as soon as
        // this returns, so the wait has no time limit.
        WaitForSingleObject(w, INFINITE);
        DWORD code = 0;
        // The first result is kept. After a cancel, the write errors caused by stopping the graph
        // do not replace YQ_E_CANCELLED.
        if (SUCCEEDED(hr) && GetExitCodeThread(w, &code) && FAILED((HRESULT)code))
            hr = (HRESULT)code;
        CloseHandle(w);
    }
    return hr;
}

}  // namespace

CYqFileFilter* createDsAviFilter()
{
    // Gives null when memory runs out, so the caller has to test the result.
    return new (std::nothrow) DsAviFilter();
}

}  // namespace yqfileio
