// dialogdriver.h - drives the modal dialogs of a test from a helper thread.
//
// The test thread opens a modal dialog; the driver thread finds the
// dialog's window (class "#32770") among the test thread's windows, reads
// and presses its controls and saves screenshots.  Every wait is bounded,
// and a driver that gives up closes whatever dialog it finds so that the
// test thread never hangs.
#pragma once
#include <windows.h>
#include <stdio.h>
#include <string>
#include <thread>
#include <functional>
#include <vector>

namespace dialogtest {

inline std::string className(HWND w)
{
    char cls[64] = "";
    GetClassNameA(w, cls, sizeof(cls));
    return cls;
}

inline std::string windowText(HWND w)
{
    int n = GetWindowTextLengthA(w);
    std::string s((size_t)n + 1, '\0');
    if (n > 0)
        GetWindowTextA(w, &s[0], n + 1);
    s.resize((size_t)n);
    return s;
}

inline std::string itemText(HWND dlg, int id)
{
    HWND item = GetDlgItem(dlg, id);
    return item ? windowText(item) : std::string("<no control>");
}

struct FindData {
    const char* caption;
    HWND found;
};

inline BOOL CALLBACK findDialogProc(HWND w, LPARAM lp)
{
    FindData* d = reinterpret_cast<FindData*>(lp);
    if (IsWindowVisible(w) && className(w) == "#32770" && (!d->caption || windowText(w) == d->caption)) {
        d->found = w;
        return FALSE;
    }
    return TRUE;
}

// A visible dialog of the thread (with that caption when given), waiting up to timeoutMs.
inline HWND waitForDialog(DWORD threadId, const char* caption = nullptr, int timeoutMs = 10000)
{
    for (int waited = 0; waited <= timeoutMs; waited += 20) {
        FindData d{caption, nullptr};
        EnumThreadWindows(threadId, findDialogProc, (LPARAM)&d);
        if (d.found) {
            if (timeoutMs > 0)
                Sleep(150);  // let it finish painting
            return d.found;
        }
        Sleep(20);
    }
    return nullptr;
}

// Waits until the condition holds, up to timeoutMs.
inline bool waitFor(const std::function<bool()>& cond, int timeoutMs = 5000)
{
    for (int waited = 0; waited <= timeoutMs; waited += 20) {
        if (cond())
            return true;
        Sleep(20);
    }
    return false;
}

// Presses a button of the dialog as a click would.
inline void pressButton(HWND dlg, int id)
{
    PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(dlg, id));
}

// The folder of the test program's build: screenshots go to its "screenshots" sub-folder.
inline std::string screenshotDir()
{
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string dir(exe);
    dir.resize(dir.rfind('\\'));            // ...\bin
    dir.resize(dir.rfind('\\') + 1);        // build folder
    dir += "screenshots";
    CreateDirectoryA(dir.c_str(), nullptr);
    return dir;
}

// Saves the window's screen area as a 24-bit .bmp in the screenshot folder.
inline bool saveScreenshot(HWND w, const char* name)
{
    RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
    Sleep(200);
    RECT r;
    if (!GetWindowRect(w, &r))
        return false;
    const int width = r.right - r.left, height = r.bottom - r.top;
    if (width <= 0 || height <= 0)
        return false;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
    GdiFlush();
    const DWORD stride = ((DWORD)width * 3 + 3) & ~3u;
    const DWORD imageSize = stride * (DWORD)height;
    BITMAPFILEHEADER fh{};
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof(fh) + sizeof(bi.bmiHeader);
    fh.bfSize = fh.bfOffBits + imageSize;
    bi.bmiHeader.biSizeImage = imageSize;
    std::string path = screenshotDir() + "\\" + name;
    FILE* f = fopen(path.c_str(), "wb");
    bool ok = f && fwrite(&fh, sizeof(fh), 1, f) == 1 && fwrite(&bi.bmiHeader, sizeof(bi.bmiHeader), 1, f) == 1 &&
              fwrite(bits, 1, imageSize, f) == imageSize;
    if (f)
        fclose(f);
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return ok;
}

// Closes every visible dialog of the thread (used when a driver gives up).
inline void closeDialogsOf(DWORD threadId)
{
    // A dialog that was just answered goes away on its own.
    for (int waited = 0; waited < 3000 && waitForDialog(threadId, nullptr, 0); waited += 20)
        Sleep(20);
    for (int i = 0; i < 10; ++i) {
        HWND d = waitForDialog(threadId, nullptr, 0);
        if (!d)
            return;
        PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
        PostMessageA(d, WM_COMMAND, IDOK, 0);
        PostMessageA(d, WM_CLOSE, 0, 0);
        Sleep(200);
    }
}

// Runs the driver on its own thread for the dialogs of the creating thread.
// Failures are collected as texts, checked on the test thread after join().
class Driver {
public:
    explicit Driver(std::function<void(Driver&, DWORD)> body)
        : target_(GetCurrentThreadId()), thread_([this, body] {
              body(*this, target_);
              closeDialogsOf(target_);
          })
    {
    }
    ~Driver() { join(); }
    void join()
    {
        if (thread_.joinable())
            thread_.join();
    }
    void fail(const std::string& what) { failures_.push_back(what); }
    bool expect(bool cond, const std::string& what)
    {
        if (!cond)
            fail(what);
        return cond;
    }
    void expectEq(const std::string& actual, const std::string& expected, const std::string& what)
    {
        if (actual != expected)
            fail(what + ": got \"" + actual + "\", expected \"" + expected + "\"");
    }
    std::string failures()
    {
        join();
        std::string all;
        for (auto& f : failures_)
            all += f + "\n";
        return all;
    }

private:
    DWORD target_;
    std::vector<std::string> failures_;
    std::thread thread_;
};

}  // namespace dialogtest
