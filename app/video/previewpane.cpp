// previewpane.cpp - the Video Preview pane: the frame's standard pane 6
// that shows the project's video.  It connects the project's selected
// video output to the engine's output device of that index with a preview
// player and the frame callbacks, lays the output window out in the pane
// by the stretch mode, paints the background around it and the transport
// strip's information line, and cues the player at the Tracks window's
// cursor while the timeline does not play.  UI thread; the player's
// drawing thread calls the frame callbacks (talun/framerender.h).
#include <windows.h>
#include <commctrl.h>
#include <stdio.h>
#include <string.h>
#include <new>
#include "talun/docpane.h"
#include "talun/engine.h"
#include "talun/fieldview.h"
#include "talun/framerender.h"
#include "talun/fxchainpane.h"
#include "talun/previewlayout.h"
#include "talun/previewoverlay.h"
#include "talun/previewplayer.h"
#include "talun/project.h"
#include "talun/skin.h"
#include "talun/videopreview.h"
#include "talun/viewservices.h"
#include "talunk.h"
#include "talunk/pixeltypes.h"
#include "talunk/transport.h"
#include "talunk/uiresources.h"
#include "talunk/video.h"
#include "previewinternal.h"
#include "videofxinternal.h"
#include "videointernal.h"
#include "videopane.h"

