// trackviewowner.h - the test owner of a track view: it embeds the view,
// logs the calls the view makes of its host and owner tables, paints its
// data area white with the selection inverted, and drives keys with
// modifiers held in the thread's key state.
#pragma once
#include <stdio.h>
#include <string>
#include <vector>
#include "talun/trackview.h"

namespace tvtest {

inline const NANOTIME kSecond = 10000000;

// The owner: embeds the view, logs its host and owner calls.
struct TestOwner {
    HWND frame = nullptr;  // first word: the owner's frame window
    tTRACKVIEW view;
    std::vector<std::string> calls;
    bool playing = false;
    NANOTIME transport = 0;
    HWND window = nullptr;
};

inline TestOwner* ownerOf(tTRACKVIEW* v) { return static_cast<TestOwner*>(v->ownerData); }
inline void note(tTRACKVIEW* v, const std::string& s) { ownerOf(v)->calls.push_back(s); }

inline const tTVHOSTCALLBACKS kHost = {
    [](tTRACKVIEW* v, int fromStart) {
        note(v, "Play(" + std::to_string(fromStart) + ")");
        ownerOf(v)->playing = true;
    },
    [](tTRACKVIEW* v, int park) -> BOOL {
        note(v, "Stop(" + std::to_string(park) + ")");
        const bool was = ownerOf(v)->playing;
        ownerOf(v)->playing = false;
        return was;
    },
    [](tTRACKVIEW* v, NANOTIME t) { note(v, "Recue(" + std::to_string(t) + ")"); },
    [](tTRACKVIEW* v, int forward) { note(v, "ScrubStart(" + std::to_string(forward) + ")"); },
    [](tTRACKVIEW* v) { note(v, "ScrubStop"); },
    [](tTRACKVIEW* v, int started) { note(v, "PlayStateChanged(" + std::to_string(started) + ")"); },
    [](tTRACKVIEW* v) -> NANOTIME { return ownerOf(v)->transport; },
    [](tTRACKVIEW* v, int a) { note(v, "Record(" + std::to_string(a) + ")"); },
};

inline tTVOWNEROPS ownerOps()
{
    tTVOWNEROPS o = {};
    o.EditMessage = [](tTRACKVIEW* v, UINT m, WPARAM w, LPARAM) -> LRESULT {
        char text[32];
        snprintf(text, sizeof text, "Edit(%#x,%d)", m, (int)w);
        note(v, text);
        return 1;
    };
    o.SelectionChanged = [](tTRACKVIEW* v, DWORD flags) {
        char text[32];
        snprintf(text, sizeof text, "SelectionChanged(%#lx)", (unsigned long)flags);
        note(v, text);
    };
    o.LoopChanged = [](tTRACKVIEW* v, int toggled) { note(v, "LoopChanged(" + std::to_string(toggled) + ")"); };
    return o;
}
inline const tTVOWNEROPS kOwnerOps = ownerOps();

// The data pane of the test owner: a white area with the selection
// inverted, as the event painters show it.
inline const tTVPANECLASS kDataPane = {
    nullptr, nullptr, nullptr,
    [](tTRACKVIEW* v, tTVPANE*, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        return DefWindowProcA(v->hwnd, m, w, l);
    },
    [](tTRACKVIEW* v, tTVPANE*, HDC dc, const RECT* r) {
        FillRect(dc, r, (HBRUSH)GetStockObject(WHITE_BRUSH));
        if (v->selPixelWidth > 0)
            PatBlt(dc, v->selPixelX, v->dataRect.top, v->selPixelWidth, v->dataHeight, DSTINVERT);
    },
    nullptr, nullptr,
    [](tTRACKVIEW* v, tTVPANE*, UINT m, WPARAM w, LPARAM) -> LRESULT {
        if (m == WM_KEYDOWN)
            note(v, "DataKey(" + std::to_string((int)w) + ")");
        return 0;
    },
    nullptr,
};

inline void setUpOwner(TestOwner& o, NANOTIME projectLength)
{
    TrackView_Init(&o.view, &o.frame);
    o.view.ownerData = &o;
    o.view.host = &kHost;
    o.view.ownerOps = &kOwnerOps;
    o.view.dataPane.paneClass = &kDataPane;
    o.view.panes[TVPANE_TIMEBAR]->paneClass = &TimeBar_PaneClass;
    o.view.projectLength = projectLength;
}

// A view without a window whose time scale is `width` pixels wide.
inline void setUpScale(TestOwner& o, LONG width, NANOTIME projectLength)
{
    setUpOwner(o, projectLength);
    o.view.scaleWidth = width;
    o.view.dataWidth = width;
    TrackView_ScrollTo(&o.view, 0, projectLength, 1);
}

inline HWND createView(TestOwner& o, int width, int height)
{
    TrackView_RegisterClass(GetModuleHandleA(nullptr));
    o.window = CreateWindowExA(0, TRACKVIEW_CLASSNAME, "", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr,
                               nullptr, GetModuleHandleA(nullptr), &o.view);
    return o.window;
}

// Keys with modifiers held in the thread's key state.
inline void key(tTRACKVIEW* v, WPARAM vk, bool shift = false, bool ctrl = false, UINT message = WM_KEYDOWN)
{
    BYTE state[256] = {};
    state[VK_SHIFT] = shift ? 0x80 : 0;
    state[VK_CONTROL] = ctrl ? 0x80 : 0;
    SetKeyboardState(state);
    SendMessageA(v->hwnd, message, vk, 1);
    BYTE clear[256] = {};
    SetKeyboardState(clear);
}

// The frame's in-place edit scripted: each call takes the next answer (the
// text typed, or null for a cancel) and notes the rectangle it edited over.
struct ScriptedEdit {
    std::vector<const char*> answers;
    std::vector<RECT> rects;
    std::vector<std::string> shown;
    const FRAMESERVICES* previous = nullptr;
    FRAMESERVICES table{};
    ScriptedEdit();
    ~ScriptedEdit() { Frame_RegisterServices(previous); }
};
inline ScriptedEdit*& scriptedEdit()
{
    static ScriptedEdit* current = nullptr;
    return current;
}
inline ScriptedEdit::ScriptedEdit()
{
    previous = Frame_RegisterServices(nullptr);
    if (previous)
        table = *previous;
    table.InplaceEdit = [](HWND, UINT, const RECT* rect, int, LPSTR text, int size) -> HRESULT {
        ScriptedEdit* s = scriptedEdit();
        s->rects.push_back(*rect);
        s->shown.push_back(text);
        if (s->answers.empty())
            return S_FALSE;
        const char* answer = s->answers.front();
        s->answers.erase(s->answers.begin());
        if (!answer)
            return S_FALSE;
        lstrcpynA(text, answer, size);
        return S_OK;
    };
    scriptedEdit() = this;
    Frame_RegisterServices(&table);
}

}  // namespace tvtest
