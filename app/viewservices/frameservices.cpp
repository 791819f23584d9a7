// frameservices.cpp - the entry points of the main frame and the
// application state, and what they answer while there is no frame (a
// program or test that has not registered the shell's table).
#include <stdio.h>
#include "talunk.h"
#include "viewslots.h"
#include "talun/eventprops.h"
#include "talun/prefs.h"
#include "talun/panwnd.h"
#include "talun/selectpopup.h"

namespace talun::views {
std::atomic<const FRAMESERVICES*> frame{nullptr};
}  // namespace talun::views

using talun::views::pick;

namespace {

// The word that the current document's changes go to while no frame shows
// them; flushing drops its bits.
LONG g_noFrameRefresh = 0;

HYQLANG moduleLanguage()
{
    static HYQLANG language = [] {
        HYQLANG l = nullptr;
        if (FAILED(YqLang_Open(&l, GetModuleHandleA(nullptr), 0, 8192)))
            l = nullptr;
        return l;
    }();
    return language;
}

int noFrameErrorBox(UINT, int context, HRESULT hr, LPCSTR detail)
{
    char text[400];
    snprintf(text, sizeof(text), "error box without a frame: context %d, 0x%08lX %s\n", context, (unsigned long)hr,
             detail ? detail : "");
    OutputDebugStringA(text);
    return IDOK;
}

const FRAMESERVICES kNoFrame = {
    .GetCurrentProject = []() -> YQPROJECT* { return nullptr; },
    .GetWindow = []() -> HWND { return nullptr; },
    .FlushPendingRefresh = [] { InterlockedExchange(&g_noFrameRefresh, 0); },
    .GetPendingRefreshWord = []() -> DWORD* { return reinterpret_cast<DWORD*>(&g_noFrameRefresh); },
    .GetLanguage = moduleLanguage,
    .PrefsRead = [](LONG, void*, DWORD) -> DWORD { return 0; },
    .PrefsWriteLong = [](LONG, LONG) -> BOOL { return FALSE; },
    .SetRecordPath = [](LPCSTR) {},
    .SetTitlePath = [](LPCSTR) {},
    .IsNoWindow = []() -> BOOL { return TRUE; },
    .GetUIThreadId = []() -> DWORD { return 0; },
    .SetTimedIdleCallback = [](YQIDLEPROC, DWORD, void*) {},
    .GetTimedIdleCallback = []() -> YQIDLEPROC { return nullptr; },
    .ErrorBox = noFrameErrorBox,
    .GetTracksView = []() -> HTRACKVIEW { return nullptr; },
    .GetFlags = []() -> DWORD { return 0; },
    .ChangeFlags = [](DWORD, DWORD) {},
    .RunDialog = [](UINT, DLGPROC, LPARAM, BOOL, const RECT*, BOOL*) -> int { return -1; },
    .EndDialog = [](HWND, int) {},
    .SetModelessDialog = [](HWND) -> BOOL { return FALSE; },
    .TrackPopupAndDestroy = [](HWND, HMENU menu, const POINT*, UINT) -> UINT {
        if (menu)
            DestroyMenu(menu);
        return 0;
    },
    .SaveProjectAs = [](HWND, BOOL) -> HRESULT { return E_UNEXPECTED; },
    .QueueProjectSave = [](YQPROJECT*, LPCSTR, LONG) -> HRESULT { return E_UNEXPECTED; },
    .SetMessageFilter = [](YQMSGFILTER filter, void*) -> BOOL { return filter == nullptr; },
    .InplaceEdit = [](HWND, UINT, const RECT*, int, LPSTR, int) -> HRESULT { return S_FALSE; },
    .BuildToolbarButtons = [](LONG, struct _TBBUTTON*, int) -> int { return 0; },
    .GetHandleFont = []() -> HFONT { return nullptr; },
    .PrefsWrite = [](LONG, const void*, DWORD) -> BOOL { return FALSE; },
    .GetSkin = []() -> const struct tSKIN* { return nullptr; },
    .GetCommandTip = [](UINT) -> LPCSTR { return ""; },
    .RunTrackPopup = [](HTRACKVIEW, YQTRACK*, const RECT*, SIZE, LONG) {},
    .OpenPanWindow = [](const tPANTARGET*, const tPANOPS*, LPCSTR, DWORD, const RECT*, HWND) -> HRESULT {
        return E_FAIL;
    },
    .RunColorChooser = [](HWND, tCHOOSERCOLOR*, void*, COLORPREVIEWPROC) -> HRESULT { return S_FALSE; },
    .OpenSelectPopup = [](tSELECTPOPUP*) -> int { return 0; },
    .SubmitFileList = [](HYQLIST, BOOL) -> HRESULT { return E_FAIL; },
    .OpenEventProperties = [](HWND, YQTRACKEVENT*) -> HRESULT { return 1; },
    .ClassifyFileList = [](HYQLIST, BOOL, DWORD* kindSet) -> HRESULT {
        if (kindSet)
            *kindSet = 0;
        return E_FAIL;
    },
    .CreateToolbar = [](HWND, UINT, UINT, int, const struct _TBBUTTON*, int) -> HWND { return nullptr; },
    .ReleaseToolbarImages = [](HWND) {},
    .GetPalette = []() -> HPALETTE { return nullptr; },
    .HandlePaletteMessage = [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; },
    .ApplyPreferences = [](struct tPREFS* changed, struct tPREFS* live) -> int {
        if (changed && live && changed != live)
            *live = *changed;
        return 0;
    },
};

template <class Fn> Fn frameFn(Fn FRAMESERVICES::*member) { return pick(talun::views::frame, kNoFrame, member); }

}  // namespace

