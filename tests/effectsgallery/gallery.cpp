// gallery.cpp - the host window, the library and the input helpers of the
// controls' gallery.
#include "gallery.h"

#include <initguid.h>
#include <yqcorv1.h>

#include <olectl.h>

#include <cstdio>

#include "slider.h"

namespace gallery {

// Drives the controls of yqcorv1.dll from a test program: it loads the library, puts controls into
// one shared top-level window, feeds them input and records what they report. Host's input helpers
// end by pumping the thread's messages, so the control has handled the input, and Host::proc has
// logged its notifications, before the helper returns. The window outlives each Host, and g_host
// tells proc whose log to fill. A property frame runs its own modal loop, so a timer callback
// drives it and shares its state with runPropertyFrame through g_run.
HMODULE Library::module()
{
    // The load runs once, at the first call, and its result is kept even when it is null, so a
    // failed load is not tried again.
    static HMODULE m = LoadLibraryA("yqcorv1.dll");
    return m;
}

IClassFactory* Library::factory(REFCLSID clsid)
{
    using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    HMODULE m = module();
    // Asking the DLL's own entry point for the factory means the class need not be in the
    // registry. The caller owns the reference that comes back.
    auto get = m ? reinterpret_cast<GetClassObject>(GetProcAddress(m, "DllGetClassObject")) : nullptr;
    IClassFactory* factory = nullptr;
    if (!get || FAILED(get(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory))))
        return nullptr;
    return factory;
}

IUnknown* Library::createFilter(REFCLSID clsid)
{
    IClassFactory* f = factory(clsid);
    if (!f)
        return nullptr;
    IUnknown* filter = nullptr;
    f->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&filter));
    // The filter holds its own reference, so the factory can go whether or not the creation
    // worked.
    f->Release();
    return filter;
}

IUnknown* Library::createFilter() { return createFilter(CLSID_CorvCompressor); }

// The check does not stop the test: with a null filter the object is still built, and the
// destructor skips the release.
Library::Library() : filter_(createFilter()) { EXPECT_NE(nullptr, filter_) << "a filter of yqcorv1.dll"; }

Library::~Library()
{
    if (filter_)
        filter_->Release();
}

std::string Library::className(const char* kind) { return std::string("YqCorv1_") + kind + "_Class"; }

bool Library::registered(const char* kind)
{
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    return GetClassInfoExA(module(), className(kind).c_str(), &wc) != FALSE;
}

namespace {
// The Host that now owns the shared window. While it is null, proc passes messages on to
// DefWindowProcA.
Host* g_host = nullptr;
}

