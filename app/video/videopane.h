// videopane.h - the frame's panes of the video side: what each of their
// windows does with the messages it leaves alone, and the pane that hosts
// one body window filling it (the effect-chain pane, the pan/crop window).
//
// Threads: UI thread only.  Nothing here takes a lock.
#ifndef TALUN_VIDEO_VIDEOPANE_H
#define TALUN_VIDEO_VIDEOPANE_H

#include <windows.h>
#include "talun/docpane.h"

namespace video {

// The default of every video window: the palette messages go to the
// program's palette handling (Frame_HandlePaletteMessage) with the window,
// the rest to DefWindowProc.
LRESULT passOn(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// A pane whose one body window fills it.  The body is made when the pane
// first gets a window and moves to a re-created one; current is kept
// pointing at it while the pane lives.
struct BodyKind {
    BOOL (*registerClass)(HINSTANCE instance);
    HWND (*create)(HWND parent, DWORD style, const RECT* rect);
    HWND* current;
    // After the body moved to a re-created pane window; may be null.
    void (*moved)(HWND body);
    // The pane's drop operation on the body; may be null (no drops).
    LONG (*drop)(HWND body, HYQLIST requests, int code);
};

// The pane's operations over a kind: the body takes the activation of a
// floating pane (VideoPopup_TakeActivation), the rest is passOn.
LRESULT bodyHandler(tDOCPANE* pane, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT bodyAttach(const BodyKind& kind, tDOCPANE* pane, HWND window);
LONG    bodyCreate(const BodyKind& kind);
void    bodyDestroy(const BodyKind& kind, tDOCPANE* pane);
LONG    bodyDrop(const BodyKind& kind, tDOCPANE* pane, HYQLIST requests, int code);
// The owner's tail the pane is made with (DocPane's extra bytes), and the
// body it holds (null before the pane's first window).
LONG    bodyTailSize(void);
HWND    bodyOf(tDOCPANE* pane);

// The pane class of a kind (a constant object of static storage).
template <const BodyKind& K> struct BodyPane {
    static LRESULT attach(tDOCPANE* pane, HWND window) { return bodyAttach(K, pane, window); }
    static LONG create(tDOCPANE*, WINDOWPLACEMENT*, LPARAM) { return bodyCreate(K); }
    static void destroy(tDOCPANE* pane) { bodyDestroy(K, pane); }
    static LONG drop(tDOCPANE* pane, HYQLIST requests, int, int, int code)
    {
        return bodyDrop(K, pane, requests, code);
    }
    static constexpr tDOCPANECLASS cls = {bodyHandler, attach, create, destroy, nullptr, K.drop ? drop : nullptr};
};

}  // namespace video

#endif
