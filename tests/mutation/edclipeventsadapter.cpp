// edclipeventsadapter.cpp - event rows of the Edit Details list's private
// clipboard block in the campaign: the sample project's events copied as
// the list copies them (the header, then the clipboard event items, the
// last row first) and pasted into a project that holds the same media.  A
// damaged block is refused without any change to the project, or pastes
// no more events than its header counts, each within its own limits.
#include <string.h>
#include "campaign.h"
#include "editdetailsclip.h"
#include "editdetailsviews.h"
#include "projectsample.h"
#include "talun/timelineedit.h"

namespace mutation {
void setUpTestFilters();  // graphimageadapter.cpp
namespace {

LONG eventCount(YQPROJECT* doc)
{
    LONG n = 0;
    for (LONG t = 0; t < doc->hTracks->count; ++t) {
        YQTRACK* track = reinterpret_cast<YQTRACK**>(doc->hTracks->storage)[t];
        n += track->hEvents ? track->hEvents->count : 0;
    }
    return n;
}

std::vector<Sample> samples()
{
    setUpTestFilters();
    std::vector<Sample> all;
    YQPROJECT* doc = buildSampleProject();
    if (!doc)
        return all;
    HYQLIST events = projectEvents(doc);
    HGLOBAL g = EditDetails_RenderEvents(doc, EDKIND_EVENTS, events, 0);
    YqList_Destroy(events);
    Sample s{"event rows", {}, {}, {}};
    if (g) {
        const uint8_t* p = static_cast<const uint8_t*>(GlobalLock(g));
        s.bytes.assign(p, p + GlobalSize(g));
        GlobalUnlock(g);
        GlobalFree(g);
    }
    s.fields = {{4, 4, "what follows"}, {8, 4, "item count"}, {12, 4, "lowest track"}, {16, 4, "track span"},
                {64, 4, "event kind"},  {68, 4, "media type"}, {80, 4, "track"},      {88, 8, "start"},
                {96, 8, "event length"}, {176, 4, "active take"}, {180, 4, "take count"}, {184, 4, "name bytes"}};
    s.boundaries = {64, 64 + sizeof(tCLIPEVENT)};
    all.push_back(s);
    Project_Destroy(doc);
    return all;
}

YQPROJECT* pastingProject()
{
    static YQPROJECT* doc = buildSampleProject();
    return doc;
}

void read(Mutant& m)
{
    const std::vector<uint8_t>& bytes = m.bytes();
    uint8_t* data = m.buffer(bytes.size());
    if (!bytes.empty())
        memcpy(data, bytes.data(), bytes.size());
    YQPROJECT* doc = pastingProject();
    HYQLIST rows = nullptr;
    if (!doc || FAILED(YqList_CreateExZ(&rows, sizeof(void*), 16, 16, 0, nullptr, nullptr, nullptr))) {
        m.fail("no project or row list");
        return;
    }
    const LONG eventsBefore = eventCount(doc), tracksBefore = doc->hTracks->count;
    const HRESULT hr = EditDetails_PasteEvents(doc, rows, nullptr, data, bytes.size());
    m.require(hr == S_OK, "pristine event rows");
    tEDCLIPHEADER h{};
    if (bytes.size() >= sizeof h)
        memcpy(&h, data, sizeof h);
    if (hr != S_OK) {
        if (eventCount(doc) != eventsBefore || doc->hTracks->count != tracksBefore || rows->count != 0)
            m.fail("a refused block changed the project (%ld events, %ld tracks)", (long)eventCount(doc),
                   (long)doc->hTracks->count);
    } else {
        const LONG added = eventCount(doc) - eventsBefore;
        if (added < 0 || (DWORD)added > h.count || rows->count != added)
            m.fail("%ld events pasted for %lu items, %ld rows", (long)added, (unsigned long)h.count,
                   (long)rows->count);
        if (doc->hTracks->count - tracksBefore > added)
            m.fail("%ld tracks added for %ld events", (long)(doc->hTracks->count - tracksBefore), (long)added);
        for (LONG i = 0; i < rows->count; ++i) {
            const YQTRACKEVENT* e = reinterpret_cast<YQTRACKEVENT**>(rows->storage)[i];
            if (!e || e->ntLength <= 0 || e->ntStart < 0 || (e->fdwState & 0x8))
                m.fail("pasted event %ld out of its limits or locked", (long)i);
        }
    }
    YqList_Destroy(rows);
}

}  // namespace

extern const Adapter edClipEventsAdapter = {".clip", samples, read, nullptr, nullptr};

}  // namespace mutation
