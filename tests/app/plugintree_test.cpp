// Tests of the plug-in catalogue and the plug-in tree: the first build with
// its built-in folders and node ids, the settings cache that keeps the
// user's folders and names across builds and is reconciled with what is
// installed, Shift+Control rebuilding it, a damaged or half-written cache,
// display names, the move rules and new folder names.  An installed list of
// the test's own stands for the plug-in host's, so the tree's content is
// known; the cache lives in the test prefix's settings.
#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>
#include "talun/plugintree.h"
#include "pluginsreach.h"
#include "talunk.h"

namespace {

// The five ids differ only in their last byte, so entries are told apart by the whole id and not
// by a leading part of it.
constexpr CLSID kA = {0x11111111, 0, 0, {1, 0, 0, 0, 0, 0, 0, 1}};
constexpr CLSID kB = {0x11111111, 0, 0, {1, 0, 0, 0, 0, 0, 0, 2}};
constexpr CLSID kC = {0x11111111, 0, 0, {1, 0, 0, 0, 0, 0, 0, 3}};
constexpr CLSID kD = {0x11111111, 0, 0, {1, 0, 0, 0, 0, 0, 0, 4}};
constexpr CLSID kVideoSource = {0x11111111, 0, 0, {1, 0, 0, 0, 0, 0, 0, 5}};

// A list as the plug-in host makes it, of (class, name, float?, kind).
struct Installed {
    // After install() the list's next pointers lead into this vector, so add() must not run on an
    // installed list without installing it again, and the object must outlive its use as the
    // catalogue's list.
    std::vector<tPLUGINNODE> nodes;
    void add(const CLSID& clsid, const char* name, bool isFloat, int kind = 4)
    {
        tPLUGINNODE n{};
        n.kind = kind;
        n.flags = 3 | (isFloat ? YQPLUGIN_FLOAT : 0);
        n.clsid = clsid;
        // Cuts a name that is too long for the node's array and still terminates it.
        lstrcpynA(n.name, name, sizeof n.name);
        nodes.push_back(n);
    }
    void install()
    {
        // Linking waits until all entries are in, because push_back can move the elements and
        // would leave earlier next pointers dangling.
        for (size_t i = 0; i < nodes.size(); ++i)
            nodes[i].next = i + 1 < nodes.size() ? &nodes[i + 1] : nullptr;
        // An empty list passes null, which brings back the host's own list and does not stand for
        // "nothing installed".
        PlugInCatalog_SetAudioListForTest(nodes.empty() ? nullptr : &nodes[0]);
    }
};

// Null gives "(none)", so a missing node shows up as a failed comparison instead of a crash.
std::string nameOf(const tPLUGINTREENODE* n) { return n ? n->data.name : "(none)"; }

std::vector<std::string> childNames(const tPLUGINTREENODE* n)
{
    std::vector<std::string> out;
    for (LONG i = 0; i < PlugInTree_GetChildCount(n); ++i)
        out.push_back(nameOf(PlugInTree_GetChild(n, i)));
    return out;
}

// The plug-in children (no folders, no packages) of a folder.
std::vector<std::string> pluginNames(const tPLUGINTREENODE* n)
{
    std::vector<std::string> out;
    for (LONG i = 0; i < PlugInTree_GetChildCount(n); ++i) {
        const tPLUGINTREENODE* c = PlugInTree_GetChild(n, i);
        if (!(c->data.flags & (PTN_FOLDER | PTN_PACKAGE)))
            out.push_back(nameOf(c));
    }
    return out;
}

// Walks depth first, parent before children. The id of the starting node itself is not collected,
// which keeps the root's 0 out of the numbering check.
void collectIds(const tPLUGINTREENODE* n, std::vector<LONG>& ids)
{
    for (LONG i = 0; i < PlugInTree_GetChildCount(n); ++i) {
        ids.push_back(PlugInTree_GetChild(n, i)->id);
        collectIds(PlugInTree_GetChild(n, i), ids);
    }
}

// Looks at direct children only and compares case-sensitively; the first match wins, and null
// means there is none.
tPLUGINTREENODE* childNamed(tPLUGINTREENODE* folder, const char* name)
{
    for (LONG i = 0; i < PlugInTree_GetChildCount(folder); ++i)
        if (nameOf(PlugInTree_GetChild(folder, i)) == name)
            return PlugInTree_GetChild(folder, i);
    return nullptr;
}

// Takes the place of the keyboard and reports Shift and Control as both held.
BOOL keysHeld() { return TRUE; }

// Owns one tree and frees it on leaving the scope, also when a failed ASSERT returns early.
struct TreeHolder {
    tPLUGINTREENODE* root = nullptr;
    ~TreeHolder() { reset(); }
    // The argument is evaluated first, so reset(PlugInTree_Build(...)) builds the new tree while
    // the old one still exists. Tests that want the old tree gone before the build call the empty
    // reset() first.
    void reset(tPLUGINTREENODE* r = nullptr)
    {
        if (root)
            PlugInTree_Free(root);
        root = r;
    }
};

class PlugInTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A cache left by an earlier run would otherwise be loaded, and the tests could not count
        // on a first build.
        YqMetric_DeleteKey(PTREE_SETTINGS_NAME, PTREE_SETTINGS_VERSION, nullptr);
        installed.add(kA, "Alpha", true);
        // The kind 5 entry sits between the kind 4 ones on purpose: it must not appear in the
        // tree, yet it takes index 1, so Bravo is nodes[2] here.
        installed.add(kVideoSource, "A source", false, 5);
        installed.add(kB, "Bravo", false);
        installed.add(kC, "Charlie", true);
        installed.install();
        PlugInTree_SetKeyProc(nullptr);
    }
    void TearDown() override
    {
        // The catalogue must let go of the list before the fixture's member that holds its nodes
        // is destroyed.
        PlugInCatalog_SetAudioListForTest(nullptr);
        PlugInTree_SetKeyProc(nullptr);
        YqMetric_DeleteKey(PTREE_SETTINGS_NAME, PTREE_SETTINGS_VERSION, nullptr);
    }
    // Found by GUID because two folders in the tree bear the name "FX".
    tPLUGINTREENODE* fx(tPLUGINTREENODE* root) { return PlugInTree_FindByGuid(root, PTG_EFFECTS); }
    tPLUGINTREENODE* trackFx(tPLUGINTREENODE* root) { return PlugInTree_FindByGuid(root, PTG_TRACKEFFECTS); }
    Installed installed;
};

