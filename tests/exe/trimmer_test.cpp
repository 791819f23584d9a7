// trimmer_test.cpp - (the Windows half of interop/trimmerexe_test.py) the
// Trimmer of talun.exe under real input: the program starts with the
// history its last run stored, Alt+2 brings the Trimmer forward, its
// combo's rows are written to "rows.txt", the keyboard chooses "a.wav"
// from them, a drag across the waveform selects, M adds a marker at the
// cursor and a click on the toolbar's first button saves it into the
// file; the range is selected again and copied with Ctrl+C, and the
// clipboard's private data goes to "clip.bin"; the program is closed.  "view.txt" holds where the waveform lay
// on the screen and where the click was.
#include <gtest/gtest.h>
#include <windows.h>
#include <stdio.h>
#include <functional>
#include <string>
#include <vector>
#include "typedkeys.h"
#include "windowcapture.h"
#include "quietstart.h"

namespace {

constexpr DWORD kStartMs = 60000;

bool waitUntil(const std::function<bool()>& done, DWORD ms)
{
    for (DWORD t0 = GetTickCount(); GetTickCount() - t0 < ms; Sleep(50))
        if (done())
            return true;
    return done();
}

struct Started {
    PROCESS_INFORMATION pi{};
    BOOL ok = FALSE;
    ~Started()
    {
        if (!ok)
            return;
        if (WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT) {
            TerminateProcess(pi.hProcess, 99);
            WaitForSingleObject(pi.hProcess, 20000);
        }
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
};

struct Search {
    DWORD thread;
    const char* cls;
    const char* titlePrefix;
    int id;
    HWND found;
};

BOOL CALLBACK matchChild(HWND w, LPARAM data)
{
    Search* s = reinterpret_cast<Search*>(data);
    if (s->found)
        return FALSE;
    const bool idOk = s->id == 0 || GetDlgCtrlID(w) == s->id;
    const bool clsOk = !s->cls || guitest::className(w) == s->cls;
    const bool titleOk = !s->titlePrefix || guitest::windowText(w).rfind(s->titlePrefix, 0) == 0;
    if (idOk && clsOk && titleOk && IsWindowVisible(w)) {
        s->found = w;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK matchTop(HWND w, LPARAM data)
{
    Search* s = reinterpret_cast<Search*>(data);
    if (IsWindowVisible(w) && guitest::className(w) == s->cls) {
        s->found = w;
        return FALSE;
    }
    return TRUE;
}

HWND descendant(HWND top, const char* cls, const char* titlePrefix, int id)
{
    Search s{0, cls, titlePrefix, id, nullptr};
    EnumChildWindows(top, matchChild, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

void mouseTo(POINT screen)
{
    SetCursorPos(screen.x, screen.y);
    Sleep(60);
}

void button(DWORD flags)
{
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = flags;
    SendInput(1, &in, sizeof(INPUT));
    Sleep(60);
}

void clickScreen(POINT screen)
{
    mouseTo(screen);
    button(MOUSEEVENTF_LEFTDOWN);
    button(MOUSEEVENTF_LEFTUP);
}

std::string outPath(const char* name)
{
    const char* dir = getenv("TALUN_OUT");
    return std::string(dir ? dir : ".") + "\\" + name;
}

// A row of another process's combo box (the system carries the text across
// as UTF-16).
std::string comboRow(HWND combo, LRESULT i)
{
    wchar_t row[MAX_PATH + 80] = L"";
    if (SendMessageW(combo, CB_GETLBTEXTLEN, (WPARAM)i, 0) >= (LRESULT)(sizeof(row) / sizeof(row[0])))
        return std::string();
    SendMessageW(combo, CB_GETLBTEXT, (WPARAM)i, (LPARAM)row);
    char text[2 * (MAX_PATH + 80)] = "";
    WideCharToMultiByte(CP_ACP, 0, row, -1, text, sizeof(text), nullptr, nullptr);
    return text;
}

bool writeText(const std::string& path, const std::string& text)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
    return true;
}

}  // namespace

TEST(DISABLED_TrimmerProgram, ChoosesFromTheStoredHistorySelectsAndSavesAMarker)
{
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof(self));
    std::string exe = self;
    exe = exe.substr(0, exe.find_last_of('\\') + 1) + "talun.exe";
    std::string line = "\"" + exe + "\"";
    std::vector<char> text(line.begin(), line.end());
    text.push_back(0);
    Started program;
    quietstart::quiet();
    STARTUPINFOA si{};
    si.cb = sizeof(si);
    program.ok = CreateProcessA(exe.c_str(), text.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &program.pi);
    ASSERT_TRUE(program.ok) << GetLastError();
    HWND frame = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            Search s{0, "Talun.Class.Frame", nullptr, 0, nullptr};
            EnumThreadWindows(program.pi.dwThreadId, matchTop, reinterpret_cast<LPARAM>(&s));
            frame = s.found;
            return frame != nullptr;
        },
        kStartMs))
        << "the main frame shows";
    WaitForInputIdle(program.pi.hProcess, kStartMs);
    SetForegroundWindow(frame);
    Sleep(200);

