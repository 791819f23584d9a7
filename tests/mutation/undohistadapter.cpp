// undohistadapter.cpp - the undo history files in the campaign: a document
// records the same three actions as the sample was made with, the mutant
// replaces its undo file, and the history is read back: the action headers
// by index, the step bits, undo steps and a redo.  Whatever the file holds,
// each call answers success or an error and the document stays whole.
#include <string.h>
#include <string>
#include "campaign.h"
#include "talun/project.h"
#include "talun/undo.h"
#include "undofiles.h"

namespace mutation {
namespace {

template <typename T> T* item(HYQLIST l, LONG i) { return reinterpret_cast<T**>(l->storage)[i]; }

// A document of three audio tracks with events, and three recorded actions:
// a rename, a move of events, and a deletion of a track.
YQPROJECT* recordedDocument()
{
    YQPROJECT* doc = Project_Create();
    if (!doc || !doc->Undo.pHistory) {
        Project_Destroy(doc);
        return nullptr;
    }
    for (int i = 0; i < 3; ++i) {
        YQTRACK* t = nullptr;
        Project_AddTrack(&t, doc, YQMT_AUDIO, -1, "track");
        Event_CreateWithLength(nullptr, doc, t, (NANOTIME)i * 10000000, 10000000);
    }
    UndoHist_Clear(doc);
    Undo_BeginAction(doc, 20);
    Undo_SaveTrack(doc, nullptr, item<YQTRACK>(doc->hTracks, 1), 12, FALSE);
    Track_SetName(doc, item<YQTRACK>(doc->hTracks, 1), "renamed");
    Undo_MarkChanged(doc);
    Undo_EndAction(doc, FALSE);
    Undo_BeginAction(doc, 56);
    YQTRACK* t = item<YQTRACK>(doc->hTracks, 2);
    Undo_SaveTrack(doc, nullptr, t, 1, FALSE);
    Event_SetStart(doc, item<YQTRACKEVENT>(t->hEvents, 0), 50000000, nullptr);
    Undo_MarkChanged(doc);
    Undo_EndAction(doc, FALSE);
    Undo_BeginAction(doc, 33);
    Undo_SaveTrack(doc, nullptr, item<YQTRACK>(doc->hTracks, 0), 10, FALSE);
    Project_DeleteTrack(doc, item<YQTRACK>(doc->hTracks, 0), TRUE);
    Undo_MarkChanged(doc);
    Undo_EndAction(doc, FALSE);
    return doc;
}

using undofiles::fileBytes;
using undofiles::u32;

std::vector<Sample> samples()
{
    Sample s{"three actions", {}, {}, {}};
    YQPROJECT* doc = recordedDocument();
    if (!doc)
        return {};
    const tUNDOHISTORY* hist = static_cast<const tUNDOHISTORY*>(doc->Undo.pHistory);
    s.bytes = fileBytes(hist->Undo.szPath);
    s.bytes.resize((size_t)hist->Undo.lWritePos < s.bytes.size() ? (size_t)hist->Undo.lWritePos : s.bytes.size());
    Project_Destroy(doc);
    s.fields = {{4, 4, "riff.size"}};
    s.boundaries = {12};
    for (size_t at = 12; at + 172 <= s.bytes.size();) {
        const std::string a = "action@" + std::to_string(at);
        s.fields.push_back({at + 4, 4, a + ".listsize"});
        s.fields.push_back({at + 20, 4, a + ".headerlen"});
        s.fields.push_back({at + 28, 4, a + ".code"});
        s.fields.push_back({at + 32, 4, a + ".items"});
        s.fields.push_back({at + 164, 4, a + ".previous"});
        s.fields.push_back({at + 168, 4, a + ".end"});
        const size_t end = u32(s.bytes, at + 168);
        size_t it = at + 172;
        s.boundaries.push_back(it);
        while (it + 32 <= end && end <= s.bytes.size()) {
            const std::string n = a + ".item@" + std::to_string(it);
            s.fields.push_back({it, 4, n + ".tag"});
            s.fields.push_back({it + 4, 4, n + ".size"});
            s.fields.push_back({it + 8, 4, n + ".key"});
            s.fields.push_back({it + 12, 4, n + ".mode"});
            s.fields.push_back({it + 24, 4, n + ".index"});
            s.fields.push_back({it + 28, 4, n + ".count"});
            s.fields.push_back({it + 32, 4, n + ".record"});
            const uint32_t size = u32(s.bytes, it + 4);
            it += 8 + size + (size & 1);
            s.boundaries.push_back(it);
        }
        if (end <= at || end > s.bytes.size())
            break;
        at = end;
    }
    return {s};
}

// The document after the steps: tracks and events link back as they must.
void checkDocument(Mutant& m, YQPROJECT* doc)
{
    for (LONG t = 0; t < doc->hTracks->count; ++t) {
        YQTRACK* track = item<YQTRACK>(doc->hTracks, t);
        if (!track || track->pProject != doc)
            m.fail("track %ld is not the document's", (long)t);
        else
            for (LONG i = 0; i < track->hEvents->count; ++i)
                if (item<YQTRACKEVENT>(track->hEvents, i)->pTrack != track)
                    m.fail("event %ld of track %ld names another track", (long)i, (long)t);
    }
}

void read(Mutant& m)
{
    YQPROJECT* doc = recordedDocument();
    if (!doc) {
        m.fail("no document with a history");
        return;
    }
    tUNDOHISTORY* hist = static_cast<tUNDOHISTORY*>(doc->Undo.pHistory);
    if (!CopyFileA(m.path().c_str(), hist->Undo.szPath, FALSE)) {
        m.fail("the mutant cannot replace the undo file");
        Project_Destroy(doc);
        return;
    }
    tUNDOACTIONHEADER* h = reinterpret_cast<tUNDOACTIONHEADER*>(m.buffer(sizeof(tUNDOACTIONHEADER)));
    for (LONG i = 0; i < 3; ++i) {
        HRESULT hr = UndoHist_GetActionInfo(doc, 1, i, h);
        m.require(hr == S_OK, "an action header");
        if (hr == S_OK && !memchr(h->szName, 0, sizeof(h->szName)))
            m.fail("action %ld's name is not terminated", (long)i);
    }
    UndoHist_GetStepRefreshBits(doc, IDM_EDIT_UNDO);
    for (int i = 0; i < 3; ++i) {
        DWORD bits = 0;
        HRESULT hr = UndoHist_UndoRedoStep(doc, IDM_EDIT_UNDO, &bits);
        m.require(hr == S_OK, "an undo step");
        if (FAILED(hr))
            break;
    }
    DWORD bits = 0;
    m.require(UndoHist_UndoRedoStep(doc, IDM_EDIT_REDO, &bits) == S_OK, "a redo step");
    checkDocument(m, doc);
    Project_Destroy(doc);
}

}  // namespace

extern const Adapter undoHistAdapter = {".tmp", samples, read, nullptr, nullptr};

}  // namespace mutation
