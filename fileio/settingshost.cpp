// settingshost.cpp - a filter's settings page shown in a window of the
// host's own, and the priming of every filter's lists before the first
// dialog.
#include "fileiostate.h"

struct YQDISPSETTINGS {
    DWORD unused1;
    YQCREATEINFO* create;      // the caller's, not owned
    void* summary;             // the caller's summary list, kept and not read
    IYqFileSettingsPage* page; // holds a reference on its filter
    IYqFileFilter* filter;
    DWORD unused2[3];
};

using namespace yqfileio;

YQEXPORT HRESULT YQAPI YqFileDisplaySettings(HWND host, YQCREATEINFO* create, void* summary, const RECT* rect,
                                             HYQDISPSETTINGS* out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!create || !rect)
        return E_INVALIDARG;
    YQDISPSETTINGS* h = (YQDISPSETTINGS*)allocBlock(sizeof(YQDISPSETTINGS));
    if (!h)
        return E_OUTOFMEMORY;
    h->create = create;
    h->summary = summary;
    IYqFileFilter* f = nullptr;
    HRESULT hr = YqFileIO_GetFilter(&f, create->type.filterIndex);
    if (FAILED(hr) || !f) {
        freeBlock(h);
        return FAILED(hr) ? hr : E_INVALIDARG;
    }
    IYqFileSettingsPage* page = nullptr;
    if (FAILED(f->QueryInterface(IID_IYqFileSettingsPage, (void**)&page)) || !page) {
        *out = h;
        return S_OK;
    }
    // The page's stream: the create information's first record, as both
    // source and destination.
    YQSTREAMINFO* stream = create->streamCount > 0 && create->streams ? create->streams[0] : nullptr;
    SIZE size = {};
    page->GetSize(&size);
    hr = stream ? page->SetStreams(stream, stream) : E_INVALIDARG;
    if (SUCCEEDED(hr))
        hr = page->Create(host, rect);
    if (FAILED(hr)) {
        f->Release();
        freeBlock(h);
        return hr;
    }
    h->page = page;
    h->filter = f;
    *out = h;
    return S_OK;
}

YQEXPORT HRESULT YQAPI YqFileCloseDisplaySettings(HYQDISPSETTINGS h)
{
    if (h) {
        if (h->page) {
            h->page->Destroy();
            h->filter->Release();
        }
        freeBlock(h);
    }
    return E_NOTIMPL;
}

YQEXPORT HRESULT YQAPI PrimeFileFilters(WRITE_STATUS* status, YQWRITEPROGRESS progress)
{
    const LONG n = filterCount();
    if (n <= 0)
        return E_FAIL;
    LONGLONG step = 1;
    if (status && status->total > 0 && n / status->total > 1)
        step = n / status->total;
    HRESULT last = E_FAIL;
    for (LONG i = 0; i < n; ++i) {
        YQFILETYPEINFO t = {};
        last = YqFileIO_FillFileTypeInfo(i, &t);
        if (SUCCEEDED(last))
            YqFreeFileTypeInfo(&t);
        if (progress && !progress(status, (LONGLONG)(i + 1) / step))
            return E_ABORT;
    }
    return last;
}
