// pagesite.cpp - the current plug-in's property pages inside the effect
// chain window: the page list read from the plug-in's wrapper, the page
// tabs, a page instance of the window's own activated in the page site
// window with the window's page site object, and the plug-in's help
// through its page, or a help file found through the page's information
// and the registry.
#include <windows.h>
#include <ocidl.h>
#include <olectl.h>
#include <new>
#include <string.h>
#include "chainwindow.h"
#include "talun/viewservices.h"
#include "talun/tabcontrol.h"
#include "talunk/plugingraph.h"
#include "common/pagesite.h"
#include "common/faultguard.h"

namespace mixer {

// The window's IPropertyPageSite.  A page may keep the site after the
// window let it go, so the object lives until its last reference goes;
// the window's own reference is given back when the view goes.
struct PageSite final : public talun::PlainPageSite {
    PageSite() : talun::PlainPageSite(1) {}
    // freePageSite sets this to null, so a page that still holds the site can no longer reach the
    // window through it.
    ChainPane* owner = nullptr;
};

namespace {

constexpr UINT kIdsNoHelp = 128;
// Replaces the normal help call while set; null means YqHelp_ContextHelp.
// FxChainWindow_SetHelpProc exchanges it.
FXCHAINHELPPROC g_helpProc = nullptr;

LONG_PTR callHelp(int kind, HWND window, DWORD_PTR data, UINT command, LPCSTR path)
{
    return g_helpProc ? g_helpProc(kind, window, data, command, path)
                      : YqHelp_ContextHelp(kind, window, data, command, path);
}

// Gives terminated text in every case; size must be at least 1. Text that does not fit makes the
// conversion fail and yields an empty string, not a shortened one.
void wideToAnsi(LPCWSTR wide, char* text, int size)
{
    text[0] = 0;
    if (wide && WideCharToMultiByte(CP_ACP, 0, wide, -1, text, size, nullptr, nullptr) <= 0)
        text[0] = 0;
    text[size - 1] = 0;
}

// The pane pointer comes with the window's creation and is kept in its user data. Messages before
// WM_CREATE find null there, so every use tests it.
LRESULT CALLBACK siteProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        return 0;
    }
    auto* w = reinterpret_cast<ChainPane*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    switch (message) {
    case WM_SIZE:
        if (w && w->page && w->pageActive) {
            // The page shrinks with the window but never grows past its own size. A page of 300 by
            // 200 in a window of 400 by 150 is moved to 300 by 150.
            RECT r = {0, 0, lmin((LONG)LOWORD(lParam), w->pageCx), lmin((LONG)HIWORD(lParam), w->pageCy)};
            w->page->Move(&r);
        }
        return 0;
    case WM_DESTROY:
        // WM_DESTROY reaches the parent before its children, so the page can be deactivated while
        // its own windows still exist.
        if (w)
            closePage(w);
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

// True when a help file's name ends in ".chm", in any case.
bool isHtmlHelp(const char* file)
{
    const size_t n = strlen(file);
    // The length test keeps the pointer from starting before the text when the name is shorter
    // than the ending.
    return n >= 4 && lstrcmpiA(file + n - 4, ".chm") == 0;
}

// A help file that names a place other than a file of this machine.
bool isForeignHelpPath(const char* file)
{
    return strstr(file, "://") || strstr(file, "::") || _strnicmp(file, "mk:", 3) == 0 ||
           (file[0] == '\\' && file[1] == '\\');
}

// Reads the default value of a key as wide text, REG_EXPAND_SZ expanded.
bool readDefault(HKEY root, const WCHAR* path, WCHAR* out, LONG capacity)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    WCHAR value[MAX_PATH] = {};
    // One character less than the buffer is offered. Registry text may lack its terminator, and
    // the zeroed last place then supplies it. A longer value makes the query fail.
    DWORD type = 0, size = sizeof(value) - sizeof(WCHAR);
    const bool ok = RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) ==
                        ERROR_SUCCESS &&
                    (type == REG_SZ || type == REG_EXPAND_SZ);
    RegCloseKey(key);
    if (!ok)
        return false;
    value[MAX_PATH - 1] = 0;
    if (type == REG_EXPAND_SZ) {
        WCHAR expanded[MAX_PATH] = {};
        // The count includes the terminator, and a count above MAX_PATH means that the expanded
        // text did not fit.
        const DWORD n = ExpandEnvironmentStringsW(value, expanded, MAX_PATH);
        if (n == 0 || n > MAX_PATH)
            return false;
        lstrcpynW(value, expanded, MAX_PATH);
    }
    lstrcpynW(out, value, capacity);
    return true;
}

}  // namespace

PageSite* createPageSite(ChainPane* w)
{
    PageSite* site = new (std::nothrow) PageSite();
    if (site)
        site->owner = w;
    return site;
}

