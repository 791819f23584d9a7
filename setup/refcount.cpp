// refcount.cpp - shared keys of the maker counted by the products that use
// them: each product keeps its bit mask per key in its RefcountList, the
// key the OR of every user's mask in its "Refcount" value.
#include <yqis.h>

#include <string>

#include "setup.h"

namespace {

constexpr const char kRefcount[] = "Refcount";

std::string sharedKey(const char* name)
{
    return std::string(yqsetup::kMakerKey) + "\\" + name;
}

}  // namespace

// Shared key names and products stand for one key each: a name with a "\"
// or an empty one would reach another key (an empty name the maker's key
// itself), so they are refused.
extern "C" int WINAPI YQSetup_SetRefcountedKey(const char* product, const char* keyName, DWORD mask)
{
    std::string list = yqsetup::ProductKey(product, "RefcountList");
    if (list.empty() || !yqsetup::IsKeyName(keyName))
        return 0;
    yqsetup::Key counted;
    if (counted.create(HKEY_LOCAL_MACHINE, list.c_str(), KEY_ALL_ACCESS) != ERROR_SUCCESS)
        return 0;
    RegSetValueExA(counted.get(), keyName, 0, REG_DWORD, (const BYTE*)&mask, sizeof mask);
    counted.close();

    yqsetup::Key shared;
    if (shared.create(HKEY_LOCAL_MACHINE, sharedKey(keyName).c_str(), KEY_ALL_ACCESS) != ERROR_SUCCESS)
        return 0;
    DWORD count = 0, type = 0, size = sizeof count;
    LONG r = RegQueryValueExA(shared.get(), kRefcount, nullptr, &type, (BYTE*)&count, &size);
    if (r != ERROR_SUCCESS) {
        count = mask;
    } else if (type == REG_DWORD && size == sizeof count) {
        count |= mask;
    } else {
        return 0;
    }
    RegSetValueExA(shared.get(), kRefcount, 0, REG_DWORD, (const BYTE*)&count, sizeof count);
    return 1;
}

extern "C" LONG WINAPI YQSetup_RemoveRefcountedKeys(const char* product)
{
    LONG result = 1;
    std::string list = yqsetup::ProductKey(product, "RefcountList");
    if (list.empty())
        return result;
    yqsetup::Key counted;
    if (counted.open(HKEY_LOCAL_MACHINE, list.c_str(), KEY_READ) != ERROR_SUCCESS)
        return result;
    yqsetup::Key maker;
    if (maker.open(HKEY_LOCAL_MACHINE, yqsetup::kMakerKey, KEY_ALL_ACCESS) != ERROR_SUCCESS)
        return result;
    for (DWORD i = 0;; ++i) {
        char name[yqsetup::kTextMax];
        DWORD nameSize = sizeof name, type = 0, mask = 0, size = sizeof mask;
        LONG r = RegEnumValueA(counted.get(), i, name, &nameSize, nullptr, &type, (BYTE*)&mask, &size);
        if (r == ERROR_NO_MORE_ITEMS)
            break;
        if (r != ERROR_SUCCESS || type != REG_DWORD || size != sizeof mask || !yqsetup::IsKeyName(name))
            continue;
        yqsetup::Key shared;
        if (shared.open(maker.get(), name, KEY_ALL_ACCESS) != ERROR_SUCCESS)
            continue;
        DWORD count = 0;
        size = sizeof count;
        if (RegQueryValueExA(shared.get(), kRefcount, nullptr, &type, (BYTE*)&count, &size) != ERROR_SUCCESS ||
            type != REG_DWORD || size != sizeof count)
            continue;
        count &= ~mask;
        if (count != 0) {
            RegSetValueExA(shared.get(), kRefcount, 0, REG_DWORD, (const BYTE*)&count, sizeof count);
        } else {
            shared.close();
            result = yqsetup::DeleteKeyTree(maker.get(), name);
        }
    }
    maker.close();
    counted.close();
    yqsetup::Key uninstall;
    if (uninstall.open(HKEY_LOCAL_MACHINE, yqsetup::ProductKey(product).c_str(), KEY_ALL_ACCESS) != ERROR_SUCCESS)
        return result;
    return yqsetup::DeleteKeyTree(uninstall.get(), "RefcountList");
}