namespace {

constexpr char kStripClass[] = "Talun.Class.VideoPreview.Transport";
constexpr char kOutputClass[] = "Talun.Class.VideoPreview.Output";
constexpr int kOutputId = 100, kStripId = 101, kStripToolbarId = 102;
constexpr UINT kCmdProperties = 40112;
constexpr UINT kCmdStop = 40302, kCmdTogglePlay = 40316;  // the main frame's transport commands
// The timer polls the Tracks window's cursor about 20 times a second; cueAtCursor drops the ticks
// on which it has not moved.
constexpr UINT_PTR kCueTimer = 1;
constexpr UINT kCueMs = 50;
constexpr UINT kIdsInfo = 20618, kIdsNoVideo = 20624;

// Settings of the preview.
constexpr LONG kPrefBackground = 10090, kPrefStretch = 10089, kPrefTransport = 10203, kPrefSquare = 10132;
constexpr LONG kPrefDivisorX = 10178, kPrefDivisorY = 10179, kPrefDefaultRate = 10017;
constexpr LONG kPrefBurnIn = 10184, kPrefIsolateField = 10185;

// Commands of the pane.
constexpr UINT kCmdStretchFirst = 1546, kCmdToggleTransport = 1551, kCmdWhite = 1556, kCmdBlack = 1557,
               kCmdDefaultBackground = 1558, kCmdSquarePixels = 1566, kCmdOutputNone = 1736;
constexpr UINT kCmdPreviewInput = 1536, kCmdBurnIn = 1561, kCmdFieldView = 1567, kCmdPixel32 = 1581,
               kCmdPixelFloat = 1582, kCmdProfileFirst = 1586, kCmdProfileLast = 1610, kCmdIsolateNone = 1626,
               kCmdIsolateLast = 1628, kCmdInputNone = 1636, kCmdDeleteFinalFx = 1576, kCmdBypassFinalFx = 1577;
constexpr DWORD kPreviewBypassFinalFx = 1;
constexpr LONG kPixel32 = 28, kPixelFloat = 32;

// The state of the one preview pane. paneCreate makes it, paneAttach adds the windows and
// paneDestroy deletes it, so the window handles can be null while the structure lives. A non-null
// device is the mark of a finished connection: connect sets it only after Open succeeded, and
// layout, painting and cueing test it.
struct PreviewPane {
    tDOCPANE* pane = nullptr;
    YQPROJECT* project = nullptr;
    IYqAXVideoPreview* player = nullptr;
    IVideoOutputDevice* device = nullptr;  // the device list's, not counted
    HWND strip = nullptr, toolbar = nullptr, output = nullptr;
    BOOL stripShown = FALSE, outputShown = FALSE;
    RECT stripRect{}, infoRect{}, boxRect{}, outputRect{}, areaRect{};
    BITMAPINFOHEADER header{};
    // The position last cued, or -1 for none. disconnect puts it back to -1, so the first timer
    // tick after a reconnect cues again even when the cursor has not moved.
    NANOTIME cued = -1;
    BOOL previewInput = FALSE;
    tPREVIEWGUIDES guides{};
};

PreviewPane* g_preview = nullptr;
// Read at each connect, so a new maker takes effect with the next connection and leaves an
// existing player in place.
PREVIEWPLAYERMAKER g_makePlayer = YqDarvix_GetVideoPreviewClass2;
YQPROJECT* g_project = nullptr;  // the project shown, also while no pane exists
// The rate last taken from an event or a reset. adoptEventFormat compares against it, so that
// adopting events of the same rate in a row does not ask for a time settings refresh each time.
double g_rememberedRate = 0;

LONG longPref(LONG setting, LONG fallback) { return Prefs_Long(setting, fallback); }

// Wraps VideoPreviewPane_GetFrameFormat for callers that want only some of the values: each out
// pointer may be null. Without a project the size comes back as 0x0 and the rate as 0.
SIZE frameSize(YQPROJECT* doc, LONG index, double* rate, LONG* ept, YQVIDEOEXTENSION* vex)
{
    SIZE size{};
    LONG type = 0;
    YQVIDEOEXTENSION x{};
    const double r = VideoPreviewPane_GetFrameFormat(doc, index, &type, &x, &size, 0);
    if (rate)
        *rate = r;
    if (ept)
        *ept = type;
    if (vex)
        *vex = x;
    return size;
}

// The transport strip's height: its toolbar's, the edge and one pixel.
LONG stripHeight(PreviewPane* p)
{
    RECT r{};
    if (p->toolbar)
        GetWindowRect(p->toolbar, &r);
    // Falls back to 22, the height the toolbar is created with, while there is no toolbar to
    // measure. With an edge of 2 the strip is then 22 + 2 + 1 = 25 high.
    const LONG bar = r.bottom - r.top > 0 ? r.bottom - r.top : 22;
    return bar + GetSystemMetrics(SM_CYEDGE) + 1;
}

// Works out every rectangle of the pane from the client size, the settings and the project's
// format, then moves the windows to match. Painting and invalidation use the stored rectangles, so
// a change of the stretch mode, the strip, the format or the connection has to come through here.
// It does nothing without a pane window.
void layout(PreviewPane* p)
{
    if (!p || !p->pane || !p->pane->hwnd)
        return;
    RECT client;
    GetClientRect(p->pane->hwnd, &client);
    const LONG width = client.right, height = client.bottom;
    p->stripShown = longPref(kPrefTransport, 1) != 0 && height > 0;
    const LONG strip = p->stripShown ? stripHeight(p) : 0;
    p->stripRect = RECT{0, 0, width, strip};
    if (p->strip) {
        MoveWindow(p->strip, 0, 0, width, strip, TRUE);
        ShowWindow(p->strip, p->stripShown ? SW_SHOWNA : SW_HIDE);
        RECT bar{};
        if (p->toolbar)
            GetWindowRect(p->toolbar, &bar);
        SIZE cell{8, 16};
        YqGetFontSize(YqGetUIFont(100), &cell);
        // The overlay box sits at the right end, 12 average characters wide, and gives way to the
        // toolbar. With a width of 300, cells of 8 and a toolbar of 90, the box runs from 200 to
        // 296 and the information line from 92 to 196.
        const LONG boxRight = width - 4;
        LONG boxWidth = 12 * cell.cx;
        const LONG barRight = bar.right - bar.left + 2;
        if (boxWidth > boxRight - barRight)
            boxWidth = boxRight - barRight > 0 ? boxRight - barRight : 0;
        const LONG top = (strip - cell.cy) / 2;
        p->boxRect = RECT{boxRight - boxWidth, top, boxRight, top + cell.cy};
        p->infoRect = RECT{barRight, top, p->boxRect.left - 4, top + cell.cy};
    }
    p->areaRect = RECT{0, strip, width, height};
    SIZE frame = frameSize(p->project, p->project ? Project_GetSelectedVideoOutput(p->project, FALSE) : -1,
                           nullptr, nullptr, nullptr);
    // Corrects the frame's width by the project's pixel aspect before the fit, so the stretch
    // modes work on the corrected shape: a 160x120 frame with an aspect of 2.0 is fitted as
    // 320x120.
    if (longPref(kPrefSquare, 0) && p->project) {
        YQVIDEOEXTENSION vex{};
        Project_GetVideoFormat(p->project, nullptr, &vex, nullptr);
        if (vex.dPixelAspect > 0)
            frame.cx = (LONG)(frame.cx * vex.dPixelAspect);
    }
    const SIZE out = PreviewLayout_FitOutput(longPref(kPrefStretch, PREVIEW_STRETCH_INTEGRAL), frame,
                                             SIZE{width, height - strip});
    p->outputRect = PreviewLayout_PlaceOutput(out, width, strip, height);
    // Without a connected device the output window stays hidden, and paintPane fills its place
    // with the background and the "no video" text.
    p->outputShown = out.cx >= 1 && out.cy >= 1 && p->device;
    if (p->output) {
        MoveWindow(p->output, p->outputRect.left, p->outputRect.top, out.cx, out.cy, TRUE);
        ShowWindow(p->output, p->outputShown ? SW_SHOWNA : SW_HIDE);
        if (p->player) {
            // The rectangle is in the output window's own coordinates, hence the origin at 0, 0
            // and not at outputRect's corner.
            RECT dest{0, 0, out.cx, out.cy};
            p->player->SetDestRect(&dest, 0);
        }
    }
    // No erase is needed, since paintPane fills the whole area below the strip itself.
    InvalidateRect(p->pane->hwnd, nullptr, FALSE);
    if (p->strip)
        InvalidateRect(p->strip, nullptr, TRUE);
}

// Undoes connect, and does no harm when nothing is connected. The device closes first because it
// was opened with this player and may use it until then. The device pointer is only dropped, as
// the device list keeps that reference, while the player belongs to the pane and is released here.
void disconnect(PreviewPane* p)
{
    if (p->device) {
        p->device->Close();
        p->device = nullptr;
    }
    if (p->player) {
        p->player->Destroy(0);
        p->player->Release();
        p->player = nullptr;
    }
    p->cued = -1;
}

// Hands the entries of the program's palette to the connected player.
void handPalette(PreviewPane* p)
{
    if (!p || !p->player || !p->device)
        return;
    HPALETTE palette = Frame_GetPalette();
    PALETTEENTRY entries[256];
    // The count is 0 without a palette, and then the player keeps the one it has. Otherwise only
    // the entries actually read are handed over, which may be fewer than 256.
    const UINT count = palette ? GetPaletteEntries(palette, 0, 256, entries) : 0;
    if (count)
        p->player->SetPalette(0, count, entries);
}

// Opens the project's selected output with a new player, after dropping any earlier connection. A
// failure on the way leaves the pane disconnected, with no half-built player behind. Callers need
// not look at the result: layout and painting go by p->device.
HRESULT connect(PreviewPane* p)
{
    disconnect(p);
    YQPROJECT* doc = p->project;
    const LONG index = doc ? Project_GetSelectedVideoOutput(doc, FALSE) : -1;
    // 1 is a success code, so FAILED() does not catch it: it means there is nothing to show, not
    // that a connection exists.
    if (index < 0)
        return 1;
    IVideoOutputDevice* device = VideoDevices_GetOutput(index);
    if (!device)
        return E_FAIL;
    double rate = 0;
    LONG ept = 0;
    const SIZE size = frameSize(doc, index, &rate, &ept, nullptr);
    // A format reset leaves no pixel type and no size: nothing to show.
    if (size.cx <= 0 || size.cy <= 0 || rate <= 0)
        return 1;
    if (!p->player) {
        const HRESULT hr = g_makePlayer(&p->player);
        if (FAILED(hr) || !p->player) {
            p->player = nullptr;
            return FAILED(hr) ? hr : E_FAIL;
        }
    }
    // A project format without a pixel type is shown as 28, the 32-bit type. The header is a
    // member because its address goes into the open structure below.
    YqVideo_InitBitmapInfo(&p->header, ept ? ept : 28, size.cx, size.cy, nullptr, 0, nullptr);
    // The project's slot has to be set up before Project_GetVideoOutput fetches it for the open
    // structure.
    HRESULT hr = Project_InitVideoOutput(doc, nullptr, index);
    if (FAILED(hr)) {
        disconnect(p);
        return hr;
    }
    YQVIDEOPLAYEROPEN open{};
    open.frameFormat = &p->header;
    open.frameRate = rate;
    // The casts to void* switch off the compiler's check, so a changed callback signature will not
    // show up here. The player's drawing thread calls these functions, possibly as soon as Open
    // has been given them.
    open.renderFrame = reinterpret_cast<void*>(&VideoPreview_RenderFrame);
    open.fetchFrame = reinterpret_cast<void*>(&VideoPreview_FetchFrame);
    open.releaseFrame = reinterpret_cast<void*>(&VideoPreview_ReleaseFrame);
    open.outputSlot = Project_GetVideoOutput(doc, index, nullptr);
    hr = device->Open(p->output, p->player, &open);
    if (FAILED(hr)) {
        disconnect(p);
        return hr;
    }
    // Stored only now, so the failure paths above never close a device that did not open.
    // handPalette needs it set and therefore comes after.
    p->device = device;
    handPalette(p);
    return hr;
}

// Suspends the transport once for a run of format changes.
class Suspension {
public:
    // Resumes on every way out of the scope, early returns included, but only when begin managed
    // to suspend.
    ~Suspension()
    {
        if (on_)
            TransportCtl_ResumeAll(FALSE);
    }
    void begin()
    {
        // Repeated calls suspend only once. A failed attempt leaves on_ false, so nothing is
        // resumed for it and a later begin tries again.
        if (!on_)
            on_ = SUCCEEDED(TransportCtl_SuspendAll());
    }

private:
    bool on_ = false;
};

// With an event, the project takes the event's frame format and the output slot is rebuilt for it;
// without one, an opened slot is released and the format reset. The project is changed for an
// event even while no pane shows it; the pane only adds the reconnect and the layout.
void adoptEventFormat(YQPROJECT* doc, YQTRACKEVENT* event)
{
    if (!doc)
        return;
    // The pane takes part only when it shows this very project.
    PreviewPane* p = g_preview && g_preview->project == doc ? g_preview : nullptr;
    const LONG index = Project_GetSelectedVideoOutput(doc, FALSE);
    YQVIDEOOUTPUT* slot = index >= 0 ? Project_GetVideoOutput(doc, index, nullptr) : nullptr;
    // Declared ahead of the work so that its destructor runs last: the transport resumes only
    // after the slot, the connection and the layout are in place.
    Suspension suspended;
    if (event) {
        LONG ept = 0;
        YQVIDEOEXTENSION vex{};
        SIZE size{};
        const double rate = Event_GetVideoFrameFormat(doc, event, &ept, &vex, &size);
        // The event supplies the pixel type, size, rate and remaining fields; pixel aspect and
        // gamma are set to 1.0 whatever the event reports.
        vex.cbSize = sizeof(vex);
        vex.dPixelAspect = 1.0;
        vex.dGamma = 1.0;
        vex.dFPS = rate;
        // An event whose stream does not open, or that has no size, leaves the project's format as
        // it was. Both checks come before the suspension, so playback is not interrupted for
        // nothing.
        if (VideoEvent_OpenStream(event) < 0)
            return;
        if (size.cx <= 0 || size.cy <= 0)
            return;
        suspended.begin();
        // An overridden project frame rate suppresses the refresh and the remembering of the rate,
        // though the event's rate still goes into the video format below.
        if (!Project_IsFrameRateOverridden(doc) && rate > 0 && rate != g_rememberedRate) {
            g_rememberedRate = rate;
            Project_AddRefresh(doc, YQPR_TIMESETTINGS);
        }
        // The old slot goes before the format changes and is set up again afterwards, so it never
        // carries the former size or pixel type.
        if (slot && slot->fOpened)
            Project_ReleaseVideoOutput(doc, index);
        Project_SetVideoFormat(doc, ept, &vex, &size, rate);
        if (index >= 0)
            Project_InitVideoOutput(doc, nullptr, index);
        if (p) {
            connect(p);
            layout(p);
        }
        return;
    }
    // The format is reset only when a slot was open and the pane shows this project. The zero
    // pixel type and size written here are what connect and layout read as "nothing to show".
    if (slot && slot->fOpened) {
        suspended.begin();
        Project_ReleaseVideoOutput(doc, index);
        if (p) {
            disconnect(p);
            const double rate = Prefs_Double(kPrefDefaultRate, 15.0);
            YQVIDEOEXTENSION vex{};
            vex.cbSize = sizeof(vex);
            vex.dPixelAspect = 1.0;
            vex.dGamma = 1.0;
            const SIZE none{0, 0};
            Project_SetVideoFormat(doc, 0, &vex, &none, rate);
            g_rememberedRate = rate;
            Project_AddRefresh(doc, YQPR_TIMESETTINGS);
        }
    }
    if (p)
        layout(p);
}

// Takes the format of the first event on the video ruler. Without such an event the project's
// format stays and the pane is only laid out again.
void showRulerEvent(YQPROJECT* doc)
{
    YQTRACKEVENT* first = nullptr;
    if (doc && Project_GetVideoRulerFirstEvent(doc, &first) && first)
        adoptEventFormat(doc, first);
    else if (g_preview)
        layout(g_preview);
}

// Cues the player at the Tracks window's cursor while the timeline does
// not play; the output device drives it while it plays.
void cueAtCursor(PreviewPane* p, BOOL always)
{
    // The timer passes FALSE and cues only a moved cursor. The output window's WM_PAINT passes
    // TRUE, because an uncovered window needs its picture again even at the same position.
    if (!p || !p->player || !p->device || TransportCtl_IsPlaying())
        return;
    const NANOTIME at = TrackView_GetCursor(MainFrame_GetTracksView());
    if (!always && at == p->cued)
        return;
    p->cued = at;
    p->player->Cue(at);
}

// Keeps the text readable on the background setting: black on white (1), white on black (2),
// otherwise the system's button text colour.
COLORREF textColour(LONG background)
{
    return background == 1 ? RGB(0, 0, 0) : background == 2 ? RGB(255, 255, 255) : GetSysColor(COLOR_BTNTEXT);
}

void paintPane(PreviewPane* p, HDC dc)
{
    RECT client;
    GetClientRect(p->pane->hwnd, &client);
    // The saved state is restored at the end, which takes back the clipping, the font and the text
    // colours in one go.
    const int saved = SaveDC(dc);
    // Keeps the fill below off the picture, which would otherwise flicker at each repaint.
    if (p->outputShown)
        ExcludeClipRect(dc, p->outputRect.left, p->outputRect.top, p->outputRect.right, p->outputRect.bottom);
    const LONG background = longPref(kPrefBackground, 0);
    HBRUSH brush = background == 1   ? static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))
                   : background == 2 ? static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))
                                     : GetSysColorBrush(COLOR_BTNFACE);
    RECT area = p->areaRect;
    FillRect(dc, &area, brush);
    if (!p->device) {
        char text[64] = "-- No Video --";
        YqLoadString(App_GetLanguage(), kIdsNoVideo, text, sizeof(text));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, textColour(background));
        SelectObject(dc, YqGetUIFont(100));
        DrawTextA(dc, text, -1, &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    RestoreDC(dc, saved);
}

