// The Windows half of interop/journeymix_test.py and fxtabs_test.py: talun.exe opens the
// script's project and is worked as a user works it, through the system's
// input queue, one step file after another ("mix-0.txt", "mix-1.txt", ...,
// each ended with "end"), so that the script can plan each step from the
// pictures of the one before.  A step's lines:
//   click X Y | drag X0 Y0 X1 Y1 | wheel X Y NOTCHES   in the Tracks window
//   keys MODS K                                       keys ("-", "ctrl", "ctrlshift";
//                                                     K a character, "up" or "down")
//       (each of these waited for until the Tracks window shows it, unless
//       the line ends with " unseen")
//   picture NAME            the Tracks window, once it holds still
//   mixerpicture NAME       the Mixer pane
//   mixerdrag X0 Y0 X1 Y1   a drag in the Mixer pane
//   fx X Y NAME...          a click on a track's FX button in the Tracks
//                           window; in the plug-in chooser it opens, each
//                           named plug-in chosen and added, then OK; the
//                           chain window's title goes to "chain.txt"
//   eqband BAND GAIN        on the chain window's EQ page: band BAND (0 is
//                           the first in its list) chosen, GAIN typed into
//                           its gain box, Tab
//   chaininfo NAME          the chain window pictured (NAME.pic) and its
//                           plug-in tabs' selection, strip and page (NAME.txt)
//   chainclick X Y          a click in the chain window
//   chainclose              Escape in the chain window
//   saved                   until the project file is written again
//   closesave               the frame closed, its save question answered Yes
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <stdio.h>
#include <algorithm>
#include <string.h>
#include <string>
#include <vector>
#include "programdriver.h"
#include "renderasdriver.h"

using namespace programdriver;