YQPROJECT* App_GetCurrentProject(void) { return frameFn(&FRAMESERVICES::GetCurrentProject)(); }
HWND MainFrame_GetWindow(void) { return frameFn(&FRAMESERVICES::GetWindow)(); }
void MainFrame_FlushPendingRefresh(void) { frameFn(&FRAMESERVICES::FlushPendingRefresh)(); }
DWORD* MainFrame_GetPendingRefreshWord(void) { return frameFn(&FRAMESERVICES::GetPendingRefreshWord)(); }
HYQLANG App_GetLanguage(void) { return frameFn(&FRAMESERVICES::GetLanguage)(); }
DWORD Prefs_Read(LONG setting, void* out, DWORD size) { return frameFn(&FRAMESERVICES::PrefsRead)(setting, out, size); }
BOOL Prefs_WriteLong(LONG setting, LONG value) { return frameFn(&FRAMESERVICES::PrefsWriteLong)(setting, value); }
BOOL Prefs_Write(LONG setting, const void* value, DWORD size)
{
    return frameFn(&FRAMESERVICES::PrefsWrite)(setting, value, size);
}
void App_SetRecordPath(LPCSTR path) { frameFn(&FRAMESERVICES::SetRecordPath)(path); }
void App_SetTitlePath(LPCSTR path) { frameFn(&FRAMESERVICES::SetTitlePath)(path); }
BOOL App_IsNoWindow(void) { return frameFn(&FRAMESERVICES::IsNoWindow)(); }
DWORD App_GetUIThreadId(void) { return frameFn(&FRAMESERVICES::GetUIThreadId)(); }
void App_SetTimedIdleCallback(YQIDLEPROC callback, DWORD periodMs, void* argument)
{
    frameFn(&FRAMESERVICES::SetTimedIdleCallback)(callback, periodMs, argument);
}
YQIDLEPROC App_GetTimedIdleCallback(void) { return frameFn(&FRAMESERVICES::GetTimedIdleCallback)(); }
int MainFrame_ErrorBox(UINT flags, int context, HRESULT hr, LPCSTR detail)
{
    return frameFn(&FRAMESERVICES::ErrorBox)(flags, context, hr, detail);
}
HTRACKVIEW MainFrame_GetTracksView(void) { return frameFn(&FRAMESERVICES::GetTracksView)(); }
DWORD App_GetFlags(void) { return frameFn(&FRAMESERVICES::GetFlags)(); }
void App_ChangeFlags(DWORD clear, DWORD set) { frameFn(&FRAMESERVICES::ChangeFlags)(clear, set); }
int ModalLoop_RunDialog(UINT dialogId, DLGPROC proc, LPARAM init, BOOL closeOnOutside, const RECT* anchor,
                        BOOL* clickedInSafeRect)
{
    return frameFn(&FRAMESERVICES::RunDialog)(dialogId, proc, init, closeOnOutside, anchor, clickedInSafeRect);
}
void ModalLoop_EndDialog(HWND window, int result) { frameFn(&FRAMESERVICES::EndDialog)(window, result); }
BOOL ModalLoop_SetModelessDialog(HWND dialog) { return frameFn(&FRAMESERVICES::SetModelessDialog)(dialog); }
UINT Menu_TrackPopupAndDestroy(HWND owner, HMENU menu, const POINT* point, UINT flags)
{
    return frameFn(&FRAMESERVICES::TrackPopupAndDestroy)(owner, menu, point, flags);
}
HRESULT ProjectCmd_SaveAs(HWND frame, BOOL saveAs) { return frameFn(&FRAMESERVICES::SaveProjectAs)(frame, saveAs); }
HRESULT ProjectCmd_QueueSave(YQPROJECT* project, LPCSTR path, LONG saveKind)
{
    return frameFn(&FRAMESERVICES::QueueProjectSave)(project, path, saveKind);
}
BOOL Frame_SetMessageFilter(YQMSGFILTER filter, void* data)
{
    return frameFn(&FRAMESERVICES::SetMessageFilter)(filter, data);
}
HRESULT Frame_InplaceEdit(HWND parent, UINT controlId, const RECT* rect, int uiFont, LPSTR text, int size)
{
    return frameFn(&FRAMESERVICES::InplaceEdit)(parent, controlId, rect, uiFont, text, size);
}
int Frame_BuildToolbarButtons(LONG kind, struct _TBBUTTON* buttons, int max)
{
    return frameFn(&FRAMESERVICES::BuildToolbarButtons)(kind, buttons, max);
}
HFONT Frame_GetHandleFont(void) { return frameFn(&FRAMESERVICES::GetHandleFont)(); }
const struct tSKIN* Frame_GetSkin(void) { return frameFn(&FRAMESERVICES::GetSkin)(); }
LPCSTR Frame_GetCommandTip(UINT command) { return frameFn(&FRAMESERVICES::GetCommandTip)(command); }
HWND Frame_CreateToolbar(HWND parent, UINT controlId, UINT bitmapId, int buttonWidth, const struct _TBBUTTON* buttons,
                         int count)
{
    return frameFn(&FRAMESERVICES::CreateToolbar)(parent, controlId, bitmapId, buttonWidth, buttons, count);
}
void Frame_ReleaseToolbarImages(HWND toolbar) { frameFn(&FRAMESERVICES::ReleaseToolbarImages)(toolbar); }
void TrackPopup_Run(HTRACKVIEW view, YQTRACK* track, const RECT* anchor, SIZE size, LONG flag)
{
    frameFn(&FRAMESERVICES::RunTrackPopup)(view, track, anchor, size, flag);
}
HRESULT PanWnd_Open(const tPANTARGET* target, const tPANOPS* ops, LPCSTR title, DWORD reserved, const RECT* anchor,
                    HWND focus)
{
    return frameFn(&FRAMESERVICES::OpenPanWindow)(target, ops, title, reserved, anchor, focus);
}
HRESULT ColorChooser_Run(HWND owner, tCHOOSERCOLOR* color, void* user, COLORPREVIEWPROC preview)
{
    return frameFn(&FRAMESERVICES::RunColorChooser)(owner, color, user, preview);
}
int SelectPopup_Open(tSELECTPOPUP* request) { return frameFn(&FRAMESERVICES::OpenSelectPopup)(request); }
HRESULT EventProps_Open(HWND owner, YQTRACKEVENT* event)
{
    return frameFn(&FRAMESERVICES::OpenEventProperties)(owner, event);
}
HRESULT Frame_SubmitFileList(HYQLIST requests, BOOL projectFirst)
{
    return frameFn(&FRAMESERVICES::SubmitFileList)(requests, projectFirst);
}
HRESULT Frame_ClassifyFileList(HYQLIST requests, BOOL projectFirst, DWORD* kindSet)
{
    return frameFn(&FRAMESERVICES::ClassifyFileList)(requests, projectFirst, kindSet);
}
HPALETTE Frame_GetPalette(void) { return frameFn(&FRAMESERVICES::GetPalette)(); }
LRESULT Frame_HandlePaletteMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return frameFn(&FRAMESERVICES::HandlePaletteMessage)(window, message, wParam, lParam);
}
int Frame_ApplyPreferences(struct tPREFS* changed, struct tPREFS* live)
{
    return frameFn(&FRAMESERVICES::ApplyPreferences)(changed, live);
}
