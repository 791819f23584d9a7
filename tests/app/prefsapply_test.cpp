// prefsapply_test.cpp - applying changed preferences: the skin follows its
// setting, a language without its files keeps the old one with a message,
// and the new record becomes the live one.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "prefsprogram.h"
#include "talun/prefs.h"
#include "talun/skin.h"

namespace {

// The hook is a plain callback without access to the fixture, so the texts it sees go into this
// shared list, which SetUp empties before each test.
std::vector<std::string>& boxes()
{
    static std::vector<std::string> texts;
    return texts;
}

int CALLBACK answerBox(LPARAM answer, HWND, LPCSTR text, LPCSTR, UINT)
{
    boxes().push_back(text ? text : "");
    return (int)answer;
}

// The fixture copies the global record and puts it back afterwards, because applying preferences
// works on program-wide state. The hook answers IDNO at once, so a message is noted and no test
// waits for a user.
class PrefsApply : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = g_Prefs;
        YqMsgBoxSetAppData(GetModuleHandleA(nullptr), nullptr, "Talun");
        YqMsgBoxSetHook(answerBox, IDNO);
        boxes().clear();
        live = g_DefaultPrefs;
        // The starting record is already within its limits, so what differs after
        // Prefs_ApplyChanges comes from the change under test.
        Prefs_ValidateRanges(&live);
    }
    void TearDown() override
    {
        YqMsgBoxSetHook(nullptr, 0);
        Skin_Free(&g_Skin);
        g_Prefs = saved;
    }
    tPREFS saved{}, live{};
};

}  // namespace

TEST_F(PrefsApply, TheNewRecordBecomesLiveAndTheSkinFollows)
{
    g_Prefs.SkinOptionFlags = SKINOPT_NOINI;
    tPREFS changed = live;
    changed.SkinID0To9 = 3;
    changed.SkinOptionFlags = SKINOPT_NOINI;
    changed.DefaultTempo = 90.0;
    // The request for 40 files comes out as 9, the upper limit, which shows that the record is
    // validated before it becomes live.
    changed.MaximumRecentFilesInMenu = 40;  // validated on the way in
    EXPECT_EQ(Prefs_ApplyChanges(&changed, &live), 0) << "no main menu: the accelerators are not rebuilt";
    EXPECT_EQ(live.SkinID0To9, 3);
    EXPECT_EQ(live.DefaultTempo, 90.0);
    EXPECT_EQ(live.MaximumRecentFilesInMenu, 9);
    ASSERT_NE(g_Skin.imgBackground.dib, nullptr);
    EXPECT_EQ(g_Skin.imgBackground.flags, (DWORD)(SKINIMG_TILE | SKINIMG_BUILTIN)) << "skin 3's background";
    EXPECT_TRUE(boxes().empty());
}

TEST_F(PrefsApply, ALanguageWithoutItsFilesKeepsTheOldOne)
{
    tPREFS changed = live;
    changed.LanguageIndex = 2;  // French: no language file beside the test program
    Prefs_ApplyChanges(&changed, &live);
    EXPECT_EQ(live.LanguageIndex, 0);
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_NE(boxes()[0].find("French"), std::string::npos) << boxes()[0];
    EXPECT_NE(boxes()[0].find("were not found"), std::string::npos) << boxes()[0];

    boxes().clear();
    changed = live;
    // Unlike French, index 99 is not in the language table. The old language stays without a
    // message, and the identifier containing a path is emptied instead of being used as a file
    // name.
    changed.LanguageIndex = 99;  // no such language
    lstrcpyA(changed.LanguageIdentifier, "..\\..\\evil");
    Prefs_ApplyChanges(&changed, &live);
    EXPECT_EQ(live.LanguageIndex, 0);
    EXPECT_STREQ(live.LanguageIdentifier, "") << "only the table's codes name language files";
    EXPECT_TRUE(boxes().empty());
}
