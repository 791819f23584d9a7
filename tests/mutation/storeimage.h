// storeimage.h - settings-store values as a sample of the campaign: a list
// of records (value kind, setting number, registry type, length, bytes)
// that the adapters of the settings readers write into a scratch store
// before they read it, so that damaged lengths, types and contents reach
// the readers as the registry would give them.
#pragma once
#include <string>
#include <vector>
#include "campaign.h"
#include "talunk.h"

namespace mutation {

struct StoreValue {
    DWORD kind;    // YQMETRIC_STRING, YQMETRIC_BINARY or YQMETRIC_DWORD: the value's name
    LONG number;
    DWORD type;    // the registry type written
    std::vector<uint8_t> data;
};

// The sample of a list of values, with its fields and boundaries.
Sample storeSample(const char* name, const std::vector<StoreValue>& values);

// The scratch store of the settings adapters (opened on first use).
HYQMETRIC scratchStore();

// Writes the values of a (possibly damaged) image into the scratch store;
// an image that ends inside a record keeps the records before it.  The
// names written are kept for clearScratch().
void applyStoreImage(const std::vector<uint8_t>& image);
// Deletes every value applyStoreImage wrote.
void clearScratch();

}  // namespace mutation
