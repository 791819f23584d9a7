// avifilter.cpp - the AVI file filter through Video for Windows: files
// opened with the AVIFile library, video frames decoded by its frame
// decoder (the installed video codecs), compressed audio converted to PCM
// by the compression manager.  Writing is in aviwriter.cpp.
#include "avifilter.h"
#include "avitemplates.h"
#include "codeclist.h"
#include "talunk/audioformat.h"
#include "talunk/riff.h"
#include <new>

namespace yqfileio {

// Codes at or above zero pass through unchanged, so positive success values survive the mapping.
// Failures are folded into a smaller set: an unsupported format, a bad format and a failed write
// all come out as the same code, and a failure not listed gets the default one.
HRESULT mapAviError(HRESULT hr)
{
    if (hr >= 0)
        return hr;
    switch (hr) {
    case AVIERR_UNSUPPORTED:
    case AVIERR_BADFORMAT:
    case AVIERR_FILEWRITE: return (HRESULT)0x8004E009L;
    case AVIERR_MEMORY: return E_OUTOFMEMORY;
    case AVIERR_FILEREAD: return (HRESULT)0x8004E008L;
    case AVIERR_FILEOPEN: return (HRESULT)0x8004E007L;
    case AVIERR_USERABORT: return (HRESULT)0x8004E00CL;
    default: return (HRESULT)0x8004E012L;
    }
}

// The result is a single kind bit, which GetFileInfo ORs into a mask. A type outside the four
// gives 0, and callers take that as a stream of no known kind: GetFileInfo leaves it out of the
// duration and OpenStream sets up neither a decoder nor a conversion for it.
DWORD kindOfAviType(FOURCC type)
{
    if (type == streamtypeAUDIO) return YQSTREAM_AUDIO;
    if (type == streamtypeVIDEO) return YQSTREAM_VIDEO;
    if (type == streamtypeMIDI) return YQSTREAM_MIDI;
    if (type == streamtypeTEXT) return YQSTREAM_TEXT;
    return 0;
}

// This is not an exact inverse of kindOfAviType: a kind of 0 or a combined mask falls to the
// default and comes back as audio.
FOURCC aviTypeOfKind(DWORD kind)
{
    switch (kind) {
    case YQSTREAM_VIDEO: return streamtypeVIDEO;
    case YQSTREAM_MIDI: return streamtypeMIDI;
    case YQSTREAM_TEXT: return streamtypeTEXT;
    default: return streamtypeAUDIO;
    }
}

namespace {

const HRESULT kReadError = (HRESULT)0x8004E008L;
// The top bit is clear, so FAILED() is false for this value. Open returns it together with a
// usable file handle; code that compares the result with S_OK sees the difference, code that tests
// FAILED() carries on.
const HRESULT kNoVideoDecoder = (HRESULT)0x0004E006L;

// The description of the installed codec whose handler is code, if one
// opens for query.
bool describeInstalledCodec(FOURCC code, LPSTR text, int size)
{
    ICINFO info = {};
    info.dwSize = sizeof(info);
    for (DWORD i = 0; ICInfo(ICTYPE_VIDEO, i, &info); ++i) {
        // Handler codes are compared byte by byte in lower case, because the same codec may be
        // registered as "CVID" and named "cvid" in a file.
        if (mmioFOURCC(tolower(info.fccHandler & 0xFF), tolower((info.fccHandler >> 8) & 0xFF),
                       tolower((info.fccHandler >> 16) & 0xFF), tolower(info.fccHandler >> 24)) !=
            mmioFOURCC(tolower(code & 0xFF), tolower((code >> 8) & 0xFF), tolower((code >> 16) & 0xFF),
                       tolower(code >> 24)))
            continue;
        // The driver is opened first with the code as the file spells it, then with its upper-case
        // form, so "cvid" is tried as "cvid" and then as "CVID". The first enumerated match
        // decides: if neither spelling gives a description, the search ends with false.
        for (int attempt = 0; attempt < 2; ++attempt) {
            FOURCC c = code;
            if (attempt == 1) {
                char up[5] = {};
                memcpy(up, &code, 4);
                CharUpperBuffA(up, 4);
                memcpy(&c, up, 4);
            }
            HIC ic = ICOpen(ICTYPE_VIDEO, c, ICMODE_QUERY);
            if (!ic)
                continue;
            ICINFO got = {};
            got.dwSize = sizeof(got);
            bool ok = ICGetInfo(ic, &got, sizeof(got)) != 0;
            ICClose(ic);
            if (ok) {
                WideCharToMultiByte(CP_ACP, 0, got.szDescription, -1, text, size, nullptr, nullptr);
                // WideCharToMultiByte leaves the text without a terminator when the buffer is too
                // small, so the last byte is forced to zero.
                text[size - 1] = 0;
                return true;
            }
        }
        return false;
    }
    return false;
}

}  // namespace

// The text is built in steps that overwrite each other: first the four characters of the code,
// then the installed codec's description if there is one. The generic text 10009 is loaded for a
// zero handler, or when the text is still the bare "DIB " after the lookup. A null buffer or a
// size below 1 is ignored.
void codecDescription(FOURCC handler, LPSTR text, int size)
{
    if (!text || size <= 0)
        return;
    text[0] = 0;
    if (handler) {
        char code[5] = {};
        memcpy(code, &handler, 4);
        copyText(text, size, code);
        describeInstalledCodec(handler, text, size);
    }
    if (!handler || !strcmp(text, "DIB "))
        loadText(10009, text, size);
}

namespace {

AviFile* asFile(YQFILTERFILE h) { return (AviFile*)h; }
AviStream* asStream(YQFILTERSTREAM h) { return (AviStream*)h; }

// The decoded frame at a position; null when the decoder fails or the
// coded frames up to it are damaged (the decoder is not given those).
const BITMAPINFOHEADER* decodedFrame(AviStream* s, PGETFRAME decoder, LONG at)
{
    if (!rleFramesIntact(s, at))
        return nullptr;
    // The system's frame reader gives a wrong picture for the first frame
    // after a jump; the frame before is asked for first, so that the one
    // wanted follows in order.
    if (decoder == s->decoder && at != s->lastDecoded + 1 && at > s->start) {
        AVIStreamGetFrame(decoder, at - 1);
    } else if (decoder == s->decoder && at != s->lastDecoded + 1) {
        AVIStreamGetFrame(decoder, at);
    }
    const BITMAPINFOHEADER* frame = (const BITMAPINFOHEADER*)AVIStreamGetFrame(decoder, at);
    if (decoder == s->decoder)
        s->lastDecoded = frame ? at : -2;
    return frame;
}

// A frame that can't be decoded answers false, the same as a frame of another format, so
// tryDecoder does not refuse a decoder for failing on this one frame.
bool isBitfieldsFrame(AviStream* s, PGETFRAME decoder, LONG at)
{
    const BITMAPINFOHEADER* f = decodedFrame(s, decoder, at);
    return f && f->biCompression == BI_BITFIELDS;
}

// A decoder for the request, accepted unless it yields bit-field frames.
// 0: refused; 1: accepted; 2: yields bit fields (closed).
int tryDecoder(AviStream* s, LONG start, LPBITMAPINFOHEADER wanted, PGETFRAME* out)
{
    PGETFRAME d = AVIStreamGetFrameOpen(s->avi, wanted);
    if (!d)
        return 0;
    if (isBitfieldsFrame(s, d, start)) {
        AVIStreamGetFrameClose(d);
        return 2;
    }
    *out = d;
    return 1;
}

// The frame decoder for a wanted 8-bit or other format that was refused.
PGETFRAME fallbackDecoder(AviStream* s, const BITMAPINFOHEADER* wanted)
{
    enum Request { kDefault, kBestDisplay, kEightBit, kStop };
    static const char* const paletteHandlers[] = {"DIB ", "RLE ", "RLE4", "RLE8", "MRLE", "mrle", "None"};
    Request r = kDefault;
    // A wanted depth other than 8 starts with the decoder's default format. An 8-bit wish starts
    // with an explicit 8-bit request, except for the listed handlers, which start with the best
    // display format.
    if (wanted->biBitCount == 8) {
        r = kEightBit;
        for (const char* h : paletteHandlers)
            if (s->header.fccHandler == mmioFOURCC(h[0], h[1], h[2], h[3]))
                r = kBestDisplay;
    }
    // An 8-bit format is a header followed by its colour table, so room for 256 entries sits
    // directly behind the header that is passed on.
    struct { BITMAPINFOHEADER h; RGBQUAD colours[256]; } eight = {};
    eight.h.biSize = sizeof(BITMAPINFOHEADER);
    eight.h.biWidth = s->header.rcFrame.right - s->header.rcFrame.left;
    eight.h.biHeight = s->header.rcFrame.bottom - s->header.rcFrame.top;
    eight.h.biPlanes = 1;
    eight.h.biBitCount = 8;
    // This flag keeps the loop finite. A refused 8-bit request goes on to best display and then to
    // the default; if the default yields bit fields it would return to 8-bit, and without the flag
    // the three would go round for ever.
    bool eightRefused = false;
    const LONG start = (LONG)s->start;
    while (r != kStop) {
        PGETFRAME d = nullptr;
        int got = 0;
        switch (r) {
        case kEightBit:
            got = tryDecoder(s, start, &eight.h, &d);
            if (got == 0) {
                eightRefused = true;
                r = kBestDisplay;
            } else {
                if (got == 1)
                    AVIStreamGetFrameClose(d);
                r = kStop;
            }
            break;
        case kBestDisplay:
            // The flag value takes the place of a format pointer here; AVIStreamGetFrameOpen
            // recognises it and picks a format suited to the display.
            got = tryDecoder(s, start, (LPBITMAPINFOHEADER)AVIGETFRAMEF_BESTDISPLAYFMT, &d);
            if (got == 1)
                return d;
            r = kDefault;
            break;
        case kDefault:
            got = tryDecoder(s, start, nullptr, &d);
            if (got == 1)
                return d;
            // A default request that is refused outright ends the search. One that yields bit
            // fields (2) leads to the 8-bit request, unless that was refused before.
            r = (got == 0 || eightRefused) ? kStop : kEightBit;
            break;
        case kStop: break;
        }
    }
    return nullptr;
}

// The order matters: the header is unprepared while the conversion stream is open and its buffers
// exist, then the stream is closed, then the buffers are freed. Everything is reset at the end, so
// a second call finds no stream and no prepared header.
void freeConversion(AviStream* s)
{
    if (s->acmPrepared) {
        // Unpreparing needs the buffer lengths the header was prepared with, but decodeNextChunk
        // shortens cbSrcLength to the bytes it read. The full lengths were kept in dwSrcUser and
        // dwDstUser for this.
        s->acmHeader.cbSrcLength = (DWORD)s->acmHeader.dwSrcUser;
        s->acmHeader.cbDstLength = (DWORD)s->acmHeader.dwDstUser;
        acmStreamUnprepareHeader(s->acm, &s->acmHeader, 0);
        s->acmPrepared = false;
    }
    if (s->acm)
        acmStreamClose(s->acm, 0);
    s->acm = nullptr;
    freeBlock(s->acmHeader.pbSrc);
    freeBlock(s->acmHeader.pbDst);
    s->acmHeader = ACMSTREAMHEADER{};
}

// Works on half-built records too, and OpenStream uses it on its failure paths. It does not take
// the stream out of the owner's list; CloseStream does that before it calls here.
void freeStreamRecord(AviStream* s)
{
    // The frame decoder was opened on s->avi, so it is closed before the stream is released.
    if (s->decoder)
        AVIStreamGetFrameClose(s->decoder);
    if (s->avi)
        s->avi->Release();
    freeCompressOptions(s->options);
    freeBlock(s->sourceFormat);
    // For PCM sources delivered is the same pointer as sourceFormat, and freeing both would free
    // one block twice.
    if (s->delivered != s->sourceFormat)
        freeBlock(s->delivered);
    freeBlock(s->target);
    freeConversion(s);
    if (s->source)
        s->source->Release();
    delete s;
}

// Conversion of the stream's source audio to target (tag and bits kept,
// channels and rate from the source).
HRESULT setUpConversion(AviStream* s, const WAVEFORMATEX* target)
{
    const HRESULT kNoConversion = YQ_E_NODECODER;
    const DWORD targetSize = waveFormatSize(target);
    DWORD maxSize = 0;
    // acmFormatSuggest writes a complete format into dest, which may be longer than the target.
    // The block is therefore sized by the largest format the installed drivers report, and never
    // below the target or a plain WAVEFORMATEX, also when the metric can't be read.
    acmMetrics(nullptr, ACM_METRIC_MAX_SIZE_FORMAT, &maxSize);
    if (maxSize < targetSize)
        maxSize = targetSize;
    if (maxSize < sizeof(WAVEFORMATEX))
        maxSize = sizeof(WAVEFORMATEX);
    WAVEFORMATEX* dest = (WAVEFORMATEX*)allocBlock(maxSize);
    if (!dest)
        return E_OUTOFMEMORY;
    memcpy(dest, target, targetSize);
    // The flags hold the format tag and bit depth fixed, while the driver fills in the rest. A
    // zero block alignment is refused because later steps divide by it.
    if (acmFormatSuggest(nullptr, s->sourceFormat, dest, maxSize,
                         ACM_FORMATSUGGESTF_WFORMATTAG | ACM_FORMATSUGGESTF_WBITSPERSAMPLE) != 0 ||
        !dest->nBlockAlign) {
        freeBlock(dest);
        return kNoConversion;
    }
    s->delivered = dest;
    if (acmStreamOpen(&s->acm, nullptr, s->sourceFormat, dest, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME) != 0) {
        s->acm = nullptr;
        return kNoConversion;
    }
    const DWORD srcAlign = s->sourceFormat->nBlockAlign ? s->sourceFormat->nBlockAlign : 1;
    DWORD srcBlock = 0;
    // The first question is how much source makes one delivered block. Drivers may refuse so small
    // a size or answer 0, and then the loop below asks with larger amounts.
    if (acmStreamSize(s->acm, dest->nBlockAlign, &srcBlock, ACM_STREAMSIZEF_DESTINATION) != 0 ||
        srcBlock == 0) {
        srcBlock = 0;
        // The request grows by one second of output at a time, up to 256, until the driver's
        // answer is more than one source block. For 44100 Hz 16-bit stereo the first request is
        // 176400 bytes, already a multiple of the 4-byte block.
        for (DWORD n = 1; n <= 256 && srcBlock <= srcAlign; ++n) {
            DWORD want = dest->nAvgBytesPerSec * n;
            want = (want + dest->nBlockAlign - 1) / dest->nBlockAlign * dest->nBlockAlign;
            DWORD got = 0;
            if (acmStreamSize(s->acm, want, &got, ACM_STREAMSIZEF_DESTINATION) == 0)
                srcBlock = got;
        }
        if (srcBlock <= srcAlign)
            return kNoConversion;
    }
    // Whole source blocks per step.
    srcBlock = (srcBlock + srcAlign - 1) / srcAlign * srcAlign;
    // Asked only after srcBlock was rounded up, so that both sizes describe the same step. With
    // 1024-byte source blocks, 1500 bytes become 2048, and the destination size is then for 2048.
    DWORD destBlock = 0;
    if (acmStreamSize(s->acm, srcBlock, &destBlock, ACM_STREAMSIZEF_SOURCE) != 0 || destBlock == 0)
        return kNoConversion;
    // As many whole steps as fit in 32768 bytes are converted at once. A step of 2048 bytes gives
    // 16, a step of 4000 gives 8 (32000 bytes), and a larger step than the limit is taken singly,
    // so n is never 0.
    const DWORD n = srcBlock > 32767 ? 1 : 32768 / srcBlock;
    s->sourceBlockBytes = srcBlock;
    s->destBlockBytes = destBlock;
    s->acmHeader.cbStruct = sizeof(ACMSTREAMHEADER);
    s->acmHeader.pbSrc = (LPBYTE)allocBlock((SIZE_T)srcBlock * n);
    s->acmHeader.pbDst = (LPBYTE)allocBlock((SIZE_T)destBlock * n);
    if (!s->acmHeader.pbSrc || !s->acmHeader.pbDst)
        return E_OUTOFMEMORY;
    s->acmHeader.cbSrcLength = srcBlock * n;
    s->acmHeader.cbDstLength = destBlock * n;
    // The user fields remember the full buffer sizes, since the length fields change with each
    // conversion. decodeNextChunk takes its chunk limit from here, and freeConversion restores the
    // lengths from here.
    s->acmHeader.dwSrcUser = s->acmHeader.cbSrcLength;
    s->acmHeader.dwDstUser = s->acmHeader.cbDstLength;
    if (acmStreamPrepareHeader(s->acm, &s->acmHeader, 0) != 0)
        return kNoConversion;
    // Set only after the prepare call succeeded, because freeConversion unprepares the header on
    // the strength of this flag.
    s->acmPrepared = true;
    DWORD wholeDest = 0;
    const LONGLONG oldLength = s->length;
    // The driver's own figure for the whole source is used when the byte count fits its 32-bit
    // argument. Otherwise the length is scaled from one step: 1,000,000 source bytes with steps of
    // 2048 to 8192 bytes and 4-byte samples give 1,000,000 samples. The arithmetic is in double to
    // avoid overflow and the loss of a partial step.
    if (s->sourceBytes > 0 && s->sourceBytes <= 0xFFFFFFFFll &&
        acmStreamSize(s->acm, (DWORD)s->sourceBytes, &wholeDest, ACM_STREAMSIZEF_SOURCE) == 0)
        s->length = wholeDest / dest->nBlockAlign;
    else
        s->length = (LONGLONG)((double)s->sourceBytes / srcBlock * destBlock / dest->nBlockAlign);
    // Delivered samples per former length unit; an empty stream gets 1.0 instead of a division by
    // zero.
    s->ratio = oldLength ? (double)s->length / (double)oldLength : 1.0;
    s->seekIndex.clear();
    return S_OK;
}

// Decodes the next source chunk into the destination buffer: S_FALSE when
// the source is used up or gives nothing.
HRESULT decodeNextChunk(AviStream* s)
{
    const DWORD align = s->sourceFormat->nBlockAlign ? s->sourceFormat->nBlockAlign : 1;
    const LONGLONG left = s->sourceBytes - s->sourcePosition;
    DWORD chunk = (DWORD)s->acmHeader.dwSrcUser;
    // Near the end the chunk shrinks to what is left. With a 32768-byte buffer and 5000 bytes
    // remaining, 5000 are requested; with nothing remaining the call ends in S_FALSE.
    if (left < (LONGLONG)chunk)
        chunk = left > 0 ? (DWORD)left : 0;
    if (chunk == 0)
        return S_FALSE;
    LONG bytes = 0, blocks = 0;
    LONG want = (LONG)(chunk / align);
    if (want == 0)
        want = 1;
    // AVIStreamRead counts in stream samples, which are source blocks for compressed audio, and
    // starts from the stream's own first sample. nextBlock counts from zero, hence the addition of
    // start.
    HRESULT hr = AVIStreamRead(s->avi, (LONG)s->start + s->nextBlock, want, s->acmHeader.pbSrc, chunk, &bytes,
                               &blocks);
    if (FAILED(hr))
        return mapAviError(hr);
    if (bytes <= 0)
        return S_FALSE;
    s->acmHeader.cbSrcLength = (DWORD)bytes;
    s->acmHeader.cbDstLength = (DWORD)s->acmHeader.dwDstUser;
    // Block-aligned conversion handles whole source blocks only. For a tail shorter than one block
    // the flag is left off, so that the driver is still given the fragment.
    const DWORD flags = (DWORD)bytes >= align ? ACM_STREAMCONVERTF_BLOCKALIGN : 0;
    if (acmStreamConvert(s->acm, &s->acmHeader, flags) != 0)
        return YQ_E_CODEC;
    // Output is contiguous while decoding goes on, so this chunk starts where the last one ended.
    // After a seek nothing is decoded and the current position is the start; decoderSeek sets the
    // position to an entry's own for that reason.
    const LONGLONG first = s->decoded ? s->decodedStart + s->decodedCount : s->position;
    bool known = false;
    // Chunks decoded again after a backward seek meet entries that are already listed, and these
    // are not added twice. The list pairs a delivered sample with the source byte whose decoding
    // produced it.
    for (const AviStream::SeekEntry& e : s->seekIndex)
        if (e.position == first && e.sourceByte == s->sourcePosition)
            known = true;
    if (!known)
        s->seekIndex.push_back({first, s->sourcePosition});
    s->decoded = true;
    s->decodedStart = first;
    // Counted in delivered samples, and it can be 0 when the codec takes in data without giving
    // output yet. The source position still advances, so a caller that repeats the call gets on
    // through the file.
    s->decodedCount = s->acmHeader.cbDstLengthUsed / s->delivered->nBlockAlign;
    s->sourcePosition += bytes;
    // When the library reports no block count, it is worked out from the bytes read.
    s->nextBlock += blocks ? blocks : (LONG)(bytes / align);
    return S_OK;
}

// Copies decoded samples from the position on; the number copied.
LONG copyDecoded(AviStream* s, BYTE* out, LONG count)
{
    if (!s->decoded || s->position < s->decodedStart || s->position >= s->decodedStart + s->decodedCount)
        return 0;
    LONGLONG have = s->decodedStart + s->decodedCount - s->position;
    LONG n = have < count ? (LONG)have : count;
    const DWORD align = s->delivered->nBlockAlign;
    memcpy(out, s->acmHeader.pbDst + (size_t)(s->position - s->decodedStart) * align, (size_t)n * align);
    s->position += n;
    return n;
}

// Compressed audio can't be entered at an arbitrary sample, so decoding restarts at the nearest
// known chunk start and runs forward to the target. Without index entries it starts from the
// beginning of the stream.
void decoderSeek(AviStream* s, LONGLONG target)
{
    LONGLONG pos = 0, byte = 0;
    // The search stops at the first entry beyond the target, so it relies on entries in ascending
    // position. With entries at 0, 4000 and 8000 and a target of 9000, it ends on 8000 and that
    // entry's source byte.
    for (const AviStream::SeekEntry& e : s->seekIndex) {
        if (e.position > target)
            break;
        pos = e.position;
        byte = e.sourceByte;
    }
    s->position = pos;
    s->sourcePosition = byte;
    const DWORD align = s->sourceFormat->nBlockAlign ? s->sourceFormat->nBlockAlign : 1;
    s->nextBlock = (LONG)(byte / align);
    s->decoded = false;
    s->decodedCount = 0;
    while (s->position < target) {
        if (decodeNextChunk(s) != S_OK)
            break;
        s->decodedStart = s->position;
        // A chunk that covers the target is kept, so the next Read copies from its middle. A chunk
        // that ends exactly at the target is passed over: the loop then finishes, and the next
        // decoded chunk starts right at the target.
        if (s->decodedStart + s->decodedCount > target)
            break;
        s->position += s->decodedCount;
    }
    // The target is set even if decoding stopped early, so the caller's position is the one
    // requested though no samples may be held for it.
    s->position = target;
}

// The filter object itself keeps little state beyond the format list. Open files and streams live
// in AviFile and AviStream records whose addresses travel as handles: Open makes a file,
// OpenStream adds streams to its lists, and Close frees the file with the streams still open.
// Writing calls are handed on to the functions for created files.
class CAviFileFilter : public CAviTemplateFilter {
public:
    ~CAviFileFilter() override = default;

