// statusbar.cpp - the main frame's status bar: its message line, the
// progress of a background job with the cancel button, and the record
// time, memory and disk read-outs with their warning colours.
#include <windows.h>
#include <string.h>
#include <initializer_list>
#include <string>
#include "talunk.h"
#include "talun/statusbar.h"
#include "talun/diskreader.h"
#include "talun/engine.h"
#include "talun/job.h"
#include "talun/mainframe.h"
#include "talun/playengine.h"
#include "talun/project.h"
#include "talun/timeline.h"
#include "talun/trackview.h"

namespace {

// The functions below share this one record. StatusBar_Create clears it before making the window,
// WM_CREATE fills it in, and WM_DESTROY nulls its window handles. A null hwnd is how the setters
// know there is no bar, and they then do nothing.
tSTATUSBAR g_bar;              // the program's one status bar
bool g_classRegistered = false;

// Texts of the read-outs.
constexpr UINT kRecordWidthText = 22003;  // "Record Time: 99$:59$:59 "
constexpr UINT kDiskWidthText = 22004;    // "Disk: 99 %%"
constexpr UINT kRecordText = 22007;       // "Record Time: $02d$:$02d$:$02d"
constexpr UINT kMemoryText = 22008;       // "RAM:$3d/$d MB"
constexpr UINT kDiskText = 22009;         // "Disk: $02d %%"

// A COLORREF keeps red in its low byte and green in the next, so 0xFFFF is red plus green.
constexpr COLORREF kRed = 0xFF, kYellow = 0xFFFF, kGreen = 0xFF00;
constexpr DWORD kRecordTimeCacheMs = 5001;

// The record time, computed at most every 5001 ms; the disk average; the
// machine's memory (computed once).
DWORD g_recordTick = 0;
// While this is false the next update asks for the free space whatever the clock says; a tick of 0
// could not mark that, as GetTickCount can return it.
bool g_recordKnown = false;
LONG g_recordHours = 0, g_recordMinutes = 0, g_recordSeconds = 0;
// Carried from one update to the next while playing and left alone while stopped; only
// StatusBar_ResetCaches puts it back to 0.
LONG g_diskAverage = 0;
LONG g_machineMB = 0;
LONG g_freeSpaceQueries = 0;

HFONT uiFont() { return YqGetUIFont(100); }

// Falls back to 7 by 13 when the font's size is not known, so that the bar's height and the
// button's size never come from a zero height.
SIZE charSize()
{
    const SIZE* s = YqGetUIFontSize(100);
    return s && s->cy > 0 ? *s : SIZE{7, 13};
}

// A text that is not found becomes an empty string, so callers can pass the result on as a format
// without a null test.
std::string languageText(UINT id)
{
    LPCSTR text = YqGetString(App_GetLanguage(), id);
    return text ? text : "";
}

// Formats a text of the language resources with the token printf (its
// output needs 2048 bytes), cut to `size`.
template <typename... Args> void formatInto(char* out, int size, UINT id, Args... args)
{
    char buffer[2048];
    const std::string format = languageText(id);
    YqPrintF(buffer, format.c_str(), args...);
    lstrcpynA(out, buffer, size);
}

// Measures in the font selected into dc, so the caller selects the UI font first. The width is 0
// if the measuring fails.
LONG textWidth(HDC dc, LPCSTR text)
{
    SIZE s = {0, 0};
    GetTextExtentPoint32A(dc, text, lstrlenA(text), &s);
    return s.cx;
}

LONG machineMB()
{
    // 0 means not known yet, so a failed query is tried again on the next call. The 0xA0000 bytes
    // (640 KB) added before the division lift a total just short of a whole megabyte: 16383.5 MB
    // gives 16384.
    if (g_machineMB == 0) {
        MEMORYSTATUSEX m = {};
        m.dwLength = sizeof(m);
        if (GlobalMemoryStatusEx(&m))
            g_machineMB = (LONG)((m.ullTotalPhys + 0xA0000ull) / (1024ull * 1024ull));
    }
    return g_machineMB;
}

void invalidate(tSTATUSBAR* bar, const RECT* r)
{
    if (bar->hwnd)
        InvalidateRect(bar->hwnd, r, FALSE);
}

// Runs inside CreateWindowExA, on WM_CREATE. The character size and the bar's height come first
// because the child windows are placed by them, and the widths stored here are what layout() later
// shares out.
void onCreate(tSTATUSBAR* bar, HWND window)
{
    bar->hwnd = window;
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(bar));
    const SIZE cs = charSize();
    bar->cxChar = cs.cx;
    bar->cyChar = cs.cy;
    bar->cyBar = StatusBar_GetHeight();
    HDC dc = GetDC(window);
    HGDIOBJ old = SelectObject(dc, uiFont());
    bar->cxEllipsis = textWidth(dc, "...");
    char text[2048];
    // The widest progress text expected sets the width of the progress window: 100 percent and job
    // counts of up to four digits.
    YqPrintF(text, "$d %% ($d of $d)", 100, 9999, 9999);
    bar->cxProgressText = textWidth(dc, text);
    const LONG barWidth = bar->cxProgressText + 2;
    const LONG xWidth = textWidth(dc, "X");
    bar->cxCancel = xWidth + 10;
    // The button is never taller than the bar. With a font height of 11 the bar is 19, the button
    // 17 and its top 1; from a height of 13 on the button fills the bar's height.
    bar->cyCancel = cs.cy + 6 < bar->cyBar ? cs.cy + 6 : bar->cyBar;
    const LONG top = (bar->cyBar - bar->cyCancel) / 2;
    bar->hwndCancel = CreateWindowExA(0, "BUTTON", "X", WS_CHILD | BS_PUSHBUTTON, 2, top, bar->cxCancel, bar->cyCancel,
                                      window, (HMENU)(UINT_PTR)STATUSBAR_ID_CANCEL, App_GetInstance(), nullptr);
    if (bar->hwndCancel) {
        SendMessageA(bar->hwndCancel, WM_SETFONT, (WPARAM)uiFont(), FALSE);
        bar->hwndProgress = CreateWindowExA(WS_EX_STATICEDGE | WS_EX_NOPARENTNOTIFY, YQKRN_DONEBAR_CLASS, "",
                                            WS_CHILD | WS_BORDER, bar->cxCancel + 4, top, barWidth, bar->cyCancel,
                                            window, nullptr, App_GetInstance(), nullptr);
    }
    if (bar->hwndProgress) {
        SendMessageA(bar->hwndProgress, WM_SETFONT, (WPARAM)uiFont(), FALSE);
        // With a total of 100 the done value is a percentage, which is what setProgress passes.
        SendMessageA(bar->hwndProgress, YQDB_SETTOTAL, 0, 100);
        SendMessageA(bar->hwndProgress, YQDB_SETDONE, 0, 0);
        // The progress window starts at cxCancel + 4 and is barWidth wide; 2 more pixels of gap
        // give the x at which the message starts while progress is shown.
        bar->cxProgress = barWidth + bar->cxCancel + 6;
        // The read-outs' widths, from their widest texts.
        YqPrintF(text, languageText(kRecordWidthText).c_str());
        bar->readouts[STATUSBAR_RECORDTIME].cxFull = textWidth(dc, text) + 7;
        const LONG mb = machineMB();
        YqPrintF(text, languageText(kMemoryText).c_str(), mb, mb);
        bar->readouts[STATUSBAR_MEMORY].cxFull = textWidth(dc, text) + 7;
        YqPrintF(text, languageText(kDiskWidthText).c_str());
        bar->readouts[STATUSBAR_DISK].cxFull = textWidth(dc, text) + 7;
    }
    // The device context must get its own font back before it is released.
    SelectObject(dc, old);
    ReleaseDC(window, dc);
}

