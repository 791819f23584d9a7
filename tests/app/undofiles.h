// undofiles.h - reading a history file's bytes for the tests of the undo
// history and its mutation campaign adapter.
#pragma once
#include <windows.h>
#include <vector>

namespace undofiles {

inline std::vector<BYTE> fileBytes(const char* path)
{
    std::vector<BYTE> out;
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return out;
    DWORD size = GetFileSize(h, nullptr), got = 0;
    out.resize(size);
    if (size)
        ReadFile(h, out.data(), size, &got, nullptr);
    CloseHandle(h);
    out.resize(got);
    return out;
}

// The little-endian word at the offset; all ones past the end.
inline DWORD u32(const std::vector<BYTE>& b, size_t at)
{
    return at + 4 <= b.size() ? (DWORD)b[at] | (DWORD)b[at + 1] << 8 | (DWORD)b[at + 2] << 16 | (DWORD)b[at + 3] << 24
                              : 0xFFFFFFFFu;
}

}  // namespace undofiles
