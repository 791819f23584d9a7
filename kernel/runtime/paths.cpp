// paths.cpp - path splitting and completion, re-basing of moved media
// paths, file existence and dates, free disk space and folder creation.
// Every scan steps whole multi-byte characters of the ANSI code page.
#include <mbstring.h>
#include <string.h>
#include "talunk.h"

namespace {

// Copies a text of the given length when it fits (length + 1 <= size);
// otherwise the out buffer is left empty.  Returns the length.
int copyIfFits(LPSTR out, int outSize, const char* text, int length)
{
    if (out && outSize > 0) {
        // A text that does not fit still returns its full length, so that length alone does not
        // prove the copy. YqGetDiskFreeSpace and YqCreateDirectory therefore test the first
        // character of the buffer too.
        if (length + 1 <= outSize) {
            memcpy(out, text, (size_t)length);
            out[length] = '\0';
        } else {
            out[0] = '\0';
        }
    }
    return length;
}

// One multi-byte character as a number for _mbctoupper.
unsigned int mbChar(const char* p)
{
    const unsigned char* u = (const unsigned char*)p;
    // The lead byte goes into the high half: bytes 0x83 0x5C become 0x835C.
    if (CharNextA(p) - p == 2)
        return (unsigned int)(u[0] << 8) | u[1];
    return u[0];
}

bool isFolder(const char* path)
{
    DWORD a = GetFileAttributesA(path);
    // INVALID_FILE_ATTRIBUTES has all bits set, so without the first test a missing path would
    // pass as a folder.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Copies with truncation; returns true when the whole text fitted.
bool copyTruncated(LPSTR out, int outSize, const char* text)
{
    if (!out || outSize <= 0)
        return false;
    size_t len = strlen(text);
    bool fits = len + 1 <= (size_t)outSize;
    if (!fits)
        len = (size_t)outSize - 1;
    memcpy(out, text, len);
    out[len] = '\0';
    return fits;
}

}  // namespace

// The result points into path itself. "C:\a\b.txt" gives "b.txt", "C:x" gives "x", and a path
// ending in a backslash gives its terminator, an empty name.
YQEXPORT LPSTR YQAPI YqGetFileNamePtr(LPCSTR path)
{
    if (!path)
        return nullptr;
    const char* name = path;
    for (const char* p = path; *p; p = CharNextA(p)) {
        if (*p == ':' || *p == '\\')
            name = p + 1;
    }
    return (LPSTR)name;
}

// Without an extension the result is the terminator of path, which is where
// YqAddExtensionToPathName can append. White space after the last dot means it starts no
// extension: "Mr. Smith" has none, while "Mr. Smith.txt" gives ".txt" because a later dot resets
// the flag.
YQEXPORT LPSTR YQAPI YqGetFileNameExtensionPtr(LPCSTR path)
{
    if (!path)
        return nullptr;
    const char* dot = nullptr;
    const char* p = path;
    bool blankAfterDot = false;
    for (; *p; p = CharNextA(p)) {
        if (*p == '.') {
            dot = p;
            blankAfterDot = false;
        } else if (dot && _ismbcspace(mbChar(p))) {
            blankAfterDot = true;
        }
    }
    if (!dot || blankAfterDot)
        return (LPSTR)p;
    return (LPSTR)dot;
}

// Takes a bare name, since backslash and colon count as invalid. The result tells about the name
// as it came in: with replace set, "a:b" becomes "a_b" and FALSE is still returned. The length
// never changes.
YQEXPORT BOOL YQAPI YqValidateFileName(LPSTR name, BOOL replace)
{
    if (!name)
        return FALSE;
    BOOL valid = TRUE;
    for (char* p = name; *p; p = CharNextA(p)) {
        // The second byte of a double-byte character can have the value of a backslash or "|", so
        // such characters are passed over whole.
        if (CharNextA(p) - p != 1)
            continue;
        if (strchr("\"*/:<>?\\|", *p)) {
            valid = FALSE;
            if (replace)
                *p = '_';
        }
    }
    return valid;
}

// Returns the resulting length, or 0 when path is empty or the buffer has no room. "C:\a" needs 6
// bytes: 4 characters, the backslash and the terminator.
YQEXPORT int YQAPI YqAddSlashToPathName(LPSTR path, int bufferSize)
{
    if (!path || !*path)
        return 0;
    int len = (int)strlen(path);
    if (len >= bufferSize)
        return 0;
    // Looking at the last byte alone could mistake a trail byte for a backslash; CharPrevA finds
    // where the last character begins.
    const char* last = CharPrevA(path, path + len);
    if (*last == '\\' && CharNextA(last) == path + len)
        return len;
    if (len + 2 > bufferSize)
        return 0;
    path[len] = '\\';
    path[len + 1] = '\0';
    return len + 1;
}

// Replaces an existing extension or appends one: "a.wav" with "mid" or ".mid" gives "a.mid". An
// extension that differs only in case is kept as it is.
YQEXPORT int YQAPI YqAddExtensionToPathName(LPSTR path, int bufferSize, LPCSTR extension)
{
    if (!path || !extension)
        return path ? (int)strlen(path) : 0;
    char dotted[MAX_PATH + 1];
    dotted[0] = '.';
    lstrcpynA(dotted + 1, extension[0] == '.' ? extension + 1 : extension, MAX_PATH);
    char* ext = YqGetFileNameExtensionPtr(path);
    if (*ext && _stricmp(ext, dotted) == 0)
        return (int)strlen(path);
    // Room counts the bytes from the extension to the end of the buffer, terminator included;
    // lstrcpynA cuts a longer extension to fit.
    int room = bufferSize - (int)(ext - path);
    if (room > 0)
        lstrcpynA(ext, dotted, room);
    return (int)strlen(path);
}

// The folder keeps its closing separator: "C:\a\b.txt" gives "C:\a\" and 5. A bare file name gives
// 0.
YQEXPORT int YQAPI YqGetPathNameFromFilePath(LPCSTR path, LPSTR out, int outSize)
{
    if (out && outSize > 0)
        out[0] = '\0';
    if (!path)
        return 0;
    const char* name = YqGetFileNamePtr(path);
    int len = (int)(name - path);
    if (len == 0)
        return 0;
    return copyIfFits(out, outSize, path, len);
}

// "C:\a" gives "C:\" and 3; "\\srv\share\x" gives "\\srv\share\" and 12. A root without its
// closing backslash, such as "C:", gives 0.
YQEXPORT int YQAPI YqGetRootPathFromFilePath(LPCSTR path, LPSTR out, int outSize)
{
    if (out && outSize > 0)
        out[0] = '\0';
    if (!path)
        return 0;
    const char* p = path;
    if (p[0] == '\\' && p[1] == '\\') {
        // \\server\share\ : the backslash after the share ends the root.
        p += 2;
        int seen = 0;
        for (; *p; p = CharNextA(p)) {
            if (*p == '\\' && ++seen == 2)
                return copyIfFits(out, outSize, path, (int)(p + 1 - path));
        }
        return 0;
    }
    for (; *p; p = CharNextA(p)) {
        if (*p == '\\')
            return copyIfFits(out, outSize, path, (int)(p + 1 - path));
    }
    return 0;
}

YQEXPORT int YQAPI YqGetModulePath(HMODULE module, LPSTR out, int outSize)
{
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(module, path, sizeof(path));
    // GetModuleFileNameA returns the buffer size when it had to cut the path, so that counts as
    // failure.
    if (n == 0 || n >= sizeof(path)) {
        if (out && outSize > 0)
            out[0] = '\0';
        return 0;
    }
    return YqGetPathNameFromFilePath(path, out, outSize);
}

YQEXPORT BOOL YQAPI YqQualifyPath(LPCSTR path, LPSTR buffer, int bufferSize)
{
    if (!path || !buffer || bufferSize <= 0)
        return FALSE;
    DWORD n = GetFullPathNameA(path, (DWORD)bufferSize, buffer, nullptr);
    // With too small a buffer GetFullPathNameA returns the size it needs, which is never below
    // bufferSize.
    return n > 0 && n < (DWORD)bufferSize;
}

// Finds where the part of pathB that also ends pathA begins, in whole components. With
// "D:\media\song\a.wav" and "C:\old\song\a.wav" the shared tail is "\song\a.wav" and the result
// points at "song\a.wav" inside pathB. When the file names differ it can point at the terminator.
YQEXPORT LPSTR YQAPI YqGetFileNamePtrRelative(LPCSTR pathA, LPCSTR pathB)
{
    if (!pathA || !pathB)
        return (LPSTR)pathB;
    const char* pa = pathA + strlen(pathA);
    const char* pb = pathB + strlen(pathB);
    // Walk back while both tails are equal ignoring case; pb ends at the
    // first character of the shared tail.
    bool aUsedUp = false;
    for (;;) {
        if (pb == pathB)
            return (LPSTR)pathB;
        if (pa == pathA) {
            aUsedUp = true;
            break;
        }
        const char* qa = CharPrevA(pathA, pa);
        const char* qb = CharPrevA(pathB, pb);
        if (_mbctoupper(mbChar(qa)) != _mbctoupper(mbChar(qb)))
            break;
        pa = qa;
        pb = qb;
    }
    if (pb == pathB)
        return (LPSTR)pathB;
    // When all of A is B's tail, A begins with a whole component exactly
    // where B has a separator before it.
    if (aUsedUp) {
        // With A "song\a.wav" and B "C:\old\song\a.wav" the tail already starts a component. Going
        // on to the loops below would wrongly skip "song".
        const char* before = CharPrevA(pathB, pb);
        if (*before == '\\' || *before == ':')
            return (LPSTR)pb;
    }
    // The shared tail may begin inside a component: for "xsong\a.wav" against "bsong\a.wav" it is
    // "song\a.wav", and only "a.wav" is whole.
    while (*pb && *pb != '\\')
        pb = CharNextA(pb);
    while (*pb == '\\')
        pb = CharNextA(pb);
    return (LPSTR)pb;
}

// Gives the part of pathB before the shared tail, "C:\old\" in the example of
// YqGetFileNamePtrRelative. If all of pathB is shared, the base is empty and the result is S_OK.
YQEXPORT HRESULT YQAPI YqGetBasePathRelative(LPCSTR pathA, LPCSTR pathB, LPSTR out, int outSize)
{
    if (!out || outSize <= 0)
        return E_FAIL;
    out[0] = '\0';
    if (!pathB)
        return E_FAIL;
    const char* tail = YqGetFileNamePtrRelative(pathA, pathB);
    char base[2 * MAX_PATH + 2];
    size_t len = (size_t)(tail - pathB);
    // Keeps two bytes free for the backslash and the terminator.
    if (len > sizeof(base) - 2)
        len = sizeof(base) - 2;
    memcpy(base, pathB, len);
    base[len] = '\0';
    YqAddSlashToPathName(base, (int)sizeof(base));
    return copyTruncated(out, outSize, base) ? S_OK : E_FAIL;
}

// Swaps a leading oldBase for newBase: "C:\old\song\a.wav" with "C:\old\" and "E:\new\" gives
// "E:\new\song\a.wav". The match goes by character, ignoring case, so the closing backslash that
// YqGetBasePathRelative writes is what ties it to whole folders.
YQEXPORT HRESULT YQAPI YqReplaceBasePathRelative(LPCSTR path, LPCSTR oldBase, LPCSTR newBase,
                                                 LPSTR out, int outSize)
{
    if (out && outSize > 0)
        out[0] = '\0';
    if (!path || !oldBase || !newBase || !out || outSize <= 0)
        return E_FAIL;
    const char* p = path;
    const char* b = oldBase;
    while (*b) {
        if (!*p)
            return E_FAIL;
        size_t lp = (size_t)(CharNextA(p) - p), lb = (size_t)(CharNextA(b) - b);
        if (lp != lb || _mbctoupper(mbChar(p)) != _mbctoupper(mbChar(b)))
            return E_FAIL;
        p += lp;
        b += lb;
    }
    // Checked before the copies below, which have no bound of their own.
    size_t total = strlen(newBase) + strlen(p);
    if (total > MAX_PATH - 1)
        return E_FAIL;
    char result[MAX_PATH];
    strcpy(result, newBase);
    strcat(result, p);
    return copyTruncated(out, outSize, result) ? S_OK : E_FAIL;
}

YQEXPORT BOOL YQAPI YqDoesFileExist(LPCSTR path)
{
    if (!path)
        return FALSE;
    HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_SHARING_VIOLATION;
    CloseHandle(f);
    return TRUE;
}

YQEXPORT DWORD YQAPI YqDosGetDateTime(LPCSTR path)
{
    if (!path)
        return 0;
    HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return 0;
    FILETIME written, local;
    WORD date = 0, time = 0;
    BOOL ok = GetFileTime(f, nullptr, nullptr, &written) && FileTimeToLocalFileTime(&written, &local) &&
              FileTimeToDosDateTime(&local, &date, &time);
    CloseHandle(f);
    // The date is in the low word and the time in the high word. 0 stands for any failure,
    // including a year the DOS format cannot hold.
    return ok ? ((DWORD)date | ((DWORD)time << 16)) : 0;
}

// The caller must supply two DWORDs. The first holds month, day and a 16-bit year from the top
// down; the second holds hour, minute, second and hundredths, so 14:07:09.250 becomes 0x0E070919.
YQEXPORT HRESULT YQAPI YqGetDateTime(DWORD* dateTime)
{
    if (!dateTime)
        return E_POINTER;
    SYSTEMTIME t;
    GetLocalTime(&t);
    dateTime[0] = ((DWORD)t.wMonth << 24) | ((DWORD)t.wDay << 16) | t.wYear;
    dateTime[1] = ((DWORD)t.wHour << 24) | ((DWORD)t.wMinute << 16) | ((DWORD)t.wSecond << 8) |
                  (DWORD)(t.wMilliseconds / 10);
    return S_OK;
}

YQEXPORT DWORD YQAPI YqGetDiskFreeSpace(LPCSTR path, DWORD divisor)
{
    typedef BOOL(WINAPI * FreeSpaceExFn)(LPCSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);
    // Looked for once; when missing it is never looked for again.
    static FreeSpaceExFn freeSpaceEx = (FreeSpaceExFn)(void*)GetProcAddress(
        GetModuleHandleA("KERNEL32"), "GetDiskFreeSpaceExA");

    char root[MAX_PATH];
    if (!path || YqGetRootPathFromFilePath(path, root, sizeof(root)) == 0 || !root[0])
        return 0;
    unsigned long long bytes = 0;
    BOOL ok;
    if (freeSpaceEx) {
        char folder[MAX_PATH];
        if (YqGetPathNameFromFilePath(path, folder, sizeof(folder)) == 0 || !folder[0])
            strcpy(folder, root);
        ULARGE_INTEGER avail, total, totalFree;
        ok = freeSpaceEx(folder, &avail, &total, &totalFree);
        bytes = avail.QuadPart;
    } else {
        DWORD sectorsPerCluster, bytesPerSector, freeClusters, clusters;
        ok = GetDiskFreeSpaceA(root, &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters);
        // The cast makes the product 64 bits wide; in 32 bits it would overflow on large disks.
        bytes = (unsigned long long)sectorsPerCluster * bytesPerSector * freeClusters;
    }
    if (!ok)
        return (root[0] == '\\' && root[1] == '\\') ? 0xFFFFFFFFu : 0;
    if (divisor)
        bytes /= divisor;
    // Larger results are capped: 8 GB gives 0xFFFFFFFF with divisor 1, but 8388608 with 1024. A
    // divisor of 0 counts as 1.
    return bytes > 0xFFFFFFFFull ? 0xFFFFFFFFu : (DWORD)bytes;
}

// Creates every missing folder from the root down, the last component included, so a file name
// must be taken off first. The root must exist. Folders made before a failure stay.
YQEXPORT BOOL YQAPI YqCreateDirectory(LPCSTR path, LPSECURITY_ATTRIBUTES security)
{
    if (!path)
        return FALSE;
    char sofar[MAX_PATH];
    int rootLen = YqGetRootPathFromFilePath(path, sofar, sizeof(sofar));
    if (rootLen < 3 || !sofar[0] || !isFolder(sofar))
        return FALSE;
    // Guarantees that each partial path copied below fits with its terminator.
    if (strlen(path) >= sizeof(sofar))
        return FALSE;
    const char* p = path + rootLen;
    while (*p) {
        const char* end = p;
        while (*end && *end != '\\')
            end = CharNextA(end);
        if (end == p)
            break;  // a trailing (or doubled) "\" ends the walk
        memcpy(sofar, path, (size_t)(end - path));
        sofar[end - path] = '\0';
        // CreateDirectoryA fails on a folder that exists, so existing ones are skipped; security
        // reaches only new ones.
        if (!isFolder(sofar) && !CreateDirectoryA(sofar, security))
            return FALSE;
        if (!*end)
            break;
        p = end + 1;
    }
    return TRUE;
}
