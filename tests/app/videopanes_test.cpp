// The frame's panes of the video side (the effect-chain pane, the pan/crop
// window, the video preview) as the frame drives them: each hands the
// palette messages it is sent to the program's palette handling with its
// own window and passes the handler's answer back, and leaves any other
// message alone.
#include <gtest/gtest.h>
#include <windows.h>
#include <vector>
#include "display_check.h"
#include "talun/docpane.h"
#include "talun/fxchainpane.h"
#include "talun/motionwindow.h"
#include "talun/videomotion.h"
#include "talun/videopreview.h"
#include "talun/viewservices.h"
#include "paletteframe.h"

#include "fxchainpanereach.h"
namespace {

// A pane table that notes the class of every pane asked for and makes none.
std::vector<const tDOCPANECLASS*> g_asked;
PANESERVICES notingPanes()
{
    PANESERVICES p{};
    p.CreateFloating = [](const tDOCPANECLASS* cls, LONG, LPCSTR, const WINDOWPLACEMENT*, LONG, BOOL,
                          LPARAM) -> tDOCPANE* {
        g_asked.push_back(cls);
        return nullptr;
    };
    return p;
}
const PANESERVICES kNotingPanes = notingPanes();

TEST(VideoPanes, EachPassesThePaletteMessagesOnWithItsWindow)
{
    NEED_DISPLAY();
    g_asked.clear();
    const PANESERVICES* previous = Panes_RegisterServices(&kNotingPanes);
    HWND fxBefore = VideoFxPane_SetWindow(nullptr);
    int owner = 0;
    const tKEYFRAMETARGET target{KEYFRAMETARGET_EVENT, &owner, 0, 400};
    EXPECT_EQ(0, VideoFxPane_Open(&target)) << "no pane was made";
    EXPECT_EQ(0, VideoMotion_OpenWindow(&target)) << "no pane was made";
    Panes_RegisterServices(previous);
    VideoFxPane_SetWindow(fxBefore);
    ASSERT_EQ(2u, g_asked.size()) << "the effect-chain pane and the pan/crop window asked the frame for a pane";
    const struct {
        const char* name;
        const tDOCPANECLASS* cls;
    } panes[] = {{"effect chain", g_asked[0]}, {"pan/crop", g_asked[1]}, {"preview", VideoPreview_PaneClass()}};

    for (const auto& kind : panes) {
        SCOPED_TRACE(kind.name);
        ASSERT_NE(nullptr, kind.cls);
        ASSERT_NE(nullptr, kind.cls->Handler);
        HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                                      GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(nullptr, window);
        // A record as the frame makes it: zero-filled, with the owner's tail.
        std::vector<unsigned char> record(sizeof(tDOCPANE) + 64, 0);
        tDOCPANE* pane = reinterpret_cast<tDOCPANE*>(record.data());
        pane->pClass = kind.cls;
        pane->hwnd = window;
        {
            PaletteFrame frame;
            for (UINT message : kPaletteMessages)
                EXPECT_EQ(PaletteFrame::kRealised, kind.cls->Handler(pane, message, (WPARAM)window, 0)) << message;
            ASSERT_EQ(3u, PaletteFrame::calls.size());
            for (size_t i = 0; i < 3; ++i) {
                EXPECT_EQ(window, PaletteFrame::calls[i].window);
                EXPECT_EQ(kPaletteMessages[i], PaletteFrame::calls[i].message);
            }
            kind.cls->Handler(pane, WM_NULL, 0, 0);
            EXPECT_EQ(3u, PaletteFrame::calls.size()) << "other messages do not reach the palette";
        }
        DestroyWindow(window);
    }
}

}  // namespace
