// exprows.cpp - explorer rows: building, copying, freeing and sorting them,
// and the path text rules of the storage.
#include "exprows.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace talunk {
namespace controls {

EXPROW* addRow(HYQLIST list, int index, DWORD flags, int icon, int openIcon, LPCSTR first, LPCSTR second,
               DWORD kind, DWORD drive, ULONGLONG size, ULONGLONG time)
{
    if (!list || !first)
        return nullptr;
    const size_t a = strlen(first) + 1;
    const size_t b = second ? strlen(second) + 1 : 0;
    if (a > 0xFFFF || b > 0xFFFF)
        return nullptr;
    EXPROWINFO* info = static_cast<EXPROWINFO*>(calloc(1, sizeof(EXPROWINFO)));
    if (!info)
        return nullptr;
    info->kind = kind;
    info->drive = drive;
    info->size = size;
    info->time = time;
    EXPROW* row = nullptr;
    if (FAILED(YqList_AllocItem(list, (LONG)(offsetof(EXPROW, texts) + a + b), reinterpret_cast<LPVOID*>(&row)))) {
        free(info);
        return nullptr;
    }
    row->flags = flags;
    row->icon = icon;
    row->openIcon = openIcon;
    row->info = info;
    row->cbFirst = (WORD)a;
    row->cbSecond = (WORD)b;
    memcpy(row->texts, first, a);
    if (b)
        memcpy(row->texts + a, second, b);
    if (index < 0 || index > list->count)
        index = list->count;
    if (FAILED(YqList_InsertList(list, index, nullptr, -1))) {
        YqList_DeleteList(list, -1, -1, FALSE);
        free(info);
        return nullptr;
    }
    return row;
}

EXPROW* copyRow(HYQLIST list, int index, const EXPROW* row, LPCSTR first, LPCSTR second)
{
    const EXPROWINFO none{};
    const EXPROWINFO& info = row->info ? *row->info : none;
    return addRow(list, index, row->flags, row->icon, row->openIcon, first, second, info.kind, info.drive, info.size,
                  info.time);
}

void freeRows(HYQLIST list, int from)
{
    if (!list)
        return;
    for (int i = from; i < list->count; ++i) {
        EXPROW* row = rowAt(list, i);
        if (row && !(row->flags & EXPROW_HEADER)) {
            free(row->info);
            row->info = nullptr;
        }
    }
    if (from < list->count)
        YqList_DeleteList(list, from, list->count - from, FALSE);
}

HYQLIST newRowList(LONG initial, LONG grow)
{
    HYQLIST list = nullptr;
    YqList_CreateExZ(&list, sizeof(void*), initial, grow, YQLIST_OPT_OWNSITEMS, nullptr, nullptr, nullptr);
    return list;
}

void column(LPCSTR text, int n, LPSTR out, int size)
{
    if (size <= 0)
        return;
    out[0] = 0;
    for (; n > 0 && text; --n) {
        text = strchr(text, '\t');
        if (text)
            ++text;
    }
    if (!text)
        return;
    const char* end = strchr(text, '\t');
    size_t len = end ? (size_t)(end - text) : strlen(text);
    if (len >= (size_t)size)
        len = (size_t)size - 1;
    memcpy(out, text, len);
    out[len] = 0;
}

namespace {

int YQAPI compareListed(LONG_PTR, LPVOID a, LPVOID b)
{
    const EXPROW* x = static_cast<const EXPROW*>(a);
    const EXPROW* y = static_cast<const EXPROW*>(b);
    const bool fx = (x->flags & FILE_ATTRIBUTE_DIRECTORY) != 0, fy = (y->flags & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (fx != fy)
        return fx ? -1 : 1;
    char nx[MAX_PATH], ny[MAX_PATH];
    column(EXPROW_DISPLAY(x), 0, nx, sizeof(nx));
    column(EXPROW_DISPLAY(y), 0, ny, sizeof(ny));
    return CompareStringA(LOCALE_USER_DEFAULT, 0, nx, -1, ny, -1) - 2;
}

}  // namespace

void sortRows(HYQLIST list, int from)
{
    if (!list || list->count - from < 2)
        return;
    // A stable insertion sort over [from, count): listings are small.
    EXPROW** rows = reinterpret_cast<EXPROW**>(list->storage);
    for (int i = from + 1; i < list->count; ++i) {
        EXPROW* r = rows[i];
        int j = i - 1;
        while (j >= from && compareListed(0, rows[j], r) > 0) {
            rows[j + 1] = rows[j];
            --j;
        }
        rows[j + 1] = r;
    }
}

void properCase(LPSTR text)
{
    if (!text || !text[0])
        return;
    for (const char* p = text; *p; ++p)
        if (IsCharLowerA(*p))
            return;
    CharLowerA(text + 1);
}

LPCSTR skipComponents(LPCSTR path, int n)
{
    if (!path)
        return "";
    while (n-- > 0) {
        const char* next = strchr(path, '\\');
        if (!next)
            return path + strlen(path);
        path = next + 1;
    }
    return path;
}

bool beginsWith(LPCSTR path, LPCSTR name)
{
    const size_t n = strlen(name);
    return n && _strnicmp(path, name, n) == 0 && (path[n] == 0 || path[n] == '\\');
}

void uncRule(LPCSTR path, LPSTR out, int size)
{
    snprintf(out, (size_t)size, "\\\\%s", skipComponents(path, 2));
}

bool joinPath(LPSTR out, int size, LPCSTR a, LPCSTR b)
{
    const int n = snprintf(out, (size_t)size, "%s\\%s", a, b);
    return n >= 0 && n < size;
}

}  // namespace controls
}  // namespace talunk
