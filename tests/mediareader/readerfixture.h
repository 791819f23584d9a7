// readerfixture.h - helpers of the media reader's tests: COM for the test,
// reader records that free themselves, and the copies of a record that
// each stream of one graph works on.
#pragma once
#include <windows.h>
#include <dshow.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "darvix.h"

// {1B544C20-FD0B-11CE-8C63-00AA0044B51E}
const CLSID kAviSplitter = {0x1B544C20, 0xFD0B, 0x11CE, {0x8C, 0x63, 0x00, 0xAA, 0x00, 0x44, 0xB5, 0x1E}};
// {E2510970-F137-11CE-8B67-00AA00A3F1A6}
const CLSID kAviMux = {0xE2510970, 0xF137, 0x11CE, {0x8B, 0x67, 0x00, 0xAA, 0x00, 0xA3, 0xF1, 0xA6}};

struct ComScope {
    ComScope() { CoInitialize(nullptr); }
    ~ComScope() { CoUninitialize(); }
};

inline std::wstring widen(const std::string& s)
{
    std::wstring w(s.size() + 1, L'\0');
    MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, &w[0], (int)w.size());
    w.resize(wcslen(w.c_str()));
    return w;
}

inline void* globalBlock(const void* data, size_t bytes)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    void* p = h ? GlobalLock(h) : nullptr;
    if (p && data)
        memcpy(p, data, bytes);
    return p;
}

// A record that is closed and freed with its scope.
struct Record {
    DARVIX_INFO info = {};
    bool opened = false;
    ~Record()
    {
        if (opened) {
            DarvixCloseStream(&info);
            if (info.pLastFilter && info.pLastFilter != info.pFilter)
                DarvixDelLastFilter(&info);
            DarvixClose(&info);
        }
        if (info.pLastFilter) {
            info.pLastFilter->Release();
            info.pLastFilter = nullptr;
        }
        DarvixFreeStruct(&info);
    }
};

// A copy of a record's graph for one more stream: references of its own.
inline void shareGraph(DARVIX_INFO* to, const DARVIX_INFO& from)
{
    *to = DARVIX_INFO();
    to->clsid = from.clsid;
    to->isReader = from.isReader;
    to->isRaw = from.isRaw;
    to->streamCount = from.streamCount;
    for (auto [dst, src] : {std::pair<IUnknown**, IUnknown*>{(IUnknown**)&to->pFilter, from.pFilter},
                            {(IUnknown**)&to->pGraph, from.pGraph},
                            {(IUnknown**)&to->pLastFilter, from.pLastFilter}}) {
        *dst = src;
        if (src)
            src->AddRef();
    }
}

// A file of given bytes in the temporary folder, deleted with its scope.
class TempFileBytes {
public:
    explicit TempFileBytes(const std::vector<unsigned char>& bytes)
    {
        char dir[MAX_PATH], name[MAX_PATH];
        GetTempPathA(MAX_PATH, dir);
        GetTempFileNameA(dir, "dvx", 0, name);
        path_ = name;
        HANDLE h = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD put = 0;
        WriteFile(h, bytes.data(), (DWORD)bytes.size(), &put, nullptr);
        CloseHandle(h);
    }
    ~TempFileBytes() { DeleteFileA(path_.c_str()); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};
