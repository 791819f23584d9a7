// opendialog.cpp - the library's Open dialog: the system's Explorer-style
// Open dialog over the library's file types, with a panel that shows what
// the selected file holds and the recent folders.
#include "filetypelist.h"
#include <commdlg.h>
#include <dlgs.h>

namespace yqfileio {
namespace {

// Runs the system's Open dialog with a child panel whose messages arrive in openHook.
// YqFileOpenDlgEx builds the filter list, passes its OpenPanel through lCustData, and blocks until
// the dialog closes. Meanwhile a change of selection makes the hook open the file, read its first
// stream and close it again to fill the panel. After OK the folder and type are stored as
// settings, from which a later call takes its starting folder and, when the caller names no type,
// its filter entry.
const int kOpenPanel = 102;
const int kSettingType = 100, kSettingFolder = 101;
const int kPanelValues[] = {YQOPENDLG_ID_TYPE, YQOPENDLG_ID_STREAMS, YQOPENDLG_ID_LENGTH, YQOPENDLG_ID_FORMAT,
                            YQOPENDLG_ID_ATTRIBUTES, 1006, 1007, 1008, 1009, 1010};

void clearPanel(HWND panel)
{
    for (int id : kPanelValues)
        SetDlgItemTextA(panel, id, "");
}

// The panel's values for the file at path; false when no filter reads it.
bool describe(HWND panel, LPCSTR path)
{
    LONG cookie = -1;
    if (FAILED(YqGetFileInfoCookie(nullptr, path, &cookie)))
        return false;
    HYQFILE file = nullptr;
    if (FAILED(YqOpenFileWithCookie(&file, path, YQOPEN_INFO, cookie)) || !file)
        return false;
    YQFILEINFO info;
    bool shown = false;
    if (SUCCEEDED(YqGetOpenFileInfo(file, &info))) {
        SetDlgItemTextA(panel, YQOPENDLG_ID_TYPE, info.type.name);
        SetDlgItemInt(panel, YQOPENDLG_ID_STREAMS, (UINT)info.streamCount, FALSE);
        // Set before the stream is read: a file whose first stream gives no information still
        // shows its type and stream count.
        shown = true;
        YQSTREAMINFO si;
        if (info.streamCount > 0 && SUCCEEDED(YqGetStreamInfo(file, 0, &si, 0))) {
            // The length as time text of the default form, hours to
            // milliseconds.
            char time[128] = {}, text[260] = {};
            _yqposfmt format = {};
            format.type = YQPOSFMT_TIME;
            YqNanoTimeToText(time, &format, si.length, FALSE);
            if (si.kind == YQSTREAM_AUDIO && si.format) {
                // The text fits: at most 127 characters of time, 11 of number and 3 of punctuation
                // make 141 of the 260.
                wsprintfA(text, "%s (%ld)", time, (long)si.sampleCount);
                SetDlgItemTextA(panel, YQOPENDLG_ID_LENGTH, text);
                const WAVEFORMATEX* f = (const WAVEFORMATEX*)si.format;
                YqAudio_GetTagText(f->wFormatTag, text, sizeof(text));
                SetDlgItemTextA(panel, YQOPENDLG_ID_FORMAT, text);
                YqAudio_GetAttribsText(f, text, sizeof(text));
                SetDlgItemTextA(panel, YQOPENDLG_ID_ATTRIBUTES, text);
            } else if (si.kind == YQSTREAM_VIDEO) {
                wsprintfA(text, "%s (%ld)", time, (long)si.frameCount);
                SetDlgItemTextA(panel, YQOPENDLG_ID_LENGTH, text);
            }
            // Each information record is freed only where its call succeeded, and the file is
            // closed after both.
            YqFreeStreamInfo(&si);
        }
        YqFreeFileInfo(&info);
    }
    YqCloseFile(file);
    return shown;
}

// The panel's message that puts the focus in the dialog's name box.
const UINT kFocusName = WM_APP + 0x64;

// The panel's state: the caller's parameters.
struct OpenPanel {
    YQFILE_DLG_PARAMS* params = nullptr;
};

UINT_PTR CALLBACK openHook(HWND panel, UINT message, WPARAM wp, LPARAM lp)
{
    HWND dialog = GetParent(panel);
    // Null until WM_INITDIALOG has stored it, which is why WM_HELP tests it.
    OpenPanel* state = (OpenPanel*)GetWindowLongPtrA(panel, DWLP_USER);
    switch (message) {
    case WM_INITDIALOG: {
        const OPENFILENAMEA* ofn = (const OPENFILENAMEA*)lp;
        // The OpenPanel lives on the stack of YqFileOpenDlgEx, which stays in GetOpenFileNameA as
        // long as the panel exists.
        state = (OpenPanel*)ofn->lCustData;
        SetWindowLongPtrA(panel, DWLP_USER, (LONG_PTR)state);
        clearPanel(panel);
        fillRecentFolders(GetDlgItem(panel, YQOPENDLG_ID_RECENT));
        return TRUE;
    }
    case WM_NOTIFY: {
        const OFNOTIFYA* n = (const OFNOTIFYA*)lp;
        switch (n->hdr.code) {
        case CDN_INITDONE:
            YqWndCenter(dialog, GetParent(dialog), nullptr, 0);
            // The dialog manager gave the focus to the panel's first
            // control (the recent folders); a name typed at once belongs
            // in the dialog's name box, which gets it once the dialog shows.
            PostMessageA(panel, kFocusName, 0, 0);
            break;
        case CDN_SELCHANGE: {
            char name[MAX_PATH] = {};
            const LRESULT length = SendMessageA(dialog, CDM_GETSPEC, sizeof(name), (LPARAM)name);
            char folder[520] = {};
            bool shown = false;
            // The length counts the terminating null, so 1 is an empty name; a value above
            // MAX_PATH is the size needed for a name that did not fit.
            if (length > 1 && length <= MAX_PATH &&
                SendMessageA(dialog, CDM_GETFOLDERPATH, sizeof(folder), (LPARAM)folder) > 0) {
                std::string path = folder;
                // A root such as "C:\" already ends in a backslash, "C:\Music" does not.
                if (!path.empty() && path.back() != '\\')
                    path += '\\';
                path += name;
                // describe writes just the fields it finds, so values of the previous file would
                // otherwise remain beside the new ones.
                clearPanel(panel);
                shown = describe(panel, path.c_str());
            }
            if (!shown)
                clearPanel(panel);
            break;
        }
        case CDN_FOLDERCHANGE:
            folderChanged(dialog, GetDlgItem(panel, YQOPENDLG_ID_RECENT));
            break;
        case CDN_FILEOK: {
            char folder[520] = {};
            // The buffer is larger than MAX_PATH; a longer folder is left out of the recent list.
            if (SendMessageA(dialog, CDM_GETFOLDERPATH, sizeof(folder), (LPARAM)folder) > 0 &&
                lstrlenA(folder) < MAX_PATH)
                addRecentFolder(folder);
            fillRecentFolders(GetDlgItem(panel, YQOPENDLG_ID_RECENT));
            // Zero lets the dialog close, and returning TRUE makes it use this result.
            SetWindowLongPtrA(panel, DWLP_MSGRESULT, 0);
            return TRUE;
        }
        case CDN_HELP:
            return TRUE;
        }
        return FALSE;
    }
    case kRestoreTypedName:
        restoreTypedName(dialog);
        return TRUE;
    case kFocusName:
        // The name box is the combo box cmb13 where the dialog has one, else the edit control
        // edt1.
        if (HWND name = GetDlgItem(dialog, cmb13) ? GetDlgItem(dialog, cmb13) : GetDlgItem(dialog, edt1))
            SetFocus(name);
        return TRUE;
    case WM_HELP:
        if (state && state->params && state->params->help)
            return (UINT_PTR)state->params->help(dialog, (HELPINFO*)lp);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wp) == YQOPENDLG_ID_RECENT && HIWORD(wp) == CBN_SELCHANGE)
            jumpToRecentFolder(dialog, (HWND)lp);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

}  // namespace yqfileio

using namespace yqfileio;

// On entry path must be a terminated string, since the dialog shows it as the initial name; on
// S_OK it holds the choice. It needs room for MAX_PATH characters, or for bufferSize when multiple
// selection is on and that is not zero.
YQEXPORT HRESULT YQAPI YqFileOpenDlgEx(HWND owner, LPSTR path, YQFILE_DLG_PARAMS* params, YQFILETYPEINFO* type)
{
    if (!path || !params)
        return E_INVALIDARG;
    if (type)
        memset(type, 0, sizeof(*type));
    DialogTypes types;
    if (FAILED(types.collect(owner, YQFILECAPS_OPEN, params->streamKinds)))
        return E_FAIL;
    char folder[MAX_PATH] = {};
    YqGetMetricStringEx(settings(), kSettingFolder, folder, sizeof(folder), "", FALSE);
    size_t n = strlen(folder);
    // "C:\Music\" becomes "C:\Music", but the three characters of "C:\" stay, as "C:" would mean
    // the drive's current folder.
    if (n > 3 && folder[n - 1] == '\\')
        folder[n - 1] = 0;
    OpenPanel state;
    state.params = params;
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = owner;
    ofn.hInstance = libraryModule();
    ofn.lpstrFilter = types.filterString();
    ofn.lpstrFile = path;
    ofn.nMaxFile = (params->flags & YQFILEDLG_MULTISELECT) && params->bufferSize ? params->bufferSize : MAX_PATH;
    ofn.lpstrInitialDir = folder[0] ? folder : nullptr;
    ofn.lpstrTitle = params->title;
    ofn.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY |
                ((params->flags & YQFILEDLG_MULTISELECT) ? OFN_ALLOWMULTISELECT : 0);
    ofn.lpfnHook = openHook;
    ofn.lpTemplateName = MAKEINTRESOURCEA(kOpenPanel);
    ofn.lCustData = (LPARAM)&state;
    // The preselected type: by extension, else all media, else the last one.
    const LONG entries = types.count() + 2;
    int index = params->extension ? types.entryOfExtension(params->extension) : 0;
    // Filter entries count from 1: the types first, then all media at count + 1 and one more
    // entry. With 12 types, all media is 13.
    if (!params->extension)
        index = params->allMedia == 1 ? types.count() + 1 : YqGetMetricEx(settings(), kSettingType, 1, 200, 1);
    // A stored entry can exceed today's list when fewer types are found than before: with 12
    // types, 30 is past 14 and becomes 1.
    if (index > entries)
        index = 1;
    ofn.nFilterIndex = (DWORD)(index < 0 ? 0 : index);
    // Cancelling and a dialog error both end here, before the settings are written.
    if (!GetOpenFileNameA(&ofn))
        return S_FALSE;
    LONG chosen = (LONG)ofn.nFilterIndex;
    // Entries behind the types have no type record, so with 12 types 13 and 14 become 12, which
    // keeps the index below in range.
    if (chosen > types.count())
        chosen = types.count();
    if (type && chosen >= 1 && chosen <= types.count())
        YqCopyFileTypeInfo(type, &types.at(chosen - 1));
    // The offset of the first file name in path. With several files chosen, path holds the folder,
    // a null and then the names, so the folder is taken by this offset.
    params->fileOffset = ofn.nFileOffset;
    char chosenFolder[MAX_PATH] = {};
    if (YqOpenFile_GetPathName(path, ofn.nFileOffset, chosenFolder, sizeof(chosenFolder)) > 0)
        YqSetMetricString(settings(), kSettingFolder, chosenFolder);
    YqSetMetric(settings(), kSettingType, (DWORD)chosen);
    return S_OK;
}
