// summaryitem.h - reading the items of a caller's summary list (internal).
#pragma once
#include "fileiostate.h"
#include <string>

namespace yqfileio {

// One item of a caller's summary list and the bytes it may be read from:
// owned and plain pointer lists keep item pointers in their slots,
// fixed-size lists keep the items inline.
struct SummaryItem {
    const BYTE* p;
    SIZE_T size;  // SIZE_MAX when the list cannot tell
};
SummaryItem summaryItemAt(HYQLIST list, LONG i);
// The zero-terminated text at offset of the item, never read past its end.
std::string summaryItemText(const SummaryItem& item, SIZE_T offset, SIZE_T limit = (SIZE_T)-1);

}  // namespace yqfileio