void paintStrip(PreviewPane* p, HDC dc)
{
    RECT r;
    GetClientRect(p->strip, &r);
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    RECT edge = r;
    DrawEdge(dc, &edge, EDGE_ETCHED, BF_TOP);
    double rate = 0;
    const SIZE frame = frameSize(p->project, p->project ? Project_GetSelectedVideoOutput(p->project, FALSE) : -1,
                                 &rate, nullptr, nullptr);
    // A hidden output reports 0x0, while the frame size and rate still show the project's format.
    const LONG ow = p->outputShown ? p->outputRect.right - p->outputRect.left : 0;
    const LONG oh = p->outputShown ? p->outputRect.bottom - p->outputRect.top : 0;
    char format[64] = "$dx$d ($dx$d) $.3f fps", text[256] = "";
    YqLoadString(App_GetLanguage(), kIdsInfo, format, sizeof(format));
    // The loaded string has to take its arguments in this order: four integers (shown width and
    // height, then frame width and height) and one double, the rate.
    YqPrintF(text, format, (int)ow, (int)oh, (int)frame.cx, (int)frame.cy, rate);
    const int saved = SaveDC(dc);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    SelectObject(dc, YqGetUIFont(100));
    DrawTextA(dc, text, -1, &p->infoRect, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    RestoreDC(dc, saved);
}

// Works on g_preview, which is null before paneCreate and after paneDestroy, so each use of p is
// guarded. The paint is still begun and ended then, since Windows would otherwise keep sending
// WM_PAINT.
LRESULT CALLBACK stripProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    PreviewPane* p = g_preview;
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        if (p)
            paintStrip(p, dc);
        EndPaint(w, &ps);
        return 0;
    }
    case WM_ERASEBKGND: {
        // The flat toolbar shows this background through.
        RECT r;
        GetClientRect(w, &r);
        FillRect(reinterpret_cast<HDC>(wParam), &r, GetSysColorBrush(COLOR_BTNFACE));
        return 1;
    }
    case WM_COMMAND:
        // The toolbar notifies its parent, the strip, which passes the command on to the main
        // frame. It is posted and not sent, so the toolbar finishes handling its click before the
        // frame acts.
        if (LOWORD(wParam) == kCmdProperties && MainFrame_GetWindow())
            PostMessageA(MainFrame_GetWindow(), WM_COMMAND, kCmdProperties, 0);
        return 0;
    case WM_LBUTTONDOWN:
        // A click on the strip shows the output's final effects in the
        // effect pane and brings that pane forward.
        if (HWND fx = VideoFxPane_GetWindow(); fx && p && p->project) {
            SendMessageA(fx, FXPANE_SHOWOUTPUT, 0, reinterpret_cast<LPARAM>(p->project));
            if (tDOCPANE* pane = Panes_Find(FXPANE_PANE_ID))
                Panes_BringToFront(pane);
        }
        return 0;
    default:
        return video::passOn(w, message, wParam, lParam);
    }
}

