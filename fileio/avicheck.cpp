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
            if (size < 48 || !r.u32(body, &shape->lastType))
                return false;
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
                DWORD extra = 0;
                if (size < 16)
                    return false;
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

// Checks the chunks of the "movi" list [at, end) and of its "rec " lists.
bool checkMovi(const Reader& r, LONGLONG at, LONGLONG end, DWORD streams, int depth)
{
    while (at + 8 <= end) {
        DWORD id = 0, size = 0;
        if (!r.u32(at, &id) || !r.u32(at + 4, &size))
            return false;
        const LONGLONG next = at + 8 + (LONGLONG)size;
        if (id == kList) {
            if (depth == 0 && !checkMovi(r, at + 12, next < end ? next : end, streams, 1))
                return false;
        } else if (namesMissingStream(id, streams)) {
            return false;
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
    ok = ok && checkMovi(r, shape.moviStart + 4, shape.moviEnd, shape.declaredStreams, 0);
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
    }
    CloseHandle(h);
    return ok ? S_OK : YQ_E_READ;
}

}  // namespace yqfileio
