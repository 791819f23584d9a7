// filedialogs.cpp - the kernel's Open, Save As and folder dialogs.
//
// All are the system's Explorer-style dialogs with the kernel's hook: the
// folder is remembered in a setting, the name's extension follows the chosen
// type (Save As), the dialog centres itself over its owner and offers
// context help; the MRU variants add the list of recent folders.
#include <windows.h>
#include <commdlg.h>
#include <dlgs.h>
#include <string.h>
#include <string>
#include <vector>
#include "talunk.h"
#include "kernelstate.h"

namespace talunk {
namespace {

enum class Kind { Open, Save, Folder };

// Handed to the hook as the dialog's custom data and kept in its DWLP_USER slot.
struct DialogData {
    DWORD helpContext = 0;
    BOOL navigating = FALSE;
    char savedName[260] = "";
    const char* helpFile = nullptr;
    BOOL showTypes = FALSE;
    // The kernel's own additions.
    Kind kind = Kind::Open;
    bool recent = false;
    DWORD recentHelpId = 1;
};

DialogData* dataOf(HWND hook)
{
    return reinterpret_cast<DialogData*>(GetWindowLongPtrA(hook, DWLP_USER));
}

// The file-name box of the system dialog (a combo box in newer layouts).
HWND fileNameBox(HWND dlg)
{
    HWND box = GetDlgItem(dlg, cmb13);
    return box ? box : GetDlgItem(dlg, edt1);
}

std::string fileNameText(HWND dlg)
{
    char text[MAX_PATH] = "";
    GetWindowTextA(fileNameBox(dlg), text, sizeof(text));
    return text;
}

std::string currentFolder(HWND dlg)
{
    char folder[MAX_PATH] = "";
    if (SendMessageA(dlg, CDM_GETFOLDERPATH, sizeof(folder), (LPARAM)folder) <= 0)
        return std::string();
    return folder;
}

bool isFolder(const std::string& path)
{
    DWORD a = GetFileAttributesA(path.c_str());
    return !path.empty() && a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Save As: the extension of the selected type replaces the name's extension.
void followType(HWND dlg)
{
    char ext[32];
    YqOpenFile_GetExtensionFromComboBoxType(ext, GetDlgItem(dlg, cmb1));
    std::string name = fileNameText(dlg);
    if (name.empty() || name.size() >= 260)
        return;
    char buffer[MAX_PATH];
    lstrcpynA(buffer, name.c_str(), sizeof(buffer));
    YqChangeOutputName(buffer, ext);
    SendMessageA(dlg, CDM_SETCONTROLTEXT, GetDlgItem(dlg, cmb13) ? cmb13 : edt1, (LPARAM)buffer);
}

void fillRecent(HWND hook)
{
    HWND combo = GetDlgItem(hook, YQFD_ID_RECENT);
    if (!combo)
        return;
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    const int n = YqGetMRUNum(YQMRU_FOLDERS);
    if (n <= 0)
        return;
    std::vector<LPSTR> names((size_t)n);
    const int count = YqLoadMRUNames(YQMRU_FOLDERS, names.data(), n);
    for (int i = 0; i < count; ++i) {
        SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)names[(size_t)i]);
        HGLOBAL block = GlobalHandle(names[(size_t)i]);
        GlobalUnlock(block);
        GlobalFree(block);
    }
}

void selectRecent(HWND hook, const std::string& folder)
{
    HWND combo = GetDlgItem(hook, YQFD_ID_RECENT);
    LRESULT i = SendMessageA(combo, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)folder.c_str());
    SendMessageA(combo, CB_SETCURSEL, i == CB_ERR ? (WPARAM)-1 : (WPARAM)i, 0);
}

