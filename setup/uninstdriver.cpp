// uninstdriver.cpp - the uninstall driver: the steps that undo the shared
// registrations of the product named on the uninstaller's command line.
#include <yqis.h>

#include <cstring>
#include <string>

#include "setup.h"
#include "uninstcommand.h"

namespace {

// Uninstalls the dependent products, each by its log file, with the same
// uninstaller program.  Log files that do not exist and texts that would
// change the command's arguments are passed over.
void removeDependents(const yqsetup::UninstallCommand& command)
{
    std::string list = yqsetup::ProductKey(command.product.c_str(), "Dependents");
    if (list.empty() || !yqsetup::FileExists(command.program.c_str()))
        return;
    yqsetup::Key key;
    if (key.open(HKEY_LOCAL_MACHINE, list.c_str(), KEY_READ) != ERROR_SUCCESS)
        return;
    for (DWORD i = 0;; ++i) {
        char name[yqsetup::kTextMax];
        char data[yqsetup::kTextMax + 1] = {};
        DWORD nameSize = sizeof name, type = 0, size = yqsetup::kTextMax;
        LONG r = RegEnumValueA(key.get(), i, name, &nameSize, nullptr, &type, (BYTE*)data, &size);
        if (r == ERROR_NO_MORE_ITEMS)
            break;
        if (r != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
            continue;
        std::string log(data, strnlen(data, size));
        if (!yqsetup::FileExists(log.c_str()))
            continue;
        std::string line = yqsetup::DependentCommand(command.program, log);
        if (line.empty())
            continue;
        char error[yqsetup::kTextMax] = "";
        YQSetup_SilentRunExternalWait(line.c_str(), error);
    }
}

}  // namespace

extern "C" LONG WINAPI UninstInitialize(HWND, HINSTANCE, LONG)
{
    yqsetup::UninstallCommand command = yqsetup::ParseUninstallCommand(GetCommandLineA());
    // A product that is no key name (none on the command line, or one with
    // a "\") finds none of the product's keys: those steps do nothing.
    const char* product = command.product.c_str();
    UnregisterExtensions(product);
    UnregisterAutoInsertTag(product);
    YQSetup_RemoveRefcountedKeys(product);
    YqUninstall_RefreshPlugIns();
    removeDependents(command);
    YQSetup_RemoveCDInterface();
    YQSetup_RemoveMDMInterface();
    return 0;
}

extern "C" LONG WINAPI UninstUnInitialize(HWND, HINSTANCE, LONG)
{
    return 0;
}
