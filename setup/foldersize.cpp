// foldersize.cpp - the bytes a folder tree holds, for the installer's
// free-space check.
#include <yqis.h>

#include <climits>
#include <cstring>
#include <string>

#include "setup.h"

namespace {

// Folder paths are joined within the working buffer; a deeper entry
// (which the system could not search either) is not counted.
constexpr size_t kPathMax = yqsetup::kTextMax;

// The folder with a trailing "\", multi-byte aware; unchanged when it is
// empty or the "\" has no room.
std::string withSeparator(const char* folder)
{
    std::string path(folder ? folder : "");
    if (path.empty())
        return path;
    const char* last = nullptr;
    for (const char* p = path.c_str(); *p; p = CharNextA(p))
        last = p;
    if (last && *last != '\\' && path.size() + 1 < kPathMax)
        path += '\\';
    return path;
}

// Sums the sizes in 64 bits; links and junctions are not followed, so a
// loop of folders is counted once.
unsigned long long treeSize(const char* folder)
{
    std::string base = withSeparator(folder);
    std::string pattern = base + "*.*";
    if (pattern.size() >= kPathMax)
        return 0;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    unsigned long long total = 0;
    do {
        if (found.cFileName[0] == '.')
            continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
                continue;
            std::string child = base + found.cFileName;
            if (child.size() < kPathMax)
                total += treeSize(child.c_str());
        }
        total += ((unsigned long long)found.nFileSizeHigh << 32) | found.nFileSizeLow;
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return total;
}

}  // namespace

// The total as a signed 32-bit number; larger trees answer INT_MAX.
extern "C" int WINAPI YQSetup_GetCopyFileSize(const char* folder)
{
    if (!folder)
        return 0;
    unsigned long long total = treeSize(folder);
    return total > (unsigned long long)INT_MAX ? INT_MAX : (int)total;
}
