// filtersettings.cpp - a filter's persisted settings: the dialog of its
// property pages, the settings kept in the file information record, and
// loading them into an open filter.  The state travels through a memory
// stream of the library's own.
//
// Threads: the caller's (user-interface) thread; the dialog is modal.
#include "darvixstate.h"

#include <commctrl.h>
#include <new>
#include <stdio.h>
#include <vector>

#include "filtersettings.h"
#include "propertypagesite.h"
#include "talunk/windowhelpers.h"
#include "yqfileio/records.h"

namespace darvix {
namespace {

// An IStream over one global block that grows as it is written.
class MemoryStream : public IStream {
public:
    // Returns the stream with one reference, owned by the caller, and room for 1024 bytes; null if
    // either allocation fails.
    static MemoryStream* create()
    {
        MemoryStream* s = new (std::nothrow) MemoryStream();
        if (s && !s->reserve(1024)) {
            s->Release();
            return nullptr;
        }
        return s;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IStream) &&
            !IsEqualIID(riid, IID_ISequentialStream))
            return E_NOINTERFACE;
        *out = static_cast<IStream*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)InterlockedIncrement(&refs_); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const LONG n = InterlockedDecrement(&refs_);
        if (!n)
            delete this;
        return (ULONG)n;
    }

    HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG count, ULONG* read) override
    {
        // Past the end nothing is read.
        const ULONGLONG left = position_ < size_ ? size_ - position_ : 0;
        // With 10 bytes stored and the position at 8, a request for 5 copies 2. The result is S_OK
        // all the same, so a short read shows only in the returned count.
        const ULONG n = count < left ? count : (ULONG)left;
        if (n)
            memcpy(buffer, block_ + position_, n);
        position_ += n;
        if (read)
            *read = n;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Write(const void* buffer, ULONG count, ULONG* written) override
    {
        // The sum can't wrap: the position is at most 0x7FFFFFFF and count is 32 bits wide, while
        // the addition is done in 64 bits.
        const ULONGLONG end = position_ + count;
        if (end > 0x7FFFFFFF)
            return STG_E_MEDIUMFULL;
        // Growing past the needed end spares a reallocation for each small write: at position 1000
        // with 1024 bytes of room, writing 100 bytes needs 1100 and reserves 2124.
        if (capacity_ < end && !reserve(end + 1024))
            return E_OUTOFMEMORY;
        memcpy(block_ + position_, buffer, count);
        position_ = end;
        // The size grows only when a write passes the old end; overwriting earlier bytes leaves it
        // alone. After a seek past the end, the skipped bytes read as zero because new blocks are
        // zero-filled.
        if (size_ < position_)
            size_ = position_;
        if (written)
            *written = count;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER offset, DWORD origin, ULARGE_INTEGER* newPosition) override
    {
        // Offsets are signed; the position stays within 0 .. 2 GB.
        LONGLONG base = origin == STREAM_SEEK_SET ? 0 : origin == STREAM_SEEK_CUR ? (LONGLONG)position_
                      : origin == STREAM_SEEK_END ? (LONGLONG)size_ : -1;
        // An unknown origin was given the base -1 above and is refused here. For a known one, size
        // 100 with offset -20 from the end gives position 80.
        if (base < 0)
            return STG_E_INVALIDFUNCTION;
        LONGLONG target = base + offset.QuadPart;
        if (target < 0)
            return STG_E_INVALIDFUNCTION;
        if (target > 0x7FFFFFFF)
            target = 0x7FFFFFFF;
        position_ = (ULONGLONG)target;
        if (newPosition)
            newPosition->QuadPart = position_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER newSize) override
    {
        if (newSize.HighPart)
            return E_INVALIDARG;
        // Only room is reserved; size_ doesn't change, neither growing nor cutting the content.
        // What can be read is therefore still set by Write alone.
        if (newSize.QuadPart < capacity_)
            return S_OK;
        return reserve(newSize.QuadPart) ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

    ULONGLONG size() const { return size_; }

private:
    MemoryStream() = default;
    virtual ~MemoryStream() { freeBlock(block_); }
    // Moves the content to a new block of the given capacity. bytes must not be below size_, or
    // the copy would overrun the new block; both SetSize and Write ask for enough. On failure the
    // old block and its content stay as they were.
    bool reserve(ULONGLONG bytes)
    {
        if (bytes > 0x7FFFFFFF)
            return false;
        BYTE* grown = (BYTE*)allocBlock((SIZE_T)bytes);
        if (!grown)
            return false;
        if (block_)
            memcpy(grown, block_, (size_t)size_);
        freeBlock(block_);
        block_ = grown;
        capacity_ = bytes;
        return true;
    }
    volatile LONG refs_ = 1;
    BYTE* block_ = nullptr;
    ULONGLONG capacity_ = 0, size_ = 0, position_ = 0;
};

// Hands the bytes to the filter's own Load through a temporary stream. A filter without
// IPersistStream counts as success, since it has nothing to restore.
HRESULT loadState(IBaseFilter* filter, const void* data, DWORD size)
{
    IPersistStream* persist = nullptr;
    if (FAILED(filter->QueryInterface(IID_IPersistStream, (void**)&persist)) || !persist)
        return S_OK;  // the filter keeps no persisted state
    HRESULT hr = E_OUTOFMEMORY;
    MemoryStream* stream = MemoryStream::create();
    if (stream) {
        ULARGE_INTEGER wanted;
        wanted.QuadPart = size;
        hr = stream->SetSize(wanted);
        if (SUCCEEDED(hr) && size)
            hr = stream->Write(data, size, nullptr);
        LARGE_INTEGER start = {};
        // Writing left the position at the end of the data, so without this rewind the filter
        // would read nothing.
        if (SUCCEEDED(hr))
            hr = stream->Seek(start, STREAM_SEEK_SET, nullptr);
        if (SUCCEEDED(hr))
            hr = persist->Load(stream);
        stream->Release();
    }
    persist->Release();
    return hr;
}

// Saves the filter's state into the record's kept settings.
void saveState(IBaseFilter* filter, YQFILEINFO* info)
{
    IPersistStream* persist = nullptr;
    if (FAILED(filter->QueryInterface(IID_IPersistStream, (void**)&persist)) || !persist)
        return;
    MemoryStream* stream = MemoryStream::create();
    ULARGE_INTEGER most = {};
    // FALSE leaves the filter's own dirty flag as it is. The size reported by GetSizeMax isn't
    // used, because the stream grows as needed; the call only has to succeed.
    if (stream && SUCCEEDED(persist->GetSizeMax(&most)) && SUCCEEDED(persist->Save(stream, FALSE))) {
        const ULONGLONG written = stream->size();
        // The kept block is reused when the new state fits: 300 bytes go into a block recorded as
        // 500, and extraSize becomes 300. A larger state replaces the block, so extra must come
        // from allocBlock, as freeBlock releases it. If the new allocation fails, the record is
        // left with a null pointer and size 0.
        if (written > info->extraSize || written > 0xFFFFFFFFu) {
            freeBlock(info->extra);
            info->extra = written <= 0xFFFFFFFFu ? allocBlock((SIZE_T)written) : nullptr;
            info->extraSize = 0;
        }
        if (info->extra) {
            info->extraSize = (DWORD)written;
            LARGE_INTEGER start = {};
            stream->Seek(start, STREAM_SEEK_SET, nullptr);
            stream->Read(info->extra, info->extraSize, nullptr);
        }
    }
    if (stream)
        stream->Release();
    persist->Release();
}

// Lives on the stack of DarvixGetMoreFileInfo for the length of the modal dialog. The filter
// pointer is borrowed; that function holds the reference.
struct DialogContext {
    HWND dialog = nullptr;
    YQFILEINFO* info = nullptr;
    IBaseFilter* filter = nullptr;
};

// Each tab carries its page site in its item data. The result is borrowed, and it is null for an
// index below 0, which is what the tab control reports when no tab is selected.
dshow::PropertyPageSite* siteOfTab(HWND tabs, int index)
{
    TCITEMA item = {};
    item.mask = TCIF_PARAM;
    if (index < 0 || !SendMessageA(tabs, TCM_GETITEMA, index, (LPARAM)&item))
        return nullptr;
    return (dshow::PropertyPageSite*)item.lParam;
}

// Makes one site and one tab for each property page the filter names, then enlarges the dialog to
// fit the biggest page. A filter without pages leaves the tab control empty.
void buildTabs(HWND dialog, DialogContext* context)
{
    HWND tabs = GetDlgItem(dialog, IDC_DARVIX_TABS);
    SendMessageA(tabs, TCM_DELETEALLITEMS, 0, 0);
    ISpecifyPropertyPages* specify = nullptr;
    if (FAILED(context->filter->QueryInterface(IID_ISpecifyPropertyPages, (void**)&specify)) || !specify)
        return;
    CAUUID pages = {};
    if (FAILED(specify->GetPages(&pages))) {
        specify->Release();
        return;
    }
    specify->Release();
    LONG widest = 0, tallest = 0;
    int count = 0;
    for (ULONG i = 0; i < pages.cElems; ++i) {
        HRESULT hr;
        IUnknown* object = context->filter;
        dshow::PropertyPageSite* site = dshow::PropertyPageSite::create(pages.pElems[i], 1, &object, &hr);
        // The first page that can't be created ends the list, so tab indexes stay without gaps;
        // the pages already added remain usable.
        if (!site)
            break;
        char title[33];
        site->title(title, sizeof title);
        if (!title[0])
            snprintf(title, sizeof title, "Page %d", (int)i);
        if (site->size().cx > widest)
            widest = site->size().cx;
        if (site->size().cy > tallest)
            tallest = site->size().cy;
        TCITEMA item = {};
        item.mask = TCIF_TEXT | TCIF_PARAM;
        item.pszText = title;
        // The tab now holds the reference from create, and destroyTabs gives it back.
        item.lParam = (LPARAM)site;
        SendMessageA(tabs, TCM_INSERTITEMA, i, (LPARAM)&item);
        ++count;
    }
    CoTaskMemFree(pages.pElems);
    if (!count)
        return;
    RECT client, first;
    GetClientRect(tabs, &client);
    SendMessageA(tabs, TCM_GETITEMRECT, 0, (LPARAM)&first);
    // Pages get the area below the first tab's label. With 250 pixels of room and a tallest page
    // of 300, dy is 50: the tab control and the dialog grow by 50 and the buttons move down by 50.
    // The dialog never shrinks for small pages.
    const LONG roomHeight = client.bottom - first.bottom;
    const LONG roomWidth = client.right;
    const int dy = tallest > roomHeight ? tallest - roomHeight : 0;
    const int dx = widest > roomWidth ? widest - roomWidth : 0;
    if (dx || dy) {
        YqDlgDeltaControlSize(dialog, IDC_DARVIX_TABS, dx, dy);
        RECT window;
        GetWindowRect(dialog, &window);
        SetWindowPos(dialog, nullptr, 0, 0, window.right - window.left + dx, window.bottom - window.top + dy,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        for (int id : {IDOK, IDCANCEL, IDC_DARVIX_APPLY})
            YqDlgDeltaControlMove(dialog, id, dx, dy);
        if (dx)
            YqDlgDeltaControlSize(dialog, IDC_DARVIX_LIST, dx, 0);
    }
}

void showCurrentPage(HWND dialog)
{
    HWND tabs = GetDlgItem(dialog, IDC_DARVIX_TABS);
    const int index = (int)SendMessageA(tabs, TCM_GETCURSEL, 0, 0);
    dshow::PropertyPageSite* site = siteOfTab(tabs, index);
    if (!site || site->active())
        return;
    RECT area, item;
    GetWindowRect(tabs, &area);
    SendMessageA(tabs, TCM_GETITEMRECT, index, (LPARAM)&item);
    // The page starts just below the label of the selected tab. That position is in the tab
    // control's coordinates and the window rectangle is in screen coordinates, so the label is
    // converted to screen first, and the whole area then goes to the dialog's coordinates.
    POINT itemBottom = {0, item.bottom};
    ClientToScreen(tabs, &itemBottom);
    area.top = itemBottom.y + 1;
    MapWindowPoints(nullptr, dialog, (POINT*)&area, 2);
    InflateRect(&area, -2, -2);
    site->activate(dialog, area);
    // The page's window shows above the tab control.
    SetWindowPos(tabs, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void hideCurrentPage(HWND dialog)
{
    HWND tabs = GetDlgItem(dialog, IDC_DARVIX_TABS);
    dshow::PropertyPageSite* site = siteOfTab(tabs, (int)SendMessageA(tabs, TCM_GETCURSEL, 0, 0));
    if (site)
        site->deactivate();
}

void destroyTabs(HWND dialog)
{
    HWND tabs = GetDlgItem(dialog, IDC_DARVIX_TABS);
    // The visible page is deactivated before any site is detached and released. The items are
    // deleted last, since they hold the only pointers to the sites.
    hideCurrentPage(dialog);
    const int n = (int)SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0);
    for (int i = 0; i < n; ++i) {
        dshow::PropertyPageSite* site = siteOfTab(tabs, i);
        if (site) {
            site->detach();
            site->Release();
        }
    }
    SendMessageA(tabs, TCM_DELETEALLITEMS, 0, 0);
}

INT_PTR CALLBACK pagesDialog(HWND dialog, UINT message, WPARAM wp, LPARAM lp)
{
    DialogContext* context = (DialogContext*)GetWindowLongPtrA(dialog, GWLP_USERDATA);
    switch (message) {
    case WM_INITDIALOG:
        context = (DialogContext*)lp;
        // Stored for the later messages. Some messages reach the procedure before this one and
        // find a null context, which is why WM_DESTROY tests it.
        SetWindowLongPtrA(dialog, GWLP_USERDATA, (LONG_PTR)context);
        buildTabs(dialog, context);
        context->dialog = dialog;
        showCurrentPage(dialog);
        return TRUE;
    case WM_NOTIFY: {
        const NMHDR* h = (const NMHDR*)lp;
        // The control sends TCN_SELCHANGING while the old tab is still selected and TCN_SELCHANGE
        // once the new one is, so both helpers can simply ask for the current selection. Returning
        // FALSE to the first allows the change.
        if (h->idFrom == IDC_DARVIX_TABS && h->code == TCN_SELCHANGING)
            hideCurrentPage(dialog);
        else if (h->idFrom == IDC_DARVIX_TABS && h->code == TCN_SELCHANGE)
            showCurrentPage(dialog);
        return FALSE;
    }
    case WM_COMMAND:
        if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) {
            EndDialog(dialog, LOWORD(wp));
            return TRUE;
        }
        return FALSE;
    case WM_DESTROY:
        // The parent gets WM_DESTROY before its child windows are destroyed, so the tab control
        // still exists and can hand back its sites.
        destroyTabs(dialog);
        if (context)
            context->dialog = nullptr;
        return FALSE;
    }
    return FALSE;
}

HRESULT createFilter(REFCLSID clsid, IBaseFilter** out)
{
    *out = nullptr;
    return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER, IID_IBaseFilter, (void**)out);
}

}  // namespace
}  // namespace darvix

