// textfields.cpp - small text helpers of the control set: tab-separated
// fields, the folder of a path, and the names of a multiple selection of
// the open-file dialog.
#include <cstring>

#include "controls.h"

namespace corv {

namespace {

// Copies n characters and a terminator when they fit.
bool copyPart(char* out, size_t size, const char* from, size_t n)
{
    // The terminator counts towards the size. A text that does not fit is refused whole, with
    // nothing written, rather than cut.
    if (!out || n + 1 > size)
        return false;
    memcpy(out, from, n);
    out[n] = 0;
    return true;
}

bool joinPath(char* out, size_t size, const char* folder, size_t folderLength, const char* name, size_t nameLength)
{
    // A root such as "C:\" already ends in a backslash and must not get a second one.
    bool slash = folderLength > 0 && folder[folderLength - 1] != '\\';
    size_t total = folderLength + (slash ? 1 : 0) + nameLength;
    if (!out || total + 1 > size)
        return false;
    memcpy(out, folder, folderLength);
    if (slash)
        out[folderLength] = '\\';
    memcpy(out + folderLength + (slash ? 1 : 0), name, nameLength);
    out[total] = 0;
    return true;
}

}  // namespace

// Returns where the next field starts, so repeated calls walk the line. After the last field that
// is the terminator, not null. A field too long for the buffer is cut, but the result still skips
// all of it.
const char* Text_CopyField(char* out, size_t size, const char* text)
{
    if (!text)
        return nullptr;
    const char* tab = strchr(text, '\t');
    size_t n = tab ? size_t(tab - text) : strlen(text);
    if (out && size) {
        size_t k = n < size - 1 ? n : size - 1;
        memcpy(out, text, k);
        out[k] = 0;
    }
    return tab ? tab + 1 : text + n;
}

// Keeps the trailing backslash: "C:\a\b.txt" gives "C:\a\" and 5. A path without a backslash, or a
// buffer too small, gives 0 and leaves the buffer untouched.
int Path_Folder(char* out, size_t size, const char* path)
{
    const char* slash = path ? strrchr(path, '\\') : nullptr;
    if (!slash)
        return 0;
    size_t n = size_t(slash - path) + 1;
    return copyPart(out, size, path, n) ? int(n) : 0;
}

// The result is a run of terminated strings, the folder first, closed by an empty string. A single
// selection holds just one full path, so the count is 0 and the folder buffer receives that path.
int MultiSel_Count(const char* result, char* folder, size_t size)
{
    if (!result)
        return 0;
    size_t n = strlen(result);
    if (folder)
        copyPart(folder, size, result, n);
    int count = 0;
    // Reads past the first terminator even for an empty result, so the second one must be there.
    for (const char* p = result + n + 1; *p; p += strlen(p) + 1)
        ++count;
    return count;
}

bool MultiSel_Path(const char* result, int n, char* out, size_t size)
{
    if (!result || n < 0)
        return false;
    size_t folderLength = strlen(result);
    const char* p = result + folderLength + 1;
    for (int i = 0; *p; ++i, p += strlen(p) + 1)
        if (i == n)
            return joinPath(out, size, result, folderLength, p, strlen(p));
    return false;
}

// Here one space-separated string holds the folder and the names. With "C:\d a.txt b.txt", n = 1
// builds "C:\d\b.txt" and returns its length, 10; n = -1 never matches an index, so the loop runs
// out and returns the count, 2.
int SpaceSel_Path(const char* result, int n, char* out, size_t size)
{
    if (!result)
        return 0;
    const char* space = strchr(result, ' ');
    if (!space)
        return 0;
    size_t folderLength = size_t(space - result);
    int index = 0;
    for (const char* p = space; *p;) {
        // A run of spaces counts as one separator, so no empty names are numbered.
        while (*p == ' ')
            ++p;
        if (!*p)
            break;
        const char* end = strchr(p, ' ');
        size_t len = end ? size_t(end - p) : strlen(p);
        if (index == n)
            return joinPath(out, size, result, folderLength, p, len) ? int(strlen(out)) : 0;
        ++index;
        p += len;
    }
    return n == -1 ? index : 0;
}

}  // namespace corv
