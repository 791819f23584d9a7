// projfilemedia.cpp - the media files of a project file: finding a moved
// media file again, and copying the media into the project's folder when
// the project is saved with its media.
#include <stdio.h>
#include <string>
#include <vector>
#include "projfileinternal.h"
#include "mediainternal.h"

using namespace project;

namespace {

const DWORD kCopyBlock = 65536;
const size_t kPathMax = 258;  // characters of a candidate path

std::string nameOf(const std::string& path)
{
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether the file opens for shared reading; its last-write time is read
// while it is open, as opening the media reads it.
bool canOpen(const std::string& path, WriteTime* written)
{
    const UINT mode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    SetErrorMode(mode);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    written->known = GetFileTime(h, nullptr, nullptr, &written->time) != FALSE;
    CloseHandle(h);
    return true;
}

// A file found is named by its whole path, so that the pool, the caption
// and the next save do not depend on the current folder.
bool found(const std::string& candidate, LPSTR path, WriteTime* written)
{
    if (candidate.size() > kPathMax || !canOpen(candidate, written))
        return false;
    char whole[MAX_PATH];
    const DWORD n = GetFullPathNameA(candidate.c_str(), sizeof(whole), whole, nullptr);
    lstrcpynA(path, n > 0 && n < sizeof(whole) ? whole : candidate.c_str(), MAX_PATH);
    return true;
}

// "C:\x", "\\server\x" or "\x": a path that does not depend on the current folder.
bool isRooted(const std::string& p)
{
    return (p.size() >= 2 && p[1] == ':') || (!p.empty() && (p[0] == '\\' || p[0] == '/'));
}

std::vector<std::string> components(const std::string& folder)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start < folder.size()) {
        size_t slash = folder.find_first_of("\\/", start);
        if (slash == std::string::npos)
            slash = folder.size();
        parts.push_back(folder.substr(start, slash - start + (slash < folder.size() ? 1 : 0)));
        start = slash + 1;
    }
    return parts;
}

bool sameText(const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) == 0; }

