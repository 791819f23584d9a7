// wavepage.cpp - the WAV filter's format page for the Save dialog: combo
// 1005 lists the writable formats (every codec tag, then PCM), combo 1006
// the attributes the chosen codec offers for the source format, and the
// chosen attribute's format block is the page's result.
#include "wavepage.h"
#include "basefilter.h"
#include "yqfileio/codecs.h"

namespace yqfileio {
namespace {

// Entry data of combo 1006 that are markers, not format copies.
const LRESULT kNoConversion = -1;

bool isMarker(LRESULT data) { return data == kNoConversion || (data >= 0 && data <= 9); }

WAVEFORMATEX* copyWave(const WAVEFORMATEX* wfx)
{
    return (WAVEFORMATEX*)copyBlock(wfx, waveFormatSize(wfx));
}

bool sameFormat(const WAVEFORMATEX* a, const WAVEFORMATEX* b)
{
    const DWORD size = waveFormatSize(a);
    return size == waveFormatSize(b) && memcmp(a, b, size) == 0;
}

void setChosen(WavePageState* st, const WAVEFORMATEX* wfx)
{
    freeBlock(st->chosen);
    st->chosen = wfx ? copyWave(wfx) : nullptr;
}

void emptyAttributes(HWND combo)
{
    const LRESULT n = SendMessageA(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        const LRESULT data = SendMessageA(combo, CB_GETITEMDATA, i, 0);
        if (data != CB_ERR && !isMarker(data))
            freeBlock((void*)data);
    }
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
}

LRESULT addEntry(HWND combo, LPCSTR text, LRESULT data)
{
    const LRESULT at = SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)text);
    if (at >= 0)
        SendMessageA(combo, CB_SETITEMDATA, at, data);
    return at;
}

// One attribute item with a copy of the format.
void addAttribute(void* combo, LPCSTR text, const WAVEFORMATEX* format)
{
    WAVEFORMATEX* copy = copyWave(format);
    if (copy && addEntry((HWND)combo, text, (LRESULT)copy) < 0)
        freeBlock(copy);
}

// The attribute choices of the format list's entry.
void fillAttributes(HWND dialog, WavePageState* st, const CodecEntry& entry)
{
    HWND combo = GetDlgItem(dialog, IDC_WAVE_ATTRIBUTES);
    emptyAttributes(combo);
    LRESULT select = -1;
    bool keepChosen = false;
    if (entry.formatTag == WAVE_FORMAT_PCM) {
        char pattern[64], text[2048];
        loadText(st->chosen && st->chosen->nChannels <= 1 ? 23 : 22, pattern, sizeof(pattern));
        YqPrintF(text, pattern, (int)(st->chosen ? st->chosen : st->source)->nSamplesPerSec);
        WAVEFORMATEX pcm = *(st->chosen ? st->chosen : st->source);
        pcm.wFormatTag = WAVE_FORMAT_PCM;
        pcm.cbSize = 0;
        WAVEFORMATEX* copy = copyWave(&pcm);
        if (copy && addEntry(combo, text, (LRESULT)copy) < 0)
            freeBlock(copy);
    } else if (YqGetMetricBool(settings(), 1001, TRUE)) {
        HCURSOR old = SetCursor(YqGetUICursor(32514));
        enumerateConversions(entry.driver, entry.formatTag, *st->source, addAttribute, combo);
        SetCursor(old);
    } else {
        // One suggested format, shown for information: the chosen one stays.
        DWORD size = 0;
        if (acmMetricsMaxSizeFormat(&size) == MMSYSERR_NOERROR && size >= sizeof(WAVEFORMATEX)) {
            WAVEFORMATEX* suggested = (WAVEFORMATEX*)allocBlock(size);
            if (suggested) {
                suggested->wFormatTag = (WORD)entry.formatTag;
                ACMFORMATDETAILSA details = {};
                details.cbStruct = sizeof(details);
                details.pwfx = suggested;
                details.cbwfx = size;
                details.dwFormatTag = entry.formatTag;
                if (acmFormatSuggest(nullptr, st->source, suggested, size, ACM_FORMATSUGGESTF_WFORMATTAG) ==
                        MMSYSERR_NOERROR &&
                    acmFormatDetailsA(nullptr, &details, ACM_FORMATDETAILSF_FORMAT) == MMSYSERR_NOERROR) {
                    select = addEntry(combo, details.szFormat, 0);
                    keepChosen = true;
                }
                freeBlock(suggested);
            }
        }
    }
    const LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
    if (count <= 0) {
        char text[128];
        loadText(24, text, sizeof(text));
        select = addEntry(combo, text, kNoConversion);
    } else if (!keepChosen) {
        select = 0;
        for (LRESULT i = count - 1; st->chosen && i >= 0; --i) {
            const LRESULT data = SendMessageA(combo, CB_GETITEMDATA, i, 0);
            if (!isMarker(data) && sameFormat((const WAVEFORMATEX*)data, st->chosen)) {
                select = i;
                break;
            }
        }
    }
    SendMessageA(combo, CB_SETCURSEL, select, 0);
    const LRESULT data = SendMessageA(combo, CB_GETITEMDATA, select, 0);
    if (data == kNoConversion || data == CB_ERR)
        setChosen(st, nullptr);
    else if (!isMarker(data))
        setChosen(st, (const WAVEFORMATEX*)data);
}