// Places the read-outs from the right edge inwards and leaves the rest to the message. With a
// client 600 wide and read-outs of 120, 90 and 70, the disk takes 529 to 599, memory 436 to 526
// and the record time 313 to 433; the message keeps 1 to 310.
void layout(tSTATUSBAR* bar)
{
    GetClientRect(bar->hwnd, &bar->rcClient);
    const RECT& c = bar->rcClient;
    bar->rcMessage = RECT{c.left + 1, c.top + 1, c.right - 1, c.top + bar->cyChar + 4};
    // Copied before the loop narrows rcMessage: the read-outs are not drawn during progress, so
    // that message may run to the right edge.
    bar->rcMessageProgress = bar->rcMessage;
    bar->rcMessageProgress.left = bar->cxProgress;
    LONG right = bar->rcMessage.right;
    for (int i = 2; i >= 0; --i) {
        tSTATUSREADOUT& r = bar->readouts[i];
        LONG left = right - r.cxFull;
        if (left < bar->rcMessage.left)
            left = bar->rcMessage.left;
        r.rc = RECT{left, bar->rcMessage.top, right, bar->rcMessage.bottom};
        bar->rcMessage.right = left - 3;
        right = left - 3;
    }
    // In a window too narrow for the read-outs the message ends up empty rather than with its
    // right edge before its left.
    if (bar->rcMessage.right < bar->rcMessage.left)
        bar->rcMessage.right = bar->rcMessage.left;
}

