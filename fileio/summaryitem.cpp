// summaryitem.cpp - the items of summary lists of every kind of kernel list.
#include "summaryitem.h"

namespace yqfileio {

// The index isn't checked here, so i must lie in 0 to count - 1.
SummaryItem summaryItemAt(HYQLIST list, LONG i)
{
    const BYTE* slot = list->storage + (SIZE_T)i * (SIZE_T)list->itemSize;
    DWORD options = YqList_GetCreateOptions(list);
    if (options & YQLIST_OPT_FIXEDSIZE)
        return {slot, (SIZE_T)list->itemSize};
    const BYTE* p = *reinterpret_cast<const BYTE* const*>(slot);
    // Without ownership the size is unknown, and all ones makes summaryItemText skip its bounds
    // arithmetic.
    SIZE_T size = (options & YQLIST_OPT_OWNSITEMS) ? YqList_AllocSize(list, i) : (SIZE_T)-1;
    return {p, size};
}

std::string summaryItemText(const SummaryItem& item, SIZE_T offset, SIZE_T limit)
{
    // A 20-byte item read at offset 16 with limit 8 gets limit 4, so a missing zero can't carry
    // strnlen out.
    if (item.size != (SIZE_T)-1) {
        if (item.size <= offset)
            return std::string();
        SIZE_T room = item.size - offset;
        if (room < limit)
            limit = room;
    }
    const char* text = reinterpret_cast<const char*>(item.p + offset);
    return std::string(text, strnlen(text, limit));
}

}  // namespace yqfileio
