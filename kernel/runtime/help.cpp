// help.cpp - help file names and context help.
//
// The help file of a module is named after the module and, for languages
// other than English, the language code.  HTML Help is reached through the
// system's HTML Help control, loaded from the system folder only (never by
// a bare name, so that a file planted beside the program is not run).
#include <windows.h>
#include <commctrl.h>
#include <string.h>
#include <string>
#include "talunk.h"
#include "internationals.h"

namespace talunk {
namespace {

constexpr int kPathLength = 259;
char g_paths[2][kPathLength + 1];

typedef HWND(WINAPI* HtmlHelpProc)(HWND, LPCSTR, UINT, DWORD_PTR);
HMODULE g_htmlHelpLibrary = nullptr;
HtmlHelpProc g_htmlHelp = nullptr;

HWND callHtmlHelp(HWND caller, LPCSTR path, UINT command, DWORD_PTR data)
{
    if (!g_htmlHelp) {
        if (!g_htmlHelpLibrary)
            g_htmlHelpLibrary = LoadLibraryExA("hhctrl.ocx", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (!g_htmlHelpLibrary)
            return nullptr;
        g_htmlHelp = (HtmlHelpProc)(void*)GetProcAddress(g_htmlHelpLibrary, "HtmlHelpA");
        if (!g_htmlHelp) {
            FreeLibrary(g_htmlHelpLibrary);
            g_htmlHelpLibrary = nullptr;
            return nullptr;
        }
    }
    return g_htmlHelp(caller, path, command, data);
}

// The language code for help names: the kernel's code, or for "DEF" the
// abbreviated language name of the user's locale.
std::string helpLanguage()
{
    std::string code(internationals().languageCode, strnlen(internationals().languageCode, 4));
    if (code.empty())
        code = "ENU";
    if (_stricmp(code.c_str(), "DEF") == 0) {
        char abbrev[16] = "";
        if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SABBREVLANGNAME, abbrev, sizeof(abbrev)) > 0)
            code = abbrev;
    }
    return code;
}

bool isEnglish(const std::string& code)
{
    return _stricmp(code.c_str(), "ENU") == 0;
}

// path = folder + name cut after five characters + language + extension.
std::string languagePath(const std::string& path, const std::string& language, const std::string& extension)
{
    const char* base = YqGetFileNamePtr(path.c_str());
    size_t baseAt = (size_t)(base - path.c_str());
    std::string name = path.substr(baseAt);
    size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.resize(dot);
    if (name.size() > 5)
        name.resize(5);
    return path.substr(0, baseAt) + name + language + extension;
}

bool copyOut(const std::string& text, LPSTR out, int size)
{
    if (!out || size <= 0)
        return false;
    lstrcpynA(out, text.c_str(), size);
    return (int)text.size() < size;
}

bool validKind(int kind)
{
    return kind == YQHELP_WINHELP || kind == YQHELP_HTMLHELP;
}

// The path a help call opens: the given one or the kind's stored path;
// null for a bad kind or an empty path.
const char* helpPath(int kind, const char* path)
{
    if (!validKind(kind))
        return nullptr;
    if (!path)
        path = g_paths[kind];
    return *path ? path : nullptr;
}

}  // namespace
}  // namespace talunk

using namespace talunk;

YQEXPORT BOOL YQAPI YqHelp_CreateHelpFilePath(int kind, HMODULE module, LPSTR path, int size)
{
    if (!validKind(kind) || !path || size <= 0)
        return FALSE;
    char modulePath[MAX_PATH];
    DWORD n = GetModuleFileNameA(module, modulePath, sizeof(modulePath));
    if (n == 0 || n >= sizeof(modulePath))
        return FALSE;
    const std::string extension = kind == YQHELP_WINHELP ? ".hlp" : ".chm";
    std::string plain(modulePath);
    const char* ext = YqGetFileNameExtensionPtr(modulePath);
    plain.resize((size_t)(ext - modulePath));
    plain += extension;
    const std::string language = helpLanguage();
    if (!isEnglish(language)) {
        std::string localised = languagePath(modulePath, language, extension);
        if (YqDoesFileExist(localised.c_str()) && copyOut(localised, path, size))
            return TRUE;
    }
    copyOut(plain, path, size);
    return FALSE;
}

