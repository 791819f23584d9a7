// dsavicompressor.cpp - the compressor choice of the DirectShow AVI writer:
// combo boxes of the system's DirectShow audio and video compressors and of
// the formats each offers, the modal settings dialog and the format page.
#include "dsavicompressor.h"
#include "darvix.h"
#include <dshow.h>
#include <msacm.h>

namespace yqfileio {
namespace {

// One compressor item's data: its moniker's display name and, once asked
// for, its output formats (blocks of the process heap).
struct CompressorBlock {
    WCHAR displayName[259];
    // Null means the compressor has not been asked yet, while an empty list means it was asked and
    // gave nothing. fillFormats queries on null alone, so a compressor whose query failed is not
    // asked again while the dialog lives.
    HYQLIST formats;
};

// {33D9A760-90C8-11D0-BD43-00A0C911CE86}, {33D9A761-...}
const GUID kVideoCompressors = {0x33D9A760, 0x90C8, 0x11D0, {0xBD, 0x43, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86}};
const GUID kAudioCompressors = {0x33D9A761, 0x90C8, 0x11D0, {0xBD, 0x43, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86}};

ICreateDevEnum* createEnumerator()
{
    ICreateDevEnum* e = nullptr;
    if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum, (void**)&e)))
        return nullptr;
    return e;
}

CompressorBlock* itemBlock(HWND combo, LRESULT item)
{
    // Callers pass the raw result of CB_GETCURSEL, so CB_ERR for no selection becomes null here.
    // Null also comes back for the entry with item data 0, and both cases are handled as no
    // compressor.
    if (item == CB_ERR)
        return nullptr;
    const LRESULT data = SendMessageA(combo, CB_GETITEMDATA, (WPARAM)item, 0);
    return data == CB_ERR ? nullptr : (CompressorBlock*)data;
}

CompressorBlock* selectedBlock(HWND combo)
{
    return itemBlock(combo, SendMessageA(combo, CB_GETCURSEL, 0, 0));
}

void addMoniker(HWND combo, IMoniker* moniker)
{
    IPropertyBag* bag = nullptr;
    if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, (void**)&bag)) || !bag)
        return;
    VARIANT name;
    VariantInit(&name);
    // Setting the type before Read asks the property bag for a string. It is tested again
    // afterwards because bstrVal is valid for a BSTR alone.
    name.vt = VT_BSTR;
    if (SUCCEEDED(bag->Read(L"FriendlyName", &name, nullptr)) && name.vt == VT_BSTR && name.bstrVal) {
        char text[260] = {};
        WideCharToMultiByte(CP_ACP, 0, name.bstrVal, -1, text, sizeof text - 1, nullptr, nullptr);
        CompressorBlock* block = (CompressorBlock*)allocBlock(sizeof(CompressorBlock));
        IBindCtx* context = nullptr;
        LPOLESTR display = nullptr;
        if (block && SUCCEEDED(CreateBindCtx(0, &context)) && SUCCEEDED(moniker->GetDisplayName(context, nullptr, &display))
            && display) {
            lstrcpynW(block->displayName, display, 259);
            const LRESULT item = SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)text);
            // CB_ADDSTRING returns the place the item really took, which in a sorting box need not
            // be the last, so the block is attached by that index. The item owns the block from
            // then on; without an item it is freed at once.
            if (item != CB_ERR && item != CB_ERRSPACE)
                SendMessageA(combo, CB_SETITEMDATA, (WPARAM)item, (LPARAM)block);
            else
                freeBlock(block);
            // The item owns the block now or it is already gone, so clearing the pointer keeps the
            // freeBlock below from freeing it a second time.
            block = nullptr;
        }
        if (display)
            CoTaskMemFree(display);
        if (context)
            context->Release();
        freeBlock(block);
    }
    VariantClear(&name);
    bag->Release();
}

