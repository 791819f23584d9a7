// savedialog.cpp - the library's Save As dialog: the system's Explorer-
// style Save dialog over the writable file types, with a panel that lists
// the streams to save, offers the chosen type's file and stream dialogs and
// shows its settings page or format page in the panel.
#include "filetypelist.h"
#include <commdlg.h>

namespace yqfileio {
namespace {

const int kSavePanel = 103;
// Numbers of stored settings, not resources; that kSettingFolder equals kSavePanel has no meaning.
const int kSettingType = 102, kSettingFolder = 103;
const int kStreamsLabel = 1009;
const UINT kSaveAllStreams = 10008;
// Controls of the system's dialog, so they are looked up in dialog, while item() looks only in the
// panel.
const int kTypeCombo = 1136, kNameEdit = 1152, kNameCombo = 1148;

// Lives on the stack of YqFileSaveDlgEx for as long as the modal dialog runs. The types and both
// stream arrays are borrowed; the blocks in working belong to it and are freed when the dialog has
// ended.
struct SaveState {
    HANDLE guard = nullptr;              // set while a page is exchanged
    DialogTypes* types = nullptr;
    YQSTREAMINFO* destination = nullptr;
    YQSTREAMINFO* source = nullptr;
    LONG count = 0;
    YQFILEINFO working = {};
    std::vector<BYTE> formatData;        // the format page's last data
    // Index of the stream the settings page edits, or -1 when no such page is open.
    LONG pageStream = -1;
    IYqFileSettingsPage* settingsPage = nullptr;
    // Held to give back the reference that QueryInterface took for the page; the filter is
    // released, not the page.
    IYqFileFilter* settingsFilter = nullptr;
    IYqFileFormatPage* formatPage = nullptr;
    IYqFileFilter* formatFilter = nullptr;
    HWND panel = nullptr;
    HWND dialog = nullptr;
};

HWND item(SaveState* s, int id) { return GetDlgItem(s->panel, id); }

void show(SaveState* s, int id, bool visible) { ShowWindow(item(s, id), visible ? SW_SHOW : SW_HIDE); }

// Follows the working type, so a new type has to be copied into working before this is asked for
// its filter.
IYqFileFilter* chosenFilter(SaveState* s) { return filterAt(s->working.type.filterIndex); }

// A guarded exchange: false when one is already under way.
struct Guard {
    // A signalled event means busy, and the zero timeout makes this a test, not a wait. A nested
    // call on the same thread gets false instead of hanging. Only the guard that set the event
    // resets it.
    explicit Guard(SaveState* s) : s_(s), ok_(WaitForSingleObject(s->guard, 0) != WAIT_OBJECT_0)
    {
        if (ok_)
            SetEvent(s_->guard);
    }
    ~Guard()
    {
        if (ok_)
            ResetEvent(s_->guard);
    }
    bool ok() const { return ok_; }
    SaveState* s_;
    bool ok_;
};

// The panel's rectangle of a control, in the panel's client coordinates.
RECT rectOf(SaveState* s, int id)
{
    RECT r = {};
    GetWindowRect(item(s, id), &r);
    // Treats the rectangle as two points, so both corners are converted from screen to panel
    // coordinates.
    MapWindowPoints(nullptr, s->panel, (POINT*)&r, 2);
    return r;
}

// Takes the page's values into the destination stream, closes the page and shows the panel's own
// controls again. Does nothing without a page, so it can be called at any time.
void closeSettingsPage(SaveState* s)
{
    if (!s->settingsPage)
        return;
    if (s->pageStream >= 0 && s->pageStream < s->count) {
        // The old blocks are freed before GetStreamInfo writes the record anew; otherwise their
        // pointers would be lost.
        YqFreeStreamInfo(&s->destination[s->pageStream]);
        s->settingsPage->GetStreamInfo(&s->destination[s->pageStream]);
    }
    s->settingsPage->Destroy();
    s->settingsFilter->Release();
    s->settingsPage = nullptr;
    s->settingsFilter = nullptr;
    s->pageStream = -1;
    for (int id : {kStreamsLabel, YQSAVEDLG_ID_STREAMS, YQSAVEDLG_ID_PAGE, YQSAVEDLG_ID_MORESTREAM})
        show(s, id, true);
}

// Replaces the settings page with the one for the given stream. The old page is always closed
// first, so afterwards settingsPage is null unless the new one opened; selectType decides by that
// whether to try a format page.
void showSettingsPage(SaveState* s, LONG stream)
{
    Guard g(s);
    if (!g.ok())
        return;
    closeSettingsPage(s);
    if (stream < 0 || stream >= s->count || !YqIsMoreStreamInfo(&s->working, &s->source[stream]))
        return;
    IYqFileFilter* f = chosenFilter(s);
    IYqFileSettingsPage* page = nullptr;
    if (!f || FAILED(f->QueryInterface(IID_IYqFileSettingsPage, (void**)&page)) || !page)
        return;
    SIZE size = {};
    page->GetSize(&size);
    // The placeholder control gives the page its place and is hidden once the page is there.
    const RECT r = rectOf(s, YQSAVEDLG_ID_PAGE);
    // The page learns its streams before its window is created. If either step fails the reference
    // is given back and the panel stays as it was.
    if (FAILED(page->SetStreams(&s->source[stream], &s->destination[stream])) ||
        FAILED(page->Create(s->panel, &r))) {
        f->Release();
        return;
    }
    s->settingsPage = page;
    s->settingsFilter = f;
    s->pageStream = stream;
    show(s, YQSAVEDLG_ID_PAGE, false);
    show(s, YQSAVEDLG_ID_MORESTREAM, false);
}

// The format page's data into the kept block (which only grows).
void keepFormatData(SaveState* s, IYqFileFormatPage* page)
{
    DWORD size = 0;
    if (FAILED(page->GetFormat(nullptr, 0, &size)) || size == 0)
        return;
    // The block never shrinks: after 40 bytes from one type and 20 from the next it still has 40,
    // and showFormatPage passes on all of them.
    if (s->formatData.size() < size)
        s->formatData.resize(size);
    DWORD used = 0;
    if (FAILED(page->GetFormat(s->formatData.data(), (DWORD)s->formatData.size(), &used)))
        return;
}

// With keep set, the page's data is saved for the next format page. This has to come before
// Destroy, since a page such as the project type's loses its settings with its window.
void closeFormatPage(SaveState* s, bool keep)
{
    if (!s->formatPage)
        return;
    if (keep)
        keepFormatData(s, s->formatPage);
    s->formatPage->Destroy();
    s->formatFilter->Release();
    s->formatPage = nullptr;
    s->formatFilter = nullptr;
    for (int id : {kStreamsLabel, YQSAVEDLG_ID_STREAMS, YQSAVEDLG_ID_PAGE, YQSAVEDLG_ID_MOREFILE})
        show(s, id, true);
}

void showFormatPage(SaveState* s)
{
    Guard g(s);
    if (!g.ok())
        return;
    closeFormatPage(s, !YqIsMoreFileInfo(&s->working));
    if (!YqIsMoreFileInfo(&s->working))
        return;
    IYqFileFilter* f = chosenFilter(s);
    IYqFileFormatPage* page = nullptr;
    if (!f || FAILED(f->QueryInterface(IID_IYqFileFormatPage, (void**)&page)) || !page)
        return;
    SIZE size = {};
    page->GetSize(&size);
    // Handed over before Create, so the page has the earlier data by the time its window is built.
    if (!s->formatData.empty())
        page->SetFormat(s->formatData.data(), (DWORD)s->formatData.size());
    const RECT top = rectOf(s, YQSAVEDLG_ID_STREAMS), bottom = rectOf(s, YQSAVEDLG_ID_PAGE);
    // Spans from the top left of the stream list to the bottom right of the page area, which is
    // why the list and its label are hidden as well.
    const RECT r = {top.left, top.top, bottom.right, bottom.bottom};
    if (FAILED(page->Create(s->panel, &r))) {
        f->Release();
        return;
    }
    s->formatPage = page;
    s->formatFilter = f;
    for (int id : {kStreamsLabel, YQSAVEDLG_ID_STREAMS, YQSAVEDLG_ID_PAGE, YQSAVEDLG_ID_MOREFILE})
        show(s, id, false);
}

// Gives the stream's index in the source array, not its row in the list. If only source 1 suits
// the type, the list has one row, row 0, and this returns 1. Without a selection it returns 0,
// which is no valid index when count is 0.
LONG selectedStream(SaveState* s)
{
    HWND list = item(s, YQSAVEDLG_ID_STREAMS);
    const LRESULT sel = SendMessageA(list, CB_GETCURSEL, 0, 0);
    return sel == CB_ERR ? 0 : (LONG)SendMessageA(list, CB_GETITEMDATA, sel, 0);
}

// Makes type i, counted from 0, the working type and rebuilds the panel for it: the type first,
// then the stream list, then the pages, since each step depends on the one before. An index out of
// range falls back to the first type.
void selectType(SaveState* s, LONG i)
{
    if (i < 0 || i >= s->types->count())
        i = 0;
    if (s->types->count() == 0)
        return;
    YqFreeFileTypeInfo(&s->working.type);
    YqCopyFileTypeInfo(&s->working.type, &s->types->at(i));
    // The streams the type writes.
    HWND list = item(s, YQSAVEDLG_ID_STREAMS);
    SendMessageA(list, CB_RESETCONTENT, 0, 0);
    DWORD kinds = 0;
    if (IYqFileFilter* f = chosenFilter(s))
        f->GetStreamKinds(&kinds);
    for (LONG k = 0; k < s->count; ++k)
        if (kinds == 0 || (s->source[k].kind & kinds)) {
            const LRESULT at = SendMessageA(list, CB_ADDSTRING, 0, (LPARAM)s->source[k].name);
            SendMessageA(list, CB_SETITEMDATA, at, k);
        }
    // The list is never left empty. This row carries index 0, so with no streams at all the checks
    // against count below are still needed.
    if (SendMessageA(list, CB_GETCOUNT, 0, 0) == 0) {
        char text[128];
        loadText(kSaveAllStreams, text, sizeof(text));
        SendMessageA(list, CB_SETITEMDATA, SendMessageA(list, CB_ADDSTRING, 0, (LPARAM)text), 0);
    }
    SendMessageA(list, CB_SETCURSEL, 0, 0);
    const LONG stream = selectedStream(s);
    EnableWindow(item(s, YQSAVEDLG_ID_MORESTREAM),
                 stream < s->count && YqIsMoreStreamInfo(&s->working, &s->source[stream]));
    // The previous type's format page goes first (its data kept), so that
    // the controls it shows again never cover the new type's settings page.
    closeFormatPage(s, true);
    showSettingsPage(s, stream);
    const BOOL moreFile = YqIsMoreFileInfo(&s->working);
    // Only one kind of page is shown at a time, and the settings page has precedence. A format
    // page takes over the stream list's area too, so both buttons are hidden with it.
    if (s->settingsPage) {
        show(s, YQSAVEDLG_ID_MOREFILE, moreFile != FALSE);
    } else {
        showFormatPage(s);
        if (s->formatPage) {
            show(s, YQSAVEDLG_ID_MORESTREAM, false);
            show(s, YQSAVEDLG_ID_MOREFILE, false);
        } else {
            show(s, YQSAVEDLG_ID_MOREFILE, moreFile != FALSE);
        }
    }
}

// The name box's extension follows the chosen type.  The box is a combo
// box of recent names, or an edit.
void followExtension(SaveState* s)
{
    char ext[64] = {}, name[MAX_PATH] = {};
    YqOpenFile_GetExtensionFromComboBoxType(ext, GetDlgItem(s->dialog, kTypeCombo));
    const int box = GetDlgItem(s->dialog, kNameCombo) ? kNameCombo : kNameEdit;
    GetDlgItemTextA(s->dialog, box, name, sizeof(name));
    // Changes the box only when YqChangeOutputName reports success; a type without an extension
    // leaves the typed name alone.
    if (ext[0] && YqChangeOutputName(name, ext))
        SendMessageA(s->dialog, CDM_SETCONTROLTEXT, box, (LPARAM)name);
}

void moreFile(SaveState* s)
{
    // The filter's dialog works on a copy of the type and of the
    // destination streams; its result replaces the working information.
    YQFILEINFO trial = s->working;
    // The plain copy shares its blocks with working. These pointers are cleared so that freeing
    // trial after a failure cannot free what working still uses.
    trial.streams = nullptr;
    trial.extra = nullptr;
    trial.extraSize = 0;
    trial.type.extra = nullptr;
    YqCopyFileTypeInfo(&trial.type, &s->working.type);
    trial.streamCount = s->count;
    // At least one entry is requested, so a null array means only that memory ran out.
    trial.streams = (YQSTREAMINFO*)allocBlock(sizeof(YQSTREAMINFO) * (SIZE_T)(s->count ? s->count : 1));
    for (LONG k = 0; trial.streams && k < s->count; ++k)
        YqCopyStreamInfo(&trial.streams[k], &s->destination[k]);
    if (SUCCEEDED(YqSetFileInfo(s->dialog, &trial, 1))) {
        YqFreeFileInfo(&s->working);
        // The blocks move over to working with the plain copy, so trial must not be freed on this
        // path.
        s->working = trial;
    } else {
        YqFreeFileInfo(&trial);
    }
}

void moreStream(SaveState* s)
{
    const LONG k = selectedStream(s);
    if (k < 0 || k >= s->count)
        return;
    YQSTREAMINFO& d = s->destination[k];
    // The stream's extra data was made by another type's filter. It is freed while filterIndex
    // still names that filter, and only then is the index changed.
    if (d.filterIndex != s->working.type.filterIndex) {
        YqFreeStreamExtraInfo(&d);
        d.filterIndex = s->working.type.filterIndex;
    }
    YqSetStreamInfo(s->dialog, &s->working, &d, &s->source[k], 1, 0);
}

// Accepting the file: the chosen type and the pages' choices become the
// working information.  False keeps the dialog open.
bool accept(SaveState* s, const OPENFILENAMEA* ofn)
{
    if (YqDlgUndropComboBox(nullptr))
        return false;
    char folder[520] = {};
    // The buffer is larger than MAX_PATH so that a long folder can be fetched, but only one
    // shorter than 260 characters is remembered.
    if (SendMessageA(s->dialog, CDM_GETFOLDERPATH, sizeof(folder), (LPARAM)folder) > 0 && lstrlenA(folder) < MAX_PATH)
        addRecentFolder(folder);
    // The system counts filters from 1, so nFilterIndex 3 is types entry 2. An index of 0 gives -1
    // and is passed over.
    const LONG chosen = (LONG)ofn->nFilterIndex - 1;
    if (chosen >= 0 && chosen < s->types->count() && s->types->at(chosen).filterIndex != s->working.type.filterIndex) {
        YqFreeFileTypeInfo(&s->working.type);
        YqCopyFileTypeInfo(&s->working.type, &s->types->at(chosen));
    }
    if (s->settingsPage && s->pageStream >= 0 && s->pageStream < s->count) {
        YqFreeStreamInfo(&s->destination[s->pageStream]);
        s->settingsPage->GetStreamInfo(&s->destination[s->pageStream]);
    }
    if (s->formatPage) {
        DWORD size = 0;
        // Asks for the size, then fetches the data into a new block. The old extra block is
        // replaced only after that has worked; on failure the new block is freed and working stays
        // unchanged.
        if (SUCCEEDED(s->formatPage->GetFormat(nullptr, 0, &size)) && size) {
            void* block = allocBlock(size);
            DWORD used = 0;
            if (block && SUCCEEDED(s->formatPage->GetFormat(block, size, &used))) {
                freeBlock(s->working.extra);
                s->working.extra = block;
                s->working.extraSize = size;
            } else {
                freeBlock(block);
            }
        }
    }
    return true;
}

// Hook of the panel, which is a child of the system's dialog. The state arrives with WM_INITDIALOG
// and is kept in the panel's own data; messages before that find it null.
UINT_PTR CALLBACK saveHook(HWND panel, UINT message, WPARAM wp, LPARAM lp)
{
    SaveState* s = (SaveState*)GetWindowLongPtrA(panel, DWLP_USER);
    switch (message) {
    case WM_INITDIALOG: {
        const OPENFILENAMEA* ofn = (const OPENFILENAMEA*)lp;
        s = (SaveState*)ofn->lCustData;
        SetWindowLongPtrA(panel, DWLP_USER, (LONG_PTR)s);
        s->panel = panel;
        // The notifications and the name box belong to the parent, the real Save dialog.
        s->dialog = GetParent(panel);
        fillRecentFolders(item(s, YQSAVEDLG_ID_RECENT));
        selectType(s, (LONG)ofn->nFilterIndex - 1);
        return TRUE;
    }
    case WM_DESTROY:
        if (s) {
            // A parent gets WM_DESTROY before its children are destroyed, so the pages' windows
            // still exist and can be read. The format page's data is not kept, as accept has
            // already taken it.
            closeSettingsPage(s);
            closeFormatPage(s, false);
        }
        return FALSE;
    case WM_NOTIFY: {
        if (!s)
            return FALSE;
        const OFNOTIFYA* n = (const OFNOTIFYA*)lp;
        switch (n->hdr.code) {
        // Sent once the system has arranged its controls, so the dialog has its final size for
        // centring.
        case CDN_INITDONE:
            YqWndCenter(s->dialog, GetParent(s->dialog), nullptr, 0);
            followExtension(s);
            break;
        case CDN_TYPECHANGE:
            selectType(s, (LONG)n->lpOFN->nFilterIndex - 1);
            followExtension(s);
            break;
        case CDN_FOLDERCHANGE:
            folderChanged(s->dialog, item(s, YQSAVEDLG_ID_RECENT));
            break;
        case CDN_FILEOK:
            // A dialog hook answers through DWLP_MSGRESULT: 1 refuses the file and keeps the
            // dialog open. The TRUE returned below makes the system look at that value.
            SetWindowLongPtrA(panel, DWLP_MSGRESULT, accept(s, n->lpOFN) ? 0 : 1);
            return TRUE;
        case CDN_HELP:
            return TRUE;
        }
        return FALSE;
    }
    case kRestoreTypedName:
        if (s)
            restoreTypedName(s->dialog);
        return TRUE;
    case WM_COMMAND:
        if (!s)
            return TRUE;
        switch (LOWORD(wp)) {
        case YQSAVEDLG_ID_RECENT:
            if (HIWORD(wp) == CBN_SELCHANGE)
                jumpToRecentFolder(s->dialog, (HWND)lp);
            break;
        case YQSAVEDLG_ID_STREAMS:
            if (HIWORD(wp) == CBN_SELCHANGE) {
                const LONG k = selectedStream(s);
                EnableWindow(item(s, YQSAVEDLG_ID_MOREFILE), YqIsMoreFileInfo(&s->working));
                EnableWindow(item(s, YQSAVEDLG_ID_MORESTREAM),
                             k < s->count && YqIsMoreStreamInfo(&s->working, &s->source[k]));
                showSettingsPage(s, k);
            }
            break;
        case YQSAVEDLG_ID_MOREFILE:
            moreFile(s);
            break;
        case YQSAVEDLG_ID_MORESTREAM:
            moreStream(s);
            break;
        }
        return TRUE;
    }
    return FALSE;
}

}  // namespace

}  // namespace yqfileio

