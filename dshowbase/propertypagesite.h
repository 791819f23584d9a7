// propertypagesite.h - the host side of one property page: the site a page
// is given (IPropertyPageSite), holding the page, its information and its
// activation.  A host dialog makes one site per page; the site's last
// release takes the page off it and releases it.
//
// Threads: the user-interface thread that shows the pages.  Locks: none.
#pragma once
#include <windows.h>
#include <ocidl.h>

namespace dshow {

class PropertyPageSite : public IPropertyPageSite {
public:
    // Creates the page of clsid, gives it this site and the objects, and
    // reads its information; null on any failure (with hr set).
    static PropertyPageSite* create(REFCLSID clsid, ULONG objectCount, IUnknown** objects, HRESULT* hr);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE OnStatusChange(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetLocaleID(LCID* locale) override;
    HRESULT STDMETHODCALLTYPE GetPageContainer(IUnknown** out) override;
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG*) override { return S_FALSE; }

    // The page's title in the ANSI code page (at most size - 1 bytes), or
    // an empty text when it has none.
    void title(char* text, int size) const;
    SIZE size() const { return info_.size; }
    // Shows the page in rect of parent (modal), or hides and deactivates it;
    // a page that refuses to deactivate stays active.
    HRESULT activate(HWND parent, const RECT& rect);
    void deactivate();
    bool active() const { return active_; }
    // Takes the page off the site before the site goes.
    void detach();

private:
    PropertyPageSite() = default;
    virtual ~PropertyPageSite();
    volatile LONG refs_ = 1;
    IPropertyPage* page_ = nullptr;
    PROPPAGEINFO info_ = {};
    bool active_ = false;
};

}  // namespace dshow
