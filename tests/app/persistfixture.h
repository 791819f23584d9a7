// persistfixture.h - a document worth saving for the tests of the project
// stream and the project file: WAV media made here, an audio track with
// takes, fades, envelopes and an effect chain of the test plug-ins, a video
// track with its video fields, a MIDI track, a group, markers,
// a summary and a cart record; and memory streams to write them into.
#pragma once
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "appfixture.h"
#include "mediafixture.h"
#include "projectdump.h"
#include "talun/projstream.h"
#include "talun/envelope.h"
#include "talun/viewservices.h"

#include "trackchainreach.h"
// A memory stream and its bytes.
struct MemStream {
    IStream* s = nullptr;
    MemStream() { EXPECT_EQ(S_OK, Stream_CreateOnHGlobal(nullptr, TRUE, &s)); }
    explicit MemStream(const std::vector<BYTE>& bytes) : MemStream()
    {
        ULONG put = 0;
        if (!bytes.empty())
            s->Write(bytes.data(), (ULONG)bytes.size(), &put);
        rewind();
    }
    ~MemStream()
    {
        if (s)
            s->Release();
    }
    void rewind()
    {
        LARGE_INTEGER zero{};
        s->Seek(zero, STREAM_SEEK_SET, nullptr);
    }
    ULONGLONG pos()
    {
        LARGE_INTEGER zero{};
        ULARGE_INTEGER at{};
        s->Seek(zero, STREAM_SEEK_CUR, &at);
        return at.QuadPart;
    }
    std::vector<BYTE> bytes()
    {
        STATSTG st{};
        s->Stat(&st, STATFLAG_NONAME);
        std::vector<BYTE> out((size_t)st.cbSize.QuadPart);
        const ULONGLONG here = pos();
        rewind();
        ULONG got = 0;
        if (!out.empty())
            s->Read(out.data(), (ULONG)out.size(), &got);
        LARGE_INTEGER back;
        back.QuadPart = (LONGLONG)here;
        s->Seek(back, STREAM_SEEK_SET, nullptr);
        return out;
    }
};

inline std::vector<unsigned char> silence(size_t frames) { return std::vector<unsigned char>(frames * 4, 0); }

class PersistDocument : public MediaDocument {
protected:
    void SetUp() override
    {
        MediaDocument::SetUp();
        CoInitialize(nullptr);
        ASSERT_TRUE(filtersListed()) << "test filters not registered";
        PluginCatalogue_Reset();
        wavA = std::make_unique<WavFile>(scratchPath("persist_a.wav"), waveFormat(1, 2, 44100, 16),
                                         silence(44100 * 4));
        wavB = std::make_unique<WavFile>(scratchPath("persist_b.wav"), waveFormat(1, 2, 44100, 16),
                                         silence(44100 * 2));
    }
    void TearDown() override
    {
        for (YQPROJECT* other : others)
            Project_Destroy(other);
        MediaDocument::TearDown();
        wavA.reset();
        wavB.reset();
        EXPECT_EQ(S_OK, filtersIdle()) << "a plug-in outlived its chain";
    }
    // A new empty document, destroyed with the fixture.
    YQPROJECT* newDoc()
    {
        YQPROJECT* d = Project_Create();
        EXPECT_NE(d, nullptr);
        others.push_back(d);
        return d;
    }
    static YQTRACK* trackOf(YQPROJECT* d, LONG i) { return dump::item<YQTRACK>(d->hTracks, i); }
    static YQTRACKEVENT* eventOf(YQTRACK* t, LONG i) { return dump::item<YQTRACKEVENT>(t->hEvents, i); }

