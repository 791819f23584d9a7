// handlefixture.h - a document with one audio track and one event on it,
// a recording table of the Tracks window's services that a test fills, and
// a track view owner for the tests of an event's handles.
#pragma once
#include "appfixture.h"
#include "laneowner.h"
#include "talun/undo.h"
#include "talun/viewservices.h"

class HandleDocument : public AppDocument {
protected:
    // The event from `start` for `length` on the track named `name`; the
    // timeline table is registered as the test left it.
    void setUpEvent(LPCSTR name, NANOTIME start, NANOTIME length)
    {
        track = addTrack(YQMT_AUDIO, name);
        event = addEvent(track, start, length);
    }
    void registerTimeline()
    {
        UndoHist_Clear(doc);
        previous = Timeline_RegisterServices(&timeline);
    }
    void TearDown() override
    {
        Timeline_RegisterServices(previous);
        if (owner.window)
            DestroyWindow(owner.window);
        AppDocument::TearDown();
    }
    LONG undoCount()
    {
        DWORD n = 0;
        UndoHist_GetActionInfo(doc, 0, 0, &n);
        return (LONG)n;
    }
    YQTRACK* track = nullptr;
    YQTRACKEVENT* event = nullptr;
    TIMELINESERVICES timeline{};
    const TIMELINESERVICES* previous = nullptr;
    laneowner::Owner owner;
};
