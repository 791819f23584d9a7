// favourites.cpp - the Explorer window's favourites in binary setting 1103:
// pairs of zero-terminated texts one after another, ended by an empty text,
// at most 2048 bytes.  A damaged value loads the pairs before the damage.
#include <string.h>
#include "talun/fileopen.h"
#include "talun/prefs.h"
#include "favourites.h"

namespace {

// The length of a zero-terminated text inside [p, end) with its
// terminator, or 0 when it is not terminated there.
DWORD terminatedLength(const BYTE* p, const BYTE* end)
{
    const BYTE* zero = static_cast<const BYTE*>(memchr(p, 0, (size_t)(end - p)));
    return zero ? (DWORD)(zero - p) + 1 : 0;
}

}  // namespace

HRESULT Favorites_Parse(HYQLIST list, const void* data, DWORD size)
{
    if (!list || (!data && size))
        return E_POINTER;
    if (size > YQFAVORITES_MAXBYTES)
        size = YQFAVORITES_MAXBYTES;
    const BYTE* p = static_cast<const BYTE*>(data);
    const BYTE* end = p + size;
    while (p < end) {
        const DWORD first = terminatedLength(p, end);
        if (first <= 1)
            break;
        const DWORD second = terminatedLength(p + first, end);
        if (!second)
            break;
        const LONG itemSize = (LONG)(offsetof(YQFAVORITE, texts) + first + second);
        YQFAVORITE* item = nullptr;
        HRESULT hr = YqList_AllocItem(list, itemSize, reinterpret_cast<LPVOID*>(&item));
        if (FAILED(hr))
            return hr;
        item->cbFirst = (WORD)first;
        item->cbSecond = (WORD)second;
        memcpy(item->texts, p, first + second);
        hr = YqList_InsertList(list, list->count, nullptr, -1);
        if (FAILED(hr))
            return hr;
        p += first + second;
    }
    return S_OK;
}

DWORD Favorites_Serialize(HYQLIST list, BYTE* out, DWORD capacity)
{
    DWORD total = 0;
    // One byte stays free for the empty text that ends the value.
    for (LONG i = 0; list && i < list->count && capacity; ++i) {
        const YQFAVORITE* item = reinterpret_cast<YQFAVORITE**>(list->storage)[i];
        const DWORD first = (DWORD)strnlen(item->texts, item->cbFirst ? item->cbFirst - 1 : 0) + 1;
        const DWORD second = (DWORD)strnlen(item->texts + item->cbFirst, item->cbSecond ? item->cbSecond - 1 : 0) + 1;
        if (first <= 1 || total + first + second + 1 > capacity)
            break;
        memcpy(out + total, item->texts, first - 1);
        out[total + first - 1] = 0;
        memcpy(out + total + first, item->texts + item->cbFirst, second - 1);
        out[total + first + second - 1] = 0;
        total += first + second;
    }
    if (total < capacity)
        out[total++] = 0;
    return total;
}

HRESULT ExplorerWnd_LoadFavorites(HYQLIST list)
{
    HYQMETRIC store = Settings_GetStore();
    if (!store)
        return S_FALSE;
    BYTE data[YQFAVORITES_MAXBYTES];
    const DWORD got = YqGetMetricBinary(store, YQFAVORITES_SETTING, data, sizeof(data));
    return Favorites_Parse(list, data, got);
}

HRESULT ExplorerWnd_SaveFavorites(HYQLIST list)
{
    HYQMETRIC store = Settings_GetStore();
    if (!store)
        return S_FALSE;
    BYTE data[YQFAVORITES_MAXBYTES];
    const DWORD total = Favorites_Serialize(list, data, sizeof(data));
    return YqSetMetricBinary(store, YQFAVORITES_SETTING, data, total);
}
