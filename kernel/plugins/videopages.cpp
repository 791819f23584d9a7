// videopages.cpp - the property pages of video plug-ins: the first page of
// an effect embedded in a window of the program with the kernel's page
// site, shown and hidden, and all pages in the system's property frame.
// User-interface thread only.
#include <string.h>
#include <olectl.h>
#include "videohost.h"
#include "pluginhost.h"

namespace talunk::plugins {

namespace {

// Embeds an effect's first property page in a program window, and opens its full set in the
// system's property frame. Both ways first ask the object for its page IDs.
// YqVideoFilterCache_InitView then creates a site and page and keeps them in the view, which the
// show and hide calls use until YqVideoFilterCache_UnInitView empties it. The page gets its site,
// then its object, then its window; a failure at any step leaves the cleanup to
// YqVideoFilterCache_InitView.
HRESULT embedFirstPage(tYQVFXVIEW* v)
{
    if (!v->pageIds || !v->object)
        return E_INVALIDARG;
    HRESULT hr = CoCreateInstance(v->pageIds[0], nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                                  IID_IPropertyPage, (void**)&v->page);
    if (FAILED(hr)) {
        v->page = nullptr;
        return hr;
    }
    hr = v->page->SetPageSite(v->site);
    if (SUCCEEDED(hr))
        hr = v->page->SetObjects(1, &v->object);
    if (SUCCEEDED(hr)) {
        v->info.cb = sizeof v->info;
        hr = v->page->GetPageInfo(&v->info);
    }
    if (SUCCEEDED(hr)) {
        RECT r = {0, 0, v->info.size.cx, v->info.size.cy};
        hr = v->page->Activate(v->parent, &r, FALSE);
    }
    return hr;
}

}  // namespace

}  // namespace talunk::plugins

using namespace talunk::plugins;

YQEXPORT HRESULT YQAPI YqVideoPlugin_GetPropPagesIDs(CAUUID* pages, IUnknown* object)
{
    if (!object || !pages)
        return E_POINTER;
    // Emptied before the query, so an object without property pages leaves a null array that
    // callers can pass on or free.
    pages->cElems = 0;
    pages->pElems = nullptr;
    ISpecifyPropertyPages* spec = nullptr;
    HRESULT hr = object->QueryInterface(IID_ISpecifyPropertyPages, (void**)&spec);
    if (FAILED(hr))
        return hr;
    hr = spec->GetPages(pages);
    spec->Release();
    return hr;
}

YQEXPORT HRESULT YQAPI YqVideoFilterCache_InitView(tYQVIDEOFILTERCACHE* r, HINSTANCE, HWND parent, UINT)
{
    if (!r)
        return E_POINTER;
    tYQVFXVIEW* v = &r->view;
    v->object = r->transform;
    v->parent = parent;
    CAUUID ids = {};
    HRESULT hr = YqVideoPlugin_GetPropPagesIDs(&ids, v->object);
    v->pageCount = ids.cElems;
    v->pageIds = ids.pElems;
    if (SUCCEEDED(hr) && ids.cElems > 0) {
        // The site the audio plug-ins' pages have: user default locale, no container.
        v->site = createPageSite();
        hr = v->site ? embedFirstPage(v) : E_OUTOFMEMORY;
        if (SUCCEEDED(hr))
            return S_OK;
    }
    // Reached on failure and also when the object lists no pages; in that case the success code is
    // returned with a zeroed view.
    YqVideoFilterCache_UnInitView(r);
    return hr;
}

YQEXPORT HRESULT YQAPI YqVideoFilterCache_UnInitView(tYQVIDEOFILTERCACHE* r)
{
    if (!r)
        return S_OK;
    tYQVFXVIEW* v = &r->view;
    if (v->pageIds)
        CoTaskMemFree(v->pageIds);
    // GetPageInfo hands its strings over to the caller, so the view frees them with the COM
    // allocator.
    if (v->info.pszTitle)
        CoTaskMemFree(v->info.pszTitle);
    if (v->info.pszDocString)
        CoTaskMemFree(v->info.pszDocString);
    if (v->info.pszHelpFile)
        CoTaskMemFree(v->info.pszHelpFile);
    if (v->page) {
        v->page->Deactivate();
        // Makes the page let go of the effect before the view's own reference to the page is
        // dropped.
        v->page->SetObjects(0, nullptr);
        v->shown = 0;
        v->page->Release();
    }
    if (v->site)
        v->site->Release();
    // Nulls every freed pointer, so a second call finds nothing to release and the show and hide
    // calls return S_OK at once.
    memset(v, 0, sizeof *v);
    return S_OK;
}

YQEXPORT HRESULT YQAPI YqVfxView_ShowPropPage(tYQVFXVIEW* v)
{
    if (!v || !v->page)
        return S_OK;
    // Restores the size reported by GetPageInfo, because hiding shrinks the page to an empty
    // rectangle.
    RECT r = {0, 0, v->info.size.cx, v->info.size.cy};
    v->page->Move(&r);
    v->shown = 1;
    return v->page->Show(SW_SHOWNORMAL);
}

YQEXPORT HRESULT YQAPI YqVfxView_HidePropPage(tYQVFXVIEW* v)
{
    if (!v || !v->page)
        return S_OK;
    RECT r = {0, 0, 0, 0};
    return v->page->Move(&r);
}

YQEXPORT HRESULT YQAPI YqVideoPlugin_OpenPropPages(IUnknown* object, LPCWSTR caption)
{
    if (!object)
        return E_POINTER;
    CAUUID ids = {};
    HRESULT hr = YqVideoPlugin_GetPropPagesIDs(&ids, object);
    if (FAILED(hr))
        return hr;
    OleCreatePropertyFrame(nullptr, 0, 0, caption, 1, &object, ids.cElems, ids.pElems, LOCALE_USER_DEFAULT, 0,
                           nullptr);
    // The frame is modal, so the ID array is no longer in use here.
    CoTaskMemFree(ids.pElems);
    return hr;
}
