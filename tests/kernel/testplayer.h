// testplayer.h - a preview player for the tests of the screen outputs: it
// logs every call it gets, in order, with the time it was given, and keeps
// the clock and the rectangle it was handed.
#pragma once
#include <windows.h>
#include <string>
#include <vector>
#include "talunk/video.h"

namespace testplayer {

// Every method beyond the three of IUnknown ends in the private log(), which appends one string to
// the list and hands back the answer the caller gets, so nothing here opens a window or a file. A
// test passes the object to the code under test, drives that code, then empties the list with
// take() and compares it with the calls it expects. Reference counting never frees the object; the
// clock is the only thing it holds a reference on.
class LogPlayer : public IYqAXVideoPreview {
public:
    std::vector<std::string> calls;   // "Seek 50000000", "Play", ...
    // Set to a failure code, it lets a test see how the caller copes; the call is still logged.
    HRESULT openAnswer = S_OK;        // what Open answers
    // Borrowed without a reference, so it is for comparing and not for calling later.
    IClock* clockAtOpen = nullptr;    // the record's clock when Open came
    IClock* clock = nullptr;          // the last SetClock (counted)
    // Stays at -1 on all sides until a non-null rectangle comes; a null one leaves the last value.
    RECT dest{-1, -1, -1, -1};        // the last SetDestRect
    // Starts at 1 for the test's own reference.
    LONG refs = 1;

    ~LogPlayer() { dropClock(); }
    // Gives the clock back, as a player does when it goes away.
    void dropClock()
    {
        if (clock)
            clock->Release();
        // Cleared so that a second call, or the destructor after it, does not release the same
        // reference twice.
        clock = nullptr;
    }
    std::vector<std::string> take()
    {
        std::vector<std::string> out;
        // The swap leaves the member empty, so the next take() returns just the calls made since
        // this one.
        out.swap(calls);
        return out;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (riid == IID_IUnknown || riid == IID_IYqAXVideoPreview) {
            *out = static_cast<IYqAXVideoPreview*>(this);
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return (ULONG)--refs; }  // lives on the test's stack

    HRESULT STDMETHODCALLTYPE Open(HWND, YQVIDEOPLAYEROPEN* record) override
    {
        // A null record counts as having no clock.
        clockAtOpen = record ? record->clock : nullptr;
        return log("Open", openAnswer);
    }
    HRESULT STDMETHODCALLTYPE Play() override { return log("Play"); }
    HRESULT STDMETHODCALLTYPE Stop() override { return log("Stop"); }
    HRESULT STDMETHODCALLTYPE Pause() override { return log("Pause"); }
    HRESULT STDMETHODCALLTYPE Seek(INT64 time) override { return log("Seek", S_OK, time); }
    HRESULT STDMETHODCALLTYPE Cue(INT64 time) override { return log("Cue", S_OK, time); }
    HRESULT STDMETHODCALLTYPE OpenFile(LPCWSTR, IUnknown*, const RECT*) override { return log("OpenFile"); }
    HRESULT STDMETHODCALLTYPE PlayPreview() override { return log("PlayPreview"); }
    HRESULT STDMETHODCALLTYPE StopPreview() override { return log("StopPreview"); }
    HRESULT STDMETHODCALLTYPE PausePreview() override { return log("PausePreview"); }
    HRESULT STDMETHODCALLTYPE SeekPreview(INT64 time) override { return log("SeekPreview", S_OK, time); }
    HRESULT STDMETHODCALLTYPE SetFileRect(const RECT*) override { return log("SetFileRect"); }
    HRESULT STDMETHODCALLTYPE SetFileOwner(HWND) override { return log("SetFileOwner"); }
    HRESULT STDMETHODCALLTYPE SetFileObject(IUnknown*) override { return log("SetFileObject"); }
    HRESULT STDMETHODCALLTYPE SetFormat(const BITMAPINFOHEADER*, DWORD_PTR) override { return log("SetFormat"); }
    HRESULT STDMETHODCALLTYPE SetFrameRate(double) override { return log("SetFrameRate"); }
    HRESULT STDMETHODCALLTYPE SetDestRect(const RECT* rect, DWORD) override
    {
        if (rect)
            dest = *rect;
        return log("SetDestRect");
    }
    HRESULT STDMETHODCALLTYPE SetOwner(HWND) override { return log("SetOwner"); }
    HRESULT STDMETHODCALLTYPE SetClock(IClock* c) override
    {
        // The new clock is referenced before the old one is released, so setting the same clock
        // again cannot drop its count to zero in between.
        if (c)
            c->AddRef();
        if (clock)
            clock->Release();
        clock = c;
        log("SetClock");
        // The clock is kept and the call logged, yet the caller is told it is not supported.
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetFrameRate(double rates[2]) override
    {
        rates[0] = rates[1] = 0;
        return log("GetFrameRate", E_NOTIMPL);
    }
    HRESULT STDMETHODCALLTYPE Reserved23(DWORD_PTR, DWORD_PTR, DWORD_PTR) override { return log("Reserved23", E_NOTIMPL); }
    HRESULT STDMETHODCALLTYPE SetOverlay(DWORD, BOOL, const YQPREVIEWOVERLAY*) override { return log("SetOverlay"); }
    HRESULT STDMETHODCALLTYPE ShowVideo(BOOL) override { return log("ShowVideo"); }
    HRESULT STDMETHODCALLTYPE SetPalette(DWORD, DWORD, const PALETTEENTRY*) override { return log("SetPalette"); }
    void STDMETHODCALLTYPE Destroy(DWORD) override { log("Destroy"); }

private:
    HRESULT log(const char* name, HRESULT answer = S_OK, INT64 time = -1)
    {
        std::string s = name;
        // The default -1 means no time: Seek(0) gives "Seek 0", while Play gives just "Play".
        if (time >= 0)
            s += " " + std::to_string(time);
        calls.push_back(s);
        return answer;
    }
};

}  // namespace testplayer
