// associations.cpp - what the product takes over from other programs and
// gives back at uninstall: file extensions and the audio CD AutoPlay
// action, each keeping its previous owner in "YqPrevious".
#include <yqis.h>

#include <cstring>
#include <string>

#include "setup.h"

namespace {

constexpr const char kAutoPlayKey[] = "AudioCD\\shell";
constexpr const char kPrevious[] = "YqPrevious";

// An extension names one key of HKEY_CLASSES_ROOT that begins with a dot:
// anything else ("", "CLSID", ".x\shell") would reach keys that are no
// extension's.
bool isExtension(const char* extension)
{
    return yqsetup::IsKeyName(extension) && extension[0] == '.' && extension[1] != 0;
}

// Sets the default value back to the previous owner's and forgets it.
bool restorePrevious(HKEY key)
{
    std::string previous;
    if (!yqsetup::ReadText(key, kPrevious, previous))
        return false;
    yqsetup::WriteText(key, nullptr, previous);
    RegDeleteValueA(key, kPrevious);
    return true;
}

}  // namespace

extern "C" void WINAPI RegisterAutoInsertTag(const char* name)
{
    std::string action = yqsetup::MakerPrefix(name);
    if (action.empty())
        return;
    yqsetup::Key key;
    if (key.open(HKEY_CLASSES_ROOT, kAutoPlayKey, KEY_ALL_ACCESS) != ERROR_SUCCESS)
        return;
    std::string current;
    if (yqsetup::ReadText(key.get(), nullptr, current) && current != action) {
        yqsetup::WriteText(key.get(), kPrevious, current);
        yqsetup::WriteText(key.get(), nullptr, action);
    }
}

extern "C" void WINAPI UnregisterAutoInsertTag(const char* name)
{
    std::string action = yqsetup::MakerPrefix(name);
    if (action.empty())
        return;
    yqsetup::Key key;
    if (key.open(HKEY_CLASSES_ROOT, kAutoPlayKey, KEY_ALL_ACCESS) != ERROR_SUCCESS)
        return;
    std::string current;
    std::string previous;
    if ((!yqsetup::ReadText(key.get(), nullptr, current) || current == action) &&
        yqsetup::ReadText(key.get(), kPrevious, previous))
        yqsetup::WriteText(key.get(), nullptr, previous);
    RegDeleteValueA(key.get(), kPrevious);
    yqsetup::DeleteKeyTree(key.get(), action.c_str());
}

// The extension's key is given back to the class it had before, or deleted
// when the product made it; it is left alone when another class owns it
// now, or when nothing shows it was the product's.  The product's class is
// deleted in every case.
extern "C" void WINAPI UnregisterSpecificExtension(const char* prefix, const char* extension)
{
    if (!yqsetup::IsKeyName(prefix) || !isExtension(extension))
        return;
    std::string owner = std::string(prefix) + "File" + extension;
    if (owner.size() >= yqsetup::kTextMax)
        return;
    {
        yqsetup::Key key;
        if (key.open(HKEY_CLASSES_ROOT, extension, KEY_ALL_ACCESS) == ERROR_SUCCESS) {
            std::string current;
            bool readable = yqsetup::ReadText(key.get(), nullptr, current);
            if (!readable) {
                restorePrevious(key.get());
            } else if (_stricmp(current.c_str(), owner.c_str()) == 0 && !restorePrevious(key.get())) {
                key.close();
                yqsetup::DeleteKeyTree(HKEY_CLASSES_ROOT, extension);
            }
        }
    }
    yqsetup::Key ours;
    if (ours.open(HKEY_CLASSES_ROOT, owner.c_str(), KEY_READ) == ERROR_SUCCESS) {
        ours.close();
        yqsetup::DeleteKeyTree(HKEY_CLASSES_ROOT, owner.c_str());
    }
}

extern "C" void WINAPI UnregisterExtensions(const char* product)
{
    std::string prefix = yqsetup::MakerPrefix(product);
    std::string list = yqsetup::ProductKey(product, "Extensions");
    if (prefix.empty() || list.empty())
        return;
    yqsetup::Key key;
    if (key.open(HKEY_LOCAL_MACHINE, list.c_str(), KEY_READ) != ERROR_SUCCESS)
        return;
    for (DWORD i = 0;; ++i) {
        char name[yqsetup::kTextMax];
        DWORD size = sizeof name;
        LONG r = RegEnumValueA(key.get(), i, name, &size, nullptr, nullptr, nullptr, nullptr);
        if (r == ERROR_NO_MORE_ITEMS)
            break;
        if (r == ERROR_SUCCESS)
            UnregisterSpecificExtension(prefix.c_str(), name);
    }
}
