// projstreamadapter.cpp - project stream records in the campaign: the
// sample project's tracks written deep, its group deep and its settings,
// read back by ProjStream_Read from a stream over the mutant's bytes, which
// ends where the guard bytes begin.  Every read must fail or succeed without
// reading beyond the data, and report no more bytes than the stream holds.
#include <string.h>
#include "campaign.h"
#include "guardedstream.h"
#include "projectsample.h"
#include "talun/projstream.h"

namespace mutation {

void setUpTestFilters();  // graphimageadapter.cpp

namespace {

// The kind of a sample is its name's first word.
const char* const kTrack = "track";
const char* const kGroup = "group";
const char* const kSettings = "settings";

std::vector<uint8_t> written(void* object, LONG kind)
{
    IStream* s = nullptr;
    std::vector<uint8_t> bytes;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &s)))
        return bytes;
    ULONG n = 0;
    if (SUCCEEDED(ProjStream_Write(object, kind, nullptr, s, TRUE, &n))) {
        bytes.resize(n);
        LARGE_INTEGER zero{};
        s->Seek(zero, STREAM_SEEK_SET, nullptr);
        ULONG got = 0;
        s->Read(bytes.data(), n, &got);
    }
    s->Release();
    return bytes;
}

std::vector<Sample> samples()
{
    setUpTestFilters();
    std::vector<Sample> all;
    YQPROJECT* doc = buildSampleProject();
    if (!doc)
        return all;
    for (LONG i = 0; i < doc->hTracks->count; ++i) {
        Sample s{std::string(kTrack) + " " + std::to_string(i),
                 written(reinterpret_cast<YQTRACK**>(doc->hTracks->storage)[i], YQTAG_TRACK), {}, {}};
        s.fields = {{0, 4, "track length"}, {12, 4, "media type"}, {16, 4, "name bytes"}, {24, 4, "ruler"}};
        all.push_back(s);
    }
    Sample g{std::string(kGroup), written(reinterpret_cast<YQEVENTGROUP**>(doc->hGroups->storage)[0], YQTAG_GROUP),
             {}, {}};
    g.fields = {{0, 4, "group length"}, {4, 4, "name bytes"}};
    all.push_back(g);
    Sample set{std::string(kSettings), written(doc, YQKIND_SETTINGS), {}, {}};
    set.fields = {{0, 4, "length"}, {8 + 16, 8, "tempo"}, {64, 4, "video"}, {68, 4, "path bytes"}};
    all.push_back(set);
    Project_Destroy(doc);
    return all;
}

void read(Mutant& m)
{
    const std::vector<uint8_t>& bytes = m.bytes();
    uint8_t* data = m.buffer(bytes.size());
    memcpy(data, bytes.data(), bytes.size());
    GuardedStream stream(data, bytes.size());
    YQPROJECT* doc = Project_Create();
    if (!doc) {
        m.fail("no document");
        return;
    }
    // The track record names its kind; group members need a track to join.
    YQTRACK* track = nullptr;
    Project_AddTrack(&track, doc, YQMT_AUDIO, -1, nullptr);
    LONG kind = YQTAG_TRACK;
    if (bytes.size() >= 4) {
        DWORD length = 0;
        memcpy(&length, bytes.data(), 4);
        kind = length == YQREC_GROUP ? YQTAG_GROUP : (length == YQREC_SETTINGS || length == 72) ? YQKIND_SETTINGS
                                                                                                 : YQTAG_TRACK;
    }
    ULONG consumed = 0;
    const HRESULT hr = ProjStream_Read(kind, doc, nullptr, -1, &stream, TRUE, &consumed);
    m.require(hr == S_OK, "pristine record");
    if (consumed > bytes.size() || stream.position() > bytes.size())
        m.fail("read %lu bytes of %zu", (unsigned long)consumed, bytes.size());
    Project_Destroy(doc);
}

}  // namespace

extern const Adapter projStreamAdapter = {".prs", samples, read, setUpTestFilters, nullptr};

}  // namespace mutation