// Folder chooser: the template's controls take the places of the system's
// file-name label and box.
void setUpFolderChooser(HWND hook, HWND dlg, const DialogData& data)
{
    auto placeLike = [&](int ownId, int systemId, bool keepHeight) {
        HWND own = GetDlgItem(hook, ownId), sys = GetDlgItem(dlg, systemId);
        if (!own || !sys)
            return;
        RECT s, o;
        GetWindowRect(sys, &s);
        GetWindowRect(own, &o);
        MapWindowPoints(nullptr, dlg, (POINT*)&s, 2);
        SetParent(own, dlg);
        const int h = keepHeight ? (int)(o.bottom - o.top) : (int)(s.bottom - s.top);
        SetWindowPos(own, nullptr, s.left, s.top, s.right - s.left, h, SWP_NOZORDER | SWP_NOACTIVATE);
    };
    HWND label = GetDlgItem(dlg, stc3);
    RECT labelRect{};
    if (label) {
        GetWindowRect(label, &labelRect);
        MapWindowPoints(nullptr, dlg, (POINT*)&labelRect, 2);
    }
    placeLike(YQFD_ID_FOLDERLABEL, stc3, false);
    // The folder text: the file-name box's left and right, the label's height.
    if (HWND text = GetDlgItem(hook, YQFD_ID_FOLDER)) {
        HWND box = fileNameBox(dlg);
        RECT b;
        if (box && label) {
            GetWindowRect(box, &b);
            MapWindowPoints(nullptr, dlg, (POINT*)&b, 2);
            SetParent(text, dlg);
            SetWindowPos(text, nullptr, b.left, labelRect.top, b.right - b.left, labelRect.bottom - labelRect.top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    for (int id : {stc3, edt1, cmb13})
        SendMessageA(dlg, CDM_HIDECONTROL, id, 0);
    if (!data.showTypes) {
        SendMessageA(dlg, CDM_HIDECONTROL, stc2, 0);
        SendMessageA(dlg, CDM_HIDECONTROL, cmb1, 0);
    }
}

void showFolderChoice(HWND hook, HWND dlg)
{
    char path[MAX_PATH] = "";
    std::string folder;
    if (SendMessageA(dlg, CDM_GETFILEPATH, sizeof(path), (LPARAM)path) > 0) {
        if (isFolder(path)) {
            folder = path;
        } else {
            char dir[MAX_PATH];
            if (YqGetPathNameFromFilePath(path, dir, sizeof(dir)) > 0)
                folder = dir;
        }
    }
    if (folder.empty())
        folder = currentFolder(dlg);
    HWND text = GetDlgItem(dlg, YQFD_ID_FOLDER);
    if (!text)
        text = GetDlgItem(hook, YQFD_ID_FOLDER);
    SetWindowTextA(text, folder.c_str());
    char free[64];
    YqFormatDiskFreeSpace(folder.c_str(), free);
    SetDlgItemTextA(hook, YQFD_ID_FREESPACE, free);
}

const YQHELPMAP kFolderHelp[] = {{YQFD_ID_FREESPACE, 4}, {YQFD_ID_FOLDERLABEL, 5}, {YQFD_ID_FOLDER, 5}, {0, 0}};

UINT_PTR CALLBACK hookProc(HWND hook, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_INITDIALOG) {
        const OPENFILENAMEA* ofn = reinterpret_cast<const OPENFILENAMEA*>(lParam);
        SetWindowLongPtrA(hook, DWLP_USER, (LONG_PTR)ofn->lCustData);
        return TRUE;
    }
    DialogData* data = dataOf(hook);
    if (!data)
        return FALSE;
    HWND dlg = GetParent(hook);
    switch (msg) {
    case WM_NOTIFY: {
        const OFNOTIFYA* note = reinterpret_cast<const OFNOTIFYA*>(lParam);
        switch (note->hdr.code) {
        case CDN_INITDONE:
            if (data->kind == Kind::Folder)
                setUpFolderChooser(hook, dlg, *data);
            if (data->recent)
                fillRecent(hook);
            if (data->kind == Kind::Save)
                followType(dlg);
            YqWndCenter(dlg, nullptr, nullptr, 0x8001);
            break;
        case CDN_TYPECHANGE:
            if (data->kind == Kind::Save)
                followType(dlg);
            break;
        case CDN_FOLDERCHANGE:
            if (data->recent) {
                selectRecent(hook, currentFolder(dlg));
                if (data->navigating) {
                    SendMessageA(dlg, CDM_SETCONTROLTEXT, GetDlgItem(dlg, cmb13) ? cmb13 : edt1,
                                 (LPARAM)data->savedName);
                    data->navigating = FALSE;
                }
            }
            if (data->kind == Kind::Folder)
                showFolderChoice(hook, dlg);
            break;
        case CDN_SELCHANGE:
            if (data->kind == Kind::Folder)
                showFolderChoice(hook, dlg);
            break;
        case CDN_HELP:
            WinHelpA(hook, data->helpFile, HELP_CONTEXT, data->helpContext);
            break;
        case CDN_FILEOK:
            // Enter on an open drop-down list only closes the list.
            if (data->kind == Kind::Save && YqDlgUndropComboBox(nullptr)) {
                SetWindowLongPtrA(hook, DWLP_MSGRESULT, 1);
                return TRUE;
            }
            if (data->recent) {
                std::string folder = currentFolder(dlg);
                if (isFolder(folder)) {
                    YqAddMRUNames(YQMRU_FOLDERS, folder.c_str());
                    fillRecent(hook);
                }
            }
            break;
        }
        break;
    }
    case WM_COMMAND:
        if (data->recent && LOWORD(wParam) == YQFD_ID_RECENT && HIWORD(wParam) == CBN_SELCHANGE) {
            HWND combo = (HWND)lParam;
            LRESULT sel = SendMessageA(combo, CB_GETCURSEL, 0, 0);
            char folder[MAX_PATH] = "";
            if (sel != CB_ERR && SendMessageA(combo, CB_GETLBTEXTLEN, sel, 0) < (LRESULT)sizeof(folder))
                SendMessageA(combo, CB_GETLBTEXT, sel, (LPARAM)folder);
            if (isFolder(folder)) {
                lstrcpynA(data->savedName, fileNameText(dlg).c_str(), sizeof(data->savedName));
                data->navigating = TRUE;
                HWND box = fileNameBox(dlg);
                SetWindowTextA(box, folder);
                SetFocus(box);
                PostMessageA(box, WM_KEYDOWN, VK_RETURN, 0);
            }
        }
        break;
    case WM_HELP: {
        const HELPINFO* info = reinterpret_cast<const HELPINFO*>(lParam);
        if (data->recent) {
            const YQHELPMAP map[] = {{YQFD_ID_RECENT, data->recentHelpId}, {0, 0}};
            YqHelp_ContextPopupHelp(YQHELP_WINHELP, (HWND)info->hItemHandle, data->helpContext, info->iCtrlId, map,
                                    data->helpFile);
            return TRUE;
        }
        if (data->kind == Kind::Folder) {
            YqHelp_ContextPopupHelp(YQHELP_WINHELP, (HWND)info->hItemHandle, data->helpContext, info->iCtrlId,
                                    kFolderHelp, data->helpFile);
            return TRUE;
        }
        break;
    }
    case WM_DESTROY:
        WinHelpA(hook, data->helpFile, HELP_QUIT, 0);
        break;
    }
    return FALSE;
}

// The default extension: the text after the first "." of type index's pattern.
std::string defaultExtension(const char* filter, int index)
{
    if (!filter)
        return std::string();
    const char* p = filter;
    for (int i = 1; *p; ++i) {
        const char* pattern = p + strlen(p) + 1;
        if (!*pattern)
            break;
        if (i == index) {
            const char* dot = strchr(pattern, '.');
            return dot ? std::string(dot + 1).substr(0, 18) : std::string();
        }
        p = pattern + strlen(pattern) + 1;
    }
    return std::string();
}

HRESULT runDialog(Kind kind, bool recent, HWND owner, LPCSTR title, LPSTR file, DWORD fileSize, LPCSTR filter,
                  int* filterIndex, HYQMETRIC dirMetrics, int dirMetricId, DWORD helpContext, BOOL multiSelect,
                  WORD* fileOffset, LPCSTR helpFile, DWORD recentHelpId, BOOL showTypes, LPCSTR templateId)
{
    DialogData data;
    data.kind = kind;
    data.recent = recent;
    data.helpContext = helpContext;
    data.helpFile = helpFile;
    data.showTypes = showTypes;
    if (recentHelpId)
        data.recentHelpId = recentHelpId;

    char initialDir[MAX_PATH] = "";
    if (kind == Kind::Folder && file)
        YqGetPathNameFromFilePath(file, initialDir, sizeof(initialDir));
    else if (dirMetrics)
        YqGetMetricStringEx(dirMetrics, dirMetricId, initialDir, sizeof(initialDir), "", FALSE);

    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = owner;
    ofn.hInstance = kernelState().instance;
    if (templateId) {
        HMODULE module = YqFindResInstance(kernelState().language, templateId, (LPCSTR)RT_DIALOG);
        if (!module)
            return E_FAIL;
        ofn.hInstance = module;
        ofn.lpTemplateName = templateId;
    }
    ofn.lpstrFilter = filter;
    ofn.nFilterIndex = filterIndex ? (DWORD)*filterIndex : 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = fileSize;
    ofn.lpstrInitialDir = initialDir[0] ? initialDir : nullptr;
    ofn.lpstrTitle = title;
    ofn.lCustData = (LPARAM)&data;
    ofn.lpfnHook = hookProc;
    std::string ext;
    BOOL ok;
    if (kind == Kind::Open) {
        ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_ENABLEHOOK | OFN_HIDEREADONLY |
                    (multiSelect ? OFN_ALLOWMULTISELECT : 0) | (templateId ? OFN_ENABLETEMPLATE : 0);
        ok = GetOpenFileNameA(&ofn);
    } else {
        ofn.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_ENABLEHOOK | OFN_HIDEREADONLY |
                    (kind == Kind::Save ? OFN_OVERWRITEPROMPT : 0) | (templateId ? OFN_ENABLETEMPLATE : 0);
        if (kind == Kind::Save) {
            ext = defaultExtension(filter, (int)ofn.nFilterIndex);
            ofn.lpstrDefExt = ext.empty() ? nullptr : ext.c_str();
        }
        ok = GetSaveFileNameA(&ofn);
    }
    if (!ok)
        return E_FAIL;
    if (filterIndex)
        *filterIndex = (int)ofn.nFilterIndex;
    if (fileOffset)
        *fileOffset = ofn.nFileOffset;
    char folder[MAX_PATH];
    YqOpenFile_GetPathName(file, ofn.nFileOffset, folder, sizeof(folder));
    if (dirMetrics)
        YqSetMetricString(dirMetrics, dirMetricId, folder);
    return S_OK;
}

}  // namespace
}  // namespace talunk

