// propertypagesite.cpp - the site of one hosted property page.
#include "propertypagesite.h"

#include <new>

namespace dshow {

PropertyPageSite* PropertyPageSite::create(REFCLSID clsid, ULONG objectCount, IUnknown** objects, HRESULT* hr)
{
    PropertyPageSite* site = new (std::nothrow) PropertyPageSite();
    if (!site) {
        *hr = E_OUTOFMEMORY;
        return nullptr;
    }
    *hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER, IID_IPropertyPage,
                           (void**)&site->page_);
    if (SUCCEEDED(*hr))
        *hr = site->page_->SetPageSite(site);
    if (SUCCEEDED(*hr))
        *hr = site->page_->SetObjects(objectCount, objects);
    if (SUCCEEDED(*hr)) {
        site->info_.cb = sizeof(PROPPAGEINFO);
        *hr = site->page_->GetPageInfo(&site->info_);
    }
    if (FAILED(*hr)) {
        site->detach();
        site->Release();
        return nullptr;
    }
    return site;
}

PropertyPageSite::~PropertyPageSite()
{
    detach();
    CoTaskMemFree(info_.pszTitle);
    CoTaskMemFree(info_.pszDocString);
    CoTaskMemFree(info_.pszHelpFile);
}

HRESULT STDMETHODCALLTYPE PropertyPageSite::QueryInterface(REFIID riid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IPropertyPageSite))
        return E_NOINTERFACE;
    *out = static_cast<IPropertyPageSite*>(this);
    AddRef();
    return S_OK;
}

ULONG STDMETHODCALLTYPE PropertyPageSite::AddRef() { return (ULONG)InterlockedIncrement(&refs_); }

ULONG STDMETHODCALLTYPE PropertyPageSite::Release()
{
    const LONG n = InterlockedDecrement(&refs_);
    if (!n)
        delete this;
    return (ULONG)n;
}

HRESULT STDMETHODCALLTYPE PropertyPageSite::GetLocaleID(LCID* locale)
{
    if (!locale)
        return E_POINTER;
    *locale = LOCALE_USER_DEFAULT;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE PropertyPageSite::GetPageContainer(IUnknown** out)
{
    if (out)
        *out = nullptr;
    return S_FALSE;
}

void PropertyPageSite::title(char* text, int size) const
{
    text[0] = 0;
    if (info_.pszTitle && size > 0 &&
        !WideCharToMultiByte(CP_ACP, 0, info_.pszTitle, -1, text, size, nullptr, nullptr))
        text[size - 1] = 0;
}

HRESULT PropertyPageSite::activate(HWND parent, const RECT& rect)
{
    if (!page_)
        return E_UNEXPECTED;
    HRESULT hr = page_->Activate(parent, &rect, TRUE);
    if (SUCCEEDED(hr)) {
        page_->Show(SW_SHOW);
        active_ = true;
    }
    return hr;
}

void PropertyPageSite::deactivate()
{
    if (!active_ || !page_)
        return;
    if (SUCCEEDED(page_->Deactivate()))
        active_ = false;
}

void PropertyPageSite::detach()
{
    if (!page_)
        return;
    if (active_)
        page_->Deactivate();
    active_ = false;
    page_->SetPageSite(nullptr);
    page_->Release();
    page_ = nullptr;
}

}  // namespace dshow