const CodecEntry* selectedEntry(HWND dialog, WavePageState* st)
{
    HWND combo = GetDlgItem(dialog, IDC_WAVE_FORMAT);
    const LRESULT at = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    const LRESULT index = at < 0 ? -1 : SendMessageA(combo, CB_GETITEMDATA, at, 0);
    return index >= 0 && index < st->list->count ? &st->list->entries[index] : nullptr;
}

INT_PTR CALLBACK pageProc(HWND dialog, UINT message, WPARAM wp, LPARAM lp)
{
    WavePageState* st = (WavePageState*)GetWindowLongPtrA(dialog, GWLP_USERDATA);
    switch (message) {
    case WM_INITDIALOG: {
        st = (WavePageState*)lp;
        SetWindowLongPtrA(dialog, GWLP_USERDATA, (LONG_PTR)st);
        HWND combo = GetDlgItem(dialog, IDC_WAVE_FORMAT);
        const LONG n = st->list->build();
        for (LONG i = 0; i < n; ++i)
            addEntry(combo, st->list->entries[i].name, i);
        // The chosen format's tag, else the last PCM entry, else the first.
        LRESULT select = -1, pcm = -1;
        const LRESULT shown = SendMessageA(combo, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < shown; ++i) {
            const LRESULT index = SendMessageA(combo, CB_GETITEMDATA, i, 0);
            if (index < 0 || index >= n)
                continue;
            const DWORD tag = st->list->entries[index].formatTag;
            if (select < 0 && st->chosen && tag == st->chosen->wFormatTag)
                select = i;
            if (tag == WAVE_FORMAT_PCM)
                pcm = i;
        }
        SendMessageA(combo, CB_SETCURSEL, select >= 0 ? select : pcm >= 0 ? pcm : 0, 0);
        if (const CodecEntry* e = selectedEntry(dialog, st))
            fillAttributes(dialog, st, *e);
        return TRUE;
    }
    case WM_COMMAND:
        if (!st || HIWORD(wp) != CBN_SELCHANGE)
            break;
        if (LOWORD(wp) == IDC_WAVE_FORMAT) {
            if (const CodecEntry* e = selectedEntry(dialog, st))
                fillAttributes(dialog, st, *e);
            return TRUE;
        }
        if (LOWORD(wp) == IDC_WAVE_ATTRIBUTES) {
            HWND combo = GetDlgItem(dialog, IDC_WAVE_ATTRIBUTES);
            const LRESULT data = SendMessageA(combo, CB_GETITEMDATA, SendMessageA(combo, CB_GETCURSEL, 0, 0), 0);
            if (data == kNoConversion)
                setChosen(st, nullptr);
            else if (data != CB_ERR && !isMarker(data))
                setChosen(st, (const WAVEFORMATEX*)data);
            return TRUE;
        }
        break;
    case WM_DESTROY:
        emptyAttributes(GetDlgItem(dialog, IDC_WAVE_ATTRIBUTES));
        SetWindowLongPtrA(dialog, GWLP_USERDATA, 0);
        break;
    }
    return FALSE;
}

}  // namespace

