// markerstreamadapter.cpp - the stream forms of marker and cart records
// (as a project keeps them) and the summary side text file, in the
// campaign.  Stream forms begin with the header size 40; anything else is
// read as side text.
#include "campaign.h"
#include "yqfileio.h"
#include <string.h>

namespace mutation {
namespace {

// Copies the bytes into global memory and hands that memory to a stream, which frees it on its
// last Release (the TRUE argument). Returns null when the allocation or the stream creation fails,
// and readStreamForm then skips the input.
IStream* streamOver(const std::vector<uint8_t>& bytes)
{
    // The extra byte keeps the request above zero for an empty input: a movable GlobalAlloc of
    // zero bytes returns a handle with no memory behind it.
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, bytes.size() + 1);
    if (!g)
        return nullptr;
    if (!bytes.empty())
        memcpy(GlobalLock(g), bytes.data(), bytes.size()), GlobalUnlock(g);
    IStream* s = nullptr;
    if (FAILED(CreateStreamOnHGlobal(g, TRUE, &s))) {
        GlobalFree(g);
        return nullptr;
    }
    // The stream first takes its size from the memory block, which is at least one byte longer
    // than the input. Setting the size makes reads end exactly at the last input byte.
    ULARGE_INTEGER size;
    size.QuadPart = bytes.size();
    s->SetSize(size);
    return s;
}

// Copies the content through the stream's memory instead of Read, so the position does not move
// and samples() can call this between two Persist calls. The length comes from Stat because the
// memory block may be larger than the stream. Works only for streams made by
// CreateStreamOnHGlobal.
std::vector<uint8_t> streamBytes(IStream* s)
{
    HGLOBAL g = nullptr;
    STATSTG st = {};
    GetHGlobalFromStream(s, &g);
    s->Stat(&st, STATFLAG_NONAME);
    const uint8_t* p = (const uint8_t*)GlobalLock(g);
    std::vector<uint8_t> v(p, p + st.cbSize.QuadPart);
    GlobalUnlock(g);
    return v;
}

// The items are pointers, which is why the functions here read storage as an array of _yqmarker*.
HYQLIST newList()
{
    HYQLIST l = nullptr;
    YqList_CreateExZ(&l, sizeof(void*), 0, 0, YQLIST_OPT_OWNSITEMS, nullptr, nullptr, nullptr);
    return l;
}

// Frees the comment blocks of the records, then the list.
void destroy(HYQLIST l)
{
    for (LONG i = 0; i < l->count; ++i) {
        _yqmarker* r = ((_yqmarker**)l->storage)[i];
        if (r && r->comment)
            GlobalFree(GlobalHandle(r->comment));
    }
    YqList_Destroy(l);
}

// Builds the record in a zeroed buffer of header, text and terminator, so each field not set here,
// the comment pointer included, starts as zero.
void append(HYQLIST l, LONGLONG position, DWORD flags, const char* name)
{
    std::vector<BYTE> r(YQMARKER_HEADER + strlen(name) + 1, 0);
    _yqmarker* m = (_yqmarker*)r.data();
    m->position = position;
    m->length = flags ? 5000000 : 0;
    m->flags = flags;
    memcpy(m->name, name, strlen(name) + 1);
    YqList_AllocAndInsertItem(l, r.data(), (LONG)r.size(), -1, nullptr);
}

// The name must end inside the record's own allocation. The size test comes before the
// subtraction, which is unsigned and would wrap for a record shorter than its header.
void checkRecords(Mutant& m, HYQLIST l)
{
    for (LONG i = 0; i < l->count; ++i) {
        const _yqmarker* r = ((_yqmarker**)l->storage)[i];
        const SIZE_T size = YqList_AllocSize(l, i);
        if (!r || size < YQMARKER_HEADER + 1 || !memchr(r->name, 0, size - YQMARKER_HEADER))
            m.fail("record %ld is not terminated within its %zu bytes", (long)i, (size_t)size);
        else if (r->comment && strlen(r->comment) > m.bytes().size())
            m.fail("record %ld has a comment longer than the input", (long)i);
    }
}

// Makes three samples from one list of three records: the binary stream form, then the side text
// in 8-bit and in 16-bit form.
std::vector<Sample> samples()
{
    std::vector<Sample> all;
    HYQLIST l = newList();
    append(l, 0, 0, "");
    append(l, 12345678, YQMARKER_REGION, "A region");
    append(l, 99, 0, "Named");
    _yqmarker* commented = ((_yqmarker**)l->storage)[2];
    // A separate global block, because destroy() frees comments with GlobalFree. The text needs 10
    // of the 16 bytes.
    commented->comment = (LPSTR)GlobalAlloc(GPTR, 16);
    strcpy(commented->comment, "VEREZ:EOM");
    IStream* s = nullptr;
    CreateStreamOnHGlobal(nullptr, TRUE, &s);
    Sample stream{"marker and cart stream forms", {}, {}, {}};
    for (LONG i = 0; i < l->count; ++i) {
        // Taken before Persist, so it is the offset at which this record will start. The offsets
        // 32 and 36 below are the last two words of its 40-byte header.
        const size_t at = (size_t)streamBytes(s).size();
        ((_yqmarker**)l->storage)[i]->Persist(s, 0);
        stream.boundaries.push_back(at);
        stream.fields.push_back({at, 4, "header" + std::to_string(i)});
        stream.fields.push_back({at + 32, 4, "nameBytes" + std::to_string(i)});
        stream.fields.push_back({at + 36, 4, "commentBytes" + std::to_string(i)});
    }
    tVEREZ_CHUNK cart;
    memset(cart.bytes, 'c', sizeof(cart.bytes));
    const size_t cartAt = streamBytes(s).size();
    cart.Persist(s, 0);
    stream.fields.push_back({cartAt, 4, "cart.size"});
    stream.boundaries.push_back(cartAt);
    stream.bytes = streamBytes(s);
    s->Release();
    all.push_back(stream);

    // The side text file of the same list, in 8-bit and 16-bit text.
    for (BOOL wide = FALSE; wide <= TRUE; ++wide) {
        char dir[MAX_PATH], name[MAX_PATH];
        GetTempPathA(MAX_PATH, dir);
        GetTempFileNameA(dir, "yqm", 0, name);
        HANDLE h = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        YqSaveSummaryToFile(h, l, YQSUMMARY_MARKERS, wide);
        YqSaveSummaryToFile(h, l, YQSUMMARY_REGIONS, wide);
        // The file was opened with share mode 0, so it must be closed before readFile can open it
        // by name.
        CloseHandle(h);
        Sample text{wide ? "side text, 16-bit" : "side text, 8-bit", readFile(name), {}, {}};
        DeleteFileA(name);
        // Commands after the markers and regions, in the same encoding.
        std::string commands = "begin_command_table\n00:00:01.000,\t\"VEREZ\",\t\"EOM\",\t\"end\",\t\n"
                               "end_command_table\n";
        for (char c : commands) {
            text.bytes.push_back((uint8_t)c);
            if (wide)
                text.bytes.push_back(0);
        }
        // Stopping one short of the end means a final newline adds no boundary at the end of the
        // data.
        for (size_t i = 0; i + 1 < text.bytes.size(); ++i)
            if (text.bytes[i] == '\n')
                text.boundaries.push_back(i + 1);
        all.push_back(text);
    }
    destroy(l);
    return all;
}

// Reads the same stream three ways: three records in a row, the first record again over item 1,
// and the cart from the end.
void readStreamForm(Mutant& m)
{
    IStream* s = streamOver(m.bytes());
    if (!s)
        return;
    HYQLIST l = newList();
    HRESULT hr = S_OK;
    for (int i = 0; i < 3 && SUCCEEDED(hr); ++i) {
        // With -1 each read adds a record; the check after the loop expects three in a list that
        // began empty.
        LONG index = -1;
        hr = _yqmarker::Create(s, 0, l, &index);
    }
    m.require(hr == S_OK && l->count == 3, "the marker records");
    checkRecords(m, l);
    // Once more into item 1 of the list, replacing it.
    LARGE_INTEGER zero{};
    s->Seek(zero, STREAM_SEEK_SET, nullptr);
    LONG index = 1;
    hr = _yqmarker::Create(s, 0, l, &index);
    m.require(hr == S_OK && index == 1, "a record read into item 1");
    checkRecords(m, l);
    tVEREZ_CHUNK* cart = nullptr;
    BOOL read = FALSE;
    LARGE_INTEGER at;
    // samples() writes the cart last, so it is found from the end, whatever damaged lengths did to
    // the records before it. An input of 600 bytes is read from 172, one of 428 or fewer from 0.
    at.QuadPart = m.bytes().size() > 428 ? (LONGLONG)m.bytes().size() - 428 : 0;
    s->Seek(at, STREAM_SEEK_SET, nullptr);
    hr = tVEREZ_CHUNK::Create(s, 0, &cart, &read);
    m.require(hr == S_OK && read && cart, "the cart record");
    if (cart)
        GlobalFree(cart);
    destroy(l);
    s->Release();
}

// Four records are expected: the three of the sample list and the one line of the command table
// appended to the text.
void readSideText(Mutant& m)
{
    HANDLE h = m.open();
    if (h == INVALID_HANDLE_VALUE)
        return;
    HYQLIST l = newList();
    HRESULT hr = YqReadSummaryFromFile(h, YQSUMMARY_MARKERS | YQSUMMARY_REGIONS | YQSUMMARY_COMMANDS, l);
    m.require(hr == S_OK && l->count == 4, "the side text records");
    checkRecords(m, l);
    destroy(l);
    CloseHandle(h);
}

// The size test comes first so that short inputs are not indexed past their end. A mutation of
// either of the first two bytes sends a stream form to the text reader.
void read(Mutant& m)
{
    if (m.bytes().size() >= 4 && m.bytes()[0] == 40 && m.bytes()[1] == 0)
        readStreamForm(m);
    else
        readSideText(m);
}

}  // namespace

// A const at namespace scope is local to its file by default; extern lets other files name it. The
// two nulls are the set-up and tear-down slots.
extern const Adapter markerStreamAdapter = {".bin", samples, read, nullptr, nullptr};

}  // namespace mutation