namespace {

constexpr int kEqBandTabs = 4042, kEqGainBox = 4007, kEqFrequencyBox = 4009, kEqWidthBox = 4008;
constexpr int kPluginTabs = 205, kCompressorMeter = 2014;
constexpr UINT kTabsGetSel = 0x601;

// The texts of a list view of the program, read through a buffer in its
// memory.
std::vector<std::string> listTexts(const Program& program, HWND list)
{
    std::vector<std::string> texts;
    const int n = (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
    for (int i = 0; i < n; ++i) {
        const size_t textAt = sizeof(LVITEMA), size = textAt + 260;
        unsigned char* remote = static_cast<unsigned char*>(
            VirtualAllocEx(program.process(), nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        if (!remote)
            break;
        LVITEMA item{};
        item.iSubItem = 0;
        item.cchTextMax = 259;
        item.pszText = reinterpret_cast<char*>(remote + textAt);
        std::vector<unsigned char> local(size, 0);
        memcpy(local.data(), &item, sizeof item);
        std::string text;
        if (WriteProcessMemory(program.process(), remote, local.data(), size, nullptr) &&
            SendMessageA(list, LVM_GETITEMTEXTA, (WPARAM)i, reinterpret_cast<LPARAM>(remote)) >= 0 &&
            ReadProcessMemory(program.process(), remote, local.data(), size, nullptr)) {
            local[size - 1] = 0;
            text = reinterpret_cast<const char*>(local.data() + textAt);
        }
        VirtualFreeEx(program.process(), remote, 0, MEM_RELEASE);
        texts.push_back(text);
    }
    return texts;
}

// The middle of a list view item's label, in the list's client
// coordinates.
bool itemCentre(const Program& program, HWND list, int index, POINT* p)
{
    RECT r{LVIR_LABEL, 0, 0, 0};
    std::vector<unsigned char> buffer(sizeof(RECT));
    memcpy(buffer.data(), &r, sizeof r);
    if (!sendWithBuffer(program, list, LVM_GETITEMRECT, (WPARAM)index, buffer))
        return false;
    memcpy(&r, buffer.data(), sizeof r);
    *p = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    return true;
}

// In the open chooser: each named plug-in clicked in its list and added,
// then OK; whether all went in and the chooser ended.
bool chooseInChooser(const Program& program, HWND chooser, const std::vector<std::string>& names)
{
    HWND explorer = nullptr;
    EnumChildWindows(chooser, findExplorer, reinterpret_cast<LPARAM>(&explorer));
    HWND list = explorer ? GetDlgItem(explorer, 4) : nullptr;
    HWND content = plugInChooserContent(chooser);
    HWND add = GetDlgItem(content, 210), ok = GetDlgItem(content, 214);
    if (!list || !add || !ok)
        return false;
    dialogtest::waitFor([&] { return SendMessageA(list, LVM_GETITEMCOUNT, 0, 0) > 0; }, 8000);
    std::vector<std::string> texts = listTexts(program, list);
    // The chooser opens at the track's folder: the effects are in its "FX"
    // folder, opened with a double click.
    for (size_t i = 0; i < texts.size(); ++i) {
        if (texts[i] != "FX")
            continue;
        POINT p{};
        if (!itemCentre(program, list, (int)i, &p))
            return false;
        SetForegroundWindow(chooser);
        doubleClickAt(list, p);
        dialogtest::waitFor(
            [&] {
                texts = listTexts(program, list);
                return !texts.empty() && std::find(texts.begin(), texts.end(), "FX") == texts.end();
            },
            8000);
        break;
    }
    // The folder's items come in as they are found: the list is read again
    // until it holds still.
    for (int i = 0; i < 20; ++i) {
        Sleep(400);
        const std::vector<std::string> again = listTexts(program, list);
        if (again == texts)
            break;
        texts = again;
    }
    for (const std::string& name : names) {
        int index = -1;
        for (size_t i = 0; i < texts.size(); ++i)
            if (texts[i].find(name) != std::string::npos && index < 0)
                index = (int)i;
        if (index < 0) {
            ADD_FAILURE() << "the chooser lists " << name;
            for (const std::string& t : texts)
                printf("listed: %s\n", t.c_str());
            return false;
        }
        bool picked = false;
        for (int attempt = 0; attempt < 4 && !picked; ++attempt) {
            SetForegroundWindow(chooser);
            POINT p{};
            if (!itemCentre(program, list, index, &p))
                return false;
            ClientToScreen(list, &p);
            clickAt(p);
            picked = dialogtest::waitFor(
                [&] {
                    return IsWindowEnabled(add) &&
                           (SendMessageA(list, LVM_GETITEMSTATE, (WPARAM)index, LVIS_SELECTED) & LVIS_SELECTED);
                },
                2000);
        }
        if (!picked)
            return false;
        SetForegroundWindow(chooser);
        clickAt(centreOf(add));
        Sleep(800);
    }
    clickAt(centreOf(ok));
    return dialogtest::waitFor([&] { return !IsWindow(chooser) || !IsWindowVisible(chooser); }, 8000);
}

void runFx(const Program& program, HWND frame, HWND tracks, POINT at, const std::vector<std::string>& names)
{
    // The chooser and the chain window are the frame's: a frame kept above
    // every other window would hide them.
    SetWindowPos(frame, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    HWND chooser = nullptr;
    for (int attempt = 0; attempt < 3 && !chooser; ++attempt) {
        SetForegroundWindow(frame);
        Sleep(300);
        clickWith(tracks, at, {});
        dialogtest::waitFor(
            [&] {
                chooser = findPlugInChooser();
                return chooser != nullptr;
            },
            8000);
    }
    ASSERT_NE(chooser, nullptr) << "the FX button of a track without effects opens the chooser";
    EXPECT_TRUE(guitest::savePng(guitest::capture(chooser), "talun_exe_journey_chooser"));
    ASSERT_TRUE(chooseInChooser(program, chooser, names)) << "the chooser adds the effects and ends";
    HWND chain = nullptr;
    ASSERT_TRUE(dialogtest::waitFor([&] { return (chain = shownWindowTitled(program, "FX")) != nullptr; }, 8000))
        << "the track's chain window opens";
    EXPECT_TRUE(guitest::savePng(guitest::capture(chain), "talun_exe_journey_chain"));
    if (FILE* f = fopen(outPath("chain.txt.tmp").c_str(), "w")) {
        fprintf(f, "%s\n", guitest::windowText(chain).c_str());
        fclose(f);
        MoveFileExA(outPath("chain.txt.tmp").c_str(), outPath("chain.txt").c_str(), MOVEFILE_REPLACE_EXISTING);
    }
}

void setEqBand(const Program& program, int band, const char* gain)
{
    HWND chain = shownWindowTitled(program, "FX");
    ASSERT_NE(chain, nullptr) << "the chain window is open";
    HWND tabs = nullptr, box = nullptr;
    ASSERT_TRUE(dialogtest::waitFor(
        [&] {
            tabs = descendantWithId(chain, kEqBandTabs);
            box = descendantWithId(chain, kEqGainBox);
            return tabs && box && IsWindowVisible(tabs) && IsWindowVisible(box);
        },
        8000))
        << "the chain window shows the EQ's page";
    // The band tabs under the page, the first selected: a click on it and
    // the Right key to the band.
    SetForegroundWindow(chain);
    Sleep(200);
    RECT r;
    GetWindowRect(tabs, &r);
    clickAt(POINT{r.left + 12, (r.top + r.bottom) / 2});
    Sleep(300);
    for (int i = 0; i < band; ++i) {
        guitest::typeKeys({VK_RIGHT});
        Sleep(200);
    }
    ASSERT_TRUE(dialogtest::waitFor([&] { return SendMessageA(tabs, kTabsGetSel, 0, 0) == band; }, 3000))
        << "band " << band << "'s tab is chosen";
    Sleep(300);
    clickAt(centreOf(box));
    Sleep(300);
    guitest::typeKeys({VK_END});
    for (int i = 0; i < 12; ++i)
        guitest::typeKeys({VK_BACK});
    typeCharacters(gain);
    guitest::typeKeys({VK_TAB});
    Sleep(800);
    // What the page shows of the band, for the script's judge.
    const std::string shown = editText(descendantWithId(chain, kEqFrequencyBox)) + " " + editText(box) + " " +
                              editText(descendantWithId(chain, kEqWidthBox));
    printf("band %d: frequency, gain and width \"%s\"\n", band, shown.c_str());
    if (FILE* f = fopen(outPath("eq.txt.tmp").c_str(), "w")) {
        fprintf(f, "%s\n", shown.c_str());
        fclose(f);
        MoveFileExA(outPath("eq.txt.tmp").c_str(), outPath("eq.txt").c_str(), MOVEFILE_REPLACE_EXISTING);
    }
    EXPECT_TRUE(guitest::savePng(guitest::capture(chain), "talun_exe_journey_eq"));
}

// The chain window as its picture shows it, for the script: NAME.pic of
// its client area and NAME.txt with the plug-in tabs' selection and count,
// the strip's rectangle in the window's client coordinates, and which
// plug-in's page shows ("eq", "compressor" or "none").
void chainInfo(const Program& program, const char* name)
{
    HWND chain = shownWindowTitled(program, "FX");
    ASSERT_NE(chain, nullptr) << "the chain window is open";
    Sleep(500);
    EXPECT_TRUE(pictureSettles(chain));
    EXPECT_TRUE(writePicture(chain, (std::string(name) + ".pic").c_str()));
    EXPECT_TRUE(guitest::savePng(guitest::capture(chain), (std::string("talun_exe_") + name).c_str()));
    HWND tabs = descendantWithId(chain, kPluginTabs);
    ASSERT_NE(tabs, nullptr) << "the chain window has its plug-in tabs";
    RECT r;
    GetWindowRect(tabs, &r);
    MapWindowPoints(nullptr, chain, reinterpret_cast<POINT*>(&r), 2);
    const auto shown = [&](int id) {
        HWND c = descendantWithId(chain, id);
        return c && IsWindowVisible(c);
    };
    const char* page = shown(kEqGainBox) ? "eq" : shown(kCompressorMeter) ? "compressor" : "none";
    const std::string path = outPath((std::string(name) + ".txt").c_str());
    if (FILE* f = fopen((path + ".tmp").c_str(), "w")) {
        fprintf(f, "%d %ld %ld %ld %ld %s\n", (int)SendMessageA(tabs, kTabsGetSel, 0, 0), r.left, r.top, r.right,
                r.bottom, page);
        fclose(f);
        MoveFileExA((path + ".tmp").c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
    }
}

void closeSaving(const Program& program, HWND frame)
{
    PostMessageA(frame, WM_CLOSE, 0, 0);
    HWND box = nullptr;
    dialogtest::waitFor(
        [&] {
            box = dialogtest::waitForDialog(program.uiThread(), nullptr, 0);
            return box != nullptr || program.waitForExit(0) != STILL_ACTIVE;
        },
        kStartMs);
    ASSERT_NE(box, nullptr) << "the close asks about the changes";
    printf("asked at close: \"%s\" %s\n", guitest::windowText(box).c_str(), childTexts(box).c_str());
    EXPECT_TRUE(guitest::savePng(guitest::capture(box), "talun_exe_journey_savequestion"));
    dialogtest::pressButton(box, IDYES);
    EXPECT_EQ(program.waitForExit(kStartMs), 0u);
}

}  // namespace

TEST(DISABLED_ProgramJourney, WorksTheMixAsTheScriptSays)
{
    const char* project = getenv("TALUN_PROJECT");
    ASSERT_NE(project, nullptr);
    Program program(std::string("\"/OPEN:") + project + "\"");
    HWND frame = nullptr, tracks = nullptr;
    ASSERT_NO_FATAL_FAILURE(waitForSettledTracks(program, &frame, &tracks));
    ASSERT_TRUE(writePicture(tracks, "mix-open.pic"));
    HWND mixer = paneTitled(paneWindows(program, frame), "Mixer");
    FILETIME written = writeTime(project);
    bool closed = false;
    for (int step = 0; !closed && step < 40; ++step) {
        const std::string name = "mix-" + std::to_string(step) + ".txt";
        const std::string script = waitForScript(name.c_str());
        ASSERT_NE(script.find("end"), std::string::npos) << "the script writes " << name;
        for (const char* p = script.c_str(); p && *p; p = strchr(p, '\n') ? strchr(p, '\n') + 1 : nullptr) {
            const std::string line(p, strcspn(p, "\n"));
            char arg[64] = "";
            int x0 = 0, y0 = 0, x1 = 0, y1 = 0, n = 0;
            if (line == "end")
                break;
            // The chain window is a popup that ends when the frame comes to
            // the front (as a picture of the Tracks window brings it): its
            // lines leave the frame where it is.
            const bool inChain = line.rfind("eqband", 0) == 0 || line.rfind("chain", 0) == 0;
            if (!inChain)
                SetForegroundWindow(frame);
            const std::vector<uint32_t> before = inChain ? std::vector<uint32_t>() : guitest::capture(tracks).pixels;
            const bool gesture = scriptGesture(tracks, p);
            if (gesture) {
                // waited for below
            } else if (sscanf(p, "picture %63s", arg) == 1) {
                EXPECT_TRUE(pictureSettles(tracks));
                EXPECT_TRUE(writePicture(tracks, arg)) << arg;
            } else if (sscanf(p, "mixerpicture %63s", arg) == 1) {
                ASSERT_NE(mixer, nullptr) << "the Mixer pane shows";
                EXPECT_TRUE(pictureSettles(mixer));
                EXPECT_TRUE(writePicture(mixer, arg)) << arg;
            } else if (sscanf(p, "mixerdrag %d %d %d %d", &x0, &y0, &x1, &y1) == 4) {
                ASSERT_NE(mixer, nullptr);
                const std::vector<uint32_t> was = guitest::capture(mixer).pixels;
                dragFromTo(mixer, POINT{x0, y0}, POINT{x1, y1});
                EXPECT_TRUE(pictureChangesAndSettles(mixer, was)) << "the Mixer shows the drag";
            } else if (sscanf(p, "fx %d %d", &x0, &y0) == 2) {
                std::vector<std::string> names;
                int skip = 0;
                sscanf(p, "fx %*d %*d %n", &skip);
                for (const char* q = p + skip; *q && *q != '\n';) {
                    const char* e = strpbrk(q, ",\n");
                    const size_t len = e ? (size_t)(e - q) : strlen(q);
                    names.emplace_back(q, len);
                    q = (e && *e == ',') ? e + 1 : q + len;
                }
                ASSERT_NO_FATAL_FAILURE(runFx(program, frame, tracks, POINT{x0, y0}, names));
            } else if (sscanf(p, "eqband %d %63s", &n, arg) == 2) {
                ASSERT_NO_FATAL_FAILURE(setEqBand(program, n, arg));
            } else if (sscanf(p, "chaininfo %63s", arg) == 1) {
                ASSERT_NO_FATAL_FAILURE(chainInfo(program, arg));
            } else if (sscanf(p, "chainclick %d %d", &x0, &y0) == 2) {
                HWND chain = shownWindowTitled(program, "FX");
                ASSERT_NE(chain, nullptr);
                POINT at{x0, y0};
                ClientToScreen(chain, &at);
                clickAt(at);
                Sleep(800);
            } else if (line == "chainclose") {
                HWND chain = shownWindowTitled(program, "FX");
                ASSERT_NE(chain, nullptr);
                SetForegroundWindow(chain);
                Sleep(200);
                guitest::typeKeys({VK_ESCAPE});
                EXPECT_TRUE(dialogtest::waitFor([&] { return !IsWindow(chain) || !IsWindowVisible(chain); }, 8000))
                    << "Escape ends the chain window";
                SetWindowPos(frame, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
            } else if (line == "saved") {
                EXPECT_TRUE(writtenSince(project, written)) << "the project file is written again";
                written = writeTime(project);
            } else if (line == "closesave") {
                ASSERT_NO_FATAL_FAILURE(closeSaving(program, frame));
                closed = true;
                break;
            } else {
                ADD_FAILURE() << "a line the Windows half does not know: " << line;
                continue;
            }
            if (!gesture)
                continue;
            if (line.size() > 7 && line.compare(line.size() - 7, 7, " unseen") == 0)
                Sleep(700);
            else
                EXPECT_TRUE(pictureChangesAndSettles(tracks, before)) << "the window shows the gesture: " << line;
        }
    }
    EXPECT_TRUE(closed) << "the script ends with closesave";
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
}