using namespace talunk;

YQEXPORT HRESULT YQAPI YqFileSaveAsDlg(HWND owner, LPCSTR title, LPSTR file, DWORD fileSize, LPCSTR filter,
                                       int* filterIndex, HYQMETRIC dirMetrics, int dirMetricId, DWORD helpContext,
                                       LPCSTR helpFile)
{
    return runDialog(Kind::Save, false, owner, title, file, fileSize, filter, filterIndex, dirMetrics, dirMetricId,
                     helpContext, FALSE, nullptr, helpFile, 0, FALSE, nullptr);
}

YQEXPORT HRESULT YQAPI YqFileOpenDlg(HWND owner, LPCSTR title, LPSTR file, DWORD fileSize, LPCSTR filter,
                                     int* filterIndex, HYQMETRIC dirMetrics, int dirMetricId, DWORD helpContext,
                                     BOOL multiSelect, WORD* fileOffset, LPCSTR helpFile)
{
    return runDialog(Kind::Open, false, owner, title, file, fileSize, filter, filterIndex, dirMetrics, dirMetricId,
                     helpContext, multiSelect, fileOffset, helpFile, 0, FALSE, nullptr);
}

YQEXPORT HRESULT YQAPI YqFileOpenDlgMRU(HWND owner, LPCSTR title, LPSTR file, DWORD fileSize, LPCSTR filter,
                                        int* filterIndex, HYQMETRIC dirMetrics, int dirMetricId, DWORD helpContext,
                                        BOOL multiSelect, WORD* fileOffset, LPCSTR helpFile, DWORD recentHelpId)
{
    return runDialog(Kind::Open, true, owner, title, file, fileSize, filter, filterIndex, dirMetrics, dirMetricId,
                     helpContext, multiSelect, fileOffset, helpFile, recentHelpId, FALSE, MAKEINTRESOURCEA(161));
}

