// regbackup.cpp - saving a registry key to a file and loading it back,
// with the backup and restore privileges held for the call.
#include <yqis.h>

#include "setup.h"

namespace {

// Enables one privilege of the process token for its lifetime and puts the
// previous state back at the end.
class Privilege {
public:
    explicit Privilege(const char* name)
    {
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token_))
            token_ = nullptr;
        TOKEN_PRIVILEGES wanted = {};
        if (!token_ || !LookupPrivilegeValueA(nullptr, name, &wanted.Privileges[0].Luid))
            return;
        wanted.PrivilegeCount = 1;
        wanted.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        DWORD size = sizeof previous_;
        adjusted_ = AdjustTokenPrivileges(token_, FALSE, &wanted, sizeof previous_, &previous_, &size) != 0;
    }
    ~Privilege() { restore(); }
    Privilege(const Privilege&) = delete;
    Privilege& operator=(const Privilege&) = delete;

    // True when the previous state is back without an error.
    bool restore()
    {
        bool ok = token_ != nullptr && adjusted_;
        if (adjusted_) {
            SetLastError(ERROR_SUCCESS);
            if (!AdjustTokenPrivileges(token_, FALSE, &previous_, 0, nullptr, nullptr) ||
                GetLastError() != ERROR_SUCCESS)
                ok = false;
            adjusted_ = false;
        }
        if (token_)
            CloseHandle(token_);
        token_ = nullptr;
        return ok;
    }

private:
    HANDLE token_ = nullptr;
    TOKEN_PRIVILEGES previous_ = {};
    bool adjusted_ = false;
};

}  // namespace

extern "C" BOOL WINAPI YQSetup_RegSaveKey(HKEY root, const char* subkey, const char* file)
{
    if (!file || !*file)
        return FALSE;
    Privilege privilege(SE_BACKUP_NAME);
    LONG saved = ERROR_INVALID_FUNCTION;
    {
        yqsetup::Key key;
        if (key.create(root, subkey, KEY_WRITE | KEY_READ, REG_OPTION_BACKUP_RESTORE) == ERROR_SUCCESS)
            saved = RegSaveKeyA(key.get(), file, nullptr);
    }
    bool restored = privilege.restore();
    return saved == ERROR_SUCCESS && restored;
}

extern "C" BOOL WINAPI YQSetup_RegRestoreKey(HKEY root, const char* subkey, const char* file)
{
    if (!file || !*file)
        return FALSE;
    Privilege privilege(SE_RESTORE_NAME);
    LONG loaded = ERROR_INVALID_FUNCTION;
    {
        yqsetup::Key key;
        if (key.create(root, subkey, KEY_ALL_ACCESS, REG_OPTION_BACKUP_RESTORE) == ERROR_SUCCESS)
            loaded = RegRestoreKeyA(key.get(), file, 0);
    }
    bool restored = privilege.restore();
    return loaded == ERROR_SUCCESS && restored;
}
