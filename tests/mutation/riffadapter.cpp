// riffadapter.cpp - the kernel's RIFF walker in the campaign: the whole
// chunk tree walked with every read of the API into guarded buffers, the
// searches and the list counts; the file pointer must only move forward.
#include "campaign.h"
#include "talunk.h"

namespace mutation {
namespace {

// Compared with the code riff_ReadChunkHeader() returns, to tell lists, which walk() enters, from
// chunks whose data goes to readData().
const FOURCC kList = YQRIFF_FOURCC('L', 'I', 'S', 'T');

// Reads the data of a chunk of size bytes in one of the API's ways.
void readData(Mutant& m, HANDLE h, DWORD size)
{
    const ULONGLONG fileSize = m.bytes().size();
    switch (m.random().below(4)) {
    case 0: {
        // A chunk of 100 bytes gets between 50 and 113 bytes of room, so that both cut and
        // complete reads occur. Large claims add no more than 2048 bytes.
        DWORD room = (DWORD)m.random().below(64) + (size < 4096 ? size : 4096) / 2;
        uint8_t* b = m.buffer(room);
        if (b)
            riff_ReadDataBounded(h, b, size, room);
        break;
    }
    case 1:
        // A whole read takes the claimed size: only sizes the file can hold.
        if (size <= fileSize) {
            uint8_t* b = m.buffer(size);
            if (b)
                riff_ReadData(h, b, size);
        }
        // When the claimed size is larger than the file, nothing is read and the pointer stays
        // behind the header. walk() still sees 8 bytes of progress and takes the next header from
        // there.
        break;
    case 2: {
        // The room can be zero, and a zero-sized buffer has no place for a terminator; that is why
        // the check below asks for a terminator only if room is not zero.
        DWORD room = (DWORD)m.random().below(40);
        char* text = (char*)m.buffer(room);
        DWORD n = size;
        if (text && SUCCEEDED(riff_ReadANSIString(h, text, room, &n)) && room && memchr(text, 0, room) == nullptr)
            m.fail("a string read of a %lu-byte chunk into %lu bytes is not terminated", (unsigned long)size,
                   (unsigned long)room);
        break;
    }
    default:
        // On success the block in record.pData belongs to this code and is released at once. A
        // claim beyond the file's length is skipped instead of allocated.
        if (size <= fileSize) {
            tYQRIFFDATA record = {};
            record.dwSize = size;
            if (SUCCEEDED(riff_ReadDataAlloc(h, &record)))
                freeLockedBlock(record.pData);
        } else {
            riff_SkipChunk(h, size);
        }
        break;
    }
}

// Walks the chunks from the file pointer over budget bytes.
void walk(Mutant& m, HANDLE h, DWORD budget, int depth, int* chunks)
{
    // The end is kept in 64 bits, because a damaged 32-bit budget near 4 GB added to the position
    // would wrap in a DWORD.
    const ULONGLONG end = filePointer(h) + budget;
    // A header is 8 bytes, so fewer remaining bytes end the level. The counter is shared with the
    // inner walks and caps the whole tree at 4000 chunks.
    while (filePointer(h) + 8 <= end && ++*chunks < 4000) {
        const ULONGLONG at = filePointer(h);
        FOURCC code = 0;
        DWORD size = 0;
        if (FAILED(riff_ReadChunkHeader(h, &code, &size)))
            return;
        if (code == kList && size >= 4 && depth < 8) {
            FOURCC type = 0;
            if (FAILED(riff_ReadData(h, &type, 4)))
                return;
            DWORD inner = size - 4;
            if (filePointer(h) + inner > end)
                inner = (DWORD)(end - filePointer(h));
            walk(m, h, inner, depth + 1, chunks);
            // The position is computed from the list's own header, not from where the inner walk
            // stopped. A list of 13 bytes is followed by one padding byte, so the next chunk is at
            // at + 22. The widening cast keeps a size of 0xFFFFFFFF from wrapping; the pointer
            // then lands beyond end and the loop stops.
            setFilePointer(h, at + 8 + (ULONGLONG)size + (size & 1));
        } else {
            readData(m, h, size);
        }
        if (filePointer(h) <= at) {
            m.fail("the walk moved from %llu back to %llu over a chunk of %lu bytes", (unsigned long long)at,
                   (unsigned long long)filePointer(h), (unsigned long)size);
            return;
        }
    }
}

// Walks the tree first and then runs the searches and list functions on the same handle. These
// also run when the file header was refused, with body as the failed call left it.
void read(Mutant& m)
{
    HANDLE h = m.open();
    if (h == INVALID_HANDLE_VALUE)
        return;
    DWORD body = 0;
    FOURCC form = 0;
    HRESULT hr = riff_ReadFileID(h, &body, &form);
    m.require(hr == S_OK, "the file header");
    if (SUCCEEDED(hr)) {
        int chunks = 0;
        walk(m, h, body, 0, &chunks);
    }
    // Searches and counts from the start, each within the file's budget.
    static const FOURCC ids[] = {YQRIFF_FOURCC('d', 'a', 't', 'a'), YQRIFF_FOURCC('f', 'm', 't', ' '),
                                 YQRIFF_FOURCC('n', 'o', 'n', 'e')};
    for (FOURCC id : ids) {
        DWORD size = 0, budget = 0;
        riff_FindChunkHeaderInRIFF(h, id, &size, &budget);
    }
    DWORD size = 0;
    riff_FindListChunkFromStart(h, YQRIFF_FOURCC('I', 'N', 'F', 'O'), &size);
    for (DWORD index : {0u, 2u, 0xFFFFFFFFu}) {
        // The first chunk follows 12 bytes: the RIFF code, the size and the form. Both the
        // position and the budget are set anew for each index, because the calls move the one and
        // take the other by pointer. For index 0 the seek starts from whatever position and budget
        // the count left.
        setFilePointer(h, 12);
        DWORD budget = body, count = 0;
        if (index == 0)
            riff_GetNumListEntries(h, &count, &budget);
        riff_SeekListEntry(h, index, &budget);
        if (filePointer(h) < 12)
            m.fail("seeking entry %lu moved before the first chunk", (unsigned long)index);
    }
    // The same search as riff_FindListChunkFromStart() above, but from a position and a budget
    // given by the caller.
    DWORD budget = body;
    setFilePointer(h, 12);
    riff_FindListChunk(h, YQRIFF_FOURCC('I', 'N', 'F', 'O'), &size, &budget);
    CloseHandle(h);
}

std::vector<Sample> samples()
{
    std::vector<Sample> all;
    RiffBuilder info;
    // Both texts have an odd length, 5 and 3 bytes, so each is followed by a padding byte. The
    // second has no terminator of its own, which a string read has to supply.
    info.chunk("INAM", {'n', 'a', 'm', 'e', 0}).chunk("ICMT", {'o', 'd', 'd'});
    RiffBuilder wave;
    // The list takes 38 bytes, the fmt chunk 24 and the data chunk 310 with its padding. The file
    // is 384 bytes long and its size field says 376.
    wave.chunk("fmt ", rampBytes(16, 1)).list("INFO", info).chunk("data", rampBytes(301, 2));
    all.push_back({"wave with a list", wave.file("WAVE"), {}, {}});
    RiffBuilder inner;
    // Puts a list inside a list, next to an odd chunk and one without data, so that the walk has
    // to return through two levels and still find "tail".
    inner.chunk("abcd", rampBytes(7, 3)).chunk("empt", {}).list("deep", RiffBuilder().chunk("leaf", rampBytes(9, 4)));
    RiffBuilder nested;
    nested.chunk("head", rampBytes(33, 5)).list("outr", inner).chunk("tail", rampBytes(2, 6));
    all.push_back({"nested lists, odd and empty chunks", nested.file("TEST"), {}, {}});
    // The fields and boundaries are found from the finished bytes, so this has to come after the
    // samples are built.
    for (Sample& s : all)
        describeRiff(s);
    return all;
}

}  // namespace

extern const Adapter riffAdapter = {".riff", samples, read, nullptr, nullptr};

}  // namespace mutation