LRESULT CALLBACK outputProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // This pair only marks the window as painted. The picture comes from the player, which is
        // cued at the cursor again right after.
        BeginPaint(w, &ps);
        EndPaint(w, &ps);
        cueAtCursor(g_preview, TRUE);
        return 0;
    }
    // Claims the erase without painting, so the last picture is not wiped before the player draws
    // over it.
    case WM_ERASEBKGND:
        return 1;
    default:
        return video::passOn(w, message, wParam, lParam);
    }
}

void registerClasses()
{
    WNDCLASSA c{};
    c.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    c.hInstance = GetModuleHandleA(nullptr);
    c.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    c.cbWndExtra = sizeof(LONG_PTR);
    c.lpfnWndProc = stripProc;
    c.lpszClassName = kStripClass;
    RegisterClassA(&c);
    c.lpfnWndProc = outputProc;
    c.lpszClassName = kOutputClass;
    RegisterClassA(&c);
}

void unregisterClasses()
{
    UnregisterClassA(kStripClass, GetModuleHandleA(nullptr));
    UnregisterClassA(kOutputClass, GetModuleHandleA(nullptr));
}

// The strip and the output start hidden and with no size; layout gives them their place and shows
// them. If the strip cannot be created there is no toolbar either, and the other methods accept
// both as null.
void createChildren(PreviewPane* p, HWND parent)
{
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    p->strip = CreateWindowExA(0, kStripClass, "", WS_CHILD | WS_CLIPCHILDREN, 0, 0, 0, 0, parent,
                               reinterpret_cast<HMENU>((INT_PTR)kStripId), instance, nullptr);
    if (p->strip) {
        // The CCS_ styles stop the toolbar from docking and sizing itself to the strip, so the
        // place given here holds.
        p->toolbar = CreateWindowExA(0, TOOLBARCLASSNAMEA, "",
                                     WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_LIST | TBSTYLE_TOOLTIPS |
                                         CCS_NORESIZE | CCS_NODIVIDER | CCS_NOPARENTALIGN,
                                     0, 2, 96, 22, p->strip, reinterpret_cast<HMENU>((INT_PTR)kStripToolbarId),
                                     instance, nullptr);
        if (p->toolbar) {
            // A toolbar has to learn the size of TBBUTTON before any button is added. The bitmap
            // size is likewise set before the first button, to zero, as the button shows only
            // text.
            SendMessageA(p->toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
            SendMessageA(p->toolbar, TB_SETBITMAPSIZE, 0, MAKELPARAM(0, 0));
            TBBUTTON b{};
            b.iBitmap = I_IMAGENONE;
            b.idCommand = kCmdProperties;
            b.fsState = TBSTATE_ENABLED;
            b.fsStyle = BTNS_BUTTON | BTNS_AUTOSIZE | BTNS_SHOWTEXT;
            b.iString = (INT_PTR) "Properties...";
            SendMessageA(p->toolbar, TB_ADDBUTTONSA, 1, reinterpret_cast<LPARAM>(&b));
            SIZE size{};
            // Shrinks or grows the toolbar to its button. stripHeight and layout measure this
            // window, so its size decides the strip's height and where the information line
            // starts.
            SendMessageA(p->toolbar, TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(&size));
            if (size.cx > 0 && size.cy > 0)
                MoveWindow(p->toolbar, 0, 2, size.cx, size.cy, FALSE);
        }
    }
    p->output = CreateWindowExA(0, kOutputClass, "", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 0, parent,
                                reinterpret_cast<HMENU>((INT_PTR)kOutputId), instance, nullptr);
}

// Serves the pane's WM_COMMAND as well as its context menu. Ids are tested by range, and a branch
// whose extra condition fails, such as a missing project or a device number beyond the count, lets
// the id fall through to the guides at the end.
void command(PreviewPane* p, UINT id)
{
    if (id >= kCmdStretchFirst && id <= kCmdStretchFirst + 2) {
        const LONG mode = (LONG)(id - kCmdStretchFirst);
        if (mode != longPref(kPrefStretch, 0)) {
            Prefs_WriteLong(kPrefStretch, mode);
            layout(p);
        }
    } else if (id == kCmdToggleTransport) {
        Prefs_WriteLong(kPrefTransport, longPref(kPrefTransport, 1) ? 0 : 1);
        layout(p);
    } else if (id == kCmdWhite || id == kCmdBlack || id == kCmdDefaultBackground) {
        Prefs_WriteLong(kPrefBackground, id == kCmdWhite ? 1 : id == kCmdBlack ? 2 : 0);
        InvalidateRect(p->pane->hwnd, nullptr, FALSE);
    } else if (id == kCmdSquarePixels) {
        Prefs_WriteLong(kPrefSquare, longPref(kPrefSquare, 0) ? 0 : 1);
        layout(p);
    } else if (id >= kCmdOutputNone && p->project &&
               (LONG)(id - kCmdOutputNone) <= VideoDevices_GetCount(0)) {
        // Disconnects while the old output is still the selected one. The first id of the range
        // means no output: 1736 selects -1, 1737 selects output 0.
        disconnect(p);
        Project_SelectVideoOutput(p->project, (LONG)(id - kCmdOutputNone) - 1, FALSE);
        connect(p);
        layout(p);
    } else if (id >= kCmdInputNone && id < kCmdOutputNone && p->project &&
               (LONG)(id - kCmdInputNone) <= VideoDevices_GetCount(1)) {
        // TRUE selects on the input side, numbered like the outputs: 1636 is none (-1), 1637 is
        // input 0. The output's connection is not touched.
        Project_SelectVideoOutput(p->project, (LONG)(id - kCmdInputNone) - 1, TRUE);
    } else if (id == kCmdPreviewInput) {
        p->previewInput = !p->previewInput;
    } else if (id == kCmdBurnIn || (id >= kCmdIsolateNone && id <= kCmdIsolateLast)) {
        if (id == kCmdBurnIn)
            Prefs_WriteLong(kPrefBurnIn, longPref(kPrefBurnIn, 0) ? 0 : 1);
        else
            Prefs_WriteLong(kPrefIsolateField, (LONG)(id - kCmdIsolateNone));
        if (p->project)
            Project_AddRefresh(p->project, YQPR_VIDEOFX);
    } else if (id == kCmdDeleteFinalFx && p->project) {
        // The effect pane lets go of the chain before it goes.
        if (HWND fx = VideoFxPane_GetWindow())
            SendMessageA(fx, FXPANE_OWNERGONE, 0, 0);
        // The lock covers only the exchange of the chain for none. The old chain is destroyed
        // after the unlock, when the project no longer refers to it.
        Project_Lock(p->project, TRUE);
        HYQLIST chain = Project_SetVideoFilterCache(p->project, nullptr);
        Project_Unlock(p->project, TRUE);
        if (chain) {
            video::destroyChain(chain);
            VideoMotion_Changed(p->project);
        }
    } else if (id == kCmdBypassFinalFx && p->project) {
        // The exclusive or flips just the bypass bit and keeps the other preview flags.
        Project_SetVideoPreviewFlags(p->project, Project_GetVideoPreviewFlags(p->project) ^ kPreviewBypassFinalFx);
        Project_AddRefresh(p->project, YQPR_VIDEOFX);
    } else if (id == kCmdFieldView) {
        if (p->project)
            FieldView_EditProject(p->pane->hwnd, p->project);
    } else if (id == kCmdPixel32 || id == kCmdPixelFloat) {
        // Index -1 with no profile keeps the size and changes only the pixel type.
        VideoPreviewPane_SetProfile(p->project, -1, nullptr, id == kCmdPixel32 ? kPixel32 : kPixelFloat);
    } else if (id >= kCmdProfileFirst && id <= kCmdProfileLast) {
        // The range has 25 ids but the table 16 profiles: indexes 16 to 24 end at the last entry
        // in SetProfile.
        VideoPreviewPane_SetProfile(p->project, (LONG)(id - kCmdProfileFirst), nullptr, 0);
    } else {
        // Whatever is left goes to the guides, which answer 0 for an unknown id. The guide state
        // changes even without a player; only the calls are skipped then.
        tPREVIEWOVERLAYCALL calls[PREVIEW_OVERLAY_MAXCALLS];
        const int n = PreviewGuides_Command(&p->guides, id, GetKeyState(VK_SHIFT) < 0, calls);
        for (int i = 0; i < n && p->player; ++i) {
            // The block points into the local calls array, so its data is valid only during this
            // SetOverlay call.
            const YQPREVIEWOVERLAY block{calls[i].data, calls[i].size};
            p->player->SetOverlay(calls[i].kind, calls[i].on, calls[i].size ? &block : nullptr);
        }
        if (n)
            VideoPreviewPane_Invalidate(1, 0);
    }
}

void contextMenu(PreviewPane* p, LPARAM lParam)
{
    HMENU menu = CreatePopupMenu();
    if (!menu)
        return;
    const LONG background = longPref(kPrefBackground, 0), stretch = longPref(kPrefStretch, 0);
    AppendMenuA(menu, MF_STRING, kCmdDefaultBackground, "&Default Background");
    AppendMenuA(menu, MF_STRING, kCmdBlack, "&Black Background");
    AppendMenuA(menu, MF_STRING, kCmdWhite, "&White Background");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, kCmdStretchFirst, "&Integral Stretch");
    AppendMenuA(menu, MF_STRING, kCmdStretchFirst + 2, "&Preserve Aspect");
    AppendMenuA(menu, MF_STRING, kCmdStretchFirst + 1, "&Stretch to Window");
    const UINT bg = background == 1 ? kCmdWhite : background == 2 ? kCmdBlack : kCmdDefaultBackground;
    // The range runs from the lowest to the highest id of the group, white to default, although
    // the menu lists the items in another order.
    CheckMenuRadioItem(menu, kCmdWhite, kCmdDefaultBackground, bg, MF_BYCOMMAND);
    CheckMenuRadioItem(menu, kCmdStretchFirst, kCmdStretchFirst + 2, kCmdStretchFirst + (UINT)stretch,
                       MF_BYCOMMAND);
    // The casts to SHORT keep negative coordinates, found on a monitor left of or above the
    // primary one: 0xFFF6 is -10, not 65526.
    POINT at{(SHORT)LOWORD(lParam), (SHORT)HIWORD(lParam)};
    // -1 means the menu was asked for from the keyboard; it then opens at the pane's top left
    // corner.
    if (lParam == (LPARAM)-1) {
        at = POINT{0, 0};
        ClientToScreen(p->pane->hwnd, &at);
    }
    // TPM_RETURNCMD makes the chosen id the result instead of a WM_COMMAND message, so the command
    // runs directly below, and 0 means nothing was chosen.
    const UINT chosen = Menu_TrackPopupAndDestroy(p->pane->hwnd, menu, &at, TPM_RETURNCMD | TPM_RIGHTBUTTON);
    if (chosen)
        command(p, chosen);
}

