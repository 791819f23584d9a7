// shellstore.h - a settings store of its own for a shell suite: opened under
// an application name no other suite uses, installed as the program's store
// and deleted with everything in it afterwards.
#pragma once
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "talunk.h"
#include "talun/prefs.h"

class ShellStore {
public:
    explicit ShellStore(const char* application) : application_(application)
    {
        YqMetric_DeleteAll(application_.c_str(), kVersion);
        YqMetric_Open(&store_, application_.c_str(), kVersion, nullptr);
        Settings_SetStore(store_);
    }
    ~ShellStore()
    {
        Settings_SetStore(nullptr);
        YqMetric_Close(store_);
        YqMetric_DeleteAll(application_.c_str(), kVersion);
    }
    HYQMETRIC handle() const { return store_; }

    // The names of the values in the store's key ("10000", "S10006", "B1001").
    std::vector<std::string> valueNames() const
    {
        std::vector<std::string> names;
        HKEY key = nullptr;
        const std::string path = "Software\\Halvorn Ostrel\\" + application_ + "\\1.0\\Metrics";
        if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return names;
        for (DWORD i = 0;; ++i) {
            char name[64];
            DWORD length = sizeof(name);
            if (RegEnumValueA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            names.push_back(name);
        }
        RegCloseKey(key);
        return names;
    }
    // Writes a value of any registry type straight into the store's key.
    void putRaw(const std::string& name, DWORD type, const void* data, DWORD size) const
    {
        HKEY key = nullptr;
        const std::string path = "Software\\Halvorn Ostrel\\" + application_ + "\\1.0\\Metrics";
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), size);
        RegCloseKey(key);
    }

    static const DWORD kVersion = 0x010000D0;

private:
    std::string application_;
    HYQMETRIC store_ = nullptr;
};
