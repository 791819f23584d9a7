// fxpanefixture.h - a video document for the effect-chain pane's tests: the
// test video plug-ins reachable, the tab control registered, a 320 x 240
// frame at 25 fps and the document's Video Ruler track at hand.
#pragma once
#include <gtest/gtest.h>
#include "talun/tabcontrol.h"
#include "videofixture.h"
#include "videotestfx.h"
#include "vfxsetup.h"

class EffectPaneDocument : public VideoDocument {
protected:
    void SetUp() override
    {
        VideoDocument::SetUp();
        ASSERT_TRUE(testVideoPluginsReady()) << "test video plug-ins not registered";
        TabControl_Register(GetModuleHandleA(nullptr));
        setFormat(320, 240, 25);
        ruler = Project_GetVideoRulerTrack(doc);
        ASSERT_NE(nullptr, ruler);
    }

    YQTRACK* ruler = nullptr;
};