// An opaque ExtTextOutA without text fills the rectangle with the current background colour and
// needs no brush, so the caller sets that colour first. Empty or reversed rectangles are skipped,
// which lets paint() pass gaps without testing them.
void fill(HDC dc, LONG l, LONG t, LONG r, LONG b)
{
    if (r <= l || b <= t)
        return;
    RECT rc = {l, t, r, b};
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &rc, nullptr, 0, nullptr);
}

void drawMessage(tSTATUSBAR* bar, HDC dc, const RECT& r)
{
    ExtTextOutA(dc, r.left + bar->cxChar / 2, r.top + 1, ETO_CLIPPED | ETO_OPAQUE, &r, bar->szMessage,
                (UINT)lstrlenA(bar->szMessage), nullptr);
}

// Draws the text twice from the same origin, each time clipped to one side of the split, so that
// the letters run on unbroken across the colour change. For a box from 313 to 433 with cxFill 60,
// the warning colour covers 314 to 373 and the normal one 373 to 432.
void drawReadout(HDC dc, const tSTATUSREADOUT& r)
{
    RECT edge = r.rc;
    DrawEdge(dc, &edge, BDR_SUNKENOUTER, BF_RECT);
    RECT inner = {r.rc.left + 1, r.rc.top + 1, r.rc.right - 1, r.rc.bottom - 1};
    const int len = lstrlenA(r.szText);
    const LONG split = r.rc.left + r.cxFill;
    const COLORREF back = GetBkColor(dc), ink = GetTextColor(dc);
    RECT warm = inner, rest = inner;
    // The split is kept inside the edge: a fill of 0 leaves the warning part empty, and a full one
    // leaves the rest empty.
    warm.right = split < inner.right ? (split > inner.left ? split : inner.left) : inner.right;
    rest.left = warm.right;
    if (warm.right > warm.left) {
        SetBkColor(dc, r.crWarn);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        ExtTextOutA(dc, r.rc.left + 2, r.rc.top + 1, ETO_CLIPPED | ETO_OPAQUE, &warm, r.szText, (UINT)len, nullptr);
    }
    // The caller's colours come back even when the rest is empty, because paint() fills the next
    // gap with them.
    SetBkColor(dc, back);
    SetTextColor(dc, ink);
    if (rest.right > rest.left)
        ExtTextOutA(dc, r.rc.left + 2, r.rc.top + 1, ETO_CLIPPED | ETO_OPAQUE, &rest, r.szText, (UINT)len, nullptr);
}

// Has to cover the whole client area itself, since WM_ERASEBKGND reports the background as done.
// It fills the strips above and below the message line, then works along the line from left to
// right.
void paint(tSTATUSBAR* bar, HDC dc)
{
    const RECT& c = bar->rcClient;
    HGDIOBJ old = SelectObject(dc, uiFont());
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    SetBkMode(dc, OPAQUE);
    const RECT& m = bar->fProgress ? bar->rcMessageProgress : bar->rcMessage;
    fill(dc, c.left, c.top, c.right, m.top);
    fill(dc, c.left, m.bottom, c.right, c.bottom);
    if (bar->fProgress) {
        // The button and the progress window lie in this strip; the bar's WS_CLIPCHILDREN style
        // keeps the fill off them.
        fill(dc, c.left, m.top, m.left, m.bottom);
        RECT r = m;
        r.right = c.right - 1;
        drawMessage(bar, dc, r);
        fill(dc, r.right, m.top, c.right, m.bottom);
    } else {
        fill(dc, c.left, m.top, m.left, m.bottom);
        drawMessage(bar, dc, m);
        // x is the right end of what is drawn so far, so each pass fills the gap before its
        // read-out. This relies on layout() having placed the array in left-to-right order.
        LONG x = m.right;
        for (const tSTATUSREADOUT& r : bar->readouts) {
            fill(dc, x, m.top, r.rc.left, m.bottom);
            drawReadout(dc, r);
            x = r.rc.right;
        }
        fill(dc, x, m.top, c.right, m.bottom);
    }
    SelectObject(dc, old);
}