// Whether the two files hold the same bytes.
bool sameContent(const std::string& a, const std::string& b)
{
    HANDLE fa = CreateFileA(a.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE fb = CreateFileA(b.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    bool same = fa != INVALID_HANDLE_VALUE && fb != INVALID_HANDLE_VALUE;
    LARGE_INTEGER sa{}, sb{};
    same = same && GetFileSizeEx(fa, &sa) && GetFileSizeEx(fb, &sb) && sa.QuadPart == sb.QuadPart;
    std::vector<BYTE> ba(kCopyBlock), bb(kCopyBlock);
    while (same) {
        DWORD ga = 0, gb = 0;
        if (!ReadFile(fa, ba.data(), kCopyBlock, &ga, nullptr) || !ReadFile(fb, bb.data(), kCopyBlock, &gb, nullptr) ||
            ga != gb) {
            same = false;
            break;
        }
        if (!ga)
            break;
        same = memcmp(ba.data(), bb.data(), ga) == 0;
    }
    if (fa != INVALID_HANDLE_VALUE)
        CloseHandle(fa);
    if (fb != INVALID_HANDLE_VALUE)
        CloseHandle(fb);
    return same;
}

// Copies source to the new file target (which must not exist) in blocks,
// reporting progress from lo to hi; the partial copy is removed on failure.
HRESULT copyFileTo(const std::string& source, const std::string& target, YQPROJFILEJOB* job, LONG lo, LONG hi)
{
    HANDLE in = CreateFileA(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (in == INVALID_HANDLE_VALUE)
        return YQ_E_CANTOPEN;
    HANDLE out = CreateFileA(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) {
        CloseHandle(in);
        return YQ_E_WRITE;
    }
    LARGE_INTEGER total{};
    GetFileSizeEx(in, &total);
    std::vector<BYTE> block(kCopyBlock);
    ULONGLONG done = 0;
    HRESULT hr = S_OK;
    for (;;) {
        if (project::cancelled(job)) {
            hr = YQ_E_CANCELLED;
            break;
        }
        DWORD got = 0, put = 0;
        if (!ReadFile(in, block.data(), kCopyBlock, &got, nullptr)) {
            hr = YQ_E_READ;
            break;
        }
        if (!got)
            break;
        if (!WriteFile(out, block.data(), got, &put, nullptr) || put != got) {
            hr = YQ_E_WRITE;
            break;
        }
        done += got;
        if (total.QuadPart > 0)
            project::progress(job, lo + (LONG)((hi - lo) * (double)done / (double)total.QuadPart));
    }
    CloseHandle(in);
    CloseHandle(out);
    if (FAILED(hr))
        DeleteFileA(target.c_str());
    return hr;
}

// A name in the folder for a copy of source: its own name, unless a
// different file has it, then "name (2).ext", "name (3).ext" and so on.
// *exists tells that the name found is a file equal to the source already.
bool copyTarget(const std::string& folder, const std::string& source, std::string* target, bool* exists)
{
    const std::string name = nameOf(source);
    const size_t dot = name.find_last_of('.');
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string ext = dot == std::string::npos ? "" : name.substr(dot);
    for (int n = 1; n < 1000; ++n) {
        const std::string candidate = folder + (n == 1 ? name : stem + " (" + std::to_string(n) + ")" + ext);
        if (candidate.size() > kPathMax)
            return false;
        if (GetFileAttributesA(candidate.c_str()) == INVALID_FILE_ATTRIBUTES) {
            *target = candidate;
            *exists = false;
            return true;
        }
        if (sameContent(candidate, source)) {
            *target = candidate;
            *exists = true;
            return true;
        }
    }
    return false;
}

}  // namespace

namespace project {

std::string folderOf(LPCSTR path)
{
    const std::string p = path ? path : "";
    const size_t slash = p.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

void deriveBases(LPCSTR stored, LPCSTR opened, std::string* oldBase, std::string* newBase)
{
    // The folders are compared: a project saved under another name still
    // finds its media by the folders the two paths share.
    const std::vector<std::string> a = components(folderOf(stored)), b = components(folderOf(opened));
    size_t shared = 0;
    while (shared < a.size() && shared < b.size() && sameText(a[a.size() - 1 - shared], b[b.size() - 1 - shared]))
        ++shared;
    oldBase->clear();
    newBase->clear();
    for (size_t i = 0; i + shared < a.size(); ++i)
        *oldBase += a[i];
    for (size_t i = 0; i + shared < b.size(); ++i)
        *newBase += b[i];
}

DWORD nextDuplicateNumber()
{
    static volatile LONG counter = 0;
    return (DWORD)InterlockedIncrement(&counter);
}

HRESULT copyMediaIntoFolder(YQPROJECT* doc, YQPROJFILEJOB* job, std::vector<std::pair<YQMEDIA*, std::string>>* previous)
{
    const std::string folder = folderOf(doc->szFilePath);
    if (folder.empty())
        return S_OK;
    MediaPool_ReleaseAllReaders(doc);
    const LONG n = count(doc->hMediaPool);
    HRESULT hr = S_OK;
    for (LONG i = 0; SUCCEEDED(hr) && i < n; ++i) {
        YQMEDIA* m = at<YQMEDIA>(doc->hMediaPool, i);
        if (m->nSaveNumber < 0 || sameText(folderOf(m->szFilePath), folder))
            continue;
        const LONG lo = 5 + (LONG)(90LL * i / n), hi = 5 + (LONG)(90LL * (i + 1) / n);
        const std::string source = m->szFilePath;
        std::string target;
        bool exists = false;
        if (!copyTarget(folder, source, &target, &exists)) {
            hr = YQ_E_WRITE;
            break;
        }
        if (!exists)
            hr = copyFileTo(source, target, job, lo, hi);
        if (FAILED(hr))
            break;
        // The peak file goes along under the copy's name.
        char peaks[MAX_PATH];
        if (Media_GetPeakFileName(m, peaks, MAX_PATH) == S_OK) {
            const std::string p = peaks;
            const size_t dot = source.find_last_of('.');
            const std::string stem = source.substr(0, dot == std::string::npos ? source.size() : dot);
            const size_t tdot = target.find_last_of('.');
            const std::string tstem = target.substr(0, tdot == std::string::npos ? target.size() : tdot);
            const std::string copy = p.size() >= stem.size() && sameText(p.substr(0, stem.size()), stem)
                                         ? tstem + p.substr(stem.size())
                                         : folder + nameOf(p);
            if (!sameText(copy, p) && GetFileAttributesA(copy.c_str()) == INVALID_FILE_ATTRIBUTES)
                copyFileTo(p, copy, nullptr, 0, 0);  // peaks are built again when their copy fails
        }
        previous->push_back({m, source});
        Media_SetPath(m, target.c_str());
        // The record reads its copy from now on (reports wait for the user
        // interface thread, which shows the pool's own check).
        project::reopen(m);
    }
    return hr;
}

}  // namespace project

HRESULT project::locateMediaFile(LPCSTR projectPath, LPSTR path, LPCSTR oldBase, LPCSTR newBase, LPCSTR searchFolder,
                                 DWORD* out, WriteTime* written)
{
    *written = WriteTime{};
    if (out)
        *out = 0;
    if (!path || !*path)
        return YQ_S_MEDIAOFFLINE;
    const std::string stored = path;
    const std::string name = nameOf(stored);
    const std::string here = project::folderOf(projectPath);
    // A relative stored path counts from the project's folder first.
    if (!isRooted(stored) && !here.empty() && found(here + stored, path, written))
        return S_OK;
    if (found(stored, path, written))
        return S_OK;
    if (!here.empty() && found(here + name, path, written))
        return S_OK;
    if (oldBase && newBase && *oldBase && stored.size() >= strlen(oldBase) &&
        sameText(stored.substr(0, strlen(oldBase)), oldBase) &&
        found(newBase + stored.substr(strlen(oldBase)), path, written))
        return S_OK;
    if (searchFolder) {
        if (!*searchFolder)
            return YQ_S_MEDIAOFFLINE;
        const DWORD attributes = GetFileAttributesA(searchFolder);
        std::string folder = searchFolder;
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            if (folder.back() != '\\' && folder.back() != '/')
                folder += '\\';
        } else {
            folder = project::folderOf(searchFolder);
        }
        if (found(folder + name, path, written))
            return S_OK;
    }
    return YQ_S_MEDIAOFFLINE;
}

HRESULT ProjFile_LocateMediaFile(LPCSTR projectPath, LPSTR path, LPCSTR oldBase, LPCSTR newBase,
                                 LPCSTR searchFolder, DWORD* out)
{
    WriteTime ignored;
    return project::locateMediaFile(projectPath, path, oldBase, newBase, searchFolder, out, &ignored);
}
