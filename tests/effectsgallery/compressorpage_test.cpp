// The compressor's property page in a property frame as a host shows it:
// a real drag of the threshold goes into the filter, a right-click offers
// the filter's presets and one chosen refreshes every control, typed values
// are limited, and the meters, the gain reduction's too, follow the blocks
// a thread feeds the filter.
#include "gallery.h"

#include <yqcorv1.h>
#include <yqplugincontract.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "windowcapture.h"

using gallery::Host;
using gallery::Library;
using gallery::text;
using gallery::thumbOf;
using gallery::typeInto;

namespace {

int position(HWND page, int id) { return int(SendMessageA(GetDlgItem(page, id), corv::TRK_GETPOS, 0, 0)); }

LONG level(HWND page, int id, int channel)
{
    LONG levels[2] = {};
    SendMessageA(GetDlgItem(page, id), corv::MTR_GETLEVELS, MAKEWPARAM(0, 2), LPARAM(levels));
    return levels[channel];
}

// The Presets submenu of the context menu, read while it is open.
struct PresetsSeen {
    std::vector<std::string> names;
    std::vector<UINT> ids;
};
PresetsSeen g_seen;

void CALLBACK readPresets(HWND, UINT, UINT_PTR timer, DWORD)
{
    HWND popup = FindWindowA("#32768", nullptr);
    if (!popup || !IsWindowVisible(popup))
        return;
    KillTimer(nullptr, timer);
    HMENU menu = reinterpret_cast<HMENU>(SendMessageA(popup, 0x01E1 /* MN_GETHMENU */, 0, 0));
    HMENU presets = menu ? GetSubMenu(menu, 0) : nullptr;
    for (int i = 0; presets && i < GetMenuItemCount(presets); ++i) {
        char t[80] = {};
        GetMenuStringA(presets, UINT(i), t, sizeof t, MF_BYPOSITION);
        g_seen.names.push_back(t);
        g_seen.ids.push_back(GetMenuItemID(presets, i));
    }
    EndMenu();
}

// The columns of a picture that differ from another of the same window.
int changedColumnsOf(const guitest::Shot& before, const guitest::Shot& now)
{
    if (now.width != before.width || now.height != before.height)
        return now.width;
    int n = 0;
    for (int x = 0; x < now.width; ++x) {
        bool changed = false;
        for (int y = 0; y < now.height && !changed; ++y)
            changed = now.at(x, y) != before.at(x, y);
        n += changed ? 1 : 0;
    }
    return n;
}

}  // namespace

