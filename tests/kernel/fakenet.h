// fakenet.h - a network of one provider, two domains, two servers and two
// shares behind the explorer's enumeration calls (ExpNet_SetCalls), for the
// tests: Wine has no network provider.  It counts the handles it opens and
// closes.
#pragma once
#include <windows.h>
#include <winnetwk.h>
#include <string.h>
#include <map>
#include <string>
#include <vector>
#include "talunk.h"

namespace fakenet {

// The tree of entries, the open handles and the counts.
struct FakeNet {
    struct Node {
        std::string remote, provider, comment;
        std::vector<Node> children;
    };
    Node top;
    std::map<HANDLE, std::pair<const Node*, bool>> open;
    int opened = 0, closed = 0;
    uintptr_t next = 0x1000;
};
inline FakeNet* gNet = nullptr;

inline const FakeNet::Node* findNode(const FakeNet::Node& at, const NETRESOURCEA* r)
{
    if (!r)
        return &at;
    for (const FakeNet::Node& c : at.children) {
        const std::string name = r->lpRemoteName ? r->lpRemoteName : (r->lpProvider ? r->lpProvider : "");
        if ((c.remote.empty() ? c.provider : c.remote) == name)
            return &c;
        if (const FakeNet::Node* deeper = findNode(c, r))
            return deeper;
    }
    return nullptr;
}

inline DWORD APIENTRY fakeOpen(DWORD scope, DWORD type, DWORD usage, LPNETRESOURCEA r, LPHANDLE h)
{
    if (scope != RESOURCE_GLOBALNET || type != RESOURCETYPE_DISK || usage != 0)
        return ERROR_INVALID_PARAMETER;
    const FakeNet::Node* n = findNode(gNet->top, r);
    if (!n)
        return ERROR_BAD_NET_NAME;
    *h = reinterpret_cast<HANDLE>(gNet->next++);
    gNet->open[*h] = {n, false};
    ++gNet->opened;
    return NO_ERROR;
}

inline DWORD APIENTRY fakeEnum(HANDLE h, LPDWORD count, LPVOID buffer, LPDWORD size)
{
    auto it = gNet->open.find(h);
    if (it == gNet->open.end())
        return ERROR_INVALID_HANDLE;
    if (it->second.second)
        return ERROR_NO_MORE_ITEMS;
    it->second.second = true;
    const auto& kids = it->second.first->children;
    // The entries first, their texts after them in the same buffer.
    NETRESOURCEA* out = static_cast<NETRESOURCEA*>(buffer);
    char* text = static_cast<char*>(buffer) + kids.size() * sizeof(NETRESOURCEA);
    char* end = static_cast<char*>(buffer) + *size;
    auto put = [&](const std::string& s) -> LPSTR {
        if (s.empty() || text + s.size() + 1 > end)
            return nullptr;
        memcpy(text, s.c_str(), s.size() + 1);
        LPSTR at = text;
        text += s.size() + 1;
        return at;
    };
    for (size_t i = 0; i < kids.size(); ++i) {
        memset(&out[i], 0, sizeof(out[i]));
        out[i].lpRemoteName = put(kids[i].remote);
        out[i].lpProvider = put(kids[i].provider);
        out[i].lpComment = put(kids[i].comment);
    }
    *count = (DWORD)kids.size();
    return NO_ERROR;
}

inline DWORD APIENTRY fakeClose(HANDLE h)
{
    ++gNet->closed;
    return gNet->open.erase(h) ? NO_ERROR : ERROR_INVALID_HANDLE;
}

// Provider "Fake Net" with the domains WORKGROUP and Studio; WORKGROUP
// lists the server MixRoom, Studio lists TAPEVAULT with two shares.
inline void install(FakeNet& net)
{
    gNet = &net;
    FakeNet::Node share1{"\\\\TAPEVAULT\\MASTERS", "Fake Net", "Final mixes", {}};
    FakeNet::Node share2{"\\\\TAPEVAULT\\dailies", "Fake Net", "", {}};
    FakeNet::Node vault{"\\\\TAPEVAULT", "Fake Net", "Tape archive", {share1, share2}};
    FakeNet::Node mix{"\\\\MixRoom", "Fake Net", "", {}};
    FakeNet::Node wg{"WORKGROUP", "Fake Net", "", {mix}};
    FakeNet::Node studio{"Studio", "Fake Net", "The studio", {vault}};
    FakeNet::Node provider{"", "Fake Net", "", {wg, studio}};
    net.top.children = {provider};
    const EXPNETCALLS calls{fakeOpen, fakeEnum, fakeClose};
    ExpNet_SetCalls(&calls);
}

inline void remove()
{
    ExpNet_SetCalls(nullptr);
    gNet = nullptr;
}

}  // namespace fakenet
