// dsavicompressor.h - the compressor choice of the DirectShow AVI writer:
// the settings block that travels as template data, the modal "AVI Format
// Settings" dialog and the writer's format page (internal).
//
// Everything here runs on the thread that owns the dialog.
#pragma once
#define IDD_DSAVI_SETTINGS      109
#define IDD_DSAVI_PAGE          110
#define IDC_DSAVI_VIDEO         1007
#define IDC_DSAVI_AUDIO         1008
#define IDC_DSAVI_AUDIO_FORMAT  1009
#define IDC_DSAVI_VIDEO_FORMAT  1010

#ifndef RC_INVOKED
#include "fileiostate.h"
#include "yqfileio/filefilter.h"

namespace yqfileio {

// The writer's choices, exchanged as 1,040 opaque bytes (little-endian).
#pragma pack(push, 1)
struct YQDXAVISETTINGS {
    DWORD zero;
    DWORD hasAudio;            // set by the settings dialog from the file's kinds
    DWORD hasVideo;
    DWORD unused;              // never exchanged: the page keeps its filter elsewhere
    WCHAR videoCompressor[255];  // moniker display name; empty for no compression
    WCHAR audioCompressor[255];
    LONG audioFormatIndex;     // in the audio compressor's list of output formats
};
#pragma pack(pop)
static_assert(sizeof(YQDXAVISETTINGS) == 1040, "the settings block keeps its 1,040 bytes");
static_assert(offsetof(YQDXAVISETTINGS, videoCompressor) == 16 && offsetof(YQDXAVISETTINGS, audioCompressor) == 526 &&
              offsetof(YQDXAVISETTINGS, audioFormatIndex) == 1036, "the settings block's fields keep their offsets");

// Shows the modal dialog over the block; true when the user chose OK.
bool runDsAviSettingsDialog(HWND owner, YQDXAVISETTINGS* block);

// The DirectShow AVI filter's format page; it has no reference count of its
// own (the holder releases the filter).
class DsAviFormatPage : public IYqFileFormatPage {
public:
    ~DsAviFormatPage();
    HRESULT STDMETHODCALLTYPE Create(HWND parent, const RECT* rect) override;
    HRESULT STDMETHODCALLTYPE Destroy() override;
    HRESULT STDMETHODCALLTYPE GetSize(SIZE* size) override;
    HRESULT STDMETHODCALLTYPE SetFormat(const void* data, DWORD size) override;
    HRESULT STDMETHODCALLTYPE GetFormat(void* buffer, DWORD size, DWORD* used) override;

    HWND window() const { return window_; }

private:
    HWND window_ = nullptr;
    YQDXAVISETTINGS* block_ = nullptr;  // the page's own, while its window lives
    void* kept_ = nullptr;              // the data last handed to SetFormat
    DWORD keptSize_ = 0;
    friend INT_PTR CALLBACK dsAviPageProc(HWND, UINT, WPARAM, LPARAM);
};

}  // namespace yqfileio
#endif