YQEXPORT BOOL YQAPI YqHelp_AlterHelpFilePath(LPSTR path, int size)
{
    if (!path || size <= 0)
        return FALSE;
    const std::string language = helpLanguage();
    if (isEnglish(language))
        return FALSE;
    std::string given(path);
    std::string localised = languagePath(given, language, YqGetFileNameExtensionPtr(given.c_str()));
    if ((int)localised.size() < size && YqDoesFileExist(localised.c_str())) {
        lstrcpynA(path, localised.c_str(), size);
        return TRUE;
    }
    return FALSE;
}

YQEXPORT void YQAPI YqHelp_SetHelpFilePath(int kind, LPCSTR path)
{
    if (!validKind(kind))
        return;
    lstrcpynA(g_paths[kind], path ? path : "", kPathLength + 1);
}

YQEXPORT void YQAPI YqHelp_GetHelpFilePath(int kind, LPSTR buffer, int size)
{
    if (!validKind(kind) || !buffer || size <= 0)
        return;
    lstrcpynA(buffer, g_paths[kind], size);
}

YQEXPORT LONG_PTR YQAPI YqHelp_ContextHelp(int kind, HWND window, DWORD_PTR data, UINT command, LPCSTR path)
{
    path = helpPath(kind, path);
    if (!path)
        return 0;
    if (kind == YQHELP_WINHELP)
        return WinHelpA(window, path, command, data);
    HWND help = callHtmlHelp(GetDesktopWindow(), path, command, data);
    if (help)
        BringWindowToTop(help);
    return (LONG_PTR)help;
}

namespace {

// The system's HTML Help pop-up record.
struct HelpPopup {
    DWORD size;
    HINSTANCE instance;
    UINT stringId;
    LPCSTR text;
    POINT position;
    COLORREF foreground;
    COLORREF background;
    RECT margins;
    LPCSTR font;
};

}  // namespace

YQEXPORT LONG_PTR YQAPI YqHelp_ContextPopupHelp(int kind, HWND window, DWORD contextId, int controlId,
                                                const YQHELPMAP* map, LPCSTR path)
{
    path = helpPath(kind, path);
    if (!path)
        return 0;
    DWORD helpId = contextId;
    UINT command;
    if (kind == YQHELP_HTMLHELP || map) {
        if (controlId == 0 || controlId == -1)
            return 0;
        for (const YQHELPMAP* m = map; m && m->controlId; ++m)
            if (m->controlId == (DWORD)controlId) {
                helpId = m->helpId;
                break;
            }
        if (helpId == 0)
            return 0;
        command = kind == YQHELP_WINHELP ? HELP_CONTEXTPOPUP : 14 /* HH_DISPLAY_TEXT_POPUP */;
    } else {
        command = HELP_QUIT;
        helpId = 0;
    }
    if (kind == YQHELP_WINHELP)
        return WinHelpA(window, path, command, helpId);
    HelpPopup popup{};
    popup.size = sizeof(popup);
    popup.stringId = helpId;
    GetCursorPos(&popup.position);
    popup.foreground = (COLORREF)-1;
    popup.background = (COLORREF)-1;
    popup.margins = RECT{-1, -1, -1, -1};
    popup.font = "MS Shell Dlg, 8";
    std::string popupPath = std::string(path) + "::/Popup.txt";
    HWND r = callHtmlHelp(window, popupPath.c_str(), command, (DWORD_PTR)&popup);
    SetFocus(window);
    return (LONG_PTR)r;
}

YQEXPORT int YQAPI YqHelp_HitTestToolbar(HWND toolbar, HELPINFO* helpInfo)
{
    if (!toolbar || !helpInfo)
        return 0;
    POINT pt = helpInfo->MousePos;
    ScreenToClient(toolbar, &pt);
    const int count = (int)SendMessageA(toolbar, TB_BUTTONCOUNT, 0, 0);
    for (int i = 0; i < count; ++i) {
        RECT r;
        if (!SendMessageA(toolbar, TB_GETITEMRECT, i, (LPARAM)&r) || !PtInRect(&r, pt))
            continue;
        TBBUTTON button{};
        SendMessageA(toolbar, TB_GETBUTTON, i, (LPARAM)&button);
        if (button.idCommand == 0)
            return 0;
        helpInfo->iCtrlId = button.idCommand;
        return 1;
    }
    return 0;
}
