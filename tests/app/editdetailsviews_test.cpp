// The saved views of the Edit Details list in the program's settings: a
// view saved under a name takes the first free slot of its kind (or the
// slot of that name, any case), a built-in view's name is refused, a view
// that does not fit its kind is removed when it is loaded and the later
// ones move up, and a deleted view's followers move up.  The settings are
// a private sub-key of the program's, read back through the settings
// calls; interop/editdetailsviews_test.py judges the stored values with the
// system's registry tool.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>
#include "appfixture.h"
#include "editdetailsviews.h"
#include "talunk.h"

namespace {

constexpr DWORD kVersion = 0x010000D0UL;

class EditDetailsViewStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        YqMetric_DeleteKey("Talun", kVersion, kSubKey);
        ASSERT_EQ(YqMetric_Open(&m, "Talun", kVersion, kSubKey), S_OK);
    }
    void TearDown() override
    {
        YqMetric_Close(m);
        YqMetric_DeleteKey("Talun", kVersion, kSubKey);
    }
    std::vector<std::string> names(int kind)
    {
        std::vector<std::string> out;
        char name[260];
        for (int i = 0; i < EDVIEW_SLOTS && EditDetails_SavedViewName(m, kind, i, name, sizeof name) > 0; ++i)
            out.push_back(name);
        return out;
    }
    // A view of the given columns (id, width) of a kind.
    static tEDVIEW viewOf(std::vector<std::pair<WORD, SHORT>> columns, LONG sort)
    {
        tEDVIEW v{};
        for (auto& c : columns)
            v.columns[v.count++] = tEDCOLUMN{c.first, c.second, 0};
        v.sortColumn = sort;
        v.ascending = 1;
        return v;
    }
    static constexpr const char* kSubKey = "EditDetailsTest";
    HYQMETRIC m = nullptr;
};

}  // namespace

TEST_F(EditDetailsViewStore, SavesIntoTheFirstFreeSlotOrTheSameNamesAndRefusesBuiltInNames)
{
    UINT index = 0;
    const tEDVIEW a = viewOf({{4, 96}, {1, 64}, {5, 0}}, 4);
    ASSERT_EQ(EditDetails_SaveView(m, EDKIND_EVENTS, "  Mine ", &a, &index), S_OK);
    EXPECT_EQ(index, 2u) << "after the two built-in views of events";
    BYTE stored[400];
    ASSERT_EQ(YqGetMetricBinary(m, 0, stored, sizeof stored), 8u + 4u * 2) << "the column without a width is left out";
    EXPECT_EQ(EditDetails_SaveView(m, EDKIND_EVENTS, "Other", &a, &index), S_OK);
    EXPECT_EQ(index, 3u);
    EXPECT_EQ(EditDetails_SaveView(m, EDKIND_EVENTS, "MINE", &a, &index), S_OK);
    EXPECT_EQ(index, 2u) << "the same name in another case takes its slot";
    EXPECT_EQ(names(EDKIND_EVENTS), (std::vector<std::string>{"MINE", "Other"}));
    EXPECT_EQ(EditDetails_SaveView(m, EDKIND_EVENTS, "all FIELDS", &a, &index), EDVIEW_E_BUILTIN);
    EXPECT_EQ(EditDetails_SaveView(m, EDKIND_EVENTS, "   ", &a, &index), S_FALSE);
    EXPECT_EQ(EditDetails_SaveView(m, EDKIND_NONE, "Mine", &a, &index), S_FALSE);
    // Another kind keeps its own slots: markers start at setting 3 x 14.
    const tEDVIEW b = viewOf({{62, 150}}, 0);
    ASSERT_EQ(EditDetails_SaveView(m, EDKIND_MARKERS, "Names", &b, &index), S_OK);
    char text[64] = "";
    YqGetMetricStringEx(m, 42, text, sizeof text, "", FALSE);
    EXPECT_STREQ(text, "Names");
    // Loaded back: the columns, widths and the first view's flags.
    tEDVIEW back{};
    ASSERT_EQ(EditDetails_LoadView(m, EDKIND_EVENTS, 2, &back), S_OK);
    ASSERT_EQ(back.count, 2);
    EXPECT_EQ(back.columns[0].id, 4);
    EXPECT_EQ(back.columns[0].width, 96);
    EXPECT_EQ(back.columns[0].flags, 0x4000);
    EXPECT_EQ(back.columns[1].id, 1);
    EXPECT_EQ(back.sortColumn, 4);
    // Fourteen names fill the kind: a fifteenth is not stored.
    for (int i = 2; i < EDVIEW_SLOTS; ++i)
        ASSERT_EQ(EditDetails_SaveView(m, EDKIND_EVENTS, ("View " + std::to_string(i)).c_str(), &a, &index), S_OK);
    EXPECT_EQ(EditDetails_SaveView(m, EDKIND_EVENTS, "One too many", &a, &index), S_FALSE);
    EXPECT_EQ(names(EDKIND_EVENTS).size(), (size_t)EDVIEW_SLOTS);
}