LONG WaveFormatList::build()
{
    if (count == 0) {
        memset(&entries[0], 0, sizeof(entries[0]));
        count = enumerateCodecs(entries, YQACM_MAXENTRIES - 1, FALSE, TRUE);
        CodecEntry& pcm = entries[count++];
        memset(&pcm, 0, sizeof(pcm));
        loadText(4, pcm.name, sizeof(pcm.name));
        pcm.formatTag = WAVE_FORMAT_PCM;
    }
    return count;
}

WavePageState::~WavePageState()
{
    freeBlock(source);
    freeBlock(chosen);
}

HRESULT WavePageState::ready()
{
    WAVEFORMATEX pcm = {};
    pcm.wFormatTag = WAVE_FORMAT_PCM;
    pcm.nChannels = 2;
    pcm.nSamplesPerSec = 44100;
    pcm.wBitsPerSample = 16;
    pcm.nBlockAlign = 4;
    pcm.nAvgBytesPerSec = 176400;
    if (!source && !(source = (WAVEFORMATEX*)copyBlock(&pcm, sizeof(pcm))))
        return E_OUTOFMEMORY;
    if (!chosen && !(chosen = (WAVEFORMATEX*)copyBlock(&pcm, sizeof(pcm))))
        return E_OUTOFMEMORY;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE WaveFormatPage::Create(HWND parent, const RECT* rect)
{
    HRESULT hr = state_->ready();
    if (FAILED(hr))
        return hr;
    SetCapture(parent);
    HCURSOR old = SetCursor(YqGetUICursor(32514));
    Destroy();
    window_ = YqCreateDialogParam(language(), MAKEINTRESOURCEA(IDD_WAVE_FORMAT_PAGE), parent, pageProc,
                                  (LPARAM)state_);
    if (window_) {
        if (rect)
            MoveWindow(window_, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, TRUE);
        ShowWindow(window_, SW_SHOW);
    }
    SetCursor(old);
    ReleaseCapture();
    return window_ ? S_OK : YQ_E_NODIALOG;
}

HRESULT STDMETHODCALLTYPE WaveFormatPage::Destroy()
{
    if (window_)
        DestroyWindow(window_);
    window_ = nullptr;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE WaveFormatPage::GetSize(SIZE* size)
{
    if (!size)
        return E_INVALIDARG;
    memset(size, 0, sizeof(*size));
    // Measured without filling the combos.
    return YqGetDialogSize(language(), MAKEINTRESOURCEA(IDD_WAVE_FORMAT_PAGE), nullptr, 0, size) ? S_OK
                                                                                              : YQ_E_NODIALOG;
}

HRESULT STDMETHODCALLTYPE WaveFormatPage::SetFormat(const void* data, DWORD)
{
    HRESULT hr = state_->ready();
    if (FAILED(hr))
        return hr;
    if (!data)
        return E_INVALIDARG;
    WAVEFORMATEX* copy = copyWave((const WAVEFORMATEX*)data);
    if (!copy)
        return E_OUTOFMEMORY;
    freeBlock(state_->chosen);
    state_->chosen = copy;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE WaveFormatPage::GetFormat(void* buffer, DWORD size, DWORD* used)
{
    if (used)
        *used = 0;
    if (!window_ || !state_->chosen)
        return S_OK;
    const DWORD have = waveFormatSize(state_->chosen);
    const DWORD n = buffer ? (size < have ? size : have) : have;
    if (buffer)
        memcpy(buffer, state_->chosen, n);
    if (used)
        *used = n;
    return S_OK;
}

}  // namespace yqfileio
