// controlgroup.cpp - groups of ganged value controls: moving one member
// moves the others by the same amount; with Shift held the member moves
// alone and the distances become the group's spacing.
#include <new>
#include <string.h>
#include <vector>
#include "controlkit.h"

namespace {

const char kProperty[] = "YqGroup";

struct Member;

}  // namespace

struct tYQGROUP {
    LONG busy = 0;                 // set while the group moves its members
    std::vector<Member*> members;  // the newest member first
    LONG spare = 0;
};

namespace {

struct Member {
    HWND window;
    WNDPROC savedProc;  // before the group subclassed it; null for kind 1
    tYQGROUP* group;
    int kind;
    LONG offset;
};

Member* memberOf(HWND w) { return w ? (Member*)GetPropA(w, kProperty) : nullptr; }

LRESULT CALLBACK groupProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    Member* m = memberOf(w);
    if (!m)
        return DefWindowProcA(w, msg, wp, lp);
    WNDPROC saved = m->savedProc;
    if (msg == WM_DESTROY)
        YqGroup_RemoveControl(m->group, w);
    return CallWindowProcA(saved, w, msg, wp, lp);
}

void release(Member* m)
{
    if (m->savedProc)
        SetWindowLongPtrA(m->window, GWLP_WNDPROC, (LONG_PTR)m->savedProc);
    RemovePropA(m->window, kProperty);
    delete m;
}

LONG positionOf(const Member* m)
{
    return m->kind == 1 ? (LONG)SendMessageA(m->window, YQCM_GETPOS, 0, 0) : 0;
}

}  // namespace

YQEXPORT HRESULT YQAPI YqGroup_Create(HYQGROUP* out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    tYQGROUP* g = new (std::nothrow) tYQGROUP;
    if (!g)
        return E_FAIL;
    try {
        g->members.reserve(8);
    } catch (...) {
        delete g;
        return E_FAIL;
    }
    *out = g;
    return S_OK;
}

YQEXPORT HRESULT YQAPI YqGroup_Destroy(HYQGROUP group)
{
    if (!group)
        return S_OK;
    for (Member* m : group->members)
        release(m);
    delete group;
    return S_OK;
}

YQEXPORT HRESULT YQAPI YqGroup_AddControl(HYQGROUP group, HWND window, int kind)
{
    if (!group || !window)
        return S_OK;
    for (Member* m : group->members)
        if (m->window == window)
            return S_OK;
    Member* m = new (std::nothrow) Member{window, nullptr, group, kind, 0};
    if (!m)
        return E_OUTOFMEMORY;
    try {
        group->members.insert(group->members.begin(), m);
    } catch (...) {
        delete m;
        return E_OUTOFMEMORY;
    }
    SetPropA(window, kProperty, m);
    if (kind == 0)
        m->savedProc = (WNDPROC)SetWindowLongPtrA(window, GWLP_WNDPROC, (LONG_PTR)groupProc);
    return S_OK;
}

YQEXPORT HRESULT YQAPI YqGroup_RemoveControl(HYQGROUP group, HWND window)
{
    if (!group)
        return S_OK;
    for (size_t i = 0; i < group->members.size(); ++i) {
        Member* m = group->members[i];
        if (m->window == window) {
            group->members.erase(group->members.begin() + (ptrdiff_t)i);
            release(m);
            break;
        }
    }
    return S_OK;
}

YQEXPORT int YQAPI YqGroup_GetWindowType(HWND window)
{
    char name[100];
    if (!window || !GetClassNameA(window, name, sizeof(name)))
        return 0;
    return strcmp(name, YQKRN_FADER_CLASS) == 0 || strcmp(name, YQKRN_SPINNER_CLASS) == 0 ||
           strcmp(name, YQKRN_TRACKBAR_CLASS) == 0;
}

YQEXPORT HRESULT YQAPI YqGroup_Drag(HWND window, LONG position)
{
    Member* moved = memberOf(window);
    if (!moved)
        return S_OK;
    tYQGROUP* g = moved->group;
    if (g->busy)
        return S_OK;
    if (GetAsyncKeyState(VK_SHIFT) < 0) {
        if (g->members.empty())
            return S_OK;
        const LONG reference = positionOf(g->members.front());
        for (Member* m : g->members)
            m->offset = reference - (m == moved ? position : positionOf(m));
        return S_OK;
    }
    g->busy = 1;
    // A member may leave the group while it moves: walk a copy.
    const std::vector<Member*> members = g->members;
    for (Member* m : members) {
        if (m == moved || m->kind != 1)
            continue;
        // The fader stores 0x610 unlimited: the member stops at its own limit here.
        LONGLONG target = (LONGLONG)moved->offset + position - m->offset;
        const LONG lo = (LONG)SendMessageA(m->window, YQCM_GETMIN, 0, 0);
        const LONG hi = (LONG)SendMessageA(m->window, YQCM_GETMAX, 0, 0);
        if (lo <= hi)
            target = target < lo ? lo : (target > hi ? hi : target);
        SendMessageA(m->window, YQCM_SETPOS, 1, (LPARAM)(LONG)target);
    }
    g->busy = 0;
    return S_OK;
}

YQEXPORT HRESULT YQAPI YqGroup_DestroyControl(HWND window)
{
    Member* m = memberOf(window);
    if (m)
        YqGroup_RemoveControl(m->group, window);
    return S_OK;
}
