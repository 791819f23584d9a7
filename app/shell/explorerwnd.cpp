// explorerwnd.cpp - the Explorer window: the kernel's explorer control on
// the file-system storage inside standard pane 1, its settings, the filter
// of known file types and typed patterns, the summary and regions of the
// selected file, its preview, and drags and opens of files and regions.
#include <windows.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include "talun/explorerwnd.h"
#include "talun/droptarget.h"
#include "talun/engine.h"
#include "talun/fileopen.h"
#include "talun/mainframe.h"
#include "talun/mediapool.h"
#include "talun/prefs.h"
#include "talun/project.h"
#include "talun/viewservices.h"
#include "yqfileio.h"
#include "paneimpl.h"
#include "fileopensubmit.h"
#include "favourites.h"

namespace {

// The explorer's private data behind each pane record. ExplorerWnd_TailSize reports its size and
// tailOf reaches it, so a new field needs no change elsewhere.
struct ExplorerTail {
    char title[MAX_PATH];
    HWND control;
    YQREGION take;
    DWORD dragging;
};

// The storage and the list of known extensions are made in onCreate and dropped in WM_DESTROY. The
// explorer control holds raw pointers to both, so they must outlive it.
IExpStorage* gStorage = nullptr;
HYQLIST gKnown = nullptr;
// Set only once the control exists and cleared when its pane is destroyed. The public functions
// reach the control and the preview through it and cope with null.
tDOCPANE* gPane = nullptr;

ExplorerTail* tailOf(tDOCPANE* pane) { return static_cast<ExplorerTail*>(DocPane_GetExtra(pane)); }

// Clearing the record also nulls pMedia, which stopExplorerPreview reads as "nothing was
// previewed".
void resetTake(YQREGION& take)
{
    memset(&take, 0, sizeof(take));
    take.dwTag = 16;
    take.ntStrmStart = 0;
    take.ntStrmLength = -1;
}

HYQLIST newList(LONG itemSize, DWORD options)
{
    HYQLIST list = nullptr;
    YqList_CreateExZ(&list, itemSize, 16, 16, options, nullptr, nullptr, nullptr);
    return list;
}

void addText(HYQLIST list, LPCSTR text)
{
    // The size includes the terminator, since readers of these lists use the items as C strings.
    // Inserting at count appends, so the stored order is kept.
    YqList_AllocAndInsertItem(list, text, (LONG)strlen(text) + 1, list->count, nullptr);
}

// Favourites are asked from the storage object, while the patterns and the view state come from
// the control. Each half is skipped by itself when its source is gone, so the favourites are still
// saved without a control.
void saveAll(HWND control)
{
    HYQMETRIC store = Settings_GetStore();
    if (!store)
        return;
    if (gStorage) {
        HYQLIST favourites = newList(sizeof(void*), YQLIST_OPT_OWNSITEMS);
        if (favourites) {
            EXPMSG m{};
            m.code = EXPMSG_GETFAVORITES;
            m.list = favourites;
            gStorage->ProcessMessage(&m);
            ExplorerWnd_SaveFavorites(favourites);
            YqList_Destroy(favourites);
        }
    }
    if (control && IsWindow(control)) {
        EXPLORERSTATE state;
        SendMessageA(control, EXM_GETSTATE, 0, reinterpret_cast<LPARAM>(&state));
        ExplorerWnd_SavePatterns(state.patterns);
        BYTE bytes[EXPSTATE_BYTES];
        Explorer_StateToBytes(&state, bytes);
        YqSetMetricBinary(store, EXPLORER_STATE_SETTING, bytes, sizeof(bytes));
    }
}

// Prepares all that the control is given at creation: storage, favourites, known extensions, view
// state and patterns. A result of -1 makes the window's creation fail.
LRESULT onCreate(tDOCPANE* pane)
{
    ExplorerTail* t = tailOf(pane);
    // Storage and extension list are made only when absent, so what an earlier attempt left behind
    // is used again.
    if (!gStorage) {
        gStorage = GetCExpStorageFS(nullptr, 0);
        if (!gStorage)
            return -1;
        gStorage->AddRef();
    }
    if (!gKnown)
        gKnown = ExplorerWnd_BuildKnownExtensions();
    HYQLIST favourites = newList(sizeof(void*), YQLIST_OPT_OWNSITEMS);
    if (favourites) {
        ExplorerWnd_LoadFavorites(favourites);
        EXPMSG m{};
        m.code = EXPMSG_SETFAVORITES;
        m.hwnd = pane->hwnd;
        m.list = favourites;
        gStorage->ProcessMessage(&m);
        YqList_Destroy(favourites);
    }
    RECT client;
    GetClientRect(pane->hwnd, &client);
    EXPLORERSTATE state;
    ExplorerWnd_LoadState(&state, client.bottom);
    // The runtime fields are always this program's own.
    state.storage = gStorage;
    // The list travels as a plain number and comes back to ExplorerWnd_FilterFile as
    // knownExtensions, which casts it back.
    state.filterValue = reinterpret_cast<LONG_PTR>(gKnown);
    state.filter = ExplorerWnd_FilterFile;
    state.patterns = ExplorerWnd_LoadPatterns();
    resetTake(t->take);
    t->control = CreateWindowExA(0, YQKRN_EXPLORER_CLASS, "", WS_CHILD | WS_VISIBLE | EXPS_FULL, 0, 0, client.right,
                                 client.bottom, pane->hwnd, (HMENU)(INT_PTR)EXPLORER_CONTROL_ID,
                                 App_GetInstance(), &state);
    if (!t->control) {
        // With no control to hand the patterns to, they are freed here. Once the control exists,
        // this function no longer frees them.
        if (state.patterns)
            YqList_Destroy(state.patterns);
        return -1;
    }
    gPane = pane;
    return 0;
}

void stopExplorerPreview(ExplorerTail* t)
{
    if (t->take.pMedia)
        TransportCtl_StopPreviewOf(nullptr);
}

LRESULT onNotify(tDOCPANE* pane, const EXPNOTIFY* n)
{
    ExplorerTail* t = tailOf(pane);
    tMAINFRAME* frame = pane->pFrame;
    // The meaning of data depends on the code: a list for drags, drops and opens, otherwise a
    // path, a title or an info record. This pointer may be used only in the list branches.
    HYQLIST list = reinterpret_cast<HYQLIST>(n->data);
    switch (n->hdr.code) {
    case EXN_BEGINDRAG:
    case EXN_BEGINRDRAG:
        t->dragging = 1;
        stopExplorerPreview(t);
        // The check must come before the first drag-over: it records in the frame the source pane
        // and whether the list lacks media, and DocPane_DispatchDragOver reads the latter.
        if (!list || !DropTarget_CheckFiles(frame, list, DPID_EXPLORER))
            return 0;
        return DocPane_DispatchDragOver(frame, list, n->x, n->y);
    case EXN_DRAGOVER:
    case EXN_RDRAGOVER: return DocPane_DispatchDragOver(frame, list, n->x, n->y);
    case EXN_DROP:
    case EXN_RDROP: {
        t->dragging = 0;
        if (!list)
            return 1;
        HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
        // The last argument picks the code the target pane hears: DPDROP_DROP for EXN_RDROP,
        // DPDROP_SHELL for EXN_DROP.
        DocPane_DispatchDrop(frame, list, n->x, n->y, n->hdr.code == EXN_RDROP);
        SetCursor(old);
        // The drop may have emptied the list but does not free it; that falls to this branch,
        // after the dispatch has finished with it.
        FileOpen_FreeList(list);
        return 1;
    }
    case EXN_DRAGCANCEL:
    case EXN_RDRAGCANCEL:
        t->dragging = 0;
        // Lets the pane last under the cursor hear that the drag has left, and clears the frame's
        // source pane.
        DropTarget_Leave(frame);
        return 0;
    case EXN_DRAGRBUTTON: return DocPane_QueryDrop(frame, n->x, n->y);
    case EXN_PREVIEW: ExplorerWnd_PreviewFile(&t->take, reinterpret_cast<LPCSTR>(n->data)); return 0;
    case EXN_STOPPREVIEW: {
        // Asked before the stop, because the answer tells the control whether a preview was
        // running.
        const BOOL running = TransportCtl_IsPreviewing();
        TransportCtl_StopPreviewOf(nullptr);
        return running ? 1 : 0;
    }
    case EXN_OPEN:
        if (list) {
            FileOpen_ClassifyList(list, FALSE, nullptr);
            FileOpen_SubmitList(list, FALSE);
        }
        return 0;
    case EXN_GETFILEINFO: return ExplorerWnd_GetFileInfo(reinterpret_cast<EXPFILEINFO*>(n->data));
    case EXN_TITLE:
        if (n->data)
            lstrcpynA(t->title, reinterpret_cast<LPCSTR>(n->data), sizeof(t->title));
        // The title is kept in every state, but only a floating pane shows it at once; attach uses
        // the kept text when the pane is not floating.
        if ((pane->fdwDock & DPF_STATEMASK) == DPS_FLOATING)
            SetWindowTextA(pane->hwnd, t->title);
        return 0;
    case EXN_SETFOCUS: ModalLoop_SetModelessDialog(t->control); return 0;
    case EXN_KILLFOCUS: ModalLoop_SetModelessDialog(nullptr); return 0;
    default: return 0;
    }
}

LRESULT handler(tDOCPANE* pane, UINT message, WPARAM wParam, LPARAM lParam)
{
    ExplorerTail* t = tailOf(pane);
    switch (message) {
    case WM_CREATE: return onCreate(pane);
    case WM_DESTROY:
        // The order matters. The preview ends first, then the settings are saved while control and
        // storage can still answer, then the control goes, and only then the storage and the
        // extension list it points to.
        stopExplorerPreview(t);
        saveAll(t->control);
        if (t->control)
            DestroyWindow(t->control);
        t->control = nullptr;
        if (gPane == pane)
            gPane = nullptr;
        if (gStorage) {
            gStorage->Release();
            gStorage = nullptr;
        }
        if (gKnown) {
            YqList_Destroy(gKnown);
            gKnown = nullptr;
        }
        return 0;
    case WM_SIZE:
        if (t->control)
            MoveWindow(t->control, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return 0;
    case WM_SETFOCUS:
        if (t->control)
            SetFocus(t->control);
        return 0;
    case WM_CLOSE:
        // Closing is swallowed while the control is disabled, the same state in which
        // ExplorerWnd_IsReady answers FALSE.
        if (t->control && !IsWindowEnabled(t->control))
            return 0;
        return DefWindowProcA(pane->hwnd, message, wParam, lParam);
    case WM_COMMAND:
        if (shell::explorerCommand(t->control, wParam))
            return 0;
        return DefWindowProcA(pane->hwnd, message, wParam, lParam);
    case WM_NOTIFY: {
        const NMHDR* hdr = reinterpret_cast<const NMHDR*>(lParam);
        if (hdr && hdr->idFrom == EXPLORER_CONTROL_ID)
            return onNotify(pane, reinterpret_cast<const EXPNOTIFY*>(lParam));
        return 0;
    }
    default: return DefWindowProcA(pane->hwnd, message, wParam, lParam);
    }
}

// Moves the existing control under another window instead of making a new one, so its state
// survives. A floating window gets a fixed caption from the string table, another one the last
// title the control reported, if any.
LRESULT attach(tDOCPANE* pane, HWND window)
{
    ExplorerTail* t = tailOf(pane);
    if (!shell::attachExplorer(t->control, window))
        return 0;
    if ((pane->fdwDock & DPF_STATEMASK) == DPS_FLOATING) {
        char title[64] = "";
        YqLoadString(App_GetLanguage(), 20284, title, sizeof(title));
        SetWindowTextA(window, title);
    } else if (t->title[0]) {
        SetWindowTextA(window, t->title);
    }
    return 0;
}

// The explorer takes nothing from a drop: the answer depends on the code alone, and the list and
// the point are not even named.
LONG drop(tDOCPANE*, HYQLIST, int, int, int code)
{
    if (code == 0)
        return 32648;
    return code == 2 || code == 3 ? 1 : 0;
}

// The initialisers are positional, so their order must follow the members of tDOCPANECLASS.
const tDOCPANECLASS kClass = {handler, attach, nullptr, nullptr, nullptr, drop};

// The explorer's file references are open requests.
static_assert(sizeof(EXPFILEREF) == sizeof(tOPENREQUEST), "file reference size");
// Lists from the control go to the file-open functions by a plain cast. If one of these fields
// moved in either record, requests would be read from the wrong bytes, so the build stops instead.
static_assert(offsetof(EXPFILEREF, flags) == offsetof(tOPENREQUEST, fdwFlags) &&
                  offsetof(EXPFILEREF, start) == offsetof(tOPENREQUEST, llStart) &&
                  offsetof(EXPFILEREF, length) == offsetof(tOPENREQUEST, llLength) &&
                  offsetof(EXPFILEREF, callerValue) == offsetof(tOPENREQUEST, lCallerValue),
              "file reference layout");

// Appends the extensions of a filter text's patterns ("display|*.a;*.b|").
void addFilterExtensions(HYQLIST out, LPCSTR filter)
{
    const char* bar = strchr(filter, '|');
    if (!bar)
        return;
    // Only the section between the first and second bar is read. "Wave|*.wav;*.bwf|" adds ".wav"
    // and ".bwf".
    for (const char* p = bar + 1; *p && *p != '|';) {
        const char* end = p + strcspn(p, ";|");
        const char* dot = static_cast<const char*>(memchr(p, '.', (size_t)(end - p)));
        // "*.*" is skipped, as are patterns without a dot, because neither names an extension.
        if (dot && !(end - dot == 2 && dot[1] == '*')) {
            char ext[64];
            const size_t n = (size_t)(end - dot) < sizeof(ext) ? (size_t)(end - dot) : sizeof(ext) - 1;
            memcpy(ext, dot, n);
            ext[n] = 0;
            addText(out, ext);
        }
        // Steps over a semicolon but stays on a bar or the terminator, which then ends the loop.
        p = *end == ';' ? end + 1 : end;
    }
}

}  // namespace

bool shell::attachExplorer(HWND control, HWND window)
{
    if (!window || !control || !IsWindow(control))
        return false;
    SetParent(control, window);
    // Changing the parent alone does not tell the control whom to notify, so the new owner is
    // passed on as well.
    SendMessageA(control, EXM_SETOWNER, 0, reinterpret_cast<LPARAM>(window));
    return true;
}

// Takes only IDCANCEL, and passes it to the control as WM_CANCELMODE. False tells the caller to
// give the command to the default window procedure.
bool shell::explorerCommand(HWND control, WPARAM wParam)
{
    if (LOWORD(wParam) != IDCANCEL || !control)
        return false;
    SendMessageA(control, WM_CANCELMODE, 0, 0);
    return true;
}

const tDOCPANECLASS* ExplorerWnd_Class(void) { return &kClass; }

LONG ExplorerWnd_TailSize(void) { return (LONG)sizeof(ExplorerTail); }

HWND ExplorerWnd_Control(void) { return gPane ? tailOf(gPane)->control : nullptr; }

BOOL ExplorerWnd_IsReady(void)
{
    HWND c = ExplorerWnd_Control();
    // Without a control the answer is TRUE; only a control that exists and is disabled counts as
    // not ready.
    return c && !IsWindowEnabled(c) ? FALSE : TRUE;
}

HRESULT ExplorerWnd_PreviewFile(YQREGION* take, LPCSTR path)
{
    if (!take || !path)
        return E_POINTER;
    // The running preview must stop before the record is cleared, since it may have been started
    // on this very take.
    if (TransportCtl_IsPreviewing())
        TransportCtl_StopPreview(TRUE);
    resetTake(*take);
    YQMEDIA* media = nullptr;
    const HRESULT hr = MediaPool_AddFile(App_GetCurrentProject(), path, nullptr, &media);
    // Only 0 and 1 count as success. A failure code is returned as it is, any other outcome as
    // E_FAIL, and the take is then left without media.
    if ((hr != 0 && hr != 1) || !media)
        return FAILED(hr) ? hr : E_FAIL;
    take->pMedia = media;
    // The preview plays the stream's reader: opened here when no event has.
    YQMEDIASTREAM* stream = Take_GetStream(take, YQMT_AUDIO);
    if (stream && !stream->pReader)
        MediaStream_OpenAudioReader(stream);
    return TransportCtl_StartPreview(take, nullptr, 0, 0, FALSE, 1.0);
}

// The media of the last file previewed; stopping a preview here does not clear it, so it does not
// show that something is playing.
YQMEDIA* ExplorerWnd_GetPreviewMedia(void) { return gPane ? tailOf(gPane)->take.pMedia : nullptr; }

void ExplorerWnd_SaveState(void)
{
    if (gPane)
        saveAll(tailOf(gPane)->control);
}

HYQLIST ExplorerWnd_BuildKnownExtensions(void)
{
    HYQLIST out = newList(sizeof(void*), YQLIST_OPT_OWNSITEMS);
    if (!out)
        return nullptr;
    addText(out, ".yql");
    addText(out, ".tal");
    IYqFileTypeEnum* types = nullptr;
    if (SUCCEEDED(YqGetFileTypeEnum(&types)) && types) {
        YQFILETYPEINFO info;
        while (types->Next(&info) == S_OK) {
            if ((info.caps & 0x1) && info.filterString[0]) {
                // The text is scanned for bars and semicolons, so a terminator is forced at the
                // end of the fixed buffer first.
                info.filterString[sizeof(info.filterString) - 1] = 0;
                addFilterExtensions(out, info.filterString);
            }
            YqFreeFileTypeInfo(&info);
        }
        types->Release();
    }
    return out;
}

// Typed patterns come first: once there is one, it alone decides and the known types are not
// consulted. Otherwise knownOnly limits the view to the known extensions, and without it or
// without the list every name passes.
BOOL YQAPI ExplorerWnd_FilterFile(HYQLIST patterns, LONG_PTR knownExtensions, BOOL knownOnly, LPCSTR name)
{
    if (!name)
        return FALSE;
    if (patterns && patterns->count) {
        char lower[MAX_PATH];
        lstrcpynA(lower, name, sizeof(lower));
        CharLowerA(lower);
        for (int i = 0; i < patterns->count; ++i)
            if (YqIsMatchWildCard(reinterpret_cast<LPCSTR*>(patterns->storage)[i], lower))
                return TRUE;
        return FALSE;
    }
    HYQLIST known = reinterpret_cast<HYQLIST>(knownExtensions);
    if (knownOnly && known) {
        // The last dot starts the extension and case is ignored, so "Take.One.WAV" matches ".wav".
        // A name without a dot is hidden.
        const char* dot = strrchr(name, '.');
        if (!dot)
            return FALSE;
        for (int i = 0; i < known->count; ++i)
            if (!lstrcmpiA(reinterpret_cast<LPCSTR*>(known->storage)[i], dot))
                return TRUE;
        return FALSE;
    }
    return TRUE;
}

int ExplorerWnd_GetFileInfo(EXPFILEINFO* info)
{
    if (!info)
        return 0;
    char path[MAX_PATH];
    // The text field carries the path in and the summary out, so the path is copied before the
    // field is cleared.
    lstrcpynA(path, info->text, sizeof(path));
    info->text[0] = 0;
    info->regionNameOffset = YQMARKER_HEADER;
    HYQFILE file = nullptr;
    if (FAILED(YqOpenFile(&file, path, 1)) || !file)
        return 0;
    YQFILEINFO fi;
    memset(&fi, 0, sizeof(fi));
    if (FAILED(YqGetOpenFileInfo(file, &fi))) {
        YqCloseFile(file);
        return 0;
    }
    // Kept aside because the file information is freed on the next line, while the stream loop
    // still needs the count.
    const LONG streams = fi.streamCount;
    YqFreeFileInfo(&fi);
    if (info->regions) {
        YqGetSummaryInfo(file, info->regions, YQSUMMARY_REGIONS);
        // Drops the markers that are not regions. Walking from the end keeps the remaining indexes
        // valid while items are deleted.
        for (LONG i = info->regions->count - 1; i >= 0; --i) {
            _yqmarker* m = reinterpret_cast<_yqmarker**>(info->regions->storage)[i];
            if (!(m->flags & YQMARKER_REGION)) {
                // The comment is a separate global block, freed before its marker is deleted
                // because the marker holds the pointer to it.
                if (m->comment)
                    GlobalFree(GlobalHandle(m->comment));
                YqList_DeleteList(info->regions, i, 1, FALSE);
            }
        }
    }
    std::string text;
    // Only the first two streams are described. One that cannot be read is skipped and still uses
    // up its place.
    for (LONG i = 0; i < streams && i < 2; ++i) {
        YQSTREAMINFO si;
        memset(&si, 0, sizeof(si));
        if (FAILED(YqGetStreamInfo(file, i, &si, 0)))
            continue;
        char type[128] = "", attribs[256] = "", length[64] = "", line[512];
        YqGetStreamTypeName(si.kind, type, sizeof(type));
        const _yqposfmt time{1, 44100, 30.0, 120.0, 0, 0, 4, 960};
        YqNanoTimeToText(length, &time, si.length, FALSE);
        if (si.kind == 1 && si.format) {
            YqAudio_GetAttribsText(static_cast<const WAVEFORMATEX*>(si.format), attribs, sizeof(attribs));
            snprintf(line, sizeof(line), "%s: %s, %s", type, attribs, length);
            text += line;
        } else {
            snprintf(line, sizeof(line), "%s: %s\n", type, length);
            // These lines go in front and end in a line break, while audio is appended, so audio
            // comes last whichever order the file has.
            text = line + text;
        }
        // With a list, the stream information lives on in the inserted item and must not be freed
        // here; without one, this loop frees it.
        if (info->streams)
            YqList_AllocAndInsertItem(info->streams, &si, sizeof(si), info->streams->count, nullptr);
        else
            YqFreeStreamInfo(&si);
    }
    lstrcpynA(info->text, text.c_str(), sizeof(info->text));
    YqCloseFile(file);
    return info->regions ? info->regions->count : 0;
}

HYQLIST ExplorerWnd_LoadPatterns(void)
{
    HYQLIST out = newList(sizeof(void*), YQLIST_OPT_OWNSITEMS);
    HYQMETRIC store = Settings_GetStore();
    if (!out || !store)
        return out;
    BYTE data[YQFAVORITES_MAXBYTES + 1];
    const DWORD got = YqGetMetricBinary(store, EXPLORER_PATTERNS_SETTING, data, YQFAVORITES_MAXBYTES);
    data[got < sizeof(data) ? got : sizeof(data) - 1] = 0;
    // The value is a run of terminated strings closed by an empty one. "*.wav", "*.mp3" and the
    // closing zero take 13 bytes: the position goes 0, 6, 12 and stops at the zero there.
    for (DWORD at = 0; at < got && data[at];) {
        const char* text = reinterpret_cast<const char*>(data + at);
        const size_t n = strnlen(text, got - at);
        if (at + n >= got)
            break;  // not terminated inside the value
        addText(out, text);
        at += (DWORD)n + 1;
    }
    return out;
}

void ExplorerWnd_SavePatterns(HYQLIST patterns)
{
    HYQMETRIC store = Settings_GetStore();
    if (!store)
        return;
    BYTE data[YQFAVORITES_MAXBYTES];
    DWORD total = 0;
    for (int i = 0; patterns && i < patterns->count; ++i) {
        const char* p = reinterpret_cast<LPCSTR*>(patterns->storage)[i];
        const DWORD n = (DWORD)strlen(p) + 1;
        // Keeps one byte free for the closing zero. The first pattern that does not fit ends the
        // loop, so those after it are not saved either.
        if (total + n + 1 > sizeof(data))
            break;
        memcpy(data + total, p, n);
        total += n;
    }
    // With no patterns this single zero is the whole value; writing it replaces patterns saved
    // earlier.
    data[total++] = 0;
    YqSetMetricBinary(store, EXPLORER_PATTERNS_SETTING, data, total);
}

// TRUE when the state came from the settings, FALSE when the defaults were used. Either way
// onCreate overwrites the storage, filter and pattern fields afterwards.
BOOL ExplorerWnd_LoadState(EXPLORERSTATE* state, int clientHeight)
{
    BYTE bytes[EXPSTATE_BYTES + 1];
    HYQMETRIC store = Settings_GetStore();
    const DWORD got = store ? YqGetMetricBinary(store, EXPLORER_STATE_SETTING, bytes, sizeof(bytes)) : 0;
    if (Explorer_StateFromBytes(bytes, got, state))
        return TRUE;
    memset(state, 0, sizeof(*state));
    const SIZE* font = YqGetUIFontSize(100);
    // Thirty average characters wide: 210 for a font 7 wide, 240 when the font size is not known.
    state->treeWidth = 30 * (font && font->cx > 0 ? font->cx : 8);
    state->regionSplit = clientHeight / 2;
    state->flags = EXPSF_KNOWNONLY | EXPSF_TREE | EXPSF_SUMMARY;
    return FALSE;
}

void Explorer_NoteFileWritten(LPCSTR) {}