TEST_F(PlugInTree, TheFirstBuildMakesTheBuiltInFoldersAndListsTheEffects)
{
    ASSERT_FALSE(PlugInTree_IsCacheValid());
    TreeHolder t;
    t.reset(PlugInTree_Build(FALSE));
    ASSERT_NE(t.root, nullptr);
    EXPECT_EQ(nameOf(t.root), "Plug-Ins");
    EXPECT_EQ(t.root->id, 0);
    ASSERT_EQ(childNames(t.root), std::vector<std::string>({"Audio"}));
    tPLUGINTREENODE* audio = PlugInTree_GetChild(t.root, 0);
    EXPECT_TRUE(IsEqualGUID(audio->data.guid, PTG_AUDIO));
    EXPECT_EQ(childNames(audio), std::vector<std::string>({"FX", "FX Chains", "Track Enabled"}));
    const GUID audioKids[] = {PTG_EFFECTS, PTG_PACKAGES, PTG_TRACK};
    for (LONG i = 0; i < 3; ++i) {
        const tPLUGINTREENODE* f = PlugInTree_GetChild(audio, i);
        EXPECT_TRUE(IsEqualGUID(f->data.guid, audioKids[i])) << nameOf(f);
        // Among these three folders only FX is expected to carry PTN_SUBFOLDERS.
        const DWORD expected = PTN_FOLDER | PTN_BUILTIN | (i == 0 ? PTN_SUBFOLDERS : 0);
        EXPECT_EQ(f->data.flags, expected) << nameOf(f);
    }
    tPLUGINTREENODE* track = PlugInTree_GetChild(audio, 2);
    EXPECT_EQ(childNames(track), std::vector<std::string>({"FX", "FX Chains"}));
    EXPECT_TRUE(IsEqualGUID(PlugInTree_GetChild(track, 0)->data.guid, PTG_TRACKEFFECTS));
    EXPECT_TRUE(IsEqualGUID(PlugInTree_GetChild(track, 1)->data.guid, PTG_TRACKPACKAGES));
    // Kind-4 entries in list order; the float ones again under Track Enabled.
    EXPECT_EQ(pluginNames(fx(t.root)), std::vector<std::string>({"Alpha", "Bravo", "Charlie"}));
    EXPECT_EQ(pluginNames(trackFx(t.root)), std::vector<std::string>({"Alpha", "Charlie"}));
    // Compares addresses: a tree node points at the entry of the installed list itself, not at a
    // copy.
    EXPECT_EQ(childNamed(fx(t.root), "Alpha")->data.installed, &installed.nodes[0]);
    // Ids come from the counter, from 4096 up, each once.
    std::vector<LONG> ids;
    collectIds(t.root, ids);
    ASSERT_FALSE(ids.empty());
    // The walk need not meet the nodes in the order they were numbered. Once sorted, a duplicate
    // or a gap makes some id differ from 4096 plus its index.
    std::sort(ids.begin(), ids.end());
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(ids[i], PTREE_FIRSTID + (LONG)i) << "every node its own id, counted from 4096";
    EXPECT_TRUE(PlugInTree_IsCacheValid()) << "a fresh tree is written to the cache";
}

