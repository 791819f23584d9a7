// The noise gate's property page in a property frame as a host shows it:
// it shows the gate's parameters, and every edit, scroll and drag goes
// straight into the filter.
#include "gallery.h"

#include <olectl.h>
#include <yqcorv1.h>

#include <string>

#include "windowcapture.h"

using gallery::Host;
using gallery::Library;
using gallery::text;
using gallery::thumbOf;
using gallery::typeInto;

TEST(CorvNoiseGatePage, WritesAndReadsBackEveryParameter)
{
    NEED_DISPLAY();
    CoInitialize(nullptr);
    IUnknown* gate = Library::createFilter(CLSID_CorvNoiseGate);
    ASSERT_NE(nullptr, gate);
    IYqNoiseGateParams* params = nullptr;
    ASSERT_EQ(S_OK, gate->QueryInterface(IID_IYqNoiseGateParams, reinterpret_cast<void**>(&params)));
    Host h(500, 400, "A host of the gate");
    bool shown = false;
    INT32 v = 0;
    auto drive = [&](HWND frame, HWND page) {
        EXPECT_EQ("-Inf. dB", text(page, 7005)) << "a new gate";
        EXPECT_EQ("3", text(page, 7010));
        EXPECT_EQ("100", text(page, 7009));
        typeInto(page, 7009, "9,999");
        params->GetRelease(&v);
        EXPECT_EQ(5000, v) << "9,999 is limited";
        EXPECT_EQ("5,000", text(page, 7009));
        typeInto(page, 7009, "0");
        params->GetRelease(&v);
        EXPECT_EQ(1, v);
        typeInto(page, 7010, "-5");
        params->GetAttack(&v);
        EXPECT_EQ(0, v) << "a negative attack stores 0";
        typeInto(page, 7010, "40");
        SendMessageA(page, WM_VSCROLL, MAKEWPARAM(SB_LINEUP, 0), LPARAM(GetDlgItem(page, 7008)));
        params->GetThreshold(&v);
        EXPECT_EQ(-799, v);
        EXPECT_EQ("-79.9 dB", text(page, 7005));
        // A real drag of the attack trackbar's thumb to the right.
        HWND attack = GetDlgItem(page, 7002);
        POINT thumb = thumbOf(attack);
        Host::realDrag(attack, thumb, POINT{thumb.x + 60, thumb.y}, 6);
        params->GetAttack(&v);
        EXPECT_GT(v, 40) << "the drag to the right raised the attack";
        EXPECT_EQ(SendMessageA(attack, corv::TRK_GETPOS, 0, 0), v) << "the trackbar shows what the filter stored";
        EXPECT_EQ(std::to_string(v), text(page, 7010));
        EXPECT_EQ("", guitest::shoot(frame, "corv_noisegate_page",
                                     {7002, 7003, 7008, 7009, 7010, 7005, 7011, 7012, 7013}));
    };
    EXPECT_EQ(S_OK, gallery::runPropertyFrame(h.window, gate, CLSID_CorvNoiseGatePage, 7008, drive, &shown));
    EXPECT_TRUE(shown) << "the frame showed the page";
    // What the page wrote stays in the filter.
    NoiseGateParams p{};
    params->GetParams(&p);
    EXPECT_GT(p.attack, 40);
    EXPECT_EQ(1, p.release);
    EXPECT_EQ(-799, p.threshold);
    params->Release();
    gate->Release();
    CoUninitialize();
}
