// storeimage.cpp - the settings-store images of the campaign.
#include "storeimage.h"
#include <stdio.h>
#include <string.h>

namespace mutation {
namespace {

// Packs settings values into one flat image and later unpacks a damaged image into registry
// values. The names that applyStoreImage writes collect in a shared list, which clearScratch uses
// to delete them and then empties, so it has to run between images or values of one would still be
// there for the next. The key and the store are each opened on first use and kept.
const char kApplication[] = "TalunMutationStore";
const DWORD kVersion = 0x010000D0;

std::vector<std::string>& written()
{
    static std::vector<std::string> names;
    return names;
}

HKEY scratchKey()
{
    static HKEY key = [] {
        HKEY k = nullptr;
        RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Halvorn Ostrel\\TalunMutationStore\\1.0\\Metrics", 0, nullptr, 0,
                        KEY_ALL_ACCESS, nullptr, &k, nullptr);
        return k;
    }();
    return key;
}

}  // namespace

Sample storeSample(const char* name, const std::vector<StoreValue>& values)
{
    Sample s{name, {}, {}, {}};
    Bytes b;
    for (const StoreValue& v : values) {
        // Offsets count from the record's start: a first value with 4 data bytes has its head at 0
        // to 15, boundaries at 16 and 20, and the next record starts at 20.
        const size_t at = b.size();
        b.u32(v.kind).u32((uint32_t)v.number).u32(v.type).u32((uint32_t)v.data.size()).raw(v.data.data(), v.data.size());
        s.fields.push_back({at, 4, "kind"});
        s.fields.push_back({at + 4, 4, "number"});
        s.fields.push_back({at + 8, 4, "type"});
        s.fields.push_back({at + 12, 4, "length"});
        if (v.data.size() >= 4)
            s.fields.push_back({at + 16, 4, "value"});
        s.boundaries.push_back(at + 16);
        s.boundaries.push_back(b.size());
    }
    s.bytes = b.v;
    return s;
}

HYQMETRIC scratchStore()
{
    static HYQMETRIC store = [] {
        HYQMETRIC m = nullptr;
        YqMetric_Open(&m, kApplication, kVersion, nullptr);
        return m;
    }();
    return store;
}

void applyStoreImage(const std::vector<uint8_t>& image)
{
    size_t at = 0;
    while (at + 16 <= image.size()) {
        DWORD kind, number, type, length;
        memcpy(&kind, &image[at], 4);
        memcpy(&number, &image[at + 4], 4);
        memcpy(&type, &image[at + 8], 4);
        memcpy(&length, &image[at + 12], 4);
        at += 16;
        // The loop condition keeps at within the image, so the subtraction cannot wrap, as at +
        // length could. In a 20-byte image a length of 5 exceeds 20 - 16 = 4 and ends the reading.
        if (length > image.size() - at)
            break;
        char name[32];
        const char* prefix = kind == YQMETRIC_STRING ? "S" : kind == YQMETRIC_BINARY ? "B" : "";
        // The number is printed signed: string 7 becomes "S7", and 0xFFFFFFFF of an unknown kind
        // "-1".
        snprintf(name, sizeof(name), "%s%ld", prefix, (long)(LONG)number);
        // An empty value may end the image, where &image[at] would index past the last byte, so it
        // passes null.
        RegSetValueExA(scratchKey(), name, 0, type, length ? &image[at] : nullptr, length);
        written().push_back(name);
        at += length;
    }
}

void clearScratch()
{
    for (const std::string& name : written())
        RegDeleteValueA(scratchKey(), name.c_str());
    written().clear();
}

}  // namespace mutation