    // The template pages offer the same formats as the filter's list: PCM
    // first, then every codec format tag of the compression manager.
    YQTEMPLATEFORMATENTRY* formatEntry(LONG index) override
    {
        // The reinterpret_cast below returns one entry type as the other, so size and driver
        // offset are checked at compile time. A change to either structure must be made in both.
        static_assert(sizeof(YQTEMPLATEFORMATENTRY) == sizeof(CodecEntry) &&
                          offsetof(YQTEMPLATEFORMATENTRY, driver) == offsetof(CodecEntry, driver),
                      "a format list entry is a template format entry");
        BuildFormatList(nullptr);
        return index >= 0 && index < formatCount_ ? reinterpret_cast<YQTEMPLATEFORMATENTRY*>(&formats_[index])
                                                  : nullptr;
    }

    BOOL STDMETHODCALLTYPE Sniff(HANDLE file, LPCSTR) override
    {
        if (!file || file == INVALID_HANDLE_VALUE)
            return FALSE;
        DWORD size = 0;
        FOURCC form = 0;
        LARGE_INTEGER zero{};
        // The RIFF header is read from the current file position, so the file is rewound first.
        // The position is not restored afterwards.
        if (!SetFilePointerEx(file, zero, nullptr, FILE_BEGIN))
            return FALSE;
        return riff_ReadFileID(file, &size, &form) == 0 && form == formtypeAVI;
    }
    HRESULT STDMETHODCALLTYPE GetName(LPSTR text, int size) override { loadText(5, text, size); return S_OK; }
    HRESULT STDMETHODCALLTYPE GetDescription(LPSTR text, int size) override { loadText(6, text, size); return S_OK; }
    HRESULT STDMETHODCALLTYPE GetFilterString(LPSTR text, int size) override { loadText(7, text, size); return S_OK; }