Host::Host(int width, int height, const char* title)
{
    static HWND shared = nullptr;
    // A window destroyed since the last Host is made anew. The class is then still registered, so
    // the repeated RegisterClassA merely fails and the creation goes on.
    if (!shared || !IsWindow(shared)) {
        WNDCLASSA wc{};
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.lpszClassName = "CorvGalleryHost";
        RegisterClassA(&wc);
        shared = CreateWindowExA(0, "CorvGalleryHost", title, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 40, 40, width,
                                 height, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    }
    window = shared;
    g_host = this;
    SetWindowTextA(window, title);
    SetWindowPos(window, HWND_TOP, 40, 40, width, height, SWP_SHOWWINDOW);
    SetForegroundWindow(window);
    SetFocus(window);
    pump(30);
}

Host::~Host()
{
    if (GetCapture())
        ReleaseCapture();
    // Destroying a child takes it out of the list, so the first child is asked for afresh each
    // time. g_host is still set here, so whatever the children send while they go is logged to
    // this Host.
    while (HWND child = GetWindow(window, GW_CHILD))
        DestroyWindow(child);
    // Cleared before the last pump, so that messages still in the queue cannot reach a Host that
    // is being destroyed.
    g_host = nullptr;
    pump();
}

HWND Host::add(const std::string& cls, DWORD style, int x, int y, int w, int h, int id, HINSTANCE instance,
               LPVOID param, const char* text)
{
    // For a child window the menu argument carries the control's id. Without an instance the
    // library's module is used, the same one that registered() searches for the classes.
    return CreateWindowExA(0, cls.c_str(), text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, window,
                           reinterpret_cast<HMENU>(INT_PTR(id)), instance ? instance : Library::module(), param);
}

void Host::pump(int ms)
{
    const DWORD start = GetTickCount();
    for (;;) {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
        // The queue is emptied at least once, even with ms = 0. The unsigned subtraction survives
        // a wrap of the tick count: from 0xFFFFFFF0 to 0x10 it gives 32.
        if (int(GetTickCount() - start) >= ms)
            return;
        Sleep(5);
    }
}

void expectTrackedDrag(const std::vector<int>& codes)
{
    // The shortest drag that passes is 9,5,4,8. This check also keeps the index size - 2 below in
    // range, but it leaves only this function, not the test that called it.
    ASSERT_GE(codes.size(), 4u) << codeList(codes);
    EXPECT_EQ(9, codes.front()) << codeList(codes);
    EXPECT_EQ(4, codes[codes.size() - 2]) << codeList(codes);
    EXPECT_EQ(8, codes.back()) << codeList(codes);
    // Covers the codes between the press and the last two: for 9,5,5,4,8 it checks indexes 1 and
    // 2.
    for (size_t i = 1; i + 2 < codes.size(); ++i)
        EXPECT_EQ(5, codes[i]) << codeList(codes);
}

void Host::post(HWND control, UINT message, int x, int y, WPARAM keys)
{
    // A press puts the pointer there first, and the system's own move
    // message for it is handled before the press arrives.
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK)
        moveTo(control, POINT{x, y});
    // A posted move counts as a drag, with the left button down. A button-up message keeps the
    // keys just as the caller gave them.
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK || message == WM_MOUSEMOVE)
        keys |= MK_LBUTTON;
    PostMessageA(control, message, keys, MAKELPARAM(x, y));
    pump();
}

void Host::key(HWND control, WPARAM vk)
{
    PostMessageA(control, WM_KEYDOWN, vk, 1);
    // Bits 30 and 31 mark a key that was down and is now released, with a repeat count of 1.
    // Posted key messages do not change the thread's key state; HeldKey does that for modifiers.
    PostMessageA(control, WM_KEYUP, vk, LPARAM(0xC0000001));
    pump();
}

namespace {

bool waitPointer(POINT s, int ms)
{
    for (int waited = 0; waited <= ms; waited += 10) {
        // The position is read before the pump, so when it matches, the moves that led there have
        // already been handled. With ms = 200 the loop looks up to 21 times.
        POINT now{};
        GetCursorPos(&now);
        Host::pump();
        if (now.x == s.x && now.y == s.y)
            return true;
        Sleep(10);
    }
    return false;
}

// Waits (bounded) until the pointer stands at a screen point and the moves
// it made were handled; a pointer that the absolute input's scale put a
// pixel aside is set there.
void settlePointer(POINT s)
{
    if (!waitPointer(s, 200)) {
        SetCursorPos(s.x, s.y);
        waitPointer(s, 1000);
    }
    Host::pump(40);
}

void sendMouse(DWORD flags, POINT screen)
{
    INPUT in{};
    in.type = INPUT_MOUSE;
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    // Absolute input spreads the primary screen over 65536 units, and half the width is added to
    // round to the nearest. On a screen 1920 wide, x = 960 becomes 32768.
    in.mi.dx = LONG((screen.x * 65536LL + w / 2) / w);
    in.mi.dy = LONG((screen.y * 65536LL + h / 2) / h);
    in.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &in, sizeof in);
}

}  // namespace

void Host::moveTo(HWND control, POINT client)
{
    POINT s = client;
    ClientToScreen(control, &s);
    sendMouse(MOUSEEVENTF_MOVE, s);
    settlePointer(s);
}

void Host::realDrag(HWND control, POINT from, POINT to, int steps, bool right)
{
    // The button events carry no MOUSEEVENTF_MOVE, so the pointer has to stand at the start before
    // the press is sent.
    moveTo(control, from);
    POINT s = from;
    ClientToScreen(control, &s);
    sendMouse(right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN, s);
    pump(60);
    for (int i = 1; i <= steps; ++i) {
        // Multiplying before dividing keeps the steps even and ends exactly on the target: from 10
        // to 70 in 6 steps gives 20, 30 and so on to 70.
        POINT p{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps};
        ClientToScreen(control, &p);
        sendMouse(MOUSEEVENTF_MOVE, p);
        // Waiting at each step lets the control see each move; Windows would otherwise merge
        // pending moves into one.
        settlePointer(p);
    }
    POINT e = to;
    ClientToScreen(control, &e);
    sendMouse(right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP, e);
    pump(80);
}

