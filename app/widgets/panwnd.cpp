// panwnd.cpp - the surround pan window: a popup (or a pinned tool window)
// with the kernel's pan control, the "Enable LFE" and "LFE Only" boxes and
// a pin button, over a target whose state the opener's operations read and
// apply.  UI thread.
#include <windows.h>
#include <commctrl.h>
#include <string.h>
#include <initializer_list>
#include "talunk.h"
#include "talun/engine.h"
#include "talun/panwnd.h"
#include "talun/project.h"
#include "talun/skin.h"
#include "talun/viewservices.h"

namespace {

// Lets the user place a sound among the speakers and switch the LFE channel, each change going to
// the target at once. openPanWindow fills an OpenRequest and either hands it to the pinned window
// through retarget or creates a window whose WM_CREATE builds a PanState from it. The controls
// report to parentProc, which changes the current state, shows it in the other controls and
// applies it; cancelling applies the opening state again. Pinning moves the same PanState and
// child windows into a second top-level window. The pin mode and the remembered place are globals,
// so they outlast the window and shape the next opening.
constexpr UINT kStringRevert = 20535, kStringKeep = 20536, kStringLfe = 20537, kStringLfeOnly = 20538;
constexpr DWORD kLfe = 0x8;
constexpr int kImagePin = 74, kImagePinned = 75;
constexpr DWORD kRefreshMixerConfig = 0x100000;

// Allocated by create and held in the user data of one top-level window at a time. The window that
// holds the pointer when its WM_DESTROY arrives frees it, so code that may destroy the window must
// copy what it needs first.
struct PanState {
    HWND window;
    char title[80];
    HWND parent;
    HWND toolbar;
    HWND pan;
    HWND lfe;
    HWND lfeOnly;
    // Decides the window's height: 57 pixels more than the width when set, 25 when clear.
    BOOL notFourChannels;
    // The strip left of the pin button, in the pan parent's client coordinates, which the target's
    // erase operation draws.
    RECT header;
    DWORD outputMask;
    // What a cancel puts back; read again when the window is retargeted or the mixer configuration
    // changes.
    tPANWNDSTATE opening;
    tPANWNDSTATE current;
    tPANTARGET target;
    tPANOPS ops;
    BOOL pinned;
    HWND focus;
};

// Travels as the creation parameter and lives on openPanWindow's stack, so create copies each part
// it keeps. A window created without one starts with no state, which is how onPin makes its tool
// window.
struct OpenRequest {
    tPANTARGET target;
    tPANOPS ops;
    LPCSTR title;
    HWND focus;
    DWORD outputMask;
};

HWND g_pinned = nullptr;
// Stays set when the pinned window is closed by other means than its pin button, so the next
// opening is pinned again.
bool g_pinMode = false;
RECT g_pinnedPlace{0, 0, 0, 0};  // left, top, client width, client height
// Set from before the window is created until Panes_RunPopup returns; a second call to
// openPanWindow in that time cancels the popup instead of opening another.
bool g_opening = false;
bool g_classes = false;

LRESULT CALLBACK windowProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK parentProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam);

PanState* stateOf(HWND w) { return reinterpret_cast<PanState*>(GetWindowLongPtrA(w, GWLP_USERDATA)); }