LRESULT paneHandler(tDOCPANE* pane, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null for a pane that is not the current preview. Painting is then still begun and ended, and
    // layout and cueAtCursor accept the null themselves.
    PreviewPane* p = g_preview && g_preview->pane == pane ? g_preview : nullptr;
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(pane->hwnd, &ps);
        if (p)
            paintPane(p, dc);
        EndPaint(pane->hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_SIZE:
        layout(p);
        return 0;
    case WM_TIMER:
        if (wParam == kCueTimer) {
            cueAtCursor(p, FALSE);
            return 0;
        }
        break;
    case WM_COMMAND:
        if (p)
            command(p, LOWORD(wParam));
        return 0;
    case WM_CONTEXTMENU:
        if (p)
            contextMenu(p, lParam);
        return 0;
    case WM_KEYDOWN:
        // Escape stops the timeline, Space starts or stops it, as in the
        // Tracks window.
        if ((wParam == VK_ESCAPE || wParam == VK_SPACE) && MainFrame_GetWindow()) {
            SendMessageA(MainFrame_GetWindow(), WM_COMMAND, wParam == VK_ESCAPE ? kCmdStop : kCmdTogglePlay, 0);
            return 0;
        }
        break;
    default:
        break;
    }
    return video::passOn(pane->hwnd, message, wParam, lParam);
}

