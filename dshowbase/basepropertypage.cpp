// basepropertypage.cpp - the property page base: the dialog in the host's
// frame and the page's events.
#include "basepropertypage.h"

#include <cwchar>

namespace dshow {

BasePropertyPage::BasePropertyPage(IUnknown* outer, HINSTANCE module, int dialogId, int titleId)
    : Unknown(outer), module_(module), dialogId_(dialogId), titleId_(titleId)
{
}

BasePropertyPage::~BasePropertyPage()
{
    if (window_)
        DestroyWindow(window_);
    if (site_)
        site_->Release();
}

HRESULT STDMETHODCALLTYPE BasePropertyPage::NonDelegatingQueryInterface(REFIID riid, void** out)
{
    if (!out)
        return E_POINTER;
    if (riid == IID_IPropertyPage)
        return getInterface(static_cast<IPropertyPage*>(this), out);
    return Unknown::NonDelegatingQueryInterface(riid, out);
}

HRESULT STDMETHODCALLTYPE BasePropertyPage::SetPageSite(IPropertyPageSite* site)
{
    if (site && site_)
        return E_UNEXPECTED;
    if (site_)
        site_->Release();
    site_ = site;
    if (site_)
        site_->AddRef();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE BasePropertyPage::Activate(HWND parent, LPCRECT rect, BOOL)
{
    if (!rect)
        return E_POINTER;
    if (window_)
        return E_UNEXPECTED;
    HWND w = CreateDialogParamW(module_, MAKEINTRESOURCEW(dialogId_), parent, dialogProc,
                                reinterpret_cast<LPARAM>(this));
    if (!w)
        return E_OUTOFMEMORY;
    HRESULT hr = OnActivate();
    Move(rect);
    Show(SW_SHOWNORMAL);
    return hr;
}

HRESULT STDMETHODCALLTYPE BasePropertyPage::Deactivate()
{
    if (!window_)
        return E_UNEXPECTED;
    OnDeactivate();
    HWND w = window_;
    DestroyWindow(w);
    window_ = nullptr;
    return S_OK;
}

namespace {

INT_PTR CALLBACK probeProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

}  // namespace

SIZE BasePropertyPage::dialogSize() const
{
    SIZE size{300, 150};
    HWND probe = CreateDialogParamW(module_, MAKEINTRESOURCEW(dialogId_), GetDesktopWindow(), probeProc, 0);
    if (probe) {
        RECT r;
        GetWindowRect(probe, &r);
        size = SIZE{r.right - r.left, r.bottom - r.top};
        DestroyWindow(probe);
    }
    return size;
}

HRESULT STDMETHODCALLTYPE BasePropertyPage::GetPageInfo(PROPPAGEINFO* info)
{
    if (!info)
        return E_POINTER;
    WCHAR title[256] = {};
    LoadStringW(module_, UINT(titleId_), title, 256);
    size_t bytes = (wcslen(title) + 1) * sizeof(WCHAR);
    auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
    if (!copy)
        return E_OUTOFMEMORY;
    memcpy(copy, title, bytes);
    info->cb = sizeof *info;
    info->pszTitle = copy;
    info->size = dialogSize();
    info->pszDocString = nullptr;
    info->pszHelpFile = nullptr;
    info->dwHelpContext = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE BasePropertyPage::SetObjects(ULONG count, IUnknown** objects)
{
    if (count == 0) {
        if (!connected_)
            return S_OK;
        connected_ = false;
        return OnDisconnect();
    }
    if (!objects || !objects[0])
        return E_POINTER;
    if (connected_) {
        OnDisconnect();
        connected_ = false;
    }
    HRESULT hr = OnConnect(objects[0]);
    connected_ = SUCCEEDED(hr);
    return hr;
}

HRESULT STDMETHODCALLTYPE BasePropertyPage::Show(UINT command)
{
    if (!window_)
        return E_UNEXPECTED;
    ShowWindow(window_, int(command));
    InvalidateRect(window_, nullptr, TRUE);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE BasePropertyPage::Move(LPCRECT rect)
{
    if (!rect)
        return E_POINTER;
    if (!window_)
        return E_UNEXPECTED;
    MoveWindow(window_, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, TRUE);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE BasePropertyPage::IsPageDirty() { return dirty_ ? S_OK : S_FALSE; }

HRESULT STDMETHODCALLTYPE BasePropertyPage::Apply()
{
    if (!dirty_)
        return S_OK;
    HRESULT hr = OnApplyChanges();
    if (SUCCEEDED(hr))
        dirty_ = false;
    return hr;
}

HRESULT STDMETHODCALLTYPE BasePropertyPage::Help(LPCOLESTR) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE BasePropertyPage::TranslateAccelerator(MSG*) { return E_NOTIMPL; }

HRESULT BasePropertyPage::OnConnect(IUnknown*) { return S_OK; }
HRESULT BasePropertyPage::OnDisconnect() { return S_OK; }
HRESULT BasePropertyPage::OnActivate() { return S_OK; }
HRESULT BasePropertyPage::OnDeactivate() { return S_OK; }
HRESULT BasePropertyPage::OnApplyChanges() { return S_OK; }
INT_PTR BasePropertyPage::OnReceiveMessage(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

void BasePropertyPage::SetDirty()
{
    dirty_ = true;
    if (site_)
        site_->OnStatusChange(PROPPAGESTATUS_DIRTY);
}

INT_PTR CALLBACK BasePropertyPage::dialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    BasePropertyPage* page;
    if (message == WM_INITDIALOG) {
        page = reinterpret_cast<BasePropertyPage*>(lParam);
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        page->window_ = window;
    } else {
        page = reinterpret_cast<BasePropertyPage*>(GetWindowLongPtrW(window, DWLP_USER));
    }
    if (!page)
        return FALSE;
    INT_PTR r = page->OnReceiveMessage(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, DWLP_USER, 0);
        if (page->window_ == window)
            page->window_ = nullptr;
    }
    return r;
}

}  // namespace dshow
