// pageframe.cpp - the filters' pages' context menu with the presets, the
// About box and the help file helpers.
#include "pageframe.h"

#include <classfactory.h>
#include <yqplugincontract.h>

#include <cstdio>
#include <initializer_list>
#include <cstring>

#include "controls.h"

namespace corv {

namespace {

// IYqPresetList of an object, released with the scope.
class Presets {
public:
    // list_ stays null for a null object or one without the interface, so test the object before
    // using the arrow. It owns one reference and must not be copied.
    explicit Presets(IUnknown* object)
    {
        if (object)
            object->QueryInterface(IID_IYqPresetList, reinterpret_cast<void**>(&list_));
    }
    ~Presets()
    {
        if (list_)
            list_->Release();
    }
    IYqPresetList* operator->() const { return list_; }
    explicit operator bool() const { return list_ != nullptr; }

private:
    IYqPresetList* list_ = nullptr;
};

// Loaded at the first use and then kept, so that later calls reuse it.
HMODULE g_htmlHelp = nullptr;

struct AboutArgs {
    const char* name;
};

// lp carries the AboutArgs only with WM_INITDIALOG, which is why every text that needs the name is
// set there.
INT_PTR CALLBACK aboutProc(HWND dialog, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_INITDIALOG: {
        const auto* args = reinterpret_cast<const AboutArgs*>(lp);
        const char* name = args && args->name ? args->name : "";
        WndCenter(dialog, nullptr, nullptr, WNDC_PARENT | WNDC_TOPTHIRD);
        char text[300];
        snprintf(text, sizeof text, "%s", "Version 1.0b (Build 208)");
        SetDlgItemTextA(dialog, 502, text);
        snprintf(text, sizeof text, "%s Plug-In", name);
        SetDlgItemTextA(dialog, 501, text);
        SetDlgItemTextA(dialog, 503, "A track effect of Talun.");
        snprintf(text, sizeof text, "About %s", name);
        SetWindowTextA(dialog, text);
        for (int id : {504, 505, 506, 507, 508})
            SetDlgItemTextA(dialog, id, " ");
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) {
            // The dialog's result is 1 for OK and 0 for Cancel.
            EndDialog(dialog, LOWORD(wp) == IDOK);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

}  // namespace

// Returns null only if no menu could be created; an object without presets gives an empty menu.
// The caller owns the result.
HMENU PageFrame_BuildPresetMenu(IUnknown* object)
{
    HMENU menu = CreatePopupMenu();
    Presets presets(object);
    if (!menu || !presets)
        return menu;
    LONG count = 0;
    if (FAILED(presets->GetPresetCount(&count)))
        return menu;
    // Keeps the ids inside the range that PageFrame_ApplyPresetCommand recognises.
    const LONG most = LONG(kPresetLastCommand - kPresetFirstCommand + 1);
    if (count > most)
        count = most;
    UINT id = kPresetFirstCommand;
    // Starts at 1, so preset 0 is not offered in the menu.
    for (LONG i = 1; i <= count && id <= kPresetLastCommand; ++i) {
        WCHAR name[260] = {};
        if (FAILED(presets->GetPresetName(i, name, 260)))
            continue;
        name[259] = 0;
        // 520 bytes hold 259 characters of two bytes each and the terminator.
        char ansi[520];
        if (!WideCharToMultiByte(CP_ACP, 0, name, -1, ansi, sizeof ansi, nullptr, nullptr))
            continue;
        AppendMenuA(menu, MF_STRING, id++, ansi);
    }
    return menu;
}

bool PageFrame_ApplyPresetCommand(IUnknown* object, UINT command)
{
    // False for a foreign command lets the caller go on to handle it otherwise.
    if (command < kPresetFirstCommand || command > kPresetLastCommand)
        return false;
    Presets presets(object);
    // kPresetFirstCommand stands for preset 1, matching the start of the menu loop.
    return presets && SUCCEEDED(presets->ApplyPreset(LONG(command - (kPresetFirstCommand - 1))));
}

void PageFrame_ShowContextMenu(HWND window, int x, int y, IUnknown* object)
{
    // A context menu called up by keyboard comes with -1, -1. It is then placed at half the
    // window's width and a quarter of its height: y is 200 for a window from 100 to 500.
    if (x < 0 || y < 0) {
        RECT r;
        GetWindowRect(window, &r);
        x = (r.left + r.right) / 2;
        y = r.top + (r.bottom - r.top) / 4;
    }
    HMENU menu = CreatePopupMenu();
    if (!menu)
        return;
    HMENU presets = PageFrame_BuildPresetMenu(object);
    if (presets)
        AppendMenuA(menu, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(presets), "Presets");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, kHelpCommand, "Help");
    AppendMenuA(menu, MF_STRING, kAboutCommand, "About...");
    // Without TPM_RETURNCMD the choice arrives at window as a WM_COMMAND message, so the menu can
    // be destroyed right after this call.
    TrackPopupMenu(menu, TPM_RIGHTBUTTON, x, y, 0, window, nullptr);
    DestroyMenu(menu);  // the submenu goes with it
}

INT_PTR PageFrame_ShowAbout(HINSTANCE module, HWND owner, const char* registrationName)
{
    // A local is enough, because DialogBoxParamA returns only after the dialog has closed.
    AboutArgs args{registrationName};
    return DialogBoxParamA(module, MAKEINTRESOURCEA(kAboutDialog), owner, aboutProc, reinterpret_cast<LPARAM>(&args));
}

// Returns the last dot that begins an extension, or the end of the text if there is none, so the
// result minus path is the length of the stem either way. A dot at the very start or right after
// another dot does not count.
const char* YqHelp_FindExtension(const char* path)
{
    const char* found = nullptr;
    const char* p = path;
    char previous = 0;
    while (*p) {
        if (*p == '.' && p != path && previous != '.')
            found = p;
        // A slash after the dot makes it part of a folder name.
        if (*p == '\\' || *p == '/')
            found = nullptr;
        previous = *p;
        // Steps by whole characters, since the second byte of a double-byte character can equal a
        // backslash.
        p = CharNextA(p);
    }
    return found ? found : p;
}

void YqHelp_GetPath(int kind, char* buffer, size_t size)
{
    if (!buffer || size == 0)
        return;
    char path[MAX_PATH] = {};
    // The shorter limit leaves room for a four-character extension on a module name that has none.
    GetModuleFileNameA(dshow::moduleInstance(), path, MAX_PATH - 5);
    // The help file sits beside the module under the same name: corv.dll leads to corv.chm for
    // kind 1 and to corv.hlp otherwise.
    size_t stem = size_t(YqHelp_FindExtension(path) - path);
    snprintf(buffer, size, "%.*s%s", int(stem), path, kind == 1 ? ".chm" : ".hlp");
    buffer[size - 1] = 0;
}

HWND YqHelp_HtmlHelp(HWND window, const char* file, UINT command, DWORD_PTR data)
{
    if (!g_htmlHelp) {
        // From the system folder only: a library of that name beside the
        // host or in its working folder is not loaded.
        char path[MAX_PATH];
        UINT n = GetSystemDirectoryA(path, MAX_PATH);
        // 13 covers the 11 characters appended below and the terminator.
        if (n == 0 || n + 13 >= MAX_PATH)
            return nullptr;
        strcat(path, "\\HHCTRL.OCX");
        g_htmlHelp = LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        if (!g_htmlHelp)
            return nullptr;
    }
    using HtmlHelpFn = HWND(WINAPI*)(HWND, LPCSTR, UINT, DWORD_PTR);
    auto fn = reinterpret_cast<HtmlHelpFn>(GetProcAddress(g_htmlHelp, "HtmlHelpA"));
    if (!fn) {
        // Unloads and clears the handle, so the next call tries again from the start instead of
        // keeping a library without the function.
        FreeLibrary(g_htmlHelp);
        g_htmlHelp = nullptr;
        return nullptr;
    }
    return fn(window, file, command, data);
}

// Kind 0 opens WinHelp and kind 1 HTML Help; other kinds do nothing. A null file means the
// module's own help file. The result is a success flag for WinHelp but a window handle for HTML
// Help.
LRESULT YqHelp_Command(int kind, HWND window, DWORD_PTR data, UINT command, const char* file)
{
    char path[MAX_PATH];
    if (!file) {
        YqHelp_GetPath(kind, path, sizeof path);
        file = path;
    }
    if (kind == 0)
        return WinHelpA(window, file, command, data);
    if (kind == 1) {
        HWND shown = YqHelp_HtmlHelp(GetDesktopWindow(), file, command, data);
        // The help window belongs to the desktop and not to the page, so it is brought to the
        // front explicitly.
        if (shown)
            SetWindowPos(shown, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        return reinterpret_cast<LRESULT>(shown);
    }
    return 0;
}

// Walks pairs of control id and topic up to an id of 0. With the noise gate's table, 7005 gives
// 60; an unlisted control or a null table gives fallback.
DWORD_PTR YqHelp_ContextOf(const int* table, int controlId, DWORD_PTR fallback)
{
    for (const int* p = table; p && p[0]; p += 2)
        if (p[0] == controlId)
            return DWORD_PTR(p[1]);
    return fallback;
}

LRESULT YqHelp_ContextPopup(int kind, HWND window, DWORD_PTR data, int controlId, const int* table)
{
    if (kind != 0 && kind != 1)
        return 0;
    // The 16 extra bytes take the 12 characters of the topic file's name appended for HTML Help.
    char path[MAX_PATH + 16];
    YqHelp_GetPath(kind, path, MAX_PATH);
    UINT command;
    if (kind != 0 || table) {
        // 0 and -1 name no particular control, so there is no topic to show.
        if (controlId == 0 || controlId == -1)
            return 0;
        command = kind == 0 ? HELP_CONTEXTPOPUP : 14;  // HH_DISPLAY_TEXT_POPUP
        data = YqHelp_ContextOf(table, controlId, data);
    } else {
        // WinHelp without a table is a request to close the help.
        command = HELP_QUIT;
        data = 0;
    }
    if (kind == 0)
        return WinHelpA(window, path, command, data);
    strcat(path, "::/Popup.txt");
    // The pop-up record of the HTML Help control.
    struct Popup {
        int size;
        HINSTANCE instance;
        UINT id;
        LPCSTR text;
        POINT at;
        COLORREF foreground, background;
        RECT margins;
        LPCSTR font;
    } popup{};
    popup.size = sizeof popup;
    popup.id = UINT(data);
    GetCursorPos(&popup.at);
    // -1 selects the control's default colours, and likewise its default margins below.
    popup.foreground = popup.background = COLORREF(-1);
    popup.margins = RECT{-1, -1, -1, -1};
    popup.font = "MS Shell Dlg, 8";
    HWND shown = YqHelp_HtmlHelp(window, path, command, reinterpret_cast<DWORD_PTR>(&popup));
    // Gives the keyboard focus back to the page after the pop-up call.
    SetFocus(window);
    return reinterpret_cast<LRESULT>(shown);
}

}  // namespace corv