void Host::realClick(HWND control, POINT at, bool right)
{
    moveTo(control, at);
    POINT s = at;
    ClientToScreen(control, &s);
    sendMouse(right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN, s);
    pump(40);
    sendMouse(right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP, s);
    pump(80);
}

// Names no control: the system gives the key to the window that has the focus, so set the focus
// first.
void Host::realKey(WORD vk)
{
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_KEYBOARD;
    in[0].ki.wVk = in[1].ki.wVk = vk;
    in[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, in, sizeof(INPUT));
    pump(80);
}

std::vector<int> Host::codes() const
{
    std::vector<int> out;
    for (const Note& n : log)
        if (n.message == WM_HSCROLL || n.message == WM_VSCROLL)
            out.push_back(n.code);
    return out;
}

std::vector<Note> Host::only(UINT message) const
{
    std::vector<Note> out;
    for (const Note& n : log)
        if (n.message == message)
            out.push_back(n);
    return out;
}

LRESULT CALLBACK Host::proc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    Host* h = g_host && g_host->window == w ? g_host : nullptr;
    if (h) {
        Note n;
        n.message = msg;
        n.lParam = lp;
        switch (msg) {
        case WM_HSCROLL:
        case WM_VSCROLL:
            n.code = LOWORD(wp);
            // Read as signed, so a high word of 0xFFFB is logged as -5.
            n.high = short(HIWORD(wp));
            n.from = reinterpret_cast<HWND>(lp);
            h->log.push_back(n);
            // Runs after the note is logged, so the callback already finds its own notification in
            // the log.
            if (h->onScroll)
                h->onScroll(msg, wp, n.from);
            return 0;
        case WM_COMMAND:
            n.code = HIWORD(wp);
            n.a = LOWORD(wp);
            n.from = reinterpret_cast<HWND>(lp);
            h->log.push_back(n);
            return 0;
        case WM_NOTIFY: {
            // The record belongs to the sender and lasts only for this call, so its fields are
            // copied. The lParam kept in the note must not be followed later.
            const NMHDR* hdr = reinterpret_cast<const NMHDR*>(lp);
            n.code = int(hdr->code);
            n.from = hdr->hwndFrom;
            if (hdr->code == corv::TCN2_ERASEBKGND)
                return 0;  // the background is the control's own
            if (hdr->code == corv::TCN2_MOVED) {
                n.a = reinterpret_cast<const corv::NMTAB2MOVED*>(lp)->oldIndex;
                n.b = reinterpret_cast<const corv::NMTAB2MOVED*>(lp)->newIndex;
            } else if (hdr->code == corv::TCN2_CHECKCLICK) {
                n.a = reinterpret_cast<const corv::NMTAB2CHECK*>(lp)->index;
                n.b = reinterpret_cast<const corv::NMTAB2CHECK*>(lp)->checkState;
            } else {
                n.a = reinterpret_cast<const corv::NMTAB2INDEX*>(lp)->index;
            }
            h->log.push_back(n);
            return 0;
        }
        case corv::ENV_SETNOTIFY:
        case corv::ENV_SETPOSITIONWINDOW:
        case corv::ENV_SETMARKERWINDOW:
        case corv::LOGO_CLICKED:
            n.a = short(LOWORD(lp));
            n.b = short(HIWORD(lp));
            h->log.push_back(n);
            return 0;
        }
    }
    return DefWindowProcA(w, msg, wp, lp);
}

HeldKey::HeldKey(int vk) : vk_(vk)
{
    BYTE state[256];
    GetKeyboardState(state);
    // The high bit marks a key as down in this thread's table, which GetKeyState reads;
    // GetAsyncKeyState does not see it.
    state[vk_] |= 0x80;
    SetKeyboardState(state);
}

