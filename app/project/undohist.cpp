// undohist.cpp - the undo and redo history files of a project document,
// the items they carry, undo and redo steps, and the modified state.
//
// Threads: actions are recorded on the UI thread; undo and redo steps run on
// the job thread while the UI waits behind the busy overlay, with the job
// thread as the document's lock-free thread.  The history has no lock of
// its own.  Item writing holds the document lock in shared mode, applying
// holds it in exclusive mode.
#include "talun/undo.h"
#include <stdio.h>
#include <initializer_list>
#include <string>
#include <vector>
#include "projectinternal.h"
#include "common/deadrunfiles.h"
#include "talun/engine.h"
#include "talun/mediapool.h"
#include "talun/recording.h"
#include "talun/mixerstate.h"
#include "talun/projstream.h"
#include "talun/viewservices.h"
#include "talun/trackchain.h"
#include "talunk/base.h"
#include "talunk/printf.h"
#include "yqfileio/markers.h"

using namespace project;

namespace {

// Both sizes are part of the file's layout, since headers and items are written as their raw
// structures.
constexpr DWORD kHeaderBytes = sizeof(tUNDOACTIONHEADER);
constexpr DWORD kItemBytes = sizeof(tUNDOITEM);
// An empty file holds RIFF, a size and the form type, four bytes each. The first action therefore
// starts at offset 12, and no header can lie below that.
constexpr DWORD kEmptyBytes = 12;

tUNDOHISTORY* historyOf(YQPROJECT* doc)
{
    return doc ? static_cast<tUNDOHISTORY*>(doc->Undo.pHistory) : nullptr;
}

// ---- the file handle ----
bool writeAt(HANDLE h, DWORD offset, const void* data, DWORD bytes)
{
    // With no high part the distance is a signed 32-bit number, so offsets of 2 GB and more are
    // refused here.
    if (SetFilePointer(h, (LONG)offset, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER)
        return false;
    DWORD put = 0;
    // A write that succeeds but stores fewer bytes counts as a failure.
    return WriteFile(h, data, bytes, &put, nullptr) && put == bytes;
}

bool readAt(HANDLE h, DWORD offset, void* data, DWORD bytes)
{
    if (SetFilePointer(h, (LONG)offset, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER)
        return false;
    DWORD got = 0;
    // Reading past the end of a file succeeds with fewer bytes, so the count has to be compared as
    // well.
    return ReadFile(h, data, bytes, &got, nullptr) && got == bytes;
}

DWORD fileSize(HANDLE h)
{
    DWORD high = 0;
    DWORD low = GetFileSize(h, &high);
    // A size above 4 GB becomes the largest DWORD instead of wrapping round to a small number.
    return high ? 0xFFFFFFFFu : low;
}

// Changes the RIFF size at offset 4 by the whole length of an action, negative when the action is
// removed. The bytes of the file itself are neither added nor cut here.
HRESULT addRiffSize(HANDLE h, LONG delta)
{
    DWORD size = 0;
    if (!readAt(h, 4, &size, 4))
        return YQ_E_READ;
    size = (DWORD)((LONG)size + delta);
    return writeAt(h, 4, &size, 4) ? S_OK : YQ_E_WRITE;
}

// Opens the file unless it is open; closes it again when this opened it.
struct OpenScope {
    tUNDOFILE* file;
    // True only when this scope opened the file; a file that was already open is left open for its
    // owner.
    bool opened = false;
    HRESULT hr = S_OK;
    OpenScope(tUNDOFILE* f, BOOL write) : file(f)
    {
        // The write argument matters only when the file is opened here: a file that is already
        // open keeps the access it was opened with.
        if (!file->hFile) {
            hr = UndoHist_OpenFile(file, write);
            opened = SUCCEEDED(hr);
        }
    }
    ~OpenScope()
    {
        // A file that is held open for a whole job stays open even if this scope opened it.
        if (opened && !(file->fdwFlags & YQUNDOF_HELDOPEN))
            UndoHist_CloseFile(file);
    }
};

// A header read from the file, checked against the file's own bounds.
HRESULT readHeader(tUNDOFILE* file, DWORD offset, tUNDOACTIONHEADER* out)
{
    const DWORD size = fileSize(file->hFile);
    // The size is tested first, so that the subtraction can't wrap for a file shorter than one
    // header.
    if (offset < kEmptyBytes || size < kHeaderBytes || offset > size - kHeaderBytes)
        return YQ_E_READ;
    if (!readAt(file->hFile, offset, out, kHeaderBytes))
        return YQ_E_READ;
    // The end must lie inside the file and behind the header, and the list size leaves out its own
    // eight bytes of id and size. The previous offset may equal the header's own: the oldest
    // action, at offset 12, names 12 as its previous one.
    if (out->cbHeader != kHeaderBytes || out->dwEnd < offset + kHeaderBytes || out->dwEnd > size ||
        out->dwPrevious < kEmptyBytes || out->dwPrevious > offset || out->cItems < 0 ||
        out->cbList != out->dwEnd - offset - 8)
        return YQ_E_READ;
    // The name comes from the file, so its terminator is set here before it is used as a string.
    out->szName[sizeof(out->szName) - 1] = 0;
    return S_OK;
}

void fillHeaderWords(tUNDOACTIONHEADER* h)
{
    h->ckidList = mmioFOURCC('L', 'I', 'S', 'T');
    h->fccType = mmioFOURCC('e', 'd', 'i', 't');
    h->ckidFmt = mmioFOURCC('f', 'm', 't', ' ');
    // The 20 bytes taken off are the five four-byte fields that come before the fmt data: LIST,
    // its size, the list type, fmt and its size.
    h->cbFmt = kHeaderBytes - 20;
    h->cbHeader = kHeaderBytes;
}

// An item of the newest action with where its payload lies in the file.
struct ItemAt {
    tUNDOITEM head;
    DWORD payload;  // file offset of the payload
};

// Reads the item headers of the action whose header is at offset: every
// item lies inside the action's bytes and the count matches.
HRESULT readItems(tUNDOFILE* file, DWORD offset, const tUNDOACTIONHEADER& h, std::vector<ItemAt>* out)
{
    out->clear();
    const DWORD end = h.dwEnd;
    DWORD at = offset + kHeaderBytes;
    for (LONG i = 0; i < h.cItems; ++i) {
        // The position is compared with the end first, which keeps the subtraction from wrapping.
        if (at > end || end - at < kItemBytes)
            return YQ_E_READ;
        ItemAt item{};
        if (!readAt(file->hFile, at, &item.head, kItemBytes))
            return YQ_E_READ;
        // The size leaves out the tag and the size field, but has to cover the rest of the item
        // header even when the payload is empty.
        if (item.head.cbSize < kItemBytes - 8)
            return YQ_E_READ;
        // An item takes up its size plus eight bytes, and one pad byte more when the size is odd:
        // a size of 61 takes 70 bytes.
        DWORD length = item.head.cbSize + 8;
        if (length < item.head.cbSize)
            return YQ_E_READ;
        length += item.head.cbSize & 1;
        if (length > end - at)
            return YQ_E_READ;
        item.payload = at + kItemBytes;
        out->push_back(item);
        at += length;
    }
    // The number of items and their lengths must agree: after the last item the position has to be
    // exactly the action's end.
    return at == end ? S_OK : YQ_E_READ;
}

// ---- action codes: tags and names ----
struct CodeRow {
    // Both ends belong to the range.
    LONG first, last;
    FOURCC tag;
};

// The parameter is an array of five characters, so a tag that isn't four letters long doesn't
// compile.
constexpr FOURCC fcc(const char (&s)[5]) { return mmioFOURCC(s[0], s[1], s[2], s[3]); }

// Says what kind of object an action code saves. No two ranges overlap, so the order of the rows
// has no influence on the result.
const CodeRow kItemCodes[] = {
    {3, 3, fcc("mark")},       {14, 14, fcc("mkls")},     {22, 22, fcc("tkhd")},     {34, 35, fcc("trak")},
    {51, 51, fcc("tkls")},     {83, 83, fcc("egls")},     {99, 99, fcc("tkev")},     {154, 154, fcc("cmrk")},
    {160, 160, fcc("cmls")},   {201, 201, fcc("kmrk")},   {207, 207, fcc("kmls")},   {251, 251, fcc("tkes")},
    {300, 300, fcc("tkau")},   {312, 369, fcc("tkau")},   {500, 500, fcc("prjs")},   {501, 501, fcc("prja")},
    {502, 502, fcc("prjm")},   {520, 572, fcc("mxrb")},   {800, 928, fcc("mxrb")},   {600, 626, fcc("mxrg")},
    {950, 981, fcc("mxrg")},   {650, 650, fcc("mxrf")},   {651, 728, fcc("mxrf")},   {1000, 1095, fcc("mxrf")},
    {750, 750, fcc("mxfc")},   {1100, 1100, fcc("tkfl")}, {1101, 1102, fcc("tkfx")},
};

// Returns 0 for a code that has no item. Such a code can still begin an action, but nothing can be
// saved under it.
FOURCC tagOfCode(LONG code)
{
    for (const CodeRow& r : kItemCodes)
        if (code >= r.first && code <= r.last)
            return r.tag;
    return 0;
}

// The step bits of a tag, and whether it is known at all.
bool stepBitsOf(FOURCC tag, DWORD* bits)
{
    // The bits steer two things: whether a step has to suspend the transport first, and what is
    // refreshed when the job ends. A known tag may have no bits at all, which is why knowing it is
    // reported separately.
    static const struct {
        FOURCC tag;
        DWORD bits;
    } kBits[] = {
        {fcc("tkhd"), YQUS_TRACKHEADER},
        {fcc("trak"), YQUS_TRACKLIST | YQUS_TRACKHEADER},
        {fcc("tkls"), YQUS_TRACKLIST},
        {fcc("tkev"), YQUS_TRACKLIST},
        {fcc("tkes"), 0},
        {fcc("tkau"), YQUS_TRACKHEADER},
        {fcc("tkfl"), YQUS_TRACKCHAIN},
        {fcc("tkfx"), YQUS_TRACKFX},
        {fcc("egls"), YQUS_GROUPS},
        {fcc("mark"), YQUS_MARKERS},
        {fcc("mkls"), YQUS_MARKERS},
        {fcc("cmrk"), YQUS_MARKERS},
        {fcc("cmls"), YQUS_MARKERS},
        {fcc("kmrk"), YQUS_MARKERS},
        {fcc("kmls"), YQUS_MARKERS},
        {fcc("prja"), YQUS_SETTINGS},
        {fcc("prjs"), 0},
        {fcc("prjm"), YQUS_PROJECTMIXER},
        {fcc("mxrb"), YQUS_MIXERNODE},
        {fcc("mxrg"), YQUS_MIXERGRAPH},
        {fcc("mxrf"), YQUS_MIXERFX},
        {fcc("mxfc"), YQUS_FXCHAIN},
    };
    for (const auto& b : kBits)
        if (b.tag == tag) {
            *bits = b.bits;
            return true;
        }
    return false;
}

// ---- the objects items name ----
YQTRACK* trackAt(YQPROJECT* doc, LONG key)
{
    // The ruler is kept outside the track list and has a key of its own, which is tested before
    // the key is used as an index.
    if (key == YQ_TRACK_RULER)
        return doc->pVideoRuler;
    return key >= 0 ? at<YQTRACK>(doc->hTracks, key) : nullptr;
}

HYQLIST markerListOf(YQPROJECT* doc, FOURCC tag)
{
    if (tag == fcc("mark") || tag == fcc("mkls"))
        return doc->hMarkers;
    if (tag == fcc("cmrk") || tag == fcc("cmls"))
        return doc->hCommands;
    // Whatever isn't one of the four tags above gets the key frame list, so callers must pass
    // marker tags only.
    return doc->hKeyFrames;
}

// ---- mixer nodes ----
// The node an item names (node kind 1 a bus, 4 an assignable effect chain;
// the key is the node's index), with a reference.
HRESULT itemNode(const tUNDOITEM& item, IMixerNode** out)
{
    *out = nullptr;
    if (item.lNodeKind != YQ_NODES_BUS && item.lNodeKind != YQ_NODES_FX)
        return E_UNEXPECTED;
    HRESULT hr = Engine_GetNode(out, item.lNodeKind, item.lKey);
    // Success without a node is treated as not found, and a node that came with an error is
    // released below, so the caller gets a reference only together with S_OK.
    if (SUCCEEDED(hr) && *out)
        return S_OK;
    if (*out)
        (*out)->Release();
    *out = nullptr;
    return YQ_E_NODENOTFOUND;
}

// The plug-in at that position of the node's effect graph, with a
// reference; null when the graph has no plug-in there.
IYQFilterWrapper* pluginAt(IMixerNode* node, LONG index)
{
    if (index < 0)
        return nullptr;
    IUnknown* unknown = nullptr;
    IYQGraph* graph = nullptr;
    if (FAILED(node->GetGraph(&unknown)) || !unknown)
        return nullptr;
    unknown->QueryInterface(IID_IYQGraph, reinterpret_cast<void**>(&graph));
    // The graph pointer from the query holds a reference of its own.
    unknown->Release();
    if (!graph)
        return nullptr;
    IYQFilterWrapper* found = nullptr;
    IEnumYQFilterWrapper* e = nullptr;
    if (SUCCEEDED(graph->EnumFilters(&e)) && e) {
        // Plug-ins are taken one by one until the wanted position. For index 2 the first two are
        // released and the third goes to the caller with its reference.
        for (LONG i = 0; i <= index; ++i) {
            IYQFilterWrapper* w = nullptr;
            ULONG got = 0;
            // The graph ended before the position was reached, so the result stays null.
            if (e->Next(1, &w, &got) != S_OK || !w)
                break;
            if (i == index)
                found = w;
            else
                w->Release();
        }
        e->Release();
    }
    graph->Release();
    return found;
}

// Writes (read null) or reads the record of a mixer item: the node's
// settings ("mxrb"), its effect graph ("mxrg") or one plug-in's state
// ("mxrf", deep unless the mode is 4).  A plug-in missing from the graph
// writes nothing; an empty record reads nothing.
HRESULT nodeRecord(const tUNDOITEM& item, IStream* s, YQPROJECT* read)
{
    IMixerNode* node = nullptr;
    HRESULT hr = itemNode(item, &node);
    if (FAILED(hr))
        return hr;
    LONG kind = YQKIND_NODE;
    // The node itself is the object for settings and graph records; a plug-in record replaces it
    // below. A null parent skips the transfer and still succeeds.
    void* parent = node;
    BOOL deep = FALSE;
    IYQFilterWrapper* plugin = nullptr;
    if (item.tag == fcc("mxrg")) {
        kind = YQKIND_NODEGRAPH;
    } else if (item.tag == fcc("mxrf")) {
        kind = YQKIND_NODEPERSIST;
        deep = item.lMode != 4;
        plugin = pluginAt(node, item.lIndex);
        // A missing plug-in makes the parent null, so writing leaves the record empty.
        parent = plugin;
    }
    // Reading has to tell two cases apart: an empty record had nothing to restore and succeeds,
    // while a record with bytes but no plug-in to take them is an error.
    if (read && kind == YQKIND_NODEPERSIST) {
        STATSTG st{};
        s->Stat(&st, STATFLAG_NONAME);
        if (!st.cbSize.QuadPart)
            parent = nullptr;  // nothing was saved: nothing to read
        else if (!plugin)
            hr = E_UNEXPECTED;
    }
    if (SUCCEEDED(hr) && parent)
        hr = read ? ProjStream_Read(kind, read, parent, 0, s, deep, nullptr)
                  : ProjStream_Write(parent, kind, parent, s, deep, nullptr);
    if (plugin)
        plugin->Release();
    node->Release();
    return hr;
}

HRESULT writeTrack(YQTRACK* track, IStream* s, BOOL deep)
{
    return Track_Persist(track, s, deep, track->ixTrack == YQ_TRACK_RULER);
}

// A video track's effect chains: its envelope set, where the effects'
// keyframe lanes live, then its video part with both effect lists.  They
// are read back in that order, as a whole track is, so that every effect
// read takes up its lane again and a lane whose effect is gone goes with
// the envelope set it was not saved in.  The count is the effects'.
HRESULT writeVideoChains(YQTRACK* track, tUNDOITEM* item, IStream* s)
{
    // The count goes into the item header, which writeItem writes only after the payload has been
    // built.
    item->lCount = count(track->Video.hEffects[0]) + count(track->Video.hEffects[1]);
    HRESULT hr = EnvelopeSet_Persist(&track->Envelopes, s, TRUE);
    return SUCCEEDED(hr) ? TrackVideo_Persist(track, s, TRUE) : hr;
}

HRESULT readVideoChains(YQTRACK* track, IStream* s)
{
    HRESULT hr = ProjStream_ReadEnvelopeSet(&track->Envelopes, track, s, TRUE);
    return SUCCEEDED(hr) ? ProjStream_ReadTrackVideo(track, s, TRUE) : hr;
}

// Writes the payload of the item into the stream and sets its count field.
HRESULT writePayload(YQPROJECT* doc, tUNDOITEM* item, IStream* s)
{
    // Each branch has its counterpart in applyItem, which reads the same parts in the same order;
    // a change to one needs the same change in the other.
    const FOURCC tag = item->tag;
    YQTRACK* track = trackAt(doc, item->lKey);
    auto needTrack = [&]() { return track ? S_OK : E_UNEXPECTED; };
    if (tag == fcc("tkhd"))
        return FAILED(needTrack()) ? E_UNEXPECTED : writeTrack(track, s, FALSE);
    if (tag == fcc("trak")) {
        // Only mode 1 carries the whole track. The other modes delete or move a track, and the key
        // and index fields say enough for that.
        if (item->lMode != 1)
            return S_OK;
        return FAILED(needTrack()) ? E_UNEXPECTED : writeTrack(track, s, TRUE);
    }
    if (tag == fcc("tkls")) {
        if (!track)
            return E_UNEXPECTED;
        HRESULT hr = S_OK;
        // The number of events goes into the item header and tells applyItem how many to read
        // back.
        item->lCount = count(track->hEvents);
        for (LONG i = 0; SUCCEEDED(hr) && i < item->lCount; ++i)
            hr = Event_Persist(at<YQTRACKEVENT>(track->hEvents, i), s, TRUE);
        return hr;
    }
    if (tag == fcc("tkev")) {
        if (!track)
            return E_UNEXPECTED;
        YQTRACKEVENT* e = item->lIndex >= 0 ? at<YQTRACKEVENT>(track->hEvents, item->lIndex) : nullptr;
        return e ? Event_Persist(e, s, TRUE) : E_UNEXPECTED;
    }
    if (tag == fcc("tkes"))
        return track ? EnvelopeSet_Persist(&track->Envelopes, s, TRUE) : E_UNEXPECTED;
    if (tag == fcc("tkau"))
        return track ? TrackAudio_Persist(track, s, FALSE) : E_UNEXPECTED;
    if (tag == fcc("tkfl")) {
        if (!track)
            return E_UNEXPECTED;
        if (track->eMediaType == YQMT_VIDEO)
            return writeVideoChains(track, item, s);
        HRESULT hr = S_OK;
        const LONG n = TrackChain_GetCount(track);
        // A negative count is stored as 0, so that it can't be read back as a number of entries.
        item->lCount = n > 0 ? n : 0;
        for (LONG i = 0; SUCCEEDED(hr) && i < item->lCount; ++i)
            hr = ChainEntry_Persist(TrackChain_GetEntryRecord(track, i), s);
        return hr;
    }
    if (tag == fcc("tkfx")) {
        if (!track)
            return E_UNEXPECTED;
        if (doc->Undo.fFxFromSnapshot && doc->Undo.pstmFxSnapshot)
            return S_OK;  // copied from the snapshot by the caller
        YQCHAINENTRY* entry = TrackChain_GetEntryRecord(track, item->lIndex);
        // A position without an entry gives an empty payload, which applyItem takes as nothing to
        // restore.
        return entry ? ChainEntry_Persist(entry, s) : S_OK;
    }
    if (tag == fcc("egls")) {
        HRESULT hr = S_OK;
        item->lCount = count(doc->hGroups);
        for (LONG i = 0; SUCCEEDED(hr) && i < item->lCount; ++i)
            hr = Group_Persist(doc, at<YQEVENTGROUP>(doc->hGroups, i), s, TRUE);
        return hr;
    }
    if (tag == fcc("mark") || tag == fcc("cmrk") || tag == fcc("kmrk")) {
        _yqmarker* m = item->lIndex >= 0 ? at<_yqmarker>(markerListOf(doc, tag), item->lIndex) : nullptr;
        // A marker that isn't there is saved as an empty payload; applying that leaves the list
        // alone.
        return m ? m->Persist(s, TRUE) : S_OK;
    }
    if (tag == fcc("mkls") || tag == fcc("cmls") || tag == fcc("kmls")) {
        HYQLIST list = markerListOf(doc, tag);
        HRESULT hr = S_OK;
        item->lCount = count(list);
        for (LONG i = 0; SUCCEEDED(hr) && i < item->lCount; ++i)
            hr = at<_yqmarker>(list, i)->Persist(s, TRUE);
        return hr;
    }
    if (tag == fcc("prja"))
        return ProjSettings_Persist(doc, s);
    if (tag == fcc("prjs"))
        return doc->Summary.Persist(s, TRUE);
    if (tag == fcc("prjm"))
        return MixerState_Save(&doc->Audio, s, item->lMode != 4);
    if (tag == fcc("mxfc")) {
        // Only mode 1 has a record; for the others the key alone names the chain.
        if (item->lMode != 1)
            return S_OK;
        // The record's object names the chain by its number.
        LONG chain = item->lKey;
        DWORD unused = 0;
        return ProjStream_Write(&chain, YQKIND_ASSIGNABLEFX, &unused, s, FALSE, nullptr);
    }
    if (tag == fcc("mxrb") || tag == fcc("mxrg") || tag == fcc("mxrf")) {
        if (tag == fcc("mxrf") && doc->Undo.fFxFromSnapshot && doc->Undo.pstmFxSnapshot)
            return S_OK;  // copied from the snapshot by the caller
        return nodeRecord(*item, s, nullptr);
    }
    return E_UNEXPECTED;
}

// The bytes of a memory stream.
HRESULT streamBytes(IStream* s, std::vector<BYTE>* out)
{
    STATSTG st{};
    HRESULT hr = s->Stat(&st, STATFLAG_NONAME);
    if (FAILED(hr))
        return hr;
    // The limit leaves room for the item header, so the item's size still fits into 32 bits.
    if (st.cbSize.QuadPart > 0x7FFFFFF0ull)
        return E_OUTOFMEMORY;
    out->resize((size_t)st.cbSize.QuadPart);
    LARGE_INTEGER zero{};
    // Writing left the position at the end, and the effect snapshot can be read more than once, so
    // each read starts by going back to the beginning.
    s->Seek(zero, STREAM_SEEK_SET, nullptr);
    ULONG got = 0;
    if (!out->empty() && (FAILED(s->Read(out->data(), (ULONG)out->size(), &got)) || got != out->size()))
        return YQ_E_READ;
    return S_OK;
}

// Writes one item at the file's write end: header, payload, pad byte.  The
// item's byte length goes to *length.
HRESULT writeItem(YQPROJECT* doc, tUNDOFILE* file, DWORD offset, tUNDOITEM item, DWORD* length)
{
    // The payload is built in memory first: its size and count must be known before the header is
    // written, and nothing reaches the file when saving the object fails.
    IStream* s = nullptr;
    HRESULT hr = Stream_CreateOnHGlobal(nullptr, TRUE, &s);
    if (FAILED(hr))
        return hr;
    std::vector<BYTE> payload;
    {
        // The lock covers the reading of the document only; the file is written after it has been
        // released.
        Shared lock(doc);
        hr = writePayload(doc, &item, s);
        // For the two effect tags the snapshot, taken before the edit, replaces the present state.
        // writePayload wrote nothing for them in that case.
        if (SUCCEEDED(hr) && doc->Undo.fFxFromSnapshot && doc->Undo.pstmFxSnapshot &&
            (item.tag == fcc("tkfx") || item.tag == fcc("mxrf")))
            hr = streamBytes(doc->Undo.pstmFxSnapshot, &payload);
        else if (SUCCEEDED(hr))
            hr = streamBytes(s, &payload);
    }
    s->Release();
    if (FAILED(hr))
        return hr;
    item.cbSize = kItemBytes - 8 + (DWORD)payload.size();
    if (!writeAt(file->hFile, offset, &item, kItemBytes))
        return YQ_E_WRITE;
    DWORD put = 0;
    // The payload needs no offset of its own, as the file position stands right behind the header
    // just written.
    if (!payload.empty() && (!WriteFile(file->hFile, payload.data(), (DWORD)payload.size(), &put, nullptr) ||
                             put != payload.size()))
        return YQ_E_WRITE;
    // The pad byte keeps the next item on an even distance but is not counted in the item's size.
    if (item.cbSize & 1) {
        const BYTE pad = 0;
        if (!WriteFile(file->hFile, &pad, 1, &put, nullptr) || put != 1)
            return YQ_E_WRITE;
    }
    *length = item.cbSize + 8 + (item.cbSize & 1);
    return S_OK;
}

// Begins an action in the file: the header at the write position.
HRESULT beginFileAction(tUNDOFILE* file, LONG code, LPCSTR name)
{
    // Newest serves as the header of the action being written. Neither the write position nor the
    // action count moves until endFileAction, so an action that never ends is overwritten by the
    // next one.
    tUNDOACTIONHEADER& h = file->Newest;
    // In memory dwPrevious holds the newest action's own offset, which is just what the new header
    // has to point back to. The first action has none before it and points to itself.
    const DWORD previous = file->cActions > 0 ? h.dwPrevious : (DWORD)file->lWritePos;
    memset(&h, 0, sizeof(h));
    fillHeaderWords(&h);
    h.lCode = code;
    lstrcpynA(h.szName, name ? name : "", sizeof(h.szName));
    h.dwPrevious = previous;  // the former newest action's offset
    h.cbList = kHeaderBytes - 8;
    // This first version has no end and no item count; endFileAction writes the header again once
    // they are known.
    return writeAt(file->hFile, (DWORD)file->lWritePos, &h, kHeaderBytes) ? S_OK : YQ_E_WRITE;
}

HRESULT endFileAction(tUNDOFILE* file, DWORD itemBytes, LONG items)
{
    // Completes the action begun by beginFileAction. The header is rewritten in place, then the
    // RIFF size grows, and only after both succeeded does the action count in memory.
    tUNDOACTIONHEADER& h = file->Newest;
    const DWORD start = (DWORD)file->lWritePos;
    fillHeaderWords(&h);
    h.cItems = items;
    h.cbList = kHeaderBytes - 8 + itemBytes;
    // An action at offset 12 with 100 bytes of items ends at 112 plus the header's size, and the
    // next action starts there.
    h.dwEnd = start + kHeaderBytes + itemBytes;
    if (!writeAt(file->hFile, start, &h, kHeaderBytes))
        return YQ_E_WRITE;
    HRESULT hr = addRiffSize(file->hFile, (LONG)(kHeaderBytes + itemBytes));
    if (FAILED(hr))
        return hr;
    h.dwPrevious = start;  // in memory: the newest action's own offset
    file->lWritePos = (LONG)h.dwEnd;
    file->cActions += 1;
    return S_OK;
}

// Removes the newest action (whose header is in file->Newest with its
// previous field naming the older action): RIFF size, older header.
HRESULT popNewest(tUNDOFILE* file, DWORD newestOffset)
{
    // The list size plus its eight bytes is the whole action, the same number endFileAction added.
    HRESULT hr = addRiffSize(file->hFile, -(LONG)(file->Newest.cbList + 8));
    if (FAILED(hr))
        return hr;
    const DWORD older = file->Newest.dwPrevious;
    // The file is not shortened. The removed action's bytes stay behind the write position until
    // the next action is written over them.
    file->lWritePos = (LONG)newestOffset;
    file->cActions -= 1;
    // The last action is gone, so there is no older header to read and the state becomes that of
    // an empty file. The previous offset of the removed action only pointed to itself.
    if (file->cActions <= 0) {
        file->cActions = 0;
        memset(&file->Newest, 0, sizeof(file->Newest));
        file->Newest.dwPrevious = kEmptyBytes;
        file->lWritePos = kEmptyBytes;
        return S_OK;
    }
    // The older header comes from the file, because memory keeps just one header per file.
    tUNDOACTIONHEADER h{};
    hr = readHeader(file, older, &h);
    if (FAILED(hr))
        return hr;
    file->Newest.lCode = h.lCode;
    file->Newest.cItems = h.cItems;
    memcpy(file->Newest.szName, h.szName, sizeof(h.szName));
    // Here the field takes on its meaning in memory, the action's own offset, which the next
    // beginFileAction relies on.
    file->Newest.dwPrevious = older;
    file->Newest.dwEnd = h.dwEnd;
    file->Newest.cbList = h.cbList;
    return S_OK;
}

// The newest action's header and offset as the file holds them.
HRESULT loadNewest(tUNDOFILE* file, DWORD* offset, tUNDOACTIONHEADER* h)
{
    *offset = file->Newest.dwPrevious;
    HRESULT hr = readHeader(file, *offset, h);
    // The newest action has to end exactly where the next one would start. Otherwise file and
    // memory disagree and the action is not used.
    if (SUCCEEDED(hr) && h->dwEnd != (DWORD)file->lWritePos)
        hr = YQ_E_READ;
    return hr;
}

// ---- applying items ----
// The payload of an item as a memory stream of exactly its bytes.
HRESULT payloadStream(tUNDOFILE* file, const ItemAt& item, IStream** out)
{
    const DWORD bytes = item.head.cbSize - (kItemBytes - 8);
    // A movable block of zero bytes can't be locked, so an empty payload still gets one byte.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes ? bytes : 1);
    if (!block)
        return E_OUTOFMEMORY;
    void* p = GlobalLock(block);
    const bool ok = p && (bytes == 0 || readAt(file->hFile, item.payload, p, bytes));
    if (p)
        GlobalUnlock(block);
    if (!ok) {
        GlobalFree(block);
        return YQ_E_READ;
    }
    // With TRUE the stream takes over the block and frees it on its last release; only when no
    // stream was made is it freed here.
    HRESULT hr = Stream_CreateOnHGlobal(block, TRUE, out);
    if (FAILED(hr)) {
        GlobalFree(block);
        return hr;
    }
    // The memory block may be larger than was asked for, and the stream would take that as its
    // length. The exact size matters because applyItem treats a stream of length 0 as an empty
    // record.
    ULARGE_INTEGER size;
    size.QuadPart = bytes;
    (*out)->SetSize(size);
    return S_OK;
}

// An event read back while the transport records: the event being recorded
// goes on as the track's recording event, with the length recorded so far.
// Otherwise a take still named after the recording gets its file's name, and
// an event left marked as recording gets the length of what was recorded.
void fixUpEvent(YQTRACKEVENT* e, bool recording)
{
    if (!e)
        return;
    // While recording goes on, the event keeps its recording marks and nothing else about it is
    // changed.
    if (recording) {
        if (e->pTrack)
            Playback_RecordTrackAdoptRecordingEvent(e->pTrack, e);
        return;
    }
    YQREGION* take = e->pActiveTake;
    if (take && take->pszName && lstrcmpA(take->pszName, YQ_RECORDING_TAKE_NAME) == 0 && take->pMedia) {
        YQMEDIASTREAM* stream = Media_FindStream(take->pMedia, e->eMediaType);
        // The recorded length is divided by the playback rate and rounded to the nearest unit:
        // 9001 units at rate 2 give 4501.
        if ((e->fdwState & YQES_RECORDING) && stream && e->dRate > 0)
            e->ntLength = (NANOTIME)((double)stream->ntLength / e->dRate + 0.5);
        // The placeholder name is replaced by the title made from the media file's path.
        char name[MAX_PATH];
        Media_GetTitle(take->pMedia->szFilePath, name, MAX_PATH);
        Take_SetName(take, name);
    }
    e->fdwState &= ~(YQES_RECORDING | YQES_RECORDED);
}

void freeMarkerComment(_yqmarker* m)
{
    if (m && m->comment) {
        // The marker holds only the locked pointer, so the block's handle has to be found from it.
        // The block is unlocked before it is freed.
        HGLOBAL block = GlobalHandle(m->comment);
        if (block) {
            GlobalUnlock(block);
            GlobalFree(block);
        }
        m->comment = nullptr;
    }
}

// Restores one object from an item's payload, the counterpart of writePayload. Both callers hold
// the exclusive lock, so the locks taken in single branches nest inside theirs. An unknown tag, a
// missing track or a mode that doesn't fit gives E_UNEXPECTED.
HRESULT applyItem(YQPROJECT* doc, const tUNDOITEM& item, IStream* s, bool recording)
{
    const FOURCC tag = item.tag;
    YQTRACK* track = trackAt(doc, item.lKey);
    HRESULT hr = S_OK;
    if (tag == fcc("tkhd")) {
        if (!track)
            return E_UNEXPECTED;
        DWORD inPlace = 1;
        return ProjStream_Read(YQTAG_TRACK, doc, &inPlace, item.lKey, s, FALSE, nullptr);
    }
    if (tag == fcc("trak")) {
        if (item.lMode == 1) {
            // The key is an insertion point, so it may equal the number of tracks and then puts
            // the track at the end.
            if (item.lKey < 0 || item.lKey > count(doc->hTracks))
                return E_UNEXPECTED;
            return ProjStream_ReadTrack(doc, FALSE, item.lKey, s, TRUE, nullptr);
        }
        if (item.lMode == 2) {
            if (!track || item.lKey == YQ_TRACK_RULER)
                return E_UNEXPECTED;
            // The track goes to the deleted-track list: the engine may still read it.
            return Project_DeleteTrack(doc, track, TRUE);
        }
        if (item.lMode == 3) {
            const LONG n = count(doc->hTracks);
            // Both positions must name tracks that are present; unlike an insertion, a move can't
            // use the count itself.
            if (item.lIndex < 0 || item.lIndex >= n || item.lKey < 0 || item.lKey >= n)
                return E_UNEXPECTED;
            Exclusive lock(doc);
            hr = YqList_MoveRange(doc->hTracks, item.lIndex, item.lKey, 1);
            Project_RenumberTracks(doc);
            refresh(doc, YQPR_TRACKLIST);
            return hr;
        }
        return E_UNEXPECTED;
    }
    if (tag == fcc("tkls")) {
        if (!track)
            return E_UNEXPECTED;
        // The record track lets go of its events before they are deleted.
        Playback_RecordTrackReleaseEvents(track);
        hr = Track_DeleteAllEvents(doc, track);
        for (LONG i = 0; SUCCEEDED(hr) && i < item.lCount; ++i) {
            YQTRACKEVENT* e = nullptr;
            // Each event is added behind those already read, which keeps the saved order.
            hr = ProjStream_ReadEvent(doc, track, count(track->hEvents), s, TRUE, &e, nullptr);
            fixUpEvent(e, recording);
        }
        return hr;
    }
    if (tag == fcc("tkev")) {
        if (!track || item.lIndex < 0 || item.lIndex > count(track->hEvents))
            return E_UNEXPECTED;
        YQTRACKEVENT* e = nullptr;
        hr = ProjStream_ReadEvent(doc, track, item.lIndex, s, TRUE, &e, nullptr);
        fixUpEvent(e, recording);
        return hr;
    }
    if (tag == fcc("tkes"))
        return track ? ProjStream_ReadEnvelopeSet(&track->Envelopes, track, s, TRUE) : E_UNEXPECTED;
    if (tag == fcc("tkau"))
        return track ? ProjStream_ReadTrackAudio(track, s, FALSE) : E_UNEXPECTED;
    if (tag == fcc("tkfl")) {
        // A video track stores its envelopes and both effect lists together, so it takes another
        // path than an audio chain.
        if (track && track->eMediaType == YQMT_VIDEO)
            return readVideoChains(track, s);
        if (!track || track->eMediaType != YQMT_AUDIO)
            return E_UNEXPECTED;
        // The chain is thrown away and built again from the item. With a count of 0 none is
        // created, so the track ends up without a chain.
        hr = TrackChain_FreeChain(track);
        if (SUCCEEDED(hr) && item.lCount != 0)
            hr = TrackChain_EnsureChain(track);
        for (LONG i = 0; SUCCEEDED(hr) && i < item.lCount; ++i)
            hr = ProjStream_ReadChainEntry(track, -1, s, nullptr, 0);
        return hr;
    }
    if (tag == fcc("tkfx")) {
        if (!track || track->eMediaType != YQMT_AUDIO)
            return E_UNEXPECTED;
        STATSTG st{};
        s->Stat(&st, STATFLAG_NONAME);
        // An empty record was saved for a position without an effect, so there is nothing to put
        // in.
        return st.cbSize.QuadPart ? ProjStream_ReadChainEntry(track, item.lIndex, s, nullptr, 0) : S_OK;
    }
    if (tag == fcc("egls")) {
        // Groups are deleted from the last to the first, so the indexes still to come stay valid,
        // and are then read back in their saved order.
        for (LONG i = count(doc->hGroups) - 1; i >= 0; --i)
            Project_DeleteGroup(doc, i, TRUE);
        for (LONG i = 0; SUCCEEDED(hr) && i < item.lCount; ++i)
            hr = ProjStream_ReadGroup(doc, i, s, TRUE, nullptr);
        refresh(doc, YQPR_GROUPS);
        return hr;
    }
    if (tag == fcc("mark") || tag == fcc("cmrk") || tag == fcc("kmrk")) {
        HYQLIST list = markerListOf(doc, tag);
        STATSTG st{};
        s->Stat(&st, STATFLAG_NONAME);
        if (!st.cbSize.QuadPart)
            return S_OK;
        // Create takes the address of the index, so a copy is passed and the item stays as it was
        // read.
        LONG index = item.lIndex;
        Exclusive lock(doc);
        hr = _yqmarker::Create(s, TRUE, list, &index);
        refresh(doc, YQPR_MARKERS);
        return hr;
    }
    if (tag == fcc("mkls") || tag == fcc("cmls") || tag == fcc("kmls")) {
        HYQLIST list = markerListOf(doc, tag);
        Exclusive lock(doc);
        // Going backwards keeps the remaining indexes valid. The comment is a separate block and
        // has to be freed while the marker can still be reached.
        for (LONG i = count(list) - 1; i >= 0; --i) {
            freeMarkerComment(at<_yqmarker>(list, i));
            deleteAt(list, i);
        }
        for (LONG i = 0; SUCCEEDED(hr) && i < item.lCount; ++i) {
            LONG index = -1;
            hr = _yqmarker::Create(s, TRUE, list, &index);
        }
        refresh(doc, YQPR_MARKERS);
        return hr;
    }
    if (tag == fcc("prja"))
        return ProjSettings_Read(doc, s);
    if (tag == fcc("prjs")) {
        // The present summary is freed before the stored one is read into its place.
        YqSummary_Free(&doc->Summary);
        return ProjStream_Read(YQKIND_SUMMARY, doc, nullptr, 0, s, TRUE, nullptr);
    }
    if (tag == fcc("prjm"))
        return MixerState_Load(s, item.lMode != 4, doc);
    if (tag == fcc("mxfc")) {
        if (item.lMode == 1) {
            const DWORD chain = (DWORD)item.lKey;
            return ProjStream_Read(YQKIND_ASSIGNABLEFX, doc, const_cast<DWORD*>(&chain), item.lKey, s, FALSE,
                                   nullptr);
        }
        // Mode 2 removes the chain that the undone action had added; its key is the chain's
        // number.
        if (item.lMode != 2)
            return E_UNEXPECTED;
        IYQMixer* mixer = Engine_GetMixer();
        return mixer ? Engine_DeleteAssignableFx(mixer, item.lKey, TRUE) : E_UNEXPECTED;
    }
    if (tag == fcc("mxrb") || tag == fcc("mxrg") || tag == fcc("mxrf"))
        return nodeRecord(item, s, doc);
    return E_UNEXPECTED;
}

// The item that saves the present state of what the source item restores.
tUNDOITEM flipped(const tUNDOITEM& source)
{
    // Starts from a copy and changes only what differs. An item that isn't a track, a chain or a
    // move keeps its tag, key and mode, as restoring the old state is undone by restoring the
    // present one.
    tUNDOITEM t = source;
    // Size and count describe the old payload; writeItem and writePayload set them anew for the
    // present state.
    t.cbSize = kItemBytes - 8;
    t.lCount = 0;
    if (t.tag == fcc("trak") || t.tag == fcc("mxfc")) {
        if (t.lMode == 1)
            t.lMode = 2;
        else if (source.lMode == 2)
            t.lMode = 1;
        else if (t.tag == fcc("trak") && t.lMode == 3) {
            // A move carries its positions twice, and the pairs change places. Key 2, node kind 5,
            // index 5 and second 2 become key 5, node kind 2, index 2 and second 5; flipping again
            // gives the first item back.
            t.lKey = source.lNodeKind;
            t.lNodeKind = source.lKey;
            t.lIndex = source.lSecond;
            t.lSecond = source.lIndex;
        }
    }
    return t;
}

// The target item for a source item: a move is recorded as the move back.
// Restoring a deleted track (mode 1) is undone by deleting it again; deleting
// an added one (mode 2) by saving it whole before it goes.
HRESULT stepApply(YQPROJECT* doc, tUNDOFILE* source, tUNDOFILE* target, const std::vector<ItemAt>& items,
                  const tUNDOACTIONHEADER& sh, bool recording)
{
    // The target action gets the same code and name, so the same text is shown for undoing it and
    // for redoing it.
    HRESULT hr = beginFileAction(target, sh.lCode, sh.szName);
    if (FAILED(hr))
        return hr;
    // Items are applied newest first, each right after the target saved the
    // present state of its object: every key then names the object it named
    // when the item was recorded.
    DWORD targetBytes = 0;
    LONG targetItems = 0;
    HRESULT first = S_OK;
    // The target receives the items in the opposite order. From A, B, C the target stores C, B, A,
    // and since a step starts with the last item, a redo runs through A, B, C again.
    for (size_t k = items.size(); k-- > 0;) {
        const ItemAt& it = items[k];
        DWORD length = 0;
        // The item goes behind the header and the items written so far, as the target's write
        // position doesn't move before the action is complete.
        hr = writeItem(doc, target, (DWORD)target->lWritePos + kHeaderBytes + targetBytes, flipped(it.head),
                       &length);
        // The target action is never completed on this path, so it doesn't count as an action and
        // its bytes are overwritten later.
        if (FAILED(hr))
            return hr;
        targetBytes += length;
        targetItems += 1;
        IStream* s = nullptr;
        hr = payloadStream(source, it, &s);
        if (SUCCEEDED(hr)) {
            // Taken only now, because writeItem takes the lock in shared mode by itself.
            Exclusive lock(doc);
            hr = applyItem(doc, it.head, s, recording);
            s->Release();
        }
        if (FAILED(hr)) {
            first = hr;
            break;
        }
    }
    if (FAILED(first))
        return first;
    // Only when every item was applied does the target gain an action.
    return endFileAction(target, targetBytes, targetItems);
}

}  // namespace

// ---- names of actions ----
void UndoHist_GetActionName(LONG code, LPSTR buffer, int size)
{
    if (!buffer || size <= 0)
        return;
    // A code without a name leaves an empty string.
    buffer[0] = 0;
    static const struct {
        LONG first, last;
        UINT ids;
        LONG base;
    } kRanges[] = {
        {312, 343, 25312, 311},  {344, 369, 25344, 279},   {521, 546, 25521, 456},
        {547, 572, 25547, 482},   {601, 626, 25601, 536},   {651, 676, 25651, 586},
        {677, 702, 25677, 612},   {703, 728, 25703, 638},   {800, 831, 25800, 799},
        {832, 863, 25832, 831},  {864, 895, 25864, 863},  {897, 928, 25897, 896},
        {950, 981, 25950, 949},  {1000, 1031, 26000, 999}, {1032, 1063, 26032, 1031},
        {1064, 1095, 26064, 1063},
    };
    // One text serves a whole range of codes, and the code minus the base fills it in. Code 330
    // gives the number 19 (330 - 311), and code 523 gives 67 (523 - 456), the letter C.
    for (const auto& r : kRanges) {
        if (code < r.first || code > r.last)
            continue;
        char format[128];
        char text[2048];
        loadText(r.ids, format, sizeof(format));
        // "%c" takes the letter and "$d" the number, both from the code.
        YqPrintF(text, format, (int)(code - r.base));
        lstrcpynA(buffer, text, size);
        return;
    }
    // Single codes keep their names under 27000 + the code.
    if (code > 0 && code < 1300)
        loadText((UINT)(27000 + code), buffer, size);
}

// ---- files ----
HRESULT UndoHist_OpenFile(tUNDOFILE* file, BOOL fWrite)
{
    if (!file)
        return E_INVALIDARG;
    // An open file is kept with the access it has; asking for writing doesn't change that.
    if (file->hFile)
        return S_OK;
    // The file must exist already, since creating it is left to UndoHist_ResetFile. With no
    // sharing, nobody else can open it meanwhile, this process included.
    HANDLE h = CreateFileA(file->szPath, fWrite ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ, 0, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return YQ_E_CANTOPEN;
    file->hFile = h;
    // Marks a file that may be written; UndoHist_Record tests it before it adds to an action.
    if (fWrite)
        file->fdwFlags |= YQUNDOF_STREAM;
    return S_OK;
}

// Does nothing for a null or closed file. It doesn't look at the held-open flag, so callers that
// must respect the flag test it first.
void UndoHist_CloseFile(tUNDOFILE* file)
{
    if (file && file->hFile) {
        CloseHandle(file->hFile);
        file->hFile = nullptr;
        file->fdwFlags &= ~YQUNDOF_STREAM;
    }
}

HRESULT UndoHist_ResetFile(tUNDOFILE* file)
{
    if (!file)
        return E_INVALIDARG;
    // An open handle shares nothing and would make the creation below fail.
    UndoHist_CloseFile(file);
    // The state in memory is emptied before the file is touched, so the history counts as empty
    // even if the file can't be made.
    file->lWritePos = kEmptyBytes;
    memset(&file->Newest, 0, sizeof(file->Newest));
    file->Newest.dwPrevious = kEmptyBytes;
    file->cActions = 0;
    HANDLE h = CreateFileA(file->szPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return YQ_E_CANTCREATE;
    // The size 4 covers just the form type behind it; each action adds its own length later.
    const DWORD empty[3] = {mmioFOURCC('R', 'I', 'F', 'F'), 4, mmioFOURCC('U', 'E', 'D', 'L')};
    DWORD put = 0;
    const bool ok = WriteFile(h, empty, sizeof(empty), &put, nullptr) && put == sizeof(empty);
    CloseHandle(h);
    file->fdwFlags &= ~YQUNDOF_STREAM;
    // During a job the file has to be open again afterwards, because the following steps count on
    // it.
    if (file->fdwFlags & YQUNDOF_HELDOPEN) {
        HRESULT hr = UndoHist_OpenFile(file, TRUE);
        if (FAILED(hr))
            return hr;
    }
    return ok ? S_OK : YQ_E_WRITE;
}

namespace {

// A new empty file "<prefix><process id>-<n>.tmp" in the folder; its path
// into out (MAX_PATH).  False when none could be made.
bool historyFileName(const char* folder, const char* prefix, char* out)
{
    std::string base = folder;
    if (!base.empty() && base.back() != '\\' && base.back() != '/')
        base += '\\';
    // Creating the file is what claims the name. A name that is taken leads to the next number, up
    // to 1000 tries.
    for (int n = 0; n < 1000; ++n) {
        const std::string path =
            base + prefix + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(n) + ".tmp";
        // The path has to fit into MAX_PATH together with its terminator.
        if (path.size() >= MAX_PATH)
            return false;
        HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            lstrcpynA(out, path.c_str(), MAX_PATH);
            return true;
        }
        // Any other error, such as a missing folder, would come back for every number, so the
        // search ends.
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
            return false;
    }
    return false;
}

}  // namespace

HRESULT UndoHist_Create(YQPROJECT* doc, LPCSTR folder)
{
    // The document must not have a history yet, because pHistory is overwritten at the end.
    if (!doc)
        return E_INVALIDARG;
    tUNDOHISTORY* hist = static_cast<tUNDOHISTORY*>(allocZero(sizeof(tUNDOHISTORY)));
    if (!hist)
        return E_OUTOFMEMORY;
    hist->Undo.eKind = 0;
    hist->Redo.eKind = 1;
    char dir[MAX_PATH] = "";
    // Without a folder the system's temporary folder is used, and the current folder if that can't
    // be had.
    if (folder && *folder)
        lstrcpynA(dir, folder, sizeof(dir));
    else if (!GetTempPathA(sizeof(dir), dir))
        lstrcpynA(dir, ".", sizeof(dir));
    // The history files carry this process's id ("UND<id>-<n>.tmp"), so that
    // those a killed session left are known for its and removed here.
    {
        std::string folder = dir;
        if (!folder.empty() && folder.back() != '\\' && folder.back() != '/')
            folder += '\\';
        talun::removeDeadRunFiles(folder);
    }
    // If the second name fails, the first file already exists and is deleted; an empty path shows
    // that not even the first was made.
    if (!historyFileName(dir, "UND", hist->Undo.szPath) || !historyFileName(dir, "RED", hist->Redo.szPath)) {
        if (hist->Undo.szPath[0])
            DeleteFileA(hist->Undo.szPath);
        free(hist);
        return YQ_E_NOTEMPNAME;
    }
    HRESULT hr = UndoHist_ResetFile(&hist->Undo);
    if (SUCCEEDED(hr))
        hr = UndoHist_ResetFile(&hist->Redo);
    if (FAILED(hr)) {
        DeleteFileA(hist->Undo.szPath);
        DeleteFileA(hist->Redo.szPath);
        free(hist);
        return hr;
    }
    // The history is attached only when both files are ready, and the edit count is reset after
    // that, so the reset also reaches the new history.
    doc->Undo.pHistory = hist;
    Project_AdjustEditCount(doc, 0);
    return S_OK;
}

// Snapshot, clean state and noted lists are released even when there is no history. The pointers
// are cleared, so a second call finds nothing to do.
HRESULT UndoHist_Destroy(YQPROJECT* doc)
{
    if (!doc)
        return E_INVALIDARG;
    if (doc->Undo.pstmFxSnapshot) {
        doc->Undo.pstmFxSnapshot->Release();
        doc->Undo.pstmFxSnapshot = nullptr;
    }
    Project_FreeCleanState(doc);
    if (doc->Undo.hNotedTracks) {
        YqList_Destroy(doc->Undo.hNotedTracks);
        doc->Undo.hNotedTracks = nullptr;
    }
    if (doc->Undo.hNotedEvents) {
        YqList_Destroy(doc->Undo.hNotedEvents);
        doc->Undo.hNotedEvents = nullptr;
    }
    tUNDOHISTORY* hist = historyOf(doc);
    if (!hist)
        return S_OK;
    for (tUNDOFILE* f : {&hist->Undo, &hist->Redo}) {
        // Cleared because the files are to be closed and deleted now, whether a job held them or
        // not.
        f->fdwFlags &= ~YQUNDOF_HELDOPEN;
        UndoHist_CloseFile(f);
        DeleteFileA(f->szPath);
    }
    free(hist);
    doc->Undo.pHistory = nullptr;
    return S_OK;
}

HRESULT UndoHist_Clear(YQPROJECT* doc)
{
    tUNDOHISTORY* hist = historyOf(doc);
    if (!hist)
        return E_INVALIDARG;
    HRESULT hr = UndoHist_ResetFile(&hist->Undo);
    // The redo file is reset even if the undo file failed; the first error is the one returned.
    HRESULT hr2 = UndoHist_ResetFile(&hist->Redo);
    Project_AdjustEditCount(doc, 0);
    return FAILED(hr) ? hr : hr2;
}

// ---- the writer ----
HRESULT UndoHist_Record(YQPROJECT* doc, tUNDOREQUEST* request)
{
    // An action is written either by BEGIN, any number of ADD and one END, or by ONESHOT, which
    // does all three in one call. Between those calls the file stays open and cbPending holds the
    // bytes of the items added so far.
    tUNDOHISTORY* hist = historyOf(doc);
    if (!hist || !request)
        return E_INVALIDARG;
    tUNDOFILE* file = &hist->Undo;
    const FOURCC tag = tagOfCode(request->lCode);
    const LONG type = request->eType;
    // A code that has no item is skipped with success. BEGIN may use one, as there the code only
    // names the action.
    if (!tag && (type == YQUNDO_ONESHOT || type == YQUNDO_ADD))
        return S_OK;
    tUNDOITEM item{};
    item.tag = tag;
    item.cbSize = kItemBytes - 8;
    item.lKey = request->lKey;
    item.lMode = request->lMode;
    item.lNodeKind = request->lNodeKind;
    item.lSecond = request->lSecond;
    item.lIndex = request->lIndex;

    if (type == YQUNDO_BEGIN || type == YQUNDO_ONESHOT) {
        HRESULT hr = UndoHist_OpenFile(file, TRUE);
        if (FAILED(hr))
            return hr;
        char name[128];
        UndoHist_GetActionName(request->lCode, name, sizeof(name));
        hr = beginFileAction(file, request->lCode, name);
        hist->cbPending = 0;
        if (FAILED(hr))
            return hr;
        if (type == YQUNDO_BEGIN)
            return S_OK;
    }
    // ADD and END need the file that BEGIN opened for writing; without it they fail and change
    // nothing.
    if (!file->hFile || !(file->fdwFlags & YQUNDOF_STREAM))
        return YQ_E_CANTOPEN;
    if (type == YQUNDO_ADD || type == YQUNDO_ONESHOT) {
        DWORD length = 0;
        // An item saves its object as it is now, so it has to be added before the edit it is meant
        // to undo. Effect items taken from the snapshot are the exception.
        HRESULT hr = writeItem(doc, file, (DWORD)file->lWritePos + kHeaderBytes + (DWORD)hist->cbPending, item,
                               &length);
        if (FAILED(hr))
            return hr;
        hist->cbPending += (LONG)length;
        file->Newest.cItems += 1;
        if (type == YQUNDO_ADD)
            return S_OK;
    }
    // Reached by END and ONESHOT. The item count was raised in the header in memory with each item
    // added.
    HRESULT hr = endFileAction(file, (DWORD)hist->cbPending, file->Newest.cItems);
    hist->cbPending = 0;
    // During a job the file is held open and must not be closed here.
    if (!(file->fdwFlags & YQUNDOF_HELDOPEN))
        UndoHist_CloseFile(file);
    if (FAILED(hr))
        return hr;
    // A new action makes the stored redo actions pointless, as they belong to a state that no
    // longer follows. The no-reset flag can hold this back for an action ended by END, but not for
    // a single-call action.
    if (type == YQUNDO_ONESHOT || !(file->fdwFlags & YQUNDOF_NORESET))
        hr = UndoHist_ResetFile(&hist->Redo);
    return hr;
}

HRESULT UndoHist_BeginRecord(YQPROJECT* doc, tUNDOREQUEST* request)
{
    if (!request)
        return E_INVALIDARG;
    // The type is set in the caller's own request, which therefore has to be writable and comes
    // back changed.
    request->eType = YQUNDO_BEGIN;
    return UndoHist_Record(doc, request);
}

HRESULT UndoHist_AddItem(YQPROJECT* doc, tUNDOREQUEST* request)
{
    if (!request)
        return E_INVALIDARG;
    request->eType = YQUNDO_ADD;
    return UndoHist_Record(doc, request);
}

HRESULT UndoHist_EndRecord(YQPROJECT* doc)
{
    tUNDOREQUEST request{};
    request.eType = YQUNDO_END;
    return UndoHist_Record(doc, &request);
}

HRESULT UndoHist_RecordCode(YQPROJECT* doc, LONG code)
{
    // Key, index and mode stay 0, so this suits codes whose item needs none of them, such as 14,
    // the whole marker list.
    tUNDOREQUEST request{};
    request.lCode = code;
    request.eType = YQUNDO_ONESHOT;
    return UndoHist_Record(doc, &request);
}

// ---- reading ----
HRESULT UndoHist_GetActionInfo(YQPROJECT* doc, LONG which, LONG index, void* out)
{
    tUNDOHISTORY* hist = historyOf(doc);
    if (!hist || !out)
        return E_INVALIDARG;
    // For 0 and 2 the output is one DWORD, for 1 and 3 a whole action header, so the caller's
    // buffer has to match the question.
    if (which == 0 || which == 2) {
        *static_cast<DWORD*>(out) = (DWORD)(which == 0 ? hist->Undo.cActions : hist->Redo.cActions);
        return S_OK;
    }
    if (which != 1 && which != 3)
        return E_INVALIDARG;
    tUNDOFILE* file = which == 1 ? &hist->Undo : &hist->Redo;
    if (index < -1 || index >= file->cActions)
        return E_INVALIDARG;
    // This is the copy in memory: its dwPrevious is the action's own offset, and its code may be
    // -1. Other indexes read the file and get the header as it was written.
    if (index == -1) {
        memcpy(out, &file->Newest, kHeaderBytes);
        return S_OK;
    }
    OpenScope open(file, FALSE);
    if (FAILED(open.hr))
        return open.hr;
    DWORD offset = file->Newest.dwPrevious;
    tUNDOACTIONHEADER h{};
    // Index 0 is the newest action and each further one is found through the header before it, so
    // index 2 reads three headers.
    for (LONG i = 0; i <= index; ++i) {
        HRESULT hr = readHeader(file, offset, &h);
        if (FAILED(hr))
            return hr;
        // Only the oldest action points to itself. Meeting it before the index is reached means
        // the chain is broken.
        if (i < index && h.dwPrevious == offset)
            return YQ_E_READ;
        offset = h.dwPrevious;
    }
    memcpy(out, &h, kHeaderBytes);
    return S_OK;
}

HRESULT UndoHist_GetNewestActionCode(YQPROJECT* doc, LONG* code)
{
    // Gives 0 without actions. It can also give -1 although actions exist, once the present state
    // was marked clean.
    tUNDOHISTORY* hist = historyOf(doc);
    if (!hist || !code)
        return E_INVALIDARG;
    *code = hist->Undo.cActions > 0 ? hist->Undo.Newest.lCode : 0;
    return S_OK;
}

DWORD UndoHist_GetStepRefreshBits(YQPROJECT* doc, LONG command)
{
    tUNDOHISTORY* hist = historyOf(doc);
    if (!hist)
        return 0;
    tUNDOFILE* file = command == IDM_EDIT_UNDO ? &hist->Undo : &hist->Redo;
    // No action, a file that can't be opened and a damaged action all give 0; the step itself
    // reads the action again and reports the error.
    if (file->cActions <= 0)
        return 0;
    OpenScope open(file, FALSE);
    if (FAILED(open.hr))
        return 0;
    DWORD offset = 0;
    tUNDOACTIONHEADER h{};
    std::vector<ItemAt> items;
    if (FAILED(loadNewest(file, &offset, &h)) || FAILED(readItems(file, offset, h, &items)))
        return 0;
    DWORD bits = 0;
    // The bits of all items are joined: a track header and a marker list in one action give the
    // bits of both.
    for (const ItemAt& it : items) {
        DWORD b = 0;
        if (stepBitsOf(it.head.tag, &b))
            bits |= b;
    }
    return bits;
}

LONG UndoHist_ReadNewestActionItems(YQPROJECT* doc, LONG code, HGLOBAL* out)
{
    if (out)
        *out = nullptr;
    tUNDOHISTORY* hist = historyOf(doc);
    // The code has to match the newest undo action, so after a save, when that code is -1, nothing
    // is returned for the old code.
    if (!hist || !out || hist->Undo.cActions <= 0 || hist->Undo.Newest.lCode != code)
        return 0;
    OpenScope open(&hist->Undo, FALSE);
    if (FAILED(open.hr))
        return 0;
    DWORD offset = 0;
    tUNDOACTIONHEADER h{};
    std::vector<ItemAt> items;
    if (FAILED(loadNewest(&hist->Undo, &offset, &h)) || FAILED(readItems(&hist->Undo, offset, h, &items)) ||
        items.empty())
        return 0;
    // Each item gets two numbers, its key and a seen mark that starts at 0. Keys 4 and 7 give 4,
    // 0, 7, 0. The caller has to free the block.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, items.size() * 2 * sizeof(LONG));
    LONG* pairs = block ? static_cast<LONG*>(GlobalLock(block)) : nullptr;
    if (!pairs) {
        if (block)
            GlobalFree(block);
        return 0;
    }
    for (size_t i = 0; i < items.size(); ++i)
        pairs[2 * i] = items[i].head.lKey;
    GlobalUnlock(block);
    *out = block;
    return (LONG)items.size();
}

BOOL UndoHist_MarkIdSeen(LONG count, LONG* pairs, LONG key)
{
    // The list holds pairs, so keys stand at even places and their marks right behind them. A null
    // list matches nothing.
    for (LONG i = 0; pairs && i < count; ++i)
        if (pairs[2 * i] == key) {
            pairs[2 * i + 1] = 1;
            return TRUE;
        }
    return FALSE;
}

BOOL UndoHist_AnyIdUnseen(LONG count, const LONG* pairs)
{
    // An empty or null list has nothing unseen and gives FALSE.
    for (LONG i = 0; pairs && i < count; ++i)
        if (!pairs[2 * i + 1])
            return TRUE;
    return FALSE;
}

// ---- steps ----
namespace {

// Applies and removes the newest action of the file without a target: the
// revert of an action being recorded.
HRESULT applyNewestAlone(YQPROJECT* doc, tUNDOFILE* file, bool apply)
{
    // The document is changed only when apply is set; otherwise the action is just dropped.
    // Neither the other file nor the edit count is touched.
    OpenScope open(file, TRUE);
    if (FAILED(open.hr))
        return open.hr;
    DWORD offset = 0;
    tUNDOACTIONHEADER h{};
    HRESULT hr = loadNewest(file, &offset, &h);
    if (FAILED(hr))
        return hr;
    HRESULT first = S_OK;
    if (apply) {
        std::vector<ItemAt> items;
        first = readItems(file, offset, h, &items);
        // Items are applied from the last to the first, as in stepApply, and the first failure
        // ends the loop.
        for (size_t k = items.size(); SUCCEEDED(first) && k-- > 0;) {
            IStream* s = nullptr;
            first = payloadStream(file, items[k], &s);
            if (SUCCEEDED(first)) {
                Exclusive lock(doc);
                first = applyItem(doc, items[k].head, s, false);
                s->Release();
            }
        }
    }
    // popNewest needs the header as the file holds it, where the previous offset names the older
    // action and not this one.
    file->Newest = h;
    hr = popNewest(file, offset);
    // The action is removed even when applying it failed, and the error of applying goes before
    // that of removing.
    return FAILED(first) ? first : hr;
}

}  // namespace

// Undoes or redoes one action. S_OK means done or nothing to do; YQ_S_CONTINUEONUI means a flag in
// the source file tells the UI thread what it has to do before the job goes on.
HRESULT UndoHist_UndoRedoStep(YQPROJECT* doc, LONG command, DWORD* stepBits)
{
    if (stepBits)
        *stepBits = 0;
    tUNDOHISTORY* hist = historyOf(doc);
    if (!hist)
        return E_INVALIDARG;
    const bool undo = command == IDM_EDIT_UNDO;
    tUNDOFILE* source = undo ? &hist->Undo : &hist->Redo;
    tUNDOFILE* target = undo ? &hist->Redo : &hist->Undo;
    if (source->cActions <= 0)
        return S_OK;
    // Nothing has been changed yet, so after the recording was stopped the same call is made again
    // for the same action.
    if (undo && source->Newest.lCode == 31 && hist->fRecording) {
        source->fdwFlags |= YQUNDOF_RECORDING;
        return YQ_S_CONTINUEONUI;
    }
    const DWORD bits = UndoHist_GetStepRefreshBits(doc, command);
    if (stepBits)
        *stepBits = bits;
    // Steps that change the mixer, an effect graph or a chain must not run while the transport is
    // busy.
    const bool needsStop = (bits & YQUS_PROJECTMIXER) || (bits & (YQUS_MIXERGRAPH | YQUS_FXCHAIN | YQUS_TRACKCHAIN));
    // The busy flag shows that the transport was already suspended for this step. On the repeated
    // call it lets the step go on instead of asking a second time.
    if (needsStop && !(source->fdwFlags & YQUNDOF_BUSY) && TransportCtl_IsBusy()) {
        source->fdwFlags |= YQUNDOF_BUSY;
        return YQ_S_CONTINUEONUI;
    }
    OpenScope openSource(source, TRUE);
    if (FAILED(openSource.hr))
        return openSource.hr;
    // Both files are opened before anything is changed, so a file that can't be opened leaves the
    // document as it was.
    OpenScope openTarget(target, TRUE);
    if (FAILED(openTarget.hr))
        return openTarget.hr;
    DWORD offset = 0;
    tUNDOACTIONHEADER h{};
    HRESULT hr = loadNewest(source, &offset, &h);
    if (FAILED(hr))
        return hr;
    // A damaged action is left as it is: nothing has been changed yet.
    std::vector<ItemAt> items;
    hr = readItems(source, offset, h, &items);
    if (FAILED(hr))
        return hr;
    const bool recording = hist->fRecording != 0;
    HRESULT applied = stepApply(doc, source, target, items, h, recording);
    // The source action is removed whatever the application gave.
    source->Newest = h;
    hr = popNewest(source, offset);
    if (FAILED(applied))
        return applied;
    if (FAILED(hr))
        return hr;
    // The count is the distance from the clean state: two edits after a save give 2, undoing both
    // gives 0 again, and a third undo gives -1, which counts as modified too.
    Project_AdjustEditCount(doc, undo ? -1 : 1);
    // This step suspended the transport, so the request is turned into a resume. The caller must
    // count the step as done here.
    if (needsStop && (source->fdwFlags & YQUNDOF_BUSY)) {
        source->fdwFlags &= ~YQUNDOF_BUSY;
        source->fdwFlags |= YQUNDOF_RESUME;
        return YQ_S_CONTINUEONUI;
    }
    return S_OK;
}

HRESULT UndoHist_RevertPendingAction(YQPROJECT* doc)
{
    tUNDOHISTORY* hist = historyOf(doc);
    if (!hist)
        return E_INVALIDARG;
    if (hist->Undo.cActions <= 0)
        return S_OK;
    // The action is applied backwards and removed without leaving anything to redo. It has to be a
    // completed one, since only those count.
    HRESULT hr = applyNewestAlone(doc, &hist->Undo, true);
    Timeline_OnEventSelectionChanged();
    return hr;
}

// Drops the newest undo action and leaves the document as it is.
HRESULT UndoHist_DiscardNewestUndo(YQPROJECT* doc)
{
    tUNDOHISTORY* hist = historyOf(doc);
    if (!hist)
        return E_INVALIDARG;
    return hist->Undo.cActions > 0 ? applyNewestAlone(doc, &hist->Undo, false) : S_OK;
}

HRESULT UndoHist_DiscardNewestRedo(YQPROJECT* doc)
{
    tUNDOHISTORY* hist = historyOf(doc);
    if (!hist)
        return E_INVALIDARG;
    return hist->Redo.cActions > 0 ? applyNewestAlone(doc, &hist->Redo, false) : S_OK;
}

// ---- modified state ----
HRESULT Project_AdjustEditCount(YQPROJECT* doc, LONG delta)
{
    if (!doc)
        return E_INVALIDARG;
    // 1 and -1 count one edit forward or back, and 0 makes the present state the clean one. Any
    // other number is ignored.
    if (delta == -1 || delta == 1) {
        doc->Undo.cEdits += delta;
    } else if (delta == 0) {
        Project_SaveCleanState(doc);
        // The code is overwritten in memory only. The action can still be undone, but a lookup by
        // its code no longer finds it.
        if (tUNDOHISTORY* hist = historyOf(doc))
            hist->Undo.Newest.lCode = -1;
        doc->Undo.cEdits = 0;
    } else {
        return S_OK;
    }
    refresh(doc, YQPR_TITLE | YQPR_TOOLBAR);
    return S_OK;
}

// A count of 0 also refreshes the title and the toolbar, so this isn't a plain read.
LONG Project_GetEditCount(YQPROJECT* doc)
{
    if (!doc)
        return 0;
    if (doc->Undo.cEdits == 0)
        refresh(doc, YQPR_TITLE | YQPR_TOOLBAR);
    return doc->Undo.cEdits;
}

void Project_FreeCleanState(YQPROJECT* doc)
{
    if (!doc)
        return;
    tCLEANSTATE& c = doc->Undo.Clean;
    free(c.pTracks);
    free(c.pBuses);
    free(c.pFx);
    // Counts and pointers become zero together, so the arrays can't be freed twice or read after
    // this.
    c = tCLEANSTATE{};
}

namespace {

// Bit 0 is mute and bit 1 solo, so a track with both gives 3.
DWORD trackBits(YQTRACK* t) { return ((t->fdwState & YQTS_MUTE) ? 1u : 0u) | ((t->fdwState & YQTS_SOLO) ? 2u : 0u); }

// The mixer node kinds whose switches the clean state keeps, in its order.
constexpr LONG kCleanNodeKinds[2] = {YQ_NODES_BUS, YQ_NODES_FX};

LONG nodeCount(LONG kind)
{
    const LONG n = Engine_CountNodes(kind);
    // An error from the engine counts as no nodes.
    return n > 0 ? n : 0;
}

// The mute (bit 0) and solo (bit 1) switches of a mixer node: S_OK with
// the bits, 1 when there is no such node, or the engine's error.
HRESULT nodeBits(LONG kind, LONG index, DWORD* bits)
{
    IMixerNode* node = nullptr;
    HRESULT hr = Engine_GetNode(&node, kind, index);
    // E_NOINTERFACE counts as a missing node, like success without one; other errors are passed
    // on. Below, a switch is on only when the answer is exactly S_OK, since S_FALSE is a success
    // code as well.
    if (!node)
        return FAILED(hr) && hr != E_NOINTERFACE ? hr : 1;
    *bits = (node->IsMuted() == S_OK ? 1u : 0u) | (node->IsSoloed() == S_OK ? 2u : 0u);
    node->Release();
    return S_OK;
}

// One group of the clean state: the present bits of n elements.
struct CleanGroup {
    // Points at the fields of the clean state, so one loop can fill both the buses and the effect
    // chains.
    LONG* count;
    DWORD** bits;
};

}  // namespace

HRESULT Project_SaveCleanState(YQPROJECT* doc)
{
    if (!doc)
        return E_INVALIDARG;
    Project_FreeCleanState(doc);
    tCLEANSTATE& c = doc->Undo.Clean;
    const LONG n = count(doc->hTracks);
    if (n > 0) {
        DWORD* bits = static_cast<DWORD*>(calloc((size_t)n, sizeof(DWORD)));
        if (!bits)
            return E_OUTOFMEMORY;
        for (LONG i = 0; i < n; ++i)
            bits[i] = trackBits(at<YQTRACK>(doc->hTracks, i));
        // Array and count are set together: a count above 0 promises an array of that length.
        c.pTracks = bits;
        c.cTracks = n;
    }
    // The buses, then the assignable effect chains: a group is kept only
    // when every one of its nodes was read; a missing node or an error ends
    // the save there.
    const CleanGroup groups[2] = {{&c.cBuses, &c.pBuses}, {&c.cFx, &c.pFx}};
    for (int g = 0; g < 2; ++g) {
        const LONG kind = kCleanNodeKinds[g];
        const LONG nodes = nodeCount(kind);
        if (nodes == 0)
            continue;
        DWORD* bits = static_cast<DWORD*>(calloc((size_t)nodes, sizeof(DWORD)));
        if (!bits)
            return E_OUTOFMEMORY;
        *groups[g].bits = bits;
        // The array already belongs to the clean state and is freed with it if the loop ends
        // early. Its count stays 0 until every node has been read.
        for (LONG i = 0; i < nodes; ++i) {
            HRESULT hr = nodeBits(kind, i, &bits[i]);
            if (hr != S_OK)
                return FAILED(hr) ? hr : S_OK;
        }
        *groups[g].count = nodes;
    }
    return S_OK;
}

BOOL Project_IsCleanState(YQPROJECT* doc)
{
    if (!doc)
        return TRUE;
    const tCLEANSTATE& c = doc->Undo.Clean;
    // The numbers are compared first. Once they are equal, the loops below can index the saved
    // arrays by the present positions.
    if (c.cTracks != count(doc->hTracks) || c.cBuses != nodeCount(YQ_NODES_BUS) || c.cFx != nodeCount(YQ_NODES_FX))
        return FALSE;
    // Tracks are compared by position, each with the bits saved for that place.
    for (LONG i = 0; i < c.cTracks; ++i)
        if (c.pTracks[i] != trackBits(at<YQTRACK>(doc->hTracks, i)))
            return FALSE;
    const LONG counts[2] = {c.cBuses, c.cFx};
    const DWORD* const saved[2] = {c.pBuses, c.pFx};
    for (int g = 0; g < 2; ++g)
        for (LONG i = 0; i < counts[g]; ++i) {
            DWORD bits = 0;
            // A node that cannot be had ends the comparison with what was found.
            if (nodeBits(kCleanNodeKinds[g], i, &bits) != S_OK)
                return TRUE;
            if (bits != saved[g][i])
                return FALSE;
        }
    return TRUE;
}

// ---- effect edits ----
namespace {

// The item that names one effect: of a track's chain (node kind below 1),
// of a bus (1) or of an assignable effect chain (4), with the code of its
// change action.
HRESULT effectItem(YQPROJECT* doc, LONG nodeKind, LONG nodeIndex, LONG fxIndex, YQTRACK* track, tUNDOITEM* item,
                   LONG* code)
{
    *item = tUNDOITEM{};
    item->cbSize = kItemBytes - 8;
    item->lIndex = fxIndex;
    if (fxIndex < 0)
        return E_INVALIDARG;
    if (nodeKind < 1) {
        if (!track || track->dwTag != YQTAG_TRACK)
            return E_INVALIDARG;
        item->tag = fcc("tkfx");
        // The ruler isn't in the track list and gets its own key; any other track is named by its
        // position, and -1 means it doesn't belong to this document.
        item->lKey = track == doc->pVideoRuler ? YQ_TRACK_RULER : findPtr(doc->hTracks, track);
        *code = 1102;
        return item->lKey == -1 ? E_INVALIDARG : S_OK;
    }
    // The index is checked against the limit of its own kind, which also keeps the code made from
    // it within that kind's range.
    if ((nodeKind != YQ_NODES_BUS || nodeIndex < 0 || nodeIndex >= YQ_BUSES) &&
        (nodeKind != YQ_NODES_FX || nodeIndex < 0 || nodeIndex >= YQ_FXCHAINS))
        return E_INVALIDARG;
    // Codes follow the index: bus 2 gives 653 and chain 2 gives 1002, and the code table maps both
    // to this tag.
    item->tag = fcc("mxrf");
    item->lKey = nodeIndex;
    item->lNodeKind = nodeKind;
    *code = (nodeKind == YQ_NODES_BUS ? 651 : 1000) + nodeIndex;
    return S_OK;
}

// The effect's present stored state in a new memory stream, with the item
// that names it and its action code; an effect index below 0 is the
// snapshot's.
HRESULT effectState(YQPROJECT* doc, LONG nodeKind, LONG nodeIndex, LONG* fxIndex, YQTRACK* track, tUNDOITEM* item,
                    LONG* code, IStream** out)
{
    *out = nullptr;
    // The callers have made sure that there is a history. The index found here goes back to them
    // through the pointer.
    if (*fxIndex < 0)
        *fxIndex = historyOf(doc)->ixFxSnapshot;
    HRESULT hr = effectItem(doc, nodeKind, nodeIndex, *fxIndex, track, item, code);
    if (FAILED(hr))
        return hr;
    IStream* s = nullptr;
    hr = Stream_CreateOnHGlobal(nullptr, TRUE, &s);
    if (FAILED(hr))
        return hr;
    // A copy is passed because writePayload may set the count; the caller's item only has to name
    // the effect.
    tUNDOITEM written = *item;
    const LONG fromSnapshot = doc->Undo.fFxFromSnapshot;
    // With the flag set and a snapshot present, writePayload would write nothing. It is switched
    // off for this call and put back afterwards, also when the call fails.
    doc->Undo.fFxFromSnapshot = 0;
    {
        Shared lock(doc);
        hr = writePayload(doc, &written, s);
    }
    doc->Undo.fFxFromSnapshot = fromSnapshot;
    if (FAILED(hr)) {
        s->Release();
        return hr;
    }
    *out = s;
    return S_OK;
}

void releaseSnapshot(YQPROJECT* doc)
{
    if (doc->Undo.pstmFxSnapshot)
        doc->Undo.pstmFxSnapshot->Release();
    doc->Undo.pstmFxSnapshot = nullptr;
}

}  // namespace

HRESULT Undo_SnapshotPluginState(YQPROJECT* doc, LONG nodeKind, LONG nodeIndex, LONG fxIndex, YQTRACK* track)
{
    tUNDOHISTORY* hist = historyOf(doc);
    if (!hist)
        return E_INVALIDARG;
    // The old snapshot goes first, so after a failure there is none and recording a change is
    // refused until a new one is taken.
    releaseSnapshot(doc);
    tUNDOITEM item{};
    LONG code = 0;
    IStream* s = nullptr;
    HRESULT hr = effectState(doc, nodeKind, nodeIndex, &fxIndex, track, &item, &code, &s);
    if (FAILED(hr))
        return hr;
    doc->Undo.pstmFxSnapshot = s;
    // Kept so that a later call can pass a negative index and mean this effect.
    hist->ixFxSnapshot = fxIndex;
    return S_OK;
}

// Records an effect edit after it was made, using the snapshot as the state before it. Returns 1
// when nothing was recorded, because recording is switched off or the state is the same.
HRESULT Undo_RecordPluginStateChange(YQPROJECT* doc, LONG nodeKind, LONG nodeIndex, LONG fxIndex, YQTRACK* track)
{
    tUNDOHISTORY* hist = historyOf(doc);
    if (!hist)
        return E_INVALIDARG;
    if (!doc->Undo.pstmFxSnapshot)
        return E_POINTER;
    if (!Prefs_Long(10289 /* record effect changes */, 1))
        return 1;
    tUNDOITEM item{};
    LONG code = 0;
    IStream* now = nullptr;
    HRESULT hr = effectState(doc, nodeKind, nodeIndex, &fxIndex, track, &item, &code, &now);
    if (FAILED(hr))
        return hr;
    std::vector<BYTE> before, after;
    hr = streamBytes(doc->Undo.pstmFxSnapshot, &before);
    if (SUCCEEDED(hr))
        hr = streamBytes(now, &after);
    // The stored bytes are compared as a whole. When they are equal, the snapshot stays and serves
    // the next call.
    if (SUCCEEDED(hr) && before == after) {
        now->Release();
        return 1;
    }
    if (SUCCEEDED(hr)) {
        // The item carries the snapshot: the state before the edit.
        tUNDOREQUEST r{};
        r.lCode = code;
        r.lKey = item.lKey;
        r.cKeys = 1;
        r.pKey = &r.lKey;
        r.lNodeKind = item.lNodeKind;
        r.lIndex = item.lIndex;
        r.eType = YQUNDO_ONESHOT;
        // Set only around this call, so that writeItem copies the snapshot into the item instead
        // of the state after the edit.
        doc->Undo.fFxFromSnapshot = 1;
        hr = UndoHist_Record(doc, &r);
        doc->Undo.fFxFromSnapshot = 0;
    }
    if (FAILED(hr)) {
        now->Release();
        return hr;
    }
    // UndoHist_Record doesn't count edits, so the edit is counted here.
    Project_AdjustEditCount(doc, 1);
    releaseSnapshot(doc);
    // The state after this edit is the one before the next. Going from A to B to C, the first call
    // stores A and the second stores B.
    doc->Undo.pstmFxSnapshot = now;
    hist->ixFxSnapshot = fxIndex;
    return S_OK;
}

BOOL Project_IsModified(YQPROJECT* doc)
{
    if (!doc)
        return FALSE;
    // An edit count of 0 is not enough, since mute and solo switches are compared on their own.
    // The count is tested first, so the nodes are asked only when it is 0.
    return doc->Undo.cEdits != 0 || !Project_IsCleanState(doc) || doc->Undo.fForceModified;
}
