// projectsample.cpp - the sample project of the project file's and the
// project stream's adapters (see projectsample.h).
#include <string.h>
#include "projectsample.h"
#include "talun/mediapool.h"
#include "talun/trackchain.h"
#include "talun/envelope.h"
#include "talun/viewservices.h"
#include "talunk/riff64.h"
#include "talunk/summary.h"
#include "yqfileio/markers.h"

namespace mutation {
namespace {

const CLSID kFloat = {0x6B1E2F10, 0x4C1D, 0x4E8A, {0x9A, 0x11, 0x3D, 0x52, 0x70, 0x1A, 0x10, 0x02}};
const LONGLONG kSecond = 10000000;

// points must be 1 to 3, the size of p. The set keeps the envelope once the add answers S_OK;
// after any other answer it is freed here.
void envelope(tENVELOPESET* set, LONG key, LONG points)
{
    tENVPOINT p[3] = {{0, 1.0f, 1}, {kSecond, 0.5f, 2}, {2 * kSecond, 0.0f, -2}};
    tENVELOPE* e = nullptr;
    if (SUCCEEDED(Envelope_Create(&e, 0, 0x3F800000, 0x3F000000, key, points, p)) &&
        Envelope_AddToSet(set, e, -1) != S_OK)
        Envelope_Free(e);
}

// One block holds the header and then the name with its terminator: "Start" takes YQMARKER_HEADER
// + 6 bytes. Only an item with flags gets a length, of one second.
void marker(HYQLIST list, LONGLONG position, DWORD flags, const char* name)
{
    std::vector<BYTE> item(YQMARKER_HEADER + strlen(name) + 1, 0);
    _yqmarker* m = reinterpret_cast<_yqmarker*>(item.data());
    m->position = position;
    m->length = flags ? kSecond : 0;
    // Taken before the insert, so the first item of an empty list gets 1.
    m->number = (DWORD)list->count + 1;
    m->flags = flags;
    memcpy(item.data() + YQMARKER_HEADER, name, strlen(name) + 1);
    LONG at = -1;
    YqList_AllocAndInsertItem(list, item.data(), (LONG)item.size(), -1, &at);
}

}  // namespace

// The order matters: media come before the takes that use them, tracks before their events, and
// events before the group that joins them. The result is null only if the document itself cannot
// be created.
YQPROJECT* buildSampleProject()
{
    YQPROJECT* doc = Project_Create();
    if (!doc)
        return nullptr;
    YQMEDIA* a = nullptr;
    YQMEDIA* b = nullptr;
    MediaPool_AddFile(doc, "Z:\\talun-missing\\voice.wav", nullptr, &a);
    MediaPool_AddFile(doc, "Z:\\talun-missing\\pictures.avi", nullptr, &b);
    YQTRACK* audio = nullptr;
    Project_AddTrack(&audio, doc, YQMT_AUDIO, -1, "Voice");
    YQTRACKEVENT* e = nullptr;
    Event_CreateWithLength(&e, doc, audio, kSecond, 3 * kSecond);
    Event_SetName(doc, audio, e, "First");
    // One region serves all the takes; its name is a literal, so nothing may write through
    // pszName.
    YQREGION t{};
    t.ntStrmLength = 3 * kSecond;
    t.pszName = const_cast<LPSTR>("Take");
    Event_CreateAndAddTake(doc, e, a, &t, 0, TRUE, FALSE);
    Event_CreateAndAddTake(doc, e, b, &t, 0, TRUE, TRUE);
    e->Fade.ntIn = kSecond / 4;
    envelope(&e->Envelopes, 0, 3);
    envelope(&e->Envelopes, 1, 1);
    YQTRACKEVENT* e2 = nullptr;
    Event_CreateWithLength(&e2, doc, audio, 5 * kSecond, kSecond);
    Event_CreateAndAddTake(doc, e2, a, &t, 0, TRUE, TRUE);
    envelope(&audio->Envelopes, 3, 2);
    TrackChain_InsertPlugin(doc, audio, kFloat);
    TrackChain_InsertPlugin(doc, audio, kFloat);
    YQTRACK* video = nullptr;
    Project_AddTrack(&video, doc, YQMT_VIDEO, -1, "Pictures");
    YQTRACKEVENT* v = nullptr;
    Event_CreateWithLength(&v, doc, video, 0, 2 * kSecond);
    Event_CreateAndAddTake(doc, v, b, &t, 0, TRUE, TRUE);
    HYQLIST members = nullptr;
    YqList_CreateExZ(&members, sizeof(void*), 0, 4, 0, nullptr, nullptr, nullptr);
    // The list's items are pointers, so the address of e is passed, not e itself.
    YqList_InsertList(members, -1, &e, 1);
    YqList_InsertList(members, -1, &e2, 1);
    YQEVENTGROUP* group = nullptr;
    Project_CreateGroup(&group, doc, members);
    YqList_Destroy(members);
    marker(doc->hMarkers, kSecond, 0, "Start");
    marker(doc->hMarkers, 2 * kSecond, YQMARKER_REGION, "Verse");
    marker(doc->hCommands, 3 * kSecond, 0, "Cue");
    YqSummary_SetItem(&doc->Summary, mmioFOURCC('I', 'N', 'A', 'M'), "Session");
    // A zeroed record; the flag follows the handle, so a failed allocation gives a project without
    // a cart.
    doc->pCartInfo = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, YQCART_BYTES);
    doc->fCartInfo = doc->pCartInfo != nullptr;
    return doc;
}

std::vector<size_t> chunkData(const std::vector<uint8_t>& bytes, const GUID& id)
{
    std::vector<size_t> out;
    // The data starts 24 bytes after the start of a chunk's GUID, and the first chunk stands at
    // 40: a match there gives 64. Each multiple of 8 is tested instead of following chunk sizes,
    // so nested chunks are found too.
    for (size_t at = 40; at + 24 <= bytes.size(); at += 8)
        if (memcmp(bytes.data() + at, &id, 16) == 0)
            out.push_back(at + 24);
    return out;
}

// Null if the list cannot be created. It holds the document's own event pointers, which are good
// only while those events exist.
HYQLIST projectEvents(YQPROJECT* doc)
{
    HYQLIST list = nullptr;
    YqList_CreateExZ(&list, sizeof(void*), 16, 16, 0, nullptr, nullptr, nullptr);
    for (LONG t = 0; list && t < doc->hTracks->count; ++t) {
        YQTRACK* track = reinterpret_cast<YQTRACK**>(doc->hTracks->storage)[t];
        // A track may have no event list; it is then skipped.
        for (LONG i = 0; track->hEvents && i < track->hEvents->count; ++i)
            YqList_InsertList(list, list->count, &reinterpret_cast<void**>(track->hEvents->storage)[i], 1);
    }
    return list;
}

}  // namespace mutation