// Handles a window that arrives, is replaced or goes. The children are created only for the first
// window and later follow to a new one; after a call with a null window the next one counts as the
// first again.
LRESULT paneAttach(tDOCPANE* pane, HWND window)
{
    PreviewPane* p = g_preview && g_preview->pane == pane ? g_preview : nullptr;
    if (!p)
        return 0;
    if (!window) {
        disconnect(p);
        // The handles are only forgotten here, not destroyed. A null output is also what makes the
        // next attach create new children.
        p->strip = p->toolbar = p->output = nullptr;
        return 0;
    }
    const bool first = !p->output;
    if (p->output && GetParent(p->output) != window) {
        // A re-created window: the children move to the new one.
        SetParent(p->output, window);
        if (p->strip)
            SetParent(p->strip, window);
    }
    if (first) {
        // Keeps the pane's own painting out of the strip and output windows.
        SetWindowLongA(window, GWL_STYLE, GetWindowLongA(window, GWL_STYLE) | WS_CLIPCHILDREN);
        createChildren(p, window);
    }
    // Setting the same timer id on the same window again replaces the timer, so repeated attaches
    // do not add up.
    SetTimer(window, kCueTimer, kCueMs, nullptr);
    // Has to follow createChildren: adopting an event's format connects, and connect opens the
    // device on p->output.
    if (first)
        showRulerEvent(p->project);
    layout(p);
    return 0;
}