    YQMEDIA* media(const std::string& path)
    {
        YQMEDIA* m = nullptr;
        EXPECT_TRUE(SUCCEEDED(MediaPool_AddFile(doc, path.c_str(), nullptr, &m))) << path;
        return m;
    }
    YQREGION* take(YQTRACKEVENT* e, YQMEDIA* m, NANOTIME at, NANOTIME len, LPCSTR name, bool active)
    {
        YQREGION t{};
        t.ntStrmStart = at;
        t.ntStrmLength = len;
        t.pszName = const_cast<LPSTR>(name);
        EXPECT_EQ(S_OK, Event_CreateAndAddTake(doc, e, m, &t, 0, TRUE, active));
        return Event_GetTake(e, Event_GetTakeCount(e) - 1);
    }
    static void envelope(tENVELOPESET* set, LONG key, std::vector<tENVPOINT> points, DWORD type = 7)
    {
        tENVELOPE* e = nullptr;
        const float lo = -1.0f, hi = 2.0f, def = 0.5f;
        DWORD w[3];
        memcpy(&w[0], &lo, 4);
        memcpy(&w[1], &hi, 4);
        memcpy(&w[2], &def, 4);
        ASSERT_EQ(S_OK, Envelope_Create(&e, w[0], w[1], w[2], key, (LONG)points.size(), points.data()));
        e->envType = type;
        e->envFlags = key == 1 ? 4 : 0;
        ASSERT_EQ(S_OK, Envelope_AddToSet(set, e, -1));
    }

    // The audio track with two events: takes on both media, fades, a name,
    // a play rate, envelopes (one an effect-parameter envelope, which is not
    // stored) and two chain entries.
    YQTRACK* audioTrack(LPCSTR name)
    {
        YQTRACK* t = nullptr;
        EXPECT_EQ(S_OK, Project_AddTrack(&t, doc, YQMT_AUDIO, -1, name));
        YQMEDIA* a = media(wavA->path());
        YQMEDIA* b = media(wavB->path());
        YQTRACKEVENT* e1 = nullptr;
        EXPECT_EQ(S_OK, Event_CreateWithLength(&e1, doc, t, sec(1), sec(3)));
        Event_SetName(doc, t, e1, "First event");
        take(e1, a, sec(0.5), sec(3), "Take one", false);
        take(e1, b, 0, sec(2), nullptr, true);
        e1->Fade.ntIn = sec(0.25);
        e1->Fade.ntOut = sec(0.5);
        e1->Fade.dGain = 0.75f;
        e1->Fade.fdwState |= 0xF0;  // bits beyond 0..2 are not stored
        e1->dRate = 1.5;
        e1->ntSnapOffset = sec(0.1);
        e1->iColor = 7;
        envelope(&e1->Envelopes, 0, {{0, 1.0f, 1}, {sec(1), 0.5f, 2}, {sec(2), 0.25f, -2}});
        envelope(&e1->Envelopes, 1, {{0, 0.0f, 1}});
        envelope(&e1->Envelopes, 70, {{0, 0.3f, 1}}, 6);
        YQTRACKEVENT* e2 = nullptr;
        EXPECT_EQ(S_OK, Event_CreateWithLength(&e2, doc, t, sec(5), sec(1)));
        take(e2, a, sec(1), sec(1), "Only take", true);
        envelope(&t->Envelopes, 3, {{0, 0.9f, 1}, {sec(10), 0.1f, 1}});
        t->Envelopes.laneRect = {1, 2, 300, 40};
        t->Envelopes.currentEnvelope = 3;
        t->fdwState |= YQTS_MUTE | 0x80;
        t->cvSize = 77;
        t->ixColor = 5;
        t->Audio.ixOut = 2;
        t->Audio.flLevel = 0.5f;
        t->Audio.adwMix[1] = 11;
        t->Audio.adwMix[3] = 14;  // the pan zone
        t->Audio.lMixLast = 12;
        t->Audio.lSecond = 13;
        t->Audio.aBusSends[4].flLevel = 0.25f;
        EXPECT_EQ(S_OK, TrackChain_InsertPlugin(doc, t, CLSID_TalunTestFloat));
        EXPECT_EQ(S_OK, TrackChain_InsertPlugin(doc, t, CLSID_TalunTestFloat));
        setGain(TrackChain_GetEntryRecord(t, 0), 0.125f);
        setGain(TrackChain_GetEntryRecord(t, 1), 2.0f);
        TrackChain_SetBypass(t, 1, TRUE);
        return t;
    }