void fillCompressors(HWND combo, ICreateDevEnum* enumerator, REFCLSID category)
{
    IEnumMoniker* monikers = nullptr;
    // An empty category gives S_FALSE and no enumerator, which SUCCEEDED would let through, hence
    // the comparison with S_OK.
    if (enumerator && enumerator->CreateClassEnumerator(category, &monikers, 0) == S_OK && monikers) {
        IMoniker* m = nullptr;
        while (monikers->Next(1, &m, nullptr) == S_OK && m) {
            addMoniker(combo, m);
            m->Release();
            m = nullptr;
        }
        monikers->Release();
    }
    char none[64];
    loadText(10000, none, sizeof none);
    // This last entry stands for no compression. It is added even when nothing was enumerated,
    // carries 0 in place of a block and becomes the selection, so storeName yields an empty name
    // for it and fillFormats shows no formats.
    const LRESULT item = SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)none);
    SendMessageA(combo, CB_SETITEMDATA, (WPARAM)item, 0);
    SendMessageA(combo, CB_SETCURSEL, (WPARAM)item, 0);
}

void freeCompressors(HWND combo)
{
    // The blocks are reachable through the item data alone, so this has to run while the combo box
    // still exists. WM_DESTROY is early enough, since a parent receives it before its child
    // windows are destroyed.
    const LRESULT n = SendMessageA(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        CompressorBlock* b = itemBlock(combo, i);
        if (!b)
            continue;
        // The item loses its pointer before the block is freed, so a later lookup or a second pass
        // finds null and not freed memory.
        SendMessageA(combo, CB_SETITEMDATA, (WPARAM)i, 0);
        if (b->formats) {
            for (LONG k = 0; k < b->formats->count; ++k)
                HeapFree(GetProcessHeap(), 0, ((void**)b->formats->storage)[k]);
            YqList_Destroy(b->formats);
        }
        freeBlock(b);
    }
}

void channelText(int channels, char* text, int size)
{
    char pattern[64];
    if (channels == 1 || channels == 2) {
        loadText(channels == 1 ? 10001 : 10002, text, size);
        return;
    }
    loadText(10003, pattern, sizeof pattern);
    YqPrintF(text, pattern, channels);
}

void audioText(const WAVEFORMATEX* wfx, char* text, int size)
{
    ACMFORMATDETAILSA details = {};
    details.cbStruct = sizeof details;
    details.dwFormatTag = wfx->wFormatTag;
    details.pwfx = (WAVEFORMATEX*)wfx;
    details.cbwfx = waveFormatSize(wfx);
    if (acmFormatDetailsA(nullptr, &details, ACM_FORMATDETAILSF_FORMAT) == 0 && details.szFormat[0]) {
        copyText(text, size, details.szFormat);
        return;
    }
    char pattern[128], channels[64];
    loadText(10004, pattern, sizeof pattern);
    channelText(wfx->nChannels, channels, sizeof channels);
    // Bytes per second become units of 1024 bits: 176400 bytes give 176400 * 8 / 1024 = 1378.125,
    // and 0.05 is added before printing.
    YqPrintF(text, pattern, wfx->nAvgBytesPerSec * 8.0 / 1024.0 + 0.05, (int)wfx->nSamplesPerSec, channels);
}

void formatText(DWORD kind, const void* format, char* text, int size)
{
    char pattern[128];
    if (kind == DARVIX_KIND_AUDIO) {
        audioText((const WAVEFORMATEX*)format, text, size);
    } else if (kind == DARVIX_KIND_VIDEO) {
        const VIDEOINFOHEADER* v = (const VIDEOINFOHEADER*)format;
        loadText(10005, pattern, sizeof pattern);
        YqPrintF(text, pattern, v->dwBitRate / 1024.0 + 0.5, (int)v->bmiHeader.biBitCount);
    } else {
        loadText(10006, text, size);
    }
}

