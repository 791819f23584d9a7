// projectfiledlg.cpp - the File menu's Open, Save and Save As: the open
// dialog whose files become open requests, and the Save dialog with its
// "Copy all media with project" check box and the edit-list file type.
// UI thread.
#include <windows.h>
#include <commdlg.h>
#include <dlgs.h>
#include <string.h>
#include <string>
#include "talunk.h"
#include "yqfileio.h"
#include "talun/projectcmd.h"
#include "talun/render.h"
#include "talun/fileopen.h"
#include "talun/mainframe.h"
#include "frameimpl.h"
#include "fileopensubmit.h"

namespace {

// A filter text of the language resources ("name\tpattern\t"), or the
// fallback, appended to the filter being built.
void appendFilter(std::string* filter, UINT id, const char* fallback)
{
    char text[256] = "";
    YqLoadString(App_GetLanguage(), id, text, sizeof(text));
    *filter += text[0] ? text : fallback;
}

// The dialog's filter: tabs become the terminators GetSaveFileName wants.
std::string terminated(std::string filter)
{
    for (char& c : filter)
        if (c == '\t')
            c = 0;
    filter.push_back(0);
    return filter;
}

struct SaveDialogState {
    BOOL copyMedia;
};

// The Save dialog's hook: a new file type changes the typed name's
// extension; OK notes the check box.
UINT_PTR CALLBACK saveHook(HWND dialog, UINT message, WPARAM, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(dialog, GWLP_USERDATA, (LONG_PTR)reinterpret_cast<OPENFILENAMEA*>(lParam)->lCustData);
        return 0;
    }
    if (message != WM_NOTIFY)
        return 0;
    const OFNOTIFYA* notify = reinterpret_cast<const OFNOTIFYA*>(lParam);
    HWND parent = GetParent(dialog);
    auto* state = reinterpret_cast<SaveDialogState*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
    switch (notify->hdr.code) {
    case CDN_TYPECHANGE: {
        char ext[64] = "";
        YqOpenFile_GetExtensionFromComboBoxType(ext, GetDlgItem(parent, cmb1));
        char name[MAX_PATH] = "";
        HWND field = GetDlgItem(parent, edt1) ? GetDlgItem(parent, edt1) : GetDlgItem(parent, cmb13);
        if (ext[0] && field && GetWindowTextA(field, name, sizeof(name)) > 0) {
            YqChangeOutputName(name, ext);
            SetWindowTextA(field, name);
        }
        break;
    }
    case CDN_FILEOK:
        if (state)
            state->copyMedia = IsDlgButtonChecked(dialog, IDC_PROJ_COPYMEDIA) == BST_CHECKED;
        break;
    default:
        break;
    }
    return 0;
}

}  // namespace

