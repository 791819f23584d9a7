// scratchtree.h - folders and files of a scratch tree on a drive of the
// Wine prefix, for the explorer's tests.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

namespace scratchtree {

// A file of `bytes` bytes (at least the four of "RIFF").
inline void makeFile(const std::string& path, size_t bytes = 4)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    std::vector<char> data(bytes < 4 ? 4 : bytes, 'x');
    memcpy(data.data(), "RIFF", 4);
    DWORD put = 0;
    WriteFile(h, data.data(), (DWORD)bytes, &put, nullptr);
    CloseHandle(h);
}

// Removes a folder with everything in it (hidden and read-only entries too).
inline void removeTree(const std::string& dir)
{
    WIN32_FIND_DATAA f;
    HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &f);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = f.cFileName;
            if (name == "." || name == "..")
                continue;
            const std::string full = dir + "\\" + name;
            SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (f.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                removeTree(full);
            else
                DeleteFileA(full.c_str());
        } while (FindNextFileA(h, &f));
        FindClose(h);
    }
    RemoveDirectoryA(dir.c_str());
}

inline bool exists(const std::string& p) { return GetFileAttributesA(p.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace scratchtree
