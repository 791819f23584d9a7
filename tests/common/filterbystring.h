// filterbystring.h - a file filter of the library's list, found by its
// filter string (while the caller holds the list with YqFindFileTypes).
#pragma once
#include <string.h>
#include "yqfileio.h"

inline IYqFileFilter* filterByString(const char* filterString, LONG* cookie = nullptr)
{
    for (LONG i = 0;; ++i) {
        IYqFileFilter* f = nullptr;
        if (FAILED(YqFileIO_GetFilter(&f, i)) || !f)
            return nullptr;
        char text[300] = {};
        f->GetFilterString(text, sizeof text);
        if (!strcmp(text, filterString)) {
            if (cookie)
                *cookie = i;
            return f;
        }
    }
}
