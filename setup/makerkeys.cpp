// makerkeys.cpp - the maker's keys that the uninstall clears: the plug-in
// cache checksums, and the interface settings keys once they are empty.
#include <yqis.h>

#include <string>

#include "setup.h"

namespace {

// Deletes the interface key, then the maker's key, of one root when their
// trees hold no value: 1 when the maker's key still holds values, else the
// result of its deletion.
LONG removeEmpty(HKEY root, const char* interfaceName)
{
    std::string interfaceKey = std::string(yqsetup::kMakerKey) + "\\" + interfaceName;
    if (!yqsetup::KeyHasValues(root, interfaceKey.c_str()))
        yqsetup::DeleteKeyTree(root, interfaceKey.c_str());
    if (yqsetup::KeyHasValues(root, yqsetup::kMakerKey))
        return 1;
    return yqsetup::DeleteKeyTree(root, yqsetup::kMakerKey);
}

LONG removeInterface(const char* interfaceName)
{
    removeEmpty(HKEY_CURRENT_USER, interfaceName);
    return removeEmpty(HKEY_LOCAL_MACHINE, interfaceName);
}

}  // namespace

// Without its checksums the kernel builds its plug-in caches anew.
extern "C" void WINAPI YqUninstall_RefreshPlugIns(void)
{
    yqsetup::Key key;
    std::string cache = std::string(yqsetup::kMakerKey) + "\\DXCache";
    if (key.open(HKEY_LOCAL_MACHINE, cache.c_str(), KEY_ALL_ACCESS) != ERROR_SUCCESS)
        return;
    RegDeleteValueA(key.get(), "CheckSumAM1Track");
    RegDeleteValueA(key.get(), "CheckSumDX5Track");
}

extern "C" LONG WINAPI YQSetup_RemoveCDInterface(void)
{
    return removeInterface("CD Interface");
}

extern "C" LONG WINAPI YQSetup_RemoveMDMInterface(void)
{
    return removeInterface("MDM Interface");
}