// The owner is cleared before the release, because a page's own reference may keep the object
// alive beyond it.
void freePageSite(PageSite* site)
{
    if (site) {
        site->owner = nullptr;
        site->Release();
    }
}

void registerPageSiteClass(HINSTANCE instance)
{
    WNDCLASSA wc{};
    wc.hInstance = instance;
    wc.hCursor = YqGetUICursor(0x7F00);
    wc.lpfnWndProc = siteProc;
    // A window class takes a system colour as its index plus one.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = "YQ.PropPageSite";
    RegisterClassA(&wc);
}

void freePages(ChainPane* w)
{
    delete[] w->pages;
    w->pages = nullptr;
    w->pageCount = 0;
}

// Reads the page list anew and fills the tabs from it. When the plug-in has no wrapper, fails or
// reports nothing, pageCount stays 0 and the tabs are sent an empty list.
void loadPages(ChainPane* w)
{
    freePages(w);
    tYQPAGEINFO* list = nullptr;
    LONG count = 0;
    HRESULT hr = E_FAIL;
    if (w->wrapper) {
        // A plug-in that crashes while it reports its pages has none.
        struct Call {
            // The guarded function gets a single pointer and its lambda captures nothing, so the
            // arguments and the result travel in this structure.
            IYQFilterWrapper* wrapper;
            tYQPAGEINFO** list;
            LONG* count;
            HRESULT hr;
        } call = {w->wrapper, &list, &count, E_FAIL};
        const DWORD fault = talun::callGuarded(
            [](void* c) {
                auto* p = static_cast<Call*>(c);
                p->hr = p->wrapper->GetPages(p->list, p->count);
            },
            &call, talun::decideOnProgramFaults, nullptr);
        hr = fault ? E_FAIL : call.hr;
    }
    if (SUCCEEDED(hr) && list && count > 0) {
        w->pages = new (std::nothrow) tYQPAGEINFO[(size_t)count];
        if (w->pages) {
            // The records are copied byte by byte, with no reference added to the objects they
            // point to.
            memcpy(w->pages, list, sizeof(tYQPAGEINFO) * (size_t)count);
            w->pageCount = count;
        }
    }
    struct Block {
        DWORD cbSize, cItems, fdwFlags;
        YQTABITEM items[32];
    } block{};
    // Only the first 32 pages get a tab, while pageCount keeps the full number.
    const LONG shown = lmin(w->pageCount, 32L);
    for (LONG i = 0; i < shown; ++i) {
        wideToAnsi(w->pages[i].info.pszTitle, block.items[i].szText, sizeof(block.items[i].szText));
        block.items[i].dwData = (DWORD)i;
    }
    // The 12 bytes are the three DWORDs ahead of the items. Three pages give 12 plus three items;
    // an empty list still counts the room of one.
    block.cbSize = (DWORD)(12 + sizeof(YQTABITEM) * (size_t)lmax(1L, shown));
    block.cItems = (DWORD)shown;
    if (w->pageTabs)
        SendMessageA(w->pageTabs, YQTAB_SETITEMS, 0, reinterpret_cast<LPARAM>(&block));
}

void closePage(ChainPane* w)
{
    if (w->page) {
        IPropertyPage* page = w->page;
        // Cleared before the page is called, so a WM_SIZE or a second closePage that arrives
        // during Deactivate finds no page.
        w->page = nullptr;
        page->Deactivate();
        page->SetObjects(0, nullptr);
        page->SetPageSite(nullptr);
        page->Release();
    }
    w->pageActive = FALSE;
}

// The old page closes in every case, so an index out of range simply leaves no page showing.
void showPage(ChainPane* w, LONG index)
{
    closePage(w);
    if (w->pages && index >= 0 && index < w->pageCount && w->site && w->siteWindow) {
        w->currentPage = index;
        const tYQPAGEINFO& info = w->pages[index];
        IPropertyPage* page = nullptr;
        if (SUCCEEDED(CoCreateInstance(info.clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                                       IID_IPropertyPage, reinterpret_cast<void**>(&page))) &&
            page) {
            // The page gets its site, then its object, then its window. The first step to fail
            // skips the rest.
            bool ok = SUCCEEDED(page->SetPageSite(w->site));
            if (ok && info.object)
                ok = SUCCEEDED(page->SetObjects(1, const_cast<IUnknown**>(&info.object)));
            RECT r = {0, 0, w->pageCx, w->pageCy};
            if (ok)
                ok = SUCCEEDED(page->Activate(w->siteWindow, &r, FALSE));
            if (ok) {
                page->Show(SW_SHOW);
                // Stored only after activation succeeded, so w->page never names a page that could
                // not be shown.
                w->page = page;
                w->pageActive = TRUE;
                if (w->pageTabs)
                    SendMessageA(w->pageTabs, YQTAB_SETSEL, (WPARAM)index, 0);
            } else {
                page->SetObjects(0, nullptr);
                page->SetPageSite(nullptr);
                page->Release();
            }
        }
    }
    // Reached on every path, so a page that failed to open leaves its parts hidden.
    showHidePageParts(w, w->pageActive);
}