TEST_F(PlugInTree, TheCacheKeepsTheUsersArrangementAndFollowsWhatIsInstalled)
{
    TreeHolder t;
    t.reset(PlugInTree_Build(FALSE));
    tPLUGINTREENODE* effects = fx(t.root);
    tPLUGINTREENODE* mine = PlugInTree_AddNewFolder(effects);
    ASSERT_NE(mine, nullptr);
    ASSERT_EQ(S_OK, PlugInTree_RenameNode(mine, "Mine"));
    ASSERT_EQ(S_OK, PlugInTree_MoveNode(t.root, mine, childNamed(effects, "Bravo")));
    // The user sorts the folder: Alpha goes last.
    ASSERT_EQ(S_OK, PlugInTree_MoveNode(t.root, PlugInTree_FindParent(t.root, childNamed(effects, "Alpha")),
                                        childNamed(effects, "Alpha")));
    // Read now, since the reset below frees the node.
    const LONG mineId = mine->id;
    // The next build gets the arrangement from the settings, so it must be written before this
    // tree is freed.
    ASSERT_EQ(S_OK, PlugInTree_Save(t.root));
    t.reset();

    // Charlie is uninstalled, Delta installed.
    Installed later;
    // This list has no kind 5 entry, so Bravo is at index 1 here.
    later.add(kA, "Alpha", true);
    later.add(kB, "Bravo", false);
    later.add(kD, "Delta", true);
    later.install();
    t.reset(PlugInTree_Build(FALSE));
    effects = fx(t.root);
    // The saved order has Mine ahead of Alpha, with Bravo inside Mine. Dropping Charlie leaves
    // Mine, Alpha, and the unknown Delta is appended.
    EXPECT_EQ(childNames(effects), std::vector<std::string>({"Mine", "Alpha", "Delta"}))
        << "Charlie is gone; Delta comes at the end although the folder was sorted";
    tPLUGINTREENODE* kept = childNamed(effects, "Mine");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->id, mineId) << "nodes keep their ids through the cache";
    EXPECT_EQ(childNames(kept), std::vector<std::string>({"Bravo"})) << "a filed plug-in is not added again";
    // The link to the installed entry is made anew at each build; it leads into the new list, not
    // the one in place when the tree was saved.
    EXPECT_EQ(childNamed(kept, "Bravo")->data.installed, &later.nodes[1]);
    EXPECT_EQ(pluginNames(trackFx(t.root)), std::vector<std::string>({"Alpha", "Delta"}));
    // The local list dies at the end of this test, before TearDown runs, so the fixture's list
    // goes back in first.
    installed.install();
}

TEST_F(PlugInTree, ShiftAndControlHeldRebuildTheTreeFresh)
{
    TreeHolder t;
    t.reset(PlugInTree_Build(FALSE));
    ASSERT_NE(PlugInTree_AddNewFolder(fx(t.root)), nullptr);
    ASSERT_EQ(S_OK, PlugInTree_Save(t.root));
    t.reset();
    PlugInTree_SetKeyProc(keysHeld);
    t.reset(PlugInTree_Build(FALSE));
    // Four are the three plug-ins and the saved user folder.
    EXPECT_EQ(childNames(fx(t.root)).size(), 4u) << "without the flag the keys are not looked at";
    t.reset();
    t.reset(PlugInTree_Build(TRUE));
    EXPECT_EQ(childNames(fx(t.root)), std::vector<std::string>({"Alpha", "Bravo", "Charlie"}));
    t.reset();
    PlugInTree_SetKeyProc(nullptr);
    t.reset(PlugInTree_Build(TRUE));
    // With the keys released this build reads the cache; a count of 4 would mean the old one, with
    // the user folder, had survived.
    EXPECT_EQ(childNames(fx(t.root)).size(), 3u) << "the fresh tree was written back";
}

