// stripview.h - the window logic under the mixer: a horizontally
// scrolling area made of four panes (0 the strip area, which is the view
// itself; 1 the horizontal scroll bar; 2 an inert pane; 3 the derived
// class's top band), each a small object with the same nine operations.
// The view routes mouse input to the pane under the mouse through a hit
// code (pane index in bits 16 to 19, the pane's own code below), keeps one
// tooltip and one hover highlight and paints through an off-screen bitmap.
//
// The view does not create its window: the docking pane that owns the
// window hands its messages, window handle, mouse positions and drops to
// the view through the pane class table of the derived class.
//
// Threads: UI thread only; nothing here takes a lock.
#pragma once
#include <windows.h>
#include <commctrl.h>

namespace mixer {

// The signed coordinates packed in a mouse message's lParam.
inline int pointX(LPARAM lParam) { return (int)(short)LOWORD(lParam); }
inline int pointY(LPARAM lParam) { return (int)(short)HIWORD(lParam); }

class CStripView;

// The pane interface, in its slot order.
class CStripPane {
public:
    virtual ~CStripPane() = default;
    virtual BOOL Create(CStripView* view, int flag);                 // nonzero on success
    virtual void Layout(CStripView* view, RECT* remaining);          // takes its band out of the rectangle
    virtual LONG HitTest(CStripView* view, int x, int y);            // pane code, 0 for nothing
    virtual LONG Drop(CStripView* view, void* items, int x, int y, int phase);
    virtual LONG GetCursor(CStripView* view, LONG hit);              // cursor id for YqGetUICursor
    virtual LRESULT OnMessage(CStripView* view, UINT message, WPARAM wParam, LPARAM lParam);
    virtual void Paint(CStripView* view, HDC dc, const RECT* clip);
    virtual void OnTimer(CStripView* view, UINT_PTR id);
    virtual BOOL OnHelp(CStripView* view, int x, int y);

    DWORD state = 0;        // the scroll bar's options
    RECT rc{0, 0, 0, 0};
    LONG cx = 0, cy = 0;
    LONG prefix = 0;        // pane index shifted left by 16
};

// Scroll bar options.
constexpr DWORD kScrollNoZoom = 0x20;
constexpr DWORD kScrollNoGrips = 0x80;
constexpr DWORD kScrollHideWhenAllFits = 0x100;

// The horizontal scroll bar pane.
class CHScrollPane : public CStripPane {
public:
    void Layout(CStripView* view, RECT* remaining) override;
    LONG HitTest(CStripView* view, int x, int y) override;
    LRESULT OnMessage(CStripView* view, UINT message, WPARAM wParam, LPARAM lParam) override;
    void Paint(CStripView* view, HDC dc, const RECT* clip) override;
    void OnTimer(CStripView* view, UINT_PTR id) override;

    // Whether the bar is shown for the view's current offset and widths.
    bool needed(const CStripView* view) const;
    // The part at x (0 none, 1 left arrow, 2 page left, 3 page right, 4 right arrow, 10 thumb).
    LONG partAt(const CStripView* view, int x) const;
    RECT thumbRect(const CStripView* view) const;

    LONG arrow = 0;         // arrow width (0: no arrows)
    LONG trackLeft = 0, trackRight = 0, trackLength = 1;
    LONG pressed = 0;       // the pressed part
    bool pressedLook = false;
    LONG anchorX = 0;       // thumb drag: press point and offset
    LONG anchorOffset = 0;
    RECT thumb{0, 0, 0, 0};
};

// Hover highlight of a button.
struct Hover {
    RECT rc{0, 0, 0, 0};
    LONG code = 0;
};

// The strip view.  Its own pane operations (pane 0) are the derived
// class's, except Drop which refuses.
class CStripView : public CStripPane {
public:
    CStripView();
    ~CStripView() override;

    // Slot 3: refuse.
    LONG Drop(CStripView* view, void* items, int x, int y, int phase) override;