// Hands the open page its object again, so that it can read the object's values afresh.
void refreshPageObject(ChainPane* w)
{
    if (w->page && w->pages && w->currentPage >= 0 && w->currentPage < w->pageCount) {
        IUnknown* object = w->pages[w->currentPage].object;
        if (object)
            w->page->SetObjects(1, &object);
    }
}

void showPluginHelp(ChainPane* w)
{
    if (!w->page || !w->pages || w->currentPage < 0 || w->currentPage >= w->pageCount)
        return;
    const tYQPAGEINFO& info = w->pages[w->currentPage];
    WCHAR folder[MAX_PATH] = {};
    Plugin_GetHelpDir(info.clsid, folder, MAX_PATH);
    // The page's own help comes first; the help file is tried only when the page reports failure.
    if (SUCCEEDED(w->page->Help(folder)))
        return;
    char file[MAX_PATH] = "";
    wideToAnsi(info.info.pszHelpFile, file, sizeof(file));
    if (!file[0]) {
        char title[64] = "";
        wideToAnsi(info.info.pszTitle, title, sizeof(title));
        YqMsgBoxId(App_GetLanguage(), MainFrame_GetWindow(), MB_ICONEXCLAMATION, kIdsNoHelp, title);
        return;
    }
    // Only a file of this machine opens.
    if (isForeignHelpPath(file))
        return;
    if (YqGetFileNamePtr(file) == file) {
        char path[MAX_PATH] = "";
        wideToAnsi(folder, path, sizeof(path));
        if (path[0])
            YqAddSlashToPathName(path, sizeof(path));
        // Equality is refused too, because the terminator needs the last place.
        if (strlen(path) + strlen(file) >= sizeof(path))
            return;
        strcat(path, file);
        lstrcpynA(file, path, sizeof(file));
    }
    if (isPopup(w))
        toggleKeepVisible(w);
    if (isHtmlHelp(file))
        callHelp(1, MainFrame_GetWindow(), 0, 0, file);
    else
        callHelp(0, MainFrame_GetWindow(), info.info.dwHelpContext, 1, file);
}

}  // namespace mixer

using mixer::lmin;
using mixer::readDefault;

// Finds the folder of a plug-in's help from its registry class: the HelpDir key if there is one,
// otherwise the folder of its server file. Returns the length in characters, with empty text and 0
// when neither is found.
LONG Plugin_GetHelpDir(REFCLSID clsid, LPWSTR out, LONG capacity)
{
    if (!out || capacity <= 0)
        return 0;
    out[0] = 0;
    WCHAR id[64] = {};
    if (StringFromGUID2(clsid, id, 64) <= 0)
        return 0;
    // The longest path is 6 characters of prefix, 38 of class id and 15 of key name, 59 in all, so
    // 128 is enough.
    WCHAR path[128];
    lstrcpyW(path, L"CLSID\\");
    lstrcatW(path, id);
    // Both key names are written at this place, the second over the first.
    const size_t base = (size_t)lstrlenW(path);
    WCHAR folder[MAX_PATH] = {};
    lstrcpyW(path + base, L"\\HelpDir");
    if (!readDefault(HKEY_CLASSES_ROOT, path, folder, MAX_PATH)) {
        lstrcpyW(path + base, L"\\InprocServer32");
        if (readDefault(HKEY_CLASSES_ROOT, path, folder, MAX_PATH)) {
            // Cuts behind the last separator: C:\Fx\reverb.dll becomes C:\Fx\, and a bare
            // reverb.dll becomes empty.
            WCHAR* cut = folder;
            for (WCHAR* p = folder; *p; ++p)
                if (*p == L'\\' || *p == L'/' || *p == L':')
                    cut = p + 1;
            *cut = 0;
        } else {
            folder[0] = 0;
        }
    }
    // Text longer than the caller's buffer is shortened, and the length returned is that of the
    // shortened text.
    lstrcpynW(out, folder, lmin(capacity, (LONG)MAX_PATH));
    return lstrlenW(out);
}

// Returns the former procedure so that the caller can put it back; passing null brings the normal
// help call back.
FXCHAINHELPPROC FxChainWindow_SetHelpProc(FXCHAINHELPPROC proc)
{
    FXCHAINHELPPROC old = mixer::g_helpProc;
    mixer::g_helpProc = proc;
    return old;
}