// The test input the compressors are asked about.
void testInput(DWORD kind, WAVEFORMATEX* audio, BITMAPINFOHEADER* video)
{
    *audio = WAVEFORMATEX{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
    *video = BITMAPINFOHEADER{};
    // A header that tells its own size and one plane, which compressors
    // need to take it.
    video->biSize = sizeof(BITMAPINFOHEADER);
    video->biPlanes = 1;
    video->biWidth = 320;
    video->biHeight = 240;
    video->biBitCount = 32;
    // 320 x 240 pixels of 4 bytes make 307200, so this value has to change together with the
    // width, height or depth.
    video->biSizeImage = 307200;
    (void)kind;
}

void fillFormats(HWND compressors, HWND formats, DWORD kind)
{
    SendMessageA(formats, CB_RESETCONTENT, 0, 0);
    HCURSOR old = SetCursor(YqGetUICursor(32514));
    CompressorBlock* b = selectedBlock(compressors);
    if (b && !b->formats) {
        WAVEFORMATEX audio;
        BITMAPINFOHEADER video;
        testInput(kind, &audio, &video);
        if (SUCCEEDED(YqList_CreateExZ(&b->formats, sizeof(void*), 8, 8, 0, nullptr, nullptr, nullptr))) {
            void* input = kind == DARVIX_KIND_AUDIO ? (void*)&audio : (void*)&video;
            // A failed query may already have added formats, so they are freed and the list
            // emptied before the code below shows it.
            if (FAILED(DarvixGetMediaFormat(b->displayName, kind, input, b->formats))) {
                for (LONG k = 0; k < b->formats->count; ++k)
                    HeapFree(GetProcessHeap(), 0, ((void**)b->formats->storage)[k]);
                YqList_DeleteList(b->formats, 0, b->formats->count, FALSE);
            }
        }
    }
    if (b && b->formats) {
        for (LONG k = 0; k < b->formats->count; ++k) {
            char text[260] = {};
            formatText(kind, ((void**)b->formats->storage)[k], text, sizeof text);
            const LRESULT item = SendMessageA(formats, CB_ADDSTRING, 0, (LPARAM)text);
            // Each entry carries its index in the compressor's own list, so the number stored in
            // the settings stays right wherever the combo box places the text.
            if (item != CB_ERR && item != CB_ERRSPACE)
                SendMessageA(formats, CB_SETITEMDATA, (WPARAM)item, (LPARAM)k);
        }
        SendMessageA(formats, CB_SETCURSEL, 0, 0);
    }
    SetCursor(old);
}

void storeName(HWND combo, WCHAR* name)
{
    CompressorBlock* b = selectedBlock(combo);
    name[0] = 0;
    if (b)
        lstrcpynW(name, b->displayName, 255);
}

LONG selectedFormat(HWND combo)
{
    const LRESULT item = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    if (item == CB_ERR)
        return 0;
    return (LONG)SendMessageA(combo, CB_GETITEMDATA, (WPARAM)item, 0);
}

void fillAll(HWND dialog, bool withVideoFormats)
{
    // The compressor boxes are filled before the format boxes, because fillFormats works from the
    // selected compressor. With a null enumerator both compressor boxes still get their entry for
    // no compression.
    ICreateDevEnum* e = createEnumerator();
    fillCompressors(GetDlgItem(dialog, IDC_DSAVI_VIDEO), e, kVideoCompressors);
    fillCompressors(GetDlgItem(dialog, IDC_DSAVI_AUDIO), e, kAudioCompressors);
    if (withVideoFormats)
        fillFormats(GetDlgItem(dialog, IDC_DSAVI_VIDEO), GetDlgItem(dialog, IDC_DSAVI_VIDEO_FORMAT), DARVIX_KIND_VIDEO);
    fillFormats(GetDlgItem(dialog, IDC_DSAVI_AUDIO), GetDlgItem(dialog, IDC_DSAVI_AUDIO_FORMAT), DARVIX_KIND_AUDIO);
    if (e)
        e->Release();
}

void freeAll(HWND dialog)
{
    freeCompressors(GetDlgItem(dialog, IDC_DSAVI_VIDEO));
    freeCompressors(GetDlgItem(dialog, IDC_DSAVI_AUDIO));
}

INT_PTR CALLBACK settingsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    YQDXAVISETTINGS* block = (YQDXAVISETTINGS*)GetWindowLongPtrA(dialog, GWLP_USERDATA);
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(dialog, GWLP_USERDATA, lParam);
        YqWndCenter(dialog, GetParent(dialog), nullptr, 0);
        fillAll(dialog, true);
        return TRUE;
    case WM_COMMAND:
        if (HIWORD(wParam) == CBN_SELCHANGE && LOWORD(wParam) == IDC_DSAVI_VIDEO) {
            fillFormats(GetDlgItem(dialog, IDC_DSAVI_VIDEO), GetDlgItem(dialog, IDC_DSAVI_VIDEO_FORMAT),
                        DARVIX_KIND_VIDEO);
        } else if (HIWORD(wParam) == CBN_SELCHANGE && LOWORD(wParam) == IDC_DSAVI_AUDIO) {
            fillFormats(GetDlgItem(dialog, IDC_DSAVI_AUDIO), GetDlgItem(dialog, IDC_DSAVI_AUDIO_FORMAT),
                        DARVIX_KIND_AUDIO);
        } else if (LOWORD(wParam) == IDOK && block) {
            // The choices reach the caller's block on OK alone; cancelling leaves its contents as
            // they were.
            storeName(GetDlgItem(dialog, IDC_DSAVI_VIDEO), block->videoCompressor);
            storeName(GetDlgItem(dialog, IDC_DSAVI_AUDIO), block->audioCompressor);
            // The format index belongs to the compressor chosen with it.
            block->audioFormatIndex = selectedFormat(GetDlgItem(dialog, IDC_DSAVI_AUDIO_FORMAT));
            EndDialog(dialog, IDOK);
        } else if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
        }
        return TRUE;
    case WM_DESTROY:
        freeAll(dialog);
        return FALSE;
    }
    return FALSE;
}

}  // namespace