LONG paneCreate(tDOCPANE* pane, WINDOWPLACEMENT*, LPARAM)
{
    if (g_preview)
        return -1;  // one preview at a time
    PreviewPane* p = new (std::nothrow) PreviewPane();
    if (!p)
        return -1;
    p->pane = pane;
    // A project attached while no pane existed takes precedence over the application's current
    // one.
    p->project = g_project ? g_project : App_GetCurrentProject();
    g_project = p->project;
    g_preview = p;
    // Must be done before paneAttach, which creates windows of these classes.
    registerClasses();
    return 0;
}

void paneDestroy(tDOCPANE* pane)
{
    PreviewPane* p = g_preview && g_preview->pane == pane ? g_preview : nullptr;
    if (!p)
        return;
    // The player goes first, while the pane's state still exists. g_preview is cleared before the
    // delete, so a late message to the strip or output finds null and not freed memory.
    disconnect(p);
    if (pane->hwnd)
        KillTimer(pane->hwnd, kCueTimer);
    g_preview = nullptr;
    delete p;
    unregisterClasses();
}

const tDOCPANECLASS kPreviewPane = {paneHandler, paneAttach, paneCreate, paneDestroy, nullptr, nullptr};

}  // namespace

const tDOCPANECLASS* VideoPreview_PaneClass(void) { return &kPreviewPane; }

// Reads the project's format and divides the size by the preview divisors: 720x480 with divisors
// of 2 gives 360x240. The output index and the flags have no influence on the result.
double VideoPreviewPane_GetFrameFormat(YQPROJECT* doc, LONG, LONG* ept, YQVIDEOEXTENSION* vex, SIZE* size, DWORD)
{
    if (ept)
        *ept = 0;
    if (size)
        *size = SIZE{0, 0};
    if (!doc)
        return 0.0;
    LONG type = 0;
    YQVIDEOEXTENSION x{};
    SIZE s{};
    double rate = Project_GetVideoFormat(doc, &type, &x, &s);
    // A project that reports no rate of its own falls back to the one in the extension.
    if (rate <= 0)
        rate = x.dFPS;
    // A format reset leaves no size: no frame to divide.
    s = s.cx > 0 && s.cy > 0 ? PreviewLayout_DivideSize(s, longPref(kPrefDivisorX, 1), longPref(kPrefDivisorY, 1))
                             : SIZE{0, 0};
    if (ept)
        *ept = type;
    if (vex)
        *vex = x;
    if (size)
        *size = s;
    return rate;
}

void VideoPreviewPane_AttachProject(YQPROJECT* project)
{
    // Stored before the test for a pane, so that a pane created later picks this project up.
    g_project = project;
    PreviewPane* p = g_preview;
    if (!p)
        return;
    // The player was opened on the old project's output slot, so it has to go before the pane
    // changes over.
    disconnect(p);
    p->project = project;
    if (!project) {
        layout(p);
        return;
    }
    showRulerEvent(project);
}