using namespace darvix;

// Creates the filter just to ask for its page list, then releases it. A class that can't be
// created, or one without pages, gives FALSE.
YQEXPORT BOOL YQAPI DarvixIsMoreFileInfo(GUID clsid)
{
    IBaseFilter* filter = nullptr;
    if (FAILED(createFilter(clsid, &filter)) || !filter)
        return FALSE;
    BOOL has = FALSE;
    ISpecifyPropertyPages* specify = nullptr;
    if (SUCCEEDED(filter->QueryInterface(IID_ISpecifyPropertyPages, (void**)&specify)) && specify) {
        CAUUID pages = {};
        if (SUCCEEDED(specify->GetPages(&pages))) {
            has = pages.cElems > 0;
            CoTaskMemFree(pages.pElems);
        }
        specify->Release();
    }
    filter->Release();
    return has;
}

YQEXPORT HRESULT YQAPI DarvixGetMoreFileInfo(HWND parent, GUID clsid, YQFILEINFO* info, DWORD flags)
{
    // Without bit 0 in flags nothing is shown and the call succeeds, even with a null info.
    if (!(flags & 1))
        return S_OK;
    if (!info)
        return E_POINTER;
    IBaseFilter* filter = nullptr;
    if (FAILED(createFilter(clsid, &filter)) || !filter)
        return E_FAIL;
    if (info->extra && info->extraSize)
        loadState(filter, info->extra, info->extraSize);
    // The tab control's window class must be registered before the dialog is created.
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_TAB_CLASSES};
    InitCommonControlsEx(&controls);
    DialogContext context;
    context.info = info;
    context.filter = filter;
    const INT_PTR ended = DialogBoxParamA(module(), MAKEINTRESOURCEA(IDD_DARVIX_PAGES), parent, pagesDialog,
                                          (LPARAM)&context);
    // The dialog is already destroyed here and its pages released, but the filter still holds what
    // they applied. Any other ending, Cancel included, leaves the record's settings unchanged.
    if (ended == IDOK)
        saveState(filter, info);
    filter->Release();
    return S_OK;
}

YQEXPORT HRESULT YQAPI DarvixSetFileInfo(DARVIX_INFO* info, void* data, DWORD size)
{
    if (!info || !info->pFilter)
        return E_FAIL;
    if (size && !data)
        return E_POINTER;
    // A size of 0 is allowed, with or without data: the filter is then asked to load from an empty
    // stream.
    return loadState(info->pFilter, data, size);
}