bool runDsAviSettingsDialog(HWND owner, YQDXAVISETTINGS* block)
{
    return YqDialogBoxParam(language(), MAKEINTRESOURCEA(IDD_DSAVI_SETTINGS), owner, settingsProc, (LPARAM)block) ==
           IDOK;
}

INT_PTR CALLBACK dsAviPageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    DsAviFormatPage* page = (DsAviFormatPage*)GetWindowLongPtrA(dialog, GWLP_USERDATA);
    YQDXAVISETTINGS* block = page ? page->block_ : nullptr;
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(dialog, GWLP_USERDATA, lParam);
        fillAll(dialog, false);
        page = (DsAviFormatPage*)lParam;
        if (page && page->block_) {
            HWND formats = GetDlgItem(dialog, IDC_DSAVI_AUDIO_FORMAT);
            page->block_->audioFormatIndex =
                SendMessageA(formats, CB_GETCOUNT, 0, 0) > 0 ? (LONG)SendMessageA(formats, CB_GETITEMDATA, 0, 0) : -1;
        }
        return TRUE;
    case WM_COMMAND:
        if (HIWORD(wParam) != CBN_SELCHANGE || !block)
            return FALSE;
        if (LOWORD(wParam) == IDC_DSAVI_VIDEO) {
            storeName(GetDlgItem(dialog, IDC_DSAVI_VIDEO), block->videoCompressor);
        } else if (LOWORD(wParam) == IDC_DSAVI_AUDIO) {
            HWND formats = GetDlgItem(dialog, IDC_DSAVI_AUDIO_FORMAT);
            storeName(GetDlgItem(dialog, IDC_DSAVI_AUDIO), block->audioCompressor);
            fillFormats(GetDlgItem(dialog, IDC_DSAVI_AUDIO), formats, DARVIX_KIND_AUDIO);
            // fillFormats selects the first entry with CB_SETCURSEL, which sends no CBN_SELCHANGE,
            // so that entry's index has to be stored here. An empty list is recorded as -1.
            block->audioFormatIndex = SendMessageA(formats, CB_GETCOUNT, 0, 0) > 0
                                          ? (LONG)SendMessageA(formats, CB_GETITEMDATA, 0, 0) : -1;
        } else if (LOWORD(wParam) == IDC_DSAVI_AUDIO_FORMAT) {
            block->audioFormatIndex = selectedFormat(GetDlgItem(dialog, IDC_DSAVI_AUDIO_FORMAT));
        }
        return TRUE;
    case WM_DESTROY:
        freeAll(dialog);
        if (page) {
            // The window can also go down with its parent, without a call to Destroy. Dropping the
            // block and the handle here keeps the page from holding a dead window, and a later
            // Destroy finds both null.
            freeBlock(page->block_);
            page->block_ = nullptr;
            page->window_ = nullptr;
        }
        SetWindowLongPtrA(dialog, GWLP_USERDATA, 0);
        return FALSE;
    }
    return FALSE;
}