void VideoPreviewPane_AdoptEventFormat(YQPROJECT* project, YQTRACKEVENT* event) { adoptEventFormat(project, event); }

void VideoPreviewPane_Invalidate(int area, DWORD flags)
{
    PreviewPane* p = g_preview;
    if (!p || !p->pane || !p->pane->hwnd)
        return;
    if (area == 0) {
        InvalidateRect(p->pane->hwnd, nullptr, FALSE);
        if (p->output)
            InvalidateRect(p->output, nullptr, FALSE);
    }
    // Areas 1 and 2 touch only their rectangle of the strip; a null rectangle means the whole of
    // it.
    if (p->strip && (area == 0 || area == 1 || area == 2))
        InvalidateRect(p->strip, area == 0 ? nullptr : area == 1 ? &p->boxRect : &p->infoRect, TRUE);
    if (flags & 1) {
        UpdateWindow(p->pane->hwnd);
        if (p->strip)
            UpdateWindow(p->strip);
    }
}

BOOL VideoPreviewPane_HasOutput(void) { return g_preview && g_preview->device ? TRUE : FALSE; }

void VideoPreviewPane_SetProfile(YQPROJECT* doc, LONG index, const tPREVIEWPROFILE* profile, LONG ept)
{
    if (!doc || TransportCtl_IsPlaying())
        return;
    PreviewPane* p = g_preview && g_preview->project == doc ? g_preview : nullptr;
    // Drops the connection before the slot it was opened on is released below.
    if (p)
        disconnect(p);
    if (!profile && index >= 0)
        profile = PreviewLayout_Profile(index < PREVIEW_PROFILE_COUNT - 1 ? index : PREVIEW_PROFILE_COUNT - 1);
    LONG type = 0;
    YQVIDEOEXTENSION vex{};
    SIZE size{};
    // Starts from the project's present format, so whatever the profile and the pixel type do not
    // replace, the frame rate among it, is written back unchanged.
    const double rate = Project_GetVideoFormat(doc, &type, &vex, &size);
    if (profile) {
        size = SIZE{profile->width, profile->height};
        vex.eInterlace = profile->fieldOrder;
        vex.dPixelAspect = profile->pixelAspect;
    }
    if (ept)
        type = ept;
    vex.cbSize = sizeof(vex);
    // The slot is rebuilt while no render callback can run on it.
    Suspension suspended;
    suspended.begin();
    const LONG output = Project_GetSelectedVideoOutput(doc, FALSE);
    if (output >= 0)
        Project_ReleaseVideoOutput(doc, output);
    Project_SetVideoFormat(doc, type, &vex, &size, rate);
    if (output >= 0)
        Project_InitVideoOutput(doc, nullptr, output);
    if (p) {
        connect(p);
        layout(p);
    }
}

double VideoPreviewPane_SetFrameRate(double rate)
{
    PreviewPane* p = g_preview;
    if (!p || !p->player)
        return 0.0;
    // The first value is the one compared and returned. Without a player the method answers 0, and
    // a rate of 0 or less only queries.
    double rates[2] = {0, 0};
    p->player->GetFrameRate(rates);
    if (rate > 0 && rates[0] != rate) {
        p->player->SetFrameRate(rate);
        VideoPreviewPane_Invalidate(0, 1);
    }
    return rates[0];
}

void VideoPreviewPane_ShowPosition(NANOTIME position)
{
    PreviewPane* p = g_preview;
    if (!p || !p->player)
        return;
    if (TransportCtl_IsPlaying()) {
        // While playing, the current position is the transport's and not the cursor's. If the
        // transport cannot tell, nothing is shown.
        if (position < 0) {
            LONGLONG at = -1;
            IYQTransport* transport = Engine_GetTransport();
            if (transport && SUCCEEDED(transport->GetPosition(&at, 0)))
                position = at;
        }
        if (position < 0)
            return;
        p->player->Seek(position);
        p->player->Play();
        return;
    }
    if (position < 0)
        position = TrackView_GetCursor(MainFrame_GetTracksView());
    // Remembering the position saves a second cue on the next timer tick when the cursor stands
    // there too.
    p->cued = position;
    p->player->Cue(position);
}

PREVIEWPLAYERMAKER VideoPreviewPane_SetPlayerMaker(PREVIEWPLAYERMAKER maker)
{
    const PREVIEWPLAYERMAKER before = g_makePlayer;
    g_makePlayer = maker ? maker : YqDarvix_GetVideoPreviewClass2;
    return before;
}

void VideoPreviewPane_SendSettings(void)
{
    PreviewPane* p = g_preview;
    if (!p || !p->toolbar)
        return;
    const tSKIN* skin = Frame_GetSkin();
    // The three lists are the normal, hot and disabled images. A toolbar does not destroy image
    // lists it is given, so they stay the skin's, and this has to run again when the skin's lists
    // change.
    SendMessageA(p->toolbar, TB_SETIMAGELIST, 0, (LPARAM)(skin ? skin->himlMainButtons[0] : nullptr));
    SendMessageA(p->toolbar, TB_SETHOTIMAGELIST, 0, (LPARAM)(skin ? skin->himlMainButtons[1] : nullptr));
    SendMessageA(p->toolbar, TB_SETDISABLEDIMAGELIST, 0, (LPARAM)(skin ? skin->himlMainButtons[2] : nullptr));
    InvalidateRect(p->toolbar, nullptr, TRUE);
}

void VideoPreviewPane_SetPalette(void) { handPalette(g_preview); }
