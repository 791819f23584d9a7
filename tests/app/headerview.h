// headerview.h - a tracks view of the document, not shown, with its
// header pane 220 pixels wide beside a 680-pixel data pane, 300 high: the
// header suites lay their rows out in it.
#pragma once
#include <gtest/gtest.h>
#include "talun/timeline.h"
#include "talun/viewservices.h"

// Makes the window's panes; the view, or null (with a failure) when they could not be made.
inline tTRACKVIEW* openHeaderView(tTRACKSWINDOW& window, YQPROJECT* doc)
{
    Timeline_InitTracksView(&window, nullptr);
    if (Timeline_CreateTracksPanes(&window) != 0) {
        ADD_FAILURE() << "the tracks panes";
        return nullptr;
    }
    tTRACKVIEW* v = &window.view;
    v->project = doc;
    v->dataRect = RECT{220, 0, 900, 300};
    v->pane1.paneRect = RECT{0, 0, 220, 300};
    v->pane1.paneWidth = 220;
    v->pane1.paneHeight = 300;
    v->dataWidth = v->scaleWidth = 680;
    v->dataHeight = v->vScaleHeight = v->vSpan = 300;
    return v;
}

// The view's vertical scrolling asks the rows' heights through the
// timeline's services, which the Tracks window's pane registers when its
// window is made; here the rows of the event area answer them.
struct RowServices {
    const TIMELINESERVICES* previous = nullptr;
    TIMELINESERVICES table{};
    RowServices()
    {
        previous = Timeline_RegisterServices(nullptr);
        if (previous)
            table = *previous;
        table.TrackAtY = Timeline_RowAtOffset;
        table.ComputeContentHeight = Timeline_ContentHeight;
        table.GetTrackExtent = Timeline_RowExtent;
        Timeline_RegisterServices(&table);
    }
    ~RowServices() { Timeline_RegisterServices(previous); }
};
