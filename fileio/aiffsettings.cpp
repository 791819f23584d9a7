// aiffsettings.cpp - the AIFF filter's "Wave Format Settings" dialog and
// its embedded settings page: the one format "PCM" and a choice of 8, 16
// and 24-bit samples of the source's channels and rate.
#include "aiffsettings.h"
#include <new>

namespace yqfileio {
namespace {

// Offers the sample sizes an AIFF file can be written in and hands back the format picked. One
// dialog procedure, choiceProc, serves both the modal dialog of runDialog and the embedded Page,
// and an AiffChoice passed at creation carries the source format in and the chosen one out. The
// size list owns one format copy per entry, while the AiffChoice owns a separate copy of the
// selected one, so the choice outlives the window. For the page, SetStreams must supply an audio
// source before Create, and GetStreamInfo collects the result.
const WORD kSizes[] = {8, 16, 24};

WAVEFORMATEX* copyChoice(const WAVEFORMATEX* f)
{
    // Copies just the fixed structure, not any bytes that follow it. The caller owns the block and
    // releases it with freeBlock.
    return f ? (WAVEFORMATEX*)copyBlock(f, sizeof(WAVEFORMATEX)) : nullptr;
}

void fill(HWND w, AiffChoice* c)
{
    HWND formats = GetDlgItem(w, IDC_AIFF_FORMAT), sizes = GetDlgItem(w, IDC_AIFF_ATTRIBUTES);
    LONG count = 0;
    c->filter->BuildFormatList(&count);
    YQFILEFORMATINFO info = {};
    if (count > 0 && SUCCEEDED(c->filter->GetFormatInfo(0, &info)))
        SendMessageA(formats, CB_ADDSTRING, 0, (LPARAM)info.name);
    SendMessageA(formats, CB_SETCURSEL, 0, 0);
    char pattern[128], word[32];
    loadText(20003, pattern, sizeof(pattern));
    // Any channel count other than 1 gets the second word.
    loadText(c->source.nChannels == 1 ? 20001 : 20002, word, sizeof(word));
    // An earlier choice wins over the source's own size. If neither is 8, 16 or 24, as with a
    // 32-bit source, the selection stays on entry 0.
    const WORD current = c->chosen ? c->chosen->wBitsPerSample : c->source.wBitsPerSample;
    LRESULT selected = 0;
    for (WORD bits : kSizes) {
        // Derives the whole format from the source: 44100 Hz stereo at 24 bits gives blocks of 24
        // / 8 * 2 = 6 bytes and 264600 bytes per second.
        WAVEFORMATEX f = c->source;
        f.wBitsPerSample = bits;
        f.wFormatTag = bits == 8 ? WAVE_FORMAT_YQ_SIGNED : WAVE_FORMAT_YQ_BIGENDIAN;
        f.nBlockAlign = (WORD)(bits / 8 * f.nChannels);
        f.nAvgBytesPerSec = f.nBlockAlign * f.nSamplesPerSec;
        f.cbSize = 0;
        char text[2048];
        YqPrintF(text, pattern, (int)f.nSamplesPerSec, word, (int)bits);
        LRESULT at = SendMessageA(sizes, CB_ADDSTRING, 0, (LPARAM)text);
        // The entry owns this copy until WM_DESTROY.
        SendMessageA(sizes, CB_SETITEMDATA, at, (LPARAM)copyChoice(&f));
        if (bits == current)
            selected = at;
    }
    SendMessageA(sizes, CB_SETCURSEL, selected, 0);
    // The old choice has to live until here, because its sample size picked the selection above.
    freeBlock(c->chosen);
    c->chosen = copyChoice((const WAVEFORMATEX*)SendMessageA(sizes, CB_GETITEMDATA, selected, 0));
}

INT_PTR CALLBACK choiceProc(HWND w, UINT message, WPARAM wp, LPARAM lp)
{
    // Null until WM_INITDIALOG has stored the pointer; messages arriving earlier must not touch
    // the choice.
    AiffChoice* c = (AiffChoice*)GetWindowLongPtrA(w, DWLP_USER);
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(w, DWLP_USER, lp);
        if (lp)
            fill(w, (AiffChoice*)lp);
        // The modal dialog is a popup and is centred; the embedded page is placed by Create.
        if (GetWindowLongA(w, GWL_STYLE) & WS_POPUP)
            YqWndCenter(w, GetParent(w), nullptr, 0);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wp) == IDC_AIFF_ATTRIBUTES && HIWORD(wp) == CBN_SELCHANGE && c) {
            HWND sizes = (HWND)lp;
            LRESULT sel = SendMessageA(sizes, CB_GETCURSEL, 0, 0);
            freeBlock(c->chosen);
            // Takes a fresh copy, since the entry's own block goes away with the window.
            c->chosen = sel == CB_ERR ? nullptr : copyChoice((const WAVEFORMATEX*)SendMessageA(sizes, CB_GETITEMDATA, sel, 0));
        } else if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) {
            EndDialog(w, LOWORD(wp));
        }
        return TRUE;
    case WM_DESTROY:
        // The child controls still exist while their parent handles WM_DESTROY, so the entries'
        // formats can still be reached here.
        emptyCombo(GetDlgItem(w, IDC_AIFF_ATTRIBUTES), freeBlock);
        return FALSE;
    }
    return FALSE;
}

}  // namespace

