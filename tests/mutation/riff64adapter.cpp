// riff64adapter.cpp - the kernel's RIFF-64 walker in the campaign: the
// chunk tree walked with every read of the API into guarded buffers, the
// searches and the list counts; the file pointer must only move forward.
#include "campaign.h"
#include "talunk.h"

namespace mutation {
namespace {

// The samples are built with the same ids that the walk compares against, so a list written by
// samples() is recognised by walk().
const GUID kRiff = YQRIFF64_GUID_RIFF_INIT;
const GUID kList = YQRIFF64_GUID_LIST_INIT;
const GUID kForm = {0x12345678, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};

// Ids differ only in their first 32 bits: chunkId(3) starts with 0xC0DE0003. Those are the four
// bytes that describeRiff64() lists as a chunk's id field.
GUID chunkId(uint32_t n)
{
    GUID g = {0xC0DE0000u + n, 0x3333, 0x4444, {8, 7, 6, 5, 4, 3, 2, 1}};
    return g;
}

// Reads the data of one chunk in a randomly chosen way, with the file pointer just behind the
// chunk's header. Nothing is returned: walk() judges the result by where the file pointer stands
// afterwards.
void readData(Mutant& m, HANDLE h, ULONGLONG size)
{
    const ULONGLONG fileSize = m.bytes().size();
    switch (m.random().below(3)) {
    case 0: {
        // Half the claimed size, capped at 2048, plus a random part below 64. A chunk of 100 bytes
        // gets a room from 50 to 113, so the buffer may be smaller or larger than the data.
        DWORD room = (DWORD)m.random().below(64) + (DWORD)(size < 4096 ? size : 4096) / 2;
        uint8_t* b = m.buffer(room);
        if (b)
            riff64_ReadDataBounded(h, b, size, room);
        break;
    }
    case 1:
        // The size comes from the mutant and can be any 64-bit number. Comparing it with the
        // file's length first keeps an absurd claim from becoming a huge allocation, and keeps the
        // casts to size_t and DWORD below from cutting it.
        if (size <= fileSize) {
            uint8_t* b = m.buffer((size_t)size);
            if (b)
                riff64_ReadData(h, b, size);
        } else {
            riff64_SkipChunk(h, size);
        }
        break;
    default:
        if (size <= fileSize) {
            tYQRIFFDATA record = {};
            record.dwSize = (DWORD)size;
            if (SUCCEEDED(riff64_ReadDataAlloc(h, &record)))
                freeLockedBlock(record.pData);
        } else {
            riff64_SkipChunk(h, size);
        }
        break;
    }
}

// Walks the chunks in budget bytes from the file pointer and calls itself for lists. The chunk
// counter is shared by all levels through the pointer, so the limit of 4000 holds for the whole
// tree and not for each list.
void walk(Mutant& m, HANDLE h, ULONGLONG budget, int depth, int* chunks)
{
    const ULONGLONG start = filePointer(h);
    // A damaged budget can be close to 2^64, where start + budget would wrap to a small number and
    // end the walk at once; the end then stays at the largest value.
    const ULONGLONG end = budget > ~0ull - start ? ~0ull : start + budget;
    while (filePointer(h) + 24 <= end && ++*chunks < 4000) {
        const ULONGLONG at = filePointer(h);
        GUID id;
        ULONGLONG size = 0;
        if (FAILED(riff64_ReadChunkHeader(h, &id, &size)))
            return;
        // The size here is that of the data without the 24-byte header, so a list needs 16 bytes
        // for its type. Lists nested deeper than eight levels are read as plain data, which bounds
        // the recursion.
        if (memcmp(&id, &kList, sizeof(GUID)) == 0 && size >= 16 && depth < 8) {
            GUID type;
            if (FAILED(riff64_ReadDataBounded(h, &type, 16, 16)))
                return;
            // The bounded read stood at the next chunk: go back into the body.
            setFilePointer(h, at + 40);
            walk(m, h, size - 16, depth + 1, chunks);
            // The loop condition guarantees at + 24 <= end, so the subtraction cannot go below
            // zero. Passing this test also means that size + 7 in the next step cannot wrap.
            if (size > end - at - 24)
                return;  // the list runs past its container
            // Wherever the inner walk stopped, the next chunk starts after the list's padded data:
            // 13 bytes of data take 16, so the walk goes on at at + 40.
            setFilePointer(h, at + 24 + ((size + 7) & ~7ull));
            continue;
        }
        readData(m, h, size);
        // Standing still counts as failure too, since the same chunk would be read again.
        if (filePointer(h) <= at) {
            m.fail("the walk moved from %llu back to %llu over a chunk of data size 0x%llX",
                   (unsigned long long)at, (unsigned long long)filePointer(h), (unsigned long long)size);
            return;
        }
    }
}

void read(Mutant& m)
{
    HANDLE h = m.open();
    if (h == INVALID_HANDLE_VALUE)
        return;
    ULONGLONG body = 0;
    GUID form;
    HRESULT hr = riff64_ReadFileID(h, &body, &form);
    m.require(hr == S_OK, "the file header");
    if (SUCCEEDED(hr)) {
        int chunks = 0;
        walk(m, h, body, 0, &chunks);
    }
    // Chunks 0 and 3 are at the top level of both samples and 99 is in neither, so hits and misses
    // are both searched for. The searches run even if the file header was refused.
    for (uint32_t n : {0u, 3u, 99u}) {
        ULONGLONG size = 0;
        LONGLONG budget = 0;
        riff64_FindChunkHeaderInRIFF(h, chunkId(n), &size, &budget);
    }
    ULONGLONG size = 0;
    riff64_FindListChunkFromStart(h, chunkId(50), &size);
    for (DWORD index : {0u, 2u, 0xFFFFFFFFu}) {
        setFilePointer(h, 40);
        // The budget is signed in this part of the API, and a body size above LLONG_MAX would turn
        // negative in the cast.
        LONGLONG budget = (LONGLONG)(body > (ULONGLONG)LLONG_MAX ? LLONG_MAX : body);
        DWORD count = 0;
        if (index == 0)
            riff64_GetNumListEntries(h, &count, &budget);
        riff64_SeekListEntry(h, index, &budget);
        if (filePointer(h) < 40)
            m.fail("seeking entry %lu moved before the first chunk", (unsigned long)index);
    }
    CloseHandle(h);
}

// A chunk: header (the size counts the header, with or without the
// padding), data, padding to 8.
void chunk64(Bytes& b, const GUID& id, const std::vector<uint8_t>& data, bool sizeWithPadding)
{
    // Thirteen bytes of data are padded to 16. The size field then says 37 without the padding or
    // 40 with it, while the chunk takes 40 bytes in the file either way.
    const size_t padded = (data.size() + 7) & ~(size_t)7;
    b.raw(&id, 16).u64(24 + (sizeWithPadding ? padded : data.size())).raw(data.data(), data.size());
    b.zeros(padded - data.size());
}

// The file's size field counts its own 40-byte header: 16 for the id, 8 for the size and 16 for
// the form. The flat sample has 200 bytes of chunks and so states 240.
std::vector<uint8_t> file64(const Bytes& body)
{
    Bytes f;
    f.raw(&kRiff, 16).u64(40 + body.size()).raw(&kForm, 16).raw(body.v.data(), body.size());
    return f.v;
}

std::vector<Sample> samples()
{
    Bytes flat;
    chunk64(flat, chunkId(0), rampBytes(13, 1), false);
    chunk64(flat, chunkId(1), rampBytes(16, 2), true);
    chunk64(flat, chunkId(2), {}, false);
    chunk64(flat, chunkId(3), rampBytes(70, 3), true);
    Bytes inner;
    chunk64(inner, chunkId(10), rampBytes(5, 4), true);
    chunk64(inner, chunkId(11), rampBytes(24, 5), false);
    Bytes list;
    // read() looks for a list of this type, which only the nested sample holds.
    const GUID type = chunkId(50);
    list.raw(&type, 16).raw(inner.v.data(), inner.size());
    Bytes nested;
    chunk64(nested, chunkId(0), rampBytes(9, 6), true);
    chunk64(nested, kList, list.v, true);
    chunk64(nested, chunkId(3), rampBytes(31, 7), false);
    std::vector<Sample> all = {{"flat chunks with and without padding", file64(flat), {}, {}},
                               {"a list between chunks", file64(nested), {}, {}}};
    for (Sample& s : all)
        describeRiff64(s);
    return all;
}

}  // namespace

extern const Adapter riff64Adapter = {".r64", samples, read, nullptr, nullptr};

}  // namespace mutation
