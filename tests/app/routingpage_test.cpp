// routingpage_test.cpp - the Routing page: the default assignments of the
// Sound Mapper and custom modes, which cells can be clicked in each mode,
// and the page itself run as a dialog on the program's engine (the matrix
// built from the engine's device ports and buses, De&fault All, the custom
// radio) as a user sees it.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "display_check.h"
#include "mixerfixture.h"
#include "talun/engine.h"
#include "talun/routingpage.h"
#include "talun/viewservices.h"
#include "windowcapture.h"

#include "routingpagereach.h"
namespace {

// A record of that many device ports and buses, without a mixer.
struct Record {
    Record(LONG ports, LONG buses) : devices((size_t)buses + 1, -1)
    {
        r.cDevicePorts = ports;
        r.cBuses = buses;
        r.pDevices = devices.data();
    }
    std::vector<LONG> devices;
    tROUTINGRECORD r{};
};

struct DefaultCase {
    const char* name;
    LONG ports, buses;
    BOOL soundMapper;
    std::vector<LONG> want;  // preview, then the buses
};

TEST(RoutingPage, DefaultAssignments)
{
    const DefaultCase cases[] = {
        {"four devices and six buses", 5, 6, FALSE, {1, 1, 2, 3, 4, 1, 2}},
        {"the Sound Mapper for all", 5, 6, TRUE, {0, 0, 0, 0, 0, 0, 0}},
        {"one device", 2, 3, FALSE, {1, 1, 1, 1}},
        {"only the Sound Mapper: no custom routing", 1, 2, FALSE, {0, 0, 0}},
    };
    for (const DefaultCase& c : cases) {
        Record rec(c.ports, c.buses);
        Routing_DefaultAssignments(&rec.r, c.soundMapper);
        EXPECT_EQ(c.want, rec.devices) << c.name;
        EXPECT_EQ(c.ports >= 2, Routing_CustomAvailable(&rec.r) != FALSE) << c.name;
    }
}

TEST(RoutingPage, OnlyTheModesRowsCanBeClicked)
{
    Record rec(5, 6);
    Routing_DefaultAssignments(&rec.r, TRUE);
    // Sound Mapper mode: row 0 only.
    EXPECT_TRUE(Routing_CanEdit(&rec.r, 0, 3, TRUE));
    EXPECT_FALSE(Routing_CanEdit(&rec.r, 2, 3, TRUE));
    EXPECT_FALSE(Routing_Click(&rec.r, 0, 3, TRUE)) << "already on device 0: nothing changes";
    // Custom mode: every row but 0.
    Routing_DefaultAssignments(&rec.r, FALSE);
    EXPECT_FALSE(Routing_CanEdit(&rec.r, 0, 1, FALSE));
    EXPECT_TRUE(Routing_Click(&rec.r, 3, 1, FALSE));
    EXPECT_EQ(3, rec.devices[1]);
    EXPECT_FALSE(Routing_Click(&rec.r, 3, 1, FALSE)) << "clicking the checked cell changes nothing";
    EXPECT_TRUE(Routing_Click(&rec.r, 4, 0, FALSE));
    EXPECT_EQ(4, rec.devices[0]) << "column 0 is the preview";
    // Outside the matrix.
    EXPECT_FALSE(Routing_Click(&rec.r, 5, 1, FALSE));
    EXPECT_FALSE(Routing_Click(&rec.r, 1, 7, FALSE));
    EXPECT_FALSE(Routing_Click(&rec.r, -1, 1, FALSE));
}

class RoutingDialog : public MixerLayoutDocument {
protected:
    void SetUp() override
    {
        MixerLayoutDocument::SetUp();
        parent = CreateWindowExA(0, "STATIC", "Preferences", WS_POPUP | WS_CAPTION | WS_VISIBLE, 20, 20, 420, 360,
                                 nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, parent);
    }
    void TearDown() override
    {
        if (dialog)
            DestroyWindow(dialog);
        if (parent)
            DestroyWindow(parent);
        RoutingPage_Free();
        MixerLayoutDocument::TearDown();
    }
    void pump()
    {
        MSG m;
        for (int i = 0; i < 50 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }
    HWND parent = nullptr;
    HWND dialog = nullptr;
    tROUTINGSHEETCONTEXT context{};
    tPREFS working{};
};

TEST_F(RoutingDialog, TheMatrixHoldsTheEnginesPortsAndBuses)
{
    NEED_DISPLAY();
    context.pWorking = &working;
    dialog = YqCreateDialogParam(App_GetLanguage(), MAKEINTRESOURCEA(793), parent, RoutingPage_DialogProc,
                                 reinterpret_cast<LPARAM>(&context));
    ASSERT_NE(nullptr, dialog);
    ShowWindow(dialog, SW_SHOW);
    pump();
    const tROUTINGRECORD* rec = RoutingPage_GetRecord(dialog);
    ASSERT_NE(nullptr, rec);
    IYQMixer* mixer = nullptr;
    ASSERT_EQ(S_OK, Engine_GetMixerForConfig(&mixer, 1, 2));
    EXPECT_EQ(Engine_CountDevicePorts(mixer), rec->cDevicePorts);
    mixer->Release();
    // The columns are the buses of the configuration the mixer manager keeps.
    DWORD configured = 0;
    ASSERT_EQ(S_OK, Engine_GetMixerManager()->GetProperty(16, &configured));
    EXPECT_EQ((LONG)configured, rec->cBuses);
    EXPECT_EQ(guitest::shoot(dialog, "routing_page", {1134, 1135, 1053, {1100, guitest::Fit::none}}), "");

    // De&fault All: the Sound Mapper for everything, recording on port 0.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(1053, BN_CLICKED), (LPARAM)GetDlgItem(dialog, 1053));
    EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(dialog, 1134));
    for (LONG i = 0; i <= rec->cBuses; ++i) {
        EXPECT_EQ(0, rec->pDevices[i]) << "output " << i;
    }
    EXPECT_EQ(0, working.DefaultRecordPort);
    EXPECT_TRUE(rec->fChanged);
    EXPECT_TRUE(context.fPrefsChanged);

    // The custom radio gives the custom defaults when a device exists.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(1135, BN_CLICKED), (LPARAM)GetDlgItem(dialog, 1135));
    if (rec->cDevicePorts >= 2) {
        EXPECT_EQ(1, rec->pDevices[0]);
        for (LONG i = 1; i <= rec->cBuses; ++i) {
            EXPECT_EQ(1 + (i - 1) % (rec->cDevicePorts - 1), rec->pDevices[i]) << "bus " << i;
        }
    } else {
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 1135))) << "no device to route to";
    }
}

}  // namespace
