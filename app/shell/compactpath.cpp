// compactpath.cpp - a path shortened with "..." to fit a width: the part
// before a separator gives way first, one character at a time.
#include <windows.h>
#include <string.h>
#include <string>
#include "eventprops.h"

namespace {

bool fits(HDC dc, const std::string& text, int width)
{
    SIZE size{};
    GetTextExtentPoint32A(dc, text.c_str(), (int)text.size(), &size);
    return size.cx <= width;
}

// Without a further separator the text's length comes back instead of npos, which ends the
// caller's loop.
size_t nextSeparator(const std::string& text, size_t from)
{
    const size_t at = text.find_first_of("\\/", from);
    return at == std::string::npos ? text.size() : at;
}

}  // namespace

void Text_CompactPath(HDC dc, LPSTR text, int size, int width)
{
    if (!text || size <= 0)
        return;
    const std::string whole(text);
    if (fits(dc, whole, width))
        return;
    std::string last = whole;
    for (size_t at = nextSeparator(whole, 3); at < whole.size(); at = nextSeparator(whole, at + 1)) {
        const std::string rest = whole.substr(at);
        // The dots first replace three characters, then eat leftwards: "C:\docs\a.txt" gives
        // "C:\d...\a.txt", "C:\...\a.txt" and at last "...\a.txt".
        for (size_t keep = at >= 3 ? at - 3 : 0;; --keep) {
            last = whole.substr(0, keep) + "..." + rest;
            if (fits(dc, last, width)) {
                lstrcpynA(text, last.c_str(), size);
                return;
            }
            // keep is unsigned, so zero must be caught before the decrement wraps it.
            if (keep == 0)
                break;
        }
    }
    // Nothing fitted: the shortest form tried is used, or the whole text if no separator follows
    // its first three characters.
    lstrcpynA(text, last.c_str(), size);
}