HRESULT ProjectCmd_AskSaveFileName(HWND owner, LPSTR path, DWORD size, LONG* saveKind, BOOL offerEdl)
{
    if (!path || !size)
        return E_INVALIDARG;
    char file[MAX_PATH] = "";
    if (path[0]) {
        lstrcpynA(file, YqGetFileNamePtr(path), sizeof(file));
    } else {
        YqLoadString(App_GetLanguage(), IDS_PROJ_UNTITLED, file, sizeof(file));
        if (!file[0])
            lstrcpyA(file, "Untitled");
    }
    const char* dot = strrchr(file, '.');
    if (!dot || lstrcmpiA(dot, ".tal") != 0) {
        const size_t n = strlen(file);
        if (n + 4 < sizeof(file))
            lstrcpyA(file + n, ".tal");
    }
    std::string filter;
    appendFilter(&filter, IDS_PROJ_FILTER, "Talun Project File (*.tal)\t*.tal\t");
    if (offerEdl)
        appendFilter(&filter, IDS_PROJ_EDLFILTER, "EDL Text File (*.txt)\t*.txt\t");
    const std::string filters = terminated(filter);

    char folder[MAX_PATH] = "";
    if (path[0]) {
        lstrcpynA(folder, path, sizeof(folder));
        if (char* name = YqGetFileNamePtr(folder))
            *name = 0;
    }
    SaveDialogState state = {FALSE};
    // The dialog's title, which the system's question before a file is
    // replaced takes as its own (without one it is titled "Error").
    char title[64] = "";
    YqLoadString(App_GetLanguage(), IDS_RENDER_SAVEAS, title, sizeof(title));
    OPENFILENAMEA ofn;
    memset(&ofn, 0, sizeof(ofn));
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = owner;
    ofn.hInstance = App_GetInstance() ? App_GetInstance() : GetModuleHandleA(nullptr);
    ofn.lpstrFilter = filters.c_str();
    ofn.nFilterIndex = (DWORD)((saveKind && *saveKind > 0 ? *saveKind : 0) + 1);
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof(file);
    ofn.lpstrInitialDir = folder[0] ? folder : nullptr;
    ofn.lpstrDefExt = "tal";
    ofn.lpstrTitle = title[0] ? title : nullptr;
    ofn.lpTemplateName = MAKEINTRESOURCEA(IDD_PROJ_SAVETEMPLATE);
    ofn.lpfnHook = saveHook;
    ofn.lCustData = reinterpret_cast<LPARAM>(&state);
    ofn.Flags = OFN_EXPLORER | OFN_ENABLETEMPLATE | OFN_ENABLEHOOK | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
    if (!GetSaveFileNameA(&ofn)) {
        const DWORD error = CommDlgExtendedError();
        return error ? YqErrorHandler_TranslateCommDlgError(error) : YQ_E_CANCELLED;
    }
    LONG kind = (LONG)ofn.nFilterIndex - 1;
    if (offerEdl && ofn.nFilterIndex == 2)
        kind = YQSAVE_EDL;
    else if (state.copyMedia)
        kind = YQSAVE_COPYMEDIA;
    else
        kind = YQSAVE_PROJECT;
    if (saveKind)
        *saveKind = kind;
    lstrcpynA(path, file, (int)size);
    return S_OK;
}

HRESULT shell::saveProjectAs(HWND frame, BOOL saveAs)
{
    YQPROJECT* project = getCurrentProject();
    if (!project)
        return E_UNEXPECTED;
    // Without Save As the command is Render As.
    if (!saveAs)
        return Render_RenderAs(project, nullptr, FALSE, FALSE);
    char path[MAX_PATH];
    lstrcpynA(path, project->szFilePath, sizeof(path));
    LONG kind = YQSAVE_PROJECT;
    const HRESULT hr = ProjectCmd_AskSaveFileName(frame, path, sizeof(path), &kind, TRUE);
    if (hr != S_OK)
        return hr;
    return shell::queueProjectSave(project, path, kind);
}

HRESULT ProjectCmd_Save(HWND frame)
{
    YQPROJECT* project = App_GetCurrentProject();
    if (!project)
        return E_UNEXPECTED;
    // An untitled project, or one whose file opened damaged, asks for a name.
    if (project->fUntitled || !project->szFilePath[0])
        return ProjectCmd_SaveAs(frame, TRUE);
    return ProjectCmd_QueueSave(project, project->szFilePath, YQSAVE_PROJECT);
}

HRESULT ProjectCmd_Open(HWND frame)
{
    // The file library's Open dialog: every type it reads (projects, edit
    // lists and media), its panel describing the selected file.
    const DWORD size = 32 * MAX_PATH;
    std::string buffer(size, '\0');
    YQFILE_DLG_PARAMS params = {};
    params.flags = YQFILEDLG_MULTISELECT;
    params.bufferSize = size;
    params.allMedia = 1;
    if (YqFileOpenDlgEx(frame, &buffer[0], &params, nullptr) != S_OK)
        return YQ_E_CANCELLED;
    const WORD offset = (WORD)params.fileOffset;
    char folder[MAX_PATH] = "";
    const int count = YqOpenFile_GetPathName(buffer.c_str(), offset, folder, sizeof(folder));
    HYQLIST list = nullptr;
    for (int i = 0; i < count; ++i) {
        char path[MAX_PATH] = "";
        if (YqOpenFile_GetFileName(buffer.c_str(), offset, i, path, sizeof(path)) <= 0)
            break;
        if (FileOpen_AddFile(&list, path, 0, -1, 0, nullptr) == YQ_E_CANCELLED) {
            FileOpen_FreeList(list);
            return YQ_E_CANCELLED;
        }
    }
    const HRESULT hr = list ? FileOpen_SubmitList(list, FALSE) : 1;
    FileOpen_FreeList(list);
    return hr;
}