HeldKey::~HeldKey()
{
    BYTE state[256];
    GetKeyboardState(state);
    // Clears the bit instead of restoring the earlier state, so two scopes for the same key must
    // not overlap.
    state[vk_] &= ~0x80;
    SetKeyboardState(state);
}

namespace {

// A timer callback gets no pointer of the caller's, so the run's data lies in a global and only
// one run can go on at a time. The drive pointer is borrowed from runPropertyFrame's argument.
struct FrameRun {
    int controlId = 0;
    const std::function<void(HWND, HWND)>* drive = nullptr;
    bool shown = false;
};
FrameRun g_run;

HWND pageOf(HWND frame, int controlId)
{
    struct Find {
        int id;
        HWND found;
    } find{controlId, nullptr};
    // Visits descendants at every depth and stops at the first with the id; that control's parent
    // is taken as the page.
    EnumChildWindows(
        frame,
        [](HWND w, LPARAM lp) -> BOOL {
            auto* f = reinterpret_cast<Find*>(lp);
            if (GetDlgCtrlID(w) != f->id)
                return TRUE;
            f->found = w;
            return FALSE;
        },
        LPARAM(&find));
    return find.found ? GetParent(find.found) : nullptr;
}

void CALLBACK driveFrame(HWND, UINT, UINT_PTR timer, DWORD)
{
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
        HWND page = IsWindowVisible(w) ? pageOf(w, g_run.controlId) : nullptr;
        // If no visible window has the page yet, the timer keeps running and the search is
        // repeated at the next tick.
        if (!page)
            continue;
        // Stopped before drive runs, because drive may pump messages and a further tick would
        // start it again.
        KillTimer(nullptr, timer);
        g_run.shown = true;
        (*g_run.drive)(w, page);
        // Posted, not sent, so the frame closes from its own loop after this callback has
        // returned.
        PostMessageA(w, WM_COMMAND, IDOK, 0);
        return;
    }
}

}  // namespace

HRESULT runPropertyFrame(HWND owner, IUnknown* object, REFCLSID page, int pageControlId,
                         const std::function<void(HWND frame, HWND page)>& drive, bool* shown)
{
    IClassFactory* pages = Library::factory(page);
    DWORD cookie = 0;
    // OleCreatePropertyFrame creates the page by its class id; this registration lets COM find the
    // factory within the process.
    if (!pages || FAILED(CoRegisterClassObject(page, pages, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie))) {
        if (pages)
            pages->Release();
        return E_FAIL;
    }
    g_run = FrameRun{pageControlId, &drive, false};
    UINT_PTR timer = SetTimer(nullptr, 0, 100, driveFrame);
    CLSID id = page;
    HRESULT hr = OleCreatePropertyFrame(owner, 20, 20, L"Page", 1, &object, 1, &id, 0, 0, nullptr);
    // Needed when the page was never found; after a normal run the timer is already gone and the
    // call does nothing.
    KillTimer(nullptr, timer);
    CoRevokeClassObject(cookie);
    pages->Release();
    if (shown)
        *shown = g_run.shown;
    return hr;
}

POINT thumbOf(HWND slider)
{
    // The control keeps a pointer to its state in its window's extra bytes, which can be followed
    // only within the same process.
    const auto* state = reinterpret_cast<const corv::SliderState*>(GetWindowLongPtrA(slider, 0));
    return POINT{(state->thumb.left + state->thumb.right) / 2, (state->thumb.top + state->thumb.bottom) / 2};
}

std::string text(HWND dialog, int id)
{
    // Holds 63 characters and the terminator; longer text is cut.
    char t[64] = {};
    GetDlgItemTextA(dialog, id, t, sizeof t);
    return t;
}

void typeInto(HWND page, int id, const char* value)
{
    SetDlgItemTextA(page, id, value);
    // Setting the text moves no focus, so the notification is sent by hand; the page has handled
    // it when this returns.
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), LPARAM(GetDlgItem(page, id)));
}

std::string codeList(const std::vector<int>& codes)
{
    std::string s;
    for (int c : codes) {
        if (!s.empty())
            s += ",";
        s += std::to_string(c);
    }
    return s;
}

}  // namespace gallery