    // The video track: one event on media b with its video fields.  Without
    // its video subsystem the program keeps no video effects and only empty
    // pan/crop records (their stored bytes are the program's own).
    YQTRACK* videoTrack()
    {
        YQTRACK* t = nullptr;
        EXPECT_EQ(S_OK, Project_AddTrack(&t, doc, YQMT_VIDEO, -1, "Pictures"));
        YQTRACKEVENT* e = nullptr;
        EXPECT_EQ(S_OK, Event_CreateWithLength(&e, doc, t, sec(2), sec(4)));
        take(e, media(wavB->path()), 0, sec(2), "Picture take", true);
        e->Video.fdwVideo = 0x5;
        e->Video.dZoomX = 1.25;
        e->Video.dZoomY = 0.75;
        e->Video.aColors[2].r = 0.5f;
        t->Video.fdwVideo = 0x12;
        t->Video.ixOut = 1;
        t->Video.aColors[4].g = 0.25f;
        return t;
    }

    // The project of the finished file: three tracks with takes, fades,
    // envelopes and chains, a group, markers, commands, a summary and a cart.
    // A group of the track's first n events.
    YQEVENTGROUP* groupFirstEvents(YQTRACK* t, LONG n)
    {
        HYQLIST members = nullptr;
        YqList_CreateExZ(&members, sizeof(void*), 0, 4, 0, nullptr, nullptr, nullptr);
        for (LONG i = 0; i < n; ++i) {
            void* p = eventOf(t, i);
            YqList_InsertList(members, -1, &p, 1);
        }
        YQEVENTGROUP* group = nullptr;
        EXPECT_EQ(S_OK, Project_CreateGroup(&group, doc, members));
        YqList_Destroy(members);
        return group;
    }

    void buildProject()
    {
        YQTRACK* voice = audioTrack("Voice");
        videoTrack();
        YQTRACK* midi = nullptr;
        ASSERT_EQ(S_OK, Project_AddTrack(&midi, doc, YQMT_MIDI, -1, "Keys"));
        ASSERT_NE(nullptr, groupFirstEvents(voice, 2));
        addMarker(doc->hMarkers, sec(1), 0, 0, "Start");
        addMarker(doc->hMarkers, sec(2), sec(3), YQMARKER_REGION, "Verse");
        addMarker(doc->hCommands, sec(4), 0, 0, "Cue");
        YqSummary_SetItem(&doc->Summary, mmioFOURCC('I', 'N', 'A', 'M'), "Session");
        doc->pCartInfo = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, YQCART_BYTES);
        BYTE* cart = static_cast<BYTE*>(GlobalLock(doc->pCartInfo));
        memcpy(cart, "V2.0CART", 8);
        cart[423] = 0x5A;
        GlobalUnlock(doc->pCartInfo);
        doc->fCartInfo = 1;
        doc->Time.dTempo = 96.0;
        doc->Audio.cBuses = 4;
        doc->Audio.nSampleRate = 48000;
    }
    // A marker or region in a document's owned marker list.
    static void addMarker(HYQLIST list, NANOTIME position, NANOTIME length, DWORD flags, const char* name)
    {
        std::vector<BYTE> item(YQMARKER_HEADER + strlen(name) + 1, 0);
        _yqmarker* m = reinterpret_cast<_yqmarker*>(item.data());
        m->position = position;
        m->length = length;
        m->number = (DWORD)list->count + 1;
        m->flags = flags;
        memcpy(item.data() + YQMARKER_HEADER, name, strlen(name) + 1);
        LONG at = -1;
        ASSERT_EQ(S_OK, YqList_AllocAndInsertItem(list, item.data(), (LONG)item.size(), -1, &at));
    }

    std::unique_ptr<WavFile> wavA, wavB;
    std::vector<YQPROJECT*> others;
};