LRESULT CALLBACK statusBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null for messages that arrive before WM_CREATE has stored the record and after WM_DESTROY
    // has removed it, hence the tests in the cases below.
    tSTATUSBAR* bar = reinterpret_cast<tSTATUSBAR*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    switch (message) {
    case WM_CREATE: {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        if (!create->lpCreateParams)
            break;
        onCreate(static_cast<tSTATUSBAR*>(create->lpCreateParams), window);
        return 0;
    }
    case WM_SIZE:
        if (bar)
            layout(bar);
        return 0;
    case WM_ERASEBKGND:
        return bar ? 1 : DefWindowProcA(window, message, wParam, lParam);
    case WM_PAINT:
        if (bar) {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(window, &ps);
            paint(bar, dc);
            EndPaint(window, &ps);
            return 0;
        }
        break;
    case WM_PRINTCLIENT:
        if (bar) {
            paint(bar, (HDC)wParam);
            return 0;
        }
        break;
    case WM_COMMAND:
        if (bar && LOWORD(wParam) == STATUSBAR_ID_CANCEL && bar->fProgress) {
            // Asking again changes nothing: the job is cancelled once.
            Job_RequestCancel();
        }
        return 0;
    case WM_DESTROY:
        if (bar) {
            SetWindowLongPtrA(window, GWLP_USERDATA, 0);
            // The children go down with their parent, so their handles are only forgotten here;
            // from now on the setters find no window and return.
            bar->hwnd = bar->hwndCancel = bar->hwndProgress = nullptr;
            bar->fProgress = FALSE;
        }
        return 0;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void setReadout(tSTATUSBAR* bar, int index, LPCSTR text, LONG percent, COLORREF colour)
{
    tSTATUSREADOUT& r = bar->readouts[index];
    lstrcpynA(r.szText, text, sizeof(r.szText));
    // The fill is a share of the full width, rounded to the nearest pixel: 85 percent of 70 is
    // 59.5 and gives 60. drawReadout trims it when the box itself was cut narrower.
    r.cxFill = (LONG)((percent * r.cxFull + 50) / 100);
    r.crWarn = colour;
    invalidate(bar, &r.rc);
}

// The frame's services of the status bar (talun/viewservices.h).
void showProgress(BOOL on, LPCSTR caption);
void setProgress(int percent, int index, int count);
BOOL isProgressShown(void) { return g_bar.hwnd && g_bar.fProgress; }
void updateResourceInfo(void);
const STATUSBARSERVICES kServices = {
    .ShowProgress = showProgress,
    .SetProgress = setProgress,
    .IsProgressShown = isProgressShown,
    .UpdateResourceInfo = updateResourceInfo,
};

// Switches the bar between its two looks only when the state really changes, but takes the caption
// on every call. The caption shares szMessage with the normal message, so the one given when
// progress ends stays as the bar's text, and null clears it.
void showProgress(BOOL on, LPCSTR caption)
{
    tSTATUSBAR* bar = &g_bar;
    if (!bar->hwnd)
        return;
    const BOOL show = on ? TRUE : FALSE;
    if (show != bar->fProgress) {
        bar->fProgress = show;
        for (HWND w : {bar->hwndCancel, bar->hwndProgress}) {
            if (!w)
                continue;
            // Shown without being activated, so a job that starts does not take the activation
            // from the window in use.
            if (show)
                SetWindowPos(w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
            else
                ShowWindow(w, SW_HIDE);
        }
        // Back to 0 while hidden, so the next job does not open with the last one's progress.
        if (!show && bar->hwndProgress)
            SendMessageA(bar->hwndProgress, YQDB_SETDONE, 1, 0);
        InvalidateRect(bar->hwnd, nullptr, FALSE);
    }
    lstrcpynA(bar->szMessage, caption ? caption : "", sizeof(bar->szMessage));
    invalidate(bar, bar->fProgress ? &bar->rcMessageProgress : &bar->rcMessage);
}

// index counts from 0 and is shown from 1: index 1 with count 3 reads as 2 of 3. A single job
// shows the percentage alone.
void setProgress(int percent, int index, int count)
{
    tSTATUSBAR* bar = &g_bar;
    if (!bar->hwndProgress)
        return;
    if (SendMessageA(bar->hwndProgress, YQDB_GETDONE, 0, 0) != percent)
        SendMessageA(bar->hwndProgress, YQDB_SETDONE, 1, percent);
    char text[2048];
    if (count < 2)
        YqPrintF(text, "$d %%", percent);
    else
        YqPrintF(text, "$d %% ($d of $d)", percent, index + 1, count);
    SetWindowTextA(bar->hwndProgress, text);
}

// Bytes per second of recording in the project's audio format: stereo
// samples of its rate and depth.  0 when the format is not known.
DWORD bytesPerSecond(YQPROJECT* project)
{
    YQAUDIOSETTINGS audio = {};
    Project_GetAudioSettings(project, &audio);
    // For example 44100 samples of 16 bits give 44100 * 16 * 2 / 8 = 176400 bytes per second,
    // computed in 64 bits.
    const unsigned long long bytes = (unsigned long long)audio.nSampleRate * audio.nBitsPerSample * 2 / 8;
    // The upper limit, 858993459, keeps the caller's 5 * rate within a DWORD.
    return bytes > 0 && bytes <= 0xFFFFFFFFull / 5 ? (DWORD)bytes : 0;
}

// Gathers the current values and hands them to StatusBar_ApplyValues, which decides on texts and
// colours. Without a project or a window it does nothing.
void updateResourceInfo(void)
{
    YQPROJECT* project = App_GetCurrentProject();
    if (!project || !g_bar.hwnd)
        return;
    tSTATUSVALUES v = {};
    const DWORD now = GetTickCount();
    // The unsigned difference stays right when the tick count wraps around to 0.
    if (!g_recordKnown || now - g_recordTick >= kRecordTimeCacheMs) {
        g_recordTick = now;
        g_recordKnown = true;
        const DWORD rate = bytesPerSecond(project);
        // Free space in units of 5 seconds of audio; counted in 64 bits.
        unsigned long long seconds = 0;
        if (rate) {
            ++g_freeSpaceQueries;
            // At 176400 bytes per second a unit is 882000 bytes; 1000 free units make 5000
            // seconds, shown as 1 hour, 23 minutes and 20 seconds. An unknown rate leaves 0, which
            // is cached like any other result.
            seconds = 5ull * YqGetDiskFreeSpace(App_GetRecordPath(), 5 * rate);
        }
        // Limited to the largest LONG before the cast, so that a huge disk cannot turn into
        // negative hours.
        g_recordHours = (LONG)(seconds / 3600 > 0x7FFFFFFF ? 0x7FFFFFFF : seconds / 3600);
        g_recordMinutes = (LONG)(seconds / 60 % 60);
        g_recordSeconds = (LONG)(seconds % 60);
    }
    v.hours = g_recordHours;
    v.minutes = g_recordMinutes;
    v.seconds = g_recordSeconds;
    DWORD state = 0;
    IYQTransport* transport = Engine_GetTransport();
    v.recording = transport && SUCCEEDED(transport->GetState(&state)) && (state & 0x30) != 0;
    v.usedMB = DiskReader_GetMemoryMB() + TrackRender_GetMemoryMB() + 8;
    v.machineMB = machineMB();
    tTRACKVIEW* view = Timeline_GetMainView();
    v.playing = view && TrackView_IsPlaying(view);
    const LONG capacity = DiskReader_GetCapacity();
    // The queue's filling in percent, 12 of 48 being 25. It counts as 0 when nothing plays, and
    // the capacity test avoids a division by zero.
    v.diskLoad = v.playing && capacity > 0 ? DiskReader_GetQueuedCount() * 100 / capacity : 0;
    StatusBar_ApplyValues(&g_bar, &v);
}

}  // namespace

LONG StatusBar_GetHeight(void)
{
    // layout() gives the message line the character height plus 3, with a pixel above and one
    // below; 19 is the least height for small fonts.
    const LONG h = charSize().cy + 5;
    return h < 19 ? 19 : h;
}

tSTATUSBAR* StatusBar_GetRecord(void) { return &g_bar; }

// Registers the window class on first use, then makes the bar as a child of the frame with no size
// yet; WM_SIZE lays it out. Returns null if the class or the window cannot be made, and then
// registers no services.
HWND StatusBar_Create(HWND frame, UINT controlId)
{
    HINSTANCE instance = App_GetInstance();
    if (!g_classRegistered) {
        WNDCLASSA wc = {};
        wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
        wc.lpfnWndProc = statusBarProc;
        wc.hInstance = instance;
        wc.hCursor = YqGetUICursor(0x7F00);
        if (!wc.hCursor)
            wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
        wc.lpszClassName = STATUSBAR_CLASS;
        if (!YqRegisterClass(&wc))
            return nullptr;
        g_classRegistered = true;
    }
    // Must come before CreateWindowExA: WM_CREATE fills this record during that call, and clearing
    // it afterwards would lose the handles and widths.
    memset(&g_bar, 0, sizeof(g_bar));
    HWND window = CreateWindowExA(WS_EX_NOPARENTNOTIFY, STATUSBAR_CLASS, "",
                                  WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 0, 0, frame,
                                  (HMENU)(UINT_PTR)controlId, instance, &g_bar);
    if (window)
        StatusBar_RegisterServices(&kServices);
    return window;
}

void StatusBar_Destroy(HWND window)
{
    if (window && IsWindow(window)) {
        // The services go first, so that nobody is sent to the bar while its window is being
        // destroyed.
        StatusBar_RegisterServices(nullptr);
        DestroyWindow(window);
    }
    // Done even when the window is null or already gone. It follows DestroyWindow because a class
    // cannot be unregistered while a window of it exists.
    if (g_classRegistered)
        UnregisterClassA(STATUSBAR_CLASS, App_GetInstance());
    g_classRegistered = false;
}

void StatusBar_SetText(LPCSTR text)
{
    // While a job shows its progress szMessage holds the job's caption, so other texts are
    // dropped, not kept for later.
    if (!g_bar.hwnd || g_bar.fProgress)
        return;
    lstrcpynA(g_bar.szMessage, text ? text : "", sizeof(g_bar.szMessage));
    invalidate(&g_bar, &g_bar.rcMessage);
}

// Works from the values alone, apart from the disk average it carries in g_diskAverage. Record
// time and memory are coloured fully or not at all; the disk read-out fills in proportion to its
// load.
void StatusBar_ApplyValues(tSTATUSBAR* bar, const tSTATUSVALUES* v)
{
    char text[48];
    // Record time: a warning only while recording with less than 30 minutes.
    formatInto(text, sizeof(text), kRecordText, (int)v->hours, (int)v->minutes, (int)v->seconds);
    COLORREF colour = 0;
    LONG percent = 0;
    // While recording, 29 minutes left is yellow and 14 is red; from one hour up there is no
    // warning, whatever the minutes say.
    if (v->recording && v->hours == 0 && v->minutes < 30) {
        percent = 100;
        colour = v->minutes < 15 ? kRed : kYellow;
    }
    setReadout(bar, STATUSBAR_RECORDTIME, text, percent, colour);
    // Memory.
    formatInto(text, sizeof(text), kMemoryText, (int)v->usedMB, (int)v->machineMB);
    percent = 0;
    colour = 0;
    // Of 512 MB, 502 used is red (10 or fewer left), 497 is yellow (11 to 15 left) and 496 has no
    // colour.
    if (v->usedMB + 10 >= v->machineMB) {
        percent = 100;
        colour = kRed;
    } else if (v->usedMB + 16 > v->machineMB) {
        percent = 100;
        colour = kYellow;
    }
    setReadout(bar, STATUSBAR_MEMORY, text, percent, colour);
    // Disk: a running average of the queue's load while playing.
    LONG shown = 0;
    colour = kGreen;
    if (v->playing) {
        // A low load is taken as it is while the average is still small; otherwise an eighth of
        // the new load is mixed in, so 40 followed by a load of 80 becomes 35 + 10 = 45. Both
        // divisions round down, so 10 followed by 0 drops to 8, and the next 0 is then taken
        // directly.
        if (v->diskLoad < 30 && g_diskAverage <= 9)
            g_diskAverage = v->diskLoad;
        else
            g_diskAverage = g_diskAverage * 7 / 8 + v->diskLoad / 8;
        shown = g_diskAverage;
        if (shown >= 100) {
            // Held at two digits, like the text the read-out's width was measured from.
            shown = 99;
            colour = kRed;
        } else {
            colour = shown >= 85 ? kRed : shown >= 70 ? kYellow : kGreen;
        }
    }
    formatInto(text, sizeof(text), kDiskText, (int)shown);
    setReadout(bar, STATUSBAR_DISK, text, v->playing ? shown : 0, colour);
}

// Makes the next update ask for the free space at once and starts the disk average afresh. The
// machine's memory and the count of queries are kept.
void StatusBar_ResetCaches(void)
{
    g_recordKnown = false;
    g_diskAverage = 0;
}

LONG StatusBar_GetFreeSpaceQueries(void) { return g_freeSpaceQueries; }