TEST_F(PlugInTree, ACacheThatIsIncompleteOrOfAnotherLayoutIsNotUsed)
{
    struct Case {
        DWORD complete, layout;
        BOOL valid;
    } cases[] = {{1, 7, TRUE}, {0, 7, FALSE}, {1, 6, FALSE}, {1, 8, FALSE}, {2, 7, TRUE}};
    // Each round starts from the cache the last one left, so the order of cases matters. After the
    // first, usable case the next build loads 4 children and adds a fifth, but the rejected cache
    // brings it back to 3. The last case starts from such a fresh tree, giving 3 + 1 = 4. Two
    // usable cases in a row would end with 5.
    for (const Case& c : cases) {
        TreeHolder t;
        t.reset(PlugInTree_Build(FALSE));
        ASSERT_NE(PlugInTree_AddNewFolder(fx(t.root)), nullptr);
        ASSERT_EQ(S_OK, PlugInTree_Save(t.root));
        t.reset();
        HYQMETRIC m = nullptr;
        ASSERT_EQ(S_OK, YqMetric_Open(&m, PTREE_SETTINGS_NAME, PTREE_SETTINGS_VERSION, PTREE_KEY_TREE));
        YqSetMetric(m, 0, c.complete);
        YqSetMetric(m, 1, c.layout);
        YqMetric_Close(m);
        // Asked before the build, because a build that rejects the cache writes a fresh, valid
        // one.
        EXPECT_EQ(PlugInTree_IsCacheValid(), c.valid) << c.complete << "/" << c.layout;
        t.reset(PlugInTree_Build(FALSE));
        EXPECT_EQ(childNames(fx(t.root)).size(), c.valid ? 4u : 3u)
            << "the user's folder stays only with a usable cache (" << c.complete << "/" << c.layout << ")";
    }
}

// Damaged counts in the cache: the read ends where the values end, quickly,
// and keeps what it read.
TEST_F(PlugInTree, DamagedChildCountsEndTheRead)
{
    TreeHolder t;
    // Built only to have a valid cache written, which is then damaged value by value.
    t.reset(PlugInTree_Build(FALSE));
    t.reset();
    HYQMETRIC m = nullptr;
    ASSERT_EQ(S_OK, YqMetric_Open(&m, PTREE_SETTINGS_NAME, PTREE_SETTINGS_VERSION, PTREE_KEY_TREE));
    // Value 3 is the root's child count (value 2 its id).
    for (DWORD count : {0xFFFFFFFFu, 0x7FFFFFFFu, 5000u, 2u}) {
        // The true count is 1, for Audio. The values run from the largest unsigned and signed
        // numbers down to 2, just one too many.
        YqSetMetric(m, 3, count);
        // Load fills a node the caller supplies, so it starts zeroed, without children;
        // PlugInTree_Free releases it below.
        tPLUGINTREENODE* root = static_cast<tPLUGINTREENODE*>(calloc(1, sizeof(tPLUGINTREENODE)));
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(S_OK, PlugInTree_Load(root));
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // A generous limit, meant to catch a loop that really runs billions of times.
        EXPECT_LT(seconds, 20.0) << count;
        EXPECT_EQ(childNames(root), std::vector<std::string>({"Audio"})) << "count " << count;
        PlugInTree_Free(root);
    }
    YqMetric_Close(m);
}

TEST(PlugInCatalogNames, DisplayNamesDropTheMakerAndFitTheRoom)
{
    const std::string forty(40, 'x');
    // The capacity includes the terminator: ten digits fit in 11, while 10 leaves nine characters,
    // six digits and three dots. Likewise forty x in 32 become 28 and the dots. The maker is
    // dropped even without a space after it, but a name that is nothing but the maker stays whole.
    struct Case {
        const char* source;
        int capacity;
        const char* shown;
        int changed;
    } cases[] = {
        {"Halvorn Ostrel", 32, "Halvorn Ostrel", 0},
        {"Halvorn Ostrel   Reverb", 32, "Reverb", 1},
        {"Halvorn OstrelEQ", 32, "EQ", 1},
        {"Halvorn Ostrel ", 32, "", 1},
        {"Reverb", 32, "Reverb", 0},
        {forty.c_str(), 32, "xxxxxxxxxxxxxxxxxxxxxxxxxxxx...", 1},
        {"0123456789", 11, "0123456789", 0},
        {"0123456789", 10, "012345...", 1},
    };
    for (const Case& c : cases) {
        char out[64];
        // The filler makes a missing terminator visible. The buffer is larger than every capacity
        // tested, so writing too much still lands inside it and is reported.
        memset(out, '#', sizeof out);
        EXPECT_EQ(PlugInCatalog_MakeDisplayName(c.source, out, c.capacity), c.changed) << c.source;
        EXPECT_STREQ(out, c.shown) << c.source;
        EXPECT_LE((int)strlen(out), c.capacity - 1);
    }
}

