// edltextadapter.cpp - the edit decision list import in the campaign: damaged
// lists, ANSI and UTF-16, are read into a project that holds one event of
// its own.  A refused list must leave that event as it was; an accepted one
// must leave every event with exactly one take of a pooled media file.
#include <string.h>
#include <string>
#include "campaign.h"
#include "talun/edltext.h"
#include "talun/mediapool.h"
#include "talun/project.h"

namespace mutation {
namespace {

// Feeds a three-row edit decision list, as single bytes and as UTF-16, to Edl_ImportText and
// checks the project afterwards. readList builds a fresh project for each mutant, imports into it
// and branches on the result: countEvents walks an accepted import, while a refusal is compared
// with the state set up beforehand. The rows cover a ruler event, a locked and looped one, a
// quoted name with a semicolon and doubled quotes inside, and gaps in the ids and track numbers.
const char kList[] =
    "\"ID\";\"Track\";\"StartTime\";\"Length\";\"PlayRate\";\"Locked\";\"Normalized\";\"Stretched\";"
    "\"Looped\";\"OnRuler\";\"MediaType\";\"FileName\";\"Stream\";\"StreamStart\";\"StreamLength\";"
    "\"FadeTimeIn\";\"FadeTimeOut\";\"SustainGain\";\"CurveIn\";\"GainIn\";\"CurveOut\";\"GainOut\";"
    "\"Layer\";\"Color\"\r\n"
    "1;    0;    0.0000;    2000.0000;    1.000000;    FALSE;    FALSE;    FALSE;    FALSE;    TRUE;    VIDEO;    "
    "\"Z:\\nowhere\\title card.avi\";    0;    0.0000;    2000.0000;    0.0000;    0.0000;    1.000000;    2;    "
    "0.000000;    -2;    0.000000;    0;    -1\r\n"
    "# a comment\r\n\r\n"
    "2;    0;    1500.0000;    3000.0000;    1.000000;    TRUE;    FALSE;    FALSE;    TRUE;    FALSE;    AUDIO;    "
    "\"Z:\\nowhere\\voice;take \"\"1\"\".wav\";    0;    250.0000;    3000.0000;    100.0000;    200.0000;    "
    "0.500000;    1;    0.000000;    4;    0.000000;    0;    12\r\n"
    "4;    2;    123.4567;    765.4321;    2.000000;    FALSE;    TRUE;    FALSE;    FALSE;    FALSE;    AUDIO;    "
    "\"Z:\\nowhere\\b.wav\";    1;    9.8765;    765.4321;    0.0000;    125.0000;    0.250000;    -4;    "
    "0.000000;    2;    0.000000;    3;    7\r\n";
// The header, the comment line and the blank line give no events, so this must follow the number
// of data rows in kList.
constexpr LONG kListEvents = 3;

Sample listSample(const char* name, bool wide)
{
    Sample s{name, {}, {}, {}};
    for (size_t i = 0; kList[i]; ++i) {
        s.bytes.push_back((uint8_t)kList[i]);
        // The list is plain ASCII, so a zero after each byte makes little-endian UTF-16. No byte
        // order mark is written.
        if (wide)
            s.bytes.push_back(0);
        const char c = kList[i];
        // A boundary is the offset just past a delimiter. The opening quote gives 1 in the ANSI
        // sample and 2 in the wide one, so a cut there never splits a UTF-16 unit.
        if (c == ';' || c == '"' || c == '\n' || c == '.')
            s.boundaries.push_back(s.bytes.size());
    }
    return s;
}

std::vector<Sample> samples() { return {listSample("ansi", false), listSample("utf16", true)}; }

LONG countEvents(YQPROJECT* doc, Mutant& m)
{
    LONG n = 0;
    auto walk = [&](YQTRACK* t) {
        for (LONG i = 0; t && i < t->hEvents->count; ++i) {
            YQTRACKEVENT* e = reinterpret_cast<YQTRACKEVENT**>(t->hEvents->storage)[i];
            ++n;
            if (Event_GetTakeCount(e) != 1 || !e->pActiveTake || !e->pActiveTake->pMedia)
                m.fail("an imported event without its one take");
        }
    };
    for (LONG i = 0; i < doc->hTracks->count; ++i)
        walk(reinterpret_cast<YQTRACK**>(doc->hTracks->storage)[i]);
    // The ruler's events are not reached through hTracks, and the first row sets OnRuler, so the
    // ruler needs its own walk.
    walk(doc->pVideoRuler);
    return n;
}

void readList(Mutant& m)
{
    YQPROJECT* doc = Project_Create();
    if (!doc) {
        m.fail("no project");
        return;
    }
    YQTRACK* own = nullptr;
    YQTRACKEVENT* kept = nullptr;
    YQMEDIA* media = nullptr;
    Project_AddTrack(&own, doc, YQMT_AUDIO, -1, "Own");
    Event_CreateWithLength(&kept, doc, own, 5000000, 10000000);
    MediaPool_AddFile(doc, "Z:\\nowhere\\own.wav", nullptr, &media);
    YQREGION templ{};
    Event_CreateAndAddTake(doc, kept, media, &templ, 0, TRUE, TRUE);

    const std::vector<uint8_t>& bytes = m.bytes();
    uint8_t* text = m.buffer(bytes.size());
    // Exactly the list's bytes are copied, with no terminator added: the importer has the byte
    // count alone to tell it where the text ends.
    memcpy(text, bytes.data(), bytes.size());
    YQEDLJOB job{};
    const HRESULT hr = Edl_ImportText(doc, text, bytes.size(), &job);
    m.require(hr == S_OK, "the undamaged list imports");
    if (hr == S_OK) {
        const LONG n = countEvents(doc, m);
        // The total is 3 and not 4, so the event created above must no longer be among those
        // counted after an accepted import.
        if (m.pristine() && n != kListEvents)
            m.fail("the undamaged list gave %ld events", (long)n);
    } else if (hr == YQ_S_EDLPARSE || hr == 1) {
        if (hr == YQ_S_EDLPARSE && (job.nErrorLine <= 0 || !memchr(job.szDetail, 0, sizeof(job.szDetail))))
            m.fail("a parse error without its line");
        // The counts are tested before storage[0] is read, so an emptied track is reported without
        // touching its storage.
        if (doc->hTracks->count != 1 || own->hEvents->count != 1 ||
            reinterpret_cast<YQTRACKEVENT**>(own->hEvents->storage)[0] != kept || kept->ntStart != 5000000 ||
            doc->pVideoRuler->hEvents->count != 0)
            m.fail("a refused list changed the project");
    } else {
        m.fail("import gave 0x%08lX", (unsigned long)hr);
    }
    Project_Destroy(doc);
}

}  // namespace

extern const Adapter edlTextAdapter = {".edl", samples, readList, nullptr, nullptr};

}  // namespace mutation
