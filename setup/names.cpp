// names.cpp - texts built from the names a script passes: blanks removed,
// the maker's prefix, the product's uninstall keys, and the check that a
// name stands for exactly one registry key.
#include <yqis.h>

#include <cstdio>
#include <cstring>

#include "setup.h"

extern "C" void WINAPI YQSetup_RemoveSpaces(char* text, int length)
{
    if (!text || length < 0 || length > (int)yqsetup::kTextMax)
        return;
    char copy[yqsetup::kTextMax + 1];
    size_t n = strnlen(text, (size_t)length);
    memcpy(copy, text, n);
    size_t out = 0;
    for (size_t i = 0; i < n; ++i)
        if (copy[i] != ' ')
            text[out++] = copy[i];
    text[out] = 0;
}

namespace yqsetup {

bool IsKeyName(const char* name)
{
    if (!name || !*name)
        return false;
    size_t n = strnlen(name, kTextMax);
    if (n >= kTextMax)
        return false;
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = (unsigned char)name[i];
        if (c < 0x20 || c == 0x7F || c == '\\')
            return false;
    }
    return true;
}

std::string MakerPrefix(const char* name)
{
    if (!IsKeyName(name))
        return std::string();
    char text[kTextMax];
    int n = snprintf(text, sizeof text, "Halvorn Ostrel %s", name);
    if (n < 0 || n >= (int)sizeof text)
        return std::string();
    YQSetup_RemoveSpaces(text, n);
    return text;
}

std::string ProductKey(const char* product, const char* subkey)
{
    if (!IsKeyName(product))
        return std::string();
    std::string key = std::string(kUninstallKey) + "\\" + product;
    if (subkey)
        key += std::string("\\") + subkey;
    return key;
}

bool ReadText(HKEY key, const char* name, std::string& text, DWORD max)
{
    std::string buffer(max + 1, '\0');
    DWORD type = 0, size = max;
    if (RegQueryValueExA(key, name, nullptr, &type, (BYTE*)&buffer[0], &size) != ERROR_SUCCESS)
        return false;
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        return false;
    buffer.resize(strnlen(buffer.c_str(), size));
    text = buffer;
    return true;
}

LONG WriteText(HKEY key, const char* name, const std::string& text)
{
    return RegSetValueExA(key, name, 0, REG_SZ, (const BYTE*)text.c_str(), (DWORD)text.size() + 1);
}

}  // namespace yqsetup
