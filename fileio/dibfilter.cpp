// dibfilter.cpp - the DIB file filter: Windows bitmap files (".bmp", ".dib")
// read as one video stream of one frame at 15 frames per second, whose
// frame is the picture as a packed DIB, and written from the first frame
// of a video source.  The stored bits go out as they are, whatever their
// compression or row order; headers of the 12-byte core form are given as
// 40-byte headers with four-byte colours.
#include "basefilter.h"
#include "yqfileio/datastream.h"
#include <new>

namespace yqfileio {
namespace {

const double kFrameRate = 15.0;
const DWORD kMaxEntries = 256;
const DWORD kMaxHeader = 124;                  // the longest info header
// 536870912 bytes, which leaves room in a DWORD for the headers added to an image size.
const ULONGLONG kMaxImageBytes = 512ull << 20;  // no picture is larger

#pragma pack(push, 2)
// The packing keeps size at offset 2, right behind type. With default alignment it would move to
// offset 4 and the structure would grow to 16 bytes, so the fields would no longer match the file.
struct FileHeader {
    WORD type;  // "BM"
    DWORD size;
    WORD reserved1, reserved2;
    DWORD bitsOffset;
};
#pragma pack(pop)
static_assert(sizeof(FileHeader) == 14, "the bitmap file header is 14 bytes");

// Bytes of the colour area behind a header: the three masks of a bit-field
// bitmap with a 40-byte header, else the colour entries (2^bits for up to 8
// bits when the header gives 0), never more than 256.
DWORD colourAreaBytes(const BITMAPINFOHEADER* h)
{
    // Longer headers hold the masks within themselves, so for them only colour entries are
    // counted.
    if (h->biCompression == BI_BITFIELDS && h->biSize == sizeof(BITMAPINFOHEADER))
        return 12;
    DWORD entries = h->biClrUsed;
    if (entries == 0 && h->biBitCount >= 1 && h->biBitCount <= 8)
        entries = 1u << h->biBitCount;
    // An 8-bit header with biClrUsed 0 gives 256 entries, 1024 bytes. The cap comes before the
    // multiplication, so a huge count cannot wrap the product.
    return (entries > kMaxEntries ? kMaxEntries : entries) * 4;
}

// One picture as parsed from its file: the packed info block (header and
// colour area) and where and how long its bits are.
struct ParsedDib {
    BITMAPINFOHEADER* block = nullptr;  // allocBlock'ed
    DWORD blockBytes = 0;
    LONGLONG bitsPosition = 0;
    DWORD imageBytes = 0;
    ~ParsedDib() { freeBlock(block); }
    // Passes the block to the caller, who must then free it; the destructor finds null and leaves
    // it alone.
    BITMAPINFOHEADER* take()
    {
        BITMAPINFOHEADER* b = block;
        block = nullptr;
        return b;
    }
};

// ReadFile also reports success when the file ends early, so the count has to be compared too.
bool readExact(HANDLE f, void* buffer, DWORD bytes)
{
    DWORD got = 0;
    return ReadFile(f, buffer, bytes, &got, nullptr) && got == bytes;
}

LONGLONG filePointer(HANDLE f)
{
    LARGE_INTEGER zero = {}, pos = {};
    SetFilePointerEx(f, zero, &pos, FILE_CURRENT);
    return pos.QuadPart;
}

// A failure counts as size 0, which makes the last check in parseBitmap refuse the picture.
LONGLONG fileSize(HANDLE f)
{
    LARGE_INTEGER size = {};
    return GetFileSizeEx(f, &size) ? size.QuadPart : 0;
}

// Parses the headers of the bitmap that begins at start; the sizes a file
// gives are bounded by what the file holds.  YQ_E_READ when it is no
// bitmap this filter hands out.
HRESULT parseBitmap(HANDLE f, LONGLONG start, ParsedDib* out)
{
    if (!seekFile(f, start))
        return YQ_E_READ;
    FileHeader fh = {};
    BYTE raw[40] = {};
    // Forty bytes are read before the header form is known, as both forms begin with their size.
    // 0x4D42 is "BM" read as a little-endian WORD.
    if (!readExact(f, &fh, sizeof fh) || fh.type != 0x4D42 || !readExact(f, raw, sizeof raw))
        return YQ_E_READ;
    BITMAPINFOHEADER h = {};
    memcpy(&h, raw, sizeof h);
    DWORD entries = 0;
    const bool core = h.biSize == 12;
    if (core) {
        BITMAPCOREHEADER c;
        memcpy(&c, raw, sizeof c);
        // Behind the 12 core bytes raw holds colours or bits, not header fields. Clearing h drops
        // them and leaves biCompression at 0, which is BI_RGB.
        h = {};
        h.biSize = sizeof h;
        h.biWidth = c.bcWidth;
        h.biHeight = c.bcHeight;
        h.biPlanes = c.bcPlanes;
        h.biBitCount = c.bcBitCount;
        entries = c.bcBitCount <= 8 ? 1u << c.bcBitCount : 0;
        h.biClrUsed = h.biClrImportant = entries;
        // The first read went 28 bytes past the core header. The three-byte colours begin at 14 +
        // 12 = 26 from the start of the bitmap.
        if (!seekFile(f, start + (LONGLONG)sizeof fh + 12))
            return YQ_E_READ;
    } else {
        // This bound also limits the block size and the read of the header's remainder below.
        if (h.biSize < sizeof h || h.biSize > kMaxHeader)
            return YQ_E_READ;
        entries = h.biClrUsed ? h.biClrUsed : (h.biBitCount >= 1 && h.biBitCount <= 8 ? 1u << h.biBitCount : 0);
    }
    // Only for these two can the image size be worked out from the dimensions; a compressed
    // picture must state its own in biSizeImage.
    const bool rgb = h.biCompression == BI_RGB || h.biCompression == BI_BITFIELDS;
    // A negative height means rows stored top down and is accepted, but LONG_MIN has no positive
    // counterpart. The colour count must suit the depth: a 4-bit uncompressed picture with 17
    // entries is refused.
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == LONG_MIN || h.biBitCount == 0 || h.biBitCount > 32 ||
        entries > kMaxEntries || (h.biBitCount <= 8 && entries > (1u << h.biBitCount) && rgb))
        return YQ_E_READ;
    const ULONGLONG rows = (ULONGLONG)(h.biHeight < 0 ? -(LONGLONG)h.biHeight : h.biHeight);
    // Rows are padded to four bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3 units, so
    // 12 bytes a row. In 64 bits the product does not wrap even at the largest width and height.
    const ULONGLONG needed = ((ULONGLONG)h.biBitCount * (ULONGLONG)h.biWidth + 31) / 32 * 4 * rows;
    // A size that is absent or too small is raised to the computed one, a larger one is kept. For
    // 3 by 2 pixels of 24 bits, 24 bytes are needed: 0 or 18 becomes 24, while 30 stays 30.
    if (h.biSizeImage == 0 || (rgb && h.biSizeImage < needed)) {
        if (!rgb || needed > kMaxImageBytes)
            return YQ_E_READ;
        h.biSizeImage = (DWORD)needed;
    }
    if (h.biSizeImage > kMaxImageBytes)
        return YQ_E_READ;
    // The block handed out then names its real colour count, 16 for a 4-bit picture, instead of 0.
    if (h.biClrUsed == 0 && h.biBitCount <= 8)
        h.biClrUsed = 1u << h.biBitCount;
    const DWORD headerBytes = h.biSize;
    const DWORD colours = colourAreaBytes(&h);
    out->blockBytes = headerBytes + colours;
    // The block belongs to out from here on, so the error returns below need no cleanup: the
    // destructor of ParsedDib frees it.
    out->block = (BITMAPINFOHEADER*)allocBlock(out->blockBytes);
    if (!out->block)
        return E_OUTOFMEMORY;
    BYTE* b = (BYTE*)out->block;
    // Copies h rather than raw, so that the corrected sizes and the widened core header go out.
    memcpy(b, &h, sizeof h);
    // The file pointer stands right behind the first 40 header bytes, so the rest of a longer
    // header and then the colours follow in reading order.
    if (headerBytes > sizeof h && !readExact(f, b + sizeof h, headerBytes - (DWORD)sizeof h))
        return YQ_E_READ;
    if (core) {
        // Three-byte entries, widened from the last one back.
        if (!readExact(f, b + headerBytes, entries * 3))
            return YQ_E_READ;
        // Source and target share one buffer. Entry 2 moves from bytes 6-8 to 8-11, which entries
        // 0 and 1 no longer need; going forwards, entry 1 written to 4-7 would destroy entry 2 at
        // 6-8.
        for (DWORD i = entries; i-- > 0;) {
            BYTE* d = b + headerBytes + i * 4;
            const BYTE* s = b + headerBytes + i * 3;
            // The entry's own source and target can overlap as well, so all three values are
            // fetched before the first is stored.
            const BYTE blue = s[0], green = s[1], red = s[2];
            d[0] = blue, d[1] = green, d[2] = red, d[3] = 0;
        }
    } else if (colours && !readExact(f, b + headerBytes, colours)) {
        return YQ_E_READ;
    }
    // With no offset given the bits are taken to follow the colours, which is where the last read
    // left the file pointer.
    out->bitsPosition = fh.bitsOffset ? start + fh.bitsOffset : filePointer(f);
    out->imageBytes = h.biSizeImage;
    // The whole picture must lie within the file, so a truncated bitmap already fails here, in
    // Sniff too, and not only when its bits are read.
    if (out->bitsPosition + (LONGLONG)out->imageBytes > fileSize(f))
        return YQ_E_READ;
    return S_OK;
}

struct DibStream;

// One open file, behind a YQFILTERFILE handle. Its streams share the file handle and point back
// here through owner, so it has to outlive them.
struct DibFile {
    HANDLE file = INVALID_HANDLE_VALUE;
    LONGLONG start = 0;
    LONGLONG length = 0;  // frames: 1 when opened, 0 when created
    HYQLIST streams = nullptr;  // DibStream pointers
    DWORD userValue = 0;
    // Destroys the list but not the streams it points to; Close closes those beforehand.
    ~DibFile()
    {
        if (streams)
            YqList_Destroy(streams);
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
    }
};

// One stream behind a YQFILTERSTREAM handle. A set source marks a stream being written, made by
// AddStream; null marks one being read, made by OpenStream.
struct DibStream {
    LONGLONG frame = 0;
    LONGLONG bytePosition = 0;
    LONGLONG framesWritten = 0;
    LONGLONG bytesWritten = 0;
    DibFile* owner = nullptr;
    IStream* source = nullptr;        // writing: held with a reference
    YQSTREAMINFO destination = {};    // writing: its format is our own copy
    BYTE* cache = nullptr;            // the picture read: info block and bits
    SIZE_T cacheBytes = 0;
    // Also runs on a stream that AddStream gives up half filled, which works because the pointers
    // start out null.
    ~DibStream()
    {
        if (cache)
            GlobalFree(cache);
        if (source)
            source->Release();
        freeBlock(destination.format);
    }
};

// The handles are plain object pointers, so a zero handle becomes null. Other values are not
// checked; a handle must not be used after its close.
DibFile* asFile(YQFILTERFILE h) { return (DibFile*)h; }
DibStream* asStream(YQFILTERSTREAM h) { return (DibStream*)h; }

HRESULT writeBytes(HANDLE f, const void* data, DWORD bytes)
{
    return writeAll(f, data, bytes, true);
}

// What belongs to a file or stream lives behind the handles, not in the filter. Reading goes Open,
// OpenStream, ReadFrame; writing goes Create, AddStream, SaveData. Close ends both and closes the
// streams still open.
class CDibFileFilter : public CYqFileFilter {
public:
    BOOL STDMETHODCALLTYPE Sniff(HANDLE file, LPCSTR) override
    {
        if (!file || file == INVALID_HANDLE_VALUE)
            return FALSE;
        // Parsing from byte 0 does the whole test, so "BM" at the start is not enough. The block
        // it makes is freed when p goes out of scope.
        ParsedDib p;
        return SUCCEEDED(parseBitmap(file, 0, &p));
    }
    HRESULT STDMETHODCALLTYPE GetName(LPSTR text, int size) override { loadText(25, text, size); return S_OK; }
    HRESULT STDMETHODCALLTYPE GetDescription(LPSTR text, int size) override { loadText(26, text, size); return S_OK; }
    HRESULT STDMETHODCALLTYPE GetFilterString(LPSTR text, int size) override { loadText(27, text, size); return S_OK; }
    HRESULT STDMETHODCALLTYPE BuildFormatList(LONG* count) override
    {
        formatCount_ = 1;
        if (count)
            *count = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetFormatInfo(LONG index, YQFILEFORMATINFO* format) override
    {
        if (!format || index != 0)
            return E_INVALIDARG;
        format->formatIndex = 0;
        loadText(8, format->name, sizeof(format->name));
        format->streamKind = YQSTREAM_VIDEO;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetAttribCount(YQFILEFORMATINFO*, YQSTREAMINFO*, LONG* count) override
    {
        if (count)
            *count = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCaps(DWORD* caps) override { *caps = YQFILECAPS_OPEN | YQFILECAPS_WRITE; return S_OK; }
    HRESULT STDMETHODCALLTYPE GetStreamKinds(DWORD* kinds) override { *kinds = YQSTREAM_VIDEO; return S_OK; }
    BOOL STDMETHODCALLTYPE IsMoreFileInfo() override { return FALSE; }
    int STDMETHODCALLTYPE GetStreamCountFromPath(LPCSTR) override { return 1; }
    LONG STDMETHODCALLTYPE GetStreamKind(HYQFILE, LONG) override { return YQSTREAM_VIDEO; }
    DWORD STDMETHODCALLTYPE GetFileExtra(LPCSTR, void** block) override
    {
        if (block)
            *block = nullptr;
        return 0;
    }

    HRESULT STDMETHODCALLTYPE GetFileInfo(YQFILTERFILE file, YQFILEINFO* info, DWORD flags) override
    {
        HRESULT hr = fillTypeOnlyFileInfo(file, info, flags);
        if (FAILED(hr))
            return hr;
        info->streamCount = 1;
        info->streamKindMask = YQSTREAM_VIDEO;
        info->streams = (YQSTREAMINFO*)allocBlock(sizeof(YQSTREAMINFO));
        if (!info->streams)
            return S_OK;
        YQFILTERSTREAM s = 0;
        // The stream is opened for this one query; closing it takes it out of the file's list
        // again.
        if (SUCCEEDED(OpenStream(file, 0, 1, nullptr, &s))) {
            GetStreamInfo(s, info->streams, flags);
            CloseStream(s);
        }
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Create(LPCSTR path, DWORD, YQFILTERFILE* out, void*, DWORD) override
    {
        if (!out || !path)
            return E_INVALIDARG;
        *out = 0;
        DibFile* f = new (std::nothrow) DibFile();
        if (!f)
            return E_OUTOFMEMORY;
        // An existing file is emptied here, before a picture is known. Share mode 0 keeps other
        // openers out until Close.
        f->file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_FLAG_WRITE_THROUGH,
                              nullptr);
        if (f->file == INVALID_HANDLE_VALUE ||
            FAILED(YqList_CreateExZ(&f->streams, sizeof(void*), 0, 0, 0, nullptr, nullptr, nullptr))) {
            // The destructor closes whichever of the file and the list was made.
            delete f;
            return YQ_E_CANTCREATE;
        }
        *out = (YQFILTERFILE)f;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OpenEx(LPCSTR path, DWORD mode, YQFILTERFILE* out, DWORD, DWORD) override
    {
        return Open(path, mode, out);
    }
    HRESULT STDMETHODCALLTYPE Open(LPCSTR path, DWORD, YQFILTERFILE* out) override
    {
        if (!out || !path)
            return E_INVALIDARG;
        *out = 0;
        DibFile* f = new (std::nothrow) DibFile();
        if (!f)
            return E_OUTOFMEMORY;
        f->file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                              nullptr);
        if (f->file == INVALID_HANDLE_VALUE) {
            delete f;
            return YQ_E_CANTOPEN;
        }
        HRESULT hr = YqList_CreateExZ(&f->streams, sizeof(void*), 0, 0, 0, nullptr, nullptr, nullptr);
        if (FAILED(hr)) {
            delete f;
            return hr;
        }
        // The length is set without looking at the content. A file that is no bitmap opens all the
        // same and fails later, in GetStreamInfo or ReadFrame.
        f->length = 1;
        *out = (YQFILTERFILE)f;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Close(YQFILTERFILE file) override
    {
        DibFile* f = asFile(file);
        if (!f)
            return E_INVALIDARG;
        // CloseStream takes its entry out of the list, so count falls with each turn and the loop
        // ends. Taking the last entry each time means no others have to move up.
        while (f->streams && f->streams->count > 0)
            CloseStream((YQFILTERSTREAM)((DibStream**)f->streams->storage)[f->streams->count - 1]);
        // Must come after the loop, since CloseStream reaches the list through the stream's owner.
        delete f;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetStreamInfo(YQFILTERSTREAM stream, YQSTREAMINFO* info, DWORD) override
    {
        DibStream* s = asStream(stream);
        if (!s || !info)
            return E_INVALIDARG;
        beginStreamInfo(info, YQSTREAM_VIDEO);
        info->frameRate = kFrameRate;
        if (s->source) {
            // The caller gets a copy, as the stream keeps and later frees its own format.
            info->format = copyBlock(s->destination.format, blockBytesOf((const BITMAPINFOHEADER*)s->destination.format));
            info->frameCount = s->framesWritten;
        } else {
            // The headers are parsed again at each call, and take() moves the new block into info,
            // where FreeStreamInfo releases it.
            ParsedDib p;
            HRESULT hr = parseBitmap(s->owner->file, s->owner->start, &p);
            if (FAILED(hr))
                return YQ_E_READ;
            info->format = p.take();
            info->frameCount = s->owner->length;
        }
        if (!info->format)
            return E_OUTOFMEMORY;
        // Rounded to units of 100 ns: one frame is 1 / 15 * 10000000 = 666666.67, stored as
        // 666667. A stream not yet saved has no frames and gets 0.
        info->length = (LONGLONG)((double)info->frameCount / kFrameRate * 1e7 + 0.5);
        return S_OK;
    }
    // Opens file and stream just for the answer. The format in info is a block of its own, so it
    // stays valid after both are closed, until FreeStreamInfo.
    HRESULT STDMETHODCALLTYPE GetStreamInfoFromPath(LPCSTR path, LONG index, YQSTREAMINFO* info, DWORD flags) override
    {
        if (index != 0)
            return E_INVALIDARG;
        YQFILTERFILE file = 0;
        HRESULT hr = Open(path, 0, &file);
        if (FAILED(hr))
            return hr;
        YQFILTERSTREAM s = 0;
        hr = OpenStream(file, 0, 0, nullptr, &s);
        if (SUCCEEDED(hr)) {
            hr = GetStreamInfo(s, info, flags);
            CloseStream(s);
        }
        Close(file);
        return hr;
    }
    HRESULT STDMETHODCALLTYPE FreeStreamInfo(YQSTREAMINFO* info) override
    {
        if (info) {
            freeBlock(info->format);
            info->format = nullptr;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CopyStreamExtra(YQSTREAMINFO*, const YQSTREAMINFO*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE FreeStreamExtra(YQSTREAMINFO*) override { return S_OK; }

    HRESULT STDMETHODCALLTYPE AddStream(YQFILTERFILE file, DWORD, IStream* source, const void*,
                                        YQSTREAMINFO* info) override
    {
        DibFile* f = asFile(file);
        if (!f || !source || !info || !info->format)
            return E_INVALIDARG;
        const BITMAPINFOHEADER* h = (const BITMAPINFOHEADER*)info->format;
        // The size must be checked before blockBytesOf(h) decides how many bytes are copied.
        if (h->biSize < sizeof(BITMAPINFOHEADER) || h->biSize > kMaxHeader)
            return E_INVALIDARG;
        // Remembers where the bitmap is to begin; SaveData seeks back to this place before it
        // writes.
        f->start = filePointer(f->file);
        DibStream* s = new (std::nothrow) DibStream();
        if (!s)
            return E_OUTOFMEMORY;
        s->owner = f;
        s->destination = *info;
        // The assignment above copied the caller's pointers. The format is replaced by a copy and
        // the other two are cleared, so the stream holds none of the caller's blocks.
        s->destination.format = copyBlock(h, blockBytesOf(h));
        s->destination.extension = nullptr;
        s->destination.filterExtra = nullptr;
        // This reference is the one the destructor releases, also when the insertion below fails.
        source->AddRef();
        s->source = source;
        // The list stores the pointer itself, hence the address of s. A format that could not be
        // copied takes the same way out as a failed insertion.
        HRESULT hr = s->destination.format ? YqList_InsertList(f->streams, -1, &s, 1) : E_OUTOFMEMORY;
        if (FAILED(hr)) {
            delete s;
            return hr;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OpenStream(YQFILTERFILE file, LONG index, DWORD, YQSTREAMINFO*,
                                         YQFILTERSTREAM* out) override
    {
        DibFile* f = asFile(file);
        if (!f || index != 0 || !out)
            return E_INVALIDARG;
        DibStream* s = new (std::nothrow) DibStream();
        if (!s)
            return E_OUTOFMEMORY;
        s->owner = f;
        s->bytePosition = f->start;
        // The stream has to be in the list for Close to find it if the caller leaves it open.
        HRESULT hr = YqList_InsertList(f->streams, -1, &s, 1);
        if (FAILED(hr)) {
            delete s;
            return hr;
        }
        *out = (YQFILTERSTREAM)s;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CloseStream(YQFILTERSTREAM stream) override
    {
        DibStream* s = asStream(stream);
        if (!s)
            return E_INVALIDARG;
        HYQLIST list = s->owner->streams;
        // The entry goes before the object does; otherwise Close would later reach a deleted
        // stream through the list.
        for (LONG i = 0; list && i < list->count; ++i)
            if (((DibStream**)list->storage)[i] == s) {
                YqList_DeleteList(list, i, 1, FALSE);
                break;
            }
        delete s;
        return S_OK;
    }
    // Positions are not checked against the length here; one outside the file is stored and
    // reported, and ReadFrame refuses it.
    HRESULT STDMETHODCALLTYPE Seek(YQFILTERSTREAM stream, LONGLONG frames, DWORD origin, LONGLONG* out) override
    {
        DibStream* s = asStream(stream);
        if (!s)
            return E_INVALIDARG;
        LONGLONG to;
        switch (origin) {
        case YQSEEK_SET: to = frames; break;
        case YQSEEK_CUR: to = s->frame + frames; break;
        case YQSEEK_END: to = s->owner->length - frames; break;
        default: return E_INVALIDARG;
        }
        s->frame = to;
        if (to == 0)
            s->bytePosition = 0;
        if (out)
            *out = to;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SeekReport(YQFILTERSTREAM stream, LONGLONG frames, DWORD origin, LONGLONG* out) override
    {
        return Seek(stream, frames, origin, out);
    }
    HRESULT STDMETHODCALLTYPE GetLength(YQFILTERSTREAM stream, LONGLONG* length) override
    {
        DibStream* s = asStream(stream);
        if (!s || !length)
            return E_INVALIDARG;
        *length = s->owner->length;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDuration(YQFILTERSTREAM stream, double* duration) override
    {
        DibStream* s = asStream(stream);
        if (!s || !duration)
            return E_INVALIDARG;
        *duration = (double)s->owner->length;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetUserValue(UINT_PTR handle, DWORD value) override
    {
        DibFile* f = asFile(handle);
        if (!f)
            return E_INVALIDARG;
        f->userValue = value;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE ReadFrame(YQFILTERSTREAM stream, void** frame, DWORD*) override
    {
        DibStream* s = asStream(stream);
        if (!s || !frame)
            return E_INVALIDARG;
        *frame = nullptr;
        // Length is 0 for a created file, so reading a frame from one fails at this point.
        if (s->frame < 0 || s->frame >= s->owner->length)
            return YQ_E_READ;
        if (s->cache) {
            *frame = s->cache + blockBytesOf((const BITMAPINFOHEADER*)s->cache);
            return S_OK;
        }
        ParsedDib p;
        HRESULT hr = parseBitmap(s->owner->file, s->owner->start, &p);
        if (FAILED(hr))
            return hr;
        const SIZE_T needed = (SIZE_T)p.blockBytes + p.imageBytes;
        BYTE* cache = (BYTE*)GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, needed);
        if (!cache)
            return E_OUTOFMEMORY;
        // The info block goes in front because a later call works out from it where the bits
        // begin.
        memcpy(cache, p.block, p.blockBytes);
        DWORD got = 0;
        // The cache is attached to the stream only after a complete read, so a short one never
        // shows up as a picture.
        hr = readAt(s->owner->file, p.bitsPosition, cache + p.blockBytes, p.imageBytes, &got);
        if (FAILED(hr) || got != p.imageBytes) {
            GlobalFree(cache);
            return YQ_E_READ;
        }
        s->cache = cache;
        s->cacheBytes = needed;
        s->frame += 1;
        *frame = cache + p.blockBytes;
        return S_OK;
    }

    // Gathers info block and bits in one buffer before it touches the file, so a source that fails
    // leaves the file as it was. Exactly one stream is accepted, and it must come from AddStream.
    HRESULT STDMETHODCALLTYPE SaveData(YQFILTERFILE file, WRITE_STATUS*, YQWRITEPROGRESS) override
    {
        DibFile* f = asFile(file);
        if (!f)
            return E_INVALIDARG;
        if (!f->streams || f->streams->count != 1)
            return YQ_E_WRITE;
        DibStream* s = ((DibStream**)f->streams->storage)[0];
        if (!s->source || s->destination.kind != YQSTREAM_VIDEO || !s->destination.format)
            return YQ_E_WRITE;
        // Cleared first, so that after a failure GetStreamInfo reports no frames; the counts are
        // set again once all is written.
        s->frame = s->framesWritten = s->bytesWritten = 0;
        const BITMAPINFOHEADER* h = (const BITMAPINFOHEADER*)s->destination.format;
        const DWORD infoBytes = blockBytesOf(h);
        const ULONGLONG rows = (ULONGLONG)(h->biHeight < 0 ? -(LONGLONG)h->biHeight : h->biHeight);
        ULONGLONG image = h->biSizeImage;
        // Same padding rule as in parseBitmap. A width below 1 or a height of 0 gives 0 bytes and
        // is refused below.
        if (image == 0)
            image = ((ULONGLONG)h->biBitCount * (ULONGLONG)(h->biWidth > 0 ? h->biWidth : 0) + 31) / 32 * 4 * rows;
        if (image == 0 || image > kMaxImageBytes)
            return YQ_E_WRITE;
        HeapBuffer buffer(infoBytes + (SIZE_T)image);
        if (!buffer.p)
            return YQ_E_WRITE;
        // Zeros fill the tail when the source gives fewer bytes than the picture needs; the full
        // image size is written regardless.
        memset(buffer.p, 0, infoBytes + (SIZE_T)image);
        memcpy(buffer.p, h, infoBytes);
        DWORD got = 0;
        HRESULT hr = readSource(s->source, buffer.p + infoBytes, (DWORD)image, &got);
        if (FAILED(hr))
            return hr;
        // A source that gives nothing leaves no picture to store.
        if (got == 0)
            return YQ_E_READ;
        FileHeader fh = {};
        fh.type = 0x4D42;
        // For 2 by 2 pixels of 24 bits with a 40-byte header and no colours, a row takes 8 bytes
        // and the image 16: size is 14 + 40 + 16 = 70 and bitsOffset 54.
        fh.size = (DWORD)(sizeof fh + infoBytes + image);
        fh.bitsOffset = (DWORD)(sizeof fh + infoBytes);
        if (!seekFile(f->file, f->start))
            return YQ_E_WRITE;
        hr = writeBytes(f->file, &fh, sizeof fh);
        if (SUCCEEDED(hr))
            hr = writeBytes(f->file, buffer.p, infoBytes + (DWORD)image);
        if (FAILED(hr))
            return hr;
        // Cuts off what a longer earlier save may have left behind the picture.
        SetEndOfFile(f->file);
        s->bytesWritten = (LONGLONG)(sizeof fh + infoBytes + image);
        s->framesWritten = 1;
        return S_OK;
    }

private:
    // Header and colour area together, which is also the distance from the block to its bits in
    // the cache: 40 + 1024 = 1064 for a full 8-bit table. biSize must have been checked before.
    static DWORD blockBytesOf(const BITMAPINFOHEADER* h) { return h ? h->biSize + colourAreaBytes(h) : 0; }

    // The first frame's bits: through the video reader's frames when the
    // source is one, else as bytes from its start.
    static HRESULT readSource(IStream* source, BYTE* bits, DWORD bytes, DWORD* got)
    {
        *got = 0;
        IYqVideoDataStream* video = nullptr;
        if (SUCCEEDED(source->QueryInterface(IID_IYqVideoDataStream, (void**)&video)) && video) {
            DWORD frameBytes = 0;
            void* frame = nullptr;
            HRESULT hr = video->SeekStream(0, YQSEEK_SET, nullptr);
            if (SUCCEEDED(hr))
                hr = video->GetImageSize(&frameBytes);
            if (SUCCEEDED(hr))
                hr = video->ReadFrame(&frame, nullptr, 0);
            // The smaller of the two sizes bounds the copy, so neither the frame nor the buffer is
            // overrun. It is done before Release, while the reader still holds the frame.
            if (SUCCEEDED(hr) && frame) {
                *got = frameBytes < bytes ? frameBytes : bytes;
                memcpy(bits, frame, *got);
            }
            video->Release();
            // The end of the data is no error here: got stays 0 and SaveData turns that into
            // YQ_E_READ.
            return hr == YQ_E_ENDOFDATA ? S_OK : hr;
        }
        LARGE_INTEGER zero = {};
        HRESULT hr = source->Seek(zero, STREAM_SEEK_SET, nullptr);
        if (FAILED(hr))
            return hr;
        ULONG read = 0;
        hr = source->Read(bits, bytes, &read);
        *got = read;
        // Read may succeed with another code than S_OK when it delivers less; the count in got
        // tells the caller how much came.
        return FAILED(hr) ? hr : S_OK;
    }
};

}  // namespace

CYqFileFilter* createDibFilter()
{
    // Gives null when memory runs out instead of throwing.
    return new (std::nothrow) CDibFileFilter();
}

}  // namespace yqfileio
