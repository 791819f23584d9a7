// avicheck.cpp - the shape check an AVI file passes before the system's
// AVIFile library reads it.  That library trusts the sizes of the file's
// chunks and its index and faults on files cut short or damaged, so a
// file is handed to it only when its chunks lie inside the file and
// inside their lists, its headers have their full sizes, every index
// entry points inside the "movi" list, an index the main header declares
// is there, and no chunk or entry names the stream one past the last (the
// library reads that one as a stream).
#include "avifilter.h"
#include "talunk/riff.h"

namespace yqfileio {
namespace {

struct Reader {
    HANDLE file;
    LONGLONG length;
    bool u32(LONGLONG at, DWORD* v) const
    {
        DWORD got = 0;
        return at >= 0 && at + 4 <= length && SUCCEEDED(readAt(file, at, v, 4, &got)) && got == 4;
    }
};

const DWORD kList = YQRIFF_FOURCC('L', 'I', 'S', 'T');

// Checks the chunks of the body [at, end): each inside it; the lists the
// library reads checked inside; false on the first that does not fit.
struct Shape {
    LONGLONG moviStart = -1, moviEnd = -1, index = -1;
    DWORD indexSize = 0;
    DWORD declaredStreams = 0;
    DWORD mainFlags = 0;
    int streams = 0;
    DWORD lastType = 0;  // the type of the last stream header
    bool lastFormat = false;  // the last stream list has its format
    bool superIndex = false;  // a stream list has an "indx" chunk
    // Each stream's header: its length and sample size; and what the index
    // (or the "movi" list) holds of it: chunks and bytes.
    struct Stream {
        DWORD start = 0, length = 0, sampleSize = 0, blockAlign = 0;
        LONGLONG chunks = 0, bytes = 0;
    };
    std::vector<Stream> headers;
};

bool checkChunks(const Reader& r, LONGLONG at, LONGLONG end, int depth, Shape* shape)
{
    if (depth > 3)
        return false;
    while (at + 8 <= end) {
        DWORD id = 0, size = 0;
        if (!r.u32(at, &id) || !r.u32(at + 4, &size))
            return false;
        const LONGLONG body = at + 8, next = body + (LONGLONG)size;
        if (next > end)
            return false;
        if (id == kList) {
            DWORD type = 0;
            if (size < 4 || !r.u32(body, &type))
                return false;
            if (type == listtypeAVIMOVIE && depth == 0) {
                shape->moviStart = body;
                shape->moviEnd = next;
            } else if (type == listtypeAVIHEADER || type == listtypeSTREAMHEADER) {
                if (type == listtypeSTREAMHEADER) {
                    ++shape->streams;
                    shape->lastType = 0;
                    shape->lastFormat = false;
                }
                if (!checkChunks(r, body + 4, next, depth + 1, shape))
                    return false;
                if (type == listtypeSTREAMHEADER && (!shape->lastType || !shape->lastFormat))
                    return false;  // a stream list without its header and format
            }
        } else if (id == ckidAVIMAINHDR) {
            if (size < 56 || !r.u32(body + 24, &shape->declaredStreams) || !r.u32(body + 12, &shape->mainFlags))
                return false;
        } else if (id == ckidSTREAMHEADER) {
            Shape::Stream st;
            if (size < 48 || !r.u32(body, &shape->lastType) || !r.u32(body + 28, &st.start) ||
                !r.u32(body + 32, &st.length) || !r.u32(body + 44, &st.sampleSize))
                return false;
            shape->headers.push_back(st);
        } else if (id == YQRIFF_FOURCC('i', 'n', 'd', 'x')) {
            shape->superIndex = true;
        } else if (id == ckidSTREAMFORMAT) {
            DWORD first = 0;
            if (!r.u32(body, &first))
                return false;
            shape->lastFormat = true;
            if (shape->lastType == streamtypeVIDEO) {
                // A bitmap header of its own size with its colours.
                DWORD bits = 0, used = 0;
                if (size < 40 || first < 40 || first > size || !r.u32(body + 12, &bits) || !r.u32(body + 32, &used))
                    return false;
                bits >>= 16;
                if (used > 256 || (LONGLONG)first + 4ll * (used ? used : bits <= 8 ? (1u << bits) : 0) > size)
                    return false;
            } else if (shape->lastType == streamtypeAUDIO) {
                DWORD extra = 0, align = 0;
                if (size < 16 || !r.u32(body + 12, &align))
                    return false;
                if (!shape->headers.empty())
                    shape->headers.back().blockAlign = align & 0xFFFF;
                if (size >= 18 && r.u32(body + 16, &extra) && (first & 0xFFFF) != WAVE_FORMAT_PCM &&
                    18 + (extra & 0xFFFF) > size)
                    return false;
            }
        } else if (id == ckidAVINEWINDEX && depth == 0) {
            shape->index = body;
            shape->indexSize = size;
        }
        at = next + (size & 1);
    }
    return true;
}

// The stream a chunk id names, read the way the system's library reads
// it: two hex digits, any other character taken as one too.
DWORD streamOfId(DWORD id)
{
    auto hex = [](DWORD c) { return c >= 'A' ? c - 'A' + 10 : c - '0'; };
    return ((hex(id & 0xFF) << 4) + hex((id >> 8) & 0xFF)) & 0xFFFF;
}

// True when a chunk of the "movi" list or an entry of the index names the
// stream one past the last: the library takes any other number that is
// not below the count as the end of the index, but that one as a stream.
bool namesMissingStream(DWORD id, DWORD streams)
{
    return id != listtypeAVIRECORD && streamOfId(id) != 0x7F && streamOfId(id) == streams;
}

// Counts a chunk or index entry of a stream.
void countChunk(Shape* shape, DWORD id, DWORD size)
{
    const DWORD stream = streamOfId(id);
    if (stream < shape->headers.size()) {
        ++shape->headers[stream].chunks;
        shape->headers[stream].bytes += size;
    }
}

// True when every stream's header claims no more frames or samples than
// its chunks hold, counted from the header's start: the library reads the
// positions from the start to the start plus the length in its table of
// chunks, and stops the program (an assertion) on one past its last chunk.
bool lengthsHeld(const Shape& shape)
{
    for (const Shape::Stream& st : shape.headers) {
        // Audio of a fixed sample size is counted in whole blocks of its
        // format as well.
        const DWORD unit = st.sampleSize && st.blockAlign > st.sampleSize ? st.blockAlign : st.sampleSize;
        const LONGLONG held = unit ? st.bytes / unit : st.chunks;
        if ((LONGLONG)st.start + (LONGLONG)st.length > held)
            return false;
    }
    return true;
}

// Checks the chunks of the "movi" list [at, end) and of its "rec " lists,
// counted for their streams when `shape` is given.
bool checkMovi(const Reader& r, LONGLONG at, LONGLONG end, DWORD streams, int depth, Shape* shape)
{
    while (at + 8 <= end) {
        DWORD id = 0, size = 0;
        if (!r.u32(at, &id) || !r.u32(at + 4, &size))
            return false;
        const LONGLONG next = at + 8 + (LONGLONG)size;
        if (id == kList) {
            if (depth == 0 && !checkMovi(r, at + 12, next < end ? next : end, streams, 1, shape))
                return false;
        } else if (namesMissingStream(id, streams)) {
            return false;
        } else if (shape) {
            countChunk(shape, id, size);
        }
        at = next + (size & 1);
    }
    return true;
}

}  // namespace

HRESULT checkAviShape(LPCSTR path)
{
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return YQ_E_CANTOPEN;
    LARGE_INTEGER length{};
    GetFileSizeEx(h, &length);
    Reader r{h, length.QuadPart};
    DWORD riff = 0, size = 0, form = 0;
    bool ok = r.u32(0, &riff) && r.u32(4, &size) && r.u32(8, &form) && riff == YQRIFF_FOURCC('R', 'I', 'F', 'F') &&
              form == formtypeAVI && size >= 4 && 8 + (LONGLONG)size <= r.length;
    Shape shape;
    if (ok)
        ok = checkChunks(r, 12, 8 + (LONGLONG)size, 0, &shape);
    ok = ok && shape.moviStart >= 0 && shape.streams > 0 && shape.streams <= 100 &&
         (DWORD)shape.streams == shape.declaredStreams;
    // A main header that declares an index makes the library use the
    // "idx1" chunk alone: without an entry in it no frame is found and the
    // first read faults.  Without the flag it walks the "movi" list.
    ok = ok && (!(shape.mainFlags & AVIF_HASINDEX) || (shape.index >= 0 && shape.indexSize >= 16));
    // With the flag the index is what the library counts, else the list.
    const bool indexed = (shape.mainFlags & AVIF_HASINDEX) != 0;
    ok = ok && checkMovi(r, shape.moviStart + 4, shape.moviEnd, shape.declaredStreams, 0, indexed ? nullptr : &shape);
    // An index entry cut short is damage.
    ok = ok && (shape.index < 0 || shape.indexSize % 16 == 0);
    const LONGLONG moviStart = shape.moviStart, moviEnd = shape.moviEnd, index = shape.index;
    const DWORD indexSize = shape.indexSize;
    // Index entries: {id, flags, offset, size}, from the list's type or
    // from the file's start.
    for (DWORD i = 0; ok && index >= 0 && i + 16 <= indexSize; i += 16) {
        DWORD id = 0, offset = 0, bytes = 0;
        ok = r.u32(index + i, &id) && r.u32(index + i + 8, &offset) && r.u32(index + i + 12, &bytes) &&
             !namesMissingStream(id, shape.declaredStreams);
        const LONGLONG fromList = moviStart + (LONGLONG)offset, fromFile = (LONGLONG)offset;
        const bool inList = fromList >= moviStart && fromList + 8 + (LONGLONG)bytes <= moviEnd;
        const bool inFile = fromFile >= moviStart && fromFile + 8 + (LONGLONG)bytes <= moviEnd;
        ok = ok && (inList || inFile);
        if (ok && indexed)
            countChunk(&shape, id, bytes);
    }
    // Files with super indexes (several RIFF parts) are counted by them.
    ok = ok && (shape.superIndex || lengthsHeld(shape));
    CloseHandle(h);
    return ok ? S_OK : YQ_E_READ;
}

bool rleCodesIntact(const BYTE* codes, size_t size, int bits, LONG width, LONG height)
{
    LONG x = 0, y = 0;
    size_t at = 0;
    while (at + 2 <= size) {
        const BYTE count = codes[at], value = codes[at + 1];
        at += 2;
        if (count) {
            // A run of count pixels on the row.
            if (y >= height || (LONGLONG)x + count > width)
                return false;
            x += count;
            continue;
        }
        if (value == 0) {  // end of the row
            x = 0;
            ++y;
        } else if (value == 1) {  // end of the frame
            return true;
        } else if (value == 2) {  // a jump right and down
            if (at + 2 > size)
                return false;
            x += codes[at];
            y += codes[at + 1];
            at += 2;
            if (x > width || y > height)
                return false;
        } else {  // value pixels as they are, padded to a word
            const size_t bytes = bits == 4 ? ((size_t)value + 1) / 2 : value;
            if (y >= height || (LONGLONG)x + value > width || at + bytes > size)
                return false;
            x += value;
            at += (bytes + 1) & ~(size_t)1;
        }
    }
    // Codes that stop before the end of the frame leave the rest as it was.
    return at <= size;
}

bool rleFramesIntact(AviStream* s, LONG upTo)
{
    if (!s->avi || s->kind != YQSTREAM_VIDEO)
        return true;
    if (s->rleBits == 0 && s->rleChecked.empty()) {
        s->rleChecked.push_back(1);  // the coding is known from here on
        // The whole format block (the library refuses a shorter buffer).
        LONG size = 0;
        std::vector<BYTE> format;
        if (AVIStreamReadFormat(s->avi, (LONG)s->start, nullptr, &size) == 0 && size >= (LONG)sizeof(BITMAPINFOHEADER) &&
            size <= 0x10000) {
            format.resize((size_t)size);
            if (AVIStreamReadFormat(s->avi, (LONG)s->start, format.data(), &size) != 0 ||
                size < (LONG)sizeof(BITMAPINFOHEADER))
                format.clear();
        }
        BITMAPINFOHEADER h = {};
        if (!format.empty())
            memcpy(&h, format.data(), sizeof(h));
        if (h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4) {
            s->rleBits = h.biCompression == BI_RLE8 ? 8 : 4;
            s->rleWidth = h.biWidth;
            s->rleHeight = h.biHeight < 0 ? -h.biHeight : h.biHeight;
            s->rleChecked.clear();
        }
    }
    if (!s->rleBits)
        return true;
    if (s->rleWidth <= 0 || s->rleHeight <= 0 || upTo < 0)
        return false;
    const LONG first = (LONG)s->start;
    if (upTo < first)
        return true;
    const size_t need = (size_t)(upTo - first) + 1;
    if (need > (size_t)0x1000000)
        return false;
    if (s->rleChecked.size() < need)
        s->rleChecked.resize(need, 0);
    std::vector<BYTE> codes;
    for (size_t i = 0; i < need; ++i) {
        if (s->rleChecked[i] == 2)
            return false;
        if (s->rleChecked[i] == 1)
            continue;
        const LONG at = first + (LONG)i;
        LONG bytes = 0;
        bool intact = AVIStreamRead(s->avi, at, 1, nullptr, 0, &bytes, nullptr) == 0 && bytes >= 0 &&
                      bytes <= 0x4000000;
        if (intact && bytes > 0) {
            codes.resize((size_t)bytes);
            LONG got = 0;
            intact = AVIStreamRead(s->avi, at, 1, codes.data(), bytes, &got, nullptr) == 0 && got == bytes &&
                     rleCodesIntact(codes.data(), (size_t)got, s->rleBits, s->rleWidth, s->rleHeight);
        }
        s->rleChecked[i] = intact ? 1 : 2;
        if (!intact)
            return false;
    }
    return true;
}

}  // namespace yqfileio
