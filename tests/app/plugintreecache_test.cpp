// The Windows half of interop/plugintree_test.py: a first build of the
// plug-in tree from the plug-ins installed in the test prefix (the track
// effects library and the test plug-ins), with two new folders in the
// effects folder, written to the settings cache for the registry tool to
// export.
#include <gtest/gtest.h>
#include <windows.h>
#include "talun/plugintree.h"
#include "pluginsreach.h"
#include "talunk.h"
#include "testplugins.h"

TEST(DISABLED_PlugInTreeFirstRun, BuildsTheTreeOfTheInstalledPlugins)
{
    CoInitialize(nullptr);
    ASSERT_TRUE(registerTestDll("yqcorv1.dll"));
    ASSERT_TRUE(filtersListed());
    PlugInCatalog_SetAudioListForTest(nullptr);
    PlugInCatalog_Rescan();
    ASSERT_EQ(S_OK, YqMetric_DeleteKey(PTREE_SETTINGS_NAME, PTREE_SETTINGS_VERSION, nullptr));
    tPLUGINTREENODE* root = PlugInTree_Build(FALSE);
    ASSERT_NE(root, nullptr);
    tPLUGINTREENODE* fx = PlugInTree_FindByGuid(root, PTG_EFFECTS);
    ASSERT_NE(fx, nullptr);
    ASSERT_NE(PlugInTree_AddNewFolder(fx), nullptr);
    ASSERT_NE(PlugInTree_AddNewFolder(fx), nullptr);
    EXPECT_EQ(S_OK, PlugInTree_Save(root));
    PlugInTree_Free(root);
}
