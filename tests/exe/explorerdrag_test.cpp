// The Windows half of the journey's drag (interop/journey_test.py):
// talun.exe opens TALUN_PROJECT; in the docked Explorer a click into its
// path box, TALUN_PATTERN typed and Return list the one file; the file's
// row is dragged with the mouse onto the Tracks window below its last
// track, which puts it on a new track; the close asks whether to save the
// changed project and Yes saves it.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <string>
#include <vector>
#include "programdriver.h"

using namespace programdriver;

namespace {

BOOL CALLBACK findExplorerControl(HWND w, LPARAM data)
{
    if (guitest::className(w) == "YqKrn_ExplorerEx_Class" && IsWindowVisible(w)) {
        *reinterpret_cast<HWND*>(data) = w;
        return FALSE;
    }
    return TRUE;
}

// The mouse moved to a screen point through the system's input queue.
void moveTo(POINT pt)
{
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dx = (LONG)((pt.x * 65535LL) / (GetSystemMetrics(SM_CXSCREEN) - 1));
    in.mi.dy = (LONG)((pt.y * 65535LL) / (GetSystemMetrics(SM_CYSCREEN) - 1));
    in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &in, sizeof(INPUT));
}

// A drag of a list's row as a user makes it: the press, a few pixels to
// start the drag, then the way to the target in steps, and the release.
void dragRow(POINT from, POINT to)
{
    moveTo(from);
    Sleep(200);
    INPUT press{};
    press.type = INPUT_MOUSE;
    press.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    SendInput(1, &press, sizeof(INPUT));
    Sleep(200);
    for (int i = 1; i <= 4; ++i) {
        moveTo(POINT{from.x + 3 * i, from.y + 3 * i});
        Sleep(60);
    }
    Sleep(300);
    for (int i = 1; i <= 20; ++i) {
        moveTo(POINT{from.x + (to.x - from.x) * i / 20, from.y + (to.y - from.y) * i / 20});
        Sleep(60);
    }
    Sleep(400);
    INPUT release{};
    release.type = INPUT_MOUSE;
    release.mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(1, &release, sizeof(INPUT));
}

}  // namespace

TEST(DISABLED_ProgramExplorerDrag, DragsAFileOntoANewTrack)
{
    const char* project = getenv("TALUN_PROJECT");
    const char* pattern = getenv("TALUN_PATTERN");
    ASSERT_TRUE(project && pattern);
    Program program(std::string("\"/OPEN:") + project + "\"");
    HWND frame = nullptr, tracks = nullptr;
    ASSERT_NO_FATAL_FAILURE(waitForSettledTracks(program, &frame, &tracks));
    HWND explorer = nullptr;
    ASSERT_TRUE(dialogtest::waitFor(
        [&] {
            explorer = nullptr;
            EnumChildWindows(frame, findExplorerControl, reinterpret_cast<LPARAM>(&explorer));
            return explorer && IsWindowEnabled(explorer);
        },
        kStartMs))
        << "the Explorer shows";
    HWND combo = GetDlgItem(explorer, 2), list = GetDlgItem(explorer, 4);
    ASSERT_TRUE(combo && list);
    HWND edit = FindWindowExA(FindWindowExA(combo, nullptr, "ComboBox", nullptr), nullptr, "Edit", nullptr);
    ASSERT_NE(edit, nullptr);
    bool listed = false;
    for (int attempt = 0; attempt < 3 && !listed; ++attempt) {
        SetForegroundWindow(frame);
        Sleep(200);
        RECT r;
        GetWindowRect(edit, &r);
        clickAt(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        Sleep(200);
        guitest::typeKeys({VK_END});
        guitest::typeKeys({VK_SHIFT, VK_HOME});
        typeCharacters(pattern);
        guitest::typeKeys({VK_RETURN});
        listed = dialogtest::waitFor([&] { return SendMessageA(list, LVM_GETITEMCOUNT, 0, 0) == 1; }, 5000);
    }
    ASSERT_TRUE(listed) << "the Explorer lists the one file, it holds " << SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
    Sleep(500);
    std::vector<unsigned char> buffer(sizeof(RECT), 0);
    reinterpret_cast<RECT*>(buffer.data())->left = LVIR_LABEL;
    ASSERT_GT(sendWithBuffer(program, list, LVM_GETITEMRECT, 0, buffer), 0);
    const RECT item = *reinterpret_cast<const RECT*>(buffer.data());
    POINT from{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
    ClientToScreen(list, &from);
    RECT area;
    GetClientRect(tracks, &area);
    POINT to{area.right / 2, area.bottom - 60};
    ClientToScreen(tracks, &to);
    const FILETIME opened = writeTime(project);
    const std::vector<uint32_t> before = guitest::capture(tracks).pixels;
    dragRow(from, to);
    auto modified = [&] {
        const std::string caption = guitest::windowText(frame);
        return caption.size() > 2 && caption.compare(caption.size() - 2, 2, " *") == 0;
    };
    EXPECT_TRUE(dialogtest::waitFor(modified, 20000)) << "the drop changes the project";
    EXPECT_TRUE(pictureSettles(tracks));
    EXPECT_NE(guitest::capture(tracks).pixels, before) << "the Tracks window shows the dropped file";
    EXPECT_TRUE(writePicture(tracks, "j-dropped.pic"));
    // The close asks whether to save the changed project: Yes saves it.
    // (A question about background work, the new file's peaks, is
    // answered No: the work finishes and the close is tried again.)
    bool askedToSave = false;
    for (int attempt = 0; attempt < 30 && program.waitForExit(0) == STILL_ACTIVE; ++attempt) {
        PostMessageA(frame, WM_CLOSE, 0, 0);
        HWND ask = dialogtest::waitForDialog(program.uiThread(), nullptr, 3000);
        if (!ask)
            break;
        const std::string texts = childTexts(ask);
        const bool background = texts.find("background operation") != std::string::npos;
        if (!background) {
            askedToSave = true;
            EXPECT_EQ(guitest::shoot(ask, "program_close_savequestion"), "");
        }
        dialogtest::pressButton(ask, background ? IDNO : IDYES);
        dialogtest::waitFor([&] { return !IsWindow(ask); }, 5000);
        Sleep(1000);
    }
    EXPECT_TRUE(askedToSave) << "the close asks whether to save the changed project";
    const FILETIME now = writeTime(project);
    EXPECT_NE(CompareFileTime(&opened, &now), 0) << "Yes saved the project";
    EXPECT_EQ(program.waitForExit(kStartMs), 0u);
}