YQEXPORT HRESULT YQAPI YqFileSaveAsDlgMRU(HWND owner, LPCSTR title, LPSTR file, DWORD fileSize, LPCSTR filter,
                                          int* filterIndex, HYQMETRIC dirMetrics, int dirMetricId,
                                          DWORD helpContext, LPCSTR helpFile, DWORD recentHelpId)
{
    return runDialog(Kind::Save, true, owner, title, file, fileSize, filter, filterIndex, dirMetrics, dirMetricId,
                     helpContext, FALSE, nullptr, helpFile, recentHelpId, FALSE, MAKEINTRESOURCEA(161));
}

YQEXPORT HRESULT YQAPI YqSelectDirectoryDlg(HWND owner, LPCSTR title, LPSTR path, DWORD pathSize, LPCSTR filter,
                                            int* filterIndex, void*, DWORD helpContext, LPCSTR helpFile, void*,
                                            BOOL showTypes)
{
    if (!path || pathSize == 0)
        return E_POINTER;
    std::vector<char> file(std::max<DWORD>(pathSize, MAX_PATH), '\0');
    lstrcpynA(file.data(), path, (int)file.size());
    WORD offset = 0;
    HRESULT hr = runDialog(Kind::Folder, false, owner, title, file.data(), (DWORD)file.size(), filter, filterIndex,
                           nullptr, 0, helpContext, FALSE, &offset, helpFile, 0, showTypes, MAKEINTRESOURCEA(327));
    if (FAILED(hr))
        return hr;
    if (offset < file.size())
        file[offset] = 0;
    lstrcpynA(path, file.data(), (int)pathSize);
    return S_OK;
}
