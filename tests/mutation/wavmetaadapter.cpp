// wavmetaadapter.cpp - the metadata chunks of WAV files in the campaign:
// the markers and regions of "cue " and "LIST"/"adtl", the cart record of
// "scot", and the in-place marker update of the same file.
#include "campaign.h"
#include "yqfileio.h"
#include "test_waveformat.h"
#include <string.h>

namespace mutation {
namespace {

// Builds WAV samples whose marker and cart chunks sit after or before the audio, and checks what
// the Yq file functions make of a mutant of them. samples() assembles the files, and
// describeMetadata() notes the offsets of the metadata fields in each. read() loads markers and
// cart from the mutant's file, then writes two new markers into that file and reads them back. For
// a pristine mutant it also compares the audio bytes with those held in memory. The adapter at the
// end hands these functions to the campaign.
std::vector<uint8_t> cuePoints(std::vector<uint32_t> ids)
{
    Bytes b;
    // The count comes first, then 24 bytes per point; id 2 gives 2, 20, "data", 0, 0, 20. Three
    // points make 4 + 3 * 24 = 76 bytes.
    b.u32((uint32_t)ids.size());
    for (uint32_t id : ids)
        b.u32(id).u32(id * 10).fourcc("data").u32(0).u32(0).u32(id * 10);
    return b.v;
}

std::vector<uint8_t> label(const char* kind, uint32_t id, const char* text)
{
    Bytes b;
    // The size counts the id, the text and its terminator: "a note" gives 4 + 7 = 11, an odd size,
    // and the empty text gives 5.
    b.u32(id).raw(text, strlen(text) + 1);
    RiffBuilder r;
    r.chunk(kind, b.v);
    return r.body.v;
}

std::vector<uint8_t> associatedData()
{
    Bytes b;
    b.fourcc("adtl");
    // The "ltxt" part is written by hand, so its size must match what follows it: 4 + 4 + 4 + 8 =
    // 20.
    for (const auto& part : {label("labl", 1, "first"), label("note", 2, "a note"), label("labl", 3, "odd"),
                             Bytes().fourcc("ltxt").u32(20).u32(3).u32(40).fourcc("rgn ").zeros(8).v,
                             label("labl", 2, "")})
        b.raw(part.data(), part.size());
    return b.v;
}

// Fields of the cue count and points and of the sub-chunks of "adtl".
void describeMetadata(Sample& s)
{
    describeRiff(s);
    const size_t cue = riffChunkData(s.bytes, "cue ");
    if (cue != SIZE_MAX) {
        s.fields.push_back({cue, 4, "cue.count"});
        for (size_t i = 0; i < 3; ++i) {
            // The first 4 skips the count. For i = 1 the id is at cue + 28 and the sample offset,
            // the last word of the point, at cue + 48.
            s.fields.push_back({cue + 4 + 24 * i, 4, "cue.id" + std::to_string(i)});
            s.fields.push_back({cue + 24 + 24 * i, 4, "cue.sample" + std::to_string(i)});
        }
    }
    const size_t list = riffChunkData(s.bytes, "LIST");
    if (list != SIZE_MAX) {
        // The sub-chunks start after the four bytes of "adtl".
        size_t at = list + 4;
        for (int i = 0; i < 5 && at + 8 <= s.bytes.size(); ++i) {
            // Two bytes of the size are enough here, as the sub-chunks built above hold at most 20
            // bytes.
            const uint32_t size = (uint32_t)s.bytes[at + 4] | ((uint32_t)s.bytes[at + 5] << 8);
            s.fields.push_back({at + 4, 4, "adtl.size" + std::to_string(i)});
            s.fields.push_back({at + 8, 4, "adtl.id" + std::to_string(i)});
            s.boundaries.push_back(at);
            // An odd size is followed by a pad byte: a size of 11 moves on by 8 + 11 + 1 = 20.
            at += 8 + size + (size & 1);
        }
    }
    const size_t scot = riffChunkData(s.bytes, "scot");
    if (scot != SIZE_MAX)
        s.fields.push_back({scot - 4, 4, "scot.size"});
}

std::vector<Sample> samples()
{
    std::vector<Sample> all;
    WAVEFORMATEX f = testWaveFormat(WAVE_FORMAT_PCM, 1, 8, 8000);
    // The 16 bytes leave out cbSize, the last member of WAVEFORMATEX.
    std::vector<uint8_t> fmt((const uint8_t*)&f, (const uint8_t*)&f + 16);
    {
        RiffBuilder b;
        b.chunk("fmt ", fmt).chunk("data", rampBytes(301)).chunk("cue ", cuePoints({1, 2, 3}));
        b.chunk("LIST", associatedData());
        Sample s{"markers after the data", b.file("WAVE"), {}, {}};
        describeMetadata(s);
        all.push_back(s);
    }
    {
        RiffBuilder b;
        // The ids are out of order, so the sample offsets run 30, 10, 20.
        b.chunk("fmt ", fmt).chunk("cue ", cuePoints({3, 1, 2})).chunk("LIST", associatedData());
        // read() expects a cart record of these same 424 bytes.
        b.chunk("scot", rampBytes(424, 5)).chunk("data", rampBytes(200));
        Sample s{"markers and cart before the data", b.file("WAVE"), {}, {}};
        describeMetadata(s);
        all.push_back(s);
    }
    return all;
}

// Stops at the first record that is null, too short or without a terminator, because its fields
// can't be read. A wrong number or a comment pointer is reported and the loop goes on.
bool checkMarkers(Mutant& m, HYQLIST list)
{
    for (LONG i = 0; i < list->count; ++i) {
        const _yqmarker* r = ((_yqmarker**)list->storage)[i];
        const SIZE_T size = YqList_AllocSize(list, i);
        if (!r || size < YQMARKER_HEADER + 1 || !memchr(r->name, 0, size - YQMARKER_HEADER)) {
            m.fail("marker %ld is not a terminated record of its %zu bytes", (long)i, (size_t)size);
            return false;
        }
        if (r->number != (DWORD)i + 1 || r->comment)
            m.fail("marker %ld: number %lu, comment %p", (long)i, (unsigned long)r->number, (void*)r->comment);
    }
    return true;
}

HYQLIST newList()
{
    HYQLIST l = nullptr;
    YqList_CreateExZ(&l, sizeof(void*), 0, 0, YQLIST_OPT_OWNSITEMS, nullptr, nullptr, nullptr);
    return l;
}

void read(Mutant& m)
{
    HYQFILE file = nullptr;
    HRESULT hr = YqOpenFile(&file, m.path().c_str(), 0);
    m.require(SUCCEEDED(hr), "the file does not open");
    if (FAILED(hr))
        return;
    HYQLIST markers = newList(), cart = newList();
    hr = YqGetSummaryInfo(file, markers, YQSUMMARY_MARKERS);
    m.require(hr == S_OK && markers->count == 3, "the markers");
    checkMarkers(m, markers);
    hr = YqGetSummaryInfo(file, cart, YQSUMMARY_CART);
    // A failed call is accepted, since one sample has no cart; a successful one must give a single
    // record of 424 bytes.
    if (SUCCEEDED(hr) && (cart->count != 1 || YqList_AllocSize(cart, 0) != 424))
        m.fail("the cart record is %ld items", (long)cart->count);
    YqCloseFile(file);

    // The update rewrites the metadata; the samples stay as they were.
    const size_t dataAt = riffChunkData(m.bytes(), "data");
    if (SUCCEEDED(YqOpenFile(&file, m.path().c_str(), YQOPEN_READWRITE))) {
        HYQLIST update = newList();
        for (LONG i = 0; i < 2; ++i) {
            // The four extra bytes hold "new" and its terminator.
            std::vector<BYTE> r(YQMARKER_HEADER + 4, 0);
            _yqmarker* x = (_yqmarker*)r.data();
            x->position = 1000 * (i + 1);
            x->flags = i;
            memcpy(x->name, "new", 4);
            YqList_AllocAndInsertItem(update, r.data(), (LONG)r.size(), -1, nullptr);
        }
        hr = YqSetSummaryInfo(file, update, YQSUMMARY_MARKERS | YQSUMMARY_UPDATE);
        m.require(hr == S_OK, "the update");
        YqList_Destroy(update);
        YqCloseFile(file);
        if (m.pristine() && dataAt != SIZE_MAX) {
            const std::vector<uint8_t> after = readFile(m.path());
            // Two bytes cover the sample data sizes used here, 301 and 200.
            const size_t size = (size_t)m.bytes()[dataAt - 4] | ((size_t)m.bytes()[dataAt - 3] << 8);
            if (after.size() < dataAt + size || memcmp(&after[dataAt], &m.bytes()[dataAt], size) != 0)
                m.fail("the update moved or changed the samples");
            HYQLIST back = newList();
            if (SUCCEEDED(YqOpenFile(&file, m.path().c_str(), 0))) {
                // Two markers must come back, not five: the update replaces the three old ones.
                m.require(YqGetSummaryInfo(file, back, YQSUMMARY_MARKERS) == S_OK && back->count == 2,
                          "the updated markers");
                YqCloseFile(file);
            }
            YqList_Destroy(back);
        }
    }
    YqList_Destroy(markers);
    YqList_Destroy(cart);
}

void setUp() { YqFindFileTypes(0x101); }
void tearDown() { YqReleaseFileTypes(); }

}  // namespace

extern const Adapter wavMetaAdapter = {".wav", samples, read, setUp, tearDown};

}  // namespace mutation