    // The list is built on the first call and kept, since buildFormats leaves at least the PCM
    // entry and the list is not empty again. Other methods call this with a null count just to
    // make sure it exists.
    HRESULT STDMETHODCALLTYPE BuildFormatList(LONG* count) override
    {
        if (formats_.empty())
            buildFormats();
        formatCount_ = (LONG)formats_.size();
        if (count)
            *count = formatCount_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetFormatInfo(LONG index, YQFILEFORMATINFO* format) override
    {
        BuildFormatList(nullptr);
        if (!format || index < 0 || index >= formatCount_)
            return E_INVALIDARG;
        format->formatIndex = index;
        format->name[0] = 0;
        format->streamKind = 0;
        // Only indexes 0 and 1 receive a name and a kind. Other indexes within the list succeed
        // with an empty name and a kind of 0.
        if (index == 0) {
            loadText(4, format->name, sizeof(format->name));
            format->streamKind = YQSTREAM_AUDIO;
        } else if (index == 1) {
            loadText(8, format->name, sizeof(format->name));
            format->streamKind = YQSTREAM_VIDEO;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetAttribCount(YQFILEFORMATINFO*, YQSTREAMINFO*, LONG* count) override
    {
        return oneAttribCount(count);
    }
    HRESULT STDMETHODCALLTYPE GetAttribName(YQFILEFORMATINFO*, YQSTREAMINFO*, LONG, LPSTR text, int size) override
    {
        return oneAttribName(text, size);
    }
    HRESULT STDMETHODCALLTYPE GetCaps(DWORD* caps) override
    {
        *caps = YQFILECAPS_OPEN | YQFILECAPS_WRITE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetStreamKinds(DWORD* kinds) override { *kinds = 3; return S_OK; }
    BOOL STDMETHODCALLTYPE IsMoreFileInfo() override { return FALSE; }
    BOOL STDMETHODCALLTYPE IsMoreStreamInfo(YQSTREAMINFO*) override { return TRUE; }

    // The file is opened just for this call, and a failure at any step gives 0. The shape check
    // comes before the AVIFile library sees the file, as in Open, and the library's init and exit
    // calls are paired on each path after it.
    int STDMETHODCALLTYPE GetStreamCountFromPath(LPCSTR path) override
    {
        if (!path || FAILED(checkAviShape(path)))
            return 0;
        AVIFileInit();
        IAVIFile* f = nullptr;
        int n = 0;
        if (AVIFileOpenA(&f, path, OF_READ | OF_SHARE_DENY_NONE, nullptr) == 0 && f) {
            AVIFILEINFOA info = {};
            if (AVIFileInfoA(f, &info, sizeof(info)) == 0)
                n = (int)info.dwStreams;
            AVIFileRelease(f);
        }
        AVIFileExit();
        return n;
    }
    // The file list's handle: its filter file is the AVI file.
    LONG STDMETHODCALLTYPE GetStreamKind(HYQFILE file, LONG index) override
    {
        AviFile* f = file ? asFile(file->file) : nullptr;
        if (!f || !f->file || index < 0 || index >= f->streamCount)
            return -1;
        IAVIStream* s = nullptr;
        if (AVIFileGetStream(f->file, &s, 0, index) != 0 || !s)
            return -1;
        AVISTREAMINFOA h = {};
        AVIStreamInfoA(s, &h, sizeof(h));
        s->Release();
        return (LONG)kindOfAviType(h.fccType);
    }

    HRESULT STDMETHODCALLTYPE GetFileInfo(YQFILTERFILE file, YQFILEINFO* info, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE Open(LPCSTR path, DWORD mode, YQFILTERFILE* out) override;
    HRESULT STDMETHODCALLTYPE OpenEx(LPCSTR path, DWORD mode, YQFILTERFILE* out, DWORD, DWORD) override
    {
        return Open(path, mode, out);
    }
    HRESULT STDMETHODCALLTYPE Close(YQFILTERFILE file) override;
    HRESULT STDMETHODCALLTYPE OpenStream(YQFILTERFILE file, LONG index, DWORD mode, YQSTREAMINFO* wanted,
                                         YQFILTERSTREAM* out) override;
    HRESULT STDMETHODCALLTYPE CloseStream(YQFILTERSTREAM stream) override;
    HRESULT STDMETHODCALLTYPE GetStreamInfo(YQFILTERSTREAM stream, YQSTREAMINFO* info, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE GetStreamInfoFromPath(LPCSTR path, LONG index, YQSTREAMINFO* info,
                                                    DWORD flags) override;
    HRESULT STDMETHODCALLTYPE FreeStreamInfo(YQSTREAMINFO* info) override
    {
        if (!info)
            return S_OK;
        // The format block is owned by the info for audio and video, the two kinds for which
        // GetStreamInfo fills it. Pointers are cleared after freeing, so the call can be repeated
        // on the same info.
        if (info->kind == YQSTREAM_AUDIO || info->kind == YQSTREAM_VIDEO) {
            freeBlock(info->format);
            info->format = nullptr;
        }
        return FreeStreamExtra(info);
    }
    HRESULT STDMETHODCALLTYPE FreeStreamExtra(YQSTREAMINFO* info) override
    {
        if (info && info->filterExtra) {
            AviStreamExtra* x = (AviStreamExtra*)info->filterExtra;
            // AVISaveOptionsFree takes an array of option pointers, so a local pointer serves as
            // an array of one. It must run before the block is freed, because the options lie
            // inside that block.
            LPAVICOMPRESSOPTIONS options = &x->options;
            AVISaveOptionsFree(1, &options);
            freeBlock(x);
            info->filterExtra = nullptr;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CopyStreamExtra(YQSTREAMINFO* dest, const YQSTREAMINFO* source) override
    {
        if (!dest || !source)
            return E_INVALIDARG;
        // The old extra of dest is freed before the source is read. The two infos must therefore
        // not hold the same filterExtra pointer, as they would after a plain structure copy.
        FreeStreamExtra(dest);
        if (!source->filterExtra)
            return S_OK;
        const AviStreamExtra* from = (const AviStreamExtra*)source->filterExtra;
        AviStreamExtra* x = (AviStreamExtra*)allocBlock(sizeof(AviStreamExtra));
        if (!x)
            return E_OUTOFMEMORY;
        x->language = from->language;
        x->priority = from->priority;
        copyCompressOptions(&x->options, &from->options);
        dest->filterExtra = x;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Seek(YQFILTERSTREAM stream, LONGLONG offset, DWORD origin, LONGLONG* out) override;
    HRESULT STDMETHODCALLTYPE SeekReport(YQFILTERSTREAM stream, LONGLONG offset, DWORD origin,
                                         LONGLONG* out) override
    {
        return Seek(stream, offset, origin, out);
    }
    HRESULT STDMETHODCALLTYPE GetLength(YQFILTERSTREAM stream, LONGLONG* length) override
    {
        AviStream* s = asStream(stream);
        if (!s || !length)
            return E_INVALIDARG;
        *length = s->length;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDuration(YQFILTERSTREAM stream, double* seconds) override
    {
        AviStream* s = asStream(stream);
        if (!s || !seconds)
            return E_INVALIDARG;
        // Length and rate must be in the same unit: delivered samples against the delivered sample
        // rate for audio, frames against frames per second otherwise. 300 frames at 25 per second
        // give 12 seconds, and an unknown rate gives 0.
        double rate = s->kind == YQSTREAM_AUDIO ? (s->delivered ? s->delivered->nSamplesPerSec : 0) : s->fps;
        *seconds = rate > 0 ? (double)s->length / rate : 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Read(YQFILTERSTREAM stream, void* buffer, LONG count, LONG* read) override;
    HRESULT STDMETHODCALLTYPE ReadFrame(YQFILTERSTREAM stream, void** frame, DWORD* value) override;
    HRESULT STDMETHODCALLTYPE SetUserValue(UINT_PTR file, DWORD value) override
    {
        AviFile* f = asFile((YQFILTERFILE)file);
        if (!f)
            return E_INVALIDARG;
        f->userValue = value;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetSummaryInfo(YQFILTERFILE file, HYQLIST list, DWORD kinds) override
    {
        return getAviMarkers(asFile(file), list, kinds);
    }
    HRESULT STDMETHODCALLTYPE SetSummaryInfo(YQFILTERFILE file, HYQLIST list, DWORD kinds) override
    {
        return setAviMarkers(asFile(file), list, kinds);
    }
    HRESULT STDMETHODCALLTYPE Create(LPCSTR path, DWORD, YQFILTERFILE* out, void*, DWORD) override
    {
        return aviCreate(path, out);
    }
    HRESULT STDMETHODCALLTYPE SetStreamInfo(HWND window, YQSTREAMINFO* toSet, YQSTREAMINFO* toWrite, DWORD count,
                                            DWORD) override
    {
        return aviSetStreamInfo(index_, window, toSet, toWrite, count);
    }
    HRESULT STDMETHODCALLTYPE AddStream(YQFILTERFILE file, DWORD, IStream* source, const void* format,
                                        YQSTREAMINFO* info) override
    {
        return aviAddStream(asFile(file), source, format, info);
    }
    HRESULT STDMETHODCALLTYPE SaveData(YQFILTERFILE file, WRITE_STATUS* status, YQWRITEPROGRESS progress) override
    {
        return aviSaveData(asFile(file), status, progress);
    }

private:
    void buildFormats()
    {
        // The list is first made as large as the enumeration may fill, then cut to what was found.
        // Twelve codecs leave 13 entries with PCM at index 0; a zero or negative count leaves PCM
        // alone.
        formats_.assign(YQACM_MAXENTRIES, CodecEntry{});
        loadText(4, formats_[0].name, sizeof(formats_[0].name));
        formats_[0].formatTag = WAVE_FORMAT_PCM;
        const LONG n = enumerateCodecs(formats_.data() + 1, YQACM_MAXENTRIES - 1,
                                       YqGetMetricBool(settings(), 1000, FALSE), FALSE);
        formats_.resize(1 + (n > 0 ? (size_t)n : 0));
    }
    std::vector<CodecEntry> formats_;
};


// The handle is valid when the result is not a failure, which includes kNoVideoDecoder. On any
// failure out stays 0 and nothing remains open.
HRESULT STDMETHODCALLTYPE CAviFileFilter::Open(LPCSTR path, DWORD mode, YQFILTERFILE* out)
{
    if (!path || !out)
        return E_INVALIDARG;
    *out = 0;
    HRESULT hr = checkAviShape(path);
    if (FAILED(hr))
        return hr;
    // On success this call is matched by the AVIFileExit in Close; the early returns below make
    // the matching call themselves.
    AVIFileInit();
    IAVIFile* avi = nullptr;
    hr = AVIFileOpenA(&avi, path, OF_READ | OF_SHARE_DENY_NONE, nullptr);
    if (hr != 0 || !avi) {
        AVIFileExit();
        return hr != 0 ? hr : kReadError;
    }
    AviFile* f = new (std::nothrow) AviFile();
    if (!f) {
        AVIFileRelease(avi);
        AVIFileExit();
        return E_OUTOFMEMORY;
    }
    copyText(f->path, sizeof(f->path), path);
    // From here the record owns the AVI file, so Close is enough to undo everything on a later
    // failure.
    f->file = avi;
    AVIFILEINFOA info = {};
    if (AVIFileInfoA(avi, &info, sizeof(info)) == 0)
        f->streamCount = (LONG)info.dwStreams;
    bool missingDecoder = false;
    // Unless bit 0 of mode is set, a decoder is opened and closed at once for each video stream,
    // to learn whether one exists. A missing decoder does not stop the file from opening; it only
    // changes the success code, so audio can still be used.
    if (!(mode & 1)) {
        for (LONG i = 0; i < f->streamCount; ++i) {
            IAVIStream* s = nullptr;
            if (AVIFileGetStream(avi, &s, 0, i) != 0 || !s) {
                Close((YQFILTERFILE)f);
                return kReadError;
            }
            AVISTREAMINFOA h = {};
            if (AVIStreamInfoA(s, &h, sizeof(h)) == 0 && h.fccType == streamtypeVIDEO) {
                PGETFRAME d = AVIStreamGetFrameOpen(s, nullptr);
                if (d)
                    AVIStreamGetFrameClose(d);
                else
                    missingDecoder = true;
            }
            s->Release();
        }
    }
    *out = (YQFILTERFILE)f;
    return missingDecoder ? kNoVideoDecoder : S_OK;
}

HRESULT STDMETHODCALLTYPE CAviFileFilter::Close(YQFILTERFILE file)
{
    AviFile* f = asFile(file);
    if (!f)
        return E_INVALIDARG;
    // The streams' rate counts the markers written after they are closed.
    const DWORD rate = f->created ? aviMarkerRate(f) : 0;
    // CloseStream takes the stream out of its list, which is what makes this loop end. The streams
    // are released before the file they came from.
    for (std::vector<AviStream*>* list : {&f->video, &f->audio, &f->text, &f->midi})
        while (!list->empty())
            CloseStream((YQFILTERSTREAM)list->back());
    if (f->file)
        AVIFileRelease(f->file);
    f->file = nullptr;
    // The markers of a created file are written after the library has let go of it, with the rate
    // that was worked out while the streams still existed. The record is still needed here and is
    // deleted afterwards.
    if (f->created)
        writeMarkersAtClose(f, rate);
    delete f;
    AVIFileExit();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CAviFileFilter::GetFileInfo(YQFILTERFILE file, YQFILEINFO* info, DWORD flags)
{
    HRESULT hr = fillTypeOnlyFileInfo(file, info, flags);
    if (FAILED(hr))
        return hr;
    AviFile* f = asFile(file);
    info->streamCount = f->streamCount;
    info->streamKindMask = 0;
    info->duration = 0;
    if (!f->file)
        return S_OK;
    for (LONG i = 0; i < f->streamCount; ++i) {
        IAVIStream* s = nullptr;
        // A stream that can't be obtained is skipped, and the rest are still counted in the mask
        // and duration.
        if (AVIFileGetStream(f->file, &s, 0, i) != 0 || !s)
            continue;
        AVISTREAMINFOA h = {};
        if (AVIStreamInfoA(s, &h, sizeof(h)) == 0) {
            const DWORD kind = kindOfAviType(h.fccType);
            info->streamKindMask |= kind;
            if (kind && h.dwRate) {
                // The duration is in units of 100 nanoseconds, and the longest stream sets that of
                // the file. 300 frames with rate 25 and scale 1 last 12 seconds, or 120,000,000
                // units.
                const LONGLONG d = (LONGLONG)((double)h.dwLength * h.dwScale / h.dwRate * 1e7);
                if (d > info->duration)
                    info->duration = d;
            }
        }
        s->Release();
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CAviFileFilter::OpenStream(YQFILTERFILE file, LONG index, DWORD mode,
                                                     YQSTREAMINFO* wanted, YQFILTERSTREAM* out)
{
    AviFile* f = asFile(file);
    if (!f || !f->file || !out || index < 0 || index >= f->streamCount)
        return E_INVALIDARG;
    IAVIStream* avi = nullptr;
    if (AVIFileGetStream(f->file, &avi, 0, index) != 0 || !avi)
        return kReadError;
    AviStream* s = new (std::nothrow) AviStream();
    if (!s) {
        avi->Release();
        return E_OUTOFMEMORY;
    }
    // The record now owns the stream interface, so the failure paths below call freeStreamRecord
    // and do not release it themselves.
    s->owner = f;
    s->avi = avi;
    // Positions in the record count from zero, while the AVIFile calls count from the stream's own
    // first sample. The start is kept here and added wherever the library is asked for data.
    s->start = AVIStreamStart(avi);
    s->length = AVIStreamLength(avi);
    if (s->length < 0)
        s->length = 0;
    AVIStreamInfoA(avi, &s->header, sizeof(s->header));
    s->kind = kindOfAviType(s->header.fccType);
    s->index = index;
    if (s->kind == YQSTREAM_VIDEO) {
        // A wanted picture format is tried first, and if it is refused fallbackDecoder looks for a
        // substitute. The caller may then get another format than it asked for, which
        // GetStreamInfo reports from a decoded frame.
        if (wanted && wanted->kind == YQSTREAM_VIDEO && wanted->format) {
            s->decoder = AVIStreamGetFrameOpen(avi, (LPBITMAPINFOHEADER)wanted->format);
            if (!s->decoder)
                s->decoder = fallbackDecoder(s, (const BITMAPINFOHEADER*)wanted->format);
        } else {
            s->decoder = AVIStreamGetFrameOpen(avi, nullptr);
        }
        // Bit 0 of mode allows a video stream without a decoder, enough to query its information
        // as GetStreamInfoFromPath does. ReadFrame on such a stream answers YQ_E_NODECODER.
        if (!s->decoder && !(mode & 1)) {
            freeStreamRecord(s);
            return kReadError;
        }
        // Rate over scale is frames per second: 30000 over 1001 gives about 29.97. A zero scale
        // leaves 0, which later code takes as unknown.
        s->fps = s->header.dwScale ? (double)s->header.dwRate / s->header.dwScale : 0;
    } else if (s->kind == YQSTREAM_AUDIO) {
        s->sourceBytes = (LONGLONG)s->header.dwSampleSize * s->length;
        LONG size = 0;
        AVIStreamReadFormat(avi, (LONG)s->start, nullptr, &size);
        if (size <= 0 || size > 0x10000) {
            freeStreamRecord(s);
            return kReadError;
        }
        // Room for the fixed part even when the file's block is shorter.
        const LONG room = size < (LONG)sizeof(WAVEFORMATEX) ? (LONG)sizeof(WAVEFORMATEX) : size;
        s->sourceFormat = (WAVEFORMATEX*)allocBlock(room);
        if (!s->sourceFormat) {
            freeStreamRecord(s);
            return E_OUTOFMEMORY;
        }
        // The block alignment and channel count are checked because later code divides by them or
        // builds a format from them. The extra bytes announced by cbSize must lie within the
        // block: with 50 bytes read, a cbSize of 32 just fits and 40 is refused. PCM is exempt, as
        // it uses no extra bytes.
        if (AVIStreamReadFormat(avi, (LONG)s->start, s->sourceFormat, &size) != 0 || !s->sourceFormat->nBlockAlign ||
            !s->sourceFormat->nChannels || (s->sourceFormat->wFormatTag != WAVE_FORMAT_PCM &&
                                            18 + (LONG)s->sourceFormat->cbSize > room)) {
            freeStreamRecord(s);
            return kReadError;
        }
        // Some streams have no sample size in their header, so the byte count is then taken from
        // the block alignment of the format.
        if (s->sourceBytes == 0)
            s->sourceBytes = (LONGLONG)s->sourceFormat->nBlockAlign * s->length;
        const WAVEFORMATEX* want = (wanted && wanted->kind == YQSTREAM_AUDIO) ? (const WAVEFORMATEX*)wanted->format
                                                                             : nullptr;
        HRESULT hr = S_OK;
        // Compressed audio is converted to the wanted format, or else to 16-bit PCM with the
        // source's channels and rate: 22050 Hz stereo gives 4-byte blocks and 88200 bytes per
        // second. PCM sources are delivered as they are, whatever format was wanted.
        if (s->sourceFormat->wFormatTag != WAVE_FORMAT_PCM) {
            WAVEFORMATEX pcm = {};
            pcm.wFormatTag = WAVE_FORMAT_PCM;
            pcm.nChannels = s->sourceFormat->nChannels;
            pcm.nSamplesPerSec = s->sourceFormat->nSamplesPerSec;
            pcm.wBitsPerSample = 16;
            pcm.nBlockAlign = (WORD)(pcm.nChannels * 2);
            pcm.nAvgBytesPerSec = pcm.nBlockAlign * pcm.nSamplesPerSec;
            hr = setUpConversion(s, want ? want : &pcm);
        } else {
            s->delivered = s->sourceFormat;
        }
        if (FAILED(hr)) {
            freeStreamRecord(s);
            return hr;
        }
    }
    // Only a completely set up stream enters the list, so Close never meets one that failed
    // halfway.
    f->listFor(s->kind).push_back(s);
    *out = (YQFILTERSTREAM)s;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CAviFileFilter::CloseStream(YQFILTERSTREAM stream)
{
    AviStream* s = asStream(stream);
    if (!s)
        return E_INVALIDARG;
    // The stream leaves the owner's list before it is freed; otherwise Close would find the dead
    // pointer there and free it again.
    if (s->owner) {
        std::vector<AviStream*>& list = s->owner->listFor(s->kind);
        for (auto it = list.begin(); it != list.end(); ++it)
            if (*it == s) {
                list.erase(it);
                break;
            }
    }
    freeStreamRecord(s);
    return S_OK;
}

// The count is in samples of the delivered format, so the buffer must hold count times its block
// alignment. Fewer may be delivered, and read tells how many.
HRESULT STDMETHODCALLTYPE CAviFileFilter::Read(YQFILTERSTREAM stream, void* buffer, LONG count, LONG* read)
{
    AviStream* s = asStream(stream);
    if (read)
        *read = 0;
    if (!s || s->kind != YQSTREAM_AUDIO || !buffer || count < 0)
        return E_INVALIDARG;
    if (!s->sourceFormat || !s->delivered || !s->avi)
        return E_UNEXPECTED;
    if (s->position >= s->length)
        return YQ_E_ENDOFDATA;
    if ((LONGLONG)count > s->length - s->position)
        count = (LONG)(s->length - s->position);
    BYTE* out = (BYTE*)buffer;
    const DWORD align = s->delivered->nBlockAlign;
    // Without a conversion stream the source is PCM and is read straight into the caller's buffer,
    // with no use of the decoded block.
    if (!s->acm) {
        LONG bytes = 0, samples = 0;
        HRESULT hr = AVIStreamRead(s->avi, (LONG)(s->start + s->position), count, out, (LONG)(count * align),
                                   &bytes, &samples);
        if (hr == 0) {
            s->position += samples;
            s->sourcePosition += bytes;
            if (read)
                *read = samples;
            return S_OK;
        }
        // A damaged stretch does not stop playback: what could be read is kept, the rest is filled
        // with silence, and the full count is reported. With 2000 of 5000 samples read, 3000 are
        // silent and the position moves on by 5000.
        if (hr == AVIERR_FILEREAD && samples < count) {
            if (samples < 0)
                samples = 0;
            YqAudio_FillSilence(s->delivered, out + (size_t)samples * align, (unsigned)(count - samples));
            s->position += count;
            s->sourcePosition = s->position * align;
            if (read)
                *read = count;
            return S_OK;
        }
        return kReadError;
    }
    // Samples left over from the last converted chunk go out first, since decoding another chunk
    // would overwrite them.
    LONG done = copyDecoded(s, out, count);
    HRESULT result = S_OK;
    while (done < count) {
        HRESULT hr = decodeNextChunk(s);
        if (hr != S_OK) {
            if (FAILED(hr) && hr != YQ_E_CODEC)
                hr = S_OK;  // a source read failure ends the data delivered
            // A codec error is returned along with the samples copied before it, so read may be
            // above zero on a failing result.
            if (hr == YQ_E_CODEC)
                result = hr;
            break;
        }
        // The codec gave no output for this chunk yet. The source position has advanced, so the
        // loop comes to an end at the latest when the source is used up.
        if (s->decodedCount == 0)
            continue;
        // The decoded samples follow the position only when it sits at
        // their start; otherwise they were reached by a seek.
        done += copyDecoded(s, out + (size_t)done * align, count - done);
    }
    if (read)
        *read = done;
    return result;
}

HRESULT STDMETHODCALLTYPE CAviFileFilter::Seek(YQFILTERSTREAM stream, LONGLONG offset, DWORD origin, LONGLONG* out)
{
    AviStream* s = asStream(stream);
    if (!s)
        return E_INVALIDARG;
    LONGLONG target;
    switch (origin) {
    case 0: target = offset; break;
    case 1: target = s->position + offset; break;
    // The offset counts backwards from the end: with a length of 1000, an offset of 100 leads to
    // 900. A target below zero becomes 0, while one beyond the end is kept and makes the next read
    // report the end of data.
    case 2: target = s->length - offset; break;
    default: return E_INVALIDARG;
    }
    if (target < 0)
        target = 0;
    if (target != s->position) {
        // A target within the decoded chunk needs only a new position; the samples are in the
        // buffer already, and the source position stays at the end of that chunk.
        const bool held = s->decoded && target >= s->decodedStart && target < s->decodedStart + s->decodedCount;
        if (held) {
            s->position = target;
        } else if (s->kind == YQSTREAM_AUDIO && s->acm) {
            decoderSeek(s, target);
        } else {
            s->position = target;
            if (s->kind == YQSTREAM_AUDIO && s->sourceFormat)
                s->sourcePosition = target * s->sourceFormat->nBlockAlign;
        }
    }
    // nextBlock is derived again from the source position, which keeps the two in step on each of
    // the paths above.
    if (s->kind == YQSTREAM_AUDIO && s->sourceFormat && s->sourceFormat->nBlockAlign)
        s->nextBlock = (LONG)(s->sourcePosition / s->sourceFormat->nBlockAlign);
    if (out)
        *out = s->position;
    return S_OK;
}

// The pointer handed out lies in the decoder's own frame, so the caller must use or copy the bits
// before the next frame is decoded or the stream is closed. The position advances only when a
// frame was delivered, so after a failure the same frame is tried again.
HRESULT STDMETHODCALLTYPE CAviFileFilter::ReadFrame(YQFILTERSTREAM stream, void** frame, DWORD*)
{
    AviStream* s = asStream(stream);
    if (!s || s->kind != YQSTREAM_VIDEO || !frame)
        return E_INVALIDARG;
    *frame = nullptr;
    if (s->position >= s->length)
        return YQ_E_ENDOFDATA;
    if (!s->decoder)
        return YQ_E_NODECODER;
    const BITMAPINFOHEADER* bih = decodedFrame(s, s->decoder, (LONG)(s->start + s->position));
    if (!bih)
        return kReadError;
    // The bits follow the header and its colours (a count of 0 meaning a
    // full table up to 8 bits) or masks.
    *frame = (BYTE*)bih + bitmapFormatSize(bih);
    ++s->position;
    return S_OK;
}

// Bit 0 of flags asks for the format stored in the file; without it the format that reading will
// deliver is given. The blocks placed in info belong to the caller, who releases them with
// FreeStreamInfo.
HRESULT STDMETHODCALLTYPE CAviFileFilter::GetStreamInfo(YQFILTERSTREAM stream, YQSTREAMINFO* info, DWORD flags)
{
    AviStream* s = asStream(stream);
    if (!s || !info)
        return E_INVALIDARG;
    // Old contents are wiped without being freed, so an info that still owns blocks must be
    // released before it is passed in again.
    memset(info, 0, sizeof(*info));
    info->filterIndex = index_;
    info->kind = s->kind;
    info->streamNumber = (DWORD)s->index;
    if (s->kind == YQSTREAM_VIDEO) {
        codecDescription(s->header.fccHandler, info->formatName, sizeof(info->formatName));
        if (flags & 1) {
            LONG size = 0;
            if (s->avi && AVIStreamReadFormat(s->avi, (LONG)s->start, nullptr, &size) == 0 && size > 0 &&
                size < 0x10000) {
                info->format = allocBlock(size);
                if (info->format && AVIStreamReadFormat(s->avi, (LONG)s->start, info->format, &size) != 0) {
                    freeBlock(info->format);
                    info->format = nullptr;
                }
            }
        } else if (s->decoder) {
            // The delivered format is known for certain only from a decoded frame, so the first
            // one is decoded here. This does not change the read position, but the decoder has
            // moved, and a later ReadFrame elsewhere is handled as a jump.
            const BITMAPINFOHEADER* bih = decodedFrame(s, s->decoder, (LONG)s->start);
            if (!bih)
                return kReadError;
            info->format = copyBlock(bih, bitmapFormatSize(bih));
        }
        // With no format from the file or the decoder, a plain 24-bit header of the frame's size
        // is made up.
        if (!info->format) {
            BITMAPINFOHEADER* bih = (BITMAPINFOHEADER*)allocBlock(sizeof(BITMAPINFOHEADER));
            if (!bih)
                return E_OUTOFMEMORY;
            bih->biSize = sizeof(BITMAPINFOHEADER);
            bih->biWidth = s->header.rcFrame.right - s->header.rcFrame.left;
            bih->biHeight = s->header.rcFrame.bottom - s->header.rcFrame.top;
            bih->biPlanes = 1;
            bih->biBitCount = 24;
            // Rows are padded to a multiple of 4 bytes. A width of 5 takes 15 bytes: (120 + 31) /
            // 8 is 18, and clearing the low two bits gives 16.
            bih->biSizeImage = (DWORD)(((24 * bih->biWidth + 31) / 8) & ~3) * (DWORD)bih->biHeight;
            info->format = bih;
        }
        info->frameRate = s->fps;
        info->frameCount = s->length;
        info->length = s->fps > 0 ? (LONGLONG)((double)s->length / s->fps * 1e7 + 0.5) : 0;
        if (s->fps > 0) {
            // For video sampleCount carries the stream's start frame, and start is the same point
            // in 100-nanosecond units. A start of 50 at 25 frames per second is 2 seconds, or
            // 20,000,000.
            info->sampleCount = s->header.dwStart;
            info->start = (LONGLONG)(s->header.dwStart / s->fps * 1e7 + 0.5);
        }
    } else if (s->kind == YQSTREAM_AUDIO) {
        const WAVEFORMATEX* wfx = ((flags & 1) || !s->delivered) ? s->sourceFormat : s->delivered;
        if (wfx) {
            info->format = copyBlock(wfx, waveFormatSize(wfx));
            if (!info->format)
                return E_OUTOFMEMORY;
            info->sampleCount = s->length;
            info->length = wfx->nSamplesPerSec ? (LONGLONG)((double)s->length / wfx->nSamplesPerSec * 1e7 + 0.5) : 0;
        }
    }
    AviStreamExtra* x = (AviStreamExtra*)allocBlock(sizeof(AviStreamExtra));
    // Running out of memory for the extra data is not treated as an error; the info is then
    // returned with a null filterExtra, which the free and copy methods accept.
    if (x) {
        x->language = s->header.wLanguage;
        x->priority = s->header.wPriority;
        if (s->options)
            copyCompressOptions(&x->options, s->options);
        info->filterExtra = x;
    }
    copyText(info->name, sizeof(info->name), s->header.szName);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CAviFileFilter::GetStreamInfoFromPath(LPCSTR path, LONG index, YQSTREAMINFO* info,
                                                                DWORD flags)
{
    YQFILTERFILE file = 0;
    // A file that opens with kNoVideoDecoder passes this test and is still described.
    HRESULT hr = Open(path, 0x80000000u, &file);
    if (FAILED(hr))
        return hr;
    if (index < 0 || index >= asFile(file)->streamCount) {
        Close(file);
        return E_INVALIDARG;
    }
    YQFILTERSTREAM s = 0;
    // The mode of 1 lets a video stream open without a decoder, so its stored format can be
    // reported even when it can't be played.
    hr = OpenStream(file, index, 1, nullptr, &s);
    if (SUCCEEDED(hr)) {
        // The format, name and options are copied into info, so they remain valid after the stream
        // and file are closed below.
        hr = GetStreamInfo(s, info, flags);
        CloseStream(s);
    }
    Close(file);
    return hr;
}

}  // namespace

// Returns null when there is no memory, so the caller must test the pointer before use.
CYqFileFilter* createAviFilter()
{
    return new (std::nothrow) CAviFileFilter();
}

}  // namespace yqfileio