TEST_F(PlugInTree, MovesStayInTheirSectionAndOutOfThemselves)
{
    TreeHolder t;
    t.reset(PlugInTree_Build(FALSE));
    tPLUGINTREENODE* effects = fx(t.root);
    tPLUGINTREENODE* user = PlugInTree_AddNewFolder(effects);
    tPLUGINTREENODE* inner = PlugInTree_AddNewFolder(user);
    tPLUGINTREENODE* trackUser = PlugInTree_AddNewFolder(trackFx(t.root));
    tPLUGINTREENODE* alpha = childNamed(effects, "Alpha");
    tPLUGINTREENODE* chains = PlugInTree_FindByGuid(t.root, PTG_PACKAGES);
    // The cases below hold these pointers, so a missing node has to stop the test here.
    ASSERT_TRUE(user && inner && trackUser && alpha && chains);
    struct Case {
        const char* what;
        tPLUGINTREENODE* target;
        tPLUGINTREENODE* node;
        int allowed;
    } cases[] = {
        {"a plug-in into a user folder of its FX folder", user, alpha, 1},
        {"a plug-in into its own folder", effects, alpha, 0},
        {"a plug-in into the other FX folder", trackFx(t.root), alpha, 0},
        {"a plug-in into a user folder of the other FX folder", trackUser, alpha, 0},
        {"a plug-in into FX Chains", chains, alpha, 0},
        {"a folder into itself", user, user, 0},
        {"a folder into its own child", inner, user, 0},
        {"a built-in folder", user, chains, 0},
        {"a nested folder up to the FX folder", effects, inner, 1},
    };
    // A node's present folder is refused here, although PlugInTree_MoveNode accepts it as a target
    // and then puts the node last, as the cache test does.
    for (const Case& c : cases)
        EXPECT_EQ(PlugInTree_CanMove(t.root, c.target, c.node), c.allowed) << c.what;
}

TEST_F(PlugInTree, NewFoldersGetTheFirstFreeNumber)
{
    TreeHolder t;
    t.reset(PlugInTree_Build(FALSE));
    tPLUGINTREENODE* effects = fx(t.root);
    EXPECT_EQ(nameOf(PlugInTree_AddNewFolder(effects)), "New Folder");
    EXPECT_EQ(nameOf(PlugInTree_AddNewFolder(effects)), "New Folder (2)");
    EXPECT_EQ(nameOf(PlugInTree_AddNewFolder(effects)), "New Folder (3)");
    tPLUGINTREENODE* track = trackFx(t.root);
    // Added directly with a lower-case name, to show that the search for a free name ignores case:
    // "new folder" already takes "New Folder", so the next one is number 2.
    tPLUGINTREEDATA lower{};
    lstrcpynA(lower.name, "new folder", sizeof lower.name);
    lower.flags = PTN_FOLDER | PTN_SUBFOLDERS;
    ASSERT_NE(PlugInTree_AddChild(track, &lower), nullptr);
    tPLUGINTREENODE* made = PlugInTree_AddNewFolder(track);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(nameOf(made), "New Folder (2)");
    EXPECT_EQ(made->data.flags, (DWORD)(PTN_FOLDER | PTN_SUBFOLDERS));
    // A user folder that holds only folders can be deleted; one holding a
    // plug-in cannot.
    tPLUGINTREENODE* first = childNamed(effects, "New Folder");
    // The nested folder is empty, so the first folder holds no plug-in at any depth.
    ASSERT_NE(PlugInTree_AddNewFolder(first), nullptr);
    EXPECT_EQ(PlugInTree_IsFolderTreeDeletable(first), 1);
    // Alpha is now a direct child, and that alone turns the answer from 1 to 0.
    ASSERT_EQ(S_OK, PlugInTree_MoveNode(t.root, first, childNamed(effects, "Alpha")));
    EXPECT_EQ(PlugInTree_IsFolderTreeDeletable(first), 0);
    EXPECT_EQ(PlugInTree_IsFolderTreeDeletable(effects), 0) << "built-in";
}

}  // namespace
