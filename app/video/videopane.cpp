// videopane.cpp - the frame's panes of the video side (videopane.h).
#include "videopane.h"
#include "talun/viewservices.h"
#include "popupfocus.h"
#include "videointernal.h"

namespace video {

namespace {

// Lives in the pane's extra bytes, whose size bodyTailSize reports; bodyAttach reads a null body
// as "not made yet", so the bytes must start out zeroed.
struct BodyTail {
    HWND body;
};

BodyTail* tailOf(tDOCPANE* pane) { return static_cast<BodyTail*>(DocPane_GetExtra(pane)); }

}  // namespace

LRESULT passOn(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (Video_IsPaletteMessage(message))
        return Frame_HandlePaletteMessage(window, message, wParam, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT bodyHandler(tDOCPANE* pane, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A message taken here ends with 0 and never reaches passOn.
    if (VideoPopup_TakeActivation(pane->hwnd, tailOf(pane)->body, message, wParam))
        return 0;
    return passOn(pane->hwnd, message, wParam, lParam);
}

LRESULT bodyAttach(const BodyKind& kind, tDOCPANE* pane, HWND window)
{
    BodyTail* t = tailOf(pane);
    if (!window)
        return 0;
    // Only the first window creates the body; a later one adopts the same HWND, so hwndFill and
    // current need no update. If create returns null, the next attach tries again.
    if (!t->body) {
        RECT r;
        GetClientRect(window, &r);
        t->body = kind.create(window, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, &r);
        pane->hwndFill = t->body;
        *kind.current = t->body;
    } else {
        SetParent(t->body, window);
        if (kind.moved)
            kind.moved(t->body);
    }
    return 0;
}

LONG bodyCreate(const BodyKind& kind)
{
    // 0 lets the pane be made; -1 reports that the class could not be registered.
    return kind.registerClass((HINSTANCE)GetModuleHandleA(nullptr)) ? 0 : -1;
}

void bodyDestroy(const BodyKind& kind, tDOCPANE* pane)
{
    BodyTail* t = tailOf(pane);
    // Another pane of the same kind may have replaced current with its own body, which must then
    // stay.
    if (t->body && *kind.current == t->body)
        *kind.current = nullptr;
    t->body = nullptr;
}

LONG bodyDrop(const BodyKind& kind, tDOCPANE* pane, HYQLIST requests, int code)
{
    return kind.drop ? kind.drop(tailOf(pane)->body, requests, code) : 0;
}

LONG bodyTailSize(void) { return (LONG)sizeof(BodyTail); }
HWND bodyOf(tDOCPANE* pane) { return tailOf(pane)->body; }

}  // namespace video
