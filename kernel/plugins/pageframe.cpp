// pageframe.cpp - the page frame: all property pages of one plug-in as a row
// of tabs in a child dialog of the caller's window.
#include <string.h>
#include "pluginhost.h"
#include <commctrl.h>

namespace talunk::plugins {

namespace {

// Builds a child dialog with one tab for each property page of a plug-in and keeps the selected
// tab's page on view. YqAudio_CreatePageFrame makes the frame, fills and sizes the tabs and shows
// the first page. After that frameProc drives the switching through showSelected. The tabs hold
// plain pointers into the array that GetPages returned, so that array has to stay valid until the
// frame has been destroyed.
constexpr int kFrameTabs = 1078;

tYQPAGEINFO* selectedPage(HWND frame)
{
    // The answer is -1 while no tab is selected, for instance before the first insertion.
    int i = (int)SendDlgItemMessageA(frame, kFrameTabs, TCM_GETCURSEL, 0, 0);
    if (i < 0)
        return nullptr;
    TCITEMA item{};
    item.mask = TCIF_PARAM;
    if (!SendDlgItemMessageA(frame, kFrameTabs, TCM_GETITEMA, i, (LPARAM)&item))
        return nullptr;
    return reinterpret_cast<tYQPAGEINFO*>(item.lParam);
}

// The top-left corner of the tabs' display area in the frame's client coordinates.
POINT displayCorner(HWND frame)
{
    HWND tabs = GetDlgItem(frame, kFrameTabs);
    RECT r;
    GetWindowRect(tabs, &r);
    // Mapping both corners at once turns the screen rectangle into the frame's client coordinates,
    // which is what a child page is positioned in.
    MapWindowPoints(nullptr, frame, (POINT*)&r, 2);
    SendMessageA(tabs, TCM_ADJUSTRECT, FALSE, (LPARAM)&r);
    return POINT{r.left, r.top};
}

void showSelected(HWND frame, BOOL visible)
{
    tYQPAGEINFO* page = selectedPage(frame);
    if (!page)
        return;
    // The record carries the wish and showPage acts on it, so the flag must be set before the
    // call.
    page->visible = visible;
    POINT at = displayCorner(frame);
    showPage(frame, page, &at);
}

INT_PTR CALLBACK frameProc(HWND frame, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(frame, GWLP_USERDATA, lp);
        return TRUE;
    case WM_NOTIFY: {
        NMHDR* h = reinterpret_cast<NMHDR*>(lp);
        // TCN_SELCHANGING arrives while the old tab is still current and TCN_SELCHANGE once the
        // new one is, so the same lookup first finds the page to hide and then the page to show.
        if (h->idFrom == kFrameTabs && h->code == TCN_SELCHANGING)
            showSelected(frame, FALSE);
        else if (h->idFrom == kFrameTabs && h->code == TCN_SELCHANGE)
            showSelected(frame, TRUE);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) {
            SetWindowLongPtrA(frame, GWLP_USERDATA, 0);
            EndDialog(frame, LOWORD(wp));
            return TRUE;
        }
        break;
    case WM_SYSCOMMAND:
        // The system uses the low four bits of wParam itself, so they are masked off before the
        // comparison.
        if ((wp & 0xFFF0) == SC_SCREENSAVE) {
            SetWindowLongPtrA(frame, DWLP_MSGRESULT, 0);
            return TRUE;
        }
        break;
    case WM_DESTROY:
        // The shown page's window goes with the frame: the page lets go of it first.
        showSelected(frame, FALSE);
        break;
    }
    return FALSE;
}

}  // namespace

}  // namespace talunk::plugins

using namespace talunk::plugins;

// Embeds the plug-in's pages in the parent as a child frame; reports its size.
YQEXPORT HWND YQAPI YqAudio_CreatePageFrame(IYQFilterWrapper* wrapper, HWND parent, SIZE* size)
{
    if (!wrapper || !parent)
        return nullptr;
    // The count check also guarantees that pages[0], shown at the end, exists.
    tYQPAGEINFO* pages = nullptr;
    LONG count = 0;
    if (FAILED(wrapper->GetPages(&pages, &count)) || count <= 0)
        return nullptr;
    HYQLANG lang = kernelLanguage();
    HRSRC res = YqFindResource(lang, MAKEINTRESOURCEA(168), (LPCSTR)RT_DIALOG);
    HGLOBAL data = res ? YqLoadResource(lang, res) : nullptr;
    DWORD bytes = res ? YqSizeofResource(lang, res) : 0;
    const BYTE* source = data ? (const BYTE*)LockResource(data) : nullptr;
    // The style of an extended template occupies bytes 12 to 15, hence the minimum of 16.
    if (!source || bytes < 16)
        return nullptr;
    // Resource memory is not for writing, so the style is changed in a private copy that lives
    // until the dialog has been created.
    BYTE* copy = new (std::nothrow) BYTE[bytes];
    if (!copy)
        return nullptr;
    memcpy(copy, source, bytes);
    // An extended template keeps its style at offset 12, a plain one at 0.
    DWORD* style = (DWORD*)(((WORD*)copy)[1] == 0xFFFF ? copy + 12 : copy);
    *style = (*style & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU)) | WS_CHILD | WS_VISIBLE;
    HWND frame = YqCreateDialogIndirectParam(lang, (LPCDLGTEMPLATEA)copy, parent, frameProc, (LPARAM)wrapper);
    delete[] copy;
    if (!frame)
        return nullptr;
    HWND tabs = GetDlgItem(frame, 1078);
    SIZE largest{0, 0};
    for (LONG i = 0; i < count; ++i) {
        char title[256];
        toAnsi(pages[i].info.pszTitle, title, sizeof title);
        TCITEMA item{};
        item.mask = TCIF_TEXT | TCIF_PARAM;
        item.pszText = title;
        item.lParam = (LPARAM)&pages[i];
        SendMessageA(tabs, TCM_INSERTITEMA, i, (LPARAM)&item);
        // Width and height grow separately: pages of 200x100 and 150x180 give 200x180.
        largest.cx = pages[i].info.size.cx > largest.cx ? pages[i].info.size.cx : largest.cx;
        largest.cy = pages[i].info.size.cy > largest.cy ? pages[i].info.size.cy : largest.cy;
    }
    RECT r{0, 0, largest.cx, largest.cy};
    // TRUE turns a display area into the window size around it. The tabs must be in by now because
    // their row counts in the margin, and left and top may turn negative, so sizes are taken as
    // differences.
    SendMessageA(tabs, TCM_ADJUSTRECT, TRUE, (LPARAM)&r);
    SetWindowPos(tabs, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(frame, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
    // TCM_SETCURSEL sends no selection notifications, so the first page is marked and shown by
    // hand below.
    SendMessageA(tabs, TCM_SETCURSEL, 0, 0);
    tYQPAGEINFO* first = &pages[0];
    first->visible = TRUE;
    RECT area;
    GetWindowRect(tabs, &area);
    MapWindowPoints(nullptr, frame, (POINT*)&area, 2);
    SendMessageA(tabs, TCM_ADJUSTRECT, FALSE, (LPARAM)&area);
    POINT at{area.left, area.top};
    showPage(frame, first, &at);
    if (size) {
        RECT w;
        GetWindowRect(frame, &w);
        size->cx = w.right - w.left;
        size->cy = w.bottom - w.top;
    }
    return frame;
}
