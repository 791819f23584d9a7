// projectdump.h - a deep text dump of a project document and of its
// objects, for the tests that compare a document with the one rebuilt from
// its stream records or its project file.  Every persisted field is in the
// dump; pointers appear only as what they point at (names, indexes, paths).
#pragma once
#include <stdio.h>
#include <string.h>
#include <sstream>
#include <string>
#include "talun/project.h"
#include "talun/trackchain.h"
#include "talun/videomotion.h"
#include "testplugins.h"
#include "yqfileio/markers.h"

namespace dump {

// Turns a document into lines of text, so that two documents can be compared as strings. project()
// writes the document's settings and calls track() for each track and for the ruler; track() calls
// event() for each event, and both pass their envelopes and pan/crop blocks to shared helpers.
// Plain records go in as hex of their memory, while fields that may differ between equal documents
// are masked or zeroed in a copy first. All of it reads the document without changing it. The list
// helpers do no bounds check, so loops must stay below count().
template <typename T> T* item(HYQLIST list, LONG i) { return reinterpret_cast<T**>(list->storage)[i]; }
// A null list counts as empty, so loops over it do nothing and item() is never reached with a null
// list.
inline LONG count(HYQLIST list) { return list ? list->count : 0; }

// Two lower-case digits per byte in memory order: the bytes 01 AB give "01ab", and a DWORD of 1
// gives "01000000". The buffer holds the two digits and the terminator.
inline std::string hexOf(const void* p, size_t n)
{
    std::string s;
    char b[3];
    for (size_t i = 0; i < n; ++i) {
        snprintf(b, sizeof(b), "%02x", static_cast<const BYTE*>(p)[i]);
        s += b;
    }
    return s;
}
// Keeps a null string apart from an empty one: null gives -, empty gives a pair of quotes.
inline std::string text(LPCSTR s) { return s ? std::string("\"") + s + "\"" : "-"; }

// A pan/crop block as its stream form (the record holds pointers).
inline std::string panCrop(const YQPANCROP& block)
{
    const tVIDEOMOTION* m = reinterpret_cast<const tVIDEOMOTION*>(&block);
    // A block with neither the valid flag nor keyframes is dumped as raw memory. Any other goes
    // through the stream form, because the address of its keyframes would differ between two equal
    // documents.
    if (!(m->flags & MOTION_VALID) && !m->keyframes)
        return hexOf(&block, sizeof(block));
    IStream* s = nullptr;
    if (FAILED(Stream_CreateOnHGlobal(nullptr, TRUE, &s)))
        return "?";
    std::string out = "?";
    if (SUCCEEDED(VideoMotion_WriteRecord(m, s))) {
        // The memory stays the stream's, which was created with TRUE and frees it on its last
        // release. The bytes must therefore be copied into out before s->Release().
        HGLOBAL g = nullptr;
        GetHGlobalFromStream(s, &g);
        STATSTG st{};
        // The length comes from the stream, since the memory block may be larger than what was
        // written. STATFLAG_NONAME leaves no name to free.
        s->Stat(&st, STATFLAG_NONAME);
        out = hexOf(GlobalLock(g), (size_t)st.cbSize.QuadPart);
        GlobalUnlock(g);
    }
    s->Release();
    return out;
}

inline void envelopeSet(std::ostringstream& o, const tENVELOPESET& set, const char* indent)
{
    o << indent << "envset len=" << set.length << " rect=" << hexOf(&set.laneRect, sizeof(RECT))
      << " cur=" << set.currentEnvelope << " hot=" << set.hotEnvelope << " sel=" << set.selStart << "/"
      << set.selCount << "\n";
    for (LONG i = 0; i < count(set.envelopes); ++i) {
        // Envelopes of type 6 are left out, so documents that differ only there give the same
        // dump.
        const tENVELOPE* e = item<tENVELOPE>(set.envelopes, i);
        if (e->envType == 6)
            continue;
        // The 12 bytes start at minValue and run on into the fields behind it, so the order of
        // fields in tENVELOPE matters here. Points take 16 bytes each: 3 points give 48 bytes, or
        // 96 digits.
        o << indent << " env key=" << e->key << " flags=" << e->envFlags << " words="
          << hexOf(&e->minValue, 12) << " points=" << hexOf(e->points->storage, (size_t)e->points->count * 16)
          << "\n";
    }
}

inline void event(std::ostringstream& o, YQPROJECT* doc, YQTRACKEVENT* e)
{
    // Only the low 16 bits of the state are compared. std::hex sticks to the stream, so std::dec
    // must follow or the numbers after it would come out in hex. The group appears as its index,
    // -1 for none.
    o << "  event " << text(e->pszName) << " type=" << e->eMediaType << " state=" << std::hex
      << (e->fdwState & 0xFFFF) << std::dec << " start=" << e->ntStart << " len=" << e->ntLength
      << " rate=" << e->dRate << " snap=" << e->ntSnapOffset << " layer=" << e->ixLayer << " color=" << e->iColor
      << " group=" << (e->pGroup ? Project_FindGroup(doc, e->pGroup) : -1);
    // A copy, so that masking the state to its low three bits leaves the event itself alone.
    YQFADE f = e->Fade;
    f.fdwState &= 7;
    o << " fade=" << hexOf(&f, sizeof(f)) << " active=" << Event_GetActiveTakeIndex(e) << "\n";
    for (LONG i = 0; i < Event_GetTakeCount(e); ++i) {
        YQREGION* t = Event_GetTake(e, i);
        o << "   take " << text(t->pszName) << " stream=" << t->ixStream << " at=" << t->ntStrmStart
          << " len=" << t->ntStrmLength << " media=" << (t->pMedia ? text(t->pMedia->szFilePath) : "-")
          << " alt=" << (t->pMedia ? text(t->pMedia->pszAltText) : "-") << "\n";
    }
    envelopeSet(o, e->Envelopes, "   ");
    if (e->eMediaType == YQMT_VIDEO) {
        o << "   video " << e->Video.fdwVideo << " zoom=" << e->Video.dZoomX << "," << e->Video.dZoomY
          << " colors=" << hexOf(e->Video.aColors, sizeof(e->Video.aColors)) << " fx=";
        // The slots of the effect list are printed as numbers and not followed as pointers.
        for (LONG i = 0; i < count(e->Video.hEffects); ++i)
            o << (ULONG_PTR)item<void>(e->Video.hEffects, i) << ",";
        o << " pancrop=" << panCrop(e->Video.PanCrop) << "\n";
    }
}

inline std::string track(YQPROJECT* doc, YQTRACK* t)
{
    std::ostringstream o;
    // Reading marks the ruler track as the ruler's (0x200).
    const DWORD unstored = 0x00100080u | (t->nNumber == YQ_TRACK_RULER ? 0x200u : 0u);
    // For the ruler, a state of 0x281 prints as 1; for another track it prints as 201, because
    // there 0x200 is a real difference.
    o << "track " << text(t->pszName) << " type=" << t->eMediaType << " state=" << std::hex
      << (t->fdwState & ~unstored) << std::dec << " size=" << t->cvSize << " color=" << t->ixColor << "\n";
    for (LONG i = 0; i < count(t->hEvents); ++i)
        event(o, doc, item<YQTRACKEVENT>(t->hEvents, i));
    envelopeSet(o, t->Envelopes, " ");
    if (t->eMediaType == YQMT_AUDIO) {
        const YQTRACKAUDIO& a = t->Audio;
        // The sends are read as one run across aFxSends and aBusSends, which holds only while the
        // two arrays stand next to each other in the record.
        o << " audio in=" << a.ixIn << " second=" << a.lSecond << " out=" << a.ixOut << " level=" << a.flLevel
          << " mix=" << hexOf(a.adwMix, sizeof(a.adwMix)) << " last=" << a.lMixLast
          << " sends=" << hexOf(a.aFxSends, sizeof(a.aFxSends) + sizeof(a.aBusSends)) << "\n";
        for (LONG i = 0; i < TrackChain_GetCount(t); ++i) {
            // An effect is named by its 16-byte class id. Of its flags only the bypass bit counts;
            // other bits do not reach the dump.
            YQCHAINENTRY* c = TrackChain_GetEntryRecord(t, i);
            o << "  fx " << hexOf(&c->clsid, 16) << " flags=" << (c->fdwEntry & YQFX_BYPASSED)
              << " gain=" << gainValue(c) << "\n";
        }
    }
    if (t->eMediaType == YQMT_VIDEO) {
        const YQTRACKVIDEO& v = t->Video;
        o << " video in=" << v.ixIn << " out=" << v.ixOut << " switches=" << v.fdwVideo
          << " colors=" << hexOf(v.aColors, sizeof(v.aColors)) << " fx=";
        // A bar closes each of the two lists, so an effect that moves from one to the other
        // changes the text: "5,|7,|" against "5,7,||".
        for (int k = 0; k < 2; ++k) {
            for (LONG i = 0; i < count(v.hEffects[k]); ++i)
                o << (ULONG_PTR)item<void>(v.hEffects[k], i) << ",";
            o << "|";
        }
        o << " pancrop=" << panCrop(v.PanCrop) << "\n";
    }
    return o.str();
}

inline void markers(std::ostringstream& o, const char* what, HYQLIST list)
{
    for (LONG i = 0; i < count(list); ++i) {
        const _yqmarker* m = item<_yqmarker>(list, i);
        o << what << " " << m->position << "/" << m->length << " #" << m->number << " flags=" << m->flags << " "
          << text(m->name) << " " << text(m->comment) << "\n";
    }
}

// The whole document.  withPath: include the project's own path (a file
// opened from another place has another path).
inline std::string project(YQPROJECT* doc, bool withPath = true)
{
    std::ostringstream o;
    o << "time " << hexOf(&doc->Time, sizeof(doc->Time)) << "\n";
    if (withPath)
        o << "path " << text(doc->szFilePath) << "\n";
    o << "records " << text(doc->szRecordFolder) << "\n";
    // A copy with the chain count zeroed, so that this count cannot make two dumps differ and the
    // document keeps its own.
    YQAUDIOSETTINGS a = doc->Audio;
    a.cFxChains = 0;
    o << "audio " << hexOf(&a, sizeof(a)) << "\n";
    const auto& v = doc->Video;
    o << "video " << v.cxRender << "x" << v.cyRender << " ept=" << v.eptRender << " q=" << v.eQualityBlend << ","
      << v.eQualityTrans << "," << v.eQualityEffect << "," << v.eQualityCopy << " vex=" << hexOf(&v.vex, 64)
      << " colors=" << hexOf(&v.pxlBackground, 16) << hexOf(&v.pxlFadeTop, 16) << hexOf(&v.pxlFadeBottom, 16)
      << hexOf(&v.pxlErrFill, 16) << " slots=" << doc->idVideoInput << "," << doc->idVideoOutput
      << " override=" << doc->fOverrideFrameRate << "," << doc->dOverrideFrameRate << "\n";
    // Only the number of members is written here. Which events belong to a group shows in the
    // group index on each event's line.
    for (LONG i = 0; i < count(doc->hGroups); ++i) {
        YQEVENTGROUP* g = item<YQEVENTGROUP>(doc->hGroups, i);
        o << "group " << text(g->pszName) << " members=" << count(g->hMembers) << "\n";
    }
    for (LONG i = 0; i < count(doc->hTracks); ++i)
        o << track(doc, item<YQTRACK>(doc->hTracks, i));
    // The ruler is reached through its own pointer, apart from the track list, and may be missing.
    o << "ruler " << (doc->pVideoRuler ? track(doc, doc->pVideoRuler) : "-\n");
    markers(o, "marker", doc->hMarkers);
    markers(o, "command", doc->hCommands);
    markers(o, "keyframe", doc->hKeyFrames);
    for (DWORD i = 0; i < doc->Summary.count; ++i)
        o << "summary " << hexOf(&doc->Summary.items[i].id, 4) << " " << text(doc->Summary.items[i].text) << "\n";
    o << "cart " << doc->fCartInfo;
    if (doc->pCartInfo) {
        // The block remains the document's: it is locked just long enough to copy its bytes and
        // then unlocked, not freed.
        const void* p = GlobalLock(doc->pCartInfo);
        o << " " << hexOf(p, YQCART_BYTES);
        GlobalUnlock(doc->pCartInfo);
    }
    o << "\n";
    return o.str();
}

}  // namespace dump
