// expnetwork.cpp - the network levels of the explorer's storage: providers,
// their domains or workgroups, their servers and the servers' shares, read
// with the system's network enumeration (or the calls a host puts in its
// place), and the search for the domain that lists a server.
//
// Threads: the thread of the explorer that asks; the call table is set
// before any explorer runs.
#include <windows.h>
#include <winnetwk.h>
#include <stdio.h>
#include <string.h>
#include "exprows.h"

namespace talunk {
namespace controls {
namespace {

constexpr DWORD kBufferBytes = 20480;

EXPNETCALLS gSystem = {WNetOpenEnumA, WNetEnumResourceA, WNetCloseEnum};
EXPNETCALLS gCalls = gSystem;

// The name of an entry: its remote name, else its provider name; servers
// lose their leading "\\".
const char* entryName(const NETRESOURCEA& r, bool server)
{
    const char* n = r.lpRemoteName ? r.lpRemoteName : r.lpProvider;
    if (!n)
        return "";
    if (server && n[0] == '\\' && n[1] == '\\')
        n += 2;
    return n;
}

// One open level: its handle and its buffer of entries.
class Level {
public:
    ~Level() { close(); }
    bool open(NETRESOURCEA* container)
    {
        close();
        if (!buffer_ && !(buffer_ = GlobalAlloc(GMEM_MOVEABLE, kBufferBytes)))
            return false;
        return gCalls.openEnum(RESOURCE_GLOBALNET, RESOURCETYPE_DISK, 0, container, &handle_) == NO_ERROR;
    }
    // Reads the next batch; false when the level has no more.
    bool next()
    {
        count_ = 0;
        if (!handle_ || done_ || !buffer_)
            return false;
        if (locked_) {
            GlobalUnlock(buffer_);
            locked_ = nullptr;
        }
        locked_ = static_cast<NETRESOURCEA*>(GlobalLock(buffer_));
        if (!locked_)
            return false;
        DWORD count = (DWORD)-1, size = kBufferBytes;
        const DWORD r = gCalls.enumResource(handle_, &count, locked_, &size);
        if (r != NO_ERROR && r != ERROR_MORE_DATA && r != ERROR_NO_MORE_ITEMS) {
            done_ = true;
            return false;
        }
        if (r != ERROR_MORE_DATA)
            done_ = true;
        if (r == ERROR_NO_MORE_ITEMS)
            count = 0;
        count_ = count > kBufferBytes / sizeof(NETRESOURCEA) ? kBufferBytes / sizeof(NETRESOURCEA) : count;
        return count_ > 0 || !done_;
    }
    DWORD count() const { return count_; }
    NETRESOURCEA& at(DWORD i) { return locked_[i]; }
    void close()
    {
        if (handle_)
            gCalls.closeEnum(handle_);
        handle_ = nullptr;
        done_ = false;
        count_ = 0;
        if (locked_)
            GlobalUnlock(buffer_);
        locked_ = nullptr;
    }
    void release()
    {
        close();
        if (buffer_)
            GlobalFree(buffer_);
        buffer_ = nullptr;
    }

private:
    HANDLE handle_ = nullptr;
    HGLOBAL buffer_ = nullptr;
    NETRESOURCEA* locked_ = nullptr;
    DWORD count_ = 0;
    bool done_ = false;
};

// Every entry of a level, with a visitor that may stop the walk.
template <typename Visit>
void walk(Level& level, Visit visit)
{
    while (level.next()) {
        for (DWORD i = 0; i < level.count(); ++i)
            if (!visit(level.at(i)))
                return;
    }
}

// Goes down from the top through the named elements (0 provider, 1
// domain, 2 server); `down` levels deep, leaving the last one open.
bool descend(Level* levels, LPCSTR path, int down)
{
    if (!levels[0].open(nullptr))
        return false;
    for (int d = 0; d < down; ++d) {
        char want[MAX_PATH];
        Explorer_GetPathElement(path, d, want, sizeof(want));
        bool found = false;
        walk(levels[d], [&](NETRESOURCEA& r) {
            if (lstrcmpiA(entryName(r, d == 2), want))
                return true;
            found = levels[d + 1].open(&r);
            return false;
        });
        if (!found)
            return false;
    }
    return true;
}

void addNetRow(HYQLIST list, const NETRESOURCEA& r, DWORD kind, int baseIcon, bool server)
{
    char name[MAX_PATH];
    lstrcpynA(name, entryName(r, server), sizeof(name));
    DWORD flags = 0x1F0000;
    int icon = baseIcon + (kind == EXPKIND_PROVIDER ? 4 : kind == EXPKIND_DOMAIN ? 5 : 6);
    if (kind == EXPKIND_SHARE) {
        // \\server\share: the part after the server and its backslash.
        const char* n = r.lpRemoteName ? r.lpRemoteName : "";
        const char* p = n[0] == '\\' && n[1] == '\\' ? strchr(n + 2, '\\') : nullptr;
        lstrcpynA(name, p ? p + 1 : n, sizeof(name));
        flags = 0x190000;
        icon = baseIcon + 10;
        WIN32_FIND_DATAA f;
        char probe[MAX_PATH + 8];
        snprintf(probe, sizeof(probe), "%s\\*.*", n);
        HANDLE h = n[0] ? FindFirstFileA(probe, &f) : INVALID_HANDLE_VALUE;
        if (h != INVALID_HANDLE_VALUE) {
            do {
                if ((f.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && strcmp(f.cFileName, ".") &&
                    strcmp(f.cFileName, "..")) {
                    flags |= EXPROW_HASCHILDREN;
                    break;
                }
            } while (FindNextFileA(h, &f));
            FindClose(h);
        }
    }
    if (kind != EXPKIND_PROVIDER)
        properCase(name);
    char text[2 * MAX_PATH];
    snprintf(text, sizeof(text), "%s\t%s", name, r.lpComment ? r.lpComment : "");
    addRow(list, -1, flags, icon, icon, text, nullptr, kind);
}

int listLevel(int baseIcon, HYQLIST list, LPCSTR path, int down, DWORD kind)
{
    if (!list)
        return 0;
    Level levels[4];
    if (descend(levels, path, down))
        walk(levels[down], [&](NETRESOURCEA& r) {
            addNetRow(list, r, kind, baseIcon, kind == EXPKIND_SERVER);
            return true;
        });
    for (Level& l : levels)
        l.release();
    return list->count;
}

}  // namespace
}  // namespace controls
}  // namespace talunk

using namespace talunk::controls;

YQEXPORT void YQAPI ExpNet_SetCalls(const EXPNETCALLS* calls)
{
    gCalls = calls && calls->openEnum && calls->enumResource && calls->closeEnum ? *calls : gSystem;
}

YQEXPORT void YQAPI Explorer_GetPathElement(LPCSTR path, int n, LPSTR buffer, int size)
{
    if (!buffer || size <= 0)
        return;
    buffer[0] = 0;
    if (!path)
        return;
    const char* start = path;
    for (int i = 0; i < n; ++i) {
        const char* next = strchr(start, '\\');
        if (!next)
            break;
        start = next + 1;
    }
    const char* end = strchr(start, '\\');
    size_t len = end ? (size_t)(end - start) : strlen(start);
    if (len >= (size_t)size)
        len = (size_t)size - 1;
    memcpy(buffer, start, len);
    buffer[len] = 0;
}

YQEXPORT int YQAPI ExpStorage_EnumNetworkProviders(int baseIcon, HYQLIST list)
{
    listLevel(baseIcon, list, "", 0, EXPKIND_PROVIDER);
    return 0;
}

YQEXPORT int YQAPI ExpStorage_EnumNetworkDomains(int baseIcon, HYQLIST list, LPCSTR provider)
{
    return listLevel(baseIcon, list, provider, 1, EXPKIND_DOMAIN);
}

YQEXPORT int YQAPI ExpStorage_EnumNetworkServers(int baseIcon, HYQLIST list, LPCSTR path)
{
    return listLevel(baseIcon, list, path, 2, EXPKIND_SERVER);
}

YQEXPORT int YQAPI ExpStorage_EnumNetworkShares(int baseIcon, HYQLIST list, LPCSTR path)
{
    return listLevel(baseIcon, list, path, 3, EXPKIND_SHARE);
}

YQEXPORT void YQAPI ExpStorage_FindServerLocation(LPCSTR server, LPSTR result, int size)
{
    if (!result || size <= 0)
        return;
    result[0] = 0;
    if (!server)
        return;
    Level providers, domains, servers;
    bool found = false;
    if (providers.open(nullptr))
        walk(providers, [&](NETRESOURCEA& p) {
            if (!domains.open(&p))
                return true;
            walk(domains, [&](NETRESOURCEA& d) {
                if (!servers.open(&d))
                    return true;
                walk(servers, [&](NETRESOURCEA& s) {
                    if (lstrcmpiA(entryName(s, true), server))
                        return true;
                    snprintf(result, (size_t)size, "%s\\%s", entryName(p, false), entryName(d, false));
                    found = true;
                    return false;
                });
                return !found;
            });
            return !found;
        });
    providers.release();
    domains.release();
    servers.release();
}
