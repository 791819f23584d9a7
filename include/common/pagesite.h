// pagesite.h - the plain property page site that the program's hosts of
// plug-in pages give a page: it answers the user's default locale, no
// container and no accelerators, and lives until its last reference goes.
#pragma once
#include <ocidl.h>
#include "comobject.h"

namespace talun {

class PlainPageSite : public ComObject<IPropertyPageSite> {
public:
    PlainPageSite() = default;
    explicit PlainPageSite(LONG initialRefs) : ComObject<IPropertyPageSite>(initialRefs) {}
    REFIID interfaceId() const override { return IID_IPropertyPageSite; }
    HRESULT STDMETHODCALLTYPE OnStatusChange(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetLocaleID(LCID* out) override
    {
        if (!out)
            return E_POINTER;
        *out = LOCALE_USER_DEFAULT;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPageContainer(IUnknown** out) override
    {
        if (out)
            *out = nullptr;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG*) override { return S_FALSE; }
};

}  // namespace talun
