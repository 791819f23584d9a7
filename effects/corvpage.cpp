// corvpage.cpp - the frame of the filters' property pages.
#include "corvpage.h"

#include <classfactory.h>
#include <windowsx.h>

#include <cstring>

#include "controls.h"
#include "pageframe.h"

namespace corv {

// Carries a filter's property page from connection to teardown and routes its dialog messages.
// OnConnect takes the parameter interface and holds a reference on the object, and OnDisconnect
// gives both back. A page may be connected before or after its window exists, because OnConnect
// and WM_INITDIALOG each register the window for notifications once the other half is there.
// Preset, help, about and notify commands are answered here; what remains reaches pageMessage only
// while connected, so a page can use its interface there.
CorvPage::CorvPage(IUnknown* outer, int dialogId, int titleId, const int* helpTable, const char* filterName)
    : BasePropertyPage(outer, dshow::moduleInstance(), dialogId, titleId), helpTable_(helpTable),
      filterName_(filterName)
{
}

CorvPage::~CorvPage()
{
    // ParamsPage disconnects in its own destructor, while setNotify and dropParams can still be
    // dispatched to it, so connected_ is already false here for such pages.
    if (connected_)
        OnDisconnect();
}

HRESULT STDMETHODCALLTYPE CorvPage::GetPageInfo(PROPPAGEINFO* info)
{
    HRESULT hr = BasePropertyPage::GetPageInfo(info);
    if (FAILED(hr))
        return hr;
    char path[MAX_PATH];
    YqHelp_GetPath(1, path, sizeof path);
    auto* help = static_cast<LPOLESTR>(CoTaskMemAlloc(1040));
    // The base call has filled in the title; as the call now fails, that string is freed and
    // cleared here.
    if (!help) {
        CoTaskMemFree(info->pszTitle);
        info->pszTitle = nullptr;
        return E_OUTOFMEMORY;
    }
    MultiByteToWideChar(CP_ACP, 0, path, -1, help, 1040 / sizeof(WCHAR));
    // 1040 bytes hold 520 wide characters. Index 519 is forced to zero because a conversion that
    // does not fit leaves no terminator.
    help[1040 / sizeof(WCHAR) - 1] = 0;
    info->pszHelpFile = help;
    info->dwHelpContext = 1;
    return S_OK;
}

HRESULT CorvPage::OnConnect(IUnknown* object)
{
    if (!object)
        return E_POINTER;
    if (connected_)
        OnDisconnect();
    // Nothing is stored until the interface is there, so a failure leaves the page disconnected
    // and without a reference.
    HRESULT hr = takeParams(object);
    if (FAILED(hr))
        return hr;
    object_ = object;
    object_->AddRef();
    connected_ = true;
    if (window()) {
        setNotify(window(), kPageNotifyCommand);
        UpdateControls(0);
    }
    return S_OK;
}

HRESULT CorvPage::OnDisconnect()
{
    if (!connected_)
        return E_UNEXPECTED;
    // Must come before dropParams: ParamsPage reaches SetNotify through the interface which that
    // call releases.
    if (window())
        setNotify(window(), 0);
    dropParams();
    if (object_)
        object_->Release();
    object_ = nullptr;
    connected_ = false;
    return S_OK;
}

INT_PTR CorvPage::OnReceiveMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        if (connected_)
            setNotify(window, kPageNotifyCommand);
        InitControls();
        UpdateControls(0);
        return TRUE;
    case WM_DESTROY: {
        if (connected_)
            setNotify(window, 0);
        // Closes a help pop-up of the page, when there is a help file.
        char path[MAX_PATH];
        YqHelp_GetPath(0, path, sizeof path);
        if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES)
            YqHelp_Command(0, window, 0, HELP_QUIT, path);
        return FALSE;
    }
    case WM_ERASEBKGND:
        return FALSE;
    case WM_HELP: {
        const auto* help = reinterpret_cast<const HELPINFO*>(lParam);
        YqHelp_ContextPopup(0, window, 0, help ? help->iCtrlId : 0, helpTable_);
        return TRUE;
    }
    case WM_CONTEXTMENU:
        PageFrame_ShowContextMenu(window, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), object_);
        return FALSE;
    case WM_COMMAND: {
        UINT id = LOWORD(wParam);
        if (id >= kPresetFirstCommand && id <= kPresetLastCommand) {
            PageFrame_ApplyPresetCommand(object_, id);
            UpdateControls(0);
            return TRUE;
        }
        if (id == kHelpCommand) {
            YqHelp_Command(1, window, 0, 0, nullptr);
            return TRUE;
        }
        if (id == kAboutCommand) {
            PageFrame_ShowAbout(module(), window, filterName_);
            return TRUE;
        }
        if (id == kPageNotifyCommand) {
            UpdateControls(0);
            return TRUE;
        }
        break;
    }
    }
    return connected_ ? pageMessage(window, message, wParam, lParam) : FALSE;
}

}  // namespace corv