// A class that already exists counts as success. The second registration reuses the first one's
// instance, cursor and brush and changes only the procedure and the name.
bool registerClasses()
{
    if (g_classes)
        return true;
    WNDCLASSA wc{};
    wc.lpfnWndProc = windowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    wc.lpszClassName = TALUN_PANWND_CLASS;
    if (!RegisterClassA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return false;
    wc.lpfnWndProc = parentProc;
    wc.lpszClassName = TALUN_PANPARENT_CLASS;
    if (!RegisterClassA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return false;
    g_classes = true;
    return true;
}

// Zero when there is no mixer or its format can't be read.
LONG outputChannels()
{
    IYQMixer* mixer = Engine_GetMixer();
    WAVEFORMATEX format{};
    if (!mixer || FAILED(mixer->GetFormat(&format, TRUE)))
        return 0;
    return format.nChannels;
}

bool hasLfe(const PanState* s) { return (s->outputMask & kLfe) != 0; }

// The client height that keeps the pad square for a width.
int heightFor(int width, BOOL notFourChannels) { return width + (notFourChannels ? 57 : 25); }

// Brings the controls into line with the current state, except the one that caused the change,
// which already shows it; null updates them all.
void showState(PanState* s, HWND cause)
{
    const tPANWNDSTATE& c = s->current;
    if (cause != s->pan) {
        tPANPOSITION p{c.x, c.y, (DWORD)c.mode, Surround_SpeakerMaskToPanBits(c.channels)};
        SendMessageA(s->pan, YQPM_SETPOSITION, TRUE, (LPARAM)&p);
    }
    // LFE counts as on only with both a level and its channel bit. With a level of 1.0, channels
    // of 0x8 check both boxes, while 0xB checks "Enable LFE" alone because other speakers remain.
    const bool lfeOn = c.lfe != 0.0f && (c.channels & kLfe);
    if (cause != s->lfe)
        SendMessageA(s->lfe, BM_SETCHECK, lfeOn ? BST_CHECKED : BST_UNCHECKED, 0);
    if (cause != s->lfeOnly) {
        EnableWindow(s->lfeOnly, lfeOn);
        SendMessageA(s->lfeOnly, BM_SETCHECK, lfeOn && (c.channels & ~kLfe) == 0 ? BST_CHECKED : BST_UNCHECKED, 0);
    }
}

void apply(PanState* s)
{
    if (s->ops.apply)
        s->ops.apply(&s->target, &s->current);
}

// The pan control's channels back into the state, with the state's own LFE bit.
void readPanControl(PanState* s)
{
    tPANPOSITION p{};
    SendMessageA(s->pan, YQPM_GETPOSITION, 0, (LPARAM)&p);
    s->current.x = (float)p.x;
    s->current.y = (float)p.y;
    s->current.channels = Surround_PanBitsToSpeakerMask(p.sounding) | (s->current.channels & kLfe);
    s->current.mode = (LONG)p.zone;
}

void clearPanMasks(PanState* s)
{
    SendMessageA(s->pan, YQPM_SETMUTES, TRUE, 0);
    SendMessageA(s->pan, YQPM_SETTOGGLES, TRUE, 0);
}

void setLayout(PanState* s)
{
    SendMessageA(s->pan, YQPM_SETPRESENT, TRUE, (LPARAM)Surround_SpeakerMaskToPanBits(s->outputMask));
    const int show = hasLfe(s) ? SW_SHOWNA : SW_HIDE;
    ShowWindow(s->lfe, show);
    ShowWindow(s->lfeOnly, show);
}

// The skin's speaker images and pad background for the pan control.
void setLook(PanState* s)
{
    tPANSKIN skin{};
    const BITMAPINFOHEADER* dib = g_Skin.imgPanBackground.dib;
    if (dib) {
        // The pixels follow the header and the colour table, whose size must be worked out when
        // biClrUsed is zero. An 8-bit image with a 40-byte header then has 256 entries of 4 bytes,
        // so its pixels start at byte 1064.
        DWORD colors = dib->biClrUsed ? dib->biClrUsed : (dib->biBitCount <= 8 ? 1u << dib->biBitCount : 0);
        // Three DWORD masks follow the header here, each as large as an RGBQUAD: a 16-bit image
        // with a 40-byte header and no colours has its pixels at byte 52.
        if (dib->biCompression == BI_BITFIELDS)
            colors += 3;
        skin.background = reinterpret_cast<const BITMAPINFO*>(dib);
        skin.bits = reinterpret_cast<const BYTE*>(dib) + dib->biSize + colors * sizeof(RGBQUAD);
    }
    skin.images = g_Skin.himlPanSpeakers;
    skin.outerBand = 11;
    skin.innerBand = g_Skin.cxPanSpeaker > g_Skin.cyPanSpeaker ? g_Skin.cxPanSpeaker : g_Skin.cyPanSpeaker;
    skin.puckWidth = 10;
    skin.puckHeight = 10;
    skin.lines = 1;
    skin.frame = 1;
    // Without speaker images nothing is sent, not even the background.
    if (skin.images)
        SendMessageA(s->pan, YQPM_SETSKIN, 0, (LPARAM)&skin);
}

// The first image and check state come from the pinned flag, so the flag must be set before this
// is called.
HWND createPinToolbar(PanState* s, HWND parent)
{
    TBBUTTON button{};
    button.iBitmap = s->pinned ? kImagePinned : kImagePin;
    button.idCommand = PANWND_CMD_PIN;
    button.fsState = (BYTE)(TBSTATE_ENABLED | (s->pinned ? TBSTATE_CHECKED : 0));
    button.fsStyle = BTNS_CHECK;
    HWND bar = CreateToolbarEx(parent, 0x5000096C, IDC_PANWND_TOOLBAR, 0, nullptr, 0, &button, 1, 0, 0, 0, 0,
                               sizeof(TBBUTTON));
    if (!bar)
        return nullptr;
    SendMessageA(bar, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
    SendMessageA(bar, TB_SETIMAGELIST, 0, (LPARAM)g_Skin.himlMainButtons[0]);
    SendMessageA(bar, TB_SETHOTIMAGELIST, 0, (LPARAM)g_Skin.himlMainButtons[1]);
    SendMessageA(bar, TB_SETDISABLEDIMAGELIST, 0, (LPARAM)g_Skin.himlMainButtons[2]);
    return bar;
}

// The image lists are the skin's and only lent to the bar, so they are taken away before the bar
// is destroyed.
void releaseToolbarImages(HWND bar)
{
    if (!bar)
        return;
    SendMessageA(bar, TB_SETIMAGELIST, 0, 0);
    SendMessageA(bar, TB_SETHOTIMAGELIST, 0, 0);
    SendMessageA(bar, TB_SETDISABLEDIMAGELIST, 0, 0);
}

// Places the parts inside a 2-pixel margin. In a client area of 132 by 189 the header takes rows 2
// to 27, the pad is 128 square from row 27 to 155, and the boxes start at 157 and 173, each 14
// high. Without the boxes' 32 rows the same width needs a height of 157. The parent is passed in
// because its first WM_SIZE comes before create has stored its handle.
void layoutParent(PanState* s, HWND parent)
{
    RECT c;
    GetClientRect(parent, &c);
    InflateRect(&c, -2, -2);
    const int width = c.right - c.left;
    if (s->toolbar)
        MoveWindow(s->toolbar, c.right - 25, c.top, 25, 23, TRUE);
    s->header = RECT{c.left, c.top, c.right - 27, c.top + 25};
    const int padTop = c.top + 25;
    MoveWindow(s->pan, c.left, padTop, width, width, TRUE);
    MoveWindow(s->lfeOnly, c.left, c.bottom - 14, width, 14, TRUE);
    MoveWindow(s->lfe, c.left, c.bottom - 16 - 14, width, 14, TRUE);
}

// The result is not a true rectangle: left and top are the outer corner on the screen, right and
// bottom the client width and height. A window at 300, 200 with a client area of 132 by 189 gives
// 300, 200, 132, 189. Storing the client size lets it be reused under a different frame, since
// popup and tool window have different borders.
void clientPlace(HWND w, RECT* place)
{
    RECT r, c;
    GetWindowRect(w, &r);
    GetClientRect(w, &c);
    *place = RECT{r.left, r.top, c.right, c.bottom};
}

// The window's outer size for a client size.
SIZE outerSize(HWND w, int clientWidth, int clientHeight)
{
    RECT r{0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&r, (DWORD)GetWindowLongA(w, GWL_STYLE), FALSE, (DWORD)GetWindowLongA(w, GWL_EXSTYLE));
    return SIZE{r.right - r.left, r.bottom - r.top};
}

DWORD windowStyle(bool pinned)
{
    return pinned ? WS_POPUPWINDOW | WS_CLIPCHILDREN | WS_DLGFRAME | WS_THICKFRAME : WS_POPUP | WS_BORDER;
}
DWORD windowExStyle(bool pinned)
{
    return pinned ? WS_EX_WINDOWEDGE | WS_EX_TOOLWINDOW : WS_EX_TOOLWINDOW | WS_EX_NOPARENTNOTIFY | WS_EX_DLGMODALFRAME;
}

void setPinImage(PanState* s)
{
    SendMessageA(s->toolbar, TB_CHANGEBITMAP, PANWND_CMD_PIN, s->pinned ? kImagePinned : kImagePin);
    SendMessageA(s->toolbar, TB_CHECKBUTTON, PANWND_CMD_PIN, s->pinned);
}

// Unpinning destroys the tool window and asks the opener to open the target again; pinning keeps
// the state and moves it into a new tool window, then ends the popup's loop.
void onPin(PanState* s)
{
    HWND old = s->window;
    if (s->pinned) {
        s->pinned = FALSE;
        setPinImage(s);
        // Saved here because WM_DESTROY records the place only while the pinned flag is set, and
        // it has just been cleared.
        clientPlace(old, &g_pinnedPlace);
        g_pinMode = false;
        g_pinned = nullptr;
        // Copied because DestroyWindow frees the state before the reopen operation is called.
        const tPANTARGET target = s->target;
        const tPANOPS ops = s->ops;
        DestroyWindow(old);
        if (ops.reopen)
            ops.reopen(&target);
        return;
    }
    s->pinned = TRUE;
    RECT place;
    clientPlace(old, &place);
    // Created at a token size, since the size wanted is the popup's client size and the outer size
    // depends on the new window's own frame. The null parameter makes WM_CREATE build nothing.
    HWND w = CreateWindowExA(windowExStyle(true), TALUN_PANWND_CLASS, s->title, windowStyle(true), place.left,
                             place.top, 10, 10, GetWindow(old, GW_OWNER), nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!w) {
        s->pinned = FALSE;
        return;
    }
    const SIZE size = outerSize(w, place.right, place.bottom);
    SetWindowPos(w, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The pan parent and the state move over to the tool window.
    SetWindowLongPtrA(old, GWLP_USERDATA, 0);
    // With the popup's pointer cleared, its WM_DESTROY neither detaches the target nor frees the
    // state. The new window needs the pointer before SetParent, because parentProc finds the state
    // through its parent window.
    SetWindowLongPtrA(w, GWLP_USERDATA, (LONG_PTR)s);
    s->window = w;
    SetParent(s->parent, w);
    releaseToolbarImages(s->toolbar);
    DestroyWindow(s->toolbar);
    s->toolbar = createPinToolbar(s, s->parent);
    RECT c;
    GetClientRect(w, &c);
    MoveWindow(s->parent, 0, 0, c.right, c.bottom, TRUE);
    ShowWindow(w, SW_SHOW);
    g_pinMode = true;
    g_pinned = w;
    ModalLoop_EndDialog(old, IDOK);
}

// IDCANCEL applies the opening state before closing; other results keep what was applied along the
// way. The handle is taken into a local because the state goes away with the window.
void restoreAndClose(PanState* s, int result)
{
    if (result == IDCANCEL) {
        s->current = s->opening;
        apply(s);
    }
    HWND w = s->window;
    if (!s->pinned)
        ModalLoop_EndDialog(w, result);
    DestroyWindow(w);
}

// Procedure of the child that holds the controls. It looks the state up through its parent on each
// message, so it follows the move into the tool window without being told.
LRESULT CALLBACK parentProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    PanState* s = stateOf(GetParent(w));
    switch (message) {
    case WM_SIZE:
        if (s)
            layoutParent(s, w);
        return 0;
    case WM_ERASEBKGND: {
        RECT r;
        GetClientRect(w, &r);
        FillRect((HDC)wParam, &r, GetSysColorBrush(COLOR_BTNFACE));
        if (s && s->ops.erase)
            s->ops.erase(&s->header, &s->target, (HDC)wParam);
        return 1;
    }
    case WM_NOTIFY: {
        const NMHDR* n = reinterpret_cast<const NMHDR*>(lParam);
        if (!s || !n)
            return 0;
        if (n->code == TTN_GETDISPINFOA && n->idFrom == PANWND_CMD_PIN) {
            auto* info = reinterpret_cast<NMTTDISPINFOA*>(lParam);
            YqLoadString(App_GetLanguage(), s->pinned ? kStringRevert : kStringKeep, info->szText,
                         sizeof(info->szText));
            return 0;
        }
        if (n->hwndFrom == s->pan && (int)n->code == YQCN_SCROLL) {
            readPanControl(s);
            // Naming the pan control as the cause keeps its position from being sent back to it
            // while the user is moving it.
            showState(s, s->pan);
            apply(s);
        }
        return 0;
    }
    case WM_COMMAND:
        if (!s)
            return 0;
        switch (LOWORD(wParam)) {
        case IDC_PANWND_LFE: {
            const bool on = SendMessageA(s->lfe, BM_GETCHECK, 0, 0) == BST_CHECKED;
            // Read before showState changes the box: it tells whether dropping the LFE bit would
            // leave no speaker at all.
            const bool wasOnly = SendMessageA(s->lfeOnly, BM_GETCHECK, 0, 0) == BST_CHECKED;
            if (on) {
                s->current.lfe = 1.0f;
                s->current.channels |= kLfe;
            } else {
                s->current.lfe = 0.0f;
                s->current.channels &= ~kLfe;
                // With LFE the only channel, removing it leaves an empty mask, so the pad's mutes
                // and toggles are cleared and the speakers it then reports are taken.
                if (wasOnly) {
                    clearPanMasks(s);
                    readPanControl(s);
                }
            }
            showState(s, s->lfe);
            apply(s);
            return 0;
        }
        case IDC_PANWND_LFEONLY: {
            if (SendMessageA(s->lfeOnly, BM_GETCHECK, 0, 0) == BST_CHECKED) {
                s->current.channels = kLfe;
            } else {
                clearPanMasks(s);
                // readPanControl keeps only the LFE bit of the old mask, so this makes the result
                // the pad's speakers plus LFE: 0x33 from the pad becomes 0x3B.
                s->current.channels = kLfe;
                readPanControl(s);
            }
            showState(s, s->lfeOnly);
            apply(s);
            return 0;
        }
        case PANWND_CMD_PIN:
            onPin(s);
            return 0;
        case IDOK:
        case IDCANCEL:
            restoreAndClose(s, LOWORD(wParam));
            return 0;
        }
        return 0;
    }
    return DefWindowProcA(w, message, wParam, lParam);
}

// Builds the state and the controls during WM_CREATE. A failure makes WM_CREATE return -1, and the
// window's destruction then frees a state already stored.
bool create(HWND w, const OpenRequest* request)
{
    auto* s = static_cast<PanState*>(GlobalAlloc(GPTR, sizeof(PanState)));
    if (!s)
        return false;
    // Stored before any child is created, since the children's first messages already look for it.
    SetWindowLongPtrA(w, GWLP_USERDATA, (LONG_PTR)s);
    s->window = w;
    s->target = request->target;
    s->ops = request->ops;
    s->outputMask = request->outputMask;
    s->pinned = g_pinMode;
    s->focus = request->focus;
    s->notFourChannels = request->outputMask != Surround_SpeakerMaskForChannels(4);
    s->header = RECT{1, 2, 61, 25};
    lstrcpynA(s->title, request->title ? request->title : "", sizeof(s->title));
    SetWindowTextA(w, s->title);
    // The memory comes zeroed, so a target without a read operation starts from an all-zero state.
    if (s->ops.read)
        s->ops.read(&s->target, &s->opening);
    s->current = s->opening;
    RECT c;
    GetClientRect(w, &c);
    s->parent = CreateWindowExA(WS_EX_CONTROLPARENT, TALUN_PANPARENT_CLASS, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
                                0, 0, c.right, c.bottom, w, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!s->parent)
        return false;
    SendMessageA(s->parent, WM_SETFONT, (WPARAM)YqGetUIFont(100), FALSE);
    s->pan = CreateWindowExA(0, YQKRN_PAN_CLASS, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | YQPS_FRAME, 1, 27, 128, 128,
                             s->parent, (HMENU)(INT_PTR)IDC_PANWND_PAN, GetModuleHandleA(nullptr), nullptr);
    char text[80] = "";
    YqLoadString(App_GetLanguage(), kStringLfe, text, sizeof(text));
    s->lfe = CreateWindowExA(0, "Button", text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 1, 155, 128, 14,
                             s->parent, (HMENU)(INT_PTR)IDC_PANWND_LFE, GetModuleHandleA(nullptr), nullptr);
    YqLoadString(App_GetLanguage(), kStringLfeOnly, text, sizeof(text));
    s->lfeOnly = CreateWindowExA(0, "Button", text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 1, 171, 128,
                                 14, s->parent, (HMENU)(INT_PTR)IDC_PANWND_LFEONLY, GetModuleHandleA(nullptr), nullptr);
    for (HWND control : {s->lfe, s->lfeOnly})
        SendMessageA(control, WM_SETFONT, (WPARAM)YqGetUIFont(100), FALSE);
    if (!s->pan || !s->lfe || !s->lfeOnly)
        return false;
    // openPanWindow reads the remembered width only after creation, so this also resets the size
    // it is about to choose.
    if (GetAsyncKeyState(VK_SHIFT) & 0x8000) {
        // Shift held: the standard size, remembered for the pinned window.
        const int height = s->notFourChannels ? 189 : 157;
        const SIZE size = outerSize(w, 132, height);
        SetWindowPos(w, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        clientPlace(w, &g_pinnedPlace);
    }
    setLayout(s);
    setLook(s);
    s->toolbar = createPinToolbar(s, s->parent);
    GetClientRect(w, &c);
    MoveWindow(s->parent, 0, 0, c.right, c.bottom, TRUE);
    showState(s, nullptr);
    if (s->ops.attach)
        s->ops.attach(&s->target, TRUE);
    return true;
}

// Keeps the client height at the width plus the extra while the user drags. A side edge sets the
// height, top or bottom sets the width, and a corner grows whichever is too small. With an extra
// of 57, a corner drag to 200 by 300 becomes 243 by 300, and one to 200 by 240 becomes 200 by 257.
void onSizing(HWND w, PanState* s, WPARAM edge, RECT* r)
{
    const SIZE frame = outerSize(w, 0, 0);
    int cw = (r->right - r->left) - frame.cx;
    int ch = (r->bottom - r->top) - frame.cy;
    const int extra = s && s->notFourChannels ? 57 : 25;
    switch (edge) {
    case WMSZ_LEFT:
    case WMSZ_RIGHT:
        r->bottom = r->top + frame.cy + cw + extra;
        break;
    case WMSZ_TOP:
    case WMSZ_BOTTOM:
        r->right = r->left + frame.cx + (ch - extra);
        break;
    default: {
        const bool top = edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT;
        const bool left = edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT;
        if (ch > cw + extra) {
            // Taller than the width allows: the side edge follows the height.
            cw = ch - extra;
            if (left)
                r->left = r->right - frame.cx - cw;
            else
                r->right = r->left + frame.cx + cw;
        } else {
            ch = cw + extra;
            if (top)
                r->top = r->bottom - frame.cy - ch;
            else
                r->bottom = r->top + frame.cy + ch;
        }
        break;
    }
    }
}

LRESULT CALLBACK windowProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    PanState* s = stateOf(w);
    switch (message) {
    case WM_CREATE: {
        const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        if (!cs->lpCreateParams)
            return 0;  // a pinned window made from a popup: the popup's parts move in
        return create(w, static_cast<const OpenRequest*>(cs->lpCreateParams)) ? 0 : -1;
    }
    case WM_SIZE:
        // Until SetParent has run in onPin, the pan parent still belongs to the popup and must not
        // be sized from here.
        if (s && s->parent && GetParent(s->parent) == w)
            MoveWindow(s->parent, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return 0;
    case WM_ACTIVATE:
        ModalLoop_SetModelessDialog(LOWORD(wParam) != WA_INACTIVE ? w : nullptr);
        return 0;
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        const SIZE frame = outerSize(w, 0, 0);
        // This message can arrive before WM_CREATE has stored a state; the taller layout is
        // assumed then.
        const bool notFour = !s || s->notFourChannels;
        info->ptMinTrackSize.x = frame.cx + 107;
        info->ptMinTrackSize.y = frame.cy + (notFour ? 163 : 131);
        const int maxHeight = GetSystemMetrics(SM_CYSCREEN) * 3 / 4;
        info->ptMaxTrackSize.y = maxHeight;
        // The widest window is the one whose matching height is three quarters of the screen: at
        // 1080 rows that is 810 less the frame's height and the extra.
        info->ptMaxTrackSize.x = frame.cx + (maxHeight - frame.cy) - (notFour ? 57 : 25);
        return 0;
    }
    case WM_SIZING:
        onSizing(w, s, wParam, reinterpret_cast<RECT*>(lParam));
        return TRUE;
    case WM_COMMAND:
        if (s && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
            restoreAndClose(s, LOWORD(wParam));
            return 0;
        }
        break;
    case WM_CLOSE:
        // Closing by the frame keeps the changes, as IDOK does.
        if (s)
            restoreAndClose(s, IDOK);
        return 0;
    case WM_DESTROY:
        if (!s)
            return 0;
        if (g_pinned == w)
            g_pinned = nullptr;
        // The children still exist while their parent handles WM_DESTROY, so the toolbar can still
        // be reached here.
        releaseToolbarImages(s->toolbar);
        if (s->pinned)
            clientPlace(w, &g_pinnedPlace);
        if (s->ops.attach)
            s->ops.attach(&s->target, FALSE);
        if (s->focus && IsWindow(s->focus))
            SetFocus(s->focus);
        SetWindowLongPtrA(w, GWLP_USERDATA, 0);
        GlobalFree(s);
        return 0;
    }
    return DefWindowProcA(w, message, wParam, lParam);
}

// Points the open pinned window at another target without recreating it. The old target is
// detached through the old operations before both are overwritten, and the new one is attached
// once its state is shown.
void retarget(HWND w, const OpenRequest* request)
{
    PanState* s = stateOf(w);
    if (!s)
        return;
    if (s->ops.attach)
        s->ops.attach(&s->target, FALSE);
    s->ops = request->ops;
    s->target = request->target;
    lstrcpynA(s->title, request->title ? request->title : "", sizeof(s->title));
    if (s->ops.read)
        s->ops.read(&s->target, &s->opening);
    s->current = s->opening;
    s->outputMask = request->outputMask;
    s->focus = request->focus;
    setLayout(s);
    showState(s, nullptr);
    InvalidateRect(s->pan, nullptr, TRUE);
    SetWindowTextA(w, s->title);
    SetWindowPos(w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    if (s->ops.attach)
        s->ops.attach(&s->target, TRUE);
}

}  // namespace

HRESULT widgets::openPanWindow(const tPANTARGET* target, const tPANOPS* ops, LPCSTR title, DWORD, const RECT* anchor,
                               HWND focus)
{
    if (!target || !registerClasses())
        return E_FAIL;
    if (g_opening) {
        if (HWND popup = Panes_GetPopup())
            ::ModalLoop_EndDialog(popup, IDCANCEL);
        return S_FALSE;
    }
    OpenRequest request{};
    // Copied at once because the pointer may lie inside the pinned window's own state, as when
    // PanWnd_RefreshTarget passes it to reopen, and retarget overwrites that state.
    request.target = *target;
    if (ops)
        request.ops = *ops;
    request.title = title;
    request.focus = focus;
    request.outputMask = Surround_SpeakerMaskForChannels(outputChannels());
    if (g_pinned && g_pinMode) {
        retarget(g_pinned, &request);
        return S_OK;
    }
    if (Panes_GetPopup())
        return S_FALSE;
    g_opening = true;
    const bool pinned = g_pinMode;
    // A popup opens at the anchor's lower right corner; a pinned window returns to its remembered
    // place if one has been recorded.
    POINT at{anchor ? anchor->right : 0, anchor ? anchor->bottom : 0};
    if (pinned && (g_pinnedPlace.right || g_pinnedPlace.bottom))
        at = POINT{g_pinnedPlace.left, g_pinnedPlace.top};
    HWND w = CreateWindowExA(windowExStyle(pinned), TALUN_PANWND_CLASS, "", windowStyle(pinned), at.x, at.y, 100, 151,
                             MainFrame_GetWindow(), nullptr, GetModuleHandleA(nullptr), &request);
    if (!w) {
        g_opening = false;
        return E_FAIL;
    }
    PanState* s = stateOf(w);
    // Popups take the remembered width too. The width is 132 when none is recorded and never less
    // than 107, the narrowest the user can drag to.
    int width = g_pinnedPlace.right ? g_pinnedPlace.right : 132;
    if (width < 107)
        width = 107;
    const SIZE size = outerSize(w, width, heightFor(width, s ? s->notFourChannels : TRUE));
    RECT r{at.x, at.y, at.x + size.cx, at.y + size.cy};
    YqForceRectOntoDesktop(&r, 0, 0);
    SetWindowPos(w, nullptr, r.left, r.top, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    if (pinned) {
        ShowWindow(w, SW_SHOW);
        g_pinned = w;
    } else {
        ShowWindow(w, SW_SHOW);
        if (s && s->pan)
            SetFocus(s->pan);
        Panes_RunPopup(w, TRUE, FALSE, nullptr, nullptr, focus);
    }
    g_opening = false;
    return S_OK;
}

// Leaves the applied changes in force. WM_DESTROY records the place and frees the state, and the
// pin mode stays as it is.
void PanWnd_Close(void)
{
    if (g_pinned)
        DestroyWindow(g_pinned);
    g_pinned = nullptr;
}

HWND PanWnd_GetPinned(void) { return g_pinned; }

// Asks the opener to reopen the target if it is of the given kind. A track no longer in the
// current project, or a target without a reopen operation, closes the window instead.
void PanWnd_RefreshTarget(LONG kind)
{
    PanState* s = g_pinned ? stateOf(g_pinned) : nullptr;
    if (!s || s->target.kind != kind)
        return;
    bool exists = true;
    if (kind == PANTARGET_TRACK) {
        YQPROJECT* project = App_GetCurrentProject();
        exists = project && s->target.object &&
                 Project_GetTrackIndex(project, static_cast<YQTRACK*>(s->target.object)) >= 0;
    }
    if (!exists || !s->ops.reopen) {
        PanWnd_Close();
        return;
    }
    s->ops.reopen(&s->target);
}

// Follows a change of the mixer's configuration. Keys outside 3 to 5 close the window; otherwise
// the state is read afresh, so a later cancel returns to this reading.
void PanWnd_OnRefresh(DWORD refreshFlags)
{
    if (!(refreshFlags & kRefreshMixerConfig) || !g_pinned)
        return;
    PanState* s = stateOf(g_pinned);
    if (!s)
        return;
    IYQMixer* mixer = Engine_GetMixer();
    const LONG key = mixer ? Engine_GetMixerConfigKey(mixer) : 0;
    if (key < 3 || key > 5) {
        PanWnd_Close();
        return;
    }
    const LONG channels = outputChannels();
    s->notFourChannels = channels != 4;
    if (s->ops.read)
        s->ops.read(&s->target, &s->opening);
    s->current = s->opening;
    s->outputMask = Surround_SpeakerMaskForChannels(channels);
    setLayout(s);
    showState(s, nullptr);
    RECT c;
    GetClientRect(g_pinned, &c);
    // Keeps the width and refits the height: 200 wide becomes 225 high with four channels and 257
    // with any other number.
    const SIZE size = outerSize(g_pinned, c.right, c.right + 25 + (s->notFourChannels ? 32 : 0));
    SetWindowPos(g_pinned, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}
