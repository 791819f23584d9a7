// pendingrename.cpp - moving the system's pending renames aside while the
// installer runs, and putting them back in front of those queued meanwhile.
#include <yqis.h>

#include <string>

#include "renamelist.h"
#include "setup.h"

namespace {

constexpr const char kSessionManager[] = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
constexpr const char kPending[] = "PendingFileRenameOperations";
constexpr const char kPostponed[] = "PostponedFileRenameOperations";
constexpr DWORD kValueMax = 64 * 1024;

// Reads a value of at most 64 KB: a registry result.  A larger value is an
// error (ERROR_MORE_DATA): it is never cut.
LONG readValue(HKEY key, const char* name, std::string& data, DWORD& type)
{
    data.assign(kValueMax, '\0');
    DWORD size = kValueMax;
    LONG r = RegQueryValueExA(key, name, nullptr, &type, (BYTE*)&data[0], &size);
    data.resize(r == ERROR_SUCCESS ? size : 0);
    return r;
}

LONG writeValue(HKEY key, const char* name, const std::string& data, DWORD type)
{
    return RegSetValueExA(key, name, 0, type, (const BYTE*)data.data(), (DWORD)data.size());
}

}  // namespace

extern "C" BOOL WINAPI YQSetup_BackupPendingFileRename(void)
{
    yqsetup::Key key;
    if (key.open(HKEY_LOCAL_MACHINE, kSessionManager, KEY_ALL_ACCESS) != ERROR_SUCCESS)
        return FALSE;
    std::string data;
    DWORD type = 0;
    if (readValue(key.get(), kPending, data, type) != ERROR_SUCCESS)
        return FALSE;
    if (writeValue(key.get(), kPostponed, data, type) != ERROR_SUCCESS)
        return FALSE;
    return RegDeleteValueA(key.get(), kPending) == ERROR_SUCCESS;
}

// The system's renames are never lost: when either list cannot be read
// whole, or the joined list cannot be written, nothing changes and the
// answer is false.
extern "C" BOOL WINAPI YQSetup_RestorePendingFileRename(void)
{
    yqsetup::Key key;
    if (key.open(HKEY_LOCAL_MACHINE, kSessionManager, KEY_ALL_ACCESS) != ERROR_SUCCESS)
        return FALSE;
    std::string postponed, pending;
    DWORD type = 0, pendingType = 0;
    if (readValue(key.get(), kPostponed, postponed, type) != ERROR_SUCCESS)
        return FALSE;
    LONG r = readValue(key.get(), kPending, pending, pendingType);
    if (r == ERROR_FILE_NOT_FOUND)
        pending.clear();
    else if (r != ERROR_SUCCESS)
        return FALSE;
    std::string joined = yqsetup::JoinRenameLists(postponed, pending);
    if (writeValue(key.get(), kPending, joined, type) != ERROR_SUCCESS)
        return FALSE;
    RegDeleteValueA(key.get(), kPostponed);
    return TRUE;
}