// The embedded page: a plain table over the filter, without a count of
// its own.
class AiffSettings::Page final : public IYqFileSettingsPage {
public:
    explicit Page(IYqFileFilter* filter) : filter_(filter) {}
    ~Page()
    {
        // The window holds the address of choice_, so it has to go before the members do.
        Destroy();
        YqFreeStreamInfo(&source_);
        YqFreeStreamInfo(&destination_);
    }

    HRESULT STDMETHODCALLTYPE Create(HWND parent, const RECT* rect) override
    {
        if (source_.kind != YQSTREAM_AUDIO || !source_.format)
            return E_INVALIDARG;
        // Closes an earlier page and frees its choice, which the assignment to choice_ below would
        // otherwise leak.
        Destroy();
        HCURSOR before = SetCursor(LoadCursorA(nullptr, (LPCSTR)IDC_WAIT));
        SetCapture(parent);
        choice_ = {filter_, nullptr, {}};
        // 16 bytes reach up to wBitsPerSample; cbSize stays 0, and a source record without that
        // field is enough.
        memcpy(&choice_.source, source_.format, 16);
        window_ = YqCreateDialogParam(language(), MAKEINTRESOURCEA(IDD_AIFF_SETTINGS_PAGE), parent, choiceProc,
                                      (LPARAM)&choice_);
        if (window_) {
            if (rect)
                MoveWindow(window_, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, TRUE);
            ShowWindow(window_, SW_SHOW);
        }
        ReleaseCapture();
        SetCursor(before);
        return window_ ? S_OK : YQ_E_NODIALOG;
    }
    HRESULT STDMETHODCALLTYPE Destroy() override
    {
        // The parent may have destroyed the page along with itself, so the handle is checked
        // first.
        if (window_ && IsWindow(window_))
            DestroyWindow(window_);
        window_ = nullptr;
        freeBlock(choice_.chosen);
        choice_.chosen = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetSize(SIZE* size) override
    {
        if (!size)
            return E_POINTER;
        memset(size, 0, sizeof(*size));
        return YqGetDialogSize(language(), MAKEINTRESOURCEA(IDD_AIFF_SETTINGS_PAGE), choiceProc, 0, size) ? S_OK
                                                                                                           : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE SetStreams(const YQSTREAMINFO* source, const YQSTREAMINFO* destination) override
    {
        // Both records are emptied before copying, so a null argument clears its record. A page
        // already open keeps the source it was created with.
        YqFreeStreamInfo(&source_);
        YqFreeStreamInfo(&destination_);
        memset(&source_, 0, sizeof(source_));
        memset(&destination_, 0, sizeof(destination_));
        HRESULT hr = S_OK;
        if (source)
            hr = YqCopyStreamInfo(&source_, source);
        if (SUCCEEDED(hr) && destination)
            hr = YqCopyStreamInfo(&destination_, destination);
        return hr;
    }
    HRESULT STDMETHODCALLTYPE GetStreamInfo(YQSTREAMINFO* out) override
    {
        if (!out)
            return E_POINTER;
        // The choice moves into the stored destination only here, so a page destroyed before this
        // call leaves the destination unchanged.
        if (window_ && IsWindow(window_) && choice_.chosen) {
            // Copied before the old format is freed, so running out of memory leaves the
            // destination intact.
            void* f = copyBlock(choice_.chosen, sizeof(WAVEFORMATEX));
            if (!f)
                return E_OUTOFMEMORY;
            freeBlock(destination_.format);
            destination_.format = f;
        }
        return YqCopyStreamInfo(out, &destination_);
    }

private:
    IYqFileFilter* filter_;
    HWND window_ = nullptr;
    AiffChoice choice_ = {};
    YQSTREAMINFO source_ = {};
    YQSTREAMINFO destination_ = {};
};

// The allocation does not throw; on failure page() returns null.
AiffSettings::AiffSettings(IYqFileFilter* filter) : filter_(filter), page_(new (std::nothrow) Page(filter)) {}

AiffSettings::~AiffSettings()
{
    delete page_;
}

IYqFileSettingsPage* AiffSettings::page()
{
    return page_;
}

HRESULT AiffSettings::runDialog(HWND owner, YQSTREAMINFO* out, const YQSTREAMINFO* source, DWORD flags,
                                LONG filterIndex)
{
    if (flags > 1 || !out || !source || source->kind != YQSTREAM_AUDIO || !source->format)
        return E_INVALIDARG;
    AiffChoice c = {filter_, nullptr, {}};
    memcpy(&c.source, source->format, 16);
    c.source.cbSize = 0;
    // Starts from the format the caller already has, so that fill selects its sample size again.
    if (out->format && out->kind == YQSTREAM_AUDIO)
        c.chosen = copyChoice((const WAVEFORMATEX*)out->format);
    INT_PTR r = YqDialogBoxParam(language(), MAKEINTRESOURCEA(IDD_AIFF_SETTINGS), owner, choiceProc, (LPARAM)&c);
    if (r == IDOK && c.chosen) {
        out->filterIndex = filterIndex;
        freeBlock(out->format);
        // Ownership passes to the out record; clearing the pointer keeps the freeBlock below from
        // releasing it. On Cancel the record is untouched and the copy is freed.
        out->format = c.chosen;
        c.chosen = nullptr;
    }
    freeBlock(c.chosen);
    return r == -1 ? YQ_E_NODIALOG : S_OK;
}

}  // namespace yqfileio
