// timelineclipadapter.cpp - the Tracks window's private clipboard format in
// the campaign: the sample project's events copied whole and copied from a
// time range that cuts into them, written as the clipboard holds them and
// read back into a fresh item list of a project that holds the same media.
// Every read either fails with the list empty or gives items that stay
// within their own limits and name only the project's own media.
#include <string.h>
#include "campaign.h"
#include "guardedstream.h"
#include "projectsample.h"
#include "talun/timelineedit.h"

namespace mutation {

// Writes a project's events as clipboard streams, then reads each mutant back against a second
// project built the same way. The two projects are separate objects, so takes in the read list
// have to be matched to the reading project's own media pool; pointers from the writer would not
// be found there. The reading project is built once and shared by all mutants, while the item list
// is new for each. An accepted list is checked item by item, a refused one only for being empty.
void setUpTestFilters();  // graphimageadapter.cpp

namespace {

Sample written(YQPROJECT* doc, const char* name, NANOTIME start, NANOTIME length, BOOL fromRange)
{
    Sample s{name, {}, {}, {}};
    HYQLIST events = projectEvents(doc), items = nullptr;
    TimelineClip_CreateList(&items);
    IStream* stream = nullptr;
    // Each step runs only if the one before it succeeded; after a failure the stream stays null
    // and the sample has no bytes.
    if (SUCCEEDED(TimelineClip_AddEvents(doc, events, items, start, length)) &&
        SUCCEEDED(TimelineClip_AddHeader(items, fromRange, start, length)) &&
        SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) {
        // Each item written alone, so that its end is a boundary.
        for (LONG i = 0; i < items->count; ++i) {
            HYQLIST one = nullptr;
            TimelineClip_CreateList(&one);
            // The list's storage is an array of item pointers, and each item opens with a LONG
            // holding its kind, which decides the size to copy below.
            void* item = reinterpret_cast<void**>(items->storage)[i];
            const LONG kind = *static_cast<LONG*>(item);
            LONG at = -1;
            YqList_AllocAndInsertItem(one, item, kind == TLCLIP_HEADER ? sizeof(tCLIPHEADER) : sizeof(tCLIPEVENTITEM),
                                      -1, &at);
            TimelineClip_WriteStream(one, stream);
            YqList_DeleteList(one, 0, one->count, TRUE);  // the parts stay the list's
            YqList_Destroy(one);
            STATSTG st{};
            stream->Stat(&st, STATFLAG_NONAME);
            // The stream is not rewound between items, so its total size after each write is the
            // offset where that item ends.
            s.boundaries.push_back((size_t)st.cbSize.QuadPart);
        }
        STATSTG st{};
        stream->Stat(&st, STATFLAG_NONAME);
        s.bytes.resize((size_t)st.cbSize.QuadPart);
        LARGE_INTEGER zero{};
        // Writing left the position at the end, where a read would return nothing.
        stream->Seek(zero, STREAM_SEEK_SET, nullptr);
        ULONG got = 0;
        stream->Read(s.bytes.data(), (ULONG)s.bytes.size(), &got);
        stream->Release();
    }
    // Offsets are fixed and end at 184 + 4 = 188, within the header and the first event; what
    // follows is marked only by the boundaries.
    s.fields = {{8, 4, "item count"},  {12, 4, "lowest track"}, {16, 4, "track span"}, {24, 8, "origin"},
                {32, 8, "length"},     {64, 4, "event kind"},   {68, 4, "media type"}, {76, 4, "group"},
                {80, 4, "track"},      {88, 8, "start"},        {96, 8, "event length"}, {104, 8, "snap offset"},
                {112, 8, "rate"},      {144, 8, "fade in"},     {152, 8, "fade out"},  {176, 4, "active take"},
                {180, 4, "take count"}, {184, 4, "name bytes"}};
    // Frees what the items hold, such as names and takes, before the list itself goes. The
    // one-item lists above must not have freed these parts already.
    TimelineClip_ClearItems(items);
    YqList_Destroy(items);
    YqList_Destroy(events);
    return s;
}

std::vector<Sample> samples()
{
    // Also the adapter's set-up function; called here so that the sample project can be built
    // whether or not that has run.
    setUpTestFilters();
    std::vector<Sample> all;
    YQPROJECT* doc = buildSampleProject();
    if (!doc)
        return all;
    // The cast comes before the shift because 1 << 61 would overflow an int. A span this long from
    // 0 leaves the events uncut.
    all.push_back(written(doc, "whole events", 0, (NANOTIME)1 << 61, FALSE));
    // Runs from a third of a second to two and a third seconds.
    all.push_back(written(doc, "a range cutting into events", YQ_NT_SECOND / 3, 2 * YQ_NT_SECOND, TRUE));
    Project_Destroy(doc);
    return all;
}

YQPROJECT* readingProject()
{
    // Built on the first call and kept, as building it for every mutant would repeat the same
    // work.
    static YQPROJECT* doc = buildSampleProject();
    return doc;
}

void read(Mutant& m)
{
    const std::vector<uint8_t>& bytes = m.bytes();
    uint8_t* data = m.buffer(bytes.size());
    memcpy(data, bytes.data(), bytes.size());
    GuardedStream stream(data, bytes.size());
    YQPROJECT* doc = readingProject();
    HYQLIST items = nullptr;
    if (!doc || FAILED(TimelineClip_CreateList(&items))) {
        m.fail("no project or list");
        return;
    }
    const HRESULT hr = TimelineClip_ReadStream(doc, items, &stream);
    m.require(hr == S_OK, "pristine clipboard data");
    // Checked whatever the read returned, so a refused mutant must not have moved past its end
    // either.
    if (stream.position() > bytes.size())
        m.fail("read to %zu of %zu bytes", (size_t)stream.position(), bytes.size());
    HYQLIST pool = Project_GetMediaPool(doc);
    // The result is part of the condition, so a failed read skips the item checks and meets only
    // the test for an empty list.
    for (LONG i = 0; SUCCEEDED(hr) && i < items->count; ++i) {
        const LONG kind = *reinterpret_cast<LONG**>(items->storage)[i];
        if (kind == TLCLIP_HEADER)
            continue;
        // Stops here because an item of another kind must not be cast to an event below.
        if (kind != TLCLIP_EVENT) {
            m.fail("item %ld of kind %ld", (long)i, (long)kind);
            break;
        }
        const tCLIPEVENTITEM* e = reinterpret_cast<tCLIPEVENTITEM**>(items->storage)[i];
        if (e->rec.length <= 0 || e->rec.start < 0 || e->rec.takeCount < 0 || e->rec.takeCount > TLCLIP_MAXTAKES)
            m.fail("item %ld: span %lld+%lld, %ld takes", (long)i, (long long)e->rec.start,
                   (long long)e->rec.length, (long)e->rec.takeCount);
        // The fades may meet but not overlap: in an event of length 10, 4 and 6 pass, 5 and 6
        // fail.
        if (e->rec.fade.ntIn < 0 || e->rec.fade.ntOut < 0 || e->rec.fade.ntIn + e->rec.fade.ntOut > e->rec.length)
            m.fail("item %ld: fades outside the event", (long)i);
        // Written as a negated range so that a NaN rate, for which every comparison is false,
        // fails as well.
        if (!(e->rec.rate >= 0.25 && e->rec.rate <= 4.0))
            m.fail("item %ld: rate %g", (long)i, e->rec.rate);
        if (e->name && strlen(e->name) > YQ_EVENT_NAME_MAX)
            m.fail("item %ld: a name of %zu characters", (long)i, strlen(e->name));
        // Tests the array, then the entry, then its media, so that a null is reported rather than
        // followed.
        for (LONG k = 0; k < e->rec.takeCount; ++k)
            if (!e->takes || !e->takes[k] || YqList_FindSpecificItemRange(pool, 0, -1, e->takes[k]->pMedia) < 0)
                m.fail("item %ld take %ld names media the project does not hold", (long)i, (long)k);
    }
    if (FAILED(hr) && items->count != 0)
        m.fail("a refused read kept %ld items", (long)items->count);
    TimelineClip_ClearItems(items);
    YqList_Destroy(items);
}

}  // namespace

extern const Adapter timelineClipAdapter = {".tlc", samples, read, setUpTestFilters, nullptr};

}  // namespace mutation