using namespace yqfileio;

// Runs the dialog and returns S_OK with info filled, or S_FALSE when no file was chosen. The path
// buffer is read as the proposed name and written with the result, so it must hold a terminated
// string and have room for MAX_PATH characters. On S_OK the caller owns the blocks in info and
// frees them with YqFreeFileInfo.
YQEXPORT HRESULT YQAPI YqFileSaveDlgEx(HWND owner, LPSTR path, YQFILE_DLG_PARAMS* params, YQFILEINFO* info,
                                       YQSTREAMINFO* destination, YQSTREAMINFO* source, LONG count)
{
    if (!path || !params || !info || count < 0 || (count && (!destination || !source)))
        return E_INVALIDARG;
    // Cleared before anything can fail, so info is an empty record on every later exit without a
    // file.
    memset(info, 0, sizeof(*info));
    DialogTypes types;
    if (FAILED(types.collect(owner, YQFILECAPS_WRITE, params->streamKinds)))
        return E_FAIL;
    SaveState s;
    // Manual reset, because Guard tests the event by waiting on it; an automatic one would be
    // reset by the test itself.
    s.guard = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    s.types = &types;
    s.destination = destination;
    s.source = source;
    s.count = count;
    s.working.streamCount = count;
    for (LONG k = 0; k < count; ++k)
        s.working.streamKindMask |= source[k].kind;
    char folder[MAX_PATH] = {};
    YqGetMetricStringEx(settings(), kSettingFolder, folder, sizeof(folder), "", FALSE);
    LONG index = YqGetMetricEx(settings(), kSettingType, 1, 200, 1);
    // Fewer types may be on offer than when the index was stored: a stored 7 with 4 types becomes
    // 4, and with no types it becomes 1.
    if (index > types.count())
        index = types.count() > 0 ? types.count() : 1;
    // Must outlive GetSaveFileNameA, since ofn only points at its characters.
    const std::string ext = types.defaultExtension(index - 1);
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = owner;
    ofn.hInstance = libraryModule();
    ofn.lpstrFilter = types.filterString();
    ofn.nFilterIndex = (DWORD)index;
    ofn.lpstrFile = path;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrInitialDir = folder[0] ? folder : nullptr;
    ofn.lpstrTitle = params->title;
    ofn.lpstrDefExt = ext.empty() ? nullptr : ext.c_str();
    ofn.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST |
                OFN_HIDEREADONLY;
    ofn.lpfnHook = saveHook;
    ofn.lpTemplateName = MAKEINTRESOURCEA(kSavePanel);
    ofn.lCustData = (LPARAM)&s;
    HRESULT result = S_FALSE;
    if (GetSaveFileNameA(&ofn)) {
        // info gets its own copies of the blocks, so working can be freed below whether or not a
        // file was chosen.
        YqCopyFileInfo(info, &s.working);
        info->streamCount = count;
        char chosenFolder[MAX_PATH] = {};
        if (YqOpenFile_GetPathName(path, ofn.nFileOffset, chosenFolder, sizeof(chosenFolder)) > 0)
            YqSetMetricString(settings(), kSettingFolder, chosenFolder);
        // Stored as the system counts it, from 1, which is also how it is read back above.
        YqSetMetric(settings(), kSettingType, ofn.nFilterIndex);
        params->fileOffset = ofn.nFileOffset;
        result = S_OK;
    }
    YqFreeFileInfo(&s.working);
    if (s.guard)
        CloseHandle(s.guard);
    return result;
}
