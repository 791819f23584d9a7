// edclipadapter.cpp - the Edit Details list's private clipboard block in
// the campaign: any program can put bytes on the clipboard under that
// format, so a damaged block must be read within its size, with no more
// records than its bytes can hold, each record's name terminated inside
// its item, and the records of the kind pasted onto.
#include <string.h>
#include "campaign.h"
#include "editdetailsclip.h"
#include "editdetailsviews.h"
#include "yqfileio/markers.h"

namespace mutation {
namespace {

// Builds one record in zeroed bytes, the header followed by the name and its terminator, and
// inserts it at that size. The comment is a separate allocation that the record only points to; it
// is not freed here and has to live as long as the list's item.
void append(HYQLIST l, LONGLONG position, LONGLONG length, DWORD flags, const char* name, const char* comment)
{
    std::vector<BYTE> r(YQMARKER_HEADER + strlen(name) + 1, 0);
    _yqmarker* m = (_yqmarker*)r.data();
    m->position = position;
    m->length = length;
    // Any number but zero will do: read() demands zero, which shows that a record's own number
    // does not survive the clipboard.
    m->number = 7;
    m->flags = flags;
    if (comment) {
        m->comment = (LPSTR)GlobalAlloc(GPTR, strlen(comment) + 1);
        strcpy(m->comment, comment);
    }
    memcpy(m->name, name, strlen(name) + 1);
    YqList_AllocAndInsertItem(l, r.data(), (LONG)r.size(), -1, nullptr);
}

Sample blockSample(const char* name, int kind)
{
    HYQLIST l = nullptr;
    YqList_CreateExZ(&l, sizeof(void*), 0, 0, YQLIST_OPT_OWNSITEMS, nullptr, nullptr, nullptr);
    const DWORD region = kind == EDKIND_REGIONS ? YQMARKER_REGION : 0;
    append(l, 10000000, region ? 20000000 : 0, region, "first", nullptr);
    append(l, 30000000, region ? 5000000 : 0, region, "second one", kind == EDKIND_COMMANDS ? "URL:http" : nullptr);
    // The edge case of the three: an empty name and no length, even for a region.
    append(l, 50000000, 0, region, "", nullptr);
    HGLOBAL g = EditDetails_RenderRecords(kind, l, 2, TRUE, 0);
    EditDetails_FreeRecords(l);
    Sample s{name, {}, {}, {}};
    // If rendering fails, the sample stays empty, without fields or boundaries.
    if (!g)
        return s;
    const uint8_t* p = (const uint8_t*)GlobalLock(g);
    s.bytes.assign(p, p + GlobalSize(g));
    GlobalUnlock(g);
    GlobalFree(g);
    s.fields = {{0, 4, "header kind"}, {4, 4, "what follows"}, {8, 4, "record count"}, {40, 4, "list kind"},
                {52, 4, "whole rows"},  {64, 4, "record header size"}, {96, 4, "name bytes"}, {100, 4, "comment bytes"}};
    // Record boundaries: each record's 40-byte header, then its texts.
    size_t at = 64;
    s.boundaries.push_back(at);
    // The walk goes on only while a whole 40-byte header fits, which keeps both copies below
    // inside the block. A record at 64 with 6 name bytes and no comment gives boundaries at 104
    // and 110. Headers can therefore start at odd places, hence memcpy instead of a cast.
    while (at + 40 <= s.bytes.size()) {
        DWORD nameBytes = 0, commentBytes = 0;
        memcpy(&nameBytes, &s.bytes[at + 32], 4);
        memcpy(&commentBytes, &s.bytes[at + 36], 4);
        s.boundaries.push_back(at + 40);
        at += 40 + nameBytes + commentBytes;
        s.boundaries.push_back(at);
    }
    return s;
}

std::vector<Sample> samples()
{
    return {blockSample("markers", EDKIND_MARKERS), blockSample("regions", EDKIND_REGIONS),
            blockSample("commands", EDKIND_COMMANDS)};
}

void read(Mutant& m)
{
    const std::vector<uint8_t>& bytes = m.bytes();
    uint8_t* copy = m.buffer(bytes.size());
    if (!bytes.empty())
        memcpy(copy, bytes.data(), bytes.size());
    int read = 0;
    // The same bytes are offered as each of the three kinds. Damage may lead to a refusal or to
    // acceptance under another kind, but the undamaged block must be accepted as exactly one.
    for (int kind : {EDKIND_MARKERS, EDKIND_REGIONS, EDKIND_COMMANDS}) {
        tEDCLIPHEADER h{};
        HYQLIST records = nullptr;
        const HRESULT hr = EditDetails_ReadRecords(copy, bytes.size(), kind, &h, &records);
        if (FAILED(hr)) {
            if (records)
                m.fail("a refused block left records");
            continue;
        }
        if (!records)
            continue;
        ++read;
        if ((DWORD)records->count != h.count)
            m.fail("%ld records read of %lu", (long)records->count, (unsigned long)h.count);
        // Ties the count to the bytes that really arrived, since a damaged header can claim any
        // number and the check above compares only with that claim.
        if ((size_t)records->count * YQMARKER_HEADER > bytes.size())
            m.fail("%ld records from %zu bytes", (long)records->count, bytes.size());
        for (LONG i = 0; i < records->count; ++i) {
            const _yqmarker* r = ((_yqmarker**)records->storage)[i];
            const SIZE_T size = YqList_AllocSize(records, i);
            // The order matters: the size test ensures room for the header and at least a
            // terminator, so the subtraction after it cannot wrap round and memchr stays inside
            // the item.
            if (!r || size < YQMARKER_HEADER + 1 || !memchr(r->name, 0, size - YQMARKER_HEADER)) {
                m.fail("record %ld is not terminated within its item", (long)i);
                // The checks below read through r, which may be null here.
                continue;
            }
            // Markers and commands must both come without the region bit; only regions carry it.
            if (((r->flags & YQMARKER_REGION) != 0) != (kind == EDKIND_REGIONS))
                m.fail("record %ld of kind %d has the wrong region bit", (long)i, kind);
            if (r->number != 0 || r->length < 0)
                m.fail("record %ld keeps a number or a negative length", (long)i);
            if (r->comment && strlen(r->comment) > bytes.size())
                m.fail("record %ld has a comment longer than the block", (long)i);
        }
        EditDetails_FreeRecords(records);
    }
    // A pristine block read for no kind fails here just as one read for two does.
    if (m.pristine() && read != 1)
        m.fail("the undamaged block was read for %d kinds, not its own", read);
}

}  // namespace

extern const Adapter edClipAdapter = {".clip", samples, read, nullptr, nullptr};

}  // namespace mutation