    // The first start shows the Trimmer as a tab behind the Explorer: a
    // click on its tab brings it forward (Alt+2 opens it when it is closed).
    HWND combo = nullptr;
    auto findCombo = [&] {
        combo = nullptr;
        Search s{0, nullptr, nullptr, 1076, nullptr};
        EnumThreadWindows(program.pi.dwThreadId,
                          [](HWND w, LPARAM data) -> BOOL {
                              Search* q = reinterpret_cast<Search*>(data);
                              EnumChildWindows(w, matchChild, data);
                              return q->found ? FALSE : TRUE;
                          },
                          reinterpret_cast<LPARAM>(&s));
        combo = s.found && guitest::className(s.found) == "ComboBox" ? s.found : nullptr;
        return combo != nullptr;
    };
    if (!waitUntil(findCombo, 3000)) {
        HWND strip = descendant(frame, "YqTabControl", nullptr, 0);
        POINT tab{-1, 0};
        if (strip) {
            RECT sr;
            GetWindowRect(strip, &sr);
            tab.y = (sr.top + sr.bottom) / 2;
            // The strip's hit test names the tab under a point (1: the second).
            for (LONG x = sr.left; x < sr.right && tab.x < 0; ++x)
                if (SendMessageA(strip, 0x60B, 0, MAKELPARAM(x, tab.y)) == 1)
                    tab.x = x + 4;
        }
        for (int attempt = 0; attempt < 3 && !findCombo(); ++attempt) {
            SetForegroundWindow(frame);
            Sleep(200);
            if (tab.x >= 0)
                clickScreen(tab);
            else
                guitest::typeKeys({VK_MENU, '2'});
            waitUntil(findCombo, 3000);
        }
    }
    ASSERT_TRUE(waitUntil(findCombo, 20000)) << "the Trimmer's history shows";
    HWND pane = GetParent(combo);
    HWND view = descendant(pane, "HalvornOstrel_TrackView", nullptr, 1007);
    HWND toolbar = descendant(pane, nullptr, nullptr, 1081);
    std::string children;
    for (HWND ch = GetWindow(pane, GW_CHILD); ch; ch = GetWindow(ch, GW_HWNDNEXT))
        children += guitest::className(ch) + "/" + std::to_string(GetDlgCtrlID(ch)) + (IsWindowVisible(ch) ? " " : "(hidden) ");
    ASSERT_NE(view, nullptr) << children;
    ASSERT_NE(toolbar, nullptr) << children;
    std::string rows;
    const LRESULT n = SendMessageA(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i)
        rows += comboRow(combo, i) + "\n";
    ASSERT_TRUE(writeText(outPath("rows.txt"), rows));

