// appfixture.h - a document with media records for the tests of tracks,
// events, takes and groups.
#pragma once
#include <gtest/gtest.h>
#include <vector>
#include "talun/project.h"
#include "appdoubles.h"

// A media record with one stream of the type and length, owned by the test.
struct TestMedia {
    YQMEDIA media{};
    YQMEDIASTREAM stream{};
    BITMAPINFOHEADER bih{};
    TestMedia(LONG type, NANOTIME length, LONGLONG frames = 0)
    {
        media.dwTag = YQTAG_MEDIA;
        YqList_CreateExZ(&media.hStreams, sizeof(void*), 0, 4, 0, nullptr, nullptr, nullptr);
        // The list stores pointers, so it is given the address of a pointer to stream. The list,
        // stream.pMedia and the video format all point into this object; hand it on by reference,
        // since a copy would share the list handle and both destructors would destroy it.
        YQMEDIASTREAM* s = &stream;
        YqList_InsertList(media.hStreams, -1, &s, 1);
        stream.dwTag = YQTAG_MEDIASTREAM;
        stream.eType = type;
        stream.pMedia = &media;
        stream.ntLength = length;
        // Another type keeps the zeroed format and ignores frames. The count is not worked out
        // from length: at 10 frames a second, a caller wanting two seconds of video passes 20.
        if (type == YQMT_VIDEO) {
            bih.biSize = sizeof(bih);
            bih.biWidth = 64;
            bih.biHeight = 48;
            bih.biBitCount = 32;
            bih.biPlanes = 1;
            stream.Video.Format.pbi = &bih;
            stream.Video.Format.vex.cbSize = 64;
            stream.Video.Format.vex.dFPS = 10.0;
            stream.Video.cfLength = frames;
        }
    }
    ~TestMedia() { YqList_Destroy(media.hStreams); }
};

inline NANOTIME sec(double s) { return (NANOTIME)(s * YQ_NT_SECOND); }

class AppDocument : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Cleared before Project_Create, so a setting left by an earlier test cannot reach the new
        // document.
        appdoubles::clearPrefs();
        doc = Project_Create();
        ASSERT_NE(doc, nullptr);
    }
    void TearDown() override { Project_Destroy(doc); }

    YQTRACK* addTrack(LONG type, LPCSTR name = nullptr)
    {
        YQTRACK* t = nullptr;
        EXPECT_EQ(Project_AddTrack(&t, doc, type, -1, name), S_OK);
        return t;
    }
    YQTRACKEVENT* addEvent(YQTRACK* track, NANOTIME start, NANOTIME length)
    {
        YQTRACKEVENT* e = nullptr;
        EXPECT_EQ(Event_CreateWithLength(&e, doc, track, start, length), S_OK);
        return e;
    }
    YQREGION* addTake(YQTRACKEVENT* event, TestMedia& m, NANOTIME start, NANOTIME length, bool activate = true)
    {
        YQREGION templ{};
        templ.ntStrmStart = start;
        templ.ntStrmLength = length;
        EXPECT_EQ(Event_CreateAndAddTake(doc, event, &m.media, &templ, 0, TRUE, activate), S_OK);
        // An activated take is read back as the active one; otherwise the last index is used, so
        // with three takes index 2 is returned.
        return activate ? event->pActiveTake : Event_GetTake(event, Event_GetTakeCount(event) - 1);
    }
    // The index is not checked and must be below eventCount.
    static YQTRACKEVENT* eventAt(YQTRACK* t, LONG i) { return reinterpret_cast<YQTRACKEVENT**>(t->hEvents->storage)[i]; }
    static LONG eventCount(YQTRACK* t) { return t->hEvents->count; }
    YQTRACK* trackAt(LONG i) { return reinterpret_cast<YQTRACK**>(doc->hTracks->storage)[i]; }

    YQPROJECT* doc = nullptr;
};
