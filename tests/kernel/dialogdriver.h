// dialogdriver.h - drives the modal dialogs of a test from a helper thread.
//
// The test thread opens a modal dialog; the driver thread finds the
// dialog's window (class "#32770") among the test thread's windows, reads
// and presses its controls (windowcapture.h takes its screenshots).  Every
// wait is bounded, and a driver that gives up closes whatever dialog it
// finds so that the test thread never hangs.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <prsht.h>
#include <stdio.h>
#include <string>
#include <thread>
#include <functional>
#include <vector>
#include "windowcapture.h"

namespace dialogtest {

using guitest::className;
using guitest::windowText;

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

// A visible dialog of the thread (with that caption when given), waiting up to
// timeoutMs: generous, for a loaded machine shows a dialog late.
inline HWND waitForDialog(DWORD threadId, const char* caption = nullptr, int timeoutMs = 30000)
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

// The texts of a combo box's items.
inline std::vector<std::string> comboItems(HWND dlg, int id)
{
    std::vector<std::string> items;
    LRESULT n = SendDlgItemMessageA(dlg, id, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        char text[128] = {};
        SendDlgItemMessageA(dlg, id, CB_GETLBTEXT, (WPARAM)i, (LPARAM)text);
        items.push_back(text);
    }
    return items;
}

// The text of a combo box's selected item ("" with none).
inline std::string comboSelection(HWND combo)
{
    char b[300] = {};
    LRESULT i = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    if (i != CB_ERR)
        SendMessageA(combo, CB_GETLBTEXT, i, (LPARAM)b);
    return b;
}

// The title of a property sheet's tab.
inline std::string tabTitle(HWND sheet, int index)
{
    HWND tabs = (HWND)SendMessageA(sheet, PSM_GETTABCONTROL, 0, 0);
    char text[64] = {};
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(tabs, TCM_GETITEMA, index, (LPARAM)&item);
    return text;
}

// Presses a button of the dialog as a click would.
inline void pressButton(HWND dlg, int id)
{
    PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(dlg, id));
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
