// interopfiles.h - whole-file reads and writes of the Windows halves of the
// interop scripts.
#pragma once
#include <stdio.h>
#include <string>
#include <vector>
#include <windows.h>

// A file that cannot be opened and an empty file both give an empty vector.
inline std::vector<BYTE> interopRead(const std::string& path)
{
    std::vector<BYTE> v;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return v;
    BYTE buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), f)) > 0)
        v.insert(v.end(), buf, buf + n);
    fclose(f);
    return v;
}

inline bool interopWrite(const std::string& path, const void* data, size_t size)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    // A short write counts as failure. fclose is the left operand below, so it runs even then, and
    // its result counts because buffered bytes may reach the disk only there.
    const bool ok = fwrite(data, 1, size, f) == size;
    return fclose(f) == 0 && ok;
}
