// filedialoghelpers.cpp - taking file dialog results apart, type
// extensions, output names, the free-space text and hook control placing.
#include <windows.h>
#include <string.h>
#include <string>
#include "talunk.h"
#include "kernelstate.h"
#include "printfn.h"

using namespace talunk;

YQEXPORT int YQAPI YqOpenFile_GetPathName(LPCSTR file, UINT fileOffset, LPSTR dir, UINT dirSize)
{
    if (!file || !*file || fileOffset == 0)
        return 0;
    const size_t total = strlen(file);
    if (dir && dirSize > 0) {
        size_t n = std::min<size_t>(std::min<size_t>(fileOffset - 1, total), dirSize - 1);
        memcpy(dir, file, n);
        dir[n] = 0;
    }
    if (fileOffset <= total)
        return file[fileOffset] ? 1 : 0;  // a single selection: the full path
    // A multi-selection: the folder, then the names, ended by an empty one.
    int count = 0;
    for (const char* p = file + fileOffset; *p; p += strlen(p) + 1)
        ++count;
    return count;
}

YQEXPORT int YQAPI YqOpenFile_GetFileName(LPCSTR file, UINT fileOffset, int index, LPSTR path, UINT pathSize)
{
    if (!path || pathSize == 0)
        return 0;
    path[0] = 0;
    if (!file || !*file || fileOffset == 0 || index < 0)
        return 0;
    const size_t total = strlen(file);
    const char* name = nullptr;
    if (fileOffset <= total) {
        if (index == 0)
            name = file + fileOffset;
    } else {
        int i = 0;
        for (const char* p = file + fileOffset; *p; p += strlen(p) + 1, ++i)
            if (i == index) {
                name = p;
                break;
            }
    }
    if (!name)
        return 0;
    std::string folder(file, std::min<size_t>(fileOffset - 1, total));
    if (folder.size() + 1 >= pathSize) {
        lstrcpynA(path, folder.c_str(), (int)pathSize);
        return (int)strlen(path);
    }
    std::string full = folder;
    if (full.empty() || full.back() != '\\')
        full += '\\';
    full += name;
    lstrcpynA(path, full.c_str(), (int)pathSize);
    return (int)strlen(path);
}

YQEXPORT void YQAPI YqOpenFile_GetExtensionFromComboBoxType(LPSTR ext, HWND typeCombo)
{
    if (!ext)
        return;
    ext[0] = 0;
    const LRESULT sel = SendMessageA(typeCombo, CB_GETCURSEL, 0, 0);
    if (sel == CB_ERR)
        return;
    const LRESULT len = SendMessageA(typeCombo, CB_GETLBTEXTLEN, sel, 0);
    if (len == CB_ERR || len <= 0)
        return;
    std::string text((size_t)len + 1, '\0');
    SendMessageA(typeCombo, CB_GETLBTEXT, sel, (LPARAM)&text[0]);
    text.resize(strlen(text.c_str()));
    const size_t open = text.find('(');
    if (open == std::string::npos)
        return;
    const size_t dot = text.find('.', open);
    if (dot == std::string::npos)
        return;
    size_t end = text.find_first_of(");", dot);
    if (end == std::string::npos)
        end = text.size();
    std::string e = text.substr(dot, end - dot);
    if (e.size() < 2 || e[1] == '*' || e.size() > 31)  // callers keep 32 bytes for an extension
        return;
    memcpy(ext, e.c_str(), e.size() + 1);
}

YQEXPORT int YQAPI YqChangeOutputName(LPSTR name, LPCSTR ext)
{
    if (!name || !*name)
        return 0;
    if (char* dot = strrchr(name, '.'))
        *dot = 0;
    size_t n = strlen(name);
    if (ext) {
        // Names are paths of at most MAX_PATH - 1 characters.
        size_t room = MAX_PATH - 1 - n;
        size_t e = strlen(ext);
        if (e <= room) {
            memcpy(name + n, ext, e + 1);
            n += e;
        }
    }
    return (int)n;
}

YQEXPORT void YQAPI YqFormatDiskFreeSpace(LPCSTR path, LPSTR text)
{
    if (!text)
        return;
    HYQLANG lang = kernelState().language;
    ULARGE_INTEGER free{};
    if (path && *path) {
        char root[MAX_PATH];
        const char* query = path;
        if (YqGetRootPathFromFilePath(path, root, sizeof(root)) > 0)
            query = root;
        if (GetDiskFreeSpaceExA(query, &free, nullptr, nullptr)) {
            unsigned long long units = free.QuadPart / 102400;
            if (units > 0x7FFFFFFF)
                units = 0x7FFFFFFF;
            std::string format = YqGetString(lang, 42);
            YqPrintFn(text, 64, format.c_str(), (int)units);
            return;
        }
    }
    lstrcpynA(text, YqGetString(lang, 41), 64);
}

YQEXPORT void YQAPI YqSetPosHookControl(HWND hookDialog, int parentControlId, int controlId, UINT swpFlags)
{
    HWND parentControl = GetDlgItem(GetParent(hookDialog), parentControlId);
    HWND control = GetDlgItem(hookDialog, controlId);
    if (!parentControl || !control)
        return;
    RECT p, c;
    GetWindowRect(parentControl, &p);
    GetWindowRect(control, &c);
    MapWindowPoints(nullptr, hookDialog, (POINT*)&p, 2);
    MapWindowPoints(nullptr, hookDialog, (POINT*)&c, 2);
    SetWindowPos(control, nullptr, p.left, c.top, p.right - p.left, c.bottom - c.top, swpFlags | SWP_NOZORDER);
}
