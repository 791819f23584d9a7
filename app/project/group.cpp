// group.cpp - event groups: events that the timeline selects, moves and
// edits together.  A group of fewer than two members has no purpose and is
// removed by the operations that could leave one behind; deleting a group
// first clears every member's group pointer.
#include "projectinternal.h"

using namespace project;

namespace {

// The events outlive the group; only their back pointers, the member list, the name and the record
// go. The group's entry in doc->hGroups is not touched here, so the caller must have removed it or
// never inserted it.
void freeGroup(YQEVENTGROUP* group)
{
    for (LONG i = 0; i < count(group->hMembers); ++i) {
        YQTRACKEVENT* member = at<YQTRACKEVENT>(group->hMembers, i);
        // A member whose pGroup already names another group keeps that pointer.
        if (member && member->pGroup == group)
            member->pGroup = nullptr;
    }
    destroyList(&group->hMembers);
    free(group->pszName);
    free(group);
}

}  // namespace

HRESULT Group_Create(YQEVENTGROUP** out, YQPROJECT* doc, HYQLIST list, LONG index, LPCSTR name)
{
    *out = nullptr;
    Exclusive lock(doc);
    YQEVENTGROUP* group = static_cast<YQEVENTGROUP*>(allocZero(sizeof(YQEVENTGROUP)));
    if (!group)
        return E_OUTOFMEMORY;
    group->dwTag = YQTAG_GROUP;
    // From here each step runs only while hr is a success, so a single failure exit can free the
    // half-built group.
    HRESULT hr = createPtrList(&group->hMembers, 4);
    char defaultName[128];
    if (SUCCEEDED(hr) && !name) {
        loadText(IDS_NEW_GROUP, defaultName, sizeof(defaultName));
        name = defaultName;
    }
    if (SUCCEEDED(hr))
        hr = prepareName(name, YQ_TRACK_NAME_MAX, &group->pszName);
    // A caller's own list takes the place of doc->hGroups, and the delete and find functions below
    // search only doc->hGroups.
    if (SUCCEEDED(hr))
        hr = insertPtr(list ? list : doc->hGroups, index, group);
    if (FAILED(hr)) {
        freeGroup(group);
        return hr;
    }
    refresh(doc, YQPR_GROUPS);
    *out = group;
    return S_OK;
}

HRESULT Group_SetName(YQPROJECT* doc, YQEVENTGROUP* group, LPCSTR name)
{
    Exclusive lock(doc);
    HRESULT hr = replaceName(&group->pszName, name, YQ_TRACK_NAME_MAX);
    if (FAILED(hr))
        return hr;
    refresh(doc, YQPR_GROUPS);
    return S_OK;
}

HRESULT Group_AddEvent(YQPROJECT* doc, YQEVENTGROUP* group, YQTRACKEVENT* event)
{
    // The result 1 still passes SUCCEEDED, so a list naming one event twice does not stop
    // Project_CreateGroup.
    if (event->pGroup == group)
        return 1;
    Exclusive lock(doc);
    if (event->pGroup) {
        // The old group is kept in a local because Group_RemoveEvent clears event->pGroup. If A
        // leaves a group of A and B, one member remains, so the old group is deleted and B ends up
        // without a group.
        YQEVENTGROUP* old = event->pGroup;
        Group_RemoveEvent(doc, event, FALSE, FALSE);
        Group_DeleteIfSmall(doc, old);
    }
    HRESULT hr = insertPtr(group->hMembers, -1, event);
    if (FAILED(hr))
        return hr;
    // Set only after the insert succeeded, so the event does not point to a group that fails to
    // list it.
    event->pGroup = group;
    refresh(doc, YQPR_GROUPS);
    return S_OK;
}

HRESULT Group_RemoveEvent(YQPROJECT* doc, YQTRACKEVENT* event, BOOL fFree, BOOL fPrune)
{
    (void)fFree;
    YQEVENTGROUP* group = event->pGroup;
    if (!group)
        return 1;
    Exclusive lock(doc);
    LONG index = findPtr(group->hMembers, event);
    if (index < 0)
        return 1;
    deleteAt(group->hMembers, index);
    event->pGroup = nullptr;
    // With fPrune, going from two members to one frees the group and clears the last member's
    // pointer; the caller's group pointer is then dead.
    if (fPrune && count(group->hMembers) <= 1)
        Project_DeleteGroupByPtr(doc, group, TRUE);
    refresh(doc, YQPR_GROUPS);
    return S_OK;
}

HRESULT Project_CreateGroup(YQEVENTGROUP** out, YQPROJECT* doc, HYQLIST objects)
{
    *out = nullptr;
    Exclusive lock(doc);
    YQEVENTGROUP* group = nullptr;
    HRESULT hr = Group_Create(&group, doc, doc->hGroups, -1, nullptr);
    if (FAILED(hr))
        return hr;
    for (LONG i = 0; i < count(objects) && SUCCEEDED(hr); ++i) {
        // Objects of several kinds share the list; the first DWORD of each is its tag, and
        // anything but an event is passed over.
        DWORD* object = at<DWORD>(objects, i);
        if (object && *object == YQTAG_EVENT)
            hr = Group_AddEvent(doc, group, reinterpret_cast<YQTRACKEVENT*>(object));
    }
    // Read before the sweep, which may free this very group. A list with one event gives a count
    // of 1, so the group is removed, *out stays null and the result is 1.
    const bool kept = count(group->hMembers) > 1;
    Project_RemoveSmallGroups(doc);
    refresh(doc, YQPR_GROUPS);
    if (FAILED(hr))
        return hr;
    *out = kept ? group : nullptr;
    return kept ? S_OK : 1;
}

LONG Project_FindGroup(YQPROJECT* doc, YQEVENTGROUP* group)
{
    Shared lock(doc);
    if (!lock.held())
        return -1;
    return findPtr(doc->hGroups, group);
}

HRESULT Project_DeleteGroup(YQPROJECT* doc, LONG index, BOOL fFree)
{
    (void)fFree;
    Exclusive lock(doc);
    YQEVENTGROUP* group = at<YQEVENTGROUP>(doc->hGroups, index);
    if (!group)
        return E_FAIL;
    // Unlinked before it is freed, so the list holds no pointer to freed memory.
    deleteAt(doc->hGroups, index);
    freeGroup(group);
    refresh(doc, YQPR_GROUPS);
    return S_OK;
}

HRESULT Project_DeleteGroupByPtr(YQPROJECT* doc, YQEVENTGROUP* group, BOOL fFree)
{
    if (!group)
        return S_OK;
    Exclusive lock(doc);
    LONG index = findPtr(doc->hGroups, group);
    // A group that is not in the document's list counts as already deleted.
    if (index < 0)
        return S_OK;
    return Project_DeleteGroup(doc, index, fFree);
}

HRESULT Group_DeleteIfSmall(YQPROJECT* doc, YQEVENTGROUP* group)
{
    if (count(group->hMembers) > 1)
        return 1;
    Project_DeleteGroupByPtr(doc, group, TRUE);
    return S_OK;
}

HRESULT Project_RemoveSmallGroups(YQPROJECT* doc)
{
    Exclusive lock(doc);
    // Runs backwards because a deletion moves later entries down: going forwards, deleting index 0
    // would put the next group at 0 and the loop would go on with 1.
    for (LONG i = count(doc->hGroups) - 1; i >= 0; --i) {
        YQEVENTGROUP* group = at<YQEVENTGROUP>(doc->hGroups, i);
        if (group && count(group->hMembers) <= 1)
            Project_DeleteGroup(doc, i, TRUE);
    }
    return S_OK;
}
