// summaryadapter.cpp - summary records in the campaign: the "INFO" list
// of a RIFF file read into a summary list, one text read into a guarded
// buffer, the display list and its bitmap, and the records' stream form.
#include "campaign.h"
#include "talunk.h"
#include <string.h>

namespace mutation {
namespace {

// Feeds each mutant to the summary readers by one of two routes, chosen by its first byte: RIFF
// files go through a file handle and then by path, other bytes through a memory stream. Both
// routes end in checkList, which holds the loaded items against the mutant's size. The samples
// carry the same three texts in both forms, which is why an undamaged read must give a count of
// three.
const FOURCC kInfo = YQRIFF_FOURCC('I', 'N', 'F', 'O');

// The mutant's size serves as a loose upper limit: a text longer than its whole source cannot have
// come from it. The loop tests items again because a reported failure does not leave the function.
void checkList(Mutant& m, const _summarylisttag& list, const char* what)
{
    if (list.count && !list.items)
        m.fail("%s: %lu items without an array", what, (unsigned long)list.count);
    for (DWORD i = 0; i < list.count && list.items; ++i)
        if (list.items[i].text && strlen(list.items[i].text) > m.bytes().size())
            m.fail("%s: item %lu is longer than the file", what, (unsigned long)i);
}

void readFromFile(Mutant& m, HANDLE h)
{
    DWORD size = 0;
    HRESULT hr = riff_FindListChunkFromStart(h, kInfo, &size);
    m.require(hr == S_OK, "no INFO list");
    if (hr == S_OK) {
        _summarylisttag list = {};
        // The readers take the budget by address, so it is set afresh before each one: the list's
        // size here, the whole file's size for the others.
        DWORD budget = size;
        hr = YqSummary_Load(h, &list, &budget);
        m.require(hr == S_OK && list.count == 3, "the summary list");
        checkList(m, list, "the file's list");
        YqSummary_Free(&list);
    }
    // A room below 24 is often too small for "A name", which needs 7 bytes with its zero. It can
    // also be 0, when there is no byte for a terminator and the check below is skipped.
    const DWORD room = (DWORD)m.random().below(24);
    char* text = (char*)m.buffer(room);
    LARGE_INTEGER at;
    // Skips the 12-byte RIFF head (identifier, size, form type) to stand at the first chunk. The
    // same position is set again before the display list is read, since the text search has moved
    // the file pointer.
    at.QuadPart = 12;
    SetFilePointerEx(h, at, nullptr, FILE_BEGIN);
    DWORD budget = (DWORD)m.bytes().size();
    if (text && SUCCEEDED(YqSummary_GetStringFromFile(h, YQRIFF_FOURCC('I', 'N', 'A', 'M'), text, room, &budget)) &&
        room && !memchr(text, 0, room))
        m.fail("a text read into %lu bytes is not terminated", (unsigned long)room);

    // Asks for both format values that the samples' DISP chunks start with: 8 in the wave, 0x10 in
    // the other file. An entry without a match may stay null, so the check below looks at data
    // first.
    _displayitemtag items[2] = {{8, 0, nullptr}, {0x10, 0, nullptr}};
    _displaylisttag display = {2, items};
    SetFilePointerEx(h, at, nullptr, FILE_BEGIN);
    budget = (DWORD)m.bytes().size();
    if (SUCCEEDED(displist_Load(h, &display, &budget))) {
        for (const _displayitemtag& i : items)
            if (i.data && i.size > m.bytes().size())
                m.fail("a display item of %lu bytes from a file of %zu", (unsigned long)i.size, m.bytes().size());
    }
    displist_Free(&display);
}

// The records' stream form: a count, then (identifier, size, UTF-16 text).
void readStreamForm(Mutant& m)
{
    // The extra byte keeps the request above zero for an empty mutant, since a movable block of
    // size 0 comes back discarded and cannot back a stream.
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, m.bytes().size() + 1);
    if (!g)
        return;
    if (!m.bytes().empty())
        memcpy(GlobalLock(g), m.bytes().data(), m.bytes().size()), GlobalUnlock(g);
    IStream* s = nullptr;
    // With TRUE the stream owns the block and frees it on the last Release; if no stream was made,
    // the block is still ours to free.
    if (FAILED(CreateStreamOnHGlobal(g, TRUE, &s))) {
        GlobalFree(g);
        return;
    }
    ULARGE_INTEGER size;
    size.QuadPart = m.bytes().size();
    // The stream starts out as large as the memory block, which has the extra byte and may be
    // rounded up. Cutting it to the mutant's size makes a truncated mutant end where its bytes
    // end.
    s->SetSize(size);
    _summarylisttag list = {};
    HRESULT hr = _summarylisttag::Create(s, 0, &list);
    m.require(hr == S_OK && list.count == 3, "the stream form");
    if (SUCCEEDED(hr))
        checkList(m, list, "the stream form");
    YqSummary_Free(&list);
    s->Release();
}

void read(Mutant& m)
{
    // RIFF files begin with 'R', the stream form with its head's 8.
    if (m.bytes().empty() || m.bytes()[0] != 'R') {
        readStreamForm(m);
        return;
    }
    HANDLE h = m.open();
    if (h == INVALID_HANDLE_VALUE)
        return;
    readFromFile(m, h);
    CloseHandle(h);
    if (HBITMAP b = displist_CreateBitmapFromFile(m.path().c_str()))
        DeleteObject(b);
}

// The stream form of the sample's summary, as the records persist it.
Sample streamSample()
{
    Sample s{"the stream form", {}, {}, {}};
    _summarylisttag list = {};
    YqSummary_SetItem(&list, YQRIFF_FOURCC('I', 'N', 'A', 'M'), "A name");
    YqSummary_SetItem(&list, YQRIFF_FOURCC('I', 'C', 'M', 'T'), "odd");
    YqSummary_SetItem(&list, YQRIFF_FOURCC('I', 'C', 'O', 'P'), "(c) nobody");
    IStream* stream = nullptr;
    if (SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) {
        list.Persist(stream, 0);
        HGLOBAL g = nullptr;
        STATSTG st = {};
        GetHGlobalFromStream(stream, &g);
        // The length comes from the stream, because the memory block behind it can be larger than
        // what was written.
        stream->Stat(&st, STATFLAG_NONAME);
        const uint8_t* p = (const uint8_t*)GlobalLock(g);
        s.bytes.assign(p, p + st.cbSize.QuadPart);
        GlobalUnlock(g);
        // This frees the block too, so the bytes must have been copied out before.
        stream->Release();
    }
    YqSummary_Free(&list);
    // Fields: the head, then per item its identifier and byte count.
    s.fields = {{0, 4, "head.0"}, {4, 4, "head.count"}};
    // Items follow the 8-byte head, each an identifier, a byte count and that many bytes. An item
    // at 8 with a count of 14 puts the next at 8 + 8 + 14 = 30. The loop condition keeps the
    // count's four bytes inside the sample.
    size_t at = 8;
    for (int i = 0; i < 3 && at + 8 <= s.bytes.size(); ++i) {
        const uint32_t size = (uint32_t)s.bytes[at + 4] | ((uint32_t)s.bytes[at + 5] << 8) |
                              ((uint32_t)s.bytes[at + 6] << 16) | ((uint32_t)s.bytes[at + 7] << 24);
        s.fields.push_back({at, 4, "item" + std::to_string(i) + ".id"});
        s.fields.push_back({at + 4, 4, "item" + std::to_string(i) + ".size"});
        s.boundaries.push_back(at);
        s.boundaries.push_back(at + 8);
        at += 8 + size;
    }
    s.boundaries.push_back(s.bytes.size());
    return s;
}

// The terminating zero is part of the data: "odd" gives 4 bytes.
std::vector<uint8_t> text(const char* t) { return std::vector<uint8_t>(t, t + strlen(t) + 1); }

// A packed DIB: a 4 x 2 24-bit image.
std::vector<uint8_t> dib()
{
    Bytes b;
    b.u32(40).u32(4).u32(2).u16(1).u16(24).u32(0).u32(24).u32(0).u32(0).u32(0).u32(0);
    // Two rows of 4 pixels at 3 bytes are 2 * 12 = 24 bytes; 12 is already a multiple of 4, so the
    // rows need no padding.
    b.raw(rampBytes(24, 8).data(), 24);
    return b.v;
}

std::vector<Sample> samples()
{
    RiffBuilder info;
    info.chunk("INAM", text("A name")).chunk("ICMT", text("odd")).chunk("ICOP", text("(c) nobody"));
    Bytes disp;
    disp.u32(8);
    std::vector<uint8_t> d = dib();
    disp.raw(d.data(), d.size());
    RiffBuilder file;
    file.chunk("fmt ", rampBytes(16, 1)).list("INFO", info).chunk("DISP", disp.v).chunk("data", rampBytes(40, 2));
    RiffBuilder first;
    first.list("INFO", info).chunk("DISP", Bytes().u32(0x10).fourcc("text").v);
    std::vector<Sample> all = {{"a wave with a summary and a picture", file.file("WAVE"), {}, {}},
                               {"the summary first", first.file("TEST"), {}, {}}};
    for (Sample& s : all) {
        describeRiff(s);
        // The chunk data opens with the 4-byte format, so a header member at offset n lies at at +
        // 4 + n: biBitCount, at 14 in the header, is at at + 18.
        const size_t at = riffChunkData(s.bytes, "DISP");
        if (at != SIZE_MAX) {
            s.fields.push_back({at, 4, "DISP.format"});
            s.fields.push_back({at + 4, 4, "DISP.biSize"});
            s.fields.push_back({at + 8, 4, "DISP.biWidth"});
            s.fields.push_back({at + 12, 4, "DISP.biHeight"});
            s.fields.push_back({at + 18, 2, "DISP.biBitCount"});
            s.fields.push_back({at + 36, 4, "DISP.biClrUsed"});
        }
    }
    // Added after the loop because it has no RIFF chunks to describe and brings its own fields.
    all.push_back(streamSample());
    return all;
}

}  // namespace

extern const Adapter summaryAdapter = {".sum", samples, read, nullptr, nullptr};

}  // namespace mutation