DsAviFormatPage::~DsAviFormatPage()
{
    Destroy();
    freeBlock(kept_);
}

HRESULT STDMETHODCALLTYPE DsAviFormatPage::Create(HWND parent, const RECT* rect)
{
    Destroy();
    // The block has to exist before the dialog is created, because WM_INITDIALOG already writes
    // audioFormatIndex into it through the page pointer.
    block_ = (YQDXAVISETTINGS*)allocBlock(sizeof(YQDXAVISETTINGS));
    if (!block_)
        return E_OUTOFMEMORY;
    SetCapture(parent);
    HCURSOR old = SetCursor(YqGetUICursor(32514));
    window_ = YqCreateDialogParam(language(), MAKEINTRESOURCEA(IDD_DSAVI_PAGE), parent, dsAviPageProc, (LPARAM)this);
    if (window_) {
        if (rect)
            MoveWindow(window_, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, TRUE);
        ShowWindow(window_, SW_SHOW);
    }
    SetCursor(old);
    ReleaseCapture();
    if (!window_) {
        freeBlock(block_);
        block_ = nullptr;
        return YQ_E_NODIALOG;
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE DsAviFormatPage::Destroy()
{
    if (window_)
        DestroyWindow(window_);
    window_ = nullptr;
    freeBlock(block_);
    block_ = nullptr;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE DsAviFormatPage::GetSize(SIZE* size)
{
    if (!size)
        return E_INVALIDARG;
    memset(size, 0, sizeof(*size));
    return YqGetDialogSize(language(), MAKEINTRESOURCEA(IDD_DSAVI_PAGE), nullptr, 0, size) ? S_OK : YQ_E_NODIALOG;
}

HRESULT STDMETHODCALLTYPE DsAviFormatPage::SetFormat(const void* data, DWORD size)
{
    if (!data || !size)
        return E_INVALIDARG;
    // keptSize_ is the capacity of kept_, not the length of the latest data: after 1040 bytes and
    // then 16 it stays 1040 and the buffer is reused. A larger buffer is obtained before the old
    // one is freed, so running out of memory leaves the earlier data intact.
    if (keptSize_ < size) {
        void* grown = allocBlock(size);
        if (!grown)
            return E_OUTOFMEMORY;
        freeBlock(kept_);
        kept_ = grown;
        keptSize_ = size;
    }
    memcpy(kept_, data, size);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE DsAviFormatPage::GetFormat(void* buffer, DWORD size, DWORD* used)
{
    DWORD n = 0;
    if (window_ && block_) {
        n = sizeof(YQDXAVISETTINGS);
        // A null buffer asks for the size, so used receives 1040 and nothing is copied. A shorter
        // buffer gets the leading bytes that fit, and used tells how many. Without a window the
        // call still succeeds, with used set to 0.
        if (buffer) {
            if (size < n)
                n = size;
            memcpy(buffer, block_, n);
        }
    }
    if (used)
        *used = n;
    return S_OK;
}

}  // namespace yqfileio
