// group_test.cpp - event groups: forming, pruning and moving members.
#include "appfixture.h"
#include "projectreach.h"

using Groups = AppDocument;

namespace {

HYQLIST objectList(std::initializer_list<void*> objects)
{
    HYQLIST list = nullptr;
    YqList_CreateExZ(&list, sizeof(void*), 0, 4, 0, nullptr, nullptr, nullptr);
    for (void* o : objects)
        YqList_InsertList(list, -1, &o, 1);
    return list;
}

YQEVENTGROUP* groupAt(YQPROJECT* doc, LONG i) { return reinterpret_cast<YQEVENTGROUP**>(doc->hGroups->storage)[i]; }

}  // namespace

TEST_F(Groups, OneEventFormsNoGroupThreeFormOne)
{
    YQTRACK* t = addTrack(YQMT_AUDIO);
    YQTRACK* u = addTrack(YQMT_AUDIO);
    YQTRACKEVENT* a = addEvent(t, 0, sec(1));
    YQTRACKEVENT* b = addEvent(t, sec(2), sec(1));
    YQTRACKEVENT* c = addEvent(u, 0, sec(1));

    YQEVENTGROUP* g = nullptr;
    HYQLIST one = objectList({a});
    EXPECT_EQ(Project_CreateGroup(&g, doc, one), 1);
    YqList_Destroy(one);
    EXPECT_EQ(g, nullptr);
    EXPECT_EQ(doc->hGroups->count, 0);
    EXPECT_EQ(a->pGroup, nullptr);

    doc->fdwRefresh = 0;
    HYQLIST three = objectList({a, t, b, c});  // the track in the list is not a member
    EXPECT_EQ(Project_CreateGroup(&g, doc, three), S_OK);
    YqList_Destroy(three);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(doc->hGroups->count, 1);
    EXPECT_STREQ(g->pszName, "New Group");
    EXPECT_EQ(g->dwTag, (DWORD)YQTAG_GROUP);
    ASSERT_EQ(g->hMembers->count, 3);
    for (YQTRACKEVENT* e : {a, b, c})
        EXPECT_EQ(e->pGroup, g);
    EXPECT_TRUE(doc->fdwRefresh & YQPR_GROUPS);
    EXPECT_EQ(Project_FindGroup(doc, g), 0);
    EXPECT_EQ(Group_AddEvent(doc, g, a), 1) << "already a member";
}

TEST_F(Groups, PruningAndMovingBetweenGroups)
{
    YQTRACK* t = addTrack(YQMT_AUDIO);
    YQTRACKEVENT* e[5];
    for (int i = 0; i < 5; ++i)
        e[i] = addEvent(t, sec(2 * i), sec(1));
    YQEVENTGROUP *ga = nullptr, *gb = nullptr;
    HYQLIST la = objectList({e[0], e[1]}), lb = objectList({e[2], e[3], e[4]});
    ASSERT_EQ(Project_CreateGroup(&ga, doc, la), S_OK);
    ASSERT_EQ(Project_CreateGroup(&gb, doc, lb), S_OK);
    YqList_Destroy(la);
    YqList_Destroy(lb);

    // An event of B moved to A leaves B with one member fewer.
    EXPECT_EQ(Group_AddEvent(doc, ga, e[2]), S_OK);
    EXPECT_EQ(ga->hMembers->count, 3);
    EXPECT_EQ(gb->hMembers->count, 2);
    // Moving another leaves B with one member: B is deleted and its last member freed of it.
    EXPECT_EQ(Group_AddEvent(doc, ga, e[3]), S_OK);
    EXPECT_EQ(doc->hGroups->count, 1);
    EXPECT_EQ(groupAt(doc, 0), ga);
    EXPECT_EQ(e[4]->pGroup, nullptr);

    // Removing with pruning from a two-member group deletes it.
    YQEVENTGROUP* gc = nullptr;
    HYQLIST lc = objectList({e[4], e[3]});
    ASSERT_EQ(Project_CreateGroup(&gc, doc, lc), S_OK);
    YqList_Destroy(lc);
    EXPECT_EQ(ga->hMembers->count, 3);
    EXPECT_EQ(Group_RemoveEvent(doc, e[4], FALSE, TRUE), S_OK);
    EXPECT_EQ(e[4]->pGroup, nullptr);
    EXPECT_EQ(e[3]->pGroup, nullptr);
    EXPECT_EQ(Project_FindGroup(doc, gc), -1);
    EXPECT_EQ(Group_RemoveEvent(doc, e[4], FALSE, TRUE), 1) << "in no group";

    // Deleting an event takes it out of its group without deleting the group.
    EXPECT_EQ(Event_Delete(doc, e[0], TRUE), S_OK);
    ASSERT_EQ(doc->hGroups->count, 1);
    EXPECT_EQ(ga->hMembers->count, 2);
    // Splitting puts the right part into the left part's group.
    YQTRACKEVENT* right = nullptr;
    ASSERT_EQ(Event_Split(doc, e[1], sec(2.5), 0, FALSE, &right), S_OK);
    EXPECT_EQ(right->pGroup, ga);
    EXPECT_EQ(ga->hMembers->count, 3);
    // Deleting a track removes its events from their groups; the group stays.
    EXPECT_EQ(Project_DeleteTrack(doc, t, FALSE), S_OK);
    EXPECT_EQ(doc->hGroups->count, 1);
    EXPECT_EQ(ga->hMembers->count, 0);
    EXPECT_EQ(right->pGroup, nullptr);
    EXPECT_EQ(Project_RemoveSmallGroups(doc), S_OK);
    EXPECT_EQ(doc->hGroups->count, 0);
    EXPECT_EQ(Project_DeleteGroup(doc, 0, TRUE), E_FAIL);
}

TEST_F(Groups, NamesAndDeletionClearMembers)
{
    YQTRACK* t = addTrack(YQMT_AUDIO);
    YQTRACKEVENT* a = addEvent(t, 0, sec(1));
    YQTRACKEVENT* b = addEvent(t, sec(2), sec(1));
    YQEVENTGROUP* g = nullptr;
    ASSERT_EQ(Group_Create(&g, doc, doc->hGroups, -1, "  Chorus  "), S_OK);
    EXPECT_STREQ(g->pszName, "Chorus");
    Group_AddEvent(doc, g, a);
    Group_AddEvent(doc, g, b);
    doc->fdwRefresh = 0;
    EXPECT_EQ(Group_SetName(doc, g, nullptr), S_OK);
    EXPECT_EQ(g->pszName, nullptr);
    EXPECT_TRUE(doc->fdwRefresh & YQPR_GROUPS);
    EXPECT_EQ(Group_DeleteIfSmall(doc, g), 1);
    EXPECT_EQ(Project_DeleteGroupByPtr(doc, g, TRUE), S_OK);
    EXPECT_EQ(a->pGroup, nullptr);
    EXPECT_EQ(b->pGroup, nullptr);
    EXPECT_EQ(Project_DeleteGroupByPtr(doc, nullptr, TRUE), S_OK);
}
