// trimmer.cpp - the Trimmer's pane: its record, its track view (the
// waveform pane as data pane, the time ruler, the time-field bar and the
// scroll bars), the history combo and the toolbar row above the view, and
// showing a media file of the current project.  UI thread only.
#include <windows.h>
#include <commctrl.h>
#include <stdio.h>
#include <string.h>
#include "talun/trimmer.h"
#include "talun/docpane.h"
#include "talun/engine.h"
#include "talun/fileopen.h"
#include "talun/mediapool.h"
#include "talun/project.h"
#include "talun/skin.h"
#include "talun/viewservices.h"
#include "talunk/language.h"
#include "talunk/list.h"
#include "talunk/peakfile.h"
#include "talunk/paths.h"
#include "talunk/uiresources.h"
#include "yqfileio/fileapi.h"
#include "yqfileio/markers.h"

namespace {

const UINT kTitle = 22016;         // "Trimmer"
const UINT kOpenFailed = 20471;    // "%s\r\ncannot be shown in the Trimmer."
const UINT kVideoTrackName = 20465; // "Trimmer Video"
const LONG kTrimmerBarKind = 103;

// The one live Trimmer, set in createPane and cleared when creation fails or in destroyPane. Null
// means there is no pane, so the public functions that take no record test it first.
tTRIMMER* g_trimmer = nullptr;
// Path of the media that was on show when its project went away. Trimmer_OnCurrentProjectChanged
// uses it once for the incoming project and then empties it.
char g_remembered[MAX_PATH] = "";

// Membership test by pointer: media itself is not read, only compared with the entries of the
// pool's pointer array. A null project, pool or media counts as not held.
bool poolHolds(YQPROJECT* doc, const YQMEDIA* media)
{
    if (!doc || !doc->hMediaPool || !media)
        return false;
    for (LONG i = 0; i < doc->hMediaPool->count; ++i)
        if (reinterpret_cast<YQMEDIA**>(doc->hMediaPool->storage)[i] == media)
            return true;
    return false;
}
// Carries the loop switch from a destroyed pane to the next one created, since the record itself
// is cleared.
BOOL g_loopRemembered = FALSE;

tTRIMMER* trimmerOf(tDOCPANE* pane) { return pane ? static_cast<tTRIMMER*>(DocPane_GetExtra(pane)) : nullptr; }

// Empties the marker list but keeps the list object, so it can be refilled. destroyPane is what
// destroys the list itself.
void freeMarkers(tTRIMMER* t)
{
    if (!t->markerList)
        return;
    for (LONG i = 0; i < t->markerList->count; ++i) {
        _yqmarker* m = reinterpret_cast<_yqmarker**>(t->markerList->storage)[i];
        // The comment text is a separate global block reachable only through its marker, so it has
        // to go before the markers do. GlobalHandle turns the pointer back into the handle that
        // GlobalFree takes.
        if (m && m->comment)
            GlobalFree(GlobalHandle(m->comment));
    }
    YqList_DeleteList(t->markerList, 0, t->markerList->count, TRUE);
}

// The file's markers and regions into the Trimmer's list.
void readMarkers(tTRIMMER* t)
{
    // The old markers go before the checks below, so showing nothing, or a file that will not
    // open, leaves an empty list and not the previous file's markers.
    freeMarkers(t);
    t->markersChanged = 0;
    if (!t->trimMedia || !t->markerList)
        return;
    HYQFILE file = nullptr;
    if (SUCCEEDED(YqOpenFile(&file, t->trimMedia->szFilePath, YQOPEN_INFO)) && file) {
        YqGetSummaryInfo(file, t->markerList, YQSUMMARY_MARKERS | YQSUMMARY_REGIONS);
        YqCloseFile(file);
    }
    // The markers bar shows and edits the same list.
    MarkerBar_SetViewList(&t->view, t->markerList);
}

// The hidden video track goes to the deleted tracks of its project.
void dropVideoTrack(tTRIMMER* t)
{
    // makeVideoTrack sets both fields together. The track is removed from the project it was made
    // in, which need not be the current project any more.
    if (t->trimVideoTrack && t->trimVideoDoc) {
        Track_DeleteAllEvents(t->trimVideoDoc, t->trimVideoTrack);
        Project_AddDeletedTrack(t->trimVideoDoc, t->trimVideoTrack);
    }
    t->trimVideoTrack = nullptr;
    t->trimVideoDoc = nullptr;
}

// A track for the file's video, made in the current project but kept out of
// its track list: one event over the whole video stream with its stream
// opened.  Any failure leaves none.
void makeVideoTrack(tTRIMMER* t, YQMEDIA* media, LONG videoStream)
{
    YQPROJECT* doc = App_GetCurrentProject();
    YQMEDIASTREAM* video = media ? Media_FindStream(media, YQMT_VIDEO) : nullptr;
    // A file without video is an ordinary case: nothing is made, and the fields stay null because
    // the caller has already dropped the old track.
    if (!doc || !video)
        return;
    char name[64] = "";
    if (YqLoadString(App_GetLanguage(), kVideoTrackName, name, sizeof(name)) <= 0)
        lstrcpynA(name, "Trimmer Video", sizeof(name));
    YQTRACK* track = nullptr;
    HRESULT hr = Project_InsertTrack(&track, doc, YQMT_VIDEO, nullptr, 0, name);
    YQTRACKEVENT* event = nullptr;
    // Each step runs only if the one before succeeded, so a single check at the end can undo
    // whatever was built.
    if (SUCCEEDED(hr))
        hr = Event_Create(&event, doc, track, YQMT_VIDEO, 0, nullptr);
    if (SUCCEEDED(hr)) {
        // The zeroed take starts at the beginning of the stream, and take and event both get the
        // full video length, so the event shows the whole stream.
        YQREGION take{};
        take.dwTag = YQTAG_TAKE;
        take.ntStrmLength = video->ntLength;
        take.pMedia = media;
        take.ixStream = videoStream;
        event->ntLength = video->ntLength;
        hr = Event_CreateAndAddTake(doc, event, media, &take, videoStream, TRUE, TRUE);
    }
    if (SUCCEEDED(hr))
        hr = VideoEvent_OpenStream(event);
    if (FAILED(hr)) {
        // The track is null when the insertion itself failed. Otherwise the partly built track is
        // discarded in the same two steps as in dropVideoTrack.
        if (track) {
            Track_DeleteAllEvents(doc, track);
            Project_AddDeletedTrack(doc, track);
        }
        return;
    }
    t->trimVideoTrack = track;
    t->trimVideoDoc = doc;
}

// Places the history combo at the left, the toolbar to its right and the view below, for a client
// area of w by h. It runs on WM_SIZE and again after the toolbar's images have changed, because
// those can alter the toolbar's size.
void layout(tTRIMMER* t, int w, int h)
{
    // Without a combo the row height stays negative, which moves the view up by one border. With a
    // border of 2 the view starts at -2, and its top edge is hidden above the pane.
    LONG rowHeight = -GetSystemMetrics(SM_CYEDGE);
    LONG comboWidth = 0;
    SIZE bar{0, 0};
    if (t->toolbar)
        SendMessageA(t->toolbar, TB_GETMAXSIZE, 0, (LPARAM)&bar);
    if (t->historyCombo) {
        RECT cr;
        GetWindowRect(t->historyCombo, &cr);
        rowHeight = cr.bottom - cr.top;
        if (bar.cy > rowHeight)
            rowHeight = bar.cy;
        // Zeroed so that the minimum sizes below come out as 0, not garbage, if no device context
        // can be had.
        TEXTMETRICA tm{};
        if (HDC dc = GetDC(t->historyCombo)) {
            // The combo's own font must be selected before measuring, as a fresh device context
            // would otherwise give the metrics of its default font.
            HGDIOBJ old = SelectObject(dc, (HGDIOBJ)SendMessageA(t->historyCombo, WM_GETFONT, 0, 0));
            GetTextMetricsA(dc, &tm);
            SelectObject(dc, old);
            ReleaseDC(t->historyCombo, dc);
        }
        // The combo takes what the toolbar leaves, but at least six average characters. With w 400
        // and a toolbar of 46 it gets 354. With w 60 and characters 6 wide it gets 36 instead of
        // 14, and the toolbar runs past the right edge.
        comboWidth = w - bar.cx;
        if (comboWidth < 6 * tm.tmAveCharWidth)
            comboWidth = 6 * tm.tmAveCharWidth;
        // The height given to a drop-down combo covers its opened list, not just the closed field.
        // The list gets the pane's height or ten text lines, whichever is larger.
        LONG dropped = h > 10 * tm.tmHeight ? h : 10 * tm.tmHeight;
        SetWindowPos(t->historyCombo, nullptr, 0, 0, comboWidth, dropped, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (t->toolbar)
        SetWindowPos(t->toolbar, nullptr, comboWidth, (rowHeight - bar.cy) / 2, bar.cx, bar.cy,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    // The view is made larger than the pane so that its left, right and bottom borders are clipped
    // away. With w 400, h 300, a row of 22 and borders of 2, it sits at -2, 22 and measures 404 by
    // 280, ending at 302. If the pane is lower than the row, the height is still 2 and does not go
    // negative.
    if (t->viewWindow) {
        const LONG cx = GetSystemMetrics(SM_CXEDGE), cy = GetSystemMetrics(SM_CYEDGE);
        LONG height = (h > rowHeight ? h : rowHeight) + cy - rowHeight;
        SetWindowPos(t->viewWindow, nullptr, -cx, rowHeight, w + 2 * cx, height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// The toolbar: Save markers and Open in sound editor, with glyphs drawn here
// (the frame's image lists are not shared with the views).
HIMAGELIST g_images = nullptr;

// Draws the two fallback pictures once and caches the list in g_images for later toolbars. Index 0
// is the disk and index 1 the wave, which is the order applyToolbarImages counts on.
HIMAGELIST toolbarImages()
{
    if (g_images)
        return g_images;
    const int size = 16;
    g_images = ImageList_Create(size, size, ILC_COLOR24 | ILC_MASK, 2, 0);
    if (!g_images)
        return nullptr;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    for (int glyph = 0; glyph < 2; ++glyph) {
        // Made compatible with the screen, not with the memory context: a new memory context holds
        // a monochrome bitmap, and a bitmap compatible with it would lose the colours.
        HBITMAP bmp = CreateCompatibleBitmap(screen, size, size);
        HGDIOBJ old = SelectObject(dc, bmp);
        RECT all{0, 0, size, size};
        // Magenta marks the background. ImageList_AddMasked below is given the same colour and
        // makes it transparent, so the glyphs must not use it.
        HBRUSH key = CreateSolidBrush(RGB(255, 0, 255));
        FillRect(dc, &all, key);
        DeleteObject(key);
        HBRUSH ink = CreateSolidBrush(glyph == 0 ? RGB(0, 0, 128) : RGB(0, 128, 128));
        HGDIOBJ oldBrush = SelectObject(dc, ink);
        HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
        if (glyph == 0) {
            // A disk: body, label and shutter.
            Rectangle(dc, 2, 2, 14, 14);
            RECT label{4, 3, 12, 8};
            FillRect(dc, &label, (HBRUSH)GetStockObject(WHITE_BRUSH));
            RECT shutter{5, 10, 11, 14};
            FillRect(dc, &shutter, (HBRUSH)GetStockObject(LTGRAY_BRUSH));
        } else {
            // A wave under a pen.
            POINT wave[] = {{1, 9}, {3, 5}, {5, 12}, {7, 4}, {9, 11}, {11, 7}, {14, 9}};
            HPEN pen = CreatePen(PS_SOLID, 2, RGB(0, 128, 128));
            HGDIOBJ p = SelectObject(dc, pen);
            Polyline(dc, wave, 7);
            // The pen has to be out of the context before it is deleted. The stroke that follows
            // is drawn with the black pen selected earlier.
            SelectObject(dc, p);
            DeleteObject(pen);
            MoveToEx(dc, 9, 1, nullptr);
            LineTo(dc, 14, 6);
        }
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
        DeleteObject(ink);
        // The image list selects the bitmap into a context of its own, and a bitmap can be in only
        // one at a time, so it is released here first.
        SelectObject(dc, old);
        ImageList_AddMasked(g_images, bmp, RGB(255, 0, 255));
        DeleteObject(bmp);
    }
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return g_images;
}

// The buttons' pictures: the frame's button images (Save 2, the sound
// editor 27) when the program's look has them, else the glyphs above.
constexpr int kSaveImage = 2, kEditorImage = 27;

void applyToolbarImages(tTRIMMER* t)
{
    if (!t->toolbar)
        return;
    const tSKIN* skin = Frame_GetSkin();
    // Both buttons take their pictures from one source. The list must reach index 27, so 28 images
    // are enough, while 27 send both buttons back to the drawn glyphs.
    const bool frameImages =
        skin && skin->himlMainButtons[0] && ImageList_GetImageCount(skin->himlMainButtons[0]) > kEditorImage;
    // The fallback has no hot or disabled variants. Null is sent explicitly so that the frame's
    // lists do not stay set after a change of look.
    SendMessageA(t->toolbar, TB_SETDISABLEDIMAGELIST, 0, (LPARAM)(frameImages ? skin->himlMainButtons[2] : nullptr));
    SendMessageA(t->toolbar, TB_SETHOTIMAGELIST, 0, (LPARAM)(frameImages ? skin->himlMainButtons[1] : nullptr));
    SendMessageA(t->toolbar, TB_SETIMAGELIST, 0, (LPARAM)(frameImages ? skin->himlMainButtons[0] : toolbarImages()));
    // The same button has a different index in each source, for example 2 or 0 for Save, so the
    // indexes must change together with the list.
    SendMessageA(t->toolbar, TB_CHANGEBITMAP, TRIMMER_CMD_SAVEMARKERS, frameImages ? kSaveImage : 0);
    SendMessageA(t->toolbar, TB_CHANGEBITMAP, TRIMMER_CMD_EDITOR, frameImages ? kEditorImage : 1);
    SendMessageA(t->toolbar, TB_AUTOSIZE, 0, 0);
}

// Detaches the image lists while the toolbar still exists. They belong to the frame or to the
// g_images cache and are used again after this window is gone.
void clearToolbarImages(HWND toolbar)
{
    SendMessageA(toolbar, TB_SETDISABLEDIMAGELIST, 0, 0);
    SendMessageA(toolbar, TB_SETHOTIMAGELIST, 0, 0);
    SendMessageA(toolbar, TB_SETIMAGELIST, 0, 0);
}

// Can be called again: an existing toolbar is destroyed and a new one made, which is how attach
// gives the toolbar a new parent window. If creation fails, t->toolbar stays null, and the rest of
// the code tests for that.
void createToolbar(tTRIMMER* t, HWND parent)
{
    if (t->toolbar) {
        clearToolbarImages(t->toolbar);
        DestroyWindow(t->toolbar);
        t->toolbar = nullptr;
    }
    TBBUTTON buttons[2];
    memset(buttons, 0, sizeof(buttons));
    buttons[0].iBitmap = 0;
    buttons[0].idCommand = TRIMMER_CMD_SAVEMARKERS;
    buttons[0].fsState = TBSTATE_ENABLED;
    buttons[0].fsStyle = BTNS_BUTTON;
    buttons[1].iBitmap = 1;
    buttons[1].idCommand = TRIMMER_CMD_EDITOR;
    buttons[1].fsState = TBSTATE_ENABLED;
    buttons[1].fsStyle = BTNS_BUTTON;
    // The no-resize and no-align styles stop the control from placing itself along the parent's
    // edge. It starts with no size, and layout positions it.
    HWND bar = CreateWindowExA(0, TOOLBARCLASSNAMEA, "",
                               WS_CHILD | WS_VISIBLE | TBSTYLE_TOOLTIPS | TBSTYLE_FLAT | CCS_NODIVIDER |
                                   CCS_NOPARENTALIGN | CCS_NORESIZE,
                               0, 0, 0, 0, parent, (HMENU)(INT_PTR)TRIMMER_ID_TOOLBAR, GetModuleHandleA(nullptr),
                               nullptr);
    if (!bar)
        return;
    // Has to come before the buttons are added: a toolbar made with CreateWindowEx learns from it
    // which TBBUTTON layout the caller uses.
    SendMessageA(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessageA(bar, TB_SETIMAGELIST, 0, (LPARAM)toolbarImages());
    SendMessageA(bar, TB_ADDBUTTONSA, 2, (LPARAM)buttons);
    t->toolbar = bar;
    applyToolbarImages(t);
    t->toolbarTips = (HWND)SendMessageA(bar, TB_GETTOOLTIPS, 0, 0);
    // Shows the tips even while the window that owns the toolbar is inactive.
    if (t->toolbarTips)
        SetWindowLongPtrA(t->toolbarTips, GWL_STYLE, GetWindowLongPtrA(t->toolbarTips, GWL_STYLE) | TTS_ALWAYSTIP);
}

// Answers the tooltip control's request for text. For a toolbar tip idFrom is the button's
// command, and an unknown command leaves the request untouched.
void toolTipText(tTRIMMER*, NMTTDISPINFOA* info)
{
    UINT id = 0;
    switch (info->hdr.idFrom) {
    case TRIMMER_CMD_SAVEMARKERS:
        id = 20466;  // "Save"
        break;
    case TRIMMER_CMD_EDITOR: {
        // The tip names the sound editor set up when it is one the program
        // knows: "Open in Wavrel (Ctrl+E)", "Open in Wavrel Lumo (Ctrl+E)",
        // else "Open in Sound Editor (Ctrl+E)".
        char editor[MAX_PATH] = "";
        Prefs_Read(TRIMMER_PREF_EDITOR, editor, sizeof editor);
        // Ends the string whatever the read left in the buffer.
        editor[sizeof editor - 1] = 0;
        const int kind = SoundEditor_KindOfPath(editor);
        id = kind == 1 ? 20468 : kind == 2 ? 20469 : 20467;
        break;
    }
    default:
        return;
    }
    // The text goes into the request's own 80-character buffer, so no storage has to outlive this
    // call.
    YqLoadString(App_GetLanguage(), id, info->szText, 80);
    info->lpszText = info->szText;
}

void createView(tTRIMMER* t, HWND window)
{
    // The Trimmer's view is a window of its own class (the Tracks window
    // runs its view in its pane's window instead).
    TrackView_RegisterClass(GetModuleHandleA(nullptr));
    // Created with no size, as layout places it later. The address of the embedded view record
    // goes along as the creation parameter, so the record must stay where it is for as long as the
    // window lives.
    t->viewWindow = CreateWindowExA(WS_EX_CLIENTEDGE, TRACKVIEW_CLASSNAME, "",
                                    WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 0, 0, window,
                                    (HMENU)(INT_PTR)TRIMMER_ID_VIEW, GetModuleHandleA(nullptr), &t->view);
    t->view.hwnd = t->viewWindow;
    EnvEdit_Bind(&t->view.envEditContext, t->viewWindow, nullptr, nullptr, FALSE);
}

// Window procedure of the pane. WM_CREATE makes only the combo and the toolbar; the view window
// comes from attach. Messages that leave the switch go to DefWindowProc.
LRESULT handler(tDOCPANE* pane, UINT message, WPARAM wParam, LPARAM lParam)
{
    tTRIMMER* t = trimmerOf(pane);
    HWND w = pane->hwnd;
    switch (message) {
    case WM_CREATE:
        Trimmer_CreateHistoryCombo(t, w);
        createToolbar(t, w);
        return 1;
    case WM_DESTROY:
        // A parent gets WM_DESTROY before its children are destroyed, so the toolbar still exists
        // here and can give up its image lists.
        if (t->toolbar) {
            clearToolbarImages(t->toolbar);
            DestroyWindow(t->toolbar);
            t->toolbar = nullptr;
        }
        break;
    case WM_SIZE:
        layout(t, LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_SETFOCUS:
        // The pane has no keyboard handling of its own, so it passes the focus on to the view.
        if (t->viewWindow)
            SetFocus(t->viewWindow);
        return 0;
    case WM_ERASEBKGND: {
        RECT r;
        GetClipBox((HDC)wParam, &r);
        FillRect((HDC)wParam, &r, GetSysColorBrush(COLOR_BTNFACE));
        return 1;
    }
    case WM_NOTIFY: {
        NMHDR* h = reinterpret_cast<NMHDR*>(lParam);
        if (h && h->code == TTN_GETDISPINFOA) {
            toolTipText(t, reinterpret_cast<NMTTDISPINFOA*>(lParam));
            return 0;
        }
        break;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == TRIMMER_ID_HISTORY && (HWND)lParam == t->historyCombo) {
            if (HIWORD(wParam) == CBN_SELCHANGE) {
                // Row 0 stands for no file, and the history starts at row 1, so row 3 reads
                // history entry 2. No selection, which is -1, is treated like row 0 and clears the
                // Trimmer.
                const LRESULT row = SendMessageA(t->historyCombo, CB_GETCURSEL, 0, 0);
                char path[MAX_PATH] = "";
                if (row <= 0)
                    Trimmer_ShowMedia(t, nullptr, 0, 0, FALSE);
                else if (SUCCEEDED(TrimmerHistory_GetPath(App_GetCurrentProject(), (LONG)row - 1, path, sizeof(path))))
                    Trimmer_ShowFile(t, path);
            }
            return 0;
        }
        return Trimmer_OnCommand(t, LOWORD(wParam), HIWORD(wParam));
    default:
        break;
    }
    return DefWindowProcA(w, message, wParam, lParam);
}

// Handles three cases. The first window gets a new view; a later window takes over the existing
// view, with combo and toolbar set up again under it; a null window only releases the envelope
// editing bound in createView.
LRESULT attach(tDOCPANE* pane, HWND window)
{
    tTRIMMER* t = trimmerOf(pane);
    if (window && !t->viewWindow) {
        createView(t, window);
    } else if (window) {
        // The view is moved, not made anew, so its window and the state in t->view carry over to
        // the new host.
        SetParent(t->viewWindow, window);
        Trimmer_CreateHistoryCombo(t, window);
        createToolbar(t, window);
        char title[64] = "";
        YqLoadString(App_GetLanguage(), kTitle, title, sizeof(title));
        SetWindowTextA(window, title);
    } else {
        EnvEdit_Bind(&t->view.envEditContext, nullptr, nullptr, nullptr, TRUE);
    }
    t->view.hwnd = t->viewWindow;
    return 0;
}

// Sets up the record and the view's panes before any view window exists. Returns 0 on success and
// -1 on failure, after undoing the panes and the list already made.
LONG createPane(tDOCPANE* pane, WINDOWPLACEMENT*, LPARAM)
{
    tTRIMMER* t = trimmerOf(pane);
    // Everything not set below relies on starting as zero, including the window handles that
    // attach and createToolbar test.
    memset(t, 0, sizeof(*t));
    t->signature = TRIMMER_SIGNATURE;
    t->pane = pane;
    t->frameWindow = MainFrame_GetWindow();
    g_trimmer = t;
    tTRACKVIEW* v = &t->view;
    TrackView_Init(v, &t->frameWindow);
    v->ownerData = t;
    // Replaces only the kind bits and keeps the other flags that TrackView_Init set.
    v->pane2.paneFlags = (v->pane2.paneFlags & ~TVBAR_KINDMASK) | 3;
    v->pane3.paneFlags |= TVBAR_LEVELONLY;
    // On by default: the flag stays clear only when the preference is stored as zero.
    if (Prefs_Long(TRIMMER_PREF_SMOOTHSCROLL, 1))
        v->flags |= TVF_CENTREFOLLOW;
    v->slots[TVPANE_RULER - 4].paneFlags |= 0x10000000;
    v->dataPane.paneFlags |= 0x10000000;
    v->zoomLevel = 1;
    v->rightMargin = 24;
    v->bottomMargin = 24;
    v->host = &Trimmer_HostCallbacks;
    v->ownerOps = &Trimmer_OwnerOps;
    // The pane classes have to be in place before the creation loop below, since that loop calls
    // Create through them.
    v->panes[TVPANE_TIMEBAR]->paneClass = &TimeBar_TrimmerPaneClass;
    v->timeBar.barKind = kTrimmerBarKind;
    v->panes[9]->paneClass = &LabelRuler_PaneClass;
    // The video thumbnail ruler shows the hidden video track, when the
    // video side provides it.
    if (const tTVPANECLASS* ruler = VideoRuler_PaneClass())
        v->panes[5]->paneClass = ruler;
    // The markers bar with its loop band, when the Tracks window provides it.
    if (const tTVPANECLASS* bar = MarkerBar_GetMarkersClass())
        v->panes[4]->paneClass = bar;
    v->panes[4]->paneFlags |= 0x50;
    v->dataPane.paneClass = &TrimmerWave_PaneClass;
    v->toolClasses[0] = &TrimmerWave_PaneClass;
    v->editTool = 0;
    if (FAILED(YqList_CreateExZ(&t->markerList, (LONG)sizeof(void*), 0, 16, YQLIST_OPT_OWNSITEMS, nullptr, nullptr,
                                nullptr))) {
        g_trimmer = nullptr;
        return -1;
    }
    // Index TV_PANES stands for the data pane, which is not reached through the panes array. The
    // last argument of Create is 0 to set up and 1 to tear down. If pane 4 fails, panes 3, 2 and 1
    // are torn down in that order, and pane 4 itself is not.
    for (int i = 1; i <= TV_PANES; ++i) {
        tTVPANE* p = i == TV_PANES ? &v->dataPane : v->panes[i];
        if (p->paneClass && p->paneClass->Create && !p->paneClass->Create(v, p, 0)) {
            for (int j = i - 1; j >= 1; --j) {
                tTVPANE* q = j == TV_PANES ? &v->dataPane : v->panes[j];
                if (q->paneClass && q->paneClass->Create)
                    q->paneClass->Create(v, q, 1);
            }
            YqList_Destroy(t->markerList);
            t->markerList = nullptr;
            g_trimmer = nullptr;
            return -1;
        }
    }
    MarkerBar_SetViewList(v, t->markerList);
    if (g_loopRemembered)
        v->flags |= TVF_LOOPON;
    return 0;
}

// Undoes createPane. The signature is cleared at the end, so a second call returns at once.
void destroyPane(tDOCPANE* pane)
{
    tTRIMMER* t = trimmerOf(pane);
    if (t->signature != TRIMMER_SIGNATURE)
        return;
    // Clearing the media first stops a running preview and drops the hidden video track while the
    // panes and the marker list still exist.
    Trimmer_ShowMedia(t, nullptr, 0, 0, TRUE);
    tTRACKVIEW* v = &t->view;
    g_loopRemembered = (v->flags & TVF_LOOPON) ? TRUE : FALSE;
    for (int i = 1; i <= TV_PANES; ++i) {
        tTVPANE* p = i == TV_PANES ? &v->dataPane : v->panes[i];
        if (p->paneClass && p->paneClass->Create)
            p->paneClass->Create(v, p, 1);
    }
    // Must come before the list is destroyed, because the comment texts can be found only through
    // the markers in it.
    freeMarkers(t);
    YqList_Destroy(t->markerList);
    t->markerList = nullptr;
    if (g_trimmer == t)
        g_trimmer = nullptr;
    t->signature = 0;
}

void hover(tDOCPANE* pane, int x, int y)
{
    tTRIMMER* t = trimmerOf(pane);
    // Before attach has made the view window there is nothing to hit-test.
    if (t->viewWindow)
        TrackView_UpdateHitTest(&t->view, x, y);
}

// A file dragged over or dropped onto the Trimmer: one file with audio is
// shown, after the question of a drop from inside the program.  The
// Trimmer's own drag is answered but never dropped; files with video and
// no audio, and plug-ins, are refused.
// Kinds by their bits in a classified list's set (1 << (kind - 1)); 0x80 is
// a plug-in dragged out of the plug-in chooser.
constexpr DWORD kRefusedKinds = (1u << (YQOPEN_VIDEO - 1)) | 0x80;
constexpr LONG kCursorOpen = 200, kCursorNo = 32648;
constexpr UINT kDropMenu = 128, kOpenInTrimmer = 42939;

// A drop from inside the program asks first: true for "Open in Trimmer".
bool askOpen(tDOCPANE* pane, int x, int y)
{
    HMENU bar = YqLoadMenu(App_GetLanguage(), MAKEINTRESOURCEA(kDropMenu));
    HMENU menu = bar ? GetSubMenu(bar, 1) : nullptr;
    if (!menu) {
        if (bar)
            DestroyMenu(bar);
        return false;
    }
    // Removing the popup from the bar detaches it without destroying it. Otherwise DestroyMenu on
    // the bar would take the popup with it before it is shown.
    RemoveMenu(bar, 1, MF_BYPOSITION);
    DestroyMenu(bar);
    const POINT at{x, y};
    return Menu_TrackPopupAndDestroy(pane->hwnd, menu, &at, 0) == kOpenInTrimmer;
}

// The meaning of the result depends on the code: a query gets 1 for exactly one file, hovering
// gets a cursor number, and a drop gets 0 when the file was shown and 1 when it was not.
LONG drop(tDOCPANE* pane, HYQLIST requests, int x, int y, int code)
{
    tTRIMMER* t = trimmerOf(pane);
    if (code == DPDROP_LEAVE)
        return 0;
    const bool one = requests && requests->count == 1;
    if (code == DPDROP_QUERY)
        return one ? 1 : 0;
    if (code != DPDROP_OVER && code != DPDROP_DROP && code != DPDROP_SHELL)
        return 0;
    // The Trimmer's own drag is recognised by the list pointer. It counts as refused, so a drop
    // does nothing, yet hovering still gives the open cursor.
    const bool own = requests && requests == t->trimDragList;
    bool refused = own || !one;
    if (!refused) {
        DWORD kinds = 0;
        // An empty set of kinds is refused as well. The count is tested again after the call
        // because entry 0 is read below.
        refused = FAILED(Frame_ClassifyFileList(requests, TRUE, &kinds)) || (kinds & kRefusedKinds) || !kinds ||
                  requests->count != 1;
    }
    if (code == DPDROP_OVER)
        return own || !refused ? kCursorOpen : kCursorNo;
    // Only DPDROP_DROP brings up the question; a DPDROP_SHELL drop goes straight on to showing the
    // file.
    if (refused || (code == DPDROP_DROP && !askOpen(pane, x, y)))
        return 1;
    const tOPENREQUEST* request = reinterpret_cast<const tOPENREQUEST* const*>(requests->storage)[0];
    if (!request)
        return 1;
    return SUCCEEDED(Trimmer_ShowFile(t, request->szPath)) ? 0 : 1;
}

const tDOCPANECLASS kPaneClass = {handler, attach, createPane, destroyPane, hover, drop};

}  // namespace

const tDOCPANECLASS* Trimmer_PaneClass(void) { return &kPaneClass; }
// The size of the extra bytes requested with the pane, in which trimmerOf finds the record.
LONG Trimmer_TailSize(void) { return (LONG)sizeof(tTRIMMER); }
tTRIMMER* Trimmer_Get(void) { return g_trimmer; }
tTRACKVIEW* Trimmer_GetTrackView(void) { return g_trimmer ? &g_trimmer->view : nullptr; }
YQMEDIA* Trimmer_GetMedia(void) { return g_trimmer ? g_trimmer->trimMedia : nullptr; }

// With a pane open, it is destroyed if close is set and otherwise brought to the front; both
// return 1. With no pane, close is ignored and a floating one is created.
LONG Trimmer_Open(LPARAM, BOOL close)
{
    if (!MainFrame_GetWindow())
        return 0;
    if (g_trimmer) {
        if (close && g_trimmer->pane && g_trimmer->pane->hwnd)
            DestroyWindow(g_trimmer->pane->hwnd);
        else if (g_trimmer->pane && g_trimmer->pane->hwnd)
            Panes_BringToFront(g_trimmer->pane);
        return 1;
    }
    char title[64] = "";
    YqLoadString(App_GetLanguage(), kTitle, title, sizeof(title));
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    placement.showCmd = SW_SHOWNORMAL;
    // Left, top, right and bottom, so the window starts at 40, 20 and measures 400 by 300.
    placement.rcNormalPosition = RECT{40, 20, 440, 320};
    return Panes_CreateFloating(&kPaneClass, DPID_TRIMMER, title, &placement, Trimmer_TailSize(), FALSE, 0) ? 1 : 0;
}

void Trimmer_UpdateTitle(tTRIMMER* t)
{
    if (!t || !t->pane || !t->pane->hwnd || (t->pane->fdwDock & DPF_TRANSIENT))
        return;
    char name[64] = "";
    YqLoadString(App_GetLanguage(), kTitle, name, sizeof(name));
    char title[MAX_PATH + 80];
    const bool docked = (t->pane->fdwDock & DPF_STATEMASK) == DPS_DOCKED;
    // The file name is added only when the pane is not docked: a floating Trimmer reads like
    // "Trimmer - take.wav", a docked one just "Trimmer".
    if (t->trimMedia && !docked)
        _snprintf(title, sizeof(title), "%s - %s", name, YqGetFileNamePtr(t->trimMedia->szFilePath));
    else
        lstrcpynA(title, name, sizeof(title));
    // _snprintf writes no terminating zero when the text is cut off.
    title[sizeof(title) - 1] = 0;
    SetWindowTextA(t->pane->hwnd, title);
}

// The one place where the shown media changes; a null media clears the Trimmer. With keep set, the
// marker list, the colours and the selection are left alone, which the reload and project-switch
// paths use.
HRESULT Trimmer_ShowMedia(tTRIMMER* t, YQMEDIA* media, LONG audioStream, LONG videoStream, BOOL keep)
{
    if (!t)
        return E_INVALIDARG;
    tTRACKVIEW* v = &t->view;
    // The preview has to stop while the old media is still the one on record, before the block
    // below replaces it.
    if (t->trimMedia && t->trimMedia != media) {
        TransportCtl_StopPreviewOf(v);
        if (DWORD* word = MainFrame_GetPendingRefreshWord())
            InterlockedOr(reinterpret_cast<volatile LONG*>(word), 0x10000);
    }
    // The same media and audio stream skip this block, so format, peaks and markers stay as they
    // are. The video track, the history, the title and the layout below are renewed in either
    // case.
    if (t->trimMedia != media || t->trimTake.ixStream != audioStream) {
        t->trimSampleCount = 0;
        v->flags &= ~TVF_FIXEDROWS;
        t->trimMedia = media;
        memset(&t->trimTake, 0, sizeof(t->trimTake));
        t->trimTake.dwTag = 16;
        t->trimTake.ntStrmLength = -1;
        t->trimTake.pMedia = media;
        t->trimTake.ixStream = audioStream;
        t->trimPeaks = nullptr;
        memset(&t->trimFormat, 0, sizeof(t->trimFormat));
        v->panes[9]->data[0] = 0;
        t->fetchedColumns = 0;
        t->cacheStale = 1;
        if (!keep) {
            readMarkers(t);
            t->trimWaveColor = RGB(0, 128, 128);
            t->trimBackColor = GetSysColor(COLOR_WINDOW);
            v->selLength = 0;
        }
        YQMEDIASTREAM* audio = media ? Media_FindStream(media, 2) : nullptr;
        if (audio && audio->Audio.Format.pwfx) {
            t->trimTake.ntStrmLength = audio->ntLength;
            // Only the fixed part of the format is copied, so cbSize is set to 0 to say that no
            // extra bytes follow it.
            memcpy(&t->trimFormat, audio->Audio.Format.pwfx, sizeof(WAVEFORMATEX));
            t->trimFormat.cbSize = 0;
            // The label ruler labels one lane per channel, as the waveform draws them.
            v->panes[9]->data[0] = t->trimFormat.nChannels;
            t->trimSampleCount = audio->Audio.ccLength;
            v->flags |= TVF_FIXEDROWS;
            TrackView_SetProjectLength(v, 0);
            TrackView_SetProjectLength(v, audio->ntLength);
            TrackView_SetContentHeight(v, 1);
            v->timeFormat.sampleRate = t->trimFormat.nSamplesPerSec;
            // Peaks are made the first time a stream is shown and kept with the stream. trimPeaks
            // merely borrows them, which is why it is reset whenever the media changes.
            if (!audio->Audio.pPeaks)
                MediaStream_CreatePeaks(audio);
            t->trimPeaks = audio->Audio.pPeaks;
        } else {
            TrackView_SetProjectLength(v, 0);
            TrackView_SetContentHeight(v, 0);
        }
        TrackView_Invalidate(v, TVI_ALL);
    }
    // The hidden video track is made again for the media shown now.
    dropVideoTrack(t);
    // makeVideoTrack overwrites the two track fields, so the old track has to be dropped before
    // this.
    if (media)
        makeVideoTrack(t, media, videoStream);
    // Also passed when null, so the ruler does not hold on to the track just dropped.
    VideoRuler_SetTrack(v, v->panes[5], t->trimVideoTrack);
    if (t->historyCombo) {
        LONG row = 0;
        LONG index = -1;
        // The reverse of the row arithmetic in the handler: history entry 2 is row 3. Media that
        // is not eligible or could not be added selects row 0.
        if (media && TrimmerHistory_IsEligibleMedia(media) &&
            SUCCEEDED(TrimmerHistory_AddPath(App_GetCurrentProject(), media->szFilePath, &index)) && index >= 0)
            row = index + 1;
        // Setting the selection by message sends no CBN_SELCHANGE, so this does not lead back into
        // Trimmer_ShowMedia.
        SendMessageA(t->historyCombo, CB_SETCURSEL, (WPARAM)row, 0);
    } else if (media && TrimmerHistory_IsEligibleMedia(media)) {
        TrimmerHistory_AddPath(App_GetCurrentProject(), media->szFilePath, nullptr);
    }
    if (!keep) {
        TrackView_SelectRange(v, 0, -1);
        TrackView_CenterSelection(v);
    }
    Trimmer_UpdateTitle(t);
    TrackView_Relayout(v);
    return S_OK;
}

// Adds the file to the current project's pool and shows the resulting media. On failure the user
// gets a message, and the media shown before stays in place.
HRESULT Trimmer_ShowFile(tTRIMMER* t, LPCSTR path)
{
    YQPROJECT* doc = App_GetCurrentProject();
    YQMEDIA* media = nullptr;
    const HRESULT hr = doc && path ? MediaPool_AddFile(doc, path, nullptr, &media) : E_INVALIDARG;
    // Only S_OK and S_FALSE count as success, and only with a media object. Any other outcome is
    // reported below, with a fixed error code standing in when hr itself is not a failure.
    if ((hr == 0 || hr == 1) && media)
        return Trimmer_ShowMedia(t, media, 0, 0, FALSE);
    char format[128] = "";
    if (YqLoadString(App_GetLanguage(), kOpenFailed, format, sizeof(format)) <= 0)
        lstrcpynA(format, "%s\r\ncannot be shown in the Trimmer.", sizeof(format));
    char text[MAX_PATH + 160];
    _snprintf(text, sizeof(text), format, path ? path : "");
    text[sizeof(text) - 1] = 0;
    MainFrame_ErrorBox(MB_ICONINFORMATION, 4, FAILED(hr) ? hr : (HRESULT)0x8004E007, text);
    if (t->historyCombo)
        TrimmerHistory_FillCombo(doc, t->historyCombo, t->trimMedia ? (LONG)SendMessageA(t->historyCombo, CB_GETCURSEL, 0, 0) : 0);
    return FAILED(hr) ? hr : (HRESULT)0x8004E007;
}

void Trimmer_ApplyTimeFieldColors(void)
{
    tTRIMMER* t = g_trimmer;
    if (!t)
        return;
    applyToolbarImages(t);
    TrackView_ApplyTimeFieldColors(&t->view, t->view.panes[TVPANE_TIMEBAR]);
    TrackView_Invalidate(&t->view, TVI_ALL);
    if (t->pane && t->pane->hwnd) {
        RECT r;
        GetClientRect(t->pane->hwnd, &r);
        // Comes after the images are applied, because layout asks the toolbar for its size.
        layout(t, r.right, r.bottom);
    }
}

// Media and audio stream are unchanged here, so Trimmer_ShowMedia leaves format, peaks, markers
// and selection alone and renews only the video track, the history row, the title and the layout.
void Trimmer_Reload(void)
{
    if (g_trimmer && g_trimmer->trimMedia)
        Trimmer_ShowMedia(g_trimmer, g_trimmer->trimMedia, g_trimmer->trimTake.ixStream, 0, TRUE);
}

// Compares the full path text without regard to case. Two different spellings of one file, such as
// a short and a long name, do not match.
BOOL Trimmer_IsShowingFile(LPCSTR path)
{
    return g_trimmer && g_trimmer->trimMedia && path && lstrcmpiA(g_trimmer->trimMedia->szFilePath, path) == 0;
}

// Lets go of the media if it belongs to doc, or whatever is shown when doc is null. A project that
// does not hold the shown media only has its history cleared.
void Trimmer_DetachProject(YQPROJECT* doc)
{
    if (g_trimmer && g_trimmer->trimMedia && (!doc || poolHolds(doc, g_trimmer->trimMedia))) {
        // The path is copied first, since clearing the Trimmer drops the media it is read from.
        lstrcpynA(g_remembered, g_trimmer->trimMedia->szFilePath, sizeof(g_remembered));
        Trimmer_ShowMedia(g_trimmer, nullptr, 0, 0, TRUE);
    }
    if (doc)
        TrimmerHistory_Clear(doc);
}

void Trimmer_OnCurrentProjectChanged(YQPROJECT* outgoing, YQPROJECT* incoming)
{
    if (outgoing == incoming)
        return;
    if (outgoing) {
        // Media held by another pool stays on show; only media of the outgoing project is
        // released.
        if (g_trimmer && g_trimmer->trimMedia && poolHolds(outgoing, g_trimmer->trimMedia)) {
            lstrcpynA(g_remembered, g_trimmer->trimMedia->szFilePath, sizeof(g_remembered));
            Trimmer_ShowMedia(g_trimmer, nullptr, 0, 0, TRUE);
        }
        TrimmerHistory_Clear(outgoing);
    }
    if (incoming) {
        // The history is rebuilt before the media is shown again, because Trimmer_ShowMedia adds
        // its path to that history.
        TrimmerHistory_Rebuild(incoming);
        if (g_trimmer && g_remembered[0]) {
            YQMEDIA* media = nullptr;
            // Media belongs to a project's pool, so the remembered file is added to the incoming
            // one to get an object there. A failure is silent, unlike in Trimmer_ShowFile, and
            // leaves the Trimmer as it is.
            const HRESULT hr = MediaPool_AddFile(incoming, g_remembered, nullptr, &media);
            if ((hr == 0 || hr == 1) && media)
                Trimmer_ShowMedia(g_trimmer, media, 0, 0, TRUE);
        }
        // Emptied even when there is no pane or the file could not be added, so a path is tried
        // for one incoming project only.
        g_remembered[0] = 0;
    }
}

// Shows the media behind a take, or behind the event's active take when none is given. S_FALSE
// means there was no Trimmer or no media, and nothing changed.
HRESULT Trimmer_ShowEventMedia(YQREGION* take, YQTRACKEVENT* event)
{
    tTRIMMER* t = g_trimmer;
    if (!t)
        return S_FALSE;
    if (!take && event)
        take = event->pActiveTake;
    if (!take || !take->pMedia)
        return S_FALSE;
    const HRESULT hr = Trimmer_ShowMedia(t, take->pMedia, take->ixStream, 0, FALSE);
    if (FAILED(hr))
        return hr;
    // Has to follow Trimmer_ShowMedia, which with keep off sets a selection of its own. A take
    // starting 2 seconds into its file and lasting 3 seconds is selected from 2 to 5 seconds.
    TrackView_SelectRange(&t->view, take->ntStrmStart, take->ntStrmLength);
    TrackView_CenterSelection(&t->view);
    // Docked, the Trimmer may sit behind another tab of its slot.
    if (t->pane && (t->pane->fdwDock & DPF_STATEMASK) == DPS_DOCKED)
        Panes_BringToFront(t->pane);
    return S_OK;
}
