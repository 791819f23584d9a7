// keytree.cpp - registry key trees: whether a tree holds a value, deleting
// a tree, and removing the empty subtrees of a key.
#include <yqis.h>

#include <string>
#include <vector>

#include "setup.h"

namespace yqsetup {
namespace {

// Registry keys nest at most 512 deep; a deeper walk is refused rather
// than run out of stack.
constexpr int kMaxDepth = 512;
// Names of keys have at most 255 characters.
constexpr DWORD kNameMax = 256;
// Passes over a tree that keeps gaining keys while it is deleted.
constexpr int kMaxPasses = 8;

bool hasValues(HKEY root, const char* subkey, int depth)
{
    if (depth > kMaxDepth)
        return false;
    Key key;
    if (key.open(root, subkey, KEY_READ) != ERROR_SUCCESS)
        return false;
    DWORD subkeys = 0, values = 0;
    if (RegQueryInfoKeyA(key.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                         nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return false;
    if (values > 0)
        return true;
    for (DWORD i = 0; i < subkeys; ++i) {
        char name[kNameMax];
        DWORD size = kNameMax;
        if (RegEnumKeyExA(key.get(), i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        if (hasValues(key.get(), name, depth + 1))
            return true;
    }
    return false;
}

DWORD subkeyCount(HKEY root, const char* subkey)
{
    Key key;
    DWORD count = 0;
    if (key.open(root, subkey, KEY_READ) != ERROR_SUCCESS)
        return 0;
    if (RegQueryInfoKeyA(key.get(), nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr) != ERROR_SUCCESS)
        return 0;
    return count;
}

LONG deleteTree(HKEY root, const char* subkey, int depth)
{
    if (!subkey || !*subkey)
        return ERROR_INVALID_PARAMETER;
    if (depth > kMaxDepth)
        return ERROR_INVALID_PARAMETER;
    LONG result = ERROR_SUCCESS;
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        if (subkeyCount(root, subkey) > 0) {
            Key key;
            LONG r = key.open(root, subkey, KEY_ALL_ACCESS);
            if (r != ERROR_SUCCESS)
                return r;
            // Each deletion moves the next subkey to index 0.
            std::vector<std::string> names;
            for (DWORD i = 0;; ++i) {
                char name[kNameMax];
                DWORD size = kNameMax;
                if (RegEnumKeyExA(key.get(), i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                    break;
                names.push_back(name);
            }
            for (const std::string& name : names)
                deleteTree(key.get(), name.c_str(), depth + 1);
            RegFlushKey(key.get());
        }
        result = RegDeleteKeyA(root, subkey);
        RegFlushKey(root);
        if (result != ERROR_SUCCESS && result != ERROR_FILE_NOT_FOUND)
            return result;
        Key still;
        if (still.open(root, subkey, KEY_READ) != ERROR_SUCCESS)
            return result;
    }
    return result;
}

}  // namespace

bool KeyHasValues(HKEY root, const char* subkey)
{
    return hasValues(root, subkey, 0);
}

LONG DeleteKeyTree(HKEY root, const char* subkey)
{
    return deleteTree(root, subkey, 0);
}

}  // namespace yqsetup

extern "C" BOOL WINAPI YQSetup_RegKeySubKeyValueExist(HKEY root, const char* subkey)
{
    return yqsetup::KeyHasValues(root, subkey) ? TRUE : FALSE;
}

extern "C" LONG WINAPI YqUninstall_KeyClean(HKEY root, const char* subkey)
{
    yqsetup::Key key;
    LONG r = key.open(root, subkey, KEY_ALL_ACCESS);
    if (r != ERROR_SUCCESS)
        return r;
    std::vector<std::string> names;
    for (DWORD i = 0;; ++i) {
        char name[yqsetup::kTextMax];
        DWORD size = sizeof name;
        if (RegEnumKeyExA(key.get(), i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.push_back(name);
    }
    // Every direct subkey is examined, also those after a deleted one.
    for (const std::string& name : names)
        if (!yqsetup::KeyHasValues(key.get(), name.c_str()))
            yqsetup::DeleteKeyTree(key.get(), name.c_str());
    return key.close();
}
