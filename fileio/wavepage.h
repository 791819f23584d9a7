// wavepage.h - the WAV filter's format page: dialog 106 with the codec
// format and its attributes (internal).
#pragma once
#define IDD_WAVE_FORMAT_PAGE  106
#define IDC_WAVE_FORMAT       1005
#define IDC_WAVE_ATTRIBUTES   1006

#ifndef RC_INVOKED
#include "codeclist.h"

namespace yqfileio {

// The filter's list of writable formats: every codec tag, then PCM.
struct WaveFormatList {
    CodecEntry entries[YQACM_MAXENTRIES];
    LONG count = 0;
    // Fills the list once; the count.
    LONG build();
};

// What the page works on; kept by the filter, so that the chosen format
// outlives the page's window.
struct WavePageState {
    WaveFormatList* list = nullptr;
    WAVEFORMATEX* source = nullptr;  // 18-byte PCM the attributes are offered for
    WAVEFORMATEX* chosen = nullptr;  // the page's result, or null
    ~WavePageState();
    // Makes sure both formats exist (16-bit stereo PCM at 44,100 Hz).
    HRESULT ready();
};

// The page object the filter hands out for IID_IYqFileFormatPage; it has no
// reference count of its own (the holder releases the filter).
class WaveFormatPage : public IYqFileFormatPage {
public:
    explicit WaveFormatPage(WavePageState* state) : state_(state) {}
    ~WaveFormatPage() { Destroy(); }
    HRESULT STDMETHODCALLTYPE Create(HWND parent, const RECT* rect) override;
    HRESULT STDMETHODCALLTYPE Destroy() override;
    HRESULT STDMETHODCALLTYPE GetSize(SIZE* size) override;
    HRESULT STDMETHODCALLTYPE SetFormat(const void* data, DWORD size) override;
    HRESULT STDMETHODCALLTYPE GetFormat(void* buffer, DWORD size, DWORD* used) override;

private:
    WavePageState* state_;
    HWND window_ = nullptr;
};

}  // namespace yqfileio
#endif
