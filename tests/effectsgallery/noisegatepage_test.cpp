// The noise gate's property page in a property frame as a host shows it:
// it shows the gate's parameters, and every edit, scroll and drag goes
// straight into the filter.
#include "gallery.h"

#include <olectl.h>
#include <yqcorv1.h>

#include <string>

#include "slider.h"
#include "windowcapture.h"

using gallery::Host;
using gallery::Library;

namespace {

struct Seen {
    std::string threshold, attack, release;
    std::string afterRelease, afterTyped, thresholdAfter;
    INT32 releaseTyped = 0, releaseZero = 0, attackNegative = -1, thresholdScrolled = 0;
    INT32 attackBefore = 0, attackDragged = 0, attackShown = -1;
    std::string problems;
    bool found = false;
};
Seen g_seen;
HWND g_owner = nullptr;
IYqNoiseGateParams* g_params = nullptr;

std::string text(HWND page, int id)
{
    char t[64] = {};
    GetDlgItemTextA(page, id, t, sizeof t);
    return t;
}

void typeInto(HWND page, int id, const char* value)
{
    SetDlgItemTextA(page, id, value);
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), LPARAM(GetDlgItem(page, id)));
}

HWND findPage(HWND frame)
{
    HWND fader = nullptr;
    EnumChildWindows(
        frame,
        [](HWND w, LPARAM lp) -> BOOL {
            if (GetDlgCtrlID(w) == 7008) {
                *reinterpret_cast<HWND*>(lp) = w;
                return FALSE;
            }
            return TRUE;
        },
        LPARAM(&fader));
    return fader ? GetParent(fader) : nullptr;
}

void CALLBACK drivePage(HWND, UINT, UINT_PTR timer, DWORD)
{
    HWND frame = nullptr;
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT))
        if (IsWindowVisible(w) && findPage(w)) {
            frame = w;
            break;
        }
    if (!frame)
        return;
    KillTimer(nullptr, timer);
    HWND page = findPage(frame);
    g_seen.found = true;
    g_seen.threshold = text(page, 7005);
    g_seen.attack = text(page, 7010);
    g_seen.release = text(page, 7009);
    typeInto(page, 7009, "9,999");
    g_params->GetRelease(&g_seen.releaseTyped);
    g_seen.afterTyped = text(page, 7009);
    typeInto(page, 7009, "0");
    g_params->GetRelease(&g_seen.releaseZero);
    typeInto(page, 7010, "-5");
    g_params->GetAttack(&g_seen.attackNegative);
    typeInto(page, 7010, "40");
    HWND fader = GetDlgItem(page, 7008);
    SendMessageA(page, WM_VSCROLL, MAKEWPARAM(SB_LINEUP, 0), LPARAM(fader));
    g_params->GetThreshold(&g_seen.thresholdScrolled);
    g_seen.thresholdAfter = text(page, 7005);
    // A real drag of the attack trackbar's thumb to the right.
    HWND attack = GetDlgItem(page, 7002);
    g_params->GetAttack(&g_seen.attackBefore);
    const auto* state = reinterpret_cast<const corv::SliderState*>(GetWindowLongPtrA(attack, 0));
    POINT thumb{(state->thumb.left + state->thumb.right) / 2, (state->thumb.top + state->thumb.bottom) / 2};
    Host::realDrag(attack, thumb, POINT{thumb.x + 60, thumb.y}, 6);
    g_seen.attackShown = int(SendMessageA(attack, corv::TRK_GETPOS, 0, 0));
    g_params->GetAttack(&g_seen.attackDragged);
    g_seen.afterRelease = text(page, 7009);
    g_seen.problems = guitest::shoot(frame, "corv_noisegate_page", {7002, 7003, 7008, 7009, 7010, 7005, 7011, 7012, 7013});
    PostMessageA(frame, WM_COMMAND, IDOK, 0);
}

}  // namespace

TEST(CorvNoiseGatePage, WritesAndReadsBackEveryParameter)
{
    NEED_DISPLAY();
    CoInitialize(nullptr);
    {
        IUnknown* gate = Library::createFilter(CLSID_CorvNoiseGate);
        ASSERT_NE(nullptr, gate);
        ASSERT_EQ(S_OK, gate->QueryInterface(IID_IYqNoiseGateParams, reinterpret_cast<void**>(&g_params)));
        // The page class from the library's own factory, for this process.
        IClassFactory* pages = Library::factory(CLSID_CorvNoiseGatePage);
        ASSERT_NE(nullptr, pages);
        DWORD cookie = 0;
        ASSERT_EQ(S_OK, CoRegisterClassObject(CLSID_CorvNoiseGatePage, pages, CLSCTX_INPROC_SERVER,
                                              REGCLS_MULTIPLEUSE, &cookie));
        Host h(500, 400, "A host of the gate");
        g_owner = h.window;
        g_seen = Seen{};
        UINT_PTR timer = SetTimer(nullptr, 0, 100, drivePage);
        CLSID page = CLSID_CorvNoiseGatePage;
        HRESULT hr = OleCreatePropertyFrame(h.window, 20, 20, L"Track Noise Gate", 1, &gate, 1, &page, 0, 0, nullptr);
        KillTimer(nullptr, timer);
        CoRevokeClassObject(cookie);
        pages->Release();
        EXPECT_EQ(S_OK, hr);
        ASSERT_TRUE(g_seen.found) << "the frame showed the page";
        EXPECT_EQ("-Inf. dB", g_seen.threshold) << "a new gate";
        EXPECT_EQ("3", g_seen.attack);
        EXPECT_EQ("100", g_seen.release);
        EXPECT_EQ(5000, g_seen.releaseTyped) << "9,999 is limited";
        EXPECT_EQ("5,000", g_seen.afterTyped);
        EXPECT_EQ(1, g_seen.releaseZero);
        EXPECT_EQ(0, g_seen.attackNegative);
        EXPECT_EQ(-799, g_seen.thresholdScrolled);
        EXPECT_EQ("-79.9 dB", g_seen.thresholdAfter);
        EXPECT_EQ(40, g_seen.attackBefore);
        EXPECT_GT(g_seen.attackDragged, 40) << "the drag to the right raised the attack";
        EXPECT_EQ(g_seen.attackShown, g_seen.attackDragged) << "the trackbar shows what the filter stored";
        EXPECT_EQ("1", g_seen.afterRelease);
        EXPECT_EQ("", g_seen.problems);
        // What the page wrote stays in the filter.
        NoiseGateParams p{};
        g_params->GetParams(&p);
        EXPECT_EQ(g_seen.attackDragged, p.attack);
        EXPECT_EQ(1, p.release);
        EXPECT_EQ(-799, p.threshold);
        g_params->Release();
        g_params = nullptr;
        gate->Release();
    }
    CoUninitialize();
}
