// projecthelpers.cpp - lists, names, texts and preferences for the project
// document's units.
#include "projectinternal.h"
#include "talunk/numtext.h"

namespace project {

// No ownership option is set, so destroying such a list leaves its items alone; whoever uses the
// list must free them first.
HRESULT createPtrList(HYQLIST* out, LONG grow)
{
    return YqList_CreateExZ(out, (LONG)sizeof(void*), 0, grow, 0, nullptr, nullptr, nullptr);
}

HRESULT prepareName(LPCSTR name, int maxChars, LPSTR* out)
{
    *out = nullptr;
    if (!name)
        return S_OK;
    // Prepared at the longest a name may be, kept at its own length: a
    // project holds a name or two per event.
    char prepared[1024];
    // One more byte is needed for the terminator: a limit of 1023 still fits the 1024-byte local
    // buffer, 1024 goes to the heap.
    char* buffer = maxChars < (int)sizeof(prepared) ? prepared : static_cast<char*>(malloc((size_t)maxChars + 1));
    if (!buffer)
        return E_OUTOFMEMORY;
    HRESULT hr = S_OK;
    // When nothing usable is left, *out stays null and the result is still S_OK.
    if (YqPrepareName(name, buffer, maxChars + 1)) {
        const size_t size = strlen(buffer) + 1;
        *out = static_cast<char*>(malloc(size));
        if (*out)
            memcpy(*out, buffer, size);
        else
            hr = E_OUTOFMEMORY;
    }
    if (buffer != prepared)
        free(buffer);
    return hr;
}

HRESULT replaceName(LPSTR* slot, LPCSTR name, int maxChars)
{
    LPSTR prepared = nullptr;
    HRESULT hr = prepareName(name, maxChars, &prepared);
    if (FAILED(hr))
        return hr;
    // Freed only after the new copy exists, so a failed allocation keeps the old name, and name
    // may itself point into *slot.
    free(*slot);
    *slot = prepared;
    return name ? S_OK : 1;
}

void loadText(UINT id, LPSTR buffer, int size)
{
    buffer[0] = 0;
    YqLoadString(App_GetLanguage(), id, buffer, size);
}

int prefText(LONG setting, LPSTR buffer, int size)
{
    buffer[0] = 0;
    DWORD n = Prefs_Read(setting, buffer, (DWORD)size);
    // Ends the text even if the read filled the whole buffer; size must be at least 1.
    buffer[size - 1] = 0;
    return n ? (int)strlen(buffer) : 0;
}

HRESULT setVideoColor(LONG eMediaType, YQRGBAFLOAT colors[5], int kind, const YQRGBAFLOAT* color)
{
    if (eMediaType != YQMT_VIDEO)
        return E_FAIL;
    if (kind < 1 || kind > 5)
        return E_NOTIMPL;
    YQRGBAFLOAT& c = colors[kind - 1];
    // Compares bytes, not values, so 0.0 and -0.0 count as different colours.
    if (memcmp(&c, color, sizeof(c)) == 0)
        return 1;
    c = *color;
    return S_OK;
}

// With word 5 and bit 4, switching on returns 1 and writes nothing; switching off stores 1 and
// returns S_OK.
HRESULT setSwitch(DWORD* word, DWORD bit, BOOL on)
{
    const DWORD value = on ? (*word | bit) : (*word & ~bit);
    if (value == *word)
        return 1;
    *word = value;
    return S_OK;
}

}  // namespace project
