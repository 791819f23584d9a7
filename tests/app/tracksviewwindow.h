// tracksviewwindow.h - the Tracks window's view in a popup window of its
// own, bound to a project, for the tests that picture it and drive it with
// mouse and key messages.
#pragma once
#include <windows.h>
#include "talun/timeline.h"
#include "talun/trackheaders.h"

#include "timelinereach.h"
struct TracksViewWindow {
    tTRACKSWINDOW window;
    tTRACKVIEW* view = nullptr;
    HWND hwnd = nullptr;

    // Makes the window, width x height pixels, binds the project and shows
    // span from time 0 across the data area; false when the window fails.
    bool open(struct YQPROJECT* project, int width, int height, NANOTIME span)
    {
        Timeline_InitTracksView(&window, nullptr);
        view = &window.view;
        TrackView_RegisterClass(GetModuleHandleA(nullptr));
        hwnd = CreateWindowExA(0, TRACKVIEW_CLASSNAME, "Tracks", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr,
                               nullptr, GetModuleHandleA(nullptr), view);
        if (!hwnd)
            return false;
        Timeline_BindProject(view, project);
        // The headers collapsed to their splitter, whatever width the
        // program's settings give new views: the data area spans the window.
        TrackHeader_SetPaneWidth(view, 2, FALSE);
        TrackView_ScrollTo(view, 0, span, 1);
        return true;
    }
    void close()
    {
        if (hwnd)
            DestroyWindow(hwnd);
        hwnd = nullptr;
        if (view)
            Timeline_FreeTracksView(&window);
        view = nullptr;
    }
};