TEST_F(EditDetailsViewStore, AViewThatDoesNotFitItsKindIsRemovedAndTheLaterOnesMoveUp)
{
    UINT index = 0;
    const tEDVIEW good = viewOf({{57, 96}, {62, 192}}, 57);
    for (const char* name : {"First", "Broken", "Third", "Fourth"})
        ASSERT_EQ(EditDetails_SaveView(m, EDKIND_MARKERS, name, &good, &index), S_OK);
    struct Case {
        const char* what;
        std::vector<BYTE> bytes;
    };
    auto pairs = [](std::initializer_list<int> ids, DWORD sort) {
        std::vector<BYTE> b(8, 0);
        memcpy(b.data(), &sort, 4);
        b[4] = 1;
        for (int id : ids) {
            b.push_back((BYTE)id);
            b.push_back(0);
            b.push_back(96);
            b.push_back(0);
        }
        return b;
    };
    const Case cases[] = {
        {"a column the kind lacks", pairs({57, 4}, 57)},
        {"a column twice", pairs({57, 57}, 57)},
        {"more columns than the first view", pairs({57, 62, 57}, 0)},
        {"a sort column not shown", pairs({62}, 57)},
        {"a short value", std::vector<BYTE>{1, 2, 3}},
    };
    for (const Case& c : cases) {
        // Slot 1 of markers (setting 43) holds the broken view.
        ASSERT_EQ(YqSetMetricBinary(m, 43, c.bytes.data(), (DWORD)c.bytes.size()), S_OK);
        ASSERT_EQ(YqSetMetricString(m, 43, "Broken"), S_OK);
        tEDVIEW v{};
        EXPECT_EQ(EditDetails_LoadView(m, EDKIND_MARKERS, 2, &v), E_UNEXPECTED) << c.what;
        EXPECT_EQ(names(EDKIND_MARKERS), (std::vector<std::string>{"First", "Third", "Fourth"})) << c.what;
        EXPECT_EQ(EditDetails_LoadView(m, EDKIND_MARKERS, 2, &v), S_OK) << "Third moved into the slot";
        EXPECT_EQ(YqDoesMetricExist(m, 45, YQMETRIC_STRING), S_FALSE) << "the last slot is gone";
        EXPECT_EQ(YqDoesMetricExist(m, 45, YQMETRIC_BINARY), S_FALSE);
        // Put the four back for the next case.
        ASSERT_EQ(EditDetails_DeleteView(m, EDKIND_MARKERS, "Third"), S_OK);
        ASSERT_EQ(EditDetails_DeleteView(m, EDKIND_MARKERS, "Fourth"), S_OK);
        for (const char* name : {"Broken", "Third", "Fourth"})
            ASSERT_EQ(EditDetails_SaveView(m, EDKIND_MARKERS, name, &good, &index), S_OK);
    }
    // A view index past the saved ones does not exist.
    tEDVIEW v{};
    EXPECT_EQ(EditDetails_LoadView(m, EDKIND_MARKERS, 1 + 4, &v), E_UNEXPECTED);
    EXPECT_EQ(names(EDKIND_MARKERS).size(), 4u);
}

TEST_F(EditDetailsViewStore, DeletingMatchesTheNameAsSavingDoesAndMovesTheLaterViewsUp)
{
    UINT index = 0;
    const tEDVIEW v = viewOf({{58, 96}}, 0);
    for (const char* name : {"A", "B", "C", "D", "E"})
        ASSERT_EQ(EditDetails_SaveView(m, EDKIND_REGIONS, name, &v, &index), S_OK);
    EXPECT_EQ(EditDetails_DeleteView(m, EDKIND_REGIONS, " c "), S_OK) << "any case, as a save matches it";
    EXPECT_EQ(names(EDKIND_REGIONS), (std::vector<std::string>{"A", "B", "D", "E"}));
    EXPECT_EQ(EditDetails_DeleteView(m, EDKIND_REGIONS, "C"), S_FALSE) << "gone";
    EXPECT_EQ(EditDetails_DeleteView(m, EDKIND_REGIONS, "All fields"), EDVIEW_E_BUILTIN);
    EXPECT_EQ(EditDetails_DeleteView(m, EDKIND_REGIONS, ""), S_FALSE);
    EXPECT_EQ(names(EDKIND_REGIONS).size(), 4u);
}

// The Windows half of interop/editdetailsviews_test.py: in the program's
// own settings, the view "Mine" of the events' first built-in view (its
// fourteen columns, one of them hidden) is saved; then, when the script has
// written a broken view into the next slot and a good one after it
// (TALUN_STEP=load), the broken one is loaded.
TEST(DISABLED_EditDetailsViewFiles, SavesMineAndLoadsTheBrokenView)
{
    HYQMETRIC m = nullptr;
    ASSERT_EQ(YqMetric_Open(&m, "Talun", kVersion, nullptr), S_OK);
    const char* step = getenv("TALUN_STEP");
    if (step && strcmp(step, "load") == 0) {
        tEDVIEW v{};
        EXPECT_EQ(EditDetails_LoadView(m, EDKIND_EVENTS, 3, &v), E_UNEXPECTED);
    } else {
        int count = 0;
        const tEDVIEWTEMPLATE* views = EditDetails_BuiltInViews(EDKIND_EVENTS, &count);
        tEDVIEW v{};
        ASSERT_EQ(EditDetails_LoadView(m, EDKIND_EVENTS, 0, &v), S_OK);
        ASSERT_EQ(v.count, views[0].count);
        v.columns[7].width = 0;   // the File Path column hidden
        UINT index = 0;
        EXPECT_EQ(EditDetails_SaveView(m, EDKIND_EVENTS, "Mine", &v, &index), S_OK);
        EXPECT_EQ(index, 2u);
    }
    YqMetric_Close(m);
}