    virtual void Destroy(int flags);
    virtual void SetContentWidth(LONG width);
    virtual LONG ZoomLevelForWidth(LONG width);
    virtual LONG WidthForZoomLevel(LONG level);
    virtual void VerticalRefresh() {}
    virtual LONG VerticalZoom() { return 1; }
    virtual LONG GetUsableHeight() { return usableHeight; }
    virtual LRESULT OnNotify(WPARAM wParam, NMHDR* header) { (void)wParam; (void)header; return 0; }
    virtual LRESULT OnCommand(LONG command, void* object) { (void)command; (void)object; return 0; }
    virtual void OnKey(UINT message, WPARAM wParam, LPARAM lParam) { (void)message; (void)wParam; (void)lParam; }
    virtual LRESULT OnEditMessage(UINT message, WPARAM wParam, LPARAM lParam)
    {
        (void)message; (void)wParam; (void)lParam;
        return 0;
    }
    virtual LRESULT OnHelpMessage(UINT message, WPARAM wParam, HELPINFO* info);
    virtual void OnSettingChange(UINT message, WPARAM wParam, LPARAM lParam) { (void)message; (void)wParam; (void)lParam; }
    virtual void OnPaletteMessage(UINT message, WPARAM wParam, LPARAM lParam) { (void)message; (void)wParam; (void)lParam; }
    virtual LRESULT OnWindowChanged(HWND oldWindow, HWND newWindow) { (void)oldWindow; (void)newWindow; return 0; }
    virtual LRESULT OnAttach(HWND window) { (void)window; return 0; }
    virtual LRESULT OnDetach() { return 0; }

    // Non-virtual operations.
    void SetView(LONG offset, LONG width, DWORD flags);
    BOOL ScrollBy(LONG dx, LONG dy);
    void SetHover(const RECT* rect, LONG code);
    void SetWindow(HWND window);
    LONG CreatePanes(int flag);
    void TrackMouse(int x, int y);
    LONG DropAt(void* items, int x, int y, int phase);
    void OpenContextMenu(POINT client, LONG hit, BOOL fromMouse);
    void PaintAll(HDC dc, const RECT* rect, BOOL offscreen);
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam);
    void RunLayout(int cxClient, int cyClient);

    CStripPane* paneAt(int index);
    CStripPane* paneOfHit(LONG hit) { return hit > 0x3FFFF ? nullptr : paneAt((int)((hit >> 16) & 0xF)); }
    // Supplies tooltip text during a hit test (59 characters at most).
    void supplyTip(LPCSTR text);

    // Fields.
    LONG focusHit = 0;
    HWND hwnd = nullptr;
    LONG clientWidth = 0, clientHeight = 0;
    DWORD viewState = 0;        // 0x2 tooltip active, 0x40 tip supplied, 0x800 tip changed
    LONG hit = 0;               // the current hit code
    POINT lastPoint{-32768, -32768};
    HWND tooltip = nullptr;
    char tip[60] = "";
    Hover hover;
    LONG contentWidth = 0;
    LONG offset = 0, visibleWidth = 0;
    LONG zoomLevel = 0;
    LONG usableWidth = 1, usableHeight = 1;
    LONG leftInset = 0, topInset = 0;
    LONG captureMode = 0;       // 0 none, 1 pressed, 3 button, 4 dragged
    POINT pressPoint{0, 0};
    UINT_PTR repeatTimer = 0;
    LONG dragCx = 4, dragCy = 4;
    struct {
        LONG hit = 0;
        BOOL fromMouse = FALSE;
        POINT screen{0, 0};
    } contextRequest;
    CHScrollPane scrollPane;
    CStripPane inertPane;
    CStripPane* topBand = &inertPane;   // pane 3, set by the derived class
    BOOL paintDirect = FALSE;           // "Paint Trackview Direct"

private:
    void createTooltip();
    void destroyTooltip();
    void drawPanes(HDC dc, const RECT* rect);
};

// The context-menu request sent to a pane.
constexpr UINT kContextRequest = 123;
// The auto-repeat timer of the scroll bar.
constexpr UINT_PTR kRepeatTimer = 2;

}  // namespace mixer
