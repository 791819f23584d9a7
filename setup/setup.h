// setup.h - what the installation support sources share: the module
// handle, the registry tree helpers, file tests and the names built from a
// product's name.
//
// Threads and locks: none.  The exports run on the caller's thread and keep
// no state between calls but the module handle, written only by DllMain.
#pragma once

#include <windows.h>

#include <string>

namespace yqsetup {

// Working buffers: the system's path length.
constexpr size_t kTextMax = 260;

// Registry roots and keys of the maker and the products.
constexpr const char kMakerKey[] = "SOFTWARE\\Halvorn Ostrel";
constexpr const char kUninstallKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

HINSTANCE ModuleHandle();
void SetModuleHandle(HINSTANCE module);

// True when the key can be opened and it, or a key below it, holds a value.
bool KeyHasValues(HKEY root, const char* subkey);
// Deletes a key with everything below it: a registry result.  An empty
// name is refused (it would name the root itself).
LONG DeleteKeyTree(HKEY root, const char* subkey);
// True when the file can be opened for reading with read and write
// sharing, or when another process holds it.
bool FileExists(const char* path);

// A name that stands for one registry key below a known key: not empty, no
// "\", no control characters, shorter than the working buffer.
bool IsKeyName(const char* name);
// "Halvorn Ostrel <name>" without its blanks; empty when the name is no
// key name.
std::string MakerPrefix(const char* name);
// The product's uninstall key and one of its subkeys; empty when the
// product is no key name.
std::string ProductKey(const char* product, const char* subkey = nullptr);

// Reads a text value (REG_SZ or REG_EXPAND_SZ) of at most max bytes.
bool ReadText(HKEY key, const char* name, std::string& text, DWORD max = kTextMax);
LONG WriteText(HKEY key, const char* name, const std::string& text);

// Closes a registry key at the end of its scope.
class Key {
public:
    Key() = default;
    ~Key() { close(); }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    LONG open(HKEY root, const char* subkey, REGSAM access)
    {
        close();
        return RegOpenKeyExA(root, subkey, 0, access, &key_);
    }
    LONG create(HKEY root, const char* subkey, REGSAM access, DWORD options = REG_OPTION_NON_VOLATILE)
    {
        close();
        return RegCreateKeyExA(root, subkey, 0, nullptr, options, access, nullptr, &key_, nullptr);
    }
    LONG close()
    {
        LONG r = ERROR_SUCCESS;
        if (key_)
            r = RegCloseKey(key_);
        key_ = nullptr;
        return r;
    }
    HKEY get() const { return key_; }
    explicit operator bool() const { return key_ != nullptr; }

private:
    HKEY key_ = nullptr;
};

}  // namespace yqsetup