TEST(CorvCompressorPage, DragsPresetsTypedValuesAndMeters)
{
    NEED_DISPLAY();
    CoInitialize(nullptr);
    IUnknown* compressor = Library::createFilter(CLSID_CorvCompressor);
    ASSERT_NE(nullptr, compressor);
    IYqCompressorParams* params = nullptr;
    ASSERT_EQ(S_OK, compressor->QueryInterface(IID_IYqCompressorParams, reinterpret_cast<void**>(&params)));
    IYqFloatProcess* process = nullptr;
    ASSERT_EQ(S_OK, compressor->QueryInterface(IID_IYqFloatProcess, reinterpret_cast<void**>(&process)));
    ASSERT_EQ(S_OK, process->SetFormat(2, 44100));
    Host h(500, 420, "A host of the compressor");
    bool shown = false;
    CompressorParams p{};
    auto drive = [&](HWND frame, HWND page) {
        EXPECT_EQ("0.0", text(page, 2006)) << "a new compressor";
        EXPECT_EQ("1.0", text(page, 2007));
        EXPECT_EQ("15", text(page, 2011));
        EXPECT_EQ("250", text(page, 2013));
        EXPECT_EQ("0 dB", text(page, 2005));
        EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(page, 2026));

        // A real drag of the threshold's thumb to the left.
        HWND threshold = GetDlgItem(page, 2008);
        POINT thumb = thumbOf(threshold);
        Host::realDrag(threshold, thumb, POINT{thumb.x - 40, thumb.y}, 6);
        params->GetParams(&p);
        EXPECT_LT(p.threshold, -1.0f) << "the drag to the left lowered the threshold";
        EXPECT_NEAR(position(page, 2008) * 0.1, p.threshold, 1e-4) << "the trackbar shows what the filter stored";

        // Typed values are read and limited.
        struct Typed {
            int id;
            const char* text;
            float CompressorParams::*field;
            float stored;
            const char* shown;
        } typed[] = {{2007, "75", &CompressorParams::ratio, 50, "Inf."},
                     {2007, "2", &CompressorParams::ratio, 2, "2.0"},
                     {2013, "-5", &CompressorParams::release, 0, "0"},
                     {2011, "900", &CompressorParams::attack, 500, "500"},
                     {2006, "-12.5", &CompressorParams::threshold, -12.5f, "-12.5"},
                     {2006, "-INF.", &CompressorParams::threshold, 0, "0.0"},
                     {2006, "-99", &CompressorParams::threshold, -60, "-60.0"}};
        for (const Typed& t : typed) {
            typeInto(page, t.id, t.text);
            params->GetParams(&p);
            EXPECT_FLOAT_EQ(t.stored, p.*t.field) << t.id << " " << t.text;
            EXPECT_EQ(t.shown, text(page, t.id)) << t.id << " " << t.text;
        }
        // The ratio trackbar at its end also means no limit.
        SendMessageA(page, WM_HSCROLL, MAKEWPARAM(SB_BOTTOM, 0), LPARAM(GetDlgItem(page, 2009)));
        params->GetParams(&p);
        EXPECT_FLOAT_EQ(50, p.ratio);
        EXPECT_EQ("Inf.", text(page, 2007));
        // The input gain fader at its bottom reads as no signal.
        SendMessageA(page, WM_HSCROLL, MAKEWPARAM(SB_TOP, 0), LPARAM(GetDlgItem(page, 2004)));
        params->GetParams(&p);
        EXPECT_FLOAT_EQ(-60, p.inputGain);
        EXPECT_EQ("-Inf.", text(page, 2005));
        SendMessageA(page, WM_HSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), LPARAM(GetDlgItem(page, 2004)));
        params->GetParams(&p);
        EXPECT_FLOAT_EQ(-59, p.inputGain);
        // The switches write their check state.
        SendMessageA(GetDlgItem(page, 2028), BM_CLICK, 0, 0);
        params->GetParams(&p);
        EXPECT_EQ(1, p.smoothSaturation);

        // The context menu of a right-click on the page: the Presets submenu lists the filter's
        // presets but the default; "Soft Limiter" refreshes every control.
        g_seen = PresetsSeen{};
        UINT_PTR timer = SetTimer(nullptr, 0, 50, readPresets);
        RECT r;
        GetWindowRect(page, &r);
        SendMessageA(page, WM_CONTEXTMENU, WPARAM(page), MAKELPARAM(r.right - 4, r.bottom - 2));
        KillTimer(nullptr, timer);
        ASSERT_EQ(8u, g_seen.names.size()) << "the Presets submenu of a right-click";
        EXPECT_EQ("Soft Limiter", g_seen.names[0]);
        EXPECT_EQ("Limit levels to -6 dB (hard limiter)", g_seen.names[7]);
        SendMessageA(page, WM_COMMAND, g_seen.ids[0], 0);
        params->GetParams(&p);
        EXPECT_FLOAT_EQ(-6, p.threshold);
        EXPECT_FLOAT_EQ(25, p.ratio);
        EXPECT_EQ("-6.0", text(page, 2006));
        EXPECT_EQ(-60, position(page, 2008));
        EXPECT_EQ(250, position(page, 2009));
        EXPECT_EQ("25.0", text(page, 2007));
        EXPECT_EQ("0", text(page, 2011));
        EXPECT_EQ("0 dB", text(page, 2005));
        EXPECT_EQ(BST_UNCHECKED, IsDlgButtonChecked(page, 2026));
        EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(page, 2028));

        // A thread feeds the filter a loud sine: the meters move.
        LONG idleReduction = level(page, 2015, 0);
        EXPECT_EQ(0x3F800000, idleReduction) << "the reduction meter rests at 1.0";
        EXPECT_EQ(0, level(page, 2014, 0));
        HWND reductionMeter = GetDlgItem(page, 2015);
        const guitest::Shot idleShot = guitest::capture(reductionMeter);
        // Per block, the deepest gain the filter gave the sine (output over
        // input where the input is not near a crossing), and the extremes
        // of those over the blocks since the page's changes were taken.
        std::atomic<bool> stop{false}, update{false};
        std::atomic<float> deepest{2.0f}, shallowest{0.0f};
        std::atomic<int> untouched{0}, blocks{0};
        std::thread feeder([&] {
            std::vector<float> block(2 * 2205), source(block.size());
            long at = 0;
            while (!stop) {
                for (size_t i = 0; i < block.size(); i += 2, ++at)
                    block[i] = block[i + 1] = float(0.9 * std::sin(2 * 3.14159265358979 * 440 * at / 44100.0));
                source = block;
                LONG frames = 2205;
                // As the program's render thread does: the page's changes
                // are taken before each block.
                if (update)
                    process->UpdateParams(FALSE, 120.0);
                process->Process(block.data(), &frames, 0);
                if (!update) {
                    untouched += block == source ? 1 : 0;
                } else {
                    float gain = 2.0f;
                    for (size_t i = 0; i < block.size(); ++i)
                        if (std::fabs(source[i]) > 0.3f)
                            gain = std::min(gain, block[i] / source[i]);
                    // The first block glides from the old gain.
                    if (++blocks > 1) {
                        deepest = std::min(deepest.load(), gain);
                        shallowest = std::max(shallowest.load(), gain);
                    }
                }
                Sleep(20);
            }
        });
        // Before the host takes the page's changes the filter still runs
        // the parameters it started with (ratio 1, no gains): it leaves the
        // sine as it is, and the reduction meter truly shows none.
        Host::pump(400);
        EXPECT_GT(untouched.load(), 3) << "the first design passes the sine untouched";
        EXPECT_EQ(idleReduction, level(page, 2015, 0)) << "no reduction before the changes are taken";
        EXPECT_GT(level(page, 2014, 0), 0) << "the input meter rose";
        update = true;
        Host::pump(400);
        LONG inL = level(page, 2014, 0), inR = level(page, 2014, 1), out = level(page, 2023, 0);
        LONG reduction = level(page, 2015, 0);
        // The bar follows the levels on the meter's own schedule: pictures are
        // taken until it shows (a second and a half at most).
        int fedColumns = 0;
        for (DWORD until = GetTickCount() + 1500; fedColumns <= idleShot.width / 10 && int(until - GetTickCount()) > 0;) {
            Host::pump(50);
            guitest::Shot fed = guitest::capture(reductionMeter);
            fedColumns = std::max(fedColumns, int(changedColumnsOf(idleShot, fed)));
        }
        EXPECT_EQ("", guitest::shoot(frame, "corv_compressor_page_fed", {2014, 2023, 2015, 2008, 2009, 2006, 2007}));
        stop = true;
        feeder.join();
        EXPECT_GT(inL, 0) << "the input meter rose";
        EXPECT_GT(inR, 0);
        EXPECT_GT(out, 0) << "the output meter rose";
        EXPECT_GT(fedColumns, idleShot.width / 10) << "the reduction bar moved";
        // The -0.9 dB sine over a -6 dB threshold at 25:1 is held down by
        // about 5 dB: the reduction meter leaves 1.0 (the bits of positive
        // floats order as the values do) and shows the gain the samples got.
        float reductionGain;
        memcpy(&reductionGain, &reduction, sizeof reductionGain);
        EXPECT_LT(reductionGain, 0.8f) << "the reduction meter moved";
        EXPECT_GT(reductionGain, 0.3f);
        ASSERT_GT(blocks.load(), 3);
        EXPECT_GE(reductionGain, deepest.load() - 0.01f) << "the meter shows the gain the filter gave";
        EXPECT_LE(reductionGain, shallowest.load() + 0.01f);
        ASSERT_FALSE(idleShot.empty());
        // Half a second without blocks: the meters fall back.
        Host::pump(800);
        EXPECT_EQ(0, level(page, 2014, 0));
        EXPECT_EQ(0, level(page, 2023, 1));
        EXPECT_EQ(idleReduction, level(page, 2015, 0));
        // The bar goes again (the deepest value's marker may stay a while).
        int restColumns = fedColumns;
        for (DWORD until = GetTickCount() + 4000; restColumns >= fedColumns / 2 && int(until - GetTickCount()) > 0;) {
            Host::pump(100);
            restColumns = changedColumnsOf(idleShot, guitest::capture(reductionMeter));
        }
        EXPECT_LT(restColumns, fedColumns / 2) << "the reduction bar went back";
    };
    EXPECT_EQ(S_OK, gallery::runPropertyFrame(h.window, compressor, CLSID_CorvCompressorPage, 2008, drive, &shown));
    EXPECT_TRUE(shown) << "the frame showed the page";
    params->GetParams(&p);
    EXPECT_FLOAT_EQ(-6, p.threshold) << "what the page wrote stays in the filter";
    process->Release();
    params->Release();
    compressor->Release();
    CoUninitialize();
}
