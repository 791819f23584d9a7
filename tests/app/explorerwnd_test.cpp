// The Explorer window's filter of the files it lists and its list of known
// extensions: typed patterns first, then the known types when only those
// are wanted, else every file.
#include <gtest/gtest.h>
#include <string.h>
#include <algorithm>
#include <string>
#include <vector>
#include "talun/explorerwnd.h"
#include "yqfileio.h"

namespace {

// The caller owns the returned list and must release it with YqList_Destroy. An empty vector gives
// a list with no items, not a null one.
HYQLIST texts(const std::vector<std::string>& items)
{
    HYQLIST list = nullptr;
    YqList_CreateExZ(&list, sizeof(void*), 8, 8, YQLIST_OPT_OWNSITEMS, nullptr, nullptr, nullptr);
    // Inserting at list->count appends, so the order of the vector is kept; the size + 1 takes in
    // the terminating zero.
    for (const std::string& t : items)
        YqList_AllocAndInsertItem(list, t.c_str(), (LONG)t.size() + 1, list->count, nullptr);
    return list;
}

// Copies each string, so the result stays valid after the list is destroyed; a null list gives an
// empty vector.
std::vector<std::string> items(HYQLIST list)
{
    std::vector<std::string> out;
    for (int i = 0; list && i < list->count; ++i)
        out.push_back(reinterpret_cast<const char**>(list->storage)[i]);
    return out;
}

}  // namespace

TEST(ExplorerWndFilter, PatternsFirstThenKnownTypesThenEverything)
{
    HYQLIST patterns = texts({"*.wav", "take?.*"});
    HYQLIST none = texts({});
    HYQLIST known = texts({".wav", ".aif", ".tal"});
    // With patterns present they alone decide: "song.aif" is refused though .aif is known, and
    // "take12.txt" fails because ? stands for one character. A null pattern list behaves like an
    // empty one, and only the last extension counts, so "mix.tal.bak" is not listed.
    struct Case {
        HYQLIST patterns;
        BOOL knownOnly;
        const char* name;
        BOOL listed;
    } cases[] = {
        {patterns, TRUE, "Loop.WAV", TRUE},   {patterns, TRUE, "take1.txt", TRUE}, {patterns, FALSE, "song.aif", FALSE},
        {patterns, TRUE, "take12.txt", FALSE}, {none, TRUE, "song.AIF", TRUE},     {none, TRUE, "notes.txt", FALSE},
        {none, TRUE, "README", FALSE},         {none, FALSE, "notes.txt", TRUE},   {nullptr, TRUE, "mix.tal", TRUE},
        {nullptr, TRUE, "mix.tal.bak", FALSE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExplorerWnd_FilterFile(c.patterns, reinterpret_cast<LONG_PTR>(known), c.knownOnly, c.name), c.listed)
            << c.name << (c.patterns == patterns ? " with patterns" : "") << (c.knownOnly ? " known only" : "");
    YqList_Destroy(patterns);
    YqList_Destroy(none);
    YqList_Destroy(known);
}

TEST(ExplorerWndFilter, KnownExtensionsStartWithTheProgramsOwnAndHoldTheReadableTypes)
{
    YqFindFileTypes(0x101);
    HYQLIST known = ExplorerWnd_BuildKnownExtensions();
    ASSERT_NE(known, nullptr);
    const std::vector<std::string> all = items(known);
    // Stops the test here if the list is short, before the fixed indexes below are read.
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ(all[0], ".yql");
    EXPECT_EQ(all[1], ".tal");
    for (const char* ext : {".wav", ".aif"})
        EXPECT_NE(std::find(all.begin(), all.end(), ext), all.end()) << ext;
    EXPECT_EQ(std::find(all.begin(), all.end(), ".*"), all.end()) << "no catch-all pattern";
    // Each entry must be one bare extension: ".wav" passes, while "." or "*.wav;*.aif" would fail.
    for (const std::string& e : all)
        EXPECT_TRUE(e.size() > 1 && e[0] == '.' && e.find_first_of(";|*") == std::string::npos) << e;
    YqList_Destroy(known);
}
