// mixerfixture.h - a document on the kernel's own transport wrapper and
// mixer of the program's stereo layout with two buses, current in the
// recording frame table: what the Mixer window's and the Routing page's
// suites start from.
#pragma once
#include <gtest/gtest.h>
#include "appfixture.h"
#include "playdoubles.h"
#include "talun/engine.h"

class MixerLayoutDocument : public AppDocument {
protected:
    void SetUp() override
    {
        AppDocument::SetUp();
        playdoubles::reset();
        appdoubles::shell() = appdoubles::Shell();
        appdoubles::shell().currentProject = doc;
        ASSERT_EQ(S_OK, TransportCtl_Create());
        TransportCtl_SetProject(doc);
        YQAUDIOSETTINGS a{1, 2, 0, 0, 44100, 16};
        Project_SetAudioSettings(doc, &a);
        ASSERT_EQ(S_OK, Engine_ApplyBusCount(&a, FALSE, FALSE));
        ASSERT_EQ(2, Engine_GetBusCount(nullptr));
    }
    void TearDown() override
    {
        EXPECT_EQ(S_OK, TransportCtl_Destroy());
        AppDocument::TearDown();
    }
};