    // The row of a.wav, chosen with the keyboard.
    LRESULT target = -1;
    for (LRESULT i = 0; i < n && target < 0; ++i) {
        const std::string r = comboRow(combo, i);
        if (r.size() >= 6 && r.compare(r.size() - 6, 6, "\\a.wav") == 0)
            target = i;
    }
    ASSERT_GT(target, 0) << rows;
    RECT cr;
    GetWindowRect(combo, &cr);
    clickScreen(POINT{(cr.left + cr.right) / 2, (cr.top + cr.bottom) / 2});
    Sleep(300);
    const LRESULT current = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    for (LRESULT i = current < 0 ? 0 : current; i < target; ++i)
        guitest::typeKeys({VK_DOWN});
    guitest::typeKeys({VK_RETURN});
    ASSERT_TRUE(waitUntil([&] { return SendMessageA(combo, CB_GETCURSEL, 0, 0) == target; }, 20000))
        << "a.wav is chosen";
    Sleep(1500);  // the waveform's peaks are built by a job

    // A drag across the middle of the view's data area, then a click at a
    // third of it and M.
    RECT vr;
    GetClientRect(view, &vr);
    POINT a{vr.right * 3 / 10, vr.bottom / 2}, b{vr.right * 6 / 10, vr.bottom / 2}, c{vr.right / 3, vr.bottom / 2};
    ClientToScreen(view, &a);
    ClientToScreen(view, &b);
    ClientToScreen(view, &c);
    // A press at a, moves to b in ten steps, a release.
    auto dragAcross = [&] {
        mouseTo(a);
        button(MOUSEEVENTF_LEFTDOWN);
        for (int i = 1; i <= 10; ++i)
            mouseTo(POINT{a.x + (b.x - a.x) * i / 10, a.y});
        button(MOUSEEVENTF_LEFTUP);
        Sleep(300);
    };
    dragAcross();
    guitest::Shot selected = guitest::capture(GetAncestor(view, GA_ROOT));
    EXPECT_TRUE(guitest::savePng(selected, "talun_exe_trimmer_selection"));
    clickScreen(c);
    Sleep(200);
    guitest::typeKeys({'M'});
    Sleep(300);
    // The toolbar's first button: Save.
    RECT tr;
    GetWindowRect(toolbar, &tr);
    const LONG h = tr.bottom - tr.top;
    clickScreen(POINT{tr.left + h / 2, tr.top + h / 2});
    Sleep(1000);

    // The same range selected again and copied with Ctrl+C: the clipboard's
    // private format, rendered by the program when asked, goes to
    // "clip.bin".
    dragAcross();
    guitest::typeKeys({VK_CONTROL, 'C'});
    Sleep(500);
    const UINT clipFormat = RegisterClipboardFormatA("Halvorn Ostrel Talun Data");
    std::string clip;
    waitUntil([&] {
        if (!IsClipboardFormatAvailable(clipFormat) || !OpenClipboard(nullptr))
            return false;
        if (HANDLE data = GetClipboardData(clipFormat)) {
            const SIZE_T n = GlobalSize(data);
            if (const char* p = static_cast<const char*>(GlobalLock(data))) {
                clip.assign(p, p + n);
                GlobalUnlock(data);
            }
        }
        CloseClipboard();
        return !clip.empty();
    }, 10000);
    EXPECT_FALSE(clip.empty()) << "Ctrl+C put the selection on the clipboard";
    ASSERT_TRUE(writeText(outPath("clip.bin"), clip));
    RECT viewScreen;
    GetWindowRect(view, &viewScreen);
    char where[200];
    snprintf(where, sizeof(where), "%ld %ld %ld %ld %ld\n", viewScreen.left, viewScreen.right, a.x, b.x, c.x);
    ASSERT_TRUE(writeText(outPath("view.txt"), where));

    // Close: a question about the project's changes is answered No.
    PostMessageA(frame, WM_CLOSE, 0, 0);
    waitUntil([&] {
        if (WaitForSingleObject(program.pi.hProcess, 0) == WAIT_OBJECT_0)
            return true;
        HWND box = nullptr;
        Search s{0, "#32770", nullptr, 0, nullptr};
        EnumThreadWindows(program.pi.dwThreadId, matchTop, reinterpret_cast<LPARAM>(&s));
        box = s.found;
        if (box)
            if (HWND no = descendant(box, "Button", "&No", 0))
                PostMessageA(box, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(no), BN_CLICKED), (LPARAM)no);
        return false;
    }, kStartMs);
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(program.pi.hProcess, &code);
    EXPECT_EQ(0u, code) << "the program ends";
}
